// tests/platform/db/rebuild_test.cpp: an index is built under a temporary name and renamed into
// place, so a failed build leaves the old index as it was, also when its keys went to temporary
// files; an index whose entries name records past the end of its table is reported as a damaged
// index.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixture.hpp"
#include "platform/db/verify.hpp"

using namespace plat::db;

namespace {

std::string bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A build that fails on a row (the key evaluates to an error there) leaves the index that was in
// place byte for byte, and no temporary file.
TEST(IndexBuild, FailedBuildLeavesTheOldIndex) {
  dbtest::TempDir dir;
  const std::string table = dir.path("T.DBF"), index = dir.path("T1.NTX");
  dbtest::makeTable(table, {{"CODE", 'C', 3, 0}, {"N", 'N', 4, 0}},
                    {{"A01", 2}, {"B01", 1}, {"C01", 0}});
  dbtest::makeIndex(table, "CODE", index);
  const std::string before = bytes(index);
  ASSERT_FALSE(before.empty());
  {
    Workspace ws;
    ASSERT_TRUE(ws.use("T", table, OpenMode::Exclusive));
    // SUBSTR of a number is a run-time error on every row.
    EXPECT_THROW(ws.cur().createIndex("SUBSTR(N, 1, 2)", index), plat::Error);
  }
  EXPECT_EQ(bytes(index), before);
  for (const auto& e : std::filesystem::directory_iterator(dir.path("")))
    EXPECT_NE(e.path().extension().string(), ".$nt") << e.path();
  EXPECT_TRUE(verifyIndexFile(table, index).ok);
}

// A table whose keys exceed the build's memory (20,000 keys of 150 bytes: sorted runs spilled to
// disk and merged): the index holds every row in order; a build that fails on a late row, after
// runs went to disk, leaves the old index byte for byte and nothing else beside the table.
TEST(IndexBuild, BuildBeyondItsMemoryIsWholeAndCleansUp) {
  dbtest::TempDir dir;
  const std::string table = dir.path("T.DBF"), index = dir.path("T1.NTX");
  std::vector<std::vector<plat::Value>> rows;
  uint32_t x = 12345;
  for (int i = 1; i <= 20000; ++i) {
    std::string code;
    for (int j = 0; j < 6; ++j) {
      x = x * 1103515245u + 12345u;
      code += static_cast<char>('A' + (x >> 16) % 26);
    }
    rows.push_back({plat::Value(code + std::string(100, '-') + code), plat::Value(double(i))});
  }
  dbtest::makeTable(table, {{"CODE", 'C', 150, 0}, {"N", 'N', 6, 0}}, rows);
  dbtest::makeIndex(table, "CODE", index);
  EXPECT_TRUE(verifyIndexFile(table, index).ok);
  const std::string before = bytes(index);
  {
    Workspace ws;
    ASSERT_TRUE(ws.use("T", table, OpenMode::Exclusive));
    EXPECT_THROW(ws.cur().createIndex("IIF(N > 19000, SUBSTR(N, 1, 2), CODE)", index), plat::Error);
  }
  EXPECT_EQ(bytes(index), before);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path(""))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"T.DBF", "T1.NTX"}));
}

// A table that lost rows after its index was built (a copy cut short): moving onto an entry past
// the end is a damaged index named by its file, which the error handler can build again.
TEST(IndexBuild, EntryPastTheEndIsADamagedIndex) {
  dbtest::TempDir dir;
  const std::string table = dir.path("T.DBF"), index = dir.path("T1.NTX");
  dbtest::makeTable(table, {{"CODE", 'C', 3, 0}}, {{"A01"}, {"B01"}, {"C01"}, {"D01"}});
  dbtest::makeIndex(table, "CODE", index);
  // The table cut back to two rows, as a part-copied table would be.
  dbtest::makeTable(dir.path("S.DBF"), {{"CODE", 'C', 3, 0}}, {{"A01"}, {"B01"}});
  std::filesystem::rename(dir.path("S.DBF"), table);
  Workspace ws;
  ASSERT_TRUE(ws.use("T", table, OpenMode::Shared, {index}));
  WorkArea& a = ws.at("T");
  bool damaged = false;
  try {
    a.goBottom();
  } catch (const plat::Error& e) {
    damaged = e.info().genCode == plat::EG_CORRUPTION && e.info().fileName == index;
  }
  EXPECT_TRUE(damaged);
  EXPECT_FALSE(verifyIndexFile(table, index).ok);
}

}  // namespace
