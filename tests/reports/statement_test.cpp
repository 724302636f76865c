// tests/reports/statement_test.cpp: the statement rows and their operations, the merges of
// results and the fund-holder debt columns and carry, on rows built in the test.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "reports/statement.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

using rp::StatementPart;
using rp::StatementParts;
using rp::StatementRow;

class StatementRows : public ReportInstall {
 protected:
  void SetUp() override {
    ReportInstall::SetUp();
    year("2025");
  }
  // An insurer row of data width n with a code and one money cell.
  static StatementRow row(int n, const std::string& code, int cell = 0, double v = 0) {
    StatementRow r = rp::FMASNULL(n);
    r.code = code;
    r.smoName = rp::financingName(code);
    if (cell) r[cell] = v;
    return r;
  }
  static std::vector<std::string> codes(const StatementPart& p, int first) {
    std::vector<std::string> out;
    for (size_t i = size_t(first) - 1; i < p.size(); ++i) out.push_back(p[i].code);
    return out;
  }
};

TEST_F(StatementRows, HospitalPartGetsItsTotalAndVolumeRowsOnce) {
  StatementParts parts(2);
  const StatementRow templ = rp::FMASNULL(34);
  EXPECT_EQ(rp::FADDVED(rp::kHospital, parts, 2, "57_2_57", templ, "Больница №2"_cp), 4);
  ASSERT_EQ(parts[1].size(), 4u);
  EXPECT_EQ(parts[1][0].name, "Больница №2"_cp);
  EXPECT_EQ(parts[1][1].name, "  Объемы по расч/вед."_cp);
  EXPECT_EQ(parts[1][2].name, "  Муниципальный заказ"_cp);
  EXPECT_EQ(parts[1][3].code, "57_2_57");
  EXPECT_EQ(parts[1][3].smoName, su::SEEKSMOFIN("57_2_57"));
  EXPECT_EQ(rp::FADDVED(rp::kHospital, parts, 2, "57_2_57", templ, "Больница №2"_cp), 4);
  EXPECT_EQ(rp::FADDVED(rp::kHospital, parts, 2, "57_0_57", templ, "Больница №2"_cp), 5);
  EXPECT_TRUE(parts[0].empty());
  // The polyclinic has no volume rows; the unidentified row has its fixed name.
  EXPECT_EQ(rp::FADDVED(rp::kPolyclinic, parts, 1, "-1", rp::FMASNULL(24), "П"_cp), 2);
  EXPECT_EQ(parts[0][1].smoName, "Неидентифицированные "_cp);
}

TEST_F(StatementRows, RowsAreDeepCopies) {
  StatementRow a = rp::FMASNULL(10);
  a.subRows.push_back(rp::FMASNULL(10));
  a.subRows[0][2] = 5;
  StatementRow b = a;
  b.subRows[0][2] = 7;
  b.subRows.push_back(rp::FMASNULL(10));
  EXPECT_EQ(a.subRows.size(), 1u);
  EXPECT_EQ(a.subRows[0][2], 5);
  // A cell past the width reads 0 and a write widens the row.
  EXPECT_EQ(std::as_const(a)[40], 0);
  a[20] = 1;
  EXPECT_EQ(a.width(), 20);
  EXPECT_EQ(a.extension(), 5);
}

TEST_F(StatementRows, RoundingPutsTheDifferenceOnTheUnidentifiedOrTheLargestRow) {
  struct Case {
    std::vector<std::string> codes;
    int decimals;
    bool unidentified;  // the difference goes to the row "-1"
    std::vector<double> rows;
    double total;
  } cases[] = {
      {{"57_2_57", " 3_2_ 3", "-1"}, 0, true, {10, 10, 11}, 31},
      {{"57_2_57", " 3_2_ 3", "59_2_59"}, 0, false, {10, 11, 10}, 31},
      {{"57_2_57", " 3_2_ 3", "-1"}, 2, true, {10.40, 10.40, 10.20}, 31.00},
  };
  const double values[] = {10.40, 10.40, 10.20};
  for (const Case& c : cases) {
    StatementPart p{rp::FMASNULL(24)};
    for (size_t i = 0; i < 3; ++i) p.push_back(row(24, c.codes[i], 5, values[i]));
    const int u = rp::unidentifiedRow(p, 2);
    EXPECT_EQ(u != 0, c.unidentified);
    rp::PROUNDCOL(p, 2, 5, u, rp::largestRow(p, 2, 5), c.decimals);
    for (size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(p[i + 1][5], c.rows[i]) << c.decimals << " " << i;
    EXPECT_DOUBLE_EQ(p[0][5], c.total);
  }
}

TEST_F(StatementRows, InsurerThreeFirstUnidentifiedLast) {
  StatementPart p{rp::FMASNULL(13)};
  for (const char* c : {"-1", "57_2_57", " 3_2_ 3", "30_2_30"}) p.push_back(row(13, c));
  rp::FSORTSMOFIN(p, 2, 2025);
  EXPECT_EQ(codes(p, 2), (std::vector<std::string>{" 3_2_ 3", "57_2_57", "30_2_30", "-1"}));
  // Equal names keep one order whatever the input order: the code breaks the tie.
  StatementPart q{rp::FMASNULL(13), row(13, "57_2_57"), row(13, "57_0_57")};
  q[1].smoName = q[2].smoName = "X";
  StatementPart r{rp::FMASNULL(13), row(13, "57_0_57"), row(13, "57_2_57")};
  r[1].smoName = r[2].smoName = "X";
  rp::FSORTSMOFIN(q, 2, 2025);
  rp::FSORTSMOFIN(r, 2, 2025);
  EXPECT_EQ(codes(q, 2), codes(r, 2));
  // Before 2010: by population digit, then name.
  StatementPart old{rp::FMASNULL(13)};
  for (const char* c : {"-1", "57_2_57", " 3_0_ 3"}) old.push_back(row(13, c));
  rp::FSORTSMOFIN(old, 2, 2009);
  EXPECT_EQ(codes(old, 2), (std::vector<std::string>{" 3_0_ 3", "57_2_57", "-1"}));
}

TEST_F(StatementRows, MoneyOfTheRowByPaidByMode) {
  const std::map<std::string, double, std::less<>> fields{{"SUM_K", 100}, {"SUM_B", 7}, {"SUM_SNGL", 3},
                                                          {"SUM1_K", 1000}};
  const rp::FieldReader reader = [&](std::string_view f) {
    auto it = fields.find(f);
    return it == fields.end() ? 0.0 : it->second;
  };
  struct Case {
    int paidBy, year;
    double sum;
  } cases[] = {{8, 2025, 7}, {7, 2025, 107}, {4, 2013, 103}, {4, 2012, 100}, {1, 2025, 100}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(rp::FSUM(reader, c.paidBy, "", c.year), c.sum) << c.paidBy;
  EXPECT_DOUBLE_EQ(rp::FSUM(reader, 1, "1", 2025), 1000);
  EXPECT_EQ(rp::vedField(rp::VedMeasure::SummaFF, "1"), "SUMMA1_FF");
  EXPECT_EQ(rp::vedField(rp::VedMeasure::SmoFin, ""), "SMOFIN");
}

TEST_F(StatementRows, IdentifiedCareCollectsUnderOneUnidentifiedRow) {
  StatementParts ident(2);
  const StatementRow templ = rp::FMASNULL(24);
  EXPECT_EQ(rp::FADDIDENT(rp::kPolyclinic, ident, 2, 11, templ, "П"_cp), 1);
  EXPECT_EQ(rp::FADDIDENT(rp::kPolyclinic, ident, 2, 2, templ, "П"_cp), 2);
  EXPECT_EQ(rp::FADDIDENT(rp::kPolyclinic, ident, 2, 11, templ, "П"_cp), 1);
  EXPECT_EQ(rp::FADDIDENT(rp::kPolyclinic, ident, 2, -1, templ, "П"_cp), 0);
  ASSERT_EQ(ident[1].size(), 2u);
  EXPECT_EQ(ident[1][1].code, "-1");
  ASSERT_EQ(ident[1][1].subRows.size(), 2u);
  EXPECT_EQ(ident[1][1].subRows[0].executor, 11);
  EXPECT_EQ(ident[1][1].subRows[0].name, su::SEEKTERLPU(11));
  // The hospital's row "-1" is row 4.
  EXPECT_EQ(rp::FADDIDENT(rp::kHospital, ident, 1, -1, rp::FMASNULL(34), "Б"_cp), 0);
  ASSERT_EQ(ident[0].size(), 4u);
  EXPECT_EQ(ident[0][3].code, "-1");
}

TEST_F(StatementRows, MergesAddDataAndExtensionCellsOnly) {
  const int n = 34, width = n + 5 + 16;
  StatementRow templ = rp::FMASNULL(n);
  templ.extend(16);
  auto result = [&](double v) {
    StatementParts p(2);
    for (int part : {1, 2}) {
      rp::FADDVED(rp::kHospital, p, part, "57_2_57", templ, "Б"_cp);
      StatementPart& rows = p[size_t(part - 1)];
      for (StatementRow& r : rows) {
        for (int k = 2; k <= width; ++k) r[k] = v;  // junk in [n+1]..[n+5] too
      }
      StatementRow s = templ;
      s.executor = 11;
      s.name = "E";
      s[2] = v;
      rows[3].subRows.push_back(s);
    }
    return p;
  };
  StatementParts to;
  rp::PWORK9_M(rp::kHospital, result(1), to, templ, width, 2, 0);
  rp::PWORK9_M(rp::kHospital, result(2), to, templ, width, 2, 0);
  ASSERT_EQ(to.size(), 2u);
  for (int part : {0, 1}) {
    const StatementPart& rows = to[size_t(part)];
    ASSERT_EQ(rows.size(), 4u);
    for (const size_t i : {size_t(0), size_t(3)}) {
      EXPECT_EQ(rows[i][2], 3) << part;
      EXPECT_EQ(rows[i][n], 3);
      EXPECT_EQ(rows[i][n + 6], 3);
      EXPECT_EQ(rows[i][width], 3);
      for (int k = n + 1; k <= n + 5; ++k) EXPECT_EQ(rows[i][k], 0) << k;
    }
    EXPECT_EQ(rows[1][9], 3);   // volume row 2: cells 2 to 9
    EXPECT_EQ(rows[1][10], 0);
    EXPECT_EQ(rows[3].code, "57_2_57");
  }
  // Sub-rows merge by executor in part 2 only.
  EXPECT_TRUE(to[0][3].subRows.empty());
  ASSERT_EQ(to[1][3].subRows.size(), 1u);
  EXPECT_EQ(to[1][3].subRows[0][2], 3);
  // Negation: volume row 2, the total and the row "-1" with its sub-rows.
  StatementParts id(2);
  rp::FADDIDENT(rp::kHospital, id, 2, 11, templ, "Б"_cp);
  for (StatementRow& r : id[1]) r[5] = 4;
  id[1][3].subRows[0][5] = 4;
  rp::PWORK9_IDENT(rp::kHospital, id, templ, width, 2);
  EXPECT_EQ(id[1][0][5], -4);
  EXPECT_EQ(id[1][1][5], -4);
  EXPECT_EQ(id[1][2][5], 4);  // volume row 3 stays
  EXPECT_EQ(id[1][3][5], -4);
  EXPECT_EQ(id[1][3].subRows[0][5], -4);
}

// The debt columns worked out from the rule as the fund states it, without the code under test:
// x = per-capita + executors' care, [50] = -x when x < 0, [51] = min(x, previous debt) otherwise;
// [16], [28], [38] take [50]; [47] = [38] - [51]; [48] = [46] + [50] - [51].
struct DebtOracle {
  double c11, c14, c46, c38;
  double d50() const { return c11 + c14 < 0 ? -(c11 + c14) : 0; }
  double d51() const { return c11 + c14 >= 0 && c46 > 0 ? std::min(c11 + c14, c46) : 0; }
  double to38() const { return c38 + d50(); }
  double d47() const { return to38() - d51(); }
  double d48() const { return c46 + d50() - d51(); }
};

TEST_F(StatementRows, FundHolderDebtOverTwoMonths) {
  const int n = 72, ext = 10;
  const int P = 46, T = 48, F = 47;
  auto month = [&](double c11, double c14, double c46, double c38) {
    StatementParts m(3);
    for (int p : {0, 2}) {
      StatementRow total = rp::FMASNULL(n);
      total.extend(ext);
      total.name = "МО"_cp;
      StatementRow r = total;
      r.code = "57_2_57";
      r.smoName = rp::financingName(r.code);
      r[11] = c11;
      r[14] = c14;
      r[46] = c46;
      r[28] = r[38] = c38;
      for (int k : {11, 14, 46, 28, 38}) total[k] = r[k];
      m[size_t(p)] = {total, r};
    }
    rp::monthFundHolderDebt(m[2], n);
    rp::PDOLG_FD(m[2], n, 1, 2025);
    for (int p : {0, 1})
      for (StatementRow& r : m[size_t(p)]) r[F] = r[38];
    return m;
  };
  const DebtOracle o1{100000, -130000, 20000, -30000}, o2{100000, -40000, 50000, 60000};
  const StatementParts m1 = month(o1.c11, o1.c14, o1.c46, o1.c38);
  const StatementParts m2 = month(o2.c11, o2.c14, o2.c46, o2.c38);
  struct Want {
    const StatementParts& m;
    DebtOracle o;
    double c50, c51, c47, c48;
  } wants[] = {{m1, o1, 30000, 0, 0, 50000}, {m2, o2, 0, 50000, 10000, 0}};
  for (const Want& w : wants) {
    const StatementRow& r = w.m[2][1];
    EXPECT_DOUBLE_EQ(r[50], w.c50);
    EXPECT_DOUBLE_EQ(r[50], w.o.d50());
    EXPECT_DOUBLE_EQ(r[51], w.c51);
    EXPECT_DOUBLE_EQ(r[51], w.o.d51());
    EXPECT_DOUBLE_EQ(r[47], w.c47);
    EXPECT_DOUBLE_EQ(r[47], w.o.d47());
    EXPECT_DOUBLE_EQ(r[48], w.c48);
    EXPECT_DOUBLE_EQ(r[48], w.o.d48());
    for (int k : {16, 28, 38}) EXPECT_DOUBLE_EQ(r[k] - w.m[0][1][k], w.c50) << k;
    EXPECT_DOUBLE_EQ(w.m[2][0][47], r[47]);  // the totals are the sums
    EXPECT_DOUBLE_EQ(w.m[2][0][48], r[48]);
  }
  StatementParts period(3);
  rp::PWORK10_M(m1, period, n, 2);
  rp::carryDebt(1, m1[2], period, n, true, false, 1, 2025);
  rp::PWORK10_M(m2, period, n, 2);
  rp::carryDebt(1, m2[2], period, n, false, true, 2, 2025);
  // The period keeps the first month's previous debt and the last month's transfer debt.
  EXPECT_DOUBLE_EQ(period[2][1][P], 20000);
  EXPECT_DOUBLE_EQ(period[2][1][T], 0);
  EXPECT_DOUBLE_EQ(period[2][1][F], 10000);
  // Part 1: the final amount is set once from the period's sum (not added to what it holds).
  const double s38 = o1.c38 + o2.c38, b11 = o1.c11 + o2.c11;
  EXPECT_DOUBLE_EQ(period[0][1][F], b11 - 20000 >= 0 ? s38 - 20000 : s38 - b11);
  EXPECT_DOUBLE_EQ(period[0][1][F], 10000);
  EXPECT_DOUBLE_EQ(period[0][0][F], 10000);
}

// Part 3 is the union of parts 1 and 2; one insurer keeps only its rows.
TEST_F(StatementRows, UnionAndOneInsurer) {
  StatementParts m(3);
  m[0] = {rp::FMASNULL(13), row(13, "57_2_57", 3, 10)};
  m[0][0][3] = 10;
  m[1] = {rp::FMASNULL(13), row(13, " 3_2_ 3", 3, 5), row(13, "57_2_57", 3, 1)};
  m[1][0][3] = 6;
  const StatementPart u = rp::unionPart(m, "МО"_cp, "Т"_cp);
  ASSERT_EQ(u.size(), 3u);
  EXPECT_DOUBLE_EQ(u[0][3], 16);
  EXPECT_DOUBLE_EQ(u[1][3], 11);
  EXPECT_EQ(u[2].code, " 3_2_ 3");
  EXPECT_EQ(u[2].name, "МО"_cp);
  rp::keepInsurer(m, 3, rp::kAmbulance);
  EXPECT_TRUE(m[0].empty());
  EXPECT_EQ(codes(m[1], 2), (std::vector<std::string>{" 3_2_ 3"}));
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// The print settings of the statements are stored under their form numbers (1201 and above): the
// form number of `FRM` holds four digits, and the rows of a table made with three are kept.
TEST_F(StatementRows, PrintSettingsTakeFourDigitFormNumbers) {
  auto& frm = area("FRM");
  const int pos = frm.fieldPos("NPP");
  ASSERT_GT(pos, 0);
  EXPECT_EQ(frm.field(pos).width, 4);
  std::vector<int> kept;
  for (frm.goTop(); !frm.eof(); frm.skip()) kept.push_back(int(frm.get("NPP").number()));
  EXPECT_EQ(kept, (std::vector<int>{1, 2}));
  ASSERT_TRUE(frm.append());
  frm.put("NPP", plat::Value(1205));
  frm.flush();
  frm.unlock();
  frm.setOrder(1);
  ASSERT_TRUE(frm.seek(plat::Value(1205)));
  EXPECT_EQ(frm.get("NPP").number(), 1205);
}

}  // namespace
}  // namespace rptest
