// checks/period.hpp: the earlier-period kind of a resubmitted record and the planned next visit
// of an interrupted visit or appeal, which the record set-up, the counters and the summary work
// table read from the current record of the work copy `SRC`.
#pragma once

#include <string_view>

#include "platform/text/date.hpp"

namespace chk {

// Kind of an earlier-period record for the case month `month` (YYYYMM): 0, except for `PR_NOV` 1
// with a month before the receive month: `DEL_PREV` 0 gives 2, 5 gives 1, 9 gives 3.
int FPR_NOV(std::string_view month);
// Polyclinic `USL_OK` 3 records: a single visit or final record gives its `VISIT_NXT`; a visit
// within an appeal the `VISIT_NXT` of the record whose `GUID1` is its `GUID2`, sought on order
// `guidOrder` of `SRC` (the position of the GUID1 order in its order list). Otherwise empty.
// The order and record of `SRC` are restored.
plat::Date FVISIT_NXT(int guidOrder);

}  // namespace chk
