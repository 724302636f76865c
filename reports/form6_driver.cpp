// reports/form6_driver.cpp: the driver of form 6 for mode 6.
#include "reports/dispatch.hpp"
#include "reports/form6.hpp"

RVMO_REPORT_UNIT(form6)

namespace rp {

RVMO_REGISTER_REPORT(6, [](const DialogValues& v) { SVOD6(v); });

}  // namespace rp
