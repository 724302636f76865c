// platform/console/console.cpp: images, the memory screen, the keyboard queue and hot keys, the
// current console.
#include "platform/console/console.hpp"

#include <algorithm>

#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"

namespace plat::con {

// ---- Image

std::string Image::bytes() const {
  std::string s;
  s.reserve(cells.size() * 2);
  for (const Cell& c : cells) {
    s += char(c.ch);
    s += char(c.attr);
  }
  return s;
}

Image Image::fromBytes(int r1, int c1, int r2, int c2, std::string_view bytes) {
  Image img;
  img.r1 = r1;
  img.c1 = c1;
  img.r2 = r2;
  img.c2 = c2;
  // An inverted rectangle is normalised to height 0 and width 0, which agrees with its empty cell
  // list.
  if (r2 < r1 || c2 < c1) {
    img.r2 = r1 - 1;
    img.c2 = c1 - 1;
    return img;
  }
  size_t n = size_t(r2 - r1 + 1) * size_t(c2 - c1 + 1);
  img.cells.resize(n);
  // A pair is taken only when both of its bytes are there, so a lone last character is dropped and
  // its cell stays blank.
  for (size_t i = 0; i < n && 2 * i + 1 < bytes.size(); ++i)
    img.cells[i] = Cell{uint8_t(bytes[2 * i]), uint8_t(bytes[2 * i + 1])};
  return img;
}

// ---- MemoryScreen

MemoryScreen::MemoryScreen(int rows, int cols)
    : rows_(rows), cols_(cols), cells_(size_t(rows) * size_t(cols)) {
  if (rows <= 0 || cols <= 0) {
    ErrorInfo e;
    e.genCode = EG_ARG;
    e.subsystem = "TERM";
    e.description = "invalid screen size";
    throw Error(e);
  }
}

// Changed rows are kept as one span: touching rows 2 and 20 in a batch presents 2 to 20, unchanged
// rows between them included.
void MemoryScreen::touch(int r1, int r2) {
  if (dirty1_ < 0 || r1 < dirty1_) dirty1_ = r1;
  if (r2 > dirty2_) dirty2_ = r2;
}

void MemoryScreen::put(int r, int c, std::string_view s, uint8_t attr) {
  if (r < 0 || r >= rows_) return;
  bool any = false;
  for (size_t i = 0; i < s.size(); ++i) {
    // Text starting left of the screen loses its head but keeps its place: "ABCD" at column -2
    // puts "C" in column 0.
    long col = long(c) + long(i);
    if (col < 0) continue;
    if (col >= cols_) break;
    cells_[size_t(r) * size_t(cols_) + size_t(col)] = Cell{uint8_t(s[i]), attr};
    any = true;
  }
  // A write that was clipped away entirely marks nothing and causes no output.
  if (any) {
    touch(r, r);
    flushIfIdle();
  }
}

void MemoryScreen::putCells(int r, int c, const Cell* cells, int n) {
  if (r < 0 || r >= rows_) return;
  bool any = false;
  for (int i = 0; i < n; ++i) {
    int col = c + i;
    if (col < 0) continue;
    if (col >= cols_) break;
    cells_[size_t(r) * size_t(cols_) + size_t(col)] = cells[i];
    any = true;
  }
  if (any) {
    touch(r, r);
    flushIfIdle();
  }
}

void MemoryScreen::fill(int r1, int c1, int r2, int c2, uint8_t ch, uint8_t attr) {
  r1 = std::max(r1, 0);
  c1 = std::max(c1, 0);
  r2 = std::min(r2, rows_ - 1);
  c2 = std::min(c2, cols_ - 1);
  // Clamping turns a rectangle wholly off the screen into an inverted one, which ends here before
  // any row is marked.
  if (r1 > r2 || c1 > c2) return;
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) cells_[size_t(r) * size_t(cols_) + size_t(c)] = Cell{ch, attr};
  touch(r1, r2);
  flushIfIdle();
}

Cell MemoryScreen::at(int r, int c) const {
  if (r < 0 || r >= rows_ || c < 0 || c >= cols_) return Cell{};
  return cells_[size_t(r) * size_t(cols_) + size_t(c)];
}

void MemoryScreen::cursor(int r, int c, CursorShape shape) {
  r = std::clamp(r, 0, rows_ - 1);
  c = std::clamp(c, 0, cols_ - 1);
  if (r == curRow_ && c == curCol_ && shape == shape_) return;
  curRow_ = r;
  curCol_ = c;
  shape_ = shape;
  cursorDirty_ = true;
  flushIfIdle();
}

void MemoryScreen::beginUpdate() { ++depth_; }

void MemoryScreen::endUpdate() {
  // A surplus `endUpdate` leaves the depth at 0; a negative depth would make the next
  // `beginUpdate` fail to open a batch.
  if (depth_ > 0) --depth_;
  flushIfIdle();
}

void MemoryScreen::refresh() {
  allDirty_ = true;
  flushIfIdle();
}

void MemoryScreen::flushIfIdle() {
  if (depth_ > 0) return;
  if (dirty1_ < 0 && !cursorDirty_ && !allDirty_) return;
  int d1 = dirty1_, d2 = dirty2_;
  bool all = allDirty_;
  // The marks are copied and cleared before `present` runs, so a change made during that call is
  // marked afresh instead of being wiped afterwards.
  dirty1_ = dirty2_ = -1;
  cursorDirty_ = allDirty_ = false;
  present(d1, d2, all);
}

void MemoryScreen::present(int, int, bool) {}

// ---- Keyboard

int Keyboard::take(double seconds) {
  // A queued key is returned at once, whatever the timeout; the backend is asked only when the
  // queue is empty.
  if (!queue_.empty()) {
    int k = queue_.front();
    queue_.erase(queue_.begin());
    return k;
  }
  return readKey(seconds);
}

int Keyboard::inkey(double seconds) {
  // The conventions differ: 0 means for ever here, but "do not wait" for `readKey`, so an endless
  // wait is passed on as -1.
  const bool forever = seconds <= 0;
  const double deadline = forever ? 0 : plat::clock().monotonic() + seconds;
  for (;;) {
    int k;
    if (forever) {
      k = take(-1);
    } else {
      // The time left is worked out anew in each round, so a hot key does not restart the wait:
      // with 5 seconds asked and its callback done after 2, 3 remain. It is held at 0 because a
      // negative value would wait for ever.
      double left = deadline - plat::clock().monotonic();
      k = take(left > 0 ? left : 0);
    }
    // A backend may give 0 before the time is up, for instance after a resize, so only the
    // deadline ends a timed wait.
    if (k == 0) {
      if (!forever && plat::clock().monotonic() >= deadline) return 0;
      continue;
    }
    // Set before the hot-key lookup, so a callback that asks `lastKey` sees the key that started
    // it.
    last_ = k;
    auto it = hot_.find(k);
    if (it != hot_.end() && it->second) {
      HotKey fn = it->second;  // the callback may change the table
      fn(k);
      continue;
    }
    return k;
  }
}

int Keyboard::poll() {
  int k = take(0);
  // Finding no key leaves `lastKey` as it was.
  if (k != 0) last_ = k;
  return k;
}

int Keyboard::peek() {
  if (!queue_.empty()) return queue_.front();
  return peekKey();
}

void Keyboard::push(int key) {
  // 0 stands for "no key" in every read, so it is not queued; the text overload below therefore
  // skips NUL bytes.
  if (key != 0) queue_.push_back(key);
}

void Keyboard::push(std::string_view cp866) {
  // Going through unsigned char keeps CP866 letters at 128 to 255 instead of negative codes.
  for (unsigned char b : cp866) push(int(b));
}

void Keyboard::unget(int key) {
  // Several keys put back are read in reverse order: unget 1, then 2, gives 2 first.
  if (key != 0) queue_.insert(queue_.begin(), key);
}

void Keyboard::clearTypeAhead() { queue_.clear(); }

Keyboard::HotKey Keyboard::setHotKey(int key, HotKey fn) {
  HotKey prev;
  auto it = hot_.find(key);
  if (it != hot_.end()) {
    // The old callback is handed out, so a caller can put it back later with another call; an
    // empty one means the key had no entry.
    prev = std::move(it->second);
    hot_.erase(it);
  }
  if (fn) hot_[key] = std::move(fn);
  return prev;
}

Keyboard::HotKey Keyboard::hotKey(int key) const {
  auto it = hot_.find(key);
  return it == hot_.end() ? HotKey() : it->second;
}

// ---- Console

Console::~Console() = default;

void Console::attach(std::unique_ptr<Screen> screen, std::unique_ptr<Keyboard> keyboard,
                     std::unique_ptr<Sound> sound) {
  screen_ = std::move(screen);
  // `Windows` keeps a reference to the screen object, so `screen_` must be filled first.
  windows_ = std::make_unique<Windows>(*screen_);
  keyboard_ = std::move(keyboard);
  sound_ = std::move(sound);
}

void Console::write(std::string_view cp866) { windows_->write(cp866); }

void Console::writeLine(std::string_view cp866) {
  // Batches the text and the line step, with any scrolling, into one output.
  UpdateGuard g(*screen_);
  windows_->write(cp866);
  windows_->newLine();
}

namespace {
Console* g_console = nullptr;
}

Console& console() {
  if (!g_console) {
    ErrorInfo e;
    e.genCode = EG_UNSUPPORTED;
    e.subsystem = "TERM";
    e.description = "no console installed";
    throw Error(e);
  }
  return *g_console;
}

bool hasConsole() { return g_console != nullptr; }

Console* setConsole(Console* c) {
  // The previous pointer is returned so that nested scopes can restore it.
  Console* prev = g_console;
  g_console = c;
  return prev;
}

}  // namespace plat::con
