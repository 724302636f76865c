// tests/platform/db/rebuild_test.cpp: an index is built under a temporary name and renamed into
// place, so a failed build leaves the old index as it was; an index whose entries name records
// past the end of its table is reported as a damaged index.
#include <gtest/gtest.h>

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
