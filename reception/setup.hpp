// reception/setup.hpp: the set-up of a record of the work copy before its checks: the speciality's
// parameter text and flags, the brigade profile, the high-tech code's text, the protocol header,
// whether the record belongs to the file, the bed chain's end, the look-up date, the case period
// with its admissibility, the MO level, the dispensary set-up, the examination-type rights, the
// fund-holder field `MUT_FD` and the completion of the header.
//
// Each rule is registered in the record steps under its name (RULE_SPECIALITY, RULE_HEADER,
// RULE_BELONGING, RULE_BED_CHAIN, RULE_LOOKUP_DATE, RULE_PERIOD, RULE_LEVEL, RULE_DISP_SETUP,
// RULE_EXAM_RIGHTS, RULE_MUT_FD, RULE_HEADER_END). The rules read the reference tables of the
// check environment's workspace (`DOC`, `HMP`, `SP_SPEC`, `LPU`, `PLAC`, `PURP`, `V008`,
// `EXCLIST`, `AMBLATE`) and the period table of the receive context: an array of period rows
// {month YYYYMM, used, kind, care condition, kind of care, above-base, rule month, 0}.
//
// Exception lists are reference data: `EXCLIST` rows of list "EXAMRIGHT" (CODE the MO, VALUE the
// examination types joined by ",", DATE_BEG the first day of the first receive month, empty for
// always) allow an MO that is not a fund-holder to submit those examinations; `AMBLATE` holds the
// insured persons whose late cases an ambulance MO may submit in the receive months of the list.
#pragma once

#include <string>

#include "checks/harness.hpp"

namespace rcp {

// Indexes of a period row.
enum PeriodField {
  kPeriodMonth = 0,
  kPeriodUsed = 1,
  kPeriodKind = 2,
  kPeriodUslOk = 3,
  kPeriodVidpom = 4,
  kPeriodOverBase = 5,
  kPeriodRuleMonth = 6,
};

void RULE_SPECIALITY(chk::CheckEnv& env);
void RULE_HEADER(chk::CheckEnv& env);
void RULE_BELONGING(chk::CheckEnv& env);
void RULE_BED_CHAIN(chk::CheckEnv& env);
void RULE_LOOKUP_DATE(chk::CheckEnv& env);
void RULE_PERIOD(chk::CheckEnv& env);
void RULE_LEVEL(chk::CheckEnv& env);
void RULE_DISP_SETUP(chk::CheckEnv& env);
void RULE_EXAM_RIGHTS(chk::CheckEnv& env);
void RULE_MUT_FD(chk::CheckEnv& env);
void RULE_HEADER_END(chk::CheckEnv& env);

}  // namespace rcp
