// tests/platform/db/verify_test.cpp: the index verifier and the ntxverify tool on a sound index
// and on one that was not kept up to date with its table.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "fixture.hpp"
#include "platform/db/verify.hpp"

using namespace plat::db;
using plat::Value;

namespace {

int runTool(const std::string& args) {
  std::string cmd = std::string(RVMO_BINARY_DIR) + "/platform/db/tools/ntxverify " + args +
                    " >/dev/null 2>&1";
  int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(Verify, SoundAndStaleIndexes) {
  dbtest::TempDir dir;
  std::string t = dir.path("V.DBF");
  dbtest::makeTable(t, {{"CODE", 'C', 4, 0}, {"N", 'N', 3, 0}},
                    {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}, {2});
  dbtest::makeIndex(t, "CODE", dir.path("V1.NTX"));
  dbtest::makeIndex(t, "STR(N,3)+CODE", dir.path("V2.NTX"));
  const std::string both = t + " " + dir.path("V1.NTX") + " " + dir.path("V2.NTX");

  plat::ntx::CheckReport r = verifyIndexFile(t, dir.path("V1.NTX"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.entries, 4u);  // the deleted row keeps its key
  EXPECT_EQ(runTool(both), 0);

  // A write through an area without the second index leaves that index stale.
  {
    Workspace ws;
    ASSERT_TRUE(ws.use("V", t, OpenMode::Exclusive, {dir.path("V1.NTX")}));
    ws.cur().goTo(3);
    ws.cur().put("N", Value::num(9, 3, 0));
  }
  EXPECT_TRUE(verifyIndexFile(t, dir.path("V1.NTX")).ok);
  r = verifyIndexFile(t, dir.path("V2.NTX"));
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.problems.empty());
  EXPECT_EQ(runTool(both), 1);
  EXPECT_EQ(runTool(t), 2);  // usage
  // An index of another table: missing file or foreign expression reported, not thrown.
  EXPECT_FALSE(verifyIndexFile(t, dir.path("NONE.NTX")).ok);

  // Rebuilt, it verifies again.
  {
    Workspace ws;
    ASSERT_TRUE(ws.use("V", t, OpenMode::Exclusive, {dir.path("V1.NTX"), dir.path("V2.NTX")}));
    ws.cur().reindex();
  }
  EXPECT_EQ(runTool(both), 0);
}

// Relative names are taken from the working directory, not the tool's own: a garbage index there
// is reported damaged, with one line naming it once, in UTF-8; a sound index there passes.
TEST(Verify, ToolTakesNamesFromTheWorkingDirectory) {
  dbtest::TempDir dir;
  const std::string t = dir.path("W.DBF");
  dbtest::makeTable(t, {{"CODE", 'C', 4, 0}}, {{"a"}, {"b"}});
  dbtest::makeIndex(t, "CODE", dir.path("W1.NTX"));
  {
    std::FILE* f = std::fopen(dir.path("JUNK.NTX").c_str(), "wb");
    for (int i = 0; i < 300; ++i) std::fputs("garbage", f);
    std::fclose(f);
  }
  const std::string tool = std::string(RVMO_BINARY_DIR) + "/platform/db/tools/ntxverify";
  auto run = [&](const std::string& args, int* status) {
    const std::string cmd = "cd '" + dir.path("") + "' && '" + tool + "' " + args + " 2>&1";
    std::string out;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    const int st = p ? ::pclose(p) : -1;
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
  };
  int st = -1;
  std::string out = run("W.DBF JUNK.NTX", &st);
  EXPECT_EQ(st, 1) << out;
  EXPECT_NE(out.find("JUNK.NTX: FAILED"), std::string::npos) << out;
  const std::string damaged = reinterpret_cast<const char*>(u8"Индекс поврежден");
  ASSERT_NE(out.find(damaged), std::string::npos) << out;
  EXPECT_EQ(out.find(damaged), out.rfind(damaged)) << "printed twice: " << out;
  out = run("W.DBF W1.NTX", &st);
  EXPECT_EQ(st, 0) << out;
}

}  // namespace
