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
#include "startup/lookups.hpp"

namespace rp::f4 {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }
db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }

// The specialities left out of the hospital sections from 2014 (an exception list).
constexpr std::string_view kListSkipped = "F4SKIPDOC";

// Each amount already includes the row's sign, so the feeds add it as it stands; multiplying again
// would turn a row counted back into an addition. dialKind is no amount: 0 means none, 1 that
// docHas finds DIAL=1, 2 another DIAL mark.
struct Hosp {
  double count = 0, bedDays = 0, serviceDays = 0, statCount = 0, statBeds = 0, sum = 0, indexed = 0,
         careDays = 0, careSum = 0, careIndexed = 0, serviceSum = 0, tariffs = 0;
  int dialKind = 0;
};

// Starts from zeros and fills in what the chosen vidtar allows, so a measure that does not apply
// reaches the feeds as zero. The order matters: sum is first read from SUMMA, may then be replaced
// by SUM_DOP, and only afterwards receives the supplements and tariffs.
Hosp hospMeasures(const Run& r, const std::string& sx, const rc::VolumeCount& vc) {
  Hosp h;
  const int detail = vi("DETAIL"), paid = r.a.vidtar, sign = r.sign, subset = r.a.vidstac;
  const bool mes0 = vi("MES_ID") == 0;
  // Under vidtar 1 and 4 a row with a MES_ID brings no volume. For 4 the money is still read
  // below, which lets hospAccepted pass such a row on its indexed sum alone.
  const bool volume = vc.counts && (paid != 1 || mes0) && (paid != 4 || mes0);
  db::WorkArea& ved = area("VED");
  // The zeros returned here make hospAccepted refuse the row, so hospitalRow enters nothing for
  // these two values.
  if (paid == 6 || paid == 8) return h;
  if (paid == 2) {
    // The modernisation programme: volumes of MES rows; its sums are the federal and territorial parts.
    h.count = m("VED", "VISIT", sx) * sign;
    h.bedDays = m("VED", "BED_DAY", sx) * sign;
    h.statCount = m("VED", "VISIT_STAT", sx) * sign;
    h.statBeds = m("VED", "BED_STAT", sx) * sign;
    return h;
  }
  if (volume) {
    // For a detail 3 row BED_DAY counts as service days, and only under vidtar 1. A BED_DAY of 5
    // then gives serviceDays 5 and bedDays 0; with another detail value it gives bedDays 5 and
    // serviceDays 0.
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
      // Care sums carry the row's sign like every other measure: a resubmitted row counted back
      // takes its care money back too.
      h.careSum = measure("VED", "SUMMA_CARE") * sign;
      h.careIndexed = measure("VED", "SUM_CARE_K") * sign;
    }
  }
  const bool aboveBase = vi("OVER_BASE") != 0 && detail != 3;
  // Subset 3 keeps just the SUM_DOP part of a row that is not above base: with SUMMA 1000 and
  // SUM_DOP 200 both sums become 200, and the SUMMA read earlier is discarded. Rows above base
  // continue in the branch the other subsets use.
  if (subset == 3 && !aboveBase) {
    h.sum = h.indexed = vc.counts ? m("VED", "SUM_DOP", sx) * sign : 0;
  } else if (vc.counts) {
    h.indexed = m("VED", "SUM_K", sx) * sign;
    // A supplement raises both sums by the same amount, so it does not change the gap between
    // them. Under vidtar 5, SUMMA_TF 300 and SUM_SNGL 100 add 400 to each.
    auto both = [&](double v) {
      h.sum += v * sign;
      h.indexed += v * sign;
    };
    if (paid == 3 || paid == 5) both(m("VED", "SUMMA_TF", sx));
    if (paid == 4 || paid == 5) both(m("VED", "SUM_SNGL", sx));
    if (paid == 7) both(m("VED", "SUM_B", sx));
    if (subset == 0 && !ved.get("DATE_TAR_D").date().empty()) both(m("VED", "SUM_DOP", sx));
  }
  // The tariffs go into both sums and are also kept apart. The tariff column therefore shows a
  // part of money already printed, and adding it to a total would count it twice.
  if (r.addFin) {
    h.tariffs = (m("VED", "TAR1_S", sx) + m("VED", "TAR2_S", sx)) * sign;
    h.sum += h.tariffs;
    h.indexed += h.tariffs;
  }
  // This is the same SUM_K that indexed may already contain. The tables print it under a "В т.ч."
  // heading, as a part of the sum and not on top of it.
  h.serviceSum = detail == 3 ? m("VED", "SUM_K", sx) * sign : 0;
  const std::string u = plat::rtrim(vtext("VED", "PURPOSE"));
  // dialKind decides how the row is named and whether it is entered a second time. It does not
  // choose the dialysis list: hospitalRow does that with its own test, which looks at neither
  // subset 3 nor r.dialysis.
  if (!r.dialysis && subset != 3 && u == S("Д"_cp) && vi("KSG_SLUCH") == 0 && vi("HMP_ID") == 0 && docHas("DIAL"))
    h.dialKind = docHas("DIAL=1") ? 1 : 2;
  return h;
}

// The gate shared by hospitalRow and hospitalVolume. It tests for nonzero, not for positive, so a
// row with a negative sign that takes volume back passes too. A row with visits but no statistical
// bed days, care days or service days is refused, unless vidtar is 4 or 7 and it has indexed
// money.
bool hospAccepted(const Run& r, const Hosp& h) {
  if (r.year >= 2014 && rc::inExceptionList(kListSkipped, vi("NPPDOCTOR"), plat::Date::fromYmd(r.year, r.month, 1)))
    return false;
  if (h.statBeds != 0 || h.careDays != 0 || h.serviceDays != 0) return true;
  return (r.a.vidtar == 4 || r.a.vidtar == 7) && h.indexed != 0;
}

// Stricter on OVER_BASE than the aboveBase test in hospMeasures: a value of 1 is enough there but
// not here. FIN_SRC 3 passes whatever the detail value is.
bool aboveBaseRow() {
  return (vi("OVER_BASE") >= 2 && vi("DETAIL") != 3) || vi("FIN_SRC") == 3;
}

}  // namespace

// The KPG row of a KSG row under grouping 5 (the same key but the KPG's caption).
Key kpgKey(const Run& r, const Key& key) {
  const std::string name = key[0].second.text();
  // The caption must begin with the KPG number in its first three characters. The rest of the key
  // is copied unchanged, so rows of different type or percent keep separate KPG rows.
  const int kpg = int(plat::parseNumber(plat::substr(name, 1, 3)));
  // yearMonth is read as YYYYMM: 202403 splits into 2024 and 3, and the caption is looked up as of
  // 1 March 2024.
  const int ym = int(plat::parseNumber(r.yearMonth));
  std::vector<std::pair<int, Value>> k = key;
  k[0].second = Value(rc::FSEEKKSG(vtext("VED", "PURPOSE"), kpg, 0, plat::Date::fromYmd(ym / 100, ym % 100, 1), 1));
  return k;
}
// Looks for the KSG part in characters 5 to 10 of the caption. Callers feed the kpgKey row only
// when that part is there; without it the same amounts could land twice on one KPG line.
bool hasKsgPart(const Run& r, const Key& key) {
  return r.a.profil == 5 && !plat::alltrim(plat::substr(key[0].second.text(), 5, 6)).empty();
}

bool highTechSubset(int subset) { return subset == 2 || subset == 7 || subset == 8; }

// Finds or makes the owner's nested row for the settlement of the current VED row. An owner that
// is too short is grown, and its detail cell becomes an array on first use. Rows are matched by
// the settlement number in their last cell, not by name, since names cut to 20 characters may
// coincide. Callers feed the returned reference at once; do not hold it while another settlement
// is appended.
fw::ReportRow& settlementRow(fw::ReportRow& owner, int detailCell, size_t cells, int nameCell) {
  const su::CityCode city = su::SEEKCITY1(vtext("VED", "CODCITY"));
  const std::string number = plat::formatNumber(double(city.code), 4, 0);
  if (owner.size() < size_t(detailCell)) owner.resize(size_t(detailCell), Value(0.0));
  Value& list = owner[size_t(detailCell - 1)];
  if (!list.isArray()) list = Value::array();
  for (Value& v : list.items()) {
    plat::Array& d = v.items();
    if (d.back().isText() && d.back().text() == number) return d;
  }
  // The cells argument excludes the key: with 42 cells the number lands in the 43rd, behind the 41
  // columns STACKS prints.
  plat::Array d(cells, Value(0.0));
  d[size_t(nameCell - 1)] = Value("-" + plat::substr(city.name, 1, 20));
  d.push_back(Value(number));  // the settlement's key, after the printed cells
  list.items().push_back(Value::array(std::move(d)));
  return list.items().back().items();
}

namespace {

// A new high-tech row's captions from `HMP` (empty texts when the kind is missing there).
void fillHighTech(const Run& r, fw::ReportRow& w) {
  // The texts must be set before the early returns below: STACHMP sorts on cells 1 and 17 with
  // text() and expects text there even when HMP gives nothing.
  for (int c : {1, 2, 3, 4, 5, 17, 18}) w[size_t(c - 1)] = Value(std::string());
  db::WorkArea* hmp = su::workspace().find("HMP");
  if (!hmp || hmp->orderCount() < 1) return;
  db::PositionGuard keep(*hmp);
  hmp->setOrder(1);
  if (!hmp->seekKey(plat::formatNumber(vi("HMP_ID"), 4, 0))) return;
  const std::string kind = hmp->get("VID_HMP").text();
  const int method = int(hmp->get("METOD_HMP").number());
  w[0] = Value(kind);
  w[1] = Value(su::SEEKVID_HMP(kind, r.yearMonth));
  w[2] = Value(su::SEEKMOD_HMP(int(hmp->get("MODEL_HMP").number()), r.yearMonth));
  w[3] = Value(su::SEEKLECH_HMP(int(measure("HMP", "VID_LECH")), r.yearMonth));
  w[4] = Value(su::SEEKMET_HMP(method, kind, r.yearMonth));
  // Cell 17 lies behind the 15 printed columns; it is there as the last sort key of STACHMP.
  w[16] = Value(plat::formatNumber(method, 10, 0));
  plat::Date on = area("VED").get("DATE_LECH").date();
  // A row without a treatment date takes its group caption as of the first day of the report
  // month.
  if (on.empty()) on = plat::Date::fromYmd(r.year, r.month, 1);
  w[17] = Value(su::SEEKHMP_P17(int(hmp->get("HMP_P17_ID").number()), on));
}

// A high-tech row: 24-hour rows into the first list, reanimation into the second, day rows into
// the third (day hospitals of all types: every row into the second).
void highTechRow(Run& r, const Hosp& h, const std::string& sx) {
  const int place = vi("PLACE");
  const std::string u = plat::rtrim(vtext("VED", "PURPOSE"));
  const bool K = u == S("К"_cp);
  Rows* list = nullptr;
  // The treated figure is statCount except for places 5, 15 and 9 of purpose "К", which switch it
  // to count. Cells 6 and 13 thus have a different source depending on the list.
  double first = h.statCount;
  if (r.a.vid == 15) list = &r.list2;
  else if (K && (place == 5 || place == 15 || place == 9)) list = &r.list1, first = h.count;
  else if (K && (place == 4 || place == 14)) list = &r.list2;
  else if (u == S("Д"_cp)) list = &r.list3;
  else return;
  const size_t before = list->size();
  fw::ReportRow& w = row(*list, 19, {{16, Value(double(vi("HMP_ID")))}});
  // A grown list means that row() has just added this HMP_ID, so the captions are looked up once;
  // later rows of the same kind only add amounts.
  if (list->size() != before) fillHighTech(r, w);
  auto feed = [&](fw::ReportRow& x) {
    add(x, 6, first);
    add(x, 7, h.statBeds);
    add(x, 8, h.indexed);
    add(x, 11, h.careDays);
    if (r.addFin) {
      add(x, 12, m("VED", "TAR1_S", sx) * r.sign);
      if (aboveBaseRow()) {
        add(x, 13, first);
        add(x, 14, h.statBeds);
        add(x, 15, h.indexed);
      }
    }
  };
  feed(w);
  // The settlement row is 18 cells long, so the same feed with the same cell numbers fits both it
  // and its owner, whose 19th cell holds the list.
  if (r.a.vidrazr == 2 && r.a.vid == 2) feed(settlementRow(w, 19, 18, 2));
  r.nsum1 = plat::text::FROUND_(r.nsum1 + h.sum, 2);
  r.nsum2 = plat::text::FROUND_(r.nsum2 + h.indexed, 2);
}

// A row of the modernisation programme: MES rows of the 24-hour hospital and of reanimation.
void mesRow(Run& r, const Hosp& h, const std::string& sx) {
  const int place = vi("PLACE");
  const double federal = m("VED", "SUMMA_FF", sx), territorial = m("VED", "SUMMA_TF", sx);
  // tarmes 1 keeps rows with federal money and 2 keeps rows without it: 0 federal and 500
  // territorial is shown under 2 and dropped under 1. The test stands before row() so that a
  // dropped row leaves no empty line behind.
  if ((r.a.tarmes == 1 && federal == 0) || (r.a.tarmes == 2 && federal != 0)) return;
  // With mesModels off the model is 0, so the models of one MES fall into one line. The name and
  // type below work alike: without viewspec they stay constant zeros and no longer tell rows
  // apart.
  const int mes = vi("MES_ID"), model = r.mesModels ? vi("MODEL_ID") : 0;
  Value name(0.0), type(0.0);
  if (r.a.viewspec) {
    name = Value(plat::alltrim(vtext("DOC", "NAME")));
    type = Value(measure("DOC", "TYPED") != 0 ? S("дет"_cp) : S("взр"_cp));
  }
  const bool day24 = place == 5 || place == 15 || place == 9;
  if (!day24 && place != 4 && place != 14) return;
  const size_t cells = day24 ? 13 : 15;
  // The MES and model keys take the two cells just before the detail cell: 11 and 12 before 13 for
  // the 24-hour list, 13 and 14 before 15 for reanimation, whose cells 11 and 12 hold statistical
  // figures. mesTable relies on the same positions.
  const int mesCell = day24 ? 11 : 13, detailCell = day24 ? 13 : 15;
  Rows& list = day24 ? r.list1 : r.list2;
  const size_t before = list.size();
  fw::ReportRow& w = row(list, cells, {{1, name}, {2, type}, {mesCell, Value(double(mes))}, {mesCell + 1, Value(double(model))}});
  if (list.size() != before) w[2] = Value(su::SEEKMES(mes, model));
  auto feed = [&](fw::ReportRow& x) {
    // Reanimation puts bedDays in the number column and count in the days column, the reverse of
    // the 24-hour list. reanimationRow does the same.
    add(x, 4, day24 ? h.count : h.bedDays);
    add(x, 5, day24 ? h.statBeds : h.count);
    add(x, 6, federal);
    add(x, 7, territorial);
    add(x, 8, federal + territorial);
    if (!day24) {
      add(x, 11, h.statCount);
      add(x, 12, h.statBeds);
    }
  };
  feed(w);
  if (r.a.vidrazr == 2) feed(settlementRow(w, detailCell, size_t(detailCell - 1), 3));
  // The footer's sums: the programme pays by the federal and territorial parts.
  r.nsum1 = plat::text::FROUND_(r.nsum1 + federal + territorial, 2);
  r.nsum2 = plat::text::FROUND_(r.nsum2 + federal + territorial, 2);
}

// Day hospitals of all types, a hospital's day row (second list) or dialysis row.
void dayAllHospital(Run& r, const Hosp& h, const std::string& sx, const Key& key) {
  if (plat::rtrim(vtext("VED", "PURPOSE")) != S("Д"_cp)) return;
  // Dialysis is recognised by the same three conditions as in hospitalRow. Such a row goes to
  // dayAllDialysis instead of the second list, so it must return before the feed below.
  if (vi("KSG_SLUCH") == 0 && vi("HMP_ID") == 0 && docHas("DIAL")) {
    double s = h.serviceSum;
    if ((r.a.vidstac == 0 || r.a.vidstac == 3) && !area("VED").get("DATE_TAR_D").date().empty())
      s += m("VED", "SUM_DOP", sx) * r.sign;
    dayAllDialysis(r, key, 7, h.bedDays, h.serviceDays, s, vi("DETAIL") == 3 && h.dialKind == 1);
    return;
  }
  const int over = vi("OVER_BASE");
  auto feed = [&](fw::ReportRow& w) {
    // The same four figures go to cells 12 to 15 and again to cells 16 to 19; a change to one
    // block has to keep the other in step.
    for (int first : {12, 16}) {
      add(w, first, h.bedDays);
      add(w, first + 1, h.statBeds);
      add(w, first + 2, h.sum);
      add(w, first + 3, h.indexed);
    }
    add(w, 21, h.serviceDays);
    add(w, 22, h.serviceSum);
    if ((over == 4 && vi("DETAIL") != 3) || over == 10 || over == 12) {
      add(w, 28, h.bedDays);
      add(w, 29, h.statBeds);
      add(w, 30, h.indexed);
    }
  };
  feed(row(r.list2, 30, key));
  if (hasKsgPart(r, key)) feed(row(r.list2, 30, kpgKey(r, key)));
}

// The shared locals of one hospital row of form 4: the run, its measures, the key of its rows
// (name, type, percent) and the breakdown by settlement.
struct HospRow {
  // These references point to hospitalRow's arguments and to a local of its own, so a HospRow must
  // not outlive that call.
  Run& r;
  const Hosp& h;
  const std::string& sx;
  int g = 0;
  // The order is fixed: kpgKey rewrites key[0], and dialysisDayRow picks key[1] and key[2] by
  // position.
  std::vector<std::pair<int, Value>> key;
  bool bySettlement = false;
};

// Breakdown by settlement: the row's detail row (same cells) in its list's detail cell; the
// row and its KSG part row fed alike.
void feedBoth(HospRow& c, Rows& list, size_t cells, std::vector<std::pair<int, Value>> k,
              const std::function<void(fw::ReportRow&)>& feed, int detailCell, const std::vector<int>& less) {
  Run& r = c.r;
  // Under grouping 5 one VED row can feed two lines, its KSG line and the KPG line above it, so
  // adding up all lines of the list would count it twice.
  for (const Key& kk : hasKsgPart(r, k) ? std::vector<Key>{k, kpgKey(r, k)} : std::vector<Key>{k}) {
    enter(r, list, cells, kk, less, feed);
    // enter has dealt with the row first, and row() with the same key then reaches it again. The
    // settlement row gets the identical feed, so its cell numbers must match the owner's. The
    // detail cell may lie outside the cells asked for, as with 22 cells and detail cell 23;
    // settlementRow then grows the owner.
    if (c.bySettlement && !skipOwnEntry(r)) feed(settlementRow(row(list, cells, kk), detailCell, size_t(detailCell - 1), 1));
  }
}

// The 24-hour hospital (places 5, 15 and 9 of purpose "К"): the first list.
void roundTheClockRow(HospRow& c, int place) {
  Run& r = c.r;
  const Hosp& h = c.h;
  // Place 9 has its own block 11 cells further on: count goes to cell 15 instead of 4, indexed to
  // 18 instead of 7. Cells 23 to 26 receive both kinds and so hold their total.
  const int k = place == 9 ? 11 : 0;
  auto key24 = c.key;
  // PRIZN_ZS in the key splits rows that otherwise look alike. STACKS needs the split to choose
  // the rows of its second and third tables, and merged joins them again for printing.
  key24.push_back({42, Value(double(vi("PRIZN_ZS")))});
  feedBoth(c, r.list1, 43, key24, [&](fw::ReportRow& w) {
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
  }, 43, {4 + k, 5 + k, 6 + k, 7 + k, 23, 24, 25, 26, 31, 32, 33, 36, 37});
  // These flags describe the whole list, not this row. STACKS keeps the total block, cells 23 to
  // 30, only if both groups occurred, and the totals with care only if some row had care money.
  if (place == 9) r.secondGroup = true;
  else r.firstGroup = true;
  if (h.careIndexed != 0) r.careFlag = true;
  r.treated += h.count;
}

// Reanimation (places 4 and 14 of purpose "К"): the second list.
void reanimationRow(HospRow& c) {
  Run& r = c.r;
  const Hosp& h = c.h;
  feedBoth(c, r.list2, 22, c.key, [&](fw::ReportRow& w) {
    // bedDays is printed under "Кол-во" and count under "К/дни", which is why count is the figure
    // added to bedDayCounter at the end.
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
  }, 23, {4, 5, 6, 7, 15, 16});
  r.bedDayCounter += h.count;
}

// A dialysis day row: its days and service money into the dialysis list, the footer's sums; a
// detail-3 row of the first dialysis kind once more under the plain speciality name.
void dialysisDayRow(HospRow& c) {
  Run& r = c.r;
  const Hosp& h = c.h;
  const std::string& sx = c.sx;
  const std::vector<std::pair<int, Value>>& key = c.key;
  auto dk = key;
  // Cell 9 marks the kind of line: 0 for an ordinary one, 3 for the repeat below. As part of the
  // key it keeps the two apart even if their captions are equal.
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
  // The repeat ignores feedDial's result, so the money enters the footer's sums once. STACDS
  // likewise leaves lines marked 3 out of its count of cases.
  if (vi("DETAIL") == 3 && h.dialKind == 1) {
    const std::string plain = FDOCNAME(c.g, "VED", false, r.a.vidlongR < 12, r.yearMonth, false);
    feedDial(row(r.dial2, 9, {{1, Value(plain)}, key[1], key[2], {9, Value(3.0)}}));
  }
}

// The day hospital (purpose "Д"): the third list, with the settlement rows taking cells 4-9.
void dayRow(HospRow& c) {
  Run& r = c.r;
  const Hosp& h = c.h;
  const std::vector<std::pair<int, Value>>& key = c.key;
  bool detail = false;  // the settlement rows take cells 4-9 only
  fw::ReportRow* own = nullptr;
  auto dayFeed = [&](fw::ReportRow& w) {
    add(w, 4, h.bedDays);
    add(w, 5, h.statBeds);
    add(w, 6, h.sum);
    add(w, 7, h.indexed);
    // Under subset 3 service days go to the counter instead of cell 8. The detail flag holds
    // settlement rows back from the counter, because their owner has already been fed the same
    // days.
    if (r.a.vidstac == 3) {
      if (!detail) r.bedDayCounter += h.serviceDays;
    } else {
      add(w, 8, h.serviceDays);
    }
    add(w, 9, h.serviceSum);
    const int over = vi("OVER_BASE");
    if (!detail && r.addFin && ((over == 4 && vi("DETAIL") != 3) || over == 10 || over == 12)) {
      add(w, 15, h.bedDays);
      add(w, 16, h.statBeds);
      add(w, 17, h.indexed);
    }
  };
  for (const Key& k : hasKsgPart(r, key) ? std::vector<Key>{key, kpgKey(r, key)} : std::vector<Key>{key}) {
    // dayFeed reads this flag by reference. The settlement step of the first pass leaves it true,
    // so without the reset the KPG row would be fed as a settlement row and miss cells 15 to 17.
    detail = false;
    enter(r, r.list3, 17, k, {4, 5, 6, 7}, dayFeed);
    own = &row(r.list3, 17, k);
    if (c.bySettlement && !skipOwnEntry(r)) {
      detail = true;
      dayFeed(settlementRow(*own, 18, 17, 1));
    }
  }
  r.bedDayCounter += h.count;
}

}  // namespace

// Applies the same refusals as hospitalRow but enters nothing, so the two must change together or
// the volume given here stops matching the tables. count and bedDays are written only when the
// result is true; on false the caller's values stay as they were.
bool hospitalVolume(const Run& r, const std::string& sx, const rc::VolumeCount& vc, double& count, double& bedDays) {
  if (vi("MES_ID") != 0 && vi("BED_CARE") == 0 && vi("BED_CARE1") == 0 && r.a.vidtar == 1) return false;
  if (r.a.vidtar == 2 && vi("MES_ID") == 0) return false;
  const Hosp h = hospMeasures(r, sx, vc);
  if (!hospAccepted(r, h)) return false;
  count = h.count;
  bedDays = h.bedDays;
  return true;
}

// Sends one VED row to its list. The branches run from special to general and return early: a
// high-tech subset wins over vidtar 2, which wins over vid 15, and only then do purpose and place
// decide. Under vidtar 1 a MES row gets this far only through BED_CARE or BED_CARE1.
void hospitalRow(Run& r, const std::string& sx, const rc::VolumeCount& vc) {
  if (vi("MES_ID") != 0 && vi("BED_CARE") == 0 && vi("BED_CARE1") == 0 && r.a.vidtar == 1) return;
  if (r.a.vidtar == 2 && vi("MES_ID") == 0) return;
  const Hosp h = hospMeasures(r, sx, vc);
  if (!hospAccepted(r, h)) return;
  const int g = r.a.profil, place = vi("PLACE");
  const std::string u = plat::rtrim(vtext("VED", "PURPOSE"));
  const bool K = u == S("К"_cp);
  if (highTechSubset(r.a.vidstac)) {
    highTechRow(r, h, sx);
    return;
  }
  if (r.a.vidtar == 2) {
    if (K) mesRow(r, h, sx);
    return;
  }
  HospRow c{r, h, sx, g, {}, false};
  // A row with a dialysis kind is named as dialysis even though r.dialysis is off, since
  // hospMeasures sets dialKind only in that case.
  const bool dialArg = h.dialKind != 0 ? true : r.dialysis;
  const std::string name = FDOCNAME(g, "VED", false, r.a.vidlongR < 12, r.yearMonth, dialArg);
  c.key = {{1, Value(name)}, {2, FTYPED(g, "VED", r.dialysis)}, {3, Value(double(percent(r, false)))}};
  c.bySettlement = r.a.vidrazr == 2 && r.a.vid == 2;
  if (r.a.vid == 15) {
    dayAllHospital(r, h, sx, c.key);
    return;
  }
  if (K && (place == 5 || place == 15 || place == 9)) {
    roundTheClockRow(c, place);
  } else if (K && (place == 4 || place == 14)) {
    reanimationRow(c);
  } else if (u == S("Д"_cp)) {
    // Returning here skips the footer sums at the end; dialysisDayRow has already added its own
    // amount to them, and falling through would add money twice.
    if (vi("KSG_SLUCH") == 0 && vi("HMP_ID") == 0 && docHas("DIAL")) return dialysisDayRow(c);
    dayRow(c);
  } else {
    return;
  }
  // The footer's sums take every own entry of the lists.
  r.nsum1 = plat::text::FROUND_(r.nsum1 + h.sum, 2);
  r.nsum2 = plat::text::FROUND_(r.nsum2 + h.indexed, 2);
}

// ---- printing --------------------------------------------------------------------------------------

namespace {

// The column is flagged to drop when empty instead of being left out, so the cell numbers used by
// the ratio columns and heading groups stay the same for all groupings. pctCol follows the same
// scheme.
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
// Only the caption and width depend on the year; the cell stays the same. The bounds are
// inclusive: 2015 takes the first caption, 2023 the second and 2024 the third.
fw::ReportColumn tariffCol(int year) {
  if (year <= 2015) return N(S("В т.ч. сумма|по доп.тар.|за счет НСЗ|на лек.обес."_cp), 12, 2);
  if (year <= 2023) return N(S("В т.ч. сумма|по доп.тар.|в КС из|средств|МБТ|субъекта"_cp), 10, 2);
  return N(S("В т.ч. сумма|по доп.тар.|в КС из|средств|МБТ ФФОМС|на индик."_cp), 10, 2);
}

// The figures are the running totals kept in Run, not sums of the table above, so the footer reads
// the same under whichever hospital table it stands.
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
  // This cuts off the keys and nested lists stored behind the printed columns. It changes the
  // caller's rows, so whatever needs those cells, flattening included, must run first.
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

// Joins rows of the first list that differ only in cell 42, and under other groupings than 0 also
// those that differ in percent. The take filter sees the source row, where cell 42 is still filled
// in. Settlement rows are joined inside each result row.
Rows merged(const Run& r, const std::function<bool(const fw::ReportRow&)>& take) {
  // The ratio cells 10 to 14, 19 to 22, 27 to 30, 34 and 35 are left out, as STACKS works them out
  // after merging: 100 for 2 treated and 300 for 3 give 400 / 5 = 80, not 50 plus 100.
  static const int mask[] = {4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 23, 24, 25, 26, 31, 32, 33, 36, 37, 38, 39, 40, 41};
  Rows out;
  for (const fw::ReportRow& src : r.list1) {
    if (!take(src)) continue;
    std::vector<std::pair<int, Value>> key = {{1, src[0]}, {2, src[1]}};
    // Percent separates rows under grouping 0 only. Elsewhere cell 3 simply keeps the value of the
    // first row merged.
    if (r.a.profil == 0) key.push_back({3, src[2]});
    const size_t before = out.size();
    fw::ReportRow& w = row(out, 43, key);
    if (out.size() != before) {
      w[2] = src[2];
      plat::con::console().writeLine(plat::substr(src[0].text(), 1, 48));
    }
    for (int c : mask) add(w, c, at(src, c));
    // Their settlement rows merge by the settlement's number.
    if (src.size() < 43 || !src[42].isArray()) continue;
    if (!w[42].isArray()) w[42] = Value::array();
    for (const Value& d : src[42].items()) {
      const plat::Array& from = d.items();
      plat::Array* into = nullptr;
      for (Value& e : w[42].items())
        if (e.items().back().text() == from.back().text()) into = &e.items();
      if (!into) {
        // Only the name and the settlement number are copied; the amounts start at zero and are
        // added through the mask, so a new entry and a found one are filled by the same step.
        plat::Array fresh(from.size(), Value(0.0));
        fresh[0] = from[0];
        fresh.back() = from.back();
        w[42].items().push_back(Value::array(std::move(fresh)));
        into = &w[42].items().back().items();
      }
      for (int c : mask) add(*into, c, at(from, c));
    }
  }
  return out;
}

// Applies `averages` to each row and to its settlement rows in `detailCell`.
void withDetails(Rows& rows, int detailCell, const std::function<void(fw::ReportRow&)>& averages) {
  for (fw::ReportRow& w : rows) {
    averages(w);
    if (w.size() >= size_t(detailCell) && w[size_t(detailCell - 1)].isArray())
      for (Value& d : w[size_t(detailCell - 1)].items()) averages(d.items());
  }
}

void STACKS(Run& r, fw::ReportRecord* texts, const std::string& caption) {
  const bool both = r.firstGroup && r.secondGroup;
  // The zeroing changes r.list1 itself, before merging and averaging, so all three tables see it
  // and the averages of a suppressed sum start from zero. With bothSums off the two sum columns
  // carry the same heading, and only the indexed one keeps its amounts.
  withDetails(r.list1, 43, [&](fw::ReportRow& w) {
    if (!r.careFlag) w[35] = w[36] = Value(0.0);
    if (!both)
      for (int c = 23; c <= 30; ++c) w[size_t(c - 1)] = Value(0.0);
    if (!r.bothSums)
      for (int c : {6, 17, 25, 32, 36}) w[size_t(c - 1)] = Value(0.0);
  });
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
    // Two passes build columns 15 to 22 and 23 to 30: with k = 8 the divisor 15 becomes 23 and the
    // sum 17 becomes 25. Column order has to equal cell order; the 41 columns end just before the
    // key in cell 42 and the list in cell 43.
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
    // The first table takes all rows. The other two exist only under grouping 0 and for a percent
    // other than 100: a 50 percent row with cell 42 equal to 1 is printed in the first and third
    // tables, with 0 in the first and second.
    Rows rows = merged(r, [&](const fw::ReportRow& w) {
      if (t == 0) return true;
      if (r.a.profil != 0 || at(w, 3) == 100) return false;
      return at(w, 42) == (t == 1 ? 0 : 1);
    });
    withDetails(rows, 43, [](fw::ReportRow& w) {
      w[9] = Value(ratio(at(w, 6), at(w, 4)));
      w[10] = Value(ratio(at(w, 7), at(w, 4)));
      w[11] = Value(ratio(at(w, 6), at(w, 5)));
      w[12] = Value(ratio(at(w, 7), at(w, 5)));
      w[13] = Value(ratio(at(w, 9), at(w, 8)));
      // The index is one less than the cell: with k = 8, w[26] is cell 27 and receives cell 25
      // divided by cell 23.
      for (int k : {0, 8}) {
        w[size_t(18 + k)] = Value(ratio(at(w, 17 + k), at(w, 15 + k)));
        w[size_t(19 + k)] = Value(ratio(at(w, 18 + k), at(w, 15 + k)));
        w[size_t(20 + k)] = Value(ratio(at(w, 17 + k), at(w, 16 + k)));
        w[size_t(21 + k)] = Value(ratio(at(w, 18 + k), at(w, 16 + k)));
      }
      w[33] = Value(ratio(at(w, 32), at(w, 31)));
      w[34] = Value(ratio(at(w, 33), at(w, 31)));
    });
    // Sorting comes before flattening, since afterwards settlement rows are separate entries that
    // a sort would tear from their owners.
    sortRows(rows, r.a.profil == 2);
    std::vector<fw::ReportColumn> c = cols();
    if (r.a.profil == 4 || r.a.profil == 5) PNAMEKPG(rows, c, r.a.profil);
    if (r.a.vidrazr == 2) rows = FSV4E_1(rows, c, 43);
    if (tableInto(r, texts[t], titles[t], upper, lower, c, rows)) PFOOTTAB(texts[t], footer(r));
    else noData(texts[t], titles[t].substr(2));
  }
}

// Works on a copy of the second list. Cell 6 is cleared before the averages are taken, so with
// bothSums off cells 10 and 12 are worked out from a zero sum.
void STACREAN(Run& r, fw::ReportRecord& text, const std::string& caption) {
  Rows rows = r.list2;
  const bool bs = r.bothSums;
  withDetails(rows, 23, [&](fw::ReportRow& w) {
    if (!bs) w[5] = Value(0.0);
    w[9] = Value(ratio(at(w, 6), at(w, 4)));
    w[10] = Value(ratio(at(w, 7), at(w, 4)));
    w[11] = Value(ratio(at(w, 6), at(w, 5)));
    w[12] = Value(ratio(at(w, 7), at(w, 5)));
    w[13] = Value(ratio(at(w, 9), at(w, 8)));
  });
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
  if (r.a.vidrazr == 2) rows = FSV4E_1(rows, c, 23);
  if (tableInto(r, text, S(" |Реанимация"_cp), upper, {}, c, rows)) PFOOTTAB(text, footer(r));
  else noData(text, S("Реанимация"_cp), true);
}

void STACDS(Run& r, fw::ReportRecord& text, const std::string& caption) {
  Rows rows = r.list3;
  const bool bs = r.bothSums;
  // These totals only decide the kind of column. If cell 4 adds up to zero there is nothing to
  // divide by, and columns 10 and 11 become plain numbers; cell 8 does the same for column 14. The
  // numbering of the columns after them is unaffected.
  double t4 = 0, t8 = 0;
  for (fw::ReportRow& w : rows) t4 += at(w, 4), t8 += at(w, 8);
  withDetails(rows, 18, [&](fw::ReportRow& w) {
    if (!bs) w[5] = Value(0.0);
    averages(w, 4, 8);
  });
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
  if (r.a.vidrazr == 2) rows = FSV4E_1(rows, c, 18);
  const bool wrote = tableInto(r, text, S(" |Стационар дневного пребывания"_cp), upper, {}, c, rows);
  bool dial = false;
  if (!r.dial2.empty()) {
    Rows d = r.dial2;
    double d4 = 0;
    for (fw::ReportRow& w : d) {
      w[6] = Value(ratio(at(w, 6), at(w, 4)));
      w[7] = Value(ratio(at(w, 6), at(w, 5)));
      // Lines marked 3 repeat days already held by another line, so they do not count towards the
      // divisor.
      if (at(w, 9) != 3) d4 += at(w, 4);
    }
    sortRows(d, r.a.profil == 2);
    std::vector<fw::ReportColumn> dc = {C("", 40), typeCol(g), pctCol(g), N(S("Кол-во|случ."_cp), 6, 0),
                                        N(S("Кол-во|услуг"_cp), 6, 0), N(S("Сумма"_cp), 5, 2),
                                        d4 != 0 ? R(S("случая"_cp), 9, 6, 4) : N(S("случая"_cp), 9, 2),
                                        R(S("услуги"_cp), 9, 6, 5)};
    // Works by row position, so it has to follow the sort, and it must follow the averages because
    // those read the cells as numbers. It must also precede the resize below: eight columns
    // remain, and the mark in cell 9 is cut off.
    for (size_t i = 0; i < d.size(); ++i)
      if (at(d[i], 9) == 3) CHANGEN_C(d, dc, int(i + 1), 4);
    for (fw::ReportRow& w : d) w.resize(dc.size());
    const fw::ReportRecord rec = fw::MYGENER1(S(" |Диализ в ДС"_cp), {{S("Cр. ст-ть"_cp), {7, 8}}}, {}, dc, d, "", false, false);
    fw::FAADDTEXT(text, rec);
    r.nlenline = std::max(r.nlenline, rec.lineWidth());
    dial = true;
  }
  // The footer is added once, after both tables; the no-data text appears only when neither was
  // written.
  if (wrote || dial) PFOOTTAB(text, footer(r));
  else noData(text, S("Дневной стационар при КС"_cp), true);
}

}  // namespace

std::vector<std::string> hospitalFooter(const Run& r) { return footer(r); }

// Returns false without touching a text when the four lists are empty. Otherwise it fills five
// sub-texts, 0 to 2 from the first list, 3 with reanimation and 4 with the day hospital and
// dialysis, so a section without rows still gets its no-data text.
bool printHospital(Run& r) {
  if (r.list1.empty() && r.list2.empty() && r.list3.empty() && r.dial2.empty()) return false;
  const std::string caption =
      r.a.profil <= 3 ? S("Профиль коек"_cp) : r.a.profil == 4 ? S("KПГ"_cp) : S("KПГ/КСГ"_cp);
  // Each sub-text starts as a copy of the form's own text. The form's own footer is therefore
  // appended last, or the copies would carry it as well.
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
