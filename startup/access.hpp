// startup/access.hpp: appending and locking rows with retries, opening files with retries, the
// current operator, edit rights and change stamps.
//
// The shared tables are used by several workstations at once. `ADDREC`, `MYLOCK`, `NETUSE` and
// `NETUSE_R` try their operation ten times without waiting, each failure followed by a tenth of a
// second (or until a key, which is consumed), then ask whether to go on ("~Да|~Нет", "Да"
// preselected, Esc = "Нет"); a batch run answers "Нет" after the tries and the question becomes a
// console line. A failure that is not a conflict with another workstation (a missing file, a row
// lock at the end of the table) is not retried.
//
// The current operator is the row of `OPR` that the login locked for the run: it is held in a work
// area of its own (`kOperatorLockAlias`) that nothing else locks or unlocks, so no lock or unlock
// of `OPR` elsewhere can free it. Before a login (and in tools) the current row of `OPR` stands for
// the operator.
//
// `FEDIT`/`FEDIT2` test the operator's right to edit a table (`PREDIT`: 1 every table, 2 and more
// the tables `EDT` lists for that level, 0 nothing). `PEDITZAP` writes the change stamp
// (`NPPOPER`, `DATEZAP`, `TIMEZAP`, the last three fields) into a row the caller holds locked;
// `FILLALLVAR`/`CHECKALLVAR` stamp a row only when one of its data fields (1 to field count − 3)
// changed, compared exactly.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"

namespace su {

// Tries per round of the retry and the pause after each failed try, in seconds.
inline constexpr int kRetryTries = 10;
inline constexpr double kRetryPause = 0.1;

// One try of a retried operation: done, busy (another workstation holds it: try again) or failed
// for another reason (give up at once).
enum class RetryOutcome { Done, Busy, Failed };
// The shared retry (see above): rounds of tries, then `question`; true when a try succeeded.
bool withRetries(const std::function<RetryOutcome()>& attempt, const std::string& question);

// Appends an empty row to the table of `alias`; the new row is locked, the table's other locks
// are released. False when the user gave up (or batch mode after the tries).
bool ADDREC(std::string_view alias);
// "f" locks the whole table, "r" the current row (releasing the table's other locks); any other
// mode ("R" too) returns false without trying.
bool MYLOCK(std::string_view alias, std::string_view mode);
// Opens the file (DOS path) in a new work area of the run's workspace, exclusive or shared, under
// `alias` (default: the file's stem upper-cased).
bool NETUSE(const std::string& file, bool exclusive, std::string_view alias = {});
// Opens the file shared and read-only.
bool NETUSE_R(const std::string& file, std::string_view alias = {});
// The alias NETUSE gives a file: its stem upper-cased ("C:\DAT\Oper.dbf" → "OPER").
std::string defaultAlias(std::string_view file);

// The operators table and the work area that holds the run's operator lock.
inline constexpr std::string_view kOperatorAlias = "OPR";
inline constexpr std::string_view kOperatorLockAlias = "OPRLOCK";
// The current operator's row (the locked one, else the current row of `OPR`); null when none.
plat::db::WorkArea* operatorRow();
// Its `NPP` and `PREDIT` (0 when there is none).
int currentOperatorCode();
int currentOperatorRights();

// Installs ADDREC and MYLOCK as the framework's append and lock of the print-settings rows.
void registerTableAccess();

// True when the current operator may edit the table of `alias` ("#": the current work area).
bool FEDIT(std::string_view alias = "#");
// The operator's rights level when the operator may edit that table, else 0.
int FEDIT2(std::string_view alias = "#");

// Writes the change stamp into the current row of `alias` (the caller holds its lock).
void PEDITZAP(std::string_view alias);
// The data fields (1 to field count − 3) of the current row.
std::vector<plat::Value> FILLALLVAR(std::string_view alias);
// Compares the current row with `saved`; writes the stamp at the first difference. True when it
// stamped.
bool CHECKALLVAR(std::string_view alias, const std::vector<plat::Value>& saved);

}  // namespace su
