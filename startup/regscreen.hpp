// startup/regscreen.hpp: the register screen of an MO: the rows of the year register for the MO,
// the working month, the current insurer and the current place of care (`VED`), or for the
// paraclinic place 10 the current purpose (`PAR`).
//
// The screen is read-only. Its keys change the place (F4), month (F5) and insurer (F6) shown,
// start the receive of a register file (F7) and the report on the MO (F8). The visit table and
// the paraclinic table live while the screen is open; the one of the current place runs, and the
// other runs nested inside it when the user switches between place 10 and another place. Place,
// purpose, month and insurer chosen here stay in force after the screen is left.
#pragma once

#include <string>

#include "framework/browse.hpp"

namespace su {

// The register screen of the current `LPU` row (Enter in the MO browse).
void openRegisterScreen();

// The place menu, and the purpose menu for place 10 (without the COVID purpose); → whether the
// place or the purpose changed.
bool CHOICEPLACE();

// Key and event handlers of the visit and the paraclinic table.
void EDITVED(int key, fw::TableRecord& table);
void EDITPAR(int key, fw::TableRecord& table);
void MYEVVED(int event, fw::TableRecord& table);
void MYEVPAR(int event, fw::TableRecord& table);

// The investigation name of the current `PAR` row before 2020.
std::string SEEKRSRCH();

// The month's name ("Январь" ...; "" outside 1 to 12).
std::string monthName(int month);
// The working years and months whose receive from the visit table asks for the kind of file.
bool receiveAsksKind(int year, int month, int place);
// The footer texts of the current `VED` row by cell (1 to 8; "" for cells left blank).
std::vector<std::string> visitFooter();

}  // namespace su
