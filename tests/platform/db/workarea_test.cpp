// tests/platform/db/workarea_test.cpp: moves and seeks over visible rows, the deleted-rows switch,
// filters, the position guard, writes with index upkeep (checked by the verifier), fields by name,
// refused writes, relations, index creation errors.
#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "fixture.hpp"
#include "platform/core/config.hpp"
#include "platform/db/verify.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/literal.hpp"

using namespace plat::db;
using namespace plat::text::literals;
using dbtest::d;
using dbtest::walk;
using dbtest::walkBack;
using plat::Date;
using plat::Value;

namespace {

// CODE C 3, NAME C 8, SUM N 6 2, NUM N 4; orders: 1 CODE, 2 NUM (numeric), 3 NAME.
class AreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = dir_.path("T.DBF");
    dbtest::makeTable(table_,
                      {{"CODE", 'C', 3, 0}, {"NAME", 'C', 8, 0}, {"SUM", 'N', 6, 2}, {"NUM", 'N', 4, 0}},
                      {
                          {"B01", "beta", 1.5, 10},     // 1
                          {"A01", "alpha", 2.0, -3},    // 2
                          {"C01", "gamma", 3.0, 0},     // 3: deleted
                          {"A02", "alpha2", 4.0, 7},    // 4
                          {"A01", "alpha3", 5.0, -10},  // 5
                          {"D01", "delta", 6.0, 9999},  // 6: deleted
                      },
                      {3, 6});
    dbtest::makeIndex(table_, "CODE", dir_.path("T1.NTX"));
    dbtest::makeIndex(table_, "NUM", dir_.path("T2.NTX"));
    dbtest::makeIndex(table_, "NAME", dir_.path("T3.NTX"));
    ASSERT_TRUE(open(OpenMode::Shared));
  }
  bool open(OpenMode m) {
    return ws_.use("T", table_, m, {dir_.path("T1.NTX"), dir_.path("T2.NTX"), dir_.path("T3.NTX")});
  }
  WorkArea& a() { return ws_.at("T"); }
  void expectIndexesRight() {
    for (int n = 1; n <= a().orderCount(); ++n) {
      plat::ntx::CheckReport r = verifyOrder(a(), n);
      EXPECT_TRUE(r.ok) << "order " << n << ": " << (r.problems.empty() ? "" : r.problems[0]);
    }
  }
  dbtest::TempDir dir_;
  std::string table_;
  Workspace ws_;
};

TEST_F(AreaTest, DeletedRowsHiddenEverywhereAndShownWithTheSwitch) {
  struct Case {
    int order;
    std::vector<long> hidden, shown;
  } cases[] = {
      {0, {1, 2, 4, 5}, {1, 2, 3, 4, 5, 6}},
      {1, {2, 5, 4, 1}, {2, 5, 4, 1, 3, 6}},
      {2, {5, 2, 4, 1}, {5, 2, 3, 4, 1, 6}},  // numeric order: -10, -3, 0, 7, 10, 9999
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    a().setOrder(c.order);
    EXPECT_EQ(walk(a()), c.hidden);
    std::vector<long> back(c.hidden.rbegin(), c.hidden.rend());
    EXPECT_EQ(walkBack(a()), back);
    {
      Workspace::ShowDeletedGuard show(ws_);
      EXPECT_EQ(walk(a()), c.shown);
    }
    EXPECT_EQ(walk(a()), c.hidden);
  }
  a().setOrder(1);
  EXPECT_FALSE(a().seek(Value("C01")));  // only a deleted row has it
  EXPECT_TRUE(a().eof());
  EXPECT_FALSE(a().seek(Value("C"), true));  // soft: no visible row after it
  EXPECT_TRUE(a().eof());
  EXPECT_FALSE(a().seek(Value("B02"), true));
  EXPECT_TRUE(a().eof());
  EXPECT_FALSE(a().seek(Value("A03"), true));
  EXPECT_EQ(a().recNo(), 1);
  {
    Workspace::ShowDeletedGuard show(ws_);
    EXPECT_TRUE(a().seek(Value("C01")));
    EXPECT_EQ(a().recNo(), 3);
  }
  // goTo reaches a deleted row whatever the setting; skips leave it.
  a().goTo(3);
  EXPECT_TRUE(a().deleted());
  a().skip();
  EXPECT_TRUE(a().eof());  // after C01 in CODE order only D01, deleted
}

TEST_F(AreaTest, SeekSemantics) {
  struct Case {
    const char* what;
    int order;
    Value v;
    bool soft, last;
    bool found;
    long recno;  // 0: EOF
  } cases[] = {
      {"exact", 1, Value("A02"), false, false, true, 4},
      {"prefix finds the first", 1, Value("A"), false, false, true, 2},
      {"prefix with last", 1, Value("A01"), false, true, true, 5},
      {"missing exact: EOF", 1, Value("A03"), false, false, false, 0},
      {"missing soft: next greater", 1, Value("A03"), true, false, false, 1},
      {"soft past the end: EOF", 1, Value("Z"), true, false, false, 0},
      {"longer than the key never matches", 1, Value("A011"), false, false, false, 0},
      {"longer than the key, soft", 1, Value("A011"), true, false, false, 4},
      {"empty text finds the first", 1, Value(""), false, false, true, 2},
      {"negative number", 2, Value::num(-3, 4, 0), false, false, true, 2},
      {"number between keys, soft", 2, Value::num(-5, 4, 0), true, false, false, 2},
      {"deleted zero hidden", 2, Value::num(0, 4, 0), false, false, false, 0},
      {"zero soft lands on 7", 2, Value::num(0, 4, 0), true, false, false, 4},
      {"number given as a plain double", 2, Value(10.0), false, false, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    a().setOrder(c.order);
    EXPECT_EQ(a().seek(c.v, c.soft, c.last), c.found);
    EXPECT_EQ(a().found(), c.found);
    if (c.recno) {
      ASSERT_FALSE(a().eof());
      EXPECT_EQ(a().recNo(), c.recno);
    } else {
      EXPECT_TRUE(a().eof());
      EXPECT_EQ(a().recNo(), long(a().lastRec()) + 1);
      EXPECT_EQ(a().get("CODE").text(), "   ");
      EXPECT_EQ(a().get("SUM").number(), 0);
    }
  }
  a().setOrder(0);
  EXPECT_THROW(a().seek(Value("A")), plat::Error);
  a().setOrder(1);
  EXPECT_THROW(a().seek(Value(5.0)), plat::Error);  // a number on a text order
}

TEST_F(AreaTest, EofBofAndSteps) {
  a().setOrder(1);
  a().goBottom();
  EXPECT_EQ(a().recNo(), 1);
  EXPECT_EQ(a().skip(), 0);
  EXPECT_TRUE(a().eof());
  EXPECT_EQ(a().skip(-1), -1);  // from EOF to the last visible row
  EXPECT_EQ(a().recNo(), 1);
  a().goTop();
  EXPECT_EQ(a().skip(-1), 0);
  EXPECT_TRUE(a().bof());
  EXPECT_EQ(a().recNo(), 2);
  EXPECT_EQ(a().skip(10), 3);
  EXPECT_TRUE(a().eof());
  a().goTop();
  EXPECT_EQ(a().skip(2), 2);
  EXPECT_EQ(a().recNo(), 4);
  EXPECT_EQ(a().skip(-5), -2);
  EXPECT_TRUE(a().bof());
  EXPECT_EQ(a().recNo(), 2);
  // An empty range: EOF and BOF together.
  a().setFilter("NUM > 100000");
  a().goTop();
  EXPECT_TRUE(a().eof());
  EXPECT_TRUE(a().bof());
}

TEST_F(AreaTest, FilterHidesRows) {
  a().setFilter("SUM >= 2 .AND. LEFT(CODE,1) = 'A'");
  for (int order : {0, 1, 3}) {
    SCOPED_TRACE(order);
    a().setOrder(order);
    std::vector<long> rows = walk(a());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<long>{2, 4, 5}));
  }
  a().setOrder(1);
  EXPECT_FALSE(a().seek(Value("B01")));  // hidden by the filter
  a().clearFilter();
  EXPECT_TRUE(a().seek(Value("B01")));
  EXPECT_THROW(a().setFilter("SUM >"), plat::Error);
}

TEST_F(AreaTest, PositionGuardRestoresOrderAndRecord) {
  a().setOrder(3);
  a().seek(Value("alpha2"));
  ASSERT_EQ(a().recNo(), 4);
  {
    PositionGuard g(a());
    a().setOrder(0);
    a().goBottom();
    EXPECT_EQ(a().recNo(), 5);
  }
  EXPECT_EQ(a().order(), 3);
  EXPECT_EQ(a().recNo(), 4);
  a().skip();  // the walk continues in NAME order from the restored row
  EXPECT_EQ(a().get("NAME").text(), "alpha3  ");
  a().goBottom();
  a().skip();
  ASSERT_TRUE(a().eof());
  {
    PositionGuard g(a());
    a().goTop();
  }
  EXPECT_TRUE(a().eof());
  // Restored on the way out of an exception too.
  try {
    PositionGuard g(a());
    a().goTop();
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(a().eof());
}

TEST_F(AreaTest, WritesKeepEveryIndexRight) {
  std::mt19937 rng(7);
  const char* names[] = {"a", "bb", "ccc", "dddd", "e"};
  for (int i = 0; i < 300; ++i) {
    int op = rng() % 4;
    if (op == 0) {
      ASSERT_TRUE(a().append());
      a().put("CODE", Value(std::string(1, char('A' + rng() % 5)) + "0" + char('0' + rng() % 10)));
      a().put("NUM", Value::num(double(int(rng() % 200) - 100), 4, 0));
    } else {
      a().setOrder(rng() % 4);
      a().goTo(1 + rng() % a().lastRec());
      ASSERT_TRUE(a().lockRecord());
      if (op == 1) a().put("NAME", Value(names[rng() % 5]));
      if (op == 2) a().put("NUM", Value::num(double(int(rng() % 200) - 100), 4, 0));
      if (op == 3) {
        if (a().deleted()) a().recall(); else a().deleteRecord();
      }
    }
    if (i % 3 == 0) a().skip();  // a move flushes
    if (i % 50 == 0) expectIndexesRight();
  }
  a().unlock();
  expectIndexesRight();
  const uint32_t n = a().lastRec();
  ws_.closeAll();
  for (const char* ix : {"T1.NTX", "T2.NTX", "T3.NTX"}) {
    plat::ntx::CheckReport r = verifyIndexFile(table_, dir_.path(ix));
    EXPECT_TRUE(r.ok) << ix;
    EXPECT_EQ(r.entries, n) << ix;
  }
}

TEST_F(AreaTest, ChangedKeyMovesTheRecordInItsOrder) {
  a().setOrder(1);
  ASSERT_TRUE(a().seek(Value("B01")));
  ASSERT_TRUE(a().lockRecord());
  a().put("CODE", Value("A00"));
  a().goTop();  // flushes, then walks the order with the new key
  EXPECT_EQ(a().recNo(), 1);
  EXPECT_EQ(a().currentKey(1), "A00");
  EXPECT_EQ(walk(a()), (std::vector<long>{1, 2, 5, 4}));
  expectIndexesRight();
}

TEST_F(AreaTest, FieldsByRunTimeName) {
  a().goTo(1);
  std::string s = "1";
  EXPECT_EQ(a().fieldPos("Sum"), 3);
  EXPECT_EQ(a().fieldPos(" code "), 1);
  EXPECT_EQ(a().fieldPos("SUM" + s + "_K"), 0);
  EXPECT_EQ(a().fieldName(4), "NUM");
  EXPECT_EQ(a().fieldCount(), 4);
  EXPECT_EQ(a().fieldInfo(3).width, 6);
  EXPECT_EQ(a().fieldInfo(3).dec, 2);
  EXPECT_EQ(a().get("sum").number(), 1.5);
  EXPECT_EQ(a().get("sum").numberInfo().width, 6);
  EXPECT_THROW(a().get("SUM1_K"), plat::Error);
  ASSERT_TRUE(a().lockRecord());
  a().put("name", Value("Ёж"_cp));
  EXPECT_EQ(a().get(2).text(), std::string("Ёж"_cp) + "      ");
  EXPECT_THROW(a().put("NOPE", Value(1)), plat::Error);
  EXPECT_THROW(a().get(5), plat::Error);
}

// A wide table, as the registers are: every field is found by its name in any spelling, and names
// that only resemble one (a prefix, one letter more or changed) find nothing.
TEST(FieldNames, EveryFieldOfAWideTableByNameAndNoOther) {
  dbtest::TempDir dir;
  const std::string path = dir.path("WIDE.DBF");
  plat::dbf::Structure fields;
  for (int i = 1; i <= 150; ++i) fields.push_back({(i % 2 ? "F" : "SUM") + std::to_string(i), 'C', 2, 0});
  dbtest::makeTable(path, fields, {});
  plat::db::Workspace ws;
  ASSERT_TRUE(ws.use("W", path, plat::db::OpenMode::Shared));
  plat::db::WorkArea& w = ws.cur();
  for (int i = 1; i <= 150; ++i) {
    const std::string name = fields[size_t(i - 1)].name;
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(w.fieldPos(name), i) << name;
    EXPECT_EQ(w.fieldPos(" " + lower + " "), i) << name;
  }
  for (const char* none : {"", "F", "SUM", "F0", "F2", "SUM1", "F1510", "SUM150X", "F151", "SUM152", "G1", "F 1"})
    EXPECT_EQ(w.fieldPos(none), 0) << none;
  ws.closeAll();
}

// Look-ups of one table in every spelling a caller may pass: the names of 1, 10 and 11 bytes (a
// received header may fill all 11 bytes of a name) and names that differ only past their end, by
// a zero byte, a blank inside, a CP866 letter or a prefix of the same length found in no field.
TEST(FieldNames, SpellingsOfShortAndFullLengthNames) {
  dbtest::TempDir dir;
  const std::string path = dir.path("NAMES.DBF");
  dbtest::makeTable(path, {{"A", 'C', 1, 0}, {"ABCDEFGHIJ", 'C', 1, 0}, {"X_1", 'N', 2, 0}}, {});
  {
    // The second name's eleventh byte, the header's zero after ten letters, becomes a letter.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 32 + 32 + 10, SEEK_SET);
    std::fputc('K', f);
    std::fclose(f);
  }
  plat::db::Workspace ws;
  ASSERT_TRUE(ws.use("W", path, plat::db::OpenMode::Shared));
  plat::db::WorkArea& w = ws.cur();
  struct Case {
    std::string name;
    int pos;
  } cases[] = {
      {"A", 1},
      {"a", 1},
      {" A", 1},
      {"A  ", 1},
      {"ABCDEFGHIJK", 2},
      {"abcdefghijk", 2},
      {" AbcdefghijK ", 2},
      {"X_1", 3},
      {"x_1", 3},
      {"ABCDEFGHIJ", 0},
      {"ABCDEFGHIJKL", 0},
      {"ABCDEFGHIJKA", 0},
      {std::string("A\0", 2), 0},
      {std::string("X_1\0", 4), 0},
      {"X 1", 0},
      {"X_", 0},
      {"B", 0},
      {"", 0},
      {"   ", 0},
      {"\xa0", 0},  // CP866 small a
      {"\x80", 0},  // CP866 capital A
  };
  for (const Case& c : cases) {
    EXPECT_EQ(w.fieldPos(c.name), c.pos) << '"' << c.name << '"';
    if (c.pos > 0) {
      EXPECT_EQ(w.get(c.name).type(), w.get(c.pos).type()) << c.name;
    }
  }
  EXPECT_EQ(w.fieldName(2), "ABCDEFGHIJK");
  ws.closeAll();
}

TEST_F(AreaTest, NumericOverflowNamesTableAndFieldAndKeepsTheValue) {
  a().goTo(1);
  ASSERT_TRUE(a().lockRecord());
  try {
    a().put("SUM", Value(123456.0));
    FAIL() << "no error";
  } catch (const plat::Error& e) {
    EXPECT_EQ(e.info().genCode, plat::EG_DATAWIDTH);
    std::string all = e.info().description + "|" + e.info().operation + "|" + e.info().fileName;
    EXPECT_NE(all.find("SUM"), std::string::npos) << all;
    EXPECT_NE(all.find("T.DBF"), std::string::npos) << all;
  }
  EXPECT_EQ(a().get("SUM").number(), 1.5);
  a().skip(0);
  EXPECT_EQ(a().get("SUM").number(), 1.5);
}

TEST_F(AreaTest, RefusedWrites) {
  a().goTo(1);
  // A shared table without the record's lock.
  try {
    a().put("NAME", Value("x"));
    FAIL() << "no error";
  } catch (const plat::Error& e) {
    EXPECT_EQ(e.info().genCode, plat::EG_UNLOCKED);
  }
  EXPECT_THROW(a().deleteRecord(), plat::Error);
  EXPECT_EQ(a().get("NAME").text(), "beta    ");
  // Another record's lock does not count; the file lock does.
  ASSERT_TRUE(a().lockRecord(2, false));
  EXPECT_THROW(a().put("NAME", Value("x")), plat::Error);
  ASSERT_TRUE(a().lockFile());
  a().put("NAME", Value("x"));
  a().unlock();
  a().goTo(1);
  EXPECT_EQ(a().get("NAME").text(), "x       ");
  // At EOF there is no record to write.
  a().goTo(0);
  ASSERT_TRUE(a().lockFile());
  EXPECT_THROW(a().put("NAME", Value("y")), plat::Error);
  a().unlock();
  // Read-only.
  ws_.close("T");
  ASSERT_TRUE(open(OpenMode::ReadOnly));
  a().goTo(1);
  EXPECT_THROW(a().put("NAME", Value("y")), plat::Error);
  // Exclusive: no locks needed.
  ws_.close("T");
  ASSERT_TRUE(open(OpenMode::Exclusive));
  a().goTo(1);
  a().put("NAME", Value("z"));
  a().goTo(2);
  a().goTo(1);
  EXPECT_EQ(a().get("NAME").text(), "z       ");
}

TEST_F(AreaTest, LockRereadsTheRecord) {
  // A second area on the same table (a second open, as another workstation would have).
  Workspace other;
  ASSERT_TRUE(other.use("T2", table_, OpenMode::Shared,
                        {dir_.path("T1.NTX"), dir_.path("T2.NTX"), dir_.path("T3.NTX")}));
  a().goTo(1);  // read before the other's change
  WorkArea& b = other.cur();
  b.goTo(1);
  ASSERT_TRUE(b.lockRecord());
  b.put("SUM", Value(9.0));
  b.unlock();
  ASSERT_TRUE(a().lockRecord());
  a().put("NAME", Value("mine"));
  a().unlock();
  b.goTo(1);
  EXPECT_EQ(b.get("SUM").number(), 9.0);  // not put back to 1.5 by the stale buffer
  EXPECT_EQ(b.get("NAME").text(), "mine    ");
  // The two opens exclude each other's record locks.
  ASSERT_TRUE(b.lockRecord());
  EXPECT_FALSE(a().lockRecord());
  b.unlock();
  EXPECT_TRUE(a().lockRecord());
}

TEST_F(AreaTest, SkipAfterAnotherOpenMovedTheKey) {
  Workspace other;
  ASSERT_TRUE(other.use("T2", table_, OpenMode::Shared,
                        {dir_.path("T1.NTX"), dir_.path("T2.NTX"), dir_.path("T3.NTX")}));
  // CODE order: A01(2) A01(5) A02(4) B01(1). This area stands on record 5 as it was read.
  a().setOrder(1);
  a().goTo(5);
  WorkArea& b = other.cur();
  b.goTo(5);
  ASSERT_TRUE(b.lockRecord());
  b.put("CODE", Value("Z99"));
  b.unlock();
  // The next row after the old position is A02, not one further.
  EXPECT_EQ(a().skip(), 1);
  EXPECT_EQ(a().recNo(), 4);
  EXPECT_EQ(a().skip(), 1);
  EXPECT_EQ(a().recNo(), 1);
  EXPECT_EQ(a().skip(), 1);
  EXPECT_EQ(a().recNo(), 5);  // now under its new key Z99
}

TEST_F(AreaTest, CommitWritesTheBufferWithoutAMove) {
  a().setOrder(1);
  ASSERT_TRUE(a().seek(Value("B01")));
  ASSERT_TRUE(a().lockRecord());
  a().put("CODE", Value("E05"));
  a().commit();
  // Another open sees the record and both keys while this area still stands on it.
  EXPECT_TRUE(verifyIndexFile(table_, dir_.path("T1.NTX")).ok);
  Workspace other;
  ASSERT_TRUE(other.use("T2", table_, OpenMode::ReadOnly, {dir_.path("T1.NTX")}));
  EXPECT_TRUE(other.cur().seek(Value("E05")));
  EXPECT_EQ(other.cur().recNo(), 1);
  EXPECT_EQ(a().recNo(), 1);
  EXPECT_TRUE(a().holdsLock());
}

TEST_F(AreaTest, AppendInsertsKeysAndGoesToTheLockedRow) {
  ws_.setNetErr(true);
  ASSERT_TRUE(a().append());
  EXPECT_FALSE(ws_.netErr());
  EXPECT_EQ(a().recNo(), 7);
  EXPECT_TRUE(a().holdsLock());
  a().put("CODE", Value("A00"));
  a().setOrder(1);
  a().goTop();
  EXPECT_EQ(a().recNo(), 7);
  expectIndexesRight();
}

TEST_F(AreaTest, CreateIndexErrors) {
  ASSERT_TRUE(a().lockFile());
  struct Case {
    const char* what;
    std::string key;
  } cases[] = {
      {"syntax", "CODE +"},
      {"unknown function", "NOSUCH(CODE)"},
      {"key size 0", "TRIM(\"\")"},
      {"key size over 256", "REPLICATE(\"x\", 300)"},
      {"unknown name", "NOFIELD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string f = dir_.path(std::string("BAD") + ".NTX");
    EXPECT_THROW(a().createIndex(c.key, f), plat::Error);
    EXPECT_FALSE(std::filesystem::exists(f));
  }
  EXPECT_EQ(a().orderCount(), 3);  // nothing detached by a refused build
  a().unlock();
  EXPECT_THROW(a().createIndex("CODE", dir_.path("X.NTX")), plat::Error);  // shared, no file lock
}

TEST_F(AreaTest, ReindexRebuildsFromTheKeys) {
  ws_.close("T");
  ASSERT_TRUE(open(OpenMode::Exclusive));
  a().setOrder(2);
  a().reindex();
  EXPECT_EQ(a().order(), 2);
  EXPECT_EQ(walk(a()), (std::vector<long>{5, 2, 4, 1}));
  expectIndexesRight();
}

// VED -> DOC by "STR(NPPDOCTOR,4)", DOC ordered by STR(NPP,4).
TEST(Relations, ChildRowOrEmptyFields) {
  dbtest::TempDir dir;
  std::string ved = dir.path("VED.DBF"), doc = dir.path("DOC.DBF");
  dbtest::makeTable(ved, {{"NPPDOCTOR", 'N', 4, 0}, {"PURPOSE", 'C', 2, 0}},
                    {{12, "01"}, {99, "02"}, {7, "03"}, {12, "04"}});
  dbtest::makeTable(doc, {{"NPP", 'N', 4, 0}, {"NAME", 'C', 10, 0}},
                    {{7, "seven"}, {12, "twelve"}, {13, "gone"}}, {});
  dbtest::makeIndex(doc, "STR(NPP,4)", dir.path("DOC1.NTX"));
  Workspace ws;
  ASSERT_TRUE(ws.use("DOC", doc, OpenMode::Shared, {dir.path("DOC1.NTX")}));
  ASSERT_TRUE(ws.use("VED", ved, OpenMode::Shared));
  WorkArea& v = ws.at("VED");
  WorkArea& c = ws.at("DOC");
  v.setRelation(c, "STR(NPPDOCTOR,4)");
  auto name = plat::expr::compile("DOC->NAME");
  struct Case {
    long row;
    std::string name;
    bool childEof;
  } cases[] = {{1, "twelve    ", false}, {2, "          ", true}, {3, "seven     ", false},
               {4, "twelve    ", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.row);
    v.goTo(uint32_t(k.row));
    EXPECT_EQ(plat::expr::evalText(*name, ws.context(&v)), k.name);
    EXPECT_EQ(c.eof(), k.childEof);
    EXPECT_EQ(c.get("NAME").text(), k.name);
  }
  // Walking the parent moves the child along; a moved child is sought again after the next move.
  std::vector<std::string> seen;
  for (v.goTop(); !v.eof(); v.skip()) seen.push_back(c.get("NAME").text());
  EXPECT_EQ(seen, (std::vector<std::string>{"twelve    ", "          ", "seven     ", "twelve    "}));
  v.goTo(1);
  c.goTop();
  EXPECT_EQ(c.get("NAME").text(), "seven     ");
  v.skip();
  EXPECT_TRUE(c.eof());
  // Parent at EOF: the child too.
  v.goBottom();
  v.skip();
  EXPECT_TRUE(c.eof());
  // A filter on the parent may read the child through its alias.
  v.setFilter("DOC->NAME = 'tw'");
  EXPECT_EQ(walk(v), (std::vector<long>{1, 4}));
  v.clearFilter();
  // A child in file order goes to the record number the key gives.
  c.setOrder(0);
  v.setRelation(c, "NPPDOCTOR - 10");
  v.goTo(1);
  EXPECT_EQ(c.recNo(), 2);
  v.goTo(3);  // 7 - 10 is no record number
  EXPECT_TRUE(c.eof());
  // Closing the child ends the relation.
  ws.close("DOC");
  EXPECT_EQ(v.relationCount(), 0);
  v.goTop();
  EXPECT_THROW(plat::expr::evalText(*name, ws.context(&v)), plat::Error);
}

TEST(WorkspaceAreas, AliasesSelectAndClose) {
  dbtest::TempDir dir;
  std::string t = dir.path("A.DBF");
  dbtest::makeTable(t, {{"X", 'C', 2, 0}}, {{"aa"}});
  Workspace ws;
  ASSERT_TRUE(ws.use("one", t, OpenMode::ReadOnly));
  ASSERT_TRUE(ws.use("Two", t, OpenMode::ReadOnly));
  EXPECT_EQ(ws.aliases(), (std::vector<std::string>{"ONE", "TWO"}));
  EXPECT_EQ(&ws.cur(), ws.find("two"));
  {
    Workspace::SelectGuard g(ws);
    ws.select("ONE");
    EXPECT_EQ(ws.cur().alias(), "ONE");
  }
  EXPECT_EQ(ws.cur().alias(), "TWO");
  EXPECT_THROW(ws.select("three"), plat::Error);
  ws.close("TWO");
  EXPECT_EQ(ws.current(), nullptr);
  EXPECT_THROW(ws.cur(), plat::Error);
  EXPECT_NE(ws.area("one"), nullptr);
  EXPECT_EQ(ws.area("two"), nullptr);
  // A name without extension gets .DBF.
  ASSERT_TRUE(ws.use("three", dir.path("A"), OpenMode::Shared));
  EXPECT_EQ(ws.cur().get("X").text(), "aa");
  // A missing file is an error, not a network error.
  EXPECT_THROW(ws.use("four", dir.path("NONE.DBF"), OpenMode::Shared), plat::Error);
  EXPECT_FALSE(ws.netErr());
}

}  // namespace

namespace {

// DOS paths: drive C: mapped to a scratch directory, names resolved case-insensitively, default
// extensions added, the DOS name carried in errors.
TEST(DosPaths, TablesAndIndexesByDosName) {
  dbtest::TempDir dir;
  std::filesystem::create_directories(dir.path("c/tmp"));
  std::filesystem::create_directories(dir.path("inst"));
  plat::config::reset();
  plat::config::setInstallDir(dir.path("inst"));
  plat::config::setDrive('C', dir.path("c"));
  plat::config::setProgramDir("C:\\RVMO\\");
  plat::fs::resetCurrentDirs();
  {
    Workspace::createTable("C:\\TMP\\ved20251", {{"NPP", 'N', 4, 0}});
    EXPECT_TRUE(std::filesystem::exists(dir.path("c/tmp/ved20251.DBF")));
    Workspace ws;
    ASSERT_TRUE(ws.use("VED", "c:\\tmp\\VED20251.dbf", OpenMode::Exclusive));
    ASSERT_TRUE(ws.cur().append());
    ws.cur().put(1, Value::num(12, 4, 0));
    ws.cur().createIndex("STR(NPP,4)", "C:\\TMP\\VED20251");
    ws.closeAll();
    ASSERT_TRUE(ws.use("VED", "C:\\TMP\\VED20251", OpenMode::Shared, {"C:\\TMP\\ved20251.ntx"}));
    EXPECT_TRUE(ws.cur().seek(Value("  12")));
    try {
      ws.use("X", "C:\\TMP\\NOFILE", OpenMode::Shared);
      ADD_FAILURE() << "no error";
    } catch (const plat::Error& e) {
      EXPECT_EQ(e.info().genCode, plat::EG_OPEN);
      EXPECT_EQ(e.info().osCode, 2);
      EXPECT_NE(e.info().fileName.find("C:\\TMP\\NOFILE"), std::string::npos) << e.info().fileName;
    }
    EXPECT_THROW(ws.use("X", "Q:\\NODRIVE.DBF", OpenMode::Shared), plat::Error);
  }
  plat::config::reset();
  plat::fs::resetCurrentDirs();
}

}  // namespace
