// Tests of the start of the program: settings, directories, the data-version stamp, the title
// row, the fatal start messages, the local settings copy and the batch mode of this build.
#include "startup/mainproc.hpp"

#include <cstdio>

#include "platform/console/line.hpp"
#include "platform/fs/files.hpp"
#include "startup/settings.hpp"
#include "tests/startup/entry/fixture.hpp"

namespace sutest {
namespace {

namespace con = plat::con;

const std::string kTitle("Система анализа расчетных ведомостей МО"_cp);

class Start : public Install {
 protected:
  // An installation whose data lie in the program's DAT and whose dictionary is in PRJ.
  void basic(const std::string& ver) {
    setup("DAT/SETUP.csv", "DAT", "PRJ", ver);
    dictionary("PRJ", {});
  }
  // Leaves at the year menu: Esc there ends the run.
  void feedExit() { con.feed({con::K_ESC}); }
};

// The stamp is raised to 25.05 where it is lower and the title row shows the version.
TEST_F(Start, VersionStampAndTitleRow) {
  struct Case {
    std::string stored, expected;
  };
  const std::vector<Case> cases = {
      {"25.04", "25.05"}, {"", "25.05"}, {"24.12", "25.05"}, {"25.05", "25.05"}, {"26.01", "26.01"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("VER '" + c.stored + "'");
    basic(c.stored);
    feedExit();
    EXPECT_EQ(su::runMain({}), su::kRunOk);
    const std::string r0 = row(0);
    EXPECT_EQ(r0.substr(20, kTitle.size()), kTitle);
    EXPECT_EQ(r0.substr(2, 7), "v." + c.expected);
    EXPECT_EQ(con.screen().at(0, 20).attr, fw::paletteAttr(2, 1));
    EXPECT_EQ(con.screen().at(0, 79).attr, fw::paletteAttr(2, 1));
    EXPECT_EQ(con.screen().at(0, 2).attr, fw::paletteAttr(2, 19));
    EXPECT_EQ(read("DAT/SETUP.dbf").get(0, "VER"), plat::padr(c.expected, 5));
    EXPECT_EQ(su::CVER, c.expected);
    EXPECT_TRUE(con.scriptEmpty());
  }
}

// While another workstation holds the settings table locked the stamp is left to it: the start
// goes on and the table is not written.
TEST_F(Start, StampLeftToTheLockHolder) {
  basic("25.04");
  plat::db::Workspace other;
  ASSERT_TRUE(other.use("S", "C:\\RVMO\\DAT\\SETUP", plat::db::OpenMode::Shared));
  ASSERT_TRUE(other.at("S").lockFile());
  ASSERT_TRUE(su::openShared(su::kSetupAlias, su::programSetupPath()));
  bool ok = false;
  EXPECT_EQ(su::CHECKVER(false, plat::Value("kept"), &ok).text(), "kept");
  EXPECT_TRUE(ok);
  su::workspace().closeAll();
  other.closeAll();
  EXPECT_EQ(read("DAT/SETUP.dbf").get(0, "VER"), "25.04");
}

// Directories, switch months and settings as the start leaves them.
TEST_F(Start, DirectoriesAndSettings) {
  basic("25.05");
  feedExit();
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  EXPECT_EQ(su::CPATHDAT, "C:\\RVMO\\DAT\\");
  EXPECT_EQ(su::CPATHPRJ, "C:\\RVMO\\PRJ\\");
  EXPECT_EQ(su::CPATHECO, "C:\\RVMO\\ECO\\");
  EXPECT_EQ(su::CPATHEXP, "C:\\RVMO\\EXPORT\\");
  EXPECT_EQ(su::CPATHIMP, "C:\\RVMO\\");
  EXPECT_EQ(su::CPATHDOC, "C:\\RVMO\\DOC\\");
  EXPECT_EQ(su::CPATHTMP, "C:\\TMP\\RGS2004D\\");
  for (const char* d : {"ECO", "MED", "EXPORT", "DOC"}) EXPECT_TRUE(fsys::is_directory(at(d))) << d;
  EXPECT_TRUE(fsys::is_directory(root / "drive_c" / "TMP" / "RGS2004D"));
  EXPECT_EQ(su::CBEGSUMKOEF, "201301");
  EXPECT_EQ(su::CBEG9K, "201401");
  EXPECT_EQ(su::CBEGATTACH, "201501");
  EXPECT_EQ(su::CENDATTACH, "202012");
  EXPECT_EQ(plat::rtrim(su::CNOVOROGD), "1202 1242");
  EXPECT_TRUE(su::LSETVIDKOEF);
  EXPECT_EQ(su::NLASTUSER, 7);
  EXPECT_EQ(su::CBEGSTATUS, "200509");
  EXPECT_EQ(su::MYPURPOSE, "1 ");
  EXPECT_EQ(su::MYPLACE, 1);
  EXPECT_EQ(su::NSETMONTH, 4);  // the fake clock's 15 May 2025
  EXPECT_EQ(fw::PCBOX, std::string("╔═╗║╝═╚║"_cp));
  EXPECT_EQ(su::AVIDSMP.at(size_t(101 - 99 - 1)), std::string("всех СМО"_cp));
  EXPECT_EQ(su::ALONG_R.size(), 14u);
}

// In January the working month is 12.
TEST_F(Start, JanuaryGivesMonthTwelve) {
  basic("25.05");
  con.clock().set(plat::Date::fromYmd(2026, 1, 10), 10 * 3600);
  feedExit();
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  EXPECT_EQ(su::NSETMONTH, 12);
}

// After the start the working year is chosen; Esc in the year menu ends the run. (The exit
// question after the territory browse is tested with the working year.)
TEST_F(Start, YearMenuAfterTheStartEscEnds) {
  basic("25.05");
  captureOnF12();
  con.feed({con::K_F12, con::K_ESC});
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "2025 год"_cp));
  EXPECT_TRUE(con.scriptEmpty());
}

// Without the program's settings table the start ends with the message.
TEST_F(Start, MissingSettingsTable) {
  captureOnF12();
  con.feed({con::K_F12, con::K_ENTER});
  EXPECT_EQ(su::runMain({}), su::kRunFailed);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Нет файла"_cp));
  EXPECT_TRUE(contains(captured[0], "C:\\RVMO\\DAT\\SETUP.DBF"));
  EXPECT_TRUE(contains(captured[0], "Работа с программой невозможна!"_cp));
  EXPECT_TRUE(su::workspace().aliases().empty());
}

// A project directory without a dictionary: the project-open message and the end.
TEST_F(Start, MissingProjectDirectory) {
  setup("DAT/SETUP.csv", "DAT", "NOPRJ", "25.05");
  captureOnF12();
  con.feed({con::K_F12, con::K_ENTER});
  EXPECT_EQ(su::runMain({}), su::kRunFailed);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Ошибка при открытии проекта !"_cp));
  EXPECT_TRUE(contains(captured[0], "C:\\RVMO\\NOPRJ\\"));
}

// Data elsewhere: the data-side SETUP and the program's table are both stamped.
TEST_F(Start, DataElsewhereStampsBothTables) {
  setup("DAT/SETUP.csv", "\\DATA\\", "PRJ", "25.04");
  setup("DATA/SETUP.csv", "", "", "25.01");
  dictionary("PRJ", {});
  feedExit();
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  EXPECT_EQ(su::CPATHDAT, "C:\\RVMO\\DATA\\");
  EXPECT_EQ(read("DATA/SETUP.dbf").get(0, "VER"), "25.05");
  EXPECT_EQ(read("DAT/SETUP.dbf").get(0, "VER"), "25.05");
  // An empty DAT makes the program directory the data directory: that also counts as elsewhere.
  su::CPATHDAT = "C:\\RVMO\\";
  EXPECT_TRUE(su::dataElsewhere());
  su::CPATHDAT = "c:\\rvmo\\dat\\";
  EXPECT_FALSE(su::dataElsewhere());
}

// The program on drive E: with its data in its own DAT: the local copy is C:\RGS2004\SETUP.DBF,
// made from the program's table on the first run and kept afterwards.
TEST_F(Start, LocalSettingsCopyOffTheLocalDrives) {
  plat::config::setProgramDir("E:\\RVMO\\");
  plat::fs::resetCurrentDirs();
  fw::PCEXEPATH = "E:\\RVMO\\";
  setup("DAT/SETUP.csv", "DAT", "PRJ", "25.05", "IMP1");
  dictionary("PRJ", {});
  feedExit();
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  EXPECT_EQ(su::CPATHIMP, "E:\\RVMO\\IMP1\\");
  const fsys::path local = root / "drive_c" / "RGS2004" / "SETUP.DBF";
  ASSERT_TRUE(fsys::exists(local));
  // The local copy now says IMP2; the program's table still says IMP1.
  su::install::writeTable(
      su::install::parseCsv("DAT:C:40,PRJ:C:40,VER:C:5,IMPORT:C:40,USER:N:4\nDAT,PRJ,25.05,IMP2,3\n",
                            "local"),
      local.string(), "local");
  feedExit();
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  EXPECT_EQ(su::CPATHIMP, "E:\\RVMO\\IMP2\\");
  EXPECT_EQ(su::NLASTUSER, 3);
}

// On drive C: the program's own table is the local copy; no C:\RGS2004 is made.
TEST_F(Start, LocalSettingsCopyOnDriveC) {
  basic("25.05");
  feedExit();
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  EXPECT_FALSE(fsys::exists(root / "drive_c" / "RGS2004"));
}

// A batch run uses REPORT under the program directory and ends with its line and status; it
// prints on the line console and never waits (here: no such file, refused).
TEST_F(Start, BatchModeEndsWithItsLineAndStatus) {
  basic("25.04");
  std::string lines;
  std::FILE* out = std::tmpfile();
  {
    plat::con::LineConsole line(out, [&](std::string_view s) { lines += s; });
    plat::con::ConsoleScope use(line);
    EXPECT_EQ(su::runMain({"A", "N0012504"}), su::kRunRefused);
  }
  std::fclose(out);
  EXPECT_TRUE(su::LAUTO);
  EXPECT_EQ(su::CPATHTMP, "C:\\RVMO\\REPORT\\");
  EXPECT_TRUE(fsys::is_directory(at("REPORT")));
  EXPECT_TRUE(contains(lines, "N0012504.DBF"_cp)) << plat::text::toUtf8(lines);
  EXPECT_EQ(read("DAT/SETUP.dbf").get(0, "VER"), "25.05");
  EXPECT_EQ(su::CAUTOPRIEM, "0");
  EXPECT_EQ(su::NNPPOPR, "0");
}

// A run without a terminal (the line console) ends after the start without a question, and a
// fatal message is a console line.
TEST_F(Start, LineConsoleEndsAfterStart) {
  basic("25.05");
  std::string lines;
  std::FILE* out = std::tmpfile();
  {
    plat::con::LineConsole line(out, [&](std::string_view s) { lines += s; });
    plat::con::ConsoleScope use(line);
    EXPECT_EQ(su::runMain({}), su::kRunOk);
    fsys::remove(at("DAT/SETUP.dbf"));
    EXPECT_EQ(su::runMain({}), su::kRunFailed);
  }
  std::fclose(out);
  EXPECT_TRUE(contains(lines, "Работа с программой невозможна!"_cp)) << plat::text::toUtf8(lines);
}

// FFULLPATH: blanks, backslashes, values with a drive; the directory is created.
TEST_F(Install, FullPathResolution) {
  struct Case {
    std::string value, expected;
    fsys::path created;
  };
  const std::vector<Case> cases = {
      {"", "C:\\RVMO\\", home},
      {"   ", "C:\\RVMO\\", home},
      {" \\DATA\\ ", "C:\\RVMO\\DATA\\", home / "DATA"},
      {"DAT", "C:\\RVMO\\DAT\\", home / "DAT"},
      {"IMPORT\\", "C:\\RVMO\\IMPORT\\", home / "IMPORT"},
      {"E:\\DATA", "E:\\DATA\\", root / "drive_e" / "DATA"},
      {"E:\\DATA\\", "E:\\DATA\\", root / "drive_e" / "DATA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("value '" + c.value + "'");
    EXPECT_EQ(su::FFULLPATH(c.value), c.expected);
    EXPECT_TRUE(fsys::is_directory(c.created));
  }
  // One level only: a missing parent is not created, and that is not reported.
  EXPECT_EQ(su::FFULLPATH("E:\\NO\\SUCH"), "E:\\NO\\SUCH\\");
  EXPECT_FALSE(fsys::exists(root / "drive_e" / "NO"));
}

}  // namespace
}  // namespace sutest
