// checks/results.hpp: the checks of the result of care `RSLT` and of its outcome `ISHOD`, and the
// health group `GZ` of a final examination record.
//
// Both codes are stored in the register without their hundreds digit; the classifiers V009
// (results) and V012 (outcomes) hold the whole code `USL_OK` x 100 + the stored value. Which
// results a polyclinic visit or appeal may have is data: the rules of `RSLTVLD`, read by visit
// type in key order, the first row valid at the look-up date whose conditions hold deciding. The
// result check writes `GZ` on a final examination record; nothing else is written.
#pragma once

#include <string>

#include "checks/harness.hpp"

namespace chk {

// The result: 296, 297, 813, 893, 670, 1362, 1917, 2261, 1539, 1590, 772, 773, 863, the rules of
// `RSLTVLD` (921, 1040), 421, 976, 2123, the health group (586, 1179, 452, 574, 575, 477, 2132,
// 2121, 2122), 474, 1762. `month` is the case-end month, `dispRole` the dispensary role.
void PCHRSLT(CheckEnv& e, const std::string& month, int dispRole);
// The outcome: 301, 302, 1612, 1634, 1613, 1882, 1538, 1591, 1631, 1881, 1883, 422, 976, 977,
// 424, 578, 814, 894. `childExam` is the child-examination flag.
void PCHISHOD(CheckEnv& e, const std::string& month, int dispRole, int childExam);

}  // namespace chk
