// tests/payment/sums/bench_sums.cpp: the sums phase over a generated work copy of 100,000 records
// of a polyclinic and a hospital receive beside one plain pass that reads each record and writes a
// field back (the sums phase should stay within three times that pass).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "payment/sums.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"

using plat::Value;
using plat::db::OpenMode;
using plat::db::Workspace;

namespace {

// Both the size of the generated SRC table and the factor in SetItemsProcessed, so the reported
// items rate means records per second.
constexpr int kRecords = 100000;

// Owns the directory and the open tables for the whole run: the constructor fills DOC, KOEF and
// SRC in the shared workspace, and the destructor closes them and removes the files. The
// benchmarks reach the tables through the workspace, not through this object.
struct Copy {
  std::string dir;
  Copy() {
    // The process id keeps two runs at the same time out of each other's files.
    dir = "/tmp/bench_sums_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    Workspace& ws = su::workspace();
    // The speciality table (a dialysis speciality among ordinary ones) and the coefficients.
    Workspace::createTable(dir + "/DOC.DBF", {{"NPP", 'N', 4, 0}, {"PARAM_EX", 'C', 100, 0}});
    ws.use("DOC", dir + "/DOC.DBF", OpenMode::Exclusive);
    // Specialities 1 to 49 stay plain and only 50 carries the dialysis parameter, so the generator
    // below decides by number which records are dialysis.
    for (int s = 1; s <= 50; ++s) {
      ws.at("DOC").append();
      ws.at("DOC").put("NPP", Value(s));
      if (s == 50) ws.at("DOC").put("PARAM_EX", Value("{DIAL=1}"));
    }
    ws.at("DOC").createIndex("STR(NPP,4)", dir + "/DOC1.NTX");
    Workspace::createTable(dir + "/KOEF.DBF", {{"ID", 'N', 4, 0}, {"TYP2", 'N', 2, 0}});
    ws.use("KOEF", dir + "/KOEF.DBF", OpenMode::Exclusive);
    // These ids are the ones the SL_KOEF lists below name: 301 gets TYP2 25 and 302 gets 16.
    for (int id : {301, 302}) {
      ws.at("KOEF").append();
      ws.at("KOEF").put("ID", Value(id));
      ws.at("KOEF").put("TYP2", Value(id == 301 ? 25 : 16));
    }
    // FDEFZ_SL reads the coefficients by id on their second order.
    ws.at("KOEF").createIndex("STR(TYP2,2)", dir + "/KOEF1.NTX");
    ws.at("KOEF").createIndex("STR(ID,4)", dir + "/KOEF2.NTX");
    ws.close("KOEF");
    // The position in this list gives the order number: KOEF1 becomes order 1 and KOEF2 order 2.
    // Swapping them would make a lookup by id search the TYP2 keys.
    ws.use("KOEF", dir + "/KOEF.DBF", OpenMode::Exclusive, {dir + "/KOEF1.NTX", dir + "/KOEF2.NTX"});

    plat::dbf::Structure f = {
        {"COD_SPEC", 'N', 4, 0}, {"PLACE", 'N', 2, 0},   {"USL_OK", 'N', 1, 0},
        {"DETAIL", 'N', 1, 0},   {"DISP_TYP", 'N', 2, 0}, {"DELETED", 'N', 1, 0},
        {"KSG", 'N', 3, 0},      {"MODEL_ID", 'N', 2, 0}, {"TARIF", 'N', 10, 2},
        {"PR", 'N', 3, 0},       {"KZ", 'N', 6, 3},      {"KOEF_UP", 'N', 6, 3},
        {"KOEF_U", 'N', 8, 5},   {"KOEFD", 'N', 8, 5},   {"IT_SL", 'N', 8, 5},
        {"SL_KOEF", 'C', 100, 0}, {"DZP", 'N', 6, 4},    {"KOEFF", 'N', 6, 3},
        {"UET", 'N', 5, 2},      {"BED_DAY", 'N', 4, 0}, {"TARIF_DOP", 'N', 10, 2},
        {"DATE_TAR_D", 'D', 8, 0}, {"TAR1_D", 'D', 8, 0}, {"TAR1_V", 'N', 10, 2},
        {"TAR1_S", 'N', 10, 2},  {"TAR2_D", 'D', 8, 0},  {"TAR2_V", 'N', 10, 2},
        {"TAR2_S", 'N', 10, 2},  {"SUMMA", 'N', 11, 2},  {"SUM_K", 'N', 11, 2},
        {"SUMV", 'N', 11, 2},    {"SUMP", 'N', 11, 2},   {"SUMD1_T", 'N', 1, 0},
        {"SUMD1_V", 'N', 11, 2}, {"SUMD1_P", 'N', 11, 2}, {"SUMD2_T", 'N', 1, 0},
        {"SUMD2_V", 'N', 11, 2}, {"SUMD2_P", 'N', 11, 2}, {"GUID2", 'C', 32, 0},
        {"ID_GOSPIT", 'N', 6, 0}, {"ID_SLUCH", 'N', 2, 0}, {"GUID1", 'C', 32, 0},
        {"GUID3", 'C', 32, 0},   {"DATE_VIPIS", 'D', 8, 0}, {"SPEC1_V", 'N', 4, 0},
    };
    Workspace::createTable(dir + "/SRC.DBF", f);
    ws.use("SRC", dir + "/SRC.DBF", OpenMode::Exclusive);
    plat::db::WorkArea& src = ws.at("SRC");
    // The fixed seed repeats the same records on each run with the same standard library. An added
    // or moved pick call shifts all later draws and so changes the measured data.
    std::mt19937 gen(7);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); };
    for (int i = 0; i < kRecords; ++i) {
      src.append();
      // Out of ten equally likely kinds, 0 to 4 are polyclinic, 5 to 8 hospital and 9 dialysis,
      // about 50, 40 and 10 percent of the records.
      const int kind = pick(10);
      src.put("COD_SPEC", Value(1 + pick(49)));
      // Gives 1.00 to 3000.99, never zero: a draw of 23345 becomes 234.45. The cast comes before
      // the division, which would otherwise drop the kopecks.
      src.put("TARIF", Value(double(100 + pick(300000)) / 100));
      src.put("PR", Value(100));
      src.put("KOEFF", Value(1.0));
      src.put("UET", Value(1.5));
      if (kind < 5) {  // polyclinic visits, dental, examinations
        src.put("PLACE", Value(kind == 0 ? 7 : 1));
        src.put("USL_OK", Value(3));
        if (kind == 1) src.put("DISP_TYP", Value(1));
        if (kind == 1) src.put("KOEFF", Value(1.05));
        if (kind == 2) {
          src.put("TAR1_D", Value(plat::Date::fromYmd(2024, 12, 2)));
          src.put("TAR1_V", Value(150.0));
        }
      } else if (kind < 9) {  // hospital KSG beds and other beds
        src.put("PLACE", Value(5));
        src.put("USL_OK", Value(1));
        // Kinds 5 to 7 are KSG beds; kind 8 keeps KSG empty and stands for the other beds.
        if (kind < 8) {
          src.put("KSG", Value(100 + pick(200)));
          src.put("MODEL_ID", Value(11));
          src.put("KZ", Value(1.2));
          src.put("KOEF_UP", Value(1.0));
          src.put("KOEF_U", Value(1.1));
          src.put("KOEFD", Value(1.105));
          if (kind == 7) {
            // IT_SL is the total of the list on the next line, 0.3 + 0.5 = 0.8; change the two
            // together.
            src.put("IT_SL", Value(0.8));
            src.put("SL_KOEF", Value("302~0.3_301~0.5"));
          }
        }
      } else {  // a dialysis service
        // Replaces the number drawn from 1 to 49 above with the one dialysis speciality.
        src.put("COD_SPEC", Value(50));
        src.put("PLACE", Value(1));
        src.put("USL_OK", Value(3));
        src.put("DETAIL", Value(3));
        src.put("BED_DAY", Value(12));
        src.put("DATE_TAR_D", Value(plat::Date::fromYmd(2024, 12, 2)));
        src.put("TARIF_DOP", Value(250.5));
      }
    }
    src.flush();
  }
  ~Copy() {
    // The tables are closed before their files are removed. The error_code overload then reports a
    // failed removal without throwing, since an exception leaving a destructor would end the
    // program.
    su::workspace().closeAll();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// The static is built on the first call, which each benchmark makes before its timed loop, so
// generating the table is not measured. Both then work on the same SRC, and the later one finds
// the values the earlier one wrote.
Copy& copy() {
  static Copy c;
  return c;
}

void BM_PlainReadRewrite(benchmark::State& state) {
  copy();
  plat::db::WorkArea& src = su::workspace().at("SRC");
  for (auto _ : state) {
    for (src.goTop(); !src.eof(); src.skip()) src.put("SUMMA", Value(src.get("TARIF").number()));
    src.flush();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PlainReadRewrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SumsPhase(benchmark::State& state) {
  copy();
  plat::db::WorkArea& src = su::workspace().at("SRC");
  // The month matches the December 2024 dates given to the additional tariffs above.
  rc::CYEARMONTH = "202412";
  for (auto _ : state) {
    for (src.goTop(); !src.eof(); src.skip()) {
      // The kind of care is a global that the pricing reads, and this table mixes two kinds, so it
      // is set again for each record: USL_OK 1 is hospital (2), the rest polyclinic (1). This
      // extra read is part of the measured time.
      rc::NVID = src.get("USL_OK").number() == 1 ? 2 : 1;
      pay::PCALSUMSRC(src);
    }
    // Flushed inside the timed loop, as in the plain pass, so both figures include writing out the
    // changes.
    src.flush();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SumsPhase)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
