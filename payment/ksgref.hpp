// payment/ksgref.hpp: the attributes of a KSG group that the sums, coefficients and tariff size
// read, from the group look-up of the classifiers (`FSEEKKSG2`, mode 0).
//
// `seekKsgGroup` answers the group valid at the date for the purpose's care condition: its cost
// weight, raising coefficient (the second one for a closed town or a listed MO), wage share and
// parameter text; all empty when the group table is not open or holds no such group. `closedTown`
// tells the MOs whose groups take the second raising coefficient.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/date.hpp"

namespace pay {

struct KsgGroup {
  bool found = false;
  double kz = 0, koefUp = 0, dzp = 0;
  std::string param;
};
KsgGroup seekKsgGroup(std::string_view purpose, int ksg, const plat::Date& date,
                      bool closedTerritory = false, int mo = 0);

// Whether the MO is a closed-town MO (`LPU->ZATO` not 0); `LPU` keeps its order and record.
bool closedTown(int mo);

}  // namespace pay
