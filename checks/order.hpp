// checks/order.hpp: the fixed order of the record steps, the register-wide passes and the sums.
//
// `runRecordSteps` runs steps 1 to 44 for the current record of SRC in the one order the receive
// must keep (later checks read what earlier ones publish, and the order of the entries shows in
// list 1 and in MEK). Each step calls its checks and driver rules by name through the registry
// (checks/harness.hpp) with the arguments the step computes; `orderOfSteps` lists every name the
// order calls, step by step, so the list of steps not built yet comes from one place.
#pragma once

#include <string>
#include <vector>

#include "checks/harness.hpp"

namespace chk {

struct StepName {
  int step;          // 1..44; 45 the register-wide passes, 46 the sums pass
  const char* name;  // the registered name of the check, driver rule or pass
};

inline constexpr int kPassesStep = 45;
inline constexpr int kSumsStep = 46;

const std::vector<StepName>& orderOfSteps();

// Steps 1 to 44 for the current record; false when the tail's list write failed (abandon).
bool runRecordSteps(CheckEnv& env);

// Month helpers of the steps: "YYYYMM" of a date ("" for an empty date).
std::string yearMonth(const plat::Date& d);

}  // namespace chk
