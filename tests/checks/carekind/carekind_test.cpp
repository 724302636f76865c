// tests/checks/carekind/carekind_test.cpp: the care condition, payment method, kind and form of
// care and the brigade's qualification over the case bench, by kind of file, and the kind of care
// of a visit group.
#include <gtest/gtest.h>

#include "checks/carekind.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;

namespace {

// Makes an owning std::string from a _cp literal, for use in field values, parameters and expected
// messages.
std::string cp(std::string_view v) { return std::string(v); }
Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }
// Returns a setter that is run later, so both arguments are captured by value. Cases that leave
// out master run with LMASTER false.
auto nvid(int n, bool master = false) {
  return [n, master](chk::ReceiveContext& r) {
    r.NVID = n;
    r.LMASTER = master;
  };
}
// Supplies the parameter text of the speciality, such as {NEOTLOG=1}, together with the fixed
// month 202503. Cases that turn on the month need the kind helper further down.
auto param(std::string p) {
  return [p](chk::RecordContext& x) {
    x.CPARAM_EX = p;
    x.CYM2 = "202503";
  };
}

// Covers two checks with one table: PCHUSL_OK for the care condition and PCHIDSP for the payment
// method.
TEST(CareKind, CareConditionAndPaymentMethod) {
  CheckBench bench;
  // The 1411 message names the method that was required, so it shows which rule was chosen: 28 for
  // the paraclinic, 36 for the ambulance, 30 for OBR_VIS 2, 25 for MUT_FD 1 at a master. Some
  // cases come in pairs where one input flips the outcome: ambulance method 24 fails, yet passes
  // once LEVAC is set, and KPG=0 with method 28 fails for a discharge on 15.10.2022 but passes for
  // 10.03.2023.
  std::vector<CheckCase> cases = {
      {"hospital K at a day stay", nvid(2),
       {{"PURPOSE", Value(cp("К"_cp))}, {"USL_OK", Value(2)}}, {}, {}, chk::PCHUSL_OK,
       {{1372, "(Usl_Ok=2)"}}},
      {"hospital K round the clock", nvid(2),
       {{"PURPOSE", Value(cp("К"_cp))}, {"USL_OK", Value(1)}}, {}, {}, chk::PCHUSL_OK, {}},
      {"polyclinic day hospital at place 6", nvid(1), {{"PLACE", Value(6)}, {"USL_OK", Value(3)}},
       {}, {}, chk::PCHUSL_OK, {{1497, "(Usl_Ok=3)"}}},
      {"paraclinic of a speciality naming the condition", nvid(3), {{"USL_OK", Value(3)}}, {},
       param("{USL_OK=1}"), chk::PCHUSL_OK, {{1589, "(Usl_Ok=3)"}}},
      {"ambulance", nvid(4), {{"USL_OK", Value(3)}}, {}, {}, chk::PCHUSL_OK, {{1493, "(Usl_Ok=3)"}}},
      {"day stay without a group out 15.10.2022", nvid(2),
       {{"USL_OK", Value(2)}, {"IDSP", Value(28)}, {"DATE_VIPIS", Value(d(2022, 10, 15))}}, {},
       param("{KPG=0}"), chk::PCHIDSP, {{1411, cp("IdSp=\"28\", д.б. \"32\" (USL_OK=2)"_cp)}}},
      {"day stay without a group out 03.2023", nvid(2),
       {{"USL_OK", Value(2)}, {"IDSP", Value(28)}, {"DATE_VIPIS", Value(d(2023, 3, 10))}}, {},
       param("{KPG=0}"), chk::PCHIDSP, {}},
      {"paraclinic 29", nvid(3), {{"USL_OK", Value(3)}, {"IDSP", Value(29)}}, {}, {}, chk::PCHIDSP,
       {{1411, cp("IdSp=\"29\", д.б. \"28\""_cp)}}},
      {"ambulance 24", nvid(4), {{"USL_OK", Value(4)}, {"IDSP", Value(24)}}, {}, {}, chk::PCHIDSP,
       {{1411, cp("IdSp=\"24\", д.б. \"36\""_cp)}}},
      {"evacuation 24", nvid(4), {{"USL_OK", Value(4)}, {"IDSP", Value(24)}}, {},
       [](chk::RecordContext& x) { x.LEVAC = true; }, chk::PCHIDSP, {}},
      {"appeal visit 29", nvid(1), {{"USL_OK", Value(3)}, {"OBR_VIS", Value(2)}, {"IDSP", Value(29)}},
       {}, {}, chk::PCHIDSP, {{1411, cp("IdSp=\"29\", д.б. \"30\" (USL_OK=3)"_cp)}}},
      {"attached patient of a fund-holder 29", nvid(1, true),
       {{"USL_OK", Value(3)}, {"MUT_FD", Value(1)}, {"IDSP", Value(29)}}, {}, {}, chk::PCHIDSP,
       {{1411, cp("IdSp=\"29\", д.б. \"25\" (USL_OK=3)"_cp)}}},
      {"single visit 29", nvid(1), {{"USL_OK", Value(3)}, {"IDSP", Value(29)}}, {}, {},
       chk::PCHIDSP, {}},
      {"KSG bed 33", nvid(2), {{"USL_OK", Value(1)}, {"IDSP", Value(33)}}, {},
       [](chk::RecordContext& x) { x.LKSG = true; }, chk::PCHIDSP, {}},
  };
  for (const auto& c : cases) bench.runCase(c);
}

TEST(CareKind, KindAndFormOfCare) {
  CheckBench bench;
  // Sets the end date that the form-of-care check depends on. CYM2 is left alone here, unlike in
  // param.
  auto lookup = [](Date at, std::string p = {}) {
    return [at, p](chk::RecordContext& x) {
      x.DDATE_END = at;
      x.CPARAM_EX = p;
    };
  };
  // Shared polyclinic visit without a kind of care; the cases append VIDPOM themselves.
  const FieldValues neo = {{"USL_OK", Value(3)}, {"PLACE", Value(1)}, {"IDDOCT", Value("s1")}};
  auto with = [](FieldValues b, FieldValues m) {
    for (auto& x : m) b.push_back(x);
    return b;
  };
  // The speciality parameter decides the outcome for one and the same record: kind 13 passes with
  // {NEOTLOG=1} but gives 1485 with {KVAL=Ф}. The form cases fix a date border: FOR_POM 2 round
  // the clock is refused with 1490 on 31.01.2022 and accepted from the next day, 01.02.2022. The
  // VidPom messages begin with a space, which is part of the expected text.
  std::vector<CheckCase> cases = {
      {"neonatology 13", nvid(1), with(neo, {{"VIDPOM", Value(13)}}), {}, param("{NEOTLOG=1}"),
       chk::PCHVIDPOM, {}},
      {"neonatology 11", nvid(1), with(neo, {{"VIDPOM", Value(11)}}), {}, param("{NEOTLOG=1}"),
       chk::PCHVIDPOM, {{1488, " (VidPom=11)"}}},
      {"neonatology without a kind", nvid(1), with(neo, {{"VIDPOM", Value(0)}}), {},
       param("{NEOTLOG=1}"), chk::PCHVIDPOM, {{567, ""}}},
      {"feldsher visit 13", nvid(1), with(neo, {{"VIDPOM", Value(13)}}), {}, param(cp("{KVAL=Ф}"_cp)),
       chk::PCHVIDPOM, {{1485, " (VidPom=13)"}}},
      {"ambulance 21", nvid(4), {{"VIDPOM", Value(21)}}, {}, {}, chk::PCHVIDPOM, {}},
      {"hospital 13", nvid(2), {{"VIDPOM", Value(13)}}, {}, {}, chk::PCHVIDPOM,
       {{1477, " (VidPom=13)"}}},
      {"round the clock urgent at 31.01.2022", nvid(2), {{"USL_OK", Value(1)}, {"FOR_POM", Value(2)}},
       {}, lookup(d(2022, 1, 31)), chk::PCHFOR_POM, {{1490, "(For_Pom='2')"}}},
      {"round the clock urgent at 01.02.2022", nvid(2), {{"USL_OK", Value(1)}, {"FOR_POM", Value(2)}},
       {}, lookup(d(2022, 2, 1)), chk::PCHFOR_POM, {}},
      {"form 4", nvid(2), {{"USL_OK", Value(1)}, {"FOR_POM", Value(4)}}, {}, lookup(d(2025, 3, 1)),
       chk::PCHFOR_POM, {{515, "(For_Pom='4')"}}},
      {"above-base stay not planned", nvid(2),
       {{"USL_OK", Value(1)}, {"FOR_POM", Value(1)}, {"OVER_BASE", Value(1)}}, {},
       lookup(d(2025, 3, 1)), chk::PCHFOR_POM, {{560, "(For_Pom='1')"}}},
      {"polyclinic urgent", nvid(1), {{"USL_OK", Value(3)}, {"FOR_POM", Value(2)}}, {},
       lookup(d(2025, 3, 1)), chk::PCHFOR_POM, {{1491, "(For_Pom='2')"}}},
      {"ambulance planned", nvid(4), {{"USL_OK", Value(4)}, {"FOR_POM", Value(3)}}, {},
       lookup(d(2025, 3, 1)), chk::PCHFOR_POM, {{1500, "(For_Pom='3')"}}},
  };
  for (const auto& c : cases) bench.runCase(c);
}

TEST(CareKind, BrigadeQualification) {
  CheckBench bench;
  // PCHKVAL takes the qualification as a second argument, while a case can hold only a call on the
  // environment, so the value is bound here.
  auto kval = [](std::string q) { return [q](chk::CheckEnv& e) { chk::PCHKVAL(e, q); }; };
  std::vector<CheckCase> cases;
  // The brigade and the speciality disagree, so 1626 is expected, but the qualification is still
  // written: an entry does not hold back the write.
  CheckCase doctor{"doctor's brigade without a doctor", nvid(4),
                   {{"SP_SPEC", Value(2)}, {"SP_BRIG", Value(4)}}, {}, {}, kval(cp("В"_cp)),
                   {{1626, "(Sp_Spec=  2, Sp_Brig= 4)"}}};
  // The initialiser above ends with the entries, so the expected write has to be added before the
  // case is copied into the list.
  doctor.writes = {{"KVAL", Value(cp("В"_cp))}};
  cases.push_back(doctor);
  CheckCase feldsher{"feldsher's brigade", nvid(4), {{"SP_SPEC", Value(1)}, {"SP_BRIG", Value(2)}},
                     {}, {}, kval(cp("Ф"_cp)), {}};
  feldsher.writes = {{"KVAL", Value(cp("Ф"_cp))}};
  cases.push_back(feldsher);
  // A blank qualification leads to no entry even though SP_SPEC is not filled, and the case names
  // no write.
  cases.push_back({"no qualification named", nvid(4), {{"SP_BRIG", Value(1)}}, {}, {}, kval(" "), {}});
  for (const auto& c : cases) bench.runCase(c);
}

// FVIDPOM32 looks through the records of the current visit group and returns 32 when one of them
// has that kind, otherwise -1.
TEST(CareKind, KindOfCareOfAVisitGroup) {
  CheckBench bench;
  struct Row {
    const char* name;
    int otherKind;
    int expected;
  } rows[] = {{"group with a high-tech record", 32, 32}, {"group without one", 31, -1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Records 1 and 2 share GUID2 "B" and form the group; record 3 belongs to "C". It has kind 32
    // on purpose: in the second row the group holds only 31 and 31, so a search that ran past the
    // group would return 32 instead of -1.
    auto& e = bench.load({{{"GUID1", Value("A")}, {"GUID2", Value("B")}, {"VIDPOM", Value(31)}},
                          {{"GUID1", Value("B")}, {"GUID2", Value("B")}, {"VIDPOM", Value(row.otherKind)}},
                          {{"GUID1", Value("C")}, {"GUID2", Value("C")}, {"VIDPOM", Value(32)}}});
    // The indexes are built after the load and before an order is selected, since setOrder(3)
    // needs them to exist.
    bench.indexWorkCopy();
    // An order and a position are chosen beforehand so that the last two expectations can prove
    // the search restores both. A caller that is walking through SRC would otherwise lose its
    // place.
    bench.ws().at("SRC").setOrder(3);
    bench.ws().at("SRC").goTo(1);
    EXPECT_EQ(chk::FVIDPOM32(e), row.expected);
    EXPECT_EQ(bench.ws().at("SRC").recNo(), 1u);
    EXPECT_EQ(bench.ws().at("SRC").order(), 3);
  }
}

TEST(CareKind, KindOfCareByFileAndSpeciality) {
  CheckBench bench;
  // Like param, but with a selectable month, because the dispensary rules change code at 202403.
  auto kind = [](std::string p = {}, std::string cym2 = "202503") {
    return [p, cym2](chk::RecordContext& x) {
      x.CPARAM_EX = p;
      x.CYM2 = cym2;
    };
  };
  // Starts from kind 21, which the visit cases below expect to be refused; the entry code then
  // tells which rule refused it.
  const FieldValues visit = {{"USL_OK", Value(3)}, {"PLACE", Value(1)}, {"IDDOCT", Value("s1")},
                             {"VIDPOM", Value(21)}};
  // A changed field is listed again after its first value, as with the emptied IDDOCT of the
  // component case, so the later one has to win.
  auto with = [&](FieldValues m) {
    FieldValues b = visit;
    for (auto& x : m) b.push_back(x);
    return b;
  };
  // The same kind 21 is refused under different codes according to the path taken. For dispensary
  // records two inputs choose: with dispRole 2 the code is 2070 from 202403 and 1481 before, and
  // with the role left alone it is 2071 and 1483. For the paraclinic the care condition chooses: 3
  // with kind 31 gives 1543, 1 with kind 13 gives 1592, and 2 with kind 13 passes.
  std::vector<CheckCase> cases = {
      {"high-tech care", nvid(2), {{"VIDPOM", Value(31)}}, {},
       [](chk::RecordContext& x) { x.LHMP = true; }, chk::PCHVIDPOM, {{327, " (VidPom=31)"}}},
      {"paraclinic research", nvid(3), {{"USL_OK", Value(3)}, {"VIDPOM", Value(31)}}, {}, {},
       chk::PCHVIDPOM, {{1543, " (VidPom=31)"}}},
      {"paraclinic round the clock", nvid(3), {{"USL_OK", Value(1)}, {"VIDPOM", Value(13)}}, {}, {},
       chk::PCHVIDPOM, {{1592, " (VidPom=13)"}}},
      {"paraclinic other condition", nvid(3), {{"USL_OK", Value(2)}, {"VIDPOM", Value(13)}}, {}, {},
       chk::PCHVIDPOM, {}},
      {"ambulance of a therapist", nvid(4), {{"VIDPOM", Value(21)}}, {}, kind("{TERAP=1}"),
       chk::PCHVIDPOM, {{1476, " (VidPom=21)"}}},
      {"component without a doctor", nvid(1), with({{"DETAIL", Value(1)}, {"IDDOCT", Value("")}}), {},
       kind(), chk::PCHVIDPOM, {{1480, " (VidPom=21)"}}},
      {"fertilisation at the day hospital", nvid(1), with({{"PLACE", Value(6)}}), {},
       kind("{EKO=1}"), chk::PCHVIDPOM, {{1487, " (VidPom=21)"}}},
      {"telemedicine", nvid(1), with({}), {}, kind("{TELE=1}"), chk::PCHVIDPOM,
       {{1654, " (VidPom=21)"}}},
      {"therapist's visit", nvid(1), with({}), {}, kind("{TERAP=1}"), chk::PCHVIDPOM,
       {{1484, " (VidPom=21)"}}},
      {"dispensary final from 202403", nvid(1), with({{"DISP_TYP", Value(1)}}), {},
       [](chk::RecordContext& x) {
         // The role is what separates the final record from a component; the record's own fields
         // are the same in both cases.
         x.dispRole = 2;
         x.CYM2 = "202403";
       },
       chk::PCHVIDPOM, {{2070, " (VidPom=21)"}}},
      {"dispensary final before 202403", nvid(1), with({{"DISP_TYP", Value(1)}}), {},
       [](chk::RecordContext& x) {
         // One month below the border, so the comparison with 202403 is tested on both sides.
         x.dispRole = 2;
         x.CYM2 = "202402";
       },
       chk::PCHVIDPOM, {{1481, " (VidPom=21)"}}},
      {"dispensary component from 202403", nvid(1), with({{"DISP_TYP", Value(1)}}), {},
       kind("", "202403"), chk::PCHVIDPOM, {{2071, " (VidPom=21)"}}},
      {"dispensary component before 202403", nvid(1), with({{"DISP_TYP", Value(1)}}), {},
       kind("", "202402"), chk::PCHVIDPOM, {{1483, " (VidPom=21)"}}},
      {"form: neonatology planned", nvid(1), {{"USL_OK", Value(3)}, {"FOR_POM", Value(3)}}, {},
       kind("{NEOTLOG=1}"), chk::PCHFOR_POM, {{1492, "(For_Pom='3')"}}},
      {"form: polyclinic day stay urgent", nvid(1), {{"USL_OK", Value(2)}, {"FOR_POM", Value(2)}}, {},
       kind(), chk::PCHFOR_POM, {{1499, "(For_Pom='2')"}}},
      {"form: paraclinic research urgent", nvid(3), {{"USL_OK", Value(3)}, {"FOR_POM", Value(2)}}, {},
       kind(), chk::PCHFOR_POM, {{1563, "(For_Pom='2')"}}},
  };
  for (const auto& c : cases) bench.runCase(c);
  // the urgent form of a round-the-clock stay is refused only before February 2022; an emergency
  // form other than 1 and 3 later (with the later code)
  auto at = [](plat::Date d) { return [d](chk::RecordContext& x) { x.DDATE_END = d; }; };
  // The paraclinic has its own code here: the hospital record with the same form and date gave
  // 1490.
  bench.runCase({"paraclinic round the clock urgent in January 2022", nvid(3),
                 {{"USL_OK", Value(1)}, {"FOR_POM", Value(2)}}, {}, at(d(2022, 1, 31)), chk::PCHFOR_POM,
                 {{1635, "(For_Pom='2')"}}});
  // The date lies after the February 2022 border, so the refusal comes from OVER_BASE and not from
  // the rule on urgent stays.
  bench.runCase({"paraclinic round the clock above base not planned", nvid(3),
                 {{"USL_OK", Value(1)}, {"FOR_POM", Value(1)}, {"OVER_BASE", Value(2)}}, {},
                 at(d(2022, 3, 1)), chk::PCHFOR_POM, {{1912, "(For_Pom='1')"}}});
}

}  // namespace
