// startup/registers.cpp: the year registers: their files, creation from the program's copy of the
// dictionary, the shared open with index files and relations, the reopen of the visit register and
// the out-of-town register under its alias.
#include "startup/registers.hpp"

#include "framework/desktop.hpp"
#include "platform/core/error.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/dictionary.hpp"
#include "startup/globals.hpp"
#include "startup/yearutil.hpp"
#include "startup/mainproc.hpp"
#include "startup/settings.hpp"

namespace su {

namespace db = plat::db;
using namespace yearutil;

namespace {


// Relates `child` (when open) on its order `order` to `parent` by `key`.
void relate(db::WorkArea& parent, std::string_view child, int order, std::string_view key) {
  db::WorkArea* c = workspace().find(child);
  if (!c) return;
  if (c->orderCount() >= order) c->setOrder(order);
  parent.setRelation(*c, key);
}

}  // namespace

std::string registerStem(std::string_view kind, const std::string& year) {
  return plat::text::lower(kind) + year;
}

std::string registerPath(std::string_view kind, const std::string& year) {
  return CPATHDAT + registerStem(kind, year);
}

std::string registerIndexPath(std::string_view kind, const std::string& year, int n) {
  return registerPath(kind, year) + std::to_string(n) + ".ntx";
}

void setRegisterRelations(std::string_view alias, std::string_view kind, int year) {
  db::WorkArea* a = workspace().find(alias);
  if (!a) return;
  a->clearRelations();
  const std::string k = plat::text::upper(kind);
  if (k == "PAR") {
    if (year >= 2020) {
      relate(*a, "DOC", 1, kParDocKey);
      relate(*a, "TAR", 2, kParTariffKey2020);
    } else {
      relate(*a, "RSRCH", 1, kParResearchKey);
      relate(*a, "PTAR", 2, kParTariffKeyBefore2020);
    }
    return;
  }
  relate(*a, "DOC", 1, kVedDocKey);
  relate(*a, "PURP", 1, kVedPurposeKey);
  relate(*a, "TAR", 2, year >= 2020 ? kVedTariffKey2020 : kVedTariffKeyBefore2020);
}

bool registerNeedsMaking(std::string_view kind, const std::string& year) {
  if (plat::text::upper(plat::alltrim(CREINDEX)) == "R") return true;
  return !plat::fs::exists(registerPath(kind, year) + ".dbf") ||
         !plat::fs::exists(registerIndexPath(kind, year, 1));
}

bool openRegister(std::string_view kind, std::string_view alias, bool makeWhenMissing) {
  const std::string year = CFILEYEAR;
  const std::string kindUpper = plat::text::upper(kind);
  if (makeWhenMissing && registerNeedsMaking(kind, year))
    MAKEOFBP(std::nullopt, kindUpper, registerPath(kind, year));
  db::Workspace& ws = workspace();
  ws.close(alias);
  if (!openShared(alias, registerPath(kind, year) + ".dbf")) {
    sharedAccessMessage(registerPath(kind, year));
    return false;
  }
  // A missing or damaged index goes to the run-time error handler, whose "~Создать" makes it again
  // (and may attach the register's indexes itself while it holds the table open).
  for (int n = 1; n <= kRegisterIndexes; ++n) {
    const std::string index = registerIndexPath(kind, year, n);
    const bool ok = plat::runWithHandler([&] {
      db::WorkArea& a = ws.at(alias);
      if (a.orderCount() < n) a.attachIndex(index);
    });
    if (!ok) {
      ws.close(alias);
      sharedAccessMessage(registerPath(kind, year));
      return false;
    }
  }
  db::WorkArea& a = ws.at(alias);
  a.setOrder(1);
  a.goTop();
  setRegisterRelations(alias, kindUpper, workingYear());
  return true;
}

bool openYearRegisters() {
  if (!openRegister("ved", "VED", true) || !openRegister("par", "PAR", true)) return false;
  if (workingYear() < 2021) {
    if (!openRegister("ext", "EXT", true)) return false;
    workspace().close("EXT");
  }
  return true;
}

void closeYearRegisters() {
  workspace().close("VED");
  workspace().close("PAR");
}

namespace {

// Reopens `kind` of the working year under `VED`; a failed open ends the program.
void reopenUnderVed(std::string_view kind) {
  db::Workspace& ws = workspace();
  std::string selected;
  if (ws.current()) selected = ws.current()->alias();
  const bool ok = openRegister(kind, "VED", false);
  if (!ok) fw::PABORT(kRunFailed);
  if (!selected.empty() && ws.isOpen(selected)) ws.select(selected);
}

}  // namespace

void POPENVED() { reopenUnderVed("ved"); }

void POPENEXT() { reopenUnderVed("ext"); }

}  // namespace su
