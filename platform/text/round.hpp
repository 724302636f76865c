// platform/text/round.hpp: the money rounding of the whole program.
//
// `FROUND_` (the system's `_FROUND`): the magnitude is scaled by 10 to the power of `dec`, 0.50001
// is added, the result truncated and scaled back, the sign restored; the scaling works on the
// value's decimal digits, so the 0.49999 threshold is exact.
#pragma once

namespace plat::text {

double FROUND_(double value, int dec);

}  // namespace plat::text
