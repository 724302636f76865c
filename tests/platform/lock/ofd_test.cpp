// tests/platform/lock/ofd_test.cpp: OFD lock calls and held-range bookkeeping, checked through a
// second open file description of the same file (which conflicts as another process would).
#include "platform/lock/ofd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/error.hpp"
#include "platform/lock/scheme.hpp"

namespace {

namespace ls = plat::lockscheme;
using plat::lock::HeldLocks;

// Checks byte-range locks at two levels: the bare calls on a descriptor, and HeldLocks, which
// lists the ranges taken through one descriptor. The kernel keeps one lock state per byte for an
// open file description and does not count overlapping requests, so the list has to show which
// bytes may be unlocked. Descriptor a_ takes most of the locks, while b_, a separate open of the
// same file, shows what another process would see. The last test compares long random sequences
// with a simple model of the list.
constexpr uint64_t kRec = ls::kRecordBase;
constexpr uint64_t kFile = ls::kFileLockStart;
constexpr uint64_t kFileLen = ls::kFileLockLength;

// Opens one scratch file twice for each test. Separate opens give separate descriptions, whose
// locks conflict; a dup() of a_ would share its locks and hide the conflict.
class OfdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time off each other's file.
    path_ = ::testing::TempDir() + "ofd_" + std::to_string(::getpid()) + ".bin";
    a_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    b_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(a_, 0);
    ASSERT_GE(b_, 0);
  }
  void TearDown() override {
    ::close(a_);
    ::close(b_);
    std::remove(path_.c_str());
  }
  // Whether the other description could take a write lock on one byte now (and gives it back).
  bool freeForOther(uint64_t at, bool write = true) {
    // Probes by really locking through b_ and unlocking again, so it must not be used on a byte
    // that b_ holds: the unlock would drop that lock. With write false it asks whether a read lock
    // would be granted.
    if (!plat::lock::tryLock(b_, at, 1, write)) return false;
    plat::lock::unlock(b_, at, 1);
    return true;
  }
  std::string path_;
  int a_ = -1, b_ = -1;
};

TEST_F(OfdTest, RawCallsConflictBetweenDescriptionsAndNotWithinOne) {
  EXPECT_TRUE(plat::lock::tryLock(a_, kRec + 5, 1, true));
  EXPECT_TRUE(plat::lock::tryLock(a_, kRec + 5, 1, true));  // same description: no conflict
  EXPECT_FALSE(plat::lock::tryLock(b_, kRec + 5, 1, true));
  EXPECT_FALSE(plat::lock::tryLock(b_, kRec + 5, 1, false));
  // Asks on behalf of b_ about a read lock, which a_'s write lock prevents.
  EXPECT_TRUE(plat::lock::lockedByOther(b_, kRec + 5, 1, false));
  EXPECT_TRUE(plat::lock::tryLock(b_, kRec + 6, 1, true));
  plat::lock::unlock(a_, kRec + 5, 1);
  EXPECT_FALSE(plat::lock::lockedByOther(b_, kRec + 5, 1, true));
  // Read locks share.
  EXPECT_TRUE(plat::lock::tryLock(a_, ls::kOpenModeByte, 1, false));
  EXPECT_TRUE(plat::lock::tryLock(b_, ls::kOpenModeByte, 1, false));
  // The read lock of b_ itself is no obstacle; the one held by a_ is.
  EXPECT_FALSE(plat::lock::tryLock(b_, ls::kOpenModeByte, 1, true));  // upgrade refused
}

TEST_F(OfdTest, BadDescriptorIsAnErrorNotAConflict) {
  // False means that someone else holds the range, so a descriptor that is not open must throw
  // instead of looking like a busy lock.
  EXPECT_THROW(plat::lock::tryLock(-1, kRec, 1, true), plat::Error);
  EXPECT_THROW(plat::lock::unlock(12345, kRec, 1), plat::Error);
}

TEST_F(OfdTest, ClosingAnotherDescriptorOfTheFileKeepsTheLock) {
  ASSERT_TRUE(plat::lock::tryLock(a_, kRec + 5, 1, true));
  int c = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(c, 0);
  ::close(c);  // with classic POSIX locks this would drop a_'s lock
  // An OFD lock ends when the last descriptor of its own description is closed, and c came from
  // another open.
  EXPECT_FALSE(freeForOther(kRec + 5));
}

TEST_F(OfdTest, RecordInsideHeldFileLockCostsNothingAndReleasingItKeepsTheFileLock) {
  HeldLocks h(a_);
  ASSERT_TRUE(h.take(kFile, kFileLen, true));
  ASSERT_TRUE(h.take(kRec + 5, 1, true));
  // Record 5 leaves the list, but its byte also lies in the file range and must stay locked in the
  // kernel.
  EXPECT_TRUE(h.release(kRec + 5, 1));
  // The file lock has no hole at record 5.
  EXPECT_FALSE(freeForOther(kRec + 5));
  EXPECT_FALSE(freeForOther(kRec + 6));
  EXPECT_TRUE(h.holds(kFile, kFileLen, true));
}

TEST_F(OfdTest, ReleaseWithinTheFileRangeDropsTheRecordLocksInsideIt) {
  HeldLocks h(a_);
  ASSERT_TRUE(h.take(kRec + 5, 1, true));
  ASSERT_TRUE(h.take(kFile, kFileLen, true));
  ASSERT_TRUE(h.take(ls::kOpenModeByte, 1, false));
  // Both the record and the file range lie inside the span, so one call ends them together.
  h.releaseWithin(kFile, kFileLen);
  EXPECT_TRUE(freeForOther(kRec + 5));
  EXPECT_TRUE(freeForOther(kRec + 100));
  EXPECT_FALSE(freeForOther(ls::kOpenModeByte));  // outside the span: still held
  ASSERT_EQ(h.ranges().size(), 1u);
  EXPECT_EQ(h.ranges()[0].start, ls::kOpenModeByte);
}

TEST_F(OfdTest, ReleasingTheFileLockKeepsASeparatelyHeldRecordWhenAskedExactly) {
  HeldLocks h(a_);
  ASSERT_TRUE(h.take(kFile, kFileLen, true));
  ASSERT_TRUE(h.take(kRec + 7, 1, true));
  // Ends just the listed range with this start and length. Record 7 has its own entry, so the
  // unlocking must go around it, which the probes of records 6 and 8 confirm.
  EXPECT_TRUE(h.release(kFile, kFileLen));
  EXPECT_FALSE(freeForOther(kRec + 7));
  EXPECT_TRUE(freeForOther(kRec + 6));
  EXPECT_TRUE(freeForOther(kRec + 8));
}

TEST_F(OfdTest, FailedTakeChangesNothing) {
  HeldLocks h(a_);
  ASSERT_TRUE(h.take(kRec + 7, 1, true));
  // One byte held elsewhere is enough to refuse the whole file range.
  ASSERT_TRUE(plat::lock::tryLock(b_, kRec + 10, 1, true));
  EXPECT_FALSE(h.take(kFile, kFileLen, true));
  ASSERT_EQ(h.ranges().size(), 1u);
  plat::lock::unlock(b_, kRec + 10, 1);
  // a_ still holds record 7 and nothing else.
  EXPECT_FALSE(freeForOther(kRec + 7));
  // The refused request must leave no part of its range locked, on either side of record 7 or
  // further away.
  EXPECT_TRUE(freeForOther(kRec + 8));
  EXPECT_TRUE(freeForOther(kRec + 6));
  EXPECT_TRUE(freeForOther(kRec + 500));
}

TEST_F(OfdTest, ReleaseAllExceptKeepsExactlyTheNamedRanges) {
  HeldLocks h(a_);
  for (uint64_t n : {3, 4, 5, 9}) ASSERT_TRUE(h.take(kRec + n, 1, true));
  ASSERT_TRUE(h.take(ls::kOpenModeByte, 1, false));
  h.releaseAllExcept({{ls::kOpenModeByte, 1, false}, {kRec + 4, 1, true}});
  struct Case {
    uint64_t at;
    bool free;
  } cases[] = {{kRec + 3, true}, {kRec + 4, false}, {kRec + 5, true}, {kRec + 9, true}};
  // Subtracting kRec makes a failure print the record number, such as 4.
  for (const Case& c : cases) EXPECT_EQ(freeForOther(c.at), c.free) << c.at - kRec;
  // The kept read lock admits other readers but no writer.
  EXPECT_TRUE(freeForOther(ls::kOpenModeByte, false));
  EXPECT_FALSE(freeForOther(ls::kOpenModeByte, true));
  h.releaseAll();
  EXPECT_TRUE(freeForOther(ls::kOpenModeByte, true));
  EXPECT_TRUE(freeForOther(kRec + 4));
  EXPECT_TRUE(h.ranges().empty());
}

TEST_F(OfdTest, ReleasingAWriteRangeOverAReadRangeDowngradesIt) {
  HeldLocks h(a_);
  ASSERT_TRUE(h.take(kRec, 10, false));
  // A write range on bytes 2 to 4 lies inside a read range on bytes 0 to 9. In the kernel the
  // later lock replaces the earlier one on those three bytes.
  ASSERT_TRUE(h.take(kRec + 2, 3, true));
  EXPECT_FALSE(freeForOther(kRec + 3, false));
  // A plain unlock would leave a gap in bytes 2 to 4; the read lock still listed for them has to
  // be put back, as byte 3 shows.
  EXPECT_TRUE(h.release(kRec + 2, 3));
  EXPECT_TRUE(freeForOther(kRec + 3, false));
  EXPECT_FALSE(freeForOther(kRec + 3, true));
}

TEST_F(OfdTest, TakingAHeldRangeTwiceHoldsItOnce) {
  HeldLocks h(a_);
  ASSERT_TRUE(h.take(kRec + 5, 1, true));
  ASSERT_TRUE(h.take(kRec + 5, 1, true));
  EXPECT_EQ(h.ranges().size(), 1u);
  EXPECT_TRUE(h.release(kRec + 5, 1));
  EXPECT_TRUE(freeForOther(kRec + 5));
  // Takes are not counted: the first release ended the range, so this one finds nothing and
  // returns false.
  EXPECT_FALSE(h.release(kRec + 5, 1));
}

TEST_F(OfdTest, ReadLockUpgradesInPlace) {
  HeldLocks h(a_);
  ASSERT_TRUE(h.take(ls::kOpenModeByte, 1, false));
  ASSERT_TRUE(h.take(ls::kOpenModeByte, 1, true));
  EXPECT_EQ(h.ranges().size(), 1u);
  // The existing entry became a write lock; no second entry was added for the same range.
  EXPECT_TRUE(h.ranges()[0].write);
  EXPECT_FALSE(freeForOther(ls::kOpenModeByte, false));
}

TEST_F(OfdTest, CoversFollowsUnions) {
  HeldLocks h(a_);
  ASSERT_TRUE(h.take(kRec, 5, true));
  // Write on bytes 0 to 4 and read on 5 to 9 together cover ten bytes for reading but not for
  // writing. Byte 10 lies past both, so a length of 11 is not covered.
  ASSERT_TRUE(h.take(kRec + 5, 5, false));
  EXPECT_TRUE(h.covers(kRec, 10, false));
  EXPECT_FALSE(h.covers(kRec, 10, true));
  EXPECT_TRUE(h.covers(kRec + 1, 4, true));
  EXPECT_FALSE(h.covers(kRec, 11, false));
}

}  // namespace

namespace {

// Random sequences of takes and releases on one descriptor, checked after every step against a
// model of the held list: the kernel state seen from another description at every byte must be
// the strongest kind of the model's ranges covering it. A third description holds byte 47, so
// takes that reach it must fail and change nothing.
TEST_F(OfdTest, RandomSequencesMatchTheModel) {
  using plat::lock::Range;
  const uint64_t base = kRec + 1000;
  int c = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(c, 0);
  ASSERT_TRUE(plat::lock::tryLock(c, base + 47, 1, true));
  HeldLocks h(a_);
  std::vector<Range> model;
  // The fixed seed repeats the same sequence in each run, so a failing step can be reached again.
  uint32_t seed = 7;
  // A linear congruential generator that relies on unsigned wrap-around. The shift drops the low
  // eight bits, which repeat after short periods.
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 3000; ++step) {
    // Values 0 to 4 take a range, 5 and 6 release one, 7 releases within a span, 8 keeps a subset,
    // and 9 just repeats the checks. While the model is empty, 5 and 6 fall through to
    // releaseWithin.
    uint32_t op = next(10);
    if (op < 5) {
      uint64_t s = base + next(44), len = 1 + next(8);
      bool w = next(2);
      // Expects failure when the range includes byte 47. From start 43 a length of 4 ends at byte
      // 46 and succeeds, while a length of 5 reaches 47 and must fail.
      bool expect = !(s <= base + 47 && base + 47 < s + len);
      auto same = std::find_if(model.begin(), model.end(),
                               [&](const Range& r) { return r.start == s && r.len == len; });
      if (same != model.end() && (same->write || !w)) expect = true;
      ASSERT_EQ(h.take(s, len, w), expect) << "step " << step;
      if (expect) {
        // A repeated range can strengthen its entry but not weaken it: a read request over a held
        // write leaves it a write.
        if (same != model.end()) same->write = same->write || w;
        else model.push_back({s, len, w});
      }
    } else if (op < 7 && !model.empty()) {
      size_t i = next(uint32_t(model.size()));
      ASSERT_TRUE(h.release(model[i].start, model[i].len));
      // Overlapping entries stay in the model, and the byte check below demands that their locks
      // survived this release.
      model.erase(model.begin() + long(i));
    } else if (op < 8) {
      uint64_t s = base + next(44), len = 1 + next(16);
      h.releaseWithin(s, len);
      // An entry goes when both its ends lie inside the span; one that sticks out by a single byte
      // stays whole.
      std::erase_if(model, [&](const Range& r) { return r.start >= s && r.start + r.len <= s + len; });
    } else if (op < 9) {
      std::vector<Range> keep;
      for (const Range& r : model)
        if (next(2)) keep.push_back(r);
      h.releaseAllExcept(keep);
      model = keep;
    }
    ASSERT_EQ(h.ranges().size(), model.size()) << "step " << step;
    // Stops before byte 47, where b_ would see the lock of the third description.
    for (uint64_t x = base; x < base + 47; ++x) {
      int want = 0;
      for (const Range& r : model)
        if (r.start <= x && x < r.start + r.len) want = std::max(want, r.write ? 2 : 1);
      // A read request is blocked by a write lock alone, a write request by either kind. Asking
      // for read first therefore separates 2, a write lock, from 1, a read lock; 0 means free.
      int seen = plat::lock::lockedByOther(b_, x, 1, false)  ? 2
                 : plat::lock::lockedByOther(b_, x, 1, true) ? 1
                                                             : 0;
      ASSERT_EQ(seen, want) << "step " << step << " byte " << x - base;
    }
  }
  ::close(c);
}

}  // namespace
