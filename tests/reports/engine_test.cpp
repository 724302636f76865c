// tests/reports/engine_test.cpp: the statement engine on the report fixture of 2025: the
// ambulance columns with per-capita financing (checked against sums worked out here from the
// fixture's rows), the per-capita and withheld cells of the polyclinic, and the register walk as
// the column rules see it (sweeps, parts, executors, signs, subsets).
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/db/workarea.hpp"
#include "reports/stmtengine.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

using rp::StatementParts;
using rp::StatementRow;

// The ambulance calls of the fixture (MO 3, place 20), as the register holds them.
struct Call {
  int month;
  std::string code;
  double money;
  bool thrombolysis, tariffDate;
  int overMz;
};
const std::vector<Call>& calls() {
  static const std::vector<Call> c = {
      {1, "57_2_57", 6000, true, true, 0},  {1, "57_2_57", 2500, false, true, 0},
      {1, " 3_2_ 3", 1500, false, true, 0}, {1, "57_2_57", 700, false, false, 0},
      {2, "57_2_57", 2000, false, true, 0}, {2, "57_2_57", 500, false, true, 1},
      {2, "-1", 450, false, true, 0}};
  return c;
}
// Attached population of MO 3 per insurer (both months) and its per-capita tariff.
const std::map<std::string, double> population = {{"57_2_57", 2000}, {" 3_2_ 3", 1000}};
constexpr double tariff = 50.00;

// The oracle: per code {[2], [3], [4], [5], [12]} of a month for the volume mode.
std::map<std::string, std::array<double, 5>> ambulanceOracle(int month, int volumeMode, bool oneMonth) {
  std::map<std::string, std::array<double, 5>> out;
  for (const auto& [code, n] : population) {
    out[code][0] = oneMonth ? n : 0;
    out[code][1] = n * tariff;
  }
  for (const Call& c : calls()) {
    if (c.month != month || !c.tariffDate) continue;
    const bool paid = volumeMode == 2 || c.overMz == volumeMode;
    auto& r = out[c.code];
    if (paid) r[c.thrombolysis ? 2 : 3] += c.money;
    else if (volumeMode == 0) r[4] += c.money;
  }
  return out;
}

class Engine : public ReportInstall {
 protected:
  void SetUp() override {
    ReportInstall::SetUp();
    year("2025");
  }
  void TearDown() override {
    rp::statementHooks() = saved;
    ReportInstall::TearDown();
  }
  // The hooks as the program registers them, put back after each test.
  rp::StatementHooks saved = rp::statementHooks();
  static rp::StatementArgs args(int kind, int mo, int month, int attachMode) {
    rp::StatementArgs a = engineArgs(kind, mo, month, kind);
    a.attachMode = attachMode;
    return a;
  }
};

TEST_F(Engine, AmbulanceWithPerCapitaFinancing) {
  struct Case {
    int month, volumeMode;
  } cases[] = {{1, 2}, {2, 2}, {2, 0}, {1, 0}};
  for (const Case& c : cases) {
    rp::StatementArgs a = args(rp::kAmbulance, 3, c.month, 1);
    a.volumeMode = c.volumeMode;
    StatementParts parts(2);
    const StatementParts r = rp::FSPRAVKA(parts, a);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0].empty());
    const auto want = ambulanceOracle(c.month, c.volumeMode, true);
    double total[5] = {};
    for (const auto& [code, w] : want) {
      const StatementRow* row = rowOf(r[1], code);
      ASSERT_TRUE(row) << code;
      const int cells[] = {2, 3, 4, 5, 12};
      for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ((*row)[cells[i]], w[size_t(i)]) << c.month << code << " [" << cells[i] << "]";
        total[i] += w[size_t(i)];
      }
      EXPECT_DOUBLE_EQ((*row)[10], w[1] + w[2] + w[3]) << code;
    }
    EXPECT_EQ(r[1].size(), want.size() + 1);
    EXPECT_DOUBLE_EQ(r[1][0][3], total[1]);
    EXPECT_DOUBLE_EQ(r[1][0][5], total[3]);
    EXPECT_DOUBLE_EQ(r[1][0][10], total[1] + total[2] + total[3]);
  }
}

TEST_F(Engine, AmbulanceRowsInJanuaryAsWorkedByHand) {
  StatementParts parts(2);
  const StatementParts r = rp::FSPRAVKA(parts, args(rp::kAmbulance, 3, 1, 1));
  ASSERT_EQ(r[1].size(), 3u);
  struct Want {
    size_t row;
    std::string code;
    double c2, c3, c4, c5, c10;
  } wants[] = {{0, "", 3000, 150000.00, 6000.00, 4000.00, 160000.00},
               {1, " 3_2_ 3", 1000, 50000.00, 0, 1500.00, 51500.00},
               {2, "57_2_57", 2000, 100000.00, 6000.00, 2500.00, 108500.00}};
  for (const Want& w : wants) {
    const StatementRow& row = r[1][w.row];
    EXPECT_EQ(row.code, w.code);
    EXPECT_DOUBLE_EQ(row[2], w.c2);
    EXPECT_DOUBLE_EQ(row[3], w.c3);
    EXPECT_DOUBLE_EQ(row[4], w.c4);
    EXPECT_DOUBLE_EQ(row[5], w.c5);
    EXPECT_DOUBLE_EQ(row[10], w.c10);
  }
  // February: the unidentified calls come last under their own name.
  StatementParts feb(2);
  const StatementParts f = rp::FSPRAVKA(feb, args(rp::kAmbulance, 3, 2, 1));
  ASSERT_EQ(f[1].size(), 4u);
  EXPECT_EQ(f[1][3].code, "-1");
  EXPECT_EQ(f[1][3].smoName, "Неидентифицированные "_cp);
  EXPECT_DOUBLE_EQ(f[1][3][5], 450.00);
  EXPECT_DOUBLE_EQ(f[1][0][3], 150000.00);
  EXPECT_DOUBLE_EQ(f[1][0][5], 2950.00);
  EXPECT_DOUBLE_EQ(f[1][0][10], 152950.00);
  // Over two months the population is not shown.
  rp::StatementArgs two = args(rp::kAmbulance, 3, 2, 1);
  two.firstMonth = 1;
  two.lastMonth = 2;
  StatementParts p2(2);
  EXPECT_DOUBLE_EQ(rp::FSPRAVKA(p2, two)[1][0][2], 0);
}

TEST_F(Engine, PolyclinicPerCapitaAndWithheldSums) {
  // The sources alone: without the polyclinic columns.
  rp::statementHooks().polyclinicRow = {};
  rp::statementHooks().polyclinicFinish = {};
  struct Case {
    int mo, attachMode, statementKind, part;
    std::string code;
    std::map<int, double> cells;
  } cases[] = {
      {1, 2, 14, 1, " 3_2_ 3", {{40, 500}, {41, 50000.00}, {43, 50000.00}, {44, 50000.00}}},
      {1, 2, 14, 1, "57_2_57",
       {{40, 1000}, {41, 100000.00}, {43, 100000.00}, {44, 100000.00}, {22, 20000.00}, {17, 5000.00},
        {18, 40.00}, {56, 0}}},
      {11, 1, 14, 2, "57_2_57", {{18, 150.00}}},
      {11, 1, 1, 2, "57_2_57", {{18, 0}}},
  };
  for (const Case& c : cases) {
    rp::StatementArgs a = args(rp::kPolyclinic, c.mo, 4, c.attachMode);
    a.statementKind = c.statementKind;
    StatementParts parts(2);
    const StatementParts r = rp::FSPRAVKA(parts, a);
    const StatementRow* row = rowOf(r[size_t(c.part - 1)], c.code);
    if (c.cells.size() == 1 && c.cells.begin()->second == 0 && !row) continue;  // no row: nothing withheld
    ASSERT_TRUE(row) << c.mo << c.code;
    for (const auto& [cell, v] : c.cells)
      EXPECT_DOUBLE_EQ((*row)[cell], v) << c.mo << " " << c.code << " [" << cell << "] kind " << c.statementKind;
  }
}

// The register walk as the column rules see it.
struct Seen {
  std::string row;
  int pass, sweep, part, executor, sign;
  friend bool operator==(const Seen&, const Seen&) = default;
};
std::ostream& operator<<(std::ostream& o, const Seen& s) {
  return o << "{" << s.row << " p" << s.pass << " s" << s.sweep << " part" << s.part << " e" << s.executor
           << " g" << s.sign << "}";
}

class EngineWalk : public Engine {
 protected:
  // The rows seen by the hook of the kind (once per register row, on its second population).
  std::vector<Seen> walk(rp::StatementArgs a, std::vector<int> passes) {
    std::vector<Seen> seen;
    auto log = [&](rp::EngineRun& e) {
      if (e.suffix != "") return;
      const long last = long(area("VED").lastRec());
      static const char* const names[] = {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "W1",
                                          "W2", "W3", "W4", "W5", "W6", "W7", "W8", "W9"};
      const long i = e.ved->recNo() - (last - 16) - 1;
      seen.push_back({i >= 0 && i < 16 ? names[i] : "?", e.a.pass, e.sweep, e.part, e.executor, e.sign});
    };
    rp::statementHooks().polyclinicRow = log;
    rp::statementHooks().hospitalRow = log;
    for (int pass : passes) {
      a.pass = pass;
      StatementParts parts(2);
      rp::FSPRAVKA(parts, a);
    }
    return seen;
  }
};

TEST_F(EngineWalk, SweepsPartsAndExecutors) {
  EXPECT_EQ(walk(args(rp::kPolyclinic, 1, 4, 2), {1, 2}),
            (std::vector<Seen>{{"W1", 1, 1, 1, -1, 1}, {"W5", 1, 1, 1, -1, 1}, {"W3", 1, 1, 1, -1, 1},
                               {"W1", 1, 2, 2, 1, 1}, {"W2", 1, 2, 2, 11, 1}, {"W5", 1, 2, 2, 1, 1},
                               {"W4", 2, 1, 1, -1, 1}, {"W4", 2, 2, 2, 1, 1}}));
  EXPECT_EQ(walk(args(rp::kPolyclinic, 1, 4, 3), {1, 2}), (std::vector<Seen>{{"W3", 1, 1, 2, -1, 1}}));
  EXPECT_EQ(walk(args(rp::kPolyclinic, 11, 4, 4), {1, 2}), (std::vector<Seen>{{"W2", 1, 1, 2, 1, 1}}));
  // Volume mode 1 without the repeat flag over March and April: the resubmission taken back.
  rp::StatementArgs a = args(rp::kPolyclinic, 1, 4, 1);
  a.volumeMode = 1;
  a.repeat = false;
  a.firstMonth = 3;
  a.lastMonth = 4;
  EXPECT_EQ(walk(a, {1, 2}), (std::vector<Seen>{{"W5", 1, 1, 2, -1, -1}}));
}

TEST_F(EngineWalk, FinancingSubsetsOfTheHospital) {
  struct Case {
    int subset;
    bool additional;
    std::vector<std::string> rows;
  } cases[] = {{0, false, {"W6", "W7", "W9"}}, {1, false, {"W9"}},       {2, false, {"W6"}},
               {3, false, {"W7"}},             {4, false, {"W6", "W9"}}, {0, true, {"W6", "W7", "W8", "W9"}}};
  for (const Case& c : cases) {
    rp::StatementArgs a = args(rp::kHospital, 2, 4, 1);
    a.subset = c.subset;
    a.templ = rp::FMASNULL(rp::engineWidth(1, rp::kHospital, c.subset, 2025));
    a.additional = c.additional;
    std::vector<std::string> rows;
    for (const Seen& s : walk(a, {1})) rows.push_back(s.row);
    EXPECT_EQ(rows, c.rows) << c.subset << c.additional;
  }
}

// The polyclinic columns of MO 1 (attach mode 1, statement kind 14, pass 1), worked by hand from
// the fixture's rows: February's visits, dental units and the unidentified visits with the
// deduction of `SUMSMO`; March's dialysis service moved out of [2] into [7].
TEST_F(Engine, PolyclinicColumns) {
  struct Case {
    int month;
    std::string code;  // "" the total
    std::map<int, double> cells;
  } cases[] = {
      {2, "57_2_57", {{2, 300}, {30, 300}, {33, 2}, {44, 300}, {11, 300}, {18, 1500}, {19, -1200}, {21, -1200}}},
      {2, " 3_2_ 3", {{2, 1250}, {32, 1250}, {35, 12.5}, {11, 1250}, {19, 1250}, {30, 0}}},
      {2, "-1", {{2, 270}, {30, 270}, {33, 3}, {19, 270}}},
      {2, "", {{2, 1820}, {11, 1820}, {18, 1500}, {19, 320}, {21, 320}, {30, 570}, {32, 1250}, {33, 5}, {35, 12.5}, {44, 570}}},
      {3, "57_2_57", {{2, 0}, {7, 3000}, {11, 3000}, {19, 3000}, {30, 0}, {33, 0}}},
      {3, "", {{2, 0}, {7, 3000}, {11, 3000}}},
  };
  for (const Case& c : cases) {
    rp::StatementArgs a = args(rp::kPolyclinic, 1, c.month, 1);
    a.statementKind = 14;
    a.paraclinic = false;  // the register's VED rows alone
    StatementParts parts(2);
    const StatementParts r = rp::FSPRAVKA(parts, a);
    ASSERT_FALSE(r[1].empty()) << c.month;
    const StatementRow* row = c.code.empty() ? &r[1][0] : rowOf(r[1], c.code);
    ASSERT_TRUE(row) << c.month << c.code;
    for (const auto& [cell, v] : c.cells)
      EXPECT_DOUBLE_EQ((*row)[cell], v) << c.month << " '" << c.code << "' [" << cell << "]";
  }
}

// The hospital columns of MO 2 (subset 0, statement kind 2), worked by hand from the fixture's
// rows: round-the-clock cases in [2] of the volume and insurer rows with their money in [10]; care
// bed-days and their sum; reanimation in [7]/[13]; day stay in [9]/[14]; every sum once in [17].
TEST_F(Engine, HospitalColumns) {
  struct Case {
    int month;
    int row;           // 2 the volume row, 4.. by code, 1 the total
    std::string code;
    std::map<int, double> cells;
  } cases[] = {
      {1, 2, "", {{2, 2}, {5, 2}, {10, 0}}},
      {1, 0, "57_2_57", {{2, 2}, {5, 2}, {10, 60000}, {17, 60000}, {21, 60000}, {29, 60000}, {40, 60000}}},
      {1, 1, "", {{2, 2}, {5, 2}, {10, 60000}, {17, 60000}, {40, 60000}}},
      {2, 2, "", {{2, 1}, {5, 1}, {6, 3}, {7, 1}}},
      {2, 0, " 3_2_ 3", {{2, 1}, {5, 1}, {6, 3}, {10, 32000}, {11, 900}, {17, 32900}, {40, 32900}}},
      {2, 0, "57_2_57", {{7, 1}, {13, 15000}, {17, 15000}, {40, 15000}, {5, 0}}},
      {2, 1, "", {{2, 1}, {6, 3}, {7, 1}, {10, 32000}, {11, 900}, {13, 15000}, {17, 47900}, {40, 47900}}},
      {3, 0, "57_2_57", {{9, 2}, {14, 24000}, {17, 24000}}},
      {3, 0, "-1", {{2, 1}, {10, 20000}, {17, 20000}}},
      {3, 1, "", {{2, 1}, {9, 2}, {5, 1}, {14, 24000}, {17, 44000}}},
  };
  for (const Case& c : cases) {
    rp::StatementArgs a = args(rp::kHospital, 2, c.month, 1);
    StatementParts parts(2);
    const StatementParts r = rp::FSPRAVKA(parts, a);
    ASSERT_GE(r[1].size(), 4u) << c.month;
    const StatementRow* row = c.row ? &r[1][size_t(c.row - 1)] : rowOf(r[1], c.code);
    ASSERT_TRUE(row) << c.month << c.code;
    for (const auto& [cell, v] : c.cells)
      EXPECT_DOUBLE_EQ((*row)[cell], v) << c.month << " row " << c.row << " '" << c.code << "' [" << cell << "]";
  }
  EXPECT_EQ(rp::FSPRAVKA(*std::make_unique<StatementParts>(2), args(rp::kHospital, 2, 1, 1))[1][1].name,
            "  Объемы по расч/вед."_cp);
}

TEST_F(Engine, AbsorbedMoOnlyInsideItsRange) {
  const std::vector<rp::MoMerge> m = rp::moMerges();
  ASSERT_EQ(m.size(), 4u);
  struct Case {
    int mo;
    std::string ym;
    bool absorbed;
  } cases[] = {{101, "200904", true}, {101, "201002", true}, {101, "201003", false}, {101, "202501", false},
               {541, "200512", true}, {541, "201011", false}, {115, "200612", false}, {115, "200706", true},
               {439, "200905", false}};
  for (const Case& c : cases) EXPECT_EQ(rp::absorbedInMonth(c.mo, c.ym), c.absorbed) << c.mo << " " << c.ym;
}

}  // namespace
}  // namespace rptest
