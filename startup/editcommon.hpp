// startup/editcommon.hpp: what the monthly editors share: month names and the month menu, the
// work copies in the operator's temporary directory, the month-by-month write-back of a work copy
// into its shared table, and the report of rows that another workstation held.
//
// The write-back follows the rule of every monthly editor: a month without data deletes its
// stored row (stamped first), a changed row is stamped, an unchanged row is not touched, a month
// with data and no row gets one. A stored row that another workstation holds is skipped and named
// in the message of `reportNotWritten`, so a save never looks complete when it was not. Each
// stored row is compared with the row as it stood when the grid was read: a month another
// workstation changed, added or deleted since is not written over (no lost update), named in the
// message of `reportChangedElsewhere` and read again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/dbf/fields.hpp"
#include "startup/regscreen.hpp"

namespace su {

// Month names: `monthName` of the register screens (regscreen.hpp).
// The month menu: twelve items "~" + month name (help id "Month"), `preselect` current. 0 on Esc.
int monthMenu(int preselect);
// The month before the current one (December for January).
int previousMonth();

// Creates `CPATHTMP` + `name` with `fields`, opens it exclusively under `alias`, indexes it on
// `indexKey` into `CPATHTMP` + `indexName` (when given). An alias already open is closed first.
plat::db::WorkArea& openWorkCopy(const std::string& alias, const std::string& name,
                                 const plat::dbf::Structure& fields, const std::string& indexKey = {},
                                 const std::string& indexName = {});
// Closes the work copy and deletes its files.
void closeWorkCopy(const std::string& alias, const std::string& name,
                   const std::string& indexName = {});

// True when the two values are the same field value (numbers by value, texts exactly).
bool sameFieldValue(const plat::Value& a, const plat::Value& b);

// The write-back of a 12-row work copy (one row per month, same structure as the real table).
struct MonthWriteBack {
  std::string real;  // alias of the shared table
  std::string work;  // alias of the work copy (order 1 on the month)
  int firstData = 4; // first data field (1-based), the same in both; data end before the stamp
  std::string monthField = "MONTH";
  // The order-1 key of the real row of a month.
  std::function<std::string(int month)> key;
  // Whether the work copy's current row holds data.
  std::function<bool(plat::db::WorkArea& work)> hasData;
  // Writes the key fields of a new real row of that month.
  std::function<void(plat::db::WorkArea& real, int month)> fillKey;
  // Reads the month again into the work copy's current row (the stored row, or the grid's
  // defaults when there is none); empty: the month is left as it is.
  std::function<void(plat::db::WorkArea& work, int month)> reload;
};
// Remembers, for the write-back, every month's stored row and grid row as they stand now: call it
// right after the work copy was read. `closeWorkCopy` forgets it.
void rememberMonthsRead(const MonthWriteBack& wb);
// What a write-back left unwritten: months whose stored row another workstation held, and months
// whose stored row another workstation changed, added or deleted since the grid was read (those
// are read again into the work copy).
struct MonthWriteResult {
  std::vector<int> held;
  std::vector<int> changed;
};
// Writes back every month the grid changed since it was read (see `rememberMonthsRead`); a month
// the grid left as it was is neither locked nor written. A month whose stored row is no longer as
// it was read is not written; nor is a new month another workstation appended a moment earlier
// (the row appended first stays). Without a remembered reading the stored rows count as unchanged.
MonthWriteResult writeBackMonths(const MonthWriteBack& wb);
// The messages of a write-back that left months unwritten.
void reportMonthWriteBack(const MonthWriteResult& result);
// True when every data field from `from` to the field before the change stamp is empty or 0.
bool dataFieldsEmpty(plat::db::WorkArea& a, int from);

// After a save that skipped rows held by another workstation: the message naming them.
void reportNotWritten(const std::vector<std::string>& items);
// The same for months.
void reportMonthsNotWritten(const std::vector<int>& months);
// After a save that left rows alone because another workstation changed them since they were
// read: "Сообщение|Не сохранено: данные изменены другим пользователем" and the items.
void reportChangedElsewhere(const std::vector<std::string>& items);

// Locks the current row of `alias` with the retries of `MYLOCK`, keeping the table's other locks.
bool lockKeepingOthers(plat::db::WorkArea& a);

}  // namespace su

#include "framework/browse.hpp"
#include "framework/form.hpp"

namespace su {

// A dialog: a framed window of `height` × `width` titled `title`, centred, running the form of
// `elements` with one button at its end; true when the button was pressed (false on Esc).
bool runDialog(const std::string& title, int height, int width,
               std::vector<fw::FormElement> elements, int buttonRow, const std::string& caption);
// The first column of a monthly grid: "Месяц", the month name of the row's `MONTH`, not editable.
fw::BrowseColumn monthColumn(int width);
// A drop-down of the twelve month names over `month`.
fw::FormElement monthDropDown(int row, int col, const std::string& label, plat::Value& month);
// A plain field over `value` with a picture.
fw::FormElement plainField(int row, int col, const std::string& label, plat::Value& value,
                           const std::string& picture);

}  // namespace su

namespace su {

// A logical field of the current row of `a` by name: `texts[0]` when true, `texts[1]` when false.
std::string SAYST(const std::string& field, const std::vector<std::string>& texts,
                  plat::db::WorkArea& a);
// Edits it in place at (row, col) with a two-choice drop-down, under a record lock ("Сообщение|
// Данные захвачены другим пользователем !" when another workstation holds the row). → the value
// afterwards.
plat::Value EDITST(const std::string& alias, const std::string& field,
                   const std::vector<std::string>& texts, int row, int col);

}  // namespace su
