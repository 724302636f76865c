// tests/checks/onco/oncousl_test.cpp: the services blocks of a case, the scheme of a drug by age
// and exception rule, the scheme and drug table, the duplicate drugs, the injection records and
// their costs, and the reports of the drug tests the case did not meet.
#include <gtest/gtest.h>

#include "checks/oncousl.hpp"
#include "recvcore/state.hpp"
#include "startup/lookups.hpp"
#include "tests/checks/onco/fixture.hpp"

using namespace oncotest;
using testsupport::CheckCase;

namespace {

std::string cp(std::string_view v) { return std::string(v); }
std::string q(const std::string& v) { return "\"" + v + "\""; }
std::string onkUsl(const std::string& u) { return "<ONK_USL>" + u + "</ONK_USL>"; }

// These constants are set in the order they are written, and kDrugNo below is built from this one,
// so it has to stay above it.
const std::string kNo = cp("НЕТ"_cp);
// A full injection record, as an antitumour scheme needs it.
const std::string kInj = "<INJ><DATE_INJ>2025-03-05</DATE_INJ><KIZ_INJ>1</KIZ_INJ><KV_INJ>1</KV_INJ>"
                         "<RED_INJ>0</RED_INJ><S_INJ>10</S_INJ><SIZ_INJ>10</SIZ_INJ><SV_INJ>10</SV_INJ></INJ>";
// A drug of 001235 with "НЕТ" for its scheme and one injection date.
const std::string kDrugNo =
    "<REGNUM>001235</REGNUM><CODE_SH>" + kNo + "</CODE_SH><INJ><DATE_INJ>2025-03-05</DATE_INJ></INJ>";
// Builds the inside of a drug therapy block without the ONK_USL tags, because many details quote
// just that part; onkUsl() adds the tags for the check. The values of LEK_TIP_L and LEK_TIP_V are
// in N015 and N016, so any entry comes from the drugs. An empty list gives a block with no LEK_PR.
std::string drugTherapy(const std::vector<std::string>& drugs) {
  std::string u = "<USL_TIP>2</USL_TIP><LEK_TIP_L>1</LEK_TIP_L><LEK_TIP_V>1</LEK_TIP_V>";
  for (const auto& d : drugs) u += "<LEK_PR>" + d + "</LEK_PR>";
  return u;
}

// Sets up the services checks. Unlike the case block tests, it puts the services text, the reason
// and the rule table straight into the context, so PCHONK_USL can be tested without the steps that
// normally fill them. A test can change the receive context and the record context separately.
class OncoServices : public ::testing::Test {
 protected:
  void SetUp() override {
    oncologyTables(b_);
    // The region name becomes part of the 1391 message for patients under 21, so that expectation
    // depends on this value.
    su::setRegionName(cp("Северной области"_cp));
  }
  // The name is global and would otherwise stay set for tests that run after this one in the same
  // program.
  void TearDown() override { su::setRegionName(""); }
  // Runs PCHONK_USL on the record with the services text and the rules of March 2025.
  void run(const char* what, FieldValues record, const std::string& services,
           std::vector<rc::ErrEntry> entries, std::function<void(chk::ReceiveContext&)> receive = {},
           std::function<void(chk::RecordContext&)> more = {}) {
    CheckCase c{what, std::move(receive), std::move(record), {},
                [services, more](chk::RecordContext& x) {
                  march(x);
                  x.CONK_USL = services;
                  // This agrees with DS1_T 3 in kCaseBlock, a reason for which missing services
                  // are accepted. A test of another reason changes the context field through more,
                  // which runs last.
                  x.CDS1_T = "3";
                  if (more) more(x);
                }};
    c.call = [](chk::CheckEnv& e) {
      rc::DDATE_END = e.rx.DDATE_END;
      plat::Array rules;
      // The rules follow the month in the context, so a case that moves CYM2 to 202501 gets the
      // table of January. Building the array anew for each case also keeps flags set by the
      // previous case from carrying over.
      for (const auto& r : chk::testRules(e.rx.CYM2)) rules.push_back(chk::toValue(r));
      e.rx.ATESTREGNUM = Value::array(std::move(rules));
      chk::PCHONK_USL(e, "202503");
    };
    c.entries = std::move(entries);
    b_.runCase(c);
  }
  CheckBench b_;
};

// Looks at the services text as a whole: whether it may or must be there, whether its tags pair
// up, and whether the tags inside suit the kind of treatment.
TEST_F(OncoServices, BlocksOfTheServicesText) {
  const FieldValues m = malignant();
  // Kind 5 needs no further tags, so this block brings no entries of its own and the case shows
  // just the missing case block.
  const std::string five = onkUsl("<USL_TIP>5</USL_TIP>");
  run("services without a case block", with(m, {{"ONK_SL", Value("")}}), five,
      {{1359, "(Onk_Sl=\"\", Onk_Usl=" + q(five) + ")", ""}});
  // Reason 1 asks for services and reason 3, in the next case, does not. The reason is read from
  // the context: the quoted block still says DS1_T 3.
  run("a case block of reason 1 without services", m, "",
      {{1389, "(Onk_Sl=" + q(kCaseBlock) + ", Onk_Usl=\"\")", ""}},
      {}, [](chk::RecordContext& x) { x.CDS1_T = "1"; });
  run("a case block of reason 3 without services", m, "", {});
  // Reason 3 would excuse the missing text, but OVER_BASE 12 asks for it all the same.
  run("services of an additional programme without a text", with(m, {{"OVER_BASE", Value(12)}}), "",
      {{2160, cp("(не указан элемент Onk_Usl)"_cp), ""}});
  // LUCH_TIP is filled, as kind 3 needs it, so the drug block is the one thing that does not
  // belong.
  const std::string u = "<USL_TIP>3</USL_TIP><LUCH_TIP>1</LUCH_TIP><LEK_PR><REGNUM>001235</REGNUM></LEK_PR>";
  run("radiation with drugs", m, onkUsl(u),
      {{1327, "(Lek_Pr=\"<REGNUM>001235</REGNUM>\", Onk_Usl=" + q(u) + ")", ""}});
  // A good block beside the empty one does not help: 1300 is reported once and quotes the whole
  // text. An opening tag without its closing one gets the same code in the next case.
  run("an empty block and unequal tags", m, "<ONK_USL></ONK_USL>" + onkUsl("<USL_TIP>5</USL_TIP>"),
      {{1300, "(Onk_Usl=" + q("<ONK_USL></ONK_USL>" + onkUsl("<USL_TIP>5</USL_TIP>")) + ")", ""}});
  run("unequal tags", m, "<ONK_USL><USL_TIP>5</USL_TIP>",
      {{1300, "(Onk_Usl=\"<ONK_USL><USL_TIP>5</USL_TIP>\")", ""}});
  // Three tags of other treatments stand beside kind 5, and each brings its own code; the check
  // goes on after the first.
  const std::string kinds = "<USL_TIP>5</USL_TIP><HIR_TIP>1</HIR_TIP><LUCH_TIP>1</LUCH_TIP><PPTR>1</PPTR>";
  run("tags of other kinds of treatment", m, onkUsl(kinds),
      {{1292, "(Hir_Tip=\"1\", Onk_Usl=" + q(kinds) + ")", ""},
       {1293, "(Luch_Tip=\"1\", Onk_Usl=" + q(kinds) + ")", ""},
       {1394, "(Pptr=\"1\", Onk_Usl=" + q(kinds) + ")", ""}});
  run("drug therapy without drugs", m, onkUsl("<USL_TIP>2</USL_TIP><LEK_TIP_L>1</LEK_TIP_L><LEK_TIP_V>1</LEK_TIP_V>"),
      {{1328, "(Onk_Usl=\"<USL_TIP>2</USL_TIP><LEK_TIP_L>1</LEK_TIP_L><LEK_TIP_V>1</LEK_TIP_V>\")", ""}});
  run("a kind not in N013", m, onkUsl("<USL_TIP>9</USL_TIP>"),
      {{1288, "(USL_TIP=\"9\", ONK_USL=\"<USL_TIP>9</USL_TIP>\")", ""}});
}

// Follows the scheme field through its age rules. Under 18 the value must be "НЕТ", from 18 on a
// scheme is needed, and an exception extends "НЕТ" up to 20 for certain organisations and
// diagnoses. The later cases then compare scheme, drug and extended id with the tables.
TEST_F(OncoServices, SchemeOfADrugByAgeAndException) {
  const FieldValues m = malignant();
  const std::string one = drugTherapy({kDrugNo});
  // Born on 01.01.2006, the patient is 19 on 01.03.2025: an adult by the general rule but inside
  // the range 18-20 of the exception.
  const FieldValues aged19 = with(m, {{"DATE", Value(d(2006, 1, 1))}});
  const std::string l = "(Lek_Pr=" + q(kDrugNo) + ")";
  run("no scheme at 19", aged19, onkUsl(one),
      {{1391, cp("в поле можно указывать \"НЕТ\" только тогда, когда возраст пациента на дату начала "
                 "лечения менее 18 лет (CODE_SH="_cp) + kNo + ") " + l, ""}});
  // The exception has two conditions: the organisation is in the AGEONCO list, as 55 is, and the
  // diagnosis has the AGE_ONCO parameter. The third case below sets the organisation alone and
  // gets the ordinary 1391 again.
  auto mo55 = [](chk::ReceiveContext& r) { r.mo = 55; };
  auto ageOnco = [](chk::RecordContext& x) { x.CPARAM_EXMKB = "{AGE_ONCO=18-20}"; };
  run("no scheme at 19 under the exception rule", aged19, onkUsl(one), {}, mo55, ageOnco);
  run("no scheme at 19 at MO 55 without the diagnosis's parameter", aged19, onkUsl(one),
      {{1391, cp("в поле можно указывать \"НЕТ\" только тогда, когда возраст пациента на дату начала "
                 "лечения менее 18 лет (CODE_SH="_cp) + kNo + ") " + l, ""}},
      mo55);
  // Scheme, drug and extended id come from one row of N021, and kInj has every amount an sh scheme
  // needs. This drug passes for an adult, so in the cases of other ages the entry is due to the
  // age.
  const std::string sh = "<REGNUM>001235</REGNUM><REGNUM_DOP>001235.1</REGNUM_DOP><CODE_SH>sh0019</CODE_SH>" +
                         kInj;
  const std::string lsh = "(Lek_Pr=" + q(sh) + ")";
  // Under the exception the rule is turned round: a real scheme is now the fault. The message
  // takes the region from SetUp, the codes 55 and 164 from EXCLIST and their names from LPU.
  run("a scheme at 19 under the exception rule", aged19, onkUsl(drugTherapy({sh})),
      {{1391, cp("У пациентов в возрасте до 21 года при отдельных онкологических заболеваниях (в "
                 "MKB.DBF в поле PARAM_EX есть элемент {AGE_ONCO=18-20}) в файлах перс.учета "
                 "оказанной МП застрахованным в Северной области в медицинских организациях, "
                 "оказывающих МП детям по профилю <детская онкология> ДОКБ, ОДБ (COD_LPU=55, 164), "
                 "следует указывать значение \"НЕТ\"(CODE_SH=sh0019) "_cp) + lsh, ""}},
      mo55, ageOnco);
  // At ten years of age the general rule applies, without organisation or parameter, and its text
  // is a different one.
  run("a scheme of a child", with(m, {{"DATE", Value(d(2015, 1, 1))}}), onkUsl(drugTherapy({sh})),
      {{1391, cp("если возраст пациента на дату начала лечения менее 18 лет, то в поле следует "
                 "указывать \"НЕТ\"(CODE_SH=sh0019) "_cp) + lsh, ""}});
  run("an adult's scheme of the drug", m, onkUsl(drugTherapy({sh})), {});
  // mt001 exists in KSG_CRI and goes with this drug, but it has TYP 5. For drug therapy of C50.9
  // the type has to be 2, so the scheme is refused for its kind and not as unknown.
  const std::string mt = "<REGNUM>001235</REGNUM><CODE_SH>mt001</CODE_SH><INJ><DATE_INJ>2025-03-05</DATE_INJ></INJ>";
  run("a scheme of type 5 for drug therapy", m, onkUsl(drugTherapy({mt})),
      {{1391, cp("при USL_TIP=2 (лек.терапия) и осн.диагнозе из диапазонов {C00-C80, C97, D00-D09} в "
                 "поле следует указать код из справочника KSG_CRI.DBF (поле CODE) для TYP=2(sh) и "
                 "указанных условий оказания МП (USL_OK) (CODE_SH=mt001) "_cp) +
                  "(Lek_Pr=" + q(mt) + ")", ""}});
  const std::string unknown = "<REGNUM>001235</REGNUM><CODE_SH>sh9999</CODE_SH>" + kInj;
  run("a scheme not in KSG_CRI", m, onkUsl(drugTherapy({unknown})),
      {{1391, cp("код не найден в справочнике KSG_CRI.DBF или является недействующим на дату оказания "
                 "МП (CODE_SH=sh9999) "_cp) + "(Lek_Pr=" + q(unknown) + ")", ""}});
  // 002474 and its extended id are valid together, but N021 has them under sh0020. The pair with
  // sh0019 is what brings 2216 and 2224.
  const std::string other = "<REGNUM>002474</REGNUM><REGNUM_DOP>002474.1</REGNUM_DOP><CODE_SH>sh0019</CODE_SH>" +
                            kInj;
  run("a drug not of the scheme", m, onkUsl(drugTherapy({other})),
      {{2216, "(Lek_Pr=" + q(other) + ")", ""}, {2224, "(Lek_Pr=" + q(other) + ")", ""}});
  const std::string noExt = "<REGNUM>001235</REGNUM><CODE_SH>sh0019</CODE_SH>" + kInj;
  run("an antitumour scheme without the extended id", m, onkUsl(drugTherapy({noExt})),
      {{2204, "(Lek_Pr=" + q(noExt) + ")", ""}});
  // The extended id is missing here as well, yet 2204 is not expected: for a drug that is not in
  // N020 the unknown number is the one entry.
  const std::string badDrug = "<REGNUM>009999</REGNUM><CODE_SH>sh0019</CODE_SH>" + kInj;
  run("a drug not in N020", m, onkUsl(drugTherapy({badDrug})), {{1390, "(Lek_Pr=" + q(badDrug) + ")", ""}});
  // The child's age makes "НЕТ" correct for both drugs, which leaves the repeated number as the
  // one fault. It is reported once for the block, not once for each drug.
  run("a child's two drugs of one number", with(m, {{"DATE", Value(d(2015, 1, 1))}}),
      onkUsl(drugTherapy({kDrugNo, kDrugNo})),
      {{1322, cp("- дубль рег.номеров лекарственных препаратов (Onk_Usl="_cp) +
                  q(drugTherapy({kDrugNo, kDrugNo})) + ")", ""}});
}

// Calls PCHINJ and PCHDATE_INJ directly, so the age and scheme rules of the drug play no part. The
// scheme is passed beside the drug text and decides whether the amounts are required.
TEST_F(OncoServices, InjectionRecordsAndTheirCosts) {
  const FieldValues m = malignant();
  struct Case {
    const char* what;
    std::string scheme;
    std::string injection;
    std::vector<int> codes;  // each with the detail (Inj="...")
  };
  // Two units at 10.5 make 21.00 for both costs: KIZ_INJ times S_INJ must equal SIZ_INJ, and
  // KV_INJ times S_INJ must equal SV_INJ.
  const std::string amounts = "<KIZ_INJ>2</KIZ_INJ><KV_INJ>2</KV_INJ><RED_INJ>0</RED_INJ><S_INJ>10.5</S_INJ>";
  // 21.01 is wrong by one kopeck and brings a code for each cost. 21.00 and 21 are both accepted,
  // so the costs are compared as numbers and not as text. In the case of 2208 both products are
  // right (1 x 10.5 and 2 x 10.5), and what remains is KV_INJ 2 above KIZ_INJ 1.
  const std::vector<Case> cases = {
      {"costs one kopeck off", "sh0019",
       "<DATE_INJ>2025-03-05</DATE_INJ>" + amounts + "<SIZ_INJ>21.01</SIZ_INJ><SV_INJ>21.01</SV_INJ>",
       {2200, 2201}},
      {"costs right", "sh0019",
       "<DATE_INJ>2025-03-05</DATE_INJ>" + amounts + "<SIZ_INJ>21.00</SIZ_INJ><SV_INJ>21</SV_INJ>", {}},
      {"given above planned", "sh0019",
       "<DATE_INJ>2025-03-05</DATE_INJ><KIZ_INJ>1</KIZ_INJ><KV_INJ>2</KV_INJ><RED_INJ>1</RED_INJ>"
       "<S_INJ>10.5</S_INJ><SIZ_INJ>10.50</SIZ_INJ><SV_INJ>21.00</SV_INJ>", {2208}},
      {"a dose reduction of 2", "sh0019",
       "<DATE_INJ>2025-03-05</DATE_INJ><KIZ_INJ>2</KIZ_INJ><KV_INJ>2</KV_INJ><RED_INJ>2</RED_INJ>"
       "<S_INJ>10.5</S_INJ><SIZ_INJ>21.00</SIZ_INJ><SV_INJ>21.00</SV_INJ>", {2195}},
      {"a scheme of type mt with no amounts", "mt001", "<DATE_INJ>2025-03-05</DATE_INJ>", {}},
      {"a date before the case", "mt001", "<DATE_INJ>2025-02-28</DATE_INJ>", {2199}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string D = "<REGNUM>001235</REGNUM><CODE_SH>" + c.scheme + "</CODE_SH><INJ>" +
                          c.injection + "</INJ>";
    const std::string I = "(Inj=" + q(c.injection) + ")";
    std::vector<rc::ErrEntry> expected;
    for (int code : c.codes) {
      std::string detail = I;
      // Two codes put something before the quoted record: 2195 the faulty value, 2199 the
      // explanation and the date. Both values are fixed here and must follow the rows above.
      if (code == 2195) detail = "(Red_Inj=\"2\") " + I;
      if (code == 2199)
        detail = cp("дата введения лек.препарата  д.б. не больше даты окончания лечения случая (даты "
                    "посещения) и не меньше даты начала лечения случая (даты посещения) "_cp) +
                 "(Date_Inj=\"2025-02-28\") " + I;
      expected.push_back({code, detail, ""});
    }
    b_.runCase({c.what, {}, m, {}, march, [&](chk::CheckEnv& e) { chk::PCHINJ(e, D, c.scheme); },
                expected});
  }
  // An mt scheme may leave out the amounts altogether, as shown above, but giving just one of them
  // brings 2190. That detail quotes both the injection and the whole drug.
  const std::string J = "<DATE_INJ>2025-03-05</DATE_INJ><S_INJ>10.5</S_INJ>";
  const std::string D = "<REGNUM>001235</REGNUM><CODE_SH>mt001</CODE_SH><INJ>" + J + "</INJ>";
  b_.runCase({"a scheme of type mt with the unit cost only", {}, m, {}, march,
              [&](chk::CheckEnv& e) { chk::PCHINJ(e, D, "mt001"); },
              {{2190, "(Inj=" + q(J) + ") (Lek_Pr=" + q(D) + ")", ""}}});
  const std::string P = cp("Обязателен к заполнению для схем противоопухолевой лекарственной терапии "
                           "(sh, кроме sh9003) "_cp);
  const std::string J2 = "<DATE_INJ>2025-03-05</DATE_INJ>";
  const std::string D2 = "<REGNUM>001235</REGNUM><INJ>" + J2 + "</INJ><INJ>" + J2 + "</INJ>";
  const std::string I2 = "(Inj=" + q(J2) + ")";
  // Two records without amounts give six codes each, listed record by record, and the repeated
  // date adds one entry for the drug: thirteen in all. 2194 is the one code of the six without the
  // explanatory text in front.
  std::vector<rc::ErrEntry> bare;
  for (int i = 0; i < 2; ++i)
    for (int code : {2192, 2193, 2194, 2196, 2197, 2198})
      bare.push_back({code, (code == 2194 ? "" : P) + I2, ""});
  bare.push_back({1323, cp("- дубль дат введения лекарственного препарата (Lek_Pr="_cp) + q(D2) + ")", ""});
  b_.runCase({"an antitumour scheme needs every amount", {}, m, {}, march,
              [&](chk::CheckEnv& e) { chk::PCHINJ(e, D2, "sh0019"); }, bare});
  // Before 2025 the dates of injection are given as a list.
  const std::string D3 = "<DATE_INJ>2024-03-05</DATE_INJ><DATE_INJ>2024-03-05</DATE_INJ><DATE_INJ>2024-02-30</DATE_INJ>";
  // The list has 5 March twice and 30 February, which no year has. The impossible date brings
  // 1324, the repeated one 1323. The record is moved to March 2024 so that 5 March falls within
  // the case.
  b_.runCase({"injection dates", {}, with(m, {{"DATE_BEG", Value(d(2024, 3, 1))}, {"DATE_END", Value(d(2024, 3, 15))}}),
              {}, march, [&](chk::CheckEnv& e) { chk::PCHDATE_INJ(e, D3, "202403"); },
              {{1324, "(Date_Inj=\"2024-02-30\")", ""},
               {1323, cp("- дубль дат введения лекарственного препарата (Lek_Pr="_cp) + q(D3) + ")", ""}}});
}

// Compares the scheme in CRIT_EX, the drugs given and the tests done. MGI says which test a drug
// of the scheme needs for the diagnosis, and the rule table of the period adds its own demand for
// the same drug.
TEST_F(OncoServices, DrugTestsTheCaseDidNotMeet) {
  const FieldValues m = with(malignant(), {{"CRIT_EX", Value("sh0019")}});
  // sh0019 includes 001235, but no services are given. In the expected text the test code is
  // padded to two places and the result to three, which explains the extra blanks in "Id_IGH= 1"
  // and "Id_R_I=  2".
  run("a scheme's drug not given", m, "",
      {{2226, "(Crit_Ex=sh0019; MGI.DBF: Id_Lekp=001235, DS=C50.9, Id_IGH= 1, Id_R_I=  2; "
              "Onk_Usl=\"\")", ""}});
  const std::string sh = "<REGNUM>001235</REGNUM><REGNUM_DOP>001235.1</REGNUM_DOP><CODE_SH>sh0019</CODE_SH>" +
                         kInj;
  const std::string usl = onkUsl(drugTherapy({sh}));
  const std::string F = "Onk_Usl=" + q(usl);
  // Puts rows of code, type and result into AB_DIAG. run() does not call the test block check, so
  // without this the case has no tests at all.
  auto tests = [](std::vector<std::pair<const char*, const char*>> rows) {
    return [rows](chk::RecordContext& x) {
      plat::Array a;
      for (const auto& [code, result] : rows)
        a.push_back(Value::array({Value(code), Value("2"), Value(result)}));
      x.AB_DIAG = Value::array(std::move(a));
    };
  };
  // The drug is given and correct, but AB_DIAG is empty, so the test that MGI asks for is missing.
  run("given without its test", m, usl,
      {{2225, cp("(для REGNUM=001235 и DS1=C50.9 отсутствует B_Diag с DIAG_TIP=2, DIAG_CODE= 1, "
                 "DIAG_RSLT=  2 (Onk_Sl=\""_cp) + kCaseBlock + "; " + F + "))", ""}});
  // the test of the drug with the result of another rule: the rule of 001235 (test 1, result 1)
  // reports it; MGI's result 2 is met
  run("given with a test of another result", m, usl,
      {{2140, cp("(проверка 002F.00.0567: для DS1=C50.9 при указании REGNUM=001235 и эл-та B_Diag с "
                 "DIAG_CODE=1, DIAG_TIP=2 DIAG_RSLT д.б. равен 1 (Onk_Sl=\""_cp) + kCaseBlock +
                  "\", " + F + "))", ""}},
      {}, tests({{"1", "2"}}));
  // Result 2 meets MGI and result 1 meets rule 002F.00.0567, so nothing is left to report. The
  // case before had result 2 alone and failed the rule.
  run("given with both results", m, usl, {}, {}, tests({{"1", "2"}, {"1", "1"}}));
}

// The scheme and drug table of January 2025 (the extended id tested against N021 on its own).
TEST_F(OncoServices, SchemeAndDrugTableOfJanuary2025) {
  const FieldValues m = with(malignant(), {{"DATE_BEG", Value(d(2025, 1, 10))},
                                           {"DATE_END", Value(d(2025, 1, 20))},
                                           {"DATE_POST", Value(d(2025, 1, 10))}});
  // The month is kept in two contexts. This one holds the receive month; jan below replaces the
  // record's month and end date, which march() has just set to March.
  auto january = [](chk::ReceiveContext& r) { r.CYEARMONTH = "202501"; };
  auto jan = [](chk::RecordContext& x) { x.CYM2 = "202501"; x.DDATE_END = d(2025, 1, 20); };
  // kInj is dated 5 March and would fall outside this January case, so the same amounts are
  // repeated here with a date inside it.
  const std::string inj = "<INJ><DATE_INJ>2025-01-12</DATE_INJ><KIZ_INJ>1</KIZ_INJ><KV_INJ>1</KV_INJ>"
                          "<RED_INJ>0</RED_INJ><S_INJ>10</S_INJ><SIZ_INJ>10</SIZ_INJ><SV_INJ>10</SV_INJ></INJ>";
  struct Case {
    const char* what;
    std::string drug;
    std::string kind;  // USL_TIP and what it needs
    std::string mkb;
    std::vector<int> codes;
  };
  const std::string two = "<USL_TIP>2</USL_TIP><LEK_TIP_L>1</LEK_TIP_L><LEK_TIP_V>1</LEK_TIP_V>";
  const std::string four = "<USL_TIP>4</USL_TIP><LUCH_TIP>1</LUCH_TIP>";
  // The first drug is the one that brought 2216 and 2224 in March; in January it brings 2203 and
  // 2207. The gem scheme is tested on C81.0, since C50.9 lies in the range where drug therapy
  // needs an sh scheme. The mt scheme is tested with kind 4 for the same reason: with kind 2 it
  // would bring 1391 as well.
  const std::vector<Case> cases = {
      {"a drug of another scheme, its extended id of that scheme",
       "<REGNUM>002474</REGNUM><REGNUM_DOP>002474.1</REGNUM_DOP><CODE_SH>sh0019</CODE_SH>" + inj, two,
       "C50.9", {2203, 2207}},
      {"an unknown extended id", "<REGNUM>001235</REGNUM><REGNUM_DOP>X</REGNUM_DOP><CODE_SH>sh0019</CODE_SH>" + inj,
       two, "C50.9", {2206}},
      {"no extended id", "<REGNUM>001235</REGNUM><CODE_SH>sh0019</CODE_SH>" + inj, two, "C50.9", {2204}},
      {"the scheme's drug and extended id",
       "<REGNUM>001235</REGNUM><REGNUM_DOP>001235.1</REGNUM_DOP><CODE_SH>sh0019</CODE_SH>" + inj, two,
       "C50.9", {}},
      {"a gem scheme of a drug of a gemop scheme",
       "<REGNUM>002474</REGNUM><CODE_SH>gem1</CODE_SH><INJ><DATE_INJ>2025-01-12</DATE_INJ></INJ>", two,
       "C81.0", {2202, 2203}},
      {"an extended id under a scheme mt",
       "<REGNUM>001235</REGNUM><REGNUM_DOP>001235.1</REGNUM_DOP><CODE_SH>mt001</CODE_SH>"
       "<INJ><DATE_INJ>2025-01-12</DATE_INJ></INJ>", four, "C50.9", {2205}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string l = "(Lek_Pr=" + q(c.drug) + ")";
    std::vector<rc::ErrEntry> expected;
    // The drug block is the detail of every code in this test, so the rows need to list just the
    // numbers.
    for (int code : c.codes) expected.push_back({code, l, ""});
    run(c.what, with(m, {{"COD_MKB", Value(c.mkb)}}), onkUsl(c.kind + "<LEK_PR>" + c.drug + "</LEK_PR>"),
        expected, january, jan);
  }
}

// Before June 2024 the rule table of drug lists: a rule whose test block was met and none of whose
// drugs was given is reported; a scheme none of whose drugs is valid with it is reported too.
TEST_F(OncoServices, DrugListRulesAndSchemesOfSpring2024) {
  // C20 is a diagnosis that rule 002F.00.0568 covers, and the dates are moved to April 2024 to
  // match the period of the old rules.
  const FieldValues m = with(malignant(), {{"COD_MKB", Value("C20")}, {"DATE_BEG", Value(d(2024, 4, 1))},
                                           {"DATE_END", Value(d(2024, 4, 15))},
                                           {"DATE_POST", Value(d(2024, 4, 1))}});
  auto april = [](chk::ReceiveContext& r) { r.CYEARMONTH = "202404"; };
  // The injection date stands directly in the drug, without an INJ block and amounts, as the
  // periods before 2025 give it.
  const auto drug = [](const char* r) {
    return std::string("<REGNUM>") + r + "</REGNUM><CODE_SH>sh0019</CODE_SH><DATE_INJ>2024-04-05</DATE_INJ>";
  };
  const auto usl = [&](const char* r) {
    return onkUsl("<USL_TIP>2</USL_TIP><LEK_TIP_L>1</LEK_TIP_L><LEK_TIP_V>1</LEK_TIP_V><LEK_PR>" + drug(r) +
                  "</LEK_PR>");
  };
  // Builds the whole context itself in place of run(), which would load the rules without a flag.
  // march() comes first and the April values replace part of it.
  auto call = [](const std::string& services) {
    return [services](chk::CheckEnv& e) {
      march(e.rx);
      e.rx.CYM2 = "202404";
      e.rx.DDATE_END = d(2024, 4, 15);
      e.rx.CONK_USL = services;
      e.rx.CDS1_T = "3";
      rc::DDATE_END = e.rx.DDATE_END;
      plat::Array rules;
      for (auto r : chk::testRules("202404")) {
        // The rule is marked as if a test block had met it, since the test block check is not run
        // here. The made-up text "(B_Diag=x)" returns in the expected 2042, which shows that the
        // detail stored with the rule is the one reported.
        if (r.code == "002F.00.0568") {
          r.testFlag = true;
          r.detail = "(B_Diag=x)";
        }
        rules.push_back(chk::toValue(r));
      }
      e.rx.ATESTREGNUM = Value::array(std::move(rules));
      chk::PCHONK_USL(e, "202404");
    };
  };
  const std::string other = usl("002474");
  // One wrong drug brings two entries: 002474 does not go with sh0019 (1704), and the flagged rule
  // finds none of its drugs, here 001235 (2042). The first quotes the inside of the services
  // block, the second the text with its tags.
  b_.runCase({"another drug than the rule's", april, m, {}, {}, call(other),
              {{1704, "(Code_Sh=sh0019, RegNum={002474}, Onk_Usl=" +
                          q("<USL_TIP>2</USL_TIP><LEK_TIP_L>1</LEK_TIP_L><LEK_TIP_V>1</LEK_TIP_V><LEK_PR>" +
                            drug("002474") + "</LEK_PR>") + ")", ""},
               {2042, "{001235} (B_Diag=x)(Onk_Usl=" + q(other) + ")", ""}}});
  // 001235 satisfies both the scheme and the flagged rule, so the same context leaves no entries.
  b_.runCase({"the rule's drug", april, m, {}, {}, call(usl("001235")), {}});
}

}  // namespace
