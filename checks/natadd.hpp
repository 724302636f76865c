// checks/natadd.hpp: the check of the additional-data field `NAT_ADD` of a record.
//
// The field carries eight tags of the federal exchange format: the COVID-19 group, the
// rehabilitation routing scale, the crime flag, the psychological category, the drug-therapy
// modes, the dispensary consent, the number of cases of a hospitalisation and the
// special-operation category. `PCHNAT_ADD` reads the eight values once and checks each, in that
// order, on its value; a "missing" code is given only where the rule names one. From the
// drug-therapy modes it publishes, for the grouper, the rows {service code, mode, item number} in
// `AMEDUS_MODE` and {criterion code, mode, item number} in `ACRIT_MODE` (modes as numbers).
#pragma once

#include "checks/harness.hpp"

namespace chk {

void PCHNAT_ADD(CheckEnv& e);

}  // namespace chk
