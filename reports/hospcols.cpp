// reports/hospcols.cpp: the hospital columns of the statement engine: what one admitted register
// row of one population adds to the total, volume and insurer rows of a hospital part (and to its
// executor sub-row), and the finishing of a hospital part. Registered as the engine's kind-2 points.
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

RVMO_REPORT_UNIT(hospcols)

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::text::FROUND_;

namespace {

int num(const db::WorkArea& a, std::string_view f) {
  const int pos = a.fieldPos(f);
  return pos > 0 ? int(a.get(pos).number()) : 0;
}
double fld(const db::WorkArea& a, std::string_view f) {
  const int pos = a.fieldPos(f);
  return pos > 0 ? a.get(pos).number() : 0.0;
}
bool filled(const db::WorkArea& a, std::string_view f) {
  const int pos = a.fieldPos(f);
  return pos > 0 && !a.get(pos).date().empty();
}
// Whether the doctor profile is in a list of profile codes (`CNOVOROGD`, `CONKOLOG`).
bool inList(const std::string& list, int doc) {
  return doc != 0 && list.find(plat::formatNumber(doc, 4, 0)) != std::string::npos;
}
bool highTech(int subset) { return subset == 2 || subset == 7 || subset == 8; }

// The high-tech kind cell of the 2025 split (0: no `HMP` row).
int hmpCell(int hmpId) {
  db::WorkArea* hmp = su::workspace().find("HMP");
  if (!hmp || hmp->orderCount() < 1) return 0;
  db::PositionGuard keep(*hmp);
  hmp->setOrder(1);
  if (!hmp->seekKey(plat::formatNumber(hmpId, 4, 0))) return 0;
  const std::string kind = plat::padr(plat::alltrim(hmp->get("VID_HMP").text()), 12);
  if (kind == plat::padr("472", 12)) return 29;
  if (kind == plat::padr("6", 12)) return 30;
  if (kind == plat::padr("499", 12)) return 31;
  if (kind == plat::padr("223", 12)) return 32;
  return 28;
}

// The shared locals of one hospital row: its fields and kind, the measures its channel reads, the
// rows it adds to (from admission on) and the main channel's amounts.
struct HospitalCase {
  explicit HospitalCase(EngineRun& run);
  EngineRun& e;
  const StatementArgs& A;
  const db::WorkArea& w;
  const std::string& x;
  int detail = 0, ob = 0, fin = 0, mes = 0, doc = 0, place = 0;
  bool purposeK = false, letterD = false, dialDay = false, flag = false;
  double v = 0, d = 0, h = 0, c = 0, ee = 0, money = 0;
  // The row, the executor sub-row, the part with its total (T) and volume (V) rows.
  StatementRow* row = nullptr;
  StatementRow* sub = nullptr;
  StatementPart* part = nullptr;
  StatementRow* T = nullptr;
  StatementRow* V = nullptr;
  bool mainK = false;
  // The main channel: the sign, the subset's kind and the row's amounts.
  double g = 0;
  bool general = false, obRow = false;
  double k = 0, q = 0, t1 = 0, t2 = 0, dop = 0;
  bool tarD = false;
  int us = 0;
  double a = 0;
  // Adds to the part's total and the row.
  void both(int cell, double amount) {
    (*T)[cell] += amount;
    (*row)[cell] += amount;
  }
  // Adds to the part's volume row and the row.
  void volume(int cell, double amount) {
    (*V)[cell] += amount;
    (*row)[cell] += amount;
  }
  // The additional tariffs and the over-base money of the additional statement.
  void additional() {
    if (A.additional) {
      if (e.year < 2018) both(11, t1);
      else both(11, t2), both(12, t1);
      if ((ob == 4 && detail != 3) || fin == 3) both(54, a);
    }
  }
};

// Reads the row's fields and kind (purpose, dialysis day).
HospitalCase::HospitalCase(EngineRun& run) : e(run), A(run.a), w(*run.ved), x(run.suffix) {
  detail = num(w, "DETAIL"), ob = num(w, "OVER_BASE"), fin = num(w, "FIN_SRC"), mes = num(w, "MES_ID");
  doc = num(w, "NPPDOCTOR"), place = e.place;
  purposeK = e.purpose == "К "_cp;
  letterD = !e.purpose.empty() && e.purpose.compare(0, 1, "Д"_cp) == 0;
  dialDay = e.year >= 2019 && num(w, "KSG_SLUCH") == 0 && num(w, "HMP_ID") == 0 && letterD &&
            rc::FSEEKDOC(doc).find("DIAL") != std::string::npos;
  flag = e.payment || e.R;
}

// The measures the channel reads: visits, stays, bed days, care days, the detail-3 days, money.
void hospitalMeasures(HospitalCase& s) {
  const StatementArgs& A = s.A;
  const EngineRun& e = s.e;
  const db::WorkArea& w = s.w;
  const std::string& x = s.x;
  double &v = s.v, &d = s.d, &h = s.h, &c = s.c, &ee = s.ee, &money = s.money;
  const int mes = s.mes;
  if (A.channel == kProgrammeChannel) {
    if (mes != 0) {
      v = vedNumber(w, VedMeasure::Visit, x);
      h = vedNumber(w, VedMeasure::BedStat, x);
      d = vedNumber(w, VedMeasure::BedDay, x);
    }
  } else if (A.channel == kSingleChannel) {
    money = vedNumber(w, VedMeasure::SumSngl, x);
  } else if (A.paidBy == 8) {
    if (A.subset != 3 && e.payment) {
      v = vedNumber(w, VedMeasure::Visit, x);
      d = vedNumber(w, VedMeasure::BedDay, x);
      money = vedNumber(w, VedMeasure::SumB, x);
    }
  } else if (e.year < 2014) {
    const bool care = vedNumber(w, VedMeasure::BedCare, "1") != 0 || vedNumber(w, VedMeasure::BedCare, "") != 0;
    if (mes == 0 || care) {
      if (mes == 0 && s.flag) {
        v = vedNumber(w, VedMeasure::Visit, x);
        d = vedNumber(w, VedMeasure::BedDay, x);
        h = vedNumber(w, VedMeasure::BedStat, x);
      }
      if (e.care || e.R) c = vedNumber(w, VedMeasure::BedCare, x);
    }
  } else {
    if ((vedNumber(w, VedMeasure::Summa, x) != 0 || s.dialDay) && s.flag) {
      v = vedNumber(w, VedMeasure::Visit, x);
      if (s.detail == 3) ee = vedNumber(w, VedMeasure::BedDay, x);
      else d = vedNumber(w, VedMeasure::BedDay, x);
    }
    if (e.care || e.R) c = vedNumber(w, VedMeasure::BedCare, x);
  }
}

// Admission: whether the row adds anything; then the rows it adds to.
bool hospitalAdmitted(HospitalCase& s) {
  const StatementArgs& A = s.A;
  const bool counted = (A.channel == kMainChannel && A.paidBy != 8)
                           ? (s.v != 0 || s.h != 0 || s.c != 0 || s.detail == 3 || s.dialDay)
                           : s.money != 0;
  if (!counted) return false;
  EngineRun& e = s.e;
  s.row = &engineRow(e);
  s.sub = engineSubRow(e);
  s.part = &e.parts[size_t(e.part - 1)];
  s.T = &(*s.part)[0];
  s.V = &(*s.part)[1];
  s.mainK = s.purposeK && (s.place == 5 || s.place == 15 || s.place == 9);
  return true;
}

// The programme channel: cases, bed days and the two funds' money.
void programmeCells(HospitalCase& s) {
  const EngineRun& e = s.e;
  const db::WorkArea& w = s.w;
  const std::string& x = s.x;
  StatementRow& row = *s.row;
  const double &v = s.v, &d = s.d, &h = s.h;
  const int doc = s.doc;
  const double f = vedNumber(w, VedMeasure::SummaFF, x), r = vedNumber(w, VedMeasure::SummaTF, x);
  if (e.payment && s.mainK) {
    row[inList(su::CNOVOROGD, doc) ? 3 : inList(su::CONKOLOG, doc) ? 4 : 2] += v;
    row[5] += v, row[7] += f, row[8] += r, row[9] += f + r;
  } else if (e.payment && s.purposeK) {
    row[6] += e.p < "201201" ? h : d;
    row[7] += f, row[8] += r, row[9] += f + r, row[23] += r;
  } else if (!e.payment && e.R) {
    row[24] += f, row[25] += r, row[26] += f + r;
  }
}

// The single channel: the money of the payment and of the over-task reference.
void singleCells(HospitalCase& s) {
  StatementRow& row = *s.row;
  const double money = s.money;
  if (s.e.payment) {
    row[s.purposeK ? 2 : 3] += money;
    row[4] += money;
  } else if (s.e.R) {
    row[6] += money;
  }
}

// The main channel's sign, subset kind and the amounts read for every row.
void mainAmounts(HospitalCase& s) {
  const StatementArgs& A = s.A;
  const db::WorkArea& w = s.w;
  const std::string& x = s.x;
  const double g = s.g = s.e.sign;
  s.general = generalSubset(A.subset);
  s.obRow = s.ob != 0 && s.detail != 3;
  s.k = s.detail == 3 ? g * vedNumber(w, VedMeasure::SumK, x) : 0.0;
  s.q = x.empty() ? fld(w, "SUM_CARE_K") : 0.0;
  s.t1 = A.additional ? g * vedNumber(w, VedMeasure::Tar1S, x) : 0.0;
  s.t2 = A.additional ? g * vedNumber(w, VedMeasure::Tar2S, x) : 0.0;
  s.dop = g * vedNumber(w, VedMeasure::SumDop, x);
  s.tarD = filled(w, "DATE_TAR_D");
  s.us = A.userSubset;
}

// The row's money of the paid case, and its measures with the sign.
void signedAmounts(HospitalCase& s) {
  const StatementArgs& A = s.A;
  const EngineRun& e = s.e;
  const double g = s.g;
  if (!(s.mainK && (s.mes != 0 || !e.payment))) s.a = g * (A.paidBy == 8 ? s.money : FSUM(s.w, A.paidBy, s.x, e.year));
  s.v *= g, s.d *= g, s.h *= g, s.c *= g, s.ee *= g;
}

// High-tech subsets (2, 7, 8) of a volume (cases or bed days): volume and money, and but for
// subset 8 the additional tariff, the over-base and the federal money.
void highTechCells(HospitalCase& s, double volume) {
  const StatementArgs& A = s.A;
  const double &a = s.a, &t1 = s.t1;
  const int ob = s.ob, fin = s.fin, detail = s.detail;
  auto both = [&s](int cell, double amount) { s.both(cell, amount); };
  both(2, volume), both(3, a), both(6, a);
  if (A.subset != 8) {
    if (A.additional) {
      both(5, t1), both(6, t1);
      if ((ob == 4 && detail != 3) || fin == 3) both(12, volume), both(13, a);
    }
    if (fin == 2) both(10, volume), both(11, a);
  }
}

// Subset 3 from over-base kind 3 on: a volume (cases or bed days) and money by the kind, with
// the high-tech kinds of the 2025 split.
void overBaseCells(HospitalCase& s, double volume) {
  const double& a = s.a;
  const int ob = s.ob, fin = s.fin, detail = s.detail;
  auto both = [&s](int cell, double amount) { s.both(cell, amount); };
  if (ob == 3) both(6, volume), both(7, a);
  else if (ob == 5 || ob == 6) both(8, volume), both(9, a);
  else if ((ob == 4 && detail != 3) || fin == 3) {
    both(10, volume), both(11, a);
    if (s.e.year >= 2025 && s.us == 3)
      if (const int hc = hmpCell(num(s.w, "HMP_ID"))) both(hc, a);
  }
}

// Subset 9: a volume (cases or bed days) and money, ordinary or high-tech.
void subset9Cells(HospitalCase& s, double volume) {
  const int j = num(s.w, "HMP_ID") == 0 ? 2 : 3;
  s.both(j, volume), s.both(j + 3, s.a), s.both(8, s.a);
}

// Cases of purpose "К" at places 5, 15 and 9: cases by profile (newborn, oncology, ordinary).
void mainCaseCells(HospitalCase& s) {
  const StatementArgs& A = s.A;
  EngineRun& e = s.e;
  StatementRow& row = *s.row;
  StatementRow* sub = s.sub;
  StatementRow& T = *s.T;
  const double &v = s.v, &c = s.c, &a = s.a, &k = s.k, &q = s.q;
  const int ob = s.ob, fin = s.fin, doc = s.doc, us = s.us;
  auto both = [&s](int cell, double amount) { s.both(cell, amount); };
  auto volume = [&s](int cell, double amount) { s.volume(cell, amount); };
  if (s.general) {
    const int cell = inList(su::CNOVOROGD, doc) ? 3 : inList(su::CONKOLOG, doc) ? 4 : 2;
    volume(cell, v);
    if (cell == 2 && e.p >= "200706" && e.year <= 2009) row[15] += a;
    // Newborn and oncology cases go to the total's [10] at once, ordinary ones through the
    // part's ordinary-care sum (rounded against it before 2010 and 2012).
    if (cell == 2) e.ordinaryCare[e.part - 1] += a;
    else T[10] += a;
    row[10] += a;
    volume(6, c);
    s.additional();
    if (!A.additional) both(11, q);
    if (us == 0 && s.obRow) {
      both(42, v);
      both(43, a);
      if (ob == 2) both(51, a);
      else if (ob == 3) both(52, a);
      else if (ob == 5 || ob == 6) both(53, a);
    }
    both(49, k);
    if (sub) {
      (*sub)[cell] += v;
      if (cell == 2 && e.p >= "200706" && e.year <= 2009) (*sub)[15] += a;
      (*sub)[10] += a;
      (*sub)[6] += c;
      (*sub)[11] += q;
    }
  } else if (highTech(A.subset)) {
    highTechCells(s, v);
  } else if (A.subset == 3) {
    if (ob == 1 && fin == 0) both(2, v), both(3, a);
    else if (ob == 2) both(4, v), both(5, a);
    else overBaseCells(s, v);
  } else if (A.subset == 9) {
    subset9Cells(s, v);
  }
}

// Cases of purpose "К" at the other places: bed days (stays before 2012).
void otherCaseCells(HospitalCase& s) {
  const StatementArgs& A = s.A;
  const EngineRun& e = s.e;
  StatementRow* sub = s.sub;
  const double &d = s.d, &h = s.h, &a = s.a, &k = s.k;
  const int ob = s.ob, us = s.us;
  const bool general = s.general;
  auto both = [&s](int cell, double amount) { s.both(cell, amount); };
  if (general) {
    s.volume(7, e.p < "201201" ? h : d);
    both(e.year < 2018 ? 12 : 13, a);
    s.additional();
    if (us == 0 && s.obRow) {
      both(42, d);
      both(43, a);
      if (ob == 3) both(52, a);
      else if (ob == 5 || ob == 6) both(53, a);
    }
    both(49, k);
  } else if (highTech(A.subset)) {
    highTechCells(s, d);
  } else if (A.subset == 3) {
    overBaseCells(s, d);
  } else if (A.subset == 9) {
    subset9Cells(s, d);
  }
  if (sub && general) {
    (*sub)[7] += e.p < "201201" ? h : d;
    (*sub)[12] += a;
  }
}

// Day cases (not of purpose "К"): bed days, dialysis days, the surcharge of the day tariff.
void dayCaseCells(HospitalCase& s) {
  const StatementArgs& A = s.A;
  const EngineRun& e = s.e;
  StatementRow* sub = s.sub;
  const double &v = s.v, &d = s.d, &ee = s.ee, &k = s.k, &dop = s.dop;
  double& a = s.a;
  const int ob = s.ob, detail = s.detail, us = s.us;
  const bool tarD = s.tarD, dialDay = s.dialDay;
  auto both = [&s](int cell, double amount) { s.both(cell, amount); };
  auto volume = [&s](int cell, double amount) { s.volume(cell, amount); };
  if (A.subset != 2 && A.subset != 3 && A.subset != 9 && us == 0 && tarD && A.paidBy != 8) a += dop;
  if (A.subset == 2) {
    both(4, d), both(5, a), both(6, a);
    if (A.additional && ob == 4 && detail != 3) both(14, d), both(15, a);
  } else if (A.subset == 3) {
    if (ob == 4 && detail != 3) both(12, d), both(13, a);
    else if (ob == 10 || ob == 12) both(4, d), both(5, a);
    else both(14, d), both(15, ee), both(16, dop);
    if (dialDay) both(22, dop);
  } else if (A.subset == 9) {
    both(4, d), both(7, a), both(8, a);
  } else if (dialDay) {
    if (detail == 3) both(15, k);
    else volume(8, d);
    if (us == 0 && tarD) both(15, dop), both(16, dop), both(43, dop), both(50, ee);
  } else {
    if (e.p < "201107") volume(8, v);
    else volume(9, d);
    both(e.year < 2018 ? 13 : 14, a);
    if (us == 0 && tarD && A.paidBy != 8) both(42, d), both(43, dop), both(50, ee);
    both(49, k);
    if (A.additional && ob == 4 && detail != 3) both(55, a);
    if (us == 0 && s.obRow) {
      both(42, d);
      both(43, a);
      if (ob == 10 || ob == 12) both(51, a);
    }
  }
  if (sub && A.subset != 2 && A.subset != 3 && A.subset != 9) {
    (*sub)[e.p < "201107" ? 8 : 9] += e.p < "201107" ? v : d;
    (*sub)[13] += a;
  }
}

// The general subsets' total money of the row and, paid by 7, its basic sum.
void generalTotals(HospitalCase& s) {
  if (!s.general) return;
  const StatementArgs& A = s.A;
  const EngineRun& e = s.e;
  StatementRow& row = *s.row;
  row[e.p >= "200706" && e.year < 2018 ? 14 : 17] += s.a + s.q + s.t1 + s.t2;
  if (A.paidBy == 7) row[48] += vedNumber(s.w, VedMeasure::SumB, s.x);
}

// 6. Identified earlier care: rows 1, 2 and 4 (the row "-1") of `AIDENT` and its sub-row.
void identifiedCells(HospitalCase& s) {
  const StatementArgs& A = s.A;
  EngineRun& e = s.e;
  if (!(s.general && e.identified && e.ident)) return;
  const double &v = s.v, &d = s.d, &h = s.h, &c = s.c, &a = s.a, &q = s.q;
  const int doc = s.doc;
  FADDIDENT(kHospital, *e.ident, e.part, -1, e.templ, A.moName);
  StatementPart& ip = (*e.ident)[size_t(e.part - 1)];
  StatementRow* is = nullptr;
  if (e.executor != -1) {
    const int n = FADDIDENT(kHospital, *e.ident, e.part, e.executor, e.templ, A.moName);
    is = &ip[3].subRows[size_t(n - 1)];
  }
  StatementRow &I1 = ip[0], &I2 = ip[1], &I4 = ip[3];
  if (s.mainK) {
    const int cell = inList(su::CNOVOROGD, doc) ? 3 : inList(su::CONKOLOG, doc) ? 4 : 2;
    I2[cell] += v, I4[cell] += v;
    if (cell != 2) I1[10] += a;
    else if (e.year < 2010) I1[15] += a, I4[15] += a;
    I2[6] += c, I1[11] += q;
    I4[10] += a, I4[6] += c, I4[11] += q;
    if (is) {
      (*is)[cell] += v;
      if (cell == 2 && e.p >= "200706" && e.year <= 2009) (*is)[15] += a;
      (*is)[10] += a, (*is)[6] += c, (*is)[11] += q;
    }
  } else if (s.purposeK) {
    I2[7] += h, I4[7] += h, I1[12] += a, I4[12] += a;
    if (is) (*is)[7] += h, (*is)[12] += a;
  } else {
    const bool early = e.p < "201107";
    I2[early ? 8 : 9] += early ? v : d;
    I4[early ? 8 : 9] += early ? v : d;
    I1[13] += a, I4[13] += a;
    if (is) (*is)[8] += v, (*is)[13] += a;
  }
  I4[14] += a + q;
}

// The over-task reference.
void overTaskReference(HospitalCase& s) {
  const StatementArgs& A = s.A;
  const EngineRun& e = s.e;
  const db::WorkArea& w = s.w;
  const std::string& x = s.x;
  StatementRow& row = *s.row;
  StatementPart& part = *s.part;
  double ra = 0, rq = 0, r1 = 0, r2 = 0;
  const bool later = num(w, "PR_NOV") == 2 && A.month != e.firstMonth();
  if (s.mes == 0 && (!e.payment || later)) {
    ra = vedNumber(w, VedMeasure::SumK, x);
    if (e.year == 2013 && A.paidBy == 4) ra += vedNumber(w, VedMeasure::SumSngl, x);
    if (A.paidBy == 7) ra += vedNumber(w, VedMeasure::SumB, x);
    if (A.subset == 0) ra += vedNumber(w, VedMeasure::SumDop, x);
    if (A.subset == 3 && s.tarD) ra = vedNumber(w, VedMeasure::SumDop, x);
    if (A.paidBy == 8 && A.subset != 3) ra = vedNumber(w, VedMeasure::SumB, x);
    if (A.additional) r1 = vedNumber(w, VedMeasure::Tar1S, x), r2 = vedNumber(w, VedMeasure::Tar2S, x);
  }
  if (!e.care) rq = s.q;
  if (ra != 0 || rq != 0 || r1 != 0 || r2 != 0) {
    if (later) ra = -ra, r1 = -r1, r2 = -r2;
    const int cell = (highTech(A.subset) || A.subset == 9) ? 9 : A.subset == 3 ? 21 : 41;
    const double amount = cell == 9 ? ra + r1 : cell == 21 ? ra : ra + rq + r1 + r2;
    part[0][cell] += amount;
    row[cell] += amount;
  }
}

// One admitted register row of a hospital part: its measures, then the cells of its channel.
void hospitalRow(EngineRun& e) {
  HospitalCase s(e);
  hospitalMeasures(s);
  if (!hospitalAdmitted(s)) return;
  if (e.a.channel == kProgrammeChannel) return programmeCells(s);
  if (e.a.channel == kSingleChannel) return singleCells(s);
  mainAmounts(s);
  if (e.payment || e.care) {
    signedAmounts(s);
    if (s.mainK) mainCaseCells(s);
    else if (s.purposeK) otherCaseCells(s);
    else dayCaseCells(s);
    generalTotals(s);
    identifiedCells(s);
  }
  if (e.R) overTaskReference(s);
}

// ---- finishing --------------------------------------------------------------------------------------------

// Finishing step 6: with `KOEFF` of the MO and month marking a lowering coefficient and more
// cases than planned (row 2 over row 3), the total's [22] is the plan's share, [23] the lowered
// part of [15], and every insurer row's [23] likewise, the rounding difference on the row "-1" or
// the largest row.
void lowering(EngineRun& e, StatementPart& rows, int unident, int largest) {
  db::WorkArea* k = su::workspace().find("KOEFF");
  if (!k || k->orderCount() < 1) return;
  db::PositionGuard keep(*k);
  k->setOrder(1);
  if (!k->seekKey(plat::formatNumber(e.a.mo, 4, 0) + plat::formatNumber(e.year, 4, 0) +
                  plat::formatNumber(e.a.month, 2, 0)))
    return;
  const int pos = k->fieldPos("KOEFLOWS");
  if (pos <= 0 || !k->get(pos).logical()) return;
  const double cases = rows[1][2], planned = rows[2][2];
  if (cases == 0 || cases <= planned) return;
  StatementRow& total = rows[0];
  total[22] = FROUND_(planned / cases, 3);
  total[23] = FROUND_(total[15] - total[15] * total[22], 0);
  double sum = 0;
  for (size_t i = 3; i < rows.size(); ++i) {
    StatementRow& r = rows[i];
    sum += r[23] = FROUND_(r[15] - r[15] * total[22], 0);
  }
  if (const int to = unident ? unident : largest; to && total[23] != sum) rows[size_t(to - 1)][23] += total[23] - sum;
}

// The shared locals of the finishing of a hospital part: its rows and total, the year, the row
// "-1", the largest row and the money column they are found by.
struct HospitalPart {
  HospitalPart(EngineRun& run, StatementPart& r, int no)
      : e(run), A(run.a), rows(r), total(r[0]), partNo(no), y(run.year) {}
  EngineRun& e;
  const StatementArgs& A;
  StatementPart& rows;
  StatementRow& total;
  const int partNo, y;
  int unident = 0, ref = 0, largest = 0;
};

// 1. Planned volumes of the MO's role part.
void plannedVolumes(HospitalPart& f) {
  const StatementArgs& A = f.A;
  const EngineRun& e = f.e;
  const int partNo = f.partNo, y = f.y;
  if (A.volumeMode != 1 && A.volumeMode != 3 && A.pass == 1 && ((partNo == 1 && e.F) || (partNo == 2 && !e.F))) {
    if (db::WorkArea* plan = su::workspace().find("PLANM"); plan && plan->orderCount() >= 1) {
      db::PositionGuard keep(*plan);
      plan->setOrder(1);
      if (plan->seekKey(plat::formatNumber(y, 4, 0) + plat::formatNumber(e.code, 4, 0) + plat::formatNumber(A.month, 2, 0))) {
        StatementRow& r3 = f.rows[2];
        r3[2] = fld(*plan, "VISSTACK") - fld(*plan, "VISNOVORK") - fld(*plan, "VISONKOLK");
        r3[3] = fld(*plan, "VISNOVORK");
        r3[4] = fld(*plan, "VISONKOLK");
        r3[6] = fld(*plan, "BED_CARE");
        r3[7] = fld(*plan, "BED_REAN");
        r3[8] = fld(*plan, "BED_DNSTAC");
      }
    }
  }
}

// 2. Totals of the deductions; the executors' sub-rows.
void deductionTotals(HospitalPart& f) {
  StatementPart& rows = f.rows;
  StatementRow& total = f.total;
  for (size_t i = 3; i < rows.size(); ++i) {
    for (int k = 24; k <= 28; ++k) total[k] += rows[i][k];
    for (int k = 30; k <= 32; ++k) total[k] += rows[i][k];
    if (f.partNo == 2) {
      for (StatementRow& s : rows[i].subRows) {
        s[5] = s[2] + s[3] + s[4];
        if (f.y < 2018) {
          s[14] = s[10] + s[11] + s[12] + s[13];
          s[21] = s[14] + s[16] + s[17] + s[18] + s[19] + s[20];
        } else {
          s[17] = s[10] + s[11] + s[12] + s[13] + s[14] + s[15];
          s[21] = s[17];
        }
        s[29] = s[21] - s[26];
      }
    }
  }
}

// 3. Totals of the money columns.
void moneyTotals(HospitalPart& f) {
  StatementPart& rows = f.rows;
  const int y = f.y, unident = f.unident, largest = f.largest;
  PROUNDCOL(rows, 4, f.ref, unident, largest, f.e.decimals);
  if (y < 2016)
    for (int k = 16; k <= 20; ++k) PROUNDCOL(rows, 4, k, unident, largest, f.e.decimals);
  if (y >= 2015)
    for (int k : {46, 47, 48}) PROUNDCOL(rows, 4, k, unident, largest, 2);
}

// 4. Before 2010 the total's [15] is the ordinary-care sum in roubles; the rows' [15] follow.
void ordinaryCareRoubles(HospitalPart& f, double ordinary) {
  StatementPart& rows = f.rows;
  StatementRow& total = f.total;
  total[15] = FROUND_(ordinary, 0);
  double sum = 0;
  for (size_t i = 3; i < rows.size(); ++i) sum += rows[i][15] = FROUND_(rows[i][15], 0);
  if (const int to = f.unident ? f.unident : f.largest; to && total[15] != sum) rows[size_t(to - 1)][15] += total[15] - sum;
}

// 5. Volumes of the total from row 2, its ordinary care; before 2012 its money in roubles
// adding up to [14].
void totalVolumes(HospitalPart& f, double ordinary) {
  StatementPart& rows = f.rows;
  StatementRow& total = f.total;
  for (int k : {2, 3, 4, 8, 9, 6, 7}) total[k] = rows[1][k];
  total[10] += ordinary;
  for (size_t i = 0; i < 3; ++i) rows[i][5] = rows[i][2] + rows[i][3] + rows[i][4];
  if (f.y < 2012) {
    for (int k = 10; k <= 13; ++k) total[k] = FROUND_(total[k], 0);
    const double diff = total[14] - (total[10] + total[11] + total[12] + total[13]);
    if (diff != 0) total[total[13] >= diff ? 13 : total[11] >= diff ? 11 : 10] += diff;
  }
}

// 7. Formulas.
void hospitalFormulas(HospitalPart& f) {
  StatementPart& rows = f.rows;
  const int y = f.y;
  auto formulas = [&](StatementRow& r) {
    r[21] = y < 2018 ? r[14] + r[16] + r[17] + r[18] + r[19] + r[20] : r[17];
    r[29] = r[21] - (r[23] + r[24] + r[25] + r[26] + r[27]) + r[28];
    r[40] = r[29] - r[30] - r[31];
  };
  formulas(f.total);
  for (size_t i = 3; i < rows.size(); ++i) formulas(rows[i]);
}

// 8. Before 2010 the final amount and the debt carried.
void hospitalFinalAmounts(HospitalPart& f) {
  StatementPart& rows = f.rows;
  StatementRow& total = f.total;
  for (size_t i = 3; i < rows.size(); ++i) {
    StatementRow& r = rows[i];
    if (r[40] > 0 && r[40] >= r[32]) r[33] = r[40] - r[32];
    else if (r[40] > 0) r[34] += r[32] - r[40];
    else r[34] += -r[40] + r[32];
    total[33] += r[33];
    total[34] += r[34];
  }
}

// 9. The total's money columns from the rows; the rows' case counts.
void totalMoney(HospitalPart& f) {
  StatementPart& rows = f.rows;
  StatementRow& total = f.total;
  const int y = f.y;
  for (int k = 2; k <= 9; ++k) total[k] = rows[1][k];
  const int last = y < 2018 ? 13 : 16;
  for (int k = 10; k <= last; ++k) total[k] = 0;
  for (size_t i = 3; i < rows.size(); ++i) {
    StatementRow& r = rows[i];
    r[5] += r[2] + r[3] + r[4];
    if (y < 2012) {
      for (int k = 10; k <= 13; ++k) r[k] = FROUND_(r[k], 0);
      const double diff = r[14] - (r[10] + r[11] + r[12] + r[13]);
      if (diff != 0) r[r[10] != 0 ? 10 : 13] += diff;
    }
    for (int k = 10; k <= last; ++k) total[k] += r[k];
  }
  total[5] = total[2] + total[3] + total[4];
}

// The general subsets: planned volumes, deductions, money, the years' roundings and formulas.
void generalFinish(HospitalPart& f) {
  EngineRun& e = f.e;
  const StatementArgs& A = f.A;
  StatementPart& rows = f.rows;
  StatementRow& total = f.total;
  const int partNo = f.partNo, y = f.y;
  f.ref = y < 2018 ? 14 : 17;
  f.largest = largestRow(rows, 4, f.ref);
  plannedVolumes(f);
  deductionTotals(f);
  moneyTotals(f);
  const double ordinary = e.ordinaryCare[partNo - 1];
  if (y < 2010) ordinaryCareRoubles(f, ordinary);
  totalVolumes(f, ordinary);
  // 6. Before 2009 the lowering coefficient of a month whose cases exceed the plan.
  if (y < 2009 && A.pass == 1) lowering(e, rows, f.unident, f.largest);
  hospitalFormulas(f);
  if (y < 2010) hospitalFinalAmounts(f);
  totalMoney(f);
  // 10. Subset 0 before 2020.
  if (A.subset == 0 && y < 2020) {
    for (size_t i = 3; i < rows.size(); ++i) total[44] += rows[i][44];
    for (size_t i = 0; i < rows.size(); ++i)
      if (i != 1 && i != 2) rows[i][45] = rows[i][43] - rows[i][44];
  }
  // 11. Identified earlier care of the part.
  const StatementHooks& hooks = statementHooks();
  if (hooks.PFILLIDENT && e.ident && e.ident->size() >= size_t(partNo) && !(*e.ident)[size_t(partNo - 1)].empty())
    hooks.PFILLIDENT(e, partNo);
}

void hospitalFinish(EngineRun& e, int partNo) {
  const StatementArgs& A = e.a;
  if (A.channel != kMainChannel) return;
  StatementPart& rows = e.parts[size_t(partNo - 1)];
  if (rows.size() < 3) return;
  HospitalPart f(e, rows, partNo);
  StatementRow& total = f.total;
  f.unident = unidentifiedRow(rows, 4);
  if (generalSubset(A.subset)) {
    generalFinish(f);
  } else if (highTech(A.subset)) {
    for (size_t i = 3; i < rows.size(); ++i) total[7] += rows[i][7];
    for (size_t i = 0; i < rows.size(); ++i)
      if (i != 1 && i != 2) rows[i][8] = rows[i][3] + rows[i][5] - rows[i][7];
  } else if (A.subset == 3) {
    for (size_t i = 3; i < rows.size(); ++i) total[19] += rows[i][19];
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i == 1 || i == 2) continue;
      StatementRow& r = rows[i];
      r[20] = r[3] + r[5] + r[7] + r[9] + r[11] + r[13] + r[16] + r[18] - r[19];
    }
  }
}

struct Registrar {
  Registrar() {
    statementHooks().hospitalRow = hospitalRow;
    statementHooks().hospitalFinish = hospitalFinish;
  }
} registrar;

}  // namespace

}  // namespace rp
