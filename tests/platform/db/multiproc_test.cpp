// tests/platform/db/multiproc_test.cpp: work areas of several processes on one shared table: an
// exclusive open against another process's shared open (network-error flag, error handler), an
// append against another's file lock, three processes appending with two indexes, and writers
// rewriting keys of a table with two indexes under record locks while a reader seeks.
//
// Stress: record r holds generation GEN and the keys K1(r, GEN), K2(r, GEN), so any record can be
// checked on its own. Writers lock a random record, step its generation and rewrite both keys;
// the reader looks a record's key up and checks that the row it found carries that key (the key
// belonged to its record when it was read). Afterwards both indexes verify against the table and
// the generations add up to the number of writes (no lost update). DB_STRESS_SECONDS sets the
// least length (default 5; 20 for the long run); the run goes on until both sides have done
// enough work to count, as a loaded or instrumented machine may need, but never beyond a minute.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "fixture.hpp"
#include "platform/db/verify.hpp"
#include "tests/support/process.hpp"

using namespace plat::db;
using plat::Value;

namespace {

using testsupport::Signal;
using testsupport::spawn;
using testsupport::waitFor;

class HandlerScope {
 public:
  explicit HandlerScope(plat::ErrorHandler h) : old_(plat::setErrorHandler(std::move(h))) {}
  ~HandlerScope() { plat::setErrorHandler(std::move(old_)); }

 private:
  plat::ErrorHandler old_;
};

TEST(OtherProcess, ExclusiveOpenWhileHeldSharedIsANetworkError) {
  dbtest::TempDir dir;
  std::string t = dir.path("S.DBF");
  dbtest::makeTable(t, {{"X", 'C', 2, 0}}, {{"aa"}, {"bb"}});
  Signal ready, done;
  pid_t child = spawn([&] {
    Workspace ws;
    if (!ws.use("S", t, OpenMode::Shared)) return false;
    if (!ws.cur().lockFile()) return false;
    ready.post();
    done.wait();
    return true;
  });
  ASSERT_TRUE(ready.wait());

  Workspace ws;
  // No handler: false with the flag.
  EXPECT_FALSE(ws.use("S", t, OpenMode::Exclusive));
  EXPECT_TRUE(ws.netErr());
  EXPECT_EQ(ws.find("S"), nullptr);
  // A shared open succeeds and clears the flag; an append meets the other's file lock.
  ASSERT_TRUE(ws.use("S", t, OpenMode::Shared));
  EXPECT_FALSE(ws.netErr());
  EXPECT_FALSE(ws.cur().append());
  EXPECT_TRUE(ws.netErr());
  EXPECT_FALSE(ws.cur().lockRecord());
  ws.close("S");
  {
    // The handler sees the sharing conflict (open error, DOS 32) and may retry, then default.
    std::vector<std::pair<int, int>> seen;
    HandlerScope h([&](plat::ErrorInfo& e) {
      seen.push_back({e.genCode, e.osCode});
      return e.tries < 2 ? plat::ErrorAction::Retry : plat::ErrorAction::Default;
    });
    EXPECT_FALSE(ws.use("S", t, OpenMode::Exclusive));
    EXPECT_TRUE(ws.netErr());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(int(plat::EG_OPEN), 32));
  }
  {
    HandlerScope h([](plat::ErrorInfo&) { return plat::ErrorAction::Fail; });
    EXPECT_THROW(ws.use("S", t, OpenMode::Exclusive), plat::Error);
  }
  done.post();
  EXPECT_EQ(waitFor(child), 0);
  EXPECT_TRUE(ws.use("S", t, OpenMode::Exclusive));
  EXPECT_FALSE(ws.netErr());
}

// Three processes append rows and fill their keys at once; a failed append (the append lock
// held by another) is retried as the program's retry loop would. Every row and key arrives once.
TEST(OtherProcess, ConcurrentAppendsKeepEveryIndexWhole) {
  dbtest::TempDir dir;
  std::string t = dir.path("A.DBF");
  dbtest::makeTable(t, {{"WHO", 'N', 2, 0}, {"SEQ", 'N', 6, 0}, {"TAG", 'C', 8, 0}}, {});
  const std::vector<std::string> ix = {dir.path("A1.NTX"), dir.path("A2.NTX")};
  {
    Workspace ws;
    ASSERT_TRUE(ws.use("A", t, OpenMode::Exclusive));
    ws.cur().createIndex("STR(WHO,2)+STR(SEQ,6)", ix[0]);
    ws.cur().createIndex("TAG", ix[1]);
  }
  constexpr int kEach = 300;
  std::vector<pid_t> kids;
  for (int w = 1; w <= 3; ++w) {
    kids.push_back(spawn([&, w] {
      Workspace ws;
      if (!ws.use("A", t, OpenMode::Shared, ix)) return false;
      WorkArea& a = ws.cur();
      for (int i = 0; i < kEach; ++i) {
        int tries = 0;
        while (!a.append()) {
          if (!ws.netErr() || ++tries > 100000) return false;
          usleep(50);
        }
        a.put("WHO", Value::num(w, 2, 0));
        a.put("SEQ", Value::num(i, 6, 0));
        a.put("TAG", Value(std::string(1, char('a' + (i * 7 + w) % 26))));
        a.unlock();
      }
      return true;
    }));
  }
  for (pid_t k : kids) EXPECT_EQ(waitFor(k), 0);
  Workspace ws;
  ASSERT_TRUE(ws.use("A", t, OpenMode::Shared, ix));
  WorkArea& a = ws.cur();
  EXPECT_EQ(a.lastRec(), uint32_t(3 * kEach));
  for (int n = 1; n <= 2; ++n) {
    plat::ntx::CheckReport r = verifyOrder(a, n);
    EXPECT_TRUE(r.ok) << "order " << n << ": " << (r.problems.empty() ? "" : r.problems[0]);
    EXPECT_EQ(r.entries, uint64_t(3 * kEach));
  }
  // Every (who, seq) once, in key order.
  a.setOrder(1);
  int expected = 0;
  for (a.goTop(); !a.eof(); a.skip(), ++expected) {
    EXPECT_EQ(int(a.get("WHO").number()), 1 + expected / kEach);
    EXPECT_EQ(int(a.get("SEQ").number()), expected % kEach);
  }
  EXPECT_EQ(expected, 3 * kEach);
}

constexpr uint32_t kRecords = 200;

std::string k1(uint32_t r, uint32_t g) {
  uint32_t h = (r * 2654435761u) ^ (g * 40503u + 0x9E37u);
  h ^= h >> 15;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X%06u", h & 0xFFFF, r);
  return std::string(buf, 10);
}
std::string k2(uint32_t r, uint32_t g) {
  uint32_t h = (g * 2246822519u) ^ (r * 3266489917u);
  h ^= h >> 13;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X%08u", h & 0xFF, g);
  return std::string(buf, 10);
}

struct Shared {
  std::atomic<uint64_t> writes;
  std::atomic<uint64_t> lookups;
  std::atomic<uint64_t> hits;
  std::atomic<int> failures;
  std::atomic<int> stop;
  char first[256];
};

void report(Shared* sh, const std::string& why) {
  if (sh->failures.fetch_add(1) == 0) std::snprintf(sh->first, sizeof sh->first, "%s", why.c_str());
}

TEST(OtherProcess, WritersRewriteKeysWhileAReaderSeeks) {
  dbtest::TempDir dir;
  std::string t = dir.path("S.DBF");
  std::vector<std::vector<Value>> rows;
  for (uint32_t r = 1; r <= kRecords; ++r)
    rows.push_back({Value::num(r, 6, 0), Value(k1(r, 0)), Value(k2(r, 0)), Value::num(0, 9, 0)});
  dbtest::makeTable(t, {{"ID", 'N', 6, 0}, {"K1", 'C', 10, 0}, {"K2", 'C', 10, 0}, {"GEN", 'N', 9, 0}},
                    rows);
  const std::vector<std::string> ix = {dir.path("S1.NTX"), dir.path("S2.NTX")};
  dbtest::makeIndex(t, "K1", ix[0]);
  dbtest::makeIndex(t, "K2+STR(ID,6)", ix[1]);
  {
    // Both files attached, so the second index is built without dropping the first.
    Workspace ws;
    ASSERT_TRUE(ws.use("S", t, OpenMode::Exclusive));
    ws.cur().createIndex("K1", ix[0]);
    ws.cur().createIndex("K2+STR(ID,6)", ix[1]);
  }

  int seconds = 5;
  if (const char* e = std::getenv("DB_STRESS_SECONDS")) seconds = std::max(1, std::atoi(e));
  auto* sh = static_cast<Shared*>(
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(sh, MAP_FAILED);
  new (sh) Shared{};

  std::vector<pid_t> kids;
  for (int w = 0; w < 3; ++w) {
    kids.push_back(spawn([&, w] {
      std::mt19937 rng(100 + w);
      Workspace ws;
      if (!ws.use("S", t, OpenMode::Shared, ix)) return false;
      WorkArea& a = ws.cur();
      a.setOrder(w % 3);  // writers move in different orders
      while (!sh->stop.load()) {
        uint32_t r = 1 + rng() % kRecords;
        a.setOrder(0);
        a.goTo(r);
        if (!a.lockRecord()) continue;
        uint32_t g = uint32_t(a.get("GEN").number());
        if (a.get("K1").text() != k1(r, g) || a.get("K2").text() != k2(r, g))
          report(sh, "record " + std::to_string(r) + " keys do not match its generation");
        a.put("K1", Value(k1(r, g + 1)));
        a.put("K2", Value(k2(r, g + 1)));
        a.put("GEN", Value::num(g + 1, 9, 0));
        a.unlock();
        sh->writes++;
      }
      return true;
    }));
  }
  kids.push_back(spawn([&] {
    std::mt19937 rng(7);
    Workspace ws;
    if (!ws.use("S", t, OpenMode::Shared, ix)) return false;
    WorkArea& a = ws.cur();
    while (!sh->stop.load()) {
      uint32_t r = 1 + rng() % kRecords;
      int order = 1 + rng() % 2;
      a.setOrder(order);
      a.goTo(r);
      std::string key = a.currentKey(order);
      sh->lookups++;
      if (a.seekKey(key)) {
        sh->hits++;
        if (a.currentKey(order) != key || a.recNo() != long(r))
          report(sh, "seek of " + key + " found record " + std::to_string(a.recNo()) +
                         " whose key is " + a.currentKey(order));
      }
      // A soft seek lands on a row whose key is not below the sought text.
      std::string prefix(1, "0123456789ABCDEF"[rng() % 16]);
      a.seekKey(prefix, true);
      if (!a.eof() && a.currentKey(order) < prefix) report(sh, "soft seek landed below " + prefix);
      if (!a.eof()) {
        std::string before = a.currentKey(order);
        a.skip();
        if (!a.eof() && a.currentKey(order) < before.substr(0, 1))
          report(sh, "skip went backwards from " + before);
      }
    }
    return true;
  }));
  const auto start = std::chrono::steady_clock::now();
  const auto least = start + std::chrono::seconds(seconds);
  const auto most = start + std::chrono::seconds(std::max(60, seconds));
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto now = std::chrono::steady_clock::now();
    bool enough = sh->writes.load() > 100u && sh->hits.load() > 100u;
    if (sh->failures.load() > 0 || now >= most || (now >= least && enough)) break;
  }
  sh->stop.store(1);
  for (pid_t k : kids) EXPECT_EQ(waitFor(k), 0);
  EXPECT_EQ(sh->failures.load(), 0) << sh->first;
  EXPECT_GT(sh->writes.load(), 100u);
  EXPECT_GT(sh->hits.load(), 100u);

  Workspace ws;
  ASSERT_TRUE(ws.use("S", t, OpenMode::Shared, ix));
  WorkArea& a = ws.cur();
  for (int n = 1; n <= 2; ++n) {
    plat::ntx::CheckReport r = verifyOrder(a, n);
    EXPECT_TRUE(r.ok) << "order " << n << ": " << (r.problems.empty() ? "" : r.problems[0]);
    EXPECT_EQ(r.entries, kRecords);
  }
  uint64_t gens = 0;
  for (a.setOrder(0), a.goTop(); !a.eof(); a.skip()) gens += uint64_t(a.get("GEN").number());
  EXPECT_EQ(gens, sh->writes.load());  // every write kept: no update lost
  std::printf("writes %llu, look-ups %llu, hits %llu\n",
              static_cast<unsigned long long>(sh->writes.load()),
              static_cast<unsigned long long>(sh->lookups.load()),
              static_cast<unsigned long long>(sh->hits.load()));
  munmap(sh, sizeof(Shared));
}

}  // namespace
