// checks/onco.hpp: the malignancy test of a record's main diagnosis that the oncology checks, the
// chain of hospital beds and the case split share.
#pragma once

#include <string_view>

namespace chk {

// True when the diagnosis begins with "C" or "D0", or its first three characters lie from "D45"
// to "D47" inclusive.
bool dsOnko(std::string_view diagnosis);

}  // namespace chk
