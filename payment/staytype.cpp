// payment/staytype.cpp: the stay type of a record.
#include "payment/staytype.hpp"

#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"

using namespace plat::text::literals;

namespace pay {

// The same purpose gives a different type by place: "Д" is 2 at places 5 and 14 but 3 at place 6.
// A purpose foreign to the place, such as "К" at 6, falls through to 0.
int FSTAC_ID(int place, std::string_view purpose) {
  static const std::string k = std::string("К"_cp), d = std::string("Д"_cp), n = std::string("Н"_cp);
  if (place == 5 || place == 14) {
    if (plat::textEq(purpose, k)) return 1;
    if (plat::textEq(purpose, d)) return 2;
  } else if (place == 6) {
    if (plat::textEq(purpose, d)) return 3;
    if (plat::textEq(purpose, n)) return 4;
  }
  return 0;
}

}  // namespace pay
