// checks/period.cpp: the earlier-period kind and the planned next visit of a record.
#include "checks/period.hpp"

#include "platform/db/workarea.hpp"
#include "recvcore/state.hpp"

namespace chk {

// Both months are YYYYMM text, so string order is date order. A month equal to `CYEARMONTH` gives
// 0, as does a `DEL_PREV` other than 0, 5 or 9.
int FPR_NOV(std::string_view month) {
  plat::db::WorkArea& s = rc::SRC();
  if (month.empty() || int(s.get("PR_NOV").number()) != 1) return 0;
  if (std::string(month) >= rc::CYEARMONTH) return 0;
  switch (int(s.get("DEL_PREV").number())) {
    case 0: return 2;
    case 5: return 1;
    case 9: return 3;
    default: return 0;
  }
}

plat::Date FVISIT_NXT(int guidOrder) {
  plat::db::WorkArea& s = rc::SRC();
  if (rc::NVID != 1 || int(s.get("USL_OK").number()) != 3) return {};
  int obr = int(s.get("OBR_VIS").number());
  if (obr <= 1) return s.get("VISIT_NXT").date();
  if (obr != 2) return {};
  std::string guid2 = s.get("GUID2").text();
  // A blank `GUID2` refers to no other record, so it is not sought.
  if (guid2.find_first_not_of(' ') == std::string::npos) return {};
  if (guidOrder < 1 || guidOrder > s.orderCount()) return {};
  // Taken before the order changes, so a failed seek also leaves `SRC` where it was.
  plat::db::PositionGuard keep(s);
  s.setOrder(guidOrder);
  if (!s.seek(plat::Value(guid2))) return {};
  return s.get("VISIT_NXT").date();
}

}  // namespace chk
