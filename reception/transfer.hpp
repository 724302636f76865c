// reception/transfer.hpp: the summary work table `LDAT` of a receive, the transfer of an accepted
// receive into the year register (`VED`, or `PAR` for paraclinic receives) and the receive log
// `HDR`.
//
// The transfer replaces the MO's month of the receive's kind of care and is safe between
// workstations and across a crash:
//   - it is serialised by the file lock of `HDR` (no register row), taken with the lock wait and
//     held until the log row is written (`PWRHDR`), or released on failure; the system frees it
//     when the process dies;
//   - nothing is flagged before every row to load is built and checked against the register's
//     fields and a journal next to the register ("VED2025.JNL": the row count before the appends
//     and the rows to flag) is on disk;
//   - the commit point is the journal's done mark after the register's commit. An unmarked journal
//     is rolled back (the flagged rows recalled, the appended rows flagged) by `recoverYearRegister`,
//     which runs under the same lock before every transfer and at each open of a year register,
//     and rebuilds an index that fails its check; so after a crash the month is either the old rows
//     as they were or exactly the new rows;
//   - a failed append rolls back, says "  Ошибка записи в VED2025.DBF. Повторите прием !", writes
//     no log row and moves no file.
// A row locked by another user makes the transfer wait (the lock wait: tones, the note, 5 seconds
// or a key; batch runs: one console line, no window) and try the same row again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rc {

// Flags set when a summary row received an additional-tariff sum (read by the protocol tables).
extern bool LSUM_DOP, LTAR1_S, LTAR2_S;

// Creates "LOADDAT" in `CPATHTMP` (the register's fields, `SMO_NAME` C 30, and `P_OTK` N 1 for
// `VED`) and its orders for the kind of care `NVID`, opened exclusively as `LDAT`; the current
// work area stays selected. The register of the kind must be open. False after the creation
// message when it cannot be made (another run holds it).
bool PCRLDAT();
// Adds the current `SRC` record into the row of its group key in `LDAT` (a new row gets the key
// fields, the insurer's name and its financing codes); leaves `LDAT` on its first order. `SRC`
// must have its sums-phase orders (SRC4, SRC1), `LPU` stand on the MO and `DOC` be open.
void PWRLDAT();

// Transferred totals {paid sum, 0, paid sum with extras}.
struct TransferTotals {
  double paid = 0;
  double single = 0;
  double withExtras = 0;
};

// Replaces the MO's month in the register of the kind; nothing on failure (reported, the register
// as it was). `HDR` stays locked for `PWRHDR` after a success.
std::optional<TransferTotals> FPRIEMDATA(int kindOfFile, int insurer);
// Appends the log row (work copy date and size, count, totals), releases the transfer's lock and
// moves the work copies to the export directory when it is not the program's directory: the file
// and its companion together or not at all. False when the row or an export copy failed.
bool PWRHDR(const std::string& path, int count, const TransferTotals& totals);

// Rolls back an unfinished transfer of the register open under `alias` and rebuilds a damaged
// index, under the transfer lock (waits for a live transfer to end). `HDR` must be open.
void recoverYearRegister(std::string_view alias);

// An observer of the transfer's steps ("journal", "flag", "append", "commit", "done"), for the
// crash tests; none by default.
void setTransferObserver(void (*observer)(const char* step));

// The lock wait of a row another user holds.
void lockWait();

// Inter-territorial hooks: a second write after a passed file (true, nothing written), the
// territory check and the table-list swap back (nothing).
bool FWRLDAT2(const std::string& month, const std::string& path);
void CHOKATO_OMS();
void CLOSEEX();

}  // namespace rc
