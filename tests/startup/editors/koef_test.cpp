// Tests of the coefficient look-up GETKOEF and the column-code mapping FPLACPURP.
#include "startup/koef.hpp"

#include "platform/text/numfmt.hpp"
#include "tests/startup/editors/fixture.hpp"

namespace sutest {
namespace {

// The coefficient tests share one small tree, MO 1 below territory 10, and inherit year 2025 from
// the base set-up. GETKOEF takes no year argument, so a test reaches another year's rows by
// changing CSETYEAR.
class Koef : public Tables {
 protected:
  void SetUp() override {
    // Must come first: it opens the tables that the rows below are appended to.
    Tables::SetUp();
    // Territory 10 with MO 1 under it.
    add("LPU", {{"NPP", 10}, {"NPPPREV", 0}, {"NAME", "Territory"}});
    add("LPU", {{"NPP", 1}, {"NPPPREV", 10}, {"NAME", "MO one"}});
  }
  // The code may be that of a territory or of an MO; the tests store rows under 10, 20 and 1
  // alike.
  void koeff(int code, int year, int month, double k, double ks, double kr) {
    add("KOEFF", {{"COD_TER", code}, {"YEAR", year}, {"MONTH", month}, {"KOEFF", k},
                  {"KOEFFS", ks}, {"KOEFFR", kr}});
  }
  // The row is fixed to March 2025, so only look-ups of month 3 in that year can meet it. An MO
  // number of 0 makes a row that serves an MO without its own.
  void kft(int mo, int place, double k) {
    add("KFT", {{"YEAR", 2025}, {"MONTH", 3}, {"NPPLPU", mo}, {"PLACE", place},
                {"PURPOSE", " "}, {"PARAM_EX", " "}, {"TYP_CARE", 0}, {"KOEFF", k}});
  }
  // Rounding to six decimals lets products of binary fractions, such as 1.1 * 1.2, compare equal
  // to the literals.
  static std::vector<double> triple(const plat::Value& v) {
    std::vector<double> out;
    for (const plat::Value& e : v.items()) out.push_back(plat::roundHalfAway(e.number(), 6));
    return out;
  }
  static double num(const plat::Value& v) { return plat::roundHalfAway(v.number(), 6); }
};

TEST_F(Koef, TerritoryThenTariffCoefficients) {
  koeff(10, 2025, 3, 1.1, 1, 1);
  EXPECT_EQ(num(su::GETKOEF(1, 3, 1)), 1.1);

  kft(0, 1, 1.2);
  EXPECT_EQ(num(su::GETKOEF(1, 3, 1)), 1.32);
  // With 1 as fifth argument the factors come back separately, in the order territorial, tariff,
  // reanimation; their product is the plain result, 1.1 * 1.2 * 1 = 1.32.
  EXPECT_EQ(triple(su::GETKOEF(1, 3, 1, "", 1)), (std::vector<double>{1.1, 1.2, 1}));

  kft(1, 1, 1.3);
  // The MO's own row replaces the row of MO 0 and is not multiplied with it: 1.1 * 1.3 = 1.43.
  EXPECT_EQ(num(su::GETKOEF(1, 3, 1)), 1.43);
  // Place 10 never reads the territorial coefficients; it has no tariff coefficient here.
  EXPECT_EQ(num(su::GETKOEF(1, 3, 10)), 1);
  // A month without rows.
  EXPECT_EQ(num(su::GETKOEF(1, 4, 1)), 1);
}

TEST_F(Koef, HospitalTakesReanimationFromTheTerritory) {
  su::CBEGSUMKOEF = "200801";
  su::CBEG9K = "200806";
  // Both years get the same rows, so the differing results come from the month window alone.
  for (int year : {2008, 2025}) {
    koeff(1, year, 6, 1, 1.2, 1);
    koeff(10, year, 6, 1, 1, 1.3);
  }
  su::CSETYEAR = "2008";
  // The 1.2 is KOEFFS of the MO's own row and the 1.3 is KOEFFR of territory 10: 1.2 * 1.3 = 1.56.
  // June 2008 equals CBEG9K, so the window includes its last month.
  EXPECT_EQ(num(su::GETKOEF(1, 6, 5)), 1.56);
  EXPECT_EQ(triple(su::GETKOEF(1, 6, 5, "", 1)), (std::vector<double>{1.2, 1, 1.3}));
  // Outside the months from CBEGSUMKOEF to CBEG9K the reanimation coefficient is not applied.
  su::CSETYEAR = "2025";
  EXPECT_EQ(num(su::GETKOEF(1, 6, 5)), 1.2);
  EXPECT_EQ(triple(su::GETKOEF(1, 6, 5, "", 1)), (std::vector<double>{1.2, 1, 1}));
}

TEST_F(Koef, ClimbKeepsGoingPastAnOwnRowOfOne) {
  koeff(1, 2025, 3, 1, 1, 1);
  koeff(10, 2025, 3, 1.05, 1, 1);
  // A coefficient of 1 in the MO's own row does not end the climb; the 1.05 comes from its parent.
  EXPECT_EQ(num(su::GETKOEF(1, 3, 2)), 1.05);
  // The positions of the tables are kept.
  su::workspace().at("LPU").setOrder(2);
  su::workspace().at("LPU").goTop();
  const long rec = su::workspace().at("LPU").recNo();
  su::GETKOEF(1, 3, 5);
  EXPECT_EQ(su::workspace().at("LPU").order(), 2);
  EXPECT_EQ(su::workspace().at("LPU").recNo(), rec);
}

// A parent chain that loops back (bad territory data) ends the climb instead of hanging it.
TEST_F(Koef, ClimbEndsOnAParentChainThatLoops) {
  add("LPU", {{"NPP", 20}, {"NPPPREV", 10}, {"NAME", "Loop"}});
  su::workspace().at("LPU").setOrder(1);
  ASSERT_TRUE(su::workspace().at("LPU").seekKey("  10"));
  ASSERT_TRUE(su::workspace().at("LPU").lockRecord());
  // Closes the loop: 1 leads to 10, 10 to 20, and 20 back to 10.
  su::workspace().at("LPU").put("NPPPREV", plat::Value(20));
  su::workspace().at("LPU").unlock();
  su::workspace().at("LPU").commit();
  koeff(20, 2025, 3, 1, 1, 1);
  EXPECT_EQ(num(su::GETKOEF(1, 3, 1)), 1);
  EXPECT_EQ(num(su::GETKOEF(1, 3, 5)), 1);
}

TEST(FplacPurp, CodesAsKeys) {
  using namespace plat::text::literals;
  struct Case {
    int code;
    const char* ym;
    int place;
    std::string purpose, param;
    int type;
  };
  // Cyrillic letters in CP866, not the Latin ones they resemble.
  const std::string K("К"_cp), D("Д"_cp);
  // Code 5 appears twice to pin the month its purpose changes: blank in 201206, "К" from 201207.
  const std::vector<Case> cases = {
      {5, "201206", 5, " ", " ", 0},           {5, "201207", 5, K, " ", 0},
      {15, "201301", 15, K, " ", 0},       {11, "201501", 5, D, " ", 0},
      {12, "201301", 15, D, " ", 0},       {13, "201404", 10, "19", " ", 0},
      {16, "201501", 6, " ", "{DIAL=1}", 0},   {17, "201501", 6, " ", "{DIAL=2}", 0},
      {18, "201501", 6, " ", "{EKO=1}", 0},    {19, "201501", 5, K, " ", 1},
      {20, "201508", 5, K, "{BEREM=1}", 0}, {22, "201501", 5, D, "{DIAL=1}", 0},
      {23, "201501", 5, D, "{DIAL=2}", 0}, {7, "201501", 7, " ", " ", 0},
  };
  for (const Case& c : cases) {
    const su::PlacePurpose k = su::FPLACPURP(c.code, c.ym);
    EXPECT_EQ(k.place, c.place) << c.code;
    EXPECT_EQ(k.purpose, c.purpose) << c.code;
    EXPECT_EQ(k.param, c.param) << c.code;
    EXPECT_EQ(k.type, c.type) << c.code;
  }
}

}  // namespace
}  // namespace sutest
