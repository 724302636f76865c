// reports/form6_measures.cpp: the measures of a register row of form 6 and their cells by kind.
#include "reports/form6_measures.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/literal.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"

namespace rp {

using namespace plat::text::literals;
using plat::text::FROUND_;

namespace {

bool has(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }
// An empty text gives a blank, so a comparison with one of the letters below simply fails and
// needs no length check.
char first(const std::string& s) { return s.empty() ? ' ' : s[0]; }
// Only the first byte of each converted literal is kept, to match what first() returns. This works
// only while the letter takes one byte in that encoding.
const char kL = "Л"_cp[0], kD = "Д"_cp[0], kK = "К"_cp[0], kU = "У"_cp[0], kF = "Ф"_cp[0];

// A position of 0 or less is taken as "no such field" and reads as 0. A misspelt name therefore
// shows up as zero sums in the form, not as an error.
double fld(const plat::db::WorkArea& a, const std::string& f) {
  const int pos = a.fieldPos(f);
  return pos > 0 ? a.get(pos).number() : 0.0;
}
// The cast drops the fraction towards zero, so 2.9 reads as 2.
int ifld(const plat::db::WorkArea& a, const std::string& f) { return int(fld(a, f)); }
std::string tfld(const plat::db::WorkArea& a, const std::string& f) {
  const int pos = a.fieldPos(f);
  return pos > 0 ? a.get(pos).text() : std::string();
}
// A missing field and an empty one both give false. readRow keeps only this flag for the two
// dates, not the dates themselves.
bool filled(const plat::db::WorkArea& a, const std::string& f) {
  const int pos = a.fieldPos(f);
  return pos > 0 && !a.get(pos).empty();
}

// A cell that the layout has (rows are made with n + 1 cells).
struct Cells {
  // Held by reference, so the placement functions can take Cells by value and still write to the
  // caller's row.
  Form6Row& row;
  // Values accumulate, so several register rows can feed one form row. Cells 0 and 1 are refused,
  // and a number past the layout is dropped without a sign: with 45 cells, 44 is written and 45 is
  // ignored. That lets one placement function serve layouts of different width.
  void add(int k, double x) {
    if (k >= 2 && size_t(k) < row.cells.size()) row.cells[size_t(k)] += x;
  }
};

// Detail 3 is enough by itself; the token matters only for rows with another detail.
bool dialysis(const RowInput& r) { return r.detail == 3 || has(r.tokens, "DIAL"); }

}  // namespace

// Population 1 takes the names with the suffix, and any other value takes the second set. The
// lists are positional, so a name added to PopNames must go into the same place in both. The sets
// are static, so the returned reference stays valid.
const PopNames& popNames(int population) {
  static const PopNames one{"VISIT1",   "SUMMA1",  "SUM1_K",  "BED_DAY1",  "BED_STAT1", "VISIT_STA1",
                            "BED_CARE1", "UET_ALL1", "SUM1_DOP", "SUMV21",    "TAR1_S1",   "TAR2_S1",
                            "SUM1_SNGL", "SUM1_B",   "SUMMA1_TF", "SUMMA1_FF", "SMOFIN1"};
  static const PopNames two{"VISIT",   "SUMMA",   "SUM_K",   "BED_DAY",  "BED_STAT", "VISIT_STAT",
                            "BED_CARE", "UET_ALL", "SUM_DOP", "SUMV2",    "TAR1_S",   "TAR2_S",
                            "SUM_SNGL", "SUM_B",   "SUMMA_TF", "SUMMA_FF", "SMOFIN"};
  return population == 1 ? one : two;
}

// Copies one register row into plain values, so that the measures and the placement no longer need
// the work area. The names in n must belong to the same population, because the care sums below
// are chosen by population and not by n.
RowInput readRow(const plat::db::WorkArea& ved, const PopNames& n, int population, int place,
                 const std::string& purpose, const std::string& tokens, double g, const rc::VolumeCount& vc) {
  RowInput r;
  r.population = population;
  r.place = place;
  r.purpose = plat::padr(purpose, 2);
  r.tokens = tokens;
  r.speciality = ifld(ved, "NPPDOCTOR");
  r.spSpec = ifld(ved, "SP_SPEC");
  r.kval = tfld(ved, "KVAL");
  r.purp7 = tfld(ved, "PURP7");
  r.pens = tfld(ved, "PENS");
  r.detail = ifld(ved, "DETAIL");
  r.obrVis = ifld(ved, "OBR_VIS");
  r.dispTyp = ifld(ved, "DISP_TYP");
  r.dispLevel = ifld(ved, "DISP_LEVEL");
  r.dispOplat = ifld(ved, "DISP_OPLAT");
  r.mesId = ifld(ved, "MES_ID");
  r.hmpId = ifld(ved, "HMP_ID");
  r.overBase = ifld(ved, "OVER_BASE");
  r.finSrc = ifld(ved, "FIN_SRC");
  r.ksgSluch = ifld(ved, "KSG_SLUCH");
  r.mutFd = ifld(ved, "MUT_FD");
  r.dateTar = filled(ved, "DATE_TAR");
  r.dateTarD = filled(ved, "DATE_TAR_D");
  r.visit = fld(ved, n.visit);
  r.summa = fld(ved, n.summa);
  r.sumK = fld(ved, n.sumK);
  r.bedDay = fld(ved, n.bedDay);
  r.bedStat = fld(ved, n.bedStat);
  r.visitStat = fld(ved, n.visitStat);
  r.bedCare = fld(ved, n.bedCare);
  r.uet = fld(ved, n.uet);
  r.sumDop = fld(ved, n.sumDop);
  r.sumv2 = fld(ved, n.sumv2);
  r.tar1 = fld(ved, n.tar1);
  r.tar2 = fld(ved, n.tar2);
  r.sngl = fld(ved, n.sngl);
  r.sumB = fld(ved, n.sumB);
  r.tf = fld(ved, n.tf);
  r.ff = fld(ved, n.ff);
  // The care sums are kept for the non-working population only.
  if (population == 2) {
    // These two fields are read by fixed name, as PopNames has no entry for them.
    r.care = fld(ved, "SUMMA_CARE");
    r.careK = fld(ved, "SUM_CARE_K");
  }
  // The factor g is only stored here. measuresOf applies it to most measures, and the placement
  // functions apply it themselves to values they take straight from the row, such as bedDay, uet
  // and sumDop.
  r.g = g;
  r.counts = vc.counts;
  r.asCase = vc.asCase;
  return r;
}

// ---- measures --------------------------------------------------------------------------------------

namespace {

// Fills m in stages: raw values by payer, a test whether the row counts, indexing and surcharges,
// then the factor g. On false, m may already be partly filled and must not be used.
bool hospitalMeasures(const RowInput& r, const MeasureContext& x, Measures& m) {
  const int pb = x.paidBy;
  if (x.year >= 2014 && (r.speciality == 1242 || r.speciality == 1503)) return false;
  // Volumes and the base sum depend on counts, care days and care money on asCase, and a row may
  // have either, both or neither. Bed-days of detail 3 go to u instead of d, unless the payer
  // wants them in d regardless.
  auto plain = [&](bool daysAlwaysD) {
    if (r.counts) {
      m.c = r.visit;
      m.s0 = r.summa;
      if (r.detail == 3 && !daysAlwaysD) m.u = r.bedDay;
      else m.d = r.bedDay;
      m.cs = r.visitStat;
      m.ds = r.bedStat;
    }
    if (r.asCase) {
      m.cd = r.bedCare;
      m.cc = r.care;
    }
  };
  switch (pb) {
    case 1:
      // With a MES_ID the row is let in only for its care days. If asCase is not set either,
      // nothing is filled and the test below drops it.
      if (!(r.mesId == 0 || r.bedCare != 0)) return false;
      if (r.mesId == 0) plain(false);
      else if (r.asCase) {
        m.cd = r.bedCare;
        m.cc = r.care;
      }
      break;
    case 2:
      if (r.mesId == 0) return false;
      m.c = r.visit;
      m.d = r.bedDay;
      m.cs = r.visitStat;
      m.ds = r.bedStat;
      m.s1 = r.ff;
      m.f = r.tf;
      break;
    case 3:
    case 5: plain(true); break;
    case 4:
    case 7:
      // Set before the test below, so that a row whose only value is this payment is still
      // admitted. When counts is set, s1 is rebuilt later and the payment is added to both sums
      // there.
      m.s1 = pb == 4 ? r.sngl : r.sumB;
      plain(true);
      break;
    default:
      // Payer 8 with subset 3 fills nothing, as does an unlisted payer, so such a row fails the
      // test below.
      if (pb == 6 || (pb == 8 && x.subset != 3)) {
        m.c = r.visit;
        m.d = r.bedDay;
        m.s0 = pb == 6 ? r.sngl : r.sumB;
      }
      break;
  }
  // Visits, bed-days in d or a base sum alone do not keep a row. For payer 1, c = 1, d = 5 and s0
  // = 1000 with ds, cd and u at zero gives false.
  const bool any = ((pb == 6 || pb == 8) && m.s0 != 0) || m.ds != 0 || m.cd != 0 || m.u != 0 ||
                   ((pb == 4 || pb == 7) && m.s1 != 0);
  if (!any) return false;
  // This payer leaves early: its two sums are taken as stored, without a coefficient or
  // surcharges.
  if (pb == 2) {
    m.c *= r.g, m.d *= r.g, m.cs *= r.g, m.ds *= r.g, m.s1 *= r.g, m.f *= r.g;
    return true;
  }
  const bool OB = r.overBase != 0 && r.detail != 3;
  if (x.subset != 3 || OB) {
    // Choices 1 to 3 compute the sums from the base with the coefficient; any other choice takes
    // the sums already stored in the register.
    if (x.koefChoice >= 1 && x.koefChoice <= 3) {
      const double nK = x.koefKD;
      if (r.counts) m.s1 = FROUND_(m.s0 * nK, 2);
      // Care money is indexed for these three places only, and choice 3 takes it over unchanged.
      if (r.asCase && (r.place == 5 || r.place == 9 || r.place == 15))
        m.cc1 = x.koefChoice == 3 ? m.cc : FROUND_(m.cc * nK, 2);
    } else {
      m.s1 = r.sumK;
      m.cc1 = r.careK;
    }
    if (r.counts) {
      // Surcharges go in after indexing, so the coefficient never multiplies them. With s0 = 1000,
      // a coefficient of 1.2 and tf = 50 for payer 3, s0 becomes 1050 and s1 becomes 1250, not
      // 1260.
      auto both = [&](double v) {
        m.s0 += v;
        m.s1 += v;
      };
      if (pb == 3 || pb == 5) both(r.tf);
      if (pb == 4 || pb == 5) both(r.sngl);
      if (pb == 7) both(r.sumB);
      if (x.subset == 0 && r.dateTarD) both(r.sumDop);
      if (x.extra) {
        m.t1 = r.tar1;
        m.t2 = r.tar2;
        both(m.t1 + m.t2);
      }
    }
    if (r.detail == 3) m.us = r.summa;
  }
  // For subset 3 the additional sum replaces both sums, unless the row has an OVER_BASE and is not
  // detail 3.
  if (x.subset == 3 && !OB) m.s0 = m.s1 = r.sumDop;
  // Until now the payment of these payers stood in s0. It moves to s1, discarding what the
  // indexing put there, and s0 is left at zero.
  if (pb == 6 || pb == 8) {
    m.s1 = m.s0;
    m.s0 = 0;
  }
  // Every value carries the sign, the care sums too: a counted-back case takes its care money
  // back with its days.
  for (double* p : {&m.c, &m.cs, &m.d, &m.ds, &m.cd, &m.u, &m.us, &m.s0, &m.s1, &m.t1, &m.t2, &m.cc, &m.cc1}) *p *= r.g;
  return true;
}

}  // namespace

// Turns a row into measures for placeRow. False means that the row does not count, and m may then
// hold leftovers of the attempt. The kind and group test for a hospital is repeated in placeRow,
// so both contexts must agree, or the measures land in the wrong layout.
bool measuresOf(const RowInput& r, const MeasureContext& x, Measures& m) {
  m = Measures{};
  const bool hospital = x.kind == 2 || (x.kind == 15 && x.group == 2);
  if (hospital) return hospitalMeasures(r, x, m);
  const int pb = x.paidBy;
  if (x.kind == 12) {
    if (r.dispTyp < 3 || r.dispTyp > 6) return false;
    m.c = r.visit * r.g;
    // s0 stays without the factor until s1 has been derived from it; otherwise g would enter s1
    // twice. Rounding before the factor also makes a row with g = -1 cancel its counterpart
    // exactly.
    m.s0 = pb == 6 ? r.sngl : r.summa;
    double s1 = (x.koefChoice >= 1 && x.koefChoice <= 3 && r.mutFd == 0) ? FROUND_(m.s0 * x.koef, 2) : r.sumK;
    // Payer 4 adds its payment to s1 only. With s0 = 1000, a coefficient of 1.5 and sngl = 200, s1
    // is 1700 while s0 stays 1000.
    if (pb == 4) s1 += r.sngl;
    if (pb == 6) s1 = r.sngl;
    m.s1 = s1 * r.g;
    m.s0 *= r.g;
    return m.c != 0 || m.s1 != 0;
  }
  if (x.kind == 11) {
    // Types 3 to 6 belong to kind 12. Types above 10 pass here, but placeDispensary has no columns
    // for them.
    if (!(r.dispTyp == 1 || r.dispTyp == 2 || r.dispTyp >= 7) || !has(r.tokens, "DISP_TYP")) return false;
    m.c = r.visit * r.g;
    m.s0 = r.summa;
    m.s1 = ((x.koefChoice >= 1 && x.koefChoice <= 3) ? FROUND_(m.s0 * x.koef, 2) : r.sumK) * r.g;
    m.s0 *= r.g;
    return m.c != 0 || m.s1 != 0;
  }
  m.c = r.visit;
  // Unlike in hospitalMeasures, u never gets the factor g on this path. The placement functions
  // for these kinds multiply it themselves, so applying g here would count the sign twice.
  if (r.detail == 3) m.u = r.bedDay;
  if (pb != 2 && pb != 6 && pb != 8) {
    // For OBR_VIS 2 the first tariff is taken out of the sum, because the surcharge step adds it
    // back when x.extra is set: 500 with a tariff of 80 gives 420, and 500 again with the
    // surcharge.
    if ((r.dispTyp != 0 && r.dispOplat == 0 && r.detail == 1) || (r.obrVis == 2 && !r.dateTar)) {
      m.completed = true;
      m.s0 = r.sumv2 - (r.obrVis == 2 ? r.tar1 : 0);
    } else if (r.dispTyp == 9 && r.dispLevel == 1 && r.dispOplat == 0 && r.detail == 0) {
      // Marking this zero sum as completed matters: indexed() then returns the zero instead of the
      // stored SUM_K.
      m.completed = true;
      m.s0 = 0;
    } else {
      m.s0 = r.obrVis == 1 ? 0 : r.summa;
    }
  } else if (pb == 2) {
    m.s0 = r.ff + r.tf;
  } else if (pb == 6) {
    m.s0 = r.sngl;
  } else if (pb == 8 && x.subset != 3) {
    m.s0 = r.sumB;
  }
  m.c *= r.g;
  bool any;
  // From 2013 volumes are enough to keep a row, but visits with OBR_VIS 1 count only from 2018. In
  // 2012 the row needs money, and before that payer 3 may also come in on visits alone.
  if (x.year >= 2013)
    any = ((pb == 6 || pb == 8) && m.s0 != 0) || (m.c != 0 && (r.obrVis != 1 || x.year >= 2018)) || m.u != 0;
  else if (x.year == 2012)
    any = m.s0 != 0;
  else
    any = m.s0 != 0 || (pb == 3 && m.c != 0);
  if (!any) return false;
  // This return and the two after it leave s0 without the factor g. The layouts they feed do not
  // read s0, so a new column using it must apply g first.
  if (x.kind == 4) {
    m.s1 = r.dateTar ? r.g * r.sumK : 0;
    return true;
  }
  if (x.kind == 5) return true;
  if (pb == 2) {
    m.s1 = r.ff * r.g;
    m.f = r.tf * r.g;
    return true;
  }
  if (pb == 6 || pb == 8) {
    m.s1 = m.s0;
    m.s0 = 0;
  } else {
    // The coefficient comes first and applies to completed rows too, unless MUT_FD is set. Without
    // it, a completed row keeps s0, and others take SUM_K, or zero for OBR_VIS 1.
    auto indexed = [&] {
      if (x.koefChoice >= 1 && x.koefChoice <= 3 && r.mutFd == 0) return FROUND_(m.s0 * x.koef, 2);
      if (m.completed) return m.s0;
      return r.obrVis != 1 ? r.sumK : 0.0;
    };
    // The surcharges must follow indexed(), which reads s0, or the coefficient would be applied to
    // them as well.
    if (x.subset != 3) {
      m.s1 = indexed();
      auto both = [&](double v) {
        m.s0 += v;
        m.s1 += v;
      };
      if (pb == 3 || pb == 5) both(r.tf);
      if (pb == 4 || pb == 5) both(r.sngl);
      if (pb == 7) both(r.sumB);
      if (x.extra && r.obrVis != 1) {
        m.t1 = r.tar1;
        both(m.t1);
      }
      if (x.subset == 0 && r.dateTarD) both(r.sumDop);
      if (r.detail == 3) m.us = r.summa;
    } else if (r.overBase == 8 || r.overBase == 11) {
      m.s1 = indexed();
    } else if (r.overBase == 9 || r.overBase == 10 || r.overBase == 12) {
      m.s0 = r.summa;
      m.s1 = r.sumK;
    } else {
      m.s0 = m.s1 = r.sumDop;
    }
  }
  m.s0 *= r.g;
  m.s1 *= r.g;
  m.t1 *= r.g;
  m.us *= r.g;
  return true;
}

// ---- placement ---------------------------------------------------------------------------------------

namespace {

// Takes its own copy of the measures, since the visit count may be cleared: a row with a DISP_TYP
// and detail 0 brings its money but no visits.
void placeApp(Cells k, const RowInput& r, Measures m, const PlaceContext& x) {
  if (r.dispTyp != 0 && r.detail == 0) m.c = 0;
  const double e = x.kind == 18 ? r.g * r.uet : 0;
  if (r.obrVis == 1) {
    k.add(12, m.c);
    return;
  }
  // These defaults remain for an OBR_VIS other than 0, such as 2. The NEOTLOG token is tested
  // first and so wins over REABIL=2.
  int v = 10, mm = 21;
  const char p = first(r.purpose);
  if (has(r.tokens, "NEOTLOG")) {
    v = 8, mm = 20;
  } else if (r.obrVis == 0 && has(r.tokens, "REABIL=2")) {
    k.add(12, m.c);
    v = 10, mm = 21;
  } else if (r.obrVis == 0) {
    // Either purpose field may choose the first group. A plain visit with c = 1 and s1 = 300
    // outside it adds 1 to columns 2, 6 and 13, and 300 to 17, 19 and 22.
    if (p == kL || first(r.purp7) == kL) v = 4, mm = 18;
    else v = 2, mm = 17;
    k.add(6, m.c);
    k.add(7, e);
    k.add(19, m.s1);
  }
  k.add(v, m.c);
  k.add(v + 1, e);
  k.add(mm, m.s1);
  k.add(13, m.c);
  k.add(14, e);
  k.add(22, m.s1);
  if (x.extra) k.add(x.year == 2024 ? 25 : 23, m.t1);
}

void placePolyclinic(Cells k, const RowInput& r, Measures m, const PlaceContext& x) {
  const char p = first(r.purpose);
  if (r.place == 1 || r.place == 2) {
    if (r.dispTyp != 0 && r.detail == 0) m.c = 0;
    // Dialysis has its own columns and skips the visit columns, so it does not enter their totals.
    if (dialysis(r)) {
      if (r.detail == 3) k.add(21, r.g * m.u);
      else k.add(20, m.c);
      k.add(22, m.us);
      // This sum comes straight from the row, so the factor has to be applied here.
      if ((x.subset == 0 || x.subset == 3) && r.dateTarD) k.add(22, r.g * r.sumDop);
    } else {
      // An appeal is counted in its own column of the place ("Обращ."), as the visits are.
      const int v = (r.place == 1 ? 11 : 14) + (r.obrVis == 1 ? 2 : (p == kL ? 0 : 1));
      if (r.obrVis != 1) {
        // A rehabilitation visit is counted twice on purpose: among the visits and also in the
        // column that collects appeals.
        if (has(r.tokens, "REABIL=2")) k.add(18, m.c);
        k.add(v, m.c);
        k.add(17, m.c);
        k.add(19, m.s1);
        if (has(r.tokens, "DS1_ITOG=U07.1")) {
          k.add(47, m.c);
          k.add(49, m.s1);
        }
      } else {
        k.add(v, m.c);
        k.add(18, m.c);
        if (has(r.tokens, "DS1_ITOG=U07.1")) k.add(48, m.c);
      }
      // Placed after the split by OBR_VIS, so these columns repeat amounts already placed above.
      if (r.dispTyp == 9) {
        k.add(45, m.c);
        k.add(46, m.s1);
      }
      if (r.dispTyp == 10) {
        k.add(50, m.c);
        k.add(51, m.s1);
      }
    }
  } else if (r.place == 6) {
    // For detail 3, d and u hold the same bed-days, which then appear in both columns.
    const double d = r.g * r.bedDay;
    const double u = r.detail == 3 ? r.g * r.bedDay : 0;
    if (x.kind == 15) {
      if (r.ksgSluch == 0 && dialysis(r)) {
        if (r.detail == 3) k.add(23, u);
        else k.add(22, m.c);
        k.add(24, m.us);
        if ((x.subset == 0 || x.subset == 3) && r.dateTarD) k.add(24, r.g * r.sumDop);
      } else {
        // The offset picks a block of columns. With o = 5 and OVER_BASE 0, visits go to 7, days to
        // 8 and money to 10; detail 3 adds its days to 9 and its sum to 11. OVER_BASE 9 puts the
        // money at o + 4 instead.
        int o;
        if (has(r.tokens, "{EKO=1}") && r.overBase == 9) o = 23;
        else if (has(r.tokens, "{EKO=1}")) o = 15;
        else o = p == kD ? 0 : 5;
        k.add(o + 2, m.c);
        k.add(o + 3, d);
        if (r.overBase == 9) {
          k.add(o + 4, m.s1);
        } else {
          k.add(o + 5, m.s1);
          if (r.detail == 3) {
            k.add(o + 4, u);
            k.add(o + 6, m.us);
            k.add(35, m.us);
          }
          if (r.overBase == 10 || r.overBase == 12) {
            k.add(39, m.c);
            k.add(40, d);
            k.add(41, m.s1);
          }
        }
        k.add(31, m.c);
        k.add(32, d);
      }
      k.add(33, m.s0);
      k.add(34, m.s1);
    } else if (r.ksgSluch == 0 && dialysis(r)) {
      if (r.detail == 3) k.add(34, u);
      else k.add(33, m.c);
      k.add(35, m.us);
      if ((x.subset == 0 || x.subset == 3) && r.dateTarD) k.add(35, r.g * r.sumDop);
    } else {
      const int o = p == kD ? 0 : 5;
      k.add(23 + o, m.c);
      k.add(24 + o, d);
      k.add(25 + o, u);
      k.add(26 + o, m.s1);
      k.add(27 + o, m.us);
    }
  } else if (r.place == 7 || r.place == 3) {
    const double e = r.g * r.uet;
    if (r.obrVis != 1) {
      k.add(36, m.c);
      k.add(37, e);
      k.add(39, m.s1);
    } else {
      k.add(38, m.c);
    }
  }
  // Runs whatever the place was, so these totals also include rows of a place with no columns of
  // its own.
  if (x.kind == 1 || x.kind == 16) {
    if (x.kind == 16) {
      if (r.obrVis == 1) k.add(41, m.c);
      else {
        k.add(40, m.c);
        if (has(r.tokens, "REABIL=2")) k.add(41, m.c);
      }
    }
    k.add(42, m.s0);
    k.add(43, m.s1);
    if (x.extra) k.add(44, m.t1);
  }
}

// The third group is the catch-all, and only there are f and the sum of both parts written.
void placePolyclinicTariff(Cells k, const RowInput& r, const Measures& m) {
  if (r.speciality >= 1400 && r.speciality <= 1403) {
    k.add(2, m.c);
    k.add(5, m.s1);
  } else if (r.speciality == 1414 || r.speciality == 1415) {
    k.add(3, m.c);
    k.add(6, m.s1);
  } else {
    k.add(4, m.c);
    k.add(7, m.s1);
    k.add(8, m.f);
    k.add(9, m.s1 + m.f);
  }
}

void placeHospital(Cells k, const RowInput& r, const Measures& m, const PlaceContext& x) {
  const char p = first(r.purpose);
  const bool services = r.detail == 3;
  if (x.paidBy == 2) {
    // Mode 1 keeps rows with a nonzero s1 and mode 2 those with zero. The return comes before the
    // totals, so a filtered row leaves no trace in them.
    if ((x.mesTariff == 1 && m.s1 == 0) || (x.mesTariff == 2 && m.s1 != 0)) return;
    if ((r.place == 5 || r.place == 9 || r.place == 15) && p == kK) {
      k.add(2, m.c), k.add(3, m.d), k.add(4, m.cs), k.add(5, m.ds), k.add(6, m.s1), k.add(7, m.f);
    } else if ((r.place == 4 || r.place == 14) && p == kK) {
      k.add(8, m.d), k.add(9, m.c), k.add(10, m.cs), k.add(11, m.ds), k.add(12, m.s1), k.add(13, m.f);
    }
    k.add(14, m.s1), k.add(15, m.f), k.add(16, m.s1 + m.f);
    return;
  }
  if (x.kind == 2 && x.subset == 9) {
    // Place 5 has its number treated in c; the other places take it from d.
    if (p == kK && r.hmpId == 0) {
      k.add(2, r.place == 5 ? m.c : m.d), k.add(3, m.ds), k.add(8, m.s1);
    } else if (p == kK) {
      k.add(4, r.place == 5 ? m.c : m.d), k.add(5, m.ds), k.add(9, m.s1);
    } else if (p == kD) {
      k.add(6, m.d), k.add(7, m.ds), k.add(10, m.s1);
    }
    k.add(11, m.s1);
    return;
  }
  const bool extraRow = (r.overBase == 4 && r.detail != 3) || r.finSrc == 3;
  if (x.kind == 2) {
    if ((r.place == 5 || r.place == 9 || r.place == 15) && p == kK) {
      k.add(2, m.c), k.add(3, m.d), k.add(4, m.cs), k.add(5, m.ds);
      if (services) k.add(6, m.u), k.add(8, m.us), k.add(41, m.us);
      k.add(7, m.s1), k.add(9, m.cd), k.add(10, m.cc1);
      if (x.year < 2011) k.add(28, m.c);
      if (x.extra) {
        k.add(34, m.t1), k.add(35, m.t2);
        if (extraRow) k.add(36, m.c), k.add(37, m.d), k.add(38, m.cs), k.add(39, m.ds), k.add(40, m.s1);
      }
    } else if ((r.place == 4 || r.place == 14) && p == kK) {
      // Reanimation rows keep the number treated in the bed-days and the days in the count.
      k.add(11, m.d), k.add(12, m.c), k.add(13, m.cs), k.add(14, m.ds), k.add(16, m.s1);
      if (services) k.add(15, m.u), k.add(17, m.us), k.add(41, m.us);
      if (x.year < 2011) k.add(29, m.c);
      if (x.extra) {
        k.add(34, m.t1), k.add(35, m.t2);
        if (extraRow) k.add(36, m.d), k.add(37, m.c), k.add(38, m.cs), k.add(39, m.ds), k.add(40, m.s1);
      }
    } else if (p == kD) {
      // A row with a KSG or HMP mark is not treated as dialysis here, even when it has the token.
      if (dialysis(r) && r.ksgSluch == 0 && r.hmpId == 0) {
        if (services) k.add(26, m.u);
        else k.add(25, m.d);
        k.add(27, m.us);
        if ((x.subset == 0 || x.subset == 3) && r.dateTarD) k.add(27, r.g * r.sumDop);
      } else {
        k.add(18, m.d), k.add(19, m.c), k.add(20, m.cs), k.add(21, m.ds);
        if (services) k.add(22, m.u), k.add(24, m.us), k.add(41, m.us);
        k.add(23, m.s1);
        if (x.extra && r.overBase == 4 && r.detail != 3)
          k.add(36, m.d), k.add(37, m.c), k.add(38, m.cs), k.add(39, m.ds), k.add(40, m.s1);
        if (x.year < 2011) k.add(29, m.c);
      }
    }
    // Reached for any purpose, so a row that fits none of the branches above still enters the
    // totals. Care money is included here although it has a column of its own.
    k.add(30, m.s0 + m.cc);
    k.add(31, m.s1 + m.cc1);
    if (x.year < 2011) k.add(32, m.cs), k.add(33, m.ds);
    return;
  }
  // Kind 15, hospital day stay.
  if (p != kD) return;
  if (dialysis(r) && r.ksgSluch == 0 && r.hmpId == 0) {
    if (services) k.add(23, m.u);
    else k.add(22, m.d);
    k.add(24, m.us);
    if ((x.subset == 0 || x.subset == 3) && r.dateTarD) k.add(24, r.g * r.sumDop);
  } else {
    // Detail 3 goes to the ordinary columns even with an HMP_ID; only other rows with one are set
    // apart.
    if (r.hmpId == 0 || services) {
      k.add(12, m.d), k.add(13, m.ds), k.add(15, m.s1);
      if (services) k.add(14, m.u), k.add(16, m.us), k.add(35, m.us);
    } else {
      k.add(28, m.d), k.add(29, m.ds), k.add(30, m.s1);
    }
    k.add(31, m.d), k.add(32, m.ds);
    if (x.extra) {
      if (r.overBase == 4 && r.detail != 3) k.add(36, m.d), k.add(37, m.ds), k.add(38, m.s1);
      if (r.overBase == 10 || r.overBase == 12) k.add(39, m.d), k.add(40, m.ds), k.add(41, m.s1);
    }
  }
  k.add(33, m.s0);
  k.add(34, m.s1);
}

void placeAmbulance(Cells k, const RowInput& r, const Measures& m, const PlaceContext& x) {
  const double c = m.c, s1 = m.s1;
  if (x.capitation == 8) {
    // Specialities 2052 to 2055 map to columns 2 to 5, and 2902 shares column 5. So 2053 puts its
    // count in 3 and 6 and its money in 9 and 7. Others return before the totals.
    const int col = r.speciality == 2902 ? 5 : r.speciality - 2050;
    if (col < 2 || col > 5) return;
    k.add(col, c), k.add(6, c), k.add(col + 6, s1), k.add(7, s1);
    return;
  }
  if (x.capitation == 9) {
    const bool older = r.typed == 0 || has(r.tokens, "{AGE=1-17}");
    // SP_SPEC 7 takes the first column of each pair, and the money stands six columns to the right
    // of its count.
    const int col = older ? (r.spSpec == 7 ? 4 : 5) : (r.spSpec == 7 ? 2 : 3);
    k.add(col, c), k.add(6, c), k.add(col + 6, s1), k.add(7, s1);
    return;
  }
  if (r.dateTar) {
    if (has(r.tokens, "TLT")) k.add(7, c), k.add(8, s1);
    else k.add(9, c), k.add(10, s1);
    k.add(11, s1);
  }
  k.add(12, c);
  // The KVAL letter is tested before SP_SPEC, so each call enters just one of columns 13, 14 and
  // 15.
  if (first(r.kval) == kF) k.add(14, c);
  else if (r.spSpec == 1 || r.spSpec == 10 || r.spSpec == 3) k.add(13, c);
  else {
    k.add(15, c);
    // Pairs of SP_SPEC and column. A value not listed stays in column 15 without a breakdown.
    static const int by[][2] = {{2, 16}, {6, 17}, {5, 18}, {9, 19}, {7, 20}, {8, 21}};
    for (const auto& b : by)
      if (r.spSpec == b[0]) k.add(b[1], c);
  }
}

void placeVolumes(Cells k, const RowInput& r, Measures m) {
  const char p = first(r.purpose);
  // Place 3 is left out, so its rows stay in the general columns whatever their KVAL.
  const bool assistant = (r.place == 1 || r.place == 2 || r.place == 7) && first(r.kval) == kF;
  if (r.place == 1 || r.place == 2) {
    if (dialysis(r)) {
      if (r.detail == 3) k.add(48, r.g * m.u);
      else k.add(47, m.c);
      return;
    }
    if (r.dispTyp != 0 && r.detail == 0) m.c = 0;
    // The two blocks have the same shape: b to b + 2 by place and purpose, b + 3 for visits, b + 4
    // for appeals. An assistant's visit in place 1 without the first purpose goes to 8 and 10, and
    // to 11 as well if it is rehabilitation.
    const int b = assistant ? 7 : 2;
    int v, w = 0;
    if (has(r.tokens, "NEOTLOG")) {
      v = r.place == 1 ? (assistant ? 13 : 12) : (assistant ? 15 : 14);
    } else if (r.obrVis != 1) {
      k.add(b + 3, m.c);
      v = b + (r.place == 1 ? (p == kL ? 0 : 1) : 2);
      if (has(r.tokens, "REABIL=2")) w = b + 4;
    } else {
      v = b + 4;
    }
    k.add(v, m.c);
    if (w) k.add(w, m.c);
    if (r.obrVis != 1) {
      k.add(16, m.c), k.add(39, m.c);
      if (has(r.tokens, "REABIL=2")) k.add(17, m.c), k.add(40, m.c);
    } else {
      k.add(17, m.c), k.add(40, m.c);
    }
  } else if (r.place == 6) {
    const double d = r.g * r.bedDay, u = r.detail == 3 ? r.g * r.bedDay : 0;
    const int o = p == kD ? 0 : 3;
    if (dialysis(r) && r.ksgSluch == 0) {
      if (r.detail == 3) k.add(50, u);
      else k.add(49, m.c);
    } else {
      k.add(41 + o, m.c), k.add(42 + o, d), k.add(43 + o, u);
    }
  } else if (r.place == 7 || r.place == 3) {
    const double e = r.g * r.uet;
    if (has(r.tokens, "NEOTLOG")) {
      const int v = assistant ? 34 : 32;
      k.add(v, m.c), k.add(v + 1, e);
    } else if (r.obrVis != 1) {
      const int b = assistant ? 25 : 18;
      k.add(b + 4, m.c), k.add(b + 5, e);
      // With a blank PURP7 the visit is only in the block total, so the two purpose columns may
      // add up to less than it.
      if (!plat::alltrim(r.purp7).empty()) {
        const int v = b + (first(r.purp7) == kL ? 0 : 2);
        k.add(v, m.c), k.add(v + 1, e);
      }
    } else {
      k.add((assistant ? 25 : 18) + 6, m.c);
    }
    if (r.obrVis != 1) k.add(36, m.c), k.add(37, e), k.add(39, m.c);
    else k.add(38, m.c), k.add(40, m.c);
  }
}

void placeDispensary(Cells k, const RowInput& r, Measures m) {
  // Only the count is cleared; the money of such a row is still placed.
  if (has(r.tokens, "DETAIL")) m.c = 0;
  int base;
  switch (r.dispTyp) {
    case 1: base = 2; break;
    case 2: base = 10; break;
    case 7: base = 14; break;
    case 8: base = 18; break;
    case 9: base = 24; break;
    case 10: base = 30; break;
    default: return;
  }
  // Levels other than 1 sit two columns further on. Type 1 at level 2 goes to 4 and 5, and with a
  // PENS starting with S also to 8 and 9.
  const int v = base + (r.dispLevel != 1 ? 2 : 0);
  k.add(v, m.c), k.add(v + 1, m.s1);
  if (r.dispTyp == 1 && first(r.pens) == 'S') k.add(v + 4, m.c), k.add(v + 5, m.s1);
  if (r.dispTyp < 9) k.add(22, m.c), k.add(23, m.s1);
  else if (r.dispTyp == 9) k.add(28, m.c), k.add(29, m.s1);
  else k.add(34, m.c), k.add(35, m.s1);
}

// Relies on measuresOf having let in only types 3 to 6. A row with a nonzero detail adds money but
// no examination.
void placeExaminations(Cells k, const RowInput& r, Measures m) {
  if (r.detail != 0) m.c = 0;
  if (r.dispTyp == 3) {
    k.add(2, m.c), k.add(3, m.s1);
    if (first(r.pens) == 'S') k.add(4, m.c), k.add(5, m.s1);
  } else {
    k.add(16, m.c), k.add(17, m.s1);
    const int base = r.dispTyp == 4 ? 6 : r.dispTyp == 5 ? 10 : 14;
    const int v = base + (r.dispLevel != 1 ? 2 : 0);
    k.add(v, m.c), k.add(v + 1, m.s1);
  }
  k.add(18, m.c), k.add(19, m.s1);
}

}  // namespace

// Adds one row's measures to the form row by layout. Call it only after measuresOf returned true
// for the same row. A kind without a layout leaves the form row as it was.
void placeRow(Form6Row& row, const RowInput& r, const Measures& m, const PlaceContext& x) {
  Cells k{row};
  const bool hospital = x.kind == 2 || (x.kind == 15 && x.group == 2);
  if (hospital) return placeHospital(k, r, m, x);
  switch (x.kind) {
    case 17:
    case 18:
    case 19: return placeApp(k, r, m, x);
    case 1:
    case 16:
    case 15:
      if (x.paidBy == 2) {
        if (x.kind == 1) placePolyclinicTariff(k, r, m);
        return;
      }
      return placePolyclinic(k, r, m, x);
    case 4: return placeAmbulance(k, r, m, x);
    case 5: return placeVolumes(k, r, m);
    case 11: return placeDispensary(k, r, m);
    case 12: return placeExaminations(k, r, m);
    default: return;
  }
}

// Changes nothing; it only answers whether a cell is on the list for this row's kind and place.
// The numbers repeat those in the placement functions, so moving a column there means changing the
// lists here.
bool identifiedCell(int cell, const RowInput& r, const PlaceContext& x) {
  auto in = [cell](std::initializer_list<int> l) { return std::find(l.begin(), l.end(), cell) != l.end(); };
  const bool hospital = x.kind == 2 || (x.kind == 15 && x.group == 2);
  if (hospital) {
    if (x.kind != 2 || x.subset == 9 || x.paidBy == 2) return false;
    return in({2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 16, 18, 19, 20, 21, 23, 28, 29, 30, 31, 32, 33});
  }
  const int place = r.place;
  if (x.kind == 1 || x.kind == 16 || x.kind == 15) {
    if (x.paidBy == 2) return false;
    const bool own = (x.kind == 1 || x.kind == 16) && in({42, 43});
    if (place == 1 || place == 2) return own || in({11, 12, 13, 14, 15, 16, 17, 19});
    if (place == 6) return x.kind == 1 && (own || in({23, 24, 26, 28, 29, 31}));
    if (place == 7 || place == 3) return x.kind != 15 && (own || in({36, 37, 39}));
    return own;
  }
  if (x.kind == 5) {
    if (place == 1 || place == 2) {
      // The appeal column a rehabilitation visit also feeds is not one of them.
      const bool reabilVisit = r.obrVis != 1 && r.tokens.find("REABIL=2") != std::string::npos;
      // Columns 6 and 11 are b + 4 in placeVolumes for b = 2 and b = 7.
      if (reabilVisit && (cell == 6 || cell == 11)) return false;
      return in({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 39});
    }
    if (place == 6) return in({41, 42, 44, 45});
    if (place == 7 || place == 3) return in({22, 23, 29, 30, 36, 37, 39});
  }
  return false;
}

// Adds capitation values to the same columns the register rows feed, so it must run once for each
// set of values; a second call would double them.
void placeCapitation(Form6Row& row, int kind, const CapitaValues& v, const CapitaContext& x) {
  Cells k{row};
  const bool F = x.extra;
  const bool fOld = F && (x.year == 2017 || x.year == 2018);
  const bool fNew = F && (x.month == "202311" || x.month == "202411");
  // A text comparison, which follows the calendar as long as the month is written as four digits
  // of year and two of month.
  const bool incentive = x.month >= "202212";
  if (kind == 17 || kind == 19) {
    k.add(15, v.S);
    k.add(22, v.S);
    if (x.year >= 2020 || fOld) k.add(23, FROUND_(v.NA * v.P, 2));
    if (incentive) k.add(24, FROUND_(v.NI * v.P, 2));
    if (fNew) {
      k.add(16, FROUND_(v.NM * v.P, 2));
      k.add(25, FROUND_(v.NM * v.P, 2));
    }
    return;
  }
  if (kind == 1 || kind == 16 || kind == 4) {
    // The headcount in column 2 accumulates like any cell, so it is entered only for a single
    // month. The norms are assigned, not added, so a later call replaces them.
    if (x.oneMonth) {
      k.add(2, v.P);
      if (!x.perTerritory) {
        row.norm = v.N;
        if ((x.year >= 2020 && kind != 4) || fOld || fNew) row.normA = v.NA;
        if (incentive && kind != 4) row.normI = v.NI;
        if (fNew) {
          // Kind 4 shows NM in normA, overwriting the NA set just above; the other kinds have a
          // separate field for it.
          if (kind == 4) row.normA = v.NM;
          else row.normM = v.NM;
        }
      }
    }
    k.add(4, v.S);
  }
  if (kind == 1 || kind == 16) {
    // For payers 6 and 8 the first sum stays empty, as in the measures, where their payment stands
    // in s1 only.
    k.add(42, x.paidBy == 6 || x.paidBy == 8 ? 0 : v.S);
    k.add(43, v.S);
    if (x.year >= 2020 || fOld) k.add(6, FROUND_(v.NA * v.P, 2));
    if (fOld) k.add(44, v.NA * v.cnt);
    if (incentive) k.add(8, FROUND_(v.NI * v.P, 2));
    if (fNew) {
      k.add(10, FROUND_(v.NM * v.P, 2));
      k.add(44, FROUND_(v.NM * v.P, 2));
    }
  }
  if (kind == 4) {
    if (x.year > 2016 || (x.year == 2016 && x.nend >= 8)) k.add(11, v.S);
    if (F && x.month == "202411") k.add(6, FROUND_(v.NM * v.P, 2));
  }
}


// Fills common columns first and then a block of the same shape for each care setting. Payer 2 has
// just four columns and no blocks.
void GETMASPAR(Form6Row& row, const ParMeasures& m, int purpose, int paidBy) {
  Cells k{row};
  if (paidBy == 2) {
    k.add(2, m.c), k.add(3, m.e), k.add(4, m.s1), k.add(5, m.f);
    return;
  }
  // b is the number of the block, in the order of the form and not of the code: 3 gives block 2, 1
  // gives block 3, 2 gives block 4, and the rest block 1.
  int b = 1;
  switch (m.stacionar) {
    case 3: b = 2; break;
    case 1: b = 3; break;
    case 2: b = 4; break;
    default: b = 1; break;
  }
  const std::string& r = m.research;
  // A text shorter than the prefix just does not match.
  auto begins = [&](std::string_view p) { return r.compare(0, p.size(), p) == 0; };
  if (purpose == 19) {
    // Blocks are five columns wide here. In block 2, code 01.63.002 with c = 1 and s1 = 500 goes
    // to 15 and 16, and to 4 and 5; the 500 also goes to 17 and 7. Another code reaches only the
    // sum columns.
    if (r == "01.63.001" || r == "01.63.011") {
      k.add(3 + 5 * b, m.c), k.add(4 + 5 * b, m.s1), k.add(2, m.c), k.add(3, m.s1);
    } else if (r == "01.63.002") {
      k.add(5 + 5 * b, m.c), k.add(6 + 5 * b, m.s1), k.add(4, m.c), k.add(5, m.s1);
    }
    k.add(7 + 5 * b, m.s1), k.add(6, m.s0), k.add(7, m.s1);
  } else if (purpose == 18) {
    // Blocks are six columns wide, from 9 to 14 for block 1. A code in neither group still enters
    // the totals after the branches.
    if (r == "01.62.001" || begins("01.62.01") || begins("01.62.1")) {
      k.add(3 + 6 * b, m.c), k.add(4 + 6 * b, m.s1), k.add(2, m.c), k.add(3, m.s1);
    } else if (r == "01.62.002" || begins("01.62.02") || begins("01.62.2")) {
      k.add(5 + 6 * b, m.c), k.add(6 + 6 * b, m.s1), k.add(4, m.c), k.add(5, m.s1);
    }
    k.add(6, m.c), k.add(7, m.s0), k.add(8, m.s1), k.add(7 + 6 * b, m.c), k.add(8 + 6 * b, m.s1);
  } else {
    k.add(2, m.c), k.add(3, m.e), k.add(4, m.s0), k.add(5, m.s1);
    // Blocks of three columns: block 1 takes 6 to 8 and block 4 takes 15 to 17.
    k.add(3 + 3 * b, m.c), k.add(4 + 3 * b, m.e), k.add(5 + 3 * b, m.s1);
  }
}

}  // namespace rp
