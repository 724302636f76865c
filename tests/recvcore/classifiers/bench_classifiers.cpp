// tests/reception/classifiers/bench_classifiers.cpp: the date-valid look-up FSEEKV002 on a shared
// classifier of 100,000 rows (1,000 profiles, 100 validity periods each) beside a bare soft seek
// of the same keys on the same work area.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/header.hpp"
#include "platform/text/numfmt.hpp"
#include "recvcore/classifiers.hpp"
#include "startup/globals.hpp"

namespace {

// Builds a classifier table and index on disk once, on the first call from either benchmark, and
// times two look-ups against it through the shared workspace. The first goes through the
// date-valid look-up, the second seeks the index directly, so the gap between them is the cost of
// the date logic. Setup stays outside the timed loops.
constexpr int kCodes = 1000;
constexpr int kPeriods = 100;
const plat::Date kFirst = plat::Date::fromYmd(2015, 1, 1);

struct Classifier {
  std::string dir, table, index;
  Classifier() {
    dir = "/tmp/bench_classifiers_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    table = dir + "/V002.DBF";
    index = dir + "/V0021.NTX";
    plat::dbf::Structure f = {{"IDPR", 'N', 3, 0},
                              {"PRNAME", 'C', 250, 0},
                              {"DATEBEG", 'D', 8, 0},
                              {"DATEEND", 'D', 8, 0}};
    const int reclen = plat::dbf::prepareFields(f);
    std::ofstream out(table, std::ios::binary);
    out << plat::dbf::buildHeader(f, kCodes * kPeriods, kFirst);
    std::string rec(size_t(reclen), ' ');
    for (int c = 0; c < kCodes; ++c)
      for (int p = 0; p < kPeriods; ++p) {
        std::fill(rec.begin(), rec.end(), ' ');
        const std::string code = plat::formatNumber(c, 3, 0);
        std::copy(code.begin(), code.end(), rec.begin() + 1);
        const std::string b = kFirst.addMonths(p).dtos();
        // Periods abut: period 0 runs 20150101 to 20150131 and period 1 begins 20150201. The last
        // period keeps a blank end date, meaning open-ended.
        const std::string e = p + 1 < kPeriods ? (kFirst.addMonths(p + 1) - 1).dtos() : std::string(8, ' ');
        // Offset 254 is the deletion flag (1) plus IDPR (3) plus PRNAME (250); DATEEND follows 8
        // bytes later. Changing a field width means changing these offsets.
        std::copy(b.begin(), b.end(), rec.begin() + 254);
        std::copy(e.begin(), e.end(), rec.begin() + 262);
        out.write(rec.data(), long(rec.size()));
      }
    out.put(char(0x1A));
    // Flushes the buffered rows before the table is opened for indexing.
    out.close();
    plat::db::Workspace ws;
    ws.use("V", table, plat::db::OpenMode::Exclusive);
    ws.cur().createIndex("STR(IDPR,3)+DTOS(DATEBEG)", index);
  }
  ~Classifier() {
    // The files must be closed before their directory is removed.
    su::workspace().closeAll();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

plat::db::WorkArea& opened() {
  static Classifier c;
  auto& ws = su::workspace();
  if (!ws.isOpen("V002")) ws.use("V002", c.table, plat::db::OpenMode::Shared, {c.index});
  return ws.at("V002");
}

// A random profile and a date within its periods.
struct Probe {
  std::mt19937 g{7};
  int code() { return int(g() % kCodes); }
  // Offsets run from 0 to 2999 days, so the latest date is 2023-03-19, before the open-ended
  // period that begins 2023-04-01.
  plat::Date date() { return kFirst + long(g() % (kPeriods * 30)); }
};

void BM_FSEEKV002(benchmark::State& st) {
  opened();
  Probe p;
  for (auto _ : st) {
    bool ok = rc::FSEEKV002(p.code(), p.date());
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_FSEEKV002);

void BM_BareSoftSeek(benchmark::State& st) {
  plat::db::WorkArea& a = opened();
  Probe p;
  for (auto _ : st) {
    // The key must follow the index expression, a three-wide code and then YYYYMMDD. Soft seek
    // stops at the next higher key when there is no exact match.
    bool found = a.seekKey(plat::formatNumber(p.code(), 3, 0) + p.date().dtos(), true);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_BareSoftSeek);

}  // namespace

BENCHMARK_MAIN();
