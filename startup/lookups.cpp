// startup/lookups.cpp: the reference look-ups. (Placeholder bodies until the look-up area lands.)
#include "startup/lookups.hpp"

#include <stdexcept>

namespace su {

std::string SEEKLPU(int) { throw std::logic_error("SEEKLPU: not built yet"); }
std::string SEEKTER(int) { throw std::logic_error("SEEKTER: not built yet"); }
NamedCode SEEKTER(int, bool) { throw std::logic_error("SEEKTER: not built yet"); }
std::string SEEKTERLPU(int) { throw std::logic_error("SEEKTERLPU: not built yet"); }
std::string FSEEKPURP(int, const std::string&) { throw std::logic_error("FSEEKPURP: not built yet"); }

}  // namespace su
