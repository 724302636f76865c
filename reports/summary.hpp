// reports/summary.hpp: small services of the summary forms 6, 7 and 12: the places of a care
// group with their purposes in the working year, a register measure by field name, and the walk
// over the rows of the current browse level.
//
// Promises:
//   - a measure of a field the register lacks is 0;
//   - the walk puts `LPU` back on its record and order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/workarea.hpp"

namespace rp {

// A place of a care group and its purposes, each padded to 2 ("Л П ").
struct PlacePurposes {
  int place = 0;
  std::string purposes;
};
// The places of care group `group` (1 polyclinic, 2 hospital, 3 paraclinic, 4 ambulance) as the
// working year's place lists hold them (`APLACE1`).
std::vector<PlacePurposes> placesOfGroup(int group);
// Whether a row's purpose (padded to 2) is one of the place's purposes.
bool purposeAmong(std::string_view purpose, std::string_view purposes);
// The number in a field of the current row; 0 when the table has no such field.
double fieldNumber(const plat::db::WorkArea& a, const std::string& field);
// Runs `each` on the rows of the current browse level: every row with the current row's parent
// (scope 1), or the current row alone (scope 0); `LPU` stands on the row while it runs.
void browseLevel(int scope, const std::function<void()>& each);

}  // namespace rp
