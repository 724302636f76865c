// reports/permomdr.cpp: the modernisation-programme sub-reports of the per-MO report: polyclinic
// tariffs (`SVODMDR` with `GETVEDMDRP`) and hospital MES (`SVODMDRS`).
#include "reports/permoparts.hpp"

namespace rp {

std::optional<fw::ReportRecord> SVODMDR(const PerMoRun&, int, int, int, int, int, int) { return std::nullopt; }

std::optional<fw::ReportRecord> SVODMDRS(const PerMoRun&, int, int, int, int, int, int, int, int, int) {
  return std::nullopt;
}

}  // namespace rp
