// payment/ksgref.cpp: the KSG group row of a date.
#include "payment/ksgref.hpp"

#include "checks/recfields.hpp"
#include "platform/db/lookup.hpp"
#include "platform/text/strtool.hpp"

namespace pay {

KsgGroup seekKsgGroup(int careType, int ksg, const plat::Date& date) {
  KsgGroup g;
  plat::db::WorkArea* a = chk::refArea("KSG");
  if (!a || a->orderCount() < 2 || ksg == 0) return g;
  plat::db::lookupValidAt(*a, 2, chk::str(careType, 1) + chk::str(ksg, 3), date,
                          {"DATE_BEG", "DATE_END"}, [&](plat::db::WorkArea& k) {
                            g.found = true;
                            g.kpg = chk::fint(k, "KPG_ID");
                            g.num2 = plat::rtrim(chk::ftext(k, "KSG_NUM2"));
                            g.model = chk::fint(k, "MODEL");
                            g.kz = chk::fnum(k, "KZ");
                            g.koefUp = chk::fnum(k, "KOEF_UP");
                            g.koefUp2 = chk::fnum(k, "KOEF_UP2");
                            g.dzp = chk::fnum(k, "DZP");
                            g.param = plat::rtrim(chk::ftext(k, "PARAM_EX"));
                          });
  return g;
}

}  // namespace pay
