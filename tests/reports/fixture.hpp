// tests/reports/fixture.hpp: the report fixture: the demo installation with the tables of
// tests/reports/fixture/ over it (a small tree of territories and MOs, specialities, places and
// purposes, insurers, print settings and the registers of 2025, 2019 and 2009), opened as the
// start opens it, with operator 1 as the current operator, the clock at 15.05.2025 and the report
// layer registered.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "framework/msgbox.hpp"
#include "framework/viewer.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/numfmt.hpp"
#include "reports/dispatch.hpp"
#include "reports/reports.hpp"
#include "reports/stmtengine.hpp"
#include "reports/values.hpp"
#include "startup/lookups.hpp"
#include "startup/mainproc.hpp"
#include "startup/registers.hpp"
#include "startup/settings.hpp"
#include "startup/workyear.hpp"
#include "tests/startup/entry/fixture.hpp"

namespace rptest {

namespace fsys = std::filesystem;
using namespace plat::text::literals;

// What a shell command writes on its standard output.
inline std::string commandOutput(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}
// Whether python3-dbfread, the independent reader of the tables, is there.
inline bool haveDbfread() { return std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") == 0; }
// python3-dbfread on a table: a line a record, its `fields` (comma separated) joined by blanks;
// with `cp866` the texts read as CP866, trimmed and joined by bars.
inline std::string dbfread(const std::string& path, const std::string& fields, bool cp866 = false) {
  const std::string open = cp866 ? "dbfread.DBF(sys.argv[1],encoding='cp866')" : "dbfread.DBF(sys.argv[1])";
  const std::string join = cp866 ? "'|'.join(str(r[f]).strip()" : "' '.join(str(r[f])";
  return commandOutput("/usr/bin/python3 -c \"import dbfread,sys\nfor r in " + open + ":\n print(" + join +
                       " for f in sys.argv[2].split(',')))\" '" + path + "' " + fields + " 2>&1");
}

// Puts a report mode's driver back as it was when the guard was made, for a test that stands in
// for it or removes it: the tests of one binary share the registry, and a later test of that mode
// needs its real driver.
struct KeepDriver {
  explicit KeepDriver(int m) : mode(m) {
    if (const rp::ReportDriver* d = rp::driverFor(m)) saved = *d;
  }
  ~KeepDriver() { rp::registerDriver(mode, saved); }
  KeepDriver(const KeepDriver&) = delete;
  KeepDriver& operator=(const KeepDriver&) = delete;
  int mode;
  rp::ReportDriver saved;
};

class ReportInstall : public sutest::Install {
 protected:
  // The directory of tests/reports/ whose tables go over the demo installation.
  std::string fixtureDir = "fixture";

  void SetUp() override {
    const fsys::path src(RVMO_SOURCE_DIR);
    ASSERT_EQ(su::install::mkinstMain({home.string(), (src / "data" / "dictionary").string(),
                                       (src / "data" / "demo").string(),
                                       (src / "tests" / "reports" / fixtureDir).string()}),
              0);
    back.emplace(con);
    configure();
    su::CPATHDAT = su::FFULLPATH("DAT");
    su::CPATHPRJ = su::FFULLPATH("PRJ");
    su::CPATHECO = su::FFULLPATH("ECO");
    su::CPATHIMP = su::FFULLPATH("IMPORT");
    su::CPATHTMP = "C:\\TMP\\";
    su::CPATHDOC = "C:\\RVMO\\DOC\\";
    fsys::create_directories(root / "drive_c" / "TMP" / "TABL3");
    fsys::create_directories(home / "DOC");
    su::registerMain();
    fw::hooks().exitProgram = [](int code) { throw code; };
    su::publishDirectories();
    con.clock().set(plat::Date::fromYmd(2025, 5, 15), 10 * 3600);
    ASSERT_TRUE(su::OPENFILES());
    su::NSETMONTH = 4;
    rp::registerReports();
    operatorRow(1);
  }

  // The working year chosen as the year loop does it.
  void year(const std::string& y) {
    su::CFILEYEAR = su::CSETYEAR = y;
    su::buildPlaceLists(int(plat::parseNumber(y)));
    ASSERT_TRUE(su::openYearRegisters());
  }
  plat::db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
  // `LPU` on the row of `code`, on order 2 as the browses keep it.
  void onLpu(int code) { onCode("LPU", code, 2); }
  // The area on the row of `code` (order 1: the code in 4), then on `order`.
  void onCode(const char* alias, int code, int order = 1) {
    auto& a = area(alias);
    a.setOrder(1);
    ASSERT_TRUE(a.seekKey(plat::formatNumber(code, alias == std::string("SMO") ? 2 : 4, 0))) << code;
    const auto rec = a.recNo();
    a.setOrder(order);
    a.goTo(uint32_t(rec));
  }
  // Before a login the current row of `OPR` stands for the operator.
  void operatorRow(int code) {
    auto& o = area("OPR");
    for (o.goTop(); !o.eof(); o.skip())
      if (o.get("NPP").number() == code) return;
    FAIL() << "no operator " << code;
  }
  // The host path of a file of the program directory.
  std::string hostFile(const std::string& rel) const { return at(rel).string(); }
  // The host path of a file of the temporary directory C:\TMP\.
  std::string tmpFile(const std::string& name) const { return (root / "drive_c" / "TMP" / name).string(); }
  static std::string readBytes(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
      std::fclose(f);
    }
    return out;
  }
  void keys(const std::string& script) { con.feedScript(script); }
  // The statement engine's arguments for MO `mo` and `month`: engine kind `kind`, statement kind
  // `statementKind`, financing subset `subset` with its template of `year`, user subset 0.
  static rp::StatementArgs engineArgs(int kind, int mo, int month, int statementKind, int subset = 0,
                                      int year = 2025) {
    rp::StatementArgs a;
    a.kind = kind;
    a.mo = mo;
    a.moName = su::SEEKLPU(mo);
    a.territory = su::SEEKTER(mo);
    a.subset = subset;
    a.templ = rp::FMASNULL(rp::engineWidth(1, kind, subset, year));
    a.month = month;
    a.statementKind = statementKind;
    a.userSubset = 0;
    return a;
  }
  // The operator's `REPORT` row of a mode and year made current (no row: false), and a numeric
  // field of the current row.
  bool reportRow(int mode, int y) {
    auto& r = area("REPORT");
    r.setOrder(1);
    return r.seekKey(rp::reportKey(mode, y));
  }
  double reportField(const char* name) { return area("REPORT").get(name).number(); }
  // The file the viewer writes for a report (batch mode: no printer codes), its files deleted.
  std::string written(int form, const fw::ReportRecord& report) {
    fw::setBatchMode(true);
    const std::string file = su::CPATHTMP + "SVOD.TXT";
    fw::VIEWDOC("t", file, {}, fw::setprnBlock(), form, report);
    fw::setBatchMode(false);
    const std::string bytes = readBytes(tmpFile("SVOD.TXT"));
    fw::PDELFILEOUT(file);
    return bytes;
  }
  // `actual` equals the golden file `name` of tests/reports/golden/ (with RVMO_WRITE_GOLDEN set, a
  // differing file is written anew).
  void expectGolden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(RVMO_SOURCE_DIR) + "/tests/reports/golden/" + name;
    const std::string expected = readBytes(path);
    if (expected != actual && std::getenv("RVMO_WRITE_GOLDEN")) {
      std::ofstream(path, std::ios::binary) << actual;
      return;
    }
    EXPECT_TRUE(expected == actual) << name << " differs:\n" << plat::text::toUtf8(actual);
  }

  std::optional<plat::con::ConsoleScope> back;
};

// Appends a row of `fields` to `alias`.
inline void add(const char* alias, std::initializer_list<std::pair<const char*, plat::Value>> fields) {
  auto& a = su::workspace().at(alias);
  ASSERT_TRUE(a.append()) << alias;
  for (const auto& [f, v] : fields) a.put(f, v);
  a.flush();
  a.unlock();
}
// The row of `code` in an engine part (from its second row), or null.
inline const rp::StatementRow* rowOf(const rp::StatementPart& p, const std::string& code) {
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i].code == code) return &p[i];
  return nullptr;
}

}  // namespace rptest
