// checks/workers.hpp: the checks of the tagged fields that say who gave the care and what was used
// (record step 41): the medical workers of the services `MR_USL_N`, the implanted devices
// `MED_DEV`, the drugs and doses of a COVID-19 treatment `LEK_PR` and the missing weight `WEI`.
//
// Each tagged list is read block by block (checks/tags.hpp); the counts of its opening and
// closing tags must agree, and a count that does not agree is reported and never read past the
// text. The checks only add entries to the record's errors. Tags are read through the reference
// tables of the run: V021 (worker specialities), V036 (services that need a device), GMDN
// (device kinds), V032 (treatment schemes), V031 (drug groups), N020 (drugs), UNITS (units), PVLP
// (ways of administration) and DOC (the record's speciality).
#pragma once

#include <string>
#include <string_view>

#include "checks/harness.hpp"

namespace chk {

// The workers of the services (codes 1716-1727, 1792, 1794-1798, 1825, 1995-2004, 2021-2025).
void PCHMR_USL_N(CheckEnv& e, std::string_view month);
// The implanted devices of a high-tech file's record (codes 1800-1805, 1822, 1826).
void PCHMED_DEV(CheckEnv& e, std::string_view month);
// The weight of a COVID-19 hospital case (2149).
void PCHWEI(CheckEnv& e);
// The drugs of a COVID-19 treatment (1806-1814, 1858, 2005, 2147, 2148) and their doses.
void PCHHLEK_PR(CheckEnv& e);
// The dose blocks of one drug block (1815-1821, 2040, 2041).
void PCHLEK_DOSE(CheckEnv& e, std::string_view drugBlock);

// The new period of the weight and drug rules: receive month 202407 on, or 202406 in a correction
// file.
bool newDrugPeriod(const ReceiveContext& rcx);
// Whether the current record is a COVID-19 hospital case, the patient's age taken at `ageDate`;
// `weightRule` takes "{REABIL=1}" as the rehabilitation test before the new period.
bool covidHospitalCase(CheckEnv& e, const plat::Date& ageDate, bool weightRule);

}  // namespace chk
