// checks/services.cpp: the service look-up, the count test, the criteria look-up and the set
// comparison of two service lists.
#include "checks/services.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/db/lookup.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/classifiers.hpp"
#include "startup/globals.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Value;
using plat::db::WorkArea;

namespace {

constexpr plat::db::ValidityFields kDateBeg{"DATE_BEG", "DATE_END"};

bool holds(const std::vector<rc::CodeCount>& list, const std::string& code) {
  // `code` has to come padded to 16 characters, as `FDIFFMEDUS` passes it, because the list's
  // codes are padded before the comparison.
  for (const auto& c : list)
    if (plat::padr(c.code, 16) == code) return true;
  return false;
}

// The width of a text field of the table (0 when it has none).
int widthOf(WorkArea& a, std::string_view field) {
  const int pos = a.fieldPos(field);
  return pos > 0 ? a.field(pos).width : 0;
}

// Runs onRow on the row of `alias` (first order) valid at the date for the code part `key`; the
// table's order and record are put back. False when the table is not open or no row applies.
template <class F>
bool validRow(std::string_view alias, const std::string& key, const plat::Date& date, F&& onRow) {
  WorkArea* a = su::workspace().find(alias);
  // An empty date finds no row, so callers get the same answer as for an unknown code and must
  // test the date themselves where that matters.
  if (!a || date.empty()) return false;
  bool found = false;
  // The row is current only while `onRow` runs. Whatever the caller needs has to be copied out
  // there, as the table has moved back when this returns.
  plat::db::lookupValidAt(*a, 1, key, date, kDateBeg, [&](WorkArea& t) {
    found = true;
    onRow(t);
  });
  return found;
}

}  // namespace

Value FSEEKUSLUGI(std::string_view code, const plat::Date& date, int mode) {
  const std::string c = plat::rtrim(code);
  std::string param, name;
  bool found = false;
  if (WorkArea* a = su::workspace().find("USLUGI")) {
    const int w = widthOf(*a, "MEDUS_ID");
    // A code longer than the column is not sought at all: cut to the column's width, it could
    // match a different, shorter code.
    if (int(c.size()) <= w)
      found = validRow("USLUGI", plat::padr(c, w), date, [&](WorkArea& t) {
        param = plat::rtrim(t.get("PARAM_EX").text());
        name = plat::rtrim(t.get("MEDUS_NAME").text());
      });
  }
  // In mode 1 nil means that no valid row was found, and "" that the service exists without
  // parameters. `validService` depends on this difference.
  if (mode == 1) return found ? Value(param) : Value();
  // The other modes give the name. When there is no row, mode 2 falls back to the code itself, so
  // a message can still show something.
  if (found) return Value(name);
  return Value(mode == 2 ? c : std::string());
}

bool FCHCNT_USL(CheckEnv& e, std::string_view count, std::string_view params,
                std::string_view detail, int code) {
  const std::string n(count);
  // A leading zero is refused, which covers "0" as well as "01". The return value tells the caller
  // whether the count may be used in a sum, as `PMEDUS_ID5` does.
  if (n.empty() || !rc::DIGNAME(n) || n[0] == '0') {
    e.add(code, std::string("некорректно указана кратность услуги "_cp) + std::string(detail));
    return false;
  }
  if (n.size() > 2) {
    e.add(code, std::string("кратность услуги не должна превышать '99' "_cp) + std::string(detail));
    return false;
  }
  // Without {MAX_CNT the limit stays at two digits. With it the values are compared as numbers, so
  // a count of "10" exceeds a limit of "9", which a text comparison would miss.
  const Value max = rc::FVALPARAM(params, "{MAX_CNT", "}");
  if (max.isText()) {
    const std::string m = plat::alltrim(max.text());
    if (std::atol(n.c_str()) > std::atol(m.c_str())) {
      e.add(230, std::string("кратность услуги не должна превышать '"_cp) + m +
                     std::string("' (значение параметра MAX_CNT в поле PARAM_EX справочника "
                                 "USLUGI.DBF) "_cp) +
                     std::string(detail));
      return false;
    }
  }
  return true;
}

std::optional<KsgCriRow> FSEEKKSG_CRI(int uslOk, std::string_view code, const plat::Date& date) {
  WorkArea* a = su::workspace().find("KSG_CRI");
  if (!a) return std::nullopt;
  const std::string c = plat::rtrim(code);
  const int w = widthOf(*a, "CODE");
  if (int(c.size()) > w) return std::nullopt;
  KsgCriRow row;
  // The key is the one-digit care condition followed by the code filled to the column's width, so
  // the same code can have different rows for `USL_OK` 1 and 2.
  const std::string key = plat::formatNumber(uslOk, 1, 0) + plat::padr(c, w);
  if (!validRow("KSG_CRI", key, date, [&](WorkArea& t) {
        row.TYP = int(t.get("TYP").number());
        row.PARAM_EX = plat::rtrim(t.get("PARAM_EX").text());
        row.DATE_END = t.get("DATE_END").date();
      }))
    return std::nullopt;
  return row;
}

// The lists are compared as sets, in both directions. Order, repeats and counts do not matter: A,
// B~2 equals B, A, while A differs from A, B.
bool FDIFFMEDUS(const std::vector<rc::CodeCount>& a, const std::vector<rc::CodeCount>& b) {
  if (a.empty() != b.empty()) return true;
  for (const auto& c : a)
    if (!holds(b, plat::padr(c.code, 16))) return true;
  for (const auto& c : b)
    if (!holds(a, plat::padr(c.code, 16))) return true;
  return false;
}

// ---- shared pieces of the record checks ------------------------------------------------------

namespace {

std::string S(std::string_view v) { return std::string(v); }
// This finds a piece of text, not a whole item: "{UET" also matches "{UET0=1.5}". Callers add "="
// or "}" where the exact name matters.
bool has(std::string_view text, std::string_view item) { return plat::at(item, text) > 0; }
// An empty month gives false, so a rule that starts at some month is off when the month is
// unknown.
bool from(const std::string& month, const char* m) { return !month.empty() && month >= m; }
// A number as a detail quotes it: without blanks.
std::string num(double v) { return rc::FNUM2STR(v); }
std::string two(double v) { return plat::alltrim(plat::formatNumber(v, 12, 2)); }

// A service code has at least two dots; a shorter one is a section code.
bool sectionCode(const std::string& code) {
  // "A16.07.002" has two dots and counts as a service, "A16.07" has one and counts as a section.
  return std::count(code.begin(), code.end(), '.') < 2;
}

// The service list of the record, normalised; L the detail of the whole list as received.
struct ServiceList {
  std::string received;
  std::string L;
  std::vector<rc::CodeCount> rows;
};
ServiceList services(CheckEnv& e) {
  ServiceList l;
  // The text as received is kept next to the parsed rows, because some rules compare the whole
  // list with one code and the messages quote it unchanged.
  l.received = UNMEDUS_ID(e);
  l.L = "MedUs_Id='" + l.received + "'";
  l.rows = rc::FSTR2MAS3(l.received, -1, 1);
  return l;
}

// The per-service detail: (several rows) " '" + code + ("~" + count unless "1") + "', " + L.
std::string itemDetail(const ServiceList& l, const rc::CodeCount& c, bool wrapped) {
  std::string d;
  // With one service the list already says which is meant. With several, the detail of the second
  // in "A, B~2" begins 'B~2' and goes on with the whole list.
  if (l.rows.size() > 1) {
    d = (wrapped ? "'" : " '") + c.code + (c.count != "1" ? "~" + c.count : "") + "', ";
  }
  d += l.L;
  return wrapped ? "(" + d + ")" : d;
}

// The validity tests of one service; its parameters when it passes.
std::optional<std::string> validService(CheckEnv& e, const rc::CodeCount& c,
                                        const std::string& D, bool blank) {
  const std::string sep = blank ? " " : "";
  // The section test comes before the look-up, so a section code gets its own message and not "not
  // found". An empty result tells the caller to skip the remaining tests of this service.
  if (sectionCode(c.code)) {
    e.add(230, S("указан код раздела"_cp) + sep + D);
    return std::nullopt;
  }
  Value p = FSEEKUSLUGI(c.code, e.rx.DDATE_END);
  if (p.isNil()) {
    e.add(230, S("код мед.услуги не найден в справочнике USLUGI.DBF или является недействующим на "
                 "дату оказания МП"_cp) +
                   sep + D);
    return std::nullopt;
  }
  return p.text();
}

// The KSG group of the record valid at the look-up date (second order: condition + KSG + date).
struct Group {
  bool valid = false;
  std::string PARAM_EX, KSG_NUM2;
};
Group recordGroup(CheckEnv& e) {
  Group g;
  WorkArea* a = su::workspace().find("KSG");
  const plat::Date& at = e.rx.DDATE_END;
  // The look-up goes by the second order, so a table without one gives an invalid group, as do a
  // closed table and an empty date. The texts are then empty.
  if (!a || at.empty() || a->orderCount() < 2) return g;
  const int cond = rc::ksgCondition(e.rec.text("PURPOSE"), at);
  // The number is right-aligned in three places: condition 1 with KSG 45 makes the key "1 45".
  const std::string key = plat::formatNumber(cond, 1, 0) +
                          plat::formatNumber(e.rec.num("KSG"), 3, 0);
  plat::db::lookupValidAt(*a, 2, key, at, kDateBeg, [&](WorkArea& t) {
    g.valid = true;
    g.PARAM_EX = plat::rtrim(t.get("PARAM_EX").text());
    g.KSG_NUM2 = plat::rtrim(t.get("KSG_NUM2").text());
  });
  return g;
}

std::vector<std::string> commaList(const std::string& text) {
  std::vector<std::string> out;
  // Blank items are dropped, so "A,,B" gives two codes and a list of commas alone gives none.
  for (const std::string& t : plat::tokens(text, ",")) {
    std::string v = plat::alltrim(t);
    if (!v.empty()) out.push_back(v);
  }
  return out;
}

bool listed(const std::vector<std::string>& list, const std::string& code) {
  return std::find(list.begin(), list.end(), code) != list.end();
}

}  // namespace

SpecialityList specialityList(std::string_view params, std::initializer_list<int> order) {
  SpecialityList l;
  // `order` sets the preference: the first item that is present as text is taken, even if its list
  // is empty. When none is there, `mode` keeps its initial value, which `PMEDUS_ID6` tests as 0.
  for (int m : order) {
    const char* key = m == 1 ? "{MEDUS" : m == 2 ? "{MEDUS2" : "{MEDUS3";
    Value v = rc::FVALPARAM(params, key, "}");
    if (!v.isText()) continue;
    l.mode = m;
    l.text = v.text();
    l.codes = commaList(v.text());
    break;
  }
  return l;
}

// ---- step 6: the group of a KSG bed -----------------------------------------------------------

void RULE_KSG_NOTE(CheckEnv& e) {
  // `PCHCRIT_EX` reads the `CKSG_NUM2` noted here, so this step has to run before it. Outside a
  // KSG bed, or without a valid group, both notes keep what they held.
  if (!e.rx.LKSG) return;
  Group g = recordGroup(e);
  if (!g.valid) return;
  int onco = 0;
  const int at = plat::at("{ONCO_DRUG", g.PARAM_EX);
  if (at > 0) {
    // `at` counts from 1, hence the -1. The parse starts after the name and skips one "=":
    // "{ONCO_DRUG=12}" gives 12 and "{ONCO_DRUG}" gives 0. Reading stops once the value reaches
    // 100000, so a long run of digits cannot overflow the int.
    size_t i = size_t(at - 1) + std::string_view("{ONCO_DRUG").size();
    if (i < g.PARAM_EX.size() && g.PARAM_EX[i] == '=') ++i;
    while (i < g.PARAM_EX.size() && g.PARAM_EX[i] >= '0' && g.PARAM_EX[i] <= '9' && onco < 100000)
      onco = onco * 10 + (g.PARAM_EX[i++] - '0');
  }
  e.rx.ONCO_DRUG = onco;
  e.rx.CKSG_NUM2 = g.KSG_NUM2;
}

// ---- hospital beds and dialysis services -------------------------------------------------------

namespace {

// The whole-list rules of a bed or dialysis service; the first that applies.
void wholeListRules(CheckEnv& e, const ServiceList& l, const std::vector<std::string>& params,
                    const std::string& P1) {
  auto& x = e.rx;
  auto& r = e.rec;
  const std::string& sp = x.CPARAM_EX;
  const int model = r.inum("MODEL_ID"), overBase = r.inum("OVER_BASE");
  // True when at least one service of the list carries the item, whatever its count. The tests on
  // `P1` are stricter, as `P1` is filled just for a single service with count 1.
  auto some = [&](std::string_view item) {
    if (has(P1, item)) return true;
    for (const auto& p : params)
      if (has(p, item)) return true;
    return false;
  };
  // The branches depend on the record's parameters and fields, and the first that fits ends the
  // search, even when it finds no error.
  if (has(sp, "{VOICE=1}") && !has(P1, "{VOICE=1}")) {
    e.add(680, l.L);
  } else if (r.inum("DETAIL") == 3) {
    const Value dialList = rc::FVALPARAM(sp, "{MEDUS", "}");
    const bool one = l.rows.size() == 1;
    // `one` is tested first, because the later parts read the first row and its parameters. The
    // service must carry a {DIAL item and also stand in the speciality's own list.
    if (!one || params.empty() || !has(params[0], "{DIAL") || !dialList.isText() ||
        !listed(commaList(dialList.text()), l.rows[0].code)) {
      e.add(801, l.L);
      return;
    }
    if (!x.LDIALKSG) return;
    const std::string purpose = r.text("PURPOSE");
    const std::string ksgParams =
        rc::FSEEKKSG2(purpose, r.inum("KSG"), x.DDATE_END, 6).text();
    const Value ksgList = rc::FVALPARAM(ksgParams, "{MEDUS", "}");
    // A KSG without a {MEDUS list accepts the service. Otherwise a KSG of the same `KPG` that
    // lists the service is sought, just to name it in the message.
    if (ksgList.isText() && !listed(commaList(ksgList.text()), l.rows[0].code)) {
      const int other = rc::FSEEKKSG4(r.inum("KPG"), "{MEDUS", "}", Value(l.rows[0].code), "C",
                                      x.DDATE_END);
      e.add(1909, "(" + l.L + S(", д.б. КСГ"_cp) +
                      rc::FSEEKKSG2(purpose, other, x.DDATE_END, 3).text() + ")");
    }
  } else if (has(sp, "{REABIL=1}")) {
    if (!some("{REABIL=1}")) e.add(802, l.L);
  } else if (overBase == 3) {
    if (!some("{KAG=1}")) e.add(1616, l.L);
  } else if ((model >= 9 || overBase == 9) && has(sp, "{EKO=1}") && has(sp, "{IVF=")) {
    const Value ivfList = rc::FVALPARAM(sp, "{MEDUS2", "}");
    const bool from2304 = from(x.caseMonth, "202304");
    if (ivfList.isText()) {
      const auto list = commaList(ivfList.text());
      // Each given service must carry {IVF, stand in the list and have count 1. From 202304 the
      // list must also be complete: for the list "A,B" the single service A passes before that
      // month and gives 1659 from then on.
      bool ok = true;
      for (size_t i = 0; i < l.rows.size(); ++i)
        if (!has(params[i], "{IVF") || !listed(list, l.rows[i].code) || l.rows[i].count != "1")
          ok = false;
      if (from2304)
        for (const auto& c : list) {
          bool given = false;
          for (const auto& row : l.rows) given = given || row.code == c;
          ok = ok && given;
        }
      if (!ok)
        e.add(1659, "(" + l.L + S(", эл-т {MEDUS2="_cp) + ivfList.text() + "})");
    } else if (from2304 && l.received != "A11.20.017") {
      // Without a {MEDUS2 list one fixed service is expected from 202304. The whole received text
      // is compared, so a second service beside it is an error as well.
      e.add(1957, "(" + l.L + ")");
    }
  } else if (e.rcx.CYEARMONTH < "202501" && overBase == 9) {
    if (l.received != "A11.20.030.001") e.add(1877, "(" + l.L + ")");
  }
}

}  // namespace

void PMEDUS_ID1(CheckEnv& e) {
  auto& x = e.rx;
  auto& r = e.rec;
  const int model = r.inum("MODEL_ID");
  // A KSG bed of models 1 to 9 gets none of the service checks below.
  if (x.LKSG && model >= 1 && model <= 9) return;
  ServiceList l = services(e);
  // the parameters of the services (nil rows read as "")
  std::vector<std::string> params;
  for (const auto& c : l.rows) {
    // There has to be one entry per service, in the same order, because `wholeListRules` uses one
    // index for both lists. An unknown service therefore adds "" and is reported further down.
    Value p = FSEEKUSLUGI(c.code, x.DDATE_END);
    params.push_back(p.isText() ? p.text() : std::string());
  }
  const std::string P1 = l.rows.size() == 1 && l.rows[0].count == "1" ? params[0] : "";
  // This runs before the test for an empty list, because some of its rules demand a service and
  // must report when there is none, as with {VOICE=1} or {REABIL=1}.
  wholeListRules(e, l, params, P1);
  if (l.rows.empty()) return;
  const std::string& sp = x.CPARAM_EX;
  // The search covers the whole received text, so one "A16" anywhere in it is enough, and the
  // entry is made once for the list.
  if (has(sp, "{A16=0}") && has(l.received, "A16")) e.add(623, l.L);
  const std::string natAdd = r.trim("NAT_ADD");
  for (const auto& c : l.rows) {
    const std::string D = itemDetail(l, c, true);
    auto p = validService(e, c, D, true);
    // A section code or an unknown service has already been reported and has no parameters, so its
    // other tests and its count are skipped.
    if (!p) continue;
    const std::string& sv = *p;
    // This chain gives at most one entry per service. The drug mode and count tests after it stand
    // apart and can add their own.
    if (has(sv, "{EKO=1}") && !has(sp, "{EKO=1}")) e.add(609, D);
    else if (has(sv, "{IVF=") && !has(sp, "{IVF=")) e.add(1661, D);
    else if (has(sv, "{VOICE=1}") && !has(sp, "{VOICE=1}")) e.add(681, D);
    else if (has(sv, "{DIAL") && r.inum("DETAIL") == 0) e.add(803, D);
    else if (has(sv, "{REABIL=1}") && !has(sp, "{REABIL=1}")) e.add(804, D);
    else if (has(sv, "{PORT=1}") && !(l.rows.size() == 1 && c.count == "1")) e.add(1403, D);
    else if (has(sv, "{REAN2=1}") && r.inum("PLACE") != 14) e.add(1550, D);
    // From 202404 such a service must be named in `NAT_ADD` by its exact code between the tags, so
    // the tags of another service do not count.
    if (from(x.caseMonth, "202404") && has(sv, "{DRUG_MODE}") &&
        !has(natAdd, "<VID_VME>" + c.code + "</VID_VME>"))
      e.add(2098, D);
    FCHCNT_USL(e, c.count, sv, D);
  }
}

// ---- thrombolysis ---------------------------------------------------------------------------------

void PMEDUS_ID4(CheckEnv& e) {
  const std::string list = UNMEDUS_ID(e);
  // The whole text must equal this one code, so an empty list, a second service or an added count
  // is reported.
  if (list != "A11.12.003.002") e.add(774, " (MedUs_Id='" + list + "')");
}

// ---- dental visits ------------------------------------------------------------------------------

void PMEDUS_ID5(CheckEnv& e) {
  auto& r = e.rec;
  ServiceList l = services(e);
  if (l.rows.empty()) {
    e.add(846, l.L);
    return;
  }
  const int overBase = r.inum("OVER_BASE");
  // The suffix picks the parameter items for care over the base programme: {UET0 becomes
  // {UET0_OVER8 and {TYPED=1} becomes {TYPED_OVER8=1}.
  const std::string suffix = overBase == 0 ? "" : "_OVER8";
  const plat::Date visit = e.rcx.CYEARMONTH >= "202308" ? r.date("DATE_END") : r.date("VISIT_DATE");
  const plat::Date birth = r.date("DATE");
  // 216 months are 18 years, and the birthday itself already counts as adult. When either date is
  // missing the patient is treated as a child.
  const bool adult = !birth.empty() && !visit.empty() && visit >= birth.addMonths(216);
  double sum = 0;
  for (const auto& c : l.rows) {
    const std::string D = itemDetail(l, c, false);
    auto p = validService(e, c, D, false);
    if (!p) continue;
    const std::string& sv = *p;
    // The open search "{UET" accepts each variant of the item. The next two tests then ask for one
    // that fits `OVER_BASE`.
    if (!has(sv, "{UET")) {
      e.add(230, S("мед.услуга не является стоматологической"_cp) + D);
      continue;
    }
    if (overBase == 0 && !has(sv, "{UET=") && !has(sv, "{UET0=") && !has(sv, "{UET1=")) {
      e.add(230, S("мед.услуга не подлежит оплате в рамках БП ОМС "_cp) + D);
      continue;
    }
    if (overBase == 8 && !has(sv, "_OVER8=")) {
      e.add(230, S("мед.услуга не подлежит оплате сверх БП ОМС "_cp) + D);
      continue;
    }
    // {TYPED=1} is refused for adults and {TYPED=0} for children. The service stays in the sum in
    // spite of this entry, as the loop goes on.
    if (has(sv, "{TYPED" + suffix + (adult ? "=1}" : "=0}")))
      e.add(230, S("мед.услуга не соответствует возрасту пациента ("_cp) + c.code +
                     ", Param_Ex='" + sv + "')");
    // A value common to all ages comes first, then the one by age, {UET0 for adults and {UET1 for
    // children. With "{UET0=1.5}{UET1=2}" a child's service with count 2 adds 4 to the sum.
    Value v = rc::FVALPARAM(sv, "{UET" + suffix, "}");
    if (!v.isText()) v = rc::FVALPARAM(sv, (adult ? "{UET0" : "{UET1") + suffix, "}");
    const double uet = v.isText() ? std::atof(v.text().c_str()) : 0.0;
    // The count test stands first so that a bad count is reported even when the value is 0. A
    // service with a bad count adds nothing to the sum.
    if (FCHCNT_USL(e, c.count, sv, D) && uet != 0)
      sum += uet * std::atof(c.count.c_str());
  }
  // Both sides are rounded to two places before they are compared for equality, since a sum of
  // products such as 1.1 x 3 need not match the stated number exactly.
  const double stated = rc::FROUND_(r.num("UET"), 2);
  sum = rc::FROUND_(sum, 2);
  if (stated != sum)
    e.add(858, "UET='" + two(stated) + S("', сумма значений УЕТ стомат.услуг='"_cp) + two(sum) +
                   "', " + l.L);
}

// ---- evacuation and dispensary services ---------------------------------------------------------

void PMEDUS_ID6(CheckEnv& e) {
  auto& x = e.rx;
  auto& r = e.rec;
  const int dispTyp = r.inum("DISP_TYP");
  const bool disp = dispTyp > 0;
  // the speciality's list, by the exact item names (a "{MEDUS3=" item alone is no list here)
  SpecialityList sl = disp ? specialityList(x.CPARAM_EX, {2, 1}) : SpecialityList{};
  // The mode sets the rule: 2 requires each listed service once, 1 requires exactly one service of
  // the list, and 0 means there is no list, so that a given service is itself a fault.
  const int M = sl.mode;
  ServiceList l = services(e);
  bool faulty = false;
  // One flag per listed code, at the same index, records which have been given; mode 2 needs them
  // all.
  std::vector<bool> present(sl.codes.size(), false);
  for (const auto& c : l.rows) {
    const std::string D = itemDetail(l, c, false);
    auto p = validService(e, c, D, false);
    if (p) FCHCNT_USL(e, c.count, *p, D);
    // Outside dispensary records only the validity and the count of the services are checked.
    if (!disp) continue;
    if (M == 0) {
      faulty = true;
      continue;
    }
    auto it = std::find(sl.codes.begin(), sl.codes.end(), c.code);
    if (it == sl.codes.end() || c.count != "1") faulty = true;
    if (it != sl.codes.end()) present[size_t(it - sl.codes.begin())] = true;
  }
  if (!disp) return;
  if (l.rows.empty() && M != 0) faulty = true;
  if (M == 2)
    for (bool b : present) faulty = faulty || !b;
  if (M == 1 && l.rows.size() > 1) faulty = true;
  // Type 10 is reported in each month, the other types from 202404 on. Up to here faults are just
  // collected, so the record gets one entry for the whole list.
  if (!faulty || !(dispTyp == 10 || from(x.CYM2, "202404"))) return;
  // The code follows the mode: 2051, 2052 or 2053 when services are given. Without services the
  // mode can only be 1 or 2 here, which gives 2072 or 2073.
  if (!l.rows.empty())
    e.add(2051 + M, "(" + l.L + ", Param_Ex=" + x.CPARAM_EX + "})");
  else
    e.add(2071 + M, "(Param_Ex=" + x.CPARAM_EX + "})");
}

// ---- high-tech care ------------------------------------------------------------------------------

void PMEDUS_ID7(CheckEnv& e) {
  auto& x = e.rx;
  const std::string list = UNMEDUS_ID(e);
  if (list.empty()) {
    // A missing service is an error just when the record's `CONK_USL` text names type 1, 3 or 4
    // and `LDS_ONKO` is set; otherwise the field may stay empty.
    if (x.LDS_ONKO && (has(x.CONK_USL, "<USL_TIP>1</USL_TIP>") ||
                       has(x.CONK_USL, "<USL_TIP>3</USL_TIP>") ||
                       has(x.CONK_USL, "<USL_TIP>4</USL_TIP>")))
      e.add(1689);
    return;
  }
  bool ok = false;
  WorkArea* a = su::workspace().find("V019");
  // The key has four places, so a longer text cannot be one code of this table. `ok` then stays
  // false and 1681 is added, as it is when the table is not open.
  if (a && list.size() <= 4 && list.find('_') == std::string::npos && !x.DDATE_END.empty()) {
    plat::db::PositionGuard g(*a);
    a->setOrder(1);
    // The code is right-aligned in the key: "12" is sought as two blanks and 12.
    const std::string key = plat::padl(list, 4);
    a->seekKey(key, true);
    // A code can have several rows with different periods, so all rows with this key are tried
    // until one covers the date. A blank end date leaves the period open.
    for (; !a->eof() && a->currentKey(1).compare(0, 4, key) == 0; a->skip()) {
      const plat::Date b = a->get("DATEBEG").date(), en = a->get("DATEEND").date();
      if (b <= x.DDATE_END && (en.empty() || en >= x.DDATE_END)) {
        ok = true;
        break;
      }
    }
  }
  if (!ok) e.add(1681, "(Medus_Id='" + list + "')");
}

// ---- classification criteria ---------------------------------------------------------------------

namespace {

bool ksgIn(const std::string& n, const char* lo, const char* hi) { return n >= lo && n <= hi; }

// The KSG number within one of the ranges "a-b,c-d,..." (text comparison).
bool ksgInRanges(const std::string& n, std::string_view ranges) {
  for (const auto& r : rc::FFILLMAS(ranges, "C"))
    if (n >= r.from.text() && n <= r.to.text()) return true;
  return false;
}

// Whole months from the birth date to the date.
int monthsBetween(const plat::Date& birth, const plat::Date& d) {
  if (birth.empty() || d.empty()) return 0;
  int m = (d.year() - birth.year()) * 12 + (d.month() - birth.month());
  // A month that is not yet complete is not counted: from 15 January to 14 March is 1 month, to 15
  // March it is 2.
  if (d.day() < birth.day()) --m;
  return m;
}

// The beds of the record's stay (the stay's case-bed rows the stay summary noted).
int stayBeds(CheckEnv& e) {
  return e.rx.AGRPBED.isArray() ? int(e.rx.AGRPBED.items().size()) : 0;
}

struct CritRule {
  // The rule keeps references to locals of `PCHCRIT_EX`, so it must be used at once, as is done
  // there, and not stored.
  CheckEnv& e;
  const std::string& C;   // "Crit_Ex=" + the list
  const std::string& code;
  const std::vector<std::string>& codes;
  const std::string& params;
  int count;              // the rows of this type so far, this one included
  bool poly;

  std::string plain() const { return "(" + C + ")"; }
  // The type rule's error, if any.
  void apply(int typ) {
    auto& r = e.rec;
    auto& x = e.rx;
    const std::string& sp = x.CPARAM_EX;
    // True for exactly the second code of a type, so a third or fourth one does not repeat the
    // same entry.
    const bool second = count == 2;
    const bool reabil = has(sp, "{REABIL=1}");
    const std::string& ksg = x.CKSG_NUM2;
    const std::string services = UNMEDUS_ID(e);
    const std::string withServices = "(" + C + ", Medus_Id=" + services + ")";
    const int model = r.inum("MODEL_ID");
    // Each of the named services has to be present. Their counts are not looked at, and other
    // services beside them do no harm.
    auto given = [&](std::initializer_list<const char*> list) {
      const auto rows = rc::FSTR2MAS4(services, 1);
      for (const char* c : list) {
        bool found = false;
        for (const auto& row : rows) found = found || row.code == c;
        if (!found) return false;
      }
      return true;
    };
    switch (typ) {
      case 1:
        if (r.num("BED_REAN") == 0) e.add(1068, "(" + C + ", Bed_Rean=0)");
        else if (second) e.add(1607, plain());
        break;
      case 3:
        if (!reabil) e.add(1067, plain());
        break;
      case 4:
        if (!reabil) e.add(1080, plain());
        else if (e.rcx.CYEARMONTH < "202501" && !given({"B05.069.005", "B05.069.006"}))
          e.add(1081, withServices);
        break;
      case 20:
        if (!reabil) e.add(1667, plain());
        break;
      case 26: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 40: case 41:
      case 55: case 56:
        if (!reabil) e.add(1923, plain());
        break;
      case 42: case 43: case 51: case 52: case 53: case 54:
        if (!reabil) e.add(1924, plain());
        break;
      case 6:
        if (second) e.add(1532, plain());
        break;
      case 16: {
        // The last character of the code must equal the last one of the {IVF value: a code ending
        // in 2 fits {IVF=2}, and with {IVF=3} it gives 1658. A missing {IVF= or a second code of
        // the type is reported first.
        const Value ivf = rc::FVALPARAM(sp, "{IVF", "}");
        if (!has(sp, "{IVF=")) e.add(1657, plain());
        else if (second) e.add(1660, plain());
        else if (ivf.isText() && (code.empty() || ivf.text().empty() ||
                                  code.back() != ivf.text().back()))
          e.add(1658, "(" + C + ", Param_Ex=" + sp + ")");
        break;
      }
      case 19:
        if (!poly) e.add(1663, plain());
        else if (second) e.add(1662, plain());
        break;
      case 21:
        if (second) e.add(1785, plain());
        break;
      case 25:
        if (model >= 11) {
          const int months = monthsBetween(r.date("DATE"), r.date("DATE_BEG"));
          // Age is counted in whole months, so "3 or more" and "more than 2" draw the same line: 2
          // months fit "irs1" and 3 months fit "irs2" at either time. What changes in 202403 is
          // the entry, 1928 to 2074 and 1929 to 2075.
          const bool old = x.CYM2 < "202403";
          if (code == "irs1") {
            if (ksg != "st36.025" && ksg != "ds36.012") e.add(1926, plain());
            else if (old && months >= 3) e.add(1928, plain());
            else if (!old && months > 2) e.add(2074, plain());
          } else if (code == "irs2") {
            if (ksg != "st36.026" && ksg != "ds36.013") e.add(1927, plain());
            else if (old && months < 3) e.add(1929, plain());
            else if (!old && months <= 2) e.add(2075, plain());
          }
        } else if (model == 10 && ksg != "st36.016" && ksg != "ds36.007") {
          // Model 10 looks at the KSG alone: neither the code nor the patient's age is tested.
          e.add(1827, plain());
        }
        break;
      case 23:
        if (!ksgIn(ksg, "st36.013", "st36.015")) e.add(1833, plain());
        break;
      case 2:
        // Two codes of this type are in themselves accepted. The second one is an error just when
        // "sh9003" is among the record's codes.
        if (second && listed(codes, "sh9003")) e.add(1839, plain());
        break;
      case 32:
        if (e.rcx.CYEARMONTH < "202501" && !given({"A12.28.006", "A12.28.007", "A04.28.002.005"}))
          e.add(1925, withServices);
        break;
      case 45: {
        const char* ranges =
            r.inum("USL_OK") == 1
                ? "st19.163-st19.181,st19.144-st19.162,st19.084-st19.089,st19.094-st19.102,"
                  "st19.125-st19.143"
                : "ds19.135-ds19.156,ds19.116-ds19.134,ds19.058-ds19.062,ds19.067-ds19.078,"
                  "ds19.097-ds19.115";
        if (!ksgInRanges(ksg, ranges)) e.add(1945, plain());
        // Before March 2024 this code also needs a diagnosis N18.3, N18.4 or N18.5 in either
        // field. `COD_MKB1` must be filled as well, so such a diagnosis in `COD_MKB2` alone gives
        // 1946.
        if (code == "supt02" && !x.DDATE_END.empty() &&
            x.DDATE_END < plat::Date::fromYmd(2024, 3, 1)) {
          const std::string ds2 = r.trim("COD_MKB1"), ds3 = r.trim("COD_MKB2");
          const bool kidney = has(ds2, "N18.3") || has(ds2, "N18.4") || has(ds2, "N18.5") ||
                              has(ds3, "N18.3") || has(ds3, "N18.4") || has(ds3, "N18.5");
          if (ds2.empty() || !kidney)
            e.add(1946, "(" + C + ", DS2=" + ds2 + ", DS3=" + ds3 + ")");
        }
        break;
      }
      case 58:
        if (r.num("BED_REAN") < 5)
          e.add(2212, "(" + C + ", Param_Ex=" + params + ", Bed_Rean=" + num(r.num("BED_REAN")) +
                          ")");
        break;
      case 50: {
        const double bedStat = r.has("BED_STAT") ? r.num("BED_STAT") : 0;
        // The record's own count is tested first. The beds of the whole stay are looked at only
        // when it is at most 1, so one of the two entries is made.
        if (bedStat > 1)
          e.add(2213, "(" + C + ", Bed_Stat=" + num(bedStat) + ")");
        else if (stayBeds(e) > 1)
          e.add(2214, "(" + C + S("(кол-во коек "_cp) + plat::formatNumber(stayBeds(e), 2, 0) +
                          ")");
        break;
      }
      default:
        break;
    }
  }
};

}  // namespace

void PCHCRIT_EX(CheckEnv& e) {
  auto& x = e.rx;
  auto& r = e.rec;
  bool poly = false;
  if (x.LKSG && r.inum("MODEL_ID") >= 9) poly = e.call("FDEFPLT").logical();
  const std::string value = r.trim("CRIT_EX");
  // Outside a KSG bed the field must be empty, and a filled one is the only error looked for.
  if (!x.LKSG) {
    if (!value.empty()) e.add(1065, "(Crit_Ex=" + value + ")");
    return;
  }
  if (value.empty()) {
    // The {IVF= item is tested first, so a record that meets both conditions gets 1665 alone.
    if (has(x.CPARAM_EX, "{IVF=")) e.add(1665);
    else if (poly) e.add(1664);
    return;
  }
  // Without this test an empty look-up date would make `FSEEKKSG_CRI` fail for each code and
  // report it as unknown.
  if (x.DDATE_END.empty()) return;
  const std::vector<std::string> codes = rc::FSTR2MAS("CRIT_EX");
  std::string list;
  for (const auto& c : codes) list += (list.empty() ? "" : "_") + c;
  const std::string C = "Crit_Ex=" + list;
  const std::string natAdd = r.trim("NAT_ADD");
  const std::string services = UNMEDUS_ID(e);
  // Counts the codes by type across the whole loop, so the rules can tell a second code of a type.
  // Codes without a valid row are not counted.
  std::map<int, int> perType;
  for (const auto& code : codes) {
    const std::string E = "(" + (codes.size() > 1 ? "'" + code + "', " : std::string()) + C + ")";
    auto row = FSEEKKSG_CRI(r.inum("USL_OK"), code, x.DDATE_END);
    if (!row) {
      e.add(1066, E);
      continue;
    }
    const int count = ++perType[row->TYP];
    const std::string& p = row->PARAM_EX;
    if (from(x.CYM2, "202404") && has(p, "{DRUG_MODE}") &&
        !has(natAdd, "<CRIT>" + code + "</CRIT>"))
      e.add(2099, E);
    // An item reads "code~n", and n is 1 when left out: "A~2,B" needs A twice and B once. The
    // counts of repeated rows are added up, so A~1 given two times is enough.
    const Value need = rc::FVALPARAM(p, "{MEDUS3", "}");
    if (need.isText()) {
      const auto given = rc::FSTR2MAS4(services, 1);
      bool ok = true;
      for (const auto& item : commaList(need.text())) {
        const auto pos = item.find('~');
        const std::string c = item.substr(0, pos);
        const long n = pos == std::string::npos ? 1 : std::atol(item.c_str() + pos + 1);
        long have = 0;
        for (const auto& g : given)
          if (g.code == c) have += std::atol(g.count.c_str());
        ok = ok && have >= n;
      }
      if (!ok)
        e.add(2210, "(" + C + ", Param_Ex=" + p + ", Medus_Id=" + services + ")");
    }
    const Value ages = rc::FVALPARAM(p, "{AGE", "}");
    if (ages.isText()) {
      // The age is taken at `DATE_POST`, although the criterion itself is looked up at
      // `DDATE_END`.
      const int age = rc::FCALAGE(r.date("DATE"), r.date("DATE_POST"));
      if (!rc::fillHolds(rc::FFILLMAS(ages.text(), "N"), Value(age)))
        e.add(2211, "(" + C + ", Param_Ex=" + p + ")");
    }
    // The type's own rule runs last and regardless of the entries above, so one code can be
    // reported for its services, its age and its type.
    CritRule{e, C, code, codes, p, count, poly}.apply(row->TYP);
  }
}

// ---- drug mode -----------------------------------------------------------------------------------

void PDRUG_MODE(CheckEnv& e) {
  auto& r = e.rec;
  const int mode = r.inum("DRUG_MODE");
  Group g = recordGroup(e);
  const std::string& K = g.PARAM_EX;
  // The closing brace keeps the two items apart: "{DRUG_MODE=3}" alone does not make `drug` true.
  // Without a valid group the text is empty and both are false.
  const bool drug = has(K, "{DRUG_MODE}"), three = has(K, "{DRUG_MODE=3}");
  std::string T;
  // The first fault found gives the only message. Before 202404 a group with {DRUG_MODE} needs a
  // value, which may be 1 or 2, and also 3 if {DRUG_MODE=3} is there; "sh9003" in `CRIT_EX` leaves
  // just 1.
  if (from(e.rx.CYM2, "202404") && mode != 0)
    T = S("поле может заполняться на койках КС или ДС только для мед. услуг, оказанных до апреля "
          "2024 года (DATE_Z_2<01.04.2024  (DATE_VIPIS в файле формата DBF))"_cp);
  else if (drug && mode == 0)
    T = S("на койке определена КСГ, для которой следует обязательно указывать сведения о "
          "соблюдении режима введения лек.препаратов (в поле PARAM_EX спр.KSG.DBF есть параметр "
          "{DRUG_MODE})"_cp);
  else if (!drug && mode > 0)
    T = S("поле заполняется на койках КС или ДС только тогда, когда на койке определяется КСГ, "
          "для которой следует обязательно указывать сведения о соблюдении режима введения "
          "лек.препаратов (в поле PARAM_EX спр.KSG.DBF есть параметр {DRUG_MODE})"_cp);
  else if (mode > 2 && !three)
    T = S("поле может принимать значения 1, 2 , т.к. на койке определена КСГ, для которой в поле "
          "PARAM_EX спр.KSG.DBF есть параметр {DRUG_MODE} и отсутсутствует параметр "
          "{DRUG_MODE=3}"_cp);
  else if (mode > 3 && three)
    T = S("поле может принимать значения 1, 2, 3 , т.к. на койке определена КСГ, для которой в "
          "поле PARAM_EX спр.KSG.DBF есть параметры {DRUG_MODE} и {DRUG_MODE=3}"_cp);
  else if (mode != 1 && has(r.trim("CRIT_EX"), "sh9003"))
    T = S("при указании в CRIT_EX схемы \"sh9003\" в поле д.б. указано значения 1"_cp);
  if (!T.empty())
    e.add(1412, T + " (Drug_Mode=" + plat::formatNumber(mode, 1, 0) + ")");
}

// `ksgNumber` in checks/results.cpp asks `isBuilt` for this very name before it reads `CKSG_NUM2`,
// so the name has to be the same in both places.
RVMO_REGISTER_CHECK(RULE_KSG_NOTE, [](CheckEnv& e, const Args&) { RULE_KSG_NOTE(e); return Value(); });
RVMO_REGISTER_CHECK(PMEDUS_ID1, [](CheckEnv& e, const Args&) { PMEDUS_ID1(e); return Value(); });
RVMO_REGISTER_CHECK(PMEDUS_ID4, [](CheckEnv& e, const Args&) { PMEDUS_ID4(e); return Value(); });
RVMO_REGISTER_CHECK(PMEDUS_ID5, [](CheckEnv& e, const Args&) { PMEDUS_ID5(e); return Value(); });
RVMO_REGISTER_CHECK(PMEDUS_ID6, [](CheckEnv& e, const Args&) { PMEDUS_ID6(e); return Value(); });
RVMO_REGISTER_CHECK(PMEDUS_ID7, [](CheckEnv& e, const Args&) { PMEDUS_ID7(e); return Value(); });
RVMO_REGISTER_CHECK(PCHCRIT_EX, [](CheckEnv& e, const Args&) { PCHCRIT_EX(e); return Value(); });
RVMO_REGISTER_CHECK(PDRUG_MODE, [](CheckEnv& e, const Args&) { PDRUG_MODE(e); return Value(); });

RVMO_CHECK_FAMILY(services)

}  // namespace chk
