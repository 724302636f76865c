// payment/tariffs.cpp: the month-keyed tariff look-ups, PTARIF, PHMPTARIF, PKSGTARIF, PDOPTARIF,
// FTARIFKSG2, DEFSIZETAR and FDEFSIZETAR.
#include "payment/tariffs.hpp"

#include <algorithm>

#include "checks/recfields.hpp"
#include "payment/ksgref.hpp"
#include "payment/sums.hpp"
#include "platform/db/lookup.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/state.hpp"

using namespace plat::text::literals;
using namespace chk::fields;
using chk::fstr;
using chk::str;

namespace pay {

namespace {

// Adds the finding to the shared list `rc::AERR` and carries on, so each check that must stop
// after an error returns by itself.
void err(int code, std::string detail = {}) { rc::AERR.push_back({code, std::move(detail), ""}); }

// Common look-up behind `seekTar`, `seekHmpTar` and `seekDtar`. A missing table, too few orders,
// an empty date and a key without a valid row all come back as `found` false, so the caller cannot
// tell them apart. The guard is taken before `setOrder` because the area is shared and must get
// its position back.
TariffRow monthKeyed(std::string_view alias, int order, std::string_view key, const plat::Date& date) {
  TariffRow row;
  plat::db::WorkArea* a = chk::refArea(alias);
  if (!a || a->orderCount() < order || date.empty()) return row;
  plat::db::PositionGuard guard(*a);
  a->setOrder(order);
  if (plat::db::seekValidInMonth(*a, key, date, date, {"DATE_TAR", "DATE_END"})) {
    row.found = true;
    row.tarif = fnum(*a, "TARIF");
    row.begin = fdate(*a, "DATE_TAR");
  }
  return row;
}

// A money value as text with two decimals, without blanks.
std::string money(double v) { return plat::alltrim(str(v, 15, 2)); }

}  // namespace

// The key must be built to the widths of the chosen order; `PTARIF` uses order 3 for `levac`
// records and order 2 for the others.
TariffRow seekTar(int order, std::string_view key, const plat::Date& date) {
  return monthKeyed("TAR", order, key, date);
}
TariffRow seekHmpTar(std::string_view key, const plat::Date& date) {
  return monthKeyed("HMP_TAR", 1, key, date);
}
TariffRow seekDtar(std::string_view key, const plat::Date& date) {
  return monthKeyed("DTAR", 1, key, date);
}

// ---- PTARIF ---------------------------------------------------------------------------------------

void PTARIF(plat::db::WorkArea& src, std::string_view purpose, const TariffFlags& f) {
  const int nvid = rc::NVID;
  const double tarif = fnum(src, "TARIF");
  // These dialysis cases must carry no price of their own: a zero tariff passes silently, any
  // other is reported, and no tariff row is looked up in either case.
  if ((nvid == 1 || nvid == 2) && f.ldialsluch) {
    if (tarif != 0) err(fint(src, "USL_OK") == 3 ? 1642 : 1643, "(TARIF=" + fstr(src, "TARIF") + ")");
    return;
  }
  // The key parts are joined without separators, so the purpose has to fill exactly two characters
  // or everything after it would shift.
  const std::string purp = plat::padr(purpose, 2);
  const int obrVis = fint(src, "OBR_VIS");
  TariffRow row;
  if (f.levac) {
    row = seekTar(3, str(fint(src, "COD_SPEC"), 4) + str(fint(src, "PLACE"), 2) + purp +
                         str(fint(src, "COD_LPU"), 4) + str(fint(src, "LPU_FROM"), 4) + str(0, 4),
                  f.date);
  } else {
    // Fixed-width key of 15 characters in which every non-zero `OBR_VIS` becomes "1". Speciality
    // 12, place 1, purpose "1" and `OBR_VIS` 2 give "  12" "0" "000" " 1" "1 " "1" " 0".
    row = seekTar(2, str(fint(src, "COD_SPEC"), 4) + "0" + "000" + str(fint(src, "PLACE"), 2) + purp +
                         (obrVis == 0 ? "0" : "1") + str(0, 2),
                  f.date);
  }
  // Builds the text shared by codes 247, 1640 and 128. It repeats the parts of the key that was
  // searched, and adds the expected price on request, which makes sense once a row was found.
  auto detail = [&](bool withRef) {
    std::string d = "(TARIF=" + fstr(src, "TARIF");
    if (withRef) d += std::string(", д.б. "_cp) + money(row.tarif);
    d += ", COD_SPEC=" + fstr(src, "COD_SPEC") + ", PLACE=" + fstr(src, "PLACE") +
         ", PURPOSE=" + ftext(src, "PURPOSE");
    if (f.levac)
      d += ", LPU_FROM=" + fstr(src, "LPU_FROM") + ")";
    else
      d += ", CATEGORY=0, MUT_FD=0, OBR_VIS=" + std::string(obrVis == 0 ? "0" : "1") +
           ", CNT_VIS=" + str(0, 2) + ")";
    return d;
  };
  if (!row.found) {
    err(247, detail(false));
    return;
  }
  // Records under this flag are expected to have a zero tariff: zero is accepted further down, and
  // a non-zero one gets 1641 before its amount is compared with the table.
  const bool perCapitaAmbulance = nvid == 4 && !rc::LMTR && !f.ltlt && !f.levac;
  const int mutFd = fint(src, "MUT_FD");
  const bool attached = mutFd == 1 && fint(src, "COD_LPU") == fint(src, "ATTACH");
  // A zero tariff is first tested against the cases where zero is right (the table price is zero,
  // an attached patient, `OBR_VIS` 2, the flag above). What remains is either filled in or
  // reported as 1640, so the exemptions have to stay ahead of both.
  if (tarif == 0) {
    if (row.tarif == 0) return;
    if (nvid == 1 && (attached || obrVis == 2)) return;
    if (perCapitaAmbulance) return;
    // Attached patients have already returned, so `MUT_FD` 1 here means that `COD_LPU` differs
    // from `ATTACH`. The price is supplied instead of raising an error, and the sums are set equal
    // to it, as for one unit at 100 percent.
    if (nvid == 1 && mutFd != 0) {
      fput(src, "DATE_TAR", row.begin);
      fput(src, "TARIF", row.tarif);
      fput(src, "PR", 100);
      fput(src, "SUM_K", row.tarif);
      fput(src, "SUMV", row.tarif);
      fput(src, "SUMMA", row.tarif);
      // The price is read back from the field, so the correction note shows the value as stored.
      rc::CERREDIT += rc::CREDSTR +
                      std::string("Не заполнено поле TARIF, при оказании мед.помощи неприкрепленному пациенту (стало Tarif="_cp) +
                      money(fnum(src, "TARIF")) + ")";
      return;
    }
    err(1640, detail(true));
    return;
  }
  // For a non-zero tariff, the cases that should have none are tested before the price comparison;
  // otherwise they would be reported as a wrong amount (128) or accepted when the amount happens
  // to match.
  if (perCapitaAmbulance) {
    err(1641, "(TARIF=" + fstr(src, "TARIF") + ")");
  } else if (obrVis == 2) {
    err(1644, "(TARIF=" + fstr(src, "TARIF") + ")");
  } else if (nvid == 1 && attached) {
    const std::string old = money(tarif);
    // The sums are cleared together with the price so that none of them outlives it. The note
    // below can still quote the old price because `tarif` was read before the clearing.
    for (const char* fld : {"TARIF", "SUM_K", "SUMV", "SUMMA"}) fput(src, fld, 0);
    rc::CERREDIT += rc::CREDSTR +
                    std::string("Очищено поле TARIF при оказании мед.помощи прикрепленному пациенту (было Tarif="_cp) +
                    old + ")";
  } else if (plat::roundHalfAway(tarif, 2) != plat::roundHalfAway(row.tarif, 2)) {
    err(128, detail(true));
  } else if (row.tarif != 0) {
    fput(src, "DATE_TAR", row.begin);
    const int u = fint(src, "USL_OK");
    // Records with `USL_OK` 1 or 2 and `DETAIL` other than 3 keep their percent untouched here,
    // since `DEFSIZETAR` sets it from the size table. The others are paid in full.
    if (!((u == 1 || u == 2) && fint(src, "DETAIL") != 3)) fput(src, "PR", 100);
  }
}

// ---- PHMPTARIF, PKSGTARIF, FTARIFKSG2 -------------------------------------------------------------

void PHMPTARIF(plat::db::WorkArea& src, int stayType, const TariffFlags& f) {
  // Up to 202212 the price is kept per MO; from 202301 the key carries 0 in its place.
  // `CYEARMONTH` is YYYYMM text, so comparing strings gives the order of the months.
  const int mo = rc::CYEARMONTH < "202301" ? fint(src, "COD_LPU") : 0;
  const TariffRow row =
      seekHmpTar(str(fint(src, "HMP_ID"), 4) + str(mo, 4) + str(stayType, 2), f.date);
  const double tarif = fnum(src, "TARIF");
  const std::string d = "(TARIF=" + fstr(src, "TARIF");
  if (!row.found) {
    err(rc::CYEARMONTH < "202401" ? 1645 : 2034, d + ")");
  } else if (tarif == 0) {
    err(1640, d + std::string(", д.б. "_cp) + money(row.tarif) + ")");
  } else if (plat::roundHalfAway(tarif, 2) != plat::roundHalfAway(row.tarif, 2)) {
    // Both sides are rounded to two decimals before comparing, so a binary remainder in a stored
    // price does not count as a difference.
    err(542, d + std::string(", д.б. "_cp) + money(row.tarif) + ")");
  } else {
    fput(src, "DATE_TAR", row.begin);
    fput(src, "PR", 100);
  }
}

namespace {

// A base-rate row with its start date: `PKSGTARIF` needs `found` and `begin` to report or stamp
// the record, while `FTARIFKSG2` passes on `base` alone.
struct BaseRow {
  bool found = false;
  KsgBase base;
  plat::Date begin;
};
// Finds the base rate of a stay type and speciality valid at the date; speciality 0 is the general
// row. The fields are copied inside the callback, while the area stands on the matching row.
BaseRow seekBase(int stayType, int spec, const plat::Date& date) {
  BaseRow r;
  plat::db::WorkArea* a = chk::refArea("KSG_BS");
  if (!a || a->orderCount() < 1 || date.empty()) return r;
  plat::db::lookupValidAt(*a, 1, str(stayType, 2) + str(spec, 4), date, {"DATE_BEG", "DATE_END"},
                          [&](plat::db::WorkArea& k) {
                            r.found = true;
                            r.base = {fnum(k, "BS"), fnum(k, "NFZ"), fnum(k, "KOEF_PRI")};
                            r.begin = fdate(k, "DATE_BEG");
                          });
  return r;
}

}  // namespace

// Prefers the row of the record's own speciality and falls back to the general row. With neither,
// it returns a default `KsgBase` and reports nothing, so the caller has to cope with that.
KsgBase FTARIFKSG2(plat::db::WorkArea& src, int stayType, const plat::Date& date) {
  BaseRow r = seekBase(stayType, fint(src, "COD_SPEC"), date);
  if (!r.found) r = seekBase(stayType, 0, date);
  return r.base;
}

void PKSGTARIF(plat::db::WorkArea& src, int stayType, const TariffFlags& f) {
  const double tarif = fnum(src, "TARIF");
  const std::string d = "(Tarif=" + money(tarif);
  // A missing base rate is an error when `NVID` is 1, when the bed is marked for payment in
  // `KSG_OPLAT`, or for a dialysis service within a KSG. The opposite case, a rate on an unpaid
  // bed with `NVID` 2, is refused next.
  if (tarif == 0 && (rc::NVID == 1 || fint(src, "KSG_OPLAT") != 0 || f.ldialksg)) {
    err(f.ldialksg ? 1902 : 1793, d + ")");
    return;
  }
  if (tarif != 0 && rc::NVID == 2 && fint(src, "KSG_OPLAT") == 0 && !f.ldialksg) {
    err(1647, d + ")");
    return;
  }
  // A zero that reaches this point is legitimate, so the record is left without a tariff date.
  if (tarif == 0) return;
  // The base rate of a KSG bed is the speciality-0 row; a dialysis service has its own.
  const BaseRow r = seekBase(stayType, f.ldialksg ? fint(src, "COD_SPEC") : 0, f.date);
  if (!r.found) {
    err(635);
  } else if (plat::roundHalfAway(tarif, 2) != plat::roundHalfAway(r.base.bs, 2)) {
    err(f.ldialksg ? 1903 : 1823, d + std::string(", д.б. "_cp) + money(r.base.bs) + ")");
  } else {
    fput(src, "DATE_TAR", r.begin);
    // A dialysis service is paid at 100 percent. The percent of a KSG bed depends on its outcome
    // and length, and `DEFSIZETAR` writes it.
    if (f.ldialksg) fput(src, "PR", 100);
  }
}

// ---- PDOPTARIF -------------------------------------------------------------------------------------

void PDOPTARIF(plat::db::WorkArea& src, const TariffFlags& f) {
  const double dop = fnum(src, "TARIF_DOP");
  const std::string d = "(TARIF_DOP=" + money(dop);
  // The additional tariff belongs to dialysis service records (`DETAIL` 3, `DIAL` 1) given at
  // `USL_OK` 2 or at place 1, and not under `LMTR`. Elsewhere a non-zero value is reported as
  // 1424.
  const bool applies = !rc::LMTR && fint(src, "DETAIL") == 3 && fint(src, "DIAL") == 1 &&
                       (fint(src, "USL_OK") == 2 || fint(src, "PLACE") == 1);
  if (!applies) {
    if (dop != 0) err(1424, d + ")");
    return;
  }
  const TariffRow row = seekDtar(str(fint(src, "COD_LPU"), 4) + str(fint(src, "COD_SPEC"), 4), f.date);
  // Whether a `DTAR` row exists for this MO and speciality decides if the additional tariff is
  // due: a row with no stated value gives 1648, a stated value with no row gives 1649, and neither
  // of them is correct silence.
  if (row.found) {
    if (dop == 0) {
      err(1648);
    } else {
      // The date is stamped before the amounts are compared, so it is also set on a record that
      // then gets 652.
      fput(src, "DATE_TAR_D", row.begin);
      if (plat::roundHalfAway(dop, 2) != plat::roundHalfAway(row.tarif, 2))
        err(652, d + std::string(", д.б. "_cp) + money(row.tarif) + ")");
    }
  } else if (dop != 0) {
    err(1649, d + ")");
  }
}

// ---- DEFSIZETAR, FDEFSIZETAR ------------------------------------------------------------------------

SizeContext& sizeContext() {
  // One instance lives for the whole run and is shared by the functions below. The caller must set
  // it for the current record before `DEFSIZETAR`; with an empty date that function returns 0 at
  // once.
  static SizeContext c;
  return c;
}

namespace {

bool inCodeList(std::string_view list, int code) {
  // A blank item could parse as 0 and match code 0, which is a real value for the interrupt code,
  // hence the second test. An empty list matches nothing.
  for (const std::string& t : plat::tokens(list, ",; "))
    if (int(plat::parseNumber(t)) == code && !plat::alltrim(t).empty()) return true;
  return false;
}

// The first `SZTAR` row of an id valid at the date: {found, DAY1, DAY2, PR}.
struct SizeRow {
  // `day1` and `day2` are inclusive limits of bed days, and a `day2` of 0 means no upper limit.
  // `pr` is the percent of the tariff to pay.
  bool found = false;
  int day1 = 0, day2 = 0, pr = 0;
};
SizeRow sizeRow(int id, const plat::Date& date) {
  SizeRow r;
  plat::db::WorkArea* a = chk::refArea("SZTAR");
  if (!a || a->orderCount() < 1) return r;
  plat::db::PositionGuard guard(*a);
  a->setOrder(1);
  const std::string key = str(id, 2);
  // The loop compares just the first two characters because the id is the leading part of the
  // index key. Rows of the same id follow each other, and the first one valid at the date ends the
  // search.
  for (a->seekKey(key); !a->eof() && a->currentKey(1).compare(0, 2, key) == 0; a->skip()) {
    const plat::Date b = fdate(*a, "DATE_BEG"), e = fdate(*a, "DATE_END");
    if (b > date || (!e.empty() && e < date)) continue;
    r = {true, fint(*a, "DAY1"), fint(*a, "DAY2"), fint(*a, "PR")};
    break;
  }
  return r;
}

// The drug-therapy mode of the record for its group from 2024-04-01 (the group holds
// "{DRUG_MODE}"): the modes its services and criteria have in the grouper table.
int drugModeFromMap(plat::db::WorkArea& src, int ksg, const plat::Date& date) {
  const SizeContext& ctx = sizeContext();
  plat::db::WorkArea* map = chk::refArea("KSG_MAP");
  if (!map || map->orderCount() < 2) return 0;
  std::vector<std::string> services;
  // `CMEDUS_IDSRC`, when filled, takes the place of the record's own service list. The repeat
  // count is cut off, so "a~2_b" gives the codes a and b.
  for (const std::string& item : plat::tokens(rc::CMEDUS_IDSRC.empty() ? ftext(src, "MEDUS_ID")
                                                                       : rc::CMEDUS_IDSRC,
                                              "_ "))
    services.push_back(item.substr(0, item.find('~')));
  // The blank entry, like the one added to the criteria, lets a service be looked up without a
  // criterion and a criterion without a service. The pair of two blanks is skipped in the loop.
  services.push_back("");
  std::string crit = ftext(src, "CRIT_EX");
  std::vector<std::string> criteria;
  // Criteria starting with "fr" or "supt" are not used to find the mode: "sh1_fr05" leaves just
  // sh1.
  const bool dropFr = crit.find("fr") != std::string::npos || crit.find("supt") != std::string::npos;
  for (const std::string& c : plat::tokens(crit, "_, ;"))
    if (!(dropFr && (c.compare(0, 2, "fr") == 0 || c.compare(0, 4, "supt") == 0))) criteria.push_back(c);
  criteria.push_back("");
  auto modeOf = [](const std::vector<std::pair<std::string, int>>& l, const std::string& c) {
    for (const auto& [code, m] : l)
      if (code == c) return m;
    return 0;
  };
  const int critWidth = map->field(map->fieldPos("CRIT_EX")).width;
  bool any1 = false, any3 = false, any2 = false;
  const int usl = fint(src, "USL_OK");
  for (const std::string& s : services) {
    for (const std::string& c : criteria) {
      if (s.empty() && c.empty()) continue;
      // The widths must match the second order of `KSG_MAP`; the criterion width is taken from the
      // table itself, so a wider field there needs no change here.
      const std::string key = str(usl, 1) + str(ksg, 3) + plat::padr(s, 16) + plat::padr(c, critWidth);
      if (!plat::db::lookupValidAt(*map, 2, key, date, {"DATE_BEG", "DATE_END"})) continue;
      // The service decides the mode, and the criterion is consulted when the service has none.
      // Pairs that the grouper table does not hold for this group at the date were skipped above
      // and contribute nothing.
      int m = !s.empty() ? modeOf(ctx.serviceModes, s) : 0;
      if (m == 0 && !c.empty()) m = modeOf(ctx.criterionModes, c);
      any1 |= m == 1;
      any3 |= m == 3;
      any2 |= m == 2;
      if (m == 1) break;
    }
  }
  // When several pairs disagree, mode 1 wins, then 3, then 2; pairs giving 2 and 3 yield 3. That
  // ranking is why the loop may stop trying criteria once it meets a 1.
  return any1 ? 1 : any3 ? 3 : any2 ? 2 : 0;
}

}  // namespace

// Collects every combination that suits the outcome, the bed days and the extra conditions,
// without choosing between them: `DEFSIZETAR` accepts a single match and reports none or several.
// Entries before `first` are already known not to match the outcome.
SizeFit FDEFSIZETAR(plat::db::WorkArea& src, int mode, int ksg,
                    const std::vector<SizeCombination>& list, size_t first, int result,
                    int interrupt, int bedDays, int payFlag, long /*recno*/) {
  SizeFit fit;
  const plat::Date date = sizeContext().date;
  // Before 2024-04-01 the mode is taken as stated in the record. From that date it is derived, and
  // stays 0 for a group whose parameters do not mention it.
  if (date < plat::Date::fromYmd(2024, 4, 1)) {
    fit.drugMode = fint(src, "DRUG_MODE");
  } else {
    const KsgGroup g = seekKsgGroup(ftext(src, "PURPOSE"), ksg, date);
    fit.drugMode = g.param.find("{DRUG_MODE}") != std::string::npos ? drugModeFromMap(src, ksg, date) : 0;
  }
  // The payment flag counts just for result 0. With another result it is 0, so a combination that
  // has a `{KSG_OPLAT` condition, which expects 1 or 2, cannot fit.
  fit.payFlag = result == 0 ? (mode == 1 ? fint(src, "KSG_OPLAT") : payFlag) : 0;
  const std::string crit = ftext(src, "CRIT_EX");
  const bool hasSh9003 = crit.find("sh9003") != std::string::npos;
  for (size_t i = first; i < list.size(); ++i) {
    const SizeCombination& c = list[i];
    if (!inCodeList(c.results, result) || !inCodeList(c.interrupts, interrupt)) continue;
    const SizeRow sr = sizeRow(c.sizeId, date);
    // With `DAY1` 4 and `DAY2` 10, stays of 4 to 10 days fit while 3 and 11 do not; with `DAY2` 0,
    // every stay from 4 days up fits.
    if (!sr.found || sr.day1 > bedDays || (sr.day2 != 0 && bedDays > sr.day2)) continue;
    bool fits = true;
    if (!c.param.empty()) {
      bool found = false;
      const std::string dm = chk::paramItem(c.param, "{DRUG_MODE", &found);
      if (found && int(plat::parseNumber(dm)) != fit.drugMode) fits = false;
      const std::string ko = chk::paramItem(c.param, "{KSG_OPLAT", &found);
      if (found && fit.payFlag != (plat::alltrim(ko) == "1" ? 1 : 2)) fits = false;
      // This search catches both marks: `{sh9003}` demands the criterion in `CRIT_EX`, and
      // `{-sh9003}` demands its absence.
      if (c.param.find("sh9003}") != std::string::npos) {
        const bool need = c.param.find("{sh9003}") != std::string::npos && hasSh9003;
        const bool refuse = c.param.find("{-sh9003}") != std::string::npos && !hasSh9003;
        if (!need && !refuse) fits = false;
      }
    }
    if (!fits) continue;
    // `ids` and `percents` are filled in step, so the same index in both describes one match.
    fit.ids.push_back(c.sizeId);
    fit.percents.push_back(sr.pr);
    fit.idsText += (fit.idsText.empty() ? "" : std::string(" или "_cp)) + str(c.sizeId, 2);
  }
  return fit;
}

// Finds the tariff size for the outcome and length of a stay and returns its percent. It returns 0
// when the record is not sized or when an error was reported, and then writes nothing. A match
// stores `SIZETAR_ID` in every mode, but the percent goes into `PR` in mode 1 alone.
int DEFSIZETAR(plat::db::WorkArea& src, int mode, int ksg, int interrupt, int result, int stayType,
               int bedDays, int payFlag, long recno) {
  const SizeContext& ctx = sizeContext();
  const int model = fint(src, "MODEL_ID");
  if ((model >= 1 && model <= 9) || ctx.date.empty() || stayType == 0) return 0;
  // Mode 1 works on the record's own price, so the tariff has to be in place before this call.
  if (mode == 1 && (fnum(src, "TARIF") == 0 || ctx.lhmp)) return 0;
  if (fint(src, "DETAIL") == 3) return 0;
  if (mode == 1) {
    // A KSG bed of a stay of several KSG beds is sized on the days of its whole case, except in
    // a day stay at place 6.
    const bool ownDays = fint(src, "PLACE") == 6 || !ctx.lksg || ctx.stayKsgBeds <= 1;
    bedDays = ownDays ? fint(src, "BED_STAT") : ctx.caseBedDays;
    // In mode 1 the bed days and payment flag passed by the caller are replaced with the record's
    // own data or the context's.
    payFlag = fint(src, "KSG_OPLAT");
  }
  const bool ksgSearch = ctx.lksg || mode == 3 || mode == 4;
  const int usl = fint(src, "USL_OK");
  // For these KSG stays, result 9 without an interrupt code is looked up as result 1. The change
  // comes before the search and the message text, so errors show `Rslt` 1 as well.
  if (rc::NVID == 2 && ksgSearch && result == 9 && interrupt == 0 &&
      ((usl == 1 && ctx.date >= plat::Date::fromYmd(2022, 11, 1)) ||
       (usl == 2 && ctx.date >= plat::Date::fromYmd(2025, 4, 1))))
    result = 1;
  const int overBase = fint(src, "OVER_BASE");
  const int errCode = mode == 1 ? 616 : mode == 2 ? 2106 : mode == 3 ? 2173 : 2174;
  const std::string lead = (mode == 3 || mode == 4)
                               ? std::string("запись койки #"_cp) + std::to_string(recno) + " " +
                                     plat::rtrim(ftext(src, "GUID1")) + ", "
                               : std::string();
  const std::string rc2 = "Rslt=" + str(result, 2) + ", Cod_Prer=" + str(interrupt, 2);

  // Passes over the combinations: the group's own, then those of any group.
  std::vector<SizeCombination> list;
  bool ksgPass = false;
  plat::db::WorkArea* cmb = chk::refArea("SIZECMB");
  if (cmb && cmb->orderCount() >= 1) {
    plat::db::PositionGuard guard(*cmb);
    cmb->setOrder(1);
    // Combinations of the group itself shut out the general ones: group 0 is read when the first
    // pass found no valid row, and the two sets are not mixed. A search outside KSG starts
    // directly with group 0.
    for (int pass = ksgSearch ? 0 : 1; pass < 2 && list.empty(); ++pass) {
      // `OVER_BASE` 0, stay type 1 and group 45 give the key " 0 1 45", and the general pass gives
      // " 0 1  0".
      const std::string key = str(overBase, 2) + str(stayType, 2) + str(pass == 0 ? ksg : 0, 3);
      for (cmb->seekKey(key); !cmb->eof() && cmb->currentKey(1) == key; cmb->skip()) {
        const plat::Date b = fdate(*cmb, "DATE_BEG"), e = fdate(*cmb, "DATE_END");
        if (b > ctx.date || (!e.empty() && e < ctx.date)) continue;
        list.push_back({plat::alltrim(ftext(*cmb, "RSLT")), plat::alltrim(ftext(*cmb, "COD_PRER")),
                        fint(*cmb, "SIZETAR_ID"), plat::alltrim(ftext(*cmb, "PARAM_EX"))});
      }
      ksgPass = pass == 0 && !list.empty();
    }
  }
  const std::string ksgPart = ksgPass     ? ", Ksg=" + str(ksg, 3)
                              : ksgSearch ? " (Ksg=" + plat::alltrim(str(ksg, 3)) + ")"
                                          : ", Over_Base=" + fstr(src, "OVER_BASE");
  if (list.empty()) {
    err(errCode, lead + rc2 + ", Stac_Id=" + str(stayType, 1) + ", Ksg=" + str(0, 3) +
                     ", Over_Base=" + fstr(src, "OVER_BASE") + ", Date_End=" + ctx.date.dtoc());
    return 0;
  }
  // The list size serves as "not found". Testing the outcome first lets an unknown pair of result
  // and interrupt be reported apart from a failure on days or parameters.
  size_t first = list.size();
  for (size_t i = 0; i < list.size(); ++i)
    if (inCodeList(list[i].results, result) && inCodeList(list[i].interrupts, interrupt)) {
      first = i;
      break;
    }
  if (first == list.size()) {
    err(errCode, lead + rc2 + ksgPart);
    return 0;
  }
  const SizeFit fit =
      FDEFSIZETAR(src, mode, ksg, list, first, result, interrupt, bedDays, payFlag, recno);
  // Several matches are refused even if their percents agree, because `SIZETAR_ID` needs one
  // definite id.
  if (fit.ids.size() > 1) {
    err(errCode, lead + std::string("неоднозначный выбор кода размера тарифа ("_cp) + std::string("SizeTar_Id м.б. "_cp) +
                     fit.idsText + ", " + rc2 + ksgPart + ")");
    return 0;
  }
  if (fit.ids.empty()) {
    err(errCode, lead + std::string("не удалось определить код размера тарифа ("_cp) + rc2 + ksgPart +
                     ", Bed=" + str(bedDays, 6) + ", Drug_Mode=" + str(fit.drugMode, 1) +
                     ", Ksg_Oplat=" + str(fit.payFlag, 1) + ", Crit_Ex=" +
                     plat::rtrim(ftext(src, "CRIT_EX")) + ", Medus_Id=" +
                     plat::rtrim(ftext(src, "MEDUS_ID")) + ")");
    return 0;
  }
  const int percent = fit.percents.front();
  fput(src, "SIZETAR_ID", fit.ids.front());
  if (mode == 1) {
    fput(src, "PR", percent);
    // The other unpriced KSG beds of the same case take the percent; before 202211 the case's
    // dialysis services note it in their parameter field.
    const int stay = fint(src, "ID_GOSPIT"), cas = fint(src, "ID_SLUCH");
    // A stay or case number of 0 means the record has no siblings, and `stayRecords` must not be
    // called with stay 0.
    if (ctx.lksg && stay != 0 && cas != 0) {
      plat::db::PositionGuard guard(src);
      const long self = src.recNo();
      // The record numbers are gathered before the loop, so writing to the beds cannot disturb the
      // walk; the guard then returns the area to the bed being sized.
      for (uint32_t rn : stayRecords(src, stay, cas)) {
        if (long(rn) == self) continue;
        src.goTo(rn);
        if (fint(src, "DETAIL") == 3) {
          if (rc::CYEARMONTH < "202211") fput(src, "SPEC1_FLD", "{PR=" + std::to_string(percent) + "}");
        } else if (fint(src, "KSG") != 0 && fnum(src, "TARIF") == 0) {
          // A sibling bed that has its own price is skipped, as it gets its percent from its own
          // call.
          fput(src, "PR", percent);
        }
      }
    }
  }
  return percent;
}

}  // namespace pay
