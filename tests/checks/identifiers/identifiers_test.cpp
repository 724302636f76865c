// tests/checks/identifiers/identifiers_test.cpp: the identifier check and the case and bed links
// over the case bench: records of one file linked by GUID2 and GUID3, with the stay's bed rows and
// groups as the stay builder gives them.
#include <gtest/gtest.h>

#include "checks/identifiers.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;

namespace {

// Makes an owning string from the view a _cp literal yields, since the expected texts are joined
// with + and std::string has to be one of the operands.
std::string cp(std::string_view v) { return std::string(v); }

// A bed row of the stay summary: record number, HMP_ID, COD_SPEC, COD_MKB, bed number, the
// speciality's parameters, KSG, GUID1, GUID3, above-base kind, PLACE, PODR, ... , COD_MKB1 (20),
// ..., P_PER (24).
Value bed(long recno, int number, int ksg, const char* guid1, const char* guid3,
          const char* mkb = "I10", int place = 5, int podr = 0, int pPer = 1, int overBase = 0) {
  // The row layout above counts columns from 1 while the vector counts from 0, so COD_MKB1 (20) is
  // v[19] and P_PER (24) is v[23]. A new column has to be shifted by one in the same way.
  std::vector<Value> v(24);
  v[0] = Value(recno);
  v[1] = Value(0);
  v[2] = Value(1);
  v[3] = Value(std::string(mkb));
  v[4] = Value(number);
  v[5] = Value(std::string());
  v[6] = Value(ksg);
  v[7] = Value(std::string(guid1));
  v[8] = Value(std::string(guid3));
  v[9] = Value(overBase);
  v[10] = Value(place);
  v[11] = Value(podr);
  v[19] = Value(std::string());
  v[23] = Value(pPer);
  // Columns not set above become numeric 0, so the checks never meet a nil in a bed row. The loop
  // has to come after the assignments because it only touches what they left unset.
  for (auto& x : v)
    if (x.isNil()) x = Value(0);
  return Value::array(v);
}
// Wraps bed rows in the shape AHISTORY takes in these cases: 19 elements, the last of which (index
// 18) is the array of bed rows. The other 18 are plain zeros, so a check that reads them sees no
// data of the stay.
Value history(std::vector<Value> beds) {
  std::vector<Value> h(19, Value(0));
  h[18] = Value::array(std::move(beds));
  return Value::array(h);
}

// Returns the receive setup for a case. The number is captured by value because the closure is
// stored in the case table and runs later, when the argument is gone.
auto nvid(int n) {
  return [n](chk::ReceiveContext& r) { r.NVID = n; };
}

// Checks the form of GUID1 alone. Each faulty value breaks one rule at a time: no value gives 738,
// while a wrong length and a wrong alphabet share code 734 and are told apart only by their text.
TEST(Identifiers, OwnIdentifier) {
  CheckBench bench;
  // Two runs of 16 characters make exactly 32, so the length rule is met and only the lower-case a
  // to f can raise the fault.
  const std::string lower = "0123456789abcdef0123456789abcdef";
  // The columns of a case are its name, the receive setup, the record under test, the other
  // records of the file, the record context setup, the check to call and the entries expected. An
  // empty last column means that the check must report nothing.
  std::vector<CheckCase> cases = {
      {"empty", {}, {{"GUID1", Value("")}}, {}, {}, chk::PCHGUID1, {{738, ""}}},
      {"short", {}, {{"GUID1", Value("ABC")}}, {}, {}, chk::PCHGUID1,
       {{734, cp("GUID1 должен состоять из 32 символов (GUID1=ABC)"_cp)}}},
      {"small letters", {}, {{"GUID1", Value(lower)}}, {}, {}, chk::PCHGUID1,
       {{734, cp("GUID1 должен состоять из следующих символов '0123456789ABCDEF' (GUID1="_cp) +
                  lower + ")"}}},
      {"sound", {}, {{"GUID1", Value("0123456789ABCDEF0123456789ABCDEF")}}, {}, {}, chk::PCHGUID1, {}},
  };
  for (const auto& c : cases) bench.runCase(c);
}

// Covers GUID2, the link that ties records to one case. The record under test is G1 throughout,
// and G2 is the other record where a case has one, so a detail such as (GUID1=G1, GUID2=G2) shows
// at once which side is quoted.
TEST(Identifiers, CaseLinks) {
  CheckBench bench;
  // Indexes the work copy before the check, so that the linked record is looked up through an
  // index. The bench is captured by reference and has to outlive the cases. The case marked "file
  // order" passes chk::PCHGUID2 directly and so covers the search without this index.
  auto withOrders = [&](chk::CheckEnv& e) {
    bench.indexWorkCopy();
    chk::PCHGUID2(e);
  };
  // The base visit carries no GUID2 and no OBR_VIS, so a case adds just the fields that matter to
  // it. Run unchanged, it shows that a single visit without a link is accepted.
  const FieldValues visit = {{"GUID1", Value("G1")}, {"USL_OK", Value(3)}, {"PLACE", Value(1)},
                             {"RSLT", Value(1)}};
  // Works on a copy of the base visit, so one case cannot leak fields into the next. The added
  // names do not occur in the base, which is why appending is enough here.
  auto rec = [&](FieldValues more) {
    FieldValues v = visit;
    for (auto& m : more) v.push_back(m);
    return v;
  };
  // A target without OBR_VIS and without a GUID2 of its own: an appeal visit that points at it
  // gets 892, although the record G2 does exist.
  const FieldValues single2 = {{"GUID1", Value("G2")}, {"USL_OK", Value(3)}, {"PLACE", Value(1)}};
  // The proper target for an appeal visit: OBR_VIS is 1 and the record names itself, GUID1 and
  // GUID2 both being G2. The same visit that gets 892 against single2 passes against this one.
  const FieldValues final2 = {{"GUID1", Value("G2")}, {"GUID2", Value("G2")}, {"USL_OK", Value(3)},
                              {"PLACE", Value(1)}, {"OBR_VIS", Value(1)}};
  // The rule on self-links turns with the kind of record. A single visit must not name itself (G1
  // to G1 gives 873), while the final record of an appeal has to: no link gives 876 and a link to
  // G2 gives 886. Beds follow the second pattern: a bed with RSLT is the discharge bed and gets
  // 1206 without a link and 1205 when it names G2, whereas a bed without RSLT may point to a
  // discharge bed that names itself.
  std::vector<CheckCase> cases = {
      {"single visit naming itself", nvid(1), rec({{"GUID2", Value("G1")}}), {}, {}, withOrders,
       {{873, "(Guid2='G1')"}}},
      {"single visit without a link", nvid(1), visit, {}, {}, withOrders, {}},
      {"appeal visit without a link", nvid(1), rec({{"OBR_VIS", Value(2)}}), {}, {}, withOrders,
       {{924, ""}}},
      {"appeal visit to a single visit", nvid(1), rec({{"OBR_VIS", Value(2)}, {"GUID2", Value("G2")}}),
       {single2}, {}, withOrders, {{892, "(Guid2='G2')"}}},
      {"appeal visit to its final record", nvid(1),
       rec({{"OBR_VIS", Value(2)}, {"GUID2", Value("G2")}}), {final2}, {}, withOrders, {}},
      {"appeal visit to nothing (file order)", nvid(1),
       rec({{"OBR_VIS", Value(2)}, {"GUID2", Value("G9")}}), {final2}, {}, chk::PCHGUID2,
       {{1444, "(Guid2='G9')"}}},
      {"appeal final without a link", nvid(1), rec({{"OBR_VIS", Value(1)}}), {}, {}, withOrders,
       {{876, "(Guid2='')"}}},
      {"appeal final naming another", nvid(1), rec({{"OBR_VIS", Value(1)}, {"GUID2", Value("G2")}}),
       {single2}, {}, withOrders, {{886, "(GUID1=G1, GUID2=G2)"}}},
      {"paraclinic naming itself", nvid(3), rec({{"GUID2", Value("G1")}}), {}, {}, withOrders,
       {{874, "(Guid2='G1')"}}},
      {"discharge bed naming another", nvid(2),
       {{"GUID1", Value("G1")}, {"GUID2", Value("G2")}, {"USL_OK", Value(1)}, {"RSLT", Value(1)}},
       {{{"GUID1", Value("G2")}, {"GUID2", Value("G1")}, {"USL_OK", Value(1)}}}, {}, withOrders,
       {{1205, "(GUID1=G1, GUID2=G2)"}}},
      {"discharge bed without a link", nvid(2),
       {{"GUID1", Value("G1")}, {"USL_OK", Value(1)}, {"RSLT", Value(1)}}, {}, {}, withOrders,
       {{1206, "(Guid2='')"}}},
      {"transferred bed to its discharge bed", nvid(2),
       {{"GUID1", Value("G1")}, {"GUID2", Value("G2")}, {"USL_OK", Value(1)}},
       {{{"GUID1", Value("G2")}, {"GUID2", Value("G2")}, {"USL_OK", Value(1)}, {"RSLT", Value(1)}}},
       {}, withOrders, {}},
      {"dialysis service without a link", nvid(1), rec({{"DETAIL", Value(3)}}), {}, {}, withOrders,
       {{875, ""}}},
      {"peritoneal dialysis service to a visit", nvid(1),
       rec({{"DETAIL", Value(3)}, {"GUID2", Value("G2")}}), {single2},
       [](chk::RecordContext& x) { x.CPARAM_EX = "{DIAL=2}"; }, withOrders,
       {{889, "(Guid2='G2')"}}},
  };
  // The cases share one bench, so each brings its own records and settings and must not count on
  // what an earlier one left.
  for (const auto& c : cases) bench.runCase(c);
}

// Covers GUID3, the link from a bed or a dialysis service to a bed of the same stay. The check
// looks at the stay's summary in the context, so a case has to describe the beds twice where both
// matter: as fields of the record and as rows given to stayOf.
TEST(Identifiers, BedLinks) {
  CheckBench bench;
  // A bed with a KSG at place 5 and no GUID3. Its values agree with the row bed(1, 1, 5, "G1",
  // ...), whose default place is 5 too; if one changes, the other has to follow.
  const FieldValues bed1 = {{"GUID1", Value("G1")}, {"USL_OK", Value(1)}, {"KSG", Value(5)},
                            {"PLACE", Value(5)}};
  // Appends without looking for the name, so a case that adds KSG=0 hands over KSG twice, first 5
  // and then 0. It depends on the later pair winning when the record is written.
  auto rec = [&](FieldValues base, FieldValues more) {
    for (auto& m : more) base.push_back(m);
    return base;
  };
  // Builds the context setup from bed rows, group pairs and dialysis services. The lists are
  // captured by value and turned into fresh arrays on each run, so nothing is shared between
  // cases.
  auto stayOf = [](std::vector<Value> beds, std::vector<Value> groups = {},
                   std::vector<Value> services = {}) {
    return [=](chk::RecordContext& x) {
      x.AHISTORY = history(beds);
      x.AGRPBED = Value::array(groups);
      x.AUSLDIAL = Value::array(services);
      x.CYM2 = "202503";
    };
  };
  // Pairs a record number with a group number. The record number is the one in the first column of
  // the bed row, which is how a bed finds its group.
  auto grp = [](long recno, int g) { return Value::array({Value(recno), Value(g)}); };
  // In the stays, record 1 is the bed under test and record 2 the other bed. The direction of the
  // link counts: bed 1 pointing to bed 2 gives 796, whose text names 2 as the main bed and 1 as
  // the one referring to it. A target that links on is refused as well: G0 has GUID3=GX, so 1200
  // quotes GX. For a dialysis service at place 14 the bed's diagnosis is looked at (I10 gives
  // 1422), and with N18.5 the departments are compared, 11 against 10 giving 1163.
  std::vector<CheckCase> cases = {
      {"single visit with a bed link", nvid(1),
       {{"GUID1", Value("G1")}, {"GUID3", Value("G1")}, {"USL_OK", Value(3)}}, {}, {}, chk::PCHGUID3,
       {{1204, "(Guid3='G1')"}}},
      {"bed naming itself", nvid(2), rec(bed1, {{"GUID3", Value("G1")}}), {},
       stayOf({bed(1, 1, 5, "G1", "G1")}, {grp(1, 1)}), chk::PCHGUID3,
       {{1189, "(Guid3='G1') (GUID1=G1)"}}},
      {"KSG bed 1 to bed 2", nvid(2), rec(bed1, {{"GUID3", Value("G2")}}),
       {{{"GUID1", Value("G2")}, {"USL_OK", Value(1)}, {"KSG", Value(5)}}},
       stayOf({bed(1, 1, 5, "G1", "G2"), bed(2, 2, 5, "G2", "")}), chk::PCHGUID3,
       {{796, cp("(Guid3='G2'): № койки \"основного\" заболевания - 2, № койки,которая на нее "
                  "ссылается, - 1"_cp)}}},
      {"rehabilitation bed 2 to bed 1 of the same group", nvid(2),
       rec(bed1, {{"GUID3", Value("G0")}}), {},
       stayOf({bed(2, 1, 5, "G0", ""), bed(1, 2, 5, "G1", "G0")}, {grp(1, 1), grp(2, 1)}),
       chk::PCHGUID3, {{1194, "(Guid3='G0')"}, {1201, "(Guid3='G0')"}}},
      {"bed without a group to a bed not of the stay", nvid(2), rec(bed1, {{"GUID3", Value("G7")}}),
       {}, stayOf({bed(1, 1, 5, "G1", "G7")}), chk::PCHGUID3, {{1198, "(Guid3='G7')"}}},
      {"bed without KSG to a bed linking on", nvid(2),
       rec(bed1, {{"KSG", Value(0)}, {"GUID3", Value("G0")}}), {},
       stayOf({bed(2, 1, 5, "G0", "GX"), bed(1, 2, 0, "G1", "G0")}), chk::PCHGUID3,
       {{1193, "(Guid3='G0')"}, {1200, cp("(Guid3='G0') На койке \"основного\" заболевания Guid3=GX"_cp)}}},
      {"dialysis service without a bed link at place 1", nvid(2),
       {{"GUID1", Value("D1")}, {"USL_OK", Value(1)}, {"DETAIL", Value(3)}, {"PLACE", Value(1)}}, {},
       {}, chk::PCHGUID3, {{1235, ""}}},
      {"dialysis service to a reanimation bed of N18.5, other department", nvid(2),
       {{"GUID1", Value("D1")}, {"GUID3", Value("G1")}, {"USL_OK", Value(1)}, {"DETAIL", Value(3)},
        {"PLACE", Value(14)}, {"PODR", Value(11)}},
       {}, stayOf({bed(1, 1, 5, "G1", "", "N18.5", 14, 10)}), chk::PCHGUID3,
       {{1163, cp("(на записи по услуге диализа PODR='11', на записи койки PODR='10') "
                  "(Guid3='G1')"_cp)}}},
      {"dialysis service to a reanimation bed of another diagnosis", nvid(2),
       {{"GUID1", Value("D1")}, {"GUID3", Value("G1")}, {"USL_OK", Value(1)}, {"DETAIL", Value(3)},
        {"PLACE", Value(14)}},
       {}, stayOf({bed(1, 1, 5, "G1", "", "I10", 14)}), chk::PCHGUID3,
       {{1422, cp("(Guid3='G1'). На записи койки COD_MKB=\"I10\", COD_MKB1=\"\""_cp)}}},
      {"dialysis service to another service", nvid(2),
       {{"GUID1", Value("D1")}, {"GUID3", Value("D2")}, {"USL_OK", Value(1)}, {"DETAIL", Value(3)}},
       {}, stayOf({}, {}, {Value::array({Value(2), Value(0), Value("D2")})}), chk::PCHGUID3,
       {{1190, "(Guid3='D2')"}}},
  };
  for (const auto& c : cases) bench.runCase(c);
}

// Adds the dialysis cases of both links: a GUID2 that leads to a record at place 2, and a GUID3
// whose bed has to agree with the service in place, admission and kind of care.
TEST(Identifiers, DialysisAndFinalRecordLinks) {
  CheckBench bench;
  // The second argument here is the list of services, whereas the helper of the same name in
  // BedLinks takes the groups second. The month is kept as a pointer, which is sound for the
  // string literals passed in.
  auto stayOf = [](std::vector<Value> beds, std::vector<Value> services = {}, const char* cym2 = "202503") {
    return [=](chk::RecordContext& x) {
      x.AHISTORY = history(beds);
      x.AUSLDIAL = Value::array(services);
      x.CYM2 = cym2;
    };
  };
  // A dialysis service D1 linked to bed G1 at place 5. Fields given again, such as PLACE=4, are
  // appended after the base values and have to win over them.
  auto dialysis = [](FieldValues more) {
    FieldValues v = {{"GUID1", Value("D1")}, {"GUID3", Value("G1")}, {"USL_OK", Value(1)},
                     {"DETAIL", Value(3)}, {"PLACE", Value(5)}};
    for (auto& m : more) v.push_back(m);
    return v;
  };
  // A record at place 2 that names itself. It serves as the target in the GUID2 cases below, so
  // the differing codes 879, 878 and 887 come from the record under test and not from the target.
  const FieldValues dialRecord = {{"GUID1", Value("G2")}, {"GUID2", Value("G2")}, {"PLACE", Value(2)}};
  // Each dialysis case departs from a matching bed in one point: KSG 0 gives 1680, place 4 against
  // 5 gives 1559, and admission 2 against 1 gives 2130. The last rule depends on the month: the
  // same data pass in 202405 and are reported in 202503. The beds have record number 2, so the
  // service itself is not among the beds of the stay.
  std::vector<CheckCase> cases = {
      {"haemodialysis service to a record at place 2", nvid(1),
       {{"GUID1", Value("D1")}, {"GUID2", Value("G2")}, {"USL_OK", Value(3)}, {"DETAIL", Value(3)},
        {"PLACE", Value(1)}},
       {dialRecord}, [](chk::RecordContext& x) { x.CPARAM_EX = "{DIAL=1}"; }, chk::PCHGUID2,
       {{879, "(Guid2='G2')"}}},
      {"dialysis record naming another", nvid(1),
       {{"GUID1", Value("G1")}, {"GUID2", Value("G2")}, {"USL_OK", Value(3)}, {"PLACE", Value(1)}},
       {dialRecord}, [](chk::RecordContext& x) { x.LDIAL = true; }, chk::PCHGUID2,
       {{878, "(GUID1=G1, GUID2=G2)"}}},
      {"dispensary final naming another", nvid(1),
       {{"GUID1", Value("G1")}, {"GUID2", Value("G2")}, {"USL_OK", Value(3)}, {"PLACE", Value(1)},
        {"DISP_TYP", Value(1)}},
       {dialRecord}, {}, chk::PCHGUID2, {{887, "(GUID1=G1, GUID2=G2)"}}},
      {"dialysis service to no bed of the stay", nvid(2), dialysis({}), {},
       stayOf({bed(2, 1, 5, "G9", "")}), chk::PCHGUID3, {{1191, "(Guid3='G1')"}}},
      {"dialysis service to a bed without KSG or high-tech care", nvid(2), dialysis({}), {},
       stayOf({bed(2, 1, 0, "G1", "")}), chk::PCHGUID3, {{1680, "(Guid3='G1')"}}},
      {"dialysis service at another place than its bed", nvid(2), dialysis({{"PLACE", Value(4)}}), {},
       stayOf({bed(2, 1, 5, "G1", "", "I10", 5)}), chk::PCHGUID3,
       {{1559, cp("(на записи по услуге диализа PLACE=' 4', на записи койки PLACE=' 5') (Guid3='G1')"_cp)}}},
      {"dialysis service admitted otherwise than its bed, from 202406", nvid(2),
       dialysis({{"P_PER", Value(2)}}), {}, stayOf({bed(2, 1, 5, "G1", "", "I10", 5, 0, 1)}),
       chk::PCHGUID3,
       {{2130, cp("(на записи по услуге диализа P_Per='2', на записи койки P_Per='1') (Guid3='G1')"_cp)}}},
      {"the same before 202406", nvid(2), dialysis({{"P_PER", Value(2)}}), {},
       stayOf({bed(2, 1, 5, "G1", "", "I10", 5, 0, 1)}, {}, "202405"), chk::PCHGUID3, {}},
      {"day-stay dialysis service to an above-base bed", nvid(2),
       dialysis({{"USL_OK", Value(2)}}), {}, stayOf({bed(2, 1, 5, "G1", "", "I10", 5, 0, 1, 3)}),
       chk::PCHGUID3, {{2044, "(Guid3='G1')"}}},
      {"polyclinic dialysis service whose bed link is not its case link", nvid(1),
       dialysis({{"USL_OK", Value(3)}, {"GUID2", Value("G2")}}), {}, {}, chk::PCHGUID3,
       {{1236, "(Guid3='G1')"}}},
      {"bed linked to a dialysis service", nvid(2),
       {{"GUID1", Value("G1")}, {"GUID3", Value("D2")}, {"USL_OK", Value(1)}, {"KSG", Value(5)}}, {},
       stayOf({}, {Value::array({Value(3), Value(0), Value("D2")})}), chk::PCHGUID3,
       {{1197, "(Guid3='D2')"}}},
      {"bed linked to a bed without KSG", nvid(2),
       {{"GUID1", Value("G1")}, {"GUID3", Value("G0")}, {"USL_OK", Value(1)}, {"KSG", Value(5)}}, {},
       stayOf({bed(2, 1, 0, "G0", ""), bed(1, 2, 5, "G1", "G0")}), chk::PCHGUID3,
       {{1199, "(Guid3='G0')"}}},
  };
  // An entry too many fails a case just as a missing one does, so the cases also show that a fault
  // does not set off neighbouring checks.
  for (const auto& c : cases) bench.runCase(c);
}

}  // namespace
