// tests/reports/dental_test.cpp: the dental statement on the fixture of earlier years
// (tests/reports/legacy/): the rows of MOs and territories checked against sums worked out here
// from the fixture's register rows, the quarter's excess, the source passes, the merged MOs, the
// no-data message and the printed table.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "framework/viewer.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dental.hpp"
#include "reports/dispatch.hpp"
#include "startup/globals.hpp"
#include "startup/lookups.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

// The dental rows of the fixture's registers (place 7, purpose "У").
struct Care {
  int year, mo, month;
  // The oracle adds `money` into cell [5]. `summa` is only tested for zero, which leaves the row
  // out of the month's cells [3] and [5].
  double units, money, summa;
  // `earlier` rows belong to source pass 2 and the others to pass 1. Unidentified rows stay out of
  // the facts but still enter the quarter's average price.
  bool identified, earlier;
};
const std::vector<Care>& care() {
  static const std::vector<Care> c = {
      {2011, 210, 1, 120, 1200, 1200, true, false}, {2011, 210, 2, 110, 1100, 1100, true, false},
      {2011, 210, 3, 130, 1300, 1300, true, false}, {2011, 210, 2, 10, 400, 400, false, false},
      {2011, 300, 1, 120, 1200, 1200, true, false}, {2011, 300, 2, 110, 1100, 1100, true, false},
      {2011, 300, 3, 130, 1300, 1300, true, false}, {2011, 300, 2, 10, 400, 400, false, false},
      {2010, 300, 1, 120, 1200, 1200, true, false}, {2010, 300, 2, 110, 1100, 1100, true, false},
      {2010, 300, 3, 130, 1300, 1300, true, false}, {2010, 300, 2, 10, 400, 400, false, false},
      {2011, 210, 4, 30, 300, 300, true, true},     {2011, 210, 4, 40, 100, 0, true, false},
      {2011, 116, 1, 10, 100, 100, true, false},    {2011, 541, 1, 50, 500, 500, true, false},
      {2010, 101, 1, 5, 50, 50, true, false},       {2010, 439, 1, 20, 200, 200, true, false},
      {2010, 101, 3, 7, 70, 70, true, false}};
  return c;
}
// Planned units {year, mo, month} → UET_ALL.
const std::map<std::tuple<int, int, int>, double>& plans() {
  static const std::map<std::tuple<int, int, int>, double> p = {
      {{2011, 210, 1}, 100}, {{2011, 210, 2}, 100}, {{2011, 210, 3}, 100}, {{2011, 300, 1}, 100},
      {{2011, 300, 2}, 100}, {{2011, 300, 3}, 100}, {{2010, 300, 1}, 100}, {{2010, 300, 2}, 100},
      {{2010, 300, 3}, 100}, {{2011, 541, 5}, 25}};
  return p;
}
// A missing entry reads as 0, so with no plan in a quarter all its identified units count as
// excess. Where a missing plan must differ from a zero one, the oracle asks `plans().count`
// instead.
double plan(int year, int mo, int month) {
  auto it = plans().find({year, mo, month});
  return it == plans().end() ? 0 : it->second;
}
// Merges {host, absorbed, first, last} (YYYYMM, 0 open) as the installation holds them.
struct Merge {
  int host, absorbed, from, to;
};
const Merge merges[] = {{116, 541, 0, 0}, {89, 115, 200701, 200706}, {146, 293, 200912, 201002}, {439, 101, 200904, 201002}};
// Both bounds are inclusive: 101 is absorbed in 201002 and stands on its own from 201003.
bool absorbed(int mo, int ym) {
  for (const Merge& m : merges)
    if (m.absorbed == mo && (m.from == 0 || ym >= m.from) && (m.to == 0 || ym <= m.to)) return true;
  return false;
}
// Fund-holders: MO 300 within the attachment period.
bool fundHolder(int mo, int ym) { return mo == 300 && ym >= 200912 && ym <= 201012; }
// Rounds the magnitude and puts the sign back, so halves move away from zero. The 1e-9 lifts
// products that binary fractions leave just below a half. With `dec` 2, 10.8108 becomes
// floor(1081.08 + 0.5) / 100 = 10.81.
double roundHalfUp(double v, int dec) {
  const double f = std::pow(10.0, dec);
  return std::floor(std::fabs(v) * f + 0.5 + 1e-9) / f * (v < 0 ? -1 : 1);
}

// The oracle's row {made, [2]..[7]} of an MO over the months and source.
struct Want {
  bool made = false;
  double c[8] = {};
};
// Builds one row for each month and pass, rounds it, and only then adds it to the total. Rounding
// the period's sum instead could give other figures.
Want oracle(int year, int mo, int from, int to, int source) {
  Want w;
  for (int m = from; m <= to; ++m) {
    const int ym = year * 100 + m;
    // An absorbed MO makes no row of its own for this month; its care and plan are picked up
    // through `codes` when the host is asked for.
    if (absorbed(mo, ym)) continue;
    for (int pass = 1; pass <= 2; ++pass) {
      // Source 1 keeps pass 1, source 2 keeps pass 2, and source 3 runs both.
      if ((source == 1 && pass == 2) || (source == 2 && pass == 1)) continue;
      Want r;
      std::vector<int> codes{mo};
      for (const Merge& g : merges)
        if (g.host == mo && (g.from == 0 || ym >= g.from) && (g.to == 0 || ym <= g.to)) codes.push_back(g.absorbed);
      for (int code : codes) {
        // The plan is counted in pass 1 only, so that source 3 does not add it twice. A plan entry
        // makes the row even when the month has no care.
        if (pass != 2 && plans().count({year, code, m})) {
          r.made = true;
          r.c[2] += plan(year, code, m);
        }
        for (const Care& c : care())
          if (c.year == year && c.mo == code && c.month == m && c.earlier == (pass == 2) && c.identified && c.summa != 0) {
            r.made = true;
            r.c[5] += c.money;
            r.c[3] += c.units;
          }
      }
      // Leaving here also skips the excess: a quarter whose last month has neither plan nor
      // counted care gets none, whatever its first two months hold.
      if (!r.made) continue;
      r.c[5] = roundHalfUp(r.c[5], 0);
      // The excess is charged once, in the quarter's last month and in pass 1. MO 300 shows the
      // fund-holder exemption: 360 units against a plan of 300 give no excess in 2010 but 60 in
      // 2011.
      if (!fundHolder(mo, ym) && pass == 1 && m % 3 == 0 && ym != 201012 && ym <= 201203) {
        double p = 0, money = 0, units = 0, ident = 0;
        // Looks back over the whole quarter even when `from` is later, which is why March alone
        // still shows the excess of 60. Only rows under `mo` itself are read here, not those of
        // the absorbed codes.
        for (int k = m - 2; k <= m; ++k) {
          p += plan(year, mo, k);
          for (const Care& c : care())
            if (c.year == year && c.mo == mo && c.month == k && !c.earlier) {
              // Unidentified care counts in the price but not in `ident`. For MO 210 in the first
              // quarter of 2011 that makes 4000 / 370 = 10.81 a unit, where the identified rows
              // alone would give 10.00.
              money += c.money;
              units += c.units;
              if (c.identified) ident += c.units;
            }
        }
        if (ident > p) {
          r.c[4] = ident - p;
          // The price is rounded to two decimals before it is multiplied, and the product to a
          // whole number: 10.81 × 60 = 648.6, so 649.
          r.c[6] = units == 0 ? 0 : roundHalfUp(roundHalfUp(money / units, 2) * (ident - p), 0);
        }
      }
      r.c[7] = r.c[5] - r.c[6];
      w.made = true;
      for (int k = 2; k <= 7; ++k) w.c[k] += r.c[k];
    }
  }
  return w;
}

class Dental : public ReportInstall {
 protected:
  // Set in the constructor because googletest runs it before SetUp, so the base's SetUp already
  // finds this fixture chosen.
  Dental() { fixtureDir = "legacy"; }
  void SetUp() override {
    ReportInstall::SetUp();
    // These two months must match the bounds written into fundHolder(), or the statement and the
    // oracle disagree on MO 300.
    su::CBEGATTACH = "200912";
    su::CENDATTACH = "201012";
  }
  // The settings of the dialog for a quarter, or for free months when `kvart` is 0.
  void period(int y, int kvart, int nbeg = 0, int nend = 0) {
    year(std::to_string(y));
    rp::DialogValues v = rp::defaultValues(11, y);
    v.kvart = kvart;
    v.nbeg = nbeg;
    v.nend = nend;
    // The tests take the oracle's months from rp::settings() after this call, since a quarter's
    // case passes 0 for both `nbeg` and `nend`.
    rp::deriveSettings(v);
  }
  static void expectRow(const rp::DentalRow& r, const Want& w, const std::string& at) {
    // A failed ASSERT leaves only this helper, not the calling test, so a caller's loop goes on to
    // its next row.
    ASSERT_EQ(!r.empty(), w.made) << at;
    for (int k = 2; k <= 7; ++k) EXPECT_NEAR(r[k], w.c[k], 1e-6) << at << " [" << k << "]";
  }
  static std::string U(const std::string& s) { return plat::text::toUtf8(s); }
};

TEST_F(Dental, MoRowsOfThePeriodAsWorkedOut) {
  struct Case {
    int year, lpu, kvart, nbeg, nend, source;
    std::vector<double> cells;  // [2]..[7] where the case names them; empty: none made
  } cases[] = {
      {2011, 210, 1, 0, 0, 1, {300.00, 360.00, 60.00, 3600, 649, 2951}},  // 10.81 × 60
      {2011, 210, 0, 3, 3, 1, {100.00, 130.00, 60.00, 1300, 649, 651}},   // the quarter's excess in March alone
      {2011, 210, 0, 1, 2, 1, {200.00, 230.00, 0, 2300, 0, 2300}},        // no quarter ends
      {2011, 210, 2, 0, 0, 2, {0, 30.00, 0, 300, 0, 300}},                // earlier care: no plan, no excess
      {2011, 210, 2, 0, 0, 3, {0, 30.00, 0, 300, 0, 300}},                // a zero-sum row adds nothing
      {2010, 300, 1, 0, 0, 1, {300.00, 360.00, 0, 3600, 0, 3600}},        // a fund-holder in the attachment period
      {2011, 300, 1, 0, 0, 1, {300.00, 360.00, 60.00, 3600, 649, 2951}},
      {2011, 210, 4, 0, 0, 1, {}},
  };
  for (const Case& c : cases) {
    period(c.year, c.kvart, c.nbeg, c.nend);
    onLpu(c.lpu);
    const rp::DentalStatement s = rp::dentalStatement(c.kvart, 0, c.source);
    const std::string at = std::to_string(c.year) + " MO " + std::to_string(c.lpu) + " q" + std::to_string(c.kvart) +
                           " src" + std::to_string(c.source) + " " + std::to_string(c.nbeg);
    // Each case is checked twice, against the oracle and against the hand-worked cells, so a
    // mistake shared by the oracle and the statement still shows up.
    const Want w = oracle(c.year, c.lpu, rp::settings().nbeg, rp::settings().nend, c.source);
    if (c.cells.empty()) {
      // MO 210 has neither plan nor care in the fourth quarter of 2011, so a row of zeros would be
      // wrong: no row may appear at all.
      EXPECT_TRUE(s.rows.empty()) << at;
      EXPECT_FALSE(w.made) << at;
      continue;
    }
    ASSERT_EQ(s.rows.size(), 1u) << at;
    expectRow(s.rows[0], w, at);
    // `cells` starts at the statement's column [2], hence the shift by two.
    for (int k = 2; k <= 7; ++k) EXPECT_NEAR(s.rows[0][k], c.cells[size_t(k - 2)], 1e-6) << at << " hand [" << k << "]";
    EXPECT_EQ(s.rows[0].name, plat::alltrim(su::SEEKLPU(c.lpu))) << at;
    EXPECT_EQ(s.viewerTitle, "Справка об оплате стоматологии"_cp);
    EXPECT_EQ(s.firstColumn, "Наименование МО"_cp);
  }
}

TEST_F(Dental, MergedMosCountOnlyUnderTheirHostInTheirMonths) {
  struct Case {
    int year, kvart, nbeg, nend;
    std::vector<int> mos;  // the MO lines of territory 20, in name order
  } cases[] = {
      {2011, 0, 1, 1, {300, 116}},        // 541 every month under 116
      {2010, 0, 1, 1, {439, 300}},        // 101 under 439 until 2010-02
      {2010, 0, 3, 3, {101, 300}},        // afterwards on its own
      {2010, 1, 0, 0, {101, 439, 300}},
  };
  for (const Case& c : cases) {
    period(c.year, c.kvart, c.nbeg, c.nend);
    onLpu(300);
    // The second argument picks the lines: 0 the MO stood on, 1 the MOs of its territory, 2 the
    // territories.
    const rp::DentalStatement s = rp::dentalStatement(c.kvart, 1, 1);
    const std::string at = std::to_string(c.year) + " " + std::to_string(c.nbeg);
    // Over the first quarter of 2010 both 439 and 101 have lines: January's 5 units of 101 go to
    // 439, giving 25, and 101 keeps only its 7 of March.
    ASSERT_EQ(s.rows.size(), c.mos.size()) << at;
    EXPECT_EQ(s.viewerTitle, "Справка об оплате стоматологии (по МО)"_cp);
    for (size_t i = 0; i < c.mos.size(); ++i) {
      EXPECT_EQ(s.rows[i].name, plat::alltrim(su::SEEKLPU(c.mos[i]))) << at << " " << i;
      expectRow(s.rows[i], oracle(c.year, c.mos[i], rp::settings().nbeg, rp::settings().nend, 1),
                at + " MO " + std::to_string(c.mos[i]));
    }
  }
  // 116 in January 2011 reads 541's row as its own.
  period(2011, 0, 1, 1);
  onLpu(116);
  const rp::DentalStatement one = rp::dentalStatement(0, 0, 1);
  ASSERT_EQ(one.rows.size(), 1u);
  // 10 units of 116 and 50 of 541; the money adds up likewise, 100 + 500.
  EXPECT_DOUBLE_EQ(one.rows[0][3], 60);
  EXPECT_DOUBLE_EQ(one.rows[0][5], 600);
}

TEST_F(Dental, TerritoryRowsOfAllTerritories) {
  period(2011, 1);
  onLpu(10);
  const rp::DentalStatement s = rp::dentalStatement(1, 2, 1);
  EXPECT_EQ(s.viewerTitle, "Справка об оплате стоматологии (по терр.)"_cp);
  EXPECT_EQ(s.firstColumn, "Наименование территории"_cp);
  ASSERT_EQ(s.rows.size(), 2u);
  struct Ter {
    std::string_view name;
    std::vector<int> mos;
  } ters[] = {{"г. Приморск с пригородами"_cp, {300, 116}}, {"г. Северогорск"_cp, {210}}};  // by name
  for (size_t i = 0; i < 2; ++i) {
    Want w;
    w.made = true;
    for (int mo : ters[i].mos) {
      const Want m = oracle(2011, mo, 1, 3, 1);
      // A territory is the sum of its MOs' finished rows, with no second rounding. For 300 and 116
      // that gives 360 + 60 = 420 units and 2951 + 600 = 3551 in [7]. 541 is not listed because
      // 116 already carries it.
      for (int k = 2; k <= 7; ++k) w.c[k] += m.c[k];
    }
    EXPECT_EQ(s.rows[i].name, ters[i].name);
    expectRow(s.rows[i], w, std::string(ters[i].name));
  }
  EXPECT_NE(s.heading.find(" (финанс. ч/з СМО)"_cp), std::string::npos);
}

TEST_F(Dental, PrintedTableAndTheNoDataMessage) {
  period(2011, 1);
  onLpu(210);
  const rp::DentalStatement s = rp::dentalStatement(1, 0, 1);
  fw::ReportRecord r = rp::dentalReport(s);
  const std::vector<std::string> body = fw::reportBodyLines(r, "|");
  ASSERT_EQ(body.size(), 1u);
  // Position 1 means the name starts right after the line's first byte.
  EXPECT_EQ(plat::text::toUtf8(body[0]).find("Поликлиника №2(Северная)"_utf8), 1u) << U(body[0]);
  for (const char* n : {"300.00", "360.00", "60.00", "3600", "649", "2951"})
    EXPECT_NE(body[0].find(n), std::string::npos) << n << " in " << U(body[0]);
  std::string heading;
  // The heading lines are joined so that a caption is found whichever line it stands on.
  for (const auto& l : r.heading) heading += l + "\n";
  for (std::string_view h : {"План"_utf8, "Факт"_utf8, "Отклонение"_utf8, "по р/в"_utf8, "снятия"_utf8, "оплач."_utf8})
    EXPECT_NE(U(heading).find(h), std::string::npos) << h;
  fw::PDELTABL3();

  // Source 2 of the first quarter: no care of earlier months.
  period(2011, 1);
  onLpu(210);
  rp::DialogValues v = rp::defaultValues(11, 2011);
  v.mode = 11;
  v.kvart = 1;
  v.typ = 0;
  // Source 2. The only earlier-care row of MO 210 lies in April, so the first quarter comes out
  // empty.
  v.vidoth = 2;
  captureOnF12();
  // The keys are queued before MAKEDOC because the message is shown inside that call: F12 captures
  // the screen and Enter answers the message.
  keys("F12 Enter");
  rp::MAKEDOC(v);
  ASSERT_EQ(captured.size(), 1u);
  const std::string shown = U(captured[0]);
  for (std::string_view t : {"Поликлиника №2(Северная)"_utf8, "1-й квартал 2011 г.,"_utf8, "(идентифицированные)"_utf8,
                             "Нет данных по выбранным критериям!"_utf8})
    EXPECT_NE(shown.find(t), std::string::npos) << t << "\n" << shown;
}

}  // namespace
}  // namespace rptest
