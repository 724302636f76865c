// tests/startup/insurers/registers_test.cpp: making, opening and relating the year registers, the
// reopen of the visit register and the out-of-town register under its alias.
#include <gtest/gtest.h>

#include "framework/errorhandler.hpp"
#include "startup/mainproc.hpp"
#include "startup/registers.hpp"
#include "startup/workyear.hpp"
#include "startup/regscreen.hpp"
#include "tests/startup/insurers/registers_fixture.hpp"

namespace sutest {
namespace {

TEST_F(Registers, MissingRegistersAreMadeAndOpened) {
  su::CFILEYEAR = "2025";
  ASSERT_TRUE(su::openYearRegisters());
  for (const char* f : {"ved2025.dbf", "ved20251.ntx", "ved20252.ntx", "ved20253.ntx",
                        "ved20254.ntx", "par2025.dbf", "par20251.ntx", "par20254.ntx"})
    EXPECT_TRUE(hostExists(f)) << f;
  EXPECT_FALSE(hostExists("ext2025.dbf"));
  for (const char* alias : {"VED", "PAR"}) {
    auto& a = su::workspace().at(alias);
    EXPECT_EQ(a.orderCount(), 4) << alias;
    EXPECT_EQ(a.order(), 1) << alias;
    EXPECT_TRUE(a.shared()) << alias;
  }
  su::closeYearRegisters();
  EXPECT_FALSE(su::workspace().isOpen("VED"));
  EXPECT_FALSE(su::workspace().isOpen("PAR"));

  su::CFILEYEAR = "2019";
  ASSERT_TRUE(su::openYearRegisters());
  EXPECT_TRUE(hostExists("ext2019.dbf"));
  EXPECT_TRUE(hostExists("ext20194.ntx"));
  EXPECT_FALSE(su::workspace().isOpen("EXT"));
}

// The rebuild mode makes the register again with its rows; without it a stale index stays as it is.
TEST_F(Registers, RebuildModeRemakesTheRegisterKeepingRows) {
  su::CFILEYEAR = "2025";
  ASSERT_TRUE(su::openYearRegisters());
  addRow("VED", {{"NPPLPU", 1}, {"MONTH", 3}, {"PLACE", 1}, {"NPPSMO", 57}});
  su::closeYearRegisters();
  // A row written past the indexes: only a rebuild of the indexes finds it.
  {
    auto& ws = su::workspace();
    ASSERT_TRUE(ws.use("RAW", "C:\\RVMO\\DAT\\ved2025.dbf", plat::db::OpenMode::Exclusive));
    auto& raw = ws.at("RAW");
    ASSERT_TRUE(raw.append());
    for (auto [f, v] : {std::pair{"NPPLPU", 1}, {"MONTH", 3}, {"PLACE", 1}, {"NPPSMO", 57}})
      raw.put(f, v);
    ws.close("RAW");
  }
  auto countOf = [&] {
    auto& v = su::workspace().at("VED");
    int n = 0;
    for (bool ok = v.seekKey("   1 3 157"); ok && !v.eof() && v.currentKey(1) == "   1 3 157"; v.skip())
      ++n;
    return n;
  };
  ASSERT_TRUE(su::openYearRegisters());
  EXPECT_EQ(countOf(), 1);
  su::closeYearRegisters();
  su::CREINDEX = "r";
  ASSERT_TRUE(su::openYearRegisters());
  EXPECT_EQ(countOf(), 2);
  EXPECT_EQ(su::workspace().at("VED").lastRec(), 2u);
}

TEST_F(Registers, RelationsFindTariffsByTheYearsKey) {
  referenceTables();
  su::CFILEYEAR = "2025";
  ASSERT_TRUE(su::openYearRegisters());
  addRow("VED", {{"NPPLPU", 1}, {"MONTH", 3}, {"PLACE", 1}, {"NPPSMO", 57}, {"NPPDOCTOR", 1001},
                 {"PURPOSE", "1"}, {"DATE_TAR", plat::Date::fromYmd(2025, 1, 1)}});
  addRow("PAR", {{"NPPLPU", 1}, {"MONTH", 3}, {"PURPOSE", "18"}, {"NPPSMO", 57},
                 {"NPPDOCTOR", 1801}, {"DATE_TAR", plat::Date::fromYmd(2025, 1, 1)}});
  auto& ws = su::workspace();
  ws.at("VED").goTop();
  EXPECT_EQ(ws.at("DOC").get("NAME").text().substr(0, 7), "Терапия"_cp);
  EXPECT_EQ(ws.at("PURP").get("SOKR").text().substr(0, 4), "Леч."_cp);
  EXPECT_DOUBLE_EQ(ws.at("TAR").get("TARIF").number(), 520.40);
  ws.at("PAR").goTop();
  EXPECT_DOUBLE_EQ(ws.at("TAR").get("TARIF").number(), 310.00);
  su::closeYearRegisters();

  // 2019: the older key with the payment, stay and level parts.
  su::CFILEYEAR = "2019";
  ASSERT_TRUE(su::openYearRegisters());
  addRow("VED", {{"NPPLPU", 1}, {"MONTH", 3}, {"PLACE", 1}, {"NPPSMO", 57}, {"NPPDOCTOR", 1001},
                 {"PURPOSE", "1"}, {"CATEGORY", 1}, {"DATE_TAR", plat::Date::fromYmd(2019, 1, 1)}});
  ws.at("VED").goTop();
  EXPECT_DOUBLE_EQ(ws.at("TAR").get("TARIF").number(), 380.10);
}

// A report reads the out-of-town register under VED and puts the visit register back.
TEST_F(Registers, OutOfTownRegisterUnderVedAndBack) {
  referenceTables();
  su::CFILEYEAR = "2019";
  ASSERT_TRUE(su::openYearRegisters());
  addRow("VED", {{"NPPLPU", 1}, {"MONTH", 3}, {"PLACE", 1}, {"NPPSMO", 57}, {"NPPDOCTOR", 1001},
                 {"PURPOSE", "1"}, {"CATEGORY", 1}, {"DATE_TAR", plat::Date::fromYmd(2019, 1, 1)}});
  ASSERT_TRUE(su::openRegister("ext", "EXT", false));
  addRow("EXT", {{"NPPLPU", 7}, {"MONTH", 5}, {"PLACE", 1}, {"NPPSMO", 3}});
  su::workspace().close("EXT");
  auto& ws = su::workspace();
  ws.select("PAR");
  su::POPENEXT();
  EXPECT_EQ(ws.current()->alias(), "PAR");
  ws.at("VED").goTop();
  EXPECT_EQ(ws.at("VED").get("NPPLPU").number(), 7);
  EXPECT_EQ(ws.at("VED").orderCount(), 4);
  su::POPENVED();
  EXPECT_EQ(ws.current()->alias(), "PAR");
  auto& v = ws.at("VED");
  EXPECT_EQ(v.order(), 1);
  v.goTop();
  EXPECT_EQ(v.get("NPPLPU").number(), 1);
  EXPECT_DOUBLE_EQ(ws.at("TAR").get("TARIF").number(), 380.10);
}

// A missing index of a register: the run-time error handler's "~Создать" makes it and the year
// opens.
TEST_F(Registers, MissingIndexIsMadeByTheErrorHandler) {
  su::CFILEYEAR = "2025";
  ASSERT_TRUE(su::openYearRegisters());
  addRow("VED", {{"NPPLPU", 1}, {"MONTH", 3}, {"PLACE", 1}, {"NPPSMO", 57}, {"NPPDOCTOR", 1001}});
  su::closeYearRegisters();
  fsys::remove(at("DAT/ved20252.ntx"));
  su::registerMain();
  fw::hooks().installErrorHandler();
  captureOnF12();
  con.feed({plat::con::K_F12, plat::con::K_ENTER});
  ASSERT_TRUE(su::openYearRegisters());
  plat::setErrorHandler(nullptr);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Создать"_cp));
  EXPECT_TRUE(hostExists("ved20252.ntx"));
  auto& v = su::workspace().at("VED");
  EXPECT_EQ(v.orderCount(), 4);
  v.setOrder(2);
  EXPECT_TRUE(v.seekKey("   1 3 11001"));
}

// The year menu: the years of the visit registers and the next one; the current year's item is
// preselected, else the first.
TEST_F(Registers, YearMenuItems) {
  con.clock().set(plat::Date::fromYmd(2025, 5, 15), 10 * 3600);
  su::YearMenu m = su::yearMenuItems();
  using V = std::vector<std::string>;
  auto year = [](const char* y) { return y + std::string(" год"_cp); };
  EXPECT_EQ(m.items, V{year("2025")});
  EXPECT_EQ(m.preselected, 1);
  for (const char* f : {"ved2024.dbf", "VED2023.DBF", "ved20231.ntx", "vedx.dbf", "par2022.dbf"})
    write(at("DAT") / f, "");
  m = su::yearMenuItems();
  EXPECT_EQ(m.items, (V{year("2023"), year("2024"), year("2025")}));
  EXPECT_EQ(m.preselected, 1);
  write(at("DAT") / "ved2025.dbf", "");
  m = su::yearMenuItems();
  EXPECT_EQ(m.items.back(), year("2026"));
  EXPECT_EQ(m.preselected, 3);
}

// The investigation name of a paraclinic row before 2020: with the speciality for purpose 18
// before March 2010, else with the condition's short name.
TEST_F(Registers, InvestigationNameBefore2020) {
  referenceTables();
  open("RSRCH", "RSRCH_ID:C:10,NAME:C:100\nA01,Анализ крови\n"_utf8, {"RSRCH_ID"});
  open("CNDPTAR", "RSRCH_ID:C:10,COND_ID:N:3:0,SHORTNAME:C:30\nA01,2,амб.\n"_utf8,
       {"RSRCH_ID+STR(COND_ID,3)"});
  su::CFILEYEAR = "2009";
  ASSERT_TRUE(su::openYearRegisters());
  addRow("PAR", {{"NPPLPU", 1}, {"MONTH", 3}, {"PURPOSE", "18"}, {"NPPSMO", 57}, {"NPPDOCTOR", 1002},
                 {"RSRCH_ID", "A01"}, {"COND_ID", 2}, {"TYPED", 1}});
  auto& p = su::workspace().at("PAR");
  p.goTop();
  su::NSETMONTH = 2;
  EXPECT_EQ(su::SEEKRSRCH(), "Анализ крови/ Педиатрия(д)"_cp);
  su::NSETMONTH = 3;
  su::CFILEYEAR = "2010";
  EXPECT_EQ(su::SEEKRSRCH(), "Анализ крови(амб.)"_cp);
}

// A register that cannot be opened shared: the message names the directory and stem.
TEST_F(Registers, FailedOpenShowsTheSharedAccessMessage) {
  su::CFILEYEAR = "2025";
  ASSERT_TRUE(su::openYearRegisters());
  su::closeYearRegisters();
  fsys::remove(at("DAT/par2025.dbf"));
  fsys::create_directories(at("DAT/par2025.dbf"));  // not a table: the open fails
  captureOnF12();
  con.feed({plat::con::K_F12, plat::con::K_ENTER});
  EXPECT_FALSE(su::openYearRegisters());
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Невозможен коллективный доступ к файлу"_cp));
  EXPECT_TRUE(contains(captured[0], "C:\\RVMO\\DAT\\par2025"));
}

}  // namespace
}  // namespace sutest
