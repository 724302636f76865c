// tests/reception/fieldrules/fieldrules_test.cpp: case tables of the driver's field rules of a
// record: KSG fields, place and purpose, representative and birth date, the age rules and their
// month switches, case dates, bed-days, units of work, interruption codes, the above-base
// resubmission, the territory and the doctor code; and the rules inside the record steps.
#include <gtest/gtest.h>

#include <algorithm>

#include "checks/order.hpp"
#include "platform/text/literal.hpp"
#include "reception/fieldrules.hpp"
#include "tests/recvcore/fixture.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;

namespace {

// Gives a _cp literal as an owned std::string, which the tables need for joining it with kCr and
// kTail and for storing it as a field value.
std::string cp(std::string_view v) { return std::string(v); }
// Each line of an expected message starts with this break and an indent of eight blanks. An
// expected text with two messages therefore contains it twice.
const std::string kCr = "\r\n        ";

// The work copy with the computed fields the rules read.
plat::dbf::Structure structure() {
  // The shared structure lacks three fields that this file works with: ID_SLUCH is read in the
  // hospital preparation test, and NSCHET and DSCHET are what the account rule is expected to
  // fill.
  auto s = testsupport::workCopyStructure();
  for (auto f : {plat::dbf::Field{"ID_SLUCH", 'N', 2, 0}, plat::dbf::Field{"NSCHET", 'C', 15, 0},
                 plat::dbf::Field{"DSCHET", 'D', 8, 0}})
    s.push_back(f);
  return s;
}

// One row of the exception list. Rows that need no further key leave VALUE empty, and empty dates
// stand for a row without that limit, as with KDCFROM 63, which the cases use in March 2024 and
// for which no month is given.
FieldValues exc(const char* list, int code, const char* value = "", Date beg = Date(),
                Date end = Date()) {
  return {{"LIST", list}, {"CODE", code}, {"VALUE", value}, {"DATE_BEG", beg}, {"DATE_END", end}};
}

// Creates the tables in which the rules look up specialities, purposes, interruption codes,
// high-tech methods, institutions and exceptions. They hold just the rows that the cases need, so
// a case for an unknown code picks one that is absent here, such as speciality 9999 or
// interruption 7.
void referenceTables(CheckBench& b) {
  // A row of DOC. TYPED 0 is an adult speciality and 1 a child one. SEX 0 is a speciality for
  // women: 300 with a patient of SEX 1 gives code 41, while the default 2 raises no such
  // objection.
  auto doc = [](int npp, int typed, const char* param, int prmp2 = 0, int prvs4 = 0,
                int sex = 2) {
    return FieldValues{{"NPP", npp}, {"TYPED", typed}, {"PARAM_EX", param}, {"PRMP2", prmp2},
                       {"PRVS4", prvs4}, {"SEX", sex}};
  };
  b.table("DOC",
          {{"NPP", 'N', 4, 0}, {"NAME", 'C', 100, 0}, {"TYPED", 'N', 1, 0}, {"PARAM_EX", 'C', 100, 0},
           {"PRMP2", 'N', 3, 0}, {"PRVS4", 'N', 4, 0}, {"PURPOSE", 'C', 2, 0}, {"SEX", 'N', 1, 0}},
          {doc(1149, 0, ""), doc(77, 0, "{AGE=0-17}", 18, 0), doc(100, 0, ""),
           doc(200, 1, "{DAY=0-27}"), doc(300, 0, "", 0, 0, 0), doc(1041, 0, ""),
           doc(2934, 0, "{DAY=0-27}")},
          "STR(NPP,4)");
  // The single pair is place 7 with "П ", so place 7 with "X " fails the look-up and gives code
  // 75.
  b.table("PURP", {{"PLACE", 'N', 2, 0}, {"PURPOSE", 'C', 2, 0}, {"SOKR", 'C', 10, 0}},
          {{{"PLACE", 7}, {"PURPOSE", cp("П "_cp)}}}, "STR(PLACE,2)+PURPOSE");
  b.table("PRER", {{"COD", 'N', 2, 0}, {"NAME", 'C', 100, 0}}, {{{"COD", 2}}}, "STR(COD,2)");
  // One high-tech row gives three outcomes: id 11 with method 5 would fit, id 11 with method 6
  // gives 547, and id 12 is not found and gives 545.
  b.table("HMP", {{"HMP_ID", 'N', 4, 0}, {"VID_HMP", 'C', 12, 0}, {"METOD_HMP", 'N', 4, 0}},
          {{{"HMP_ID", 11}, {"VID_HMP", "01.00.1.001"}, {"METOD_HMP", 5}}}, "STR(HMP_ID,4)");
  // The order of the rows matters, because the cases move to them by record number: row 1 is
  // institution 55, row 2 is 56, row 3 is 57. The missing begin date of 56 is what the case for
  // code 1043 relies on, and OKFS 12 of 57 serves the inter-territorial hospital case.
  b.table("LPU",
          {{"NPP", 'N', 4, 0}, {"MASTER", 'L', 1, 0}, {"OKFS", 'N', 2, 0}, {"DATE_BEG", 'D', 8, 0},
           {"DATE_END", 'D', 8, 0}},
          {{{"NPP", 55}, {"MASTER", true}, {"DATE_BEG", Date::fromYmd(2000, 1, 1)}},
           {{"NPP", 56}, {"MASTER", false}},
           {{"NPP", 57}, {"MASTER", false}, {"OKFS", 12}}},
          "STR(NPP,4)");
  // The first month of the oncology age exception and of DNMASTER. Cases on each side of it use
  // 202401 and 202403 or later.
  const Date feb2024 = Date::fromYmd(2024, 2, 1);
  // "RM" in VALUE makes the dates count against the receive month instead of the case month.
  // ADULTEMG 1149 starts in May 2024, so a case of 202404 received in 202406 passes and the same
  // case received in 202404 gets 2017. The two DAYEXC rows leave September 2024 uncovered: receive
  // month 202404 passes and 202409 gives 1980.
  std::vector<FieldValues> lists = {
      exc("AGEONCO", 55, "", feb2024), exc("AGEONCO", 164, "", feb2024),
      exc("ADULTEMG", 1149, "RM", Date::fromYmd(2024, 5, 1)), exc("ADULTEMG", 1020),
      exc("ADULTSPC", 1041, "RM", Date::fromYmd(2024, 1, 1)),
      exc("DNMASTER", 56, "", feb2024), exc("KDCFROM", 63),
      exc("DAYEXC", 164, "2934", Date::fromYmd(2024, 3, 1), Date::fromYmd(2024, 8, 31)),
      exc("DAYEXC", 164, "2934", Date::fromYmd(2024, 10, 1), Date::fromYmd(2024, 10, 31))};
  // Speciality 77 of DOC has PRMP2 18, one of these codes. That links it to the oncology cases
  // with a patient of 19.
  for (int p : {17, 18, 19, 20, 21, 68, 86}) lists.push_back(exc("ONCOPRMP", p));
  for (int p : {18, 19, 20, 21, 22, 49, 68}) lists.push_back(exc("ONCOPRVS", p));
  // DTOS writes a date as year, month, day, so rows of one list and code sort by their begin date.
  // That lets one code have several periods, as the two DAYEXC rows do.
  b.table("EXCLIST",
          {{"LIST", 'C', 10, 0}, {"CODE", 'N', 6, 0}, {"VALUE", 'C', 20, 0},
           {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}, {"COMMENT", 'C', 60, 0}},
          lists, "LIST+STR(CODE,6)+DTOS(DATE_BEG)");
}

// Receive overrides: month, kind of care, inter-territorial road, MO.
auto rcv(const char* month, int nvid = 1, bool lmtr = false, int mo = 55) {
  // Captured by value, because the returned function runs later, inside the bench, when the
  // parameters of this call are gone. The defaults give a polyclinic receive of institution 55
  // outside inter-territorial mode.
  return [=](chk::ReceiveContext& r) {
    r.CYEARMONTH = month;
    r.NVID = nvid;
    r.LMTR = lmtr;
    r.mo = mo;
  };
}
// The record context: case month and CYM2 (one month), look-up date at its middle.
auto ctx(const char* month, std::function<void(chk::RecordContext&)> more = {}) {
  // The month is given as "YYYYMM"; adding "15" makes a full date for stod, so "202503" gives 15
  // March 2025 for both look-up dates.
  return [=](chk::RecordContext& x) {
    x.caseMonth = x.CYM2 = month;
    x.DDATE_END = x.DDATE_END0 = Date::stod(std::string(month) + "15");
    // The extra settings come last so that they can override the ones above. The case with a wrong
    // high-tech method uses this to empty DDATE_END again.
    if (more) more(x);
  };
}
// Runs the named rules in order, with LPU on the row of the given MO.
auto rules(std::vector<const char*> names, int lpuRow = 1) {
  return [=](chk::CheckEnv& e) {
    // This is a record number and not tied to the mo of the receive context. A case for
    // institution 56 passes 2 here when its rule reads the LPU row; without it the rule would see
    // the row of 55.
    e.ws.at("LPU").goTo(uint32_t(lpuRow));
    // Selected after the move in LPU, so the rules start with the work copy as the current area.
    e.ws.select("SRC");
    for (auto n : names) e.call(n);
  };
}

// A stand-in for a check of another family that answers `answer`, for the run of `rules`.
auto withFake(const char* name, Value answer, std::vector<const char*> names, int lpuRow = 1) {
  // Takes the place of a check that looks at other records or tables, so that the case can state
  // its answer directly. The same answer is given to each call, whatever its arguments are.
  return [=](chk::CheckEnv& e) {
    chk::registerCheck(name, [answer](chk::CheckEnv&, const chk::Args&) { return answer; });
    rules(names, lpuRow)(e);
    chk::unregisterCheck(name);
  };
}

// The common end of the messages for KZ and MODEL_ID. The message for KPG and KSG names two fields
// and is written out in full in its case, because its wording is in the plural.
const std::string kTail = cp(
    " Поле запоняется только при оплате МП, оказанной в стационаров всех типов, по КСГ"_cp);

}  // namespace

TEST(FieldRules, CaseTable) {
  // The names do not tell the dates: d0101 is 1 September 2023 and d0209 is 2 September 2023. They
  // form a visit of two days, just long enough to break the rule of one day.
  const Date d0101 = Date::fromYmd(2023, 9, 1), d0209 = Date::fromYmd(2023, 9, 2);
  // A 24-hour hospital record is USL_OK 1, place 5 and purpose К. The fields of the case are
  // appended behind these three.
  auto hospital24 = [](FieldValues more) {
    FieldValues f{{"USL_OK", 1}, {"PLACE", 5}, {"PURPOSE", cp("К "_cp)}};
    f.insert(f.end(), more.begin(), more.end());
    return f;
  };
  // Born on 1 January 2014, the patient is 10 on 10 April 2024 and 9 on 10 July 2023. He is a
  // child in each case, so a change of result comes from the month switches and not from his age.
  auto child10 = [](const char* month) {
    return FieldValues{{"COD_SPEC", 1149}, {"USL_OK", 1}, {"FOR_POM", 1},
                       {"DATE", Date::fromYmd(2014, 1, 1)},
                       {"DATE_BEG", Date::stod(std::string(month) + "10")},
                       {"DATE_POST", Date::stod(std::string(month) + "10")}};
  };
  // Only the month shapes this record; the institution reaches the rules through rcv. Born on 1
  // January 2005, the patient is 18 on 10 July 2023 and 19 on 10 January, March or August 2024:
  // too old for the speciality's 0-17, yet inside the oncology range 18-20.
  auto onco19 = [](int mo, const char* cym2, const char* rm) {
    (void)mo;
    (void)rm;
    return FieldValues{{"COD_SPEC", 77}, {"DATE", Date::fromYmd(2005, 1, 1)},
                       {"DATE_BEG", Date::stod(std::string(cym2) + "10")},
                       {"DATE_POST", Date::stod(std::string(cym2) + "10")}};
  };
  // The speciality allows ages 0-17 and the diagnosis extends this to 18-20. Whether the extension
  // counts depends on the institution and month in AGEONCO: 55 passes from 202402, while 56 gets
  // 1979 in 202403.
  auto oncoCtx = [](const char* cym2) {
    return ctx(cym2, [](chk::RecordContext& x) {
      x.CPARAM_EX = "{AGE=0-17}";
      x.CPARAM_EXMKB = "{AGE_ONCO=18-20}";
    });
  };
  // The parts of a case are: name, receive settings, record fields, further records, record
  // context, the run, expected errors, two expected message texts and the fields expected to be
  // written. The first text takes corrections such as a cleared field, the second takes warnings
  // that raise no code. Neighbouring cases often differ in a single month, so that they pin down
  // both sides of a switch.
  const std::vector<CheckCase> cases = {
      // KSG fields
      {"hospital dialysis service keeps KZ", rcv("202503", 2),
       hospital24({{"DETAIL", 3}, {"KZ", 1.2}}), {}, ctx("202503", [](auto& x) { x.stayType = 1; }),
       rules({"RULE_KSG_CLEAR"}), {{1224, "(KZ='1.200')", ""}}, "", "", {}},
      {"polyclinic KZ cleared", rcv("202503"), {{"USL_OK", 3}, {"KZ", 1.2}}, {}, ctx("202503"),
       rules({"RULE_KSG_CLEAR"}), {},
       kCr + cp("Очищено поле KZ (было KZ=1.200)."_cp) + kTail, "", {{"KZ", "0.000"}}},
      {"polyclinic KSG and model cleared", rcv("202503"),
       {{"USL_OK", 3}, {"KSG", 12}, {"MODEL_ID", 3}}, {}, ctx("202503"), rules({"RULE_KSG_CLEAR"}),
       {},
       kCr + cp("Очищены поля KPG и(или) KSG (было KPG=  0, KSG= 12). Поля запоняются только при оплате МП, оказанной в стационаров всех типов, по КСГ"_cp) +
           kCr + cp("Очищено поле MODEL_ID (было MODEL_ID= 3)."_cp) + kTail,
       "", {{"KPG", 0.0}, {"KSG", 0.0}, {"MODEL_ID", 0.0}}},
      // place and purpose; speciality
      {"place 1, purpose Kh, unknown speciality", rcv("202503"),
       {{"PLACE", 1}, {"PURPOSE", cp("Х "_cp)}, {"COD_SPEC", 9999},
        {"DATE", Date::fromYmd(2000, 1, 1)}, {"DATE_BEG", Date::fromYmd(2025, 3, 3)}},
       {}, ctx("202503"), rules({"RULE_PURPOSE", "RULE_SPECIALITY_AGES"}),
       {{75, cp("(Place= 1, Purpose=Х )"_cp), ""}, {40, "(Cod_Spec=9999)", ""}}, "", "", {}},
      {"place 1, purpose D read as L", rcv("202503"), {{"PLACE", 1}, {"PURPOSE", cp("Д "_cp)}},
       {}, ctx("202503"),
       [](chk::CheckEnv& e) {
         // The rule is called directly because the case also has to look at the context
         // afterwards.
         e.call("RULE_PURPOSE");
         // The purpose Д is read as Л in the context while the record stays as it is: the case
         // expects no written field. In inter-territorial mode, the next case, the record itself
         // is corrected.
         EXPECT_EQ(e.rx.purpose, cp("Л "_cp));
       },
       {}, "", "", {}},
      {"place 1, purpose D corrected in inter-territorial mode", rcv("202503", 1, true),
       {{"PLACE", 1}, {"PURPOSE", cp("Д "_cp)}}, {}, ctx("202503"), rules({"RULE_PURPOSE"}), {},
       "", "", {{"PURPOSE", cp("Л "_cp)}}},
      {"place 7 with a purpose PURP lacks", rcv("202503"), {{"PLACE", 7}, {"PURPOSE", "X "}}, {},
       ctx("202503"),
       [](chk::CheckEnv& e) {
         e.call("RULE_PURPOSE");
         // Besides raising code 75, a rejected pair leaves its mark in the context: placeValid is
         // false and the purpose becomes "##", which no longer equals the purpose in the record.
         EXPECT_FALSE(e.rx.placeValid);
         EXPECT_EQ(e.rx.purpose, "##");
       },
       {{75, "(Place= 7, Purpose=X )", ""}}, "", "", {}},
      // representative and birth date
      {"representative, patient born 3 months before an April 2022 case end", rcv("202204"),
       {{"FAM_P", cp("ПЕТРОВА"_cp)}, {"DATE", Date::fromYmd(2022, 1, 15)},
        {"DATE_P", Date::fromYmd(1990, 1, 1)}},
       {}, ctx("202204"), rules({"RULE_REPRESENTATIVE", "RULE_REPRESENTATIVE_AGE"}),
       {{1859, "", ""}}, "", "", {}},
      {"the same before March 2022: the limit is 6 months", rcv("202202"),
       {{"FAM_P", cp("ПЕТРОВА"_cp)}, {"DATE", Date::fromYmd(2021, 11, 15)},
        {"DATE_P", Date::fromYmd(1990, 1, 1)}},
       {}, ctx("202202"), rules({"RULE_REPRESENTATIVE", "RULE_REPRESENTATIVE_AGE"}), {}, "", "",
       {}},
      {"representative for a named patient, born 10 years before the patient", rcv("202503"),
       {{"FAMILY", cp("ИВАНОВ"_cp)}, {"FAM_P", cp("ИВАНОВА"_cp)}, {"IM_P", cp("ОЛЬГА"_cp)},
        {"SEX_P", 0}, {"DATE", Date::fromYmd(2025, 3, 1)}, {"DATE_P", Date::fromYmd(2015, 2, 1)}},
       {}, ctx("202503"), rules({"RULE_REPRESENTATIVE", "RULE_REPRESENTATIVE_AGE"}),
       {{507, cp("(данные представителя: ИВАНОВА ОЛЬГА, 01.02.2015, жен)"_cp), ""},
        {5, cp("Разница в возрасте у представителя и пациента не должна быть меньше 14 лет. (Date_P=01.02.2015)"_cp),
         ""}},
       "", "", {}},
      {"born 1920, admitted 2025", rcv("202503"),
       {{"DATE", Date::fromYmd(1920, 5, 5)}, {"DATE_POST", Date::fromYmd(2025, 3, 1)}}, {},
       ctx("202503"), rules({"RULE_BIRTH_DATE"}), {}, "",
       kCr + cp("Подозрительная дата рождения '05.05.1920'"_cp), {}},
      {"born 1890, admitted 2025", rcv("202503"),
       {{"DATE", Date::fromYmd(1890, 5, 5)}, {"DATE_POST", Date::fromYmd(2025, 3, 1)}}, {},
       ctx("202503"), rules({"RULE_BIRTH_DATE"}), {{63, "", ""}}, "", "", {}},
      {"no birth date", rcv("202503"), {{"NOVOR", "1 "}}, {}, ctx("202503"),
       rules({"RULE_BIRTH_DATE", "RULE_NOVOR"}), {{62, "", ""}, {248, "(Novor=1 )", ""}}, "", "",
       {}},
      // SNILS and case history
      {"SNILS of 10 digits, no case history", rcv("202503"), {{"SNILS", "1234567890"}}, {},
       ctx("202503"), rules({"RULE_SNILS", "RULE_NHISTORY"}),
       {{60, "(Snils='1234567890 ')", ""}, {272, "", ""}}, "", "", {}},
      {"SNILS with wrong check digits", rcv("202503"),
       {{"SNILS", "11223344596"}, {"NHISTORY", "A1"}}, {}, ctx("202503"),
       rules({"RULE_SNILS", "RULE_NHISTORY"}), {{61, "(Snils='11223344596')", ""}}, "", "", {}},
      // high-tech fields
      {"high-tech fields on a polyclinic record, case month 202312", rcv("202312"),
       {{"HMP_ID", 11}}, {}, ctx("202312"), rules({"RULE_HMP_FIELDS"}),
       {{544, " (Vid_HMP=', Metod_HMP=0, HMP_Id=11)", ""}}, "", "", {}},
      {"the same from case month 202401", rcv("202401"), {{"HMP_ID", 11}}, {}, ctx("202401"),
       rules({"RULE_HMP_FIELDS"}), {{1968, " (Vid_HMP=', Metod_HMP=0, HMP_Id=11)", ""}}, "", "",
       {}},
      {"hospital high-tech record missing a field", rcv("202503", 2),
       hospital24({{"HMP_ID", 11}, {"VID_HMP", "01.00.1.001"}}), {}, ctx("202503"),
       rules({"RULE_HMP_FIELDS"}), {{537, " (Vid_HMP='01.00.1.001, Metod_HMP=0, HMP_Id=11)", ""}},
       "", "", {}},
      {"hospital high-tech record with a wrong method", rcv("202503", 2),
       hospital24({{"HMP_ID", 11}, {"VID_HMP", "01.00.1.001"}, {"METOD_HMP", 6}}), {},
       ctx("202503", [](auto& x) { x.DDATE_END = Date(); }), rules({"RULE_HMP_FIELDS"}),
       {{547, " (Vid_HMP='01.00.1.001, Metod_HMP=6, HMP_Id=11)", ""}}, "", "", {}},
      {"hospital high-tech code not in HMP", rcv("202503", 2),
       hospital24({{"HMP_ID", 12}, {"VID_HMP", "01.00.1.001"}, {"METOD_HMP", 5}}), {},
       ctx("202503"), rules({"RULE_HMP_FIELDS"}), {{545, "(HMP_Id=  12)", ""}}, "", "", {}},
      // speciality and age
      {"age 10, adult speciality 1149, emergency 24-hour, receive month 202406",
       rcv("202406", 2), child10("202404"), {}, ctx("202404"), rules({"RULE_SPECIALITY_AGES"}),
       {}, "", "", {}},
      {"the same in receive month 202404", rcv("202404", 2), child10("202404"), {},
       ctx("202404"), rules({"RULE_SPECIALITY_AGES"}), {{2017, "(For_Pom=1)", ""}}, "", "", {}},
      {"the same from CYM2 202408", rcv("202408", 2), child10("202408"), {}, ctx("202408"),
       [](chk::CheckEnv& e) {
         // not an emergency record: the exemption of 1149 does not hold
         e.rec.put("FOR_POM", Value(3));
         // The put above is part of the set-up. Its write is forgotten so that it is not counted
         // among the fields changed by the rule, which should be none here.
         e.rec.clearWrites();
         e.call("RULE_SPECIALITY_AGES");
       },
       {{2164, "(For_Pom=3)", ""}, {2166, "(Det=0)", ""}}, "", "", {}},
      {"adult speciality before CYM2 202308: no code", rcv("202404", 2), child10("202307"), {},
       ctx("202307"), rules({"RULE_SPECIALITY_AGES"}), {}, "", "", {}},
      {"oncology patient aged 19 at MO 55", rcv("202403", 1, false, 55), onco19(55, "202403", ""),
       {}, oncoCtx("202403"), rules({"RULE_SPECIALITY_AGES"}), {}, "", "", {}},
      {"the same at MO 56", rcv("202403", 1, false, 56), onco19(56, "202403", ""), {},
       oncoCtx("202403"), rules({"RULE_SPECIALITY_AGES"}), {{1979, "", ""}}, "", "", {}},
      {"the same at MO 55 before CYM2 202402", rcv("202401", 1, false, 55),
       onco19(55, "202401", ""), {}, oncoCtx("202401"), rules({"RULE_SPECIALITY_AGES"}),
       {{1979, "", ""}}, "", "", {}},
      {"age ranges before receive month 202308", rcv("202307", 1, false, 56),
       onco19(56, "202307", ""), {}, oncoCtx("202307"), rules({"RULE_SPECIALITY_AGES"}),
       {{1547, "", ""}}, "", "", {}},
      {"age ranges from CYM2 202408", rcv("202408", 1, false, 56), onco19(56, "202408", ""), {},
       oncoCtx("202408"), rules({"RULE_SPECIALITY_AGES"}), {{2161, "", ""}},
       "", "", {}},
      {"a child speciality for a new-born of 40 days", rcv("202503", 1, false, 56),
       {{"COD_SPEC", 200}, {"DATE", Date::fromYmd(2025, 1, 20)},
        {"DATE_POST", Date::fromYmd(2025, 3, 1)}, {"DET", 1}},
       {}, ctx("202503", [](auto& x) { x.CPARAM_EX = "{DAY=0-27}"; }),
       rules({"RULE_SPECIALITY_AGES"}), {{2162, "", ""}}, "", "", {}},
      // doctor code
      {"doctor code without s", rcv("202503"), {{"IDDOCT", "x1234567890"}}, {}, ctx("202503"),
       rules({"RULE_IDDOCT"}), {{373, "", ""}}, "", "", {}},
      {"doctor code too short", rcv("202503"), {{"IDDOCT", "s123"}}, {}, ctx("202503"),
       rules({"RULE_IDDOCT"}), {{282, "", ""}}, "", "", {}},
      {"doctor code with wrong check digits; none given", rcv("202503"),
       {{"IDDOCT", "s11223344596"}}, {}, ctx("202503"),
       [](chk::CheckEnv& e) {
         // Two calls in one case: wrong check digits give 283, then the emptied code gives 281.
         // The errors of both calls collect in one list, in this order.
         e.call("RULE_IDDOCT");
         e.rec.put("IDDOCT", Value(""));
         // Emptying the doctor code was done by the test, so that write is dropped before the
         // second call.
         e.rec.clearWrites();
         e.call("RULE_IDDOCT");
       },
       {{283, "", ""}, {281, "", ""}}, "", "", {}},
      // case dates
      {"single visit 01.09-02.09.2023 in receive month 202309", rcv("202309"),
       {{"PLACE", 1}, {"USL_OK", 3}, {"DATE_BEG", d0101}, {"DATE_END", d0209}}, {},
       ctx("202309"), rules({"RULE_CASE_DATES"}),
       {{1981, "(Date_Beg=01.09.2023, Date_End=02.09.2023)", ""}}, "", "", {}},
      {"the same for dispensary observation", rcv("202309"),
       {{"PLACE", 1}, {"USL_OK", 3}, {"DATE_BEG", d0101}, {"DATE_END", d0209}}, {},
       ctx("202309", [](auto& x) { x.LDN2 = true; }), rules({"RULE_CASE_DATES"}), {}, "", "", {}},
      {"MO without a register begin date", rcv("202309", 1, false, 56),
       {{"PLACE", 1}, {"USL_OK", 3}, {"DATE_BEG", d0101}, {"DATE_END", d0101}}, {},
       ctx("202309"), rules({"RULE_CASE_DATES"}, 2),
       {{1043, cp("(даты включения МО в справочник   .  .    )"_cp), ""}}, "", "", {}},
      {"no dates", rcv("202309"), {{"PLACE", 1}}, {}, ctx("202309"), rules({"RULE_CASE_DATES"}),
       {{289, "", ""}, {293, "", ""}}, "", "", {}},
      {"dates after the end of financing", [](chk::ReceiveContext& r) {
         // The usual settings are applied first and the end of financing is added on top. That
         // end, 31 August 2023, lies before both dates of the record. The dates are also in
         // reverse order, 2 September to 1 September, yet the case expects 1032 alone and no 294.
         rcv("202309")(r);
         r.finEnd = Date::fromYmd(2023, 8, 31);
       },
       {{"PLACE", 1}, {"DATE_BEG", d0209}, {"DATE_END", d0101}}, {}, ctx("202309"),
       rules({"RULE_CASE_DATES"}),
       {{1032, cp("(дата оконч.финансирования МО по ОМС 31.08.2023, дата искл.МО из спр.LPU.DBF   .  .    )"_cp),
         ""}},
       "", "", {}},
      {"place 14, purpose K, 15 bed-days", rcv("202503", 2),
       {{"USL_OK", 1}, {"PLACE", 14}, {"PURPOSE", cp("К "_cp)}, {"BED_STAT", 15},
        {"DATE_BEG", Date::fromYmd(2025, 3, 1)}, {"DATE_END", Date::fromYmd(2025, 3, 16)}},
       {}, ctx("202503"), rules({"RULE_CASE_DATES"}), {}, "",
       kCr + cp("Большой период лечения в реанимации  -  15 к/дн.стат."_cp), {}},
      {"a hospital stay of over a year for a pathology", rcv("202503", 2),
       {{"USL_OK", 1}, {"PLACE", 5}, {"PURPOSE", cp("К "_cp)}, {"BED_STAT", 400},
        {"DATE_BEG", Date::fromYmd(2024, 1, 1)}, {"DATE_END", Date::fromYmd(2025, 3, 16)}},
       {}, ctx("202503", [](auto& x) { x.CPARAM_EX = "{PATHOLOGY=2}"; }),
       rules({"RULE_CASE_DATES"}), {{731, cp("   400 к/дн.стат."_cp), ""}}, "", "", {}},
      // bed-days of care
      {"24-hour, 10 bed-days, 2 reanimation, 9 of care, case month 202404", rcv("202404", 2),
       hospital24({{"BED_STAT", 10}, {"BED_REAN", 2}, {"BED_CARE", 9}}), {},
       ctx("202404", [](auto& x) { x.LKSG = true; }), rules({"RULE_BED_CARE"}),
       {{2102, "(Bed_Care=   9)", ""}}, "", "", {}},
      {"the same with 8 of care", rcv("202404", 2),
       hospital24({{"BED_STAT", 10}, {"BED_REAN", 2}, {"BED_CARE", 8}}), {},
       ctx("202404", [](auto& x) { x.LKSG = true; }), rules({"RULE_BED_CARE"}), {}, "", "", {}},
      {"care bed-days on a polyclinic record", rcv("202503"), {{"USL_OK", 3}, {"BED_CARE", 2}},
       {}, ctx("202503"), rules({"RULE_BED_CARE"}), {{2101, "(Bed_Care=   2)", ""}}, "", "", {}},
      // units of work
      {"place 7 without units", rcv("202503"), {{"PLACE", 7}, {"UET", 0.0}}, {}, ctx("202503"),
       rules({"RULE_UET"}), {{76, "", ""}}, "", "", {}},
      {"place 7 with negative units", rcv("202503"), {{"PLACE", 7}, {"UET", -1.0}}, {},
       ctx("202503"), rules({"RULE_UET"}), {{77, "(UET=-1.00)", ""}}, "", "", {}},
      {"units at place 1", rcv("202503"), {{"PLACE", 1}, {"UET", 1.5}}, {}, ctx("202503"),
       rules({"RULE_UET"}), {{1703, "(UET= 1.50)", ""}}, "", "", {}},
      // result and interruption
      {"24-hour KSG, result 9, interruption 2, case month 202211", rcv("202211", 2),
       hospital24({{"RSLT", 9}, {"ISHOD", 1}, {"COD_PRER", 2}}), {},
       ctx("202211", [](auto& x) { x.LKSG = true; }), rules({"RULE_RESULT", "RULE_COD_PRER"}),
       {{1918, "(Rslt=109, Cod_Pre= 2)", ""}}, "", "", {}},
      {"the same in case month 202210", rcv("202210", 2),
       hospital24({{"RSLT", 9}, {"ISHOD", 1}, {"COD_PRER", 2}}), {},
       ctx("202210", [](auto& x) { x.LKSG = true; }), rules({"RULE_RESULT", "RULE_COD_PRER"}), {},
       "", "", {}},
      {"unknown interruption, result without outcome", rcv("202503", 2),
       hospital24({{"RSLT", 101}, {"COD_PRER", 7}}), {}, ctx("202503"),
       rules({"RULE_RESULT", "RULE_COD_PRER"}),
       {{106, "(Ishod=  0, Rslt=101)", ""}, {107, "(Cod_Pre= 7)", ""}}, "", "", {}},
      {"interruption on a polyclinic record", rcv("202503"), {{"USL_OK", 3}, {"COD_PRER", 2}},
       {}, ctx("202503"), rules({"RULE_COD_PRER"}), {{304, "(Cod_Pre= 2)", ""}}, "", "", {}},
      // date pairs and above-base resubmission
      {"above base 10, period kind 0", rcv("202503"), {{"OVER_BASE", 10}, {"OBR_VIS", 1}}, {},
       ctx("202503"), rules({"RULE_DATE_PAIRS"}), {{2036, "(PR_NOV=0, DEL_PREV=0)", ""}}, "", "",
       {}},
      {"single visit with an admission date off its begin", rcv("202503"),
       {{"USL_OK", 3}, {"DATE_BEG", d0209}, {"DATE_POST", d0101}, {"DATE_END", d0209},
        {"DATE_VIPIS", d0209}},
       {}, ctx("202503"), rules({"RULE_DATE_PAIRS"}),
       {{1986, "(DATE_POST=01.09.2023, DATE_BEG=02.09.2023)", ""}}, "", "", {}},
      // territory, centre rights
      {"territory outside inter-territorial mode", rcv("202503"), {{"OKATO_OMS", "45000"}}, {},
       ctx("202503"), rules({"RULE_OKATO_OMS"}), {{380, "(OKATO_OMS='45000')", ""}}, "", "", {}},
      {"territory inside inter-territorial mode", rcv("202503", 1, true),
       {{"OKATO_OMS", "45000"}}, {}, ctx("202503"), rules({"RULE_OKATO_OMS"}), {}, "", "", {}},
      {"no territory inside inter-territorial mode", rcv("202503", 1, true), {}, {},
       ctx("202503"), rules({"RULE_OKATO_OMS"}), {{381, "", ""}}, "", "", {}},
      {"dispensary observation at a listed MO without fund", rcv("202503", 1, false, 56), {}, {},
       ctx("202503", [](auto& x) { x.LDN2 = true; }), rules({"RULE_CONSULT_RIGHTS"}, 2), {}, "",
       "", {}},
      {"dispensary observation at it before its month", rcv("202401", 1, false, 56), {}, {},
       ctx("202401", [](auto& x) { x.LDN2 = true; }), rules({"RULE_CONSULT_RIGHTS"}, 2),
       {{1933, "", ""}}, "", "", {}},
      // inter-territorial codes and the account
      {"inter-territorial above-base record", rcv("202503", 1, true),
       {{"OVER_BASE", 1}, {"COD_LPU", 55}, {"XFILE", "DPM550001T55_2503.XML"}}, {},
       [](chk::RecordContext& x) { x.caseMonth = x.CYM2 = "202503"; },
       [](chk::CheckEnv& e) {
         // The account date is taken from the day of the run, so the day is fixed here; otherwise
         // the expected DSCHET of 2 April 2025 would hold on one day only.
         e.rcx.today = Date::fromYmd(2025, 4, 2);
         // The two rules are expected to do different things with the same record: one error, 866,
         // and two filled account fields. The context is set by hand in this case, which leaves
         // the look-up dates empty.
         e.call("RULE_MTR_CODES");
         e.call("RULE_ACCOUNT");
       },
       {{866, "", ""}}, "", "",
       {{"NSCHET", "DP005500025031"}, {"DSCHET", Date::fromYmd(2025, 4, 2)}}},
  };
  CheckBench b(structure());
  // The tables are filled once and serve all cases of the table. This must come before the first
  // case, since rules() moves to a row of LPU before it calls anything.
  referenceTables(b);
  for (const auto& c : cases) b.runCase(c);
}

// Cases for the less common branches, with the same case layout as the table above. Their expected
// errors often give just a code and a detail; the remaining member of the entry keeps its default.
TEST(FieldRules, MoreCases) {
  // The digits are the day in March 2024. Counted from d1, 1 November 2023 is 4 months back and 1
  // September is 6: the first is accepted for a second-level child examination, the second gives
  // 458. For the examination of kind 1, 5 January 2023 is almost 14 months back and gives 1429.
  const Date d1 = Date::fromYmd(2024, 3, 1), d2 = Date::fromYmd(2024, 3, 2),
             d5 = Date::fromYmd(2024, 3, 5);
  // A polyclinic visit at place 1. Without OBR_VIS it is a single visit; cases for an appeal or
  // one of its visits add 1 or 2.
  auto visit = [](FieldValues more) {
    FieldValues f{{"PLACE", 1}, {"USL_OK", 3}};
    f.insert(f.end(), more.begin(), more.end());
    return f;
  };
  // The purpose follows the kind of stay: К for the 24-hour hospital, USL_OK 1, and Д for the day
  // stay, USL_OK 2. The fields of the case come later in the list and win over these, which the
  // reanimation case needs when it changes place 5 to 14.
  auto hospital = [](int uslOk, FieldValues more) {
    FieldValues f{{"USL_OK", uslOk}, {"PLACE", 5}, {"PURPOSE", cp(uslOk == 1 ? "К "_cp : "Д "_cp)}};
    f.insert(f.end(), more.begin(), more.end());
    return f;
  };
  // The answer of FDIALBED in its order: begin of the bed, its end, its speciality. An empty end
  // is used where the case does not depend on it. The order counts: the begin appears in the
  // detail of 835, the end in that of 836, and the speciality decides 1185.
  auto bed = [](Date b, Date e, int spec) {
    return Value::array({Value(b), Value(e), Value(spec)});
  };
  // Several pairs differ in the month alone. An adult speciality 1041 for a child passes in
  // receive month 202401 and gives 2017 in 202312. Result 9 with interruption 2 on a day-stay KSG
  // gives 2262 from case month 202504 and nothing in 202503. In the details the result appears
  // with its stay in front: 9 becomes 209 here and 109 in the 24-hour case of the first table.
  const std::vector<CheckCase> cases = {
      // representative and birth date
      {"representative before March 2022, patient of 7 months", rcv("202202"),
       {{"FAM_P", "X"}, {"DATE", Date::fromYmd(2021, 7, 1)}}, {}, ctx("202202"),
       rules({"RULE_REPRESENTATIVE", "RULE_REPRESENTATIVE_AGE"}), {{3, ""}, {4, ""}}, "", "", {}},
      {"admitted before birth", rcv("202503"),
       {{"DATE", Date::fromYmd(2025, 3, 5)}, {"DATE_POST", Date::fromYmd(2025, 3, 1)}}, {},
       ctx("202503"), rules({"RULE_BIRTH_DATE"}), {{64, ""}}, "", "", {}},
      // speciality, sex and age
      {"speciality for women, male patient", rcv("202503"),
       {{"COD_SPEC", 300}, {"SEX", 1}}, {}, ctx("202503"), rules({"RULE_SPECIALITY_AGES"}),
       {{41, ""}}, "", "", {}},
      {"child speciality, adult patient, appeal", rcv("202403"),
       {{"COD_SPEC", 200}, {"OBR_VIS", 1}, {"DATE", Date::fromYmd(2000, 1, 1)},
        {"DATE_POST", d1}},
       {}, ctx("202403", [](auto& x) { x.CPARAM_EX = ""; }), rules({"RULE_SPECIALITY_AGES"}),
       {{2014, ""}}, "", "", {}},
      {"adult speciality 1041 for a child from receive month 202401", rcv("202401"),
       {{"COD_SPEC", 1041}, {"DATE", Date::fromYmd(2015, 1, 1)}, {"DATE_BEG", d1}}, {},
       ctx("202312"), rules({"RULE_SPECIALITY_AGES"}), {}, "", "", {}},
      {"the same in receive month 202312", rcv("202312"),
       {{"COD_SPEC", 1041}, {"DATE", Date::fromYmd(2015, 1, 1)}, {"DATE_BEG", d1}}, {},
       ctx("202312"), rules({"RULE_SPECIALITY_AGES"}), {{2017, ""}}, "", "", {}},
      {"forbidden day range, polyclinic dialysis service", rcv("202403"),
       {{"COD_SPEC", 200}, {"DETAIL", 3}, {"USL_OK", 3}, {"DATE", Date::fromYmd(2024, 2, 20)},
        {"DATE_POST", d1}},
       {}, ctx("202403", [](auto& x) { x.CPARAM_EX = "{-DAY=0-30}"; }),
       rules({"RULE_SPECIALITY_AGES"}), {{2030, ""}}, "", "", {}},
      {"age date of a hospital dialysis service: the bed's begin", rcv("202403", 2),
       hospital(1, {{"COD_SPEC", 77}, {"DETAIL", 3}, {"DATE", Date::fromYmd(2006, 2, 15)},
                    {"DATE_BEG", d1}}),
       {}, ctx("202403", [](auto& x) { x.CPARAM_EX = "{AGE=0-17}"; }),
       withFake("FDIALBED", bed(Date::fromYmd(2024, 2, 10), Date(), 100),
                {"RULE_SPECIALITY_AGES"}),
       {}, "", "", {}},
      {"speciality of the dialysis bed differs, before receive month 202308", rcv("202307", 2),
       hospital(1, {{"COD_SPEC", 100}, {"DETAIL", 3}}), {}, ctx("202307"),
       withFake("FDIALBED", bed(d1, Date(), 200), {"RULE_SPECIALITY_AGES"}),
       {{1185, cp("(на записи по услуге диализа - 'взр', на койке, на которой она выполнялась - 'дет')"_cp)}},
       "", "", {}},
      {"consultation at an MO for children", [](chk::ReceiveContext& r) {
         rcv("202503")(r);
         // Age group 1 is an institution for children. Speciality 100 is an adult one, so the two
         // disagree and the consultation gets 489, with a detail that allows the child tariff
         // alone.
         r.moAgeGroup = 1;
       },
       {{"COD_SPEC", 100}}, {}, ctx("202503", [](auto& x) { x.LKDC = true; }),
       rules({"RULE_SPECIALITY_AGES"}),
       {{489, cp(": следовательно для оплаты мед.услуги можно применять только детский тариф"_cp)}},
       "", "", {}},
      {"child-care field of an adult and of an oncology patient of 19", rcv("202503", 1, false, 55),
       {{"COD_SPEC", 100}, {"DATE", Date::fromYmd(2000, 1, 1)}, {"DATE_POST", d1}, {"DET", 1}},
       {}, ctx("202503"), rules({"RULE_SPECIALITY_AGES"}), {{2165, "(Det=1)"}}, "", "", {}},
      {"inter-territorial second age ranges", rcv("202503", 1, true),
       {{"COD_SPEC", 100}, {"DATE", Date::fromYmd(2000, 1, 1)}, {"DATE_POST", d1}}, {},
       ctx("202503", [](auto& x) { x.CPARAM_EX = "{AGE2=0-17}"; }),
       rules({"RULE_SPECIALITY_AGES"}), {{1977, "(PARAM_EX={AGE2=0-17})"}}, "", "", {}},
      {"late ambulance record of the listed MO and speciality", rcv("202404", 4, false, 164),
       {{"COD_SPEC", 2934}, {"DATE", Date::fromYmd(2000, 1, 1)}, {"DATE_BEG", d1}}, {},
       ctx("202403", [](auto& x) { x.CPARAM_EX = "{DAY=0-27}"; }),
       rules({"RULE_SPECIALITY_AGES"}), {}, "", "", {}},
      {"the same in receive month 202409", rcv("202409", 4, false, 164),
       {{"COD_SPEC", 2934}, {"DATE", Date::fromYmd(2000, 1, 1)}, {"DATE_BEG", d1}}, {},
       ctx("202403", [](auto& x) { x.CPARAM_EX = "{DAY=0-27}"; }),
       rules({"RULE_SPECIALITY_AGES"}), {{1980, ""}}, "", "", {}},
      // doctor code of examinations
      {"doctor code on a refused final examination record", rcv("202503"),
       {{"IDDOCT", "s12345678964"}, {"P_OTK", 1}}, {},
       ctx("202503", [](auto& x) { x.dispRole = 2; }), rules({"RULE_IDDOCT"}), {{985, ""}}, "",
       "", {}},
      {"doctor code on a refused component", rcv("202503"),
       {{"IDDOCT", "s12345678964"}, {"P_OTK", 1}}, {},
       ctx("202503", [](auto& x) { x.dispRole = 1; }), rules({"RULE_IDDOCT"}), {{1572, ""}}, "",
       "", {}},
      // case dates
      {"begin after end", rcv("202403"), visit({{"DATE_BEG", d2}, {"DATE_END", d1}}), {},
       ctx("202403"), rules({"RULE_CASE_DATES"}), {{294, ""}}, "", "", {}},
      {"rehabilitation of one day", rcv("202403"), visit({{"DATE_BEG", d1}, {"DATE_END", d1}}),
       {}, ctx("202403", [](auto& x) { x.LREABIL2 = true; }), rules({"RULE_CASE_DATES"}),
       {{1890, ""}}, "", "", {}},
      {"visit of an appeal over two days", rcv("202403"),
       visit({{"OBR_VIS", 2}, {"DATE_BEG", d1}, {"DATE_END", d2}}), {}, ctx("202403"),
       rules({"RULE_CASE_DATES"}), {{1982, "(Date_Beg=01.03.2024, Date_End=02.03.2024)"}}, "",
       "", {}},
      {"appeal ending outside its case", rcv("202403"),
       visit({{"OBR_VIS", 1}, {"DATE_BEG", d1}, {"DATE_END", d5}, {"DATE_POST", d1},
              {"DATE_VIPIS", d2}}),
       {}, ctx("202403"), rules({"RULE_CASE_DATES"}), {{1983, ""}}, "", "", {}},
      {"examination component over two days", rcv("202403"),
       visit({{"DISP_TYP", 1}, {"DETAIL", 1}, {"DATE_BEG", d1}, {"DATE_END", d2}}), {},
       ctx("202403"), rules({"RULE_CASE_DATES"}),
       {{1984, "(Date_Beg=01.03.2024, Date_End=02.03.2024)"}}, "", "", {}},
      {"examination component after its case", rcv("202403"),
       visit({{"DISP_TYP", 1}, {"DETAIL", 1}, {"DATE_BEG", d5}, {"DATE_END", d5},
              {"DATE_POST", d1}, {"DATE_VIPIS", d2}}),
       {}, ctx("202403"), rules({"RULE_CASE_DATES"}), {{419, ""}}, "", "", {}},
      {"examination done 14 months before the case", rcv("202403"),
       visit({{"DISP_TYP", 1}, {"DETAIL", 1}, {"DATE_BEG", Date::fromYmd(2023, 1, 5)},
              {"DATE_END", Date::fromYmd(2023, 1, 5)}, {"DATE_POST", d1}, {"DATE_VIPIS", d5}}),
       {}, ctx("202403", [](auto& x) { x.examKind = 1; }), rules({"RULE_CASE_DATES"}),
       {{1429, ""}}, "", "", {}},
      {"child examination 4 months before, second level", rcv("202403"),
       visit({{"DISP_TYP", 3}, {"DETAIL", 1}, {"DISP_LEVEL", 2}, {"DATE", Date::fromYmd(2015, 1, 1)},
              {"DATE_BEG", Date::fromYmd(2023, 11, 1)}, {"DATE_END", Date::fromYmd(2023, 11, 1)},
              {"DATE_POST", d1}, {"DATE_VIPIS", d5}}),
       {}, ctx("202403", [](auto& x) { x.examKind = 2; }), rules({"RULE_CASE_DATES"}), {}, "", "",
       {}},
      {"the same 6 months before", rcv("202403"),
       visit({{"DISP_TYP", 3}, {"DETAIL", 1}, {"DISP_LEVEL", 2}, {"DATE", Date::fromYmd(2015, 1, 1)},
              {"DATE_BEG", Date::fromYmd(2023, 9, 1)}, {"DATE_END", Date::fromYmd(2023, 9, 1)},
              {"DATE_POST", d1}, {"DATE_VIPIS", d5}}),
       {}, ctx("202403", [](auto& x) { x.examKind = 2; }), rules({"RULE_CASE_DATES"}),
       {{458, ""}}, "", "", {}},
      {"paraclinic service over two days", rcv("202403", 3), {{"DATE_BEG", d1}, {"DATE_END", d2}},
       {}, ctx("202403"), rules({"RULE_CASE_DATES"}),
       {{1985, "(Date_Beg=01.03.2024, Date_End=02.03.2024)"}}, "", "", {}},
      {"dialysis before its bed began", rcv("202403", 2),
       hospital(1, {{"DETAIL", 3}, {"DATE_BEG", d1}, {"DATE_END", d2}}), {}, ctx("202403"),
       withFake("FDIALBED", bed(d2, Date(), 100), {"RULE_CASE_DATES"}),
       {{835, cp("(дата нач.леч. на койке, на которой проводился диализ, 02.03.2024)"_cp)}}, "",
       "", {}},
      {"dialysis after its bed ended", rcv("202403", 2),
       hospital(1, {{"DETAIL", 3}, {"DATE_BEG", d2}, {"DATE_END", d5}}), {}, ctx("202403"),
       withFake("FDIALBED", bed(d1, d2, 100), {"RULE_CASE_DATES"}),
       {{836, cp("(дата оконч.леч. на койке, на которой проводился диализ, 02.03.2024)"_cp)}}, "",
       "", {}},
      {"polyclinic hospital place, 61 bed-days", rcv("202403"),
       {{"PLACE", 6}, {"BED_STAT", 61}, {"DATE_BEG", d1}, {"DATE_END", d2}}, {}, ctx("202403"),
       rules({"RULE_CASE_DATES"}), {}, "",
       kCr + cp("Большой период лечения в стационаре при поликлинике -     61 к/дн."_cp), {}},
      {"hospital stay of over a year", rcv("202403", 2),
       hospital(1, {{"BED_STAT", 400}, {"DATE_BEG", d1}, {"DATE_END", d2}}), {}, ctx("202403"),
       rules({"RULE_CASE_DATES"}), {}, "",
       kCr + cp("Период лечения в стационаре > года -   400 к/дн."_cp), {}},
      {"day stay of 22 days, a remote consultation of one day", rcv("202403", 2),
       hospital(2, {{"BED_STAT", 22}, {"DATE_BEG", d1}, {"DATE_END", d2}}), {}, ctx("202403"),
       rules({"RULE_CASE_DATES"}), {}, "",
       kCr + cp("Большой период лечения в ДС при КС -  22 к/дн.стат."_cp), {}},
      {"voice consultation of one day", rcv("202403", 2),
       hospital(1, {{"DATE_BEG", d1}, {"DATE_END", d1}}), {},
       ctx("202403", [](auto& x) { x.CPARAM_EX = "{VOICE=1}"; }), rules({"RULE_CASE_DATES"}),
       {{674, ""}}, "", "", {}},
      // interruption codes
      {"interruption on a dialysis service", rcv("202403", 2),
       hospital(1, {{"DETAIL", 3}, {"COD_PRER", 2}}), {}, ctx("202403"), rules({"RULE_COD_PRER"}),
       {{815, "(Cod_Pre= 2)"}}, "", "", {}},
      {"interruption on high-tech care", rcv("202403", 2), hospital(1, {{"COD_PRER", 2}}), {},
       ctx("202403", [](auto& x) { x.LHMP = true; }), rules({"RULE_COD_PRER"}),
       {{551, "(Cod_Pre= 2)"}}, "", "", {}},
      {"interruption on a dialysis case", rcv("202403", 2), hospital(1, {{"COD_PRER", 2}}), {},
       ctx("202403", [](auto& x) { x.LDIALSLUCH = true; }), rules({"RULE_COD_PRER"}),
       {{1364, "(Cod_Pre= 2)"}}, "", "", {}},
      {"day-stay KSG, result 9, from case month 202504", rcv("202504", 2),
       hospital(2, {{"RSLT", 9}, {"COD_PRER", 2}}), {},
       ctx("202504", [](auto& x) { x.LKSG = true; }), rules({"RULE_COD_PRER"}),
       {{2262, "(Rslt=209, Cod_Pre= 2)"}}, "", "", {}},
      {"the same in case month 202503", rcv("202503", 2),
       hospital(2, {{"RSLT", 9}, {"COD_PRER", 2}}), {},
       ctx("202503", [](auto& x) { x.LKSG = true; }), rules({"RULE_COD_PRER"}), {}, "", "", {}},
      // care bed-days before April 2024
      {"24-hour record with a tariff, 644 before case month 202404", rcv("202403", 2),
       hospital(1, {{"BED_STAT", 5}, {"BED_CARE", 6}, {"TARIF", 100.0}}), {}, ctx("202403"),
       rules({"RULE_BED_CARE"}), {{644, "(Bed_Care=   6)"}}, "", "", {}},
      {"reanimation place, 130", rcv("202403", 2),
       hospital(1, {{"PLACE", 14}, {"BED_STAT", 5}, {"BED_CARE", 6}, {"TARIF", 100.0}}), {},
       ctx("202403"), rules({"RULE_BED_CARE"}), {{130, "(Bed_Care=   6)"}}, "", "", {}},
      {"KSG record: the case's totals over the chain", rcv("202403", 2),
       hospital(1, {{"BED_STAT", 5}, {"BED_CARE", 6}, {"TARIF", 100.0}}), {},
       ctx("202403", [](auto& x) { x.LKSG = true; }),
       withFake("FBED_SLUCH", Value::array({Value(20), Value(0), Value(2)}), {"RULE_BED_CARE"}),
       {}, "", "", {}},
      // centre and telemedicine rights
      {"consultation at an MO not permitted as executor", rcv("202403"), {}, {},
       ctx("202403", [](auto& x) { x.LKDC = true; }),
       withFake("CHLPUFROM2", Value(false), {"RULE_CONSULT_RIGHTS"}), {{486, ""}}, "", "", {}},
      {"referral of a listed MO not permitted, attachment elsewhere", [](chk::ReceiveContext& r) {
         rcv("202403")(r);
         // The case needs the automatic receive in mode "0" as well as the institution settings,
         // so both are added after rcv.
         r.LAUTO = true;
         r.mode = "0";
       },
       {{"COD_LPU", 55}, {"LPU_FROM", 63}, {"ATTACH_VIS", 55}}, {},
       ctx("202403", [](auto& x) { x.LKDC = true; }),
       [](chk::CheckEnv& e) {
         // withFake would give one answer for both questions. Here the institution has to be
         // permitted as executor, or 486 would come instead, and refused as referrer, which leads
         // to 1636.
         chk::registerCheck("CHLPUFROM2", [](chk::CheckEnv&, const chk::Args& a) {
           return Value(a[0].number() == 2);  // an executor, not a referrer
         });
         e.call("RULE_CONSULT_RIGHTS");
         chk::unregisterCheck("CHLPUFROM2");
       },
       {{1636, "(Lpu_From=  63, Attach_Vis=  55)"}}, "", "", {}},
      {"permitted referral of the MO to itself", [](chk::ReceiveContext& r) {
         rcv("202403")(r);
         // The same automatic receive as in the case before, but now the check permits both roles.
         // What is left to object to is that referring and executing institution are both 55,
         // which gives 491.
         r.LAUTO = true;
         r.mode = "0";
       },
       {{"COD_LPU", 55}, {"LPU_FROM", 55}, {"ATTACH_VIS", 55}}, {},
       ctx("202403", [](auto& x) {
         x.LKDC = true;
         // Marks the referring institution as a fund-holder. It is set in the context because the
         // rule does not get it from the LPU row in this case: rules() stays on row 1, which
         // belongs to the executing institution.
         x.LMASTER_FROM = true;
       }),
       withFake("CHLPUFROM2", Value(true), {"RULE_CONSULT_RIGHTS"}), {{491, ""}}, "", "", {}},
      {"telemedicine at a fund-holder with {KDP=1} from CYM2 202502", [](chk::ReceiveContext& r) {
         rcv("202503")(r);
         // Being a fund-holder is a setting of the receive here, not read off the row in LPU.
         // Together with {KDP=1} it gives 2221; the next case has neither of them and gives 2222.
         r.LMASTER = true;
       },
       {}, {}, ctx("202503", [](auto& x) {
         x.tele = true;
         // {KDP=1} is the parameter that separates this case from the next one, where the
         // telemedicine speciality has no parameter at all.
         x.CPARAM_EX = "{KDP=1}";
       }),
       rules({"RULE_CONSULT_RIGHTS"}), {{2221, ""}}, "", "", {}},
      {"telemedicine at a non-fund-holder without it", rcv("202503", 1, false, 56), {}, {},
       ctx("202503", [](auto& x) { x.tele = true; }), rules({"RULE_CONSULT_RIGHTS"}, 2),
       {{2222, ""}}, "", "", {}},
      {"telemedicine at a non-fund-holder before 202502", rcv("202501", 1, false, 56), {}, {},
       ctx("202501", [](auto& x) { x.tele = true; }), rules({"RULE_CONSULT_RIGHTS"}, 2),
       {{2043, ""}}, "", "", {}},
      {"psychologist at a non-fund-holder", rcv("202501", 1, false, 56), {}, {},
       ctx("202501", [](auto& x) { x.CPARAM_EX = "{PSYCHOLOG=1}"; }),
       rules({"RULE_CONSULT_RIGHTS"}, 2), {{2068, ""}}, "", "", {}},
      // date pairs
      {"dispensary observation admitted off its begin", rcv("202403"),
       visit({{"DATE_BEG", d2}, {"DATE_POST", d1}, {"DATE_END", d2}, {"DATE_VIPIS", d5}}), {},
       ctx("202403", [](auto& x) { x.LDN2 = true; }), rules({"RULE_DATE_PAIRS"}),
       {{1932, "(DATE_POST=01.03.2024, DATE_BEG=02.03.2024)"},
        {1987, "(DATE_VIPIS=05.03.2024, DATE_END=02.03.2024)"}},
       "", "", {}},
      {"single visit before receive month 202308", rcv("202307"),
       visit({{"DATE_POST", d1}, {"DATE_VIPIS", d2}, {"VISIT_DATE", d1}}), {}, ctx("202307"),
       rules({"RULE_DATE_PAIRS"}),
       {{1528, "(DATE_VIPIS=02.03.2024, VISIT_DATE=01.03.2024)"}}, "", "", {}},
      {"paraclinic record", rcv("202403", 3),
       {{"DATE_BEG", d1}, {"DATE_POST", d2}, {"DATE_END", d2}, {"DATE_VIPIS", d2}}, {},
       ctx("202403"), rules({"RULE_DATE_PAIRS"}),
       {{1207, "(DATE_POST=02.03.2024, DATE_BEG=01.03.2024)"}}, "", "", {}},
      {"above base 10 in a paraclinic file", rcv("202403", 3), {{"OVER_BASE", 10}, {"OBR_VIS", 1}},
       {}, ctx("202403"), rules({"RULE_DATE_PAIRS"}), {}, "", "", {}},
      {"COVID record of December 2022 in batch mode 0", [](chk::ReceiveContext& r) {
         rcv("202212")(r);
         // The batch mode matters together with the month: an appeal with the COVID flag in
         // December 2022 gives 1920.
         r.mode = "0";
       },
       visit({{"OBR_VIS", 1}}), {}, ctx("202212", [](auto& x) { x.LCOVID19 = true; }),
       rules({"RULE_DATE_PAIRS"}), {{1920, ""}}, "", "", {}},
      // inter-territorial codes
      {"fund-holder's record in inter-territorial mode", [](chk::ReceiveContext& r) {
         rcv("202503", 1, true)(r);
         // As a fund-holder's record in inter-territorial mode it raises no error; the effect is a
         // written field, MUT_FD with 2.
         r.LMASTER = true;
       },
       visit({}), {}, ctx("202503"), rules({"RULE_MUT_FD"}), {}, "", "", {{"MUT_FD", 2}}},
      {"hospital file of an MO of ownership 12 without end", rcv("202503", 2, true),
       hospital(1, {}), {}, ctx("202503", [](auto& x) { x.LCOVID19 = true; }),
       [](chk::CheckEnv& e) {
         // Row 3 is institution 57, the one with ownership 12 and no end date. The receive
         // settings still say 55, so it is this row that makes the case.
         e.ws.at("LPU").goTo(3);
         e.call("RULE_MTR_CODES");
       },
       {{1679, ""}, {1876, ""}}, "", "", {}},
  };
  // A bench of its own, so this table does not depend on what the cases of the first one left
  // behind.
  CheckBench b(structure());
  referenceTables(b);
  for (const auto& c : cases) b.runCase(c);
}

namespace {
// Finds a call in the trace by its name. An entry looks like "PCHKPG_KSG(1)", so the text is cut
// at the bracket; an entry without one is compared whole, because find then gives npos. The first
// match counts.
size_t indexOf(const std::vector<std::string>& trace, const std::string& name) {
  for (size_t i = 0; i < trace.size(); ++i)
    if (trace[i].substr(0, trace[i].find('(')) == name) return i;
  // A missing name gives the size of the trace. Comparing with t.size() therefore tells whether a
  // check ran: less means it did, equal means it did not.
  return trace.size();
}
}  // namespace

// Here the rules are not called by name. The full sequence of record steps runs, and the trace of
// the calls shows where each rule stands and which branch a record takes.
TEST(FieldRules, TheRulesStandAtTheirSteps) {
  CheckBench b(structure());
  // This test loads records itself instead of using runCase, so the receive settings are written
  // straight into the bench and hold for each later load until they are changed.
  b.rcx.NVID = 1;
  b.rcx.CYEARMONTH = "202503";
  // the name checks read the exception list of names, the place check the places; both are open
  // in every receive
  {
    // The table is created in the bench's own directory with no rows: the name checks need it
    // open, but no name in this test has to be found in it.
    const auto [path, indexes] = rctest::RcTables::make("FIO_EXC", {}, b.dir().dir());
    ASSERT_TRUE(b.ws().use("FIO_EXC", path, plat::db::OpenMode::Shared, indexes));
    // The two places are the ones used below, 1 for the polyclinic and 5 for the hospital. The
    // file is called PLACE, but the checks know it under the alias PLAC.
    const auto [ppath, pindexes] = rctest::RcTables::make(
        "PLACE", {"1,Poliklinika,Pol.,1,20050101,", "5,Stacionar,KS,4,20050101,"}, b.dir().dir());
    ASSERT_TRUE(b.ws().use("PLAC", ppath, plat::db::OpenMode::Shared, pindexes));
  }
  // One record is made to meet several rules at once: purpose Х does not fit place 1, KZ does not
  // belong on a polyclinic record, and FAM_P makes it a record with a representative.
  auto& e = b.load({{{"PLACE", 1}, {"USL_OK", 3}, {"PURPOSE", cp("Х "_cp)}, {"FAM_P", "X"},
                     {"KZ", 1.2}, {"DATE_VIPIS", Date::fromYmd(2025, 3, 3)}}});
  ASSERT_TRUE(chk::runRecordSteps(e));
  const auto& t = b.trace;
  // The place check comes before the purpose rule, which works on the pair of place and purpose.
  EXPECT_LT(indexOf(t, "FCHECKPLAC"), indexOf(t, "RULE_PURPOSE"));
  // The checks of the sex come before the age rule of the representative, and that rule in turn
  // before PCHDOST.
  EXPECT_LT(indexOf(t, "FCHECKSEX"), indexOf(t, "RULE_REPRESENTATIVE_AGE"));
  EXPECT_LT(indexOf(t, "RULE_REPRESENTATIVE_AGE"), indexOf(t, "PCHDOST"));
  // The clearing of the KSG fields and the KSG check are alternatives. This polyclinic record
  // takes the first, so PCHKPG_KSG must be missing from the trace.
  EXPECT_LT(indexOf(t, "RULE_KSG_CLEAR"), t.size());
  EXPECT_EQ(indexOf(t, "PCHKPG_KSG"), t.size());
  // the purpose's 75 is in list 1, the clearing of KZ in list 3
  ASSERT_EQ(b.writer.lists[0].size(), 1u);
  // The lists are numbered from 1 in the texts and from 0 in the code, so lists[0] is list 1. Its
  // size is asserted before, as the test would otherwise read an entry that may not exist.
  EXPECT_NE(b.writer.lists[0][0].find(cp("(Place= 1, Purpose=Х )"_cp)), std::string::npos);
  ASSERT_EQ(b.writer.lists[2].size(), 2u);
  // The clearing of KZ is the second of the two entries in this list. The message keeps the old
  // value, 1.200, which is the one place where it can still be read after the field is set to
  // zero.
  EXPECT_NE(b.writer.lists[2][1].find(cp("Очищено поле KZ (было KZ=1.200)."_cp)), std::string::npos);

  // a 24-hour record with a look-up date and a stay type goes to the KSG checks instead; the stay
  // summary and the KSG check read the diagnosis and group classifiers, open (here empty) in every
  // receive
  for (const char* alias : {"MKB", "KSG"}) {
    // Opened before the hospital record is loaded, because its steps reach the stay summary and
    // the KSG check, which the polyclinic record above did not.
    const auto [path, indexes] = rctest::RcTables::make(alias, {}, b.dir().dir());
    ASSERT_TRUE(b.ws().use(alias, path, plat::db::OpenMode::Shared, indexes));
  }
  b.rcx.NVID = 2;
  // The same KZ of 1.2 as before, but now on a 24-hour record, where the field belongs. A change
  // in the steps therefore comes from the kind of stay.
  auto& h = b.load({{{"PLACE", 5}, {"USL_OK", 1}, {"PURPOSE", cp("К "_cp)}, {"KZ", 1.2},
                     {"DATE_VIPIS", Date::fromYmd(2025, 3, 3)}}});
  // The calls of the first record are removed. indexOf takes the first match, so an old
  // RULE_KSG_CLEAR would otherwise be found for this record too.
  b.trace.clear();
  ASSERT_TRUE(chk::runRecordSteps(h));
  // The steps work the stay type out themselves; the test does not set it. The 1 found here is the
  // argument expected in the two calls below.
  EXPECT_EQ(b.rx.stayType, 1);
  // A missing call would give an index equal to the size. The assertion stops the test before the
  // next line uses that as a subscript.
  ASSERT_LT(indexOf(b.trace, "PCHKPG_KSG"), b.trace.size());
  // the stay summary and the KSG checks are given the stay type
  EXPECT_EQ(b.trace[indexOf(b.trace, "PCHKPG_KSG")], "PCHKPG_KSG(1)");
  ASSERT_LT(indexOf(b.trace, "PCHECKSTAC"), b.trace.size());
  EXPECT_EQ(b.trace[indexOf(b.trace, "PCHECKSTAC")], "PCHECKSTAC(1)");
  // The counterpart of the polyclinic record: the KSG check ran, so the clearing rule must not
  // have run.
  EXPECT_EQ(indexOf(b.trace, "RULE_KSG_CLEAR"), b.trace.size());
  // The preparation of the size values stands ahead of the place check and so ahead of the checks
  // that follow it.
  EXPECT_LT(indexOf(b.trace, "RULE_SIZE_PRER"), indexOf(b.trace, "FCHECKPLAC"));

  // inter-territorial mode: no financing check; outside it, the pension code of a representative
  b.rcx.NVID = 1;
  // The same record runs in both modes, so the mode is the only difference between a trace with
  // the financing check and one without it.
  for (bool lmtr : {true, false}) {
    // Set before the load and the run, because the steps choose by this setting whether to call
    // the financing check.
    b.rcx.LMTR = lmtr;
    auto& m = b.load({{{"PLACE", 1}, {"USL_OK", 3}, {"PURPOSE", cp("Л "_cp)}, {"FAM_P", "X"},
                       {"DATE_VIPIS", Date::fromYmd(2025, 3, 3)}}});
    b.trace.clear();
    ASSERT_TRUE(chk::runRecordSteps(m));
    size_t fin = indexOf(b.trace, "CHFINANSPF");
    if (lmtr) {
      EXPECT_EQ(fin, b.trace.size());
    } else {
      ASSERT_LT(fin, b.trace.size());
      // The commas on both sides make sure that D is a whole argument, neither part of a longer
      // one nor the first or last. It comes with FAM_P, which marks the representative. A failure
      // prints the whole call.
      EXPECT_NE(b.trace[fin].find(",D,"), std::string::npos) << b.trace[fin];
    }
  }
}

// RULE_SIZE_PRER picks an interruption code and a result from two sources: the record itself or
// the discharge data of its chain of beds. The test covers the choice for the discharge bed, for
// an earlier bed and for KSG beds inside and outside the discharge case.
TEST(FieldRules, HospitalPreparationKeepsTheSizeInterruptionAndResult) {
  CheckBench b(structure());
  b.rcx.NVID = 2;
  // The record's own values, interruption 3 and result 102, differ from the 5 and 105 of the
  // discharge data. The source can therefore be read off each result. Its case number ID_SLUCH is
  // 1.
  auto& e = b.load({{{"USL_OK", 1}, {"PLACE", 5}, {"PURPOSE", cp("К "_cp)}, {"COD_PRER", 3},
                     {"RSLT", 102}, {"ID_SLUCH", 1}}});
  // own says that the record is the discharge bed, ksg that it is paid by KSG, and discharge is
  // the answer of FSLUCH_VIP, the number of the discharge case. Nil leaves that check
  // unregistered.
  auto run = [&](bool own, bool ksg, Value discharge) {
    // A fresh context for each run, so that no size value of the run before can pass for a result
    // of this one.
    b.rx = chk::RecordContext{};
    b.rx.LBED_VIPIS = own;
    b.rx.LKSG = ksg;
    b.rx.DDATE_END0 = Date::fromYmd(2025, 3, 3);
    // The rule takes two of these by position: the third, 5, is the interruption and the fifth,
    // 105, the result of the discharge.
    b.rx.AVIPISKA = Value::array({Value(Date::fromYmd(2025, 3, 3)), Value(0), Value(5), Value(0),
                                  Value(105), Value(0), Value(false), Value(2)});
    // With nil nothing is registered, which lets the last run show what the rule does when this
    // check is not there.
    if (!discharge.isNil())
      chk::registerCheck("FSLUCH_VIP", [discharge](chk::CheckEnv&, const chk::Args&) {
        return discharge;
      });
    e.call("RULE_SIZE_PRER");
    // Taken out after each run, so a run with nil does not meet the answer of an earlier one.
    chk::unregisterCheck("FSLUCH_VIP");
    return std::make_pair(b.rx.sizeCodPrer, b.rx.sizeRslt);
  };
  EXPECT_EQ(run(true, false, Value()), std::make_pair(3, 102));   // the record's own result
  // An earlier bed without KSG keeps its own interruption but has no result: 3 stays and 102
  // becomes 0.
  EXPECT_EQ(run(false, false, Value()), std::make_pair(3, 0));    // an earlier bed
  // The answer 1 equals the record's ID_SLUCH, so the bed belongs to the discharge case and takes
  // both values from there. With 2 on the next line the cases differ and the bed is treated like
  // any earlier one.
  EXPECT_EQ(run(false, true, Value(1)), std::make_pair(5, 105));  // KSG bed of the discharge case
  EXPECT_EQ(run(false, true, Value(2)), std::make_pair(3, 0));    // KSG bed of another case
  // without the discharge case, a KSG bed keeps the chain's values and the name is listed
  EXPECT_EQ(run(false, true, Value()), std::make_pair(5, 105));
  // A check that is called without being registered does not stop the run; its name is noted in
  // this list. The last run called FSLUCH_VIP in that state.
  auto missing = chk::notBuiltChecks();
  EXPECT_NE(std::find(missing.begin(), missing.end(), "FSLUCH_VIP"), missing.end());
  // The number on the other side of that comparison: the case of the current record, 1 as loaded
  // into ID_SLUCH.
  EXPECT_EQ(e.call("FSTAC_ID").number(), 1);
}

TEST(FieldRules, ACaseHistoryNumberNeedsItsCheck) {
  CheckBench b(structure());
  // the built check: after its zeros and "-/\." a number must be digits and capitals
  auto& e = b.load({{{"NHISTORY", "12/#"}}});
  // The error list is global and outlives a call. It is emptied before each call so that its size
  // tells what this one call added.
  rc::AERR.clear();
  e.call("RULE_NHISTORY");
  ASSERT_EQ(rc::AERR.size(), 1u);
  EXPECT_EQ(rc::AERR[0].code, 402);
  // Without "/" and "-" this number is 123A, digits and a capital, so it is accepted. In "12/#"
  // the "#" remains and is refused.
  auto& ok = b.load({{{"NHISTORY", "12/3-A"}}});
  rc::AERR.clear();
  ok.call("RULE_NHISTORY");
  EXPECT_TRUE(rc::AERR.empty());
  auto& e2 = b.load({{{"NHISTORY", "12/#"}}});
  rc::AERR.clear();
  chk::registerCheck("CHSTRNUM", [](chk::CheckEnv&, const chk::Args& a) {
    // The second argument is the set of characters a number may contain besides digits and
    // capitals: hyphen, slash, backslash and dot. The backslash is doubled for C++ only.
    EXPECT_EQ(a[1].text(), "-/\\.");
    return Value(false);
  });
  e2.call("RULE_NHISTORY");
  chk::unregisterCheck("CHSTRNUM");
  ASSERT_EQ(rc::AERR.size(), 1u);
  EXPECT_EQ(rc::AERR[0].code, 402);
  // The detail repeats the number as it stands in the record, with its separators.
  EXPECT_EQ(rc::AERR[0].detail, "(NHistory=12/#)");
}

// The age check of a final examination record is item 7 of the speciality block: given the
// child-examination flag and the case month, only with a case end and a birth date, and not after
// an unknown speciality.
TEST(FieldRules, TheFinalExaminationsAgeCheckHasItsArgumentsAndConditions) {
  CheckBench b(structure());
  // Speciality 100 is in DOC and 999 is not, which is what the first two rows differ in.
  referenceTables(b);
  // called is the expectation for the age check; the expected errors are derived from spec in the
  // loop.
  struct Row {
    const char* name;
    int spec;
    Date birth;
    bool called;
  };
  // The first row meets both conditions, and each of the others drops one. So a missing call can
  // be put down to that condition.
  const std::vector<Row> rows = {
      {"a known speciality", 100, Date::fromYmd(1980, 5, 5), true},
      {"an unknown speciality", 999, Date::fromYmd(1980, 5, 5), false},
      {"no birth date", 100, Date(), false},
  };
  for (const auto& row : rows) {
    std::vector<rc::ErrEntry> entries;
    // Only the unknown speciality raises an error of its own. The number is written four wide,
    // hence the blank in "= 999", where 9999 in the first table fills the width.
    if (row.spec == 999) entries.push_back({40, "(Cod_Spec= 999)", ""});
    b.runCase({row.name, rcv("202503"),
               {{"PLACE", 1}, {"USL_OK", 3}, {"DISP_TYP", 1}, {"COD_SPEC", row.spec},
                {"DISP_SPEC", row.spec}, {"DATE", row.birth}, {"SEX", 1}},
               {},
               ctx("202503", [](chk::RecordContext& x) {
                 // Role 2 makes this the final record of an examination, the kind for which the
                 // age check is meant. childExam gives the first argument expected in the call,
                 // and the case month 202503 the second.
                 x.dispRole = 2;
                 x.childExam = 1;
               }),
               [&](chk::CheckEnv& e) {
                 rules({"RULE_SPECIALITY_AGES"})(e);
                 // Compared as a whole entry, so the arguments must fit and not just the name. The
                 // trace has to belong to this one case: the first row makes exactly this call,
                 // and the second row would find it again in a trace that went on growing.
                 const bool called = std::find(b.trace.begin(), b.trace.end(),
                                               "PCHAGEDISP(1,202503)") != b.trace.end();
                 EXPECT_EQ(called, row.called);
               },
               entries, "", "", {}});
  }
}

// The case dates of a hospital dialysis service against the bed it was given on, found by the
// bed look-up itself (the service's GUID3 is the bed's GUID1), not a stand-in.
TEST(FieldRules, DialysisServiceDatesAgainstTheBedItsLinkNames) {
  // The bed runs from 3 to 10 March 2025. 2 March is the day before it, and 5 March lies inside
  // it.
  const Date d2 = Date::fromYmd(2025, 3, 2), d3 = Date::fromYmd(2025, 3, 3), d5 = Date::fromYmd(2025, 3, 5),
             d10 = Date::fromYmd(2025, 3, 10);
  // The link is GUID3 of the service, and GUID1 is its own identifier. DETAIL 3 with USL_OK 1
  // makes it a hospital dialysis service.
  auto service = [](const char* guid3, Date beg, Date end) {
    return FieldValues{{"USL_OK", 1},   {"PLACE", 5},      {"PURPOSE", cp("К "_cp)}, {"DETAIL", 3},
                       {"GUID1", "S1"}, {"GUID3", guid3}, {"DATE_BEG", beg},          {"DATE_END", end}};
  };
  // The bed goes into the work copy as a further record beside the service, so the look-up has
  // something to find. Its GUID1 is "B1".
  const std::vector<FieldValues> bed = {{{"USL_OK", 1},
                                         {"PLACE", 5},
                                         {"PURPOSE", cp("К "_cp)},
                                         {"GUID1", "B1"},
                                         {"COD_SPEC", 100},
                                         {"DATE_BEG", d3},
                                         {"DATE_END", d10}}};
  // No answer of the look-up appears in a row, just the record and the errors: what the look-up
  // finds follows from the link in the record.
  struct Row {
    const char* name;
    FieldValues record;
    std::vector<rc::ErrEntry> entries;
  };
  // The first and third rows have the same dates, 2 to 5 March, and differ in the link alone. With
  // "B1" the service begins before its bed and gets 835 with the bed's begin in the detail. With
  // "B9" no bed is found, so there is nothing to compare with and no error.
  const std::vector<Row> rows = {
      {"a service from the day before its bed began", service("B1", d2, d5),
       {{835, cp("(дата нач.леч. на койке, на которой проводился диализ, 03.03.2025)"_cp)}}},
      {"a service within its bed", service("B1", d3, d5), {}},
      {"a service linked to no bed of the file", service("B9", d2, d5), {}},
  };
  CheckBench b(structure());
  referenceTables(b);
  for (const Row& r : rows)
    b.runCase({r.name, rcv("202503", 2), r.record, bed, ctx("202503"),
               [&b](chk::CheckEnv& e) {
                 // The look-up goes through the indexes of the work copy, which can be built only
                 // now that the service and the bed are both in it.
                 b.indexWorkCopy();
                 // Back to record 1, the service under test. The bed is a later record, and
                 // indexing may leave the work copy somewhere else.
                 b.goTo(1);
                 // rules() also puts LPU on row 1, whose begin date in 2000 keeps the check of the
                 // institution's dates out of the result.
                 rules({"RULE_CASE_DATES"})(e);
               },
               r.entries, "", "", {}});
}
