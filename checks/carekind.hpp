// checks/carekind.hpp: the checks of the care condition `USL_OK`, the payment method `IDSP`, the
// kind of care `VIDPOM` and the form of care `FOR_POM`, which follow from the kind of file, the
// place, the purpose and the speciality's parameters; the qualification `KVAL` of an ambulance
// brigade's leader; and the kind of care of a visit group.
//
// The four classifier checks work out the value the field must have and compare; they never
// correct the field and add at most one entry each. `PCHKVAL` writes `KVAL` (without a correction
// line) when the speciality names the qualification.
#pragma once

#include <string>

#include "checks/harness.hpp"

namespace chk {

// 1497, 1498, 1372, 1589, 1493.
void PCHUSL_OK(CheckEnv& e);
// 1411.
void PCHIDSP(CheckEnv& e);
// 327, 1477, 1543, 1592, 1476, 1475, 1480, 1487, 1654, 1482, 1485, 2070, 1481, 1484, 1488, 2071,
// 1483, 1486; 567 for an empty kind.
void PCHVIDPOM(CheckEnv& e);
// 515, 1492, 1499, 1491, 560, 1911, 1490, 1563, 1912, 1635, 1500.
void PCHFOR_POM(CheckEnv& e);
// `q` "Ф", "В" or empty (blank): sets `KVAL`; 1626 on an ambulance record whose brigade does not
// match the qualification.
void PCHKVAL(CheckEnv& e, const std::string& q);
// 32 when a record of the current record's visit group (the records with its GUID2) has VIDPOM 32,
// else -1; a record without GUID2 is a group of its own. Order and record are put back.
int FVIDPOM32(CheckEnv& e);

}  // namespace chk
