// startup/workyear.hpp: the working year: the year menu, the place and purpose lists of the year,
// and the year loop that opens the year registers, runs the territory browse and asks whether to
// leave the program.
//
// The year loop runs after the login. Each pass: the year menu (Esc ends the run), the lists
// `APLACE`, `APLACE1`, `APARPURPOSE` of the places and purposes valid in the year, the registers of
// the year (made when missing, or once in the rebuild mode "R", which is then forgotten), the
// territory browse, and the exit question, whose "Нет" closes `VED` and `PAR` and shows the year
// menu again.
#pragma once

#include <string>
#include <vector>

namespace su {

// The items of the year menu for the visit registers found in `CPATHDAT` ("2023 год", ...; one
// more for the year after the last file, or the current year when there is none) and the
// 1-based preselected item: the last file item of the current year, else the first.
struct YearMenu {
  std::vector<std::string> items;
  int preselected = 1;
};
YearMenu yearMenuItems();
// The year menu: the chosen year "YYYY", or "" on Esc.
std::string MENUYEAR();

// The paraclinic purpose of COVID-19 tests, offered from 2020.
inline constexpr int kCovidPurpose = 90;

// Builds `APLACE`, `APLACE1` and `APARPURPOSE` for the year from `PLAC` and `PURP`.
void buildPlaceLists(int year);

// The year loop (see above); → the run's exit status (mainproc.hpp).
int runWorkingYears();

}  // namespace su
