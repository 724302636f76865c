// tests/reports/bench_reports.cpp: form 1 (kinds 1 and 2, every territory, twelve months) on a
// year register of 1,000,000 generated rows, beside one plain walk of the register on its order 1
// reading the fields the form reads. The counter "walks" is the form's time in plain walks (the
// goal: within 3); the consolidated statement of kind 10 beside the same walk (goal: within 4).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "framework/desktop.hpp"
#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "framework/viewer.hpp"
#include "framework/window.hpp"
#include "platform/console/headless.hpp"
#include "platform/core/config.hpp"
#include "platform/db/workarea.hpp"
#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/numfmt.hpp"
#include "reports/dispatch.hpp"
#include "reports/reports.hpp"
#include "reports/stmtengine.hpp"
#include "startup/dictionary.hpp"
#include "startup/globals.hpp"
#include "startup/install.hpp"
#include "startup/mainproc.hpp"
#include "startup/registers.hpp"
#include "startup/settings.hpp"
#include "startup/workyear.hpp"
#include "tests/reports/benchinstall.hpp"
#include "tests/support/vedgen.hpp"

namespace {

namespace fsys = std::filesystem;

// The report fixture's installation with its 2025 register replaced by the generated one.
rptest::BenchInstall& install() {
  static rptest::BenchInstall i("bench_reports");
  return i;
}

// One walk of the register on order 1 reading what the fillers read.
double plainWalk() {
  auto& ved = su::workspace().at("VED");
  ved.setOrder(1);
  double sum = 0;
  for (ved.goTop(); !ved.eof(); ved.skip()) {
    if (!ved.get("DATE_LECH").empty()) continue;
    if (!rp::LFIN(3, ved.get("SMOFIN").text())) continue;
    sum += ved.get("VISIT").number() + ved.get("SUM_K").number() + ved.get("BED_DAY").number();
  }
  return sum;
}

double walkSeconds() {
  static const double s = rptest::secondsOf(plainWalk);
  return s;
}

void BM_PlainWalk(benchmark::State& st) {
  install();
  for (auto _ : st) benchmark::DoNotOptimize(plainWalk());
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

// Form 1 of a kind over every territory and the year's months.
void BM_Form1(benchmark::State& st) {
  install();
  const double walk = walkSeconds();
  rptest::standOnTerritory(10);
  rp::DialogValues v = rp::defaultValues(1, 2025);
  v.typ = 1;
  v.nbeg = 1;
  v.nend = 12;
  v.vid = int(st.range(0));
  v.vidfin = 3;
  double total = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    rp::settings().text = fw::ReportRecord{};
    rp::MAKEDOC(v);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fw::PDELTABL3();
  }
  st.counters["walks"] = total / double(st.iterations()) / walk;
}
BENCHMARK(BM_Form1)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The consolidated statement of kind 10 (polyclinic, hospital by subset, ambulance), source 1,
// every territory, twelve months, to the MOs' period parts. The column rules and maps stand in as
// one money cell each, so the time is the engine's walk and the statement's sums.
void BM_Svod10(benchmark::State& st) {
  install();
  const double walk = walkSeconds();
  rp::StatementHooks& h = rp::statementHooks();
  const auto money = [](rp::EngineRun& e) { rp::engineRow(e)[2] += e.sign * rp::FSUM(*e.ved, e.a.paidBy, e.suffix, e.year); };
  const auto map = [](const rp::StatementRow& from, rp::StatementRow& to, const rp::MapCall&) { to[2] += from[2]; };
  h.polyclinicRow = h.hospitalRow = money;
  h.PFILLMASPOL = h.PFILLMASSTAC = h.PFILLMASALL = map;
  size_t mos = 0;
  h.moPrintRows = [&mos](const rp::MoStatement&) { ++mos; };
  h.handOver = [](const rp::StatementOutput&) {};
  rptest::standOnTerritory(10);
  rp::DialogValues v = rp::defaultValues(10, 2025);
  v.typ = 2;
  v.nbeg = 1;
  v.nend = 12;
  v.vid = 10;
  v.vidoth = 1;
  v.vidrazr = 0;  // every MO, as the dialog of this mode sets it
  double total = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    rp::MAKEDOC(v);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  st.counters["walks"] = total / double(st.iterations()) / walk;
  st.counters["mos"] = double(mos) / double(st.iterations());
  h = rp::StatementHooks{};
}
BENCHMARK(BM_Svod10)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
