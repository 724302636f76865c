// payment/beddays.hpp: the check of the procedure count `BED_DAY` of a record (record step 23).
//
// `BED_DAY` holds, on a dialysis record, the number of dialysis procedures and, on an in-vitro
// fertilisation record at place 6, the number of procedure days; every other record leaves it
// empty. `PCHBED_DAY` checks the count against the days of the stay and of the month, the count of
// a main dialysis record against the dialysis services linked to it (the stay's `AUSLDIAL` rows),
// and that a main dialysis record lies within one calendar month. It only adds entries to the
// record's errors, apart from one write: a place-1 dialysis record with both dates stores its
// calendar days in `BED_STAT`. Records of models 1 to 9 and records without a care condition are
// not checked.
#pragma once

#include <string>

#include "checks/harness.hpp"
#include "platform/text/date.hpp"

namespace pay {

void PCHBED_DAY(chk::CheckEnv& e);

// The calendar days from `begin` to `end`, both counted (0 when a date is empty or the end is
// before the begin).
int inclusiveDays(const plat::Date& begin, const plat::Date& end);

// The most procedures a dialysis record outside a 24-hour hospital may hold in a month: 14 in a
// month of 31 days, else 13.
int monthlyDialysisLimit(const plat::Date& dateOfCare);

// Whether the exception list `DIALBED` accepts this count on a 24-hour dialysis record: a row of
// the MO (`CODE`) valid at the first day of the case month whose `VALUE` is the policy number
// (16) + the speciality (4) + the accepted counts separated by ",".
bool dialysisCountExcepted(int mo, const std::string& policy, int speciality, int count,
                           const plat::Date& caseMonthDay);

}  // namespace pay
