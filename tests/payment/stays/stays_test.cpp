// tests/payment/stays/stays_test.cpp: the chain of bed records and the stay summary: gaps and
// repeated beds, the fields a transfer bed shares with its discharge bed, the stay numbers given
// once per stay, the admission date, and the cases of a stay with their paid beds.
#include <gtest/gtest.h>

#include <cmath>

#include "checks/harness.hpp"
#include "payment/cases.hpp"
#include "payment/stays.hpp"
#include "platform/text/literal.hpp"
#include "tests/payment/stays/stayfixture.hpp"

using namespace plat::text::literals;
using paytest::d;
using paytest::Fields;
using plat::Value;
using staytest::bed;

namespace {

// Drives the stay code over small sets of bed records. SetUp opens the reference tables, load()
// writes the beds to a work copy and builds its chain order, and next() makes one record current
// with empty error lists. A test then calls a pay function, or a step by name through e.call, and
// reads its outcome from rc::AERR, from the record context or from the fields written back to the
// beds.
class Stays : public ::testing::Test {
 protected:
  void SetUp() override {
    // The braces tell the specialities apart: 1130 and 1140 carry no setting and serve as ordinary
    // beds, while the others each bring one special rule into play. Changing a brace here changes
    // which cases and additional-payment beds the tests get.
    t_.open("SPECIAL", {"1130,Хирургия,1,0,,0,0,0,0,К ,0"_utf8, "1140,Терапия,1,0,,0,0,0,0,К ,0"_utf8,
                        "1150,Патология беременности,1,0,{PATHOLOGY=2},0,0,0,0,К ,0"_utf8,
                        "1160,Родильное,1,0,{BEREM=1},0,0,0,0,К ,0"_utf8,
                        "1170,Гинекология,1,0,{PATHOLOGY=1},0,0,0,0,К ,0"_utf8,
                        "1300,Реабилитация,1,0,{REABIL=1},0,0,0,0,К ,0"_utf8,
                        "1500,Диализ,1,0,{DETAIL=3}{DIAL=1},0,0,0,0,К ,0"_utf8});
    // The third value is the group number a bed states in KSG, and the seventh, 13, equals the
    // MODEL_ID that bed() gives by default. A test with another model opens its own rows when it
    // needs a group's weight.
    t_.open("KSG", {"1,20,411,st20.011,st20.011,Группа,13,0.60,1,1,0,,20250101,"_utf8,
                    "1,10,403,st10.003,st10.003,Группа,13,0.95,1,1,0,,20250101,"_utf8,
                    "1,2,420,st02.001,st02.001,Группа,13,0.80,1,1,0,,20250101,"_utf8,
                    "1,2,421,st02.002,st02.002,Группа,13,0.90,1,1,0,,20250101,"_utf8,
                    "1,19,430,st19.030,st19.030,Группа,13,2.00,1,1,0,,20250101,"_utf8,
                    "1,19,431,st19.031,st19.031,Группа,13,1.50,1,1,0,,20250101,"_utf8,
                    "1,37,440,st37.040,st37.040,Группа,13,1.20,1,1,0,,20250101,"_utf8,
                    "1,4,450,st04.050,st04.050,Группа,13,1.80,1,1,0,{REAN2=1},20250101,"_utf8,
                    "1,36,460,st36.025,st36.025,Группа,13,0.30,1,1,0,,20250101,"_utf8,
                    "1,36,470,st36.014,st36.014,Группа,13,0.40,1,1,0,,20250101,"_utf8,
                    "1,36,480,st36.030,st36.030,Группа,13,0.50,1,1,0,{IMPLANT=1},20250101,"_utf8});
    t_.open("USLUGI", {"A16.10.001,Имплантация,{IMPLANT=1},20250101,"_utf8});
    // Pairs two services and two groups for diagnoses under C50: A16.20.032 with group 430, then
    // A11.12.001 with group 431. The oncology tests build their beds from this one row.
    t_.open("KSG_STP", {"1,C50,A16.20.032,A11.12.001,430,431,20250101,"});
    // The number after the name is the diagnosis class that decides whether beds join into one
    // case: I10 is in class 9, K35.8 in class 11.
    t_.open("MKB", {"I10,Гипертония,9,20000101,,,,,,"_utf8, "K35.8,Аппендицит,11,20000101,,,,,,"_utf8,
                    "O36.4,Патология,2,20000101,,,,,,"_utf8, "O80,Роды,4,20000101,,,,,,"_utf8,
                    "O36.8,Патология,2,20000101,,,,,,"_utf8, "C50.9,Рак,2,20000101,,,,,,"_utf8});
    // KOEF and EXCLIST start without rows. A test that needs rows closes the table first and opens
    // it again under the same name.
    t_.open("KOEF");
    t_.open("EXCLIST");
    t_.open("KSG_BS", {"1,0,25000.00,0,0,20250101,"});
    // The sixth value names the SZTAR row that holds the percent. Group 0 stands for any group, so
    // by default a bed with result 0 or 101 is sized at row 1, which is 100 %.
    t_.open("SIZECMB", {"0,1,0,\"0,101\",0,1,,20250101,"});
    t_.open("SZTAR", {"1,0,0,100,20250101,"});
  }
  // The beds of one stay share its admission and discharge dates.
  chk::CheckEnv& load(std::vector<Fields> recs, long current = 1, bool oneStay = true) {
    // The latest DATE_END becomes the discharge date of all the beds: beds ending on 10 and 20
    // March both get 20 March. The admission date is a fixed 1 March 2025 and is not worked out
    // from the beds. Pass oneStay = false when the records belong to several stays, so that each
    // keeps the dates bed() gave it.
    if (oneStay && !recs.empty()) {
      plat::Date post = d(2025, 3, 1), vip;
      for (const auto& r : recs)
        for (const auto& [n, v] : r)
          if (n == "DATE_END" && v.date() > vip) vip = v.date();
      for (auto& r : recs)
        for (auto& [n, v] : r) {
          if (n == "DATE_VIPIS") v = Value(vip);
          // A DATE_POST of 5 March 2025 is left alone so that a test can state a differing
          // admission date. Since bed() copies the begin date into DATE_POST, a bed that merely
          // begins on 5 March keeps that date too.
          if (n == "DATE_POST" && v.date() != d(2025, 3, 5)) v = Value(post);
        }
    }
    chk::CheckEnv& e = bench_.load(recs);
    // The orders are built after the records are in the area, and chainOrders leaves the area at
    // record 1, so the move to the current record has to follow it.
    staytest::chainOrders(e.rec.area(), bench_.dir());
    bench_.goTo(current);
    // The receive context is replaced on each load, so one turn of a loop can't leak into the
    // next. A test that wants another month or NVID must set it after load(), or its value is
    // lost.
    bench_.rcx = chk::ReceiveContext{};
    bench_.rcx.NVID = 2;
    bench_.rcx.CYEARMONTH = "202503";
    // Fresh totals make the stay numbers start again from 1 for each load.
    bench_.totals = chk::ReceiveTotals{};
    next(current);
    return e;
  }
  // Makes record n current as the start of a new record. The record context is thrown away,
  // AHISTORY and AVIPISKA included, but the receive context and the totals stay, so stay numbering
  // carries on from record to record.
  void next(long n) {
    bench_.goTo(n);
    bench_.rx = chk::RecordContext{};
    // Read after the move, because it comes from the current record. It is the discharge date of
    // the stay, DATE_VIPIS, and not the end of this bed.
    bench_.rx.DDATE_END = bench_.env().rec.date("DATE_VIPIS");
    bench_.rx.stayType = 1;
    // Both lists are global, so entries of the previous record or test would otherwise be counted
    // with the new ones.
    rc::AERR.clear();
    rc::CERREDIT.clear();
  }
  // Reads a field of a record that need not be the current one; the guard is taken before the
  // shared area is moved. The value is cut to an int, so sums such as SUMMA are read from the area
  // directly.
  int field(long n, const char* f) {
    plat::db::WorkArea& s = bench_.env().rec.area();
    plat::db::PositionGuard g(s);
    s.goTo(uint32_t(n));
    return int(s.get(f).number());
  }
  // The stay summary of records 1 to n in file order, as the record loop makes it; → their stay
  // numbers.
  std::vector<int> stayNumbers(long n) {
    for (long i = 1; i <= n; ++i) {
      next(i);
      bench_.env().rx.AHISTORY = pay::FHISTORY(bench_.env(), 1);
    }
    // The numbers are collected after the whole pass and not record by record, so a number that a
    // later record's summary overwrites would show up in the result.
    std::vector<int> out;
    for (long i = 1; i <= n; ++i) out.push_back(field(i, "ID_GOSPIT"));
    return out;
  }
  // The tables are constructed before the bench and destroyed after it, by the order of
  // declaration.
  paytest::PayTables t_;
  testsupport::CheckBench bench_{staytest::fields()};
};

// G1 ends on 10 March and G2 begins on 12 March, which gives the gap entry 212; the two TEL values
// give 522. The second diagnosis differs on purpose for the count: beds of one diagnosis at place
// 5 would count as repeated and add 612.
TEST_F(Stays, ChainFindsTheDischargeBedAndReportsGapsAndDifferences) {
  chk::CheckEnv& e =
      load({bed("G1", d(2025, 3, 1), d(2025, 3, 10), {{"TEL", "111"}}),
            bed("G2", d(2025, 3, 12), d(2025, 3, 20), {{"ISHOD", 101}, {"RSLT", 101}, {"TEL", "222"}, {"COD_MKB", "K35.9"}})});
  const Value vip = pay::FVIPISKA(e);
  // The first item is the discharge date and the eighth the record number of the discharge bed,
  // the same #2 that the 522 text names.
  EXPECT_EQ(vip.items()[0].date(), d(2025, 3, 20));
  EXPECT_EQ(long(vip.items()[7].number()), 2);
  ASSERT_EQ(rc::AERR.size(), 2u) << testsupport::CheckBench::entriesText(rc::AERR);
  EXPECT_EQ(rc::AERR[0].code, 212);
  EXPECT_EQ(rc::AERR[0].detail, "(на следующей койке дата начала лечения 12.03.2025)"_cp);
  EXPECT_EQ(rc::AERR[1].code, 522);
  EXPECT_EQ(rc::AERR[1].detail,
            "(поле TEL, на переводной койке - '111', на выписной койке #2 G2 - '222')"_cp);
  // The search walks along the chain but must leave the current record where it was, since its
  // caller goes on working with that bed.
  EXPECT_EQ(e.rec.recno(), 1);
}

// The sanction type is among the fields a transfer bed shares with its discharge bed; the
// sanction code is not.
TEST_F(Stays, TransferBedAgreesOnTheSanctionTypeNotTheSanction) {
  struct Row {
    const char* field;
    std::vector<int> codes;
  };
  // The field under test is 1 on the transfer bed and 2 on the discharge bed. The dates meet and
  // the diagnoses differ, so nothing but that field can add an entry.
  for (const Row& r : {Row{"SANK", {}}, Row{"S_TIP", {522}}}) {
    SCOPED_TRACE(r.field);
    chk::CheckEnv& e = load({bed("G1", d(2025, 3, 1), d(2025, 3, 10), {{r.field, 1}}),
                             bed("G2", d(2025, 3, 10), d(2025, 3, 20),
                                 {{"ISHOD", 101}, {"RSLT", 101}, {"COD_MKB", "I10"}, {r.field, 2}})});
    pay::FVIPISKA(e);
    EXPECT_EQ(paytest::codes(), r.codes) << testsupport::CheckBench::entriesText(rc::AERR);
  }
}

// The second bed begins on the day the first ends, with the same diagnosis and place. At place 5
// that is a repeated bed, code 612; at place 14 the same pair passes without an entry.
TEST_F(Stays, RepeatedBedAndItsPlaceFourteenException) {
  for (int place : {5, 14}) {
    SCOPED_TRACE(place);
    chk::CheckEnv& e = load({bed("G1", d(2025, 3, 1), d(2025, 3, 10), {{"COD_MKB", "I10"}, {"PLACE", place}}),
                             bed("G2", d(2025, 3, 10), d(2025, 3, 20),
                                 {{"COD_MKB", "I10"}, {"PLACE", place}, {"ISHOD", 101}, {"RSLT", 101}})});
    pay::FVIPISKA(e);
    EXPECT_EQ(rc::AERR.size(), place == 5 ? 1u : 0u);
    if (place == 5) {
      EXPECT_EQ(rc::AERR[0].code, 612);
    }
  }
}

// A KSLP of kind 24 (from receive month 202301) or of kind 26 (from 202302) stated on the current
// bed and on another round-the-clock KSG bed of its chain.
TEST_F(Stays, KslpOfOneKindStatedOnTwoBedsOfTheChain) {
  su::workspace().close("KOEF");
  t_.open("KOEF", {"2,24,1,2,,20220101,,1.5,1,1,Реанимация,501,"_utf8,
                   "2,26,1,2,,20220101,,1.2,1,1,Сопровождение,502,"_utf8});
  struct Row {
    const char* month;
    std::string list;
    int code;
  };
  // Each kind is tried in the month before its start and in its first month: 501 (kind 24) is
  // silent in 202212 and gives 1922 in 202301, 502 (kind 26) is silent in 202301 and gives 1953 in
  // 202302. Number 503 is in no KOEF row and gives nothing even then.
  const std::vector<Row> rows = {{"202212", "501~0.2", 0},  {"202301", "501~0.2", 1922},
                                 {"202301", "502~0.2", 0},  {"202302", "502~0.2", 1953},
                                 {"202302", "503~0.2", 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.month) + " " + r.list);
    chk::CheckEnv& e = load({bed("G1", d(2025, 3, 1), d(2025, 3, 4), {{"KSG", 411}, {"SL_KOEF", r.list}}),
                             bed("G2", d(2025, 3, 4), d(2025, 3, 9),
                                 {{"COD_MKB", "I10"}, {"KSG", 411}, {"SL_KOEF", r.list},
                                  {"ISHOD", 101}, {"RSLT", 101}})});
    // Set after load(), which puts the month back to 202503.
    bench_.rcx.CYEARMONTH = r.month;
    pay::FVIPISKA(e);
    if (r.code == 0) {
      EXPECT_TRUE(rc::AERR.empty()) << testsupport::CheckBench::entriesText(rc::AERR);
      continue;
    }
    ASSERT_EQ(rc::AERR.size(), 1u) << testsupport::CheckBench::entriesText(rc::AERR);
    EXPECT_EQ(rc::AERR[0].code, r.code);
    EXPECT_EQ(rc::AERR[0].detail, "(SL_KOEF=" + r.list + std::string(", на койке #2 G2 SL_KOEF="_cp) + r.list + ")");
  }
}

// bed() sets neither ISHOD nor RSLT, and nothing else here marks a discharge bed. DATE_VIPIS is
// filled all the same, so the empty date shows that a filled DATE_VIPIS alone doesn't end a stay.
TEST_F(Stays, NoDischargeBedGivesAnEmptyDate) {
  chk::CheckEnv& e = load({bed("G1", d(2025, 3, 1), d(2025, 3, 10))});
  EXPECT_TRUE(pay::FVIPISKA(e).items()[0].date().empty());
}

TEST_F(Stays, AStayIsNumberedOnceAtItsLowestRecord) {
  // record 1 is the last bed of a three-bed stay, records 2 and 3 its earlier beds, 4 another stay
  chk::CheckEnv& e = load({bed("G3", d(2025, 3, 11), d(2025, 3, 15), {{"ISHOD", 101}, {"RSLT", 101}, {"KSG", 411}}),
                           bed("G1", d(2025, 3, 1), d(2025, 3, 5), {{"KSG", 411}}),
                           bed("G2", d(2025, 3, 5), d(2025, 3, 11), {{"KSG", 411}}),
                           bed("G4", d(2025, 3, 20), d(2025, 3, 25),
                               {{"ISHOD", 101}, {"RSLT", 101}, {"NHISTORY", "H-2"}, {"KSG", 411}})},
                          1, false);
  // Record 1 is the last bed in time but the lowest in the file, so number 1 is given there and
  // shared by records 2 and 3. The other case history, H-2, makes record 4 a new stay with number
  // 2.
  EXPECT_EQ(stayNumbers(4), (std::vector<int>{1, 1, 1, 2}));
  // The counter ends at the number of stays, 2, and not at the four beds: an earlier bed reached
  // later in the pass must not draw a number of its own.
  EXPECT_EQ(e.totals.NID_GOSPIT, 2);
}

// In receive month 202201 the count of KSG-able beds runs past the discharge bed to the end of
// the patient's records; a later stay of the same chain with a lower record number still leaves
// the earlier stay to be numbered at its own lowest record.
TEST_F(Stays, TwoStaysOfOneChainInReceiveMonth202201AreBothNumbered) {
  // All three beds keep the history number H-1, so both stays lie in one chain. 202202 is run
  // beside 202201 to show that the numbers are the same under either way of counting.
  for (const char* month : {"202201", "202202"}) {
    SCOPED_TRACE(month);
    // record 1: a later stay of one bed; records 2 and 3: the earlier stay's transfer and discharge
    chk::CheckEnv& e = load({bed("G3", d(2022, 1, 20), d(2022, 1, 25),
                                 {{"ISHOD", 101}, {"RSLT", 101}, {"KSG", 411}, {"MODEL_ID", 10}}),
                             bed("G1", d(2022, 1, 1), d(2022, 1, 5), {{"KSG", 411}, {"MODEL_ID", 10}}),
                             bed("G2", d(2022, 1, 5), d(2022, 1, 10),
                                 {{"ISHOD", 101}, {"RSLT", 101}, {"KSG", 411}, {"MODEL_ID", 10}})},
                            1, false);
    // next() doesn't touch the receive context, so this month holds for all three records of the
    // pass.
    bench_.rcx.CYEARMONTH = month;
    EXPECT_EQ(stayNumbers(3), (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(e.totals.NID_GOSPIT, 2);
  }
}

// The check is made from the discharge bed, record 2. It states 5 March, the one value load()
// leaves alone, while the first bed has 1 March, and the entry 1175 names that as the date due.
TEST_F(Stays, DischargeBedWithAnotherAdmissionDate) {
  chk::CheckEnv& e = load({bed("G1", d(2025, 3, 1), d(2025, 3, 5)),
                           bed("G2", d(2025, 3, 5), d(2025, 3, 9),
                               {{"ISHOD", 101}, {"RSLT", 101}, {"DATE_POST", d(2025, 3, 5)}})},
                          2);
  pay::FHISTORY(e, 1);
  ASSERT_EQ(rc::AERR.size(), 1u);
  EXPECT_EQ(rc::AERR[0].code, 1175);
  EXPECT_EQ(rc::AERR[0].detail, "(Date_Post='05.03.2025', д.б. '01.03.2025')"_cp);
}

TEST_F(Stays, CasesOfAStay) {
  struct Row {
    std::string name;
    std::vector<Fields> beds;
    // Expected ID_SLUCH and KSG_OPLAT of each bed in file order. In these rows KSG_OPLAT is 0 for
    // a bed that isn't paid or has no case, 2 for the paid bed of an ordinary case and 1 for a bed
    // set apart by a special rule.
    std::vector<int> cases, paid;
  };
  // The four dates give beds of 3, 5 and 3 days that meet without gaps, so no 212 is added.
  const plat::Date a = d(2025, 3, 1), b = d(2025, 3, 4), c = d(2025, 3, 9), z = d(2025, 3, 12);
  const Fields out = {{"ISHOD", 101}, {"RSLT", 101}};
  auto with = [](Fields f, const Fields& more) { return paytest::with(std::move(f), more); };
  // In the first row beds 2 and 3 share speciality 1130 and beds 1 and 3 share class 9, so all
  // three form one case, and of the two beds in group 403 the last is paid. The O36.4 and O36.8
  // rows differ in that diagnosis alone: both split into two cases, but KSG_OPLAT is 1 for the
  // first and 2 for the second.
  const std::vector<Row> rows = {
      {"two specialities, classes 9, 11, 9; groups 411, 403, 403",
       {bed("G1", a, b, {{"COD_MKB", "I10"}, {"COD_SPEC", 1140}, {"KSG", 411}}),
        bed("G2", b, c, {{"KSG", 403}}), bed("G3", c, z, with(out, {{"COD_MKB", "I10"}, {"KSG", 403}}))},
       {1, 1, 1}, {0, 0, 2}},
      {"pathology of 3 days with O36.4 before a delivery",
       {bed("G1", a, b, {{"COD_MKB", "O36.4"}, {"COD_SPEC", 1150}, {"KSG", 420}}),
        bed("G2", b, c, with(out, {{"COD_MKB", "O80"}, {"COD_SPEC", 1160}, {"KSG", 421}}))},
       {1, 2}, {1, 1}},
      {"pathology of 3 days with O36.8: ordinary beds split by class",
       {bed("G1", a, b, {{"COD_MKB", "O36.8"}, {"COD_SPEC", 1150}, {"KSG", 420}}),
        bed("G2", b, c, with(out, {{"COD_MKB", "O80"}, {"COD_SPEC", 1160}, {"KSG", 421}}))},
       {1, 2}, {2, 2}},
      {"oncology stage pair, then a third bed",
       {bed("G1", a, b, {{"COD_MKB", "C50.9"}, {"KSG", 430}, {"MEDUS_ID", "A16.20.032"}}),
        bed("G2", b, c, {{"COD_MKB", "C50.9"}, {"KSG", 431}, {"MEDUS_ID", "A11.12.001"}}),
        bed("G3", c, z, with(out, {{"COD_MKB", "I10"}, {"COD_SPEC", 1140}, {"KSG", 411}}))},
       {1, 2, 3}, {1, 1, 2}},
      {"surgery, then rehabilitation of the same diagnosis",
       {bed("G1", a, b, {{"KSG", 403}}),
        bed("G2", b, c, with(out, {{"COD_SPEC", 1300}, {"KSG", 440}}))},
       {1, 2}, {1, 1}},
      {"reanimation bed of a REAN2 group, same diagnosis",
       {bed("G1", a, b, {{"COD_MKB", "I10"}, {"PLACE", 14}, {"KSG", 450}}),
        bed("G2", b, c, with(out, {{"COD_MKB", "I10"}, {"KSG", 411}}))},
       {1, 2}, {1, 1}},
      {"case date in 2021: no case fields",
       {bed("G1", d(2021, 3, 1), d(2021, 3, 4), {{"KSG", 411}, {"COD_MKB", "I10"}}),
        bed("G2", d(2021, 3, 4), d(2021, 3, 9), with(out, {{"KSG", 403}}))},
       {0, 0}, {0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    chk::CheckEnv& e = load(r.beds);
    // One call from the first bed must fill the case fields of the whole stay; the other beds are
    // never made current before their fields are read.
    e.rx.AHISTORY = pay::FHISTORY(e, 1);
    EXPECT_TRUE(rc::AERR.empty()) << testsupport::CheckBench::entriesText(rc::AERR);
    for (size_t i = 0; i < r.cases.size(); ++i) {
      EXPECT_EQ(field(long(i + 1), "ID_SLUCH"), r.cases[i]) << "bed " << i + 1;
      EXPECT_EQ(field(long(i + 1), "KSG_OPLAT"), r.paid[i]) << "bed " << i + 1;
    }
  }
}


// The paid bed of a case of several beds: from case date 2024-10-01 the bed of the larger case
// sum, before that the bed of the larger weight. Group 403 weighs 0.95 and is sized at half the
// tariff, group 422 weighs 0.80 at the full tariff: the lighter group earns the larger sum.
TEST_F(Stays, PaidBedByWeightBeforeOctober2024AndBySumFrom) {
  // The rows from SetUp begin on 1 January 2025 and carry model 13, so they don't suit beds of
  // 2024 with model 12.
  for (const char* t : {"KSG", "KSG_BS", "SIZECMB", "SZTAR"}) su::workspace().close(t);
  t_.open("KSG", {"1,10,403,st10.003,st10.003,Группа,12,0.95,1,1,0,,20240101,"_utf8,
                  "1,10,422,st10.022,st10.022,Группа,12,0.80,1,1,0,,20240101,"_utf8});
  t_.open("KSG_BS", {"1,0,25000.00,0,0,20240101,"});
  t_.open("SIZECMB", {"0,1,403,\"0,101\",0,2,,20240101,", "0,1,0,\"0,101\",0,1,,20240101,"});
  t_.open("SZTAR", {"1,0,0,100,20240101,", "2,0,0,50,20240101,"});
  // At 25000 a unit of weight, group 403 earns 25000 × 0.95 × 50 % = 11875 and group 422 earns
  // 25000 × 0.80 = 20000. September therefore pays the first bed for its weight, and October the
  // second for its sum.
  for (int month : {9, 10}) {
    SCOPED_TRACE(month);
    const plat::Date a = d(2024, month, 1), b = d(2024, month, 4), c = d(2024, month, 9);
    chk::CheckEnv& e = load({bed("G1", a, b, {{"KSG", 403}, {"MODEL_ID", 12}}),
                             bed("G2", b, c, {{"KSG", 422}, {"MODEL_ID", 12}, {"ISHOD", 101}, {"RSLT", 101}})});
    bench_.rcx.CYEARMONTH = month == 9 ? "202409" : "202410";
    e.rx.AHISTORY = pay::FHISTORY(e, 1);
    EXPECT_TRUE(rc::AERR.empty()) << testsupport::CheckBench::entriesText(rc::AERR);
    EXPECT_EQ(field(1, "ID_SLUCH"), 1);
    EXPECT_EQ(field(2, "ID_SLUCH"), 1);
    EXPECT_EQ(field(1, "KSG_OPLAT"), month == 9 ? 2 : 0);
    EXPECT_EQ(field(2, "KSG_OPLAT"), month == 9 ? 0 : 2);
    // KSG_SLUCH is the group of the paid bed written to the other beds of the case too: in October
    // bed 1 shows 422 although its own KSG is 403.
    EXPECT_EQ(field(1, "KSG_SLUCH"), month == 9 ? 403 : 422);
  }
}

TEST_F(Stays, OncologyRepeatedBedWithTheSameServices) {
  // Both beds have the diagnosis C50.9. With the same service on each the second is a repeat, code
  // 1584; with A11.12.001 the two match the stage pair in KSG_STP and no entry is made.
  for (const char* second : {"A16.20.032", "A11.12.001"}) {
    SCOPED_TRACE(second);
    chk::CheckEnv& e =
        load({bed("G1", d(2025, 3, 1), d(2025, 3, 6), {{"COD_MKB", "C50.9"}, {"KSG", 430}, {"MEDUS_ID", "A16.20.032"}}),
              bed("G2", d(2025, 3, 6), d(2025, 3, 9),
                  {{"COD_MKB", "C50.9"}, {"KSG", 431}, {"MEDUS_ID", second}, {"ISHOD", 101}, {"RSLT", 101}})});
    pay::FVIPISKA(e);
    if (std::string(second) == "A16.20.032") {
      ASSERT_EQ(rc::AERR.size(), 1u) << testsupport::CheckBench::entriesText(rc::AERR);
      EXPECT_EQ(rc::AERR[0].code, 1584);
      EXPECT_EQ(rc::AERR[0].detail,
                "(на текущей койке  MEDUS_ID='A16.20.032', на следующей койке MEDUS_ID='A16.20.032')"_cp);
    } else {
      EXPECT_TRUE(rc::AERR.empty());
    }
  }
}

// FVIPISKA itself answers a missing discharge bed with an empty date; the entry 1178 is expected
// from the step that is called here by name.
TEST_F(Stays, ChainWithoutDischargeBedGets1178FromTheDriver) {
  chk::CheckEnv& e = load({bed("G1", d(2025, 3, 1), d(2025, 3, 10))});
  e.call("RULE_BED_CHAIN");
  ASSERT_EQ(rc::AERR.size(), 1u);
  EXPECT_EQ(rc::AERR[0].code, 1178);
}

TEST_F(Stays, ImmunisationBedInsideAPathologyBed) {
  // Both beds need this diagnosis and speciality for the match, so the blocks below share them and
  // vary the rest.
  const Fields z = {{"COD_MKB1", "Z25.8"}, {"COD_SPEC", 1170}};
  {
    // The bed of 3 to 5 March lies within the bed of 1 to 10 March. It becomes an
    // additional-payment row pointing at record 2, carries the code of its group 460, and the two
    // beds end up as separate cases, each paid.
    chk::CheckEnv& e = load({bed("G1", d(2025, 3, 3), d(2025, 3, 5), paytest::with(z, {{"KSG", 460}})),
                             bed("G2", d(2025, 3, 1), d(2025, 3, 10),
                                 paytest::with(z, {{"KSG", 403}, {"ISHOD", 101}, {"RSLT", 101}}))});
    e.rx.AHISTORY = pay::FHISTORY(e, 1);
    const auto dops = pay::bedDops(e);
    ASSERT_EQ(dops.size(), 1u);
    EXPECT_EQ(dops[0].recno, 1);
    EXPECT_EQ(dops[0].mainRecno, 2);
    EXPECT_EQ(dops[0].kind, pay::kImmunisation);
    EXPECT_EQ(dops[0].num2, "st36.025");
    EXPECT_EQ(field(1, "ID_SLUCH"), 1);
    EXPECT_EQ(field(2, "ID_SLUCH"), 2);
    EXPECT_EQ(field(1, "KSG_OPLAT"), 1);
    EXPECT_EQ(field(2, "KSG_OPLAT"), 1);
  }
  {
    // the first candidate has another speciality: no row, and the later bed is not tried
    chk::CheckEnv& e =
        load({bed("G1", d(2025, 3, 3), d(2025, 3, 5), paytest::with(z, {{"KSG", 460}})),
              bed("G2", d(2025, 3, 1), d(2025, 3, 8), {{"COD_MKB1", "Z25.8"}, {"KSG", 403}}),
              bed("G3", d(2025, 3, 1), d(2025, 3, 10),
                  paytest::with(z, {{"KSG", 403}, {"ISHOD", 101}, {"RSLT", 101}}))});
    // The chain runs by end date among the transfer beds, so G2, ending on 8 March with the
    // default speciality 1130, is met before the matching G3.
    pay::FHISTORY(e, 1);
    EXPECT_TRUE(pay::bedDops(e).empty());
  }
}

// A stay whose last record is listed among the records not searched for additional-payment beds
// keeps its immunisation bed an ordinary bed.
TEST_F(Stays, ListedRecordSuppressesTheSearchForAdditionalPaymentBeds) {
  const Fields z = {{"COD_MKB1", "Z25.8"}, {"COD_SPEC", 1170}};
  for (bool listed : {false, true}) {
    SCOPED_TRACE(listed);
    su::workspace().close("EXCLIST");
    // G2 is the discharge bed, the last record of the stay. The row for G9, which is no bed here,
    // shows that the record has to match and that a NOBEDDOP row alone doesn't stop the search.
    t_.open("EXCLIST", {listed ? "NOBEDDOP,0,G2,,," : "NOBEDDOP,0,G9,,,"});
    chk::CheckEnv& e = load({bed("G1", d(2025, 3, 3), d(2025, 3, 5), paytest::with(z, {{"KSG", 460}})),
                             bed("G2", d(2025, 3, 1), d(2025, 3, 10),
                                 paytest::with(z, {{"KSG", 403}, {"ISHOD", 101}, {"RSLT", 101}}))});
    pay::FHISTORY(e, 1);
    EXPECT_EQ(pay::bedDops(e).size(), listed ? 0u : 1u);
  }
}

// Antimicrobial-therapy and implant beds inside the period of a later bed of the chain.
TEST_F(Stays, AntimicrobialAndImplantBeds) {
  struct Row {
    std::string name;
    Fields current, main;
    // The kind expected in the single row; 0 means that no row may be made.
    int kind;
  };
  const Fields out = {{"ISHOD", 101}, {"RSLT", 101}};
  // The implant rows need three things to agree: group 480 and service A16.10.001 both carry
  // IMPLANT=1 in their tables, and the later bed names I25.1 as COD_MKB1. Leaving out the service
  // alone is enough to lose the row.
  const std::vector<Row> rows = {
      {"antimicrobial therapy", {{"KSG", 470}}, paytest::with(out, {{"KSG", 403}}), pay::kAntimicrobial},
      {"antimicrobial therapy, the later bed of the same kind", {{"KSG", 470}},
       paytest::with(out, {{"KSG", 470}}), 0},
      {"implant with its service, the later bed names the diagnosis",
       {{"KSG", 480}, {"MEDUS_ID", "A16.10.001"}, {"COD_MKB", "I25.1"}},
       paytest::with(out, {{"KSG", 403}, {"COD_MKB1", "I25.1"}}), pay::kImplant},
      {"implant without its service", {{"KSG", 480}, {"COD_MKB", "I25.1"}},
       paytest::with(out, {{"KSG", 403}, {"COD_MKB1", "I25.1"}}), 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    chk::CheckEnv& e = load({bed("G1", d(2025, 3, 3), d(2025, 3, 5), r.current),
                             bed("G2", d(2025, 3, 1), d(2025, 3, 10), r.main)});
    pay::FHISTORY(e, 1);
    const auto dops = pay::bedDops(e);
    // Asserted rather than expected, so that the first row isn't read from an empty list.
    ASSERT_EQ(dops.size(), r.kind ? 1u : 0u);
    if (r.kind) {
      EXPECT_EQ(dops[0].kind, r.kind);
      EXPECT_EQ(dops[0].mainRecno, 2);
    }
  }
}

TEST_F(Stays, DialysisServiceOfAnUnpaidBedTakesThePaidBedsSpeciality) {
  // The third record is a dialysis service tied to bed G1 by GUID3 and has no group of its own. G1
  // isn't the paid bed of the case, so the speciality has to come from G2.
  chk::CheckEnv& e = load({bed("G1", d(2025, 3, 1), d(2025, 3, 5), {{"COD_MKB", "I10"}, {"COD_SPEC", 1140}, {"KSG", 411}}),
                           bed("G2", d(2025, 3, 5), d(2025, 3, 9),
                               {{"COD_MKB", "I10"}, {"COD_SPEC", 1140}, {"KSG", 411}, {"ISHOD", 101}, {"RSLT", 101}}),
                           bed("S1", d(2025, 3, 2), d(2025, 3, 2),
                               {{"COD_SPEC", 1500}, {"GUID3", "G1"}, {"KSG", 0}, {"COD_MKB", "I10"}})});
  e.rx.AHISTORY = pay::FHISTORY(e, 1);
  EXPECT_EQ(field(1, "KSG_OPLAT"), 0);
  EXPECT_EQ(field(2, "KSG_OPLAT"), 2);
  EXPECT_EQ(field(3, "ID_SLUCH"), 1);
  // Comes from the DETAIL=3 setting of speciality 1500.
  EXPECT_EQ(field(3, "DETAIL"), 3);
  EXPECT_EQ(field(3, "SPEC1_T"), 1);
  EXPECT_EQ(field(3, "SPEC1_V"), 1140);
  EXPECT_EQ(int(e.rx.AUSLDIAL.items()[0].items()[12].number()), 1);
}

// The size step (mode 1) of a KSG bed of a stay of several KSG beds takes the bed days of the
// bed's case, not its own: group 403 is sized 50 % up to 3 days and 100 % from 4. The 3-day paid
// transfer bed of a 10-day case earns 100 %, and its unpriced bed of the case takes the same; in
// a case of its own, alone in its stay, or in a day stay at place 6 it is sized on its 3 days.
TEST_F(Stays, SizeOfABedOfSeveralTakesTheDaysOfItsCase) {
  su::workspace().close("SIZECMB");
  su::workspace().close("SZTAR");
  // The second value is the stay type, 1 or 3, so the combinations are repeated for the day stay.
  // Group 403 has two candidates, SZTAR rows 2 and 3, and the number of days picks between them.
  t_.open("SIZECMB", {"0,1,403,\"0,101\",0,2,,20250101,", "0,1,403,\"0,101\",0,3,,20250101,",
                      "0,3,403,\"0,101\",0,2,,20250101,", "0,3,403,\"0,101\",0,3,,20250101,",
                      "0,1,0,\"0,101\",0,1,,20250101,", "0,3,0,\"0,101\",0,1,,20250101,"});
  t_.open("SZTAR", {"1,0,0,100,20250101,", "2,0,3,50,20250101,", "3,4,0,100,20250101,"});
  struct Row {
    std::string name;
    Fields paid;                 // the 3-day bed of group 403, with the tariff
    std::vector<Fields> others;  // the later beds of its stay (the last is the discharge bed)
    int stayType, nvid;
    // The percents expected on the 3-day bed and on the second bed of the stay. An otherPr of 0
    // means the second bed is outside the case and must not be written to.
    int pr, otherPr;
  };
  // The paid bed takes 3 days and the one after it 7, which makes the 10 days of the shared case.
  const plat::Date a = d(2025, 3, 1), b = d(2025, 3, 4), z = d(2025, 3, 11);
  const Fields out = {{"ISHOD", 101}, {"RSLT", 101}};
  // bed() converts its own default texts from UTF-8, but values laid over its result are not
  // converted, so PURPOSE is given here in the encoding of the work copy.
  const Fields day = {{"PLACE", 6}, {"PURPOSE", "Д "_cp}, {"USL_OK", 2}};
  auto with = [](Fields f, const Fields& more) { return paytest::with(std::move(f), more); };
  const Fields mine = {{"KSG", 403}, {"TARIF", 25000.0}};
  const Fields other = with(out, {{"COD_MKB", "I10"}, {"KSG", 411}});
  const std::vector<Row> rows = {
      {"one case of 10 days", bed("G1", a, b, mine), {bed("G2", b, z, other)}, 1, 2, 100, 100},
      {"a case of its own", bed("G1", a, b, mine),
       {bed("G2", b, z, with(other, {{"COD_SPEC", 1140}}))}, 1, 2, 50, 0},
      {"alone in its stay", bed("G1", a, b, with(mine, out)), {}, 1, 2, 50, 0},
      {"a day stay at place 6", bed("G1", a, b, with(mine, day)), {bed("G2", b, z, with(other, day))},
       3, 1, 50, 50},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<Fields> recs = {r.paid};
    recs.insert(recs.end(), r.others.begin(), r.others.end());
    chk::CheckEnv& e = load(recs);
    bench_.rcx.NVID = r.nvid;
    e.rx.stayType = r.stayType;
    // The order matters: the discharge search is stored first, PCHECKSTAC then leaves the stay
    // summary in the record context, and RULE_SIZE_PRER runs before DEFSIZETAR gives the percent.
    e.rx.AVIPISKA = e.call("FVIPISKA");
    e.call("PCHECKSTAC", {r.stayType});
    // The record loop isn't run here, so its flags are set by hand. A bed alone in its stay is its
    // own discharge bed, hence LBED_VIPIS.
    e.rx.LKSG = true;
    e.rx.LBED_VIPIS = r.others.empty();
    e.rx.DDATE_END0 = z;
    e.call("RULE_SIZE_PRER");
    EXPECT_EQ(int(e.call("DEFSIZETAR").number()), r.pr);
    EXPECT_TRUE(rc::AERR.empty()) << testsupport::CheckBench::entriesText(rc::AERR);
    EXPECT_EQ(field(1, "PR"), r.pr);
    if (!r.others.empty()) {
      EXPECT_EQ(field(2, "PR"), r.otherPr);
    }
  }
}

// An interrupted case billed on its earlier bed is sized with the chain's discharge values: the
// interruption percent where the table gives one, priced on it; a table without a combination of
// result 0 leaves the bed sized all the same.
TEST_F(Stays, EarlierBedOfTheDischargeCaseIsSizedAsTheCase) {
  struct Row {
    const char* name;
    std::vector<std::string> combinations;
    int pr;
  };
  // Result 102 with interruption 2 leads to SZTAR row 2, 80 %, and without interruption to row 3,
  // 100 %. The first bed states neither value itself, so 80 shows that they were taken from the
  // discharge bed.
  const std::vector<Row> rows = {
      {"interrupted and uninterrupted percents",
       {"0,1,403,102,2,2,,20250101,", "0,1,403,102,0,3,,20250101,", "0,1,403,0,0,3,,20250101,"}, 80},
      {"no combination of result 0", {"0,1,403,102,2,2,,20250101,", "0,1,403,102,0,3,,20250101,"}, 80},
  };
  const plat::Date a = d(2025, 3, 1), b = d(2025, 3, 7), z = d(2025, 3, 11);
  const double tarif = 25000.0, kz = 0.95;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    su::workspace().close("SIZECMB");
    su::workspace().close("SZTAR");
    std::vector<std::string> combinations = r.combinations;
    combinations.push_back("0,1,0,\"0,102\",\"0,2\",3,,20250101,");  // any other group
    t_.open("SIZECMB", combinations);
    t_.open("SZTAR", {"2,0,0,80,20250101,", "3,0,0,100,20250101,"});
    // The coefficients and KSG_OPLAT are written in advance because PCALSUMSRC prices the bed from
    // its fields; the neutral 1.0 values leave just the tariff, the weight and the percent in the
    // sum.
    chk::CheckEnv& e = load({bed("G1", a, b,
                                 {{"KSG", 403}, {"MYKSG", 403}, {"TARIF", tarif}, {"KZ", kz},
                                  {"KOEF_UP", 1.0}, {"KOEF_U", 1.0}, {"KOEFD", 1.0}, {"KSG_OPLAT", 2}}),
                             bed("G2", b, z,
                                 {{"COD_MKB", "I10"}, {"KSG", 411}, {"COD_PRER", 2}, {"ISHOD", 102},
                                  {"RSLT", 102}})});
    e.rx.AVIPISKA = e.call("FVIPISKA");
    e.call("PCHECKSTAC", {1});
    e.rx.LKSG = true;
    e.rx.LBED_VIPIS = false;
    e.rx.DDATE_END0 = z;
    e.call("RULE_SIZE_PRER");
    EXPECT_EQ(int(e.call("DEFSIZETAR").number()), r.pr);
    EXPECT_TRUE(rc::AERR.empty()) << testsupport::CheckBench::entriesText(rc::AERR);
    EXPECT_EQ(field(1, "PR"), r.pr);
    e.call("PCALSUMSRC");
    // the base rate times the weight at the bed's percent, to the kopeck
    const double want = std::round(tarif * kz * r.pr) / 100;
    EXPECT_DOUBLE_EQ(e.rec.area().get("SUMMA").number(), want);
    EXPECT_DOUBLE_EQ(e.rec.area().get("SUM_K").number(), want);
  }
}

// The steps of the record loop call the stay summary, the discharge bed's case and the case's bed
// days by name; none of them is listed as not built.
TEST_F(Stays, StepsByName) {
  // The list of skipped steps outlives a test, so it is emptied before the run and again at the
  // end.
  chk::clearSkipped();
  chk::CheckEnv& e = load({bed("G1", d(2025, 3, 1), d(2025, 3, 4), {{"COD_MKB", "I10"}, {"KSG", 411}, {"BED_REAN", 1}}),
                           bed("G2", d(2025, 3, 4), d(2025, 3, 9),
                               {{"COD_MKB", "I10"}, {"KSG", 411}, {"ISHOD", 101}, {"RSLT", 101}})});
  e.rx.AVIPISKA = e.call("FVIPISKA");
  e.call("PCHECKSTAC", {1});
  ASSERT_TRUE(e.rx.AHISTORY.isArray());
  // The kHist constants count from 1 and items() from 0, hence the - 1. The two beds last 3 and 5
  // days, which makes the 8 bed days below.
  EXPECT_EQ(int(e.rx.AHISTORY.items()[pay::kHistBeds - 1].number()), 2);
  EXPECT_EQ(int(e.rx.AHISTORY.items()[pay::kHistBedDays - 1].number()), 8);
  EXPECT_EQ(e.rx.AHISTORY.items()[pay::kHistKsgBeds - 1].items().size(), 2u);
  EXPECT_EQ(int(e.call("FSLUCH_VIP").number()), 1);
  // The totals of case 1 are its 8 bed days, then 1, equal to the BED_REAN stated on the first
  // bed, then its 2 beds.
  const Value totals = e.call("FBED_SLUCH", {1});
  EXPECT_EQ(int(totals.items()[0].number()), 8);
  EXPECT_EQ(int(totals.items()[1].number()), 1);
  EXPECT_EQ(int(totals.items()[2].number()), 2);
  for (const char* built : {"FVIPISKA", "FSLUCH_VIP", "FBED_SLUCH", "FDS_ONKO"})
    EXPECT_TRUE(chk::isBuilt(built)) << built;
  const std::string notBuilt = chk::notBuiltText();
  for (const char* step : {"FVIPISKA", "FHISTORY", "PCHECKSTAC", "FSLUCH_VIP", "FBED_SLUCH"})
    EXPECT_EQ(notBuilt.find(step), std::string::npos) << step;
  chk::clearSkipped();
}

// The last day without cases; the 2021 row of CasesOfAStay shows the effect, with ID_SLUCH and
// KSG_OPLAT left at 0.
TEST_F(Stays, NoCasesBefore2022) { EXPECT_EQ(pay::caseModel(d(2021, 12, 31)), 0); }

}  // namespace
