// checks/dates.hpp: the checks of a visit's dates, of the resubmission fields and of the fields of
// a hospital bed record.
//
// Each check reads the current record of the work copy and the record's context, and reports
// only through the record's error list; none writes the record. The bed checks read the stay the
// record loop built before them: `LBED_VIPIS` (this bed carries the stay's result),
// `NRECBEDFIRST` (record number of the stay's first bed, 0 when there is no stay) and the bed rows
// of `AHISTORY` (checks/stayslots.hpp). The month arguments are the case-end month (YYYYMM); the
// resubmission checks switch on the receive month, the admission-kind check on `CYM2`.
#pragma once

#include <string>

#include "checks/harness.hpp"

namespace chk {

// Visit dates, for receive months before 202308 (the step decides): 288, 1132, 291, 1526, 1958,
// 1931, 1889, 1880, 292, 904, 419, 1427, 1428, 1429, 457, 458, 1133, 1134, 287.
void CHVISIT_DATE(CheckEnv& e, const std::string& month, int examKind, int dispRole);
// The resubmission flag `PR_NOV`: 1683, 1684, 1884, 1696.
void PCHPR_NOV(CheckEnv& e);
// The revision number `REV_ID`: 1686 (no step of the record order calls it).
void PCHREV_ID(CheckEnv& e);
// The removal reason `DEL_PREV`: 1698, 1699, 2178, 2179, 2180, 1697.
void PCHDEL_PREV(CheckEnv& e);
// The admission kind `P_PER`: 2128, 1012, 1014, 1505, 1506, 2129, 1013.
void PCHP_PER(CheckEnv& e);
// The incomplete volume `NPL`: 1363, 1016.
void PCHNPL(CheckEnv& e);
// The high-tech-care talon: its date 1017, 1588, 1600, 1570, 1018; planned date 1020, 1022, 1021;
// number 1214, 1571 (the all-zero number from case month 202405), 1215.
void PCHTAL_D(CheckEnv& e, const std::string& month);
void PCHTAL_P(CheckEnv& e);
void PCHTAL_NUM(CheckEnv& e, const std::string& month);
// The in-hospital transfer `VB_P`: 1219, 1220, 1503, 1502.
void PCHVB_P(CheckEnv& e, const std::string& month);
// The discharge type `TYP_VIPIS`: 597, 596, 702.
void CHTYP_VIPIS(CheckEnv& e);
// The reanimation bed-days `BED_REAN`: 598, 607, 646, 678, 840, 599.
void CHBED_REAN(CheckEnv& e);

}  // namespace chk
