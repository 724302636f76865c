// tests/platform/fs/config_test.cpp: reading the installation settings file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/core/config.hpp"
#include "platform/core/error.hpp"
#include "tests/platform/fs/fs_fixture.hpp"

namespace {

using namespace plat::config;
using fstest::FsFixture;
namespace stdfs = std::filesystem;

// Writes settings text into a scratch installation, loads it and reads the result back through the
// configuration queries. The good file is checked entry by entry, the absent file by its defaults,
// and a table of bad texts by the exception that must follow. Environment variables belong to the
// whole process, so the tests that change them save the old value first and restore it at the end.
TEST_F(FsFixture, SettingsFileSections) {
  // The mapped directories must exist: the home directory is the scratch root while this runs.
  const char* oldHome = ::getenv("HOME");
  // Copied because setenv may invalidate the text that getenv pointed at; from here on oldHome
  // serves just as a flag that HOME was set.
  const std::string savedHome = oldHome ? oldHome : "";
  ::setenv("HOME", root.c_str(), 1);
  std::string home = root;
  stdfs::create_directories(home + "/rvmo_c");
  stdfs::create_directories(root + "/srv/rvmo");
  // The entries vary the accepted spelling: drive letters with and without a colon, port names in
  // either case, a trailing slash, and a comment after a value.
  writeHost(root + "/inst/rvmo.ini",
            "; installation of the test\n"
            "[Drives]\n"
            "c = ~/rvmo_c        ; per user\n"
            "F: = " + root + "/srv/rvmo/\n"
            "[program]\n"
            "dir = f:\\PROG\n"
            "[printers]\n"
            "lpt1 = device:/dev/usb/lp0\n"
            "LPT2 = file:~/print.prn\n"
            "lpt3 = command:lp -d \"Main Queue\" -o raw\n"
            "[programs]\n"
            "ORA2DBF.EXE = /opt/ora2dbf/ora2dbf\n"
            "[exchange]\n"
            "Query = year=2025&month=01\n");
  load();
  EXPECT_TRUE(hasDriveMap());
  EXPECT_EQ(driveLetters(), (std::vector<char>{'C', 'F'}));
  // The tilde became HOME, and the comment after the value was dropped together with the blanks
  // before it.
  EXPECT_EQ(driveRoot('c').value_or(""), home + "/rvmo_c");
  EXPECT_EQ(driveRoot('F').value_or(""), root + "/srv/rvmo");
  EXPECT_FALSE(driveRoot('D'));
  EXPECT_EQ(programDir(), "F:\\PROG\\");

  // Port 0 yields the target of the lpt1 entry.
  PrinterTarget p1 = printer(0);
  EXPECT_EQ(p1.kind, PrinterTarget::Kind::Device);
  EXPECT_EQ(p1.path, "/dev/usb/lp0");
  PrinterTarget p2 = printer(2);
  EXPECT_EQ(p2.kind, PrinterTarget::Kind::File);
  EXPECT_EQ(p2.path, home + "/print.prn");
  PrinterTarget p3 = printer(3);
  EXPECT_EQ(p3.kind, PrinterTarget::Kind::Command);
  // Blanks separate the arguments, while the double quotes hold Main Queue together and are then
  // removed.
  EXPECT_EQ(p3.argv, (std::vector<std::string>{"lp", "-d", "Main Queue", "-o", "raw"}));
  EXPECT_EQ(printer(4).kind, PrinterTarget::Kind::None);
  EXPECT_EQ(printer(5).kind, PrinterTarget::Kind::None);

  EXPECT_EQ(programPath("ora2dbf.exe").value_or(""), "/opt/ora2dbf/ora2dbf");
  EXPECT_FALSE(programPath("other.exe"));
  // The first equals sign ends the key; the later ones belong to the value. Section and key are
  // found in any case.
  EXPECT_EQ(value("EXCHANGE", "query").value_or(""), "year=2025&month=01");
  EXPECT_FALSE(value("exchange", "none"));
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
  else ::unsetenv("HOME");
}

TEST_F(FsFixture, MissingSettingsFileGivesTheDefaults) {
  load();  // no rvmo.ini in the installation
  EXPECT_FALSE(hasDriveMap());
  EXPECT_EQ(programDir(), "C:\\RVMO\\");
  EXPECT_EQ(driveLetters(), std::vector<char>{'C'});
  EXPECT_EQ(printer(1).kind, PrinterTarget::Kind::None);
  // A missing file is accepted when load() looks in the installation itself, but not when the
  // caller names the file.
  EXPECT_THROW(load(root + "/inst/none.ini"), plat::Error);
}

TEST_F(FsFixture, MalformedSettingsLinesAreErrors) {
  const char* bad[] = {
      "[drives\nC = /x\n",
      "C = /x\n",                        // outside a section
      "[drives]\nCC = /x\n",             // not a drive letter
      "[drives]\nC =\n",                 // no directory
      "[program]\ndir = PROG\n",         // not an absolute DOS path
      "[printers]\nlpt9 = file:/x\n",    // no such port
      "[printers]\nlpt1 = /dev/lp0\n",   // no kind
      "[printers]\nlpt1 = command:\n",   // empty command
      "[x]\njust text\n",
      "[x]\na = 1\nA = 2\n",              // a key twice
      "[drives]\nC = /tmp\nc: = /tmp\n",  // a drive twice
      "[drives]\nC = /no/such/dir\n",     // a missing directory
      "[drives]\nC = /etc/passwd\n",      // a file
  };
  for (const char* text : bad) {
    EXPECT_THROW(loadText(text), plat::Error) << text;
  }
  try {
    loadText("[x]\na = 1\n\nbroken\n", "test.ini");
    FAIL();
  } catch (const plat::Error& e) {
    // The blank third line is counted, so the broken one is number 4.
    EXPECT_EQ(e.info().operation, "line 4");
    EXPECT_EQ(e.info().fileName, "test.ini");
    EXPECT_EQ(e.info().description, "test.ini line 4: line is neither a section nor key = value");
  }
}

TEST(Config, InstallationDirectoryFromTheEnvironment) {
  const char* old = ::getenv("RVMO_HOME");
  std::string saved = old ? old : "";
  ::setenv("RVMO_HOME", "/opt/rvmo/", 1);
  // An empty argument leaves the choice to RVMO_HOME, whose trailing slash is removed.
  setInstallDir("");
  EXPECT_EQ(installDir(), "/opt/rvmo");
  ::unsetenv("RVMO_HOME");
  setInstallDir("");
  std::string exeDir = installDir();
  EXPECT_NE(exeDir.find("fs"), std::string::npos);  // the directory of this test program
  // A path could contain "fs" by chance; finding fs_tests in it ties the result to the running
  // binary, which must have that name.
  EXPECT_TRUE(stdfs::exists(exeDir + "/fs_tests"));
  if (old) ::setenv("RVMO_HOME", saved.c_str(), 1);
}

}  // namespace
