// Tests of the browse tables over the fixture table TST: window and headings, the range of a scope
// and while block, cell editing under a record lock (also against a second process), the idle
// re-read, appending, cascade deletion, the key queue and the incremental search.
#include "tests/framework/browse/fixture.hpp"

namespace fw::testing {
namespace {

const std::vector<std::vector<Value>> kFiveRows = {
    {"00", "Нулевая"_cp, 1}, {"01", "Первая"_cp, 2}, {"01", "Вторая"_cp, 3},
    {"01", "Третья"_cp, 4},  {"02", "Четвертая"_cp, 5}};

class Browse : public BrowseDesk {};

// Columns 10, 20 and 5 make a window 39 wide; headings with "|" take two lines; the rule row has
// the junctions and crosses.
TEST_F(Browse, WindowHeadingsAndRule) {
  makeTst(kFiveRows);
  auto t = newTable();
  const con::Rect r = con.windows().rect(t->window);
  EXPECT_EQ(r.width(), 39);
  EXPECT_EQ(r.height(), 22);
  EXPECT_EQ(t->headingHeight, 2);
  EXPECT_EQ(t->columns[0].startCol, 0);
  EXPECT_EQ(t->columns[1].startCol, 11);
  EXPECT_EQ(t->columns[2].startCol, 32);
  // Window at row 1, column 2: heading lines on rows 2 and 3, the rule on row 4.
  EXPECT_EQ(rowPart(2, 3, 3), "Код"_cp);
  EXPECT_EQ(rowPart(2, 13, 1), "│"_cp);
  EXPECT_EQ(rowPart(2, 14, 12), "Наименование"_cp);
  EXPECT_EQ(rowPart(2, 35, 3), "Кол"_cp);
  EXPECT_EQ(rowPart(3, 35, 2), "во"_cp);
  EXPECT_EQ(rowPart(4, 2, 1), "╟"_cp);
  EXPECT_EQ(rowPart(4, 3, 2), "──"_cp);
  EXPECT_EQ(rowPart(4, 13, 1), "┼"_cp);
  EXPECT_EQ(rowPart(4, 34, 1), "┼"_cp);
  EXPECT_EQ(rowPart(4, 40, 1), "╢"_cp);
  XPTKILL(t);
  EXPECT_EQ(PWCURWIN(), 0);
}

// Headings: a hyphenated line carries its "-"; a heading that fits stays on one line.
TEST_F(Browse, HeadingWrap) {
  makeTst(kFiveRows);
  TableSpec spec;
  spec.columns = {BrowseColumn::field("NAME", 8, std::string("Наименование"_cp)),
                  BrowseColumn::field("NAME", 35, std::string("          Наименование"_cp))};
  auto t = newTable(std::move(spec));
  EXPECT_EQ(t->headingHeight, 2);
  EXPECT_EQ(con.windows().rect(t->window).width(), 1 + 9 + 36);
  EXPECT_EQ(rowPart(2, 3, 8), "Наимено-"_cp);
  EXPECT_EQ(rowPart(3, 3, 8), "вание   "_cp);
  EXPECT_EQ(rowPart(2, 12, 23), "          Наименование "_cp);
  EXPECT_EQ(rowPart(3, 12, 5), "     ");
  XPTKILL(t);
}

// The scope's first row by an exact seek, its last by the successor's soft seek and one row
// back; skipping stays inside the while block; emptiness.
TEST_F(Browse, ScopeAndWhileRange) {
  makeTst(kFiveRows);
  TableSpec spec;
  spec.scopeKey = [] { return Value("01"); };
  auto t = newTable(std::move(spec));
  ATABELEM = t;
  db::WorkArea& a = ws.at("TST");
  PTGOBOTTOM();
  EXPECT_EQ(a.recNo(), 4);  // the third "01" row
  PTGOTOP();
  EXPECT_EQ(a.recNo(), 2);
  EXPECT_FALSE(PTISEMPTY());

  // With the while block the range is the three "01" rows.
  PTFILTER([](db::WorkArea& w) { return w.get("CODE").text() == "01"; });
  EXPECT_EQ(a.recNo(), 2);
  EXPECT_EQ(PTSKIP(5), 2);
  EXPECT_EQ(a.recNo(), 4);
  EXPECT_EQ(PTSKIP(-5), -2);
  EXPECT_EQ(a.recNo(), 2);
  EXPECT_TRUE(bool(PTFILTER()));  // reading the block keeps it
  EXPECT_EQ(a.recNo(), 2);

  struct Case {
    std::string scope;
    bool whileHolds;
    bool empty;
  };
  for (const Case& c : std::vector<Case>{{"01", true, false}, {"03", true, true},
                                         {"01", false, true}}) {
    PTTOPDATA([s = c.scope] { return Value(s); });
    const bool holds = c.whileHolds;
    PTFILTER([holds](db::WorkArea&) { return holds; });
    EXPECT_EQ(PTISEMPTY(), c.empty) << c.scope << " " << holds;
  }
  XPTKILL(t);
}

// Editing QTY in place: a typed digit starts the one-cell form with that digit (a number's
// field clears on it); Down saves the cell on disk and moves the table to the next row, Enter
// saves and stays, Esc undoes the edit and then leaves it unsaved; Enter alone starts the form.
TEST_F(Browse, EditCell) {
  struct Case {
    std::vector<int> keys;  // after End (to QTY), before the Esc that leaves the table
    double qty;
    long recno;
    int edited;
  };
  const std::vector<Case> cases = {
      {{'7', con::K_DOWN}, 7, 2, 1},
      {{'7', con::K_ENTER}, 7, 1, 1},
      {{'7', con::K_ESC, con::K_ESC}, 1, 1, 0},
      {{con::K_ENTER, '4', '2', con::K_ENTER}, 42, 1, 1},
      {{'7', con::K_CTRL_DOWN}, 7, 2, 1},
  };
  for (const Case& c : cases) {
    ws.closeAll();
    makeTst(kFiveRows);
    auto t = newTable();
    int edited = 0;
    t->event = [&](int ev, TableRecord& tr) {
      if (ev == EV_EDITED) ++edited;
      PTEVENT_DEFAULT(ev, tr);
    };
    con.feed(con::K_END);
    for (int k : c.keys) con.feed(k);
    con.feed(con::K_ESC);
    XPTRUN(t);
    EXPECT_EQ(t->lastCommand, 2);
    EXPECT_EQ(edited, c.edited) << c.keys.size();
    EXPECT_EQ(diskField(1, "QTY").number(), c.qty) << c.keys.size();
    EXPECT_EQ(ws.at("TST").recNo(), c.recno) << c.keys.size();
    EXPECT_EQ(diskField(2, "QTY").number(), 2);
    XPTKILL(t);
  }
}

// A column with its own editor: called with (row, column, width, value) until VALID holds; the
// result is stored through the data block under the row's lock, and refused while another
// workstation holds the row.
TEST_F(Browse, OwnEditor) {
  makeTst(kFiveRows);
  TableSpec spec;
  spec.columns = tstColumns();
  std::vector<double> offered;
  spec.columns[2].editor = [&](int row, int col, int width, const Value& v) {
    EXPECT_EQ(row, 3);  // inner row of the first data row
    EXPECT_EQ(col, 33);
    EXPECT_EQ(width, 5);
    offered.push_back(v.number());
    return Value(v.number() + 10);
  };
  spec.columns[2].valid = [](const Value& v) { return v.number() >= 20; };
  auto t = newTable(std::move(spec));
  con.feed({con::K_END, con::K_ENTER, con::K_ESC});
  XPTRUN(t);
  EXPECT_EQ(offered, (std::vector<double>{1, 11}));
  EXPECT_EQ(diskField(1, "QTY").number(), 21);
  EXPECT_TRUE(ws.at("TST").holdsLock());  // the edit keeps the row's lock
  ws.at("TST").unlock();

  db::Workspace other;
  ASSERT_TRUE(other.use("X", tst, db::OpenMode::Shared));
  other.cur().goTo(1);
  ASSERT_TRUE(other.cur().lockRecord());
  bool shown = false;
  onF12([&] { shown = screenHas("Данные захвачены другим пользователем !"_cp); });
  con.feed({con::K_ENTER, con::K_F12, con::K_ENTER, con::K_ESC});
  XPTRUN(t);
  EXPECT_TRUE(shown);
  EXPECT_EQ(diskField(1, "QTY").number(), 21);
  XPTKILL(t);
}

// While another process holds the row's lock the edit is refused with the message, and the
// value stays.
TEST_F(Browse, EditRefusedWhileAnotherProcessHoldsTheRow) {
  makeTst(kFiveRows);
  Signal locked, release;
  const std::string path = tst;
  pid_t child = spawn([&] {
    db::Workspace other;
    if (!other.use("TST", path, db::OpenMode::Shared)) return false;
    other.cur().goTo(1);
    if (!other.cur().lockRecord()) return false;
    locked.post();
    release.wait();
    return true;
  });
  ASSERT_TRUE(locked.wait());
  auto t = newTable();
  bool shown = false;
  onF12([&] { shown = screenHas("Данные захвачены другим пользователем !"_cp); });
  int edited = 0;
  t->event = [&](int ev, TableRecord& tr) {
    if (ev == EV_EDITED) ++edited;
    PTEVENT_DEFAULT(ev, tr);
  };
  con.feed({con::K_END, '7', con::K_F12, con::K_ENTER, con::K_ESC});
  XPTRUN(t);
  release.post();
  EXPECT_EQ(waitFor(child), 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(edited, 1);  // no value came back
  EXPECT_EQ(diskField(1, "QTY").number(), 1);
  XPTKILL(t);
}

// Two seconds without a key re-read the rows: a name changed by another process appears.
TEST_F(Browse, IdleShowsAnotherWorkstationsChange) {
  makeTst(kFiveRows);
  auto t = newTable();
  const std::string path = tst;
  bool oldShown = false, newShown = false;
  onF12([&] {
    pid_t child = spawn([&] {
      db::Workspace other;
      if (!other.use("TST", path, db::OpenMode::Shared)) return false;
      other.cur().goTo(1);
      if (!other.cur().lockRecord()) return false;
      other.cur().put("NAME", Value("Изменена"_cp));
      other.cur().unlock();
      return true;
    });
    EXPECT_EQ(waitFor(child), 0);
    oldShown = screenHas("Нулевая"_cp);
  });
  onF11([&] { newShown = screenHas("Изменена"_cp) && !screenHas("Нулевая"_cp); });
  int idles = 0;
  t->event = [&](int ev, TableRecord& tr) {
    if (ev == EV_IDLE) ++idles;
    PTEVENT_DEFAULT(ev, tr);
  };
  con.feed(con::K_F12);
  con.feedIdle();
  con.feed({con::K_F11, con::K_ESC});
  XPTRUN(t);
  EXPECT_TRUE(oldShown);
  EXPECT_EQ(idles, 1);
  EXPECT_TRUE(newShown);
  XPTKILL(t);
}

// A table whose range had no row shows the row another workstation adds to it after the idle
// re-read, and the row can then be edited.
TEST_F(Browse, IdleShowsARowAddedToAnEmptyRange) {
  makeTst(kFiveRows);
  TableSpec spec;
  spec.scopeKey = [] { return Value("07"); };
  auto t = newTable(std::move(spec));
  const std::string path = tst, ntx1 = dir.path("TST1.ntx"), ntx2 = dir.path("TST2.ntx");
  bool shownAfter = false;
  onF12([&] {
    pid_t child = spawn([&] {
      db::Workspace other;
      if (!other.use("TST", path, db::OpenMode::Shared, {ntx1, ntx2})) return false;
      if (!other.cur().append()) return false;
      other.cur().put("CODE", Value("07"));
      other.cur().put("NAME", Value("Добавлена"_cp));
      other.cur().put("QTY", Value(9));
      other.cur().unlock();
      return true;
    });
    EXPECT_EQ(waitFor(child), 0);
  });
  onF11([&] { shownAfter = screenHas("Добавлена"_cp); });
  con.feed(con::K_F12);
  con.feedIdle();
  con.feed({con::K_F11, con::K_END, '3', con::K_ENTER, con::K_ESC});
  XPTRUN(t);
  EXPECT_TRUE(shownAfter);
  EXPECT_FALSE(t->empty);
  EXPECT_EQ(diskField(6, "QTY").number(), 3);
  XPTKILL(t);
}

// Deleting a parent row deletes its three child rows first; the tables are listed for packing.
TEST_F(Browse, CascadeDeletion) {
  makeTst(kFiveRows);
  makeTstc({{"00", 1}, {"01", 1}, {"01", 2}, {"01", 3}, {"02", 1}});
  CascadeChild child;
  child.alias = "TSTC";
  child.order = 1;
  child.key = [](db::WorkArea& parent) { return parent.get("CODE"); };
  child.whileCond = [](db::WorkArea& c) { return c.get("CODE").text() == "01"; };
  TableSpec spec;
  spec.children = {child};
  auto t = newTable(std::move(spec));
  ATABELEM = t;
  db::WorkArea& a = ws.at("TST");
  a.goTo(2);
  int deletedEvents = 0;
  t->event = [&](int ev, TableRecord&) { deletedEvents += ev == EV_DELETED; };
  EXPECT_TRUE(XPTDELETE());
  EXPECT_EQ(deletedEvents, 1);
  {
    db::Workspace other;
    ASSERT_TRUE(other.use("C", tstc, db::OpenMode::Shared));
    std::vector<bool> flags;
    for (uint32_t r = 1; r <= 5; ++r) {
      other.cur().goTo(r);
      flags.push_back(other.cur().deleted());
    }
    EXPECT_EQ(flags, (std::vector<bool>{false, true, true, true, false}));
    ASSERT_TRUE(other.use("P", tst, db::OpenMode::Shared));
    other.cur().goTo(2);
    EXPECT_TRUE(other.cur().deleted());
  }
  EXPECT_TRUE(t->children[0].rowsDeleted);
  PAPACKALIAS.clear();
  XPTKILL(t);
  EXPECT_EQ(PAPACKALIAS, (std::vector<std::string>{"TSTC", "TST"}));
}

// A child row locked elsewhere stops the deletion: false, and the parent row stays.
TEST_F(Browse, CascadeDeletionStopsAtARefusedLock) {
  makeTst(kFiveRows);
  makeTstc({{"01", 1}, {"01", 2}});
  db::Workspace other;
  ASSERT_TRUE(other.use("C", tstc, db::OpenMode::Shared));
  other.cur().goTo(2);
  ASSERT_TRUE(other.cur().lockRecord());
  CascadeChild child;
  child.alias = "TSTC";
  child.key = [](db::WorkArea& parent) { return parent.get("CODE"); };
  child.whileCond = [](db::WorkArea& c) { return c.get("CODE").text() == "01"; };
  TableSpec spec;
  spec.children = {child};
  auto t = newTable(std::move(spec));
  ATABELEM = t;
  ws.at("TST").goTo(2);
  EXPECT_FALSE(XPTDELETE());
  ws.at("TST").goTo(2);
  EXPECT_FALSE(ws.at("TST").deleted());
  other.closeAll();
  XPTKILL(t);
}

// A parent row that another workstation holds is not deleted, and neither are its child rows:
// the children are not touched before the parent's lock is taken.
TEST_F(Browse, CascadeDeletionKeepsTheChildrenWhenTheParentIsHeld) {
  makeTst(kFiveRows);
  makeTstc({{"01", 1}, {"01", 2}, {"01", 3}});
  db::Workspace other;
  ASSERT_TRUE(other.use("P", tst, db::OpenMode::Shared));
  other.cur().goTo(2);
  ASSERT_TRUE(other.cur().lockRecord());
  CascadeChild child;
  child.alias = "TSTC";
  child.order = 1;
  child.key = [](db::WorkArea& parent) { return parent.get("CODE"); };
  child.whileCond = [](db::WorkArea& c) { return c.get("CODE").text() == "01"; };
  TableSpec spec;
  spec.children = {child};
  auto t = newTable(std::move(spec));
  ATABELEM = t;
  ws.at("TST").goTo(2);
  int deletedEvents = 0;
  t->event = [&](int ev, TableRecord&) { deletedEvents += ev == EV_DELETED; };
  EXPECT_FALSE(XPTDELETE());
  EXPECT_EQ(deletedEvents, 0);
  EXPECT_FALSE(t->children[0].rowsDeleted);
  EXPECT_FALSE(t->rowsDeleted);
  {
    db::Workspace reader;
    ASSERT_TRUE(reader.use("C", tstc, db::OpenMode::Shared));
    for (uint32_t r = 1; r <= 3; ++r) {
      reader.cur().goTo(r);
      EXPECT_FALSE(reader.cur().deleted()) << r;
    }
    ASSERT_TRUE(reader.use("X", tst, db::OpenMode::Shared));
    reader.cur().goTo(2);
    EXPECT_FALSE(reader.cur().deleted());
  }
  other.closeAll();
  XPTKILL(t);
}

// PTAPPEND keeps the table's other locks and locks the new row; the key queue takes 10 keys.
TEST_F(Browse, AppendKeepsLocksAndQueueHoldsTen) {
  makeTst(kFiveRows);
  auto t = newTable();
  ATABELEM = t;
  db::WorkArea& a = ws.at("TST");
  a.goTo(1);
  ASSERT_TRUE(a.lockRecord());
  int appended = 0;
  t->event = [&](int ev, TableRecord&) { appended += ev == EV_APPENDED; };
  ASSERT_TRUE(PTAPPEND());
  EXPECT_EQ(appended, 1);
  EXPECT_EQ(a.recNo(), 6);
  EXPECT_FALSE(PTEMPTY());
  db::Workspace other;
  ASSERT_TRUE(other.use("X", tst, db::OpenMode::Shared));
  EXPECT_FALSE(other.cur().lockRecord(1, false));
  EXPECT_FALSE(other.cur().lockRecord(6, false));

  t->queue.clear();
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(PTSENDKEY('a' + i));
  EXPECT_FALSE(PTSENDKEY('z'));
  t->queue.clear();
  XPTKILL(t);
}

// Edge keys raise their events (with the refusal clicks); a table with no rows offers no edit.
TEST_F(Browse, EventsAndAnEmptyRange) {
  makeTst(kFiveRows);
  TableSpec spec;
  spec.scopeKey = [] { return Value("07"); };
  auto t = newTable(std::move(spec));
  std::vector<int> events;
  t->event = [&](int ev, TableRecord& tr) {
    if (ev != EV_STABLE) events.push_back(ev);
    PTEVENT_DEFAULT(ev, tr);
  };
  con.feed({con::K_ENTER, '5', con::K_LEFT, con::K_ESC});
  XPTRUN(t);
  EXPECT_TRUE(t->empty);
  EXPECT_EQ(events, (std::vector<int>{EV_LEFT_EDGE}));
  EXPECT_EQ(con.tones().size(), 2u);  // the refusal: two 200 Hz clicks
  EXPECT_EQ(con.tones()[0].hz, 200);
  XPTKILL(t);

  // A read-only table refuses the edit key (event 0).
  TableSpec ro;
  ro.readOnly = [] { return true; };
  auto t2 = newTable(std::move(ro));
  events.clear();
  t2->event = [&](int ev, TableRecord&) {
    if (ev != EV_STABLE) events.push_back(ev);
  };
  con.feed({'5', con::K_UP, con::K_ESC});
  XPTRUN(t2);
  EXPECT_EQ(events, (std::vector<int>{EV_REFUSED, EV_TOP}));
  EXPECT_EQ(diskField(1, "QTY").number(), 1);
  XPTKILL(t2);
}

// Cell colours of the window palette (4): the current row, the current cell in edit mode, a bold
// row, a column that may not be edited (a bold row wins over it), and the current heading.
TEST_F(Browse, CellColours) {
  makeTst(kFiveRows);
  TableSpec spec;
  spec.columns = tstColumns();
  spec.columns[1].editable = [] { return false; };
  spec.bold = [](db::WorkArea& a) { return a.get("CODE").text() == "01"; };
  auto t = newTable(std::move(spec));
  struct Case {
    int row, col, entry;
    const char* what;
  };
  // Data rows from screen row 5; cells at columns 3 (CODE), 14 (NAME) and 35 (QTY).
  const std::vector<Case> cases = {
      {5, 3, 24, "current cell, edit mode"},
      {5, 14, 18, "current row, column not editable"},
      {5, 35, 17, "current row"},
      {6, 3, 26, "bold row"},
      {6, 14, 26, "bold row, column not editable"},
      {10, 3, 2, "ordinary row"},  // rows past the data are blank in entry 2
      {2, 3, 17, "current column's heading"},
      {2, 14, 2, "other heading"},
  };
  bool checked = false;
  onF12([&] {
    checked = true;
    for (const Case& c : cases) EXPECT_EQ(attr(c.row, c.col), paletteAttr(4, c.entry)) << c.what;
  });
  con.feed({con::K_F12, con::K_ESC});
  XPTRUN(t);
  EXPECT_TRUE(checked);
  XPTKILL(t);

  // With edit mode off the current cell has the row's colour; an empty range shows entry 31.
  TableSpec empty;
  empty.scopeKey = [] { return Value("09"); };
  auto t2 = newTable(std::move(empty));
  checked = false;
  onF12([&] {
    checked = true;
    EXPECT_EQ(attr(5, 3), paletteAttr(4, 31));
  });
  con.feed({con::K_F12, con::K_ESC});
  XPTRUN(t2, false, true);
  EXPECT_TRUE(checked);
  XPTKILL(t2);
}

// Moving: the last and first rows, a page, and the application hook seeing every event first.
TEST_F(Browse, MovesAndTheApplicationHook) {
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 30; ++i)
    rows.push_back({Value(std::string(1, char('0' + i / 10)) + char('0' + i % 10)), Value("N"), Value(i)});
  makeTst(rows);
  auto t = newTable();
  std::vector<int> hooked;
  PTEVENT = [&](int ev, TableRecord*) {
    if (ev != EV_STABLE) hooked.push_back(ev);
  };
  std::vector<long> at;
  onF12([&] { at.push_back(ws.at("TST").recNo()); });
  con.feed({con::K_CTRL_PGDN, con::K_F12, con::K_DOWN, con::K_CTRL_PGUP, con::K_F12,
            con::K_PGDN, con::K_F12, con::K_UP, con::K_F12, con::K_ESC});
  XPTRUN(t);
  EXPECT_EQ(at, (std::vector<long>{30, 1, 18, 17}));
  EXPECT_EQ(hooked, (std::vector<int>{EV_BOTTOM}));
  EXPECT_EQ(rowPart(5, 3, 2), "16");  // Up on the first screen row scrolls the rows down
  XPTKILL(t);
}

// Commands from a key handler, a nested table that restores the current one, and a run "once"
// that redraws without waiting for a key.
TEST_F(Browse, CommandsNestingAndOnce) {
  makeTst(kFiveRows);
  std::shared_ptr<TableRecord> outer;
  std::vector<long> at;
  std::vector<int> starts;
  TableSpec spec;
  spec.keyHandler = [&](int key, TableRecord& t) {
    if (key == K_BROWSE_START) starts.push_back(int(t.columns.size()));
    if (key >= '5' && key <= '7') {
      PTCOMMAND(key - '0');
      at.push_back(ws.at("TST").recNo());
      return;
    }
    if (key == con::K_F2) {
      TableSpec inner;
      inner.columns = {BrowseColumn::field("NAME", 20, "N")};
      inner.window.top = 5;
      inner.window.left = 45;
      auto nested = XPTNEW(std::move(inner));
      XPTRUN(nested);
      EXPECT_EQ(XPTKILL(nested), 1);
      EXPECT_EQ(ATABELEM.get(), &t);
      return;
    }
    PTAPPLYKEY(key);
  };
  outer = newTable(std::move(spec));
  // 6: last row; 5: up one; 7: first row; F2 a nested table left with F10; Esc.
  con.feed({'6', '5', '7', con::K_F2, con::K_F10, con::K_ESC});
  XPTRUN(outer);
  EXPECT_EQ(at, (std::vector<long>{5, 4, 1}));
  EXPECT_EQ(outer->lastCommand, 2);
  EXPECT_EQ(ATABELEM, nullptr);

  // Once: the start key reaches the handler and no key is read.
  starts.clear();
  XPTRUN(outer, true);
  EXPECT_EQ(starts, std::vector<int>{3});
  EXPECT_EQ(rowPart(5, 3, 2), "00");
  XPTKILL(outer);
}

// A batch run never waits for a key: the table is left as with Esc.
TEST_F(Browse, BatchModeLeavesWithoutWaiting) {
  makeTst(kFiveRows);
  auto t = newTable();
  setBatchMode(true);
  XPTRUN(t);
  EXPECT_EQ(t->lastCommand, 2);
  setBatchMode(false);
  XPTKILL(t);
}

// Incremental search on the name order: Latin letters as the Russian ones, no match keeps the
// text and row with a 400 Hz tone, a full text beeps twice, Backspace shortens; shown in the
// footer.
TEST_F(Browse, IncrementalSearch) {
  makeTst({{"01", "АБВГДЕ"_cp, 1}, {"02", "АБГ"_cp, 2}, {"03", "ВГД"_cp, 3}});
  ws.at("TST").setOrder(2);
  auto t = newTable();
  ATABELEM = t;
  db::WorkArea& a = ws.at("TST");
  IncrementalSearch s;
  s.footerColumn = 2;
  struct Step {
    int key;
    std::string text;
    long recno;
    int tones;  // tones sounded by this key
  };
  const std::vector<Step> steps = {
      {'d', "В"_cp.data(), 3, 0},          // d is В
      {con::K_BS, "", 3, 0},
      {'f', "А"_cp.data(), 1, 0},          // f is А
      {',', "АБ"_cp.data(), 1, 0},         // , is Б
      {'g', "АБП"_cp.data(), 1, 1},        // g is П: no match, 400 Hz
      {'u', "АБГ"_cp.data(), 2, 0},        // u is Г
  };
  for (const Step& st : steps) {
    con.clearTones();
    EXPECT_TRUE(s.handle(st.key));
    const std::string want = st.tones ? st.text.substr(0, st.text.size() - 1) : st.text;
    EXPECT_EQ(s.text, want) << st.key;
    EXPECT_EQ(a.recNo(), st.recno) << st.key;
    ASSERT_EQ(int(con.tones().size()), st.tones) << st.key;
    if (st.tones) {
      EXPECT_EQ(con.tones()[0].hz, 400);
    }
  }
  EXPECT_EQ(t->footer.substr(12, 3), "АБГ"_cp);
  s.text = "АБВГД"_cp;
  con.clearTones();
  EXPECT_TRUE(s.handle('t'));
  EXPECT_EQ(con.tones().size(), 2u);
  EXPECT_EQ(s.text, "АБВГД"_cp);
  // Another key clears the text and is left to the table.
  EXPECT_FALSE(s.handle(con::K_DOWN));
  EXPECT_EQ(s.text, "");
  XPTKILL(t);
}

}  // namespace
}  // namespace fw::testing
