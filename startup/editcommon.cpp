// startup/editcommon.cpp: month names and menu, work copies, the month-by-month write-back and
// the message on rows held by another workstation.
#include "startup/editcommon.hpp"

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>

#include "framework/browse.hpp"
#include "framework/menu.hpp"
#include "framework/window.hpp"
#include "framework/msgbox.hpp"
#include "platform/core/clock.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "startup/access.hpp"
#include "startup/globals.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;
using S = std::string;

namespace {

// One month as the grid read it: the stored row's data fields (none when there was no row) and
// the grid row's values of the same fields.
struct MonthRead {
  // Empty when the month had no stored row at reading time; a row found later then counts as
  // changed by another workstation, as does a stored row that has vanished.
  std::optional<std::vector<plat::Value>> stored;
  std::vector<plat::Value> grid;
};
using MonthsRead = std::map<int, MonthRead>;

// Keyed by the upper-cased work alias, so the spelling of the alias's case does not matter. An
// entry lives until closeWorkCopy erases it.
std::map<std::string, MonthsRead>& monthsRead() {
  static std::map<std::string, MonthsRead> m;
  return m;
}

// The upper bound fieldCount() - 3 is inclusive: with 10 fields and from = 3, indexes 3 to 7 are
// read. The fields after it take no part in the comparison or in the copying of data, and the
// write-back must use the same bound.
std::vector<plat::Value> storedData(db::WorkArea& real, int from) {
  std::vector<plat::Value> v;
  for (int i = from; i <= real.fieldCount() - 3; ++i) v.push_back(real.get(i));
  return v;
}

// Values are fetched by the real table's field names, so the work copy may order its fields
// differently but must hold each of these names. The result lines up position by position with
// storedData.
std::vector<plat::Value> gridData(db::WorkArea& real, db::WorkArea& work, int from) {
  std::vector<plat::Value> v;
  for (int i = from; i <= real.fieldCount() - 3; ++i) v.push_back(work.get(real.fieldName(i)));
  return v;
}

bool sameData(const std::vector<plat::Value>& a, const std::vector<plat::Value>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!sameFieldValue(a[i], b[i])) return false;
  return true;
}

// The current work row's month as read now: its stored row (sought by key) and its grid row.
MonthRead readMonth(const MonthWriteBack& wb, db::WorkArea& real, db::WorkArea& work, int month) {
  // The seek uses the current order of the real table and moves its record pointer, so callers
  // select order 1 and hold a PositionGuard first.
  MonthRead r;
  if (real.seekKey(wb.key(month))) r.stored = storedData(real, wb.firstData);
  r.grid = gridData(real, work, wb.firstData);
  return r;
}

}  // namespace


// A preselect outside 1..12 falls back to January. The items carry the month numbers as their
// values.
int monthMenu(int preselect) {
  std::vector<fw::MenuItem> items;
  for (int m = 1; m <= 12; ++m)
    items.push_back(fw::MenuItem::value("~" + monthName(m), m, true, plat::Value("Month")));
  return fw::PMENU(std::nullopt, std::nullopt, items, preselect >= 1 && preselect <= 12 ? preselect : 1);
}

int previousMonth() {
  const int m = plat::clock().today().month();
  // Only the month wraps (January gives 12); a caller that also needs the year must step it back
  // itself.
  return m == 1 ? 12 : m - 1;
}

db::WorkArea& openWorkCopy(const std::string& alias, const std::string& name,
                           const plat::dbf::Structure& fields, const std::string& indexKey,
                           const std::string& indexName) {
  db::Workspace& ws = workspace();
  // An area still open under this alias is closed before its table is created anew and opened for
  // exclusive use.
  ws.close(alias);
  plat::fs::makeDirs(CPATHTMP);
  db::Workspace::createTable(CPATHTMP + name, fields);
  if (!ws.use(alias, CPATHTMP + name, db::OpenMode::Exclusive))
    throw plat::Error(plat::ErrorInfo{plat::EG_OPEN, 0, "WORKCOPY", 0, S("Open error"), name, {}});
  db::WorkArea& a = ws.at(alias);
  // With an empty key no index is built and indexName goes unused; closeWorkCopy should then get
  // an empty indexName too.
  if (!indexKey.empty()) a.createIndex(indexKey, CPATHTMP + indexName + ".NTX");
  return a;
}

void closeWorkCopy(const std::string& alias, const std::string& name, const std::string& indexName) {
  // The remembered months go with the copy; otherwise the next copy under the same alias could be
  // compared with values from an earlier grid. The area is closed before its files are removed.
  monthsRead().erase(plat::text::upper(alias));
  workspace().close(alias);
  plat::fs::removeFile(CPATHTMP + name + ".DBF");
  if (!indexName.empty()) plat::fs::removeFile(CPATHTMP + indexName + ".NTX");
}

// One operand of a type is enough to choose that comparison, tried in the order number, text,
// date, logical. Values of none of these types are equal when both are nil or both are not.
bool sameFieldValue(const plat::Value& a, const plat::Value& b) {
  if (a.isNumber() || b.isNumber()) return a.number() == b.number();
  if (a.isText() || b.isText()) return plat::textExact(a.text(), b.text());
  if (a.isDate() || b.isDate()) return a.date() == b.date();
  if (a.isLogical() || b.isLogical()) return a.logical() == b.logical();
  return a.isNil() == b.isNil();
}

bool dataFieldsEmpty(db::WorkArea& a, int from) {
  for (int i = from; i <= a.fieldCount() - 3; ++i)
    if (!a.get(i).empty()) return false;
  return true;
}

bool lockKeepingOthers(db::WorkArea& a) {
  return withRetries(
      [&] {
        if (a.lockRecord(true)) return RetryOutcome::Done;
        // At end of file there is no record to lock, so the attempt ends as failed instead of
        // asking the user to retry.
        return a.eof() ? RetryOutcome::Failed : RetryOutcome::Busy;
      },
      S("Внимание!|Невозможно блокировать запись.|Повторить попытку блокирования ?"_cp));
}

// Call this once the work copy is filled and before the user edits it: the values taken here are
// what writeBackMonths later uses to tell the user's changes from those of other workstations.
// Months without a stored row are remembered too.
void rememberMonthsRead(const MonthWriteBack& wb) {
  db::Workspace& ws = workspace();
  db::WorkArea& real = ws.at(wb.real);
  db::WorkArea& work = ws.at(wb.work);
  db::PositionGuard keepReal(real);
  db::PositionGuard keepWork(work);
  real.setOrder(1);
  MonthsRead& m = monthsRead()[plat::text::upper(wb.work)];
  m.clear();
  for (work.goTop(); !work.eof(); work.skip(1)) {
    const int month = int(work.get(wb.monthField).number());
    m[month] = readMonth(wb, real, work, month);
  }
}

// Each work row whose grid values changed leads to one of four cases: row found and data present
// updates it, found without data deletes it, not found with data appends it, neither does nothing.
// Months that could not be locked or appended go to held, conflicting ones to changed, and the
// pass continues with the next month.
MonthWriteResult writeBackMonths(const MonthWriteBack& wb) {
  db::Workspace& ws = workspace();
  db::WorkArea& real = ws.at(wb.real);
  db::WorkArea& work = ws.at(wb.work);
  db::PositionGuard keepReal(real);
  db::PositionGuard keepWork(work);
  real.setOrder(1);
  const int last = real.fieldCount() - 3;
  const auto readIt = monthsRead().find(plat::text::upper(wb.work));
  // Without a preceding rememberMonthsRead this stays null: no month is skipped as unchanged, and
  // changes since reading cannot be detected.
  MonthsRead* read = readIt == monthsRead().end() ? nullptr : &readIt->second;
  MonthWriteResult result;
  for (work.goTop(); !work.eof(); work.skip(1)) {
    const int month = int(work.get(wb.monthField).number());
    const MonthRead* was = nullptr;
    if (read) {
      auto it = read->find(month);
      if (it != read->end()) was = &it->second;
    }
    // A month the grid left as it was read is not touched.
    if (was && sameData(was->grid, gridData(real, work, wb.firstData))) continue;
    const bool data = wb.hasData(work);
    const bool found = real.seekKey(wb.key(month));
    // The stored row is compared with the row as it stood when the grid was read (under its lock
    // when there is one): another workstation's change since is not written over.
    auto changedSince = [&] {
      if (!was) return false;
      if (!found) return was->stored.has_value();
      return !was->stored || !sameData(*was->stored, storedData(real, wb.firstData));
    };
    if (found) {
      if (!MYLOCK(wb.real, "r")) {
        result.held.push_back(month);
        continue;
      }
      // The row read under the lock may have been deleted by another workstation meanwhile:
      // nothing is written into a deleted row.
      if (real.deleted() || changedSince()) {
        real.unlock();
        result.changed.push_back(month);
        continue;
      }
      if (data) {
        // Only differing fields are put, and PEDITZAP runs only if at least one differed, so an
        // identical row stays untouched. It runs while the record is still locked.
        bool changed = false;
        for (int i = wb.firstData; i <= last; ++i) {
          const plat::Value v = work.get(real.fieldName(i));
          if (!sameFieldValue(real.get(i), v)) {
            real.put(i, v);
            changed = true;
          }
        }
        if (changed) PEDITZAP(wb.real);
      } else {
        PEDITZAP(wb.real);
        real.deleteRecord();
      }
      real.unlock();
    } else if (changedSince()) {
      result.changed.push_back(month);
    } else if (data) {
      if (!ADDREC(wb.real)) {
        result.held.push_back(month);
        continue;
      }
      // The key is written and flushed before the data so that the search below can meet this row
      // and a rival one under the same key.
      wb.fillKey(real, month);
      real.flush();
      // Another workstation that appended the same month a moment earlier keeps it: this row
      // goes again and the month counts as changed elsewhere.
      const uint32_t mine = uint32_t(real.recNo());
      bool earlier = false;
      {
        db::PositionGuard keep(real);
        for (bool ok = real.seekKey(wb.key(month)); ok && !real.eof(); real.skip(1)) {
          // Rows with equal keys are adjacent in order 1, so the first different key ends the
          // search.
          if (!plat::textEq(real.currentKey(1), wb.key(month))) break;
          if (uint32_t(real.recNo()) < mine) earlier = true;
        }
      }
      // Makes the appended row current again before it is either deleted or filled.
      real.goTo(mine);
      if (earlier) {
        real.deleteRecord();
        real.unlock();
        result.changed.push_back(month);
        continue;
      }
      for (int i = wb.firstData; i <= last; ++i) real.put(i, work.get(real.fieldName(i)));
      PEDITZAP(wb.real);
      real.unlock();
    }
  }
  real.commit();
  // The months another workstation changed are read again, as they now stand.
  if (!result.changed.empty()) {
    for (work.goTop(); !work.eof(); work.skip(1)) {
      const int month = int(work.get(wb.monthField).number());
      if (std::find(result.changed.begin(), result.changed.end(), month) == result.changed.end())
        continue;
      if (wb.reload) wb.reload(work, month);
      work.flush();
      if (read) (*read)[month] = readMonth(wb, real, work, month);
    }
  }
  // What was written is now the row as read.
  if (read)
    for (work.goTop(); !work.eof(); work.skip(1)) {
      const int month = int(work.get(wb.monthField).number());
      // A held month keeps its old snapshot, so the next write-back still sees the user's edit as
      // unsaved and still compares the stored row with the one first read.
      if (std::find(result.held.begin(), result.held.end(), month) != result.held.end()) continue;
      (*read)[month] = readMonth(wb, real, work, month);
    }
  return result;
}

// Held and changed months get separate messages, held first; an empty list shows nothing.
void reportMonthWriteBack(const MonthWriteResult& result) {
  reportMonthsNotWritten(result.held);
  std::vector<std::string> items;
  for (int m : result.changed) items.push_back(monthName(m));
  reportChangedElsewhere(items);
}

void reportChangedElsewhere(const std::vector<std::string>& items) {
  if (items.empty()) return;
  std::string text = S("Сообщение|Не сохранено: данные изменены другим пользователем"_cp);
  // At most 18 items are listed: 20 items give 18 lines and a closing "...".
  for (size_t i = 0; i < items.size() && i < 18; ++i) text += "|" + items[i];
  if (items.size() > 18) text += "|...";
  fw::PMSG(text);
}

void reportNotWritten(const std::vector<std::string>& items) {
  if (items.empty()) return;
  std::string text = S("Сообщение|Не сохранено: данные захвачены другим пользователем"_cp);
  for (size_t i = 0; i < items.size() && i < 18; ++i) text += "|" + items[i];
  if (items.size() > 18) text += "|...";
  fw::PMSG(text);
}

void reportMonthsNotWritten(const std::vector<int>& months) {
  std::vector<std::string> items;
  for (int m : months) items.push_back(monthName(m));
  reportNotWritten(items);
}

}  // namespace su

namespace su {

// Returns true only if the button's action ran; leaving the form another way, or a window that
// does not open, gives false. The button is appended after the caller's elements.
bool runDialog(const std::string& title, int height, int width,
               std::vector<fw::FormElement> elements, int buttonRow, const std::string& caption) {
  fw::WindowRecord r;
  r.height = height;
  r.width = width;
  r.title = title;
  r.frame = true;
  r.shadow = true;
  r.palette = 3;
  if (fw::XPWOPEN(r) < 0) return false;
  fw::CloseCurrentWindow closeIt;
  bool pressed = false;
  fw::FormElement b;
  b.labelRow = buttonRow;
  // Centres the caption without its tilde inside the frame: width 40 and a two-character caption
  // give (40 - 2 - 2) / 2 = 18. A caption too wide for the window starts at column 1.
  b.labelCol = std::max(1, (width - 2 - int(fw::stripTilde(caption).size())) / 2);
  b.label = caption;
  b.kind = fw::ElementKind::Button;
  b.data = fw::GetSet::none();
  b.cargo.action = fw::Action(std::function<plat::Value()>([&pressed] {
    pressed = true;
    return plat::Value(fw::FORM_SAVE_LEAVE);
  }));
  elements.push_back(b);
  auto form = fw::XPNEWGET(std::move(elements));
  fw::XPRUNGET(form);
  return pressed;
}

fw::BrowseColumn monthColumn(int width) {
  fw::BrowseColumn c;
  c.width = width;
  c.heading = S("Месяц"_cp);
  c.get = [](db::WorkArea& a) { return plat::Value(monthName(int(a.get("MONTH").number()))); };
  c.editable = [] { return false; };
  return c;
}

fw::FormElement monthDropDown(int row, int col, const std::string& label, plat::Value& month) {
  fw::FormElement e;
  e.labelRow = row;
  e.labelCol = col;
  e.label = label;
  e.kind = fw::ElementKind::DropDown;
  e.data = fw::GetSet::of(month);
  e.cargo.list.width = 10;
  // Values and texts are filled in pairs, so the same position in both lists means the same month.
  for (int m = 1; m <= 12; ++m) {
    e.cargo.list.values.push_back(plat::Value(m));
    e.cargo.list.texts.push_back(monthName(m));
  }
  return e;
}

fw::FormElement plainField(int row, int col, const std::string& label, plat::Value& value,
                           const std::string& picture) {
  fw::FormElement e;
  e.labelRow = row;
  e.labelCol = col;
  e.label = label;
  e.data = fw::GetSet::of(value);
  e.picture = picture;
  return e;
}

}  // namespace su

namespace su {

// texts must hold at least two entries: the first for true, the second for false.
std::string SAYST(const std::string& field, const std::vector<std::string>& texts,
                  plat::db::WorkArea& a) {
  return a.get(field).logical() ? texts[0] : texts[1];
}

plat::Value EDITST(const std::string& alias, const std::string& field,
                   const std::vector<std::string>& texts, int row, int col) {
  db::WorkArea& a = workspace().at(alias);
  const bool now = a.get(field).logical();
  const int choice = fw::PMENU(row, col,
                               {fw::MenuItem::value(texts[0], 1), fw::MenuItem::value(texts[1], 2)},
                               now ? 1 : 2);
  // No choice, or choosing the present state, returns before any lock is taken: with now true,
  // choice 1 changes nothing. Otherwise the result is the new value, or the old one when the
  // record cannot be locked.
  if (choice == 0 || (choice == 1) == now) return plat::Value(now);
  if (!a.lockRecord(a.shared() ? false : true)) {
    fw::PMSG("Сообщение|Данные захвачены другим пользователем !"_cp);
    return plat::Value(now);
  }
  a.put(field, plat::Value(choice == 1));
  a.flush();
  return plat::Value(choice == 1);
}

}  // namespace su
