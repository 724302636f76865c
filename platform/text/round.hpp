// platform/text/round.hpp: the money rounding of the whole program.
//
// `FROUND_` (the system's `_FROUND`): the magnitude is scaled by 10 to the power of `dec`, 0.50001
// is added, the result truncated and scaled back, the sign restored. Halves round away from zero,
// and a scaled fraction of 0.49999 already rounds up.
//
// The scaling works on the value's decimal digits (the value to 15 significant digits, as the
// number texts of platform/text/numfmt.hpp take it), never on binary products, so the 0.49999
// threshold is exact: the result is the double nearest to the exactly rounded decimal. 2.675
// (stored as 2.67499999...) is the decimal 2.67500000000000 and gives 2.68; 1.0049999 gives 1.01
// and 1.00499 gives 1.00. A negative `dec` counts as 0; infinities and NaN come back unchanged;
// a result of zero is +0.
#pragma once

namespace plat::text {

double FROUND_(double value, int dec);

}  // namespace plat::text
