// tests/framework/calc/browse_capture_test.cpp: capture mode over a browse cell: Alt+F3 reaches
// the waiting table, starts the cell editor, and the calculator there writes its result into the
// cell, which the table stores in the row.
#include <filesystem>

#include "fixture.hpp"
#include "framework/browse.hpp"
#include "platform/console/keys.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"

namespace calctest {
namespace {

namespace con = plat::con;
namespace db = plat::db;
using namespace plat::text::literals;

class CaptureCell : public CalcTest {
 protected:
  CaptureCell() {
    path = (dir / "SUMS.DBF").string();
    db::Workspace::createTable(path, {{"CODE", 'C', 2, 0}, {"SUM", 'N', 8, 2}});
    {
      db::Workspace init;
      EXPECT_TRUE(init.use("S", path, db::OpenMode::Exclusive));
      db::WorkArea& a = init.cur();
      EXPECT_TRUE(a.append());
      a.put(1, plat::Value(std::string("01")));
      a.put(2, plat::Value::num(12.5, 8, 2));
      a.flush();
      init.closeAll();
    }
    EXPECT_TRUE(ws.use("SUMS", path, db::OpenMode::Shared));
    fw::setBrowseWorkspace(&ws);
  }
  ~CaptureCell() override {
    fw::ATABELEM.reset();
    ws.closeAll();
    fw::setBrowseWorkspace(nullptr);
  }
  double storedSum() {
    db::Workspace other;
    EXPECT_TRUE(other.use("X", path, db::OpenMode::Shared));
    other.cur().goTo(1);
    const double v = other.cur().get("SUM").number();
    other.closeAll();
    return v;
  }

  std::string path;
  db::Workspace ws;
};

TEST_F(CaptureCell, AltF3OnACellExportsIntoTheRow) {
  fw::TableSpec spec;
  spec.columns = {fw::BrowseColumn::field("CODE", 4, std::string("Код"_cp)),
                  fw::BrowseColumn::field("SUM", 10, std::string("Сумма"_cp))};
  spec.alias = "SUMS";
  spec.window.top = 1;
  spec.window.left = 2;
  auto t = fw::XPTNEW(std::move(spec));
  con.clearTones();
  // End: the SUM column; Alt+F3: the cell editor with the calculator over it; "*2=" F10 exports
  // 25; Enter saves the cell; Esc leaves the table.
  con.feedScript("End Alt+F3 \"*2=\" F10 Enter Esc");
  fw::XPTRUN(t);
  fw::XPTKILL(t);
  EXPECT_EQ(storedSum(), 25);
  bool tone = false;
  for (const auto& tn : con.tones()) tone |= tn.hz == 2000;
  EXPECT_TRUE(tone);
}

}  // namespace
}  // namespace calctest
