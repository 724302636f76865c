// startup/registers.hpp: the year registers `VED` (visits, bed-days, calls) and `PAR`
// (paraclinic), and the out-of-town register of years before 2021.
//
// A register is "ved"/"par"/"ext" + year in `CPATHDAT` with index files 1 to 4; it is made from
// the program's copy when the table or its first index is missing (or the rebuild mode is still
// set), opened shared on order 1 with the year's relations (`DOC`, `PURP`, `TAR`). A failed shared
// open shows the shared-access message and ends the program.
#pragma once

#include <string>

namespace su {

// Opens `VED` and `PAR` (and checks "ext" before 2021) of the working year `CFILEYEAR`.
// False when the program must end.
bool openYearRegisters();
// Closes `VED` and `PAR`.
void closeYearRegisters();
// Reopens the working year's visit register as `VED` with its relations.
void POPENVED();
// Puts the working year's out-of-town register under the alias `VED`.
void POPENEXT();

}  // namespace su
