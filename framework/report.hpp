// framework/report.hpp: the report generator that lays out every tabular report of the program.
//
// `MYGENER1` takes a title, the column descriptions (ReportColumn), optional heading groups of two
// levels (HeadingGroup), the data rows and a footer text, and returns a ReportRecord: the heading
// lines, the column-number lines, the footer lines with the totals line and the rules, all as text
// in which box characters stand as BoxCodes (the byte 1 followed by two digits), plus the name of
// the body work table. The body lines themselves go into that work table (one DBF record per printed
// line, one character field "COL<n>" per column), which the print settings (prnset.hpp) and the
// viewer (viewer.hpp) read back.
//
// Promises:
//   - a column is never narrower than its given width; it widens to fit every number it shows and
//     its total;
//   - a column marked to drop when empty and showing no value disappears, together with its cell
//     in every row; the columns after it move left in the groups and in the ratios, and a ratio
//     that named it disappears too;
//   - every line of the record but the body begins with the left margin and ends with the right
//     margin (blanks), and all of them are the same width;
//   - a division by zero in a ratio gives 0;
//   - the work table lies in `<temporary directory>TABL3\` and never replaces a table that is
//     already there: its name is "T" + the first unused number from (files present + 1) + ".DBF".
//
// The environment of the report output (the workspace in which the work tables, the print
// settings tables and the operator's record are open, the temporary and saved-documents
// directories) is set once by the start-up through `reportContext()`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"

namespace plat::db {
class Workspace;
}

namespace fw {

// ---- records --------------------------------------------------------------------------------

// The ratio of a column: total of column `numerator` divided by the total of column
// `denominator` (1-based), times 100 unless `plain`.
struct RatioRef {
  int numerator = 0;
  int denominator = 0;
  bool plain = false;
};

// One column of a report (8 slots).
struct ReportColumn {
  std::string heading;            // 1: "|" forces a line break
  int width = 0;                  // 2: the least width
  int decimals = 0;               // 3
  bool showZeros = false;         // 4: a value that rounds to zero is shown, not left blank
  bool total = false;             // 5: summed into the totals line
  bool dropWhenEmpty = false;     // 6
  char fill = ' ';                // 7: fill of empty text cells
  std::optional<RatioRef> ratio;  // 8
};

// A heading group over several columns: lower groups list column numbers; upper groups list
// column numbers and name a lower group by its first column. `width` is set by the generator.
struct HeadingGroup {
  std::string title;
  std::vector<int> columns;
  int width = 0;
};

// The box characters as they stand in report lines until output: the byte 1 and two digits.
enum class BoxCode : int {
  Vertical = 1,     // │
  Horizontal = 2,   // ─
  TopLeft = 3,      // ┌
  TopTee = 4,       // ┬
  TopRight = 5,     // ┐
  LeftTee = 6,      // ├
  Cross = 7,        // ┼
  RightTee = 8,     // ┤
  BottomLeft = 9,   // └
  BottomTee = 10,   // ┴
  BottomRight = 11  // ┘
};
// The three bytes that stand for a box character in a report line.
std::string boxCode(BoxCode code);
// A line with every BoxCode replaced: in the fast scheme "|" for the vertical bar and "-" for
// every other code, else the box-drawing characters of CP866.
std::string replaceBoxCodes(std::string_view line, bool fast);

// The result of the generator (7 slots), or a composite of plain lines (`composite`, one slot:
// `lines`), as `FAADDTEXT` builds it.
struct ReportRecord {
  std::vector<std::string> heading;      // 1: title lines, top rule, heading rows, middle rule
  std::vector<std::string> numberLines;  // 2: the column numbers and a middle rule, or empty
  struct Body {
    std::string table;    // DOS path of the work table ("" when there is none)
    int leftMargin = 0;
    int rightMargin = 0;
  } body;                                // 3
  std::vector<std::string> footer;       // 4: bottom rule, totals line, footer text lines
  std::string topRule;                   // 5
  std::string bottomRule;                // 6
  std::string emptyRow;                  // 7: bars only, for sparse printing

  bool composite = false;
  std::vector<std::string> lines;        // the composite's lines

  // The line width: the printed length of the first heading line (of the first line of a
  // composite), a BoxCode counting as the one character it stands for.
  int lineWidth() const;
};

// A data row: one value per column (number, text, or nil).
using ReportRow = std::vector<plat::Value>;

// ---- environment ----------------------------------------------------------------------------

// Where the report output lives. The start-up fills it after the directories are known.
struct ReportContext {
  plat::db::Workspace* workspace = nullptr;  // null: a workspace of the report output's own
  std::string tempDir;                       // the run's temporary directory (DOS, ending "\")
  std::string docDir;                        // saved documents (DOS, ending "\")
  std::string frmAlias = "FRM";              // print settings per form
  std::string denAlias = "DEN";              // densities
  std::string oprAlias = "OPR";              // the current operator's record
  // Printer type and codes used when the operator's table is not open (tests, tools).
  int printerType = 0;
  std::string fileOn;
  std::string fileOff;
};
ReportContext& reportContext();
// The workspace of the report output (the context's, else its own).
plat::db::Workspace& reportWorkspace();
// The work-table directory: tempDir + "TABL3\".
std::string tabl3Dir();

// ---- the generator --------------------------------------------------------------------------

// The generator (see above). `rows` are changed in place when columns are dropped; the column and
// group lists are copied. A ratio that names a column after it or beyond the list is a caller
// error (plat::Error EG_ARG).
ReportRecord MYGENER1(std::string_view title, std::vector<HeadingGroup> upperGroups,
                      std::vector<HeadingGroup> lowerGroups, std::vector<ReportColumn> columns,
                      std::vector<ReportRow>& rows, std::string_view footer,
                      bool numberColumns = true, bool centreTitle = true, int leftMargin = 0,
                      int rightMargin = 0);

// The body lines of a record's work table: for each record the left margin, then for each cell
// `bar` and the cell, then `bar` and the right margin. Nothing when the table is missing.
std::vector<std::string> reportBodyLines(const ReportRecord& report, std::string_view bar);

}  // namespace fw
