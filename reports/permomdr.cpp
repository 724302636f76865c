// reports/permomdr.cpp: the modernisation-programme sub-reports of the per-MO report: polyclinic
// tariffs (`SVODMDR` with `GETVEDMDRP`) and hospital MES (`SVODMDRS`).
#include <algorithm>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "reports/dispatch.hpp"
#include "reports/form4names.hpp"
#include "reports/permoparts.hpp"
#include "reports/permorows.hpp"
#include "reports/shared.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;

namespace {

// Builds two modernisation-programme tables for one MO and month from the `VED` register, one for
// polyclinic tariffs and one for hospital MES. Each report walks the register by MO, month and
// place, filters the rows, and adds each population's figures into a wide row found by key or
// appended. The cells past the printed columns hold the keys for finding, sorting and grouping, so
// they are cut off only after the sort. The finished rows then go through the shared layout
// helpers to `MYGENER1`. The reports share no state beyond the open registers, and both return
// nothing when no row passes.
std::string S(std::string_view v) { return std::string(v); }
std::string str(double v, int w) { return plat::formatNumber(v, w, 0); }
db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
int vi(const char* f) { return int(measure("VED", f)); }
// A `VED` measure of the population (1 the working population's twin).
double mv(const char* plain, const char* twin, int population) {
  return measure("VED", population == 1 ? twin : plain);
}


// The MO line of the titles in the identification years' wording, with the out-of-town part.
std::string moLine(int source, const std::string& outOfTown) {
  std::string t = source == 2 ? S("Идентифицированные"_cp) : S("Отчет по МО"_cp);
  t += outOfTown;
  if (source == 3) t += S("(с идент.)"_cp);
  return t + " : " + plat::alltrim(area("LPU").get("NAME").text());
}
std::string periodLine(const PerMoRun& run) {
  return S("|Период времени: "_cp) + rc::NTOCMONTH(run.month) + " " + su::CFILEYEAR + S(" г."_cp);
}

bool passesSource(int source) {
  const bool lech = !area("VED").get("DATE_LECH").date().empty();
  // Source 1 refuses rows with `DATE_LECH`, source 2 those without it, and other sources take
  // both.
  return !((source == 1 && lech) || (source == 2 && !lech));
}
bool passesVolumes(int volumes) {
  const int overMz = vi("OVER_MZ");
  // Volumes 2 means everything except `OVER_MZ` 3; any other value must match `OVER_MZ` exactly.
  return (volumes == 2 && overMz != 3) || overMz == volumes;
}

// The trimmed name of the current row's speciality (`DOC` follows `VED`).
std::string docName() {
  db::WorkArea* doc = su::workspace().find("DOC");
  return doc && !doc->eof() ? plat::alltrim(doc->get("NAME").text()) : std::string();
}

// Sort key for names: case is ignored and the width is even. A cell that no longer holds text
// sorts as blank.
std::string upperName(const Value& v) { return plat::padr(plat::text::upper(v.isText() ? v.text() : ""), 50); }

}  // namespace

// ---- the polyclinic ----------------------------------------------------------------------------

std::optional<fw::ReportRecord> SVODMDR(const PerMoRun& run, int financing, int source, int insurers, int contracts,
                                        int volumes, int /*payment*/) {
  constexpr size_t cells = 18;  // ... 14 empty, 15 label, 16 code, 17 speciality code, 18 tag
  // `byCode` makes the insurer code part of the row key, while `grouped` also lays the table out
  // under labels. With contracts 1 and financing other than 1, rows are kept apart by code but not
  // grouped.
  const bool byCode = contracts == 1 || insurers == 1;
  const bool grouped = (financing == 1 && contracts == 1) || insurers == 1;
  ReportRows rows;
  // GETVEDMDRP: the row of a speciality code and code, appended when missing.
  auto rowOf = [&](int spec, const std::string& code, const std::string& label, const std::string& name,
                   const std::string& tag) -> fw::ReportRow& {
    // Without `byCode` the speciality alone identifies the row, so its label and code remain those
    // of the first record that created it.
    auto it = std::find_if(rows.begin(), rows.end(), [&](const fw::ReportRow& r) {
      return r[16].number() == spec && (!byCode || r[15].text() == code);
    });
    if (it != rows.end()) return *it;
    fw::ReportRow r(cells, Value(0.0));
    r[0] = Value(name);
    r[13] = Value(std::string());
    r[14] = Value(label);
    r[15] = Value(code);
    r[16] = Value(double(spec));
    r[17] = Value(tag);
    rows.push_back(std::move(r));
    return rows.back();
  };
  // `first` is the 1-based cell of the overall figure, followed by populations 1 and 2. `add(r, 5,
  // 2, v)` therefore raises cells 5 and 7, which are indexes 4 and 6.
  auto add = [](fw::ReportRow& r, size_t first, int population, double v) {
    r[first - 1] = Value(r[first - 1].number() + v);
    r[first - 1 + size_t(population)] = Value(r[first - 1 + size_t(population)].number() + v);
  };

  db::WorkArea& ved = area("VED");
  db::PositionGuard keep(ved);
  ved.setOrder(1);
  for (int place : {1, 2}) {
    const std::string key = str(run.mo, 4) + str(run.month, 2) + str(place, 2);
    for (bool ok = ved.seekKey(key); ok && !ved.eof(); ved.skip()) {
      // The key is the MO, month and place, so the first record whose key starts differently ends
      // this place.
      if (ved.currentKey(1).compare(0, key.size(), key) != 0) break;
      if (measure("VED", "SUMMA_FF") == 0 && measure("VED", "SUMMA1_FF") == 0 && measure("VED", "SUMMA_TF") == 0 &&
          measure("VED", "SUMMA1_TF") == 0)
        continue;
      if (!passesSource(source) || !passesVolumes(volumes)) continue;
      for (int p = run.npop1; p <= run.npop2; ++p) {
        const std::string code = ved.get(p == 1 ? "SMOFIN1" : "SMOFIN").text();
        if (!LFIN(financing, code)) continue;
        const double tf = mv("SUMMA_TF", "SUMMA1_TF", p), ff = mv("SUMMA_FF", "SUMMA1_FF", p);
        // A population without money is left out even if it has visits, so the visits printed are
        // only those paid from the programme.
        if (tf + ff == 0) continue;
        const double visits = mv("VISIT", "VISIT1", p);
        const int doc = vi("NPPDOCTOR");
        const bool teen = doc >= 1400 && doc <= 1403, crisis = doc == 1414 || doc == 1415;
        // Specialities 1400 to 1403, 1414 and 1415 keep rows of their own, and all others collapse
        // into speciality 0 under one common name.
        const int spec = teen || crisis ? doc : 0;
        const int insurer = vi("NPPSMO");
        const std::string rowCode = insurers == 1 ? str(insurer, 10) : code;
        const std::string label = insurers == 1 ? su::SEEKSMO(insurer, true) : su::SEEKSMOFIN(code);
        const std::string name = spec == 0 ? S("Врачи-специалисты"_cp) : docName();
        // The tag gives the print order: 0 for the common row, 1 for 1400 to 1403, 3 for 1414 and
        // 1415. Their subtotals get 2 and 4 and so land right after the rows they sum.
        const std::string tag = spec == 0 ? "0" : spec < 1414 ? "1" : "3";
        auto feed = [&](fw::ReportRow& r) {
          add(r, 2, p, visits);
          add(r, 5, p, tf);
          add(r, 8, p, ff);
          add(r, 11, p, tf + ff);
        };
        // Each row is filled before `rowOf` is called again, because appending another row may
        // move the ones already stored. The subtotals use 2 and 4 as speciality numbers, which
        // cannot meet 0 or the 1400s.
        feed(rowOf(spec, rowCode, label, name, tag));
        if (teen) feed(rowOf(2, rowCode, label, S("Итого по диспансеризации 14-х подростков"_cp), "2"));
        if (crisis) feed(rowOf(4, rowCode, label, S("Итого по Центру кризисной беременности"_cp), "4"));
      }
    }
  }
  if (rows.empty()) return std::nullopt;

  // One name, three visit counts and three groups of three sums make 13 columns, the same as the
  // first 13 cells of a row. Adding a column means shifting the service cells after them.
  std::vector<fw::ReportColumn> cols = {textColumn(perMoFirstHeading(S("Наименование тарифа"_cp), financing, insurers), 25)};
  const std::string pops[] = {S("Всего"_cp), S("Работ"_cp), S("Нераб"_cp)};
  for (const std::string& h : pops) cols.push_back(numberColumn(h, 5, 0));
  for (int g = 0; g < 3; ++g)
    for (const std::string& h : pops) cols.push_back(numberColumn(h, 5, 2));
  const std::vector<fw::HeadingGroup> upper = {{S("Кол-во посещений"_cp), {2, 3, 4}},
                                               {S("Сумма по доп.тарифу РЕГФОН"_cp), {5, 6, 7}},
                                               {S("Сумма по доп.тарифу ФФОМС"_cp), {8, 9, 10}},
                                               {S("Итого"_cp), {11, 12, 13}}};
  // The subtotal rows print but stay out of the totals.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i][17].text() == "2" || rows[i][17].text() == "4") headingToText(rows, cols, i);
  // Runs while the label and tag cells still exist. Grouped output needs equal labels next to each
  // other; within a label the tag decides, then the name.
  std::stable_sort(rows.begin(), rows.end(), [&](const fw::ReportRow& a, const fw::ReportRow& b) {
    if (grouped && a[14].text() != b[14].text()) return a[14].text() < b[14].text();
    if (a[17].text() != b[17].text()) return a[17].text() < b[17].text();
    return upperName(a[0]) < upperName(b[0]);
  });
  ReportRows out;
  if (grouped) {
    // Cell numbers here count from 1, so 15 is the label at index 14. The resize after it drops
    // the service cells so that rows match the columns.
    ReportRows labelled = FILLPRN2(rows, cols, 15);
    for (fw::ReportRow& r : labelled) r.resize(cols.size(), Value(std::string()));
    ADDPRN(1, out, labelled, cols, false, false);
  } else {
    for (fw::ReportRow& r : rows) r.resize(cols.size());
    ADDPRN(1, out, rows, cols, false, true);
  }
  std::string title;
  // The line with the MO, period and insurers is added only in the insurers' layout; otherwise the
  // title starts with the payment heading.
  if (insurers == 1)
    title = moLine(source, "") + periodLine(run) + S("|(по пол-ке, "_cp) + perMoInsurersClause(financing, volumes) + ")";
  title += S("| |Оплата АПМП за счет средств Программы модернизации"_cp);
  return fw::MYGENER1(title, upper, {}, cols, out, "", true, false);
}

// ---- the hospital ------------------------------------------------------------------------------

std::optional<fw::ReportRecord> SVODMDRS(const PerMoRun& run, int place, int financing, int source, int insurers,
                                         int contracts, int volumes, int outOfTown, int otherRegions, int paidBy) {
  constexpr size_t cells = 29;  // ... 25 MES key, 26 label, 27 code, 28 place, 29 tag
  const bool groupFive = place == 5;
  const bool byCode = contracts == 1 || insurers == 1;
  // Grouping puts rows under an insurer label. `separated` governs the extra rows that set place 9
  // apart, and never holds together with `grouped`, since each needs the opposite financing or
  // insurers setting.
  const bool grouped = (financing == 1 && contracts == 1) || insurers == 1;
  const bool separated = financing != 1 && insurers != 1;
  ReportRows rows;
  long separator = -1;
  const std::string wanted = S("К"_cp);
  db::WorkArea& ved = area("VED");
  db::PositionGuard keep(ved);
  ved.setOrder(1);
  // Place 9 comes last on purpose: its rows go below the separator, after the rows of places 5 and
  // 15 are complete.
  const std::vector<int> places = groupFive ? std::vector<int>{5, 15, 9} : std::vector<int>{4, 14};
  for (int pl : places) {
    const std::string key = str(run.mo, 4) + str(run.month, 2) + str(pl, 2);
    for (bool ok = ved.seekKey(key); ok && !ved.eof(); ved.skip()) {
      if (ved.currentKey(1).compare(0, key.size(), key) != 0) break;
      const std::string purpose = ved.get("PURPOSE").text();
      if (plat::rtrim(purpose) != wanted) continue;
      const int mes = vi("MES_ID");
      if (mes == 0) continue;
      // The volume rule is applied by `FCOUNT_VOL` with the record's place and purpose, not by
      // `passesVolumes` as in the polyclinic report.
      if (!rc::FCOUNT_VOL(2, 2, volumes, vi("OVER_MZ"), pl, purpose).counts) continue;
      // The out-of-town report takes rows of either source, so the `DATE_LECH` test is skipped for
      // it.
      if (outOfTown != 1 && !passesSource(source)) continue;
      if (outOfTown == 1 && otherRegions == 1) {
        const std::string city = ved.get("CODCITY").text();
        // With other regions excluded, a row stays only if its city code begins with the home
        // region and is not that region followed by six zeros.
        if (city.substr(0, 2) != su::homeRegion() || plat::alltrim(city) == su::homeRegion() + "000000") continue;
      }
      for (int p = run.npop1; p <= run.npop2; ++p) {
        const std::string code = ved.get(p == 1 ? "SMOFIN1" : "SMOFIN").text();
        if (!LFIN(financing, code)) continue;
        const double count = mv("VISIT", "VISIT1", p), statBeds = mv("BED_STAT", "BED_STAT1", p);
        // A row needs a count or statistical bed days; money alone does not bring it in.
        if (count == 0 && statBeds == 0) continue;
        const double beds = mv("BED_DAY", "BED_DAY1", p);
        double tf = mv("SUMMA_TF", "SUMMA1_TF", p);
        // The single-channel sum joins `tf` before the tag is worked out, so it can decide which
        // row the record goes to.
        if (paidBy >= 4) tf += mv("SUM_SNGL", "SUM1_SNGL", p);
        const double ff = mv("SUMMA_FF", "SUMMA1_FF", p);
        const double statCount = mv("VISIT_STAT", "VISIT_STA1", p);
        // Records paid from `tf` alone get rows of their own: 500 and 0 give tag "1", while 500
        // and 200 give "0".
        const std::string tag = ff == 0 && tf != 0 ? "1" : "0";
        const int insurer = vi("NPPSMO");
        const std::string rowCode = insurers == 1 ? str(insurer, 10) : code;
        const std::string name = FDOCNAME();
        const std::string type = measure("DOC", "TYPED") == 0 ? S("взр"_cp) : S("дет"_cp);
        // MES and model are packed into one number: MES 1234 with model 5 gives 123405. Keys stay
        // distinct as long as the model number is below 100.
        const double mesKey = mes * 100 + vi("MODEL_ID");
        auto it = std::find_if(rows.begin(), rows.end(), [&](const fw::ReportRow& r) {
          // The text test stands first, so a row whose first cell is not text is passed over
          // before its name is compared. Place is part of the key, so the same bed profile in
          // places 5 and 15 gives two rows.
          return r[0].isText() && r[0].text() == name && r[1].text() == type && r[24].number() == mesKey &&
                 r[28].text() == tag && r[27].number() == pl && (!byCode || r[26].text() == rowCode);
        });
        if (it == rows.end()) {
          // The separator goes in once, just before the first new row of place 9. Its index is
          // kept because the later sort must not touch anything above it.
          if (pl == 9 && separated && separator < 0) {
            separator = long(rows.size());
            placeNineRows(rows, cells, 27);
          }
          fw::ReportRow r(cells, Value(0.0));
          r[0] = Value(name);
          r[1] = Value(type);
          r[2] = Value(su::SEEKMES(mes, vi("MODEL_ID")));
          r[24] = Value(mesKey);
          r[25] = Value(insurers == 1 ? su::SEEKSMO(insurer, true) : su::SEEKSMOFIN(code));
          r[26] = Value(rowCode);
          r[27] = Value(double(pl));
          r[28] = Value(tag);
          rows.push_back(r);
          // Appending invalidates the earlier search result, so the iterator is taken again before
          // the figures are added.
          it = rows.end() - 1;
        }
        fw::ReportRow& r = *it;
        const size_t k = p == 1 ? 0 : 1;
        // `cell` is the 1-based overall cell. `put(4, v)` raises cells 4 and 5 for population 1,
        // and 4 and 6 for the other.
        auto put = [&](size_t cell, double v) {
          r[cell - 1] = Value(r[cell - 1].number() + v);
          r[cell + k] = Value(r[cell + k].number() + v);
        };
        put(4, groupFive ? count : beds);
        put(7, groupFive ? beds : count);
        put(10, tf);
        put(13, ff);
        put(16, tf + ff);
        put(19, statCount);
        put(22, statBeds);
      }
    }
    if (!grouped) {
      // In name order: after the first place all rows, later only those from the separator on.
      const size_t from = separator >= 0 ? size_t(separator) + 3 : 0;
      if (from < rows.size())
        std::stable_sort(rows.begin() + long(from), rows.end(), [](const fw::ReportRow& a, const fw::ReportRow& b) {
          if (upperName(a[0]) != upperName(b[0])) return upperName(a[0]) < upperName(b[0]);
          if (a[1].text() != b[1].text()) return a[1].text() < b[1].text();
          if (a[2].text() != b[2].text()) return a[2].text() < b[2].text();
          return a[28].text() < b[28].text();
        });
    }
  }
  if (rows.empty()) return std::nullopt;

  std::vector<fw::ReportColumn> cols = {textColumn(perMoFirstHeading(S("Профиль коек"_cp), financing, insurers), 25),
                                        textColumn(S("Тип"_cp), 3), textColumn(S("Наименование МЭС"_cp), 25)};
  // Called seven times, it adds 21 columns to the three text ones. The 24 columns match cells 1 to
  // 24, and cells 25 to 29 are keys that are cut off before printing.
  auto triple = [&](int w, int d) {
    cols.push_back(numberColumn(S("Всего"_cp), w, d));
    cols.push_back(numberColumn(S("Работ"_cp), 5, d));
    cols.push_back(numberColumn(S("Нераб"_cp), 5, d));
  };
  triple(6, 0);
  triple(6, 0);
  triple(5, 2);
  triple(5, 2);
  triple(5, 2);
  triple(6, 0);
  triple(6, 0);
  const std::vector<fw::HeadingGroup> upper = {
      {S("Кол-во|пролеч"_cp), {4, 5, 6}},          {S("Койко-|дни"_cp), {7, 8, 9}},
      {S("Сумма по тарифу РЕГФОН"_cp), {10, 11, 12}}, {S("Сумма по доп.тарифу ФФОМС"_cp), {13, 14, 15}},
      {S("Итого сумма"_cp), {16, 17, 18}},         {S("Статистика"_cp), {19, 20, 21, 22, 23, 24}}};
  // The statistics heading spans cells 19 to 24, and this second level divides it into patients
  // and bed days.
  const std::vector<fw::HeadingGroup> lower = {{S("Кол-во|пролеч"_cp), {19, 20, 21}}, {S("Койко-|дни"_cp), {22, 23, 24}}};
  ReportRows out;
  if (grouped) {
    std::stable_sort(rows.begin(), rows.end(), [](const fw::ReportRow& a, const fw::ReportRow& b) {
      if (a[25].text() != b[25].text()) return a[25].text() < b[25].text();
      // Subtracting from 100 turns the place order round: places 15, 9 and 5 become 85, 91 and 95
      // and print in that order under each label.
      const int pa = 100 - int(a[27].number()), pb = 100 - int(b[27].number());
      if (pa != pb) return pa < pb;
      if (upperName(a[0]) != upperName(b[0])) return upperName(a[0]) < upperName(b[0]);
      if (a[1].text() != b[1].text()) return a[1].text() < b[1].text();
      if (a[2].text() != b[2].text()) return a[2].text() < b[2].text();
      return a[28].text() < b[28].text();
    });
    // Cells 26 and 28, counted from 1, are the label and the place, the first two keys of the sort
    // above. Both are still needed here, so the rows are cut only afterwards.
    ReportRows labelled = FILLPRN2(rows, cols, 26, 28);
    for (fw::ReportRow& r : labelled) r.resize(cols.size(), Value(std::string()));
    ADDPRN(1, out, labelled, cols, false, false);
  } else {
    for (fw::ReportRow& r : rows) r.resize(cols.size());
    ADDPRN(1, out, rows, cols, false, true);
  }
  std::string title;
  if (insurers == 1) {
    // The out-of-town wording follows the same two switches as the row filter, so a change to one
    // should be carried into the other.
    const std::string away = outOfTown == 1 ? S("(иногородние"_cp) +
                                                  (otherRegions == 1 ? S(",б/з др.регионов и безадресных"_cp) : "") + ")"
                                            : "";
    title = moLine(source, away) + periodLine(run) + S("|( по стац-ру, "_cp) + perMoInsurersClause(financing, volumes) +
            (paidBy >= 4 ? S(", включая однокан.фин-ние"_cp) : "") + ")";
  }
  // The place group names the table: place 5 gives the round-the-clock hospital, anything else the
  // intensive care heading for places 4 and 14.
  title += S("| |Оплата по модернизации, "_cp) + (groupFive ? S("круглосуточный стационар"_cp) : S("реанимация"_cp));
  return fw::MYGENER1(title, upper, lower, cols, out, "", true, false);
}

}  // namespace rp
