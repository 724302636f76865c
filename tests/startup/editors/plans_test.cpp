// Tests of the plan menu's year rules and of the monthly grids' write-back.
#include "startup/plans.hpp"

#include "platform/text/literal.hpp"
#include "startup/editors.hpp"
#include "tests/startup/editors/fixture.hpp"

namespace sutest {
namespace {

// Checks which plan menu items and sum types each year offers, then drives the monthly grids and
// the yearly card through scripted keys and reads back what reached the tables. The set-up leaves
// MO 1 and operator 1 as the current records, and written rows carry those numbers. Comparing a
// table's bytes before and after a visit shows that leaving without a change writes nothing.
class Plans : public Tables {
 protected:
  void SetUp() override {
    Tables::SetUp();
    add("LPU", {{"NPP", 1}, {"NPPPREV", 10}, {"NAME", std::string("Поликлиника 1"_cp)}});
    add("OPR", {{"NPP", 1}, {"NAME", std::string("Иванова"_cp)}, {"PREDIT", 1}});
    area("OPR").goTop();
    area("LPU").goTop();
  }
  static std::vector<std::string> enabled(int year) {
    std::vector<std::string> out;
    for (const fw::MenuItem& i : su::planMenuItems(year))
      if (!i.isSeparator() && i.enabled) out.push_back(plat::left(i.caption, 12));
    // Captions are cut to 12 characters, so expected texts are prefixes, and "Параклиника " keeps
    // its trailing space as the twelfth.
    return out;
  }
};

TEST_F(Plans, MenuByYear) {
  using namespace plat::text::literals;
  EXPECT_EQ(enabled(2016),
            (std::vector<std::string>{std::string("Пол-ка. Разр"_cp), std::string("Стац-р. Разр"_cp),
                                      std::string("Пар-ка. Разр"_cp), std::string("МП(кроме пар"_cp),
                                      std::string("Параклиника "_cp)}));
  EXPECT_EQ(enabled(2025).size(), 4u);
  EXPECT_EQ(enabled(2009).size(), 9u);
  EXPECT_EQ(enabled(2013).size(), 6u);
  EXPECT_TRUE(su::sumsTypeChoices(2013, 1).empty());
  EXPECT_EQ(su::sumsTypeChoices(2014, 1).size(), 3u);
  EXPECT_EQ(su::sumsTypeChoices(2016, 9).size(), 2u);
  const auto c2020 = su::sumsTypeChoices(2020, 9);
  ASSERT_EQ(c2020.size(), 3u);
  // Kind 9 was asked for, yet the third choice of 2020 carries kind 2: a choice's own kind counts,
  // not the one passed in.
  EXPECT_EQ(c2020[2].kind, 2);
  EXPECT_EQ(c2020[2].type, 2);
  EXPECT_EQ(c2020[1].text, std::string("МП сверх БП ОМС (кроме пар-ки)"_cp));
}

TEST_F(Plans, ClearedMonthIsDeletedStampedAndAnUnchangedGridStampsNothing) {
  add("PLANM", {{"YEAR", 2025}, {"MONTH", 3}, {"NPPLPU", 1}, {"VISPOL", 100}});
  add("PLANM", {{"YEAR", 2025}, {"MONTH", 4}, {"NPPLPU", 1}, {"VISPOL", 200}});
  const std::string before = bytes("PLANM.DBF");
  // Opened and left: nothing written.
  con.feedScript("Esc");
  su::VIEWPLANM(0);
  EXPECT_EQ(bytes("PLANM.DBF"), before);
  // March cleared, May given: March's row goes (stamped), May's is new, April is untouched.
  con.feedScript("Down Down Right \"0\" Enter Down Down \"5\" Enter Esc");
  su::VIEWPLANM(0);
  EXPECT_EQ(rows("PLANM", {"MONTH", "VISPOL"}), (std::vector<std::string>{"4|200", "5|5"}));
  // While the guard lives, rows() also returns deleted rows, so March's stamp can be read. April
  // keeps operator 0 because the save skipped it.
  plat::db::Workspace::ShowDeletedGuard all(su::workspace());
  const auto stamps = rows("PLANM", {"MONTH", "NPPOPER"});
  EXPECT_EQ(stamps, (std::vector<std::string>{"3|1", "4|0", "5|1"}));
}

TEST_F(Plans, OtherFinancingWritesItsOwnMoField) {
  su::loadMonthGrid("OTHER", 1);
  auto& t = area("TOTHER");
  // The month key is padded to two characters.
  ASSERT_TRUE(t.seekKey(" 2"));
  t.put("SUM_PAR", plat::Value(12.5));
  t.flush();
  // The save reads the work copy, so the edit is flushed before it and the copy is closed after
  // it.
  su::saveMonthGrid("OTHER", 1);
  su::closeMonthGrid("OTHER");
  EXPECT_EQ(rows("OTHER", {"YEAR", "MONTH", "COD_LPU", "SUM_PAR"}),
            (std::vector<std::string>{"2025|2|1|12.5"}));
}

TEST_F(Plans, YearlyCardAppendsAndDeletesItsRow) {
  // The first Enter accepts 12; the others walk through the remaining fields to the button.
  con.feedScript("\"12\" Enter Enter Enter Enter Enter");
  su::VIEWPLANY();
  EXPECT_EQ(rows("PLANY", {"YEAR", "NPPLPU", "VISPOL", "VISUET", "NPPOPER"}),
            (std::vector<std::string>{"2025|1|12|0|1"}));
  // Opened and left by the button without a change: nothing written.
  const std::string before = bytes("PLANY.DBF");
  con.feedScript("Enter Enter Enter Enter Enter");
  su::VIEWPLANY();
  EXPECT_EQ(bytes("PLANY.DBF"), before);
  // Cleared: the row goes.
  con.feedScript("\"0\" Enter Enter Enter Enter Enter");
  su::VIEWPLANY();
  EXPECT_TRUE(rows("PLANY", {"YEAR"}).empty());
}

}  // namespace
}  // namespace sutest
