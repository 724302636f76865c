// checks/person.hpp: checks of the person and documents of a record (its sex text so far).
//
// `FCHECKSEX` gives the sex text of the patient or the representative for the protocol header and
// adds the entry of an invalid code; `sexText` is the same text without the entry, for the texts
// that quote the sex again (the policy number's decoding), so an invalid sex is reported once.
#pragma once

#include <string>

#include "checks/harness.hpp"

namespace chk {

// "жен" for 0, "муж" for 1; another value adds {2 (patient) or 241 (representative),
// "(SEX='" + value + "')"} and gives "пол " + that detail.
std::string FCHECKSEX(CheckEnv& env, int sex, bool patient);
// The text of FCHECKSEX without any entry.
std::string sexText(int sex);

}  // namespace chk
