// tests/platform/ntx/concurrency_test.cpp: three writer processes move record keys in one shared
// index while a fourth seeks; the index stays sound and every entry the reader sees is one its
// record could have had at that moment.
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
