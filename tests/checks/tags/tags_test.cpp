// tests/checks/tags/tags_test.cpp: tag counts and the blocks of a list read in order, the
// YYYY-MM-DD dates on the real calendar, and the drug text over the continuation fields.
#include <gtest/gtest.h>

#include "checks/tags.hpp"
#include "tests/support/checkcase.hpp"

using plat::Date;
using plat::Value;
using testsupport::CheckBench;

namespace {

TEST(Tags, XmlDatesExistOnTheCalendar) {
  struct Case {
    const char* text;
    Date form;     // DEFDATEXML
    Date noDash;   // dashes removed and read
  };
  const Case cases[] = {
      {"2024-02-29", Date::fromYmd(2024, 2, 29), Date::fromYmd(2024, 2, 29)},
      {"2023-02-29", Date(), Date()},
      {"2023-02-30", Date(), Date()},
      {"2024-13-01", Date(), Date()},
      {"2024-04-31", Date(), Date()},
      {"2025-03-00", Date(), Date()},
      {"2024-2-29", Date(), Date()},
      {"2024/02/29", Date(), Date()},   // not the form, and the slashes stay in the digits
      {"20240229", Date(), Date::fromYmd(2024, 2, 29)},  // no dashes: only the second reading
      {"2024-02-2 ", Date(), Date()},
      {" 2024-02-2", Date(), Date()},
      {"2024-0a-29", Date(), Date()},
      {"", Date(), Date()},
      {"2025-12-31", Date::fromYmd(2025, 12, 31), Date::fromYmd(2025, 12, 31)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(chk::DEFDATEXML(c.text), c.form);
    EXPECT_EQ(chk::xmlDate(c.text), c.noDash);
  }
}

TEST(Tags, BlocksAreReadInOrderAfterEachClosingTag) {
  struct Case {
    const char* what;
    const char* text;
    bool wellFormed;
    std::vector<std::string> values;
    bool anyEmpty;
  };
  const Case cases[] = {
      {"no tag", "<X>1</X>", false, {}, false},
      {"one block", "<ITEM>a</ITEM>", true, {"a"}, false},
      {"three blocks, one empty", "<ITEM>a</ITEM><ITEM></ITEM><ITEM><V>c</V></ITEM>", true,
       {"a", "", "<V>c</V>"}, true},
      {"more openings than closings", "<ITEM>a</ITEM><ITEM>b", false, {}, false},
      {"closing only", "a</ITEM>", false, {}, false},
      // the second block's closing tag stands before its opening: the walk keeps the landed
      // value reading, which gives an empty value for a closing tag met first
      {"crossed tags", "<ITEM>a</ITEM></ITEM>x<ITEM>", true, {"a", ""}, true},
      {"text around blocks", "pre<ITEM>1</ITEM>mid<ITEM>2</ITEM>post", true, {"1", "2"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    chk::TagBlocks b = chk::readBlocks(c.text, "ITEM");
    EXPECT_EQ(b.wellFormed(), c.wellFormed);
    EXPECT_EQ(b.values, c.values);
    EXPECT_EQ(b.anyEmpty(), c.anyEmpty);
    EXPECT_EQ(b.sound(), c.wellFormed && !c.anyEmpty);
  }
  EXPECT_EQ(chk::NUMAT("<A>", "<A>1</A><A>2</A><AB>"), 2);
  EXPECT_EQ(chk::AFTERATNUM("</A>", "<A>1</A><A>2</A>tail", 2), "tail");
  EXPECT_EQ(chk::AFTERATNUM("</A>", "<A>1</A>", 2), "");
  EXPECT_EQ(chk::tagValue("<ONK_SL><DS1_T>3</DS1_T></ONK_SL>", "DS1_T"), "3");
  EXPECT_TRUE(chk::hasTag("x</B_PROT>", "B_PROT"));
  EXPECT_FALSE(chk::hasTag("<B_PROTX>", "B_PROT"));
}

TEST(Tags, DrugTextJoinsTheContinuationFieldsOfTheMonth) {
  CheckBench b;
  chk::CheckEnv& e = b.load({{{"LEK_PR", Value("<LEK_PR>a  ")}, {"LEK_PR1", Value("b ")},
                              {"LEK_PR2", Value("")}, {"LEK_PR3", Value("c")},
                              {"LEK_PR7", Value("d")}}});
  EXPECT_EQ(chk::UNLEK_PR(e.rec, "202203"), "<LEK_PR>abcd");
  EXPECT_EQ(chk::UNLEK_PR(e.rec, "202202"), "<LEK_PR>ab");
  b.rcx.CYEARMONTH = "202503";
  EXPECT_EQ(chk::UNLEK_PR(e), "<LEK_PR>abcd");
}

TEST(Tags, DrugTextOfACopyWithoutContinuationFields) {
  plat::dbf::Structure s = testsupport::workCopyStructure();
  std::erase_if(s, [](const plat::dbf::Field& f) {
    return f.name.size() == 7 && f.name.compare(0, 6, "LEK_PR") == 0 && f.name[6] > '1';
  });
  CheckBench b(s);
  chk::CheckEnv& e = b.load({{{"LEK_PR", Value("x")}, {"LEK_PR1", Value("y")}}});
  EXPECT_EQ(chk::UNLEK_PR(e.rec, "202503"), "xy");
}

}  // namespace
