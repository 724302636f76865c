// reports/reports.hpp: the start of the report layer: fills the start-up's report-dialog hook.
#pragma once

namespace rp {

// Installs the report dialogs behind the browses' report keys (`su::setReportDialog`).
void registerReports();

}  // namespace rp
