// tests/reception/fieldrules/fieldrules_test.cpp: case tables of the driver's field rules of a
// record: KSG fields, place and purpose, representative and birth date, the age rules and their
// month switches, case dates, bed-days, units of work, interruption codes, the above-base
// resubmission, the territory and the doctor code; and the rules inside the record steps.
#include <gtest/gtest.h>

#include "checks/order.hpp"
#include "platform/text/literal.hpp"
#include "reception/fieldrules.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;

namespace {

std::string cp(std::string_view v) { return std::string(v); }
const std::string kCr = "\r\n        ";

// The work copy with the computed fields the rules read.
plat::dbf::Structure structure() {
  auto s = testsupport::workCopyStructure();
  for (auto f : {plat::dbf::Field{"BED_STAT", 'N', 4, 0}, plat::dbf::Field{"ID_SLUCH", 'N', 2, 0},
                 plat::dbf::Field{"LPU_FROM", 'N', 4, 0}, plat::dbf::Field{"NSCHET", 'C', 15, 0},
                 plat::dbf::Field{"DSCHET", 'D', 8, 0}})
    s.push_back(f);
  return s;
}

FieldValues exc(const char* list, int code, const char* value = "", Date beg = Date(),
                Date end = Date()) {
  return {{"LIST", list}, {"CODE", code}, {"VALUE", value}, {"DATE_BEG", beg}, {"DATE_END", end}};
}

void referenceTables(CheckBench& b) {
  auto doc = [](int npp, int typed, const char* param, int prmp2 = 0, int prvs4 = 0) {
    return FieldValues{{"NPP", npp}, {"TYPED", typed}, {"PARAM_EX", param}, {"PRMP2", prmp2},
                       {"PRVS4", prvs4}, {"SEX", 2}};
  };
  b.table("DOC",
          {{"NPP", 'N', 4, 0}, {"NAME", 'C', 100, 0}, {"TYPED", 'N', 1, 0}, {"PARAM_EX", 'C', 100, 0},
           {"PRMP2", 'N', 3, 0}, {"PRVS4", 'N', 4, 0}, {"PURPOSE", 'C', 2, 0}, {"SEX", 'N', 1, 0}},
          {doc(1149, 0, ""), doc(77, 0, "{AGE=0-17}", 18, 0), doc(100, 0, ""),
           doc(200, 1, "{DAY=0-27}")},
          "STR(NPP,4)");
  b.table("PURP", {{"PLACE", 'N', 2, 0}, {"PURPOSE", 'C', 2, 0}, {"SOKR", 'C', 10, 0}},
          {{{"PLACE", 7}, {"PURPOSE", cp("П "_cp)}}}, "STR(PLACE,2)+PURPOSE");
  b.table("PRER", {{"COD", 'N', 2, 0}, {"NAME", 'C', 100, 0}}, {{{"COD", 2}}}, "STR(COD,2)");
  b.table("HMP", {{"HMP_ID", 'N', 4, 0}, {"VID_HMP", 'C', 12, 0}, {"METOD_HMP", 'N', 4, 0}},
          {{{"HMP_ID", 11}, {"VID_HMP", "01.00.1.001"}, {"METOD_HMP", 5}}}, "STR(HMP_ID,4)");
  b.table("LPU",
          {{"NPP", 'N', 4, 0}, {"MASTER", 'L', 1, 0}, {"OKFS", 'N', 2, 0}, {"DATE_BEG", 'D', 8, 0},
           {"DATE_END", 'D', 8, 0}},
          {{{"NPP", 55}, {"MASTER", true}, {"DATE_BEG", Date::fromYmd(2000, 1, 1)}},
           {{"NPP", 56}, {"MASTER", false}}},
          "STR(NPP,4)");
  const Date feb2024 = Date::fromYmd(2024, 2, 1);
  std::vector<FieldValues> lists = {
      exc("AGEONCO", 55, "", feb2024), exc("AGEONCO", 164, "", feb2024),
      exc("ADULTEMG", 1149, "RM", Date::fromYmd(2024, 5, 1)), exc("ADULTEMG", 1020),
      exc("ADULTSPC", 1041, "RM", Date::fromYmd(2024, 1, 1)),
      exc("DNMASTER", 56, "", feb2024)};
  for (int p : {17, 18, 19, 20, 21, 68, 86}) lists.push_back(exc("ONCOPRMP", p));
  for (int p : {18, 19, 20, 21, 22, 49, 68}) lists.push_back(exc("ONCOPRVS", p));
  b.table("EXCLIST",
          {{"LIST", 'C', 10, 0}, {"CODE", 'N', 6, 0}, {"VALUE", 'C', 20, 0},
           {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}, {"COMMENT", 'C', 60, 0}},
          lists, "LIST+STR(CODE,6)+DTOS(DATE_BEG)");
}

// Receive overrides: month, kind of care, inter-territorial road, MO.
auto rcv(const char* month, int nvid = 1, bool lmtr = false, int mo = 55) {
  return [=](chk::ReceiveContext& r) {
    r.CYEARMONTH = month;
    r.NVID = nvid;
    r.LMTR = lmtr;
    r.mo = mo;
  };
}
// The record context: case month and CYM2 (one month), look-up date at its middle.
auto ctx(const char* month, std::function<void(chk::RecordContext&)> more = {}) {
  return [=](chk::RecordContext& x) {
    x.caseMonth = x.CYM2 = month;
    x.DDATE_END = x.DDATE_END0 = Date::stod(std::string(month) + "15");
    if (more) more(x);
  };
}
// Runs the named rules in order, with LPU on the row of the given MO.
auto rules(std::vector<const char*> names, int lpuRow = 1) {
  return [=](chk::CheckEnv& e) {
    e.ws.at("LPU").goTo(uint32_t(lpuRow));
    e.ws.select("SRC");
    for (auto n : names) e.call(n);
  };
}

const std::string kTail = cp(
    " Поле запоняется только при оплате МП, оказанной в стационаров всех типов, по КСГ"_cp);

}  // namespace

TEST(FieldRules, CaseTable) {
  const Date d0101 = Date::fromYmd(2023, 9, 1), d0209 = Date::fromYmd(2023, 9, 2);
  auto hospital24 = [](FieldValues more) {
    FieldValues f{{"USL_OK", 1}, {"PLACE", 5}, {"PURPOSE", cp("К "_cp)}};
    f.insert(f.end(), more.begin(), more.end());
    return f;
  };
  auto child10 = [](const char* month) {
    return FieldValues{{"COD_SPEC", 1149}, {"USL_OK", 1}, {"FOR_POM", 1},
                       {"DATE", Date::fromYmd(2014, 1, 1)},
                       {"DATE_BEG", Date::stod(std::string(month) + "10")},
                       {"DATE_POST", Date::stod(std::string(month) + "10")}};
  };
  auto onco19 = [](int mo, const char* cym2, const char* rm) {
    (void)mo;
    (void)rm;
    return FieldValues{{"COD_SPEC", 77}, {"DATE", Date::fromYmd(2005, 1, 1)},
                       {"DATE_BEG", Date::stod(std::string(cym2) + "10")},
                       {"DATE_POST", Date::stod(std::string(cym2) + "10")}};
  };
  auto oncoCtx = [](const char* cym2) {
    return ctx(cym2, [](chk::RecordContext& x) {
      x.CPARAM_EX = "{AGE=0-17}";
      x.CPARAM_EXMKB = "{AGE_ONCO=18-20}";
    });
  };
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
      {"place 1, purpose Х, unknown speciality", rcv("202503"),
       {{"PLACE", 1}, {"PURPOSE", cp("Х "_cp)}, {"COD_SPEC", 9999},
        {"DATE", Date::fromYmd(2000, 1, 1)}, {"DATE_BEG", Date::fromYmd(2025, 3, 3)}},
       {}, ctx("202503"), rules({"RULE_PURPOSE", "RULE_SPECIALITY_AGES"}),
       {{75, cp("(Place= 1, Purpose=Х )"_cp), ""}, {40, "(Cod_Spec=9999)", ""}}, "", "", {}},
      {"place 1, purpose Д read as Л", rcv("202503"), {{"PLACE", 1}, {"PURPOSE", cp("Д "_cp)}},
       {}, ctx("202503"),
       [](chk::CheckEnv& e) {
         e.call("RULE_PURPOSE");
         EXPECT_EQ(e.rx.purpose, cp("Л "_cp));
       },
       {}, "", "", {}},
      {"place 1, purpose Д corrected in inter-territorial mode", rcv("202503", 1, true),
       {{"PLACE", 1}, {"PURPOSE", cp("Д "_cp)}}, {}, ctx("202503"), rules({"RULE_PURPOSE"}), {},
       "", "", {{"PURPOSE", cp("Л "_cp)}}},
      {"place 7 with a purpose PURP lacks", rcv("202503"), {{"PLACE", 7}, {"PURPOSE", "X "}}, {},
       ctx("202503"),
       [](chk::CheckEnv& e) {
         e.call("RULE_PURPOSE");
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
         e.call("RULE_IDDOCT");
         e.rec.put("IDDOCT", Value(""));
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
         rcv("202309")(r);
         r.finEnd = Date::fromYmd(2023, 8, 31);
       },
       {{"PLACE", 1}, {"DATE_BEG", d0209}, {"DATE_END", d0101}}, {}, ctx("202309"),
       rules({"RULE_CASE_DATES"}),
       {{1032, cp("(дата оконч.финансирования МО по ОМС 31.08.2023, дата искл.МО из спр.LPU.DBF   .  .    )"_cp),
         ""}},
       "", "", {}},
      {"place 14, purpose К, 15 bed-days", rcv("202503", 2),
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
         e.rcx.today = Date::fromYmd(2025, 4, 2);
         e.call("RULE_MTR_CODES");
         e.call("RULE_ACCOUNT");
       },
       {{866, "", ""}}, "", "",
       {{"NSCHET", "DP005500025031"}, {"DSCHET", Date::fromYmd(2025, 4, 2)}}},
  };
  CheckBench b(structure());
  referenceTables(b);
  for (const auto& c : cases) b.runCase(c);
}
