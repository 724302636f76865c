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
#include "tests/support/vedgen.hpp"

namespace {

namespace fsys = std::filesystem;

// The report fixture's installation with its 2025 register replaced by the generated one.
struct Install {
  fsys::path root = fsys::temp_directory_path() / ("rvmo_bench_form6_" + std::to_string(getpid()));
  fsys::path home = root / "home";
  plat::con::HeadlessConsole con;
  plat::con::ConsoleScope scope{con};

  Install() {
    fsys::create_directories(home);
    fsys::create_directories(root / "drive_c" / "TMP" / "TABL3");
    const fsys::path src(RVMO_SOURCE_DIR);
    su::install::mkinstMain({home.string(), (src / "data" / "dictionary").string(),
                             (src / "data" / "demo").string(), (src / "tests" / "reports" / "fixture").string()});
    plat::config::reset();
    plat::config::setInstallDir(home.string());
    plat::config::setDrive('C', (root / "drive_c").string());
    plat::config::setProgramDir("C:\\RVMO\\");
    plat::fs::resetCurrentDirs();
    fw::resetState();
    fw::PWINIT();
    fw::setBatchMode(true);
    fw::PNROWS = 25;
    fw::PCEXEPATH = "C:\\RVMO\\";
    su::resetGlobals();
    su::CPATHDAT = su::FFULLPATH("DAT");
    su::CPATHPRJ = su::FFULLPATH("PRJ");
    su::CPATHECO = su::FFULLPATH("ECO");
    su::CPATHTMP = "C:\\TMP\\";
    su::registerMain();
    su::publishDirectories();
    con.clock().set(plat::Date::fromYmd(2025, 5, 15), 10 * 3600);
    su::OPENFILES();
    rp::registerReports();
    // The generated register in place of the fixture's.
    const std::string ved = (home / "DAT" / "ved2025.dbf").string();
    plat::dbf::Structure fields;
    {
      plat::dbf::Table t;
      t.openOrThrow(ved, plat::dbf::OpenMode::ReadOnly);
      fields = t.fields();
    }
    for (auto& f : fields) f.offset = 0;
    for (const auto& e : fsys::directory_iterator(home / "DAT")) {
      const std::string n = e.path().filename().string();
      if (n.rfind("ved2025", 0) == 0 || n.rfind("VED2025", 0) == 0) fsys::remove(e.path());
    }
    plat::dbf::create(ved, fields, "ved2025");
    // 400 MOs under territory 10.
    {
      auto& lpu = su::workspace().at("LPU");
      for (int mo = 5001; mo <= 5400; ++mo) {
        lpu.append();
        lpu.put("NPP", plat::Value(mo));
        lpu.put("NPPPREV", plat::Value(10));
        lpu.put("NAME", plat::Value("MO " + std::to_string(mo)));
        lpu.flush();
      }
      lpu.unlock();
    }
    testsupport::VedGenSpec spec;
    spec.mos.clear();
    for (int mo = 5001; mo <= 5400; ++mo) spec.mos.push_back(mo);
    testsupport::generateVed(ved, spec);
    su::CFILEYEAR = su::CSETYEAR = "2025";
    su::buildPlaceLists(2025);
    su::openYearRegisters();
  }
  ~Install() {
    su::workspace().closeAll();
    plat::config::reset();
    std::error_code ec;
    fsys::remove_all(root, ec);
  }
};

Install& install() {
  static Install i;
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
  static const double s = [] {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(plainWalk());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }();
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
  auto& lpu = su::workspace().at("LPU");
  lpu.setOrder(1);
  lpu.seekKey(plat::formatNumber(10, 4, 0));
  const auto rec = lpu.recNo();
  lpu.setOrder(2);
  lpu.goTo(uint32_t(rec));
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
