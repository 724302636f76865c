// reports/svodout.hpp: the output of the summary forms: numbered report files in the temporary
// directory, the menu of groupings that opens each in the viewer, the window "Формирование
// отчета" and the clean-up of the files afterwards.
//
// Promises:
//   - table k of a form lives in the temporary directory as "SVOD" + k + the extension (".TXT",
//     or ".ILL" for the patients' territory groupings); every one is written before the menu;
//   - one table opens the viewer at once, several are offered in a menu (position mode 5) whose
//     items open the viewer on their file; afterwards every file of the report is deleted;
//   - the window is closed on every way out.
#pragma once

#include <string>
#include <vector>

#include "framework/report.hpp"

namespace rp {

// One laid-out table of a summary form.
struct SvodTable {
  std::string item;       // the menu item text
  std::string fileName;   // "SVOD1.TXT": the name inside the temporary directory
  fw::ReportRecord report;
};

// The report file of the summary forms ("SVOD.TXT" of the temporary directory).
std::string svodReportFile();
// The DOS path of table `k` with `ext` (".TXT" or ".ILL").
std::string svodTableFile(int k, const std::string& ext = ".TXT");

// The window "Формирование отчета" for the time its guard lives. The time of day comes from
// plat::clock(), so that a test sets it.
class ProgressWindow {
 public:
  ProgressWindow();
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

 private:
  bool open_ = false;
  int window_ = -1;
  ProgressWindow* outer_ = nullptr;
  friend void progressTick();
  friend void progressClock();
};

// The time of day at row 1, column 7 of the live progress window (the row printers call it after
// each group); nothing without one.
void progressTick();
// The clock shown while a list is sorted: two rows below and eight columns right of the cursor,
// in "W+/B*"; nothing without a live progress window.
void progressClock();

// Writes each table to its file, then offers them: one at once in the viewer, several in a
// menu; `form` is the viewer's print-settings form; `viewTitle` the viewer's title when one table
// opens at once (the item text when empty). The report files are deleted at the end.
void offerTables(const std::vector<SvodTable>& tables, int form, const std::string& viewTitle = "");

// What `offerTables` last offered (the tests read it): the items in order.
const std::vector<std::string>& lastOfferedItems();

}  // namespace rp
