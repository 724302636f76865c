// reception/checkfn.cpp: the shared check functions. (Placeholder bodies until the area lands.)
#include "reception/checkfn.hpp"

#include <stdexcept>

namespace rc {

bool FWRERRFILE(const std::string&, int&, const std::string&) {
  throw std::logic_error("FWRERRFILE: not built yet");
}
bool COPYF(const std::string&, const std::string&, const std::string&) {
  throw std::logic_error("COPYF: not built yet");
}

}  // namespace rc
