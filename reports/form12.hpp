// reports/form12.hpp: form 12 "Объемы": per MO its volumes of polyclinic or hospital care in the
// months of the report and the share of each financing contract in them, then the same shares
// arranged by contract.
//
// Per MO an MO row and one row per FinancingCode met in its rows (polyclinic: visits, day-hospital
// cases, home-hospital cases, dental visits; hospital: round-the-clock treated, day-stay days).
// The MO's percentage cells are 100 where it has a volume; a contract's are its volume × 100 ÷
// the MO's, rounded to one decimal, only where the MO has a volume (never a division by zero).
//
// Promises:
//   - only months in which the fund finances the MO count; every other choice of the dialog but
//     the period, the scope and the kind is ignored (the form sums the registers as they stand);
//   - a volume column that stays empty is dropped together with its percentage column, in both
//     tables; a percentage column is never dropped while its volume column stays;
//   - paraclinic care is not counted: kind 3 always ends with the no-data message;
//   - `VED` ends on order 1, `LPU` on its record and order 2; the report files are deleted after
//     the menu.
#pragma once

#include <string>
#include <vector>

#include "framework/report.hpp"
#include "reports/svodout.hpp"

namespace rp {

// The two tables of the form (empty when there is no row) and the title they share.
std::vector<SvodTable> form12Tables(int period, int scope, int kind, std::string& title);

void SVOD12(int period, int scope, int kind);

}  // namespace rp
