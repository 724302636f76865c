// reports/legacycommon.hpp: small helpers the statements of earlier years share (the methodology
// statement, form 9 and the dental statement): texts, numbers, fields by name, the working year,
// the keyed walk of a table and the MOs of a territory.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/numfmt.hpp"
#include "reports/shared.hpp"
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

// Calls `fn` on every row of `a` not deleted, in `order` from `key` while the key's prefix matches;
// the area's order and position are put back after. A table without that order is not walked.
template <class Fn>
void walkKey(plat::db::WorkArea& a, int order, const std::string& key, Fn fn) {
  if (a.orderCount() < order) return;
  plat::db::PositionGuard keep(a);
  a.setOrder(order);
  for (bool ok = a.seekKey(key); ok && !a.eof(); a.skip()) {
    if (a.currentKey(order).compare(0, key.size(), key) != 0) break;
    if (a.deleted()) continue;
    fn(a);
  }
}

// The MOs of a territory: `walk(code, list)` appends the leaves under each child of `LPU` order 2
// not deleted, starting from the child's own record (a leaf is its own MO); `LPU` is put back.
template <class Walk>
MoList territoryLeaves(int territory, Walk walk) {
  MoList list;
  plat::db::WorkArea& lpu = su::workspace().at("LPU");
  plat::db::PositionGuard keep(lpu);
  lpu.setOrder(2);
  const std::string key = str(territory, 4);
  std::vector<uint32_t> children;
  for (bool ok = lpu.seekKey(key); ok && !lpu.eof(); lpu.skip()) {
    if (lpu.currentKey(2).compare(0, key.size(), key) != 0) break;
    if (!lpu.deleted()) children.push_back(uint32_t(lpu.recNo()));
  }
  for (uint32_t rec : children) {
    lpu.goTo(rec);
    walk(str(fld(lpu, "NPP"), 4), list);
  }
  return list;
}

}  // namespace rp::legacy
