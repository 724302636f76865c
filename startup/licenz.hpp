// startup/licenz.hpp: the permitted tariff codes of an MO (`LIC`, file "LICENZ.DBF"): the month
// screen on which staff switch a speciality, bed profile or paraclinic service on and off for the
// MO (work copy `TDOC`), the period arithmetic that turns a switch into `LIC` rows, and the month
// and general reports.
//
// Periods of one MO, speciality and form of care never overlap and run from the first day of a
// month to the last day of a month (an empty end is open). A switch changes only month M: a period
// is cut, shortened, extended, moved or split so that M is in or out and every other month keeps
// its state. Every `LIC` change is made under a row lock and stamped; a row that another
// workstation holds is left as it was and named in a message when the save ends.
#pragma once

#include <string>

#include "platform/text/date.hpp"

namespace su {

// The form of care of a switch column (1 or 2) of a list (0 polyclinic, 1 hospital, 2
// paraclinic) for a speciality of `funicum`; "" when the column does not apply.
std::string licForm(int list, int column, int funicum);
// Writes one switch: form of care `form` of the MO's speciality wanted on (`on`) or off in the
// month that begins on `month`. False when a `LIC` row it had to change was held by another
// workstation (nothing changed for it).
bool licSwitch(int mo, int speciality, const std::string& form, bool on, plat::Date month);
// The month screen of the current `LPU` row (list 0, 1, 2; month of the working year).
void VIEWLICENZ(int list, int month);
// Loads the work copy `TDOC` for the MO and month (the screen's first step).
void loadTdoc(int mo, int list, int month);
// Writes the changed switches of the work copy into `LIC`.
void SVLICENZ(int list, plat::Date month);
// Whether the switch in `columnField` ("PRIZN" or "PRIZN2") of the current `TDOC` row may be
// changed in the month `yearMonth` (YYYYMM) with the edit right and rights level.
bool FPRETDOC(bool edit, int level, const std::string& columnField, const std::string& yearMonth);
// Notes a changed switch (`LEDITLIC`). → true.
bool FPOSTTDOC(bool edit);
// True when a switch was changed since the screen was loaded.
bool licEdited();

}  // namespace su
