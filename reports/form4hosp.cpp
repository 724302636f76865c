// reports/form4hosp.cpp: the hospital kind of form 4: the hospital measures of a row, the 24-hour,
// reanimation, day and dialysis lists, their tables and footer, and the five sub-report texts.
#include <algorithm>

#include "framework/viewer.hpp"
#include "platform/console/console.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "reports/dispatch.hpp"
#include "reports/form4names.hpp"
#include "reports/form4rows.hpp"
#include "reports/shared.hpp"
#include "startup/globals.hpp"

namespace rp::f4 {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }
db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }

// The specialities left out of the hospital sections from 2014 (an exception list).
constexpr std::string_view kListSkipped = "F4SKIPDOC";

struct Hosp {
  double count = 0, bedDays = 0, serviceDays = 0, statCount = 0, statBeds = 0, sum = 0, indexed = 0,
         careDays = 0, careSum = 0, careIndexed = 0, serviceSum = 0, tariffs = 0;
  int dialKind = 0;
};

Hosp hospMeasures(const Run& r, const std::string& sx, const rc::VolumeCount& vc) {
  Hosp h;
  const int detail = vi("DETAIL"), paid = r.a.vidtar, sign = r.sign, subset = r.a.vidstac;
  const bool mes0 = vi("MES_ID") == 0;
  const bool volume = vc.counts && (paid != 1 || mes0) && (paid != 4 || mes0);
  db::WorkArea& ved = area("VED");
  if (paid == 6 || paid == 8 || paid == 2) return h;
  if (volume) {
    h.count = (detail != 3 ? m("VED", "VISIT", sx) : 0) * sign;
    h.bedDays = (detail != 3 ? m("VED", "BED_DAY", sx) : 0) * sign;
    if (paid == 1) h.serviceDays = (detail == 3 ? m("VED", "BED_DAY", sx) : 0) * sign;
    h.statCount = m("VED", "VISIT_STAT", sx) * sign;
    h.statBeds = m("VED", "BED_STAT", sx) * sign;
  }
  if (volume || paid == 4 || paid == 7) h.sum = m("VED", "SUMMA", sx) * sign;
  if (vc.asCase) {
    h.careDays = m("VED", "BED_CARE", sx) * sign;
    if (sx.empty()) {
      h.careSum = measure("VED", "SUMMA_CARE");
      h.careIndexed = measure("VED", "SUM_CARE_K");
    }
  }
  const bool aboveBase = vi("OVER_BASE") != 0 && detail != 3;
  if (subset == 3 && !aboveBase) {
    h.sum = h.indexed = vc.counts ? m("VED", "SUM_DOP", sx) * sign : 0;
  } else if (vc.counts) {
    h.indexed = m("VED", "SUM_K", sx) * sign;
    auto both = [&](double v) {
      h.sum += v * sign;
      h.indexed += v * sign;
    };
    if (paid == 3 || paid == 5) both(m("VED", "SUMMA_TF", sx));
    if (paid == 4 || paid == 5) both(m("VED", "SUM_SNGL", sx));
    if (paid == 7) both(m("VED", "SUM_B", sx));
    if (subset == 0 && !ved.get("DATE_TAR_D").date().empty()) both(m("VED", "SUM_DOP", sx));
  }
  if (r.addFin) {
    h.tariffs = (m("VED", "TAR1_S", sx) + m("VED", "TAR2_S", sx)) * sign;
    h.sum += h.tariffs;
    h.indexed += h.tariffs;
  }
  h.serviceSum = detail == 3 ? m("VED", "SUM_K", sx) * sign : 0;
  const std::string u = plat::rtrim(vtext("VED", "PURPOSE"));
  if (!r.dialysis && subset != 3 && u == S("Д"_cp) && vi("KSG_SLUCH") == 0 && vi("HMP_ID") == 0 && docHas("DIAL"))
    h.dialKind = docHas("DIAL=1") ? 1 : 2;
  return h;
}

bool hospAccepted(const Run& r, const Hosp& h) {
  if (r.year >= 2014 && rc::inExceptionList(kListSkipped, vi("NPPDOCTOR"), plat::Date::fromYmd(r.year, r.month, 1)))
    return false;
  if (h.statBeds != 0 || h.careDays != 0 || h.serviceDays != 0) return true;
  return (r.a.vidtar == 4 || r.a.vidtar == 7) && h.indexed != 0;
}

bool aboveBaseRow() {
  return (vi("OVER_BASE") >= 2 && vi("DETAIL") != 3) || vi("FIN_SRC") == 3;
}

// The KPG row of a KSG row under grouping 5 (the same key but the KPG's caption).
std::vector<std::pair<int, Value>> kpgKey(const Run& r, const std::vector<std::pair<int, Value>>& key) {
  const std::string name = key[0].second.text();
  const int kpg = int(plat::parseNumber(plat::substr(name, 1, 3)));
  const int ym = int(plat::parseNumber(r.yearMonth));
  std::vector<std::pair<int, Value>> k = key;
  k[0].second = Value(rc::FSEEKKSG(vtext("VED", "PURPOSE"), kpg, 0, plat::Date::fromYmd(ym / 100, ym % 100, 1), 1));
  return k;
}
bool hasKsgPart(const Run& r, const std::vector<std::pair<int, Value>>& key) {
  return r.a.profil == 5 && !plat::alltrim(plat::substr(key[0].second.text(), 5, 6)).empty();
}

}  // namespace

void hospitalRow(Run& r, const std::string& sx, const rc::VolumeCount& vc) {
  if (vi("MES_ID") != 0 && vi("BED_CARE") == 0 && vi("BED_CARE1") == 0 && r.a.vidtar == 1) return;
  const Hosp h = hospMeasures(r, sx, vc);
  if (!hospAccepted(r, h)) return;
  const int g = r.a.profil, place = vi("PLACE");
  const bool dialArg = h.dialKind != 0 ? true : r.dialysis;
  const std::string name = FDOCNAME(g, "VED", false, r.a.vidlongR < 12, r.yearMonth, dialArg);
  std::vector<std::pair<int, Value>> key = {{1, Value(name)}, {2, FTYPED(g, "VED", r.dialysis)},
                                            {3, Value(double(percent(r, false)))}};
  const std::string u = plat::rtrim(vtext("VED", "PURPOSE"));
  const bool K = u == S("К"_cp);
  auto feedBoth = [&](Rows& list, size_t cells, std::vector<std::pair<int, Value>> k,
                      const std::function<void(fw::ReportRow&)>& feed) {
    feed(row(list, cells, k));
    if (hasKsgPart(r, k)) feed(row(list, cells, kpgKey(r, k)));
  };
  if (K && (place == 5 || place == 15 || place == 9)) {
    const int k = place == 9 ? 11 : 0;
    auto key24 = key;
    key24.push_back({42, Value(double(vi("PRIZN_ZS")))});
    feedBoth(r.list1, 43, key24, [&](fw::ReportRow& w) {
      add(w, 4 + k, h.count);
      add(w, 5 + k, h.statBeds);
      add(w, 6 + k, h.sum);
      add(w, 7 + k, h.indexed);
      if (k == 0) {
        add(w, 8, h.serviceDays);
        add(w, 9, h.serviceSum);
      }
      add(w, 23, h.count);
      add(w, 24, h.statBeds);
      add(w, 25, h.sum);
      add(w, 26, h.indexed);
      add(w, 31, h.careDays);
      add(w, 32, h.careSum);
      add(w, 33, h.careIndexed);
      add(w, 36, h.sum + h.careSum);
      add(w, 37, h.indexed + h.careIndexed);
      if (r.addFin) {
        add(w, 38, h.tariffs);
        if (aboveBaseRow()) {
          add(w, 39, h.count);
          add(w, 40, h.statBeds);
          add(w, 41, h.indexed);
        }
      }
    });
    if (place == 9) r.secondGroup = true;
    else r.firstGroup = true;
    if (h.careIndexed != 0) r.careFlag = true;
    r.treated += h.count;
  } else if (K && (place == 4 || place == 14)) {
    feedBoth(r.list2, 22, key, [&](fw::ReportRow& w) {
      add(w, 4, h.bedDays);
      add(w, 5, h.count);
      add(w, 6, h.sum);
      add(w, 7, h.indexed);
      add(w, 8, h.serviceDays);
      add(w, 9, h.serviceSum);
      add(w, 15, h.statCount);
      add(w, 16, h.statBeds);
      if (r.addFin) {
        add(w, 17, h.tariffs);
        if (aboveBaseRow()) {
          add(w, 18, h.bedDays);
          add(w, 19, h.count);
          add(w, 20, h.indexed);
          add(w, 21, h.statCount);
          add(w, 22, h.statBeds);
        }
      }
    });
    r.bedDayCounter += h.count;
  } else if (u == S("Д"_cp)) {
    if (vi("KSG_SLUCH") == 0 && vi("HMP_ID") == 0 && docHas("DIAL")) {
      auto dk = key;
      dk.push_back({9, Value(0.0)});
      auto feedDial = [&](fw::ReportRow& w) {
        add(w, 4, h.bedDays);
        add(w, 5, h.serviceDays);
        double s = h.serviceSum;
        if ((r.a.vidstac == 0 || r.a.vidstac == 3) && !area("VED").get("DATE_TAR_D").date().empty())
          s += m("VED", "SUM_DOP", sx) * r.sign;
        add(w, 6, s);
        return s;
      };
      const double s = feedDial(row(r.dial2, 9, dk));
      r.nsum1 = plat::text::FROUND_(r.nsum1 + s, 2);
      r.nsum2 = plat::text::FROUND_(r.nsum2 + s, 2);
      if (vi("DETAIL") == 3 && h.dialKind == 1) {
        const std::string plain = FDOCNAME(g, "VED", false, r.a.vidlongR < 12, r.yearMonth, false);
        feedDial(row(r.dial2, 9, {{1, Value(plain)}, key[1], key[2], {9, Value(3.0)}}));
      }
      return;
    }
    feedBoth(r.list3, 17, key, [&](fw::ReportRow& w) {
      add(w, 4, h.bedDays);
      add(w, 5, h.statBeds);
      add(w, 6, h.sum);
      add(w, 7, h.indexed);
      if (r.a.vidstac == 3) r.bedDayCounter += h.serviceDays;
      else add(w, 8, h.serviceDays);
      add(w, 9, h.serviceSum);
      const int over = vi("OVER_BASE");
      if (r.addFin && ((over == 4 && vi("DETAIL") != 3) || over == 10 || over == 12)) {
        add(w, 15, h.bedDays);
        add(w, 16, h.statBeds);
        add(w, 17, h.indexed);
      }
    });
    r.bedDayCounter += h.count;
  } else {
    return;
  }
  // The footer's sums take every own entry of the lists.
  r.nsum1 = plat::text::FROUND_(r.nsum1 + h.sum, 2);
  r.nsum2 = plat::text::FROUND_(r.nsum2 + h.indexed, 2);
}

// ---- printing --------------------------------------------------------------------------------------

namespace {

fw::ReportColumn typeCol(int g) {
  fw::ReportColumn c = C(S("Тип"_cp), 3);
  if (g == 2 || g == 4 || g == 5) c.total = c.dropWhenEmpty = true;
  return c;
}
fw::ReportColumn pctCol(int g) {
  fw::ReportColumn c = C(" %", 3);
  if (g != 0) c.total = c.dropWhenEmpty = true;
  return c;
}
fw::ReportColumn tariffCol(int year) {
  if (year <= 2015) return N(S("В т.ч. сумма|по доп.тар.|за счет НСЗ|на лек.обес."_cp), 12, 2);
  if (year <= 2023) return N(S("В т.ч. сумма|по доп.тар.|в КС из|средств|МБТ|субъекта"_cp), 10, 2);
  return N(S("В т.ч. сумма|по доп.тар.|в КС из|средств|МБТ ФФОМС|на индик."_cp), 10, 2);
}

std::vector<std::string> footer(const Run& r) {
  auto money = [](double v) { return plat::formatNumber(v, 15, 2); };
  std::vector<std::string> f = {"  ", S("-------------ВСЕГО по стационару------------"_cp)};
  if (r.year < 2011)
    f.push_back(S("Кол-во пролеченных(койко-дней) - "_cp) + plat::alltrim(plat::formatNumber(r.treated, 12, 0)) +
                " ( " + plat::alltrim(plat::formatNumber(r.bedDayCounter, 12, 0)) + " )");
  f.push_back(S("Сумма б/инд                 - "_cp) + money(r.nsum1));
  f.push_back(S("Сумма с/инд                 - "_cp) + money(r.nsum2));
  return f;
}
void PFOOTTAB(fw::ReportRecord& text, const std::vector<std::string>& foot) {
  for (const std::string& l : foot) text.lines.push_back(l);
}

// Lays a table into `text` (not the form's own text); → whether it was written.
bool tableInto(Run& r, fw::ReportRecord& text, const std::string& title, std::vector<fw::HeadingGroup> upper,
               std::vector<fw::HeadingGroup> lower, std::vector<fw::ReportColumn> cols, Rows& rows) {
  if (rows.empty()) return false;
  for (fw::ReportRow& w : rows) w.resize(cols.size());
  const fw::ReportRecord rec = fw::MYGENER1(title, std::move(upper), std::move(lower), std::move(cols), rows, "", true, false);
  fw::FAADDTEXT(text, rec);
  r.nlenline = std::max(r.nlenline, rec.lineWidth());
  return true;
}

void noData(fw::ReportRecord& text, const std::string& caption, bool trailingBlank = false) {
  text.lines.push_back(" ");
  text.lines.push_back(caption);
  text.lines.push_back(S("Нет данных за выбранный период"_cp) + (trailingBlank ? " " : ""));
}

Rows merged(const Run& r, const std::function<bool(const fw::ReportRow&)>& take) {
  static const int mask[] = {4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 23, 24, 25, 26, 31, 32, 33, 36, 37, 38, 39, 40, 41};
  Rows out;
  for (const fw::ReportRow& src : r.list1) {
    if (!take(src)) continue;
    std::vector<std::pair<int, Value>> key = {{1, src[0]}, {2, src[1]}};
    if (r.a.profil == 0) key.push_back({3, src[2]});
    const size_t before = out.size();
    fw::ReportRow& w = row(out, 43, key);
    if (out.size() != before) {
      w[2] = src[2];
      plat::con::console().writeLine(plat::substr(src[0].text(), 1, 48));
    }
    for (int c : mask) add(w, c, at(src, c));
  }
  return out;
}

void STACKS(Run& r, fw::ReportRecord* texts, const std::string& caption) {
  const bool both = r.firstGroup && r.secondGroup;
  for (fw::ReportRow& w : r.list1) {
    if (!r.careFlag) w[35] = w[36] = Value(0.0);
    if (!both)
      for (int c = 23; c <= 30; ++c) w[size_t(c - 1)] = Value(0.0);
    if (!r.bothSums)
      for (int c : {6, 17, 25, 32, 36}) w[size_t(c - 1)] = Value(0.0);
  }
  const std::string sumH = S("Сумма"_cp);
  const std::string perTreated = S("Ст-ть 1|пролеч."_cp), perDay = S("Ст-ть 1|к/дня|(стат)"_cp);
  const bool bs = r.bothSums;
  auto cols = [&]() {
    const int g = r.a.profil;
    std::vector<fw::ReportColumn> c = {C(caption, both ? 20 : 40), typeCol(g), pctCol(g),
                                       N(S("Кол-во"_cp), 6, 0), N(S("К/дни|(стат)"_cp), 6, 0),
                                       N(bs ? S("б/инд"_cp) : sumH, 5, 2), N(bs ? S("с/инд"_cp) : sumH, 5, 2),
                                       N(bs ? S("кол-во"_cp) : S("Кол-во"_cp), 6, 0), N(S("сумма"_cp), 5, 2),
                                       R(bs ? S("б/инд"_cp) : perTreated, 7, 6, 4), R(bs ? S("с/инд"_cp) : perTreated, 7, 7, 4),
                                       R(bs ? S("б/инд"_cp) : perDay, 7, 6, 5), R(bs ? S("с/инд"_cp) : perDay, 7, 7, 5),
                                       R(S("Ст-ть 1|услуги|диализа"_cp), 8, 9, 8)};
    for (int k : {0, 8}) {
      c.push_back(N(S("Кол-во"_cp), 6, 0));
      c.push_back(N(S("К/дни|(стат)"_cp), 6, 0));
      c.push_back(N(bs ? S("б/инд"_cp) : sumH, 5, 2));
      c.push_back(N(bs ? S("с/инд"_cp) : sumH, 5, 2));
      c.push_back(R(bs ? S("б/инд"_cp) : perTreated, 7, 17 + k, 15 + k));
      c.push_back(R(bs ? S("с/инд"_cp) : perTreated, 7, 18 + k, 15 + k));
      c.push_back(R(bs ? S("б/инд"_cp) : perDay, 7, 17 + k, 16 + k));
      c.push_back(R(bs ? S("с/инд"_cp) : perDay, 7, 18 + k, 16 + k));
    }
    c.push_back(N(S("К/дни"_cp), 5, 0));
    c.push_back(N(bs ? S("б/инд"_cp) : sumH, 5, 2));
    c.push_back(N(bs ? S("с/инд"_cp) : sumH, 5, 2));
    c.push_back(R(bs ? S("б/инд"_cp) : S("Ст-ть 1|к/дня"_cp), 7, 32, 31));
    c.push_back(R(bs ? S("с/инд"_cp) : S("Ст-ть 1|к/дня"_cp), 7, 33, 31));
    c.push_back(N(bs ? S("б/инд"_cp) : sumH, 6, 2));
    c.push_back(N(bs ? S("с/инд"_cp) : sumH, 6, 2));
    c.push_back(tariffCol(r.year));
    c.push_back(N(S("Кол-во"_cp), 6, 0));
    c.push_back(N(S("К/дни|(стат)"_cp), 6, 0));
    c.push_back(N(S("Cумма"_cp), 8, 2));
    return c;
  };
  std::vector<fw::HeadingGroup> upper = {{S("Пролеченные"_cp), {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
                                         {S("Пролеченные с/реан."_cp), {15, 16, 17, 18, 19, 20, 21, 22}},
                                         {S("Всего по пролеченным"_cp), {23, 24, 25, 26, 27, 28, 29, 30}},
                                         {S("По уходу"_cp), {31, 32, 33, 34, 35}},
                                         {S("Итого"_cp), {36, 37}},
                                         {S("В т.ч.|из средств|МБТ субъекта|сверх БП ОМС"_cp), {39, 40, 41}}};
  std::vector<fw::HeadingGroup> lower = {{S("В т.ч. за услуги|диализа"_cp), {8, 9}}};
  if (bs) {
    lower = {{sumH, {6, 7}}, {S("В т.ч. за услуги|диализа"_cp), {8, 9}}, {perTreated, {10, 11}}, {perDay, {12, 13}}};
    for (int k : {0, 8}) {
      lower.push_back({sumH, {17 + k, 18 + k}});
      lower.push_back({perTreated, {19 + k, 20 + k}});
      lower.push_back({perDay, {21 + k, 22 + k}});
    }
    lower.push_back({sumH, {32, 33}});
    lower.push_back({S("Ст-ть 1|к/дня"_cp), {34, 35}});
  }
  const std::string titles[3] = {S(" |Круглосуточный стационар"_cp), S(" |КС по незакончившим курс лечения"_cp),
                                 S(" |КС по краткосрочной госпитализации (оплата законченного случая в размере 10% и 40% от тарифа)"_cp)};
  for (int t = 0; t < 3; ++t) {
    Rows rows = merged(r, [&](const fw::ReportRow& w) {
      if (t == 0) return true;
      if (r.a.profil != 0 || at(w, 3) == 100) return false;
      return at(w, 42) == (t == 1 ? 0 : 1);
    });
    for (fw::ReportRow& w : rows) {
      w[9] = Value(ratio(at(w, 6), at(w, 4)));
      w[10] = Value(ratio(at(w, 7), at(w, 4)));
      w[11] = Value(ratio(at(w, 6), at(w, 5)));
      w[12] = Value(ratio(at(w, 7), at(w, 5)));
      w[13] = Value(ratio(at(w, 9), at(w, 8)));
      for (int k : {0, 8}) {
        w[size_t(18 + k)] = Value(ratio(at(w, 17 + k), at(w, 15 + k)));
        w[size_t(19 + k)] = Value(ratio(at(w, 18 + k), at(w, 15 + k)));
        w[size_t(20 + k)] = Value(ratio(at(w, 17 + k), at(w, 16 + k)));
        w[size_t(21 + k)] = Value(ratio(at(w, 18 + k), at(w, 16 + k)));
      }
      w[33] = Value(ratio(at(w, 32), at(w, 31)));
      w[34] = Value(ratio(at(w, 33), at(w, 31)));
    }
    sortRows(rows, r.a.profil == 2);
    std::vector<fw::ReportColumn> c = cols();
    if (r.a.profil == 4 || r.a.profil == 5) PNAMEKPG(rows, c, r.a.profil);
    if (tableInto(r, texts[t], titles[t], upper, lower, c, rows)) PFOOTTAB(texts[t], footer(r));
    else noData(texts[t], titles[t].substr(2));
  }
}

void STACREAN(Run& r, fw::ReportRecord& text, const std::string& caption) {
  Rows rows = r.list2;
  const bool bs = r.bothSums;
  for (fw::ReportRow& w : rows) {
    if (!bs) w[5] = Value(0.0);
    w[9] = Value(ratio(at(w, 6), at(w, 4)));
    w[10] = Value(ratio(at(w, 7), at(w, 4)));
    w[11] = Value(ratio(at(w, 6), at(w, 5)));
    w[12] = Value(ratio(at(w, 7), at(w, 5)));
    w[13] = Value(ratio(at(w, 9), at(w, 8)));
  }
  sortRows(rows, r.a.profil == 2);
  const int g = r.a.profil;
  const std::string perTreated = S("Ст-ть 1|пролеч."_cp), perDay = S("Ст-ть 1|к/дня"_cp);
  std::vector<fw::ReportColumn> c = {C(caption, 40), typeCol(g), pctCol(g), N(S("Кол-во"_cp), 7, 0),
                                     N(S("К/дни"_cp), 6, 0)};
  if (bs) {
    c.push_back(N(S("б/инд"_cp), 5, 2));
    c.push_back(N(S("с/инд"_cp), 5, 2));
  } else {
    c.push_back(N(S("Сумма"_cp), 6, 2));
    c.push_back(N(S("Сумма"_cp), 6, 2));
  }
  c.push_back(N(S("кол-во"_cp), 6, 0));
  c.push_back(N(S("сумма"_cp), 5, 2));
  c.push_back(R(bs ? S("б/инд"_cp) : perTreated, 7, 6, 4));
  c.push_back(R(bs ? S("с/инд"_cp) : perTreated, 7, 7, 4));
  c.push_back(R(bs ? S("б/инд"_cp) : perDay, 7, 6, 5));
  c.push_back(R(bs ? S("с/инд"_cp) : perDay, 7, 7, 5));
  c.push_back(R(S("Ст-ть 1|услуги|диализа"_cp), 7, 9, 8));
  c.push_back(N(S("Кол-во|(стат)"_cp), 7, 0));
  c.push_back(N(S("К/дни|(стат)"_cp), 6, 0));
  c.push_back(tariffCol(r.year));
  c.push_back(N(S("Кол-во"_cp), 7, 0));
  c.push_back(N(S("К/дни"_cp), 6, 0));
  c.push_back(N(S("Cумма"_cp), 8, 2));
  c.push_back(N(S("Кол-во|(стат)"_cp), 7, 0));
  c.push_back(N(S("К/дни|(стат)"_cp), 6, 0));
  std::vector<fw::HeadingGroup> upper = {{S("В т.ч.|из средств|МБТ субъекта|сверх БП ОМС"_cp), {18, 19, 20, 21, 22}},
                                         {S("В т.ч.|за услуги|диализа"_cp), {8, 9}}};
  if (bs) {
    upper.push_back({S("Сумма"_cp), {6, 7}});
    upper.push_back({perTreated, {10, 11}});
    upper.push_back({perDay, {12, 13}});
  }
  if (r.a.profil == 4 || r.a.profil == 5) PNAMEKPG(rows, c, r.a.profil);
  if (tableInto(r, text, S(" |Реанимация"_cp), upper, {}, c, rows)) PFOOTTAB(text, footer(r));
  else noData(text, S("Реанимация"_cp), true);
}

void STACDS(Run& r, fw::ReportRecord& text, const std::string& caption) {
  Rows rows = r.list3;
  const bool bs = r.bothSums;
  double t4 = 0, t8 = 0;
  for (fw::ReportRow& w : rows) {
    if (!bs) w[5] = Value(0.0);
    if (at(w, 4) != 0) {
      w[9] = Value(ratio(at(w, 6), at(w, 4)));
      w[10] = Value(ratio(at(w, 7), at(w, 4)));
    }
    if (at(w, 5) != 0) {
      w[11] = Value(ratio(at(w, 6), at(w, 5)));
      w[12] = Value(ratio(at(w, 7), at(w, 5)));
    }
    if (at(w, 8) != 0) {
      w[13] = Value(ratio(at(w, 9), at(w, 8)));
      if (at(w, 4) == 0) {
        w[11] = Value(ratio(at(w, 6), at(w, 8)));
        w[12] = Value(ratio(at(w, 7), at(w, 8)));
      }
    }
    t4 += at(w, 4);
    t8 += at(w, 8);
  }
  sortRows(rows, r.a.profil == 2);
  const int g = r.a.profil;
  std::vector<fw::ReportColumn> c = {C(caption, 40), typeCol(g), pctCol(g), N(S("Кол-во"_cp), 7, 0),
                                     N(S("К/дни|(стат)"_cp), 6, 0), N(bs ? S("б/инд"_cp) : S("Сумма"_cp), 5, 2),
                                     N(bs ? S("с/инд"_cp) : S("Сумма"_cp), 5, 2), N(S("Кол-во"_cp), 7, 0),
                                     N(S("Сумма"_cp), 5, 2)};
  if (t4 != 0) {
    c.push_back(R(bs ? S("б/инд"_cp) : S("Ст-ть 1|пролеч."_cp), 9, 6, 4));
    c.push_back(R(bs ? S("с/инд"_cp) : S("Ст-ть 1|пролеч."_cp), 9, 7, 4));
  } else {
    c.push_back(N(S("Случ."_cp), 5, 0));
    c.push_back(N(S("Случ."_cp), 5, 0));
  }
  c.push_back(R(bs ? S("б/инд"_cp) : S("Ст-ть 1|к/дня"_cp), 9, 6, 5));
  c.push_back(R(bs ? S("с/инд"_cp) : S("Ст-ть 1|к/дня"_cp), 9, 7, 5));
  c.push_back(t8 != 0 ? R(S("Ст-ть 1|услуги|диализа"_cp), 8, 9, 8) : N(S("Сумма за усл.диал"_cp), 5, 2));
  c.push_back(N(S("Кол-во"_cp), 6, 0));
  c.push_back(N(S("К/дни|(стат)"_cp), 6, 0));
  c.push_back(N(S("Cумма"_cp), 8, 2));
  std::vector<fw::HeadingGroup> upper;
  if (bs) upper = {{S("Cумма"_cp), {6, 7}}, {S("Ст-ть 1 пролеч."_cp), {10, 11}}, {S("Ст-ть 1 к/дня"_cp), {12, 13}}};
  upper.push_back({S("В т.ч. за услуги|диализа"_cp), {8, 9}});
  upper.push_back({S("В т.ч.|из средств|МБТ субъекта|сверх БП ОМС"_cp), {15, 16, 17}});
  if (r.a.profil == 4 || r.a.profil == 5) PNAMEKPG(rows, c, r.a.profil);
  const bool wrote = tableInto(r, text, S(" |Стационар дневного пребывания"_cp), upper, {}, c, rows);
  bool dial = false;
  if (!r.dial2.empty()) {
    Rows d = r.dial2;
    double d4 = 0;
    for (fw::ReportRow& w : d) {
      w[6] = Value(ratio(at(w, 6), at(w, 4)));
      w[7] = Value(ratio(at(w, 6), at(w, 5)));
      if (at(w, 9) != 3) d4 += at(w, 4);
    }
    sortRows(d, r.a.profil == 2);
    std::vector<fw::ReportColumn> dc = {C("", 40), typeCol(g), pctCol(g), N(S("Кол-во|случ."_cp), 6, 0),
                                        N(S("Кол-во|услуг"_cp), 6, 0), N(S("Сумма"_cp), 5, 2),
                                        d4 != 0 ? R(S("случая"_cp), 9, 6, 4) : N(S("случая"_cp), 9, 2),
                                        R(S("услуги"_cp), 9, 6, 5)};
    for (size_t i = 0; i < d.size(); ++i)
      if (at(d[i], 9) == 3) CHANGEN_C(d, dc, int(i + 1), 4);
    for (fw::ReportRow& w : d) w.resize(dc.size());
    const fw::ReportRecord rec = fw::MYGENER1(S(" |Диализ в ДС"_cp), {{S("Cр. ст-ть"_cp), {7, 8}}}, {}, dc, d, "", false, false);
    fw::FAADDTEXT(text, rec);
    r.nlenline = std::max(r.nlenline, rec.lineWidth());
    dial = true;
  }
  if (wrote || dial) PFOOTTAB(text, footer(r));
  else noData(text, S("Дневной стационар при КС"_cp), true);
}

}  // namespace

bool printHospital(Run& r) {
  if (r.list1.empty() && r.list2.empty() && r.list3.empty() && r.dial2.empty()) return false;
  const std::string caption =
      r.a.profil <= 3 ? S("Профиль коек"_cp) : r.a.profil == 4 ? S("KПГ"_cp) : S("KПГ/КСГ"_cp);
  r.subTexts.assign(5, settings().text);
  if (!r.list1.empty()) STACKS(r, r.subTexts.data(), caption);
  else {
    static const std::string_view items[] = {"Круглосуточный стационар (Общий)"_cp, "КС по незакончившим курс лечения"_cp,
                                             "КС по краткосрочной госпитализации"_cp};
    for (int t = 0; t < 3; ++t) noData(r.subTexts[size_t(t)], S(items[t]));
  }
  STACREAN(r, r.subTexts[3], caption);
  STACDS(r, r.subTexts[4], caption);
  PFOOTTAB(settings().text, footer(r));
  return true;
}

}  // namespace rp::f4
