// tests/checks/diagnoses/diagnoses_test.cpp: the diagnosis fields of a record against MKB, the
// dispensary suffix, the dot of old registers, the speciality's permitted diagnoses, the overlaps,
// the disease character and the first-detection flag.
#include <gtest/gtest.h>

#include "checks/diagnoses.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::dictionaryFields;
using testsupport::FieldValues;
using E = std::vector<rc::ErrEntry>;

namespace {

// Takes the parts in the order year, month, day, so d(2023, 1, 1) is 1 January 2023.
Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }
// Copies the text into an owned string, so that a _cp literal can stand where the tables need a
// std::string, as in the ErrEntry texts and the purpose argument of mkb.
std::string S(std::string_view s) { return std::string(s); }

// GoogleTest makes a new fixture object for each TEST_F and runs SetUp first, so each test starts
// from these three dictionaries. PermittedPairsAtTheDate never names b_, yet it rests on the
// SPECMKB row loaded here.
class Diagnoses : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::dbf::Structure mkb = dictionaryFields("78");
    std::vector<FieldValues> rows;
    // These codes are what "known to MKB" means in the tests. Q99.9 and "I10." must stay absent:
    // the cases that use them expect error 286, and a row for either would change the result.
    for (const char* c : {"I10", "E11.65", "E11.9", "J45.0", "A15.0", "P07.3", "Z00.0"})
      rows.push_back({{"KMKB", c}, {"DB", d(1999, 1, 1)}});
    // The index joins the code and its start date as YYYYMMDD, here 19990101, so several periods
    // of one code would stand in date order.
    b_.table("MKB", mkb, rows, "KMKB+DTOS(DB)");
    // The one permitted pair: speciality 3364 with J45.0 from 01.01.2020. It lets J45.0 pass and
    // makes I10 fail for 3364. Speciality 3365 has no row either, but its case expects no error,
    // so a missing row alone must not raise one.
    b_.table("SPECMKB", dictionaryFields("58"),
             {{{"COD_SPEC", 3364}, {"COD_MKB", "J45.0"}, {"DATE_BEG", d(2020, 1, 1)}}},
             "STR(COD_SPEC,4)+COD_MKB+DTOS(DATE_BEG)");
    // C_ZAB is tried with 2, which has a row here, and with 9, which has none; the results are no
    // entry and 1345.
    b_.table("V027", dictionaryFields("531"),
             {{{"IDCZ", 1}}, {{"IDCZ", 2}}, {{"IDCZ", 3}}}, "STR(IDCZ,1)");
  }
  // Protected, so that MainRules::SetUp can load MKB into the same bench again.
  CheckBench b_;
};

// Builds the context step of a case. Both months are 202503 and the look-up date lies inside that
// month; a case that needs another month has to change the context after this function has run.
std::function<void(chk::RecordContext&)> ctx(std::string param = {}, std::string ksgNum = {}) {
  // Captures by copy, because the function runs later from the case table, when the parameters are
  // gone.
  return [=](chk::RecordContext& x) {
    x.DDATE_END = d(2025, 3, 15);
    x.caseMonth = "202503";
    x.CYM2 = "202503";
    x.CPARAM_EX = param;
    x.CKSG_NUM2 = ksgNum;
    // The flag is worked out from the same text as CPARAM_EX, so the two cannot disagree:
    // "{EKO_STEP=5}" gives true, "{CV19PCR=1}" and the empty text give false.
    x.LEKO_STEP5 = param.find("{EKO_STEP=5}") != std::string::npos;
  };
}
// Wraps one CHECKMKB call. The cases pass kind 1 with COD_MKB and kind 2 with COD_MKB1. The
// default purpose "##" equals none of the purposes that the cases name, so rules bound to those
// stay out of the way. The field name is kept as a pointer and must therefore be a literal.
std::function<void(chk::CheckEnv&)> mkb(int kind, const char* field, std::string purpose = "##") {
  return [=](chk::CheckEnv& e) { chk::CHECKMKB(e, kind, field, purpose); };
}
// Changes the register month only; the case month stays 202503 from ctx. The pair around the
// trailing dot depends on this: "I10." is corrected for 202204 and refused for 202205.
auto rm(const char* m) {
  return [=](chk::ReceiveContext& r) { r.CYEARMONTH = m; };
}
// The cases pair 2 with USL_OK 1 and 4 with USL_OK 4, so keep the two in step when adding a
// record.
auto nvid(int n) {
  return [=](chk::ReceiveContext& r) { r.NVID = n; };
}

// Neighbouring cases mostly differ in one condition, so a changed result points at one rule.
// A15.0, for example, passes with group st36.005 and gives 1452 with st04.001.
TEST_F(Diagnoses, DiagnosisFields) {
  // The fields that make a record the final one of an examination. On it a secondary diagnosis
  // must carry the ~D suffix (1212 without it), while on an ordinary record the same suffix is the
  // error (1211).
  const FieldValues final = {{"DISP_TYP", 1}, {"DETAIL", 0}, {"USL_OK", 3}, {"PLACE", 1}};
  // Works on its own copy of the first list, so `final` stays unchanged from case to case.
  auto with = [](FieldValues f, FieldValues more) {
    f.insert(f.end(), more.begin(), more.end());
    return f;
  };
  // An item list is divided by "_" and a suffix starts with "~": "I10~D=2_E11.65~F=1~D=1" holds
  // two items, and D may follow F. The perinatal case counts from 01.01.2023 to 05.03.2025, which
  // is 2 years, and expects 1763. The dot case also names the correction text and the field value
  // left on the record.
  const CheckCase cases[] = {
      {"final record, two suffixed items", {}, with(final, {{"COD_MKB1", "I10~D=2_E11.65~F=1~D=1"}}), {},
       ctx(), mkb(2, "COD_MKB1"), E{}},
      {"final record, observation code 4", {}, with(final, {{"COD_MKB1", "I10~D=4"}}), {}, ctx(),
       mkb(2, "COD_MKB1"),
       E{{1213,
          S("в идентификаторе D (поле PR_DS2_N в файле формата XML) неверно указаны сведения о "
            "диспансерном наблюдении '4'; I10~D=4 (COD_MKB1='I10~D=4')"_cp),
          ""}}},
      {"final record without a suffix", {}, with(final, {{"COD_MKB1", "I10"}}), {}, ctx(),
       mkb(2, "COD_MKB1"), E{{1212, " (COD_MKB1='I10')", ""}}},
      {"a suffix elsewhere", {}, {{"USL_OK", 3}, {"COD_MKB1", "I10~D=2"}}, {}, ctx(), mkb(2, "COD_MKB1"),
       E{{1211, " (COD_MKB1='I10~D=2')", ""}}},
      {"tuberculosis on its group", nvid(2), {{"USL_OK", 1}, {"COD_MKB", "A15.0"}}, {},
       ctx("", "st36.005"), mkb(1, "COD_MKB"), E{}},
      {"tuberculosis on another group", nvid(2), {{"USL_OK", 1}, {"COD_MKB", "A15.0"}}, {},
       ctx("", "st04.001"), mkb(1, "COD_MKB"), E{{1452, " (COD_MKB='A15.0')", ""}}},
      {"perinatal code at the age of 2", nvid(2),
       {{"USL_OK", 1}, {"COD_MKB", "P07.3"}, {"DATE", d(2023, 1, 1)}, {"DATE_POST", d(2025, 3, 5)}},
       {}, ctx(), mkb(1, "COD_MKB"), E{{1763, " (COD_MKB='P07.3') (Date_Post=05.03.2025)", ""}}},
      {"unknown main diagnosis", nvid(2), {{"USL_OK", 1}, {"COD_MKB", "Q99.9"}}, {}, ctx(),
       mkb(1, "COD_MKB"), E{{286, " (COD_MKB='Q99.9')", ""}}},
      {"empty main diagnosis", {}, {{"USL_OK", 3}}, {}, ctx(), mkb(1, "COD_MKB"), E{{71, "", ""}}},
      {"empty main diagnosis with a refusal", {}, {{"USL_OK", 3}, {"P_OTK", 1}}, {}, ctx(),
       mkb(1, "COD_MKB"), E{}},
      {"the dot of an old register", rm("202204"), {{"USL_OK", 3}, {"COD_MKB", "I10."}}, {}, ctx(),
       mkb(1, "COD_MKB"), E{}, "\r\n        " + S("Корректировка поля COD_MKB ('I10.' -> 'I10')"_cp), "",
       {{"COD_MKB", plat::Value("I10")}}},
      {"the dot from 202205", rm("202205"), {{"USL_OK", 3}, {"COD_MKB", "I10."}}, {}, ctx(),
       mkb(1, "COD_MKB"), E{{286, " (COD_MKB='I10.')", ""}}},
      {"preventive purpose with a disease", {}, {{"USL_OK", 3}, {"PLACE", 1}, {"COD_MKB", "I10"}}, {},
       ctx(), mkb(1, "COD_MKB", S("П "_cp)), E{{1166, "", ""}}},
      {"the same in an IVF step 5", {}, {{"USL_OK", 3}, {"PLACE", 1}, {"COD_MKB", "I10"}}, {},
       ctx("{EKO_STEP=5}"), mkb(1, "COD_MKB", S("П "_cp)), E{}},
      {"treatment purpose with an examination", {}, {{"USL_OK", 3}, {"PLACE", 1}, {"COD_MKB", "Z00.0"}},
       {}, ctx(), mkb(1, "COD_MKB", S("Л "_cp)), E{{1165, "", ""}}},
      {"research of 3364 not permitted", nvid(3),
       {{"USL_OK", 3}, {"OVER_BASE", 7}, {"COD_SPEC", 3364}, {"COD_MKB", "I10"}}, {}, ctx(),
       mkb(1, "COD_MKB", "19"), E{{1611, "", ""}}},
      {"research of 3364 permitted", nvid(3),
       {{"USL_OK", 3}, {"OVER_BASE", 7}, {"COD_SPEC", 3364}, {"COD_MKB", "J45.0"}}, {}, ctx(),
       mkb(1, "COD_MKB", "19"), E{}},
      {"research of 3364 for purpose 31 not permitted", nvid(3),
       {{"USL_OK", 3}, {"OVER_BASE", 7}, {"COD_SPEC", 3364}, {"COD_MKB", "I10"}}, {}, ctx(),
       mkb(1, "COD_MKB", "31"), E{{1967, "", ""}}},
      {"research of 3364 by a PCR speciality not permitted", nvid(3),
       {{"USL_OK", 3}, {"OVER_BASE", 7}, {"COD_SPEC", 3364}, {"COD_MKB", "I10"}}, {},
       ctx("{CV19PCR=1}"), mkb(1, "COD_MKB", "19"), E{{1966, "", ""}}},
      {"research of 3365 is not tested", nvid(3),
       {{"USL_OK", 3}, {"OVER_BASE", 7}, {"COD_SPEC", 3365}, {"COD_MKB", "I10"}}, {}, ctx(),
       mkb(1, "COD_MKB", "19"), E{}},
  };
  for (const CheckCase& c : cases) b_.runCase(c);
}

TEST_F(Diagnoses, OverlapsCharacterAndFirstDetection) {
  // Turns a plain check function into the form the case table takes; the inner lambda copies the
  // pointer, as the parameter ends with the call.
  auto call = [](void (*f)(chk::CheckEnv&)) { return [f](chk::CheckEnv& e) { f(e); }; };
  // The month is fixed here, so these cases do not follow the context's month.
  auto zab = [](chk::CheckEnv& e) { chk::PCHC_ZAB(e, "202503"); };
  // An overlap is sought item by item: I10 is the second item of "E11.9_I10", which gives 739. For
  // C_ZAB the kind of record decides first: a missing character is an error on a disease visit,
  // while a filled one is an error on an ambulance call, a Z code or a paraclinic record.
  const CheckCase cases[] = {
      {"main among the secondary", {}, {{"COD_MKB", "I10"}, {"COD_MKB1", "E11.9_I10"}}, {}, ctx(),
       call(chk::CHCROSSMKB), E{{739, "(E11.9_I10)", ""}}},
      {"secondary among the complications", {},
       {{"COD_MKB", "I10"}, {"COD_MKB1", "E11.9_J45.0"}, {"COD_MKB2", "J45.0"}}, {}, ctx(),
       call(chk::CHCROSSMKB), E{{1586, ":  'J45.0' (Cod_Mkb1='E11.9_J45.0'), (Cod_Mkb2='J45.0')", ""}}},
      {"visit without a character", nvid(1), {{"USL_OK", 3}, {"COD_MKB", "I10"}}, {}, ctx(), zab,
       E{{1786, "(C_Zab=0)", ""}}},
      {"visit with an unknown character", nvid(1), {{"USL_OK", 3}, {"COD_MKB", "I10"}, {"C_ZAB", 9}}, {},
       ctx(), zab, E{{1345, "(C_Zab=9)", ""}}},
      {"visit with a known character", nvid(1), {{"USL_OK", 3}, {"COD_MKB", "I10"}, {"C_ZAB", 2}}, {},
       ctx(), zab, E{}},
      {"an ambulance call", nvid(4), {{"USL_OK", 4}, {"COD_MKB", "I10"}, {"C_ZAB", 1}}, {}, ctx(), zab,
       E{{1374, "(C_Zab=1)", ""}}},
      {"an examination visit", nvid(1), {{"USL_OK", 3}, {"COD_MKB", "Z00.0"}, {"C_ZAB", 1}}, {}, ctx(),
       zab, E{{1787, "(C_Zab=1)", ""}}},
      {"a paraclinic research", nvid(3), {{"USL_OK", 3}, {"COD_MKB", "I10"}, {"C_ZAB", 1}}, {}, ctx(),
       zab, E{{1787, "(C_Zab=1)", ""}}},
      {"first detection 2", {}, {{"COD_MKB", "I10"}, {"DS1_PR", 2}}, {}, ctx(), call(chk::PCHDS1_PR),
       E{{989, "(Ds1_Pr=2)", ""}}},
      {"first detection without a diagnosis", {}, {{"DS1_PR", 1}}, {}, ctx(), call(chk::PCHDS1_PR),
       E{{1071, "(Ds1_Pr=1)", ""}}},
  };
  for (const CheckCase& c : cases) b_.runCase(c);
}

TEST_F(Diagnoses, PermittedPairsAtTheDate) {
  EXPECT_EQ(chk::CHSPECMKB(3364, "J45.0", d(2025, 3, 1)), 0);
  // One day before the pair begins on 01.01.2020, so it does not count yet.
  EXPECT_EQ(chk::CHSPECMKB(3364, "J45.0", d(2019, 12, 31)), 2);
  EXPECT_EQ(chk::CHSPECMKB(3364, "I10", d(2025, 3, 1)), 2);
  // An empty diagnosis also returns 0, so 0 does not prove that a permitted pair exists.
  EXPECT_EQ(chk::CHSPECMKB(3364, "", d(2025, 3, 1)), 0);
  // Without a date nothing is tested: the same I10 gives 2 when a date is set.
  EXPECT_EQ(chk::CHSPECMKB(3364, "I10", Date()), 0);
}

}  // namespace

namespace {

// Swaps the MKB rows for ones whose own fields switch the rules on, and keeps the rest of the
// Diagnoses fixture.
class MainRules : public Diagnoses {
 protected:
  void SetUp() override {
    // Must come first: it loads MKB too, and run later it would put the plain rows back.
    Diagnoses::SetUp();
    // TERR_USE "0" leads to 209, BASE_USE "0" to 394, ITEMS 5 marks a heading (285), and {W=1}
    // bars a woman (1974, or 1975 as a secondary diagnosis). C61 has no such mark, yet 1850 is
    // expected for it in 202203, so that rule does not come from the row.
    b_.table("MKB", dictionaryFields("78"),
             {{{"KMKB", "I10"}, {"DB", d(1999, 1, 1)}},
              {{"KMKB", "B59"}, {"TERR_USE", "0"}, {"DB", d(1999, 1, 1)}},
              {{"KMKB", "K29.0"}, {"BASE_USE", "0"}, {"DB", d(1999, 1, 1)}},
              {{"KMKB", "Z72.1"}, {"DB", d(1999, 1, 1)}},
              {{"KMKB", "Z60.0"}, {"DB", d(1999, 1, 1)}},
              {{"KMKB", "R99"}, {"DB", d(1999, 1, 1)}},
              {{"KMKB", "I20"}, {"ITEMS", 5}, {"DB", d(1999, 1, 1)}},
              {{"KMKB", "N40"}, {"PARAM_EX", "{W=1}"}, {"DB", d(1999, 1, 1)}},
              {{"KMKB", "C61"}, {"DB", d(1999, 1, 1)}},
              {{"KMKB", "N18.5"}, {"DB", d(1999, 1, 1)}}},
             "KMKB+DTOS(DB)");
  }
};

TEST_F(MainRules, RulesOfTheMainDiagnosis) {
  // Changes CYM2 alone; caseMonth stays 202503.
  auto month = [](const char* cym2) {
    return [=](chk::RecordContext& x) {
      // Runs before the assignment below, since it sets CYM2 to 202503 itself and would overwrite
      // the wanted month.
      ctx()(x);
      x.CYM2 = cym2;
    };
  };
  auto lmtr = [](chk::ReceiveContext& r) { r.LMTR = true; };
  // SEX 2 is the woman of the cases on N40 and C61; with another value their errors would lose
  // their ground.
  const FieldValues bed = {{"USL_OK", 1}, {"SEX", 2}};
  auto with = [](FieldValues f, FieldValues more) {
    f.insert(f.end(), more.begin(), more.end());
    return f;
  };
  // The dialysis service points to its bed through GUID3 = "BED1", the GUID1 of the second row,
  // and 1366 quotes both diagnoses. In the discharge case RSLT 1 on a USL_OK 1 record is reported
  // as 101. Z72.1 gives 1449 in 202403 and 2119 in 202503, unless {PSYCHOLOG=1} is set.
  const CheckCase cases[] = {
      {"not paid by the territorial programme", nvid(2), with(bed, {{"COD_MKB", "B59"}}), {}, ctx(),
       mkb(1, "COD_MKB"), E{{209, " (COD_MKB='B59')", ""}}},
      {"an old case of a listed code", [](chk::ReceiveContext& r) { r.NVID = 2; r.CYEARMONTH = "202206"; },
       with(bed, {{"COD_MKB", "B59"}}), {}, month("202205"), mkb(1, "COD_MKB"), E{}},
      {"inter-territorial, outside the basic programme", lmtr, with(bed, {{"COD_MKB", "K29.0"}}), {}, ctx(),
       mkb(1, "COD_MKB"), E{{394, " (COD_MKB='K29.0')", ""}}},
      {"tobacco use from 202404", nvid(2), with(bed, {{"COD_MKB", "Z72.1"}}), {}, ctx(), mkb(1, "COD_MKB"),
       E{{2119, " (COD_MKB='Z72.1')", ""}}},
      {"tobacco use before", nvid(2), with(bed, {{"COD_MKB", "Z72.1"}}), {}, month("202403"),
       mkb(1, "COD_MKB"), E{{1449, " (COD_MKB='Z72.1')", ""}}},
      {"tobacco use for a psychologist", nvid(2), with(bed, {{"COD_MKB", "Z72.1"}}), {},
       [](chk::RecordContext& x) { ctx("{PSYCHOLOG=1}")(x); }, mkb(1, "COD_MKB"), E{}},
      {"a social circumstance", nvid(2), with(bed, {{"COD_MKB", "Z60.0"}}), {}, ctx(), mkb(1, "COD_MKB"),
       E{{2120, " (COD_MKB='Z60.0')", ""}}},
      {"death code with a discharge", nvid(2), with(bed, {{"COD_MKB", "R99"}, {"RSLT", 1}}), {}, ctx(),
       mkb(1, "COD_MKB"), E{{1181, "(RSLT=101)", ""}}},
      {"death code with a death", nvid(2), with(bed, {{"COD_MKB", "R99"}, {"RSLT", 5}}), {}, ctx(),
       mkb(1, "COD_MKB"), E{}},
      {"a heading code", nvid(2), with(bed, {{"COD_MKB", "I20"}}), {}, ctx(), mkb(1, "COD_MKB"),
       E{{285, " (COD_MKB='I20')", ""}}},
      {"a heading code on an ambulance record", nvid(4), {{"USL_OK", 4}, {"COD_MKB", "I20"}}, {}, ctx(),
       mkb(1, "COD_MKB"), E{}},
      {"a men's diagnosis of a woman", nvid(2), with(bed, {{"COD_MKB", "N40"}}), {}, ctx(),
       mkb(1, "COD_MKB"), E{{1974, " (COD_MKB='N40')", ""}}},
      {"the same as a secondary diagnosis", nvid(2), with(bed, {{"COD_MKB1", "I10_N40"}}), {}, ctx(),
       mkb(2, "COD_MKB1"), E{{1975, " (N40 (COD_MKB1='I10_N40'))", ""}}},
      {"a dialysis service of a bed with another diagnosis", nvid(2),
       with(bed, {{"DETAIL", 3}, {"GUID1", "SERVICE"}, {"GUID3", "BED1"}, {"COD_MKB", "N18.5"}}),
       {{{"GUID1", "BED1"}, {"COD_MKB", "I10"}}},
       [](chk::RecordContext& x) { ctx("", "st18.001")(x); x.LDIAL = true; }, mkb(1, "COD_MKB"),
       E{{1366,
          S("(на записи по услуге диализа - 'N18.5', на койке, на которой применена услуга диализа - 'I10')"_cp),
          ""}}},
      {"a dialysis visit for another disease", nvid(1), {{"USL_OK", 3}, {"PLACE", 6}, {"COD_MKB", "I10"}}, {},
       [](chk::RecordContext& x) { ctx()(x); x.LDIAL = true; x.LDIALSLUCH = true; }, mkb(1, "COD_MKB"),
       E{{811, " (COD_MKB='I10')", ""}}},
      {"a prostate cancer of a woman in 2022", nvid(2), with(bed, {{"COD_MKB", "C61"}}), {},
       month("202203"), mkb(1, "COD_MKB"), E{{1850, " (COD_MKB='C61')", ""}}},
  };
  for (const CheckCase& c : cases) b_.runCase(c);
}

}  // namespace
