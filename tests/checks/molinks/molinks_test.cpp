// tests/checks/molinks/molinks_test.cpp: the MO checks of a record on a case bench of receive month
// 202503 (MO 1; MO 2 for beds) over the demo's reference tables: the place of care, the MO sent
// to, the referral, the outside specialist, the department, the attachment, the structural unit,
// the licence check with its findings, and the temporary copy of the licences.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "checks/molinks.hpp"
#include "framework/msgbox.hpp"
#include "platform/console/headless.hpp"
#include "platform/text/literal.hpp"
#include "startup/globals.hpp"
#include "startup/install.hpp"
#include "startup/lookups.hpp"
#include "tests/recvcore/fixture.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;

namespace {

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }
std::string S(std::string_view s) { return std::string(s); }

// Each test gets a bench of its own with the reference tables written as DBF files in the bench's
// directory. The checks are called by name, against a record, a receive kind and an end date
// chosen by the case.
class MoLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The home region is a setting of the whole process, not of the bench, so TearDown has to
    // clear it again. It makes codes such as 560001 local and 770001 foreign.
    su::setHomeRegion("56");
    demo("LPU", "DAT/LPU.csv");
    demo("LPUHIST", "DAT/LPUHIST.csv");
    demo("PLACE", "DAT/PLACE.csv");
    demo("SPECIAL", "DAT/SPECIAL.csv");
    demo("V009", "ECO/V009.csv");
    demo("F038", "ECO/F038.csv");
    demo("EXCLIST", "DAT/EXCLIST.csv");
    demo("PROTD", "DAT/PROTD.csv");
    // the demo's departments and a department of MO 2 that closed at the end of 2024; the
    // federal register with an MO of another region
    demo("OTD", "DAT/OTD.csv", {"2,11,Closed,20200101,20241231"});
    // This row is what lets NPR_MO=770001 be found in the register, so that the referral case
    // reaches the rule on the date instead of failing on an unknown code.
    demo("F032", "ECO/F032.csv", {"1.2.643.5.1.13.9,770001,Other region,20100101,"});
    // MO 1's licence of the blood count from the 10th of March only
    demo("LICENZ", "DAT/LICENZ.csv");
    // The purpose and the end date are left empty. Research on 5 March therefore falls before the
    // licence and research on 12 March within it.
    tlic({"1,1801,,20250310,,0,,"});
  }
  // The demo table `csv` (and extra UTF-8 rows in its column order) as the dictionary entry
  // `alias` with its indexes, open under its work-area alias.
  void demo(const std::string& alias, const std::string& csv, std::vector<std::string> extra = {}) {
    // Extra rows are appended as text, so the demo CSV has to end with a line break; otherwise the
    // first extra row would run into the last one of the file.
    std::string text = rctest::readSource("data/demo/" + csv);
    for (const auto& r : extra) text += r + "\n";
    // The dictionary may give a table a work-area alias different from its entry name. The checks
    // look tables up by that alias, so it is preferred whenever it is set.
    open(alias, text, rctest::entry(alias).myalias.empty() ? alias : rctest::entry(alias).myalias);
  }
  void open(const std::string& alias, const std::string& csvText, const std::string& as,
            const std::vector<std::string>& keys = {}) {
    // Frees the alias before the file is written again. This matters when a table is opened a
    // second time in one test, as the licence test does with TLIC.
    b_.ws().close(as);
    const auto table = su::install::parseCsv(csvText, alias);
    const std::string path = b_.dir().path(as + ".DBF");
    su::install::writeTable(table, path, alias);
    std::vector<std::string> indexes;
    // The keys come from the dictionary entry unless the caller passes its own. TLIC needs that,
    // since it borrows the LICENZ entry but has a different index.
    const auto& k = keys.empty() ? rctest::entry(alias).keys : keys;
    // Creates one index file for each key in the order of the dictionary, numbered from 1:
    // LPU1.NTX, LPU2.NTX and so on. The order must be kept, because code that selects an index by
    // number counts on it.
    for (size_t i = 0; i < k.size(); ++i) {
      indexes.push_back(b_.dir().path(as + std::to_string(i + 1) + ".NTX"));
      dbtest::makeIndex(path, k[i], indexes.back());
    }
    // In a helper, a failed ASSERT leaves only this function; the test goes on and shows further
    // failures, so the first message is the one to read.
    ASSERT_TRUE(b_.ws().use(as, path, plat::db::OpenMode::Shared, indexes));
  }
  // The temporary licence copy of the receive's MO, as PCRTLIC leaves it.
  void tlic(const std::vector<std::string>& rows) {
    // The header gives name, type, width and decimals of each column. With no rows given it is
    // still a complete table, which is how a receive without a single licence is set up.
    std::string text = "NPPLPU:N:4:0,NPPDOCTOR:N:4:0,PURPOSE:C:2,DTBEGIN:D,DTEND:D,NPPOPER:N:3:0,"
                       "DATEZAP:D,TIMEZAP:C:8\n";
    for (const auto& r : rows) text += r + "\n";
    // DTOS writes a date as yyyymmdd, so within one speciality and purpose the text order of the
    // key is also the order of the begin dates.
    open("LICENZ", text, "TLIC", {"STR(NppDoctor)+Purpose+DTOS(DtBegin)"});
  }

  // A visit of MO 1 on 12.03.2025 and a round-the-clock bed of MO 2.
  static FieldValues visit(FieldValues extra) {
    // A sound record, so that a case states only the field it spoils and any entry can be traced
    // to it.
    FieldValues r = {{"COD_LPU", 1},  {"PLACE", 1},          {"PURPOSE", S("Л "_cp)},
                     {"COD_SPEC", 1001}, {"USL_OK", 3},      {"FOR_POM", 3},
                     {"RSLT", 1},     {"DATE", d(1980, 1, 1)}, {"DATE_BEG", d(2025, 3, 12)},
                     {"DATE_END", d(2025, 3, 12)},           {"DATE_POST", d(2025, 3, 12)}};
    return with(r, extra);
  }
  static FieldValues bed(FieldValues extra) {
    // Sound as well, with a referral from 560001 dated on the day of admission and with department
    // 201, which fits the speciality 1120.
    FieldValues r = {{"COD_LPU", 2},  {"PLACE", 5},           {"PURPOSE", S("К "_cp)},
                     {"COD_SPEC", 1120}, {"USL_OK", 1},       {"FOR_POM", 3},
                     {"RSLT", 1},     {"DATE", d(1980, 1, 1)}, {"DATE_BEG", d(2025, 3, 3)},
                     {"DATE_END", d(2025, 3, 10)},           {"DATE_POST", d(2025, 3, 3)},
                     {"NPR_MO", "560001"}, {"NPR_DATE", d(2025, 3, 3)}, {"PODR", 201}};
    return with(r, extra);
  }
  // Replaces a field that is already there and appends it only if it is new, so a record holds
  // each name once. Passing PLACE=99 changes the 1 of the base visit and does not add a second
  // PLACE.
  static FieldValues with(FieldValues r, const FieldValues& extra) {
    for (const auto& [f, v] : extra) {
      bool set = false;
      for (auto& [g, w] : r)
        if (g == f) w = v, set = true;
      if (!set) r.emplace_back(f, v);
    }
    return r;
  }
  // The receive's MO has to agree with COD_LPU of the record: the default 1 suits visit(), while
  // the cases with bed() pass 2 for both values.
  static std::function<void(chk::ReceiveContext&)> kind(int nvid, int mo = 1) {
    return [=](chk::ReceiveContext& r) {
      r.NVID = nvid;
      r.mo = mo;
    };
  }
  // Sets the end date together with the month derived from it, so the two cannot disagree: 12
  // March 2025 becomes 20250312, whose first six characters are 202503.
  static std::function<void(chk::RecordContext&)> endsOn(Date end) {
    return [=](chk::RecordContext& x) {
      x.DDATE_END = end;
      x.CYM2 = end.dtos().substr(0, 6);
    };
  }
  // Calls a check through the environment by its name. The arguments are copied into the closure,
  // since the case runs after the table has been built.
  static std::function<void(chk::CheckEnv&)> call(const char* name, chk::Args a = {}) {
    return [=](chk::CheckEnv& e) { e.call(name, a); };
  }
  // Runs even when a test has failed, so the region does not reach the tests of other fixtures.
  void TearDown() override { su::setHomeRegion(""); }
  CheckBench b_;
};

// The place is compared with the kind of receive, the speciality and the purpose. The pair 58 and
// 57 covers one rule from both sides: a ward bed at place 14, and a reanimation speciality at
// place 5. In 1702 the Funicum values of the two tables disagree, 4 for the place and 1 for the
// speciality.
TEST_F(MoLinks, PlaceOfCare) {
  const std::vector<CheckCase> cases = {
      {"a place the table lacks", kind(1), visit({{"PLACE", 99}}), {}, endsOn(d(2025, 3, 12)),
       call("FCHECKPLAC"), {{53, "(Place=99)"}}},
      {"a round-the-clock place on a polyclinic file", kind(1), visit({{"PLACE", 5}}), {},
       endsOn(d(2025, 3, 12)), call("FCHECKPLAC"),
       {{54, S("(Place= 5 'Круглосуточный стационар')"_cp)}}},
      {"a polyclinic speciality on a bed", kind(2, 2), bed({{"COD_SPEC", 1001}}), {},
       endsOn(d(2025, 3, 10)), call("FCHECKPLAC"),
       {{1702, S("(Place= 5 'Круглосуточный стационар', в Place.dbf поле Funicum=4, в Special.dbf "
                 "поле Funicum=1)"_cp)}}},
      {"a ward bed without reanimation at place 14", kind(2, 2), bed({{"PLACE", 14}}), {},
       endsOn(d(2025, 3, 10)), call("FCHECKPLAC"),
       {{58, S("(Place=14 'Реанимация', Purpose=К)"_cp)}}},
      {"a reanimation bed at a ward", kind(2, 2), bed({{"COD_SPEC", 1410}}), {},
       endsOn(d(2025, 3, 10)), call("FCHECKPLAC"),
       {{57, S("(Place= 5 'Круглосуточный стационар', Purpose=К)"_cp)}}},
      {"a visit at its place", kind(1), visit({}), {}, endsOn(d(2025, 3, 12)), call("FCHECKPLAC"),
       {}},
  };
  for (const auto& c : cases) b_.runCase(c);
  // a fault clears the place's validity for the checks after it
  b_.runCase({"the flag", kind(1), visit({{"PLACE", 99}}), {}, endsOn(d(2025, 3, 12)),
              [](chk::CheckEnv& e) {
                // The result and the flag are read inside the call, where the record context of
                // this very run is at hand.
                EXPECT_FALSE(e.call("FCHECKPLAC").logical());
                EXPECT_FALSE(e.rx.placeValid);
              },
              {{53, "(Place=99)"}}});
}

// LPU_TO is required with RSLT=2 and refused with RSLT=1. A transfer without it gives 745; a wrong
// value gives 746 with the reason in the text: the own MO (2), a territory (10) or a number not in
// LPU (999). The value -1 stands for an MO of another region and passes without a lookup fault.
TEST_F(MoLinks, TheMoThePatientWasSentTo) {
  const std::vector<CheckCase> cases = {
      {"a transfer to an MO of another region", kind(2, 2), bed({{"RSLT", 2}, {"LPU_TO", -1}}),
       {}, endsOn(d(2025, 3, 10)), call("PCHLPU_TO"), {}},
      {"a transfer to the MO itself", kind(2, 2), bed({{"RSLT", 2}, {"LPU_TO", 2}}), {},
       endsOn(d(2025, 3, 10)), call("PCHLPU_TO"),
       {{746, S("указан код МО, оказавшей МП (Lpu_To=   2)"_cp)}}},
      {"a transfer to a territory", kind(2, 2), bed({{"RSLT", 2}, {"LPU_TO", 10}}), {},
       endsOn(d(2025, 3, 10)), call("PCHLPU_TO"),
       {{746, S("указан код территории (Lpu_To=  10)"_cp)}}},
      {"a transfer to no MO", kind(2, 2), bed({{"RSLT", 2}, {"LPU_TO", 999}}), {},
       endsOn(d(2025, 3, 10)), call("PCHLPU_TO"),
       {{746, S("код МО не найден в справочнике LPU.DBF (Lpu_To= 999)"_cp)}}},
      {"a transfer without the MO", kind(2, 2), bed({{"RSLT", 2}}), {}, endsOn(d(2025, 3, 10)),
       call("PCHLPU_TO"), {{745, "(Lpu_To=   0)"}}},
      {"a visit naming an MO", kind(1), visit({{"LPU_TO", 2}}), {}, endsOn(d(2025, 3, 12)),
       call("PCHLPU_TO"), {{744, S("(Rslt=  1 - \"Лечение завершено\") (Lpu_To=   2)"_cp)}}},
  };
  for (const auto& c : cases) b_.runCase(c);
}

TEST_F(MoLinks, ReferralsAndOutsideSpecialists) {
  // The two checks run one after the other on the same record, in this order: the first turns
  // NPR_MO into LPU_FROM, and the second judges the date of that referral.
  auto referral = [](chk::CheckEnv& e) {
    e.call("PCHNPR_MO");
    e.call("PCHNPR_DATE");
  };
  // The last column lists field values the record must hold afterwards, because these checks also
  // write. NPR_MO 560001 has to leave LPU_FROM=1 and 770001 has to leave -1. On the component
  // record the own MO in LPU_REF is no error: the field is set to 0 and the change goes into the
  // expected message text. A referral of 4 March for an admission on 3 March gives 1585.
  const std::vector<CheckCase> cases = {
      {"an MO of another region without a date", kind(1), visit({{"NPR_MO", "770001"}}), {},
       endsOn(d(2025, 3, 12)), referral,
       {{1141, "(Npr_Date=  .  .    ) (Npr_MO=770001)"}}, "", "", {{"LPU_FROM", -1}}},
      {"a planned stay without a referral", kind(2, 2), bed({{"NPR_MO", ""}, {"NPR_DATE", Date()}}),
       {}, endsOn(d(2025, 3, 10)), referral, {{1473, "(Npr_MO='')  (For_Pom=3)"}}},
      {"a planned stay referred by the polyclinic", kind(2, 2), bed({}), {},
       endsOn(d(2025, 3, 10)), referral, {}, "", "", {{"LPU_FROM", 1}}},
      {"a code the register lacks", kind(1), visit({{"NPR_MO", "569999"}}), {},
       endsOn(d(2025, 3, 12)), call("PCHNPR_MO"), {{1915, "(Npr_MO='569999') "}}},
      {"a referral after the admission", kind(2, 2), bed({{"NPR_DATE", d(2025, 3, 4)}}), {},
       endsOn(d(2025, 3, 10)), call("PCHNPR_DATE"),
       {{1585, "(Npr_Date=04.03.2025)  (Date_Post=03.03.2025)"}}},
      {"the own MO on a component record", kind(1),
       visit({{"DISP_TYP", 1}, {"DETAIL", 1}, {"LPU_REF", 1}}), {}, endsOn(d(2025, 3, 12)),
       call("PCHLPU_REF"), {},
       S("\r\n        Очищено поле LPU_REF (было Lpu_Ref=   1), т.к. в записях, отражающих осмотры "
         "специалистов по диспансеризации и мед.осмотрам, поле заполняется только в случае "
         "привлечения специалиста из другой МО."_cp),
       "", {{"LPU_REF", 0}}},
      {"an outside specialist on an ordinary visit", kind(1), visit({{"LPU_REF", 2}}), {},
       endsOn(d(2025, 3, 12)), call("PCHLPU_REF"), {{1556, "(Lpu_Ref=   2)"}}},
  };
  for (const auto& c : cases) b_.runCase(c);
}

TEST_F(MoLinks, DepartmentsAttachmentAndStructuralUnits) {
  // A batch receive with a given mode. Only LAUTO and the mode differ from kind(1), so the
  // attachment cases show the influence of those two alone.
  auto batch = [](const char* mode) {
    return [=](chk::ReceiveContext& r) {
      r.NVID = 1;
      r.mo = 1;
      r.LAUTO = true;
      r.mode = mode;
    };
  };
  // Moves the receive to May 2025 for the structural unit cases, whose end dates are moved to May
  // as well so that receive and record agree.
  auto may = [](chk::ReceiveContext& r) {
    r.mo = 1;
    r.CYEARMONTH = "202505";
  };
  // The same arguments go to each attachment case, which leaves the mode and the ATTACH value as
  // the only differences. The date is the last day of the receive month.
  const chk::Args attach = {Value(57.0), Value(d(2025, 3, 31))};
  // The attachment to territory 10 is reported as 240 only in batch mode 0; interactively and in
  // mode 5 the same record passes. Department 11 is the extra row that ended on 31.12.2024, so a
  // stay in March 2025 gives 1450. The foreign unit is found through its owner: F038 gives the
  // UIDMO, F032 turns that into 560002, and this is not MO 1, hence 2270.
  const std::vector<CheckCase> cases = {
      {"a bed without a department", kind(2, 2), bed({{"PODR", 0}}), {}, endsOn(d(2025, 3, 10)),
       call("PCHPODR", {"202503"}), {{1453, "(Podr=   0)"}}},
      {"a department that closed", kind(2, 2), bed({{"PODR", 11}}), {}, endsOn(d(2025, 3, 10)),
       call("PCHPODR", {"202503"}),
       {{1450, S("(Podr=  11) (период действия отделения с 01.01.2020 по 31.12.2024)"_cp)}}},
      {"a department of another profile", kind(2, 2), bed({{"PODR", 202}}), {},
       endsOn(d(2025, 3, 10)), call("PCHPODR", {"202503"}),
       {{1451, "(Podr= 202), (IdK_Pr= 97, TypeD=0)"}}},
      {"the department of the profile", kind(2, 2), bed({}), {}, endsOn(d(2025, 3, 10)),
       call("PCHPODR", {"202503"}), {}},
      {"an attachment to a territory in batch mode 0", batch("0"), visit({{"ATTACH", 10}}), {},
       endsOn(d(2025, 3, 12)), call("PCHATTACH", attach), {{240, "(Attach=  10)"}}},
      {"the same interactively", kind(1), visit({{"ATTACH", 10}}), {}, endsOn(d(2025, 3, 12)),
       call("PCHATTACH", attach), {}},
      {"the same in mode 5", batch("5"), visit({{"ATTACH", 10}}), {}, endsOn(d(2025, 3, 12)),
       call("PCHATTACH", attach), {}},
      {"an attachment to an MO that is no fund-holder", batch("0"), visit({{"ATTACH", 2}}), {},
       endsOn(d(2025, 3, 12)), call("PCHATTACH", attach),
       {{115, S("(Attach=   2, ГБУЗ \"Городская клиническая больница № 2 г. Северогорска\", г. "
                "Северогорск)"_cp)}}},
      {"no structural unit in May", may, visit({}), {}, endsOn(d(2025, 5, 12)),
       call("PCHUIDSPMO"), {{2271, ""}}},
      {"an unknown structural unit", may, visit({{"UIDSPMO", "U9"}}), {}, endsOn(d(2025, 5, 12)),
       call("PCHUIDSPMO"), {{2268, "(UIDSPMO=U9)"}}},
      {"a unit of another MO", may, visit({{"UIDSPMO", "1.2.643.5.1.13.2.1"}}), {},
       endsOn(d(2025, 5, 12)), call("PCHUIDSPMO"),
       {{2270, "(UIDSPMO=1.2.643.5.1.13.2.1, F038->UIDMO=1.2.643.5.1.13.2, F032->MCOD=560002)"}}},
      {"the MO's own unit", may, visit({{"UIDSPMO", "1.2.643.5.1.13.1.1"}}), {},
       endsOn(d(2025, 5, 12)), call("PCHUIDSPMO"), {}},
  };
  for (const auto& c : cases) b_.runCase(c);
}

// Follows both results of the licence check: the entry for the record, and the finding collected
// in the totals of the receive, which outlives the single case.
TEST_F(MoLinks, LicencesAndTheirFindings) {
  // Begin and end fall on the same day, so the research lies wholly before or wholly after the
  // start of the licence on 10 March.
  auto research = [](Date end) {
    return visit({{"PLACE", 10}, {"PURPOSE", "18"}, {"COD_SPEC", 1801}, {"DATE_BEG", end},
                  {"DATE_END", end}});
  };
  // The licence has no end date, so the period in the text is closed with the last day of the
  // month: from 10.03.2025 to 31.03.2025.
  const std::string blood =
      S("Общий (клинический) анализ крови(взр) (код 1801), Март, 2025 (разрешено с 10.03.2025 по "
        "31.03.2025)"_cp);
  b_.runCase({"a research before its licence begins", kind(3), research(d(2025, 3, 5)), {},
              endsOn(d(2025, 3, 5)), call("CHLICENZ"), {{1778, ""}}});
  b_.runCase({"the same research after it", kind(3), research(d(2025, 3, 12)), {},
              endsOn(d(2025, 3, 12)), call("CHLICENZ"), {}});
  // The count is still 1 after the second research, so the permitted one left no finding. ASSERT
  // is used because the next lines index into the list.
  ASSERT_EQ(b_.totals.licenceFindings.items().size(), 1u);
  EXPECT_EQ(b_.totals.licenceFindings.items()[0].items()[1].text(), blood);
  EXPECT_EQ(b_.totals.licenceFindings.items()[0].items()[2].number(), 5);

  // A KSG bed of MO 2 without a licence row: 1777, the text as the detail on the
  // inter-territorial road, one finding however often it is met.
  b_.totals = chk::ReceiveTotals{};
  // Replaces the table with an empty one. No licence at all gives 1777, while a licence that
  // exists but has not begun gives 1778.
  tlic({});
  const std::string beds = S("Терапевтические койки(взр) (код 1120), КС, Март, 2025"_cp);
  // Sets LKSG, which endsOn does not do, and is therefore used in its place for the bed cases.
  auto ksg = [](chk::RecordContext& x) {
    x.DDATE_END = d(2025, 3, 10);
    x.LKSG = true;
  };
  // On the ordinary road the entry has no detail; the text goes only into the finding. The next
  // case expects the same text in the entry as well.
  b_.runCase({"a KSG bed", kind(2, 2), bed({}), {}, ksg, call("CHLICENZ"), {{1777, ""}}});
  b_.runCase({"on the inter-territorial road, twice",
              [](chk::ReceiveContext& r) {
                r.NVID = 2;
                r.mo = 2;
                r.LMTR = true;
              },
              bed({}), {}, ksg,
              [](chk::CheckEnv& e) {
                e.call("CHLICENZ");
                e.call("CHLICENZ");
              },
              {{1777, "(" + beds + ")"}, {1777, "(" + beds + ")"}}});
  // Three calls have reported this bed by now, one in the first case and two in the second. They
  // made three entries but share one finding, so equal findings are merged across records too.
  ASSERT_EQ(b_.totals.licenceFindings.items().size(), 1u);
  EXPECT_EQ(b_.totals.licenceFindings.items()[0].items()[1].text(), beds);
  EXPECT_EQ(b_.totals.licenceFindings.items()[0].items()[2].number(), 4);
}

// Runs PCRTLIC itself, in place of the hand-made copy that the other tests use, and checks its
// rows, their order and its behaviour when the file cannot be created.
TEST_F(MoLinks, TheTemporaryLicenceCopy) {
  // the copy shows its message window while it works
  plat::con::HeadlessConsole con;
  // Makes the headless console the current one until the end of the test. It is declared after the
  // console so that it is destroyed first and never refers to a console already gone.
  plat::con::ConsoleScope scope(con);
  // Keeps message windows from waiting for an answer. The setting is global and is taken back at
  // the end.
  fw::setBatchMode(true);
  const std::string tmp = b_.dir().path("tmp");
  std::filesystem::create_directories(tmp);
  su::CPATHTMP = tmp + "/";
  // The record itself does not matter here; loading one is what provides an environment to call
  // the function with. The MO is set afterwards, on the receive context of the bench.
  auto& e = b_.load({visit({})});
  b_.rcx.mo = 2;
  // SetUp has opened a TLIC of its own. It has to go, or the alias would be taken and the rows
  // read below might be those of MO 1.
  b_.ws().close("TLIC");
  // a stale copy of an earlier receive is replaced
  { std::ofstream(tmp + "/TLIC.DBF") << "stale"; }
  // The file left in the directory is plain text and no DBF table, so success also shows that it
  // was replaced and not opened.
  ASSERT_TRUE(chk::PCRTLIC(e));
  auto& t = b_.ws().at("TLIC");
  std::vector<std::string> rows;
  // Walks the table in its active index order, so the list compares the sorting as well as the
  // selection. PURPOSE is two characters wide and is trimmed to match the expected text.
  for (t.goTop(); !t.eof(); t.skip(1))
    rows.push_back(std::to_string(int(t.get("NPPLPU").number())) + ":" +
                   std::to_string(int(t.get("NPPDOCTOR").number())) + ":" +
                   plat::rtrim(t.get("PURPOSE").text()));
  // MO 2's rows only, in the index order of speciality, purpose and begin
  EXPECT_EQ(rows, (std::vector<std::string>{"2:1120:" + S("Д"_cp), "2:1120:" + S("К"_cp),
                                            "2:1130:" + S("К"_cp), "2:1300:" + S("К"_cp),
                                            "2:1410:" + S("К"_cp)}));
  // The key has to be the same as the one tlic() builds, otherwise the licence tests would run on
  // an order that the real copy does not have.
  EXPECT_EQ(t.orderKey(1), "STR(NppDoctor)+Purpose+DTOS(DtBegin)");
  // Without this close, the final isOpen would see the successful copy and say nothing about the
  // failed one.
  b_.ws().close("TLIC");
  // a directory that cannot hold it: false, and no copy is open
  su::CPATHTMP = tmp + "/missing/";
  // The directory "missing" was never created, so the file cannot be written. The function has to
  // report this by its result and leave no half-made work area behind.
  EXPECT_FALSE(chk::PCRTLIC(e));
  EXPECT_FALSE(b_.ws().isOpen("TLIC"));
  // The path and the batch mode belong to the whole process, so both go back to their defaults for
  // the tests that follow.
  su::CPATHTMP.clear();
  fw::setBatchMode(false);
}

}  // namespace
