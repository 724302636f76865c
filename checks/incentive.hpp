// checks/incentive.hpp: the check of the regional incentive block `STIMULQX`: one tagged block
// "<STIMULQX>" with the data of an oncology finding made at a dispensary examination (doctor's
// personal number, dates, referring MO, morphology and TNM codes) and the appointments made after
// it ("<NAZ>" blocks).
//
// The block may stand only where the period and the record allow it; where it stands, each of its
// tags is tested, and the appointment blocks are matched with the appointments of the record
// (`ANAZ_N_R`, filled by the appointments check before). Morphology codes are sought in `MKB_O`
// (the code right-aligned in 4), TNM codes in `TNM` (right-aligned in 5), the referring MO through
// `FCHECKLPU`. The driver calls the check for receive months before 202501 only.
#pragma once

#include <string>

#include "checks/harness.hpp"

namespace chk {

// 1758; placement 1862-1865, 1899; the tags 1870-1875, 1732-1734, 1844, 1741, 1842, 1745, 1746,
// 1743, 1843, 1845, 1737, 1738, 1866, 1867, 1739, 1740; an empty field 1860, 1861. `month` is the
// case-end month.
void PCHSTIMULQX(CheckEnv& e, const std::string& month);
// The appointment blocks: 1749, 1757, 1750, 1869, 1751, 1901, 1752-1754, 1846, 1755, 1900 / 1868.
void PSTIMULQXNAZ(CheckEnv& e, const std::string& month);

}  // namespace chk
