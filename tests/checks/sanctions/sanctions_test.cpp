// tests/checks/sanctions/sanctions_test.cpp: the removal field, the sanction and its type and the
// act's date and number over the case bench, with the sanction classifier F014 and the first acts
// of the paying insurers.
#include <gtest/gtest.h>

#include "checks/sanctions.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;

namespace {

// Makes an owning string of a view, because a string_view cannot be joined with + to the
// line-break prefix of the expected correction text.
std::string cp(std::string_view v) { return std::string(v); }
Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// The work copy with the second sanction pair of a repeated control.
plat::dbf::Structure withSank2(int width = 3) {
  auto s = testsupport::workCopyStructure();
  // The width bounds the code a record can hold: the default 3 stores up to 999, and a case with
  // the five-digit 12345 has to ask for 5.
  s.push_back({"SANK2", 'N', width, 0});
  s.push_back({"S_TIP2", 'N', 2, 0});
  return s;
}

// Fills the classifier on one bench, so each bench that runs a sanction check needs its own call.
// DATEEND is left empty in these rows.
void f014(CheckBench& b) {
  std::vector<FieldValues> rows;
  // 999 and 12345 are left out on purpose: the cases that expect error 956 rely on no row having
  // them.
  for (int code : {273, 274, 212, 511})
    rows.push_back({{"KOD", Value(code)}, {"DATEBEG", Value(d(2019, 1, 1))}});
  // The key is three characters of code and eight of date, so code 273 is filed under
  // "27320190101".
  b.table("F014", {{"KOD", 'N', 3, 0}, {"NAME", 'C', 100, 0}, {"DATEBEG", 'D', 8, 0}, {"DATEEND", 'D', 8, 0}},
          rows, "STR(KOD,3)+DTOS(DATEBEG)");
}

// Builds a set-up step that moves the receive context to another month. It keeps the pointer and
// not the text, so the argument must outlive the case, as a string literal does.
auto month(const char* ym) {
  return [ym](chk::ReceiveContext& r) {
    r.CYEARMONTH = ym;
    // The year is cut out first because atoi would otherwise read all six digits. The month is
    // read from the fifth character to the end: "202205" gives 2022 and 5.
    const int y = std::atoi(std::string(ym).substr(0, 4).c_str()), m = std::atoi(ym + 4);
    r.firstDay = d(y, m, 1);
    // The last day follows the length of the month, so 202205 runs from 1 to 31 May 2022.
    r.lastDay = Date::fromYmd(y, m, plat::daysInMonth(y, m));
    // Called after the month and both dates are set, so that what is published agrees with them.
    chk::publishReceiveState(r);
  };
}

// Each case pairs a removal value with a sanction code or type and lists the exact errors
// expected; an empty list means the check must stay silent. Codes 273 and 212 are both in F014,
// yet with DELETED=3 in 202205 just 212 gives 517, so being known to the classifier is not enough.
// Code 999 has no row and gives 956 instead. A record that leaves DELETED out is reported as
// DELETED=0.
TEST(Sanctions, RemovalSanctionAndType) {
  CheckBench bench(withSank2());
  f014(bench);
  // Points the check at the second pair of fields through the context. The expected errors then
  // name SANK2 both in the text and as the field, which shows that the name is taken from
  // CFLD_SANK.
  auto sank2 = [](std::string m) {
    return [m](chk::ReceiveContext& r) {
      r.mode = m;
      r.CFLD_SANK = "SANK2";
      r.CFLD_S_TIP = "S_TIP2";
    };
  };
  std::vector<CheckCase> cases = {
      {"resubmission 273 in 202205", month("202205"), {{"DELETED", Value(3)}, {"SANK", Value(273)}},
       {}, {}, chk::PCHSANK, {}},
      {"resubmission 212 in 202205", month("202205"), {{"DELETED", Value(3)}, {"SANK", Value(212)}},
       {}, {}, chk::PCHSANK, {{517, "(SANK=212, DELETED=3)", "SANK"}}},
      {"removed with 274", month("202205"), {{"DELETED", Value(5)}, {"SANK", Value(274)}}, {}, {},
       chk::PCHSANK, {{517, "(SANK=274, DELETED=5)", "SANK"}}},
      {"removed with an unknown code", month("202205"), {{"DELETED", Value(5)}, {"SANK", Value(999)}},
       {}, {}, chk::PCHSANK, {{956, "(SANK=999)", "SANK"}}},
      {"removed with a known code", month("202205"), {{"DELETED", Value(5)}, {"SANK", Value(511)}},
       {}, {}, chk::PCHSANK, {}},
      {"not removed with a sanction", month("202503"), {{"SANK", Value(511)}}, {}, {}, chk::PCHSANK,
       {{517, "(SANK=511, DELETED=0)", "SANK"}}},
      {"repeated control, resubmission 212", sank2("1"), {{"DELETED", Value(3)}, {"SANK2", Value(212)}},
       {}, {}, chk::PCHSANK, {{517, "(SANK2=212, DELETED=3)", "SANK2"}}},
      {"resubmission of type 0", [](chk::ReceiveContext& r) { r.mode = "0"; },
       {{"DELETED", Value(3)}, {"S_TIP", Value(0)}}, {}, {}, chk::PCHS_TIP,
       {{1031, "(S_TIP= 0, DELETED=3)", "S_TIP"}}},
      {"removal of type 1", {}, {{"DELETED", Value(5)}, {"S_TIP", Value(1)}}, {}, {}, chk::PCHS_TIP, {}},
      {"removal field 4", {}, {{"DELETED", Value(4)}}, {}, {},
       [](chk::CheckEnv& e) { chk::CHDELETED(e, "202503"); }, {{229, "(DELETED=4)", "DELETED"}}},
      {"unpaid dispensary mark on a visit", {}, {{"DELETED", Value(7)}}, {}, {},
       [](chk::CheckEnv& e) { chk::CHDELETED(e, "202503"); },
       {{957, cp("значение \"7\" можно указывать только на записях неоплачиваемых случаев "
                  "диспансеризации/ мед.осмотров, начиная с июня 2017 года (DELETED=7)"_cp),
         "DELETED"}}},
  };
  for (const auto& c : cases) bench.runCase(c);
  // a wider second sanction field with a code no classifier row knows
  CheckBench wide(withSank2(5));
  f014(wide);
  // The field is five wide so that 12345 reaches the check whole. It must end as an ordinary
  // unknown code, 956, with all its digits in the message.
  wide.runCase({"repeated control, removed with a hostile code", sank2("1"),
                {{"DELETED", Value(5)}, {"SANK2", Value(12345)}}, {}, {}, chk::PCHSANK,
                {{956, "(SANK2=12345)", "SANK2"}}});
}

// With LMTR set, a DELETED of 3 is no error: the check empties the removal, sanction and act
// fields and explains this in one correction. The same record therefore tests the report text and
// the written values together.
TEST(Sanctions, InterTerritorialResubmissionIsTakenAsIs) {
  CheckBench bench;
  CheckCase c{"inter-territorial resubmission",
              [](chk::ReceiveContext& r) { r.LMTR = true; },
              {{"DELETED", Value(3)}, {"SANK", Value(273)}, {"S_TIP", Value(1)},
               {"DATE_ACT", Value(d(2025, 4, 15))}, {"NUM_ACT", Value("12-1")}},
              {}, {}, [](chk::CheckEnv& e) { chk::CHDELETED(e, "202503"); }, {}};
  // The old values must be quoted as they were before clearing, with the type padded to two
  // places, so 1 appears as "S_TIP= 1".
  c.corrections = "\r\n        " +
                  cp("Очищено поле DELETED' (было DELETED=3), очищено поле SANK (было SANK=273), "
                     "очищено поле S_TIP (было S_TIP= 1), очищено поле Date_Act (было "
                     "Date_Act=15.04.2025), очищено поле Num_Act (было Num_Act=12-1): мед.помощь, "
                     "оказанная застрахованным на терр.иных субъектов РФ, принимается по факту"_cp);
  // Cleared means the empty value of the field's own type: zero for numbers, an empty date and an
  // empty string.
  c.writes = {{"DELETED", Value(0)}, {"SANK", Value(0)}, {"S_TIP", Value(0)},
              {"DATE_ACT", Value(Date())}, {"NUM_ACT", Value("")}};
  bench.runCase(c);
}

TEST(Sanctions, ActDateAndNumber) {
  CheckBench bench;
  // An empty mode stands for a context in which no mode is set, which is distinct from mode "0".
  // The date of today is fixed here so that results do not depend on the clock.
  auto at = [](std::optional<std::string> mode, Date today) {
    return [mode, today](chk::ReceiveContext& r) {
      r.mode = mode;
      r.today = today;
      // insurer 57's first act is on record 3, labelled G3
      r.ADATE_ACT1 = Value::array({Value::array({Value(57), Value(d(2025, 4, 15)), Value(3), Value("G3")})});
      // Same row layout as for the dates: insurer, value, record number and label. The last two
      // are what the messages quote as "#3 G3".
      r.ANUM_ACT1 = Value::array({Value::array({Value(57), Value("12-1"), Value(3), Value("G3")})});
    };
  };
  // Adapts the three-argument check to the bench. The last day and the mode are read when the
  // check runs, so they are those the case has set.
  auto date = [](chk::CheckEnv& e) { chk::CHDATE_ACT(e, e.rcx.lastDay, e.rcx.mode); };
  const Date later = d(2025, 4, 20);
  const FieldValues act0 = {{"SANK", Value(511)}, {"S_TIP", Value(0)}, {"COD_SMO", Value("57")},
                            {"DATE_ACT", Value(d(2025, 3, 20))}};
  // Both the date and the number differ from insurer 57's first act, 15 April and 12-1, so one
  // record serves the date check (1358) and the number check (1357).
  const FieldValues other = {{"SANK", Value(511)}, {"S_TIP", Value(1)}, {"COD_SMO", Value("57")},
                             {"DATE_ACT", Value(d(2025, 4, 16))}, {"NUM_ACT", Value("13-1")}};
  std::vector<CheckCase> cases;
  // The same early act must be refused with no mode, with "0" and with "1"; the case for mode 5
  // uses an identical record and expects no error.
  for (std::optional<std::string> m : {std::optional<std::string>(), std::optional<std::string>("0"),
                                        std::optional<std::string>("1")})
    cases.push_back({"act inside the receive month, mode " + m.value_or("none"), at(m, later), act0,
                     {}, {}, date, {{1350, "(Date_Act=20.03.2025)"}}});
  cases.push_back({"act inside the receive month, mode 5", at("5", later), act0, {}, {}, date, {}});
  // The act of 15 April is tested against a today of 10 April. It shares code 1350 with an act
  // inside the receive month.
  cases.push_back({"act after today", at("0", d(2025, 4, 10)),
                   {{"SANK", Value(511)}, {"DATE_ACT", Value(d(2025, 4, 15))}}, {}, {}, date,
                   {{1350, "(Date_Act=15.04.2025)"}}});
  cases.push_back({"act without a sanction", at("0", later), {{"DATE_ACT", Value(d(2025, 4, 15))}},
                   {}, {}, date, {{1351, "(Date_Act=15.04.2025)"}}});
  cases.push_back({"sanction without an act", at("0", later), {{"SANK", Value(511)}}, {}, {}, date,
                   {{1352, ""}}});
  cases.push_back({"another act of the insurer (date)", at("0", later), other, {}, {}, date,
                   {{1358, cp("(на текущей записи Date_Act=16.04.2025, на записи #3 G3 "
                              "Date_Act=15.04.2025)"_cp)}}});
  cases.push_back({"another act of the insurer (number)", at("0", later), other, {}, {},
                   chk::CHNUM_ACT,
                   {{1357, cp("(на текущей записи Num_Act=13-1, на записи #3 G3 Num_Act=12-1)"_cp)}}});
  cases.push_back({"type 0 act number 12", at("0", later),
                   {{"SANK", Value(511)}, {"NUM_ACT", Value("12")}}, {}, {}, chk::CHNUM_ACT,
                   {{1353, "(Num_Act=12)"}}});
  // Number 0 passes for type 0 while 12 gives 1353. S_TIP is not set in either record, so an empty
  // type counts as 0.
  cases.push_back({"type 0 act number 0", at("0", later), {{"SANK", Value(511)}, {"NUM_ACT", Value("0")}},
                   {}, {}, chk::CHNUM_ACT, {}});
  cases.push_back({"type 1 act number 12*1", at("0", later),
                   {{"SANK", Value(511)}, {"S_TIP", Value(1)}, {"NUM_ACT", Value("12*1")}}, {}, {},
                   chk::CHNUM_ACT, {{1354, "(Num_Act=12*1)"}}});
  cases.push_back({"act number without a sanction", at("0", later), {{"NUM_ACT", Value("12")}}, {}, {},
                   chk::CHNUM_ACT, {{1355, "(Num_Act=12)"}}});
  cases.push_back({"sanction without an act number", at("0", later), {{"SANK", Value(511)}}, {}, {},
                   chk::CHNUM_ACT, {{1356, ""}}});
  for (const auto& c : cases) bench.runCase(c);
}

}  // namespace
