// reports/legacycommon.hpp: small helpers the statements of earlier years share (the methodology
// statement, form 9 and the dental statement): texts, numbers, fields by name and the working year.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/numfmt.hpp"
#include "startup/globals.hpp"

namespace rp::legacy {

inline std::string S(std::string_view v) { return std::string(v); }
// A whole number right-aligned in `width`.
inline std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
// A numeric field by name; 0 where the table lacks it.
inline double fld(const plat::db::WorkArea& a, std::string_view f) {
  const int pos = a.fieldPos(f);
  return pos > 0 ? a.get(pos).number() : 0.0;
}
inline plat::db::WorkArea* areaOf(const char* alias) { return su::workspace().find(alias); }
inline int workingYear() { return int(plat::parseNumber(su::CFILEYEAR)); }
// "YYYYMM" of a month of the working year.
inline std::string monthKey(int month) {
  return str(workingYear(), 4) + (month < 10 ? "0" : "") + std::to_string(month);
}

}  // namespace rp::legacy
