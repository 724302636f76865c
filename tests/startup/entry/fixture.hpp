// tests/startup/entry/fixture.hpp: a fixture installation in a scratch directory: the program
// directory "C:\RVMO\" mounted there, drives C: and E: under it, a headless console with a fresh
// interface state, and builders of tables and dictionaries from CSV text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/desktop.hpp"
#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/headless.hpp"
#include "platform/console/keys.hpp"
#include "platform/core/config.hpp"
#include "platform/core/error.hpp"
#include "platform/dbf/table.hpp"
#include "platform/expr/varstore.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "startup/dictionary.hpp"
#include "startup/globals.hpp"
#include "startup/install.hpp"

namespace sutest {

namespace fsys = std::filesystem;
using namespace plat::text::literals;

// A dictionary entry of a fixture: one list row with its fields ("NAME:C:5" ...) and index keys.
struct Entry {
  int npp;
  std::string alias;
  std::string path;     // directory expression
  std::string myAlias;  // "" = not opened at start
  std::vector<std::string> fields;
  std::vector<std::string> keys;
  std::string text = "Test table";
};

class Install : public ::testing::Test {
 protected:
  Install() : scope(con) {
    std::random_device rd;
    root = fsys::temp_directory_path() /
           ("rvmo_startup_" + std::to_string(rd()) + std::to_string(rd()));
    home = root / "home";
    fsys::create_directories(home);
    fsys::create_directories(root / "drive_c");
    fsys::create_directories(root / "drive_e");
    configure();
    fw::resetState();
    fw::PWINIT();
    fw::hooks() = fw::Hooks{};
    fw::hooks().exitProgram = [](int code) { throw code; };
    fw::setBatchMode(false);
    fw::PNROWS = 25;
    fw::PNCOLS = 80;
    fw::PCEXEPATH = "C:\\RVMO\\";
    su::resetGlobals();
    su::workspace().closeAll();
    su::workspace().selectNone();
  }
  ~Install() override {
    su::workspace().closeAll();
    fw::setBatchMode(false);
    fw::hooks() = fw::Hooks{};
    plat::con::console().keyboard().clearHotKeys();
    plat::config::reset();
    std::error_code ec;
    fsys::remove_all(root, ec);
  }

  // The settings of the fixture: the installation at `home`, drives C: and E: under `root`.
  void configure() {
    plat::config::reset();
    plat::config::setInstallDir(home.string());
    plat::config::setDrive('C', (root / "drive_c").string());
    plat::config::setDrive('E', (root / "drive_e").string());
    plat::config::setProgramDir("C:\\RVMO\\");
    plat::fs::resetCurrentDirs();
    fw::PCEXEPATH = "C:\\RVMO\\";
  }

  // ---- files ---------------------------------------------------------------------------------

  fsys::path at(const std::string& rel) const { return home / rel; }

  // Writes a table from CSV text (UTF-8) at a path under the program directory.
  // A name ending in ".csv" stands for the table of that stem (".dbf").
  void table(const std::string& rel, const std::string& csv) {
    fsys::path p = at(rel);
    if (p.extension() == ".csv") p.replace_extension(".dbf");
    su::install::writeTable(su::install::parseCsv(csv, rel), p.string(), rel);
  }

  // The program's settings table with the given settings.
  void setup(const std::string& rel, const std::string& dat, const std::string& prj,
             const std::string& ver, const std::string& import = "") {
    table(rel,
          "DAT:C:40,PRJ:C:40,ECO:C:40,MED:C:40,EXPORT:C:40,IMPORT:C:40,VER:C:5,BEGSUMKOEF:C:6,"
          "BEG9K:C:6,BEGATTACH:C:6,ENDATTACH:C:6,NOVOROGD:C:60,ONKOLOG:C:60,VIDKOEF:L,USER:N:4\n" +
              dat + "," + prj + ",ECO,MED,EXPORT," + import + "," + ver +
              ",201301,201401,201501,202012,1202 1242,0027,T,7\n");
  }

  // Writes a dictionary (list, Struct, Ntx with their indexes) into a directory under the program
  // directory.
  void dictionary(const std::string& relDir, const std::vector<Entry>& entries) {
    std::string list = "NPP:N:4,ALIAS:C:12,TEXT:C:60,PATH:C:60,MYALIAS:C:10\n";
    std::string str = "NPPLIST:N:4,NAME:C:10,TYPE:C:1,LENGTH:N:5,DEC:N:2,TEXT:C:40\n";
    std::string ntx = "NPPLIST:N:4,NPP:N:2,INDEXKEY:C:250\n";
    for (const Entry& e : entries) {
      list += std::to_string(e.npp) + "," + e.alias + "," + e.text + ",\"" + quote(e.path) +
              "\"," + e.myAlias + "\n";
      for (const std::string& f : e.fields) {
        std::vector<std::string> p = plat::tokens(f, ":");
        p.resize(4);
        str += std::to_string(e.npp) + "," + p[0] + "," + p[1] + "," + p[2] + "," +
               (p[3].empty() ? "0" : p[3]) + ",field\n";
      }
      int n = 0;
      for (const std::string& k : e.keys)
        ntx += std::to_string(e.npp) + "," + std::to_string(++n) + ",\"" + quote(k) + "\"\n";
    }
    const fsys::path src = root / ("dictsrc_" + std::to_string(++dictCount));
    fsys::create_directories(src);
    write(src / "list.csv", list);
    write(src / "Struct.csv", str);
    write(src / "Ntx.csv", ntx);
    su::install::writeDictionary(src.string(), at(relDir).string());
  }

  static std::string quote(const std::string& s) { return plat::strtran(s, "\"", "\"\""); }
  static void write(const fsys::path& p, const std::string& bytes) {
    fsys::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

  // ---- reading tables back -------------------------------------------------------------------

  struct Rows {
    plat::dbf::Structure fields;
    std::vector<std::string> records;  // with the deletion flag
    std::string get(size_t row, const std::string& field) const {
      int i = plat::dbf::findField(fields, field);
      if (i < 0) return "<no field>";
      return std::string(plat::dbf::rawField(fields[size_t(i)], records[row]));
    }
  };
  Rows read(const std::string& rel) const {
    plat::dbf::Table t;
    t.openOrThrow(at(rel).string(), plat::dbf::OpenMode::ReadOnly);
    Rows r;
    r.fields = t.fields();
    std::string rec;
    for (uint32_t i = 1; i <= t.lastRec(); ++i) {
      t.readRecord(i, rec);
      r.records.push_back(rec);
    }
    t.close();
    return r;
  }
  // Marks record n of a table deleted.
  void deleteRecord(const std::string& rel, uint32_t n) {
    plat::dbf::Table t;
    t.openOrThrow(at(rel).string(), plat::dbf::OpenMode::Exclusive);
    std::string rec;
    t.readRecord(n, rec);
    rec[0] = '*';
    t.writeRecord(n, rec);
    t.close();
  }

  // ---- screen --------------------------------------------------------------------------------

  std::string row(int r) const { return plat::text::fromUtf8(con.rowText(r)); }
  std::string screen() const { return plat::text::fromUtf8(con.screenText()); }

  // Runs `fn` when F12 is read inside a wait (the screen is then that of the open message box).
  void onF12(std::function<void()> fn) {
    con.keyboard().setHotKey(plat::con::K_F12, [fn](int) { fn(); });
  }
  // Captures the screen text at each F12.
  std::vector<std::string> captured;
  void captureOnF12() {
    onF12([this] { captured.push_back(screen()); });
  }

  plat::con::HeadlessConsole con;
  plat::con::ConsoleScope scope;
  fsys::path root, home;
  int dictCount = 0;
};

inline bool contains(const std::string& hay, std::string_view needle) {
  return hay.find(needle) != std::string::npos;
}

}  // namespace sutest
