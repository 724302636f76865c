// reports/avgcost.hpp: the average-cost forms 1 (per territory or MO of the browse) and 2 (one
// speciality or bed profile, per MO), read from the year register `VED`.
//
// The fillers add the current `LPU` MO's rows of the months `NBEG`..`NEND` into the accumulators
// (`Acc`): only rows of the period's own care (empty `DATE_LECH`), per population p from `NPOP1`
// to `NPOP2` when `APOP` counts it in the month and `LFIN` holds for the row's FinancingCode of p;
// with financing 1 only the months in which the fund finances the MO. The measures of population 1
// are the fields with "1" ("VISIT1", "SUM1_K", ...), those of population 2 the plain ones.
//
// Promises:
//   - form 1 and form 2 append their tables to the report text (dispatch.hpp `settings().text`),
//     or the "нет данных" lines when none was produced, and widen the first title line to the
//     widest table line, at least 80;
//   - the "%" columns of the polyclinic table add up to 100 per row (the last takes the rest);
//   - `DOC` and `VED` are put back as they stood.
#pragma once

#include <string>
#include <vector>

#include "framework/report.hpp"
#include "reports/values.hpp"

namespace rp {

// The accumulators of a form row (`NV1` to `NV6`, `NS`, `NV11` to `NV13`).
struct Acc {
  double nv1 = 0, nv2 = 0, nv3 = 0, nv4 = 0, nv5 = 0, nv6 = 0, ns = 0, nv11 = 0, nv12 = 0, nv13 = 0;
};
Acc& acc();

// Mode 2 reads only the chosen speciality's rows (`VED` order 2); mode 1 every speciality. The
// speciality is the one `chooseSpeciality` fixed (form 2 fixes the current `DOC` row before its
// walks move `DOC` through the register's relation), else the current `DOC` row.
void chooseSpeciality(int code);
void FILLDOC1(int financing);
void FILLDOC2(bool assistantsOnly, int financing);
void FILLDOC6(int mode, int financing);
void FILLDOC7(int mode, int financing);
void FILLDOC5(int mode, int financing);
void FILLDOC4(int mode, char purpose, int financing);

// Lay out one table (`MYGENER1`), append it to `text` and → the larger of `width` and the table's
// first line; an empty row list adds nothing.
int FTABDSSD(fw::ReportRecord& text, std::vector<fw::ReportRow> rows, const std::string& nameWord,
             int width, const std::string& spec = "", const std::string& tokens = "");
int FTABUET(fw::ReportRecord& text, std::vector<fw::ReportRow> rows, const std::string& nameWord,
            int width, const std::string& spec = "");
int FTABSTACRD(fw::ReportRecord& text, std::vector<fw::ReportRow> rows, int part,
               const std::string& nameWord, int width, const std::string& spec = "",
               const std::string& tokens = "");
int FTABSTACK(fw::ReportRecord& text, std::vector<fw::ReportRow> rows, const std::string& nameWord,
              int width, const std::string& spec = "", const std::string& tokens = "");

// The forms: the dialog values of mode 1 or 2 (the dispatcher's settings already made).
void form1(const DialogValues& v);
void form2(const DialogValues& v);

}  // namespace rp
