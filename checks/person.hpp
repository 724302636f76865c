// checks/person.hpp: checks of the person and documents of a record: the names of the patient or
// the representative, the sex text, the reliability and special-case codes, the newborn code, the
// identity document (type, series, number, issue date and body), the social category and the
// newborn weights; and the text test `CHSTRNUM` that other checks share.
//
// `FCHECKSEX` gives the sex text of the patient or the representative for the protocol header and
// adds the entry of an invalid code; `sexText` is the same text without the entry, for the texts
// that quote the sex again (the policy number's decoding), so an invalid sex is reported once.
// The checks read the current `SRC` record and add their entries to the record's error list; the
// list normalisations (`DOST`, `DOST_P`, `OS_SLUCH`, `VNOV_M`) write the field back with their
// correction line. Numbers in details are in their field's width, `DOCTYPE` as stored, other
// texts right-trimmed, an empty date "  .  .    ".
#pragma once

#include <string>
#include <string_view>

#include "checks/harness.hpp"

namespace chk {

// "жен" for 0, "муж" for 1; another value adds {2 (patient) or 241 (representative),
// "(SEX='" + value + "')"} and gives "пол " + that detail.
std::string FCHECKSEX(CheckEnv& env, int sex, bool patient);
// The text of FCHECKSEX without any entry.
std::string sexText(int sex);

// The text right-trimmed, its zeros and the `allowed` characters removed (and its blanks, with
// `stripBlanks`, unless it begins with one) must leave a non-empty text of the digits 1-9 and
// Cyrillic or Latin capitals (each character upper-cased).
bool CHSTRNUM(std::string_view text, std::string_view allowed, bool stripBlanks = false);

// Name syntax of the representative (when `LPREDST`) or of the patient.
void PCHECKFIO2(CheckEnv& env, std::string_view surname, std::string_view name,
                std::string_view patronymic, int sex);
// Reliability codes of the field `DOST` or `DOST_P`; the names and birth date are the holder's.
void PCHDOST(CheckEnv& env, std::string_view field, std::string_view surname,
             std::string_view name, std::string_view patronymic, const plat::Date& birth);
// The newborn code (called with a representative).
void PCHECKNOVOR(CheckEnv& env);
// The special-case codes.
void PCHOS_SLUCH(CheckEnv& env);
// The document type; true when the series and number checks may follow.
bool CHECKCDOC_(CheckEnv& env, std::string_view type, std::string_view series,
                std::string_view number, const plat::Date& date, std::string_view body);
// The series against the type's series template `SDOCTMPL`.
void CHECKSDOC_(CheckEnv& env, std::string_view type, std::string_view series);
// The number against the type's number template `NDOCTMPL`.
void CHECKNDOC_(CheckEnv& env, std::string_view type, std::string_view number);
// The issue date and the issuing body.
void CHDOCDATE_(CheckEnv& env, std::string_view number, const plat::Date& date);
void CHDOCORG_(CheckEnv& env, std::string_view number, std::string_view body);
// The social category.
void PCHSOC(CheckEnv& env);
// The newborn weight and the weights of the newborns of a delivery bed.
void PCHVNOV_D(CheckEnv& env);
void PCHVNOV_M(CheckEnv& env);

}  // namespace chk
