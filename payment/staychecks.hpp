// payment/staychecks.hpp: the stay step of the record loop: the stay summary of a hospital record
// and the checks of the beds its stay holds against the payment rules.
//
// `PCHECKSTAC` rebuilds the current record's stay (`FHISTORY`, payment/stays.hpp) into
// `AHISTORY` and then checks how many reanimation beds, high-tech beds, beds paid above the base
// programme, group-5 beds, antimicrobial-therapy, immunisation and additional-payment beds the stay
// may hold, and the day-stay and voice-bed rules. Each finding is an entry in the record's errors;
// no field is written by the checks. Service records and records without a date of care are not
// checked beyond the summary.
#pragma once

#include "checks/harness.hpp"

namespace pay {

void PCHECKSTAC(chk::CheckEnv& e, int stayType);
// The twelve checks over the summary already in `AHISTORY` (the current record is a bed with a
// date of care).
void checkStayComposition(chk::CheckEnv& e);

}  // namespace pay
