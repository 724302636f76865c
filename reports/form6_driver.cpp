// reports/form6_driver.cpp: the driver of form 6 for mode 6.
#include "reports/dispatch.hpp"
#include "reports/form6.hpp"

RVMO_REPORT_UNIT(form6)

namespace rp {

// The out-of-town option reads the out-of-town register instead of the year register.
RVMO_REGISTER_REPORT(6, [](const DialogValues& v) {
  if (v.vidext == 1) SVOD6EXT(v);
  else SVOD6(v);
});

}  // namespace rp
