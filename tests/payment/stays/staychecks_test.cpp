// tests/payment/stays/staychecks_test.cpp: the checks of the beds a hospital stay holds:
// reanimation beds, high-tech beds, beds above the base programme, antimicrobial-therapy and
// immunisation beds, dialysis and voice specialities, each on the record it names.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "checks/harness.hpp"
#include "payment/stays.hpp"
#include "platform/text/literal.hpp"
#include "tests/payment/stays/stayfixture.hpp"

using namespace plat::text::literals;
using paytest::d;
using paytest::Fields;
using plat::Value;
using staytest::bed;

namespace {

// What a record of the stay gets: "code detail" entries.
using Found = std::map<long, std::vector<std::string>>;
// An expected entry, from UTF-8 or CP866 text.
struct Entry {
  std::string text;
  Entry(const char* t) : text(t) {}
  // Takes texts put together at run time, such as "2154" + rean3hi, which neither of the other
  // constructors would accept without a second conversion.
  Entry(std::string t) : text(std::move(t)) {}
  Entry(std::string_view t) : text(t) {}
};
using Want = std::map<long, std::vector<Entry>>;

// Where a single-record check could be called once, the stay step has to see the beds of the whole
// stay. The fixture therefore loads all beds of a row, walks through them in file order and
// collects the entries by record number, so a test can say which bed an error must stand on.
class StayChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The parameters in braces decide which rules a bed can meet: 1170 is a pathology speciality
    // for the immunisation rows, 1180 a reanimation one, 1190 has no profile group, and 1200 and
    // 1210 stand for kinds 3 and 5 above the base programme. 1130 and 1140 have no parameters and
    // serve as two ordinary specialities.
    t_.open("SPECIAL", {"1130,Хирургия,1,0,,0,0,0,0,К ,0"_utf8, "1140,Терапия,1,0,,0,0,0,0,К ,0"_utf8,
                        "1170,Гинекология,1,0,{PATHOLOGY=1},0,0,0,0,К ,0"_utf8,
                        "1180,Реанимация,1,0,{REANIM=1},0,0,0,0,К ,0"_utf8,
                        "1190,Сверх программы,1,0,{KPG=0},0,0,0,0,К ,0"_utf8,
                        "1200,Сверх БП вида 3,1,0,{OVER_BASE=3},0,0,0,0,К ,0"_utf8,
                        "1210,Сверх БП вида 5,1,0,{OVER_BASE=5},0,0,0,0,К ,0"_utf8,
                        "1220,Терапия дневная,2,0,,0,0,0,0,Д ,0"_utf8});
    // The groups are valid from 01.01.2022 with no end, so the same codes serve rows from 2022-09
    // to 2025-04. {REAN2=1} marks 450 and 5 as reanimation groups for two beds. The empty
    // parameters of 411 are what the expected text "Param_Ex(KSG)=<>" shows.
    t_.open("KSG", {"1,20,411,st20.011,st20.011,Группа,13,0.60,1,1,0,,20220101,"_utf8,
                    "1,10,403,st10.003,st10.003,Группа,13,0.95,1,1,0,,20220101,"_utf8,
                    "1,4,450,st04.050,st04.050,Группа,13,1.80,1,1,0,{REAN2=1},20220101,"_utf8,
                    "1,36,460,st36.025,st36.025,Группа,13,0.30,1,1,0,,20220101,"_utf8,
                    "1,36,470,st36.014,st36.014,Группа,13,0.40,1,1,0,,20220101,"_utf8,
                    "1,19,490,st19.090,st19.090,Группа,13,2.10,1,1,0,,20220101,"_utf8,
                    "1,36,471,st36.015,st36.015,Группа,13,0.40,1,1,0,,20220101,"_utf8,
                    "1,1,5,st01.005,st01.005,Группа,13,0.50,1,1,0,{REAN2=1},20220101,"_utf8,
                    "2,19,495,ds19.063,ds19.063,Группа,13,2.00,1,1,0,,20220101,"_utf8,
                    "2,20,421,ds20.001,ds20.001,Группа,13,0.95,1,1,0,,20220101,"_utf8,
                    "2,36,496,ds36.012,ds36.012,Группа,13,0.30,1,1,0,,20220101,"_utf8});
    t_.open("USLUGI");
    t_.open("MKB", {"I10,Гипертония,9,20000101,,,,,,"_utf8, "K35.8,Аппендицит,11,20000101,,,,,,"_utf8});
    t_.open("KOEF");
    t_.open("EXCLIST");
    t_.open("KSG_BS", {"1,0,25000.00,0,0,20220101,"});
    // The inner quotes keep "0,101" together as one column in spite of its comma.
    t_.open("SIZECMB", {"0,1,0,\"0,101\",0,1,,20220101,", "0,2,0,\"0,101\",0,1,,20220101,",
                        "3,1,0,\"0,101\",0,1,,20220101,", "5,1,0,\"0,101\",0,1,,20220101,"});
    t_.open("SZTAR", {"1,0,0,100,20220101,"});
  }

  struct Row {
    std::string name;
    // The receive month as YYYYMM. run() sets no case month, so rows keep their bed dates in this
    // same month, whichever of the two months a row's name speaks of.
    std::string rm;
    std::vector<Fields> beds;
    // Keyed by record number, counted from 1. A record that is not named here must get no entry at
    // all.
    Want want;
    // dial sets rx.LDIAL, voice gives the speciality the parameter {VOICE=1}, and noDate leaves
    // the date of care empty.
    bool dial = false, voice = false, noDate = false;
    // Has to be set along with the bed fields of a day stay: run() passes this number on and does
    // not derive it from PURPOSE.
    int stayType = 1;        // 2 a day stay
    plat::Value dops = {};   // the additional-payment beds the earlier steps registered
  };

  // Every record of the stay in file order through the stay step, as the record loop runs it.
  Found run(const Row& r) {
    // A copy, because the admission and discharge dates are rewritten below while the row itself
    // is const.
    std::vector<Fields> recs = r.beds;
    plat::Date post, vip;
    for (const auto& f : recs)
      for (const auto& [n, v] : f) {
        // Finds the stay's limits from its beds, whatever their order. With beds of 1-5, 1-31 and
        // 25-30 May the stay runs from 1 to 31 May, although the last record ends on the 30th. The
        // empty() test lets the first date in; the comparison for vip relies on an empty date
        // being below a real one.
        if (n == "DATE_BEG" && (post.empty() || v.date() < post)) post = v.date();
        if (n == "DATE_END" && v.date() > vip) vip = v.date();
      }
    for (auto& f : recs)
      for (auto& [n, v] : f) {
        // Puts the stay's limits on each record, so rows give bed dates alone. A field is replaced
        // where the bed has it and is not added where it is missing.
        if (n == "DATE_VIPIS") v = Value(vip);
        if (n == "DATE_POST") v = Value(post);
      }
    chk::CheckEnv& e = bench_.load(recs);
    // Works on the records just loaded, so it has to follow load() and come before the walk
    // through the beds.
    staytest::chainOrders(e.rec.area(), bench_.dir());
    bench_.rcx = chk::ReceiveContext{};
    bench_.rcx.NVID = 2;
    bench_.rcx.CYEARMONTH = r.rm;
    // Reset once per stay and not per record, since totals carry what belongs to the stay as a
    // whole. The record context, by contrast, is made new for each bed inside the loop.
    bench_.totals = chk::ReceiveTotals{};
    // A row without dops holds an empty Value, which is no array, and so keeps the fresh totals as
    // they are.
    if (r.dops.isArray()) bench_.totals.ABED_DOP = r.dops;
    Found got;
    for (long n = 1; n <= long(recs.size()); ++n) {
      bench_.goTo(n);
      bench_.rx = chk::RecordContext{};
      // DATE_VIPIS was made equal on all beds above, so each record is checked under the stay's
      // discharge date. Without the date nothing is expected, even for a row that also sets dial
      // and voice and would otherwise get 621 and 676.
      if (!r.noDate) bench_.rx.DDATE_END = e.rec.date("DATE_VIPIS");
      bench_.rx.stayType = r.stayType;
      bench_.rx.LDIAL = r.dial;
      if (r.voice) bench_.rx.CPARAM_EX = "{VOICE=1}";
      // Cleared for each record, so that an entry is booked on the bed that was current when the
      // step added it.
      rc::AERR.clear();
      e.call("PCHECKSTAC", {r.stayType});
      // The key comes into being with its first entry, so a bed without errors leaves no key in
      // the result. An entry with no detail keeps the blank after its code, hence expected texts
      // such as "2153 ".
      for (const auto& x : rc::AERR) got[n].push_back(std::to_string(x.code) + " " + x.detail);
    }
    return got;
  }
  // Each row run through the stay step against what its records must get.
  void expectRows(const std::vector<Row>& rows);

  paytest::PayTables t_;
  testsupport::CheckBench bench_{staytest::fields()};
};

// Both sides are compared as one text with a line per entry, such as "#1: 2153 ". A record with an
// empty list and a record that is absent look the same this way, and a failure prints readable
// lines. The order of entries within a record still counts.
std::string show(const Found& f) {
  std::string s;
  for (const auto& [n, v] : f)
    for (const auto& x : v) s += "#" + std::to_string(n) + ": " + x + "\n";
  return s;
}

// Lets the rows nest calls without the namespace. The outer fields win: with(with(imm, out),
// {{"KSG", 411}}) has group 411, although imm states 460.
Fields with(Fields f, const Fields& more) { return paytest::with(std::move(f), more); }

// Runs the rows one after another and names the current one in a failure. Expected texts are
// turned into the same map type as the result, so that show() can print both alike.
void StayChecks::expectRows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Found got = run(r);
    Found want;
    for (const auto& [n, v] : r.want)
      for (const Entry& x : v) want[n].push_back(x.text);
    EXPECT_EQ(show(got), show(want));
  }
}

// Most rows come in neighbouring pairs that differ in one respect, such as the diagnosis, the
// month or the result, so that a failure points to the rule concerned. Change both sides of a pair
// together.
TEST_F(StayChecks, BedsOfTheStayAgainstThePaymentRules) {
  // The closing result and outcome; rows put them on the bed that ends the case, as the earlier
  // beds lead on to another one.
  const Fields out = {{"ISHOD", 101}, {"RSLT", 101}};
  // PLACE 14 is what makes a bed count as a reanimation bed in these rows; the speciality plays no
  // part in that.
  const Fields rean = {{"PLACE", 14}};
  // A bed that names no COD_MKB keeps the one bed() gives it, which the rows treat as another
  // diagnosis than I10. Adding or leaving out i10 is thus how a row makes diagnoses differ or
  // agree.
  const Fields i10 = {{"COD_MKB", "I10"}, {"KSG", 411}};
  auto b = [](const char* g, plat::Date beg, plat::Date end, Fields more) {
    return bed(g, beg, end, std::move(more));
  };
  // The two texts differ by the high-tech beds being left out of the count too, which holds for
  // the rows of 2024-08 but not for the one of 2024-01. The count is padded to two places, hence
  // the double blank before 3.
  const std::string rean3hi = std::string(" (в движении  3 реанимационные койки (исключены койки доп.оплаты и "
                              "койки по ВМП))"_cp);
  const std::string rean3(" (в движении  3 реанимационные койки (исключены койки доп.оплаты))"_cp);
  // An immunisation bed is put together from a pathology speciality, group 460 (st36.025) and
  // Z25.8 as the second diagnosis; the row below overrides the group to turn the same fields into
  // the main bed.
  const Fields imm = {{"COD_SPEC", 1170}, {"KSG", 460}, {"COD_MKB", "I10"}, {"COD_MKB1", "Z25.8"}};
  // Three reanimation beds give 2154 on each of them when an ordinary bed follows. Two of one
  // diagnosis give 2153 on the first alone if both groups are for two beds, and nothing if one is.
  // In the immunisation row the beds end on 5 May and begin on 25 May, 20 days apart, both inside
  // main bed G2 of 1-31 May. The lone therapy bed shows that order matters: 1836 comes before
  // 1835.
  const std::vector<Row> rows = {
      {"three reanimation beds and an ordinary one, case month 2024-08",
       "202408",
       {b("G1", d(2024, 8, 1), d(2024, 8, 3), with(i10, rean)),
        b("G2", d(2024, 8, 3), d(2024, 8, 5), with(with(i10, rean), {{"COD_SPEC", 1140}})),
        b("G3", d(2024, 8, 5), d(2024, 8, 7), with(i10, {{"PLACE", 14}, {"COD_MKB", "K35.8"}})),
        b("G4", d(2024, 8, 7), d(2024, 8, 15), with(i10, out))},
       {{1, {"2154" + rean3hi}}, {2, {"2154" + rean3hi}}, {3, {"2154" + rean3hi}}}},
      {"three reanimation beds only, receive month 2024-01",
       "202401",
       {b("G1", d(2024, 1, 1), d(2024, 1, 3), with(i10, rean)),
        b("G2", d(2024, 1, 3), d(2024, 1, 5), with(with(i10, rean), {{"COD_SPEC", 1140}})),
        b("G3", d(2024, 1, 5), d(2024, 1, 7), with(with(i10, rean), out))},
       {{1, {"1940" + rean3}}, {2, {"1940" + rean3}}, {3, {"1940" + rean3}}}},
      {"three reanimation beds only, receive month 2022-12",
       "202212",
       {b("G1", d(2022, 12, 1), d(2022, 12, 3), with(i10, rean)),
        b("G2", d(2022, 12, 3), d(2022, 12, 5), with(with(i10, rean), {{"COD_SPEC", 1140}})),
        b("G3", d(2022, 12, 5), d(2022, 12, 7), with(with(i10, rean), out))},
       {{1, {"1603 (в движении  3 реанимационные койки)"_cp}},
        {2, {"1603 (в движении  3 реанимационные койки)"_cp}},
        {3, {"1603 (в движении  3 реанимационные койки)"_cp}}}},
      {"two reanimation beds of one diagnosis, both groups for two",
       "202408",
       {b("G1", d(2024, 8, 1), d(2024, 8, 3), {{"PLACE", 14}, {"KSG", 450}}),
        b("G2", d(2024, 8, 3), d(2024, 8, 6), with(out, {{"PLACE", 14}, {"KSG", 450}, {"COD_SPEC", 1140}}))},
       {{1, {"2153 "}}}},
      {"two reanimation beds of one diagnosis, one group for two",
       "202408",
       {b("G1", d(2024, 8, 1), d(2024, 8, 3), {{"PLACE", 14}, {"KSG", 450}}),
        b("G2", d(2024, 8, 3), d(2024, 8, 6), with(out, {{"PLACE", 14}, {"KSG", 411}, {"COD_SPEC", 1140}}))},
       {}},
      {"two reanimation beds of different diagnoses",
       "202408",
       {b("G1", d(2024, 8, 1), d(2024, 8, 3), {{"PLACE", 14}, {"KSG", 450}}),
        b("G2", d(2024, 8, 3), d(2024, 8, 6), with(with(out, i10), rean))},
       {{1, {"2152 "}}, {2, {"2152 "}}}},
      {"a reanimation bed without parameters beside a bed of another diagnosis",
       "202504",
       {b("G1", d(2025, 4, 1), d(2025, 4, 3), with(i10, rean)),
        b("G2", d(2025, 4, 3), d(2025, 4, 10), with(out, {{"KSG", 403}}))},
       {{1, {"2155 (Param_Ex(KSG)=<>)", "2156 "}}}},
      {"a reanimation bed for two beside a bed of its diagnosis",
       "202504",
       {b("G1", d(2025, 4, 1), d(2025, 4, 3), {{"PLACE", 14}, {"KSG", 450}}),
        b("G2", d(2025, 4, 3), d(2025, 4, 10), with(out, {{"KSG", 403}}))},
       {}},
      {"two immunisation beds 20 days apart of one main bed",
       "202405",
       {b("G1", d(2024, 5, 1), d(2024, 5, 5), imm),
        b("G2", d(2024, 5, 1), d(2024, 5, 31), with(with(imm, out), {{"KSG", 411}})),
        b("G3", d(2024, 5, 25), d(2024, 5, 30), imm)},
       {{1, {"2079 (#     1 G1, период 01.05.2024-05.05.2024, #     3 G3, период "
             "25.05.2024-30.05.2024)"_cp}}}},
      {"a high-tech stay in reanimation, result 5",
       "202405",
       {b("G1", d(2024, 5, 1), d(2024, 5, 10), {{"PLACE", 14}, {"HMP_ID", 7}, {"ISHOD", 101}, {"RSLT", 5}})},
       {}},
      {"a high-tech stay in reanimation, result 1",
       "202405",
       {b("G1", d(2024, 5, 1), d(2024, 5, 10), {{"PLACE", 14}, {"HMP_ID", 7}, {"ISHOD", 101}, {"RSLT", 1}})},
       {{1, {"2136 (RSLT= 1)"}}}},
      {"two high-tech beds outside reanimation, case month 2024-03",
       "202403",
       {b("G1", d(2024, 3, 1), d(2024, 3, 5), {{"HMP_ID", 7}}),
        b("G2", d(2024, 3, 5), d(2024, 3, 9), with(out, {{"HMP_ID", 7}, {"COD_SPEC", 1140}}))},
       {{1, {"798 (кол-во коек, на которых оказывалась ВМП -  2: #     1 G1, #     2 G2)"_cp}}}},
      {"a high-tech bed in a stay with a group of st19.090 to st19.102",
       "202504",
       {b("G1", d(2025, 4, 1), d(2025, 4, 5), {{"HMP_ID", 7}}),
        b("G2", d(2025, 4, 5), d(2025, 4, 9), with(out, {{"KSG", 490}, {"COD_SPEC", 1140}}))},
       {{1, {"1919 (# 2, Guid1=G2, КСГ490(st19.090))"_cp}}}},
      {"an antimicrobial-therapy bed not covered by the next bed",
       "202504",
       {b("G1", d(2025, 4, 1), d(2025, 4, 5), {{"KSG", 470}}),
        b("G2", d(2025, 4, 6), d(2025, 4, 10), with(out, {{"KSG", 403}, {"COD_MKB", "I10"}}))},
       {{1, {"1835 (койка осн.забол. #     2 G2, 1130 Хирургия, st10.003, 06.04.2025-10.04.2025; "
             "койка по АМТ #     1 G1, 1130 Хирургия, st36.014, 01.04.2025-05.04.2025)"_cp}}}},
      {"an antimicrobial-therapy bed alone",
       "202504",
       {b("G1", d(2025, 4, 1), d(2025, 4, 5), with(out, {{"KSG", 470}}))},
       {{1, {"1836 ", "1835 (не найдена койка по осн.заболеванию для койки по АМТ #     1 G1, 1130 "
                      "Хирургия, st36.014, 01.04.2025-05.04.2025)"_cp}}}},
      {"above the base programme in a stay of two beds",
       "202504",
       {b("G1", d(2025, 4, 1), d(2025, 4, 5), {{"OVER_BASE", 1}, {"COD_SPEC", 1190}}),
        b("G2", d(2025, 4, 5), d(2025, 4, 9), with(out, {{"KSG", 403}}))},
       {{1, {"643 в движении 2 койки"_cp}}}},
      {"a dialysis speciality with two beds",
       "202504",
       {b("G1", d(2025, 4, 1), d(2025, 4, 5), i10), b("G2", d(2025, 4, 5), d(2025, 4, 9), with(out, {{"KSG", 403}}))},
       {{1, {"621 (2 койки)"_cp}}, {2, {"621 (2 койки)"_cp}}},
       true},
      {"a voice speciality with two beds",
       "202504",
       {b("G1", d(2025, 4, 1), d(2025, 4, 5), i10), b("G2", d(2025, 4, 5), d(2025, 4, 9), with(out, {{"KSG", 403}}))},
       {{1, {"676 в движении  2 койки"_cp}}, {2, {"676 в движении  2 койки"_cp}}},
       false,
       true},
      {"no date of care: nothing checked",
       "202504",
       {b("G1", d(2025, 4, 1), d(2025, 4, 5), i10), b("G2", d(2025, 4, 5), d(2025, 4, 9), with(out, {{"KSG", 403}}))},
       {},
       true,
       true,
       true},
  };
  expectRows(rows);
}

// The reanimation beds of a stay under the rules of the earlier months: the receive months before
// 2023, the case months before 2024-05, and 2024-05 to 2024-06; each fault with its clean twin.
TEST_F(StayChecks, ReanimationBedsUnderTheEarlierRules) {
  const Fields out = {{"ISHOD", 101}, {"RSLT", 101}};
  const Fields rean = {{"PLACE", 14}};
  const Fields i10 = {{"COD_MKB", "I10"}, {"KSG", 411}};
  const Fields two = {{"PLACE", 14}, {"KSG", 450}};  // a reanimation group for two beds
  auto b = [](const char* g, plat::Date beg, plat::Date end, Fields more) { return bed(g, beg, end, std::move(more)); };
  // Beds of days 1-3, 3-5 and 5-7 with nothing else in the stay. An ordinary bed added here would
  // bring the case under other codes: 2154 instead of 2151 for 2024-08.
  auto three = [&](int y, int m) {
    return std::vector<Fields>{b("G1", d(y, m, 1), d(y, m, 3), with(i10, rean)),
                               b("G2", d(y, m, 3), d(y, m, 5), with(with(i10, rean), {{"COD_SPEC", 1140}})),
                               b("G3", d(y, m, 5), d(y, m, 7), with(with(i10, rean), out))};
  };
  // two reanimation beds, then an ordinary bed
  auto twoAndOne = [&](int y, int m) {
    return std::vector<Fields>{b("G1", d(y, m, 1), d(y, m, 3), with(i10, rean)),
                               b("G2", d(y, m, 3), d(y, m, 5), with(with(i10, rean), {{"COD_SPEC", 1140}})),
                               b("G3", d(y, m, 5), d(y, m, 12), with(i10, out))};
  };
  // two reanimation beds only, of one diagnosis, with the groups given
  auto pair = [&](int y, int m, int second, Fields first = {{"PLACE", 14}, {"KSG", 450}}) {
    return std::vector<Fields>{
        b("G1", d(y, m, 1), d(y, m, 3), first),
        b("G2", d(y, m, 3), d(y, m, 6), with(out, {{"PLACE", 14}, {"KSG", second}, {"COD_SPEC", 1140}}))};
  };
  // The first bed has the default diagnosis and a group for two beds, the second I10 and group
  // 411. The pair thus has one group for two, which would pass if the diagnoses agreed.
  auto otherDiagnoses = [&](int y, int m) {
    return std::vector<Fields>{b("G1", d(y, m, 1), d(y, m, 3), two),
                               b("G2", d(y, m, 3), d(y, m, 6), with(with(out, i10), rean))};
  };
  // one reanimation bed without parameters beside a bed of another diagnosis, and its twin: a
  // reanimation group for two beside a bed of its diagnosis
  auto alone = [&](int y, int m) {
    return std::vector<Fields>{b("G1", d(y, m, 1), d(y, m, 3), with(i10, rean)),
                               b("G2", d(y, m, 3), d(y, m, 10), with(out, {{"KSG", 403}}))};
  };
  // Differs from alone() in the first bed: group 450 instead of 411 answers the entry on
  // parameters, and the default diagnosis instead of I10 answers the one on the neighbouring bed.
  auto aloneClean = [&](int y, int m) {
    return std::vector<Fields>{b("G1", d(y, m, 1), d(y, m, 3), two),
                               b("G2", d(y, m, 3), d(y, m, 10), with(out, {{"KSG", 403}}))};
  };
  const std::string r3(" (в движении  3 реанимационные койки (исключены койки доп.оплаты))"_cp);
  const std::string r2(" (в движении  2 реанимационные койки (исключены койки доп.оплаты))"_cp);
  const std::string r3hi(" (в движении  3 реанимационные койки (исключены койки доп.оплаты и койки по ВМП))"_cp);
  // For receive months of 2022 the text names no exclusions, unlike r2 and r3.
  const std::string old2(" (в движении  2 реанимационные койки)"_cp);
  // One stay, many codes: two beds of different diagnoses give 1672 for 2022-09, nothing for
  // 2022-12, 1941 for 2024-03 and 2134 for 2024-05. For 2022-12 exactly one group for two beds is
  // wanted: both (450 and 450) and neither (411 and 411) give 1914, while 450 with 411 passes.
  // With 470 as the second group the pair no longer gets 1914, and the therapy bed gets 1835 for
  // lack of a main bed.
  const std::vector<Row> rows = {
      // three reanimation beds only
      {"three, case month 2024-05", "202405", three(2024, 5), {{1, {"2133" + r3}}, {2, {"2133" + r3}}, {3, {"2133" + r3}}}},
      {"three, case month 2024-08", "202408", three(2024, 8),
       {{1, {"2151" + r3hi}}, {2, {"2151" + r3hi}}, {3, {"2151" + r3hi}}}},
      // two reanimation beds beside an ordinary one
      {"two and an ordinary bed, 2024-03", "202403", twoAndOne(2024, 3), {{1, {"1948" + r2}}, {2, {"1948" + r2}}}},
      {"two and an ordinary bed, receive month 2022-12", "202212", twoAndOne(2022, 12),
       {{1, {"1602" + old2}}, {2, {"1602" + old2}}}},
      // two reanimation beds only, of different diagnoses
      {"different diagnoses, 2024-03", "202403", otherDiagnoses(2024, 3), {{1, {"1941 "}}, {2, {"1941 "}}}},
      {"different diagnoses, 2024-05", "202405", otherDiagnoses(2024, 5), {{1, {"2134 "}}, {2, {"2134 "}}}},
      {"different diagnoses, 2022-09", "202209", otherDiagnoses(2022, 9), {{1, {"1672 "}}, {2, {"1672 "}}}},
      {"different diagnoses, 2022-12: only the count of KSG beds matters", "202212", otherDiagnoses(2022, 12), {}},
      {"one of them high-tech, 2022-12", "202212", pair(2022, 12, 450, {{"PLACE", 14}, {"KSG", 450}, {"HMP_ID", 7}}),
       {{1, {"1913 "}}, {2, {"1913 "}}}},
      // two reanimation beds only, of one diagnosis, both groups for two
      {"both groups for two, 2024-03", "202403", pair(2024, 3, 450), {{1, {"1947 "}}}},
      {"both groups for two, 2024-05", "202405", pair(2024, 5, 450), {{1, {"2135 "}}}},
      {"both groups for two, 2022-09", "202209", pair(2022, 9, 450), {{1, {"1605 "}}}},
      {"both groups for two, 2022-12", "202212", pair(2022, 12, 450), {{1, {"1914 "}}}},
      {"one group for two, 2024-03", "202403", pair(2024, 3, 411), {}},
      {"one group for two, 2022-12", "202212", pair(2022, 12, 411), {}},
      {"neither group for two, 2022-12", "202212", pair(2022, 12, 411, {{"PLACE", 14}, {"KSG", 411}}), {{1, {"1914 "}}}},
      {"neither group for two, one of antimicrobial therapy, 2022-12", "202212",
       pair(2022, 12, 470, {{"PLACE", 14}, {"KSG", 411}}),
       {{2, {"1835 (не найдена койка по осн.заболеванию для койки по АМТ #     2 G2, 1140 Терапия, st36.014, "
             "03.12.2022-06.12.2022)"_cp}}}},
      // one reanimation bed in a stay of more beds
      {"alone, 2024-03", "202403", alone(2024, 3), {{1, {"1949 (Param_Ex(KSG)=<>)", "1950 "}}}},
      {"alone, receive month 2022-12", "202212", alone(2022, 12), {{1, {"1551 (Param_Ex(KSG)=<>)", "1671 "}}}},
      {"alone and clean, 2024-03", "202403", aloneClean(2024, 3), {}},
      {"alone and clean, receive month 2022-12", "202212", aloneClean(2022, 12), {}},
  };
  expectRows(rows);
}

// High-tech and above-base beds, paid beds of group 5, antimicrobial-therapy, immunisation and
// additional-payment beds, and day stays; each fault with its clean twin.
TEST_F(StayChecks, HighTechAboveBaseTherapyImmunisationAndDayBeds) {
  const Fields out = {{"ISHOD", 101}, {"RSLT", 101}};
  auto b = [](const char* g, plat::Date beg, plat::Date end, Fields more) { return bed(g, beg, end, std::move(more)); };
  auto apr = [](int day) { return d(2025, 4, day); };
  const Fields ht = {{"HMP_ID", 7}};
  // OVER_BASE on the record repeats the kind in the speciality's parameters, 3 for 1200 and 5 for
  // 1210 below. Change the two together, or the bed no longer stands for one kind.
  const Fields kind3 = {{"COD_SPEC", 1200}, {"OVER_BASE", 3}, {"KSG", 403}};
  const Fields kind5 = {{"COD_SPEC", 1210}, {"OVER_BASE", 5}, {"KSG", 403}};
  // The record's side of a day stay. Rows using it also set .stayType = 2, because run() does not
  // read PURPOSE.
  const Fields day = {{"PURPOSE", "Д "_cp}, {"USL_OK", 2}, {"COD_SPEC", 1220}};
  const Fields imm = {{"COD_SPEC", 1170}, {"KSG", 460}, {"COD_MKB", "I10"}, {"COD_MKB1", "Z25.8"}};
  // an immunisation bed of March 2023 (or December 2022) and the bed after it
  auto immStay = [&](int y, int m, int beg, int spec) {
    return std::vector<Fields>{b("G1", d(y, m, 1), d(y, m, 5), imm),
                               b("G2", d(y, m, beg), d(y, m, 10),
                                 with(out, {{"COD_SPEC", spec}, {"KSG", 403}, {"COD_MKB", "I10"}}))};
  };
  // Builds the end of the expected text for the second bed of immStay(). The closing day 10 is
  // fixed in both, so change them together. The result is compared letter for letter, so the
  // wording must stay as the check writes it.
  auto immNext = [](const char* spec, int beg, int y, int m) {
    // Two dates and a dash take 21 characters, such as 06.03.2023-10.03.2023, well inside the
    // buffer; snprintf would cut a longer text rather than overrun it.
    char dates[40];
    std::snprintf(dates, sizeof dates, "%02d.%02d.%d-10.%02d.%d", beg, m, y, m, y);
    return std::string("(следущая койка в движении #     2 G2, "_cp) + spec + ", I10, " + dates + ")";
  };
  // Number and name as the check prints them, in CP866 and equal to the names in the SPECIAL rows
  // of SetUp().
  const std::string gyn("1170 Гинекология"_cp), surg("1130 Хирургия"_cp);
  // the additional-payment beds of main bed 3: an immunisation bed and an antimicrobial-therapy bed
  auto dop = [](long recno, int kind, const char* guid, plat::Date beg, plat::Date end, const char* num2) {
    // The main bed is fixed at record 3, which is G3 in dopStay(). That is also why the overlap is
    // expected on record 3 and not on one of the additional beds.
    return Value::array({Value(recno), Value(3L), Value(kind), Value(std::string(guid)), Value(beg), Value(end),
                         Value(std::string(num2))});
  };
  // The immunisation bed lasts from the 1st to the 5th. A therapy bed from the 3rd overlaps it and
  // gives 2217; one from the 6th follows it and passes. The dates given to dop() in the rows have
  // to repeat those used here, since the step gets the registered beds apart from the records.
  auto dopStay = [&](int amtBeg) {
    return std::vector<Fields>{b("G1", apr(1), apr(5), imm), b("G2", apr(amtBeg), apr(8), {{"KSG", 470}}),
                               b("G3", apr(1), apr(20), with(out, {{"KSG", 403}}))};
  };
  // two antimicrobial-therapy beds before the bed of the main disease
  auto amtStay = [&](int y, int m, int firstEnd, int secondKsg) {
    return std::vector<Fields>{b("G1", d(y, m, 1), d(y, m, firstEnd), {{"KSG", 470}}),
                               b("G2", d(y, m, 5), d(y, m, 9), {{"KSG", secondKsg}}),
                               b("G3", d(y, m, 1), d(y, m, 20), with(out, {{"KSG", 403}}))};
  };
  // Later rows name their members because they skip voice, dial or stayType; the names must keep
  // Row's order. A high-tech stay in reanimation with result 1 gives 1692 for 2024-03 against 2136
  // for 2024-05 in the first test. Two immunisation beds give 1935 for 2023-03, 1828 for 2022-12
  // and 2080 in a day stay. Group 495 is ds19.063 and gives 2035 beside a high-tech day bed; 421,
  // ds20.001, lies outside the range and passes.
  const std::vector<Row> rows = {
      // high-tech care
      {"a high-tech stay in reanimation, case month 2024-03, result 1", "202403",
       {b("G1", d(2024, 3, 1), d(2024, 3, 10), {{"PLACE", 14}, {"HMP_ID", 7}, {"ISHOD", 101}, {"RSLT", 1}})},
       {{1, {"1692 (RSLT= 1)"}}}},
      {"a high-tech stay in reanimation, case month 2024-03, result 5", "202403",
       {b("G1", d(2024, 3, 1), d(2024, 3, 10), {{"PLACE", 14}, {"HMP_ID", 7}, {"ISHOD", 101}, {"RSLT", 5}})}, {}},
      {"two high-tech beds above the base programme", "202405",
       {b("G1", d(2024, 5, 1), d(2024, 5, 5), with(ht, {{"COD_SPEC", 1200}, {"OVER_BASE", 1}})),
        b("G2", d(2024, 5, 5), d(2024, 5, 9), with(with(ht, out), {{"COD_SPEC", 1200}, {"OVER_BASE", 1}}))},
       {{1, {"2137 (кол-во коек, оплачиваемых по ВМП сверх БП ОМС -  2)"_cp}}}},
      {"a high-tech bed above the base programme and one within it", "202405",
       {b("G1", d(2024, 5, 1), d(2024, 5, 5), with(ht, {{"COD_SPEC", 1200}, {"OVER_BASE", 1}})),
        b("G2", d(2024, 5, 5), d(2024, 5, 9), with(ht, out))},
       {{1, {"2138 (GUID1 записи, оплачиваемой по ВМП в рамках БП ОМС G2, GUID1 записи, оплачиваемой по ВМП "
             "сверх БП ОМС G1)"_cp}}}},
      {"two high-tech beds within the base programme", "202405",
       {b("G1", d(2024, 5, 1), d(2024, 5, 5), ht), b("G2", d(2024, 5, 5), d(2024, 5, 9), with(ht, out))}, {}},
      // above the base programme, kinds 3 and 5
      {"two beds of kind 3", "202504", {b("G1", apr(1), apr(5), kind3), b("G2", apr(5), apr(9), with(kind3, out))},
       {{1, {"1614 (кол-во коек -  2: #     1 G1, #     2 G2)"_cp}}}},
      {"two beds of kind 5", "202504", {b("G1", apr(1), apr(5), kind5), b("G2", apr(5), apr(9), with(kind5, out))},
       {{1, {"1047 (кол-во коек -  2: #     1 G1, #     2 G2)"_cp}}}},
      {"a bed of each kind", "202504",
       {b("G1", apr(1), apr(5), kind3), b("G2", apr(5), apr(9), kind5),
        b("G3", apr(9), apr(12), with(out, {{"KSG", 403}}))},
       {{1, {"1048 (кол-во коек -  2: #     1 G1, #     2 G2)"_cp}}}},
      {"one bed of kind 3 beside an ordinary bed", "202504",
       {b("G1", apr(1), apr(5), kind3), b("G2", apr(5), apr(9), with(out, {{"KSG", 403}}))}, {}},
      // paid beds of group 5
      // (a reanimation bed is a case of its own, paid as the bed after it; beds of one group
      // otherwise make one case, paid once)
      {"two paid beds of group 5", "202504",
       {b("G1", apr(1), apr(5), {{"KSG", 5}, {"PLACE", 14}, {"COD_SPEC", 1180}}),
        b("G2", apr(5), apr(9), with(out, {{"KSG", 5}, {"COD_SPEC", 1140}}))},
       {{1, {"1560 : #     2 G2, Терапия (Cod_Spec=1140)"_cp}}}},
      {"one paid bed of group 5", "202504",
       {b("G1", apr(1), apr(5), {{"KSG", 5}}), b("G2", apr(5), apr(9), with(out, {{"KSG", 5}, {"COD_SPEC", 1140}}))},
       {}},
      // antimicrobial therapy
      {"two antimicrobial-therapy beds, receive month 2022-12", "202212", amtStay(2022, 12, 4, 471),
       {{1, {"1834 : #     2 G2, Хирургия (Cod_Spec=1130)"_cp}}}},
      // (both within the bed of the main disease: additional-payment beds, no 1836)
      {"two overlapping antimicrobial-therapy beds of one group", "202504", amtStay(2025, 4, 5, 470),
       {{1,
         {"1943 (#     1 G1, st36.014, 01.04.2025-05.04.2025; #     2 G2, st36.014, 05.04.2025-09.04.2025)",
          "1942 (#     1 G1, st36.014; #     2 G2, st36.014)"}}}},
      {"two antimicrobial-therapy beds of two groups one after the other", "202504", amtStay(2025, 4, 4, 471), {}},
      // additional-payment beds of one main bed
      {.name = "additional beds of two kinds overlapping", .rm = "202504", .beds = dopStay(3),
       .want = {{3, {"2217 (#     1 G1, st36.025, 01.04.2025-05.04.2025; #     2 G2, st36.014, 03.04.2025-08.04.2025)"}}},
       .dops = Value::array({dop(1, 1, "G1", apr(1), apr(5), "st36.025"), dop(2, 2, "G2", apr(3), apr(8), "st36.014")})},
      {.name = "additional beds of two kinds one after the other", .rm = "202504", .beds = dopStay(6), .want = {},
       .dops = Value::array({dop(1, 1, "G1", apr(1), apr(5), "st36.025"), dop(2, 2, "G2", apr(6), apr(8), "st36.014")})},
      // immunisation
      {"two immunisation beds, receive month 2023-03", "202303",
       {b("G1", d(2023, 3, 1), d(2023, 3, 5), imm), b("G2", d(2023, 3, 6), d(2023, 3, 10), with(imm, out))},
       {{1, {"1935 : #     2 G2, Гинекология (Cod_Spec=1170)"_cp}}}},
      {"two immunisation beds, receive month 2022-12", "202212",
       {b("G1", d(2022, 12, 1), d(2022, 12, 5), imm), b("G2", d(2022, 12, 6), d(2022, 12, 10), with(imm, out))},
       {{1, {"1828 : #     2 G2, Гинекология (Cod_Spec=1170)"_cp}}}},
      {.name = "two immunisation beds of a day stay",
       .rm = "202504",
       .beds = {b("G1", apr(1), apr(5), with(day, {{"KSG", 496}})),
                b("G2", apr(6), apr(10), with(with(day, out), {{"KSG", 496}}))},
       .want = {{1, {"2080 : #     2 G2, Терапия дневная (Cod_Spec=1220)"_cp}}},
       .stayType = 2},
      {"an immunisation bed not covered by the next bed, 2023-03", "202303", immStay(2023, 3, 6, 1170),
       {{1, {"1936 " + immNext(gyn.c_str(), 6, 2023, 3)}}}},
      {"an immunisation bed covered by a bed of another speciality, 2023-03", "202303", immStay(2023, 3, 1, 1130),
       {{1, {"1937 " + immNext(surg.c_str(), 1, 2023, 3)}}}},
      {"an immunisation bed covered by a bed of its speciality, 2023-03", "202303", immStay(2023, 3, 1, 1170), {}},
      {"an immunisation bed not covered by the next bed, 2022-12", "202212", immStay(2022, 12, 6, 1170),
       {{1, {"1829 " + immNext(gyn.c_str(), 6, 2022, 12)}}}},
      {"an immunisation bed covered by a bed of another speciality, 2022-12", "202212", immStay(2022, 12, 1, 1130),
       {{1, {"1830 " + immNext(surg.c_str(), 1, 2022, 12)}}}},
      {"an immunisation bed covered by a bed of its speciality, 2022-12", "202212", immStay(2022, 12, 1, 1170), {}},
      // day stays with high-tech care
      {.name = "a high-tech day bed in a stay with a group of ds19.063 to ds19.078",
       .rm = "202504",
       .beds = {b("G1", apr(1), apr(5), with(day, ht)), b("G2", apr(5), apr(9), with(with(day, out), {{"KSG", 495}}))},
       .want = {{1, {"2035 (# 2, Guid1=G2, КСГ495(ds19.063))"_cp}}},
       .stayType = 2},
      {.name = "a high-tech day bed in a stay with another group",
       .rm = "202504",
       .beds = {b("G1", apr(1), apr(5), with(day, ht)), b("G2", apr(5), apr(9), with(with(day, out), {{"KSG", 421}}))},
       .want = {},
       .stayType = 2},
      {.name = "two high-tech day beds",
       .rm = "202504",
       .beds = {b("G1", apr(1), apr(5), with(day, ht)), b("G2", apr(5), apr(9), with(with(day, out), ht))},
       .want = {{1, {"798 (кол-во коек, на которых оказывалась ВМП -  2: #     1 G1, #     2 G2)"_cp}}},
       .stayType = 2},
  };
  expectRows(rows);
}

// The stay step is built: it no longer notes itself as not built.
TEST_F(StayChecks, StepIsBuilt) {
  // Forgets notes of earlier tests, so that a mention found below could come from this run alone.
  chk::clearSkipped();
  // One ordinary bed is enough: the test asks whether the step runs as built and leaves the
  // entries to the tests above.
  run({"one bed", "202504", {bed("G1", d(2025, 4, 1), d(2025, 4, 5), {{"ISHOD", 101}, {"RSLT", 101}})}, {}});
  // Two sides are asked: the register must know the step as built, and the run must not have left
  // a note under its name. If the second fails, the whole text is printed.
  EXPECT_TRUE(chk::isBuilt("PCHECKSTAC"));
  EXPECT_EQ(chk::notBuiltText().find("PCHECKSTAC"), std::string::npos) << chk::notBuiltText();
}

}  // namespace
