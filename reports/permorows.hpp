// reports/permorows.hpp: the row-grouping helpers of the per-MO report and of the summary forms
// (the empty rows are `reports/emptyrows.hpp`): the row-to-text of a group heading, the grouping of rows under label and sub-label
// headings with their totals, and the attachment-role headings of a fund-holder.
//
// A heading row shows the totals of its group but is turned into text, so that the report
// generator prints it as it stands and leaves it out of the column totals.
//
// Promises:
//   - `headingToText` writes every number of a totalled column from column 2 on as trimmed text,
//     integers whole however many digits they have, other columns with two decimals;
//   - `FILLPRN2` and `ADDPRN` keep the rows' order and never change a row's numbers.
#pragma once

#include <string>
#include <vector>

#include "framework/report.hpp"
#include "reports/emptyrows.hpp"

namespace rp {

using ReportRows = std::vector<fw::ReportRow>;

// Row `index` (0-based): every number from column 2 on whose column is totalled becomes text.
void headingToText(ReportRows& rows, const std::vector<fw::ReportColumn>& columns, size_t index);

// The printable list of `rows` grouped by the label of cell `keyCell` (1-based): a heading row
// named by each label with its group's totals, an empty row after each group; with `subKeyCell`
// a sub-heading " -" + value within the group; with `placeCell`, before the first row of place 9,
// two empty rows, " --Пролеч.с реанимацией--" and an empty row. Each row follows as "  " + name.
ReportRows FILLPRN2(const ReportRows& rows, const std::vector<fw::ReportColumn>& columns, int keyCell,
                    int placeCell = 0, int subKeyCell = 0);

// Appends the rows of attachment role `role` (1 "МО-Фондодержатель", 2 "МО-Исполнитель",
// 3 "Незастрахованные") to `output`: a separator (empty row, a row of "-" as wide as the first
// column, empty row) when `output` has rows; for a fund-holder a heading with the role's totals
// (role 3 only with `uninsuredHeading`) and an empty row; then the rows. → `output`.
ReportRows& ADDPRN(int role, ReportRows& output, const ReportRows& rows,
                   const std::vector<fw::ReportColumn>& columns, bool fundHolder, bool uninsuredHeading,
                   int firstNumeric = 4);

// Before the first row of place 9 (24-hour care with reanimation): appends three empty rows of
// `cells` cells whose cell `placeCell` (0-based) holds 9, the middle one named "Пролеченные с
// реанимацией".
void placeNineRows(ReportRows& rows, size_t cells, size_t placeCell);

}  // namespace rp
