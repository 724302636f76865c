// tests/recvcore/fixture.hpp: reference tables of the shipped data dictionary filled with a few
// fixture rows and opened in the run's workspace, for the tests of the receive's shared functions.
//
// `RcTables::open(alias, rows)` makes the dictionary entry `alias` (fields and index keys of
// data/dictionary) in a scratch directory, fills it with `rows` (UTF-8 CSV lines without a header,
// cells in the entry's field order, the format of docs/INSTALL-DATA.md), builds its indexes and
// opens it shared under its work-area alias (the entry's MYALIAS, else its name) in
// `su::workspace()`. `openWork` makes a table of its own fields (the work copy `SRC`), opened
// exclusively. Destruction closes every area of the workspace and resets the receive state.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"
#include "startup/install.hpp"
#include "tests/platform/db/fixture.hpp"
#include "tests/support/tempdir.hpp"

namespace rctest {

using plat::Date;
using plat::Value;

inline std::string readSource(const std::string& rel) {
  std::ifstream in(std::string(RVMO_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One entry of the shipped dictionary.
struct DictEntry {
  int npp = 0;
  std::string alias, path, myalias;
  plat::dbf::Structure fields;
  std::vector<std::string> keys;  // index keys by index number
};

// The shipped dictionary by alias (upper case, CP866).
inline const std::map<std::string, DictEntry>& dictionary() {
  static const std::map<std::string, DictEntry> dict = [] {
    using su::install::parseCsv;
    std::map<std::string, DictEntry> out;
    std::map<int, std::string> byNpp;
    const auto list = parseCsv(readSource("data/dictionary/list.csv"), "list.csv");
    for (const auto& r : list.rows) {
      DictEntry e;
      e.npp = int(plat::parseNumber(r[0]));
      e.alias = plat::alltrim(r[1]);
      e.path = plat::alltrim(r[3]);
      e.myalias = plat::alltrim(r[4]);
      byNpp[e.npp] = e.alias;
      out[e.alias] = e;
    }
    const auto st = parseCsv(readSource("data/dictionary/Struct.csv"), "Struct.csv");
    for (const auto& r : st.rows) {
      auto& e = out[byNpp[int(plat::parseNumber(r[0]))]];
      plat::dbf::Field f;
      f.name = plat::alltrim(r[1]);
      f.type = plat::alltrim(r[2])[0];
      f.width = int(plat::parseNumber(r[3]));
      f.dec = int(plat::parseNumber(r[4]));
      e.fields.push_back(f);
    }
    const auto ntx = parseCsv(readSource("data/dictionary/Ntx.csv"), "Ntx.csv");
    for (const auto& r : ntx.rows) {
      auto& e = out[byNpp[int(plat::parseNumber(r[0]))]];
      const size_t n = size_t(plat::parseNumber(r[1]));
      if (e.keys.size() < n) e.keys.resize(n);
      e.keys[n - 1] = plat::alltrim(r[2]);
    }
    return out;
  }();
  return dict;
}

inline const DictEntry& entry(const std::string& alias) {
  const auto& d = dictionary();
  auto it = d.find(alias);
  if (it == d.end()) throw std::runtime_error("no dictionary entry " + alias);
  return it->second;
}

// The CSV header line of a structure.
inline std::string headerOf(const plat::dbf::Structure& fields) {
  std::string h;
  for (const auto& f : fields) {
    if (!h.empty()) h += ",";
    h += f.name + ":" + f.type + ":" + std::to_string(f.width);
    if (f.type == 'N') h += ":" + std::to_string(f.dec);
  }
  return h;
}

class RcTables {
 public:
  RcTables() : dir_("rctest") {}
  ~RcTables() {
    su::workspace().closeAll();
    rc::resetReceiveState();
  }
  RcTables(const RcTables&) = delete;
  RcTables& operator=(const RcTables&) = delete;

  // Makes, fills and indexes the dictionary entry `alias` in the host directory `dir` (ALIAS.DBF,
  // ALIAS1.NTX, ...); → the table's path and its index paths.
  static std::pair<std::string, std::vector<std::string>> make(
      const std::string& alias, const std::vector<std::string>& rows, const std::string& dir) {
    const DictEntry& e = entry(alias);
    std::string csv = headerOf(e.fields) + "\n";
    for (const auto& r : rows) csv += r + "\n";
    const auto table = su::install::parseCsv(csv, alias);
    const std::string path = dir + "/" + alias + ".DBF";
    su::install::writeTable(table, path, alias);
    std::vector<std::string> indexes;
    for (size_t i = 0; i < e.keys.size(); ++i) {
      const std::string ix = dir + "/" + alias + std::to_string(i + 1) + ".NTX";
      dbtest::makeIndex(path, e.keys[i], ix);
      indexes.push_back(ix);
    }
    return {path, indexes};
  }

  // Makes, fills, indexes and opens the dictionary entry `alias`; → its work area.
  plat::db::WorkArea& open(const std::string& alias, const std::vector<std::string>& rows = {},
                           const std::string& asAlias = {}) {
    const DictEntry& e = entry(alias);
    const auto [path, indexes] = make(alias, rows, dir_.dir());
    const std::string a = !asAlias.empty() ? asAlias : (e.myalias.empty() ? alias : e.myalias);
    EXPECT_TRUE(su::workspace().use(a, path, plat::db::OpenMode::Shared, indexes));
    return su::workspace().at(a);
  }

  // A table of its own fields and rows (values by position), opened exclusively under `alias`
  // with indexes on `keys`.
  plat::db::WorkArea& openWork(const std::string& alias, plat::dbf::Structure fields,
                               const std::vector<std::vector<Value>>& rows,
                               const std::vector<std::string>& keys = {}) {
    const std::string path = dir_.path(alias + ".DBF");
    dbtest::makeTable(path, std::move(fields), rows);
    std::vector<std::string> indexes;
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string ix = dir_.path(alias + std::to_string(i + 1) + ".NTX");
      dbtest::makeIndex(path, keys[i], ix);
      indexes.push_back(ix);
    }
    EXPECT_TRUE(su::workspace().use(alias, path, plat::db::OpenMode::Exclusive, indexes));
    return su::workspace().at(alias);
  }

  const testsupport::TempDir& dir() const { return dir_; }

 private:
  testsupport::TempDir dir_;
};

inline Date d(int y, int m, int dd) { return Date::fromYmd(y, m, dd); }

}  // namespace rctest
