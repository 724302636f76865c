// checks/onco.cpp: the malignancy test (`FDS_ONKO`), registered for step 1 of the record checks.
#include "checks/onco.hpp"

#include <string>

#include "checks/harness.hpp"

namespace chk {

bool dsOnko(std::string_view d) {
  if (!d.empty() && d[0] == 'C') return true;
  if (d.substr(0, 2) == "D0") return true;
  const std::string head(d.substr(0, 3));
  return head.size() == 3 && head >= "D45" && head <= "D47";
}

RVMO_CHECK_FAMILY(onco)
RVMO_REGISTER_CHECK(FDS_ONKO, [](CheckEnv& e, const Args&) {
  return plat::Value(dsOnko(e.rec.text("COD_MKB")));
});

}  // namespace chk
