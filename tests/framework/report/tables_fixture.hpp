// tests/framework/report/tables_fixture.hpp: the print-settings tables FRM, DEN and the operators'
// table OPR as small fixture tables in C:\DAT\, opened shared in the report workspace with the
// operator's record locked (as the login leaves it).
#pragma once

#include <vector>

#include "platform/db/workarea.hpp"
#include "platform/dbf/fields.hpp"
#include "tests/framework/report/report_fixture.hpp"

namespace fw::testing {

class TablesFixture : public ReportFixture {
 protected:
  using Row = std::vector<plat::Value>;

  // Creates a table with rows and one index, then opens it shared under `alias`.
  void makeTable(const std::string& alias, const std::string& path, plat::dbf::Structure fields,
                 const std::vector<Row>& rows, const std::string& key) {
    plat::db::Workspace::createTable(path, fields);
    ASSERT_TRUE(ws.use(alias, path, plat::db::OpenMode::Exclusive));
    auto& a = ws.at(alias);
    for (const auto& r : rows) {
      ASSERT_TRUE(a.append());
      for (size_t i = 0; i < r.size(); ++i)
        if (!r[i].isNil()) a.put(int(i) + 1, r[i]);
    }
    a.flush();
    const std::string ntx = path.substr(0, path.size() - 4) + "1.NTX";
    a.createIndex(key, ntx);
    ws.close(alias);
    ASSERT_TRUE(ws.use(alias, path, plat::db::OpenMode::Shared, {ntx}));
  }

  // FRM with forms 2 (defaults) and 5 (paging, margin 5); DEN with the rows of `den`; OPR with
  // operator 1 of printer type `type`, its record locked.
  void openTables(int type, const std::vector<Row>& den) {
    using F = plat::dbf::Field;
    stdfs::create_directories(host("DAT"));
    makeTable("FRM", "C:\\DAT\\FRM.DBF",
              {F{"NPP", 'N', 3}, F{"LEN_LINE", 'N', 3}, F{"SIZE_PAPER", 'N', 1}, F{"ORNT_PAPER", 'N', 1},
               F{"LEFT", 'N', 2}, F{"SHEMA", 'L', 1}, F{"DIV_PAGE", 'L', 1}, F{"STREMPTY", 'L', 1}},
              {{plat::Value(2), plat::Value(80), plat::Value(0), plat::Value(0), plat::Value(0),
                plat::Value(false), plat::Value(false), plat::Value(false)},
               {plat::Value(5), plat::Value(80), plat::Value(0), plat::Value(0), plat::Value(5),
                plat::Value(false), plat::Value(true), plat::Value(false)}},
              "NPP");
    makeTable("DEN", "C:\\DAT\\DEN.DBF",
              {F{"TYPE_PRN", 'N', 1}, F{"SIZE_PAPER", 'N', 1}, F{"ORNT_PAPER", 'N', 1}, F{"LEN_LINE", 'N', 3},
               F{"DENSITY", 'N', 5, 2}, F{"SIZE_PAGE", 'N', 3}, F{"VMI", 'N', 2}, F{"HEIGHT", 'N', 5, 2}},
              den, "STR(TYPE_PRN,1)+STR(SIZE_PAPER,1)+STR(ORNT_PAPER,1)+STR(LEN_LINE,3)");
    makeTable("OPR", "C:\\DAT\\OPER.DBF",
              {F{"NPP", 'N', 3}, F{"NAME", 'C', 25}, F{"TYPE_PRN", 'N', 1}, F{"FILE_ON", 'C', 60},
               F{"FILE_OFF", 'C', 60}},
              {{plat::Value(1), plat::Value("Test"), plat::Value(type)}}, "NPP");
    auto& opr = ws.at("OPR");
    opr.goTop();
    ASSERT_TRUE(opr.lockRecord());
  }

  // The usual densities: type 0 A4 portrait 80 (10 cpi, 60 lines, VMI 8) and 136 condensed; type 1
  // A4 portrait 80 and 136 (16.67 cpi, VMI 6, height 8.5).
  static std::vector<Row> usualDensities() {
    using plat::Value;
    return {{Value(0), Value(0), Value(0), Value(80), Value(10.0), Value(60), Value(8), Value(0.0)},
            {Value(0), Value(0), Value(0), Value(136), Value(1.0), Value(60), Value(8), Value(0.0)},
            {Value(1), Value(0), Value(0), Value(80), Value(10.0), Value(60), Value(8), Value(0.0)},
            {Value(1), Value(0), Value(0), Value(136), Value(16.67), Value(80), Value(6), Value(8.5)}};
  }
};

}  // namespace fw::testing
