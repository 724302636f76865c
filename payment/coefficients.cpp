// payment/coefficients.cpp: FCALKOEF with its condition rules FKSLP6, FKSLP7, FKSLP8, FKSLP18,
// FKSLP25, the stated-kind sum FDEFZ_SL and the coefficient check PCALKOEF2.
#include <algorithm>
#include <cmath>
#include <set>

#include "checks/order.hpp"
#include "checks/recfields.hpp"
#include "checks/tarex.hpp"
#include "payment/ksgref.hpp"
#include "payment/sums.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "recvcore/state.hpp"

using namespace plat::text::literals;
using namespace chk::fields;

namespace pay {

namespace {

// The rows of a KSLP kind in `KOEFCND` for a field whose value begins with `valuePrefix`, valid
// at the date.
struct CondRow {
  // `FLD_VAL` without trailing blanks; `FKSLP6` uses it as the beginning of a diagnosis code.
  std::string value;
  // Number of a combination: two different services pair when both have a row with the same
  // number. In the rules for kinds 8 and 18 to 22, 0 stands for a pair of the same service.
  int comb = 0;
  std::string param;
};
std::vector<CondRow> condRows(int typ2, std::string_view field, std::string_view valuePrefix,
                              const plat::Date& date) {
  std::vector<CondRow> out;
  plat::db::WorkArea* a = chk::refArea("KOEFCND");
  // A missing table or index gives no rows, so the rules built on it find no condition met.
  if (!a || a->orderCount() < 1) return out;
  plat::db::PositionGuard guard(*a);
  a->setOrder(1);
  // Kind and field have fixed widths, so the value starts at the same place in every key and a
  // shortened value works as a prefix search.
  const std::string prefix = chk::str(2, 2) + chk::str(typ2, 2) + plat::padr(field, 10) +
                             std::string(valuePrefix);
  a->seekKey(prefix, true);
  for (; !a->eof(); a->skip()) {
    // Keys are sorted, so the first one without the prefix ends the walk. Rows outside their dates
    // are skipped rather than ending it, because valid rows may follow.
    if (a->currentKey(1).compare(0, prefix.size(), prefix) != 0) break;
    const plat::Date b = fdate(*a, "DATE_BEG"), e = fdate(*a, "DATE_END");
    if (b > date || (!e.empty() && e < date)) continue;
    out.push_back({plat::rtrim(ftext(*a, "FLD_VAL")), fint(*a, "N_COMB"),
                   plat::rtrim(ftext(*a, "PARAM_EX"))});
  }
  return out;
}
// Padding to 20 characters turns the prefix search into an exact one: code "A16.1" does not bring
// in the rows of "A16.12".
std::vector<CondRow> codeRows(int typ2, std::string_view field, std::string_view code,
                              const plat::Date& date) {
  return condRows(typ2, field, plat::padr(code, 20), date);
}

bool hasComb(const std::vector<CondRow>& rows, int comb) {
  return std::any_of(rows.begin(), rows.end(), [&](const CondRow& r) { return r.comb == comb; });
}

// Stated items of a KSLP list: {id, value}.
struct Stated {
  std::string item, id;
  bool tilde = false;
  double value = 0;
};
// "12~0.2_15" gives item 12 with value 0.2 and item 15 without a tilde and with value 0. Malformed
// items are kept so that `PCALKOEF2` can report them by position.
std::vector<Stated> statedItems(std::string_view slKoef) {
  std::vector<Stated> out;
  for (const std::string& raw : plat::tokens(slKoef, "_ ")) {
    Stated s;
    s.item = raw;
    const size_t t = raw.find('~');
    s.tilde = t != std::string::npos;
    s.id = plat::alltrim(raw.substr(0, t));
    if (s.tilde) s.value = plat::parseNumber(raw.substr(t + 1));
    out.push_back(s);
  }
  return out;
}
// Counts only items that have a tilde, and compares ids as text: "012~0.2" is not counted for id
// 12.
int statedCount(const std::vector<Stated>& st, int id) {
  const std::string t = std::to_string(id);
  return int(std::count_if(st.begin(), st.end(), [&](const Stated& s) { return s.tilde && s.id == t; }));
}

// Text ranges "a-b,c": a code within one of them (byte order) or equal to a single item.
bool inTextRanges(std::string_view ranges, std::string_view code) {
  for (const std::string& item : plat::tokens(ranges, ",")) {
    const std::string it = plat::alltrim(item);
    const size_t dash = it.find('-');
    if (dash == std::string::npos) {
      if (code == it) return true;
    } else if (code >= std::string_view(it).substr(0, dash) &&
               code <= std::string_view(it).substr(dash + 1)) {
      return true;
    }
  }
  return false;
}

// A parameter item as ranges: `absent` when the text has no such item.
bool itemRanges(const std::string& param, std::string_view key, double v, bool absent) {
  // The callers choose `absent` by the role of the item: false for exclusions such as "{-KSG"
  // (nothing excluded) and for required items, true for optional restrictions such as "{KPG" (no
  // restriction).
  bool found = false;
  const std::string r = chk::paramItem(param, key, &found);
  return found ? chk::inRanges(r, v) : absent;
}

}  // namespace

// ---- condition rules -----------------------------------------------------------------------------

bool FKSLP6(const std::vector<std::pair<std::string, std::string>>& diagnoses,
            const plat::Date& date, int age) {
  // The search takes the rows sharing the first three characters, then the whole row value must
  // begin the code: row "E10" accepts "E10.2", while row "E10.2" rejects "E10.9". A row without an
  // age item fits every age.
  for (const auto& [code, field] : diagnoses) {
    for (const CondRow& r : condRows(6, field, plat::left(code, 3), date)) {
      if (r.value.empty() || code.compare(0, r.value.size(), r.value) != 0) continue;
      bool found = false;
      const std::string ages = chk::paramItem(r.param, "{AGE", &found);
      if (!found || chk::inRanges(ages, age)) return true;
    }
  }
  return false;
}

int FKSLP7(const std::vector<std::vector<std::string>>& lists, const plat::Date& date) {
  int count = 0;
  // Taken by copy because it is sorted here. Sorting makes the pairing independent of the order in
  // which the services were entered.
  for (std::vector<std::string> list : lists) {
    std::sort(list.begin(), list.end());
    std::vector<std::string> ops;
    for (const std::string& c : list)
      if (c.compare(0, 3, "A16") == 0) ops.push_back(c);
    // Pairs need two different codes, so a list that repeats a single operation is skipped at
    // once.
    if (std::set<std::string>(ops.begin(), ops.end()).size() < 2) continue;
    std::vector<bool> paired(ops.size(), false);
    for (size_t i = 0; i + 1 < ops.size(); ++i) {
      if (paired[i]) continue;
      // Each row of the first operation offers a combination number, and the first later operation
      // with the same number completes the pair. Both are then used up: three operations sharing
      // one number give one pair, not three.
      for (const CondRow& r : codeRows(7, "MEDUS_ID", ops[i], date)) {
        bool done = false;
        for (size_t j = i + 1; j < ops.size() && !done; ++j) {
          if (paired[j] || ops[j] == ops[i]) continue;
          if (hasComb(codeRows(7, "MEDUS_ID", ops[j], date), r.comb)) {
            paired[i] = paired[j] = true;
            ++count;
            done = true;
          }
        }
        if (done) break;
      }
    }
  }
  return count;
}

int FKSLP8(const std::vector<std::vector<std::string>>& lists, const plat::Date& date) {
  int count = 0;
  for (const std::vector<std::string>& list : lists) {
    std::vector<bool> paired(list.size(), false);
    for (size_t i = 0; i < list.size(); ++i) {
      // Only services with a row of combination 0 can pair, and only with a repeat of their own
      // code. The same code three times gives one pair, four times gives two.
      if (paired[i] || !hasComb(codeRows(8, "MEDUS_ID", list[i], date), 0)) continue;
      for (size_t j = i + 1; j < list.size(); ++j) {
        if (!paired[j] && list[j] == list[i]) {
          paired[i] = paired[j] = true;
          ++count;
          break;
        }
      }
    }
  }
  return count;
}

int FKSLP18(int kind, const std::vector<std::vector<std::string>>& lists, const plat::Date& date) {
  // From 202202 a code that took part in a pair is used up for the whole list; before that only
  // the two occurrences were. A code given four times under combination 0 therefore counts once
  // from 202202 and twice earlier.
  const bool byCode = chk::yearMonth(date) >= "202202";
  int count = 0;
  for (const std::vector<std::string>& list : lists) {
    std::vector<bool> paired(list.size(), false);
    // Created anew for each list, so a code used up in one list can still pair in the next.
    std::set<std::string> used;
    auto eligible = [&](size_t k) { return byCode ? used.count(list[k]) == 0 : !paired[k]; };
    for (size_t i = 0; i < list.size(); ++i) {
      if (!eligible(i)) continue;
      const std::vector<CondRow> rows = codeRows(kind, "MEDUS_ID", list[i], date);
      bool done = false;
      for (const CondRow& r : rows) {
        for (size_t j = i + 1; j < list.size() && !done; ++j) {
          if (!eligible(j)) continue;
          // A positive number asks for a different service with the same number; otherwise the
          // partner must be the same code again.
          const bool fits = r.comb > 0
                                ? list[j] != list[i] && hasComb(codeRows(kind, "MEDUS_ID", list[j], date), r.comb)
                                : list[j] == list[i];
          if (!fits) continue;
          paired[i] = paired[j] = true;
          used.insert(list[i]);
          used.insert(list[j]);
          ++count;
          done = true;
        }
        if (done) break;
      }
    }
  }
  return count;
}

bool FKSLP25(const std::vector<std::string>& criteria, const plat::Date& date, int kind) {
  for (const std::string& c : criteria)
    if (!codeRows(kind, "CRIT_EX", c, date).empty()) return true;
  return false;
}

// ---- FCALKOEF ------------------------------------------------------------------------------------

namespace {

// The shared locals of one coefficient calculation.
struct Koef {
  // Held by reference, so the arguments must outlive the calculation; `FCALKOEF` keeps both within
  // one call.
  const KoefArgs& a;
  KoefResult r{};
  std::string m{};  // YYYYMM of the date
  // Points into the coefficient set itself, not to a copy, so the `used` marks stay on the table
  // after the calculation.
  std::vector<rc::KoeffEntry>* entries = nullptr;
  // Ids in the order the steps find them, level first and differentiation last; `result` joins
  // them with "_".
  std::vector<std::string> ids{};
  KsgGroup g{};
  double groupDzp = 0;
  std::vector<Stated> stated{};
  int age = 0;

  bool isStated(int id) const { return statedCount(stated, id) > 0; }

  // A coefficient earned several times gets one row for each time, so it enters the total and the
  // comparison with the stated list that often. Zero times adds nothing and leaves the row
  // unmarked.
  void add(rc::KoeffEntry& e, int times, bool accomp) {
    for (int i = 0; i < times; ++i) {
      r.rows.push_back({std::to_string(e.id), e.value, false, accomp});
      ids.push_back(std::to_string(e.id));
    }
    if (a.mode == 1 && times > 0) e.used = true;
  }

  // 1. Level coefficient.
  void levelCoefficient() {
    // The group read here is also needed by `differentiation`, through `groupDzp`, so this step
    // has to run before it.
    g = seekKsgGroup(a.purpose, a.ksg, a.date);
    groupDzp = m >= "202101" ? g.dzp : 0;
    const std::string level = plat::padr(a.level, 3);
    rc::KoeffEntry* levelRow = nullptr;
    // The first pass looks for a row of the record's own department, the second for the general
    // row with department 0. If the department is already 0, the second pass would repeat the
    // first and is left out.
    for (int pass = 0; pass < 2 && !levelRow; ++pass) {
      const int dept = pass == 0 ? a.dept : 0;
      if (pass == 1 && a.dept == 0) break;
      for (rc::KoeffEntry& e : *entries) {
        if (e.typ == 1 && e.uslOk == a.careType && plat::padr(e.lvl, 3) == level && e.hmp == a.hmp &&
            e.podr == dept) {
          levelRow = &e;
          break;
        }
      }
    }
    if (levelRow) {
      // Mark 1 drops the level coefficient for every hospital. Mark 2 drops it too, except for a
      // hospital in a closed town or on the exception list for the month. When dropped, neither
      // the value nor the id is recorded.
      bool skip = g.param.find("{SKIP_KLVL=1}") != std::string::npos;
      if (!skip && g.param.find("{SKIP_KLVL=2}") != std::string::npos) {
        skip = !closedTown(a.lpu) && !rc::inExceptionList("SKIPKLVL", a.lpu, a.date.bom());
      }
      if (!skip) {
        r.level = levelRow->value;
        ids.push_back(std::to_string(levelRow->id));
        if (a.mode == 1) levelRow->used = true;
      }
    }
  }

  // 2. KSLP.
  void kslp() {
    stated = statedItems(a.slKoef);
    if (!a.ksgBed) return;
    age = rc::FCALAGE(a.birth, a.admission);
    for (rc::KoeffEntry& e : *entries) {
      // Kind 9 is left to `longStay`, which picks its row by value and adds it after the total has
      // been formed.
      if (e.typ != 2 || e.uslOk != a.careType || e.typ2 == 9) continue;
      if (e.dateBeg > a.date || (!e.dateEnd.empty() && e.dateEnd < a.date)) continue;
      kslpEntry(e);
    }
  }

  // 2. One KSLP row valid at the date, by its kind.
  void kslpEntry(rc::KoeffEntry& e) {
    const std::string& p = e.param;
    const bool stt = isStated(e.id);
    switch (e.typ2) {
      case 1:
        // Ends with month 202311. The age item is required, so a row without one never applies,
        // while the speciality item restricts only where it is present.
        if (m < "202312" && itemRanges(p, "{AGE", age, false) &&
            !itemRanges(p, "{-KPG", a.kpg, false) && !itemRanges(p, "{-KSG", a.ksg, false) &&
            !itemRanges(p, "{-COD_SPEC", a.spec, false) && itemRanges(p, "{COD_SPEC", a.spec, true))
          add(e, 1, false);
        break;
      case 2:
        // From 202312 the coefficient must also have been stated on the record; before that
        // meeting the conditions was enough.
        if ((m < "202312" || stt) && itemRanges(p, "{AGE", age, false) && a.bedCare != 0 &&
            !itemRanges(p, "{-KPG", a.kpg, false) && itemRanges(p, "{KPG", a.kpg, true))
          add(e, 1, false);
        break;
      case 3:
      case 24:
        // The row must belong to this hospital. Kind 3 needs nothing more; kind 24 must be stated
        // and have reanimation days, and from 202303 at least 5 reanimation bed days.
        if (e.codLpu == a.lpu &&
            (e.typ2 == 3 || (stt && a.inputs.reanDays > 0 &&
                             (m < "202303" || a.inputs.reanBedDays >= 5))))
          add(e, 1, false);
        break;
      case 4:
      case 5:
        if (itemRanges(p, "{KSG", a.ksg, false)) add(e, 1, false);
        break;
      case 6:
        if ((m < "202312" || stt) && FKSLP6(a.inputs.diagnoses, a.date, age)) add(e, 1, false);
        break;
      case 7:
        add(e, FKSLP7(a.inputs.serviceLists, a.date), false);
        break;
      case 8:
        add(e, FKSLP8(a.inputs.serviceLists, a.date), false);
        break;
      case 10:
      case 11:
      case 12:
      case 13:
        // The equality splits the kinds by date: 10, 11 and 12 apply before 201901, 13 from then
        // on. A row without a speciality item does not apply.
        if (((e.typ2 == 13) == (m >= "201901")) && itemRanges(p, "{COD_SPEC", a.spec, false))
          add(e, 1, false);
        break;
      case 14:
        if (a.secondary.find("R54") != std::string::npos &&
            itemRanges(p, "{COD_SPEC", a.spec, false))
          add(e, 1, false);
        break;
      case 15:
        // Starts at 71 bed days; exactly 70 is not enough.
        if (a.inputs.bedDays > 70 && !itemRanges(p, "{-KSG", a.ksg, false)) add(e, 1, false);
        break;
      case 16:
      case 17:
        if (stt) add(e, 1, false);
        break;
      case 18:
      case 19:
      case 20:
      case 21:
      case 22:
        servicesKslp(e, stt);
        break;
      case 23: {
        // From 202411 the age is counted from a birth date moved on by one, which can matter for
        // an admission on a birthday at the edge of the age range. The other kinds keep the
        // unshifted age.
        const int age23 =
            m >= "202411" ? rc::FCALAGE(a.birth + 1, a.admission) : age;
        if (stt && itemRanges(p, "{AGE", age23, false) &&
            !itemRanges(p, "{-COD_SPEC", a.spec, false))
          add(e, 1, false);
        break;
      }
      case 25:
      case 27:
        accompanyingKslp(e, stt);
        break;
      case 26:
        if (stt && !itemRanges(p, "{-KSG", a.ksg, false)) add(e, 1, false);
        break;
      default:
        break;
    }
  }

  // 2. Kinds 18 to 22: as often as the services of the kind were given (from 202403 stated, at
  // most as often as stated).
  void servicesKslp(rc::KoeffEntry& e, bool stt) {
    if (m >= "202403" && !stt) return;
    // Three pairs found with the id stated twice give 2 rows from 202403; before that month all 3
    // would count, stated or not.
    int n = FKSLP18(e.typ2, a.inputs.serviceLists, a.date);
    // The cap of the stated list is how often the id was stated.
    if (m >= "202403") n = std::min(n, statedCount(stated, e.id));
    add(e, n, false);
  }

  // 2. Kinds 25 and 27: stated, of the group, without the kind's criteria, with a supportive
  // therapy criterion; an accompanying row.
  void accompanyingKslp(rc::KoeffEntry& e, bool stt) {
    const std::string& p = e.param;
    bool st = stt;
    // In June 2024 alone, any id from the list for the care type is accepted in place of the row's
    // own id.
    if (!st && m == "202406") {
      const std::vector<int> alt = a.careType == 1 ? std::vector<int>{195, 204, 205, 206}
                                                   : std::vector<int>{196, 207, 208, 209};
      st = std::any_of(alt.begin(), alt.end(), [&](int id) { return isStated(id); });
    }
    if (!st || !itemRanges(p, "{KSG", a.ksg, false) ||
        FKSLP25(a.inputs.criteria, a.date, e.typ2))
      return;
    bool supt = false;
    bool found = false;
    // Kind 25 accepts any criterion beginning with "supt". Kind 27 also needs it to lie in the
    // row's criterion ranges, so a row of kind 27 without such an item never applies.
    const std::string crit = chk::paramItem(p, "{CRIT", &found);
    for (const std::string& c : a.inputs.criteria)
      if (c.compare(0, 4, "supt") == 0 && (e.typ2 == 25 || (found && inTextRanges(crit, c))))
        supt = true;
    // Several rows of the table can get here, each adding one accompanying entry. `PCALKOEF2`
    // presents these as alternatives, not as a sum.
    if (supt) add(e, 1, true);
  }

  // 3. KSLP total.
  void kslpTotal() {
    // From 202201 the values are plain additions: 0.2 and 0.6 give 0.8, and no rows give 0.
    // Earlier values are multipliers, of which only the part above 1 is added to the first.
    if (m >= "202201") {
      double t = 0;
      for (const KslpRow& k : r.rows) t += k.value;
      r.kslpTotal = t;
    } else if (!r.rows.empty()) {
      double t = r.rows.front().value;
      // The limit of 1.8 applies only when further values are added: 1.2, 1.5 and 1.3 give 1.7,
      // then 2.0, cut to 1.8. A first value of 1.9 stays 1.9.
      if (r.rows.size() > 1 && t < 1.8) {
        for (size_t i = 1; i < r.rows.size(); ++i) {
          t += r.rows[i].value - 1;
          if (t > 1.8) {
            t = 1.8;
            break;
          }
        }
      }
      r.kslpTotal = t;
    }
  }

  // 4. Long stay.
  void longStay() {
    // Applies only in these two spans of months. It must follow `kslpTotal`, which would overwrite
    // it, and its addition is not subject to the 1.8 limit: 1.8 with a long-stay value of 1.2
    // becomes 2.0.
    if ((m >= "201708" && m <= "201911") || (m >= "202006" && m <= "202012")) {
      const double sd =
          chk::FDEFKSLP_SD(a.purpose, a.kpg, a.ksg, a.date, a.inputs.bedDays);
      if (sd > 1) {
        for (rc::KoeffEntry& e : *entries) {
          // The table is searched for a row with exactly this value. If there is none, the long
          // stay adds nothing to the total.
          if (e.typ == 2 && e.typ2 == 9 && e.uslOk == a.careType && e.value == sd) {
            r.rows.push_back({std::to_string(e.id), e.value, false, false});
            ids.push_back(std::to_string(e.id));
            r.kslpTotal += e.value - 1;
            if (a.mode == 1) e.used = true;
            break;
          }
        }
      }
    }
  }

  // 5. Differentiation coefficient.
  void differentiation() {
    bool seekDiff;
    // In 2021 care type 1 gets the coefficient only if its group has a non-zero `dzp`, care type 2
    // gets it regardless, and other care types get none. In all other years it is looked up
    // without this condition.
    if (m.substr(0, 4) == "2021")
      seekDiff = (a.careType == 1 && groupDzp != 0) || a.careType == 2;
    else
      seekDiff = m < "202101" || m >= "202201";
    if (seekDiff) {
      for (rc::KoeffEntry& e : *entries) {
        if (e.typ != 3 || e.uslOk != a.careType) continue;
        // Dialysis services use the row marked for profile 99, everything else the row without
        // parameters. The first fitting row is taken.
        const bool fits = a.dialService ? e.param.find("{KPG=99}") != std::string::npos
                                        : plat::isBlank(e.param);
        if (!fits) continue;
        r.diff = e.value;
        ids.push_back(std::to_string(e.id));
        if (a.mode == 1) e.used = true;
        break;
      }
    }
  }

  // 6. Result.
  void result() {
    // Up to 202112 the KSLP total is part of this product, which is rounded to two decimals. From
    // 202201 the total is an addition, so it is left out here and the product is not rounded.
    r.managerialLevel = m >= "202201" ? a.koefUp * r.level
                                      : plat::text::FROUND_(a.koefUp * r.level * r.kslpTotal, 2);
    for (const KslpRow& k : r.rows)
      if (k.accompanying) {
        r.accompSum += k.value;
        r.accompValues.push_back(k.value);
      }
    for (size_t i = 0; i < ids.size(); ++i) r.ids += (i ? "_" : "") + ids[i];
  }
};

}  // namespace

KoefResult FCALKOEF(const KoefArgs& a) {
  Koef k{a};
  k.m = chk::yearMonth(a.date);
  // The neutral start follows the meaning of the total: 0 where values are added, 1 where they
  // multiply. It is also what the caller gets when the month has no coefficient set.
  k.r.kslpTotal = k.m >= "202201" ? 0 : 1;
  std::vector<rc::KoeffSet>& sets = a.sets ? *a.sets : rc::AKOEFF;
  rc::KoeffSet* set = nullptr;
  for (rc::KoeffSet& s : sets)
    if (s.month == k.m) set = &s;
  if (!set) return k.r;
  k.entries = &set->entries;
  // The order of the steps is binding: the level step reads the group, the total needs the KSLP
  // rows, the long stay adds to that total, and the result joins all the ids.
  k.levelCoefficient();
  k.kslp();
  k.kslpTotal();
  k.longStay();
  k.differentiation();
  k.result();
  return k.r;
}

// ---- PCALKOEF2 -----------------------------------------------------------------------------------

namespace {

// A stated coefficient equals the expected one at the decimals of its field.
bool sameAtField(plat::db::WorkArea& src, std::string_view field, double expected) {
  // Five decimals serve when the field is not found. Otherwise both values are rounded to the
  // field's own decimals, so an expected 1.105 in a field with two decimals is not reported merely
  // for what the field cannot hold.
  int dec = 5;
  if (const int pos = src.fieldPos(field); pos > 0) dec = src.field(pos).dec;
  return plat::roundHalfAway(fnum(src, field), dec) == plat::roundHalfAway(expected, dec);
}

std::string q(double v) { return "'" + rc::FNUM2STR(v) + "'"; }

}  // namespace

void PCALKOEF2(plat::db::WorkArea& src, const KoefCheckInputs& in) {
  const int nvid = rc::NVID;
  const bool ksgOrDial = in.lksg || in.ldialksg;
  const bool tariff = fnum(src, "TARIF") != 0;
  const bool paid = fint(src, "KSG_OPLAT") != 0 || in.ldialksg;
  // Before 202404 a KSG bed or dialysis service also needs a tariff and a payment flag, the latter
  // waived for dialysis. From 202404 only KSG beds are checked, with or without a tariff.
  bool checked;
  if (in.caseMonth < "202404")
    checked = nvid <= 2 && ksgOrDial && tariff && paid;
  else
    checked = nvid <= 2 && in.lksg;
  const double koefD = fnum(src, "KOEFD"), koefU = fnum(src, "KOEF_U"), itSl = fnum(src, "IT_SL");
  const std::string slKoef = plat::rtrim(ftext(src, "SL_KOEF"));

  if (!checked) {
    const bool dec2022 = in.caseMonth >= "202207" && in.caseMonth <= "202212";
    // An unchecked record has to carry neutral values: 1 for a KSG bed or dialysis service, 0 for
    // others, and for both kinds no KSLP total or list.
    if (ksgOrDial ? koefD != 1 : koefD != 0)
      rc::AERR.push_back({dec2022 ? 1904 : 1230, std::string("(KoefD="_cp) + q(koefD) + ")", ""});
    if (ksgOrDial ? koefU != 1 : koefU != 0)
      rc::AERR.push_back({dec2022 ? 1905 : 1231, std::string("(Koef_U="_cp) + q(koefU) + ")", ""});
    if (itSl != 0) rc::AERR.push_back({1824, "(It_Sl=" + q(itSl) + ")", ""});
    if (!slKoef.empty())
      rc::AERR.push_back({in.caseMonth >= "202404" ? 2100 : 1233, "(Sl_Koef='" + slKoef + "')", ""});
    return;
  }
  const int myKsg = fint(src, "MYKSG");
  // Coefficients depend on the group, so they are compared only when the calculated group agrees
  // with the stated one. Otherwise the routine ends here and `KOEF_IDS` is not written.
  if (myKsg == 0 || myKsg != fint(src, "KSG")) return;

  const int careType = fint(src, "USL_OK");
  KoefArgs a;
  // Mode 1 makes the calculation mark the table rows it uses.
  a.mode = 1;
  a.date = in.date;
  a.careType = careType;
  a.purpose = ftext(src, "PURPOSE");
  a.kpg = fint(src, "KPG");
  a.ksg = fint(src, "KSG");
  a.bedCare = fint(src, "BED_CARE");
  a.birth = fdate(src, "DATE");
  a.admission = fdate(src, "DATE_POST");
  a.lpu = fint(src, "COD_LPU");
  if (!in.ldialksg)
    a.inputs = in.caseMonth < "202404" ? FCOD_MKB12(src, fint(src, "ID_SLUCH"), careType, in.date)
                                       : FCODMKB12(src, careType);
  a.spec = fint(src, "COD_SPEC");
  a.koefUp = fnum(src, "KOEF_UP");
  a.mainDiag = ftext(src, "COD_MKB");
  a.secondary = ftext(src, "COD_MKB1");
  // "2.0" becomes "2" with two blanks. The two replacement blanks keep the width at three, which
  // the level comparison in `levelCoefficient` relies on.
  a.level = plat::strtran(plat::padr(ftext(src, "LVL"), 3), ".0", "  ");
  a.dept = fint(src, "PODR");
  a.slKoef = slKoef;
  a.ksgBed = in.lksg;
  a.dialService = in.ldialksg;
  KoefResult r = FCALKOEF(a);

  if (!sameAtField(src, "KOEFD", r.diff))
    rc::AERR.push_back({1225, "(KoefD=" + q(koefD) + std::string(", д.б. "_cp) + q(r.diff) + ")", ""});
  if (!sameAtField(src, "KOEF_U", r.level))
    rc::AERR.push_back({1226, "(Koef_U=" + q(koefU) + std::string(", д.б. "_cp) + q(r.level) + ")", ""});

  // With several accompanying rows, each total offered takes all of them out and puts one back: a
  // total of 0.9 with accompanying 0.2 and 0.3 gives 0.6 and 0.7.
  if (r.accompValues.size() > 1) {
    std::string alts;
    for (size_t i = 0; i < r.accompValues.size(); ++i)
      alts += (i ? "', '" : "") + rc::FNUM2STR(r.kslpTotal - r.accompSum + r.accompValues[i]);
    rc::AERR.push_back({1227, "(It_Sl=" + q(itSl) + std::string(", д.б. одно из значений {'"_cp) + alts + "'})", ""});
  } else if (plat::roundHalfAway(itSl, 5) != plat::roundHalfAway(r.kslpTotal, 5)) {
    rc::AERR.push_back({1227, "(It_Sl=" + q(itSl) + std::string(", д.б. "_cp) + q(r.kslpTotal) + ")", ""});
  }

  if (!slKoef.empty() || !r.rows.empty()) {
    // The expected list is built once and attached to every message below. Ordinary coefficients
    // are joined with "_" as in the field, alternatives with commas inside braces.
    std::string others, accomp;
    int nAccomp = 0;
    for (const KslpRow& k : r.rows) {
      const std::string it = k.id + "~" + rc::FNUM2STR(k.value);
      if (k.accompanying) {
        accomp += (nAccomp ? ", " : "") + it;
        ++nAccomp;
      } else {
        others += (others.empty() ? "" : "_") + it;
      }
    }
    std::string e = "(Sl_Koef='" + slKoef + std::string("', д.б. "_cp);
    if (r.rows.empty())
      e += "')";
    else if (nAccomp == 0)
      e += "'" + others + "')";
    else if (nAccomp == 1)
      e += "'" + others + (others.empty() ? "" : "_") + accomp + "')";
    else
      e += (others.empty() ? "" : "'" + others + std::string("' и "_cp)) +
           std::string("один из КСЛП сопров.лек.терапии {"_cp) + accomp + "})";
    // Each stated item may claim one expected row that is still free. If "18~0.2_18~0.2" is stated
    // and one such row is expected, the first item takes it and the second is reported as number
    // 2.
    const std::vector<Stated> st = statedItems(slKoef);
    for (size_t i = 0; i < st.size(); ++i) {
      bool matched = false;
      for (KslpRow& k : r.rows) {
        if (!k.matched && st[i].tilde && k.id == st[i].id &&
            plat::roundHalfAway(k.value, 5) == plat::roundHalfAway(st[i].value, 5)) {
          k.matched = matched = true;
          break;
        }
      }
      if (matched) continue;
      const std::string n = std::to_string(i + 1);
      rc::AERR.push_back({1228,
                          (st[i].tilde ? std::string("неверно или неправомерно указан КСЛП №"_cp)
                                       : std::string("неверно указан КСЛП №"_cp)) +
                              n + " '" + st[i].item + "' " + e,
                          ""});
    }
    // Has to follow the loop over the stated items, since the rows left unmatched there are the
    // ones missing from the record.
    for (const KslpRow& k : r.rows)
      if (!k.matched)
        rc::AERR.push_back({1228, std::string("не указан КСЛП с IdSl='"_cp) + k.id + std::string("' и значением Z_Sl='"_cp) +
                                      rc::FNUM2STR(k.value) + "' " + e,
                            ""});
    if (nAccomp > 1) rc::AERR.push_back({2150, e, ""});
  }
  // Written whether or not differences were found, so it holds the ids of the calculated
  // coefficients, not of the stated ones.
  fput(src, "KOEF_IDS", r.ids);
}

}  // namespace pay
