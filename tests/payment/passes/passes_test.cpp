// tests/payment/passes/passes_test.cpp: the duplicate passes over stays, dialysis and dispensary
// cases (their findings, list lines and MEK rows) and the case and appeal totals with the visits'
// shares in kopecks.
#include <gtest/gtest.h>

#include <cmath>

#include "payment/passes.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"
#include "tests/payment/passbench.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::FieldValues;
using testsupport::with;

namespace {

// Copies a code-page literal into an owned string, so it can be joined with + and kept in a Row or
// FieldValues.
std::string S(std::string_view t) { return std::string(t); }

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// Adds to the shared work copy structure the stay and case numbers that stayBed fills and the sum
// fields the totals are read back from. The sums have two decimals, so a share in whole kopecks is
// stored exactly as it was split.
plat::dbf::Structure passFields() {
  return testsupport::workCopyStructureWith({
      {"ID_GOSPIT", 'N', 6, 0}, {"ID_SLUCH", 'N', 2, 0},  {"SUMZAK", 'N', 10, 2},
      {"SUMGOSP", 'N', 11, 2},  {"SUMV2", 'N', 10, 2},    {"SUMP2", 'N', 10, 2},
      {"LVL", 'C', 3, 0},       {"DISP_OPLAT", 'N', 1, 0}, {"KOEFF", 'N', 6, 3}});
}

class Passes : public paytest::PassFixture {
 protected:
  Passes() : PassFixture(passFields()) {}
  // The base fixture is set up first; the receive context is then replaced by a fresh one, so NVID
  // and mode start from their defaults in each test and only the month is fixed. Tests that need
  // another NVID set it before calling the pass.
  void SetUp() override {
    PassFixture::SetUp();
    bench_.rcx = chk::ReceiveContext{};
    bench_.rcx.CYEARMONTH = "202503";
  }
  // Renders the MEK rows as recno:code/flag in the order they were written, so one comparison
  // checks their number, order and content. A row for record 1 with code 226 and flag 1 reads
  // "1:226/1".
  std::vector<std::string> mek() const {
    std::vector<std::string> out;
    for (const auto& r : writer_.mekRows)
      out.push_back(std::to_string(r.recno) + ":" + std::to_string(r.code) + "/" +
                    std::to_string(r.flag));
    return out;
  }
  // Moves the work copy to the record and leaves it there. The blanks that pad a character field
  // are cut off, so a level stored in three columns compares equal to "A1".
  std::string text(long recno, const char* field) {
    src_->goTo(uint32_t(recno));
    return plat::rtrim(src_->get(field).text());
  }

};

// A bed of the person with policy 1234567890123456 (kind 1).
FieldValues bed(const std::string& guid, Date beg, Date end, std::string_view purpose = S("К "_cp),
                int uslOk = 1) {
  // GUID2 repeats GUID1 and the history number is built from it, so two beds made here are
  // separate stays of one person even when their dates agree. Tests change single cells through
  // with().
  return {{"GUID1", guid}, {"GUID2", guid}, {"VPOLIC", 3}, {"NUMBER", "1234567890123456"},
          {"NOVOR", "0"}, {"FAMILY", S("ИВАНОВ"_cp)}, {"NAME", S("ИВАН"_cp)}, {"FATHER", S("ИВАНОВИЧ"_cp)},
          {"DATE", d(1970, 1, 2)}, {"DATE_BEG", beg}, {"DATE_END", end},
          {"PURPOSE", std::string(purpose)}, {"USL_OK", uslOk}, {"COD_SPEC", 1010},
          {"NHISTORY", "H" + guid}, {"PLACE", 1}};
}

TEST_F(Passes, StaysOfOnePersonAreComparedByKindAndDates) {
  struct Row {
    const char* name;
    std::vector<FieldValues> recs;
    int code;  // 0: no finding
    std::string wording;
    // Null leaves the context's mode unset, which is not the same as mode "0".
    const char* mode = nullptr;
  };
  const Date m1 = d(2025, 3, 1), m5 = d(2025, 3, 5), m6 = d(2025, 3, 6), m9 = d(2025, 3, 9);
  // The dates sit on the edge of the rule: a stay ending on the 5th does not overlap one beginning
  // on the 5th, but one ending on the 6th does. Haemodialysis is stricter, as an end and a begin
  // both on the 6th already give 207. For ordinary overlaps the code follows the pair: two "К"
  // beds give 226, one "К" and one "Д" give 225, two "Д" give 207. Equal dates give 222 instead.
  const std::vector<Row> rows = {
      {"end on the next begin", {bed("A1", m1, m5), bed("A2", m5, m9)}, 0, ""},
      {"overlap of two 24-hour beds",
       {bed("A1", m1, m6), bed("A2", m5, m9)}, 226, S(" Пересечение сроков лечения"_cp)},
      {"overlap with one 24-hour bed",
       {bed("A1", m1, m6), bed("A2", m5, m9, S("Д "_cp), 2)}, 225, S(" Пересечение сроков лечения"_cp)},
      {"overlap of two day stays",
       {bed("A1", m1, m6, S("Д "_cp), 2), bed("A2", m5, m9, S("Д "_cp), 2)}, 207,
       S(" Пересечение сроков лечения"_cp)},
      {"the same stay twice under another history",
       {bed("A1", m1, m9), bed("A2", m1, m9)}, 222, S(" Дубль лечения"_cp)},
      {"one-day stays without outcome are not a duplicate",
       {bed("A1", m1, m1), bed("A2", m1, m1)}, 0, ""},
      {"one-day stays with outcomes are",
       {with(bed("A1", m1, m1), {{"ISHOD", 1}}), with(bed("A2", m1, m1), {{"ISHOD", 1}})}, 222,
       S(" Дубль лечения"_cp)},
      {"another person",
       {bed("A1", m1, m6), with(bed("A2", m5, m9), {{"NUMBER", "1234567890123457"}})}, 0, ""},
      {"policy kind 0 is never compared",
       {with(bed("A1", m1, m6), {{"VPOLIC", 0}}), with(bed("A2", m5, m9), {{"VPOLIC", 0}})}, 0,
       ""},
      {"a removed record in mode 1 is left out",
       {bed("A1", m1, m6), with(bed("A2", m5, m9), {{"DELETED", 5}})}, 0, "", "1"},
      {"a removed record in mode 0 is compared",
       {bed("A1", m1, m6), with(bed("A2", m5, m9), {{"DELETED", 5}})}, 226,
       S(" Пересечение сроков лечения"_cp), "0"},
      {"two dialysis beds in one month",
       {with(bed("A1", m1, d(2025, 3, 3)), {{"DIAL", 1}}),
        with(bed("A2", d(2025, 3, 10), d(2025, 3, 12)), {{"DIAL", 1}})},
       207, S(" Кратность коек по диализу"_cp)},
      {"two dialysis beds, policy kind 0",
       {with(bed("A1", m1, d(2025, 3, 3)), {{"DIAL", 1}, {"VPOLIC", 0}}),
        with(bed("A2", d(2025, 3, 10), d(2025, 3, 12)), {{"DIAL", 1}, {"VPOLIC", 0}})},
       0, ""},
      {"two dialysis beds in two months",
       {with(bed("A1", d(2025, 2, 20), d(2025, 2, 22)), {{"DIAL", 1}}),
        with(bed("A2", d(2025, 3, 10), d(2025, 3, 12)), {{"DIAL", 1}})},
       0, ""},
      {"haemodialysis cases overlapping",
       {with(bed("A1", m1, m6, S("Л "_cp), 2), {{"DIAL", 1}}),
        with(bed("A2", m6, m9, S("Л "_cp), 2), {{"DIAL", 1}})},
       207, S(" Пересечение случаев лечения с проведением гемодиализа"_cp)},
      {"peritoneal dialysis twice",
       {with(bed("A1", m1, m6), {{"DIAL", 2}}), with(bed("A2", m1, m6), {{"DIAL", 2}})}, 222,
       S(" Дубль случаев лечения с проведением перитонеального диализа"_cp)},
      {"dialysis services of one bed and service",
       {with(bed("S1", m1, m1), {{"DETAIL", 3}, {"DIAL", 1}, {"GUID3", "B"}, {"MEDUS_ID", "A18~1"}}),
        with(bed("S2", m1, m1), {{"DETAIL", 3}, {"DIAL", 1}, {"GUID3", "B"}, {"MEDUS_ID", "A18"}})},
       222, S(" Дубль записей по услугам диализа одного вида (Medus_Id)"_cp)},
      {"dialysis services of two beds, other services",
       {with(bed("S1", m1, m1), {{"DETAIL", 3}, {"DIAL", 1}, {"GUID3", "B"}, {"MEDUS_ID", "A18"}}),
        with(bed("S2", m1, m1), {{"DETAIL", 3}, {"DIAL", 1}, {"GUID3", "C"}, {"MEDUS_ID", "A19"}})},
       207, S(" Пересечение записей по услугам диализа разного вида (Medus_Id)"_cp)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows share one fixture, so a mode set by an earlier row would otherwise carry over into
    // the next.
    bench_.rcx.mode.reset();
    if (r.mode) bench_.rcx.mode = std::string(r.mode);
    // The checks below count list blocks and MEK rows from nothing, so they rely on load having
    // dropped what the previous row wrote.
    auto& e = load(r.recs);
    // The pass starts from order 2 and record 2 so that its clean-up shows: afterwards the record
    // must be 2 again, while the order must be 0 and not the 2 set here.
    src_->setOrder(2);
    src_->goTo(2);
    const long n = pay::FDUBLSTAC(e);
    // The result counts findings, not records: one pair gives 1 although two MEK rows are written.
    EXPECT_EQ(n, r.code ? 1 : 0);
    // the work copy keeps its four orders, in file order, on the record it stood on
    EXPECT_EQ(src_->orderCount(), 4);
    EXPECT_EQ(src_->order(), 0);
    EXPECT_EQ(src_->recNo(), 2);
    if (!r.code) {
      EXPECT_TRUE(writer_.lists[0].empty());
      EXPECT_TRUE(writer_.mekRows.empty());
      continue;
    }
    // Both records of the pair get the same code with flag 1, the earlier record first.
    const std::string c = std::to_string(r.code);
    EXPECT_EQ(mek(), (std::vector<std::string>{"1:" + c + "/1", "2:" + c + "/1"}));
    ASSERT_EQ(writer_.lists[0].size(), 1u);
    const std::string& block = writer_.lists[0][0];
    // The block opens with an empty line, the title and another empty line; then comes the
    // finding's number, right-aligned in six columns, followed directly by the wording, which
    // brings its own leading blank.
    const std::string head =
        "\r\n" + S("Дубли и(или) пересечение по срокам лечения (по застрахованному населению)"_cp) +
        "\r\n\r\n" + "     1" + r.wording + "\r\n";
    EXPECT_EQ(block.substr(0, head.size()), head);
    // What is left after the heading is one line per record. The line break before "#     2 "
    // marks the end of the first record's line, which the MEK comment must repeat. If it is not
    // found, substr takes the whole rest, so the test fails without throwing.
    const std::string lines = block.substr(head.size());
    EXPECT_EQ(lines.substr(0, 8), "#     1 ");
    const size_t second = lines.find("\r\n#     2 ");
    EXPECT_NE(second, std::string::npos) << lines;
    // the MEK comment is the number, the wording and the record's line
    EXPECT_EQ(writer_.mekRows[0].detail, "     1" + r.wording + " " + lines.substr(0, second));
  }
}

TEST_F(Passes, StayLineShowsTheRecord) {
  // The second record fills the optional parts of the line: group, outcome, result, doctor and
  // diagnosis. It has DELETED 5 and is still paired, since no mode is set here.
  auto& e = load({bed("A1", d(2025, 3, 1), d(2025, 3, 6)),
                  with(bed("A2", d(2025, 3, 5), d(2025, 3, 9)),
                       {{"FAMILY", S("ПЕТРОВСКИЙ"_cp)}, {"KSG", 12}, {"ISHOD", 101}, {"RSLT", 102},
                        {"IDDOCT", "D7"}, {"COD_MKB", "J18.0"}, {"DELETED", 5}})});
  // Asserted rather than expected, because the next line reads the first list block, which exists
  // only if there was a finding.
  ASSERT_EQ(pay::FDUBLSTAC(e), 1);
  const std::string& block = writer_.lists[0][0];
  const std::string second = block.substr(block.find("#     2"));
  // The columns are fixed: GUID1 takes 32 characters, the doctor 12, and J18.0 is followed by two
  // blanks that fill seven. The name here has 24 characters and needs no padding; the other one
  // has 20 and so gets the four blanks looked for below.
  const std::string expected =
      "#     2 " + plat::padr("A2", 32) + "* '1234567890123456', " +
      S("ПЕТРОВСКИЙ ИВАН ИВАНОВИЧ"_cp) + S(", д/р 02.01.1970, "_cp) +
      S("период лечения 05.03.2025-09.03.2025, КС,  1010 , док. "_cp) + plat::padr("D7", 12) +
      S(", МКБ J18.0  , "_cp) +
      S("Ishod=101, Rslt=102, КСГ 12, №ИБ HA2"_cp);
  // The text runs to the end of the block, so whatever blanks trail it are cut before the
  // comparison.
  EXPECT_EQ(plat::rtrim(second), expected);
  // the shorter names are padded to the longer
  EXPECT_NE(block.find("ИВАНОВ ИВАН ИВАНОВИЧ    , д/р"_cp), std::string::npos) << block;
}

TEST_F(Passes, AFailedListWriteEndsThePass) {
  auto& e = load({bed("A1", d(2025, 3, 1), d(2025, 3, 6)), bed("A2", d(2025, 3, 5), d(2025, 3, 9))});
  // The list is written before the MEK rows, so a refused list write must leave no row behind. The
  // orders have to be put back on this path too, which the last check covers.
  writer_.failList = 1;
  EXPECT_EQ(pay::FDUBLSTAC(e), -1);
  EXPECT_TRUE(writer_.mekRows.empty());
  EXPECT_EQ(src_->orderCount(), 4);
}

// A final record of a dispensary case of the type (its speciality is the case's).
FieldValues final(const std::string& guid, int type, int level = 1) {
  // COD_SPEC equal to DISP_SPEC is what makes this a final record; a test turns it into a
  // component by changing COD_SPEC to 1031. The level is the stage, and it decides whether two
  // cases of one type are duplicates.
  return {{"GUID1", guid}, {"GUID2", guid}, {"VPOLIC", 3}, {"NUMBER", "1234567890123456"},
          {"SPOLIC", ""}, {"NOVOR", "0"}, {"FAMILY", S("ИВАНОВ"_cp)}, {"NAME", S("ИВАН"_cp)},
          {"DATE", d(1970, 1, 2)}, {"COD_SPEC", 1030}, {"DISP_SPEC", 1030},
          {"DISP_TYP", type}, {"DISP_LEVEL", level}, {"DATE_END", d(2025, 3, 3)},
          {"NHISTORY", "N" + guid}, {"PLACE", 1}};
}

TEST_F(Passes, DispensaryCasesOfOnePersonAreListedOnce) {
  struct Row {
    const char* name;
    std::vector<FieldValues> recs;
    std::vector<std::string> mek;  // recno:code/flag
  };
  // An empty list means no finding. Types 1 and 8, and 2 and 7, count as duplicates of each other,
  // while 1 and 9 do not. Type 1 at stages 1 and 2 is no duplicate, but type 3 twice at stage 1
  // is. The child born on 1 January 2024 is one year old on the case's end date, 3 March 2025, and
  // so falls under the limit of 3.
  const std::vector<Row> rows = {
      {"types 1 and 8", {final("F1", 1), final("F2", 8)}, {"1:222/3", "2:222/3"}},
      {"type 1 at both stages", {final("F1", 1, 1), final("F2", 1, 2)}, {}},
      {"type 3 twice", {final("F1", 3), final("F2", 3)}, {"1:222/3", "2:222/3"}},
      {"type 3 three times", {final("F1", 3), final("F2", 3), final("F3", 3)},
       {"1:222/3", "2:222/3", "3:222/3"}},
      {"a case not paid is left out", {final("F1", 3), with(final("F2", 3), {{"DELETED", 7}})},
       {}},
      {"policy kind 0", {with(final("F1", 3), {{"VPOLIC", 0}}), with(final("F2", 3), {{"VPOLIC", 0}})},
       {}},
      {"a component is no final record",
       {final("F1", 3), with(final("F2", 3), {{"COD_SPEC", 1031}})}, {}},
      {"types 2 and 7", {final("F1", 2), final("F2", 7)}, {"1:222/3", "2:222/3"}},
      {"types 2 and 4 of a child under 3",
       {with(final("F1", 2), {{"DATE", d(2024, 1, 1)}}), with(final("F2", 4), {{"DATE", d(2024, 1, 1)}})},
       {}},
      {"types 1 and 9 differ", {final("F1", 1), final("F2", 9)}, {}},
      {"type 9 twice at stage 1", {final("F1", 9), final("F2", 9)}, {"1:222/3", "2:222/3"}},
      {"type 10 at stages 1 and 2", {final("F1", 10, 1), final("F2", 10, 2)}, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto& e = load(r.recs);
    // The count runs through the three calls: FDUBLDISP starts it and FDUBLDISP9 takes the count
    // so far and answers the new one. It counts records, not pairs as FDUBLSTAC does, so three
    // cases of type 3 end with 3.
    long n = pay::FDUBLDISP(e);
    for (int t : {9, 10}) n = pay::FDUBLDISP9(e, t, n);
    EXPECT_EQ(n, long(r.mek.size()));
    EXPECT_EQ(mek(), r.mek);
    EXPECT_EQ(src_->orderCount(), 4);
    EXPECT_EQ(src_->order(), 0);
  }
}

TEST_F(Passes, DispensaryListNumbersTheRecords) {
  auto& e = load({final("F1", 1), final("F2", 8)});
  ASSERT_EQ(pay::FDUBLDISP(e), 2);
  // Here the list gets one entry per record, where the stays pass writes one block per pair.
  ASSERT_EQ(writer_.lists[0].size(), 2u);
  const std::string head = "\r\n" + S("Дубли по случаям диспансеризации и мед.осмотров"_cp) + "\r\n";
  // Only the first entry carries the title. The 17 characters compared are the number in six
  // columns and a blank (7), the record number with its sign and blank (8) and the two letters of
  // the GUID.
  EXPECT_EQ(writer_.lists[0][0].substr(0, head.size() + 17), head + "     1 #     1 F1");
  EXPECT_EQ(writer_.lists[0][1].substr(0, 17), "     2 #     2 F2");
  const std::string& line = writer_.lists[0][1];
  EXPECT_NE(line.find(", № амб.карты NF2"_cp), std::string::npos) << line;
  EXPECT_NE(line.find(", д/пос. 03.03.2025, Guid2=F2"_cp), std::string::npos) << line;
  // The MEK comment is the whole list line, including its running number.
  EXPECT_EQ(writer_.mekRows[1].detail, line);
  // a failed write
  auto& e2 = load({final("F1", 1), final("F2", 8)});
  writer_.failList = 1;
  EXPECT_EQ(pay::FDUBLDISP(e2), -1);
  // A count of -1 handed in comes back as -1, so a failed write in the first pass survives the
  // later calls of the chain.
  EXPECT_EQ(pay::FDUBLDISP9(e2, 9, -1), -1);
}

TEST(KopeckShares, AddUpToTheTotal) {
  struct Row {
    double total;
    size_t parts;
    std::vector<long long> shares;
  };
  // The kopecks left over by the division go one each to the first parts: 10000 over 3 is 3333
  // with 1 left, giving 3334, 3333, 3333. The 0.29 row also guards the rounding: 0.29 * 100 is
  // slightly below 29 in a double, and cutting it off would share 28 instead of 29. With no parts
  // the result is empty, so nothing is divided by zero.
  const std::vector<Row> rows = {
      {100.00, 3, {3334, 3333, 3333}}, {0.29, 3, {10, 10, 9}}, {1000.00, 3, {33334, 33333, 33333}},
      {0.02, 3, {1, 1, 0}},             {5.00, 0, {}},         {1350.00, 4, {33750, 33750, 33750, 33750}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(pay::shareKopecks(pay::toKopecks(r.total), r.parts), r.shares) << r.total;
  }
}

// A record of an appeal GUID2 "AP": the final record or a visit.
FieldValues appeal(const std::string& guid, int obrVis, double sumv, int place = 1) {
  // Records share GUID2 "AP" and so form one appeal. OBR_VIS 1 is the final record, 2 a visit.
  return {{"GUID1", guid}, {"GUID2", "AP"}, {"OBR_VIS", obrVis}, {"SUMV", sumv},
          {"PLACE", place}, {"PURPOSE", S("О "_cp)}};
}

TEST_F(Passes, AppealTotalIsSharedOverItsVisitsInFileOrder) {
  bench_.rcx.NVID = 1;
  // the visits' GUID1 run against the file order
  auto& e = load({appeal("Z9", 1, 100.00), appeal("Z3", 2, 0), appeal("Z2", 2, 0),
                  with(appeal("Z1", 2, 0), {{"DELETED", 3}}),
                  with(appeal("Y1", 2, 7.00), {{"GUID2", "OTHER"}, {"DISP_TYP", 2}}),
                  {{"GUID1", "X1"}, {"GUID2", "ZERO"}, {"OBR_VIS", 2}, {"SUMV", 0.0}}});
  // The group's sum of 100.00 goes to its four records as SUMZAK and is split over the three
  // visits. The spare kopeck falls to record 2, the first visit in the file; in GUID1 order it
  // would have gone to record 4, "Z1". That record has DELETED 3: it still takes a share in SUMV2
  // but none in SUMP2.
  pay::PSUMZAK2(e);
  for (long r : {1, 2, 3, 4}) EXPECT_DOUBLE_EQ(num(r, "SUMZAK"), 100.00) << r;
  EXPECT_DOUBLE_EQ(num(1, "SUMV2"), 0);
  EXPECT_DOUBLE_EQ(num(2, "SUMV2"), 33.34);
  EXPECT_DOUBLE_EQ(num(3, "SUMV2"), 33.33);
  EXPECT_DOUBLE_EQ(num(4, "SUMV2"), 33.33);
  EXPECT_DOUBLE_EQ(num(2, "SUMP2"), 33.34);
  EXPECT_DOUBLE_EQ(num(3, "SUMP2"), 33.33);
  EXPECT_DOUBLE_EQ(num(4, "SUMP2"), 0);  // over the volume
  // dispensary records and groups without a sum are left alone
  EXPECT_DOUBLE_EQ(num(5, "SUMZAK"), 0);
  // Record 6 is a visit whose group sums to zero, so it gets neither a total nor a share.
  EXPECT_DOUBLE_EQ(num(6, "SUMZAK"), 0);
  EXPECT_DOUBLE_EQ(num(6, "SUMV2"), 0);
}

TEST_F(Passes, AppealWithoutVisitsTakesItsTotalOnly) {
  // Both final records get 12.34 + 0.66 = 13.00. The third record has the same GUID2, but its
  // 50.00 must not enter the sum, which would then be 63.00.
  auto& e = load({appeal("A1", 1, 12.34), appeal("A2", 1, 0.66), appeal("D6", 2, 50.0, 6)});
  pay::PSUMZAK2(e);
  EXPECT_DOUBLE_EQ(num(1, "SUMZAK"), 13.00);
  EXPECT_DOUBLE_EQ(num(2, "SUMZAK"), 13.00);
  EXPECT_DOUBLE_EQ(num(3, "SUMZAK"), 0);  // place 6 belongs to the stays
}

// A bed of stay 1.
FieldValues stayBed(const std::string& guid, int cas, double tarif, double sumv,
                    const std::string& lvl, Date end = d(2025, 3, 9)) {
  // ID_GOSPIT joins the beds of a stay and ID_SLUCH the beds of a case within it, so two beds with
  // the same case number share SUMZAK and the whole stay shares SUMGOSP.
  return {{"GUID1", guid}, {"GUID2", "S"}, {"ID_GOSPIT", 1}, {"ID_SLUCH", cas},
          {"TARIF", tarif}, {"SUMV", sumv}, {"LVL", lvl}, {"DATE_END", end}, {"PLACE", 1}};
}

TEST_F(Passes, CaseAndStayTotals) {
  bench_.rcx.NVID = 2;
  auto& e = load({stayBed("B1", 1, 1000.00, 1000.00, "A1"), stayBed("B2", 1, 0, 0, "   "),
                  stayBed("B3", 2, 500.00, 500.00, "B2"),
                  // a service record linked to its bed, without a case number
                  {{"GUID1", "U1"}, {"GUID3", "B9"}, {"DETAIL", 3}, {"SUMV", 20.0}, {"PLACE", 1},
                   {"TARIF", 20.0}, {"DATE_END", d(2025, 3, 9)}},
                  {{"GUID1", "B9"}, {"SUMV", 30.0}, {"PLACE", 1}, {"TARIF", 30.0}, {"LVL", "C1"},
                   {"DATE_END", d(2025, 3, 9)}},
                  // a bed of the second half of 2022 keeps its level
                  with(stayBed("B5", 1, 0, 0, "Z"), {{"ID_GOSPIT", 2}, {"DATE_END", d(2022, 9, 1)}}),
                  with(stayBed("B4", 1, 400.0, 400.0, "Q"), {{"ID_GOSPIT", 2}, {"DATE_END", d(2022, 9, 1)}})});
  // Stay 1 has case 1 with 1000.00 + 0 and case 2 with 500.00, so SUMZAK differs by case while
  // SUMGOSP is 1500.00 on its three beds. The blank level of record 2 is filled from record 1, the
  // priced bed of its case; record 3 keeps its own.
  pay::PSUMZAK(e);
  EXPECT_DOUBLE_EQ(num(1, "SUMZAK"), 1000.00);
  EXPECT_DOUBLE_EQ(num(2, "SUMZAK"), 1000.00);
  EXPECT_DOUBLE_EQ(num(3, "SUMZAK"), 500.00);
  for (long r : {1, 2, 3}) EXPECT_DOUBLE_EQ(num(r, "SUMGOSP"), 1500.00) << r;
  EXPECT_EQ(text(2, "LVL"), "A1");
  EXPECT_EQ(text(3, "LVL"), "B2");
  // The service finds its bed by GUID3 = "B9", and the two are summed as one case, 20.00 + 30.00.
  // Neither has a stay number, so SUMGOSP stays 0.
  EXPECT_DOUBLE_EQ(num(4, "SUMZAK"), 50.00);
  EXPECT_DOUBLE_EQ(num(5, "SUMZAK"), 50.00);
  EXPECT_EQ(text(4, "LVL"), "C1");  // the service takes its bed's level
  EXPECT_DOUBLE_EQ(num(4, "SUMGOSP"), 0);
  // The unpriced bed of 2022 shares a case with a bed of level "Q" and tariff 400.00, yet keeps
  // "Z", while the stay total is still written to it.
  EXPECT_EQ(text(6, "LVL"), "Z");
  EXPECT_DOUBLE_EQ(num(6, "SUMGOSP"), 400.00);
}

TEST_F(Passes, PolyclinicStaysArePlaceSixOnly) {
  bench_.rcx.NVID = 1;
  auto& e = load({with(stayBed("B1", 1, 100.0, 100.0, "A"), {{"PLACE", 6}}),
                  with(stayBed("B2", 1, 50.0, 50.0, "A"), {{"PLACE", 1}})});
  // With NVID 1 only the bed at place 6 is taken. Both beds have the same stay and case numbers,
  // so a total of 150.00 on record 1 would mean that the place 1 bed had been added in.
  pay::PSUMZAK(e);
  EXPECT_DOUBLE_EQ(num(1, "SUMZAK"), 100.00);
  EXPECT_DOUBLE_EQ(num(2, "SUMZAK"), 0);
}

}  // namespace
