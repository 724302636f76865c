// Tests of the window manager: placement, decorations, focus on close, inactive redraws, margins,
// scroll bars and the screen of three overlapping windows.
#include <fstream>
#include <sstream>

#include "framework/window.hpp"
#include "tests/framework/windows/fixture.hpp"

namespace fw::testing {
namespace {

namespace con = plat::con;

class Windows : public Desk {
 protected:
  static WindowRecord framed(int top, int left, int height, int width, std::string title = {}) {
    WindowRecord r;
    r.top = top;
    r.left = left;
    r.height = height;
    r.width = width;
    r.frame = true;
    r.shadow = true;
    r.dimPrevious = true;
    r.title = std::move(title);
    return r;
  }
  // One character per cell: '.' W/N, 's' the shadow attribute, 'a' active frame or text of
  // palette 4, 'i' inactive frame, 't' active title, 'k' inactive title, '?' anything else.
  std::string attrMap() {
    std::string out;
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        const uint8_t a = attr(r, c);
        out += a == 0x07 ? '.' : a == con::kShadowAttr ? 's' : a == pal(4, 2) ? 'a'
             : a == pal(4, 9) ? 'i' : a == pal(4, 3) ? 't' : a == pal(4, 11) ? 'k' : '?';
      }
      out += '\n';
    }
    return out;
  }
};

std::string readFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Position modes: 5 centres on the screen; 1 opens one row and column inside the current window,
// 2 at its right, 3 at its bottom right, 4 at its bottom left.
TEST_F(Windows, PositionModes) {
  WindowRecord c;
  c.height = 10;
  c.width = 40;
  c.mode = 5;
  const int n = XPWOPEN(c);
  ASSERT_GT(n, 0);
  EXPECT_EQ(con.windows().rect(n), (con::Rect{7, 20, 16, 59}));
  struct Case {
    int mode;
    con::Rect expected;
  };
  for (const Case& k : {Case{1, {8, 21, 11, 30}}, Case{2, {8, 49, 11, 58}},
                        Case{3, {12, 49, 15, 58}}, Case{4, {12, 21, 15, 30}}}) {
    SCOPED_TRACE(k.mode);
    WindowRecord r;
    r.height = 4;
    r.width = 10;
    r.mode = k.mode;
    const int m = XPWOPEN(r);
    ASSERT_GT(m, 0);
    EXPECT_EQ(con.windows().rect(m), k.expected);
    EXPECT_EQ(XPWCLOSE(), n);
  }
  // The default mode comes from PWDSKTOP.
  EXPECT_EQ(PWDSKTOP(3), 1);
  WindowRecord r;
  r.height = 4;
  r.width = 10;
  const int m = XPWOPEN(r);
  EXPECT_EQ(con.windows().rect(m), (con::Rect{12, 49, 15, 58}));
  EXPECT_EQ(PWDSKTOP(9), 3);  // an invalid mode changes nothing
  EXPECT_EQ(PWDSKTOP(), 3);
}

// A window that would stick out of the board is moved inside it; its record tells where.
TEST_F(Windows, MovedOntoTheBoard) {
  WindowRecord r = framed(20, 70, 8, 20);
  const int n = XPWOPEN(r);
  ASSERT_GT(n, 0);
  EXPECT_EQ(con.windows().rect(n), (con::Rect{16, 60, 23, 79}));
  EXPECT_EQ(*PWRECORD()->top, 16);
  EXPECT_EQ(*PWRECORD()->left, 60);
  // Larger than the board: refused, nothing recorded, the focus stays.
  WindowRecord big = framed(0, 0, 30, 20);
  EXPECT_EQ(XPWOPEN(big), -1);
  EXPECT_EQ(PWCURWIN(), n);
  EXPECT_FALSE(PWRECORD()->inactive);
  EXPECT_EQ(chars(16, 60, 1), "╔"_cp);
}

// Title alignment: "L" pads on the left (flush right), "R" on the right, "C" centres; in display
// class 1 the title spans the whole top row, in the other classes it stays inside the corners.
TEST_F(Windows, TitleAlignment) {
  struct Case {
    int dispClass;
    const char* align;
    int column;  // where "Сообщение" starts
  };
  for (const Case& k : {Case{1, "L", 10 + 40 - 9}, Case{1, "R", 10}, Case{1, "C", 10 + 15},
                        Case{4, "L", 10 + 39 - 9}, Case{4, "R", 11}, Case{4, "C", 11 + 14}}) {
    SCOPED_TRACE(std::string(k.align) + std::to_string(k.dispClass));
    PNDISPCLASS = k.dispClass;
    WindowRecord r = framed(2, 10, 6, 40, std::string("Сообщение"_cp));
    r.titleAlign = k.align;
    ASSERT_GT(XPWOPEN(r), 0);
    EXPECT_EQ(chars(2, k.column, 9), "Сообщение"_cp);
    EXPECT_EQ(attr(2, k.column), pal(4, 3));
    if (k.dispClass == 1) EXPECT_EQ(attr(2, 10), pal(4, 3));
    else EXPECT_EQ(chars(2, 10, 1), "╔"_cp);
    XPWCLOSE();
  }
}

// Footer on the last row, margins raised by frame, title and footer; the text area is inside.
TEST_F(Windows, FooterAndMargins) {
  WindowRecord r = framed(3, 5, 8, 30, "T");
  r.footer = "F";
  r.footerAlign = "R";
  const int n = XPWOPEN(r);
  ASSERT_GT(n, 0);
  EXPECT_EQ(chars(10, 5, 1), "F");
  EXPECT_EQ(attr(10, 5), pal(4, 4));
  EXPECT_EQ(con.windows().margins(n), (con::Margins{1, 1, 1, 1}));
  con.windows().write(0, 0, "x");
  EXPECT_EQ(chars(4, 6, 1), "x");
  PWFORMAT(2, 3, 1, 1);
  con.windows().write(0, 0, "y");
  EXPECT_EQ(chars(5, 8, 1), "y");
  PWSOFTFORMAT(1, 1, 2, 1);  // only raises
  EXPECT_EQ(con.windows().margins(n), (con::Margins{2, 3, 2, 1}));
  PWOBJFORMAT(3, 0, 0, 0);  // stored, not applied
  EXPECT_EQ(con.windows().margins(n), (con::Margins{2, 3, 2, 1}));
  PWPROTECT(false);
  EXPECT_EQ(con.windows().margins(n), (con::Margins{}));
  EXPECT_EQ(con.windows().cursorRow(), 0);
  PWPROTECT(true);
  EXPECT_EQ(con.windows().margins(n), (con::Margins{3, 3, 2, 1}));
  // A redraw keeps the margins in force and the cursor where it was.
  con.windows().setCursor(1, 2);
  PWSETOBJECT(3, std::string("New"));
  EXPECT_EQ(chars(10, 5, 3), "New");
  EXPECT_EQ(con.windows().margins(n), (con::Margins{3, 3, 2, 1}));
  EXPECT_EQ(con.windows().cursorRow(), 1);
  EXPECT_EQ(con.windows().cursorCol(), 2);
}

// Focus rules: closing returns to the nearest window below that is still open, skipping desktop
// entries and closed windows pushed in between; the cursor comes back.
TEST_F(Windows, FocusOnClose) {
  const int a = XPWOPEN(framed(1, 1, 8, 30));
  con.windows().setCursor(2, 3);
  const int b = XPWOPEN(framed(4, 10, 8, 30));
  const int c = XPWOPEN(framed(7, 20, 8, 30));
  EXPECT_EQ(PWCURWIN(), c);
  EXPECT_EQ(PWSELECT(0), c);
  EXPECT_EQ(PWCURWIN(), 0);
  EXPECT_EQ(PWSELECT(c), 0);
  EXPECT_EQ(PWSELECT(99), c);  // unknown: nothing changes
  EXPECT_EQ(PWCURWIN(), c);
  EXPECT_EQ(XPWCLOSE(), b);
  EXPECT_EQ(PWSELECT(a), b);
  EXPECT_EQ(PWSELECT(b), a);
  EXPECT_EQ(XPWCLOSE(), a);  // b closed: a, pushed just before it
  EXPECT_EQ(con.windows().cursorRow(), 2);
  EXPECT_EQ(con.windows().cursorCol(), 3);
  EXPECT_EQ(XPWCLOSE(), 0);  // a closed: the entries of b and a below are skipped
  EXPECT_EQ(XPWCLOSE(), 0);  // the desktop: nothing to close
}

// The end of the program closes every window, also those below a desktop entry of the stack.
TEST_F(Windows, CloseAllAtTheEnd) {
  XPWOPEN(framed(1, 1, 8, 30));
  XPWOPEN(framed(4, 10, 8, 30));
  PWSELECT(0);
  ASSERT_TRUE(hooks().closeAllWindows);
  hooks().closeAllWindows();
  EXPECT_EQ(con.windows().count(), 0);
  EXPECT_EQ(PWCURWIN(), 0);
  EXPECT_EQ(PWRECORD(1), nullptr);
}

// slot 5 false leaves the window below active; true dims it, and it is active again on close.
TEST_F(Windows, InactiveRedraw) {
  const int a = XPWOPEN(framed(1, 1, 8, 30, "A"));
  ASSERT_GT(a, 0);
  WindowRecord keep = framed(12, 40, 5, 20);
  keep.dimPrevious = false;
  XPWOPEN(keep);
  EXPECT_EQ(chars(8, 1, 1), "╚"_cp);
  XPWCLOSE();
  XPWOPEN(framed(12, 40, 5, 20));
  EXPECT_EQ(chars(8, 1, 1), "└"_cp);
  EXPECT_EQ(attr(8, 1), pal(4, 9));
  EXPECT_EQ(attr(1, 1), pal(4, 11));
  EXPECT_TRUE(PWRECORD(a)->inactive);
  XPWCLOSE();
  EXPECT_EQ(chars(8, 1, 1), "╚"_cp);
  EXPECT_FALSE(PWRECORD(a)->inactive);
  // The all-inactive flag draws every window inactive.
  EXPECT_FALSE(PWALLKILLE(true));
  PWRECORD()->needsRedraw = true;
  PWDISPLAY(false);
  EXPECT_EQ(chars(8, 1, 1), "└"_cp);
  EXPECT_TRUE(PWALLKILLE(false));
}

// The status line comes back when the focus returns to a window.
TEST_F(Windows, StatusLineRestored) {
  auto& w = con.windows();
  w.select(0, false);
  w.write(24, 0, "first", 0x70);
  XPWOPEN(framed(1, 1, 8, 30));
  w.select(0, false);
  w.write(24, 0, "other", 0x70);
  w.select(PWCURWIN(), false);
  XPWOPEN(framed(5, 5, 8, 30));  // the first window keeps "other" as its line
  w.select(0, false);
  w.write(24, 0, "third", 0x70);
  w.select(PWCURWIN(), false);
  XPWCLOSE();
  EXPECT_EQ(chars(24, 0, 5), "other");
}

// Scroll bars: the thumb lies between the arrows in proportion; a position beyond the total puts
// it on the last track cell and raises the total.
TEST_F(Windows, ScrollBarThumb) {
  WindowRecord r;
  r.top = 0;
  r.left = 0;
  r.height = 20;
  r.width = 40;
  ASSERT_GT(XPWOPEN(r), 0);
  struct Case {
    int position, total, thumb;
  };
  // Vertical bar rows 0..9: arrows at 0 and 9, track 1..8.
  for (const Case& k : {Case{1, 10, 1}, Case{5, 10, 4}, Case{10, 10, 8}, Case{15, 10, 8},
                        Case{0, 0, 1}, Case{-3, 10, 1}}) {
    SCOPED_TRACE(k.position);
    ScrollBar b = PSCROLL(0, 5, 10, true, k.position, k.total);
    EXPECT_EQ(chars(0, 5, 1), "\x1E");
    EXPECT_EQ(chars(9, 5, 1), "\x1F");
    for (int row = 1; row <= 8; ++row)
      EXPECT_EQ(chars(row, 5, 1), row == k.thumb ? "\xDB" : "\xB0") << row;
    EXPECT_EQ(b.total, std::max(k.total, k.position));
  }
  // Horizontal, display class 1: arrows at the start and end - 1, track start + 2 .. end - 3.
  PNDISPCLASS = 1;
  ScrollBar h = PSCROLL(15, 0, 12, false, 99, 10);
  EXPECT_EQ(chars(15, 0, 12).substr(0, 1), "\x11");
  EXPECT_EQ(chars(15, 10, 1), "\x10");
  EXPECT_EQ(chars(15, 2, 6), "\xB0\xB0\xB0\xB0\xB0\xB0");
  EXPECT_EQ(chars(15, 8, 2), "\xDB ");  // thumb on the last track cell (end - 3 = 8)
  EXPECT_EQ(h.total, 99);
  // Other classes: arrows at both ends, track between.
  PNDISPCLASS = 4;
  PSCROLL(17, 0, 12, false, 99, 10);
  EXPECT_EQ(chars(17, 0, 12), "\x11\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xDB\x10");
  // The colours are entries 6 (arrows) and 5 (track), inactive 14 and 13.
  EXPECT_EQ(attr(17, 0), pal(4, 6));
  EXPECT_EQ(attr(17, 1), pal(4, 5));
  ScrollBar v = PSCROLL(0, 30, 5, true, 1, 1, false);
  PSETSCROLL(v, 1, std::nullopt, true);
  EXPECT_EQ(attr(0, 30), pal(4, 14));
  EXPECT_EQ(attr(1, 30), pal(4, 13));
}

// Scroll-bar decorations follow the window: the vertical bar at the right edge inside the frame
// (class 1), moved by PWSETOBJECT; a user decoration gets its values and first-draw flag.
TEST_F(Windows, Decorations) {
  const int n = XPWOPEN(framed(2, 2, 12, 30));
  ASSERT_GT(n, 0);
  EXPECT_EQ(PWOBJECT(4, 1, 1, 1, 10), 4);
  EXPECT_EQ(con.windows().margins(n).right, 2);
  // Bar rows 1..10 of the window at column 28: arrows 3 and 12 absolute, track 4..11.
  EXPECT_EQ(chars(3, 30, 1), "\x1E");
  EXPECT_EQ(chars(12, 30, 1), "\x1F");
  PWSETOBJECT(4, 10);
  EXPECT_EQ(chars(11, 30, 1), "\xDB");
  EXPECT_EQ(PWOBJECT(5, 2, 2, 1, 1), 5);
  EXPECT_EQ(chars(13, 4, 1), "\x11");

  std::vector<std::pair<bool, bool>> calls;  // (inactive, firstDraw)
  const int u = PWOBJECT(
      [&](bool inactive, std::array<plat::Value, 5>& v, bool first, plat::Value& state) {
        calls.emplace_back(inactive, first);
        state = plat::Value(state.number() + 1);
        con.windows().write(5, 5, v[0].text());
      },
      std::string("U"));
  EXPECT_EQ(u, 6);
  PWSETOBJECT(u, std::string("V"));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].second);
  EXPECT_FALSE(calls[1].second);
  EXPECT_EQ(chars(7, 7, 1), "V");
  EXPECT_EQ(PWRECORD()->decorations[5].state.number(), 2);
  EXPECT_EQ(PWOBJECT(9), 0);
  XPWCLOSE();
  EXPECT_EQ(PWOBJECT(2, std::string("x")), 0);  // no window open
  EXPECT_EQ(PWGETPALETTE(), 4);
}

// A rectangle saved and put back through the desktop, with a window open over part of it: the
// window stays intact and current.
TEST_F(Windows, SaveAndRestoreThroughTheDesktop) {
  const con::Image img = PWSAVESCR(0, 0, 0, 9);
  const int n = XPWOPEN(framed(0, 5, 4, 10));
  auto& w = con.windows();
  w.select(0, false);
  w.write(0, 0, "0123456789");
  w.select(n, false);
  PWRESTSCR(img);
  EXPECT_EQ(PWCURWIN(), n);
  EXPECT_EQ(w.current(), n);
  EXPECT_EQ(chars(0, 0, 5), "\xB1\xB1\xB1\xB1\xB1");
  EXPECT_EQ(chars(0, 5, 1), "\xC9");
}

// Three overlapping windows with shadows: writing into the middle one after selecting it leaves
// the top one intact; the screen equals the golden text, with the shadows in attribute 8.
TEST_F(Windows, ThreeOverlappingWindows) {
  const int a = XPWOPEN(framed(1, 2, 9, 30, std::string("Один"_cp)));
  const int b = XPWOPEN(framed(5, 20, 9, 30, std::string("Два"_cp)));
  const int c = XPWOPEN(framed(9, 38, 9, 30, std::string("Три"_cp)));
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_GT(c, 0);
  EXPECT_EQ(PWSELECT(b), c);
  // b comes back active; c stays on top and is drawn inactive (b asks for the previous dimmed).
  con.windows().write(4, 0, std::string(40, '#'));
  EXPECT_EQ(chars(10, 38, 1), "\xB3");  // c's left frame, inactive, over b's row
  const std::string golden = readFile(std::string(RVMO_SOURCE_DIR) +
                                      "/tests/framework/windows/three_windows.txt");
  EXPECT_EQ(con.screenText() + attrMap(), golden);
  // Back to c, then closing it gives the focus to b, the nearest window still open.
  PWSELECT(c);
  EXPECT_EQ(XPWCLOSE(), b);
  EXPECT_EQ(chars(6, 20, 1), "\xBA");  // b active again: double frame
}

}  // namespace
}  // namespace fw::testing
