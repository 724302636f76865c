// startup/editcommon.cpp: month names and menu, work copies, the month-by-month write-back and
// the message on rows held by another workstation.
#include "startup/editcommon.hpp"

#include <ctime>

#include "framework/browse.hpp"
#include "framework/menu.hpp"
#include "framework/window.hpp"
#include "framework/msgbox.hpp"
#include "platform/core/clock.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "startup/access.hpp"
#include "startup/globals.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;
using S = std::string;

int monthMenu(int preselect) {
  std::vector<fw::MenuItem> items;
  for (int m = 1; m <= 12; ++m)
    items.push_back(fw::MenuItem::value("~" + monthName(m), m, true, plat::Value("Month")));
  return fw::PMENU(std::nullopt, std::nullopt, items, preselect >= 1 && preselect <= 12 ? preselect : 1);
}

int previousMonth() {
  const int m = plat::clock().today().month();
  return m == 1 ? 12 : m - 1;
}

db::WorkArea& openWorkCopy(const std::string& alias, const std::string& name,
                           const plat::dbf::Structure& fields, const std::string& indexKey,
                           const std::string& indexName) {
  db::Workspace& ws = workspace();
  ws.close(alias);
  plat::fs::makeDirs(CPATHTMP);
  db::Workspace::createTable(CPATHTMP + name, fields);
  if (!ws.use(alias, CPATHTMP + name, db::OpenMode::Exclusive))
    throw plat::Error(plat::ErrorInfo{plat::EG_OPEN, 0, "WORKCOPY", 0, S("Open error"), name, {}});
  db::WorkArea& a = ws.at(alias);
  if (!indexKey.empty()) a.createIndex(indexKey, CPATHTMP + indexName + ".NTX");
  return a;
}

void closeWorkCopy(const std::string& alias, const std::string& name, const std::string& indexName) {
  workspace().close(alias);
  plat::fs::removeFile(CPATHTMP + name + ".DBF");
  if (!indexName.empty()) plat::fs::removeFile(CPATHTMP + indexName + ".NTX");
}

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
        return a.eof() ? RetryOutcome::Failed : RetryOutcome::Busy;
      },
      S("Внимание!|Невозможно блокировать запись.|Повторить попытку блокирования ?"_cp));
}

std::vector<int> writeBackMonths(const MonthWriteBack& wb) {
  db::Workspace& ws = workspace();
  db::WorkArea& real = ws.at(wb.real);
  db::WorkArea& work = ws.at(wb.work);
  db::PositionGuard keepReal(real);
  db::PositionGuard keepWork(work);
  real.setOrder(1);
  const int last = real.fieldCount() - 3;
  std::vector<int> skipped;
  for (work.goTop(); !work.eof(); work.skip(1)) {
    const int month = int(work.get(wb.monthField).number());
    const bool data = wb.hasData(work);
    if (real.seekKey(wb.key(month))) {
      if (!MYLOCK(wb.real, "r")) {
        skipped.push_back(month);
        continue;
      }
      if (data) {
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
    } else if (data) {
      if (!ADDREC(wb.real)) {
        skipped.push_back(month);
        continue;
      }
      wb.fillKey(real, month);
      for (int i = wb.firstData; i <= last; ++i) real.put(i, work.get(real.fieldName(i)));
      PEDITZAP(wb.real);
      real.unlock();
    }
  }
  real.commit();
  return skipped;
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
