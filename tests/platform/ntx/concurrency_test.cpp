// tests/platform/ntx/concurrency_test.cpp: three writer processes move record keys in one shared
// index while a fourth seeks; the index stays sound and every entry the reader sees is one its
// record could have had at that moment. Then writers that split pages beside readers that walk in
// read scopes (below).
//
// Record r's key is key(r, g) for its generation g, which encodes r and g, so any entry can be
// checked on its own. A writer takes the record's lock (an OFD lock on a side file, as the work
// area would on the table), marks the record busy, moves its key from generation g to g + 1 in one
// index operation, publishes g + 1 and unlocks. The state word 2g + busy lives in shared memory.
// An entry (key(r, x), recno) seen between state reads s0 and s1 is valid when recno = r and
// s0/2 <= x <= (s1+1)/2. The run lasts at least NTX_STRESS_SECONDS (default 2) seconds and
// goes on until each side has done enough work to count (a loaded or instrumented machine may
// need longer), but never beyond a minute.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <thread>

#include "platform/core/error.hpp"
#include "platform/lock/scheme.hpp"
#include "platform/ntx/ntx.hpp"
#include "tmpdir.hpp"

using namespace plat::ntx;

namespace {

constexpr uint32_t kRecords = 400;

struct Shared {
  std::atomic<uint32_t> state[kRecords + 1];
  std::atomic<int> stop;
  std::atomic<uint64_t> writes;
  std::atomic<uint64_t> reads;
  std::atomic<uint64_t> walks;
  std::atomic<int> failures;
  char firstFailure[256];
};

std::string key(uint32_t r, uint32_t g) {
  uint32_t h = (r * 2654435761u) ^ (g * 40503u + 0x9E37u);
  h ^= h >> 13;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04X%06u%06u", h & 0xFFFF, r, g);
  return std::string(buf, 16);
}
bool decode(const std::string& k, uint32_t* r, uint32_t* g) {
  if (k.size() != 16) return false;
  *r = static_cast<uint32_t>(std::stoul(k.substr(4, 6)));
  *g = static_cast<uint32_t>(std::stoul(k.substr(10, 6)));
  return key(*r, *g) == k;
}

void fail(Shared* sh, const std::string& why) {
  if (sh->failures.fetch_add(1) == 0) std::snprintf(sh->firstFailure, sizeof sh->firstFailure, "%s", why.c_str());
}

bool lockRecord(int fd, uint32_t r, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(plat::lockscheme::kRecordBase + r);
  fl.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

void writer(Shared* sh, const std::string& file, const std::string& table, int seed) {
  Index ix = Index::open(file, OpenMode::Shared);
  int tfd = ::open(table.c_str(), O_RDWR | O_CLOEXEC);
  std::mt19937 g(seed);
  while (!sh->stop.load()) {
    uint32_t r = std::uniform_int_distribution<uint32_t>(1, kRecords)(g);
    if (!lockRecord(tfd, r, F_WRLCK)) continue;
    uint32_t s = sh->state[r].load();
    if (s & 1) fail(sh, "record busy under its lock");
    uint32_t gen = s / 2;
    sh->state[r].store(s + 1);
    if (!ix.replace(key(r, gen), key(r, gen + 1), r)) fail(sh, "old key of record " + std::to_string(r) + " missing");
    sh->state[r].store(2 * (gen + 1));
    lockRecord(tfd, r, F_UNLCK);
    sh->writes.fetch_add(1);
  }
  ::close(tfd);
}

void checkEntry(Shared* sh, const uint32_t* s0, const std::string& k, uint32_t recno) {
  uint32_t r, x;
  if (!decode(k, &r, &x)) return fail(sh, "key not of any record: " + k);
  if (r != recno || r == 0 || r > kRecords) return fail(sh, "key of record " + std::to_string(r) + " on record " + std::to_string(recno));
  uint32_t s1 = sh->state[r].load();
  if (x < s0[r] / 2 || x > (s1 + 1) / 2)
    fail(sh, "record " + std::to_string(r) + " generation " + std::to_string(x) + " outside " +
                 std::to_string(s0[r] / 2) + ".." + std::to_string((s1 + 1) / 2));
}

void reader(Shared* sh, const std::string& file) {
  Index ix = Index::open(file, OpenMode::Shared);
  std::mt19937 g(99);
  uint32_t s0[kRecords + 1];
  Cursor c(ix);
  for (uint64_t n = 0; !sh->stop.load(); ++n) {
    for (uint32_t r = 1; r <= kRecords; ++r) s0[r] = sh->state[r].load();
    if (n % 64 == 63) {
      // A whole walk under one read lock: one entry per record.
      auto scope = ix.lockRead();
      std::set<uint32_t> seen;
      for (bool ok = c.first(); ok; ok = c.next()) {
        checkEntry(sh, s0, c.key(), c.recno());
        if (!seen.insert(c.recno()).second) fail(sh, "record twice in a walk");
      }
      if (seen.size() != kRecords) fail(sh, "walk saw " + std::to_string(seen.size()) + " records");
      sh->walks.fetch_add(1);
      continue;
    }
    uint32_t r = std::uniform_int_distribution<uint32_t>(1, kRecords)(g);
    std::string k = key(r, s0[r] / 2);
    if (c.seek(k)) {
      checkEntry(sh, s0, c.key(), c.recno());
    } else if (!(s0[r] & 1) && sh->state[r].load() == s0[r]) {
      fail(sh, "current key of record " + std::to_string(r) + " not found");
    }
    // Soft seek on a random prefix, then steps both ways, each one checked.
    char pre[8];
    std::snprintf(pre, sizeof pre, "%04X", std::uniform_int_distribution<uint32_t>(0, 0xFFFF)(g));
    c.seek(std::string(pre, 4), true);
    for (int i = 0; i < 3 && c.onEntry(); ++i) {
      checkEntry(sh, s0, c.key(), c.recno());
      c.next();
    }
    if (c.prev()) checkEntry(sh, s0, c.key(), c.recno());
    sh->reads.fetch_add(1);
  }
}

}  // namespace

TEST(NtxConcurrency, WritersAndReaderOnOneSharedIndex) {
  ntxtest::TempDir tmp;
  const std::string file = tmp.path("conc.ntx");
  const std::string table = tmp.path("conc.dbf");
  { int fd = ::open(table.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666); ASSERT_GE(fd, 0); ::close(fd); }
  auto* sh = static_cast<Shared*>(mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(sh, MAP_FAILED);
  new (sh) Shared{};
  {
    std::vector<Entry> es;
    for (uint32_t r = 1; r <= kRecords; ++r) es.push_back({key(r, 0), r});
    Index::build(file, {"KEY", 16, 0, KeyType::Char}, es, OpenMode::Shared);
  }  // closed before fork: an inherited open file description would share its locks
  double seconds = 2;
  if (const char* e = std::getenv("NTX_STRESS_SECONDS")) seconds = std::atof(e);
  std::vector<pid_t> kids;
  for (int w = 0; w < 4; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      try {
        if (w < 3) writer(sh, file, table, 1000 + w);
        else reader(sh, file);
      } catch (const std::exception& e) {
        fail(sh, std::string("exception: ") + e.what());
      }
      _exit(0);
    }
    kids.push_back(pid);
  }
  const auto start = std::chrono::steady_clock::now();
  const auto least = start + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  const auto most = start + std::chrono::seconds(60);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto now = std::chrono::steady_clock::now();
    bool enough = sh->writes.load() > 100u && sh->reads.load() > 100u && sh->walks.load() > 0u;
    if (sh->failures.load() > 0 || now >= most || (now >= least && enough)) break;
  }
  sh->stop.store(1);
  for (pid_t p : kids) {
    int st = 0;
    waitpid(p, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  std::printf("%llu key moves, %llu reader rounds, %llu locked walks\n",
              static_cast<unsigned long long>(sh->writes.load()),
              static_cast<unsigned long long>(sh->reads.load()),
              static_cast<unsigned long long>(sh->walks.load()));
  EXPECT_EQ(sh->failures.load(), 0) << sh->firstFailure;
  EXPECT_GT(sh->writes.load(), 100u);
  EXPECT_GT(sh->reads.load(), 100u);
  EXPECT_GT(sh->walks.load(), 0u);
  CheckOptions opt;
  opt.recordCount = kRecords;
  opt.expectedKey = [&](uint32_t r) -> std::optional<std::string> { return key(r, sh->state[r].load() / 2); };
  CheckReport rep = checkFile(file, opt);
  EXPECT_TRUE(rep.ok) << (rep.problems.empty() ? "" : rep.problems[0]);
  EXPECT_EQ(rep.entries, kRecords);
  munmap(sh, sizeof(Shared));
}

// ---- read scopes beside writers that split pages ---------------------------------------------
//
// Two writer processes insert new keys, spread over the whole key range so that pages split
// everywhere and the tree grows, while two readers walk the index in read scopes (which run on
// their page cache until they need the lock) and seek keys the writers have published. A walk is
// in strict (key, record) order, holds every entry that was there before it began, and none that
// a writer had not begun to insert by its end; a seek finds every key published before it began.

namespace {

constexpr uint32_t kBase = 1500;  // entries built before the run ("writer" kGrowWriters)
constexpr uint32_t kGrowWriters = 2;
constexpr uint32_t kMaxInserts = 60000;  // per writer

struct Growth {
  std::atomic<uint32_t> done[kGrowWriters];  // inserts a writer finished; it is inserting done[w]
  std::atomic<int> stop;
  std::atomic<uint64_t> walks;
  std::atomic<uint64_t> seeks;
  std::atomic<int> failures;
  char firstFailure[256];
};

std::string growKey(uint32_t w, uint32_t i) {
  uint32_t h = (i * 2654435761u) ^ (w * 97u + 0x51EDu);
  h ^= h >> 15;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04X%1u%07u", h & 0xFFFF, w, i);
  return std::string(buf, 12);
}
uint32_t growRecno(uint32_t w, uint32_t i) { return (w + 1) * 10000000u + i; }
bool growDecode(const std::string& k, uint32_t recno, uint32_t* w, uint32_t* i) {
  if (k.size() != 12) return false;
  *w = static_cast<uint32_t>(k[4] - '0');
  *i = static_cast<uint32_t>(std::stoul(k.substr(5, 7)));
  return *w <= kGrowWriters && growKey(*w, *i) == k && growRecno(*w, *i) == recno;
}

void growFail(Growth* sh, const std::string& why) {
  if (sh->failures.fetch_add(1) == 0) std::snprintf(sh->firstFailure, sizeof sh->firstFailure, "%s", why.c_str());
}

void growWriter(Growth* sh, const std::string& file, uint32_t w) {
  Index ix = Index::open(file, OpenMode::Shared);
  for (uint32_t i = 0; i < kMaxInserts && !sh->stop.load(); ++i) {
    ix.insert(growKey(w, i), growRecno(w, i));
    sh->done[w].store(i + 1);
  }
}

void growReader(Growth* sh, const std::string& file, int seed) {
  Index ix = Index::open(file, OpenMode::Shared);
  Cursor c(ix);
  std::mt19937 g(seed);
  while (!sh->stop.load() && sh->failures.load() == 0) {
    uint32_t d0[kGrowWriters];
    for (uint32_t w = 0; w < kGrowWriters; ++w) d0[w] = sh->done[w].load();
    {
      auto scope = ix.readScope();
      // Published keys, one seek each, then the whole walk.
      for (int n = 0; n < 20; ++n) {
        const uint32_t w = std::uniform_int_distribution<uint32_t>(0, kGrowWriters)(g);
        const uint32_t top = w == kGrowWriters ? kBase : d0[w];
        if (top == 0) continue;
        const uint32_t i = std::uniform_int_distribution<uint32_t>(0, top - 1)(g);
        if (!c.seek(growKey(w, i)) || c.recno() != growRecno(w, i))
          growFail(sh, "published key " + growKey(w, i) + " not found");
        sh->seeks.fetch_add(1);
      }
      uint32_t below[kGrowWriters + 1] = {};
      std::string lastKey;
      uint32_t lastRec = 0;
      uint32_t maxSeen[kGrowWriters] = {};
      for (bool ok = c.first(); ok; ok = c.next()) {
        uint32_t w, i;
        if (!growDecode(c.key(), c.recno(), &w, &i)) {
          growFail(sh, "entry of no writer: " + c.key());
          break;
        }
        if (!lastKey.empty() && (c.key() < lastKey || (c.key() == lastKey && c.recno() <= lastRec))) {
          growFail(sh, "walk went back or stood still at " + c.key());
          break;
        }
        lastKey = c.key();
        lastRec = c.recno();
        if (w == kGrowWriters || i < d0[w]) ++below[w];
        if (w < kGrowWriters) maxSeen[w] = std::max(maxSeen[w], i);
      }
      if (below[kGrowWriters] != kBase) growFail(sh, "walk saw " + std::to_string(below[kGrowWriters]) + " built entries");
      for (uint32_t w = 0; w < kGrowWriters; ++w) {
        if (below[w] != d0[w])
          growFail(sh, "walk saw " + std::to_string(below[w]) + " of the " + std::to_string(d0[w]) +
                           " keys writer " + std::to_string(w) + " had published");
        if (maxSeen[w] > sh->done[w].load()) growFail(sh, "walk saw a key before its insert began");
      }
    }
    sh->walks.fetch_add(1);
  }
}

}  // namespace

TEST(NtxConcurrency, ReadScopesBesideWritersThatSplitPages) {
  ntxtest::TempDir tmp;
  const std::string file = tmp.path("grow.ntx");
  auto* sh = static_cast<Growth*>(mmap(nullptr, sizeof(Growth), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(sh, MAP_FAILED);
  new (sh) Growth{};
  {
    std::vector<Entry> es;
    for (uint32_t i = 0; i < kBase; ++i) es.push_back({growKey(kGrowWriters, i), growRecno(kGrowWriters, i)});
    Index::build(file, {"KEY", 12, 0, KeyType::Char}, es, OpenMode::Shared);
  }  // closed before fork
  double seconds = 2;
  if (const char* e = std::getenv("NTX_STRESS_SECONDS")) seconds = std::atof(e);
  std::vector<pid_t> kids;
  for (uint32_t k = 0; k < kGrowWriters + 2; ++k) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      try {
        if (k < kGrowWriters) growWriter(sh, file, k);
        else growReader(sh, file, static_cast<int>(k));
      } catch (const std::exception& e) {
        growFail(sh, std::string("exception: ") + e.what());
      }
      _exit(0);
    }
    kids.push_back(pid);
  }
  const auto start = std::chrono::steady_clock::now();
  const auto least = start + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  const auto most = start + std::chrono::seconds(60);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto now = std::chrono::steady_clock::now();
    const bool enough = sh->done[0].load() + sh->done[1].load() > 2000u && sh->walks.load() > 20u;
    if (sh->failures.load() > 0 || now >= most || (now >= least && enough)) break;
  }
  sh->stop.store(1);
  for (pid_t p : kids) {
    int st = 0;
    waitpid(p, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  const uint64_t inserted = uint64_t(sh->done[0].load()) + sh->done[1].load();
  std::printf("%llu inserts, %llu walks, %llu seeks\n", static_cast<unsigned long long>(inserted),
              static_cast<unsigned long long>(sh->walks.load()), static_cast<unsigned long long>(sh->seeks.load()));
  EXPECT_EQ(sh->failures.load(), 0) << sh->firstFailure;
  EXPECT_GT(inserted, 2000u);
  EXPECT_GT(sh->walks.load(), 20u);
  CheckReport rep = checkFile(file);
  EXPECT_TRUE(rep.ok) << (rep.problems.empty() ? "" : rep.problems[0]);
  EXPECT_EQ(rep.entries, kBase + inserted);
  munmap(sh, sizeof(Growth));
}
