// checks/recfields.hpp: reading and writing the fields of a record by name, for the checks and
// the tariff and sum rules that work on the current record of the work copy.
//
// A work copy carries only the fields of its kind of care: a field it lacks reads as empty (0, "",
// the empty date) and a write to it is left out, so one rule serves every kind of file. Numbers
// are written through the field's own width and decimals, so an unrounded product takes two
// decimals only from the field write. Names built from data ("TAR" + n + "_T") are looked up in
// the table's structure, never evaluated. `refArea` finds an open reference table of the run by
// its alias; a table that is not open counts as empty.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/date.hpp"

namespace chk {

inline bool hasField(const plat::db::WorkArea& a, std::string_view name) {
  return a.fieldPos(name) > 0;
}
inline plat::Value fval(const plat::db::WorkArea& a, std::string_view name) {
  const int pos = a.fieldPos(name);
  return pos > 0 ? a.get(pos) : plat::Value();
}
inline double fnum(const plat::db::WorkArea& a, std::string_view name) {
  return fval(a, name).number();
}
inline int fint(const plat::db::WorkArea& a, std::string_view name) {
  return int(fval(a, name).number());
}
inline std::string ftext(const plat::db::WorkArea& a, std::string_view name) {
  return fval(a, name).text();
}
inline plat::Date fdate(const plat::db::WorkArea& a, std::string_view name) {
  return fval(a, name).date();
}
// Writes the field when the table has it; false when it has not.
inline bool fput(plat::db::WorkArea& a, std::string_view name, const plat::Value& v) {
  const int pos = a.fieldPos(name);
  if (pos <= 0) return false;
  a.put(pos, v);
  return true;
}

// The accessors alone, for a `using namespace` in the rules that read many fields.
namespace fields {
using chk::fdate;
using chk::fint;
using chk::fnum;
using chk::fput;
using chk::ftext;
using chk::fval;
}  // namespace fields

// The open area of a reference table of the run (the program's workspace), or null.
plat::db::WorkArea* refArea(std::string_view alias);

// STR(value, width, dec) of the system: right-aligned, asterisks when it does not fit.
std::string str(double v, int width, int dec = 0);
// STR of a numeric field at its own width and decimals (10 places for a missing field).
std::string fstr(const plat::db::WorkArea& a, std::string_view name);

// The value of the parameter item `key` (with its opening brace, e.g. "{NKD") of a parameter text
// (FVALPARAM with the separator "}"): the text after "=", "" for an item without "="; `found`
// tells whether the text has the item.
std::string paramItem(std::string_view text, std::string_view key, bool* found = nullptr);
// True when `v` lies in one of the ranges of a range list "a-b,c,d-e" (FFILLMAS "N").
bool inRanges(std::string_view ranges, double v);

}  // namespace chk
