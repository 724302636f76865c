// payment/idpass.hpp: the whole-file pass over repeated record identifiers `GUID1`.
//
// The work copy is read in GUID1 order from the first filled identifier; a record with the GUID1 of
// the record before it forms a pair with that record (in receive mode "1" not when both it and the
// first record of its identifier are removed by the earlier control, DELETED 5). Each pair is
// listed in the rejected-records list under one heading, and both of its records get a `MEK` row
// of class 207 with the flag 6, the pair's number as code and the listed line as comment. The
// work copy is left in file order.
#pragma once

#include <optional>
#include <string>

#include "checks/harness.hpp"

namespace pay {

// The number of pairs; -1 when a write to the list failed (the pass ends there).
long FDUBLGUID1(chk::CheckEnv& e, const std::optional<std::string>& mode);

}  // namespace pay
