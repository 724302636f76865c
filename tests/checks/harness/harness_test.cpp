// tests/checks/harness/harness_test.cpp: the record tail and its lists, FERRDELETED, COMPAREFLD,
// the order trace of the service branch and of a foreign record, the list of steps not built and
// the counters of the sums pass.
#include <gtest/gtest.h>

#include <algorithm>

#include "checks/harness.hpp"
#include "checks/order.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::FieldValues;

namespace {

std::string cp(std::string_view v) { return std::string(v); }

// Registers fakes for the duration of a test and removes them after.
struct Fakes {
  // Holds names only, not the checks they may have replaced, so the destructor removes a name and
  // does not put an earlier check back.
  std::vector<std::string> names;
  // Adding a name again replaces its check and stores the name twice. The destructor then
  // unregisters it twice, so removing a name that is already gone has to be harmless.
  void add(const std::string& name, chk::CheckFn fn) {
    chk::registerCheck(name, std::move(fn));
    names.push_back(name);
  }
  // Runs also when a failed ASSERT leaves the test early, which keeps the registry and the list of
  // skipped rules from leaking into later tests.
  ~Fakes() {
    for (const auto& n : names) chk::unregisterCheck(n);
    chk::clearSkipped();
  }
};

// Returns v.size() when the name is absent. The tests rely on this: an index below trace.size()
// means the step was called, and one equal to it means it was not.
size_t indexOf(const std::vector<std::string>& v, const std::string& s) {
  return size_t(std::find(v.begin(), v.end(), s) - v.begin());
}

}  // namespace

// In mode 1 a removed record reaches list 1 only if at least one entry carries DELETED or the name
// held in CFLD_SANK as its third element. In mode 0 the tag does not matter.
TEST(RecordTail, RemovedRecordInModeOneIsRejectedOnlyForRemovalOrSanctionEntries) {
  struct Row {
    const char* name;
    const char* mode;
    std::string sankField;
    std::vector<rc::ErrEntry> entries;
    // Expected number of blocks in list 1, 0 or 1; it also decides whether MEK rows are expected.
    size_t list1Blocks;
    long nbrak;
  };
  // One tagged entry brings the whole record in: in the second row the untagged 75 is written
  // along with 517. The fifth row shows that SANK does not count while the field is SANK2.
  const std::vector<Row> rows = {
      {"untagged, mode 1", "1", "SANK", {{75, "(Place= 1, Purpose=X )", ""}}, 0, 0},
      {"tagged SANK, mode 1", "1", "SANK", {{75, "(a)", ""}, {517, "(b)", "SANK"}}, 1, 1},
      {"tagged DELETED, mode 1", "1", "SANK", {{75, "(a)", ""}, {9, "(c)", "DELETED"}}, 1, 1},
      {"tagged SANK2 in mode 1 with Sank2", "1", "SANK2", {{517, "(b)", "SANK2"}}, 1, 1},
      {"tagged SANK while SANK2 is the field", "1", "SANK2", {{517, "(b)", "SANK"}}, 0, 0},
      {"untagged, mode 0", "0", "SANK", {{75, "(a)", ""}}, 1, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new bench for each row starts the lists and totals from nothing, so the expected counts
    // are not running sums.
    CheckBench b;
    b.rcx.mode = row.mode;
    b.rcx.CFLD_SANK = row.sankField;
    auto& e = b.load({{{"DELETED", 5}}});
    b.rx.header = "#     1 G";
    // The entry, correction and warning lists are globals outside the bench. They are all set
    // here, because leftovers of an earlier row or test would add blocks of their own.
    rc::AERR = row.entries;
    rc::CERREDIT.clear();
    rc::CERRVARNING.clear();
    ASSERT_TRUE(chk::recordTail(e));
    EXPECT_EQ(b.writer.lists[0].size(), row.list1Blocks);
    EXPECT_EQ(b.totals.NBRAK, row.nbrak);
    // One MEK row is written per entry, not per record, and none when the record is left out of
    // list 1.
    EXPECT_EQ(b.writer.mekRows.size(), row.list1Blocks ? row.entries.size() : 0u);
    if (row.list1Blocks) {
      // A block is the header and then one line per entry, indented by eight spaces and joined by
      // CRLF, with code and detail but not the tag. List 1 gets no heading line, unlike lists 2
      // and 3 in the next test.
      std::string expect = "#     1 G";
      for (const auto& en : row.entries)
        expect += "\r\n        " + std::to_string(en.code) + " " + en.detail;
      EXPECT_EQ(b.writer.lists[0][0], expect);
    }
  }
}

TEST(RecordTail, CorrectionsAndWarningsGoToTheirListsAndCorrectedRecordsAreCounted) {
  CheckBench b;
  auto& e = b.load({{{"DELETED", 0}}, {{"DELETED", 0}}});
  // Two corrected records show that the heading is written once, before the first block, and that
  // NKOLEDIT rises once for each record.
  for (int i = 1; i <= 2; ++i) {
    b.goTo(i);
    rc::AERR.clear();
    rc::CERRVARNING.clear();
    rc::CERREDIT.clear();
    b.rx.header = "#     " + std::to_string(i);
    e.correction("Корректировка поля DOST ('1' -> '2')"_cp);
    ASSERT_TRUE(chk::recordTail(e));
  }
  // Without this clear the second record's correction would be written and counted again by the
  // next call. With it, that call carries the warning alone, still under the header of record 2.
  rc::CERREDIT.clear();
  e.warning("Подозрительная дата рождения"_cp);
  ASSERT_TRUE(chk::recordTail(e));
  ASSERT_EQ(b.writer.lists[2].size(), 3u);
  EXPECT_EQ(b.writer.lists[2][0], "HEADING 3");
  EXPECT_EQ(b.writer.lists[2][1],
            "#     1\r\n        " + cp("Корректировка поля DOST ('1' -> '2')"_cp));
  EXPECT_EQ(b.writer.lists[2][2].substr(0, 7), "#     2");
  EXPECT_EQ(b.totals.NKOLEDIT, 2);
  ASSERT_EQ(b.writer.lists[1].size(), 2u);
  EXPECT_EQ(b.writer.lists[1][0], "HEADING 2");
  EXPECT_EQ(b.writer.lists[1][1], "#     2\r\n        " + cp("Подозрительная дата рождения"_cp));
  EXPECT_TRUE(b.writer.lists[0].empty());
  EXPECT_EQ(b.totals.NBRAK, 0);
}

TEST(RecordTail, AFailedListWriteAbandons) {
  CheckBench b;
  auto& e = b.load({{{"DELETED", 0}}});
  // Makes writing to list 1 fail. The entry put into AERR below is needed so that recordTail has
  // something to write there.
  b.writer.failList = 1;
  rc::AERR = {{75, "", ""}};
  rc::CERREDIT.clear();
  rc::CERRVARNING.clear();
  EXPECT_FALSE(chk::recordTail(e));
}

TEST(CheckServices, CompareFieldsGivesOneEntryPerDifferingField) {
  CheckBench b;
  b.runCase({"three fields, two differ", nullptr,
             {{"FAMILY", cp("ПЕТРОВ"_cp)}, {"SEX", 1}, {"DATE", Date::fromYmd(2000, 2, 2)}},
             {}, nullptr,
             [](chk::CheckEnv& e) {
               // Names and expected values are matched by position. SEX is equal and gives
               // nothing; FAMILY and DATE each give a 920 entry whose third element is the field
               // name. The label a goes with the record's value and b with the value passed in.
               chk::COMPAREFLD(e, {"FAMILY", "SEX", "DATE"},
                               {cp("ИВАНОВ"_cp), 1, Date::fromYmd(2000, 2, 1)}, 920, "a", "b");
             },
             {{920, cp("(поле FAMILY, a - 'ПЕТРОВ', b - 'ИВАНОВ')"_cp), "FAMILY"},
              {920, cp("(поле DATE, a - '02.02.2000', b - '01.02.2000')"_cp), "DATE"}},
             "", "", {}});
}

TEST(CheckServices, RemovalTestReadsTheThirdElementOnly) {
  CheckBench b;
  auto& e = b.load({{}});
  // The tag must stand in the third element and match exactly: DELETED as the detail does not
  // count, and neither does DELETED with a trailing space.
  EXPECT_FALSE(chk::FERRDELETED(e, {{1, "DELETED", ""}}));
  EXPECT_TRUE(chk::FERRDELETED(e, {{1, "", "S_TIP"}}));
  EXPECT_FALSE(chk::FERRDELETED(e, {{1, "", "DELETED "}}));
}

TEST(CheckServices, PutsAreRecorded) {
  CheckBench b;
  // The last member of the case lists the expected writes, so the put is checked as a recorded
  // field and value.
  b.runCase({"one put", nullptr, {{"DOST", "1"}}, {}, nullptr,
             [](chk::CheckEnv& e) { e.rec.put("DOST", Value("2")); }, {}, "", "",
             {{"DOST", "2"}}});
}

namespace {

// A speciality rule stand-in that sets the parameter text and derives the flags.
void fakeSpeciality(Fakes& f, const std::string& param) {
  // param is captured by value because the registry keeps the function after this call returns.
  // The text must be set before deriveFlags, which reads the flags from it.
  f.add("RULE_SPECIALITY", [param](chk::CheckEnv& e, const chk::Args&) {
    e.rx.CPARAM_EX = param;
    chk::deriveFlags(e);
    return Value();
  });
  // Derives the month from the record itself: a DATE_VIPIS of 10 April 2024 gives 202404. The
  // order tests choose their date rules through this field.
  f.add("RULE_LOOKUP_DATE", [](chk::CheckEnv& e, const chk::Args&) {
    e.rx.DDATE_END = e.rec.date("DATE_VIPIS");
    e.rx.caseMonth = chk::yearMonth(e.rx.DDATE_END);
    e.rx.CYM2 = e.rx.caseMonth;
    return Value();
  });
}

}  // namespace

TEST(OrderTrace, EvacuationAmbulanceRecordCallsItsServiceBranch) {
  Fakes f;
  fakeSpeciality(f, "{EVAC=1}");
  CheckBench b;
  b.rcx.NVID = 4;
  b.rcx.CYEARMONTH = "202503";
  auto& e = b.load({{{"PLACE", 20}, {"USL_OK", 4}, {"DATE_VIPIS", Date::fromYmd(2025, 3, 3)}}});
  ASSERT_TRUE(chk::runRecordSteps(e));
  // The trace holds a call with its arguments, so the name looked up has to include the kind and
  // the month, here PCHVID_VME(2,202503).
  size_t a = indexOf(b.trace, "PMEDUS_ID6"), c = indexOf(b.trace, "PCHVID_VME(2," + e.rx.caseMonth + ")");
  // Proves that the first call was made at all; the next line then demands that nothing runs
  // between the two.
  ASSERT_LT(a, b.trace.size());
  EXPECT_EQ(c, a + 1);
  EXPECT_EQ(indexOf(b.trace, "PMEDUS_ID1"), b.trace.size());
}

// The same record is run with two dates: 10 April 2024 gives 2054 and 10 February 2024 gives 1627.
// Reading AERR[0] also fixes the order, as this entry has to come before those of later checks.
TEST(OrderTrace, DispensaryVisitWithAServiceListGetsTheDriverEntryThenItsKind) {
  Fakes f;
  fakeSpeciality(f, "{DN=2}");
  CheckBench b;
  b.rcx.NVID = 1;
  auto& e = b.load({{{"PLACE", 1}, {"USL_OK", 3}, {"MEDUS_ID", "A01.01.001"},
                     {"DATE_VIPIS", Date::fromYmd(2024, 4, 10)}}});
  ASSERT_TRUE(chk::runRecordSteps(e));
  ASSERT_FALSE(rc::AERR.empty());
  EXPECT_EQ(rc::AERR[0].code, 2054);
  EXPECT_EQ(rc::AERR[0].detail, "(MedUs_Id=A01.01.001)");
  EXPECT_LT(indexOf(b.trace, "PCHVID_VME(7," + e.rx.caseMonth + ")"), b.trace.size());
  // before March 2024 the polyclinic code is 1627
  auto& e2 = b.load({{{"PLACE", 1}, {"USL_OK", 3}, {"MEDUS_ID", "A01.01.001"},
                      {"DATE_VIPIS", Date::fromYmd(2024, 2, 10)}}});
  ASSERT_TRUE(chk::runRecordSteps(e2));
  ASSERT_FALSE(rc::AERR.empty());
  EXPECT_EQ(rc::AERR[0].code, 1627);
}

TEST(OrderTrace, AForeignRecordRunsNothingAfterItsBelongingAndIsNotCounted) {
  Fakes f;
  // Replaces the belonging rule so that the record is marked foreign without any dictionary.
  // Setting the flag is what has to stop the remaining steps.
  f.add("RULE_BELONGING", [](chk::CheckEnv& e, const chk::Args&) {
    e.add(203, "(Cod_Lpu=7)");
    e.rx.foreign = true;
    return Value();
  });
  CheckBench b;
  auto& e = b.load({{{"COD_LPU", 7}}});
  b.rx.header = "#     1";
  ASSERT_TRUE(chk::runRecordSteps(e));
  EXPECT_EQ(b.trace.back(), "RULE_BELONGING");
  // A foreign record has its own counter and stays out of NBRAK, yet it is still written to list 1
  // with its MEK row.
  EXPECT_EQ(b.totals.NBRAK, 0);
  EXPECT_EQ(b.totals.foreign, 1);
  ASSERT_EQ(b.writer.lists[0].size(), 1u);
  EXPECT_EQ(b.writer.mekRows.size(), 1u);
}

TEST(OrderTrace, TheRehabilitationFlagIsCheckedFromJuly2024OrInAJune2024Correction) {
  struct Case {
    const char* month;
    bool correction;
    bool checked;
  };
  // June 2024 appears twice because only there does the correction flag change the outcome; May is
  // before the limit, and July and later are checked without it.
  for (const Case& c : {Case{"202405", false, false}, Case{"202406", false, false},
                        Case{"202406", true, true}, Case{"202407", false, true},
                        Case{"202503", false, true}}) {
    // The trace must start empty for each month, or a PCHREAB call from an earlier case could be
    // found again.
    CheckBench b;
    b.rcx.NVID = 1;
    b.rcx.CYEARMONTH = c.month;
    b.rcx.LFILE_KORR = c.correction;
    auto& e = b.load({{{"PLACE", 1}, {"USL_OK", 3}, {"REAB", 1}}});
    ASSERT_TRUE(chk::runRecordSteps(e));
    EXPECT_EQ(indexOf(b.trace, "PCHREAB") < b.trace.size(), c.checked)
        << c.month << (c.correction ? " correction" : "");
  }
}

TEST(OrderTrace, EveryCallOfTheOrderIsInTheStepTable) {
  // A hospital KSG record and a polyclinic one walk most branches; every name traced must be a
  // name of the step table, so the list of steps not built is complete.
  CheckBench b;
  for (int nvid : {1, 2}) {
    b.rcx.NVID = nvid;
    auto& e = b.load({{{"PLACE", nvid == 2 ? 3 : 1}, {"USL_OK", nvid == 2 ? 1 : 3}}});
    // Set after load and by hand, as no rule is faked here to establish it.
    b.rx.periodValid = true;
    ASSERT_TRUE(chk::runRecordSteps(e));
    for (const auto& t : b.trace) {
      // Cuts the arguments off, so PCHVID_VME(2,202503) becomes PCHVID_VME. For a call without a
      // bracket, find gives npos and substr keeps the whole name.
      std::string name = t.substr(0, t.find('('));
      bool known = false;
      for (const auto& s : chk::orderOfSteps()) known = known || name == s.name;
      EXPECT_TRUE(known) << name;
    }
  }
}

TEST(NotBuilt, UnregisteredNamesAndSkippedRulesAreListedOnce) {
  Fakes f;
  auto before = chk::notBuiltChecks();
  // The test borrows a name from this list, so it needs at least one step that is still
  // unregistered; front() on an empty vector would be undefined.
  ASSERT_FALSE(before.empty());
  const std::string name = before.front();  // a step nobody registered yet
  EXPECT_EQ(std::count(before.begin(), before.end(), name), 1);
  // Registering even an empty fake takes the step off the list, since the list goes by what is
  // registered and not by what a check does.
  f.add(name, [](chk::CheckEnv&, const chk::Args&) { return Value(); });
  auto after = chk::notBuiltChecks();
  EXPECT_EQ(std::count(after.begin(), after.end(), name), 0);
  CheckBench b;
  auto& e = b.load({{}});
  // Skipped twice to show that the rule is listed once. The Fakes destructor clears it again
  // through clearSkipped.
  e.skipNotBuilt("RULE_X");
  e.skipNotBuilt("RULE_X");
  auto skipped = chk::notBuiltChecks();
  EXPECT_EQ(std::count(skipped.begin(), skipped.end(), "RULE_X"), 1);
  EXPECT_NE(chk::notBuiltText().find(", RULE_X"), std::string::npos);
}

TEST(SumsCounters, RemovedAndOverVolumeAndEarlierPeriodRecordsCount) {
  Fakes f;
  // Answers 2 only for PR_NOV 1 with DEL_PREV 0, which among these records is the third one alone;
  // for the others it gives 0.
  f.add("FPR_NOV", [](chk::CheckEnv& e, const chk::Args&) {
    return Value(e.rec.inum("PR_NOV") == 1 && e.rec.inum("DEL_PREV") == 0 ? 2 : 0);
  });
  CheckBench b;
  b.rcx.CYEARMONTH = "202503";
  // One bench is kept throughout, so the totals are running sums: ADELETED[0] is 1 after the first
  // record and 2 after the third.
  auto& e = b.load({{{"DELETED", 3}, {"DATE_VIPIS", Date::fromYmd(2025, 3, 5)}},
                    {{"DELETED", 5}, {"DATE_VIPIS", Date::fromYmd(2025, 3, 5)}},
                    {{"DELETED", 3}, {"PR_NOV", 1}, {"DATE_VIPIS", Date::fromYmd(2025, 2, 5)}},
                    {{"OBR_VIS", 1}, {"DATE_VIPIS", Date::fromYmd(2025, 3, 5)}}});
  b.goTo(1);
  chk::PCALOK(e, std::string("1"));
  EXPECT_EQ(b.totals.ADELETED[0], 1);
  b.goTo(2);
  chk::PCALBRAK(e, std::string("1"));
  // The rejected record with DELETED 5 is counted at index 1, while the accepted ones with DELETED
  // 3 go to index 0 of ADELETED.
  EXPECT_EQ(b.totals.ABRAKDELETED[0], 0);
  EXPECT_EQ(b.totals.ABRAKDELETED[1], 1);
  b.goTo(3);
  chk::PCALOK(e, std::string("1"));
  EXPECT_EQ(b.totals.AFIX_NAT[2], 1);
  EXPECT_EQ(b.totals.ADELETED[0], 2);
  EXPECT_EQ(b.totals.ADELETED[2], 1);
  b.goTo(4);
  chk::PCALOK(e, std::string("1"));
  EXPECT_EQ(b.totals.NOBR, 1);
  // Records 1, 3 and 4 went through PCALOK and record 2 through PCALBRAK, hence 3 and 1.
  EXPECT_EQ(b.totals.NOK, 3);
  EXPECT_EQ(b.totals.NBRAK, 1);
}

TEST(RecordTail, AForeignRemovedRecordInModeOneIsWrittenNowhere) {
  // Mode 1 drops this record from list 1 because it is removed and its 203 entry has no tag; mode
  // 0 writes it. The foreign counter rises in both modes, so it does not depend on the writing.
  for (const char* mode : {"1", "0"}) {
    SCOPED_TRACE(mode);
    CheckBench b;
    b.rcx.mode = mode;
    auto& e = b.load({{{"DELETED", 5}, {"COD_LPU", 7}}});
    b.rx.header = "#     1";
    rc::AERR = {{203, "(Cod_Lpu=   7)", ""}};
    ASSERT_TRUE(chk::writeForeign(e));
    EXPECT_EQ(b.writer.lists[0].size(), std::string(mode) == "1" ? 0u : 1u);
    EXPECT_EQ(b.totals.foreign, 1);
    EXPECT_EQ(b.totals.NBRAK, 0);
  }
}

// The record's flags from its speciality's parameter text, by kind of file and place; a dialysis
// speciality writes the dialysis kind and, with "{DETAIL=3}", the service mark.
TEST(SpecialityFlags, FromTheParameterText) {
  struct Case {
    const char* what;
    int nvid, place, detail;
    const char* month;
    const char* param;
    std::vector<std::string> flags;  // the flags set, in the order below
    FieldValues writes;
  };
  // Several rows differ by one input to pin a single condition. {DN=3} sets LDN3 in 202505 but not
  // in 202504, nor with {DETAIL=1}. {DIAL=1} in a polyclinic file sets both dialysis flags at
  // place 1, only LDIAL at place 6 and nothing at place 7, where no field is written either.
  const std::vector<Case> cases = {
      {"consultation flags at place 1", 1, 1, 0, "202503", "{CZ=1}{KDC=1}{VB=2}{NEOTLOG=1}",
       {"consult", "LKDC", "inHospConsult", "LNEOTLOG"}, {}},
      {"consultation flags at place 2", 1, 2, 0, "202503", "{CZ=1}{EKO_STEP=5}",
       {"consult", "LEKO_STEP5"}, {}},
      {"no consultation flags at home", 1, 3, 0, "202503", "{CZ=1}{KDC=1}{NEOTLOG=1}", {}, {}},
      {"no consultation flags in a hospital file", 2, 1, 0, "202503", "{CZ=1}", {}, {}},
      {"dispensary groups from May 2025 only without a service mark", 1, 1, 0, "202505", "{DN=3}",
       {"LDN3"}, {}},
      {"dispensary group 3 before May 2025", 1, 1, 0, "202504", "{DN=3}", {}, {}},
      {"dispensary group 3 with a service mark", 1, 1, 0, "202505", "{DN=3}{DETAIL=1}", {}, {}},
      {"a centre in a paraclinic file", 3, 4, 0, "202503", "{CAOP=1}", {"centre"}, {}},
      {"no centre in an ambulance file", 4, 1, 0, "202503", "{CAOP=1}", {}, {}},
      {"tele-consultation of an ambulance file", 4, 1, 0, "202503", "{TLT=1}", {"LTLT"}, {}},
      {"evacuation of an ambulance file", 4, 1, 0, "202503", "{EVAC=1}", {"LEVAC"}, {}},
      {"no tele-consultation in a polyclinic file", 1, 1, 0, "202503", "{TLT=1}{EVAC=1}", {}, {}},
      {"telemedicine", 1, 1, 0, "202503", "{TELE=1}", {"tele"}, {}},
      {"rehabilitation 2 is no telemedicine", 1, 1, 0, "202503", "{TELE=1}{REABIL=2}",
       {"LREABIL2", "LREABIL"}, {}},
      {"haemodialysis service of a hospital", 2, 5, 0, "202503", "{DIAL=1}{DETAIL=3}", {"LDIAL"},
       {{"DIAL", 1}, {"DETAIL", 3}}},
      {"peritoneal dialysis bed of a hospital", 2, 5, 0, "202503", "{DIAL=2}", {"LDIAL"},
       {{"DIAL", 2}}},
      {"a dialysis case of a hospital speciality of group 0", 2, 5, 0, "202503", "{DIAL=1}{KPG=0}",
       {"LDIAL", "LDIALSLUCH"}, {{"DIAL", 1}}},
      {"a dialysis case at polyclinic place 1", 1, 1, 0, "202503", "{DIAL=1}", {"LDIAL", "LDIALSLUCH"},
       {{"DIAL", 1}}},
      {"a dialysis day stay of a polyclinic", 1, 6, 0, "202503", "{DIAL=1}", {"LDIAL"}, {{"DIAL", 1}}},
      {"no dialysis at polyclinic place 7", 1, 7, 0, "202503", "{DIAL=1}{DETAIL=3}", {}, {}},
  };
  using Flag = std::pair<const char*, bool chk::RecordContext::*>;
  // The flags found are collected in the order of this table and compared as a vector, so each
  // case must list its flags in the same order. A flag missing from the table is not checked, even
  // if it is set.
  const Flag names[] = {{"consult", &chk::RecordContext::consult},
                        {"LKDC", &chk::RecordContext::LKDC},
                        {"inHospConsult", &chk::RecordContext::inHospConsult},
                        {"LNEOTLOG", &chk::RecordContext::LNEOTLOG},
                        {"LEKO_STEP5", &chk::RecordContext::LEKO_STEP5},
                        {"LDN3", &chk::RecordContext::LDN3},
                        {"centre", &chk::RecordContext::centre},
                        {"LTLT", &chk::RecordContext::LTLT},
                        {"LEVAC", &chk::RecordContext::LEVAC},
                        {"tele", &chk::RecordContext::tele},
                        {"LREABIL2", &chk::RecordContext::LREABIL2},
                        {"LREABIL", &chk::RecordContext::LREABIL},
                        {"LDIAL", &chk::RecordContext::LDIAL},
                        {"LDIALSLUCH", &chk::RecordContext::LDIALSLUCH}};
  // Shared by the cases, so a flag left over from one case would show up as an extra name in the
  // next.
  CheckBench b;
  for (const Case& c : cases) {
    b.runCase({c.what,
               [&](chk::ReceiveContext& r) {
                 r.NVID = c.nvid;
                 r.CYEARMONTH = c.month;
               },
               {{"PLACE", c.place}, {"DETAIL", c.detail}},
               {},
               nullptr,
               [&](chk::CheckEnv& e) {
                 // deriveFlags works from this text, so it is set first; the file kind and month
                 // come from the setup function above, the place and service mark from the record.
                 e.rx.CPARAM_EX = c.param;
                 chk::deriveFlags(e);
                 std::vector<std::string> set;
                 for (const auto& [name, member] : names)
                   if (e.rx.*member) set.push_back(name);
                 EXPECT_EQ(set, c.flags);
               },
               {},
               "",
               "",
               c.writes});
  }
}

// The typed reads of the current record for every type of field and a missing one: the text as
// stored and right-trimmed, the number, the date; a field of another type reads as the empty
// value of the asked type, exactly as the record's value read through `get` does.
TEST(CurrentRecord, TypedReadsOfEveryFieldType) {
  // The field widths matter for the expected texts: a C field comes back padded to its full
  // length, so FAM has 12 characters and an empty KOD has four spaces.
  plat::dbf::Structure fields{{"FAM", 'C', 12, 0}, {"KOD", 'C', 4, 0}, {"SUM", 'N', 12, 2},
                              {"KOL", 'N', 3, 0}, {"DATE_1", 'D', 8, 0}, {"OK", 'L', 1, 0},
                              {"N_REC", 'N', 7, 0}};
  CheckBench b(fields);
  chk::CheckEnv& e = b.load({{{"FAM", Value(" Ёлкин"_cp)},
                              {"KOD", Value("")},
                              {"SUM", Value(-1234.5)},
                              {"KOL", Value(7)},
                              {"DATE_1", Value(Date::fromYmd(2025, 4, 30))},
                              {"OK", Value(true)}}});
  // Only trailing spaces are trimmed, so the leading one in FAM stays. The last two rows cover a
  // name that is not in the structure, which reads as empty values, and a lower-case name, which
  // finds the same field.
  struct Case {
    const char* field;
    std::string text, trim;
    double num;
    Date date;
  } cases[] = {
      {"FAM", std::string(" Ёлкин      "_cp), std::string(" Ёлкин"_cp), 0, Date()},
      {"KOD", "    ", "", 0, Date()},
      {"SUM", "", "", -1234.5, Date()},
      {"KOL", "", "", 7, Date()},
      {"DATE_1", "", "", 0, Date::fromYmd(2025, 4, 30)},
      {"OK", "", "", 0, Date()},
      {"NOPE", "", "", 0, Date()},
      {"fam", std::string(" Ёлкин      "_cp), std::string(" Ёлкин"_cp), 0, Date()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(e.rec.text(c.field), c.text);
    EXPECT_EQ(e.rec.trim(c.field), c.trim);
    EXPECT_EQ(e.rec.num(c.field), c.num);
    // The whole number is cut towards zero, as int() does: -1234.5 reads as -1234.
    EXPECT_EQ(e.rec.inum(c.field), int(c.num));
    EXPECT_EQ(e.rec.date(c.field), c.date);
    const Value v = e.rec.get(c.field);
    EXPECT_EQ(e.rec.text(c.field), v.text());
    EXPECT_EQ(e.rec.num(c.field), v.number());
    EXPECT_EQ(e.rec.date(c.field), v.date());
  }
}

// Calls by name reach the check registered under that name now, with the arguments in their
// order: by a literal, by a buffer that later holds another name at the same address, after the
// check is replaced and after it is removed (then nil).
TEST(CheckCalls, ByNameWithArgumentsInOrderAcrossReplacements) {
  CheckBench b;
  chk::CheckEnv& e = b.load({{}});
  Fakes f;
  // Builds its answer from the arguments it receives, so a lost or swapped argument changes the
  // text.
  f.add("FAKE_ONE", [](chk::CheckEnv&, const chk::Args& a) {
    std::string t = "one";
    for (const Value& v : a) t += ":" + chk::showValue(v);
    return Value(t);
  });
  f.add("FAKE_TWO", [](chk::CheckEnv&, const chk::Args& a) { return Value("two" + std::to_string(a.size())); });
  // The second round repeats each call after the other name has been used in between, which would
  // show a lookup that sticks to the wrong check.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(e.call("FAKE_ONE", {Value(1), Value("b"), Value(Date::fromYmd(2025, 1, 2))}).text(),
              "one:1:b:02.01.2025");
    EXPECT_EQ(e.call("FAKE_TWO").text(), "two0");
  }
  std::string name = "FAKE_ONE";
  EXPECT_EQ(e.call(name, {Value(5)}).text(), "one:5");
  // Three characters are replaced by three after the five of FAKE_, so the length stays the same
  // and the string is not reallocated. A lookup remembered by address alone would still reach
  // FAKE_ONE here.
  name.replace(5, 3, "TWO");  // same buffer, another name
  EXPECT_EQ(e.call(name, {Value(5)}).text(), "two1");
  name = "FAKE_TWX";
  EXPECT_TRUE(e.call(name).isNil());
  // The call below must reach the new function although the old one was already called under this
  // name.
  f.add("FAKE_TWO", [](chk::CheckEnv&, const chk::Args&) { return Value("replaced"); });
  EXPECT_EQ(e.call("FAKE_TWO").text(), "replaced");
  // Removed by hand while the name is still held in f, whose destructor will unregister it again.
  // The last call shows that the other check is unaffected.
  chk::unregisterCheck("FAKE_TWO");
  EXPECT_TRUE(e.call("FAKE_TWO").isNil());
  EXPECT_EQ(e.call("FAKE_ONE").text(), "one");
}
