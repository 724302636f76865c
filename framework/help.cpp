// framework/help.cpp: the help context stack, the help file format, the help window with its text
// view and editor, the topic index and the export and import of the help text.
#include "framework/help.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "framework/desktop.hpp"
#include "framework/form.hpp"
#include "framework/getfield.hpp"
#include "framework/menu.hpp"
#include "framework/msgbox.hpp"
#include "framework/services.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/core/config.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace fw {

using namespace plat::text::literals;
namespace con = plat::con;

namespace {

// Content that starts with these bytes is read as help format; parseHelp takes anything else as
// one plain text, and isHelpContent rejects it. The topic count follows directly on the same line.
constexpr std::string_view kSignature = "VitraHelp";
// Lines end with this pair, and the parsers step over it with `+ 2`. A lone CR or LF does not
// split a line.
constexpr std::string_view kCrLf = "\r\n";
constexpr int kPalette = 5;
// A text field without a template is edited in the length of its value, so this is also the
// longest file name that can be typed.
constexpr int kImportNameWidth = 22;

// ---- module state ------------------------------------------------------------------------------

struct HelpState {
  std::vector<plat::Value> contexts;
  // Rows (1-based) the help was opened at or moved to, newest last. It outlives the window, so F9
  // can go back to a row from an earlier opening.
  std::vector<int> history{1};
  // 1-based bar position in the topic index. An import or a deletion may leave fewer topics than
  // this, so topicIndex clamps it before use.
  int indexPos = 1;
  bool edit = false;
  // Set while HLPWINDOW runs; a nested call sees it and returns with the refusal sound.
  bool running = false;
};

// The state is built on the first call, so code that runs during static initialisation can use it
// as well.
HelpState& S() {
  static HelpState s;
  return s;
}

// The marker is one byte in the program's code page, so offsets and lengths around it count bytes.
char marker() { return "Ё"_cp[0]; }

// Mark "10" gives the marker character followed by "10"; an empty mark gives the bare marker.
std::string markerOf(std::string_view mark) { return std::string(1, marker()) + std::string(mark); }

// The mark field of an index line for a topic without a mark: the marker character alone.
bool isNoMark(std::string_view field) { return field.size() == 1 && field[0] == marker(); }

std::string upperTrim(std::string_view s) { return plat::text::upper(plat::alltrim(s)); }

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// A key that types a character: CP866 32..255 except 127, which is Ctrl+Backspace.
bool typesChar(int key) { return key >= 32 && key <= 255 && key != con::K_CTRL_BS; }

// PCEXEPATH wins when it is set, else the configured program directory. The path comes back with
// its closing slash, so callers append a bare file name.
std::string programDirectory() {
  if (!PCEXEPATH.empty()) return plat::fs::addSlash(PCEXEPATH);
  return plat::fs::addSlash(plat::config::programDir());
}

con::Windows& W() { return con::console().windows(); }

// Splits the text into its lines at CR LF (a text without one is one line).
std::vector<std::string> splitLines(std::string_view text) {
  // The result has at least one element, which TextArea relies on: "" gives one empty line, and a
  // text ending in CR LF gives an empty last line, so joinLines restores the same bytes.
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = text.find(kCrLf, start);
    if (p == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, p - start));
    start = p + 2;
  }
}

// The break goes between lines and not after the last one, which makes this the exact inverse of
// splitLines.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += kCrLf;
    out += lines[i];
  }
  return out;
}

// Stands in wherever a topic list would be empty, so that the index has at least one line to put
// its bar on.
HelpTopic unchosenTopic() {
  HelpTopic t;
  t.title = std::string("Невыбpанный"_cp);
  return t;
}

// A failed write of a help file: the 2000 Hz tone and the box with the file's name.
void reportWriteFailure(const std::string& file) {
  SOUND(2000, 2);
  PMSG(std::string("Ошибка|"_cp) + std::string("файл : "_cp) + file + "|" +
       std::string("Ошибка записи !"_cp));
}

// A plain file name: no drive, no directory parts, not only dots.
bool plainName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find_first_of("\\/:") != std::string_view::npos) return false;
  return name.find_first_not_of('.') != std::string_view::npos;
}


// Returns what XPWOPEN returns. Callers leave on a negative value before they create their
// CloseCurrentWindow guard, so a failed opening has no guard to run.
int openWindow(int palette, int height, int width, std::string title) {
  WindowRecord r;
  r.palette = palette;
  r.height = height;
  r.width = width;
  r.title = std::move(title);
  r.frame = true;
  r.shadow = true;
  r.mode = 5;
  r.dimPrevious = true;
  return XPWOPEN(r);
}

// ---- the topic index ---------------------------------------------------------------------------

// The item editor "Pедактоp": a form of the title (61) and the mark (30) with the button that
// saves and leaves, which is also the form's Esc button.
void editTopic(HelpTopic& t) {
  if (openWindow(kPalette, 8, 70, std::string("Pедактоp"_cp)) < 0) return;
  CloseCurrentWindow close;
  // The form edits these padded copies, not the topic. The padding sets the width of each field,
  // and the copies must outlive the form because its data blocks refer to them.
  plat::Value title(plat::padr(t.title, 61)), mark(plat::padr(t.mark, 30));
  FormElement eTitle;
  eTitle.labelRow = 1;
  eTitle.labelCol = 1;
  eTitle.label = std::string("~Пункт"_cp);
  eTitle.data = GetSet::of(title);
  FormElement eMark;
  eMark.labelRow = 2;
  eMark.labelCol = 1;
  eMark.label = std::string("~Метка"_cp);
  eMark.data = GetSet::of(mark);
  // An index line is split at its blanks: a mark with a blank inside would read back as another
  // mark, row, offset and title.
  eMark.valid = Condition(std::function<bool(GetField&)>([](GetField& f) {
    return plat::alltrim(f.unTransform().text()).find(' ') == std::string::npos;
  }));
  FormElement ok;
  ok.labelRow = 4;
  ok.label = std::string("     ~Ok     "_cp);
  // The tilde is removed before measuring because it is not part of the visible width: the label
  // counts 12 characters, so in an inner width of 68 it starts at column 28. The max keeps the
  // column from going negative in a narrow window.
  ok.labelCol = std::max(0, (W().innerCols() - int(stripTilde(ok.label).size())) / 2);
  ok.kind = ElementKind::Button;
  ok.cargo.action = Action([] { return plat::Value(401); });
  ok.cargo.key = con::K_ESC;
  XPRUNGET(XPNEWGET({eTitle, eMark, ok}));
  // Written back however the form was left. The title keeps its leading blanks, but the mark loses
  // them: an index line starts with its mark and is split at the first blank, so a leading blank
  // would read back as an empty mark.
  t.title = plat::rtrim(title.text());
  t.mark = plat::alltrim(mark.text());
}

// The topic index window; → the chosen topic (0-based), or nothing.
std::optional<size_t> topicIndex(HelpDoc& doc, bool edit) {
  HelpState& s = S();
  // From here on the list has at least one topic, which the clamps to 1..n below need; deletion
  // keeps it that way.
  if (doc.topics.empty()) doc.topics.push_back(unchosenTopic());
  if (openWindow(kPalette, 20, 66, std::string("Индекс"_cp)) < 0) return std::nullopt;
  CloseCurrentWindow close;
  if (edit) {
    PWOBJECT(3, std::string("  Индекс : `"_cp) + HLPGETMARK() + "'", "R");
    PSTAT(std::string("1 2Добавить 3Удалить 4Pедакт"_cp));
  } else {
    PSTAT("1 ");
  }
  const int bar = PWOBJECT(4, 0, 0, 1, int(doc.topics.size()));
  con::Windows& w = W();
  const int rows = w.innerRows();
  int cur = std::clamp(s.indexPos, 1, int(doc.topics.size()));
  // Puts the selected topic on the last row when it does not fit on the first page: with 18 rows
  // and topic 25 the list starts at 8.
  int top = std::max(1, cur - rows + 1);
  for (;;) {
    // Counted again on each pass because the keys below add and delete topics. They also move
    // `cur` without checking it; the clamp here brings it back into 1..n, and `top` then shifts
    // just far enough to show it.
    const int n = int(doc.topics.size());
    cur = std::clamp(cur, 1, n);
    if (cur < top) top = cur;
    if (cur > top + rows - 1) top = cur - rows + 1;
    top = std::clamp(top, 1, std::max(1, n));
    {
      con::UpdateGuard batch(w.screen());
      for (int r = 0; r < rows; ++r) {
        const int i = top + r;
        const std::string text =
            i <= n ? doc.topics[size_t(i - 1)].title : std::string();
        w.write(r, 0, plat::padr(text, w.innerCols()),
                paletteAttr(kPalette, i == cur ? 17 : 2));
      }
      PWSETOBJECT(bar, cur, n);
    }
    // Stored on each pass, so the position is kept whichever key closes the index.
    s.indexPos = cur;
    const int key = INKEYTRAP(0);
    switch (key) {
      case con::K_UP: --cur; break;
      case con::K_DOWN: ++cur; break;
      case con::K_PGUP: cur -= rows; break;
      case con::K_PGDN: cur += rows; break;
      case con::K_HOME: case con::K_CTRL_PGUP: cur = 1; break;
      case con::K_END: case con::K_CTRL_PGDN: cur = n; break;
      case con::K_ENTER:
        return size_t(cur - 1);
      case con::K_ESC: case con::K_F10:
        return std::nullopt;
      case con::K_F1:
        HELP();
        break;
      default:
        if (!edit) break;
        if (key == con::K_F2) {
          HelpTopic t;
          t.title = std::string("добавлен"_cp);
          doc.topics.push_back(t);
          cur = int(doc.topics.size());
        } else if (key == con::K_INS) {
          HelpTopic t;
          t.title = std::string("вставлен"_cp);
          // The new topic goes before the current one and `cur` stays, so the bar lands on the new
          // topic. F2 appends at the end instead and moves the bar there.
          doc.topics.insert(doc.topics.begin() + (cur - 1), t);
        } else if (key == con::K_F3) {
          // The last remaining topic is replaced by a placeholder instead of being erased, without
          // a question, so the list never becomes empty.
          if (n == 1) {
            refusalSound();
            HelpTopic t;
            t.title = std::string("Неопpеделен"_cp);
            doc.topics[0] = t;
          } else if (PMSG(std::string("Внимание !|Удалить запись ?"_cp),
                          std::string("~Да;~Нет"_cp), 1, 2) == 1) {
            // After deleting the last line `cur` is one past the end until the next pass clamps
            // it.
            doc.topics.erase(doc.topics.begin() + (cur - 1));
          }
        } else if (key == con::K_F4 || key == con::K_SPACE) {
          editTopic(doc.topics[size_t(cur - 1)]);
        }
        break;
    }
  }
}

// ---- the text area -----------------------------------------------------------------------------

// The help text in the window's inner area: read-only (the view scrolls) or editable (a cursor
// over lines of any length, no word wrap; the view follows the cursor).
class TextArea {
 public:
  TextArea(std::string_view text, bool edit) : lines_(splitLines(text)), edit_(edit) {}

  std::string text() const { return joinLines(lines_); }
  int row() const { return edit_ ? line_ + 1 : top_ + 1; }

  // Positions the area at a row (1 = first line): that line at the top.
  void goTo(int row) {
    // The line list is never empty, so the range 1..n is valid and a row beyond the text ends on
    // its last line. Cursor and view move together, and the column goes back to the start.
    const int n = int(lines_.size());
    row = std::clamp(row, 1, n);
    line_ = row - 1;
    col_ = 0;
    top_ = line_;
    left_ = 0;
    clampTop();
  }

  // Runs until a key the window handles; → that key.
  int run(const std::function<void()>& decorate) {
    con::Windows& w = W();
    const auto oldShape = w.cursorShape();
    // Puts the previous cursor shape back on every way out of the key loop.
    struct Shape {
      con::Windows& w;
      con::CursorShape s;
      ~Shape() { w.setCursorShape(s); }
    } restore{w, oldShape};
    w.setCursorShape(edit_ ? (insert_ ? con::CursorShape::Insert : con::CursorShape::Normal)
                           : con::CursorShape::Hidden);
    for (;;) {
      draw(decorate);
      int key = INKEYTRAP(0);
      // In view mode these keys act as Ctrl+Home and bring the left edge back to column 0.
      if (!edit_ && (key == con::K_RIGHT || key == con::K_END)) key = con::K_CTRL_HOME;
      switch (key) {
        // These keys belong to the window in both modes and never reach the handlers below. Which
        // other keys leave depends on the mode: Ins when viewing, F3 and F4 when editing.
        case con::K_F2: case con::K_F9: case con::K_ESC: case con::K_F10:
          return key;
        case con::K_F1:
          HELP();
          continue;
        default:
          break;
      }
      if (edit_ ? editKey(key) : viewKey(key)) return key;
      if (edit_) w.setCursorShape(insert_ ? con::CursorShape::Insert : con::CursorShape::Normal);
    }
  }

 private:
  // At least 1, so a page key moves by something and the scrolling arithmetic in follow() holds
  // even in a tiny window.
  int rows() const { return std::max(1, W().innerRows()); }
  int cols() const { return std::max(1, W().innerCols()); }
  int lineCount() const { return int(lines_.size()); }

  // Any line may stand at the top, even the last one with blank rows under it. This also absorbs
  // negative results: Ctrl+PgDn on 5 lines with 20 rows computes -15 and ends at 0.
  void clampTop() {
    top_ = std::clamp(top_, 0, std::max(0, lineCount() - 1));
  }

  // The view follows the cursor.
  void follow() {
    line_ = std::clamp(line_, 0, lineCount() - 1);
    col_ = std::clamp(col_, 0, int(lines_[size_t(line_)].size()));
    if (line_ < top_) top_ = line_;
    if (line_ >= top_ + rows()) top_ = line_ - rows() + 1;
    if (col_ < left_) left_ = col_;
    if (col_ >= left_ + cols()) left_ = col_ - cols() + 1;
  }

  void draw(const std::function<void()>& decorate) {
    con::Windows& w = W();
    con::UpdateGuard batch(w.screen());
    const uint8_t attr = paletteAttr(kPalette, 2);
    for (int r = 0; r < rows(); ++r) {
      const int i = top_ + r;
      std::string shown;
      if (i < lineCount()) {
        const std::string& l = lines_[size_t(i)];
        // substr throws when it starts past the end, so a line shorter than the scrolled-off part
        // is shown blank. The padding below wipes what the row held before.
        if (size_t(left_) < l.size()) shown = l.substr(size_t(left_), size_t(cols()));
      }
      w.write(r, 0, plat::padr(shown, cols()), attr);
    }
    // Runs after the text rows, so what it writes stays on top of them, and before the cursor is
    // placed.
    if (decorate) decorate();
    if (edit_) w.setCursor(line_ - top_, col_ - left_);
  }

  // View mode: the keys scroll the text; → true when the key leaves the area.
  bool viewKey(int key) {
    switch (key) {
      case con::K_INS: return true;
      case con::K_UP: --top_; break;
      case con::K_DOWN: ++top_; break;
      case con::K_PGUP: top_ -= rows(); break;
      case con::K_PGDN: top_ += rows(); break;
      case con::K_CTRL_PGUP: top_ = 0; break;
      case con::K_CTRL_PGDN: top_ = lineCount() - rows(); break;
      case con::K_LEFT: left_ = std::max(0, left_ - 1); break;
      case con::K_HOME: case con::K_CTRL_HOME: left_ = 0; break;
      default: break;
    }
    clampTop();
    return false;
  }

  void insertChar(char c) {
    std::string& l = lines_[size_t(line_)];
    // At the end of a line there is nothing to overwrite, so overtype mode inserts there too.
    if (insert_ || col_ >= int(l.size())) l.insert(size_t(col_), 1, c);
    else l[size_t(col_)] = c;
    ++col_;
  }

  // Edit mode; → true when the key leaves the area.
  bool editKey(int key) {
    switch (key) {
      case con::K_F3: case con::K_F4: return true;
      case con::K_F5: insertChar(marker()); break;
      case con::K_UP: --line_; break;
      case con::K_DOWN: ++line_; break;
      case con::K_LEFT:
        if (col_ > 0) --col_;
        else if (line_ > 0) { --line_; col_ = int(lines_[size_t(line_)].size()); }
        break;
      case con::K_RIGHT:
        if (col_ < int(lines_[size_t(line_)].size())) ++col_;
        else if (line_ + 1 < lineCount()) { ++line_; col_ = 0; }
        break;
      case con::K_HOME: col_ = 0; break;
      case con::K_END: col_ = int(lines_[size_t(line_)].size()); break;
      case con::K_CTRL_HOME: line_ = top_; col_ = 0; break;
      case con::K_CTRL_END: line_ = std::min(lineCount() - 1, top_ + rows() - 1); break;
      // Cursor and view move by the same amount, so the cursor keeps its screen row unless an end
      // of the text stops it. The top is clamped here because follow() clamps just the cursor.
      case con::K_PGUP: line_ -= rows(); top_ -= rows(); clampTop(); break;
      case con::K_PGDN: line_ += rows(); top_ += rows(); clampTop(); break;
      case con::K_CTRL_PGUP: line_ = 0; col_ = 0; break;
      case con::K_CTRL_PGDN: line_ = lineCount() - 1; col_ = int(lines_.back().size()); break;
      case con::K_INS: insert_ = !insert_; break;
      case con::K_ENTER: {
        std::string& l = lines_[size_t(line_)];
        // The tail is copied and cut off before the new line is inserted: the insertion may move
        // the vector's storage, after which `l` must not be used.
        std::string rest = l.substr(size_t(col_));
        l.erase(size_t(col_));
        lines_.insert(lines_.begin() + line_ + 1, rest);
        ++line_;
        col_ = 0;
        break;
      }
      case con::K_BS:
        if (col_ > 0) {
          lines_[size_t(line_)].erase(size_t(--col_), 1);
        } else if (line_ > 0) {
          // At column 0 the line joins the one above. Its text is copied before the erase, and the
          // column is taken before the append, so the cursor stays at the seam: "ab" and "cd" give
          // "abcd" with the cursor at 2.
          const std::string l = lines_[size_t(line_)];
          lines_.erase(lines_.begin() + line_);
          --line_;
          col_ = int(lines_[size_t(line_)].size());
          lines_[size_t(line_)] += l;
        }
        break;
      case con::K_DEL: {
        std::string& l = lines_[size_t(line_)];
        if (col_ < int(l.size())) {
          l.erase(size_t(col_), 1);
        } else if (line_ + 1 < lineCount()) {
          l += lines_[size_t(line_ + 1)];
          lines_.erase(lines_.begin() + line_ + 1);
        }
        break;
      }
      case con::K_CTRL_Y:
        // The last remaining line is emptied, not erased, because the rest of the class indexes
        // `lines_` without checking for an empty list. Erasing the bottom line leaves `line_` one
        // too high until follow() corrects it.
        if (lineCount() > 1) lines_.erase(lines_.begin() + line_);
        else lines_[0].clear();
        col_ = 0;
        break;
      default:
        if (typesChar(key)) insertChar(char(key));
        break;
    }
    // The cases above may leave the cursor outside the text; it must be brought back here before
    // the next key or redraw uses it as an index.
    follow();
    return false;
  }

  std::vector<std::string> lines_;
  bool edit_;
  bool insert_ = true;
  int line_ = 0, col_ = 0;  // cursor (edit mode), 0-based
  int top_ = 0, left_ = 0;  // first line and column shown
};

// ---- export and import -------------------------------------------------------------------------

bool exportHelp(const HelpDoc& doc, std::string_view name) {
  const std::string path = programDirectory() + std::string(name);
  // The text file is not byte-inverted and has every offset written as 0. In edit mode the markers
  // stand in the text itself, and collectMarkers finds the places again from them after an import.
  if (plat::fs::writeFileAtomic(path, formatHelp(doc, true))) return true;
  reportWriteFailure(path);
  return false;
}

// Asks for the name of the text file and reads it into `doc` after backing up the current help.
void importHelp(HelpDoc& doc) {
  std::string name;
  {
    if (openWindow(kPalette, 5, 28, std::string("Имя файла ?"_cp)) < 0) return;
    CloseCurrentWindow close;
    // A plain name of an existing file in the program directory, or nothing (cancel).
    plat::Value typed(plat::space(kImportNameWidth));
    GetField field(1, 2, GetSet::of(typed));
    field.colorNormal = paletteAttr(kPalette, 17);
    field.colorFocus = paletteAttr(kPalette, 24);
    field.postBlock = [](GetField& f) {
      // The check reads the editing buffer, because the typed name reaches `typed` only when the
      // field is assigned. An empty name passes, so the field can be left to cancel.
      const std::string n = plat::alltrim(f.unTransform().text());
      return n.empty() || (plainName(n) && plat::fs::isFile(programDirectory() + n));
    };
    READMODAL(field);
    // Esc leaves the field with whatever was last written to it: check the name again.
    name = plat::alltrim(typed.text());
    if (name.empty() || !plainName(name) || !plat::fs::isFile(programDirectory() + name)) return;
  }
  if (PMSG(std::string("Сообщение|Записать данные `Помощь' из|текстового файла "_cp) + name,
           std::string("~Да|~Нет"_cp)) != 1)
    return;
  // The current help, including edits made in this window, is saved before anything is replaced.
  // If that fails, `content` stays empty and the function returns with `doc` untouched.
  const std::string bak = programDirectory() + "vitra.bak";
  const int note = PSOOB(std::string("Минуточку|Пеpезаписывается `Помощь'...|~создан "_cp) + bak);
  const bool saved = exportHelp(doc, "vitra.bak");
  std::optional<std::string> content =
      saved ? plat::fs::readFile(programDirectory() + name) : std::nullopt;
  if (note >= 0) XPWCLOSE();
  if (!content) return;
  // A file without the signature is accepted as well: it becomes the whole help text under one
  // placeholder topic.
  doc = parseHelp(*content);
  S().indexPos = 1;
}

}  // namespace

// ---- context stack -----------------------------------------------------------------------------

void HLPPUSH(const plat::Value& id) { S().contexts.push_back(id); }

void HLPPOP() {
  if (!S().contexts.empty()) S().contexts.pop_back();
}

// An empty stack gives an empty value, which HLPGETMARK turns into an empty mark.
plat::Value HLPGET() { return S().contexts.empty() ? plat::Value() : S().contexts.back(); }

bool HLPISEDIT() { return S().edit; }

bool HLPISEDIT(bool flag) {
  S().edit = flag;
  return flag;
}

std::string HLPGETMARK() {
  const plat::Value id = HLPGET();
  if (id.isNumber()) {
    const double v = id.number();
    // Whole numbers are written without decimals, so context 12.0 matches the mark "12". The limit
    // keeps the cast within the range of long long; fractions such as 12.5, infinities and larger
    // values go through numberToText.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
      return std::to_string(static_cast<long long>(v));
    return plat::numberToText(v);
  }
  if (id.isText()) return plat::alltrim(id.text());
  return "";
}

size_t helpContextDepth() { return S().contexts.size(); }

// ---- file format -------------------------------------------------------------------------------

std::string_view helpSignature() { return kSignature; }
char helpMarkerChar() { return marker(); }
std::string helpFilePath() { return programDirectory() + "vitra.hlp"; }

// Applying it twice gives the input back (65 becomes 190, then 65 again), so the same function
// serves reading and writing.
std::string invertBytes(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = char(255 - static_cast<unsigned char>(c));
  return out;
}

// Reads decoded content leniently: missing or negative numbers fall back to lowest values, and a
// count larger than the lines present just stops at the end. Strict checking is left to
// isHelpContent.
HelpDoc parseHelp(std::string_view content) {
  HelpDoc doc;
  if (content.substr(0, kSignature.size()) != kSignature) {
    doc.topics.push_back(unchosenTopic());
    doc.text = std::string(content);
    return doc;
  }
  size_t p = content.find(kCrLf);
  const std::string_view head =
      content.substr(kSignature.size(), p == std::string_view::npos ? std::string_view::npos
                                                                      : p - kSignature.size());
  const int count = std::max(0, int(plat::parseNumber(head)));
  size_t pos = p == std::string_view::npos ? content.size() : p + 2;
  for (int i = 0; i < count && pos < content.size(); ++i) {
    size_t end = content.find(kCrLf, pos);
    const std::string_view line =
        content.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? content.size() : end + 2;
    // The line splits at its first three blanks: mark, row, offset, title.
    std::string_view parts[4];
    // The line "12 40 1805 Print a report" gives mark 12, row 40, offset 1805 and the title with
    // its own blanks intact. When blanks are missing, the remaining parts stay empty.
    std::string_view rest = line;
    for (int k = 0; k < 3; ++k) {
      const size_t b = rest.find(' ');
      if (b == std::string_view::npos) {
        parts[k] = rest;
        rest = {};
        break;
      }
      parts[k] = rest.substr(0, b);
      rest = rest.substr(b + 1);
    }
    parts[3] = rest;
    HelpTopic t;
    t.mark = isNoMark(parts[0]) ? std::string() : std::string(parts[0]);
    t.row = std::max(1, int(plat::parseNumber(parts[1])));
    t.offset = std::max(0, int(plat::parseNumber(parts[2])));
    t.title = std::string(parts[3]);
    doc.topics.push_back(std::move(t));
  }
  if (doc.topics.empty()) doc.topics.push_back(unchosenTopic());
  doc.text = std::string(content.substr(std::min(pos, content.size())));
  return doc;
}

// The count is padded to 10 characters, so 12 topics give the signature, eight blanks and "12". A
// topic without a mark gets the bare marker character, since an empty first part would make
// isHelpContent reject the file.
std::string formatHelp(const HelpDoc& doc, bool plain) {
  std::string out(kSignature);
  out += plat::padl(std::to_string(doc.topics.size()), 10);
  out += kCrLf;
  for (const HelpTopic& t : doc.topics) {
    out += t.mark.empty() ? std::string(1, marker()) : t.mark;
    out += " " + std::to_string(t.row) + " " + (plain ? std::string("0") : std::to_string(t.offset));
    out += " " + t.title;
    out += kCrLf;
  }
  out += doc.text;
  return out;
}

// Returns the 1-based position of the marker character, the same form as a topic's `offset`, which
// leaves 0 free for "not found". The comparison is case-sensitive.
int findMarker(std::string_view text, std::string_view mark) {
  // Only a whole marker counts: "Ё1" inside "Ё10" is topic 10's, and taking it would move that
  // topic's place to topic 1 when the help closes.
  const std::string m = markerOf(mark);
  for (size_t p = text.find(m); p != std::string_view::npos; p = text.find(m, p + 1)) {
    const size_t after = p + m.size();
    if (after >= text.size() || text[after] == ' ' || isLineEnd(text[after])) return int(p) + 1;
  }
  return 0;
}

int lineOfPosition(std::string_view text, int position) {
  const size_t upto = std::min(text.size(), size_t(std::max(0, position - 1)));
  int line = 1;
  for (size_t p = text.find(kCrLf); p != std::string_view::npos && p < upto;
       p = text.find(kCrLf, p + 2))
    ++line;
  return line;
}

// Overwrites characters instead of inserting them, so the text keeps its length and the offsets of
// the other topics stay right. The places written to are the blanks collectMarkers left; an offset
// whose marker would run past the end of the text is skipped.
void placeMarkers(HelpDoc& doc) {
  for (HelpTopic& t : doc.topics) {
    if (isNoMark(t.mark)) t.mark.clear();
    if (t.mark.empty() || t.offset <= 0) continue;
    const std::string m = markerOf(t.mark);
    const size_t at = size_t(t.offset - 1);
    if (at + m.size() > doc.text.size()) continue;
    doc.text.replace(at, m.size(), m);
  }
}

// The reverse of placeMarkers: it takes each topic's row and offset from its marker and blanks the
// marker at equal length, so positions already stored stay valid. A topic whose marker is gone
// falls back to row 1 and offset 0. With a repeated mark, the second topic finds the next marker,
// since the first is already blanked.
void collectMarkers(HelpDoc& doc) {
  for (HelpTopic& t : doc.topics) {
    if (t.mark.empty()) continue;
    const int pos = findMarker(doc.text, t.mark);
    if (pos == 0) {
      t.row = 1;
      t.offset = 0;
      continue;
    }
    size_t end = size_t(pos - 1);
    while (end < doc.text.size() && doc.text[end] != ' ' && !isLineEnd(doc.text[end])) ++end;
    doc.text.replace(size_t(pos - 1), end - size_t(pos - 1), end - size_t(pos - 1), ' ');
    t.row = lineOfPosition(doc.text, pos);
    t.offset = pos;
  }
}

// Decides whether a decoded file may be shown and later overwritten. Every index line the header
// promises must be there, closed by CR LF, with a mark and two plain numbers, and no offset may
// lie beyond the text.
bool isHelpContent(std::string_view content) {
  if (content.substr(0, kSignature.size()) != kSignature) return false;
  auto digits = [](std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
      if (c < '0' || c > '9') return false;
    return true;
  };
  const size_t p = content.find(kCrLf);
  if (p == std::string_view::npos) return false;
  std::string_view head = content.substr(kSignature.size(), p - kSignature.size());
  while (!head.empty() && head.front() == ' ') head.remove_prefix(1);
  // The digit limits here and below (6 for the count, 9 for row and offset) keep the values inside
  // an int: 999999999 still fits.
  if (!digits(head) || head.size() > 6) return false;
  const int count = int(plat::parseNumber(head));
  size_t pos = p + 2;
  std::vector<int> offsets;
  for (int i = 0; i < count; ++i) {
    const size_t end = content.find(kCrLf, pos);
    if (end == std::string_view::npos) return false;
    std::string_view line = content.substr(pos, end - pos);
    pos = end + 2;
    std::string_view parts[3];
    for (int k = 0; k < 3; ++k) {
      const size_t b = line.find(' ');
      if (b == std::string_view::npos) return false;
      parts[k] = line.substr(0, b);
      line.remove_prefix(b + 1);
    }
    if (parts[0].empty() || !digits(parts[1]) || !digits(parts[2]) || parts[1].size() > 9 ||
        parts[2].size() > 9)
      return false;
    offsets.push_back(int(plat::parseNumber(parts[2])));
  }
  const size_t textSize = content.size() - pos;
  for (int o : offsets)
    if (o < 0 || size_t(o) > textSize) return false;
  return true;
}

// The three outputs are optional. `raw` gets the bytes as stored, still inverted, for
// writeHelpFile to compare with. A missing file counts as readable and gives a document with one
// placeholder topic.
HelpDoc readHelpFile(std::string* raw, bool* existed, bool* readable) {
  if (readable) *readable = true;
  std::optional<std::string> bytes = plat::fs::readFile(helpFilePath());
  if (raw) *raw = bytes ? *bytes : std::string();
  if (existed) *existed = bytes.has_value();
  if (!bytes) {
    HelpDoc doc;
    doc.topics.push_back(unchosenTopic());
    return doc;
  }
  const std::string content = invertBytes(*bytes);
  if (readable) *readable = isHelpContent(content);
  return parseHelp(content);
}

bool writeHelpFile(const HelpDoc& doc, std::string_view previous) {
  const std::string path = helpFilePath();
  const std::string bytes = invertBytes(formatHelp(doc));
  // Unchanged content is not written again. The file is still looked for, so one deleted while the
  // help was open is created anew.
  if (bytes == previous && plat::fs::isFile(path)) return true;
  return plat::fs::writeFileAtomic(path, bytes);
}

// ---- history -----------------------------------------------------------------------------------

const std::vector<int>& helpHistory() { return S().history; }

int helpHistoryRow() {
  if (S().history.empty()) {
    refusalSound();
    return 1;
  }
  return S().history.back();
}

int helpIndexPosition() { return S().indexPos; }

void resetHelp() {
  HelpState& s = S();
  s.contexts.clear();
  s.history = {1};
  s.indexPos = 1;
  s.edit = false;
  s.running = false;
}

// ---- the help window ---------------------------------------------------------------------------

namespace {

// The start row for the current mark: edit mode by the marker in the text, view mode by the
// index; the last row of the history otherwise.
int startRow(const HelpDoc& doc, std::string_view text, bool edit) {
  // While editing, the rows in the index go stale as lines are added or removed, so the marker is
  // searched in the text itself. Viewing uses the stored row and ignores case. An empty or unknown
  // mark ends at the last history row.
  const std::string mark = HLPGETMARK();
  if (!mark.empty()) {
    if (edit) {
      if (const int pos = findMarker(text, mark)) return lineOfPosition(text, pos);
    } else {
      const std::string want = upperTrim(mark);
      for (const HelpTopic& t : doc.topics)
        if (upperTrim(t.mark) == want) return t.row;
    }
  }
  return helpHistoryRow();
}

}  // namespace

// Reads the file, puts the markers into the text when editing, and lets TextArea handle keys until
// one concerns the window. During the loop the live text is in `area`, so each action that needs
// it copies it into `doc.text` first. On closing, the markers go back into the index before the
// file is written.
void HLPWINDOW() {
  HelpState& s = S();
  if (s.running) {
    refusalSound();
    return;
  }
  if (noKeyWaits()) return;
  // Runs on every return below. The depth is taken before any topic is chosen, so contexts pushed
  // from the index are dropped again: after two choices the stack is two deeper and is popped
  // twice.
  struct Running {
    bool& flag;
    size_t depth;
    ~Running() {
      flag = false;
      while (helpContextDepth() > depth) HLPPOP();
    }
  } running{s.running, helpContextDepth()};
  s.running = true;
  // Copied once, so a change of the flag while the window is open cannot switch modes between
  // placing and collecting the markers.
  const bool edit = s.edit;

  // 1. The window and its key bar.
  if (openWindow(kPalette, 22, 72, std::string("Помощь"_cp)) < 0) return;
  CloseCurrentWindow closeHelp;
  std::string keys(std::string("1 2Индекс 9Пpедыд. "_cp));
  if (edit) {
    keys += std::string("3В"_cp) + '\0' + std::string("файл 4Из"_cp) + '\0' +
            std::string("файла 5Метка"_cp);
  }
  PSTAT(keys);

  // 2-3. The file, with the markers back in the text when editing. A file that is not a help
  // file (foreign or damaged) is neither shown nor ever written over: it may be someone's text.
  std::string raw;
  bool existed = false, readable = true;
  HelpDoc doc = readHelpFile(&raw, &existed, &readable);
  if (existed && !readable) {
    refusalSound();
    PMSG(std::string("Сообщение|Невозможно прочитать файл помощи|"_cp) + helpFilePath() +
         std::string("|Это не файл помощи или он поврежден"_cp));
    return;
  }
  if (edit) placeMarkers(doc);

  // Covers the last text row with the current mark after each redraw. The mark is read anew each
  // time, so a topic just chosen in the index shows at once.
  auto decorate = [&] {
    if (!edit) return;
    PWPROTECT(false);
    con::Windows& w = W();
    w.write(w.innerRows() - 1, 1, markerOf(plat::padr(HLPGETMARK(), 30)),
            paletteAttr(kPalette, 19));
    PWPROTECT(true);
  };

  // 4-5. The text at the start row; the keys until the window closes.
  TextArea area(doc.text, edit);
  int row = startRow(doc, doc.text, edit);
  // The row shown is the newest entry. From {1}, opening at 40 and choosing 75 gives {1, 40, 75};
  // F9 then goes to 40 and to 1.
  s.history.push_back(row);
  area.goTo(row);
  for (bool open = true; open;) {
    const int key = area.run(decorate);
    switch (key) {
      case con::K_F2:
      case con::K_INS: {
        // startRow searches `doc.text` when editing, so it needs the text as it stands now, with
        // markers typed since the last copy.
        doc.text = area.text();
        if (auto chosen = topicIndex(doc, edit)) {
          // The choice is passed on as a context, so startRow finds its place like that of any
          // other. A topic without a mark therefore leads to the last history row.
          HLPPUSH(plat::Value(doc.topics[*chosen].mark));
          row = startRow(doc, doc.text, edit);
          s.history.push_back(row);
          area.goTo(row);
        }
        break;
      }
      case con::K_F9:
        // Drops the row shown and goes to the one before. When that empties the list,
        // helpHistoryRow gives the refusal sound and row 1, and the 1 is pushed back afterwards;
        // pushing it earlier would silence the sound.
        if (!s.history.empty()) s.history.pop_back();
        area.goTo(helpHistoryRow());
        if (s.history.empty()) s.history.push_back(1);
        break;
      case con::K_F3: {
        doc.text = area.text();
        const int note =
            PSOOB(std::string("Минуточку|Спасается в текстовый файл "_cp) + programDirectory() +
                  "vitra.txt");
        exportHelp(doc, "vitra.txt");
        if (note >= 0) XPWCLOSE();
        open = false;
        break;
      }
      case con::K_F4:
        doc.text = area.text();
        importHelp(doc);
        // The closing code takes its text from `area`, so the area must be rebuilt here, or the
        // old text would be written under the imported topics.
        area = TextArea(doc.text, edit);
        open = false;
        break;
      default:  // Esc, F10
        open = false;
        break;
    }
  }

  // Closing: in edit mode the markers into the index and the file written when it changed;
  // viewing never writes it.
  if (!edit) return;
  // The order matters: collectMarkers needs the final text with its markers, and the file must be
  // formatted after it has filled in rows and offsets. `raw` holds the bytes read at opening, for
  // the comparison.
  doc.text = area.text();
  collectMarkers(doc);
  if (!writeHelpFile(doc, raw)) reportWriteFailure(helpFilePath());
}

bool HLPFILETEST(std::string_view fileName) {
  if (plat::fs::isFile(fileName)) return true;
  refusalSound();
  PMSG(std::string("Ошибка|Файла не найден..."_cp) + std::string(fileName));
  return false;
}

// Other modules reach the help through these hooks: the edit switch, and the menu's push and pop
// of contexts.
void installHelp() {
  hooks().setHelpEdit = [](bool on) { HLPISEDIT(on); };
  menuHelpHooks().push = [](const plat::Value& id) { HLPPUSH(id); };
  menuHelpHooks().pop = [] { HLPPOP(); };
}

namespace {
// The help area wires itself in when it is part of the program.
struct AutoInstall {
  // Runs during static initialisation. Its order relative to other source files is not fixed, so
  // their static objects must not count on the hooks being set.
  AutoInstall() { installHelp(); }
} gAutoInstall;
}  // namespace

}  // namespace fw
