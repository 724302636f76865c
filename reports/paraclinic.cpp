// reports/paraclinic.cpp: the paraclinic statement rows `PSPRAVPAR` and their finishing `PSPRPAR`.
#include "reports/paraclinic.hpp"

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/moattr.hpp"
#include "reports/dispatch.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"

// Adds the `PAR` rows of one MO and month into the statement parts held in `EngineRun`, and closes
// a paraclinic part with its difference cells and total row. The scan first asks `dueAtAll`
// whether the run takes such rows, then sends each row through `admit` and on to `takeRow`, which
// books both populations into cells chosen by year, statement kind and purpose. `EngineRun`
// carries the state between the steps: `admit` leaves the sign there, and `takeRow` the population
// suffix and `NSMOFIN`. `PSPRPAR` has to follow the scan, because it sums rows that are already
// filled. Both entry points reach the engine through its hooks, set during static initialization.
RVMO_REPORT_UNIT(paraclinic)

namespace rp {

namespace db = plat::db;

namespace {

std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
// A field the register lacks reads as 0 instead of failing, so registers of different years go
// through the same code.
double fld(const db::WorkArea& a, std::string_view f) {
  const int pos = a.fieldPos(f);
  return pos > 0 ? a.get(pos).number() : 0.0;
}
int num(const db::WorkArea& a, std::string_view f) { return int(fld(a, f)); }
std::string text(const db::WorkArea& a, std::string_view f) {
  const int pos = a.fieldPos(f);
  return pos > 0 ? std::string(a.get(pos).text()) : std::string();
}

// The doctor-profile group of the purpose tables ("22", "23", "26", "30A" .. "30D"; "" none).
std::string profileGroup(int doctor) {
  return su::exceptionValue("PARPROF", doctor, {}).value_or("");
}
bool allChannels(int mo) { return su::exceptionValue("PARMOALLCH", mo, {}).has_value(); }

// The base-programme purpose cell from 2020 (0: other purposes, [10]).
int baseCell(const std::string& purpose, int doctor, int year) {
  // The profile group counts only from 2021. In 2020 it stays empty, so purpose "22" gives cell 4
  // and "23" gives cell 5 for every doctor; from 2021 a doctor of group "22" or "23" sends the
  // matching purpose to 0, the other purposes.
  const std::string g = year >= 2021 ? plat::alltrim(profileGroup(doctor)) : std::string();
  if (purpose == "26") return 2;
  if (purpose == "27") return 3;
  if (purpose == "22") return g == "22" ? 0 : 4;
  if (purpose == "23") return g == "23" ? 0 : 5;
  if (purpose == "24") return 6;
  if (purpose == "25") return 7;
  if (purpose == "30" && year >= 2021 && rc::FSEEKDOC(doctor).find("{CV19PCR=1}") != std::string::npos) return 8;
  return 0;
}
// The above-base purpose cell (0: no table names it).
int aboveCell(const std::string& purpose, int doctor, bool inPatient, bool subset3) {
  const std::string g = plat::alltrim(profileGroup(doctor));
  // The hospital test comes first, so an inpatient row gets cell 11 or 18 whatever its purpose.
  // For the others the subset 3 cell and the ordinary one are a pair: purpose "26" gives 3 or 13
  // with profile group "26", and 4 or 14 without it.
  if (inPatient) return subset3 ? 11 : 18;
  if (purpose == "25") return subset3 ? 2 : 12;
  if (purpose == "26") return g == "26" ? (subset3 ? 3 : 13) : (subset3 ? 4 : 14);
  if (purpose == "27") return subset3 ? 5 : 15;
  if (purpose == "23") return subset3 ? 6 : 16;
  // Only subset 3 splits purpose "30" by profile group. A doctor outside the four groups falls
  // through to 0 there, and the amount then reaches the total alone.
  if (purpose == "30") {
    if (!subset3) return 17;
    if (g == "30A") return 7;
    if (g == "30B") return 8;
    if (g == "30C") return 9;
    if (g == "30D") return 10;
  }
  return 0;
}

bool dueAtAll(const EngineRun& e) {
  const StatementArgs& a = e.a;
  const int y = e.year, k = a.kind, s = a.statementKind;
  bool byYear;
  // The year decides which statements carry paraclinic rows at all. The tests run from the newest
  // year down, so a new threshold has to be put above the older ones.
  if (y >= 2020) byYear = k == kParaclinic || (k == kPolyclinic && (s == 14 || s == 1)) || (k == kHospital && (s == 14 || s == 2));
  else if (y >= 2016) byYear = k == kParaclinic || (k == kPolyclinic && s == 14 && a.attachMode == 2);
  else if (y == 2015) byYear = k >= kPolyclinic && k <= kParaclinic;
  else byYear = k == kPolyclinic || k == kHospital;
  if (!byYear || !a.paraclinic) return false;
  if (y >= 2020 && a.attachMode == 2 && e.sweep == 2) return false;
  if (a.subset == 2 || a.subset > 5) return false;
  if (a.identify && y >= 2009 && y <= 2011 && a.pass != 1) return false;
  // The last gate is the channel, so that one row is not taken in each of them: the main channel
  // unless `paidBy` is 8, channel 3 from 2013, and any channel before 2013 for an MO listed in
  // "PARMOALLCH".
  return (a.channel == kMainChannel && a.paidBy != 8) || (y < 2013 && allChannels(e.code)) ||
         (y >= 2013 && a.channel == 3);
}

// Filter 1: the row's kind and type.
bool kindTakes(const EngineRun& e, const db::WorkArea& v) {
  // From 2020 `STACIONAR` alone splits the rows between polyclinic and hospital, and the
  // paraclinic statement takes both. In earlier years it takes only rows with `MUT_FD` 1.
  const int k = e.a.kind, stac = num(v, "STACIONAR");
  const std::string purpose = text(v, "PURPOSE");
  if (e.year >= 2020) return k == kParaclinic || (k == kPolyclinic && stac == 0) || (k == kHospital && stac == 1);
  if (num(v, "MUT_FD") == 1)
    return k == kParaclinic || (k == kPolyclinic && e.a.statementKind == 14 && e.a.attachMode == 2);
  const bool tomography = purpose == "20" || purpose == "21";
  // Purposes "20" and "21" belong to the polyclinic even when `STACIONAR` is 1 or 2, which is why
  // the hospital branch excludes them. Before 2011 the split rests on purpose "19" alone.
  if (e.year >= 2011)
    return (k == kPolyclinic && (tomography || stac == 0 || stac == 3)) ||
           (k == kHospital && !tomography && (stac == 1 || stac == 2));
  return (k == kPolyclinic && purpose != "19") || (k == kHospital && purpose == "19");
}

struct RowFlags {
  // The row lies in the volumes the statement asks for. A row without it is admitted only when
  // `e.R` is set, and its amount goes to separate cells.
  bool W = false;
  bool laterResubmission = false;  // `PR_NOV` 2 in a month after the first
};

// Filters 2 to 5; false skips the row.
bool admit(EngineRun& e, const db::WorkArea& v, RowFlags& f) {
  const StatementArgs& a = e.a;
  if (!kindTakes(e, v)) return false;
  const bool lech = !v.get("DATE_LECH").date().empty();
  // Pass 1 takes rows without `DATE_LECH` and the other passes those with it, so a row is never
  // counted in both.
  if ((a.pass == 1) == lech) return false;
  if (a.attachMode == 3 || a.attachMode == 4) {
    const int attach = num(v, "ATTACH");
    const bool fh = rc::DEFMASTER(attach, e.p, a.kind);
    // Modes 3 and 4 split the rows by `DEFMASTER` of the attachment MO: mode 3 keeps those it
    // denies, mode 4 those it confirms, except rows attached to the statement's own MO.
    if (a.attachMode == 3 && fh) return false;
    if (a.attachMode == 4 && (!fh || attach == a.mo)) return false;
  }
  const int over = num(v, "OVER_BASE");
  if (a.subset == 4 || a.subset == 5) return false;
  if (a.subset == 1 && over != 0) return false;
  if (a.subset == 3 && over == 0) return false;
  if ((a.kind == kPolyclinic || a.kind == kHospital) && over != 0 &&
      !((a.userSubset == 0 || a.userSubset == 3) && a.additional))
    return false;
  const int overMz = num(v, "OVER_MZ"), prNov = num(v, "PR_NOV");
  // Volume mode 2 takes everything but `OVER_MZ` 3, and other modes want an equal `OVER_MZ`. With
  // mode 0 a row of `OVER_MZ` 1 leaves `W` false and survives only through `e.R`. Mode 1 without
  // repeat also lets in `PR_NOV` 2 rows, which the next test narrows.
  f.W = (a.volumeMode == 2 && overMz != 3) || overMz == a.volumeMode || (a.volumeMode == 1 && prNov == 2 && !a.repeat);
  if (!(f.W || (e.R && overMz != 3))) return false;
  const bool laterMonth = a.month != e.firstMonth();
  // `PR_NOV` 2 rows need an `OVER_MZ` and volume mode that fit together, or they are dropped even
  // with `W` set. The second sweep before 2021 is exempt.
  if (prNov == 2 && !(e.sweep == 2 && e.year < 2021)) {
    const bool ok = overMz == 0 && (a.volumeMode == 0 || (a.volumeMode == 2 && a.repeat) ||
                                    (a.volumeMode == 1 && !a.repeat && laterMonth));
    const bool oneMonth = e.firstMonth() == e.lastMonth();
    if (!ok && !(overMz == 1 && oneMonth && a.repeat)) return false;
  }
  // Set anew for each admitted row, so a minus never carries over to the next one. The minus
  // applies to a later month's `PR_NOV` 2 row in volume mode 1 without repeat; the cell functions
  // use it from 2020 on.
  e.sign = (a.volumeMode == 1 && !a.repeat && prNov == 2 && laterMonth) ? -1 : 1;
  f.laterResubmission = prNov == 2 && laterMonth;
  return true;
}

std::string sumField(const char* base, const std::string& x, const char* tail) { return base + x + tail; }

// The paraclinic statement's cells of one population.
void paraclinicCells(EngineRun& e, const db::WorkArea& v, StatementRow& r, double a, const RowFlags& f) {
  if (e.year < 2020) {
    r[2] += a;
    return;
  }
  a *= e.sign;
  const std::string purpose = text(v, "PURPOSE");
  const int doctor = num(v, "NPPDOCTOR");
  const bool above = num(v, "OVER_BASE") != 0, inPatient = num(v, "STACIONAR") != 0;
  const bool subset3 = e.a.subset == 3;
  if (f.W && !subset3) {
    if (!above) {
      // A named purpose goes to its own cell and to 9, any other to 10, and both to the base total
      // 11 and the overall 20. A purpose "24" row of 300 thus adds 300 to cells 6, 9, 11 and 20.
      const int c = baseCell(purpose, doctor, e.year);
      if (c) {
        r[c] += a;
        r[9] += a;
      } else {
        r[10] += a;
      }
      r[11] += a;
    } else {
      const int c = aboveCell(purpose, doctor, inPatient, false);
      if (c) r[c] += a;
      r[19] += a;
    }
    r[20] += a;
    // `a` already carries the sign here: a row of 300 with sign -1 takes 300 off cell 20 and puts
    // 300 into cell 23.
    if (e.R && f.laterResubmission) r[23] -= a;
  } else if (f.W && subset3) {
    const int c = aboveCell(purpose, doctor, inPatient, true);
    if (c) r[c] += a;
    r[12] += a;
  } else if (e.R && !subset3) {
    r[23] += a;
  }
}

// The polyclinic and hospital cells of one population, into the insurer row (and the part's total
// row where the rule names it).
void careCells(EngineRun& e, const db::WorkArea& v, StatementRow& r, StatementRow& total, double a, double visits,
               double units, const std::string& x, const RowFlags& f) {
  const StatementArgs& s = e.a;
  const std::string purpose = text(v, "PURPOSE");
  const int stac = num(v, "STACIONAR"), overMz = num(v, "OVER_MZ");
  const bool poly = s.kind == kPolyclinic;
  // Narrower than `f.W`: a `PR_NOV` 2 row admitted in volume mode 1 with `OVER_MZ` 0 has `W` set
  // but fails this test, so for purposes "20" and "21" it goes to the `e.R` cells.
  const bool cond = s.volumeMode == 2 || overMz == s.volumeMode;
  if (e.year < 2011) {
    if (poly) {
      if (purpose == "18") r[6] += a, r[36] += visits;
      else if (purpose == "7 ") r[7] += a, r[37] += units;
      else if (purpose == "17") r[8] += a, r[38] += units;
    } else if (purpose == "19") {
      r[19] += a;
    }
    return;
  }
  if (e.year < 2020) {
    // `a` is this function's own copy, so the single-channel sum does not reach the executor
    // sub-row.
    if (e.year >= 2013 && s.paidBy == 4) a += vedNumber(v, VedMeasure::SumSngl, x);
    if (poly && (purpose == "20" || purpose == "21")) {
      if (s.channel == kMainChannel) {
        if (cond) r[5] += a;
        else if (e.R) r[39] += a;
      } else if (s.channel == 2) {
        const double ff = vedNumber(v, VedMeasure::SummaFF, x), tf = vedNumber(v, VedMeasure::SummaTF, x);
        if (cond) {
          r[7] += ff;
          r[8] += tf;
        } else if (e.R) {
          r[21] += ff;
          r[22] += tf;
          // Cell 23 is filled only when both sources paid: 100 and 50 give 150, while 100 and 0
          // leave it alone.
          if (ff != 0 && tf != 0) r[23] += ff + tf;
        }
      } else if (s.channel == 3) {
        const double sn = vedNumber(v, VedMeasure::SumSngl, x);
        if (cond) {
          r[3] += sn;
          r[6] += sn;
        } else if (e.R) {
          r[7] += sn;
        }
      }
    } else if (f.W) {
      static const struct { const char* p; int poly, hosp; } cells[] = {
          {"18", 6, 16}, {"7 ", 7, 17}, {"17", 8, 18}, {"19", 9, 19}, {"6 ", 10, 20}};
      for (const auto& c : cells)
        if (purpose == c.p) r[poly ? c.poly : c.hosp] += a;
    }
  } else {
    a *= e.sign;
    visits *= e.sign;
    const bool above = num(v, "OVER_BASE") != 0;
    if (poly) {
      if (f.W) {
        r[5] += a;
        r[36] += visits;
        // An above-base 200 is in cell 5 like any other amount, and is also shown in 6 and 55 and
        // taken off cell 2.
        if (above && s.userSubset == 0) {
          r[6] += a;
          r[2] -= a;
          r[56] += visits;
          r[55] += a;
        }
        if (e.R && f.laterResubmission) r[39] -= a;
      } else if (e.R) {
        r[39] += a;
      }
    } else {
      // Hospital amounts from 2020 go into the part's row 0 at once, so a new hospital cell here
      // has to go through `both` or its total stays short.
      auto both = [&](int k, double d) {
        r[k] += d;
        total[k] += d;
      };
      const bool subset3 = s.subset == 3;
      if (f.W) {
        if (!subset3) {
          both(19, a);
          both(44, visits);
          both(43, a);
        } else {
          both(17, visits);
          both(18, a);
        }
        if (e.R && f.laterResubmission) both(subset3 ? 21 : 41, -a);
      } else if (e.R) {
        both(subset3 ? 21 : 41, a);
      }
    }
  }
  // The split by `STACIONAR` does not look at `W`, so rows admitted through `e.R` are in it too.
  // By now `a` includes the sign and any single-channel sum.
  if (e.year >= 2015 && s.subset != 3) {
    if (poly) r[stac == 0 ? 51 : stac == 1 ? 52 : 53] += a;
    else r[stac == 1 ? 46 : 47] += a;
  }
}

// The executor sub-row's cells of one population.
void executorCells(EngineRun& e, const db::WorkArea& v, StatementRow& s, double a, double visits, double units) {
  const StatementArgs& args = e.a;
  const std::string purpose = text(v, "PURPOSE");
  const bool poly = args.kind == kPolyclinic;
  if (e.year < 2011) {
    if (poly) {
      if (purpose == "18") s[6] += a, s[36] += visits;
      else if (purpose == "7 ") s[7] += a, s[37] += units;
      else if (purpose == "17") s[8] += a, s[38] += units;
      s[11] += a;
    } else if (purpose == "19") {
      s[19] += a;
    }
    return;
  }
  // From 2011 to 2014 the executor sub-row gets no paraclinic cells.
  if (e.year < 2015) return;
  const int overMz = num(v, "OVER_MZ"), stac = num(v, "STACIONAR");
  const bool c = args.volumeMode == 2 || overMz == args.volumeMode;
  if (poly && (purpose == "20" || purpose == "21")) {
    if (args.channel == kMainChannel) {
      if (c) s[5] += a;
      else if (e.R) s[39] += a;
    }
  } else {
    static const struct { const char* p; int poly, hosp; } cells[] = {
        {"18", 6, 16}, {"7 ", 7, 17}, {"17", 8, 18}, {"19", 9, 19}, {"6 ", 10, 20}};
    if (c) {
      for (const auto& k : cells)
        if (purpose == k.p) s[poly ? k.poly : k.hosp] += a;
    } else if (e.R) {
      s[poly ? 39 : 41] += a;
    }
  }
  if (poly) s[stac == 0 ? 51 : stac == 1 ? 52 : 53] += a;
  else s[stac == 1 ? 46 : 47] += a;
}

void takeRow(EngineRun& e, db::WorkArea& v, const RowFlags& f) {
  partAndExecutor(e, v);
  // The row holds two populations side by side. `engineRow` and `engineSubRow` receive only `e`,
  // so the suffix and `NSMOFIN` must be in place before they are called.
  for (const std::string x : {"1", ""}) {
    e.suffix = x;
    if (vedNumber(v, VedMeasure::Summa, x) == 0) continue;
    e.NSMOFIN = plat::rtrim(text(v, std::string(vedField(VedMeasure::SmoFin, x))));
    const double visits = fld(v, "VISIT" + x), units = fld(v, "UET_ALL" + x);
    // The field name is built around the suffix: `SUM1_K` for "1" and `SUM_K` for the empty one.
    double a = fld(v, sumField("SUM", x, "_K"));
    // In the second sweep of attachment mode 2, part 2 is booked with a minus. `dueAtAll` refuses
    // that sweep from 2020, so this works for 2015 to 2019.
    if (e.year >= 2015 && e.part == 2 && e.sweep == 2 && e.a.attachMode == 2) a = -a;
    StatementRow& r = engineRow(e);
    StatementRow& total = e.parts[size_t(e.part - 1)][0];
    if (e.a.kind == kParaclinic) {
      paraclinicCells(e, v, r, a, f);
      continue;
    }
    careCells(e, v, r, total, a, visits, units, x, f);
    if (StatementRow* s = engineSubRow(e)) executorCells(e, v, *s, a, visits, units);
  }
}

}  // namespace

void PSPRAVPAR(EngineRun& e) {
  if (!dueAtAll(e)) return;
  db::WorkArea* par = su::workspace().find("PAR");
  if (!par) return;
  const StatementArgs& a = e.a;
  // The field, the order and the key belong together: the loop stops at the first row whose
  // `field` differs from the MO code, so a changed order needs its matching field.
  const char* field = "NPPLPU";
  int order = 1;
  if (a.attachMode == 2 && e.sweep == 2) field = "LPU_FROM", order = 2;
  else if (a.attachMode == 2 && e.year < 2013) field = "ATTACH", order = 4;
  // A register without the needed order gives no rows instead of being read in a wrong sequence.
  if (par->orderCount() < order) return;
  db::PositionGuard keep(*par);
  par->setOrder(order);
  const std::string key = str(e.code, 4) + str(a.month, 2);
  for (bool ok = par->seekKey(key); ok && !par->eof(); par->skip()) {
    if (num(*par, field) != e.code || num(*par, "MONTH") != a.month) break;
    if (par->deleted()) continue;
    RowFlags f;
    if (!admit(e, *par, f)) continue;
    takeRow(e, *par, f);
  }
}

void PSPRPAR(EngineRun& e, int part) {
  StatementPart& rows = e.parts[size_t(part - 1)];
  if (rows.empty()) return;
  StatementRow& total = rows[0];
  for (size_t i = 1; i < rows.size(); ++i) {
    StatementRow& r = rows[i];
    // The difference is taken before the row is added to the total, so the total's difference cell
    // is summed like the others: 900 in cell 20 and 150 in 21 give 750 in 22. A second call on the
    // same part would add every row to the total again.
    if (e.year < 2020) r[4] = r[2] - r[3];
    else if (e.a.subset == 3) r[14] = r[12] - r[13];
    else r[22] = r[20] - r[21];
    for (int k = 2; k <= r.n; ++k) total[k] += r[k];
  }
}

void registerParaclinicRows() {
  statementHooks().PSPRAVPAR = PSPRAVPAR;
  statementHooks().PSPRPAR = PSPRPAR;
}

namespace {
// The comma expression runs the registration while the program's statics are being initialized, so
// no explicit call is needed.
const bool registered = (registerParaclinicRows(), true);
}

}  // namespace rp
