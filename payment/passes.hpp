// payment/passes.hpp: the register-wide passes over the work copy after the record loop and after
// the record sums, and the texts they share.
//
// The duplicate passes walk the whole work copy in a pass order built in the temporary directory
// (DUBLS.NTX, DUBL.NTX) and find the same insured person treated twice or in overlapping periods:
// `FDUBLSTAC` over hospital beds, day stays, dialysis and dialysis services, `FDUBLDISP` and
// `FDUBLDISP9` over the final records of dispensary and check-up cases. Each finding is numbered and
// listed in the rejected-records list (list 1) with one line per record, and every listed record
// gets a `MEK` row (flag 1 for the hospital pass, 3 for the dispensary passes) whose comment is the
// number, the wording and its line. Records whose `VPOLIC` is 0 are never compared; in receive mode
// "1" records with `DELETED` 5 are left out. A failed list write ends the pass with −1.
//
// The total passes write the case and stay totals (`PSUMZAK`: `SUMZAK`, `SUMGOSP`, the level of
// the case's tariffed bed) and the appeal totals with each visit's share (`PSUMZAK2`: `SUMZAK`,
// `SUMV2`, `SUMP2`, and `TAR1_S2`/`TAR1_T2` when the work copy has them). Shares are computed in
// whole kopecks: every visit gets the same number of kopecks and the leftover goes one kopeck each
// to the first visits in file order, so the shares always add up to the total.
//
// Every pass shows its window (nothing in batch runs), leaves the work copy on its own orders,
// in file order and without a filter.
#pragma once

#include <string>
#include <vector>

#include "checks/harness.hpp"
#include "platform/db/workarea.hpp"

namespace pay {

// The policy text of the current record of `src`: "'" + number + "'" for an all-digit NUMBER,
// else the kind of policy by VPOLIC (0 "БП", 1 "СП", 2 "ВС", 3 "НП", 4 "б/ДПФС", other: none)
// + " '" + series (+ a blank when there is one) + number + "'".
std::string FSNPOLIC(const plat::db::WorkArea& src);

// Duplicate and overlapping stays, dialysis and dialysis services (codes 222, 225, 226, 207):
// the number of findings, −1 when a list write failed.
long FDUBLSTAC(chk::CheckEnv& e);
// Duplicate dispensary and check-up cases of types 1 to 8 (222): the running count of listed
// records, −1 on a failed write.
long FDUBLDISP(chk::CheckEnv& e);
// The same for type 9 or 10 (cases of one stage twice), carrying the running count on.
long FDUBLDISP9(chk::CheckEnv& e, int type, long count);
// Lists the current record of the work copy as a duplicate case (header first when `count` is 0)
// with its `MEK` row 222, flag 3: the count after it, −1 on a failed write.
long FPRNDUBL(chk::CheckEnv& e, long count);

// Case and stay totals of hospital records (polyclinic files: place 6 only).
void PSUMZAK(chk::CheckEnv& e);
// Appeal totals of polyclinic records and the visits' shares.
void PSUMZAK2(chk::CheckEnv& e);

// `n` kopecks shared over `parts` records: each the same whole number of kopecks, the first
// (remainder) one kopeck more; none when there are no parts.
std::vector<long long> shareKopecks(long long n, size_t parts);
// Money as whole kopecks (rounded half away from zero).
long long toKopecks(double money);

}  // namespace pay
