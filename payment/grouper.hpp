// payment/grouper.hpp: the KSG grouper, which derives the clinical-statistical group of one KSG
// bed record of the work copy from the grouping rules held as data.
//
// `FKSG2020` builds every variant of the bed's attributes (services, criteria, fractions, age,
// sex, length of stay, main and secondary diagnoses and complications; a rehabilitation bed
// profile keeps only its own variants), looks each combination up in `KSG_MAP` (order 1, date-valid
// at the date of care; combinations that no key prefix admits are skipped, which keeps the
// candidates and their order), ranks the candidates by the priority rules, the therapeutic-surgical
// pairs of `KSG_SEL` and the case sums they would earn, and returns the winner's group, or −1 with
// the reason in the record's error list (1531, 2104, 2105, 633). A dropped candidate never wins.
// With the winner the record's service list and criteria are rewritten with the deciding entry
// first (with correction lines), and `MYKSG`, `MYKPG` are set. `FKSG_SPC2` tells whether the bed
// profile may carry a group at a stay type (`KSG_SPC`). Every look-up restores the tables' order
// and record.
#pragma once

#include <vector>

#include "checks/harness.hpp"

namespace pay {

int FKSG2020(chk::CheckEnv& e, int stayType);
bool FKSG_SPC2(chk::CheckEnv& e, int ksg, int stayType);

// What the last FKSG2020 call did: the seeks in `KSG_MAP` and the map rows of its candidates in
// the combination order (for the tests and the bench). With the pruning off every combination is
// sought in full, the plain product the pruned search must agree with.
long grouperSeeks();
std::vector<long> grouperCandidates();
void setGrouperPruning(bool on);

}  // namespace pay
