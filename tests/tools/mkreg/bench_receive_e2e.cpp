// tests/tools/mkreg/bench_receive_e2e.cpp: speed of the main road (make bench, reported, not
// gating). mkreg making 100,000 polyclinic records, and on a scratch demo installation the receive
// of seeded registers by a child `rvmo A NAME 1`: 10,000 and 100,000 polyclinic records and 20,000
// hospital records, with the child's wall and CPU seconds, records per second, peak resident memory
// (the program's own, sampled) and the part of it the index page caches may take (the engine
// caches every page of an index it reads, so their share is bounded by the index files' sizes).
// Tables are read through shared maps of their files, so the resident figure also holds the
// tables' pages that were read (file pages of the system's page cache); the peak of anonymous
// resident memory leaves them out. The polyclinic receives run a second time with every index's
// cache held to a few hundred pages (RVMO_NTX_CACHE_PAGES), which measures the peak apart from the
// page caches.
//
// Targets: the 100,000-record receive under 60 s on one core, and with every check family built
// 100,000 N records under 30 s and 20,000 S records under 20 s; without the page caches the peak at
// 100,000 within 10 % of that at 10,000; mkreg 100,000 records under 5 s. The summary after the
// runs says whether each was met, and gives each receive beside its floor: the register's records
// read and appended into a table of the same structure, with nothing checked, priced or indexed
// (the least any receive of the file does).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "platform/proc/run.hpp"
#include "platform/text/cp866.hpp"
#include "tests/support/tempdir.hpp"
#include "tools/mkreg/generator.hpp"

namespace {

namespace fsys = std::filesystem;

struct Outcome {
  double wall = 0, cpu = 0, floor = 0;
  double peakMb = 0, peakAnonMb = 0, cacheMb = 0;
  int status = -1;
};
std::map<std::string, Outcome> gOutcomes;

// A demo installation made by mkinst with the program beside it.
struct Scratch {
  testsupport::TempDir dir{"bench_e2e"};
  fsys::path home = dir.path("home");
  bool made = false;
  Scratch() {
    const std::string src(RVMO_SOURCE_DIR), bin(RVMO_BINARY_DIR);
    plat::proc::RunOptions quiet;
    made = plat::proc::run({bin + "/mkinst", home.string(), src + "/data/dictionary", src + "/data/demo"}, quiet) == 0;
    if (made) fsys::copy_file(bin + "/rvmo", home / "rvmo");
    fsys::create_directories(dir.path("user"));
  }
  mkreg::Result generate(char kind, int mo, long records) {
    mkreg::Options o;
    o.installation = home.string();
    o.kind = kind;
    o.mo = mo;
    o.year = 2025;
    o.month = 4;
    o.records = records;
    o.seed = 2504;
    return mkreg::generate(o);
  }
  // The index files' bytes under the installation (an upper bound of the page caches).
  double indexMb() const {
    uintmax_t n = 0;
    for (const auto& e : fsys::recursive_directory_iterator(home))
      if (e.is_regular_file() && plat::text::upper(e.path().extension().string()) == ".NTX") n += e.file_size();
    return double(n) / (1024.0 * 1024.0);
  }
  // Runs `rvmo A name 1` as a child on the line console; its resources from wait4. With
  // `cachePages`, each index of the child keeps at most that many pages cached.
  Outcome receive(const std::string& name, int cachePages = 0) {
    Outcome out;
    std::fflush(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      setenv("HOME", dir.path("user").c_str(), 1);
      setenv("RVMO_HOME", home.c_str(), 1);
      setenv("LANG", "C.UTF-8", 1);
      if (cachePages > 0) setenv("RVMO_NTX_CACHE_PAGES", std::to_string(cachePages).c_str(), 1);
      if (chdir(home.c_str()) != 0) _exit(120);
      execl("./rvmo", "./rvmo", "A", name.c_str(), "1", (char*)nullptr);
      _exit(127);
    }
    // The peak is the program's own high-water mark (VmHWM once it runs rvmo), sampled every 5 ms
    // until it ends: wait4's ru_maxrss would also count the bench's pages, which the child holds
    // between fork and exec, and those grow with the records the bench generated.
    int st = 0;
    struct rusage ru {};
    long peakKb = 0, anonKb = 0;
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    while (wait4(pid, &st, WNOHANG, &ru) != pid) {
      std::ifstream in(status);
      bool program = false;
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("Name:", 0) == 0) program = line.find("rvmo") != std::string::npos;
        else if (program && line.rfind("VmHWM:", 0) == 0) peakKb = std::max(peakKb, std::atol(line.c_str() + 6));
        else if (program && line.rfind("RssAnon:", 0) == 0) anonKb = std::max(anonKb, std::atol(line.c_str() + 8));
      }
      usleep(5000);
    }
    out.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    out.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    out.peakMb = double(peakKb > 0 ? peakKb : ru.ru_maxrss) / 1024.0;
    out.peakAnonMb = double(anonKb) / 1024.0;
    out.cacheMb = indexMb();
    out.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return out;
  }
};

// The floor of a receive of `file`: its records read one by one and appended into a new table of
// its structure in `dir`, committed once at the end.
double floorSeconds(const std::string& file, const fsys::path& dir) {
  const auto t0 = std::chrono::steady_clock::now();
  plat::dbf::Table in;
  in.openOrThrow(file, plat::dbf::OpenMode::ReadOnly);
  const std::string out = (dir / "FLOOR.DBF").string();
  plat::dbf::create(out, in.fields());
  plat::dbf::Table copy;
  copy.openOrThrow(out, plat::dbf::OpenMode::Exclusive);
  std::string rec;
  for (uint32_t r = 1; r <= in.lastRec(); ++r) {
    in.readRecord(r, rec);
    copy.append(rec);
  }
  copy.commit();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_MkregPolyclinic(benchmark::State& state) {
  Scratch s;
  if (!s.made) return state.SkipWithError("mkinst failed");
  const long n = state.range(0);
  double secs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    s.generate('N', 1, n);
    secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(secs);
  }
  state.counters["records_per_s"] = double(n) / secs;
  gOutcomes["mkreg N " + std::to_string(n)] = Outcome{secs, secs, 0, 0, 0};
}
BENCHMARK(BM_MkregPolyclinic)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Pages an index keeps cached in the runs that measure memory apart from the page caches.
constexpr int kFewCachePages = 256;

void receiveBench(benchmark::State& state, char kind, int mo, int cachePages = 0) {
  const long n = state.range(0);
  Outcome o;
  for (auto _ : state) {
    state.PauseTiming();
    Scratch s;
    if (!s.made) {
      state.ResumeTiming();
      return state.SkipWithError("mkinst failed");
    }
    auto r = s.generate(kind, mo, n);
    state.ResumeTiming();
    const std::string file = r.file;
    o = s.receive(fsys::path(file).stem().string(), cachePages);
    state.SetIterationTime(o.wall);
    state.PauseTiming();
    // The received register moved out of IMPORT: its floor is taken over the generated copy.
    o.floor = floorSeconds(fsys::exists(file) ? file : s.generate(kind, mo, n).file, s.dir.path("user"));
    state.ResumeTiming();
  }
  state.counters["floor_s"] = o.floor;
  state.counters["cpu_s"] = o.cpu;
  state.counters["records_per_s"] = double(n) / o.wall;
  state.counters["peak_MB"] = o.peakMb;
  state.counters["peak_anon_MB"] = o.peakAnonMb;
  state.counters["index_cache_MB"] = o.cacheMb;
  state.counters["exit"] = o.status;
  gOutcomes[std::string("receive ") + kind + " " + std::to_string(n) + (cachePages ? " few caches" : "")] = o;
}
void BM_ReceivePolyclinic(benchmark::State& state) { receiveBench(state, 'N', 1); }
void BM_ReceivePolyclinicFewCaches(benchmark::State& state) { receiveBench(state, 'N', 1, kFewCachePages); }
void BM_ReceiveHospital(benchmark::State& state) { receiveBench(state, 'S', 2); }
BENCHMARK(BM_ReceivePolyclinic)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivePolyclinicFewCaches)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveHospital)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void summary() {
  auto has = [](const char* k) { return gOutcomes.count(k) > 0; };
  std::printf("\nTargets (reported, not gating):\n");
  auto receiveTarget = [](const Outcome& o, const char* what, double limit) {
    std::printf("  receive of %s under %.0f s: %.1f s wall, %.1f s CPU (exit %d; floor %.1f s): %s\n", what,
                limit, o.wall, o.cpu, o.status, o.floor, o.wall < limit ? "met" : "NOT met");
  };
  if (has("receive N 100000")) {
    const Outcome& big = gOutcomes["receive N 100000"];
    receiveTarget(big, "100,000 records", 60);
    receiveTarget(big, "100,000 N records (appeals, check-ups, day stays) with every check", 30);
    if (has("receive N 10000")) {
      const Outcome& small = gOutcomes["receive N 10000"];
      std::printf("  peak at 100,000: %.1f MB (index files %.1f MB); at 10,000: %.1f MB (index files %.1f MB)\n",
                  big.peakMb, big.cacheMb, small.peakMb, small.cacheMb);
      std::printf("  peak apart from the tables' mapped pages (anonymous): %.1f MB at 100,000, %.1f MB at 10,000\n",
                  big.peakAnonMb, small.peakAnonMb);
    }
  }
  if (has("receive N 100000 few caches") && has("receive N 10000 few caches")) {
    const double a = gOutcomes["receive N 100000 few caches"].peakAnonMb,
                 b = gOutcomes["receive N 10000 few caches"].peakAnonMb;
    std::printf("  peak without page caches (%d pages an index, the tables' mapped pages apart) at 100,000 (%.1f MB) within 10 %% of 10,000 (%.1f MB): %s\n",
                kFewCachePages, a, b, a <= b * 1.10 ? "met" : "NOT met");
  }
  if (has("receive S 20000")) receiveTarget(gOutcomes["receive S 20000"], "20,000 S records with the stay and group checks", 20);
  if (has("mkreg N 100000")) {
    const Outcome& g = gOutcomes["mkreg N 100000"];
    std::printf("  mkreg 100,000 records under 5 s: %.2f s: %s\n", g.wall, g.wall < 5 ? "met" : "NOT met");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}
