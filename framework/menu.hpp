// framework/menu.hpp: pop-up menus and the one-row menu bar.
//
// `PMENU` shows a framed list of items with a shadow and lets the operator choose one: Up/Down
// (wrapping), Home/End, Enter on an enabled item, its hot letter in either keyboard layout (which
// also runs it), Alt plus the hot letter's key (which only moves the bar to it). An item's action
// is a function called by name, a block, a submenu or a number; a number closes the menu and is
// its result, Esc and F10 give 0. Function and block actions run with the menu left open; the
// menu stays as it was when they return. Separators are never current; a disabled item can be
// current (shown in entry 18) but does not run.
//
// `PMENULINE` is the same over one row of items side by side, whose submenus drop down below the
// bar and pass Left/Right on to the neighbouring item.
//
// While a menu waits for a key, the current item's help id is the help context (`menuHelpHooks`).
// In batch mode (msgbox.hpp `noKeyWaits`) no menu waits: it answers 0 at once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/msgbox.hpp"
#include "platform/core/value.hpp"

namespace fw {

// One menu item: caption with "~" before its hot letter, action, enabled flag, help id. An item
// with an empty caption is a separator line.
struct MenuItem {
  enum class Kind { None, Function, Block, Submenu, Number };

  std::string caption;
  Kind kind = Kind::None;
  std::string function;               // Function: its name (an empty name does nothing)
  std::function<void()> block;        // Block
  std::vector<MenuItem> submenu;      // Submenu
  int number = 0;                     // Number: the menu's result
  bool enabled = true;
  plat::Value helpId;

  bool isSeparator() const { return caption.empty(); }

  static MenuItem separator() { return MenuItem{}; }
  static MenuItem call(std::string caption, std::string name, bool enabled = true,
                       plat::Value help = {});
  static MenuItem run(std::string caption, std::function<void()> block, bool enabled = true,
                      plat::Value help = {});
  static MenuItem sub(std::string caption, std::vector<MenuItem> items, bool enabled = true,
                      plat::Value help = {});
  static MenuItem value(std::string caption, int number, bool enabled = true,
                        plat::Value help = {});
};

// A running menu: hot-key table, current item (1-based), leave on Left/Right, position given (both
// row and column), the items.
struct MenuState {
  std::vector<HotKey> hotKeys;
  int current = 1;
  bool leaveLeftRight = false;
  bool positionGiven = false;
  std::vector<MenuItem> items;
};

// The pop-up menu at (row, column) of the screen (an empty one from the position mode `mode`, 0
// the desktop default); item colours from `palette`. → a numeric action's number, or 0 on Esc, F10
// and (when `leaveLeftRight`) on Left and Right. A menu without any item that is not a separator
// gives 0 without opening.
int PMENU(std::optional<int> row, std::optional<int> column, const std::vector<MenuItem>& items,
          int start = 1, int palette = 2, int mode = 0, bool leaveLeftRight = false);

// The one-row menu bar at (row, column), `width` columns wide; `escItem` 0 means the last item;
// `refresh` is evaluated after each function or block action. → the number of a numeric action.
int PMENULINE(int row, int column, int width, const std::vector<MenuItem>& items, int start = 1,
              int escItem = 0, int palette = 2, std::function<void()> refresh = {});

// Help context of the menus: `push` before each key wait with the current item's help id, `pop`
// after it. The help area assigns them; empty slots do nothing.
struct MenuHelpHooks {
  std::function<void(const plat::Value& id)> push;
  std::function<void()> pop;
};
MenuHelpHooks& menuHelpHooks();

}  // namespace fw
