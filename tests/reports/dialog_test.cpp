// tests/reports/dialog_test.cpp: the report keys of the browses, headless: the dialog of each
// mode and year, its saved row, the forced values, rules A to D, the capitation menu, the
// insurer button, and the average-cost form through the viewer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dbf/fields.hpp"
#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "reports/dialog.hpp"
#include "reports/dispatch.hpp"
#include "startup/lpubrowse.hpp"
#include "startup/standins.hpp"
#include "startup/insurers.hpp"
#include "platform/text/strtool.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

namespace con = plat::con;

class ReportDialog : public ReportInstall {
 protected:
  // Whether the field of the current `REPORT` row holds only blanks (never written).
  bool blank(const char* name) {
    auto& r = area("REPORT");
    return plat::alltrim(plat::dbf::rawField(r.field(r.fieldPos(name)), r.record())).empty();
  }
  bool shown(const std::string& screen, std::string_view text) {
    const bool ok = sutest::contains(screen, text);
    if (!ok && getenv("DUMP")) std::cerr << plat::text::toUtf8(screen) << "\n";
    return ok;
  }
};

// F9 on a territory and Esc: the row of mode 4 appended with the defaults and the forced values;
// the out-of-town values are not written while out-of-town registers are not offered.
TEST_F(ReportDialog, EscOnAFirstDialogSavesTheDefaults) {
  year("2025");
  onLpu(10);
  keys("Esc");
  su::reportDialog(4);
  ASSERT_TRUE(reportRow(4, 2025));
  struct Want {
    const char* field;
    double value;
  } wants[] = {{"OPER_ID", 1}, {"MODE", 4}, {"YEAR", 2025}, {"BEG", 0},     {"END", 0},
               {"KVART", 0},   {"TYP", 0},  {"VID", 1},     {"VIDOTH", 3},  {"VIDFIN", 1},
               {"VIDPOP", 3},  {"FELD", 2}, {"VIDVED", 1},  {"VIDLPU", 2},  {"VIDPAR", 90},
               {"VIDATT", 1},  {"VIDTAR", 1}, {"TARMES", 3}, {"VIDMZ", 2},  {"VIDMO", 0},
               {"VIDPF", 0},   {"VIDSTAC", 0}};
  for (const Want& w : wants) EXPECT_EQ(reportField(w.field), w.value) << w.field;
  EXPECT_TRUE(area("REPORT").get("DOPLNOIDEN").logical());
  EXPECT_FALSE(area("REPORT").get("ALLDOGSMO").logical());
  EXPECT_FALSE(area("REPORT").get("VIEWSPEC").logical());
  // Not offered in 2025: left as the append made them.
  for (const char* f : {"VIDEXT", "VIDRAZR", "VIDREG"})
    EXPECT_EQ(blank(f), true) << f;
  EXPECT_EQ(area("LPU").get("NPP").number(), 10);
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// F5 on a territory, item 1, "~Создать": the dialog of form 1; "~Создание" shows the report in
// the viewer, whose saved copy and printed bytes are the report file; Esc back on the row.
TEST_F(ReportDialog, AverageCostThroughTheViewer) {
  year("2025");
  const std::string lpt = (root / "lpt1.bin").string();
  plat::config::setValue("printers", "lpt1", "file:" + lpt);
  area("LPU").setOrder(2);
  area("LPU").goTop();
  std::vector<std::string> screens;
  std::vector<int> rows;
  con.keyboard().setHotKey(con::K_F11, [&](int) {
    screens.push_back(screen());
    rows.push_back(int(area("LPU").get("NPP").number()));
  });
  // Down to г. Северогорск; F5, item 1; "~Создать"; a quarter, all territories, insured;
  // the button; in the viewer: save as "report", print, leave; leave the browse.
  keys("Down F5 Enter F11 Enter F11 Space Down Space Down Down F11 Down F11 Enter F11");
  keys("F5 Enter Enter F9 F10 Esc F11 Esc");
  su::territoryBrowse();
  ASSERT_EQ(screens.size(), 6u);
  EXPECT_TRUE(shown(screens[0], "Нет документа для просмотра !"_cp));
  EXPECT_TRUE(shown(screens[1], "Средняя стоимость по территории"_cp));
  EXPECT_TRUE(shown(screens[2], "застрахованных"_cp));
  EXPECT_TRUE(shown(screens[2], "Все территории"_cp));
  EXPECT_TRUE(shown(screens[4], "~1.Средняя стоимость 1-го посещения по территориям"_cp.substr(1)));
  EXPECT_TRUE(shown(screens[4], "Средняя стоимость в поликлинике"_cp));
  EXPECT_EQ(rows.back(), 10);
  const std::string golden = readBytes(std::string(RVMO_SOURCE_DIR) + "/tests/reports/golden/form1_poly.txt");
  auto& o = area("OPR");
  const std::string on = plat::rtrim(o.get("FILE_ON").text()), off = plat::rtrim(o.get("FILE_OFF").text());
  EXPECT_FALSE(on.empty());  // the printer's codes, made by the print settings
  const std::string saved = readBytes(hostFile("DOC/report.lex"));
  EXPECT_TRUE(saved == on + golden + off) << plat::text::toUtf8(saved);
  EXPECT_EQ(readBytes(lpt), saved);
  // The report's files are gone.
  for (const auto& e : fsys::directory_iterator(root / "drive_c" / "TMP"))
    EXPECT_NE(plat::text::upper(e.path().filename().string()).rfind("SVOD", 0), 0u) << e.path();
  if (!haveDbfread()) GTEST_SKIP() << "/usr/bin/python3 has no dbfread";
  EXPECT_EQ(dbfread(hostFile("DAT/REPORT.DBF"), "OPER_ID,MODE,YEAR,KVART,BEG,END,TYP,VID,VIDOTH,VIDFIN,VIDPOP"),
            "1 1 2025 1 1 3 1 1 3 1 3\n");
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// Choosing the kind 13 of form 4 clears the fund-holders and the reanimation stay, sets paid-by
// and attachment to 1, and the capitation code to the only one its list has.
TEST_F(ReportDialog, KindOfForm4AppliesItsRule) {
  year("2025");
  onLpu(10);
  rp::DialogValues v = rp::defaultValues(4, 2025);
  v.vidmo = 1;
  v.vidatt = 3;
  v.vidpf = 4;
  rp::saveValues(v, 2025);
  keys("Space Down Down Space Space Space Space Space Space Space Space Down Esc");
  su::reportDialog(4);
  ASSERT_TRUE(reportRow(4, 2025));
  struct Want {
    const char* field;
    double value;
  } wants[] = {{"VID", 13}, {"VIDMO", 0}, {"VIDLONG_R", 0}, {"VIDTAR", 1}, {"VIDATT", 1}, {"VIDPF", 2}, {"KVART", 1}};
  for (const Want& w : wants) EXPECT_EQ(reportField(w.field), w.value) << w.field;
}

TEST_F(ReportDialog, SourceFrom2014OpensOnTheRegister) {
  year("2025");
  onLpu(10);
  rp::DialogValues v = rp::defaultValues(4, 2025);
  v.vidoth = 1;
  rp::saveValues(v, 2025);
  captureOnF12();
  keys("F12 Esc");
  su::reportDialog(4);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(shown(captured[0], "Вид отчета       по р/вед"_cp));
  ASSERT_TRUE(reportRow(4, 2025));
  EXPECT_EQ(reportField("VIDOTH"), 3);
}

// The capitation menu: "прямому" stores 0 (shown as 99 while the menu is open); Esc keeps the code.
TEST_F(ReportDialog, CapitationMenu) {
  year("2025");
  onLpu(10);
  struct Case {
    const char* inMenu;
    double stored;
  } cases[] = {{"Up Enter", 0}, {"Esc", 3}, {"Down Enter", 4}};
  for (const Case& c : cases) {
    rp::DialogValues v = rp::defaultValues(4, 2025);
    v.vidpf = 3;
    v.kvart = 1;
    rp::saveValues(v, 2025);
    // Period, scope, kind, subset, fund-holders, then the capitation field.
    keys(std::string("Down Down Down Down Down Enter ") + c.inMenu + " Down Esc");
    su::reportDialog(4);
    ASSERT_TRUE(reportRow(4, 2025));
    EXPECT_EQ(reportField("VIDPF"), c.stored) << c.inMenu;
  }
}

TEST_F(ReportDialog, InsurerButtonOfForm7) {
  year("2025");
  onLpu(10);
  captureOnF12();
  keys("Space Down Enter Enter F12 Esc");
  su::reportDialog(7);
  ASSERT_EQ(captured.size(), 1u);
  const std::string name = su::SEEKSMO(57).substr(0, 20);  // the window cuts the rest
  // Column 15 of the window: 14 to the right of the period's label at column 1.
  size_t labelCol = 0, nameCol = 0;
  for (const std::string& line : plat::tokens(captured[0], "\n")) {
    if (size_t p = line.find("За период"_cp); p != std::string::npos) labelCol = p;
    if (size_t p = line.find(name); p != std::string::npos) nameCol = p;
  }
  EXPECT_GT(labelCol, 0u);
  EXPECT_EQ(nameCol, labelCol + 14) << plat::text::toUtf8(captured[0]);
  EXPECT_TRUE(shown(captured[0], "Реестр договоров финасирования"_cp));
}

TEST_F(ReportDialog, OutOfTownFieldsUnderTheCityWithDistricts) {
  year("2019");
  onLpu(2701);
  rp::DialogValues v = rp::defaultValues(4, 2019);
  v.typ = 1;
  rp::saveValues(v, 2019);  // without the out-of-town values
  ASSERT_TRUE(reportRow(4, 2019));
  ASSERT_TRUE(blank("VIDEXT"));
  su::NREGION = 27;
  su::LEXTMAIN = true;
  su::LRAION = true;
  captureOnF12();
  keys("F12 Esc");
  su::reportDialog(4);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(shown(captured[0], "Иногородние"_cp));
  EXPECT_TRUE(shown(captured[0], "Все районы"_cp));
  ASSERT_TRUE(reportRow(4, 2019));
  EXPECT_FALSE(blank("VIDEXT"));
  EXPECT_FALSE(blank("VIDRAZR"));
  su::LEXTMAIN = false;
}

TEST_F(ReportDialog, MonthOfForm8IsThePreviousMonth) {
  year("2011");
  onLpu(1);
  captureOnF12();
  keys("F12 Esc");
  su::reportDialog(8);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(shown(captured[0], "За месяц         Апрель"_cp));
  ASSERT_TRUE(reportRow(8, 2011));
  EXPECT_EQ(reportField("BEG"), 4);
}

// The keys of reports not built here: the dialog, then "~Создание" says so; the row is saved.
TEST_F(ReportDialog, ReportsNotBuiltSaySoAfterTheirDialog) {
  year("2025");
  for (int mode : {6, 12, 4, 7, 10}) {
    KeepDriver keep(mode);
    rp::registerDriver(mode, {});  // as a mode whose form is not linked in
    onLpu(mode == 10 ? 1 : 10);
    captured.clear();
    captureOnF12();
    keys("Space PgDn Enter F12 Enter");
    su::reportDialog(mode);
    ASSERT_EQ(captured.size(), 1u) << mode;
    EXPECT_TRUE(shown(captured[0], "Отчет в этой версии программы еще не формируется"_cp)) << mode;
    EXPECT_TRUE(reportRow(mode, 2025)) << mode;
    EXPECT_EQ(reportField("KVART"), 1) << mode;
    EXPECT_EQ(reportField("END"), 3) << mode;
    EXPECT_TRUE(con.scriptEmpty()) << mode;
  }
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// Form 2: the kind comes from the current speciality, not from the saved row; the doctor field
// opens the speciality browse; a change of the kind moves to the first speciality of the kind.
TEST_F(ReportDialog, SpecialityFieldOfForm2) {
  year("2025");
  onLpu(10);
  rp::DialogValues saved = rp::defaultValues(2, 2025);
  saved.vid = 9;
  rp::saveValues(saved, 2025);
  auto& doc = area("DOC");
  doc.setOrder(1);
  doc.goBottom();
  doc.skip();  // at the end: the kind is 6 and the first polyclinic speciality is taken
  captureOnF12();
  // Period, scope, kind, financing, the doctor field: the browse, "ТЕР", Enter.
  // (The report file is not there, so the viewer asks first.)
  // Through the viewer: "~Создать", the dialog; Esc makes no report.
  keys("Enter F12 Space Down Down Down Down Enter \"ТЕР\" Enter F12 Down Esc"_utf8);
  su::reportDialog(2);
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_TRUE(shown(captured[0], "Средняя стоимость по врач.специальности/профилю коек"_cp));
  EXPECT_TRUE(shown(captured[0], "Врач/профиль коек"_cp));
  EXPECT_TRUE(shown(captured[0], "Гемодиализ"_cp));
  EXPECT_TRUE(shown(captured[0], "АПМП"_cp));
  EXPECT_TRUE(shown(captured[1], "Терапевт"_cp));
  EXPECT_EQ(doc.get("NPP").number(), 1001);
  ASSERT_TRUE(reportRow(2, 2025));
  EXPECT_EQ(reportField("VID"), 6);
  // The kind 9 (hospital) puts DOC on the first bed profile, without a browse.
  keys("Enter Down Down Space Space Space Down Esc");
  su::reportDialog(2);
  EXPECT_EQ(doc.get("FUNICUM").number(), 4);
  ASSERT_TRUE(reportRow(2, 2025));
  EXPECT_EQ(reportField("VID"), 9);
}

// A saved value that its list does not offer (a damaged row) opens on the default.
TEST_F(ReportDialog, SavedValuesOutsideTheirListsOpenOnTheDefault) {
  year("2025");
  onLpu(10);
  rp::DialogValues v = rp::defaultValues(4, 2025);
  v.vidfin = 7;
  v.vid = 14;      // not a kind of form 4
  v.vidcateg = 9;
  v.vidmz = 3;     // offered in 2015 only
  v.profil = 2;    // offered, kept
  rp::saveValues(v, 2025);
  keys("Esc");
  su::reportDialog(4);
  ASSERT_TRUE(reportRow(4, 2025));
  EXPECT_EQ(reportField("VIDFIN"), 1);
  EXPECT_EQ(reportField("VID"), 1);
  EXPECT_EQ(reportField("VIDCATEG"), 0);
  EXPECT_EQ(reportField("VIDMZ"), 2);
  EXPECT_EQ(reportField("PROFIL"), 2);
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

class ReportOlderSources : public ReportDialog {
 protected:
  // Writes a settings field of the data directory's settings table.
  void setting(const char* name, const std::string& value) {
    plat::dbf::Table t;
    t.openOrThrow(hostFile("DAT/SETUP.dbf"), plat::dbf::OpenMode::Exclusive);
    std::string rec;
    t.readRecord(1, rec);
    plat::dbf::putValue(t.field(t.fieldIndex(name)), rec, plat::Value(value));
    t.writeRecord(1, rec);
    t.close();
  }
  // A table with one numeric field and its indexes (DOS paths of the program directory).
  void table(const std::string& dir, const std::string& name, const std::vector<std::string>& indexes) {
    fsys::create_directories(at(dir));
    const std::string path = at(dir + "/" + name + ".DBF").string();
    plat::dbf::create(path, {plat::dbf::Field{"ID", 'N', 4, 0, 0}}, name);
    auto& ws = su::workspace();
    ASSERT_TRUE(ws.use("BUILD", path, plat::db::OpenMode::Exclusive));
    for (const std::string& i : indexes) ws.at("BUILD").createIndex("STR(ID,4)", at(dir + "/" + i).string());
    ws.close("BUILD");
  }
  // Which older sources are open while the dialog of `mode` waits.
  std::vector<bool> openDuringDialog(int mode) {
    std::vector<bool> open;
    onF12([&] {
      for (const char* a : {"EXZ_HDR", "EXZ_KRT", "EXZ_HST", "VED0606"}) open.push_back(su::workspace().isOpen(a));
    });
    keys("F12 Esc");
    su::reportDialog(mode);
    for (const char* a : {"EXZ_HDR", "EXZ_KRT", "EXZ_HST", "VED0606"})
      EXPECT_FALSE(su::workspace().isOpen(a)) << a << " stays open";
    return open;
  }
};

TEST_F(ReportOlderSources, ExpertiseFilesOfTheirYearsOnly) {
  year("2010");
  onLpu(1);
  table("EXZ", "HEADER", {"HEADER3.NTX", "HEADER6.NTX"});
  table("EXZ", "KARTA", {"KARTA1.NTX"});
  table("EXZ", "HISTORY", {"HISTORY1.NTX"});
  // Not configured: nothing opened.
  EXPECT_EQ(openDuringDialog(9), (std::vector<bool>{false, false, false, false}));
  setting("EXPERTIZ", "\\EXZ\\");  // under the program directory
  EXPECT_EQ(openDuringDialog(9), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(openDuringDialog(4), (std::vector<bool>{false, false, false, false}));  // not mode 4
  // One file missing: none of them.
  fsys::remove(at("EXZ/KARTA1.NTX"));
  EXPECT_EQ(openDuringDialog(10), (std::vector<bool>{false, false, false, false}));
}

TEST_F(ReportOlderSources, RegisterCopyOf2006) {
  year("2006");
  onLpu(1);
  table("OLD", "VED2006", {"VED20063.ntx"});
  setting("VED200606", "\\OLD\\");
  EXPECT_EQ(openDuringDialog(8), (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(openDuringDialog(6), (std::vector<bool>{false, false, false, false}));
}

}  // namespace
}  // namespace rptest
