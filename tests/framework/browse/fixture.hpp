// tests/framework/browse/fixture.hpp: a headless desktop with a scratch directory holding the
// browse fixture tables TST (CODE C2, NAME C20, QTY N5; TST1.ntx on CODE, TST2.ntx on NAME) and
// TSTC (CODE C2, N N3; TSTC1.ntx on CODE), a workspace for the browse tables and helpers to run
// code in a second process.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/browse.hpp"
#include "framework/errorhandler.hpp"
#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/headless.hpp"
#include "platform/core/error.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/process.hpp"
#include "tests/support/tempdir.hpp"

namespace fw::testing {

using namespace plat::text::literals;
using plat::Value;
namespace con = plat::con;
namespace db = plat::db;

// The scratch directory of one test ("browsetest.XXXXXX" under the temporary directory).
class ScratchDir : public testsupport::TempDir {
 public:
  ScratchDir() : testsupport::TempDir("browsetest") {}
};

// A table of rows (values by field position), built exclusively, with its indexes.
inline void makeTable(const std::string& path, plat::dbf::Structure fields,
                      const std::vector<std::vector<Value>>& rows,
                      const std::vector<std::pair<std::string, std::string>>& indexes) {
  db::Workspace::createTable(path, std::move(fields));
  db::Workspace ws;
  ASSERT_TRUE(ws.use("T", path, db::OpenMode::Exclusive));
  db::WorkArea& a = ws.cur();
  for (const auto& row : rows) {
    ASSERT_TRUE(a.append());
    for (size_t i = 0; i < row.size(); ++i) a.put(int(i) + 1, row[i]);
  }
  a.flush();
  for (const auto& [key, file] : indexes) a.createIndex(key, file);
  ws.closeAll();
}

// Code run in a second process.
using testsupport::Signal;
using testsupport::spawn;
using testsupport::waitFor;

// The desktop as the start-up leaves it, the fixture tables and a workspace with TST open shared.
class BrowseDesk : public ::testing::Test {
 protected:
  plat::con::HeadlessConsole con;
  plat::con::ConsoleScope scope{con};
  ScratchDir dir;
  db::Workspace ws;
  std::string tst, tstc;

  void SetUp() override {
    resetState();
    PNDISPCLASS = 1;
    PFEGAVGA = true;
    PNROWS = 25;
    PNCOLS = 80;
    PWINIT();
    setBatchMode(false);
    auto& w = con.windows();
    w.fill(0, 0, 23, 79, 177, 0x07);
    w.setBoard(0, 0, 23, 79);
    w.setCursor(0, 0);
    tst = dir.path("TST.DBF");
    tstc = dir.path("TSTC.DBF");
    setBrowseWorkspace(&ws);
  }
  void TearDown() override {
    setBatchMode(false);
    ATABELEM.reset();
    ws.closeAll();
    setBrowseWorkspace(nullptr);
  }

  static plat::dbf::Structure tstFields() {
    return {{"CODE", 'C', 2, 0}, {"NAME", 'C', 20, 0}, {"QTY", 'N', 5, 0}};
  }
  // TST with the rows given as {code, name, qty}; opened shared with both indexes.
  void makeTst(const std::vector<std::vector<Value>>& rows) {
    makeTable(tst, tstFields(), rows, {{"NAME", dir.path("TST2.ntx")}, {"CODE", dir.path("TST1.ntx")}});
    openTst();
  }
  void openTst() {
    ASSERT_TRUE(ws.use("TST", tst, db::OpenMode::Shared,
                       {dir.path("TST1.ntx"), dir.path("TST2.ntx")}));
  }
  void makeTstc(const std::vector<std::vector<Value>>& rows) {
    makeTable(tstc, {{"CODE", 'C', 2, 0}, {"N", 'N', 3, 0}}, rows,
              {{"CODE", dir.path("TSTC1.ntx")}});
    ASSERT_TRUE(ws.use("TSTC", tstc, db::OpenMode::Shared, {dir.path("TSTC1.ntx")}));
    ws.select("TST");
  }

  // The three columns of TST: widths 10, 20 and 5.
  static std::vector<BrowseColumn> tstColumns() {
    return {BrowseColumn::field("CODE", 10, std::string("Код"_cp)),
            BrowseColumn::field("NAME", 20, std::string("Наименование"_cp)),
            BrowseColumn::field("QTY", 5, std::string("Кол|во"_cp))};
  }
  std::shared_ptr<TableRecord> newTable(TableSpec spec = {}) {
    if (spec.columns.empty()) spec.columns = tstColumns();
    if (spec.alias.empty()) spec.alias = "TST";
    spec.window.top = 1;
    spec.window.left = 2;
    return XPTNEW(std::move(spec));
  }

  // Characters of the composed screen from (r, c), n cells.
  std::string rowPart(int r, int c, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(con.screen().at(r, c + i).ch);
    return s;
  }
  uint8_t attr(int r, int c) { return con.screen().at(r, c).attr; }
  bool screenHas(std::string_view cp866) {
    const std::string utf = plat::text::toUtf8(cp866, true);
    return con.screenText().find(utf) != std::string::npos;
  }
  // Runs `fn` when F12 arrives inside a key wait (the key itself is swallowed).
  void onF12(std::function<void()> fn) {
    con.keyboard().setHotKey(con::K_F12, [fn](int) { fn(); });
  }
  void onF11(std::function<void()> fn) {
    con.keyboard().setHotKey(con::K_F11, [fn](int) { fn(); });
  }

  // Fields of record `rec` of TST as another workstation reads them from disk.
  Value diskField(uint32_t rec, const std::string& field) {
    db::Workspace other;
    EXPECT_TRUE(other.use("X", tst, db::OpenMode::Shared));
    other.cur().goTo(rec);
    return other.cur().get(field);
  }
};

}  // namespace fw::testing
