// Exit statuses of the program run as a real process without a terminal: a malformed rvmo.ini
// gives its line number and status 1 in a normal and in a batch run; a start that cannot work
// (no installation, no settings table, a damaged one, no project directory) ends non-zero; a
// start that works ends 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "tests/support/process.hpp"
#include "tests/support/tmux.hpp"

namespace {

namespace fsys = std::filesystem;
const std::string kBin = RVMO_BINARY_DIR, kSrc = RVMO_SOURCE_DIR;

void writeText(const fsys::path& p, const std::string& text) {
  fsys::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string readText(const fsys::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class ExitStatus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::random_device rd;
    root_ = fsys::temp_directory_path() / ("rvmo_exit_" + std::to_string(rd()));
    fsys::create_directories(root_ / "user");
    // One installation from the shipped dictionary and the demo settings, copied for each case.
    int st = -1;
    testsupport::run({kBin + "/mkinst", (root_ / "base").string(), kSrc + "/data/dictionary",
                      kSrc + "/data/demo"},
                     &st, false);
    ASSERT_EQ(st, 0);
    fsys::remove(root_ / "base" / "rvmo.ini");  // drive C: is then the user's own local root
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fsys::remove_all(root_, ec);
  }
  fsys::path fresh() {
    const fsys::path home = root_ / "home";
    std::error_code ec;
    fsys::remove_all(home, ec);
    fsys::copy(root_ / "base", home, fsys::copy_options::recursive);
    fsys::remove(root_ / "out.log", ec);
    return home;
  }
  // Runs rvmo with `args` on the installation `home`; its output (and errors) in `out`.
  int rvmo(const fsys::path& home, const std::vector<std::string>& args) {
    std::vector<std::string> argv{kBin + "/rvmo"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int st = testsupport::waitFor(testsupport::startProgram(
        argv, {{"RVMO_HOME", home.string()}, {"HOME", (root_ / "user").string()}},
        (root_ / "out.log").string()));
    out = readText(root_ / "out.log");
    return st;
  }
  std::string out;
  static fsys::path root_;
};

fsys::path ExitStatus::root_;

TEST_F(ExitStatus, MalformedSettingsLineEndsWithItsNumber) {
  struct Case {
    const char* what;
    std::string ini;
    int line;
  } cases[] = {
      {"no section or key", "; settings\n[program]\ndir = C:\\RVMO\\\njust text\n", 4},
      {"section without ]", "[drives\nC = /tmp\n", 1},
      {"unknown printer port", "[printers]\nlpt7 = file:/tmp/x\n", 2},
      {"program dir no DOS path", "[program]\n\ndir = RVMO\n", 3},
      {"duplicate key", "[programs]\na.exe = /bin/true\nA.EXE = /bin/false\n", 3},
      {"drive to a missing directory", "[drives]\nC = /tmp\nD = /no/such/directory\n", 3},
      {"drive to a file", "[drives]\nC = /etc/hostname\n", 2},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"A", "N0010125.DBF", "1", "0"}}) {
      SCOPED_TRACE(std::string(c.what) + (args.empty() ? "" : " (batch)"));
      const fsys::path home = fresh();
      writeText(home / "rvmo.ini", c.ini);
      EXPECT_EQ(rvmo(home, args), 1);
      EXPECT_NE(out.find("rvmo: rvmo.ini line " + std::to_string(c.line) + ": "), std::string::npos)
          << out;
    }
  }
}

// A settings file that cannot be read (a directory of that name) is no settings at all: the run
// ends naming it instead of going on with the defaults.
TEST_F(ExitStatus, UnreadableSettingsFileEndsTheRun) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"A", "N0010125.DBF", "1", "0"}}) {
    SCOPED_TRACE(args.empty() ? "normal" : "batch");
    const fsys::path home = fresh();
    fsys::create_directories(home / "rvmo.ini");
    EXPECT_EQ(rvmo(home, args), 1);
    EXPECT_NE(out.find("rvmo: rvmo.ini"), std::string::npos) << out;
  }
}

TEST_F(ExitStatus, StartThatCannotWorkEndsNonZero) {
  {
    SCOPED_TRACE("no installation");
    const fsys::path empty = root_ / "empty";
    fsys::create_directories(empty);
    EXPECT_EQ(rvmo(empty, {}), 1) << out;
  }
  {
    SCOPED_TRACE("no settings table");
    const fsys::path home = fresh();
    for (const auto& e : fsys::directory_iterator(home / "DAT"))
      if (e.path().stem() == "SETUP") fsys::remove(e.path());
    EXPECT_EQ(rvmo(home, {}), 1) << out;
  }
  {
    SCOPED_TRACE("damaged settings table");
    const fsys::path home = fresh();
    for (const auto& e : fsys::directory_iterator(home / "DAT"))
      if (e.path().stem() == "SETUP" && e.path().extension() != ".ntx")
        writeText(e.path(), "this is no table");
    EXPECT_NE(rvmo(home, {}), 0) << out;
  }
  {
    SCOPED_TRACE("no project directory");
    const fsys::path home = fresh();
    fsys::remove_all(home / "PRJ");
    EXPECT_EQ(rvmo(home, {}), 1) << out;
  }
  {
    SCOPED_TRACE("a start that works");
    const fsys::path home = fresh();
    EXPECT_EQ(rvmo(home, {}), 0) << out;
  }
}

}  // namespace
