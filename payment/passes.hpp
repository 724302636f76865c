// payment/passes.hpp: the register-wide passes over the work copy and the texts they share (so far
// the policy text of a record, which the record's protocol header quotes).
#pragma once

#include <string>

#include "platform/db/workarea.hpp"

namespace pay {

// The policy text of the current record of `src`: "'" + number + "'" for an all-digit NUMBER,
// else the kind of policy by VPOLIC (0 "БП", 1 "СП", 2 "ВС", 3 "НП", 4 "б/ДПФС", other: none)
// + " '" + series (+ a blank when there is one) + number + "'".
std::string FSNPOLIC(const plat::db::WorkArea& src);

}  // namespace pay
