// reports/reports.hpp: the start of the report layer: fills the start-up's report-dialog and per-MO report hooks.
#pragma once

namespace rp {

// Installs the report dialogs behind the browses' report keys (`su::setReportDialog`) and the
// report on one MO behind F8 of the register screens (`su::setPerMoReport`).
void registerReports();

}  // namespace rp
