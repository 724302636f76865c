// payment/grouper.cpp: the KSG grouper (`FKSG2020`) and the bed-profile test (`FKSG_SPC2`).
#include "payment/grouper.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "checks/recfields.hpp"
#include "payment/cases.hpp"
#include "payment/ksgref.hpp"
#include "payment/stays.hpp"
#include "payment/sums.hpp"
#include "payment/tariffs.hpp"
#include "platform/db/lookup.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "startup/reftables.hpp"

namespace pay {

using namespace plat::text::literals;
using namespace chk::fields;
using plat::Date;
using plat::Value;
using plat::db::WorkArea;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// Counts the prefix probes and the full-key probes of `searchMap` together. `FKSG2020` zeroes it
// on entry, so it covers the last call only.
long gSeeks = 0;
// Stays as last set until `setGrouperPruning` is called again, since `FKSG2020` resets only the
// counter and the candidate list.
bool gPruning = true;
std::vector<long> gCandidates;

// An empty token is found in any text, so a caller that passes a candidate's code has to rule out
// the blank one itself, as the derm test in `priorityAtOnce` does.
bool holds(std::string_view text, std::string_view token) {
  return text.find(token) != std::string_view::npos;
}
// A text shorter than the prefix compares unequal, so blank codes simply fail the test.
bool begins(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

// Two weights are the same when they agree in all five decimals the group table holds.
bool sameWeight(double a, double b) { return std::llround(a * 100000) == std::llround(b * 100000); }
Date ymd(int y, int m, int d = 1) { return Date::fromYmd(y, m, d); }

// One value a bed attribute may take in the grouping key. An empty code stands for a map row that
// leaves the attribute blank.
struct Variant {
  std::string code, count;  // count only for services
};
using VList = std::vector<Variant>;

// The blank goes in last, so specific values precede it in the combination order. It also keeps a
// list from being empty, and an empty list would stop the walk in `searchMap` from ever reaching a
// full key.
VList withBlank(VList v) {
  v.push_back({"", ""});
  return v;
}
// Keeps the first occurrence in its place, because a variant's index later decides the candidate
// order. A repeated code would otherwise yield the same map row twice.
void addOnce(VList& v, const std::string& c) {
  for (const auto& x : v)
    if (x.code == c) return;
  v.push_back({c, ""});
}

// Splits on underscore, comma and blank alike and drops empty pieces, so "a_b, c" gives a, b and
// c.
std::vector<std::string> codesOf(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& t : plat::tokens(plat::alltrim(text), "_, "))
    if (!t.empty()) out.push_back(t);
  return out;
}

// One map row that fits the bed, with the variant codes that led to it. `searchMap` fills the
// codes, `groupAttributes` the weights, the rule functions the priority, and `chooseWinner` the
// percent and the sum.
struct Candidate {
  long id = 0;
  std::string diag, sec, comp, service, serviceCount, crit, frac, age, sex, los;
  int ksg = 0;
  // Negative means dropped, 0 is neutral, and among the rest the higher value wins. `chooseWinner`
  // compares only the candidates that share the highest value.
  int priority = 0;
  double kzUp = 0, kz = 0, koefUp = 0, dzp = 0, sum = 0;
  std::string num2, param;
  bool skipKlvl = false;
  int percent = 0;
  size_t order[9] = {};  // the indexes of the variants in the combination order
  bool hasDiag() const { return !diag.empty(); }
  bool hasService() const { return !service.empty(); }
};

std::string padCode(const std::string& s, int n) { return plat::padr(s, n); }

// `DOC->IDK_PR` of the bed profile.
int profileIdk(int spec) {
  // Gives 0 when the table, its order or the profile is absent, so a comparison with a real value
  // simply fails. The guard puts the table back where the caller had it.
  WorkArea* doc = chk::refArea("DOC");
  if (!doc || doc->orderCount() < 1) return 0;
  plat::db::PositionGuard g(*doc);
  doc->setOrder(1);
  return doc->seekKey(chk::str(spec, 4)) ? fint(*doc, "IDK_PR") : 0;
}

// The closed-town flag of the receive's MO, looked up once per receive month.
bool moClosed(const chk::CheckEnv& e) { return closedTown(e.rcx.mo); }

}  // namespace

long grouperSeeks() { return gSeeks; }
std::vector<long> grouperCandidates() { return gCandidates; }
void setGrouperPruning(bool on) { gPruning = on; }

// Finds the latest row of the profile and stay type that began by the date of care. If that row
// has group 0, the profile is open to all groups but the listed exceptions; otherwise the rows are
// a list of the permitted groups.
bool FKSG_SPC2(chk::CheckEnv& e, int ksg, int stayType) {
  const Date date = e.rx.DDATE_END;
  const std::string purpose = e.rec.text("PURPOSE");
  const int kpg = int(rc::FSEEKKSG2(purpose, ksg, date, 2).number());
  WorkArea* spc = chk::refArea("KSG_SPC");
  if (!spc || spc->orderCount() < 1) return false;
  plat::db::PositionGuard g(*spc);
  spc->setOrder(1);
  // Serves as a key prefix: rows of one profile and stay type lie together in order 1, sorted by
  // begin date after it.
  const std::string scope = chk::str(e.rec.num("COD_SPEC"), 4) + chk::str(stayType, 2);
  auto belongs = [&]() {
    return !spc->eof() && !spc->bof() && spc->currentKey(1).compare(0, scope.size(), scope) == 0;
  };
  auto valid = [&]() { return su::validOn(fdate(*spc, "DATE_BEG"), fdate(*spc, "DATE_END"), date); };
  // the latest row of the profile and stay type that began by the date
  spc->seekKey(scope + date.dtos(), true);
  if (spc->found()) {
    uint32_t last = spc->recNo();
    // Several rows may share the begin date. The last valid one among them is kept, and the table
    // is moved back to it because the loop has run past it.
    for (; belongs() && fdate(*spc, "DATE_BEG") <= date; spc->skip())
      if (valid()) last = spc->recNo();
    spc->goTo(last);
  } else {
    // Without an exact hit the seek stops at the next greater key, so the wanted row is the one
    // before it. At the end of the table no greater key exists, and the last row is taken.
    if (spc->eof()) spc->goBottom();
    else spc->skip(-1);
  }
  // The step back may have landed on another profile or stay type, or on a row that has already
  // ended.
  if (!belongs() || !valid()) return false;
  // Order 2 holds the exceptions by group. One valid row for this stay type forbids the group, and
  // finding none permits it.
  if (fint(*spc, "KSG_ID") == 0) {
    if (spc->orderCount() < 2) return true;
    plat::db::PositionGuard g2(*spc);
    spc->setOrder(2);
    const std::string key = chk::str(kpg, 3) + chk::str(ksg, 3);
    for (spc->seekKey(key); !spc->eof() && spc->currentKey(2) == key; spc->skip())
      if (fint(*spc, "STAC_ID") == stayType && valid()) return false;
    return true;
  }
  // Goes back through the earlier rows of the same profile and stay type, passing over those not
  // valid on the date, until the pair of group numbers turns up or the scope ends.
  for (; belongs(); spc->skip(-1)) {
    if (!valid()) continue;
    if (fint(*spc, "KPG_ID") == kpg && fint(*spc, "KSG_ID") == ksg) return true;
    if (spc->recNo() == 0) break;
  }
  return false;
}

namespace {

// One run of the grouper over the current bed: the bed's inputs, its variant lists and the
// candidates found for them.
struct Grouping {
  // Both references point into the caller's environment, so a run must not outlive the `FKSG2020`
  // call that made it.
  chk::CheckEnv& e;
  chk::Record& r;
  int stayType;
  Date date;
  std::string rm;
  int usl = 0, model = 0;
  bool rtc = false, rehab = false;
  int days = 0;
  std::string mkb, mkb1, mkb2, crit, services, purpose;
  bool closed = false;  // the MO is a closed town
  VList svc, crits, fracs, ages, sexes, loss, diags, secs, comps;
  std::vector<Candidate> cands;

  // The texts are copied and right-trimmed here, once. `afterChoice` relies on this: it compares
  // the rebuilt criteria with the copy in `crit` to see whether the record must change.
  Grouping(chk::CheckEnv& env, int stay)
      : e(env), r(env.rec), stayType(stay), date(env.rx.DDATE_END), rm(env.rcx.CYEARMONTH) {
    usl = r.inum("USL_OK");
    model = r.inum("MODEL_ID");
    // True only for `USL_OK` 1. It decides how widely secondary diagnoses are used and whether
    // complications are used at all.
    rtc = usl == 1;
    rehab = holds(e.rx.CPARAM_EX, "{REABIL=1}");
    days = r.inum("BED_STAT");
    mkb = plat::rtrim(r.text("COD_MKB"));
    mkb1 = plat::rtrim(r.text("COD_MKB1"));
    mkb2 = plat::rtrim(r.text("COD_MKB2"));
    crit = plat::rtrim(r.text("CRIT_EX"));
    services = plat::rtrim(e.rx.CMEDUS_IDSRC);
    purpose = r.text("PURPOSE");
    closed = moClosed(e);
  }
};

// Services: the {code, count} pairs of the list as received (for a rehabilitation profile only
// those whose service parameters hold "{REABIL=1}"), then blank.
void serviceVariants(Grouping& run) {
  auto& date = run.date;
  auto& rehab = run.rehab;
  auto& services = run.services;
  auto& svc = run.svc;
  for (const auto& cc : rc::FSTR2MAS4(services)) {
    if (rehab) {
      WorkArea* u = chk::refArea("USLUGI");
      // Stays false when the service table is missing or has no row valid on the date, so a
      // rehabilitation bed then keeps the blank service only.
      bool ok = false;
      if (u && u->orderCount() >= 1) {
        plat::db::PositionGuard g(*u);
        u->setOrder(1);
        ok = plat::db::seekValidAt(*u, plat::padr(cc.code, 16), date, {"DATE_BEG", "DATE_END"}) &&
             holds(ftext(*u, "PARAM_EX"), "{REABIL=1}");
      }
      if (!ok) continue;
    }
    // Repeated services are kept as separate variants with their own counts, unlike the other code
    // lists, which go through `addOnce`.
    svc.push_back({cc.code, cc.count});
  }
  svc = withBlank(svc);
}

// Criteria and fractions: "fr" codes move to the fractions and "supt" codes drop when the text
// holds either; a rehabilitation profile keeps its own criteria only.
void criterionVariants(Grouping& run) {
  auto& model = run.model;
  auto& rehab = run.rehab;
  auto& crit = run.crit;
  auto& crits = run.crits;
  auto& fracs = run.fracs;
  // For example "sh01_fr05_supt02" gives the criterion sh01 and the fraction fr05, while supt02
  // takes no part in the search. `afterChoice` splits the full text again, so the dropped code
  // stays in the record.
  const bool split = holds(crit, "fr") || holds(crit, "supt");
  for (const std::string& c : codesOf(crit)) {
    if (split && begins(c, "fr")) {
      addOnce(fracs, c);
      continue;
    }
    if (split && begins(c, "supt")) continue;
    // Fractions have already been moved by this point, so the rehabilitation filter touches
    // criteria only. "rbpt" is turned away although it begins with "rb", and "ykur" codes count
    // from model 11.
    if (rehab && !((begins(c, "rb") && c != "rbpt") || (model >= 11 && begins(c, "ykur")))) continue;
    addOnce(crits, c);
  }
  crits = withBlank(crits);
  fracs = withBlank(fracs);
}

// Age bands at admission (the "7" band from date of care 2022-09).
void ageVariants(Grouping& run) {
  auto& r = run.r;
  auto& date = run.date;
  auto& ages = run.ages;
  const Date birth = r.date("DATE"), adm = r.date("DATE_POST");
  const int years = rc::FCALAGE(birth, adm);
  // Days matter only in the first year of life. The 91 for older patients lies just past the last
  // day band, so 28 days gives band 1, 29 days band 2 and 91 days band 3.
  const long dd = years == 0 ? adm - birth : 91;
  const bool seven = date >= ymd(2022, 9);
  std::vector<std::string> a;
  if (years == 0 && dd <= 28) a = {"1", "4", "5"};
  else if (years == 0 && dd <= 90) a = {"2", "4", "5"};
  else if (years < 1) a = {"3", "4", "5"};
  else if (years < 2) a = {"4", "5"};
  else if (years < 18) a = {"5"};
  else if (years < 21) a = {"6"};
  else a = {"6"};
  // The place of band 7 matters, since it sets the order of otherwise equal candidates. A patient
  // of 10 gets 5, 7, blank, and one of 19 gets 7, 6, blank.
  if (seven && years < 18) a.push_back("7");
  if (seven && years >= 18 && years < 21) a.insert(a.begin(), "7");
  for (const auto& x : a) ages.push_back({x, ""});
  ages = withBlank(ages);
}

// Sex.
void sexVariants(Grouping& run) {
  auto& r = run.r;
  auto& sexes = run.sexes;
  // Any value other than 1, a missing one included, is sought as female.
  sexes = withBlank({{r.inum("SEX") == 1 ? S("М"_cp) : S("Ж"_cp), ""}});
}

// Length of stay by the bed days.
void lengthVariants(Grouping& run) {
  auto& date = run.date;
  auto& usl = run.usl;
  auto& model = run.model;
  auto& days = run.days;
  auto& mkb = run.mkb;
  auto& loss = run.loss;
  // Below model 9 only stays of up to three days have a band. From model 9 a stay of 4 days gives
  // band 2, 11 days band 3 and 21 days band 4, while a stay over 30 days leaves the blank alone.
  if (days <= 3) loss.push_back({"1", ""});
  else if (model >= 9 && days <= 10) loss.push_back({"2", ""});
  else if (model >= 9 && days <= 20) loss.push_back({"3", ""});
  else if (model >= 9 && days <= 30) loss.push_back({"4", ""});
  if (model >= 12 && usl == 2 && days == 30) {
    // At exactly 30 days band 4 is already in the list. From April 2024 band 5 joins it, for two
    // diagnoses only; before that it replaces band 4 whatever the diagnosis.
    if (date >= ymd(2024, 4)) {
      if (mkb == "B18.0" || mkb == "B18.1") loss.push_back({"5", ""});
    } else {
      loss = {{"5", ""}};
    }
  }
  loss = withBlank(loss);
}

// Main diagnoses with their ranges, secondary diagnoses and complications (a rehabilitation
// profile: its own main diagnoses only).
void diagnosisVariants(Grouping& run) {
  auto& model = run.model;
  auto& rtc = run.rtc;
  auto& rehab = run.rehab;
  auto& mkb = run.mkb;
  auto& mkb1 = run.mkb1;
  auto& mkb2 = run.mkb2;
  auto& diags = run.diags;
  auto& secs = run.secs;
  auto& comps = run.comps;
  // This branch adds no secondary diagnosis or complication, so those two lists end up with just
  // the blank. The main diagnosis is blank too unless it is one of the listed ones.
  if (rehab) {
    const std::string h = mkb.substr(0, 3);
    const bool own = model >= 9 && (h == "C40" || h == "C41" || h == "C50" || mkb == "C79.5" ||
                                    (model >= 11 && mkb == "G35") ||
                                    (model >= 13 && (mkb == "T91.1" || mkb == "T91.3" || mkb == "T93.6")));
    if (own) diags.push_back({mkb, ""});
  } else {
    if (!mkb.empty()) diags.push_back({mkb, ""});
    const std::string h = mkb.substr(0, 3);
    // Ranges are compared as text, which works because the first three characters are a letter and
    // two digits. C34.1 gives C34.1, "C.", "C00-C80" and the blank, from the most specific to the
    // least.
    if (!mkb.empty() && mkb[0] == 'C') {
      diags.push_back({"C.", ""});
      if (h >= "C00" && h <= "C80") diags.push_back({"C00-C80", ""});
      if (model >= 9 && h >= "C81" && h <= "C96") diags.push_back({"C81-C96", ""});
    } else {
      if (begins(mkb, "D0")) diags.push_back({"D00-D09", ""});
      if (model >= 9 && h >= "D45" && h <= "D47") diags.push_back({"D45-D47", ""});
      if (begins(mkb, "I")) diags.push_back({"I.", ""});
      if (h >= "Q20" && h <= "Q28") diags.push_back({"Q20-Q28", ""});
    }
    const std::vector<std::string> sc = codesOf(mkb1);
    // Inpatient beds from model 9 seek all their secondary codes. The group code "C." is added
    // when the text contains a C anywhere.
    if (rtc && model >= 9) {
      for (const auto& c : sc) addOnce(secs, c);
      if (holds(mkb1, "C")) addOnce(secs, "C.");
    } else if (rtc) {
      // Before model 9 the whole secondary list is admitted as soon as one of these five codes
      // occurs in the text; without them no single code is sought.
      if (holds(mkb1, "T31") || holds(mkb1, "T32") || holds(mkb1, "P05") || holds(mkb1, "P07") ||
          holds(mkb1, "R54"))
        for (const auto& c : sc) addOnce(secs, c);
      // One code from J12 to J18 is enough for the range entry, so the loop stops at the first.
      for (int j = 12; j <= 18; ++j)
        if (holds(mkb1, "J" + std::to_string(j))) {
          addOnce(secs, "J12-J18");
          break;
        }
    } else {
      // Outside inpatient care single secondary codes are not sought, apart from Z25.8, which must
      // match as a whole code and not as part of a longer one.
      if (model >= 9 && holds(mkb1, "C")) addOnce(secs, "C.");
      if (model >= 11 && std::find(sc.begin(), sc.end(), "Z25.8") != sc.end()) addOnce(secs, "Z25.8");
    }
    if (rtc)
      for (const auto& c : codesOf(mkb2)) addOnce(comps, c);
  }
  diags = withBlank(diags);
  secs = withBlank(secs);
  comps = withBlank(comps);
}

// Every combination sought in the grouping table, in key order with the prefixes pruned; the
// candidates in the combination order.
void searchMap(Grouping& run) {
  auto& date = run.date;
  auto& usl = run.usl;
  auto& svc = run.svc;
  auto& crits = run.crits;
  auto& fracs = run.fracs;
  auto& ages = run.ages;
  auto& sexes = run.sexes;
  auto& loss = run.loss;
  auto& diags = run.diags;
  auto& secs = run.secs;
  auto& comps = run.comps;
  auto& cands = run.cands;
  WorkArea* map = chk::refArea("KSG_MAP");
  // Without the map or its first order the candidate list stays empty, and `noCandidate` then
  // reports 1531.
  if (map && map->orderCount() >= 1) {
    plat::db::PositionGuard g(*map);
    map->setOrder(1);
    // The width is read from the table because the sought key must be padded exactly as the index
    // key is. A wrong width would shift the fraction behind it and nothing would match.
    const int critWidth = map->fieldPos("CRIT_EX") > 0 ? map->field(map->fieldPos("CRIT_EX")).width : 20;
    // A prefix is admitted when some key begins with it (a seek of the prefix finds it).
    auto admits = [&](const std::string& prefix) {
      // With pruning off the prefixes are neither sought nor counted, so the counter then shows
      // full-key seeks alone.
      if (!gPruning) return true;
      ++gSeeks;
      return map->seekKey(prefix);
    };
    // the variant lists in key order; `order` maps them to the combination order (diagnosis,
    // secondary, complication, service, criterion, fraction, age, sex, length of stay)
    const VList* levels[9] = {&svc, &diags, &secs, &comps, &ages, &sexes, &loss, &crits, &fracs};
    const int widths[9] = {16, 7, 7, 7, 1, 1, 1, critWidth, 7};
    // Entry i is the combination slot of key level i. The service is level 0 but slot 3, and the
    // main diagnosis is level 1 but slot 0.
    const int order[9] = {3, 0, 1, 2, 6, 7, 8, 4, 5};
    // The current index at each level. The loops of `walk` count directly in it, so the innermost
    // call can read the whole combination.
    size_t at[9] = {};
    // Goes one key field deeper per call, appending the padded code to the prefix. With a
    // one-digit care type and a criterion width of 20 the full key is 1 + 16 + 3 x 7 + 3 + 20 + 7
    // = 68 characters.
    std::function<void(int, const std::string&)> walk = [&](int level, const std::string& prefix) {
      if (level == 9) {
        ++gSeeks;
        // The key may exist with no row valid on the date of care, and such a combination yields
        // no candidate.
        if (!plat::db::seekValidAt(*map, prefix, date, {"DATE_BEG", "DATE_END"})) return;
        Candidate c;
        c.id = long(fnum(*map, "ID"));
        c.ksg = fint(*map, "KSG_ID");
        c.service = svc[at[0]].code;
        c.serviceCount = svc[at[0]].count;
        c.diag = diags[at[1]].code;
        c.sec = secs[at[2]].code;
        c.comp = comps[at[3]].code;
        c.age = ages[at[4]].code;
        c.sex = sexes[at[5]].code;
        c.los = loss[at[6]].code;
        c.crit = crits[at[7]].code;
        c.frac = fracs[at[8]].code;
        for (int i = 0; i < 9; ++i) c.order[order[i]] = at[i];
        cands.push_back(c);
        return;
      }
      const VList& list = *levels[level];
      for (at[level] = 0; at[level] < list.size(); ++at[level]) {
        // the combination of five blanks (service, diagnoses, criterion) is not sought
        if (level == 7 && list[at[7]].code.empty() && svc[at[0]].code.empty() &&
            diags[at[1]].code.empty() && secs[at[2]].code.empty() && comps[at[3]].code.empty())
          continue;
        const std::string key = prefix + padCode(list[at[level]].code, widths[level]);
        // After the last field the key is complete and level 9 seeks it anyway, so a probe here
        // would only double the work.
        if (level < 8 && !admits(key)) continue;
        walk(level + 1, key);
      }
    };
    walk(0, std::to_string(usl));
  }
  // The walk finds candidates in key order, with the service first. Sorting by the slots brings
  // the main diagnosis to the front, and since the later sorts are stable, this order settles
  // their ties.
  std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) {
    return std::lexicographical_compare(a.order, a.order + 9, b.order, b.order + 9);
  });
  for (const Candidate& c : cands) gCandidates.push_back(c.id);
}

// No candidate: 1531 with the bed's lists.
bool noCandidate(Grouping& run) {
  auto& e = run.e;
  auto& rehab = run.rehab;
  auto& days = run.days;
  auto& mkb1 = run.mkb1;
  auto& mkb2 = run.mkb2;
  auto& crit = run.crit;
  auto& services = run.services;
  auto& cands = run.cands;
  auto caption = [&]() {
    return "(Medus_Id=" + services + ", Cod_Mkb1=" + mkb1 + ", Cod_Mkb2=" + mkb2 +
           ", Bed_Stat=" + chk::str(days, 3) + ", Crit_Ex=" + crit + ")";
  };
  // Stopping here also protects the later steps, which take the first candidate without checking
  // for an empty list.
  if (cands.empty()) {
    e.add(1531, (rehab ? S("с учетом профиля койки по медицинской реабилитации "_cp) : std::string()) +
                    caption());
    return true;
  }
  return false;
}

// The group attributes of every candidate, looked up once per group.
void groupAttributes(Grouping& run) {
  auto& e = run.e;
  auto& date = run.date;
  auto& purpose = run.purpose;
  auto& closed = run.closed;
  auto& cands = run.cands;
  std::map<int, Value> groups;  // the group attributes, looked up once per group
  for (Candidate& c : cands) {
    // Different combinations often lead to the same group, so the look-up is repeated only for a
    // group number not yet in the map.
    auto it = groups.find(c.ksg);
    if (it == groups.end())
      it = groups.emplace(c.ksg, rc::FSEEKKSG2(purpose, c.ksg, date, 0, closed, e.rcx.mo)).first;
    // The positions 0 to 4 are the layout `FSEEKKSG2` returns for mode 0. Mode 2, used elsewhere
    // here, returns a single number instead.
    const auto& g = it->second.items();
    c.kz = g[0].number();
    c.koefUp = g[1].number();
    c.dzp = g[2].number();
    c.param = g[3].text();
    c.num2 = plat::rtrim(g[4].text());
    // Used only to rank candidates when sums are not compared. A weight of 0.74 with a coefficient
    // of 1.2 gives 0.888.
    c.kzUp = plat::text::FROUND_(c.kz * c.koefUp, 5);
    c.skipKlvl = holds(c.param, "{SKIP_KLVL=1}");
  }
}

// Candidates preferred at once (rehabilitation, short stays of two groups, newborns, two
// dermatology criteria); whether any was.
bool priorityAtOnce(Grouping& run) {
  auto& r = run.r;
  auto& date = run.date;
  auto& cands = run.cands;
  bool atOnce = false;
  for (Candidate& c : cands) {
    const bool rehabGroup = begins(c.num2, "st37") || begins(c.num2, "ds37");
    // Only a candidate found through the short-stay band qualifies, not one whose row leaves the
    // length of stay blank. From 2025 a bed with `RSLT` 5 is excluded.
    const bool short25 = c.los == "1" && (c.num2 == "st25.004" || c.num2 == "ds25.001") &&
                         !(date >= ymd(2025, 1) && r.inum("RSLT") == 5);
    // The code is padded to seven characters, the width of the list entries, so a shorter code
    // cannot match part of an entry.
    const bool newborn = c.age == "1" && holds("L08.0  ,L26    ,L27.0  ,L27.2  ", plat::padr(c.diag, 7)) &&
                         !c.diag.empty();
    // The check for a blank criterion is needed because an empty text would be found in the list.
    const bool derm = c.diag == "C84.0" && !c.crit.empty() && holds("derm4,derm5,derm7,derm8", c.crit);
    if (rehabGroup || short25 || newborn || derm) {
      // One preferred candidate makes `FKSG2020` skip the other priority rules and the pair table.
      // The rest stay at 0 and lose to it.
      c.priority = 1;
      atOnce = true;
    }
  }
  return atOnce;
}

// The priority rules 1 to 8, candidate by candidate.
void priorityRules(Grouping& run) {
  auto& e = run.e;
  auto& r = run.r;
  auto& date = run.date;
  auto& rm = run.rm;
  auto& usl = run.usl;
  auto& model = run.model;
  auto& rtc = run.rtc;
  auto& days = run.days;
  auto& mkb = run.mkb;
  auto& cands = run.cands;
  const bool bedDop = isBedDop(e, r.recno());
  auto anyCrit = [&](const char* p) {
    for (const auto& c : cands)
      if (begins(c.crit, p)) return true;
    return false;
  };
  // `kHistBeds` counts from 1, hence the minus one. A missing or short history counts as a stay of
  // one bed.
  const Value& hist = e.rx.AHISTORY;
  const int stayBeds = hist.isArray() && hist.items().size() >= size_t(kHistBeds)
                           ? int(hist.items()[kHistBeds - 1].number())
                           : 1;
  // From April 2024 rules 2 to 4 outrank the value 1 given further down. Before that both give 1,
  // and weight or sum decides between them.
  const int prio2 = date >= ymd(2024, 4) ? 2 : 1;
  for (Candidate& c : cands) {
    // 1: the drug-therapy mode of the candidate
    int drug = 0;
    if (date < ymd(2024, 4)) drug = r.inum("DRUG_MODE");
    else if (holds(c.param, "{DRUG_MODE}")) {
      // The modes are looked up by the candidate's service first and by its criterion only if that
      // gave 0. The loops do not stop at a hit, so the last matching entry counts.
      for (const auto& m : e.rx.AMEDUS_MODE.items())
        if (m.isArray() && m.items().size() > 1 && plat::rtrim(m.items()[0].text()) == c.service)
          drug = int(m.items()[1].number());
      if (drug == 0)
        for (const auto& m : e.rx.ACRIT_MODE.items())
          if (m.isArray() && m.items().size() > 1 && plat::rtrim(m.items()[0].text()) == c.crit)
            drug = int(m.items()[1].number());
    }
    // 2 to 4, exclusive
    if (rm >= "202403" && bedDop && anyCrit("irs") && begins(c.crit, "irs")) {
      // Leaving the round here keeps the later rules from lowering this candidate again.
      c.priority = prio2;
      continue;
    }
    if (rm >= "202203" && bedDop && anyCrit("amt") && begins(c.crit, "amt")) {
      c.priority = prio2;
      continue;
    }
    // All conditions must hold together: a "gsh" or "gibp" criterion fitting the model, a stay of
    // one bed of up to three days, `RSLT` 1, `COD_PRER` 0 and drug mode 1.
    if ((rtc || (usl == 2 && date >= ymd(2023, 3))) &&
        ((model >= 11 && begins(c.crit, "gsh")) ||
         (model == 10 && date >= ymd(2022, 9) && begins(c.crit, "gibp"))) &&
        stayBeds == 1 && r.inum("RSLT") == 1 && r.inum("COD_PRER") == 0 && days <= 3 && drug == 1) {
      c.priority = prio2;
      continue;
    }
    // 5 to 8, a later one overriding an earlier one
    const bool st19 = begins(c.num2, "st19") || begins(c.num2, "ds19");
    // True when the group is marked "{HIR_PORT=1}" and another candidate rests on the same service
    // with neither a main nor a secondary diagnosis. A bed with an "{ONCO=" parameter is exempt.
    auto portRule = [&]() {
      if (holds(e.rx.CPARAM_EX, "{ONCO=") || !holds(c.param, "{HIR_PORT=1}")) return false;
      for (const auto& o : cands)
        if (&o != &c && !o.hasDiag() && o.sec.empty() && o.hasService() && o.service == c.service)
          return true;
      return false;
    };
    auto anyNum = [&](std::initializer_list<const char*> ps) {
      for (const auto& o : cands)
        for (const char* p : ps)
          if (begins(o.num2, p)) return true;
      return false;
    };
    // Before 2025 the port rule can drop a candidate of any group, and from March 2024 an st19 or
    // ds19 group is raised to 1 unless an st08 or ds08 candidate exists.
    if (date < ymd(2025, 1)) {
      if (portRule()) c.priority = -1;
      else if (date >= ymd(2024, 3) && st19 && !anyNum({"st08", "ds08"})) c.priority = 1;
    } else if (st19) {
      // From 2025 only st19 and ds19 groups come here. The first condition that holds drops the
      // candidate, and one that meets none of them is raised to 1.
      if (portRule()) c.priority = -1;
      else if (anyNum({"st08", "ds08"})) c.priority = -1;
      else if (mkb == "C84.0" && profileIdk(r.inum("COD_SPEC")) == 17)
        c.priority = -1;
      else if (anyNum({"st27.014"})) c.priority = -1;
      else c.priority = 1;
    }
    // A candidate resting on the service alone gives way to one with the same service and also a
    // diagnosis. Earlier candidates have their final priority by now while later ones are still at
    // 0, so the order of the list affects the result.
    if (!c.hasDiag() && c.sec.empty() && c.hasService()) {
      for (const auto& o : cands)
        if (&o != &c && o.priority != -1 && o.service == c.service && (o.hasDiag() || !o.sec.empty())) {
          c.priority = -1;
          break;
        }
    }
    // The group numbers are compared as text, which works because the part after the dot has a
    // fixed three digits.
    const bool r7 = rtc ? (c.num2 == "st36.012" || (c.num2 >= "st19.090" && c.num2 <= "st19.093"))
                        : (c.num2 == "ds36.006" || (c.num2 >= "ds19.063" && c.num2 <= "ds19.066"));
    // A candidate by diagnosis alone in one of these groups yields to a live candidate with a
    // diagnosis and an "sh" or "gem" criterion.
    if (c.crit.empty() && c.hasDiag() && r7) {
      for (const auto& o : cands)
        if (&o != &c && o.priority != -1 && o.hasDiag() && (begins(o.crit, "sh") || begins(o.crit, "gem"))) {
          c.priority = -1;
          break;
        }
    }
    // Here the rival must have the same main diagnosis, this one service and a "bt" criterion.
    if (rtc && c.num2 == "st36.002") {
      for (const auto& o : cands)
        if (&o != &c && o.priority != -1 && o.diag == c.diag && o.service == "A25.24.001.002" &&
            begins(o.crit, "bt")) {
          c.priority = -1;
          break;
        }
    }
  }
}

// A therapeutic candidate that forms a pair of the selection table with a later surgical one
// is dropped.
void therapeuticOrSurgical(Grouping& run) {
  auto& date = run.date;
  auto& usl = run.usl;
  auto& cands = run.cands;
  // therapeutic versus surgical
  bool diagOnly = false, serviceOnly = false;
  // Only neutral candidates count, as one already raised or dropped has been decided. Unless both
  // kinds are present there is no pair to look up.
  for (const auto& c : cands) {
    if (c.priority == 0 && c.hasDiag() && !c.hasService()) diagOnly = true;
    if (c.priority == 0 && c.hasService() && !c.hasDiag()) serviceOnly = true;
  }
  if (diagOnly && serviceOnly) {
    // Brings the candidates with a diagnosis to the front, because the inner loop looks only at
    // later ones. The relative order within each half is kept.
    std::stable_partition(cands.begin(), cands.end(), [](const Candidate& c) { return c.hasDiag(); });
    WorkArea* sel = chk::refArea("KSG_SEL");
    for (size_t i = 0; i < cands.size() && sel && sel->orderCount() >= 1; ++i) {
      Candidate& c = cands[i];
      if (c.priority != 0 || !c.hasDiag() || c.hasService()) continue;
      for (size_t j = i + 1; j < cands.size(); ++j) {
        const Candidate& o = cands[j];
        if (o.priority != 0 || o.hasDiag() || !o.hasService()) continue;
        plat::db::PositionGuard g(*sel);
        sel->setOrder(1);
        // The key is directed: the diagnosis group comes first and the service group second, so a
        // row drops the therapeutic candidate and never the surgical one.
        const std::string key = std::to_string(usl) + chk::str(c.ksg, 3) + chk::str(o.ksg, 3);
        if (sel->seekKey(key, true) && plat::db::seekValidAt(*sel, key, date, {"DATE_BEG", "DATE_END"})) {
          // One valid pair is enough to drop the candidate, so the remaining surgical ones need no
          // look-up.
          c.priority = -1;
          break;
        }
      }
    }
  }
}

// The choice among the top candidates by priority, case sum and weight, the winner first; false
// when the choice failed (2104, 2105).
bool chooseWinner(Grouping& run) {
  auto& e = run.e;
  auto& r = run.r;
  auto& stayType = run.stayType;
  auto& date = run.date;
  auto& usl = run.usl;
  auto& model = run.model;
  auto& days = run.days;
  auto& mkb = run.mkb;
  auto& mkb1 = run.mkb1;
  auto& purpose = run.purpose;
  auto& cands = run.cands;
  auto byPriority = [](const Candidate& a, const Candidate& b) { return a.priority > b.priority; };
  std::stable_sort(cands.begin(), cands.end(), byPriority);
  // After the sort a negative first priority means that all candidates were dropped.
  if (cands.front().priority < 0) {
    e.add(2105);
    return false;
  }
  size_t tops = 0;
  while (tops < cands.size() && cands[tops].priority == cands.front().priority) ++tops;
  // A single candidate at the top wins outright, with no size or sum calculated.
  if (tops > 1) {
    // From model 10 sums always decide. At model 9 they do so only if the first candidate has a
    // non-zero `dzp` or the top candidates differ in `skipKlvl`; otherwise, and below model 9, the
    // raised weight decides.
    bool bySums = model >= 10;
    if (model == 9) {
      bool differ = false;
      for (size_t i = 1; i < tops; ++i) differ = differ || cands[i].skipKlvl != cands[0].skipKlvl;
      bySums = cands[0].dzp != 0 || differ;
    }
    if (model < 9 || !bySums) {
      std::stable_sort(cands.begin(), cands.begin() + long(tops), [](const Candidate& a, const Candidate& b) {
        return a.kzUp > b.kzUp;
      });
    } else {
      bool failed = false;
      const KsgSizeScope size(date);
      for (size_t i = 0; i < tops; ++i) {
        Candidate& c = cands[i];
        // Before April 2024 the size plays no part, and 100 percent leaves the sum unchanged.
        c.percent = 100;
        if (date >= ymd(2024, 4)) {
          // the size of a candidate: the bed's days, paid in full (payment flag 2)
          c.percent = DEFSIZETAR(r.area(), 2, c.ksg, r.inum("COD_PRER"), r.inum("RSLT"), stayType, days,
                                 2, r.recno());
          // One candidate without a size fails the whole choice, since its sum could not be
          // compared with the others. The error names that group, and 2105 follows.
          if (c.percent == 0) {
            e.add(2104, "Ksg=" + chk::str(c.ksg, 3));
            failed = true;
            break;
          }
        }
      }
      if (failed) {
        e.add(2105);
        return false;
      }
      // The base depends only on area, stay type and date, so one look-up serves all the top
      // candidates.
      const KsgBase base = FTARIFKSG2(r.area(), stayType, date);
      for (size_t i = 0; i < tops; ++i) {
        Candidate& c = cands[i];
        KoefArgs a;
        a.mode = 2;
        a.date = date;
        a.careType = usl;
        a.purpose = purpose;
        // Takes the two digits after the letters: "st19.090" gives 19. A number too short for that
        // gives 0.
        a.kpg = c.num2.size() >= 4 ? std::atoi(c.num2.substr(2, 2).c_str()) : 0;
        a.ksg = c.ksg;
        a.birth = r.date("DATE");
        a.admission = r.date("DATE_POST");
        a.lpu = e.rcx.mo;
        a.inputs = FCODMKB12(r.area(), usl);
        a.spec = r.inum("COD_SPEC");
        a.koefUp = c.koefUp;
        a.mainDiag = mkb;
        a.secondary = mkb1;
        a.level = r.text("LVL");
        a.slKoef = plat::rtrim(r.text("SL_KOEF"));
        a.ksgBed = true;
        const KoefResult k = FCALKOEF(a);
        // Z is taken out of the total because the formulas from model 10 multiply S by the
        // coefficient D but add Z without it.
        const double U = k.managerialLevel, D = k.diff, Z = k.accompSum, S = k.kslpTotal - Z;
        const double p = c.percent / 100.0, BS = base.bs;
        double s;
        // With BS 30000, D 1, kz 1.5, U 1.1, S 0.2, Z 0 and p 1, a `dzp` of 0 gives 30000 x (1.65
        // + 0.2) = 55500. With `dzp` 0.3 only that share of the weight takes U and D: 45000 x (0.7
        // + 0.33) + 6000 = 52350. The model 9 formulas use neither S and Z nor the size.
        if (model >= 10)
          s = c.dzp == 0 ? (BS * D * (c.kz * U + S) + BS * Z) * p
                         : (BS * c.kz * ((1 - c.dzp) + c.dzp * U * D) + BS * D * S + BS * Z) * p;
        else
          s = c.dzp == 0 ? base.nfz * base.koefPri * c.kz * U * D : BS * c.kz * ((1 - c.dzp) + c.dzp * U * D);
        c.sum = plat::text::FROUND_(s, 2);
      }
      const bool from2206 = date >= ymd(2022, 6);
      std::stable_sort(cands.begin(), cands.begin() + long(tops), [&](const Candidate& a, const Candidate& b) {
        // Sums are compared as whole hundredths, so a tiny floating-point difference cannot decide
        // the winner. The weight breaks ties only from June 2022.
        if (std::llround(a.sum * 100) != std::llround(b.sum * 100)) return a.sum > b.sum;
        return from2206 && a.kz > b.kz;
      });
      const Candidate& f = cands[0];
      const Candidate& s2 = cands[1];
      // The tie rules below apply only when the two best sums are equal. Reading the second
      // candidate is possible because at least two share the top priority here.
      if (std::llround(f.sum * 100) == std::llround(s2.sum * 100)) {
        // Tells whether a candidate rests on the diagnosis alone or on the service alone, with all
        // other attributes blank.
        auto pure = [](const Candidate& c, bool diag) {
          const bool rest = c.sec.empty() && c.comp.empty() && c.crit.empty() && c.frac.empty() &&
                            c.age.empty() && c.sex.empty() && c.los.empty();
          return rest && (diag ? c.hasDiag() && !c.hasService() : c.hasService() && !c.hasDiag());
        };
        // Before June 2022 the service wins a tie, but only when a pure diagnosis candidate
        // directly leads a pure service one.
        if (!from2206) {
          if (pure(f, true) && pure(s2, false)) std::swap(cands[0], cands[1]);
        } else if (sameWeight(f.kz, s2.kz)) {
          const double kz = f.kz;
          // From June 2022 the first candidate with a service among those of equal weight moves to
          // the front. The rotation leaves the order of the others as it was.
          for (size_t i = 0; i < tops; ++i)
            if (sameWeight(cands[i].kz, kz) && cands[i].hasService()) {
              cands[i].priority = 2;
              std::rotate(cands.begin(), cands.begin() + long(i), cands.begin() + long(i) + 1);
              break;
            }
        }
      }
    }
  }
  return true;
}

// The winner's service and criterion first in the record's lists, the profile check, the group
// written: the group, or -1.
int afterChoice(Grouping& run) {
  auto& e = run.e;
  auto& r = run.r;
  auto& stayType = run.stayType;
  auto& date = run.date;
  auto& days = run.days;
  auto& mkb1 = run.mkb1;
  auto& crit = run.crit;
  auto& services = run.services;
  auto& purpose = run.purpose;
  auto& cands = run.cands;
  // A copy, so the group and codes below do not depend on the list any more.
  const Candidate win = cands.front();

  // ---- after the choice
  const std::vector<rc::CodeCount> items = rc::FSTR2MAS4(services, 1);
  if (win.hasService() && items.size() > 1) {
    // The list is written as code~count joined by underscores, with a count of 1 left out. If B
    // wins from "A~2_B", the result is "B_A~2".
    std::string text = win.service + (win.serviceCount.empty() || win.serviceCount == "1" ? "" : "~" + win.serviceCount);
    for (const auto& cc : items) {
      // Leaves out further entries with the winner's code too, so a repeated service appears once,
      // with the winner's count.
      if (cc.code == win.service) continue;
      text += "_" + cc.code + (cc.count.empty() || cc.count == "1" ? "" : "~" + cc.count);
    }
    if (text != plat::rtrim(r.text("MEDUS_ID"))) rc::EDMEDUS_ID(text, 0);
  }
  // Splits the full received text, so fractions and "supt" codes that were not sought as criteria
  // are kept when the list is rewritten.
  const std::vector<std::string> critList = codesOf(crit);
  if (!win.crit.empty() && critList.size() > 1) {
    std::string text = win.crit;
    for (const auto& c : critList)
      if (c != win.crit) text += "_" + c;
    // The rebuilt list is joined by underscores. A list received with other separators is
    // therefore rewritten even if the winner already stood first.
    if (text != crit) {
      r.put("CRIT_EX", Value(text));
      e.correction(S("Корректировка поля Crit_Ex ('"_cp) + crit + "' -> '" + text + "')");
    }
  }
  // The check comes after the lists have been reordered, and a refusal does not undo that. The
  // message reads both fields from the record again for the same reason, and `MYKSG` and `MYKPG`
  // are not set.
  if (!FKSG_SPC2(e, win.ksg, stayType)) {
    e.add(633, S(": определена КСГ "_cp) + chk::str(win.ksg, 3) + ", Medus_Id=\"" +
                   plat::rtrim(r.text("MEDUS_ID")) + "\", Cod_Mkb1=\"" + plat::alltrim(mkb1) +
                   "\", Bed_Stat=" + chk::str(days, 3) + ", Crit_Ex=\"" + plat::alltrim(r.text("CRIT_EX")) +
                   "\"");
    return -1;
  }
  r.put("MYKSG", Value(win.ksg));
  r.put("MYKPG", Value(int(rc::FSEEKKSG2(purpose, win.ksg, date, 2).number())));
  return win.ksg;
}

}  // namespace

// The order of the steps is fixed: the search needs all nine variant lists, the rules need the
// attributes from `groupAttributes`, and the choice needs the final priorities.
int FKSG2020(chk::CheckEnv& e, int stayType) {
  // Cleared before anything else, so a run that ends early does not leave the figures of the
  // previous bed behind.
  gSeeks = 0;
  gCandidates.clear();
  Grouping run(e, stayType);
  serviceVariants(run);
  criterionVariants(run);
  ageVariants(run);
  sexVariants(run);
  lengthVariants(run);
  diagnosisVariants(run);
  searchMap(run);
  if (noCandidate(run)) return -1;
  groupAttributes(run);
  // The remaining rules run only when nothing was preferred at once; otherwise they could raise or
  // drop candidates against that decision.
  if (!priorityAtOnce(run)) {
    priorityRules(run);
    therapeuticOrSurgical(run);
  }
  if (!chooseWinner(run)) return -1;
  return afterChoice(run);
}

}  // namespace pay
