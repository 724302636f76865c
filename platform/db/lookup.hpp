// platform/db/lookup.hpp: the look-ups of reference tables whose rows carry validity periods, and
// the successor key of a scope's last row.
//
// Date-valid look-up (`seekValidAt`). The table's active order has keys that end with the row's
// begin date as eight digits (YYYYMMDD) after the code part. For a code part `key` (exactly as the
// index holds it: STR(profile,3), a code padded to its field, ...) and a date:
//   1. soft seek key + the date as eight digits;
//   2. unless that seek found a key beginning with the sought text (a row that begins on that very
//      date), step back one row: the row before is the latest row of that code that began earlier;
//   3. the row is taken when the area is not before its first row, the row's key without its last
//      eight bytes equals `key` byte for byte (so a code longer or shorter than the key's code part
//      never matches), its begin date is not after the date and its end date is empty or not before.
// The area is left on the row taken, or at EOF when none is: the caller reads the row's fields
// directly. Nothing else is restored: the caller's other areas are not touched, and this area's
// order and earlier position are lost. `lookupValidAt` is the variant that restores the area's
// order and record afterwards.
//
// Month-keyed look-up (`seekValidInMonth`), for the tables keyed by code and month (the tariff and
// error-code tables): the same, but the seek text is key + the month as six digits (YYYYMM). A row of
// the same code that begins later in that month is met by the seek and is taken without stepping
// back, so it hides the row that was valid earlier in the month: the look-up then fails for dates
// before that row's begin. This is the tables' documented behaviour and kept on purpose.
//
// Both answer a LookupResult: whether a valid row was found, and the record of the row of the same
// code that the look-up reached (valid or not), for callers that describe why a code failed.
//
// Successor key (`successorKey`, `goBottomOfScope`): the last row of the rows whose key begins
// with a scope text is found by a soft seek of the text with its last byte raised by one, and one
// row back. A last byte of 255 is dropped and the byte before it raised instead; a text of only
// 255s (or an empty one) has no successor, and the last row of the whole order is taken.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/date.hpp"

namespace plat::db {

// Names of the begin and end date fields of a classifier ("DATEBEG"/"DATEEND", "D_BEGIN"/"D_END",
// "DATE_BEG"/"DATE_END", "DB"/"DE").
struct ValidityFields {
  std::string_view begin = "DATEBEG";
  std::string_view end = "DATEEND";
};

struct LookupResult {
  bool valid = false;
  uint32_t reached = 0;  // record of the same code reached by the look-up (0 when none)
  explicit operator bool() const { return valid; }
};

// The date-valid look-up on the area's active order (see above). The area is left on the row or EOF.
LookupResult seekValidAt(WorkArea& area, std::string_view key, const Date& date,
                         const ValidityFields& fields = {});
// The month-keyed look-up: seek text key + YYYYMM of `month`; validity tested at `date`.
LookupResult seekValidInMonth(WorkArea& area, std::string_view key, const Date& month,
                              const Date& date, const ValidityFields& fields = {});

// As seekValidAt on order `order` (0: the active one), then `onRow` (when given) is called on the
// valid row, and the area's order and record are restored.
LookupResult lookupValidAt(WorkArea& area, int order, std::string_view key, const Date& date,
                           const ValidityFields& fields = {},
                           const std::function<void(WorkArea&)>& onRow = {});

// The key text right after every key that begins with `key` (see above); "" when there is none.
std::string successorKey(std::string_view key);
// Goes to the last row whose key begins with the scope: a text by its successor key, a number or a
// date by the value + 1; soft seek, one row back. Returns whether the row reached lies in the scope.
bool goBottomOfScope(WorkArea& area, const Value& scope);

}  // namespace plat::db
