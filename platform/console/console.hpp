// platform/console/console.hpp: the screen and keyboard under every window of the program.
//
// The console is a fixed grid of cells (PNROWS x PNCOLS, 25 x 80 by default), each a CP866 byte and
// a DOS attribute byte (colour.hpp), plus the keyboard as integer key codes (keys.hpp), tones and
// plain console lines. One `Console` is current for the whole program (`console()`); a backend
// provides it:
//   - the ncursesw backend (curses.hpp, library plat_console_curses) for operators at a terminal;
//   - `HeadlessConsole` (headless.hpp) for tests: scripted keys, a fake clock, a screen dump;
//   - `LineConsole` (line.hpp) for batch runs: no terminal, lines to stdout, no key waits.
//
// Layers, bottom to top:
//   Screen    absolute cells, cursor, nested output batching (flush when the outermost batch ends);
//   Windows   the numbered window facility: windows 1..255 over the desktop (window 0), each with
//             its own cell buffer, shadow, margins, cursor and colour; the screen is re-composed
//             in z-order from those buffers, so writing into a window under another one never
//             damages the window above, and closing a window needs no saved image;
//   Keyboard  a type-ahead queue over the backend's input, waits with timeout, the hot-key table
//             (SET KEY) consulted in every wait;
//   Sound     tones.
// Time (timeouts, tone durations) comes from plat::clock(); tests install a FakeClock.
//
// Nothing here is thread-safe: the program has one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/colour.hpp"
#include "platform/console/keys.hpp"

namespace plat::con {

// One screen cell: a CP866 byte and its attribute (background << 4 | foreground).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = kDefaultAttr;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape { Hidden, Normal, Insert };

// A rectangle of cells, corners inclusive, in absolute screen coordinates. An image taken by
// `Windows::save` remembers where it came from; `restore` puts it back there.
struct Image {
  int r1 = 0, c1 = 0, r2 = -1, c2 = -1;
  std::vector<Cell> cells;  // row by row
  int height() const { return r2 - r1 + 1; }
  int width() const { return c2 - c1 + 1; }
  bool empty() const { return cells.empty(); }
  const Cell& at(int r, int c) const { return cells[size_t((r - r1) * width() + (c - c1))]; }
  // Character and attribute pairs, row by row (the screen-string form of SAVESCREEN).
  std::string bytes() const;
  // The image of a screen string of char,attr pairs; missing cells are blank W/N.
  static Image fromBytes(int r1, int c1, int r2, int c2, std::string_view bytes);
};

// Absolute cells of the physical screen, 0-based. Out-of-range parts of a write are clipped.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual int rows() const = 0;
  virtual int cols() const = 0;
  virtual void put(int r, int c, std::string_view cp866, uint8_t attr) = 0;
  virtual void putCells(int r, int c, const Cell* cells, int n) = 0;
  virtual void fill(int r1, int c1, int r2, int c2, uint8_t ch, uint8_t attr) = 0;
  virtual Cell at(int r, int c) const = 0;
  virtual void cursor(int r, int c, CursorShape shape) = 0;
  virtual int cursorRow() const = 0;
  virtual int cursorCol() const = 0;
  virtual CursorShape cursorShape() const = 0;
  // Nested output batching (DISPBEGIN/DISPEND): output reaches the terminal when the outermost
  // batch ends. Outside any batch every change is shown at once.
  virtual void beginUpdate() = 0;
  virtual void endUpdate() = 0;
  virtual int updateDepth() const = 0;
  // Shows the whole screen again (after the terminal was resized or disturbed).
  virtual void refresh() = 0;
};

// A screen held in memory; backends derive from it and show the cells in `present`.
class MemoryScreen : public Screen {
 public:
  MemoryScreen(int rows, int cols);
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  void put(int r, int c, std::string_view cp866, uint8_t attr) override;
  void putCells(int r, int c, const Cell* cells, int n) override;
  void fill(int r1, int c1, int r2, int c2, uint8_t ch, uint8_t attr) override;
  Cell at(int r, int c) const override;
  void cursor(int r, int c, CursorShape shape) override;
  int cursorRow() const override { return curRow_; }
  int cursorCol() const override { return curCol_; }
  CursorShape cursorShape() const override { return shape_; }
  void beginUpdate() override;
  void endUpdate() override;
  int updateDepth() const override { return depth_; }
  void refresh() override;

  const std::vector<Cell>& cells() const { return cells_; }

 protected:
  // Called outside any batch after changes: rows [firstDirty, lastDirty] changed (both -1 when only
  // the cursor changed). `all` asks for the whole screen.
  virtual void present(int firstDirty, int lastDirty, bool all);

 private:
  void touch(int r1, int r2);
  void flushIfIdle();

  int rows_, cols_;
  std::vector<Cell> cells_;
  int curRow_ = 0, curCol_ = 0;
  CursorShape shape_ = CursorShape::Normal;
  int depth_ = 0;
  int dirty1_ = -1, dirty2_ = -1;
  bool cursorDirty_ = false, allDirty_ = false;
};

// RAII batch: beginUpdate now, endUpdate when the scope ends.
class UpdateGuard {
 public:
  explicit UpdateGuard(Screen& s) : s_(s) { s_.beginUpdate(); }
  ~UpdateGuard() { s_.endUpdate(); }
  UpdateGuard(const UpdateGuard&) = delete;
  UpdateGuard& operator=(const UpdateGuard&) = delete;

 private:
  Screen& s_;
};

struct Rect {
  int top = 0, left = 0, bottom = -1, right = -1;  // inclusive
  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Margins {
  int top = 0, left = 0, bottom = 0, right = 0;
  friend bool operator==(const Margins&, const Margins&) = default;
};

// The window facility: numbered windows 1..255 over the desktop, window 0 (the whole screen).
//
// Each window keeps its own cells; the screen shows the desktop, then every window in z-order
// (bottom to top) with its shadow: the shadow attribute over the column pair to the right of the
// window (from its second row down to one row below it) and over the row below it (from its third
// column to two columns past its right edge), the characters underneath unchanged.
//
// The current window is the target of write, fill, scroll, clear and cursor; their coordinates
// are relative to its inner area (the window less its margins) and clipped to that area. Opening a
// window makes it current and topmost. `select` makes a window current and by default raises it to
// the top; `select(n, false)` only changes the target, so a lower window can be redrawn without
// covering the ones above.
//
// The board is the part of the screen that windows may occupy (the whole screen by default). A
// window that would stick out of the board is moved inside it; one larger than the board, one with
// an inverted rectangle, or a 256th window is refused (`open` returns -1). Shadows are clipped at
// the screen's edge.
//
// `save` and `restore` work in absolute coordinates: `save` reads the composed screen; `restore`
// writes the cells into the current window's own cells wherever it covers those positions (the
// desktop covers the whole screen).
class Windows {
 public:
  static constexpr int kMaxWindows = 255;

  explicit Windows(Screen& screen);
  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;

  Screen& screen() { return screen_; }
  int rows() const { return screen_.rows(); }
  int cols() const { return screen_.cols(); }

  // Opens a window over the absolute rectangle (corners inclusive) with the current shadow
  // setting. `clear` fills it with blanks in `attr`; otherwise it starts with the composed screen
  // under it. Returns its number 1..255 (the lowest free one), or -1 when refused.
  int open(int top, int left, int bottom, int right, bool clear = true,
           uint8_t attr = kDefaultAttr);
  // Closes window n and re-composes the screen. When n was current, the topmost remaining window
  // (or the desktop) becomes current. Returns the current window afterwards. 0 or an unknown
  // number changes nothing.
  int close(int n);
  void closeAll();
  // Makes n (0 = desktop) current; returns the previous current window, or -1 (nothing changed)
  // when n is not open.
  int select(int n, bool toTop = true);
  int current() const { return current_; }
  bool isOpen(int n) const;
  // Open windows from bottom to top.
  std::vector<int> zOrder() const;
  // Topmost open window; 0 when none is open.
  int topWindow() const;
  int count() const;

  // Absolute rectangle of window n (the screen for 0), as moved onto the board.
  Rect rect(int n) const;
  // Shadow attribute for windows opened from now on: -1 none, otherwise the attribute (8).
  void setShadow(int attr) { shadow_ = attr; }
  int shadow() const { return shadow_; }
  void setBoard(int top, int left, int bottom, int right);
  Rect board() const { return board_; }
  // Inner margins of window n (0 = desktop); negative values count as 0. Margins may leave no
  // inner cell, and then every write is clipped away. The window's cursor goes to its inner
  // corner. An unknown window changes nothing.
  void setMargins(int n, int top, int left, int bottom, int right);
  Margins margins(int n) const;

  // In the current window, relative to its inner area.
  int innerRows() const;
  int innerCols() const;
  // Writes the text at (r, c), clipped; the cursor ends just after the text (as @ SAY).
  void write(int r, int c, std::string_view cp866, uint8_t attr);
  void write(int r, int c, std::string_view cp866);  // in the window's colour
  // Writes at the cursor and moves it on; no wrapping.
  void write(std::string_view cp866, uint8_t attr);
  void write(std::string_view cp866);
  // Cursor to column 0 of the next row, scrolling the inner area up when it is at the last row.
  void newLine();
  void fill(int r1, int c1, int r2, int c2, uint8_t ch, uint8_t attr);
  // Blanks the inner area in `attr` and puts the cursor at 0,0.
  void clear(uint8_t attr);
  void clear();  // in the window's colour
  // Scrolls rows r1..r2 (columns c1..c2) by n rows: up when n > 0, down when n < 0; the rows that
  // come in are blank in `attr`; n = 0 blanks the area.
  void scroll(int r1, int c1, int r2, int c2, int n, uint8_t attr);
  // Cell of the current window's own buffer (relative to its inner area); blank W/N outside.
  Cell cell(int r, int c) const;
  void setCursor(int r, int c);
  int cursorRow() const;
  int cursorCol() const;
  void setCursorShape(CursorShape s);
  CursorShape cursorShape() const { return shape_; }
  // Colour of the current window, used by the writes without an attribute.
  void setColor(uint8_t attr);
  uint8_t color() const;

  // Absolute images of the composed screen.
  Image save(int r1, int c1, int r2, int c2) const;
  Image saveAll() const;
  void restore(const Image& img);

  // Nested batching of the screen output, see Screen.
  void beginUpdate() { screen_.beginUpdate(); }
  void endUpdate() { screen_.endUpdate(); }
  // Re-composes the whole screen from the window cells.
  void redraw();

 private:
  struct Win {
    bool open = false;
    Rect rect;
    int shadow = -1;
    Margins margins;
    std::vector<Cell> cells;
    int curRow = 0, curCol = 0;  // relative to the inner area
    uint8_t color = kDefaultAttr;
  };
  Win& cur();
  const Win& cur() const;
  Rect inner(const Win& w) const;
  void compose(int r1, int c1, int r2, int c2);
  void composeRect(const Rect& r);
  void composeWindowArea(const Win& w);
  void placeCursor();
  Cell* cellAt(Win& w, int absR, int absC);

  Screen& screen_;
  std::vector<Win> wins_;  // 0 = desktop
  std::vector<int> z_;     // open windows, bottom to top
  int current_ = 0;
  int shadow_ = -1;
  Rect board_;
  CursorShape shape_ = CursorShape::Normal;
};

// The program's key input.
//
// `inkey(seconds)` is INKEY: 0 waits for ever, a positive value waits at most that long and gives 0
// on timeout. Keys come first from the type-ahead queue (`push`, KEYBOARD), then from the backend.
// While waiting, a key that has an entry in the hot-key table (SET KEY) does not end the wait: its
// callback runs and the wait goes on, until the same deadline. `poll` and `peek` never wait and
// never run hot keys.
class Keyboard {
 public:
  using HotKey = std::function<void(int key)>;

  virtual ~Keyboard() = default;
  int inkey(double seconds);
  // The next key without waiting (INKEY()), 0 when none is there.
  int poll();
  // The next key without taking it (NEXTKEY()), 0 when none is there.
  int peek();
  int lastKey() const { return last_; }
  // Puts a key at the end of the type-ahead queue (KEYBOARD, KEYSEND).
  void push(int key);
  void push(std::string_view cp866);  // every byte as its key
  // Puts a key back in front of the queue: it is the next key read.
  void unget(int key);
  void clearTypeAhead();
  bool typeAheadEmpty() const { return queue_.empty(); }

  // The hot-key table; an empty callback removes the entry. Returns the previous callback.
  HotKey setHotKey(int key, HotKey fn);
  HotKey hotKey(int key) const;
  void clearHotKeys() { hot_.clear(); }

 protected:
  // One key from the backend: `seconds` < 0 waits for ever, 0 does not wait, > 0 waits at most
  // that long. 0 when no key came.
  virtual int readKey(double seconds) = 0;
  // The next backend key without taking it; 0 when none is ready.
  virtual int peekKey() = 0;

 private:
  int take(double seconds);
  std::vector<int> queue_;
  std::map<int, HotKey> hot_;
  int last_ = 0;
};

class Sound {
 public:
  virtual ~Sound() = default;
  // A tone of `hz` lasting `ms` milliseconds; the caller waits that long.
  virtual void tone(int hz, int ms) = 0;
};

// Thrown when a console without a keyboard (batch runs) or a headless key script that has run out
// is asked to wait for a key: a programming error, never a run-time condition.
class NoKeyError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// One console: a screen with its windows, a keyboard and a sound device.
class Console {
 public:
  virtual ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Screen& screen() { return *screen_; }
  Windows& windows() { return *windows_; }
  Keyboard& keyboard() { return *keyboard_; }
  Sound& sound() { return *sound_; }
  int rows() const { return screen_->rows(); }   // PNROWS
  int cols() const { return screen_->cols(); }   // PNCOLS

  // False for the line console of batch runs: nothing is shown and no key can be read.
  virtual bool interactive() const { return true; }
  // Console output (QQOUT / QOUT): text at the cursor of the current window; `writeLine` then
  // moves to the next line. The line console prints them instead.
  virtual void write(std::string_view cp866);
  virtual void writeLine(std::string_view cp866);

 protected:
  Console() = default;
  // Backends call this once from their constructor.
  void attach(std::unique_ptr<Screen> screen, std::unique_ptr<Keyboard> keyboard,
              std::unique_ptr<Sound> sound);

 private:
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<Windows> windows_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Sound> sound_;
};

// The current console. Throws plat::Error when none is installed.
Console& console();
bool hasConsole();
// Installs `c` as the current console (nullptr: none); returns the previous one. The caller keeps
// ownership.
Console* setConsole(Console* c);

// RAII: installs a console for a scope and puts the previous one back.
class ConsoleScope {
 public:
  explicit ConsoleScope(Console& c) : prev_(setConsole(&c)) {}
  ~ConsoleScope() { setConsole(prev_); }
  ConsoleScope(const ConsoleScope&) = delete;
  ConsoleScope& operator=(const ConsoleScope&) = delete;

 private:
  Console* prev_;
};

}  // namespace plat::con
