// startup/koef.hpp: the coefficient look-up of the receive and the reports, and the mapping of the
// coefficient screen's column codes to tariff-coefficient keys.
//
// `GETKOEF` multiplies an MO's territorial coefficients (`KOEFF`, climbing from the MO to its
// territories while a needed value is 1) with its tariff coefficients (`KFT`, the MO's own row or
// MO 0's); mode 0 gives the product, any other mode the three factors. `FPLACPURP` gives the
// `KFT` key of a column code in a month.
//
// Both read the tables open in the run's workspace (`KOEFF`, `KFT`, `LPU`) and restore their
// order and row.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/value.hpp"

namespace su {

// {place, purpose, parameter text, type of care} of a column code in a month (YYYYMM).
struct PlacePurpose {
  int place = 0;
  std::string purpose;
  std::string param;
  int type = 0;
};
PlacePurpose FPLACPURP(int code, std::string_view yearMonth);

// The `KFT` order-1 key of a month (YYYYMM), MO and key: year, month, MO in 4, place in 2,
// purpose padded to 2, parameter text padded to 15, type in 1.
std::string kftKey(const std::string& yearMonth, int mo, const PlacePurpose& key);
// The tariff coefficient of that key: the MO's own `KFT` row, else MO 0's, else 1; `own` (when
// given) tells whether the MO's own row was found. `KFT`'s order and row are restored.
double kftValue(const std::string& yearMonth, int mo, const PlacePurpose& key, bool* own = nullptr);

// MO code, month of the working year, place, purpose, mode, parameter text, type of care
// (the Part's always-absent fifth argument is left out). Mode 0: a number, the product;
// otherwise an array {territorial, tariff, reanimation}.
plat::Value GETKOEF(int mo, int month, int place = 1, std::string_view purpose = {}, int mode = 0,
                    std::string_view param = {}, int careType = 0);

}  // namespace su
