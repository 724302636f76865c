// framework/menu.cpp: pop-up menus, the menu bar and the running of menu actions.
#include "framework/menu.hpp"

#include <algorithm>

#include "framework/errorhandler.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/colour.hpp"
#include "platform/console/keys.hpp"
#include "platform/core/error.hpp"
#include "platform/expr/expr.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/strtool.hpp"

namespace fw {

namespace con = plat::con;

// The name is stored unchecked; a wrong one shows up only when the item is activated and
// callByName() looks at it.
MenuItem MenuItem::call(std::string caption, std::string name, bool enabled, plat::Value help) {
  MenuItem m;
  m.caption = std::move(caption);
  m.kind = Kind::Function;
  m.function = std::move(name);
  m.enabled = enabled;
  m.helpId = std::move(help);
  return m;
}

// An empty block is accepted: activating the item still swaps the desktop, but nothing is run.
MenuItem MenuItem::run(std::string caption, std::function<void()> block, bool enabled,
                       plat::Value help) {
  MenuItem m;
  m.caption = std::move(caption);
  m.kind = Kind::Block;
  m.block = std::move(block);
  m.enabled = enabled;
  m.helpId = std::move(help);
  return m;
}

// The submenu's items are owned by the item itself. A list with nothing selectable is allowed,
// since runMenu() then returns at once with value 0.
MenuItem MenuItem::sub(std::string caption, std::vector<MenuItem> items, bool enabled,
                       plat::Value help) {
  MenuItem m;
  m.caption = std::move(caption);
  m.kind = Kind::Submenu;
  m.submenu = std::move(items);
  m.enabled = enabled;
  m.helpId = std::move(help);
  return m;
}

// Activating the item ends the menu with this number. 0 is also the answer for leaving without a
// choice, so a 0 inside a submenu only closes that submenu.
MenuItem MenuItem::value(std::string caption, int number, bool enabled, plat::Value help) {
  MenuItem m;
  m.caption = std::move(caption);
  m.kind = Kind::Number;
  m.number = number;
  m.enabled = enabled;
  m.helpId = std::move(help);
  return m;
}

// The hooks are one shared object, built on first use, so they can be filled in before any menu
// has run. Either hook may stay empty; waitKey() tests each before calling it.
MenuHelpHooks& menuHelpHooks() {
  static MenuHelpHooks h;
  return h;
}

namespace {

con::Windows& W() { return con::console().windows(); }

// The menu bar in force: the desktop under it, kept for the actions, and its refresh block.
struct MenuBar {
  // Taken when the bar starts; runAction() puts it back under each outermost action, so the action
  // does not see what was drawn on the desktop later.
  con::Image desktop;
  std::function<void()> refresh;
};
// Points at a local of the running PMENULINE(), so it must be reset before that call returns; null
// when no bar is in force.
MenuBar* gMenuBar = nullptr;
// True while an outermost action runs. Actions started from menus inside it then leave the desktop
// alone.
bool gActionRunning = false;

// The desktop's own cells (what lies under every window).
con::Image desktopCells() {
  // Cells are read through the current window, so window 0 is selected for the copy and the former
  // window selected again afterwards.
  con::Windows& w = W();
  const int cur = w.current();
  w.select(0, false);
  con::Image img;
  img.r1 = 0;
  img.c1 = 0;
  // Both corners are inclusive and cells go row by row: 25 rows of 80 columns give r2 = 24, c2 =
  // 79 and 2000 cells.
  img.r2 = w.rows() - 1;
  img.c2 = w.cols() - 1;
  img.cells.reserve(size_t(w.rows()) * size_t(w.cols()));
  for (int r = 0; r < w.rows(); ++r)
    for (int c = 0; c < w.cols(); ++c) img.cells.push_back(w.cell(r, c));
  w.select(cur, false);
  return img;
}

void restoreDesktop(const con::Image& img) {
  con::Windows& w = W();
  const int cur = w.current();
  w.select(0, false);
  // The desktop's cursor position is read before the cells are put back and set again after, so
  // the restore leaves it where it was.
  const int r = w.cursorRow(), c = w.cursorCol();
  w.restore(img);
  w.setCursor(r, c);
  w.select(cur, false);
}

// A function called by its name, as the program's registered functions are.
void callByName(const std::string& name) {
  const std::string n = plat::alltrim(name);
  // A blank name is no error; the item simply does nothing.
  if (n.empty()) return;
  // The name becomes part of an expression, so only letters, digits and underscores pass. "Foo(1)"
  // fails here as an undefined function instead of being compiled as "Foo(1)()".
  for (char ch : n) {
    // CP866 letters lie above 127 and would be negative in a signed char, hence the cast before
    // classifying.
    const unsigned char u = static_cast<unsigned char>(ch);
    if (!(plat::text::isAlpha(u) || plat::text::isDigit(u) || u == '_')) {
      plat::ErrorInfo e;
      e.genCode = plat::EG_NOFUNC;
      e.subsystem = "BASE";
      e.description = "Undefined function";
      e.operation = n;
      throw plat::Error(e);
    }
  }
  auto compiled = plat::expr::compile(n + "()");
  plat::expr::eval(*compiled, plat::expr::EvalContext{});
}

// A function or block action: run on the desktop with the screen under the menu bar put back,
// then the screen as it was, and the remembered window current again.
void runAction(const MenuItem& item) {
  // The item chosen is a level of its own: its function, or its caption.
  FW_TRACE_NAMED(item.kind == MenuItem::Kind::Function ? plat::alltrim(item.function)
                                                       : plat::alltrim(stripTilde(item.caption)));
  // The menus write to the current window, so the one current now must be selected again at the
  // end, whatever the action selected meanwhile.
  const int remembered = PWCURWIN();
  bool saved = false;
  con::Image screen;
  // Only the outermost action saves and swaps the desktop. A nested one would otherwise save the
  // outer action's screen and wipe it while that action is still working.
  if (!gActionRunning) {
    PWSELECT(0);
    gActionRunning = true;
    saved = true;
    screen = desktopCells();
    if (gMenuBar) restoreDesktop(gMenuBar->desktop);
  }
  // Clears the flag even when the action throws; if it stayed set, later actions would be taken
  // for nested ones and skip the swap. A nested action holds false and leaves the flag to the
  // outer one.
  struct Unmark {
    bool on;
    ~Unmark() {
      if (on) gActionRunning = false;
    }
  } unmark{saved};
  if (item.kind == MenuItem::Kind::Function) callByName(item.function);
  else if (item.block) item.block();
  if (saved) {
    PWSELECT(0);
    // The flag goes down before refresh runs, and refresh comes after the restore so that what it
    // draws is not overwritten by the saved screen.
    gActionRunning = false;
    restoreDesktop(screen);
    if (gMenuBar && gMenuBar->refresh) gMenuBar->refresh();
  }
  PWSELECT(remembered);
}

// Gives the item's help context to the hooks for the length of the wait only. The key is fetched
// before the guard pops, and the pop also happens if the wait throws, so the stack stays balanced.
// An action started afterwards runs without the item's context.
int waitKey(const MenuItem& item) {
  MenuHelpHooks& h = menuHelpHooks();
  if (h.push) h.push(item.helpId);
  struct Pop {
    ~Pop() {
      if (menuHelpHooks().pop) menuHelpHooks().pop();
    }
  } pop;
  return con::console().keyboard().inkey(0);
}

// Both menus check this first: stepTo() needs at least one non-separator to give a usable
// position.
bool anySelectable(const std::vector<MenuItem>& items) {
  return std::any_of(items.begin(), items.end(), [](const MenuItem& m) { return !m.isSeparator(); });
}

// From item i (1-based), the next item in direction dir (wrapping) that is no separator; with
// `include` the item i itself counts.
int stepTo(const std::vector<MenuItem>& items, int i, int dir, bool include) {
  const int n = int(items.size());
  if (!include) i += dir;
  for (int k = 0; k < n; ++k) {
    // Wraps any position into 1..n, also from below: with n = 5, stepping back from 1 gives i = 0,
    // then (-1 % 5 + 5) % 5 + 1 = 5.
    i = ((i - 1) % n + n) % n + 1;
    if (!items[size_t(i - 1)].isSeparator()) return i;
    i += dir;
  }
  // Reached only when the list is empty or all separators.
  return 1;
}

// Keeps the order and the separators, so a 0-based index found among the hot keys is the item's
// position minus 1.
std::vector<std::string> captionsOf(const std::vector<MenuItem>& items) {
  std::vector<std::string> c;
  for (const auto& m : items) c.push_back(m.caption);
  return c;
}

struct MenuResult {
  int value = 0;
  // With value 0 it tells how the menu was left; PMENULINE() uses it to go on to the neighbouring
  // submenu. It stays 0 when no menu was opened.
  int key = 0;  // the key that ended the menu
};

MenuResult runMenu(std::optional<int> row, std::optional<int> column,
                   const std::vector<MenuItem>& items, int start, int palette, int mode,
                   bool leaveLeftRight) {
  if (noKeyWaits() || !anySelectable(items)) return {};
  if (palette <= 0) palette = 2;
  MenuState st;
  st.items = items;
  st.hotKeys = hotKeysOf(captionsOf(items));
  st.leaveLeftRight = leaveLeftRight;
  // True only for a menu given both row and column. Submenus opened from here get no column, so
  // deeper levels do not choose the desktop mode again.
  st.positionGiven = row.has_value() && column.has_value();
  const int count = int(items.size());

  int longest = 0;
  bool anySub = false;
  for (const auto& m : items) {
    // The raw caption is measured, tilde included, so the width can exceed the visible text by the
    // tilde.
    longest = std::max(longest, int(m.caption.size()));
    anySub = anySub || m.kind == MenuItem::Kind::Submenu;
  }
  // One blank on the left, one column on the right, and another when some item has a submenu
  // arrow. A longest caption of 5 without submenus gives w = 7 and a framed window 9 wide.
  const int w = longest + 1 + (anySub ? 2 : 1);

  WindowRecord rec;
  rec.palette = 2;
  rec.height = count + 2;
  rec.width = w + 2;
  rec.top = row;
  rec.left = column;
  rec.alwaysActive = true;
  rec.dimPrevious = false;
  rec.frame = true;
  rec.shadow = true;
  rec.mode = (mode >= 1 && mode <= 5) ? mode : 0;
  const int win = XPWOPEN(rec);
  if (win < 0) return {};
  con::Windows& cw = W();

  auto attr = [&](int e) { return paletteAttr(palette, e); };
  auto draw = [&](int i, bool current) {
    const MenuItem& m = st.items[size_t(i - 1)];
    if (m.isSeparator()) {
      cw.write(i - 1, 0, plat::replicate("\xC4", w), attr(2));
      return;
    }
    const std::string text = stripTilde(m.caption);
    // The text is padded to w - 1 so that the last column is free for the arrow (CP866 0x10) or a
    // blank.
    const std::string line =
        plat::padr(" " + text, w - 1) + (m.kind == MenuItem::Kind::Submenu ? "\x10" : " ");
    if (current) {
      cw.write(i - 1, 0, line, attr(m.enabled ? 17 : 18));
      return;
    }
    cw.write(i - 1, 0, line, attr(m.enabled ? 2 : 10));
    // The hot letter is painted over the finished line, one column further right because of the
    // leading blank: index 2 lands in column 3. The current item returned earlier and shows none.
    const int hot = hotIndex(m.caption);
    if (hot >= 0 && hot + 1 < w) cw.write(i - 1, 1 + hot, text.substr(size_t(hot), 1), attr(19));
  };
  auto moveTo = [&](int i) {
    if (i == st.current) return;
    con::UpdateGuard g(cw.screen());
    draw(st.current, false);
    st.current = i;
    draw(i, true);
  };

  // An out-of-range start is clamped, and a separator there passes the selection to the next real
  // item: with 5 items, start 9 becomes 5, and if 5 is a separator the search wraps to 1.
  st.current = stepTo(st.items, std::clamp(start, 1, count), 1, true);
  {
    con::UpdateGuard g(cw.screen());
    for (int i = 1; i <= count; ++i) draw(i, i == st.current);
  }

  auto close = [&](int value, int key) {
    XPWCLOSE();
    return MenuResult{value, key};
  };

  for (;;) {
    const int key = waitKey(st.items[size_t(st.current - 1)]);
    int activate = 0;
    switch (key) {
      case con::K_ESC:
      case con::K_F10:
        return close(0, key);
      case con::K_LEFT:
      case con::K_RIGHT:
        // Under the bar these keys end the menu and are handed back; elsewhere they move like Up
        // and Down.
        if (st.leaveLeftRight) return close(0, key);
        moveTo(stepTo(st.items, st.current, key == con::K_LEFT ? -1 : 1, false));
        continue;
      case con::K_DOWN:
        moveTo(stepTo(st.items, st.current, 1, false));
        continue;
      case con::K_UP:
        moveTo(stepTo(st.items, st.current, -1, false));
        continue;
      case con::K_PGUP:
      case con::K_HOME:
        moveTo(stepTo(st.items, 1, 1, true));
        continue;
      case con::K_PGDN:
      case con::K_END:
        moveTo(stepTo(st.items, count, -1, true));
        continue;
      case con::K_ENTER:
        activate = st.current;
        break;
      default: {
        bool alt = false;
        // Gives a 0-based index, negative for a key that belongs to no item; the third item comes
        // back as 2 and is selected as 3.
        const int i = findHotKey(st.hotKeys, key, &alt);
        if (i < 0) continue;
        moveTo(i + 1);
        // With alt set the key only moves the selection; otherwise it also activates the item.
        if (alt) continue;
        activate = i + 1;
        break;
      }
    }
    const MenuItem& item = st.items[size_t(activate - 1)];
    // A disabled item can be selected, so its help is reachable, but activating it does nothing.
    if (!item.enabled) continue;
    switch (item.kind) {
      case MenuItem::Kind::None:
        break;
      case MenuItem::Kind::Function:
      case MenuItem::Kind::Block:
        // The menu stays open after an action and waits for the next key.
        runAction(item);
        break;
      case MenuItem::Kind::Number:
        return close(item.number, key);
      case MenuItem::Kind::Submenu: {
        const con::Rect r = cw.rect(win);
        if (st.positionGiven) {
          const int m = PWDSKTOP();
          // The desktop mode is switched within the pairs 1/2 and 3/4 by where this menu stands;
          // other modes stay. With 80 columns the limit is 0.6 * 79 = 47.4, so a left edge of 48
          // selects 2 or 4.
          if (r.left > 0.6 * (PNCOLS - 1)) {
            if (m == 1) PWDSKTOP(2);
            else if (m == 3) PWDSKTOP(4);
          } else {
            if (m == 2) PWDSKTOP(1);
            else if (m == 4) PWDSKTOP(3);
          }
        }
        const MenuResult sub =
            runMenu(r.top + activate + 1, std::nullopt, item.submenu, 1, 2, 0, false);
        // A number chosen at any depth closes every level on its way up. With 0 only the submenu
        // is gone and this menu goes on.
        if (sub.value != 0) return close(sub.value, sub.key);
        break;
      }
    }
  }
}

}  // namespace

int PMENU(std::optional<int> row, std::optional<int> column, const std::vector<MenuItem>& items,
          int start, int palette, int mode, bool leaveLeftRight) {
  FW_TRACE();
  return runMenu(row, column, items, start, palette, mode, leaveLeftRight).value;
}

int PMENULINE(int row, int column, int width, const std::vector<MenuItem>& items, int start,
              int escItem, int palette, std::function<void()> refresh) {
  FW_TRACE();
  if (noKeyWaits() || !anySelectable(items)) return 0;
  if (palette <= 0) palette = 2;
  const int count = int(items.size());
  // An escItem outside 1..count means the last item.
  const int esc = (escItem >= 1 && escItem <= count) ? escItem : count;
  const std::vector<HotKey> hot = hotKeysOf(captionsOf(items));

  // The bar keeps the desktop under it for the actions; an outer bar comes back afterwards.
  MenuBar bar{desktopCells(), std::move(refresh)};
  MenuBar* outer = gMenuBar;
  gMenuBar = &bar;
  // Puts the outer bar back on every way out, including a window that did not open or an
  // exception, before the local bar is destroyed.
  struct Restore {
    MenuBar* outer;
    ~Restore() { gMenuBar = outer; }
  } restoreBar{outer};

  WindowRecord rec;
  rec.palette = palette;
  rec.height = 1;
  rec.width = width;
  rec.top = row;
  rec.left = column;
  rec.alwaysActive = true;
  rec.frame = false;
  rec.shadow = false;
  const int win = XPWOPEN(rec);
  if (win < 0) return 0;
  con::Windows& cw = W();

  std::vector<int> at(size_t(count) + 1, 0);
  // Each caption takes its visible length plus a blank on both sides: "File" and "Edit" start at 0
  // and 6. Separators are not drawn but still take up their columns.
  for (int i = 1; i < count; ++i)
    at[size_t(i)] = at[size_t(i - 1)] + int(stripTilde(items[size_t(i - 1)].caption).size()) + 2;
  auto attr = [&](int e) { return paletteAttr(palette, e); };
  auto draw = [&](int i, bool current) {
    const MenuItem& m = items[size_t(i - 1)];
    if (m.isSeparator()) return;
    const std::string text = stripTilde(m.caption);
    const int col = at[size_t(i - 1)];
    if (current) {
      cw.write(0, col, " " + text + " ", attr(m.enabled ? 17 : 18));
      return;
    }
    cw.write(0, col, " " + text + " ", attr(m.enabled ? 2 : 10));
    const int h = hotIndex(m.caption);
    if (h >= 0) cw.write(0, col + 1 + h, text.substr(size_t(h), 1), attr(19));
  };
  int current = stepTo(items, std::clamp(start, 1, count), 1, true);
  auto moveTo = [&](int i) {
    if (i == current) return;
    con::UpdateGuard g(cw.screen());
    draw(current, false);
    current = i;
    draw(i, true);
  };
  {
    con::UpdateGuard g(cw.screen());
    for (int i = 1; i <= count; ++i) draw(i, i == current);
  }
  // The bar's window is closed only here, and only an activated number gets here; actions and left
  // submenus return to the key loop.
  auto finish = [&](int value) {
    XPWCLOSE();
    return value;
  };

  for (;;) {
    const int key = waitKey(items[size_t(current - 1)]);
    int activate = 0;
    switch (key) {
      case con::K_LEFT:
        moveTo(stepTo(items, current, -1, false));
        continue;
      case con::K_RIGHT:
        moveTo(stepTo(items, current, 1, false));
        continue;
      case con::K_HOME:
      case con::K_PGUP:
        moveTo(stepTo(items, 1, 1, true));
        continue;
      case con::K_END:
      case con::K_PGDN:
        moveTo(stepTo(items, count, -1, true));
        continue;
      case con::K_ESC:
        // The first Esc only moves to the escape item; a second one, with that item already
        // current, activates it. F10 does both at once.
        if (current != esc) {
          moveTo(esc);
          continue;
        }
        activate = esc;
        break;
      case con::K_F10:
        moveTo(esc);
        activate = esc;
        break;
      case con::K_ENTER:
      case con::K_DOWN:
        activate = current;
        break;
      default: {
        bool alt = false;
        const int i = findHotKey(hot, key, &alt);
        if (i < 0) continue;
        moveTo(i + 1);
        if (alt) continue;
        activate = i + 1;
        break;
      }
    }
    // Activation; a submenu that is left by Left or Right opens its neighbour's.
    for (;;) {
      // Every path to this point has made the activated item current, so the neighbour computed
      // from current below is the neighbour of the submenu just left.
      const MenuItem& item = items[size_t(activate - 1)];
      if (!item.enabled || item.isSeparator()) break;
      if (item.kind == MenuItem::Kind::Number) return finish(item.number);
      if (item.kind == MenuItem::Kind::Function || item.kind == MenuItem::Kind::Block) {
        runAction(item);
        break;
      }
      if (item.kind != MenuItem::Kind::Submenu) break;
      const con::Rect r = cw.rect(win);
      // The submenu opens one row below the bar, at the column where its caption starts.
      const MenuResult sub = runMenu(r.top + 1, r.left + at[size_t(activate - 1)], item.submenu, 1,
                                     palette, 0, true);
      if (sub.value != 0) return finish(sub.value);
      if (sub.key != con::K_LEFT && sub.key != con::K_RIGHT) break;
      // Leaving item 1's submenu with Right selects item 2 and goes round again: an enabled
      // submenu there opens without another key, while any other kind is only selected and waits
      // for Enter.
      moveTo(stepTo(items, current, sub.key == con::K_LEFT ? -1 : 1, false));
      activate = current;
      if (items[size_t(current - 1)].kind != MenuItem::Kind::Submenu) break;
    }
  }
}

}  // namespace fw
