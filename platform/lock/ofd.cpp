// platform/lock/ofd.cpp: OFD lock calls and the held-range bookkeeping of one descriptor.
#include "platform/lock/ofd.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/error.hpp"

namespace plat::lock {

namespace {

// `err` is a copy of errno made at the failed call, so nothing called while the error is built can
// change the code it reports.
[[noreturn]] void fail(const char* op, int err) {
  ErrorInfo i;
  i.genCode = EG_LOCK;
  i.osCode = dosCodeFromErrno(err);
  i.subsystem = "DBFNTX";
  i.description = std::string("lock error: ") + std::strerror(err);
  i.operation = op;
  throw Error(std::move(i));
}

// A zero `l_len` means "to the end of the file and beyond" to fcntl, which is why `tryLock` and
// `unlock` return early on an empty range.
struct flock makeLock(short type, uint64_t start, uint64_t len) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(len);
  fl.l_pid = 0;  // required for OFD locks
  return fl;
}

// Kernel state of one place: 0 none, 1 read, 2 write.
int stateAt(const std::vector<Range>& rs, uint64_t a, uint64_t b) {
  // Testing for containment is enough because `apply` cuts at every range end: a segment lies
  // wholly inside a range or wholly outside it. Where ranges overlap, the strongest kind wins.
  int s = 0;
  for (const Range& r : rs)
    if (r.start <= a && b <= r.start + r.len) s = std::max(s, r.write ? 2 : 1);
  return s;
}

bool setState(int fd, uint64_t a, uint64_t b, int state) {
  if (state == 0) {
    unlock(fd, a, b - a);
    return true;
  }
  // Setting a lock over one this description already holds replaces its kind, so the same call
  // serves upgrades and downgrades.
  return tryLock(fd, a, b - a, state == 2);
}

}  // namespace

bool tryLock(int fd, uint64_t start, uint64_t len, bool write) {
  if (len == 0) return true;
  struct flock fl = makeLock(write ? F_WRLCK : F_RDLCK, start, len);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    fail("tryLock", errno);
  }
}

void unlock(int fd, uint64_t start, uint64_t len) {
  if (len == 0) return;
  struct flock fl = makeLock(F_UNLCK, start, len);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return;
    if (errno == EINTR) continue;
    fail("unlock", errno);
  }
}

bool lockedByOther(int fd, uint64_t start, uint64_t len, bool write) {
  struct flock fl = makeLock(write ? F_WRLCK : F_RDLCK, start, len);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) fail("lockedByOther", errno);
  // F_OFD_GETLK overwrites `fl` with a conflicting lock, or sets only its type to F_UNLCK when
  // there is none.
  return fl.l_type != F_UNLCK;
}

HeldLocks::HeldLocks(HeldLocks&& o) noexcept : fd_(o.fd_), held_(std::move(o.held_)) {
  o.fd_ = -1;
  o.held_.clear();
}

HeldLocks& HeldLocks::operator=(HeldLocks&& o) noexcept {
  if (this != &o) {
    // The ranges listed here before are dropped without a system call, so they must be released,
    // or their descriptor closed, before the assignment.
    fd_ = o.fd_;
    held_ = std::move(o.held_);
    o.fd_ = -1;
    o.held_.clear();
  }
  return *this;
}

void HeldLocks::setFd(int fd) {
  fd_ = fd;
  held_.clear();
}

// Example: with write [100, 200) and read [150, 151) held, releasing the first cuts at 100, 150,
// 151 and 200. The outer segments go from 2 to 0 and are unlocked; the middle one goes from 2 to 1
// and is downgraded.
bool HeldLocks::apply(const std::vector<Range>& before, const std::vector<Range>& after,
                      uint64_t lo, uint64_t hi) {
  // Elementary segments of [lo, hi) between the ends of every range.
  std::vector<uint64_t> cuts{lo, hi};
  auto addCuts = [&](const std::vector<Range>& rs) {
    for (const Range& r : rs) {
      if (r.start > lo && r.start < hi) cuts.push_back(r.start);
      uint64_t e = r.start + r.len;
      if (e > lo && e < hi) cuts.push_back(e);
    }
  };
  addCuts(before);
  addCuts(after);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

  struct Change {
    uint64_t a, b;
    int from, to;
  };
  std::vector<Change> changes;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    uint64_t a = cuts[i], b = cuts[i + 1];
    int from = stateAt(before, a, b), to = stateAt(after, a, b);
    if (from == to) continue;
    // Neighbouring segments with the same transition become one change, so a cut that makes no
    // difference costs no extra system call.
    if (!changes.empty() && changes.back().b == a && changes.back().from == from &&
        changes.back().to == to)
      changes.back().b = b;
    else
      changes.push_back({a, b, from, to});
  }
  // Increases may fail: do them first and undo them on a conflict; decreases never fail.
  std::vector<const Change*> done;
  for (const Change& c : changes) {
    if (c.to < c.from) continue;
    if (!setState(fd_, c.a, c.b, c.to)) {
      // Undoing only lowers a state, so it cannot meet a conflict.
      for (const Change* d : done) setState(fd_, d->a, d->b, d->from);
      return false;
    }
    // The pointers stay valid because `changes` no longer grows.
    done.push_back(&c);
  }
  // Nothing is given up until every increase has succeeded; a lock dropped earlier could be taken
  // by another open before an undo got it back.
  for (const Change& c : changes)
    if (c.to < c.from) setState(fd_, c.a, c.b, c.to);
  return true;
}

bool HeldLocks::take(uint64_t start, uint64_t len, bool write) {
  if (len == 0) return true;
  // A range is held once: taking it again is a no-op, or an upgrade of its kind.
  auto same = std::find_if(held_.begin(), held_.end(),
                           [&](const Range& r) { return r.start == start && r.len == len; });
  if (same != held_.end() && (same->write || !write)) return true;
  std::vector<Range> after = held_;
  if (same != held_.end())
    after[size_t(same - held_.begin())].write = true;
  else
    after.push_back({start, len, write});
  if (!covers(start, len, write) && !apply(held_, after, start, start + len)) return false;
  // The list changes only after the kernel has agreed, so a conflict or an exception leaves it as
  // it was.
  held_ = std::move(after);
  return true;
}

bool HeldLocks::release(uint64_t start, uint64_t len) {
  auto it = std::find_if(held_.begin(), held_.end(),
                         [&](const Range& r) { return r.start == start && r.len == len; });
  if (it == held_.end()) return false;
  std::vector<Range> after = held_;
  after.erase(after.begin() + (it - held_.begin()));
  // The result can be ignored: removing a range never raises a state, and only an increase can
  // return false.
  apply(held_, after, start, start + len);
  held_ = std::move(after);
  return true;
}

void HeldLocks::releaseWithin(uint64_t start, uint64_t len) {
  std::vector<Range> after;
  for (const Range& r : held_)
    if (!(r.start >= start && r.start + r.len <= start + len)) after.push_back(r);
  // A range that only partly overlaps the span is kept whole: for [100, 150), an entry [140, 160)
  // stays.
  if (after.size() == held_.size()) return;
  apply(held_, after, start, start + len);
  held_ = std::move(after);
}

void HeldLocks::releaseAllExcept(const std::vector<Range>& keep) {
  if (held_.empty()) return;
  std::vector<Range> after;
  // Equality includes the kind, so a read entry in `keep` does not preserve a write range at the
  // same place.
  for (const Range& r : held_)
    if (std::find(keep.begin(), keep.end(), r) != keep.end()) after.push_back(r);
  if (after.size() == held_.size()) return;
  // One span around all held ranges lets a single `apply` handle every dropped one.
  uint64_t lo = UINT64_MAX, hi = 0;
  for (const Range& r : held_) {
    lo = std::min(lo, r.start);
    hi = std::max(hi, r.start + r.len);
  }
  apply(held_, after, lo, hi);
  held_ = std::move(after);
}

void HeldLocks::releaseAll() { releaseAllExcept({}); }

bool HeldLocks::holds(uint64_t start, uint64_t len, bool write) const {
  for (const Range& r : held_)
    if (r.start == start && r.len == len && (r.write || !write)) return true;
  return false;
}

bool HeldLocks::covers(uint64_t start, uint64_t len, bool write) const {
  if (len == 0) return true;
  // Walk forward from start, extending over held ranges of a sufficient kind.
  uint64_t pos = start, end = start + len;
  // The list is unsorted, so it is swept until a pass gains nothing. With [150, 200) listed before
  // [100, 150), a query for [100, 200) reaches 150 in the first pass and 200 in the second.
  bool moved = true;
  while (pos < end && moved) {
    moved = false;
    for (const Range& r : held_) {
      if ((r.write || !write) && r.start <= pos && pos < r.start + r.len) {
        pos = r.start + r.len;
        moved = true;
      }
    }
  }
  return pos >= end;
}

}  // namespace plat::lock
