// startup/access.cpp: appends, locks and opens with retries; edit rights; change stamps.
// (Placeholder bodies until the table-access area lands.)
#include "startup/access.hpp"

#include "platform/core/error.hpp"

namespace su {

namespace {
[[noreturn]] void notBuilt(const char* what) {
  throw std::logic_error(std::string(what) + ": not built yet");
}
}  // namespace

bool ADDREC(std::string_view) { notBuilt("ADDREC"); }
bool MYLOCK(std::string_view, std::string_view) { notBuilt("MYLOCK"); }
bool NETUSE(const std::string&, bool, std::string_view) { notBuilt("NETUSE"); }
bool NETUSE_R(const std::string&, std::string_view) { notBuilt("NETUSE_R"); }
bool FEDIT(std::string_view) { notBuilt("FEDIT"); }
int FEDIT2(std::string_view) { notBuilt("FEDIT2"); }
void PEDITZAP(std::string_view) { notBuilt("PEDITZAP"); }
std::vector<plat::Value> FILLALLVAR(std::string_view) { notBuilt("FILLALLVAR"); }
void CHECKALLVAR(std::string_view, const std::vector<plat::Value>&) { notBuilt("CHECKALLVAR"); }

}  // namespace su
