// tests/checks/incentive/incentive_test.cpp: the regional incentive block: where it may stand, its
// tags and its appointment blocks, over the case bench with small morphology and TNM tables.
#include <gtest/gtest.h>

#include "checks/incentive.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;

namespace {

std::string cp(std::string_view v) { return std::string(v); }
Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }
// Appends and does not replace, so a field may occur twice in the result. component() relies on
// this: the visit's PURPOSE comes first and the component's own value after it, and the later one
// has to take effect.
FieldValues with(FieldValues base, const FieldValues& more) {
  for (const auto& m : more) base.push_back(m);
  return base;
}

// A treatment visit of December 2024.
const FieldValues visit = {{"COD_LPU", 1},      {"USL_OK", 3},
                           {"PLACE", 1},        {"PURPOSE", cp("Л "_cp)},
                           {"COD_SPEC", 1001},  {"COD_MKB", "J06.9"},
                           {"DATE_POST", d(2024, 12, 2)}, {"DATE_END", d(2024, 12, 6)}};
// A type-1 component with a suspected malignancy.
FieldValues component(const FieldValues& more = {}) {
  // Layers three lists: the visit, the values of a component, then the caller's. The caller's come
  // last so that a case can still change a component value, for example DETAIL=0 for the final
  // record.
  return with(visit, with({{"PURPOSE", cp("П "_cp)}, {"DISP_TYP", 1}, {"DISP_SPEC", 2301},
                           {"DETAIL", 1}, {"DS_ONK", 1}},
                          more));
}

// The block as the checks quote it in a detail. With B, which only adds the brackets, it keeps the
// expected texts tied to the very string the record was given.
std::string S(const std::string& text) { return "StimulQX=\"" + text + "\""; }
std::string B(const std::string& text) { return "(" + S(text) + ")"; }

// Builds a case from what varies: rm is the month of the receive and cym2 the month of the case.
// They are separate because some rules look at when a record was sent and others at when the care
// took place.
CheckCase C(std::string name, FieldValues record, std::vector<rc::ErrEntry> entries,
            std::string rm = "202412", std::string cym2 = "", bool appointed = false) {
  // A case month left empty means the same month as the receive, so most cases name one month or
  // none.
  if (cym2.empty()) cym2 = rm;
  CheckCase c;
  c.name = std::move(name);
  c.receive = [rm](chk::ReceiveContext& r) {
    r.NVID = 1;
    r.CYEARMONTH = rm;
  };
  c.record = std::move(record);
  // Puts the case month into the context. The record's own DATE_END stays 6 December 2024 whatever
  // the month, so a case of another month differs only in these context values.
  c.context = [cym2, appointed](chk::RecordContext& x) {
    x.CYM2 = cym2;
    x.caseMonth = cym2;
    // The month text is cut into year and month: "202412" gives 2024 and 12, hence 6 December
    // 2024, the day on which the visit ends.
    x.DDATE_END = d(std::stoi(cym2.substr(0, 4)), std::stoi(cym2.substr(4)), 6);
    // Lists number 1 as the single appointment of the record. Without it a block with NAZ_N=1 is
    // reported as 1869, so cases about other faults switch it on.
    if (appointed) x.ANAZ_N_R = Value::array({Value::array({Value(1), Value(3)})});
  };
  c.call = [cym2](chk::CheckEnv& e) { chk::PCHSTIMULQX(e, cym2); };
  c.entries = std::move(entries);
  return c;
}

// Googletest creates a new fixture object for each test, so the bench and its two small tables
// start afresh every time.
class Incentive : public ::testing::Test {
 protected:
  // MKB_O knows only the code 8000 and TNM only the code 1, so 9999 and 7 are sure to be missing.
  // The index keys pad the number to the width of the field, 4 and 5 characters.
  void SetUp() override {
    b_.table("MKB_O", {{"CODE", 'N', 4, 0}, {"NAME", 'C', 50, 0}}, {{{"CODE", 8000}}},
             "STR(CODE,4)");
    b_.table("TNM", {{"CODE", 'N', 5, 0}, {"NAME", 'C', 50, 0}}, {{{"CODE", 1}}}, "STR(CODE,5)");
  }
  void run(const std::vector<CheckCase>& cases) {
    for (const auto& c : cases) b_.runCase(c);
  }
  CheckBench b_;
};

// Shows which faults end the check early. Two blocks give 1758 alone, although the first also
// holds the unknown code 9999, and the exchange file gives 1863 alone in spite of its bad tags.
TEST_F(Incentive, PlacementAndTags) {
  const std::string two = "<STIMULQX><MKB_O>9999</MKB_O></STIMULQX><STIMULQX></STIMULQX>";
  const std::string wrongTags =
      "<STIMULQX><IDDOKT>1</IDDOKT><DATE_USL>x</DATE_USL><MKB_O>9999</MKB_O></STIMULQX>";
  // KOD_TNM=1 is present in the table and still gives 1867 in 202412, whereas the unknown code 7
  // gives 1740 in 202212. The month therefore decides whether the tag is refused or looked up.
  const std::string codes = "<STIMULQX><MKB_O>9999</MKB_O><KOD_TNM>1</KOD_TNM></STIMULQX>";
  const std::string known = "<STIMULQX><MKB_O>8000</MKB_O></STIMULQX>";
  const std::string tnmOld = "<STIMULQX><MKB_O>8000</MKB_O><KOD_TNM>7</KOD_TNM></STIMULQX>";
  const std::string dated = "<STIMULQX><DATE_DS>2021-12-01</DATE_DS><LPU_DS>1</LPU_DS></STIMULQX>";
  const std::string hfile = "HM560001T56_220501";
  run({C("two blocks", with(visit, {{"STIMULQX", two}}), {{1758, B(two)}}),
       C("a high-tech exchange file", with(visit, {{"STIMULQX", wrongTags}, {"XFILE", hfile}}),
         {{1863, cp("(имя файла "_cp) + hfile + ", " + S(wrongTags) + ")"}}, "202205"),
       C("morphology and TNM codes", with(visit, {{"STIMULQX", codes}}),
         {{1738, "(Mkb_O=9999; " + S(codes) + ")"}, {1867, "(Kod_TNM=1; " + S(codes) + ")"}}),
       C("a known morphology code", with(visit, {{"STIMULQX", known}}), {}),
       C("a TNM code of 2022 not in TNM", with(visit, {{"STIMULQX", tnmOld}}),
         {{1740, "(Kod_TNM=7; " + S(tnmOld) + ")"}}, "202212"),
       C("the final record of an examination", component({{"DETAIL", 0}, {"STIMULQX", known}}),
         {{1899, "(Detail=0, Ds_Onk=1, " + S(known) + ")"}}),
       C("a finding date from 202203", with(visit, {{"STIMULQX", dated}}),
         {{1872, B(dated)}, {1873, "(Lpu_Ds=1; " + S(dated) + ")"}, {1866, B(dated)}})});
  CheckCase mtr = C("an inter-territorial receive", with(visit, {{"STIMULQX", codes}}),
                    {{1862, B(codes)}});
  // Replaces the whole receive setup made by C, so the month has to be set again here. With LMTR
  // on, the block gives 1862 alone and not the 1738 and 1867 it earns above.
  mtr.receive = [](chk::ReceiveContext& r) {
    r.CYEARMONTH = "202412";
    r.LMTR = true;
  };
  b_.runCase(mtr);
}

// The case month stays 202202 while the receive month moves, which separates the two limits. The
// grouped number passes in 202205 and gives 1733 in 202204.
TEST_F(Incentive, PersonalNumbersBefore202203) {
  // a case of February 2022 sent later: the doctor's number may be written in groups from 202205
  const std::string grouped = "<STIMULQX><IDDOKT>123-456-789 64</IDDOKT></STIMULQX>";
  // Nine digits weighted 9 down to 1 give 9+16+21+24+25+24+21+16+9 = 165, and 165 modulo 101 is
  // 64. The grouped number ends in 64 and agrees; this one ends in 65, so only the check digits
  // are wrong.
  const std::string wrong = "<STIMULQX><IDDOKT>12345678965</IDDOKT></STIMULQX>";
  const FieldValues exam = component({{"DETAIL", 0}});
  run({C("groups in 202205", with(exam, {{"STIMULQX", grouped}}), {}, "202205", "202202"),
       C("groups in 202204", with(exam, {{"STIMULQX", grouped}}),
         {{1733, "(IdDokt=123-456-789 64; " + S(grouped) + ")"}}, "202204", "202202"),
       C("check digits", with(exam, {{"STIMULQX", wrong}}),
         {{1734, "(IdDokt=12345678965; " + S(wrong) + ")"}}, "202204", "202202"),
       C("not an examination", with(visit, {{"STIMULQX", grouped}}),
         {{1732, "(IdDokt=123-456-789 64; " + S(grouped) + ")"}}, "202205", "202202")});
}

// Follows the NAZ blocks one by one. A fault in one block does not stop the next: in "three" the
// first gives 1750 for the leading zero of 07, the empty second gives 1757, and the third is
// accepted.
TEST_F(Incentive, AppointmentBlocks) {
  const std::string a = "<NAZ_N>07</NAZ_N><NAZ_DATE>2024-12-05</NAZ_DATE>";
  const std::string c = "<NAZ_N>1</NAZ_N><NAZ_DATE>2024-12-05</NAZ_DATE>";
  const std::string three = "<STIMULQX><NAZ>" + a + "</NAZ><NAZ></NAZ><NAZ>" + c + "</NAZ></STIMULQX>";
  // The duplicate is reported on the second block only. When the number is not appointed either,
  // both blocks get 1869 besides, which makes three entries.
  const std::string twice = "<STIMULQX><NAZ>" + c + "</NAZ><NAZ>" + c + "</NAZ></STIMULQX>";
  // One day before DATE_POST, 2 December 2024. The other blocks use 5 December, which lies within
  // the examination.
  const std::string early = "<STIMULQX><NAZ><NAZ_N>1</NAZ_N><NAZ_DATE>2024-12-01</NAZ_DATE></NAZ></STIMULQX>";
  // The opening NAZ tag has no closing one, so the tag counts differ. The expected 1757 quotes the
  // whole field, as no single block can be cut out.
  const std::string unequal = "<STIMULQX><NAZ>" + c + "</STIMULQX>";
  const std::string none = "<STIMULQX></STIMULQX>";
  // The text that names a block: k counts from 1 in the order of the field, and block is the
  // content between the NAZ tags without the tags themselves.
  auto I = [](int k, const std::string& block, const std::string& text) {
    return cp("назначение по результатам дисп./мед.осмотра № "_cp) + std::to_string(k) + ": '" +
           block + "'; " + S(text);
  };
  run({C("07, an empty block, 1", component({{"STIMULQX", three}}),
         {{1750, "(Naz_N=07; " + I(1, a, three) + ")"}, {1757, B(three)}}, "202412", "", true),
       C("an empty field", component(), {{1860, "(Detail=1, Ds_Onk=1)"}}),
       C("a number given twice", component({{"STIMULQX", twice}}),
         {{1750, cp("(дубль Naz_N=1; "_cp) + I(2, c, twice) + ")"}}, "202412", "", true),
       C("a number the record does not appoint", component({{"STIMULQX", twice}}),
         {{1869, "(Naz_N=1; " + I(1, c, twice) + ")"}, {1869, "(Naz_N=1; " + I(2, c, twice) + ")"},
          {1750, cp("(дубль Naz_N=1; "_cp) + I(2, c, twice) + ")"}}),
       C("before the examination began", component({{"STIMULQX", early}}),
         {{1846, cp("(не м.б. ранее даты начала диспансеризации 02.12.2024, Naz_Date=2024-12-01; "_cp) +
                     I(1, "<NAZ_N>1</NAZ_N><NAZ_DATE>2024-12-01</NAZ_DATE>", early) + ")"}},
         "202412", "", true),
       C("unequal tags", component({{"STIMULQX", unequal}}), {{1757, B(unequal)}}),
       C("no appointment blocks", component({{"STIMULQX", none}}), {{1900, B(none)}}),
       C("blocks on a visit", with(visit, {{"STIMULQX", "<STIMULQX><NAZ>" + c + "</NAZ><MKB_O>8000</MKB_O></STIMULQX>"}}),
         {{1749, B("<STIMULQX><NAZ>" + c + "</NAZ><MKB_O>8000</MKB_O></STIMULQX>")}})});
}

// The dates have the right pattern but no such day exists, so a check of the digits alone would
// let them through.
TEST_F(Incentive, DatesOnlyOnTheCalendar) {
  // February 2024 has 29 days. The date also lies before the examination, yet 1846 is expected
  // once and without the phrase about the start date: the calendar is tested first.
  const std::string feb30 = "<NAZ_N>1</NAZ_N><NAZ_DATE>2024-02-30</NAZ_DATE>";
  const std::string naz = "<STIMULQX><NAZ>" + feb30 + "</NAZ></STIMULQX>";
  // February 2022 ends on the 28th, so DATE_SOGL is a real day and the single entry 1844 belongs
  // to DATE_USL.
  const std::string usl = "<STIMULQX><DATE_USL>2022-02-30</DATE_USL><DATE_SOGL>2022-02-28</DATE_SOGL></STIMULQX>";
  run({C("30 February in an appointment block", component({{"STIMULQX", naz}}),
         {{1846, cp("(назначение по результатам дисп./мед.осмотра № 1: '"_cp) + feb30 + "'; " +
                     S(naz) + ")"}},
         "202412", "", true),
       C("30 February as the service date", with(visit, {{"STIMULQX", usl}}), {{1844, B(usl)}},
         "202202")});
}

}  // namespace
