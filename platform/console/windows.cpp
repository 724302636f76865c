// platform/console/windows.cpp: the window facility: numbered windows composed over the desktop.
#include <algorithm>

#include "platform/console/console.hpp"

namespace plat::con {

namespace {

// All four edges belong to the rectangle, so a one-cell Rect has top == bottom and left == right.
bool inside(const Rect& r, int row, int col) {
  return row >= r.top && row <= r.bottom && col >= r.left && col <= r.right;
}

// The shadow of a window: two columns to the right from its second row down to one row below it,
// and the row below from its third column on.
bool inShadow(const Rect& r, int row, int col) {
  // For a window at rows 5..10 and columns 10..30 this strip is rows 6..11 of columns 31..32.
  if (col >= r.right + 1 && col <= r.right + 2 && row >= r.top + 1 && row <= r.bottom + 1)
    return true;
  // In the same example the lower part is row 11, columns 12..32; both parts lie outside the
  // window's own cells.
  return row == r.bottom + 1 && col >= r.left + 2 && col <= r.right + 2;
}

// Clips the rectangle r1..r2 x c1..c2 to rows 0..rows-1 and columns 0..cols-1; false when nothing
// is left of it.
bool clipRect(int& r1, int& c1, int& r2, int& c2, int rows, int cols) {
  // The corners are changed in place even when the result is false; save() uses the clipped r1 and
  // c1 in that case too.
  r1 = std::max(r1, 0);
  c1 = std::max(c1, 0);
  r2 = std::min(r2, rows - 1);
  c2 = std::min(c2, cols - 1);
  return r1 <= r2 && c1 <= c2;
}

}  // namespace

// Slot 0 is the desktop and window n lives in slot n, hence one slot more than kMaxWindows. The
// desktop is never entered in z_.
Windows::Windows(Screen& screen) : screen_(screen), wins_(kMaxWindows + 1) {
  Win& d = wins_[0];
  d.open = true;
  d.rect = Rect{0, 0, screen_.rows() - 1, screen_.cols() - 1};
  d.cells.assign(size_t(screen_.rows()) * size_t(screen_.cols()), Cell{});
  // The desktop starts as a copy of what the screen shows now, so compose() can bring it back when
  // a window over it closes.
  for (int r = 0; r < screen_.rows(); ++r)
    for (int c = 0; c < screen_.cols(); ++c)
      d.cells[size_t(r) * size_t(screen_.cols()) + size_t(c)] = screen_.at(r, c);
  board_ = d.rect;
}

// current_ is 0 or the number of an open window: close() falls back to the top window and select()
// refuses closed ones, so the index needs no check here.
Windows::Win& Windows::cur() { return wins_[size_t(current_)]; }
const Windows::Win& Windows::cur() const { return wins_[size_t(current_)]; }

// The desktop does not count as open here, so callers that accept it test n == 0 themselves, and
// first.
bool Windows::isOpen(int n) const {
  return n >= 1 && n <= kMaxWindows && wins_[size_t(n)].open;
}

std::vector<int> Windows::zOrder() const { return z_; }
// z_ runs from the bottom window to the top one; 0, the desktop, stands for "no window".
int Windows::topWindow() const { return z_.empty() ? 0 : z_.back(); }
int Windows::count() const { return int(z_.size()); }

Rect Windows::rect(int n) const {
  if (n == 0 || isOpen(n)) return wins_[size_t(n)].rect;
  return Rect{};
}

// Wide margins can leave this rectangle without rows or columns, so users of it must clip or test
// before touching cells.
Rect Windows::inner(const Win& w) const {
  return Rect{w.rect.top + w.margins.top, w.rect.left + w.margins.left,
              w.rect.bottom - w.margins.bottom, w.rect.right - w.margins.right};
}

// Takes screen coordinates. In a window 21 columns wide at row 5, column 10, the cell at row 6,
// column 12 has index 1 * 21 + 2 = 23.
Cell* Windows::cellAt(Win& w, int r, int c) {
  if (!inside(w.rect, r, c)) return nullptr;
  return &w.cells[size_t(r - w.rect.top) * size_t(w.rect.width()) + size_t(c - w.rect.left)];
}

// Rebuilds a part of the screen from the stored cells. The other methods change cells first and
// then compose the area they touched, so a write to a covered window stays hidden until it is
// uncovered.
void Windows::compose(int r1, int c1, int r2, int c2) {
  if (!clipRect(r1, c1, r2, c2, rows(), cols())) return;
  UpdateGuard g(screen_);
  std::vector<Cell> line(size_t(c2 - c1 + 1));
  const Win& d = wins_[0];
  for (int r = r1; r <= r2; ++r) {
    for (int c = c1; c <= c2; ++c) {
      Cell cell = d.cells[size_t(r) * size_t(cols()) + size_t(c)];
      // Going from bottom to top lets a later window replace what lies below. A shadow replaces
      // only the attribute and keeps the character, and it falls on lower windows as well as on
      // the desktop.
      for (int n : z_) {
        const Win& w = wins_[size_t(n)];
        if (inside(w.rect, r, c))
          cell = w.cells[size_t(r - w.rect.top) * size_t(w.rect.width()) + size_t(c - w.rect.left)];
        else if (w.shadow >= 0 && inShadow(w.rect, r, c))
          cell.attr = uint8_t(w.shadow);
      }
      line[size_t(c - c1)] = cell;
    }
    screen_.putCells(r, c1, line.data(), int(line.size()));
  }
}

void Windows::composeRect(const Rect& r) { compose(r.top, r.left, r.bottom, r.right); }

// The shadow reaches one row below and two columns to the right of the window; compose() cuts off
// what passes the screen edge.
void Windows::composeWindowArea(const Win& w) {
  if (w.shadow >= 0)
    compose(w.rect.top, w.rect.left, w.rect.bottom + 1, w.rect.right + 2);
  else
    composeRect(w.rect);
}

// Only the position shown is clamped to the screen. curRow and curCol keep their values, so text
// written past an edge still continues from its logical column.
void Windows::placeCursor() {
  const Win& w = cur();
  Rect in = inner(w);
  long r = std::clamp<long>(long(in.top) + w.curRow, 0, rows() - 1);
  long c = std::clamp<long>(long(in.left) + w.curCol, 0, cols() - 1);
  screen_.cursor(int(r), int(c), shape_);
}

void Windows::redraw() {
  UpdateGuard g(screen_);
  compose(0, 0, rows() - 1, cols() - 1);
  placeCursor();
}

// Gives the new window's number, or -1 with nothing changed when all numbers are taken, the
// corners are reversed or the window is larger than the board.
int Windows::open(int top, int left, int bottom, int right, bool clear, uint8_t attr) {
  if (count() >= kMaxWindows) return -1;
  if (bottom < top || right < left) return -1;
  Rect r{top, left, bottom, right};
  if (r.height() > board_.height() || r.width() > board_.width()) return -1;
  // Move the window onto the board.
  int dr = 0, dc = 0;
  // With a board of rows 0..24, a window at rows 20..27 gets dr = 24 - 27 = -3 and lands on
  // 17..24. The size test above ensures that the shift cannot push the opposite edge off the
  // board.
  if (r.top < board_.top) dr = board_.top - r.top;
  else if (r.bottom > board_.bottom) dr = board_.bottom - r.bottom;
  if (r.left < board_.left) dc = board_.left - r.left;
  else if (r.right > board_.right) dc = board_.right - r.right;
  r = Rect{r.top + dr, r.left + dc, r.bottom + dr, r.right + dc};
  // The lowest free number is reused. The search ends because count() is below kMaxWindows, so one
  // of the slots is free.
  int n = 1;
  while (wins_[size_t(n)].open) ++n;
  Win& w = wins_[size_t(n)];
  // A fresh Win drops the margins, cursor and cells of an earlier window with this number.
  w = Win{};
  w.open = true;
  w.rect = r;
  w.shadow = shadow_;
  w.color = attr;
  w.cells.assign(size_t(r.height()) * size_t(r.width()), Cell{' ', attr});
  // Without clearing, the window takes over the picture as composed at this moment, lower windows
  // and their shadows included.
  if (!clear)
    for (int row = r.top; row <= r.bottom; ++row)
      for (int col = r.left; col <= r.right; ++col) *cellAt(w, row, col) = screen_.at(row, col);
  // The number must be in z_ before composing, or the new window would not be drawn.
  z_.push_back(n);
  current_ = n;
  UpdateGuard g(screen_);
  composeWindowArea(w);
  placeCursor();
  return n;
}

int Windows::close(int n) {
  if (!isOpen(n)) return current_;
  Win& w = wins_[size_t(n)];
  // The area and shadow are copied out first: resetting the slot erases them, and they are needed
  // to repaint what was covered.
  Rect r = w.rect;
  int shadow = w.shadow;
  w = Win{};
  z_.erase(std::find(z_.begin(), z_.end(), n));
  // Closing a window that is not current leaves the selection alone; otherwise the topmost
  // remaining window, or the desktop, becomes current.
  if (current_ == n) current_ = topWindow();
  UpdateGuard g(screen_);
  if (shadow >= 0)
    compose(r.top, r.left, r.bottom + 1, r.right + 2);
  else
    composeRect(r);
  placeCursor();
  return current_;
}

// When the last window has gone the desktop is current.
void Windows::closeAll() {
  UpdateGuard g(screen_);
  while (!z_.empty()) close(z_.back());
}

// Returns the window selected before, so that a caller can go back to it, or -1 when n is not
// open. Without toTop, output goes to the window where it lies, even if it is covered.
int Windows::select(int n, bool toTop) {
  if (n != 0 && !isOpen(n)) return -1;
  int prev = current_;
  current_ = n;
  UpdateGuard g(screen_);
  if (toTop && n != 0 && z_.back() != n) {
    z_.erase(std::find(z_.begin(), z_.end(), n));
    z_.push_back(n);
    composeWindowArea(wins_[size_t(n)]);
  }
  placeCursor();
  return prev;
}

// Limits where open() places later windows; those already open stay put. An area with nothing left
// on the screen is ignored and the old board kept.
void Windows::setBoard(int top, int left, int bottom, int right) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows() - 1);
  right = std::min(right, cols() - 1);
  if (bottom < top || right < left) return;
  board_ = Rect{top, left, bottom, right};
}

void Windows::setMargins(int n, int top, int left, int bottom, int right) {
  if (n != 0 && !isOpen(n)) return;
  Win& w = wins_[size_t(n)];
  w.margins = Margins{std::max(top, 0), std::max(left, 0), std::max(bottom, 0), std::max(right, 0)};
  // The cursor is relative to the inner area, so it returns to the new area's first cell.
  w.curRow = w.curCol = 0;
  if (n == current_) placeCursor();
}

Margins Windows::margins(int n) const {
  if (n != 0 && !isOpen(n)) return Margins{};
  return wins_[size_t(n)].margins;
}

int Windows::innerRows() const { return std::max(0, inner(cur()).height()); }
int Windows::innerCols() const { return std::max(0, inner(cur()).width()); }

// Writes one row without wrapping, cut at both sides of the inner area. With c = -2, "ABCDE" shows
// "CDE" from column 0 and leaves the cursor at column 3.
void Windows::write(int r, int c, std::string_view s, uint8_t attr) {
  Win& w = cur();
  Rect in = inner(w);
  UpdateGuard g(screen_);
  int row = in.top + r;
  if (r >= 0 && row <= in.bottom && in.width() > 0) {
    int first = -1, last = -1;
    for (size_t i = 0; i < s.size(); ++i) {
      long col = long(c) + long(i);
      if (col < 0) continue;
      if (col >= in.width()) break;
      int abs = in.left + int(col);
      *cellAt(w, row, abs) = Cell{uint8_t(s[i]), attr};
      if (first < 0) first = abs;
      last = abs;
    }
    // Only the columns really changed are recomposed.
    if (first >= 0) compose(row, first, row, last);
  }
  // The cursor moves even if nothing was visible. The cap on the column keeps the sum within an
  // int.
  w.curRow = r;
  w.curCol = int(std::min<long>(long(c) + long(s.size()), 1L << 20));
  placeCursor();
}

void Windows::write(int r, int c, std::string_view s) { write(r, c, s, cur().color); }
void Windows::write(std::string_view s, uint8_t attr) { write(cur().curRow, cur().curCol, s, attr); }
void Windows::write(std::string_view s) { write(cur().curRow, cur().curCol, s, cur().color); }

void Windows::newLine() {
  Win& w = cur();
  int rows = innerRows();
  UpdateGuard g(screen_);
  w.curCol = 0;
  // In an inner area of 10 rows a cursor on row 9, or set below it, scrolls the area by one and
  // ends on row 9. With no inner rows scroll() does nothing and the row becomes 0.
  if (w.curRow + 1 >= rows) {
    scroll(0, 0, rows - 1, innerCols() - 1, 1, w.color);
    w.curRow = std::max(rows - 1, 0);
  } else {
    ++w.curRow;
  }
  placeCursor();
}

// Coordinates are relative to the inner area; after clipping, cellAt() cannot return null here.
void Windows::fill(int r1, int c1, int r2, int c2, uint8_t ch, uint8_t attr) {
  Win& w = cur();
  Rect in = inner(w);
  if (!clipRect(r1, c1, r2, c2, in.height(), in.width())) return;
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) *cellAt(w, in.top + r, in.left + c) = Cell{ch, attr};
  compose(in.top + r1, in.left + c1, in.top + r2, in.left + c2);
}

void Windows::clear(uint8_t attr) {
  UpdateGuard g(screen_);
  fill(0, 0, innerRows() - 1, innerCols() - 1, ' ', attr);
  cur().curRow = cur().curCol = 0;
  placeCursor();
}

void Windows::clear() { clear(cur().color); }

// Positive n moves the contents up, negative n down; the rows set free get blanks in attr. An n of
// 0, or of the full height or more, blanks the whole rectangle.
void Windows::scroll(int r1, int c1, int r2, int c2, int n, uint8_t attr) {
  Win& w = cur();
  Rect in = inner(w);
  if (!clipRect(r1, c1, r2, c2, in.height(), in.width())) return;
  int h = r2 - r1 + 1;
  if (n == 0 || n >= h || n <= -h) {
    fill(r1, c1, r2, c2, ' ', attr);
    return;
  }
  auto at = [&](int r, int c) -> Cell& { return *cellAt(w, in.top + r, in.left + c); };
  if (n > 0) {
    // Rows are copied from the top so that each source is read before it is overwritten: with rows
    // 0..4 and n = 2, rows 0..2 take 2..4 and rows 3..4 become blank.
    for (int r = r1; r <= r2; ++r)
      for (int c = c1; c <= c2; ++c) at(r, c) = r + n <= r2 ? at(r + n, c) : Cell{' ', attr};
  } else {
    // Moving down needs the opposite order, from the bottom row up, for the same reason.
    for (int r = r2; r >= r1; --r)
      for (int c = c1; c <= c2; ++c) at(r, c) = r + n >= r1 ? at(r + n, c) : Cell{' ', attr};
  }
  compose(in.top + r1, in.left + c1, in.top + r2, in.left + c2);
}

// Reads the window's own contents, which may differ from the screen where another window or a
// shadow lies over it.
Cell Windows::cell(int r, int c) const {
  const Win& w = cur();
  Rect in = inner(w);
  if (r < 0 || c < 0 || r >= in.height() || c >= in.width()) return Cell{};
  int ar = in.top + r, ac = in.left + c;
  return w.cells[size_t(ar - w.rect.top) * size_t(w.rect.width()) + size_t(ac - w.rect.left)];
}

void Windows::setCursor(int r, int c) {
  cur().curRow = r;
  cur().curCol = c;
  placeCursor();
}

int Windows::cursorRow() const { return cur().curRow; }
int Windows::cursorCol() const { return cur().curCol; }

void Windows::setCursorShape(CursorShape s) {
  shape_ = s;
  placeCursor();
}

void Windows::setColor(uint8_t attr) { cur().color = attr; }
uint8_t Windows::color() const { return cur().color; }

// Takes screen coordinates and reads the composed picture, not the cells of the current window.
Image Windows::save(int r1, int c1, int r2, int c2) const {
  const bool any = clipRect(r1, c1, r2, c2, rows(), cols());
  Image img;
  img.r1 = r1;
  img.c1 = c1;
  if (!any) {
    // An end just before the start makes the image empty, and restore() ignores it.
    img.r2 = r1 - 1;
    img.c2 = c1 - 1;
    return img;
  }
  img.r2 = r2;
  img.c2 = c2;
  img.cells.reserve(size_t(r2 - r1 + 1) * size_t(c2 - c1 + 1));
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) img.cells.push_back(screen_.at(r, c));
  return img;
}

Image Windows::saveAll() const { return save(0, 0, rows() - 1, cols() - 1); }

// Puts the image back at its old screen position, but only into cells of the current window; the
// rest of it is dropped, and higher windows stay on top.
void Windows::restore(const Image& img) {
  if (img.empty() || img.cells.size() != size_t(img.height()) * size_t(img.width())) return;
  Win& w = cur();
  for (int r = img.r1; r <= img.r2; ++r)
    for (int c = img.c1; c <= img.c2; ++c)
      if (Cell* p = cellAt(w, r, c)) *p = img.at(r, c);
  compose(img.r1, img.c1, img.r2, img.c2);
}

}  // namespace plat::con
