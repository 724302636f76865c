// tests/reports/bench_permo.cpp: the per-MO report on generated year registers of 1,000,000 rows:
// the paraclinic sub-report over all territories and the twelve months on a `PAR` of one purpose
// beside one plain walk of that register (order 1, no relations, two fields a row), counter
// "walks" (the goal: within 3); and place 1 of one MO in one month beside the plain walk of `VED`,
// counter "percent" (the goal: under 1, the sub-report seeks its rows and never scans).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "framework/msgbox.hpp"
#include "framework/viewer.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/dbf/fields.hpp"
#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "reports/permoparts.hpp"
#include "startup/globals.hpp"
#include "startup/settings.hpp"
#include "startup/registers.hpp"
#include "tests/reports/benchinstall.hpp"

namespace {

namespace fsys = std::filesystem;

constexpr const char* kPurpose = "29";  // one paraclinic purpose of the demo's place 10

// Replaces the year's paraclinic register by `rows` generated rows of the one purpose.
void generatePar(const fsys::path& dat, uint64_t rows) {
  su::closeYearRegisters();
  const std::string par = (dat / "par2025.dbf").string();
  plat::dbf::Structure fields;
  {
    plat::dbf::Table t;
    t.openOrThrow(par, plat::dbf::OpenMode::ReadOnly);
    fields = t.fields();
  }
  for (auto& f : fields) f.offset = 0;
  for (const auto& e : fsys::directory_iterator(dat)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("par2025", 0) == 0 || n.rfind("PAR2025", 0) == 0) fsys::remove(e.path());
  }
  plat::dbf::create(par, fields, "par2025");
  plat::dbf::Table t;
  t.openOrThrow(par, plat::dbf::OpenMode::Exclusive);
  std::mt19937 rng(7);
  const int mos[] = {1, 2, 3, 11, 101};
  const int docs[] = {1001, 1002, 1010};
  static const char* const codes[] = {"57_2_57", " 3_2_ 3", "-1"};
  auto put = [&](std::string& rec, const char* name, const plat::Value& v) {
    const int f = t.fieldIndex(name);
    if (f >= 0) plat::dbf::putValue(t.field(f), rec, v);
  };
  for (uint64_t i = 0; i < rows; ++i) {
    std::string rec = t.blankRecord();
    const int fin = int(rng() % 3);
    put(rec, "NPPLPU", plat::Value(mos[rng() % 5]));
    put(rec, "MONTH", plat::Value(int(rng() % 12) + 1));
    put(rec, "PURPOSE", plat::Value(std::string(kPurpose)));
    put(rec, "NPPSMO", plat::Value(fin == 0 ? 57 : fin == 1 ? 3 : 0));
    put(rec, "NPPDOCTOR", plat::Value(docs[rng() % 3]));
    put(rec, "LPU_FROM", plat::Value(mos[rng() % 5]));
    put(rec, "SMOFIN", plat::Value(std::string(codes[fin])));
    const int visits = int(rng() % 5) + 1;
    put(rec, "VISIT", plat::Value(visits));
    put(rec, "SUMMA", plat::Value(visits * 100.0));
    put(rec, "SUM_K", plat::Value(visits * 110.0));
    t.append(rec);
  }
  t.close();
  su::openYearRegisters();
}

rptest::BenchInstall& install() {
  static rptest::BenchInstall i("bench_permo");
  static const bool par = (generatePar(i.home / "DAT", 1000000), true);
  (void)par;
  return i;
}

// One plain walk of a register on order 1, no relations, two fields a row.
double plainWalk(const char* alias) {
  auto& a = su::workspace().at(alias);
  a.setOrder(1);
  a.clearRelations();
  double sum = 0;
  for (a.goTop(); !a.eof(); a.skip()) sum += a.get("VISIT").number() + a.get("SUM_K").number();
  su::setRegisterRelations(alias, alias, 2025);
  return sum;
}

rp::PerMoRun runOn(int mo, int month) {
  rptest::standOnTerritory(10);
  rptest::standOnTerritory(mo);
  rp::PerMoRun r;
  r.mo = mo;
  r.month = month;
  r.yearMonth = "2025" + std::string(month < 10 ? "0" : "") + std::to_string(month);
  return r;
}

void BM_PlainWalkPar(benchmark::State& st) {
  install();
  for (auto _ : st) benchmark::DoNotOptimize(plainWalk("PAR"));
}
BENCHMARK(BM_PlainWalkPar)->Unit(benchmark::kMillisecond)->Iterations(3);

// The paraclinic sub-report of "Все территории", months 1 to 12, by investigation.
void BM_ParaclinicAllTerritories(benchmark::State& st) {
  install();
  const double walk = rptest::secondsOf([] { return plainWalk("PAR"); });
  const rp::PerMoRun run = runOn(1, 1);
  su::MYPURPOSE = kPurpose;
  rp::ParaclinicArgs a;
  a.scope = 2;
  a.nbeg = 1;
  a.nend = 12;
  double total = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(rp::SVODMONTHP(run, a));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fw::PDELTABL3();
  }
  st.counters["walks"] = total / double(st.iterations()) / walk;
}
BENCHMARK(BM_ParaclinicAllTerritories)->Unit(benchmark::kMillisecond)->Iterations(3);

// Place 1 of one MO in one month: a share of the plain walk of `VED`.
void BM_PolyclinicPlaceOfOneMo(benchmark::State& st) {
  install();
  const double walk = rptest::secondsOf([] { return plainWalk("VED"); });
  const rp::PerMoRun run = runOn(1, 3);
  double total = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(rp::SVODMONTH(run, 1, 3, 3, 2, 2, 2, 1, 1));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fw::PDELTABL3();
  }
  st.counters["percent"] = 100.0 * total / double(st.iterations()) / walk;
}
BENCHMARK(BM_PolyclinicPlaceOfOneMo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
