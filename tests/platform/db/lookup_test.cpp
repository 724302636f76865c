// tests/platform/db/lookup_test.cpp: the date-valid look-up on a fixture classifier, the
// month-keyed look-up with its hiding row, the restoring variant, and the scope's last row.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "platform/db/lookup.hpp"

using namespace plat::db;
using dbtest::d;
using plat::Date;
using plat::Value;

namespace {

// A profile classifier: IDPR N 3, NAME C 10, DATEBEG D, DATEEND D, keyed STR(IDPR,3)+DTOS(DATEBEG).
class ClassifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = dir_.path("V002.DBF");
    dbtest::makeTable(table_,
                      {{"IDPR", 'N', 3, 0}, {"NAME", 'C', 10, 0}, {"DATEBEG", 'D', 8, 0},
                       {"DATEEND", 'D', 8, 0}},
                      {
                          {1, "one-old", d(2020, 1, 1), d(2024, 12, 31)},   // 1
                          {1, "one-new", d(2025, 1, 1), Date()},           // 2
                          {2, "two", d(2020, 1, 1), d(2025, 3, 14)},        // 3: ends the day before
                          {3, "three-old", d(2019, 1, 1), d(2025, 3, 14)},  // 4
                          {3, "three-new", d(2025, 3, 15), Date()},         // 5: begins on the date
                          {4, "four", d(2010, 1, 1), Date()},               // 6: open end
                          {5, "five", d(2010, 1, 1), Date()},               // 7: deleted
                          {6, "six", d(2026, 1, 1), Date()},                // 8: begins later
                      },
                      {7});
    dbtest::makeIndex(table_, "STR(IDPR,3)+DTOS(DATEBEG)", dir_.path("V0021.NTX"));
    ASSERT_TRUE(ws_.use("V002", table_, OpenMode::Shared, {dir_.path("V0021.NTX")}));
  }
  dbtest::TempDir dir_;
  std::string table_;
  Workspace ws_;
};

TEST_F(ClassifierTest, DateValidLookUp) {
  struct Case {
    const char* what;
    std::string key;
    Date date;
    bool valid;
    long recno;  // where the area stands afterwards (0: EOF)
    long reached;
  };
  const Case cases[] = {
      {"latest row of the code", "  1", d(2025, 3, 15), true, 2, 2},
      {"earlier row by its period", "  1", d(2024, 6, 1), true, 1, 1},
      {"first day of a period", "  1", d(2025, 1, 1), true, 2, 2},
      {"before the first row", "  1", d(2019, 12, 31), false, 0, 0},
      {"only row ended the day before", "  2", d(2025, 3, 15), false, 0, 3},
      {"last day of the period", "  2", d(2025, 3, 14), true, 3, 3},
      {"row beginning on the date, no step back", "  3", d(2025, 3, 15), true, 5, 5},
      {"day before that row", "  3", d(2025, 3, 14), true, 4, 4},
      {"open end date, far later", "  4", d(2099, 12, 31), true, 6, 6},
      {"deleted row is not seen", "  5", d(2025, 3, 15), false, 0, 0},
      {"row begins after the date", "  6", d(2025, 3, 15), false, 0, 0},
      {"code longer than the key", "  11", d(2025, 3, 15), false, 0, 0},
      {"code shorter than the key", " 1", d(2025, 3, 15), false, 0, 0},
      {"unknown code", "  9", d(2025, 3, 15), false, 0, 0},
  };
  WorkArea& a = ws_.at("V002");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LookupResult r = seekValidAt(a, c.key, c.date);
    EXPECT_EQ(r.valid, c.valid);
    EXPECT_EQ(long(r.reached), c.reached);
    if (c.recno) {
      EXPECT_FALSE(a.eof());
      EXPECT_EQ(a.recNo(), c.recno);
    } else {
      EXPECT_TRUE(a.eof());
      EXPECT_EQ(a.get("NAME").text(), std::string(10, ' '));
    }
  }
}

TEST_F(ClassifierTest, RestoringVariantKeepsOrderAndRecord) {
  WorkArea& a = ws_.at("V002");
  a.setOrder(0);
  a.goTo(4);
  std::string name;
  LookupResult r = lookupValidAt(a, 1, "  1", d(2025, 3, 15), {},
                                 [&](WorkArea& w) { name = w.get("NAME").text(); });
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(name, "one-new   ");
  EXPECT_EQ(a.order(), 0);
  EXPECT_EQ(a.recNo(), 4);
  // A failed look-up restores as well (it would otherwise leave the area at EOF).
  a.setOrder(1);
  a.goTo(6);
  EXPECT_FALSE(lookupValidAt(a, 0, "  2", d(2025, 3, 15)).valid);
  EXPECT_EQ(a.order(), 1);
  EXPECT_EQ(a.recNo(), 6);
  a.skip();  // the order's walk goes on from the restored row
  EXPECT_EQ(a.recNo(), 8);
}

TEST_F(ClassifierTest, OtherFieldNamesAndMissingFields) {
  WorkArea& a = ws_.at("V002");
  EXPECT_THROW(seekValidAt(a, "  1", d(2025, 3, 15), {"D_BEGIN", "D_END"}), plat::Error);
}

// A tariff-like table keyed by code and begin date, looked up by code and month.
TEST(MonthKeyedLookUp, LaterRowInTheMonthHidesTheEarlierOne) {
  dbtest::TempDir dir;
  std::string t = dir.path("TAR.DBF");
  dbtest::makeTable(t, {{"CODE", 'C', 4, 0}, {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}},
                    {
                        {"A001", d(2025, 1, 1), Date()},   // 1
                        {"A001", d(2025, 5, 20), Date()},  // 2: begins in the middle of May
                        {"B002", d(2025, 1, 1), Date()},   // 3
                    });
  dbtest::makeIndex(t, "CODE+DTOS(DATE_BEG)", dir.path("TAR1.NTX"));
  Workspace ws;
  ASSERT_TRUE(ws.use("TAR", t, OpenMode::Shared, {dir.path("TAR1.NTX")}));
  WorkArea& a = ws.cur();
  const ValidityFields f{"DATE_BEG", "DATE_END"};
  struct Case {
    const char* what;
    std::string code;
    Date month, date;
    bool valid;
    long recno, reached;
  };
  const Case cases[] = {
      // Row 2 is met by the month seek and taken without stepping back; row 1, valid on 10 May,
      // is hidden: the look-up fails. This is the tables' documented behaviour.
      {"hidden by the later row", "A001", d(2025, 5, 1), d(2025, 5, 10), false, 0, 2},
      {"the later row itself", "A001", d(2025, 5, 1), d(2025, 5, 25), true, 2, 2},
      {"month before", "A001", d(2025, 4, 1), d(2025, 4, 10), true, 1, 1},
      {"month after", "A001", d(2025, 6, 1), d(2025, 6, 10), true, 2, 2},
      {"other code unaffected", "B002", d(2025, 5, 1), d(2025, 5, 10), true, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LookupResult r = seekValidInMonth(a, c.code, c.month, c.date, f);
    EXPECT_EQ(r.valid, c.valid);
    EXPECT_EQ(long(r.reached), c.reached);
    if (c.recno) EXPECT_EQ(a.recNo(), c.recno); else EXPECT_TRUE(a.eof());
  }
  // The full-date look-up of the same case finds the earlier row: the hiding is the month key's.
  LookupResult r = seekValidAt(a, "A001", d(2025, 5, 10), f);
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(a.recNo(), 1);
}

TEST(SuccessorKey, LastByteRaised) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"01", "02"}, {"A", "B"}, {"0\xFF", "1"}, {"\xFF\xFF", ""}, {"", ""}, {"9 ", "9!"},
  };
  for (const auto& c : cases) EXPECT_EQ(successorKey(c.in), c.out) << c.in;
}

TEST(SuccessorKey, LastRowOfAScope) {
  dbtest::TempDir dir;
  std::string t = dir.path("LPU.DBF");
  dbtest::makeTable(t, {{"PARENT", 'C', 2, 0}, {"NAME", 'C', 6, 0}, {"NUM", 'N', 4, 0}},
                    {
                        {"01", "b", 5},
                        {"02", "a", -3},
                        {"01", "c", 5},
                        {"01", "a", 7},
                        {"03", "x", 9},
                        {"01", "z", 2},  // 6: deleted
                    },
                    {6});
  dbtest::makeIndex(t, "PARENT+NAME", dir.path("LPU1.NTX"));
  Workspace ws;
  ASSERT_TRUE(ws.use("LPU", t, OpenMode::Shared, {dir.path("LPU1.NTX")}));
  WorkArea& a = ws.cur();
  EXPECT_TRUE(goBottomOfScope(a, Value("01")));
  EXPECT_EQ(a.recNo(), 3);  // "01c"; the deleted "01z" is hidden
  EXPECT_TRUE(goBottomOfScope(a, Value("03")));
  EXPECT_EQ(a.recNo(), 5);
  EXPECT_FALSE(goBottomOfScope(a, Value("00")));  // nothing in scope: before the first row
  EXPECT_FALSE(goBottomOfScope(a, Value("04")));  // one back from EOF is "03x", outside
  EXPECT_EQ(a.recNo(), 5);

  // A numeric order: the scope value + 1, soft seek, one back.
  ASSERT_TRUE(a.lockFile());  // building an index of a shared table needs the file lock
  a.createIndex("NUM", dir.path("LPU2.NTX"));
  EXPECT_TRUE(goBottomOfScope(a, Value::num(5, 4, 0)));
  EXPECT_EQ(a.recNo(), 3);  // equal keys in record order: the last 5 is record 3
  EXPECT_TRUE(goBottomOfScope(a, Value::num(-3, 4, 0)));
  EXPECT_EQ(a.recNo(), 2);
}

}  // namespace
