// reports/dispatch.hpp: the report dispatcher `MAKEDOC`, the settings it makes for the report that
// runs, and the registry of report drivers by dialog mode.
//
// The dialog's button hands its values to `MAKEDOC`, which fixes the settings every report reads
// while it runs (`settings()`: the period months, the population and financing conditions, the
// territory flags, the report text) and calls the driver registered for the mode. A report unit
// registers its driver from its own file:
//
//   RVMO_REPORT_UNIT(form4)                                   // once per file: keeps it linked
//   RVMO_REGISTER_REPORT(4, [](const rp::DialogValues& v) { SVOD4(v); });
//
// and names the unit in its CMake fragment: rvmo_report_unit(reports form4). A mode nobody
// registered shows "Сообщение|Отчет в этой версии программы еще не формируется" and writes
// nothing.
//
// Promises:
//   - a quarter sets the months whatever was typed (1: 1-3, 2: 4-6, 3: 7-9, 4: 10-12);
//   - the financing condition `LFIN` is a predicate with the truth table of the financing choice
//     (3 every row, 1 a FinancingCode other than "-1", 2 the code "-1"); a choice outside 1 to 3
//     counts as 1; it is never evaluated as text;
//   - whatever the driver does, also by an exception, `PAR` and `VED` end on their order 1 and
//     `LPU` on the record it stood on and on its order 2, and the screen colour is put back;
//   - the settings hold from before the driver starts until `MAKEDOC` returns.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "framework/report.hpp"
#include "reports/values.hpp"

namespace rp {

// What the dialog and the dispatcher fix for the report that runs (the report's memory variables).
struct ReportSettings {
  // The report text `ATEXT`: a composite whose first lines are the title lines; forms 1 and 2
  // append their tables to it.
  fw::ReportRecord text;
  int nbeg = 0, nend = 0;      // `NBEG`, `NEND`
  int ncodsmo = 0;             // `NCODSMO`: the insurer chosen in mode 7
  bool lident = false;         // `LIDENT`: identification years (2009 to 2011)
  // `APOP`: per month of the working year, {population 1 counted, population 2 counted}.
  std::array<std::array<bool, 2>, 12> apop{};
  int npop1 = 2, npop2 = 2;    // `NPOP1`, `NPOP2`: first and last population read
  int vidfin = 3;              // the financing choice behind `LFIN`
  bool lter = false;           // `LTER`: over all territories from the top level
  bool l27 = false;            // `L27`: territory 27 or its districts
};
ReportSettings& settings();

// The financing condition for a row's FinancingCode (a padded field: "-1" as its prefix).
bool LFIN(int vidfin, std::string_view smofin);
inline bool LFIN(std::string_view smofin) { return LFIN(settings().vidfin, smofin); }

// Whether `code` is the territory whose browse rows are districts (the exception list "TERDISTR"
// of `EXCLIST`, territory 27).
bool districtTerritory(int code);

// The derived settings of the values, without running anything: months of a quarter, `LFIN`,
// `APOP`, `NPOP1`/`NPOP2`, `LTER` and `L27` on the current `LPU` row. `MAKEDOC` begins with it.
void deriveSettings(const DialogValues& v);

// The dispatcher (see above).
void MAKEDOC(const DialogValues& v);

// ---- drivers ------------------------------------------------------------------------------------

// A report driver: runs the report of its mode from the dialog values (`VIDMO` already adjusted).
using ReportDriver = std::function<void(const DialogValues& v)>;
// Registers (or replaces) the driver of a mode; an empty function removes it.
void registerDriver(int mode, ReportDriver fn);
// The driver of a mode, or null.
const ReportDriver* driverFor(int mode);

struct DriverRegistrar {
  DriverRegistrar(int mode, ReportDriver fn) { registerDriver(mode, std::move(fn)); }
};

}  // namespace rp

#define RVMO_REPORT_CAT2(a, b) a##b
#define RVMO_REPORT_CAT(a, b) RVMO_REPORT_CAT2(a, b)
#define RVMO_REPORT_UNIT(unit) extern "C" { int rvmo_report_unit_##unit = 0; }
#define RVMO_REGISTER_REPORT(mode, fn) \
  static ::rp::DriverRegistrar RVMO_REPORT_CAT(rvmo_report_reg_, __LINE__)(mode, fn)
