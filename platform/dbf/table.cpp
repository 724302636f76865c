// platform/dbf/table.cpp: open modes, record I/O, locks, the append protocol and commit of a table.
#include "platform/dbf/table.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/core/clock.hpp"
#include "platform/dbf/filemap.hpp"
#include "platform/dbf/internal.hpp"
#include "platform/lock/ofd.hpp"
#include "platform/lock/scheme.hpp"

namespace plat::dbf {

namespace ls = plat::lockscheme;

namespace {

// The least amount a read-ahead asks for, not a cap: a longer record is read whole, and near the
// last record the request is cut short.
constexpr size_t kReadAhead = 64 * 1024;
// Both modes lock the same byte. Read locks on it coexist, while a write lock conflicts with
// either kind, which is what makes an exclusive open exclusive.
const lock::Range kModeRead{ls::kOpenModeByte, 1, false};
const lock::Range kModeWrite{ls::kOpenModeByte, 1, true};

// One write-locked byte stands for one record: record 7 is the byte at kRecordBase + 7. Records
// start at 1, so the byte at kRecordBase itself belongs to none.
lock::Range recordRange(uint32_t recno) { return {ls::kRecordBase + recno, 1, true}; }

// Converts the modification time to local time. struct tm counts years from 1900 and months from
// 0, hence the added offsets. If localtime_r fails, the date stays default-constructed and
// secondsOfDay stays 0, but the size is still valid.
FileInfo statInfo(const struct stat& st) {
  FileInfo fi;
  fi.size = uint64_t(st.st_size);
  time_t t = st.st_mtim.tv_sec;
  struct tm tm;
  if (localtime_r(&t, &tm)) {
    fi.date = Date::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    // 13:30:15 and half a second gives 46800 + 1800 + 15 + 0.5 = 48615.5.
    fi.secondsOfDay = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec +
                      double(st.st_mtim.tv_nsec) / 1e9;
  }
  return fi;
}

}  // namespace

FileInfo fileInfo(const std::string& hostPath, std::string_view displayName) {
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0) {
    // errno is copied first because building the message may call functions that change it.
    int e = errno;
    throw makeError(EG_OPEN, dosCodeFromErrno(e), displayOr(hostPath, displayName),
                    std::string("open error: ") + std::strerror(e));
  }
  return statInfo(st);
}

struct Table::Impl {
  // -1 means closed; the other methods test this rather than a separate flag. Impl has no
  // destructor of its own, so the descriptor must be closed through Table::close().
  int fd = -1;
  OpenMode mode = OpenMode::Shared;
  std::string hostPath, name;
  Header hdr;
  // Cached record count. Under a shared open it can lag behind the header, because other processes
  // append; under an exclusive open it is relied on without re-reading.
  uint32_t lastRec = 0;
  lock::HeldLocks locks;
  ErrorInfo lastErr;
  bool netErr = false;
  // Set once today's date has been written under this open, so later record writes skip the header
  // write.
  bool stamped = false;
  // Read-ahead of an exclusive table: bytes of the file from raStart.
  std::string ra;
  // Has meaning only while `ra` is not empty.
  uint64_t raStart = 0;
  // Record read last; the read-ahead is filled only when reads go forward record by record, so a
  // seek that lands on one random record reads that record alone.
  uint32_t lastRead = 0;
  // Records are copied from the shared map of the file; pread (and the read-ahead) where it
  // cannot answer.
  detail::FileMap map;

  // Must give the same range that open() locked, since the release methods pass it as the lock to
  // keep.
  lock::Range modeRange() const { return mode == OpenMode::Exclusive ? kModeWrite : kModeRead; }

  // Reads errno itself, so call it straight after the failed system call with nothing in between.
  [[noreturn]] void ioError(int gen, const char* what, bool writing) const {
    int e = errno;
    throw makeError(gen, dosCodeFromErrno(e, writing), name,
                    std::string(what) + ": " + std::strerror(e));
  }

  // recno must be at least 1: 0 would wrap to 4294967295 in the subtraction. The product is taken
  // in 64 bits so that large tables do not overflow. With a header of 97 bytes and records of 20,
  // record 3 starts at 97 + 2 * 20 = 137.
  uint64_t recordPos(uint32_t recno) const {
    return uint64_t(hdr.headerLength) + uint64_t(recno - 1) * hdr.recordLength;
  }

  // Loops because pread may return fewer bytes than asked, and repeats a call interrupted by a
  // signal. End of file before n bytes is reported as damage, not as a short result, so on return
  // dst is completely filled.
  void readAt(char* dst, size_t n, uint64_t at) const {
    size_t got = 0;
    while (got < n) {
      ssize_t r = ::pread(fd, dst + got, n - got, off_t(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) ioError(EG_READ, "read error", false);
      if (r == 0) throw damaged(name, "record beyond the end of the file");
      got += size_t(r);
    }
  }

  void writeAt(const char* src, size_t n, uint64_t at) {
    if (!writeAll(fd, src, n, at)) ioError(EG_WRITE, "write error", true);
    // Keep the read-ahead of an exclusive table in step with what was written.
    if (!ra.empty() && at < raStart + ra.size() && at + n > raStart) {
      // Only the overlap of the write and the buffer is copied. With raStart 1000 and 500 bytes
      // buffered, a write of 100 bytes at 1450 gives a = 1450 and b = 1500: 50 bytes go to buffer
      // offset 450.
      uint64_t a = at > raStart ? at : raStart;
      uint64_t b = at + n < raStart + ra.size() ? at + n : raStart + ra.size();
      std::memcpy(ra.data() + (a - raStart), src + (a - at), size_t(b - a));
    }
  }

  // Reads the four count bytes at offset 4, low byte first, the same bytes tryAppend writes. The
  // result is returned without touching lastRec; callers store it, so a count that fails the check
  // leaves the cached one unchanged.
  uint32_t readCount() {
    unsigned char b[4];
    readAt(reinterpret_cast<char*>(b), 4, 4);
    uint32_t n = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    // The size check costs an fstat, so it is made only when the count differs from the cached
    // one.
    if (n != lastRec) {
      struct stat st;
      if (::fstat(fd, &st) != 0) ioError(EG_READ, "read error", false);
      if (n > kMaxRecords ||
          uint64_t(hdr.headerLength) + uint64_t(n) * hdr.recordLength > uint64_t(st.st_size))
        throw damaged(name, "record count beyond the end of the file");
    }
    return n;
  }

  // The three date bytes sit at offset 1, just before the count. The flag is set after the write,
  // so a stamp that fails is tried again by the next record write.
  void stampHeader() {
    if (stamped) return;
    char d[3];
    writeDateBytes(d, plat::clock().today());
    writeAt(d, 3, 1);
    stamped = true;
  }

  // The test is for coverage, not for an exact range, so a held file lock satisfies it as well as
  // the record's own lock.
  bool holdsRecord(uint32_t recno) const {
    return mode == OpenMode::Exclusive || locks.covers(ls::kRecordBase + recno, 1, true);
  }

  void requireOpen() const {
    if (fd < 0) throw makeError(EG_NOTABLE, 0, name, "table not open");
  }
  // The open check comes first because close() leaves `mode` as it was; a closed table reports
  // EG_NOTABLE whatever its last mode.
  void requireWritable() const {
    requireOpen();
    if (mode == OpenMode::ReadOnly)
      throw makeError(EG_READONLY, 0, name, "table is open read-only");
  }

  // Keeps the open mode and `keep`; releases every other lock of the table.
  void releaseOthers(const lock::Range& keep) { locks.releaseAllExcept({modeRange(), keep}); }
};

Table::Table() : p_(std::make_unique<Impl>()) {}
// The source gets a new Impl because the methods dereference p_ without testing it.
Table::Table(Table&& o) noexcept : p_(std::move(o.p_)) { o.p_ = std::make_unique<Impl>(); }
// The old table is closed explicitly, since dropping its Impl would leave the descriptor open. An
// error from that close is swallowed because nothing may escape a noexcept function.
Table& Table::operator=(Table&& o) noexcept {
  if (this != &o) {
    try {
      if (p_ && p_->fd >= 0) close();
    } catch (...) {
    }
    p_ = std::move(o.p_);
    o.p_ = std::make_unique<Impl>();
  }
  return *this;
}
Table::~Table() {
  try {
    if (p_ && p_->fd >= 0) close();
  } catch (...) {
  }
}

// A table already open is closed first, ignoring close errors. The new descriptor, locks and
// header are built in locals and moved into the Impl once all checks have passed, so a failure at
// any step leaves the table closed.
bool Table::open(const std::string& hostPath, OpenMode mode, std::string displayName) {
  if (p_->fd >= 0) {
    try {
      close();
    } catch (...) {
    }
  }
  Impl& p = *p_;
  p.lastErr = ErrorInfo{};
  p.netErr = false;
  p.hostPath = hostPath;
  p.name = displayOr(hostPath, displayName);
  p.mode = mode;
  p.stamped = false;
  p.ra.clear();
  p.map.reset();
  detail::FileMap::renewGuard();
  try {
    // Shared and exclusive opens both need write access: one for record writes and write locks on
    // records, the other also for its write lock on the mode byte.
    int flags = (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    int fd = ::open(hostPath.c_str(), flags);
    if (fd < 0) {
      int e = errno;
      throw makeError(EG_OPEN, dosCodeFromErrno(e), p.name,
                      std::string("open error: ") + std::strerror(e), true, true);
    }
    FdGuard guard(fd);
    lock::HeldLocks locks(fd);
    lock::Range m = mode == OpenMode::Exclusive ? kModeWrite : kModeRead;
    // The mode lock is taken before the header is read, so the header is not read while another
    // process holds the table exclusively. Code 32 and the default flag set here are what the
    // handler below tests for netErr.
    if (!locks.take(m.start, m.len, m.write))
      throw makeError(EG_OPEN, 32, p.name, "open error: file in use by another process", true,
                      true);
    Header h = readHeaderFd(fd, p.name);
    for (const Field& f : h.fields)
      if (f.type == 'M')
        throw makeError(EG_UNSUPPORTED, 0, p.name,
                        "memo fields not supported (field " + f.name + ")");
    p.hdr = std::move(h);
    p.lastRec = p.hdr.recCount;
    p.locks = std::move(locks);
    // Set last, as a non-negative fd is what marks the table open. Releasing the guard hands the
    // descriptor over to close().
    p.fd = guard.release();
    return true;
  } catch (const Error& e) {
    p.lastErr = e.info();
    // EG_OPEN alone is not enough: a missing file also has that code, but with DOS code 2, and
    // must not look like a sharing conflict.
    p.netErr = e.info().genCode == EG_OPEN && e.info().osCode == 32 && e.info().canDefault;
    p.fd = -1;
    p.locks.setFd(-1);
    return false;
  } catch (const std::exception& e) {
    // Other exceptions, such as a failed allocation, are reported as EG_OPEN with DOS code 0, so
    // netErr stays false.
    p.lastErr = makeError(EG_OPEN, 0, p.name, std::string("open error: ") + e.what()).info();
    p.fd = -1;
    p.locks.setFd(-1);
    return false;
  }
}

void Table::openOrThrow(const std::string& hostPath, OpenMode mode, std::string displayName) {
  if (!open(hostPath, mode, std::move(displayName))) throw Error(p_->lastErr);
}

// The state is marked closed before the system call, so the table counts as closed even when this
// throws, and a second call returns at once. EINTR is not an error here: on Linux the descriptor
// is already gone, and a retry could close one that another thread just opened.
void Table::close() {
  Impl& p = *p_;
  if (p.fd < 0) return;
  int fd = p.fd;
  p.fd = -1;
  p.locks.forget();
  p.locks.setFd(-1);
  p.ra.clear();
  p.map.reset();
  // Closing the only descriptor of the description drops every lock it holds.
  if (::close(fd) != 0 && errno != EINTR) {
    int e = errno;
    throw makeError(EG_CLOSE, dosCodeFromErrno(e, true), p.name,
                    std::string("close error: ") + std::strerror(e));
  }
}

bool Table::isOpen() const { return p_->fd >= 0; }
const ErrorInfo& Table::lastError() const { return p_->lastErr; }
bool Table::netErr() const { return p_->netErr; }
void Table::clearNetErr() { p_->netErr = false; }

OpenMode Table::mode() const { return p_->mode; }
const std::string& Table::hostPath() const { return p_->hostPath; }
const std::string& Table::displayName() const { return p_->name; }
const Structure& Table::fields() const { return p_->hdr.fields; }
int Table::fieldCount() const { return int(p_->hdr.fields.size()); }
const Field& Table::field(int i) const {
  if (i < 0 || size_t(i) >= p_->hdr.fields.size())
    throw makeError(EG_BOUND, 0, p_->name, "field number out of range");
  return p_->hdr.fields[size_t(i)];
}
int Table::fieldIndex(std::string_view name) const { return findField(p_->hdr.fields, name); }
uint32_t Table::recordLength() const { return p_->hdr.recordLength; }
uint32_t Table::headerLength() const { return p_->hdr.headerLength; }
uint8_t Table::version() const { return p_->hdr.version; }
uint8_t Table::codePage() const { return p_->hdr.codePage; }
int Table::fd() const { return p_->fd; }
uint32_t Table::lastRec() const { return p_->lastRec; }

uint32_t Table::refreshLastRec() {
  p_->requireOpen();
  p_->lastRec = p_->readCount();
  return p_->lastRec;
}

// Asks the descriptor, not the path, so the answer describes the open file even if the path now
// names another one.
FileInfo Table::fileInfo() const {
  p_->requireOpen();
  struct stat st;
  if (::fstat(p_->fd, &st) != 0) p_->ioError(EG_READ, "read error", false);
  return statInfo(st);
}

// The dbf:: prefix is needed: the bare name would find this member function instead of the free
// one.
std::string Table::blankRecord() const { return dbf::blankRecord(int(p_->hdr.recordLength)); }

void Table::readRecord(uint32_t recno, std::string& buf) {
  Impl& p = *p_;
  p.requireOpen();
  if (recno == 0 || recno > p.lastRec) {
    // The header is consulted only for a number beyond the cached count. With lastRec 100 and one
    // record appended elsewhere, asking for 101 re-reads the count and succeeds, while 102 still
    // fails. An exclusive table skips this, as nobody else can append.
    if (recno != 0 && p.mode != OpenMode::Exclusive) p.lastRec = p.readCount();
    if (recno == 0 || recno > p.lastRec)
      throw makeError(EG_BOUND, 0, p.name, "record number out of range",
                      false, false, std::to_string(recno));
  }
  size_t rl = p.hdr.recordLength;
  buf.resize(rl);
  uint64_t at = p.recordPos(recno);
  // Shared tables bypass the read-ahead, because writes by other processes would not reach a
  // private buffer.
  if (p.mode != OpenMode::Exclusive) {
    if (!p.map.read(p.fd, buf.data(), rl, at)) p.readAt(buf.data(), rl, at);
    return;
  }
  // Records come from the shared map of the file: the pages a pass touched stay mapped, so the
  // work copy that the receive reads pass after pass is not copied through the kernel each time.
  // Where the map cannot answer, a table read record after record goes through the read-ahead
  // (kept in step with what is written), a record read alone through pread.
  const bool sequential = recno == p.lastRead + 1;
  // Updated on buffer hits too, so a forward pass still counts as sequential when it leaves the
  // buffer. The initial 0 makes record 1 sequential on a new table.
  p.lastRead = recno;
  // The whole record must lie in the buffer. With 100-byte records, 65536 bytes hold 655 records
  // and 36 bytes of the next; that next one misses, and a refill starts at its first byte.
  if (p.ra.empty() || at < p.raStart || at + rl > p.raStart + p.ra.size()) {
    if (p.map.read(p.fd, buf.data(), rl, at)) return;
    if (!sequential) {
      p.readAt(buf.data(), rl, at);
      return;
    }
    // Fill the read-ahead from this record up to the last record.
    uint64_t end = p.recordPos(p.lastRec) + rl;
    size_t want = rl > kReadAhead ? rl : kReadAhead;
    // Stops at the end of the last record: with three 100-byte records left, 300 bytes are
    // requested. Asking for more could run into the end of the file, which readAt reports as
    // damage.
    if (at + want > end) want = size_t(end - at);
    p.ra.resize(want);
    p.raStart = at;
    try {
      p.readAt(p.ra.data(), want, at);
    } catch (...) {
      // The resize has already made the buffer non-empty, so without this a later read would be
      // served bytes that never came from the file.
      p.ra.clear();
      throw;
    }
  }
  std::memcpy(buf.data(), p.ra.data() + (at - p.raStart), rl);
}

bool Table::canWrite(uint32_t recno) const {
  const Impl& p = *p_;
  if (p.fd < 0 || p.mode == OpenMode::ReadOnly) return false;
  return p.holdsRecord(recno);
}

// Mode, length, range and lock are all checked before the first byte is written, so a refused call
// leaves the file unchanged.
void Table::writeRecord(uint32_t recno, std::string_view buf) {
  Impl& p = *p_;
  p.requireWritable();
  if (buf.size() != p.hdr.recordLength)
    throw makeError(EG_ARG, 0, p.name, "record buffer of the wrong length");
  if (recno == 0 || recno > p.lastRec) {
    if (recno != 0 && p.mode != OpenMode::Exclusive) p.lastRec = p.readCount();
    if (recno == 0 || recno > p.lastRec)
      throw makeError(EG_BOUND, 0, p.name, "record number out of range", false, false,
                      std::to_string(recno));
  }
  if (!p.holdsRecord(recno))
    throw makeError(EG_UNLOCKED, 0, p.name, "lock required", false, false,
                    "record " + std::to_string(recno));
  p.writeAt(buf.data(), buf.size(), p.recordPos(recno));
  p.stampHeader();
}

bool Table::lockRecord(uint32_t recno, bool keepOthers) {
  Impl& p = *p_;
  p.requireWritable();  // a read-only open has nothing to write under a lock
  if (p.mode == OpenMode::Exclusive) return true;
  // Checked against the format's limit, not against lastRec, so a number past the current count
  // can be locked.
  if (recno == 0 || recno > kMaxRecords)
    throw makeError(EG_BOUND, 0, p.name, "record number out of range", false, false,
                    std::to_string(recno));
  lock::Range r = recordRange(recno);
  if (keepOthers) {
    if (p.locks.covers(ls::kFileLockStart, ls::kFileLockLength, true)) return true;
    return p.locks.take(r.start, r.len, r.write);
  }
  // The new lock first (no system call when a held file lock covers it), then the rest goes.
  if (!p.locks.take(r.start, r.len, r.write)) return false;
  // A held file lock goes too: after lockRecord(7) without keepOthers, record 7 and the open mode
  // are what remains locked.
  p.releaseOthers(r);
  return true;
}

bool Table::lockFile() {
  Impl& p = *p_;
  p.requireWritable();
  if (p.mode == OpenMode::Exclusive) return true;
  return p.locks.take(ls::kFileLockStart, ls::kFileLockLength, true);
}

void Table::unlockRecord(uint32_t recno) {
  Impl& p = *p_;
  if (p.fd < 0 || p.mode == OpenMode::Exclusive) return;
  p.locks.release(ls::kRecordBase + recno, 1);
}

void Table::unlockFile() {
  Impl& p = *p_;
  if (p.fd < 0 || p.mode == OpenMode::Exclusive) return;
  // Without this test, releaseWithin would also drop record locks that were taken one by one when
  // no file lock is held.
  if (!p.locks.holds(ls::kFileLockStart, ls::kFileLockLength, true)) return;
  p.locks.releaseWithin(ls::kFileLockStart, ls::kFileLockLength);
}

void Table::unlockAll() {
  Impl& p = *p_;
  if (p.fd < 0) return;
  // The mode byte must stay locked, or another process could open the table exclusively while it
  // is still open here.
  p.locks.releaseAllExcept({p.modeRange()});
}

bool Table::holdsRecordLock(uint32_t recno) const {
  return p_->fd >= 0 && p_->holdsRecord(recno);
}

bool Table::holdsFileLock() const {
  const Impl& p = *p_;
  if (p.fd < 0) return false;
  return p.mode == OpenMode::Exclusive ||
         p.locks.holds(ls::kFileLockStart, ls::kFileLockLength, true);
}

// Turns lock ranges back into record numbers: a one-byte range at kRecordBase + 7 yields 7. A file
// lock is not expanded into records, and an exclusive table, which takes no record locks, yields
// an empty list.
std::vector<uint32_t> Table::lockedRecords() const {
  std::vector<uint32_t> out;
  for (const lock::Range& r : p_->locks.ranges())
    if (r.len == 1 && r.start > ls::kRecordBase && r.start - ls::kRecordBase <= kMaxRecords)
      out.push_back(uint32_t(r.start - ls::kRecordBase));
  return out;
}

uint32_t Table::tryAppend(std::string_view initial, const AppendHook& hook, bool keepOthers) {
  Impl& p = *p_;
  p.netErr = false;
  p.requireWritable();
  size_t rl = p.hdr.recordLength;
  if (!initial.empty() && initial.size() != rl)
    throw makeError(EG_ARG, 0, p.name, "record buffer of the wrong length");
  std::string rec = initial.empty() ? blankRecord() : std::string(initial);
  // The marker travels with the record in one writeAt call. It lands where the following record
  // will start, so each append overwrites the previous marker.
  rec += char(kFileEnd);

  // Returns 0 as the failure value, which cannot be mistaken for a record number because those
  // start at 1.
  auto lockFailed = [&](const char* why) -> uint32_t {
    p.lastErr = makeError(EG_APPENDLOCK, 33, p.name, why, true, true, "append").info();
    p.netErr = true;
    return 0;
  };

  bool shared = p.mode != OpenMode::Exclusive;
  // Under its own file lock the table keeps that lock: it covers the new record too.
  bool fileLocked = shared && p.locks.holds(ls::kFileLockStart, ls::kFileLockLength, true);
  // Step 1: the append lock serialises steps 2-6 between processes.
  if (shared && !p.locks.take(ls::kAppendLockByte, 1, true))
    return lockFailed("append lock failed: table locked by another process");
  // Covers the early exits: a count at the limit, a refused record lock, a failed write or a
  // throwing hook. It is off for an exclusive table, which took no append lock.
  struct AppendLockGuard {
    Impl& p;
    bool on;
    ~AppendLockGuard() {
      if (!on) return;
      try {
        p.locks.release(ls::kAppendLockByte, 1);
      } catch (...) {
      }
    }
  } guard{p, shared};

  // Step 2: the count as it is now on disk.
  uint32_t n = shared ? p.readCount() : p.lastRec;
  if (n >= kMaxRecords) throw makeError(EG_LIMIT, 0, p.name, "too many records");
  uint32_t recno = n + 1;
  // Step 3: the new record's lock.
  lock::Range r = recordRange(recno);
  if (shared && !p.locks.take(r.start, r.len, r.write))
    return lockFailed("append failed: new record locked by another process");
  // Step 4: the record and the end marker; step 5: date and count.
  try {
    // The record goes out before the count, so a process that reads the new count finds the record
    // already in the file.
    p.writeAt(rec.data(), rec.size(), p.recordPos(recno));
    char h[7];
    writeDateBytes(h, plat::clock().today());
    // Low byte first: record 1000 is 0x3E8 and gives E8 03 00 00. Date and count are adjacent, so
    // one 7-byte write at offset 1 updates both.
    h[3] = char(recno & 0xFF);
    h[4] = char((recno >> 8) & 0xFF);
    h[5] = char((recno >> 16) & 0xFF);
    h[6] = char((recno >> 24) & 0xFF);
    p.writeAt(h, 7, 1);
  } catch (...) {
    if (shared) p.locks.release(r.start, r.len);
    throw;
  }
  // The date went out with the count, so stampHeader has nothing left to do. lastRec moves only
  // after both writes succeeded.
  p.stamped = true;
  p.lastRec = recno;
  // Step 6: the caller's indexes, still under the append lock.
  if (hook) hook(recno, std::string_view(rec.data(), rl));
  // Step 7: release the append lock, keep the record lock.
  if (shared) {
    // Switched off first so the destructor does not release the lock again. Unlike the guard, this
    // release lets an error reach the caller.
    guard.on = false;
    p.locks.release(ls::kAppendLockByte, 1);
    // With the table's own file lock held this is skipped, since releaseOthers would give that
    // lock up.
    if (!keepOthers && !fileLocked) p.releaseOthers(r);
  }
  return recno;
}

uint32_t Table::append(std::string_view initial, const AppendHook& hook, bool keepOthers) {
  uint32_t r = tryAppend(initial, hook, keepOthers);
  if (r == 0) throw Error(p_->lastErr);
  return r;
}

// Record and header writes went straight to the file, so there is no buffer of the table's own to
// flush; fdatasync asks the system to put them on disk. A read-only table has written nothing and
// returns at once.
void Table::commit() {
  Impl& p = *p_;
  p.requireOpen();
  if (p.mode == OpenMode::ReadOnly) return;
  if (::fdatasync(p.fd) != 0) p.ioError(EG_WRITE, "commit error", true);
}

}  // namespace plat::dbf
