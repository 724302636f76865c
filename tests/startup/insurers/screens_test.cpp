// tests/startup/insurers/screens_test.cpp: the working year on the demo installation: the year
// loop, the territory, district and MO browses with their keys, the contracts view and the
// register screens (headless, clock 15.05.2025).
#include <gtest/gtest.h>

#include "platform/db/workarea.hpp"
#include "platform/text/numfmt.hpp"
#include "startup/mainproc.hpp"
#include "startup/insurers.hpp"
#include "startup/lpubrowse.hpp"
#include "startup/registers.hpp"
#include "startup/regscreen.hpp"
#include "startup/settings.hpp"
#include "startup/standins.hpp"
#include "startup/workyear.hpp"
#include "tests/startup/insurers/demo_fixture.hpp"

namespace sutest {
namespace {

namespace con = plat::con;
class DemoYear : public DemoInstall {
 protected:
  // Keys: names, or quoted text typed letter by letter.
  void keys(const std::string& script) { con.feedScript(script); }
  // Positions `LPU` on an MO (order 2 kept).
  void onMo(int code) { onCode("LPU", code, 2); }
  int lpuCode() { return int(su::workspace().at("LPU").get("NPP").number()); }
  // 2025 on MO 1, working month March, insurer 57.
  void marchOfMo1For57() {
    year("2025");
    onMo(1);
    su::NSETMONTH = 3;
    auto& s = su::workspace().at("SMO");
    s.setOrder(1);
    ASSERT_TRUE(s.seekKey("57"));
  }
};

bool has(const std::string& screen, std::string_view text) {
  const bool ok = contains(screen, text);
  if (!ok && getenv("DUMP")) std::cerr << plat::text::toUtf8(screen) << "\n";
  return ok;
}

TEST_F(DemoYear, YearLoopTerritoryBrowseContractsAndExit) {
  year("2025");  // the demo's registers get their indexes before the loop
  su::closeYearRegisters();
  std::vector<bool> vedOpen;
  keys("Enter F12 F4 F12 Esc Esc F12 Esc");
  // "Нет" (Esc) at the exit question: the year menu again with the registers closed.
  onF12([&] {
    captured.push_back(screen());
    vedOpen.push_back(su::workspace().isOpen("VED"));
  });
  keys("F12 Esc");
  EXPECT_EQ(su::runWorkingYears(), su::kRunOk);
  ASSERT_EQ(captured.size(), 4u);
  EXPECT_TRUE(has(captured[0], "Города и районы области - 2025год"_cp));
  EXPECT_TRUE(has(captured[0], "Договор"_cp));
  EXPECT_TRUE(has(captured[0], "ПоискМО"_cp));
  EXPECT_TRUE(has(captured[0], "Итоги"_cp));
  EXPECT_FALSE(has(captured[0], "КоэфТар"_cp));
  EXPECT_TRUE(has(captured[1], "Финансирование в 2025г."_cp));
  EXPECT_TRUE(has(captured[1], "ЛПУ"_cp));
  EXPECT_TRUE(has(captured[1], "работ"_cp));
  EXPECT_TRUE(has(captured[2], "Подтвердите выход из программы ?"_cp));
  EXPECT_TRUE(has(captured[3], "2025 год"_cp));
  EXPECT_EQ(vedOpen, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(su::workspace().at("FNS").order(), 1);
}

// The rebuild mode makes the registers of the first year chosen only.
TEST_F(DemoYear, RebuildModeIsForgottenAfterTheFirstYear) {
  su::CREINDEX = "R";
  std::vector<std::string> modes;
  onF12([&] { modes.push_back(su::CREINDEX); });
  keys("Enter idle idle Esc Esc F12 Esc");  // two idle steps end the pauses of the rebuild
  EXPECT_EQ(su::runWorkingYears(), su::kRunOk);
  EXPECT_EQ(modes, std::vector<std::string>{""});
  EXPECT_TRUE(con.scriptEmpty());
}

TEST_F(DemoYear, KeyBarsByYearBand) {
  struct Case {
    int year;
    std::string_view territory, district, mo;
  } cases[] = {
      {2025, "3Договор 4Финанс 5СрСт-ть 7ПоискМО 8Свод 9Итоги"_cp,
       "5СрСт-ть 7ПоискМО 8Свод 9Итоги"_cp, "5План 6Справки 7ПоискМО 8Свод 9Итоги"_cp},
      {2014, "2КоэфТар 3Договор 4Финанс 5СрСт-ть 7ПоискМО 8Свод 9Итоги"_cp,
       "5СрСт-ть 7ПоискМО 8Свод 9Итоги"_cp, "2КоэфТар 5План 6Справки 7ПоискМО 8Свод 9Итоги"_cp},
      {2011, "2КоэфТар 3Договор 4Финанс 5СрСт-ть 7КоэфТер 8Свод 9Итоги"_cp,
       "5СрСт-ть 8Свод 9Итоги"_cp, "2КоэфТар 4ПланПМ 5План 6Справки 7КоэфТер 8Свод 9Итоги"_cp},
      {2010, "2КоэфТар 3Договор 4Финанс 5СрСт-ть 7КоэфТер 8Свод 9Итоги"_cp,
       "5СрСт-ть 8Свод 9Итоги"_cp, "2КоэфТар 5План 6Справки 7КоэфТер 8Свод 9Итоги"_cp},
      {2009, "2КоэфТар 3Договор 4ЛПУ 5СрСт-ть 7КоэфТер 8Свод 9Итоги"_cp,
       "3Договор 5СрСт-ть 8Свод 9Итоги"_cp,
       "2КоэфТар 3Договор 4Финанс 5План 6Справки 7КоэфТер 8Свод 9Итоги"_cp},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(su::territoryKeyBar(c.year), c.territory) << c.year;
    EXPECT_EQ(su::districtKeyBar(c.year), c.district) << c.year;
    EXPECT_EQ(su::moKeyBar(c.year), c.mo) << c.year;
  }
}

TEST_F(DemoYear, FindMoByCode) {
  year("2025");
  captureOnF12();
  std::vector<int> rows;
  // 027 and 999 from the top; 101 opens the district's MO browse on MO 101 and comes back to 27.
  keys("F7 \"027\" Enter Enter F12 Enter F7 \"999\" Enter Enter F12 Enter");
  keys("F7 \"101\" Enter Enter F11 Esc F11");
  // In the district browse of 27 the code of an MO of another territory.
  keys("Enter F7 \"1\" Enter Enter F12 Enter Esc Esc");
  con.keyboard().setHotKey(con::K_F11, [&](int) {
    captured.push_back(screen());
    rows.push_back(lpuCode());
  });
  su::territoryBrowse();
  ASSERT_EQ(captured.size(), 5u);
  EXPECT_TRUE(has(captured[0], "'027' является кодом территории 'Районы области'"_cp));
  EXPECT_TRUE(has(captured[1], "Код '999' не найден в справочнике Lpu.dbf"_cp));
  EXPECT_TRUE(has(captured[2], "Дальний район"_cp));
  EXPECT_EQ(rows[0], 101);
  EXPECT_EQ(rows[1], 27);
  EXPECT_TRUE(has(captured[4], "МО с кодом '1'  принадлежит территории 'г. Северогорск'"_cp));

  const su::MoByCode inMo = su::findMoByCode("2", 2701, true);
  EXPECT_EQ(inMo.message, "Сообщение|МО с кодом '2' принадлежит территории 'г. Северогорск'"_cp);
  EXPECT_TRUE(su::findMoByCode("102", 2701, true).message.empty());
}

TEST_F(DemoYear, SearchLevelMessageAndReportKeys) {
  year("2025");
  captureOnF12();
  std::vector<int> rows;
  con.keyboard().setHotKey(con::K_F11, [&](int) { rows.push_back(lpuCode()); });
  // Five letters find "Районы области"; the sixth beeps twice and keeps them.
  keys("\"РАЙОН\" F11 \"Ы\" F11"_utf8);
  // г. Северогорск, MO 5 without a level; F9 in the MO browse keeps the row.
  keys("Ctrl+PgUp Down Enter \"ГАУЗ\" F11 Enter F12 Enter Down F11 F9 F12 Enter F11 Esc Esc"_utf8);
  con.clearTones();
  su::territoryBrowse();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], 27);
  EXPECT_EQ(rows[1], 27);
  EXPECT_EQ(rows[2], 5);
  EXPECT_EQ(rows[3], rows[4]);
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_TRUE(has(captured[0], "Установите категорию ЛПУ !"_cp));
  EXPECT_TRUE(has(captured[1], "Отчет в этой версии программы еще не формируется"_cp));
  int clicks = 0;
  for (const auto& t : con.tones()) clicks += t.hz == 200;
  EXPECT_GE(clicks, 4);  // the sixth letter and the MO without a level
}

TEST_F(DemoYear, RegisterScreenPlacesMonthAndInsurer) {
  year("2025");
  onMo(1);
  captureOnF12();
  // Place 1, March, insurer 57 (the last by code).
  std::vector<int> placeAt;
  onF12([&] {
    captured.push_back(screen());
    placeAt.push_back(su::MYPLACE);
  });
  keys("Enter F5 Up Enter F6 Ctrl+PgDn Enter F12");
  // Place 10, purpose "Лабораторные исследования"; then place 5; then 10 again and Esc leaves.
  keys("F4 Down Down Down Down Down Down Down Enter Down Enter F12");
  keys("F4 Up Up Up Up Enter F12 F4 Down Down Down Down Enter Enter Esc");
  su::openRegisterScreen();
  ASSERT_EQ(captured.size(), 3u);
  EXPECT_TRUE(has(captured[0], "Терапия"_cp));
  EXPECT_TRUE(has(captured[0], "520.40"));
  EXPECT_TRUE(has(captured[0], "Северн"_cp));
  EXPECT_TRUE(has(captured[0], "Март"_cp));
  EXPECT_TRUE(has(captured[0], "/ ?? /"));  // the level of the demo's March rows
  EXPECT_TRUE(has(captured[0], "Поликлин"_cp));
  EXPECT_TRUE(has(captured[1], "Лабораторн"_cp));
  EXPECT_TRUE(has(captured[1], "310.00"));
  EXPECT_TRUE(has(captured[1], "Вид обследования"_cp));
  EXPECT_TRUE(has(captured[2], "Круглос"_cp));
  EXPECT_FALSE(has(captured[2], "Терапия"_cp));
  EXPECT_EQ(placeAt, (std::vector<int>{1, 10, 5}));
  EXPECT_EQ(su::MYPLACE, 10);
  EXPECT_EQ(su::NSETMONTH, 3);
  EXPECT_EQ(su::workspace().at("SMO").get("NPP").number(), 57);
  EXPECT_TRUE(con.scriptEmpty());
}

// One bold row: the visit row whose case began in an earlier month.
TEST_F(DemoYear, RowsOfEarlierMonthsAreBold) {
  marchOfMo1For57();
  std::vector<std::string> attrs;
  onF12([&] {
    for (int r = 0; r < 25; ++r)
      if (contains(row(r), "Терапия"_cp)) attrs.push_back(con.attrText(r));
  });
  keys("Enter Down Down F12 Esc");
  su::openRegisterScreen();
  ASSERT_EQ(attrs.size(), 3u);
  EXPECT_EQ(attrs[0], attrs[1]);
  EXPECT_NE(attrs[0], attrs[2]);  // the third row is bold (and the bar rests on it)
}

// The title's level is the level of the row the bar rests on: the bold row of MO 1's March
// visits at place 1 of insurer 57 is given level 2, its other rows keep none.
TEST_F(DemoYear, TitleShowsTheLevelOfTheCurrentRow) {
  marchOfMo1For57();
  auto& v = area("VED");
  v.setOrder(1);
  bool set = false;
  for (bool ok = v.seekKey("   1 3 157"); ok && !v.eof() && v.currentKey(1) == "   1 3 157";
       v.skip()) {
    if (v.get("DATE_LECH").date().empty()) continue;
    ASSERT_TRUE(v.lockRecord());
    v.put("CATEGORY", plat::Value(2));
    v.commit();
    v.unlock();
    set = true;
  }
  ASSERT_TRUE(set);
  captureOnF12();
  keys("Enter F12 Down Down F12 Esc");
  su::openRegisterScreen();
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_TRUE(has(captured[0], "/ ?? /"));
  EXPECT_TRUE(has(captured[1], "/ II/"));
}

TEST_F(DemoYear, ReceiveKindsPickerAndStandIn) {
  year("2023");
  onMo(1);
  su::NSETMONTH = 8;
  fsys::create_directories(at("IMPORT"));
  fsys::copy_file(at("DAT/SMO.dbf"), at("IMPORT/n0010823.dbf"));
  auto bytes = [&](const std::string& rel) {
    std::ifstream f(at(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const std::string ved = bytes("DAT/ved2023.dbf"), par = bytes("DAT/par2023.dbf");
  captureOnF12();
  keys("Enter F7 F12 Down Enter F12 Esc");
  keys("F5 Down Enter F7 F12 Esc");
  keys("F7 Down Enter F12 Enter Esc");
  su::openRegisterScreen();
  ASSERT_EQ(captured.size(), 4u);
  EXPECT_TRUE(has(captured[0], "1.Прием файла перс.учета МО"_cp));
  EXPECT_TRUE(has(captured[0], "2.Прием файла перс.учета МО-Исполнителей"_cp));
  for (std::string_view name : {"Северная защита"_cp, "Приморье-Мед"_cp, "Северогорская"_cp,
                                "Опора"_cp, "Забота"_cp, "Лесной край"_cp})
    EXPECT_TRUE(has(captured[1], name));
  EXPECT_TRUE(has(captured[2], "n0010823.dbf"));
  EXPECT_TRUE(has(captured[3], "Прием файлов перс.учета в этой версии программы не выполняется"_cp));
  EXPECT_TRUE(has(captured[3], "Файл не принят: n0010823.dbf"_cp));
  su::closeYearRegisters();
  EXPECT_EQ(bytes("DAT/ved2023.dbf"), ved);
  EXPECT_EQ(bytes("DAT/par2023.dbf"), par);
  EXPECT_EQ(su::CPATHIMP, "C:\\RVMO\\IMPORT\\");
  EXPECT_TRUE(con.scriptEmpty());
}

// The receive driver replaces the stand-in through the hook.
TEST_F(DemoYear, ReceiveHook) {
  std::vector<std::string> calls;
  su::setLoadData([&](const std::string& f, const plat::Value&, int kind, int insurer) {
    calls.push_back(f + " " + std::to_string(kind) + " " + std::to_string(insurer));
    return true;
  });
  EXPECT_TRUE(su::LOADDATA("C:\\IMP\\N0010825.DBF", {}, 2, 57));
  su::setLoadData({});
  EXPECT_EQ(calls, std::vector<std::string>{"C:\\IMP\\N0010825.DBF 2 57"});
  EXPECT_TRUE(su::receiveAsksKind(2023, 8, 1));
  EXPECT_FALSE(su::receiveAsksKind(2023, 9, 1));
  EXPECT_FALSE(su::receiveAsksKind(2012, 8, 1));
  EXPECT_TRUE(su::receiveAsksKind(2013, 1, 7));
  EXPECT_FALSE(su::receiveAsksKind(2013, 1, 5));
}

TEST_F(DemoYear, PlaceAndPurposeLists) {
  auto places = [] {
    std::vector<int> p;
    for (const auto& v : su::APLACE) p.push_back(int(v.items()[1].number()));
    return p;
  };
  auto group1 = [] {
    std::vector<int> p;
    for (const auto& v : su::APLACE1[0].items()) p.push_back(int(v.items()[0].number()));
    return p;
  };
  su::buildPlaceLists(2025);
  EXPECT_EQ(places(), (std::vector<int>{1, 2, 4, 5, 6, 7, 9, 10, 14, 15, 20}));
  EXPECT_EQ(group1(), (std::vector<int>{1, 2, 6, 7, 8, 11}));  // place 12 ended in 2024
  // the place menu names place 7 as dentistry by units of work, place 6 as the day hospital at
  // the polyclinic
  std::map<int, std::string> named;
  for (const auto& v : su::APLACE) named[int(v.items()[1].number())] = plat::rtrim(v.items()[0].text());
  EXPECT_EQ(named[7], "Стоматология по УЕТ"_cp);
  EXPECT_EQ(named[6], "Стационар в поликлинике"_cp);
  EXPECT_EQ(su::APLACE1[2].items()[0].items()[1].text(), "18,19,29,31");
  EXPECT_EQ(su::APLACE1[0].items()[0].items()[1].text(), "1 Л П "_cp);
  std::vector<int> purposes;
  for (const auto& v : su::APARPURPOSE) purposes.push_back(int(v.items()[1].number()));
  EXPECT_EQ(purposes, (std::vector<int>{29, 18, 90, 31, 19}));
  EXPECT_EQ(su::APARPURPOSE[0].items()[0].text(), "Компьютерная томография (ПЭТ/ОФЭКТ)"_cp);
  su::buildPlaceLists(2019);
  for (const auto& v : su::APARPURPOSE) EXPECT_NE(v.items()[1].number(), 90);
  su::buildPlaceLists(2018);
  EXPECT_EQ(places(), (std::vector<int>{1, 2, 4, 5, 6, 7, 9, 10, 14, 20}));
}

TEST_F(DemoYear, LevelTexts) {
  onMo(1);
  EXPECT_EQ(su::SAYCAT(), "  I");
  onMo(5);
  EXPECT_EQ(su::SAYCAT(), " ?? ");
  onMo(202);
  EXPECT_EQ(su::SAYCAT(), " ?? ");  // 5 counts only for register rows
  EXPECT_EQ(su::SAYCAT2(4), "IV");
  EXPECT_EQ(su::SAYCAT2(7), "");
}

}  // namespace
}  // namespace sutest
