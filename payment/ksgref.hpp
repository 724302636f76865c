// payment/ksgref.hpp: the reference rows the tariff and sum rules read of a speciality and of a
// KSG group.
//
// `specialityParam` is the right-trimmed parameter text of a speciality (`DOC`, by its code);
// `seekKsgGroup` the KSG group row valid at a date (`KSG`, order by care type and group, date-valid
// at the full date) with the attributes the sums and coefficients use. Both restore the order and
// record of the table they move in and answer empty values when the table or the row is missing.
#pragma once

#include <string>

#include "platform/text/date.hpp"

namespace pay {

std::string specialityParam(int spec);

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
