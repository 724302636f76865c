// framework/window.hpp: the window manager: numbered overlapping windows with their decorations.
//
// Every screen of the program is a stack of text windows over the desktop (window 0). This module
// keeps the table of open windows (one WindowRecord per window number, as the console's window
// facility assigns them), the window stack whose top is the current window, and each window's
// decorations: frame, title, footer, vertical and horizontal scroll bars and user-drawn
// decorations. A window that loses the focus may be redrawn in its inactive colours (the single
// frame `PCBOXKILLED`, entries 9, 11, 12, 13, 14 of its palette); when it becomes current again its
// cursor, colour and status line come back.
//
// Promises:
//   - `XPWOPEN` places a window by its record (or by the position mode) and never draws outside
//     the board: a window that would stick out is moved inside it by the console facility, and
//     the record's `top`/`left` are the position it really got. −1 means the console refused it.
//   - Only the current window can be closed; `XPWCLOSE` gives the focus to the nearest window
//     below it on the stack that is still open, skipping desktop entries pushed in between.
//   - Selecting a window (`PWSELECT`) changes the output target without raising it, so writing into
//     a lower window never damages the windows above it.
//   - The table owns a copy of the record given to `XPWOPEN`; `PWRECORD` gives access to it while
//     the window is open (a caller's record can go out of scope safely).
//   - Operations on decorations, margins and palettes do nothing with the desktop current
//     (`PWGETPALETTE` answers 4 there).
//
// Coordinates of the drawing functions (`PSCROLL`, `PSETSCROLL`) are those of the current window:
// relative to its inner area, inside its margins.
//
// State lives for the whole run; `PWINIT` puts it back to the start (no window, default mode 1).
// Not thread-safe: the program has one thread.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.hpp"
#include "platform/core/value.hpp"

namespace fw {

// A scroll bar in the coordinates of the window it is drawn in.
struct ScrollBar {
  int startRow = 0;
  int startCol = 0;
  int endRow = 0;
  int endCol = 0;
  // Arrows, track, inactive arrows, inactive track: entries 6, 5, 14, 13 of its palette.
  std::array<std::string, 4> colours;
  int total = 1;
  bool vertical = true;
};

// The block of a user decoration: (inactive, its five values, first-draw flag, its state). The
// state is the decoration's own value, kept between draws: the block reads it and may assign it.
using DecorationBlock = std::function<void(bool inactive, std::array<plat::Value, 5>& values,
                                           bool firstDraw, plat::Value& state)>;

// One decoration of a window. Which members count depends on its number: 1 frame (none),
// 2 title {offset, text, align}, 3 footer {text, align}, 4 vertical and 5 horizontal scroll bar
// {bar, position, total}, 6 and more user decorations {block, values, firstDraw, state}.
struct Decoration {
  bool on = false;
  int offset = 0;          // title: 1 inside a frame when the display class is not 1
  std::string text;        // title and footer, already padded to their width
  std::string align = "C";
  ScrollBar bar;
  int position = 1;
  int total = 1;
  DecorationBlock block;
  std::array<plat::Value, 5> values;
  bool firstDraw = true;
  plat::Value state;
};

// The description of a window given to `XPWOPEN` (16 slots), and the open window's state.
//
// Slots 1-5, 12, 13, 15 and 16 keep their meaning while the window is open; slots 6 to 14 are
// reused for the state, which here has members of its own (`cursorRow` ... `inactive`).
struct WindowRecord {
  int palette = 0;             // 1: palette number; 0 (empty) gives 4
  int height = 0;              // 2: rows, frame included
  int width = 0;               // 3: columns, frame included
  bool alwaysActive = false;   // 4: drawn in active colours even when not current
  bool dimPrevious = false;    // 5: draw the previous current window inactive on open / select
  std::string title;           // 6: empty: no title
  std::string titleAlign;      // 7: "C", "L" (padded left) or "R" (padded right); empty "C"
  std::string footer;          // 8: empty: no footer
  std::string footerAlign;     // 9
  std::optional<int> top;      // 10: empty: from the position mode
  std::optional<int> left;     // 11
  bool frame = false;          // 12
  bool shadow = false;         // 13
  int mode = 0;                // 14: position mode 1..5; 0 (empty) the desktop default
  bool needsRedraw = true;     // 15
  std::vector<Decoration> decorations = std::vector<Decoration>(5);  // 16, at least five

  // State of the open window (slots 6-14 after opening).
  int cursorRow = 0;                 // 6: cursor to restore
  int cursorCol = 0;                 // 7
  std::string colorSpec;             // 8: colour to restore
  plat::con::Image statusImage;      // 9: status line to restore
  plat::con::Margins margins;        // 10-13: the stored inner margins
  bool inactive = false;             // 14: true while drawn inactive
};

// Puts the window manager back to its start: empty table, stack {0}, desktop cursor 0,0 in "W/N",
// default position mode 1, all-inactive false. Does not touch the console.
void PWINIT();

// Opens a window; → its number, or −1 when the console cannot open it.
int XPWOPEN(const WindowRecord& record);
// Closes the current window; → the window current afterwards (0 = desktop). Does nothing and
// returns 0 when the desktop is current.
int XPWCLOSE();
// Closes the current window when the scope ends: the guard of a window opened just before it.
struct CloseCurrentWindow {
  CloseCurrentWindow() = default;
  CloseCurrentWindow(const CloseCurrentWindow&) = delete;
  CloseCurrentWindow& operator=(const CloseCurrentWindow&) = delete;
  ~CloseCurrentWindow() { XPWCLOSE(); }
};
// Makes window n (0 = desktop) current; `keep` true leaves the previous window drawn active even
// when n asks for it to be dimmed. → the previously current window. An unknown or closed number
// changes nothing.
int PWSELECT(int n, bool keep = false);
int PWSELECT();  // only the current window number
int PWCURWIN();
// The record of open window n (the current one by default); nullptr when n is not open.
WindowRecord* PWRECORD(int n = -1);

// Adds a decoration to the current window; → its number (see Decoration). Kinds: 1 frame (returns
// 0, no redraw), 2 title (p1 text, p2 alignment), 3 footer (same), 4 vertical scroll bar (p1 rows
// free above, p2 below, p3 position, p4 total), 5 horizontal scroll bar (p1 columns free at the
// left, p2 at the right, p3, p4). Empty (nil) values take their defaults ("", "C", 0, 0, 1, 1).
// An unknown kind, or no window open, gives 0.
int PWOBJECT(int kind, const plat::Value& p1 = {}, const plat::Value& p2 = {},
             const plat::Value& p3 = {}, const plat::Value& p4 = {}, const plat::Value& p5 = {});
// A user decoration with five values.
int PWOBJECT(DecorationBlock block, const plat::Value& p1 = {}, const plat::Value& p2 = {},
             const plat::Value& p3 = {}, const plat::Value& p4 = {}, const plat::Value& p5 = {});
// Changes decoration n of the current window and redraws it: title or footer a = text, b =
// alignment (kept when nil); scroll bars a = position, b = total (kept when nil); user decoration:
// a..e replace its values and clear its first-draw flag.
void PWSETOBJECT(int n, const plat::Value& a = {}, const plat::Value& b = {},
                 const plat::Value& c = {}, const plat::Value& d = {}, const plat::Value& e = {});
// Redraws the current window's decorations when its inactive state changes or it needs a redraw;
// no argument keeps the present state.
void PWDISPLAY(std::optional<bool> inactive = std::nullopt);

// Margins of the current window.
void PWFORMAT(int top, int left, int bottom, int right);      // set and apply
void PWSOFTFORMAT(int top, int left, int bottom, int right);  // raise to at least, and apply
void PWOBJFORMAT(int top, int left, int bottom, int right);   // raise the stored ones only
void PWPROTECT(bool on);  // apply the stored margins, or remove them (cursor to the corner)

// Palette of the current window (4 on the desktop) and its colours.
int PWGETPALETTE();
std::string PWGETCOLOR(const std::vector<int>& entries);
std::string PWGETONECOLOR(int entry);

// Default position mode: a mode 1..5 becomes the default; → the previous one.
int PWDSKTOP(int mode);
int PWDSKTOP();
// All-inactive flag; → the previous value.
bool PWALLKILLE(bool flag);

// A scroll bar at (row, column) of the current window, `length` cells long, in the colours of
// `palette` (0: the current window's); drawn at once when `draw`.
ScrollBar PSCROLL(int row, int column, int length, bool vertical, int position, int total = 1,
                  bool draw = true, int palette = 0);
// Draws the bar at `position`; a given total replaces the stored one, and a position above the
// total raises the total to it (the thumb then stands on the last track cell).
void PSETSCROLL(ScrollBar& bar, int position, std::optional<int> total = std::nullopt,
                bool inactive = false);

// A screen rectangle in absolute coordinates, saved and put back through the desktop; the current
// window stays current.
plat::con::Image PWSAVESCR(int top, int left, int bottom, int right);
void PWRESTSCR(const plat::con::Image& image);

}  // namespace fw
