// startup/editors.hpp: the monthly editors that the territory and MO browses open: coefficients,
// the plan menu (plans, sums to withhold, permitted tariff codes, other financing) and the
// modernisation sums menu.
//
// Each reads the current `LPU` row where it needs the MO and leaves the browse's table where it
// found it.
#pragma once

#include <string>

namespace su {

// Tariff coefficients of an MO (0 = all MOs) with the title text.
void VIEWKOEFTAR(int mo, const std::string& title);
// Territorial coefficients of a territory or MO in a year; mode 0 view, 1 edit.
void VIEWKOEF(int code, int year, const std::string& title, int mode);
// The plan menu (F5 of the MO browse) for the current `LPU` row.
void planMenu();
// The modernisation sums menu (F4 of the MO browse, 2011 and 2012) for the current `LPU` row.
void modernisationMenu();

}  // namespace su
