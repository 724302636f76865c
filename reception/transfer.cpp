// reception/transfer.cpp: the journaled transfer into a year register, its recovery, the lock
// wait and the receive log.
#include "reception/transfer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>
#include <fstream>
#include <sstream>
#include <vector>

#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/db/verify.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "reception/prepare.hpp"
#include "reception/recvui.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"

using namespace plat::text::literals;
namespace db = plat::db;

namespace rc {

namespace {

std::string cp(std::string_view v) { return std::string(v); }

void (*gObserver)(const char*) = nullptr;
void step(const char* name) {
  if (gObserver) gObserver(name);
}

// A transfer that cannot go on before anything changed (a row that does not fit the register, a
// journal that cannot be written).
struct CannotTransfer {};

// A note shown while it lives (none in batch runs).
class Note {
 public:
  explicit Note(const std::string& text) {
    if (!fw::noKeyWaits()) n_ = fw::PSOOB(text);
  }
  ~Note() {
    if (n_ > 0) {
      fw::PWSELECT(n_);
      fw::XPWCLOSE();
    }
  }
  Note(const Note&) = delete;
  Note& operator=(const Note&) = delete;

 private:
  int n_ = -1;
};

std::string registerFile(db::WorkArea& reg) {
  return (reg.alias() == "PAR" ? "PAR" : "VED") + su::CFILEYEAR + ".DBF";
}

// ---- journal -----------------------------------------------------------------------------------

struct Journal {
  bool done = false;
  uint32_t base = 0;
  std::vector<uint32_t> flagged;
};

std::string journalPath(db::WorkArea& reg) {
  std::string p = reg.table().hostPath();
  size_t dot = p.find_last_of('.');
  size_t slash = p.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.resize(dot);
  return p + ".JNL";
}

void syncDir(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Writes the journal through a temporary name, synced, then renamed into place and the directory
// synced: the journal on disk is always whole.
void writeJournal(const std::string& path, const Journal& j) {
  std::ostringstream o;
  o << "RVMO transfer journal\n" << (j.done ? "done" : "pending") << "\nbase " << j.base << "\n";
  for (uint32_t r : j.flagged) o << "flag " << r << "\n";
  o << "end\n";
  const std::string text = o.str();
  const std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw CannotTransfer{};
  bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    throw CannotTransfer{};
  }
  syncDir(path);
}

std::optional<Journal> readJournal(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  Journal j;
  std::string line;
  bool whole = false, readable = true;
  // A record number of the line after its word; false when it is no number.
  auto number = [&](uint32_t& out) {
    const char* first = line.data() + 5;
    const char* last = line.data() + line.size();
    const auto r = std::from_chars(first, last, out);
    return r.ec == std::errc() && r.ptr == last && first != last;
  };
  std::getline(in, line);
  std::getline(in, line);
  j.done = line == "done";
  while (std::getline(in, line)) {
    if (line.rfind("base ", 0) == 0 && !number(j.base)) readable = false;
    if (line.rfind("flag ", 0) == 0) {
      uint32_t r = 0;
      if (number(r))
        j.flagged.push_back(r);
      else
        readable = false;
    }
    if (line == "end") whole = true;
  }
  // Never a journal in place (it is renamed in whole); a damaged one is taken like a cut one.
  if (!whole || !readable) j.done = true;
  return j;
}

void removeJournal(const std::string& path) {
  ::unlink(path.c_str());
  ::unlink((path + ".tmp").c_str());
  syncDir(path);
}

// Locks the current row of `reg`, with the lock wait until it is granted.
void lockRow(db::WorkArea& reg) {
  while (!reg.lockRecord()) lockWait();
}

// Sets the deletion flag of `recno` to `deleted`.
void flagRow(db::WorkArea& reg, uint32_t recno, bool deleted) {
  reg.goTo(recno);
  if (reg.eof()) return;
  lockRow(reg);
  if (deleted)
    reg.deleteRecord();
  else
    reg.recall();
  reg.unlock();
}

// Undoes an unfinished transfer: its appended rows flagged, its flagged rows recalled.
void rollBack(db::WorkArea& reg, const Journal& j) {
  db::Workspace::ShowDeletedGuard all(su::workspace());
  const uint32_t last = reg.lastRec();
  for (uint32_t r = j.base + 1; r <= last; ++r) flagRow(reg, r, true);
  for (uint32_t r : j.flagged) flagRow(reg, r, false);
  reg.commit();
}

// Rebuilds the indexes of `reg` when one fails its check.
void repairIndexes(db::WorkArea& reg) {
  bool damaged = false;
  for (int n = 1; n <= reg.orderCount() && !damaged; ++n) {
    try {
      damaged = !db::verifyOrder(reg, n).ok;
    } catch (const plat::Error&) {
      damaged = true;
    }
  }
  if (!damaged) return;
  db::PositionGuard keep(reg);
  if (!reg.shared() || reg.lockFile()) {
    reg.reindex();
    reg.unlock();
  }
}

void recoverUnderLock(db::WorkArea& reg) {
  const std::string path = journalPath(reg);
  std::optional<Journal> j = readJournal(path);
  ::unlink((path + ".tmp").c_str());
  if (!j) return;
  if (!j->done) {
    repairIndexes(reg);
    rollBack(reg, *j);
  }
  repairIndexes(reg);
  removeJournal(path);
}

// The transfer lock: the file lock of `HDR`, with the lock wait.
void lockTransfers() {
  db::WorkArea& hdr = su::workspace().at("HDR");
  while (!hdr.lockFile()) lockWait();
}
void unlockTransfers() {
  if (db::WorkArea* hdr = su::workspace().find("HDR")) hdr->unlock();
}

double num(db::WorkArea& a, const char* name) {
  int p = a.fieldPos(name);
  return p > 0 ? a.get(p).number() : 0.0;
}

// The register rows of the MO's month that this receive replaces.
std::vector<uint32_t> rowsToFlag(db::WorkArea& reg, int kindOfFile, int insurer, int mo, int month) {
  std::vector<uint32_t> rows;
  db::WorkArea* plac = su::workspace().find("PLAC");
  const bool par = reg.alias() == "PAR";
  reg.setOrder(!par && kindOfFile == 2 ? 4 : 1);
  const std::string key = plat::padl(std::to_string(mo), 4) + plat::padl(std::to_string(month), 2);
  if (!reg.seekKey(key)) return rows;
  std::optional<db::PositionGuard> keepPlac;
  if (plac) keepPlac.emplace(*plac);
  for (; !reg.eof(); reg.skip()) {
    if (!plat::textEq(reg.currentKey(reg.order()), key)) break;
    if (par) {
      rows.push_back(uint32_t(reg.recNo()));
      continue;
    }
    int funicum = -1;
    if (plac && plac->seekKey(plat::padl(std::to_string(int(num(reg, "PLACE"))), 2)))
      funicum = int(num(*plac, "FUNICUM"));
    if (funicum < 0) continue;  // a place missing from PLAC survives
    if (kindOfFile == 2) {
      auto payer = [&](const char* f) {
        return std::atoi(reg.get(f).text().substr(0, 2).c_str());
      };
      if (int(num(reg, "NPPLPU")) != mo && (payer("SMOFIN") == insurer || payer("SMOFIN1") == insurer) &&
          NVID == 1 && funicum <= 3)
        rows.push_back(uint32_t(reg.recNo()));
      continue;
    }
    if ((NVID == 1 && funicum <= 3) || (NVID == 2 && funicum == 4) || (NVID == 4 && funicum == 6))
      rows.push_back(uint32_t(reg.recNo()));
  }
  return rows;
}

}  // namespace

void setTransferObserver(void (*observer)(const char* step)) { gObserver = observer; }

void lockWait() {
  ui::refusalTones();
  const std::string text = cp("Сообщение|Не могу удалить старые данные|держит другой пользователь|жду..."_cp);
  if (fw::noKeyWaits()) {
    plat::con::console().writeLine(cp("  Не могу удалить старые данные: держит другой пользователь, жду..."_cp));
    std::this_thread::sleep_for(std::chrono::seconds(5));
    return;
  }
  Note note(text);
  plat::con::Keyboard& kb = plat::con::console().keyboard();
  // Five seconds of real time (the other workstation's lock is held in real time), or a key.
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    if (kb.inkey(0.05) != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void recoverYearRegister(std::string_view alias) {
  db::WorkArea& reg = su::workspace().at(alias);
  db::PositionGuard keep(reg);
  lockTransfers();
  try {
    recoverUnderLock(reg);
  } catch (...) {
    unlockTransfers();
    throw;
  }
  unlockTransfers();
}

namespace {

// The shared locals of one transfer of the loaded rows into the year register.
struct Transfer {
  db::WorkArea& reg;
  db::WorkArea& ldat;
  bool par = false;
  int kindOfFile = 0, insurer = 0, mo = 0, month = 0;
  std::string file{}, journal{};
  TransferTotals totals{};
  // Set while a journal of this transfer is on disk and not yet marked done: a failure then rolls
  // the register back before the lock is freed, so no other workstation sees a half month.
  Journal j{};
  bool journaled = false;
  std::vector<std::vector<plat::Value>> load{};
  int n = 0;

  // After a failed write (a full disk) the journal stays, still pending: an index that took a
  // key of a row it could not finish is checked and rebuilt by the recovery at the next open.
  void rollBackNow(bool keepJournal = false) {
    if (!journaled) return;
    journaled = false;
    try {
      rollBack(reg, j);
      if (!keepJournal) removeJournal(journal);
    } catch (...) {
      // The journal stays: the next recovery under the lock finishes the rollback.
    }
  }

  // The rows to load, built and checked against the register's fields before anything changes.
  void rowsToLoad() {
    n = reg.fieldCount();
    db::PositionGuard keep(ldat);
    ldat.setOrder(0);
    for (ldat.goTop(); !ldat.eof(); ldat.skip()) {
      if (num(ldat, "OVER_MZ") >= 4) continue;
      if (!par) {
        if (num(ldat, "P_OTK") != 0) continue;
        bool pre = num(ldat, "DISP_PRE") != 0;
        if (pre && (kindOfFile == 2 || ldat.get("DATE_TAR").date().empty())) continue;
      }
      std::vector<plat::Value> row;
      std::string rec = reg.table().blankRecord();
      for (int i = 1; i <= n; ++i) {
        const auto& rf = reg.field(i);
        const auto& lf = ldat.field(i);
        if (plat::text::upper(rf.name) != plat::text::upper(lf.name) || rf.type != lf.type)
          throw CannotTransfer{};
        row.push_back(ldat.get(i));
        try {
          plat::dbf::putValue(rf, rec, row.back(), file);
        } catch (const plat::Error&) {
          throw CannotTransfer{};  // does not fit the register
        }
      }
      const double paid = num(ldat, "SUM_K") + num(ldat, "SUM1_K");
      totals.paid += paid;
      if (par)
        totals.withExtras += paid;
      else if (kindOfFile == 2)
        totals.withExtras += paid + num(ldat, "SUM_DOP") + num(ldat, "SUM1_DOP");
      else
        totals.withExtras += paid + num(ldat, "SUM_DOP") + num(ldat, "SUM1_DOP") +
                             num(ldat, "TAR1_S") + num(ldat, "TAR1_S1") + num(ldat, "TAR2_S") +
                             num(ldat, "TAR2_S1");
      load.push_back(std::move(row));
    }
  }

  // The journal written, then the rows this receive replaces flagged.
  void journalAndFlag() {
    j.base = reg.lastRec();
    j.flagged = rowsToFlag(reg, kindOfFile, insurer, mo, month);
    writeJournal(journal, j);
    journaled = true;
    step("journal");

    if (!j.flagged.empty()) {
      Note note(cp("Сообщение|Удаляю старые данные в "_cp) + file + " ...");
      for (uint32_t r : j.flagged) {
        flagRow(reg, r, true);
        step("flag");
      }
    }
  }

  // The new rows appended; false when a write failed.
  bool appendRows() {
    bool failed = false;
    Note note(cp("Сообщение|Загружаю новые данные в "_cp) + file + " ...");
    // a write that fails is this transfer's failure, reported by it, not the run-time error box
    su::NoErrorHandler quiet;
    try {
      for (const auto& row : load) {
        if (!reg.append()) {
          failed = true;
          break;
        }
        for (int i = 1; i <= n; ++i) reg.put(i, row[size_t(i - 1)]);
        reg.unlock();
        step("append");
      }
    } catch (const plat::Error&) {
      failed = true;
    }
    return !failed;
  }

  // The register committed and the journal marked done, then removed.
  void commitRows() {
    {
      Note note(cp("Сообщение|Записывает данные из буферов на диск в "_cp) + file + " ...");
      reg.commit();
    }
    step("commit");
    j.done = true;
    writeJournal(journal, j);  // the commit point
    journaled = false;
    removeJournal(journal);
    step("done");
  }
};

}  // namespace

std::optional<TransferTotals> FPRIEMDATA(int kindOfFile, int insurer) {
  db::Workspace& ws = su::workspace();
  db::Workspace::SelectGuard keepSelect(ws);
  Note working(cp("Работа с диском|  Минуточку..."_cp));
  db::WorkArea& reg = ws.at(NVID == 3 ? "PAR" : "VED");
  db::WorkArea& ldat = ws.at("LDAT");
  const bool par = reg.alias() == "PAR";
  if (par) kindOfFile = 1;
  const int mo = int(ws.at("LPU").get("NPP").number());
  const int month = su::NSETMONTH;
  const std::string file = registerFile(reg);
  const std::string journal = journalPath(reg);

  lockTransfers();
  Transfer t{reg, ldat, par, kindOfFile, insurer, mo, month, file, journal};
  try {
    recoverUnderLock(reg);
    t.rowsToLoad();
    t.journalAndFlag();
    if (!t.appendRows()) {
      t.rollBackNow(true);
      throw CannotTransfer{};
    }
    t.commitRows();
  } catch (const CannotTransfer&) {
    t.rollBackNow();
    unlockTransfers();
    reg.setOrder(1);
    ui::refusalTones();
    ui::say(cp("  Ошибка записи в "_cp) + file + cp(". Повторите прием !"_cp),
            cp("Сообщение|Ошибка записи в "_cp) + file + cp(".|Повторите прием !"_cp));
    return std::nullopt;
  } catch (...) {
    t.rollBackNow();
    unlockTransfers();
    throw;
  }
  reg.setOrder(1);
  return t.totals;
}

bool PWRHDR(const std::string& path, int count, const TransferTotals& totals) {
  db::Workspace& ws = su::workspace();
  db::WorkArea& hdr = ws.at("HDR");
  bool logged = false;
  try {
    if (hdr.append(true)) {
      const plat::dbf::FileInfo fi = plat::dbf::fileInfo(db::Workspace::resolve(path, ".DBF"), path);
      hdr.put("STAC", plat::Value(NVID - 1));
      hdr.put("NPPLPU", ws.at("LPU").get("NPP"));
      hdr.put("YEAR", plat::Value(std::atoi(su::CSETYEAR.c_str())));
      hdr.put("MONTH", plat::Value(su::NSETMONTH));
      hdr.put("DATENAT", plat::Value(fi.date));
      hdr.put("SIZENAT", plat::Value(double(fi.size)));
      if (db::WorkArea* opr = ws.find("OPR")) hdr.put("NPPOPER", opr->get("NPP"));
      hdr.put("DATEZAP", plat::Value(plat::clock().today()));
      hdr.put("TIMEZAP", plat::Value(plat::clock().timeText()));
      hdr.put("OKREC", plat::Value(count));
      hdr.put("SUM_K", plat::Value(totals.paid));
      hdr.put("SUM_SNGL", plat::Value(0));
      hdr.put("SUMV", plat::Value(totals.withExtras));
      logged = true;
    }
    hdr.commit();
  } catch (...) {
    unlockTransfers();
    throw;
  }
  unlockTransfers();

  // The work copies are exported while their names are still held, so another workstation cannot
  // put a file of its own under one of them between the copy and the removal; they are removed
  // once released. The file and its companion move together or not at all: when a copy fails
  // (a full disk), the copies made are taken back and both stay where they were.
  std::vector<std::string> exported, copies;
  bool whole = true;
  if (plat::text::upper(su::CPATHEXP) != plat::text::upper(fw::PCEXEPATH)) {
    auto exportFile = [&](const std::string& from) {
      size_t p = from.find_last_of("\\/");
      std::string to = su::CPATHEXP + (p == std::string::npos ? from : from.substr(p + 1));
      if (!COPYF(from, to)) return false;
      exported.push_back(from);
      copies.push_back(to);
      return true;
    };
    std::string up = plat::text::upper(path);
    size_t p = up.find_last_of('\\');
    std::string companion = up.substr(0, p + 1) + "X" + up.substr(p + 1);
    whole = exportFile(path) && (!plat::fs::exists(companion) || exportFile(companion));
    if (!whole) {
      for (const std::string& c : copies) plat::fs::removeFile(c);
      exported.clear();
    }
  }
  releaseWorkCopies();
  for (const std::string& f : exported) plat::fs::removeFile(f);
  return logged && whole;
}

bool FWRLDAT2(const std::string&, const std::string&) { return true; }
void CHOKATO_OMS() {}
void CLOSEEX() {}

}  // namespace rc
