// recvcore/state.hpp: the state of the receive in progress, read and written by the driver, its
// record steps and every check.
//
// A receive (the driver) sets these at its start and releases them at its end; the checks read
// them through the driver's check environment, which holds these and no second set. `SRC` is the
// work copy of the received file; the record error list `AERR`, the correction text `CERREDIT`
// and the warning text `CERRVARNING` are emptied at the start of every record; each correction or
// warning line begins with `CREDSTR` (carriage return, line feed, 8 blanks).
#pragma once

#include <string>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/date.hpp"

namespace rc {

// Work-area alias of the work copy and of the oncology companion's copy.
inline constexpr const char* kSrcAlias = "SRC";
inline constexpr const char* kXsrcAlias = "XSRC";
// The work copy (the run's work area under `kSrcAlias`); a run-time error when it is not open.
plat::db::WorkArea& SRC();

// One coefficient of a coefficient set (recvcore/moattr.hpp `DEFKOEF16`): the value, the product
// text ("" or the two factors joined by "*"), whether a record of the receive applied it, the
// protocol comment, and the `KOEF` row it came from with the level row's high-tech flag and
// department.
struct KoeffEntry {
  double value = 0;
  std::string product;
  bool used = false;
  std::string comment;
  int id = 0;        // KOEF->ID
  int typ = 0;       // TYP
  int uslOk = 0;     // USL_OK
  int codLpu = 0;    // COD_LPU
  std::string param; // right-trimmed PARAM_EX
  int typ2 = 0;      // TYP2
  std::string lvl;   // sub-level LVL
  int hmp = 0;       // the level row's high-tech flag
  int podr = 0;      // the level row's department
  plat::Date dateBeg, dateEnd;
};
// The coefficients of one rule month (YYYYMM).
struct KoeffSet {
  std::string month;
  std::vector<KoeffEntry> entries;
};

// One entry of a record's error list: {code, detail [, field]}.
struct ErrEntry {
  int code = 0;
  std::string detail;
  std::string field = {};  // "" when the entry names no field
};

extern std::vector<ErrEntry> AERR;  // the record's error list
extern std::string CERREDIT;        // correction lines of the record
extern std::string CERRVARNING;     // warning lines of the record
extern std::string CREDSTR;         // "\r\n" + 8 blanks
extern std::string CMEDUS_IDSRC;    // the record's normalised service list
extern std::string CYEARMONTH;      // receive month YYYYMM ("" outside a receive)
extern int NVID;                    // kind of care: 1 polyclinic, 2 hospital, 3 paraclinic, 4 ambulance
extern plat::Date DDATE_END;        // the record's look-up date, else the last day of the month
extern bool LMTR;                   // inter-territorial road
extern bool LFILE_MO;               // an MO exchange file
extern bool LFILE_KORR;             // an exchange file with no record of PR_NOV 0
// Earlier-period lists: months (texts YYYYMM) of late submissions, resubmissions after removal
// over the agreed volume, resubmissions after a repeated control.
extern std::vector<plat::Value> APR_NOV0, APR_NOV2, APR_NOV3;
extern std::vector<KoeffSet> AKOEFF;  // coefficient sets per rule month, in period-table order

// Every variable above back to its initial value (tests and the end of a receive).
void resetReceiveState();

}  // namespace rc
