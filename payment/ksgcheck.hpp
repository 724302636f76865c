// payment/ksgcheck.hpp: the checks of what a hospital record states of its KSG (record step 15)
// and the two answers other rules ask for by name: the polytrauma test and the bed a dialysis
// service was given on.
//
// `PCHKPG_KSG` compares the stated clinical profile group, group, weight, managerial and wage-share
// coefficients with the group table and, for a KSG bed, with the grouper's group (`FKSG2020`); a
// record whose stated group is not the grouper's gets its code and so is rejected. `PCHMODEL_ID`
// checks the stated model version against the date of care. Both only add entries to the record's
// errors, apart from the grouper's `MYKSG`/`MYKPG`, a dialysis service's `MYKSG`/`MYKPG`, the
// group's wage share `DZP` and the managerial coefficient replaced in April 2025.
#pragma once

#include "checks/harness.hpp"
#include "platform/core/value.hpp"
#include "platform/text/date.hpp"

namespace pay {

// The model version of the KSG rules in force at the date of care (3 to 13).
int expectedKsgModel(const plat::Date& dateOfCare);

void PCHMODEL_ID(chk::CheckEnv& e);
void PCHKPG_KSG(chk::CheckEnv& e, int stayType);
// Whether the record is a polytrauma: its diagnoses fall in two anatomic regions of `KSG_AR`
// ("T1 " to "T7 ", date-valid at the date of care), or one of them is "T7 " with a secondary code.
bool FDEFPLT(chk::CheckEnv& e);
// The bed a hospital dialysis service was given on (the stay's record whose `GUID1` is the
// service's `GUID3`): {DATE_BEG, DATE_END, COD_SPEC}; nil without one.
plat::Value FDIALBED(chk::CheckEnv& e);

}  // namespace pay
