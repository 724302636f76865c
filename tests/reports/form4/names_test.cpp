// tests/reports/form4/names_test.cpp: row names and types of form 4 by grouping on the form-4
// fixture, the dialysis and reanimation marks, the KPG/KSG names and their rewrite before printing.
#include <gtest/gtest.h>

#include "platform/db/workarea.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "reports/form4names.hpp"
#include "startup/globals.hpp"
#include "tests/reports/form4/fixture.hpp"

namespace {

using namespace plat::text::literals;
using plat::Value;

std::string cp(const char* utf8) { return plat::text::fromUtf8(utf8); }

class Form4Names : public rptest::Form4Install {
 protected:
  std::string typeOf(int grouping, const char* table = "VED") {
    const Value t = rp::FTYPED(grouping, table);
    return t.isText() ? t.text() : (t.isNumber() && t.number() == 0 ? std::string("0") : "?");
  }
};

// Name and type of plain rows by grouping: a speciality without a profile in PROF, a child
// speciality, a bed profile found in PROF; grouping 3 names as 0, KPG groupings of a polyclinic
// speciality fall back to 0.
TEST_F(Form4Names, PlainRowsByGrouping) {
  struct Case {
    int place, doc, grouping;
    const char* name;
    const char* type;
  } cases[] = {
      {1, 1001, 0, "ТЕРАПЕВТ"_utf8, "взр"_utf8},
      {1, 1001, 1, "*ТЕРАПЕВТ(взр)"_utf8, "взр"_utf8},
      {1, 1001, 2, "*ТЕРАПЕВТ(взр)"_utf8, "0"},
      {1, 1001, 3, "ТЕРАПЕВТ"_utf8, "взр"_utf8},
      {1, 1001, 4, "ТЕРАПЕВТ"_utf8, "взр"_utf8},
      {1, 1002, 0, "ПЕДИАТР"_utf8, "дет"_utf8},
      {1, 1002, 1, "*ПЕДИАТР(дет)"_utf8, "дет"_utf8},
      {5, 2001, 0, "ТЕРАПЕВТИЧЕСКИЕ"_utf8, "взр"_utf8},
      {5, 2001, 1, "Терапия"_utf8, "взр"_utf8},
      {14, 2002, 1, "*РЕАНИМАЦИОННЫЕ(взр)"_utf8, "взр"_utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.doc) + " grouping " + std::to_string(c.grouping));
    ASSERT_TRUE(onVed(c.place, c.doc));
    EXPECT_EQ(rp::FDOCNAME(c.grouping), cp(c.name));
    EXPECT_EQ(typeOf(c.grouping), c.type == std::string("0") ? "0" : cp(c.type));
  }
}

// The profile's own type wins over the speciality's in grouping 1.
TEST_F(Form4Names, ProfileTypeComesFromProf) {
  auto& prof = area("PROF");
  prof.setOrder(1);
  ASSERT_TRUE(prof.seekKey("  5"));
  ASSERT_TRUE(prof.lockRecord());
  prof.put("TYPED", Value(1));
  prof.flush();
  prof.unlock();
  ASSERT_TRUE(onVed(5, 2001));
  EXPECT_EQ(typeOf(1), cp("дет"_utf8));
  EXPECT_EQ(typeOf(0), cp("взр"_utf8));
}

// Grouping 0 marks: the reanimation of children or adults and children, the stay when wanted, the
// completed-case mark on a row paid below 100 %, the extra examinations of a dispensary row.
TEST_F(Form4Names, TariffNameMarks) {
  ASSERT_EQ(su::ALONG_R.size(), 14u);
  const std::string stay1 = su::ALONG_R[0];
  struct Case {
    int typeR, longR, pr, zs, dispTyp, dispLevel, detail;
    bool withCompleted, withStay;
    std::string name;
  } cases[] = {
      {0, 0, 100, 0, 0, 0, 0, false, false, cp("ТЕРАПЕВТИЧЕСКИЕ"_utf8)},
      {1, 0, 100, 0, 0, 0, 0, false, false, cp("ТЕРАПЕВТИЧЕСКИЕ (дет.реан)"_utf8)},
      {2, 0, 100, 0, 0, 0, 0, false, false, cp("ТЕРАПЕВТИЧЕСКИЕ (взр+дет.реан)"_utf8)},
      {1, 1, 100, 0, 0, 0, 0, false, true, cp("ТЕРАПЕВТИЧЕСКИЕ (дет.реан,"_utf8) + stay1 + ")"},
      {0, 1, 100, 0, 0, 0, 0, false, true, cp("ТЕРАПЕВТИЧЕСКИЕ ("_utf8) + stay1 + ")"},
      {0, 1, 100, 0, 0, 0, 0, false, false, cp("ТЕРАПЕВТИЧЕСКИЕ"_utf8)},
      {0, 0, 80, 1, 0, 0, 0, true, false, cp("ТЕРАПЕВТИЧЕСКИЕ  (ЗС)"_utf8)},
      {0, 0, 100, 1, 0, 0, 0, true, false, cp("ТЕРАПЕВТИЧЕСКИЕ"_utf8)},
      {0, 0, 80, 1, 0, 0, 0, false, false, cp("ТЕРАПЕВТИЧЕСКИЕ"_utf8)},
      {0, 0, 100, 0, 9, 1, 1, false, false, cp("ТЕРАПЕВТИЧЕСКИЕ (с доп.исслед.)"_utf8)},
      {0, 0, 100, 0, 9, 1, 2, false, false, cp("ТЕРАПЕВТИЧЕСКИЕ"_utf8)},
      {0, 0, 100, 0, 9, 2, 0, false, false, cp("ТЕРАПЕВТИЧЕСКИЕ"_utf8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(onVed(5, 2001, 3, 101, "К"_cp));
    setFields("VED", {{"TYPE_R", Value(c.typeR)}, {"LONG_R", Value(c.longR)}, {"PR", Value(c.pr)},
                      {"PRIZN_ZS", Value(c.zs)}, {"DISP_TYP", Value(c.dispTyp)},
                      {"DISP_LEVEL", Value(c.dispLevel)}, {"DETAIL", Value(c.detail)}});
    EXPECT_EQ(rp::FDOCNAME(0, "VED", c.withCompleted, c.withStay), c.name);
  }
}

// KPG/KSG names in their fixed positions, the caption of a group not valid at the date, the marks
// that stand instead of the caption, and the rewrite before printing.
TEST_F(Form4Names, KpgNames) {
  ASSERT_TRUE(onVed(5, 2001, 3, 101, "К"_cp));
  setFields("VED", {{"KPG_SLUCH", Value(5)}});
  EXPECT_EQ(rp::FDOCNAME(4, "VED", false, false, "202403"), cp("  5.       Акушерство"_utf8));
  EXPECT_EQ(typeOf(4), cp("взр"_utf8));
  std::vector<fw::ReportRow> rows = {{Value(rp::FDOCNAME(4, "VED", false, false, "202403"))}};
  fw::ReportColumn wide;
  wide.width = 25;
  rp::PNAMEKPG(rows, {wide}, 4);
  EXPECT_EQ(rows[0][0].text(), cp("5.Акушерство"_utf8));

  struct Case {
    std::initializer_list<std::pair<const char*, Value>> fields;
    std::string name;
  } marks[] = {
      {{{"OVER_BASE", Value(1)}}, cp("  5.       МП сверх БП ОМС"_utf8)},
      {{{"HMP_ID", Value(7)}}, cp("  5.       ВМП"_utf8)},
      {{{"HMP_ID", Value(7)}, {"DETAIL", Value(3)}, {"KPG", Value(12)}},
       cp("  0.       Диализ при оказании ВМП"_utf8)},
      {{{"DETAIL", Value(3)}, {"KPG", Value(12)}}, cp("  0.       Диализ при оказании МП по КСГ"_utf8)},
  };
  for (const Case& c : marks) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(onVed(5, 2001, 3, 101, "К"_cp));
    setFields("VED", {{"OVER_BASE", Value(0)}, {"HMP_ID", Value(0)}, {"DETAIL", Value(0)}, {"KPG", Value(0)}});
    setFields("VED", c.fields);
    EXPECT_EQ(rp::FDOCNAME(4), c.name);
  }

  // The group begins after the month: no valid group, the caption "***".
  auto& ksg = area("KSG");
  ksg.setOrder(1);
  ksg.goTop();
  ASSERT_FALSE(ksg.eof());
  ASSERT_TRUE(ksg.lockRecord());
  ksg.put("DATE_BEG", Value(plat::Date::fromYmd(2024, 4, 1)));
  ksg.flush();
  ksg.unlock();
  ASSERT_TRUE(onVed(5, 2001, 3, 101, "К"_cp));
  setFields("VED", {{"OVER_BASE", Value(0)}, {"HMP_ID", Value(0)}, {"DETAIL", Value(0)}, {"KPG", Value(0)}});
  EXPECT_EQ(rp::FDOCNAME(4, "VED", false, false, "202403"), cp("  5.       ***"));
  // The treatment date names the row when it is filled.
  setFields("VED", {{"DATE_LECH", Value(plat::Date::fromYmd(2024, 4, 2))}});
  EXPECT_EQ(rp::FDOCNAME(4, "VED", false, false, "202403"), cp("  5.       Акушерство"_utf8));
}

// A day-hospital row without a KSG case is named by its speciality even in a KPG grouping.
TEST_F(Form4Names, PlainDayRowFallsBackToSpeciality) {
  ASSERT_TRUE(onVed(5, 2001, 3, 101, "Д"_cp));
  setFields("VED", {{"KSG_SLUCH", Value(0)}});
  EXPECT_EQ(rp::FDOCNAME(5), cp("ТЕРАПЕВТИЧЕСКИЕ"_utf8));
  EXPECT_EQ(typeOf(5), cp("взр"_utf8));
}

// Dialysis within the bed payment: the suffixes by kind of row, and a dialysis service named after
// its own speciality with `DOC` put back afterwards.
TEST_F(Form4Names, DialysisSuffixAndDocPutBack) {
  ASSERT_TRUE(onVed(5, 2001, 3, 101, "К"_cp));
  setFields("VED", {{"SPEC1_T", Value(1)}, {"SPEC1_V", Value(1001)}});
  EXPECT_EQ(rp::FDOCNAME(0, "VED", false, false, {}, true), cp("ТЕРАПЕВТИЧЕСКИЕ (с диализом)"_utf8));
  EXPECT_EQ(rp::FDOCNAME(0, "VED", false, false, {}, false), cp("ТЕРАПЕВТИЧЕСКИЕ"_utf8));
  setFields("VED", {{"HMP_ID", Value(7)}});
  EXPECT_EQ(rp::FDOCNAME(0, "VED", false, false, {}, true),
            cp("ТЕРАПЕВТИЧЕСКИЕ (с диализом при оказании ВМП)"_utf8));
  setFields("VED", {{"HMP_ID", Value(0)}, {"DETAIL", Value(3)}});
  auto& doc = area("DOC");
  const long before = doc.recNo();
  ASSERT_EQ(doc.get("NPP").number(), 2001);
  EXPECT_EQ(rp::FDOCNAME(0, "VED", false, false, {}, true), cp("ТЕРАПЕВТ (с диализом)"_utf8));
  EXPECT_EQ(doc.recNo(), before);
  EXPECT_EQ(doc.get("NPP").number(), 2001);
  // A polyclinic row has no dialysis suffix.
  ASSERT_TRUE(onVed(1, 1001, 3, 101, "Л"_cp));
  setFields("VED", {{"SPEC1_T", Value(1)}});
  EXPECT_EQ(rp::FDOCNAME(0, "VED", false, false, {}, true), cp("ТЕРАПЕВТ"_utf8));
}

// The paraclinic register names by `DOC` from 2020; groupings 3 to 5 count as 0; a measure the
// paraclinic register lacks reads as 0.
TEST_F(Form4Names, ParaclinicRows) {
  ASSERT_TRUE(onRow("PAR", [](plat::db::WorkArea& a) { return a.get("NPPDOCTOR").number() == 3001; }));
  for (int g : {0, 3, 4, 5}) {
    EXPECT_EQ(rp::FDOCNAME(g, "PAR"), cp("КОМПЬЮТЕРНАЯ ТОМОГРАФИЯ"_utf8)) << g;
    EXPECT_EQ(typeOf(g, "PAR"), cp("взр"_utf8)) << g;
  }
  EXPECT_EQ(rp::FDOCNAME(1, "PAR"), cp("*КОМПЬЮТЕРНАЯ ТОМОГРАФИЯ(взр)"_utf8));
  EXPECT_EQ(typeOf(2, "PAR"), "0");
  EXPECT_EQ(rp::measure("PAR", "VISIT"), 4);
  EXPECT_EQ(rp::measure("PAR", "SUM_K"), 2200);
  for (const char* absent : {"BED_DAY", "SUM_SNGL", "SUMMA_TF", "SUMMA_FF", "BED_DAY1"})
    EXPECT_EQ(rp::measure("PAR", absent), 0) << absent;
}

// The rewrite before printing: grouping 4 aligns KPG numbers to the widest; grouping 5 centres the
// KPG rows with "-" and turns the KSG rows into text so that only KPG rows count in the totals.
TEST(Form4KpgRewrite, AlignsAndMarks) {
  std::vector<fw::ReportColumn> cols(5);
  const int widths[] = {20, 3, 3, 6, 8};
  for (size_t i = 0; i < cols.size(); ++i) cols[i].width = widths[i];
  cols[4].decimals = 2;
  std::vector<fw::ReportRow> g4 = {
      {Value("  5.       Alpha"), Value(0), Value(0), Value(3), Value(10.5)},
      {Value(" 12.       Beta"), Value(0), Value(0), Value(1), Value(2.0)},
  };
  rp::PNAMEKPG(g4, cols, 4);
  EXPECT_EQ(g4[0][0].text(), " 5.Alpha");
  EXPECT_EQ(g4[1][0].text(), "12.Beta");
  EXPECT_TRUE(g4[0][3].isNumber());

  std::vector<fw::ReportRow> g5 = {
      {Value("  5.       Kpg"), Value(0), Value(0), Value(3), Value(10.5)},
      {Value("  5.   501 Ksg one"), Value(0), Value(0), Value(2), Value(7.25)},
  };
  rp::PNAMEKPG(g5, cols, 5);
  EXPECT_EQ(g5[0][0].text(), "-------5.Kpg--------");
  EXPECT_TRUE(g5[0][3].isNumber());
  EXPECT_EQ(g5[1][0].text(), "501.Ksg one");
  EXPECT_EQ(g5[1][3].text(), "2");
  EXPECT_EQ(g5[1][4].text(), "7.25");

  std::vector<fw::ReportRow> none;
  rp::PNAMEKPG(none, cols, 5);
  EXPECT_TRUE(none.empty());
}

}  // namespace
