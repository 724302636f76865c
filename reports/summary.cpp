// reports/summary.cpp: the places of a care group, register measures by name and the browse-level
// walk of the summary forms.
#include "reports/summary.hpp"

#include "platform/db/workspace.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"

namespace rp {

namespace db = plat::db;

// Looks up care-group places and their purposes, tests a purpose against such a list, reads a
// field as a number and runs a callback over LPU rows that share a parent. The purposes string
// from placesOfGroup is what purposeAmong reads, two characters at a time.
std::vector<PlacePurposes> placesOfGroup(int group) {
  std::vector<PlacePurposes> out;
  if (group < 1 || size_t(group) > su::APLACE1.size()) return out;
  const plat::Value& g = su::APLACE1[size_t(group - 1)];
  if (!g.isArray()) return out;
  for (const plat::Value& e : g.items()) {
    if (!e.isArray() || e.items().size() < 2) continue;
    out.push_back({int(e.items()[0].number()), e.items()[1].text()});
  }
  return out;
}

bool purposeAmong(std::string_view purpose, std::string_view purposes) {
  const std::string p = plat::padr(purpose, 2);
  // Steps by whole codes, so a match cannot straddle two neighbours; an odd last character is
  // ignored.
  for (size_t i = 0; i + 2 <= purposes.size(); i += 2)
    if (purposes.compare(i, 2, p) == 0) return true;
  return false;
}

double fieldNumber(const db::WorkArea& a, const std::string& field) {
  const int pos = a.fieldPos(field);
  return pos > 0 ? a.get(pos).number() : 0.0;
}

void browseLevel(int scope, const std::function<void()>& each) {
  db::WorkArea& lpu = su::workspace().at("LPU");
  if (lpu.eof()) return;
  db::PositionGuard keep(lpu);
  if (scope == 0) {
    each();
    return;
  }
  lpu.setOrder(2);
  const std::string parent = plat::formatNumber(lpu.get("NPPPREV").number(), 4, 0);
  // Record numbers are collected first because `each` may move LPU or change its order, which
  // would derail a walk still in progress.
  std::vector<uint32_t> recs;
  for (bool ok = lpu.seekKey(parent); ok && !lpu.eof(); lpu.skip()) {
    if (lpu.currentKey(2).compare(0, parent.size(), parent) != 0) break;
    recs.push_back(uint32_t(lpu.recNo()));
  }
  for (uint32_t r : recs) {
    lpu.goTo(r);
    each();
  }
}

}  // namespace rp
