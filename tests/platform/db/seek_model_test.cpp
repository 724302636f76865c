// tests/platform/db/seek_model_test.cpp: random seeks (exact, soft, last, then one step back) on a
// table with deleted rows, against a model computed from the visible rows directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fixture.hpp"

using namespace plat::db;
using plat::Value;

namespace {

// Builds one table of short random keys with many duplicates, then compares each seek of a work
// area with the answer of a linear scan. The scan runs over a sorted vector of the rows that
// should be visible, so it shares no logic with the index. Both settings of the deleted-rows
// switch use the same open area and the same random stream, and each round leaves the area
// wherever its step back ended.
struct Entry {
  std::string key;
  long recno;
  bool operator<(const Entry& o) const { return key != o.key ? key < o.key : recno < o.recno; }
};

TEST(SeekModel, RandomSeeksAgreeWithTheVisibleRows) {
  std::mt19937 rng(11);
  auto randomText = [&](size_t len) {
    std::string s;
    for (size_t i = 0; i < len; ++i) s += "ABC "[rng() % 4];
    return s;
  };
  dbtest::TempDir dir;
  std::string t = dir.path("M.DBF");
  std::vector<std::vector<Value>> rows;
  std::vector<uint32_t> deleted;
  std::vector<Entry> all;
  for (long r = 1; r <= 300; ++r) {
    std::string k = randomText(3);
    rows.push_back({Value(k)});
    all.push_back({k, r});
    if (rng() % 10 < 3) deleted.push_back(uint32_t(r));
  }
  dbtest::makeTable(t, {{"CODE", 'C', 3, 0}}, rows, deleted);
  dbtest::makeIndex(t, "CODE", dir.path("M1.NTX"));
  Workspace ws;
  ASSERT_TRUE(ws.use("M", t, OpenMode::Shared, {dir.path("M1.NTX")}));
  WorkArea& a = ws.cur();

  for (bool hidden : {true, false}) {
    ws.setDeletedHidden(hidden);
    std::vector<Entry> vis;
    for (const Entry& e : all)
      if (!hidden || std::find(deleted.begin(), deleted.end(), uint32_t(e.recno)) == deleted.end())
        vis.push_back(e);
    std::sort(vis.begin(), vis.end());
    for (int i = 0; i < 1000; ++i) {
      const std::string sought = randomText(rng() % 5);
      // Separate declarators are evaluated in order, so the fixed seed gives the same cases on
      // each run.
      const bool soft = rng() % 2, last = rng() % 2;
      SCOPED_TRACE("'" + sought + "' soft " + std::to_string(soft) + " last " +
                   std::to_string(last) + " hidden " + std::to_string(hidden));
      // The model.
      auto isPrefix = [&](const Entry& e) { return e.key.compare(0, sought.size(), sought) == 0 &&
                                                   sought.size() <= 3; };
      // With last set the scan runs on and keeps the final match. For keys "A A", "AB ", "B  " and
      // sought "A", pos is 0, or 1 with last.
      long pos = -1;  // index into vis, -1 EOF
      bool found = false;
      for (size_t j = 0; j < vis.size(); ++j)
        if (isPrefix(vis[j])) {
          found = true;
          pos = long(j);
          if (!last) break;
        }
      if (!found && soft)
        for (size_t j = 0; j < vis.size(); ++j)
          if (vis[j].key > sought) {
            pos = long(j);
            break;
          }
      EXPECT_EQ(a.seekKey(sought, soft, last), found);
      if (pos < 0) {
        ASSERT_TRUE(a.eof());
      } else {
        ASSERT_FALSE(a.eof());
        ASSERT_EQ(a.recNo(), vis[size_t(pos)].recno);
      }
      // One step back: the previous visible row, the last one from EOF, BOF on the first.
      a.skip(-1);
      // From EOF with 5 visible rows back is 4; from pos 0 it is -1, where the area must report
      // BOF and stay on the first row.
      long back = pos < 0 ? long(vis.size()) - 1 : pos - 1;
      if (back < 0) {
        if (vis.empty() || pos < 0) {
          EXPECT_TRUE(a.eof());
        } else {
          EXPECT_TRUE(a.bof());
          EXPECT_EQ(a.recNo(), vis[0].recno);
        }
      } else {
        EXPECT_FALSE(a.bof());
        EXPECT_EQ(a.recNo(), vis[size_t(back)].recno);
      }
    }
  }
}

}  // namespace
