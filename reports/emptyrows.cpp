// reports/emptyrows.cpp: the empty rows of the report tables.
#include "reports/emptyrows.hpp"

#include <string>

namespace rp {

// Both helpers append one row to the caller's list; a negative `n` counts as 0 and appends a row
// without cells.
void STREMPTYC(std::vector<fw::ReportRow>& rows, int n) {
  rows.emplace_back(size_t(n < 0 ? 0 : n), plat::Value(std::string()));
}

void STREMPTYN(std::vector<fw::ReportRow>& rows, const std::vector<fw::ReportColumn>& columns) {
  fw::ReportRow r(columns.size(), plat::Value(0.0));
  // Columns name (not totalled) and sum (totalled) give "" and 0.0.
  for (size_t i = 0; i < 3 && i < columns.size(); ++i)
    if (!columns[i].total) r[i] = plat::Value(std::string());
  rows.push_back(std::move(r));
}

}  // namespace rp
