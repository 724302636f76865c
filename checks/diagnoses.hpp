// checks/diagnoses.hpp: the checks of a record's diagnoses against the diagnosis classifier valid
// at the look-up date: the preliminary, main, secondary and complication fields (`CHECKMKB`), the
// speciality's permitted diagnoses (`CHSPECMKB`), the overlaps of the lists (`CHCROSSMKB`), the
// disease character (`PCHC_ZAB`) and the first-detection flag (`PCHDS1_PR`).
//
// `CHECKMKB` of the main diagnosis publishes `CPARAM_EXMKB`, the classifier parameters of the main
// diagnosis, which later checks read. The list fields are normalised and written back with their
// correction line; the classifiers are put back on the order and record they were on.
#pragma once

#include <string>
#include <string_view>

#include "checks/harness.hpp"
#include "platform/text/date.hpp"

namespace chk {

// One diagnosis field by kind: 0 preliminary (`COD_MKB0`), 1 main (`COD_MKB`), 2 secondary
// (`COD_MKB1`), 3 complications (`COD_MKB2`); `purpose` the purpose of the checks.
void CHECKMKB(CheckEnv& e, int kind, std::string_view field, std::string_view purpose);
// 0 when the code or the date is empty or `SPECMKB` permits the pair at the date; 2 otherwise.
int CHSPECMKB(int speciality, std::string_view code, const plat::Date& date);
// The main diagnosis repeated in the secondary or complication lists, and secondary codes that
// are also complications.
void CHCROSSMKB(CheckEnv& e);
// The disease character `C_ZAB` (the month is the case month).
void PCHC_ZAB(CheckEnv& e, const std::string& month);
// The first-detection flag `DS1_PR`.
void PCHDS1_PR(CheckEnv& e);

}  // namespace chk
