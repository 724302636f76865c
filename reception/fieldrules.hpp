// reception/fieldrules.hpp: the receive driver's own field rules of a record, applied between the
// check families in the fixed order of the record steps.
//
// Each rule reads the current `SRC` record, the record context that the set-up filled (case
// month, `CYM2`, look-up date, place valid, dispensary role, flags) and the reference tables of
// the run's workspace (`DOC`, `PURP`, `HMP`, `PRER`, `LPU` on the file's MO, `EXCLIST`), and
// reports only through the record's outputs: {code, detail} entries, correction lines and warning
// lines. Every rule is registered in the record steps under its name:
//
//   step 2   RULE_MTR_CODES        inter-territorial codes 1679, 866, 1876
//   step 12  FSTAC_ID              the stay type of a hospital record
//            RULE_SIZE_PRER        interruption code and result the tariff size uses
//   step 13  RULE_PURPOSE          place and purpose (75), the purpose of the checks, PURP
//   step 15  RULE_KSG_CLEAR        1224 / 1396, or KPG, KSG, MODEL_ID, KZ, KOEF_UP cleared
//   step 17  RULE_REPRESENTATIVE   507, 3 / 1859; RULE_REPRESENTATIVE_AGE 4, 5; RULE_NOVOR 248
//   step 18  RULE_BIRTH_DATE       62, 63, 64, the suspicious birth date warning
//   step 22  RULE_SNILS, RULE_NHISTORY, RULE_HMP_FIELDS
//   step 24  RULE_SPECIALITY_AGES, RULE_IDDOCT
//   step 25  RULE_CASE_DATES       dates, long stays
//   step 26  RULE_UET              step 27  RULE_RESULT, RULE_COD_PRER
//   step 28  RULE_BED_CARE         step 29  RULE_CONSULT_RIGHTS
//   step 32  RULE_DATE_PAIRS       (with the above-base resubmission 2036 and 1920)
//   step 33  RULE_OKATO_OMS, RULE_ACCOUNT
//
// Answers of checks that other families give (`CHSTRNUM`, `CHLPUFROM2`, `FSLUCH_VIP`,
// `FBED_SLUCH`, and `FDIALBED`, the bed of the chain on which a dialysis service was given) are
// asked through the registry; while one is not built, the rule part that needs it is skipped and
// its name listed among the steps not built.
//
// The codes of the exemptions are reference data, `EXCLIST` rows under the list names below
// (data/README.md describes their columns).
#pragma once

#include <string_view>

#include "checks/harness.hpp"

namespace rcp {

// Exception lists of the field rules (EXCLIST `LIST`).
inline constexpr std::string_view kListOncoMo = "AGEONCO";     // MOs of the oncology age rule
inline constexpr std::string_view kListOncoPrmp = "ONCOPRMP";  // its PRMP2 profile codes
inline constexpr std::string_view kListOncoPrvs = "ONCOPRVS";  // its PRVS4 speciality codes
inline constexpr std::string_view kListOncoKorr = "AGEONCOK";  // MO, VALUE PRMP2, correction files
inline constexpr std::string_view kListDayExc = "DAYEXC";      // MO, VALUE speciality, "{DAY="
inline constexpr std::string_view kListAdultSpc = "ADULTSPC";  // adult specialities for children
inline constexpr std::string_view kListAdultEmg = "ADULTEMG";  // the same, 24-hour emergency only
inline constexpr std::string_view kListKdcFrom = "KDCFROM";    // referring MOs of consultations
inline constexpr std::string_view kListDnMaster = "DNMASTER";  // dispensary observation, no holder

}  // namespace rcp
