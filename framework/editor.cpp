// framework/editor.cpp: PEDITOR and PWEDITOR.
#include "framework/editor.hpp"

#include <algorithm>

#include "framework/form.hpp"
#include "framework/msgbox.hpp"
#include "framework/services.hpp"
#include "framework/window.hpp"
#include "framework/wrap.hpp"
#include "platform/console/console.hpp"
#include "platform/text/strtool.hpp"

namespace fw {
namespace {

namespace con = plat::con;

uint8_t entry(int n) { return con::parseColor(PWGETONECOLOR(n)); }

// The line of the wrapped spans that shows character `p`, and its column there. A character that
// no line shows (a forced break) is placed at the end of the line before it.
void locate(const std::vector<WrapSpan>& spans, int p, int& line, int& column) {
  line = 0;
  column = 0;
  for (size_t k = 0; k < spans.size(); ++k) {
    const WrapSpan& s = spans[k];
    if (p < s.start) break;
    line = int(k);
    column = std::min(p - s.start, s.length);
  }
}

// Draws the first `height` lines only; nothing scrolls, so lines past the area stay in the text
// but are not shown.
void draw(int row, int col, int width, int height, const std::string& text,
          const std::vector<WrapSpan>& spans, bool edit) {
  con::Windows& w = con::console().windows();
  const uint8_t attr = entry(edit ? 24 : 17);
  con::UpdateGuard guard(w.screen());
  w.fill(row, col, row + height - 1, col + width - 1, edit ? 176 : ' ', attr);
  for (int k = 0; k < height && k < int(spans.size()); ++k) {
    const WrapSpan& s = spans[size_t(k)];
    std::string line = text.substr(size_t(s.start), size_t(s.length));
    if (s.hyphenated) line += "-";
    w.write(row + k, col, line, attr);
  }
}

void click() {
  SOUND(50, 2);
  SOUND(400, 1);
  SOUND(200, 1);
}

}  // namespace

std::string PEDITOR(int row, int column, int width, int height, std::string& text, int length,
                    bool edit, GetField* field) {
  // Keeps the wrap width at 1 or more and the division below away from zero.
  if (width < 2) width = 2;
  if (length < 0) length = int(text.size());
  // From here the text has exactly `length` characters, and every edit below restores that, so
  // positions 0 to length - 1 can be indexed.
  text = plat::padr(text, length);
  if (height <= 0) height = length / (width - 1) + 1;
  const int wrap = width - 1;
  std::vector<WrapSpan> spans = wrapSpans(text, wrap);
  if (!con::hasConsole()) return text;
  draw(row, column, width, height, text, spans, edit);
  // An empty text has no character for the cursor to stand on, so it is only drawn.
  if (!edit || length == 0) return text;

  con::Windows& w = con::console().windows();
  // Taken after the padding, so that a plain comparison with `text` tells whether anything was
  // edited.
  const std::string entryText = text;
  const bool inForm = field != nullptr;
  int p = 0;
  for (;;) {
    int line = 0, col = 0;
    locate(spans, p, line, col);
    // When the position lies on a line below the area, the cursor is held on the last row.
    w.setCursor(row + std::min(line, height - 1), column + col);
    // With no key to wait for, Esc is taken instead: outside a form the first one undoes any
    // change and the next one leaves, so the loop ends.
    const int key = noKeyWaits() ? con::K_ESC : INKEYTRAP(0);
    bool changed = false;
    const int curStart = spans[size_t(line)].start;
    const int curLen = spans[size_t(line)].length;
    switch (key) {
      case con::K_LEFT: case con::K_CTRL_LEFT:
        if (p > 0) --p;
        continue;
      case con::K_RIGHT: case con::K_CTRL_RIGHT:
        if (p < length - 1) ++p;
        continue;
      case con::K_CTRL_HOME:
        p = curStart;
        continue;
      case con::K_CTRL_END:
        // Stops on the last character of the line, not after it; an empty line gives its start.
        p = std::min(curStart + std::max(curLen - 1, 0), length - 1);
        continue;
      case con::K_END: {
        const WrapSpan& last = spans.back();
        p = std::min(last.start + std::max(last.length - 1, 0), length - 1);
        continue;
      }
      case con::K_INS:
        readSettings().insert = !readSettings().insert;
        click();
        continue;
      case con::K_DEL:
        text.erase(size_t(p), 1);
        // The blank at the end makes up for the erased character.
        text += ' ';
        changed = true;
        break;
      case con::K_BS:
        if (p > 0) {
          text.erase(size_t(p - 1), 1);
          text += ' ';
          --p;
          changed = true;
        }
        break;
      // Deletes back to the nearest stop character, which itself stays. In "one two" with the
      // cursor at 7, the search stops at the blank at 3, so 4 to 6 go and the cursor moves to 4.
      // Right after a stop character nothing is deleted.
      case con::K_CTRL_BS: {
        static const std::string_view stops = " ;.,!?:";
        int q = p - 1;
        while (q >= 0 && stops.find(text[size_t(q)]) == std::string_view::npos) --q;
        const int from = q + 1;
        if (from >= p) continue;  // nothing to delete; the key is not a character to type
        text.erase(size_t(from), size_t(p - from));
        text += std::string(size_t(p - from), ' ');
        p = from;
        changed = true;
        break;
      }
      default:
        break;
    }
    if (!changed) {
      if (!inForm) {
        if (key == con::K_UP || key == con::K_CTRL_UP || key == con::K_DOWN ||
            key == con::K_CTRL_DOWN) {
          const int target = key == con::K_UP || key == con::K_CTRL_UP ? line - 1 : line + 1;
          if (target >= 0 && target < int(spans.size())) {
            const WrapSpan& s = spans[size_t(target)];
            // Keeps the column where the target line is long enough, else takes its last
            // character: column 12 on a line of 8 lands on column 7.
            p = std::min(s.start + std::min(col, std::max(s.length - 1, 0)), length - 1);
          }
          continue;
        }
        if (key == con::K_HOME) {
          p = 0;
          continue;
        }
      }
      // An Esc without a change falls through to the branches below, which leave the editor or
      // pass the key to the form.
      if (key == con::K_ESC && text != entryText) {
        text = entryText;
        p = 0;
        changed = true;
      } else if (key >= 32 && key <= 255) {
        if (readSettings().insert) {
          text.insert(size_t(p), 1, char(key));
          // Cuts off the character pushed past the end. At the last position this amounts to
          // overwriting, as the cursor cannot move further.
          text.resize(size_t(length));
        } else {
          text[size_t(p)] = char(key);
        }
        if (p < length - 1) ++p;
        changed = true;
      } else if (inForm) {
        // The call with true settles whether the form takes the key. The text is stored before the
        // second call applies it, so whatever the key sets off finds the edited text in the field.
        if (PGAPPLYKEY(*field, key, true)) {
          // Storing only a differing value keeps the updated flag unset when the key merely moves
          // through the form.
          if (!(plat::Value(text) == field->varGet())) {
            field->varPut(text);
            PGSETUPDATED(true);
          }
          field->setChanged(text != entryText);
          PGAPPLYKEY(*field, key);
          const plat::Value now = field->varGet();
          // The key may have changed the field's value; padding it back to `length` keeps the
          // cursor position valid.
          if (now.isText()) text = plat::padr(now.text(), length);
          spans = wrapSpans(text, wrap);
          if (field->exitState == GetExit::None) {  // e.g. 402: the form redrew, editing goes on
            PSETREADER(false);  // the text is the data's again
            p = std::min(p, length - 1);
            draw(row, column, width, height, text, spans, true);
            continue;
          }
          draw(row, column, width, height, text, spans, false);
          return text;
        }
        continue;
      } else if (key == con::K_F10 || key == con::K_ENTER || key == con::K_ESC) {
        draw(row, column, width, height, text, spans, false);
        return text;
      } else {
        continue;
      }
    }
    // Spans are offsets into the old text, so they must be rebuilt before drawing and before
    // `locate` runs again.
    spans = wrapSpans(text, wrap);
    draw(row, column, width, height, text, spans, true);
  }
}

std::string PWEDITOR(int top, int left, int width, int height, std::string& text, int length,
                     int positionMode) {
  // Resolved here as well as in `PEDITOR`, because the window height is computed from it.
  if (length < 0) length = int(text.size());
  if (width < 4) width = 4;
  if (height <= 0) height = length / (width - 1) + 3;
  WindowRecord rec;
  rec.height = height;
  rec.width = width;
  rec.frame = true;
  rec.shadow = true;
  rec.mode = positionMode;
  if (top >= 0) rec.top = top;
  if (left >= 0) rec.left = left;
  // If the window does not open, the text goes back untouched, not even padded.
  if (XPWOPEN(rec) < 0) return text;
  CloseCurrentWindow closer;
  // The frame takes one cell on each side, hence the 2 less. Without a field, Up, Down and Home
  // move within the text, and Enter or F10 ends the editing.
  return PEDITOR(0, 0, width - 2, height - 2, text, length, true, nullptr);
}

}  // namespace fw
