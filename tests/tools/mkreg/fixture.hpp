// tests/tools/mkreg/fixture.hpp: the demo installation made by mkinst in a scratch directory, and
// what the generator's tests and the end-to-end receive tests read of it: the rows of its tables by
// field name, read with the table engine only. Users link mkreg_core, plat_db (and what it needs),
// plat_proc and test_support.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/proc/run.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/strtool.hpp"
#include "tests/support/tempdir.hpp"
#include "tools/mkreg/generator.hpp"

namespace mkregtest {

namespace fsys = std::filesystem;
using Row = std::map<std::string, plat::Value>;

inline std::string readAll(const fsys::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The file of `dir` named `name` in any case (empty path when absent).
inline fsys::path caseless(const fsys::path& dir, const std::string& name) {
  std::error_code ec;
  for (const auto& e : fsys::directory_iterator(dir, ec))
    if (plat::text::upper(e.path().filename().string()) == plat::text::upper(name)) return e.path();
  return {};
}

// Every live row of a table (texts trimmed); the deleted ones too when `withDeleted`.
inline std::vector<Row> rows(const fsys::path& file, bool withDeleted = false) {
  std::vector<Row> out;
  plat::db::Workspace ws;
  if (!ws.use("T", file.string(), plat::db::OpenMode::ReadOnly)) {
    ADD_FAILURE() << "cannot open " << file;
    return out;
  }
  auto& t = ws.at("T");
  const auto& fields = t.table().fields();
  for (uint32_t n = 1; n <= t.lastRec(); ++n) {
    t.goTo(n);
    if (t.deleted() && !withDeleted) continue;
    Row r;
    for (const auto& f : fields) {
      plat::Value v = t.get(f.name);
      if (v.isText()) v = plat::Value(plat::alltrim(v.text()));
      r[plat::text::upper(plat::alltrim(f.name))] = v;
    }
    r["#DELETED"] = plat::Value(t.deleted());
    r["#RECNO"] = plat::Value(double(n));
    out.push_back(std::move(r));
  }
  ws.closeAll();
  return out;
}

inline double num(const Row& r, const char* f) {
  auto it = r.find(f);
  return it == r.end() ? 0.0 : it->second.number();
}
inline std::string txt(const Row& r, const char* f) {
  auto it = r.find(f);
  return it == r.end() || !it->second.isText() ? std::string() : it->second.text();
}
inline plat::Date dat(const Row& r, const char* f) {
  auto it = r.find(f);
  return it == r.end() ? plat::Date() : it->second.date();
}
inline bool validOn(const Row& r, const char* beg, const char* end, plat::Date d) {
  plat::Date b = dat(r, beg), e = dat(r, end);
  return (b.empty() || b <= d) && (e.empty() || d <= e);
}

// A scratch demo installation (mkinst with data/dictionary and data/demo).
class Installation {
 public:
  explicit Installation(const std::string& prefix) : dir_(prefix) {
    home_ = dir_.path("home");
    const std::string src(RVMO_SOURCE_DIR), bin(RVMO_BINARY_DIR);
    plat::proc::RunOptions quiet;
    status_ = plat::proc::run({bin + "/mkinst", home_.string(), src + "/data/dictionary", src + "/data/demo"}, quiet);
  }
  bool made() const { return status_ == 0; }
  const fsys::path& home() const { return home_; }
  fsys::path path(const std::string& name) { return dir_.path(name); }
  fsys::path table(const std::string& dir, const std::string& name) {
    return caseless(home_ / dir, name + ".DBF");
  }
  std::vector<Row> rowsOf(const std::string& dir, const std::string& name) { return rows(table(dir, name)); }

  // The program's batch receive of the register `name` of IMPORT in receive `mode`, run on the
  // installation as a child with a HOME of its own; answers the exit status.
  int receive(const std::string& name, const std::string& mode) {
    fsys::create_directories(path("user"));
    // The program is linked into the installation where the file system allows it: a copy of
    // the large binary per receive costs more than the receive of a small register.
    const fsys::path program = std::string(RVMO_BINARY_DIR) + "/rvmo";
    std::error_code ec;
    fsys::remove(home_ / "rvmo", ec);
    fsys::create_hard_link(program, home_ / "rvmo", ec);
    if (ec) fsys::copy_file(program, home_ / "rvmo", fsys::copy_options::overwrite_existing);
    plat::proc::RunOptions o;
    o.workDir = home_.string();
    return plat::proc::run({"/usr/bin/env", "HOME=" + path("user").string(), "RVMO_HOME=" + home_.string(),
                            "LANG=C.UTF-8", "./rvmo", "A", name, mode},
                           o);
  }
  // The batch logs of REPORT, in UTF-8.
  std::string batchLog() {
    std::string all;
    for (const auto& e : fsys::directory_iterator(home_ / "REPORT"))
      if (e.path().extension() == ".LOG") all += readAll(e.path());
    return plat::text::toUtf8(all);
  }

  mkreg::Result generate(char kind, int mo, int yymm, long records, uint64_t seed,
                         std::vector<std::pair<std::string, long>> errors = {},
                         const std::string& out = {}) {
    mkreg::Options o;
    o.installation = home_.string();
    o.kind = kind;
    o.mo = mo;
    o.year = 2000 + yymm / 100;
    o.month = yymm % 100;
    o.records = records;
    o.seed = seed;
    o.errors = std::move(errors);
    o.outDir = out;
    return mkreg::generate(o);
  }

 private:
  testsupport::TempDir dir_;
  fsys::path home_;
  int status_ = -1;
};

// The manifest's lines: record number, GUID1, family, expected.
struct ManifestLine {
  long recNo;
  std::string guid1, family, expect;
};
inline std::vector<ManifestLine> manifest(const fsys::path& csv) {
  std::vector<ManifestLine> out;
  std::ifstream in(csv);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> c;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) c.push_back(cell);
    if (c.size() == 4) out.push_back({std::stol(c[0]), c[1], c[2], c[3]});
  }
  return out;
}

}  // namespace mkregtest
