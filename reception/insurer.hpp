// reception/insurer.hpp: the insurer, policy and financing checks of a record.
//
// `FCHCOD_SMO` checks the insurer code's form and its row in `SMO` and hands over to the policy
// checks `PCHECKNUMBER` (policy type, number and series; the unified number through
// checks/policy.hpp); it answers the insurer code that the attachment and financing checks take.
// `CHFINANSPF` checks that a financing contract pays the record (batch runs) and, for a file of
// executors' records, that the chosen insurer pays it. The series table `SNP` is looked up with
// the insurer mapped by the exception list "SNPSMO" (EXCLIST: CODE the insurer, VALUE the insurer
// whose series apply).
#pragma once

#include <optional>
#include <string>

#include "checks/harness.hpp"
#include "platform/core/value.hpp"

namespace rcp {

// The insurer code: a number for a valid COD_SMO, else its right-trimmed text.
plat::Value FCHCOD_SMO(chk::CheckEnv& env, const plat::Date& monthStart,
                       const std::optional<std::string>& mode);
void PCHECKNUMBER(chk::CheckEnv& env, int insurer, const std::optional<std::string>& mode);
void CHFINANSPF(chk::CheckEnv& env, const plat::Value& insurer, const std::string& pension,
                int fileKind, int chosenInsurer, const std::optional<std::string>& mode);

}  // namespace rcp
