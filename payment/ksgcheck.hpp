// payment/ksgcheck.hpp: the check of the KSG model version a hospital record states (record step
// 15) and the two answers other rules ask for by name: the polytrauma test and the bed a dialysis
// service was given on.
//
// `PCHMODEL_ID` checks the stated model version of a KSG bed (or of a dialysis service of 2022-07 to
// 2022-12) against the date of care; it only adds entries to the record's errors. `FDEFPLT` and
// `FDIALBED` read the reference table `KSG_AR` and the work copy and write nothing.
#pragma once

#include "checks/harness.hpp"
#include "platform/core/value.hpp"
#include "platform/text/date.hpp"

namespace pay {

// The model version of the KSG rules in force at the date of care (3 to 13).
int expectedKsgModel(const plat::Date& dateOfCare);

void PCHMODEL_ID(chk::CheckEnv& e);
// Whether the record is a polytrauma: its diagnoses fall in two anatomic regions of `KSG_AR`
// ("T1 " to "T7 ", date-valid at the date of care), or one of them is "T7 " with a secondary code.
bool FDEFPLT(chk::CheckEnv& e);
// The bed a hospital dialysis service was given on (the stay's record whose `GUID1` is the
// service's `GUID3`): {DATE_BEG, DATE_END, COD_SPEC}; nil without one.
plat::Value FDIALBED(chk::CheckEnv& e);

}  // namespace pay
