// recvcore/moattr.hpp: an MO's attributes over time and the tariff coefficients that applied to it.
//
// Several attributes of an MO change over time: its level (category), the per-capita fund-holding
// payment rule, the age group it serves, whether it provides ambulance care, and its dates in the
// regional register. The current values stand in `LPU`, dated values in the history table
// `LPUHIST`; the functions here give the value valid for a month or a date. An MO "counts" in a
// month when `LPU` holds its code, `FOMC` is set and `DATE_END` is empty or its month is not
// before the month; an MO that does not count has level 0 and no attributes.
//
// History rows (`LPUHIST`) apply from their begin date up to the day before their end date; a row
// without an end never applies. The value of a row is its field "VAL_" + `TYPE_FLD` for the type
// letters C, N, D and L when the table has that field; it is read by name and never evaluated, so
// any other letter gives no value.
//
// The receive also fixes, per rule month, the set of tariff coefficients of `KOEF` that applied to
// the MO (`DEFKOEF16`, kept in `AKOEFF`), and prints the ones actually used at the end of the
// acceptance protocol (`PPRINTKOEF`). `DEFKOEFF_` (the system's `_DEFKOEFF`) builds the older
// per-place coefficient slots of the reports on years before 2016.
//
// Every function keeps the order and record position of `LPU` and of each table it reads.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/text/date.hpp"
#include "recvcore/state.hpp"

namespace rc {

// The history value of the attribute `name` for the MO on which `LPU` stands at the date; Nil
// when no history row applies.
plat::Value SEEKLPUHIST(std::string_view name, const plat::Date& date);

// The MO is a fund-holder in the month (YYYYMM) for the kind of care (1 polyclinic ... 4
// ambulance): its payment rule `NOR_PAY` is 2; kinds other than 1 only within the attachment
// period `CBEGATTACH` .. `CENDATTACH`.
bool DEFMASTER(int mo, std::string_view month, int kind);

// One level row: {level, sub-level `LVL` (3 characters), care condition, high-tech flag,
// department (0 none)}.
struct LevelRow {
  int level = 0;
  std::string lvl;
  int uslOk = 0;
  int hmp = 0;
  int podr = 0;
  friend bool operator==(const LevelRow&, const LevelRow&) = default;
};
// The MO's level rows in the month: for conditions 1 and 2 and high-tech flags 0 and 1 the `LVL`
// rows of the MO valid in the month (those of MO 0 when the MO has none), then {level, "   ", 3,
// 0, 0} and {level, "   ", 4, 0, 0}.
std::vector<LevelRow> DEFCATEGORY(int mo, std::string_view month);

// The MO's age group in the month (0 adults, 1 children, 2 both; 0 when it does not count).
int DEFLPU_AGE(int mo, std::string_view month);
// `SKOR_MP` in the month (2: provides ambulance care; 0 when the MO does not count).
int DEFSKOR_MP(int mo, std::string_view month);

// The MO's dates in the regional register at the date: `LPU`'s when they hold the date, else the
// history values "DATE_BEG" and "DATE_END" (each Nil when none applies); two empty dates when
// `LPU` lacks the MO.
struct RegisterDates {
  plat::Value begin, end;
};
RegisterDates DEFLPU_BE(int mo, const plat::Date& date);

// The coefficient set of the MO for the kind of care (1, 2; 3 and 4 give none) in the month over
// the level rows of DEFCATEGORY.
KoeffSet DEFKOEF16(int mo, int kind, std::string_view month, const std::vector<LevelRow>& levels);

// Appends to the protocol lines the coefficients of `AKOEFF` that a record used (receives of
// kinds 1 and 2): a heading, then per set its month's name and year and one line per coefficient.
void PPRINTKOEF(std::vector<std::string>& lines);

// One coefficient slot of the reports on years before 2016: the product of its coefficients other
// than 1, their texts joined by " * " (with " = " + the product when there are several), and the
// slot's comment padded to the comment width.
struct OldKoeffSlot {
  double value = 1;
  std::string text;
  bool flag = false;
  std::string comment;
};
struct OldKoeffSet {
  std::string month;
  std::array<OldKoeffSlot, 23> slots;  // slot n is slots[n - 1]
};
// The slots of the MO for the kind of care in the month (YYYYMM); none for kind 4. The working
// year is the month's year while it works.
std::optional<OldKoeffSet> DEFKOEFF_(int mo, int kind, std::string_view month);

}  // namespace rc
