// reports/stmtoutput.cpp: the print rows of the consolidated payment statement (MO by contract,
// contract by MO, contracts, MOs; one insurer's contract tables), the contract menu and the
// hand-over to the generator and the viewer.
#include "reports/stmtoutput.hpp"

#include <algorithm>

#include "framework/menu.hpp"
#include "framework/msgbox.hpp"
#include "framework/viewer.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/stmtlayout.hpp"
#include "reports/values.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/yearutil.hpp"

// PSVODOUT turns the collected statement parts of the MOs into one or more print tables, has each
// made into a report and shown, and offers a menu when there are several. The layout fixes the
// columns and the width; allInsurers or oneInsurer then accumulates parts and contracts and lets
// the PWORK10 functions write the rows. Those functions share one convention: a cell that is still
// a number can be added to, while a formatted cell is text and no longer changes. Sum rows are
// therefore pushed as zeros first, filled while their detail rows are written, and formatted last.
RVMO_REPORT_UNIT(stmtoutput)

namespace rp {

using namespace plat::text::literals;

namespace {

std::string S(std::string_view v) { return std::string(v); }

bool isUnidentified(const StatementRow& row) { return row.code == "-1"; }

// A print row: the name, then the cells 2..n as numbers.
PrintRow numericRow(const std::string& name, const StatementRow& src, const TableRun& r) {
  // Statement cells count from 1 and print cells from 0, so cell k lands in position k - 1. At
  // least one position is made, because the name is stored even when the width is 0.
  PrintRow row(size_t(std::max(r.n, 1)));
  row[0] = plat::Value(name);
  for (int k = 2; k <= r.n; ++k) row[size_t(k - 1)] = plat::Value(src[k]);
  return row;
}
// The zeros are real numbers, which makes this the row to use for sums filled later; a row from
// textRow would ignore every addition.
PrintRow zeroRow(const std::string& name, const TableRun& r) { return numericRow(name, FMASNULL(r.n), r); }
PrintRow textRow(const std::string& name, const TableRun& r) {
  PrintRow row = r.blank();
  row[0] = plat::Value(name);
  return row;
}
// A print row with the cells formatted (0 an empty text).
PrintRow formattedRow(const std::string& name, const StatementRow& src, const TableRun& r) {
  PrintRow row = numericRow(name, src, r);
  formatRow(row, r);
  return row;
}
// Adds the cells 2..n of a statement row into the numeric cells of a print row.
void addInto(PrintRow& row, const StatementRow& src, const TableRun& r) {
  for (int k = 2; k <= r.n && size_t(k - 1) < row.size(); ++k) {
    plat::Value& v = row[size_t(k - 1)];
    // Text cells are passed over silently, so a sum row must not be formatted before its last
    // addition.
    if (v.isNumber()) v = plat::Value(v.number() + src[k]);
  }
}
PrintRow dashRow(char c, const TableRun& r) { return textRow(plat::replicate(std::string(1, c), r.nameWidth()), r); }

// Executor sub-rows sorted by upper-cased name.
std::vector<StatementRow> sortedByName(std::vector<StatementRow> rows) {
  // The rows arrive as a copy, so the statement's own order is untouched, and the stable sort
  // keeps equal names in their original sequence.
  std::stable_sort(rows.begin(), rows.end(), [](const StatementRow& a, const StatementRow& b) {
    return plat::text::upper(a.name) < plat::text::upper(b.name);
  });
  return rows;
}

bool executorsShown(const TableRun& r, int part) { return part == 2 && (r.attachMode == 2 || r.attachMode == 4); }

// The contracts in the order of the statement rows: insurer 3 first, then by name, "-1" last.
void sortContracts(ContractList& list, int year) { sortAsInsurers(list, year); }

const std::string& chosenCode(int choice, const std::vector<ContractMenuItem>& menu) {
  static const std::string none;
  // Choice 1 is the entry for all contracts and gives an empty code, which callers treat as no
  // filter; choice 3 gives menu[2]. A choice past the end of the menu also means no filter.
  return choice > 1 && size_t(choice) <= menu.size() ? menu[size_t(choice - 1)].code : none;
}

// Part 3 is labelled as a total only when parts 1 and 2 are printed above it; alone it carries the
// plain name.
std::string partCaption(int part, bool both, const std::string& name, const TableRun& r) {
  if (part == 1) return r.cmoFd;
  if (part == 2) return r.cmoIsp;
  return both ? S("Итого по Мед.орг."_cp) : name;
}

// This test decides the shape of a block everywhere below: with both parts filled, parts 1, 2 and
// 3 are printed, otherwise part 3 alone.
bool bothParts(const StatementParts& p) { return p.size() >= 2 && !p[0].empty() && !p[1].empty(); }

std::string partName(const StatementParts& p) {
  return p.size() >= 3 && !p[2].empty() ? plat::rtrim(p[2][0].name) : std::string();
}

}  // namespace

PrintRow TableRun::blank() const { return PrintRow(size_t(std::max(n, 1)), plat::Value(std::string())); }

std::string formatCell(double v, int decimals) {
  // The rounding is done before the width is tried, so a value that gains a digit by rounding is
  // measured in its final form.
  const double x = plat::text::FROUND_(v, decimals);
  // A number wider than 14 keeps every digit.
  std::optional<std::string> t = plat::tryFormatNumber(x, 14, decimals);
  if (!t) t = plat::tryFormatNumber(x, 40, decimals);
  return plat::alltrim(t.value_or(std::string()));
}

// Calling this twice on a row does no harm, since cells already turned into text are skipped. The
// name in position 0 is never touched.
void formatRow(PrintRow& row, const TableRun& r) {
  for (size_t i = 1; i < row.size(); ++i) {
    if (!row[i].isNumber()) continue;
    const double v = row[i].number();
    const int dec = i < r.columns.size() ? r.columns[i].decimals : 2;
    // The zero test uses the column's own decimals: 0.4 prints as nothing in a column without
    // decimals and as 0.40 in a column with two.
    row[i] = plat::Value(plat::text::FROUND_(v, dec) == 0 ? std::string() : formatCell(v, dec));
  }
}

// ---- sums of parts ---------------------------------------------------------------------------------

void PWORK10_1(const StatementParts& from, StatementParts& to, const std::string& label, const TableRun& r) {
  // The target keeps its contents between calls, so calling this for one MO after another builds
  // the sums of a territory or region.
  if (to.size() < 3) to.resize(3);
  for (size_t p = 0; p < 3 && p < from.size(); ++p) {
    const StatementPart& src = from[p];
    if (src.empty()) continue;
    StatementPart& dst = to[p];
    if (dst.empty()) {
      StatementRow total = FMASNULL(r.n);
      total.name = total.territory = label;
      dst.push_back(std::move(total));
    }
    // Row 0 of a part is its total. It is added from the source's own total, not recomputed from
    // the contract rows.
    for (int k = 2; k <= r.n; ++k) dst[0][k] += src[0][k];
    for (size_t i = 1; i < src.size(); ++i) {
      const StatementRow& row = src[i];
      // The search starts behind the total row, which is sure to exist by now, and matches on the
      // contract code alone. New codes are appended in the order they are first met, so callers
      // sort afterwards.
      auto at = std::find_if(dst.begin() + 1, dst.end(), [&](const StatementRow& d) { return d.code == row.code; });
      if (at == dst.end()) {
        StatementRow added = FMASNULL(r.n);
        added.name = added.territory = label;
        added.smoName = row.smoName;
        added.code = row.code;
        dst.push_back(std::move(added));
        // Appending may move the rows in memory, so the iterator has to be taken again.
        at = dst.end() - 1;
      }
      for (int k = 2; k <= r.n; ++k) (*at)[k] += row[k];
      // Executor sub-rows are merged only for part 2, for years before 2013 and in attach modes 2
      // and 4; otherwise a merged row gets none.
      if (r.year < 2013 && p == 1 && (r.attachMode == 2 || r.attachMode == 4))
        FILLISP(row.subRows, at->subRows, r.n + 5, r.n);
    }
  }
}

// Regroups the rows by contract: every contract gathers, part by part, its row from each MO or
// territory passed in. The sort works on a copy and the total row is left out, so a contract's
// parts consist of detail rows only, unlike the parts of a statement.
void PWORK10_21(const StatementParts& parts, ContractList& list, const TableRun& r) {
  for (size_t p = 0; p < 3 && p < parts.size(); ++p) {
    if (parts[p].empty()) continue;
    StatementPart rows = parts[p];
    FSORTSMOFIN(rows, 2, r.year);
    for (size_t i = 1; i < rows.size(); ++i) {
      const StatementRow& row = rows[i];
      auto at = std::find_if(list.begin(), list.end(), [&](const Contract& c) { return c.code == row.code; });
      if (at == list.end()) {
        Contract c;
        c.subRows = row.subRows;
        c.name = row.smoName;
        c.code = row.code;
        list.push_back(std::move(c));
        at = list.end() - 1;
      }
      at->parts[p].push_back(row);
    }
  }
}

// Besides filling the contract list, this adds the MO or territory to the name table. The first
// three rows of that table are running sums over all calls: overall, part 1 and part 2.
void PWORK10_2(const std::string& label, const StatementParts& parts, ContractList& list, PrintRows& moList,
               TableRun& r) {
  PWORK10_21(parts, list, r);
  const bool both = bothParts(parts);
  // The flag is only ever raised, so a single MO with both parts is enough for PWORK10_3 to keep
  // the two part sums.
  if (both) r.masterTer = true;
  if (parts.size() < 3 || parts[2].empty()) return;
  if (moList.empty()) {
    moList.push_back(zeroRow(label, r));
    moList.push_back(zeroRow(" " + r.cmoFd, r));
    moList.push_back(zeroRow(" " + r.cmoIsp, r));
  }
  const size_t start = moList.size();
  moList.push_back(r.blank());
  moList.push_back(numericRow(partName(parts), parts[2][0], r));
  addInto(moList[0], parts[2][0], r);
  if (both)
    for (size_t p = 0; p < 2; ++p) {
      moList.push_back(numericRow(" " + (p == 0 ? r.cmoFd : r.cmoIsp), parts[p][0], r));
      addInto(moList[1 + p], parts[p][0], r);
    }
  // Only the rows added by this call are formatted; the three sum rows must stay numbers for the
  // next call.
  for (size_t i = start; i < moList.size(); ++i) formatRow(moList[i], r);
}

// The parts must have three entries, since part 3 is read without a size check. An empty part is
// allowed and prints nothing.
void PWORK10_4(const StatementParts& parts, PrintRows& rows, const TableRun& r) {
  if (!rows.empty()) {
    rows.push_back(r.blank());
    rows.push_back(dashRow('-', r));
  }
  const bool both = bothParts(parts);
  const std::string name = partName(parts);
  if (both) {
    rows.push_back(r.blank());
    rows.push_back(textRow(name, r));
  }
  for (int part = both ? 1 : 3; part <= 3; ++part) {
    const StatementPart& rs = parts[size_t(part - 1)];
    if (rs.empty()) continue;
    if (!rows.empty()) rows.push_back(r.blank());
    PrintRow head = numericRow(partCaption(part, both, name, r), rs[0], r);
    // The head of part 3 stays numeric, while those of parts 1 and 2 become text at once.
    if (part < 3) formatRow(head, r);
    rows.push_back(std::move(head));
    if (!both) rows.push_back(r.blank());
    StatementRow sums = FMASNULL(r.n);
    const bool executors = executorsShown(r, part);
    for (size_t i = 1; i < rs.size(); ++i) {
      const StatementRow& row = rs[i];
      // The subtotal of the contracts is printed just before the "-1" row, so that row has to come
      // last for it to be complete. With contracts of 100 and 50 and an unidentified 20 it shows
      // 150. Without a "-1" row no subtotal appears.
      if (isUnidentified(row)) {
        if (executors) rows.push_back(r.blank());
        PrintRow total = formattedRow(plat::padl(S("Итого по договорам"_cp), r.nameWidth()), sums, r);
        rows.push_back(std::move(total));
      }
      if (executors) rows.push_back(r.blank());
      rows.push_back(formattedRow("-" + row.smoName, row, r));
      for (int k = 2; k <= r.n; ++k) sums[k] += row[k];
      if (executors)
        for (const StatementRow& sub : sortedByName(row.subRows)) {
          rows.push_back(r.blank());
          rows.push_back(formattedRow(" " + sub.name, sub, r));
        }
    }
  }
}

// Closes the tables and must run after the last PWORK10_1 and PWORK10_2 call, because it formats
// sums that those calls still add to. The grand totals become the last block of the MO table and,
// copied, the whole of the contracts table.
void PWORK10_3(StatementParts& parts, PrintRows& moContract, ContractList& list, PrintRows& contractMo,
               PrintRows& contracts, PrintRows& moList, TableRun& r) {
  for (StatementPart& p : parts) FSORTSMOFIN(p, 2, r.year);
  const size_t start = moContract.size();
  PWORK10_4(parts, moContract, r);
  PWORK10_31(list, contractMo, r, 1, {});
  // The three rows skipped are the blank, the dashed line and the second blank that PWORK10_4 puts
  // before a block. They are written only when the table already has rows, so this count relies on
  // earlier blocks.
  for (size_t i = start + 3; i < moContract.size(); ++i) {
    // The copy is taken before formatting, so the contracts table keeps its numeric head while the
    // MO table gets text.
    contracts.push_back(moContract[i]);
    formatRow(moContract[i], r);
  }
  if (moList.size() >= 3) {
    if (!r.masterTer) {
      // When no MO had both parts, the two part sums are still zero and are removed; the overall
      // sum in row 0 stays.
      moList.erase(moList.begin() + 1, moList.begin() + 3);
    } else {
      formatRow(moList[1], r);
      formatRow(moList[2], r);
    }
  }
}

// ---- contract tables ---------------------------------------------------------------------------------

void PWORK10_31(ContractList& list, PrintRows& rows, const TableRun& r, int choice,
                const std::vector<ContractMenuItem>& menu) {
  sortContracts(list, r.year);
  const std::string& only = chosenCode(choice, menu);
  bool first = true;
  for (const Contract& c : list) {
    if (!only.empty() && c.code != only) continue;
    if (!first) rows.push_back(r.blank());
    first = false;
    if (!rows.empty()) {
      rows.push_back(r.blank());
      rows.push_back(dashRow('-', r));
      rows.push_back(r.blank());
    }
    const bool both = bothParts(c.parts);
    // The header is remembered by position, not by reference, because later insertions may move
    // the rows.
    const size_t header = rows.size();
    // With both parts the contract line is only a caption, as each part has its own sum row;
    // otherwise the contract line itself collects the sums.
    rows.push_back(both ? textRow("-" + c.name, r) : zeroRow("-" + c.name, r));
    rows.push_back(r.blank());
    std::vector<size_t> subHeaders;
    for (int part = both ? 1 : 3; part <= 3; ++part) {
      const StatementPart& rs = c.parts[size_t(part - 1)];
      if (rs.empty()) continue;
      size_t sum = header;
      if (both) {
        if (part > 1) rows.push_back(r.blank());
        sum = rows.size();
        rows.push_back(zeroRow(partCaption(part, true, {}, r), r));
        rows.push_back(r.blank());
        if (part < 3) subHeaders.push_back(sum);
      }
      for (const StatementRow& row : rs) {
        rows.push_back(r.blank());
        rows.push_back(formattedRow(plat::alltrim(row.name), row, r));
        addInto(rows[sum], row, r);
      }
    }
    // The sums of parts 1 and 2 can be formatted only now that all detail rows are in. The row
    // holding the contract's overall sums is left as numbers.
    for (size_t h : subHeaders) formatRow(rows[h], r);
  }
}

// Prints one level more than PWORK10_31: inside each part the rows are grouped by territory
// through PWORK10_33, which also adds them to the part's sum row.
void PWORK10_32(ContractList& list, PrintRows& rows, const TableRun& r, int choice,
                const std::vector<ContractMenuItem>& menu) {
  sortContracts(list, r.year);
  const std::string& only = chosenCode(choice, menu);
  bool first = true;
  for (const Contract& c : list) {
    if (!only.empty() && c.code != only) continue;
    if (!first) {
      rows.push_back(r.blank());
      rows.push_back(r.blank());
      rows.push_back(dashRow('=', r));
      rows.push_back(r.blank());
    }
    first = false;
    const bool both = bothParts(c.parts);
    const size_t header = rows.size();
    rows.push_back(both ? textRow("-" + c.name, r) : zeroRow("-" + c.name, r));
    rows.push_back(r.blank());
    std::vector<size_t> subHeaders;
    for (int part = both ? 1 : 3; part <= 3; ++part) {
      const StatementPart& rs = c.parts[size_t(part - 1)];
      if (rs.empty()) continue;
      size_t sum = header;
      if (both) {
        rows.push_back(r.blank());
        rows.push_back(r.blank());
        sum = rows.size();
        rows.push_back(zeroRow(partCaption(part, true, {}, r), r));
        rows.push_back(r.blank());
        rows.push_back(r.blank());
        if (part < 3) subHeaders.push_back(sum);
      }
      PWORK10_33(rs, rows, r, sum, part);
    }
    for (size_t h : subHeaders) formatRow(rows[h], r);
  }
}

// A group is a run of neighbouring rows with the same territory, so the rows must arrive territory
// by territory; one that came back later would get a second heading. The sum row must still be
// numeric, as the caller formats it afterwards.
void PWORK10_33(const StatementPart& partRows, PrintRows& rows, const TableRun& r, size_t sumRow, int part) {
  size_t i = 0;
  while (i < partRows.size()) {
    size_t j = i;
    while (j < partRows.size() && partRows[j].territory == partRows[i].territory) ++j;
    const size_t ter = rows.size();
    rows.push_back(zeroRow(plat::padc(plat::alltrim(partRows[i].territory), r.nameWidth(), '-'), r));
    rows.push_back(r.blank());
    for (size_t k = i; k < j; ++k) {
      const StatementRow& row = partRows[k];
      rows.push_back(r.blank());
      rows.push_back(formattedRow(plat::alltrim(row.name), row, r));
      addInto(rows[sumRow], row, r);
      // A territory with a single row gets no sum of its own: its heading stays at zero and
      // formatting turns the zeros into empty cells, so the amount is not printed twice.
      if (j - i > 1) addInto(rows[ter], row, r);
      if (executorsShown(r, part))
        for (const StatementRow& sub : sortedByName(row.subRows)) rows.push_back(formattedRow("  " + sub.name, sub, r));
    }
    formatRow(rows[ter], r);
    i = j;
    if (i < partRows.size()) rows.push_back(r.blank());
  }
}

// Leaves the list ordered by code, which suits the menu only; the printing functions sort it again
// for themselves. The first menu entry stands for all contracts and is left out of the duplicate
// check.
void PDOGOVOR(ContractList& list, std::vector<ContractMenuItem>& menu) {
  std::stable_sort(list.begin(), list.end(), [](const Contract& a, const Contract& b) { return a.code < b.code; });
  for (const Contract& c : list) {
    const bool known = std::any_of(menu.begin() + (menu.empty() ? 0 : 1), menu.end(),
                                   [&](const ContractMenuItem& m) { return m.code == c.code; });
    if (!known) menu.push_back({c.name, c.code});
  }
}

// ---- hand-over -----------------------------------------------------------------------------------------

StatementOutputSeam& statementOutputSeam() {
  static StatementOutputSeam seam;
  return seam;
}

namespace {

// One table of the statement: its title, first column caption, rows, viewer title and menu item.
struct Table {
  std::string title, firstColumn, item, viewTitle;
  PrintRows rows;
  int file = 0;  // 0 "SVOD.TXT", else "SVOD<file>.TXT"
};

// Number 0 gives SVOD.TXT and number 3 gives SVOD3.TXT.
std::string fileOf(int k) {
  return su::CPATHTMP + (k == 0 ? std::string("SVOD.TXT") : "SVOD" + std::to_string(k) + ".TXT");
}

// The statement laid out: the tables built from the MOs' period parts.
struct Layout {
  StatementLayout layout;
  TableRun run;
  std::string prefix;  // "Сводная справка об оплате мед.услуг " + short name
};

Layout layoutOf(const StatementOutput& out) {
  Layout l;
  const ReportSettings& st = settings();
  LayoutArgs a;
  a.statementKind = out.statementKind;
  a.paidBy = out.paidBy;
  a.userSubset = out.userSubset;
  a.year = su::yearutil::workingYear();
  // The month is forced into 1 to 12, so the layout is always asked for a real month.
  a.lastMonth = std::clamp(st.nend, 1, 12);
  a.attachMode = out.attachMode;
  a.selection = out.selection;
  a.surcharge = out.surcharge;
  a.paraclinic = out.paraclinic;
  a.title = out.title;
  const CaptionFlags& f = captionFlags();
  a.pf8 = f.pf8;
  a.pf9 = f.pf9;
  a.pf10 = f.pf10;
  l.layout = statementLayout(a);
  l.run.columns = l.layout.columns;
  l.run.n = l.layout.n();
  l.run.attachMode = out.attachMode;
  l.run.year = a.year;
  l.run.cmoFd = out.cmoFd;
  l.run.cmoIsp = out.cmoIsp;
  l.prefix = S("Сводная справка об оплате мед.услуг "_cp) + l.layout.shortName;
  return l;
}

std::string insurerName(int insurer) {
  return plat::rtrim(su::SEEKSMO(insurer));
}

// The tables of all insurers.
std::vector<Table> allInsurers(const StatementOutput& out, Layout& l) {
  TableRun& r = l.run;
  const std::string& T = l.layout.heading;
  // A single MO needs just the one table. With no MOs and a scope other than 2 the flag stays
  // false, which also protects the later access to the first MO.
  const bool several = out.scope == 2 || (!out.mos.empty() && out.mos.front().severalMos);
  if (!several) {
    Table t{T, {}, {}, l.prefix, {}, 0};
    for (const MoStatement& mo : out.mos) PWORK10_4(mo.period, t.rows, r);
    return {t};
  }
  PrintRows moContract, contractMo, contracts, moList;
  ContractList list;
  StatementParts top(3);
  if (out.scope == 2) {
    const std::string region = S("Зарецинская область"_cp);
    size_t i = 0;
    // MOs are taken in runs of equal territory code, so they must come ordered by territory. Each
    // run is summed, sorted, added to the region and then printed as if it were one MO.
    while (i < out.mos.size()) {
      StatementParts ter(3);
      const int code = out.mos[i].territoryCode;
      const std::string name = out.mos[i].territory;
      for (; i < out.mos.size() && out.mos[i].territoryCode == code; ++i) PWORK10_1(out.mos[i].period, ter, name, r);
      for (StatementPart& p : ter) FSORTSMOFIN(p, 2, r.year);
      PWORK10_1(ter, top, region, r);
      PWORK10_2(region, ter, list, moList, r);
      PWORK10_4(ter, moContract, r);
    }
  } else {
    const std::string& territory = out.mos.front().territory;
    for (const MoStatement& mo : out.mos) {
      PWORK10_1(mo.period, top, territory, r);
      PWORK10_2(territory, mo.period, list, moList, r);
      PWORK10_4(mo.period, moContract, r);
    }
  }
  PWORK10_3(top, moContract, list, contractMo, contracts, moList, r);
  const bool ter = out.scope == 2;
  std::vector<Table> tables(4);
  tables[0] = {T + S(ter ? "(в разрезе тер/СМО)"_cp : "(в разрезе МО/СМО)"_cp), {},
               l.prefix + S(ter ? "(тер/догов.СМО)"_cp : "(МО/догов.СМО)"_cp), {}, std::move(moContract), 1};
  tables[1] = {T + S(ter ? "(в разрезе СМО/тер)"_cp : "(в разрезе СМО/МО)"_cp),
               S(ter ? "Наименование СМО,терр."_cp : "Наименование СМО,МО"_cp),
               l.prefix + S(ter ? "(догов.СМО/тер)"_cp : "(догов.СМО/МО)"_cp), {}, std::move(contractMo), 2};
  tables[2] = {T, S("Наименование СМО"_cp), l.prefix + S("(догов.СМО)    "_cp), {}, std::move(contracts), 3};
  tables[3] = {T, S(ter ? "Наименование территории"_cp : "Наименование МО"_cp),
               l.prefix + S(ter ? "(тер)          "_cp : "(МО)          "_cp), {}, std::move(moList), 4};
  for (Table& t : tables) t.viewTitle = t.item;
  return tables;
}

// The tables of one insurer; empty when the operator left the contract menu without a choice.
std::vector<Table> oneInsurer(const StatementOutput& out, Layout& l) {
  TableRun& r = l.run;
  const std::string& T = l.layout.heading;
  ContractList byMo, byTerritory;
  if (out.scope == 2) {
    size_t i = 0;
    while (i < out.mos.size()) {
      StatementParts ter(3);
      const int code = out.mos[i].territoryCode;
      const std::string name = out.mos[i].territory;
      for (; i < out.mos.size() && out.mos[i].territoryCode == code; ++i) {
        PWORK10_1(out.mos[i].period, ter, name, r);
        // MO rows are collected next to the territory sums because the second table of this scope
        // lists the single MOs under their territory.
        PWORK10_21(out.mos[i].period, byMo, r);
      }
      for (StatementPart& p : ter) FSORTSMOFIN(p, 2, r.year);
      PWORK10_21(ter, byTerritory, r);
    }
  } else {
    for (const MoStatement& mo : out.mos) PWORK10_21(mo.period, byMo, r);
  }
  const std::string name = insurerName(out.insurer);
  std::vector<ContractMenuItem> menu{{S("Все договора СМО "_cp) + name, {}}};
  int choice = 1;
  if (!out.mergeContracts) {
    PDOGOVOR(out.scope == 2 ? byTerritory : byMo, menu);
    // The menu holds the entry for all contracts first, so a size of 2 means one contract and
    // nothing to choose.
    if (menu.size() > 2) {
      std::vector<fw::MenuItem> items;
      for (size_t k = 0; k < menu.size(); ++k) items.push_back(fw::MenuItem::value(menu[k].caption, int(k + 1)));
      choice = fw::PMENU(std::nullopt, std::nullopt, items, 1, 2, 5);
      // A result below 1 is taken as choice 1, and all contracts are printed.
      if (choice < 1) choice = 1;
    }
  }
  statementOutputSeam().items.clear();
  for (const ContractMenuItem& m : menu) statementOutputSeam().items.push_back(m.caption);
  const std::string which = choice == 1 ? S("СМО "_cp) + name : S("договору "_cp) + menu[size_t(choice - 1)].caption;
  // The leading bar starts a new line in the heading.
  const std::string by = "|(" + S("по "_cp) + which + ")";
  if (out.scope == 2) {
    std::vector<Table> tables(2);
    PWORK10_31(byTerritory, tables[0].rows, r, choice, menu);
    PWORK10_32(byMo, tables[1].rows, r, choice, menu);
    tables[0].title = T + S("(в разрезе СМО/тер)"_cp) + by;
    tables[0].firstColumn = S("Наименование СМО,терр."_cp);
    tables[0].item = tables[0].viewTitle = l.prefix + S("(догов.СМО/тер)"_cp);
    tables[0].file = 2;
    tables[1].title = T + S("(в разрезе СМО/тер/МО)"_cp) + by;
    tables[1].firstColumn = S("Наименование СМО,терр.,МО"_cp);
    tables[1].item = tables[1].viewTitle = l.prefix + S("(догов.СМО/тер/МО)"_cp);
    tables[1].file = 3;
    return tables;
  }
  Table t;
  PWORK10_31(byMo, t.rows, r, choice, menu);
  t.title = T + S("(в разрезе СМО/МО)"_cp) + by;
  t.firstColumn = S("Наименование СМО,МО"_cp);
  t.viewTitle = l.prefix + S("(догов.СМО/МО)"_cp);
  t.file = 0;
  return {t};
}

}  // namespace

void PSVODOUT(const StatementOutput& out) {
  StatementOutputSeam& seam = statementOutputSeam();
  seam.titles.clear();
  // For a single insurer the list is left alone here, because oneInsurer refills it with the
  // contract menu.
  if (out.insurer == 0) seam.items.clear();
  std::vector<std::string> files;
  std::vector<fw::ReportRecord> reports;
  struct Clean {
    std::vector<std::string>& files;
    std::vector<fw::ReportRecord>& reports;
    // Runs on every way out, exceptions included. The object is declared after the two lists it
    // refers to and so is destroyed before them. As a destructor may not let an exception escape,
    // the callback must not throw.
    ~Clean() {
      if (statementOutputSeam().beforeCleanUp) statementOutputSeam().beforeCleanUp(files, reports);
      fw::PDELFILEOUT(su::CPATHTMP + "SVOD.TXT");
    }
  } clean{files, reports};
  Layout l = layoutOf(out);
  std::vector<Table> tables = out.insurer == 0 ? allInsurers(out, l) : oneInsurer(out, l);
  for (Table& t : tables) {
    // The columns are copied for each table, so a changed first caption does not carry over to the
    // next one.
    std::vector<fw::ReportColumn> columns = l.layout.columns;
    if (!t.firstColumn.empty()) columns.front().heading = t.firstColumn;
    reports.push_back(fw::MYGENER1(t.title, l.layout.upper, l.layout.lower, columns, t.rows, ""));
    files.push_back(fileOf(t.file));
    // Files, reports and titles grow in step with the tables; the same index is used for all of
    // them when viewing.
    seam.titles.push_back(t.viewTitle);
  }
  const int id = l.layout.reportId;
  auto view = [&](size_t k) {
    fw::VIEWDOC(tables[k].viewTitle, files[k], {}, fw::setprnBlock(), id, reports[k]);
  };
  if (tables.size() == 1) {
    view(0);
    return;
  }
  // Every file is written before the menu, also when the operator opens none of them.
  const bool batch = fw::batchMode();
  fw::setBatchMode(true);
  try {
    for (size_t k = 0; k < tables.size(); ++k) view(k);
  } catch (...) {
    // The earlier batch setting is put back on failure as well, since it is global and would
    // otherwise affect whatever runs next.
    fw::setBatchMode(batch);
    throw;
  }
  fw::setBatchMode(batch);
  if (out.insurer == 0) seam.items = seam.titles;
  std::vector<fw::MenuItem> items;
  // The index is captured by value because the loop variable is gone when an entry is run; the
  // view function outlives the menu and can be held by reference.
  for (size_t k = 0; k < tables.size(); ++k) items.push_back(fw::MenuItem::run(tables[k].item, [&view, k] { view(k); }));
  fw::PMENU(std::nullopt, std::nullopt, items, 1, 2, 5);
}

namespace {
struct Registrar {
  // Makes PSVODOUT the hand-over hook during static initialisation.
  Registrar() { statementHooks().handOver = PSVODOUT; }
} registrar;
}  // namespace

}  // namespace rp
