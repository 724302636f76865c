// tests/reports/shared_test.cpp: the shared report functions: title texts, numbers as text cells,
// the tree walks, the insurer picker and the speciality browse with its letter search.
#include <gtest/gtest.h>

#include <tuple>

#include "reports/dispatch.hpp"
#include "reports/shared.hpp"
#include "startup/insurers.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

class ReportShared : public ReportInstall {};

TEST_F(ReportShared, ConditionClauses) {
  year("2025");
  struct Case {
    rp::TitleCond c;
    std::string_view text;
  } cases[] = {
      {{}, ""},
      {{.stay = 2}, "(II реан.)"_cp},
      {{.stay = 5}, "(срок преб.в реан. 1сут.)"_cp},
      {{.financing = 1}, "(финансирование ч/з СМО)"_cp},
      {{.financing = 2, .population = 1}, "(финансирование ч/з филиал, население работающие)"_cp},
      {{.source = 1, .volumes = 1}, "(по МП, оказанной в отч.периоде, объемы мед.услуг сверх МЗ)"_cp},
      {{.fundHolders = 1, .capitation = 3}, "(МО, участвующие в подушевом финансировании, оплата МП по подушевому тарифу)"_cp},
      {{.fundHolders = 0, .capitation = 0, .kind = 4}, "(оплата МП по за вызов с ТЛТ и мед.эвак.)"_cp},
      {{.attachment = 3, .subset = 2}, "(ВМП, мед.услуги, оказанные МО в качестве МО-И гражданам, не прикрепленным к МО-ФД)"_cp},
      {{.financing = 1, .insurer = 57}, "(финансирование ч/з СМО АО \"Страховая компания \"Северная защита\")"_cp},
  };
  for (const Case& c : cases) EXPECT_EQ(rp::FTITLECOND(c.c), c.text) << plat::text::toUtf8(c.text);
  // Before 2014 the source is 1 unless given; 2 and 3 are named.
  su::CFILEYEAR = "2012";
  EXPECT_EQ(rp::FTITLECOND({}), "");
  EXPECT_EQ(rp::FTITLECOND({.source = 3}), "(расчетная ведомость и идентифицированные)"_cp);
  EXPECT_EQ(rp::FTITLECOND({.subset = 4}), "(МП, вкл.ВМП(за искл.МП сверх БП ОМС))"_cp);
}

TEST_F(ReportShared, PlaceAndPeriodTitles) {
  year("2025");
  onLpu(1);
  EXPECT_EQ(rp::FTITLELPU(0), "Поликлиника №1(г. Северогорск)"_cp);
  EXPECT_EQ(rp::FTITLELPU(1), "г. Северогорск"_cp);
  onLpu(10);
  EXPECT_EQ(rp::FTITLELPU(0), "г. Северогорск"_cp);
  EXPECT_EQ(rp::FTITLELPU(1), "Все территории"_cp);
  EXPECT_EQ(area("LPU").order(), 2);
  EXPECT_EQ(area("LPU").get("NPP").number(), 10);
  rp::settings().nbeg = 2;
  rp::settings().nend = 5;
  EXPECT_EQ(rp::FTITLEPERIOD(0), "Февраль-Май 2025 г."_cp);
  EXPECT_EQ(rp::FTITLEPERIOD(3), "3-й квартал 2025 г."_cp);
  rp::settings().nend = 2;
  EXPECT_EQ(rp::FTITLEPERIOD(0), "Февраль 2025 г."_cp);
  EXPECT_EQ(rp::FTITLE1(1, 1, {}), "Все территории, 1-й квартал 2025 г.,|"_cp);
  EXPECT_EQ(rp::FTITLE2(1, 0, 10, {}), "г. Северогорск, 1-й квартал 2025 г.,|"_cp);
  onLpu(1);
  EXPECT_EQ(rp::FTITLE2(1, 1, 9, {.volumes = 0}), "г. Северогорск, 1-й квартал 2025 г.,|(объемы мед.услуг в рамках МЗ)"_cp);
  rp::settings().ncodsmo = 3;
  EXPECT_EQ(rp::FTITLE2(1, 1, 7, {}),
            "1-й квартал 2025 г.,| СМО ООО \"Страховая медицинская компания \"Приморье-Мед\""_cp);
  fw::ReportRecord text;
  rp::PTITLE(text, 1, 1, {.financing = 1});
  EXPECT_EQ(text.lines, (std::vector<std::string>{std::string("г. Северогорск"_cp),
                                                   std::string("1-й квартал 2025 г."_cp),
                                                   std::string("(финансирование ч/з СМО)"_cp)}));
}

TEST(ReportTexts, PaidByAndCells) {
  EXPECT_EQ(rp::PTITLETAR(2, 1), "по Программе модернизации(по полному тарифу)"_cp);
  EXPECT_EQ(rp::PTITLETAR(2, 3), "по Программе модернизации"_cp);
  EXPECT_EQ(rp::PTITLETAR(8), " по доп.финансовому обеспечению ТП ОМС"_cp);
  EXPECT_EQ(rp::PTITLETAR(1), "");
  std::vector<fw::ReportColumn> cols(4);
  cols[1].decimals = 2;
  cols[3].decimals = 1;
  std::vector<fw::ReportRow> rows{{plat::Value("a"), plat::Value(1234.5), plat::Value(12), plat::Value(0.125)},
                                  {plat::Value("b"), plat::Value(1.0), plat::Value(2), plat::Value(3)}};
  rp::CHANGEN_C(rows, cols, 1);
  EXPECT_EQ(rows[0][1].text(), "1234.50");
  EXPECT_EQ(rows[0][2].text(), "12");
  EXPECT_EQ(rows[0][3].text(), "0.13");  // any decimals show as two
  EXPECT_EQ(rows[0][0].text(), "a");
  EXPECT_TRUE(rows[1][1].isNumber());  // other rows stay numbers
}

TEST_F(ReportShared, TreeWalksCollectTheMosOfTheScope) {
  year("2025");
  onLpu(20);
  const auto rec = area("LPU").recNo();
  struct Case {
    int code;
    std::vector<int> mos;
  } cases[] = {{20, {11}}, {27, {}}, {10, {2, 1, 3}}, {1, {1}}, {3, {3}}, {2701, {}}};  // 3: ambulance calls
  for (const Case& c : cases) {
    // The walk starts on the row of the code, as the browses call it.
    onLpu(c.code);
    rp::MoList list;
    rp::GODOWN3(plat::formatNumber(c.code, 4, 0), list);
    std::vector<int> got;
    for (const auto& [code, name] : list) got.push_back(code);
    EXPECT_EQ(got, c.mos) << c.code;
  }
  // Every leaf, data or not, in name order under 10; the row and order come back.
  onLpu(20);
  std::vector<int> leaves;
  rp::GODOWN1("  10", [&] { leaves.push_back(int(area("LPU").get("NPP").number())); });
  EXPECT_EQ(leaves, (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(area("LPU").recNo(), rec);
  EXPECT_EQ(area("LPU").order(), 2);
  rp::MoList levels;
  rp::GODOWN4("  10", levels, "VED", 0);
  EXPECT_EQ(levels.size(), 3u);
}

TEST_F(ReportShared, InsurerPickerAnswers) {
  year("2025");
  onCode("SMO", 3);
  const auto rec = area("SMO").recNo();
  // Esc: 0; the row of code 0 with "allow none": −1; without it: 0; another row: its code.
  keys("Esc");
  EXPECT_EQ(rp::GETSMO(57, true), 0);
  keys("\"Н\" Enter"_utf8);
  EXPECT_EQ(rp::GETSMO(0, true), -1);
  keys("\"Н\" Enter"_utf8);
  EXPECT_EQ(rp::GETSMO(0, false), 0);
  keys("Enter");
  EXPECT_EQ(rp::GETSMO(0, false), 57);  // code 0 starts on the first row by name
  keys("Down Down F10");
  EXPECT_EQ(rp::GETSMO(0, false), 3);   // F10 leaves with the row too
  EXPECT_EQ(area("SMO").order(), 1);
  EXPECT_EQ(area("SMO").recNo(), rec);
}

// The letter search seeks the kind digit and the typed text on the specialities' order.
TEST_F(ReportShared, SpecialityBrowseFindsByLetters) {
  year("2025");
  auto& doc = area("DOC");
  doc.setOrder(1);
  doc.goTop();
  keys("\"ТЕР\" Enter"_utf8);
  EXPECT_EQ(rp::SETDOCT(1), 1001);
  EXPECT_EQ(doc.order(), 1);
  keys("\"ПЕД\" Enter"_utf8);
  EXPECT_EQ(rp::SETDOCT(1), 1002);
  // Esc goes back to the speciality it stood on; a speciality of another kind moves to the first
  // of the kind without a browse.
  keys("Down Esc");
  EXPECT_EQ(rp::SETDOCT(1), 1002);
  EXPECT_EQ(rp::SETDOCT(4, true), 4002);  // "РЕАНИМАЦИОННЫЕ" before "ТЕРАПЕВТИЧЕСКИЕ"
  EXPECT_EQ(rp::docText(), plat::padr("Реанимационные койки"_cp, 53) + std::string("взр"_cp));
  // Nothing found: a 400 Hz tone, the row stays.
  con.clearTones();
  keys("\"Я\" Enter"_utf8);
  onCode("DOC", 1010, 1);
  EXPECT_EQ(rp::SETDOCT(1), 1010);
  bool tone = false;
  for (const auto& t : con.tones()) tone = tone || t.hz == 400;
  EXPECT_TRUE(tone);
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// The additionally financed care of a scope: found at the first MO that has it, per group.
TEST_F(ReportShared, AdditionalFinancingOfTheScope) {
  year("2025");
  auto& ved = area("VED");
  // MO 11 (г. Приморск) gets a polyclinic row with an additional tariff in February, and a
  // hospital row over the base programme in March.
  for (auto [place, month, fieldName, value] :
       {std::tuple{1, 2, "TAR1_T", 3}, std::tuple{5, 3, "OVER_BASE", 4}}) {
    ASSERT_TRUE(ved.append());
    ved.put("NPPLPU", plat::Value(11));
    ved.put("MONTH", plat::Value(month));
    ved.put("PLACE", plat::Value(place));
    ved.put(fieldName, plat::Value(value));
    ved.flush();
    ved.unlock();
  }
  rp::settings().nbeg = 1;
  struct Case {
    int lpu, scope, group, from, to;
    std::vector<int> places;
    int subset;
    bool found;
  } cases[] = {
      {10, 1, 1, 1, 3, {1, 2}, 0, true},   // every territory of the level: Приморск has it
      {10, 0, 1, 1, 3, {1, 2}, 0, false},  // only Северогорск
      {20, 0, 1, 1, 1, {1, 2}, 0, false},  // January only
      {20, 0, 1, 2, 2, {2}, 0, false},     // other places
      {11, 0, 2, 3, 3, {5}, 2, true},      // OVER_BASE 4 counts for subsets 0, 2, 3
      {11, 0, 2, 3, 3, {5}, 1, false},
      {11, 0, 3, 1, 12, {}, 0, false},     // no paraclinic rows
  };
  for (const Case& c : cases) {
    onLpu(c.lpu);
    const auto rec = area("LPU").recNo();
    EXPECT_EQ(rp::FVIEWDLO17(6, c.scope, c.group, c.from, c.to, c.places, c.subset), c.found)
        << c.lpu << " " << c.scope << " " << c.group;
    EXPECT_EQ(area("LPU").recNo(), rec);
  }
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// The tests of the MO list walk, each alone ("#" switches the others off): the demo's per-capita
// tariffs (polyclinic MO 1, ambulance MO 3), sums to withhold (MOs 1, 2) and paraclinic rows (MO 1).
TEST_F(ReportShared, MoListByEachTable) {
  year("2025");
  struct Case {
    std::string table, second;
    int independent;
    std::string third, perCapita;
    int kind;
    std::string sums;
    std::vector<int> mos;
  } cases[] = {
      {"VED", "#", 0, "#", "#", 0, "#", {2, 1, 3}},  // 3: ambulance calls
      {"#", "#", 0, "#", "TARPF", 1, "#", {1}},
      {"#", "#", 0, "#", "TARPF", 4, "#", {3}},
      {"#", "#", 0, "#", "TARPF", 10, "#", {1, 3}},
      {"#", "#", 0, "#", "TARPF", 2, "#", {}},
      {"#", "#", 0, "#", "#", 0, "SUMSMO", {2, 1}},
      {"#", "#", 0, "PAR", "#", 0, "#", {1}},
      {"#", "OTHER", 0, "#", "#", 0, "#", {}},
      {"VED", "#", 1, "#", "#", 0, "#", {}},  // no independent polyclinic in the fixture
  };
  for (const Case& c : cases) {
    onLpu(10);
    rp::MoList list;
    rp::GODOWN3("  10", list, c.table, c.second, c.independent, c.third, c.perCapita, c.kind, c.sums);
    std::vector<int> got;
    for (const auto& [code, name] : list) got.push_back(code);
    EXPECT_EQ(got, c.mos) << c.table << c.second << c.third << c.perCapita << c.kind << c.sums;
  }
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// Per-capita tariffs of the year count as additional financing outside form 4: type 9 (from 2023)
// for the polyclinic, type 10 for the ambulance.
TEST_F(ReportShared, PerCapitaTariffsOfTheYear) {
  year("2025");
  auto& t = area("TARPF");
  for (int typ : {9, 10}) {
    ASSERT_TRUE(t.append());
    t.put("TYP", plat::Value(typ));
    t.put("COD_LPU", plat::Value(11));
    t.put("DATE_TAR", plat::Value(plat::Date::fromYmd(2025, 1, 1)));
    t.flush();
    t.unlock();
  }
  rp::settings().nbeg = 0;
  onLpu(20);
  EXPECT_TRUE(rp::GODOWN5(6, "  20", 1, 1, 3, {1}, 0));
  EXPECT_FALSE(rp::GODOWN5(4, "  20", 1, 1, 3, {1}, 0));  // form 4 asks the register only
  EXPECT_TRUE(rp::GODOWN5(10, "  20", 4, 1, 3, {}, 0));
  EXPECT_FALSE(rp::GODOWN5(4, "  20", 4, 1, 3, {}, 0));
  onLpu(10);
  EXPECT_FALSE(rp::GODOWN5(6, "  10", 1, 1, 3, {1}, 0));
  // The pensioners' title line in place of the conditions.
  fw::ReportRecord text;
  rp::PTITLE(text, 1, 0, {.insurer = 57}, true);
  ASSERT_EQ(text.lines.size(), 3u);
  EXPECT_EQ(text.lines[2], std::string("(По застрах.нераб.пенсионерам,фин-ние ч/з СМО "_cp) + su::SEEKSMO(57) + ")");
}

}  // namespace
}  // namespace rptest
