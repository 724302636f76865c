// tests/platform/db/fixture.hpp: scratch directories and small tables built from rows of values
// for the work-area tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/header.hpp"
#include "tests/support/tempdir.hpp"

namespace dbtest {

using plat::Date;
using plat::Value;

// A scratch directory named "dbtest.XXXXXX".
class TempDir : public testsupport::TempDir {
 public:
  TempDir() : testsupport::TempDir("dbtest") {}
};

inline Date d(int y, int m, int dd) { return Date::fromYmd(y, m, dd); }

// Creates the table and appends the rows (values by field position) exclusively; rows listed in
// `deleted` (1-based) carry the deletion flag.
inline void makeTable(const std::string& path, plat::dbf::Structure fields,
                      const std::vector<std::vector<Value>>& rows,
                      const std::vector<uint32_t>& deleted = {}) {
  plat::db::Workspace::createTable(path, std::move(fields));
  plat::db::Workspace ws;
  ASSERT_TRUE(ws.use("T", path, plat::db::OpenMode::Exclusive));
  plat::db::WorkArea& a = ws.cur();
  for (const auto& row : rows) {
    ASSERT_TRUE(a.append());
    for (size_t i = 0; i < row.size(); ++i) a.put(int(i) + 1, row[i]);
  }
  for (uint32_t r : deleted) {
    a.goTo(r);
    a.deleteRecord();
  }
  ws.closeAll();
}

// Builds an index of `path`'s table on `key` to `index` (exclusive open, closed afterwards).
inline void makeIndex(const std::string& path, const std::string& key, const std::string& index) {
  plat::db::Workspace ws;
  ASSERT_TRUE(ws.use("T", path, plat::db::OpenMode::Exclusive));
  ws.cur().createIndex(key, index);
  ws.closeAll();
}

// Record numbers met walking the area from the top to EOF.
inline std::vector<long> walk(plat::db::WorkArea& a) {
  std::vector<long> r;
  for (a.goTop(); !a.eof(); a.skip()) r.push_back(a.recNo());
  return r;
}
inline std::vector<long> walkBack(plat::db::WorkArea& a) {
  std::vector<long> r;
  for (a.goBottom(); !a.eof() && !a.bof(); a.skip(-1)) {
    r.push_back(a.recNo());
  }
  return r;
}

}  // namespace dbtest
