// checks/tarex.cpp: PCHTAREX, FSEEKTARPF, FDEFKSLP_SD and PDEFLVL.
#include "checks/tarex.hpp"

#include "checks/recfields.hpp"
#include "platform/db/lookup.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/classifiers.hpp"
#include "recvcore/state.hpp"

using namespace plat::text::literals;

namespace chk {

using plat::db::WorkArea;

namespace {

// Builds a field name of position n: 1 and "_T" give "TAR1_T".
std::string nameOf(int n, const char* part) { return "TAR" + std::to_string(n) + part; }
std::string noBlanks(std::string_view s) { return plat::strtran(s, " ", ""); }

// The next combination of one element of each list, the last list varying fastest; false after
// the last one.
bool nextCombination(std::vector<size_t>& idx, const std::vector<std::vector<std::string>>& lists) {
  // Works like an odometer: a list that runs out goes back to its first element and the list
  // before it moves on. With three lists of two elements, indexes 0,0,1 become 0,1,0; after 1,1,1
  // all are 0 again and the result is false.
  for (size_t i = lists.size(); i-- > 0;) {
    if (++idx[i] < lists[i].size()) return true;
    idx[i] = 0;
  }
  return false;
}

}  // namespace

// Two separate rules allow a tariff, one for receive month 202412 and one for months before
// 202301. In both, the MO must stand in the matching exception list on the first day of the
// receive month.
bool tarexApplies(plat::db::WorkArea& src, int n, const TarexInputs& in) {
  if (n != 1 || rc::LMTR) return false;
  const std::string& rm = rc::CYEARMONTH;
  const plat::Date first = plat::Date::stod(rm + "01");
  const int mo = fint(src, "COD_LPU");
  const bool insured = ftext(src, "COD_SMO").compare(0, 1, "0") != 0;
  const std::string purpose = ftext(src, "PURPOSE");
  if (rm == "202412" && (rc::NVID == 1 || rc::NVID == 2) && fint(src, "OVER_BASE") == 0 &&
      fint(src, "HMP_ID") == 0 && fint(src, "PR_NOV") == 0 && insured && fint(src, "DETAIL") != 3) {
    const int place = fint(src, "PLACE");
    if (rc::NVID == 1 && place == 1 && fint(src, "OBR_VIS") == 0 && rc::inExceptionList("TAREXP1", mo, first))
      return true;
    if (rc::NVID == 1 && place == 7 && rc::inExceptionList("TAREXP7", mo, first)) return true;
    if (rc::NVID == 2 && plat::textEq(purpose, std::string("К"_cp)) && rc::inExceptionList("TAREXS", mo, first))
      return true;
    // Leaving here skips nothing: the rule below needs a month before 202301 and could not hold in
    // 202412.
    return false;
  }
  return rm < "202301" && rc::NVID == 2 && in.lksg && plat::textEq(purpose, std::string("К"_cp)) && insured &&
         rc::inExceptionList("TAREXREAB", mo, first) &&
         in.paramEx.find("{REABIL=1}") != std::string::npos;
}

// Settles first whether the position may carry a tariff, then the type and its name for the
// messages, then whether type and value are filled together, and last compares with `TAREX` or
// fills from it. An unknown type or a half-filled pair ends the check before the look-up.
void PCHTAREX(plat::db::WorkArea& src, int n, const TarexInputs& in) {
  const std::string nT = nameOf(n, "_T"), nV = nameOf(n, "_V"), nD = nameOf(n, "_D"),
                    nS = nameOf(n, "_S");
  const bool dec2024 = rc::CYEARMONTH == "202412";
  const int type = fint(src, nT);
  const double value = fnum(src, nV), sum = fnum(src, nS);
  auto err = [](int code, std::string d) { rc::AERR.push_back({code, std::move(d), ""}); };

  if (!tarexApplies(src, n, in)) {
    if (dec2024) {
      const std::string s = std::string("(тип доп.тарифа "_cp) + nT + "=" + fstr(src, nT) + std::string(", значение доп.тарифа "_cp) +
                            nV + "=" + noBlanks(fstr(src, nV)) + std::string(", сумма по доп.тарифу "_cp) + nS +
                            "=" + noBlanks(fstr(src, nS)) + ")";
      // In 202412 the fields are left as received and each non-zero one is reported under its own
      // code with the same text.
      if (type != 0) err(2185, s);
      if (value != 0) err(2186, s);
      if (sum != 0) err(2187, s);
    } else {
      for (const std::string& f : {nT, nV, nS}) {
        if (fnum(src, f) == 0) continue;
        // The old value must be read before the field is cleared, because the correction line
        // quotes it.
        const std::string old = fstr(src, f);
        fput(src, f, 0);
        rc::CERREDIT += rc::CREDSTR + std::string("Очищено поле "_cp) + f + std::string(" (было "_cp) + f + "=" + old + ")";
      }
    }
    return;
  }

  // A record without a type is checked as type 6 in 202412 and as type 3 in other months; `t` is
  // used for the look-ups and, if the fields are filled, written to the record.
  const int t = type != 0 ? type : (dec2024 ? 6 : 3);
  std::string kindName;
  bool kindFound = false;
  if (WorkArea* tt = refArea("TAR_TYP"); tt && tt->orderCount() >= 1) {
    plat::db::PositionGuard guard(*tt);
    tt->setOrder(1);
    if (tt->seekKey(str(t, 2) + str(n, 1))) {
      kindFound = true;
      kindName = plat::rtrim(ftext(*tt, "NAMESHORT"));
    }
  }
  // Reached when the type table is absent, has no order or has no row for this type and position.
  if (!kindFound) {
    err(729, "(" + nT + "=" + str(t, 2) + ")");
    return;
  }
  // Code 723 shows the type as received, since a missing type may be the very fault; the other
  // codes show `t`. The expected tariff is appended for 726 alone.
  auto message = [&](int code, const std::string& ref) {
    return std::string(code == 728 ? std::string("Доп.тариф "_cp) : "") + std::string("№"_cp) + std::to_string(n) + " \"" +
           kindName + std::string("\" (тип доп.тарифа "_cp) + nT + "=" + (code == 723 ? fstr(src, nT) : str(t, 2)) +
           std::string(", значение доп.тарифа "_cp) + nV + "=" + noBlanks(fstr(src, nV)) +
           (code == 726 ? std::string(", д.б. "_cp) + plat::ltrim(ref) : "") + ")";
  };
  // Type and value must be both zero or both filled. From here on a zero value therefore also
  // means a zero type.
  if ((type != 0) != (value != 0)) {
    err(723, message(723, ""));
    return;
  }
  const double tarif = fnum(src, "TARIF");
  if (tarif != 0 && !in.date.empty()) {
    const int mo = fint(src, "COD_LPU");
    const std::string place = std::to_string(fint(src, "PLACE"));
    const std::string purpose = ftext(src, "PURPOSE");
    // One list per part of the `TAREX` key, in key order, with each text padded to its part's
    // width. In 202412 place, purpose and the part after them have two choices each, so up to 8
    // keys are tried; in other months 2. The filled choice stands before the blank one, so a row
    // naming the place is found before one that leaves it blank.
    const std::vector<std::vector<std::string>> lists = {
        {"0"},
        {" "},
        {plat::padr(std::to_string(mo), 4)},
        {dec2024 ? std::string(4, ' ') : plat::padr(std::to_string(fint(src, "COD_SPEC")), 4)},
        dec2024 ? std::vector<std::string>{plat::padr(place, 2), "  "}
                : std::vector<std::string>{plat::padr(place, 2)},
        dec2024 ? std::vector<std::string>{plat::padr(purpose, 2), "  "}
                : std::vector<std::string>{plat::padr(purpose, 2)},
        {"0 ", "  "},
        {"   "},
        {"    "},
        {"0 "},
        {" "},
    };
    bool found = false;
    double rowTarif = 0;
    plat::Date rowBegin;
    if (WorkArea* tx = refArea("TAREX"); tx && tx->orderCount() >= 1) {
      plat::db::PositionGuard guard(*tx);
      tx->setOrder(1);
      std::vector<size_t> idx(lists.size(), 0);
      while (!found) {
        std::string key = str(t, 2) + str(n, 1);
        for (size_t i = 0; i < lists.size(); ++i) key += lists[i][idx[i]];
        // Walks the rows whose key begins with `key`, as several periods may share it. The first
        // row valid on the look-up date wins; both its end dates count as valid and an empty
        // `DATE_END` means no end.
        for (tx->seekKey(key); !tx->eof(); tx->skip()) {
          if (tx->currentKey(1).compare(0, key.size(), key) != 0) break;
          const plat::Date b = fdate(*tx, "DATE_TAR"), e = fdate(*tx, "DATE_END");
          if (b > in.date || (!e.empty() && e < in.date)) continue;
          found = true;
          rowTarif = fnum(*tx, "TARIF");
          rowBegin = b;
          break;
        }
        // A key without a valid row passes on to the next combination; the search ends when none
        // is left.
        if (!found && !nextCombination(idx, lists)) break;
      }
    }
    if (found) {
      if (value == 0) {
        // In 202412 an empty tariff is not filled from the table; a sum without a value is
        // reported instead.
        if (dec2024) {
          if (sum != 0)
            err(2187, std::string("(тип доп.тарифа "_cp) + nT + "=" + fstr(src, nT) + std::string(", значение доп.тарифа "_cp) + nV +
                          "=" + noBlanks(fstr(src, nV)) + std::string(", сумма по доп.тарифу "_cp) + nS + "=" +
                          noBlanks(fstr(src, nS)) + ")");
        } else if (in.caseMonth >= "201704") {
          // Both type and value are empty here, so the type written is the default one chosen
          // above.
          fput(src, nT, t);
          fput(src, nV, rowTarif);
          fput(src, nD, rowBegin);
        } else {
          err(724, std::string("№"_cp) + std::to_string(n) + std::string(" (не заполнены поля "_cp) + nT + "," + nV + ")");
        }
      } else {
        // The start date comes from the table row even when the value then fails the comparison,
        // which is made on amounts rounded to two decimals.
        fput(src, nD, rowBegin);
        if (plat::roundHalfAway(value, 2) != plat::roundHalfAway(rowTarif, 2))
          err(726, message(726, str(rowTarif, 12, 2)));
      }
    } else if (value != 0) {
      // No valid row matters for a filled value alone; with an empty value there is nothing to
      // check.
      err(1650, message(1650, ""));
    }
  }
  // Stands outside the look-up block because that block is skipped when the base tariff is zero.
  if (tarif == 0 && value != 0) err(728, message(728, ""));
}

double FSEEKTARPF(int type, int mo, const plat::Date& date) {
  WorkArea* a = refArea("TARPF");
  if (!a || a->orderCount() < 1 || date.empty()) return 0;
  // Stays 0 when no row is valid at the date, so the caller cannot tell a missing tariff from a
  // zero one.
  double t = 0;
  plat::db::lookupValidAt(*a, 1, str(type, 2) + str(mo, 4), date, {"DATE_TAR", "DATE_END"},
                          [&](WorkArea& r) { t = fnum(r, "TARIF"); });
  return t;
}

double FDEFKSLP_SD(std::string_view purpose, int kpg, int ksg, const plat::Date& date, int days) {
  WorkArea* a = refArea("KSG");
  if (!a || date.empty()) return 1;
  std::string param;
  {
    plat::db::PositionGuard guard(*a);
    // `PARAM_EX` is read from the row `FSEEKKSG` stops on, so it must be copied before the guard's
    // scope ends and the table goes back to its earlier record.
    if (!rc::FSEEKKSG(purpose, kpg, ksg, date, 0).empty()) param = ftext(*a, "PARAM_EX");
  }
  if (param.find("{NKD=") == std::string::npos) return 1;
  const double n = plat::parseNumber(paramItem(param, "{NKD"));
  // A normative stay of 0 days has no long stay: the coefficient stays 1.
  if (n <= 0 || days <= n) return 1;
  // A quarter of the share by which the stay exceeds the norm is added to 1: with a norm of 20
  // days and a stay of 28 it is 1 + 0.25 * 8 / 20 = 1.1.
  return plat::text::FROUND_(1 + 0.25 * (days - n) / n, 2);
}

void PDEFLVL(plat::db::WorkArea& src, const plat::Value& acategory, std::string_view month,
             int hmpFlag, int dept) {
  if (!acategory.isArray()) return;
  for (const plat::Value& set : acategory.items()) {
    // Sets of another month or with fewer than two items are passed over; the first set of the
    // month decides.
    if (!set.isArray() || set.items().size() < 2 || set.items()[0].text() != month) continue;
    const plat::Value& rows = set.items()[1];
    if (!rows.isArray()) return;
    const int usl = fint(src, "USL_OK");
    // The first pass looks for rows of the given department, the second for the general rows with
    // department 0. A department row thus wins wherever it stands in the list; when `dept` is 0
    // one pass is enough.
    for (int pass = 0; pass < 2; ++pass) {
      const int d = pass == 0 ? dept : 0;
      if (pass == 1 && dept == 0) break;
      for (const plat::Value& row : rows.items()) {
        if (!row.isArray() || row.items().size() < 5) continue;
        const plat::Array& r = row.items();
        // Indexes are 0-based here: 1 is the level text, 2 `USL_OK`, 3 the high-tech flag and 4
        // the department.
        if (int(r[2].number()) == usl && int(r[3].number()) == hmpFlag && int(r[4].number()) == d) {
          fput(src, "LVL", r[1]);
          return;
        }
      }
    }
    // Without a matching row `LVL` keeps its value, and later sets of the same month are not
    // tried.
    return;
  }
}

}  // namespace chk
