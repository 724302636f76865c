// tests/reports/bench_form4.cpp: form 4 of polyclinic care (kind 1, scope 1 from a territory, twelve
// months) on a year register of 1,000,000 generated rows, beside one plain walk of the register on
// its order 1 reading two fields a row. The counter "walks" is the form's time in plain walks (the
// goal: within 3).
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
#include "reports/form4.hpp"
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

// The report fixture's installation with its 2025 register replaced by the generated one.
rptest::BenchInstall& install() {
  static rptest::BenchInstall i("bench_form4");
  return i;
}

// One plain walk of the register on order 1, no relations, two fields a row.
double plainWalk() {
  auto& ved = su::workspace().at("VED");
  ved.setOrder(1);
  ved.clearRelations();
  double sum = 0;
  for (ved.goTop(); !ved.eof(); ved.skip()) sum += ved.get("VISIT").number() + ved.get("SUM_K").number();
  su::setRegisterRelations("VED", "VED", 2025);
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

// Form 4 of polyclinic care from the first territory's row over every territory and the year.
void BM_Form4(benchmark::State& st) {
  install();
  const double walk = walkSeconds();
  rptest::standOnTerritory(10);
  rp::DialogValues v = rp::defaultValues(4, 2025);
  v.typ = 1;
  v.kvart = 0;
  v.nbeg = 1;
  v.nend = 12;
  v.vid = 1;
  v.vidfin = 3;
  v.vidoth = 3;
  v.vidpop = 3;
  v.feld = 2;
  double total = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    rp::settings().text = fw::ReportRecord{};
    rp::deriveSettings(v);
    rp::buildForm4(rp::form4Args(v));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fw::PDELTABL3();
  }
  st.counters["walks"] = total / double(st.iterations()) / walk;
}
BENCHMARK(BM_Form4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
