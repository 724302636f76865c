// tests/reports/bench_statement.cpp: the consolidated statement of kinds 1 (polyclinic) and 14
// (all care), every territory, twelve months, with the program's own column rules and layout maps,
// on a year register of 1,000,000 generated rows, beside one plain walk of the register on its
// order 3 reading the fields the column rules read. The counter "walks" is the statement's time in
// plain walks (the goals: within 3 for kind 1, within 5 for kind 14, whose hospital rows are read
// once per financing subset). The printed tables are left out: the hand-over only counts.
#include <benchmark/benchmark.h>

#include <chrono>

#include "framework/msgbox.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/numfmt.hpp"
#include "reports/dispatch.hpp"
#include "reports/stmtengine.hpp"
#include "startup/settings.hpp"
#include "tests/reports/benchinstall.hpp"

namespace {

rptest::BenchInstall& install() {
  static rptest::BenchInstall i("bench_statement");
  return i;
}

// One walk of the register on order 3 (MO, month, place, purpose) reading the engine's fields.
double plainWalk() {
  auto& ved = su::workspace().at("VED");
  ved.setOrder(3);
  double sum = 0;
  for (ved.goTop(); !ved.eof(); ved.skip()) {
    if (!ved.get("DATE_LECH").empty()) continue;
    sum += ved.get("PLACE").number() + ved.get("NPPDOCTOR").number() + double(ved.get("PURPOSE").text().size()) +
           double(ved.get("SMOFIN").text().size()) + double(ved.get("SMOFIN1").text().size()) +
           ved.get("VISIT").number() + ved.get("SUM_K").number() + ved.get("SUMMA").number() +
           ved.get("BED_DAY").number() + ved.get("UET_ALL").number() + ved.get("DETAIL").number();
  }
  return sum;
}

double walkSeconds() {
  static const double s = rptest::secondsOf(plainWalk);
  return s;
}

void BM_PlainWalkOrder3(benchmark::State& st) {
  install();
  for (auto _ : st) benchmark::DoNotOptimize(plainWalk());
}
BENCHMARK(BM_PlainWalkOrder3)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Statement(benchmark::State& st) {
  install();
  const double walk = walkSeconds();
  rp::StatementHooks& h = rp::statementHooks();
  const rp::StatementHooks saved = h;
  size_t mos = 0;
  h.moPrintRows = [&mos](const rp::MoStatement&) { ++mos; };
  h.handOver = [](const rp::StatementOutput&) {};
  auto& lpu = su::workspace().at("LPU");
  lpu.setOrder(1);
  lpu.seekKey(plat::formatNumber(10, 4, 0));
  const auto rec = lpu.recNo();
  lpu.setOrder(2);
  lpu.goTo(uint32_t(rec));
  rp::DialogValues v = rp::defaultValues(10, 2025);
  v.typ = 2;
  v.nbeg = 1;
  v.nend = 12;
  v.vid = int(st.range(0));
  v.vidoth = 1;
  v.vidrazr = 0;
  double total = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    rp::MAKEDOC(v);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  st.counters["walks"] = total / double(st.iterations()) / walk;
  st.counters["mos"] = double(mos) / double(st.iterations());
  h = saved;
}
BENCHMARK(BM_Statement)->Arg(1)->Arg(14)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
