// tests/platform/ntx/bench_ntx.cpp: seeks on a shared 1,000,000-key index and the bulk build of
// 1,000,000 keys, each beside its floor (binary search of the same keys in memory, and the sort);
// the build of long keys with the builder's memory and with all in memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/ntx/ntx.hpp"

using namespace plat::ntx;

namespace {

constexpr int kKeys = 1000000;

const std::vector<Entry>& entries() {
  static std::vector<Entry> es = [] {
    std::vector<Entry> v;
    v.reserve(kKeys);
    std::mt19937 g(1);
    for (int i = 0; i < kKeys; ++i) {
      char b[16];
      std::snprintf(b, sizeof b, "%012u", static_cast<unsigned>(g() % 1000000000u));
      v.push_back({std::string(b, 12), static_cast<uint32_t>(i + 1)});
    }
    return v;
  }();
  return es;
}

std::string benchFile() {
  static std::string f = [] {
    std::string p = "/tmp/bench_ntx_" + std::to_string(getpid()) + ".ntx";
    Index::build(p, {"K", 12, 0, KeyType::Char}, entries());
    return p;
  }();
  return f;
}

void BM_SeekShared(benchmark::State& st) {
  Index ix = Index::open(benchFile(), OpenMode::Shared);
  Cursor c(ix);
  const auto& es = entries();
  size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(c.seek(es[(i++ * 7919) % es.size()].key));
  }
}
BENCHMARK(BM_SeekShared);

void BM_SeekExclusive(benchmark::State& st) {
  Index ix = Index::open(benchFile(), OpenMode::Exclusive);
  Cursor c(ix);
  const auto& es = entries();
  size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(c.seek(es[(i++ * 7919) % es.size()].key));
  }
}
BENCHMARK(BM_SeekExclusive);

// The system calls alone of a shared seek: read lock, counter read, unlock.
void BM_SeekFloorLockSyscalls(benchmark::State& st) {
  int fd = ::open(benchFile().c_str(), O_RDONLY | O_CLOEXEC);
  char b[8];
  for (auto _ : st) {
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 1000000000;
    fl.l_len = 1;
    fcntl(fd, F_OFD_SETLK, &fl);
    benchmark::DoNotOptimize(pread(fd, b, 8, 1008));
    fl.l_type = F_UNLCK;
    fcntl(fd, F_OFD_SETLK, &fl);
  }
  ::close(fd);
}
BENCHMARK(BM_SeekFloorLockSyscalls);

void BM_SeekFloorInMemory(benchmark::State& st) {
  std::vector<std::string> keys;
  for (const Entry& e : entries()) keys.push_back(e.key);
  std::sort(keys.begin(), keys.end());
  const auto& es = entries();
  size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(std::lower_bound(keys.begin(), keys.end(), es[(i++ * 7919) % es.size()].key));
  }
}
BENCHMARK(BM_SeekFloorInMemory);

void BM_BulkBuild(benchmark::State& st) {
  std::string p = "/tmp/bench_ntx_build_" + std::to_string(getpid()) + ".ntx";
  for (auto _ : st) {
    Index::build(p, {"K", 12, 0, KeyType::Char}, entries());
  }
  unlink(p.c_str());
}
BENCHMARK(BM_BulkBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100,000 keys of 250 bytes (the long keys of a work table) through the builder: with its default
// memory (sorted runs spilled to temporary files and merged, levels spooled) and all in memory.
void BM_BuilderLongKeys(benchmark::State& st) {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> v;
    std::mt19937 g(2);
    for (int i = 0; i < 100000; ++i) {
      std::string k(250, ' ');
      for (int j = 0; j < 40; ++j) k[size_t(j)] = static_cast<char>('A' + g() % 26);
      v.push_back(std::move(k));
    }
    return v;
  }();
  std::string p = "/tmp/bench_ntx_long_" + std::to_string(getpid()) + ".ntx";
  for (auto _ : st) {
    IndexBuilder b(p, {"K", 250, 0, KeyType::Char}, OpenMode::Exclusive, {}, static_cast<size_t>(st.range(0)));
    for (size_t i = 0; i < keys.size(); ++i) b.add(keys[i], static_cast<uint32_t>(i + 1));
    b.finish();
  }
  unlink(p.c_str());
}
BENCHMARK(BM_BuilderLongKeys)->Arg(IndexBuilder::kDefaultMemory)->Arg(1 << 30)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BulkBuildFloorSort(benchmark::State& st) {
  for (auto _ : st) {
    std::vector<Entry> v = entries();
    std::sort(v.begin(), v.end(), [](const Entry& a, const Entry& b) {
      int c = a.key.compare(b.key);
      return c ? c < 0 : a.recno < b.recno;
    });
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_BulkBuildFloorSort)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  unlink(benchFile().c_str());
  return 0;
}
