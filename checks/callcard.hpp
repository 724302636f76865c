// checks/callcard.hpp: the checks of the ambulance call card: the times of the call and of the
// arrival at hospital, the moments of the call's four stages, the reason, kind, brigade, place and
// accident kind of the call, and the distance.
//
// Moments are compared as texts YYYYMMDDHHMM: the start (DATE_BEG + TIME_BEG), the end (DATE_END
// + TIME_END), the arrival (SP_DATE + SP_TIME) and the stages (SP_DT1 to SP_DT4, "YYYY-MM-DDTHH:MM"
// without "-", "T" and ":"). A moment is formed only from valid parts, and a comparison runs only
// when both of its moments are formed. The codes of reason, kind, place and accident kind come
// from the tables of the same names (key STR(ID,2)). On records of other files every filled
// call-card field is an error. Nothing is written.
#pragma once

#include <string>
#include <string_view>

#include "checks/harness.hpp"

namespace chk {

// The right-trimmed text is HH:MM, hours 00 to 23 and minutes 00 to 59.
bool FCHECKTIME(std::string_view text);
// The stage field `name` ("SP_DT1" to "SP_DT4"): 937 to 940 when empty, 942 to 945 when it is not
// a real moment "YYYY-MM-DDTHH:MM"; true when it is one.
bool CHSP_DT(CheckEnv& e, const std::string& name);
// The stage's moment YYYYMMDDHHMM ("" when the field is not a real moment).
std::string FDEFSP_DT(const CheckEnv& e, const std::string& name);
// The code field `name` (SP_REAS, SP_VID, SP_BRIG, SP_FROM, SP_TRAG): 346 to 349 and 935 when
// empty, 350, 351, 353, 936 when unknown, 352 for a brigade composition that cannot be, 862 for
// the place of an evacuation.
void CHSPRAVSP(CheckEnv& e, const std::string& name);
// The call card of an ambulance record, or the call-card fields of another record.
void PCHECKSP(CheckEnv& e);

}  // namespace chk
