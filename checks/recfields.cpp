// checks/recfields.cpp: field access by name, STR, parameter items, range lists and the
// exception-list test.
#include "checks/recfields.hpp"

#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "startup/globals.hpp"

namespace chk {

plat::db::WorkArea* refArea(std::string_view alias) { return su::workspace().find(alias); }

std::string str(double v, int width, int dec) { return plat::formatNumber(v, width, dec); }

std::string fstr(const plat::db::WorkArea& a, std::string_view name) {
  const int pos = a.fieldPos(name);
  // A missing field gives a 0 right-aligned in ten places, so a caller that wants bare digits has
  // to trim it.
  if (pos <= 0) return str(0, 10);
  const plat::dbf::Field& f = a.field(pos);
  return str(a.get(pos).number(), f.width, f.dec);
}

std::string paramItem(std::string_view text, std::string_view key, bool* found) {
  const plat::Value v = rc::FVALPARAM(text, key, "}");
  // `found` follows nil, not emptiness: an item that is there but has no text also returns "", and
  // a caller that must tell this from an absent item has to pass `found`.
  if (found) *found = !v.isNil();
  return v.isText() ? v.text() : std::string();
}

bool inRanges(std::string_view ranges, double v) {
  return rc::fillHolds(rc::FFILLMAS(ranges, "N"), plat::Value(v));
}

}  // namespace chk
