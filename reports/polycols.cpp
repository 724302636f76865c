// reports/polycols.cpp: the polyclinic columns of the statement engine: what one admitted register
// row of one population adds to its insurer row (and executor sub-row), and the finishing of a
// polyclinic part once every row, per-capita amount and sum to withhold is in. Registered as the
// engine's kind-1 points.
#include <algorithm>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "reports/dispatch.hpp"
#include "reports/stmtengine.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"

RVMO_REPORT_UNIT(polycols)

namespace rp {
namespace {
// `EXCLIST` lists of the polyclinic finishing (CODE the MO, DATE_BEG/DATE_END the months).
constexpr std::string_view kListParFromRegister = "PARFROMREG", kListParOnLargest = "PARLARGEST",
                           kListDentalOnLargest = "DENTLARGST";
}  // namespace
}  // namespace rp

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::text::FROUND_;

namespace {

int num(const db::WorkArea& a, std::string_view f) {
  const int pos = a.fieldPos(f);
  return pos > 0 ? int(a.get(pos).number()) : 0;
}
bool filled(const db::WorkArea& a, std::string_view f) {
  const int pos = a.fieldPos(f);
  return pos > 0 && !a.get(pos).date().empty();
}
bool has(const std::string& text, std::string_view token) { return text.find(token) != std::string::npos; }

// The measures of the row for the population.
struct Measures {
  double v = 0, b = 0, u = 0, a = 0, y = 0, t = 0, dop = 0, f = 0, r = 0, sumB = 0;
};

Measures measures(const EngineRun& e, const db::WorkArea& w) {
  const StatementArgs& A = e.a;
  const std::string& x = e.suffix;
  Measures m;
  const int detail = num(w, "DETAIL");
  if (detail != 3) m.v = vedNumber(w, VedMeasure::Visit, x);
  if (detail == 3) m.b = vedNumber(w, VedMeasure::BedDay, x);
  m.u = vedNumber(w, VedMeasure::Uet, x);
  m.dop = vedNumber(w, VedMeasure::SumDop, x);
  m.sumB = vedNumber(w, VedMeasure::SumB, x);
  if (A.channel == kProgrammeChannel) {
    m.f = vedNumber(w, VedMeasure::SummaFF, x);
    m.r = vedNumber(w, VedMeasure::SummaTF, x);
    m.a = m.f + m.r;
  } else if (A.channel == kSingleChannel) {
    m.a = vedNumber(w, VedMeasure::SumSngl, x);
  } else if (A.paidBy != 8 && A.subset != 3) {
    m.a = vedNumber(w, VedMeasure::SumK, x);
    if (e.year >= 2013) {
      if (A.paidBy == 4) m.a += vedNumber(w, VedMeasure::SumSngl, x);
      else if (A.paidBy == 7) m.a += m.sumB;
      else if (A.additional && (num(w, "OBR_VIS") == 0 || filled(w, "DATE_TAR"))) {
        m.t = vedNumber(w, VedMeasure::Tar1S, x);
        m.a += m.t;
      }
      if (A.userSubset == 0 && filled(w, "DATE_TAR_D")) m.a += m.dop;
      if (detail == 3) m.y = vedNumber(w, VedMeasure::Summa, x);
      if (A.attachMode == 2 && e.part == 2 && e.sweep == 2) m.a = -m.a;
    }
  } else if (A.paidBy != 8) {
    const int ob = num(w, "OVER_BASE");
    m.a = ob >= 8 && ob <= 12 ? vedNumber(w, VedMeasure::SumK, x) : m.dop;
  } else if (A.subset != 3) {
    m.a = m.sumB;
  }
  return m;
}

// The shared locals of one polyclinic row: its measures, fields and kind, the rows it adds to
// (from admission on) and the main channel's columns and signed amounts.
struct PolyclinicCase {
  explicit PolyclinicCase(EngineRun& run);
  EngineRun& e;
  const StatementArgs& A;
  const db::WorkArea& w;
  Measures m;
  std::string param;
  bool dial = false, ivf = false;
  int place = 0, detail = 0, disp = 0, obr = 0, ob = 0, attach = 0, npp = 0;
  bool letterD = false;
  // The row and the executor sub-row.
  StatementRow* row = nullptr;
  StatementRow* sub = nullptr;
  bool oneTwo = false;
  // The main channel: the visit columns of the part, the sign and the signed amounts.
  int c1 = 0, c2 = 0;
  double g = 0, uPlain = 0, dop = 0;
  bool tarD = false;
  int us = 0;
};

// Reads the row's measures, the doctor's parameters and the row's fields.
PolyclinicCase::PolyclinicCase(EngineRun& run) : e(run), A(run.a), w(*run.ved), m(measures(run, *run.ved)) {
  param = rc::FSEEKDOC(num(w, "NPPDOCTOR"));
  dial = has(param, "DIAL"), ivf = has(param, "{EKO=1}");
  place = e.place, detail = num(w, "DETAIL"), disp = num(w, "DISP_TYP"), obr = num(w, "OBR_VIS"),
  ob = num(w, "OVER_BASE"), attach = num(w, "ATTACH"), npp = num(w, "NPPLPU");
  letterD = !e.purpose.empty() && e.purpose.compare(0, 1, "Д"_cp) == 0;
}

// Admission: money, or visits of a kind counted without it; then the rows the row adds to.
bool polyclinicAdmitted(PolyclinicCase& s) {
  EngineRun& e = s.e;
  const db::WorkArea& w = s.w;
  const Measures& m = s.m;
  const int place = s.place, disp = s.disp, obr = s.obr, attach = s.attach, npp = s.npp;
  const bool dial = s.dial;
  const bool admit =
      m.a != 0 ||
      (m.v != 0 && ((e.year >= 2015 && disp != 0 && attach != npp) ||
                    (e.year < 2015 && (disp == 1 || disp == 2 || disp >= 7)) || (place == 1 && dial) ||
                    (s.letterD && dial && num(w, "KSG_SLUCH") == 0 && num(w, "HMP_ID") == 0) ||
                    ((place == 1 || place == 2) && obr == 2 && attach != npp)));
  if (!admit) return false;
  s.row = &engineRow(e);
  s.sub = engineSubRow(e);
  s.oneTwo = place == 1 || place == 2;
  return true;
}

// The programme channel: visits and the two funds' money by the doctor's profile.
void polyclinicProgramme(PolyclinicCase& s) {
  const EngineRun& e = s.e;
  StatementRow& row = *s.row;
  const Measures& m = s.m;
  const int doc = num(s.w, "NPPDOCTOR");
  if (e.payment) {
    if (doc >= 1400 && doc <= 1403) row[2] += m.v, row[5] += m.f;
    else if (doc == 1414 || doc == 1415) row[3] += m.v, row[6] += m.f;
    else row[4] += m.v, row[7] += m.f, row[8] += m.r;
  } else if (e.R) {
    row[21] += m.f;
    row[22] += m.r;
    if (m.f != 0 && m.r != 0) row[23] += m.f + m.r;
  }
}

// The single channel: the money by place and of the over-task reference.
void polyclinicSingle(PolyclinicCase& s) {
  StatementRow& row = *s.row;
  const Measures& m = s.m;
  const int place = s.place;
  if (s.e.payment) {
    if (s.oneTwo) row[2] += m.a;
    else if (place == 6) row[4] += m.a;
    else if (place == 7) row[5] += m.a;
    row[6] += m.a;
  } else if (s.e.R) {
    row[7] += m.a;
  }
}

// The signed measures of a paid row, with its day-tariff surcharge.
void signedMeasures(PolyclinicCase& s) {
  Measures& m = s.m;
  const double g = s.g = s.e.sign;
  s.uPlain = m.u;
  m.a *= g, m.y *= g, m.v *= g, m.b *= g, m.t *= g;
  s.dop = g * m.dop;
  s.tarD = filled(s.w, "DATE_TAR_D");
  s.us = s.A.userSubset;
}

// 1. The money.
void moneyCells(PolyclinicCase& s) {
  StatementRow& row = *s.row;
  const Measures& m = s.m;
  row[2] += m.a;
  if (s.A.paidBy == 7) row[58] += m.sumB;
  else if (s.A.additional) row[s.e.year < 2024 ? 58 : 71] += m.t;
}

// Dialysis of places 1-2 and 6: out of [2] into its own cells.
void dialysis(PolyclinicCase& s, int money, int extra, int visits) {
  StatementRow& row = *s.row;
  const Measures& m = s.m;
  const double dop = s.dop;
  const int us = s.us;
  const bool tarD = s.tarD;
  if (s.detail == 3) row[money] += m.y;
  else row[visits] += m.v;
  if ((us == 0 || us == 3) && tarD) row[money] += dop;
  if (us == 0 && tarD) {
    row[extra] += dop;
    row[2] -= dop;
    row[63] += m.b;
    row[55] += dop;
  }
  row[2] -= m.a;
}

// 2. Visits (places 1 and 2).
void visitCells(PolyclinicCase& s) {
  const EngineRun& e = s.e;
  StatementRow& row = *s.row;
  const Measures& m = s.m;
  const int detail = s.detail, disp = s.disp, obr = s.obr, ob = s.ob, us = s.us;
  if (detail == 3 || s.dial) {
    dialysis(s, 7, 8, 38);
  } else {
    if (disp == 9) {
      if (detail == 0) row[64] += m.v;
      row[65] += m.a;
    }
    if (disp == 10) {
      if (detail == 0) row[74] += m.v;
      row[75] += m.a;
    }
    if (has(s.param, "DS1_ITOG=U07")) {
      if (obr == 1) row[66] += m.v;
      row[67] += m.a;
    }
    if (ob == 11) {
      if (obr == 1) row[76] += m.v;
      row[77] += m.a;
      if (us == 0) row[55] += m.a;
    }
    const double v = (disp != 0 && detail != 1) || obr == 1 ? 0.0 : m.v;
    row[s.c1] += m.a;
    row[s.c2] += v;
    if (e.year >= 2013) row[44] += m.a;
  }
}

// 3. Day care (place 6): dialysis, in vitro fertilisation, the other cases.
void dayCareCells(PolyclinicCase& s) {
  const StatementArgs& A = s.A;
  const EngineRun& e = s.e;
  StatementRow& row = *s.row;
  const Measures& m = s.m;
  const std::string& param = s.param;
  const int ob = s.ob, us = s.us;
  if (num(s.w, "KSG_SLUCH") == 0 && (s.detail == 3 || s.dial)) {
    dialysis(s, 9, 10, 37);
  } else {
    if (s.ivf) {
      if (e.year < 2015) {
        row[47] += m.a;
        row[e.year == 2014 ? 50 : 34] += m.v;
      } else {
        row[31] += m.a;
        row[34] += m.v;
        if (ob == 9) {
          row[68] += m.v;
          row[69] += m.a;
          if (e.year >= 2025 && us == 3) {
            if (has(param, "{IVF=1}")) row[78] += m.a;
            else if (has(param, "{IVF=7}")) row[81] += m.a;
            else if (has(param, "{IVF=5}") || has(param, "{IVF=6}")) row[80] += m.a;
            else row[79] += m.a;
          }
        }
      }
    } else {
      row[31] += m.a;
      row[34] += m.v;
      row[62] += m.y;
      if (ob == 10 || ob == 12) {
        row[72] += m.v;
        row[73] += m.a;
      }
    }
    if (us == 0 && s.tarD && A.paidBy != 8) {
      row[54] += m.v;
      row[63] += m.b;
      row[55] += s.dop;
    }
    if (us == 0 && (ob == 9 || ob == 10 || ob == 12)) row[55] += m.a;
  }
}

// 4. Dental care (place 7).
void dentalCells(PolyclinicCase& s) {
  StatementRow& row = *s.row;
  const Measures& m = s.m;
  row[32] += m.a;
  row[35] += s.g * s.uPlain;
  if (s.us == 0 && s.ob == 8) {
    row[3] += m.a;
    row[2] -= m.a;
    row[54] += m.v;
    row[55] += m.a;
  }
}

// 5. The executor's sub-row.
void executorCells(PolyclinicCase& s) {
  if (!s.sub) return;
  const EngineRun& e = s.e;
  const Measures& m = s.m;
  const int place = s.place;
  StatementRow& r = *s.sub;
  r[2] += m.a;
  if (s.oneTwo) {
    r[s.c1] += m.a;
    r[s.c2] += m.v;
    if (e.year >= 2013) r[44] += m.a;
  } else if (place == 6) {
    if (s.ivf) {
      r[47] += m.a;
      if (e.year >= 2014) r[50] += m.v;
    } else {
      r[31] += m.a;
      r[34] += m.v;
      r[62] += m.y;
    }
  } else if (place == 7) {
    r[32] += m.a;
    r[35] += s.uPlain;
  }
}

// 6. Identified earlier care.
void identifiedCells(PolyclinicCase& s) {
  EngineRun& e = s.e;
  if (!(e.identified && e.ident)) return;
  const StatementArgs& A = s.A;
  const Measures& m = s.m;
  const int place = s.place;
  const int i = FADDIDENT(kPolyclinic, *e.ident, e.part, -1, e.templ, A.moName);
  (void)i;
  StatementPart& ip = (*e.ident)[size_t(e.part - 1)];
  std::vector<StatementRow*> targets{&ip[1]};
  if (e.executor != -1) {
    const int k = FADDIDENT(kPolyclinic, *e.ident, e.part, e.executor, e.templ, A.moName);
    targets.push_back(&ip[1].subRows[size_t(k - 1)]);
  }
  for (StatementRow* t : targets) {
    (*t)[2] += m.a;
    if (s.oneTwo) (*t)[30] += m.a, (*t)[33] += m.v;
    else if (place == 6) (*t)[31] += m.a, (*t)[34] += m.v;
    else if (place == 7) (*t)[32] += m.a, (*t)[35] += s.uPlain;
  }
}

// 7. A resubmission taken back from the over-task reference.
void takenBack(PolyclinicCase& s) {
  const EngineRun& e = s.e;
  if (e.R && num(s.w, "PR_NOV") == 2 && s.A.month != e.firstMonth()) {
    (*s.row)[39] -= s.m.a;
    if (s.sub) (*s.sub)[39] -= s.m.a;
  }
}

// One admitted register row of a polyclinic part: its measures, then the cells of its channel.
void polyclinicRow(EngineRun& e) {
  PolyclinicCase s(e);
  if (!polyclinicAdmitted(s)) return;
  const StatementArgs& A = e.a;
  if (A.channel == kProgrammeChannel) return polyclinicProgramme(s);
  if (A.channel == kSingleChannel) return polyclinicSingle(s);
  s.c1 = e.year >= 2013 && A.attachMode == 2 && e.part == 2 ? 46 : 30;
  s.c2 = e.year >= 2013 && A.attachMode == 2 && e.part == 2 ? 45 : 33;
  if (!e.payment) {
    // Unpaid: the over-task reference only.
    if (e.R) {
      (*s.row)[39] += s.m.a;
      if (s.sub) (*s.sub)[39] += s.m.a;
    }
    return;
  }
  signedMeasures(s);
  moneyCells(s);
  if (s.oneTwo) visitCells(s);
  else if (s.place == 6) dayCareCells(s);
  else if (s.place == 7) dentalCells(s);
  executorCells(s);
  identifiedCells(s);
  takenBack(s);
}

// ---- finishing ----------------------------------------------------------------------------------------

// Finishing step 5: the total row's [3], [4] and [5] from `OTHER` (municipal budget, health
// budget, paraclinic; in roubles before 2012). An MO of the list "PARFROMREG" totals its own
// register rows' [5] instead of taking the paraclinic sum.
void otherFinancing(EngineRun& e, StatementPart& rows, bool parFromRegister, int unident, int largest) {
  StatementRow& total = rows[0];
  const int d = e.year < 2012 ? 0 : 2;
  if (db::WorkArea* o = su::workspace().find("OTHER"); o && o->orderCount() >= 1) {
    db::PositionGuard keep(*o);
    o->setOrder(1);
    if (o->seekKey(plat::formatNumber(e.year, 4, 0) + plat::formatNumber(e.a.mo, 4, 0) +
                   plat::formatNumber(e.a.month, 2, 0))) {
      total[3] = FROUND_(o->get("SUM_MUN").number(), d);
      total[4] = FROUND_(o->get("SUM_ZDRAV").number(), d);
      if (!parFromRegister) total[5] = FROUND_(o->get("SUM_PAR").number(), d);
    }
  }
  if (parFromRegister) PROUNDCOL(rows, 2, 5, unident, largest, e.decimals);
}

// Finishing step 9: [12] of the insurer rows is 5 % of their [30] in roubles; the rounding
// difference to the total's [12] goes to the row "-1" or the largest row (before 2009-04), or to
// the largest row, the row "-1" taking no surcharge (from 2009-04, not in part 2 of attach modes
// 2 and 4).
void surcharge(EngineRun& e, StatementPart& rows, int part, int unident, int largest) {
  StatementRow& total = rows[0];
  const int mode = e.a.attachMode;
  if (e.p < "200904") {
    double sum = 0;
    for (size_t i = 1; i < rows.size(); ++i) sum += rows[i][12] = FROUND_(rows[i][30] * 0.05, 0);
    if (const int to = unident ? unident : largest; to) rows[size_t(to - 1)][12] += total[12] - sum;
    if (!e.a.surcharge && unident) {
      rows[size_t(unident - 1)][12] = 0;
      total[12] = 0;
      for (size_t i = 1; i < rows.size(); ++i) total[12] += rows[i][12];
    }
  } else if (!(part == 2 && (mode == 2 || mode == 4))) {
    double sum = 0;
    for (size_t i = 1; i < rows.size(); ++i)
      if (rows[i].code != "-1") sum += rows[i][12] = FROUND_(rows[i][30] * 0.05, 0);
    if (largest) rows[size_t(largest - 1)][12] += total[12] - sum;
  }
}

// The shared locals of the finishing of a polyclinic part: its rows and total, the year and
// month, the reference rows (unidentified, insurers " 3" and "53", the largest), the exception
// lists' day and the MO's methodology list.
struct PolyclinicPart {
  PolyclinicPart(EngineRun& run, StatementPart& r, int partNo)
      : e(run), A(run.a), rows(r), total(r[0]), part(partNo), y(run.year), s(run.shift), p(run.p) {}
  EngineRun& e;
  const StatementArgs& A;
  StatementPart& rows;
  StatementRow& total;
  const int part, y, s;
  const std::string& p;
  int unident = 0, ins3 = 0, ins53 = 0, largest = 0;
  plat::Date monthDay;
  bool parFromRegister = false;
  MethodList methods;
};

// The sum of cells from..to of a row.
double cellSum(const StatementRow& r, int from, int to) {
  double t = 0;
  for (int k = from; k <= to; ++k) t += r[k];
  return t;
}

// 1. Reference rows.
void referenceRows(PolyclinicPart& f) {
  StatementPart& rows = f.rows;
  const int y = f.y;
  const std::string& p = f.p;
  f.unident = unidentifiedRow(rows, 2);
  int &ins3 = f.ins3, &ins53 = f.ins53;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::string& c = rows[i].code;
    if (ins3 == 0 && c.compare(0, 2, " 3") == 0 && (y >= 2010 || (c.size() > 3 && c[3] == '1'))) ins3 = int(i) + 1;
    if (ins53 == 0 && p >= "201012" && c.compare(0, 2, "53") == 0) ins53 = int(i) + 1;
  }
  f.largest = largestRow(rows, 2, 2);
}

// 3. Totals of the sums to withhold and debts.
void withheldTotals(PolyclinicPart& f) {
  StatementPart& rows = f.rows;
  const std::string& p = f.p;
  std::vector<int> sums{16 - f.s, 18, 20, 22, 59};
  if (p >= "200706") sums.insert(sums.end(), {13, 16, 17});
  if (f.y < 2012) sums.push_back(21);
  std::sort(sums.begin(), sums.end());
  sums.erase(std::unique(sums.begin(), sums.end()), sums.end());
  for (size_t i = 1; i < rows.size(); ++i)
    for (int k : sums) f.total[k] += rows[i][k];
}

// 4. Rounding (from 2012 only the totals).
void roundColumns(PolyclinicPart& f) {
  const int y = f.y;
  std::vector<int> cols{2};
  if (y >= 2020) cols.push_back(3);
  if (y >= 2013) cols.push_back(5);
  for (int k : {6, 7, 8, 9, 10, 41, 42, 43}) cols.push_back(k);
  for (int k : cols) PROUNDCOL(f.rows, 2, k, f.unident, f.largest, f.e.decimals);
}

// 7. The total's formulas.
void totalFormulas(PolyclinicPart& f) {
  StatementRow& total = f.total;
  total[11] = cellSum(total, 2, 10) + total[43];
  total[19] = total[11] + total[12] + total[13] - cellSum(total, 14, 18);
  if (f.p >= "201201") total[21] = total[19] - total[20];
}

// 8. Before 2013 the other financing goes to its row.
void otherFinancingRow(PolyclinicPart& f) {
  StatementPart& rows = f.rows;
  StatementRow& total = f.total;
  const int largest = f.largest;
  const int r = f.ins53 ? f.ins53 : f.ins3;
  if (r) {
    rows[size_t(r - 1)][3] = total[3];
    rows[size_t(r - 1)][4] = total[4];
  }
  if (su::exceptionValue(kListParOnLargest, f.A.mo, f.monthDay)) {
    if (largest) rows[size_t(largest - 1)][5] = total[5];
  } else if (r && !f.parFromRegister) {
    rows[size_t(r - 1)][5] = total[5];
  }
}

// 10. The insurer rows' formulas and the executors' sub-rows.
void insurerFormulas(PolyclinicPart& f) {
  StatementPart& rows = f.rows;
  for (size_t i = 1; i < rows.size(); ++i) {
    StatementRow& r = rows[i];
    r[11] = cellSum(r, 2, 10) + r[43];
    r[19] = r[11] + r[12] + r[13] - cellSum(r, 15, 18);
    if (f.p >= "201201") r[21] = r[19] - r[20];
    if (f.part == 2) {
      for (StatementRow& x : r.subRows) {
        x[11] = x[2] + x[6] + x[7] + x[8] + x[9] + x[10];
        x[19] = x[11] + x[12] - x[18];
        x[23] = x[19];
      }
    }
  }
}

// 11. The dental deduction over the plan goes to one insurer row.
void dentalDeduction(PolyclinicPart& f) {
  StatementRow& total = f.total;
  const std::string& p = f.p;
  if (total[14] > 0) {
    int r = f.largest;
    if (p >= "201101" && f.ins53) r = f.ins53;
    else if (p >= "200712" && f.ins3 && !su::exceptionValue(kListDentalOnLargest, f.A.mo, f.monthDay)) r = f.ins3;
    if (r) {
      StatementRow& x = f.rows[size_t(r - 1)];
      x[14] = total[14];
      x[19] -= total[14];
      if (p >= "201201") x[21] = x[19] - x[20];
    }
  }
}

// 12. Before 2010 the final amount and the debt carried.
void finalAmounts(PolyclinicPart& f) {
  StatementPart& rows = f.rows;
  StatementRow& total = f.total;
  total[23] = total[24] = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    StatementRow& r = rows[i];
    const double x = r[19] - r[20] - r[21];
    if (x >= r[22]) r[23] = x - r[22];
    else r[24] = r[22] >= 0 ? r[22] - x : x - r[22];
    total[23] += r[23];
    total[24] += r[24];
  }
}

// 13. Totals of the visit and reference cells.
void visitTotals(PolyclinicPart& f) {
  StatementPart& rows = f.rows;
  StatementRow& total = f.total;
  const int y = f.y;
  for (size_t i = 1; i < rows.size(); ++i) {
    StatementRow& r = rows[i];
    for (int k = 33; k <= 38; ++k) total[k] += r[k];
    total[40] += r[40];
    total[45] += r[45];
    if (y < 2012) {
      for (int k : {30, 31, 32}) r[k] = FROUND_(r[k], 0);
      const double diff = r[2] - (r[30] + r[31] + r[32]);
      if (diff != 0) r[r[30] != 0 ? 30 : r[32] != 0 ? 32 : 31] += diff;
      for (int k : {30, 31, 32}) total[k] += r[k];
    } else {
      for (int k : {30, 31, 32, 39, 44, 46, 47, 50}) total[k] += r[k];
    }
    if (y >= 2015) {
      for (int k = 51; k <= 56; ++k) total[k] += r[k];
      r[57] = r[55] - r[56];
      total[57] += r[57];
      total[58] += r[58];
      for (int k = 62; k <= 77; ++k) total[k] += r[k];
    }
    if (y >= 2025 && f.e.a.userSubset == 3)
      for (int k = 78; k <= 81; ++k) total[k] += r[k];
  }
}

void polyclinicFinish(EngineRun& e, int part) {
  if (e.a.channel != kMainChannel) return;
  StatementPart& rows = e.parts[size_t(part - 1)];
  if (rows.empty()) return;
  PolyclinicPart f(e, rows, part);
  const int y = f.y;
  const std::string& p = f.p;
  referenceRows(f);
  const StatementArgs& A = e.a;
  const StatementHooks& hooks = statementHooks();
  f.monthDay = plat::Date::fromYmd(y, A.month, 1);
  // The MOs whose other financing and dental deduction are shared out otherwise (lists of
  // `EXCLIST`): paraclinic money from the register rows, paraclinic money on the largest row, the
  // dental deduction on the largest row.
  f.parFromRegister = su::exceptionValue(kListParFromRegister, A.mo, f.monthDay).has_value();
  // 2. Before 2013 the MO's methodology list.
  if (y < 2013 && hooks.FMETODIKA && ((!e.F && p < "200702") || (A.pass == 1 && p > "200704")))
    f.methods = hooks.FMETODIKA(e);
  withheldTotals(f);
  roundColumns(f);
  // 5. Before 2013 the other financing of the MO and month.
  if (y < 2013 && A.pass == 1 && A.volumeMode != 1 && A.attachMode != 4 && ((part == 1 && e.F) || (part == 2 && !e.F)))
    otherFinancing(e, rows, f.parFromRegister, f.unident, f.largest);
  // 6. Before 2013 the 5 % surcharge.
  if (y < 2013 && hooks.PMETOD2013) hooks.PMETOD2013(e, part, f.methods);
  totalFormulas(f);
  if (y < 2013) otherFinancingRow(f);
  // 9. Before 2013 the 5 % surcharge of the insurer rows.
  if (y < 2013 && A.pass == 1 && f.total[13 - f.s] > 0) surcharge(e, rows, part, f.unident, f.largest);
  insurerFormulas(f);
  dentalDeduction(f);
  if (y < 2010) finalAmounts(f);
  visitTotals(f);
  // 14. Identified earlier care of the part.
  if (hooks.PFILLIDENT && e.ident && e.ident->size() >= size_t(part) && !(*e.ident)[size_t(part - 1)].empty())
    hooks.PFILLIDENT(e, part);
}

struct Registrar {
  Registrar() {
    statementHooks().polyclinicRow = polyclinicRow;
    statementHooks().polyclinicFinish = polyclinicFinish;
  }
} registrar;

}  // namespace

}  // namespace rp
