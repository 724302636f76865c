// tests/payment/beddays/beddays_test.cpp: the procedure count BED_DAY of dialysis and in-vitro
// fertilisation records against the stay's days, the month, the linked dialysis services and the
// exception list of 24-hour counts.
#include <gtest/gtest.h>

#include "payment/beddays.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;
using testsupport::with;

namespace {

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// Takes the shared work-copy structure and appends BED_STAT (numeric, width 4) only if it is not
// there yet, so the bench table never gets the field twice.
plat::dbf::Structure benchFields() {
  plat::dbf::Structure s = testsupport::workCopyStructure();
  bool has = false;
  for (const auto& f : s) has = has || f.name == "BED_STAT";
  if (!has) s.push_back(plat::dbf::Field{"BED_STAT", 'N', 4, 0});
  return s;
}

// A dialysis-service row of the stay summary: linked bed GUID3, count, doctor.
Value service(const std::string& guid3, int count, const std::string& doctor) {
  // The row needs 17 entries because the doctor sits at index 16. Only indexes 3, 4 and 16 are
  // filled; the others keep a default Value.
  std::vector<Value> row(17);
  row[3] = Value(guid3);
  row[4] = Value(double(count));
  row[16] = Value(doctor);
  return Value::array(row);
}

// A dialysis record of speciality parameters `param`: dates, count, place, condition, purpose.
FieldValues dialysis(Date beg, Date end, int count, int place = 5, int uslOk = 2,
                     std::string_view purpose = "Д "_cp) {
  // GUID1 "B1" and IDDOCT "DOC1" are what the service rows must repeat to count as linked and done
  // by the same doctor. NUMBER followed by COD_SPEC gives 12345678901234561010, the start of the
  // exception row's VALUE. BED_STAT counts both end days: 3 to 11 March is 8 + 1 = 9.
  return {{"GUID1", "B1"}, {"IDDOCT", "DOC1"}, {"DATE_BEG", beg}, {"DATE_END", end},
          {"BED_DAY", count}, {"PLACE", place}, {"USL_OK", uslOk}, {"PURPOSE", std::string(purpose)},
          {"COD_SPEC", 1010}, {"NUMBER", "1234567890123456"},
          {"BED_STAT", int(end - beg) + 1}};
}

// The context of a dialysis record: the flag, the parameters, the case month and the services.
std::function<void(chk::RecordContext&)> dialCtx(const std::string& caseMonth,
                                                 std::vector<Value> services,
                                                 std::string param = "{DIAL=1}") {
  // Captures by copy, because the returned function runs later from a CheckCase, after these
  // arguments are gone.
  return [=](chk::RecordContext& x) {
    x.LDIAL = true;
    x.CPARAM_EX = param;
    x.caseMonth = caseMonth;
    x.AUSLDIAL = Value::array(services);
  };
}

void check(chk::CheckEnv& e) { pay::PCHBED_DAY(e); }

// Each test gets a fresh bench holding the exception table; the cases inside one test run one
// after another on that same bench through run().
class BedDays : public ::testing::Test {
 protected:
  BedDays() : bench_(benchFields()) {}
  // The last argument is the index expression. LIST is 10 wide and the code is padded to 6, so the
  // key of this row is "DIALBED" with three blanks, five blanks and "1", then "20250301".
  void SetUp() override {
    // The exception list: MO 1, the policy, speciality 1010, counts 6 and 7 in March 2025.
    bench_.table("EXCLIST",
                 {{"LIST", 'C', 10, 0}, {"CODE", 'N', 6, 0}, {"VALUE", 'C', 32, 0},
                  {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}, {"COMMENT", 'C', 60, 0}},
                 {{{"LIST", "DIALBED"}, {"CODE", 1}, {"VALUE", "12345678901234561010 6,7"},
                   {"DATE_BEG", d(2025, 3, 1)}, {"DATE_END", d(2025, 3, 31)}}},
                 "LIST+STR(CODE,6)+DTOS(DATE_BEG)");
  }
  // Takes the case by value, since it replaces the receive hook and the call while the tests keep
  // their case tables const.
  void run(CheckCase c) {
    // The case's own hook is copied out first; the wrapper assigned below to the same member still
    // has to call it.
    auto receive = c.receive;
    c.receive = [receive](chk::ReceiveContext& r) {
      // MO 2 has no row in the exception list, so the normal limits apply by default. The case's
      // hook runs after this and can set MO 1 to bring the list into play.
      r.mo = 2;
      if (receive) receive(r);
    };
    c.call = check;
    bench_.runCase(c);
  }
  CheckBench bench_;
};

// Shared by the expected texts of findings 833 and 881, which differ only in the words before it.
const std::string linkedSum(
    "сумма значений полей Bed_Day на записях по услугам диализа - "_cp);

// A case lists every finding it expects, so its other inputs must stay consistent: a test of the
// limit gives the linked service the same count as the record. In the 13 against 5 + 7 case the
// "B9" row is left out of the sum, giving 12. The exception row accepts only 6 and 7, so a count
// of 8 still yields 624 under MO 1. A zero count yields 29 and no comparison with the services.
TEST_F(BedDays, DialysisCountsAgainstDaysMonthAndLinkedServices) {
  // Numbers in the expected texts are right-aligned and the blanks matter: Bed_Day takes four
  // places, the accepted count three and the linked sum ten.
  const std::vector<CheckCase> cases = {
      {"day stay of March: 14 procedures", {}, dialysis(d(2025, 3, 1), d(2025, 3, 31), 14), {},
       dialCtx("202503", {service("B1", 14, "DOC1")}), {}, {}},
      {"day stay of March: 15 procedures", {}, dialysis(d(2025, 3, 1), d(2025, 3, 31), 15), {},
       dialCtx("202503", {service("B1", 15, "DOC1")}), {}, {{604, "(Bed_Day=  15)", ""}}},
      {"ten days of February 2025, 7", {}, dialysis(d(2025, 2, 1), d(2025, 2, 10), 7), {},
       dialCtx("202502", {service("B1", 7, "DOC1")}), {}, {{1083, "  6 (Bed_Day=   7)", ""}}},
      {"ten days of January 2025, 10: the days are the limit", {},
       dialysis(d(2025, 1, 1), d(2025, 1, 10), 10), {}, dialCtx("202501", {service("B1", 10, "DOC1")}),
       {}, {}},
      {"24-hour nine days, 6", {}, dialysis(d(2025, 3, 3), d(2025, 3, 11), 6, 5, 1, "К "_cp), {},
       dialCtx("202503", {service("B1", 6, "DOC1")}), {}, {{624, "  5 (Bed_Day=   6)", ""}}},
      {"24-hour nine days, 6, listed as an exception", [](chk::ReceiveContext& r) { r.mo = 1; },
       dialysis(d(2025, 3, 3), d(2025, 3, 11), 6, 5, 1, "К "_cp), {},
       dialCtx("202503", {service("B1", 6, "DOC1")}), {}, {}},
      {"24-hour nine days, 5 listed but 6 stated elsewhere: the count is not among the accepted",
       [](chk::ReceiveContext& r) { r.mo = 1; },
       with(dialysis(d(2025, 3, 1), d(2025, 3, 9), 8, 5, 1, "К "_cp), {}), {},
       dialCtx("202503", {service("B1", 8, "DOC1")}), {}, {{624, "  5 (Bed_Day=   8)", ""}}},
      {"bed states 13, linked services 5 + 7", {},
       dialysis(d(2025, 3, 1), d(2025, 3, 24), 13, 5, 1, "К "_cp), {},
       dialCtx("202503", {service("B1", 5, "DOC1"), service("B1", 7, "DOC1"), service("B9", 9, "DOC1")}),
       {},
       {{833, std::string("(на койке Bed_Day=  13, "_cp) + linkedSum + "        12)", ""}}},
      {"no service in the stay", {}, dialysis(d(2025, 3, 1), d(2025, 3, 24), 13, 5, 1, "К "_cp), {},
       dialCtx("202503", {}), {}, {{844, "", ""}}},
      {"the linked service is another doctor's", {},
       dialysis(d(2025, 3, 1), d(2025, 3, 24), 13, 5, 1, "К "_cp), {},
       dialCtx("202503", {service("B1", 13, "DOC2")}), {}, {{1397, "", ""}}},
      {"from 30 January to 2 February", {},
       dialysis(d(2025, 1, 30), d(2025, 2, 2), 3, 5, 1, "К "_cp), {},
       dialCtx("202502", {service("B1", 3, "DOC1")}), {}, {{622, "", ""}}},
      {"no count: 29, and still the month test", {},
       dialysis(d(2025, 1, 30), d(2025, 2, 2), 0, 5, 1, "К "_cp), {},
       dialCtx("202502", {service("B1", 3, "DOC1")}), {}, {{29, "", ""}, {622, "", ""}}},
      {"an open end is no second month", {},
       with(dialysis(d(2025, 1, 30), d(2025, 2, 2), 0, 5, 1, "К "_cp), {{"DATE_END", Date()}}), {},
       dialCtx("202502", {}), {}, {{29, "", ""}}},
      {"haemodialysis by A18.05.011.001 in March 2025, 15: not counted", {},
       dialysis(d(2025, 3, 1), d(2025, 3, 31), 15), {},
       dialCtx("202503", {service("B1", 15, "DOC1")}, "{DIAL=1}{MEDUS=A18.05.011.001}"), {}, {}},
      {"the same service in October 2024 is counted", {},
       dialysis(d(2024, 10, 1), d(2024, 10, 31), 15), {},
       dialCtx("202410", {service("B1", 15, "DOC1")}, "{DIAL=1}{MEDUS=A18.05.011.001}"), {},
       {{604, "(Bed_Day=  15)", ""}}},
      {"peritoneal dialysis service record differs from its days", {},
       with(dialysis(d(2025, 3, 1), d(2025, 3, 31), 20), {{"DETAIL", 3}}), {},
       dialCtx("202503", {}, "{DIAL=2}"), {}, {{603, "(Bed_Day=  20)", ""}}},
      {"peritoneal dialysis: no procedure limit", {},
       dialysis(d(2025, 3, 1), d(2025, 3, 31), 31), {},
       dialCtx("202503", {service("B1", 31, "DOC1")}, "{DIAL=2}"), {}, {}},
  };
  for (const auto& c : cases) run(c);
}

// With place 1 the three service findings have their own codes: 881 for a different sum, 880 for
// no service and 1376 for another doctor, where the other places give 833, 844 and 1397.
TEST_F(BedDays, PlaceOneRecordKeepsItsDaysAndNamesTheCaseRecord) {
  CheckCase c{"place 1, 01.03-31.03, 13 against 5 + 7", {},
              with(dialysis(d(2025, 3, 1), d(2025, 3, 31), 13, 1, 3, "Л "_cp), {{"BED_STAT", 0}}),
              {}, dialCtx("202503", {service("B1", 5, "DOC1"), service("B1", 7, "DOC1")}), {},
              {{881, std::string("(на записи по случаю Bed_Day=  13, "_cp) + linkedSum + "        12)", ""}}};
  // The record starts with BED_STAT 0, so the 31 has to come from the procedure: 1 to 31 March,
  // both days counted. The count of 13 does not replace it.
  c.writes = {{"BED_STAT", Value(31)}};
  run(c);
  run({"place 1 without services", {},
       with(dialysis(d(2025, 3, 1), d(2025, 3, 31), 13, 1, 3, "Л "_cp), {{"BED_STAT", 31}}), {},
       dialCtx("202503", {}), {}, {{880, "", ""}}, {}, {}, {{"BED_STAT", Value(31)}}});
  // The link and the count of 13 both agree here, so the doctor alone causes the finding.
  run({"place 1, another doctor", {},
       with(dialysis(d(2025, 3, 1), d(2025, 3, 31), 13, 1, 3, "Л "_cp), {{"BED_STAT", 31}}), {},
       dialCtx("202503", {service("B1", 13, "DOC2")}), {}, {{1376, "", ""}}, {}, {},
       {{"BED_STAT", Value(31)}}});
}

TEST_F(BedDays, OtherRecordsCarryNoCountSaveFertilisationDays) {
  // Has a count but no dialysis or fertilisation parameter, which alone gives 809. The last two
  // cases below reuse it, so their empty result shows that MODEL_ID 5 or USL_OK 0 stops the check.
  const FieldValues visit = {{"PLACE", 1}, {"USL_OK", 3}, {"PURPOSE", "Л "_cp}, {"BED_DAY", 3},
                             {"DATE_BEG", d(2025, 3, 3)}, {"DATE_END", d(2025, 3, 3)}};
  // Leaves the dates out; the length of the stay is given by BED_STAT alone. One day accepts a
  // count of 1 and three days accept 2, while a count one higher gives 648.
  auto eko = [](int days, int count) {
    return FieldValues{{"PLACE", 6}, {"USL_OK", 2}, {"PURPOSE", "Д "_cp}, {"BED_STAT", days},
                       {"BED_DAY", count}};
  };
  auto param = [](std::string p) { return [p](chk::RecordContext& x) { x.CPARAM_EX = p; }; };
  const std::vector<CheckCase> cases = {
      {"plain visit with a count", {}, visit, {}, {}, {}, {{809, ": Bed_Day=   3", ""}}},
      {"fertilisation, one day, 2", {}, eko(1, 2), {}, param("{EKO=1}"), {},
       {{648, "(Bed_Stat =   1, Bed_Day=   2)", ""}}},
      {"fertilisation, one day, 1", {}, eko(1, 1), {}, param("{EKO=1}"), {}, {}},
      {"fertilisation, three days, 2", {}, eko(3, 2), {}, param("{EKO=1}"), {}, {}},
      {"fertilisation, three days, 3", {}, eko(3, 3), {}, param("{EKO=1}"), {},
       {{648, "(Bed_Stat =   3, Bed_Day=   3)", ""}}},
      {"fertilisation without a count", {}, eko(3, 0), {}, param("{EKO=1}"), {}, {{29, "", ""}}},
      {"model 5 is not checked", {}, with(visit, {{"MODEL_ID", 5}}), {}, {}, {}, {}},
      {"no care condition is not checked", {}, with(visit, {{"USL_OK", 0}}), {}, {}, {}, {}},
  };
  for (const auto& c : cases) run(c);
}

// Calls the two date helpers directly, without bench or tables.
TEST(BedDayRules, DaysAndMonthlyLimit) {
  // Both ends count: 11 - 3 + 1 = 9. The next line crosses a month end: 30 and 31 January plus 1
  // and 2 February make 4.
  EXPECT_EQ(pay::inclusiveDays(d(2025, 3, 3), d(2025, 3, 11)), 9);
  EXPECT_EQ(pay::inclusiveDays(d(2025, 1, 30), d(2025, 2, 2)), 4);
  // An empty start gives 0 days, and so does an end on the day before the start.
  EXPECT_EQ(pay::inclusiveDays(Date(), d(2025, 2, 2)), 0);
  EXPECT_EQ(pay::inclusiveDays(d(2025, 2, 3), d(2025, 2, 2)), 0);
  // Months of 31 days allow 14 procedures and all others 13, February included. This is why 14
  // passes and 15 gives 604 for the whole of March above.
  for (int m = 1; m <= 12; ++m)
    EXPECT_EQ(pay::monthlyDialysisLimit(d(2025, m, 10)),
              (m == 1 || m == 3 || m == 5 || m == 7 || m == 8 || m == 10 || m == 12) ? 14 : 13)
        << m;
}

}  // namespace
