// checks/oncousl.hpp: the checks of the oncology services of a record: the services blocks of
// `CONK_USL` (one per kind of treatment), their drugs with the scheme and registration number,
// the dates and records of the injections, and the reports of the test and drug rules
// (`ATESTREGNUM`) and of the drug tests by diagnosis (`MGI`, rows of `AMGI`) the case did not
// meet.
//
// `PCHONK_USL` runs at step 38 after the case block (checks/onco.hpp), whose reason `CDS1_T`,
// valid tests `AB_DIAG` and rule flags it reads. `AMGI` rows are
// {scheme item, `ID_LEKP`, `DS`, `ID_IGH`, `ID_R_I`, given flag, test flag}. The checks report
// through the record's outputs only.
#pragma once

#include <string_view>

#include "checks/harness.hpp"

namespace chk {

void PCHONK_USL(CheckEnv& e, std::string_view month);
// The drugs of one services block U of kind of treatment T.
void PCHLEK_PR(CheckEnv& e, std::string_view block, std::string_view kind, std::string_view month);
// The injection dates of a drug block (before 2025 and on high-tech records).
void PCHDATE_INJ(CheckEnv& e, std::string_view drug, std::string_view month);
// The injection records of a drug block given under scheme C.
void PCHINJ(CheckEnv& e, std::string_view drug, std::string_view scheme);

}  // namespace chk
