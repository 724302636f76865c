// tests/reports/northern/maps_test.cpp: the layout maps: the engine rows of MO 200 and MO 400 of
// the northern-territory fixture in the printed polyclinic and hospital layouts and in the
// layout of the statement of all care; and the rules that depend on the year, the attach mode,
// the part and the rounded sum of care beyond the base programme.
#include <gtest/gtest.h>

#include <map>

#include "reports/stmtmaps.hpp"
#include "tests/reports/northern/fixture.hpp"

namespace rptest {
namespace {

using rp::MapCall;
using rp::StatementParts;
using rp::StatementRow;

// A zero row of a printed layout: n data cells and `ext` extension cells.
StatementRow layout(int n, int ext) {
  StatementRow r = rp::FMASNULL(n);
  r.extend(ext);
  return r;
}
MapCall call(int statementKind, int engineKind, int year = 2025, int month = 1) {
  MapCall c;
  c.statementKind = statementKind;
  c.engineKind = engineKind;
  c.year = year;
  c.month = month;
  return c;
}
void expectCells(const StatementRow& r, const std::map<int, double>& cells, const std::string& what) {
  for (const auto& [k, v] : cells) EXPECT_DOUBLE_EQ(r[k], v) << what << " t[" << k << "]";
}

class NorthernMaps : public NorthernInstall {};

TEST_F(NorthernMaps, PolyclinicRowInThePolyclinicAndAllCareLayouts) {
  StatementParts p1(2), p14(2);
  const StatementParts r1 = rp::FSPRAVKA(p1, statementArgs(rp::kPolyclinic, 200, 1));
  const StatementRow* e1 = rowIn(r1, "57_2_57");
  ASSERT_TRUE(e1);
  StatementRow pol = layout(72, 10);
  rp::PFILLMASPOL(*e1, pol, call(1, rp::kPolyclinic));
  expectCells(pol, {{4, 10}, {5, 2}, {7, 12.5}, {10, 3}, {15, 1000}, {16, 1000}, {17, 6000}, {18, 500}, {23, 2400},
                    {28, 9900}, {38, 9900}, {2, 0}, {35, 0}},
              "1201");

  const StatementParts r14 = rp::FSPRAVKA(p14, statementArgs(rp::kPolyclinic, 200, 14));
  const StatementRow* e14 = rowIn(r14, "57_2_57");
  ASSERT_TRUE(e14);
  StatementRow pol14 = layout(72, 10), all = layout(36, 3);
  rp::PFILLMASPOL(*e14, pol14, call(14, rp::kPolyclinic));
  rp::PFILLMASALL(pol14, all, call(14, rp::kPolyclinic));
  expectCells(all, {{2, 1000}, {3, 500}, {14, 6000}, {20, 2400}, {24, 9900}, {25, 150}, {30, 9750}}, "1205");
  // Maps add: a second month accumulates.
  rp::PFILLMASALL(pol14, all, call(14, rp::kPolyclinic, 2025, 2));
  EXPECT_DOUBLE_EQ(all[30], 19500);
}

TEST_F(NorthernMaps, HospitalRowInTheHospitalLayout) {
  StatementParts parts(2);
  const StatementParts r = rp::FSPRAVKA(parts, statementArgs(rp::kHospital, 400, 2));
  const StatementRow* e = rowIn(r, "57_2_57");
  ASSERT_TRUE(e);
  StatementRow h = layout(46, 2);
  rp::PFILLMASSTAC(*e, h, call(2, rp::kHospital));
  expectCells(h, {{5, 3}, {7, 3}, {9, 8}, {10, 50000}, {13, 9000}, {14, 12000}, {17, 71000}, {28, 71000},
                  {2, 0}, {3, 0}},
              "1202");
}

// Rules by year, attach mode, part and the rounded sum beyond the base programme, on a source
// row whose every cell k holds k (so a target shows which cells it took).
TEST_F(NorthernMaps, RulesByYearAttachModeAndPart) {
  StatementRow numbered = layout(24, 57);
  for (int k = 2; k <= numbered.width(); ++k)
    if (k < 25 || k > 29) numbered[k] = k;
  struct Case {
    const char* what;
    int year, attachMode, part;
    double s55;
    std::map<int, double> cells;
  } cases[] = {
      // The fund-holder total t[13] comes from s[43] except in 2014 and 2016.
      {"2013", 2013, 1, 1, 55, {{13, 43}, {52, 0}}},
      {"2014", 2014, 1, 1, 55, {{13, 0}, {11, 41}}},
      {"2016", 2016, 1, 1, 55, {{13, 0}, {11, 41}}},
      {"2017", 2017, 1, 1, 55, {{13, 43}, {52, 54}, {54, 55}, {55, 56}, {56, 57}}},
      // From 2020 the cells beyond the base programme are regrouped.
      {"2020", 2020, 1, 1, 55, {{52, 68 + 72}, {54, 56}, {55, 54 + 76}, {56, 55}, {53, 63}}},
      // A sum beyond the base programme that rounds to 0.00 fills none of t[52]..t[56]; t[57] on are filled.
      {"0.004", 2020, 1, 1, 0.004, {{52, 0}, {53, 0}, {54, 0}, {55, 0}, {56, 0}, {57, 58}, {58, 62}, {59, 64}, {72, 77}}},
      {"0.005", 2020, 1, 1, 0.005, {{53, 63}, {56, 0.005}}},
      // 2012: t[44], t[45]; before 2013 no t[11].
      {"2012", 2012, 1, 1, 55, {{44, 20}, {45, 21}, {11, 0}, {49, 39}, {57, 0}}},
      // From 2025 the IVF amounts go to the extension cells b+7..b+10 of the target.
      {"2025", 2025, 1, 1, 55, {{77 + 7, 78}, {77 + 10, 81}, {77 + 1, 51}, {77 + 6, 61}}},
      {"2024", 2024, 1, 1, 55, {{77 + 7, 0}, {77 + 1, 51}}},
  };
  for (const Case& c : cases) {
    StatementRow src = numbered;
    src[55] = c.s55;
    StatementRow pol = layout(72, 10);
    MapCall m = call(1, rp::kPolyclinic, c.year);
    m.attachMode = c.attachMode;
    m.part = c.part;
    rp::PFILLMASPOL(src, pol, m);
    expectCells(pol, c.cells, c.what);
  }
  // All care, kind 14: the attach mode chooses t[30], and part 1 of other attach modes fills
  // the cells behind the width.
  StatementRow cons = layout(72, 10);
  for (int k = 2; k <= cons.width(); ++k)
    if (k < 73 || k > 77) cons[k] = k;
  struct AllCase {
    int attachMode, part, userSubset;
    std::map<int, double> cells;
  } all[] = {
      {1, 1, 0, {{30, 38}, {28, 0}, {36 + 6, 0}, {36 + 8, 0}}},
      {2, 1, 0, {{30, 47}, {28, 46}, {29, 77 + 4}, {31, 48}, {36 + 6, 11}, {36 + 7, 38}}},
      {2, 2, 0, {{30, 47}, {36 + 6, 0}, {36 + 7, 0}}},
      // User subset 3: the IVF amounts of the source's own extension cells.
      {1, 1, 3, {{15, 77 + 7}, {16, 77 + 8}, {18, 77 + 10}, {21, 38}, {12, 17 + 25 - 64 - 68}}},
  };
  for (const AllCase& c : all) {
    StatementRow t = layout(c.userSubset == 3 ? 21 : 36, 3);
    MapCall m = call(14, rp::kPolyclinic);
    m.attachMode = c.attachMode;
    m.part = c.part;
    m.userSubset = c.userSubset;
    rp::PFILLMASALL(cons, t, m);
    expectCells(t, c.cells, "all care, attach " + std::to_string(c.attachMode) + " part " +
                                std::to_string(c.part) + " user subset " + std::to_string(c.userSubset));
  }
}

}  // namespace
}  // namespace rptest
