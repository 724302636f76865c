// tests/platform/dbf/table_test.cpp: creating tables, record I/O, open modes, locks and appends
// within one process (two opens of a table exclude each other as two processes would).
#include "platform/dbf/table.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/text/literal.hpp"
#include "testutil.hpp"

namespace {

using namespace plat::text::literals;
using plat::dbf::OpenMode;
using plat::dbf::Table;
using dbftest::rtrimCopy;

// One record of this structure takes 32 bytes: the deletion flag, then 12 + 10 + 8 + 1 for the
// fields. With four descriptors the header is 32 + 4 * 32 + 1 = 161 bytes. The sizes and offsets
// checked in the tests below follow from these two numbers.
plat::dbf::Structure sampleFields() {
  return {{"NAME", 'C', 12, 0}, {"SUM", 'N', 10, 2}, {"D", 'D', 8, 0}, {"OK", 'L', 1, 0}};
}

class TableTest : public ::testing::Test {
 protected:
  // The fake clock has to be installed before the table is created, because create stamps the
  // current date into the header and the header test expects 15 May 2025 there.
  void SetUp() override {
    plat::setClock(&clock_);
    path_ = dir_.file("T.DBF");
    plat::dbf::create(path_, sampleFields(), "C:\\DATA\\T.DBF");
  }
  // The clock is a member of the fixture and dies with it, so the global pointer is reset first;
  // otherwise it would dangle between tests.
  void TearDown() override { plat::setClock(nullptr); }
  // Opens the fixture's table or throws, so a test that expects success needs no check of its own.
  // The short name passed here is the one that error reports give back as fileName.
  Table openT(OpenMode m) {
    Table t;
    t.openOrThrow(path_, m, "T.DBF");
    return t;
  }
  // Appends n rows whose NAME is "R<k>" (shared tables lock each new row).
  void fill(Table& t, int n) {
    // Counting from 1 makes k equal the record number when the table starts empty, so record 2
    // holds "R2" and 2 * 1.5 = 3.0.
    for (int k = 1; k <= n; ++k) {
      std::string rec = t.blankRecord();
      plat::dbf::putText(t.field(0), rec, "R" + std::to_string(k));
      plat::dbf::putNumber(t.field(1), rec, k * 1.5);
      // A failed assertion leaves only this helper, not the calling test, and skips the unlock
      // below.
      ASSERT_NE(t.append(rec), 0u);
    }
    // The last appended row is still locked at this point in a shared table. Dropping it lets the
    // tests start their lock checks with nothing held.
    t.unlockAll();
  }
  dbftest::ScratchDir dir_;
  plat::FakeClock clock_{plat::Date::fromYmd(2025, 5, 15)};
  std::string path_;
};

TEST_F(TableTest, CreateWritesTheDocumentedHeader) {
  std::string b = dbftest::readFile(path_);
  // 32 bytes of fixed header, four descriptors of 32, the 0x0D terminator and the 0x1A end mark
  // make 162 bytes for a table without rows.
  ASSERT_EQ(b.size(), 32u + 32 * 4 + 1 + 1);
  EXPECT_EQ(uint8_t(b[0]), 0x03);
  // The year is stored as an offset from 1900: 2025 - 1900 = 125.
  EXPECT_EQ(uint8_t(b[1]), 125);
  EXPECT_EQ(uint8_t(b[2]), 5);
  EXPECT_EQ(uint8_t(b[3]), 15);
  EXPECT_EQ(b.substr(4, 4), std::string(4, '\0'));
  // Two-byte numbers are stored low byte first. The header length of 161 includes the terminator
  // but not the end mark.
  EXPECT_EQ(uint8_t(b[8]) | uint8_t(b[9]) << 8, 161);
  EXPECT_EQ(uint8_t(b[10]) | uint8_t(b[11]) << 8, 32);
  EXPECT_EQ(b.substr(12, 17), std::string(17, '\0'));
  EXPECT_EQ(uint8_t(b[29]), 0x65);
  // Displacements start at 1 because byte 0 of a record is the deletion flag. Each next one adds
  // the width before it: 1 + 12 = 13, 13 + 10 = 23, 23 + 8 = 31.
  struct Desc {
    const char* name;
    char type;
    int disp, width, dec;
  } want[] = {{"NAME", 'C', 1, 12, 0}, {"SUM", 'N', 13, 10, 2}, {"D", 'D', 23, 8, 0},
              {"OK", 'L', 31, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    std::string d = b.substr(32 + 32 * i, 32);
    std::string name(want[i].name);
    // The name occupies 11 bytes and is filled up with zeros, so "SUM" is followed by eight of
    // them.
    EXPECT_EQ(d.substr(0, 11), name + std::string(11 - name.size(), '\0'));
    EXPECT_EQ(d[11], want[i].type);
    EXPECT_EQ(uint8_t(d[12]) | uint8_t(d[13]) << 8, want[i].disp);
    EXPECT_EQ(uint8_t(d[16]), want[i].width);
    EXPECT_EQ(uint8_t(d[17]), want[i].dec);
    EXPECT_EQ(d.substr(18), std::string(14, '\0'));
  }
  EXPECT_EQ(uint8_t(b[160]), 0x0D);
  EXPECT_EQ(uint8_t(b[161]), 0x1A);
  EXPECT_EQ(plat::dbf::readStructure(path_), plat::dbf::Structure(sampleFields()));
}

TEST_F(TableTest, AppendWriteAndReadBackAcrossReopen) {
  {
    // This table lives in its own block so that it is closed before the exclusive open below,
    // which would be refused while a shared open exists.
    Table t = openT(OpenMode::Shared);
    EXPECT_EQ(t.lastRec(), 0u);
    fill(t, 3);
    EXPECT_EQ(t.lastRec(), 3u);
    std::string rec;
    t.readRecord(2, rec);
    // fill has released its locks, and a shared table refuses a write to a record that is not
    // locked.
    ASSERT_TRUE(t.lockRecord(2));
    plat::dbf::putText(t.field(0), rec, "Ёж"_cp);
    plat::dbf::setDeleted(rec, true);
    t.writeRecord(2, rec);
    t.commit();
  }
  Table t = openT(OpenMode::Exclusive);
  EXPECT_EQ(t.lastRec(), 3u);
  std::string rec;
  t.readRecord(2, rec);
  EXPECT_TRUE(plat::dbf::isDeleted(rec));
  // The two letters take one byte each in the code page, so ten spaces fill the 12-byte field.
  EXPECT_EQ(plat::dbf::getText(t.field(0), rec), std::string("Ёж"_cp) + std::string(10, ' '));
  // Only the name and the deletion flag were changed; SUM keeps the 2 * 1.5 that fill stored.
  EXPECT_DOUBLE_EQ(plat::dbf::getNumber(t.field(1), rec), 3.0);
  t.readRecord(3, rec);
  EXPECT_FALSE(plat::dbf::isDeleted(rec));
  EXPECT_EQ(rtrimCopy(plat::dbf::getText(t.field(0), rec)), "R3");
  std::string b = dbftest::readFile(path_);
  // 161 + 3 * 32 + 1 = 258: there is one end mark after the last row, so appending has overwritten
  // the earlier mark instead of leaving it between rows.
  EXPECT_EQ(b.size(), 161u + 3 * 32 + 1);
  EXPECT_EQ(uint8_t(b.back()), 0x1A);
  // Valid record numbers run from 1 to lastRec, so with three rows both 0 and 4 are refused.
  EXPECT_THROW(t.readRecord(0, rec), plat::Error);
  EXPECT_THROW(t.readRecord(4, rec), plat::Error);
}

TEST_F(TableTest, ExclusiveReadAheadSeesItsOwnWrites) {
  Table t = openT(OpenMode::Exclusive);
  fill(t, 50);
  std::string rec;
  t.readRecord(1, rec);  // fills the read-ahead
  t.readRecord(20, rec);
  plat::dbf::putText(t.field(0), rec, "CHANGED");
  // Record 20 may already lie in the read-ahead. The write has to reach that copy too or discard
  // it, or the next read would return the old name.
  t.writeRecord(20, rec);
  std::string again;
  t.readRecord(20, again);
  EXPECT_EQ(again, rec);
  // An append without a record writes a blank row. Reading it back at once checks that the
  // read-ahead does not hide a row added after it was filled.
  uint32_t n = t.append();
  t.readRecord(n, again);
  EXPECT_EQ(again, t.blankRecord());
}

// Records holding a zero byte are not trusted from the map (a page cut off the file reads as
// zeros), so an exclusive table read record after record goes through its read-ahead: it still
// reads every record as written, its own later writes included.
TEST_F(TableTest, ExclusiveReadsOfRecordsWithZeroBytesSeeTheirOwnWrites) {
  Table t = openT(OpenMode::Exclusive);
  fill(t, 50);
  // One slot more than there are rows, so that the index is the record number; slot 0 stays
  // unused.
  std::vector<std::string> want(51);
  for (uint32_t r = 1; r <= 50; ++r) {
    t.readRecord(r, want[r]);
    // Byte 0 is the deletion flag, so this puts the zero into the first byte of NAME and leaves
    // the record's status alone.
    want[r][1] = '\0';
    t.writeRecord(r, want[r]);
  }
  std::string rec;
  for (uint32_t r = 1; r <= 50; ++r) {
    t.readRecord(r, rec);
    ASSERT_EQ(rec, want[r]) << r;
    if (r == 10) {  // a write ahead of the reads, into what the read-ahead holds
      // Byte 2 is changed and the zero in byte 1 stays, so record 20 still takes the read-ahead
      // path. The loop reaches it ten reads later and would fail on a stale copy.
      want[20][2] = 'X';
      t.writeRecord(20, want[20]);
    }
  }
  t.readRecord(7, rec);  // a record read alone
  EXPECT_EQ(rec, want[7]);
}

TEST_F(TableTest, SharedWritesNeedTheRecordOrTheFileLock) {
  Table t = openT(OpenMode::Shared);
  fill(t, 3);
  std::string rec;
  t.readRecord(1, rec);
  // The error is caught by hand rather than with EXPECT_THROW because its code, description and
  // file name are checked as well.
  try {
    t.writeRecord(1, rec);
    FAIL() << "written without a lock";
  } catch (const plat::Error& e) {
    EXPECT_EQ(e.info().genCode, plat::EG_UNLOCKED);
    EXPECT_EQ(e.info().description, "lock required");
    EXPECT_EQ(e.info().fileName, "T.DBF");
  }
  // canWrite answers the same question without throwing, so a caller can ask before it changes
  // anything.
  EXPECT_FALSE(t.canWrite(1));
  ASSERT_TRUE(t.lockRecord(1));
  t.writeRecord(1, rec);
  EXPECT_THROW(t.writeRecord(2, rec), plat::Error);  // only record 1 is locked
  // The file lock covers every row, so records 2 and 3 can be written without locks of their own.
  ASSERT_TRUE(t.lockFile());
  t.writeRecord(2, rec);
  t.writeRecord(3, rec);
  t.unlockAll();
  // Record 3 was writable two lines earlier; after unlockAll the write is refused again, so the
  // permission does not outlast the lock.
  EXPECT_THROW(t.writeRecord(3, rec), plat::Error);

  Table ro = openT(OpenMode::ReadOnly);
  try {
    ro.writeRecord(1, rec);
    FAIL();
  } catch (const plat::Error& e) {
    // No lock is held here either, yet the code is EG_READONLY and not EG_UNLOCKED: the open mode
    // decides before the locks are looked at.
    EXPECT_EQ(e.info().genCode, plat::EG_READONLY);
  }
  EXPECT_THROW(ro.append(), plat::Error);
  EXPECT_THROW(ro.lockRecord(1), plat::Error);
  EXPECT_THROW(ro.lockFile(), plat::Error);
  EXPECT_TRUE(t.lockFile());  // the read-only open holds nothing that is in the way
}

TEST_F(TableTest, ExclusiveTablesNeedNoLocks) {
  Table t = openT(OpenMode::Exclusive);
  fill(t, 2);
  std::string rec;
  t.readRecord(1, rec);
  t.writeRecord(1, rec);
  // No lock was requested. An exclusive table reports its records as locked because no other open
  // can reach them.
  EXPECT_TRUE(t.holdsRecordLock(2));
  EXPECT_TRUE(t.lockFile());
}

TEST_F(TableTest, OpenModesExcludeEachOtherWithinOneProcess) {
  // Shared and read-only opens get along in the pairs listed, while an exclusive open refuses the
  // other side whichever of the two comes first.
  struct Case {
    OpenMode first, second;
    bool ok;
  } cases[] = {
      {OpenMode::Shared, OpenMode::Shared, true},
      {OpenMode::Shared, OpenMode::ReadOnly, true},
      {OpenMode::ReadOnly, OpenMode::Shared, true},
      {OpenMode::Shared, OpenMode::Exclusive, false},
      {OpenMode::ReadOnly, OpenMode::Exclusive, false},
      {OpenMode::Exclusive, OpenMode::Shared, false},
      {OpenMode::Exclusive, OpenMode::ReadOnly, false},
      {OpenMode::Exclusive, OpenMode::Exclusive, false},
  };
  // Both tables are closed at the end of each pass, so no case inherits a holder from the one
  // before.
  for (const Case& c : cases) {
    Table a = openT(c.first);
    Table b;
    // open reports a conflict by returning false and keeping the error in the table; openOrThrow,
    // tried further down, raises it instead.
    bool ok = b.open(path_, c.second, "T.DBF");
    EXPECT_EQ(ok, c.ok) << int(c.first) << " " << int(c.second);
    if (!c.ok) {
      EXPECT_FALSE(b.isOpen());
      // netErr marks the failures caused by another open. The missing file in the next test gives
      // the same EG_OPEN but leaves netErr false, so the general code alone does not tell them
      // apart.
      EXPECT_TRUE(b.netErr());
      EXPECT_EQ(b.lastError().genCode, plat::EG_OPEN);
      EXPECT_EQ(b.lastError().osCode, 32);
      EXPECT_TRUE(b.lastError().canDefault);
      EXPECT_EQ(b.lastError().fileName, "T.DBF");
      try {
        Table c2;
        c2.openOrThrow(path_, c.second, "T.DBF");
        ADD_FAILURE() << "openOrThrow succeeded";
      } catch (const plat::Error& e) {
        EXPECT_EQ(e.info().osCode, 32);
      }
    }
  }
  // After the holder closes, the exclusive open succeeds; a later success clears the condition.
  Table b;
  {
    // b is declared outside this block and outlives a, so the same object goes through the failed
    // open and then the successful one.
    Table a = openT(OpenMode::Shared);
    EXPECT_FALSE(b.open(path_, OpenMode::Exclusive));
    EXPECT_TRUE(b.netErr());
  }
  EXPECT_TRUE(b.open(path_, OpenMode::Exclusive));
  EXPECT_FALSE(b.netErr());
}

TEST_F(TableTest, FailuresOtherThanSharingDoNotSetTheNetworkCondition) {
  Table t;
  // The open still fails and lastError is filled in; only the network condition stays off, and
  // osCode is 2 instead of the 32 of a sharing conflict.
  EXPECT_FALSE(t.open(dir_.file("NONE.DBF"), OpenMode::Shared, "NONE.DBF"));
  EXPECT_FALSE(t.netErr());
  EXPECT_EQ(t.lastError().genCode, plat::EG_OPEN);
  EXPECT_EQ(t.lastError().osCode, 2);
  EXPECT_EQ(t.lastError().fileName, "NONE.DBF");
}

TEST_F(TableTest, RecordLockReleasesEarlierLocksUnlessKept) {
  Table a = openT(OpenMode::Shared);
  fill(a, 10);
  Table b = openT(OpenMode::Shared);
  ASSERT_TRUE(a.lockRecord(1));
  EXPECT_FALSE(b.lockRecord(1));
  // Without the keep argument a new record lock replaces those already held, so a now holds 2 and
  // no longer 1.
  ASSERT_TRUE(a.lockRecord(2));
  EXPECT_TRUE(b.lockRecord(1));  // a's lock on 1 went
  EXPECT_FALSE(b.lockRecord(2));
  b.unlockAll();
  // With keep set to true the lock on 3 is added to the one on 2.
  ASSERT_TRUE(a.lockRecord(3, true));
  EXPECT_EQ(a.lockedRecords(), (std::vector<uint32_t>{2, 3}));
  EXPECT_FALSE(b.lockRecord(2));
  EXPECT_FALSE(b.lockRecord(3));
  // A file lock needs the whole table free, and a still holds records 2 and 3.
  EXPECT_FALSE(b.lockFile());
  // Releases this one record; the lock on 3 is not touched.
  a.unlockRecord(2);
  EXPECT_TRUE(b.lockRecord(2));
  b.unlockAll();
  a.unlockAll();
  EXPECT_TRUE(a.lockedRecords().empty());
  EXPECT_TRUE(b.lockFile());
  EXPECT_FALSE(a.lockRecord(5));
  // The refused attempt must leave no trace in the list, or a would believe it may write record 5.
  EXPECT_TRUE(a.lockedRecords().empty());
  b.unlockFile();
  EXPECT_TRUE(a.lockRecord(5));
}

TEST_F(TableTest, FileLockAbsorbsRecordLocks) {
  Table a = openT(OpenMode::Shared);
  fill(a, 10);
  Table b = openT(OpenMode::Shared);
  ASSERT_TRUE(a.lockRecord(4));
  ASSERT_TRUE(a.lockFile());
  EXPECT_TRUE(a.lockRecord(6, true));  // inside the file lock: nothing to do
  // Record 9 was never locked by name; the file lock answers for it.
  EXPECT_TRUE(a.holdsRecordLock(9));
  EXPECT_FALSE(b.lockRecord(9));
  a.unlockFile();  // the whole range goes, record 4 included
  EXPECT_TRUE(b.lockRecord(4));
  // b keeps its earlier locks while it takes more, so at the end it holds 4, 6 and 9 together,
  // which proves that a has left nothing behind.
  EXPECT_TRUE(b.lockRecord(6, true));
  EXPECT_TRUE(b.lockRecord(9, true));
  b.unlockAll();
  // A record lock without keep, taken while the file lock is held, replaces the file lock.
  ASSERT_TRUE(a.lockFile());
  ASSERT_TRUE(a.lockRecord(7));
  EXPECT_FALSE(a.holdsFileLock());
  EXPECT_FALSE(b.lockRecord(7));
  // Record 8 is free although a held the whole file a moment ago: only record 7 remains locked.
  EXPECT_TRUE(b.lockRecord(8));
}

TEST_F(TableTest, AppendLocksTheNewRowAndRunsTheHookUnderTheAppendLock) {
  Table a = openT(OpenMode::Shared);
  Table b = openT(OpenMode::Shared);
  fill(a, 2);
  // This lock is here to be lost: the append below is called without keepOthers and has to release
  // it.
  ASSERT_TRUE(a.lockRecord(1));
  uint32_t seen = 0;
  // An empty first argument asks for a blank row. The hook receives the number the new row will
  // get and its bytes, and it runs while the append lock is still held.
  uint32_t n = a.append({}, [&](uint32_t recno, std::string_view rec) {
    seen = recno;
    EXPECT_EQ(rec, a.blankRecord());
    // Another open cannot append while the hook runs.
    EXPECT_EQ(b.tryAppend(), 0u);
    EXPECT_TRUE(b.netErr());
    EXPECT_EQ(b.lastError().genCode, plat::EG_APPENDLOCK);
  });
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(seen, 3u);
  EXPECT_EQ(a.lockedRecords(), (std::vector<uint32_t>{3}));  // record 1 released
  // The new row stays locked by the open that appended it, so it can be filled in before others
  // change it.
  EXPECT_FALSE(b.lockRecord(3));
  // b appends now and sees a's row counted.
  EXPECT_EQ(b.append(), 4u);
  EXPECT_FALSE(b.netErr());
  // lastRec is a cached count. b has made the file four rows long, but a goes on saying 3 until it
  // is told to refresh.
  EXPECT_EQ(a.lastRec(), 3u);
  EXPECT_EQ(a.refreshLastRec(), 4u);
  // keepOthers keeps a's lock on 3.
  EXPECT_EQ(a.append({}, {}, true), 5u);
  EXPECT_EQ(a.lockedRecords(), (std::vector<uint32_t>{3, 5}));
}

TEST_F(TableTest, AFileLockElsewhereBlocksAppendsAndNothingIsWritten) {
  Table a = openT(OpenMode::Shared);
  Table b = openT(OpenMode::Shared);
  fill(a, 2);
  ASSERT_TRUE(b.lockFile());
  // Taken after the rows are in, so comparing it later shows that the refused appends changed
  // neither the header nor the data.
  const std::string before = dbftest::readFile(path_);
  // tryAppend returns 0 and leaves the reason in lastError; append, tried below under the same
  // file lock, throws.
  EXPECT_EQ(a.tryAppend(), 0u);
  EXPECT_TRUE(a.netErr());
  EXPECT_EQ(a.lastError().genCode, plat::EG_APPENDLOCK);
  EXPECT_TRUE(a.lastError().canRetry);
  EXPECT_TRUE(a.lastError().canDefault);
  EXPECT_THROW(a.append(), plat::Error);
  EXPECT_EQ(dbftest::readFile(path_), before);
  // The holder of the file lock may append itself and keeps its file lock.
  EXPECT_EQ(b.append(), 3u);
  EXPECT_TRUE(b.holdsFileLock());
  std::string rec;
  b.readRecord(1, rec);
  b.writeRecord(1, rec);
  // Row 3 was appended after the file lock was taken and is covered by it all the same.
  EXPECT_FALSE(a.lockRecord(3));
  b.unlockAll();
  // Besides getting through once the lock is gone, a must take b's new row into account: the
  // number is 4, not 3.
  EXPECT_EQ(a.append(), 4u);
}

TEST_F(TableTest, ReadsBeyondTheCachedCountRefreshIt) {
  Table a = openT(OpenMode::Shared);
  Table b = openT(OpenMode::ReadOnly);
  fill(a, 2);
  // b was opened while the table was empty and has not looked again, so its cached count is still
  // 0.
  EXPECT_EQ(b.lastRec(), 0u);
  std::string rec;
  // Record 2 lies beyond that count. The read looks at the file again before it gives up, and the
  // count becomes 2.
  b.readRecord(2, rec);
  EXPECT_EQ(b.lastRec(), 2u);
  EXPECT_EQ(rtrimCopy(plat::dbf::getText(b.field(0), rec)), "R2");
  // A shared read sees another open's write at once.
  ASSERT_TRUE(a.lockRecord(2));
  plat::dbf::putText(a.field(0), rec, "NEW");
  a.writeRecord(2, rec);
  std::string again;
  b.readRecord(2, again);
  EXPECT_EQ(again, rec);
}

// Another open appends far past what the reader's first reads covered, rewrites rows in place,
// and a foreign program rewrites the whole file: every read gives the bytes on file at that moment.
TEST_F(TableTest, ReadsFollowTheFileAsItGrowsAndIsRewritten) {
  const std::string path = dir_.file("W.DBF");
  plat::dbf::create(path, {{"ID", 'N', 6, 0}, {"PAD", 'C', 250, 0}});
  Table w, r;
  w.openOrThrow(path, OpenMode::Shared);
  r.openOrThrow(path, OpenMode::ReadOnly);
  // Builds a row from its number and a tag alone, so the expected bytes can be made again at any
  // later point instead of being stored.
  auto row = [&](int k, const std::string& tag) {
    std::string rec = w.blankRecord();
    plat::dbf::putNumber(w.field(0), rec, k);
    plat::dbf::putText(w.field(1), rec, tag + std::to_string(k));
    return rec;
  };
  ASSERT_NE(w.append(row(1, "A")), 0u);
  std::string got;
  r.readRecord(1, got);
  EXPECT_EQ(got, row(1, "A"));
  // A row is 1 + 6 + 250 = 257 bytes, so 6000 rows take 1,542,000 bytes.
  const int n = 6000;  // 1.5 MB of rows
  for (int k = 2; k <= n; ++k) ASSERT_NE(w.append(row(k, "A")), 0u);
  w.unlockAll();
  // Steps of 397 sample rows 2, 399, 796 and so on up to 5957. The last row is not hit and is read
  // separately below.
  for (int k = 2; k <= n; k += 397) {
    r.readRecord(uint32_t(k), got);
    ASSERT_EQ(got, row(k, "A")) << "row " << k;
  }
  r.readRecord(uint32_t(n), got);
  EXPECT_EQ(got, row(n, "A"));
  ASSERT_TRUE(w.lockRecord(3));
  w.writeRecord(3, row(3, "B"));
  r.readRecord(3, got);
  EXPECT_EQ(got, row(3, "B"));
  // The same bytes with every row changed, written over the file by another program.
  std::string bytes = dbftest::readFile(path);
  const size_t rl = r.recordLength();
  for (int k = 1; k <= n; ++k) {
    std::string rec = row(k, "C");
    // Row k starts at headerLength + (k - 1) * rl, which for row 2 is 97 + 257 = 354. The header
    // and the end mark stay as they were, so the size and the row count do not change.
    std::copy(rec.begin(), rec.end(), bytes.begin() + long(r.headerLength() + (k - 1) * rl));
  }
  // The file is truncated and written again while both tables have it open. Nothing tells the
  // reader, so it cannot rely on bytes it fetched earlier.
  dbftest::writeFile(path, bytes);
  for (int k : {1, 2, 1000, n}) {
    r.readRecord(uint32_t(k), got);
    EXPECT_EQ(got, row(k, "C")) << "row " << k;
  }
}

TEST_F(TableTest, FirstWriteStampsTodayIntoTheHeader) {
  {
    Table t = openT(OpenMode::Shared);
    fill(t, 1);
  }
  // The clock moves to another day between the two opens, so a new stamp can be told from the one
  // fill left.
  clock_.set(plat::Date::fromYmd(2026, 1, 2), 3600);
  Table t = openT(OpenMode::Shared);
  std::string b = dbftest::readFile(path_);
  EXPECT_EQ(uint8_t(b[1]), 125);  // opening writes nothing
  std::string rec;
  t.readRecord(1, rec);
  ASSERT_TRUE(t.lockRecord(1));
  // The first write through this open brings the header up to date: 2026 - 1900 = 126, then month
  // 1 and day 2.
  t.writeRecord(1, rec);
  b = dbftest::readFile(path_);
  EXPECT_EQ(uint8_t(b[1]), 126);
  EXPECT_EQ(uint8_t(b[2]), 1);
  EXPECT_EQ(uint8_t(b[3]), 2);
}

TEST_F(TableTest, CreateRefusesToTruncateATableInUse) {
  Table t = openT(OpenMode::Shared);
  fill(t, 2);
  const std::string before = dbftest::readFile(path_);
  try {
    plat::dbf::create(path_, {{"X", 'C', 3, 0}}, "T.DBF");
    FAIL();
  } catch (const plat::Error& e) {
    EXPECT_EQ(e.info().genCode, plat::EG_CREATE);
    EXPECT_EQ(e.info().osCode, 32);
  }
  // The refusal has to come before the file is truncated; otherwise the rows of the open table
  // would be gone although create reported an error.
  EXPECT_EQ(dbftest::readFile(path_), before);
  t.close();
  // Once the table is closed the same call replaces the existing file, and the four old fields
  // give way to one.
  plat::dbf::create(path_, {{"X", 'C', 3, 0}});
  EXPECT_EQ(plat::dbf::readStructure(path_).size(), 1u);
}

TEST_F(TableTest, MemoFieldsAreRefusedClearly) {
  try {
    plat::dbf::create(dir_.file("M.DBF"), {{"A", 'C', 3, 0}, {"NOTE", 'M', 10, 0}}, "M.DBF");
    FAIL();
  } catch (const plat::Error& e) {
    EXPECT_EQ(e.info().genCode, plat::EG_UNSUPPORTED);
  }
  // The fields are checked before anything is created, so a refused structure leaves no empty file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.file("M.DBF")));
  // A received table with a memo field: its structure reads, opening it is refused.
  std::string h = plat::dbf::buildHeader({{"A", 'C', 3, 0, 1}, {"NOTE", 'M', 10, 0, 4}}, 0,
                                         plat::Date::fromYmd(2025, 1, 1), 0x83);
  // The header announces no rows, so the end mark follows it directly.
  dbftest::writeFile(dir_.file("R.DBF"), h + "\x1a");
  plat::dbf::Structure s = plat::dbf::readStructure(dir_.file("R.DBF"));
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].type, 'M');
  Table t;
  // Reading the structure succeeded just before, so the refusal is about the memo field and not
  // about a damaged header.
  EXPECT_FALSE(t.open(dir_.file("R.DBF"), OpenMode::Shared));
  EXPECT_EQ(t.lastError().genCode, plat::EG_UNSUPPORTED);
}

TEST_F(TableTest, ReceivedTypesAreKeptAndWideCharactersUseTheExtension) {
  plat::dbf::Structure wide{{"LONGTEXT", 'C', 300, 0}, {"N", 'N', 5, 0}};
  plat::dbf::create(dir_.file("W.DBF"), wide);
  std::string b = dbftest::readFile(dir_.file("W.DBF"));
  // A character width above 255 does not fit into one byte. The low byte goes to the usual place
  // and the high byte into the decimals byte: 300 = 1 * 256 + 44.
  EXPECT_EQ(uint8_t(b[32 + 16]), 300 & 0xFF);
  EXPECT_EQ(uint8_t(b[32 + 17]), 1);
  Table w;
  w.openOrThrow(dir_.file("W.DBF"), OpenMode::Exclusive);
  EXPECT_EQ(w.field(0).width, 300);
  EXPECT_EQ(w.recordLength(), 306u);
  std::string rec = w.blankRecord();
  // This text has 301 characters for a field of 300, so the "y" is the last to fit and the "z" is
  // cut off.
  plat::dbf::putText(w.field(0), rec, std::string(299, 'x') + "yz");
  w.append(rec);
  std::string got;
  w.readRecord(1, got);
  EXPECT_EQ(plat::dbf::getText(w.field(0), got), std::string(299, 'x') + "y");

  // F, I, B, Y, T as another program writes them.
  plat::dbf::Structure other{{"F", 'F', 8, 2}, {"I", 'I', 4, 0}, {"B", 'B', 8, 0},
                             {"Y", 'Y', 8, 4}, {"T", 'T', 8, 0}};
  // The record length is 1 + 8 + 4 + 8 + 8 + 8 = 37, which the row assembled by hand below has to
  // match.
  int len = plat::dbf::layoutFields(other);
  std::string h = plat::dbf::buildHeader(other, 1, plat::Date::fromYmd(2025, 1, 1), 0x30);
  // The pieces with zero bytes are built with an explicit length, since a plain literal would end
  // at its first zero.
  std::string row = " " + std::string("   -1.25") + std::string("\x01\x00\x00\x00", 4) +
                    std::string(8, '\0') + std::string(8, '\0') + std::string(8, '\0');
  ASSERT_EQ(int(row.size()), len);
  dbftest::writeFile(dir_.file("O.DBF"), h + row + "\x1a");
  Table o;
  ASSERT_TRUE(o.open(dir_.file("O.DBF"), OpenMode::ReadOnly)) << o.lastError().description;
  std::string types;
  for (const auto& f : o.fields()) types += f.type;
  EXPECT_EQ(types, "FIBYT");
  EXPECT_EQ(o.version(), 0x30);
  o.readRecord(1, got);
  EXPECT_DOUBLE_EQ(plat::dbf::getValue(o.field(0), got).number(), -1.25);
  EXPECT_EQ(plat::dbf::getValue(o.field(1), got).text(), std::string("\x01\x00\x00\x00", 4));
}

TEST_F(TableTest, FileInfoGivesSizeAndDate) {
  Table t = openT(OpenMode::Shared);
  fill(t, 2);
  plat::dbf::FileInfo fi = t.fileInfo();
  // 161 + 2 * 32 + 1 = 226 bytes, counted on the file itself with header and end mark.
  EXPECT_EQ(fi.size, 161u + 2 * 32 + 1);
  EXPECT_FALSE(fi.date.empty());
  EXPECT_EQ(plat::dbf::fileInfo(path_).size, fi.size);
  EXPECT_THROW(plat::dbf::fileInfo(dir_.file("NONE.DBF")), plat::Error);
}

}  // namespace
