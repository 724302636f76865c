// tests/checks/services/services_test.cpp: the service look-up at a date, the count test, the
// criteria look-up, and the service, criteria and drug-mode checks of a record.
#include <gtest/gtest.h>

#include "checks/services.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::dictionaryFields;

namespace {

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }
// Turns a literal into a string that can be joined with the variable tail of an expected message.
std::string S(std::string_view s) { return std::string(s); }

// Small classifiers for calling the look-ups directly. The rows are chosen for their date limits:
// one service without an end, one with a gap between two rows, and one criterion code filed under
// two care conditions.
class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.table("USLUGI", dictionaryFields("53"),
             {
                 {{"MEDUS_ID", "A16.18.009"}, {"MEDUS_NAME", "Аппендэктомия"_cp},
                  {"PARAM_EX", "{MAX_CNT=3}"}, {"DATE_BEG", d(2020, 1, 1)}},
                 // an expired code and a code whose successor row begins later
                 {{"MEDUS_ID", "A11.12.003"}, {"MEDUS_NAME", "Old"},
                  {"DATE_BEG", d(2020, 1, 1)}, {"DATE_END", d(2025, 3, 9)}},
                 {{"MEDUS_ID", "A11.12.003"}, {"MEDUS_NAME", "New"}, {"PARAM_EX", "{NEW=1}"},
                  {"DATE_BEG", d(2025, 3, 12)}},
             },
             "MEDUS_ID+DTOS(DATE_BEG)");
    // The care condition leads the key, so the same code can have a row for each: cr6a is type 6
    // under condition 1 and type 7 under condition 2.
    b_.table("KSG_CRI", dictionaryFields("37"),
             {
                 {{"USL_OK", 1}, {"CODE", "cr6a"}, {"TYP", 6}, {"DATE_BEG", d(2020, 1, 1)}},
                 {{"USL_OK", 2}, {"CODE", "cr6a"}, {"TYP", 7}, {"PARAM_EX", "{DRUG_MODE}"},
                  {"DATE_BEG", d(2020, 1, 1)}, {"DATE_END", d(2024, 12, 31)}},
             },
             "STR(USL_OK,1)+CODE+DTOS(DATE_BEG)");
    // One work record is loaded up front, since the count test passes the bench's environment
    // without loading a record of its own.
    b_.load({{{"COD_SPEC", 1}}});
  }
  // The test framework builds a new fixture for each test, so tables and positions moved by one
  // test do not reach the next.
  CheckBench b_;
};

// The mode picks what is returned for the row valid on the date: 1 its parameters, 2 or 3 its
// name. They differ when no row is valid: mode 1 gives nil, mode 2 gives the code back and mode 3
// gives an empty text. Both date limits are inclusive, so 9 March still finds "Old", 12 March
// finds "New", and 10 March finds neither. Trailing blanks in the code do not matter.
TEST_F(Services, ServiceLookupByModeAndDate) {
  struct Case {
    const char* code;
    Date date;
    int mode;
    Value expected;
  };
  const Case cases[] = {
      {"A16.18.009", d(2025, 3, 15), 1, Value("{MAX_CNT=3}")},
      {"A16.18.009  ", d(2025, 3, 15), 3, Value("Аппендэктомия"_cp)},
      {"A16.18.009", d(2019, 12, 31), 1, Value()},          // before its first row
      {"A11.12.003", d(2025, 3, 9), 2, Value("Old")},       // last day of the old row
      {"A11.12.003", d(2025, 3, 10), 1, Value()},           // the gap between the rows
      {"A11.12.003", d(2025, 3, 10), 2, Value("A11.12.003")},
      {"A11.12.003", d(2025, 3, 10), 3, Value("")},
      {"A11.12.003", d(2025, 3, 12), 1, Value("{NEW=1}")},  // a row beginning on the date
      {"A16.18", d(2025, 3, 15), 1, Value()},               // a prefix of a code is no code
      {"A16.18.009.00000001", d(2025, 3, 15), 1, Value()},  // longer than the field
  };
  auto& u = b_.ws().at("USLUGI");
  // Parks the table on a known record before the loop, so that a look-up that leaves it elsewhere
  // is noticed.
  u.goTo(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " mode " + std::to_string(c.mode));
    Value v = chk::FSEEKUSLUGI(c.code, c.date, c.mode);
    // Nil and an empty text are different answers here, so nil is compared first and the text is
    // read just when a value is expected.
    EXPECT_EQ(v.isNil(), c.expected.isNil());
    if (!c.expected.isNil()) {
      EXPECT_EQ(v.text(), c.expected.text());
    }
    EXPECT_EQ(u.recNo(), 2u);  // the table is put back
  }
}

// Checks the count given as text. It must be a number from 1 to 99 without a leading zero, and a
// MAX_CNT item in the parameters lowers the upper limit: with {MAX_CNT=3}, 3 passes and 5 fails.
// The function returns the verdict and also adds an entry to the shared error list, so both are
// compared.
TEST_F(Services, CountOfAService) {
  struct Case {
    const char* count;
    const char* params;
    // The error number the caller wants for a bad count. The cases switch between 230 and 1398 to
    // show that it is passed through.
    int code;
    bool ok;
    std::vector<rc::ErrEntry> entries;
  };
  // The tail that identifies the service. It is handed to the check and must come back at the end
  // of each message.
  const std::string D = "(MedUs_Id='X')";
  const Case cases[] = {
      {"1", "", 230, true, {}},
      {"99", "", 230, true, {}},
      {"3", "{MAX_CNT=3}", 230, true, {}},
      {"01", "", 230, false, {{230, S("некорректно указана кратность услуги "_cp) + D, ""}}},
      {"", "", 230, false, {{230, S("некорректно указана кратность услуги "_cp) + D, ""}}},
      {"2a", "", 1398, false, {{1398, S("некорректно указана кратность услуги "_cp) + D, ""}}},
      {"0", "", 230, false, {{230, S("некорректно указана кратность услуги "_cp) + D, ""}}},
      {"100", "", 1398, false, {{1398, S("кратность услуги не должна превышать '99' "_cp) + D, ""}}},
      // the classifier's maximum is always reported with 230
      {"5", "{UET=1}{MAX_CNT=3}", 1398, false,
       {{230,
         S("кратность услуги не должна превышать '3' (значение параметра MAX_CNT в поле PARAM_EX "
         "справочника USLUGI.DBF) "_cp) + D,
         ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // The error list is shared by the whole program, so it is emptied before each call; otherwise
    // entries of an earlier case would be counted in this one.
    rc::AERR.clear();
    EXPECT_EQ(chk::FCHCNT_USL(b_.env(), c.count, c.params, D, c.code), c.ok);
    // A fatal check, because the loop below indexes the error list by the expected size and would
    // read past its end if fewer entries came back.
    ASSERT_EQ(rc::AERR.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(rc::AERR[i].code, c.entries[i].code);
      EXPECT_EQ(rc::AERR[i].detail, c.entries[i].detail);
    }
  }
}

// A criterion is found by care condition, exact code and a date within its row. The result is
// tested before it is dereferenced, since a miss gives an empty one.
TEST_F(Services, CriterionByCareConditionAndDate) {
  auto r = chk::FSEEKKSG_CRI(1, "cr6a", d(2025, 3, 15));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->TYP, 6);
  // 31 December 2024 is the row's end date and still counts as valid; the next day does not.
  r = chk::FSEEKKSG_CRI(2, "cr6a", d(2024, 12, 31));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->TYP, 7);
  EXPECT_EQ(r->PARAM_EX, "{DRUG_MODE}");
  EXPECT_FALSE(chk::FSEEKKSG_CRI(2, "cr6a", d(2025, 1, 1)));  // ended
  // The beginning of a code must not match: "cr6" is no criterion although "cr6a" is. The calls
  // below cover a condition without rows, an empty date and a code of 21 characters, which must
  // all be plain misses.
  EXPECT_FALSE(chk::FSEEKKSG_CRI(1, "cr6", d(2025, 3, 15)));
  EXPECT_FALSE(chk::FSEEKKSG_CRI(3, "cr6a", d(2025, 3, 15)));
  EXPECT_FALSE(chk::FSEEKKSG_CRI(1, "cr6a", Date()));
  EXPECT_FALSE(chk::FSEEKKSG_CRI(1, std::string(21, 'c'), d(2025, 3, 15)));
}

}  // namespace

// ---- the checks of a record -------------------------------------------------------------------

namespace {

using testsupport::CheckCase;
using testsupport::FieldValues;
using E = std::vector<rc::ErrEntry>;

// Classifiers for running whole record checks. Each case loads a record, prepares its context and
// compares the errors reported, so the rows here supply the parameters that the checks read for
// themselves.
class ServiceChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.table("USLUGI", dictionaryFields("53"),
             {
                 // the maximum count applies from 11 March
                 {{"MEDUS_ID", "A16.18.009"}, {"DATE_BEG", d(2020, 1, 1)}, {"DATE_END", d(2025, 3, 10)}},
                 {{"MEDUS_ID", "A16.18.009"}, {"PARAM_EX", "{MAX_CNT=3}"}, {"DATE_BEG", d(2025, 3, 11)}},
                 {{"MEDUS_ID", "A16.07.002.001"}, {"PARAM_EX", "{UET=1.5}"}, {"DATE_BEG", d(2020, 1, 1)}},
                 {{"MEDUS_ID", "A16.07.002.002"}, {"PARAM_EX", "{UET=2}"}, {"DATE_BEG", d(2020, 1, 1)}},
                 {{"MEDUS_ID", "A16.07.002.003"}, {"PARAM_EX", "{UET=1}{TYPED=1}"}, {"DATE_BEG", d(2020, 1, 1)}},
                 {{"MEDUS_ID", "A01.31.001"}, {"DATE_BEG", d(2020, 1, 1)}},
                 {{"MEDUS_ID", "A02.31.001"}, {"DATE_BEG", d(2020, 1, 1)}},
             },
             "MEDUS_ID+DTOS(DATE_BEG)");
    // Both criteria are of type 6, which is what makes the pair cr6a_cr6b a fault (1532) although
    // each is known.
    b_.table("KSG_CRI", dictionaryFields("37"),
             {
                 {{"USL_OK", 1}, {"CODE", "cr6a"}, {"TYP", 6}, {"DATE_BEG", d(2020, 1, 1)}},
                 {{"USL_OK", 1}, {"CODE", "cr6b"}, {"TYP", 6}, {"DATE_BEG", d(2020, 1, 1)}},
             },
             "STR(USL_OK,1)+CODE+DTOS(DATE_BEG)");
    // the groups, with the second order the record's group is sought in
    b_.table("KSG", dictionaryFields("36"),
             {
                 {{"USL_OK", 1}, {"KPG_ID", 5}, {"KSG_ID", 5}, {"KSG_NUM2", "st05.005"},
                  {"PARAM_EX", "{DRUG_MODE}"}, {"DATE_BEG", d(2020, 1, 1)}},
                 {{"USL_OK", 1}, {"KPG_ID", 5}, {"KSG_ID", 6}, {"KSG_NUM2", "st36.005"},
                  {"PARAM_EX", "{DRUG_MODE}{DRUG_MODE=3}{ONCO_DRUG=12}"}, {"DATE_BEG", d(2020, 1, 1)}},
             },
             "STR(USL_OK,1)+STR(KPG_ID,3)+STR(KSG_ID,3)+DTOS(DATE_BEG)");
    auto& ksg = b_.ws().at("KSG");
    // This key leaves out KPG_ID, so a group can be found from the care condition and KSG_ID
    // alone. The records in these tests give a KSG and no KPG_ID.
    ksg.createIndex("STR(USL_OK,1)+STR(KSG_ID,3)+DTOS(DATE_BEG)", b_.dir().path("ksg2.ntx"));
    // Everything is detached first so that the two indexes are attached in a fixed sequence: the
    // main one first, the one without KPG_ID second. A look-up that selects an order by its number
    // depends on this.
    ksg.detachIndexes();
    ksg.attachIndex(b_.dir().path("KSG.ntx"));
    ksg.attachIndex(b_.dir().path("ksg2.ntx"));
  }
  CheckBench b_;
};

// Builds the step that prepares the record context: the date of the service, whether the bed has a
// KSG, the parameters in force and the month used for period rules. The arguments are captured by
// copy, so temporaries may be passed.
std::function<void(chk::RecordContext&)> ctx(Date at, bool ksg = false, std::string param = {},
                                             std::string cym2 = "202503") {
  return [=](chk::RecordContext& x) {
    x.DDATE_END = at;
    // The case month is the first six characters of the date, so 15 March 2025 gives "202503".
    // CYM2 is set apart from it, which lets a case change the period and keep the date.
    x.caseMonth = at.dtos().substr(0, 6);
    x.CYM2 = cym2;
    x.LKSG = ksg;
    x.CPARAM_EX = param;
  };
}
// Wraps a check for the case table. The parameter type admits just checks that take the
// environment alone; one with more arguments needs its own lambda.
std::function<void(chk::CheckEnv&)> run(void (*f)(chk::CheckEnv&)) {
  return [f](chk::CheckEnv& e) { f(e); };
}

// Runs the service checks for beds, dental visits and dispensary records, then the criteria check.
// In MEDUS_ID, services are joined by "_" and a count follows "~". The dispensary cases take their
// required list from the context: with both codes present there is no error, with one missing
// there is 2053, and with CYM2 at 202403 the same gap is not reported.
TEST_F(ServiceChecks, ServicesOfTheRecordByKind) {
  // The two dates lie on either side of 11 March, when {MAX_CNT=3} begins. On the early date a
  // count of 99 is accepted for A16.18.009; on the late one a count of 5 is already too high.
  const Date early = d(2025, 3, 5), late = d(2025, 3, 15);
  // Model 13 is above the limit of 9 up to which counts are not tested, so a bad count on this bed
  // is reported.
  const FieldValues bed = {{"USL_OK", 1}, {"MODEL_ID", 13}, {"PURPOSE", "К "_cp}};
  // Takes the base fields by value, so the shared record stays as it is. A field may then appear
  // twice: the model 9 case appends MODEL_ID after the 13 of the base and relies on the later
  // value.
  auto with = [](FieldValues f, FieldValues more) {
    f.insert(f.end(), more.begin(), more.end());
    return f;
  };
  // Born in 1980, the patient is 45 at the end date, so the service marked {TYPED=1} is refused as
  // not fitting the age.
  const FieldValues dental = {{"PLACE", 7}, {"USL_OK", 3}, {"DATE", d(1980, 1, 1)},
                              {"DATE_END", d(2025, 3, 10)}};
  // The first service counts twice: 2 × 1.5 + 1 × 2 gives 5.0. A record with UET 5.0 therefore
  // agrees, and one with 4.0 gives 858 with both sums in the message.
  const std::string two = "A16.07.002.001~2_A16.07.002.002";
  const FieldValues disp = {{"DISP_TYP", 1}, {"PLACE", 1}, {"USL_OK", 3}};
  const std::string list2 = "{MEDUS2=A01.31.001,A02.31.001}";
  const CheckCase cases[] = {
      {"bed, count with a leading zero", {}, with(bed, {{"MEDUS_ID", "A16.18.009~01"}}), {},
       ctx(early, true), run(chk::PMEDUS_ID1),
       E{{230, S("некорректно указана кратность услуги (MedUs_Id='A16.18.009~01')"_cp), ""}}},
      {"bed, count of 100", {}, with(bed, {{"MEDUS_ID", "A16.18.009~100"}}), {}, ctx(early, true),
       run(chk::PMEDUS_ID1),
       E{{230, S("кратность услуги не должна превышать '99' (MedUs_Id='A16.18.009~100')"_cp), ""}}},
      {"bed, count of 99", {}, with(bed, {{"MEDUS_ID", "A16.18.009~99"}}), {}, ctx(early, true),
       run(chk::PMEDUS_ID1), E{}},
      {"bed, above the classifier's maximum", {}, with(bed, {{"MEDUS_ID", "A16.18.009~5"}}), {},
       ctx(late, true), run(chk::PMEDUS_ID1),
       E{{230,
          S("кратность услуги не должна превышать '3' (значение параметра MAX_CNT в поле PARAM_EX "
            "справочника USLUGI.DBF) (MedUs_Id='A16.18.009~5')"_cp),
          ""}}},
      {"bed of a model up to 9 is not tested", {}, with(bed, {{"MODEL_ID", 9}, {"MEDUS_ID", "A16.18.009~01"}}),
       {}, ctx(early, true), run(chk::PMEDUS_ID1), E{}},
      {"thrombolysis", {}, {{"MEDUS_ID", "A11.12.003"}}, {}, ctx(late), run(chk::PMEDUS_ID4),
       E{{774, " (MedUs_Id='A11.12.003')", ""}}},
      {"dental, UET sum agrees", {}, with(dental, {{"MEDUS_ID", two}, {"UET", 5.0}}), {}, ctx(late),
       run(chk::PMEDUS_ID5), E{}},
      {"dental, UET sum differs", {}, with(dental, {{"MEDUS_ID", two}, {"UET", 4.0}}), {}, ctx(late),
       run(chk::PMEDUS_ID5),
       E{{858, S("UET='4.00', сумма значений УЕТ стомат.услуг='5.00', MedUs_Id='"_cp) + two + "'", ""}}},
      {"dental, a child's service for an adult", {},
       with(dental, {{"MEDUS_ID", "A16.07.002.003"}, {"UET", 1.0}}), {}, ctx(late), run(chk::PMEDUS_ID5),
       E{{230, S("мед.услуга не соответствует возрасту пациента (A16.07.002.003, Param_Ex='{UET=1}{TYPED=1}')"_cp), ""}}},
      {"dental, no service", {}, dental, {}, ctx(late), run(chk::PMEDUS_ID5), E{{846, "MedUs_Id=''", ""}}},
      {"dispensary, both listed services", {}, with(disp, {{"MEDUS_ID", "A01.31.001_A02.31.001"}}), {},
       ctx(late, false, list2), run(chk::PMEDUS_ID6), E{}},
      {"dispensary, one listed service missing", {}, with(disp, {{"MEDUS_ID", "A01.31.001"}}), {},
       ctx(late, false, list2), run(chk::PMEDUS_ID6),
       E{{2053, "(MedUs_Id='A01.31.001', Param_Ex=" + list2 + "})", ""}}},
      // a "{MEDUS3=" item names no list of these services: any service makes the record faulty
      {"dispensary, a required-services item is no list", {}, with(disp, {{"MEDUS_ID", "A01.31.001"}}),
       {}, ctx(late, false, "{MEDUS3=A01.31.001}"), run(chk::PMEDUS_ID6),
       E{{2051, "(MedUs_Id='A01.31.001', Param_Ex={MEDUS3=A01.31.001}})", ""}}},
      {"dispensary, before 202404 not reported", {}, with(disp, {{"MEDUS_ID", "A01.31.001"}}), {},
       ctx(late, false, list2, "202403"), run(chk::PMEDUS_ID6), E{}},
      {"two criteria of one type", {}, with(bed, {{"CRIT_EX", "cr6a_cr6b"}}), {}, ctx(late, true),
       run(chk::PCHCRIT_EX), E{{1532, "(Crit_Ex=cr6a_cr6b)", ""}}},
      {"unknown criterion", {}, with(bed, {{"CRIT_EX", "zz9"}}), {}, ctx(late, true), run(chk::PCHCRIT_EX),
       E{{1066, "(Crit_Ex=zz9)", ""}}},
      {"a criterion on a visit", {}, {{"USL_OK", 3}, {"CRIT_EX", "it1"}}, {}, ctx(late), run(chk::PCHCRIT_EX),
       E{{1065, "(Crit_Ex=it1)", ""}}},
  };
  for (const CheckCase& c : cases) b_.runCase(c);
}

// The drug modes allowed depend on the parameters of the record's group in KSG. Group 5 has
// {DRUG_MODE} alone and allows 1 and 2; group 6 also has {DRUG_MODE=3} and allows 3 as well. Mode
// 3 is thus an error for the first group and correct for the second, while mode 4 fails even for
// the second.
TEST_F(ServiceChecks, DrugModeByTheGroupsParameters) {
  auto rm = [](chk::ReceiveContext& r) { r.CYEARMONTH = "202412"; };
  const Date at = d(2024, 3, 20);
  // The explanation expected when mode 3 is not open to the group. It is compared character for
  // character, so its spelling and spacing must match the check's message.
  const std::string t4 = S(
      "поле может принимать значения 1, 2 , т.к. на койке определена КСГ, для которой в поле "
      "PARAM_EX спр.KSG.DBF есть параметр {DRUG_MODE} и отсутсутствует параметр {DRUG_MODE=3}"_cp);
  const std::string t5 = S(
      "поле может принимать значения 1, 2, 3 , т.к. на койке определена КСГ, для которой в поле "
      "PARAM_EX спр.KSG.DBF есть параметры {DRUG_MODE} и {DRUG_MODE=3}"_cp);
  const FieldValues bed = {{"USL_OK", 1}, {"PURPOSE", "К "_cp}};
  // Varies just the group and the mode over the same bed, so a difference in result comes from
  // those two. The context's parameters are empty in these cases, which leaves the KSG row as the
  // source.
  auto rec = [&](int ksg, int mode) {
    FieldValues f = bed;
    f.push_back({"KSG", ksg});
    f.push_back({"DRUG_MODE", mode});
    return f;
  };
  const CheckCase cases[] = {
      {"3 without {DRUG_MODE=3}", rm, rec(5, 3), {}, ctx(at, true, "", "202403"), run(chk::PDRUG_MODE),
       E{{1412, t4 + " (Drug_Mode=3)", ""}}},
      {"3 with it", rm, rec(6, 3), {}, ctx(at, true, "", "202403"), run(chk::PDRUG_MODE), E{}},
      {"4 with it", rm, rec(6, 4), {}, ctx(at, true, "", "202403"), run(chk::PDRUG_MODE),
       E{{1412, t5 + " (Drug_Mode=4)", ""}}},
  };
  for (const CheckCase& c : cases) b_.runCase(c);
}

// The rule looks up the record's group and notes two things in the record context for later
// checks: the number in ONCO_DRUG and the group's KSG_NUM2. Group 6 yields 12 and "st36.005".
TEST_F(ServiceChecks, TheGroupOfAKsgBedIsNoted) {
  // Kept for the last line of the test: the look-up may switch to another index of KSG, and code
  // that follows must find the order it had before.
  const int order = b_.ws().at("KSG").order();
  auto& e = b_.load({{{"USL_OK", 1}, {"PURPOSE", "К "_cp}, {"KSG", 6}}});
  // The context is replaced before the inputs are set, so what is read afterwards comes from the
  // rule.
  e.rx = chk::RecordContext{};
  e.rx.DDATE_END = d(2025, 3, 15);
  e.rx.LKSG = true;
  chk::RULE_KSG_NOTE(e);
  EXPECT_EQ(e.rx.ONCO_DRUG, 12);
  EXPECT_EQ(e.rx.CKSG_NUM2, "st36.005");
  auto& e2 = b_.load({{{"USL_OK", 1}, {"PURPOSE", "К "_cp}, {"KSG", 5}}});
  // A reset is needed here too: without it the 12 noted for group 6 could remain and hide whether
  // group 5, which has no ONCO_DRUG item, gives 0.
  e2.rx = chk::RecordContext{};
  e2.rx.DDATE_END = d(2025, 3, 15);
  e2.rx.LKSG = true;
  chk::RULE_KSG_NOTE(e2);
  EXPECT_EQ(e2.rx.ONCO_DRUG, 0);
  EXPECT_EQ(e2.rx.CKSG_NUM2, "st05.005");
  EXPECT_EQ(b_.ws().at("KSG").order(), order);  // the group table is put back
}

}  // namespace

namespace {

// Keeps the base fixture's group table and its own versions of the service and criteria tables, in
// which nearly each row has one parameter that triggers one rule. It also adds V019 for the
// high-tech methods.
class BedRules : public ServiceChecks {
 protected:
  void SetUp() override {
    // The base set-up goes first because it fills USLUGI and KSG_CRI too; run afterwards, it would
    // put its own rows in place of these.
    ServiceChecks::SetUp();
    // A16.20.001 has no parameters and serves as the neutral service: it shows what is reported
    // when a bed lacks the service it requires.
    b_.table("USLUGI", dictionaryFields("53"),
             {{{"MEDUS_ID", "A16.20.001"}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"MEDUS_ID", "B05.023.001"}, {"PARAM_EX", "{REABIL=1}"}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"MEDUS_ID", "A16.12.026"}, {"PARAM_EX", "{KAG=1}"}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"MEDUS_ID", "A18.05.002"}, {"PARAM_EX", "{DIAL=1}"}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"MEDUS_ID", "B03.003.005"}, {"PARAM_EX", "{REAN2=1}"}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"MEDUS_ID", "A16.12.028"}, {"PARAM_EX", "{PORT=1}"}, {"DATE_BEG", d(2020, 1, 1)}}},
             "MEDUS_ID+DTOS(DATE_BEG)");
    // The type or the parameters of a criterion decide which rule applies, so each row leads to a
    // different error. The item {MEDUS3=A16.20.001~2} asks for the service with a count of two.
    b_.table("KSG_CRI", dictionaryFields("37"),
             {{{"USL_OK", 1}, {"CODE", "it1"}, {"TYP", 1}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"USL_OK", 1}, {"CODE", "rb3"}, {"TYP", 3}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"USL_OK", 1}, {"CODE", "stt1"}, {"TYP", 23}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"USL_OK", 1}, {"CODE", "ivl1"}, {"TYP", 58}, {"PARAM_EX", "{X=1}"}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"USL_OK", 1}, {"CODE", "age1"}, {"TYP", 99}, {"PARAM_EX", "{AGE=0-17}"}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"USL_OK", 1}, {"CODE", "med3"}, {"TYP", 99}, {"PARAM_EX", "{MEDUS3=A16.20.001~2}"},
               {"DATE_BEG", d(2020, 1, 1)}}},
             "STR(USL_OK,1)+CODE+DTOS(DATE_BEG)");
    // Method 12 ended on 31 December 2024 and method 15 has no end. On the test date of 15 March
    // 2025 the first gives 1681 and the second passes.
    b_.table("V019", dictionaryFields("73"),
             {{{"IDHM", 12}, {"HVID", "01.00.1"}, {"DATEBEG", d(2020, 1, 1)}, {"DATEEND", d(2024, 12, 31)}},
              {{"IDHM", 15}, {"HVID", "01.00.2"}, {"DATEBEG", d(2020, 1, 1)}}},
             "STR(IDHM,4)+HVID+DTOS(DATEBEG)");
  }
};

TEST_F(BedRules, WholeListAndPerServiceRules) {
  const Date at = d(2025, 3, 15);
  // An adult's bed in place 5, with the fields under test appended. The birth year 1980 puts the
  // patient outside {AGE=0-17}, and a place other than 14 makes the reanimation service an error.
  auto bed = [](FieldValues more) {
    FieldValues f = {{"USL_OK", 1}, {"MODEL_ID", 13}, {"PURPOSE", "К "_cp}, {"PLACE", 5},
                     {"DATE", d(1980, 1, 1)}, {"DATE_POST", d(2025, 3, 1)}};
    f.insert(f.end(), more.begin(), more.end());
    return f;
  };
  // The criteria cases need more than the code: it1 is refused with no reanimation days, ivl1 with
  // 3 of them, and stt1 with the group number st36.016 in the context. A service without "~"
  // counts as one, so A16.20.001 alone fails med3 with 2210 and A16.20.001~2 satisfies it. The
  // last case has no criterion at all, which is an error because of {IVF=1}.
  const CheckCase cases[] = {
      {"voice speciality without its service", {}, bed({{"MEDUS_ID", "A16.20.001"}}), {},
       ctx(at, true, "{VOICE=1}"), run(chk::PMEDUS_ID1), E{{680, "MedUs_Id='A16.20.001'", ""}}},
      {"rehabilitation bed without its service", {}, bed({{"MEDUS_ID", "A16.20.001"}}), {},
       ctx(at, true, "{REABIL=1}"), run(chk::PMEDUS_ID1), E{{802, "MedUs_Id='A16.20.001'", ""}}},
      {"rehabilitation bed with it", {}, bed({{"MEDUS_ID", "B05.023.001"}}), {},
       ctx(at, true, "{REABIL=1}"), run(chk::PMEDUS_ID1), E{}},
      {"a rehabilitation service elsewhere", {}, bed({{"MEDUS_ID", "B05.023.001"}}), {}, ctx(at, true),
       run(chk::PMEDUS_ID1), E{{804, "(MedUs_Id='B05.023.001')", ""}}},
      {"angiography bed without its service", {}, bed({{"OVER_BASE", 3}, {"MEDUS_ID", "A16.20.001"}}), {},
       ctx(at, true), run(chk::PMEDUS_ID1), E{{1616, "MedUs_Id='A16.20.001'", ""}}},
      {"a dialysis service on a bed", {}, bed({{"MEDUS_ID", "A18.05.002"}}), {}, ctx(at, true),
       run(chk::PMEDUS_ID1), E{{803, "(MedUs_Id='A18.05.002')", ""}}},
      {"a dialysis service record outside its list", {}, bed({{"DETAIL", 3}, {"MEDUS_ID", "A18.05.002"}}),
       {}, ctx(at, false, "{MEDUS=A18.05.001}"), run(chk::PMEDUS_ID1),
       E{{801, "MedUs_Id='A18.05.002'", ""}}},
      {"a dialysis service record in its list", {}, bed({{"DETAIL", 3}, {"MEDUS_ID", "A18.05.002"}}),
       {}, ctx(at, false, "{MEDUS=A18.05.002}"), run(chk::PMEDUS_ID1), E{}},
      {"reanimation service outside place 14", {}, bed({{"MEDUS_ID", "B03.003.005"}}), {}, ctx(at, true),
       run(chk::PMEDUS_ID1), E{{1550, "(MedUs_Id='B03.003.005')", ""}}},
      {"a port with another service", {}, bed({{"MEDUS_ID", "A16.12.028_A16.20.001"}}), {}, ctx(at, true),
       run(chk::PMEDUS_ID1),
       E{{1403, "('A16.12.028', MedUs_Id='A16.12.028_A16.20.001')", ""}}},
      {"operations forbidden by the speciality", {}, bed({{"MEDUS_ID", "A16.20.001"}}), {},
       ctx(at, true, "{A16=0}"), run(chk::PMEDUS_ID1), E{{623, "MedUs_Id='A16.20.001'", ""}}},
      {"a section code and an unknown code", {}, bed({{"MEDUS_ID", "A16.20_A16.20.999"}}), {},
       ctx(at, true), run(chk::PMEDUS_ID1),
       E{{230, S("указан код раздела ('A16.20', MedUs_Id='A16.20_A16.20.999')"_cp), ""},
         {230,
          S("код мед.услуги не найден в справочнике USLUGI.DBF или является недействующим на дату "
            "оказания МП ('A16.20.999', MedUs_Id='A16.20_A16.20.999')"_cp),
          ""}}},
      {"high-tech method valid", {}, bed({{"MEDUS_ID", "15"}}), {}, ctx(at), run(chk::PMEDUS_ID7), E{}},
      {"high-tech method ended", {}, bed({{"MEDUS_ID", "12"}}), {}, ctx(at), run(chk::PMEDUS_ID7),
       E{{1681, "(Medus_Id='12')", ""}}},
      {"criterion of reanimation without its days", {}, bed({{"CRIT_EX", "it1"}}), {}, ctx(at, true),
       run(chk::PCHCRIT_EX), E{{1068, "(Crit_Ex=it1, Bed_Rean=0)", ""}}},
      {"rehabilitation criterion elsewhere", {}, bed({{"CRIT_EX", "rb3"}}), {}, ctx(at, true),
       run(chk::PCHCRIT_EX), E{{1067, "(Crit_Ex=rb3)", ""}}},
      {"criterion of a KSG range", {}, bed({{"CRIT_EX", "stt1"}}), {},
       [&](chk::RecordContext& x) { ctx(at, true)(x); x.CKSG_NUM2 = "st36.016"; }, run(chk::PCHCRIT_EX),
       E{{1833, "(Crit_Ex=stt1)", ""}}},
      {"ventilation days too few", {}, bed({{"CRIT_EX", "ivl1"}, {"BED_REAN", 3}}), {}, ctx(at, true),
       run(chk::PCHCRIT_EX), E{{2212, "(Crit_Ex=ivl1, Param_Ex={X=1}, Bed_Rean=3)", ""}}},
      {"criterion of a child's age", {}, bed({{"CRIT_EX", "age1"}}), {}, ctx(at, true), run(chk::PCHCRIT_EX),
       E{{2211, "(Crit_Ex=age1, Param_Ex={AGE=0-17})", ""}}},
      {"criterion's required services", {}, bed({{"CRIT_EX", "med3"}, {"MEDUS_ID", "A16.20.001"}}), {},
       ctx(at, true), run(chk::PCHCRIT_EX),
       E{{2210, "(Crit_Ex=med3, Param_Ex={MEDUS3=A16.20.001~2}, Medus_Id=A16.20.001)", ""}}},
      {"criterion's required services given twice", {}, bed({{"CRIT_EX", "med3"}, {"MEDUS_ID", "A16.20.001~2"}}),
       {}, ctx(at, true), run(chk::PCHCRIT_EX), E{}},
      {"no criterion on an IVF bed", {}, bed({}), {}, ctx(at, true, "{IVF=1}"), run(chk::PCHCRIT_EX),
       E{{1665, "", ""}}},
  };
  for (const CheckCase& c : cases) b_.runCase(c);
}

}  // namespace
