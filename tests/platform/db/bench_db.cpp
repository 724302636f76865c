// tests/platform/db/bench_db.cpp: work-area seeks on a shared table of 1,000,000 rows beside their
// floor (the lock calls alone, and with the record read; and the seek and the lock-call floor
// measured in turn, with their ratio) and a binary search of the same keys in memory, the
// index-order walk and the file-order scan.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/header.hpp"

using namespace plat::db;

namespace {

constexpr int kRows = 1000000;

std::string code(uint32_t i) {
  char b[16];
  std::snprintf(b, sizeof b, "%010u", (i * 2654435761u) % 1000000007u);
  return std::string(b, 10);
}

const std::vector<std::string>& sortedKeys() {
  static std::vector<std::string> v = [] {
    std::vector<std::string> k;
    k.reserve(kRows);
    for (int i = 1; i <= kRows; ++i) k.push_back(code(uint32_t(i)));
    std::sort(k.begin(), k.end());
    return k;
  }();
  return v;
}

struct Files {
  std::string dir, table, index;
  Files() {
    dir = "/tmp/bench_db_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    table = dir + "/B.DBF";
    index = dir + "/B1.NTX";
    // The table written in one go: header, records, end marker.
    plat::dbf::Structure f = {{"CODE", 'C', 10, 0}, {"NAME", 'C', 40, 0}, {"SUM", 'N', 12, 2}};
    int reclen = plat::dbf::prepareFields(f);
    std::ofstream out(table, std::ios::binary);
    out << plat::dbf::buildHeader(f, kRows, plat::Date::fromYmd(2025, 1, 1));
    std::string rec(size_t(reclen), ' ');
    for (int i = 1; i <= kRows; ++i) {
      std::string c = code(uint32_t(i));
      std::copy(c.begin(), c.end(), rec.begin() + 1);
      std::string s = std::to_string(i % 100000) + ".50";
      std::fill(rec.begin() + 51, rec.end(), ' ');
      std::copy(s.begin(), s.end(), rec.end() - long(s.size()));
      out.write(rec.data(), long(rec.size()));
    }
    out.put(char(0x1A));
    out.close();
    Workspace ws;
    ws.use("B", table, OpenMode::Exclusive);
    ws.cur().createIndex("CODE", index);
  }
  ~Files() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const Files& files() {
  static Files f;
  return f;
}

void BM_SeekShared(benchmark::State& st) {
  const Files& f = files();
  Workspace ws;
  ws.use("B", f.table, OpenMode::Shared, {f.index});
  WorkArea& a = ws.cur();
  std::mt19937 g(3);
  for (auto _ : st) {
    bool found = a.seekKey(code(1 + g() % kRows));
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SeekShared);

// Beside the shared seek, its floor: the system calls of the index's read lock, its change
// counter and the unlock, with the key made as the seek makes it (the lock-call floor); and the
// same with a pread of the record found, which a shared seek reads under that lock so that the
// record always has the key it was found by.
struct FloorCalls {
  int ix, tb;
  FloorCalls()
      : ix(::open(files().index.c_str(), O_RDONLY | O_CLOEXEC)),
        tb(::open(files().table.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~FloorCalls() {
    ::close(ix);
    ::close(tb);
  }
  void once(std::mt19937& g, bool withRecord) {
    const std::string k = code(1 + g() % kRows);
    benchmark::DoNotOptimize(k.data());
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 1000000000;
    fl.l_len = 1;
    fcntl(ix, F_OFD_SETLK, &fl);
    benchmark::DoNotOptimize(pread(ix, b, 8, 1008));
    if (withRecord) benchmark::DoNotOptimize(pread(tb, rec, 63, 97 + 63 * off_t(g() % kRows)));
    fl.l_type = F_UNLCK;
    fcntl(ix, F_OFD_SETLK, &fl);
  }
  char b[8], rec[64];
};

void floorCalls(benchmark::State& st, bool withRecord) {
  FloorCalls fc;
  std::mt19937 g(3);
  for (auto _ : st) fc.once(g, withRecord);
}
void BM_SeekSharedFloorLockCalls(benchmark::State& st) { floorCalls(st, false); }
BENCHMARK(BM_SeekSharedFloorLockCalls);
void BM_SeekSharedFloorLockCallsAndRecord(benchmark::State& st) { floorCalls(st, true); }
BENCHMARK(BM_SeekSharedFloorLockCallsAndRecord);

// The shared seek and the lock-call floor side by side: blocks of seeks and of floor calls in
// turn, so that both meet the same load on a busy machine. The time is that of one seek;
// floor_ns is the floor's, x_floor the seek's time in floors. An iteration is a block of each, so
// the count is fixed (about 1.5 s in all).
void BM_SeekSharedBesideFloor(benchmark::State& st) {
  using clock = std::chrono::steady_clock;
  constexpr int kBlock = 64;
  const Files& f = files();
  Workspace ws;
  ws.use("B", f.table, OpenMode::Shared, {f.index});
  WorkArea& a = ws.cur();
  FloorCalls fc;
  std::mt19937 gs(3), gf(3);
  double seekNs = 0, floorNs = 0;
  for (auto _ : st) {
    const auto t0 = clock::now();
    for (int i = 0; i < kBlock; ++i) benchmark::DoNotOptimize(a.seekKey(code(1 + gs() % kRows)));
    const auto t1 = clock::now();
    for (int i = 0; i < kBlock; ++i) fc.once(gf, false);
    const auto t2 = clock::now();
    const double s = std::chrono::duration<double, std::nano>(t1 - t0).count();
    seekNs += s;
    floorNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    st.SetIterationTime(s / kBlock / 1e9);
  }
  st.counters["floor_ns"] = floorNs / double(st.iterations() * kBlock);
  st.counters["x_floor"] = floorNs > 0 ? seekNs / floorNs : 0;
}
BENCHMARK(BM_SeekSharedBesideFloor)->UseManualTime()->Iterations(4000);

void BM_SeekExclusive(benchmark::State& st) {
  const Files& f = files();
  Workspace ws;
  ws.use("B", f.table, OpenMode::Exclusive, {f.index});
  WorkArea& a = ws.cur();
  std::mt19937 g(3);
  for (auto _ : st) {
    bool found = a.seekKey(code(1 + g() % kRows));
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SeekExclusive);

void BM_BinarySearchInMemory(benchmark::State& st) {
  const auto& k = sortedKeys();
  std::mt19937 g(3);
  for (auto _ : st) {
    auto it = std::lower_bound(k.begin(), k.end(), code(1 + g() % kRows));
    benchmark::DoNotOptimize(it);
  }
}
BENCHMARK(BM_BinarySearchInMemory);

// One full walk in index order per iteration (a record read per row), reported per row.
void BM_IndexOrderWalkShared(benchmark::State& st) {
  const Files& f = files();
  Workspace ws;
  ws.use("B", f.table, OpenMode::Shared, {f.index});
  WorkArea& a = ws.cur();
  for (auto _ : st) {
    long n = 0;
    for (a.goTop(); !a.eof(); a.skip()) ++n;
    benchmark::DoNotOptimize(n);
  }
  st.SetItemsProcessed(st.iterations() * kRows);
}
BENCHMARK(BM_IndexOrderWalkShared)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FileOrderScanExclusive(benchmark::State& st) {
  const Files& f = files();
  Workspace ws;
  ws.use("B", f.table, OpenMode::Exclusive);
  WorkArea& a = ws.cur();
  const int sum = a.fieldPos("SUM");
  for (auto _ : st) {
    double s = 0;
    for (a.goTop(); !a.eof(); a.skip()) s += a.get(sum).number();
    benchmark::DoNotOptimize(s);
  }
  st.SetItemsProcessed(st.iterations() * kRows);
}
BENCHMARK(BM_FileOrderScanExclusive)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
