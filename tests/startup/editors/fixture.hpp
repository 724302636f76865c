// tests/startup/editors/fixture.hpp: a scratch installation with the shipped data dictionary, every
// described table created empty and opened shared in the run's workspace, and helpers to add and
// read rows of those tables.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/workarea.hpp"
#include "platform/text/numfmt.hpp"
#include "startup/settings.hpp"
#include "platform/fs/dospath.hpp"
#include "tests/startup/entry/fixture.hpp"
#include "tests/support/process.hpp"

namespace sutest {

class Tables : public Install {
 protected:
  void SetUp() override {
    const fsys::path data = fsys::path(RVMO_SOURCE_DIR) / "data" / "dictionary";
    su::install::apply(home.string(), {data.string()});
    configure();
    su::CPATHDAT = su::FFULLPATH("DAT");
    su::CPATHPRJ = su::FFULLPATH("PRJ");
    su::CPATHECO = su::FFULLPATH("ECO");
    su::CPATHEXP = su::FFULLPATH("EXPORT");
    su::CPATHIMP = su::FFULLPATH("IMPORT");
    su::CPATHDOC = su::FFULLPATH("DOC");
    su::CPATHTMP = "C:\\TMP\\";
    fsys::create_directories(root / "drive_c" / "TMP" / "TABL3");
    su::publishDirectories();
    su::CSETYEAR = su::CFILEYEAR = "2025";
    su::NSETMONTH = 3;
    ASSERT_TRUE(su::OPENFILES());
  }

  using Field = std::pair<std::string, plat::Value>;
  // Appends a row to the table open under `alias` with the given fields (CP866 texts).
  void add(const std::string& alias, std::initializer_list<Field> fields) {
    plat::db::WorkArea& a = su::workspace().at(alias);
    ASSERT_TRUE(a.append());
    for (const Field& f : fields) a.put(f.first, f.second);
    a.unlock();
    a.commit();
  }
  plat::db::WorkArea& area(const std::string& alias) { return su::workspace().at(alias); }
  // The live rows of a table in file order, each as the values of the named fields joined by "|".
  std::vector<std::string> rows(const std::string& alias, const std::vector<std::string>& names,
                                int order = 0) {
    plat::db::WorkArea& a = area(alias);
    plat::db::PositionGuard keep(a);
    a.setOrder(order);
    std::vector<std::string> out;
    for (a.goTop(); !a.eof(); a.skip(1)) {
      std::string line;
      for (const std::string& n : names) {
        if (!line.empty()) line += "|";
        const plat::Value v = a.get(n);
        if (v.isNumber()) line += plat::numberToText(v.number());
        else if (v.isDate()) line += v.date().empty() ? std::string() : v.date().dtoc();
        else if (v.isLogical()) line += v.logical() ? "T" : "F";
        else line += plat::rtrim(v.text());
      }
      out.push_back(line);
    }
    return out;
  }

  // The table file of a data-directory table as the host names it.
  std::string hostOf(const std::string& file) { return *plat::fs::hostPath(su::CPATHDAT + file); }

  // Another workstation holding a row lock of a table until the holder ends.
  struct Holder {
    pid_t pid = -1;
    testsupport::Signal held, release;
    ~Holder() {
      if (pid < 0) return;
      release.post();
      testsupport::waitFor(pid);
    }
  };
  void holdRow(Holder& h, const std::string& file, uint32_t recno) {
    const std::string path = hostOf(file);
    h.pid = testsupport::spawn([&h, path, recno] {
      plat::dbf::Table t;
      if (!t.open(path, plat::dbf::OpenMode::Shared) || !t.lockRecord(recno)) return false;
      h.held.post();
      h.release.wait();
      t.close();
      return true;
    });
    ASSERT_TRUE(h.held.wait());
  }
  // The bytes of a table file.
  std::string bytes(const std::string& file) {
    std::ifstream in(hostOf(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs `fn` as a batch run would: no question waits, the retries answer "Нет".
  template <class Fn>
  void asBatch(Fn fn) {
    fw::setBatchMode(true);
    fn();
    fw::setBatchMode(false);
  }
};

}  // namespace sutest
