// reports/form4dayvol.cpp: form 4's day hospitals of all types (the polyclinic's place 6 and the
// hospitals' day rows in one table, with their dialysis table), the volume-and-sum forms of
// outpatient and dental care, and the modernisation programme's outpatient table.
#include <algorithm>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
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
// Trailing blanks are cut because the callers compare the result with a single letter.
std::string purposeOf() { return plat::rtrim(vtext("VED", "PURPOSE")); }

// Adds to the row of `key` and, in grouping 5, to the KPG row of a KSG row.
void feedWithKpg(Run& r, Rows& list, size_t cells, const Key& key, const std::function<void(fw::ReportRow&)>& feed) {
  // The first row is filled before the second is asked for. `row` can append to the list, so a
  // reference kept across the next call might no longer point at its row.
  feed(row(list, cells, key));
  if (hasKsgPart(r, key)) feed(row(list, cells, kpgKey(r, key)));
}

}  // namespace

// ---- day hospitals of all types ------------------------------------------------------------------

void dayAllDialysis(Run& r, const Key& key, int first, double cases, double services, double sum,
                    bool twice) {
  // One call fills two blocks: three cells from `first`, and the totals in 10 to 12. With first =
  // 4, 2 cases, 10 services and a sum of 500, cells 4, 5, 6 and cells 10, 11, 12 both grow by 2,
  // 10 and 500. The table's headings expect `first` to be 4 (polyclinic) or 7 (hospital).
  auto feed = [&](fw::ReportRow& w) {
    add(w, first, cases);
    add(w, first + 1, services);
    add(w, first + 2, sum);
    add(w, 10, cases);
    add(w, 11, services);
    add(w, 12, sum);
  };
  // Cell 15 becomes part of the key, so an ordinary row (0) never merges with a repeated row (3)
  // of the same name and type.
  Key k = key;
  k.push_back({15, Value(0.0)});
  feed(row(r.dial2, 15, k));
  if (twice) {
    // The same figures go a second time to a row under the name `FDOCNAME` gives, marked 3 in cell
    // 15. `DS_ALLDIAL` uses the mark to keep the repeat out of its case count. `key` needs at
    // least three entries here, as its second and third are taken by position.
    const std::string plain = FDOCNAME(r.a.profil, "VED", false, r.a.vidlongR < 12, r.yearMonth, false);
    feed(row(r.dial2, 15, {{1, Value(plain)}, key[1], key[2], {15, Value(3.0)}}));
  }
}

// Only place 6 is taken. A dialysis row with KSG_SLUCH = 0 goes to the dialysis list alone and
// never reaches `list2`; other rows go to `list2`, with their service days and service sum in
// cells 21 and 22.
void dayAllPolyclinic(Run& r, const Poly& p, const Key& key) {
  if (vi("PLACE") != 6) return;
  if (docHas("DIAL") && vi("KSG_SLUCH") == 0) {
    double sum = p.serviceSum;
    // SUM_DOP joins the service sum only for subsets 0 and 3, and only when the tariff row has a
    // DATE_TAR_D. It is read straight from the register, so the row's sign has to be applied here.
    if ((r.a.vidstac == 0 || r.a.vidstac == 3) && !su::workspace().at("VED").get("DATE_TAR_D").date().empty())
      sum += m("VED", "SUM_DOP", "") * r.sign;
    dayAllDialysis(r, key, 4, p.count, p.serviceDays, sum, vi("DETAIL") == 3 && p.dialKind == 1);
    return;
  }
  const std::string u = purposeOf();
  const int over = vi("OVER_BASE");
  feedWithKpg(r, r.list2, 30, key, [&](fw::ReportRow& w) {
    // Fills four neighbouring cells. A row with purpose "Д" goes to 4-7 and one with "Н" to 8-11;
    // both also go to the totals in 16-19. A row with another purpose is counted in the totals
    // only, so the blocks need not add up to them.
    auto block = [&](int first) {
      add(w, first, p.count);
      add(w, first + 1, p.bedDays);
      add(w, first + 2, p.sum);
      add(w, first + 3, p.indexed);
    };
    if (u == S("Д"_cp)) {
      block(4);
      // Cells 28 to 30 repeat figures already counted in 4-7 and 16-19. They are an "of which"
      // part and must not be added to the totals again.
      if (over == 9 || over == 10 || over == 12) {
        add(w, 28, p.count);
        add(w, 29, p.bedDays);
        add(w, 30, p.indexed);
      }
    }
    if (u == S("Н"_cp)) block(8);
    block(16);
    add(w, 21, p.serviceDays);
    add(w, 22, p.serviceSum);
  });
}

namespace {

fw::ReportColumn hospType(int g) {
  fw::ReportColumn c = C(S("Тип"_cp), 3);
  if (g == 2 || g == 4 || g == 5) c.total = c.dropWhenEmpty = true;
  return c;
}
fw::ReportColumn hospPct(int g) {
  fw::ReportColumn c = C(" %", 3);
  if (g != 0) c.total = c.dropWhenEmpty = true;
  return c;
}

// Works on a copy, so the accumulated list keeps its sums when cells are zeroed and averages
// written for printing.
void DS_ALL(Run& r, const std::string& caption) {
  if (r.list2.empty()) return;
  Rows rows = r.list2;
  const bool bs = r.bothSums;
  double t16 = 0, t21 = 0;
  for (fw::ReportRow& w : rows) {
    // Unless both sums are wanted, the first sum of each block is cleared and only the second
    // (cells 7, 11, 15, 19) keeps its figure. This has to come before `averages`, so that anything
    // it takes from cell 18 is already 0.
    if (!bs)
      for (int c : {6, 10, 14, 18}) w[size_t(c - 1)] = Value(0.0);
    averages(w, 16, 21);
    t16 += at(w, 16);
    t21 += at(w, 21);
  }
  sortRows(rows, r.a.profil == 2);
  const int g = r.a.profil;
  // Columns are pushed in cell order, and the heading groups below refer to them by cell number: 3
  // leading columns, 4 blocks of 4 up to cell 19, then 20 to 30. The count must stay equal to the
  // 30 cells of a `list2` row.
  std::vector<fw::ReportColumn> cols = {C(caption, 50), hospType(g), hospPct(g)};
  for (int block = 0; block < 4; ++block) {
    cols.push_back(N(S("Случ."_cp), 5, 0));
    cols.push_back(N(block == 2 ? S("Дни|лечения|(стат.)"_cp) : S("Дни|лечения"_cp), 7, 0));
    cols.push_back(N(bs ? S("б/инд"_cp) : S("Сумма"_cp), 5, 2));
    cols.push_back(N(bs ? S("c/инд"_cp) : S("Сумма"_cp), 5, 2));
  }
  cols.push_back(N(S("Кол-во|случ."_cp), 6, 0));
  cols.push_back(N(S("Кол-во|услуг"_cp), 6, 0));
  cols.push_back(N(S("Сумма "_cp), 9, 2));
  // `R` names the cells to divide: 18 by 16 and 19 by 16, so a sum of 5000 over 4 cases shows
  // 1250. When the cases net to 0, plain number columns take the same two places, which keeps the
  // later cell numbers right.
  if (t16 != 0) {
    cols.push_back(R(bs ? S("б/инд"_cp) : S("Случ."_cp), 9, 18, 16));
    cols.push_back(R(bs ? S("с/инд"_cp) : S("Случ."_cp), 9, 19, 16));
  } else {
    cols.push_back(N(S("Случ."_cp), 5, 0));
    cols.push_back(N(S("Случ."_cp), 5, 0));
  }
  cols.push_back(R(bs ? S("б/инд"_cp) : S("Дня|лечения"_cp), 9, 18, 17));
  cols.push_back(R(bs ? S("с/инд"_cp) : S("Дня|лечения"_cp), 9, 19, 17));
  cols.push_back(t21 != 0 ? R(S("Услуги|диализа"_cp), 9, 22, 21) : N(S("В т.ч.|за усл.|диализа"_cp), 9, 2));
  cols.push_back(N(S("Случ."_cp), 5, 0));
  cols.push_back(N(S("Дни|лечения"_cp), 7, 0));
  cols.push_back(N(S("Сумма"_cp), 5, 2));
  std::vector<fw::HeadingGroup> upper = {{S("ДС при АПП"_cp), {4, 5, 6, 7}},
                                         {S("СД при АПП"_cp), {8, 9, 10, 11}},
                                         {S("ДС при КС"_cp), {12, 13, 14, 15}},
                                         {S("Итого"_cp), {16, 17, 18, 19, 20, 21, 22}},
                                         {S("Cр. ст-ть"_cp), {23, 24, 25, 26, 27}},
                                         {S("В т.ч.|из средств|МБТ субъекта|сверх БП ОМС"_cp), {28, 29, 30}}};
  std::vector<fw::HeadingGroup> lower = {{S("В т.ч. за услуги|диализа"_cp), {20, 21, 22}}};
  if (bs) {
    for (int c : {6, 10, 14, 18}) lower.push_back({S("Cумма"_cp), {c, c + 1}});
    lower.push_back({S("Случ."_cp), {23, 24}});
    lower.push_back({S("Дня|лечен."_cp), {25, 26}});
  }
  if (g == 4 || g == 5) PNAMEKPG(rows, cols, g);
  table(r, "|", upper, lower, cols, rows, true);
}

void DS_ALLDIAL(Run& r) {
  if (r.dial2.empty()) return;
  Rows rows = r.dial2;
  double t10 = 0;
  for (fw::ReportRow& w : rows) {
    // Index 12 is cell 13, since `at` counts from 1 and the brackets from 0. A sum of 900 with 3
    // cases and 9 services gives 300 per case and 100 per service; a zero denominator gives 0.
    w[12] = Value(ratio(at(w, 12), at(w, 10)));
    w[13] = Value(ratio(at(w, 12), at(w, 11)));
    // Rows marked 3 are skipped because their cases are already in the ordinary rows.
    if (at(w, 15) != 3) t10 += at(w, 10);
  }
  sortRows(rows, r.a.profil == 2);
  const int g = r.a.profil;
  std::vector<fw::ReportColumn> cols = {C("", 40), hospType(g), hospPct(g)};
  for (int block = 0; block < 3; ++block) {
    cols.push_back(N(S("Кол-во|случ."_cp), 6, 0));
    cols.push_back(N(S("Кол-во|услуг"_cp), 6, 0));
    cols.push_back(N(S("Сумма"_cp), 5, 2));
  }
  cols.push_back(t10 != 0 ? R(S("случая"_cp), 6, 12, 10) : N(S("случая"_cp), 9, 2));
  cols.push_back(R(S("услуги"_cp), 6, 12, 11));
  // Repeated rows are turned into text from the first figure column, 4, so the totals line does
  // not count them twice. The row is passed by its position counted from 1, so this has to follow
  // the sort.
  for (size_t i = 0; i < rows.size(); ++i)
    if (at(rows[i], 15) == 3) CHANGEN_C(rows, cols, int(i + 1), 4);
  std::vector<fw::HeadingGroup> upper = {{S("ДС при АПП"_cp), {4, 5, 6}},
                                         {S("ДС при КС"_cp), {7, 8, 9}},
                                         {S("Итого"_cp), {10, 11, 12}},
                                         {S("Cр. ст-ть"_cp), {13, 14}}};
  table(r, S(" |Диализ в ДС"_cp), upper, {}, cols, rows, false);
}

}  // namespace

// Either table is left out when its list is empty, so a period with dialysis only prints just the
// second one.
void printDayAll(Run& r, const std::string& caption) {
  DS_ALL(r, caption);
  DS_ALLDIAL(r);
}

// ---- volumes and sums of outpatient and dental care ----------------------------------------------

void volSumRow(Run& r, const std::string& suffix) {
  Poly p = polyMeasures(r, suffix);
  if (!accepted(r, p)) return;
  // Units are kept for kind 18 only. Clearing them after `accepted` lets the filter see the
  // measured units, while the unit cells of kind 17 stay 0.
  if (r.a.vid != 18) p.units = 0;
  const Value type = FTYPED(r.a.profil, "VED", r.dialysis);
  const std::string name = FDOCNAME(r.a.profil, "VED", false, false, r.yearMonth, p.dialKind != 0 || r.dialysis);
  fw::ReportRow& w = row(r.list1, 60, {{1, Value(name)}, {2, type}});
  const int dt = vi("DISP_TYP"), detail = vi("DETAIL"), obr = vi("OBR_VIS"), over = vi("OVER_BASE");
  double count = p.count;
  // A row with DISP_TYP set and DETAIL 0 stands for a case: it is counted in 37 (type 9) or 53
  // (type 10), then `count` becomes 0 so that it adds no visit below, though its sum still does.
  // Its DETAIL 1 rows are the visits, counted in 38 or 54 and in the common cells too.
  if (dt != 0 && detail == 0) {
    if (dt == 9) {
      add(w, 37, count);
      add(w, 39, p.indexed);
    } else if (dt == 10) {
      add(w, 53, count);
      add(w, 55, p.indexed);
    }
    count = 0;
  } else if (detail == 1 && dt == 9) {
    add(w, 38, count);
    add(w, 39, p.indexed);
  } else if (detail == 1 && dt == 10) {
    add(w, 54, count);
    add(w, 55, p.indexed);
  }
  // OBR_VIS = 1 marks an appeal. It raises the appeal cells (21, 27 and the matching "of which"
  // cells) and leaves before visits, units and sums, so it adds no money to the totals.
  if (obr == 1) {
    add(w, 21, count);
    add(w, 27, count);
    if (over == 8) add(w, 33, count);
    if (docHas("DS1_ITOG=U07.1")) add(w, 42, count);
    if (over == 11) add(w, 58, count);
    return;
  }
  int first = 0;
  // `first` is the first cell of the row's group, and the order of tests matters: an urgent visit
  // goes to 14 whatever its OBR_VIS or purpose. REABIL=2 goes to 19 and counts as an appeal as
  // well; other rows with OBR_VIS 0 go to 3 or 6 and to their subtotal in 9-11. An urgent visit
  // with a sum of 700 thus adds 1 to cells 14 and 25, and 700 to 16 and 28.
  if (docHas("NEOTLOG")) first = 14;
  else if (obr == 0 && docHas("REABIL=2")) {
    first = 19;
    add(w, 21, count);
    add(w, 27, count);
  } else if (obr == 0) {
    const std::string u = purposeOf();
    first = u == S("Л"_cp) || plat::rtrim(vtext("VED", "PURP7")) == S("Л"_cp) ? 6 : 3;
    add(w, 9, count);
    add(w, 10, p.units);
    add(w, 11, p.indexed);
  } else {
    first = 19;
  }
  // The groups' third cell is the sum; 19-22 have the appeals in between.
  add(w, first, count);
  add(w, first + 1, p.units);
  add(w, first == 19 ? 22 : first + 2, p.indexed);
  add(w, 25, count);
  add(w, 26, p.units);
  add(w, 28, p.indexed);
  add(w, 31, p.addTariff);
  // The visits and sum are added here; the appeals of the same group, cell 33, come from the
  // OBR_VIS = 1 branch above.
  if (over == 8) {
    add(w, 32, count);
    add(w, 34, p.indexed);
  }
  if (docHas("DS1_ITOG=U07.1")) {
    add(w, 43, count);
    add(w, 44, p.indexed);
  }
  if (docHas("DN=2") || docHas("DN=3")) {
    add(w, 47, count);
    add(w, 48, p.indexed);
  }
  if (docHas("SCHOOL_DIAB=1")) {
    add(w, 50, count);
    add(w, 51, p.indexed);
  }
  // Cell 58 is raised only by appeals and cell 59 only by the other rows, so the average in cell
  // 60 divides the visits' sum by the number of appeals.
  if (over == 11) add(w, 59, p.indexed);
}

void printVolSum(Run& r) {
  if (r.list1.empty()) return;
  Rows rows = r.list1;
  // Each entry is the average's cell, then its numerator and denominator: {12, {11, 9}} puts 3000
  // / 10 = 300 into cell 12. The `R` columns below name the same pairs, so a change here has to be
  // made there too.
  static const std::pair<int, std::pair<int, int>> avg[] = {
      {12, {11, 9}},  {13, {11, 10}}, {17, {16, 14}}, {18, {16, 15}}, {23, {22, 19}}, {24, {22, 20}},
      {29, {28, 25}}, {30, {28, 26}}, {35, {34, 32}}, {36, {34, 33}}, {40, {39, 37}}, {41, {39, 38}},
      {45, {44, 42}}, {46, {44, 43}}, {49, {48, 47}}, {52, {51, 50}}, {56, {55, 53}}, {57, {55, 54}},
      {60, {59, 58}}};
  const bool dental = r.a.vid == 18;
  for (fw::ReportRow& w : rows)
    for (const auto& [cell, q] : avg) {
      // Kind 17 has no per-unit averages: those cells stay empty and their columns are dropped.
      if (!dental && (cell == 13 || cell == 18 || cell == 24 || cell == 30)) continue;
      w[size_t(cell - 1)] = Value(ratio(at(w, q.first), at(w, q.second)));
    }
  // Names are compared in upper case and padded to 50, then by type. A type cell that holds no
  // text counts as empty, and equal rows keep the order in which they were added.
  std::stable_sort(rows.begin(), rows.end(), [](const fw::ReportRow& a, const fw::ReportRow& b) {
    const std::string na = plat::padr(plat::text::upper(a[0].text()), 50), nb = plat::padr(plat::text::upper(b[0].text()), 50);
    if (na != nb) return na < nb;
    const std::string ta = a[1].isText() ? a[1].text() : "", tb = b[1].isText() ? b[1].text() : "";
    return ta < tb;
  });
  const std::string V = S("Посещ."_cp), U = S("УЕТ"_cp), SUM = S("Сумма"_cp), A = S("Обращ."_cp);
  const std::string perVisit = S("Cр.|ст-ть|1 пос."_cp), perUnit = S("Cр.|ст-ть|1 УЕТ"_cp);
  // Kind 17 gets a plain number column in the same place, so the cell numbers are the same for
  // both kinds.
  auto unitAvg = [&](int a, int b) { return dental ? R(perUnit, 8, a, b) : N(perUnit, 8, 2); };
  std::vector<fw::ReportColumn> cols = {C(S("Врачебная специальность"_cp), 40), C(S("Тип"_cp), 3)};
  for (int i = 0; i < 3; ++i) {
    cols.push_back(N(V, 6, 0));
    cols.push_back(N(U, 6, 2));
    cols.push_back(N(SUM, 6, 2));
  }
  cols.push_back(R(perVisit, 8, 11, 9));
  cols.push_back(unitAvg(11, 10));
  cols.push_back(N(V, 6, 0));
  cols.push_back(N(U, 6, 2));
  cols.push_back(N(SUM, 6, 2));
  cols.push_back(R(perVisit, 8, 16, 14));
  cols.push_back(unitAvg(16, 15));
  for (int first : {19, 25}) {
    cols.push_back(N(V, 6, 0));
    cols.push_back(N(U, 6, 2));
    cols.push_back(N(A, 6, 0));
    cols.push_back(N(SUM, 6, 2));
    cols.push_back(R(perVisit, 8, first + 3, first));
    cols.push_back(unitAvg(first + 3, first + 1));
  }
  cols.push_back(r.year < 2024 ? N(S("В т.ч. сумма|по доп.тар.|из ср-в|МБТ субъекта"_cp), 12, 2)
                               : N(S("В т.ч. сумма|по доп.тар.|из средств|МБТ ФФОМС|на индик."_cp), 10, 2));
  const std::string CS = S("Cумма"_cp);
  cols.push_back(N(V, 6, 0));
  cols.push_back(N(A, 6, 0));
  cols.push_back(N(CS, 5, 2));
  cols.push_back(R(S("Cт-ть|1 пос."_cp), 8, 34, 32));
  cols.push_back(R(S("Cт-ть|1 обр."_cp), 8, 34, 33));
  // Appends five columns, the last two being averages over `first` and `first + 1`. `first` must
  // be the cell number of the next column to be pushed, as it is for 37 and 53.
  auto caseVisit = [&](int first) {
    cols.push_back(N(S("Случ."_cp), 5, 0));
    cols.push_back(N(S("Посещ"_cp), 5, 0));
    cols.push_back(N(CS, 5, 2));
    cols.push_back(R(S("Cт-ть|1 случ."_cp), 8, first + 2, first));
    cols.push_back(R(S("Cт-ть|1 пос."_cp), 8, first + 2, first + 1));
  };
  caseVisit(37);
  cols.push_back(N(S("Обращ"_cp), 5, 0));
  cols.push_back(N(S("Посещ"_cp), 5, 0));
  cols.push_back(N(CS, 5, 2));
  cols.push_back(R(S("Cт-ть|1 обращ."_cp), 8, 44, 42));
  cols.push_back(R(S("Cт-ть|1 пос."_cp), 8, 44, 43));
  for (int first : {47, 50}) {
    cols.push_back(N(S("Компл.|посещ."_cp), 6, 0));
    cols.push_back(N(CS, 5, 2));
    cols.push_back(R(S("Cт-ть|1|компл.|пос."_cp), 8, first + 1, first));
  }
  caseVisit(53);
  cols.push_back(N(S("Обращ"_cp), 5, 0));
  cols.push_back(N(CS, 5, 2));
  cols.push_back(R(S("Cт-ть|1 обращ."_cp), 8, 59, 58));
  std::vector<fw::HeadingGroup> upper = {{S("МП с проф.целью"_cp), {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
                                         {S("Неотложная помощь"_cp), {14, 15, 16, 17, 18}},
                                         {S("МП в связи с заболеванием|(л/д цель)"_cp), {19, 20, 21, 22, 23, 24}},
                                         {S("Итого"_cp), {25, 26, 27, 28, 29, 30}}};
  const std::string extra = S("В т.ч.|из средств|МБТ субъекта|сверх БП ОМС"_cp);
  // Both kinds share the 60 columns but not the headings: the over-programme money stands in 32-36
  // for dental care and in 58-60 for outpatient care.
  if (dental) {
    upper.push_back({extra, {32, 33, 34, 35, 36}});
  } else {
    upper.push_back({S("В т.ч. по углубл. дисп. (БП ОМС)"_cp), {37, 38, 39, 40, 41}});
    upper.push_back({S("в т.ч. АПП обр. с МКБ-10:|U07.1,U07.2, РП РФ №109-р (БП ОМС)"_cp), {42, 43, 44, 45, 46}});
    upper.push_back({S("в т.ч. диспансерное|наблюдение"_cp), {47, 48, 49}});
    upper.push_back({S("в т.ч. школы для пациентов с сахарным диабетом"_cp), {50, 51, 52}});
    upper.push_back({S("В т.ч. по дисп. по оценке репродукт. здоровья"_cp), {53, 54, 55, 56, 57}});
    upper.push_back({extra, {58, 59, 60}});
  }
  std::vector<fw::HeadingGroup> lower = {
      {S("Пос. с проф.целью"_cp), {3, 4, 5}},
      {S("Однократ. пос.с л/д целью"_cp) + (r.year >= 2023 ? S("/|компл.пос."_cp) : ""), {6, 7, 8}},
      {S("Всего"_cp), {9, 10, 11}}};
  table(r, S(" |Объемы и суммы по "_cp) + (dental ? S("стоматологии "_cp) : S("АПП "_cp)), upper, lower, cols, rows,
        false);
}

// ---- the modernisation programme's outpatient care -------------------------------------------------

void modernisationRow(Run& r, const std::string& suffix) {
  const Poly p = polyMeasures(r, suffix);
  if (!accepted(r, p)) return;
  const int doc = vi("NPPDOCTOR");
  const bool teens = doc >= 1400 && doc <= 1403, crisis = doc == 1414 || doc == 1415;
  int code = 0;
  Value type(S("   "));
  std::string name = S("Врачи-специалисты"_cp);
  // Without the detail view, doctors outside the two special code ranges share one row with code 0
  // and a blank type. Codes 1400-1403, 1414 and 1415 always get rows of their own.
  if (r.a.viewspec || teens || crisis) {
    code = doc;
    type = Value(measure("DOC", "TYPED") != 0 ? S("дет"_cp) : S("взр"_cp));
    name = plat::alltrim(vtext("DOC", "NAME"));
  }
  const double federal = m("VED", "SUMMA_FF", suffix) * r.sign, territorial = m("VED", "SUMMA_TF", suffix) * r.sign;
  auto feed = [&](fw::ReportRow& w) {
    add(w, 3, p.count);
    add(w, 4, federal);
    add(w, 5, territorial);
    add(w, 6, federal + territorial);
  };
  const size_t before = r.list1.size();
  fw::ReportRow& w = row(r.list1, 9, {{8, Value(double(code))}, {2, type}});
  // A grown list means `row` has just created this row, so the name and the sort tag in cell 9 are
  // written once. The tags put each subtotal after its rows: 0 other doctors, 1 and 2 teenagers
  // and their subtotal, 3 and 4 the crisis centre and its subtotal.
  if (r.list1.size() != before) {
    w[0] = Value(name);
    w[8] = Value(S(teens ? "1" : crisis ? "3" : "0"));
  }
  feed(w);
  if (teens || crisis) {
    const size_t n = r.list1.size();
    // The subtotals use codes 2 and 4 with a blank type. Doctors' own rows carry "дет" or "взр",
    // so the keys cannot collide.
    fw::ReportRow& t = row(r.list1, 9, {{8, Value(teens ? 2.0 : 4.0)}, {2, Value(S("   "))}});
    if (r.list1.size() != n) {
      t[0] = Value(teens ? S("ИТОГО по диспансеризации 14-х подростков"_cp) : S("ИТОГО по Центру кризисной беременности"_cp));
      t[8] = Value(S(teens ? "2" : "4"));
    }
    feed(t);
  }
}

void printModernisation(Run& r) {
  if (r.list1.empty()) return;
  Rows rows = r.list1;
  // Averages are worked out only now, from the finished sums: cell 7 is cell 6 divided by cell 3.
  for (fw::ReportRow& w : rows) w[6] = Value(ratio(at(w, 6), at(w, 3)));
  std::stable_sort(rows.begin(), rows.end(), [](const fw::ReportRow& a, const fw::ReportRow& b) {
    if (a[8].text() != b[8].text()) return a[8].text() < b[8].text();
    const std::string na = plat::padr(plat::text::upper(a[0].text()), 50), nb = plat::padr(plat::text::upper(b[0].text()), 50);
    if (na != nb) return na < nb;
    return a[1].text() < b[1].text();
  });
  std::vector<fw::ReportColumn> cols = {C(S("Наименование тарифа"_cp), 40), C(S("Тип"_cp), 3),
                                        N(S("Кол-во|посещ."_cp), 6, 0),    N(S("ФФОМС"_cp), 6, 2),
                                        N(S("РЕГФОН"_cp), 6, 2),           N(S("Всего"_cp), 6, 2),
                                        R(S("Cр.|ст-ть|посещ."_cp), 6, 6, 3)};
  // The subtotals are shown as text so that the totals line counts each visit once.
  bool teens = false, crisis = false;
  // This runs after the sort because `CHANGEN_C` takes the row's position. Column 3 is the first
  // figure column, so the subtotal's name and type are left alone.
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string tag = rows[i][8].text();
    if ((tag == "2" && !teens) || (tag == "4" && !crisis)) {
      (tag == "2" ? teens : crisis) = true;
      CHANGEN_C(rows, cols, int(i + 1), 3);
    }
  }
  table(r, S(" |АПМП"_cp), {{S("Сумма по доп.тарифу"_cp), {4, 5, 6}}}, {}, cols, rows, false);
}

}  // namespace rp::f4
