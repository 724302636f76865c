// reports/reports.cpp: the start of the report layer and the drivers of forms 1 and 2.
#include "reports/reports.hpp"

#include "reports/avgcost.hpp"
#include "reports/dialog.hpp"
#include "reports/dispatch.hpp"
#include "reports/permoreport.hpp"
#include "startup/standins.hpp"

namespace rp {

void registerReports() {
  registerDriver(1, form1);
  registerDriver(2, form2);
  su::setReportDialog(openReport);
  su::setPerMoReport(SVODLPU);
}

}  // namespace rp
