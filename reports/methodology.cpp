// reports/methodology.cpp: the methodology list `FMETODIKA`, the form-8 statement `SVOD8`
// (registered for mode 8), the surcharge steps `PMETOD2013`, `PDOPLISP4`, `PDOPLISP2` and the
// identified-care finishing `PFILLIDENT`, registered at the engine's finishing hooks.
#include "reports/methodology.hpp"

#include <algorithm>

#include "framework/msgbox.hpp"
#include "framework/viewer.hpp"
#include "platform/console/console.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/moattr.hpp"
#include "reports/dental.hpp"
#include "reports/dispatch.hpp"
#include "reports/legacycommon.hpp"
#include "reports/shared.hpp"
#include "reports/summary.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"

// Computes the indices methodology of a month and feeds it both to the form-8 statement and to the
// statement engine. FMETODIKA reads an MO's rows from the register, adds its plans and finishes
// the sums; in its polyclinic list row 0 is the total and the later rows are categories, while a
// hospital list has one row only. methodStatement runs it for each chosen MO and lays the rows out
// for SVOD8, which shows them. In the engine's run the hooks call the same list, then the
// surcharge steps that write cell [12], and the finishing of identified care. Cells are addressed
// by number throughout, so the reading, finishing and column functions must agree on what each
// number holds.
RVMO_REPORT_UNIT(methodology)

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;
using plat::text::FROUND_;

namespace {

using namespace legacy;
double round0(double v) { return FROUND_(v, 0); }

// The plan row of `alias` under `key` (order 1): calls `fn` on it when found.
template <class Fn>
bool planRow(const char* alias, const std::string& key, Fn fn) {
  // The walk cannot be stopped from inside the callback, so `found` lets the first row through and
  // ignores the rest under the same key. A table that is not open gives false, the same as a
  // missing row.
  db::WorkArea* a = areaOf(alias);
  bool found = false;
  if (a) walkKey(*a, 1, key, [&](db::WorkArea& r) {
      if (found) return;
      found = true;
      fn(r);
    });
  return found;
}

// The number is searched in the width it has in the list: 12 is looked for as "  12", so the list
// must hold its numbers padded to 4. A zero number never matches.
bool inList(const std::string& list, int doc) {
  return doc != 0 && list.find(plat::formatNumber(doc, 4, 0)) != std::string::npos;
}

// The register the list reads: `VED` on order 3, or in June 2006 the month's copy `VED0606` when
// it is open and holds rows of the MO and month.
struct Source {
  db::WorkArea* area = nullptr;
  int order = 3;
};
Source registerOf(int kind, int mo, int month) {
  Source s{areaOf("VED"), 3};
  // Only polyclinic lists look at the copy, and the copy must have order 3 because the readers
  // walk the source on that order. For MO 57 the probe key is "  57 6".
  if (kind == 1 && workingYear() == 2006 && month == 6) {
    db::WorkArea* copy = areaOf("VED0606");
    if (copy && copy->orderCount() >= 3) {
      bool rows = false;
      walkKey(*copy, 3, str(mo, 4) + str(month, 2), [&](db::WorkArea&) { rows = true; });
      if (rows) s.area = copy;
    }
  }
  return s;
}

const char* planField(int category) {
  switch (category) {
    case 1: return "VISPOL";
    case 2: return "VISSTPOLD";
    default: return "VISSTPOLN";
  }
}

// The category number goes into cell [18], which categoryRow searches and printed() leaves out. A
// row made without a category keeps [18] untouched and serves as the total row, or as the single
// hospital row.
StatementRow newRow(const std::string& name, int category = 0) {
  StatementRow r = FMASNULL(18);
  r.name = name;
  if (category) r[18] = category;
  return r;
}

// The category row of the list (from row 2), 0 when none.
size_t categoryRow(const MethodList& list, int category) {
  // The search starts after the total row, which is why index 0 is free to mean "none".
  for (size_t i = 1; i < list.size(); ++i)
    if (int(list[i][18]) == category) return i;
  return 0;
}

void readPolyclinic(MethodList& list, const MethodCategory& c, int code, int month, const std::string& name,
                    const Source& src, const std::string& p) {
  // Each place and purpose is a separate key prefix: MO in 4, month in 2, place in 2, then the
  // purpose padded to 2. Changing any width would make the walk miss the rows.
  for (int place : c.places)
    for (const std::string& purpose : c.purposes)
      walkKey(*src.area, src.order, str(code, 4) + str(month, 2) + str(place, 2) + purpose, [&](db::WorkArea& v) {
        if (!v.get("DATE_LECH").date().empty()) return;
        double visits = 0, sum = 0, money = 0;
        // Period keys are YYYYMM texts of equal length, so comparing them as texts gives date
        // order. Before 2009-04 both field sets count in full.
        if (p < "200904") {
          visits = fld(v, "VISIT") + fld(v, "VISIT1");
          sum = fld(v, "SUMMA") + fld(v, "SUMMA1");
          money = fld(v, "SUM_K") + fld(v, "SUM1_K");
        } else {
          for (const char* x : {"1", ""}) {
            // From 2009-04 each of the two field sets is judged on its own: the set whose
            // financing field reads "-1" is left out, while the other set of the same row can
            // still count.
            if (plat::rtrim(std::string(v.get(vedField(VedMeasure::SmoFin, x)).text())) == "-1") continue;
            visits += vedNumber(v, VedMeasure::Visit, x);
            sum += vedNumber(v, VedMeasure::Summa, x);
            money += vedNumber(v, VedMeasure::SumK, x);
          }
        }
        // A row without a sum adds nothing, not even its visits. Rows are created only after this
        // test, so an MO with nothing to count keeps an empty list.
        if (sum == 0) return;
        if (list.empty()) list.push_back(newRow(name));
        size_t at = categoryRow(list, c.number);
        if (!at) {
          list.push_back(newRow(name, c.number));
          at = list.size() - 1;
        }
        StatementRow& r = list[at];
        // Cell [9] gathers a count here; finishPolyclinic turns it into a percentage of all visits
        // in [4].
        if ((place == 1 || place == 2) && purpose == S("П "_cp)) r[9] += visits;
        r[4] += visits;
        r[14] += money;
      });
}

void polyclinicPlans(MethodList& list, const MethodCategory& c, int code, int month, const std::string& name) {
  const int year = workingYear();
  const std::string yearKey = str(year, 4) + str(code, 4), monthKeyPlan = yearKey + str(month, 2);
  const char* f = planField(c.number);
  // Without register rows the category still gets a row when a plan exists, so an MO that has a
  // plan and no visits shows as underfulfilled. This needs readPolyclinic to have run first for
  // the same code.
  if (!categoryRow(list, c.number)) {
    double yearPlan = 0, monthPlan = 0;
    planRow("PLANY", yearKey, [&](db::WorkArea& r) { yearPlan = fld(r, f); });
    // For category 1 a planned prophylactic share alone is enough to create the row, so UVP is
    // added into the test value; the cells themselves are filled separately below.
    planRow("PLANM", monthKeyPlan, [&](db::WorkArea& r) { monthPlan = fld(r, f) + (c.number == 1 ? fld(r, "UVP") : 0); });
    if (yearPlan == 0 && monthPlan == 0) return;
    if (list.empty()) list.push_back(newRow(name));
    list.push_back(newRow(name, c.number));
  }
  // The reference is taken after the last push_back, which could have moved the rows.
  StatementRow& r = list[categoryRow(list, c.number)];
  planRow("PLANY", yearKey, [&](db::WorkArea& y) { r[2] = fld(y, f); });
  planRow("PLANM", monthKeyPlan, [&](db::WorkArea& m) {
    r[3] = fld(m, f);
    if (c.number == 1) r[8] = fld(m, "UVP");
  });
}

void readHospital(MethodList& list, const MethodCategory& c, int code, int month, const std::string& name,
                  const Source& src) {
  for (int place : c.places)
    for (const std::string& purpose : c.purposes)
      walkKey(*src.area, src.order, str(code, 4) + str(month, 2) + str(place, 2) + purpose, [&](db::WorkArea& v) {
        if (!v.get("DATE_LECH").date().empty()) return;
        // Newborn and maternity care stays out of the plan of round-the-clock patients.
        if (inList(su::CNOVOROGD, int(fld(v, "NPPDOCTOR")))) return;
        const double visits = fld(v, "VISIT") + fld(v, "VISIT1");
        // Rows with a MES_ID are left out, as are rows without visits, so their money does not
        // enter the average cost either.
        if (visits == 0 || fld(v, "MES_ID") != 0) return;
        if (list.empty()) list.push_back(newRow(name));
        list[0][4] += visits;
        // In a hospital list [18] gathers money, not a category number. finishHospital divides it
        // by the patients in [4], and categoryRow must not be used on such a list.
        list[0][18] += fld(v, "SUM_K") + fld(v, "SUM1_K");
      });
}

void hospitalPlans(MethodList& list, int code, int month, const std::string& name) {
  const std::string key = str(workingYear(), 4) + str(code, 4) + str(month, 2);
  planRow("PLANM", key, [&](db::WorkArea& m) {
    // A plan row of zeros does not create a list, but once the register has given one the plan
    // cells are set even to zero.
    if (list.empty() && fld(m, "VISSTACK") == 0 && fld(m, "VISNOVORK") == 0 && fld(m, "FEDNORMSTK") == 0) return;
    if (list.empty()) list.push_back(newRow(name));
    // VISNOVORK is taken off the plan just as readHospital drops the newborn and maternity rows
    // from the fact, so both sides of the comparison cover the same patients.
    list[0][2] = fld(m, "VISSTACK") - fld(m, "VISNOVORK");
    list[0][3] = fld(m, "FEDNORMSTK");
  });
}

void finishPolyclinic(MethodList& list, int form, const std::string& p) {
  // Form 9 needs the total row because the engine reads its [13]. In form 8 a single category
  // leaves the total row's money at zero, otherwise the totals line would count the same sums
  // twice.
  const bool toTotal = list.size() > 2 || form == 9;
  StatementRow& total = list[0];
  for (size_t i = 1; i < list.size(); ++i) {
    StatementRow& r = list[i];
    for (const MethodCategory& c : methodCategories())
      if (c.kind == 1 && c.number == int(r[18])) r.name = "-" + c.name;
    r[6] = r[4] - r[3];
    if (r[2] != 0) {
      // The part above the monthly average is capped at the month plan, and what exceeds the plan
      // goes to [6]. With average 100, plan 120 and fact 130, [5] is 20 and [6] is 10. Without an
      // average [5] stays 0.
      const double above = std::min(r[4], r[3]) - r[2];
      if (above > 0) r[5] = above;
    }
    if (r[4] != 0) {
      // The average cost must come from the unrounded money in [14], which is rounded only further
      // down. The next line overwrites the count in [9] by its percentage, so a list can be
      // finished only once.
      r[7] = FROUND_(r[14] / r[4], 2);
      r[9] = FROUND_(r[9] * 100 / r[4], 1);
    }
    // The period decides the indices. Before 2007-05, at an average cost of 200 with 20 visits in
    // [5] and 10 in [6], [10] is 200 * 20 * 0.45 = 1800 and [11] is 200 * 10 * 0.5 = 1000. Until
    // 2011-01 only the prophylactic 5 % remains, and it also requires the plan to be met; from
    // 2011-02 no index applies and [13] is 0.
    if (p < "200705") {
      if (r[5] > 0) r[10] = round0(r[7] * r[5] * 0.45);
      if (r[6] > 0) r[11] = round0(r[7] * r[6] * 0.5);
      if (r[8] != 0 && r[8] <= r[9]) r[12] = round0(r[14] * 0.2);
    } else if (p < "201102") {
      if (r[8] != 0 && r[8] <= r[9] && r[6] >= 0) r[12] = round0(r[14] * 0.05);
    }
    r[13] = r[10] + r[11] + r[12];
    // Before 2007-05 a missed month plan costs 1 % of the whole sum. With 10000 in [14] and no
    // increases, [15] is 9900 and both [16] and [17] are -100; otherwise [16] is 0 and [17] equals
    // the increase in [13].
    r[15] = p < "200705" && r[6] < 0 ? round0((r[13] + r[14]) * 0.99) : r[13] + r[14];
    r[17] = r[15] - r[14];
    r[16] = r[17] - r[13] < 0 ? r[17] - r[13] : 0;
    // Rounding comes before the totals are added, so the total row equals the sum of the printed
    // category rows.
    for (int k = 14; k <= 17; ++k) r[k] = round0(r[k]);
    if (toTotal)
      for (int k = 10; k <= 17; ++k) total[k] += r[k];
  }
}

// Splits the patients within the plan into those inside the federal norm, paid in full, and those
// above it, paid at half cost. With plan 100, norm 80, fact 110 and money 1100000, [5] is 100, [6]
// is 80, [7] is 20, the costs are 10000 and 5000, and [10] is 800000 + 100000 = 900000.
void finishHospital(StatementRow& t) {
  t[5] = std::min(t[4], t[2]);
  t[6] = std::min(t[4], t[3]);
  t[7] = t[5] - t[6] > 0 ? t[5] - t[6] : 0;
  // With no volume above the norm there is nothing to recalculate, and the cost and money cells
  // stay as they were.
  if (t[7] <= 0) return;
  if (t[4] != 0) {
    t[8] = FROUND_(t[18] / t[4], 2);
    t[9] = FROUND_(t[18] / (t[4] * 2), 2);
  }
  t[11] = round0(t[8] * t[6]);
  t[12] = round0(t[9] * t[7]);
  t[10] = t[11] + t[12];
  // Continuing the example, [13] is 891000 after the 0.99 index and [14], the sum without the
  // norm, is 1000000. The reduction [15] of 109000 splits into 100000 for the half cost in [17]
  // and the remaining 9000 in [16].
  t[13] = round0(t[10] * 0.99);
  t[14] = round0(t[8] * t[5]);
  t[15] = t[14] - t[13];
  t[17] = t[12];
  t[16] = t[15] - t[17];
}

}  // namespace

const std::vector<MethodCategory>& methodCategories() {
  // Categories 2 and 3 share place 6 and are told apart only by the purpose. The table is built
  // once, so callers may hold references into it.
  static const std::vector<MethodCategory> c = {
      {1, 1, S("поликлиника"_cp), {1, 2}, {S("Л "_cp), S("П "_cp)}},
      {1, 2, S("дневной стационар"_cp), {6}, {S("Д "_cp)}},
      {1, 3, S("стационар на дому"_cp), {6}, {S("Н "_cp)}},
      {2, 1, S("круглосут.стационар"_cp), {5}, {S("К "_cp)}},
  };
  return c;
}

MethodList FMETODIKA(MethodList list, int kind, int mo, const std::string& name, int form, int month) {
  const std::string p = monthKey(month);
  // The gate on insurer financing concerns polyclinic lists from 2009-04 on; hospital lists and
  // earlier months pass without asking FINLPU.
  if (!(kind == 2 || p < "200904" || su::FINLPU(mo, month))) return list;
  const Source src = registerOf(kind, mo, month);
  if (!src.area) return list;
  // The host comes first, then the MOs it absorbed in this month; they add to the same rows, so
  // the result is one list under the host's name.
  std::vector<int> codes{mo};
  for (const MoMerge& m : legacyMerges())
    if (m.host == mo && m.covers(p)) codes.push_back(m.absorbed);
  for (int code : codes) {
    for (const MethodCategory& c : methodCategories()) {
      if (c.kind != kind) continue;
      if (kind == 1) {
        readPolyclinic(list, c, code, month, name, src, p);
        polyclinicPlans(list, c, code, month, name);
      } else {
        readHospital(list, c, code, month, name, src);
        hospitalPlans(list, code, month, name);
      }
    }
  }
  // Both finishing functions work on row 0 and need it to exist. They run once, after all codes
  // are read, because averages and percentages must come from the complete sums.
  if (list.empty()) return list;
  if (kind == 1) finishPolyclinic(list, form, p);
  else finishHospital(list[0]);
  return list;
}

// ---- the 5 % surcharge ------------------------------------------------------------------------------

namespace {

// Adds the executors' surcharge [12] of every insurer row but "-1" into the row and the total.
template <class Fn>
void executorsSurcharge(StatementPart& part, Fn subRowSurcharge) {
  // The total row is part[0], so an empty part has to leave first. The executor's cell is set by
  // the callback, while the insurer row and the total are added to: a second run on the same part
  // would add the surcharge again.
  if (part.empty()) return;
  for (size_t i = 1; i < part.size(); ++i) {
    StatementRow& r = part[i];
    if (plat::rtrim(r.code) == "-1") continue;
    double added = 0;
    for (StatementRow& x : r.subRows) {
      subRowSurcharge(x);
      added += x[12];
    }
    r[12] += added;
    part[0][12] += added;
  }
}

}  // namespace

void PDOPLISP4(StatementPart& part) {
  // Each executor's 5 % is rounded before it is summed, so the insurer row matches its printed
  // executors: 1200 in [30] gives 60.
  executorsSurcharge(part, [](StatementRow& x) { x[12] = round0(x[30] * 0.05); });
}

void PDOPLISP2(StatementPart& part, int month, MethodCache* cache) {
  // Without a caller's cache the local one still saves work when the same executor appears under
  // several insurer rows.
  MethodCache local;
  MethodCache& c = cache ? *cache : local;
  const std::string p = monthKey(month);
  executorsSurcharge(part, [&](StatementRow& x) {
    // An executor for which DEFMASTER answers yes is passed over before any list is computed, and
    // its [12] is left as it was.
    if (rc::DEFMASTER(x.executor, p, 0)) return;
    const MethodList* list = nullptr;
    for (const MethodEntry& e : c)
      if (e.mo == x.executor && e.month == month) list = &e.rows;
    if (!list) {
      plat::con::console().writeLine("-" + plat::substr(x.name, 1, 48));
      // Form 9 is essential here: it fills the total row even for a single category, and [13] of
      // that row is what decides the surcharge below. An empty list is cached too, so it is not
      // computed again.
      c.push_back({x.executor, month, FMETODIKA({}, 1, x.executor, x.name, 9, month)});
      list = &c.back().rows;
    }
    // The list only decides whether the executor earned an increase; the amount is a flat 5 % of
    // its [30], not the list's own sum.
    if (!list->empty() && (*list)[0][13] > 0) x[12] = round0(x[30] * 0.05);
  });
}

void PMETOD2013(StatementParts& parts, const MethodList& list, const std::string& p, int part,
                int attachMode, int pass, int unidentified, int month, MethodCache* cache) {
  if (part < 1 || size_t(part) > parts.size()) return;
  StatementPart& rows = parts[size_t(part - 1)];
  if (rows.empty()) return;
  // An empty list means the MO has no indices of its own. In attach mode 2 the executors may still
  // have theirs, so their lists are consulted, on pass 1 and for part 2 only.
  if (list.empty()) {
    if (pass == 1 && attachMode == 2 && part == 2) PDOPLISP2(rows, month, cache);
    return;
  }
  // Outside the attachment period the list's whole increase goes into the total row of whichever
  // part is given. Inside it, only part 2 gets a surcharge and the attach mode decides how.
  if (p < su::CBEGATTACH || p > su::CENDATTACH) {
    rows[0][12] = list[0][13];
    return;
  }
  if (!(list[0][13] > 0 && part == 2)) return;
  switch (attachMode) {
    case 1: rows[0][12] = list[0][13]; break;
    case 3: {
      double base = 0;
      for (size_t i = 1; i < rows.size(); ++i) base += rows[i][30];
      // `unidentified` counts the total row as 1, so 4 means rows[3]. With 1000, 500 and 300 in
      // [30] of the three insurer rows and the last one unidentified, the base is 1500 and the
      // surcharge 75.
      if (unidentified > 0 && size_t(unidentified) <= rows.size()) base -= rows[size_t(unidentified - 1)][30];
      rows[0][12] = round0(0.05 * base);
      break;
    }
    case 4: PDOPLISP4(rows); break;
    default: break;
  }
}

// ---- identified earlier care ----------------------------------------------------------------------------

namespace {

double sumOf(const StatementRow& r, int from, int to) {
  double s = 0;
  for (int k = from; k <= to; ++k) s += r[k];
  return s;
}

void identPolyclinic(StatementPart& rows, int part, int year) {
  // Works on the total row and the first insurer row, so both must exist.
  if (rows.size() < 2) return;
  StatementRow& T = rows[0];
  StatementRow& R = rows[1];
  // Rounding comes before the copy and before the sums in [11] and [19], so the total row shows
  // the same whole numbers as the insurer row.
  for (int k : {2, 6, 7, 8, 9, 10}) R[k] = round0(R[k]);
  for (int k : {2, 6, 7, 8, 9, 10}) T[k] = R[k];
  T[11] = sumOf(T, 2, 10);
  T[19] = T[11] + T[12] + T[13] - sumOf(T, 14, 18);
  R[11] = sumOf(R, 2, 10);
  R[19] = R[11] + R[12] + R[13] - R[15] - R[16] - R[17] - R[18];
  if (part == 2)
    for (StatementRow& x : R.subRows) {
      x[11] = x[2] + sumOf(x, 6, 10);
      x[19] = x[11] + x[12] - x[18];
    }
  if (year < 2010) {
    R[23] = R[19];
    T[23] += R[23];
  }
  for (int k = 33; k <= 38; ++k) T[k] += R[k];
  for (int k : {30, 31, 32}) R[k] = round0(R[k]);
  // Rounding the three parts separately can miss the rounded whole. If each part is 33.4 and [2]
  // is 100.2, the parts give 99 against 100, and the missing 1 goes to [30], or to [32] when [30]
  // is 0, or else to [31]. It must happen before the parts are added to the total row.
  const double diff = R[2] - (R[30] + R[31] + R[32]);
  if (diff != 0) R[R[30] != 0 ? 30 : R[32] != 0 ? 32 : 31] += diff;
  for (int k : {30, 31, 32}) T[k] += R[k];
}

void identHospital(StatementPart& rows, int part, int year) {
  // Row 3 is written to directly, so fewer than four rows leave the part untouched.
  if (rows.size() < 4) return;
  StatementRow& T = rows[0];
  StatementRow& V = rows[1];
  StatementRow& R = rows[3];
  R[14] = round0(R[14]);
  T[14] = R[14];
  T[15] = round0(T[15]);
  R[15] = round0(R[15]);
  // The volumes of the total row come from row 1 while its money comes from row 3. The copy must
  // precede the next line, which sums [5] from the copied cells.
  for (int k = 2; k <= 9; ++k) T[k] = V[k];
  for (size_t i = 0; i < 3; ++i) rows[i][5] = rows[i][2] + rows[i][3] + rows[i][4];
  T[21] = T[14];
  T[29] += T[21] - sumOf(T, 23, 27) + T[28];
  T[40] = T[29] - T[30] - T[31];
  if (part == 2)
    for (StatementRow& x : R.subRows) {
      x[5] = x[2] + x[3] + x[4];
      x[14] = sumOf(x, 10, 13);
      x[21] = x[14];
      x[29] = x[21] - x[26];
    }
  R[21] = R[14];
  R[29] += R[21] - sumOf(R, 23, 27) + R[28];
  R[40] = R[29] - R[30] - R[31];
  // Until 2009 the balance [40] is set against [32] and the difference goes to [33] or [34]. With
  // 200 in [32], a balance of 500 puts 300 in [33], a balance of 100 adds 100 to [34], and a
  // balance of -50 adds 250 to [34].
  if (year < 2010) {
    if (R[40] > 0) {
      if (R[40] >= R[32]) {
        R[33] = R[40] - R[32];
        T[33] += R[33];
      } else {
        R[34] += R[32] - R[40];
        T[34] += R[34];
      }
    } else {
      R[34] += -R[40] + R[32];
      T[34] += R[34];
    }
  }
  // The total's split is cleared because it is refilled below from the rounded row 3; keeping the
  // old values would count them twice.
  for (int k = 10; k <= 13; ++k) T[k] = 0;
  R[5] += R[2] + R[3] + R[4];
  for (int k = 10; k <= 13; ++k) R[k] = round0(R[k]);
  const double diff = R[14] - sumOf(R, 10, 13);
  // The rounding difference goes into [10], or into [13] when [10] is 0, so that the four parts
  // add up to the rounded [14].
  if (diff != 0) R[R[10] != 0 ? 10 : 13] += diff;
  for (int k = 10; k <= 13; ++k) T[k] += R[k];
}

}  // namespace

void PFILLIDENT(int kind, StatementParts& ident, int part, int year) {
  if (part < 1 || size_t(part) > ident.size()) return;
  StatementPart& rows = ident[size_t(part - 1)];
  if (kind == kHospital) identHospital(rows, part, year);
  else identPolyclinic(rows, part, year);
}

// ---- the form-8 statement -------------------------------------------------------------------------------

namespace {

fw::ReportColumn col(const std::string& heading, int width, int decimals = 0, bool total = false) {
  fw::ReportColumn c;
  c.heading = heading;
  c.width = width;
  c.decimals = decimals;
  c.total = total;
  return c;
}

std::vector<fw::ReportColumn> polyclinicColumns(const std::string& first, const std::string& p) {
  // The headings change at the same month as the indices in finishPolyclinic, and the two limits
  // must move together. The seventeen columns stand in the order of row cells 1 to 17.
  const bool early = p < "200705";
  return {col(first, 25),
          col(S("Ср/мес.|кол-во|посещ.|(пролеч.|больных)"_cp), 8),
          col(S("план-|задание"_cp), 7),
          col(S("факт.|выполн."_cp), 7),
          col(S("к|ср/мес.|кол-ву"_cp), 7),
          col(S("к|план-|заданию"_cp), 7),
          col(S("Сред.|ст-ть|посещ.|(пролеч|больн.)"_cp), 7, 2),
          col(S("план"_cp), 5, 1),
          col(S("факт"_cp), 5, 1),
          col(S("с|коэф.|0,45"_cp), 5, 0, true),
          col(S("с|коэф.|0,5"_cp), 5, 0, true),
          col(early ? S("с|коэф.|0,2"_cp) : S("с|коэф.|0,05"_cp), 5, 0, true),
          col(S("всего"_cp), 5, 0, true),
          col(S("Сумма|счета,|предъявл.|к оплате"_cp), 9, 0, true),
          col(early ? S("Сумма|счета,|предъявл.|к оплате|с увелич.и|с примен.|коэфф.|0,99"_cp)
                    : S("Сумма|счета,|предъявл.|к оплате|с увелич."_cp),
              10, 0, true),
          col(S("Сумма|умен."_cp), 5, 0, true),
          col(S("Итого|сумма|(руб.)"_cp), 6, 0, true)};
}

std::vector<fw::ReportColumn> hospitalColumns(const std::string& first) {
  return {col(first, 25),
          col(S("кол-во|пролеч.|больных|всего "_cp), 7, 0, true),
          col(S("в т.ч.|по фед.|нормат."_cp), 7, 0, true),
          col(S("Факт.|пролеч.|больных"_cp), 7, 0, true),
          col(S("всего|не более|плана-|задания"_cp), 8, 0, true),
          col(S("по|федер.|нормат."_cp), 7, 0, true),
          col(S("сверх|федер.|нормат."_cp), 7, 0, true),
          col(S("Средняя|ст-ть|пролеч.|больн.|(полный|тариф)"_cp), 7, 2),
          col(S("Средняя|ст-ть|пролеч.|больн.|(тариф|50%)"_cp), 7, 2),
          col(S("Сумма,|принятая|к оплате|всего"_cp), 8, 0, true),
          col(S("по|федер.|нормат."_cp), 7, 0, true),
          col(S("сверх|федер.|нормат."_cp), 7, 0, true),
          col(S("Сумма|счета,|принятая|к оплате|с примен|коэфф.|0,99"_cp), 8, 0, true),
          col(S("Сумма,|принятая|к оплате|без|учета|федер.|нормат."_cp), 8, 0, true),
          col(S("Умен.|суммы|счета,|принят.|к оплате"_cp), 8, 0, true),
          col(S("0.99%"_cp), 5, 0, true),
          col(S("50% от |федер.|нормат."_cp), 7, 0, true)};
}

std::vector<fw::HeadingGroup> polyclinicGroups() {
  // The numbers in braces are column positions counted from 1, so {3, 4} spans the plan and the
  // fact. Inserting a column means renumbering the groups.
  return {{S("Кол-во посещен.|(пролеч.больн.|в ДС и СД)"_cp), {3, 4}, 0},
          {S("Перевыполнение(+)|невыполнение(-)|факт.показателя"_cp), {5, 6}, 0},
          {S("Удел.вес проф.осмотров"_cp), {8, 9}, 0},
          {S("Увеличение суммы по р/вед.|на перевыполнение"_cp), {10, 11, 12, 13}, 0}};
}

std::vector<fw::HeadingGroup> hospitalGroups() {
  return {{S("План-задание"_cp), {2, 3}, 0},
          {S("Объемы мед.помощи,|принятые к оплате"_cp), {5, 6, 7}, 0},
          {S("В т.ч. за объемы|мед.помощи"_cp), {11, 12}, 0},
          {S("В т.ч. "_cp), {16, 17}, 0}};
}

std::string asText(double v) { return v == 0 ? std::string() : plat::alltrim(plat::formatNumber(v, 14, 0)); }

// The blank row has as many cells as there are columns; its cells are empty texts, so it adds
// nothing to the totals.
fw::ReportRow emptyRow() { return fw::ReportRow(17, Value(std::string())); }

// A list row as printed: cells 1 to 17; with `textTotals` the non-zero cells 10 to 17 as texts.
fw::ReportRow printed(const StatementRow& r, bool textTotals) {
  fw::ReportRow out{Value(r.name)};
  for (int k = 2; k <= 17; ++k) {
    // A zero cell may stay a number because it does not change the totals.
    if (textTotals && k >= 10 && r[k] != 0) out.push_back(Value(asText(r[k])));
    else out.push_back(Value(r[k]));
  }
  return out;
}

// A summary row: every cell from 2 on as text, so that the totals line does not count it again.
fw::ReportRow summaryRow(const StatementRow& r) {
  fw::ReportRow out{Value(r.name)};
  for (int k = 2; k <= 17; ++k) out.push_back(Value(asText(r[k])));
  return out;
}

// The MOs of the statement, by upper-case name.
MoList statementMos(int scope, std::string& territory) {
  db::WorkArea& lpu = su::workspace().at("LPU");
  const int current = int(fld(lpu, "NPP"));
  MoList list;
  if (scope == 1) {
    const su::NamedCode ter = su::SEEKTER(current, true);
    territory = ter.name;
    const int parent = int(fld(lpu, "NPPPREV"));
    if (su::LRAION && districtTerritory(parent)) {
      list = territoryLeaves(parent, [](const std::string& code, MoList& l) { GODOWN3(code, l); });
    } else {
      browseLevel(1, [&] { GODOWN3(str(fld(lpu, "NPP"), 4), list); });
    }
    // Names are compared without regard to case, and MOs with equal names keep the order in which
    // they were gathered.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
      return plat::text::upper(a.second) < plat::text::upper(b.second);
    });
  } else {
    GODOWN3(str(current, 4), list);
  }
  return list;
}

}  // namespace

MethodStatement methodStatement(int period, int scope, int kind) {
  const ReportSettings& s = settings();
  const std::string p = monthKey(s.nbeg);
  MethodStatement out;
  out.title = FTITLE2(period, scope, 8, TitleCond{});
  const std::string first = S("Наименование "_cp) + (s.lter ? S("филиала"_cp) : S("МО"_cp));
  if (kind == 2) {
    out.reportId = 1002;
    out.heading = S("РАСЧЕТ|суммы финансирования стационарных подразделений больниц|по методике применения системы индексов|"_cp) +
                  out.title;
    out.columns = hospitalColumns(first);
    out.groups = hospitalGroups();
  } else {
    out.reportId = 1001;
    out.heading = S("РАСЧЕТ|суммы финансирования АПУ по методике применения системы индексов|"_cp) + out.title;
    if (p >= "200904") out.heading += S(" (финанс. ч/з СМО)"_cp);
    out.columns = polyclinicColumns(first, p);
    out.groups = polyclinicGroups();
  }

  db::WorkArea& lpu = su::workspace().at("LPU");
  db::PositionGuard keepLpu(lpu);
  // Locals are destroyed in reverse order: this object sets the orders of VED and LPU first, and
  // keepLpu then puts LPU back. Both run on every way out of the function.
  struct OrderBack {
    db::WorkArea& lpu;
    ~OrderBack() {
      if (db::WorkArea* v = areaOf("VED"); v && v->orderCount() >= 1) v->setOrder(1);
      if (lpu.orderCount() >= 2) lpu.setOrder(2);
    }
  } orderBack{lpu};

  std::string territory;
  // The MOs are gathered while LPU still stands where the caller left it, because the current
  // record decides the scope; only then is the order changed.
  const MoList mos = statementMos(scope, territory);
  lpu.setOrder(1);
  if (db::WorkArea* v = areaOf("VED"); v && v->orderCount() >= 3) v->setOrder(3);

  MethodList summary;
  for (const auto& [code, name] : mos) {
    plat::con::console().writeLine(plat::substr(plat::alltrim(name), 1, 48));
    // The host's list already includes this MO's rows, so a list of its own would count them
    // twice.
    if (absorbedLegacy(code, p)) continue;
    const MethodList list = FMETODIKA({}, kind, code, plat::alltrim(name), 8, s.nbeg);
    if (list.empty()) continue;
    if (kind == 1) {
      if (!out.rows.empty()) out.rows.push_back(emptyRow());
      if (mos.size() > 1) {
        if (summary.empty()) summary.push_back(newRow(scope == 1 ? territory : std::string()));
        // The summary adds up the category rows and not the MO's total row, which holds no money
        // when there is only one category.
        for (size_t i = 1; i < list.size(); ++i) {
          const StatementRow& r = list[i];
          size_t at = categoryRow(summary, int(r[18]));
          if (!at) {
            summary.push_back(newRow(r.name, int(r[18])));
            at = summary.size() - 1;
          }
          // Only plan, fact and the money cells are added up. Averages, costs and percentages
          // cannot be summed across MOs and print as blanks in the summary.
          for (int k : {3, 4}) summary[at][k] += r[k];
          for (int k = 10; k <= 17; ++k) {
            summary[at][k] += r[k];
            summary[0][k] += r[k];
          }
        }
      }
    }
    // With more than one category the MO's total row carries the sums, shown but not totalled.
    for (size_t i = 0; i < list.size(); ++i) out.rows.push_back(printed(list[i], kind == 1 && i == 0 && list.size() > 2));
  }
  if (!out.rows.empty() && kind == 1 && mos.size() > 1 && !summary.empty()) {
    out.rows.push_back(emptyRow());
    out.rows.push_back(summaryRow(summary[0]));
    std::vector<StatementRow> cats(summary.begin() + 1, summary.end());
    // Summary categories were created in the order they first turned up among the MOs, so they are
    // sorted by number before printing.
    std::stable_sort(cats.begin(), cats.end(), [](const StatementRow& a, const StatementRow& b) { return a[18] < b[18]; });
    for (const StatementRow& r : cats) out.rows.push_back(summaryRow(r));
  }
  return out;
}

void SVOD8(int period, int scope, int kind) {
  MethodStatement s = methodStatement(period, scope, kind);
  if (s.rows.empty()) {
    fw::PMSG(S("Сообщение|"_cp) + s.title + S("|Нет данных по выбранным критериям!"_cp));
    return;
  }
  const std::string file = su::CPATHTMP + "SVOD.TXT";
  fw::ReportRecord report = fw::MYGENER1(s.heading, s.groups, {}, s.columns, s.rows, "");
  fw::VIEWDOC(S("Расчет суммы финансирования по методике"_cp), file, {}, fw::setprnBlock(), s.reportId, report);
  // The same file name is handed to the viewer, so this has to come after VIEWDOC.
  fw::PDELFILEOUT(file);
}

RVMO_REGISTER_REPORT(8, [](const DialogValues& v) { SVOD8(v.kvart, v.typ, v.vid); });

// ---- the finishing hooks --------------------------------------------------------------------------------

void registerMethodologySteps() {
  StatementHooks& h = statementHooks();
  // The engine always asks for the polyclinic list and passes form 9, so that row 0 carries the
  // totals PMETOD2013 reads.
  h.FMETODIKA = [](EngineRun& e) { return FMETODIKA({}, kPolyclinic, e.a.mo, e.a.moName, 9, e.a.month); };
  h.PMETOD2013 = [](EngineRun& e, int part, const MethodList& list) {
    // The part is checked here as well as in PMETOD2013, because unidentifiedRow is given the part
    // before that call is made.
    if (part < 1 || size_t(part) > e.parts.size()) return;
    PMETOD2013(e.parts, list, e.p, part, e.a.attachMode, e.a.pass,
               unidentifiedRow(e.parts[size_t(part - 1)], 2), e.a.month, e.a.methods);
  };
  h.PFILLIDENT = [](EngineRun& e, int part) {
    // A run without identified care, or with an empty part, is left alone; the order of the tests
    // protects the pointer and the index that follow.
    if (!e.ident || part < 1 || size_t(part) > e.ident->size() || (*e.ident)[size_t(part - 1)].empty()) return;
    PFILLIDENT(e.a.kind, *e.ident, part, e.year);
  };
}

namespace {
// The initializer runs the registration while the program's static objects are set up; the comma
// expression only supplies a value for the constant.
const bool registered = (registerMethodologySteps(), true);
}  // namespace

}  // namespace rp
