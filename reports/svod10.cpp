// reports/svod10.cpp: the consolidated payment statement: questions, title, MO lists, the loops
// over MOs, months, kinds, subsets, channels and passes, the month and period sums and the debt
// carry; registered for mode 10 of the report dialog.
#include "reports/svod10.hpp"

#include <algorithm>

#include "framework/desktop.hpp"
#include "framework/msgbox.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/moattr.hpp"
#include "recvcore/checkfn.hpp"
#include "reports/dispatch.hpp"
#include "reports/shared.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "startup/standins.hpp"
#include "startup/yearutil.hpp"

// Builds the consolidated payment statement and registers it as report mode 10. SVOD10 asks the
// questions, then takes the MOs of each territory through moPeriod, which loops over months,
// engine kinds and financing subsets. engineKindMonth runs the engine per channel and pass,
// mapMonth brings its rows into the consolidated layout, and PWORK10_M adds the month to the
// period. One Run carries the answers, the method cache and the output, so the questions must be
// settled before the loops start. Results travel as three parts, the third made from the first
// two; an empty third part means no data.
RVMO_REPORT_UNIT(svod10)
RVMO_REGISTER_REPORT(10, [](const rp::DialogValues& v) { rp::SVOD10(rp::svod10Args(v)); });

namespace rp {

namespace db = plat::db;
namespace con = plat::con;
using namespace plat::text::literals;

namespace {

std::string S(std::string_view v) { return std::string(v); }
std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
// Zero-pads the month so that the strings compare in date order: 2024 and 4 give "202404", which
// sorts before "202411", whereas "20244" would sort after it.
std::string ym(int year, int month) {
  std::string m = std::to_string(month);
  return std::to_string(year) + (m.size() < 2 ? "0" + m : m);
}
// True only for the first button; whatever else PMSG returns counts as a refusal.
bool yesNo(const std::string& text, int start = 2) { return fw::PMSG(text, "~Да|~Нет "_cp, start, start) == 1; }

}  // namespace

Svod10Args svod10Args(const DialogValues& v) {
  Svod10Args a;
  a.period = v.kvart;
  a.scope = v.typ;
  a.kind = v.vid;
  a.source = v.vidoth;
  a.selection = v.vidrazr;
  a.attachMode = v.vidatt;
  a.surcharge = v.doplnoiden;
  a.mergeContracts = v.alldogsmo;
  a.paidBy = v.vidtar;
  a.volumeMode = v.vidmz;
  a.fundHolders = v.vidmo;
  a.userSubset = v.vidstac;
  return a;
}

// ---- widths and lists ----------------------------------------------------------------------------

int consolidatedWidth(int engineKind, int subset, int paidBy, int year) {
  // paidBy 2 shortens only the polyclinic and general hospital layouts. For results that mapMonth
  // copies unmapped, this number still goes to PWORK10_M as the width of the engine's own rows, so
  // it has to agree with them.
  const bool programme = paidBy == 2;
  switch (engineKind) {
    case kPolyclinic: return programme ? 23 : 72;
    case kHospital:
      // Tested before the single subsets: 3 and 9 get widths of their own only where generalSubset
      // does not claim them, and what remains takes 15.
      if (generalSubset(subset)) return programme ? 26 : 46;
      if (subset == 3) return 22;
      if (subset == 9) return 8;
      return 15;
    case kParaclinic:
      if (year < 2020) return 4;
      return subset == 3 ? 14 : 23;
    default: return 13;
  }
}

// Row width for kinds 10 and 14. For kind 10 the paidBy test comes first, so 2 gives 25 whatever
// the year; otherwise 2014 gives 29 and 2015 gives 34. The year plays no part for kind 14.
int allKindsWidth(int statementKind, int userSubset, int paidBy, int year) {
  if (statementKind == 10) return paidBy == 2 ? 25 : year < 2015 ? 29 : 34;
  return userSubset == 3 ? 21 : 36;
}

// Number of cells that layoutRow appends after the base width, none before 2015. A polyclinic row
// of 2016 with paidBy 1 has 72 cells extended by 10. A general hospital subset returns 2 before
// the 2025 rule for subset 3 is looked at.
int consolidatedExtension(int statementKind, int engineKind, int subset, int userSubset, int year) {
  if (year < 2015) return 0;
  if (engineKind == kPolyclinic) return 10;
  if (engineKind == kHospital && generalSubset(subset)) return 2;
  if (engineKind == kHospital && year >= 2025 && statementKind == 14 && userSubset == 3 && subset == 3) return 5;
  return 0;
}

// Kinds 10 and 14 are put together from several engine kinds; any other kind is its own single
// one. Kind 14 in 2016 with user subset 0 gives polyclinic, hospital and ambulance, and with user
// subset 3 the ambulance drops out.
std::vector<int> engineKinds(int statementKind, int userSubset, int year) {
  if (statementKind != 10 && statementKind != 14) return {statementKind};
  std::vector<int> k{kPolyclinic, kHospital};
  if (year >= 2013 && !(statementKind == 14 && userSubset == 3)) k.push_back(kAmbulance);
  return k;
}

// Chooses the subsets for which the engine runs one after another. The list is never empty, since
// moPeriod would then skip the kind; {0} still makes one run. Hospital under kind 14 with user
// subset 4 gives 1, 7, 9 in 2016 and 1, 2 in 2017.
std::vector<int> financingSubsets(int statementKind, int engineKind, int userSubset, int year) {
  auto kind10 = [&]() -> std::vector<int> {
    if (year <= 2015) return {1, 2, 3, 6};
    if (year == 2016) return {1, 7, 3, 9};
    return {1, 2, 3};
  };
  if (engineKind == kHospital && statementKind == 10) return kind10();
  if (engineKind == kHospital && statementKind == 14) {
    switch (userSubset) {
      case 0: return kind10();
      case 1: return {1};
      case 3: return {3};
      case 4:
        if (year <= 2015) return {1, 2, 6};
        if (year == 2016) return {1, 7, 9};
        return {1, 2};
      default: return {0};
    }
  }
  if (engineKind == kPolyclinic && statementKind == 14 && userSubset == 3) return {3};
  // Single-kind statements hand the user's subset straight to the engine, but only from 2014 for
  // kind 2, 2015 for kind 1 and 2020 for kind 3; earlier years run with 0.
  if (year >= 2014 && (statementKind == 2 || (statementKind == 1 && year >= 2015) ||
                       (statementKind == 3 && year >= 2020)))
    return {userSubset};
  return {0};
}

// From 2013 paidBy no longer splits the work and a single main-channel run is made. Before that
// each listed channel is a separate engine run whose rows go to the same month parts.
std::vector<int> channels(int paidBy, int year) {
  if (year >= 2013) return {kMainChannel};
  switch (paidBy) {
    case 2: return {kProgrammeChannel};
    case 3: return {kMainChannel, kProgrammeChannel};
    case 4: return {kMainChannel, kSingleChannel};
    case 5: return {kMainChannel, kProgrammeChannel, kSingleChannel};
    default: return {kMainChannel};
  }
}

// ---- the additional-financing rule --------------------------------------------------------------------

namespace {

// One row of the rule table: an inclusive span of years and its test. The test is a plain function
// pointer, so the lambdas in the table cannot capture and must take all they need from the input.
struct YearRule {
  int from, to;  // working years
  bool (*due)(const AdditionalRuleInput& in);
};

bool hospitalGroup(int k) { return k == 2 || k == 10 || k == 14; }
bool polyclinicGroup(int k) { return k == 1 || k == 10 || k == 14; }
bool paraclinicGroup(int k) { return k == 1 || k == 2 || k == 14; }
bool in(int v, std::initializer_list<int> l) { return std::find(l.begin(), l.end(), v) != l.end(); }
// With scope 2 the search is skipped and counts as successful, so the month and subset tests alone
// decide. For other scopes an unset callback counts as nothing found.
bool found(const AdditionalRuleInput& in, int type, int from, int to, std::vector<int> types) {
  return in.scope == 2 || (in.found && in.found(10, type, from, to, types));
}

// The years' rules, in the order of the years.
const std::vector<YearRule>& additionalRules() {
  static const std::vector<YearRule> rules = {
      {2015, 2015,
       [](const AdditionalRuleInput& x) {
         return x.lastMonth >= 11 && hospitalGroup(x.kind) && x.userSubset != 3 && x.paidBy != 8;
       }},
      {2016, 2016,
       [](const AdditionalRuleInput& x) {
         // October opens the question for subsets 0, 1, 4 and 5 only, November for all but 8 and
         // 9: subset 3 is refused with last month 10 and admitted with 11.
         return hospitalGroup(x.kind) && ((x.lastMonth == 10 && in(x.userSubset, {0, 1, 4, 5})) ||
                                          (x.lastMonth >= 11 && !in(x.userSubset, {8, 9})));
       }},
      {2017, 2017,
       [](const AdditionalRuleInput& x) {
         // The opening month depends on the subset: April for 0, 1 and 4, August for all but 2,
         // October for all. The last-month test also keeps the search window from running
         // backwards: a period of 1 to 9 is searched from 4 to 9.
         const bool h = hospitalGroup(x.kind) &&
                        (x.lastMonth >= 10 || (x.lastMonth >= 8 && x.userSubset != 2) ||
                         (x.lastMonth >= 4 && in(x.userSubset, {0, 1, 4}))) &&
                        found(x, 2, std::max(4, x.firstMonth), x.lastMonth, {5, 14});
         const bool p = polyclinicGroup(x.kind) && x.lastMonth >= 10 && in(x.userSubset, {0, 1, 4}) &&
                        found(x, 1, std::max(10, x.firstMonth), x.lastMonth, {1, 2});
         return h || p;
       }},
      {2018, 2018,
       [](const AdditionalRuleInput& x) {
         const bool h = hospitalGroup(x.kind) && (x.lastMonth >= 6 || in(x.userSubset, {0, 1, 4})) &&
                        found(x, 2, x.firstMonth, x.lastMonth, {5, 14});
         // Only February to April count here, so the period must touch them and the search is cut
         // to the overlap: 3 to 12 is searched as 3 to 4.
         const bool p = polyclinicGroup(x.kind) && x.firstMonth <= 4 && x.lastMonth >= 2 &&
                        in(x.userSubset, {0, 1, 4}) &&
                        found(x, 1, std::max(2, x.firstMonth), std::min(4, x.lastMonth), {1, 2});
         return h || p;
       }},
      {2019, 2019,
       [](const AdditionalRuleInput& x) {
         return hospitalGroup(x.kind) && (x.lastMonth >= 6 || in(x.userSubset, {0, 1, 4})) &&
                found(x, 2, x.firstMonth, x.lastMonth, {5, 14});
       }},
      {2020, 2020,
       [](const AdditionalRuleInput& x) {
         const bool h = hospitalGroup(x.kind) && (x.lastMonth >= 8 || in(x.userSubset, {0, 1, 4})) &&
                        found(x, 2, x.firstMonth, x.lastMonth, {5, 14});
         const bool r = paraclinicGroup(x.kind) && x.paraclinic && x.lastMonth >= 4 && in(x.userSubset, {0, 3}) &&
                        found(x, 3, std::max(4, x.firstMonth), x.lastMonth, {10});
         const bool p = polyclinicGroup(x.kind) && x.lastMonth >= 11 && in(x.userSubset, {0, 3}) &&
                        found(x, 1, std::max(11, x.firstMonth), x.lastMonth, {7});
         return h || r || p;
       }},
      {2021, 9999,
       [](const AdditionalRuleInput& x) {
         const bool h = hospitalGroup(x.kind) &&
                        ((x.scope == 2 && (x.year < 2023 || in(x.userSubset, {0, 2, 3}))) ||
                         found(x, 2, x.firstMonth, x.lastMonth, {5, 14}));
         const bool r = paraclinicGroup(x.kind) && x.paraclinic && in(x.userSubset, {0, 3}) &&
                        found(x, 3, x.firstMonth, x.lastMonth, {10});
         // The types widen with time: 7 alone in 2021, 7 and 6 from 2022, and 1 as well once the
         // period ends in April 2024 or later. A period ending in March 2024 gives "202403" and
         // stays with two.
         std::vector<int> types{7};
         if (ym(x.year, x.lastMonth) >= "202404") types = {7, 6, 1};
         else if (x.year > 2021) types = {7, 6};
         const bool late2024 = x.year == 2024 && x.lastMonth >= 11;
         const bool p = polyclinicGroup(x.kind) &&
                        (in(x.userSubset, {0, 3}) || ((x.year == 2023 || late2024) && in(x.userSubset, {1, 4}))) &&
                        found(x, 1, x.firstMonth, x.lastMonth, types);
         // Calls the callback directly because `found` is tied to form 10 and this search is for
         // form 6; the scope 2 shortcut and the test for an unset callback are therefore repeated.
         const bool a = late2024 && in(x.kind, {4, 10, 14}) &&
                        (x.scope == 2 || (x.found && x.found(6, 4, x.firstMonth, x.lastMonth, {20})));
         return h || r || p || a;
       }},
  };
  return rules;
}

}  // namespace

// The first row whose span covers the year decides alone, even when it answers no. Years before
// 2015 match no row and get false.
bool additionalQuestionDue(const AdditionalRuleInput& in) {
  for (const YearRule& r : additionalRules())
    if (in.year >= r.from && in.year <= r.to) return r.due(in);
  return false;
}

// The wording turns round between modes because the questions do. With mode 2 a yes to "Исключить"
// clears `repeat` and yields "исключены"; with mode 1 a yes to "Учитывать" clears it too and
// yields "учтены".
std::string repeatClause(int volumeMode, bool repeat) {
  const std::string_view word = volumeMode == 2 ? (repeat ? "включены"_cp : "исключены"_cp)
                                                : (repeat ? "не учтены"_cp : "учтены"_cp);
  return "(" + S(word) +
         S(" повторно поданные объемы МП, снятые ранее с оплаты по причине превышения МЗ)"_cp);
}

// ---- the statement ----------------------------------------------------------------------------------------

namespace {

// Everything the loops share.
struct Run {
  Svod10Args a;
  int year = 0, first = 1, last = 1;
  // These defaults stand whenever askQuestions does not reach the matching question.
  bool disclose = true, paraclinic = true, additional = false, repeat = true;
  // 0 stands for all insurers, and engineKindMonth then leaves out the filter.
  int insurer = 0;
  std::string title;
  // One cache for the whole statement; each engine call gets a pointer to it, so it has to live as
  // long as the loops.
  MethodCache methods;
  StatementOutput out;
};

db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }

// The hooks that the column rules of the kind need.
bool kindAvailable(const Svod10Args& a, int year) {
  // SVOD10 checks this before the first question, so the user is not led through the dialogs
  // towards a statement that cannot be filled.
  const StatementHooks& h = statementHooks();
  // The older years' finishing of polyclinic and hospital parts.
  if (year < 2013 && a.kind != kParaclinic && a.kind != kAmbulance &&
      !(h.FMETODIKA && h.PMETOD2013 && h.PFILLIDENT))
    return false;
  switch (a.kind) {
    case kAmbulance: return true;
    case kPolyclinic: return h.polyclinicRow && h.PFILLMASPOL;
    case kHospital: return h.hospitalRow && h.PFILLMASSTAC;
    case kParaclinic: return bool(h.PSPRAVPAR);
    // Kinds 10 and 14 run both the polyclinic and the hospital engine and then merge them, hence
    // the hooks of both and the merging one.
    default: return h.polyclinicRow && h.PFILLMASPOL && h.hospitalRow && h.PFILLMASSTAC && h.PFILLMASALL;
  }
}

// A zero row of a consolidated layout.
StatementRow layoutRow(int n, int extension) {
  StatementRow r = FMASNULL(n);
  r.extend(extension);
  return r;
}

// The consolidated row of `code` in a month part (from row 2), added when missing.
StatementRow& rowOf(StatementPart& part, const StatementRow& engine, int n, int ext, const std::string& mo,
                    const std::string& territory) {
  // Row 0 is the total and stays out of the search, so callers must have placed it first;
  // otherwise the added row would land at 0 and not be found again. Use the returned reference
  // before adding another row to the part, since growth can move the rows.
  for (size_t i = 1; i < part.size(); ++i)
    if (part[i].code == engine.code) return part[i];
  StatementRow r = layoutRow(n, ext);
  r.name = mo;
  r.territory = territory;
  r.smoName = engine.smoName;
  r.code = engine.code;
  part.push_back(std::move(r));
  return part.back();
}

// Step 6: the engine's month result into the month parts of the consolidated layout.
void mapMonth(const Run& run, int ek, int subset, int channel, const StatementParts& result,
              StatementParts& month, int n, int ext, const std::string& mo, const std::string& territory,
              int monthNo) {
  const StatementHooks& h = statementHooks();
  // Only these results change layout through a hook; the others keep the engine's rows, with names
  // and territory rewritten.
  const bool general = ek == kPolyclinic || (ek == kHospital && generalSubset(subset));
  for (size_t p = 0; p < 2 && p < result.size(); ++p) {
    const StatementPart& src = result[p];
    if (src.empty()) continue;
    StatementPart& dst = month[p];
    if (!general) {
      dst = src;
      for (StatementRow& r : dst) {
        // The total row and rows without a code take the MO's name; coded rows keep their own.
        r.name = r.code.empty() || &r == &dst[0] ? mo : r.name;
        r.territory = territory;
      }
      dst[0].name = mo;
      continue;
    }
    const auto& map = ek == kPolyclinic ? h.PFILLMASPOL : h.PFILLMASSTAC;
    if (!map) continue;
    MapCall call{run.a.kind, ek, subset, run.a.userSubset, int(p) + 1, run.a.attachMode, run.year, monthNo,
                 run.paraclinic, run.additional, channel, run.a.paidBy};
    // The total is made by the first channel that has data; a later channel maps into the rows
    // already there.
    if (dst.empty()) {
      StatementRow total = layoutRow(n, ext);
      total.name = mo;
      total.territory = territory;
      dst.push_back(std::move(total));
    }
    map(src[0], dst[0], call);
    // firstInsurerRow counts rows from 1 and the vector from 0, so row 3 would be index 2. Rows
    // between the total and that row are not carried over.
    for (size_t i = size_t(firstInsurerRow(ek)) - 1; i < src.size(); ++i) {
      StatementRow& t = rowOf(dst, src[i], n, ext, mo, territory);
      map(src[i], t, call);
      // Only part 2 under attachment modes 2 and 4 keeps executor rows, matched by `executor`
      // inside their insurer's row.
      if (p == 1 && (run.a.attachMode == 2 || run.a.attachMode == 4)) {
        for (const StatementRow& s : src[i].subRows) {
          auto it = std::find_if(t.subRows.begin(), t.subRows.end(),
                                 [&](const StatementRow& x) { return x.executor == s.executor; });
          if (it == t.subRows.end()) {
            StatementRow r = layoutRow(n, ext);
            r.name = s.name;
            r.executor = s.executor;
            t.subRows.push_back(std::move(r));
            // The iterator is taken afresh because push_back may have moved the elements.
            it = t.subRows.end() - 1;
          }
          map(s, *it, call);
        }
      }
    }
  }
}

// Step 9: a month part of an engine kind into the all-kinds month parts.
void mapAllKinds(const Run& run, int ek, int subset, const StatementParts& month, StatementParts& all, int n,
                 int ext, const std::string& mo, const std::string& territory, int monthNo) {
  const auto& map = statementHooks().PFILLMASALL;
  if (!map) return;
  // Kind 10 gathers part 3 alone, kind 14 all three. `p` counts from 1 because the hook receives
  // it as the part number, hence the p - 1 in the indexes.
  const int from = run.a.kind == 10 ? 3 : 1;
  for (int p = from; p <= 3; ++p) {
    const StatementPart& src = month[size_t(p - 1)];
    if (src.empty()) continue;
    StatementPart& dst = all[size_t(p - 1)];
    MapCall call{run.a.kind, ek, subset, run.a.userSubset, p, run.a.attachMode, run.year, monthNo,
                 run.paraclinic, run.additional, kMainChannel, run.a.paidBy};
    // moPeriod passes the same target for each engine kind and subset of the month, so an insurer
    // code met under polyclinic and again under hospital ends up in one row.
    if (dst.empty()) {
      StatementRow total = layoutRow(n, ext);
      total.name = mo;
      total.territory = territory;
      dst.push_back(std::move(total));
    }
    map(src[0], dst[0], call);
    for (size_t i = 1; i < src.size(); ++i) {
      StatementRow& t = rowOf(dst, src[i], n, ext, mo, territory);
      map(src[i], t, call);
      if (p == 2 && run.a.attachMode == 2) {
        for (const StatementRow& s : src[i].subRows) {
          auto it = std::find_if(t.subRows.begin(), t.subRows.end(),
                                 [&](const StatementRow& x) { return x.executor == s.executor; });
          if (it == t.subRows.end()) {
            StatementRow r = layoutRow(n, ext);
            r.name = s.name;
            r.executor = s.executor;
            t.subRows.push_back(std::move(r));
            it = t.subRows.end() - 1;
          }
          map(s, *it, call);
        }
      }
    }
    FSORTSMOFIN(dst, 2, run.year);
  }
}

// Steps 1 to 9 of one month of one MO for one engine kind: → its month parts (three).
StatementParts engineKindMonth(Run& run, int ek, int subset, int mo, const std::string& name,
                               const std::string& territory, int month) {
  const int n = consolidatedWidth(ek, subset, run.a.paidBy, run.year);
  const int ext = consolidatedExtension(run.a.kind, ek, subset, run.a.userSubset, run.year);
  StatementParts parts(3);
  for (int channel : channels(run.a.paidBy, run.year)) {
    // The test does not depend on the channel, so an MO absorbed in this month skips the engine
    // altogether and its first two parts stay empty.
    if (absorbedInMonth(mo, ym(run.year, month))) continue;
    StatementArgs args;
    args.kind = ek;
    args.source = run.a.source;
    args.mo = mo;
    args.moName = name;
    args.territory = territory;
    // The engine works in a width of its own, chosen by channel, and not in `n`; the change to the
    // consolidated layout comes only in mapMonth.
    args.templ = FMASNULL(engineWidth(channel, ek, subset, run.year));
    args.month = month;
    args.attachMode = run.a.attachMode;
    args.surcharge = run.a.surcharge;
    args.methods = &run.methods;
    args.mergeContracts = run.a.mergeContracts;
    args.form = 10;
    args.channel = channel;
    args.paidBy = run.a.paidBy;
    args.volumeMode = run.a.volumeMode;
    args.fundHolders = run.a.fundHolders;
    args.disclose = run.disclose;
    args.subset = subset;
    args.statementKind = run.a.kind;
    args.userSubset = run.a.userSubset;
    args.paraclinic = run.paraclinic;
    args.additional = run.additional;
    args.repeat = run.repeat;
    args.firstMonth = run.first;
    args.lastMonth = run.last;
    args.identify = settings().lident;
    // Takes the filled `args`, so the fields above must be set first. The width of this template
    // governs the merging below.
    const StatementRow templ = engineTemplate(args, run.year);
    const int width = templ.width();
    StatementParts ident, result;
    std::vector<int> passes;
    if (run.a.source == 1 || run.a.source == 3) passes.push_back(1);
    // Source 3 makes both passes, 1 and 2 a single one. Pass 2 is bound to the main channel, so it
    // runs at most once a month even when several channels are looped over.
    if ((run.a.source == 2 || run.a.source == 3) && channel == kMainChannel) passes.push_back(2);
    for (int pass : passes) {
      args.pass = pass;
      // Each pass starts from fresh parts, while `ident` and `result` live outside the loop and
      // gather over both passes.
      StatementParts filled(2);
      const StatementParts r = FSPRAVKA(filled, args, &ident);
      if (std::any_of(r.begin(), r.end(), [](const StatementPart& p) { return !p.empty(); }))
        PWORK9_M(ek, r, result, templ, width, run.a.attachMode, subset);
    }
    // Handled after the passes because both write to `ident`. PWORK9_IDENT works on it first, and
    // then it is merged into `result` like the outcome of an ordinary pass.
    if (std::any_of(ident.begin(), ident.end(), [](const StatementPart& p) { return !p.empty(); })) {
      PWORK9_IDENT(ek, ident, templ, width, run.a.attachMode);
      PWORK9_M(ek, ident, result, templ, width, run.a.attachMode, subset);
    }
    // Without any data `result` is still empty here; the resize gives the following steps both
    // parts to index.
    if (result.size() < 2) result.resize(2);
    // The filter works on engine rows and so has to come before mapMonth changes their layout.
    if (run.insurer != 0) keepInsurer(result, run.insurer, ek);
    mapMonth(run, ek, subset, channel, result, parts, n, ext, name, territory, month);
  }
  // Made only after the last channel has been mapped, because it is drawn from the finished first
  // two parts.
  parts[2] = unionPart(parts, name, territory);
  // The fund-holder debt is worked out on part 3 alone, in two steps whose order matters as both
  // change the same rows. Parts 1 and 2 get no debt: their kFinal simply repeats kToPay, so 100 to
  // pay stays 100 in the end.
  if (run.year >= 2013 && ek == kPolyclinic && run.a.attachMode == 2 && run.a.source != 2 && subset == 0 &&
      run.a.paidBy != 8 && run.a.volumeMode != 1 && !parts[2].empty()) {
    monthFundHolderDebt(parts[2], n);
    PDOLG_FD(parts[2], n, month, run.year);
    for (int p = 0; p < 2; ++p)
      for (StatementRow& r : parts[size_t(p)]) r[pol::kFinal] = r[pol::kToPay];
  }
  return parts;
}

// One MO over the months of the period: → its period parts (empty when it has no data).
StatementParts moPeriod(Run& run, int mo, const std::string& name, const std::string& territory) {
  con::Console& c = con::console();
  c.writeLine(plat::substr(name, 1, 48));
  const bool allKinds = run.a.kind == 10 || run.a.kind == 14;
  const int nAll = allKindsWidth(run.a.kind, run.a.userSubset, run.a.paidBy, run.year);
  // Only kind 14 from 2015 has extra cells here; this is separate from the extension of the single
  // kinds.
  const int extAll = run.a.kind == 14 && run.year >= 2015 ? 3 : 0;
  StatementParts period(3);
  bool firstDone = false;
  int layoutN = 0;
  for (int month = run.first; month <= run.last; ++month) {
    c.writeLine(rc::NTOCMONTH(month));
    StatementParts monthParts(3);
    for (int ek : engineKinds(run.a.kind, run.a.userSubset, run.year)) {
      for (int subset : financingSubsets(run.a.kind, ek, run.a.userSubset, run.year)) {
        StatementParts kindParts = engineKindMonth(run, ek, subset, mo, name, territory, month);
        if (allKinds) {
          mapAllKinds(run, ek, subset, kindParts, monthParts, nAll, extAll, name, territory, month);
        } else {
          // Replacing is enough: for kinds other than 10 and 14 both lists hold exactly one entry,
          // so this runs once a month and overwrites nothing.
          monthParts = std::move(kindParts);
          layoutN = consolidatedWidth(ek, subset, run.a.paidBy, run.year);
        }
      }
    }
    if (allKinds) {
      layoutN = nAll;
      if (run.a.kind == 14 && run.year >= 2015 && run.year <= 2019 && run.a.attachMode == 2 && run.paraclinic)
        PDOLG_PAR(monthParts[2], run.year);
    }
    // A month without data is passed over whole and leaves `firstDone` alone. If January is empty,
    // February is therefore treated as the first month by the carry below.
    if (monthParts[2].empty()) continue;
    PWORK10_M(monthParts, period, layoutN, run.a.attachMode);
    // Runs after PWORK10_M, since it corrects period parts that already include this month. The
    // two flags tell it whether this is the first month with data and whether it is the last of
    // the period.
    if (run.year >= 2013 && (run.a.kind == 1 || allKinds) && run.a.attachMode == 2 && run.a.volumeMode != 1)
      carryDebt(run.a.kind, monthParts[2], period, layoutN, !firstDone, month == run.last, month, run.year);
    if (run.a.kind == 14 && run.year >= 2015 && run.year <= 2019 && run.a.attachMode == 2 && run.paraclinic) {
      DebtCells par{29, 32, 0, 0, 0};
      StatementPart& p3 = period[2];
      if (firstDone) {
        // Starts with the second month that has data, since before it there is no earlier value to
        // replace. Rows are paired by insurer code from index 1, past the total.
        for (size_t i = 1; i < p3.size(); ++i)
          for (size_t j = 1; j < monthParts[2].size(); ++j)
            if (monthParts[2][j].code == p3[i].code) {
              // Takes the old T out of P and puts this month's T in: P 100, T 30 and a month T of
              // 45 give P 115 and T 45. P must be set before T is overwritten, or the two terms
              // would cancel out.
              p3[i][par.P] = p3[i][par.P] - p3[i][par.T] + monthParts[2][j][par.T];
              p3[i][par.T] = monthParts[2][j][par.T];
            }
      }
      // In the last month part 1 takes P from the finished rows of part 3 by code. The copy has to
      // precede PDOLG_PAR, which then works on these values.
      if (month == run.last && !period[0].empty()) {
        for (size_t i = 1; i < period[0].size(); ++i)
          for (size_t j = 1; j < p3.size(); ++j)
            if (p3[j].code == period[0][i].code) period[0][i][par.P] = p3[j][par.P];
        PDOLG_PAR(period[0], run.year);
      }
    }
    firstDone = true;
  }
  // Sorted once after the last month, because PWORK10_M can still add insurers until then.
  for (StatementPart& p : period) FSORTSMOFIN(p, 2, run.year);
  // The size stays at three even without data, as the caller tests index 2 without checking the
  // length.
  if (period[2].empty()) period.assign(3, StatementPart{});
  // Writes to the newest MO entry, so SVOD10 must have pushed that entry before calling.
  run.out.mos.back().n = layoutN;
  return period;
}

// Esc waiting in the keyboard: two tones and the question; true stops the statement.
bool stopAsked() {
  // Another key is left in the buffer. A waiting Esc is taken out before the question opens, so
  // that the dialog does not receive it as its answer.
  con::Keyboard& k = con::console().keyboard();
  if (k.peek() != con::K_ESC) return false;
  k.poll();
  fw::refusalSound();
  // The buttons stand the other way round than in yesNo, so "Да" is 2 here.
  return fw::PMSG("Соообщение|Прервать формирование отчета ?"_cp, "~Нет|~Да "_cp, 2, 1) == 2;
}

// The MO list of a territory (scope 0: the current MO's leaves), sorted by upper-cased name.
MoList moList(const Run& run, int territory, int currentMo) {
  MoList list;
  const int kindForTest = run.a.kind;
  GODOWN3(str(run.a.scope == 0 ? currentMo : territory, 4), list, "VED", "OTHER", run.a.selection, "PAR", "TARPF",
          kindForTest, "SUMSMO");
  // Upper-casing makes the order ignore case, and the stable sort keeps MOs of equal name in the
  // order GODOWN3 delivered.
  std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) {
    return plat::text::upper(x.second) < plat::text::upper(y.second);
  });
  return list;
}

// "All insurers?"; "Нет" opens the insurer picker. False when no insurer was chosen.
bool chooseInsurer(Run& run) {
  if (yesNo(S("Запрос|Посмотрим Сводную справку по ВСЕМ СМО?"_cp), 1)) {
    run.insurer = 0;
    return true;
  }
  // A 0 from the picker must end the statement: kept in run.insurer, it would be read as all
  // insurers.
  run.insurer = GETSMO(0);
  return run.insurer != 0;
}

// The questions 1 to 6 and the title; false stops the statement.
bool askQuestions(Run& run) {
  const Svod10Args& a = run.a;
  const int y = run.year;
  const std::string lastYm = ym(y, run.last), firstYm = ym(y, run.first);
  // 1. Captions.
  if (lastYm >= "201505" && y <= 2019 && a.kind == 14 && a.attachMode == 2) {
    run.out.cmoFd = S("МО-ФД (МО-Заказчик)"_cp);
    run.out.cmoIsp = S("МО-Исп для МО-ФД(МО-Зак)"_cp);
  } else {
    run.out.cmoFd = S("МО-Фондодержатель"_cp);
    run.out.cmoIsp = a.attachMode == 2 ? S("МО-Исполнители для МО-ФД"_cp) : S("МО-Исполнитель"_cp);
  }
  // 2. Executors and paraclinic.
  run.disclose = y < 2013;
  // From 2013 executors are disclosed only on a yes, and that is asked only for the current MO
  // (scope 0) with attachment mode 2. A refusal on paraclinic clears the flag that the
  // additional-financing rule and the engine both read.
  if (y >= 2013 && ((((a.kind == 1 || a.kind == 14) && (a.attachMode == 2 || y >= 2020))) ||
                    (a.kind == 2 && lastYm >= "202004"))) {
    if (a.scope == 0 && a.attachMode == 2)
      run.disclose = yesNo(S("Запрос|Данные по МО-Исполнителям расскрывать?"_cp));
    if (a.kind == 14 || (a.kind == 1 && y >= 2020) || (a.kind == 2 && (a.userSubset == 0 || a.userSubset == 3))) {
      const std::string what = y >= 2020 ? S("параклинике"_cp) : S("КТ, МРТ"_cp);
      if (!yesNo(S("Запрос|Данные по "_cp) + what + S(" включать в Справку?"_cp))) run.paraclinic = false;
    }
  }
  // These kinds get no paraclinic question in 2020 and later, so the default true has to be
  // cleared here, before the flag is copied into the rule's input.
  if (y >= 2020 && ((a.kind == 2 && a.userSubset != 0 && a.userSubset != 3) || a.kind == 4 || a.kind == 10))
    run.paraclinic = false;
  // 3. Additional financing.
  const bool ffoms = y == 2023 || (y == 2024 && run.last >= 11);
  // Filled only now because it copies run.paraclinic as the questions above left it. The callback
  // lets the rule search the data only when its month and subset tests have passed.
  AdditionalRuleInput in{y, a.kind, a.scope, run.first, run.last, a.userSubset, a.paidBy, run.paraclinic, {}};
  in.found = [&](int form, int type, int from, int to, const std::vector<int>& types) {
    return FVIEWDLO17(form, a.scope, type, from, to, types, a.userSubset);
  };
  if (additionalQuestionDue(in)) {
    // In 2023 the data is included without a question once the rule says it is due. When it is not
    // due, `additional` keeps its false.
    if (y == 2023) {
      run.additional = true;
    } else if (y == 2015) {
      run.additional = yesNo(S("Запрос|Включать в справку доп.лек.обеспечение за счет средств НСЗ ФФОМС ?"_cp));
    } else {
      run.additional = yesNo(S("Запрос|Включать данные о доп.финансировании из средств МБТ субъекта"_cp) +
                             (ffoms ? "/" + S("ФФОМС"_cp) : "") + " ?");
    }
  }
  // 4. Repeated volumes.
  std::string repeated;
  // Mode 1 needs a period of more than one month, mode 2 only one that does not end in January:
  // for March alone, mode 2 asks and mode 1 does not. Without the question the title gets no
  // clause.
  if (((y >= 2016 && a.kind != 3) || y >= 2020) && run.last != 1 &&
      (a.volumeMode == 2 || (a.volumeMode == 1 && run.last > run.first))) {
    const std::string verb = a.volumeMode == 2 ? S("Исключить"_cp) : S("Учитывать"_cp);
    // A yes clears `repeat` under either verb; repeatClause turns it back into the right words.
    if (yesNo(S("Запрос|"_cp) + verb + S(" повторно поданные объемы МП,|снятые ранее с оплаты по причине превышения МЗ?"_cp)))
      run.repeat = false;
    repeated = repeatClause(a.volumeMode, run.repeat);
  }
  // 5. The attachment period.
  if (a.attachMode >= 2 && a.attachMode <= 4 &&
      (firstYm < su::CBEGATTACH || (y < 2013 && firstYm > su::CENDATTACH))) {
    static const std::string_view from2013[] = {"МО всем гражданам (по перс.учету) "_cp,
                                                "МО с учетом МП, оказанной МО-Исполнителями"_cp,
                                                "МО в качестве МО-И гражданам,не прикрепл.к МО-ФД"_cp,
                                                "МО в качестве МО-И гражданам,прикрепл.к МО-ФД"_cp};
    static const std::string_view before2013[] = {"МО всем гражданам (по перс.учету)"_cp,
                                                  "всеми МО области гражданам,прикрепл.к МО-ФД(пилотам)"_cp,
                                                  "МО в качестве МО-И гражданам,прикрепл.к МО-И(не пилотам)"_cp,
                                                  "МО в качестве МО-И гражданам,прикрепл.к МО-ФД(пилотам)"_cp};
    // Modes 2 to 4 pick entries 1 to 3. Both arrays need the same length, or the conditional
    // expression would no longer yield an array of four to index.
    const std::string_view caption = (y >= 2013 ? from2013 : before2013)[a.attachMode - 1];
    fw::PMSG(S("Сообщение| Извините, отчет по мед.услугам, оказанным|"_cp) + S(caption) +
             S("|можно посмотреть только с декабря 2009г. по декабрь 2010г."_cp));
    return false;
  }
  // 6. All insurers or one.
  if (a.scope == 2 && !chooseInsurer(run)) return false;
  // The title.
  TitleCond cond;
  cond.source = a.source;
  cond.attachment = a.attachMode;
  cond.volumes = a.volumeMode;
  cond.fundHolders = a.fundHolders;
  cond.subset = a.userSubset;
  // Scope 2 is titled with scope 1 and the code 10, the other scopes with themselves and 9.
  std::string t = " " + PTITLETAR(a.paidBy) + "|" +
                  FTITLE2(a.period, a.scope == 2 ? 1 : a.scope, a.scope == 2 ? 10 : 9, cond);
  if (a.mergeContracts) t += S("|(объединены договора по СМО)"_cp);
  if (run.additional)
    t += y == 2015 ? S(" (включая доп.лек.обеспечению за счет средств НСЗ ФФОМС)"_cp)
                   : S(" (включая доп.фин. из средств МБТ субъекта"_cp) + (ffoms ? "/" + S("ФФОМС"_cp) : "") + ")";
  run.title = t + repeated;
  return true;
}

}  // namespace

// Runs the statement from the questions to the hand-over. Results gather in run.out and reach the
// handOver hook only at the end, so a refused question or a confirmed Esc leaves it uncalled.
void SVOD10(const Svod10Args& args) {
  Run run;
  run.a = args;
  run.year = su::yearutil::workingYear();
  const ReportSettings& st = settings();
  // `last` is held between `first` and 12: settings of 5 and 3 give May to May, and 5 and 14 give
  // May to December.
  run.first = std::max(1, st.nbeg);
  run.last = std::min(12, std::max(run.first, st.nend));
  if (!kindAvailable(args, run.year)) {
    su::reportNotAvailable();
    return;
  }
  // The flags are shared between statements, so they are reset before the title and the loops can
  // touch them.
  captionFlags() = CaptionFlags{};
  db::WorkArea& lpu = area("LPU");
  // Puts LPU back on whichever return is taken; the walk below changes both its order and its
  // record.
  db::PositionGuard keepLpu(lpu);
  // Read before the territory walk moves LPU to other records.
  const int current = int(lpu.get("NPP").number());
  if (!askQuestions(run)) return;
  // The territories of the scope.
  std::vector<std::pair<int, std::string>> territories;
  if (args.scope == 2) {
    lpu.setOrder(2);
    const std::string top = str(0, 4);
    // Top-level rows have parent 0. Order 2 keeps the rows of one parent together, so the walk can
    // stop at the first row with another one.
    for (bool ok = lpu.seekKey(top); ok && !lpu.eof(); lpu.skip()) {
      if (int(lpu.get("NPPPREV").number()) != 0) break;
      territories.push_back({int(lpu.get("NPP").number()), plat::rtrim(lpu.get("NAME").text())});
    }
  } else {
    const su::NamedCode t = su::SEEKTER(current, true);
    territories.push_back({t.code, t.name});
  }
  db::Workspace& ws = su::workspace();
  // Both tables need the order that belongs to this kind of attachment before the engine runs; a
  // table that is not open is passed over.
  const bool before2013Attach = args.attachMode == 2 && run.year < 2013;
  if (db::WorkArea* ved = ws.find("VED")) ved->setOrder(before2013Attach ? 4 : 3);
  if (db::WorkArea* par = ws.find("PAR")) par->setOrder(before2013Attach ? 4 : 1);
  // Copied after askQuestions, which settles the title and the paraclinic flag. The insurer is not
  // final yet, as it may still be chosen inside the loop.
  run.out.title = run.title;
  run.out.statementKind = args.kind;
  run.out.scope = args.scope;
  run.out.userSubset = args.userSubset;
  run.out.selection = args.selection;
  run.out.paidBy = args.paidBy;
  run.out.attachMode = args.attachMode;
  run.out.mergeContracts = args.mergeContracts;
  run.out.paraclinic = run.paraclinic;
  run.out.surcharge = args.surcharge;
  const StatementHooks& h = statementHooks();
  bool firstTerritory = true;
  for (const auto& [terCode, terName] : territories) {
    const MoList mos = moList(run, terCode, current);
    // Asked once, at the first territory, and only if it has several MOs. A single MO is reported
    // for all insurers, unless scope 2 has already had its choice in askQuestions.
    if (firstTerritory && mos.size() > 1 && !chooseInsurer(run)) return;
    firstTerritory = false;
    for (const auto& [mo, name] : mos) {
      // The entry goes in before moPeriod, which stores the layout width in it, and comes out
      // again if the MO has no data.
      run.out.mos.push_back(MoStatement{mo, name, terName, terCode, 0, {}, mos.size() > 1});
      StatementParts period = moPeriod(run, mo, name, terName);
      if (period[2].empty()) {
        run.out.mos.pop_back();
      } else {
        run.out.mos.back().period = std::move(period);
        // Called only after the period has been moved into the entry, so the hook sees the
        // finished MO.
        if (h.moPrintRows) h.moPrintRows(run.out.mos.back());
      }
      // Checked between MOs, so one that has started is always finished first.
      if (stopAsked()) return;
    }
    if (args.scope == 2 && h.territoryDone) h.territoryDone(terCode, terName);
  }
  run.out.insurer = run.insurer;
  if (run.out.mos.empty()) {
    fw::PMSG(S("Сообщение|"_cp) + run.title + S("|Нет данных по выбранным критериям!"_cp));
    return;
  }
  if (h.handOver) h.handOver(run.out);
  else su::reportNotAvailable();
}

}  // namespace rp
