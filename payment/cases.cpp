// payment/cases.cpp: the cases within a hospital stay (`PKSG_SLUCH`, `PSLUCH_BED`).
#include "payment/cases.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "checks/onco.hpp"
#include "checks/recfields.hpp"
#include "payment/stays.hpp"
#include "payment/sums.hpp"
#include "payment/tariffs.hpp"
#include "platform/db/lookup.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"

namespace pay {

using namespace plat::text::literals;
using namespace chk::fields;
using plat::Date;
using plat::Value;

namespace {

// Matches by plain substring, so the parameter tokens searched for include their closing brace:
// "{REABIL=1}" is not found in "{REABIL=10}".
bool holds(const std::string& text, std::string_view token) {
  return text.find(token) != std::string::npos;
}
// Both ends belong to the range and the comparison is by characters, not by number. That is enough
// because the codes share one layout: "st36.014" lies between "st36.013" and "st36.015". Trailing
// blanks are cut first, since a padded "st36.015" would sort after the upper end.
bool num2In(const std::string& n, const char* from, const char* to) {
  const std::string t = plat::rtrim(n);
  return t >= from && t <= to;
}
// The accepted codes depend on the model from `caseModel`: "st36.016" counts for cases of 2022
// only, "st36.025" and "st36.026" from 2023. A code outside its model falls through to the later
// tests in `PKSG_SLUCH`, so "st36.016" in 2023 ends in group 13.
bool immunisationNumber(const std::string& n, int model) {
  const std::string t = plat::rtrim(n);
  return ((t == "st36.025" || t == "st36.026") && model >= 11) || (t == "st36.016" && model == 10);
}
// The first case date whose paid beds are chosen by case sum.
const Date kSumsFrom = Date::fromYmd(2024, 10, 1);

// The paid bed of a case is the last in this order: by case sum (from 2024-10-01) or weight to
// three decimals, then bed number.
void orderBeds(std::vector<size_t>& idx, const std::vector<KsgBed>& beds, bool bySum) {
  // Ascending order puts the paid bed at the back, where the callers take it. Weights are compared
  // in whole thousandths so that tiny differences do not decide: 1.2341 and 1.2344 both give 1234,
  // and the higher bed number wins.
  std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
    const double ka = bySum ? beds[a].sum : std::round(beds[a].kz * 1000);
    const double kb = bySum ? beds[b].sum : std::round(beds[b].kz * 1000);
    if (ka != kb) return ka < kb;
    return beds[a].num < beds[b].num;
  });
}

// The sum of one bed at size mode 3 or 4, the work copy standing on it for the time of the call.
double bedSum(chk::CheckEnv& e, const KsgBed& bed, const Date& caseDate, int mode, int result,
              int code, int stayType, int days, int flag) {
  plat::db::WorkArea& src = e.rec.area();
  plat::db::PositionGuard g(src);
  src.goTo(uint32_t(bed.recno));
  // Declared after the move to the bed and alive until the return, so the sum is calculated at the
  // case date and the earlier size context is back before the position is.
  const KsgSizeScope size(caseDate);
  return FSUMKSG(src, caseDate, mode, result, code, stayType, days, flag, e.rec.recno(),
                 e.rcx.ACATEGORY);
}

// Bed days of the beds and the last non-zero result with its interruption code; a case without a
// result sizes each bed with its own interruption code and result 0.
void caseTotals(const std::vector<KsgBed>& beds, const std::vector<size_t>& idx, int& days,
                int& result, int& code) {
  // The callers pass uninitialised variables, so all three outputs must be set here, also for an
  // empty set of beds.
  days = 0;
  result = 0;
  code = 0;
  for (size_t i : idx) {
    days += beds[i].bedStat;
    // A later bed overwrites an earlier one, and result and code are taken together from the same
    // bed: results 0, 101, 0 give 101 with the code of the second bed.
    if (beds[i].rslt != 0) {
      result = beds[i].rslt;
      code = beds[i].codPrer;
    }
  }
}

// Serves dialysis service records as well as beds; both lie in the same work area. The guard puts
// the current record back after each write, so callers may write to several records in turn.
void writeBed(chk::CheckEnv& e, long recno, const char* field, const Value& v) {
  plat::db::WorkArea& src = e.rec.area();
  plat::db::PositionGuard g(src);
  src.goTo(uint32_t(recno));
  fput(src, field, v);
}

// A stage pair of oncology beds in `KSG_STP`: one service of each bed, the first bed's group in
// the first list and the second's in the second, valid at the case date.
bool stagePair(chk::CheckEnv& e, const KsgBed& a, const KsgBed& b, const Date& date) {
  plat::db::WorkArea* stp = chk::refArea("KSG_STP");
  // Without the reference table or its first index there is nothing to seek in, and the two beds
  // are treated as no stage pair.
  if (!stp || stp->orderCount() < 1) return false;
  plat::db::PositionGuard g(*stp);
  stp->setOrder(1);
  const std::string usl = std::to_string(fint(e.rec.area(), "USL_OK") == 2 ? 2 : 1);
  auto inList = [](const std::string& list, int ksg) {
    // List items are compared whole after trimming, so group 5 is not found in a list that holds
    // only 15.
    for (const auto& item : rc::FSTR2MAS4(plat::alltrim(list), 1))
      if (plat::alltrim(item.code) == std::to_string(ksg)) return true;
    return false;
  };
  for (const auto& s1 : rc::FSTR2MAS4(a.medusId)) {
    for (const auto& s2 : rc::FSTR2MAS4(b.medusId)) {
      // The key has fixed widths: 1 character for the care type, 7 for the diagnosis, 16 for each
      // service. Only the diagnosis of the first bed goes in, because the caller has already
      // checked that both beds share its first three characters.
      const std::string key = usl + plat::padr(a.mkb.substr(0, 3), 7) + plat::padr(s1.code, 16) +
                              plat::padr(s2.code, 16);
      if (!plat::db::seekValidAt(*stp, key, date, {"DATE_BEG", "DATE_END"})) continue;
      if (inList(ftext(*stp, "KSG_ID1"), a.ksg) && inList(ftext(*stp, "KSG_ID2"), b.ksg))
        return true;
    }
  }
  return false;
}

}  // namespace

// Defined here and only declared in the header, so users of the scope class need not know
// `SizeContext`.
struct KsgSizeScope::Saved {
  SizeContext context;
};
// The copy is taken in the initialiser list, before the body resets the shared context. Reversing
// these steps would save the reset state and lose the size of the current record.
KsgSizeScope::KsgSizeScope(const Date& date) : saved_(new Saved{sizeContext()}) {
  SizeContext& sc = sizeContext();
  sc = SizeContext{};
  sc.lksg = true;
  sc.date = date;
}
KsgSizeScope::~KsgSizeScope() {
  sizeContext() = saved_->context;
  delete saved_;
}

// Years up to 2024 are counted on from 10 (2024 gives 10 + 2 = 12), while 2025 and all later years
// stay at 13. Zero makes `PKSG_SLUCH` leave the stay untouched.
int caseModel(const Date& d) {
  if (d.empty() || d.year() < 2022) return 0;
  if (d.year() >= 2025) return 13;
  return 10 + (d.year() - 2022);
}

void PSLUCH_BED(chk::CheckEnv& e, std::vector<StayCase>& cases, std::vector<KsgBed>& all,
                const std::vector<size_t>& beds, int group, const Date& caseDate, int stayType) {
  if (beds.empty()) return;
  std::set<int> groups, specs, classes;
  for (size_t i : beds) {
    groups.insert(all[i].ksg);
    specs.insert(all[i].spec);
    classes.insert(all[i].idc);
  }
  // One common value in any of the three is enough to keep the set together: beds of classes 2 and
  // 4 with the same speciality form a single case. Only a set that differs in all three is split
  // below.
  if (groups.size() == 1 || specs.size() == 1 || classes.size() == 1) {
    cases.push_back(StayCase{beds, group});
    return;
  }
  // a bed linked to another bed of the set takes that bed's class
  std::map<size_t, int> cls;
  // The link is followed one step and only inside this set: the bed takes the partner's own `idc`,
  // not the class the partner may itself have been given. If A points to B and B to C, A gets the
  // class of B.
  for (size_t i : beds) {
    cls[i] = all[i].idc;
    for (size_t j : beds)
      if (j != i && !plat::isBlank(all[i].guid3) && all[i].guid3 == all[j].guid1) cls[i] = all[j].idc;
  }
  std::vector<size_t> order = beds;
  const bool bySum = caseDate >= kSumsFrom;
  if (bySum) {
    std::map<int, std::vector<size_t>> byClass;
    for (size_t i : beds) byClass[cls[i]].push_back(i);
    for (auto& [c, idx] : byClass) {
      // A class with one bed needs no ranking, so its sum is not calculated. Its value is never
      // compared with that of another class, because the sort below puts class before sum.
      if (idx.size() < 2) continue;
      int days, result, code;
      caseTotals(all, idx, days, result, code);
      for (size_t i : idx)
        all[i].sum = bedSum(e, all[i], caseDate, 3, result, result ? code : all[i].codPrer, stayType,
                            days, group == 0 ? 2 : 1);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (cls[a] != cls[b]) return cls[a] < cls[b];
    const double ka = bySum ? all[a].sum : std::round(all[a].kz * 1000);
    const double kb = bySum ? all[b].sum : std::round(all[b].kz * 1000);
    if (ka != kb) return ka < kb;
    return all[a].num < all[b].num;
  });
  // the dominant (last) bed of each class gives its group; classes of one group form one case
  std::vector<int> classOrder;
  std::map<int, int> dominant;
  for (size_t i : order) {
    // The test must come before the assignment, which creates the key. Since beds are sorted by
    // class and then by rank, the repeated assignment leaves the group of the highest-ranked bed.
    if (!dominant.count(cls[i])) classOrder.push_back(cls[i]);
    dominant[cls[i]] = all[i].ksg;
  }
  std::vector<int> groupOrder;
  // Example: if class 2 is dominated by group 30, class 4 by group 31 and class 5 by group 30, the
  // group order is 30, 31, giving one case of classes 2 and 5 and one of class 4.
  for (int c : classOrder)
    if (std::find(groupOrder.begin(), groupOrder.end(), dominant[c]) == groupOrder.end())
      groupOrder.push_back(dominant[c]);
  for (int g : groupOrder) {
    StayCase sc{{}, group};
    for (size_t i : beds)
      if (dominant[cls[i]] == g) sc.beds.push_back(i);
    std::sort(sc.beds.begin(), sc.beds.end(),
              [&](size_t a, size_t b) { return all[a].num < all[b].num; });
    cases.push_back(sc);
  }
}

// Each bed first gets a bed group in `grp`, the groups become cases, each case gets its paid bed,
// some paid beds are downgraded, and only then are the fields written. The tests use positions in
// `beds` as the sequence of the stay, so the caller has to pass them in that order.
void PKSG_SLUCH(chk::CheckEnv& e, std::vector<KsgBed>& beds, const Date& caseDate, int stayType,
                const std::vector<StayService>& services) {
  const int model = caseModel(caseDate);
  if (model == 0 || beds.empty()) return;
  const std::string& rm = e.rcx.CYEARMONTH;
  const std::vector<BedDop> dops = bedDops(e);
  auto dopOf = [&](long recno) -> const BedDop* {
    for (const auto& d : dops)
      if (d.recno == recno) return &d;
    return nullptr;
  };
  std::vector<StayCase> cases;
  // A single bed is its own case and is paid with flag 2, or 1 for an additional-payment bed with
  // one of the two listed codes from month 202403. No grouping is done, and `AGRPBED` is not
  // filled on this path.
  if (beds.size() == 1) {
    const BedDop* d = dopOf(beds[0].recno);
    const std::string n = plat::rtrim(beds[0].num2);
    int pay = 2;
    if (rm >= "202403" && d && (n == "st36.025" || n == "st36.026")) pay = 1;
    cases.push_back(StayCase{{0}, 0});
    beds[0].idSluch = 1;
    beds[0].oplat = pay;
  } else {
    std::vector<int> grp(beds.size(), 0);
    std::vector<size_t> ordinary;
    int pathDays = 0;
    long lastPath = -1, delivery = -1;
    bool special = false;
    std::vector<size_t> pathBeds, deliveryBeds;
    for (size_t i = 0; i < beds.size(); ++i) {
      const KsgBed& b = beds[i];
      // Additional-payment beds are sorted out before every other test and never reach `ordinary`,
      // so they cannot count towards pathology days or join an oncology pair.
      if (dopOf(b.recno)) {
        if (immunisationNumber(b.num2, model)) grp[i] = 11;
        else if (num2In(b.num2, "st36.013", "st36.015")) grp[i] = 12;
        else grp[i] = 13;
        continue;
      }
      // A rehabilitation bed is set apart only when an earlier bed with the same three-character
      // diagnosis was not rehabilitation. Otherwise it goes on through the remaining tests and may
      // end as an ordinary bed.
      if (holds(b.param, "{REABIL=1}")) {
        bool earlierOther = false;
        for (size_t j = 0; j < i; ++j)
          if (beds[j].mkb.substr(0, 3) == b.mkb.substr(0, 3) && grp[j] != 1 &&
              !holds(beds[j].param, "{REABIL=1}"))
            earlierOther = true;
        if (earlierOther) {
          grp[i] = 1;
          continue;
        }
      }
      if (b.place == 14 && holds(b.groupParam, "{REAN2=1}")) {
        grp[i] = 10;
        continue;
      }
      ordinary.push_back(i);
      if (stayType != 1) continue;
      if (holds(b.param, "{PATHOLOGY=2}") && b.idc == 2) {
        pathDays += b.bedStat;
        lastPath = long(i);
        pathBeds.push_back(i);
        // The comma added to the diagnosis ties the match to the end of a code, so "O14.10" does
        // not match the listed "O14.1".
        if (holds("O14.1, O34.2, O36.3, O36.4, O42.2,", plat::alltrim(b.mkb) + ",")) special = true;
      } else if (holds(b.param, "{BEREM=1}") && (b.idc == 4 || b.idc == 5)) {
        delivery = long(i);
        deliveryBeds.push_back(i);
      }
    }
    // The delivery has to follow the last pathology bed. Six or more pathology days are enough by
    // themselves; two to five need a listed diagnosis: 3 days with O34.2 qualify, 3 days without
    // one do not.
    const bool pathology = pathDays > 0 && delivery >= 0 && delivery > lastPath &&
                           (pathDays > 5 || (pathDays >= 2 && special));
    if (pathology) {
      for (size_t i : pathBeds) grp[i] = 2;
      for (size_t i : deliveryBeds) grp[i] = 3;
      std::vector<size_t> rest;
      for (size_t i : ordinary)
        if (grp[i] == 0) rest.push_back(i);
      ordinary = rest;
    }
    // oncology stage and port pairs among the ordinary beds
    std::vector<size_t> remaining;
    // A matched pair advances by two, so a bed belongs to one pair at most. With beds marked
    // HIR_PORT, PORT and PORT_DRUG in a row, the first two become groups 6 and 7 and the third
    // goes on alone.
    for (size_t k = 0; k < ordinary.size();) {
      if (k + 1 < ordinary.size()) {
        KsgBed& a = beds[ordinary[k]];
        KsgBed& b = beds[ordinary[k + 1]];
        int ga = 0, gb = 0;
        // Neighbours in `ordinary` need not be neighbours in the stay, since beds of other groups
        // were taken out. The bed numbers are therefore compared as well.
        if (b.num == a.num + 1 && chk::dsOnko(a.mkb) && chk::dsOnko(b.mkb) && a.idc == b.idc) {
          if (a.mkb.substr(0, 3) == b.mkb.substr(0, 3) && !plat::isBlank(a.medusId) &&
              !plat::isBlank(b.medusId) && stagePair(e, a, b, caseDate)) {
            ga = gb = 5;
          } else if (holds(a.groupParam, "{HIR_PORT=1}") && holds(b.groupParam, "{PORT=1}")) {
            ga = 6;
            gb = 7;
          } else if (holds(a.groupParam, "{PORT=1}") && holds(b.groupParam, "{PORT_DRUG=1}")) {
            ga = 7;
            gb = 8;
          }
        }
        if (ga) {
          grp[ordinary[k]] = ga;
          grp[ordinary[k + 1]] = gb;
          k += 2;
          continue;
        }
      }
      remaining.push_back(ordinary[k]);
      ++k;
    }
    // the bed groups of the stay, for the stay checks
    e.rx.AGRPBED = Value::array();
    for (size_t i = 0; i < beds.size(); ++i)
      e.rx.AGRPBED.items().push_back(Value::array({Value(beds[i].recno), Value(grp[i])}));
    std::vector<size_t> g2, g3, rehab;
    for (size_t i = 0; i < beds.size(); ++i) {
      if (grp[i] == 2) g2.push_back(i);
      if (grp[i] == 3) g3.push_back(i);
      if (grp[i] == 1) rehab.push_back(i);
    }
    // The order in which cases are appended fixes their numbers, because `ID_SLUCH` is the
    // position in `cases` plus one. Moving these calls would renumber the cases of a stay.
    if (!g2.empty()) cases.push_back(StayCase{g2, 2});
    if (!g3.empty()) cases.push_back(StayCase{g3, 3});
    for (int g : {5, 6, 7, 8, 10, 11, 12, 13})
      for (size_t i = 0; i < beds.size(); ++i)
        if (grp[i] == g) cases.push_back(StayCase{{i}, g});
    PSLUCH_BED(e, cases, beds, remaining, 0, caseDate, stayType);
    PSLUCH_BED(e, cases, beds, rehab, 1, caseDate, stayType);
    // the paid bed of each case
    for (size_t c = 0; c < cases.size(); ++c) {
      StayCase& sc = cases[c];
      std::vector<size_t> idx = sc.beds;
      const bool bySum = caseDate >= kSumsFrom;
      if (idx.size() > 1) {
        if (bySum) {
          int days, result, code;
          caseTotals(beds, idx, days, result, code);
          // Here the sums cover the whole case, at size mode 4, and replace those left by the
          // class split, which used the days and result of one class at mode 3.
          for (size_t i : idx)
            beds[i].sum = bedSum(e, beds[i], caseDate, 4, result, result ? code : beds[i].codPrer,
                                 stayType, days, sc.group == 0 ? 2 : 1);
        }
        orderBeds(idx, beds, bySum);
      }
      const size_t paid = idx.back();
      for (size_t i : sc.beds) {
        beds[i].idSluch = int(c + 1);
        beds[i].oplat = 0;
      }
      // The payment flag is 2 for a case of ordinary beds and 1 for a case of any other group; the
      // remaining beds of the case keep 0.
      beds[paid].oplat = sc.group == 0 ? 2 : 1;
      if (pathology && sc.group == 3 && rm < "202304")
        writeBed(e, beds[paid].recno, "BED_PATHOL", Value(pathDays));
      sc.beds = idx;  // paid bed last
    }
    // downgrades of a paid bed that is a part of a larger case
    auto paidOf = [&](int caseNo) -> KsgBed& { return beds[cases[size_t(caseNo - 1)].beds.back()]; };
    // Sorted by bed number, so the downgrades below hit the earliest fitting bed. They reach the
    // paid bed through the case number, which needs the cases numbered and their paid bed placed
    // last.
    auto ordinaryBeds = [&]() {
      std::vector<size_t> o;
      for (size_t i = 0; i < beds.size(); ++i)
        if (grp[i] == 0) o.push_back(i);
      std::sort(o.begin(), o.end(), [&](size_t a, size_t b) { return beds[a].num < beds[b].num; });
      return o;
    };
    const std::vector<size_t> ord = ordinaryBeds();
    bool reanDone = false;
    for (const StayCase& sc : cases) {
      const KsgBed& p = beds[sc.beds.back()];
      // The ordinary bed found here need not be the paid one: its case is looked up and that
      // case's paid bed drops from 2 to 1. A case already lowered is passed over, so a second
      // rehabilitation case lowers another one.
      if (sc.group == 1) {
        for (size_t i : ord)
          if (beds[i].idc == p.idc && paidOf(beds[i].idSluch).oplat == 2) {
            paidOf(beds[i].idSluch).oplat = 1;
            break;
          }
      } else if (sc.group == 10 && !reanDone) {
        // Set before the search, so only the first reanimation case can lower a payment, even when
        // it finds no bed with its diagnosis.
        reanDone = true;
        for (size_t i : ord)
          if (beds[i].mkb == p.mkb && paidOf(beds[i].idSluch).oplat == 2) {
            paidOf(beds[i].idSluch).oplat = 1;
            break;
          }
      } else if (sc.group >= 11 && sc.group <= 13) {
        const BedDop* d = dopOf(p.recno);
        // Only the first ordinary bed after the additional-payment bed is looked at, as the loop
        // ends there in any case. It is lowered only if it is the main record of that additional
        // payment.
        for (size_t i : ord) {
          if (beds[i].num <= p.num) continue;
          if (d && d->mainRecno == beds[i].recno && paidOf(beds[i].idSluch).oplat == 2)
            paidOf(beds[i].idSluch).oplat = 1;
          break;
        }
      }
    }
  }
  // the case fields on the beds
  for (const StayCase& sc : cases) {
    // Group and profile come from the paid bed, while case number and payment flag are the bed's
    // own. The flags are final only after the downgrades, hence the separate loop.
    const KsgBed& p = beds[sc.beds.back()];
    for (size_t i : sc.beds) {
      KsgBed& b = beds[i];
      plat::db::WorkArea& src = e.rec.area();
      plat::db::PositionGuard g(src);
      src.goTo(uint32_t(b.recno));
      fput(src, "ID_SLUCH", Value(b.idSluch));
      fput(src, "KSG_SLUCH", Value(p.ksg));
      fput(src, "KPG_SLUCH", Value(p.kpg));
      fput(src, "KSG_OPLAT", Value(b.oplat));
    }
  }
  // dialysis services linked to a KSG bed
  for (const StayService& s : services) {
    for (size_t i = 0; i < beds.size(); ++i) {
      const KsgBed& b = beds[i];
      if (plat::isBlank(s.guid3) || plat::rtrim(s.guid3) != plat::rtrim(b.guid1)) continue;
      const StayCase* sc = nullptr;
      for (const StayCase& c : cases)
        if (std::find(c.beds.begin(), c.beds.end(), i) != c.beds.end()) sc = &c;
      const KsgBed& paid = sc ? beds[sc->beds.back()] : b;
      // A service linked to a paid bed takes that bed's speciality; one linked to an unpaid bed
      // takes the speciality of the bed that is paid for the case.
      const int serving = b.oplat != 0 ? b.spec : paid.spec;
      writeBed(e, s.recno, "ID_SLUCH", Value(b.idSluch));
      writeBed(e, s.recno, "KPG_SLUCH", Value(paid.kpg));
      writeBed(e, s.recno, "KSG_SLUCH", Value(paid.ksg));
      if (serving != 0) {
        for (long r : {b.recno, s.recno}) {
          writeBed(e, r, "SPEC1_T", Value(1));
          writeBed(e, r, "SPEC1_V", Value(serving));
        }
      }
      // Keeps the stay's array in step with the record just written. The row number, array type
      // and length are checked first because a service may have no row (−1).
      if (s.row >= 0 && e.rx.AUSLDIAL.isArray() && size_t(s.row) < e.rx.AUSLDIAL.items().size()) {
        Value& row = e.rx.AUSLDIAL.items()[size_t(s.row)];
        if (row.isArray() && row.items().size() > 12) row.items()[12] = Value(b.idSluch);
      }
      break;
    }
  }
}

}  // namespace pay
