// checks/services.hpp: comparisons of the service lists of records that the service checks and
// the chain of hospital beds share.
#pragma once

#include <string>
#include <vector>

#include "recvcore/checkfn.hpp"

namespace chk {

// True when the two service lists differ as sets: one empty and the other not, or a code of
// either missing from the other (codes compared right-padded to 16).
bool FDIFFMEDUS(const std::vector<rc::CodeCount>& a, const std::vector<rc::CodeCount>& b);

}  // namespace chk
