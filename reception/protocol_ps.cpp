// reception/protocol_ps.cpp: the protocol tables of polyclinic and hospital receives (`IMPPOLSTAC`).
#include "reception/protocol.hpp"

namespace rc {

bool IMPPOLSTAC(const std::string& file, const std::vector<std::string>& header, int /*variant*/,
                bool /*lmaster*/, const plat::Date& /*firstDay*/, const plat::Date& /*lastDay*/,
                int /*kindOfFile*/) {
  const bool any = ldatHasRows();
  ProtocolReport rep(header);
  rep.show(file);
  return any;
}

}  // namespace rc
