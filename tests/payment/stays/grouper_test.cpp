// tests/payment/stays/grouper_test.cpp: the KSG grouper over a small grouping table: the variant
// lists, the priority rules, the therapeutic-surgical pair, the choice by case sum and weight,
// the rewritten service and criterion lists, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "checks/order.hpp"
#include "payment/grouper.hpp"
#include "platform/text/literal.hpp"
#include "tests/payment/stays/seeded.hpp"
#include "tests/payment/stays/stayfixture.hpp"

using namespace plat::text::literals;
using paytest::d;
using paytest::Fields;
using plat::Value;

namespace {

// Fixture with small tables that each test gets afresh from SetUp. A test that needs other rows
// closes the table by name in the shared workspace and opens it again, then passes beds to run()
// or loads them into bench_ itself. GoogleTest builds a new fixture object for each test, but the
// rc:: lists are global and are cleared by hand.
class Grouper : public ::testing::Test {
 protected:
  // The tables depend on one another by number: KSG_MAP leads from a bed's codes to a group, KSG
  // gives that group its weight, and SIZECMB names a size code that SZTAR turns into a percent. A
  // group number changed in one place must be changed in the others and in the expected results of
  // the tests.
  void SetUp() override {
    t_.open("SPECIAL", {"1130,Хирургия,1,0,,0,0,0,0,К ,0"_utf8,
                        "1300,Реабилитация,1,0,{REABIL=1},0,0,0,0,К ,0"_utf8,
                        "1120,Терапия,1,0,,0,0,0,0,К ,0"_utf8});
    // Each string holds group number, profile number, group name and weight. The weights decide
    // many of the cases below: 413 and 414 are equal on purpose, and 415 and 416 differ by 0.0003
    // only.
    const char* groups[] = {"401,4,st04.001,0.90", "402,4,st04.002,0.80", "403,10,st10.003,0.95",
                            "404,10,st10.004,1.10", "405,10,st10.005,1.50", "406,12,st12.006,0.50",
                            "407,12,st12.007,1.00", "408,37,st37.001,1.00", "409,15,st15.009,3.00",
                            "410,20,st20.010,0.70", "411,20,st20.011,0.60", "412,20,st20.012,0.65",
                            "413,21,st21.013,0.80", "414,21,st21.014,0.80",
                            "415,22,st22.015,1.2344", "416,22,st22.016,1.2341"};
    std::vector<std::string> ksg;
    // Spreads the short string over a full KSG row. "401,4,st04.001,0.90" becomes
    // "1,4,401,st04.001,st04.001,Группа,13,0.90,1,1,0.6,,20250101,". The cuts rely on exactly
    // three commas in the string.
    for (const char* g : groups) {
      std::string s = g;
      const auto c1 = s.find(','), c2 = s.find(',', c1 + 1), c3 = s.find(',', c2 + 1);
      // The two ones after the weight are the managerial coefficients, and the next column is the
      // wage share. Group 401 alone gets a share, 0.6, which KsgStepSetsTheGroupAndTheWageShare
      // expects to find in DZP.
      ksg.push_back("1," + s.substr(c1 + 1, c2 - c1 - 1) + "," + s.substr(0, c1) + "," +
                    s.substr(c2 + 1, c3 - c2 - 1) + "," + s.substr(c2 + 1, c3 - c2 - 1) +
                    std::string(",Группа,13,"_utf8) + s.substr(c3 + 1) + ",1,1," +
                    (s.substr(0, c1) == "401" ? "0.6" : "0") + ",,20250101,");
    }
    t_.open("KSG", ksg);
    // After the leading 1 the columns are service, main diagnosis, two secondary diagnoses, age
    // variant, sex, length variant, criterion, fraction, group number, group name, row id and
    // date. A blank column sets no condition: the three I10 rows differ by length variant 4, by
    // nothing, and by sex. Group 499 is left out of KSG on purpose, for the case of a group that
    // weighs nothing.
    t_.open("KSG_MAP", {
        "1,,K80.1,,,,,,,,401,st04.001,1,20250101,",
        "1,A16.14.009,,,,,,,,,402,st04.002,2,20250101,",
        "1,,K35.8,,,,,,,,403,st10.003,3,20250101,",
        "1,A16.18.009,K35.8,,,,,,,,404,st10.004,4,20250101,",
        "1,A16.18.009,,,,,,,,,405,st10.005,5,20250101,",
        "1,,L26,,,1,,,,,406,st12.006,6,20250101,",
        "1,,L26,,,,,,,,407,st12.007,7,20250101,",
        "1,B05.023.001,G35,,,,,,rb3,,408,st37.001,8,20250101,",
        "1,,G35,I10,,,,,,,409,st15.009,9,20250101,",
        "1,,I10,,,,,4,,,410,st20.010,10,20250101,",
        "1,,I10,,,,,,,,411,st20.011,11,20250101,",
        "1,,I10,,,,Ж,,,,412,st20.012,12,20250101,"_utf8,
        "1,,J06.9,,,,,,,,413,st21.013,13,20250101,",
        "1,A11.08.004,,,,,,,,,414,st21.014,14,20250101,",
        "1,,Z99.9,,,,,,,,499,,15,20250101,",
        "1,,N20.0,,,,,,,,415,st22.015,16,20250101,",
        "1,A16.28.001,,,,,,,,,416,st22.016,17,20250101,",
    });
    // Pairs 401 with 402. The weights 0.90 and 0.80 would choose 401, so a result of 402 shows
    // that the pair was applied.
    t_.open("KSG_SEL", {"1,401,402,20250101,"});
    // Zeros in the row of 1130 name no group, so that profile is open to ordinary groups. The row
    // of 1300 names 408, which also closes 408 to other profiles: the same bed gives 408 under
    // 1300 and code 633 under 1130.
    t_.open("KSG_SPC", {"1130,1,0,0,20250101,", "1300,1,37,408,20250101,"});
    t_.open("USLUGI", {"B05.023.001,Реабилитация,{REABIL=1},20250101,"_utf8});
    t_.open("KSG_BS", {"1,0,25000.00,0,0,20250101,"});
    // Zero in the third column stands for any group, 101 is the result of the stay, and the 1
    // before the blank parameter is the size code looked up in SZTAR.
    t_.open("SIZECMB", {"0,1,0,101,0,1,,20250101,"});
    // Size code, lowest and highest number of days, percent. With both limits at 0 the size fits
    // the stays of 2 to 31 days used in the case table.
    t_.open("SZTAR", {"1,0,0,100,20250101,"});
    t_.open("KOEF");
    t_.open("LPU");
  }

  // One bed and what the grouper must make of it. The members are filled by position in the tables
  // below, so a new member belongs at the end, with a default. An expected value of -1 means a
  // refusal, with the entries listed in codes.
  struct Row {
    std::string name;
    std::string mkb, mkb1, services, crit;
    int ageYears, ageDays, sex, days, spec;
    int expected;
    std::vector<int> codes = {};
    std::string detail = {};  // of the first entry, when given
    std::string medusAfter = {}, critAfter = {}, correction = {};
    int rslt = 101;
  };

  // Loads one bed, groups it and compares the result with the row. It can be called many times on
  // one fixture because it rebuilds the contexts and empties the global lists before the call.
  void run(const Row& c) {
    SCOPED_TRACE(c.name);
    const plat::Date post = d(2025, 3, 1);
    // A nonzero age in days takes precedence over the age in years. With admission on 2025-03-01,
    // 20 days give a birth on 2025-02-09, while 45 years give 1980-01-01, a birthday already past
    // at admission.
    const plat::Date birth = c.ageDays ? post - c.ageDays : d(2025 - c.ageYears, 1, 1);
    // The bed states the expected group, so in a passing row the stated and the found group agree.
    // A refusal has no group to state, and 401 fills the field.
    Fields f = staytest::bed("G1", post, post + c.days,
                             {{"COD_MKB", c.mkb}, {"COD_MKB1", c.mkb1}, {"MEDUS_ID", c.services},
                              {"CRIT_EX", c.crit}, {"DATE", birth}, {"SEX", c.sex},
                              {"BED_STAT", c.days}, {"COD_SPEC", c.spec}, {"RSLT", c.rslt},
                              {"ISHOD", c.rslt}, {"KSG", c.expected > 0 ? c.expected : 401}});
    chk::CheckEnv& e = bench_.load({f});
    // The bench outlives a single row, so the contexts are replaced whole. Otherwise values set
    // for one bed, such as the rehabilitation parameter, could reach the next.
    bench_.rcx = chk::ReceiveContext{};
    bench_.rcx.NVID = 2;
    bench_.rcx.CYEARMONTH = "202503";
    bench_.rcx.mo = 2;
    bench_.rx = chk::RecordContext{};
    bench_.rx.DDATE_END = post + c.days;
    bench_.rx.caseMonth = "202503";
    // The service list is given twice, in the record's MEDUS_ID and here as the source list, and
    // both must hold the same text.
    bench_.rx.CMEDUS_IDSRC = c.services;
    // Repeats by hand the parameter that the SPECIAL table holds for profile 1300, since this test
    // calls the grouper directly. The two must be kept in step.
    bench_.rx.CPARAM_EX = c.spec == 1300 ? "{REABIL=1}" : "";
    bench_.rx.LKSG = true;
    // Both are global and gather text and entries across calls. Without clearing, the comparison
    // of codes would also see the entries of earlier rows.
    rc::AERR.clear();
    rc::CERREDIT.clear();
    const int got = pay::FKSG2020(e, 1);
    EXPECT_EQ(got, c.expected);
    std::vector<int> codes;
    for (const auto& er : rc::AERR) codes.push_back(er.code);
    // The whole list is compared, order and repeats included, so a row with an empty codes list
    // also asserts that the grouper reported nothing.
    EXPECT_EQ(codes, c.codes) << testsupport::CheckBench::entriesText(rc::AERR);
    // The check for an empty list protects front(), which is undefined on an empty vector. A
    // missing entry has already failed the comparison of codes above.
    if (!c.detail.empty() && !rc::AERR.empty()) {
      EXPECT_EQ(rc::AERR.front().detail, c.detail);
    }
    plat::db::WorkArea& src = e.rec.area();
    // The group must also be written into the record, not just returned. After a refusal the field
    // is not looked at.
    if (got > 0) {
      EXPECT_EQ(int(src.get("MYKSG").number()), got);
    }
    // An empty expectation skips the check, so a row cannot use it to demand an empty list.
    // Trailing blanks are cut so that padding of the field does not matter.
    if (!c.medusAfter.empty()) {
      EXPECT_EQ(plat::rtrim(src.get("MEDUS_ID").text()), c.medusAfter);
    }
    if (!c.critAfter.empty()) {
      EXPECT_EQ(plat::rtrim(src.get("CRIT_EX").text()), c.critAfter);
    }
    // Searches for a part of the text, so other corrections of the same bed may stand beside the
    // expected one.
    if (!c.correction.empty()) {
      EXPECT_NE(rc::CERREDIT.find(c.correction), std::string::npos) << rc::CERREDIT;
    }
  }

  paytest::PayTables t_;
  testsupport::CheckBench bench_{staytest::fields()};
};

// Cases that share the tables of SetUp. Where a lighter group is expected, a rule other than
// weight is at work: a newborn of 20 days gets 406 at 0.50 although the general row leads to 407
// at 1.00.
TEST_F(Grouper, CaseTable) {
    // The numbers after the criteria are age in years, age in days, sex, days of stay, bed profile
    // and expected group. In the third case 405 at 1.50 matches the service alone, yet 404 at 1.10
    // is expected because its row matches the service together with the diagnosis. The matched
    // service also moves to the front of the list and keeps its count ~2.
    const std::vector<Row> rows = {
      {"surgical pair of KSG_SEL wins over the lighter therapeutic group", "K80.1", "", "A16.14.009",
       "", 45, 0, 2, 6, 1130, 402, {}},
      {"diagnosis alone", "K80.1", "", "", "", 45, 0, 2, 6, 1130, 401, {}},
      {"service with the diagnosis; the service list rewritten with its count", "K35.8", "",
       "A11.08.004_A16.18.009~2", "", 30, 0, 1, 6, 1130, 404, {}, "", "A16.18.009~2_A11.08.004", "",
       std::string("Корректировка поля MEDUS_ID ('A11.08.004_A16.18.009~2' -> 'A16.18.009~2_A11.08.004')"_cp)},
      {"heavier service group over the diagnosis", "J06.9", "", "A16.18.009", "", 30, 0, 1, 6, 1130,
       405, {}},
      {"equal sums and weights: the candidate with a service", "J06.9", "", "A11.08.004", "", 30, 0,
       1, 6, 1130, 414, {}},
      {"newborn of 20 days: age variant 1 at once", "L26", "", "", "", 0, 20, 1, 2, 1130, 406, {}},
      {"40 days: the general row", "L26", "", "", "", 0, 40, 1, 2, 1130, 407, {}},
      {"25 days: length of stay 4", "I10", "", "", "", 60, 0, 1, 25, 1130, 410, {}},
      {"31 days: only the blank length", "I10", "", "", "", 60, 0, 1, 31, 1130, 411, {}},
      {"31 days, female", "I10", "", "", "", 60, 0, 2, 31, 1130, 412, {}},
      {"a group missing from the group table weighs nothing", "Z99.9", "", "A16.18.009", "", 30, 0,
       1, 6, 1130, 405, {}},
      {"secondary diagnosis", "G35", "I10", "A16.18.009", "", 50, 0, 1, 15, 1130, 409, {}},
      {"rehabilitation profile ignores the secondary and other services", "G35", "I10",
       "A16.18.009", "", 50, 0, 1, 15, 1300, -1, {1531},
       std::string("с учетом профиля койки по медицинской реабилитации (Medus_Id=A16.18.009, Cod_Mkb1=I10, "
       "Cod_Mkb2=, Bed_Stat= 15, Crit_Ex=)"_cp)},
      {"rehabilitation group at once; criteria rewritten", "G35", "", "B05.023.001_A16.18.009",
       "it1_rb3", 50, 0, 1, 15, 1300, 408, {}, "", "", "rb3_it1",
       std::string("Корректировка поля Crit_Ex ('it1_rb3' -> 'rb3_it1')"_cp)},
      {"rehabilitation group reserved for another profile", "G35", "", "B05.023.001_A16.18.009",
       "it1_rb3", 50, 0, 1, 15, 1130, -1, {633}},
  };
  for (const Row& r : rows) run(r);
}

// A profile that names its groups: a group outside them is refused (the named groups are
// reserved for it, so this table stands apart from the case table's).
TEST_F(Grouper, GroupNotAdmittedForTheProfile) {
  su::workspace().close("KSG_SPC");
  // Profile 1120 names 403 but not 404, and both belong to profile group 10. The refusal of 404
  // therefore turns on the group number and not on the profile group alone.
  t_.open("KSG_SPC", {"1120,1,4,401,20250101,", "1120,1,10,403,20250101,",
                      "1120,1,20,411,20250101,"});
  // K35.8 with A16.18.009 leads to 404, as in the case table, and the detail must name that group
  // although the call returns -1. The day count in the text is padded to three places.
  run({"group not admitted for the profile", "K35.8", "", "A16.18.009", "", 30, 0, 1, 6, 1120, -1,
       {633},
       std::string(": определена КСГ 404, Medus_Id=\"A16.18.009\", Cod_Mkb1=\"\", Bed_Stat=  6, Crit_Ex=\"\""_cp)});
}


// The search that skips the combinations no key prefix admits finds the same candidates in the
// same order as the plain product of the variant lists.
TEST_F(Grouper, PrunedSearchKeepsThePlainProduct) {
  // The sex letters are given in the code page of the record fields, since the same generated
  // values serve the beds and the map rows.
  const staytest::Seeded seeded(std::string("М"_cp), std::string("Ж"_cp));
  // Fixed seeds make a failure repeatable. Each seed gives its own table of 400 map rows and 20
  // beds to group against it.
  for (unsigned seed : {7u, 23u}) {
    std::vector<std::string> csv;
    // Same column order as the KSG_MAP rows of SetUp, with the group name left blank. The row id
    // is kept, so rows that lead to the same group can still be told apart.
    for (const auto& r : seeded.rows(400, seed))
      csv.push_back("1," + r.medus + "," + r.mkb + "," + r.mkb1 + "," + r.mkb2 + "," + r.age + "," +
                    r.sex + "," + r.los + "," + r.crit + "," + r.frac + "," + std::to_string(r.ksg) +
                    ",," + std::to_string(r.id) + ",20250101,");
    // The generated rows are in the code page, while the table loader is given UTF-8 throughout
    // these tests. Unconverted sex letters would not arrive as the ones the beds carry.
    for (auto& line : csv) line = plat::text::toUtf8(line);
    su::workspace().close("KSG_MAP");
    t_.open("KSG_MAP", csv);
    // Counts candidates over all beds of a seed. Two empty lists compare equal, so without this
    // count the test could pass with nothing found.
    size_t found = 0;
    for (const auto& b : seeded.beds(20, seed)) {
      const plat::Date post = d(2025, 3, 1);
      // Groups the bed once with the given search and returns the candidates it left behind. The
      // group itself is ignored, since a refusal is no obstacle to comparing the two searches.
      auto group = [&](bool pruning) {
        // The bed is loaded anew for each search because grouping can rewrite the service and
        // criterion lists in the record. A second run on the same record might start from a
        // different order.
        chk::CheckEnv& e = bench_.load({staytest::bed(
            "G1", post, post + b.days,
            {{"COD_MKB", b.mkb}, {"COD_MKB1", b.mkb1}, {"COD_MKB2", b.mkb2}, {"MEDUS_ID", b.services},
             {"CRIT_EX", b.crit}, {"DATE", d(2025 - b.age, 1, 1)}, {"SEX", b.sex},
             {"BED_STAT", b.days}, {"RSLT", 101}})});
        bench_.rx = chk::RecordContext{};
        bench_.rx.DDATE_END = post + b.days;
        bench_.rx.CMEDUS_IDSRC = b.services;
        bench_.rcx.CYEARMONTH = "202503";
        rc::AERR.clear();
        pay::setGrouperPruning(pruning);
        pay::FKSG2020(e, 1);
        // The switch is global. It goes back to on at once, so that the later beds and tests run
        // with the pruned search.
        pay::setGrouperPruning(true);
        return pay::grouperCandidates();
      };
      const std::vector<long> pruned = group(true);
      // Vector equality covers length and order, so a candidate that is found but in another place
      // fails as well.
      EXPECT_EQ(pruned, group(false)) << b.mkb << " " << b.services << " " << b.crit;
      found += pruned.size();
    }
    EXPECT_GT(found, 0u) << "seed " << seed;
  }
}

// Step 15 through the check environment: the grouper's group of a KSG bed whose stated group is
// valid, and the group's wage share when the group agrees.
TEST_F(Grouper, KsgStepSetsTheGroupAndTheWageShare) {
  // K80.1 without a service leads to 401 whatever the bed states. Stating 401 is the agreeing case
  // and stating 402 the differing one.
  for (int stated : {401, 402}) {
    SCOPED_TRACE(stated);
    const plat::Date post = d(2025, 3, 1);
    chk::CheckEnv& e = bench_.load({staytest::bed(
        "G1", post, post + 6,
        {{"COD_MKB", "K80.1"}, {"DATE", d(1980, 1, 1)}, {"SEX", 2}, {"BED_STAT", 6}, {"RSLT", 101},
         {"KSG", stated}, {"KPG", 4}})});
    bench_.rx = chk::RecordContext{};
    bench_.rx.DDATE_END = post + 6;
    bench_.rx.LKSG = true;
    bench_.rx.stayType = 1;
    bench_.rcx.CYEARMONTH = "202503";
    rc::AERR.clear();
    // The step is called by name through the environment, not through FKSG2020, so its own
    // conditions apply too. That is why LKSG and stayType are set above.
    e.call("PCHKPG_KSG");
    plat::db::WorkArea& src = e.rec.area();
    EXPECT_EQ(int(src.get("MYKSG").number()), 401);
    EXPECT_EQ(int(src.get("MYKPG").number()), 4);
    // The 0.6 comes from the KSG row of 401. When 402 is stated the groups differ, and the bed's
    // wage share stays 0.
    EXPECT_DOUBLE_EQ(src.get("DZP").number(), stated == 401 ? 0.6 : 0.0);
  }
}

// From 2024-04 each top candidate is sized first: a candidate without a size fails the choice.
TEST_F(Grouper, TopCandidateWithoutTariffSizeFailsTheChoice) {
  su::workspace().close("SIZECMB");
  su::workspace().close("SZTAR");
  // Group 403 has a combination of its own with size 2, valid for 10 to 30 days, and other groups
  // take size 1 without limits. For a bed of 6 days the general row does not stand in for 403,
  // which is left without a size.
  t_.open("SIZECMB", {"0,1,403,101,0,2,,20250101,", "0,1,0,101,0,1,,20250101,"});
  t_.open("SZTAR", {"1,0,0,100,20250101,", "2,10,30,100,20250101,"});
  // Without the size row of 403 this bed would get 404, which does have a size. The refusal shows
  // that one unsized top candidate is enough to stop the choice.
  run({"403 sized for 10 to 30 days only", "K35.8", "", "A16.18.009", "", 30, 0, 1, 6, 1130, -1,
       {2106, 2104, 2105}});
  // An ASSERT, not an EXPECT, because the next line reads the second entry and must not run on a
  // shorter list.
  ASSERT_EQ(rc::AERR.size(), 3u);
  EXPECT_EQ(rc::AERR[1].detail, "Ksg=403");
}

// The sums step prices every KSG bed it reaches, whatever the grouper's group: a bed whose stated
// group is not the grouper's carries the statement check's code and never reaches it.
TEST_F(Grouper, SumsPriceTheStatedGroup) {
  // The list of skipped steps is global. It is emptied here so that the check after the loop sees
  // this test's calls only, and again at the end for the tests that follow.
  chk::clearSkipped();
  // 405 is the case where the grouper agrees with the stated group, and 0 the case where it has
  // set none. Both must give the same sum.
  for (int mine : {405, 0}) {
    SCOPED_TRACE(mine);
    const plat::Date post = d(2025, 3, 1);
    chk::CheckEnv& e = bench_.load({staytest::bed(
        "G1", post, post + 6,
        {{"KSG", 405}, {"KPG", 10}, {"MYKSG", mine}, {"TARIF", 25000.0}, {"PR", 100}, {"KZ", 1.5},
         {"KOEF_UP", 1.0}, {"KOEF_U", 1.0}, {"KOEFD", 1.0}, {"BED_STAT", 6}})});
    bench_.rcx.NVID = 2;
    bench_.rcx.CYEARMONTH = "202503";
    e.call("PCALSUMSRC");
    // 25000 times the weight 1.5 at 100 percent, with the other coefficients at 1, is 37500. The
    // weight is the bed's own KZ.
    EXPECT_DOUBLE_EQ(e.rec.area().get("SUMMA").number(), 37500.0);
  }
  EXPECT_EQ(chk::notBuiltText().find("PCHKPG_KSG"), std::string::npos);
  chk::clearSkipped();
}

// The top candidates of a bed that the patient left by transfer (result 0) are sized as paid in
// full: a combination of result 0 that asks for the full payment flag fits them, one that asks for
// the part flag does not.
TEST_F(Grouper, TopCandidatesAreSizedAsPaidInFull) {
  struct Case {
    const char* name;
    const char* combination;  // SIZECMB row of result 0
    int expected;
    std::vector<int> codes;
  };
  // The combinations differ in the payment flag alone. The bed built by run() carries no
  // KSG_OPLAT, so the flag they are tested against is the one the sizing assumes for a candidate.
  const std::vector<Case> cases = {
      {"full payment asked", "0,1,0,0,0,1,{KSG_OPLAT=2},20250101,", 414, {}},
      {"any flag but 1 reads as full payment", "0,1,0,0,0,1,{KSG_OPLAT=3},20250101,", 414, {}},
      {"part payment asked", "0,1,0,0,0,1,{KSG_OPLAT=1},20250101,", -1, {2106, 2104, 2105}},
  };
  for (const Case& c : cases) {
    // Replaces the general row for result 101, so the combination under test is the only one there
    // is. SZTAR keeps the unlimited size 1 from SetUp.
    su::workspace().close("SIZECMB");
    t_.open("SIZECMB", {c.combination});
    // The two candidates, 413 and 414, weigh 0.80 each, and the one with a service wins once both
    // have a size. Without a fitting combination the codes are the same three as for a candidate
    // whose length of stay does not fit.
    Row row{c.name, "J06.9", "", "A11.08.004", "", 30, 0, 1, 6, 1130, c.expected, c.codes};
    // Set by name because rslt stands last in Row, behind the optional texts. run() copies it to
    // ISHOD as well.
    row.rslt = 0;
    run(row);
  }
}

// A bed on a transfer bed of an April 2025 stay, grouped with the size combination of result 0
// that asks for the full payment, keeps the group it states and is priced on it.
TEST_F(Grouper, TransferBedGroupedAndPriced) {
  su::workspace().close("SIZECMB");
  // The first row fits the transfer bed, with result 0 and full payment, and the second the
  // closing bed with result 101.
  t_.open("SIZECMB", {"0,1,0,0,0,1,{KSG_OPLAT=2},20250101,", "0,1,0,101,0,1,,20250101,"});
  const plat::Date post = d(2025, 4, 1);
  // The second bed starts on the day the first one ends, which makes the first a transfer within
  // one stay. Only the first bed is grouped and priced here.
  chk::CheckEnv& e = bench_.load(
      {staytest::bed("G1", post, post + 6,
                     {{"COD_MKB", "J06.9"}, {"MEDUS_ID", "A11.08.004"}, {"DATE", d(1990, 1, 1)},
                      {"SEX", 1}, {"BED_STAT", 6}, {"COD_SPEC", 1130}, {"RSLT", 0}, {"KSG", 414},
                      {"KPG", 21}, {"TARIF", 25000.0}, {"PR", 100}, {"KZ", 0.8}, {"KOEF_UP", 1.0},
                      {"KOEF_U", 1.0}, {"KOEFD", 1.0}, {"KSG_OPLAT", 2}}),
       staytest::bed("G2", post + 6, post + 9,
                     {{"COD_MKB", "J06.9"}, {"DATE", d(1990, 1, 1)}, {"SEX", 1}, {"BED_STAT", 3},
                      {"COD_SPEC", 1130}, {"RSLT", 101}, {"ISHOD", 101}, {"KSG", 413}})});
  bench_.rcx = chk::ReceiveContext{};
  bench_.rcx.NVID = 2;
  // April is the month of the bed's end, 2025-04-07, and caseMonth below has to agree with it.
  bench_.rcx.CYEARMONTH = "202504";
  bench_.rcx.mo = 2;
  bench_.rx = chk::RecordContext{};
  bench_.rx.DDATE_END = post + 6;
  bench_.rx.caseMonth = "202504";
  bench_.rx.CMEDUS_IDSRC = "A11.08.004";
  bench_.rx.LKSG = true;
  rc::AERR.clear();
  EXPECT_EQ(pay::FKSG2020(e, 1), 414);
  EXPECT_TRUE(rc::AERR.empty()) << testsupport::CheckBench::entriesText(rc::AERR);
  plat::db::WorkArea& src = e.rec.area();
  EXPECT_EQ(int(src.get("MYKSG").number()), 414);
  // Runs on the same environment after the grouping, so the pricing meets the record as the
  // grouper left it, with MYKSG already set.
  e.call("PCALSUMSRC");
  // the base rate times the weight, at the full percent
  EXPECT_DOUBLE_EQ(src.get("SUMMA").number(), 25000.0 * 0.8);
  // The same 20000 as SUMMA, since each coefficient on the bed is 1.
  EXPECT_DOUBLE_EQ(src.get("SUM_K").number(), 25000.0 * 0.8);
}

// Of two top candidates with the same sum to the kopeck, the heavier wins even when the weights
// agree in three decimals and the lighter has a service.
TEST_F(Grouper, WeightsCompareInFiveDecimals) {
  // The base rate of 25000 would give 30860.00 against 30852.50, and the sum alone would decide.
  // At a rate of 1.00 both sums round to 1.23 and the choice falls to the weights. Compared in
  // three decimals they would tie at 1.234, and the service would bring 416 instead of 415.
  su::workspace().close("KSG_BS");
  t_.open("KSG_BS", {"1,0,1.00,0,0,20250101,"});
  // sums 1.00 x 1.2344 and 1.00 x 1.2341, both 1.23 to the kopeck
  run({"heavier diagnosis group", "N20.0", "", "A16.28.001", "", 40, 0, 1, 6, 1130, 415, {}});
}

// The priority rules and the choice by case sum over a grouping table of each case's own: the
// groups (number, weight, wage share, managerial coefficient, parameters) and the map rows that
// lead to them.
class GrouperRules : public Grouper {
 protected:
  // The name must have its profile number in the third and fourth characters, as in "st04.501",
  // because run() cuts the profile column from there.
  struct Group {
    int ksg;
    std::string num2;
    double kz;
    double dzp = 0, koefUp = 1;
    std::string param = {};
  };
  struct MapRow {
    std::string service, diag, crit;
    int ksg;
  };
  // Filled by position, with the members after the expected group optional. The expected group, or
  // the first group when a refusal is expected, is also the one the bed states.
  struct Case {
    std::string name;
    std::vector<Group> groups;
    std::vector<MapRow> map;
    std::string mkb, services, crit;
    int expected;
    plat::Date post = d(2025, 3, 1);
    // Called after the bed is loaded and the contexts are reset, so what it sets is still in place
    // when the grouper runs.
    std::function<void(chk::CheckEnv&)> setup = {};
    std::vector<std::string> sizes = {};  // SIZECMB rows besides the rows of any group
    int days = 6, rslt = 101;
  };

  // Hides the run() of the base fixture, so a braced list in the tests of this class is read as a
  // Case. The tables are replaced for each case, while SPECIAL, KSG_SEL, USLUGI, KOEF and LPU stay
  // as SetUp opened them.
  void run(const Case& c) {
    SCOPED_TRACE(c.name);
    for (const char* t : {"KSG", "KSG_MAP", "KSG_SPC", "KSG_BS", "SIZECMB", "SZTAR"})
      su::workspace().close(t);
    std::vector<std::string> ksg, map;
    for (const Group& g : c.groups) {
      // The one coefficient of the case fills both coefficient columns. The start date of 2020
      // keeps the rows in force for the cases of May 2024 too.
      std::ostringstream o;
      o << "1," << g.num2.substr(2, 2) << "," << g.ksg << "," << g.num2 << "," << g.num2
        << std::string(",Группа,13,"_utf8) << g.kz << "," << g.koefUp << "," << g.koefUp << ","
        << g.dzp << "," << g.param << ",20200101,";
      ksg.push_back(o.str());
    }
    int id = 0;
    for (const MapRow& m : c.map) {
      std::string num2;
      // Takes the group's name from the case, so the map and the group table cannot disagree. A
      // map row whose number is not among the groups gets a blank name.
      for (const Group& g : c.groups)
        if (g.ksg == m.ksg) num2 = g.num2;
      // {"", "K80.1", "irs1", 502} as the second row becomes
      // "1,,K80.1,,,,,,irs1,,502,st04.502,2,20200101,". The blanks between diagnosis and criterion
      // leave secondary diagnoses, age, sex and length without a condition.
      map.push_back("1," + m.service + "," + m.diag + ",,,,,," + m.crit + ",," + std::to_string(m.ksg) +
                    "," + num2 + "," + std::to_string(++id) + ",20200101,");
    }
    t_.open("KSG", ksg);
    t_.open("KSG_MAP", map);
    t_.open("KSG_SPC", {"1130,1,0,0,20200101,"});
    t_.open("KSG_BS", {"1,0,25000.00,0,0,20200101,"});
    std::vector<std::string> sizes = c.sizes;
    // The general row for any group comes after the case's own rows. Its result column lists 1 and
    // 101, and is quoted because the comma inside would otherwise split it into two columns.
    sizes.push_back("0,1,0,\"1,101\",0,1,,20200101,");
    t_.open("SIZECMB", sizes);
    // Size 2 pays half. It takes effect only where a case adds a combination that names it, as
    // CandidateSums does.
    t_.open("SZTAR", {"1,0,0,100,20200101,", "2,0,0,50,20200101,"});
    const int days = c.days;
    chk::CheckEnv& e = bench_.load({staytest::bed(
        "G1", c.post, c.post + days,
        {{"COD_MKB", c.mkb}, {"MEDUS_ID", c.services}, {"CRIT_EX", c.crit}, {"DATE", d(1980, 1, 1)},
         {"SEX", 1}, {"BED_STAT", days}, {"COD_SPEC", 1130}, {"RSLT", c.rslt}, {"ISHOD", c.rslt},
         {"KSG", c.expected > 0 ? c.expected : c.groups.front().ksg}})});
    bench_.rcx = chk::ReceiveContext{};
    bench_.rcx.NVID = 2;
    // Derived from the day the bed ends, so a case of May 2024 is grouped under the rules of its
    // own month.
    bench_.rcx.CYEARMONTH = chk::yearMonth(c.post + days);
    bench_.rcx.mo = 2;
    // A setup function may write to the totals, as additionalBed does, so they are reset for each
    // case along with the two contexts.
    bench_.totals = chk::ReceiveTotals{};
    bench_.rx = chk::RecordContext{};
    bench_.rx.DDATE_END = c.post + days;
    bench_.rx.caseMonth = bench_.rcx.CYEARMONTH;
    bench_.rx.CMEDUS_IDSRC = c.services;
    bench_.rx.LKSG = true;
    if (c.setup) c.setup(e);
    rc::AERR.clear();
    rc::CERREDIT.clear();
    EXPECT_EQ(pay::FKSG2020(e, 1), c.expected) << testsupport::CheckBench::entriesText(rc::AERR);
  }
};

// Each case sets two candidates of weight 3.0 and 1.0 against each other, 75000 against 25000 at
// the base rate. Where the lighter group is expected, a priority rule must have acted. Where the
// heavier one is, a condition of the rule is missing and the sum decides.
TEST_F(GrouperRules, PriorityRules) {
  auto additionalBed = [](chk::CheckEnv& e) {
    e.totals.ABED_DOP = Value::array({Value::array({Value(1)})});
  };
  // Works on a copy of the case and sets days and result by name, which saves spelling out the
  // optional members before them. The general size row admits result 1 for these beds.
  auto shortBed = [](Case c) {
    c.days = 3;
    c.rslt = 1;
    return c;
  };
  // The returned function captures by value because it is called later, from run(), when the
  // arguments here are gone. The criterion is kept as a pointer, so it must be a string literal or
  // outlive the case.
  auto drugModeOfCriterion = [](const char* crit, int mode) {
    return [=](chk::CheckEnv& e) {
      e.rx.ACRIT_MODE = Value::array({Value::array({Value(crit), Value(mode)})});
    };
  };
  // Read neighbouring cases as pairs that differ in one condition. With st36.012, the criterion
  // gem1 gives 509 and it1 gives 508. With the gsh criterion, changing the drug mode, the group's
  // DRUG_MODE parameter or the length of stay each brings back 501.
  const std::vector<Case> cases = {
      // 2, 3: the criterion of an additional-payment bed
      {"irs criterion on an additional-payment bed",
       {{501, "st04.501", 3.0}, {502, "st04.502", 1.0}},
       {{"", "K80.1", "", 501}, {"", "K80.1", "irs1", 502}}, "K80.1", "", "irs1", 502,
       d(2025, 3, 1), additionalBed},
      {"irs criterion on an ordinary bed: the heavier",
       {{501, "st04.501", 3.0}, {502, "st04.502", 1.0}},
       {{"", "K80.1", "", 501}, {"", "K80.1", "irs1", 502}}, "K80.1", "", "irs1", 501},
      {"amt criterion on an additional-payment bed",
       {{501, "st04.501", 3.0}, {502, "st04.502", 1.0}},
       {{"", "K80.1", "", 501}, {"", "K80.1", "amt1", 502}}, "K80.1", "", "amt1", 502,
       d(2025, 3, 1), additionalBed},
      // 1, 4: a short single bed of result 1 with a gsh criterion in drug-therapy mode 1
      shortBed({"gsh criterion in drug mode 1",
                {{501, "st04.501", 3.0}, {502, "st04.502", 1.0, 0, 1, "{DRUG_MODE}"}},
                {{"", "K80.1", "", 501}, {"", "K80.1", "gsh1", 502}}, "K80.1", "", "gsh1", 502,
                d(2025, 3, 1), drugModeOfCriterion("gsh1", 1)}),
      shortBed({"gsh criterion in drug mode 2: the heavier",
                {{501, "st04.501", 3.0}, {502, "st04.502", 1.0, 0, 1, "{DRUG_MODE}"}},
                {{"", "K80.1", "", 501}, {"", "K80.1", "gsh1", 502}}, "K80.1", "", "gsh1", 501,
                d(2025, 3, 1), drugModeOfCriterion("gsh1", 2)}),
      shortBed({"gsh criterion of a group without drug modes: the heavier",
                {{501, "st04.501", 3.0}, {502, "st04.502", 1.0}},
                {{"", "K80.1", "", 501}, {"", "K80.1", "gsh1", 502}}, "K80.1", "", "gsh1", 501,
                d(2025, 3, 1), drugModeOfCriterion("gsh1", 1)}),
      {"gsh criterion in drug mode 1 on a bed of 6 days: the heavier",
       {{501, "st04.501", 3.0}, {502, "st04.502", 1.0, 0, 1, "{DRUG_MODE}"}},
       {{"", "K80.1", "", 501}, {"", "K80.1", "gsh1", 502}}, "K80.1", "", "gsh1", 501,
       d(2025, 3, 1), drugModeOfCriterion("gsh1", 1)},
      // 5: oncology from 2025
      {"a st19 group before a heavier other group",
       {{501, "st04.501", 3.0}, {502, "st19.502", 1.0}},
       {{"", "C50.9", "", 501}, {"", "C50.9", "it1", 502}}, "C50.9", "", "it1", 502},
      {"a st19 group beside a st08 group is dropped",
       {{502, "st19.502", 3.0}, {503, "st08.503", 1.0}},
       {{"", "C50.9", "", 502}, {"", "C50.9", "it1", 503}}, "C50.9", "", "it1", 503},
      {"a st19 group beside st27.014 is dropped",
       {{502, "st19.502", 3.0}, {504, "st27.014", 1.0}},
       {{"", "C50.9", "", 502}, {"", "C50.9", "it1", 504}}, "C50.9", "", "it1", 504},
      {"a port group beside a service-only candidate of its service is dropped",
       {{505, "st10.505", 1.0}, {502, "st19.502", 3.0, 0, 1, "{HIR_PORT=1}"}},
       {{"A16.20.032", "C50.9", "", 502}, {"A16.20.032", "", "", 505}}, "C50.9", "A16.20.032", "", 505},
      {"before 2025 a st19 group is preferred without a st08 group",
       {{501, "st04.501", 3.0}, {502, "st19.502", 1.0}},
       {{"", "C50.9", "", 501}, {"", "C50.9", "it1", 502}}, "C50.9", "", "it1", 502, d(2024, 5, 1)},
      {"before 2025 a st19 group beside a st08 group is not preferred",
       {{501, "st08.501", 3.0}, {502, "st19.502", 1.0}},
       {{"", "C50.9", "", 501}, {"", "C50.9", "it1", 502}}, "C50.9", "", "it1", 501, d(2024, 5, 1)},
      // 7: a diagnosis group without criterion against a diagnosis with a sh or gem criterion
      {"st19.090 without criterion beside a sh criterion",
       {{506, "st19.090", 3.0}, {507, "st19.507", 1.0}},
       {{"", "C50.9", "", 506}, {"", "C50.9", "sh001", 507}}, "C50.9", "", "sh001", 507},
      {"st36.012 without criterion beside a gem criterion",
       {{508, "st36.012", 3.0}, {509, "st36.509", 1.0}},
       {{"", "C50.9", "", 508}, {"", "C50.9", "gem1", 509}}, "C50.9", "", "gem1", 509},
      {"st36.012 beside another criterion keeps its weight",
       {{508, "st36.012", 3.0}, {509, "st36.509", 1.0}},
       {{"", "C50.9", "", 508}, {"", "C50.9", "it1", 509}}, "C50.9", "", "it1", 508},
      // 8: st36.002 against the same diagnosis with the service and a bt criterion
      {"st36.002 beside the bt criterion of the service",
       {{510, "st36.002", 3.0}, {511, "st36.511", 1.0}},
       {{"", "D69.3", "", 510}, {"A25.24.001.002", "D69.3", "bt1", 511}}, "D69.3", "A25.24.001.002",
       "bt1", 511},
      {"st36.002 beside another criterion of the service",
       {{510, "st36.002", 3.0}, {511, "st36.511", 1.0}},
       {{"", "D69.3", "", 510}, {"A25.24.001.002", "D69.3", "it1", 511}}, "D69.3", "A25.24.001.002",
       "it1", 510},
  };
  for (const Case& c : cases) run(c);
}

// The choice among top candidates by the case sum: the weight times the managerial coefficient,
// or with a wage share only the rest of the tariff scaled, and the tariff size of the group.
TEST_F(GrouperRules, CandidateSums) {
  // Must equal the base rate that run() puts into KSG_BS, or the expected sums would rest on
  // another tariff.
  const double bs = 25000;
  struct Sum {
    double kz, dzp, up;
    int pr;
  };
  // the sums the fund works out for a candidate (no level or differentiation coefficient applies)
  auto sum = [&](const Sum& s) {
    const double p = s.pr / 100.0;
    // Without a wage share the coefficient scales the whole sum. With one, it scales the share
    // alone: weight 1.5, share 0.6 and coefficient 0.5 give 25000 x 1.5 x (0.4 + 0.3) = 26250,
    // where the plain formula gives 18750.
    const double v = s.dzp == 0 ? bs * s.kz * s.up * p : bs * s.kz * ((1 - s.dzp) + s.dzp * s.up) * p;
    // Rounded to the kopeck, the precision at which candidates are compared.
    return std::round(v * 100) / 100;
  };
  struct Row {
    const char* name;
    Sum a, b;  // groups 601 (diagnosis alone) and 602 (diagnosis and criterion)
  };
  // Group 601 stands at 25000 in each row, and 602 comes to 37500, 18750, 26250, 18750 and 21150
  // in turn. So 602 is expected in the first and third rows and 601 in the others, though 602 is
  // the heavier throughout.
  const Row rows[] = {
      {"the heavier at equal coefficients", {1.0, 0, 1, 100}, {1.5, 0, 1, 100}},
      {"a managerial coefficient halves the heavier", {1.0, 0, 1, 100}, {1.5, 0, 0.5, 100}},
      {"a wage share spares the rest of the tariff", {1.0, 0, 1, 100}, {1.5, 0.6, 0.5, 100}},
      {"half the tariff for the heavier group", {1.0, 0, 1, 100}, {1.5, 0, 1, 50}},
      {"a wage share at half the tariff", {1.0, 0, 1, 100}, {1.8, 0.6, 0.9, 50}},
  };
  // the month's coefficient set holds no row: the level and differentiation coefficients are 1
  rc::AKOEFF = {{"202503", {}}};
  for (const Row& r : rows) {
    const int want = sum(r.a) > sum(r.b) ? 601 : 602;
    std::vector<std::string> sizes;
    // Half tariff is reached by giving 602 a combination of its own with size 2. This is looked at
    // for the second group only, so the percent of the first must stay 100.
    if (r.b.pr == 50) sizes.push_back("0,1,602,101,0,2,,20200101,");
    run({r.name,
         {{601, "st04.601", r.a.kz, r.a.dzp, r.a.up}, {602, "st04.602", r.b.kz, r.b.dzp, r.b.up}},
         {{"", "K80.1", "", 601}, {"", "K80.1", "it1", 602}},
         "K80.1",
         "",
         "it1",
         want,
         d(2025, 3, 1),
         {},
         sizes});
  }
  // The coefficient set is global and would otherwise stay in force for the tests that run after
  // this one.
  rc::AKOEFF.clear();
}

}  // namespace
