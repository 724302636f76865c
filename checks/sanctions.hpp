// checks/sanctions.hpp: the checks of the removal field `DELETED`, the sanction and its type, and
// the control act (number and date) that imposed it.
//
// The sanction and type checks read the fields the receive names (`CFLD_SANK`, `CFLD_S_TIP`:
// "SANK"/"S_TIP", or "SANK2"/"S_TIP2" for a repeated control); the act checks read `SANK` and
// `S_TIP` themselves. Entries about the removal field carry "DELETED" as their field and entries
// about sanctions the sanction field's name, so the record tail can tell them apart. The first
// act of each paying insurer in the file (`ANUM_ACT1`, `ADATE_ACT1` of the receive: rows {insurer,
// value, record number, label}) is the one every later act of that insurer must match.
#pragma once

#include <optional>
#include <string>

#include "checks/harness.hpp"

namespace chk {

// 229, 957; an inter-territorial record removed for resubmission is put back as not removed, with
// its sanction and act cleared and a correction line.
void CHDELETED(CheckEnv& e, const std::string& month);
// 517, 956.
void PCHSANK(CheckEnv& e);
// 1031.
void PCHS_TIP(CheckEnv& e);
// 1350, 1358, 1351, 1352. `end` is the last day of the receive month, `mode` the receive mode.
void CHDATE_ACT(CheckEnv& e, const plat::Date& end, const std::optional<std::string>& mode);
// 1353, 1354, 1357, 1355, 1356.
void CHNUM_ACT(CheckEnv& e);

}  // namespace chk
