// tests/reports/northern/engine_test.cpp: the statement engine on the northern-territory fixture:
// the polyclinic cells of MO 200 for the polyclinic statement and the statement of all care, and
// the hospital cells of MO 400, worked by hand from the fixture's January rows.
#include <gtest/gtest.h>

#include <map>

#include "reports/stmtengine.hpp"
#include "tests/reports/northern/fixture.hpp"

namespace rptest {
namespace {

using rp::StatementParts;
using rp::StatementRow;

class NorthernEngine : public NorthernInstall {};

TEST_F(NorthernEngine, PolyclinicCellsOfOneMonth) {
  struct Case {
    int statementKind;
    std::string code;  // "" the total row
    std::map<int, double> cells;
  } cases[] = {
      // Dialysis: the visits of DETAIL 0 count in [38], the day-care sum of DETAIL 3 in [7]; both
      // leave [2]. Day care, dental and visits by their own cells.
      {1, "57_2_57", {{2, 7500}, {7, 2400}, {11, 9900}, {19, 9900}, {21, 9900}, {30, 1000}, {31, 6000},
                      {32, 500}, {33, 10}, {34, 2}, {35, 12.5}, {38, 3}, {44, 1000}}},
      {1, " 3_2_ 3", {{2, 250}, {30, 250}, {33, 5}, {11, 250}, {19, 250}}},
      {1, "-1", {{2, 100}, {30, 100}, {33, 1}, {19, 100}}},
      {1, "", {{2, 7850}, {7, 2400}, {11, 10250}, {19, 10250}, {30, 1350}, {33, 16}, {38, 3}}},
      // The statement of all care withholds the hospital MEE of the insurer.
      {14, "57_2_57", {{18, 150}, {11, 9900}, {19, 9750}}},
      {14, " 3_2_ 3", {{18, 0}, {19, 250}}},
      {14, "", {{18, 150}, {11, 10250}, {19, 10100}}},
  };
  for (const Case& c : cases) {
    StatementParts parts(2);
    const StatementParts r = rp::FSPRAVKA(parts, statementArgs(rp::kPolyclinic, 200, c.statementKind));
    const StatementRow* row = rowIn(r, c.code);
    ASSERT_TRUE(row) << c.statementKind << " '" << c.code << "'";
    for (const auto& [cell, v] : c.cells)
      EXPECT_DOUBLE_EQ((*row)[cell], v) << "kind " << c.statementKind << " '" << c.code << "' [" << cell << "]";
  }
}

TEST_F(NorthernEngine, HospitalCellsOfSubsetZero) {
  StatementParts parts(2);
  const StatementParts r = rp::FSPRAVKA(parts, statementArgs(rp::kHospital, 400, 2));
  // Newborn beds in [3], other round-the-clock cases in [2], reanimation days in [7], day stay at
  // the hospital in [9]; each sum once in its own cell and once in [17].
  const std::map<int, double> volume = {{2, 2}, {3, 1}, {5, 3}, {7, 3}, {9, 8}};
  std::map<int, double> insurer = volume;
  insurer.insert({{10, 50000}, {13, 9000}, {14, 12000}, {17, 71000}, {21, 71000}, {29, 71000}, {40, 71000}});
  const StatementRow* vol = rowIn(r, "", 2);
  ASSERT_TRUE(vol);
  EXPECT_EQ(vol->name, "  Объемы по расч/вед."_cp);
  for (const auto& [cell, v] : volume) EXPECT_DOUBLE_EQ((*vol)[cell], v) << "volume [" << cell << "]";
  const StatementRow* row = rowIn(r, "57_2_57");
  ASSERT_TRUE(row);
  for (const auto& [cell, v] : insurer) EXPECT_DOUBLE_EQ((*row)[cell], v) << "57_2_57 [" << cell << "]";
  const StatementRow* total = rowIn(r, "");
  ASSERT_TRUE(total);
  for (int cell : {17, 29, 40}) EXPECT_DOUBLE_EQ((*total)[cell], 71000) << "total [" << cell << "]";
}

}  // namespace
}  // namespace rptest
