// reports/form12.cpp: form 12, the volumes of each MO by financing contract, and its driver for
// mode 12.
#include "reports/form12.hpp"

#include <algorithm>
#include <functional>

#include "framework/msgbox.hpp"
#include "platform/console/console.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/shared.hpp"
#include "reports/summary.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"

// Sums the volumes in `VED` per MO and per financing code and lays them out as two tables.
// `SVOD12` calls `form12Tables`, which lists the MOs, has `form12Mo` total each one through
// `sumMo`, and gathers the rows in one `Form12Run`. Table 1 prints the rows in the order they were
// gathered, while table 2 sorts the contract rows anew. The kept volume columns are found after
// the last MO and before either table, since both size their rows by them. The months and the
// territory flag come from `settings()`, which must be derived beforehand.
RVMO_REPORT_UNIT(form12)

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;

namespace {

db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
int num(const db::WorkArea& a, std::string_view f) { return int(a.get(f).number()); }
std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
std::string S(std::string_view v) { return std::string(v); }

// One row of the form while it is summed: four volumes (cells 2, 4, 6, 8 of the printed row).
struct VolRow {
  std::string name;
  std::string code;  // FinancingCode (contract rows)
  std::string moName, territory;
  int territoryCode = 0;
  // `v` and `pct` share their index: a share in `pct[k]` belongs to the volume in `v[k]`. Kind 2
  // uses only the first two places.
  double v[4] = {0, 0, 0, 0};
  double pct[4] = {0, 0, 0, 0};
};

// Zero prints as an empty text, so a cell without a volume stays blank instead of showing 0.
std::string volText(double v) { return v == 0 ? std::string() : plat::alltrim(plat::formatNumber(v, 14, 0)); }
// A share that was rounded to 0.0, such as 0.04 %, also comes out blank.
std::string pctText(double v) { return v == 0 ? std::string() : plat::alltrim(plat::formatNumber(v, 14, 1)); }

// "-1" last, then the upper-case name padded to 60.
bool contractBefore(const VolRow& a, const VolRow& b) {
  const bool na = plat::alltrim(a.code) == "-1", nb = plat::alltrim(b.code) == "-1";
  // When just one code is "-1", `a` comes first exactly when `b` is the "-1" row.
  if (na != nb) return nb;
  return plat::padr(plat::text::upper(a.name), 60) < plat::padr(plat::text::upper(b.name), 60);
}

fw::ReportColumn col(const std::string& heading, int width, int dec, bool total) {
  fw::ReportColumn c;
  c.heading = heading;
  c.width = width;
  c.decimals = dec;
  c.total = total;
  return c;
}

fw::ReportRow textRow(size_t n, const std::string& name = "") {
  // `n` must be at least 1, because the name is written into cell 0 without a check.
  fw::ReportRow r(n, Value(std::string()));
  r[0] = Value(name);
  return r;
}

// The volumes of the current MO's register rows (see the header), added into the MO row and the
// row of each contract.
void sumMo(int mo, int kind, VolRow& moRow, std::vector<VolRow>& contracts) {
  const ReportSettings& s = settings();
  db::WorkArea& ved = area("VED");
  db::PositionGuard keep(ved);
  // The seek key and `currentKey(1)` below both belong to order 1.
  ved.setOrder(1);
  const std::vector<PlacePurposes> places = placesOfGroup(kind);
  const char L = "Л"_cp[0], P = "П"_cp[0], D = "Д"_cp[0], N = "Н"_cp[0], U = "У"_cp[0], K = "К"_cp[0];
  // Clamping keeps the month within 1 to 12; with the default settings `nbeg` 0 and `nend` 0 the
  // loop runs from 1 to 0, that is, not at all.
  for (int m = std::max(1, s.nbeg); m <= std::min(12, s.nend); ++m) {
    if (!su::FINLPU(mo, m)) continue;
    for (const PlacePurposes& pp : places) {
      // The key is MO, month and place in fixed widths of 4, 2 and 2, so its 8 characters match as
      // a prefix.
      const std::string key = str(mo, 4) + str(m, 2) + str(pp.place, 2);
      for (bool ok = ved.seekKey(key); ok && !ved.eof(); ved.skip()) {
        // The seek finds only the first row of the prefix; the rows that follow belong to it until
        // the key changes, and there the scan ends.
        if (ved.currentKey(1).compare(0, key.size(), key) != 0) break;
        const std::string purpose = ved.get("PURPOSE").text();
        if (!purposeAmong(purpose, pp.purposes)) continue;
        const char p0 = purpose.empty() ? ' ' : purpose[0];
        // A row carries two sets of fields, `VISIT1`/`SUMMA1`/`SMOFIN1` and the same names without
        // the 1. Each set is judged and added on its own, so one row can feed two contracts.
        for (const char* s1 : {"1", ""}) {
          const std::string suffix = s1;
          const double count = fieldNumber(ved, "VISIT" + suffix);
          int cell = -1;
          if (kind == 1) {
            // In the polyclinic a set with a zero sum is passed over even when it has visits.
            if (fieldNumber(ved, "SUMMA" + suffix) == 0) continue;
            // Place and first letter of the purpose choose the cell together: place 6 goes to cell
            // 1 with "Д" and to cell 2 with "Н". A pair not listed leaves -1.
            if ((pp.place == 1 || pp.place == 2) && (p0 == L || p0 == P)) cell = 0;
            else if (pp.place == 6 && p0 == D) cell = 1;
            else if (pp.place == 6 && p0 == N) cell = 2;
            else if (pp.place == 7 && p0 == U) cell = 3;
          } else {
            // A set with bed days alone is not skipped: it adds 0 to the volume but still gives
            // its contract a row.
            if (count == 0 && fieldNumber(ved, "BED_STAT" + suffix) == 0) continue;
            if ((pp.place == 5 || pp.place == 9 || pp.place == 15) && p0 == K) cell = 0;
            else if (p0 == D) cell = 1;
          }
          // This stands before the contract lookup, so a set that fits no cell creates no contract
          // row.
          if (cell < 0) continue;
          const std::string code = ved.get("SMOFIN" + suffix).text();
          auto it = std::find_if(contracts.begin(), contracts.end(),
                                 [&](const VolRow& r) { return r.code == code; });
          if (it == contracts.end()) {
            VolRow r;
            r.code = code;
            // The dash is part of the stored name, so it shows in table 1 and also in the contract
            // headings of table 2.
            r.name = S(" - "_cp) + su::SEEKSMOFIN(code);
            contracts.push_back(r);
            // `push_back` may move the elements, which makes the old iterator invalid, so it is
            // taken again.
            it = contracts.end() - 1;
          }
          // The same count goes to the MO row and to one contract row, which keeps the MO's volume
          // equal to the sum of its contracts.
          moRow.v[cell] += count;
          it->v[cell] += count;
        }
      }
    }
  }
}

}  // namespace

namespace {

// The shared locals of form 12's tables: the kind and title, the rows of table 1 with their
// empty-text marks, the contract rows, the territory being filled and the volumes kept.
struct Form12Run {
  // The title and the settings are held by reference and must outlive the run.
  Form12Run(int k, std::string& t, const ReportSettings& st) : kind(k), title(t), s(st) {}
  const int kind;
  std::string& title;
  const ReportSettings& s;
  int vols = 4;
  std::vector<VolRow> first;    // MO and contract rows in the order of table 1
  // Runs parallel to `first`: whoever adds a row there must add a mark here, as `separator` does.
  std::vector<bool> isEmptyRow; // an empty-text row (a separator or territory row)
  // Copies of the contract rows that also carry their MO and territory, which table 2 needs for
  // its order and headings.
  std::vector<VolRow> contractList;
  bool anyRow = false;
  std::string territory;
  // Lets the first territory get its heading even if its name equals the empty start value of
  // `territory`.
  bool firstTerritory = true;
  // Ascending numbers of the volume groups that stay; both tables pick their columns through it.
  std::vector<int> kept;
  std::string kindWord;
  void separator(const std::string& name) {
    VolRow r;
    r.name = name;
    first.push_back(r);
    isEmptyRow.push_back(true);
  }
};

// The MOs of the scope, by upper-case name unless by territory or one MO.
MoList form12Mos(const Form12Run& x, int scope, db::WorkArea& lpu) {
  const ReportSettings& s = x.s;
  MoList list;
  browseLevel(scope, [&] { GODOWN3(str(num(lpu, "NPP"), 4), list, x.kind == 3 ? "PAR" : "VED"); });
  const bool oneMo = !s.lter && list.size() == 1;
  // Over all territories the browse order is left alone, because `form12Mo` writes a heading
  // whenever the territory changes and a sort by name would scatter them.
  if (!s.lter && !oneMo)
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
      return plat::text::upper(a.second) < plat::text::upper(b.second);
    });
  lpu.setOrder(1);
  return list;
}

// One MO: its row and its contracts' rows with their shares (a territory row before the first
// MO of a territory).
void form12Mo(Form12Run& x, int code, const std::string& rawName) {
  const ReportSettings& s = x.s;
  const int vols = x.vols;
  const std::string name = plat::alltrim(rawName);
  const su::NamedCode ter = su::SEEKTER(code, true);
  plat::con::console().writeLine(plat::substr(name, 1, 48));
  VolRow moRow;
  moRow.name = name;
  std::vector<VolRow> contracts;
  sumMo(code, x.kind, moRow, contracts);
  // Leaving before the heading is written means that a territory appears only once it has an MO
  // with rows.
  if (contracts.empty()) return;
  x.anyRow = true;
  if (s.lter && (x.firstTerritory || ter.name != x.territory)) {
    x.separator("");
    x.separator(ter.name);
    x.territory = ter.name;
    x.firstTerritory = false;
  }
  std::stable_sort(contracts.begin(), contracts.end(), contractBefore);
  for (int k = 0; k < vols; ++k) moRow.pct[k] = moRow.v[k] != 0 ? 100 : 0;
  x.first.push_back(moRow);
  x.isEmptyRow.push_back(false);
  for (VolRow& c : contracts) {
    for (int k = 0; k < vols; ++k)
      c.pct[k] = moRow.v[k] != 0 ? plat::text::FROUND_(c.v[k] * 100 / moRow.v[k], 1) : 0;
    c.moName = name;
    c.territory = ter.name;
    c.territoryCode = int(ter.code);
    x.first.push_back(c);
    x.isEmptyRow.push_back(false);
    // `push_back` copies, so shares, MO and territory must be filled in before this point.
    x.contractList.push_back(c);
  }
  x.separator("");
}

// A volume column stays when some MO row has it; its percentage column goes with it.
void keptVolumes(Form12Run& x) {
  for (int k = 0; k < x.vols; ++k)
    for (size_t i = 0; i < x.first.size(); ++i)
      if (!x.isEmptyRow[i] && x.first[i].v[k] != 0) {
        // The `break` leaves only the loop over rows, so a group is entered once and the search
        // goes on with the next.
        x.kept.push_back(k);
        break;
      }
}

// The heading of volume group k of the kind.
std::string groupName(int kind, int k) {
  static const std::string_view polyGroups[] = {"Поликлиника"_cp, "Дневной стационар"_cp, "Стационар на дому"_cp,
                                                "Стоматология по УЕТ"_cp};
  static const std::string_view hospGroups[] = {"Круглос.стац."_cp, "Стац.дневн.пребыв."_cp};
  // The hospital list has two names; `k` stays below 2 there because `vols` is 2 for kind 2.
  return S(kind == 1 ? polyGroups[k] : hospGroups[k]);
}

// Table 1: the MOs and their contracts, volumes with percentages.
SvodTable volumesTable(const Form12Run& x) {
  const int kind = x.kind;
  const std::vector<int>& kept = x.kept;
  const std::vector<VolRow>& first = x.first;
  static const std::string_view polyCols[] = {"Посещения"_cp, "Случаи"_cp, "Случаи"_cp, "Посещения"_cp};
  static const int polyWidths[] = {9, 6, 6, 9};
  static const std::string_view hospCols[] = {"Пролеченные"_cp, "Койко-дни"_cp};
  static const int hospWidths[] = {11, 10};
  std::vector<fw::ReportColumn> cols{col(S("Наименование МО, догов.СМО"_cp), 45, 0, false)};
  std::vector<fw::HeadingGroup> groups;
  for (int k : kept) {
    cols.push_back(col(S(kind == 1 ? polyCols[k] : hospCols[k]), kind == 1 ? polyWidths[k] : hospWidths[k], 0, true));
    cols.push_back(col("%", 5, 1, false));
    // Counted from 1, `c` is the percentage column just added and `c - 1` its volume: the first
    // group spans columns 2 and 3.
    const int c = int(cols.size());
    groups.push_back({groupName(kind, k), {c - 1, c}});
  }
  std::vector<fw::ReportRow> rows1;
  for (size_t i = 0; i < first.size(); ++i) {
    fw::ReportRow r = textRow(cols.size(), first[i].name);
    if (!x.isEmptyRow[i])
      for (size_t j = 0; j < kept.size(); ++j) {
        // Cells follow the position in `kept`, not the group number: with groups 0 and 2 kept,
        // group 2 fills cells 3 and 4.
        r[1 + 2 * j] = Value(volText(first[i].v[kept[j]]));
        r[2 + 2 * j] = Value(pctText(first[i].pct[kept[j]]));
      }
    rows1.push_back(std::move(r));
  }
  SvodTable t1;
  t1.item = S("Объемы в разрезе МО, догов.СМО"_cp);
  t1.fileName = "SVOD1.TXT";
  t1.report = fw::MYGENER1(x.kindWord + x.title + S("; в разрезе МО, догов.СМО )"_cp), groups, {}, cols, rows1, "");
  return t1;
}

// Table 2: the contracts, each with its MOs' shares.
SvodTable contractsTable(Form12Run& x) {
  const ReportSettings& s = x.s;
  const std::vector<int>& kept = x.kept;
  std::vector<VolRow>& contractList = x.contractList;
  std::stable_sort(contractList.begin(), contractList.end(), [](const VolRow& a, const VolRow& b) {
    const bool na = plat::alltrim(a.code) == "-1", nb = plat::alltrim(b.code) == "-1";
    if (na != nb) return nb;
    auto k = [](const VolRow& r) {
      // Padding to fixed widths makes the joined text compare field by field: contract, then
      // territory, then MO.
      return plat::padr(r.name, 60) + plat::padr(r.territory, 30) + plat::padr(r.moName, 50);
    };
    return k(a) < k(b);
  });
  std::vector<fw::ReportColumn> cols2{col(S("Наименование догов.СМО, МО"_cp), 45, 0, false)};
  for (int k : kept) cols2.push_back(col(groupName(x.kind, k), 9, 0, false));
  std::vector<fw::ReportRow> rows2;
  std::string contract, ter2;
  bool start = true;
  for (const VolRow& c : contractList) {
    if (start || c.name != contract) {
      rows2.push_back(textRow(cols2.size()));
      rows2.push_back(textRow(cols2.size(), c.name));
      contract = c.name;
      ter2.clear();
      start = false;
      if (s.lter) {
        rows2.push_back(textRow(cols2.size()));
        rows2.push_back(textRow(cols2.size(), c.territory));
        // A new contract repeats its territory heading even when the contract before it ended in
        // the same territory.
        ter2 = c.territory;
      }
    } else if (s.lter && c.territory != ter2) {
      rows2.push_back(textRow(cols2.size()));
      rows2.push_back(textRow(cols2.size(), c.territory));
      ter2 = c.territory;
    }
    fw::ReportRow r = textRow(cols2.size(), c.moName);
    // The shares are texts here, so they are padded on the left to line up.
    for (size_t j = 0; j < kept.size(); ++j) r[1 + j] = Value(plat::padl(pctText(c.pct[kept[j]]), 7));
    rows2.push_back(std::move(r));
  }
  SvodTable t2;
  t2.item = S("Объемы в разрезе догов.СМО, МО"_cp);
  t2.fileName = "SVOD2.TXT";
  t2.report = fw::MYGENER1(x.kindWord + x.title + S("; в разрезе догов.СМО, МО )"_cp), {}, {}, cols2, rows2, "");
  return t2;
}

}  // namespace

std::vector<SvodTable> form12Tables(int period, int scope, int kind, std::string& title) {
  // The title is made even if no table follows, since the no-data message of `SVOD12` shows it.
  title = FTITLE1(period, scope, {});
  const ReportSettings& s = settings();
  db::WorkArea& lpu = area("LPU");
  db::PositionGuard keepLpu(lpu);
  Form12Run x(kind, title, s);
  const MoList list = form12Mos(x, scope, lpu);
  // Must be set before the first `form12Mo`, which computes shares for `vols` groups.
  x.vols = kind == 2 ? 2 : 4;
  if (kind == 1 || kind == 2)
    for (const auto& [code, rawName] : list) form12Mo(x, code, rawName);
  // Kind 3 gets here without having visited an MO, so it returns no tables.
  if (!x.anyRow) return {};
  keptVolumes(x);
  x.kindWord = kind == 1 ? S("Объемы по поликлинике "_cp) : S("Объемы по стационару "_cp);
  std::vector<SvodTable> out;
  out.push_back(volumesTable(x));
  out.push_back(contractsTable(x));
  return out;
}

void SVOD12(int period, int scope, int kind) {
  std::string title;
  std::vector<SvodTable> tables;
  {
    // The window lives only in this block, so it is gone before the no-data message appears.
    ProgressWindow w;
    tables = form12Tables(period, scope, kind, title);
    if (!tables.empty()) offerTables(tables, 6);
  }
  if (tables.empty()) {
    const std::string what = kind == 3 ? S("Параклиника"_cp) : kind == 1 ? S("Поликлиника"_cp) : S("Стационар"_cp);
    fw::PMSG(S("Сообщение|"_cp) + what + S(" : нет данных по выбранным критериям|"_cp) + title);
  }
}

RVMO_REGISTER_REPORT(12, [](const DialogValues& v) { SVOD12(v.kvart, v.typ, v.vid); });

}  // namespace rp
