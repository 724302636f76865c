// tests/reception/fixture.hpp: reference tables of the shipped data dictionary filled with a few
// fixture rows and opened in the run's workspace, for the tests of the receive's shared functions.
//
// `RcTables::open(alias, rows)` makes the dictionary entry `alias` (fields and index keys of
// data/dictionary) in a scratch directory, fills it with `rows` (UTF-8 CSV lines without a header,
// cells in the entry's field order, the format of docs/INSTALL-DATA.md), builds its indexes and
// opens it shared under its work-area alias (the entry's MYALIAS, else its name) in
// `su::workspace()`. `openWork` makes a table of its own fields (the work copy `SRC`), opened
// exclusively. Destruction closes every area of the workspace and resets the receive state.
// Also a receive fixture: the scratch installation of the start-up tests
// with the shipped dictionary as the program's copy, the run's directories, an `LPU` row of the
// MO, the receive month set, and builders of received files from a template.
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
#include "reception/state.hpp"
#include "startup/globals.hpp"
#include "startup/install.hpp"
#include "tests/platform/db/fixture.hpp"
#include "tests/support/tempdir.hpp"
#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "reception/prepare.hpp"
#include "tests/startup/entry/fixture.hpp"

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

namespace rctest {

using Row = std::map<std::string, plat::Value>;

class Receive : public sutest::Install {
 protected:
  Receive() {
    su::install::writeDictionary(std::string(RVMO_SOURCE_DIR) + "/data/dictionary",
                                 at("PRJ").string());
    for (const char* d : {"TMP", "IMP", "EXP", "DAT", "IN"}) std::filesystem::create_directories(at(d));
    su::CPATHTMP = "C:\\RVMO\\TMP\\";
    su::CPATHIMP = "C:\\RVMO\\IMP\\";
    su::CPATHEXP = "C:\\RVMO\\EXP\\";
    su::CPATHDAT = "C:\\RVMO\\DAT\\";
    rc::resetReceiveState();
    rc::ANUM_ACT1.clear();
    rc::ADATE_ACT1.clear();
    month("202406", 1);
    table("LPU.csv", "NPP:N:4,NAME:C:40\n1,Поликлиника\n"_utf8);
    EXPECT_TRUE(su::workspace().use("LPU", "C:\\RVMO\\LPU.DBF", plat::db::OpenMode::Shared));
  }
  ~Receive() override {
    rc::releaseWorkCopies();
    su::workspace().closeAll();
    rc::resetReceiveState();
  }

  void month(const std::string& ym, int nvid) {
    rc::CYEARMONTH = ym;
    rc::NVID = nvid;
    su::CSETYEAR = ym.substr(0, 4);
    su::CFILEYEAR = su::CSETYEAR;
    su::NSETMONTH = std::stoi(ym.substr(4, 2));
    plat::Date first = plat::Date::fromYmd(std::stoi(su::CSETYEAR), su::NSETMONTH, 1);
    rc::DDATE_END = first.eom();
  }

  // A table at `rel` (under the program directory) with `fields` and `rows`.
  void makeTable(const std::string& rel, const plat::dbf::Structure& fields,
                 const std::vector<Row>& rows, const std::vector<bool>& deleted = {}) {
    plat::dbf::Structure f = fields;
    for (auto& x : f) x.offset = 0;
    plat::dbf::create(at(rel).string(), f, rel);
    plat::dbf::Table t;
    t.openOrThrow(at(rel).string(), plat::dbf::OpenMode::Exclusive);
    for (size_t i = 0; i < rows.size(); ++i) {
      std::string rec = t.blankRecord();
      for (const auto& [name, v] : rows[i]) {
        int k = t.fieldIndex(name);
        if (k >= 0 && t.field(k).type == v.typeLetter()) plat::dbf::putValue(t.field(k), rec, v);
      }
      if (i < deleted.size() && deleted[i]) rec[0] = '*';
      t.append(rec);
    }
    t.close();
  }

  // The template with changes: a field dropped, retyped or resized.
  static plat::dbf::Structure without(plat::dbf::Structure t, const std::string& name) {
    std::erase_if(t, [&](const plat::dbf::Field& f) { return f.name == name; });
    return t;
  }
  static plat::dbf::Structure with(plat::dbf::Structure t, const std::string& name, char type,
                                   int width, int dec = 0) {
    for (auto& f : t)
      if (f.name == name) {
        f.type = type;
        f.width = width;
        f.dec = dec;
      }
    return t;
  }

  // One ordinary record of MO 1.
  static Row record(int n) {
    std::string g = std::to_string(100000 + n);
    return Row{{"COD_LPU", 1},
               {"PLACE", 1},
               {"PURPOSE", plat::text::fromUtf8("Л "_utf8)},
               {"COD_SPEC", 1100},
               {"USL_OK", 3},
               {"GUID1", plat::padl(g, 32, '0')},
               {"GUID2", plat::padl(g, 32, '0')},
               {"COD_SMO", std::string("57")},
               {"NOVOR", std::string("")},
               {"DATE_BEG", plat::Date::fromYmd(2024, 6, 3)},
               {"DATE_END", plat::Date::fromYmd(2024, 6, 3)},
               {"NHISTORY", std::string("ab-") + std::to_string(n)},
               {"DOCSER", std::string(" ab ")}};
  }

  static std::string u(std::string_view cp866) { return plat::text::toUtf8(cp866); }
};

}  // namespace rctest
