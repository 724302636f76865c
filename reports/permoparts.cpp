// reports/permoparts.cpp: the polyclinic place and hospital place-group sub-reports of the per-MO
// report (`SVODMONTH` with `GETVEDPOL`, `SVODMONTHS`).
#include "reports/permoparts.hpp"

#include <algorithm>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "startup/lookups.hpp"
#include "reports/dispatch.hpp"
#include "reports/emptyrows.hpp"
#include "reports/form4names.hpp"
#include "reports/permorows.hpp"
#include "reports/shared.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/yearutil.hpp"

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }
db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
int vi(const char* f) { return int(measure("VED", f)); }
std::string str(double v, int w) { return plat::formatNumber(v, w, 0); }

// `sx` is "1" for the working population and empty for the plain fields. `SUM_K` and `SUM_SNGL`
// take the 1 in the middle of the name, the rest at the end, so `BED_DAY` becomes `BED_DAY1`.
std::string twinOf(const std::string& base, const std::string& sx) {
  if (sx.empty()) return base;
  if (base == "SUM_K") return "SUM1_K";
  if (base == "SUMV2") return "SUMV21";
  if (base == "SUM_SNGL") return "SUM1_SNGL";
  return base + sx;
}
double mv(const std::string& base, const std::string& sx) { return measure("VED", twinOf(base, sx)); }

struct Purpose {
  std::string code;     // padded to 2
  std::string comment;  // first 10 characters
  // Set once a record has been added under the purpose; SVODMONTH counts these flags to decide
  // about the closing totals.
  bool present = false;
};

// A purpose's position in the result fixes its block of columns in SVODMONTH, so the scan order is
// the printed order. If `PURP` is not found or has no row for the place, the result is empty and
// SVODMONTH gives no report.
std::vector<Purpose> purposesOf(int place) {
  std::vector<Purpose> out;
  db::WorkArea* purp = su::workspace().find("PURP");
  if (!purp) return out;
  db::PositionGuard keep(*purp);
  purp->setOrder(0);
  for (purp->goTop(); !purp->eof(); purp->skip())
    if (int(purp->get("PLACE").number()) == place)
      out.push_back({plat::padr(purp->get("PURPOSE").text(), 2),
                     plat::rtrim(plat::substr(purp->get("COMMENT").text(), 1, 10)), false});
  return out;
}


}  // namespace

// Financing is tested first: with both arguments 1 the contract prefix is used and the insurers'
// prefix is not added.
std::string perMoFirstHeading(const std::string& base, int financing, int insurers) {
  if (financing == 1) return S("Догов.СМО/|"_cp) + base;
  if (insurers == 1) return S("Наименование СМП/|"_cp) + base;
  return base;
}

// Financing is forced into 1 to 3, so 0 reads as 1 and 5 as 3. Volumes 2 adds no phrase, nor does
// a value outside 0 to 3.
std::string perMoInsurersClause(int financing, int volumes) {
  static const std::string_view fin[] = {"застрахованных"_cp, "незастрахованных"_cp, "всех"_cp};
  static const std::string_view vol[] = {"в рамках МЗ"_cp, "сверх МЗ"_cp, "все(кроме дог.ГПХ)"_cp, "по дог.ГПХ"_cp};
  return S(fin[std::clamp(financing, 1, 3) - 1]) + S(", в разрезе СМП"_cp) +
         (volumes != 2 && volumes >= 0 && volumes <= 3 ? ", " + S(vol[volumes]) : "");
}

// Judges the row `LPU` stands on, so `LPU` must be at `run.mo`; at the end of the table the answer
// is no. Both ends of the attachment window count as inside. The answer decides whether the
// reports below split their rows into roles.
bool perMoFundHolder(const PerMoRun& run) {
  db::WorkArea& lpu = area("LPU");
  if (lpu.eof()) return false;
  return lpu.get("MASTER").logical() && int(lpu.get("NOR_PAY").number()) == 2 &&
         run.yearMonth >= su::CBEGATTACH && run.yearMonth <= su::CENDATTACH;
}

std::optional<fw::ReportRecord> SVODMONTH(const PerMoRun& run, int place, int financing, int source,
                                          int insurers, int contracts, int volumes, int payment, int paidBy) {
  std::vector<Purpose> purposes = purposesOf(place);
  if (purposes.empty()) return std::nullopt;
  // Three populations each for visits and money, and for places 6 and 7 a further measure between
  // them.
  const size_t block = place == 6 || place == 7 ? 9 : 6;
  // Counted from 1. With two purposes in blocks of 6, `totals` is 4 + 12 = 16 and `cells` is 23:
  // the sums are cells 16 to 18, the label 21, the code 22, the speciality 23. The hidden cells
  // are addressed from the end of the row, so they move with the number of purposes.
  const size_t totals = 4 + block * purposes.size();  // first of the three total-sum cells
  const size_t cells = totals + 3 + 4;                 // + empty cell, label, code, speciality
  // Splitting rows by code ignores the financing, whereas grouping them under contract labels
  // further down also asks for financing 1.
  const bool byCode = contracts == 1 || insurers == 1;
  const bool holder = perMoFundHolder(run);
  std::vector<ReportRows> roles(3);

  db::WorkArea& ved = area("VED");
  db::PositionGuard keep(ved);
  ved.setOrder(1);
  // The key covers MO, month and place but no purpose, so one walk meets all purposes of the place
  // and each record finds its own block below.
  const std::string key = str(run.mo, 4) + str(run.month, 2) + str(place, 2);
  for (bool ok = ved.seekKey(key); ok && !ved.eof(); ved.skip()) {
    if (ved.currentKey(1).compare(0, key.size(), key) != 0) break;
    // Source 1 takes records with an empty `DATE_LECH`, source 2 those with a date, other values
    // both. The title words the two as care given in the reporting period and before it.
    const bool lech = !ved.get("DATE_LECH").date().empty();
    if ((source == 1 && lech) || (source == 2 && !lech)) continue;
    const int overMz = vi("OVER_MZ");
    if (!((volumes == 2 && overMz != 3) || overMz == volumes)) continue;
    const int dt = vi("DISP_TYP"), detail = vi("DETAIL");
    // A record with a `DISP_TYP` counts in its `DETAIL` 1 form alone; one without counts unless
    // `OBR_VIS` is 1.
    if (!((dt != 0 && detail == 1) || (dt == 0 && vi("OBR_VIS") != 1))) continue;
    // Payment 2 narrows the report to records marked "P" in `PENS` that also have an insurer
    // number.
    if (payment == 2 && !(plat::rtrim(ved.get("PENS").text()) == "P" && vi("NPPSMO") != 0)) continue;
    const std::string purpose = plat::padr(ved.get("PURPOSE").text(), 2);
    // A purpose not listed for this place has no block of columns, so its record is left out.
    auto pit = std::find_if(purposes.begin(), purposes.end(), [&](const Purpose& p) { return p.code == purpose; });
    if (pit == purposes.end()) continue;
    // First cell of the purpose's block, counted from 1: the third purpose, index 2, in blocks of
    // 9 begins at 4 + 18 = 22.
    const size_t first = 4 + block * size_t(pit - purposes.begin());
    for (int p = run.npop1; p <= run.npop2; ++p) {
      const std::string sx = p == 1 ? "1" : "";
      const std::string code = ved.get("SMOFIN" + sx).text();
      if (!LFIN(financing, code)) continue;
      // GETVEDPOL: the values of the row and population.
      const double visits = detail == 3 ? 0 : mv("VISIT", sx);
      const double second = detail == 3 ? 0 : place == 6 ? mv("BED_DAY", sx) : mv("UET_ALL", sx);
      double sum = mv("SUM_K", sx);
      // `SUMV2` stands in when `SUM_K` is 0, and replaces it whatever its value when the record
      // has a `DISP_TYP`. The `SUM_SNGL` part comes on top of either.
      if (sum == 0 || dt != 0) sum = mv("SUMV2", sx);
      if (paidBy >= 4) sum += mv("SUM_SNGL", sx);
      const int insurer = vi("NPPSMO");
      // With insurers asked, the row's code is the insurer's number; the financing test above
      // still uses the `SMOFIN` code.
      const std::string rowCode = insurers == 1 ? str(insurer, 10) : code;
      const std::string label = insurers == 1 ? su::SEEKSMO(insurer, true) : su::SEEKSMOFIN(code);
      // Insurer 0 is tested before `ATTACH`, so for a fund holder such a record goes to role 3
      // even when it is attached to this MO.
      const int role = !holder ? 1 : insurer == 0 ? 3 : vi("ATTACH") == run.mo ? 1 : 2;
      ReportRows& group = roles[size_t(role - 1)];
      const int doc = vi("NPPDOCTOR"), pct = vi("PR");
      // One row stands for a speciality and percent, and also for a code when the report splits by
      // code. Populations and purposes are not compared: they share the row and differ by cell.
      auto it = std::find_if(group.begin(), group.end(), [&](const fw::ReportRow& r) {
        return r[cells - 1].number() == doc && r[2].number() == pct && (!byCode || r[cells - 2].text() == rowCode);
      });
      if (it == group.end()) {
        fw::ReportRow r(cells, Value(0.0));
        r[0] = Value(FDOCNAME());
        r[1] = Value(measure("DOC", "TYPED") == 0 ? S("взр"_cp) : S("дет"_cp));
        r[2] = Value(double(pct));
        r[cells - 4] = Value(std::string());
        r[cells - 3] = Value(label);
        r[cells - 2] = Value(rowCode);
        r[cells - 1] = Value(double(doc));
        group.push_back(r);
        it = group.end() - 1;
      }
      fw::ReportRow& r = *it;
      // `cell` counts from 1 and is the total; with `lstatus` the population's own cell gets the
      // value too. For cell 4 and population 2 that is index 5, or cell 6. The total stands first
      // of the three here, but last in the paraclinic rows.
      auto put = [&](size_t cell, double v) {
        r[cell - 1] = Value(r[cell - 1].number() + v);
        if (run.lstatus) r[cell - 1 + size_t(p)] = Value(r[cell - 1 + size_t(p)].number() + v);
      };
      put(first, visits);
      if (block == 9) put(first + 3, second);
      // Money takes the last three cells of the block: offset 3 in blocks of 6, offset 6 in blocks
      // of 9.
      put(first + block - 3, sum);
      put(totals, sum);
      pit->present = true;
    }
  }
  const size_t present = size_t(std::count_if(purposes.begin(), purposes.end(), [](const Purpose& p) { return p.present; }));
  if (present == 0) return std::nullopt;
  // With a single purpose in use the closing totals would repeat its sums, so they are zeroed. The
  // cells themselves stay, which keeps the column numbers valid.
  if (present == 1)
    for (ReportRows& g : roles)
      for (fw::ReportRow& r : g)
        for (size_t c = totals; c < totals + 3; ++c) r[c - 1] = Value(0.0);

  // The columns and heading groups.
  const std::string first = perMoFirstHeading(S("Специальность врача"_cp), financing, insurers);
  std::vector<fw::ReportColumn> cols = {textColumn(first, 25), textColumn(S("Тип"_cp), 3), textColumn("%", 3)};
  std::vector<fw::HeadingGroup> upper, lower;
  const std::string pops[] = {S("Всего"_cp), S("Работ"_cp), S("Нераб"_cp)};
  // Columns are built for purposes without records too, since the cell numbers were fixed before
  // `VED` was read.
  for (size_t j = 0; j < purposes.size(); ++j) {
    const int base = int(4 + block * j);
    std::vector<int> span;
    for (int c = 0; c < int(block); ++c) span.push_back(base + c);
    for (const std::string& h : pops) cols.push_back(numberColumn(h, 5, 0));
    if (block == 9)
      for (const std::string& h : pops) cols.push_back(numberColumn(h, 5, place == 7 ? 2 : 0));
    for (const std::string& h : pops) cols.push_back(numberColumn(h, 5, 2));
    // Place 7 gets no heading per purpose; its groups over cells 4 to 12 are set after the loop.
    if (place == 7) continue;
    upper.push_back({purposes[j].comment, span});
    if (place == 6) {
      lower.push_back({S("Случ."_cp), {base, base + 1, base + 2}});
      lower.push_back({S("Дни|лечен"_cp), {base + 3, base + 4, base + 5}});
      lower.push_back({S("Сумма с/инд"_cp), {base + 6, base + 7, base + 8}});
    } else {
      lower.push_back({S("Посещ"_cp), {base, base + 1, base + 2}});
      lower.push_back({S("Сумма с/инд"_cp), {base + 3, base + 4, base + 5}});
    }
  }
  if (place == 7) {
    upper = {{S("Посещ"_cp), {4, 5, 6}}, {S("УЕТ"_cp), {7, 8, 9}}, {S("Сумма с/инд"_cp), {10, 11, 12}}};
  }
  for (const std::string& h : pops) cols.push_back(numberColumn(h, 5, 2));
  upper.push_back({S("Итого|сумма с/инд"_cp), {int(totals), int(totals + 1), int(totals + 2)}});

  // The rows by role, grouped by label when contracts or insurers are disclosed.
  const bool grouped = (financing == 1 && contracts == 1) || insurers == 1;
  auto upperName = [](const fw::ReportRow& r) { return plat::padr(plat::text::upper(r[0].text()), 50); };
  ReportRows out;
  for (int role = 1; role <= 3; ++role) {
    ReportRows g = roles[size_t(role - 1)];
    if (g.empty()) continue;
    if (grouped) {
      std::stable_sort(g.begin(), g.end(), [&](const fw::ReportRow& a, const fw::ReportRow& b) {
        // Rows whose trimmed code is 0 go ahead of the label order. With insurers asked this is
        // insurer 0, whose number is formatted 10 wide, hence the trim.
        const bool a0 = a[cells - 2].text().substr(0, 2) == "0" || plat::alltrim(a[cells - 2].text()) == "0";
        const bool b0 = b[cells - 2].text().substr(0, 2) == "0" || plat::alltrim(b[cells - 2].text()) == "0";
        if (a0 != b0) return a0;
        if (a[cells - 3].text() != b[cells - 3].text()) return a[cells - 3].text() < b[cells - 3].text();
        if (upperName(a) != upperName(b)) return upperName(a) < upperName(b);
        if (a[1].text() != b[1].text()) return a[1].text() < b[1].text();
        return a[2].number() < b[2].number();
      });
      for (fw::ReportRow& r : g) r.resize(cells);
      // `cells - 2` is the label counted from 1, the same cell as index `cells - 3`. The cut to
      // the printed columns comes afterwards, because it removes the label.
      ReportRows labelled = FILLPRN2(g, cols, int(cells - 2));
      for (fw::ReportRow& r : labelled) r.resize(cols.size());
      ADDPRN(role, out, labelled, cols, holder, false);
    } else {
      std::stable_sort(g.begin(), g.end(), [&](const fw::ReportRow& a, const fw::ReportRow& b) {
        if (upperName(a) != upperName(b)) return upperName(a) < upperName(b);
        if (a[1].text() != b[1].text()) return a[1].text() < b[1].text();
        return a[2].number() < b[2].number();
      });
      for (fw::ReportRow& r : g) r.resize(cols.size());
      ADDPRN(role, out, g, cols, holder, true);
    }
  }
  // The title.
  std::string title;
  // The full title is made when insurers are asked; otherwise the title consists of the place name
  // added below.
  if (insurers == 1) {
    const int year = su::yearutil::workingYear();
    if (year >= 2014) {
      title = S("Отчет по МО"_cp);
      if (source == 1) title += S(" (по МП,оказанной в отч.периоде)"_cp);
      else if (source == 2) title += S(" (по МП,оказанной ранее отч.пер.)"_cp);
    } else {
      // `+` binds tighter than `?:`, so the suffix for source 3 belongs to the second wording
      // alone.
      title = source == 2 ? S("Идентифицированные"_cp) : S("Отчет по МО"_cp) + (source == 3 ? S("(с идент.)"_cp) : "");
    }
    title += " : " + plat::alltrim(area("LPU").get("NAME").text()) + S("|Период времени: "_cp) +
             rc::NTOCMONTH(run.month) + " " + su::CFILEYEAR + S(" г."_cp) + S("|(по пол-ке, "_cp) +
             perMoInsurersClause(financing, volumes) + (paidBy >= 4 ? S(", включая однокан.фин-ние"_cp) : "") + ")";
  }
  std::string placeName;
  // The first row of the place gives the name. If the table is not found or has no such row, the
  // name stays empty and the report is still made.
  if (db::WorkArea* plac = su::workspace().find("PLAC")) {
    db::PositionGuard k(*plac);
    for (plac->goTop(); !plac->eof(); plac->skip())
      if (int(plac->get("PLACE").number()) == place) {
        placeName = plat::alltrim(plac->get("COMMENT").text());
        break;
      }
  }
  title += "| |" + placeName;
  return fw::MYGENER1(title, upper, lower, cols, out, "", true, false);
}

// ---- the hospital place group ------------------------------------------------------------------

namespace {

// The places of a group and its caption.
std::vector<int> hospitalPlaces(int place, bool day) {
  // The order matters: SVODMONTHS reads the places in turn and sets the rows of 9 apart below
  // those already sorted, so 9 has to stay last.
  if (day) return {4, 5, 15};
  return place == 5 ? std::vector<int>{5, 15, 9} : std::vector<int>{4, 14};
}

}  // namespace

std::optional<fw::ReportRecord> SVODMONTHS(const PerMoRun& run, int place, bool day, int financing, int source,
                                           int insurers, int contracts, int volumes, int outOfTown,
                                           int otherRegions, int paidBy) {
  const std::string caption = day ? S("Стационар дневного пребывания"_cp)
                                  : place == 5 ? S("Круглосуточный стационар"_cp) : S("Реанимация"_cp);
  const bool groupFive = !day && place == 5;
  const bool byCode = contracts == 1 || insurers == 1;
  const bool grouped = (financing == 1 && contracts == 1) || insurers == 1;
  const bool holder = perMoFundHolder(run);
  const int year = su::yearutil::workingYear();
  const std::string wanted = day ? S("Д"_cp) : S("К"_cp);
  // Counted from 1: name, type and percent in 1 to 3, three measures in 4 to 12, care in 13 and
  // 14, the overall sum in 15 to 17, statistics in 18 to 23. Cell 24 is empty; 25 to 27 hold the
  // label, code and place used for matching and sorting, and are not printed.
  constexpr size_t cells = 27;
  std::vector<ReportRows> roles(3);
  // For each role, the index at which the rows of place 9 were set apart; -1 means they have not
  // been.
  std::vector<long> separator(3, -1);
  bool care = false;
  db::WorkArea& ved = area("VED");
  db::PositionGuard keep(ved);
  ved.setOrder(1);
  for (int pl : hospitalPlaces(place, day)) {
    const std::string key = str(run.mo, 4) + str(run.month, 2) + str(pl, 2);
    for (bool ok = ved.seekKey(key); ok && !ved.eof(); ved.skip()) {
      if (ved.currentKey(1).compare(0, key.size(), key) != 0) break;
      const std::string purpose = ved.get("PURPOSE").text();
      if (plat::rtrim(purpose) != wanted) continue;
      const rc::VolumeCount vc = rc::FCOUNT_VOL(2, 1, volumes, vi("OVER_MZ"), pl, purpose);
      const bool lech = !ved.get("DATE_LECH").date().empty();
      // The out-of-town report takes records whatever their `DATE_LECH`, so the source has no
      // effect there.
      if (outOfTown != 1 && ((source == 1 && lech) || (source == 2 && !lech))) continue;
      const bool careDays = vi("BED_CARE") != 0 || vi("BED_CARE1") != 0;
      // A record with a `MES_ID` is kept for its care days alone: further down, its beds and money
      // are passed over and just the care cells can get something.
      if (vi("MES_ID") != 0 && !careDays) continue;
      if (!vc.counts && !vc.asCase) continue;
      // From 2014 the exception list is asked as of the first day of the report month.
      if (year >= 2014 && rc::inExceptionList("F4SKIPDOC", vi("NPPDOCTOR"), plat::Date::fromYmd(year, run.month, 1)))
        continue;
      if (outOfTown == 1 && otherRegions == 1) {
        const std::string city = ved.get("CODCITY").text();
        if (city.substr(0, 2) != su::homeRegion() || plat::alltrim(city) == su::homeRegion() + "000000") continue;
      }
      const int insurer = vi("NPPSMO");
      const int role = !holder ? 1 : insurer == 0 ? 3 : vi("ATTACH") == run.mo ? 1 : 2;
      ReportRows& group = roles[size_t(role - 1)];
      const int detail = vi("DETAIL");
      for (int p = run.npop1; p <= run.npop2; ++p) {
        const std::string sx = p == 1 ? "1" : "";
        const std::string code = ved.get("SMOFIN" + sx).text();
        if (!LFIN(financing, code)) continue;
        double count = 0, beds = 0, sum = 0, statCount = 0, statBeds = 0, careD = 0, careSum = 0;
        // Two independent parts: treatment needs a counted volume and no `MES_ID`, care needs a
        // volume taken as a case. A record may fill both, and whatever is not read stays 0.
        if (vi("MES_ID") == 0 && vc.counts) {
          count = detail == 3 ? 0 : mv("VISIT", sx);
          beds = detail == 3 ? 0 : mv("BED_DAY", sx);
          statBeds = mv("BED_STAT", sx);
          sum = mv("SUM_K", sx);
          // From 2015 the two `TAR` amounts are part of the money; `SUM_SNGL` is added on top from
          // `paidBy` 4, as the title then says.
          if (year >= 2015) sum += mv("TAR1_S", sx) + mv("TAR2_S", sx);
          if (paidBy >= 4) sum += mv("SUM_SNGL", sx);
          // The twin here is `VISIT_STA1`, not the `VISIT_STAT1` that twinOf would make, so the
          // field is read directly.
          statCount = measure("VED", sx.empty() ? "VISIT_STAT" : "VISIT_STA1");
        }
        if (vc.asCase) {
          careD = mv("BED_CARE", sx);
          // This amount is read without a twin, so it is taken in the plain pass alone; reading it
          // for both populations would count it twice.
          if (sx.empty()) careSum = measure("VED", "SUMMA_CARE");
        }
        const std::string rowCode = insurers == 1 ? str(insurer, 10) : code;
        const std::string label = insurers == 1 ? su::SEEKSMO(insurer, true) : su::SEEKSMOFIN(code);
        const std::string name = FDOCNAME(0, "VED", true);
        const std::string type = measure("DOC", "TYPED") == 0 ? S("взр"_cp) : S("дет"_cp);
        const double pct = vi("PR");
        // Rows are matched by name and not by speciality number, so two numbers with the same name
        // merge within a place. Places 5 and 15 keep separate rows. The text check comes first
        // because the group may also hold the rows added by placeNineRows.
        auto it = std::find_if(group.begin(), group.end(), [&](const fw::ReportRow& r) {
          return r[0].isText() && r[0].text() == name && r[1].text() == type && r[2].number() == pct &&
                 r[26].number() == pl && (!byCode || r[25].text() == rowCode);
        });
        if (it == group.end()) {
          // The index is noted before placeNineRows adds its rows, and this happens once per role,
          // ahead of its first row of place 9. The grouped layout separates places by its sort
          // instead.
          if (pl == 9 && !grouped && separator[size_t(role - 1)] < 0) {
            separator[size_t(role - 1)] = long(group.size());
            placeNineRows(group, cells, 26);
          }
          fw::ReportRow r(cells, Value(0.0));
          r[0] = Value(name);
          r[1] = Value(type);
          r[2] = Value(pct);
          r[23] = Value(std::string());
          r[24] = Value(label);
          r[25] = Value(rowCode);
          r[26] = Value(double(pl));
          group.push_back(r);
          it = group.end() - 1;
        }
        fw::ReportRow& r = *it;
        const size_t k = size_t(p == 1 ? 0 : 1);
        // `cell` counts from 1, so `cell + k` is the population's cell beside the total. put(10,
        // sum) for population 2 adds to index 9 and, with `lstatus`, to index 11, which is cell
        // 12.
        auto put = [&](size_t cell, double v) {
          r[cell - 1] = Value(r[cell - 1].number() + v);
          if (run.lstatus) r[cell + k] = Value(r[cell + k].number() + v);
        };
        put(4, groupFive ? count : beds);
        put(7, groupFive ? beds : count);
        put(10, sum);
        if (groupFive) put(15, sum);
        put(18, statCount);
        put(21, statBeds);
        // Care money goes to its own cell 14 and into the overall sum in 15. Of the population
        // cells just 17 gets it, because `careSum` is 0 in the working pass.
        r[12] = Value(r[12].number() + careD);
        r[13] = Value(r[13].number() + careSum);
        r[14] = Value(r[14].number() + careSum);
        if (run.lstatus) r[16] = Value(r[16].number() + careSum);
        if (careD != 0) care = true;
      }
    }
    // The sort sits inside the place loop so that the earlier places are in final order before the
    // rows of 9 are set apart beneath them.
    if (!grouped) {
      // The group in name order: after the first place all of it, later only from the separator on.
      for (size_t g = 0; g < 3; ++g) {
        ReportRows& rows = roles[g];
        // With the separator at 7, sorting starts at index 10. The 3 has to agree with the number
        // of rows placeNineRows adds, or those would be sorted in among the names.
        const size_t from = separator[g] >= 0 ? size_t(separator[g]) + 3 : 0;
        if (from >= rows.size()) continue;
        std::stable_sort(rows.begin() + long(from), rows.end(), [](const fw::ReportRow& a, const fw::ReportRow& b) {
          const std::string na = plat::padr(plat::text::upper(a[0].text()), 50);
          const std::string nb = plat::padr(plat::text::upper(b[0].text()), 50);
          if (na != nb) return na < nb;
          if (a[1].text() != b[1].text()) return a[1].text() < b[1].text();
          return a[2].number() < b[2].number();
        });
      }
    }
  }
  if (roles[0].empty() && roles[1].empty() && roles[2].empty()) return std::nullopt;
  // Without care days the overall sums have nothing to add to cells 10 to 12, so they are zeroed.
  // Cells that do not hold a number are left as they are.
  if (groupFive && !care)
    for (ReportRows& g : roles)
      for (fw::ReportRow& r : g)
        for (size_t c = 15; c <= 17; ++c)
          if (r[c - 1].isNumber()) r[c - 1] = Value(0.0);

  const std::string first = perMoFirstHeading(S("Профиль коек"_cp), financing, insurers);
  // The columns must follow the cell numbers used above: 3 + 9 + 2 + 9 = 23, the last printed
  // cell.
  std::vector<fw::ReportColumn> cols = {textColumn(first, 25), textColumn(S("Тип"_cp), 3), textColumn("%", 3)};
  auto triple = [&](int w, int d) {
    cols.push_back(numberColumn(S("Всего"_cp), w, d));
    cols.push_back(numberColumn(S("Работ"_cp), 5, d));
    cols.push_back(numberColumn(S("Нераб"_cp), 5, d));
  };
  triple(6, 0);
  triple(6, 0);
  triple(5, 2);
  cols.push_back(numberColumn(S("Койко-|дни"_cp), 6, 0));
  cols.push_back(numberColumn(S("Сумма с/инд"_cp), 5, 2));
  triple(5, 2);
  triple(6, 0);
  triple(6, 0);
  std::vector<fw::HeadingGroup> upper = {{S("Кол-во|пролеч"_cp), {4, 5, 6}},     {S("Койко-|дни"_cp), {7, 8, 9}},
                                         {S("Сумма с/инд"_cp), {10, 11, 12}},    {S("По уходу"_cp), {13, 14}},
                                         {S("Итого сумма с/инд"_cp), {15, 16, 17}},
                                         {S("Статистика"_cp), {18, 19, 20, 21, 22, 23}}};
  std::vector<fw::HeadingGroup> lower = {{S("Кол-во|пролеч"_cp), {18, 19, 20}}, {S("Койко-|дни"_cp), {21, 22, 23}}};
  ReportRows out;
  for (int role = 1; role <= 3; ++role) {
    ReportRows g = roles[size_t(role - 1)];
    if (g.empty()) continue;
    if (grouped) {
      std::stable_sort(g.begin(), g.end(), [](const fw::ReportRow& a, const fw::ReportRow& b) {
        if (a[24].text() != b[24].text()) return a[24].text() < b[24].text();
        // Subtracting from 100 turns the order round: 15 gives 85, 9 gives 91 and 5 gives 95, so
        // within a label place 15 comes first and 5 last.
        const int pa = 100 - int(a[26].number()), pb = 100 - int(b[26].number());
        if (pa != pb) return pa < pb;
        const std::string na = plat::padr(plat::text::upper(a[0].text()), 50);
        const std::string nb = plat::padr(plat::text::upper(b[0].text()), 50);
        if (na != nb) return na < nb;
        if (a[1].text() != b[1].text()) return a[1].text() < b[1].text();
        return a[2].number() < b[2].number();
      });
      // Cells 25 and 27, label and place, are the two leading sort keys above; both are cut off
      // afterwards.
      ReportRows labelled = FILLPRN2(g, cols, 25, 27);
      for (fw::ReportRow& r : labelled) r.resize(cols.size());
      ADDPRN(role, out, labelled, cols, holder, false);
    } else {
      // These rows were put in order in the place loop, separator included, so they are just cut
      // to the printed columns.
      for (fw::ReportRow& r : g) r.resize(cols.size());
      ADDPRN(role, out, g, cols, holder, true);
    }
  }
  std::string title;
  // As in SVODMONTH, the long title is for the insurers' report; the caption of the place group
  // closes it in either case.
  if (insurers == 1) {
    title = S("Отчет по МО"_cp);
    if (outOfTown == 1)
      title += S("(иногородние"_cp) + (otherRegions == 1 ? S(",б/з др.регионов и безадресных"_cp) : "") + ")";
    title += " : " + plat::alltrim(area("LPU").get("NAME").text()) + S("|Период времени: "_cp) +
             rc::NTOCMONTH(run.month) + " " + su::CFILEYEAR + S(" г."_cp) + S("|( по стац-ру, "_cp) +
             perMoInsurersClause(financing, volumes) + (paidBy >= 4 ? S(", включая однокан.фин-ние"_cp) : "") + ")";
  }
  title += "| |" + caption;
  return fw::MYGENER1(title, upper, lower, cols, out, "", true, false);
}

}  // namespace rp
