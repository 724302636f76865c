// tests/reports/bench_legacy.cpp: the statements of earlier years on a year register of 2011 of
// 1,000,000 generated rows: the form-9 statement (polyclinic, every territory, twelve months) beside
// one walk of the register on its order 3 reading the fields the engine reads (the counter "walks",
// goal: within 3), and the dental statement of every territory (reported); then the consolidated
// statement of kind 3 (paraclinic) over a generated paraclinic register of 2025 (reported).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "framework/desktop.hpp"
#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "framework/viewer.hpp"
#include "framework/window.hpp"
#include "platform/db/workarea.hpp"
#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "reports/dental.hpp"
#include "reports/dispatch.hpp"
#include "reports/form9.hpp"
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

// The report fixture's installation (its own 2025 register kept small) with a generated register
// of 2011 as the working year's.
rptest::BenchInstall& install() {
  static rptest::BenchInstall i("bench_legacy", [] {
    testsupport::VedGenSpec s;
    s.rows = 1000;
    return s;
  });
  static const bool made = [] {
    const fsys::path dat = i.home / "DAT";
    su::workspace().close("VED");
    su::workspace().close("PAR");
    const std::string ved = rptest::emptyTableLike(dat, "ved2025", "ved2011");
    testsupport::VedGenSpec s;
    s.year = 2011;
    testsupport::generateVed(ved, s);
    su::CFILEYEAR = su::CSETYEAR = "2011";
    su::buildPlaceLists(2011);
    su::openYearRegisters();
    su::CBEGATTACH = "200912";
    su::CENDATTACH = "201012";
    return true;
  }();
  (void)made;
  return i;
}

// One walk of the register on order 3 (MO, month, place, purpose) reading the engine's fields.
double walkOrder3() {
  auto& ved = su::workspace().at("VED");
  ved.setOrder(3);
  double sum = 0;
  for (ved.goTop(); !ved.eof(); ved.skip()) {
    if (!ved.get("DATE_LECH").empty()) continue;
    if (!rp::LFIN(3, ved.get("SMOFIN").text())) continue;
    sum += ved.get("VISIT").number() + ved.get("SUM_K").number() + ved.get("SUMMA").number() +
           ved.get("VISIT1").number() + ved.get("SUM1_K").number() + ved.get("NPPDOCTOR").number();
  }
  return sum;
}

double walkSeconds() {
  static const double s = rptest::secondsOf(walkOrder3);
  return s;
}

void periodOfTheYear(int mode) {
  rp::DialogValues v = rp::defaultValues(mode, 2011);
  v.kvart = 0;
  v.nbeg = 1;
  v.nend = 12;
  rp::deriveSettings(v);
}

void BM_WalkOrder3(benchmark::State& st) {
  install();
  for (auto _ : st) benchmark::DoNotOptimize(walkOrder3());
}
BENCHMARK(BM_WalkOrder3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Form9(benchmark::State& st) {
  install();
  const double walk = walkSeconds();
  rptest::standOnTerritory(10);
  periodOfTheYear(9);
  rp::Form9Args a;
  a.scope = 2;
  a.kind = rp::kPolyclinic;
  size_t tables = 0;
  double total = 0;
  for (auto _ : st) {
    rptest::standOnTerritory(10);
    install().con.feedScript("Enter");  // all insurers
    const auto t0 = std::chrono::steady_clock::now();
    const rp::Form9Result r = rp::form9Statement(a);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    tables = r.tables.size();
  }
  st.counters["walks"] = total / double(st.iterations()) / walk;
  st.counters["tables"] = double(tables);
}
BENCHMARK(BM_Form9)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Dental(benchmark::State& st) {
  install();
  const double walk = walkSeconds();
  periodOfTheYear(11);
  double total = 0;
  size_t rows = 0;
  for (auto _ : st) {
    rptest::standOnTerritory(10);
    const auto t0 = std::chrono::steady_clock::now();
    const rp::DentalStatement s = rp::dentalStatement(0, 2, 1);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rows = s.rows.size();
  }
  st.counters["walks"] = total / double(st.iterations()) / walk;
  st.counters["rows"] = double(rows);
}
BENCHMARK(BM_Dental)->Unit(benchmark::kMillisecond)->Iterations(2);

// A paraclinic register of 2025 of `rows` generated rows in place of the installation's: the
// purposes of the 2021 tables, outpatient and in-patient, some above the base programme.
void generatePar2025(uint64_t rows) {
  const fsys::path dat = install().home / "DAT";
  su::workspace().close("VED");
  su::workspace().close("PAR");
  const std::string par = rptest::emptyTableLike(dat, "par2025", "par2025");
  plat::dbf::Table t;
  t.openOrThrow(par, plat::dbf::OpenMode::Exclusive);
  std::mt19937 rng(7);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  static const char* const purposes[] = {"22", "23", "24", "25", "26", "27", "30"};
  static const char* const codes[] = {"57_2_57", " 3_2_ 3", "-1"};
  static const int mos[] = {1, 2, 3, 11, 101};
  auto put = [&](std::string& rec, const char* name, const plat::Value& v) {
    const int f = t.fieldIndex(name);
    if (f >= 0) plat::dbf::putValue(t.field(f), rec, v);
  };
  for (uint64_t i = 0; i < rows; ++i) {
    std::string rec = t.blankRecord();
    const int fin = int(pick(3));
    const double sum = double(pick(500000)) / 100.0;
    put(rec, "NPPLPU", plat::Value(mos[pick(5)]));
    put(rec, "MONTH", plat::Value(int(pick(12)) + 1));
    put(rec, "NPPSMO", plat::Value(fin == 0 ? 57 : fin == 1 ? 3 : 0));
    put(rec, "PURPOSE", plat::Value(std::string(purposes[pick(7)])));
    put(rec, "NPPDOCTOR", plat::Value(1801));
    put(rec, "DATE_TAR", plat::Value(plat::Date::fromYmd(2025, 1, 1)));
    put(rec, "STACIONAR", plat::Value(int(pick(4) == 0)));
    if (pick(10) == 0) put(rec, "OVER_BASE", plat::Value(7));
    put(rec, "SMOFIN", plat::Value(std::string(codes[fin])));
    put(rec, "SMOFIN1", plat::Value(std::string(codes[fin])));
    put(rec, "VISIT", plat::Value(int(pick(5)) + 1));
    put(rec, "SUMMA", plat::Value(sum));
    put(rec, "SUM_K", plat::Value(sum));
    t.append(rec);
  }
  t.close();
  su::CFILEYEAR = su::CSETYEAR = "2025";
  su::buildPlaceLists(2025);
  su::openYearRegisters();
}

// The consolidated statement of kind 3, every territory, twelve months, to the MOs' period parts.
void BM_Kind3(benchmark::State& st) {
  install();
  static const bool made = (generatePar2025(200000), true);
  (void)made;
  rp::StatementHooks& h = rp::statementHooks();
  const rp::StatementHooks saved = h;
  size_t mos = 0;
  h.moPrintRows = [&mos](const rp::MoStatement&) { ++mos; };
  h.handOver = [](const rp::StatementOutput&) {};
  rp::DialogValues v = rp::defaultValues(10, 2025);
  v.typ = 2;
  v.nbeg = 1;
  v.nend = 12;
  v.vid = 3;
  v.vidoth = 1;
  v.vidrazr = 0;
  for (auto _ : st) {
    rptest::standOnTerritory(10);
    rp::MAKEDOC(v);
  }
  st.counters["mos"] = double(mos) / double(st.iterations());
  h = saved;
}
BENCHMARK(BM_Kind3)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
