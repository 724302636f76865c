// tests/startup/insurers/editors_test.cpp: on the demo installation, the functions of the screens
// that no key of the read-only screens reaches or that change reference data: the contract
// overlap test, the insurer picker, the level editor and the financing flag with the operator's
// rights, the footers of a visit row and the contracts view.
#include <gtest/gtest.h>

#include "platform/db/workarea.hpp"
#include "platform/text/numfmt.hpp"
#include "startup/insurers.hpp"
#include "startup/lpubrowse.hpp"
#include "startup/mainproc.hpp"
#include "startup/registers.hpp"
#include "startup/regscreen.hpp"
#include "startup/settings.hpp"
#include "startup/workyear.hpp"
#include "tests/startup/insurers/demo_fixture.hpp"

namespace sutest {
namespace {

namespace con = plat::con;
class DemoEditors : public DemoInstall {
 protected:
  // The operator whose rights count (before a login: the current row of OPR).
  void operatorRow(int code) {
    auto& o = area("OPR");
    for (o.goTop(); !o.eof(); o.skip())
      if (o.get("NPP").number() == code) return;
    FAIL() << "no operator " << code;
  }
};

TEST_F(DemoEditors, ContractOverlapTest) {
  su::CFILEYEAR = "2025";
  auto& f = area("FNS");
  f.goBottom();
  f.skip();  // a new contract: no row of the table is the edited one
  captureOnF12();
  con.feed({con::K_F12, con::K_ENTER, con::K_F12, con::K_ENTER});
  EXPECT_FALSE(su::POSTBEG(0, 2025, 3, 57, 0, 0, 57));
  EXPECT_TRUE(su::POSTBEG(0, 2025, 3, 39, 2, 2, 39));   // 39's contract ended in 2023
  EXPECT_FALSE(su::POSTBEG(0, 2023, 5, 39, 0, 1, 39));  // within it: kind and population "both"
  EXPECT_TRUE(su::POSTBEG(0, 2025, 3, 57, 1, 1, 96));
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_TRUE(contains(captured[0], "уже заключен договор на финансирование"_cp));
  EXPECT_TRUE(contains(captured[0], "по ЛПУ,население  работ.,СМП Северная защита"_cp) ||
              contains(captured[0], "по ЛПУ,население  работ.,СМП АО"_cp));
  EXPECT_TRUE(contains(captured[0], "начало финансирования : год 2019 месяц 1"_cp));
  EXPECT_FALSE(contains(captured[0], "оконч."_cp));
  EXPECT_TRUE(contains(captured[1], "оконч. финансирования : год 2023 месяц 12"_cp));
}

// The contract editor: F2 appends a row of the working year and month (kept when it overlaps
// nothing), F3 deletes the current row.
TEST_F(DemoEditors, ContractEditorAppendsAndDeletes) {
  su::CFILEYEAR = "2025";
  auto& f = area("FNS");
  auto live = [&] {
    int n = 0;
    for (f.goTop(); !f.eof(); f.skip()) ++n;
    return n;
  };
  f.setOrder(0);
  const int before = live();
  con.feed({con::K_ESC});
  EXPECT_TRUE(su::EDITFNS(con::K_F2, 0));
  EXPECT_EQ(live(), before + 1);
  f.goBottom();
  EXPECT_EQ(f.get("STAC").number(), 2);
  EXPECT_EQ(f.get("YEARBEG").number(), 2025);
  EXPECT_EQ(f.get("MONTHBEG").number(), 4);
  EXPECT_TRUE(su::EDITFNS(con::K_F3, 0));
  EXPECT_EQ(live(), before);
}

TEST_F(DemoEditors, InsurerPicker) {
  auto& f = area("FNS");
  f.setOrder(0);
  f.goTop();  // SMOFIN 57
  // Typed letters find the insurer by the picker order; Enter takes it.
  con.feedText("ООО"_utf8);
  con.feed({con::K_ENTER});
  EXPECT_EQ(su::GETSMO("FNS"), 3);
  EXPECT_EQ(area("SMO").order(), 1);
  EXPECT_EQ(su::workspace().current()->alias(), "FNS");
  // Esc gives the start code back.
  con.feedText("ООО"_utf8);
  con.feed({con::K_ESC});
  EXPECT_EQ(su::GETSMO("FNS"), 57);
  // Thirty letters are kept; the thirty-first beeps twice.
  con.clearTones();
  con.feedText("ООО \"СТРАХОВАЯ МЕДИЦИНСКАЯ КОМ"_utf8);
  con.feedText("П"_utf8);
  con.feed({con::K_ENTER});
  EXPECT_EQ(su::GETSMO("FNS"), 3);
  EXPECT_EQ(clicks(), 2);
  // The name at row 1, column 20 of the current window.
  EXPECT_TRUE(su::SAY_SMO(57));
  EXPECT_EQ(row(1).substr(20, 40), plat::padr(su::SEEKSMO(57), 40));
  EXPECT_TRUE(su::SAY_SMO(12));
  EXPECT_EQ(row(1).substr(20, 40), plat::space(40));
}

// The level editor and the financing flag change LPU only with the right to edit it.
TEST_F(DemoEditors, LevelAndFinancingFlagNeedTheRight) {
  onCode("LPU", 5, 2);
  operatorRow(1);  // level 3: LPU is not among its tables
  con.clearTones();
  EXPECT_FALSE(su::EDITCAT());
  EXPECT_EQ(clicks(), 2);
  EXPECT_TRUE(area("LPU").get("CATEGORY").empty());
  operatorRow(0);  // level 1: every table
  con.feed({con::K_DOWN, con::K_ENTER});
  EXPECT_TRUE(su::EDITCAT());
  EXPECT_EQ(area("LPU").get("CATEGORY").number(), 2);

  // Before 2010, F4 of the MO browse asks whether the fund finances the MO.
  year("2009");
  auto& l = area("LPU");
  ASSERT_TRUE(l.lockRecord());
  l.put("FOMC", plat::Value(false));
  l.commit();
  l.unlock();
  operatorRow(1);
  con.clearTones();
  con.feedScript("\"ГАУЗ\" F4 Esc"_utf8);
  su::moBrowse(10, "x");
  onCode("LPU", 5, 2);
  EXPECT_FALSE(area("LPU").get("FOMC").logical());
  EXPECT_GE(clicks(), 2);
  operatorRow(0);
  captureOnF12();
  con.feedScript("\"ГАУЗ\" F4 Enter F12 Esc Esc"_utf8);
  su::moBrowse(10, "x");
  onCode("LPU", 5, 2);
  EXPECT_TRUE(area("LPU").get("FOMC").logical());
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Финансирование ГАУЗ"_cp));
}

TEST_F(DemoEditors, VisitFooters) {
  year("2025");
  auto& v = area("VED");
  auto rowOf = [&](int mo, int month, int place, int smo) {
    v.setOrder(1);
    ASSERT_TRUE(v.seekKey(plat::formatNumber(mo, 4, 0) + plat::formatNumber(month, 2, 0) +
                          plat::formatNumber(place, 2, 0) + plat::formatNumber(smo, 2, 0)));
  };
  rowOf(2, 6, 5, 3);
  std::vector<std::string> c = su::visitFooter();
  EXPECT_EQ(c[2], "У"_cp);
  EXPECT_EQ(c[3], "  3");
  EXPECT_EQ(c[4], " 1500.00");
  EXPECT_EQ(c[6], "01.01.2025");
  rowOf(1, 4, 1, 3);
  c = su::visitFooter();
  EXPECT_EQ(c[5], "   15");
  EXPECT_EQ(c[7], "   7806.00");
  EXPECT_EQ(c[8], "      3.50");
  rowOf(1, 5, 1, 57);
  c = su::visitFooter();
  EXPECT_EQ(c[1], plat::padr("Леч:Апр.2025"_cp, 28));
  // Bed-days without a sum.
  ASSERT_TRUE(v.append());
  v.put("NPPLPU", 7);
  v.put("MONTH", 1);
  v.put("PLACE", 5);
  v.put("BED_STAT", 4);
  v.put("BED_STAT1", 2);
  v.commit();
  v.unlock();
  rowOf(7, 1, 5, 0);
  c = su::visitFooter();
  EXPECT_EQ(c[4], "К/д стат"_cp);
  EXPECT_EQ(c[5], "    4");
  EXPECT_EQ(c[6], "         2");
  EXPECT_EQ(c[7], plat::space(10));
}

// The report key of the visit table comes back to the row; the contracts view shows the rest of
// the names in its footer.
TEST_F(DemoEditors, ReportKeyRestoresTheRowAndContractFooters) {
  year("2025");
  onCode("LPU", 1, 2);
  su::NSETMONTH = 3;
  onCode("SMO", 57);
  std::vector<long> rows;
  onF12([&] { rows.push_back(area("VED").recNo()); });
  con.feedScript("Enter Down F12 F8 Enter F12 Esc");
  su::openRegisterScreen();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], rows[1]);

  captured.clear();
  captureOnF12();
  con.feedScript("F12 Esc");
  su::showContracts(0);
  ASSERT_EQ(captured.size(), 1u);
  const std::string name = su::SEEKSMO(3);  // the first paying insurer
  EXPECT_TRUE(contains(captured[0], plat::substr(name, 22, 21)));
  EXPECT_EQ(area("FNS").order(), 1);
}

}  // namespace
}  // namespace sutest
