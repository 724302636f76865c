// recvcore/state.cpp: the receive state's variables.
#include "recvcore/state.hpp"

#include "startup/globals.hpp"

namespace rc {

// Gives the receive's shared state its storage and its starting values. `resetReceiveState`
// repeats those values by hand, so a variable added here needs its line there too.
std::vector<ErrEntry> AERR;
std::string CERREDIT, CERRVARNING;
std::string CREDSTR = "\r\n        ";
std::string CMEDUS_IDSRC, CYEARMONTH;
int NVID = 0;
plat::Date DDATE_END;
bool LMTR = false, LFILE_MO = false, LFILE_KORR = false;
std::vector<plat::Value> APR_NOV0, APR_NOV2, APR_NOV3;
std::vector<KoeffSet> AKOEFF;

plat::db::WorkArea& SRC() { return su::workspace().at(kSrcAlias); }

void resetReceiveState() {
  AERR.clear();
  CERREDIT.clear();
  CERRVARNING.clear();
  // Restored, not cleared, because it is a fixed prefix and holds no collected text.
  CREDSTR = "\r\n        ";
  CMEDUS_IDSRC.clear();
  CYEARMONTH.clear();
  NVID = 0;
  DDATE_END = plat::Date();
  LMTR = LFILE_MO = LFILE_KORR = false;
  APR_NOV0.clear();
  APR_NOV2.clear();
  APR_NOV3.clear();
  AKOEFF.clear();
}

}  // namespace rc
