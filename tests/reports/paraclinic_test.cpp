// tests/reports/paraclinic_test.cpp: the paraclinic rows of the statement engine on the fixture of
// earlier years (tests/reports/legacy/, registers par2025 and par2011): the paraclinic statement's
// cells checked against sums worked out here from the fixture's rows, the subset-3 table, and the
// paraclinic cells of the polyclinic and hospital statements by year.
#include <gtest/gtest.h>

#include <map>

#include "reports/paraclinic.hpp"
#include "reports/stmtengine.hpp"
#include "startup/globals.hpp"
#include "startup/lookups.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

using rp::StatementParts;
using rp::StatementRow;

// The paraclinic rows of MO 200 in 2025 as the fixture holds them (outpatient unless `inPatient`).
struct Par {
  int month;
  std::string purpose;
  int doctor;
  double money, summa;
  bool above, inPatient;
};
const std::vector<Par> par2025 = {
    {1, "26", 1801, 300, 300, false, false}, {1, "22", 2779, 200, 200, false, false},
    {1, "25", 1801, 80, 80, true, false},    {2, "22", 2790, 100, 100, false, false},
    {2, "28", 1801, 40, 40, true, false},    {2, "26", 2822, 60, 60, true, false},
    {2, "27", 1801, 70, 70, false, true},    {2, "26", 1801, 100, 0, false, false}};

// The oracle of the paraclinic statement's cells of one month (subset 0): purpose tables as the
// fund's rules give them, from 2021.
std::map<int, double> oracle(int month) {
  std::map<int, double> c;
  const std::map<std::string, int> base = {{"26", 2}, {"27", 3}, {"22", 4}, {"23", 5}, {"24", 6}, {"25", 7}};
  for (const Par& p : par2025) {
    if (p.month != month || p.summa == 0) continue;
    if (!p.above) {
      auto it = base.find(p.purpose);
      const bool excluded = p.purpose == "22" && p.doctor >= 2778 && p.doctor <= 2781;
      if (it != base.end() && !excluded) {
        c[it->second] += p.money;
        c[9] += p.money;
      } else {
        c[10] += p.money;
      }
      c[11] += p.money;
    } else {
      int cell = 0;
      if (p.inPatient) cell = 18;
      else if (p.purpose == "25") cell = 12;
      else if (p.purpose == "26") cell = (p.doctor == 2822 || p.doctor == 2823) ? 13 : 14;
      else if (p.purpose == "27") cell = 15;
      else if (p.purpose == "23") cell = 16;
      else if (p.purpose == "30") cell = 17;
      if (cell) c[cell] += p.money;
      c[19] += p.money;
    }
    c[20] += p.money;
  }
  c[22] = c[20] - c[21];
  return c;
}

class Paraclinic : public ReportInstall {
 protected:
  Paraclinic() { fixtureDir = "legacy"; }
  void SetUp() override {
    ReportInstall::SetUp();
    rp::registerParaclinicRows();
  }
  static rp::StatementArgs args(int kind, int mo, int month, int year, int statementKind, int subset = 0) {
    return engineArgs(kind, mo, month, statementKind, subset, year);
  }
};

TEST_F(Paraclinic, KindThreeCellsAsWorkedOut) {
  year("2025");
  for (int month : {1, 2}) {
    StatementParts parts(2);
    const StatementParts r = rp::FSPRAVKA(parts, args(rp::kParaclinic, 200, month, 2025, 3));
    ASSERT_FALSE(r[1].empty()) << month;
    const StatementRow* row = rowOf(r[1], "57_2_57");
    ASSERT_TRUE(row) << month;
    const std::map<int, double> want = oracle(month);
    for (int k = 2; k <= 22; ++k) {
      const auto it = want.find(k);
      const double w = it == want.end() ? 0 : it->second;
      EXPECT_DOUBLE_EQ((*row)[k], w) << month << " [" << k << "]";
      EXPECT_DOUBLE_EQ(r[1][0][k], w) << month << " total [" << k << "]";
    }
  }
  // January by hand: "26" 300, "22" of doctor 2779 among the other purposes, "25" above the base.
  StatementParts parts(2);
  const StatementParts january = rp::FSPRAVKA(parts, args(rp::kParaclinic, 200, 1, 2025, 3));
  const StatementRow& t = january[1][0];
  const std::map<int, double> hand = {{2, 300}, {9, 300}, {10, 200}, {11, 500}, {12, 80}, {19, 80}, {20, 580}, {22, 580}};
  for (const auto& [k, v] : hand) EXPECT_DOUBLE_EQ(t[k], v) << "[" << k << "]";
}

TEST_F(Paraclinic, SubsetThreeTakesOnlyAboveBaseRows) {
  year("2025");
  StatementParts parts(2);
  const StatementParts r = rp::FSPRAVKA(parts, args(rp::kParaclinic, 200, 2, 2025, 3, 3));
  ASSERT_FALSE(r[1].empty());
  const StatementRow& t = r[1][0];
  // "26" of doctor 2822 in [3]; "28", named by no table, in the total alone.
  const std::map<int, double> want = {{2, 0}, {3, 60}, {4, 0}, {11, 0}, {12, 100}, {14, 100}};
  for (const auto& [k, v] : want) EXPECT_DOUBLE_EQ(t[k], v) << "[" << k << "]";
}

TEST_F(Paraclinic, PolyclinicAndHospitalCellsByYear) {
  struct Case {
    int year, mo, month, kind, statementKind;
    std::map<int, double> cells;
  } cases[] = {
      {2011, 210, 2, rp::kPolyclinic, 1, {{6, 50}, {5, 40}, {8, 0}, {7, 0}}},  // "17" with Summa 0; "7 " of MUT_FD 1
      {2011, 210, 2, rp::kHospital, 2, {{19, 30}}},
      {2025, 200, 2, rp::kPolyclinic, 1, {{5, 100}, {36, 1}, {51, 100}, {6, 0}}},  // above-base rows need the additional
      {2025, 200, 2, rp::kHospital, 2, {{19, 70}, {43, 70}, {44, 1}, {46, 70}}},
  };
  for (const Case& c : cases) {
    year(std::to_string(c.year));
    StatementParts parts(2);
    const StatementParts r = rp::FSPRAVKA(parts, args(c.kind, c.mo, c.month, c.year, c.statementKind));
    const StatementRow* row = rowOf(r[1], "57_2_57");
    ASSERT_TRUE(row) << c.year << " kind " << c.kind;
    for (const auto& [k, v] : c.cells)
      EXPECT_DOUBLE_EQ((*row)[k], v) << c.year << " kind " << c.kind << " [" << k << "]";
  }
  // A consolidated statement of kind 10 takes no paraclinic rows into its polyclinic part.
  year("2025");
  StatementParts parts(2);
  const StatementParts r = rp::FSPRAVKA(parts, args(rp::kPolyclinic, 200, 2, 2025, 10));
  EXPECT_EQ(rowOf(r[1], "57_2_57"), nullptr);
}

// A register of earlier years made without the single-channel and fund fields gains them at the
// start-up's restructure, N 15.2 each, and keeps its rows and their values.
TEST_F(Paraclinic, RegisterGainsTheFundFieldsAndKeepsItsRows) {
  year("2011");
  auto& par = area("PAR");
  for (const char* f : {"SUM_SNGL", "SUM1_SNGL", "SUMMA_FF", "SUMMA1_FF", "SUMMA_TF", "SUMMA1_TF"}) {
    const int pos = par.fieldPos(f);
    ASSERT_GT(pos, 0) << f;
    EXPECT_EQ(par.field(pos).type, 'N') << f;
    EXPECT_EQ(par.field(pos).width, 15) << f;
    EXPECT_EQ(par.field(pos).dec, 2) << f;
  }
  std::vector<std::string> purposes;
  double money = 0;
  par.setOrder(0);
  for (par.goTop(); !par.eof(); par.skip()) {
    purposes.push_back(plat::rtrim(std::string(par.get("PURPOSE").text())));
    money += par.get("SUM_K").number();
    EXPECT_EQ(rp::vedNumber(par, rp::VedMeasure::SummaTF, ""), 0);
    EXPECT_EQ(rp::vedNumber(par, rp::VedMeasure::SumSngl, "1"), 0);
  }
  EXPECT_EQ(purposes, (std::vector<std::string>{"18", "20", "19", "17", "7"}));
  EXPECT_DOUBLE_EQ(money, 50 + 40 + 30 + 100 + 25);
  par.goTop();
  ASSERT_TRUE(par.lockRecord());
  par.put("SUMMA1_FF", plat::Value(12.34));
  par.flush();
  par.unlock();
  EXPECT_DOUBLE_EQ(rp::vedNumber(par, rp::VedMeasure::SummaFF, "1"), 12.34);
}

}  // namespace
}  // namespace rptest
