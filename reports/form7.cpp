// reports/form7.cpp: form 7, the register of financing contracts, and its driver for mode 7.
#include "reports/form7.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include "framework/msgbox.hpp"
#include "platform/console/console.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/shared.hpp"
#include "reports/summary.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "startup/workyear.hpp"

// Prints the register of financing contracts. `contractsInForce` is the common source: it seeks
// `FNS` by MO code, keeps the contracts that cover a month of the report and fills in their
// printed texts. From working year 2010 the driver reads it once, for MO code 0, and prints a flat
// list; for earlier years it reads it for each MO of the scope and prints up to two groupings. The
// printers of those groupings find their groups by comparing neighbours, so `form7Tables` sorts a
// copy of the rows for each.
RVMO_REPORT_UNIT(form7)

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;

namespace {

db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
int num(const db::WorkArea& a, std::string_view f) { return int(a.get(f).number()); }
std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
std::string S(std::string_view v) { return std::string(v); }
int yearNow() { return int(plat::parseNumber(su::CFILEYEAR)); }

// One code field serves two lists: codes below `NLASTVIDSMP` are looked up as insurers, the rest
// as kinds.
std::string coveredText(int code) {
  return code < su::NLASTVIDSMP ? su::SEEKSMO(code, true) : su::kindText(code);
}

// The order of the texts must match `columnsOf`, since the printers put text i into cell i. A
// `stac` or `pop` outside 0 to 2 prints empty instead of reading past the tables. A contract
// without an end gets spaces of the same width; the end month is blank only when the end year is 0
// too.
void fillTexts(ContractRow& r) {
  static const std::string_view stac[] = {"пол-ке"_cp, "стац-ру"_cp, "МО"_cp};
  static const std::string_view pop[] = {"раб."_cp, "нераб."_cp, "все"_cp};
  r.texts = {plat::alltrim(su::SEEKSMO(r.payer)),
             plat::alltrim(coveredText(r.covered)),
             r.stac >= 0 && r.stac <= 2 ? S(stac[r.stac]) : std::string(),
             r.pop >= 0 && r.pop <= 2 ? S(pop[r.pop]) : std::string(),
             str(r.yearBeg, 4),
             str(r.monthBeg, 2),
             r.yearEnd == 0 ? std::string(4, ' ') : str(r.yearEnd, 4),
             r.yearEnd == 0 && r.monthEnd == 0 ? std::string(2, ' ') : str(r.monthEnd, 2)};
}

fw::ReportColumn textCol(const std::string& heading, int width) {
  fw::ReportColumn c;
  c.heading = heading;
  c.width = width;
  return c;
}

// The columns of the form: name, insurer, then the six fixed ones.
std::vector<fw::ReportColumn> columnsOf(const std::string& nameHeading, int nameWidth, int smpWidth) {
  return {textCol(nameHeading, nameWidth),          textCol(S("СМП "_cp), smpWidth),
          textCol(S("Договор|по"_cp), 7),           textCol(S("Население"_cp), 9),
          textCol(S("Год"_cp), 4),                  textCol(S("Мес"_cp), 3),
          textCol(S("Год"_cp), 4),                  textCol(S("Мес"_cp), 3)};
}
// Columns are counted from 1: 5 and 6 are the begin year and month of `columnsOf`, 7 and 8 the
// end. Adding a column before them means shifting these numbers.
std::vector<fw::HeadingGroup> groups() {
  return {{S("Начало финанс."_cp), {5, 6}}, {S("Оконч. финанс."_cp), {7, 8}}};
}

// Bytes equal printed characters here because the texts are in CP866, a single-byte code page.
int textWidth(const std::string& s) { return int(s.size()); }

void noContracts(const std::string& title) {
  fw::PMSG(S("Сообщение| Нет данных по выбранным критериям|"_cp) + title);
}

}  // namespace

// Reads `FNS` once for each month and returns the contracts in the order they are first found in
// force. Without an open `FNS` the result is empty. `moName` and `territory` are left for the
// caller to fill.
std::vector<ContractRow> contractsInForce(int mo) {
  std::vector<ContractRow> out;
  db::WorkArea* f = su::workspace().find("FNS");
  if (!f) return out;
  db::PositionGuard keep(*f);
  f->setOrder(2);
  const ReportSettings& s = settings();
  const int year = yearNow();
  // A chosen insurer lengthens the key from 4 to 6 characters, so the seek and the prefix test
  // below limit the contracts to it without a further check.
  const std::string key = str(mo, 4) + (s.ncodsmo != 0 ? str(s.ncodsmo, 2) : std::string());
  // Lives outside the month loop, so a contract in force from January to March is listed once, not
  // three times.
  std::set<std::tuple<int, int, int, int, int, int, int>> seen;
  for (int m = std::max(1, s.nbeg); m <= std::min(12, s.nend); ++m) {
    // Year and month become one comparable number: March 2009 is 200903, so a start in November
    // 2008, 200811, lies before it.
    const int at = year * 100 + m;
    for (bool ok = f->seekKey(key); ok && !f->eof(); f->skip()) {
      if (f->currentKey(2).compare(0, key.size(), key) != 0) break;
      ContractRow r;
      r.mo = num(*f, "NPPLPU");
      r.payer = num(*f, "SMOFIN");
      r.covered = num(*f, "SMO");
      r.stac = num(*f, "STAC");
      r.pop = num(*f, "POP");
      r.yearBeg = num(*f, "YEARBEG");
      r.monthBeg = num(*f, "MONTHBEG");
      r.yearEnd = num(*f, "YEAREND");
      r.monthEnd = num(*f, "MONTHEND");
      if (r.payer == 0) continue;
      if (r.yearBeg * 100 + r.monthBeg > at) continue;
      // The end month itself still counts: an end of 200903 is in force in March 2009 and not in
      // April. End year 0 means no end.
      if (r.yearEnd != 0 && r.yearEnd * 100 + r.monthEnd < at) continue;
      // Must come after the date tests. A contract starting in March would otherwise be marked as
      // seen while January is read and then refused in March. The end date is not part of this
      // identity.
      if (!seen.insert({r.mo, r.payer, r.covered, r.stac, r.pop, r.yearBeg, r.monthBeg}).second) continue;
      fillTexts(r);
      out.push_back(std::move(r));
    }
  }
  return out;
}

// ---- the fund-level form ----------------------------------------------------------------------

std::vector<SvodTable> form7Tables2010(int period, std::string& title) {
  // Set before the empty return, because the caller shows the title in its message when there are
  // no contracts.
  title = S("Реестр договоров по финансированию|"_cp) + FTITLE2(period, 0, 7, {});
  std::vector<ContractRow> rows = contractsInForce(0);
  if (rows.empty()) return {};
  std::stable_sort(rows.begin(), rows.end(), [](const ContractRow& a, const ContractRow& b) {
    auto k = [](const ContractRow& r) {
      // Names first, then the begin date, so contracts of the same two insurers follow each other
      // in time.
      return std::make_tuple(plat::padr(r.texts[0], 50), plat::padr(r.texts[1], 30), r.yearBeg, r.monthBeg, r.pop);
    };
    return k(a) < k(b);
  });
  // The name column is at least 30 wide and grows with its longest text; the second column is just
  // as wide as its own longest text.
  int nameWidth = 30, smpWidth = 0;
  for (const ContractRow& r : rows) {
    nameWidth = std::max(nameWidth, textWidth(r.texts[0]));
    smpWidth = std::max(smpWidth, textWidth(r.texts[1]));
  }
  std::vector<fw::ReportRow> printed;
  for (const ContractRow& r : rows) {
    fw::ReportRow p;
    for (const std::string& t : r.texts) p.push_back(Value(t));
    printed.push_back(std::move(p));
  }
  SvodTable t;
  t.item = S("Реестр договоров по финансированию"_cp);
  t.fileName = "SVOD1.TXT";
  t.report = fw::MYGENER1(title, groups(), {}, columnsOf(S("Наименование СМО"_cp), nameWidth, smpWidth),
                          printed, "");
  return {t};
}

void SVOD7_2010(int period) {
  std::string title;
  std::vector<SvodTable> tables;
  {
    // The inner block closes the progress window before the message or the menu appears.
    ProgressWindow w;
    tables = form7Tables2010(period, title);
  }
  if (tables.empty()) {
    noContracts(title);
    return;
  }
  offerTables(tables, 7, S("Реестр договоров по финансированию"_cp));
}

// ---- the per-MO form --------------------------------------------------------------------------

namespace {

std::string centred(const std::string& text, int width, char fill) {
  return plat::padc(text, width, fill);
}

fw::ReportRow emptyRow(size_t n) { return fw::ReportRow(n, Value(std::string())); }

}  // namespace

// Rows must come sorted by territory, when `lter` is set, and then by MO. A territory opens with a
// ruled line and an MO with its name; the contracts follow, indented by two.
std::vector<fw::ReportRow> FILLPRN71(const std::vector<ContractRow>& rows,
                                     const std::vector<fw::ReportColumn>& columns) {
  std::vector<fw::ReportRow> out;
  const size_t n = columns.size();
  const int w = columns.empty() ? 30 : columns[0].width;
  const bool lter = settings().lter;
  std::string territory;
  int mo = -1;
  bool justTerritory = false;
  for (const ContractRow& r : rows) {
    if (lter && (out.empty() || r.territory != territory)) {
      if (!out.empty()) out.push_back(emptyRow(n));
      // One "=" plus w - 1 centred characters fill the column: 1 + 29 for a width of 30.
      fw::ReportRow t{Value("=" + centred(r.territory, w - 1, '='))};
      for (size_t i = 1; i < n; ++i) t.push_back(Value(std::string(size_t(columns[i].width), '=')));
      out.push_back(std::move(t));
      out.push_back(emptyRow(n));
      territory = r.territory;
      justTerritory = true;
      // Forces the MO heading to be printed again under the new territory.
      mo = -1;
    }
    if (r.mo != mo) {
      // The territory heading has already left an empty row, so a second one is avoided right
      // after it.
      if (!out.empty() && !justTerritory) out.push_back(emptyRow(n));
      fw::ReportRow m = emptyRow(n);
      m[0] = Value(r.moName);
      out.push_back(std::move(m));
      out.push_back(emptyRow(n));
      mo = r.mo;
    }
    justTerritory = false;
    fw::ReportRow c{Value("  " + plat::padr(r.texts[0], w - 2))};
    for (size_t i = 1; i < r.texts.size() && i < n; ++i) c.push_back(Value(r.texts[i]));
    out.push_back(std::move(c));
  }
  return out;
}

// The counterpart of `FILLPRN71` with the paying insurer on the outside: rows of one payer must be
// neighbours and, under `lter`, those of one territory within it. The payer stands in the heading,
// so the first cell of a contract line holds the MO name.
std::vector<fw::ReportRow> FILLPRN72(const std::vector<ContractRow>& rows,
                                     const std::vector<fw::ReportColumn>& columns) {
  std::vector<fw::ReportRow> out;
  const size_t n = columns.size();
  const int w = columns.empty() ? 30 : columns[0].width;
  const bool lter = settings().lter;
  int payer = -1;
  std::string territory;
  bool firstTerritory = true;
  for (const ContractRow& r : rows) {
    if (r.payer != payer) {
      out.push_back(emptyRow(n));
      fw::ReportRow h{Value("-" + centred(r.texts[0], w - 1, '-'))};
      for (size_t i = 1; i < n; ++i) h.push_back(Value(std::string(size_t(columns[i].width), '-')));
      out.push_back(std::move(h));
      out.push_back(emptyRow(n));
      payer = r.payer;
      territory.clear();
      // Makes the first territory of the new payer print its heading even if it equals the last
      // one shown, and without an extra empty row before it.
      firstTerritory = true;
    }
    if (lter && (firstTerritory || r.territory != territory)) {
      if (!firstTerritory) out.push_back(emptyRow(n));
      fw::ReportRow t = emptyRow(n);
      t[0] = Value("=" + centred(r.territory, w - 1, '='));
      out.push_back(std::move(t));
      out.push_back(emptyRow(n));
      territory = r.territory;
      firstTerritory = false;
    }
    fw::ReportRow c{Value(r.moName)};
    for (size_t i = 1; i < r.texts.size() && i < n; ++i) c.push_back(Value(r.texts[i]));
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<SvodTable> form7Tables(int period, int scope, std::string& title) {
  const ReportSettings& s = settings();
  const std::string base = FTITLE2(period, scope, 7, {});
  title = S("Реестр договоров по финансированию|"_cp) + base;
  db::WorkArea& lpu = area("LPU");
  db::PositionGuard keepLpu(lpu);
  MoList list;
  browseLevel(scope, [&] { GODOWN3(str(num(lpu, "NPP"), 4), list, "FNS"); });
  if (!s.lter && list.size() > 1)
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
      return plat::text::upper(a.second) < plat::text::upper(b.second);
    });
  lpu.setOrder(1);
  std::vector<ContractRow> rows;
  for (const auto& [code, name] : list) {
    plat::con::console().writeLine(plat::substr(plat::alltrim(name), 1, 48));
    // Taken by value, since the MO name and territory are added here; both the sorts and the
    // printers rely on them.
    for (ContractRow r : contractsInForce(code)) {
      r.moName = plat::alltrim(name);
      r.territory = su::SEEKTER(code);
      rows.push_back(std::move(r));
    }
  }
  if (rows.empty()) return {};
  // Rows were appended MO by MO, so equal codes at both ends mean one MO. MOs without contracts do
  // not count: three in the scope with contracts in only one still gives true.
  const bool oneMo = !s.lter && rows.front().mo == rows.back().mo;
  int nameWidth = 30, smpWidth = 0;
  for (const ContractRow& r : rows) {
    // The contract lines indent the paying insurer by two.
    nameWidth = std::max({nameWidth, textWidth(r.moName), textWidth(r.texts[0]) + 2, textWidth(r.territory)});
    smpWidth = std::max(smpWidth, textWidth(r.texts[1]));
  }
  const int context = s.lter ? 1 : 2;
  const std::string names[2][2] = {{S("территории, МО, СМО"_cp), S("СМО, территории, МО"_cp)},
                                   {S("МО, СМО"_cp), S("СМО, МО"_cp)}};
  std::vector<SvodTable> out;
  // `k` is fixed by the grouping, not by how many tables were made, so the second grouping goes to
  // SVOD2.TXT even when it is the only one.
  auto table = [&](int k, const std::string& grouping, std::vector<ContractRow> sorted, bool second) {
    const std::vector<fw::ReportColumn> cols = columnsOf(S("Наименование "_cp) + grouping, nameWidth, smpWidth);
    std::vector<fw::ReportRow> printed = second ? FILLPRN72(sorted, cols) : FILLPRN71(sorted, cols);
    SvodTable t;
    t.item = S("Реестр договоров по финансированию в разрезе "_cp) + grouping;
    t.fileName = "SVOD" + std::to_string(k) + ".TXT";
    t.report = fw::MYGENER1(title + ";" + S(" в разрезе "_cp) + grouping + " )", groups(), {}, cols, printed, "");
    out.push_back(std::move(t));
  };
  // One MO gives only this table. Several MOs give both when no insurer is chosen, and only the
  // second when one is, so at least one table is always made.
  if (oneMo || s.ncodsmo == 0) {
    std::vector<ContractRow> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ContractRow& a, const ContractRow& b) {
      // The leading fields follow the nesting of `FILLPRN71`, territory then MO; payer and begin
      // date order the lines inside an MO.
      auto k = [](const ContractRow& r) {
        return std::make_tuple(plat::padr(r.territory, 50), plat::padr(r.moName, 50), plat::padr(r.texts[0], 30),
                               r.yearBeg, r.monthBeg, r.pop);
      };
      return k(a) < k(b);
    });
    table(1, names[context - 1][0], sorted, false);
  }
  if (!oneMo) {
    std::vector<ContractRow> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ContractRow& a, const ContractRow& b) {
      // The payer leads here, because `FILLPRN72` starts a new block whenever it changes.
      auto k = [](const ContractRow& r) {
        return std::make_tuple(plat::padr(r.texts[0], 30), plat::padr(r.territory, 50), plat::padr(r.moName, 50),
                               r.yearBeg, r.monthBeg, r.pop);
      };
      return k(a) < k(b);
    });
    table(2, names[context - 1][1], sorted, true);
  }
  return out;
}

void SVOD7(int period, int scope) {
  std::string title;
  std::vector<SvodTable> tables;
  {
    ProgressWindow w;
    tables = form7Tables(period, scope, title);
  }
  if (tables.empty()) {
    noContracts(title);
    return;
  }
  offerTables(tables, 7);
}

// From 2010 the scope chosen in the dialog plays no part, because the contracts are read under MO
// code 0.
RVMO_REGISTER_REPORT(7, [](const DialogValues& v) {
  if (yearNow() >= 2010) SVOD7_2010(v.kvart);
  else SVOD7(v.kvart, v.typ);
});

}  // namespace rp
