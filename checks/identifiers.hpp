// checks/identifiers.hpp: the checks of a record's identifiers: its own `GUID1`, the link `GUID2`
// of the records of a case to the case's final record, and the link `GUID3` of a bed or a
// dialysis service to the bed it belongs to.
//
// The partner a link names is sought among the records of the work copy by `GUID1` (its first
// order); the beds of the stay come from the stay summary's bed rows and the bed groups, the
// dialysis services from the case's service rows. Nothing is written; the work copy's order and
// record are put back.
#pragma once

#include "checks/harness.hpp"

namespace chk {

// 738 (empty), 734 (not 32 characters, or a character outside "0123456789ABCDEF").
void PCHGUID1(CheckEnv& e);
// 1444, 875, 879, 889, 924, 892, 878, 887, 886, 1205, 873, 874, 876, 1206.
void PCHGUID2(CheckEnv& e);
// 1235, 1188, 1189, 1190, 1191, 1680, 1422, 1163, 1559, 2130, 2044, 1236, 1204, 1193, the bed-group
// codes, 1197, 1198, 1199, 796, 1200.
void PCHGUID3(CheckEnv& e);

}  // namespace chk
