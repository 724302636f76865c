// platform/dbf/table.hpp: an open dBASE III table: open modes, record I/O by number, record and
// file locks, the append protocol, commit.
//
// Open modes are emulated with the open-mode lock byte of the table file (platform/lock/scheme.hpp):
// a shared or shared read-only open holds a read lock on it while open, an exclusive open a write
// lock. An open that conflicts fails with general code EG_OPEN and DOS code 32 (sharing violation),
// retry and default offered, and sets the table's network-error condition. Two opens of one table in
// one process exclude each other exactly as two processes do (the locks belong to the open file
// description). Every descriptor is close-on-exec. A file that fails to open is never written.
//
// Records are numbered from 1. A record is copied from a shared memory map of the file, the very
// pages that every process's writes go to, so other workstations' writes are seen at the next read
// and nothing is cached across reads; the map follows the file as it grows. A read the map cannot
// answer (a file cut short under the open, a record holding a zero byte, a file that cannot be
// mapped) is a pread. An exclusive table read record after record fills a read-ahead buffer instead.
// The record count is cached as `lastRec` and re-read from the header by `refreshLastRec` and before
// every append.
//
// Locks never wait. `lockRecord` releases the table's earlier record and file locks unless asked to
// keep them; taking a record lock inside a held file lock with `keepOthers` costs nothing;
// `unlockAll` releases everything but the open mode. Writing a record of a shared table without
// that record's lock or the file lock is the run-time error "lock required" (EG_UNLOCKED); writing a
// read-only table is EG_READONLY. The first write after the open stamps today's date
// (plat::clock()) into the header.
//
// Append protocol (safe between processes): take the append lock (inside the file-lock range, so a
// file lock held elsewhere blocks appends); re-read the count n; lock record n + 1; write the new
// record and the end marker 0x1A; write the count n + 1 and the date into the header; call the
// caller's hook with the new record number (the index layer inserts the new record's keys there,
// still under the append lock); release the append lock; keep the record lock. A crash between the
// record and the count leaves bytes past the count that the next append overwrites.
//
// Errors are plat::Error with subsystem "DBFNTX" and the table's display name as file name. The
// non-throwing `open` and `tryAppend` report through `lastError()` and `netErr()` instead, so a
// caller can test the network-error condition without an exception escaping past it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/dbf/fields.hpp"
#include "platform/dbf/header.hpp"
#include "platform/text/date.hpp"

namespace plat::dbf {

enum class OpenMode {
  Shared,     // others may open it shared too; writes need locks
  Exclusive,  // no other open; no locks needed; reads buffered
  ReadOnly,   // shared, and writes are refused
};

// Size and modification time of a table file.
struct FileInfo {
  uint64_t size = 0;
  Date date;              // local date of the last modification
  double secondsOfDay = 0;  // local time of day of the last modification
};
FileInfo fileInfo(const std::string& hostPath, std::string_view displayName = {});

class Table {
 public:
  Table();
  Table(Table&&) noexcept;  // the source is left closed and reusable
  Table& operator=(Table&&) noexcept;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  ~Table();  // closes (errors on close are swallowed; call close() to see them)

  // ---- open and close ------------------------------------------------------------------------------

  // Opens `hostPath` in `mode`; `displayName` (CP866, the program's DOS form; the host path when
  // empty) is the name errors carry. Never throws: on failure returns false, leaves the table
  // closed, and describes the failure in lastError(). netErr() is cleared at the start and set
  // when the failure is a sharing conflict (EG_OPEN, DOS code 32, canDefault). A damaged header is
  // EG_CORRUPTION; a missing file EG_OPEN with DOS code 2; an M field EG_UNSUPPORTED.
  bool open(const std::string& hostPath, OpenMode mode, std::string displayName = {});
  // As open, but throws lastError() as plat::Error on failure.
  void openOrThrow(const std::string& hostPath, OpenMode mode, std::string displayName = {});
  // Releases every lock and closes (writes are never held back, so nothing is lost). Throws
  // plat::Error when the system's close fails.
  void close();
  bool isOpen() const;

  // The last failure of open / tryAppend, and whether it was a sharing or lock conflict.
  const ErrorInfo& lastError() const;
  bool netErr() const;
  void clearNetErr();

  // ---- description ---------------------------------------------------------------------------------

  OpenMode mode() const;
  bool shared() const { return mode() != OpenMode::Exclusive; }
  const std::string& hostPath() const;
  const std::string& displayName() const;
  const Structure& fields() const;
  int fieldCount() const;
  const Field& field(int i) const;             // 0-based
  int fieldIndex(std::string_view name) const;  // 0-based, case-insensitive; -1 when absent
  uint32_t recordLength() const;
  uint32_t headerLength() const;
  uint8_t version() const;
  uint8_t codePage() const;
  int fd() const;  // the table's descriptor (for the index layer's diagnostics only)

  // The record count as last read, and re-read from the header (another process may have appended).
  uint32_t lastRec() const;
  uint32_t refreshLastRec();

  FileInfo fileInfo() const;  // size and modification time of the open file

  // ---- records ---------------------------------------------------------------------------------------

  // A live blank record of this table's length.
  std::string blankRecord() const;
  // Reads record `recno` (1..lastRec, refreshing lastRec first when beyond the cached count) into
  // `buf`, resized to the record length. Out of range: EG_BOUND; an I/O error or a short read
  // EG_READ / EG_CORRUPTION.
  void readRecord(uint32_t recno, std::string& buf);
  // Writes `buf` (exactly the record length) as record `recno` (1..lastRec). Shared: needs the
  // record's lock or the file lock ("lock required", EG_UNLOCKED); read-only: EG_READONLY.
  void writeRecord(uint32_t recno, std::string_view buf);
  // True when the record could be written now without the "lock required" error.
  bool canWrite(uint32_t recno) const;

  // ---- locks -----------------------------------------------------------------------------------------

  // Locks record `recno`. Unless `keepOthers`, the table's other record locks and its file lock
  // are released (after the new lock is granted; on failure they stay). Exclusive tables need no
  // locks: always true. Returns false on conflict. A read-only table takes no locks (EG_READONLY,
  // as for lockFile).
  bool lockRecord(uint32_t recno, bool keepOthers = false);
  // Locks the whole table (record range and appends of others); the table's record locks are
  // absorbed into it. False on conflict (nothing changes).
  bool lockFile();
  void unlockRecord(uint32_t recno);
  void unlockFile();  // releases the file lock and every record lock inside it
  void unlockAll();   // every record and file lock; the open mode stays
  bool holdsRecordLock(uint32_t recno) const;  // record lock or file lock
  bool holdsFileLock() const;
  std::vector<uint32_t> lockedRecords() const;

  // ---- append ----------------------------------------------------------------------------------------

  // Called at step 6 of the append, under the append lock, with the new record number and the
  // record as written; it may throw (the append lock is released, the record stays counted).
  using AppendHook = std::function<void(uint32_t recno, std::string_view rec)>;

  // Appends a record by the append protocol: `initial` (exactly the record length), or a blank
  // record when empty. The new record is locked (other locks released unless `keepOthers`; a
  // file lock of this table is kept, as it covers the new record); on a shared table the append
  // lock is held while the hook runs. Returns the new record number, or
  // 0 when the append lock or the new record's lock could not be taken: then lastError() is
  // EG_APPENDLOCK with DOS code 33 (lock violation), retry and default offered, and netErr() is set.
  // netErr() is cleared at the start. I/O errors and a read-only table throw plat::Error.
  uint32_t tryAppend(std::string_view initial = {}, const AppendHook& hook = {},
                     bool keepOthers = false);
  // As tryAppend, but throws lastError() when the lock cannot be taken.
  uint32_t append(std::string_view initial = {}, const AppendHook& hook = {},
                  bool keepOthers = false);

  // ---- durability ------------------------------------------------------------------------------------

  // Writes buffered data and calls fdatasync.
  void commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> p_;
};

}  // namespace plat::dbf
