// tests/payment/sums/sums_test.cpp: the record sums over a table of fixture records, the
// presented sum in whole kopecks over generated records, the coefficient engine's KSLP totals and
// level, and the coefficient check of a record with two accompanying-therapy KSLP.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "payment/sums.hpp"
#include "payment/tariffs.hpp"
#include "platform/text/literal.hpp"
#include "tests/payment/fixture.hpp"

using namespace plat::text::literals;
using paytest::d;
using paytest::Fields;
using paytest::with;
using plat::Value;

namespace {

long long kop(double v) { return std::llround(v * 100); }

class Sums : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.open("SPECIAL", {"300,Гемодиализ,0,1,{DIAL=1}{DETAIL=3},0,0,0,0,,0"_utf8});
    // KSLP 301 of kind 25 (accompanying drug therapy), 302 an ordinary one.
    t_.open("KOEF", {"2,25,1,0,,20250101,,0.5,1,1,Сопровождение,301,"_utf8,
                     "2,16,1,0,,20250101,,0.3,1,1,Прочий,302,"_utf8});
    rc::CYEARMONTH = "202503";
  }
  paytest::PayTables t_;
};

// The sums of one record of a kind of care from its fields.
struct SumCase {
  const char* what;
  int nvid;
  Fields record;
  Fields expected;  // money fields compared in whole kopecks
};

TEST_F(Sums, RecordSums) {
  const Fields ksg = {{"KSG", 105}, {"MODEL_ID", 11}, {"PR", 100}, {"KOEF_UP", 1.0},
                      {"USL_OK", 1}, {"PLACE", 5}, {"PURPOSE", "К "_cp}};
  const Fields k100 = with(ksg, {{"TARIF", 100.0}, {"KZ", 1.2}, {"KOEF_U", 1.1}, {"KOEFD", 1.105}});
  const Fields k25000 =
      with(ksg, {{"TARIF", 25000.0}, {"KZ", 1.5}, {"DZP", 0.6}, {"KOEF_U", 1.1}, {"KOEFD", 1.105}});
  const SumCase cases[] = {
      {"KSG without KSLP", 2, k100, {{"SUMMA", 120.00}, {"SUM_K", 145.86}, {"SUMV", 145.86}}},
      {"KSLP total 0.3", 2, with(k100, {{"IT_SL", 0.3}, {"SL_KOEF", "302~0.3"}}), {{"SUM_K", 179.01}}},
      {"kind-25 KSLP paid on the base rate", 2,
       with(k100, {{"IT_SL", 0.8}, {"SL_KOEF", "302~0.3_301~0.5"}}), {{"SUM_K", 229.01}}},
      {"half the tariff", 2, with(k100, {{"IT_SL", 0.8}, {"SL_KOEF", "302~0.3_301~0.5"}, {"PR", 50}}),
       {{"SUMMA", 60.00}, {"SUM_K", 114.51}}},
      {"wage share", 2, k25000, {{"SUMMA", 37500.00}, {"SUM_K", 42348.75}}},
      {"wage share, KSLP 0.2", 2, with(k25000, {{"IT_SL", 0.2}, {"SL_KOEF", "302~0.2"}}),
       {{"SUM_K", 47873.75}}},
      {"wage share, kind 25", 2, with(k25000, {{"IT_SL", 0.7}, {"SL_KOEF", "302~0.2_301~0.5"}}),
       {{"SUM_K", 60373.75}}},
      {"wage share, half", 2,
       with(k25000, {{"IT_SL", 0.7}, {"SL_KOEF", "302~0.2_301~0.5"}, {"PR", 50}}),
       {{"SUMMA", 18750.00}, {"SUM_K", 30186.88}}},
      {"a scaled fraction of .49999 rounds up", 2,
       with(ksg, {{"TARIF", 12345.67}, {"KZ", 0.89}, {"KOEF_U", 1.05434}, {"KOEFD", 1.0}}),
       {{"SUMMA", 10987.65}, {"SUM_K", 11584.72}}},
      {"hospital without KSG", 2, {{"TARIF", 333.33}, {"PR", 50}, {"USL_OK", 1}, {"PLACE", 5}},
       {{"SUMMA", 166.67}, {"SUM_K", 166.67}, {"SUMV", 166.67}, {"SUMP", 166.67}}},
      {"dental units with an additional tariff", 1,
       {{"TARIF", 123.45}, {"PLACE", 7}, {"UET", 2.35}, {"TAR1_D", d(2025, 3, 5)}, {"TAR1_V", 100.0}},
       {{"SUMMA", 290.11}, {"SUM_K", 290.11}, {"TAR1_S", 235.00}, {"SUMV", 525.11}}},
      {"dispensary index coefficient", 1,
       {{"TARIF", 1234.56}, {"PLACE", 1}, {"DISP_TYP", 1}, {"KOEFF", 1.05}},
       {{"SUMMA", 1234.56}, {"SUM_K", 1296.29}, {"SUMV", 1296.29}}},
      {"dialysis service: days unrounded, nothing presented", 1,
       {{"TARIF", 1234.56}, {"DETAIL", 3}, {"USL_OK", 3}, {"PLACE", 1}, {"BED_DAY", 13},
        {"DATE_TAR_D", d(2025, 3, 1)}, {"TARIF_DOP", 250.50}},
       {{"SUMMA", 16049.28}, {"SUM_K", 16049.28}, {"SUMD1_V", 16049.28}, {"SUMD1_T", 1},
        {"SUMD2_T", 2}, {"SUMD2_V", 3256.50}, {"SUMV", 0}, {"SUMP", 0}}},
      {"day stay KSG of model 9", 1,
       {{"TARIF", 5000.0}, {"PLACE", 6}, {"KSG", 7}, {"MODEL_ID", 9}, {"PR", 100}, {"KZ", 1.0}},
       {{"SUMMA", 0}, {"SUM_K", 0}, {"SUMV", 0}}},
      {"day stay over the base programme", 1,
       {{"TARIF", 5000.0}, {"PLACE", 6}, {"KSG", 7}, {"MODEL_ID", 9}, {"OVER_BASE", 10}},
       {{"SUMMA", 5000.0}, {"SUM_K", 5000.0}, {"SUMV", 5000.0}}},
      {"over volume: presented, not accepted", 3, {{"TARIF", 800.0}, {"DELETED", 3}},
       {{"SUMMA", 800.0}, {"SUMV", 800.0}, {"SUMP", 0}}},
      {"ambulance without a tariff", 4, {{"PLACE", 20}}, {{"SUMMA", 0}, {"SUMV", 0}}},
  };
  for (const SumCase& c : cases) {
    SCOPED_TRACE(c.what);
    rc::NVID = c.nvid;
    plat::db::WorkArea& src = t_.work({c.record});
    pay::PCALSUMSRC(src);
    for (const auto& [name, v] : c.expected)
      EXPECT_EQ(kop(src.get(name).number()), kop(v.number())) << name;
  }
}

// An additional dialysis tariff without any service sum is worked out but not presented: the
// presented sum adds SUMD2_V only together with SUMD1_V.
TEST_F(Sums, AdditionalDialysisTariffOnlyWithServiceSums) {
  rc::NVID = 1;
  plat::db::WorkArea& src = t_.work({
      {{"TARIF", 500.0}, {"PLACE", 1}, {"COD_SPEC", 300}, {"GUID2", "G1"}, {"USL_OK", 3}},
      {{"TARIF", 0.0}, {"DETAIL", 3}, {"BED_DAY", 2}, {"TARIF_DOP", 40.0}, {"GUID2", "G1"}},
      {{"TARIF", 0.0}, {"PLACE", 1}, {"COD_SPEC", 300}, {"GUID2", "G2"}, {"USL_OK", 3}},
      {{"TARIF", 100.0}, {"DETAIL", 3}, {"BED_DAY", 3}, {"TARIF_DOP", 10.0}, {"GUID2", "G2"}},
  });
  pay::PCALSUMSRC(src);
  EXPECT_EQ(src.recNo(), 1);
  EXPECT_EQ(kop(src.get("SUMD1_V").number()), 0);
  EXPECT_EQ(kop(src.get("SUMD2_V").number()), 8000);
  EXPECT_EQ(kop(src.get("SUMV").number()), 50000);
  // In a hospital file a dialysis main record without a tariff still collects its services.
  rc::NVID = 2;
  src.goTo(3);
  pay::PCALSUMSRC(src);
  EXPECT_EQ(src.recNo(), 3);
  EXPECT_EQ(kop(src.get("SUMD1_V").number()), 30000);
  EXPECT_EQ(kop(src.get("SUMD2_V").number()), 3000);
  EXPECT_EQ(kop(src.get("SUMV").number()), 33000);
  EXPECT_EQ(kop(src.get("SUMP").number()), 33000);
}

// A hospital service discharged in 2022-07 to 2022-12 has its tariff scaled by the group's weight
// and wage share before it is multiplied by the days; other months and polyclinic services not.
TEST_F(Sums, HospitalServiceTariffScaledInTheSecondHalfOf2022) {
  const double tarif = 1000.0, kz = 1.2, dzp = 0.5, koefd = 1.1;
  const int days = 3;
  const double scaled = std::round(tarif * kz * ((1 - dzp) + dzp * koefd) * 100) / 100;
  struct Case {
    const char* what;
    int usl;
    plat::Date vipis;
    double t;  // the day's tariff
  };
  const Case cases[] = {
      {"July 2022", 1, d(2022, 7, 1), scaled},       {"December 2022", 2, d(2022, 12, 31), scaled},
      {"June 2022", 1, d(2022, 6, 30), tarif},       {"January 2023", 1, d(2023, 1, 2), tarif},
      {"polyclinic service", 3, d(2022, 8, 10), tarif},
  };
  rc::NVID = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::db::WorkArea& src = t_.work({{{"TARIF", tarif}, {"DETAIL", 3}, {"USL_OK", c.usl},
                                        {"PLACE", 5}, {"BED_DAY", days}, {"KZ", kz}, {"DZP", dzp},
                                        {"KOEFD", koefd}, {"DATE_VIPIS", c.vipis}}});
    pay::PCALSUMSRC(src);
    EXPECT_EQ(kop(src.get("SUMMA").number()), kop(c.t * days));
    EXPECT_EQ(kop(src.get("SUMD1_V").number()), kop(c.t * days));
  }
}

// The dialysis services of a main record of a stay: with a case number those of its stay and
// case; without one those of its stay and appeal linked to it; each scaled in 2022-07 to 2022-12.
TEST_F(Sums, DialysisServicesOfAStayMainRecord) {
  rc::NVID = 2;
  struct Service {
    int stay, cas;
    const char* guid2;
    const char* link;  // GUID3
    double tarif;
    int days;
    bool counted;
  };
  struct Case {
    const char* what;
    int cas;  // the main record's case number
    plat::Date vipis;
    std::vector<Service> services;
  };
  const plat::Date may = d(2023, 5, 10), sept = d(2022, 9, 10);
  const double kz = 1.2, dzp = 0.5, koefd = 1.1;
  const Case cases[] = {
      {"with a case number", 1, may,
       {{1, 1, "A", "M1", 100.0, 2, true}, {1, 1, "B", "X", 50.0, 3, true},
        {1, 2, "A", "M1", 70.0, 1, false}, {2, 1, "A", "M1", 80.0, 1, false}}},
      {"without a case number", 0, may,
       {{1, 0, "A", "M1", 100.0, 2, true}, {1, 0, "A", "M2", 60.0, 2, false},
        {1, 0, "B", "M1", 40.0, 1, false}, {2, 0, "A", "M1", 30.0, 1, false}}},
      {"with a case number, scaled", 1, sept,
       {{1, 1, "A", "M1", 100.0, 2, true}, {1, 1, "A", "M1", 33.33, 3, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Fields> recs = {{{"TARIF", 0.0}, {"COD_SPEC", 300}, {"USL_OK", 1}, {"PLACE", 5},
                                 {"ID_GOSPIT", 1}, {"ID_SLUCH", c.cas}, {"GUID1", "M1"},
                                 {"GUID2", "A"}, {"DATE_VIPIS", c.vipis}}};
    const bool scaled = c.vipis < d(2023, 1, 1);
    double total = 0;
    for (const Service& sv : c.services) {
      recs.push_back({{"TARIF", sv.tarif}, {"DETAIL", 3}, {"USL_OK", 1}, {"PLACE", 5},
                      {"ID_GOSPIT", sv.stay}, {"ID_SLUCH", sv.cas}, {"GUID2", sv.guid2},
                      {"GUID3", sv.link}, {"GUID1", "S"}, {"BED_DAY", sv.days}, {"KZ", kz},
                      {"DZP", dzp}, {"KOEFD", koefd}, {"DATE_VIPIS", c.vipis}});
      const double t = scaled ? std::round(sv.tarif * kz * ((1 - dzp) + dzp * koefd) * 100) / 100
                              : sv.tarif;
      if (sv.counted) total += t * sv.days;
    }
    plat::db::WorkArea& src = t_.work(recs);
    pay::PCALSUMSRC(src);
    EXPECT_EQ(src.recNo(), 1);
    EXPECT_EQ(kop(src.get("SUMD1_V").number()), kop(total));
    EXPECT_EQ(kop(src.get("SUMV").number()), kop(total));
  }
}

// Generated records of every kind: the presented sum is the sum with coefficients plus the
// dialysis and additional-tariff sums it adds, and the accepted sum the presented one (0 over
// volume), to the kopeck.
TEST_F(Sums, PresentedSumAddsUpInKopecks) {
  std::mt19937 gen(20250301);
  auto money = [&](int maxRub) { return double(std::uniform_int_distribution<int>(0, maxRub * 100)(gen)) / 100; };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); };
  for (int nvid = 1; nvid <= 4; ++nvid) {
    rc::NVID = nvid;
    std::vector<Fields> recs;
    for (int i = 0; i < 60; ++i) {
      Fields f = {{"COD_LPU", 1 + pick(5)}, {"TARIF", pick(5) ? money(3000) : 0.0},
                  {"PLACE", nvid == 1 ? (pick(3) == 0 ? 7 : 1) : 5}, {"UET", money(5)},
                  {"PR", pick(2) ? 100 : 50}, {"DELETED", pick(4) == 0 ? 3 : 0},
                  {"USL_OK", nvid == 2 ? 1 : 3}};
      if (pick(3) == 0) {
        f.push_back({"TAR1_D", d(2025, 3, 2)});
        f.push_back({"TAR1_V", money(500)});
      }
      if (nvid == 2 && pick(3) == 0) {
        f.push_back({"TAR2_D", d(2025, 3, 2)});
        f.push_back({"TAR2_V", money(500)});
      }
      if (nvid == 1 && pick(4) == 0) {
        f.push_back({"DISP_TYP", 1});
        f.push_back({"KOEFF", 1.05});
      }
      recs.push_back(f);
    }
    plat::db::WorkArea& src = t_.work(recs);
    for (src.goTop(); !src.eof(); src.skip()) {
      SCOPED_TRACE(std::to_string(nvid) + "/" + std::to_string(src.recNo()));
      pay::PCALSUMSRC(src);
      long long expect = kop(src.get("SUM_K").number());
      if (kop(src.get("SUMD1_V").number()) != 0)
        expect += kop(src.get("SUMD1_V").number()) + kop(src.get("SUMD2_V").number());
      if (!src.get("TAR1_D").date().empty()) expect += kop(src.get("TAR1_S").number());
      if (!src.get("TAR2_D").date().empty()) expect += kop(src.get("TAR2_S").number());
      EXPECT_EQ(kop(src.get("SUMV").number()), expect);
      EXPECT_EQ(kop(src.get("SUMP").number()),
                src.get("DELETED").number() == 3 ? 0 : kop(src.get("SUMV").number()));
    }
  }
}

// ---- coefficients ------------------------------------------------------------------------------

rc::KoeffEntry entry(int typ, int typ2, double value, int id, std::string param = {},
                     std::string lvl = "   ") {
  rc::KoeffEntry e;
  e.value = value;
  e.id = id;
  e.typ = typ;
  e.uslOk = 1;
  e.typ2 = typ2;
  e.param = std::move(param);
  e.lvl = std::move(lvl);
  e.dateBeg = d(2019, 1, 1);
  return e;
}

pay::KoefArgs args(const std::string& month, std::string slKoef) {
  pay::KoefArgs a;
  a.date = plat::Date::stod(month + "15");
  a.careType = 1;
  a.ksg = 105;
  a.ksgBed = true;
  a.level = "1  ";
  a.slKoef = std::move(slKoef);
  return a;
}

TEST_F(Sums, KslpTotalAndResultByPeriod) {
  for (const char* m : {"202112", "202201"}) {
    rc::AKOEFF = {{m, {entry(1, 0, 1.1, 10, "", "1  "), entry(2, 16, 1.5, 11), entry(2, 17, 1.4, 12)}}};
    pay::KoefArgs a = args(m, "11~1.5_12~1.4");
    a.koefUp = 1.2;
    const pay::KoefResult r = pay::FCALKOEF(a);
    SCOPED_TRACE(m);
    EXPECT_DOUBLE_EQ(r.level, 1.1);
    EXPECT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.ids, "10_11_12");
    if (std::string(m) < "202201") {
      EXPECT_DOUBLE_EQ(r.kslpTotal, 1.8);             // capped
      EXPECT_DOUBLE_EQ(r.managerialLevel, 2.38);      // R(1.2 × 1.1 × 1.8)
    } else {
      EXPECT_DOUBLE_EQ(r.kslpTotal, 2.9);
      EXPECT_NEAR(r.managerialLevel, 1.32, 1e-12);
    }
    EXPECT_FALSE(rc::AKOEFF[0].entries[0].used);  // mode 2 marks nothing
  }
}

// KSLP of kinds 18-22 count the pairs of services of a combination; from 202403 they apply only
// when stated and at most as often as the list states their id.
TEST_F(Sums, PairKslpCappedByHowOftenItIsStated) {
  t_.open("KOEFCND", {"2,18,MEDUS_ID,A16.1,5,,20200101,", "2,18,MEDUS_ID,A16.2,5,,20200101,",
                      "2,18,MEDUS_ID,A16.3,6,,20200101,", "2,18,MEDUS_ID,A16.4,6,,20200101,"});
  const std::vector<std::vector<std::string>> lists = {{"A16.1", "A16.2", "A16.3", "A16.4", "B01.1"}};
  EXPECT_EQ(pay::FKSLP18(18, lists, d(2024, 5, 2)), 2);
  EXPECT_EQ(pay::FKSLP18(19, lists, d(2024, 5, 2)), 0);
  struct Case {
    const char* month;
    const char* stated;
    size_t rows;
  };
  for (const Case& c : {Case{"202402", "", 2}, Case{"202405", "", 0}, Case{"202405", "40~0.2", 1},
                        Case{"202405", "40~0.2_40~0.2", 2}, Case{"202405", "40~0.2_40~0.2_40~0.2", 2}}) {
    SCOPED_TRACE(std::string(c.month) + " " + c.stated);
    rc::AKOEFF = {{c.month, {entry(2, 18, 0.2, 40)}}};
    pay::KoefArgs a = args(c.month, c.stated);
    a.inputs.serviceLists = lists;
    EXPECT_EQ(pay::FCALKOEF(a).rows.size(), c.rows);
  }
}

TEST_F(Sums, CoefficientCheckOfTwoAccompanyingKslp) {
  rc::NVID = 2;
  // Level 1.1 × 1.2 (1.32 as stated, though not 1.32 in binary), differentiation 1.105, two
  // accompanying-therapy KSLP of kind 25 for the group; in June 2024 stating one of the ids 195,
  // 204, 205, 206 of a 24-hour stay counts for each of them, so both apply.
  rc::AKOEFF = {{"202406",
                 {entry(1, 0, 1.1 * 1.2, 10, "", "1  "), entry(3, 0, 1.105, 20),
                  entry(2, 25, 0.5, 195, "{KSG=100-110}"), entry(2, 25, 0.6, 204, "{KSG=105}")}}};
  t_.open("KSG");
  t_.open("KOEFCND");
  plat::db::WorkArea& src =
      t_.work({{{"KSG", 105}, {"MYKSG", 105}, {"TARIF", 100.0}, {"KSG_OPLAT", 1}, {"USL_OK", 1},
                {"PLACE", 5}, {"PURPOSE", "К "_cp}, {"LVL", "1.0"}, {"KOEF_UP", 1.0},
                {"KOEF_U", 1.32}, {"KOEFD", 1.105}, {"IT_SL", 0.5}, {"SL_KOEF", "195~0.5"},
                {"CRIT_EX", "supt01"}}});
  pay::KoefCheckInputs in;
  in.lksg = true;
  in.caseMonth = "202406";
  in.date = d(2024, 6, 10);
  pay::PCALKOEF2(src, in);
  std::vector<int> codes;
  for (const auto& e : rc::AERR) codes.push_back(e.code);
  EXPECT_EQ(codes, (std::vector<int>{1227, 1228, 2150}));
  ASSERT_EQ(rc::AERR.size(), 3u);
  EXPECT_EQ(rc::AERR[0].detail, "(It_Sl='0.5', д.б. одно из значений {'0.5', '0.6'})"_cp);
  const std::string e = std::string("(Sl_Koef='195~0.5', д.б. один из КСЛП сопров.лек.терапии {195~0.5, 204~0.6})"_cp);
  EXPECT_EQ(rc::AERR[1].detail, std::string("не указан КСЛП с IdSl='204' и значением Z_Sl='0.6' "_cp) + e);
  EXPECT_EQ(rc::AERR[2].detail, e);
  EXPECT_EQ(src.get("KOEF_IDS").text().substr(0, 18), "10_195_204_20     ");
  EXPECT_TRUE(rc::AKOEFF[0].entries[0].used);
  EXPECT_TRUE(rc::AKOEFF[0].entries[2].used);
}

// The level coefficient of a group whose parameters skip it: always for "{SKIP_KLVL=1}"; for
// "{SKIP_KLVL=2}" except at a closed-town MO and at an MO the exception list names for the month.
TEST_F(Sums, LevelCoefficientSkippedByTheGroup) {
  t_.open("LPU", {"5,0,Поликлиника,1,T,F,,,,,,0,13,2,,20050101,,"_utf8,
                  "6,0,ЗАТО,1,T,F,,,,,,1,13,2,,20050101,,"_utf8,
                  "433,0,Исключение,1,T,F,,,,,,0,13,2,,20050101,,"_utf8});
  t_.open("EXCLIST", {"SKIPKLVL,433,,20200201,20201231,"});
  struct Case {
    const char* what;
    const char* param;
    int lpu;
    const char* month;
    double level;
  };
  const Case cases[] = {
      {"no parameter", "", 5, "202503", 1.1},
      {"skipped always", "{SKIP_KLVL=1}", 6, "202503", 1.0},
      {"skipped at an ordinary MO", "{SKIP_KLVL=2}", 5, "202503", 1.0},
      {"kept at a closed-town MO", "{SKIP_KLVL=2}", 6, "202503", 1.1},
      {"kept at the listed MO in its months", "{SKIP_KLVL=2}", 433, "202005", 1.1},
      {"skipped at the listed MO after its months", "{SKIP_KLVL=2}", 433, "202101", 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    su::workspace().close("KSG");
    t_.open("KSG", {std::string("1,19,105,st19.001,st19.001,Группа,11,1.5,1,1,0,"_utf8) + c.param +
                    ",20190101,"});
    rc::AKOEFF = {{c.month, {entry(1, 0, 1.1, 10, "", "1  ")}}};
    pay::KoefArgs a = args(c.month, "");
    a.purpose = std::string("К "_cp);
    a.lpu = c.lpu;
    const pay::KoefResult r = pay::FCALKOEF(a);
    EXPECT_DOUBLE_EQ(r.level, c.level);
    EXPECT_EQ(r.ids, c.level == 1.0 ? "" : "10");
  }
}

// The long-stay coefficient of the months that have one: 1 + 0.25 x (days - normative days) /
// normative days, rounded, applies when a kind-9 row of exactly that value exists.
TEST_F(Sums, LongStayCoefficientOfItsMonths) {
  t_.open("KSG", {"1,19,105,st19.001,st19.001,Группа,11,1.5,1,1,0,{NKD=10},20170101,"_utf8});
  struct Case {
    const char* month;
    int days;
    double row;    // the value of the month's kind-9 row
    bool applies;
  };
  const Case cases[] = {
      {"201912", 30, 1.5, false}, {"201911", 30, 1.5, true},  {"202006", 30, 1.5, true},
      {"202012", 14, 1.1, true},  {"202101", 30, 1.5, false}, {"201911", 30, 1.4, false},
      {"201911", 10, 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.month) + " " + std::to_string(c.days));
    const double sd = std::round((1 + 0.25 * (c.days - 10) / 10) * 100) / 100;
    rc::AKOEFF = {{c.month, {entry(2, 9, c.row, 90), entry(2, 16, 1.2, 11)}}};
    pay::KoefArgs a = args(c.month, "11~1.2");
    a.purpose = std::string("К "_cp);
    a.kpg = 19;
    a.inputs.bedDays = c.days;
    const pay::KoefResult r = pay::FCALKOEF(a);
    // before 2022: the first row's value, each further one adding its value - 1
    EXPECT_NEAR(r.kslpTotal, c.applies ? 1.2 + (sd - 1) : 1.2, 1e-9);
    EXPECT_EQ(r.ids, c.applies ? "11_90" : "11");
  }
}

// The condition rules of the KSLP kinds 6, 7, 8 and 25 over the condition table.
TEST_F(Sums, KslpConditionRules) {
  t_.open("KOEFCND", {"2,6,COD_MKB1,E11,0,{AGE=0-17},20200101,", "2,6,COD_MKB2,J96.0,0,,20200101,",
                      "2,7,MEDUS_ID,A16.10.001,3,,20200101,", "2,7,MEDUS_ID,A16.10.002,3,,20200101,",
                      "2,7,MEDUS_ID,A16.12.001,4,,20200101,", "2,8,MEDUS_ID,A16.20.005,0,,20200101,",
                      "2,25,CRIT_EX,sh9001,0,,20200101,", "2,25,MEDUS_ID,sh9002,0,,20200101,"});
  const plat::Date at = d(2024, 5, 2);
  using Diag = std::vector<std::pair<std::string, std::string>>;
  struct Six {
    Diag diagnoses;
    int age;
    bool passes;
  };
  const Six six[] = {
      {{{"E11.9", "COD_MKB1"}}, 10, true},  {{{"E11.9", "COD_MKB1"}}, 40, false},
      {{{"E11.9", "COD_MKB2"}}, 10, false}, {{{"J96.0", "COD_MKB2"}}, 40, true},
      {{{"J96.1", "COD_MKB2"}}, 40, false}, {{{"I10", "COD_MKB1"}, {"J96.0", "COD_MKB2"}}, 70, true},
  };
  for (const Six& c : six) {
    SCOPED_TRACE(c.diagnoses.front().first + " " + std::to_string(c.age));
    EXPECT_EQ(pay::FKSLP6(c.diagnoses, at, c.age), c.passes);
  }
  using Lists = std::vector<std::vector<std::string>>;
  struct Count {
    Lists lists;
    int pairs7, pairs8;
  };
  const Count counts[] = {
      {{{"A16.10.001", "A16.10.002"}}, 1, 0},
      {{{"A16.10.002", "A16.10.001", "A16.12.001"}}, 1, 0},
      {{{"A16.10.001", "A16.10.001"}}, 0, 0},                 // one operation code only
      {{{"A16.10.001"}, {"A16.10.002"}}, 0, 0},                // on two lists
      {{{"A16.20.005", "A16.20.005", "A16.20.005"}}, 0, 1},    // the third has no partner
      {{{"A16.20.005", "A16.20.005", "A16.20.005", "A16.20.005"}}, 0, 2},
      {{{"A16.20.005", "A16.10.001", "A16.10.002", "A16.20.005"}}, 1, 1},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(c.lists.front().front() + " x" + std::to_string(c.lists.front().size()));
    EXPECT_EQ(pay::FKSLP7(c.lists, at), c.pairs7);
    EXPECT_EQ(pay::FKSLP8(c.lists, at), c.pairs8);
  }
  EXPECT_TRUE(pay::FKSLP25({"supt1", "sh9001"}, at, 25));
  EXPECT_FALSE(pay::FKSLP25({"supt1", "sh9002"}, at, 25));  // a row of another field
  EXPECT_FALSE(pay::FKSLP25({"sh9001"}, at, 27));
  EXPECT_FALSE(pay::FKSLP25({}, at, 25));
}

// The stated differentiation and level coefficients against the expected ones, in their
// shortest text.
TEST_F(Sums, StatedCoefficientsTexts) {
  rc::NVID = 2;
  rc::AKOEFF = {{"202503", {entry(1, 0, 1.2, 10, "", "1  "), entry(3, 0, 1.105, 20)}}};
  t_.open("KSG");
  t_.open("KOEFCND");
  struct Case {
    double koefd, koefU;
    std::vector<std::pair<int, std::string>> errors;
  };
  const Case cases[] = {
      {1.105, 1.2, {}},
      {1.1, 1.2, {{1225, std::string("(KoefD='1.1', д.б. '1.105')"_cp)}}},
      {1.105, 1.25, {{1226, std::string("(Koef_U='1.25', д.б. '1.2')"_cp)}}},
      {1.0, 1.0, {{1225, std::string("(KoefD='1', д.б. '1.105')"_cp)}, {1226, std::string("(Koef_U='1', д.б. '1.2')"_cp)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.koefd) + " " + std::to_string(c.koefU));
    rc::AERR.clear();
    plat::db::WorkArea& src =
        t_.work({{{"KSG", 105}, {"MYKSG", 105}, {"TARIF", 100.0}, {"KSG_OPLAT", 2}, {"USL_OK", 1},
                  {"PLACE", 5}, {"PURPOSE", "К "_cp}, {"LVL", "1.0"}, {"KOEF_UP", 1.0},
                  {"KOEF_U", c.koefU}, {"KOEFD", c.koefd}}});
    pay::KoefCheckInputs in;
    in.lksg = true;
    in.caseMonth = "202503";
    in.date = d(2025, 3, 10);
    pay::PCALKOEF2(src, in);
    std::vector<std::pair<int, std::string>> got;
    for (const auto& e : rc::AERR) got.push_back({e.code, e.detail});
    std::vector<std::pair<int, std::string>> want;
    for (const auto& [code, text] : c.errors) want.push_back({code, text});
    EXPECT_EQ(got, want);
  }
}

// The sum of one KSG bed of a case, as the case split compares beds: the base rate of the stay
// type, the group's weight and wage share, the level, differentiation and KSLP coefficients of the
// month and the percent of the bed's tariff size. Worked by hand: 25000 x 1.5 x (0.4 + 0.6 x 1.1
// x 1.105) = 42348.75, plus 25000 x 1.105 x 0.2 = 5525.00, is 47873.75 at 100%; at 50% 23936.875
// rounds to 23936.88. A bed without a tariff size has no sum and its error names the bed.
TEST_F(Sums, BedSumOfAKsgCase) {
  rc::NVID = 2;
  t_.open("KSG", {"1,19,105,st19.001,st19.001,Группа,11,1.5,1,1,0.6,,20220101,"_utf8,
                  "1,19,106,st19.002,st19.002,Группа,11,1.5,1,1,0.6,,20220101,"_utf8,
                  "1,19,107,st19.003,st19.003,Группа,11,1.5,1,1,0.6,,20220101,"_utf8});
  t_.open("KSG_BS", {"1,0,25000.00,0,0,20250101,"});
  t_.open("SIZECMB", {"0,1,105,1,0,1,,20220101,", "0,1,106,1,0,2,,20220101,"});
  t_.open("SZTAR", {"1,0,0,100,20220101,", "2,0,0,50,20220101,"});
  t_.open("KOEFCND");
  rc::AKOEFF = {{"202503",
                 {entry(1, 0, 1.1, 10, "", "1  "), entry(3, 0, 1.105, 20), entry(2, 16, 0.2, 302)}}};
  pay::SizeContext& c = pay::sizeContext();
  c = pay::SizeContext{};
  c.lksg = true;
  c.date = d(2025, 3, 20);
  const Fields bed = {{"USL_OK", 1}, {"PLACE", 5}, {"PURPOSE", "К "_cp}, {"MODEL_ID", 11},
                      {"TARIF", 25000.0}, {"BED_STAT", 8}, {"LVL", "1.0"}, {"SL_KOEF", "302~0.2"},
                      {"GUID1", "B1"}, {"DATE_POST", d(2025, 3, 12)}, {"DATE", d(1970, 5, 5)}};
  struct Case {
    int ksg;
    long long kopecks;
  };
  for (const Case& k : {Case{105, 4787375}, Case{106, 2393688}, Case{107, 0}}) {
    SCOPED_TRACE(k.ksg);
    rc::AERR.clear();
    plat::db::WorkArea& src = t_.work({with(bed, {{"KSG", k.ksg}})});
    const double sum = pay::FSUMKSG(src, d(2025, 3, 20), 3, 1, 0, 1, 8, 2, 1, plat::Value());
    EXPECT_EQ(kop(sum), k.kopecks);
    if (k.kopecks != 0) {
      EXPECT_TRUE(rc::AERR.empty());
    } else {
      ASSERT_EQ(paytest::codes(), (std::vector<int>{2173, 2171}));
      EXPECT_EQ(rc::AERR[1].detail, "запись койки #1 B1, Ksg=107"_cp);
    }
  }
}

// The case inputs over the beds of a case before April 2024 read a later bed's lists as the
// record loop will normalise them: blanks, doubled separators and a doubled count sign give the
// same inputs as the clean lists, and the later bed's lists are written back clean.
TEST_F(Sums, CaseInputsNormaliseTheListsOfALaterBed) {
  rc::NVID = 2;
  rc::CYEARMONTH = "202403";
  const Fields first = {{"ID_GOSPIT", 1}, {"ID_SLUCH", 1}, {"USL_OK", 1}, {"KSG", 105},
                        {"BED_STAT", 4}, {"MEDUS_ID", "A16.18.009"}, {"CRIT_EX", "it1"}};
  struct Case {
    const char* what;
    const char* medus;
    const char* crit;
  };
  const Case cases[] = {
      {"clean", "A11.08.004~3_A16.20.001~2", "rb3_sh001"},
      {"blank before a count", "A11.08.004 ~3_A16.20.001~2", "rb3_sh001"},
      {"doubled separators and count signs", "_A11.08.004~~3__A16.20.001~2_", "_rb3__sh001"},
      {"count 1 written out, blanks in the criteria", "A11.08.004~3_A16.20.001~2", " rb3_ sh001"},
  };
  // the combined service list: the first bed's service, then the later bed's, each count times
  const std::vector<std::string> services = {"A16.18.009", "A11.08.004", "A11.08.004",
                                             "A11.08.004", "A16.20.001", "A16.20.001"};
  const std::vector<std::string> criteria = {"it1", "rb3", "sh001"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rc::CERREDIT.clear();
    plat::db::WorkArea& src = t_.work(
        {first, with(first, {{"BED_STAT", 6}, {"MEDUS_ID", c.medus}, {"CRIT_EX", c.crit}})});
    const pay::CaseInputs in = pay::FCOD_MKB12(src, 1, 1, d(2024, 3, 20));
    EXPECT_EQ(src.recNo(), 1);
    ASSERT_EQ(in.serviceLists.size(), 1u);
    EXPECT_EQ(in.serviceLists[0], services);
    EXPECT_EQ(in.criteria, criteria);
    EXPECT_EQ(in.bedDays, 10);
    src.goTo(2);
    EXPECT_EQ(plat::rtrim(src.get("MEDUS_ID").text()), "A11.08.004~3_A16.20.001~2");
    EXPECT_EQ(plat::rtrim(src.get("CRIT_EX").text()), "rb3_sh001");
  }
  rc::CYEARMONTH = "202503";
}

// The first additional tariff of a polyclinic record is summed only beside a tariff: a dialysis
// record without one keeps TAR1_S at 0 and presents nothing.
TEST_F(Sums, FirstAdditionalTariffOnlyBesideATariff) {
  rc::NVID = 1;
  struct Case {
    const char* what;
    double tarif;
    long long tar1s, sumv;  // kopecks
  };
  const double tar1v = 150.0, service = 200.0;  // the additional tariff; the service's 2 x 100.00
  const Case cases[] = {
      {"without a tariff", 0.0, 0, 0},
      {"with a tariff", 500.0, std::llround(tar1v * 100), std::llround((500.0 + service + tar1v) * 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::db::WorkArea& src = t_.work({
        {{"TARIF", c.tarif}, {"PLACE", 1}, {"COD_SPEC", 300}, {"GUID2", "G1"}, {"USL_OK", 3},
         {"TAR1_D", d(2025, 3, 5)}, {"TAR1_V", tar1v}},
        {{"TARIF", 100.0}, {"DETAIL", 3}, {"BED_DAY", 2}, {"GUID2", "G1"}},
    });
    pay::PCALSUMSRC(src);
    EXPECT_EQ(kop(src.get("TAR1_S").number()), c.tar1s);
    EXPECT_EQ(kop(src.get("SUMV").number()), c.sumv);
    EXPECT_EQ(kop(src.get("SUMP").number()), c.sumv);
  }
}

TEST_F(Sums, CoefficientsWhereNoneBelong) {
  rc::NVID = 1;
  plat::db::WorkArea& src = t_.work({{{"PLACE", 1}, {"TARIF", 300.0}, {"KOEFD", 1.1},
                                      {"IT_SL", 0.2}, {"SL_KOEF", "5~0.2"}}});
  pay::KoefCheckInputs in;
  in.caseMonth = "202405";
  in.date = d(2024, 5, 3);
  pay::PCALKOEF2(src, in);
  ASSERT_EQ(rc::AERR.size(), 3u);
  EXPECT_EQ(rc::AERR[0].code, 1230);
  EXPECT_EQ(rc::AERR[0].detail, "(KoefD='1.1')");
  EXPECT_EQ(rc::AERR[1].code, 1824);
  EXPECT_EQ(rc::AERR[2].code, 2100);
}

}  // namespace

namespace {

// The records of a stay and of a case within it: found through the stay order when the work copy
// has it, the same records in record order as a pass over the table finds, the area's order and
// record as they were. Stays and cases of several widths of number, beds out of record order.
TEST_F(Sums, StayRecordsByTheStayOrderAreThoseOfAPass) {
  std::vector<Fields> rows;
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    const int stays[] = {0, 1, 2, 9, 10, 11, 99, 100, 12345};
    rows.push_back({{"ID_GOSPIT", stays[rng() % 9]}, {"ID_SLUCH", int(rng() % 12)},
                    {"GUID1", "G" + std::to_string(i)}, {"GUID2", "S" + std::to_string(rng() % 5)}});
  }
  plat::db::WorkArea& src = t_.work(rows);
  auto all = [&] {
    std::map<std::pair<int, int>, std::vector<uint32_t>> found;
    for (int stay : {1, 2, 9, 10, 11, 99, 100, 12345, 54321})
      for (int cas = -1; cas < 12; ++cas) found[{stay, cas}] = pay::stayRecords(src, stay, cas);
    return found;
  };
  src.goTo(17);
  const auto byPass = all();
  EXPECT_EQ(src.recNo(), 17);
  EXPECT_EQ(byPass.at({12345, -1}).size() + byPass.at({100, -1}).size() > 0, true);
  // the sums phase's orders: the record identifier first, the stay order second
  src.createIndex("GUID1", t_.dir().path("SRC1.NTX"));
  src.createIndex("STR(ID_GOSPIT)+STR(ID_SLUCH)+GUID2+IF(KSG=0.AND.DETAIL=3,GUID3,GUID1)+GUID1",
                  t_.dir().path("SRC4.NTX"));
  src.detachIndexes();
  src.attachIndex(t_.dir().path("SRC1.NTX"));
  src.attachIndex(t_.dir().path("SRC4.NTX"));
  ASSERT_EQ(plat::text::upper(src.orderKey(2)).rfind("STR(ID_GOSPIT)+STR(ID_SLUCH)", 0), 0u);
  src.setOrder(1);
  src.goTo(23);
  EXPECT_EQ(all(), byPass);
  EXPECT_EQ(src.order(), 1);
  EXPECT_EQ(src.recNo(), 23);
  size_t total = 0;
  for (int cas = 0; cas < 12; ++cas) total += byPass.at({9, cas}).size();
  EXPECT_EQ(total, byPass.at({9, -1}).size());
}

}  // namespace
