// recvcore/period.hpp: the period table of a receive: every month a received record's case may
// end in, with the kind of submission and the restrictions of each earlier month.
//
// `FPERIOD2` builds the table once per receive from the receive state (the earlier-period lists
// `APR_NOV2`, `APR_NOV3`, `APR_NOV0`, the receive month, the working month, the kind of care, the
// flags of the file) and the MO on which `LPU` stands. Rows come in this order: resubmissions after
// removal over the agreed volume (kind 2) and after a repeated control (kind 3), then admitted late
// submissions (kind 0), then corrections (kind 1, every earlier month of the working year), and the
// receive month itself last. The late submissions that the fund admits for particular MOs and
// months are reference data, the table `LATEADM` (data/README.md describes its layout): the
// months admitted for the receive month, the kind of care and the MO are added to `APR_NOV0`.
//
// `periodProtocolLines` gives the lines of the acceptance protocol that tell which earlier months
// the MO may submit and which it did.
#pragma once

#include <string>
#include <vector>

namespace rc {

struct PeriodRow {
  std::string month;      // YYYYMM
  bool used = false;      // a record of the month was found (the receive month: always)
  int kind = 0;           // 0 late submission, 1 correction, 2 resubmission after removal over
                          // the agreed volume, 3 resubmission after a repeated control
  int uslOk = 0;          // the only USL_OK allowed (0 any)
  int vidpom = 0;         // the only VIDPOM allowed (0 any)
  int overBase = 9;       // 9 any, 0 OVER_BASE must be 0, 1 must not be 0
  std::string ruleMonth;  // the month whose rules apply ("" the row's own)
  int last = 0;
  friend bool operator==(const PeriodRow&, const PeriodRow&) = default;
};

// The period table of the receive (see above). `fileKind` is the kind of file (1 the MO's own
// records, 2 its executors'); the table is the same for both.
std::vector<PeriodRow> FPERIOD2(int fileKind = 1);

// The protocol's period lines for the rows other than the last (the receive month): per kind 0 to
// 3 present, its heading and, for late submissions and corrections, the admissible months and the
// months actually submitted. Months are written by name, with "," + the year when it is not the
// working year, joined by "; ".
std::vector<std::string> periodProtocolLines(const std::vector<PeriodRow>& rows);

}  // namespace rc
