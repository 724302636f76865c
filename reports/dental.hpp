// reports/dental.hpp: the dental statement (form 11 of the report dialog): planned against billed
// dental units per MO and month, the money billed and, at the end of each quarter, the money
// withdrawn for the units billed above the quarter's plan.
//
// Promises:
//   - an absorbed MO of the merge table contributes nothing in the months it is absorbed, and is
//     read a second time as part of its host in those months;
//   - a quarter's excess is worked out over the quarter's three months whatever the period, only
//     by an MO that is no fund-holder, never for source pass 2, the quarter ending 2010-12 or any
//     quarter after 2012-03; with no billed units nothing is withdrawn;
//   - from working year 2009 only identified populations count in the billed units and money;
//   - without data the statement shows the no-data message and writes nothing;
//   - `VED` ends on order 1, `LPU` on its record and order 2.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "framework/report.hpp"
#include "reports/stmtengine.hpp"

namespace rp {

// One dental row: [2] planned units, [3] billed units, [4] units above the quarter's plan,
// [5] sum by the register, [6] sum withdrawn, [7] sum paid. Not made: an MO with neither plan nor
// data.
struct DentalRow {
  bool made = false;
  std::string name;
  std::array<double, 8> cells{};
  double& operator[](int k) { return cells[size_t(k)]; }
  double operator[](int k) const { return cells[size_t(k)]; }
  bool empty() const { return !made; }
  void add(const DentalRow& r) {
    for (int k = 2; k <= 7; ++k) cells[size_t(k)] += r[k];
  }
};

// The merges the dental and methodology statements follow: the engine's table plus the rows only
// these statements read (list "MOMERGE811" of `EXCLIST`).
std::vector<MoMerge> legacyMerges();
bool absorbedLegacy(int mo, const std::string& ym);

// The dental row of an MO, month (of the working year) and source pass (1 care of the month,
// 2 care of earlier months); `row` comes in not made.
DentalRow FSPRAVSTOM(DentalRow row, int pass, int mo, const std::string& name, int month);

// The statement's content: its title (the conditions), heading, first column, viewer title and
// rows (none: no data).
struct DentalStatement {
  std::string title, heading, firstColumn, viewerTitle;
  std::vector<DentalRow> rows;
};
DentalStatement dentalStatement(int period, int scope, int source);
// The statement's table (report id 1301).
fw::ReportRecord dentalReport(const DentalStatement& s);

// The statement: period (0 free months, 1-4 a quarter), scope (0 the current MO, 1 its territory,
// 2 all territories), source (1, 2 or 3 both passes). Months are `settings().nbeg`..`nend`.
void SVOD11(int period, int scope, int source);

}  // namespace rp
