// tests/reports/permo/report_test.cpp: the report on one MO of a register screen on the form-4
// fixture: the merged text and the menu by kind, the no-data messages, the saved row of the
// dialog, and F8 of the register screen through the dialog to the viewer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "framework/viewer.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "reports/permoreport.hpp"
#include "reports/values.hpp"
#include "startup/regscreen.hpp"
#include "startup/registers.hpp"
#include "platform/core/config.hpp"
#include "startup/globals.hpp"
#include "platform/dbf/table.hpp"
#include "platform/fs/dospath.hpp"
#include "tests/reports/form4/fixture.hpp"
#include "tests/support/process.hpp"

namespace rptest {
namespace {

using namespace plat::text::literals;

class PerMoReport : public Form4Install {
 protected:
  // The dialog's values of the acceptance: source "по р/вед", all volumes, financing "общее",
  // insurers not disclosed.
  rp::PerMoValues values(int insurers = 2) {
    rp::PerMoValues v;
    v.vidoth = 3;
    v.volumes = 2;
    v.vidfin = 3;
    v.insurers = insurers;
    return v;
  }
  static std::string utf8(const fw::ReportRecord& r) {
    fw::ReportRecord all;
    const fw::ReportRecord* src = &r;
    if (!r.composite) {
      all.composite = true;
      fw::FAADDTEXT(all, r);
      src = &all;
    }
    std::string out;
    for (const auto& l : src->lines) out += fw::replaceBoxCodes(l, true) + "\n";
    return plat::text::toUtf8(out);
  }
  rp::PerMoOutcome build(int mo, int place, int month, const rp::PerMoValues& v) {
    onLpu(mo);
    su::MYPLACE = place;
    su::NSETMONTH = month;
    return rp::buildPerMoReport(v);
  }
  // The file the viewer writes for a text, in batch mode (no printer codes).
  std::string written(const fw::ReportRecord& r) {
    fw::setBatchMode(true);
    const std::string file = su::CPATHTMP + "SVOD.TXT";
    fw::VIEWDOC("t", file, {}, fw::setprnBlock(), 5, r);
    fw::setBatchMode(false);
    const std::string bytes = readBytes(tmpFile("SVOD.TXT"));
    // Only the file: the work tables of the other texts stay for their turn.
    std::remove(tmpFile("SVOD.TXT").c_str());
    return bytes;
  }
  // The lines of `text` that hold each of `wanted` come in that order.
  static void expectInOrder(const std::string& text, std::initializer_list<const char*> wanted) {
    size_t at = 0;
    for (const char* w : wanted) {
      const size_t f = text.find(w, at);
      ASSERT_NE(f, std::string::npos) << w << "\n" << text;
      at = f + 1;
    }
  }
  // Another workstation holding a row lock of a table until the holder ends.
  struct Holder {
    pid_t pid = -1;
    testsupport::Signal held, release;
    ~Holder() {
      if (pid < 0) return;
      release.post();
      testsupport::waitFor(pid);
    }
  };
  void holdRow(Holder& h, const std::string& path, uint32_t recno) {
    h.pid = testsupport::spawn([&h, path, recno] {
      plat::dbf::Table t;
      if (!t.open(path, plat::dbf::OpenMode::Shared) || !t.lockRecord(recno)) {
        std::fprintf(stderr, "cannot hold row %u of %s\n", unsigned(recno), path.c_str());
        h.held.post();
        return false;
      }
      h.held.post();
      h.release.wait();
      t.close();
      return true;
    });
    ASSERT_TRUE(h.held.wait());
    ASSERT_EQ(testsupport::pollChild(h.pid), -1) << "the holder ended";
  }
  // The lines of `text`, trailing blanks cut.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < text.size()) {
      size_t nl = text.find('\n', from);
      if (nl == std::string::npos) nl = text.size();
      out.push_back(plat::rtrim(text.substr(from, nl - from)));
      from = nl + 1;
    }
    return out;
  }
};


// One merged text for the polyclinic and the hospital with insurers not disclosed: the three
// header lines over the first table's caption, a table per place or place group.
TEST_F(PerMoReport, MergedTextOfPolyclinicAndHospital) {
  {
    SCOPED_TRACE("polyclinic");
    const auto o = build(101, 1, 3, values());
    ASSERT_TRUE(o.text);
    EXPECT_FALSE(o.menu);
    const std::string t = utf8(*o.text);
    const auto l = lines(t);
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[0], "Отчет по МО : МО АЛЬФА"_utf8);
    EXPECT_EQ(l[1], "Период времени: Март 2024 г."_utf8);
    EXPECT_EQ(l[2], "(по поликлинике, всех)"_utf8);
    EXPECT_EQ(l[3], "Поликлиника"_utf8);
    expectInOrder(t, {"Лечение"_utf8, "Профосмотр"_utf8, "Итого"_utf8,
                      "|ПЕДИАТР                  |дет|100|    5| 550.00|    0|  0.00| 550.00|"_utf8,
                      "|ТЕРАПЕВТ                 |взр|100|   10|1100.00|    3|270.00|1370.00|"_utf8,
                      "   15 1650.00     3 270.00 1920.00", "На дому"_utf8,
                      "|ТЕРАПЕВТ                 |взр|100|    2|300.00|"_utf8, "Стоматология"_utf8,
                      "|СТОМАТОЛОГ               |взр|100|    6|12.50|1300.00|"_utf8});
    EXPECT_EQ(t.find("Работ"_utf8), std::string::npos);
    EXPECT_EQ(t.find("Нераб"_utf8), std::string::npos);
    expectGolden("permo_poly.txt", written(*o.text));
    // Place 1 was left for the last polyclinic place visited.
    EXPECT_EQ(su::MYPLACE, 7);
  }
  {
    SCOPED_TRACE("hospital");
    const auto o = build(101, 5, 3, values());
    ASSERT_TRUE(o.text);
    const std::string t = utf8(*o.text);
    const auto l = lines(t);
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[2], "(по стационару, всех)"_utf8);
    EXPECT_EQ(l[3], "Круглосуточный стационар"_utf8);
    expectInOrder(t, {"|ТЕРАПЕВТИЧЕСКИЕ          |взр|100|     3|    30|99000.00|     3|    30|"_utf8,
                      "Реанимация"_utf8, "|РЕАНИМАЦИОННЫЕ           |взр|100|     1|     2|5500.00|     1|     2|"_utf8,
                      "Стационар дневного пребывания"_utf8,
                      "|ТЕРАПЕВТИЧЕСКИЕ          |взр|100|     2|    10|8800.00|     2|    10|"_utf8});
    expectGolden("permo_hosp.txt", written(*o.text));
  }
}

// Insurers disclosed: a menu of one text per place, captioned from the place list, with the
// sub-report's own three title lines and the insurers as label groups.
TEST_F(PerMoReport, MenuOfPlacesWithInsurersDisclosed) {
  const auto o = build(101, 1, 3, values(1));
  EXPECT_TRUE(o.menu);
  ASSERT_EQ(o.items.size(), 3u);
  const std::pair<const char*, int> want[] = {{"Поликлиника"_utf8, 1}, {"На дому"_utf8, 2}, {"Стоматология"_utf8, 5}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(plat::text::toUtf8(o.items[i].caption), want[i].first);
    EXPECT_EQ(o.items[i].digit, want[i].second);
  }
  const std::string t = utf8(o.items[0].record);
  const auto l = lines(t);
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[0], "Отчет по МО : МО АЛЬФА"_utf8);
  EXPECT_EQ(l[1], "Период времени: Март 2024 г."_utf8);
  EXPECT_EQ(l[2], "(по пол-ке, всех, в разрезе СМП)"_utf8);
  EXPECT_EQ(l[3], "");
  EXPECT_EQ(l[4], "Поликлиника"_utf8);
  expectInOrder(t, {"Наименование СМП/"_utf8, "Специальность врача"_utf8,
                    "|Незастрахованные         |   |   |    5| 550.00|"_utf8, "|  ПЕДИАТР"_utf8,
                    "|СК ОМЕГА                 |   |   |   10|1100.00|    3|270.00|1370.00|"_utf8, "|  ТЕРАПЕВТ"_utf8,
                    "   15 1650.00     3 270.00 1920.00"});
  expectGolden("permo_smo1.txt", written(o.items[0].record));
}

// A fund-holder's roles in the merged text: headings as text, a line of "-" between the groups.
TEST_F(PerMoReport, RolesOfAFundHolderInTheMergedText) {
  const auto o = build(102, 1, 3, values());
  ASSERT_TRUE(o.text);
  const std::string t = utf8(*o.text);
  expectInOrder(t, {"|МО-Фондодержатель        |   |   |    4|440.00|"_utf8, "|ТЕРАПЕВТ"_utf8, "|---------",
                    "|МО-Исполнитель           |   |   |    2|220.00|"_utf8, "|ТЕРАПЕВТ"_utf8, "|---------",
                    "|Незастрахованные         |   |   |    1|110.00|"_utf8, "|ТЕРАПЕВТ"_utf8, "    7 770.00"});
}

// The paraclinic place: two items, by investigation and by referring MO.
TEST_F(PerMoReport, ParaclinicItems) {
  su::MYPURPOSE = "26";
  auto v = values();
  v.nbeg = v.nend = 3;
  const auto o = build(101, 10, 3, v);
  EXPECT_TRUE(o.menu);
  ASSERT_EQ(o.items.size(), 2u);
  EXPECT_EQ(plat::text::toUtf8(o.items[0].caption), "В разрезе вид.обследований"_utf8);
  EXPECT_EQ(o.items[0].digit, 1);
  EXPECT_EQ(plat::text::toUtf8(o.items[1].caption), "В разрезе прикрепл.МО, вид.обследований"_utf8);
  EXPECT_EQ(o.items[1].digit, 2);
  const std::string t1 = utf8(o.items[0].record), t2 = utf8(o.items[1].record);
  const auto l = lines(t1);
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[0], "МО АЛЬФА"_utf8);
  EXPECT_EQ(l[1], "Период времени: Март 2024 г."_utf8);
  EXPECT_EQ(l[2], "(параклиника, всех)"_utf8);
  EXPECT_EQ(l[4], "Компьютерная томография"_utf8);
  EXPECT_NE(t1.find("|КОМПЬЮТЕРНАЯ ТОМОГРАФИЯ       |     4|     4|   2200.00|   2200.00|"_utf8), std::string::npos)
      << t1;
  EXPECT_NE(t1.find("Нераб"_utf8), std::string::npos);
  EXPECT_EQ(t1.find("Работ"_utf8), std::string::npos);
  EXPECT_EQ(t1.find("Тип"_utf8), std::string::npos);
  expectInOrder(t2, {"|ТЕРРИТОРИЯ А, МО БЕТА"_utf8, "|  КОМПЬЮТЕРНАЯ ТОМОГРАФИЯ"_utf8});
  expectGolden("permo_par1.txt", written(o.items[0].record));
  expectGolden("permo_par2.txt", written(o.items[1].record));
  // Disclosed insurers name the items so; "Все территории" finds the same MO.
  v.insurers = 1;
  v.typ = 2;
  const auto all = build(101, 10, 3, v);
  ASSERT_EQ(all.items.size(), 2u);
  EXPECT_EQ(plat::text::toUtf8(all.items[0].caption), "В разрезе СМП, вид.обследований"_utf8);
  EXPECT_EQ(lines(utf8(all.items[0].record))[0], "Все территории"_utf8);
}

// What a report without data says, by kind and mode; an ambulance place says nothing.
TEST_F(PerMoReport, NoDataMessages) {
  struct Case {
    int place, month, insurers;
    const char* message;
  } cases[] = {
      {1, 4, 2, "Сообщение|Нет данных за Апрель 2024г.| по МО: МО АЛЬФА|(по поликлинике, всех)"_utf8},
      {1, 4, 1, "Сообщение|Нет данных за Апрель 2024г.| по МО: МО АЛЬФА|(по поликлинике, всех, по р/вед. и идент.)"_utf8},
      {5, 4, 2, "Сообщение|Нет данных за Апрель 2024г.| по МО: МО АЛЬФА|(по стационару, всех)"_utf8},
      {10, 4, 2, "Сообщение|Нет данных по выбранным критериям"_utf8},
      {20, 3, 2, ""},
  };
  su::MYPURPOSE = "26";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto v = values(c.insurers);
    v.nbeg = v.nend = c.month;
    const auto o = build(101, c.place, c.month, v);
    EXPECT_EQ(plat::text::toUtf8(o.message), c.message);
    EXPECT_FALSE(o.text);
    EXPECT_TRUE(o.items.empty());
  }
}

// The pensioners' subsidy is refused for a self-standing dental MO.
TEST_F(PerMoReport, PensionersRefusedForADentalMo) {
  onLpu(101);
  setFields("LPU", {{"SELF_STOM", plat::Value(1)}});
  auto v = values();
  v.payment = 2;
  const auto o = build(101, 1, 3, v);
  EXPECT_EQ(plat::text::toUtf8(o.message),
            "Сообщение|Субсидии на доп.оплату мед.услуг, оказанных застрах.нераб.пенсионерам,|"
            "для самостоятельных стоматологий не предоставляются !|МО: МО АЛЬФА"_utf8);
}


// The dialog: Esc on an empty settings table appends the operator's row of mode 13 with the
// dialog's values; a saved source opens on "по р/вед" from 2014; a row another workstation
// holds locked is left as it was, without a message.
TEST_F(PerMoReport, DialogSavesItsValuesAlsoOnEsc) {
  onLpu(101);
  su::MYPLACE = 1;
  su::NSETMONTH = 3;
  captureOnF12();
  keys("F12 Esc");
  rp::SVODLPU();
  ASSERT_EQ(captured.size(), 1u);
  for (std::string_view s : {"Отчет"_cp, "~Вид отчета"_cp.substr(1), "по р/вед"_cp, "Финансирование"_cp,
                             "не раскрывать"_cp, "Создание"_cp})
    EXPECT_TRUE(sutest::contains(captured[0], s)) << plat::text::toUtf8(std::string(s));
  auto& r = area("REPORT");
  r.setOrder(1);
  ASSERT_TRUE(r.seekKey(rp::reportKey(13, 2024)));
  const std::pair<const char*, double> want[] = {{"OPER_ID", 1}, {"MODE", 13},  {"YEAR", 2024}, {"VIDOTH", 3},
                                                 {"VIDFIN", 1},  {"VIDSMP", 2}, {"VIDDOG", 2},  {"VIDMZ", 0},
                                                 {"VIDEXT", 0},  {"VIDTAR", 1}, {"VIDVED", 1}};
  for (const auto& [f, v] : want) EXPECT_EQ(r.get(f).number(), v) << f;
  const uint32_t recno = uint32_t(r.recNo());
  if (haveDbfread()) {
    EXPECT_EQ(dbfread(hostFile("DAT/REPORT.DBF"), "OPER_ID,MODE,YEAR,VIDOTH,VIDFIN,VIDSMP,VIDDOG,VIDMZ"),
              "1 13 2024 3 1 2 2 0\n");
  }
  // A saved source 1 opens on "по р/вед" and is written back as 3.
  rp::PerMoValues saved = rp::loadPerMoValues(2024);
  saved.vidoth = 1;
  saved.vidfin = 3;
  rp::savePerMoValues(saved, 2024);
  captured.clear();
  keys("F12 Esc");
  rp::SVODLPU();
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(sutest::contains(captured[0], "по р/вед"_cp));
  EXPECT_FALSE(sutest::contains(captured[0], "по МП,оказанной в отч.периоде"_cp));
  EXPECT_EQ(rp::loadPerMoValues(2024).vidoth, 3);
  EXPECT_EQ(rp::loadPerMoValues(2024).vidfin, 3);
  // Held by another workstation: unchanged, nothing said.
  {
    Holder h;
    holdRow(h, *plat::fs::hostPath(su::CPATHDAT + "REPORT.dbf"), recno);
    saved = rp::loadPerMoValues(2024);
    saved.vidfin = 2;
    captured.clear();
    keys("F12 Esc");
    rp::savePerMoValues(saved, 2024);
    rp::SVODLPU();
    EXPECT_EQ(captured.size(), 1u);  // the dialog only
  }
  EXPECT_EQ(rp::loadPerMoValues(2024).vidfin, 3);
  EXPECT_TRUE(con.scriptEmpty());
}

// The button of the dialog runs the report: on an ambulance place nothing follows; on a month
// without data the message; the report files are gone afterwards.
TEST_F(PerMoReport, ButtonRunsTheReport) {
  rp::PerMoValues v = values();
  rp::savePerMoValues(v, 2024);
  onLpu(101);
  su::NSETMONTH = 3;
  su::MYPLACE = 20;
  captureOnF12();
  keys("PgDn Enter");
  rp::SVODLPU();
  EXPECT_TRUE(captured.empty());
  EXPECT_TRUE(con.scriptEmpty());
  su::MYPLACE = 1;
  su::NSETMONTH = 4;
  keys("PgDn Enter F12 Enter");
  rp::SVODLPU();
  ASSERT_EQ(captured.size(), 1u);
  for (std::string_view s : {"Нет данных за Апрель 2024г."_cp, " по МО: МО АЛЬФА"_cp, "(по поликлинике, всех)"_cp})
    EXPECT_TRUE(sutest::contains(captured[0], s)) << plat::text::toUtf8(captured[0]);
  EXPECT_TRUE(con.scriptEmpty());
  for (const auto& e : fsys::directory_iterator(root / "drive_c" / "TMP"))
    EXPECT_NE(plat::text::upper(e.path().filename().string()).rfind("SVOD", 0), 0u) << e.path();
}

// F8 on the register screen of МО АЛЬФА at place 1: the dialog "Отчет", "~Создание", the viewer
// titled "Отчет" whose F9 prints through form 5's settings to the port; afterwards the screen
// stands on place 1 again although the report went over the other polyclinic places.
TEST_F(PerMoReport, F8OfTheRegisterScreenThroughTheViewer) {
  rp::savePerMoValues(values(), 2024);
  const std::string lpt = (root / "lpt1.bin").string();
  plat::config::setValue("printers", "lpt1", "file:" + lpt);
  onLpu(101);
  su::MYPLACE = 1;
  su::NSETMONTH = 3;
  std::vector<std::string> screens;
  std::vector<int> places;
  con.keyboard().setHotKey(plat::con::K_F11, [&](int) {
    screens.push_back(screen());
    places.push_back(su::MYPLACE);
  });
  keys("Enter F11 F8 F11 PgDn Enter F11 F9 F10 Esc F11 Esc");
  su::openRegisterScreen();
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_TRUE(sutest::contains(screens[1], "Отчет"_cp));
  EXPECT_TRUE(sutest::contains(screens[1], "Создание"_cp));
  EXPECT_TRUE(sutest::contains(screens[2], "Отчет"_cp));
  EXPECT_TRUE(sutest::contains(screens[2], "Отчет по МО : МО АЛЬФА"_cp));
  EXPECT_EQ(places[2], 7);  // the report went on to the last polyclinic place
  EXPECT_EQ(places[3], 1);
  EXPECT_EQ(su::MYPLACE, 1);
  EXPECT_TRUE(sutest::contains(screens[3], "Поликлин"_cp)) << plat::text::toUtf8(screens[3]);
  const std::string printed = readBytes(lpt);
  EXPECT_NE(printed.find("Отчет по МО : МО АЛЬФА"_cp), std::string::npos) << plat::text::toUtf8(printed);
  EXPECT_NE(printed.find("|ТЕРАПЕВТ                 |взр|100|    2|300.00|"_cp), std::string::npos);
  EXPECT_TRUE(con.scriptEmpty());
  for (const auto& e : fsys::directory_iterator(root / "drive_c" / "TMP"))
    EXPECT_NE(plat::text::upper(e.path().filename().string()).rfind("SVOD", 0), 0u) << e.path();
}

// The pensioners' subsidy: only insured rows flagged "P", the text under its own three lines.
TEST_F(PerMoReport, PensionersText) {
  ASSERT_TRUE(onVed(1, 1001, 3, 101, "Л"_cp));
  setFields("VED", {{"PENS", plat::Value("P")}});
  auto v = values();
  v.payment = 2;
  const auto o = build(101, 1, 3, v);
  ASSERT_TRUE(o.text) << plat::text::toUtf8(o.message);
  const std::string t = utf8(*o.text);
  const auto l = lines(t);
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[0], "Отчет по МО : МО АЛЬФА"_utf8);
  EXPECT_EQ(l[1], "Период времени: Март 2024 г."_utf8);
  EXPECT_EQ(l[2], "(по пол-ке по застрах.нераб.пенсионерам, фин-ние ч/з Гранит-Полис)"_utf8);
  EXPECT_EQ(l[3], "");
  EXPECT_EQ(l[4], "Поликлиника"_utf8);
  EXPECT_NE(t.find("|ТЕРАПЕВТ                 |взр|100|   10|1100.00|"_utf8), std::string::npos) << t;
  EXPECT_EQ(t.find("ПЕДИАТР"_utf8), std::string::npos);  // uninsured
  EXPECT_EQ(t.find("На дому"_utf8), std::string::npos);  // no flagged row there
  // Without flagged rows of the MO: the message of the subsidy.
  const auto none = build(102, 1, 3, v);
  EXPECT_EQ(plat::text::toUtf8(none.message),
            "Сообщение|Нет данных за Март 2024г.| по МО: МО БЕТА|"
            "(по пол-ке по застрах.нераб.пенсионерам, фин-ние ч/з Гранит-Полис)"_utf8);
}

// Insurers disclosed through the dialog: the menu of places, an item's text in the viewer, and no
// report file left afterwards.
TEST_F(PerMoReport, MenuThroughTheDialog) {
  rp::savePerMoValues(values(1), 2024);
  onLpu(101);
  su::MYPLACE = 1;
  su::NSETMONTH = 3;
  std::vector<std::string> screens;
  con.keyboard().setHotKey(plat::con::K_F11, [&](int) { screens.push_back(screen()); });
  keys("PgDn Enter F11 Down Enter F11 Esc Esc");
  rp::SVODLPU();
  ASSERT_EQ(screens.size(), 2u);
  for (std::string_view item : {"Поликлиника"_cp, "На дому"_cp, "Стоматология"_cp})
    EXPECT_TRUE(sutest::contains(screens[0], item)) << plat::text::toUtf8(std::string(item));
  EXPECT_TRUE(sutest::contains(screens[1], "(по пол-ке, всех, в разрезе СМП)"_cp)) << plat::text::toUtf8(screens[1]);
  EXPECT_TRUE(sutest::contains(screens[1], "На дому"_cp));
  EXPECT_TRUE(con.scriptEmpty());
  for (const auto& e : fsys::directory_iterator(root / "drive_c" / "TMP"))
    EXPECT_NE(plat::text::upper(e.path().filename().string()).rfind("SVOD", 0), 0u) << e.path();
}

// Out-of-town on the hospital: the dialog offers the two fields; the report reads the out-of-town
// register under `VED` and puts the year register back afterwards.
TEST_F(PerMoReport, OutOfTownReportPutsTheYearRegisterBack) {
  // The out-of-town register of the year: a copy of the year register.
  for (const auto& e : fsys::directory_iterator(at("DAT"))) {
    const std::string n = e.path().filename().string();
    if (n.rfind("ved2024", 0) == 0) fsys::copy_file(e.path(), at("DAT/ext2024" + n.substr(7)));
  }
  std::vector<std::string> opened;
  su::setRegisterOpenHook([&](std::string_view alias) { opened.emplace_back(alias); });
  su::LEXTMAIN = true;
  auto v = values();
  v.outOfTown = 1;
  rp::savePerMoValues(v, 2024);
  onLpu(101);
  su::MYPLACE = 5;
  su::NSETMONTH = 3;
  std::vector<std::string> screens;
  con.keyboard().setHotKey(plat::con::K_F11, [&](int) { screens.push_back(screen()); });
  keys("F11 PgDn Enter F11 Esc");
  rp::SVODLPU();
  su::LEXTMAIN = false;
  su::setRegisterOpenHook({});
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_TRUE(sutest::contains(screens[0], "Иногородние"_cp));
  EXPECT_TRUE(sutest::contains(screens[0], "Др.рег.,безадр."_cp));
  EXPECT_TRUE(sutest::contains(screens[1], "Отчет по МО(иногородние) : МО АЛЬФА"_cp)) << plat::text::toUtf8(screens[1]);
  EXPECT_EQ(opened, (std::vector<std::string>{"VED", "VED"}));
  EXPECT_TRUE(con.scriptEmpty());
  EXPECT_EQ(rp::loadPerMoValues(2024).outOfTown, 1);
}

// The dialog's fields by kind, working year and month.
TEST_F(PerMoReport, DialogFieldsByKindAndYear) {
  struct Case {
    const char* year;
    int place, month;
    std::vector<std::string_view> shown, hidden;
  } cases[] = {
      {"2024", 1, 3, {"Вид отчета"_cp, "Объемы мед.услуг"_cp, "Финансирование"_cp, "Договора по фин."_cp},
       {"МП оплачена по"_cp, "За период"_cp, "Выборка"_cp, "Иногородние"_cp}},
      {"2024", 10, 3, {"За период"_cp, "Выборка"_cp, "Уровень оказ.МП"_cp, "МО АЛЬФА"_cp}, {"Иногородние"_cp}},
      {"2012", 1, 3, {"МП оплачена по"_cp, "Тер.программе"_cp}, {"Объемы мед.услуг"_cp, "За период"_cp}},
      {"2012", 1, 5, {"МП оплачена по"_cp, "Объемы мед.услуг"_cp}, {"За период"_cp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.year) + " " + std::to_string(c.place) + " " + std::to_string(c.month));
    year(c.year);
    onLpu(101);
    su::MYPLACE = c.place;
    su::NSETMONTH = c.month;
    captured.clear();
    captureOnF12();
    keys("F12 Esc");
    rp::SVODLPU();
    ASSERT_EQ(captured.size(), 1u);
    for (std::string_view t : c.shown)
      EXPECT_TRUE(sutest::contains(captured[0], t)) << plat::text::toUtf8(std::string(t)) << "\n"
                                                    << plat::text::toUtf8(captured[0]);
    for (std::string_view t : c.hidden)
      EXPECT_FALSE(sutest::contains(captured[0], t)) << plat::text::toUtf8(std::string(t));
    EXPECT_EQ(rp::loadPerMoValues(int(plat::parseNumber(c.year))).vidoth, std::string(c.year) == "2024" ? 3 : 1);
  }
}
}  // namespace
}  // namespace rptest
