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
#include "startup/settings.hpp"
#include "tests/startup/entry/fixture.hpp"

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
  std::vector<std::string> rows(const std::string& alias, const std::vector<std::string>& names) {
    plat::db::WorkArea& a = area(alias);
    plat::db::PositionGuard keep(a);
    a.setOrder(0);
    std::vector<std::string> out;
    for (a.goTop(); !a.eof(); a.skip(1)) {
      std::string line;
      for (const std::string& n : names) {
        if (!line.empty()) line += "|";
        const plat::Value v = a.get(n);
        if (v.isNumber()) line += plat::numberToText(v.number());
        else if (v.isDate()) line += v.date().dtoc();
        else if (v.isLogical()) line += v.logical() ? "T" : "F";
        else line += plat::rtrim(v.text());
      }
      out.push_back(line);
    }
    return out;
  }
};

}  // namespace sutest
