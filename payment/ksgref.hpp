// payment/ksgref.hpp: the KSG group row the tariff and sum rules read.
//
// `seekKsgGroup` is the KSG group row valid at a date (`KSG`, order by care type and group, date-valid
// at the full date) with the attributes the sums and coefficients use. It restores the order and
// record of the table it moves in and answers empty values when the table or the row is missing.
#pragma once

#include <string>

#include "platform/text/date.hpp"

namespace pay {

struct KsgGroup {
  bool found = false;
  int kpg = 0;
  std::string num2;
  int model = 0;
  double kz = 0, koefUp = 0, koefUp2 = 0, dzp = 0;
  std::string param;
};
KsgGroup seekKsgGroup(int careType, int ksg, const plat::Date& date);

}  // namespace pay
