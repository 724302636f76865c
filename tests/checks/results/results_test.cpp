// tests/checks/results/results_test.cpp: the result and outcome checks over the case bench with
// small classifiers and result rules: the rules of visits, the health group, the kind rules and
// the result-outcome pairs.
#include <gtest/gtest.h>

#include "checks/results.hpp"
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
// One case of the bench: the expected entries and, when given, the expected field writes.
CheckCase C(std::string name, std::function<void(chk::ReceiveContext&)> receive, FieldValues record,
            std::vector<FieldValues> others, std::function<void(chk::RecordContext&)> context,
            std::function<void(chk::CheckEnv&)> call, std::vector<rc::ErrEntry> entries,
            FieldValues writes = {}) {
  // Assigning by member name keeps the cases independent of the order in which CheckCase declares
  // its members. A nullptr passed for receive becomes an empty function, and writes left out stays
  // an empty list.
  CheckCase c;
  c.name = std::move(name);
  c.receive = std::move(receive);
  c.record = std::move(record);
  c.others = std::move(others);
  c.context = std::move(context);
  c.call = std::move(call);
  c.entries = std::move(entries);
  c.writes = std::move(writes);
  return c;
}

// Appends and does not replace: with(visit, {{"RSLT", 99}}) holds RSLT twice, first 1 and then 99.
// The cases count on the later pair taking effect, so overrides must stay behind the base. The
// base comes by value, which leaves the shared constants unchanged.
FieldValues with(FieldValues base, const FieldValues& more) {
  for (const auto& m : more) base.push_back(m);
  return base;
}

// Each field is given as name, type, width and decimals. V009 and V012 share this layout and
// differ only in the names of the code and text fields.
const plat::dbf::Structure classifier(const char* code, const char* name) {
  return {{code, 'N', 3, 0}, {name, 'C', 250, 0}, {"DL_USLOV", 'N', 2, 0}, {"DATEBEG", 'D', 8, 0},
          {"DATEEND", 'D', 8, 0}};
}

// A rule of RSLTVLD: type, conditions, allowed results, validity.
struct Rule {
  int typ;
  // At most five conditions fit, since RSLTVLD is built with the fields COND1 to COND5. An empty
  // list gives a row that applies without conditions.
  std::vector<std::string> conds;
  // A comma-separated list of results as the record holds them, so "1,2" and not "301,302".
  std::string rslt;
  // A fourth value in a rule's braces sets the start of validity. An empty end leaves DATE_END out
  // of the row.
  Date beg = d(2020, 1, 1), end = Date();
};

// Each test gets a fresh fixture with both classifiers and a rule table without rows; a test that
// needs rules fills the table through rules() before running its case.
class Results : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hundreds of a code give its conditions of care: 313 / 100 is 3 in integer division, so
    // DL_USLOV is 3 and the key becomes " 3313". A record with USL_OK 3 and RSLT 13 is therefore
    // expected to show up as Rslt=313. The names matter too, as expected texts quote them.
    auto rows = [](const char* code, const char* name, std::vector<std::pair<int, std::string>> v) {
      std::vector<FieldValues> out;
      for (auto& [c, n] : v)
        out.push_back({{code, c}, {name, n}, {"DL_USLOV", c / 100}, {"DATEBEG", d(2011, 1, 1)}});
      return out;
    };
    b_.table("V009", classifier("IDRMP", "RMPNAME"),
             rows("IDRMP", "RMPNAME",
                  {{101, cp("Выписан"_cp)}, {102, cp("Переведен в другую МО"_cp)},
                   {109, cp("Переведен на другой профиль коек"_cp)},
                   {301, cp("Лечение завершено"_cp)}, {302, cp("Лечение прервано"_cp)},
                   {313, cp("Констатирована смерть"_cp)}, {317, cp("Присвоена I группа"_cp)},
                   {353, cp("Направлен на II этап"_cp)}}),
             "STR(DL_USLOV,2)+STR(IDRMP,3)");
    b_.table("V012", classifier("IDIZ", "IZNAME"),
             rows("IDIZ", "IZNAME",
                  {{101, cp("Выздоровление"_cp)}, {301, cp("Выздоровление"_cp)},
                   {304, cp("Без перемен"_cp)}, {306, cp("Осмотр"_cp)}}),
             "STR(DL_USLOV,2)+STR(IDIZ,3)");
    // Gives the tests that set no rules of their own an RSLTVLD that exists but has no rows.
    rules({});
  }
  void rules(const std::vector<Rule>& rs) {
    std::vector<FieldValues> rows;
    for (const Rule& r : rs) {
      FieldValues f{{"TYP", r.typ}, {"RSLT", r.rslt}, {"DATE_BEG", r.beg}};
      if (!r.end.empty()) f.push_back({"DATE_END", r.end});
      // Conditions are numbered from 1: conds[0] goes to COND1, conds[1] to COND2. Fields without
      // a condition are left out of the row.
      for (size_t i = 0; i < r.conds.size(); ++i) f.push_back({"COND" + std::to_string(i + 1), r.conds[i]});
      rows.push_back(f);
    }
    // The key is the type in two places followed by the start date as yyyymmdd, for example "
    // 320200101". Rows of one type thus stand in order of their start dates, and the cases give
    // their rows different dates to fix which is met first. Each call supplies the table anew.
    b_.table("RSLTVLD",
             {{"TYP", 'N', 2, 0}, {"COND1", 'C', 100, 0}, {"COND2", 'C', 100, 0},
              {"COND3", 'C', 100, 0}, {"COND4", 'C', 100, 0}, {"COND5", 'C', 100, 0},
              {"RSLT", 'C', 50, 0}, {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}},
             rows, "STR(TYP,2)+DTOS(DATE_BEG)");
  }
  CheckBench b_;
};

// 20 March 2025 is the date the rules are looked up at: a row starting in 2020 or 2021 is valid
// then, one starting on 1 April 2025 is not.
auto lookUp = [](chk::RecordContext& x) { x.DDATE_END = d(2025, 3, 20); };
// The role is 0 for an ordinary record, 1 for a component record and 2 for the final record of an
// examination, as the cases below use it.
auto result = [](int role) {
  return [role](chk::CheckEnv& e) { chk::PCHRSLT(e, "202503", role); };
};
// Takes the same roles as result. The child argument stays 1 except in the case of a final record
// not seen, which passes 2.
auto outcome = [](int role, int child = 1) {
  return [role, child](chk::CheckEnv& e) { chk::PCHISHOD(e, "202503", role, child); };
};

// With USL_OK 3 the short codes RSLT 1 and ISHOD 4 stand for 301 and 304 of the classifiers.
// PR_D_N is there because the expected texts of code 1040 quote it.
const FieldValues visit = {{"COD_LPU", 1}, {"USL_OK", 3}, {"PLACE", 1}, {"PURPOSE", "Л "_cp},
                           {"COD_SPEC", 1001}, {"RSLT", 1}, {"ISHOD", 4}, {"PR_D_N", 0}};
// The result is printed in three places, hence two blanks before the 1, and is followed by its
// V009 name.
const std::string finished = cp(" (Rslt=  1 \"Лечение завершено\")"_cp);

TEST_F(Results, RulesOfVisitResults) {
  struct Row {
    std::vector<Rule> rules;
    CheckCase c;
  };
  // Rows are tried in date order and the first whose conditions hold decides: COD_LPU 1 is not in
  // "2,3", so the 2020 row is passed over and the 2021 row, which lists 1, allows the result. A
  // criterion that is not known gives 1040 even though a row without conditions follows. An appeal
  // of two visits is judged by type 4 and not by type 3, and there CNT_VIS=2 selects the row that
  // allows only 2, hence 921.
  const Row rows[] = {
      {{{3, {}, "1,2"}}, C("type-3 row allows the result", nullptr, visit, {}, lookUp, result(0), {})},
      {{{3, {}, "2"}},
       C("type-3 row does not allow it", nullptr, visit, {}, lookUp, result(0), {{921, finished, ""}})},
      {{{3, {}, "1", d(2025, 4, 1)}},
       C("no row valid at the look-up date", nullptr, visit, {}, lookUp, result(0),
        {{1040, "PR_D_N=0", ""}})},
      {{{1, {}, "1"}},
       C("a row of another type", nullptr, visit, {}, lookUp, result(0), {{1040, "PR_D_N=0", ""}})},
      {{{3, {"AGE=1"}, "2", d(2020, 1, 1)}, {3, {}, "1", d(2021, 1, 1)}},
       C("unknown criterion, then a row without conditions", nullptr, visit, {}, lookUp, result(0),
        {{1040, cp("неучтенное \"Имя_критерия\" <AGE> (PR_D_N=0)"_cp), ""}})},
      {{{3, {"COD_LPU=2,3"}, "2", d(2020, 1, 1)}, {3, {"COD_LPU=5,1", "PR_D_N="}, "1", d(2021, 1, 1)}},
       C("the first row whose conditions hold decides", nullptr, visit, {}, lookUp, result(0), {})},
      {{{3, {"FUNICUM=1", "PARAM_EX={KDC=1}"}, "2"}},
       C("criterion of the speciality's parameters", nullptr, visit, {},
        [](chk::RecordContext& x) {
          // This context takes the place of lookUp, so it has to set the look-up date itself
          // besides the parameters that PARAM_EX is compared with.
          x.DDATE_END = d(2025, 3, 20);
          x.CPARAM_EX = "{KDC=1}";
        },
        result(0), {{921, finished, ""}})},
      {{{3, {}, "1"}},
       C("appeal of two visits without a row", nullptr,
        with(visit, {{"OBR_VIS", 1}, {"CNT_VISIT", 2}}), {}, lookUp, result(0),
        {{1040, "CNT_VISIT= 2, PR_D_N=0", ""}})},
      {{{4, {"CNT_VIS=1"}, "1"}, {4, {"CNT_VIS=2"}, "2", d(2021, 1, 1)}},
       C("appeal of two visits with a row of one visit only", nullptr,
        with(visit, {{"OBR_VIS", 1}, {"CNT_VISIT", 2}}), {}, lookUp, result(0),
        {{921, finished + ", (CNT_VISIT= 2)", ""}})},
      {{{3, {}, "1,2"}},
       C("result not in the classifier", nullptr, with(visit, {{"RSLT", 99}}), {}, lookUp,
        result(0), {{297, " \"3\" (Rslt= 99)", ""}})},
      {{{3, {}, "1,2"}},
       C("interrupted visit seen with outcome 6", nullptr, with(visit, {{"RSLT", 2}, {"ISHOD", 6}}),
        {}, lookUp, result(0), {{1762, "(Ishod=306, Rslt=302)", ""}})},
      {{{3, {}, "1,2"}},
       C("visit without a result", nullptr, with(visit, {{"RSLT", 0}}), {}, lookUp, result(0),
        {{296, "", ""}})},
      {{{3, {}, "1,2"}},
       C("appeal visit without a result", nullptr, with(visit, {{"RSLT", 0}, {"OBR_VIS", 2}}), {},
        lookUp, result(0), {})},
  };
  for (const Row& r : rows) {
    // The rules must be in the table before the case runs; they replace those of the previous row,
    // so no rule carries over.
    rules(r.rules);
    b_.runCase(r.c);
  }
}

TEST_F(Results, HealthGroupOfAFinalExaminationRecord) {
  // Appending RSLT 53 overrides the 1 of visit and stands for 353, the direction to the second
  // stage.
  const FieldValues exam = with(visit, {{"DISP_TYP", 1}, {"DISP_LEVEL", 2}, {"RSLT", 53}});
  const std::string second = cp(" (Rslt= 53 \"Направлен на II этап\")"_cp);
  // The entry does not stop the write: level 2 gives 586 and level 1 gives nothing, yet GZ "2" is
  // expected both times. Result 17, which is group I, writes "1".
  b_.runCase(C("second stage sent from level 2", nullptr, exam, {}, lookUp, result(2),
              {{586, second, ""}}, {{"GZ", "2"}}));
  b_.runCase(C("second stage sent from level 1", nullptr, with(exam, {{"DISP_LEVEL", 1}}), {},
              lookUp, result(2), {}, {{"GZ", "2"}}));
  b_.runCase(C("group I", nullptr, with(exam, {{"RSLT", 17}}), {}, lookUp, result(2), {},
              {{"GZ", "1"}}));
  b_.runCase(C("a result the type may not have", nullptr, with(exam, {{"RSLT", 1}}), {}, lookUp,
              result(2), {{1179, finished, ""}}));
  b_.runCase(C("refused examination", nullptr, with(exam, {{"P_OTK", 1}}), {}, lookUp, result(2),
              {{976, second, ""}}));
  // The same result 1 that gives 1179 on the final record gives 421 here, because role 1 marks a
  // component record.
  b_.runCase(C("a component record", nullptr, with(exam, {{"RSLT", 1}}), {}, lookUp, result(1),
              {{421, finished, ""}}));
}

TEST_F(Results, KindRulesOfHospitalStays) {
  // Stands in for the named check with one that does nothing and returns an empty Value. The
  // registration is made outside the fixture and does not end with it, so the test removes it in
  // its last line.
  chk::registerCheck("RULE_KSG_NOTE", [](chk::CheckEnv&, const chk::Args&) { return Value(); });
  // LKSG and the group number go together in one context, which also sets the look-up date because
  // it replaces lookUp.
  auto ksg = [](const char* number) {
    return [number](chk::RecordContext& x) {
      x.DDATE_END = d(2025, 3, 20);
      x.LKSG = true;
      x.CKSG_NUM2 = number;
    };
  };
  auto hospital = [](chk::ReceiveContext& r) { r.NVID = 2; };
  // RSLT 9 with USL_OK 1 stands for 109, the move to another bed profile, and 30 bed-days is the
  // lowest number that st19.095 accepts in these cases.
  const FieldValues bed = {{"COD_LPU", 2}, {"USL_OK", 1}, {"PLACE", 5}, {"RSLT", 9},
                           {"ISHOD", 1}, {"BED_STAT", 30}};
  const std::string moved = cp(" (Rslt=  9 \"Переведен на другой профиль коек\")"_cp);
  b_.runCase(C("st19.095 with 30 bed-days", hospital, bed, {}, ksg("st19.095"), result(0), {}));
  // One day fewer brings 1917. For st19.103 the same entry is expected even with 30 days, so the
  // exception depends on the group as well as on the length of stay.
  b_.runCase(C("st19.095 with 29 bed-days", hospital, with(bed, {{"BED_STAT", 29}}), {},
              ksg("st19.095"), result(0), {{1917, moved, ""}}));
  b_.runCase(C("st19.103 with 30 bed-days", hospital, bed, {}, ksg("st19.103"), result(0),
              {{1917, moved, ""}}));
  b_.runCase(C("a service of dialysis with a result", hospital,
              with(bed, {{"DETAIL", 3}, {"RSLT", 1}}), {}, lookUp, result(0),
              {{813, cp(" (Rslt=  1 \"Выписан\")"_cp), ""}}));
  chk::unregisterCheck("RULE_KSG_NOTE");
}

TEST_F(Results, OutcomesAndTheirPairs) {
  auto hospital = [](chk::ReceiveContext& r) { r.NVID = 2; };
  // Changes the month of the receive context only; the check itself is still called with "202503".
  auto april = [](chk::ReceiveContext& r) { r.CYEARMONTH = "202504"; };
  // With USL_OK 1 the pair reads as result 102 and outcome 101, the combination that 1612 reports.
  const FieldValues stay = {{"COD_LPU", 2}, {"USL_OK", 1}, {"PLACE", 5}, {"RSLT", 2}, {"ISHOD", 1}};
  b_.runCase(C("moved to another MO, recovered", hospital, stay, {}, lookUp, outcome(0),
              {{1612, "(Ishod=101, Rslt=102)", ""}}));
  b_.runCase(C("death stated, unchanged", april, with(visit, {{"RSLT", 13}, {"ISHOD", 4}}), {},
              lookUp, outcome(0), {{1883, "(Ishod=304, Rslt=313)", ""}}));
  b_.runCase(C("outcome not in the classifier", nullptr, with(visit, {{"ISHOD", 99}}), {}, lookUp,
              outcome(0), {{302, " 3 (Ishod= 99)", ""}}));
  // The counterpart of the pair cases: 301 with 304 is allowed, so no entry is expected.
  b_.runCase(C("visit finished, unchanged", nullptr, visit, {}, lookUp, outcome(0), {}));
  b_.runCase(C("outcome on a component record", nullptr, with(visit, {{"DISP_TYP", 1}}), {},
              lookUp, outcome(1), {{422, cp("(Ishod=  4 \"Без перемен\")"_cp), ""}}));
  b_.runCase(C("final record not seen", nullptr, with(visit, {{"DISP_TYP", 1}, {"RSLT", 17}}), {},
              lookUp, outcome(2, 2), {{578, cp("(Ishod=  4 \"Без перемен\")"_cp), ""}}));
  b_.runCase(C("visit without outcome", nullptr, with(visit, {{"ISHOD", 0}}), {}, lookUp,
              outcome(0), {{301, "", ""}}));
  // An empty outcome brings 301 on an ordinary visit, but with P_OTK 1 on a final record it is
  // accepted.
  b_.runCase(C("refused final record without outcome", nullptr,
              with(visit, {{"ISHOD", 0}, {"P_OTK", 1}}), {}, lookUp, outcome(2), {}));
}

}  // namespace
