// checks/molinks.hpp: checks of the MOs a record names besides its own: the place of care, the MO
// the patient was sent to, the referring MO and referral date (which fill `LPU_FROM`), the MO of an
// outside specialist, the department, the attachment MO and the structural unit of a dispensary
// examination; the MO status `FCHECKLPU` and the referral-permission look-up `CHLPUFROM2` they
// share with other checks; and the MO's permitted tariffs: the temporary copy `TLIC` made at the
// start of a receive and the check `CHLICENZ` against it.
//
// Reference tables are read in the run's workspace: `LPU` (order 1 by code, order 2 by parent),
// `PLAC`, the speciality row `DOC` the driver positioned, `LPUFROM`, `OTD`, `PROTD`, `F003` /
// `F032`, `F038`, `V009`, `EXCLIST`, `LIC` and `TLIC`. The look-ups put back the order and row of
// `LPU`; the others are left where the look-up stopped.
#pragma once

#include <string>
#include <string_view>

#include "checks/harness.hpp"

namespace chk {

// The exception lists of these checks (`EXCLIST` names): referring MOs that need not be
// fund-holders, the children's MO whose adult patients pass in mode 4 with "{CV19PCR=1}", and the
// referring MO whose code validity is not reported on the inter-territorial road.
inline constexpr std::string_view kListKdcFrom = "KDCFROM";
inline constexpr std::string_view kListCv19Pcr = "CV19PCR";
inline constexpr std::string_view kListNprMtr = "NPRMTR";

// The status of an MO code at the date by mode: 0 valid; 1 a territory, 2 no such MO; modes 2 and
// 7: 3 not financed, mode 2: 4 not a fund-holder, 6 a children's MO for an adult; mode 7: 7 no
// `TYPE2`; other modes: 5 outside the regional register, mode 4: 6, 8 no `TYPE1` (USL_OK 3),
// 9 no `TYPE2` (USL_OK 1). Mode 2 sets `LMASTER_FROM` to the MO's fund-holder flag.
int FCHECKLPU(CheckEnv& env, int code, int mode, const plat::Date& date);
// True when `LPUFROM` permits the research for the MO at the date; `LPUFROM` is left on order 1.
bool CHLPUFROM2(CheckEnv& env, int type, std::string_view research, int mo,
                const plat::Date& date);
// "(Rslt=" + STR(RSLT) + [" - \"" + the V009 name + "\""] + ")".
std::string FDEFRSLT(CheckEnv& env);
// The place of care; false (and `placeValid` cleared) after a fault, else the flag.
bool FCHECKPLAC(CheckEnv& env, bool flag = true);
void PCHLPU_TO(CheckEnv& env);
void PCHNPR_MO(CheckEnv& env);
void PCHNPR_DATE(CheckEnv& env);
void PCHLPU_REF(CheckEnv& env);
void PCHPODR(CheckEnv& env);
void PCHATTACH(CheckEnv& env, const plat::Value& insurer, const plat::Date& date);
void PCHUIDSPMO(CheckEnv& env);
// Makes `TLIC` (exclusive, in the temporary directory, a stale one replaced) with `LIC`'s
// structure and the receive's MO's rows in `LIC` order, indexed on
// "STR(NppDoctor)+Purpose+DTOS(DtBegin)"; false when it could not be made (the area is closed).
bool PCRTLIC(CheckEnv& env);
// The record's speciality and purpose must be permitted in `TLIC` for the case-end month; each
// tariff not permitted is added once to `totals.licenceFindings` as {key, text, FUNICUM}.
void CHLICENZ(CheckEnv& env);

}  // namespace chk
