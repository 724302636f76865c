// platform/text/round.cpp: FROUND_. (Placeholder body until the shared check functions land.)
#include "platform/text/round.hpp"

#include <stdexcept>

namespace plat::text {

double FROUND_(double, int) { throw std::logic_error("FROUND_: not built yet"); }

}  // namespace plat::text
