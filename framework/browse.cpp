// framework/browse.cpp: browse tables: building the window and headings, the scrolling grid over
// the work area's range, the key loop, default keys and commands, cell editing under a record
// lock, appending, deletion with cascade, the event handler and the incremental search.
#include "framework/browse.hpp"

#include <algorithm>

#include "framework/desktop.hpp"
#include "framework/errorhandler.hpp"
#include "framework/form.hpp"
#include "framework/getfield.hpp"
#include "framework/msgbox.hpp"
#include "framework/services.hpp"
#include "framework/wrap.hpp"
#include "platform/console/console.hpp"
#include "platform/core/error.hpp"
#include "platform/db/lookup.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace fw {

namespace con = plat::con;
namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;

// The scrolling grid of one table: where its rows are, which row and column are current, and
// what the last movement met.
struct BrowseView {
  int top = 0;        // first data row, in the window's inner coordinates
  int rowCount = 1;   // data rows on the screen
  int rowPos = 1;     // current row on the screen, 1-based
  int colPos = 1;     // current column, 1-based
  // hitTop and hitBottom are set by the movement functions and read and cleared by the XPTRUN loop
  // after the next drawing, so an edge is announced once for each attempt to pass it.
  bool hitTop = false;
  bool hitBottom = false;
  std::vector<uint32_t> recnos;  // record shown on each screen row (0: none)
  int noteWindow = 0;            // the "Минуточку" note of events 6 and 7
};

namespace {

// Fallback for tables that name no workspace of their own. It is borrowed, so it must outlive the
// tables that use it.
db::Workspace* gWorkspace = nullptr;

// Browse colours: positions 1..9 of the colour list are these palette entries.
constexpr int kColourEntries[9] = {2, 10, 24, 26, 17, 25, 27, 18, 31};

// The key, command and query functions below work on the table that XPTRUN made current. Called
// with no table current they end here with an error instead of a null access.
TableRecord& current() {
  if (!ATABELEM)
    throw plat::Error(plat::ErrorInfo{plat::EG_NOTABLE, 0, "BROWSE", 0,
                                      std::string("Нет текущей таблицы"_cp), "ATABELEM", {}});
  return *ATABELEM;
}

con::Windows& W() { return con::console().windows(); }

int palette(const TableRecord& t) {
  const WindowRecord* r = PWRECORD(t.window);
  // Palette 4 stands in when the window is gone or states no positive palette.
  return r ? (r->palette > 0 ? r->palette : 4) : 4;
}

uint8_t entryAttr(const TableRecord& t, int entry) { return paletteAttr(palette(t), entry); }

// A table's own event block replaces the default one. Sounds, the disk note and the idle redraw
// then happen only if that block calls PTEVENT_DEFAULT itself.
void raise(TableRecord& t, int ev) {
  if (t.event) t.event(ev, t);
  else PTEVENT_DEFAULT(ev, t);
}

// The while block is what ends a range. The scope key is not tested here: it only tells goTopRange
// and goBottomRange where to position the area.
bool inRange(TableRecord& t, db::WorkArea& a) {
  if (a.eof()) return false;
  return t.whileCond ? t.whileCond(a) : true;
}

// Values of different types are unequal even if they look alike on the screen. editCell uses this
// to tell whether an edit changed anything.
bool sameValue(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  if (a.isNumber()) return a.number() == b.number();
  if (a.isText()) return a.text() == b.text();
  return a == b;
}

// The text of a value in a cell `width` wide.
std::string cellText(const Value& v, int width) {
  std::string s;
  switch (v.type()) {
    case Value::Type::Text:
      return plat::padr(v.text(), width);
    case Value::Type::Number: {
      const auto& n = v.numberInfo();
      // A number that states its own width is formatted with it, negative decimals counting as
      // none. Numbers are then aligned right and the other types left.
      if (n.width > 0) s = plat::formatNumber(n.v, n.width, n.dec < 0 ? 0 : n.dec);
      else s = plat::numberToText(n.v);
      return plat::padl(s, width);
    }
    case Value::Type::Date:
      return plat::padr(v.date().dtoc(), width);
    case Value::Type::Logical:
      return plat::padr(v.logical() ? "T" : "F", width);
    default:
      return plat::space(width);
  }
}

// The table-wide lock wins over the column's own permission, and a column without an `editable`
// block can be edited.
bool columnLocked(TableRecord& t, const BrowseColumn& c) {
  if (t.readOnly && t.readOnly()) return true;
  return c.editable ? !c.editable() : false;
}

// ---- range movement --------------------------------------------------------------------------

void goTopRange(TableRecord& t) {
  db::WorkArea& a = t.area();
  // The outcome of the seek is not reported, so a caller that is unsure whether the range has rows
  // must test inRange afterwards.
  if (t.scopeKey) a.seek(t.scopeKey());
  else a.goTop();
}

void goBottomRange(TableRecord& t) {
  db::WorkArea& a = t.area();
  if (t.scopeKey) db::goBottomOfScope(a, t.scopeKey());
  else a.goBottom();
}

// Moves up to n rows inside the range and returns the signed number really moved: asked for 10
// with 3 rows left it returns 3, asked for −5 with 2 rows above it returns −2. Callers use a
// result of 0 as the sign of the edge.
long skipRange(TableRecord& t, long n) {
  db::WorkArea& a = t.area();
  if (n == 0) {
    a.skip(0);
    return 0;
  }
  long moved = 0;
  if (n > 0) {
    while (moved < n) {
      a.skip(1);
      if (a.eof()) {
        // Past the end of the file the step is taken back to stay on the last row. If that row is
        // not in the range either, the area goes forward again, so that inRange tells the caller
        // there is no valid row.
        a.skip(-1);
        if (!inRange(t, a)) a.skip(1);
        break;
      }
      if (!inRange(t, a)) {
        a.skip(-1);
        // After the step back the starting row itself may have left the range, for instance
        // through a change of its data. The area is then parked just behind the last row of the
        // range.
        if (!inRange(t, a)) {
          goBottomRange(t);
          a.skip(1);
        }
        break;
      }
      ++moved;
    }
  } else {
    while (moved > n) {
      a.skip(-1);
      if (a.bof()) {
        // Running into the beginning of the file lands on the first row of the range, and the
        // failed step is not counted.
        goTopRange(t);
        break;
      }
      if (!inRange(t, a)) {
        a.skip(1);
        if (!inRange(t, a)) {
          goBottomRange(t);
          a.skip(1);
        }
        break;
      }
      --moved;
    }
  }
  return moved;
}

bool isEmpty(TableRecord& t) {
  db::WorkArea& a = t.area();
  // The search moves the area, so the position is saved and put back. That makes the test usable
  // while a row is current.
  db::WorkArea::Position p = a.position();
  bool empty;
  if (t.scopeKey) empty = !a.seek(t.scopeKey());
  else {
    a.goTop();
    empty = a.eof();
  }
  // A range whose first row fails the while block has no row either.
  if (!empty && t.whileCond && !t.whileCond(a)) empty = true;
  a.restore(p);
  return empty;
}

// ---- drawing ---------------------------------------------------------------------------------

uint8_t cellAttr(TableRecord& t, const BrowseColumn& c, bool bold, bool currentRow,
                 bool currentCell) {
  // The order sets the priority: an empty table, then the current cell in edit mode, then the
  // current row, then the rest. Example: a locked, plain current cell gets entry 25 in edit mode
  // and 18 without it.
  if (t.empty) return entryAttr(t, 31);
  const bool locked = columnLocked(t, c);
  if (currentCell && t.editMode) return entryAttr(t, (bold || !locked) ? 24 : 25);
  if (currentRow) return entryAttr(t, bold ? 27 : locked ? 18 : 17);
  return entryAttr(t, bold ? 26 : locked ? 10 : 2);
}

// Draws screen row i (1-based) from the area's current record, or blank when `blank`.
void drawRow(TableRecord& t, int i, bool blank, bool highlighted) {
  // For a blank row the area is not read at all, which allows the call when no valid record is
  // current. Otherwise the area must already stand on the row to be drawn.
  BrowseView& v = *t.view;
  con::Windows& w = W();
  const int r = v.top + i - 1;
  db::WorkArea* a = blank ? nullptr : &t.area();
  const bool bold = a && t.bold ? t.bold(*a) : false;
  for (size_t k = 0; k < t.columns.size(); ++k) {
    const BrowseColumn& c = t.columns[k];
    // A column's startCol holds its separator and its text starts one to the right. The first
    // column has no separator, but its position stays free.
    if (k > 0) w.write(r, c.startCol, "│"_cp, entryAttr(t, 2));
    std::string text = a && c.get ? cellText(c.get(*a), c.width) : plat::space(c.width);
    text = plat::padr(text, c.width);
    const bool cur = highlighted && int(k) + 1 == v.colPos;
    uint8_t attr = blank ? (t.empty ? entryAttr(t, 31) : entryAttr(t, 2))
                         : cellAttr(t, c, bold, highlighted, cur);
    w.write(r, c.startCol + 1, text, attr);
  }
}

void drawHeadings(TableRecord& t) {
  con::Windows& w = W();
  const BrowseView& v = *t.view;
  const int inner = w.innerCols();
  for (size_t k = 0; k < t.columns.size(); ++k) {
    const BrowseColumn& c = t.columns[k];
    const bool cur = int(k) + 1 == v.colPos;
    const uint8_t attr = entryAttr(t, cur ? 17 : 2);
    const auto lines = PWRAP(c.heading, c.width);
    // Every column writes all the heading lines, blank where its own text is shorter, so nothing
    // of an earlier drawing remains.
    for (int i = 0; i < t.headingHeight; ++i) {
      std::string line;
      if (size_t(i) < lines.size()) line = lines[size_t(i)].text + (lines[size_t(i)].hyphenated ? "-" : "");
      if (k > 0) w.write(i, c.startCol, "│"_cp, entryAttr(t, 2));
      w.write(i, c.startCol + 1, plat::padr(line, c.width), attr);
    }
  }
  // The rule under the headings, with a cross where a separator meets it.
  const int rr = t.headingHeight;
  std::string rule;
  for (int i = 1; i < inner; ++i) rule += "─"_cp;
  w.write(rr, 1, rule, entryAttr(t, 2));
  for (size_t k = 1; k < t.columns.size(); ++k)
    w.write(rr, t.columns[k].startCol, "┼"_cp, entryAttr(t, 2));
  if (PNDISPCLASS == 1 && v.colPos >= 1 && size_t(v.colPos) <= t.columns.size()) {
    const BrowseColumn& c = t.columns[size_t(v.colPos - 1)];
    std::string seg;
    for (int i = 0; i < c.width; ++i) seg += "─"_cp;
    w.write(rr, c.startCol + 1, seg, entryAttr(t, 17));
  }
}

// Brings the area back into the range after rows vanished under it.
void resync(TableRecord& t) {
  // Looks for a valid row in a fixed order: the next row, the end of the range, its beginning.
  // Only when all of them fail is the table marked empty. Trying the next row first keeps the
  // cursor close to where the lost row was.
  db::WorkArea& a = t.area();
  if (inRange(t, a)) return;
  if (a.eof()) goBottomRange(t);
  else a.skip(1);  // the row after one that left the range (deleted, or changed elsewhere)
  if (!inRange(t, a)) goBottomRange(t);
  if (!inRange(t, a)) goTopRange(t);
  if (!inRange(t, a)) t.empty = true;
}

// Re-reads and draws every row around the current record, which stays current.
void display(TableRecord& t, bool highlight) {
  // The area's current record is the truth and the screen follows it. The movement functions just
  // move the record and rowPos; this function steps back to the top screen row, draws downwards
  // and returns to the record.
  BrowseView& v = *t.view;
  con::Windows& w = W();
  con::UpdateGuard g(w.screen());
  // A table that is not current is redrawn in its own window without raising it.
  struct Target {
    con::Windows& w;
    int prev;
    // prev stays −1 when the window was already current or is not open, and the destructor then
    // changes nothing. Otherwise the former window becomes current again on every way out of the
    // function.
    Target(con::Windows& win, int n) : w(win), prev(win.current()) {
      if (prev != n && w.isOpen(n)) w.select(n, false);
      else prev = -1;
    }
    ~Target() {
      if (prev >= 0) w.select(prev, false);
    }
  } target(w, t.window);
  drawHeadings(t);
  v.recnos.assign(size_t(v.rowCount), 0);
  // A range that had no row may have got one from another workstation.
  if (t.empty && !isEmpty(t)) {
    t.empty = false;
    goTopRange(t);
    v.rowPos = 1;
  }
  if (!t.empty) resync(t);
  if (t.empty) {
    for (int i = 1; i <= v.rowCount; ++i) drawRow(t, i, true, false);
    return;
  }
  db::WorkArea& a = t.area();
  const uint32_t cur = uint32_t(a.recNo());
  if (v.rowPos > v.rowCount) v.rowPos = v.rowCount;
  if (v.rowPos < 1) v.rowPos = 1;
  // If there are fewer rows above than rowPos supposes, the row moves up the screen: with rowPos 5
  // and two rows above, the result is −2 and rowPos becomes 3.
  const long up = skipRange(t, -(v.rowPos - 1));
  v.rowPos = int(1 - up);
  if (!inRange(t, a)) {  // could not step back at all from a boundary
    a.goTo(cur);
    v.rowPos = 1;
  }
  int shown = 0;
  while (shown < v.rowCount) {
    ++shown;
    v.recnos[size_t(shown - 1)] = uint32_t(a.recNo());
    drawRow(t, shown, false, highlight && shown == v.rowPos);
    // A step of 0 means that the range has ended. The remaining screen rows are blanked and keep 0
    // in recnos.
    if (shown == v.rowCount || skipRange(t, 1) == 0) break;
  }
  for (int i = shown + 1; i <= v.rowCount; ++i) drawRow(t, i, true, false);
  // Drawing has moved the area to the last row shown; without this return the next key would act
  // on the wrong record.
  a.goTo(cur);
  if (v.colPos >= 1 && size_t(v.colPos) <= t.columns.size())
    w.setCursor(v.top + v.rowPos - 1, t.columns[size_t(v.colPos - 1)].startCol + 1);
}

// Draws the current row with or without the highlight.
void drawCurrent(TableRecord& t, bool highlight) {
  // Relies on the area standing on the record that belongs to rowPos, as display leaves it.
  if (t.empty) return;
  BrowseView& v = *t.view;
  drawRow(t, v.rowPos, false, highlight);
  if (v.colPos >= 1 && size_t(v.colPos) <= t.columns.size())
    W().setCursor(v.top + v.rowPos - 1, t.columns[size_t(v.colPos - 1)].startCol + 1);
}

// ---- movement of the view --------------------------------------------------------------------

void moveDown(TableRecord& t) {
  BrowseView& v = *t.view;
  if (t.empty || skipRange(t, 1) == 0) v.hitBottom = true;
  else v.rowPos = std::min(v.rowPos + 1, v.rowCount);
}
void moveUp(TableRecord& t) {
  BrowseView& v = *t.view;
  if (t.empty || skipRange(t, -1) == 0) v.hitTop = true;
  else v.rowPos = std::max(v.rowPos - 1, 1);
}
void pageDown(TableRecord& t) {
  BrowseView& v = *t.view;
  // A full page keeps the screen row. A shorter one means the end was reached, so the cursor goes
  // to the last screen row: with 10 rows on the screen and 4 left, moved is 4 and rowPos becomes
  // 10.
  const long moved = t.empty ? 0 : skipRange(t, v.rowCount);
  if (moved == 0) v.hitBottom = true;
  else if (moved < v.rowCount) v.rowPos = v.rowCount;
}
void pageUp(TableRecord& t) {
  BrowseView& v = *t.view;
  const long moved = t.empty ? 0 : skipRange(t, -v.rowCount);
  if (moved == 0) v.hitTop = true;
  else if (-moved < v.rowCount) v.rowPos = 1;
}
void goTopView(TableRecord& t) {
  if (!t.empty) goTopRange(t);
  t.view->rowPos = 1;
}
void goBottomView(TableRecord& t) {
  if (!t.empty) goBottomRange(t);
  // The bottom screen row is only a request: display lowers it when the range has fewer rows than
  // the screen.
  t.view->rowPos = t.view->rowCount;
}

// ---- the one-cell form ----------------------------------------------------------------------

// Runs a one-field form at (row, col) of the current window over the column's data block, with
// the column's VALID and PTGETSETKEY as key handler. The value reaches the row when the field is
// left with a key that keeps it.
void runCellForm(int row, int col, BrowseColumn& c, db::WorkArea& a) {
  FormElement e;
  e.labelRow = row;
  e.labelCol = col;
  e.fieldRow = row;
  e.fieldCol = col;
  // The blocks hold the column and the area by reference. This works because the form is run to
  // its end before this function returns.
  e.data = GetSet{[&c, &a] { return c.get(a); },
                  [&c, &a](const Value& v) {
                    if (c.set) c.set(a, v);
                  }};
  // While the field has the focus, the text being typed is what must be judged, so the edited
  // buffer is converted; afterwards the stored value is used.
  if (c.valid)
    e.valid = Condition(std::function<bool(GetField&)>(
        [&c](GetField& f) { return c.valid(f.hasFocus() ? f.unTransform() : f.varGet()); }));
  // The form applies a block's answer as a key, which comes back through this handler: 401
  // (save and leave) is also the code of Ctrl+Down, so the answer's echo is left to the form.
  auto echo = std::make_shared<int>(0);
  // The pending answer is shared because the key handler and the block it returns are separate
  // objects: the block records the answer, and the handler swallows it once when it comes back as
  // a key.
  auto form = XPNEWGET({e}, 1, [echo](int key, GetField&) -> KeyBlock {
    if (*echo != 0 && key == *echo) {
      *echo = 0;
      return {};
    }
    std::function<int()> block = PTGETSETKEY(key);
    if (!block) return {};
    return [block, echo](std::string_view, int, std::string_view) -> Value {
      const int answer = block();
      if (answer == 0) return Value();
      *echo = answer;
      return Value(answer);
    };
  });
  XPRUNGET(form, false, true);
}

// ---- editing a cell --------------------------------------------------------------------------

void editCell(TableRecord& t, int key) {
  // Edits the current cell either in a one-field form or through the column's own editor. colPos
  // must lie within the columns; PTAPPLYKEY makes sure of it through PTLOCK, which treats a
  // position outside them as locked.
  BrowseView& v = *t.view;
  BrowseColumn& c = t.columns[size_t(v.colPos - 1)];
  db::WorkArea& a = t.area();
  drawCurrent(t, true);
  const bool calc = browseHooks().isCalcKey && browseHooks().isCalcKey(key);
  // The key that started the edit is put back so that the field receives it as its first input;
  // otherwise the first typed character would be lost. Enter merely opens the field. Calculator
  // keys go back as K_CALC_PUTBACK.
  if (key != con::K_ENTER) con::console().keyboard().unget(calc ? K_CALC_PUTBACK : key);
  const Value old = c.get ? c.get(a) : Value();
  const int row = v.top + v.rowPos - 1, col = c.startCol + 1;
  std::optional<Value> result;
  if (!c.editor) {
    // The lock is taken before the form opens, because the form writes into the row through the
    // column's setter.
    if (a.lockRecord(false)) {
      runCellForm(row, col, c, a);
      a.flush();
      result = c.get ? c.get(a) : Value();
    } else {
      con::console().keyboard().clearTypeAhead();
      PMSG("Сообщение|Данные захвачены другим пользователем !"_cp);
    }
  } else {
    Value nv = old;
    do {
      // A refused value is offered again as the start of the next round, so the user corrects the
      // input instead of retyping it.
      nv = c.editor(row, col, c.width, nv);
    } while (c.valid && !c.valid(nv));
    // The value goes into the row under its lock, like every change of a shared table.
    if (c.set) {
      if (a.lockRecord(false)) {
        c.set(a, nv);
        a.flush();
        result = c.get ? c.get(a) : nv;
      } else {
        PMSG("Сообщение|Данные захвачены другим пользователем !"_cp);
      }
    } else {
      // Without a setter nothing is stored here; the edited value still counts as the result, so
      // that the event block learns of the change.
      result = nv;
    }
  }
  // The event follows a changed value and also an edit that found the row locked and therefore has
  // no result.
  if (!result || !sameValue(*result, old)) raise(t, EV_EDITED);
}

}  // namespace

// ---- public parts ------------------------------------------------------------------------------

db::WorkArea& TableRecord::area() {
  // The table's own workspace comes first and the shared one second. The area is looked up at
  // every call, so no reference to it is kept in the record.
  db::Workspace* ws = workspace ? workspace : gWorkspace;
  if (!ws)
    throw plat::Error(plat::ErrorInfo{plat::EG_NOTABLE, 0, "BROWSE", 0,
                                      std::string("Нет рабочей области"_cp), alias, {}});
  return ws->at(alias);
}

void setBrowseWorkspace(db::Workspace* ws) { gWorkspace = ws; }
db::Workspace* browseWorkspace() { return gWorkspace; }

BrowseHooks& browseHooks() {
  // One set of hooks serves all tables. A hook may be empty, so its users test it before calling.
  static BrowseHooks h;
  return h;
}

BrowseColumn BrowseColumn::field(std::string name, int width, std::string heading) {
  BrowseColumn c;
  c.width = width;
  c.heading = std::move(heading);
  // The field name is copied into both blocks because they are called long after this function has
  // returned.
  c.get = [name](db::WorkArea& a) { return a.get(name); };
  c.set = [name](db::WorkArea& a, const Value& v) { a.put(name, v); };
  return c;
}

std::shared_ptr<TableRecord> XPTNEW(TableSpec spec) {
  FW_TRACE();
  auto t = std::make_shared<TableRecord>();
  t->columns = std::move(spec.columns);
  t->keyHandler = std::move(spec.keyHandler);
  // readOnly and event always get a block here, while keyHandler may stay empty, in which case the
  // run loop uses PTAPPLYKEY.
  t->readOnly = spec.readOnly ? std::move(spec.readOnly) : [] { return false; };
  t->bold = std::move(spec.bold);
  t->event = spec.event ? std::move(spec.event) : BrowseEventBlock(PTEVENT_DEFAULT);
  t->whileCond = std::move(spec.whileCond);
  t->scopeKey = std::move(spec.scopeKey);
  t->selectOwnWindow = spec.selectOwnWindow;
  t->children = std::move(spec.children);
  t->workspace = spec.workspace;
  db::Workspace* ws = t->workspace ? t->workspace : gWorkspace;
  // Without an alias the table takes the area current at this moment; selecting another area later
  // does not change it.
  if (spec.alias.empty() && ws && ws->current()) spec.alias = ws->current()->alias();
  t->alias = spec.alias;

  // 1. Headings, width, frame, height, title and footer.
  int hh = 1;
  int width = 1;
  for (auto& c : t->columns) {
    hh = std::max(hh, int(PWRAP(c.heading, c.width).size()));
    // Each column takes its width and one separator, plus one position at the end: widths 10 and 5
    // give 1 + 11 + 6 = 18, and the start columns below become 0 and 11.
    width += c.width + 1;
  }
  t->headingHeight = hh;
  WindowRecord& r = spec.window;
  r.width = width;
  r.frame = true;
  if (r.height <= 0) r.height = 22;
  if (r.title.empty()) r.title = " ";
  if (r.titleAlign.empty()) r.titleAlign = "C";
  if (r.footer.empty()) r.footer = " ";
  if (r.footerAlign.empty()) r.footerAlign = "C";

  // 2. The window, the status line, the margins and the junctions of the heading rule.
  const int n = XPWOPEN(r);
  if (n < 0)
    throw plat::Error(plat::ErrorInfo{plat::EG_LIMIT, 0, "BROWSE", 0,
                                      std::string("Окно таблицы не открыто"_cp), "XPTNEW", {}});
  t->window = n;
  if (spec.statusFree) PSTAT(spec.status, spec.statusAlign);
  else PSTAT(spec.status);
  PWFORMAT(1, 0, 1, 1);
  const int ruleRow = hh + 1, rightCol = width - 1;
  PWOBJECT([ruleRow, rightCol](bool inactive, std::array<Value, 5>&, bool, Value&) {
    con::Windows& w = W();
    const int pal = PWGETPALETTE();
    const uint8_t attr = paletteAttr(pal, inactive ? 9 : 1);
    w.write(ruleRow, 0, inactive ? "├"_cp : "╟"_cp, attr);
    w.write(ruleRow, rightCol, inactive ? "┤"_cp : "╢"_cp, attr);
  });

  // 3. The grid below the headings; column start columns.
  int start = 0;
  for (auto& c : t->columns) {
    c.startCol = start;
    start += c.width + 1;
  }
  t->view = std::make_shared<BrowseView>();
  t->view->top = hh + 1;
  // The headings and their rule take hh + 1 rows: with 20 inner rows and headings of 2 lines, 17
  // data rows remain and the first is row 3. At least one row is kept even in a very low window.
  t->view->rowCount = std::max(1, W().innerRows() - hh - 1);

  // 4. Headings.
  drawHeadings(*t);
  return t;
}

std::shared_ptr<TableRecord> XPTRUN(const std::shared_ptr<TableRecord>& tp, bool once,
                                    bool noEdit) {
  FW_TRACE();
  // Each pass of the run draws the table, raises one state event, takes one key and handles it,
  // until a command sets `exit`. The window stays open at the end; XPTKILL closes it.
  TableRecord& t = *tp;
  db::Workspace* ws = t.workspace ? t.workspace : gWorkspace;
  const std::string prevAlias = ws && ws->current() ? ws->current()->alias() : std::string();
  const int prevWindow = PWCURWIN();
  if (ws) ws->select(t.alias);
  if (t.selectOwnWindow && PWCURWIN() != t.window) PWSELECT(t.window);
  std::shared_ptr<TableRecord> prevTable = ATABELEM;
  ATABELEM = tp;

  // Puts back the window, the work area and the current table on every way out, exceptions
  // included. This is what lets a key handler run another table inside this one.
  struct Restore {
    db::Workspace* ws;
    std::string alias;
    int window;
    std::shared_ptr<TableRecord> table;
    bool selectWindow;
    ~Restore() {
      if (selectWindow && PWCURWIN() != window) PWSELECT(window);
      if (ws) {
        if (!alias.empty() && ws->isOpen(alias)) ws->select(alias);
      }
      ATABELEM = table;
    }
  } restore{ws, prevAlias, prevWindow, prevTable, t.selectOwnWindow};

  t.exit = false;
  // The start key goes to the front, so the key handler sees it before keys queued earlier and can
  // do its set-up.
  t.queue.push_front(K_BROWSE_START);
  t.editMode = !noEdit;
  t.empty = isEmpty(t);
  // A record that already lies in the range stays current; otherwise the run starts at the first
  // row.
  if (!t.empty && !inRange(t, t.area())) {
    goTopRange(t);
    t.view->rowPos = 1;
  }
  t.empty = isEmpty(t);

  // A single pass draws without a highlight, hands over just the start key and returns without
  // waiting for the user.
  if (once) {
    display(t, false);
    const int key = t.queue.front();
    t.queue.pop_front();
    if (t.keyHandler) t.keyHandler(key, t);
    else PTAPPLYKEY(key);
    return tp;
  }

  BrowseView& v = *t.view;
  while (!t.exit) {
    display(t, true);
    // Edges are announced after the drawing, not during the movement, so the event block finds the
    // screen and the record in step. An edge takes the place of the EV_STABLE event in that pass.
    if (v.hitTop) raise(t, EV_TOP);
    else if (v.hitBottom) raise(t, EV_BOTTOM);
    else raise(t, EV_STABLE);
    v.hitTop = v.hitBottom = false;
    // An event block may already have ended the run, in which case no key must be taken.
    if (t.exit) break;
    drawCurrent(t, true);

    int key;
    // Keys sent by the program come before the keyboard. In this way a movement key that closed a
    // cell edit moves the table on the next pass.
    if (!t.queue.empty()) {
      key = t.queue.front();
      t.queue.pop_front();
    } else if (noKeyWaits()) {
      key = con::K_ESC;  // a batch run never waits: the table is left as with Esc
    } else {
      // The calculator's capture keys reach the table while it waits, to start a cell edit.
      if (browseHooks().calcAmbient) browseHooks().calcAmbient(true);
      key = INKEYTRAP(2.0);
      if (browseHooks().calcAmbient) browseHooks().calcAmbient(false);
    }
    if (t.keyHandler) t.keyHandler(key, t);
    else PTAPPLYKEY(key);
    // A key of 0 goes through the key handler first and then counts as idle time. The default
    // event block answers it by redrawing, which also brings in changes made by others.
    if (key == 0) raise(t, EV_IDLE);
    // The key handler may have closed the window or left another one current; the highlight is
    // removed only where the table itself is still in front.
    if (PWRECORD(t.window)) {
      const int cw = PWCURWIN();
      if (cw == t.window) drawCurrent(t, false);
    }
  }
  return tp;
}

int XPTKILL(const std::shared_ptr<TableRecord>& tp) {
  FW_TRACE();
  // Closes the table's window, notes the tables with deleted rows and returns the last command,
  // which is 1 after F10 and 2 after Esc under the default keys.
  TableRecord& t = *tp;
  db::Workspace* ws = t.workspace ? t.workspace : gWorkspace;
  const std::string prevAlias = ws && ws->current() ? ws->current()->alias() : std::string();
  if ((t.selectOwnWindow || PWCURWIN() != t.window) && PWRECORD(t.window)) PWSELECT(t.window);
  bool anyChild = false;
  for (auto& c : t.children) anyChild = anyChild || c.rowsDeleted;
  if (t.rowsDeleted || anyChild) {
    raise(t, EV_PACK_BEGIN);
    // Aliases are listed in upper case and once each. This function itself packs nothing; it only
    // fills PAPACKALIAS.
    auto add = [](const std::string& alias) {
      const std::string u = plat::text::upper(alias);
      if (std::find(PAPACKALIAS.begin(), PAPACKALIAS.end(), u) == PAPACKALIAS.end())
        PAPACKALIAS.push_back(u);
    };
    for (auto& c : t.children)
      if (c.rowsDeleted) {
        add(c.alias);
        c.rowsDeleted = false;
      }
    // The table's own alias is added even if only a child lost rows.
    add(t.alias);
    t.rowsDeleted = false;
    if (ws && ws->isOpen(t.alias)) t.empty = isEmpty(t);
    raise(t, EV_PACK_END);
  }
  // XPWCLOSE takes no window number, so it is called only when the table's window is the current
  // one; otherwise it could close another.
  if (PWCURWIN() == t.window) XPWCLOSE();
  if (ws && !prevAlias.empty() && ws->isOpen(prevAlias)) ws->select(prevAlias);
  return t.lastCommand;
}

// Returns true when the key was used. A table's own handler can call it for the keys it does not
// treat itself and see whether anything happened.
bool PTAPPLYKEY(int key) {
  TableRecord& t = current();
  BrowseView& v = *t.view;
  const int ncol = int(t.columns.size());
  switch (key) {
    case con::K_DOWN:
    case con::K_CTRL_DOWN:
      moveDown(t);
      return true;
    case con::K_UP:
    case con::K_CTRL_UP:
      moveUp(t);
      return true;
    case con::K_PGDN:
      pageDown(t);
      return true;
    case con::K_PGUP:
      pageUp(t);
      return true;
    case con::K_CTRL_PGDN:
      goBottomView(t);
      return true;
    case con::K_CTRL_PGUP:
      goTopView(t);
      return true;
    case con::K_RIGHT:
    case con::K_CTRL_RIGHT:
      if (v.colPos >= ncol) raise(t, EV_RIGHT_EDGE);
      else ++v.colPos;
      return true;
    case con::K_LEFT:
    case con::K_CTRL_LEFT:
      if (v.colPos <= 1) raise(t, EV_LEFT_EDGE);
      else --v.colPos;
      return true;
    case con::K_HOME:
    case con::K_CTRL_HOME:
      v.colPos = 1;
      return true;
    case con::K_END:
    case con::K_CTRL_END:
      v.colPos = std::max(1, ncol);
      return true;
    case con::K_INS:
      readSettings().insert = !readSettings().insert;
      con::console().windows().setCursorShape(readSettings().insert ? con::CursorShape::Insert
                                                                    : con::CursorShape::Normal);
      return true;
    case con::K_ESC:
      PTCOMMAND(2);
      return true;
    case con::K_F10:
      PTCOMMAND(1);
      return true;
    default:
      break;
  }
  const bool calc = browseHooks().isCalcKey && browseHooks().isCalcKey(key);
  const bool editKey = (key >= 32 && key <= 239) || calc || key == con::K_ENTER ||
                       key == con::K_DEL;
  // On an empty table editing keys are not used up: the result is false, which leaves the caller
  // free to react, for example by appending a row.
  if (editKey && !t.empty) {
    if (t.editMode) {
      if (PTLOCK()) raise(t, EV_REFUSED);
      else editCell(t, key);
    } else {
      // In a table run without editing, Enter selects the row like F10, unless the table is
      // read-only. Other printable keys are taken without effect.
      if (t.readOnly && t.readOnly()) raise(t, EV_REFUSED);
      else if (key == con::K_ENTER) PTCOMMAND(1);
    }
    return true;
  }
  return false;
}

void PTCOMMAND(int n) {
  TableRecord& t = current();
  t.lastCommand = n;
  switch (n) {
    case 1:
    case 2:
      // Only the flag is set; the loop ends at its next test, after the key handler has returned.
      t.exit = true;
      break;
    case 3:
    case 4:
      break;  // every display re-reads the rows around the current one
    case 5:
      // Moves up without the edge event: clearing hitTop keeps the loop from raising EV_TOP when
      // there is no row above.
      moveUp(t);
      t.view->hitTop = false;
      break;
    case 6:
      // Emptiness is determined afresh first, because goBottomView does not move the area while
      // the table counts as empty.
      t.empty = isEmpty(t);
      goBottomView(t);
      break;
    case 7:
      t.empty = isEmpty(t);
      goTopView(t);
      break;
    default:
      break;
  }
}

void PTEVENT_DEFAULT(int event, TableRecord& t) {
  // The program-wide block sees each event that arrives here before the default reaction takes
  // place.
  if (PTEVENT) PTEVENT(event, &t);
  switch (event) {
    case EV_REFUSED:
    case EV_TOP:
    case EV_BOTTOM:
    case EV_LEFT_EDGE:
    case EV_RIGHT_EDGE:
      refusalSound();
      break;
    case EV_PACK_BEGIN:
      t.view->noteWindow = PSOOB("Работа с диском|  Минуточку..."_cp);
      break;
    case EV_PACK_END:
      // The note is closed only while it is the current window; its number is cleared in either
      // case, so it cannot be used twice.
      if (t.view->noteWindow > 0 && PWCURWIN() == t.view->noteWindow) XPWCLOSE();
      t.view->noteWindow = 0;
      break;
    case EV_IDLE:
      if (t.window > 0 && PWRECORD(t.window)) display(t, false);
      break;
    default:
      break;
  }
}

long PTSKIP(long n) { return skipRange(current(), n); }
void PTGOTOP() { goTopRange(current()); }
void PTGOBOTTOM() { goBottomRange(current()); }

bool PTISEMPTY(TableRecord* table) {
  TableRecord& t = table ? *table : current();
  // Stores what it finds, so the next drawing follows it. PTEMPTY merely reports the stored state.
  t.empty = isEmpty(t);
  return t.empty;
}
bool PTEMPTY() { return current().empty; }

std::function<bool(db::WorkArea&)> PTFILTER() { return current().whileCond; }
std::function<bool(db::WorkArea&)> PTFILTER(std::function<bool(db::WorkArea&)> block) {
  TableRecord& t = current();
  // The former block is returned so that the caller can put it back later.
  auto prev = std::move(t.whileCond);
  t.whileCond = std::move(block);
  goTopView(t);
  t.empty = isEmpty(t);
  // The earlier call did not move the area if the table counted as empty under the old block. Now
  // that emptiness is known for the new one, the move to the top is made in full.
  if (!t.empty) goTopView(t);
  return prev;
}

std::function<Value()> PTTOPDATA() { return current().scopeKey; }
std::function<Value()> PTTOPDATA(std::function<Value()> block) {
  TableRecord& t = current();
  auto prev = std::move(t.scopeKey);
  t.scopeKey = std::move(block);
  // Determined before the move, because goTopView positions the area only when the table is not
  // empty.
  t.empty = isEmpty(t);
  goTopView(t);
  return prev;
}

void PTFOOT(std::string_view text, int column, bool pad) {
  TableRecord& t = current();
  const int ci = column > 0 ? column : t.view->colPos;
  if (ci < 1 || size_t(ci) > t.columns.size()) return;
  const BrowseColumn& c = t.columns[size_t(ci - 1)];
  std::string s = pad ? plat::padr(text, c.width) : std::string(text);
  const size_t at = size_t(c.startCol + 1);
  // The footer is one line shared by all columns. It is lengthened with blanks as needed and
  // overwritten in place, so the texts of other columns remain. A column starting at 11 writes
  // from position 12.
  if (t.footer.size() < at + s.size()) t.footer.resize(at + s.size(), ' ');
  t.footer.replace(at, s.size(), s);
  const int prev = PWCURWIN();
  if (prev != t.window && PWRECORD(t.window)) PWSELECT(t.window, true);
  PWSETOBJECT(3, Value(t.footer), Value("R"));
  if (prev != t.window && PWRECORD(prev)) PWSELECT(prev, true);
}

bool PTAPPEND() {
  FW_TRACE();
  TableRecord& t = current();
  db::WorkArea& a = t.area();
  if (!a.append(true)) return false;
  // Must be cleared before the event, so that a block filling the new row finds a table with rows.
  t.empty = false;
  raise(t, EV_APPENDED);
  t.view->colPos = 1;
  return true;
}

namespace {

// Deletes the rows of one cascade child that belong to the parent's current row. False when a
// lock was refused (the rows before it stay deleted).
bool deleteChildRows(TableRecord& t, CascadeChild& child) {
  db::Workspace* ws = t.workspace ? t.workspace : gWorkspace;
  db::WorkArea& parent = t.area();
  // The guard gives the workspace its former selection back, since the child area is selected for
  // the work.
  db::Workspace::SelectGuard sg(*ws);
  db::WorkArea& c = ws->select(child.alias);
  auto take = [&]() -> bool {
    // Each child row is locked on its own. rowsDeleted is set with the first deleted row, so
    // XPTKILL lists the child even if a later lock is refused.
    if (!c.lockRecord(false)) return false;
    c.deleteRecord();
    c.flush();
    child.rowsDeleted = true;
    return true;
  };
  if (child.key) {
    const Value k = child.key(parent);
    const int prevOrder = c.order();
    // The order is put back on every way out, a refused lock included.
    struct OrderBack {
      db::WorkArea& a;
      int o;
      ~OrderBack() { a.setOrder(o); }
    } back{c, prevOrder};
    if (child.order > 0) c.setOrder(child.order);
    c.seek(k);
    // With a key the while block ends the run at the first foreign row. A keyed child therefore
    // needs one: without it the deletion goes on to the end of the file.
    while (!c.eof() && (!child.whileCond || child.whileCond(c))) {
      if (!take()) return false;
      c.skip(1);
    }
  } else {
    for (c.goTop(); !c.eof(); c.skip(1)) {
      // Without a key the whole child table is read, and here the while block works as a filter: a
      // row that fails is passed over and does not stop the loop.
      if (child.whileCond && !child.whileCond(c)) continue;
      if (!take()) return false;
    }
  }
  return true;
}

}  // namespace

bool XPTDELETE(std::string_view alias) {
  FW_TRACE();
  TableRecord& t = current();
  db::Workspace* ws = t.workspace ? t.workspace : gWorkspace;
  // An empty alias or the table's own means the current row with its cascade. Any other alias
  // means just the row current in that area, without touching child rows.
  if (alias.empty() || plat::text::upper(alias) == plat::text::upper(t.alias)) {
    db::WorkArea& a = t.area();
    if (a.eof()) return false;
    // The row's lock comes first: a row held by another workstation keeps its child rows too.
    if (!a.lockRecord(false)) return false;
    for (auto& child : t.children)
      if (!deleteChildRows(t, child)) return false;
    a.deleteRecord();
    a.flush();
    t.empty = isEmpty(t);
    t.rowsDeleted = true;
    raise(t, EV_DELETED);
    return true;
  }
  db::WorkArea& other = ws->at(alias);
  if (!other.lockRecord(false)) return false;
  other.deleteRecord();
  other.flush();
  for (auto& child : t.children)
    if (plat::text::upper(child.alias) == plat::text::upper(alias)) child.rowsDeleted = true;
  t.rowsDeleted = true;
  return true;
}

bool PTLOCK() {
  TableRecord& t = current();
  const int ci = t.view->colPos;
  // A column position outside the table counts as locked, which keeps callers from indexing the
  // columns with it.
  if (ci < 1 || size_t(ci) > t.columns.size()) return true;
  return columnLocked(t, t.columns[size_t(ci - 1)]);
}

bool PTBOLD() {
  TableRecord& t = current();
  return t.bold ? t.bold(t.area()) : false;
}

bool PTSENDKEY(int key) {
  TableRecord& t = current();
  // At most ten keys wait; a further one is dropped and the result is false.
  if (t.queue.size() >= 10) return false;
  t.queue.push_back(key);
  return true;
}

std::function<int()> PTGETSETKEY(int key) {
  switch (key) {
    case con::K_CTRL_LEFT:
    case con::K_CTRL_RIGHT:
    case con::K_CTRL_UP:
    case con::K_CTRL_DOWN:
    case con::K_CTRL_END:
    case con::K_CTRL_HOME:
    case con::K_UP:
    case con::K_DOWN:
    case con::K_PGUP:
    case con::K_PGDN:
    case con::K_CTRL_PGUP:
    case con::K_CTRL_PGDN:
      // The key is queued at the moment of the look-up, before the form has closed. The form then
      // saves and leaves, and the table carries out the movement on its next pass. Enter saves
      // without queuing anything.
      if (ATABELEM) PTSENDKEY(key);
      return [] { return FORM_SAVE_LEAVE; };
    case con::K_ENTER:
      return [] { return FORM_SAVE_LEAVE; };
    default:
      break;
  }
  const bool calc = key == K_CALC_PUTBACK || (browseHooks().isCalcKey && browseHooks().isCalcKey(key));
  if (calc && browseHooks().calcCapture) return [key] { return browseHooks().calcCapture(key); };
  return {};
}

int PTCOLPOS() { return current().view->colPos; }
int PTROWPOS() { return current().view->rowPos; }
void PTSETCOLPOS(int col) {
  TableRecord& t = current();
  // The inner maximum keeps the upper bound at 1 or more, which std::clamp needs when the table
  // has no columns.
  t.view->colPos = std::clamp(col, 1, std::max(1, int(t.columns.size())));
}

// ---- incremental search ------------------------------------------------------------------------

void IncrementalSearch::clear() {
  // With nothing typed the footer is left alone, so texts that others put there survive ordinary
  // movement keys.
  if (text.empty()) return;
  text.clear();
  if (ATABELEM) PTFOOT("", footerColumn);
}

bool IncrementalSearch::handle(int key) {
  // Positions the table on a row for the text. A hit outside the range counts as a miss, and on a
  // miss the earlier row becomes current again.
  auto seekText = [&](const std::string& s) -> bool {
    TableRecord& t = current();
    db::WorkArea& a = t.area();
    db::WorkArea::Position p = a.position();
    const std::string k = keyOf ? keyOf(s) : s;
    if (a.seek(Value(k)) && inRange(t, a)) return true;
    a.restore(p);
    return false;
  };
  // Backspace shortens the text and searches again. When the last character goes, the row stays
  // where it is. With no text the key is not special and goes through the tests below.
  if (key == con::K_BS && !text.empty()) {
    text.pop_back();
    if (!text.empty()) seekText(text);
    PTFOOT(text, footerColumn);
    return true;
  }
  const bool searching = accepts ? accepts(key)
                                 : ((key > 58 && key < 240) || key == '\'' || key == ',' ||
                                    key == '.');
  if (!searching) {
    clear();
    // Any other key ends the search and is returned as not used, so the table can still act on it.
    return false;
  }
  if (int(text.size()) >= maxLen) {
    refusalSound();
    return true;
  }
  const unsigned char ch =
      plat::text::upperChar(plat::text::latToRus(static_cast<unsigned char>(key)));
  const std::string cand = text + char(ch);
  // The text grows only while some row matches it. A character without a match is answered with a
  // sound and forgotten, so the footer shows what was really found.
  if (seekText(cand)) text = cand;
  else SOUND(400, 1);
  PTFOOT(text, footerColumn);
  return true;
}

}  // namespace fw
