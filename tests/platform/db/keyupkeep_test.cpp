// tests/platform/db/keyupkeep_test.cpp: the keys of every order kept right by record writes (a key
// field written moves the key, any other write leaves the index files untouched, a key over more
// than the record's own fields is worked out at every write), and a built index byte for byte the
// index of the keys the expression gives record by record.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "platform/db/verify.hpp"
#include "platform/expr/expr.hpp"
#include "platform/ntx/ntx.hpp"

using namespace plat::db;
using dbtest::d;
using plat::Value;

namespace {

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Calls of the application function KEYSEQ(): each gives the next number as three digits.
int gKeySeqCalls = 0;
void registerKeySeq() {
  static const bool done = [] {
    plat::expr::registerFunction("KEYSEQ", 0, 0, [](std::span<const Value>) {
      ++gKeySeqCalls;
      std::string s = std::to_string(gKeySeqCalls % 1000);
      return Value(std::string(3 - s.size(), '0') + s);
    });
    return true;
  }();
  (void)done;
}

// CODE C 3, NAME C 8, NUM N 4, DAT D, TAG C 2 (CODE and NAME adjacent, so one key range covers
// both). Orders as kKeys.
const char* const kKeys[] = {
    "CODE",
    "UPPER(NAME)+CODE",
    "STR(NUM)+DTOS(DAT)",
    "IF(DELETED(),\"D\",\"L\")+CODE",
};
constexpr int kOrders = 4;

class KeyUpkeep : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = dir_.path("K.DBF");
    dbtest::makeTable(table_,
                      {{"CODE", 'C', 3, 0}, {"NAME", 'C', 8, 0}, {"NUM", 'N', 4, 0},
                       {"DAT", 'D', 8, 0}, {"TAG", 'C', 2, 0}},
                      {
                          {Value("B01"), Value("beta"), Value::num(10, 4, 0), Value(d(2025, 1, 3)), Value("x")},
                          {Value("A01"), Value("alpha"), Value::num(-3, 4, 0), Value(d(2025, 2, 1)), Value("y")},
                          {Value("C01"), Value("gamma"), Value::num(0, 4, 0), Value(d(2024, 12, 31)), Value("z")},
                          {Value("A02"), Value("alpha2"), Value::num(7, 4, 0), Value(d(2025, 3, 9)), Value("w")},
                      });
    std::vector<std::string> ix;
    for (int n = 0; n < kOrders; ++n) {
      ix.push_back(dir_.path("K" + std::to_string(n + 1) + ".NTX"));
      dbtest::makeIndex(table_, kKeys[n], ix.back());
    }
    indexes_ = ix;
    ASSERT_TRUE(ws_.use("K", table_, OpenMode::Shared, ix));
  }
  WorkArea& a() { return ws_.at("K"); }
  // The key of order n on the current record, worked out afresh on the area itself.
  std::string freshKey(int n) {
    auto e = plat::expr::compile(kKeys[n - 1], &a());
    std::string k = plat::expr::keyOf(*e, a(), &ws_);
    k.resize(size_t(a().orderKeySize(n)), ' ');
    return k;
  }
  // Every order holds the current record under its fresh key, and verifies whole.
  void expectKeysOfRecord(const std::string& what) {
    const long r = a().recNo();
    for (int n = 1; n <= kOrders; ++n) {
      const std::string k = freshKey(n);
      EXPECT_EQ(a().currentKey(n), k) << what << ", order " << n;
      a().setOrder(n);
      bool found = false;
      for (bool on = a().seekKey(k); on && !a().eof() && a().currentKey(n) == k; a().skip()) found |= a().recNo() == r;
      EXPECT_TRUE(found) << what << ": order " << n << " finds record " << r << " by " << k;
      plat::ntx::CheckReport rep = verifyOrder(a(), n);
      EXPECT_TRUE(rep.ok) << what << ", order " << n << ": " << (rep.problems.empty() ? "" : rep.problems[0]);
      a().setOrder(0);
      a().goTo(uint32_t(r));
    }
  }
  dbtest::TempDir dir_;
  std::string table_;
  std::vector<std::string> indexes_;
  Workspace ws_;
};

TEST_F(KeyUpkeep, KeyFieldWriteMovesTheKeyInEveryOrder) {
  struct Write {
    const char* what;
    uint32_t recno;
    const char* field;  // nullptr: delete the record
    Value value;
  };
  const Write writes[] = {
      {"first key field", 1, "CODE", Value("Z09")},
      {"last byte of the joined CODE and NAME range", 2, "NAME", Value("alpha  q")},
      {"first byte of NAME", 3, "NAME", Value("hamma")},
      {"number", 4, "NUM", Value::num(-77, 4, 0)},
      {"last field of a key", 1, "DAT", Value(d(2025, 1, 4))},
      {"deletion flag read by DELETED()", 3, nullptr, Value()},
  };
  ws_.setDeletedHidden(false);  // the deleted record is sought under its new key too
  for (const Write& w : writes) {
    a().goTo(w.recno);
    ASSERT_TRUE(a().lockRecord());
    std::vector<std::string> before;
    for (int n = 1; n <= kOrders; ++n) before.push_back(a().currentKey(n));
    if (w.field) a().put(w.field, w.value);
    else a().deleteRecord();
    for (int n = 1; n <= kOrders; ++n)  // the buffer's key, before the write
      EXPECT_EQ(a().currentKey(n), freshKey(n)) << w.what << ", order " << n;
    a().goTo(w.recno);  // the move writes the record
    expectKeysOfRecord(w.what);
    int moved = 0;
    for (int n = 1; n <= kOrders; ++n) moved += a().currentKey(n) != before[size_t(n - 1)];
    EXPECT_GT(moved, 0) << w.what;
  }
  a().unlock();
  ws_.closeAll();
  for (const std::string& ix : indexes_) {
    plat::ntx::CheckReport r = verifyIndexFile(table_, ix);
    EXPECT_TRUE(r.ok) << ix;
    EXPECT_EQ(r.entries, 4u) << ix;
  }
}

TEST_F(KeyUpkeep, WriteOfOtherFieldsLeavesTheIndexFilesAndTheSeeks) {
  std::vector<std::string> files;
  for (const std::string& ix : indexes_) files.push_back(fileBytes(ix));
  const char* tags[] = {"p", "qq", "r", "ss"};
  for (uint32_t r = 1; r <= 4; ++r) {
    a().goTo(r);
    ASSERT_TRUE(a().lockRecord());
    a().put("TAG", Value(tags[r - 1]));
    a().put("NUM", a().get("NUM"));  // a key field written with the value it had
    a().goTo(r);
    EXPECT_EQ(a().get("TAG").text(), std::string(tags[r - 1]) + (r % 2 ? " " : ""));
    expectKeysOfRecord("record " + std::to_string(r));
  }
  a().unlock();
  for (size_t i = 0; i < indexes_.size(); ++i)
    EXPECT_EQ(fileBytes(indexes_[i]), files[i]) << indexes_[i] << " was written";
  a().setOrder(1);
  EXPECT_EQ(dbtest::walk(a()), (std::vector<long>{2, 4, 1, 3}));
  a().setOrder(2);
  EXPECT_EQ(dbtest::walk(a()), (std::vector<long>{2, 4, 1, 3}));
  a().setOrder(3);
  EXPECT_EQ(dbtest::walk(a()), (std::vector<long>{3, 4, 2, 1}));  // STR(NUM): "   0" < "  -3" < "  10"
}

// An order over an application function depends on more than the record: its key is worked out
// at every write of the record, whatever field the write changed, and the index follows it.
TEST_F(KeyUpkeep, KeyOverMoreThanItsOwnFieldsIsWorkedOutAtEveryWrite) {
  registerKeySeq();
  const std::string ix = dir_.path("SEQ.NTX");
  a().setOrder(0);
  ASSERT_TRUE(a().lockFile());
  a().createIndex("CODE+KEYSEQ()", ix);
  a().unlock();
  a().goTo(2);
  ASSERT_TRUE(a().lockRecord());
  a().put("TAG", Value("t"));
  const int calls = gKeySeqCalls;
  a().goTo(2);
  EXPECT_EQ(gKeySeqCalls, calls + 2);  // the key as the index held it, and as it is now
  std::string seq = std::to_string(calls + 2);
  seq = std::string(3 - seq.size(), '0') + seq;
  a().setOrder(1);
  ASSERT_TRUE(a().seekKey("A01" + seq));
  EXPECT_EQ(a().recNo(), 2);
  a().unlock();
}

// INDEX ON gives byte for byte the index the bulk builder makes of the keys the expression gives
// on each record, worked out afresh on the area (numeric, date and text keys, joined fields, a
// conditional, a built-in that shortens the text, keys padded to the key size).
TEST(IndexOn, BuildIsTheIndexOfTheKeysRecordByRecord) {
  dbtest::TempDir dir;
  const std::string table = dir.path("B.DBF");
  std::vector<std::vector<Value>> rows;
  std::mt19937 rng(11);
  for (int i = 0; i < 3000; ++i) {
    std::string code(3, ' '), name(20, ' ');
    for (char& c : code) c = char('A' + rng() % 4);
    for (size_t k = 0; k < 1 + rng() % 20; ++k) name[k] = char('a' + rng() % 26);
    rows.push_back({Value(code), Value(name), Value::num(double(int(rng() % 2000) - 1000) / 10, 6, 1),
                    Value(d(2024, 1 + int(rng() % 12), 1 + int(rng() % 28)))});
  }
  dbtest::makeTable(table, {{"CODE", 'C', 3, 0}, {"NAME", 'C', 20, 0}, {"SUM", 'N', 6, 1}, {"DAT", 'D', 8, 0}},
                    rows);
  const char* keys[] = {
      "CODE+NAME",
      "UPPER(NAME)+DTOS(DAT)+STR(SUM)",
      "IF(SUM>0,CODE,NAME)+TRIM(NAME)",
      "SUM",
      "DAT",
      "LEFT(NAME,5)+CODE",
  };
  Workspace ws;
  ASSERT_TRUE(ws.use("B", table, OpenMode::Exclusive));
  WorkArea& a = ws.cur();
  for (const char* key : keys) {
    const std::string built = dir.path("BUILT.NTX"), expected = dir.path("EXPECT.NTX");
    a.createIndex(key, built);
    a.detachIndexes();
    const plat::ntx::IndexInfo info = plat::ntx::Index::open(built, plat::ntx::OpenMode::ReadOnly).info();
    const auto e = plat::expr::compile(key, &a);
    {
      plat::ntx::IndexBuilder b(expected, {info.expression, info.keySize, info.keyDecimals, info.keyType});
      for (uint32_t r = 1; r <= a.lastRec(); ++r) {
        a.goTo(r);
        std::string k = plat::expr::keyOf(*e, a, &ws);
        k.resize(size_t(info.keySize), ' ');
        b.add(k, r);
      }
      b.finish();
    }
    EXPECT_EQ(fileBytes(built), fileBytes(expected)) << key;
  }
}

}  // namespace
