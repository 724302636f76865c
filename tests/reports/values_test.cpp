// tests/reports/values_test.cpp: the dialog values kept in `REPORT`: defaults of a missing row,
// the years in which a saved value is taken, the out-of-town values, a paraclinic purpose no longer
// offered, and a row another workstation holds.
#include <gtest/gtest.h>

#include "platform/db/workspace.hpp"
#include "reports/values.hpp"
#include "startup/globals.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

// Adds nothing to ReportInstall but the name of the group. Tests that depend on the year or on
// LEXTMAIN set those globals themselves before saving or loading.
class ReportValues : public ReportInstall {};

TEST_F(ReportValues, KeyIsOperatorModeAndYear) {
  // The key has fixed widths: three places for the operator, two for the mode, four for the year.
  // Mode 4 is padded to " 4" and 13 fills both places. The operator is not an argument, so it
  // comes from the installed state.
  EXPECT_EQ(rp::reportKey(4, 2025), "  1 42025");
  EXPECT_EQ(rp::reportKey(13, 2019), "  1132019");
}

TEST_F(ReportValues, AMissingRowGivesTheDefaultsOfTheYear) {
  year("2025");
  // Nothing has been saved for this mode and year, so what comes back are defaults and not stored
  // values.
  const rp::DialogValues d = rp::loadValues(4, 2025);
  EXPECT_EQ(d.mode, 4);
  EXPECT_EQ(d.vidoth, 3);
  EXPECT_EQ(d.vidfin, 1);
  EXPECT_EQ(d.vidpop, 3);
  EXPECT_EQ(d.vidlpu, 2);
  EXPECT_EQ(d.vidatt, 1);
  EXPECT_TRUE(d.doplnoiden);
  EXPECT_FALSE(d.alldogsmo);
  EXPECT_EQ(d.vidtar, 1);
  EXPECT_EQ(d.tarmes, 3);
  EXPECT_EQ(d.vidmz, 2);
  EXPECT_EQ(d.vidrazr, 1);
  EXPECT_EQ(d.vidpar, 90);  // the first paraclinic purpose: from 2020 the COVID item
  // The default follows the year passed in, not the year set above: 2013 gives 1 where 2025 gives
  // 3.
  EXPECT_EQ(rp::loadValues(4, 2013).vidoth, 1);
}

// Each case names a column, the member that holds it, the year, the value saved and the value
// expected back. A pointer to member lets one loop serve them all.
TEST_F(ReportValues, SavedValuesAreTakenOnlyInTheirYears) {
  struct Case {
    const char* field;
    int rp::DialogValues::*member;
    int year, saved, loaded;
  } cases[] = {
      {"VIDFMBA", &rp::DialogValues::vidfmba, 2012, 2, 2},   {"VIDFMBA", &rp::DialogValues::vidfmba, 2014, 2, 0},
      {"VIDLONG_R", &rp::DialogValues::vidlongR, 2010, 5, 5}, {"VIDLONG_R", &rp::DialogValues::vidlongR, 2009, 5, 0},
      {"VIDTAR", &rp::DialogValues::vidtar, 2015, 7, 7},      {"VIDTAR", &rp::DialogValues::vidtar, 2014, 7, 1},
      {"VIDTAR", &rp::DialogValues::vidtar, 2011, 2, 2},      {"TARMES", &rp::DialogValues::tarmes, 2012, 1, 1},
      {"TARMES", &rp::DialogValues::tarmes, 2013, 1, 3},      {"VIDMZ", &rp::DialogValues::vidmz, 2012, 0, 0},
      {"VIDMZ", &rp::DialogValues::vidmz, 2011, 0, 2},        {"VIDMO", &rp::DialogValues::vidmo, 2013, 1, 1},
      {"VIDMO", &rp::DialogValues::vidmo, 2012, 1, 0},        {"VIDPF", &rp::DialogValues::vidpf, 2013, 3, 3},
      {"VIDPF", &rp::DialogValues::vidpf, 2012, 3, 0},        {"VIDSTAC", &rp::DialogValues::vidstac, 2014, 2, 2},
      {"VIDSTAC", &rp::DialogValues::vidstac, 2013, 2, 0},    {"VIDCATEG", &rp::DialogValues::vidcateg, 2009, 3, 3},
  };
  su::CFILEYEAR = "2025";
  for (const Case& c : cases) {
    // Several cases share a year and so the same row, 2012 for one. Starting from the defaults
    // keeps one case's value out of the next.
    rp::DialogValues v = rp::defaultValues(6, c.year);
    v.*c.member = c.saved;
    rp::saveValues(v, c.year);
    ASSERT_TRUE(reportRow(6, c.year));
    // The value is stored whatever the year; the choice is made on loading. VIDTAR 7 is in the row
    // for 2014, yet loads as 1, while in 2015 it loads as 7.
    EXPECT_EQ(reportField(c.field), c.saved) << c.field << " " << c.year;
    // A saved zero counts as a value: VIDMZ 0 loads as 0 in 2012, while in 2011 the default 2
    // replaces it.
    EXPECT_EQ(rp::loadValues(6, c.year).*c.member, c.loaded) << c.field << " " << c.year;
  }
  // VIEWSPEC, a logical, in 2011 and 2012 only.
  rp::DialogValues v = rp::defaultValues(4, 2012);
  v.viewspec = true;
  rp::saveValues(v, 2012);
  EXPECT_TRUE(rp::loadValues(4, 2012).viewspec);
  v.mode = 4;
  // The flag is still true in v, so the false on loading comes from the year alone.
  rp::saveValues(v, 2013);
  EXPECT_FALSE(rp::loadValues(4, 2013).viewspec);
}

TEST_F(ReportValues, OutOfTownValuesOnlyWhileOffered) {
  su::CFILEYEAR = "2019";
  rp::DialogValues v = rp::defaultValues(6, 2019);
  v.vidext = 1;
  v.vidrazr = 3;
  v.vidreg = 1;
  su::LEXTMAIN = false;
  // With LEXTMAIN off the three values must not reach the row, though v holds 1, 3 and 1; the
  // columns stay empty or zero.
  rp::saveValues(v, 2019);
  ASSERT_TRUE(reportRow(6, 2019));
  for (const char* f : {"VIDEXT", "VIDRAZR", "VIDREG"})
    EXPECT_TRUE(area("REPORT").get(f).isNil() || area("REPORT").get(f).number() == 0) << f;
  su::LEXTMAIN = true;
  rp::saveValues(v, 2019);
  ASSERT_TRUE(reportRow(6, 2019));
  EXPECT_EQ(reportField("VIDEXT"), 1);
  EXPECT_EQ(reportField("VIDRAZR"), 3);
  EXPECT_EQ(rp::loadValues(6, 2019).vidrazr, 3);
  // The row still holds the values just saved. Loading checks the flag again and gives the
  // defaults 0, 1 and 0 in their place.
  su::LEXTMAIN = false;
  const rp::DialogValues off = rp::loadValues(6, 2019);
  EXPECT_EQ(off.vidext, 0);
  EXPECT_EQ(off.vidrazr, 1);
  EXPECT_EQ(off.vidreg, 0);
}

TEST_F(ReportValues, APurposeNoLongerOfferedOpensOnTheFirst) {
  year("2025");
  rp::DialogValues v = rp::defaultValues(6, 2025);
  // 77 is not among the purposes offered, so loading falls back to the first one, 90, instead of
  // keeping a choice the dialog cannot show.
  v.vidpar = 77;
  rp::saveValues(v, 2025);
  EXPECT_EQ(rp::loadValues(6, 2025).vidpar, 90);
  v.vidpar = 90;
  rp::saveValues(v, 2025);
  EXPECT_EQ(rp::loadValues(6, 2025).vidpar, 90);
}

TEST_F(ReportValues, ARowHeldElsewhereIsLeftUnwritten) {
  su::CFILEYEAR = "2025";
  rp::DialogValues v = rp::defaultValues(4, 2025);
  v.vid = 2;
  // The first save creates the row, so that there is a record to lock and an old value, 2, to
  // compare with.
  rp::saveValues(v, 2025);
  ASSERT_TRUE(reportRow(4, 2025));
  // Taken while REPORT stands on the row just found; the second open needs the number to lock the
  // same record.
  const uint32_t rec = uint32_t(area("REPORT").recNo());
  {
    // Another workstation's open of the same table holds the row.
    plat::db::Workspace other;
    // The table is already open in the main workspace, so both have to share it; the lock is then
    // on the one record.
    ASSERT_TRUE(other.use("REPORT", su::CPATHDAT + "REPORT.DBF", plat::db::OpenMode::Shared));
    auto& o = other.at("REPORT");
    o.goTo(rec);
    ASSERT_TRUE(o.lockRecord());
    v.vid = 3;
    // The save meets the lock and has to return without writing: VID stays 2 and the 3 is dropped.
    rp::saveValues(v, 2025);
    o.unlock();
  }
  // Finds the row again after the lock is released and the other workspace closed, so the check
  // reads the record itself and not the values in v.
  ASSERT_TRUE(reportRow(4, 2025));
  EXPECT_EQ(reportField("VID"), 2);
  EXPECT_EQ(rp::loadValues(4, 2025).vid, 2);
}

}  // namespace
}  // namespace rptest
