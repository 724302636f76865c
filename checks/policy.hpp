// checks/policy.hpp: checks of the unified policy number and the insured person's territory.
//
// `FUIPCALCKR` computes the check digit of a 16-digit unified policy number from its first 15
// digits; `PUIPDECODE` compares the birth month, year and day (with the sex) encoded in positions
// 3-10 of the number, each digit nine's-complemented (`FDOP9`), with the holder's (the
// representative when one is given) and adds 154, 155 or 156; outside inter-territorial mode a
// number listed in `UIP_EXC` with the holder's birth date and sex is not reported. `PCHUIP` asks
// for the unified number in inter-territorial mode, `CHOKATOG` checks the residence territory
// there. The holder's sex is quoted without adding its entry again (FCHECKSEX reported it).
#pragma once

#include <string>
#include <string_view>

#include "checks/harness.hpp"

namespace chk {

std::string FUIPCALCKR(std::string_view number);
std::string FDOP9(std::string_view text);
void PUIPDECODE(CheckEnv& env, const std::string& number, int policyType);
bool FCHUIP_EXC(CheckEnv& env, const std::string& number);
void CHOKATOG(CheckEnv& env);
void PCHUIP(CheckEnv& env);

}  // namespace chk
