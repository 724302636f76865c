// reports/paraclinic.hpp: the paraclinic rows of the payment statements: the `PAR` rows of an MO
// and month added into the engine's parts (the paraclinic statement, and by year and statement
// kind cells of the polyclinic and hospital statements), and the finishing of the paraclinic
// parts.
//
// Promises:
//   - a `PAR` row whose `Summa` of a population is 0 adds nothing of that population;
//   - purposes are compared as two characters; the doctor profiles of the purpose tables and the
//     MO read in every channel before 2013 are rows of `EXCLIST` lists ("PARPROF", "PARMOALLCH");
//   - an above-base row whose purpose no table names adds only to the above-base total and the
//     total (subset 3: the total);
//   - a register without the single-channel or programme sums reads them as 0.
#pragma once

#include "reports/stmtengine.hpp"

namespace rp {

// `PSPRAVPAR`: the paraclinic rows of the engine's MO and month, at the end of a sweep.
void PSPRAVPAR(EngineRun& e);
// `PSPRPAR`: finishes a paraclinic part (the differences and the total row).
void PSPRPAR(EngineRun& e, int part);
// Registers both at the engine's hooks.
void registerParaclinicRows();

}  // namespace rp
