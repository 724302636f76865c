// framework/calc.cpp: the pop-up calculator: its state and state file, the arithmetic, the
// window with its keypad and tape, the hot keys and the export into the active input field.
#include "framework/calc.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/browse.hpp"
#include "framework/desktop.hpp"
#include "framework/form.hpp"
#include "framework/getfield.hpp"
#include "framework/services.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"

namespace fw {

namespace con = plat::con;
using namespace plat::text::literals;

namespace {

// ---- program-wide state ----------------------------------------------------------------------

CalcState gState;
bool gRunning = false;
bool gInstalled = false;  // between INITCALC and UNLOADCALC
CalcFieldSource gSource;

constexpr int kDisplayWidth = 31;   // display line and result text
constexpr int kMaxDecimals = 29;    // most decimals a result text tries
constexpr int kFullDisplay = 29;    // the entry is full when the display text reaches this
constexpr int kWidth = 35;          // window, frame included
constexpr int kHeightTape = 24;
constexpr int kHeightPlain = 14;
constexpr int kTapeWidth = 33;      // inner width: the tape lines and their rule
constexpr double kLitSeconds = 0.1;

const std::string& fileName() {
  static const std::string name = "vitra.set";
  return name;
}

// ---- numbers and texts -----------------------------------------------------------------------

std::string trimLeft(std::string s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

// A result as the entry text: 31 places with the most decimals (29 downward) that fit, from the
// value rounded to 15 significant digits; nullopt when even 0 decimals overflow.
std::optional<std::string> resultText(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  for (int dec = kMaxDecimals; dec >= 0; --dec) {
    auto t = plat::tryFormatNumber(v, kDisplayWidth, dec);
    if (t) return trimLeft(*t);
  }
  return std::nullopt;
}

// A number as a typed entry: the result text without trailing decimal zeros.
std::string plainText(double v) {
  auto t = resultText(v);
  if (!t) return plat::numberToText(v);
  std::string s = *t;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

double valueOf(std::string_view entry) { return plat::parseNumber(entry); }

// The value the entry stands for. A result still shown as it came out is the accumulator itself:
// its text holds only 15 significant digits, and going on from the text would lose the rest
// (1 / 3 * 3 would come out 0.99).
double entryValue(const CalcState& s) {
  if (s.resultShown && s.accumulator) {
    const auto text = resultText(*s.accumulator);
    if (text && *text == s.entry) return *s.accumulator;
  }
  return valueOf(s.entry);
}

// Digits grouped by three from the right with "'".
std::string grouped(const std::string& digits) {
  std::string out;
  const int n = int(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += '\'';
    out += digits[size_t(i)];
  }
  return out;
}

// The display text of an entry: without its sign ("0" when empty), after a result the decimals
// cut to the mode, digits left of the point grouped, the sign put back in front.
std::string displayOf(const std::string& entryText, bool result, int decimals) {
  std::string e = entryText;
  const bool neg = !e.empty() && e[0] == '-';
  if (neg) e.erase(0, 1);
  const size_t dot = e.find('.');
  std::string ip = dot == std::string::npos ? e : e.substr(0, dot);
  std::string fp = dot == std::string::npos ? std::string() : e.substr(dot + 1);
  bool point = dot != std::string::npos;
  if (result) {
    if (decimals == CALC_ROUBLES) {
      point = false;
      fp.clear();
    } else if (decimals == CALC_KOPECKS) {
      point = true;
      fp = (fp + "00").substr(0, 2);
    } else {
      if (fp.size() > size_t(CALC_SCIENTIFIC)) fp.resize(size_t(CALC_SCIENTIFIC));
      while (!fp.empty() && fp.back() == '0') fp.pop_back();
      point = !fp.empty();
    }
  }
  if (ip.empty()) ip = "0";
  const std::string tail = point ? "." + fp : std::string();
  std::string body = grouped(ip) + tail;
  // A number as long as the display shows its digits ungrouped rather than cut.
  if (int(body.size()) + (neg ? 1 : 0) > kDisplayWidth) body = ip + tail;
  const bool zero = body.find_first_of("123456789") == std::string::npos;
  if (neg && !zero) body = "-" + body;
  return body;
}

void refreshDisplay(CalcState& s) {
  s.displayText = displayOf(s.entry, s.resultShown, s.decimals);
  s.displayValue = entryValue(s);
  s.entryFull = int(s.displayText.size()) >= kFullDisplay;
}

double combine(int op, double a, double b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return b == 0 ? 0.0 : a / b;
    default: return b;  // "=": the entry itself
  }
}

bool isOperation(int key) {
  return key == '+' || key == '-' || key == '*' || key == '/' || key == '=';
}

void addTape(CalcState& s, std::string text, std::optional<double> value) {
  for (size_t i = 0; i + 1 < s.tape.size(); ++i) s.tape[i] = std::move(s.tape[i + 1]);
  if (text.size() > size_t(kTapeWidth)) text.resize(size_t(kTapeWidth));
  s.tape.back() = CalcTapeLine{std::move(text), value};
  if (s.tapeCount < int(s.tape.size())) ++s.tapeCount;
}

std::string rule(int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += "─"_cp;
  return r;
}

// Applies an operation key; false when the result overflowed the display (two clicks follow).
bool applyOperation(CalcState& s, int key) {
  const double e = entryValue(s);
  std::optional<double> next = s.accumulator;
  if (s.pending == 0) next = e;
  else if (key == '=' || !s.resultShown) next = combine(s.pending, s.accumulator.value_or(0), e);
  bool ok = true;
  if (next) {
    auto text = resultText(*next);
    if (text) {
      s.accumulator = next;
      s.entry = *text;
    } else {
      ok = false;
    }
  }
  s.resultShown = true;
  s.pending = key;
  refreshDisplay(s);
  return ok;
}

// A digit, ".", a recalled value: after a result a new number starts.
void startNumber(CalcState& s) {
  if (!s.resultShown) return;
  s.accumulator = entryValue(s);
  s.entry.clear();
  s.resultShown = false;
  s.entryFull = false;
}

void clearAll(CalcState& s) {
  s.entry.clear();
  s.accumulator.reset();
  s.pending = 0;
  s.resultShown = false;
  s.entryFull = false;
  refreshDisplay(s);
}

// ---- state file ------------------------------------------------------------------------------

class Writer {
 public:
  void number(std::optional<double> v) {
    if (!v) {
      out_ += char(255);
      return;
    }
    const uint64_t bits = std::bit_cast<uint64_t>(*v);
    out_ += char(8);
    for (int i = 0; i < 8; ++i) out_ += char((bits >> (8 * i)) & 0xFF);  // little-endian
  }
  void text(const std::string& t) {
    const std::string s = t.size() > 254 ? t.substr(0, 254) : t;
    out_ += char(s.size());
    out_ += s;
  }
  void flag(bool b) {
    out_ += char(1);
    out_ += b ? '1' : '0';
  }
  std::string& bytes() { return out_; }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b) {}
  // Each read gives nullopt-in-optional for an empty field; a malformed field sets `bad`.
  std::optional<double> number() {
    const int len = lengthByte();
    if (len == 255 || bad) return std::nullopt;
    if (len != 8 || pos_ + 8 > b_.size()) {
      bad = true;
      return std::nullopt;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(uint8_t(b_[pos_ + size_t(i)])) << (8 * i);
    pos_ += 8;
    return std::bit_cast<double>(bits);
  }
  std::optional<std::string> text() {
    const int len = lengthByte();
    if (len == 255 || bad) return std::nullopt;
    if (pos_ + size_t(len) > b_.size()) {
      bad = true;
      return std::nullopt;
    }
    std::string s(b_.substr(pos_, size_t(len)));
    pos_ += size_t(len);
    return s;
  }
  std::optional<bool> flag() {
    auto t = text();
    if (!t) return std::nullopt;
    if (*t == "1") return true;
    if (*t == "0") return false;
    bad = true;
    return std::nullopt;
  }
  size_t consumed() const { return pos_; }
  bool bad = false;

 private:
  int lengthByte() {
    if (pos_ >= b_.size()) {
      bad = true;
      return 255;
    }
    return uint8_t(b_[pos_++]);
  }
  std::string_view b_;
  size_t pos_ = 0;
};

// A stored number that must be a whole number within [lo, hi].
bool wholeIn(std::optional<double> v, int lo, int hi, int& out) {
  if (!v || !std::isfinite(*v) || *v != std::floor(*v) || *v < lo || *v > hi) return false;
  out = int(*v);
  return true;
}

// ---- the window ------------------------------------------------------------------------------

struct Caption {
  int row, col;         // offset below the display's base row, column
  std::string text;
  int rows = 1;         // a tall key spans rows row .. row + rows - 1, its caption in the middle
};

enum KeyId {
  KEY_MR, KEY_MC, KEY_MODE, KEY_MMINUS, KEY_MPLUS, KEY_CLEAR, KEY_SIGN,
  KEY_D7, KEY_D8, KEY_D9, KEY_D4, KEY_D5, KEY_D6, KEY_D1, KEY_D2, KEY_D3, KEY_D0, KEY_POINT,
  KEY_DIV, KEY_MUL, KEY_SUB, KEY_ADD, KEY_EQ,
  KEY_BACK, KEY_LEFT, KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_COUNT
};

std::string arrow(int code) { return std::string(" ") + char(code) + "  "; }

std::string modeCaption(int decimals) {
  std::string_view name = decimals == CALC_ROUBLES   ? "Pубли"_cp
                     : decimals == CALC_KOPECKS ? "Копейки"_cp
                                                : "Научный"_cp;
  std::string s = " " + std::string(name);
  while (s.size() < 9) s += ' ';
  return s;
}

Caption captionOf(int id, const CalcState& s) {
  switch (id) {
    case KEY_MR: return {3, 1, " MR "};
    case KEY_MC: return {5, 1, " MC "};
    case KEY_MODE: return {7, 6, modeCaption(s.decimals)};
    case KEY_MMINUS: return {3, 6, " M- "};
    case KEY_MPLUS: return {3, 11, " M+ "};
    case KEY_CLEAR: return {5, 6, " C  "};
    case KEY_SIGN: return {5, 11, " +- "};
    case KEY_D7: return {5, 17, " 7 "};
    case KEY_D8: return {5, 21, " 8 "};
    case KEY_D9: return {5, 25, " 9 "};
    case KEY_D4: return {7, 17, " 4 "};
    case KEY_D5: return {7, 21, " 5 "};
    case KEY_D6: return {7, 25, " 6 "};
    case KEY_D1: return {9, 17, " 1 "};
    case KEY_D2: return {9, 21, " 2 "};
    case KEY_D3: return {9, 25, " 3 "};
    case KEY_D0: return {11, 17, " 0     "};
    case KEY_POINT: return {11, 25, " . "};
    case KEY_DIV: return {3, 21, " / "};
    case KEY_MUL: return {3, 25, " * "};
    case KEY_SUB: return {3, 29, " - "};
    case KEY_ADD: return {5, 29, " + ", 3};
    case KEY_EQ: return {9, 29, " = ", 3};
    case KEY_BACK: return {7, 1, arrow(17)};
    case KEY_LEFT: return {11, 1, arrow(27)};
    case KEY_UP: return {9, 6, arrow(24)};
    case KEY_DOWN: return {11, 6, arrow(25)};
    case KEY_RIGHT: return {11, 11, arrow(26)};
    default: return {0, 0, ""};
  }
}

int keyIdOf(int key) {
  switch (key) {
    case con::K_INS: return KEY_MR;
    case con::K_DEL: return KEY_MC;
    case con::K_SPACE: case con::K_F5: case con::K_F6: case con::K_F7: return KEY_MODE;
    case con::K_HOME: return KEY_MMINUS;
    case con::K_PGUP: return KEY_MPLUS;
    case con::K_END: case 'C': case 'c': case 145: case 225: return KEY_CLEAR;
    case con::K_PGDN: return KEY_SIGN;
    case '7': return KEY_D7;
    case '8': return KEY_D8;
    case '9': return KEY_D9;
    case '4': return KEY_D4;
    case '5': return KEY_D5;
    case '6': return KEY_D6;
    case '1': return KEY_D1;
    case '2': return KEY_D2;
    case '3': return KEY_D3;
    case '0': return KEY_D0;
    case '.': return KEY_POINT;
    case '/': return KEY_DIV;
    case '*': return KEY_MUL;
    case '-': return KEY_SUB;
    case '+': return KEY_ADD;
    case '=': case con::K_ENTER: return KEY_EQ;
    case con::K_BS: return KEY_BACK;
    case con::K_LEFT: return KEY_LEFT;
    case con::K_UP: return KEY_UP;
    case con::K_DOWN: return KEY_DOWN;
    case con::K_RIGHT: return KEY_RIGHT;
    default: return -1;
  }
}

int keyIdOfPending(int pending) {
  switch (pending) {
    case '/': return KEY_DIV;
    case '*': return KEY_MUL;
    case '-': return KEY_SUB;
    case '+': return KEY_ADD;
    default: return -1;
  }
}

// One open calculator window.
class CalcWindow {
 public:
  CalcWindow(CalcState& s, bool capture, bool exportable)
      : s_(s), capture_(capture), exportable_(exportable) {
    status_ = PSTAT();
  }
  ~CalcWindow() {
    close();
    PRESTSTAT(status_);
  }
  CalcWindow(const CalcWindow&) = delete;
  CalcWindow& operator=(const CalcWindow&) = delete;

  int base() const { return s_.tapeShown ? 10 : 0; }
  int height() const { return s_.tapeShown ? kHeightTape : kHeightPlain; }

  // Opens the window at the remembered position (centred the first time) and draws it all.
  void open() {
    WindowRecord r;
    r.palette = 4;
    r.height = height();
    r.width = kWidth;
    r.frame = true;
    r.shadow = true;
    r.title = "Калькулятоp"_cp;
    if (capture_) r.footer = "Захват пеpеменной"_cp;
    if (s_.windowRow && s_.windowCol) {
      r.top = *s_.windowRow;
      r.left = *s_.windowCol;
    } else {
      r.mode = 5;
    }
    n_ = XPWOPEN(r);
    if (n_ < 0) throw plat::Error(plat::ErrorInfo{plat::EG_LIMIT, 0, "CALC", 0, "window", "XPWOPEN", {}});
    if (WindowRecord* rec = PWRECORD(n_)) {
      s_.windowRow = rec->top;
      s_.windowCol = rec->left;
    }
    drawAll();
  }
  void close() {
    if (n_ > 0 && PWCURWIN() == n_) XPWCLOSE();
    n_ = -1;
  }
  void reopen() {
    close();
    open();
  }

  uint8_t attr(int entry) const { return paletteAttr(PWGETPALETTE(), entry); }

  void drawAll() {
    con::Windows& w = con::console().windows();
    con::UpdateGuard batch(w.screen());
    w.clear();
    if (s_.tapeShown) {
      drawTape(-1);
      w.write(10, 0, rule(kTapeWidth + 2), attr(2));
    }
    drawDisplay();
    for (int id = 0; id < KEY_COUNT; ++id) drawKey(id, false);
    std::string bar = s_.tapeShown ? std::string("4Min 5Pубли 6Копейки 7Научный 9Лента "_cp)
                                   : std::string("4Max 5Pубли 6Копейки 7Научный "_cp);
    if (exportable_) bar += "0Экспоpт"_cp;
    PSTAT(bar);
  }

  void drawDisplay() {
    std::string t = s_.displayText;
    if (int(t.size()) < kDisplayWidth) t = std::string(size_t(kDisplayWidth) - t.size(), ' ') + t;
    con::console().windows().write(base() + 1, 1, t, attr(24));
  }

  // The tape lines at rows 0 to 9, right-aligned in the inner width; `bar` lit in entry 24.
  void drawTape(int bar) {
    if (!s_.tapeShown) return;
    con::Windows& w = con::console().windows();
    for (int i = 0; i < 10; ++i) {
      std::string t = s_.tape[size_t(i)].text;
      if (int(t.size()) < kTapeWidth) t = std::string(size_t(kTapeWidth) - t.size(), ' ') + t;
      w.write(i, 0, t, attr(i == bar ? 24 : 10));
    }
  }

  void drawKey(int id, bool lit) {
    const Caption c = captionOf(id, s_);
    if (c.text.empty()) return;
    int entry = 17;
    if (lit) entry = 24;
    else if (id == keyIdOfPending(s_.pending)) entry = 27;
    else if (id == KEY_MR && s_.memory != 0) entry = 27;
    con::Windows& w = con::console().windows();
    const std::string blank(c.text.size(), ' ');
    for (int r = 0; r < c.rows; ++r)
      w.write(base() + c.row + r, c.col, r == c.rows / 2 ? c.text : blank, attr(entry));
  }

  // Lights the key of `key` for 100 ms.
  void press(int key) {
    const int id = keyIdOf(key);
    if (id < 0) return;
    drawKey(id, true);
    plat::clock().sleep(kLitSeconds);
    drawKey(id, false);
  }

  void redrawKeys() {
    for (int id = 0; id < KEY_COUNT; ++id) drawKey(id, false);
  }

  // Moves the window by (dr, dc) inside the board; false when it cannot move at all.
  bool move(int dr, int dc) {
    const con::Rect board = con::console().windows().board();
    const int top = s_.windowRow.value_or(0), left = s_.windowCol.value_or(0);
    int nt = top + dr, nl = left + dc;
    const int maxTop = board.bottom - height() + 1, maxLeft = board.right - kWidth + 1;
    if (nt > maxTop) nt = maxTop;
    if (nt < board.top) nt = board.top;
    if (nl > maxLeft) nl = maxLeft;
    if (nl < board.left) nl = board.left;
    if (nt == top && nl == left) return false;
    s_.windowRow = nt;
    s_.windowCol = nl;
    reopen();
    return true;
  }

 private:
  CalcState& s_;
  bool capture_;
  bool exportable_;
  con::Image status_;
  int n_ = -1;
};

// F9: a bar over the tape lines that hold a value; Enter puts the value into the display.
std::optional<double> pickTape(CalcWindow& win, CalcState& s) {
  std::vector<int> rows;
  for (int i = 0; i < 10; ++i)
    if (s.tape[size_t(i)].value) rows.push_back(i);
  if (rows.empty()) {
    refusalSound();
    return std::nullopt;
  }
  size_t at = rows.size() - 1;
  std::optional<double> picked;
  for (;;) {
    win.drawTape(rows[at]);
    const int key = INKEYTRAP(0);
    if (key == con::K_UP) {
      if (at > 0) --at;
    } else if (key == con::K_DOWN) {
      if (at + 1 < rows.size()) ++at;
    } else if (key == con::K_HOME || key == con::K_PGUP) {
      at = 0;
    } else if (key == con::K_END || key == con::K_PGDN) {
      at = rows.size() - 1;
    } else if (key == con::K_ENTER) {
      picked = s.tape[size_t(rows[at])].value;
      break;
    } else if (key == con::K_ESC) {
      break;
    } else {
      refusalSound();
    }
  }
  win.drawTape(-1);
  return picked;
}

struct RunningGuard {
  RunningGuard() { gRunning = true; }
  ~RunningGuard() { gRunning = false; }
};

void setCaptureKeys(bool on) {
  con::Keyboard& kb = con::console().keyboard();
  if (on) {
    auto capture = [](int) {
      if (gRunning) return;
      const int r = CALC(true);
      // The form in whose wait the key came sees the answer as its next key (402: redisplay).
      if (r != 0) con::console().keyboard().unget(r);
    };
    kb.setHotKey(con::K_ALT_F3, capture);
    kb.setHotKey(con::K_F12, capture);
  } else {
    kb.setHotKey(con::K_ALT_F3, {});
    kb.setHotKey(con::K_F12, {});
  }
}

// Writes the entry into the field: its value into a number, the entry right-aligned to the
// field's length into a text. → true when the field took it.
bool exportInto(const CalcField& f, const CalcState& s) {
  if (!f.assign) return false;
  plat::Value v;
  if (f.type == 'N') {
    v = plat::Value(entryValue(s));
  } else if (f.type == 'C') {
    std::string e = s.entry.empty() ? std::string("0") : s.entry;
    const size_t len = size_t(f.length > 0 ? f.length : int(e.size()));
    // Decimals that do not fit are cut; a whole part that does not fit is no export at all.
    if (std::min(e.find('.'), e.size()) > len) return false;
    v = plat::Value(e.size() >= len ? e.substr(0, len) : std::string(len - e.size(), ' ') + e);
  } else {
    return false;
  }
  try {
    return f.assign(v);
  } catch (const plat::Error&) {
    return false;
  }
}

// The active input field of the form being read (`GETACTIVE`): a plain field, not a button or
// another special element. While it has the focus its edit buffer is its value, and an export
// rebuilds the buffer from the data, so the form shows the new value at once.
std::optional<CalcField> activeField() {
  GetField* g = GETACTIVE();
  if (!g || g->reader || !g->block) return std::nullopt;
  CalcField f;
  const bool focus = g->hasFocus();
  const plat::Value now = focus ? g->unTransform() : g->varGet();
  f.type = focus ? g->type() : now.typeLetter();
  f.value = now;
  f.length = f.type == 'C' ? int(focus ? g->buffer().size() : now.text().size()) : 0;
  f.assign = [g, now](const plat::Value& v) {
    plat::Value put = v;
    if (v.isNumber() && now.isNumber())
      put = plat::Value::num(v.number(), now.numberInfo().width, now.numberInfo().dec);
    g->varPut(put);
    if (g->hasFocus()) g->reset();
    READUPDATED(true);
    return true;
  };
  return f;
}

std::optional<CalcField> currentField() { return gSource ? gSource() : activeField(); }

}  // namespace

// ---- state file ------------------------------------------------------------------------------

std::string encodeCalcState(const CalcState& s) {
  Writer body;
  for (const CalcTapeLine& t : s.tape) {
    if (t.text.empty() && !t.value) body.bytes() += char(255);
    else body.text(t.text.size() > size_t(kTapeWidth) ? t.text.substr(0, kTapeWidth) : t.text);
    body.number(t.value);
  }
  body.text(s.entry.substr(0, kDisplayWidth + 1));
  body.text(s.displayText.substr(0, kDisplayWidth + 1));
  body.number(s.displayValue);
  body.number(double(s.tapeCount));
  body.number(s.accumulator);
  body.number(s.memory);
  body.number(double(s.pending));
  body.number(double(s.decimals));
  body.flag(s.resultShown);
  body.flag(s.tapeShown);
  body.flag(s.entryFull);
  body.number(s.windowRow ? std::optional<double>(*s.windowRow) : std::nullopt);
  body.number(s.windowCol ? std::optional<double>(*s.windowCol) : std::nullopt);
  Writer all;
  all.number(double(1 + 8 + body.bytes().size()));
  std::string out = all.bytes() + body.bytes();
  if (out.size() > size_t(kCalcFileSize)) out.resize(size_t(kCalcFileSize));  // cannot happen
  out.resize(size_t(kCalcFileSize), ' ');
  return out;
}

std::optional<CalcState> decodeCalcState(std::string_view bytes) {
  if (bytes.size() != size_t(kCalcFileSize)) return std::nullopt;
  Reader r(bytes);
  const auto total = r.number();
  CalcState s;
  for (CalcTapeLine& t : s.tape) {
    t.text = r.text().value_or("");
    t.value = r.number();
  }
  s.entry = r.text().value_or("");
  s.displayText = r.text().value_or("");
  s.displayValue = r.number().value_or(0);
  const auto tapeCount = r.number();
  s.accumulator = r.number();
  s.memory = r.number().value_or(0);
  const auto pending = r.number();
  const auto decimals = r.number();
  s.resultShown = r.flag().value_or(false);
  s.tapeShown = r.flag().value_or(false);
  s.entryFull = r.flag().value_or(false);
  const auto row = r.number();
  const auto col = r.number();
  if (r.bad || !total || *total != double(r.consumed())) return std::nullopt;
  // Values the calculator can work with; a file that holds others does not check out. An empty
  // number reads as 0; an empty or impossible window position as "centred".
  int n = 0;
  if (!wholeIn(tapeCount.value_or(0), 0, 10, s.tapeCount)) return std::nullopt;
  if (!wholeIn(pending.value_or(0), 0, 255, n) || (n != 0 && !isOperation(n))) return std::nullopt;
  s.pending = n;
  if (!wholeIn(decimals.value_or(0), 0, 15, n) ||
      (n != CALC_ROUBLES && n != CALC_KOPECKS && n != CALC_SCIENTIFIC))
    return std::nullopt;
  s.decimals = n;
  int rr = 0, cc = 0;
  if (wholeIn(row, 0, 255, rr) && wholeIn(col, 0, 255, cc)) {
    s.windowRow = rr;
    s.windowCol = cc;
  }
  if (!std::isfinite(s.memory) || !std::isfinite(s.displayValue) ||
      (s.accumulator && !std::isfinite(*s.accumulator)))
    return std::nullopt;
  return s;
}

const CalcState& calcState() { return gState; }

void setCalcState(const CalcState& s) {
  gState = s;
  refreshDisplay(gState);
}

CalcFieldSource setCalcFieldSource(CalcFieldSource source) {
  CalcFieldSource prev = std::move(gSource);
  gSource = std::move(source);
  return prev;
}

// ---- the calculator --------------------------------------------------------------------------

void INITCALC() {
  gState = CalcState{};
  if (auto bytes = plat::fs::readFile(PCEXEPATH + fileName())) {
    if (auto s = decodeCalcState(*bytes)) gState = *s;
  }
  if (!con::hasConsole()) return;
  con::Keyboard& kb = con::console().keyboard();
  auto open = [](int) {
    if (!gRunning) CALC(false);
  };
  kb.setHotKey(con::K_ALT_F2, open);
  kb.setHotKey(con::K_F11, open);
  setCaptureKeys(true);
  gInstalled = true;
  // Browse tables: the capture keys reach the table while it waits (ambient mode), start the cell
  // editor as key 511, and there open the calculator over the cell's one-cell form.
  browseHooks().isCalcKey = [](int key) { return ISKEYCALCA(key); };
  browseHooks().calcAmbient = [](bool ambient) { SETCALCAMB(!ambient); };
  browseHooks().calcCapture = [](int) { return GETCALCAMB()(); };
}

void UNLOADCALC() {
  if (!plat::fs::writeFileAtomic(PCEXEPATH + fileName(), encodeCalcState(gState)))
    SOUND(2000, 1);
  if (!con::hasConsole()) return;
  con::Keyboard& kb = con::console().keyboard();
  kb.setHotKey(con::K_ALT_F2, {});
  kb.setHotKey(con::K_F11, {});
  setCaptureKeys(false);
  gInstalled = false;
}

bool ISKEYCALCA(int key) { return key == con::K_ALT_F3 || key == con::K_F12; }

std::function<int()> GETCALCAMB() {
  return [] { return gRunning ? 0 : CALC(true); };
}

void SETCALCAMB(bool on) {
  if (gInstalled && con::hasConsole()) setCaptureKeys(on);
}

bool calcRunning() { return gRunning; }

void installCalculatorHooks() {
  hooks().initCalculator = [] { INITCALC(); };
  hooks().saveCalculator = [] { UNLOADCALC(); };
}

int CALC(bool capture) {
  if (gRunning || !con::hasConsole() || !con::console().interactive()) return 0;
  RunningGuard running;
  CalcState& s = gState;

  std::optional<CalcField> field;
  if (capture) field = currentField();
  if (field) {
    // The field's value starts a new calculation.
    double v = 0;
    if (field->value.isNumber()) v = field->value.number();
    else if (field->value.isText()) v = valueOf(field->value.text());
    clearAll(s);
    s.entry = plainText(v);
  }
  refreshDisplay(s);

  CalcWindow win(s, capture, field.has_value());
  win.open();
  int answer = 0;
  for (;;) {
    const int key = INKEYTRAP(0);
    bool refused = false;
    win.press(key);
    if (key >= '0' && key <= '9') {
      startNumber(s);
      if (s.entryFull) {
        refused = true;
      } else {
        if (s.entry == "0" || s.entry == "-0") s.entry.pop_back();
        s.entry += char(key);
      }
    } else if (key == '.') {
      startNumber(s);
      if (s.entryFull) refused = true;
      else if (s.entry.find('.') == std::string::npos) s.entry += '.';
    } else if (key == '+' || key == '-' || key == '*' || key == '/') {
      addTape(s, s.displayText + char(key), s.displayValue);
      refused = !applyOperation(s, key);
    } else if (key == '=' || key == con::K_ENTER) {
      addTape(s, s.displayText + "=", s.displayValue);
      refused = !applyOperation(s, '=');
      addTape(s, s.displayText + " ", s.displayValue);
      addTape(s, rule(kTapeWidth), std::nullopt);
    } else if (key == con::K_END || key == 'C' || key == 'c' || key == 145 || key == 225) {
      clearAll(s);
    } else if (key == con::K_BS) {
      if (s.entry.empty()) refused = true;
      else s.entry.pop_back();
    } else if (key == con::K_INS) {
      startNumber(s);
      s.entry = plainText(s.memory);
    } else if (key == con::K_HOME) {
      s.memory -= entryValue(s);
    } else if (key == con::K_PGUP) {
      s.memory += entryValue(s);
    } else if (key == con::K_DEL) {
      s.memory = 0;
    } else if (key == con::K_PGDN) {
      if (s.resultShown) {
        const double v = entryValue(s);
        startNumber(s);
        s.entry = plainText(-v);
      } else if (!s.entry.empty() && s.entry[0] == '-') {
        s.entry.erase(0, 1);
      } else {
        s.entry.insert(0, "-");
      }
    } else if (key == con::K_LEFT || key == con::K_RIGHT || key == con::K_UP ||
               key == con::K_DOWN) {
      const int dr = key == con::K_UP ? -4 : key == con::K_DOWN ? 4 : 0;
      const int dc = key == con::K_LEFT ? -8 : key == con::K_RIGHT ? 8 : 0;
      refused = !win.move(dr, dc);
    } else if (key == con::K_F4) {
      s.tapeShown = !s.tapeShown;
      win.reopen();
    } else if (key == con::K_SPACE) {
      s.decimals = s.decimals == CALC_ROUBLES   ? CALC_KOPECKS
                   : s.decimals == CALC_KOPECKS ? CALC_SCIENTIFIC
                                                : CALC_ROUBLES;
    } else if (key == con::K_F5) {
      s.decimals = CALC_ROUBLES;
    } else if (key == con::K_F6) {
      s.decimals = CALC_KOPECKS;
    } else if (key == con::K_F7) {
      s.decimals = CALC_SCIENTIFIC;
    } else if (key == con::K_F9 && s.tapeShown) {
      if (auto v = pickTape(win, s)) {
        startNumber(s);
        s.entry = plainText(*v);
      }
    } else if (key == con::K_F10) {
      if (field) {
        if (exportInto(*field, s)) {
          SOUND(2000, 1);
          answer = 402;
        } else {
          SOUND(400, 1);
        }
      }
      break;
    } else if (key == con::K_ESC) {
      break;
    } else {
      refused = true;
    }
    refreshDisplay(s);
    if (refused) refusalSound();
    win.drawDisplay();
    win.redrawKeys();
    win.drawTape(-1);
  }
  return answer;
}

}  // namespace fw
