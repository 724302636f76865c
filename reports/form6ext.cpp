// reports/form6ext.cpp: form 6 on the out-of-town register of the working year: hospital care of
// patients from other places, per MO, financing contract and the territory of the patient's
// settlement, in two tables by the breakdown chosen.
#include <algorithm>

#include "framework/msgbox.hpp"
#include "platform/console/console.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "reports/dispatch.hpp"
#include "reports/form6.hpp"
#include "reports/form6_measures.hpp"
#include "reports/shared.hpp"
#include "reports/summary.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "startup/registers.hpp"

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;

namespace {

// Builds the out-of-town tables of form 6 in two stages that meet in `Form6Run`. `form6ExtRows`
// asks its questions, opens the register and walks it by MO, month and place, with one `ExtRun`
// carrying the shared state from step to step; a record that passes the tests goes, population by
// population, to the row of its MO, financing code and settlement territory. `form6ExtTables` then
// works from that run alone: it takes a copy of the rows, folds them by key and lays the results
// out as reports. `SVOD6EXT` drives both stages and puts the year register back at the end.
db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
int num(const db::WorkArea& a, std::string_view f) { return int(a.get(f).number()); }
std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
std::string S(std::string_view v) { return std::string(v); }
int yearNow() { return int(plat::parseNumber(su::CFILEYEAR)); }
char first(const std::string& s) { return s.empty() ? ' ' : s[0]; }
std::string upper(const std::string& s) { return plat::text::upper(s); }

// The printed rows of this form: a name and the cells 2..n; `text` rows are converted.
struct ERow {
  // `NameOnly` keeps its sums in `v` but prints just the name, so a row can change kind after it
  // was summed; `Blank` prints neither.
  enum class Kind { Numbers, Text, Blank, NameOnly } kind = Kind::Numbers;
  std::string name;
  // Indexed by column number counted from 1, so slots 0 and 1 stay unused: a layout of 8 columns
  // gives 9 values.
  std::vector<double> v;
};

// Collects the printed rows of one table in print order. The layout is held by reference and must
// outlive the printer.
struct ExtPrinter {
  const Form6Layout& L;
  std::vector<ERow> out;
  ERow numbers(const std::string& name) const {
    ERow r;
    r.name = name;
    r.v.assign(L.columns.size() + 1, 0.0);
    return r;
  }
  // Sums by column number. `p.v` is sized by the columns, so the second bound drops cells beyond
  // the last column when `L.n` is the larger.
  void add(ERow& p, const Form6Row& r) const {
    for (int k = 2; k <= L.n && size_t(k) < p.v.size(); ++k) p.v[size_t(k)] += r.at(k);
  }
  void blank() {
    ERow r;
    r.kind = ERow::Kind::Blank;
    out.push_back(r);
  }
  // Column number c lands in cell c - 1. A text row takes two decimals where its column has
  // decimals and none elsewhere.
  std::vector<fw::ReportRow> rows() const {
    std::vector<fw::ReportRow> res;
    const size_t w = L.columns.size();
    for (const ERow& p : out) {
      fw::ReportRow r(w, Value(std::string()));
      if (p.kind != ERow::Kind::Blank) r[0] = Value(p.name);
      if (p.kind == ERow::Kind::Numbers || p.kind == ERow::Kind::Text)
        for (size_t c = 2; c <= w && c < p.v.size(); ++c)
          r[c - 1] = p.kind == ERow::Kind::Numbers
                         ? Value(p.v[c])
                         : Value(plat::alltrim(plat::formatNumber(p.v[c], 14, L.columns[c - 1].decimals ? 2 : 0)));
      res.push_back(std::move(r));
    }
    return res;
  }
};

using Rows = std::vector<Form6Row>;

// One printed row per group of consecutive rows with the same key, named by `name`.
void perGroup(ExtPrinter& P, const Rows& rows, const std::function<std::string(const Form6Row&)>& key,
              const std::function<std::string(const Form6Row&)>& name) {
  // Only neighbours are folded, so the rows must arrive ordered by the same key: keys A, A, B, A
  // would print three rows, A twice. The first row of a group names it.
  for (size_t i = 0; i < rows.size();) {
    ERow r = P.numbers(name(rows[i]));
    size_t j = i;
    while (j < rows.size() && key(rows[j]) == key(rows[i])) P.add(r, rows[j++]);
    P.out.push_back(r);
    i = j;
  }
}

// A header per group ("-" + its text, between empty-text rows) and sub-rows per `subKey`; a
// group of one sub-row leaves the header's numbers blank, else they become text.
void headed(ExtPrinter& P, const Rows& rows, const std::function<std::string(const Form6Row&)>& key,
            const std::function<std::string(const Form6Row&)>& headName,
            const std::function<std::string(const Form6Row&)>& subKey,
            const std::function<std::string(const Form6Row&)>& subName) {
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j < rows.size() && key(rows[j]) == key(rows[i])) ++j;
    P.blank();
    ERow head = P.numbers("-" + headName(rows[i]));
    for (size_t k = i; k < j; ++k) P.add(head, rows[k]);
    // The header is found again by its index: its kind depends on the sub-rows counted below, and
    // the pushes in between may reallocate `out`.
    const size_t at = P.out.size();
    P.out.push_back(head);
    P.blank();
    // Sub-keys keep the order of their first appearance, so the caller's sort also orders the
    // sub-rows, and a sub-key scattered over the group still gives a single row.
    std::vector<std::string> keys;
    for (size_t k = i; k < j; ++k)
      if (std::find(keys.begin(), keys.end(), subKey(rows[k])) == keys.end()) keys.push_back(subKey(rows[k]));
    for (const std::string& sk : keys) {
      ERow sub;
      bool made = false;
      for (size_t k = i; k < j; ++k)
        if (subKey(rows[k]) == sk) {
          if (!made) sub = P.numbers(subName(rows[k])), made = true;
          P.add(sub, rows[k]);
        }
      P.out.push_back(sub);
    }
    // A lone sub-row has the same sums as its header, so the header's figures would only repeat
    // it. With sub-rows of 10 and 5 the header prints 15, as text.
    P.out[at].kind = keys.size() == 1 ? ERow::Kind::NameOnly : ERow::Kind::Text;
    i = j;
  }
}

std::string byMo(const Form6Row& r) { return std::to_string(r.code); }
// Code and name together form the key, so territories that share a code but not a name stay apart.
std::string byTerritory(const Form6Row& r) { return std::to_string(r.patientTerritoryCode) + "|" + r.patientTerritory; }

}  // namespace

// Each branch first puts the rows in the order its grouping needs, then makes a table of plain
// totals and, where it applies, a second one with a finer split. A breakdown other than 1 or 2 is
// treated as the one by financing.
std::vector<SvodTable> form6ExtTables(const Form6Run& run, int breakdown) {
  const Form6Layout& L = run.layout;
  Rows rows = run.rows;
  std::vector<std::pair<std::string, std::vector<fw::ReportRow>>> made;
  // No sort is needed here: `extMo` appended the rows MO by MO, so those of one MO are already
  // neighbours.
  if (breakdown == 1) {
    ExtPrinter a{L, {}};
    perGroup(a, rows, byMo, [](const Form6Row& r) { return r.name; });
    made.push_back({S("МО"_cp), a.rows()});
    // Per MO, its settlement territories under it.
    made.push_back({S("МО, территорий"_cp), FILLPRN632(run.kind, rows, L, false, true)});
  } else if (breakdown == 2) {
    // Padding the territory makes the MO name a tie-breaker; without it the letters of the MO name
    // would be compared with the tail of a longer territory name.
    std::stable_sort(rows.begin(), rows.end(), [](const Form6Row& x, const Form6Row& y) {
      return plat::padr(x.patientTerritory, 30) + upper(x.name) < plat::padr(y.patientTerritory, 30) + upper(y.name);
    });
    ExtPrinter a{L, {}};
    perGroup(a, rows, byTerritory, [](const Form6Row& r) { return r.patientTerritory; });
    made.push_back({S("территорий"_cp), a.rows()});
    // With a single MO each territory would have that MO as its only sub-row, repeating the first
    // table.
    if (!run.oneMo) {
      ExtPrinter b{L, {}};
      headed(b, rows, byTerritory, [](const Form6Row& r) { return r.patientTerritory; }, byMo,
             [](const Form6Row& r) { return r.name; });
      made.push_back({S("территорий, МО"_cp), b.rows()});
    }
  } else {
    std::stable_sort(rows.begin(), rows.end(), [](const Form6Row& x, const Form6Row& y) {
      // The leading "0" or "1" sends financing code -1 behind the other contracts, whatever its
      // name; contract name and then territory order the rest.
      auto k = [](const Form6Row& r) {
        return std::string(plat::alltrim(r.financing) == "-1" ? "1" : "0") + plat::padr(r.contractName, 60) +
               r.patientTerritory;
      };
      return k(x) < k(y);
    });
    ExtPrinter a{L, {}}, b{L, {}};
    perGroup(a, rows, [](const Form6Row& r) { return r.financing; }, [](const Form6Row& r) { return r.contractName; });
    made.push_back({S("СМО"_cp), a.rows()});
    headed(b, rows, [](const Form6Row& r) { return r.financing; }, [](const Form6Row& r) { return r.contractName; },
           byTerritory, [](const Form6Row& r) { return plat::padr(r.patientTerritory, 25); });
    // Unlike the territory table, this one shows the header's sums even above a single sub-row, so
    // the choice made by `headed` is turned back to text.
    for (ERow& r : b.out)
      if (r.kind == ERow::Kind::NameOnly) r.kind = ERow::Kind::Text;
    made.push_back({S("СМО, территорий"_cp), b.rows()});
  }
  std::vector<SvodTable> out;
  int k = 0;
  for (auto& [name, printed] : made) {
    ++k;
    // Copied for each table, because the first heading takes that table's own name.
    std::vector<fw::ReportColumn> cols = L.columns;
    if (!cols.empty()) cols[0].heading = S("Наименование "_cp) + name;
    SvodTable t;
    t.item = S("Сводный отчет в разрезе "_cp) + name;
    t.fileName = "SVOD" + std::to_string(k) + ".TXT";
    t.report = fw::MYGENER1(L.title + ";(" + S(" в разрезе "_cp) + name + " )", L.upper, L.lower, cols, printed, "");
    out.push_back(std::move(t));
  }
  return out;
}

namespace {

// The shared locals of the out-of-town rows: the dialog values, the run being filled, the year,
// the insurer picked, the row width, the home region and the register read.
struct ExtRun {
  // Keeps a reference to the dialog values, which must outlive this object. `s` and `ved` stay
  // null until `form6ExtRows` and `extMos` set them, so the later steps depend on the order of
  // calls there.
  explicit ExtRun(const DialogValues& values) : v(values) {}
  const DialogValues& v;
  Form6Run run;
  int year = 0;
  const ReportSettings* s = nullptr;
  // 0 means no limit by insurer.
  int insurer = 0;
  // The highest cell number of a row; rows are allocated with n + 1 cells.
  int n = 0;
  std::string home;
  db::WorkArea* ved = nullptr;
};
// The MO being read: its name, territory and rows.
struct ExtMo {
  int mo = 0;
  std::string name, territory;
  Rows rows;
};
// The current `VED` record as the populations read it.
struct ExtRecord {
  int month = 0, place = 0;
  std::string purpose;
  rc::VolumeCount vc;
  su::CityCode ct;
};

// 1. Additional financing (2015 to 2020).
void extAdditional(ExtRun& x) {
  // Must run before `extLayout`, which copies `extra` into the layout choice. The answer also
  // decides in `extRecord` whether records with `FIN_SRC` 3 are taken. When the question is not
  // asked, `extra` keeps its default.
  const DialogValues& v = x.v;
  const int year = x.year;
  if (year >= 2015 && year <= 2020 && v.vid == 2 && form6AdditionalAsked(v, year)) {
    const std::string q = year == 2015 ? S("Запрос|Включать в отчет доп.лек.обеспечение за счет средств НСЗ ФФОМС ?"_cp)
                                       : S("Запрос|Включать данные о доп.финансировании из средств МБТ субъекта ?"_cp);
    x.run.extra = fw::PMSG(q, "~Да|~Нет "_cp, 2, 2) == 1;
  }
}

// 2. Insurer: false when none was picked (the run ended).
bool extInsurer(ExtRun& x) {
  const DialogValues& v = x.v;
  int& insurer = x.insurer;
  // An answer other than the first leads to the pick, and a pick of 0 ends the run. If the
  // question is not asked, or all insurers are wanted, `insurer` stays 0.
  if (v.vidfin == 1 && fw::PMSG(S("Запрос|Посмотрим финансирование ч/з ВСЕ СМО?"_cp), "~Да|~Нет "_cp, 1, 1) != 1) {
    insurer = GETSMO(0);
    if (insurer == 0) {
      x.run.ended = true;
      return false;
    }
  }
  return true;
}

// 3. The register and the title.
void extLayout(ExtRun& x) {
  const DialogValues& v = x.v;
  const ReportSettings& s = *x.s;
  Form6Run& run = x.run;
  // The register has to be open before `extMos` takes its pointer to `VED`.
  su::POPENEXT();
  TitleCond tc;
  tc.financing = v.vidfin;
  tc.population = v.vidpop;
  tc.insurer = x.insurer;
  tc.stay = v.vidlongR;
  tc.volumes = v.vidmz;
  tc.subset = v.vidstac;
  // The bracket opened by the out-of-town mark is closed at the end of the expression. The
  // optional words go with the settlement test that `extRecord` makes when `vidreg` is 1.
  std::string t = FTITLE1(v.kvart, v.typ, tc) + S(" (иногородние"_cp) +
                  (v.vidreg == 1 ? S(",б/з др.регионов и безадресных"_cp) : std::string()) + ") ";
  const std::string tar = PTITLETAR(v.vidtar, v.tarmes);
  if (!tar.empty()) t += "|" + tar;
  LayoutChoice lc;
  lc.kind = 2;
  lc.paidBy = v.vidtar;
  lc.subset = v.vidstac;
  lc.extra = run.extra;
  lc.word = v.vidfin == 1 ? S("СМО"_cp) : s.lter ? S("филиала"_cp) : S("МО"_cp);
  lc.money = S("Сумма|с/инд"_cp);
  run.layout = FTITLE62(lc, t);
  // The larger of the two, so that sums up to `layout.n` and the printed columns both find their
  // cells: n of 12 with 14 columns gives rows of 15 cells.
  x.n = std::max(run.layout.n, int(run.layout.columns.size()));
}

// 4. The MOs by upper-case name; the register on its MO-month-place order.
MoList extMos(ExtRun& x, db::WorkArea& lpu) {
  const ReportSettings& s = *x.s;
  MoList list;
  browseLevel(x.v.typ, [&] { GODOWN3(str(num(lpu, "NPP"), 4), list); });
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return upper(a.second) < upper(b.second); });
  // Read by `form6ExtTables` to leave out the split by MO. Under `lter` it stays false even when
  // the list holds one MO.
  x.run.oneMo = !s.lter && list.size() == 1;
  lpu.setOrder(1);
  db::WorkArea& ved = area("VED");
  // `extMo` builds its seek keys for order 3 and compares them with `currentKey(3)`, so this order
  // must be active before the first seek.
  ved.setOrder(3);
  x.ved = &ved;
  x.home = su::homeRegion();
  return list;
}

// One population of the record: its measures on the MO's row of the financing and the
// patient's territory.
void extPopulation(ExtRun& x, ExtMo& mo, const ExtRecord& rec, int pop) {
  const DialogValues& v = x.v;
  const ReportSettings& s = *x.s;
  db::WorkArea& ved = *x.ved;
  Rows& rows = mo.rows;
  const su::CityCode& ct = rec.ct;
  const int m = rec.month, year = x.year, insurer = x.insurer;
  // Months and populations count from 1, the table from 0: March and population 2 read
  // `apop[2][1]`. The range test on `pop` stands first because it guards that index.
  if (pop < 1 || pop > 2 || !s.apop[size_t(m - 1)][size_t(pop - 1)]) return;
  const PopNames& nm = popNames(pop);
  const std::string code = ved.get(nm.smofin).text();
  // A picked insurer is matched with the first two characters of the financing code, and only
  // under `vidfin` 1.
  if (!LFIN(code) || (insurer != 0 && !(v.vidfin == 1 && code.substr(0, 2) == str(insurer, 2)))) return;
  const RowInput in = readRow(ved, nm, pop, rec.place, rec.purpose, "", 1, rec.vc);
  Measures ms;
  MeasureContext mx;
  mx.year = year;
  mx.kind = 2;
  mx.group = 2;
  mx.paidBy = v.vidtar;
  mx.subset = v.vidstac;
  mx.extra = x.run.extra;
  // Leaving before the row search keeps a record without measures from adding a row of zeros.
  if (!measuresOf(in, mx, ms)) return;
  const std::string fc = plat::rtrim(code);
  // The MO is not part of the search because `mo.rows` belongs to one MO. The same territory under
  // two financing codes gives two rows.
  auto it = std::find_if(rows.begin(), rows.end(), [&](const Form6Row& r) {
    return r.financing == fc && r.patientTerritoryCode == ct.code;
  });
  if (it == rows.end()) {
    Form6Row r;
    r.cells.assign(size_t(x.n + 1), 0.0);
    r.name = mo.name;
    r.territory = mo.territory;
    r.financing = fc;
    r.contractName = su::SEEKSMOFIN(fc);
    r.code = mo.mo;
    r.patientTerritory = plat::alltrim(ct.name);
    r.patientTerritoryCode = ct.code;
    rows.push_back(std::move(r));
    // `push_back` may have moved the rows, so the iterator is taken afresh.
    it = rows.end() - 1;
  }
  PlaceContext px;
  px.year = year;
  px.kind = 2;
  px.group = 2;
  px.paidBy = v.vidtar;
  px.subset = v.vidstac;
  px.extra = x.run.extra;
  px.nend = s.nend;
  px.mesTariff = v.tarmes;
  placeRow(*it, in, ms, px);
}

// The current `VED` record of a month and place: taken when its settlement, purpose, volume,
// stay, subset and financing are among those asked, then population by population.
void extRecord(ExtRun& x, ExtMo& mo, int m, const PlacePurposes& pp) {
  const DialogValues& v = x.v;
  const ReportSettings& s = *x.s;
  db::WorkArea& ved = *x.ved;
  const std::string& home = x.home;
  const std::string purpose = ved.get("PURPOSE").text();
  const rc::VolumeCount vc =
      rc::FCOUNT_VOL(2, v.vidtar, v.vidmz, num(ved, "OVER_MZ"), pp.place, purpose);
  const std::string city = ved.get("CODCITY").text();
  // Keeps settlements whose code starts with the home region, except the bare region code. With a
  // home of "12", "12000345" stays, while "12000000" and "34000345" are dropped.
  if (v.vidreg == 1 && (city.compare(0, home.size(), home) != 0 || plat::rtrim(city) == home + "000000"))
    return;
  if (v.vidtar == 2 && first(purpose) != "К"_cp[0]) return;
  if (!vc.counts && !vc.asCase) return;
  const int longR = num(ved, "LONG_R");
  // The choices above 9 select as form 4 does: 12 all, 10 and 13 any stay, 11 none.
  const int stay = v.vidlongR;
  // Choices below 10 ask for an exact match: choice 3 takes `LONG_R` 3 and refuses 2. Choices
  // above 13 match nothing.
  if (!(stay == 0 || stay == 12 || ((stay == 10 || stay == 13) && longR > 0) || (stay == 11 && longR == 0) ||
        (stay < 10 && longR == stay)))
    return;
  const int hmp = num(ved, "HMP_ID"), ob = num(ved, "OVER_BASE"), fin = num(ved, "FIN_SRC");
  bool sub = true;
  // Choices 7 and 8 divide choice 2 by financing source: a record with `HMP_ID` 4 and `FIN_SRC` 2
  // passes 2 and 8 but not 7. A value outside 1 to 9 sets no limit.
  switch (v.vidstac) {
    case 1: sub = hmp == 0 && ob == 0 && fin == 0; break;
    case 2: sub = hmp != 0; break;
    case 7: sub = hmp != 0 && fin != 2; break;
    case 8: sub = hmp != 0 && fin == 2; break;
    case 3: sub = ob != 0 || !ved.get("DATE_TAR_D").empty(); break;
    case 4: sub = ob == 0; break;
    case 5: sub = hmp == 0 && ob == 0; break;
    case 6: sub = fin == 1; break;
    case 9: sub = fin == 2; break;
    default: break;
  }
  // Source 3 is refused without `extra` even when the subset test let it through.
  if (!sub || (fin == 3 && !x.run.extra) || !purposeAmong(purpose, pp.purposes)) return;
  const su::CityCode ct = su::SEEKCITY1(city);
  const ExtRecord rec{m, pp.place, purpose, vc, ct};
  // A record is offered to each population asked, so it can count in both.
  for (int pop = s.npop1; pop <= s.npop2; ++pop) extPopulation(x, mo, rec, pop);
}

// 5. - 6. One MO: its months and places, its rows by the patient's territory into the run.
void extMo(ExtRun& x, int code, const std::string& rawName) {
  const DialogValues& v = x.v;
  const ReportSettings& s = *x.s;
  db::WorkArea& ved = *x.ved;
  ExtMo mo;
  mo.mo = code;
  mo.name = plat::alltrim(rawName);
  plat::con::console().writeLine(plat::substr(mo.name, 1, 48));
  mo.territory = su::SEEKTER(code);
  for (int m = std::max(1, s.nbeg); m <= std::min(12, s.nend); ++m) {
    // Under `vidfin` 1 a month refused by `FINLPU` is passed over before any seek.
    if (v.vidfin == 1 && !su::FINLPU(code, m)) continue;
    for (const PlacePurposes& pp : placesOfGroup(2)) {
      // Eight characters, 4 for the MO, 2 for the month and 2 for the place, in the sequence of
      // order 3. The scan below ends at the first record whose key no longer starts with them.
      const std::string key = str(code, 4) + str(m, 2) + str(pp.place, 2);
      for (bool ok = ved.seekKey(key); ok && !ved.eof(); ved.skip()) {
        if (ved.currentKey(3).compare(0, key.size(), key) != 0) break;
        extRecord(x, mo, m, pp);
      }
    }
  }
  // 6.
  Rows& rows = mo.rows;
  // The sort is stable, so rows of one territory under several financing codes keep the order in
  // which they were first met.
  std::stable_sort(rows.begin(), rows.end(), [](const Form6Row& a, const Form6Row& b) {
    return upper(a.patientTerritory) < upper(b.patientTerritory);
  });
  for (Form6Row& r : rows) x.run.rows.push_back(std::move(r));
}

}  // namespace

Form6Run form6ExtRows(const DialogValues& v) {
  ExtRun x(v);
  Form6Run& run = x.run;
  run.kind = v.vid;
  x.year = yearNow();
  x.s = &settings();
  extAdditional(x);
  // An ended run comes back before the register is opened and without a layout, so callers test
  // `ended` before they use the title or rows.
  if (!extInsurer(x)) return run;
  extLayout(x);
  db::WorkArea& lpu = area("LPU");
  // Taken before `extMos` moves through `LPU` and changes its order.
  db::PositionGuard keepLpu(lpu);
  const MoList list = extMos(x, lpu);
  // 5. MO by MO.
  for (const auto& [mo, rawName] : list) extMo(x, mo, rawName);
  return run;
}

void SVOD6EXT(const DialogValues& v) {
  // The year register comes back under `VED` on every way out.
  struct BackToYear {
    // Declared ahead of the run, so it also fires on the early returns, and only after the tables
    // have been offered. By then the register is no longer needed, as the rows hold their own
    // values.
    ~BackToYear() {
      su::POPENVED();
      if (db::WorkArea* a = su::workspace().find("VED")) a->setOrder(1);
    }
  } back;
  const Form6Run run = form6ExtRows(v);
  if (run.ended) return;
  if (run.rows.empty()) {
    fw::PMSG(S("Сообщение|"_cp) + (v.vid == 1 ? S("Поликлиника"_cp) : S("Стационар"_cp)) +
             S(" : нет данных по выбранным критериям|"_cp) + run.layout.title);
    return;
  }
  ProgressWindow w;
  offerTables(form6ExtTables(run, v.vidrazr), 6);
}

}  // namespace rp
