// reports/svodout.cpp: the numbered report files, the menu of groupings and the progress window of
// the summary forms.
#include "reports/svodout.hpp"

#include "framework/menu.hpp"
#include "framework/viewer.hpp"
#include "framework/window.hpp"
#include "platform/console/colour.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/text/literal.hpp"
#include "startup/globals.hpp"

namespace rp {

using namespace plat::text::literals;

namespace {
// Outlives the call that filled it, so lastOfferedItems still has the list after the files are
// deleted; each offerTables call clears it first.
std::vector<std::string>& offered() {
  static std::vector<std::string> items;
  return items;
}
// Innermost live progress window, or null. Nested windows form a stack through outer_.
ProgressWindow*& live() {
  static ProgressWindow* w = nullptr;
  return w;
}
}  // namespace

std::string svodReportFile() { return su::CPATHTMP + "SVOD.TXT"; }

std::string svodTableFile(int k, const std::string& ext) {
  return su::CPATHTMP + "SVOD" + std::to_string(k) + ext;
}

// outer_ must take the old pointer before live() is overwritten, and live() must be set before
// progressTick, which draws only through it.
ProgressWindow::ProgressWindow() {
  fw::WindowRecord r;
  r.height = 4;
  r.width = 25;
  r.frame = true;
  r.shadow = true;
  r.mode = 5;
  r.title = std::string("Формирование отчета"_cp);
  window_ = fw::XPWOPEN(r);
  open_ = window_ >= 0;
  outer_ = live();
  live() = this;
  progressTick();
}

// Restores the outer window even when this one failed to open, since the constructor registers it
// either way.
ProgressWindow::~ProgressWindow() {
  live() = outer_;
  if (open_) fw::XPWCLOSE();
}

// Skips drawing while another window is current, so the time is not written into a window opened
// on top.
void progressTick() {
  ProgressWindow* w = live();
  if (!w || !w->open_ || fw::PWCURWIN() != w->window_) return;
  plat::con::console().windows().write(1, 7, plat::clock().timeText());
}

void progressClock() {
  ProgressWindow* w = live();
  if (!w || !w->open_ || fw::PWCURWIN() != w->window_) return;
  auto& win = plat::con::console().windows();
  win.write(win.cursorRow() + 2, win.cursorCol() + 8, plat::clock().timeText(), plat::con::parseColor("W+/B*"));
}

const std::vector<std::string>& lastOfferedItems() { return offered(); }

void offerTables(const std::vector<SvodTable>& tables, int form, const std::string& viewTitle) {
  offered().clear();
  // Runs on every way out, including the early return for no tables and an exception from the
  // viewer.
  struct Clean {
    ~Clean() { fw::PDELFILEOUT(svodReportFile()); }
  } clean;
  if (tables.empty()) return;
  for (const SvodTable& t : tables) offered().push_back(t.item);
  auto view = [form](const SvodTable& t, const std::string& title) {
    fw::VIEWDOC(title, su::CPATHTMP + t.fileName, {}, fw::setprnBlock(), form, t.report);
  };
  // Every file is there before the menu, also when the operator opens none of them.
  const bool batch = fw::batchMode();
  // The first pass goes through the viewer in batch mode; the caller's setting comes back on both
  // the normal and the throwing path, before anything is shown.
  fw::setBatchMode(true);
  try {
    for (const SvodTable& t : tables) view(t, t.item);
  } catch (...) {
    fw::setBatchMode(batch);
    throw;
  }
  fw::setBatchMode(batch);
  if (tables.size() == 1) {
    view(tables.front(), viewTitle.empty() ? tables.front().item : viewTitle);
    return;
  }
  std::vector<fw::MenuItem> items;
  // The references stay valid because view and tables both outlive the items in this scope.
  for (const SvodTable& t : tables)
    items.push_back(fw::MenuItem::run(t.item, [&view, &t] { view(t, t.item); }));
  fw::PMENU(std::nullopt, std::nullopt, items, 1, 2, 5);
}

}  // namespace rp
