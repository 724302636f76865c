// startup/access.cpp: appends, locks and opens with retries; the current operator; edit rights;
// change stamps and change detection.
#include "startup/access.hpp"

#include <functional>

#include "framework/msgbox.hpp"
#include "framework/prnset.hpp"
#include "framework/report_internal.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// The pause after a failed try: a tenth of a second or until a key, which is consumed. A run that
// cannot wait for a key only sleeps.
void pauseAfterFailure() {
  if (fw::noKeyWaits() || !plat::con::hasConsole()) {
    plat::clock().sleep(kRetryPause);
    return;
  }
  plat::con::console().keyboard().inkey(kRetryPause);
}

// The last three fields of a stamped table, by name.
constexpr std::string_view kStampFields[] = {"NPPOPER", "DATEZAP", "TIMEZAP"};

// Fields 1 to field count − 3: the data fields of a stamped row.
int dataFieldCount(const db::WorkArea& a) { return a.fieldCount() > 3 ? a.fieldCount() - 3 : 0; }

// The small wait window of FILLALLVAR and CHECKALLVAR, with the time of day at row 1, column 15.
class WaitWindow {
 public:
  explicit WaitWindow(std::string title) {
    // When no window can be shown, window_ stays −1 and both tick and the destructor do nothing,
    // so callers need no test of their own.
    if (!fw::report_detail::canShow()) return;
    fw::WindowRecord r;
    r.height = 4;
    r.width = 40;
    r.title = std::move(title);
    r.frame = true;
    r.shadow = true;
    r.mode = 5;
    window_ = fw::XPWOPEN(r);
  }
  ~WaitWindow() {
    // The close call names no window, so it is made only while this window is still the current
    // one; otherwise it could take down a window opened later.
    if (window_ > 0 && fw::PWCURWIN() == window_) fw::XPWCLOSE();
  }
  WaitWindow(const WaitWindow&) = delete;
  WaitWindow& operator=(const WaitWindow&) = delete;
  void tick() {
    if (window_ > 0 && fw::PWCURWIN() == window_)
      plat::con::console().windows().write(1, 15, plat::clock().timeText());
  }

 private:
  int window_ = -1;
};

}  // namespace

// ---- the shared retry -------------------------------------------------------------------------

bool withRetries(const std::function<RetryOutcome()>& attempt, const std::string& question) {
  // Each round makes up to ten attempts, and the pause follows every Busy one, the tenth included,
  // so without a keypress a round takes at least about a second. Done and Failed leave at once,
  // without the question. Answer 1 starts a fresh round of ten, and the number of rounds has no
  // limit.
  for (;;) {
    for (int i = 0; i < kRetryTries; ++i) {
      switch (attempt()) {
        case RetryOutcome::Done:
          return true;
        case RetryOutcome::Failed:
          return false;
        case RetryOutcome::Busy:
          // This break leaves only the switch, so control goes on to the pause and then to the
          // next try.
          break;
      }
      pauseAfterFailure();
    }
    // "Да" preselected, Esc (and a batch run) answer "Нет".
    if (fw::PMSG(question, "~Да|~Нет"_cp, 1, 2) != 1) return false;
  }
}

bool ADDREC(std::string_view alias) {
  db::Workspace& ws = workspace();
  db::WorkArea& a = ws.at(alias);
  return withRetries(
      [&] {
        if (a.append()) return RetryOutcome::Done;
        // The workspace's network flag separates the two kinds of failure: set, the append is
        // worth repeating; clear, another try would end the same way.
        return ws.netErr() ? RetryOutcome::Busy : RetryOutcome::Failed;
      },
      S("Внимание!|Файл "_cp) + a.alias() +
          S(" блокирован другим пользователем.|Повторить попытку добавления ?"_cp));
}

bool MYLOCK(std::string_view alias, std::string_view mode) {
  const bool file = mode == "f";
  if (!file && mode != "r") return false;
  db::WorkArea& a = workspace().at(alias);
  return withRetries(
      [&] {
        // A failed table lock counts as Busy whatever its cause; only the row lock has a case that
        // gives up at once.
        if (file ? a.lockFile() : a.lockRecord()) return RetryOutcome::Done;
        // A row lock at the end of the table has no row to lock.
        return !file && a.eof() ? RetryOutcome::Failed : RetryOutcome::Busy;
      },
      S("Внимание!|Невозможно блокировать "_cp) + (file ? S(" файл."_cp) : S("запись."_cp)) +
          S("|Повторить попытку блокирования ?"_cp));
}

// The path is cut off before the dot is looked for, so a dot in a directory name does no harm:
// "C:\DAT.1\Oper.dbf" gives "Oper.dbf", then "Oper", then "OPER". The stem ends at the first dot,
// so "A.B.DBF" gives "A".
std::string defaultAlias(std::string_view file) {
  size_t from = file.find_last_of("\\/:");
  from = from == std::string_view::npos ? 0 : from + 1;
  std::string_view stem = file.substr(from);
  if (size_t dot = stem.find('.'); dot != std::string_view::npos) stem = stem.substr(0, dot);
  return plat::text::upper(stem);
}

namespace {
bool openWithRetries(const std::string& file, db::OpenMode mode, std::string_view alias) {
  db::Workspace& ws = workspace();
  // An alias given by the caller is upper-cased too, so both ways of naming the area end in the
  // same form.
  const std::string name = alias.empty() ? defaultAlias(file) : plat::text::upper(alias);
  return withRetries(
      [&] {
        if (ws.use(name, file, mode)) return RetryOutcome::Done;
        return ws.netErr() ? RetryOutcome::Busy : RetryOutcome::Failed;
      },
      S("Внимание!|Невозможно открыть файл "_cp) + file + "." +
          S("|Повторить попытку открытия ?"_cp));
}
}  // namespace

bool NETUSE(const std::string& file, bool exclusive, std::string_view alias) {
  return openWithRetries(file, exclusive ? db::OpenMode::Exclusive : db::OpenMode::Shared, alias);
}

bool NETUSE_R(const std::string& file, std::string_view alias) {
  return openWithRetries(file, db::OpenMode::ReadOnly, alias);
}

void registerTableAccess() {
  fw::printTableAccess() = {[](std::string_view alias) { return ADDREC(alias); },
                            [](std::string_view alias, std::string_view mode) {
                              return MYLOCK(alias, mode);
                            }};
}

// ---- the current operator ----------------------------------------------------------------------

db::WorkArea* operatorRow() {
  db::Workspace& ws = workspace();
  // The order matters: the locked row wins over the current row of the operators table, which
  // other code may move. An area that is absent or at its end is passed over, so the second alias
  // serves before a login.
  for (std::string_view alias : {kOperatorLockAlias, kOperatorAlias}) {
    db::WorkArea* a = ws.find(alias);
    if (a && !a->eof()) return a;
  }
  return nullptr;
}

int currentOperatorCode() {
  db::WorkArea* a = operatorRow();
  return a ? int(a->get("NPP").number()) : 0;
}

int currentOperatorRights() {
  db::WorkArea* a = operatorRow();
  // A table without the PREDIT field gives 0, which FEDIT2 treats as no right to edit.
  return a && a->fieldPos("PREDIT") ? int(a->get("PREDIT").number()) : 0;
}

// ---- edit rights -------------------------------------------------------------------------------

int FEDIT2(std::string_view alias) {
  db::Workspace& ws = workspace();
  std::string name;
  if (alias == "#") {
    if (!ws.current()) return 0;
    name = ws.current()->alias();
  } else {
    name = plat::text::upper(alias);
  }
  const int level = currentOperatorRights();
  // Level 1 is answered before EDT is looked up, so it works even when that table is not open.
  // Zero and negative levels are refused next, and only levels from 2 up depend on EDT.
  if (level == 1) return 1;
  if (level < 2) return 0;
  db::WorkArea* edt = ws.find("EDT");
  if (!edt) return 0;
  // The guard is taken before the seek below moves EDT off its row.
  db::PositionGuard keep(*edt);
  if (edt->orderCount() > 0) edt->setOrder(1);
  // The rights level as one digit: a level of 10 or more has no row of its own.
  const std::string key = plat::formatNumber(level, 1, 0) + plat::padr(name, 7);
  // The key is the level digit and the alias padded to 7: level 2 and FNS give "2FNS" followed by
  // four blanks. Without an index nothing can be found, and the answer is 0.
  const bool found = edt->orderCount() > 0 && edt->seekKey(key);
  return found ? level : 0;
}

bool FEDIT(std::string_view alias) { return FEDIT2(alias) != 0; }

// ---- change stamps -----------------------------------------------------------------------------

void PEDITZAP(std::string_view alias) {
  db::WorkArea& a = workspace().at(alias);
  // With no current operator the code written is 0. The fields are addressed by name here, while
  // the copy and the comparison leave them out by position, so they must stay the last three of
  // the table.
  a.put(kStampFields[0], plat::Value(currentOperatorCode()));
  a.put(kStampFields[1], plat::Value(plat::clock().today()));
  a.put(kStampFields[2], plat::Value(plat::clock().timeText()));
  a.flush();
}

std::vector<plat::Value> FILLALLVAR(std::string_view alias) {
  db::WorkArea& a = workspace().at(alias);
  WaitWindow wait(S("Подождите, сохранение данных..."_cp));
  std::vector<plat::Value> values;
  // With three fields or fewer this is 0: the copy is empty and CHECKALLVAR then finds no change.
  const int n = dataFieldCount(a);
  values.reserve(size_t(n));
  for (int i = 1; i <= n; ++i) {
    wait.tick();
    // Field i lands at index i − 1, the place where CHECKALLVAR looks for it.
    values.push_back(a.get(i));
  }
  return values;
}

bool CHECKALLVAR(std::string_view alias, const std::vector<plat::Value>& saved) {
  db::WorkArea& a = workspace().at(alias);
  WaitWindow wait(S("Подождите, анализ изменений..."_cp));
  const int n = dataFieldCount(a);
  for (int i = 1; i <= n; ++i) {
    wait.tick();
    // The size is tested before the index is used. A field beyond the end of the saved list counts
    // as changed, so an empty list stamps any row that has data fields.
    const bool same = size_t(i) <= saved.size() && a.get(i) == saved[size_t(i - 1)];
    if (!same) {
      // One difference is enough, so the remaining fields are not read. The stamp is written into
      // the row just compared, which the caller must hold locked.
      PEDITZAP(alias);
      return true;
    }
  }
  return false;
}

}  // namespace su
