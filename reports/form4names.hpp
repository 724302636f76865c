// reports/form4names.hpp: the row names and adult/child types of the form-4 rows and of the
// hospital sub-reports of the per-MO report, and the rewriting of KPG/KSG names before printing.
//
// A row is keyed and captioned by a name and a type worked out from the current register row
// (`VED`, or `PAR` for paraclinic) and the reference rows its relations position (`DOC`, before
// 2020 `RSRCH` for `PAR`), by the grouping of the dialog: 0 by tariff (speciality) with percent,
// 1 by bed profile (`PROF`), 2 by V002 profile, 3 by tariff without percent (named as 0), 4 by KPG,
// 5 by KPG/KSG. For paraclinic the groupings 3 to 5 count as 0.
//
// KPG/KSG names have fixed positions: 1-3 the KPG number right-aligned, 4 ".", 5-10 the KSG number
// right-aligned (six blanks for a KPG-level name), 11 a blank, the caption from 12; a group not
// valid at the date has the caption "***".
//
// Promises:
//   - every work area stays on its order and record (a `DOC` record moved to the speciality of a
//     dialysis service is put back);
//   - a failed profile look-up names the row "*" + the speciality's name + "(взр)" or "(дет)";
//   - a measure the register lacks reads as 0 (`measure`).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/report.hpp"
#include "platform/core/value.hpp"

namespace rp {

// The exception list of MO, month and place whose KPG/KSG rows are named at the first day of the
// month whatever their treatment date: code MO * 100 + place, valid in the month.
inline constexpr std::string_view kListKsgMonthDate = "KSGMONTH1";

// The row name. `month` is "YYYYMM" (empty: `CSETYEAR` + "01"); `withCompleted` adds the
// completed-case mark, `withStay` the reanimation stay, `dialysis` true when dialysis is part of
// the bed payment.
std::string FDOCNAME(int grouping = 0, std::string_view table = "VED", bool withCompleted = false,
                     bool withStay = false, std::string_view month = {}, bool dialysis = false);
// The type: "взр", "дет", or the number 0 where the grouping has no type.
plat::Value FTYPED(int grouping = 0, std::string_view table = "VED", bool dialysis = false);
// Rewrites cell 1 of KPG/KSG rows (groupings 4 and 5) of a list sorted by name: "KPG.caption" or
// "KSG.caption", the KPG numbers of grouping 4 right-aligned to the widest; in grouping 5 the KSG
// rows become text from column 4 on and the KPG rows are centred in the first column with "-".
void PNAMEKPG(std::vector<fw::ReportRow>& rows, const std::vector<fw::ReportColumn>& columns,
              int grouping);

// The value of a numeric field of the current record of `alias`, 0 when the table lacks it.
double measure(std::string_view alias, std::string_view field);

}  // namespace rp
