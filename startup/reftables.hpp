// startup/reftables.hpp: the validity rules of the shared reference tables.
//
// Several reference tables carry validity dates, each with a rule of its own; every rule has one
// helper here so that screens, editors and the receive agree:
//   - places and purposes (`PLAC`, `PURP`, fields `DATEBEG`, `DATEEND`) are valid in a year by the
//     years of their dates: the begin year is not after the year, the end is empty or its year is
//     not before it;
//   - a generic dated row (empty end open-ended) applies from its begin to its end, both inclusive;
//   - insurer history (`SMOHIST`, `DATE_BEG`, `DATE_END`) applies from its begin to its end, both
//     inclusive; a row without an end never applies (an empty date compares below every date);
//   - MO attributes over time (`LPUHIST`, `DATE_BEG`, `DATE_END`) apply from the begin up to the day
//     before the end; a row without an end never applies.
// The row forms read the dates by field name from the current row of a work area.
#pragma once

#include "platform/db/workarea.hpp"
#include "platform/text/date.hpp"

namespace su {

using plat::Date;

// `PLAC` / `PURP`: valid in `year` by the years of the dates.
bool validInYear(const Date& begin, const Date& end, int year);
bool placeValidInYear(plat::db::WorkArea& row, int year);

// A dated row whose empty end is open: begin <= date and (end empty or date <= end).
bool validOn(const Date& begin, const Date& end, const Date& date);

// `SMOHIST`: begin <= date <= end, an end required.
bool smoHistApplies(const Date& begin, const Date& end, const Date& date);
bool smoHistRowApplies(plat::db::WorkArea& row, const Date& date);

// `LPUHIST`: begin <= date < end, an end required.
bool lpuHistApplies(const Date& begin, const Date& end, const Date& date);
bool lpuHistRowApplies(plat::db::WorkArea& row, const Date& date);

}  // namespace su
