// reports/form6_engine.cpp: the engine of form 6: the questions, the title, the MO list and the
// walk of the year register MO by MO, month by month and place by place, with the row filters,
// the measures of a register row and the per-capita rows of fund-holder MOs.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "checks/tarex.hpp"
#include "framework/msgbox.hpp"
#include "platform/console/console.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/moattr.hpp"
#include "reports/dispatch.hpp"
#include "reports/form6.hpp"
#include "reports/form6_measures.hpp"
#include "reports/shared.hpp"
#include "reports/summary.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/koef.hpp"
#include "startup/lookups.hpp"
#include "startup/workyear.hpp"

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;
using plat::text::FROUND_;

namespace {

// For the areas the form needs open (`VED`, `LPU`). `PAR`, `PCNT` and `SPIMNS` are looked up with
// find() instead and tested for null, so a run goes on when one of them is not open.
db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
int num(const db::WorkArea& a, std::string_view f) { return int(a.get(f).number()); }
// The width is part of the contract: the results are joined into index keys and compared with the
// leading characters of codes, so a changed width makes seeks and prefix tests miss.
std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
std::string S(std::string_view v) { return std::string(v); }
int yearNow() { return int(plat::parseNumber(su::CFILEYEAR)); }
// Six characters, year then month: ym(2023, 4) gives "202304". Because the month is two digits,
// comparing such texts with < or >= orders them by date, which the period tests below rely on.
std::string ym(int year, int m) { return str(year, 4) + (m < 10 ? "0" : "") + std::to_string(m); }
bool has(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }
// An empty text gives a blank, so the letter tests on a purpose fail for it and nothing is read
// past its end.
char first(const std::string& s) { return s.empty() ? ' ' : s[0]; }

// True when the answer is button 1 ("Да"); every other result of the message counts as no.
bool ask(const std::string& question, int start, int esc) {
  return fw::PMSG(question, "~Да|~Нет "_cp, start, esc) == 1;
}

// ---- questions ---------------------------------------------------------------------------------

bool additionalAsked(const DialogValues& v, int year) {
  const ReportSettings& s = settings();
  const int nbeg = s.nbeg, nend = s.nend, sub = v.vidstac, k = v.vid;
  db::WorkArea& lpu = area("LPU");
  // A report of type 1 started on a top record of `LPU` (no parent) takes the presence of such
  // care as given and skips the search for it.
  const bool topAll = !lpu.eof() && num(lpu, "NPPPREV") == 0 && v.typ == 1;
  // Is there care of group `g` in months from..to at one of the places? The cheap conditions on
  // kind, month and subset stand before this call in the expressions below, so && spares the
  // search when they fail.
  auto any = [&](int g, int from, int to, const std::vector<int>& places) {
    return topAll || FVIEWDLO17(6, v.typ, g, from, to, places, sub);
  };
  auto in = [](int x, std::initializer_list<int> l) { return std::find(l.begin(), l.end(), x) != l.end(); };
  // Year and month as one number, so a limit can cross years: April 2024 is 202404, and any month
  // of a later year is above it.
  const int endYm = year * 100 + nend;
  switch (year) {
    case 2015: return k == 2 && nend >= 11 && sub != 3 && v.vidtar != 8;
    case 2016:
      return k == 2 && ((nend == 10 && in(sub, {0, 1, 4, 5})) || (nend >= 11 && sub != 8 && sub != 9));
    case 2017:
      // The later the last month, the more subsets qualify for kind 2: from month 10 all, in
      // months 8 and 9 all but 2, in months 4 to 7 just 0, 1 and 4. The search starts no earlier
      // than month 4 (month 10 for group 1), whatever the report's first month.
      return (k == 2 && (nend >= 10 || (nend >= 8 && sub != 2) || (nend >= 4 && in(sub, {0, 1, 4}))) &&
              any(2, std::max(4, nbeg), nend, {5, 14})) ||
             ((k == 1 || k == 16) && nend >= 10 && in(sub, {0, 1}) && any(1, std::max(10, nbeg), nend, {1, 2}));
    // For group 1 the report has to overlap months 2 to 4, and the search is cut to that overlap:
    // a report of months 1 to 6 is searched in 2 to 4, one of months 3 to 12 in 3 to 4.
    case 2018:
      return (k == 2 && (nend >= 6 || in(sub, {0, 1, 4})) && any(2, nbeg, nend, {5, 14})) ||
             (in(k, {1, 16, 17, 19}) && nend >= 2 && nbeg <= 4 && in(sub, {0, 1}) &&
              any(1, std::max(2, nbeg), std::min(4, nend), {1, 2}));
    case 2019: return k == 2 && (nend >= 6 || in(sub, {0, 1, 4})) && any(2, nbeg, nend, {5, 14});
    case 2020:
      return (k == 2 && (nend >= 8 || in(sub, {0, 1, 4})) && any(2, nbeg, nend, {5, 14})) ||
             (in(k, {1, 16, 18, 19}) && nend >= 11 && in(sub, {0, 3}) && any(1, std::max(11, nbeg), nend, {7}));
    default: break;
  }
  // Years before 2015 have no case above and end here with no question; 2021 and later share the
  // rules below.
  if (year < 2021) return false;
  // From 2023 the top-record shortcut holds for subsets 0, 2 and 3 alone; with another subset the
  // care is really searched for, even from a top record.
  const bool a = (k == 2 || k == 15) &&
                 ((topAll && (year < 2023 || in(sub, {0, 2, 3}))) || FVIEWDLO17(6, v.typ, 2, nbeg, nend, {5, 14}, sub));
  const bool late = endYm >= 202404;
  const bool kindB = in(k, {1, 16, 18, 19}) || (k == 15 && year >= 2022) || (k == 17 && late) ||
                     (k == 17 && year == 2023 && nend >= 11);
  // Subsets 1 and 4 join 0 and 3 just in 2023 and 2024, and there from a last month of 11 on.
  const bool subB = in(sub, {0, 3}) || (in(sub, {1, 4}) && (year == 2023 || year == 2024) && nend >= 11);
  // The places searched widen with the period: 7 in 2021, 7 and 6 from 2022, and 7, 6 and 1 once
  // the last month reaches April 2024.
  const std::vector<int> p = late ? std::vector<int>{7, 6, 1} : year >= 2022 ? std::vector<int>{7, 6} : std::vector<int>{7};
  const bool b = kindB && subB && any(1, nbeg, nend, p);
  const bool c = k == 4 && year == 2024 && nend >= 11 && (v.vidpf == 2 || v.vidpf == 3) && any(4, nbeg, nend, {20});
  return a || b || c;
}

// ---- the run -----------------------------------------------------------------------------------

struct Engine {
  // Both references are borrowed: the dialog values and the run have to outlive the engine.
  // form6Rows keeps all three as locals of one call.
  const DialogValues& v;
  Form6Run& run;
  int year = 0;
  // The highest cell number of a row. It is 0 until form6Title has built the layout, so no row may
  // be made before that: rowFor and the other makers of rows size `cells` from it.
  int n = 0;
  int insurerChosen = 0;  // 0 none
  std::map<int, std::string> tokenCache;
  std::map<std::string, double> koef;  // "nKoef" + place (+ "K"/"D"), by key
  // The list rowFor searches and extends, owned by form6Rows, which has to set it before the first
  // MO is walked.
  std::vector<Form6Row>* current = nullptr;
  std::vector<Form6Row> identRows;  // the identified rows of the open MO (or territory)
  // The open MO and its territory. moByMo sets these before each oneMo call, and new rows take
  // their name and code from them.
  int moCode = 0;
  std::string moName, territoryName;
  int territoryCode = 0;
  // Sum of the pensioners' care that earns the surcharge: zeroed by oneMo, added to by walkPlace,
  // read by closeRows.
  double surchargeBase = 0;

  Engine(const DialogValues& values, Form6Run& r) : v(values), run(r) { year = yearNow(); }

  const std::string& tokens(int speciality) {
    // Each speciality is looked up once a run. The returned reference stays good while more
    // specialities are added, since a std::map does not move its elements; the walks hold it while
    // they test a row.
    auto it = tokenCache.find(speciality);
    if (it == tokenCache.end()) it = tokenCache.emplace(speciality, rc::FSEEKDOC(speciality)).first;
    return it->second;
  }

  // The row of the key in the current list, made with its texts when missing.
  Form6Row& rowFor(const std::string& role, const std::string& roleText, int insurer, const std::string& insurerName,
                   const std::string& financing, const std::string& patientTerritory = {},
                   long long patientTerritoryCode = 0) {
    // A linear search by role, insurer, contract and patients' territory. With financing 2 the
    // contract is left out of the key: care under two contracts of one insurer falls into one row,
    // which keeps the contract of the first. The returned reference lasts until the next call,
    // because push_back may move the list; callers finish with it first.
    std::vector<Form6Row>& list = *current;
    for (Form6Row& r : list)
      if (r.role == role && r.insurer == insurer && (v.vidfin == 2 || r.financing == financing) &&
          r.patientTerritoryCode == patientTerritoryCode && r.patientTerritory == patientTerritory)
        return r;
    Form6Row r;
    // n + 1 zeros, so that cell k of the layout is cells[k] without an offset; cells 0 and 1 stay
    // unused.
    r.cells.assign(size_t(n + 1), 0.0);
    // In a report by territory the row carries the territory's name and code, and as the list
    // stays open for all its MOs, their care adds up in the same rows.
    r.name = settings().lter ? territoryName : moName;
    r.territory = territoryName;
    r.insurerName = insurerName;
    r.insurer = insurer;
    r.financing = financing;
    r.contractName = su::SEEKSMOFIN(financing);
    r.code = settings().lter ? territoryCode : moCode;
    r.roleText = roleText;
    r.role = role;
    r.patientTerritory = patientTerritory;
    r.patientTerritoryCode = patientTerritoryCode;
    list.push_back(std::move(r));
    return list.back();
  }

  // Loads the indexing coefficients of one MO, month and group, replacing the former ones, so it
  // has to run before walkPlace or walkPar for that month. For kind 5, or when no coefficient 1 to
  // 3 is chosen, the map stays empty and koefOf answers 1 for every key.
  void collectKoef(int mo, int m, int group) {
    koef.clear();
    if (v.vid == 5 || v.vidkoef < 1 || v.vidkoef > 3) return;
    for (const PlacePurposes& pp : placesOfGroup(group)) {
      // The lookup returns a list and `vidkoef` picks its element, counted from 1. A result that
      // is no list, or is too short, gives 1, which leaves sums as they are.
      auto take = [&](const std::string& key, std::string_view purpose) {
        const Value list = su::GETKOEF(mo, m, pp.place, purpose, 1);
        double k = 1;
        if (list.isArray() && list.items().size() >= size_t(v.vidkoef)) k = list.items()[size_t(v.vidkoef - 1)].number();
        koef[key] = k;
      };
      take(std::to_string(pp.place), {});
      // From July 2011 places 5 and 15 also have coefficients by purpose letter, kept beside the
      // plain one: place 5 then has the keys "5", "5K" and "5D".
      if ((pp.place == 5 || pp.place == 15) && ym(year, m) >= "201107") {
        take(std::to_string(pp.place) + "K", "К "_cp);
        take(std::to_string(pp.place) + "D", "Д "_cp);
      }
    }
  }
  double koefOf(const std::string& key) const {
    auto it = koef.find(key);
    return it == koef.end() ? 1.0 : it->second;
  }

  // ---- per-capita rows (fund-holders) ------------------------------------------------------------

  void capitation(int mo, int m) {
    // Norms are looked up as of the first day of the month, so a report over several months takes
    // each month's own norm.
    const plat::Date d = plat::Date::fromYmd(year, m, 1);
    const std::string p = ym(year, m);
    const int kind = v.vid, paidBy = v.vidtar;
    const bool F = run.extra;
    const bool nov = p == "202311" || p == "202411";
    double N0 = 0, NA = 0, NI = 0, NM = 0, N3 = 0;
    // The norm numbers depend on the kind: 1 for kind 4, 2 for the rest. Each norm that does not
    // apply to the year, month or choice of payment stays 0 and drops out of the sums below.
    if (paidBy != 6 && paidBy != 8) N0 = chk::FSEEKTARPF(kind == 4 ? 1 : 2, mo, d);
    if (paidBy != 1) {
      if (year == 2015) NA = chk::FSEEKTARPF(kind == 4 ? 5 : 4, mo, d);
      if (year < 2014 && kind != 4) N3 = chk::FSEEKTARPF(3, mo, d);
    }
    // From 2020 norm 7 fills `NA`, norm 8 joins from December 2022, and norm 9 applies in November
    // 2023 and November 2024 when additional financing is included. In 2017 and 2018 `NA` is norm
    // 6, also just with additional financing.
    if (kind != 4) {
      if (year >= 2020) NA = chk::FSEEKTARPF(7, mo, d);
      if (p >= "202212") NI = chk::FSEEKTARPF(8, mo, d);
      if (F && nov) NM = chk::FSEEKTARPF(9, mo, d);
      if (year < 2020 && F && (year == 2017 || year == 2018)) NA = chk::FSEEKTARPF(6, mo, d);
    } else if (F && p == "202411") {
      NM = chk::FSEEKTARPF(10, mo, d);
    }
    // An MO without any norm this month gets no per-capita row at all, rather than a row of zeros.
    if (N0 == 0 && NA == 0 && NI == 0 && NM == 0 && N3 == 0) return;
    db::WorkArea* pc = su::workspace().find("PCNT");
    if (!pc) return;
    // The walk below moves `PCNT`; the guard puts its position back on every way out.
    db::PositionGuard keep(*pc);
    pc->setOrder(1);
    // Twelve characters: the norm kind in 2, the period in 6, the MO in 4. The seek finds the
    // first insurer's record and the loop runs until these leading characters change, so there is
    // one pass per insurer record.
    const std::string key = str(kind == 4 ? 1 : 2, 2) + p + str(mo, 4);
    for (bool ok = pc->seekKey(key); ok && !pc->eof(); pc->skip()) {
      if (pc->currentKey(1).compare(0, key.size(), key) != 0) break;
      const int insurer = num(*pc, "COD_SMO");
      if (insurerChosen != 0 && !(v.vidfin == 1 && insurer == insurerChosen)) continue;
      // The per-capita money is filed under a contract code made from the insurer: insurer 3 gives
      // " 3_2_ 3". The same choice of contracts (LFIN) that filters the register rows then applies
      // to it.
      const std::string code = str(insurer, 2) + "_2_" + str(insurer, 2);
      if (!LFIN(code)) continue;
      const double cnt = pc->get("CNT").number();
      // From 2023 the number of persons for the norm is a field of its own; before that it is the
      // plain count, and `P` equals `cnt`.
      const double P = year < 2023 ? cnt : pc->get("CNT_PF").number();
      double N = 0, Ssum = 0;
      if (paidBy != 6 && paidBy != 8) {
        N = N0;
        // Each part is rounded to kopecks before it is added, so the total equals the sum of the
        // rounded parts. With one person and two norms of 1.004 the parts are 1.00 and 1.00 and
        // the total 2.00, while rounding once at the end would give 2.01.
        Ssum = FROUND_(N0 * P, 2);
        // With payment 4 the third norm is added on the plain count and without rounding, unlike
        // the norms in the next branch.
        if (paidBy == 4 && kind != 4) {
          N += N3;
          Ssum += N3 * cnt;
        } else if (paidBy == 7 || (year >= 2020 && kind != 4) || (F && (year == 2017 || year == 2018)) || (F && nov)) {
          // `N` collects the norms and `Ssum` the money side by side: a norm added to one has to
          // be added to the other, or the printed norm no longer explains the sum.
          N += NA;
          Ssum += FROUND_(NA * P, 2);
          if (p >= "202212") {
            N += NI;
            Ssum += FROUND_(NI * P, 2);
          }
          if (F && nov) {
            N += NM;
            Ssum += FROUND_(NM * P, 2);
          }
        }
      } else if (paidBy == 6 && kind != 4) {
        N = N3;
        Ssum = N3 * cnt;
      } else if (paidBy == 8) {
        N = NA;
        Ssum = NA * cnt;
      }
      // Per-capita money belongs to the fund-holder part, so the role is "1" and the row is shared
      // with the register care of the same insurer and contract when there is such care.
      Form6Row& row = rowFor("1", S("МО-Фондодержатель"_cp), insurer, su::SEEKSMO(insurer, true), code);
      CapitaValues cv{P, cnt, N, Ssum, NA, NI, NM};
      placeCapitation(row, kind, cv, CapitaContext{year, p, F, paidBy, settings().nbeg == settings().nend,
                                                   settings().lter, settings().nend});
    }
  }

  // ---- the register rows -----------------------------------------------------------------------

  bool resubmittedPasses(const db::WorkArea& ved, int m, double& g) const {
    // Decides whether a row resubmitted after a refusal (`PR_NOV` 2) takes part, and with which
    // sign. `g` is set before the first return, so the caller has a valid sign whatever the
    // answer.
    const ReportSettings& s = settings();
    const bool R = run.resubmittedAsSubmitted;
    const int prNov = num(ved, "PR_NOV"), overMz = num(ved, "OVER_MZ");
    // With volumes 1 and the answer "take into account", a resubmitted row of a month after the
    // first is counted with -1. In a report of months 1 to 3, a case resubmitted in month 3 thus
    // reduces the total by its volume and sum.
    g = (v.vidmz == 1 && prNov == 2 && !R && m > s.nbeg) ? -1 : 1;
    if (prNov != 2) return true;
    // An accepted resubmission passes for volumes 0; for volumes 2 while it is not excluded; for
    // volumes 1 just in the case that gave the sign -1 above.
    if (overMz == 0) return v.vidmz == 0 || (v.vidmz == 2 && R) || (v.vidmz == 1 && !R && m > s.nbeg);
    // A resubmission that was over the volume again counts in a one-month report alone, and then
    // just while resubmitted volumes are treated as submitted.
    if (overMz == 1) return s.nbeg == s.nend && R;
    return true;
  }

  // The same choice is read from different fields: kind 4 goes by whether `DATE_TAR` is filled,
  // the other kinds by `MUT_FD` and the attachment. Choice 2 takes everything for both.
  bool capitationPasses(const db::WorkArea& ved, const std::string& tok) const {
    const int pf = v.vidpf;
    if (pf == 2) return true;
    const bool dateTar = !ved.get("DATE_TAR").empty();
    if (v.vid == 4) {
      // Choices 3 and 0 split the rows of kind 4 in two; 8 and 9 narrow choice 0 to the
      // specialities with the given token.
      switch (pf) {
        case 3: return !dateTar;
        case 0: return dateTar;
        case 8: return has(tok, "TLT") && dateTar;
        case 9: return has(tok, "EVAC") && dateTar;
        default: return true;
      }
    }
    const int mut = num(ved, "MUT_FD"), attach = num(ved, "ATTACH"), mo = num(ved, "NPPLPU");
    switch (pf) {
      // Choices 3 and 4 divide choice 1 by whether the patient is attached to the MO of the row or
      // to another one.
      case 0: return mut == 0 || mut == 3;
      case 1: return mut == 1;
      case 3: return mut == 1 && attach == mo;
      case 4: return mut == 1 && attach != mo;
      default: return true;
    }
  }

  bool subsetPasses(const db::WorkArea& ved) const {
    const int hmp = num(ved, "HMP_ID"), detail = num(ved, "DETAIL"), ob = num(ved, "OVER_BASE"),
              fin = num(ved, "FIN_SRC");
    // `DETAIL` can cancel both marks, and the choices differ in whether they look at it. A row
    // with `HMP_ID` 7 and `DETAIL` 1 has `HT` false, so it can pass choice 1, but it fails choice
    // 5, which tests the bare fields.
    const bool HT = hmp != 0 && detail == 0, OB = ob != 0 && detail != 3;
    switch (v.vidstac) {
      case 0: return true;
      case 1: return !HT && !OB && fin == 0;
      case 2: return HT;
      case 3: return OB || !ved.get("DATE_TAR_D").empty();
      case 4: return !OB;
      case 5: return hmp == 0 && ob == 0;
      case 6: return fin == 1;
      // Choices 7 and 8 split the rows with an `HMP_ID` by whether the source is 2; choice 9 takes
      // source 2 with or without an `HMP_ID`.
      case 7: return hmp != 0 && fin != 2;
      case 8: return hmp != 0 && fin == 2;
      case 9: return fin == 2;
      default: return true;
    }
  }

  bool stayPasses(const db::WorkArea& ved) const {
    // The choices above 9 select as form 4 does: 12 all, 10 and 13 any stay, 11 none.
    const int want = v.vidlongR, longR = num(ved, "LONG_R");
    // form6Rows sets the choice to 0 for every kind but 2, so this test drops rows for kind 2
    // alone.
    switch (want) {
      case 0:
      case 12: return true;
      case 10:
      case 13: return longR > 0;
      case 11: return longR == 0;
      default: return longR == want;
    }
  }

  // Walks the `VED` rows of one MO, month and place. Each row passes the filters, then is measured
  // once per population and added to the row of its role, insurer and contract. form6Rows has to
  // have set the order of `VED` that `order` names, and collectKoef the coefficients of this
  // month.
  void walkPlace(int mo, int m, int group, const PlacePurposes& pp, bool H) {
    const ReportSettings& s = settings();
    db::WorkArea& ved = area("VED");
    const int order = v.vidatt == 2 ? 4 : 1;
    // Eight characters: MO in 4, month in 2, place in 2. The loop ends at the first record whose
    // key starts differently.
    const std::string key = str(mo, 4) + str(m, 2) + str(pp.place, 2);
    const std::string p = ym(year, m);
    const int kind = v.vid;
    const bool attach4old = v.vidatt == 4 && year < 2013;
    // The bounds are compared as text. An empty start would lie before every period and open all
    // months, hence the separate test for it; an empty end closes them all by itself.
    const bool pensMonth = kind == 1 && su::CBEGPENS <= p && p <= su::CENDPENS && !su::CBEGPENS.empty() &&
                           su::FINLPU3(mo, m);
    for (bool ok = ved.seekKey(key); ok && !ved.eof(); ved.skip()) {
      if (ved.currentKey(order).compare(0, key.size(), key) != 0) break;
      const std::string purpose = ved.get("PURPOSE").text();
      const int detail = num(ved, "DETAIL");
      const int spec = num(ved, "NPPDOCTOR");
      const std::string& tok = tokens(spec);
      // a.
      if (kind == 15 && !(pp.place == 6 || first(purpose) == "Д"_cp[0])) continue;
      if (kind >= 16 && kind <= 19 && has(tok, "DIAL")) continue;
      // Rows with `DETAIL` 2 or 4 count for kinds 11 and 12 alone; the other kinds leave them out
      // before any measuring.
      if (kind != 11 && kind != 12 && (detail == 2 || detail == 4)) continue;
      // b.
      const rc::VolumeCount vc = rc::FCOUNT_VOL(group, v.vidtar, v.vidmz, num(ved, "OVER_MZ"), pp.place, purpose,
                                                num(ved, "PR_NOV"), run.resubmittedAsSubmitted);
      // A row goes on when it counts as a volume or as a case; which of the two it was travels in
      // `vc` to the measures.
      if (!vc.counts && !vc.asCase) continue;
      // c.
      if (!capitationPasses(ved, tok)) continue;
      // d.
      const bool lech = !ved.get("DATE_LECH").empty();
      // Care of earlier months is told by a filled `DATE_LECH`: choice 1 takes rows without it, 2
      // rows with it, and any other choice takes both.
      if (v.vidoth == 1 && lech) continue;
      if (v.vidoth == 2 && !lech) continue;
      if (v.vidtar == 2) {
        if (kind == 2 && first(purpose) != "К"_cp[0]) continue;
        if (kind != 2 && pp.place != 1 && pp.place != 2) continue;
      }
      const int attach = num(ved, "ATTACH");
      // Choice 3 drops patients attached to a fund-holder of this month and group; choice 4 keeps
      // just those, and of them the ones attached to another MO. No row can pass both.
      if (v.vidatt == 3 && rc::DEFMASTER(attach, p, group)) continue;
      if (v.vidatt == 4 && !(rc::DEFMASTER(attach, p, group) && attach != mo)) continue;
      if (!stayPasses(ved)) continue;
      // e, f.
      if (!subsetPasses(ved)) continue;
      const int ob = num(ved, "OVER_BASE");
      // Source 3 and the higher `OVER_BASE` values are additional financing, so they need the yes
      // to that question. `DETAIL` 3 exempts a row from the `OVER_BASE` part of the test, not from
      // the source part.
      if ((num(ved, "FIN_SRC") == 3 || (ob >= 2 && detail != 3)) && !run.extra) continue;
      // g.
      double g = 1;
      if (!resubmittedPasses(ved, m, g)) continue;
      // h.
      if (!purposeAmong(purpose, pp.purposes)) continue;
      // i.
      std::string role, roleText, insurerName;
      int insurer = 0;
      // With attachment 2 the insurer's place in the row holds the MO of `NPPLPU` and its name, so
      // the search in rowFor and the sort by insurer work on MOs unchanged.
      if (v.vidatt == 2) {
        const int lpu = num(ved, "NPPLPU");
        role = lpu == mo ? "1" : "2";
        roleText = lpu == mo ? S("МО-Фондодержатель"_cp) : S("МО-Исполнители для МО-ФД"_cp);
        insurer = lpu;
        insurerName = su::SEEKTERLPU(lpu);
      } else {
        // Care is the holder's own part when the MO holds funds this month and the patient is
        // attached to it; all else is executor care. For kind 4 every row is the holder's part.
        const bool holder = kind == 4 || (H && attach == mo);
        role = holder ? "1" : "2";
        roleText = holder ? S("МО-Фондодержатель"_cp) : S("МО-Исполнитель"_cp);
        insurer = attach4old ? attach : num(ved, "NPPSMO");
        insurerName = attach4old ? su::SEEKTERLPU(attach) : su::SEEKSMO(insurer, true);
      }
      // j.
      const auto& counted = s.apop[size_t(m - 1)];
      // One register row carries the numbers of both populations in separate fields, so it may add
      // twice, each time under that population's own contract. `counted` leaves out a population
      // for the months in which it does not count.
      for (int pop = s.npop1; pop <= s.npop2; ++pop) {
        if (pop < 1 || pop > 2 || !counted[size_t(pop - 1)]) continue;
        const PopNames& nm = popNames(pop);
        const std::string code = ved.get(nm.smofin).text();
        // In the identification years the care of persons identified later is read whatever
        // its contract, for the identified list only.
        const bool identifiedOnly = s.lident && v.vidoth == 3 && v.vidfin == 2 && lech;
        // The insurer is compared through the first two characters of the contract code, so a
        // chosen insurer 3 has to match " 3" with its blank.
        bool take = LFIN(code) && (insurerChosen == 0 || (v.vidfin == 1 && code.substr(0, 2) == str(insurerChosen, 2)));
        if (!take && !identifiedOnly) continue;
        RowInput in = readRow(ved, nm, pop, pp.place, purpose, tok, g, vc);
        Measures ms;
        // Both coefficients are handed over, the plain one of the place and the one of the purpose
        // letter. A false result means that the row has nothing to add for this population.
        if (!measuresOf(in, MeasureContext{year, kind, group, v.vidtar, v.vidstac, v.vidkoef, run.extra,
                                           koefOf(std::to_string(pp.place)),
                                           koefOf(std::to_string(pp.place) +
                                                  (first(purpose) == "К"_cp[0] ? "K" : "D"))},
                        ms))
          continue;
        const PlaceContext pc{year, kind, group, v.vidtar, v.vidstac, v.vidpf, run.extra, settings().nend, v.tarmes};
        Form6Row added;
        // The contribution is built in a row of its own first, since the same numbers may be added
        // here, taken from the previous insurer and copied by cell into the identified list.
        added.cells.assign(size_t(n + 1), 0.0);
        placeRow(added, in, ms, pc);
        // Care read for the identified list only stays out of the report rows here. The code is
        // trimmed before it becomes part of the key, so padding cannot split a contract into two
        // rows.
        if (!identifiedOnly) addCells(rowFor(role, roleText, insurer, insurerName, plat::rtrim(code)), added, 1);
        if (s.lident) identifiedCare(ved, m, role, roleText, plat::rtrim(code), in, pc, added);
        // The surcharge base takes population 2 with an insurer and a `PENS` mark starting with P,
        // at every place but 6. The money is the same `s1` that the row itself was given.
        if (pensMonth && pop == 2 && num(ved, "NPPSMO") != 0 && first(ved.get("PENS").text()) == 'P' && pp.place != 6) {
          surchargeBase += ms.s1;
          run.pensioners = true;
        }
      }
    }
  }

  // Adds, or with -1 takes away, the value cells from 2 on. It stops at the shorter of the two
  // lists, and texts, keys and norms are left alone.
  static void addCells(Form6Row& row, const Form6Row& added, double sign) {
    for (size_t k = 2; k < row.cells.size() && k < added.cells.size(); ++k) row.cells[k] += sign * added.cells[k];
  }

  // The identification years: care of earlier months given to persons identified later leaves
  // the previous insurer's row without a contract, and the care of earlier months (source 2)
  // goes into the identified list by month.
  void identifiedCare(const db::WorkArea& ved, int m, const std::string& role, const std::string& roleText,
                      const std::string& code, const RowInput& in, const PlaceContext& pc, const Form6Row& added) {
    const ReportSettings& s = settings();
    const plat::Date lech = ved.get("DATE_LECH").date();
    if (lech.empty() || v.vid == 4) return;
    // The date has to lie between the first day of the report's first month and the first day of
    // the month before `m`. For a report from January and a row of month 4 that is 1 January to 1
    // March. The test m > 1 keeps month 0 out of the date.
    if (v.vidtar != 2 && v.vidtar != 6 && v.vidfin > 1 && v.vidoth == 3 && m > 1 &&
        plat::Date::fromYmd(year, s.nbeg, 1) <= lech && lech <= plat::Date::fromYmd(year, m - 1, 1)) {
      int prev = num(ved, "SMO_PREV");
      std::string prevName;
      // The same replacement of the insurer by an MO as in walkPlace; without it the correction
      // would land in a row of a different key.
      if (v.vidatt == 2 || (v.vidatt == 4 && year < 2013)) {
        prev = num(ved, v.vidatt == 2 ? "NPPLPU" : "ATTACH");
        prevName = su::SEEKTERLPU(prev);
      } else {
        prevName = su::SEEKSMO(prev, true);
      }
      // The minus takes the care from the insurer who had the person before, while walkPlace adds
      // it to the present one when its contract is chosen. An amount of 500 then moves from one to
      // the other and leaves the MO's total unchanged.
      addCells(rowFor(role, roleText, prev, prevName, "-1"), added, -1);
    }
    if (v.vidtar == 1 && v.vidoth == 2 && v.vidfin != 2) {
      // Year, month and day as text, so that the sort in closeRows puts the earlier care in order
      // of time.
      const std::string treated = lech.dtos();
      Form6Row* row = nullptr;
      for (Form6Row& r : identRows)
        if (r.role == role && r.treated == treated && r.financing == code) row = &r;
      // A missing row is finished first and `row` is taken from the list after push_back; a
      // pointer taken earlier could be left dangling when the list grows.
      if (!row) {
        Form6Row r;
        r.cells.assign(size_t(n + 1), 0.0);
        r.name = settings().lter ? territoryName : moName;
        r.territory = territoryName;
        r.financing = code;
        r.contractName = su::SEEKSMOFIN(code);
        r.code = settings().lter ? territoryCode : moCode;
        r.roleText = roleText;
        r.role = role;
        r.treated = treated;
        identRows.push_back(std::move(r));
        row = &identRows.back();
      }
      // Just the cells that identifiedCell admits for this place are copied; the rest of the
      // contribution stays in the report rows alone.
      for (size_t k = 2; k < row->cells.size() && k < added.cells.size(); ++k)
        if (added.cells[k] != 0 && identifiedCell(int(k), in, pc)) row->cells[k] += added.cells[k];
    }
  }

  // Paraclinic care of the MO in month m (the `PAR` rows of the chosen purpose; 90 reads 30).
  void walkPar(int mo, int m, bool H) {
    db::WorkArea* parArea = su::workspace().find("PAR");
    if (!parArea) return;
    db::WorkArea& par = *parArea;
    const ReportSettings& s = settings();
    const int order = v.vidatt == 2 ? 4 : 1;
    // The COVID choice and purpose 30 read the same stored rows; the PCR token of the speciality
    // tells them apart. The COVID choice keeps rows with the token, plain 30 those without, so the
    // two reports do not overlap.
    const int want = v.vidpar == su::kCovidPurpose ? 30 : v.vidpar;
    const std::string purposeKey = plat::padr(std::to_string(want), 2);
    const std::string key = order == 4 ? str(mo, 4) + str(m, 2) + purposeKey : str(mo, 4) + str(m, 2) + purposeKey;
    const std::string p = ym(year, m);
    const int place = 10;
    // MO and month are fixed for the whole walk, so one lookup serves all its rows.
    const double nK = koefOf(std::to_string(place));
    for (bool ok = par.seekKey(key); ok && !par.eof(); par.skip()) {
      if (par.currentKey(order).compare(0, key.size(), key) != 0) break;
      const std::string& tok = tokens(num(par, "NPPDOCTOR"));
      const bool pcr = has(tok, "{CV19PCR=1}");
      if (want == 30 && (v.vidpar == su::kCovidPurpose) != pcr) continue;
      const int stac = num(par, "STACIONAR");
      // Choice 0 takes `STACIONAR` 0 and 3, choice 1 takes 1 and 2, and any other choice takes
      // every row.
      if (v.vidlpu == 0 && stac != 0 && stac != 3) continue;
      if (v.vidlpu == 1 && stac != 1 && stac != 2) continue;
      const bool lech = !par.get("DATE_LECH").empty();
      if ((v.vidoth == 1 && lech) || (v.vidoth == 2 && !lech)) continue;
      const int attach = num(par, "ATTACH");
      if (v.vidatt == 3 && rc::DEFMASTER(attach, p, 3)) continue;
      if (v.vidatt == 4 && !(rc::DEFMASTER(attach, p, 3) && attach != mo)) continue;
      const int ob = num(par, "OVER_BASE");
      if (v.vidstac == 1 && ob != 0) continue;
      if (v.vidstac == 3 && ob == 0) continue;
      // `PAR` knows the subsets 0, 1 and 3; under another subset every row is dropped and the
      // report has no paraclinic care.
      if (v.vidstac != 0 && v.vidstac != 1 && v.vidstac != 3) continue;
      const int overMz = num(par, "OVER_MZ"), prNov = num(par, "PR_NOV");
      const bool R = run.resubmittedAsSubmitted;
      // Volumes 2 take all but `OVER_MZ` 3; the others need an exact match. The addition for
      // volumes 1 lets resubmitted rows reach the next test, which may count them with -1; without
      // it they would be lost here.
      if (v.vidmz == 2 ? overMz == 3 : !(overMz == v.vidmz || (v.vidmz == 1 && prNov == 2 && !R))) continue;
      double g = 1;
      if (!resubmittedPasses(par, m, g)) continue;
      std::string role, roleText, insurerName;
      int insurer = 0;
      if (v.vidatt == 2) {
        const int lpu = num(par, "NPPLPU");
        role = lpu == mo ? "1" : "2";
        roleText = lpu == mo ? S("МО-Фондодержатель"_cp) : S("МО-Исполнители для МО-ФД"_cp);
        insurer = lpu;
        insurerName = su::SEEKTERLPU(lpu);
      } else {
        const bool holder = H && attach == mo;
        role = holder ? "1" : "2";
        roleText = holder ? S("МО-Фондодержатель"_cp) : S("МО-Исполнитель"_cp);
        insurer = num(par, "NPPSMO");
        insurerName = su::SEEKSMO(insurer, true);
      }
      // The territory of the patient's settlement is part of the row's key here, so one MO,
      // insurer and contract can have several rows. The printers by patients' territory group on
      // it.
      const su::CityCode city = su::SEEKCITY1(par.get("CODCITY").text());
      for (int pop = s.npop1; pop <= s.npop2; ++pop) {
        std::string code;
        ParMeasures pm;
        if (!parMeasures(par, m, pop, g, nK, code, pm)) continue;
        Form6Row& row = rowFor(role, roleText, insurer, insurerName, plat::rtrim(code), city.name, city.code);
        GETMASPAR(row, pm, v.vidpar, v.vidtar);
      }
    }
  }

  // The tests and sums of a `PAR` row for population `pop` of month m; false when the row adds
  // nothing for it.
  bool parMeasures(const db::WorkArea& par, int m, int pop, double g, double nK, std::string& code,
                   ParMeasures& pm) const {
    const ReportSettings& s = settings();
    // The range of `pop` is tested before it is used as an index. The function reads the row
    // without moving `PAR`, so it can be called once per population.
    if (pop < 1 || pop > 2 || !s.apop[size_t(m - 1)][size_t(pop - 1)]) return false;
    const PopNames& nm = popNames(pop);
    code = par.get(nm.smofin).text();
    if (!LFIN(code) || (insurerChosen != 0 && !(v.vidfin == 1 && code.substr(0, 2) == str(insurerChosen, 2))))
      return false;
    pm = ParMeasures{};
    // A row without visits for this population adds nothing, whatever its money.
    pm.c = fieldNumber(par, nm.visit) * g;
    if (pm.c == 0) return false;
    pm.e = fieldNumber(par, nm.uet) * g;
    double s0 = fieldNumber(par, nm.summa);
    double add = 0;
    if (v.vidtar == 3 || v.vidtar == 5) add += fieldNumber(par, nm.tf);
    if (v.vidtar == 4 || v.vidtar == 5) add += fieldNumber(par, nm.sngl);
    // `s0` is the sum before indexing, `s1` the indexed one: computed from the chosen coefficient,
    // or else the stored sum. The additions go to both afterwards and are not indexed: with 100, a
    // coefficient of 1.2 and an addition of 10, `s0` becomes 110 and `s1` 130.
    double s1 = (v.vidkoef >= 1 && v.vidkoef <= 3) ? FROUND_(s0 * nK, 2) : fieldNumber(par, nm.sumK);
    s0 += add;
    s1 += add;
    double f = 0;
    // For payments 6 and 2 the money comes from other fields altogether and replaces what was
    // computed above.
    if (v.vidtar == 6) {
      s1 = fieldNumber(par, nm.sngl);
      s0 = 0;
    } else if (v.vidtar == 2) {
      s1 = fieldNumber(par, nm.ff);
      f = fieldNumber(par, nm.tf);
    }
    // Without money of the chosen kind the visits are not counted either. The sign is applied
    // after this test, to all sums alike.
    if (s0 == 0 && s1 == 0 && f == 0) return false;
    pm.s0 = s0 * g;
    pm.s1 = s1 * g;
    pm.f = f * g;
    pm.stacionar = num(par, "STACIONAR");
    pm.research = plat::alltrim(par.get("RSRCH_ID").text());
    return true;
  }

  // `PPARTERLPU`: the paraclinic care of the patients of territory `territory`'s settlements, by
  // the MO that gave it (and its territory), whichever territory the MO belongs to. Each MO's
  // care is indexed by its own coefficients.
  void territoryList(int territory) {
    db::WorkArea* parArea = su::workspace().find("PAR");
    db::WorkArea* spArea = su::workspace().find("SPIMNS");
    if (!parArea || !spArea) return;
    db::WorkArea& par = *parArea;
    const ReportSettings& s = settings();
    std::vector<std::string> codes;
    {
      // The settlement codes are collected first, in a block of their own, so that the position of
      // `SPIMNS` is back before `PAR` is walked.
      db::WorkArea& sp = *spArea;
      db::PositionGuard keep(sp);
      sp.setOrder(2);
      const std::string key = str(territory, 4);
      const std::string regionLevel = su::homeRegion() + "000000002";
      for (bool ok = sp.seekKey(key); ok && !sp.eof(); sp.skip()) {
        if (sp.currentKey(2).compare(0, key.size(), key) != 0) break;
        const std::string kod = plat::rtrim(sp.get("KOD_KL").text());
        // All codes but the region-level one are cut to 8 characters and padded to 11, the width
        // used in the `PAR` key. Settlements that share those 8 become one code, and the test
        // below keeps it once; a repeated code would count its care twice.
        const std::string c = plat::padr(kod == regionLevel ? kod : kod.substr(0, std::min<size_t>(8, kod.size())), 11);
        if (std::find(codes.begin(), codes.end(), c) == codes.end()) codes.push_back(c);
      }
    }
    db::PositionGuard keepPar(par);
    par.setOrder(3);
    const int want = v.vidpar == su::kCovidPurpose ? 30 : v.vidpar;
    const std::string purposeText = plat::padr(std::to_string(want), 2);
    const int place = 10;
    int lastTerritory = -1, koefMo = -1, koefMonth = -1;
    for (const std::string& c : codes) {
      for (int m = std::max(1, s.nbeg); m <= std::min(12, s.nend); ++m) {
        // Settlement and month lead the key of order 3. Purpose, place of care and MO are not part
        // of this prefix, so each is tested or read inside the loop.
        const std::string key = c + str(m, 2);
        for (bool ok = par.seekKey(key); ok && !par.eof(); par.skip()) {
          if (par.currentKey(3).compare(0, key.size(), key) != 0) break;
          if (par.get("PURPOSE").text() != purposeText) continue;
          if (want == 30 && (v.vidpar == su::kCovidPurpose) != has(tokens(num(par, "NPPDOCTOR")), "{CV19PCR=1}"))
            continue;
          if (v.vidlpu != 2 && num(par, "STACIONAR") != v.vidlpu) continue;
          const int overMz = num(par, "OVER_MZ");
          if (v.vidmz == 2 ? overMz == 3 : overMz != v.vidmz) continue;
          const int mo = num(par, "NPPLPU");
          if (v.vidfin == 1 && !su::FINLPU(mo, m)) continue;
          double g = 1;
          if (!resubmittedPasses(par, m, g)) continue;
          const su::NamedCode ter = su::SEEKTER(mo, true);
          // A progress line, written when the territory of the MO differs from that of the row
          // before.
          if (ter.code != lastTerritory) plat::con::console().writeLine(plat::substr(ter.name, 1, 48));
          lastTerritory = ter.code;
          // Rows of different MOs follow each other within a settlement, so the coefficients are
          // loaded again whenever the MO or the month changes. Without this a sum would be indexed
          // with another MO's coefficient.
          if (mo != koefMo || m != koefMonth) {
            collectKoef(mo, m, 3);
            koefMo = mo;
            koefMonth = m;
          }
          for (int pop = s.npop1; pop <= s.npop2; ++pop) {
            std::string code;
            ParMeasures pm;
            if (!parMeasures(par, m, pop, g, koefOf(std::to_string(place)), code, pm)) continue;
            // One row per MO here, whatever the insurer and contract: those texts are taken from
            // the first care found and do not divide the sums.
            Form6Row* row = nullptr;
            for (Form6Row& r : run.territoryRows)
              if (r.code == mo) row = &r;
            if (!row) {
              Form6Row r;
              r.cells.assign(size_t(n + 1), 0.0);
              r.name = plat::alltrim(su::SEEKLPU(mo));
              r.territory = ter.name;
              r.insurer = num(par, "NPPSMO");
              r.insurerName = su::SEEKSMO(r.insurer, true);
              r.financing = plat::rtrim(code);
              r.contractName = su::SEEKSMOFIN(r.financing);
              r.code = mo;
              // The patients' territory is the one asked for, so this field holds the territory of
              // the MO that gave the care.
              r.patientTerritory = ter.name;
              r.patientTerritoryCode = ter.code;
              run.territoryRows.push_back(std::move(r));
              row = &run.territoryRows.back();
            }
            GETMASPAR(*row, pm, v.vidpar, v.vidtar);
          }
        }
      }
    }
  }

  // One MO's months and groups into the current list.
  void oneMo(int mo) {
    const ReportSettings& s = settings();
    surchargeBase = 0;
    // Kinds 1 to 4 are their own group, kind 15 joins groups 1 and 2, and all the others are
    // selections from group 1.
    std::vector<int> groups;
    switch (v.vid) {
      case 1: case 2: case 3: case 4: groups = {v.vid}; break;
      case 15: groups = {1, 2}; break;
      default: groups = {1}; break;
    }
    for (int m = std::max(1, s.nbeg); m <= std::min(12, s.nend); ++m) {
      const std::string p = ym(year, m);
      for (int group : groups) {
        // Whether the MO holds funds is asked anew for each month and group, so an MO that became
        // a fund-holder in mid-year has both roles in one report.
        const bool H = rc::DEFMASTER(mo, p, group);
        if (v.vidmo == 1 && !H) continue;
        if (v.vidmo == 2 && H) continue;
        const int kind = v.vid;
        // Per-capita money is no register row, so it is left out wherever the choices ask for
        // particular register care: refused volumes, earlier months, subset 3. The kinds listed
        // have a single group each, so it is added once a month.
        if (year >= 2013 &&
            ((kind == 4 && (v.vidpf == 2 || v.vidpf == 3)) ||
             ((kind == 1 || kind == 16 || kind == 17 || kind == 19) && H && v.vidpf >= 1 && v.vidpf <= 3 &&
              v.vidatt <= 2 && v.vidstac != 3)) &&
            v.vidfin != 2 && v.vidmz != 1 && v.vidmz != 3 && v.vidoth != 2)
          capitation(mo, m);
        // This test comes after the per-capita part, so an MO that fails it for this month can
        // still have its per-capita row.
        if (v.vidfin == 1 && !su::FINLPU(mo, m)) continue;
        if (v.vidatt == 2 && !H) continue;
        collectKoef(mo, m, group);
        // Paraclinic care lies in `PAR` and has no walk by place; the other groups are read from
        // `VED` one place at a time.
        if (group == 3) {
          walkPar(mo, m, H);
          continue;
        }
        for (PlacePurposes pp : placesOfGroup(group)) {
          if (kind == 15 && !(pp.place == 6 || pp.purposes.find("Д"_cp) != std::string::npos)) continue;
          if ((kind == 16 || kind == 19) && pp.place != 1 && pp.place != 2 && pp.place != 7) continue;
          if (kind == 17 && pp.place != 1 && pp.place != 2) continue;
          if (kind == 18 && pp.place != 7) continue;
          walkPlace(mo, m, group, pp, H);
        }
      }
    }
  }

  // The sort key is one text: role, then contract class and name (unless financing is 2), then the
  // insurer's name. Rows without an insurer get "1" where the others have "0" and so come last in
  // their group. The contract name is padded to 60 to keep the parts after it aligned.
  void sortRows(std::vector<Form6Row>& rows) const {
    const bool f2 = v.vidfin == 2;
    std::stable_sort(rows.begin(), rows.end(), [f2](const Form6Row& a, const Form6Row& b) {
      auto k = [f2](const Form6Row& r) {
        const std::string presence = r.insurer != 0 ? "0" : "1";
        if (f2) return r.role + presence + plat::text::upper(r.insurerName);
        return r.role + std::to_string(financingClass(r.financing)) + plat::padr(r.contractName, 60) + presence +
               plat::text::upper(r.insurerName);
      };
      return k(a) < k(b);
    });
  }

  // Finishes one MO or territory: surcharge, sort, then its rows go to the end of the run's list.
  // As each group is sorted apart, its rows stay together in the result, and the emptied lists
  // serve the next one.
  void closeRows(std::vector<Form6Row>& rows) {
    if (v.vid == 1 && surchargeBase != 0) {
      // A quarter of the base goes to the first row of contracts " 3_1", once: a base of 1000
      // gives 250.00. If there is no such row, nothing is added. The amount stays in its own field
      // and out of the cells.
      for (Form6Row& r : rows)
        if (r.financing.compare(0, 4, " 3_1") == 0) {
          r.surcharge += FROUND_(surchargeBase * 0.25, 2);
          break;
        }
    }
    sortRows(rows);
    for (Form6Row& r : rows) run.rows.push_back(std::move(r));
    rows.clear();
    std::stable_sort(identRows.begin(), identRows.end(), [](const Form6Row& a, const Form6Row& b) {
      auto k = [](const Form6Row& r) {
        return std::to_string(financingClass(r.financing)) + plat::padr(r.contractName, 60) + r.treated;
      };
      return k(a) < k(b);
    });
    for (Form6Row& r : identRows) run.identified.push_back(std::move(r));
    identRows.clear();
  }
};

}  // namespace

bool form6AdditionalAsked(const DialogValues& v, int year) { return additionalAsked(v, year); }

int financingClass(const std::string& code) {
  // The test for "-1" ignores blanks, but the one for insurer 3 needs the leading blank of the
  // untrimmed code: " 3_1" is class 2, while "31_1" is class 1.
  const std::string c = plat::alltrim(code);
  if (c == "-1") return 0;
  if (code.compare(0, 2, " 3") == 0) return 2;
  return 1;
}

namespace {

// 1. The refusal outside the attachment period: true when refused (the message shown).
bool outsideAttachment(Engine& e) {
  const DialogValues& v = e.v;
  const int year = e.year;
  const ReportSettings& s = settings();
  // Attachment choices above 1 have a first period, and before 2013 a last one too. Just the first
  // month of the report is compared, and an empty bound sets no limit.
  if (v.vidatt > 1) {
    const std::string p = ym(year, s.nbeg);
    if ((!su::CBEGATTACH.empty() && p < su::CBEGATTACH) ||
        (year < 2013 && !su::CENDATTACH.empty() && p > su::CENDATTACH)) {
      static const std::string_view texts[] = {"МО всем гражданам (по перс.учету)"_cp,
                                               "всеми МО области гражданам,прикрепл.к МО-ФД(пилотам)"_cp,
                                               "МО в качестве МО-И гражданам,прикрепл.к МО-И(не пилотам)"_cp,
                                               "МО в качестве МО-И гражданам,прикрепл.к МО-ФД(пилотам)"_cp};
      fw::PMSG(S("Сообщение| Извините, отчет по мед.услугам, оказанным|"_cp) +
               S(texts[std::clamp(v.vidatt, 1, 4) - 1]) +
               S("|можно посмотреть только с декабря 2009г. по декабрь 2010г."_cp));
      return true;
    }
  }
  return false;
}

// 2. Additional financing.
void additionalFinancing(Engine& e) {
  const int year = e.year;
  const ReportSettings& s = settings();
  // When the question does not arise `extra` stays false, and rows of additional financing are
  // left out. The answer has to be known before form6Title, since the layout depends on it.
  if (additionalAsked(e.v, year)) {
    std::string q;
    if (year == 2015) q = S("Запрос|Включать в отчет доп.лек.обеспечение за счет средств НСЗ ФФОМС ?"_cp);
    else
      q = S("Запрос|Включать данные о доп.финансировании из средств МБТ субъекта"_cp) +
          ((year == 2023 || year == 2024) && s.nend >= 11 ? S("/ФФОМС"_cp) : std::string()) + " ?";
    e.run.extra = ask(q, 2, 2);
  }
}

// 3. Resubmitted volumes: the question and the title's note of the answer.
std::string resubmittedVolumes(Engine& e) {
  const DialogValues& v = e.v;
  const int year = e.year;
  const ReportSettings& s = settings();
  Form6Run& run = e.run;
  std::string resubNote;
  // Asked when the answer can matter: for volumes 2 unless the report ends in January, for volumes
  // 1 when it spans several months. Otherwise the note stays empty and resubmitted volumes count
  // as submitted.
  if (year >= 2016 && (v.vid != 3 || year >= 2020) &&
      ((s.nend != 1 && v.vidmz == 2) || (v.vidmz == 1 && s.nbeg != s.nend))) {
    const bool two = v.vidmz == 2;
    const std::string q = S("Запрос|"_cp) + (two ? S("Исключить"_cp) : S("Учитывать"_cp)) +
                          S(" повторно поданные объемы МП,|снятые ранее с оплаты по причине превышения МЗ?"_cp);
    // The two wordings are opposite, yet yes clears the flag in both: for volumes 2 it excludes
    // the resubmitted rows, for volumes 1 it lets resubmittedPasses subtract them.
    run.resubmittedAsSubmitted = !ask(q, 2, 2);
    const bool R = run.resubmittedAsSubmitted;
    resubNote = "(" + (R ? (two ? S("включены"_cp) : S("не учтены"_cp)) : (two ? S("исключены"_cp) : S("учтены"_cp))) +
                S(" повторно поданные объемы МП, снятые ранее с оплаты по причине превышения МЗ)"_cp);
  }
  return resubNote;
}

// 4. Insurer: false when none was picked.
bool chooseInsurer(Engine& e) {
  // Asked for financing 1 alone. After a no, one insurer has to be picked; a pick of 0 ends the
  // report, because 0 in `insurerChosen` stands for all insurers.
  if (e.v.vidfin == 1 && !ask(S("Запрос|Посмотрим финансирование ч/з ВСЕ СМО?"_cp), 1, 1)) {
    e.insurerChosen = GETSMO(0);
    if (e.insurerChosen == 0) return false;
  }
  return true;
}

// 6. Title and layout.
void form6Title(Engine& e, const std::string& resubNote) {
  const DialogValues& v = e.v;
  const ReportSettings& s = settings();
  Form6Run& run = e.run;
  // The title is built from the same values the filters use, so it has to come after all the
  // questions.
  TitleCond tc;
  tc.source = v.vidoth;
  tc.financing = v.vidfin;
  tc.insurer = e.insurerChosen;
  tc.population = v.vidpop;
  tc.attachment = v.vidatt;
  tc.stay = v.vidlongR;
  tc.volumes = v.vidmz;
  tc.fundHolders = v.vidmo;
  tc.capitation = v.vidpf;
  tc.subset = v.vidstac;
  tc.kind = v.vid;
  std::string t = FTITLE1(v.kvart, v.typ, tc) + resubNote;
  if (v.vidkoef >= 1 && v.vidkoef <= 3) {
    static const std::string_view k[] = {"терр."_cp, "на тариф"_cp, "на реан."_cp};
    t += S(", (коэфф.инд. "_cp) + S(k[v.vidkoef - 1]) + ")";
  }
  const std::string tar = PTITLETAR(v.vidtar, v.tarmes);
  if (!tar.empty()) t += "|" + tar;
  LayoutChoice lc;
  lc.kind = v.vid;
  lc.paidBy = v.vidtar;
  lc.subset = v.vidstac;
  lc.capitation = v.vidpf;
  lc.purpose = v.vidpar;
  lc.referring = v.vidlpu;
  // Turns the purpose number into its text from pairs of text and number; the text stays empty
  // when no pair has the number.
  for (const Value& item : su::APARPURPOSE)
    if (item.isArray() && item.items().size() >= 2 && int(item.items()[1].number()) == v.vidpar)
      lc.purposeText = item.items()[0].text();
  lc.extra = run.extra;
  lc.word = v.vidfin == 1 ? S("СМО"_cp) : s.lter ? S("филиала"_cp) : S("МО"_cp);
  lc.money = moneyCaption(v.vidtar);
  run.layout = form6Layout(lc, t);
  // The larger of the two, so that every column of the layout has a cell even when its own `n` is
  // smaller.
  e.n = std::max(run.layout.n, int(run.layout.columns.size()));
}

// 7. The MO list, by upper-case name unless by territory or one MO.
MoList form6Mos(Engine& e, db::WorkArea& lpu) {
  const DialogValues& v = e.v;
  const ReportSettings& s = settings();
  Form6Run& run = e.run;
  MoList list;
  // `LPU` is moved while the list is gathered; form6Rows holds the guard that brings it back.
  browseLevel(v.typ, [&] {
    GODOWN3(str(num(lpu, "NPP"), 4), list, v.vid == 3 ? "PAR" : "VED", "#", 0, "#", "TARPF", v.vid);
  });
  run.oneMo = !s.lter && list.size() == 1;
  // Lists by territory keep the order they were gathered in: moByMo closes a territory when the
  // next MO belongs to another, and sorting by name would scatter them.
  if (!s.lter && !run.oneMo)
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
      return plat::text::upper(a.second) < plat::text::upper(b.second);
    });
  return list;
}

// 8-12. MO by MO (or territory by territory), into the rows of the engine's current list.
void moByMo(Engine& e, const MoList& list, std::vector<Form6Row>& rows) {
  const ReportSettings& s = settings();
  int openTerritory = -1;
  for (const auto& [code, name] : list) {
    e.moCode = code;
    e.moName = plat::alltrim(name);
    const su::NamedCode ter = su::SEEKTER(code, true);
    e.territoryName = ter.name;
    e.territoryCode = ter.code;
    // The finished territory is closed before the first MO of the next one is walked, otherwise
    // the care of both would meet in one list. The -1 keeps the first MO from closing an empty
    // one.
    if (s.lter && openTerritory != -1 && ter.code != openTerritory) e.closeRows(rows);
    openTerritory = ter.code;
    plat::con::console().writeLine(plat::substr(e.moName, 1, 48));
    e.oneMo(code);
    if (!s.lter) e.closeRows(rows);
  }
  // The last territory has no successor to close it, so it is closed here.
  if (s.lter) e.closeRows(rows);
}

}  // namespace

Form6Run form6Rows(const DialogValues& given) {
  Form6Run run;
  run.kind = given.vid;
  // A copy, because one choice is changed below; the engine refers to this copy, so the change
  // reaches the title and the filters.
  DialogValues v = given;
  Engine e(v, run);
  if (outsideAttachment(e)) {
    run.ended = true;
    return run;
  }
  // The length of stay is a choice of kind 2; for the other kinds a value left in the dialog would
  // drop rows and show in the title.
  if (v.vid != 2) v.vidlongR = 0;
  additionalFinancing(e);
  const std::string resubNote = resubmittedVolumes(e);
  if (!chooseInsurer(e)) {
    run.ended = true;
    return run;
  }
  // 5. Orders.
  db::WorkArea& ved = area("VED");
  // The walks compare the current key with this order, 4 for attachment 2 and 1 otherwise, but do
  // not set it themselves. It is left as set on return: SVOD6 puts order 1 back.
  ved.setOrder(v.vidatt == 2 ? 4 : 1);
  if (db::WorkArea* par = su::workspace().find("PAR")) par->setOrder(v.vidatt == 2 ? 4 : 1);
  form6Title(e, resubNote);
  db::WorkArea& lpu = area("LPU");
  // Both facts are read while `LPU` still stands on the record the report was started from, before
  // the list is gathered.
  const bool topTerritory = !lpu.eof() && num(lpu, "NPPPREV") == 0;
  const int startCode = lpu.eof() ? 0 : num(lpu, "NPP");
  db::PositionGuard keepLpu(lpu);
  const MoList list = form6Mos(e, lpu);
  // 8-12. MO by MO (or territory by territory).
  std::vector<Form6Row> rows;
  // The working list of the open MO or territory; closeRows empties it into the run, so nothing is
  // left in it at the end.
  e.current = &rows;
  moByMo(e, list, rows);
  // 13. The paraclinic care of a top territory's own settlements.
  if (v.vid == 3 && v.typ == 0 && topTerritory) e.territoryList(startCode);
  return run;
}

void SVOD6(const DialogValues& v) {
  // The destructor runs on every return, and when an exception unwinds the call, so both registers
  // are back on order 1 for the next user. An area that is not open is passed over.
  struct Restore {
    ~Restore() {
      if (db::WorkArea* a = su::workspace().find("VED")) a->setOrder(1);
      if (db::WorkArea* a = su::workspace().find("PAR")) a->setOrder(1);
    }
  } restore;
  const Form6Run run = form6Rows(v);
  if (run.ended) return;
  // Both lists are tested, as a paraclinic report may find care in the territory's settlements
  // while the MOs of the list have none.
  if (run.rows.empty() && run.territoryRows.empty()) {
    fw::PMSG(S("Сообщение|Нет данных по выбранным критериям :"_cp) + FMASTITLE(run.layout.title));
    return;
  }
  PREPORT6(run, v.vidfin, v.vidatt);
}

}  // namespace rp
