// tests/reception/bench/bench_receive.cpp: the work copy with its orders, the summary rows and the
// transfer into a year register over 100,000 polyclinic records of a generated register file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "platform/core/config.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/strtool.hpp"
#include "reception/prepare.hpp"
#include "recvcore/state.hpp"
#include "reception/transfer.hpp"
#include "startup/globals.hpp"
#include "startup/install.hpp"

namespace {

namespace db = plat::db;
namespace fsys = std::filesystem;
// The number of generated records is also the item count behind the reported rates and the record
// count handed to PWRHDR, so the three stay in step.
constexpr int kRecords = 100000;

// Builds a complete installation in a temporary directory: configuration, globals, dictionary,
// open reference tables, an empty year register and the file to receive. The benchmarks share one
// instance of it.
struct Install {
  fsys::path root;
  std::string workPath;
  Install() {
    // The process number in the name keeps two runs at the same time out of each other's
    // directory.
    root = fsys::temp_directory_path() / ("bench_receive_" + std::to_string(::getpid()));
    fsys::create_directories(root);
    for (const char* d : {"TMP", "IMP", "EXP", "DAT", "IN"}) fsys::create_directories(root / d);
    plat::config::reset();
    plat::config::setInstallDir(root.string());
    plat::config::setProgramDir("C:\\RVMO\\");
    plat::fs::resetCurrentDirs();
    fw::PCEXEPATH = "C:\\RVMO\\";
    fw::setBatchMode(true);
    su::resetGlobals();
    su::install::writeDictionary(std::string(RVMO_SOURCE_DIR) + "/data/dictionary", (root / "PRJ").string());
    su::CPATHTMP = "C:\\RVMO\\TMP\\";
    su::CPATHIMP = "C:\\RVMO\\IMP\\";
    su::CPATHEXP = "C:\\RVMO\\";
    su::CPATHDAT = "C:\\RVMO\\DAT\\";
    su::CSETYEAR = su::CFILEYEAR = "2024";
    // Year, month and YEARMONTH name March 2024, the month in which the generated visits are
    // dated.
    su::NSETMONTH = 3;
    rc::resetReceiveState();
    rc::CYEARMONTH = "202403";
    rc::NVID = 1;
    auto& ws = su::workspace();
    // The single LPU row has number 1, the value that the generated records carry in COD_LPU.
    table("LPU.DBF", {{"NPP", 'N', 4, 0}}, [](plat::dbf::Table& t, std::string& r) {
      plat::dbf::putNumber(t.field(0), r, 1);
    }, 1);
    ws.use("LPU", "C:\\RVMO\\LPU.DBF", db::OpenMode::Shared);
    table("DAT/DOC.DBF", {{"NPP", 'N', 4, 0}, {"PARAM_EX", 'C', 100, 0}, {"TYPED", 'N', 1, 0}},
          [](plat::dbf::Table& t, std::string& r) { plat::dbf::putNumber(t.field(0), r, 1100); }, 1);
    // DOC, PLAC and VED are opened exclusively because indexes are created on them next.
    ws.use("DOC", "C:\\RVMO\\DAT\\DOC.DBF", db::OpenMode::Exclusive);
    ws.at("DOC").createIndex("STR(NPP,4)", "C:\\RVMO\\DAT\\DOC1.NTX");
    table("DAT/HDR.DBF", rc::readTemplate("HDR"), {}, 0);
    ws.use("HDR", "C:\\RVMO\\DAT\\HDR.DBF", db::OpenMode::Shared);
    table("DAT/PLAC.DBF", {{"PLACE", 'N', 2, 0}, {"FUNICUM", 'N', 1, 0}},
          [](plat::dbf::Table& t, std::string& r) {
            plat::dbf::putNumber(t.field(0), r, 1);
            plat::dbf::putNumber(t.field(1), r, 1);
          }, 1);
    ws.use("PLAC", "C:\\RVMO\\DAT\\PLAC.DBF", db::OpenMode::Exclusive);
    ws.at("PLAC").createIndex("STR(PLACE,2)", "C:\\RVMO\\DAT\\PLAC1.NTX");
    table("DAT/VED2024.DBF", rc::readTemplate("VED"), {}, 0);
    ws.use("VED", "C:\\RVMO\\DAT\\VED2024.DBF", db::OpenMode::Exclusive);
    const char* keys[4] = {"STR(NPPLPU,4)+STR(MONTH,2)+STR(PLACE,2)+STR(NPPSMO,2)",
                           "STR(NPPLPU,4)+STR(MONTH,2)+STR(PLACE,2)+STR(NPPDOCTOR,4)",
                           "STR(NPPLPU,4)+STR(MONTH,2)+STR(PLACE,2)+PURPOSE",
                           "STR(ATTACH,4)+STR(MONTH,2)+STR(PLACE,2)+PURPOSE"};
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
      files.push_back("C:\\RVMO\\DAT\\VED2024" + std::to_string(i + 1) + ".NTX");
      ws.at("VED").createIndex(keys[i], files.back());
    }
    // The register was exclusive just for building its four indexes. It is reopened shared with
    // the index files in the order of the keys, so order 1 is the insurer key and order 4 the
    // attachment key.
    ws.close("VED");
    ws.use("VED", "C:\\RVMO\\DAT\\VED2024.DBF", db::OpenMode::Shared, files);
    // The received file: visits of 200 specialities and 5 insurers.
    const char* smo[5] = {"57", "36", "39", "30", "0 "};
    table("IN/N0012403.DBF", rc::readTemplate("NATIV14"), [&](plat::dbf::Table& t, std::string& r) {
      // The counter lives across calls and starts at 1 for the first record, which gives each
      // record its own GUID1 and GUID2.
      static int n = 0;
      ++n;
      auto put = [&](const char* f, const plat::Value& v) { plat::dbf::putValue(t.field(t.fieldIndex(f)), r, v); };
      put("COD_LPU", 1);
      put("PLACE", 1);
      put("PURPOSE", std::string("1 "));
      put("COD_SPEC", 1000 + n % 200);
      put("USL_OK", 3);
      put("GUID1", plat::padl(std::to_string(n), 32, '0'));
      put("GUID2", plat::padl(std::to_string(n), 32, '0'));
      put("COD_SMO", std::string(smo[n % 5]));
      // Days run from 1 to 28, so each is a valid date. Begin, end and discharge take the same
      // day, which makes each record a one-day visit.
      put("DATE_BEG", plat::Date::fromYmd(2024, 3, 1 + n % 28));
      put("DATE_END", plat::Date::fromYmd(2024, 3, 1 + n % 28));
      put("DATE_VIPIS", plat::Date::fromYmd(2024, 3, 1 + n % 28));
      put("FAMILY", std::string("FAMILY") + std::to_string(n));
      put("SUMMA", 100.5);
      put("SUM_K", 100.5);
      put("TARIF", 100.5);
    }, kRecords);
  }
  // The tables are closed before their directory is removed. The error_code form of remove_all
  // reports a failure without throwing out of the destructor.
  ~Install() {
    su::workspace().closeAll();
    std::error_code ec;
    fsys::remove_all(root, ec);
  }
  template <class F>
  void table(const std::string& rel, plat::dbf::Structure f, F fill, int rows) {
    for (auto& x : f) x.offset = 0;
    std::string host = (root / rel).string();
    plat::dbf::create(host, f, rel);
    plat::dbf::Table t;
    t.openOrThrow(host, plat::dbf::OpenMode::Exclusive);
    std::string r;
    for (int i = 0; i < rows; ++i) {
      // Each row starts from a blank record, so no value of the previous row can carry over.
      r = t.blankRecord();
      fill(t, r);
      t.append(r);
    }
    // The table is held exclusively while it is filled and must be closed before the workspace
    // opens the same file.
    t.close();
  }
  // A bare {} as third argument cannot deduce the fill type of the template above, so such calls
  // land here and create a table with rows left blank.
  template <class F = int>
  void table(const std::string& rel, plat::dbf::Structure f, std::initializer_list<int>, int rows) {
    table(rel, f, [](plat::dbf::Table&, std::string&) {}, rows);
  }
};

Install& install() {
  // Built at the first call and destroyed at program exit. The benchmarks build on each other's
  // results: the first makes and indexes the work copy and stores its path, the second reads it,
  // the third transfers and closes it. Run them together, in this order.
  static Install i;
  return i;
}

void BM_WorkCopyWithOrders(benchmark::State& state) {
  Install& in = install();
  for (auto _ : state) {
    rc::RunLog log;
    in.workPath = rc::FCRNATIVE("C:\\RVMO\\IN\\N0012403.DBF", rc::kindOfCare(1), log, 1, 0, "");
    if (in.workPath.empty()) state.SkipWithError("no work copy");
    rc::PINDEXSRC();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WorkCopyWithOrders)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SummaryRows(benchmark::State& state) {
  install();
  for (auto _ : state) {
    rc::PCRLDAT();
    auto& s = rc::SRC();
    // Order 0 walks the records in physical order instead of through an index.
    s.setOrder(0);
    for (s.goTop(); !s.eof(); s.skip()) rc::PWRLDAT();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SummaryRows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Transfer(benchmark::State& state) {
  Install& in = install();
  for (auto _ : state) {
    auto totals = rc::FPRIEMDATA(1, 0);
    if (!totals) state.SkipWithError("transfer failed");
    // The work copies are closed first; PWRHDR then gets the work file by its path together with
    // the totals of the transfer.
    rc::closeWorkCopies();
    rc::PWRHDR(in.workPath, kRecords, *totals);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Transfer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
