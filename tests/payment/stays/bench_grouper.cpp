// tests/payment/stays/bench_grouper.cpp: the KSG grouper on 20,000 seeded KSG beds over a seeded
// grouping table of 50,000 rows: beds per second and seeks per bed (target: the 20,000 beds within
// 20 s on one core).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checks/harness.hpp"
#include "payment/grouper.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"
#include "tests/payment/stays/seeded.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using plat::db::OpenMode;
using plat::db::Workspace;

namespace {

constexpr int kRows = 50000;
// Sizes the SRC table and the timed loop alike; the loop uses record n with beds[n - 1], so both
// must hold this many beds.
constexpr int kBeds = 20000;

// Accepts what it is given and stores nothing, so writing findings adds no disk work to the
// measured time.
class NullWriter : public chk::ErrorWriter {
 public:
  // True reports a successful write, so no caller takes its failure path.
  bool writeList(int, const std::string&) override { return true; }
  using chk::ErrorWriter::mek;
  // Overriding this overload hides the base class's other mek functions, which the using
  // declaration above brings back.
  std::string mek(const std::vector<rc::ErrEntry>&, int) override { return {}; }
  std::string mekRow(const rc::MekRow&, int) override { return {}; }
  bool written(int) const override { return false; }
};

// Builds the grouper's tables on disk and leaves them open in the shared workspace under their
// aliases, where the benchmark reaches them. The beds stay in memory as well, in the record order
// of SRC.
struct Tables {
  std::string dir;
  std::vector<staytest::SeededBed> beds;

  // Creates a table, fills it, indexes it and opens it again with its indexes. Values go in by
  // position, so a row must follow the field order of the structure. The order of the keys becomes
  // the order of the index files. An empty key list gives a table without indexes.
  void table(const std::string& alias, const plat::dbf::Structure& f,
             const std::vector<std::vector<Value>>& rows, const std::vector<std::string>& keys) {
    Workspace& ws = su::workspace();
    const std::string path = dir + "/" + alias + ".DBF";
    Workspace::createTable(path, f);
    ws.use(alias, path, OpenMode::Exclusive);
    for (const auto& r : rows) {
      ws.at(alias).append();
      // Field numbers start at 1, the row's elements at 0.
      for (size_t i = 0; i < r.size(); ++i) ws.at(alias).put(int(i + 1), r[i]);
    }
    // The indexes are built once the rows are in, in files numbered from 1, such as KSG1.NTX and
    // KSG2.NTX. The table is then closed and reopened with the whole list.
    std::vector<std::string> ix;
    for (size_t k = 0; k < keys.size(); ++k) {
      ix.push_back(dir + "/" + alias + std::to_string(k + 1) + ".NTX");
      ws.at(alias).createIndex(keys[k], ix.back());
    }
    ws.close(alias);
    ws.use(alias, path, OpenMode::Exclusive, ix);
  }

  Tables() {
    // The process number keeps runs at the same time out of each other's files.
    dir = "/tmp/bench_grouper_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const staytest::Seeded seeded{std::string("М"_cp), std::string("Ж"_cp)};
    // The rows of the lookup tables begin on 1 January 2025 with an empty end date, so they are in
    // force for beds admitted on 1 March 2025.
    const Date from = Date::fromYmd(2025, 1, 1);
    std::vector<std::vector<Value>> ksg;
    // Fourteen groups, 401 to 414, with weights spread by the remainder of 7: group 401 gets KPG 2
    // and weight 0.5 + 2 * 0.1 = 0.7.
    for (int k = 401; k <= 414; ++k)
      ksg.push_back({Value(1), Value(k % 20 + 1), Value(k), Value("st10." + std::to_string(k)),
                     Value("st10." + std::to_string(k)), Value("G"), Value(13), Value(0.5 + k % 7 * 0.1),
                     Value(1.0), Value(1.0), Value(0.0), Value(""), Value(from), Value(Date())});
    table("KSG",
          {{"USL_OK", 'N', 1, 0}, {"KPG_ID", 'N', 3, 0}, {"KSG_ID", 'N', 3, 0}, {"KSG_NUM", 'C', 10, 0},
           {"KSG_NUM2", 'C', 10, 0}, {"NAME", 'C', 50, 0}, {"MODEL", 'N', 2, 0}, {"KZ", 'N', 8, 5},
           {"KOEF_UP", 'N', 8, 5}, {"KOEF_UP2", 'N', 8, 5}, {"DZP", 'N', 6, 4}, {"PARAM_EX", 'C', 100, 0},
           {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}},
          ksg,
          {"STR(USL_OK,1)+STR(KPG_ID,3)+STR(KSG_ID,3)+DTOS(DATE_BEG)",
           "STR(USL_OK,1)+STR(KSG_ID,3)+DTOS(DATE_BEG)"});
    std::vector<std::vector<Value>> map;
    for (const auto& r : seeded.rows(kRows, 5))
      map.push_back({Value(1), Value(r.medus), Value(r.mkb), Value(r.mkb1), Value(r.mkb2), Value(r.age),
                     Value(r.sex), Value(r.los), Value(r.crit), Value(r.frac), Value(r.ksg), Value(""),
                     Value(r.id), Value(from), Value(Date())});
    // The key joins ten fixed-width parts and the date, 76 characters in all. A seek must pad its
    // parts to the field widths, or the later ones do not line up.
    table("KSG_MAP",
          {{"USL_OK", 'N', 1, 0}, {"MEDUS_ID", 'C', 16, 0}, {"COD_MKB", 'C', 7, 0}, {"COD_MKB1", 'C', 7, 0},
           {"COD_MKB2", 'C', 7, 0}, {"AGE", 'C', 1, 0}, {"SEX", 'C', 1, 0}, {"LOS", 'C', 1, 0},
           {"CRIT_EX", 'C', 20, 0}, {"FRAC_CODE", 'C', 7, 0}, {"KSG_ID", 'N', 3, 0}, {"KSG_NUM2", 'C', 10, 0},
           {"ID", 'N', 6, 0}, {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}},
          map,
          {"STR(USL_OK,1)+MEDUS_ID+COD_MKB+COD_MKB1+COD_MKB2+AGE+SEX+LOS+CRIT_EX+FRAC_CODE+DTOS(DATE_BEG)"});
    // One row is enough, because the beds in SRC all have speciality 1130.
    table("KSG_SPC",
          {{"COD_SPEC", 'N', 4, 0}, {"STAC_ID", 'N', 2, 0}, {"KPG_ID", 'N', 3, 0}, {"KSG_ID", 'N', 3, 0},
           {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}},
          {{Value(1130), Value(1), Value(0), Value(0), Value(from), Value(Date())}},
          {"STR(COD_SPEC,4)+STR(STAC_ID,2)+DTOS(DATE_BEG)", "STR(KPG_ID,3)+STR(KSG_ID,3)"});
    table("KSG_BS",
          {{"STAC_ID", 'N', 2, 0}, {"COD_SPEC", 'N', 4, 0}, {"BS", 'N', 12, 2}, {"NFZ", 'N', 12, 2},
           {"KOEF_PRI", 'N', 4, 0}, {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}},
          {{Value(1), Value(0), Value(25000.0), Value(0.0), Value(0), Value(from), Value(Date())}},
          {"STR(STAC_ID,2)+STR(COD_SPEC,4)+DTOS(DATE_BEG)"});
    // The row's result 101 is the one the beds carry, and its SIZETAR_ID 1 equals the ID of the
    // single SZTAR row below, which has PR 100.
    table("SIZECMB",
          {{"OVER_BASE", 'N', 2, 0}, {"STAC_ID", 'N', 2, 0}, {"KSG_ID", 'N', 3, 0}, {"RSLT", 'C', 50, 0},
           {"COD_PRER", 'C', 50, 0}, {"SIZETAR_ID", 'N', 2, 0}, {"PARAM_EX", 'C', 100, 0},
           {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}},
          {{Value(0), Value(1), Value(0), Value("101"), Value("0"), Value(1), Value(""), Value(from), Value(Date())}},
          {"STR(OVER_BASE,2)+STR(STAC_ID,2)+STR(KSG_ID,3)"});
    table("SZTAR",
          {{"ID", 'N', 2, 0}, {"DAY1", 'N', 4, 0}, {"DAY2", 'N', 4, 0}, {"PR", 'N', 3, 0},
           {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}},
          {{Value(1), Value(0), Value(0), Value(100), Value(from), Value(Date())}}, {"STR(ID,2)"});

    beds = seeded.beds(kBeds, 9);
    std::vector<std::vector<Value>> src;
    const Date post = Date::fromYmd(2025, 3, 1);
    // Born on 1 January, a patient has already had the year's birthday by admission on 1 March, so
    // the age in full years is exactly b.age: for 40, born in 1985.
    for (const auto& b : beds)
      src.push_back({Value(1), Value(std::string("К "_cp)), Value(5), Value(1130), Value(13), Value(b.mkb),
                     Value(b.mkb1), Value(b.mkb2), Value(b.services), Value(b.crit),
                     Value(Date::fromYmd(2025 - b.age, 1, 1)), Value(post), Value(b.sex), Value(b.days),
                     Value(101), Value(0), Value(0), Value(0), Value(0), Value(0.0)});
    // No index is needed, as the loop reaches the beds by record number.
    table("SRC",
          {{"USL_OK", 'N', 1, 0}, {"PURPOSE", 'C', 2, 0}, {"PLACE", 'N', 2, 0}, {"COD_SPEC", 'N', 4, 0},
           {"MODEL_ID", 'N', 2, 0}, {"COD_MKB", 'C', 7, 0}, {"COD_MKB1", 'C', 50, 0}, {"COD_MKB2", 'C', 50, 0},
           {"MEDUS_ID", 'C', 100, 0}, {"CRIT_EX", 'C', 50, 0}, {"DATE", 'D', 8, 0}, {"DATE_POST", 'D', 8, 0},
           {"SEX", 'N', 1, 0}, {"BED_STAT", 'N', 4, 0}, {"RSLT", 'N', 3, 0}, {"COD_PRER", 'N', 2, 0},
           {"DRUG_MODE", 'N', 1, 0}, {"MYKSG", 'N', 3, 0}, {"MYKPG", 'N', 3, 0}, {"DZP", 'N', 6, 4}},
          src, {});
  }
  ~Tables() {
    // The tables are closed before their directory is removed. This closes everything in the
    // shared workspace, so nothing else may still be using it.
    su::workspace().closeAll();
    std::filesystem::remove_all(dir);
  }
};

void BM_Grouper(benchmark::State& state) {
  // Declared first, so the tables exist before SRC is looked up and are destroyed after the
  // objects that refer to it. Building them lies outside the timed loop.
  Tables t;
  plat::db::WorkArea& src = su::workspace().at("SRC");
  chk::ReceiveContext rcx;
  rcx.NVID = 2;
  rcx.CYEARMONTH = "202503";
  chk::ReceiveTotals totals;
  chk::RecordContext rx;
  chk::Record rec(src);
  NullWriter writer;
  chk::CheckEnv e{rcx, totals, rx, rec, su::workspace(), writer, nullptr, nullptr};
  long seeks = 0, beds = 0;
  for (auto _ : state) {
    for (uint32_t n = 1; n <= uint32_t(kBeds); ++n) {
      src.goTo(n);
      // A fresh context for each bed, so nothing worked out for the previous one carries over. The
      // end date must agree with the SRC row: ten days give 11 March, matching DATE_POST plus
      // BED_STAT.
      rx = chk::RecordContext{};
      rx.DDATE_END = Date::fromYmd(2025, 3, 1) + t.beds[n - 1].days;
      rx.CMEDUS_IDSRC = t.beds[n - 1].services;
      // These are globals that outlive a call, so they are emptied to keep findings from piling up
      // over the 20,000 beds.
      rc::AERR.clear();
      rc::CERREDIT.clear();
      benchmark::DoNotOptimize(pay::FKSG2020(e, 1));
      // Read after each call and added up, so it has to be the count of the call just made and not
      // a running total.
      seeks += pay::grouperSeeks();
      ++beds;
    }
  }
  // The rate divides the beds by the measured time; the target of 20,000 beds in 20 s is 1000 per
  // second.
  state.counters["beds/s"] = benchmark::Counter(double(beds), benchmark::Counter::kIsRate);
  state.counters["seeks/bed"] = double(seeks) / double(beds ? beds : 1);
}
// One iteration already goes through all the beds, so the library is kept from choosing a count of
// its own.
BENCHMARK(BM_Grouper)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
