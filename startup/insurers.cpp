// startup/insurers.cpp: insurers and financing contracts. (Placeholder bodies until the insurer
// area lands.)
#include "startup/insurers.hpp"

#include <stdexcept>

namespace su {

std::string SEEKSMO(int, bool) { throw std::logic_error("SEEKSMO: not built yet"); }
std::string SEEKSMOFIN(const std::string&) { throw std::logic_error("SEEKSMOFIN: not built yet"); }
FinancingPair GETFINANS(FinanceCache&, bool, int, int, int, int, const plat::Value&) {
  throw std::logic_error("GETFINANS: not built yet");
}
int SEEKSMOHIST(int, plat::Date, int, int) { throw std::logic_error("SEEKSMOHIST: not built yet"); }
int FSMO_ASSIGN(int, plat::Date) { throw std::logic_error("FSMO_ASSIGN: not built yet"); }
bool FPRIZN_OLD(int, plat::Date, int, int) { throw std::logic_error("FPRIZN_OLD: not built yet"); }
bool FINLPU(int, int) { throw std::logic_error("FINLPU: not built yet"); }
bool FINLPU3(int, int) { throw std::logic_error("FINLPU3: not built yet"); }

}  // namespace su
