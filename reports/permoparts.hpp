// reports/permoparts.hpp: the sub-reports of the per-MO report of a register screen: polyclinic
// care of one place of the MO in the month (`SVODMONTH`), by speciality and percent, each purpose
// of the place its own block of columns, and hospital care of a place group (`SVODMONTHS`) by bed
// profile, split by financing contract or insurer when asked and by
// attachment role for a fund-holder.
//
// Promises:
//   - only the current `LPU` MO's rows of the month and place are read; `VED` is put back;
//   - a fund-holder's uninsured row goes to "Незастрахованные" whatever its attachment;
//   - nothing found gives no record.
#pragma once

#include <optional>
#include <string>

#include "framework/report.hpp"

namespace rp {

// What the per-MO report fixes before its sub-reports run.
struct PerMoRun {
  int mo = 0;            // the MO (the current `LPU` row)
  int month = 0;         // `NSETMONTH`
  std::string yearMonth; // `CYEARMONTH`
  bool lstatus = false;  // `LSTATUS`: the population columns are filled
  int npop1 = 2, npop2 = 2;
};

// The MO is a fund-holder in the month: `MASTER`, `NOR_PAY` 2 and the month within the attachment
// window.
bool perMoFundHolder(const PerMoRun& run);

// The sub-reports' row order and labels use these argument values: financing 1 insured, 2
// non-insured, 3 all; source 1 care of the period, 2 earlier care, 3 both; insurers and contracts 1
// disclosed, 2 not; volumes 0 to 3 (2: all but those outside the plan); paid-by 4 and up add the
// single-channel sums.

// The first column's heading over `base`: under "Догов.СМО/" for financing 1, else under
// "Наименование СМП/" with insurers disclosed.
std::string perMoFirstHeading(const std::string& base, int financing, int insurers);
// The titles' clause of insurers disclosed: the financing's word, ", в разрезе СМП" and the
// volumes' word unless volumes 2.
std::string perMoInsurersClause(int financing, int volumes);

// Polyclinic place `place`: financing (1 insured, 2 non-insured, 3 all), source, insurers and
// contracts (1 disclosed), volumes, payment (2 pensioners' subsidy), paid-by.
std::optional<fw::ReportRecord> SVODMONTH(const PerMoRun& run, int place, int financing, int source,
                                          int insurers, int contracts, int volumes, int payment, int paidBy);

// Hospital place group of `place` (5: places 5, 15 and 9; 4: places 4 and 14) for purpose "К", or
// with `day` the day hospital (purpose "Д" at places 4, 5 and 15); the 24-hour group counts its
// patients from `VISIT`, the others from `BED_DAY`. The arguments as `SVODMONTH`, and the
// out-of-town register and other regions.
std::optional<fw::ReportRecord> SVODMONTHS(const PerMoRun& run, int place, bool day, int financing, int source,
                                           int insurers, int contracts, int volumes, int outOfTown,
                                           int otherRegions, int paidBy);

// Polyclinic care paid by the modernisation programme (places 1 and 2).
std::optional<fw::ReportRecord> SVODMDR(const PerMoRun& run, int financing, int source, int insurers, int contracts,
                                        int volumes, int payment);

// Hospital care paid by the modernisation programme by MES, place group 5 or 4 of purpose "К".
std::optional<fw::ReportRecord> SVODMDRS(const PerMoRun& run, int place, int financing, int source, int insurers,
                                         int contracts, int volumes, int outOfTown, int otherRegions, int paidBy);

// The paraclinic sub-report's choices: period (0 the months `nbeg`..`nend`, 1 to 4 a quarter),
// scope (0 the MO, 1 the MOs under its top territory, 2 all), mode (1 by investigation, 2 by the
// referring MO too) and level of care (0 all).
struct ParaclinicArgs {
  int period = 0;
  int financing = 3;
  int insurers = 2;
  int contracts = 2;
  int volumes = 2;
  int mode = 1;
  int scope = 0;
  int paidBy = 1;
  int level = 0;
  int nbeg = 0, nend = 0;
};
// Paraclinic investigations of the purpose `MYPURPOSE` (the current `LPU` row is put back).
std::optional<fw::ReportRecord> SVODMONTHP(const PerMoRun& run, const ParaclinicArgs& a);

}  // namespace rp
