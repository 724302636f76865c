// checks/fedcodes.cpp: the federal service codes of a record by kind: the empty field, the validity
// of each code, the speciality's list, the dated services of the rehabilitation, dispensary and
// school programmes; its registration.
#include "checks/fedcodes.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "checks/services.hpp"
#include "platform/db/lookup.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "startup/globals.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using plat::db::WorkArea;

namespace {

// Judges the federal service codes in a record's VID_VME field according to the kind of record.
// PCHVID_VME sets up one Run, which leaves early for an empty field or one that has to stay empty,
// and otherwise splits the field into items. Each item is tested for code, count, place in the
// speciality's list and date, and adds to tallies kept in Run. The closing steps read those
// tallies, so they must run after the last item. Faults become numbered entries in CheckEnv, and
// the record itself is not written directly here.
std::string S(std::string_view v) { return std::string(v); }
// The library call takes the sought text first, the reverse of this helper, and a position above
// zero means found.
bool has(std::string_view text, std::string_view item) { return plat::at(item, text) > 0; }
// Months are compared as text, which works because the year comes first: "202504" is before
// "202505". An empty month does not reach any start month.
bool from(const std::string& month, const char* m) { return !month.empty() && month >= m; }
// The fixed width matters where the result opens a table key, as with the four places of a
// speciality; num gives bare digits for messages.
std::string str(long n, int w) { return plat::formatNumber(double(n), w, 0); }
std::string num(long n) { return std::to_string(n); }

constexpr plat::db::ValidityFields kDateBeg{"DATE_BEG", "DATE_END"};

struct Item {
  std::string text, code, count = "1", date;
  bool hasDate = false;
};

// The date is cut off at '#' first, then the count at '~', so "B04.012.001~2#20250510" gives the
// code, count "2" and date "20250510". Without '~' the count stays "1". A '#' with nothing after
// it sets hasDate but leaves the date empty, which validDate treats as not given.
Item parse(const std::string& t) {
  Item it;
  it.text = t;
  std::string rest = t;
  const size_t hash = rest.find('#');
  if (hash != std::string::npos) {
    it.hasDate = true;
    it.date = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  const size_t tilde = rest.find('~');
  it.code = rest.substr(0, tilde);
  if (tilde != std::string::npos) it.count = rest.substr(tilde + 1);
  return it;
}

bool sectionCode(const std::string& code) {
  // A full service code has at least two dots: "B04.027.001" passes, while "A03.26" counts as a
  // section. An empty code counts as a section too.
  return std::count(code.begin(), code.end(), '.') < 2;
}

bool validV001(const std::string& code) {
  // Without the V001 table every code is reported as not valid; the test is not skipped.
  if (!su::workspace().find("V001")) return false;
  WorkArea& a = su::workspace().at("V001");
  plat::db::PositionGuard g(a);
  return rc::FSEEKV001(code);
}

// A received item of the service list equal to the code (with or without a count).
bool inServiceList(const std::string& list, const std::string& code) {
  // Comparing the part before '~' lets a listed "X~3" match the code X. With no '~' the search
  // gives npos and substr returns the whole item.
  for (const auto& t : plat::tokens(list, "_"))
    if (t == code || t.substr(0, t.find('~')) == code) return true;
  return false;
}

// The dated services of a programme: per date (YYYYMMDD) the number of services.
using Days = std::map<std::string, long>;

std::string ddmmyyyy(const std::string& ymd) { return Date::stod(ymd).dtoc(); }

// The rehabilitation groups of the speciality valid at the date, in key order.
struct ReabGroup {
  // A group with must equal to 1 needs at least one day. minDay is the fewest days required, and
  // minUsl the fewest services a day needs to count as full.
  int npp = 0, must = 0, minDay = 0, minUsl = 0;
  std::string nameSpec, nameUsl;
};
std::vector<ReabGroup> reabGroups(int spec, const Date& at) {
  std::vector<ReabGroup> out;
  WorkArea* a = su::workspace().find("REABSPC");
  // An empty result makes rehabilitation() add nothing, so neither a missing table nor an empty
  // date turns into a fault of the record.
  if (!a || at.empty()) return out;
  plat::db::PositionGuard g(*a);
  a->setOrder(1);
  const std::string key = str(spec, 4);
  a->seekKey(key, true);
  // The seek's own result is not used. The prefix test ends the walk at the first row of another
  // speciality, and at once if this one has no rows.
  for (; !a->eof() && a->currentKey(1).compare(0, key.size(), key) == 0; a->skip()) {
    const Date b = a->get("DATE_BEG").date(), en = a->get("DATE_END").date();
    // Both limits are inclusive and an empty one is open, so a row ending on the very day asked
    // for still holds.
    if ((!b.empty() && b > at) || (!en.empty() && en < at)) continue;
    ReabGroup r;
    r.npp = int(a->get("NPP_LIST").number());
    r.must = int(a->get("MUST").number());
    r.minDay = int(a->get("MIN_DAY").number());
    r.minUsl = int(a->get("MIN_USL").number());
    r.nameSpec = plat::rtrim(a->get("NAME_SPEC").text());
    r.nameUsl = plat::rtrim(a->get("NAME_USL").text());
    out.push_back(r);
  }
  return out;
}

// The REABUSL group of the service valid at the date, 0 when none.
int reabGroupOf(int spec, const std::string& code, const Date& at) {
  WorkArea* a = su::workspace().find("REABUSL");
  // The code part of the key is 16 characters wide, so a longer code cannot have a row and is
  // turned away before the key is built. The 0 returned means no group, and programmeDays then
  // leaves the service uncounted.
  if (!a || code.size() > 16 || at.empty()) return 0;
  int npp = 0;
  plat::db::lookupValidAt(*a, 1, str(spec, 4) + plat::padr(code, 16), at, kDateBeg,
                          [&](WorkArea& t) { npp = int(t.get("NPP_LIST").number()); });
  return npp;
}

// The dispensary-observation groups of the speciality and diagnosis valid at the date.
struct DnGroup {
  int npp = 0, must = 0;
  std::string name, codesText;
  std::vector<std::string> codes;
  // Counts items naming one of the group's codes, whatever count each item carries; givenCodes
  // grows alongside it for the message.
  long given = 0;
  std::vector<std::string> givenCodes;
};
struct DnGroups {
  // Set by a real group row only. If the table holds nothing but a row numbered 0, it stays false
  // and observationGroups falls back to asking for B04.027.001.
  bool any = false;
  long minKol = 0;
  std::vector<DnGroup> groups;
};
DnGroups dnGroups(int spec, const std::string& diagnosis, int sex, const Date& at) {
  DnGroups out;
  WorkArea* a = su::workspace().find("DNSPC");
  if (!a || at.empty()) return out;
  plat::db::PositionGuard g(*a);
  a->setOrder(1);
  // Only the first three characters of the diagnosis take part: "E11.9" is sought as "E11"
  // followed by two blanks, so the blanks must match in the key as well.
  const std::string key = str(spec, 4) + plat::padr(diagnosis.substr(0, 3), 5);
  a->seekKey(key, true);
  for (; !a->eof() && a->currentKey(1).compare(0, key.size(), key) == 0; a->skip()) {
    const Date b = a->get("DATE_BEG").date(), en = a->get("DATE_END").date();
    if ((!b.empty() && b > at) || (!en.empty() && en < at)) continue;
    const int s = int(a->get("SEX").number());
    // A row with SEX 2 applies to either sex; other rows apply only to the record's own.
    if (s != 2 && s != sex) continue;
    const int npp = int(a->get("NPP_LIST").number());
    // A row numbered 0 is not a group. It carries the least number of optional groups to be used,
    // and minKol stays 0, asking for none, when the parameter yields no text.
    if (npp == 0) {
      const Value m = rc::FVALPARAM(plat::rtrim(a->get("PARAM_EX").text()), "{MINKOL", "}");
      if (m.isText()) out.minKol = std::atol(m.text().c_str());
      continue;
    }
    DnGroup d;
    d.npp = npp;
    d.must = int(a->get("MUST").number());
    d.name = plat::rtrim(a->get("NPP_NAME").text());
    d.codesText = plat::rtrim(a->get("VID_VME").text());
    // Blanks around the commas are removed, because item codes are later compared with these for
    // exact equality.
    for (const auto& c : plat::tokens(d.codesText, ",")) d.codes.push_back(plat::alltrim(c));
    out.groups.push_back(d);
    out.any = true;
  }
  return out;
}

std::string join(const std::vector<std::string>& v, const char* sep) {
  std::string s;
  for (const auto& t : v) s += (s.empty() ? "" : sep) + t;
  return s;
}

// The shared locals of one run of PCHVID_VME over a record's field.
struct Run {
  CheckEnv& e;
  int kind;
  std::string value;  // the field after normalisation
  // Ready-made tail for messages, filled by normalisedItems, so it is still empty in emptyField
  // and filledWhereEmpty.
  std::string V;
  SpecialityList sl;
  bool psychOld = false;
  std::vector<Item> items{};
  Date at{}, beg{}, end{};
  std::string services{};
  int spec = 0;
  // Collects breaches of a mode 1 or 2 list from several steps, so that listFault reports them as
  // one entry however many items are at fault.
  bool listFailed = false;
  // Runs parallel to sl.codes: flag i tells whether code i was found among the items.
  std::vector<bool> present{};
  // Days are map keys, so the size of a group's map is its number of distinct days, however many
  // items share a date.
  std::map<int, Days> reab{};         // kind 6: group → days
  Days school{};                      // kind 8
  std::map<std::string, Days> other{};  // kind 10: code → days
  DnGroups dn{};
  long b04 = 0, otherCodes = 0;

  void emptyField() {
    auto& x = e.rx;
    // Each case returns, so at most one entry results and the order of the tests is their
    // priority. Kind 7 joins kind 9 only from 202505; in earlier months it runs on to the general
    // tests below.
    if (kind == 6) return e.add(1885);
    if (kind == 9 || (kind == 7 && from(x.CYM2, "202505"))) return e.add(2274);
    if (kind == 8) return e.add(1961);
    if (kind == 10) return e.add(2265);
    if (kind == 1 && sl.mode != 0 && !psychOld) {
      static const char* const names[] = {"", "{MEDUS=", "{MEDUS2=", "{MEDUS3="};
      // The mode is the index, so mode 2 gives entry 2127 and quotes "{MEDUS2=". Index 0 is a
      // filler, as mode 0 does not come this far.
      static const int codes[] = {0, 2062, 2127, 1952};
      return e.add(codes[sl.mode], "(" + S(names[sl.mode]) + sl.text + "})");
    }
    if (e.rcx.NVID == 3) return e.add(1542);
    if (!x.LDS_ONKO) return;
    static const char* const types[] = {"1", "3", "4", "6"};
    static const int visit[] = {1573, 1574, 1575, 1688};
    static const int bed[] = {1577, 1578, 1579, 1687};
    for (int i = 0; i < 4; ++i) {
      // The first type present ends the search, even if no entry was added for it. With types 3
      // and 4 both stated, kind 1 gets 1574 and not 1575. Kind 2 gets its entry only if MEDUS_ID
      // is empty now and was empty when the record was started.
      if (!has(x.CONK_USL, "<USL_TIP>" + S(types[i]) + "</USL_TIP>")) continue;
      if (kind == 1) e.add(visit[i]);
      else if (kind == 2 && e.rx.CMEDUS_IDSRC.empty() && UNMEDUS_ID(e).empty()) e.add(bed[i]);
      return;
    }
  }

  // 1: the field is filled where it must stay empty.
  void filledWhereEmpty() {
    // The tests only choose the wording; entry 1398 is added either way. A record that is neither
    // an examination nor LHMP is described as a dialysis final record.
    std::string t;
    if (e.rec.inum("DISP_TYP") > 0) t = S("в случаях диспансеризации/ мед.осмотров поле не заполняется"_cp);
    else if (e.rx.LHMP) t = S("при оказании ВМП поле не заполняется"_cp);
    else t = S("на итоговых записях по случаю проведения диализа поле не заполняется"_cp);
    e.add(1398, t + " (Vid_Vme=" + value + ")");
  }

  // 2: normalised items; false (with the row) when the field holds none.
  bool normalisedItems() {
    auto& r = e.rec;
    // Lower kinds have no dates, so code and count suffice. Higher kinds need parse to keep the
    // part after '#'.
    if (kind <= 5) {
      for (const auto& c : rc::FSTR2MAS3(value, -1, 2)) {
        Item it;
        it.code = c.code;
        it.count = c.count;
        // The text shown leaves out a count of "1", so such an item appears as the bare code.
        it.text = c.code + (c.count != "1" ? "~" + c.count : "");
        items.push_back(it);
      }
    } else {
      for (const auto& t : rc::FSTR2MAS("VID_VME")) items.push_back(parse(t));
    }
    // Read from the record again after the split, so that messages quote the field as it stands
    // then. V is built from it and must be ready before any item is tested.
    value = r.trim("VID_VME");
    V = "(Vid_Vme='" + value + "')";
    if (items.empty()) {
      e.add(1398, V);
      return false;
    }
    return true;
  }

  // 3 to 5: one item: its code, count, place in the speciality's list, date and programme days.
  void item(const Item& it) {
    // With a single item the quoted field already shows it, so the item's own text is added only
    // when there are several.
    const std::string I = items.size() == 1 ? " " + V : " '" + it.text + "', " + V;
    // A bad code ends the item's checks. A bad count does not: the date is still examined for
    // kinds 6 and up, but the services are left out of the programme tallies.
    if (!validCode(it, I)) return;
    const bool countOk = FCHCNT_USL(e, it.count, "", I, 1398);
    listPlace(it, countOk);
    if (kind < 6) return;
    if (!validDate(it, I)) return;
    if (!countOk) return;
    programmeDays(it);
  }

  // 3: the item's code is a valid service of the field's kind; false (with the row) when not.
  bool validCode(const Item& it, const std::string& I) {
    std::string fault;
    // The tests form one chain, so an item gets one fault at most and the first that applies wins.
    // The V001 search comes last, so a valid code in the wrong field is reported for its place.
    if (sectionCode(it.code)) {
      fault = S("указан код раздела"_cp);
    } else if (kind == 2 && FSEEKUSLUGI(it.code, at).isText()) {
      fault = S("на дату оказания МП код мед.услуги найден в справочнике USLUGI.DBF, поэтому "
                "должен указываться в поле MEDUS_ID"_cp);
    } else if (kind == 3 && inServiceList(services, it.code)) {
      fault = S("код мед.услуги указан в поле MEDUS_ID"_cp);
    } else if (kind == 4 && has(FSEEKUSLUGI(it.code, at).isText()
                                    ? FSEEKUSLUGI(it.code, at).text()
                                    : std::string(),
                                "{UET")) {
      fault = S("стоматологическая мед.услуга должна указываться в поле MEDUS_ID"_cp);
    } else if (!validV001(it.code)) {
      fault = S("код мед.услуги не найден в справочнике V001.DBF или является недействующим "
                "(REL=0)"_cp);
    }
    if (!fault.empty()) {
      e.add(1398, fault + I);
      return false;
    }
    return true;
  }

  // 4: the item's place in the speciality's list.
  void listPlace(const Item& it, bool countOk) {
    // Kind 8 is left out because programmeDays measures it against the first code of the list
    // instead.
    if (kind != 8 && countOk && sl.mode != 0) {
      auto pos = std::find(sl.codes.begin(), sl.codes.end(), it.code);
      if (pos != sl.codes.end()) {
        // Modes 1 and 2 accept a listed code only with count "1". For "X~2" the place stays
        // unmarked and the list fails, whereas mode 3 marks it whatever the count.
        if (sl.mode == 3 || it.count == "1") present[size_t(pos - sl.codes.begin())] = true;
        else listFailed = true;
      } else if (sl.mode != 3) {
        // A code outside the list breaks modes 1 and 2; mode 3 lets extra codes stand beside the
        // required ones.
        listFailed = true;
      }
    }
  }

  // 5: the item's date is given, a date, and within the visit; false (with the row) when it is
  // missing or no date.
  bool validDate(const Item& it, const std::string& I) {
    if (!it.hasDate || it.date.empty()) {
      e.add(1398, S("не указана дата оказания услуги"_cp) + I);
      return false;
    }
    const Date d = Date::stod(it.date);
    // Converting the date back must give the same eight digits, which rules out a day that does
    // not exist, such as "20250230", however the conversion treats it.
    if (it.date.size() != 8 || !rc::DIGNAME(it.date) || d.empty() || d.dtos() != it.date) {
      e.add(1398, S("некорректно указана дата оказания услуги (дата "_cp) + it.date +
                      S(", услуга"_cp) + I + ")");
      return false;
    }
    // A date outside the visit adds an entry, yet the function still returns true, so the item
    // goes on to count for its programme. Both ends are allowed, and an empty end is not tested.
    if ((!beg.empty() && d < beg) || (!end.empty() && d > end))
      e.add(1398, S("дата оказания услуги д.б. не больше даты окончания комплексного посещения и "
                    "не меньше даты начала комплексного посещения (дата "_cp) +
                      it.date + S(", услуга"_cp) + I + ")");
    return true;
  }

  // 5: the item's services counted by the programme's group, day or code.
  void programmeDays(const Item& it) {
    const long n = std::atol(it.count.c_str());
    if (kind == 6) {
      const int g = reabGroupOf(spec, it.code, at);
      // Two items of one group on the same date, with counts 1 and 2, make one day holding 3
      // services.
      if (g) reab[g][it.date] += n;
    } else if (kind == 8) {
      // Only the first code of the speciality's list counts as a class; other services do not add
      // days.
      if (!sl.codes.empty() && it.code == sl.codes.front()) school[it.date] += n;
    } else if (kind == 9) {
      if (dn.any) {
        // The loop does not stop at a match, so one item counts for each group that lists its
        // code.
        for (auto& g : dn.groups)
          if (std::find(g.codes.begin(), g.codes.end(), it.code) != g.codes.end()) {
            ++g.given;
            g.givenCodes.push_back(it.code);
          }
      } else if (it.code == "B04.027.001") {
        ++b04;
      } else {
        ++otherCodes;
      }
    } else if (kind == 10) {
      // Keyed by code before date, so more than one outer key shows that different services were
      // stated.
      other[it.code][it.date] += n;
    }
  }

  // 6, kind 6: the rehabilitation groups' days and services, the in-person visit before the
  // remote ones.
  void rehabilitation() {
    const auto groups = reabGroups(spec, at);
    for (const auto& g : groups) {
      const std::string head = "(" + num(g.npp) + ". \"" + g.nameSpec + ", " + g.nameUsl + "\"";
      auto found = reab.find(g.npp);
      const long days = found == reab.end() ? 0 : long(found->second.size());
      // The branches are exclusive: a group gets one entry at most, with a missing mandatory group
      // reported ahead of too few days, and that ahead of days with too few services.
      if (g.must == 1 && days == 0) {
        e.add(1887, head + ")" + V);
      } else if (days < g.minDay) {
        e.add(1888, head + ", MIN_DAY=" + num(g.minDay) + S(", факт.дней:"_cp) + num(days) + ")" +
                        V);
      } else if (g.minUsl > 1 && found != reab.end()) {
        // Counts only days that reach minUsl. With minDay 3, minUsl 2 and days of 2, 2 and 1
        // services, the three days pass the branch above, but full is 2 and entry 1895 follows.
        long full = 0;
        std::vector<std::string> shown;
        for (const auto& [day, n] : found->second) {
          if (n >= g.minUsl) ++full;
          shown.push_back(ddmmyyyy(day) + " - " + num(n) + S(" усл."_cp));
        }
        if (full < g.minDay)
          e.add(1895, head + ", MIN_DAY=" + num(g.minDay) + ", MIN_USL=" + num(g.minUsl) +
                          S(", факт. оказано:"_cp) + join(shown, "; ") + ")" + V);
      }
    }
    if (has(e.rx.CPARAM_EX, "{TELE=1}") && !groups.empty()) {
      // The last group in key order is taken as the remote one and group 1 as the in-person one.
      // Their earliest dates are compared as YYYYMMDD text, and the in-person date must be
      // strictly earlier, so the same day is a fault. If either group has no days, nothing is
      // compared.
      const int teleGroup = groups.back().npp;
      auto a = reab.find(1), t = reab.find(teleGroup);
      if (teleGroup != 1 && a != reab.end() && t != reab.end() && !a->second.empty() &&
          !t->second.empty() && !(a->second.begin()->first < t->second.begin()->first))
        e.add(2227, S("(Дата очного приема "_cp) + ddmmyyyy(a->second.begin()->first) +
                        S(", даты приема с примен.ТМТ "_cp) + ddmmyyyy(t->second.begin()->first) +
                        " )" + V);
    }
  }

  // 6, kind 8: the diabetes school's days of classes, one service a day.
  void diabetesSchool() {
    int typed = 0;
    withRow(e, "DOC", str(spec, 4), [&](WorkArea& t) { typed = int(t.get("TYPED").number()); });
    const long days = long(school.size());
    // A speciality of type 1 needs ten days, others five; typed stays 0 if no row sets it, which
    // means five. Eight days therefore fail for type 1 and pass otherwise. Days with more than one
    // service are examined only once there are enough days.
    if (days < (typed == 1 ? 10 : 5)) {
      e.add(1962, "({MEDUS3=" + sl.text + S("}, проведено "_cp) + str(days, 2) +
                      S(" дней занятий, VID_VME="_cp) + value + ")");
    } else {
      for (const auto& [day, n] : school)
        if (n > 1)
          e.add(1963, "(" + ddmmyyyy(day) + S(" выполнено "_cp) + str(n, 2) +
                          S(" услуги B04.012.001, VID_VME="_cp) + value + ")");
    }
  }

  // 6, kind 9: the dispensary-observation groups, mandatory and optional.
  void observationGroups() {
    if (dn.any) {
      std::vector<std::string> withServices, optional;
      long used = 0;
      for (const auto& g : dn.groups) {
        const std::string shown = "NPP_LIST=" + num(g.npp) + " {" + g.codesText + "}";
        // Each mandatory group is judged alone against its own number, while optional groups only
        // have to be used in sufficient number together.
        if (g.must > 0) {
          if (g.given < g.must)
            e.add(2276, "(NPP_LIST=" + num(g.npp) + " " + g.name + " ({" + g.codesText + "})" +
                            S(", выполнено "_cp) + num(g.given) + " ({" + join(g.givenCodes, ",") +
                            "})" + S(", предусмотрено "_cp) + num(g.must) + ", VID_VME=" +
                            value + ")");
        } else {
          optional.push_back(shown);
          if (g.given > 0) {
            ++used;
            withServices.push_back(shown);
          }
        }
      }
      // With minKol 2 and services from just one of three optional groups, used is 1 and entry
      // 2275 lists what was used and what could have been.
      if (used < dn.minKol)
        e.add(2275, S("(выполнено "_cp) + num(used) + " (" + join(withServices, ";") + ")" +
                        S(", предусмотрено "_cp) + num(dn.minKol) + S(" (из "_cp) +
                        join(optional, ";") + ")" + ", VID_VME=" + value + ")");
    } else if (b04 == 0) {
      e.add(2277, "(VID_VME=" + value + ")");
    }
    (void)otherCodes;
  }

  // 6, kind 10: the other schools: one service, its days of classes, one service a day.
  void otherSchool() {
    // Differing services are reported first and end the check, because the days can only be judged
    // for a single code.
    if (other.size() > 1) {
      e.add(2266, S("(в рамках случая (SL) в поле USL/VID_VME указаны разные значения"_cp) +
                      ", VID_VME=" + value + ")");
    } else if (!other.empty()) {
      const auto& [code, days] = *other.begin();
      // At least two distinct days are needed; two services on one date are still one day.
      if (days.size() < 2) {
        e.add(2266, S("(проведено "_cp) + str(long(days.size()), 2) +
                        S(" дней занятий услуги "_cp) + code + ", VID_VME=" + value + ")");
      } else {
        for (const auto& [day, n] : days)
          if (n > 1)
            e.add(2267, "(" + ddmmyyyy(day) + S(" выполнено "_cp) + str(n, 2) +
                            S(" услуги "_cp) + code + ", VID_VME=" + value + ")");
      }
    }
  }

  // 6: the speciality's list against the items stated.
  void specialityListComplete() {
    if ((kind <= 5 || kind == 7) && sl.mode != 0) {
      const bool missing = std::find(present.begin(), present.end(), false) != present.end();
      // Mode 3 needs each listed code and reports here directly. Mode 2 needs each of them too,
      // and mode 1 a single item, but both only set listFailed, so this step must run before
      // listFault.
      if (sl.mode == 3 && missing)
        e.add(1944, "({MEDUS3=" + sl.text + "}, VID_VME=" + value + ")");
      if (sl.mode == 2 && missing) listFailed = true;
      if (sl.mode == 1 && items.size() > 1) listFailed = true;
    }
  }

  // 7: the speciality's list was not kept.
  void listFault() {
    if (listFailed && (sl.mode == 1 || sl.mode == 2) && !psychOld)
      e.add(sl.mode == 1 ? 2063 : 2126, S(sl.mode == 1 ? "({, MEDUS=" : "({, MEDUS2=") + sl.text +
                                            "}, VID_VME=" + value + ")");
  }

  // 8: speciality 3169 from 202505 states one of its examinations.
  void speciality3169() {
    if (spec == 3169 && from(e.rx.CYM2, "202505")) {
      bool any = false;
      // One of the four codes is enough, and other codes may stand beside it.
      for (const auto& it : items)
        any = any || it.code == "A03.26.019" || it.code == "A04.26.002" ||
              it.code == "A05.26.001" || it.code == "A22.26.004";
      if (!any) e.add(2273, "(VID_VME=" + value + ")");
    }
  }
};

}  // namespace

void PCHVID_VME(CheckEnv& e, int kind, const std::string& month) {
  (void)month;  // the federal codes carry no validity dates
  auto& r = e.rec;
  auto& x = e.rx;
  // Members are initialised by position, so the first six in Run must keep this order:
  // environment, kind, value, V, list, psychOld.
  Run run{e, kind, r.trim("VID_VME"), {}, specialityList(x.CPARAM_EX, {1, 2, 3}), false};
  // Before 202405 this flag lifts the list demands, both for an empty field and in listFault. An
  // empty month compares as earlier and is treated the same.
  run.psychOld = has(x.CPARAM_EX, "{PSYCHOLOG=1}") && x.CYM2 < "202405";
  if (run.value.empty()) return run.emptyField();
  if (kind == 5) return run.filledWhereEmpty();
  if (!run.normalisedItems()) return;
  run.at = x.DDATE_END;
  run.services = UNMEDUS_ID(e);
  run.beg = r.date("DATE_BEG");
  run.end = r.date("DATE_END");
  run.spec = r.inum("COD_SPEC");
  // Sized before the items are read, because listPlace writes by index. With no listed codes it is
  // empty and nothing can be missing.
  run.present.assign(run.sl.codes.size(), false);
  if (kind == 9) run.dn = dnGroups(run.spec, r.trim("COD_MKB"), r.inum("SEX"), run.at);
  // The date, visit limits, speciality, service list and groups set above are all read while the
  // items are tested, so they must be in place by now.
  for (const Item& it : run.items) run.item(it);
  if (kind == 6) run.rehabilitation();
  else if (kind == 8) run.diabetesSchool();
  else if (kind == 9) run.observationGroups();
  else if (kind == 10) run.otherSchool();
  run.specialityListComplete();
  run.listFault();
  run.speciality3169();
}

RVMO_CHECK_FAMILY(fedcodes)
RVMO_REGISTER_CHECK(PCHVID_VME, [](CheckEnv& e, const Args& a) {
  // Called without arguments, the check runs as kind 1; a month that is absent or not text is
  // replaced by the record's case month.
  const int kind = a.empty() ? 1 : int(a[0].number());
  const std::string month = a.size() > 1 && a[1].isText() ? a[1].text() : e.rx.caseMonth;
  PCHVID_VME(e, kind, month);
  return Value();
});

}  // namespace chk
