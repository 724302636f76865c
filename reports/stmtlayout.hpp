// reports/stmtlayout.hpp: the printed layouts of the consolidated payment statements: heading,
// report id, short name, columns and heading groups of every statement kind, paid-by mode,
// financing subset and working year.
//
// Column k of a layout (1-based; column 1 the name) prints cell [k] of the consolidated rows, so
// the number of columns is the rows' width n. The column lists are data: one entry per report id,
// column and range of months in which its caption, decimals and flags hold.
//
// Promises:
//   - the first column is {caption, 25}; every other column is at least as wide as the longest
//     line of its caption, never narrower than 5 nor wider than 14 unless its entry says so;
//   - counts have 0 decimals, money 2 (whole roubles before 2012), unless the entry says so; show
//     zero, total and drop-when-empty are set unless the entry keeps the column when empty;
//   - a layout holds exactly as many columns as the consolidated width of its statement
//     (`consolidatedWidth`, `allKindsWidth` of reports/svod10.hpp).
#pragma once

#include <string>
#include <vector>

#include "framework/report.hpp"

namespace rp {

struct StatementLayout {
  std::string heading;         // the statement's heading lines ("|" separated), title included
  int reportId = 0;            // the print-settings form of the statement
  std::string shortName;       // follows "Сводная справка об оплате мед.услуг " in viewer titles
  std::vector<fw::HeadingGroup> upper, lower;
  std::vector<fw::ReportColumn> columns;
  int n() const { return int(columns.size()); }
};

// What picks a layout.
struct LayoutArgs {
  int statementKind = 1;       // 1, 2, 3, 4, 10, 14
  int paidBy = 1;
  int userSubset = 0;
  int year = 0;
  int lastMonth = 12;          // the last month of the period
  int attachMode = 1;
  int selection = 0;           // 0 all MOs, else independent polyclinics
  bool surcharge = true;       // the surcharge for unidentified care included
  bool paraclinic = false;     // paraclinic care included
  std::string title;           // the statement's title T
  // The per-capita tariff flags of the run (column 13 of the polyclinic, column 3 of the ambulance).
  bool pf8 = false, pf9 = false, pf10 = false;
};

// The report id of a statement.
int layoutReportId(int statementKind, int paidBy, int userSubset, int year);
// The short name of a report id ("по пол-ке", "вся МП (c 2015г)", ...).
std::string layoutShortName(int reportId);
// The columns of a report id valid in the working year with that last month (column 1 included).
std::vector<fw::ReportColumn> layoutColumns(int reportId, int year, int lastMonth);
// The heading groups of a report id (upper and lower).
void layoutGroups(int reportId, int year, int lastMonth, std::vector<fw::HeadingGroup>& upper,
                  std::vector<fw::HeadingGroup>& lower);

// The whole layout of a statement.
StatementLayout statementLayout(const LayoutArgs& a);

// The head of a layout: heading, report id, short name.
struct LayoutHead {
  std::string heading;
  int reportId = 0;
  std::string shortName;
};
// The layout of statement kind 10 ("общ."): fills the three lists. `lastYm` is YYYYMM of the last
// month; `decimals` the money decimals (0 before 2012).
LayoutHead FSVOD10_10(std::vector<fw::HeadingGroup>& upper, std::vector<fw::HeadingGroup>& lower,
                      std::vector<fw::ReportColumn>& columns, const std::string& title, int lastYm,
                      bool surcharge, int paidBy, int decimals);
// The layout of statement kind 14 ("вся МП").
LayoutHead FSVOD10_14(std::vector<fw::HeadingGroup>& upper, std::vector<fw::HeadingGroup>& lower,
                      std::vector<fw::ReportColumn>& columns, const std::string& title, int userSubset,
                      int lastYm, int attachMode, bool paraclinic);

}  // namespace rp
