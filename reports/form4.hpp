// reports/form4.hpp: form 4 "Итоги за период": the totals of one kind of care over the months of
// the working year for one MO or every MO of the browse level, by speciality, bed profile, profile
// or clinical group, laid out in the sections of the kind of care.
//
// `SVOD4` asks the form's own questions, walks the MOs of the scope, their months, the places of
// each care group and the register rows that pass the row filters, accumulates the rows of the
// section lists per population (the population's twin fields), builds the title and shows the text
// in the viewer with the print settings of form 4. It writes no table.
//
// Promises:
//   - the text always carries one of the two dialysis lines, and "Нет данных за выбранный период"
//     when no table was written; its first line is padded to the widest table line, at least 80;
//   - every sum is the exact sum of the register's values (times the row's sign); an average whose
//     denominator is 0 is 0, never inf or NaN;
//   - with the out-of-town register chosen `VED` is the year register again on every way out;
//     `VED` ends on order 1 and `LPU` on order 2;
//   - the hospital kind gives five sub-report texts offered in a menu (files SVOD1.TXT to
//     SVOD5.TXT), except its high-tech subsets and the modernisation programme, which are one text;
//   - with the breakdown by settlement each hospital row is followed by its settlement rows as
//     text, so every totals line counts the rows once.
#pragma once

#include <optional>
#include <vector>

#include "framework/report.hpp"
#include "reports/values.hpp"

namespace rp {

// The 22 values `SVOD4` takes, in their order.
struct Form4Args {
  int kvart = 0;      // 1 period
  int typ = 0;        // 2 scope
  int vid = 1;        // 3 kind of care
  int vidoth = 3;     // 4 source
  int vidfin = 3;     // 5 financing
  int vidpop = 3;     // 6 population
  int vidext = 0;     // 7 out-of-town register
  int vidrazr = 1;    // 8 breakdown
  int vidreg = 0;     // 9 other regions
  int feld = 2;       // 10 network
  int vidfmba = 0;    // 11 tariffs for
  int vidcateg = 0;   // 12 level
  int vidlongR = 0;   // 13 reanimation stay
  int profil = 0;     // 14 grouping
  int vidtar = 1;     // 15 paid by
  int tarmes = 3;     // 16 MES tariff
  bool viewspec = false;  // 17 modernisation detail
  int vidmz = 2;      // 18 volumes
  int vidmo = -1;     // 19 fund-holders
  int vidpf = 2;      // 20 capitation
  int vidstac = 0;    // 21 subset
  int vidatt = 1;     // 22 attachment
};
Form4Args form4Args(const DialogValues& v);

// Builds the report text into `settings().text` (questions, walk, sections); false when the
// operator left the insurer choice with Esc (nothing to show).
bool buildForm4(const Form4Args& a);
// The hospital sub-reports of the last build (empty for other kinds or without hospital rows), in
// the order of their menu.
const std::vector<fw::ReportRecord>& form4SubReports();
// The form: builds the text and shows it in the viewer "Итоги за период".
void SVOD4(const Form4Args& a);

}  // namespace rp
