// platform/lock/ofd.hpp: non-waiting open-file-description byte-range locks and the set of ranges
// one open file description holds.
//
// All locks of the program are Linux OFD locks (fcntl F_OFD_SETLK, l_whence SEEK_SET). They belong
// to the open file description, not to the process: closing another descriptor of the same file
// leaves them alone, two opens of one file in one process conflict exactly as two processes do, and
// they vanish when the process dies. Every call returns at once: a conflict is `false`, never a
// wait; retry policies live above this layer.
//
// The kernel keeps one lock set per description and merges and splits overlapping ranges, so a
// holder cannot simply unlock "what it took" when ranges overlap (unlocking a record inside a held
// file lock would punch a hole into the file lock). `HeldLocks` keeps the list of ranges taken on
// one descriptor and changes the kernel state only where the union of the held ranges changes:
// taking a range already covered by a held range of the same or stronger kind costs no system call,
// releasing a range keeps every part still covered by another held range, and `releaseWithin`
// drops every held range inside a span (unlocking the file lock removes the whole range, the record
// locks inside it included). A failed take leaves the kernel state and the list as they were.
//
// Errors other than a lock conflict (a bad descriptor, no lock memory) raise plat::Error with
// general code EG_LOCK and the DOS code of errno. Objects are not thread-safe.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::lock {

// Takes a read (write == false) or write lock on [start, start + len) of `fd`. Returns false when
// another open file description holds a conflicting lock (EAGAIN / EACCES); throws plat::Error for
// any other failure. Changing the kind of a range this description already holds is allowed (an
// upgrade can fail on conflict; a downgrade always succeeds).
bool tryLock(int fd, uint64_t start, uint64_t len, bool write);
// Releases [start, start + len) of this description's locks on `fd`. Throws plat::Error on failure.
void unlock(int fd, uint64_t start, uint64_t len);
// True when another open file description holds a lock on [start, start + len) that conflicts
// with a lock of the given kind (F_OFD_GETLK). For diagnostics and tests; the answer may be stale.
bool lockedByOther(int fd, uint64_t start, uint64_t len, bool write);

struct Range {
  uint64_t start = 0;
  uint64_t len = 0;
  bool write = false;
  bool operator==(const Range&) const = default;
};

// The ranges one descriptor holds, and the only way its owner takes and releases locks on it.
class HeldLocks {
 public:
  HeldLocks() = default;
  explicit HeldLocks(int fd) : fd_(fd) {}
  HeldLocks(const HeldLocks&) = delete;
  HeldLocks& operator=(const HeldLocks&) = delete;
  HeldLocks(HeldLocks&& o) noexcept;
  HeldLocks& operator=(HeldLocks&& o) noexcept;

  // The descriptor the locks are taken on. Changing it forgets the list (the caller has closed the
  // old descriptor, which dropped its locks).
  void setFd(int fd);
  int fd() const { return fd_; }

  // Takes the range and adds it to the list. A range covered by held ranges of at least the same
  // kind is recorded without a system call; a range already held is held once (taking it again is
  // a no-op, or upgrades it from read to write). False on conflict (nothing changed).
  bool take(uint64_t start, uint64_t len, bool write);
  // Removes the held entry equal to (start, len) (of either kind) and releases the parts of it that
  // no other held range covers; a part covered by a remaining read range is downgraded to read.
  // Returns false when no such entry was held (nothing changes).
  bool release(uint64_t start, uint64_t len);
  // Removes every held range lying inside [start, start + len) and releases what no other held
  // range covers.
  void releaseWithin(uint64_t start, uint64_t len);
  // Removes every held range except those equal to `keep` entries and releases the difference.
  void releaseAllExcept(const std::vector<Range>& keep);
  // Releases everything held (through the kernel) and empties the list.
  void releaseAll();
  // Empties the list without a system call (after the descriptor was closed).
  void forget() { held_.clear(); }

  // True when an entry equal to (start, len) is held (of at least the given kind when write).
  bool holds(uint64_t start, uint64_t len, bool write = false) const;
  // True when the union of held ranges covers [start, start + len) with at least the given kind.
  bool covers(uint64_t start, uint64_t len, bool write) const;
  const std::vector<Range>& ranges() const { return held_; }

 private:
  // Brings the kernel state of [lo, hi) from the union of `before` to the union of `after`; on a
  // conflict undoes what it changed and returns false.
  bool apply(const std::vector<Range>& before, const std::vector<Range>& after, uint64_t lo,
             uint64_t hi);

  int fd_ = -1;
  std::vector<Range> held_;
};

}  // namespace plat::lock
