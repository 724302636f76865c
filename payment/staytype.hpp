// payment/staytype.hpp: the stay type of a hospital record, the key part of the tariff and KSG
// tables that tells 24-hour beds, day stays in a hospital and in a polyclinic, and home care.
#pragma once

#include <string_view>

namespace pay {

// Stay type by place and purpose: places 5 and 14 with a purpose beginning "К" 1 and "Д" 2;
// place 6 with "Д" 3 and "Н" 4; anything else 0.
int FSTAC_ID(int place, std::string_view purpose);

}  // namespace pay
