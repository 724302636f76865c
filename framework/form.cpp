// framework/form.cpp: XPNEWGET, XPRUNGET, the reader loop, the key model and the special readers.
#include "framework/form.hpp"

#include <map>

#include "framework/desktop.hpp"
#include "framework/editor.hpp"
#include "framework/errorhandler.hpp"
#include "framework/menu.hpp"
#include "framework/msgbox.hpp"
#include "framework/services.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/expr/expr.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace fw {
namespace {

namespace con = plat::con;

// ---- reader state ------------------------------------------------------------------------------

struct ReadState {
  // Turned on wherever a field's value is written to its data, and cleared again by XUNDO. It is
  // what READMODAL returns.
  bool updated = false;
  // Once this is true the reading loops stop at their next test, and the field being read gets no
  // post-check.
  bool kill = false;
  // The field being read, or null between reads. XREFRESH paints it once more after the others
  // while it is a focused plain field.
  GetField* active = nullptr;
  // A one-time request to writeBack to drop the next write. XUNDO raises it because a running
  // special reader still holds its own copy of the value that was just undone.
  bool skipWrite = false;
  int depth = 0;  // nesting of READMODAL
  int batchKeys = 0;  // keys answered without a wait in this read
};
ReadState g;
FormatBlock gFormat;

// Saves the reader's state for a nested read and puts it back at the end.
class ReadScope {
 public:
  // The old state is copied before anything is reset, so the outermost read runs at depth 1 and a
  // read opened from one of its blocks at depth 2. A nested read starts with clean flags whatever
  // the outer one had reached.
  ReadScope() : saved_(g) {
    g.updated = false;
    g.kill = false;
    g.active = nullptr;
    g.skipWrite = false;
    g.batchKeys = 0;
    g.depth = saved_.depth + 1;
  }
  ~ReadScope() {
    // After a nested read the outer read gets its own updated flag back, so changes made inside
    // the nested read do not mark the outer one as updated. A kill raised inside is dropped in the
    // same way and ends the inner read alone.
    const bool updated = g.updated;
    g = saved_;
    // Outside every read the flag keeps the answer of the read that just ended.
    if (g.depth == 0) g.updated = updated;
  }
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

 private:
  ReadState saved_;
};

// The current form's pair, saved around a nested run.
class FormScope {
 public:
  // The two globals have to change together: elementOf matches a field against the current record
  // and its list, and READMODAL compares the list with the record to choose its mode. The shared
  // pointers also keep the outer form alive during the nested run.
  explicit FormScope(const std::shared_ptr<FormRecord>& form)
      : elem_(AGETELEM), list_(AGETLIST) {
    AGETELEM = form;
    AGETLIST = form->fields;
  }
  ~FormScope() {
    AGETELEM = elem_;
    AGETLIST = list_;
  }
  FormScope(const FormScope&) = delete;
  FormScope& operator=(const FormScope&) = delete;

 private:
  std::shared_ptr<FormRecord> elem_;
  std::shared_ptr<GetList> list_;
};

// Built on first use, so a reader can be registered at any moment, even while other static objects
// are being constructed. The keys are names in the form upperName gives.
std::map<std::string, FormReader>& readers() {
  static std::map<std::string, FormReader> m;
  return m;
}

con::Windows& W() { return con::console().windows(); }
// Turns a numbered entry of the colour table into a screen attribute.
uint8_t entry(int n) { return con::parseColor(PWGETONECOLOR(n)); }

// The click of a toggle: 50 Hz for 2 ticks, 400 Hz and 200 Hz for 1.
void click() {
  SOUND(50, 2);
  SOUND(400, 1);
  SOUND(200, 1);
}

// The next key of a read. Batch runs never wait: they read Esc, and a read that Esc does not end
// (an Esc button that keeps the form open) is ended after a few of them.
constexpr int kBatchKeys = 4;
int nextKey() {
  if (noKeyWaits()) {
    // With the limit at 4, the first three calls of a batch read just return Esc and the fourth
    // also sets the kill flag, which the reading loops test. The counter starts at 0 for each read
    // because ReadScope clears it.
    if (++g.batchKeys >= kBatchKeys) g.kill = true;
    return con::K_ESC;
  }
  return INKEYTRAP(0);
}

bool printable(int key) { return key >= 32 && key <= 255; }

FormRecord* currentForm() { return AGETELEM.get(); }

// The field's element of the current form, when it has one.
FormElement* elementOf(const GetField& f) {
  // Element numbers start at 1. Besides the range, the field's address must be the one stored at
  // that position of the current form, so a field read on its own while a form is current is not
  // taken for the form's element of the same number.
  FormRecord* fr = currentForm();
  if (!fr || f.element < 1 || f.element > int(fr->elements.size())) return nullptr;
  if (!fr->fields || f.element > fr->fields->size() ||
      fr->fields->fields[size_t(f.element - 1)].get() != &f)
    return nullptr;
  return &fr->elements[size_t(f.element - 1)];
}

std::string upperName(std::string_view name) { return plat::text::upper(plat::alltrim(name)); }

plat::Value callNamed(const std::string& name, const std::string& args) {
  // The call is put together as source text and compiled anew each time: the name "CHECK" with the
  // argument "3" becomes "CHECK(3)". The arguments must therefore already be written as an
  // expression.
  auto compiled = plat::expr::compile(plat::alltrim(name) + "(" + args + ")");
  return plat::expr::eval(*compiled, plat::expr::EvalContext{});
}

// Writes a special reader's value back into the data (unless an undo asked not to).
void writeBack(GetField& f, const plat::Value& v) {
  // The request is used up even when the value equals the data, so it cannot leak into a later
  // write.
  if (g.skipWrite) {
    g.skipWrite = false;
    return;
  }
  // An equal value is not written, so passing through a special field without changing it leaves
  // the updated flag as it was.
  if (!(v == f.varGet())) {
    f.varPut(v);
    g.updated = true;
  }
}

// The current field's pending changes reach its data (before a block, a button or leaving).
void assignCurrent(GetField& f) {
  // Special readers are left out because they hold their value themselves and hand it over through
  // applyFromReader or writeBack.
  if (!f.reader && f.hasFocus() && f.changed()) {
    f.assign();
    g.updated = true;
  }
}

// A focused plain field whose data was changed from outside (a key block, the calculator) shows
// the data again.
void syncFocused(GetField& f) {
  if (f.reader || !f.hasFocus()) return;
  // The data is compared with the value the buffer stands for. When the two agree the buffer is
  // left alone, which keeps the user's editing position.
  if (!(f.varGet() == f.unTransform())) f.reset();
}

void displayAll() { XREFRESH(nullptr); }

// The standard editing keys of the buffer; → true when the key was one of them.
bool editKey(GetField& f, int key) {
  switch (key) {
    case con::K_HOME: f.home(); return true;
    case con::K_END: f.end(); return true;
    case con::K_RIGHT: f.right(); return true;
    case con::K_LEFT: f.left(); return true;
    case con::K_CTRL_RIGHT: f.wordRight(); return true;
    case con::K_CTRL_LEFT: f.wordLeft(); return true;
    case con::K_BS: f.backSpace(); return true;
    case con::K_DEL: f.del(); return true;
    case con::K_CTRL_T: f.delWordRight(); return true;
    case con::K_CTRL_Y: f.delEnd(); return true;
    case con::K_CTRL_BS: f.delWordLeft(); return true;
    default: return false;
  }
}

void toggleInsert(GetField* f) {
  readSettings().insert = !readSettings().insert;
  click();
  if (f && f->hasFocus()) f->display();
}

// A printable key typed into a plain field; a field typed full moves on unless confirmation is
// on.
void typeKey(GetField& f, int key) {
  if (!f.hasFocus()) return;
  f.typeChar(static_cast<unsigned char>(key));
  // With confirmation off, a full field acts as if Enter had been pressed, so readPlain runs its
  // checks and the read moves to the next field.
  if (f.typeOut()) {
    if (readSettings().bell) refusalSound();
    if (!readSettings().confirm) f.exitState = GetExit::Enter;
  }
}

bool preCheck(GetField& f) { return !f.preBlock || f.preBlock(f); }

void showBadDate() {
  if (readSettings().scoreboard) PMSG("Ошибка; Невеpная Дата"_cp);
}

// Reads a plain field: keys through the key model (framework) or the standard keys until an exit
// state is set, then the post-check.
void readPlain(GetField& f, bool framework, bool immediate);

// The standard reader's keys (no form).
void standardKey(GetField& f, int key) {
  // A key setting comes before the reader's own keys, so a setting on Enter or an arrow replaces
  // that key's movement here.
  if (con::Keyboard::HotKey hk = con::console().keyboard().hotKey(key)) {
    hk(key);
    return;
  }
  switch (key) {
    case con::K_UP: case con::K_SH_TAB: f.exitState = GetExit::Up; return;
    case con::K_DOWN: case con::K_TAB: f.exitState = GetExit::Down; return;
    case con::K_ENTER: f.exitState = GetExit::Enter; return;
    case con::K_ESC:
      // With escape switched off the key is swallowed: neither the text nor the exit state
      // changes.
      if (readSettings().escape) {
        f.undo();
        f.exitState = GetExit::Escape;
      }
      return;
    // PgUp and PgDn both finish the read here, while the framework mode uses them to go to the
    // first and the last field.
    case con::K_PGUP: case con::K_PGDN: case con::K_CTRL_END:
      f.exitState = GetExit::Write;
      return;
    case con::K_CTRL_HOME: f.exitState = GetExit::Top; return;
    case con::K_INS: toggleInsert(&f); return;
    case 21: f.undo(); return;  // Ctrl+U
    default: break;
  }
  if (editKey(f, key)) return;
  if (printable(key)) typeKey(f, key);
}

void readPlain(GetField& f, bool framework, bool immediate) {
  f.setFocus();
  // The last buffer already passed on to the data. An immediate field compares against it, so keys
  // that merely move the cursor cause no write and no redraw.
  std::string written = f.buffer();
  for (;;) {
    f.exitState = GetExit::None;
    while (f.exitState == GetExit::None && !g.kill) {
      const int key = nextKey();
      if (framework) PGAPPLYKEY(f, key);
      else standardKey(f, key);
      // An immediate field stores its value after each key that changed the text and redraws the
      // form, so conditions of other fields that depend on it show their new state while the user
      // is still typing.
      if (immediate && f.hasFocus() && f.buffer() != written) {
        written = f.buffer();
        f.assign();
        g.updated = true;
        displayAll();
      }
    }
    // Leaving by Esc or by a kill comes before the assignment and the post-check, so the buffer's
    // pending text is not stored and a failing check cannot hold the user in the field.
    if (g.kill || f.exitState == GetExit::Escape) break;
    // An invalid date stays in the buffer for correction. The loop starts over with the exit state
    // cleared, so the movement that was asked for is forgotten.
    if (f.badDate()) {
      f.home();
      showBadDate();
      continue;
    }
    // The value is stored before the post-check because the check's block may read the data. A
    // refused value therefore stays in the data while the user goes on editing.
    if (f.changed()) {
      f.assign();
      g.updated = true;
    }
    if (!f.postBlock || f.postBlock(f)) break;
    refusalSound();
  }
  f.killFocus();
}

// Runs a special reader until its exit state is set, then the post-check.
void readSpecial(GetField& f) {
  // A reader may return without choosing an exit, and then it is simply called again. It has
  // already written its value by the time the post-check runs, and after a refusal it starts
  // afresh from the data.
  for (;;) {
    f.exitState = GetExit::None;
    while (f.exitState == GetExit::None && !g.kill) f.reader(f);
    if (g.kill || f.exitState == GetExit::Escape) return;
    if (!f.postBlock || f.postBlock(f)) return;
    refusalSound();
    // The post-check block can itself end the read, so the flag is tested again before the reader
    // is restarted.
    if (g.kill) return;
  }
}

// ---- the framework mode --------------------------------------------------------------------------

void runFramework(GetList& list, FormRecord& fr) {
  const int n = list.size();
  // A remembered position outside 1..n falls back to the first field. Positions count from 1,
  // hence the pos - 1 at each access.
  int pos = fr.current < 1 || fr.current > n ? 1 : fr.current;
  int dir = 1;
  // Counts the fields refused in a row by their pre-check. With three fields that all refuse, the
  // third refusal ends the read; without this count the wrap-around below would circle without
  // end.
  int skipped = 0;
  while (!g.kill) {
    GetField& f = *list.fields[size_t(pos - 1)];
    // The record follows the cursor because XPRESSBUTT and PGCARGO work on the record's current
    // element.
    fr.current = pos;
    g.active = &f;
    f.exitState = GetExit::None;
    FormElement* e = elementOf(f);
    const bool immediate = e && e->immediate;
    GetExit ex;
    if (!preCheck(f)) {
      if (++skipped >= n) break;  // nothing can be entered
      // A refused field is passed in the direction of travel. Going up from field 3 when field 2
      // refuses, dir is -1 and the default case below leads on to field 1.
      ex = GetExit::When;
    } else {
      skipped = 0;
      if (f.reader) {
        readSpecial(f);
        if (immediate) displayAll();
        else f.display();
      } else {
        readPlain(f, true, immediate);
        if (immediate) displayAll();
      }
      ex = f.exitState;
    }
    if (g.kill) break;
    switch (ex) {
      case GetExit::Up: dir = -1; pos -= 1; break;
      case GetExit::Down: case GetExit::Enter: dir = 1; pos += 1; break;
      case GetExit::Top: dir = 1; pos = 1; break;
      case GetExit::Bottom: dir = -1; pos = n; break;
      case GetExit::Write: case GetExit::Escape: g.active = nullptr; return;
      // Whoever set Jump has first stored the target in fr.current. Travel turns forward, so a
      // target that refuses entry hands over to the next field below it.
      case GetExit::Jump:
        dir = 1;
        pos = fr.current;
        skipped = 0;
        break;
      default: pos += dir; break;
    }
    // The form is a ring: with five fields, Down on the fifth gives 6 and so field 1, and Up on
    // the first gives 0 and so field 5. Running past an end does not leave the form; Write,
    // Escape, a kill or a full round of refusals does.
    if (pos < 1) pos = n;
    if (pos > n) pos = 1;
  }
  g.active = nullptr;
}

// ---- the standard reader ---------------------------------------------------------------------------

void runStandard(GetList& list) {
  const int n = list.size();
  int pos = 1;
  int dir = 1;
  int skipped = 0;
  while (!g.kill && pos >= 1 && pos <= n) {
    GetField& f = *list.fields[size_t(pos - 1)];
    g.active = &f;
    f.exitState = GetExit::None;
    GetExit ex;
    if (!preCheck(f)) {
      if (++skipped >= n) break;
      ex = GetExit::When;
    } else {
      skipped = 0;
      if (f.reader) {
        readSpecial(f);
        f.display();
      } else {
        readPlain(f, false, false);
      }
      ex = f.exitState;
    }
    if (g.kill) break;
    switch (ex) {
      case GetExit::Up: dir = -1; --pos; break;
      case GetExit::Down: case GetExit::Enter: dir = 1; ++pos; break;
      case GetExit::Top: dir = 1; pos = 1; break;
      case GetExit::Bottom: dir = -1; pos = n; break;
      case GetExit::Write: case GetExit::Escape: pos = 0; g.active = nullptr; return;
      default: pos += dir; break;
    }
    // Going above the first field ends the read if exit at the ends is on. Otherwise the first
    // field is tried again with travel turned downwards, so that a refusal there leads on to field
    // 2 and not back to 0.
    if (pos == 0) {
      if (readSettings().exitAtEnds) break;
      pos = 1;
      dir = 1;
    } else if (pos == n + 1) {
      if (readSettings().exitAtEnds || ex == GetExit::Enter) break;
      if (ex == GetExit::When) break;  // nothing enterable below
      pos = n;
    }
  }
  g.active = nullptr;
}

// ---- special readers ------------------------------------------------------------------------------

// Hands a key to the key model from a special reader: the reader's value reaches the data first,
// and afterwards the reader goes on from the data (a block or an undo may have changed it).
bool applyFromReader(GetField& f, int key, plat::Value& value, const plat::Value& entryValue) {
  // The key model decides by changed(): Esc on a changed field cancels the change, on an unchanged
  // one it leaves the form. The reader keeps its value outside the field's buffer, so the flag has
  // to be set from the comparison with the value at entry.
  f.setChanged(!(value == entryValue));
  // The data must be current before the key runs because a block or a button's action may read it.
  // This write does not look at skipWrite.
  if (!(value == f.varGet())) {
    f.varPut(value);
    g.updated = true;
  }
  const bool handled = PGAPPLYKEY(f, key);
  value = f.varGet();
  // The reader goes on from the data, so an undo needs no skipped write any more.
  if (f.exitState == GetExit::None) g.skipWrite = false;
  return handled;
}

// Button: " caption " in entry 20 (21 for the Esc button), or ►caption◄ in entry 24 when focused.
void drawFormButton(const FormElement& e, bool esc, bool focused) {
  con::Windows& w = W();
  const std::string& text = e.label;
  const int len = int(text.size());
  if (focused) {
    // The focused form replaces the two blanks around the caption by arrow signs, so both forms
    // have the same width.
    w.write(e.row, e.col, "\x10" + text + "\x11", entry(24));
  } else {
    w.write(e.row, e.col, " " + text + " ", entry(esc ? 21 : 20));
    // hotPos counts from 1 and the leading blank takes column 0 of the button, so the two offsets
    // cancel out: the first letter is at e.col + 1.
    if (e.hotPos > 0)
      w.write(e.row, e.col + e.hotPos, text.substr(size_t(e.hotPos - 1), 1), entry(22));
  }
  // The shadow lies one row down and one column to the right. For a caption of two letters the
  // button covers columns 0 to 3, the lower shadow columns 1 to 4, and the side shadow is the
  // single cell at column 4.
  w.write(e.row + 1, e.col + 1, plat::replicate("\xDF", len + 2), entry(23));
  w.write(e.row, e.col + len + 2, "\xDC", entry(23));
}

void pressFormButton(const FormElement& e) {
  con::Windows& w = W();
  const std::string& text = e.label;
  const int len = int(text.size());
  {
    con::UpdateGuard guard(w.screen());
    const uint8_t blank = entry(2);
    // The pressed look wipes the button and its shadow, len + 3 cells wide, and draws the caption
    // one column to the right, where the shadow was. The caller redraws the normal look
    // afterwards.
    w.write(e.row, e.col, plat::space(len + 3), blank);
    w.write(e.row + 1, e.col + 1, plat::space(len + 2), blank);
    w.write(e.row, e.col + 1, "\x10" + text + "\x11", entry(24));
  }
  plat::clock().sleep(0.1);
}

plat::Value buttonReader(int, int, const plat::Value& value, const std::string&, Cargo&, bool edit,
                         GetField& f) {
  FormElement* e = elementOf(f);
  FormRecord* fr = currentForm();
  if (!e || !fr) {
    // Without an exit state readSpecial would call this reader again without end, so the button is
    // passed as if Down had been pressed.
    if (edit) f.exitState = GetExit::Down;  // a button outside a form cannot be pressed
    return value;
  }
  const bool esc = fr->escButton == f.element;
  if (!edit) {
    drawFormButton(*e, esc, false);
    return value;
  }
  W().setCursorShape(con::CursorShape::Hidden);
  while (f.exitState == GetExit::None && !g.kill) {
    drawFormButton(*e, esc, true);
    const int key = nextKey();
    if (key == con::K_ENTER) {
      pressFormButton(*e);
      drawFormButton(*e, esc, true);
      // XPRESSBUTT runs the action of the record's current element, so this button has to be
      // current before the call.
      fr->current = f.element;
      const int r = XPRESSBUTT();
      // An action answers with a key or result code, which then goes through the key model as if
      // it had been typed: 401, for example, stores and leaves the form. Zero means that nothing
      // more is to be done.
      if (r != 0) PGAPPLYKEY(f, r);
    } else if (key == con::K_LEFT) {
      f.exitState = GetExit::Up;
    } else if (key == con::K_RIGHT) {
      f.exitState = GetExit::Down;
    } else {
      PGAPPLYKEY(f, key);
    }
  }
  W().setCursorShape(con::CursorShape::Normal);
  // The action may have left another form current, so the button is repainted just when the field
  // still belongs to the current one.
  if (elementOf(f)) drawFormButton(*e, esc, false);
  return value;
}

DropList dropList(Cargo& c) { return c.listBlock ? c.listBlock() : c.list; }

bool dropEnabled(const DropList& l, int i) {
  // An entry without a flag of its own counts as enabled, so a list may give no flags at all.
  return i < 0 || size_t(i) >= l.enabled.size() || l.enabled[size_t(i)];
}

int dropIndex(const DropList& l, const plat::Value& v) {
  for (size_t i = 0; i < l.values.size(); ++i)
    if (l.values[i] == v) return int(i);
  // A value that is not in the list is taken for the first entry.
  return 0;
}

void drawDrop(const DropList& l, int idx, int row, int col, uint8_t attr) {
  con::Windows& w = W();
  std::string text;
  if (idx >= 0 && size_t(idx) < l.texts.size()) text = stripTilde(l.texts[size_t(idx)]);
  w.write(row, col, plat::padr(text, l.width), attr);
  w.write(row, col + l.width, "\x10", entry(19));
}

plat::Value dropReader(int row, int col, const plat::Value& value, const std::string&, Cargo& cargo,
                       bool edit, GetField& f) {
  // The list is fetched once per call, so positions in it stay stable while the field is edited. A
  // list built by a block can differ at the next entry or redraw.
  const DropList l = dropList(cargo);
  const int n = int(l.values.size());
  // A value the list does not contain becomes the list's first value here, and in edit mode that
  // value is written to the data on leaving. With an empty list the value is kept as it is.
  plat::Value v = n > 0 ? l.values[size_t(dropIndex(l, value))] : value;
  if (!edit) {
    drawDrop(l, dropIndex(l, v), row, col, f.colorNormal);
    return v;
  }
  FormElement* e = elementOf(f);
  const bool immediate = e && e->immediate;
  const plat::Value entryValue = v;
  // Outside immediate mode a new choice stays local until the reader hands a key to the model or
  // returns.
  auto changedTo = [&](const plat::Value& nv) {
    v = nv;
    if (immediate) {
      if (!(v == f.varGet())) {
        f.varPut(v);
        g.updated = true;
      }
      displayAll();
    }
  };
  while (f.exitState == GetExit::None && !g.kill) {
    const int idx = dropIndex(l, v);
    drawDrop(l, idx, row, col, f.colorFocus);
    W().setCursor(row, col);
    const int key = nextKey();
    if (key == con::K_SPACE && n > 0) {
      // Tries the entries after the current one, wrapping round, and stops at the first enabled
      // one. With three entries and idx 2 the order is 0, 1, 2, so the search comes back to the
      // current entry at the latest and then changes nothing.
      for (int step = 1; step <= n; ++step) {
        const int j = (idx + step) % n;
        if (dropEnabled(l, j)) {
          if (j != idx) changedTo(l.values[size_t(j)]);
          break;
        }
      }
    } else if (key == con::K_ESC && !(v == entryValue)) {
      // The first Esc restores the value at entry. With nothing left to restore, the next Esc
      // falls through to the key model, which can press the Esc button or leave the form.
      changedTo(entryValue);
    } else if (PGAPPLYKEY(f, key, true)) {
      applyFromReader(f, key, v, entryValue);
    } else if (printable(key) && n > 0) {
      std::vector<MenuItem> items;
      for (int i = 0; i < n; ++i) {
        const std::string text = size_t(i) < l.texts.size() ? l.texts[size_t(i)] : std::string();
        // Menu values are the positions plus 1, which leaves 0 free for "nothing chosen".
        items.push_back(MenuItem::value(text, i + 1, dropEnabled(l, i)));
      }
      con::Windows& w = W();
      const con::Rect r = w.rect(w.current());
      const con::Margins m = w.margins(w.current());
      // The field's position counts from inside the window's margins, while the menu is placed on
      // the screen. With the window's top at 5, a margin of 1 and row 2 the field is on screen row
      // 8 and the menu opens at row 9.
      const int absRow = r.top + m.top + row;
      const int absCol = r.left + m.left + col;
      const int choice = PMENU(absRow + 1, absCol - 1, items, idx + 1, 2);
      if (choice > 0 && choice <= n) changedTo(l.values[size_t(choice - 1)]);
    }
  }
  drawDrop(l, dropIndex(l, v), row, col, f.colorNormal);
  return v;
}

void drawSwitch(int row, int col, bool on) {
  con::Windows& w = W();
  w.write(row, col, "[", entry(10));
  w.write(row, col + 1, on ? "\xFB" : " ", entry(2));
  w.write(row, col + 2, "]", entry(10));
}

plat::Value switchReader(int row, int col, const plat::Value& value, const std::string&, Cargo&,
                         bool edit, GetField& f) {
  plat::Value v = value.logical();
  if (!edit) {
    drawSwitch(row, col, v.logical());
    return v;
  }
  FormElement* e = elementOf(f);
  const bool immediate = e && e->immediate;
  const plat::Value entryValue = v;
  while (f.exitState == GetExit::None && !g.kill) {
    drawSwitch(row, col, v.logical());
    W().setCursor(row, col + 1);
    const int key = nextKey();
    bool changedNow = false;
    if (key == con::K_SPACE) {
      v = !v.logical();
      click();
      changedNow = true;
    } else if (key == con::K_ESC && !(v == entryValue)) {
      v = entryValue;
      changedNow = true;
    } else if (key == con::K_ENTER || key == con::K_RIGHT) {
      f.exitState = GetExit::Down;
    } else if (key == con::K_LEFT) {
      f.exitState = GetExit::Up;
    } else {
      // Whatever the data holds after the key, the value is made logical again, because the
      // drawing and the toggle rely on that.
      applyFromReader(f, key, v, entryValue);
      v = v.logical();
    }
    if (changedNow && immediate) {
      writeBack(f, v);
      displayAll();
    }
  }
  drawSwitch(row, col, v.logical());
  return v;
}

bool choiceEnabled(RadioChoice& c, GetField& f) { return c.enabled.empty() || c.enabled.eval(f); }

void drawRadio(std::vector<RadioChoice>& choices, int chosen, GetField& f) {
  con::Windows& w = W();
  for (size_t i = 0; i < choices.size(); ++i) {
    RadioChoice& c = choices[i];
    const bool on = choiceEnabled(c, f);
    const uint8_t br = entry(on ? 10 : 9);
    w.write(c.row, c.column, "(", br);
    w.write(c.row, c.column + 1, int(i) + 1 == chosen ? "*" : " ", entry(on ? 2 : 9));
    w.write(c.row, c.column + 2, ")", br);
    w.write(c.row, c.column + 4, c.text, entry(on ? 2 : 9));
  }
}

// A chosen value that is disabled (or out of range) gives way to the first enabled choice.
int settleChoice(std::vector<RadioChoice>& choices, int chosen, GetField& f) {
  // If no choice is enabled the number is returned unchanged, so it may still be disabled or out
  // of range; callers check the range before using it as an index.
  const int n = int(choices.size());
  if (chosen >= 1 && chosen <= n && choiceEnabled(choices[size_t(chosen - 1)], f)) return chosen;
  for (int i = 1; i <= n; ++i)
    if (choiceEnabled(choices[size_t(i - 1)], f)) return i;
  return chosen;
}

plat::Value radioReader(int, int, const plat::Value& value, const std::string&, Cargo& cargo,
                        bool edit, GetField& f) {
  std::vector<RadioChoice>& choices = cargo.choices;
  const int n = int(choices.size());
  // Settling also happens for a mere display, but there the result is just drawn. It reaches the
  // data when the group is edited.
  int chosen = settleChoice(choices, int(value.number()), f);
  if (!edit || n == 0) {
    drawRadio(choices, chosen, f);
    return plat::Value(chosen);
  }
  FormElement* e = elementOf(f);
  const bool immediate = e && e->immediate;
  const int entryChosen = chosen;
  // The cursor moves apart from the chosen entry: moving shows where Space would choose and
  // changes nothing by itself.
  int cur = chosen >= 1 && chosen <= n ? chosen : 1;
  auto choose = [&](int c) {
    chosen = c;
    click();
    if (immediate) {
      writeBack(f, plat::Value(chosen));
      displayAll();
    }
  };
  while (f.exitState == GetExit::None && !g.kill) {
    drawRadio(choices, chosen, f);
    W().setCursor(choices[size_t(cur - 1)].row, choices[size_t(cur - 1)].column + 1);
    const int key = nextKey();
    // Enter chooses an entry that is not chosen yet and leaves the group when the cursor is
    // already on the chosen one, so two presses of Enter choose and move on.
    if (key == con::K_SPACE || (key == con::K_ENTER && cur != chosen)) {
      if (choiceEnabled(choices[size_t(cur - 1)], f)) choose(cur);
    } else if (key == con::K_ENTER) {
      f.exitState = GetExit::Down;
    } else if (key == con::K_RIGHT || key == con::K_DOWN || key == con::K_TAB) {
      // Forward movement wraps within the group and skips disabled entries: from 3 of 3 the first
      // candidate is (3 - 1 + 1) % 3 + 1 = 1. Down therefore does not leave the group.
      for (int step = 1; step <= n; ++step) {
        const int j = (cur - 1 + step) % n + 1;
        if (choiceEnabled(choices[size_t(j - 1)], f)) {
          cur = j;
          break;
        }
      }
    } else if (key == con::K_LEFT || key == con::K_UP || key == con::K_SH_TAB) {
      // Backward movement does not wrap. When no enabled entry lies before the cursor, the read
      // goes up to the previous field.
      int j = cur - 1;
      while (j >= 1 && !choiceEnabled(choices[size_t(j - 1)], f)) --j;
      if (j >= 1) cur = j;
      else f.exitState = GetExit::Up;
    } else if (key == con::K_ESC && chosen != entryChosen) {
      chosen = entryChosen;
      if (immediate) {
        writeBack(f, plat::Value(chosen));
        displayAll();
      }
    } else {
      plat::Value v(chosen);
      applyFromReader(f, key, v, plat::Value(entryChosen));
      // The key may have run a block that changed the data or the conditions of the choices, so
      // the chosen entry is settled anew.
      chosen = settleChoice(choices, int(v.number()), f);
    }
  }
  drawRadio(choices, chosen, f);
  return plat::Value(chosen);
}

void drawUser(Cargo& cargo, int row, int col, const plat::Value& v, GetField& f, uint8_t attr) {
  if (!cargo.display) return;
  con::Windows& w = W();
  // The display block draws with the window's colour from the window's cursor, so both are set for
  // it and the colour is put back. The arrow goes wherever the block left the cursor, which lets
  // the text have any width.
  const uint8_t saved = w.color();
  w.setColor(attr);
  w.setCursor(row, col);
  cargo.display(row, col, v, f);
  w.setColor(saved);
  w.write(w.cursorRow(), w.cursorCol(), "\x10", entry(19));
}

plat::Value userReader(int row, int col, const plat::Value& value, const std::string&, Cargo& cargo,
                       bool edit, GetField& f) {
  plat::Value v = value;
  if (!edit) {
    drawUser(cargo, row, col, v, f, f.colorNormal);
    return v;
  }
  FormElement* e = elementOf(f);
  const bool immediate = e && e->immediate;
  const plat::Value entryValue = v;
  while (f.exitState == GetExit::None && !g.kill) {
    drawUser(cargo, row, col, v, f, f.colorFocus);
    const int key = nextKey();
    // Enter and printable keys that the key model does not claim call the change block; Enter does
    // not move on to the next field here. Without a change block such a key has no effect.
    if (key == con::K_ENTER || (printable(key) && !PGAPPLYKEY(f, key, true))) {
      if (cargo.change) {
        v = cargo.change(v, f);
        if (immediate) {
          writeBack(f, v);
          displayAll();
        }
      }
    } else if (key == con::K_ESC && !(v == entryValue)) {
      v = entryValue;
      if (immediate) {
        writeBack(f, v);
        displayAll();
      }
    } else {
      applyFromReader(f, key, v, entryValue);
    }
  }
  drawUser(cargo, row, col, v, f, f.colorNormal);
  return v;
}

plat::Value textAreaReader(int row, int col, const plat::Value& value, const std::string&,
                           Cargo& cargo, bool edit, GetField& f) {
  std::string text = value.text();
  // Without a set length the text's present size is the limit.
  const int length = cargo.editLength > 0 ? cargo.editLength : int(text.size());
  const int width = cargo.editWidth > 0 ? cargo.editWidth : 40;
  PEDITOR(row, col, width, cargo.editHeight, text, length, edit, edit ? &f : nullptr);
  // An area of length 0 has nothing to edit. Should the editor return without an exit state, the
  // field is passed, since readSpecial would otherwise call it again and again.
  if (edit && length <= 0 && f.exitState == GetExit::None) f.exitState = GetExit::Down;
  return plat::Value(text);
}

FormReader builtinReader(ElementKind kind) {
  switch (kind) {
    case ElementKind::Button: return buttonReader;
    case ElementKind::DropDown: return dropReader;
    case ElementKind::TextArea: return textAreaReader;
    case ElementKind::UserDrawn: return userReader;
    case ElementKind::Switch: return switchReader;
    case ElementKind::Radio: return radioReader;
    // An empty reader makes the field a plain one, edited by readPlain.
    default: return {};
  }
}

// Attaches the display and the edit reader of a special kind to the field.
void attachReader(GetField& f, FormRecord* fr, FormReader reader) {
  // The closures hold a plain pointer because the record owns the fields that own them; a shared
  // pointer would form a cycle and the form would not be freed. The fields must therefore not be
  // used after their form is gone.
  auto call = [fr, reader](GetField& field, bool edit) {
    FormElement& e = fr->elements[size_t(field.element - 1)];
    return reader(field.row, field.col, field.varGet(), field.picture, e.cargo, edit, field);
  };
  // The reader's result is dropped when it is just displaying, so a redraw does not write to the
  // data even where the reader adjusted the value.
  f.displayFn = [call](GetField& field) { call(field, false); };
  f.reader = [call](GetField& field) {
    const plat::Value v = call(field, true);
    writeBack(field, v);
  };
}

}  // namespace

// ---- conditions and actions ------------------------------------------------------------------------

Condition Condition::named(std::string name) {
  Condition c;
  c.function = std::move(name);
  return c;
}

bool Condition::eval(GetField& field) const {
  // A constant wins over a block and a block over a named function; with none of them the
  // condition holds. A named function gets the element's number, and a result that is not logical
  // counts as true.
  if (constant) return *constant;
  if (block) return block(field);
  if (!function.empty()) {
    const plat::Value v = callNamed(function, plat::numberToText(field.element));
    return v.isLogical() ? v.logical() : true;
  }
  return true;
}

Action Action::named(std::string name) {
  Action a;
  a.function = std::move(name);
  return a;
}

plat::Value Action::run() const {
  if (block) return block();
  if (!plat::alltrim(function).empty()) return callNamed(function, "");
  return {};
}

void registerFormReader(std::string_view name, FormReader reader) {
  // A second registration of a name replaces the first, with case and outer blanks ignored. Forms
  // already built keep the reader they were given, as attachReader copies it.
  readers()[upperName(name)] = std::move(reader);
}

FormElement* formElementOf(const GetField& field) { return elementOf(field); }

// ---- XPNEWGET ----------------------------------------------------------------------------------------

std::shared_ptr<FormRecord> XPNEWGET(std::vector<FormElement> elements, int start,
                                     KeyHandler keyHandler) {
  auto fr = std::make_shared<FormRecord>();
  fr->fields = std::make_shared<GetList>();
  fr->keyHandler = std::move(keyHandler);
  fr->elements = std::move(elements);
  fr->count = int(fr->elements.size());
  fr->current = start >= 1 && start <= fr->count ? start : 1;

  // First pass: positions at the labels, and the column one after the longest label end.
  std::vector<bool> placed(fr->elements.size(), false);
  int longest = 0;
  for (size_t i = 0; i < fr->elements.size(); ++i) {
    FormElement& e = fr->elements[i];
    // The marker of the hot letter is not shown, so it must not count in the label's width.
    const int len = e.label.empty() ? 0 : int(stripTilde(e.label).size());
    const bool hasData = e.hasData() || !e.varName.empty();
    // A labelled switch stands at the label's position and pushes the label four columns right:
    // three for the brackets and mark, one blank. The field row is an offset from the label's row
    // here. Radio choices are drawn at coordinates of their own.
    if (!e.label.empty() && (e.kind == ElementKind::Switch || e.kind == ElementKind::Radio)) {
      e.row = e.labelRow + e.fieldRow.value_or(0);
      e.col = e.labelCol;
      placed[i] = true;
      if (e.kind == ElementKind::Switch) e.labelCol += 4;
      continue;
    }
    if (e.fieldRowRelative) e.fieldRow = e.labelRow + e.fieldRow.value_or(0);
    // A relative column counts from the label's end: a label of four letters at column 2 with the
    // offset 1 puts the field at column 7.
    if (e.fieldColRelative) e.fieldCol = e.labelCol + len + e.fieldCol.value_or(0);
    // The common column is worked out from the labelled data fields without a column of their own.
    // With labels at column 2 of lengths 5 and 9 the longest end is 11, so these fields line up at
    // column 12.
    if (!e.label.empty() && hasData && !e.fieldCol) longest = std::max(longest, e.labelCol + len);
  }
  const int autoCol = longest + 1;

  // Second pass: the final positions, hot letters, buttons, and one input field per element.
  FormRecord* raw = fr.get();
  for (size_t i = 0; i < fr->elements.size(); ++i) {
    FormElement& e = fr->elements[i];
    // A variable's name is turned into data access before the hasData test below, which decides
    // whether the element gets a working field.
    if (!e.data && !e.varName.empty()) e.data = GetSet::var(e.varName);
    if (!placed[i]) {
      if (e.fieldCol) e.col = *e.fieldCol;
      else if (e.label.empty() || e.kind == ElementKind::Button) e.col = e.labelCol;
      else e.col = autoCol;
      e.row = e.fieldRow ? *e.fieldRow : e.labelRow;
    }
    // The hot letter has to be found before the label is stripped, as its marker is removed there.
    // hotPos counts from 1 and 0 means that there is none.
    const int hot = hotIndex(e.label);
    const HotKey hk = hotKeyOf(e.label);
    e.hotPos = hot >= 0 ? hot + 1 : 0;
    e.hotLetter = hot >= 0 ? hk.letter : 0;
    // One character per element, with a blank as placeholder, keeps this string in step with the
    // elements: the key model uses the same index for both and skips elements whose hotLetter is
    // 0.
    fr->hotKeys += hot >= 0 && hk.alt ? char(hk.alt - con::K_ALT_BASE) : ' ';
    e.label = stripTilde(e.label);
    e.buttonKey = 0;
    e.isButton = false;
    if (e.kind == ElementKind::Button) {
      e.buttonKey = e.cargo.key;
      if (e.cargo.key == con::K_ESC) fr->escButton = int(i) + 1;
      e.data = GetSet::none();
      e.isButton = true;
    }

    auto f = std::make_shared<GetField>(e.row, e.col, e.data, e.picture);
    f->element = int(i) + 1;
    f->name = e.varName;
    if (e.hasData()) {
      const Condition when = e.when;
      const Condition valid = e.valid;
      if (!when.empty()) f->preBlock = [when](GetField& x) { return when.eval(x); };
      if (!valid.empty()) f->postBlock = [valid](GetField& x) { return valid.eval(x); };
      // The condition is evaluated while the form is still being built and is not yet the current
      // one. These colours are provisional, since XREFRESH sets them again at each redraw.
      const bool on = when.empty() || when.eval(*f);
      f->colorNormal = entry(on ? 17 : 10);
      f->colorFocus = entry(on ? 24 : 10);
      FormReader reader;
      if (e.kind == ElementKind::Named) {
        // A name that is not registered at this moment leaves the field plain, so readers have to
        // be registered before the form is created.
        auto it = readers().find(upperName(e.readerName));
        if (it != readers().end()) reader = it->second;
      } else {
        reader = builtinReader(e.kind);
      }
      if (reader) attachReader(*f, raw, reader);
    } else {
      // An element with just a label still gets a field, because element i and field i are paired
      // by position throughout. The field refuses entry and draws nothing, so the read passes over
      // it.
      f->block = GetSet::none();
      f->block.get = [] { return plat::Value(std::string()); };
      f->preBlock = [](GetField&) { return false; };
      f->displayFn = [](GetField&) {};
    }
    fr->fields->fields.push_back(std::move(f));
  }
  return fr;
}

// ---- XPRUNGET ------------------------------------------------------------------------------------------

bool XPRUNGET(const std::shared_ptr<FormRecord>& form, bool displayOnly, bool skipLabels) {
  FW_TRACE();
  if (!form) return false;
  FormScope scope(form);
  // The undo values are taken once the form is current and before any editing, so an undo goes
  // back to the data as it was when the form opened.
  XLOAD2UNDO();
  con::Windows& w = W();
  if (!skipLabels) {
    for (const FormElement& e : form->elements) {
      if (e.label.empty() || e.isButton) continue;
      w.write(e.labelRow, e.labelCol, e.label, entry(2));
      if (e.hotPos > 0)
        w.write(e.labelRow, e.labelCol + e.hotPos - 1, e.label.substr(size_t(e.hotPos - 1), 1),
                entry(19));
    }
  }
  XREFRESH(nullptr);
  // A form that is just displayed reports false, the same answer as a read without changes.
  if (displayOnly) return false;
  return READMODAL(*form->fields, "vitra.lib");
}

// ---- READMODAL ---------------------------------------------------------------------------------------

bool READMODAL(GetList& fields, std::string_view tag) {
  ReadScope scope;
  // The format block runs inside the new read state and also for an empty list, so whatever it
  // draws appears before the fields are looked at.
  if (gFormat) gFormat();
  if (fields.size() == 0) return false;
  FormRecord* fr = currentForm();
  // The framework mode needs a tag and the current form's own list. Any other list, such as a
  // single field read from a key block, gets the standard reader even while a form is current.
  if (!tag.empty() && fr && fr->fields.get() == &fields) runFramework(fields, *fr);
  else runStandard(fields);
  // The result is taken before ReadScope puts the outer state back, so it is this read's own
  // answer.
  return g.updated;
}

bool READMODAL(GetField& field) {
  GetList list;
  // The deleter does nothing, as the field belongs to the caller and has to outlive this read.
  list.fields.push_back(std::shared_ptr<GetField>(&field, [](GetField*) {}));
  return READMODAL(list);
}

// ---- the key model --------------------------------------------------------------------------------------

bool PGAPPLYKEY(GetField& field, int key, bool testOnly) {
  FormRecord* fr = currentForm();
  // Counts the calls in progress, including those from reads opened inside a block. Beyond the
  // limit a block's numeric result is no longer applied as a key and buttons are no longer
  // pressed, which stops keys that keep producing one another.
  static int depth = 0;
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } depthGuard;

  // 1. A key setting, else the form's key handler. The handler is asked once per key: the
  // block a test found is the one the following real call runs (a handler may queue keys).
  static struct {
    int key = 0;
    const GetField* field = nullptr;
    const FormRecord* form = nullptr;
    KeyBlock block;
  } asked;
  con::Keyboard::HotKey hk;
  if (con::hasConsole()) hk = con::console().keyboard().hotKey(key);
  KeyBlock blk;
  if (!hk && fr && fr->keyHandler) {
    // The stored block is used just for the same key, field and form as the test. It is cleared on
    // the next pass through here, so it runs at most once.
    if (!testOnly && asked.block && asked.key == key && asked.field == &field && asked.form == fr) {
      blk = std::move(asked.block);
    } else {
      blk = fr->keyHandler(key, field);
    }
    asked.block = {};
    if (testOnly && blk) asked = {key, &field, fr, blk};
  }
  if (hk || blk) {
    if (testOnly) return true;
    // Pending text is stored first so that the block sees it; afterwards the focused field is
    // reloaded if the block changed its data.
    assignCurrent(field);
    plat::Value r;
    if (hk) hk(key);
    else r = blk("XPRUNGET", 0, field.name);
    syncFocused(field);
    // A block may answer with a further key or result code. A key setting returns nothing, so
    // after it the form is just redrawn.
    if (!r.empty() && r.isNumber() && depth < 8) PGAPPLYKEY(field, int(r.number()));
    else displayAll();
    return true;
  }

  // 2. A button's key (Esc only when the current field is unchanged).
  if (fr && key != 0 && depth < 8) {
    for (size_t i = 0; i < fr->elements.size(); ++i) {
      const FormElement& e = fr->elements[i];
      if (!e.isButton || e.buttonKey != key) continue;
      // Esc on a changed field must not press the Esc button. It goes on to the movement step,
      // which cancels the change, and a second Esc then presses the button.
      if (key == con::K_ESC && field.changed()) break;
      if (testOnly) return true;
      assignCurrent(field);
      field.display();
      fr->current = int(i) + 1;
      const int r = XPRESSBUTT();
      if (r != 0) PGAPPLYKEY(field, r);
      // If the action did not decide how to go on, the cursor moves to the pressed button. The
      // position is stored again because applying the result may have moved it.
      if (field.exitState == GetExit::None) {
        fr->current = int(i) + 1;
        field.exitState = GetExit::Jump;
      }
      return true;
    }
  }

  // 3. Result codes.
  switch (key) {
    // The codes do the following: 500 undoes the form and stays, 400 undoes and leaves, 401 (like
    // F10) stores and leaves, 402 shows the data again, and 403 stores and makes the present data
    // the new undo state.
    case 500:
      if (testOnly) return true;
      XUNDO(&field);
      return true;
    case 400:
      if (testOnly) return true;
      XUNDO(&field);
      field.exitState = GetExit::Escape;
      return true;
    case 401:
    case con::K_F10:
      if (testOnly) return true;
      assignCurrent(field);
      field.exitState = GetExit::Write;
      return true;
    case 402:
      if (testOnly) return true;
      syncFocused(field);
      displayAll();
      return true;
    case 403:
      if (testOnly) return true;
      assignCurrent(field);
      XLOAD2UNDO();
      return true;
    default:
      break;
  }

  // 4. Alt plus the key of a hot letter.
  if (fr && con::isAlt(key)) {
    const unsigned char low = static_cast<unsigned char>(key - con::K_ALT_BASE);
    for (size_t i = 0; i < fr->elements.size() && i < fr->hotKeys.size(); ++i) {
      if (fr->elements[i].hotLetter == 0) continue;
      if (static_cast<unsigned char>(fr->hotKeys[i]) != low) continue;
      if (testOnly) return true;
      // The jump may lead to an element that cannot be entered, such as a plain label; its
      // pre-check refuses and the read goes on to the next field that accepts.
      fr->current = int(i) + 1;
      field.exitState = GetExit::Jump;
      return true;
    }
  }

  // 5. Movement, Esc, insert mode and the editing keys.
  GetExit move = GetExit::None;
  switch (key) {
    case con::K_UP: case con::K_SH_TAB: move = GetExit::Up; break;
    case con::K_DOWN: case con::K_TAB: move = GetExit::Down; break;
    case con::K_ENTER: move = GetExit::Enter; break;
    case con::K_PGUP: case con::K_CTRL_HOME: move = GetExit::Top; break;
    case con::K_PGDN: case con::K_CTRL_END: move = GetExit::Bottom; break;
    case con::K_ESC:
      if (testOnly) return true;
      if (field.changed()) {
        // A special reader has no buffer to undo here, so for it just the mark is cleared.
        if (!field.reader) field.undo();
        field.setChanged(false);
      } else {
        field.exitState = GetExit::Escape;
      }
      return true;
    default: break;
  }
  if (move != GetExit::None) {
    if (!testOnly) field.exitState = move;
    return true;
  }
  if (key == con::K_INS) {
    // A test answers false for Ins, the editing keys and printable keys unless an earlier step
    // claims them. That lets a special reader use letters to open its list or call its change
    // block.
    if (testOnly) return false;
    toggleInsert(&field);
    return true;
  }
  if (testOnly) return false;
  if (!field.reader && field.hasFocus() && editKey(field, key)) return true;

  // 6. A printable key is typed.
  if (!field.reader && printable(key)) {
    typeKey(field, key);
    return true;
  }
  return false;
}

// ---- undo, refresh, buttons, cargo ------------------------------------------------------------------

void XLOAD2UNDO() {
  FormRecord* fr = currentForm();
  if (!fr || !fr->fields) return;
  for (size_t i = 0; i < fr->elements.size() && i < fr->fields->fields.size(); ++i) {
    FormElement& e = fr->elements[i];
    if (e.isButton || !e.hasData()) continue;
    // Buttons and plain labels have nothing to restore and are skipped, in XUNDO too.
    e.undo = fr->fields->fields[i]->varGet();
  }
}

void XUNDO(GetField* field) {
  FormRecord* fr = currentForm();
  if (!fr || !fr->fields) return;
  for (size_t i = 0; i < fr->elements.size() && i < fr->fields->fields.size(); ++i) {
    FormElement& e = fr->elements[i];
    if (e.isButton || !e.hasData()) continue;
    GetField& f = *fr->fields->fields[i];
    f.varPut(e.undo);
    // A field being edited shows its buffer, so without this reload the old text would stay
    // visible and could be stored again.
    if (f.hasFocus()) f.reset();
  }
  if (field && field->reader) g.skipWrite = true;
  if (field) field->setChanged(false);
  displayAll();
  // The whole form is back at its undo values, so the read counts as unchanged. This comes last so
  // that nothing run during the redraw leaves the flag set.
  g.updated = false;
}

void XREFRESH(GetField*) {
  FormRecord* fr = currentForm();
  if (!fr || !fr->fields || !con::hasConsole()) return;
  for (size_t i = 0; i < fr->elements.size() && i < fr->fields->fields.size(); ++i) {
    FormElement& e = fr->elements[i];
    if (!e.hasData()) continue;
    GetField& f = *fr->fields->fields[i];
    // Conditions are evaluated at each redraw, so a field greys out or comes alive as soon as
    // another one changes. They run often, after single keys in immediate fields, and should be
    // quick and free of side effects.
    const bool on = !f.preBlock || f.preBlock(f);
    f.colorNormal = entry(on ? 17 : 10);
    f.colorFocus = entry(on ? 24 : 10);
    f.display();
  }
  if (g.active && g.active->hasFocus() && !g.active->reader) g.active->display();
}

int XPRESSBUTT() {
  FormRecord* fr = currentForm();
  if (!fr || fr->current < 1 || fr->current > int(fr->elements.size())) return 0;
  FormElement& e = fr->elements[size_t(fr->current - 1)];
  if (e.cargo.action.empty()) {
    // A button without an action answers with a short signal and 0, so the caller applies no key.
    SOUND(400, 1);
    SOUND(800, 1);
    SOUND(400, 1);
    return 0;
  }
  const plat::Value r = e.cargo.action.run();
  return r.isNumber() ? int(r.number()) : 0;
}

// The reference points into the form's element list, so it must not be kept beyond the form's
// life. With no current element an argument error is thrown, as there is nothing to refer to.
Cargo& PGCARGO() {
  FormRecord* fr = currentForm();
  if (!fr || fr->current < 1 || fr->current > int(fr->elements.size())) {
    plat::ErrorInfo err;
    err.genCode = plat::EG_ARG;
    err.subsystem = "BASE";
    err.description = "No current form element";
    err.operation = "PGCARGO";
    throw plat::Error(err);
  }
  return fr->elements[size_t(fr->current - 1)].cargo;
}

Cargo& PGCARGO(Cargo value) {
  // The current element is looked up first, so without one the error is thrown before anything is
  // replaced.
  Cargo& c = PGCARGO();
  c = std::move(value);
  return c;
}

void PSETREADER(bool flag) { g.skipWrite = flag; }

// ---- reader state ---------------------------------------------------------------------------------------

bool PGSETUPDATED(bool flag) {
  const bool prev = g.updated;
  // This touches the running read's flag alone; when a nested read ends, the outer read's value
  // comes back.
  g.updated = flag;
  return prev;
}
bool READUPDATED() { return g.updated; }
bool READUPDATED(bool flag) { return PGSETUPDATED(flag); }
bool UPDATED() { return g.updated; }
bool READKILL() { return g.kill; }
bool READKILL(bool flag) {
  const bool prev = g.kill;
  g.kill = flag;
  return prev;
}
// Ends the innermost running read. Text still pending in a plain field is not stored, while a
// special reader hands its value back on the way out.
void __KILLREAD() { g.kill = true; }
FormatBlock READFORMAT() { return gFormat; }
FormatBlock READFORMAT(FormatBlock block) {
  FormatBlock prev = gFormat;
  // The format block is not part of the saved read state, so it stays in force for nested reads
  // until it is replaced.
  gFormat = std::move(block);
  return prev;
}
void __SETFORMAT(FormatBlock block) { gFormat = std::move(block); }
bool READEXIT() { return readSettings().exitAtEnds; }
bool READEXIT(bool flag) {
  const bool prev = readSettings().exitAtEnds;
  readSettings().exitAtEnds = flag;
  return prev;
}
bool READINSERT() { return readSettings().insert; }
bool READINSERT(bool flag) {
  const bool prev = readSettings().insert;
  readSettings().insert = flag;
  return prev;
}
GetField* GETACTIVE() { return g.active; }
GetField* GETACTIVE(GetField* field) {
  GetField* prev = g.active;
  // Moves the pointer without moving the read, which sets it again at the next field.
  g.active = field;
  return prev;
}

// ---- RANGECHECK ---------------------------------------------------------------------------------------

namespace {
std::string valueText(const plat::Value& v) {
  if (v.isNumber()) return plat::numberToText(v.number());
  if (v.isDate()) return v.date().dtoc();
  if (v.isLogical()) return v.logical() ? ".T." : ".F.";
  return v.text();
}

int compareValues(const plat::Value& a, const plat::Value& b) {
  // Gives -1, 0 or 1: the comparison after the colon turns into 1 or 0, so 5 against 3 gives 1.
  // Values of differing types are compared by their texts.
  if (a.isNumber() && b.isNumber()) return a.number() < b.number() ? -1 : a.number() > b.number();
  if (a.isDate() && b.isDate()) return a.date() < b.date() ? -1 : a.date() > b.date();
  return plat::textCompare(a.text(), b.text());
}
}  // namespace

bool RANGECHECK(GetField& field, const plat::Value& value, const plat::Value& low,
                const plat::Value& high) {
  // An untouched field passes even if its value lies outside the range, so old data does not trap
  // the user in it.
  if (!field.changed()) return true;
  // Without a given value a focused field is judged by what is in its buffer, any other field by
  // its data. Both bounds belong to the range.
  const plat::Value v = value.isNil() ? (field.hasFocus() ? field.unTransform() : field.varGet())
                                      : value;
  if (compareValues(v, low) >= 0 && compareValues(v, high) <= 0) return true;
  if (readSettings().scoreboard) {
    PMSG(std::string("Ошибка|"_cp) + std::string("Диапазон: "_cp) + valueText(low) + " - " +
         valueText(high));
  }
  return false;
}

}  // namespace fw
