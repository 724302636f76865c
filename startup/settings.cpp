// startup/settings.cpp: FFULLPATH, the local settings copy, CHECKVER and the settings-table helpers.
#include "startup/settings.hpp"

#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;

// Turns stored directory values into usable paths, picks the settings table for the run and raises
// its data version. `dataElsewhere` compares the program's "DAT" with `CPATHDAT`, and its answer
// steers both `localSetupPath` and `CHECKVER`. Tables open under one shared alias through
// `openWithRetry`, so a table has to be closed before the next one takes the alias. The field
// helpers check that a field exists before reading it.
std::string programSetupPath() { return fw::PCEXEPATH + "DAT\\SETUP.DBF"; }

std::string FFULLPATH(std::string_view value) {
  std::string v = plat::alltrim(value);
  if (v.empty()) return fw::PCEXEPATH;
  if (!v.empty() && v.front() == '\\') v.erase(0, 1);
  if (!v.empty() && v.back() == '\\') v.pop_back();
  // A value without a drive colon is taken as relative to the program directory. Both outer
  // backslashes are gone by now, so "\DATA\" becomes "DATA", gets the program directory in front
  // and ends with exactly one backslash.
  if (v.find(':') == std::string::npos) v = fw::PCEXEPATH + v;
  plat::fs::makeDir(v);  // one level; an existing directory or a failure is not reported
  return v + "\\";
}

bool dataElsewhere() {
  return plat::text::upper(fw::PCEXEPATH + "DAT\\") != plat::text::upper(CPATHDAT);
}

std::string localSetupPath(bool elsewhere) {
  const char drive = CPATHDAT.empty() ? ' ' : char(plat::text::upperChar(uint8_t(CPATHDAT[0])));
  if (!elsewhere && drive != 'C' && drive != 'D') {
    const std::string dir = "C:\\RGS2004";
    plat::fs::makeDir(dir);
    const std::string local = dir + "\\SETUP.DBF";
    // An existing local copy is kept as it is, so settings already stored on this workstation
    // survive the next start.
    if (!plat::fs::exists(local)) plat::fs::copyFile(programSetupPath(), local);
    return local;
  }
  return programSetupPath();
}

namespace {

// The start-up's opens of its settings tables stay out of the run-time error handler: their
// failures have messages of their own.
bool openWithRetry(std::string_view alias, const std::string& dosPath, db::OpenMode mode) {
  NoErrorHandler guard;
  db::Workspace& ws = workspace();
  for (int attempt = 0; attempt < 10; ++attempt) {
    try {
      if (ws.use(alias, dosPath, mode)) return true;
    } catch (const plat::Error&) {
      return false;
    }
    // Just a sharing conflict is worth waiting for; other failures end the loop at once. Ten
    // failed tries take about one second in all.
    if (!ws.netErr()) return false;
    plat::clock().sleep(0.1);
  }
  return false;
}

bool lowerVersion(db::WorkArea& a) {
  // The comparison is by text, so "25.04" is lower than "25.05" and gets raised, while an equal or
  // higher stamp stays.
  return plat::textCompare(plat::rtrim(fieldText(a, "VER")), kDataVersion) < 0;
}

}  // namespace

bool openShared(std::string_view alias, const std::string& dosPath) {
  return openWithRetry(alias, dosPath, db::OpenMode::Shared);
}
bool openExclusive(std::string_view alias, const std::string& dosPath) {
  return openWithRetry(alias, dosPath, db::OpenMode::Exclusive);
}

void sharedAccessMessage(const std::string& file) {
  fw::PMSG(std::string("Сообщение|Невозможен коллективный доступ к файлу|"_cp) + file);
}

std::string fieldText(db::WorkArea& area, std::string_view name) {
  if (area.fieldPos(name) == 0) return "";
  plat::Value v = area.get(name);
  return v.isText() ? plat::rtrim(v.text()) : "";
}

double fieldNumber(db::WorkArea& area, std::string_view name) {
  if (area.fieldPos(name) == 0) return 0;
  plat::Value v = area.get(name);
  return v.isNumber() ? v.number() : 0;
}

bool fieldLogical(db::WorkArea& area, std::string_view name) {
  if (area.fieldPos(name) == 0) return false;
  return area.get(name).logical();
}

plat::Value CHECKVER(bool elsewhere, const plat::Value& value, bool* ok) {
  if (ok) *ok = false;
  db::Workspace& ws = workspace();
  auto stampShared = [&](db::WorkArea& a) {
    a.goTop();
    if (a.eof() || !lowerVersion(a)) return;
    if (!a.lockFile()) return;  // another workstation holds the table: it raises the stamp itself
    a.put("VER", plat::Value(std::string(kDataVersion)));
    a.commit();
    a.unlock();
  };
  if (elsewhere) {
    // With the data elsewhere two tables pass through the same alias in turn, hence the closes
    // between the opens. On success the program's table is left open exclusively; if its open
    // fails, the alias stays closed.
    ws.close(kSetupAlias);
    const std::string dataSetup = CPATHDAT + "SETUP.DBF";
    if (!openShared(kSetupAlias, dataSetup)) {
      sharedAccessMessage(dataSetup);
      return value;
    }
    stampShared(ws.at(kSetupAlias));
    ws.close(kSetupAlias);
    if (!openExclusive(kSetupAlias, programSetupPath())) {
      sharedAccessMessage(programSetupPath());
      return value;
    }
    db::WorkArea& a = ws.at(kSetupAlias);
    a.goTop();
    // The exclusive open already keeps other workstations out, so this stamp needs no file lock,
    // unlike the shared one.
    if (!a.eof() && lowerVersion(a)) {
      a.put("VER", plat::Value(std::string(kDataVersion)));
      a.commit();
    }
  } else {
    stampShared(ws.at(kSetupAlias));
  }
  if (ok) *ok = true;
  return value;
}

}  // namespace su
