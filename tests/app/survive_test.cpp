// tests/app/survive_test.cpp: a batch receive killed or stopped while it prepares a large register
// file never loses a submitted record: the file is whole afterwards or at the next receive, which
// examines every record.
//
// A demo installation is made once; each case puts a generated 20,000-record polyclinic file and
// its companion into IMPORT, starts `rvmo A N0012501 MODE`, waits for a moment of the preparation
// (the work copy half built from the kept original, the record loop running), sends
// SIGKILL or SIGTERM and reads IMPORT; then the file is received again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "tests/support/checkcase.hpp"
#include "tests/support/process.hpp"
#include "tests/support/register.hpp"

namespace fsys = std::filesystem;
using namespace plat::text::literals;

namespace {

constexpr int kRecords = 20000;

std::string readAll(const fsys::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file of `dir` named `name` in any case; empty when there is none.
fsys::path named(const fsys::path& dir, const std::string& name) {
  std::error_code ec;
  for (const auto& e : fsys::directory_iterator(dir, ec))
    if (plat::text::upper(e.path().filename().string()) == plat::text::upper(name)) return e.path();
  return {};
}

// The record count of a table as the engine reads it; -1 when it cannot be opened.
long records(const fsys::path& p) {
  if (p.empty() || !fsys::exists(p)) return -1;
  try {
    plat::db::Workspace ws;
    if (!ws.use("T", p.string(), plat::db::OpenMode::ReadOnly)) return -1;
    long n = long(ws.at("T").lastRec());
    ws.closeAll();
    return n;
  } catch (...) {
    return -1;
  }
}

struct Install {
  fsys::path dir, home, user;
  std::string original;  // the generated file's bytes
  Install() {
    std::random_device rd;
    dir = fsys::temp_directory_path() / ("rvmo_survive_" + std::to_string(rd()) + std::to_string(rd()));
    home = dir / "home";
    user = dir / "user";
    fsys::create_directories(user);
    fsys::create_directories(dir / "gen");
    const std::string src(RVMO_SOURCE_DIR), bin(RVMO_BINARY_DIR);
    ok = testsupport::waitFor(testsupport::startInInstallation(
             {bin + "/mkinst", home.string(), src + "/data/dictionary", src + "/data/demo"},
             user.string(), home.string())) == 0;
    std::vector<testsupport::FieldRow> rows, companion;
    for (int i = 1; i <= kRecords; ++i) {
      rows.push_back(testsupport::polyclinicVisit(i));
      companion.push_back({{"GUID1", testsupport::sampleGuid(i)}});
    }
    testsupport::writeTable((dir / "gen" / "N0012501.DBF").string(), testsupport::dictionaryFields("85"), rows);
    testsupport::writeTable((dir / "gen" / "XN0012501.DBF").string(), testsupport::dictionaryFields("86"),
                            companion);
    original = readAll(dir / "gen" / "N0012501.DBF");
  }
  ~Install() {
    std::error_code ec;
    fsys::remove_all(dir, ec);
  }
  bool ok = false;
  fsys::path import(const std::string& f) const { return home / "IMPORT" / f; }
  fsys::path report(const std::string& f) const { return named(home / "REPORT", f); }

  // A fresh submission: the generated pair in IMPORT, nothing left of an earlier run.
  void submit() const {
    std::error_code ec;
    for (const char* f : {"N0012501.DBF", "XN0012501.DBF"})
      fsys::copy_file(dir / "gen" / f, import(f), fsys::copy_options::overwrite_existing, ec);
    fsys::remove(import("A0012501.DBF"), ec);
    for (const auto& e : fsys::directory_iterator(home / "REPORT", ec))
      if (e.path().extension() != ".LOG" && e.path().extension() != ".LCK") fsys::remove(e.path(), ec);
  }
  pid_t start(const std::string& mode) const {
    return testsupport::startInInstallation(
        {std::string(RVMO_BINARY_DIR) + "/rvmo", "A", "N0012501", mode}, user.string(),
        home.string(), (dir / "out").string());
  }
  int receive(const std::string& mode) const { return testsupport::waitFor(start(mode)); }
};

Install& install() {
  static Install i;
  return i;
}

// Waits until `sign` names an existing file or the child ended; true for the file.
bool waitForFile(pid_t pid, const std::function<fsys::path()>& sign) {
  for (int i = 0; i < 20000; ++i) {
    fsys::path p = sign();
    if (!p.empty() && fsys::exists(p)) return true;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    usleep(500);
  }
  return false;
}

struct Moment {
  const char* what;
  std::function<fsys::path(const Install&)> sign;
  int afterMs;
};
const Moment kInTheLoop = {"the record loop", [](const Install& in) { return in.report("N0011.TXT"); }, 150};

// Starts a receive in `mode`, stops it with `sig` at `m`; the exit status.
int stopAt(const Install& in, const std::string& mode, int sig, const Moment& m) {
  in.submit();
  pid_t pid = in.start(mode);
  EXPECT_TRUE(waitForFile(pid, [&] { return m.sign(in); }));
  usleep(useconds_t(m.afterMs) * 1000);
  ::kill(pid, sig);
  return testsupport::waitFor(pid);
}

TEST(Survive, ATwentyThousandRecordFileIsWholeAfterAKillOrAStopInItsPreparation) {
  Install& in = install();
  ASSERT_TRUE(in.ok);
  const std::vector<Moment> moments = {
      {"the work copy half built", [](const Install& i) { return i.import("A0012501.DBF"); }, 150},
      kInTheLoop,
  };
  for (const char* mode : {"0", "1"})
    for (int sig : {SIGKILL, SIGTERM})
      for (const Moment& m : moments) {
        SCOPED_TRACE(std::string("mode ") + mode + (sig == SIGKILL ? " SIGKILL at " : " SIGTERM at ") +
                     m.what);
        const int status = stopAt(in, mode, sig, m);
        const std::string n = readAll(in.import("N0012501.DBF"));
        const std::string a = readAll(in.import("A0012501.DBF"));
        if (sig == SIGTERM) {
          // the clean-up of an error: status 1, the submitted file back as it came
          EXPECT_EQ(status, 1);
          EXPECT_TRUE(n == in.original) << n.size() << " " << in.original.size();
          EXPECT_FALSE(fsys::exists(in.import("A0012501.DBF")));
        } else {
          // one of the two names holds the whole submitted file
          EXPECT_EQ(status, 128 + SIGKILL);
          EXPECT_TRUE(n == in.original || a == in.original) << n.size() << " " << a.size();
        }
      }
}

// The next receive after a kill in the record loop puts the kept file back and examines it whole.
TEST(Survive, TheNextReceiveAfterAKillExaminesEveryRecord) {
  Install& in = install();
  ASSERT_TRUE(in.ok);
  for (const char* mode : {"0", "1"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(stopAt(in, mode, SIGKILL, kInTheLoop), 128 + SIGKILL);
    EXPECT_EQ(in.receive(mode), 0);
    const std::string protocol = plat::text::toUtf8(readAll(in.report("N001.TXT")));
    EXPECT_NE(protocol.find("Всего записей подано  20000"_utf8), std::string::npos) << protocol;
    EXPECT_NE(protocol.find("      из них принято  20000"_utf8), std::string::npos) << protocol;
    EXPECT_FALSE(fsys::exists(in.import("A0012501.DBF")));
    const fsys::path where = std::string(mode) == "1" ? in.home / "EXPORT" : in.home / "IMPORT";
    EXPECT_EQ(records(named(where, "N0012501.DBF")), kRecords);
  }
}

}  // namespace
