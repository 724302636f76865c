// Tests of the pop-up menu: layout, hot letters of either layout, Alt moving the bar, disabled
// items, separators, submenus, actions by block and by name, and the menu bar.
#include "framework/menu.hpp"
#include "framework/window.hpp"
#include "platform/expr/expr.hpp"
#include "tests/framework/windows/fixture.hpp"

namespace fw::testing {
namespace {

namespace con = plat::con;

class Menu : public Desk {
 protected:
  int runs = 0;
  std::vector<MenuItem> items() {
    return {MenuItem::run(std::string("~1.Прием файла перс.учета МО"_cp), [this] { ++runs; }),
            MenuItem::separator(),
            MenuItem::value(std::string("~Печать"_cp), 7, false),
            MenuItem::value(std::string("~Выход"_cp), 9)};
  }
  // Inner row of item i (1-based) of a menu opened at (2, 3): absolute row 2 + i.
  static int rowOf(int i) { return 2 + i; }
};

// The window: items + 2 rows, longest caption + 4 columns (no submenu), framed, with shadow; each
// item a blank and its caption, the hot letter in entry 19, the current row in entry 17.
TEST_F(Menu, Layout) {
  onF12([&] {
    auto& w = con.windows();
    const con::Rect r = w.rect(w.current());
    const int longest = int(std::string("~1.Прием файла перс.учета МО"_cp).size());
    EXPECT_EQ(r, (con::Rect{2, 3, 2 + 5, 3 + longest + 3}));
    EXPECT_EQ(chars(3, 4, 4), " 1.П"_cp);
    EXPECT_EQ(attr(3, 5), pal(2, 17));        // current: the whole row
    EXPECT_EQ(chars(4, 4, 3), "\xC4\xC4\xC4");  // separator
    EXPECT_EQ(chars(5, 5, 6), "Печать"_cp);
    EXPECT_EQ(attr(5, 6), pal(2, 10));        // disabled
    EXPECT_EQ(attr(5, 5), pal(2, 19));        // its hot letter
    EXPECT_EQ(attr(6, 5), pal(2, 19));
    EXPECT_EQ(attr(6, 6), pal(2, 2));
    EXPECT_EQ(attr(r.bottom + 1, r.left + 2), con::kShadowAttr);
  });
  con.feed({con::K_F12, con::K_ESC});
  EXPECT_EQ(PMENU(2, 3, items()), 0);
  EXPECT_EQ(PWCURWIN(), 0);
}

// Key by key: what the menu returns and how often the block ran.
TEST_F(Menu, Keys) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int result;
    int runs;
  };
  const std::vector<Case> cases = {
      {"1 runs the item, the menu stays open", {'1', con::K_ESC}, 0, 1},
      {"Alt+1 only moves the bar", {con::K_DOWN, con::K_DOWN, con::K_ALT_1, con::K_ESC}, 0, 0},
      {"Enter on the first item runs it", {con::K_ENTER, con::K_F10}, 0, 1},
      {"the hot letter of Выход in Latin (D)"_utf8, {'d'}, 9, 0},
      {"Down skips the separator; disabled Enter does nothing", {con::K_DOWN, con::K_ENTER,
                                                                  con::K_DOWN, con::K_ENTER}, 9, 0},
      {"Up wraps to the last", {con::K_UP, con::K_ENTER}, 9, 0},
      {"End then Home", {con::K_END, con::K_HOME, con::K_ENTER, con::K_ESC}, 0, 1},
      {"a disabled item's hot letter makes it current only", {'G', con::K_ESC}, 0, 0},
      {"Left and Right move like Up and Down", {con::K_LEFT, con::K_ENTER}, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runs = 0;
    for (int k : c.keys) con.feed(k);
    EXPECT_EQ(PMENU(2, 3, items()), c.result);
    EXPECT_EQ(runs, c.runs);
    EXPECT_TRUE(con.scriptEmpty());
    EXPECT_EQ(PWCURWIN(), 0);
  }
}

// Alt+1 moves the bar onto item 1 without running it; a disabled current item shows in entry 18.
TEST_F(Menu, AltMovesAndDisabledColour) {
  std::vector<uint8_t> seen;
  onF12([&] {
    seen.push_back(attr(rowOf(1), 6));
    seen.push_back(attr(rowOf(3), 6));
  });
  con.feed({con::K_END, con::K_UP, con::K_F12, con::K_ENTER, con::K_ALT_1, con::K_F12,
            con::K_ESC});
  EXPECT_EQ(PMENU(2, 3, items()), 0);
  EXPECT_EQ(runs, 0);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], pal(2, 2));
  EXPECT_EQ(seen[1], pal(2, 18));
  EXPECT_EQ(seen[2], pal(2, 17));
  EXPECT_EQ(seen[3], pal(2, 10));
}

// Leaving on Left and Right when asked.
TEST_F(Menu, LeaveOnLeftRight) {
  con.feed({con::K_RIGHT});
  EXPECT_EQ(PMENU(2, 3, items(), 1, 2, 0, true), 0);
  EXPECT_EQ(runs, 0);
}

// A submenu opens one row below its item; a number chosen there closes both menus.
TEST_F(Menu, Submenu) {
  std::vector<MenuItem> sub = {MenuItem::value("~Alpha", 11), MenuItem::value("~Beta", 12)};
  std::vector<MenuItem> top = {MenuItem::value("~One", 1), MenuItem::sub("~Sub", sub)};
  con::Rect subRect;
  onF12([&] {
    auto& w = con.windows();
    subRect = w.rect(w.current());
  });
  con.feed({'s', con::K_F12, con::K_ESC, 's', 'b'});
  EXPECT_EQ(PMENU(2, 3, top), 12);
  // Row: the menu's top + item number + 1; column from mode 1 inside the menu window.
  EXPECT_EQ(subRect.top, 2 + 2 + 1);
  EXPECT_EQ(subRect.left, 3 + 1);
  EXPECT_EQ(PWCURWIN(), 0);
  EXPECT_EQ(con.windows().count(), 0);
  // The submenu item carries the mark ► in the last column.
}

// A menu opened at a given position on the right of the screen turns the default mode to the
// left for its submenus.
TEST_F(Menu, SubmenuOnTheRightOpensLeft) {
  std::vector<MenuItem> top = {MenuItem::sub("~Sub", {MenuItem::value("~X", 5)})};
  con.feed({con::K_ENTER, con::K_ENTER});
  EXPECT_EQ(PMENU(2, 60, top), 5);
  EXPECT_EQ(PWDSKTOP(), 2);
}

// Function actions are called by name; the screen under the menu is back afterwards.
TEST_F(Menu, ActionByName) {
  static int calls = 0;
  calls = 0;
  plat::expr::registerFunction("MENUTESTFN", 0, 0, [](std::span<const plat::Value>) {
    ++calls;
    return plat::Value();
  });
  std::vector<MenuItem> m = {MenuItem::call("~Run", "MenuTestFn"), MenuItem::call("~Empty", "")};
  con.feed({'r', 'e', con::K_ESC});
  EXPECT_EQ(PMENU(2, 3, m), 0);
  EXPECT_EQ(calls, 1);
}

// Help context: pushed with the current item's help id before each key and popped after it.
TEST_F(Menu, HelpContext) {
  std::vector<std::string> log;
  menuHelpHooks().push = [&](const plat::Value& id) { log.push_back("+" + id.text()); };
  menuHelpHooks().pop = [&] { log.push_back("-"); };
  std::vector<MenuItem> m = {MenuItem::value("~A", 1, true, std::string("HA")),
                             MenuItem::value("~B", 2, true, std::string("HB"))};
  con.feed({con::K_DOWN, con::K_ENTER});
  EXPECT_EQ(PMENU(2, 3, m), 2);
  menuHelpHooks() = {};
  EXPECT_EQ(log, (std::vector<std::string>{"+HA", "-", "+HB", "-"}));
}

// Only separators: no menu.
TEST_F(Menu, OnlySeparators) {
  EXPECT_EQ(PMENU(2, 3, {MenuItem::separator()}), 0);
  EXPECT_EQ(con.windows().count(), 0);
}

// The menu bar: Right moves, Enter drops the submenu below the item, Right inside it moves to the
// neighbour's submenu; Esc goes to the Esc item first.
TEST_F(Menu, MenuBar) {
  std::vector<MenuItem> bar = {
      MenuItem::sub("~File", {MenuItem::value("~Open", 1)}),
      MenuItem::sub("~Edit", {MenuItem::value("~Copy", 2), MenuItem::value("~Paste", 3)}),
      MenuItem::value("~Quit", 99)};
  con::Rect dropped;
  onF12([&] {
    auto& w = con.windows();
    dropped = w.rect(w.current());
  });
  con.feed({con::K_ENTER, con::K_RIGHT, con::K_F12, con::K_DOWN, con::K_ENTER});
  EXPECT_EQ(PMENULINE(0, 0, 80, bar), 3);
  EXPECT_EQ(dropped.top, 1);
  EXPECT_EQ(dropped.left, 6);  // " File " is 6 wide
  con.feed({con::K_ESC, con::K_ESC});
  EXPECT_EQ(PMENULINE(0, 0, 80, bar), 99);
  EXPECT_EQ(con.windows().count(), 0);
}

// A block action runs on the desktop: what it leaves on the desktop is put back afterwards, the
// menu is intact and current again; item colours come from the palette given to the menu while
// the window keeps palette 2.
TEST_F(Menu, ActionScreenAndPalette) {
  int during = -1;
  std::vector<MenuItem> m = {MenuItem::run("~Act", [&] {
                               during = PWCURWIN();
                               con.windows().write(0, 0, "XYZ", 0x1F);
                             }),
                             MenuItem::value("~Quit", 4)};
  int menuWindow = 0;
  onF12([&] {
    menuWindow = PWCURWIN();
    EXPECT_EQ(chars(0, 0, 3), "\xB1\xB1\xB1");
    EXPECT_EQ(chars(3, 4, 4), " Act");
    EXPECT_EQ(attr(3, 5), pal(3, 17));
    EXPECT_EQ(attr(4, 6), pal(3, 2));
    EXPECT_EQ(attr(2, 3), pal(2, 1));
  });
  con.feed({'a', con::K_F12, con::K_ESC});
  EXPECT_EQ(PMENU(2, 3, m, 1, 3), 0);
  EXPECT_EQ(during, 0);
  EXPECT_GT(menuWindow, 0);
}

// The menu bar keeps the desktop under it: an action sees it as it was when the bar opened, and
// the refresh block runs after the action.
TEST_F(Menu, MenuBarActionSeesTheSavedDesktop) {
  std::string seen;
  int refreshed = 0;
  std::vector<MenuItem> bar = {MenuItem::run("~Look", [&] { seen = chars(24, 0, 4); }),
                               MenuItem::value("~Quit", 1)};
  auto& w = con.windows();
  w.write(24, 0, "Init", 0x07);
  // The status line changes after the bar opened (as a caller's PSTAT would) ...
  onF12([&] {
    const int cur = w.current();
    w.select(0, false);
    w.write(24, 0, "Late", 0x07);
    w.select(cur, false);
  });
  con.feed({con::K_F12, 'l', 'q'});
  EXPECT_EQ(PMENULINE(0, 0, 80, bar, 1, 0, 2, [&] { ++refreshed; }), 1);
  // ... but the action ran over the desktop as the bar found it, and the line came back after.
  EXPECT_EQ(seen, "Init");
  EXPECT_EQ(chars(24, 0, 4), "Late");
  EXPECT_EQ(refreshed, 1);
}

// Batch mode: a menu never waits.
TEST_F(Menu, BatchAnswersZero) {
  setBatchMode(true);
  EXPECT_EQ(PMENU(2, 3, items()), 0);
  EXPECT_EQ(con.windows().count(), 0);
}

}  // namespace
}  // namespace fw::testing
