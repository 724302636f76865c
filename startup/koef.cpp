// startup/koef.cpp: GETKOEF and FPLACPURP. (Placeholder bodies until the coefficient area lands.)
#include "startup/koef.hpp"

#include <stdexcept>

namespace su {

PlacePurpose FPLACPURP(int, std::string_view) { throw std::logic_error("FPLACPURP: not built yet"); }
plat::Value GETKOEF(int, int, int, std::string_view, int, std::string_view, int) {
  throw std::logic_error("GETKOEF: not built yet");
}

}  // namespace su
