// reports/stmtsources.cpp: the data sources of the statement engine besides the register rows:
// per-capita financing, sums to withhold and carried debts, external expertise, dental units over
// the plan, the modernisation programme, and the ambulance and single-channel finishing.
#include <algorithm>
#include <map>
#include <optional>

#include "checks/tarex.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/moattr.hpp"
#include "reports/stmtengine.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::text::FROUND_;

namespace {

// Keys and insurer codes are joined from fixed-width pieces, so the width passed here must match
// the width the table's index and the row codes use.
std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
// A field the table lacks reads as 0, so tables of differing structure go through the same code; a
// caller cannot tell an absent field from a zero one.
double fld(const db::WorkArea& a, std::string_view f) {
  const int pos = a.fieldPos(f);
  return pos > 0 ? a.get(pos).number() : 0.0;
}
int num(const db::WorkArea& a, std::string_view f) { return int(fld(a, f)); }
double kop(double v) { return FROUND_(v, 2); }
db::WorkArea* areaOf(const char* alias) { return su::workspace().find(alias); }
// A head count cannot be summed over months, so the population columns are filled only when this
// holds.
bool oneMonth(const EngineRun& e) { return e.firstMonth() == e.lastMonth(); }

// Walks the rows of an ordered table from `key` while the key's prefix matches.
template <class Fn>
void walkKey(db::WorkArea& a, int order, const std::string& key, Fn fn) {
  // A table with fewer orders than asked for yields no rows instead of an error. The walk changes
  // the area's order and position, so callers take a PositionGuard first.
  if (a.orderCount() < order) return;
  a.setOrder(order);
  // The skip sits in the loop header so that passing over a deleted row still advances.
  for (bool ok = a.seekKey(key); ok && !a.eof(); a.skip()) {
    if (a.currentKey(order).compare(0, key.size(), key) != 0) break;
    if (a.deleted()) continue;
    fn(a);
  }
}

}  // namespace

// ---- per-capita financing ----------------------------------------------------------------------------

void PFILLPD(EngineRun& e) {
  // Multiplies the tariffs in force on the first of the month by the head count of each PCNT row.
  // Rows are appended directly, not looked up through FADDVED, so every PCNT row gives a row of
  // its own. The amounts are not added into the total row here.
  const StatementArgs& a = e.a;
  const bool ambulance = a.kind == kAmbulance;
  if (!ambulance && a.kind != kPolyclinic) return;
  const plat::Date date = plat::Date::fromYmd(e.year, a.month, 1);
  auto tariff = [&](int type) { return chk::FSEEKTARPF(type, e.code, date); };
  const double base = tariff(ambulance ? 1 : 2);
  const double single = a.paidBy == 4 ? tariff(3) : 0.0;
  double add = 0, result = 0, indicator = 0;
  const bool addYears = a.additional && (e.year == 2017 || e.year == 2018);
  // One branch at most applies. With paidBy 7 or 8 the later ones are never reached, so result and
  // indicator stay 0 for them whatever the period.
  if (a.paidBy == 7 || a.paidBy == 8) {
    add = tariff(ambulance ? 5 : 4);
  } else if (e.year >= 2020 && !ambulance) {
    add = tariff(7);
    // Periods are year and month as six digits, so comparing the texts orders them by time.
    if (e.p >= "202212") result = tariff(8);
    if (a.additional && (e.p == "202311" || e.p == "202411")) indicator = tariff(9);
  } else if (addYears) {
    add = tariff(6);
  } else if (ambulance && a.additional && e.p == "202411") {
    indicator = tariff(10);
  }
  // Without a single tariff nothing is appended, not even the total row.
  if (base == 0 && single == 0 && add == 0 && result == 0 && indicator == 0) return;
  db::WorkArea* pcnt = areaOf("PCNT");
  if (!pcnt) return;
  const int part = a.attachMode == 2 ? 1 : 2;
  StatementPart& rows = e.parts[size_t(part - 1)];
  db::PositionGuard keep(*pcnt);
  const std::string key = str(ambulance ? 1 : 2, 2) + e.p + str(e.code, 4);
  walkKey(*pcnt, 1, key, [&](db::WorkArea& c) {
    // The first row of a part is its total row. It is made only once a PCNT row turns up, so a
    // part without head counts stays empty and later steps pass over it.
    if (rows.empty()) {
      StatementRow total = e.templ;
      total.name = a.moName;
      rows.push_back(total);
    }
    const int smo = num(c, "COD_SMO");
    StatementRow r = e.templ;
    r.name = a.moName;
    r.code = str(smo, 2) + "_2_" + str(smo, 2);
    r.smoName = financingName(r.code);
    // From 2023 the head count is taken from another field of the same row.
    const double n = e.year < 2023 ? fld(c, "CNT") : fld(c, "CNT_PF");
    if (ambulance) {
      if (oneMonth(e)) r[amb::kPopulation] = n;
      // paidBy decides which tariffs enter the rate: 1 the base, 7 base and addition, 8 the
      // addition alone; with any other value the rate stays 0. With base 50, addition 5 and 100
      // people the sum is 5000, 5500 or 500.
      double rate = 0;
      if (a.paidBy == 1) rate = base;
      else if (a.paidBy == 7) {
        rate = base + add;
        r[amb::kAdditional] += add * fld(c, "CNT");
      } else if (a.paidBy == 8) rate = add;
      r[amb::kPerCapita] = kop(rate * n);
      // The indicator sum is shown in its own column and is also part of the per-capita sum, so
      // the two must not be added together. The flag is raised only when a row really carries such
      // a sum.
      if (a.additional && indicator != 0) {
        captionFlags().pf10 = true;
        const double t = kop(indicator * n);
        r[amb::kIndicator] += t;
        r[amb::kPerCapita] += t;
      }
    } else {
      using namespace poly;
      if (oneMonth(e)) r[kPopulation] = n;
      // paidBy 8 leaves the base out, so its rows start from zero and hold the addition only.
      if (a.paidBy != 8) {
        const double b = kop(base * n);
        r[kPerCapitaBase] = b;
        r[kPerCapitaAll] = b;
        r[kAll] += b;
      }
      // The single tariff, read only for paidBy 4, goes before the addition; they are never both
      // paid. For 2021 with base 100, addition 10 and 50 people, the base column gets 5000, the
      // extra column 500, and kPerCapitaAll and kAll grow by 5500.
      double extra = 0;
      if (a.paidBy == 4 && single != 0) extra = single;
      else if (add != 0 && (e.year >= 2020 || addYears || a.paidBy == 7 || a.paidBy == 8)) extra = add;
      if (extra != 0) {
        const double t = kop(extra * n);
        r[kPerCapitaExtra] = t;
        r[kPerCapitaAll] += t;
        r[kAll] += t;
        // Before 2020 a single tariff, or the addition of paidBy 8, reaches this column only in
        // the additional statements of 2017 and 2018.
        if (e.year >= 2020 || addYears || a.paidBy == 7) r[kExtraRef] += t;
      }
      if (result != 0) {
        captionFlags().pf8 = true;
        const double t = kop(result * n);
        r[kPerCapitaAll] += t;
        r[kAll] += t;
        r[kResult] += t;
      }
      if (indicator != 0 && a.additional) {
        captionFlags().pf9 = true;
        const double t = kop(indicator * n);
        r[kPerCapitaAll] += t;
        r[kAll] += t;
        r[kIndicator] += t;
      }
    }
    rows.push_back(std::move(r));
  });
}

// ---- sums to withhold -------------------------------------------------------------------------------------

namespace {

// Ties the engine run to the part being filled, so that the walks can turn a row of sums into its
// statement row.
struct SumsContext {
  EngineRun& e;
  int part;
  // The code is SMOFIN, POP and SMO joined by underscores, for example " 3_2_ 3". FADDVED answers
  // a 1-based row number, hence the minus one. Call this only after the row's amounts have passed
  // their tests, or a contract without amounts may get a line; use the reference at once, as a row
  // added later may move the others.
  StatementRow& row(const db::WorkArea& s) {
    const std::string code = str(fld(s, "SMOFIN"), 2) + "_" + str(fld(s, "POP"), 1) + "_" + str(fld(s, "SMO"), 2);
    const int i = FADDVED(e.a.kind, e.parts, part, code, e.templ, e.a.moName);
    return e.parts[size_t(part - 1)][size_t(i - 1)];
  }
};

// Tells whether VED holds rows of this MO and month. From 2020 the answer decides whether the
// polyclinic or the paraclinic statement takes the withheld sums filed under 9.
bool hasVedRows(const EngineRun& e) {
  db::WorkArea* ved = areaOf("VED");
  if (!ved || ved->orderCount() < 1) return false;
  db::PositionGuard keep(*ved);
  ved->setOrder(1);
  return ved->seekKey(str(e.code, 4) + str(e.a.month, 2));
}

// Choice 0 takes every kind of stay, 3 only kind 2, and 1 and 4 only kind 0. Any other choice
// takes nothing.
bool subsetPasses2015(int userSubset, int typStac) {
  switch (userSubset) {
    case 0: return true;
    case 3: return typStac == 2;
    case 1:
    case 4: return typStac == 0;
    default: return false;
  }
}

// Carries one row of SUMSMO into the given part by the rules before 2015. Most amounts are set and
// not added, so when two rows fall on the same contract the later one replaces the earlier.
void sumsBefore2015(SumsContext& c, db::WorkArea& s, int part) {
  EngineRun& e = c.e;
  const StatementArgs& a = e.a;
  // The part that bears the withheld sums: 1 when e.F is set, otherwise 2. The debt of the
  // fund-holder, fh1, belongs to part 1 alone.
  const int role = e.F ? 1 : 2;
  const bool inRole = part == role;
  const bool filled = su::FSUMSMO();
  const bool fh1 = part == 1 && e.F;
  if (a.kind == kPolyclinic) {
    // From 2013 the attachment mode alone picks the part for withheld sums; before that the role
    // picks it, and FSUMSMO must also agree. Debts and advances can bring a row in even when this
    // test fails.
    bool take = e.year >= 2013 ? ((a.attachMode == 1 && part == 2) || (a.attachMode == 2 && part == 1))
                               : (inRole && filled);
    take = take || (fh1 && fld(s, "DOLGPREVFD") != 0) ||
           (part == 2 && (fld(s, "AVANS") != 0 || fld(s, "DOLGPREV") != 0));
    if (!take) return;
    StatementRow& r = c.row(s);
    if (e.year >= 2013 || (inRole && filled)) {
      // This column number moves with e.shift, as does the neighbouring column SNQTOUET writes, so
      // both must change together.
      r[16 - e.shift] = fld(s, "NOPURP");
      r[poly::kMee] = fld(s, "MEE");
      if (e.p >= "200706") {
        r[poly::kFondoder] = fld(s, "FONDODER");
        r[poly::kFss] = fld(s, "FSS");
        r[poly::kNolicen] = fld(s, "NOLICEN");
      }
      // FONDODER goes to this column alone before June 2007, to both columns from then to December
      // 2011, and to kFondoder alone afterwards.
      if (e.p < "201201") r[poly::kFondoder21] = fld(s, "FONDODER");
    }
    if (fh1) {
      const double d = fld(s, "DOLGPREVFD");
      // From 2013 only a positive debt is written; before that a negative one is written too.
      if (e.year < 2013 || d > 0) r[poly::kDebt] = d;
    } else if (part == 2) {
      r[poly::kDebt] = fld(s, "DOLGPREV");
      r[poly::kAvans] = fld(s, "AVANS");
    }
  } else if (a.kind == kHospital) {
    const int typ = num(s, "TYP_STAC");
    bool pass = false;
    // Subsets 1 to 3 take the kind of stay one lower than their number, so subset 3 takes kind 2.
    // Subset 4 takes all but kind 2, and 0 takes everything.
    switch (a.subset) {
      case 0: pass = true; break;
      case 4: pass = typ != 2; break;
      case 1:
      case 2:
      case 3: pass = typ == a.subset - 1; break;
      default: break;
    }
    if (!pass) return;
    const bool take = (inRole && filled) || (fh1 && fld(s, "DOLGPREVFD") != 0) ||
                      (part == 2 && (fld(s, "AVANS") != 0 || fld(s, "DOLGPREV") != 0));
    if (!take) return;
    StatementRow& r = c.row(s);
    // Subsets 2 and 3 have a column for the MEE sum only; writing the columns used further down
    // would spoil their layout.
    if (a.subset == 2) {
      r[7] = fld(s, "MEE");
    } else if (a.subset == 3) {
      r[15] = fld(s, "MEE");
    } else {
      if (inRole && filled) {
        r[24] = fld(s, "NOPURP");
        // Added, not set, because under subset 0 or 4 several kinds of stay can fall on the same
        // contract.
        r[26] += fld(s, "MEE");
        if (e.p >= "200706") {
          r[25] = fld(s, "FSS");
          r[27] = fld(s, "NOLICEN");
          r[28] = r[31] = fld(s, "DOPFIN");
        }
      }
      // For subset 0 the sum of kind 2 is shown separately as well, besides its share in column
      // 26.
      if (a.subset == 0 && typ == 2) r[44] = fld(s, "MEE");
      if (fh1) {
        r[32] = fld(s, "DOLGPREVFD");
      } else if (part == 2) {
        // From June 2007 columns 25 and 27 hold FSS and NOLICEN, so the advance and the debt move
        // to 30 and 32.
        if (e.p >= "200706") {
          r[30] = fld(s, "AVANS");
          r[32] = fld(s, "DOLGPREV");
        } else {
          r[25] = fld(s, "AVANS");
          r[27] = fld(s, "DOLGPREV");
        }
      }
    }
  } else if (a.kind == kAmbulance) {
    // Ambulance sums go to part 2 only, and a row without any of the three sums makes no line.
    if (part != 2 || (fld(s, "NOPURP") == 0 && fld(s, "FSS") == 0 && fld(s, "MEE") == 0)) return;
    StatementRow& r = c.row(s);
    r[amb::kNopurp] = fld(s, "NOPURP");
    r[amb::kFss] = fld(s, "FSS");
    r[amb::kMee] = fld(s, "MEE");
  }
}

}  // namespace

// Reads the SUMSMO rows of the MO and month once for each part. Three sets of rules follow one
// another: paraclinic from 2020, the other statements from 2015, and sumsBefore2015 for earlier
// years; each ends its turn of the loop, so they never mix.
void FILLSUMSMO(EngineRun& e) {
  const StatementArgs& a = e.a;
  db::WorkArea* sums = areaOf("SUMSMO");
  if (!sums || sums->orderCount() < 1) return;
  db::WorkArea* ved = areaOf("VED");
  std::optional<db::PositionGuard> keepVed;
  if (ved) {
    keepVed.emplace(*ved);
    if (ved->orderCount() >= 1) ved->setOrder(1);
  }
  db::PositionGuard keep(*sums);
  int from, to;
  if (e.year >= 2020 && a.kind == kParaclinic) {
    from = to = 2;
  } else {
    // Mode 1 covers both parts, mode 3 part 2 only, and mode 2 part 1, joined by part 2 from 2013.
    // In any other mode the range runs from 2 to 1 and the loop does nothing.
    from = (a.attachMode == 1 || a.attachMode == 2) ? 1 : 2;
    to = (a.attachMode == 1 || a.attachMode == 3 || (a.attachMode == 2 && e.year >= 2013)) ? 2 : 1;
  }
  const std::string prefix = str(e.year, 4) + str(e.code, 4) + str(a.month, 2);
  // The last digit of the key selects the group of sums: 9 or 2 from 2015, and the statement kind
  // less one before that.
  auto walk = [&](int stac, const std::function<void(db::WorkArea&)>& fn) {
    walkKey(*sums, 1, prefix + str(stac, 1), fn);
  };
  const bool vedRows = hasVedRows(e);
  for (int part = from; part <= to; ++part) {
    SumsContext c{e, part};
    // True for the one part that takes MEE in modes 1 and 2, and false in every other mode.
    const bool rolePart = (a.attachMode == 1 && part == 2) || (a.attachMode == 2 && part == 1);
    const bool fh1 = part == 1 && e.F;
    if (e.year >= 2020 && a.kind == kParaclinic) {
      // When VED has rows for the month, the polyclinic branch below takes the sums filed under 9;
      // leaving them out here keeps them from being withheld in both statements.
      if ((a.userSubset == 0 || a.userSubset == 1) && !vedRows) {
        walk(9, [&](db::WorkArea& s) {
          if (fld(s, "MEE") != 0 && num(s, "TYP_STAC") == 0) c.row(s)[para::kMee] += fld(s, "MEE");
        });
      }
      if (a.userSubset == 0 || a.userSubset == 3) {
        walk(2, [&](db::WorkArea& s) {
          if (fld(s, "MEE") != 0) c.row(s)[a.userSubset == 3 ? para::kAboveBaseMee : para::kMee] += fld(s, "MEE");
        });
      }
      continue;
    }
    if (e.year >= 2015) {
      const bool poly = a.kind == kPolyclinic && (e.year < 2020 || a.paraclinic || vedRows);
      const bool par = a.kind == kParaclinic;
      if (poly || par) {
        walk(poly ? 9 : 2, [&](db::WorkArea& s) {
          const int typ = num(s, "TYP_STAC");
          if (!subsetPasses2015(a.userSubset, typ)) return;
          const double mee = fld(s, "MEE"), prev = fld(s, "DOLGPREVFD"), del = fld(s, "DELDOLGFD");
          // MEE and the fund-holder's debts qualify a row independently, so a row with a debt but
          // no MEE is still taken in part 1.
          const bool take = (a.statementKind != 1 && rolePart && mee != 0) || (fh1 && (prev != 0 || del != 0));
          if (!take) return;
          StatementRow& r = c.row(s);
          if (par) {
            r[para::kMee3] += mee;
            return;
          }
          if (a.statementKind != 1) {
            r[poly::kMee] += mee;
            // The deduction of care above the base programme counted into a count column only
            // up to 2019; from 2020 that column counts investigations.
            if (a.userSubset == 0 && typ == 2 && e.year < 2020) r[poly::kAboveBaseMee] += mee;
          }
          if (fh1) {
            // A negative debt lets the row through the test above but is not written.
            if (prev > 0) r[poly::kDebt] = prev;
            // Only a row that carries a repayment sets it: a later row of the same contract
            // (another kind of stay) must not clear it.
            if (del != 0) r[poly::kDelDolgFd] = del;
          }
        });
      }
      // From 2020 this statement also withholds the sums filed under 2, added to the same column
      // as those filed under 9.
      if (a.kind == kPolyclinic && e.year >= 2020 && a.statementKind == 14 && a.paraclinic && a.additional &&
          (a.userSubset == 0 || a.userSubset == 3) && rolePart) {
        walk(2, [&](db::WorkArea& s) {
          if (fld(s, "MEE") != 0) c.row(s)[poly::kMee] += fld(s, "MEE");
        });
      }
      // Up to 2019 the same sums count only for mode 2 in part 1, and the paraclinic debt comes
      // with them. MEE is added up over the rows, while the debt is set by the last positive one.
      if (a.kind == kPolyclinic && e.year <= 2019 && a.statementKind == 14 && a.paraclinic && a.attachMode == 2 &&
          part == 1 && (a.userSubset == 0 || a.userSubset == 4)) {
        walk(2, [&](db::WorkArea& s) {
          const double dp = fld(s, "DOLGPREPAR");
          if (!(dp > 0 || fld(s, "MEE") != 0)) return;
          StatementRow& r = c.row(s);
          r[poly::kMee] += fld(s, "MEE");
          if (dp > 0) r[poly::kParDebt] = dp;
        });
      }
      continue;
    }
    if (a.kind == kParaclinic) continue;
    // Polyclinic, hospital and ambulance share one routine, which tells them apart by the
    // statement kind.
    walk(a.kind - 1, [&](db::WorkArea& s) { sumsBefore2015(c, s, part); });
  }
}

// ---- external expertise -----------------------------------------------------------------------------------

double MYPRVIEW(int feldcher) {
  // A factor for the price of a visit line in FILLEXPERTIZ. Codes without a case, such as 0, 2 and
  // 8, leave the price whole.
  switch (feldcher) {
    case 1: return 0.8;
    case 3: return 0.7;
    case 4: return 0.4;
    case 5: return 0.5;
    case 6: return 0.2;
    case 7: return 0.3;
    case 9: return 0.1;
    default: return 1.0;
  }
}

// Prices the expertise records by descending from header to its EXZ_KRT rows and on to their
// EXZ_HST lines. The results are collected first and written to the statement afterwards, always
// into part 2.
void FILLEXPERTIZ(EngineRun& e) {
  const StatementArgs& a = e.a;
  db::WorkArea* hdr = areaOf("EXZ_HDR");
  db::WorkArea* krt = areaOf("EXZ_KRT");
  db::WorkArea* hst = areaOf("EXZ_HST");
  if (!hdr || !krt || !hst || (a.kind != kPolyclinic && a.kind != kHospital)) return;
  int year = e.year, month = a.month;
  // Expertise of the preceding month is used unless the period equals CENDATTACH. January 2012
  // therefore reads month 12 of 2011.
  if (e.p != su::CENDATTACH) {
    if (--month == 0) {
      month = 12;
      --year;
    }
  }
  db::PositionGuard keepH(*hdr), keepK(*krt), keepS(*hst);
  // Mode 2 looks the headers up by ATTACH, the others by COD_LPU. The loop below checks the same
  // field, so the order and the field must be kept in step.
  const int order = a.attachMode == 2 ? 2 : 1;
  const std::string key = str(year, 4) + str(month, 2) + str(e.code, 4);
  std::map<std::string, std::optional<rc::OldKoeffSet>> koeff;
  std::vector<std::pair<std::string, std::pair<int, double>>> found;
  if (hdr->orderCount() < order) return;
  hdr->setOrder(order);
  for (bool ok = hdr->seekKey(key); ok && !hdr->eof(); hdr->skip()) {
    if (num(*hdr, "YEAR") != year && hdr->fieldPos("YEAR") > 0) break;
    if (hdr->currentKey(order).compare(0, key.size(), key) != 0) break;
    if (num(*hdr, order == 2 ? "ATTACH" : "COD_LPU") != e.code) break;
    if (hdr->deleted()) continue;
    if (!(num(*hdr, "VID") == 9 && num(*hdr, "STACIONAR") == a.kind - 1 && fld(*hdr, "SUMMA") != 0)) continue;
    const int smo = num(*hdr, "COD_SMO");
    // Before August 2010 only insurer 3 gets the middle digit 2; later every insurer but 39 does.
    // In 2011 insurer 39 gives "39_0_39".
    const bool two = e.p < "201008" ? smo == 3 : smo != 39;
    const std::string code = str(smo, 2) + "_" + (two ? "2" : "0") + "_" + str(smo, 2);
    const plat::Value reg = hdr->get("N_REESTR");
    double total = 0;
    if (krt->orderCount() >= 1) {
      krt->setOrder(1);
      const std::string rk = krt->seekKeyOf(reg);
      for (bool k = krt->seek(reg); k && !krt->eof(); krt->skip()) {
        if (krt->currentKey(1).compare(0, rk.size(), rk) != 0) break;
        if (fld(*krt, "SUMMA") <= 0) continue;
        double x = 0;
        if (hst->orderCount() >= 1) {
          hst->setOrder(1);
          const std::string hk = rk + krt->seekKeyOf(krt->get("NPP")).substr(0);
          for (bool h = hst->seekKey(hk); h && !hst->eof(); hst->skip()) {
            if (hst->currentKey(1).compare(0, hk.size(), hk) != 0) break;
            const plat::Date end = hst->get("DATE_END").date();
            // The month is padded with a zero by hand to give the six-digit period, for example
            // "201103".
            const std::string ym = str(end.year(), 4) + (end.month() < 10 ? "0" : "") + std::to_string(end.month());
            auto it = koeff.find(ym);
            if (it == koeff.end())
              it = koeff.emplace(ym, rc::DEFKOEFF_(num(*hdr, "COD_LPU"), a.kind, ym)).first;
            double k = 1;
            // Places count from 1 and the slots from 0. A place outside 1 to 23, or a month
            // without a coefficient set, leaves the factor at 1.
            const int place = num(*hst, "PLACE");
            if (it->second && place >= 1 && place <= 23) k = it->second->slots[size_t(place - 1)].value;
            // Rounding happens at three levels, and moving one changes the result. A line of
            // 100.10 for 2 visits with factor 0.7 gives 140.14; a share of 0.4 makes it 56.06; the
            // header's total is then rounded to 56.
            x += kop(fld(*hst, "TARIF") * fld(*hst, "COLPOS") * MYPRVIEW(num(*hst, "FELDCHER")) * k);
          }
        }
        total += kop(x * fld(*krt, "PD_ALL"));
      }
    }
    // The executor is the other side of the record: COD_LPU when headers were found by ATTACH, and
    // ATTACH otherwise.
    const int executor = a.attachMode == 2 ? num(*hdr, "COD_LPU") : num(*hdr, "ATTACH");
    found.push_back({code, {executor, FROUND_(total, 0)}});
  }
  // For a hospital this is the column sumsBefore2015 sets without adding, so running that step
  // afterwards could replace what is added here.
  const int column = a.kind == kPolyclinic ? 17 : 24;
  for (const auto& f : found) {
    const int i = FADDVED(a.kind, e.parts, 2, f.first, e.templ, a.moName);
    StatementRow& r = e.parts[1][size_t(i - 1)];
    r[column] += f.second.second;
    // Outside mode 1 the sum is also split by executor under the contract row. An executor already
    // listed is added to; a new one gets a sub-row from the template, with the contract's code and
    // insurer name.
    if (a.attachMode != 1) {
      const int executor = f.second.first;
      StatementRow s = e.templ;
      bool have = false;
      for (StatementRow& x : r.subRows)
        if (x.executor == executor) {
          x[column] += f.second.second;
          have = true;
        }
      if (!have) {
        s.subRows.clear();
        s.name = su::SEEKTERLPU(executor);
        s.executor = executor;
        s.territory.clear();
        s.smoName = r.smoName;
        s.code = r.code;
        s[column] += f.second.second;
        r.subRows.push_back(std::move(s));
      }
    }
  }
}

// ---- dental units over the plan -----------------------------------------------------------------------------

void SNQTOUET(EngineRun& e, int part) {
  // Works once a quarter, in its last month, up to March 2012 and not for December 2010. Plan,
  // money and units are summed over the three months, and units beyond the plan are deducted from
  // the part's total row at the average price.
  const StatementArgs& a = e.a;
  const int m = a.month;
  if (m % 3 != 0 || e.p > "201203" || e.p == "201012") return;
  StatementPart& rows = e.parts[size_t(part - 1)];
  if (rows.empty()) return;
  double plan = 0, money = 0, units = 0, identified = 0;
  db::WorkArea* planm = areaOf("PLANM");
  for (int k = m - 2; k <= m; ++k) {
    if (planm) {
      db::PositionGuard keep(*planm);
      walkKey(*planm, 1, str(e.year, 4) + str(e.code, 4) + str(k, 2), [&](db::WorkArea& p) { plan += fld(p, "UET_ALL"); });
    }
    if (!(e.year < 2009 || su::FINLPU(e.code, k))) continue;
    db::WorkArea* ved = areaOf("VED");
    db::WorkArea* v0606 = areaOf("VED0606");
    db::WorkArea* src = ved;
    const std::string key = str(e.code, 4) + str(k, 2) + str(7, 2) + std::string("У "_cp);
    // For June 2006 a separate table replaces VED, but only if it holds this MO; otherwise VED is
    // read as usual.
    if (e.year == 2006 && k == 6 && v0606 && v0606->orderCount() >= 1) {
      db::PositionGuard keep(*v0606);
      v0606->setOrder(1);
      if (v0606->seekKey(str(e.code, 4))) src = v0606;
    }
    if (!src) continue;
    db::PositionGuard keep(*src);
    // The two tables keep the same key under different order numbers.
    const int order = src == ved ? 3 : 1;
    walkKey(*src, order, key, [&](db::WorkArea& v) {
      if (!v.get("DATE_LECH").date().empty()) return;
      money += fld(v, "SUM_K") + fld(v, "SUM1_K");
      units += fld(v, "UET_ALL") + fld(v, "UET_ALL1");
      if (e.year >= 2009) {
        // From 2009 each of the two unit figures counts towards the plan only if its own insurer
        // field is not "-1"; one row can thus count in part.
        for (const char* x : {"1", ""}) {
          const int pos = v.fieldPos(vedField(VedMeasure::SmoFin, x));
          if (pos > 0 && plat::rtrim(v.get(pos).text()) != "-1")
            identified += vedNumber(v, VedMeasure::Uet, x);
        }
      }
    });
  }
  // The price is averaged over all units, while the excess is measured on the identified ones from
  // 2009. With 40000 for 400 units, 300 of them identified and a plan of 250, the price is 100.00
  // and the deduction 50 times that, 5000.
  const double u = e.year < 2009 ? units : identified;
  const int c = 15 - e.shift;
  if (u > plan && units != 0)  // no units: no price per unit, nothing to deduct
    rows[0][c] = FROUND_(kop(money / units) * (u - plan), e.decimals);
  db::WorkArea* other = areaOf("OTHER");
  bool otherRow = false;
  if (other && other->orderCount() >= 1) {
    db::PositionGuard keep(*other);
    other->setOrder(1);
    otherRow = other->seekKey(str(e.year, 4) + str(e.code, 4) + str(m, 2));
  }
  // Called for its effect only: it makes sure the insurer's row exists in the part when there is a
  // deduction, or an OTHER record for part 2. The row number it answers is not needed.
  if (e.year >= 2010 && ((otherRow && part == 2) || rows[0][c] > 0))
    FADDVED(a.kind, e.parts, part, e.p >= "201012" ? "53_2_53" : " 3_2_ 3", e.templ, a.moName);
}

// ---- modernisation programme -----------------------------------------------------------------------------------

void PSPRMDR(EngineRun& e) {
  // First brings in the withheld sums from SUMSMOM, then totals, rounds and derives the remaining
  // columns. The sums must come first because the totals and the formulas read their columns.
  const StatementArgs& a = e.a;
  db::WorkArea* sums = areaOf("SUMSMOM");
  if (a.pass == 1 && a.attachMode != 4 && a.volumeMode != 1 && a.volumeMode != 3 && sums) {
    db::PositionGuard keep(*sums);
    const int from = (a.attachMode == 1 || a.attachMode == 2) ? 1 : 2;
    const int to = (a.attachMode == 1 || a.attachMode == 3) ? 2 : 1;
    const int role = e.F ? 1 : 2;
    for (int part = from; part <= to; ++part) {
      // Only one part bears the withheld sums, so in mode 2 without e.F, or mode 3 with it,
      // nothing is read.
      if (part != role) continue;
      walkKey(*sums, 1, str(e.year, 4) + str(e.code, 4) + str(a.month, 2) + str(a.kind - 1, 1), [&](db::WorkArea& s) {
        if (!su::FSUMSMOM()) return;
        const std::string code = str(fld(s, "SMOFIN"), 2) + "_" + str(fld(s, "POP"), 1) + "_" + str(fld(s, "SMO"), 2);
        const int i = FADDVED(a.kind, e.parts, part, code, e.templ, a.moName);
        StatementRow& r = e.parts[size_t(part - 1)][size_t(i - 1)];
        // The two layouts place the withheld sums in different columns, 9 to 14 or 10 to 17; the
        // totals below must cover the same ranges.
        if (a.kind == kPolyclinic) {
          r[9] = fld(s, "NOPURP14");
          r[10] = fld(s, "NOPURPCKB");
          r[11] = fld(s, "NOPURPFF");
          r[12] = fld(s, "NOPURPTF");
          r[13] = fld(s, "MEE14");
          r[14] = fld(s, "MEECKB");
        } else {
          r[10] = fld(s, "NOPURPFF");
          r[11] = fld(s, "NOPURPTF");
          r[12] = fld(s, "MEEFF");
          r[13] = fld(s, "MEETF");
          r[14] = fld(s, "NOLICENFF");
          r[15] = fld(s, "NOLICENTF");
          r[16] = fld(s, "FSSFF");
          r[17] = fld(s, "FSSTF");
        }
      });
    }
  }
  for (int part = 1; part <= 2; ++part) {
    StatementPart& rows = e.parts[size_t(part - 1)];
    if (rows.empty()) continue;
    const int first = firstInsurerRow(a.kind);
    // The sort must come before the next steps, because the unidentified and the largest row are
    // remembered by number. Row numbers here count from 1, hence the minus one in the loops.
    FSORTSMOFIN(rows, first, e.year);
    const int unident = unidentifiedRow(rows, first);
    StatementRow& total = rows[0];
    if (a.kind == kPolyclinic) {
      int largest = 0;
      for (size_t i = size_t(first) - 1; i < rows.size(); ++i) {
        const double v = rows[i][4] + rows[i][5] + rows[i][6];
        // Of equal rows the last is chosen; 0 means that no insurer row was found.
        if (largest == 0 || v >= rows[size_t(largest - 1)][4] + rows[size_t(largest - 1)][5] + rows[size_t(largest - 1)][6])
          largest = int(i) + 1;
      }
      // Columns 5, 7 and 8 are missing here because PROUNDCOL handles them below, and 15 to 20
      // because the formulas derive them.
      for (size_t i = size_t(first) - 1; i < rows.size(); ++i) {
        for (int k : {2, 3, 4, 6}) total[k] += rows[i][k];
        for (int k = 9; k <= 14; ++k) total[k] += rows[i][k];
        for (int k = 21; k <= 23; ++k) total[k] += rows[i][k];
      }
      for (int k : {5, 7, 8}) PROUNDCOL(rows, first, k, unident, largest, e.decimals);
      // Run on the total row as well as on insurer rows and sub-rows, so it has to wait for the
      // sums and the rounding. With 1000 in column 5, 50 in 9 and 30 in 13, column 15 becomes 920.
      auto formulas = [&](StatementRow& r) {
        r[15] = r[5] - r[9] - r[13];
        r[16] = r[6] - r[10] - r[14];
        if (e.year >= 2012) r[17] = r[15] + r[16];
        r[18] = r[7] - r[11];
        r[19] = r[8] - r[12];
        if (e.year < 2012) r[20] = r[18] + r[19];
      };
      for (StatementRow& r : rows) {
        formulas(r);
        for (StatementRow& s : r.subRows) formulas(s);
      }
    } else {
      const int largest = largestRow(rows, first, 9);
      for (size_t i = size_t(first) - 1; i < rows.size(); ++i) {
        for (int k = 2; k <= 6; ++k) total[k] += rows[i][k];
        for (int k = 10; k <= 17; ++k) total[k] += rows[i][k];
      }
      PROUNDCOL(rows, first, 9, unident, largest, e.decimals);
      for (size_t i = size_t(first) - 1; i < rows.size(); ++i) {
        StatementRow& r = rows[i];
        // Column 9 is already rounded, and 8 is taken as the remainder so that 7 and 8 add up to
        // it: 1000 with 333.4 in column 7 gives 333 and 667.
        if (e.year < 2012) {
          r[7] = FROUND_(r[7], 0);
          r[8] = r[9] - r[7];
        }
        total[7] += r[7];
        total[8] += r[8];
        if (e.year >= 2012)
          for (int k = 23; k <= 26; ++k) total[k] += r[k];
        // Each row's results are derived before they are added into the total, in the order
        // deductions, two balances, their sum.
        r[18] = r[10] + r[12] + r[14] + r[16];
        r[19] = r[11] + r[13] + r[15] + r[17];
        r[20] = r[7] - r[18];
        r[21] = r[8] - r[19];
        r[22] = r[20] + r[21];
        for (int k = 18; k <= 22; ++k) total[k] += r[k];
      }
    }
    // Comes last, on rows whose totals and derived columns are complete.
    if (a.mergeContracts) cutToInsurer(rows, a.kind);
  }
}

// ---- finishing of the ambulance and single-channel rows ----------------------------------------------------------

void PSPRSKPOM(StatementParts& parts, int part) {
  // Finishes one part: deductions, the sum to pay, then the totals. With 5000 per capita, 200 for
  // thrombolysis, 300 for calls and deductions of 100 and 50, the row pays 5350. Deductions and
  // totals are added to what is there, so a second run on the same part would count them twice.
  StatementPart& rows = parts[size_t(part - 1)];
  if (rows.empty()) return;
  StatementRow& total = rows[0];
  for (size_t i = 1; i < rows.size(); ++i) {
    StatementRow& r = rows[i];
    r[amb::kDeducted] += r[amb::kNopurp] + r[amb::kFss] + r[amb::kMee];
    r[amb::kToPay] = r[amb::kPerCapita] + r[amb::kThrombolysis] + r[amb::kCalls] - r[amb::kDeducted];
    for (int k = 2; k <= r.n; ++k) total[k] += r[k];
  }
}

// Adds the insurer rows of each part into its total row, columns 2 to 7 for a polyclinic and 2 to
// 6 otherwise. Rows between the total and the first insurer row are left out. It adds to the
// existing total, so it must run once only.
void PSPROKF(StatementParts& parts, int kind) {
  const int last = kind == kPolyclinic ? 7 : 6;
  const size_t first = size_t(firstInsurerRow(kind)) - 1;
  for (StatementPart& rows : parts) {
    if (rows.empty()) continue;
    for (size_t i = first; i < rows.size(); ++i)
      for (int k = 2; k <= last; ++k) rows[0][k] += rows[i][k];
  }
}

}  // namespace rp
