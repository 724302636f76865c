// tests/platform/dbf/bench_dbf.cpp: throughput of the DBF engine on generated data: a natural-order
// scan of a 1,000,000-row table of 650-byte rows decoding 5 numeric fields (exclusive and shared),
// a plain read() of the same file for comparison, random record reads of a shared table, and
// appends to a shared table. The data is generated once under /tmp (RVMO_BENCH_DIR overrides).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/dbf/table.hpp"

namespace {

using plat::dbf::OpenMode;
using plat::dbf::Table;

// Times the table engine against a raw read of the same bytes. The scans, the plain read and the
// random reads share one large file, which the first of them to run builds or finds on disk before
// its timed loop starts. The append benchmark works on its own small table and removes it at the
// end. Scans count rows as items, so their rates compare directly with the plain read.
constexpr uint32_t kRows = 1000000;

// An empty variable counts as unset, so the default directory is used then too.
std::string benchDir() {
  const char* d = std::getenv("RVMO_BENCH_DIR");
  std::string dir = d && *d ? d : "/tmp/rvmo_bench_dbf";
  std::filesystem::create_directories(dir);
  return dir;
}

// The order matters to the code that fills the rows by index: 0 to 4 are the numbers, 5 to 24 the
// texts, 25 the date and 26 the logical.
plat::dbf::Structure wideFields() {
  plat::dbf::Structure s;
  for (int i = 0; i < 5; ++i) s.push_back({"SUM" + std::to_string(i), 'N', 12, 2});
  for (int i = 0; i < 20; ++i) s.push_back({"TXT" + std::to_string(i), 'C', 29, 0});
  s.push_back({"D", 'D', 8, 0});
  s.push_back({"L", 'L', 1, 0});
  return s;  // 1 + 60 + 580 + 8 + 1 = 650 bytes
}

// The big table, written directly in large blocks the first time (it is the engine's format).
const std::string& bigTable() {
  // The static initializer runs once per process, so later callers get the path without another
  // check of the file.
  static std::string path = [] {
    std::string p = benchDir() + "/BIG.DBF";
    plat::dbf::Structure s = wideFields();
    int rl = plat::dbf::prepareFields(s);
    // Header, 27 field descriptors, terminator, rows and the end byte: 32 + 864 + 1 + 650,000,000
    // + 1 = 650,000,898 bytes. A file cut short by an interrupted run fails this test and is
    // written anew. Only the size is compared, so after changing the row values alone, delete the
    // old file.
    uint64_t want = 32 + 32 * s.size() + 1 + uint64_t(kRows) * uint64_t(rl) + 1;
    std::error_code ec;
    if (std::filesystem::exists(p, ec) && std::filesystem::file_size(p, ec) == want) return p;
    std::string header = plat::dbf::buildHeader(s, kRows, plat::Date::fromYmd(2025, 1, 1));
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    if (::write(fd, header.data(), header.size()) != ssize_t(header.size())) std::abort();
    std::string block;
    // One buffer serves all rows; the fields not set in the loop stay blank throughout.
    std::string rec = plat::dbf::blankRecord(rl);
    for (uint32_t r = 1; r <= kRows; ++r) {
      for (int i = 0; i < 5; ++i) plat::dbf::putNumber(s[size_t(i)], rec, r * 0.01 + i);
      plat::dbf::putText(s[5], rec, "row " + std::to_string(r));
      plat::dbf::putDate(s[25], rec, plat::Date::fromYmd(2025, 1 + int(r % 12), 1));
      plat::dbf::putLogical(s[26], rec, r % 2);
      block += rec;
      // Rows gather until the block passes 4 MiB, which takes 6453 rows of 650 bytes; the last row
      // forces out the remainder.
      if (block.size() > (4u << 20) || r == kRows) {
        if (::write(fd, block.data(), block.size()) != ssize_t(block.size())) std::abort();
        block.clear();
      }
    }
    if (::write(fd, "\x1a", 1) != 1) std::abort();
    ::close(fd);
    return p;
  }();
  return path;
}

// The open is inside the timed loop and so is part of each iteration, while the path is fetched
// before it to keep file generation out of the timing.
void scan(benchmark::State& state, OpenMode mode) {
  const std::string& path = bigTable();
  for (auto _ : state) {
    Table t;
    t.openOrThrow(path, mode);
    const auto& f = t.fields();
    std::string rec;
    double sum = 0;
    for (uint32_t r = 1; r <= t.lastRec(); ++r) {
      t.readRecord(r, rec);
      for (int i = 0; i < 5; ++i) sum += plat::dbf::getNumber(f[size_t(i)], rec);
    }
    // Keeps the compiler from dropping the decoding as unused work.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

void BM_ScanExclusive5Numbers(benchmark::State& state) { scan(state, OpenMode::Exclusive); }
void BM_ScanShared5Numbers(benchmark::State& state) { scan(state, OpenMode::Shared); }

void BM_PlainReadOfTheFile(benchmark::State& state) {
  const std::string& path = bigTable();
  std::string buf(1 << 20, '\0');
  int64_t bytes = 0;
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n;
    while ((n = ::read(fd, buf.data(), buf.size())) > 0) bytes += n;
    ::close(fd);
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);  // rows' worth of bytes
}

void BM_SharedRandomRecordRead(benchmark::State& state) {
  Table t;
  t.openOrThrow(bigTable(), OpenMode::Shared);
  // The fixed seed repeats the same sequence of record numbers in each run, and the range includes
  // both ends because records count from 1.
  std::mt19937 rng(1);
  std::uniform_int_distribution<uint32_t> pick(1, kRows);
  std::string rec;
  for (auto _ : state) {
    t.readRecord(pick(rng), rec);
    benchmark::DoNotOptimize(rec.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// Google Benchmark may call this several times while it settles the iteration count, so each call
// creates its table and removes it afterwards. The table grows by one identical row per iteration.
void BM_SharedAppend(benchmark::State& state) {
  std::string path = benchDir() + "/APPEND.DBF";
  plat::dbf::create(path, wideFields());
  Table t;
  t.openOrThrow(path, OpenMode::Shared);
  std::string rec = t.blankRecord();
  plat::dbf::putNumber(t.field(0), rec, 1.25);
  for (auto _ : state) benchmark::DoNotOptimize(t.append(rec));
  state.SetItemsProcessed(int64_t(state.iterations()));
  t.close();
  std::filesystem::remove(path);
}

BENCHMARK(BM_PlainReadOfTheFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanExclusive5Numbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanShared5Numbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedRandomRecordRead);
BENCHMARK(BM_SharedAppend);

}  // namespace

BENCHMARK_MAIN();
