// framework/window.cpp: the window table, the window stack, decorations, margins and scroll bars.
#include "framework/window.hpp"

#include <algorithm>
#include <cmath>

#include "framework/state.hpp"
#include "platform/console/colour.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/strtool.hpp"

namespace fw {

namespace con = plat::con;

namespace {

// Keeps one record per open window, indexed by its console number, and a stack whose top is the
// window with the focus; 0 stands for the desktop. Most functions act on the top window, so a
// caller opens or selects one first. XPWOPEN saves the state of the window it leaves, opens the
// console window, pushes it and adds its decorations; XPWCLOSE pops it and enter() brings back the
// one below. Adding a decoration raises the margins, and PWDISPLAY paints the decorations with the
// margins lifted. All of this shares the single Manager.
constexpr int kTableSize = 256;
constexpr int kStackStep = 256;

// Slots in a record's decoration list. The numbers callers use are one higher: PWOBJECT kind 4 is
// slot 3, and the first caller-drawn decoration is number 6.
enum DecoIndex { kFrame = 0, kTitle = 1, kFooter = 2, kVScroll = 3, kHScroll = 4, kFirstUser = 5 };

// The stack is never empty: reset() puts the desktop's 0 at the bottom and XPWCLOSE leaves it
// there, so stack.back() needs no test.
struct Manager {
  // Entry 0 stays empty, which is how the desktop is recognised as having no record.
  std::array<std::shared_ptr<WindowRecord>, kTableSize> table;
  std::vector<int> stack;
  // The desktop's cursor and colour live here because it has no record to keep them in.
  int deskRow = 0, deskCol = 0;
  std::string deskColor = "W/N";
  int defaultMode = 1;
  bool allInactive = false;
  // While false, markAndRedraw() only marks the window, so several decorations can be added and
  // then painted once.
  bool redrawAllowed = true;

  Manager() { reset(); }
  // Forgets the records and the stack but closes no console window.
  void reset() {
    for (auto& r : table) r.reset();
    stack.clear();
    stack.reserve(kStackStep);
    stack.push_back(0);
    deskRow = deskCol = 0;
    deskColor = "W/N";
    defaultMode = 1;
    allInactive = false;
    redrawAllowed = true;
  }
  void push(int n) {
    if (stack.size() == stack.capacity()) stack.reserve(stack.capacity() + kStackStep);
    stack.push_back(n);
  }
};

Manager& mgr() {
  static Manager m;
  return m;
}

con::Windows& W() { return con::console().windows(); }

// Null for the desktop, for a number outside the table and for a window already closed; callers
// use this as their test for "no window".
WindowRecord* recordOf(int n) {
  if (n < 1 || n >= kTableSize) return nullptr;
  return mgr().table[size_t(n)].get();
}

WindowRecord* currentRecord() { return recordOf(mgr().stack.back()); }

uint8_t attrOf(std::string_view colour) { return con::parseColor(colour); }

// The fraction is dropped toward zero, so 2.9 gives 2; a value that is not a number gives the
// default.
int intOr(const plat::Value& v, int dflt) {
  return v.isNumber() ? int(std::trunc(v.number())) : dflt;
}

std::string textOr(const plat::Value& v, std::string_view dflt) {
  return v.isText() ? v.text() : std::string(dflt);
}

// A text padded to `width` on the side that its alignment letter names.
std::string aligned(std::string_view text, std::string_view align, int width) {
  // The letter names the padded side, not the text's: "ab" in width 6 with "L" becomes four blanks
  // and "ab". Letter case is ignored, and anything but L and R centres.
  std::string a = align.empty() ? std::string("C") : plat::text::upper(align.substr(0, 1));
  if (a == "L") return plat::padl(text, width);
  if (a == "R") return plat::padr(text, width);
  return plat::padc(text, width);
}

// The status line as it is now: the desktop's own cells of the last row.
con::Image statusLine() {
  con::Windows& w = W();
  int cur = w.current();
  // The desktop is selected for the reading and the former window selected again below, so the
  // caller's selection is unchanged.
  w.select(0, false);
  con::Image img;
  int row = w.rows() - 1;
  img.r1 = img.r2 = row;
  img.c1 = 0;
  img.c2 = w.cols() - 1;
  for (int c = 0; c < w.cols(); ++c) img.cells.push_back(w.cell(row, c));
  w.select(cur, false);
  return img;
}

void restoreStatusLine(const con::Image& img) {
  // An empty image means that no line was stored, so what is on screen stays.
  if (img.empty()) return;
  con::Windows& w = W();
  int cur = w.current();
  w.select(0, false);
  // The desktop's cursor is noted and set again, so repainting the line does not move it.
  int r = w.cursorRow(), c = w.cursorCol();
  w.restore(img);
  w.setCursor(r, c);
  w.select(cur, false);
}

void applyMargins(int n, const con::Margins& m) { W().setMargins(n, m.top, m.left, m.bottom, m.right); }

// Step 3 of opening: the focus leaves the current window (dimmed when asked), which keeps its
// cursor, colour and the status line to come back to.
void leaveCurrent(bool dim) {
  Manager& m = mgr();
  con::Windows& w = W();
  if (WindowRecord* r = currentRecord()) {
    // Skipped when all windows are already held inactive, as there is nothing to dim.
    if (dim && !m.allInactive) PWDISPLAY(true);
    r->cursorRow = w.cursorRow();
    r->cursorCol = w.cursorCol();
    r->colorSpec = con::colorText(w.color());
    r->statusImage = statusLine();
  } else {
    m.deskRow = w.cursorRow();
    m.deskCol = w.cursorCol();
    m.deskColor = con::colorText(w.color());
  }
}

// The focus comes to window n (top of the stack): drawn active, its cursor, colour and status
// line back; the desktop gets its cursor and colour back.
void enter(int n) {
  // Window n must already be on top of the stack: PWDISPLAY works on the top entry, not on n.
  Manager& m = mgr();
  con::Windows& w = W();
  w.select(n, false);
  if (WindowRecord* r = recordOf(n)) {
    PWDISPLAY(false);
    w.setCursor(r->cursorRow, r->cursorCol);
    w.setColor(attrOf(r->colorSpec));
    restoreStatusLine(r->statusImage);
  } else {
    w.setCursor(m.deskRow, m.deskCol);
    w.setColor(attrOf(m.deskColor));
  }
}

void markAndRedraw(WindowRecord& r) {
  r.needsRedraw = true;
  if (mgr().redrawAllowed) PWDISPLAY();
}

// The eight characters of `box` run clockwise from the top left corner: 0, 2, 4 and 6 are corners,
// 1 and 5 the top and bottom edges, 3 and 7 the right and left sides. A shorter string draws
// nothing.
void drawBox(int height, int width, std::string_view box, uint8_t attr) {
  if (box.size() < 8 || height < 1 || width < 1) return;
  con::Windows& w = W();
  auto ch = [&](int i) { return std::string(1, box[size_t(i)]); };
  if (width >= 2) {
    // At height 1 this row is all that is drawn; at width 1 only the side characters of the inner
    // rows are.
    w.write(0, 0, ch(0) + plat::replicate(ch(1), width - 2) + ch(2), attr);
    if (height >= 2) w.write(height - 1, 0, ch(6) + plat::replicate(ch(5), width - 2) + ch(4), attr);
  }
  for (int r = 1; r < height - 1; ++r) {
    w.write(r, 0, ch(7), attr);
    w.write(r, width - 1, ch(3), attr);
  }
}

// Stored margins raised to at least the given values.
con::Margins raised(const con::Margins& m, int top, int left, int bottom, int right) {
  // Taking the larger value lets decorations share an edge: a frame and a title both ask for 1 at
  // the top, and the result is 1, not 2.
  return con::Margins{std::max(m.top, top), std::max(m.left, left), std::max(m.bottom, bottom),
                      std::max(m.right, right)};
}

// The stored cursor returns to 0,0 because its old place was counted from the old margins. With
// `apply` false the record alone changes and the console keeps its margins.
void setMarginsOfCurrent(const con::Margins& m, bool apply) {
  WindowRecord* r = currentRecord();
  if (!r) return;
  r->margins = m;
  r->cursorRow = r->cursorCol = 0;
  if (apply) applyMargins(PWCURWIN(), m);
}

// Thumb cell between the arrows: first + max(1, INT(span × position / total)), kept on the track.
int thumbAt(int first, int span, int position, int total, int lastTrack) {
  // On a track of 10 cells after an arrow at 0, position 50 of 100 lands on cell 5, while position
  // 1 gives a step of 0 that is raised to cell 1. The product is taken in long long so that large
  // positions do not overflow, and a total of 0 or less uses the first cell.
  long long step = total > 0 ? (long long)span * position / total : 0;
  long long cell = first + std::max<long long>(1, step);
  // The upper bound is kept at first + 1 or more, as clamp needs its bounds in order even on a
  // very short track.
  return int(std::clamp<long long>(cell, first + 1, std::max(lastTrack, first + 1)));
}

}  // namespace

void PWINIT() { mgr().reset(); }

// The window manager's start-up and end hooks.
namespace {
// Evaluated at program start for its side effect: it hands the framework these two functions. The
// value itself carries nothing.
const bool kHooksSet = [] {
  hooks().initWindows = [] { PWINIT(); };
  hooks().closeAllWindows = [] {
    // Without a console there is nothing to close, and touching the windows could create one.
    if (!con::hasConsole()) return;
    // Every open window, also those below a desktop entry of the stack.
    for (;;) {
      // With the desktop on top, XPWCLOSE would do nothing, so the highest-numbered window still
      // open is brought up first. Each round removes one record, so the loop ends.
      if (PWCURWIN() == 0) {
        int open = 0;
        for (int n = kTableSize - 1; n >= 1 && open == 0; --n)
          if (recordOf(n)) open = n;
        if (open == 0) break;
        // `keep` is true, so the window being left is not dimmed just before it closes.
        PWSELECT(open, true);
      }
      XPWCLOSE();
    }
  };
  return true;
}();
}  // namespace

int PWCURWIN() { return mgr().stack.back(); }
int PWSELECT() { return PWCURWIN(); }

// A negative number means the current window. The table owns the record, so the pointer holds
// until that window closes.
WindowRecord* PWRECORD(int n) { return recordOf(n < 0 ? PWCURWIN() : n); }

// Returns the new window's number, or -1 when it could not be opened. The caller's record is
// copied and stays unchanged.
int XPWOPEN(const WindowRecord& input) {
  Manager& m = mgr();
  con::Windows& w = W();
  auto rec = std::make_shared<WindowRecord>(input);
  WindowRecord& r = *rec;

  // 1. What the record gives; empty slots take their defaults.
  const std::string title = r.title, titleAlign = r.titleAlign.empty() ? "C" : r.titleAlign;
  const std::string footer = r.footer, footerAlign = r.footerAlign.empty() ? "C" : r.footerAlign;
  const bool frame = r.frame;
  // A mode outside 1 to 5 falls back to the one set through PWDSKTOP.
  int mode = (r.mode >= 1 && r.mode <= 5) ? r.mode : m.defaultMode;
  r.mode = mode;
  if (r.palette <= 0) r.palette = 4;
  if (r.decorations.size() < 5) r.decorations.resize(5);
  w.setShadow(r.shadow ? con::kShadowAttr : -1);

  // 2. Position from the mode, relative to the current window.
  const con::Rect cur = w.rect(w.current());
  // Modes 1 to 4 are the corners from top left clockwise, one cell inside the current window; 5
  // centres on the screen. An explicit top or left overrides its half. With the current bottom at
  // 24 and a height of 5, mode 3 gives rows 19 to 23; mode 5 on 25 rows starts at row 10.
  int top, left;
  if (r.top) top = *r.top;
  else if (mode == 1 || mode == 2) top = cur.top + 1;
  else if (mode == 3 || mode == 4) top = cur.bottom - r.height;
  else top = (w.rows() - r.height) / 2;
  if (r.left) left = *r.left;
  else if (mode == 2 || mode == 3) left = cur.right - r.width;
  else if (mode == 1 || mode == 4) left = cur.left + 1;
  else left = (w.cols() - r.width) / 2;
  const int bottom = top + r.height - 1, right = left + r.width - 1;

  // 3. The focus leaves the current window.
  const int prev = PWCURWIN();
  WindowRecord* prevRec = currentRecord();
  // Noted before leaveCurrent() can dim the window, so that a refused opening knows whether to
  // draw it active again.
  const bool prevWasInactive = prevRec ? prevRec->inactive : false;
  leaveCurrent(r.dimPrevious);

  // 4. The new window's colour and state.
  r.colorSpec = PGETONECOLOR(r.palette, 2);
  r.cursorRow = r.cursorCol = 0;
  r.margins = con::Margins{};
  r.inactive = false;
  r.statusImage = statusLine();

  // 5. The console window, cleared in its colour.
  const uint8_t colour = attrOf(r.colorSpec);
  int n = w.open(top, left, bottom, right, true, colour);
  // A number past the table cannot be recorded, so that console window is closed at once. Nothing
  // has been pushed yet, so PWDISPLAY below still works on the previous window.
  if (n < 1 || n >= kTableSize) {
    if (n >= kTableSize) w.close(n);
    // Refused: the previous window keeps its state and is drawn as before.
    w.select(prev, false);
    if (prevRec && !prevWasInactive) PWDISPLAY(false);
    return -1;
  }
  w.setColor(colour);
  // Read back from the console so that the record holds a real position even where it was worked
  // out from the mode.
  const con::Rect got = w.rect(n);
  r.top = got.top;
  r.left = got.left;

  // 6. Into the table and onto the stack; then the decorations.
  m.push(n);
  m.table[size_t(n)] = rec;
  // Holds back painting until all decorations are in. The frame goes first because the title looks
  // at it to decide its offset.
  m.redrawAllowed = false;
  bool any = false;
  if (frame) {
    PWOBJECT(1);
    any = true;
  }
  if (!title.empty()) {
    PWOBJECT(2, title, titleAlign);
    any = true;
  }
  if (!footer.empty()) {
    PWOBJECT(3, footer, footerAlign);
    any = true;
  }
  m.redrawAllowed = true;
  if (any) {
    // Set by hand because adding a frame alone does not mark the window.
    r.needsRedraw = true;
    PWDISPLAY();
  }
  return n;
}

// Returns the number of the window that gets the focus, or 0 for the desktop.
int XPWCLOSE() {
  Manager& m = mgr();
  const int cur = PWCURWIN();
  if (cur == 0) return 0;
  con::Windows& w = W();
  con::UpdateGuard g(w.screen());
  w.select(cur, false);
  m.table[size_t(cur)].reset();
  if (m.stack.size() > 1) m.stack.pop_back();
  w.close(cur);
  // Selecting a window pushes it again, so the stack can hold numbers closed since, or the desktop
  // above a live window; both are skipped. With 0, 1, 0, 2, closing 2 gives the focus to 1.
  while (m.stack.size() > 1 && (m.stack.back() == 0 || !recordOf(m.stack.back())))
    m.stack.pop_back();
  enter(m.stack.back());
  return m.stack.back();
}

// Returns the window that had the focus, also when n is not open and nothing changes. The number
// is pushed, not moved, so closing n later goes back along the order of selection.
int PWSELECT(int n, bool keep) {
  Manager& m = mgr();
  const int prev = PWCURWIN();
  if (n != 0 && !recordOf(n)) return prev;
  con::UpdateGuard g(W().screen());
  // It is the window being entered whose record decides about dimming the one left, and `keep`
  // overrides it.
  const bool dim = n != 0 && !keep && recordOf(n)->dimPrevious;
  leaveCurrent(dim);
  m.push(n);
  enter(n);
  return prev;
}

void PWDISPLAY(std::optional<bool> inactive) {
  Manager& m = mgr();
  WindowRecord* rp = currentRecord();
  if (!rp) return;
  WindowRecord& r = *rp;
  // An always-active window wins over the global switch, that over the argument, and without an
  // argument the stored state stays.
  bool state;
  if (r.alwaysActive) state = false;
  else if (m.allInactive) state = true;
  else state = inactive.value_or(r.inactive);
  // Nothing is painted unless the state changed or something marked the window, so repeated calls
  // cost little.
  if (state == r.inactive && !r.needsRedraw) return;
  r.needsRedraw = false;
  r.inactive = state;

  con::Windows& w = W();
  const int n = PWCURWIN();
  con::UpdateGuard g(w.screen());
  const uint8_t colour = w.color();
  const int row = w.cursorRow(), col = w.cursorCol();
  const con::Margins applied = w.margins(n);
  // Decorations lie inside the margins, so these are lifted and rows and columns count from the
  // window's own corner.
  w.setMargins(n, 0, 0, 0, 0);
  const int height = r.height, width = r.width;
  auto& d = r.decorations;

  if (d[kFrame].on)
    drawBox(height, width, state ? PCBOXKILLED : PCBOX, paletteAttr(r.palette, state ? 9 : 1));
  if (d[kTitle].on)
    w.write(0, d[kTitle].offset, d[kTitle].text, paletteAttr(r.palette, state ? 11 : 3));
  if (d[kFooter].on)
    w.write(height - 1, 0, d[kFooter].text, paletteAttr(r.palette, state ? 12 : 4));
  // No total is passed, so each bar keeps the one it holds.
  for (int k : {kVScroll, kHScroll})
    if (d[size_t(k)].on) PSETSCROLL(d[size_t(k)].bar, d[size_t(k)].position, std::nullopt, state);
  // Caller-drawn parts come last and may paint over the standard ones. The reference into the list
  // is held across the call, so a block must not add a decoration to this window.
  for (size_t k = kFirstUser; k < d.size(); ++k) {
    Decoration& u = d[k];
    if (!u.on || !u.block) continue;
    u.block(state, u.values, u.firstDraw, u.state);
    u.firstDraw = false;
  }

  // Margins go back before the cursor, because its row and column were read with them in force.
  applyMargins(n, applied);
  w.setCursor(row, col);
  w.setColor(colour);
}

namespace {

// Switches on a standard decoration and returns its number, which PWSETOBJECT takes; a frame and
// an unknown kind return 0. An earlier decoration of the same kind is replaced.
int addDecoration(WindowRecord& r, int kind, const plat::Value& p1, const plat::Value& p2,
                  const plat::Value& p3, const plat::Value& p4) {
  auto& d = r.decorations;
  if (d.size() < 5) d.resize(5);
  switch (kind) {
    case 1:
      d[kFrame].on = true;
      // The frame does not ask for a redraw here; it appears with the next one that is due.
      setMarginsOfCurrent(raised(r.margins, 1, 1, 1, 1), true);
      return 0;
    case 2: {
      Decoration& t = d[kTitle];
      t.on = true;
      // With a frame the title starts one cell in and is two cells narrower, which spares the
      // corners: in a window 40 wide it fills 38.
      t.offset = (d[kFrame].on && PNDISPCLASS != 1) ? 1 : 0;
      t.align = textOr(p2, "C");
      if (t.align.empty()) t.align = "C";
      t.text = aligned(textOr(p1, ""), t.align, r.width - 2 * t.offset);
      setMarginsOfCurrent(raised(r.margins, 1, 0, 0, 0), true);
      break;
    }
    case 3: {
      Decoration& f = d[kFooter];
      f.on = true;
      f.align = textOr(p2, "C");
      if (f.align.empty()) f.align = "C";
      f.text = aligned(textOr(p1, ""), f.align, r.width);
      setMarginsOfCurrent(raised(r.margins, 0, 0, 1, 0), true);
      break;
    }
    case 4: {
      Decoration& v = d[kVScroll];
      // These cells at the two ends of the edge are left free; the bar takes the rest of the
      // height.
      const int above = intOr(p1, 0), below = intOr(p2, 0);
      v.on = true;
      v.position = intOr(p3, 1);
      v.total = intOr(p4, 1);
      // In display class 1 the bar sits one column further in, and the right margin below grows to
      // 2 to match.
      const int column = PNDISPCLASS == 1 ? r.width - 2 : r.width - 1;
      // Built without drawing, since PWDISPLAY paints it once the margins are lifted.
      v.bar = PSCROLL(above, column, r.height - above - below, true, v.position, v.total, false,
                      r.palette);
      setMarginsOfCurrent(raised(r.margins, 0, 0, 0, PNDISPCLASS == 1 ? 2 : 1), true);
      break;
    }
    case 5: {
      Decoration& h = d[kHScroll];
      const int leftFree = intOr(p1, 0), rightFree = intOr(p2, 0);
      h.on = true;
      h.position = intOr(p3, 1);
      h.total = intOr(p4, 1);
      h.bar = PSCROLL(r.height - 1, leftFree, r.width - leftFree - rightFree, false, h.position,
                      h.total, false, r.palette);
      setMarginsOfCurrent(raised(r.margins, 0, 0, 1, 0), true);
      break;
    }
    default:
      return 0;
  }
  markAndRedraw(r);
  return kind;
}

}  // namespace

int PWOBJECT(int kind, const plat::Value& p1, const plat::Value& p2, const plat::Value& p3,
             const plat::Value& p4, const plat::Value&) {
  WindowRecord* r = currentRecord();
  if (!r) return 0;
  return addDecoration(*r, kind, p1, p2, p3, p4);
}

int PWOBJECT(DecorationBlock block, const plat::Value& p1, const plat::Value& p2,
             const plat::Value& p3, const plat::Value& p4, const plat::Value& p5) {
  WindowRecord* r = currentRecord();
  if (!r || !block) return 0;
  if (r->decorations.size() < 5) r->decorations.resize(5);
  Decoration u;
  u.on = true;
  u.block = std::move(block);
  u.values = {p1, p2, p3, p4, p5};
  u.firstDraw = true;
  r->decorations.push_back(std::move(u));
  // The size after adding is also the decoration's number for PWSETOBJECT.
  const int number = int(r->decorations.size());
  markAndRedraw(*r);
  return number;
}

// Changes a decoration of the current window by its number; with no window or a number out of
// range nothing happens.
void PWSETOBJECT(int n, const plat::Value& a, const plat::Value& b, const plat::Value& c,
                 const plat::Value& d, const plat::Value& e) {
  WindowRecord* rp = currentRecord();
  if (!rp || n < 1 || n > int(rp->decorations.size())) return;
  WindowRecord& r = *rp;
  Decoration& x = r.decorations[size_t(n - 1)];
  switch (n - 1) {
    case kFrame:
      break;
    case kTitle:
    case kFooter: {
      // An empty or missing alignment keeps the present one, whereas a missing text blanks the
      // line.
      if (b.isText() && !b.text().empty()) x.align = b.text();
      std::string text = a.isText() ? a.text() : std::string();
      if (n - 1 == kTitle) x.text = aligned(text, x.align, r.width - 2 * x.offset);
      else x.text = aligned(text, x.align, r.width);
      break;
    }
    case kVScroll:
    case kHScroll:
      if (a.isNumber()) x.position = intOr(a, x.position);
      if (b.isNumber()) x.total = intOr(b, x.total);
      // PSETSCROLL can raise the bar's own total to fit a position, so it is set again from the
      // record's value.
      x.bar.total = x.total;
      break;
    default:
      x.values = {a, b, c, d, e};
      x.firstDraw = false;
      break;
  }
  markAndRedraw(r);
}

void PWFORMAT(int top, int left, int bottom, int right) {
  // Sets the margins outright, so they can also shrink below what the decorations asked for.
  setMarginsOfCurrent(con::Margins{top, left, bottom, right}, true);
}

void PWSOFTFORMAT(int top, int left, int bottom, int right) {
  if (WindowRecord* r = currentRecord())
    setMarginsOfCurrent(raised(r->margins, top, left, bottom, right), true);
}

void PWOBJFORMAT(int top, int left, int bottom, int right) {
  // Stored only: the console takes them up when PWPROTECT(true) is called.
  if (WindowRecord* r = currentRecord())
    setMarginsOfCurrent(raised(r->margins, top, left, bottom, right), false);
}

// Switching off lifts the console's margins but leaves the record's, so switching on again brings
// the same ones back.
void PWPROTECT(bool on) {
  WindowRecord* r = currentRecord();
  if (!r) return;
  r->cursorRow = r->cursorCol = 0;
  if (on) applyMargins(PWCURWIN(), r->margins);
  else applyMargins(PWCURWIN(), con::Margins{});
}

int PWGETPALETTE() {
  WindowRecord* r = currentRecord();
  // 4 is also what XPWOPEN gives a record that names no palette.
  return r ? r->palette : 4;
}

std::string PWGETCOLOR(const std::vector<int>& entries) { return PGETCOLOR(PWGETPALETTE(), entries); }
std::string PWGETONECOLOR(int entry) { return PGETONECOLOR(PWGETPALETTE(), entry); }

int PWDSKTOP(int mode) {
  int prev = mgr().defaultMode;
  // A mode out of range changes nothing, and the present one is still returned.
  if (mode >= 1 && mode <= 5) mgr().defaultMode = mode;
  return prev;
}
int PWDSKTOP() { return mgr().defaultMode; }

// Sets the switch without painting; a window follows it when PWDISPLAY next runs for it. The old
// value is returned so that a caller can restore it.
bool PWALLKILLE(bool flag) {
  bool prev = mgr().allInactive;
  mgr().allInactive = flag;
  return prev;
}

ScrollBar PSCROLL(int row, int column, int length, bool vertical, int position, int total,
                  bool draw, int palette) {
  if (palette <= 0) palette = PWGETPALETTE();
  ScrollBar bar;
  bar.startRow = row;
  bar.startCol = column;
  // The end is inclusive: a vertical bar at row 2 with length 10 ends at row 11.
  bar.endRow = vertical ? row + length - 1 : row;
  bar.endCol = vertical ? column : column + length - 1;
  // The order matters to PSETSCROLL: active arrows, active track, then the same pair for an
  // inactive window.
  bar.colours = {PGETONECOLOR(palette, 6), PGETONECOLOR(palette, 5), PGETONECOLOR(palette, 14),
                 PGETONECOLOR(palette, 13)};
  bar.total = total;
  bar.vertical = vertical;
  if (draw) PSETSCROLL(bar, position, total);
  return bar;
}

void PSETSCROLL(ScrollBar& bar, int position, std::optional<int> total, bool inactive) {
  if (total) bar.total = *total;
  // The total grows to fit a position beyond it, which keeps the thumb's share at 1 or less.
  if (position > bar.total) bar.total = position;
  con::Windows& w = W();
  con::UpdateGuard g(w.screen());
  const uint8_t arrows = attrOf(bar.colours[inactive ? 2 : 0]);
  const uint8_t track = attrOf(bar.colours[inactive ? 3 : 1]);
  if (bar.vertical) {
    const int s = bar.startRow, e = bar.endRow, c = bar.startCol;
    if (e < s) return;
    w.write(s, c, PCARRT, arrows);
    w.write(e, c, PCARRB, arrows);
    for (int r = s + 1; r < e; ++r) w.write(r, c, PCVSCROLL, track);
    // The thumb goes over the track, and only if there is a cell between the arrows. Rows 0 to 9
    // have 8 such cells, so position 50 of 100 puts it in row 4.
    if (e - s >= 2) w.write(thumbAt(s, e - s - 1, position, bar.total, e - 1), c, PCVSCROLLBUTT, track);
    return;
  }
  const int s = bar.startCol, e = bar.endCol, r = bar.startRow;
  if (e < s) return;
  if (PNDISPCLASS == 1) {
    w.write(r, s, PCARRL, arrows);
    w.write(r, e - 1, PCARRR, arrows);
    // Here the right arrow stands at e - 1 and the track runs from s + 2 to e - 3. With s = 0 and
    // e = 19 that is 15 cells, and position 50 of 100 puts the thumb at column 8.
    for (int c = s + 2; c <= e - 3; ++c) w.write(r, c, PCHSCROLL, track);
    if (e - 3 >= s + 2)
      w.write(r, thumbAt(s + 1, e - s - 4, position, bar.total, e - 3), PCHSCROLLBUTT, track);
    return;
  }
  w.write(r, s, PCARRL, arrows);
  w.write(r, e, PCARRR, arrows);
  for (int c = s + 1; c < e; ++c) w.write(r, c, PCHSCROLL, track);
  if (e - s >= 2) w.write(r, thumbAt(s, e - s - 1, position, bar.total, e - 1), PCHSCROLLBUTT, track);
}

con::Image PWSAVESCR(int top, int left, int bottom, int right) {
  con::Windows& w = W();
  int cur = w.current();
  // Selecting the desktop makes the coordinates those of the whole screen, whichever window has
  // the focus.
  w.select(0, false);
  con::Image img = w.save(top, left, bottom, right);
  w.select(cur, false);
  return img;
}

void PWRESTSCR(const con::Image& image) {
  con::Windows& w = W();
  int cur = w.current();
  w.select(0, false);
  // The desktop's cursor is put back after the image, and the former window is selected again.
  int r = w.cursorRow(), c = w.cursorCol();
  w.restore(image);
  w.setCursor(r, c);
  w.select(cur, false);
}

}  // namespace fw
