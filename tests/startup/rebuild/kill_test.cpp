// Kill test of the restructure: a real `rvmo R` (and `mkinst`) restructures a table of 100,000
// rows whose description gained a field, and is killed (SIGKILL or SIGTERM) at points spread over
// the copy, the swap and the index builds. After the next start every row of the original is
// there with its values, none twice, no leftover file remains and every index passes `ntxverify`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dbf/table.hpp"
#include "tests/support/process.hpp"
#include "tests/support/tmux.hpp"

namespace {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;
const std::string kBin = RVMO_BINARY_DIR;

void writeText(const fsys::path& p, const std::string& text) {
  fsys::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The dictionary source of the one table BIG: version 1, and version 2 with a field added in the
// middle and one at the end.
void writeDictionarySource(const fsys::path& dir, bool second) {
  writeText(dir / "list.csv",
            "NPP:N:4:0,ALIAS:C:12,TEXT:C:60,PATH:C:60,MYALIAS:C:10\n"
            "1,BIG,Large table,CPATHDAT,BIG\n");
  std::string str = "NPPLIST:N:4:0,NAME:C:10,TYPE:C:1,LENGTH:N:5:0,DEC:N:2:0,TEXT:C:40\n";
  str += "1,ID,N,8,0,id\n1,NAME,C,24,0,name\n";
  if (second) str += "1,NOTE,C,12,0,note\n";
  str += "1,AMT,N,12,2,amount\n1,D,D,8,0,date\n";
  if (second) str += "1,FLAG,L,1,0,flag\n";
  writeText(dir / "Struct.csv", str);
  writeText(dir / "Ntx.csv",
            "NPPLIST:N:4:0,NPP:N:2:0,INDEXKEY:C:250\n"
            "1,1,\"STR(ID,8)\"\n1,2,\"NAME+STR(ID,8)\"\n1,3,\"DTOS(D)+STR(AMT,12,2)\"\n");
}

// The settings of the installation.
void writeSetup(const fsys::path& dir) {
  writeText(dir / "DAT" / "SETUP.csv",
            "DAT:C:60,PRJ:C:60,ECO:C:60,MED:C:60,EXPORT:C:60,IMPORT:C:60,VER:C:5,"
            "BEGSUMKOEF:C:6,BEG9K:C:6,BEGATTACH:C:6,ENDATTACH:C:6,NOVOROGD:C:100,ONKOLOG:C:100,"
            "VIDKOEF:L,USER:N:4:0\n"
            "DAT,PRJ,ECO,MED,EXPORT,IMPORT,25.05,200701,200901,200801,201212,1105,1160,F,1\n");
}

std::string bigCsv() {
  std::mt19937 rng(14);
  std::string csv = "ID:N:8:0,NAME:C:24,AMT:N:12:2,D:D:8:0\n";
  csv.reserve(size_t(kRows) * 48);
  const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 1; i <= kRows; ++i) {
    std::string name;
    for (int k = 0; k < 10; ++k) name += letters[rng() % 26];
    const long cents = long(rng() % 100000000);
    char amt[32];
    std::snprintf(amt, sizeof amt, "%ld.%02ld", cents / 100, cents % 100);
    char date[16];
    std::snprintf(date, sizeof date, "%04u%02u%02u", unsigned(1990 + rng() % 40), unsigned(1 + rng() % 12),
                  unsigned(1 + rng() % 28));
    csv += std::to_string(i) + "," + name + "," + amt + "," + date + "\n";
  }
  return csv;
}

// The host file of `dir` whose name is `name` in any case; empty when there is none.
fsys::path findCaseless(const fsys::path& dir, const std::string& name) {
  std::string want = name;
  std::transform(want.begin(), want.end(), want.begin(), ::tolower);
  std::error_code ec;
  for (const auto& e : fsys::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    std::transform(n.begin(), n.end(), n.begin(), ::tolower);
    if (n == want) return e.path();
  }
  return {};
}

bool present(const fsys::path& dir, const std::string& name) {
  return !findCaseless(dir, name).empty();
}

long sizeOf(const fsys::path& dir, const std::string& name) {
  fsys::path p = findCaseless(dir, name);
  struct stat st;
  if (p.empty() || ::stat(p.c_str(), &st) != 0) return -1;
  return long(st.st_size);
}

// The live rows of the table by their fields of version 1: ID, NAME, AMT and D as stored text.
std::vector<std::string> rowDigest(const fsys::path& table) {
  plat::dbf::Table t;
  t.openOrThrow(table.string(), plat::dbf::OpenMode::ReadOnly);
  std::vector<std::string> rows;
  std::string rec;
  const plat::dbf::Structure& f = t.fields();
  std::vector<int> pos;
  for (const char* n : {"ID", "NAME", "AMT", "D"}) pos.push_back(plat::dbf::findField(f, n));
  for (uint32_t r = 1; r <= t.lastRec(); ++r) {
    t.readRecord(r, rec);
    if (plat::dbf::isDeleted(rec)) continue;
    std::string row;
    for (int p : pos)
      row += (p < 0 ? std::string("<none>") : std::string(plat::dbf::rawField(f[size_t(p)], rec))) +
             "|";
    rows.push_back(row);
  }
  t.close();
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Starts a program with the installation `home`; its output goes to `log`.
pid_t start(const std::vector<std::string>& argv, const fsys::path& home, const fsys::path& user,
            const fsys::path& log) {
  return testsupport::startProgram(argv, {{"RVMO_HOME", home.string()}, {"HOME", user.string()}},
                                   log.string());
}

// Exit code, or 128 + the signal; -1 while still running when `block` is false.
int reap(pid_t pid, bool block) {
  return block ? testsupport::waitFor(pid) : testsupport::pollChild(pid);
}

// A moment of the restructure at which the child is killed.
struct KillPoint {
  const char* what;
  double copied;  // > 0: this fraction of the new table written under its temporary name
  int indexBuilt; // with copied == 0: the swap is done and this many indexes are built again
  int signal;
};

class RestructureKill : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::random_device rd;
    root_ = fsys::temp_directory_path() / ("rvmo_kill_" + std::to_string(rd()));
    fsys::create_directories(root_ / "user");
    writeDictionarySource(root_ / "src1", false);
    writeSetup(root_ / "src1");
    writeText(root_ / "src1" / "DAT" / "BIG.csv", bigCsv());
    writeDictionarySource(root_ / "src2", true);
    // The pristine installation with the table of version 1 and its indexes.
    int st = -1;
    std::string out = testsupport::run(
        {kBin + "/mkinst", (root_ / "pristine").string(), (root_ / "src1").string()}, &st);
    ASSERT_EQ(st, 0) << "mkinst of the pristine installation failed: " << out;
    // The dictionary of version 2, written by mkinst into an installation of its own.
    out = testsupport::run({kBin + "/mkinst", (root_ / "dict2").string(), (root_ / "src2").string()},
                           &st);
    ASSERT_EQ(st, 0) << "mkinst of the second dictionary failed: " << out;
    original_ = rowDigest(findCaseless(root_ / "pristine" / "DAT", "BIG.dbf"));
    ASSERT_EQ(original_.size(), size_t(kRows));
    pristineSize_ = sizeOf(root_ / "pristine" / "DAT", "BIG.dbf");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!std::getenv("RVMO_KEEP_TEST_FILES")) fsys::remove_all(root_, ec);
  }

  // A fresh installation from the pristine one; with `newDictionary` its dictionary is version 2.
  fsys::path freshHome(const std::string& name, bool newDictionary) {
    const fsys::path home = root_ / name;
    std::error_code ec;
    fsys::remove_all(home, ec);
    fsys::copy(root_ / "pristine", home, fsys::copy_options::recursive);
    if (newDictionary) {
      fsys::remove_all(home / "PRJ");
      fsys::copy(root_ / "dict2" / "PRJ", home / "PRJ", fsys::copy_options::recursive);
    }
    return home;
  }

  // Waits until the restructure in `dat` reaches the point; false when the child ended first.
  static bool waitForPoint(pid_t pid, const fsys::path& dat, const KillPoint& k, int* status) {
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until) {
      if (k.copied > 0) {
        // The new table grows under its temporary name (or, had the original been moved aside
        // to ".bak", under the table's own name).
        const long t = present(dat, "BIG.bak") ? sizeOf(dat, "BIG.dbf") : sizeOf(dat, "BIG.$DB");
        if (t >= 0 && double(t) >= k.copied * double(pristineSize_)) return true;
      } else if (sizeOf(dat, "BIG.dbf") != pristineSize_ && !present(dat, "BIG.$DB")) {
        int built = 0;
        for (int n = 1; n <= 3 && present(dat, "BIG" + std::to_string(n) + ".ntx"); ++n) ++built;
        if (built == k.indexBuilt) return true;
        if (built > k.indexBuilt) return false;
      }
      *status = reap(pid, false);
      if (*status >= 0) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

  // After the next start: every row of the original, none twice, no leftover, indexes sound.
  void expectWhole(const fsys::path& home, const std::string& label) {
    const fsys::path dat = home / "DAT";
    int st = reap(start({kBin + "/rvmo"}, home, root_ / "user", home / "next.log"), true);
    EXPECT_EQ(st, 0) << label << ": the next start failed";
    const fsys::path table = findCaseless(dat, "BIG.dbf");
    ASSERT_FALSE(table.empty()) << label;
    EXPECT_FALSE(present(dat, "BIG.$DB")) << label;
    EXPECT_FALSE(present(dat, "BIG.bak")) << label;
    const std::vector<std::string> rows = rowDigest(table);
    EXPECT_EQ(rows.size(), original_.size()) << label;
    EXPECT_TRUE(rows == original_) << label << ": the rows differ from the original";
    std::set<std::string> ids;
    for (const std::string& r : rows) ids.insert(r.substr(0, r.find('|')));
    EXPECT_EQ(ids.size(), rows.size()) << label << ": a row is there twice";
    for (int n = 1; n <= 3; ++n) {
      const fsys::path ix = findCaseless(dat, "BIG" + std::to_string(n) + ".ntx");
      ASSERT_FALSE(ix.empty()) << label << ": index " << n << " missing";
      int vs = -1;
      const std::string out =
          testsupport::run({kBin + "/platform/db/tools/ntxverify", table.string(), ix.string()}, &vs);
      EXPECT_EQ(vs, 0) << label << ": " << out;
    }
  }

  // Runs `argv` on a fresh installation, kills it at each point and checks the next start.
  // Returns how many points were reached while the child still ran.
  int killAt(const std::vector<std::string>& argvTail, bool newDictionary,
             const std::vector<KillPoint>& points) {
    int reached = 0;
    for (const KillPoint& k : points) {
      const std::string label = std::string(argvTail[0]) + " " + k.what +
                                (k.signal == SIGKILL ? " SIGKILL" : " SIGTERM");
      const fsys::path home = freshHome("home", newDictionary);
      std::vector<std::string> argv = argvTail;
      for (std::string& a : argv)
        if (a == "@HOME") a = home.string();
      int st = -1;
      const pid_t pid = start(argv, home, root_ / "user", home / "run.log");
      if (waitForPoint(pid, home / "DAT", k, &st)) {
        ::kill(pid, k.signal);
        st = reap(pid, true);
        if (st == 128 + k.signal) ++reached;
      } else if (st < 0) {
        st = reap(pid, true);
      }
      expectWhole(home, label);
      if (HasFatalFailure()) return reached;
    }
    return reached;
  }

  static fsys::path root_;
  static std::vector<std::string> original_;
  static long pristineSize_;
};

fsys::path RestructureKill::root_;
std::vector<std::string> RestructureKill::original_;
long RestructureKill::pristineSize_ = 0;

TEST_F(RestructureKill, RebuildKilledAtAnyPointLosesNoRow) {
  const std::vector<KillPoint> points = {
      {"copy 3%", 0.03, 0, SIGKILL},       {"copy 10%", 0.10, 0, SIGTERM},
      {"copy 20%", 0.20, 0, SIGTERM},      {"copy 40%", 0.40, 0, SIGKILL},
      {"copy 60%", 0.60, 0, SIGTERM},      {"copy 80%", 0.80, 0, SIGKILL},
      {"copy 99%", 0.99, 0, SIGTERM},      {"after the swap", 0, 0, SIGKILL},
      {"after the swap", 0, 0, SIGTERM},   {"index 2 build", 0, 1, SIGTERM},
      {"index 2 build", 0, 1, SIGKILL},    {"index 3 build", 0, 2, SIGKILL},
  };
  const int reached = killAt({kBin + "/rvmo", "R"}, true, points);
  // A point the child ran past before it was seen counts as not reached; most must be reached.
  std::printf("%d of %zu kill points reached\n", reached, points.size());
  EXPECT_GE(reached, 10);
}

TEST_F(RestructureKill, InstallKilledAtAnyPointLosesNoRow) {
  const std::vector<KillPoint> points = {
      {"copy 50%", 0.50, 0, SIGTERM},
      {"after the swap", 0, 0, SIGKILL},
      {"index 3 build", 0, 2, SIGTERM},
  };
  const int reached =
      killAt({kBin + "/mkinst", "@HOME", (root_ / "src2").string()}, false, points);
  EXPECT_GE(reached, 2);
}

}  // namespace
