// startup/reftables.cpp: the validity rules of the reference tables.
#include "startup/reftables.hpp"

namespace su {

namespace {
// A null-width view is enough for the name: the field is looked up by it in the row the work area
// rests on, so the caller positions the table first.
Date dateField(plat::db::WorkArea& row, std::string_view name) { return row.get(name).date(); }
}  // namespace

// Days and months play no part: a row from 15.12.2024 to 10.01.2025 is valid throughout 2024 and
// 2025.
bool validInYear(const Date& begin, const Date& end, int year) {
  return begin.year() <= year && (end.empty() || end.year() >= year);
}

bool placeValidInYear(plat::db::WorkArea& row, int year) {
  return validInYear(dateField(row, "DATEBEG"), dateField(row, "DATEEND"), year);
}

// The empty end is tested first, since an empty date compares below every date and `date <= end`
// would then reject an open-ended row.
bool validOn(const Date& begin, const Date& end, const Date& date) {
  return begin <= date && (end.empty() || date <= end);
}

bool smoHistApplies(const Date& begin, const Date& end, const Date& date) {
  return !end.empty() && begin <= date && date <= end;
}

bool smoHistRowApplies(plat::db::WorkArea& row, const Date& date) {
  return smoHistApplies(dateField(row, "DATE_BEG"), dateField(row, "DATE_END"), date);
}

// The end day is left out, so when one row ends and the next begins on 01.07, that day belongs to
// the later row alone.
bool lpuHistApplies(const Date& begin, const Date& end, const Date& date) {
  return !end.empty() && begin <= date && date < end;
}

bool lpuHistRowApplies(plat::db::WorkArea& row, const Date& date) {
  return lpuHistApplies(dateField(row, "DATE_BEG"), dateField(row, "DATE_END"), date);
}

}  // namespace su
