// payment/ksgref.cpp: the KSG group attributes of a date.
#include "payment/ksgref.hpp"

#include "checks/recfields.hpp"
#include "recvcore/classifiers.hpp"

namespace pay {

// A group with all defaults comes back when the table is not open, the number is 0, the date is
// empty or the look-up gives fewer than four values. The found flag needs a weight, a raising
// coefficient or a parameter text; a wage share alone does not set it.
KsgGroup seekKsgGroup(std::string_view purpose, int ksg, const plat::Date& date,
                      bool closedTerritory, int mo) {
  KsgGroup g;
  if (!chk::refArea("KSG") || ksg == 0 || date.empty()) return g;
  const plat::Value v = rc::FSEEKKSG2(purpose, ksg, date, 0, closedTerritory, mo);
  if (!v.isArray() || v.items().size() < 4) return g;
  const plat::Array& a = v.items();
  g.kz = a[0].number();
  g.koefUp = a[1].number();
  g.dzp = a[2].number();
  g.param = a[3].text();
  g.found = g.kz != 0 || !g.param.empty() || g.koefUp != 0;
  return g;
}

bool closedTown(int mo) {
  plat::db::WorkArea* lpu = chk::refArea("LPU");
  if (!lpu || lpu->orderCount() < 1) return false;
  plat::db::PositionGuard guard(*lpu);
  lpu->setOrder(1);
  // ZATO is read only after the key is found, so an unknown MO answers false.
  return lpu->seekKey(chk::str(mo, 4)) && chk::fint(*lpu, "ZATO") != 0;
}

}  // namespace pay
