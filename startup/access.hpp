// startup/access.hpp: appending and locking rows with retries, opening files with retries, edit
// rights and change stamps.
//
// The shared tables are used by several workstations at once. `ADDREC`, `MYLOCK`, `NETUSE` and
// `NETUSE_R` try their operation ten times without waiting, each failure followed by a tenth of a
// second (or until a key, which is consumed), then ask whether to go on ("~Да|~Нет", Esc = "Нет");
// a batch run answers "Нет" after the tries and writes a console line. `FEDIT`/`FEDIT2` test the
// current operator's right to edit a table (`OPR` `PREDIT` and `EDT`); `PEDITZAP` writes the change
// stamp (`NPPOPER`, `DATEZAP`, `TIMEZAP`, the last three fields) and `FILLALLVAR`/`CHECKALLVAR`
// stamp a row only when one of its data fields changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"

namespace su {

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

// True when the current operator may edit the table of `alias` ("#": the default).
bool FEDIT(std::string_view alias = "#");
// The operator's rights level when the operator may edit that table, else 0.
int FEDIT2(std::string_view alias = "#");

// Writes the change stamp into the current row of `alias` (the caller holds its lock).
void PEDITZAP(std::string_view alias);
// The data fields (1 to field count − 3) of the current row.
std::vector<plat::Value> FILLALLVAR(std::string_view alias);
// Compares the current row with `saved`; writes the stamp at the first difference.
void CHECKALLVAR(std::string_view alias, const std::vector<plat::Value>& saved);

}  // namespace su
