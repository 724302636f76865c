// tests/reception/receive/records_test.cpp: one case table of the record steps of a receive:
// the insurer code and policy checks, the unified policy number, the residence territory, the
// number required in inter-territorial mode, the financing check in batch mode "5", and the
// representative's invalid sex reported once.
#include <gtest/gtest.h>

#include "checks/person.hpp"
#include "checks/policy.hpp"
#include "platform/text/literal.hpp"
#include "checks/order.hpp"
#include "reception/insurer.hpp"
#include "reception/setup.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
namespace dbf = plat::dbf;

namespace {

// Makes an owning string of a literal, so that it can be joined with + to other strings and stored
// as a field value or expected text.
std::string cp(std::string_view v) { return std::string(v); }

// Fills the bench with the small look-up tables the record steps read. Each call gives the fields,
// the rows and the key expression of the index. Cases depend on what is absent as well as on what
// is present, so an added row can turn an expected entry into none.
void referenceTables(CheckBench& b) {
  // Insurer 8 is left out on purpose: the case with COD_SMO 8 expects entry 32. Insurers 31, 33,
  // 39 and 57 are used by the other cases and must stay.
  b.table("SMO", {{"NPP", 'N', 2, 0}, {"NAME", 'C', 60, 0}},
          {{{"NPP", 0}, {"NAME", "NONE"}},
           {{"NPP", 3}, {"NAME", "SMO3"}},
           {{"NPP", 31}, {"NAME", "SMO31"}},
           {{"NPP", 33}, {"NAME", "SMO33"}},
           {{"NPP", 39}, {"NAME", "SMO39"}},
           {{"NPP", 57}, {"NAME", "SMO57"}}},
          "STR(NPP,2)");
  // Maps insurer 31 to 39 for certificate series. A certificate given with COD_SMO 31 is therefore
  // looked up among the SNP rows of 39.
  b.table("EXCLIST",
          {{"LIST", 'C', 10, 0}, {"CODE", 'N', 6, 0}, {"VALUE", 'C', 20, 0},
           {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}, {"COMMENT", 'C', 60, 0}},
          {{{"LIST", "SNPSMO"}, {"CODE", 31}, {"VALUE", "39"}}}, "LIST+STR(CODE,6)+DTOS(DATE_BEG)");
  // The one certificate range: series ABC, numbers 1000 to 1999, held under insurer 39. With
  // COD_SMO 31, number 1500 passes through the mapping above, while 2500 lies outside and brings
  // entry 146.
  b.table("SNP", {{"SMO_ID", 'N', 3, 0}, {"S", 'C', 3, 0}, {"NB", 'N', 9, 0}, {"NE", 'N', 9, 0}},
          {{{"SMO_ID", 39}, {"S", "ABC"}, {"NB", 1000}, {"NE", 1999}}},
          "STR(SMO_ID,3)+S+STR(NB,9)");
  // The number matches a man born 05.03.1950 but is listed here with the birth date 05.03.1960. A
  // record with the 1960 date passes outside inter-territorial mode; with LMTR set the listing
  // does not help and entries 154 and 155 are expected.
  b.table("UIP_EXC",
          {{"NUMBER", 'C', 16, 0}, {"COMMENT", 'C', 60, 0}, {"BDAY", 'D', 8, 0}, {"SEX", 'N', 1, 0}},
          {{{"NUMBER", "5076940844123450"}, {"BDAY", Date::fromYmd(1960, 3, 5)}, {"SEX", 1}}},
          "NUMBER");
  // The failing case looks for 12345678902, which differs from this code in the last digit only.
  // It has the required 11 digits, so the look-up is what rejects it.
  b.table("OKATO", {{"CODE", 'C', 11, 0}, {"NAME", 'C', 100, 0}},
          {{{"CODE", "12345678901"}, {"NAME", "X"}}}, "CODE");
}

// Builds the step that checks insurer and policy and keeps the result in e.rx.smo. The date passed
// is 1 March 2025 whatever month the case sets; month-dependent rules are exercised through
// CYEARMONTH. A null mode becomes nullopt, not an empty string. The lambda keeps the bare pointer,
// so pass a string literal.
auto smo(const char* mode = nullptr) {
  return [mode](chk::CheckEnv& e) {
    std::optional<std::string> m;
    if (mode) m = mode;
    e.rx.smo = rcp::FCHCOD_SMO(e, Date::fromYmd(2025, 3, 1), m);
  };
}
// Builds the receive set-up of a case: the month as YYYYMM and the inter-territorial switch, off
// by default. The month is kept as a pointer until it is assigned, so it has to outlive the case
// table.
auto rm(const char* month, bool lmtr = false) {
  return [month, lmtr](chk::ReceiveContext& r) {
    r.CYEARMONTH = month;
    r.LMTR = lmtr;
  };
}
// Sets the flag under which the policy check compares the number with the representative's data:
// the expected 156 then names the person from FAM_P, IM_P, OT_P and DATE_P.
auto representative() {
  return [](chk::RecordContext& x) { x.LPREDST = true; };
}

}  // namespace

TEST(PolicyChecks, CheckDigitOfTheUnifiedNumber) {
  // The argument is the first 15 digits of the number used as `good` in the case table. The digit
  // 0 completes it to 5076940844123450, which is why the case ending in 1 expects entry 148.
  EXPECT_EQ(chk::FUIPCALCKR("507694084412345"), "0");
  // Input and expected output add up to nine at every position: 0 with 9, 1 with 8, 4 with 5.
  EXPECT_EQ(chk::FDOP9("0123456789"), "9876543210");
}

// Each case sets up the receive and the record, runs its step and lists the entries expected; an
// empty list means the record must pass. Several cases come in pairs that differ in one value,
// such as insurer 33 in 202211 (entry 201) and in 202212 (none), so a month limit is held from
// both sides.
TEST(PolicyChecks, CaseTable) {
  // In the cases SEX 1 goes with a man and SEX 0 with a woman.
  const Date man1950 = Date::fromYmd(1950, 3, 5), woman2001 = Date::fromYmd(2001, 12, 31);
  const std::string good = "5076940844123450";
  // The last digit is computed by the function tested above, so the check-digit test cannot fail
  // here and the case is decided by the birth date and sex alone.
  const std::string good2001 = "778789976800001" + chk::FUIPCALCKR("778789976800001");
  const std::vector<CheckCase> cases = {
      {"leading zero in the insurer code", nullptr, {{"COD_SMO", "07"}}, {}, nullptr, smo(),
       {{261, "(Cod_Smo='07')", ""}}, "", "", {}},
      {"uninsured with type 0 and -1 passes", nullptr,
       {{"COD_SMO", "0"}, {"VPOLIC", 0}, {"NUMBER", "-1"}}, {}, nullptr, smo(), {}, "", "", {}},
      {"insurer not in SMO", nullptr, {{"COD_SMO", "8"}}, {}, nullptr, smo(),
       {{32, "(Cod_Smo= 8)", ""}}, "", "", {}},
      {"insurer 33 up to 202211", rm("202211"), {{"COD_SMO", "33"}, {"VPOLIC", 1}, {"NUMBER", "123"}},
       {}, nullptr, smo(), {{201, "", ""}}, "", "", {}},
      {"insurer 33 from 202212", rm("202212"), {{"COD_SMO", "33"}, {"VPOLIC", 1}, {"NUMBER", "123"}},
       {}, nullptr, smo(), {}, "", "", {}},
      {"old-form policy of 16 digits", nullptr,
       {{"COD_SMO", "57"}, {"VPOLIC", 1}, {"NUMBER", "1234567890123456"}}, {}, nullptr, smo(),
       {{210, "", ""}}, "", "", {}},
      {"single-form number of 15 characters", nullptr,
       {{"COD_SMO", "57"}, {"VPOLIC", 3}, {"NUMBER", "507694084412345"}}, {}, nullptr, smo(),
       {{147, "", ""}}, "", "", {}},
      {"single-form number with a wrong check digit", nullptr,
       {{"COD_SMO", "57"}, {"VPOLIC", 3}, {"NUMBER", "5076940844123451"}}, {}, nullptr, smo(),
       {{148, "", ""}}, "", "", {}},
      {"man born 05.03.1950 matches", nullptr,
       {{"COD_SMO", "57"}, {"VPOLIC", 3}, {"NUMBER", good}, {"SEX", 1}, {"DATE", man1950}}, {},
       nullptr, smo(), {}, "", "", {}},
      {"the same number for a woman: day and sex only", nullptr,
       {{"COD_SMO", "57"}, {"VPOLIC", 3}, {"NUMBER", good}, {"SEX", 0}, {"DATE", man1950}}, {},
       nullptr, smo(), {{156, "", ""}}, "", "", {}},
      {"woman born 31.12.2001 matches", nullptr,
       {{"COD_SMO", "57"}, {"VPOLIC", 3}, {"NUMBER", good2001}, {"SEX", 0}, {"DATE", woman2001}},
       {}, nullptr, smo(), {}, "", "", {}},
      {"listed exception outside inter-territorial mode", nullptr,
       {{"COD_SMO", "57"}, {"VPOLIC", 3}, {"NUMBER", good}, {"SEX", 1},
        {"DATE", Date::fromYmd(1960, 3, 5)}},
       {}, nullptr, smo(), {}, "", "", {}},
      {"listed exception in inter-territorial mode", rm("202503", true),
       {{"COD_SMO", "57"}, {"VPOLIC", 3}, {"NUMBER", good}, {"SEX", 1},
        {"DATE", Date::fromYmd(1960, 3, 5)}},
       {}, nullptr, smo(), {{154, "", ""}, {155, "", ""}}, "", "", {}},
      {"old-form policy with a unified number of 15 from 202407", rm("202407"),
       {{"COD_SMO", "57"}, {"VPOLIC", 1}, {"NUMBER", "123"}, {"UIP", "507694084412345"}}, {},
       nullptr, smo(), {{147, "(UIP=507694084412345)", ""}}, "", "", {}},
      {"old-form policy with its unified number decoded", rm("202407"),
       {{"COD_SMO", "57"}, {"VPOLIC", 1}, {"NUMBER", "123"}, {"UIP", good}, {"SEX", 0},
        {"DATE", man1950}},
       {}, nullptr, smo(), {{156, "(UIP=" + good + ")", ""}}, "", "", {}},
      {"temporary certificate without series up to 202211", rm("202211"),
       {{"COD_SMO", "31"}, {"VPOLIC", 2}, {"NUMBER", "1500"}}, {}, nullptr, smo(),
       {{234, "", ""}}, "", "", {}},
      {"temporary certificate in the mapped insurer's series", rm("202211"),
       {{"COD_SMO", "31"}, {"VPOLIC", 2}, {"SPOLIC", "ABC"}, {"NUMBER", "1500"}}, {}, nullptr,
       smo(), {}, "", "", {}},
      {"temporary certificate out of range", rm("202211"),
       {{"COD_SMO", "31"}, {"VPOLIC", 2}, {"SPOLIC", "ABC"}, {"NUMBER", "2500"}}, {}, nullptr,
       smo(), {{146, "'31'", ""}}, "", "", {}},
      {"temporary certificate out of range in batch mode 5", rm("202211"),
       {{"COD_SMO", "31"}, {"VPOLIC", 2}, {"SPOLIC", "ABC"}, {"NUMBER", "2500"}}, {}, nullptr,
       smo("5"), {}, "", "", {}},
      {"type 0 with an insurer", nullptr, {{"COD_SMO", "57"}, {"VPOLIC", 0}, {"NUMBER", "-1"}}, {},
       nullptr, smo(), {{140, "(Cod_Smo='57')", ""}, {153, "", ""}}, "", "", {}},
      {"a number with letters", nullptr, {{"COD_SMO", "57"}, {"VPOLIC", 1}, {"NUMBER", "12A"}}, {},
       nullptr, smo(), {{150, "", ""}}, "", "", {}},
      {"representative with an invalid sex: one 241", nullptr,
       {{"COD_SMO", "57"}, {"VPOLIC", 3}, {"NUMBER", good}, {"FAM_P", cp("ПЕТРОВА"_cp)},
        {"IM_P", cp("АННА"_cp)}, {"OT_P", cp("ИВАНОВНА"_cp)}, {"DATE_P", man1950},
        {"SEX_P", 3}},
       {}, representative(),
       [](chk::CheckEnv& e) {
         // The representative's sex is checked first and brings entry 241 for the value 3. The
         // policy check that follows meets the same value again, but may only quote it in the text
         // of its 156; a second 241 would break the expected list.
         chk::FCHECKSEX(e, e.rec.inum("SEX_P"), false);
         rcp::FCHCOD_SMO(e, Date::fromYmd(2025, 3, 1), std::nullopt);
       },
       {{241, "(SEX='3')", ""},
        {156, cp("(представитель ПЕТРОВА АННА ИВАНОВНА, д/р 05.03.1950, пол (SEX='3'))"_cp), ""}},
       "", "", {}},
      {"residence territory of 3 characters", rm("202503", true), {{"OKATOG", "123"}}, {}, nullptr,
       [](chk::CheckEnv& e) { chk::CHOKATOG(e); },
       {{1621, cp(": должно состоять из 11 цифр (OKATOG='123')"_cp), ""}}, "", "", {}},
      {"residence territory not in OKATO", rm("202503", true), {{"OKATOG", "12345678902"}}, {},
       nullptr, [](chk::CheckEnv& e) { chk::CHOKATOG(e); },
       {{1621, cp(": значение не найдено в справочнике OKATO.DBF (OKATOG='12345678902')"_cp), ""}},
       "", "", {}},
      {"residence territory outside inter-territorial mode", nullptr, {{"OKATOG", "123"}}, {},
       nullptr, [](chk::CheckEnv& e) { chk::CHOKATOG(e); }, {}, "", "", {}},
      {"unified number missing in inter-territorial mode, 2025", rm("202503", true), {}, {},
       nullptr, [](chk::CheckEnv& e) { chk::PCHUIP(e); }, {{1955, "", ""}}, "", "", {}},
      {"unified number missing in inter-territorial mode, 2022", rm("202212", true), {}, {},
       nullptr, [](chk::CheckEnv& e) { chk::PCHUIP(e); }, {{780, "", ""}}, "", "", {}},
      {"unified number missing outside inter-territorial mode", nullptr, {}, {}, nullptr,
       [](chk::CheckEnv& e) { chk::PCHUIP(e); }, {}, "", "", {}},
      {"no financing test in batch mode 5",
       [](chk::ReceiveContext& r) { r.LAUTO = true; r.mode = "5"; },
       {{"COD_SMO", "57"}, {"MUT_FD", 1}}, {}, nullptr,
       [](chk::CheckEnv& e) {
         // Batch mode 5 is given twice, in the receive context by the case's set-up and here as
         // the last argument. The case expects no entry although MUT_FD is 1.
         rcp::CHFINANSPF(e, Value(57), " ", 1, 0, std::string("5"));
       },
       {}, "", "", {}},
  };
  CheckBench b;
  // The tables are made once and shared by all cases of the loop, so a case must not count on rows
  // of its own.
  referenceTables(b);
  for (const auto& c : cases) b.runCase(c);
}

namespace {

// A period row {month, used, kind, care condition, kind of care, above-base, rule month, 0}.
Value period(const char* month, int kind = 0, int uslOk = 0) {
  // The order of the elements matters: the used flag, false at the start, is read back by its
  // index 1 in a later test. The case names tell the kinds apart: 0 is a late submission, 1 a
  // correction, 2 a resubmission.
  return Value::array({Value(month), Value(false), Value(kind), Value(uslOk), Value(0), Value(9),
                       Value(""), Value(0)});
}
// Builds a receive set-up with the given period table for MO 1 and NVID 1. Callers that need
// another MO or NVID run it first and then overwrite those fields. The month must be six digits,
// YYYYMM, as it is cut by position.
auto periods(std::vector<Value> rows, const char* month = "202503") {
  return [rows, month](chk::ReceiveContext& r) {
    r.CYEARMONTH = month;
    r.workingYear = std::string(month).substr(0, 4);
    r.periods = Value::array(rows);
    r.mo = 1;
    r.NVID = 1;
    // "202503" splits into 2025 and 3, so the receive runs from 1 to 31 March 2025.
    int y = std::stoi(std::string(month).substr(0, 4)), m = std::stoi(std::string(month).substr(4));
    r.firstDay = Date::fromYmd(y, m, 1);
    // Taken from the first day, so the length of the month needs no table: "202402" ends on 29
    // February 2024.
    r.lastDay = r.firstDay.eom();
  };
}
// Runs the two period steps in a fixed order. The tests then read what they left in e.rx: CYM2,
// caseMonth, DDATE_END and periodValid.
void periodSteps(chk::CheckEnv& e) {
  rcp::RULE_LOOKUP_DATE(e);
  rcp::RULE_PERIOD(e);
}

}  // namespace

// The period cases turn on what the table lists. For a case ended 20 January 2025 and received in
// March, a table with February and March gives 591, but a table with March alone gives 295, the
// same entry as for a case ended in April, after the receive month.
TEST(RecordSetUp, CaseTable) {
  const std::vector<CheckCase> cases = {
      {"a case after the receive month", periods({period("202503"), period("202502")}),
       {{"USL_OK", 3}, {"DATE_VIPIS", Date::fromYmd(2025, 4, 2)}}, {}, nullptr, periodSteps,
       {{295, "", ""}}, "", "", {}},
      {"an earlier month the table does not list",
       periods({period("202503"), period("202502")}),
       {{"USL_OK", 3}, {"DATE_VIPIS", Date::fromYmd(2025, 1, 20)}}, {}, nullptr, periodSteps,
       {{591, "", ""}}, "", "", {}},
      {"an earlier month with the receive month alone", periods({period("202503")}),
       {{"USL_OK", 3}, {"DATE_VIPIS", Date::fromYmd(2025, 1, 20)}}, {}, nullptr, periodSteps,
       {{295, "", ""}}, "", "", {}},
      {"a late case admissible only for day care", periods({period("202503"), period("202502", 0, 2)}),
       {{"USL_OK", 1}, {"DATE_VIPIS", Date::fromYmd(2025, 2, 20)}}, {}, nullptr,
       [](chk::CheckEnv& e) {
         periodSteps(e);
         // The February row admits care condition 2 only and the record has 1, which brings entry
         // 741. The period itself still counts as valid, so the entry and the flag have to be
         // checked separately.
         EXPECT_TRUE(e.rx.periodValid);
       },
       {{741, cp("КС"_cp), ""}}, "", "", {}},
      {"an interrupted visit with the next visit on 10.06.2022",
       periods({period("202206"), period("202205")}, "202206"),
       {{"USL_OK", 3}, {"OBR_VIS", 0}, {"DATE_VIPIS", Date::fromYmd(2022, 5, 20)},
        {"VISIT_NXT", Date::fromYmd(2022, 6, 10)}},
       {}, nullptr,
       [](chk::CheckEnv& e) {
         periodSteps(e);
         // The visit of 20 May is interrupted and the next one falls on 10 June, so this month
         // follows the next visit, while caseMonth stays 202205 and DDATE_END stays the visit's
         // own day.
         EXPECT_EQ(e.rx.CYM2, "202206");
         EXPECT_EQ(e.rx.caseMonth, "202205");
         EXPECT_EQ(e.rx.DDATE_END, Date::fromYmd(2022, 5, 20));
         EXPECT_TRUE(e.rx.periodValid);
       },
       {}, "", "", {}},
      {"a foreign record with an invalid sex", periods({period("202503")}),
       {{"COD_LPU", 7}, {"SEX", 5}}, {}, nullptr,
       [](chk::CheckEnv& e) {
         // The set-up gives the receive MO 1 and the record carries COD_LPU 7, which is what makes
         // it foreign. Its invalid sex is still reported, so both entries 2 and 203 are expected.
         rcp::RULE_HEADER(e);
         rcp::RULE_BELONGING(e);
         EXPECT_TRUE(e.rx.foreign);
       },
       {{2, "(SEX='5')", ""}, {203, "(Cod_Lpu=   7)", ""}}, "", "", {}},
      {"a non-fund-holder submitting type 10", periods({period("202503")}),
       {{"COD_LPU", 1}, {"DISP_TYP", 10}}, {}, nullptr,
       [](chk::CheckEnv& e) { rcp::RULE_EXAM_RIGHTS(e); }, {{2055, "", ""}}, "", "", {}},
      {"type 1 without rights", periods({period("202503")}), {{"COD_LPU", 1}, {"DISP_TYP", 1}},
       {}, nullptr, [](chk::CheckEnv& e) { rcp::RULE_EXAM_RIGHTS(e); }, {{449, "", ""}}, "", "",
       {}},
  };
  CheckBench b;
  referenceTables(b);
  // The table is added here and not in referenceTables because the rights tests need different
  // MOs. MASTER false makes MO 1 a non-fund-holder: type 10 then brings 2055 and type 1 brings
  // 449.
  b.table("LPU", {{"NPP", 'N', 4, 0}, {"MASTER", 'L', 1, 0}}, {{{"NPP", 1}, {"MASTER", false}}},
          "STR(NPP,4)");
  for (const auto& c : cases) b.runCase(c);
}

// A month the period table lists several times (resubmission, late submission, correction): a
// record meets the restrictions and sets the used flag of the row of its own kind only.
TEST(RecordSetUp, ThePeriodRowOfTheRecordsOwnKind) {
  using Flags = std::vector<bool>;  // used flags of the rows, in table order
  // Collects the used flags after the steps have run, reading element 1 of each period row.
  auto used = [](chk::CheckEnv& e) {
    Flags f;
    for (const auto& row : e.rcx.periods.items()) f.push_back(row.items()[1].logical());
    return f;
  };
  // Builds a step that compares the flags of the whole table, so a flag set on a wrong row fails
  // as surely as one not set. The returned lambda copies its captures: `want` is a parameter and
  // is gone by the time the case runs.
  auto expectUsed = [&](Flags want) {
    return [=](chk::CheckEnv& e) {
      periodSteps(e);
      EXPECT_TRUE(e.rx.periodValid);
      EXPECT_EQ(used(e), want);
    };
  };
  // The same period set-up for NVID 2. The base must run first, since it sets NVID to 1 and would
  // undo the change.
  auto hospital = [](std::vector<Value> rows, const char* month) {
    auto base = periods(std::move(rows), month);
    return [base](chk::ReceiveContext& r) {
      base(r);
      r.NVID = 2;
    };
  };
  // These two fields are all that separates a correction from a late submission in the cases
  // below; the care condition and the date of the paired records are the same.
  const testsupport::FieldValues correction = {{"PR_NOV", 1}, {"DEL_PREV", 5}};
  // Takes the first list by value, so the shared `correction` is not changed by the fields
  // appended for one case.
  auto with = [](testsupport::FieldValues f, testsupport::FieldValues more) {
    f.insert(f.end(), more.begin(), more.end());
    return f;
  };
  // The position of a row must not decide. In the two hospital cases the correction and
  // late-submission rows swap places, and the wanted row is second each time, so taking the first
  // row of January would fail both. The late submissions also expect 741 for the care condition;
  // the corrections expect no entry.
  const std::vector<CheckCase> cases = {
      {"a correction of a January visit meets the correction row",
       periods({period("202401", 2), period("202401", 0, 1), period("202401", 1), period("202403")},
               "202403"),
       with(correction, {{"USL_OK", 3}, {"DATE_VIPIS", Date::fromYmd(2024, 1, 20)}}), {}, nullptr,
       expectUsed({false, false, true, false}), {}, "", "", {}},
      {"a late submission of a month also resubmitted meets the late-submission row",
       periods({period("202401", 2), period("202401", 0, 1), period("202403")}, "202403"),
       {{"USL_OK", 3}, {"DATE_VIPIS", Date::fromYmd(2024, 1, 20)}}, {}, nullptr,
       expectUsed({false, true, false}), {{741, cp("АПП"_cp), ""}}, "", "", {}},
      {"a hospital correction of January in February 2024",
       hospital({period("202401", 0, 2), period("202401", 1), period("202402")}, "202402"),
       with(correction, {{"USL_OK", 1}, {"DATE_VIPIS", Date::fromYmd(2024, 1, 25)}}), {}, nullptr,
       expectUsed({false, true, false}), {}, "", "", {}},
      {"a hospital late submission of January in February 2024",
       hospital({period("202401", 1), period("202401", 0, 2), period("202402")}, "202402"),
       {{"USL_OK", 1}, {"DATE_VIPIS", Date::fromYmd(2024, 1, 25)}}, {}, nullptr,
       expectUsed({false, true, false}), {{741, cp("КС"_cp), ""}}, "", "", {}},
  };
  CheckBench b;
  referenceTables(b);
  for (const auto& c : cases) b.runCase(c);
}

// MO 63 is excepted for types 1 and 9 from 1 May 2024. The same record of type 9 is therefore
// accepted in 202405 and brings entry 449 in 202404, the last month before the exception.
TEST(RecordSetUp, ExaminationRightsExceptionsHoldFromTheirMonth) {
  CheckBench b;
  b.table("EXCLIST",
          {{"LIST", 'C', 10, 0}, {"CODE", 'N', 6, 0}, {"VALUE", 'C', 20, 0},
           {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}, {"COMMENT", 'C', 60, 0}},
          {{{"LIST", "EXAMRIGHT"}, {"CODE", 63}, {"VALUE", "1,9"},
            {"DATE_BEG", Date::fromYmd(2024, 5, 1)}}},
          "LIST+STR(CODE,6)+DTOS(DATE_BEG)");
  b.table("LPU", {{"NPP", 'N', 4, 0}, {"MASTER", 'L', 1, 0}}, {{{"NPP", 63}, {"MASTER", false}}},
          "STR(NPP,4)");
  // The number beside the month is the expected entry; 0 stands for none.
  for (auto [month, expect] : {std::pair{"202405", 0}, std::pair{"202404", 449}}) {
    // The month is copied into the lambda under a new name because a structured binding cannot be
    // captured directly before C++20.
    b.runCase({month, [m = month](chk::ReceiveContext& r) { r.CYEARMONTH = m; r.mo = 63; },
               {{"COD_LPU", 63}, {"DISP_TYP", 9}}, {}, nullptr,
               [](chk::CheckEnv& e) { rcp::RULE_EXAM_RIGHTS(e); },
               expect ? std::vector<rc::ErrEntry>{{expect, "", ""}} : std::vector<rc::ErrEntry>{},
               "", "", {}});
  }
}

// Runs the whole sequence of record steps instead of a single one, to show where it stops for a
// foreign record and what reaches the lists, rows and totals.
TEST(RecordSetUp, AForeignRecordGoesToListOneUncountedAndNothingElseRuns) {
  CheckBench b;
  // MO 1 against the record's COD_LPU 7 makes the record foreign.
  b.rcx.mo = 1;
  b.rcx.NVID = 1;
  b.rcx.CYEARMONTH = "202503";
  auto& e = b.load({{{"COD_LPU", 7}, {"SEX", 5}, {"GUID1", "G1"}, {"FAMILY", "A"}}});
  // The run reports success although the record is foreign; stopping early is a normal outcome.
  ASSERT_TRUE(chk::runRecordSteps(e));
  // The trace ends with the last step run, so this proves that no later step followed.
  EXPECT_EQ(b.trace.back(), "RULE_BELONGING");
  ASSERT_EQ(b.writer.lists[0].size(), 1u);
  // The ten characters are "#", the number 1 right-aligned in six places, a space and the record's
  // GUID1.
  EXPECT_EQ(b.writer.lists[0][0].substr(0, 10), "#     1 G1");
  // In the case table above the same MO and sex bring two entries, 2 and 203; here two rows are
  // expected.
  EXPECT_EQ(b.writer.mekRows.size(), 2u);
  // The record is left out of the rejected count and shows up only in the separate count of
  // foreign ones.
  EXPECT_EQ(b.totals.NBRAK, 0);
  EXPECT_EQ(b.totals.foreign, 1);
}

// The KSG line of a record's header: the group as the KSG table describes it at the look-up date;
// the code alone without a look-up date; "" for a group the table does not hold at that date; none
// for a high-tech-care record, whose lines are the high-tech care's own.
TEST(RecordSetUp, TheHeaderNamesTheRecordsKsgGroup) {
  CheckBench b;
  // One group only, valid from 1 January 2025, so the look-up on 10 March finds code 12 and finds
  // nothing for code 99.
  b.table("KSG",
          {{"USL_OK", 'N', 1, 0}, {"KPG_ID", 'N', 3, 0}, {"KSG_ID", 'N', 3, 0},
           {"KSG_NUM", 'C', 10, 0}, {"KSG_NUM2", 'C', 10, 0}, {"NAME", 'C', 250, 0},
           {"MODEL", 'N', 2, 0}, {"KZ", 'N', 8, 5}, {"KOEF_UP", 'N', 8, 5},
           {"KOEF_UP2", 'N', 8, 5}, {"DZP", 'N', 6, 4}, {"PARAM_EX", 'C', 250, 0},
           {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}},
          {{{"USL_OK", 1}, {"KPG_ID", 5}, {"KSG_ID", 12}, {"KSG_NUM", "st12.001"},
            {"KSG_NUM2", "12"}, {"NAME", cp("ГРУППА"_cp)}, {"MODEL", 1},
            {"DATE_BEG", Date::fromYmd(2025, 1, 1)}}},
          "STR(USL_OK,1)+STR(KPG_ID,3)+STR(KSG_ID,3)+DTOS(DATE_BEG)");
  // A second index without KPG_ID, which lets a group be found by care condition, code and date
  // alone.
  b.ws().at("KSG").createIndex("STR(USL_OK,1)+STR(KSG_ID,3)+DTOS(DATE_BEG)",
                               b.dir().path("KSG2.ntx"));
  // Order numbers follow the sequence of attaching. Both indexes are detached and attached again
  // so that KSG.ntx is order 1 and KSG2.ntx order 2, and order 1 is then made current.
  b.ws().at("KSG").detachIndexes();
  b.ws().at("KSG").attachIndex(b.dir().path("KSG.ntx"));
  b.ws().at("KSG").attachIndex(b.dir().path("KSG2.ntx"));
  b.ws().at("KSG").setOrder(1);
  // The KSG line starts on a new line, indented by eight spaces.
  const std::string cr = "\r\n        ";
  struct Row {
    const char* name;
    int ksg;
    Date lookUp;
    bool hmp;
    std::string line;  // the KSG line, "" for none
  };
  const Date march = Date::fromYmd(2025, 3, 10);
  // The full line joins KSG_NUM st12.001, KSG_NUM2 12 in brackets, the name, model 1 and the code
  // 12. Without a date only the code follows the label, and for the unknown code 99 the label
  // stands alone, which differs from having no line at all.
  const std::vector<Row> rows = {
      {"a group of the table", 12, march, false, cr + cp("КСГst12.001(12) 'ГРУППА', мод.1 (код 12)"_cp)},
      {"no look-up date", 12, Date(), false, cr + cp("КСГ12"_cp)},
      {"a group the table lacks", 99, march, false, cr + cp("КСГ"_cp)},
      {"high-tech care", 12, march, true, ""},
  };
  for (const auto& row : rows) {
    b.runCase({row.name,
               [](chk::ReceiveContext& r) {
                 r.NVID = 2;
                 r.mo = 1;
               },
               {{"COD_LPU", 1}, {"PLACE", 5}, {"PURPOSE", cp("К "_cp)}, {"USL_OK", 1},
                {"KSG", row.ksg}, {"HMP_ID", row.hmp ? 7 : 0}, {"SEX", 1}},
               {},
               [&](chk::RecordContext& x) {
                 // Only the last header step runs here, so the look-up date and the two care flags
                 // are put into the record context by hand.
                 x.DDATE_END = row.lookUp;
                 x.LHMP = row.hmp;
                 x.LKSG = !row.hmp;
               },
               [&](chk::CheckEnv& e) {
                 rcp::RULE_HEADER_END(e);
                 const std::string& h = e.rx.header;
                 // The search includes the line break and indent, so the label is found only where
                 // it opens a line.
                 size_t at = h.find(cr + cp("КСГ"_cp));
                 if (row.line.empty()) {
                   EXPECT_EQ(at, std::string::npos) << h;
                 } else {
                   ASSERT_NE(at, std::string::npos) << h;
                   // The comparison runs to the end of the header: the KSG line must be its last
                   // part, and for code 99 nothing may follow the bare label.
                   EXPECT_EQ(h.substr(at), row.line);
                 }
               },
               {}, "", "", {}});
  }
}

// The ambulance MO's late cases in the receive months of its list: only the listed insured
// persons' cases (number, first and last day exactly) are admitted; the period stays valid.
TEST(RecordSetUp, AnAmbulanceMosLateCasesAreAdmittedForItsListedPersonsOnly) {
  // The list is searched by MO, receive month, number and both dates together, so a case has to
  // agree in every part to be admitted.
  CheckBench b;
  const Date post = Date::fromYmd(2025, 2, 3), end = Date::fromYmd(2025, 2, 4);
  b.table("AMBLATE",
          {{"COD_LPU", 'N', 4, 0}, {"YEARMONTH", 'C', 6, 0}, {"NUMBER", 'C', 16, 0},
           {"DATE_POST", 'D', 8, 0}, {"DATE_VIPIS", 'D', 8, 0}},
          {{{"COD_LPU", 164}, {"YEARMONTH", "202503"}, {"NUMBER", "1234567890123456"},
            {"DATE_POST", post}, {"DATE_VIPIS", end}}},
          "STR(COD_LPU,4)+YEARMONTH+NUMBER+DTOS(DATE_POST)+DTOS(DATE_VIPIS)");
  struct Row {
    const char* name;
    int mo;
    const char* number;
    Date post;
    std::vector<rc::ErrEntry> entries;
  };
  // The third row differs from the listed case only in its first day, 4 February instead of 3, and
  // is refused. The last row uses the refused person's number with MO 3, which has no list, and
  // passes: the restriction binds only an MO that has one.
  const std::vector<Row> rows = {
      {"a listed person", 164, "1234567890123456", post, {}},
      {"another person", 164, "6543210987654321", post,
       {{591, cp("для данного ЕНП или периода оказания МП"_cp), ""}}},
      {"a listed person's case of another first day", 164, "1234567890123456", end,
       {{591, cp("для данного ЕНП или периода оказания МП"_cp), ""}}},
      {"an MO without a list", 3, "6543210987654321", post, {}},
  };
  for (const auto& row : rows) {
    b.runCase({row.name,
               [&](chk::ReceiveContext& r) {
                 // The set-up is built and applied at once, then NVID and the MO are overwritten.
                 // February is in the period table, so an entry 591 here comes from the list of
                 // persons and not from a missing month.
                 periods({period("202503"), period("202502")})(r);
                 r.NVID = 4;
                 r.mo = row.mo;
               },
               {{"COD_LPU", row.mo}, {"USL_OK", 4}, {"NUMBER", row.number},
                {"DATE_POST", row.post}, {"DATE_VIPIS", end}},
               {}, nullptr,
               [](chk::CheckEnv& e) {
                 periodSteps(e);
                 EXPECT_TRUE(e.rx.periodValid);
               },
               row.entries, "", "", {}});
  }
}
