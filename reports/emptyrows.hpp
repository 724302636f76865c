// reports/emptyrows.hpp: the empty rows of the report tables: a row of empty texts, and a row of
// zeros whose first cells of columns that are not totalled are empty texts.
#pragma once

#include <vector>

#include "framework/report.hpp"

namespace rp {

// Appends a row of `n` empty texts.
void STREMPTYC(std::vector<fw::ReportRow>& rows, int n);
// Appends a row of zeros as long as the column list; of its first three cells those whose column
// is not totalled become empty texts.
void STREMPTYN(std::vector<fw::ReportRow>& rows, const std::vector<fw::ReportColumn>& columns);

}  // namespace rp
