// tests/startup/access/fixture.hpp: the installation fixture of the start-up tests with helpers for
// the table-access tests: tables opened in the run's workspace, indexes built on them, and a
// second process that holds a lock or an open.
#pragma once

#include <string>
#include <vector>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/table.hpp"
#include "startup/globals.hpp"
#include "tests/startup/entry/fixture.hpp"
#include "tests/support/process.hpp"

namespace sutest {

class Access : public Install {
 protected:
  // Writes the table DAT/<name>.dbf from CSV text, builds its indexes (key expressions) as
  // DAT/<name>1.ntx, ... and opens it shared under `alias` with them attached.
  plat::db::WorkArea& open(const std::string& name, const std::string& csv,
                           const std::vector<std::string>& keys = {}, std::string alias = "") {
    if (alias.empty()) alias = name;
    table("DAT/" + name + ".csv", csv);
    const std::string path = "C:\\RVMO\\DAT\\" + name + ".DBF";
    std::vector<std::string> ntx;
    auto& ws = su::workspace();
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string file = "C:\\RVMO\\DAT\\" + name + std::to_string(i + 1) + ".NTX";
      EXPECT_TRUE(ws.use("TMPBUILD", path, plat::db::OpenMode::Exclusive));
      ws.at("TMPBUILD").createIndex(keys[i], file);
      ws.close("TMPBUILD");
      ntx.push_back(file);
    }
    EXPECT_TRUE(ws.use(alias, path, plat::db::OpenMode::Shared, ntx));
    return ws.at(alias);
  }
  std::string host(const std::string& name) const { return at("DAT/" + name + ".dbf").string(); }

  // A second process that holds something on a table until released.
  enum class Hold { Record, File, Exclusive };
  struct Holder {
    pid_t pid = -1;
    testsupport::Signal held, release, released;
    // Releases the hold and waits until the other process has let go (it then waits to end).
    void letGo() {
      release.post();
      released.wait();
    }
    int finish() {
      if (pid < 0) return -1;
      release.post();
      release.post();
      int rc = testsupport::waitFor(pid);
      pid = -1;
      return rc;
    }
    ~Holder() { finish(); }
  };
  void hold(Holder& h, const std::string& name, Hold what, uint32_t recno = 0) {
    const std::string path = host(name);
    h.pid = testsupport::spawn([&h, path, what, recno] {
      plat::dbf::Table t;
      const bool ok = t.open(path, what == Hold::Exclusive ? plat::dbf::OpenMode::Exclusive
                                                           : plat::dbf::OpenMode::Shared);
      if (!ok) return false;
      if (what == Hold::Record && !t.lockRecord(recno)) return false;
      if (what == Hold::File && !t.lockFile()) return false;
      h.held.post();
      h.release.wait();
      t.close();
      h.released.post();
      h.release.wait();
      return true;
    });
    ASSERT_TRUE(h.held.wait());
  }
};

}  // namespace sutest
