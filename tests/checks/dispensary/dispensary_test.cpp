// tests/checks/dispensary/dispensary_test.cpp: the checks of the examination's speciality and age,
// the dispensary-observation flag, refusal, the small fields and the visit purpose code, over the
// case bench with a small speciality table and examination speciality table.
#include <gtest/gtest.h>

#include "checks/dispensary.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;

namespace {

// Makes an owned string of a _cp literal, for field values, purposes and expected texts alike.
std::string cp(std::string_view v) { return std::string(v); }
Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }
// Appends without looking for the name, so a field may stand twice in the list. The cases count on
// the later entry: visit holds P_CEL "1.0", and adding "1.3" makes a record with purpose 1.3. The
// base comes in by value, so shared records such as visit stay as they are.
FieldValues with(FieldValues base, const FieldValues& more) {
  for (const auto& m : more) base.push_back(m);
  return base;
}

// A treatment visit: place 1, "Л ", USL_OK 3, no examination, adult speciality.
const FieldValues visit = {{"COD_LPU", 1},          {"USL_OK", 3},
                           {"PLACE", 1},            {"PURPOSE", cp("Л "_cp)},
                           {"COD_SPEC", 1001},      {"DATE", d(1980, 5, 1)},
                           {"DATE_POST", d(2025, 3, 3)}, {"DATE_END", d(2025, 3, 5)},
                           {"DATE_VIPIS", d(2025, 3, 5)}, {"COD_MKB", "J06.9"},
                           {"NOVOR", "0"},          {"FOR_POM", 3},
                           {"P_CEL", "1.0"}};
// A type-1 examination record of speciality `spec` (the final record when spec is 2301).
FieldValues exam(int typ, int spec, const FieldValues& more = {}) {
  // Turns the visit into an examination by adding fields after its own. P_CEL is emptied because
  // the visit brings "1.0". DISP_SPEC is fixed at 2301, so a final record of another speciality
  // must pass its own DISP_SPEC, as the cases of 2302 and 2400 do.
  FieldValues r = with(visit, {{"PURPOSE", cp("П "_cp)}, {"DISP_TYP", typ}, {"DISP_SPEC", 2301},
                               {"P_CEL", ""}});
  // The speciality is overwritten in place, so the list keeps a single COD_SPEC. When it differs
  // from DISP_SPEC, as 1001 does from 2301, the record is a component of the examination and not
  // its final record.
  for (auto& f : r)
    if (f.first == "COD_SPEC") f.second = spec;
  // Comes last, so that a case can override the visit's fields and those set above.
  return with(r, more);
}

// Context settings of a case.
struct Ctx {
  // Holds parameters in the form {NAME=value}, for example "{DN=3}"; empty means that no special
  // rule is asked for.
  std::string params;             // CPARAM_EX
  // Not the register month: that is the last argument of C, and a case set in another period may
  // have to change both.
  std::string cym2 = "202503";    // CYM2 and the case month
  Date end = d(2025, 3, 5);       // look-up date and case end
  // Empty by default, and with no ranges the age check reports nothing, so a case on adult ages
  // must supply them.
  Value ages = Value::array();    // AAGEDISP
  bool dial = false;
  // Like the setters below, it changes a copy and returns it. Calls can therefore be chained, as
  // in Ctx().M("202407").D(), and a shared constant such as dn3 is never altered.
  Ctx P(std::string p) const { Ctx c = *this; c.params = std::move(p); return c; }
  Ctx M(std::string m) const { Ctx c = *this; c.cym2 = std::move(m); return c; }
  // Moves the date only, and cym2 keeps its value. The age case of 10.03.2022 therefore hands
  // "202203" to the check itself.
  Ctx E(Date e) const { Ctx c = *this; c.end = e; return c; }
  Ctx A(Value a) const { Ctx c = *this; c.ages = std::move(a); return c; }
  Ctx D() const { Ctx c = *this; c.dial = true; return c; }
};

// Builds a bench case from the parts that vary here. The defaults describe a file of kind 1 in a
// register of 202503, so most cases give only a name, a record, a call and the expected entries.
CheckCase C(std::string name, FieldValues record, std::function<void(chk::CheckEnv&)> call,
            std::vector<rc::ErrEntry> entries, Ctx ctx = {}, int nvid = 1,
            std::string rm = "202503") {
  CheckCase c;
  c.name = std::move(name);
  // Copies both values, since the case is run after this function has returned.
  c.receive = [nvid, rm](chk::ReceiveContext& r) {
    r.NVID = nvid;
    r.CYEARMONTH = rm;
  };
  c.record = std::move(record);
  // Takes the whole Ctx by copy for the same reason; the temporaries built in the case lists do
  // not live long enough to be referred to.
  c.context = [ctx](chk::RecordContext& x) {
    x.CPARAM_EX = ctx.params;
    x.CYM2 = ctx.cym2;
    x.caseMonth = ctx.cym2;
    x.DDATE_END = ctx.end;
    // Both end dates get the same value, so these tests do not tell a rule that reads one from a
    // rule that reads the other.
    x.DDATE_END0 = ctx.end;
    x.AAGEDISP = ctx.ages;
    x.LDIAL = ctx.dial;
    // Stays at treatment even for preventive records. Checks that take the purpose as an argument
    // get it from the record through pur instead.
    x.purpose = "Л "_cp;
  };
  c.call = std::move(call);
  c.entries = std::move(entries);
  return c;
}

// Makes an array of two-element arrays, the form AAGEDISP takes: {{18, 99}} becomes one element
// holding 18 and 99.
Value ranges(std::initializer_list<std::pair<int, int>> rs) {
  plat::Array a;
  for (auto [from, to] : rs) a.push_back(Value::array({Value(from), Value(to)}));
  return Value::array(std::move(a));
}

// Loads the two tables that the checks look up, then leaves each test to list its cases. A
// speciality used in a case need not have a row in DOC: 2364 has none.
class Dispensary : public ::testing::Test {
 protected:
  void SetUp() override {
    // 1002 and 1003 carry the same {DN=3} and differ in TYPED. That is what lets the child
    // speciality 1002 take purpose 1.8, while the adult 1003 is held to 1.3, 4.1 and 4.2.
    b_.table("DOC",
             {{"NPP", 'N', 4, 0}, {"NAME", 'C', 100, 0}, {"PARAM_EX", 'C', 100, 0},
              {"TYPED", 'N', 1, 0}},
             {{{"NPP", 1001}, {"NAME", cp("Терапия"_cp)}, {"TYPED", 0}},
              {{"NPP", 1002}, {"NAME", cp("Педиатрия"_cp)}, {"PARAM_EX", "{DN=3}"}, {"TYPED", 1}},
              {{"NPP", 1003}, {"NAME", cp("Кардиология"_cp)}, {"PARAM_EX", "{DN=3}"}, {"TYPED", 0}},
              {{"NPP", 2301}, {"NAME", cp("Диспансеризация"_cp)}, {"TYPED", 0}}},
             "STR(NPP,4)");
    // The key has fixed widths, type in 2 and speciality in 4, then the start date, so both rows
    // of type 1 and 2301 stand together, the one of 20250310 last. AGE_1 and AGE_2 write years and
    // months as a decimal: 1.02 is one year and two months, not 1.02 years.
    b_.table("DISPSPC",
             {{"TYP", 'N', 2, 0}, {"SPECIAL_ID", 'N', 4, 0}, {"AGE_BEGIN", 'N', 5, 2},
              {"AGE_END", 'N', 5, 2}, {"AGE_1", 'N', 5, 2}, {"AGE_2", 'N', 5, 2},
              {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}},
             {{{"TYP", 1}, {"SPECIAL_ID", 2301}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"TYP", 1}, {"SPECIAL_ID", 2301}, {"DATE_BEG", d(2025, 3, 10)}},
              {{"TYP", 1}, {"SPECIAL_ID", 2302}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"TYP", 4}, {"SPECIAL_ID", 2400}, {"AGE_BEGIN", 1.0}, {"AGE_END", 1.0},
               {"AGE_1", 1.0}, {"AGE_2", 1.02}, {"DATE_BEG", d(2020, 1, 1)}}},
             "STR(TYP,2)+STR(SPECIAL_ID,4)+DTOS(DATE_BEG)");
  }
  void run(const std::vector<CheckCase>& cases) {
    for (const auto& c : cases) b_.runCase(c);
  }
  CheckBench b_;
};

// The record's purpose, as the driver passes it to the checks at places 1 and 2.
std::string pur(chk::CheckEnv& e) {
  // Brought to two characters, because the purposes it is compared with are a letter and a space.
  std::string p = plat::padr(e.rec.text("PURPOSE"), 2);
  // "Д " is treated as "Л "; other purposes pass through unchanged.
  return p == cp("Д "_cp) ? cp("Л "_cp) : p;
}

// Adapts a check that needs nothing but the environment. The two helpers below do the same for
// checks with a second argument.
auto call(void (*f)(chk::CheckEnv&)) {
  return [f](chk::CheckEnv& e) { f(e); };
}
// The month is read when the check runs, because the context is filled from Ctx only then.
auto month(void (*f)(chk::CheckEnv&, const std::string&)) {
  return [f](chk::CheckEnv& e) { f(e, e.rx.caseMonth); };
}
// The purpose is taken from the record at run time, so a case changes it through the PURPOSE field
// and not through Ctx.
auto purpose(void (*f)(chk::CheckEnv&, const std::string&)) {
  return [f](chk::CheckEnv& e) { f(e, pur(e)); };
}

TEST_F(Dispensary, ExaminationSpecialityIsSoughtByTheCaseMonth) {
  // a row that begins later in the month hides the one valid before it
  run({C("end 05.03 under the row of 10.03", exam(1, 2301), month(chk::PCHDISPSPC), {{656, ""}}),
       C("end 12.03", exam(1, 2301), month(chk::PCHDISPSPC), {}, Ctx().E(d(2025, 3, 12))),
       C("only the earlier row", with(exam(1, 2302), {{"DISP_SPEC", 2302}}),
         month(chk::PCHDISPSPC), {}),
       C("no row of the type", exam(3, 2301), month(chk::PCHDISPSPC), {{656, ""}}),
       C("no look-up date", exam(1, 2301), month(chk::PCHDISPSPC), {}, Ctx().E(Date()))});
}

// Types 1 and 3 count by calendar years: born 01.06.2000, the person is 25 on 10.03.2025, before
// the birthday. Type 2 counts full years: born 01.06.2007, the person is 17. Type 4 counts
// calendar months without the day: December 2023 to March 2025 is 15 months, shown as 1.03 and
// above the row's 1.02. A person who is 18 by the years but 17 in full when a type 1 examination
// starts gives 1426.
TEST_F(Dispensary, AgeOfTheExamination) {
  // The second argument is 2 for a child's check-up of type 4 and 1 otherwise. The type 3 case
  // needs 2 as well and therefore calls the check itself.
  auto age = [](chk::CheckEnv& e) { chk::PCHAGEDISP(e, e.rec.inum("DISP_TYP") == 4 ? 2 : 1,
                                                    e.rx.caseMonth); };
  // The type 4 cases use it too, although its ranges start at 18: they are judged by the age
  // limits in DISPSPC.
  const Ctx adult = Ctx().E(d(2025, 3, 10)).A(ranges({{18, 99}}));
  // Added after the visit's own birth date of 1980, and as the later entry it is the one that
  // counts.
  auto born = [](int y, int m, int day) { return FieldValues{{"DATE", d(y, m, day)}}; };
  run({C("type 1 at 24", exam(1, 2301, born(2001, 6, 1)), age, {}, adult),
       C("type 1 at 25", exam(1, 2301, born(2000, 6, 1)), age,
         {{1425, cp("(возраст 25 лет)"_cp)}}, adult),
       C("type 1 at 42", exam(1, 2301, born(1983, 6, 1)), age, {}, adult),
       C("type 2 aged 17", exam(2, 2301, born(2007, 6, 1)), age,
         {{413, cp("(возраст 17 лет)"_cp)}}, adult),
       C("type 3 outside: a child's examination", exam(3, 2301, born(2000, 6, 1)),
         [](chk::CheckEnv& e) { chk::PCHAGEDISP(e, 2, "202503"); },
         {{571, cp("(возраст 25 лет)"_cp)}}, Ctx().E(d(2025, 3, 10)).A(ranges({{0, 17}}))),
       C("18 by the years, 17 at the start", exam(1, 2301, with(born(2007, 12, 20),
                                                                {{"DATE_POST", d(2025, 3, 1)}})),
         age, {{1426, ""}}, adult),
       C("no ranges: nothing", exam(1, 2301, born(2000, 6, 1)), age, {}, Ctx().E(d(2025, 3, 10))),
       C("type 2 at 17 before 202205, 18 by the years",
         exam(2, 2301, born(2004, 6, 1)),
         [](chk::CheckEnv& e) { chk::PCHAGEDISP(e, 1, "202203"); },
         {{1597, cp("(возраст 17 лет)"_cp)}}, Ctx().E(d(2022, 3, 10)).A(ranges({{17, 17}}))),
       // a child's check-up: the actual age in years and months against the period's range
       C("type 4 within its range",
         exam(4, 2400, {{"DISP_SPEC", 2400}, {"AGE_DISP", 1.0}, {"DATE", d(2024, 2, 15)}}), age, {},
         adult),
       C("type 4 outside its range",
         exam(4, 2400, {{"DISP_SPEC", 2400}, {"AGE_DISP", 1.0}, {"DATE", d(2023, 12, 15)}}), age,
         {{479, cp(": ребенку в возрасте  1.03 был проведен проф.мед.осмотр, предусмотренный в "
                   "возрастном периоде  1.00"_cp)}},
         adult)});
}

// The permitted values depend on the record: 3 is refused on a treatment visit and 4 on an
// examination. A missing flag is an error too, with its own code for an examination (1782), for
// {DN=2} (2223) and for purpose 1.3 (1781).
TEST_F(Dispensary, DispensaryObservationFlag) {
  // Passes false as the last argument; the telemedicine case needs true and an older month, so it
  // makes its own call and also moves the context and the register to 202312.
  auto prdn = [](chk::CheckEnv& e) { chk::PCHPR_D_N(e, e.rx.caseMonth, pur(e), false); };
  run({C("treatment visit 3", with(visit, {{"PR_D_N", 3}}), prdn,
         {{962, cp("с отчета за апрель 2018 года поле может принимать значения 0,1,2,4,6 "
                   "(Pr_D_N=3)"_cp)}}),
       C("treatment visit 4 with a dental result", with(visit, {{"PR_D_N", 4}, {"RES_DOSM", 1}}),
         prdn, {{1304, "(RES_DOSM=1), (Pr_D_N=4)"}}),
       C("treatment visit 2", with(visit, {{"PR_D_N", 2}}), prdn, {}),
       C("appeal final 4", with(visit, {{"PR_D_N", 4}, {"OBR_VIS", 1}, {"P_CEL", "3.0"}}), prdn,
         {{1910, "(Pr_D_N=4)"}}),
       C("appeal final 2 before 202208", with(visit, {{"PR_D_N", 2}, {"OBR_VIS", 1}}), prdn,
         {{1521, "(Pr_D_N=2)"}}, Ctx().M("202207")),
       C("paraclinic file", with(visit, {{"PLACE", 5}, {"PR_D_N", 1}}), prdn,
         {{962, cp("поле может заполняться в файлах перс.учета по поликлинике (Pr_D_N=1)"_cp)}},
         Ctx(), 3),
       C("polyclinic preventive visit", with(visit, {{"PURPOSE", cp("П "_cp)}, {"PR_D_N", 1}}),
         prdn, {{958, "(Pr_D_N=1)"}}),
       C("examination 4", exam(1, 1001, {{"PR_D_N", 4}}), prdn,
         {{962, cp("с отчета за май 2018 года поле может принимать значения 0,1,2,3 (Pr_D_N=4)"_cp)}}),
       C("refused component", exam(1, 1001, {{"PR_D_N", 1}, {"P_OTK", 1}}), prdn,
         {{1445, "(Pr_D_N=1)"}}),
       C("examination without it", exam(1, 1001), prdn, {{1782, "(Pr_D_N=0)"}}),
       C("observation stage without it", visit, prdn, {{2223, "(Pr_D_N=0)"}},
         Ctx().P("{DN=2}")),
       C("purpose 1.3 without it", with(visit, {{"P_CEL", "1.3"}}), prdn, {{1781, "(Pr_D_N=0)"}}),
       C("telemedicine before 202401", with(visit, {{"PR_D_N", 2}}),
         [](chk::CheckEnv& e) { chk::PCHPR_D_N(e, "202312", pur(e), true); },
         {{1653, "(Obr_Vis=0), (Pr_D_N=2)"}}, Ctx().M("202312"), 1, "202312")});
}

// The error text shows the code on the record and the code or list that was due. Where a list is
// due, a whole code must match: ", 4" is a piece of "1.3, 4.1, 4.2" and still gives 1183. The
// paired months hold the switches: for {CZ=1} 2.3 is right in 202503 and 2.7 in 202504.
TEST_F(Dispensary, VisitPurposeCode) {
  // Differs from prev1 in the place alone, and at place 2 the preventive code due is 2.5.
  const FieldValues prev2 = with(visit, {{"PLACE", 2}, {"PURPOSE", cp("П "_cp)}});
  const FieldValues prev1 = with(visit, {{"PURPOSE", cp("П "_cp)}});
  auto cel = call(chk::PCHP_CEL);
  const Ctx dn3 = Ctx().P("{DN=3}");
  run({C("{DN=3} adult 4.1", with(visit, {{"COD_SPEC", 1003}, {"P_CEL", "4.1"}}), cel, {}, dn3),
       C("{DN=3} adult 1.0", with(visit, {{"COD_SPEC", 1003}}), cel,
         {{1183, cp("(P_Cel='1.0', д.б. указано одно из значений '1.3, 4.1, 4.2')"_cp)}}, dn3),
       C("{DN=3} a piece of the list", with(visit, {{"COD_SPEC", 1003}, {"P_CEL", ", 4"}}), cel,
         {{1183, cp("(P_Cel=', 4', д.б. указано одно из значений '1.3, 4.1, 4.2')"_cp)}}, dn3),
       C("{DN=3} child speciality 1.8", with(visit, {{"COD_SPEC", 1002}, {"P_CEL", "1.8"}}), cel, {},
         dn3),
       C("preventive at place 2", with(prev2, {{"P_CEL", "2.6"}}), cel,
         {{1183, cp("(P_Cel='2.6', д.б. '2.5')"_cp)}}),
       C("consultation 2.3 in 202503", with(prev1, {{"P_CEL", "2.3"}}), cel, {},
         Ctx().P("{CZ=1}")),
       C("consultation 2.3 in 202504", with(prev1, {{"P_CEL", "2.3"}}), cel,
         {{1183, cp("(P_Cel='2.3', д.б. '2.7')"_cp)}}, Ctx().P("{CZ=1}").M("202504")),
       C("place 7 with a Z diagnosis", with(visit, {{"PLACE", 7}, {"COD_MKB", "Z00.0"},
                                                    {"P_CEL", "2.6"}}), cel, {}),
       C("appeal final record", with(visit, {{"OBR_VIS", 1}, {"P_CEL", "3.0"}}), cel, {}),
       C("a visit of an appeal", with(visit, {{"OBR_VIS", 2}, {"P_CEL", "3.0"}}), cel,
         {{1183, cp("(P_Cel='3.0', д.б. '1.0')"_cp)}}),
       C("observed single visit", with(visit, {{"PR_D_N", 1}}), cel,
         {{1183, cp("(P_Cel='1.0', д.б. '1.3')"_cp)}}),
       C("hospital file 202503", with(visit, {{"USL_OK", 1}}), cel, {{2169, "(P_Cel='1.0')"}},
         Ctx(), 2),
       C("hospital file 202407", with(visit, {{"USL_OK", 1}}), cel, {{1308, "(P_Cel='1.0')"}},
         Ctx().M("202407"), 2),
       C("dialysis before 202408", visit, cel, {{1308, "(P_Cel='1.0')"}},
         Ctx().M("202407").D()),
       C("examination without a code", exam(1, 2301), cel, {})});
}

// Uses no fixture, because the derivation gets all it needs as arguments and no table is loaded.
TEST(VisitPurposeDerivation, SwitchDates) {
  struct Row {
    const char* params;
    Date date;
    const char* expected;
  };
  // Most parameters come as a pair on either side of their start: {SCHOOL_DIAB=1} gives the
  // ordinary 1.0 on 01.12.2023 and 1.4 on 01.01.2024. The dates are first days of months, so the
  // pairs fix the month of the switch and not the behaviour within it.
  const Row rows[] = {{"{NEOTLOG=1}", d(2019, 1, 1), "1.1"},
                      {"{SCHOOL_DIAB=1}", d(2023, 12, 1), "1.0"},
                      {"{SCHOOL_DIAB=1}", d(2024, 1, 1), "1.4"},
                      {"{SCHOOL_OTHER=1}", d(2025, 3, 1), "1.0"},
                      {"{SCHOOL_OTHER=1}", d(2025, 4, 1), "1.9"},
                      {"{REABIL=2}", d(2024, 1, 1), "3.2"},
                      {"{PSYCHOLOG=1}", d(2024, 2, 1), "1.0"},
                      {"{PSYCHOLOG=1}", d(2024, 3, 1), "1.5"},
                      {"{DN=2}", d(2024, 6, 1), "1.0"},
                      {"{DN=2}", d(2024, 7, 1), "1.3, 4.1, 4.2"}};
  // EXPECT_EQ goes on after a failure, so the parameters and the date are printed to tell which
  // row failed.
  for (const auto& r : rows)
    EXPECT_EQ(chk::FDEFP_CEL(1, cp("Л "_cp), "J06.9", 0, 0, r.params, r.date,
                             "", 0),
              r.expected)
        << r.params << " " << r.date.dtos();
  // appeals before 2020 with observation take 1.3; at place 2 1.2
  EXPECT_EQ(chk::FDEFP_CEL(1, cp("Л "_cp), "J06.9", 1, 2, "", d(2019, 12, 1), "", 0), "1.3");
  // The arguments of the line above, one month later: only the date turns 1.3 into 3.0.
  EXPECT_EQ(chk::FDEFP_CEL(1, cp("Л "_cp), "J06.9", 1, 2, "", d(2020, 1, 1), "", 0), "3.0");
  EXPECT_EQ(chk::FDEFP_CEL(2, cp("Л "_cp), "J06.9", 2, 0, "", d(2020, 1, 1), "", 0), "1.2");
}

TEST_F(Dispensary, DisabilityAndSmallFields) {
  auto inv = purpose(chk::PCHINV);
  auto mse = purpose(chk::PCHMSE);
  // The birthday is 1 January and the visit 3 March, so full years and the difference of years
  // agree: aged(17) is born on 01.01.2008 and is 17 either way. This keeps the border of INV 4,
  // allowed at 17 and refused at 18 with 1534, free of the counting method.
  auto aged = [](int years) {
    return FieldValues{{"DATE", d(2025 - years, 1, 1)}, {"DATE_POST", d(2025, 3, 3)}};
  };
  // 1001 differs from the examination speciality 2301, so this is a component. Here TEL is
  // accepted, while on the plain visit it gives 1005 with the number padded by spaces; those
  // spaces are part of the expected text.
  const FieldValues comp = exam(1, 1001);
  run({C("INV 4 at 17", with(visit, with(aged(17), {{"INV", "4"}})), inv, {}),
       C("INV 4 at 18", with(visit, with(aged(18), {{"INV", "4"}})), inv, {{1534, "(Inv=4)"}}),
       C("INV 2 at 10", with(visit, with(aged(10), {{"INV", "2"}})), inv, {{1535, "(Inv=2)"}}),
       C("INV 0 at 10", with(visit, with(aged(10), {{"INV", "0"}})), inv, {}),
       C("INV 7", with(visit, {{"INV", "7"}}), inv, {{1008, "(Inv=7)"}}),
       C("INV 2 at place 7", with(visit, {{"PLACE", 7}, {"INV", "2"}}), inv, {{1009, "(Inv=2)"}}),
       C("MSE on a dialysis record", with(visit, {{"MSE", 1}}), mse, {{1053, "(Mse=1)"}},
         Ctx().D()),
       C("MSE 2 on a visit", with(visit, {{"MSE", 2}}), mse, {{1055, "(Mse=2)"}}),
       C("MSE with INV on a single visit", with(visit, {{"MSE", 1}, {"INV", "2"}}), mse,
         {{1056, "(Inv=2) (Cnt_Visit= 0) (Mse=1)"}}),
       C("MSE in a paraclinic file", with(visit, {{"PLACE", 5}, {"MSE", 1}}), mse,
         {{1054, "(Mse=1)"}}, Ctx(), 3),
       C("MSE in a hospital file", with(visit, {{"USL_OK", 1}, {"PLACE", 4}, {"MSE", 1}}), mse, {},
         Ctx(), 2),
       C("RES_DOSM 3", with(visit, {{"RES_DOSM", 3}}), purpose(chk::CHRES_DOSM),
         {{1306, cp("поле может принимать значения 0, 1, 2 (Res_Dosm=3)"_cp)}}),
       C("RES_DOSM on dialysis", with(visit, {{"RES_DOSM", 1}}), purpose(chk::CHRES_DOSM),
         {{1305, "(Res_Dosm=1)"}}, Ctx().D()),
       C("RES_DOSM on an examination", with(comp, {{"RES_DOSM", 1}}), purpose(chk::CHRES_DOSM),
         {{1307, "(Res_Dosm=1)"}}),
       C("TEL on a visit", with(visit, {{"TEL", "89001234567"}}), call(chk::PCHTEL),
         {{1005, "(Tel=89001234567         )"}}),
       C("TEL on an examination", with(comp, {{"TEL", "89001234567"}}), call(chk::PCHTEL), {}),
       C("VBR on a visit", with(visit, {{"VBR", 1}}), call(chk::PCHVBR), {{1006, "(Vbr=1)"}}),
       C("VBR 2 on an examination", with(comp, {{"VBR", 2}}), call(chk::PCHVBR),
         {{1007, "(Vbr=2)"}}),
       C("DISP_ORG on a visit", with(visit, {{"DISP_ORG", 1}}), call(chk::PCHDISP_ORG),
         {{1216, "(Disp_Org=1)"}}),
       C("DISP_ORG missing on a type 4 final record", exam(4, 2301), call(chk::PCHDISP_ORG),
         {{1218, "(Disp_Org=0)"}}),
       C("DISP_ORG 5 on a type 4 final record", exam(4, 2301, {{"DISP_ORG", 5}}),
         call(chk::PCHDISP_ORG), {{1217, "(Disp_Org=5)"}})});
}

// The code for P_OTK 2 on a component depends on the month, 1459 in 202402 and 2056 in 202503,
// while speciality 2364 may have it. The date rule needs no DISP_OUT: an end on 01.03.2025 lies
// before the start on 03.03.2025 and gives 1435 even with the flag at 0.
TEST_F(Dispensary, RefusalAndOutsideExaminations) {
  auto otk = month(chk::PCHP_OTK);
  auto out = month(chk::PCHDISP_OUT);
  run({C("P_OTK 2 on a component, 202503", exam(1, 1001, {{"P_OTK", 2}}), otk,
         {{2056, "(P_Otk=2)"}}),
       C("P_OTK 2 on a component, 202402", exam(1, 1001, {{"P_OTK", 2}}), otk,
         {{1459, "(P_Otk=2)"}}, Ctx().M("202402")),
       C("P_OTK 2 of a speciality that may", exam(1, 2364, {{"P_OTK", 2}}), otk, {}),
       C("P_OTK 3", exam(1, 1001, {{"P_OTK", 3}}), otk, {{1458, "(P_Otk=3)"}}),
       C("P_OTK on a visit", with(visit, {{"P_OTK", 1}}), otk, {{967, "(P_Otk=1)"}}),
       C("refused and done outside, type 3", exam(3, 1001, {{"P_OTK", 1}, {"DISP_OUT", 1}}), otk,
         {{1431, "(P_Otk=1)"}}),
       C("DISP_OUT on a final record", exam(1, 2301, {{"DISP_OUT", 1}}), out,
         {{1788, "(Disp_Out=1)"}}),
       C("DISP_OUT 2 on a component", exam(1, 1001, {{"DISP_OUT", 2}}), out,
         {{1432, "(Disp_Out=2)"}}),
       C("DISP_OUT at the second stage", exam(1, 1001, {{"DISP_OUT", 1}, {"DISP_LEVEL", 2}}), out,
         {{1433, "(Disp_Out=1)"}}),
       C("done before the examination began", exam(1, 1001, {{"DATE_END", d(2025, 3, 1)}}), out,
         {{1435, "(Disp_Out=0)"}}),
       C("done within the examination", exam(1, 1001), out, {})});
}

// The flag and the speciality must agree both ways: REAB 1 without the parameter gives 2144, and
// the parameter without REAB gives 2145. One record can break several rules at once, and the three
// entries of the newborn case are listed as 2143, 2141, 2142.
TEST_F(Dispensary, RehabilitationFlag) {
  auto reab = call(chk::PCHREAB);
  // Stands for a rehabilitation speciality; the record keeps COD_SPEC 1001, so the parameter alone
  // makes the difference.
  const Ctx rehab = Ctx().P("{REABIL=1}");
  run({C("without a rehabilitation speciality", with(visit, {{"REAB", 1}}), reab,
         {{2144, "(Reab=1, For_Pom=3, Novor=0 )"}}),
       C("on its speciality", with(visit, {{"REAB", 1}}), reab, {}, rehab),
       C("value 2, urgent, a newborn", with(visit, {{"REAB", 2}, {"FOR_POM", 1}, {"NOVOR", "1"}}),
         reab,
         {{2143, "(Reab=2, For_Pom=1, Novor=1 )"}, {2141, "(Reab=2, For_Pom=1, Novor=1 )"},
          {2142, "(Reab=2, For_Pom=1, Novor=1 )"}},
         rehab),
       C("missing on a rehabilitation visit", visit, reab, {{2145, "(Reab=0, For_Pom=3, Novor=0 )"}},
         rehab)});
}

}  // namespace
