// tests/reports/benchinstall.hpp: the installation the report benchmarks run on: the report
// fixture's installation (demo data and tests/reports/fixture) made by mkinst in a scratch
// directory, the program's start-up state set as a batch run, and its 2025 year register replaced
// by a generated one. Shared by the benchmarks of the forms and statements.
#pragma once

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "framework/desktop.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/headless.hpp"
#include "platform/core/config.hpp"
#include "platform/text/date.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/db/workarea.hpp"
#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "platform/fs/dospath.hpp"
#include "reports/reports.hpp"
#include "startup/dictionary.hpp"
#include "startup/globals.hpp"
#include "startup/install.hpp"
#include "startup/mainproc.hpp"
#include "startup/registers.hpp"
#include "startup/workyear.hpp"
#include "tests/support/vedgen.hpp"

namespace rptest {

// An empty table `stem`.dbf in `dir` of the fields of `dir`/`like`.dbf, every file of `dir` whose
// name starts with `stem` (lower or upper case: the table, its memo and indexes) removed first.
// Returns the new table's path.
inline std::string emptyTableLike(const std::filesystem::path& dir, const std::string& like,
                                  const std::string& stem) {
  plat::dbf::Structure fields;
  {
    plat::dbf::Table t;
    t.openOrThrow((dir / (like + ".dbf")).string(), plat::dbf::OpenMode::ReadOnly);
    fields = t.fields();
  }
  for (auto& f : fields) f.offset = 0;
  std::string upper = stem;
  for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.rfind(stem, 0) == 0 || n.rfind(upper, 0) == 0) std::filesystem::remove(e.path());
  }
  const std::string path = (dir / (stem + ".dbf")).string();
  plat::dbf::create(path, fields, stem);
  return path;
}

// `name` names the scratch directory; `spec`, called once the empty register is created and the
// tables are open, gives what to generate (it may add the rows the generated register names).
struct BenchInstall {
  std::filesystem::path root;
  std::filesystem::path home;
  plat::con::HeadlessConsole con;
  plat::con::ConsoleScope scope{con};

  explicit BenchInstall(const std::string& name,
                        const std::function<testsupport::VedGenSpec()>& spec = {})
      : root(std::filesystem::temp_directory_path() / ("rvmo_" + name + "_" + std::to_string(getpid()))),
        home(root / "home") {
    namespace fsys = std::filesystem;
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
    const std::string ved = emptyTableLike(home / "DAT", "ved2025", "ved2025");
    testsupport::generateVed(ved, spec ? spec() : testsupport::VedGenSpec{});
    su::CFILEYEAR = su::CSETYEAR = "2025";
    su::buildPlaceLists(2025);
    su::openYearRegisters();
  }
  ~BenchInstall() {
    su::workspace().closeAll();
    plat::config::reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  BenchInstall(const BenchInstall&) = delete;
  BenchInstall& operator=(const BenchInstall&) = delete;
};

// Seconds one call of `walk` takes: the plain walk of the register a benchmark divides its report's
// time by (the "walks" counter).
inline double secondsOf(const std::function<double()>& walk) {
  const auto t0 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(walk());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The MO browse standing on territory `ter`'s row in its shown order (2), where a report of a
// browse level starts.
inline void standOnTerritory(int ter) {
  auto& lpu = su::workspace().at("LPU");
  lpu.setOrder(1);
  lpu.seekKey(plat::formatNumber(ter, 4, 0));
  const auto rec = lpu.recNo();
  lpu.setOrder(2);
  lpu.goTo(uint32_t(rec));
}

}  // namespace rptest
