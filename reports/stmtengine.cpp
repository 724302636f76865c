// reports/stmtengine.cpp: the statement engine `FSPRAVKA`: preparation, the MO merges, the
// register walk with its row filters, the ambulance columns and the finishing of the parts.
#include "reports/stmtengine.hpp"

#include <algorithm>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/moattr.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "startup/yearutil.hpp"

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;

// Computes the two parts of a statement for one MO and month by walking the register area VED and
// adding admitted amounts to insurer rows. `FSPRAVKA` prepares an `EngineRun`, reads the MO's own
// code and those merged into it, then finishes the parts by channel. The run object carries the
// state between steps: `admit` sets flags and sign, `partAndExecutor` the destination, `takeRow`
// the population and contract code, and `engineRow` relies on them. Polyclinic, hospital and
// paraclinic rules are called through hooks in one shared static object; an unset hook is skipped,
// so hooks must be set before a run.
StatementHooks& statementHooks() {
  static StatementHooks h;
  return h;
}

// One object for the whole program: a flag set during one statement stays set for the next until
// something resets it.
CaptionFlags& captionFlags() {
  static CaptionFlags f;
  return f;
}

namespace {

std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
// A field the area lacks reads as 0, so the filters treat it like a zero flag; a fraction is cut
// off, not rounded.
int num(const db::WorkArea& a, std::string_view f) {
  const int pos = a.fieldPos(f);
  return pos > 0 ? int(a.get(pos).number()) : 0;
}
// A missing field counts as an empty date, so areas without the column take the same branch as
// rows without a date.
bool emptyDate(const db::WorkArea& a, std::string_view f) {
  const int pos = a.fieldPos(f);
  return pos <= 0 || a.get(pos).date().empty();
}

// ---- preparation ----------------------------------------------------------------------------------

}  // namespace

StatementRow engineTemplate(const StatementArgs& a, int year) {
  StatementRow t = a.templ;
  // Cells are indexed from 0, so n + 6 elements end at cell [n+5] and leave the extension empty;
  // the branches below then append theirs from [n+6].
  if (t.cells.empty()) t.cells.assign(size_t(t.n) + 6, 0.0);
  if (a.channel == kMainChannel &&
      (a.kind == kPolyclinic || (a.kind == kHospital && generalSubset(a.subset))))
    t.extend(a.kind == kPolyclinic ? 52 : 16);
  else if (year >= 2025 && a.kind == kHospital && a.userSubset == 3)
    t.extend(5);
  t.territory = a.territory;
  return t;
}

namespace {

void prepare(EngineRun& e) {
  const StatementArgs& a = e.a;
  e.year = su::yearutil::workingYear();
  e.p = str(e.year, 4) + plat::formatNumber(a.month, 2, 0);
  // The month is padded with a blank, which would sort before the digits: March 2015 gives "2015
  // 3" and becomes "201503". Period tests in the engine compare these six characters as text, so
  // the width must stay fixed.
  if (e.p[4] == ' ') e.p[4] = '0';
  e.shift = e.p < "200706" ? 0 : 1;
  e.decimals = e.year >= 2012 ? 2 : 0;
  e.templ = engineTemplate(a, e.year);
  // With R set, `admit` also lets through rows that count neither as payment nor as case, and
  // `ambulanceRow` books them over task. It needs volume mode 0, which also means the sign is +1
  // whenever R is set.
  e.R = (a.kind != kAmbulance || e.year >= 2016) && a.volumeMode == 0 &&
        ((a.paidBy == 1 && e.year >= 2014) || a.paidBy == 2 || a.paidBy == 4 || a.paidBy == 7);
}

// ---- the register walk ----------------------------------------------------------------------------

// The financing subset admits the row (kinds 1 and 2).
bool subsetAdmits(const db::WorkArea& v, int subset) {
  const int hmp = num(v, "HMP_ID"), detail = num(v, "DETAIL"), over = num(v, "OVER_BASE"),
            fin = num(v, "FIN_SRC");
  const bool vmp = hmp != 0 && detail == 0;
  const bool ob = over != 0 && detail != 3;
  // The subsets overlap and are no partition. A row with HMP_ID 7, DETAIL 0, OVER_BASE 0, FIN_SRC
  // 2 and no DATE_TAR_D passes 2, 4, 8 and 9 but fails 1, 3, 5, 6 and 7. Subset 0 takes the
  // default and admits everything.
  switch (subset) {
    case 1: return !vmp && !ob && fin == 0;
    case 2: return vmp;
    case 3: return ob || !emptyDate(v, "DATE_TAR_D");
    case 4: return !ob;
    case 5: return hmp == 0 && over == 0;
    case 6: return fin == 1;
    case 7: return hmp != 0 && fin != 2;
    case 8: return hmp != 0 && fin == 2;
    case 9: return fin == 2;
    default: return true;
  }
}

// The row filters 1 to 8 (see the header of the engine); false skips the row.
bool admit(EngineRun& e, const db::WorkArea& v) {
  const StatementArgs& a = e.a;
  const int overMz = num(v, "OVER_MZ"), prNov = num(v, "PR_NOV");
  if (e.sweep == 2 && e.year >= 2017 && e.year <= 2020 && overMz == 1) return false;
  const bool lech = !emptyDate(v, "DATE_LECH");
  // Pass 1 takes only rows without DATE_LECH and other passes only rows with one, so no row is
  // read in both.
  if ((a.pass == 1) == lech) return false;
  if (a.attachMode == 3 || a.attachMode == 4) {
    const int attach = num(v, "ATTACH");
    const bool fh = rc::DEFMASTER(attach, e.p, a.kind);
    if (a.attachMode == 3 && fh) return false;
    // The comparison is with the statement's MO, not with `e.code`, so while an absorbed code is
    // being read, rows attached to the host are still left out.
    if (a.attachMode == 4 && (!fh || attach == a.mo)) return false;
  }
  if ((a.kind == kPolyclinic || a.kind == kHospital) && !subsetAdmits(v, a.subset)) return false;
  const bool additionalRow = num(v, "FIN_SRC") == 3 || (num(v, "OVER_BASE") >= 2 && num(v, "DETAIL") != 3);
  if (additionalRow && !(a.additional && a.userSubset != 1 && a.userSubset != 4)) return false;
  // Before 2015 the counting mode comes from the channel: 1 and 2 pass unchanged, and the single
  // channel, 3, becomes 6.
  const int mode = e.year >= 2015 ? a.paidBy : (a.channel == kSingleChannel ? 6 : a.channel);
  const rc::VolumeCount c = rc::FCOUNT_VOL(a.kind, mode, a.volumeMode, overMz, num(v, "PLACE"),
                                           v.get("PURPOSE").text(), prNov, a.repeat);
  e.payment = c.counts;
  e.care = c.asCase;
  // The third condition keeps unpaid rows for the over-task amounts; later code must therefore
  // test `e.payment` before it adds to a paid column.
  if (!(c.counts || c.asCase || (e.R && overMz != 3))) return false;
  const bool laterMonth = a.month != e.firstMonth();
  // Rows with PR_NOV 2 need OVER_MZ 0 and a fitting volume mode: 0, 2 with repeat, or 1 without
  // repeat after the first month. The one exception is OVER_MZ 1 in a one-month period with
  // repeat. The second sweep before 2021 bypasses this test.
  if (prNov == 2 && !(e.sweep == 2 && e.year < 2021)) {
    const bool ok = overMz == 0 && (a.volumeMode == 0 || (a.volumeMode == 2 && a.repeat) ||
                                    (a.volumeMode == 1 && !a.repeat && laterMonth));
    const bool oneMonth = e.firstMonth() == e.lastMonth();
    if (!ok && !(overMz == 1 && oneMonth && a.repeat)) return false;
  }
  // A negative sign makes the row reduce the columns: under the same conditions as volume mode 1
  // above, an amount of 500 is added as -500.
  e.sign = (a.volumeMode == 1 && !a.repeat && prNov == 2 && laterMonth) ? -1 : 1;
  return true;
}

}  // namespace

// Part and executor of the admitted row.
void partAndExecutor(EngineRun& e, const db::WorkArea& v) {
  const StatementArgs& a = e.a;
  bool one = false;
  if (e.F) {
    // Before 2013 the part is decided row by row from its ATTACH or NPPLPU; from 2013 the sweep
    // decides it, so all rows of sweep 1 in attachment mode 2 go to part 1 when F is set.
    if (e.year < 2013)
      one = (a.attachMode == 1 && num(v, "ATTACH") == e.code) || (a.attachMode == 2 && num(v, "NPPLPU") == e.code);
    else
      one = a.attachMode == 2 && e.sweep == 1;
  }
  e.part = one ? 1 : 2;
  // -1 means no executor, and `engineSubRow` then returns null. Part 1 rows keep it, as do part 2
  // rows outside attachment modes 2 and 4.
  e.executor = -1;
  if (e.part == 2) {
    if (a.attachMode == 2) e.executor = num(v, "NPPLPU");
    else if (a.attachMode == 4) e.executor = num(v, "ATTACH");
  }
}

namespace {

// The identified earlier care of the older years.
bool identifiedCare(const EngineRun& e, const db::WorkArea& v) {
  const StatementArgs& a = e.a;
  if (!(a.identify && e.year >= 2009 && e.year <= 2011 && a.source == 3 && a.pass == 2 && a.month != 1))
    return false;
  const plat::Date d = v.get("DATE_LECH").date();
  const plat::Date from = plat::Date::fromYmd(e.year, e.firstMonth(), 1);
  // Both bounds are first days of months and inclusive: month 4 with first month 1 accepts 1
  // January to 1 March. The month 1 exclusion above keeps `month - 1` from reaching 0.
  const plat::Date to = plat::Date::fromYmd(e.year, a.month - 1, 1);
  return !d.empty() && !(d < from) && !(to < d);
}

// The ambulance columns of one population.
void ambulanceRow(EngineRun& e, const db::WorkArea& v) {
  if (emptyDate(v, "DATE_TAR")) return;
  // The insurer row is created here even if the amount turns out to be 0 or goes to no column.
  StatementRow& r = engineRow(e);
  const double a = e.sign * vedNumber(v, VedMeasure::SumK, e.suffix);
  if (e.payment) {
    const bool tlt = rc::FSEEKDOC(num(v, "NPPDOCTOR")).find("TLT") != std::string::npos;
    r[tlt ? amb::kThrombolysis : amb::kCalls] += a;
  } else if (e.R) {
    r[amb::kOverTask] += a;
  }
  // A PR_NOV 2 row after the first month moves money out of the over-task column: a paid 500 adds
  // 500 to its paid column and -500 here. An unpaid one was added just above, so the two cancel to
  // 0.
  if (e.R && num(v, "PR_NOV") == 2 && e.a.month != e.firstMonth()) r[amb::kOverTask] -= a;
}

// One admitted register row: each population with its FinancingCode.
void takeRow(EngineRun& e, db::WorkArea& v) {
  // Part and executor depend on the row alone and are set once; the suffix and contract code
  // change per population, so one register row can feed two insurer rows.
  partAndExecutor(e, v);
  e.identified = identifiedCare(e, v);
  for (const char* x : {"1", ""}) {
    e.suffix = x;
    const int pos = v.fieldPos(vedField(VedMeasure::SmoFin, x));
    e.NSMOFIN = pos > 0 ? plat::rtrim(v.get(pos).text()) : std::string();
    if (e.NSMOFIN.empty()) continue;  // no contract code for this population: nothing of it
    switch (e.a.kind) {
      case kPolyclinic:
        if (statementHooks().polyclinicRow) statementHooks().polyclinicRow(e);
        break;
      case kHospital:
        if (statementHooks().hospitalRow) statementHooks().hospitalRow(e);
        break;
      case kAmbulance: ambulanceRow(e, v); break;
      default: break;
    }
  }
}

// One sweep over the places and purposes of the kind.
void sweepRows(EngineRun& e) {
  const StatementArgs& a = e.a;
  db::Workspace& ws = su::workspace();
  db::WorkArea* ved = ws.find("VED");
  db::WorkArea* par = ws.find("PAR");
  const bool byAttach = (a.attachMode == 2 && e.year < 2013) || e.sweep == 2;
  // The PAR order is chosen here for the paraclinic hook called at the end of the sweep; the VED
  // walk does not use it.
  if (par && par->orderCount() >= 2) par->setOrder(e.sweep == 2 ? 2 : 1);
  if (ved && a.kind != kParaclinic && size_t(a.kind) <= su::APLACE1.size()) {
    // The index order and the field checked in the loop must match: order 4 goes with ATTACH,
    // order 3 with NPPLPU. With a mismatched pair the walk would stop at the first row whose two
    // codes differ.
    ved->setOrder(byAttach ? 4 : 3);
    const char* moField = byAttach ? "ATTACH" : "NPPLPU";
    for (const plat::Value& element : su::APLACE1[size_t(a.kind - 1)].items()) {
      const int place = int(element.items()[0].number());
      const std::string purposes = element.items()[1].text();
      if (a.channel == kProgrammeChannel && a.kind == kPolyclinic && place != 1 && place != 2) continue;
      // Purposes are packed two characters each, so a four-character string gives two walks; an
      // odd last character is padded with a blank.
      for (size_t i = 0; i + 1 < purposes.size() + 1; i += 2) {
        const std::string purpose = plat::padr(purposes.substr(i, 2), 2);
        if (a.channel == kProgrammeChannel && a.kind == kHospital && purpose != "К "_cp) continue;
        const std::string key = str(e.code, 4) + str(a.month, 2) + str(place, 2) + purpose;
        for (bool ok = ved->seekKey(key); ok && !ved->eof(); ved->skip()) {
          // The seek only finds the first row of the key; this test ends the walk at the first row
          // beyond it. Skipping continues from the area's current position, so a hook called for a
          // row must not leave VED elsewhere.
          if (num(*ved, moField) != e.code || num(*ved, "MONTH") != a.month ||
              num(*ved, "PLACE") != place || plat::padr(ved->get("PURPOSE").text(), 2) != purpose)
            break;
          if (ved->deleted()) continue;
          if (!admit(e, *ved)) continue;
          // The column hooks receive only the run object, so the row, place and purpose must be
          // stored before `takeRow`.
          e.ved = ved;
          e.place = place;
          e.purpose = purpose;
          takeRow(e, *ved);
        }
        e.ved = nullptr;
      }
    }
  }
  if (statementHooks().PSPRAVPAR) statementHooks().PSPRAVPAR(e);
}

bool referralFlag(const EngineRun& e) {
  const StatementArgs& a = e.a;
  if (!(e.p >= "201505" && e.year < 2020 && a.statementKind == 14 && a.attachMode == 2 && a.paraclinic))
    return false;
  db::WorkArea* par = su::workspace().find("PAR");
  if (!par || par->orderCount() < 2) return false;
  db::PositionGuard keep(*par);
  par->setOrder(2);
  // The key is code and month, blank-padded to 4 and 2 characters: code 12 in month 5 seeks "  12
  // 5".
  return par->seekKey(str(e.code, 4) + str(a.month, 2));
}

// Steps 4 to 9 for one MO code.
void readCode(EngineRun& e, int code) {
  const StatementArgs& a = e.a;
  e.code = code;
  e.F = rc::DEFMASTER(code, e.p, a.kind);
  if ((a.fundHolders == 1 && !e.F) || (a.fundHolders == 2 && e.F)) return;
  e.referral = referralFlag(e);
  // This runs before the `FINLPU` test below, so a code whose register walk is skipped can still
  // get these amounts.
  if (e.year >= 2013 && a.pass == 1 && a.volumeMode != 1 && a.volumeMode != 3 &&
      (a.kind == kAmbulance || (e.F && a.attachMode <= 2 && a.subset != 3)))
    PFILLPD(e);
  if (!((su::FINLPU(code, a.month) && a.kind != kAmbulance) || (a.kind == kAmbulance && e.year >= 2016)))
    return;
  const int sweeps = a.attachMode == 2 && e.year >= 2013 ? 2 : 1;
  for (e.sweep = 1; e.sweep <= sweeps; ++e.sweep) {
    // In attachment mode 2 a code with neither F nor a referral gets no sweep before 2013 and only
    // the first from 2013, and not even that when `fundHolders` is 2.
    if (a.attachMode == 2 && !(e.F || e.referral || (e.year >= 2013 && a.fundHolders != 2 && e.sweep == 1)))
      continue;
    sweepRows(e);
  }
  // The loop leaves the counter one past the last sweep, 2 or 3; it is reset because the steps
  // after reading share the same run object.
  e.sweep = 1;
}

// ---- finishing ----------------------------------------------------------------------------------------

void finishParts(EngineRun& e) {
  const StatementArgs& a = e.a;
  StatementHooks& h = statementHooks();
  for (int part = 1; part <= 2; ++part) {
    if (e.year < 2013 && a.kind == kPolyclinic && !e.F && (a.attachMode == 1 || a.attachMode == 3) &&
        a.pass == 1 && a.volumeMode != 1 && a.volumeMode != 3)
      SNQTOUET(e, part);
    // The reference is taken after `SNQTOUET`, which works on the same part, and the empty test
    // therefore sees its result.
    StatementPart& rows = e.parts[size_t(part - 1)];
    if (rows.empty()) continue;
    // Sorting starts at the first insurer row, so the total and the hospital volume rows keep
    // their fixed places.
    FSORTSMOFIN(rows, firstInsurerRow(a.kind), e.year);
    switch (a.kind) {
      case kParaclinic:
        if (h.PSPRPAR) h.PSPRPAR(e, part);
        break;
      case kAmbulance: PSPRSKPOM(e.parts, part); break;
      case kPolyclinic:
        if (h.polyclinicFinish) h.polyclinicFinish(e, part);
        break;
      case kHospital:
        if (h.hospitalFinish) h.hospitalFinish(e, part);
        break;
      default: break;
    }
    // Cutting comes last because the sort and the column rules still need the full contract codes.
    // Rows of one insurer then share a code until `PWORK9_M` merges them.
    if ((a.kind == kPolyclinic || a.kind == kHospital) && a.mergeContracts) cutToInsurer(rows, a.kind);
  }
}

}  // namespace

// ---- MO merges -------------------------------------------------------------------------------------------

std::vector<MoMerge> moMerges() {
  std::vector<MoMerge> out;
  db::WorkArea* x = su::workspace().find("EXCLIST");
  // Without the table or its index the result is empty, and the statement covers only its own MO
  // code.
  if (!x || x->orderCount() < 1) return out;
  db::PositionGuard keep(*x);
  x->setOrder(1);
  const std::string list = plat::padr("MOMERGE", 10);
  auto ym = [](const plat::Date& d) {
    // A missing date becomes an empty string; otherwise the zero-padded month makes the bound
    // comparable with the run's period, so 5 March 2015 gives "201503".
    return d.empty() ? std::string() : str(d.year(), 4) + (d.month() < 10 ? "0" : "") + std::to_string(d.month());
  };
  for (bool ok = x->seekKey(list); ok && !x->eof(); x->skip()) {
    if (plat::padr(x->get("LIST").text(), 10) != list) break;
    if (x->deleted()) continue;
    MoMerge m;
    m.absorbed = num(*x, "CODE");
    m.host = int(plat::parseNumber(plat::alltrim(x->get("VALUE").text())));
    m.from = ym(x->get("DATE_BEG").date());
    m.to = ym(x->get("DATE_END").date());
    out.push_back(m);
  }
  return out;
}

bool absorbedInMonth(int mo, const std::string& ym) {
  // The list is read from the table again on each call, so a loop over many MOs should fetch it
  // once instead.
  for (const MoMerge& m : moMerges())
    if (m.absorbed == mo && m.covers(ym)) return true;
  return false;
}

// ---- shared with the column rules ----------------------------------------------------------------------

StatementRow& engineRow(EngineRun& e) {
  const int i = FADDVED(e.a.kind, e.parts, e.part, e.NSMOFIN, e.templ, e.a.moName);
  // Part and row numbers are 1-based, hence the two subtractions. The reference lasts only until
  // another row is added to the part, since the vector may then move its rows.
  return e.parts[size_t(e.part - 1)][size_t(i - 1)];
}

StatementRow* engineSubRow(EngineRun& e) {
  // Null tells the caller to fill the main row only. Otherwise the pointer is valid until the next
  // sub-row or row is added.
  if (e.executor == -1 || !e.a.disclose) return nullptr;
  StatementRow& r = engineRow(e);
  for (StatementRow& s : r.subRows)
    if (s.executor == e.executor) return &s;
  StatementRow s = e.templ;
  s.subRows.clear();
  s.name = su::SEEKTERLPU(e.executor);
  s.executor = e.executor;
  // Cell [n+1] of a sub-row stands for the executor code, so the territory copied from the
  // template is cleared.
  s.territory.clear();
  s.smoName = r.smoName;
  s.code = r.code;
  r.subRows.push_back(std::move(s));
  return &r.subRows.back();
}

void cutToInsurer(StatementPart& rows, int kind) {
  for (size_t i = size_t(firstInsurerRow(kind)) - 1; i < rows.size(); ++i) {
    StatementRow& r = rows[i];
    // The unidentified row keeps its code and name, as -1 is no insurer number to look up. A code
    // "0312" becomes "03" and takes the name of insurer 3; sub-rows keep their full codes.
    if (r.code == "-1") continue;
    const std::string two = r.code.substr(0, 2);
    r.smoName = su::SEEKSMO(int(plat::parseNumber(two)));
    r.code = two;
  }
}

StatementParts FSPRAVKA(StatementParts& parts, const StatementArgs& args, StatementParts* ident) {
  if (parts.size() < 2) parts.resize(2);
  EngineRun e(args, parts, ident);
  prepare(e);
  std::vector<int> codes{args.mo};
  for (const MoMerge& m : moMerges())
    if (m.host == args.mo && m.covers(e.p)) codes.push_back(m.absorbed);
  for (int code : codes) readCode(e, code);
  // Reading leaves the last absorbed code and its F in the run, so both are set back to the
  // statement's MO before finishing. From 2013 attachment mode 1 finishes with F off, although the
  // reading used the real value.
  e.code = args.mo;
  e.F = rc::DEFMASTER(args.mo, e.p, args.kind);
  if (e.year >= 2013 && args.attachMode == 1) e.F = false;
  if (args.channel == kMainChannel) {
    // These two fills must precede `finishParts`, which sorts the rows, completes the columns and
    // may shorten the contract codes.
    if (args.pass == 1 && args.attachMode != 4 && args.volumeMode != 1 && args.volumeMode != 3 && args.paidBy != 8)
      FILLSUMSMO(e);
    if (args.pass == 1 && args.attachMode != 3 && e.p >= su::CBEGATTACH && e.p <= su::CENDATTACH)
      FILLEXPERTIZ(e);
    finishParts(e);
  } else if (args.channel == kProgrammeChannel) {
    PSPRMDR(e);
  } else {
    PSPROKF(parts, args.kind);
  }
  if (!args.mergeContracts) return parts;
  StatementParts merged;
  // Form 9 passes the caller's own template width, so the extension cells appended by
  // `engineTemplate` stay out of its merge.
  const int width = args.form == 9 ? args.templ.width() : e.templ.width();
  PWORK9_M(args.kind, parts, merged, e.templ, width, args.attachMode, args.subset);
  // Callers can index both parts even when the merge produced fewer. The merged parts are a
  // separate result; `parts` itself keeps its rows unmerged.
  if (merged.size() < 2) merged.resize(2);
  return merged;
}

}  // namespace rp
