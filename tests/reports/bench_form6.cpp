// tests/reports/bench_form6.cpp: form 6, polyclinic care of every territory from the top browse,
// twelve months, financing all, on a year register of 1,000,000 generated rows of 400 MOs (places
// 1, 2, 6 and 7, three insurers and the uninsured), from the last answer to the menu with every
// file written, beside one plain walk of the register on its order 1 reading two fields a row.
// The counter "walks" is the form's time in plain walks (the goal: within 3).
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
#include "reports/form6.hpp"
#include "reports/svodout.hpp"
#include "reports/reports.hpp"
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

// The report fixture's installation with 400 MOs under territory 10 and its 2025 register
// generated over them.
rptest::BenchInstall& install() {
  static rptest::BenchInstall i("bench_form6", [] {
    auto& lpu = su::workspace().at("LPU");
    for (int mo = 5001; mo <= 5400; ++mo) {
      lpu.append();
      lpu.put("NPP", plat::Value(mo));
      lpu.put("NPPPREV", plat::Value(10));
      lpu.put("NAME", plat::Value("MO " + std::to_string(mo)));
      lpu.flush();
    }
    lpu.unlock();
    testsupport::VedGenSpec spec;
    spec.mos.clear();
    for (int m = 5001; m <= 5400; ++m) spec.mos.push_back(m);
    return spec;
  });
  return i;
}

// One walk of the register on order 1 reading two fields a row.
double plainWalk() {
  auto& ved = su::workspace().at("VED");
  ved.setOrder(1);
  double sum = 0;
  for (ved.goTop(); !ved.eof(); ved.skip()) sum += ved.get("VISIT").number() + ved.get("SUM_K").number();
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

// Form 6 of kind 1 over every territory, from the rows to the written files.
void BM_Form6(benchmark::State& st) {
  install();
  const double walk = walkSeconds();
  rptest::standOnTerritory(10);
  rp::DialogValues v = rp::defaultValues(6, 2025);
  v.typ = 1;
  v.kvart = 0;
  v.nbeg = 1;
  v.nend = 12;
  v.vid = 1;
  v.vidfin = 3;
  v.vidoth = 3;
  v.vidpf = 2;
  double total = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    rp::settings() = rp::ReportSettings{};
    rp::deriveSettings(v);
    const rp::Form6Run run = rp::form6Rows(v);  // batch: every question takes its Esc answer
    const auto tables = rp::form6Tables(run, v.vidfin, v.vidatt);
    rp::offerTables(tables, 6);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fw::PDELTABL3();
  }
  st.counters["walks"] = total / double(st.iterations()) / walk;
}
BENCHMARK(BM_Form6)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
