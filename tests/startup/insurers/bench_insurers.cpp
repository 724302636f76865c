// tests/startup/insurers/bench_insurers.cpp: the contract search of 100,000 receive records, with
// the receive's cache and with a fresh cache for every record.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/install.hpp"

namespace {

constexpr int kRecords = 100000;
constexpr int kInsurers = 60;

// SMO with 60 insurers (every fifth ended with a successor), FNS with contracts of each kind,
// EXCLIST with the lists; all opened shared in the program's work areas.
struct Tables {
  std::string dir = "/tmp/bench_insurers_" + std::to_string(getpid());
  Tables() {
    std::filesystem::create_directories(dir);
    std::string smo =
        "NPP:N:2:0,NAME:C:60,GRP:C:1,DATE_END:D,SMO_ASSIGN:N:2:0,END_ASSIGN:D,PRIZN_OLD:L,"
        "PRIZN_POP:N:2:0\n";
    std::string fns =
        "NPPLPU:N:4:0,SMOFIN:N:2:0,SMO:N:2:0,STAC:N:1:0,POP:N:1:0,YEARBEG:N:4:0,MONTHBEG:N:2:0,"
        "YEAREND:N:4:0,MONTHEND:N:2:0\n";
    for (int i = 1; i <= kInsurers; ++i) {
      const bool ended = i % 5 == 0;
      smo += std::to_string(i) + ",Insurer " + std::to_string(i) + ",0," +
             (ended ? "20231231," + std::to_string(i - 1) + ",," : ",,,") + "F,2\n";
      for (int pop = 0; pop <= 2; ++pop)
        fns += "0," + std::to_string(i) + "," + std::to_string(i) + ",2," + std::to_string(pop) +
               ",2019,1,0,0\n";
    }
    fns += "0,57,99,2,1,2024,1,0,0\n0,57,98,2,1,2024,1,0,0\n0,3,97,2,0,2024,1,0,0\n";
    const std::string exc =
        "LIST:C:10,CODE:N:6:0,VALUE:C:20,DATE_BEG:D,DATE_END:D,COMMENT:C:60\n"
        "SMOASSIGN,46,,,,x\nSPECWORK,1202,42-45,20110201,20110301,x\nSMOREPR,42,,20110401,,x\n";
    make("SMO", smo, {"STR(NPP,2)", "GRP+UPPER(NAME)"});
    make("FNS", fns,
         {"STR(NPPLPU,4)+STR(SMO,2)+STR(STAC,1)+STR(POP,1)", "STR(NPPLPU,4)+STR(SMOFIN,2)"});
    make("EXCLIST", exc, {"LIST+STR(CODE,6)+DTOS(DATE_BEG)"});
    su::CFILEYEAR = "2025";
  }
  void make(const std::string& name, const std::string& csv, const std::vector<std::string>& keys) {
    const std::string path = dir + "/" + name + ".dbf";
    su::install::writeTable(su::install::parseCsv(csv, name), path, name);
    auto& ws = su::workspace();
    std::vector<std::string> ntx;
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string ix = dir + "/" + name + std::to_string(i + 1) + ".ntx";
      ws.use("BUILD", path, plat::db::OpenMode::Exclusive);
      ws.at("BUILD").createIndex(keys[i], ix);
      ws.close("BUILD");
      ntx.push_back(ix);
    }
    ws.use(name, path, plat::db::OpenMode::Shared, ntx);
  }
  ~Tables() {
    su::workspace().closeAll();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const Tables& tables() {
  static Tables t;
  return t;
}

// One receive of 100,000 records over the insurers (and the uninsured), one cache.
void BM_GetfinansCached(benchmark::State& st) {
  tables();
  for (auto _ : st) {
    su::FinanceCache cache;
    for (int r = 0; r < kRecords; ++r) {
      su::FinancingPair p = su::GETFINANS(cache, true, 1, 3, r % (kInsurers + 1), 1 + r % 2);
      benchmark::DoNotOptimize(p);
    }
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * kRecords);
}
BENCHMARK(BM_GetfinansCached)->Unit(benchmark::kMillisecond);

// Every record with a fresh cache: the search of the tables itself.
void BM_GetfinansUncached(benchmark::State& st) {
  tables();
  int r = 0;
  for (auto _ : st) {
    su::FinanceCache cache;
    su::FinancingPair p = su::GETFINANS(cache, true, 1, 3, r % (kInsurers + 1), 1 + r % 2);
    benchmark::DoNotOptimize(p);
    ++r;
  }
  st.SetItemsProcessed(int64_t(st.iterations()));
}
BENCHMARK(BM_GetfinansUncached);

}  // namespace

BENCHMARK_MAIN();
