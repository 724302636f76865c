// startup/registers.cpp: the year registers. (Placeholder bodies until the register area lands.)
#include "startup/registers.hpp"

#include <stdexcept>

namespace su {

bool openYearRegisters() { throw std::logic_error("openYearRegisters: not built yet"); }
void closeYearRegisters() { throw std::logic_error("closeYearRegisters: not built yet"); }
void POPENVED() { throw std::logic_error("POPENVED: not built yet"); }
void POPENEXT() { throw std::logic_error("POPENEXT: not built yet"); }

}  // namespace su
