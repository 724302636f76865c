// tests/checks/visits/visits_test.cpp: the appeal flag, the planned next visit, the assembly of
// an appeal from its visit records and the dialysis services of a case, over the case bench with
// the work copy's GUID2 order and a small speciality table.
#include <gtest/gtest.h>

#include <filesystem>

#include "checks/visits.hpp"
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

// Makes an owned string of a _cp literal, so that the parts of an expected detail can be joined
// with +.
std::string cp(std::string_view v) { return std::string(v); }
Date march(int day) { return Date::fromYmd(2025, 3, day); }
// Appends without looking for a name already present, so an overridden field stands twice in the
// list. The cases rely on the later value counting: the patient of another family name carries
// ИВАНОВ first and ПЕТРОВ after it.
FieldValues with(FieldValues base, const FieldValues& more) {
  for (const auto& m : more) base.push_back(m);
  return base;
}
// Pads the number with zeros to 32 characters, so guid(2) is 31 zeros and a 2. The fixed width
// makes the text order of the identifiers the same as their number order, which the GUID2 index
// depends on.
std::string guid(int n) { return plat::padl(std::to_string(n), 32, '0'); }

// Gives the cases a common frame: the field list of receive month 202503 and a look-up end date of
// 31 March, whatever DATE_END the record has. Leaving out writes means that the case expects no
// field to be written.
CheckCase C(std::string name, FieldValues record, std::vector<FieldValues> others,
            std::function<void(chk::CheckEnv&)> call, std::vector<rc::ErrEntry> entries,
            FieldValues writes = {}) {
  CheckCase c;
  c.name = std::move(name);
  c.receive = [](chk::ReceiveContext& r) { r.AFLDPACIENT = chk::FLDPACIENT("202503", "S_TIP"); };
  c.record = std::move(record);
  c.others = std::move(others);
  c.context = [](chk::RecordContext& x) { x.DDATE_END = march(31); };
  c.call = std::move(call);
  c.entries = std::move(entries);
  c.writes = std::move(writes);
  return c;
}

const FieldValues patient = {{"COD_LPU", 1},      {"USL_OK", 3},         {"PLACE", 1},
                             {"PURPOSE", "Л "_cp}, {"COD_SPEC", 1001},    {"COD_SMO", "57"},
                             {"FAMILY", cp("ИВАНОВ"_cp)}, {"NAME", cp("ИВАН"_cp)},
                             {"SEX", 1},          {"DATE", Date::fromYmd(1960, 5, 1)},
                             {"COD_MKB", "J06.9"}, {"IDDOCT", "D1"},      {"NHISTORY", "A-1"}};

// The final record of an appeal from `from` to `to` (record 1 of the bench).
FieldValues finalRecord(int from, int to) {
  // GUID1 equal to GUID2 marks this record as the final one in the index key. DATE_POST and
  // DATE_VIPIS repeat the appeal's bounds, and visitOf puts the same two dates on the visits.
  return with(patient, {{"OBR_VIS", 1}, {"GUID1", guid(1)}, {"GUID2", guid(1)},
                        {"DATE_BEG", march(from)}, {"DATE_END", march(to)},
                        {"DATE_POST", march(from)}, {"DATE_VIPIS", march(to)}, {"RSLT", 1}});
}
// A visit of that appeal on `day`, planning the next on `next` (0: none).
FieldValues visitOf(int n, int day, int next, int from, int to) {
  // GUID2 ties the visit to the final record, while GUID1 is its own. Pass n from 2 upwards: with
  // 1 both would be equal and the visit would sort as a final record.
  FieldValues v = with(patient, {{"OBR_VIS", 2}, {"GUID1", guid(n)}, {"GUID2", guid(1)},
                                 {"DATE_BEG", march(day)}, {"DATE_END", march(day)},
                                 {"VISIT_DATE", march(day)}, {"DATE_POST", march(from)},
                                 {"DATE_VIPIS", march(to)}});
  // Without a planned visit the field is left out of the list altogether.
  if (next) v.push_back({"VISIT_NXT", march(next)});
  return v;
}

// It is global because indexed() and appeal are not members of the fixture and can't reach its
// bench. SetUp sets it anew for each test, before a case runs.
std::string gIndexDir;  // the bench's scratch directory, for the work copy's orders

// The work copy's orders as the receive builds them (the GUID2 order is the third), the current
// record put back on record 1 in file order.
void indexed(chk::CheckEnv& e) {
  auto& a = e.rec.area();
  // The third key groups records by GUID2. Inside a group the final record gets "1" padded to
  // LEN(GUID1)+1 and a visit gets "2" and its GUID1, so the final record comes first and the
  // visits follow by identifier. The padding gives both branches one length. The first two keys
  // are alike and put this one in third place.
  static const char* keys[] = {"GUID1", "GUID1",
                               "GUID2+IF(GUID1==GUID2,PADR(\"1\",LEN(GUID1)+1),\"2\"+GUID1)"};
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(gIndexDir + "/src" + std::to_string(i + 1) + ".ntx");
    a.createIndex(keys[i], files.back());
  }
  // Detaching first means that the orders attached below are the three files in the sequence of
  // keys, so the GUID2 order has number 3.
  a.detachIndexes();
  for (const auto& f : files) a.attachIndex(f);
  // Order 0 is the file order. Building and attaching indexes can move the record pointer, so the
  // final record is made current again before the check is called.
  a.setOrder(0);
  a.goTo(1);
}
// The indexes have to be in place before PDEFVISOBR runs, so the two calls are kept together here.
auto appeal = [](chk::CheckEnv& e) {
  indexed(e);
  chk::PDEFVISOBR(e);
};

class Visits : public ::testing::Test {
 protected:
  void SetUp() override {
    gIndexDir = b_.dir().path("orders");
    // The directory has to exist before indexed() creates its files in it.
    std::filesystem::create_directories(gIndexDir);
    // The marks in PARAM_EX tell the specialities apart: 1002 has TELE, 1500 has DIAL, and 1501
    // has DIAL with DETAIL=3. The plain visits use 1001, which has none.
    b_.table("DOC",
             {{"NPP", 'N', 4, 0}, {"NAME", 'C', 100, 0}, {"PARAM_EX", 'C', 100, 0},
              {"TYPED", 'N', 1, 0}},
             {{{"NPP", 1001}, {"NAME", cp("Терапия"_cp)}, {"TYPED", 0}},
              {{"NPP", 1002}, {"NAME", cp("Телемедицина"_cp)}, {"PARAM_EX", "{TELE=1}"}, {"TYPED", 0}},
              {{"NPP", 1500}, {"NAME", cp("Диализ"_cp)}, {"PARAM_EX", "{DIAL=1}"}, {"TYPED", 0}},
              {{"NPP", 1501}, {"NAME", cp("Процедура диализа"_cp)}, {"PARAM_EX", "{DETAIL=3}{DIAL=1}"},
               {"TYPED", 0}}},
             "STR(NPP,4)");
  }
  CheckBench b_;
};

TEST_F(Visits, AppealFlagAndPlannedNextVisit) {
  auto flag = [](chk::CheckEnv& e) { chk::PCHOBR_VIS(e, "202503", false); };
  auto next = [](bool tele) {
    return [tele](chk::CheckEnv& e) { chk::PCHVISIT_NXT(e, cp("Л "_cp), tele, "202503"); };
  };
  // The handler below holds this by reference, so setting it to true later changes the answer
  // without registering the check again.
  bool tariffRow = false;
  // Takes the place of the tariff look-up, so these cases need no tariff table. It also verifies
  // the key it is asked for on each call.
  chk::registerCheck("SEEKTAR", [&](chk::CheckEnv&, const chk::Args& a) {
    // the interrupted visit's key: speciality 1001, attachment 0, "000", place 1, purpose,
    // flag 1, count 0
    EXPECT_EQ(a[1].text(), cp("10010000 1Л 1 0"_cp));
    return Value(tariffRow);
  });
  // A lone visit that ended on 5 March, against which the planned dates are measured. RSLT 1
  // stands for a finished visit and 2 for an interrupted one in the cases below.
  const FieldValues single = with(patient, {{"OBR_VIS", 0}, {"DATE_END", march(5)}});
  // The tariff look-up answers false throughout this loop, yet 1533 is expected in a single case:
  // the others end with their own code. Against the visit of 5 March, 10 July is more than four
  // months on (1993) and 4 March is before it (1994).
  for (const CheckCase& c : {
           C("flag 3", with(patient, {{"OBR_VIS", 3}}), {}, flag, {{895, "(Obr_Vis=3)", ""}}),
           C("appeal of a preventive visit", with(patient, {{"OBR_VIS", 1}, {"PURPOSE", "П "_cp}}),
             {}, flag, {{897, "(Obr_Vis=1)", ""}}),
           C("appeal at a dental place with a Z diagnosis",
             with(patient, {{"OBR_VIS", 1}, {"PLACE", 7}, {"COD_MKB", "Z01.2"}}), {}, flag,
             {{898, "(Obr_Vis=1)", ""}}),
           C("finished visit planning a next one",
             with(single, {{"RSLT", 1}, {"VISIT_NXT", march(20)}}), {}, next(false),
             {{1524, "(Visit_Nxt=20.03.2025), (Rslt=  1)", ""}}),
           C("interrupted visit planning one four months on",
             with(single, {{"RSLT", 2}, {"VISIT_NXT", Date::fromYmd(2025, 7, 10)}}), {},
             next(false), {{1993, cp(": дата пос.=05.03.2025', VISIT_NXT='10.07.2025'"_cp), ""}}),
           C("interrupted visit planning one before it", with(single, {{"RSLT", 2}, {"VISIT_NXT", march(4)}}),
             {}, next(false), {{1994, cp(": дата пос.=05.03.2025', VISIT_NXT='04.03.2025'"_cp), ""}}),
           C("interrupted visit without a next one", with(single, {{"RSLT", 2}}), {}, next(false),
             {{1587, "(Visit_Nxt=  .  .    ), (Rslt=  2)", ""}}),
           C("interrupted telemedicine visit", with(single, {{"RSLT", 2}, {"VISIT_NXT", march(12)}}),
             {}, next(true), {{1651, "(Visit_Nxt=12.03.2025)", ""}}),
           C("interrupted visit without its tariff row",
             with(single, {{"RSLT", 2}, {"VISIT_NXT", march(12)}}), {}, next(false),
             {{1533, "(Visit_Nxt=12.03.2025)", ""}}),
           C("planned visit on a hospital record", with(patient, {{"USL_OK", 1}, {"VISIT_NXT", march(12)}}),
             {}, next(false), {{1523, "(Visit_Nxt=12.03.2025)", ""}}),
       })
    b_.runCase(c);
  tariffRow = true;
  // The same record as in the 1533 case, now with the look-up answering true, must give no entry.
  b_.runCase(C("interrupted visit with its tariff row",
               with(single, {{"RSLT", 2}, {"VISIT_NXT", march(12)}}), {}, next(false), {}));
  // The handler refers to local variables of this test, so it must be removed before they go out
  // of scope.
  chk::unregisterCheck("SEEKTAR");
}

// The final record is record 1 and the visits follow in the order given, so "# 2" in a detail is a
// record number and guid(2) the identifier beside it. CNT_VISIT is expected even where errors are
// reported: the broken chain still writes 2. In the case of one visit, that visit is on 6 March
// while the appeal runs from 5 to 5 March, so the start, the discharge date and the end each get
// an entry.
TEST_F(Visits, AnAppealIsAssembledFromItsVisits) {
  // visits on 5, 12 and 19 March chained by their planned visits, in the file 3, 1, 2
  b_.runCase(C("three chained visits out of order", finalRecord(5, 19),
               {visitOf(2, 19, 0, 5, 19), visitOf(3, 5, 12, 5, 19), visitOf(4, 12, 19, 5, 19)},
               appeal, {}, {{"CNT_VISIT", 3}}));
  // With no visits there is 907 alone, and CNT_VISIT is not written.
  b_.runCase(C("a final record alone", finalRecord(5, 19), {}, appeal, {{907, "", ""}}));
  // one visit: the count and still the dates against it
  b_.runCase(C("one visit", finalRecord(5, 5), {visitOf(2, 6, 0, 5, 5)}, appeal,
               {{1525, "", ""},
                {1701, cp("(кол-во посещений  1)"_cp), ""},
                {1989, "(DATE_BEG=05.03.2025" + cp(", на записи первого посещения # 2 "_cp) + guid(2) +
                           cp(" дата пос.=06.03.2025)"_cp), ""},
                {1992, "(DATE_VIPIS=05.03.2025" + cp(", на записи последнего посещения # 2 "_cp) +
                           guid(2) + cp(" дата пос.=06.03.2025)"_cp), ""},
                {1991, "(DATE_END=05.03.2025" + cp(", на записи последнего посещения # 2 "_cp) +
                           guid(2) + cp(" дата пос.=06.03.2025)"_cp), ""}},
               {{"CNT_VISIT", 1}}));
  // a visit naming another patient
  b_.runCase(C("a visit of another family name", finalRecord(5, 12),
               {visitOf(2, 5, 12, 5, 12),
                with(visitOf(3, 12, 0, 5, 12), {{"FAMILY", cp("ПЕТРОВ"_cp)}})},
               appeal,
               {{920,
                 cp("(поле FAMILY, на записи посещения #3 "_cp) + guid(3) +
                     cp(" - 'ПЕТРОВ', на итоговой записи по обращению - 'ИВАНОВ')"_cp),
                 "FAMILY"}},
               {{"CNT_VISIT", 2}}));
  // a broken chain: the second visit is not the one the first planned
  b_.runCase(C("a visit other than the planned one", finalRecord(5, 12),
               {visitOf(2, 5, 10, 5, 12), visitOf(3, 12, 0, 5, 12)}, appeal,
               {{1988,
                 cp("(на записи  1-го посещения # 2 "_cp) + guid(2) + " VISIT_NXT=10.03.2025" +
                     cp(", на записи  2-го посещения # 3 "_cp) + guid(3) + cp(" дата пос.=12.03.2025)"_cp),
                 ""}},
               {{"CNT_VISIT", 2}}));
  // a telemedicine visit sorts after a face-to-face visit of the same day planning the same next
  // visit: the first visit is the face-to-face one (no 1652), and the telemedicine visit is not
  // the one it planned
  b_.runCase(C("telemedicine on the first day", finalRecord(5, 12),
               {with(visitOf(2, 5, 12, 5, 12), {{"COD_SPEC", 1002}}), visitOf(3, 5, 12, 5, 12),
                visitOf(4, 12, 0, 5, 12)},
               appeal,
               {{1988,
                 cp("(на записи  1-го посещения # 3 "_cp) + guid(3) + " VISIT_NXT=12.03.2025" +
                     cp(", на записи  2-го посещения # 2 "_cp) + guid(2) + cp(" дата пос.=05.03.2025)"_cp),
                 ""}},
               {{"CNT_VISIT", 3}}));
}

TEST_F(Visits, VisitCountUpTo99) {
  // The two counts lie on either side of the limit: 99 is written to CNT_VISIT, while 100 gives
  // 1701 and no write.
  for (int count : {99, 100}) {
    std::vector<FieldValues> visits;
    // Numbers start at 2 to keep clear of the final record's identifier. Every visit is on 5 March
    // and plans the next for the same day, except the last, which plans none. The chain and the
    // dates therefore hold, and the count alone decides.
    for (int i = 0; i < count; ++i) visits.push_back(visitOf(i + 2, 5, i + 1 < count ? 5 : 0, 5, 5));
    if (count == 99) {
      b_.runCase(C("99 visits", finalRecord(5, 5), visits, appeal, {}, {{"CNT_VISIT", 99}}));
    } else {
      b_.runCase(C("100 visits", finalRecord(5, 5), visits, appeal,
                   {{1701, cp("и не более 99 (кол-во посещений 100)"_cp), ""}}));
    }
  }
}

TEST_F(Visits, DialysisServicesOfACase) {
  auto dialysis = [](chk::CheckEnv& e) {
    // PDEFUSLDIAL is given the same indexes as the appeal check, with the case record current.
    indexed(e);
    chk::PDEFUSLDIAL(e);
  };
  // The two pairs of dates differ by a day on purpose: admission on 1 March against a start on 2
  // March gives 1169, and discharge on 31 March against an end on 30 March gives 1171.
  const FieldValues caseRecord =
      with(patient, {{"COD_SPEC", 1500}, {"GUID1", guid(1)}, {"GUID2", guid(1)},
                     {"DATE_POST", march(1)}, {"DATE_BEG", march(2)}, {"DATE_VIPIS", march(31)},
                     {"DATE_END", march(30)}});
  // A service belongs to the case through GUID2 and is told from it by speciality 1501. The one
  // starting on 1 March is before the case's start on 2 March and gives 884; the one on 10 March
  // lies inside and gives nothing.
  auto service = [&](int n, int beg, int end) {
    return with(patient, {{"COD_SPEC", 1501}, {"GUID1", guid(n)}, {"GUID2", guid(1)},
                          {"DATE_BEG", march(beg)}, {"DATE_END", march(end)}, {"BED_DAY", 1},
                          {"DATE_POST", march(1)}, {"DATE_VIPIS", march(31)},
                          {"MEDUS_ID", "A18.05.002"}});
  };
  b_.runCase(C("case dates and a service begun before the case", caseRecord,
               {service(2, 1, 1), service(3, 10, 10)}, dialysis,
               {{1169, "(DATE_POST=01.03.2025, DATE_BEG=02.03.2025)", ""},
                {1171, "DATE_VIPIS=31.03.2025, DATE_END=30.03.2025)", ""},
                {884, cp("Дата нач./леч. на записи по услуге диализа  (# 2 "_cp) + guid(2) + ") 01.03.2025",
                 ""}}));
  // the services' rows, in file order, with their kind
  const Value& rows = b_.rx.AUSLDIAL;
  // An assertion that stops the test is needed here, since the lines below index into the rows.
  ASSERT_EQ(rows.items().size(), 2u);
  // Position 1 of a row holds the record number. The case itself is record 1, so the first service
  // is 2.
  EXPECT_EQ(long(rows.items()[0].items()[1].number()), 2);
  EXPECT_EQ(rows.items()[1].items()[7].text(), "A18.05.002");
  EXPECT_EQ(int(rows.items()[1].items()[6].number()), 1);
}

TEST(VisitFields, PatientAndCaseFieldList) {
  const auto before = chk::FLDPACIENT("202412", "S_TIP");
  // The second argument goes into the list as a field name. It differs from the one above but adds
  // one entry in both, so the sizes can be compared and the extra field from 202501 is SOC.
  const auto from = chk::FLDPACIENT("202501", "S_TIP2");
  EXPECT_EQ(from.size(), before.size() + 1);
  EXPECT_EQ(std::count(before.begin(), before.end(), "SOC"), 0);
  // The offset counts from zero, so SOC is the 33rd name. Its place is fixed here, as is that of
  // the first and last names.
  EXPECT_EQ(std::find(from.begin(), from.end(), "SOC") - from.begin(), 32);
  EXPECT_EQ(std::count(from.begin(), from.end(), "S_TIP2"), 1);
  EXPECT_EQ(from.front(), "NUMBER");
  EXPECT_EQ(from.back(), "NPR_DATE");
}

}  // namespace
