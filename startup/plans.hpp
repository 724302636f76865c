// startup/plans.hpp: the plans and other financing of an MO and the plan menu that leads to them,
// to the sums to withhold and to the permitted tariff codes: the yearly plan card (`PLANY`), the
// monthly plan grids (`PLANM`) and the grid of other financing (`OTHER`), each edited in a work
// copy of twelve month rows in the operator's temporary directory and written back month by month.
//
// The entry points of the MO browse (`planMenu`, `modernisationMenu`) are declared in
// editors.hpp; this header gives their parts, which the tests drive directly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/menu.hpp"

namespace su {

// The items of the plan menu for a working year, their actions run for the current `LPU` row.
std::vector<fw::MenuItem> planMenuItems(int year);
// The type-of-care choices that a sums item of `kind` asks for in `year`: {text, kind, type};
// empty when the item has type 0 without asking.
struct SumsChoice {
  std::string text;
  int kind;
  int type;
};
std::vector<SumsChoice> sumsTypeChoices(int year, int kind);

// The yearly plan card of the current MO.
void VIEWPLANY();
// The monthly plan grid (0 polyclinic, 1 hospital) and the grid of other financing.
void VIEWPLANM(int kind);
void VIEWOTHER();
// Shows the total of a work-copy column in its footer cell. → true.
bool FOOTCOL(const std::string& alias, const std::string& field, int footerCell, int width,
             int decimals);

// The work copy of a monthly grid: "PLANM" into "TPLANM", "OTHER" into "TOTHER" (alias the same
// as the file name), twelve rows with the MO's stored data of the working year.
void loadMonthGrid(const std::string& real, int mo);
// Writes the work copy back (with the edit right): only the months the grid changed; months held
// by another workstation, or changed by one since the grid was read, are named (and the latter
// read again).
void saveMonthGrid(const std::string& real, int mo);
void closeMonthGrid(const std::string& real);

}  // namespace su
