// reports/form9.hpp: the form-9 payment statement "Справка об оплате мед.услуг" of the working years
// before 2012 (mode 9 of the report dialog): the statement engine in its form-9 mode for every MO,
// month and source pass, the months added in the engine's own layout, and up to four tables (MO by
// contract, contract by MO, contracts, MOs; or the same by territory for all territories).
//
// Print rows are report rows: numeric rows (numbers) are summed into the totals line by the
// columns with the total flag; formatted rows (texts) are not, which keeps sub-totals out of it.
//
// Promises:
//   - an MO absorbed by another contributes nothing in the months of the engine's merge table;
//   - with one insurer chosen only its rows stay, and a part without one of them is empty;
//   - a hospital's insurer rows show no volumes (cells 2 to h are 0);
//   - numbers are written rounded to their column's decimals, 14 wide and trimmed;
//   - `VED` and `PAR` end on order 1 and `LPU` on its record and order 2, also without data.
#pragma once

#include <string>
#include <vector>

#include "framework/report.hpp"
#include "reports/statement.hpp"

namespace rp {

using PrintRows = std::vector<fw::ReportRow>;

// One contract of the contract list: its insurer rows per part, executor sub-rows, name and code.
struct ContractEntry {
  StatementPart parts[2];
  std::vector<StatementRow> subRows;
  std::string name, code;
};
using ContractList = std::vector<ContractEntry>;

// The layout of a kind and period (p = YYYYMM of the first month).
struct Form9Layout {
  int n = 0;   // the number of columns
  int h = 0;   // the hospital's last volume cell
  std::vector<fw::ReportColumn> columns;
  std::vector<fw::HeadingGroup> groups;
};
Form9Layout form9Layout(int kind, int year, const std::string& p);

// What one run shares between its steps (`LMASTERTER` among them).
struct Form9Run {
  int kind = kPolyclinic, attachMode = 1;
  Form9Layout layout;
  StatementRow templ;     // width n + 5
  bool masterTer = false; // `LMASTERTER`: an MO with fund-holder rows has been filed
  fw::ReportRow blank() const;
  // v rounded to column k's decimals, 14 wide, trimmed.
  std::string format(double v, int k) const;
};

void PWORK9_1(Form9Run& r, const StatementParts& source, StatementParts& target, const std::string& label);
void PWORK9_21(Form9Run& r, const StatementParts& parts, ContractList& contracts);
void PWORK9_2(Form9Run& r, const std::string& label, const StatementParts& parts, ContractList& contracts,
              PrintRows& moList);
void PWORK9_4(Form9Run& r, const StatementParts& parts, PrintRows& rows, bool combined = false);
void PWORK9_3(Form9Run& r, StatementParts& territory, PrintRows& moContract, ContractList& contracts,
              PrintRows& contractMo, PrintRows& contractRows, PrintRows& moList);
void PWORK9_31(Form9Run& r, ContractList& contracts, PrintRows& rows);

struct Form9Args {
  int period = 0, scope = 0, kind = kPolyclinic, source = 1, attachMode = 1;
  bool surcharge = true, mergeContracts = false;
};

// One laid-out table of the statement.
struct Form9Table {
  std::string item, firstColumn, heading;
  PrintRows rows;
};
struct Form9Result {
  std::string heading;       // H
  int reportId = 0;
  Form9Layout layout;
  std::vector<Form9Table> tables;  // empty: nothing to show
  std::string viewerTitle;   // the title of a single table
  std::string message;       // shown instead of the tables ("" when the run ended silently)
};
// The statement without its output (the insurer question and picker are asked here).
Form9Result form9Statement(const Form9Args& a);
// The statement: its tables in the viewer (several in a menu) or its message.
void SVOD9(const Form9Args& a);

}  // namespace rp
