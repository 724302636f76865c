// checks/dispensary.hpp: the checks of the fields of dispensary examinations and check-ups and of
// polyclinic treatment visits: the examination's speciality and age, the dispensary-observation
// flag, refusal and outside examinations, telephone, mobile team, the organisation of a child
// check-up, the dental check result, disability group and referral to its assessment, the visit
// purpose code `P_CEL` with its derivation, and the rehabilitation flag.
//
// A treatment visit is a polyclinic record without `DISP_TYP`, at places 1-2 with purpose "Л " or
// at place 7 with a main diagnosis not beginning with "Z", whose speciality lacks "{NEOTLOG=1}".
// A dispensary record's final record is the one of the examination's own speciality (`COD_SPEC`
// equal to `DISP_SPEC`); the others are its components. The checks only add entries; they write
// nothing. `DISPSPC` is sought month-keyed (a row of the same type and speciality beginning later
// in the month hides the earlier one, as the table is kept); the speciality's age type is `DOC`'s
// `TYPED`.
#pragma once

#include <string>

#include "checks/harness.hpp"
#include "platform/text/date.hpp"

namespace chk {

// 656: a dispensary record with a look-up date needs its `DISPSPC` row (type and speciality).
void PCHDISPSPC(CheckEnv& e, const std::string& month);
// 413 / 571, 1425, 1426, 479, 1597: the age of the examination on a final record.
void PCHAGEDISP(CheckEnv& e, int childExam, const std::string& month);
// 1653, 959, 960, 961, 1377, 1445, 962, 1304, 1521 / 1910, 958, 1782, 2223 / 1781.
void PCHPR_D_N(CheckEnv& e, const std::string& month, const std::string& purpose, bool tele);
// 967, 1458, 2056 / 1459, 1431 / 1789 / 1112.
void PCHP_OTK(CheckEnv& e, const std::string& month);
// 1788, 1432, 1433, 1435.
void PCHDISP_OUT(CheckEnv& e, const std::string& month);
void PCHTEL(CheckEnv& e);                                // 1005
void PCHVBR(CheckEnv& e);                                // 1006, 1007
void PCHDISP_ORG(CheckEnv& e);                           // 1216-1218
void CHRES_DOSM(CheckEnv& e, const std::string& purpose);  // 1305, 1406, 1306, 1307
void PCHINV(CheckEnv& e, const std::string& purpose);      // 1009, 1008, 1535, 1534
void PCHMSE(CheckEnv& e, const std::string& purpose);      // 1053 / 1054, 1055, 1056
void PCHP_CEL(CheckEnv& e);                              // 1183, 2169 / 1308
void PCHREAB(CheckEnv& e);                               // 2141-2145

// The expected visit purpose code: a code of three characters, or the list of the codes allowed
// ("1.3, 4.1, 4.2"). `appeal` is `OBR_VIS`, `date` the first day of the period month, `current`
// the record's `P_CEL`, `ageType` the speciality's `TYPED` (1 a child speciality).
std::string FDEFP_CEL(int place, const std::string& purpose, const std::string& mainDiagnosis,
                      int appeal, int prDN, const std::string& params, const plat::Date& date,
                      const std::string& current, int ageType);

}  // namespace chk
