// tests/reports/dispatch_test.cpp: the settings the dispatcher derives from the dialog values, the
// financing condition, the registry of drivers by mode and what the dispatcher puts back.
#include <gtest/gtest.h>

#include "platform/console/colour.hpp"
#include "platform/console/console.hpp"
#include "reports/dispatch.hpp"
#include "reports/values.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

// Checks the step between the dialog's values and a report. deriveSettings turns a DialogValues
// into the shared rp::settings(), MAKEDOC adjusts the values and hands them to the driver
// registered for their mode, and LFIN decides whether a code counts under the chosen financing.
// The fixture tests pick the year and the territory first, start from defaultValues and change a
// few fields, then read the outcome from settings() or from a driver that records what it was
// given.
class ReportDispatch : public ReportInstall {};

// Choice 3 counts both codes tried with it, choice 2 only "-1", and choice 1 everything but "-1".
// Trailing blanks do not matter: the padded "-1     " is still refused under 1. An empty code is
// not taken for "-1", so choice 2 refuses it.
TEST(ReportFinancing, TruthTableOfTheChoice) {
  struct Case {
    int vidfin;
    const char* code;
    bool counted;
  } cases[] = {
      {3, "57_2_57", true}, {3, "-1", true},    {1, "57_2_57", true}, {1, "-1     ", false},
      {1, " 3_2_ 3", true}, {2, "-1", true},    {2, "57_2_57", false}, {2, "", false},
      // A choice outside 1 to 3 (a damaged saved row) counts as the insured.
      {0, "57_2_57", true}, {7, "-1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(rp::LFIN(c.vidfin, c.code), c.counted) << c.vidfin << " " << c.code;
}

// A quarter overrides the typed months: kvart 2 gives 3 * 2 - 2 = 4 to 6 although 1 to 12 was
// entered, while kvart 0 leaves 2 to 5 alone. With typ 1, territory 10 gets lter and 2701 gets l27
// instead; 27 has l27 even with typ 0.
TEST_F(ReportDispatch, QuarterMonthsPopulationsAndTerritoryFlags) {
  struct Case {
    std::string year;
    int lpu, kvart, nbeg, nend, typ, vidpop;
    int wantBeg, wantEnd, npop1, npop2;
    bool apopWorking, apopOther;  // month nbeg
    bool lter, l27;
  } cases[] = {
      {"2025", 10, 2, 1, 12, 1, 3, 4, 6, 2, 2, true, true, true, false},   // after 2020: plain only
      {"2025", 10, 0, 2, 5, 0, 3, 2, 5, 2, 2, true, true, false, false},
      {"2021", 10, 1, 0, 0, 1, 1, 1, 3, 2, 2, false, false, true, false},    // working: nothing counted
      {"2019", 10, 1, 0, 0, 0, 3, 1, 3, 1, 2, true, true, false, false},
      {"2019", 10, 4, 0, 0, 0, 2, 10, 12, 2, 2, false, true, false, false},
      {"2019", 10, 3, 0, 0, 0, 1, 7, 9, 1, 1, true, false, false, false},
      {"2025", 27, 1, 0, 0, 0, 3, 1, 3, 2, 2, true, true, false, true},    // territory 27 itself
      {"2025", 2701, 1, 0, 0, 1, 3, 1, 3, 2, 2, true, true, false, true},  // its districts
      {"2025", 2701, 1, 0, 0, 0, 3, 1, 3, 2, 2, true, true, false, false},
      {"2025", 1, 1, 0, 0, 1, 3, 1, 3, 2, 2, true, true, false, false},
  };
  for (const Case& c : cases) {
    year(c.year);
    onLpu(c.lpu);
    rp::DialogValues v = rp::defaultValues(1, std::stoi(c.year));
    v.kvart = c.kvart;
    v.nbeg = c.nbeg;
    v.nend = c.nend;
    v.typ = c.typ;
    v.vidpop = c.vidpop;
    rp::deriveSettings(v);
    const rp::ReportSettings& s = rp::settings();
    const std::string at = c.year + " " + std::to_string(c.lpu) + " " + std::to_string(c.kvart);
    EXPECT_EQ(s.nbeg, c.wantBeg) << at;
    EXPECT_EQ(s.nend, c.wantEnd) << at;
    EXPECT_EQ(s.npop1, c.npop1) << at;
    EXPECT_EQ(s.npop2, c.npop2) << at;
    // apop is indexed by the month less one, then by population, so the second quarter is read
    // from apop[3].
    EXPECT_EQ(s.apop[size_t(c.wantBeg - 1)][0], c.apopWorking) << at;
    EXPECT_EQ(s.apop[size_t(c.wantBeg - 1)][1], c.apopOther) << at;
    EXPECT_EQ(s.lter, c.lter) << at;
    EXPECT_EQ(s.l27, c.l27) << at;
    // The cases jump between years, so the registers of one year are closed before the next case
    // begins.
    su::closeYearRegisters();
  }
}

TEST_F(ReportDispatch, DriversByModeSeeAdjustedValuesAndTheTablesComeBack) {
  year("2025");
  onLpu(10);
  auto& lpu = area("LPU");
  const auto rec = lpu.recNo();
  std::vector<rp::DialogValues> seen;
  KeepDriver keep4(4), keep10(10);
  const uint8_t colour = plat::con::console().windows().color();
  rp::registerDriver(4, [&](const rp::DialogValues& v) {
    seen.push_back(v);
    // The report is built in "*W/B+".
    EXPECT_EQ(plat::con::console().windows().color(), plat::con::parseColor("*W/B+"));
    EXPECT_EQ(rp::settings().nbeg, 1);
    // The driver moves the tables; the dispatcher puts them back.
    lpu.setOrder(1);
    lpu.goTop();
    area("VED").setOrder(3);
    area("PAR").setOrder(2);
  });
  // Every case enters with vidmo 1. Kinds 2 and 3 turn it into -1 and kind 1 keeps it in 2025, but
  // not in 2012; vidext 1 lets kind 2 keep it too.
  struct Case {
    int vid, vidext;
    std::string year;
    int vidmo;
  } cases[] = {{2, 0, "2025", -1}, {3, 0, "2025", -1}, {1, 0, "2025", 1}, {1, 0, "2012", -1}, {2, 1, "2025", 1}};
  for (const Case& c : cases) {
    rp::DialogValues v = rp::defaultValues(4, 2025);
    v.kvart = 1;
    v.vid = c.vid;
    v.vidext = c.vidext;
    v.vidmo = 1;
    // The values always come from the 2025 defaults, so the 2012 case shows that the adjustment
    // follows CFILEYEAR.
    su::CFILEYEAR = c.year;
    rp::MAKEDOC(v);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().vidmo, c.vidmo) << c.vid << " " << c.year;
    // The driver left LPU on order 1, VED on 3 and PAR on 2, so these orders hold only if MAKEDOC
    // restored them after the driver returned.
    EXPECT_EQ(lpu.order(), 2);
    EXPECT_EQ(lpu.recNo(), rec);
    EXPECT_EQ(area("VED").order(), 1);
    EXPECT_EQ(area("PAR").order(), 1);
    EXPECT_EQ(plat::con::console().windows().color(), colour);
  }
  su::CFILEYEAR = "2025";
  // Mode 10 clears the fund-holders unless the kind is 1 or 4.
  std::vector<int> mode10;
  rp::registerDriver(10, [&](const rp::DialogValues& v) {
    mode10.push_back(v.vidmo);
    EXPECT_EQ(plat::con::console().windows().color(), colour);  // mode 10 keeps the colour
  });
  for (int vid : {1, 4, 2, 14}) {
    rp::DialogValues v = rp::defaultValues(10, 2025);
    v.vid = vid;
    rp::MAKEDOC(v);
  }
  EXPECT_EQ(mode10, (std::vector<int>{0, 0, -1, -1}));
}

TEST_F(ReportDispatch, AModeWithoutDriverSaysSoAndWritesNothing) {
  year("2025");
  onLpu(10);
  captureOnF12();
  // The keys are queued beforehand because the message waits for input inside MAKEDOC: F12
  // captures the screen, Enter answers the message.
  keys("F12 Enter");
  rp::DialogValues v = rp::defaultValues(12, 2025);
  v.kvart = 1;
  KeepDriver keep(12);
  rp::registerDriver(12, {});  // as a mode whose form is not linked in
  ASSERT_EQ(rp::driverFor(12), nullptr);
  rp::MAKEDOC(v);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(sutest::contains(captured[0], "Отчет в этой версии программы еще не формируется"_cp));
  EXPECT_TRUE(rp::settings().text.lines.empty());
}

}  // namespace
}  // namespace rptest
