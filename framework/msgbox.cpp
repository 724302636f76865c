// framework/msgbox.cpp: message boxes, wait notes, push buttons and the hot-key tables.
#include "framework/msgbox.hpp"

#include <algorithm>

#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/colour.hpp"
#include "platform/console/keys.hpp"
#include "platform/core/clock.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"

namespace fw {

namespace con = plat::con;
using namespace plat::text::literals;

namespace {

// Read directly by `noKeyWaits`, which also covers a console that cannot wait for keys;
// `batchMode` reports this flag alone.
bool gBatch = false;

// The title part counts too, so a message shows at most 23 lines below its title.
constexpr int kMaxParts = 24;

con::Windows& W() { return con::console().windows(); }

// Entry of the current window's palette as an attribute.
uint8_t entry(int n) { return con::parseColor(PWGETONECOLOR(n)); }

std::string_view upperBlock() { return "\xDF"; }  // ▀
std::string_view lowerBlock() { return "\xDC"; }  // ▄

// Draws one button in `len + 3` columns and two rows: the face, a half-block cell at its right,
// and a shadow row shifted one column right. For " ~Ok " the text is 4 long: the face takes 6
// columns, the right edge is at `column + 6`, and the shadow spans `column + 1` to `column + 6`.
void drawButton(const Button& b, bool esc, bool focused) {
  con::Windows& w = W();
  const std::string text = stripTilde(b.caption);
  const int len = int(text.size());
  // The two arrow characters take the places of the blanks of the unfocused face, so changing
  // focus never changes the width. The hot letter is not coloured while focused.
  if (focused) {
    w.write(b.row, b.column, "\x10" + text + "\x11", entry(24));
  } else {
    w.write(b.row, b.column, " " + text + " ", entry(esc ? 21 : 20));
    const int hot = hotIndex(b.caption);
    if (hot >= 0) w.write(b.row, b.column + 1 + hot, text.substr(size_t(hot), 1), entry(22));
  }
  w.write(b.row + 1, b.column + 1, plat::replicate(upperBlock(), len + 2), entry(23));
  w.write(b.row, b.column + len + 2, lowerBlock(), entry(23));
}

// The press: button and shadow blanked, the caption one column to the right, for 100 ms.
void pressButton(const Button& b, bool esc) {
  con::Windows& w = W();
  const std::string text = stripTilde(b.caption);
  const int len = int(text.size());
  {
    // The inner block ends this guard before the sleep, so the pause is not spent inside the
    // update.
    con::UpdateGuard g(w.screen());
    const uint8_t blank = entry(2);
    // `len + 3` also wipes the right shadow cell; the face redrawn one column to the right then
    // ends exactly where that cell was. Nothing here draws the normal button again after the
    // pause.
    w.write(b.row, b.column, plat::space(len + 3), blank);
    w.write(b.row + 1, b.column + 1, plat::space(len + 2), blank);
    w.write(b.row, b.column + 1, " " + text + " ", entry(esc ? 21 : 20));
    const int hot = hotIndex(b.caption);
    if (hot >= 0) w.write(b.row, b.column + 2 + hot, text.substr(size_t(hot), 1), entry(22));
  }
  plat::clock().sleep(0.1);
}

// Runs the key loop and returns a 1-based button number. `current` and `esc` index the vector
// directly, so they must be in range; `makeButtonSet` sees to that whenever there is at least one
// button.
int runButtons(ButtonSet& set) {
  const int count = int(set.buttons.size());
  // Comes before the batch test because an empty set still has `esc` = 1, which would name a
  // button that does not exist.
  if (count == 0) return 0;
  if (noKeyWaits()) return set.esc;
  con::Windows& w = W();
  {
    con::UpdateGuard g(w.screen());
    for (int i = 0; i < count; ++i) drawButton(set.buttons[size_t(i)], i + 1 == set.esc, false);
    drawButton(set.buttons[size_t(set.current - 1)], set.current == set.esc, true);
  }
  // The old button is repainted before `current` changes, since `current` is what finds it.
  // Focusing the focused button draws nothing.
  auto focus = [&](int n) {
    if (n == set.current) return;
    con::UpdateGuard g(w.screen());
    drawButton(set.buttons[size_t(set.current - 1)], set.current == set.esc, false);
    set.current = n;
    drawButton(set.buttons[size_t(n - 1)], n == set.esc, true);
  };
  // Focus moves first, so a hot letter or Esc that presses another button does not leave two
  // buttons looking focused.
  auto press = [&](int n) {
    focus(n);
    pressButton(set.buttons[size_t(n - 1)], n == set.esc);
    return n;
  };
  con::Keyboard& kb = con::console().keyboard();
  for (;;) {
    const int key = kb.inkey(0);
    // With a single button whatever key arrives presses it, so the switch below only matters from
    // two buttons up.
    if (count == 1) return press(1);
    switch (key) {
      case con::K_ESC:
        return press(set.esc);
      case con::K_DOWN:
      case con::K_RIGHT:
      case con::K_SPACE:
        // Wraps without a test: with 3 buttons, 2 gives 2 % 3 + 1 = 3, and 3 gives 3 % 3 + 1 = 1.
        // Space moves the focus here; it does not press.
        focus(set.current % count + 1);
        continue;
      case con::K_UP:
      case con::K_LEFT:
        focus(set.current == 1 ? count : set.current - 1);
        continue;
      case con::K_PGUP:
      case con::K_HOME:
        focus(1);
        continue;
      case con::K_PGDN:
      case con::K_END:
        focus(count);
        continue;
      case con::K_ENTER:
      case con::K_F10:
        return press(set.current);
      default:
        break;
    }
    bool alt = false;
    // The table is indexed from 0 and the buttons are numbered from 1, hence the `i + 1` below.
    const int i = findHotKey(set.hotKeys, key, &alt);
    if (i < 0) continue;
    if (alt) focus(i + 1);
    else return press(i + 1);
  }
}

// `parts[0]` is the title slot even when blank, so the body lines start at `parts[1]` in either
// case.
struct BoxLayout {
  std::vector<std::string> parts;
  bool hasTitle = false;
};

BoxLayout splitMessage(std::string_view text) {
  BoxLayout b;
  b.parts = plat::splitParts(text, true);
  if (b.parts.size() > size_t(kMaxParts)) b.parts.resize(kMaxParts);
  // Keeps `parts[0]` valid for an empty message; the callers read it without a size check.
  if (b.parts.empty()) b.parts.push_back("");
  b.hasTitle = !plat::isBlank(b.parts[0]);
  return b;
}

// Opens the box of `parts` (height and width already chosen) and writes its lines.
int openBox(const BoxLayout& b, int height, int width, int palette) {
  const con::Rect board = W().board();
  WindowRecord r;
  r.palette = palette;
  // The box may be cut to the board here, so `PMSG` asks the window for its real inner height
  // before placing the buttons.
  r.height = std::min(height, board.height());
  r.width = std::min(width, board.width());
  r.alwaysActive = false;
  r.dimPrevious = true;
  if (b.hasTitle) r.title = stripTilde(b.parts[0]);
  r.titleAlign = "C";
  r.frame = true;
  r.shadow = true;
  r.mode = 5;
  r.needsRedraw = true;
  const int n = XPWOPEN(r);
  if (n < 0) return n;
  con::Windows& w = W();
  con::UpdateGuard g(w.screen());
  const uint8_t normal = paletteAttr(palette, 2), high = paletteAttr(palette, 10);
  // A titled box leaves its first inner row blank; without a title the lines start at the top.
  int row = b.hasTitle ? 1 : 0;
  for (size_t i = 1; i < b.parts.size(); ++i, ++row) {
    const std::string& line = b.parts[i];
    const int len = int(stripTilde(line).size());
    int col = (width - 2 - len) / 2;
    bool hi = false;
    // Written one character at a time so that "~" can switch the colour without taking a column;
    // the centring above likewise uses the stripped length.
    for (char ch : line) {
      if (ch == '~') {
        hi = !hi;
        continue;
      }
      w.write(row, col++, std::string(1, ch), hi ? high : normal);
    }
  }
  return n;
}

void writeBatchLines(const BoxLayout& b) {
  con::Console& c = con::console();
  for (const std::string& p : b.parts)
    if (!plat::isBlank(p)) c.writeLine(stripTilde(p));
}

}  // namespace

bool batchMode() { return gBatch; }
void setBatchMode(bool on) { gBatch = on; }
// The order matters: `console()` is only called once `hasConsole()` has said there is one.
bool noKeyWaits() { return gBatch || !con::hasConsole() || !con::console().interactive(); }

std::string stripTilde(std::string_view caption) {
  std::string out;
  out.reserve(caption.size());
  for (char c : caption)
    if (c != '~') out += c;
  return out;
}

// Counts the characters that survive `stripTilde`, so the result indexes the stripped text. " ~Ok
// " gives 1; in "~~A" the second "~" marks the letter and gives 0; a "~" at the very end marks
// nothing.
int hotIndex(std::string_view caption) {
  int stripped = 0;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '~') {
      ++stripped;
      continue;
    }
    if (i + 1 < caption.size() && caption[i + 1] != '~') return stripped;
  }
  return -1;
}

HotKey hotKeyOf(std::string_view caption) {
  HotKey h;
  const int i = hotIndex(caption);
  if (i < 0) return h;
  const std::string text = stripTilde(caption);
  const unsigned char letter = plat::text::upperChar(static_cast<unsigned char>(text[size_t(i)]));
  if (letter == ' ') return h;
  h.letter = letter;
  // The two layout strings and the Alt string are read by the same position. The Russian one is
  // searched first, then the Latin one; the size checks leave a field 0 where a table is shorter.
  const size_t rus = PCKEYRUS.find(char(letter));
  size_t pos = std::string::npos;
  if (rus != std::string::npos) {
    pos = rus;
    if (pos < PCKEYLAT.size()) h.other = static_cast<unsigned char>(PCKEYLAT[pos]);
  } else {
    pos = PCKEYLAT.find(char(letter));
    if (pos != std::string::npos && pos < PCKEYRUS.size())
      h.other = static_cast<unsigned char>(PCKEYRUS[pos]);
  }
  if (pos != std::string::npos && pos < PCKEYALTLOW.size())
    h.alt = con::K_ALT_BASE + static_cast<unsigned char>(PCKEYALTLOW[pos]);
  return h;
}

// A caption without a hot letter still gets an (empty) entry, so table index and caption index
// stay equal.
std::vector<HotKey> hotKeysOf(const std::vector<std::string>& captions) {
  std::vector<HotKey> out;
  out.reserve(captions.size());
  for (const auto& c : captions) out.push_back(hotKeyOf(c));
  return out;
}

int findHotKey(const std::vector<HotKey>& table, int key, bool* alt) {
  if (alt) *alt = false;
  if (con::isAlt(key)) {
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i].alt != 0 && table[i].alt == key) {
        if (alt) *alt = true;
        return int(i);
      }
    return -1;
  }
  // Rejects control keys, the blank and extended codes before the cast; otherwise a code such as
  // 321 would be cut to 65 and taken for "A". When two captions share a letter, the first one
  // wins.
  if (key <= ' ' || key > 255) return -1;
  const unsigned char u = plat::text::upperChar(static_cast<unsigned char>(key));
  for (size_t i = 0; i < table.size(); ++i)
    if ((table[i].letter != 0 && table[i].letter == u) || (table[i].other != 0 && table[i].other == u))
      return int(i);
  return -1;
}

ButtonSet makeButtonSet(std::vector<Button> buttons, int start, int esc) {
  ButtonSet s;
  const int count = int(buttons.size());
  std::vector<std::string> captions;
  for (const auto& b : buttons) captions.push_back(b.caption);
  s.hotKeys = hotKeysOf(captions);
  s.current = (start >= 1 && start <= count) ? start : 1;
  // `max` keeps `esc` at 1 for an empty set. With 3 buttons, start 0 and Esc 5 become 1 and 3.
  s.esc = (esc >= 1 && esc <= count) ? esc : std::max(count, 1);
  s.buttons = std::move(buttons);
  return s;
}

int PMENUBUT(const std::vector<Button>& buttons, int start, int esc) {
  ButtonSet set = makeButtonSet(buttons, start, esc);
  return runButtons(set);
}

int PMSG(std::string_view text, std::string_view buttonText, int start, int esc, int palette,
         int batchAnswer) {
  if (palette <= 0) palette = 3;
  const BoxLayout b = splitMessage(text);
  const bool given = !buttonText.empty();
  std::vector<std::string> captions =
      given ? plat::splitParts(buttonText, true) : std::vector<std::string>{};
  if (captions.empty()) captions.push_back(std::string(" ~Ok "));
  const int count = int(captions.size());
  // Fixed before the batch branch because it is also the fallback answer there and when the box
  // cannot be opened.
  const int escButton = (esc >= 1 && esc <= count) ? esc : count;

  if (noKeyWaits()) {
    writeBatchLines(b);
    const int answer = (batchAnswer >= 1 && batchAnswer <= count) ? batchAnswer : escButton;
    // The chosen caption is logged only when there was a real choice; a single-button note prints
    // just its text.
    if (count > 1) con::console().writeLine("> " + plat::alltrim(stripTilde(captions[size_t(answer - 1)])));
    return answer;
  }

  // Width: 40, every part + 2, the buttons + 2 (each its caption + 4, "~" counted).
  int buttonsWidth = 0;
  // For "~Да|~Нет" the captions count 3 and 4, giving 7 + 8 = 15 columns, and the box stays 40
  // wide. The buttons then start at (40 - 15) / 2 = 12 and at 19.
  for (const auto& c : captions) buttonsWidth += int(c.size()) + 4;
  int width = std::max(40, buttonsWidth + 2);
  for (const auto& p : b.parts) width = std::max(width, int(p.size()) + 2);
  // A title with two lines gives 4 + 1 + 3 = 8: two frame rows, a blank, the two lines, a blank,
  // the buttons and their shadow.
  int height = 4 + (b.hasTitle ? 1 : 0) + (b.parts.size() > 1 ? int(b.parts.size()) : 0);

  const int n = openBox(b, height, width, palette);
  if (n < 0) return escButton;
  const int inner = W().innerRows();
  // Counts back from the height actually opened: 8 gives inner row 4, leaving row 5 for the
  // shadow.
  const int row = std::max(0, std::min(height, inner + 2) - 4);
  std::vector<Button> buttons;
  if (!given) {
    buttons.push_back(Button{row, width / 2 - 4, captions[0]});
  } else {
    int col = (width - buttonsWidth) / 2;
    for (const auto& c : captions) {
      buttons.push_back(Button{row, col, c});
      col += int(c.size()) + 4;
    }
  }
  const int pressed = PMENUBUT(buttons, start, escButton);
  XPWCLOSE();
  return pressed >= 1 ? pressed : escButton;
}

int PSOOB(std::string_view text, int palette) {
  if (palette <= 0) palette = 3;
  const BoxLayout b = splitMessage(text);
  // In a run without keys the lines are printed and the window is still opened, so the caller's
  // `XPWCLOSE` has a window to close.
  if (noKeyWaits()) writeBatchLines(b);
  int width = 40;
  for (const auto& p : b.parts) width = std::max(width, int(p.size()) + 2);
  // The title sits in the frame, hence the - 1, but adds a blank row: a title and two lines give 2
  // + 1 + 3 - 1 = 5.
  const int height = 2 + (b.hasTitle ? 1 : 0) + int(b.parts.size()) - 1;
  return openBox(b, height, width, palette);
}

}  // namespace fw
