// checks/fedcodes.hpp: the federal service codes `VID_VME` of a record: which codes belong there
// rather than in the service list, whether they are valid, whether they match the speciality's
// list, and, for programme records (rehabilitation stage 2, dispensary observation, schools for
// patients), whether the dated services meet the required days and counts.
//
// The kind (1 to 10) is the kind of record the driver passes; the month is the case month. The
// speciality's list is its "{MEDUS=" (mode 1), "{MEDUS2=" (2) or "{MEDUS3=" (3) item, matched by
// the exact item name. Reference tables are put back on the order and record they were on.
#pragma once

#include <string>

#include "checks/harness.hpp"

namespace chk {

void PCHVID_VME(CheckEnv& e, int kind, const std::string& month);

}  // namespace chk
