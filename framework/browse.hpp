// framework/browse.hpp: browse tables, the list screens of the program over one work area.
//
// A browse table is a framed window showing the rows of one work area in columns, with wrapped
// multi-line headings, a highlighted row bar, a footer line and a status line of function keys.
// `XPTNEW` builds a TableRecord and opens its window; `XPTRUN` runs its key loop; `XPTKILL` ends it
// and closes the window. While a table runs it is the current table `ATABELEM` (state.hpp), and the
// `PT` functions act on it from inside key handlers; a nested run saves and restores it.
//
// Promises:
//   - The rows shown are a range: the rows from the scope key (an exact seek of the scope block's
//     value on the active order) on for which the while block holds, one contiguous run. The last
//     row of a scope is found by a soft seek of the key's successor and one row back. Moving never
//     leaves the range; past its last row the area stands at EOF.
//   - A table counts as empty when its range has no row: the scope key is not found, or the first
//     row of the range fails the while block. An empty table offers nothing to edit. Every
//     display looks again, so rows that another workstation adds to an empty range are shown.
//   - Every change happens under a record lock: a cell edit locks the row (other locks of the
//     table released) and keeps the lock; a refused lock shows "Данные захвачены другим
//     пользователем !" and changes nothing. `PTAPPEND` keeps the table's other locks.
//   - Deleting a row with `XPTDELETE` locks the row, then deletes the rows of its cascade
//     children and the row itself; a refused lock stops it and answers false (a row held by
//     another workstation keeps all its child rows).
//   - Two seconds without a key raise event 13, whose default handling re-reads every row, so
//     other workstations' changes appear.
//   - The key queue holds 10 keys; further keys are dropped.
//   - Events go to the table's event block (default `PTEVENT_DEFAULT`, which first calls the
//     application hook `PTEVENT` of state.hpp). The grid is drawn whole after every key, so it is
//     always stable: event 11 (or 1 and 2 at the ends) follows every display, never 12.
//   - Every display re-reads the rows shown from the file, and a table that is not current is
//     drawn into its own window without raising it.
//   - A batch run never waits for a key: a table with no queued key is left as with Esc.
//
// The work areas come from a Workspace: the one given to `XPTNEW`, else the program's one
// (`setBrowseWorkspace`). Blocks that read rows are given the work area they read.
//
// Incremental search (`IncrementalSearch`) is the letter search the list screens offer: up to a
// number of letters, Latin letters taken as the Russian letters on the same keys, a 400 Hz tone
// when nothing matches, two short beeps when the text is full, Backspace shortens, the text shown
// in the footer.
//
// Not thread-safe: the program has one thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"

namespace fw {

struct TableRecord;

// Events raised to the event block.
enum BrowseEvent : int {
  EV_REFUSED = 0,       // a key that would edit a locked column or a read-only table
  EV_TOP = 1,           // the browse hit the top
  EV_BOTTOM = 2,        // the browse hit the bottom
  EV_LEFT_EDGE = 3,     // Left on the first column
  EV_RIGHT_EDGE = 4,    // Right on the last column
  EV_PACK_BEGIN = 6,    // before the deletion bookkeeping at the end of the table
  EV_PACK_END = 7,      // after it
  EV_EDITED = 8,        // a cell edit ended with a changed value (or without a value)
  EV_APPENDED = 9,      // a row was appended
  EV_DELETED = 10,      // a row was deleted
  EV_STABLE = 11,       // after each display, stable and neither at top nor bottom
  EV_UNSTABLE = 12,     // after each display, not yet stable
  EV_IDLE = 13,         // no key for 2 seconds
};

// The start key the key handler receives first in every run.
inline constexpr int K_BROWSE_START = -1000;
// A calculator key put back into the keyboard as the first keystroke of a cell edit.
inline constexpr int K_CALC_PUTBACK = 511;
// The answer of a one-cell form key handler that saves the cell and leaves the form.
inline constexpr int FORM_SAVE_LEAVE = 401;

// One column (7 slots).
struct BrowseColumn {
  // 1: data get/set block over the table's work area; `set` may be empty for a column shown only.
  std::function<plat::Value(plat::db::WorkArea&)> get;
  std::function<void(plat::db::WorkArea&, const plat::Value&)> set;
  int width = 0;                     // 2
  std::string heading;               // 3: "|" forces a line break; wrapped by PWRAP
  int startCol = 0;                  // 3 after XPTNEW: start column in the window
  std::function<bool()> editable;    // 4: empty: always
  // 5: own editor (row, column, width, value) → new value; empty: a one-cell form.
  std::function<plat::Value(int row, int col, int width, const plat::Value&)> editor;
  std::function<bool(const plat::Value&)> valid;  // 6: empty: always true
  bool refreshAll = false;           // 7: redraw all rows after an edit (every display re-reads
                                     //    all rows, so the current row's redraw covers it too)
  // A column over the field of that name of the table's work area: shows the field's value
  // (numbers in their field width, dates as "dd.mm.yyyy") and stores the edited value into it.
  static BrowseColumn field(std::string name, int width, std::string heading);
};

// One cascade child (5 slots): the rows of another table that belong to the current row.
struct CascadeChild {
  std::string alias;                                          // 1
  int order = 0;                                              // 2: 0 keeps the active order
  std::function<plat::Value(plat::db::WorkArea& parent)> key;  // 3: sought; empty: whole table
  std::function<bool(plat::db::WorkArea& child)> whileCond;    // 4: the parent's child rows
  bool rowsDeleted = false;                                   // 5
};

// The key handler (key, table); it replaces the default key handling and calls PTAPPLYKEY for the
// keys it leaves alone.
using BrowseKeyHandler = std::function<void(int key, TableRecord& table)>;
// The event block (event, table).
using BrowseEventBlock = std::function<void(int event, TableRecord& table)>;

struct BrowseView;  // the scrolling grid (private to the implementation)

// The browse table (21 slots).
struct TableRecord {
  int window = 0;                                          // 1
  std::shared_ptr<BrowseView> view;                        // 2: the browse object
  std::vector<BrowseColumn> columns;                       // 3
  int headingHeight = 1;                                   // 4
  bool exit = false;                                       // 5
  std::deque<int> queue;                                   // 6, 7: at most 10 keys
  BrowseKeyHandler keyHandler;                             // 8
  std::function<bool()> readOnly;                          // 9
  std::function<bool(plat::db::WorkArea&)> bold;           // 10
  BrowseEventBlock event;                                  // 11: default PTEVENT
  bool editMode = true;                                    // 12
  bool empty = false;                                      // 13
  bool rowsDeleted = false;                                // 14
  std::function<bool(plat::db::WorkArea&)> whileCond;      // 15: empty: always true
  std::function<plat::Value()> scopeKey;                   // 16: empty: no scope
  std::string footer;                                      // 17
  int lastCommand = 0;                                     // 18
  bool selectOwnWindow = false;                            // 19
  std::vector<CascadeChild> children;                      // 20
  std::string alias;                                       // 21
  plat::db::Workspace* workspace = nullptr;                // the work areas of the table

  plat::db::WorkArea& area();  // the table's work area (plat::Error when not open)
};

// The arguments of XPTNEW.
struct TableSpec {
  std::vector<BrowseColumn> columns;
  BrowseKeyHandler keyHandler;
  std::function<bool()> readOnly;
  std::function<bool(plat::db::WorkArea&)> bold;
  BrowseEventBlock event;
  std::function<bool(plat::db::WorkArea&)> whileCond;
  std::function<plat::Value()> scopeKey;
  WindowRecord window;
  std::string status;      // key bar or free text for PSTAT
  int statusAlign = 0;     // 0 with a key bar
  bool statusFree = false; // true: `status` is a free text aligned by `statusAlign`
  bool selectOwnWindow = false;
  std::vector<CascadeChild> children;
  std::string alias;       // empty: the current work area's
  plat::db::Workspace* workspace = nullptr;  // empty: the program's (setBrowseWorkspace)
};

// The program's workspace used by tables that name none.
void setBrowseWorkspace(plat::db::Workspace* ws);
plat::db::Workspace* browseWorkspace();

// ---- the table's life ------------------------------------------------------------------------

std::shared_ptr<TableRecord> XPTNEW(TableSpec spec);
std::shared_ptr<TableRecord> XPTRUN(const std::shared_ptr<TableRecord>& table, bool once = false,
                                    bool noEdit = false);
int XPTKILL(const std::shared_ptr<TableRecord>& table);

// ---- functions on the current table (ATABELEM) ------------------------------------------------

bool PTAPPLYKEY(int key);
void PTCOMMAND(int n);
// The default event handler: the application hook first, then its own handling.
void PTEVENT_DEFAULT(int event, TableRecord& table);
long PTSKIP(long n);
void PTGOTOP();
void PTGOBOTTOM();
bool PTISEMPTY(TableRecord* table = nullptr);
bool PTEMPTY();
// PTFILTER() reads the while block and changes nothing; PTFILTER(block) sets it (an empty block
// means always true), goes to the first row and recomputes emptiness; → the previous block.
std::function<bool(plat::db::WorkArea&)> PTFILTER();
std::function<bool(plat::db::WorkArea&)> PTFILTER(std::function<bool(plat::db::WorkArea&)> block);
// The same for the scope-key block (empty removes the scope).
std::function<plat::Value()> PTTOPDATA();
std::function<plat::Value()> PTTOPDATA(std::function<plat::Value()> block);
// Writes `text` into the footer at the column's start column + 1 (column 0: the current one).
void PTFOOT(std::string_view text, int column = 0, bool pad = true);
bool PTAPPEND();
bool XPTDELETE(std::string_view alias = {});
bool PTLOCK();
bool PTBOLD();
bool PTSENDKEY(int key);
// The key handler of the one-cell form: for the table's movement keys and Enter it queues the key
// for the table (not Enter) and answers a block returning FORM_SAVE_LEAVE, so the cell is saved
// and the form left; 511 and the calculator's capture keys get the calculator's capture block;
// other keys no block.
std::function<int()> PTGETSETKEY(int key);

// Current column (1-based) and row position (1-based, on the screen) of the current table.
int PTCOLPOS();
int PTROWPOS();
void PTSETCOLPOS(int col);

// ---- hooks into other areas -------------------------------------------------------------------

// The calculator registers these when it starts (empty: no calculator keys).
struct BrowseHooks {
  // Whether a key is one of the calculator's capture keys (they start a cell edit).
  std::function<bool(int key)> isCalcKey;
  // Ambient mode while the table waits for a key (true: the capture keys reach the table).
  std::function<void(bool on)> calcAmbient;
  // The capture block run for 511 and the capture keys inside the one-cell form; → its answer
  // (402 after a value reached the cell, else 0).
  std::function<int(int key)> calcCapture;
};
BrowseHooks& browseHooks();

// ---- incremental search -----------------------------------------------------------------------

// The letter search of a list screen. Give it every key first; it answers whether it used it.
struct IncrementalSearch {
  int maxLen = 5;
  // Keys that search (default: codes above 58 and below 240, apostrophe, comma, full stop).
  std::function<bool(int key)> accepts;
  // The key sought for a search text (default: the text itself); exact seek on the active order.
  std::function<std::string(const std::string& text)> keyOf;
  int footerColumn = 1;
  std::string text;

  // A searching key: upper-cased, Latin letters taken as the Russian ones, appended while the
  // text is shorter than maxLen and sought; no match: 400 Hz and text and row stay. A full text:
  // two short beeps. Backspace shortens the text and seeks again. Any other key clears the text
  // (and answers false so the table handles it).
  bool handle(int key);
  void clear();
};

}  // namespace fw
