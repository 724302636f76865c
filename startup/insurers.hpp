// startup/insurers.hpp: insurer names, the financing code of a record and the contract search.
//
// A FinancingCode is the paying insurer in 2, "_", the contract's population in 1, "_", the
// covered insurer or kind in 2 ("57_0_99"); "-1" means no contract applies. `GETFINANS` finds the
// working and non-working codes of a record through the insurer's reassignment and population
// rules, caching per insurer and month in the receive's `FinanceCache` (`AFINANS`). Every function
// restores the order and record of `SMO` and `FNS`.
#pragma once

#include <string>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/text/date.hpp"

namespace su {

// {working code, non-working code}.
struct FinancingPair {
  std::string working = "-1";
  std::string nonWorking = "-1";
};

// The contract cache of one receive (`AFINANS`): created empty by each receive.
class FinanceCache {
 public:
  struct Row {
    int insurer = 0;
    FinancingPair codes;
    int month = 0;
  };
  std::vector<Row> rows;
};

// Trimmed insurer name, the code in 2 when `SMO` lacks it; with `uninsuredText`, code 0 gives
// "Незастрахованные".
std::string SEEKSMO(int code, bool uninsuredText = false);
// Display text of a FinancingCode.
std::string SEEKSMOFIN(const std::string& code);
// The contract search: search flag, MO, month of the working year, insurer, kind (1 polyclinic,
// 2 hospital), extra value (optional).
FinancingPair GETFINANS(FinanceCache& cache, bool search, int mo, int month, int insurer, int kind,
                        const plat::Value& extra = {});
// Population attribute of an insurer at a date.
int SEEKSMOHIST(int insurer, plat::Date date, int defaultAttribute, int requested);
// The end of the reassignment chain.
int FSMO_ASSIGN(int insurer, plat::Date date);
// Whether the insurer counts as former for that population.
bool FPRIZN_OLD(int insurer, plat::Date date, int population, int requested);
// Whether the fund finances the MO in the month (of the working year).
bool FINLPU(int mo, int month);
// Whether insurer 3 pays the MO's polyclinic care of the non-working population in the month.
bool FINLPU3(int mo, int month);

}  // namespace su
