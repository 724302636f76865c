// reports/stmtoutput.hpp: the printed tables of the consolidated payment statement and their
// hand-over to the report generator and the viewer.
//
// Once every MO of the statement is summed over its months, its rows become print rows of up to
// four tables: MO by contract, contract by MO, contracts of the territory, and MOs (by territory
// when all territories are reported); for one chosen insurer, contract by MO, or contract by
// territory and by territory and MO. One table opens the viewer at once on "SVOD.TXT" of the
// temporary directory, several are written to "SVOD1.TXT".."SVOD4.TXT" and offered in a menu.
//
// Promises:
//   - the builders copy statement rows (sub-rows included), never share them;
//   - a number is formatted with the column's decimals and written whole, however wide;
//   - the report files and the work tables of the statement are deleted when the viewer or the
//     menu closes, on every way out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/report.hpp"
#include "reports/stmtengine.hpp"

namespace rp {

using PrintRow = fw::ReportRow;
using PrintRows = std::vector<PrintRow>;

// One contract of the contract lists: the rows filed from each part, the executor sub-rows of the
// first row filed, the contract's display name and its `FinancingCode`.
struct Contract {
  StatementParts parts = StatementParts(3);
  std::vector<StatementRow> subRows;
  std::string name, code;
};
using ContractList = std::vector<Contract>;

// What the table builders share while one statement is laid out.
struct TableRun {
  std::vector<fw::ReportColumn> columns;  // of the layout (column 1 the name)
  int n = 0;                              // the rows' width
  int attachMode = 1;
  int year = 0;
  std::string cmoFd, cmoIsp;              // captions of the fund-holder and executor lines
  bool masterTer = false;                 // `LMASTERTER`: a fund-holder with executors was filed
  int nameWidth() const { return columns.empty() ? 25 : columns.front().width; }
  PrintRow blank() const;                 // n empty texts
};

// A number of column `k` as printed: rounded to the column's decimals, every digit kept.
std::string formatCell(double v, int decimals);
// The cells 2..n of a print row turned into texts (0 an empty text); text cells stay.
void formatRow(PrintRow& row, const TableRun& r);

// Adds an MO's or territory's parts into a territory's or region's parts labelled `label`.
void PWORK10_1(const StatementParts& from, StatementParts& to, const std::string& label, const TableRun& r);
// Files the insurer rows of the parts into the contract list.
void PWORK10_21(const StatementParts& parts, ContractList& list, const TableRun& r);
// Files the contracts and adds the MO's (or territory's) lines to the MO list.
void PWORK10_2(const std::string& label, const StatementParts& parts, ContractList& list, PrintRows& moList,
               TableRun& r);
// The MO/contract block of one MO or territory, appended to `rows`.
void PWORK10_4(const StatementParts& parts, PrintRows& rows, const TableRun& r);
// Finishes the four tables of a territory or the region.
void PWORK10_3(StatementParts& parts, PrintRows& moContract, ContractList& list, PrintRows& contractMo,
               PrintRows& contracts, PrintRows& moList, TableRun& r);
// The contract tables: `choice` 1 every contract, otherwise the contract of that menu item.
struct ContractMenuItem {
  std::string caption, code;  // the first item ("Все договора СМО ...") has no code
};
void PWORK10_31(ContractList& list, PrintRows& rows, const TableRun& r, int choice,
                const std::vector<ContractMenuItem>& menu);
void PWORK10_32(ContractList& list, PrintRows& rows, const TableRun& r, int choice,
                const std::vector<ContractMenuItem>& menu);
// The rows of one contract and part, by runs of one territory; each MO row is added into
// rows[sumRow] (0-based).
void PWORK10_33(const StatementPart& partRows, PrintRows& rows, const TableRun& r, size_t sumRow, int part);
// The menu items of the contracts after the first item.
void PDOGOVOR(ContractList& list, std::vector<ContractMenuItem>& menu);

// The hand-over of a statement (registered as the engine's output hook).
void PSVODOUT(const StatementOutput& out);

// A test seam: called with the files and records of the tables just before they are deleted.
struct StatementOutputSeam {
  std::function<void(const std::vector<std::string>& files, const std::vector<fw::ReportRecord>& reports)>
      beforeCleanUp;
  // The viewer titles and menu items of the last hand-over.
  std::vector<std::string> items;
  std::vector<std::string> titles;
};
StatementOutputSeam& statementOutputSeam();

}  // namespace rp
