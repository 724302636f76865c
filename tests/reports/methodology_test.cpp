// tests/reports/methodology_test.cpp: the indices methodology on the fixture of earlier years
// (tests/reports/legacy/, register ved2007 and the plans of March 2007): the polyclinic and hospital
// lists and the form-8 statement (rows, text totals, territory summary, totals line, no-data
// message), the 5 % surcharge steps with the methodology cache, and the finishing of identified
// earlier care.
#include <gtest/gtest.h>

#include "framework/report.hpp"
#include "framework/viewer.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/methodology.hpp"
#include "startup/globals.hpp"
#include "startup/lookups.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

using rp::MethodList;
using rp::StatementParts;
using rp::StatementRow;

class Methodology : public ReportInstall {
 protected:
  Methodology() { fixtureDir = "legacy"; }
  void SetUp() override {
    ReportInstall::SetUp();
    su::CBEGATTACH = "200912";
    su::CENDATTACH = "201012";
    su::CNOVOROGD = "2101";  // the newborn profiles of the installation
    rp::registerMethodologySteps();
  }
  void month(int y, int m) {
    year(std::to_string(y));
    rp::DialogValues v = rp::defaultValues(8, y);
    v.kvart = 0;
    v.nbeg = v.nend = m;
    rp::deriveSettings(v);
  }
  static std::string U(const std::string& s) { return plat::text::toUtf8(s); }
  // A printed cell as the reader sees it: numbers as numbers, texts trimmed ("" blank).
  static std::string cell(const fw::ReportRow& r, size_t k) {
    const plat::Value& v = r[k - 1];
    if (v.isNumber()) return v.number() == 0 ? std::string() : plat::alltrim(plat::formatNumber(v.number(), 14, 2));
    return plat::alltrim(v.text());
  }
  static void expectCells(const fw::ReportRow& r, const std::vector<double>& want, const std::string& at) {
    ASSERT_EQ(r.size(), 17u) << at;
    for (size_t k = 2; k <= 17; ++k) {
      ASSERT_TRUE(r[k - 1].isNumber()) << at << " [" << k << "]";
      EXPECT_NEAR(r[k - 1].number(), want[k - 2], 1e-6) << at << " [" << k << "]";
    }
  }
  static StatementRow row(int n, std::string code, std::vector<std::pair<int, double>> cells) {
    StatementRow r = rp::FMASNULL(n);
    r.code = std::move(code);
    for (auto [k, v] : cells) r[k] = v;
    return r;
  }
};

TEST_F(Methodology, PolyclinicAndHospitalListsOfMarch2007) {
  month(2007, 3);
  // MO 200: one category, under its month plan before 2007-05.
  const MethodList poly = rp::FMETODIKA({}, 1, 200, std::string("Поликлиника №1"_cp), 8, 3);
  ASSERT_EQ(poly.size(), 2u);
  EXPECT_EQ(poly[0].name, "Поликлиника №1"_cp);
  for (int k = 2; k <= 17; ++k) EXPECT_EQ(poly[0][k], 0) << "total [" << k << "]";
  EXPECT_EQ(poly[1].name, "-поликлиника"_cp);
  const double want[] = {800, 1000, 900, 100, -100, 100.00, 20, 22.2, 4500, 0, 18000, 22500, 90000, 111375, -1125, 21375};
  for (int k = 2; k <= 17; ++k) EXPECT_NEAR(poly[1][k], want[k - 2], 1e-6) << "[" << k << "]";
  EXPECT_EQ(poly[1][18], 1);

  // MO 400: the newborn profile stays out; volume above the federal norm.
  const MethodList hosp = rp::FMETODIKA({}, 2, 400, std::string("Больница №2"_cp), 8, 3);
  ASSERT_EQ(hosp.size(), 1u);
  const double h[] = {90, 60, 80, 80, 60, 20, 10000.00, 5000.00, 700000, 600000, 100000, 693000, 800000, 107000, 7000, 100000, 800000};
  for (int k = 2; k <= 18; ++k) EXPECT_NEAR(hosp[0][k], h[k - 2], 1e-6) << "hospital [" << k << "]";

  // No rows and no plan: no list; a hospital with no volume above the norm keeps cells 8 to 17 at 0.
  EXPECT_TRUE(rp::FMETODIKA({}, 1, 400, std::string("Больница №2"_cp), 8, 3).empty());
  su::CNOVOROGD = "";
  const MethodList all = rp::FMETODIKA({}, 2, 400, std::string("Больница №2"_cp), 8, 3);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0][4], 85);
  EXPECT_EQ(all[0][7], 25);
  su::CNOVOROGD = "2101,2102";
  const MethodList plansOnly = rp::FMETODIKA({}, 2, 400, std::string("Больница №2"_cp), 8, 3);
  ASSERT_EQ(plansOnly.size(), 1u);  // made by the plan alone
  EXPECT_EQ(plansOnly[0][2], 90);
  for (int k = 4; k <= 17; ++k) EXPECT_EQ(plansOnly[0][k], 0) << "[" << k << "]";
}

TEST_F(Methodology, TwoCategoriesPutTheSumsOnTheTotalRow) {
  month(2007, 3);
  const MethodList l = rp::FMETODIKA({}, 1, 210, std::string("Поликлиника №2"_cp), 8, 3);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].name, "-поликлиника"_cp);
  EXPECT_EQ(l[2].name, "-дневной стационар"_cp);
  struct Want {
    size_t row;
    std::vector<double> cells;  // [2]..[17]
  } wants[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 900, 0, 0, 900, 15000, 15900, 0, 900}},
      {1, {90, 100, 100, 10, 0, 100.00, 0, 0, 450, 0, 0, 450, 10000, 10450, 0, 450}},
      {2, {8, 10, 10, 2, 0, 500.00, 0, 0, 450, 0, 0, 450, 5000, 5450, 0, 450}},
  };
  for (const Want& w : wants)
    for (int k = 2; k <= 17; ++k) EXPECT_NEAR(l[w.row][k], w.cells[size_t(k - 2)], 1e-6) << w.row << " [" << k << "]";
}

TEST_F(Methodology, FormEightStatementOfOneMoAndOfTheTerritory) {
  month(2007, 3);
  onLpu(200);
  rp::MethodStatement s = rp::methodStatement(0, 0, 1);
  EXPECT_EQ(s.reportId, 1001);
  EXPECT_EQ(s.heading.find("РАСЧЕТ|суммы финансирования АПУ по методике применения системы индексов|"_cp), 0u);
  EXPECT_EQ(s.heading.find(" (финанс. ч/з СМО)"_cp), std::string::npos);
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(cell(s.rows[0], 1), "Поликлиника №1"_cp);
  for (size_t k = 2; k <= 17; ++k) EXPECT_EQ(cell(s.rows[0], k), "") << "MO line [" << k << "]";
  expectCells(s.rows[1], {800, 1000, 900, 100, -100, 100, 20, 22.2, 4500, 0, 18000, 22500, 90000, 111375, -1125, 21375}, "MO 200");
  fw::ReportRecord r = fw::MYGENER1(s.heading, s.groups, {}, s.columns, s.rows, "");
  std::string footer;
  for (const auto& l : r.footer) footer += U(l) + "\n";
  const size_t at = footer.find("ИТОГО :"_utf8);
  ASSERT_NE(at, std::string::npos) << footer;
  const std::string totals = footer.substr(at, footer.find('\n', at) - at);
  size_t pos = 0;
  for (const char* n : {"4500", "18000", "22500", "90000", "111375", "-1125", "21375"}) {
    pos = totals.find(n, pos);
    ASSERT_NE(pos, std::string::npos) << n << " in " << totals;
  }
  const std::vector<std::string> body = fw::reportBodyLines(r, "|");
  ASSERT_EQ(body.size(), 2u);
  EXPECT_NE(U(body[1]).find("-поликлиника"_utf8), std::string::npos);
  EXPECT_NE(body[1].find("100.00"), std::string::npos) << U(body[1]);
  EXPECT_NE(body[1].find("22.2"), std::string::npos) << U(body[1]);
  fw::PDELTABL3();

  // The territory: MOs by name, a separator between them, MO 210's total row as text, then the
  // summary rows, which stay out of the totals line.
  onLpu(200);
  s = rp::methodStatement(0, 1, 1);
  std::vector<std::string> names;
  for (const fw::ReportRow& x : s.rows) names.push_back(U(cell(x, 1)));
  EXPECT_EQ(names, (std::vector<std::string>{"Поликлиника №1"_utf8, "-поликлиника"_utf8, "", "Поликлиника №2(Северная)"_utf8,
                                             "-поликлиника"_utf8, "-дневной стационар"_utf8, "", "г. Северогорск"_utf8,
                                             "-поликлиника"_utf8, "-дневной стационар"_utf8}));
  ASSERT_EQ(s.rows.size(), 10u);
  EXPECT_TRUE(s.rows[3][9].isText());
  EXPECT_EQ(cell(s.rows[3], 10), "900");
  EXPECT_EQ(cell(s.rows[3], 15), "15900");
  EXPECT_EQ(cell(s.rows[3], 16), "");
  const std::vector<std::pair<size_t, std::vector<std::string>>> summary = {
      {7, {"", "", "", "", "", "", "", "", "5400", "", "18000", "23400", "105000", "127275", "-1125", "22275"}},
      {8, {"", "1100", "1000", "", "", "", "", "", "4950", "", "18000", "22950", "100000", "121825", "-1125", "21825"}},
      {9, {"", "10", "10", "", "", "", "", "", "450", "", "", "450", "5000", "5450", "", "450"}}};
  for (const auto& [i, cells] : summary)
    for (size_t k = 2; k <= 17; ++k) {
      EXPECT_TRUE(s.rows[i][k - 1].isText()) << i << " [" << k << "]";
      EXPECT_EQ(cell(s.rows[i], k), cells[k - 2]) << i << " [" << k << "]";
    }
  r = fw::MYGENER1(s.heading, s.groups, {}, s.columns, s.rows, "");
  footer.clear();
  for (const auto& l : r.footer) footer += U(l) + "\n";
  EXPECT_NE(footer.find("5400"), std::string::npos) << footer;      // 4500 + 450 + 450
  EXPECT_EQ(footer.find("10800"), std::string::npos) << footer;     // the summary is not counted again
  fw::PDELTABL3();
}

TEST_F(Methodology, FormEightHospitalAndTheNoDataMessage) {
  month(2007, 3);
  onLpu(400);
  const rp::MethodStatement s = rp::methodStatement(0, 0, 2);
  EXPECT_EQ(s.reportId, 1002);
  EXPECT_EQ(s.heading.find("РАСЧЕТ|суммы финансирования стационарных подразделений больниц|по методике применения системы индексов|"_cp), 0u);
  ASSERT_EQ(s.rows.size(), 1u);
  expectCells(s.rows[0], {90, 60, 80, 80, 60, 20, 10000, 5000, 700000, 600000, 100000, 693000, 800000, 107000, 7000, 100000},
              "MO 400");
  EXPECT_EQ(su::workspace().at("VED").order(), 1);
  EXPECT_EQ(su::workspace().at("LPU").order(), 2);
  EXPECT_EQ(su::workspace().at("LPU").get("NPP").number(), 400);

  // The hospital's polyclinic list in January: no rows, no plan; the dispatcher runs the statement
  // and shows the message.
  month(2007, 1);
  onLpu(400);
  rp::DialogValues v = rp::defaultValues(8, 2007);
  v.mode = 8;
  v.nbeg = v.nend = 1;
  v.typ = 0;
  v.vid = 1;
  captureOnF12();
  keys("F12 Enter");
  rp::MAKEDOC(v);
  ASSERT_EQ(captured.size(), 1u);
  const std::string shown = U(captured[0]);
  EXPECT_NE(shown.find("Нет данных по выбранным критериям!"_utf8), std::string::npos) << shown;
  EXPECT_EQ(shown.find("еще не формируется"_utf8), std::string::npos) << shown;
}

// The 5 % surcharge of the polyclinic part before 2013.
TEST_F(Methodology, SurchargeStepByAttachModeAndPeriod) {
  month(2010, 3);
  const int n = 40;
  auto parts = [&] {
    StatementParts p(2);
    for (auto& part : p) {
      part.push_back(row(n, "", {}));
      part.push_back(row(n, "57_2_57", {{30, 1000}}));
      part.push_back(row(n, " 3_2_ 3", {{30, 500}}));
      part.push_back(row(n, "-1", {{30, 300}}));
    }
    return p;
  };
  MethodList list{rp::FMASNULL(18)};
  list[0][13] = 40;
  struct Case {
    std::string p;
    int part, attachMode;
    double total12;
  } cases[] = {
      {"201003", 2, 3, 75},  // 5 % of the identified rows' [30]
      {"201003", 2, 1, 40},  // the list's total increase
      {"201003", 1, 3, 0},   // within the attachment period only part 2
      {"200911", 1, 3, 40},  // outside it every part takes the list's total
      {"201101", 1, 2, 40},
  };
  for (const Case& c : cases) {
    StatementParts p = parts();
    rp::PMETOD2013(p, list, c.p, c.part, c.attachMode, 1, 4, 3, nullptr);
    EXPECT_DOUBLE_EQ(p[size_t(c.part - 1)][0][12], c.total12) << c.p << " part " << c.part << " mode " << c.attachMode;
  }
  // A list without an increase adds nothing within the period.
  MethodList none{rp::FMASNULL(18)};
  StatementParts p = parts();
  rp::PMETOD2013(p, none, "201003", 2, 3, 1, 4, 3, nullptr);
  EXPECT_DOUBLE_EQ(p[1][0][12], 0);

  // Through the engine's hook the row "-1" is found in the part.
  rp::StatementArgs a;
  a.attachMode = 3;
  a.month = 3;
  StatementParts q = parts();
  rp::EngineRun e(a, q, nullptr);
  e.p = "201003";
  rp::statementHooks().PMETOD2013(e, 2, list);
  EXPECT_DOUBLE_EQ(q[1][0][12], 75);
}

TEST_F(Methodology, ExecutorsSurchargeAndTheMethodologyCache) {
  month(2007, 3);
  const int n = 40;
  auto part = [&] {
    rp::StatementPart p{row(n, "", {}), row(n, "57_2_57", {}), row(n, "-1", {})};
    StatementRow a = row(n, "", {{30, 1000.40}});
    a.executor = 210;
    a.name = "Поликлиника №2(Северная)"_cp;
    StatementRow b = row(n, "", {{30, 250.00}});
    b.executor = 200;
    b.name = "Поликлиника №1"_cp;
    p[1].subRows = {a, b};
    p[2].subRows = {a};
    return p;
  };
  // Attach mode 4: every executor of an identified row.
  rp::StatementPart p4 = part();
  rp::PDOPLISP4(p4);
  EXPECT_DOUBLE_EQ(p4[1].subRows[0][12], 50);
  EXPECT_DOUBLE_EQ(p4[1].subRows[1][12], 13);
  EXPECT_DOUBLE_EQ(p4[1][12], 63);
  EXPECT_DOUBLE_EQ(p4[0][12], 63);
  EXPECT_DOUBLE_EQ(p4[2].subRows[0][12], 0);  // the row "-1" gets nothing

  // Attach mode 2: executors whose own list of the month has an increase (both do in March 2007:
  // MO 210 900, MO 200 22500), each list computed once and cached.
  rp::MethodCache cache;
  rp::StatementPart p2 = part();
  rp::PDOPLISP2(p2, 3, &cache);
  EXPECT_DOUBLE_EQ(p2[1].subRows[0][12], 50);
  EXPECT_DOUBLE_EQ(p2[1].subRows[1][12], 13);
  EXPECT_DOUBLE_EQ(p2[0][12], 63);
  ASSERT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache[0].mo, 210);
  EXPECT_DOUBLE_EQ(cache[0].rows[0][13], 900);
  // The cached list is used, not computed again: a cached list without increase gives nothing.
  cache[1].rows[0][13] = 0;
  rp::StatementPart again = part();
  rp::PDOPLISP2(again, 3, &cache);
  EXPECT_DOUBLE_EQ(again[1].subRows[0][12], 50);
  EXPECT_DOUBLE_EQ(again[1].subRows[1][12], 0);
  EXPECT_DOUBLE_EQ(again[0][12], 50);
  EXPECT_EQ(cache.size(), 2u);
  // Through the surcharge step: an empty list in pass 1 of attach mode 2, part 2.
  StatementParts ps{{}, part()};
  rp::PMETOD2013(ps, {}, "200703", 2, 2, 1, 3, 3, &cache);
  EXPECT_DOUBLE_EQ(ps[1][0][12], 50);
  StatementParts pass2{{}, part()};
  rp::PMETOD2013(pass2, {}, "200703", 2, 2, 2, 3, 3, &cache);
  EXPECT_DOUBLE_EQ(pass2[1][0][12], 0);
}

TEST_F(Methodology, IdentifiedEarlierCareFinishing) {
  // Polyclinic: the rounded split of [2] over [30], [31], [32].
  StatementParts pol(2);
  pol[1] = {row(46, "", {{12, 5}}), row(46, "-1", {{2, 101.00}, {6, 10.4}, {30, 50.50}, {31, 50.50}, {12, 5}, {18, 3}, {35, 2}})};
  StatementRow sub = row(46, "", {{2, 7}, {6, 1}, {12, 2}, {18, 1}});
  pol[1][1].subRows = {sub};
  rp::PFILLIDENT(rp::kPolyclinic, pol, 2, 2009);
  const StatementRow& R = pol[1][1];
  const StatementRow& T = pol[1][0];
  EXPECT_DOUBLE_EQ(R[30], 50);
  EXPECT_DOUBLE_EQ(R[31], 51);
  EXPECT_DOUBLE_EQ(R[30] + R[31] + R[32], R[2]);
  EXPECT_DOUBLE_EQ(T[30], 50);
  EXPECT_DOUBLE_EQ(T[31], 51);
  EXPECT_DOUBLE_EQ(R[6], 10);
  EXPECT_DOUBLE_EQ(T[2], 101);
  EXPECT_DOUBLE_EQ(R[11], 111);
  EXPECT_DOUBLE_EQ(R[19], 111 + 5 - 3);
  EXPECT_DOUBLE_EQ(R[23], R[19]);  // before 2010
  EXPECT_DOUBLE_EQ(T[23], R[19]);
  EXPECT_DOUBLE_EQ(T[35], 2);
  EXPECT_DOUBLE_EQ(R.subRows[0][11], 8);
  EXPECT_DOUBLE_EQ(R.subRows[0][19], 9);

  // Hospital: volumes from the volume row, money split rounded to [14], the final amount.
  StatementParts hosp(2);
  hosp[0] = {row(46, "", {}), row(46, "", {{2, 3}, {3, 1}, {6, 4}}), row(46, "", {}),
             row(46, "-1", {{2, 3}, {3, 1}, {10, 100.4}, {11, 50.4}, {14, 151.6}, {32, 40}})};
  rp::PFILLIDENT(rp::kHospital, hosp, 1, 2009);
  const StatementRow& H = hosp[0][3];
  const StatementRow& HT = hosp[0][0];
  EXPECT_DOUBLE_EQ(H[14], 152);
  EXPECT_DOUBLE_EQ(H[10] + H[11] + H[12] + H[13], 152);
  EXPECT_DOUBLE_EQ(H[10], 102);  // the rounding difference goes to [10]
  EXPECT_DOUBLE_EQ(H[11], 50);
  EXPECT_DOUBLE_EQ(HT[2], 3);
  EXPECT_DOUBLE_EQ(HT[5], 4);
  EXPECT_DOUBLE_EQ(HT[6], 4);
  EXPECT_DOUBLE_EQ(HT[21], 152);
  EXPECT_DOUBLE_EQ(H[29], 152);
  EXPECT_DOUBLE_EQ(H[40], 152);
  EXPECT_DOUBLE_EQ(H[33], 112);  // 152 - 40
  EXPECT_DOUBLE_EQ(HT[33], 112);
  EXPECT_DOUBLE_EQ(H[5], 4);
  EXPECT_DOUBLE_EQ(HT[10] + HT[11] + HT[12] + HT[13], 152);
}

// From 2011-02 the indices no longer raise the invoice: the fact and the shares are still worked out.
TEST_F(Methodology, NoIncreaseFromFebruary2011) {
  month(2011, 2);
  const MethodList l = rp::FMETODIKA({}, 1, 210, std::string("Поликлиника №2"_cp), 8, 2);
  ASSERT_EQ(l.size(), 2u);
  const double want[] = {4, 5, 10, 1, 5, 100.00, 10, 100.0, 0, 0, 0, 0, 1000, 1000, 0, 0};
  for (int k = 2; k <= 17; ++k) EXPECT_NEAR(l[1][k], want[k - 2], 1e-6) << "[" << k << "]";
  // The MO's dental rows (place 7) are no category of the methodology.
  EXPECT_EQ(l[1][18], 1);
}

}  // namespace
}  // namespace rptest
