// tests/app/bench_batch.cpp: records per second of a batch receive of 100,000 generated
// polyclinic records with the real program (mode "0", the file examined, not transferred).
//
// A demo installation is made with mkinst once; each iteration puts the generated register file
// and its companion back into IMPORT and runs `rvmo A N0012501 0`. Target: 60 s for the file.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/checkcase.hpp"
#include "tests/support/register.hpp"

namespace {

namespace fsys = std::filesystem;
constexpr int kRecords = 100000;

int runProgram(const std::vector<std::string>& argv, const fsys::path& dir, const fsys::path& home) {
  return testsupport::waitFor(
      testsupport::startInInstallation(argv, (dir / "user").string(), home.string()));
}

void BM_BatchReceive(benchmark::State& state) {
  std::random_device rd;
  const fsys::path dir = fsys::temp_directory_path() / ("rvmo_bench_batch_" + std::to_string(rd()));
  const fsys::path home = dir / "home", gen = dir / "gen";
  fsys::create_directories(dir / "user");
  fsys::create_directories(gen);
  const std::string src(RVMO_SOURCE_DIR), bin(RVMO_BINARY_DIR);
  if (runProgram({bin + "/mkinst", home.string(), src + "/data/dictionary", src + "/data/demo"},
                 dir, home) != 0) {
    state.SkipWithError("mkinst failed");
    return;
  }
  std::vector<testsupport::FieldRow> rows, companion;
  rows.reserve(kRecords);
  for (int i = 1; i <= kRecords; ++i) {
    rows.push_back(testsupport::polyclinicVisit(i));
    companion.push_back({{"GUID1", "GUID" + std::to_string(i)}});
  }
  testsupport::writeTable((gen / "N0012501.DBF").string(), testsupport::dictionaryFields("85"), rows);
  testsupport::writeTable((gen / "XN0012501.DBF").string(), testsupport::dictionaryFields("86"),
                          companion);
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* f : {"N0012501.DBF", "XN0012501.DBF"})
      fsys::copy_file(gen / f, home / "IMPORT" / f, fsys::copy_options::overwrite_existing);
    state.ResumeTiming();
    int st = runProgram({bin + "/rvmo", "A", "N0012501", "0"}, dir, home);
    if (st != 0) state.SkipWithError("the batch receive did not pass");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
  std::error_code ec;
  fsys::remove_all(dir, ec);
}
BENCHMARK(BM_BatchReceive)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
