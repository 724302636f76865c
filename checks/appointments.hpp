// checks/appointments.hpp: the check of the appointments given after a dispensary examination or
// check-up (`NAZ`), item by item, and of appointments missing where the health group needs them.
//
// `NAZ` lists items separated by "_" (normalised as every "_" list is, with its correction line):
// "N=" number "~R=" kind, then sub-items NAME=VALUE separated by "~" (by "_" before receive month
// 202203). Kinds: 1 and 2 referral to a doctor (2 to another MO), 3 a diagnostic test, 4 and 5
// treatment or rehabilitation, 6 a hospital bed. The check fills `ANAZ_N_R` with the {number,
// kind} of every well-formed item (read by the incentive block check). Codes are sought in V021,
// V029, V002, V020, V001 and F003 (F032 from receive month 202211).
#pragma once

#include <string>

#include "checks/harness.hpp"

namespace chk {

// 1896 / 1209, 1210, 1510, 1511, 1512, 1897, 2131 / 1898, 1708. `month` is the case-end month.
void PCHNAZ(CheckEnv& e, const std::string& month);
// The appointment-bearing components of the record's examination (the other records of its
// `GUID2` group whose speciality lacks "{DETAIL=2}" and whose `P_OTK` is 0): 2 when one of them
// has `NAZ`, 1 when there are such components but none has, 0 when there are none. The work
// copy's order and record and the speciality table's record are put back.
int FSEEKNAZ(CheckEnv& e);

}  // namespace chk
