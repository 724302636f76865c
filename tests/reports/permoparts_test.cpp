// tests/reports/permoparts_test.cpp: the polyclinic place sub-report of the per-MO report on the
// form-4 fixture: purposes as column blocks, the uninsured and insurers' label groups, the
// attachment roles of a fund-holder.
#include <gtest/gtest.h>

#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "framework/viewer.hpp"
#include "reports/permoparts.hpp"
#include "tests/reports/form4/fixture.hpp"

namespace rptest {
namespace {

using namespace plat::text::literals;

// Each test points the fixture at one MO, calls a sub-report function directly, without the dialog
// or the merged report, and searches the resulting text for fragments. The checks are plain
// substring searches, so the blanks and bars in an expected row are part of the check: a changed
// column width fails it just as a wrong sum does.
class PerMoParts : public Form4Install {
 protected:
  // Returns the place's sub-report as UTF-8 text, or an empty string when SVODMONTH yields no
  // record, so a test can check for "no report" with a plain comparison.
  std::string text(int mo, int place, int insurers) {
    onLpu(mo);
    rp::PerMoRun run;
    run.mo = mo;
    run.month = 3;
    run.yearMonth = "202403";
    const auto rec = rp::SVODMONTH(run, place, 3, 3, insurers, 2, 2, 1, 1);
    if (!rec) return "";
    // The record is added to an empty composite one, because the finished text is read from the
    // composite's lines.
    fw::ReportRecord all;
    all.composite = true;
    fw::FAADDTEXT(all, *rec);
    std::string out;
    for (const auto& l : all.lines) out += fw::replaceBoxCodes(l, true) + "\n";
    // Conversion comes last: the box codes are replaced while the lines are still in the program's
    // own code page, and the expected literals are UTF-8.
    return plat::text::toUtf8(out);
  }
  static bool has(const std::string& t, const char* s) { return t.find(s) != std::string::npos; }
};

TEST_F(PerMoParts, PolyclinicPlaceByPurpose) {
  const std::string t = text(101, 1, 2);
  for (const char* s : {"Поликлиника"_utf8, "Лечение"_utf8, "Профосмотр"_utf8, "Итого"_utf8, "с/инд"_utf8,
                        "|ПЕДИАТР                  |дет|100|    5| 550.00|    0|  0.00| 550.00|"_utf8,
                        "|ТЕРАПЕВТ                 |взр|100|   10|1100.00|    3|270.00|1370.00|"_utf8})
    EXPECT_TRUE(has(t, s)) << s << "\n" << t;
  EXPECT_FALSE(has(t, "Работ"_utf8)) << t;
  // The totals add both doctors: 5 + 10 = 15 visits for 550 + 1100 = 1650, then 3 visits for 270,
  // together 1920.
  EXPECT_TRUE(has(t, "   15 1650.00     3 270.00 1920.00")) << t;
  // Place 20 gives no record at all, not a table without rows.
  EXPECT_EQ(text(101, 20, 2), "");
}

TEST_F(PerMoParts, InsurersAsLabelGroups) {
  const std::string t = text(101, 1, 1);
  // Doctors' rows are indented by two blanks under their insurer's label, so the searches tell the
  // two kinds of row apart and the positions prove the grouping.
  const size_t uninsured = t.find("|Незастрахованные"_utf8), pediatr = t.find("|  ПЕДИАТР"_utf8),
               omega = t.find("|СК ОМЕГА"_utf8), therapist = t.find("|  ТЕРАПЕВТ"_utf8);
  ASSERT_NE(uninsured, std::string::npos) << t;
  EXPECT_LT(uninsured, pediatr);
  EXPECT_LT(pediatr, omega);
  EXPECT_LT(omega, therapist);
  EXPECT_TRUE(has(t, "Наименование СМП/"_utf8)) << t;
  EXPECT_TRUE(has(t, "(по пол-ке, всех, в разрезе СМП)"_utf8)) << t;
  // The label rows are text: the totals count each visit once.
  EXPECT_TRUE(has(t, "   15 1650.00     3 270.00 1920.00")) << t;
}

TEST_F(PerMoParts, RolesOfAFundHolder) {
  const std::string t = text(102, 1, 2);
  const size_t holder = t.find("|МО-Фондодержатель"_utf8), executor = t.find("|МО-Исполнитель"_utf8),
               uninsured = t.find("|Незастрахованные"_utf8);
  ASSERT_NE(holder, std::string::npos) << t;
  EXPECT_LT(holder, executor);
  EXPECT_LT(executor, uninsured);
  EXPECT_TRUE(has(t, "|---------------")) << t;
  // The three groups hold 4, 2 and 1 visits for 440, 220 and 110, hence 7 and 770.
  EXPECT_TRUE(has(t, "7 770.00")) << t;
}

// The hospital place groups of MO 101 in March: the 24-hour hospital counts patients from VISIT,
// reanimation and the day hospital from BED_DAY.
TEST_F(PerMoParts, HospitalPlaceGroups) {
  onLpu(101);
  rp::PerMoRun run;
  run.mo = 101;
  run.month = 3;
  run.yearMonth = "202403";
  struct Case {
    int place;
    // Tells apart the two groups that share place 4: false selects reanimation, true the day
    // hospital.
    bool day;
    const char* caption;
    const char* row;
  } cases[] = {
      {5, false, "Круглосуточный стационар"_utf8, "|ТЕРАПЕВТИЧЕСКИЕ          |взр|100|     3|    30|99000.00|     3|    30|"_utf8},
      {4, false, "Реанимация"_utf8, "|РЕАНИМАЦИОННЫЕ           |взр|100|     1|     2|5500.00|     1|     2|"_utf8},
      {4, true, "Стационар дневного пребывания"_utf8, "|ТЕРАПЕВТИЧЕСКИЕ          |взр|100|     2|    10|8800.00|     2|    10|"_utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const auto rec = rp::SVODMONTHS(run, c.place, c.day, 3, 3, 2, 2, 2, 0, 0, 1);
    // Must stop the test here, since the record is dereferenced below.
    ASSERT_TRUE(rec.has_value());
    fw::ReportRecord all;
    all.composite = true;
    fw::FAADDTEXT(all, *rec);
    std::string t;
    for (const auto& l : all.lines) t += fw::replaceBoxCodes(l, true) + "\n";
    t = plat::text::toUtf8(t);
    EXPECT_TRUE(has(t, c.caption)) << t;
    EXPECT_TRUE(has(t, c.row)) << t;
  }
}

}  // namespace
}  // namespace rptest
