// checks/visits.hpp: the checks of a polyclinic appeal and of a polyclinic dialysis case, of the
// appeal flag and of the planned next visit, and the patient and case fields the parts of an
// appeal or a case must share.
//
// A polyclinic appeal is one final record (`OBR_VIS` 1) and one record per visit (`OBR_VIS` 2)
// whose `GUID2` is the final record's `GUID1`; a dialysis case is one case record and its service
// records linked the same way. `PDEFVISOBR` and `PDEFUSLDIAL` find the linked records in the work
// copy's `GUID2` order (always putting the order and the current record back), compare them with
// the final or case record, and write the visit count `CNT_VISIT` of the final record, the
// service fields `SPEC1_T`/`SPEC1_V` where the work copy has them (only paraclinic work copies
// do) and the dialysis services `AUSLDIAL` of the record's context.
#pragma once

#include <string>
#include <vector>

#include "checks/harness.hpp"

namespace chk {

// The patient and case fields of `AFLDPACIENT` for a receive month (`SOC` from 202501) and the
// receive's sanction-type field (`CFLD_S_TIP`), in their order.
std::vector<std::string> FLDPACIENT(const std::string& receiveMonth,
                                    const std::string& sanctionTypeField);

// The appeal flag `OBR_VIS`: 895, 896, 897, 898.
void PCHOBR_VIS(CheckEnv& e, const std::string& month, bool tele);
// The planned next visit `VISIT_NXT`: 1523, 1524, 1651, 1993, 1529, 1994, 1886, 1533 (the
// interrupted visit's tariff row, the month-keyed TAR look-up registered as "SEEKTAR"), 1587.
void PCHVISIT_NXT(CheckEnv& e, const std::string& purpose, bool tele, const std::string& month);
// The appeal of the current final record from its visits: 907, 1525, 1854, 1530, 906, 1701, the
// order of the visits and 1652, 914, 926, 1855, 917, 1988, 918, 1520, 1522, 1639, 1857, 925,
// 1989, 909, 1990, 1170, 912, 1992, 1172, 913, 911, 915, 910, 916, 1991, 1879; 920 for each
// patient or case field a visit states otherwise.
void PDEFVISOBR(CheckEnv& e);
// The dialysis services of the current case record: 1169, 1171, 883, 884, 885; 877 for each
// patient or case field a service states otherwise; the services' rows in `AUSLDIAL`.
void PDEFUSLDIAL(CheckEnv& e);

}  // namespace chk
