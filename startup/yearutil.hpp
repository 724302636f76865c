// startup/yearutil.hpp: small helpers shared by the working-year code (insurers, registers, the
// browses and the register screens): the working year as a number, a number as key text in a
// width, and a CP866 literal as a string.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/numfmt.hpp"
#include "startup/globals.hpp"

namespace su::yearutil {

// `CFILEYEAR` as a number (0 before a year is chosen).
inline int workingYear() { return int(plat::parseNumber(CFILEYEAR)); }
// A whole number right-aligned in `width` (the STR() of the index keys).
inline std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
inline std::string S(std::string_view v) { return std::string(v); }

}  // namespace su::yearutil
