// tests/support/checkcase.hpp: a scratch work copy and a table-driven case harness for the
// record checks.
//
// `CheckBench` makes a work copy `SRC` in a scratch directory with the fields of the register
// template of 2025 (read from the data dictionary sources) plus the fields the file preparation
// adds, opens it in the run's workspace (closed again by the bench's end), and gives a `chk::CheckEnv` over it whose error
// writer keeps the lists and MEK rows in memory; reference tables, the oncology companion `XSRC`
// and the work copy's orders are made on demand. `CheckCase` is one row of a family's case table:
// receive overrides, the current record's fields (record 1), other records, context overrides, the
// call, and what must come out: the ordered entries {code, detail, field}, the correction and
// warning texts, and the field writes. `runCase` runs one row and reports every difference.
//
// Link: checks recvcore startup framework plat_db plat_dbf plat_ntx plat_expr plat_fs
// plat_console plat_core plat_text, and GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checks/harness.hpp"
#include "platform/dbf/header.hpp"
#include "platform/db/workspace.hpp"
#include "startup/globals.hpp"
#include "tests/support/tempdir.hpp"

namespace testsupport {

using FieldValues = std::vector<std::pair<std::string, plat::Value>>;

// Writer that keeps the three lists and the MEK rows in memory. A MEK line is CREDSTR + code +
// " " + detail (the wording comes from ERR_NAT in a real receive); lists 2 and 3 begin with a
// line "HEADING 2" / "HEADING 3" in place of their heading.
class MemoryErrorWriter : public chk::ErrorWriter {
 public:
  struct MekRow {
    long recno;
    int code;
    std::string detail, field;
    int flag = 0;  // PRIZN
    int cls = 0;   // the class of a row given whole (0 for the entries of the checks)
  };
  std::vector<std::string> lists[3];
  std::vector<MekRow> mekRows;
  int failList = 0;  // a list whose writes fail (0: none)
  long recno = 0;    // set by the bench before each record

  bool writeList(int n, const std::string& text) override {
    if (n == failList) return false;
    if (n > 1 && lists[n - 1].empty()) lists[n - 1].push_back(n == 2 ? "HEADING 2" : "HEADING 3");
    lists[n - 1].push_back(text);
    return true;
  }
  using chk::ErrorWriter::mek;
  std::string mek(const std::vector<rc::ErrEntry>& entries, int flag) override {
    std::string out;
    for (const auto& e : entries) {
      mekRows.push_back({recno, e.code, e.detail, e.field, flag});
      out += std::string("\r\n        ") + std::to_string(e.code) + " " + e.detail;
    }
    return out;
  }
  // A row given whole: its code and comment, with its class and flag.
  std::string mekRow(const rc::MekRow& row, int flag) override {
    mekRows.push_back({recno, row.code, row.comment, "", flag, row.cls});
    return {};
  }
  bool written(int n) const override { return !lists[n - 1].empty(); }
};

// The fields of a data dictionary entry (its list number in data/dictionary/Struct.csv), in order.
inline plat::dbf::Structure dictionaryFields(const std::string& npp) {
  plat::dbf::Structure s;
  std::ifstream in(std::string(RVMO_SOURCE_DIR) + "/data/dictionary/Struct.csv");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> c;
    std::string cur;
    for (char ch : line) {
      if (ch == ',') {
        c.push_back(cur);
        cur.clear();
        if (c.size() == 5) break;
      } else {
        cur += ch;
      }
    }
    if (c.size() < 5 || c[0] != npp) continue;
    s.push_back(plat::dbf::Field{c[1], c[2][0], std::stoi(c[3]), std::stoi(c[4])});
  }
  return s;
}

// The structure of the work copy: the 2025 template and the fields the preparation adds.
inline plat::dbf::Structure workCopyStructure() {
  plat::dbf::Structure s = dictionaryFields("85");
  for (auto f : {plat::dbf::Field{"N_REC", 'N', 6, 0}, plat::dbf::Field{"MUT_FD", 'N', 1, 0},
                 plat::dbf::Field{"DIAL", 'N', 1, 0}, plat::dbf::Field{"DETAIL", 'N', 1, 0},
                 plat::dbf::Field{"DATE_RUL", 'D', 8, 0}, plat::dbf::Field{"CATEGORY", 'N', 2, 0},
                 plat::dbf::Field{"XFILE", 'C', 60, 0}, plat::dbf::Field{"CNT_VISIT", 'N', 2, 0},
                 plat::dbf::Field{"LPU_FROM", 'N', 4, 0},
                 plat::dbf::Field{"GZ", 'C', 2, 0}, plat::dbf::Field{"BED_STAT", 'N', 4, 0}})
    s.push_back(f);
  return s;
}

// The work copy's structure with the fields of `extra` it lacks (a family's computed fields).
inline plat::dbf::Structure workCopyStructureWith(const plat::dbf::Structure& extra) {
  plat::dbf::Structure s = workCopyStructure();
  for (const auto& f : extra) {
    bool have = false;
    for (const auto& g : s) have = have || g.name == f.name;
    if (!have) s.push_back(f);
  }
  return s;
}

// The record's fields with `more` put over them: a field already there takes the new value, the
// others are appended.
inline FieldValues with(FieldValues f, const FieldValues& more) {
  for (const auto& [k, v] : more) {
    bool replaced = false;
    for (auto& [k2, v2] : f)
      if (k2 == k) v2 = v, replaced = true;
    if (!replaced) f.emplace_back(k, v);
  }
  return f;
}

// One row of a family's case table.
struct CheckCase {
  std::string name;
  std::function<void(chk::ReceiveContext&)> receive{};  // receive overrides
  FieldValues record{};                               // the current record (record 1)
  std::vector<FieldValues> others{};                  // records 2, 3, ...
  std::function<void(chk::RecordContext&)> context{};  // context overrides
  std::function<void(chk::CheckEnv&)> call{};         // what is tested
  std::vector<rc::ErrEntry> entries{};                // expected, in order
  std::string corrections{}, warnings{};              // expected texts
  FieldValues writes{};                               // expected field writes, in order
  std::optional<std::vector<FieldValues>> companion{};  // rows of XSRC (none: no companion open)
};

class CheckBench {
 public:
  explicit CheckBench(plat::dbf::Structure fields = workCopyStructure())
      : dir_("checkcase"), fields_(std::move(fields)) {}
  ~CheckBench() { ws_.closeAll(); }

  // Makes the work copy afresh with these records (record 1 first) and an environment over it.
  chk::CheckEnv& load(const std::vector<FieldValues>& records) {
    ws_.close("SRC");
    rec_.reset();
    path_ = dir_.path("src" + std::to_string(++generation_) + ".dbf");
    plat::dbf::create(path_, fields_);
    ws_.use("SRC", path_, plat::db::OpenMode::Exclusive);
    ws_.select("SRC");
    auto& src = ws_.at("SRC");
    for (const auto& r : records) {
      src.append();
      for (const auto& [name, v] : r) src.put(name, v);
      src.put("N_REC", plat::Value(long(src.recNo())));
    }
    src.flush();
    src.goTo(1);
    chk::publishReceiveState(rcx);
    rec_ = std::make_unique<chk::Record>(src);
    env_ = std::make_unique<chk::CheckEnv>(
        chk::CheckEnv{rcx, totals, rx, *rec_, ws_, writer, &trace, ws_.find("XSRC")});
    writer.recno = 1;
    return *env_;
  }
  // Goes to record n of the work copy (the tail and the sums pass act on the current record).
  void goTo(long n) {
    ws_.at("SRC").goTo(uint32_t(n));
    writer.recno = n;
  }

  // A reference table in the bench's workspace under `alias`, with these rows and one index.
  void table(const std::string& alias, plat::dbf::Structure fields,
             const std::vector<FieldValues>& rows, const std::string& key) {
    ws_.close(alias);
    std::string path = dir_.path(alias + ".dbf");
    plat::dbf::create(path, std::move(fields));
    ws_.use(alias, path, plat::db::OpenMode::Exclusive);
    auto& t = ws_.at(alias);
    for (const auto& r : rows) {
      t.append();
      for (const auto& [name, v] : r) t.put(name, v);
    }
    t.flush();
    t.createIndex(key, dir_.path(alias + ".ntx"));
    if (ws_.isOpen("SRC")) ws_.select("SRC");
  }

  // The same with several indexes, order 1 first.
  void table(const std::string& alias, plat::dbf::Structure fields,
             const std::vector<FieldValues>& rows, const std::vector<std::string>& keys) {
    table(alias, std::move(fields), rows, keys.at(0));
    auto& t = ws_.at(alias);
    std::vector<std::string> files = {dir_.path(alias + ".ntx")};
    for (size_t i = 1; i < keys.size(); ++i) {
      files.push_back(dir_.path(alias + std::to_string(i + 1) + ".ntx"));
      t.createIndex(keys[i], files.back());
    }
    t.detachIndexes();
    for (const auto& f : files) t.attachIndex(f);
    t.setOrder(1);
    if (ws_.isOpen("SRC")) ws_.select("SRC");
  }
  // The oncology companion XSRC (the fields of XNATIVE, order 1 on GUID1) with these rows, seen
  // by the environments the bench makes after it; nullopt closes it.
  void companion(const std::optional<std::vector<FieldValues>>& rows) {
    ws_.close("XSRC");
    if (rows) table("XSRC", dictionaryFields("86"), *rows, "GUID1");
  }
  // The work copy's orders 1 to 4 as the file preparation builds them.
  void indexWorkCopy() {
    auto& s = ws_.at("SRC");
    const char* keys[] = {
        "GUID1",
        "STR(PR_NOV)+PURPOSE+NUMBER+UPPER(SPOLIC)",
        "GUID2+IF(GUID1==GUID2,PADR(\"1\",LEN(GUID1)+1),\"2\"+GUID1)",
        "GUID2+GUID1"};
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
      files.push_back(dir_.path("src" + std::to_string(generation_) + "_" + std::to_string(i + 1) +
                                ".ntx"));
      s.createIndex(keys[i], files.back());
    }
    s.detachIndexes();
    for (const auto& f : files) s.attachIndex(f);
    s.setOrder(0);
    s.goTo(1);
  }

  plat::db::Workspace& ws() { return ws_; }
  TempDir& dir() { return dir_; }
  chk::CheckEnv& env() { return *env_; }

  // Runs one case and reports every difference.
  void runCase(const CheckCase& c) {
    SCOPED_TRACE(c.name);
    rcx = chk::ReceiveContext{};
    rcx.CYEARMONTH = "202503";
    rcx.firstDay = plat::Date::fromYmd(2025, 3, 1);
    rcx.lastDay = plat::Date::fromYmd(2025, 3, 31);
    if (c.receive) c.receive(rcx);
    companion(c.companion);
    std::vector<FieldValues> recs{c.record};
    recs.insert(recs.end(), c.others.begin(), c.others.end());
    load(recs);
    rx = chk::RecordContext{};
    rc::AERR.clear();
    rc::CERREDIT.clear();
    rc::CERRVARNING.clear();
    trace.clear();
    if (c.context) c.context(rx);
    c.call(*env_);
    ASSERT_EQ(rc::AERR.size(), c.entries.size()) << entriesText(rc::AERR);
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(rc::AERR[i].code, c.entries[i].code) << "entry " << i;
      EXPECT_EQ(rc::AERR[i].detail, c.entries[i].detail) << "entry " << i;
      EXPECT_EQ(rc::AERR[i].field, c.entries[i].field) << "entry " << i;
    }
    EXPECT_EQ(rc::CERREDIT, c.corrections);
    EXPECT_EQ(rc::CERRVARNING, c.warnings);
    const auto& w = rec_->writes();
    ASSERT_EQ(w.size(), c.writes.size());
    for (size_t i = 0; i < w.size(); ++i) {
      EXPECT_EQ(w[i].field, c.writes[i].first);
      EXPECT_EQ(chk::showValue(w[i].after), chk::showValue(c.writes[i].second)) << w[i].field;
    }
  }

  static std::string entriesText(const std::vector<rc::ErrEntry>& es) {
    std::string t;
    for (const auto& e : es) t += std::to_string(e.code) + "|" + e.detail + "|" + e.field + "\n";
    return t;
  }

  chk::ReceiveContext rcx;
  chk::ReceiveTotals totals;
  chk::RecordContext rx;
  MemoryErrorWriter writer;
  std::vector<std::string> trace;

 private:
  TempDir dir_;
  plat::dbf::Structure fields_;
  plat::db::Workspace& ws_ = su::workspace();
  std::string path_;
  int generation_ = 0;
  std::unique_ptr<chk::Record> rec_;
  std::unique_ptr<chk::CheckEnv> env_;
};

}  // namespace testsupport
