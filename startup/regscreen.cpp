// startup/regscreen.cpp: the register screen of an MO with its visit and paraclinic tables, the
// place, month and insurer choices, the receive of a file and the report on the MO.
#include "startup/regscreen.hpp"

#include <memory>
#include <vector>

#include "framework/desktop.hpp"
#include "framework/help.hpp"
#include "framework/menu.hpp"
#include "framework/msgbox.hpp"
#include "framework/picker.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"
#include "startup/yearutil.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "startup/lpubrowse.hpp"
#include "startup/standins.hpp"
#include "startup/workyear.hpp"

namespace su {

using namespace plat::text::literals;
namespace con = plat::con;
namespace db = plat::db;
using namespace yearutil;
using plat::Value;

namespace {

std::string num(double v, int width, int dec) { return plat::formatNumber(v, width, dec); }
db::Workspace& ws() { return workspace(); }
// A table that is not open or a field it lacks gives 0, so columns and footers can ask for related
// tables without checking them first.
double field(std::string_view alias, std::string_view name) {
  db::WorkArea* a = ws().find(alias);
  return a && a->fieldPos(name) ? a->get(name).number() : 0;
}
std::string text(std::string_view alias, std::string_view name) {
  db::WorkArea* a = ws().find(alias);
  return a && a->fieldPos(name) ? a->get(name).text() : std::string();
}

const std::string kKeyBar(std::string("4Место 5Месяц 6СМО 7Прием 8Отчет"_cp));

// The open screen: the MO, its two tables (made when first run) and which one was started first.
struct Screen {
  // Stays -1 until the window over row 0 is open; `sayTop` writes nothing while it is negative.
  int topWindow = -1;
  int mo = 0;
  std::string moName;
  std::shared_ptr<fw::TableRecord> ved, par;
  // 1 when the visit table was started first, 2 when the paraclinic table was. It is set once
  // after the first place choice, and `runTable` compares with it to tell a nested table from the
  // outer one.
  int ntab = 1;
};
// Points at a local object of `openRegisterScreen`, so it is valid only while that function runs;
// the event handlers test it for null before they use the screen.
Screen* gScreen = nullptr;

// The chosen insurer is simply the row on which `SMO` rests. Whatever moves that row changes the
// keys of both tables, which is why the insurer browse and the receive put it back. Past the last
// row the number is 0.
int currentInsurer() {
  db::WorkArea* s = ws().find("SMO");
  return s && !s->eof() ? int(s->get("NPP").number()) : 0;
}
std::string insurerName() {
  db::WorkArea* s = ws().find("SMO");
  return s && !s->eof() ? plat::alltrim(s->get("NAME").text()) : std::string();
}

// Fixed widths make the key match order 1 of the register: MO 12, month 3, place 1 and insurer 5
// give "  12 3 1 5". It is built from the current globals at every call.
std::string vedKey() {
  return str(gScreen->mo, 4) + str(NSETMONTH, 2) + str(MYPLACE, 2) + str(currentInsurer(), 2);
}
// The purpose is text padded on the right, unlike the numbers padded on the left: MO 12, month 3,
// purpose "5" and insurer 7 give "  12 35  7".
std::string parKey() {
  return str(gScreen->mo, 4) + str(NSETMONTH, 2) + plat::padr(MYPURPOSE, 2) +
         str(currentInsurer(), 2);
}

// Brings `PLAC` to the current place so that the title can read its comment; run it after
// `MYPLACE` changes and before `titleFor`.
void seekPlace() {
  if (db::WorkArea* p = ws().find("PLAC"); p && p->orderCount() >= 1) {
    p->setOrder(1);
    p->seekKey(str(MYPLACE, 2));
  }
}
void seekPurpose() {
  if (db::WorkArea* p = ws().find("PURP"); p && p->orderCount() >= 1) {
    p->setOrder(1);
    // The purposes of this screen are those of place 10, so that place is fixed in the key:
    // purpose "5" is sought as "105 ".
    p->seekKey(str(10, 2) + plat::padr(MYPURPOSE, 2));
  }
}

// The window title: MO name (43) / level / place or purpose comment right-aligned in 32. The level
// is the register row's when the table has a row for its key (the row the bar rests on, else the
// key's first row), else the MO's.
std::string titleFor(std::string_view alias, const std::string& key, std::string_view commentAlias) {
  std::string level = SAYCAT("LPU");
  if (db::WorkArea* a = ws().find(alias)) {
    // When the bar already rests on a row of this key, that row gives the level and no search is
    // made. Rows of one key may therefore show different levels as the bar moves.
    if (!a->eof() && a->order() == 1 && a->currentKey(1) == key) {
      level = SAYCAT(std::string(alias));
    } else {
      // The search below moves the register that the browse is showing, so its position is kept
      // for the length of this block.
      db::PositionGuard keep(*a);
      a->setOrder(1);
      if (a->seekKey(key)) level = SAYCAT(std::string(alias));
    }
  }
  return plat::left(gScreen->moName, 43) + "/" + level + "/" +
         plat::padl(plat::alltrim(text(commentAlias, "COMMENT")), 32);
}

void setTitle(fw::TableRecord& t, const std::string& title) {
  if (!fw::PWRECORD(t.window)) return;
  // The title object belongs to the selected window, so the table's window is selected for the
  // write and the earlier one is selected again if it was another.
  const int prev = fw::PWSELECT(t.window, true);
  fw::PWSETOBJECT(2, Value(title));
  if (prev != t.window) fw::PWSELECT(prev, true);
}

// Writes into the one-row window over row 0 and comes back to the current window.
void sayTop(int column, const std::string& s) {
  if (!gScreen || gScreen->topWindow < 0) return;
  const int prev = fw::PWSELECT(gScreen->topWindow, true);
  con::console().windows().write(0, column, s);
  fw::PWSELECT(prev, true);
}
// Row 0: the insurer's name right-aligned in 30, the month padded to 9, the year.
void writeInsurer(int column) { sayTop(column, plat::padl(insurerName(), 30)); }
void writeMonth(int column) { sayTop(column, plat::padr(monthName(NSETMONTH), 9)); }

fw::BrowseColumn column(int width, std::string heading, std::function<Value(db::WorkArea&)> get) {
  fw::BrowseColumn c;
  c.get = std::move(get);
  c.width = width;
  c.heading = std::move(heading);
  return c;
}

// A number of a related or own field in its width ("" for 0 when `blankZero`).
Value amount(double v, int width, int dec, bool blankZero = false) {
  return Value(blankZero && v == 0 ? plat::space(width) : num(v, width, dec));
}

// What both tables of the screen share: the register on order 1, the rows of the key (compared
// exactly), read-only, a window of 22 rows and the key bar.
void screenSpec(fw::TableSpec& spec, const char* alias, std::string (*key)()) {
  // The key comes as a function, not as a value: the scope and the row condition call it anew each
  // time, so a change of month, place, purpose or insurer moves the table to other rows without
  // making it again.
  spec.alias = alias;
  spec.scopeKey = [key] { return Value(key()); };
  spec.whileCond = [key](db::WorkArea& a) { return a.currentKey(1) == key(); };
  spec.readOnly = [] { return true; };
  spec.window.height = 22;
  spec.window.frame = true;
  spec.window.shadow = true;
  spec.window.mode = 5;
  spec.status = kKeyBar;
  // Both conditions above compare with the key of order 1, so the register has to be on that order
  // before the table runs.
  ws().at(alias).setOrder(1);
}

std::shared_ptr<fw::TableRecord> makeVisitTable() {
  fw::TableSpec spec;
  screenSpec(spec, "VED", vedKey);
  // Rows with a filled `DATE_LECH` stand out in bold; the footer spells out that month and year.
  spec.bold = [](db::WorkArea& a) { return !a.get("DATE_LECH").date().empty(); };
  // Texts and tariffs come from `DOC`, `PURP` and `TAR`, which the relations of the register move
  // along with the visit row. Without a relation a column would show whatever row its table
  // happened to rest on.
  spec.columns = {
      column(26, S("Профиль врача"_cp), [](db::WorkArea&) { return Value(text("DOC", "NAME")); }),
      column(1, S("Т"_cp),
             [](db::WorkArea&) { return Value(field("DOC", "TYPED") == 1 ? S("д"_cp) : S("в"_cp)); }),
      column(3, S(" %"_cp), [](db::WorkArea& a) { return amount(a.get("PR").number(), 3, 0); }),
      column(4, S("Цель"_cp), [](db::WorkArea&) { return Value(text("PURP", "SOKR")); }),
      column(5, S("Посещений"_cp), [](db::WorkArea& a) { return amount(a.get("VISIT").number(), 5, 0); }),
      column(10, S("Тариф"_cp), [](db::WorkArea&) { return amount(field("TAR", "TARIF"), 10, 2); }),
      column(12, S("Сумма"_cp), [](db::WorkArea& a) { return amount(a.get("SUMMA").number(), 12, 2); }),
      column(10, S("УЕТ"_cp), [](db::WorkArea& a) { return amount(a.get("UET_ALL").number(), 10, 2); })};
  spec.keyHandler = EDITVED;
  spec.event = MYEVVED;
  // `titleFor` reads the comment from the current row of `PLAC`, so the seek comes before it.
  seekPlace();
  spec.window.title = titleFor("VED", vedKey(), "PLAC");
  return fw::XPTNEW(std::move(spec));
}

std::shared_ptr<fw::TableRecord> makeParTable() {
  fw::TableSpec spec;
  screenSpec(spec, "PAR", parKey);
  // The split follows the relations of `PAR`: from 2020 it leads to `DOC` and `TAR`, before that
  // to `RSRCH` and `PTAR`. The year is captured when the table is made and holds for its life.
  const bool from2020 = workingYear() >= 2020;
  spec.columns = {
      column(33, S("Вид обследования"_cp),
             [from2020](db::WorkArea&) {
               return Value(from2020 ? text("DOC", "NAME") : SEEKRSRCH());
             }),
      column(1, S("Т"_cp),
             [from2020](db::WorkArea& a) {
               const double t = from2020 ? field("DOC", "TYPED") : a.get("TYPED").number();
               return Value(t == 1 ? S("д"_cp) : S("в"_cp));
             }),
      column(2, std::string("C") + S("З"_cp),
             [](db::WorkArea& a) {
               // Two marks share one number: 1 ticks the first place, 2 ticks both, 3 or more
               // ticks the second alone, and 0 leaves both blank.
               const int s = int(a.get("STACIONAR").number());
               return Value(std::string(s == 1 || s == 2 ? S("√"_cp) : " ") +
                            (s > 1 ? S("√"_cp) : " "));
             }),
      column(6, S("Кол-во"_cp), [](db::WorkArea& a) { return amount(a.get("VISIT").number(), 6, 0); }),
      column(10, S("Тариф"_cp),
             [from2020](db::WorkArea&) {
               return amount(field(from2020 ? "TAR" : "PTAR", "TARIF"), 10, 2);
             }),
      column(10, S("Сумма"_cp), [](db::WorkArea& a) { return amount(a.get("SUMMA").number(), 10, 2); }),
      column(10, S("УЕТ"_cp), [](db::WorkArea& a) { return amount(a.get("UET_ALL").number(), 10, 2); })};
  spec.keyHandler = EDITPAR;
  spec.event = MYEVPAR;
  seekPurpose();
  spec.window.title = titleFor("PAR", parKey(), "PURP");
  return fw::XPTNEW(std::move(spec));
}

// Runs a table of the screen (made when first needed); → its last command.
int runTable(bool visits) {
  // A reference to the screen's own slot, so that the reset further down empties it and the next
  // call makes the table again.
  std::shared_ptr<fw::TableRecord>& t = visits ? gScreen->ved : gScreen->par;
  if (!t) {
    t = visits ? makeVisitTable() : makeParTable();
  } else {
    fw::PWSELECT(t->window);
    if (visits) {
      seekPlace();
      setTitle(*t, titleFor("VED", vedKey(), "PLAC"));
    } else {
      seekPurpose();
      setTitle(*t, titleFor("PAR", parKey(), "PURP"));
    }
    fw::PSTAT(kKeyBar);
  }
  t->exit = false;
  ws().select(visits ? "VED" : "PAR");
  // `PTGOTOP` takes no table and works on the current one, so `t` is made current for the call and
  // the outer table is put back before the run.
  const std::shared_ptr<fw::TableRecord> outer = fw::ATABELEM;
  fw::ATABELEM = t;
  fw::PTGOTOP();
  fw::ATABELEM = outer;
  fw::XPTRUN(t, false, true);
  // Read before a nested table is released, since the caller decides by it whether to leave as
  // well.
  const int command = t->lastCommand;
  // A nested table closes its window when it is left, so the table it ran in shows again.
  const bool nested = visits != (gScreen->ntab == 1);
  if (nested) {
    fw::XPTKILL(t);
    t.reset();
    // The outer table goes on running after this, so its register is selected again.
    ws().select(visits ? "PAR" : "VED");
  }
  return command;
}

// Leaves the running table without leaving the one it runs nested in.
void leaveQuietly(fw::TableRecord& t) {
  t.exit = true;
  // 0 is not a command that `leftByEsc` accepts, so the outer table sees an ordinary return and
  // continues instead of closing too.
  t.lastCommand = 0;
}

bool leftByEsc(int command) { return command == 1 || command == 2; }

// The new first row after a change: top, refresh, footer cell 1 cleared.
void newFirstRow(bool visits) {
  // The menus, the browse and the receive may leave another work area selected, so the register is
  // selected before the move to the top.
  ws().select(visits ? "VED" : "PAR");
  fw::PTGOTOP();
  fw::PTFOOT(plat::space(78), 1);
}

// F5: the month menu; → whether the month changed.
bool chooseMonth() {
  std::vector<fw::MenuItem> items;
  for (int m = 1; m <= 12; ++m)
    items.push_back(fw::MenuItem::value("~" + monthName(m), m, true, Value("Month")));
  const int choice = fw::PMENU(std::nullopt, std::nullopt, items, NSETMONTH, 2, 5);
  // Leaving the menu and choosing the same month both count as no change, and the caller then
  // keeps its row.
  if (choice <= 0 || choice == NSETMONTH) return false;
  NSETMONTH = choice;
  return true;
}

// F6: the insurer browse; → whether an insurer was chosen (Esc puts the old row back).
bool chooseInsurer() {
  db::WorkArea* s = ws().find("SMO");
  if (!s) return false;
  // Moving the bar in this browse moves the very row that stands for the current insurer, so the
  // old position is needed when nothing is chosen.
  const auto before = s->position();
  bool chosen = false;
  {
    fw::HelpContext help(Value("Month"));
    fw::TableSpec spec;
    spec.alias = "SMO";
    spec.columns = {fw::BrowseColumn::field("NAME", 30, S("    Наименование"_cp))};
    spec.readOnly = [] { return true; };
    // `chosen` is captured by reference; the table is run and released inside this block, so the
    // variable outlives the handler. Enter on an empty table does nothing.
    spec.keyHandler = [&chosen](int key, fw::TableRecord& t) {
      if (key == con::K_ENTER) {
        if (!t.empty) {
          chosen = true;
          fw::PTCOMMAND(1);
        }
        return;
      }
      fw::PTAPPLYKEY(key);
    };
    spec.window.height = 18;
    spec.window.frame = true;
    spec.window.shadow = true;
    spec.window.mode = 5;
    spec.window.title = S("Справочник СМО"_cp);
    spec.status = S("выбери СМО (используй ~"_cp) + std::string(1, char(24)) + "~,~" +
                  std::string(1, char(25)) + S("~,~ENTER~)"_cp);
    spec.statusFree = true;
    auto t = fw::XPTNEW(std::move(spec));
    fw::XPTRUN(t, false, true);
    fw::XPTKILL(t);
  }
  // A row past the end would make the insurer number 0 in both keys, so it is treated like a
  // cancelled choice. Choosing the same insurer again still returns true.
  if (!chosen || s->eof()) {
    s->restore(before);
    return false;
  }
  return true;
}

// The status line of the place choice.
void placeStatus() {
  fw::PSTAT(S("выбери место посещений (используй ~"_cp) + std::string(1, char(24)) + "~,~" +
            std::string(1, char(25)) + S("~,~ENTER~)"_cp));
}

// F7: the receive of a file. `visits`: from the visit table (the kind menu may come first).
void receive(bool visits) {
  fw::HelpContext help(Value("Shell"));
  int kind = 1, insurer = 0;
  // The paraclinic table never asks for a kind and passes on the file name alone.
  if (visits && receiveAsksKind(workingYear(), NSETMONTH, MYPLACE)) {
    std::vector<fw::MenuItem> kinds = {
        fw::MenuItem::value(S("~1.Прием файла перс.учета МО"_cp), 1),
        fw::MenuItem::value(S("~2.Прием файла перс.учета МО-Исполнителей"_cp), 2)};
    kind = fw::PMENU(std::nullopt, std::nullopt, kinds, 1, 2, 5);
    if (kind <= 0) return;
    if (kind == 2) {
      const std::vector<int> codes = exceptionCodes(kListExecutors);
      std::vector<fw::MenuItem> items;
      // Menu values are positions from 1, because 0 or less means that nothing was chosen; the
      // code is then taken from `choice - 1`.
      for (size_t i = 0; i < codes.size(); ++i)
        items.push_back(fw::MenuItem::value("~" + SEEKSMO(codes[i]), int(i) + 1));
      const int choice = fw::PMENU(std::nullopt, std::nullopt, items, 1, 2, 5);
      if (choice <= 0) return;
      insurer = codes[size_t(choice - 1)];
    }
  }
  std::string dir = CPATHIMP;
  // `CPATHIMP` is kept with a closing backslash and the file dialog gets the directory without it:
  // "D:\IN\" becomes "D:\IN". A lone backslash is left as it is.
  if (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
  const std::string file = fw::PFILEMAN("*.dbf", dir);
  if (file.empty()) return;
  db::WorkArea* s = ws().find("SMO");
  std::optional<db::WorkArea::Position> at;
  // The load may move `SMO`, and with it the current insurer, so the row is noted before and
  // restored after.
  if (s) at = s->position();
  if (visits) LOADDATA(file, Value(), kind, insurer);
  else LOADDATA(file);
  if (s && at) s->restore(*at);
  // The next receive starts in the directory of this file. A cancelled dialog has returned earlier
  // and leaves the old directory in place.
  const size_t slash = file.find_last_of('\\');
  if (slash != std::string::npos) CPATHIMP = file.substr(0, slash) + "\\";
}

// The start key, and on an empty table every key but F4 to F8, Esc and F10.
bool ignoredKey(int key, const fw::TableRecord& t) {
  if (key == fw::K_BROWSE_START) return true;
  // These keys need no row under the bar. They must work on an empty table, or the operator could
  // not leave a month, place or insurer that has no data.
  const bool handled = key == con::K_F4 || key == con::K_F5 || key == con::K_F6 ||
                       key == con::K_F7 || key == con::K_F8 || key == con::K_ESC ||
                       key == con::K_F10;
  return t.empty && !handled;
}

}  // namespace

// ---- public -------------------------------------------------------------------------------------

std::string monthName(int month) {
  static constexpr std::string_view names[] = {
      "Январь"_cp, "Февраль"_cp, "Март"_cp,     "Апрель"_cp,  "Май"_cp,    "Июнь"_cp,
      "Июль"_cp,   "Август"_cp,  "Сентябрь"_cp, "Октябрь"_cp, "Ноябрь"_cp, "Декабрь"_cp};
  // A month outside 1 to 12 gives an empty name instead of reading past the array.
  return month >= 1 && month <= 12 ? std::string(names[month - 1]) : std::string();
}

bool receiveAsksKind(int y, int month, int place) {
  // Year and month are compared as text, so the blank of a one-digit month must become a zero:
  // 2023 and 8 give "202308", which is below the limit, while 9 gives "202309", which is not. Left
  // as "2023 9", September would still sort below it.
  return y >= 2013 && str(y, 4) + plat::strtran(str(month, 2), " ", "0") < "202309" &&
         (place <= 2 || place == 6 || place == 7);
}

bool CHOICEPLACE() {
  const int oldPlace = MYPLACE;
  const std::string oldPurpose = MYPURPOSE;
  std::vector<fw::MenuItem> places;
  int start = 1;
  for (size_t i = 0; i < APLACE.size(); ++i) {
    const auto& it = APLACE[i].items();
    places.push_back(fw::MenuItem::value(it[0].text(), int(it[1].number())));
    // The menu starts at a position, not at a place number, so the position of the current place
    // is looked up; if it is not in the list, the first item is used.
    if (int(it[1].number()) == MYPLACE) start = int(i) + 1;
  }
  const int place = fw::PMENU(std::nullopt, std::nullopt, places, start, 2, 5);
  if (place > 0) MYPLACE = place;
  // Leaving the place menu keeps the old place, and if that is 10 the purpose is still asked for.
  // A purpose can thus be changed without choosing the place again.
  if (MYPLACE == 10) {
    std::vector<fw::MenuItem> purposes;
    int pstart = 1;
    const int current = int(plat::parseNumber(MYPURPOSE));
    for (size_t i = 0; i < APARPURPOSE.size(); ++i) {
      const auto& it = APARPURPOSE[i].items();
      const int n = int(it[1].number());
      // The COVID purpose is not chosen on this screen.
      purposes.push_back(fw::MenuItem::value(it[0].text(), n, n != kCovidPurpose));
      if (n == current) pstart = int(i) + 1;
    }
    const int p = fw::PMENU(std::nullopt, std::nullopt, purposes, pstart, 2, 5);
    // Padded to two characters, as the keys of `PAR` and `PURP` expect: 5 becomes "5 ".
    if (p > 0) MYPURPOSE = plat::padr(std::to_string(p), 2);
  }
  // Callers rebuild their title and go to the first row only on true, so repeating the current
  // choice leaves the table where it was.
  return MYPLACE != oldPlace || MYPURPOSE != oldPurpose;
}

void openRegisterScreen() {
  db::WorkArea& lpu = ws().at("LPU");
  // The screen lives on the stack of this call. The former pointer is kept in `outer` and put back
  // at the end, and `sayTop` already needs the new one for the first line.
  Screen screen;
  screen.mo = int(lpu.get("NPP").number());
  screen.moName = lpu.get("NAME").text();
  Screen* outer = gScreen;
  gScreen = &screen;
  const auto lpuPos = lpu.position();
  // Gives both keys a real insurer when the table was left past its last row.
  if (db::WorkArea* s = ws().find("SMO"); s && s->eof()) s->goTop();
  // 1. Row 0: insurer, month and year.
  fw::WindowRecord top;
  top.palette = 2;
  top.height = 1;
  top.width = fw::PNCOLS;
  top.top = 0;
  top.left = 0;
  screen.topWindow = fw::XPWOPEN(top);
  const bool topOpen = screen.topWindow >= 0;
  // The line takes 47 columns: insurer 30, a blank, month 9, year 4 and three characters of text.
  // The month therefore starts 31 columns further, at `PNCOLS - 16`, where the month change writes
  // it again.
  sayTop(fw::PNCOLS - 47, plat::padl(insurerName(), 30) + " " +
                              plat::padr(monthName(NSETMONTH), 9) + CFILEYEAR + S("г. "_cp));
  {
    // 2-4. The place, then the table of the place.
    fw::HelpContext help(Value("Step4"));
    const auto status = fw::PSTAT();
    placeStatus();
    // The result is not needed here: if the menu is left, the table of the place already set
    // opens.
    CHOICEPLACE();
    // Must be set before the first run, because `runTable` and the F4 key take the other table as
    // nested by this number.
    screen.ntab = MYPLACE != 10 ? 1 : 2;
    try {
      runTable(screen.ntab == 1);
    } catch (...) {
      // The local `screen` is about to disappear, so the global pointer must leave it before the
      // exception goes on.
      gScreen = outer;
      throw;
    }
    // 5. Both tables released.
    if (screen.par) fw::XPTKILL(screen.par);
    if (screen.ved) fw::XPTKILL(screen.ved);
    fw::PRESTSTAT(status);
  }
  if (topOpen) fw::XPWCLOSE();
  gScreen = outer;
  // The browse of MOs that called this screen finds its row again, whatever the tables and reports
  // did to `LPU`.
  lpu.restore(lpuPos);
}

// Editing keys of the visit table. F4 may start the paraclinic table inside this one or, when this
// one is nested, return to it; the other function keys change a part of the key and go to the new
// first row.
void EDITVED(int key, fw::TableRecord& t) {
  if (ignoredKey(key, t)) return;
  switch (key) {
    case con::K_F4: {
      placeStatus();
      if (CHOICEPLACE()) {
        if (MYPLACE == 10) {
          if (gScreen->ntab == 1) {
            // The call returns when the nested table is left. After Esc this table closes too,
            // with command 2 passing the exit on; after F4 back to a place of visits it carries on
            // below with the new key.
            if (leftByEsc(runTable(false))) {
              t.exit = true;
              t.lastCommand = 2;
            }
          } else {
            // The paraclinic table is already waiting underneath, so this one ends quietly and
            // that one shows the new purpose.
            leaveQuietly(t);
          }
          if (t.exit) return;
        }
        // The nested table had its own window and moved `PLAC` for its needs, so window, place row
        // and title are all set again.
        fw::PWSELECT(t.window);
        seekPlace();
        setTitle(t, titleFor("VED", vedKey(), "PLAC"));
        newFirstRow(true);
      }
      // `placeStatus` replaced the key bar, so it is put back even when the choice changed
      // nothing.
      fw::PSTAT(kKeyBar);
      return;
    }
    case con::K_F5:
      if (chooseMonth()) {
        setTitle(t, titleFor("VED", vedKey(), "PLAC"));
        writeMonth(fw::PNCOLS - 16);
        newFirstRow(true);
      }
      return;
    case con::K_F6:
      if (chooseInsurer()) {
        writeInsurer(fw::PNCOLS - 47);
        newFirstRow(true);
      }
      // The insurer browse works on `SMO`; the register is selected again whether or not an
      // insurer was chosen.
      ws().select("VED");
      return;
    case con::K_F7:
      receive(true);
      newFirstRow(true);
      return;
    case con::K_F8: {
      // The report moves the place over the places it reports on; the screen stays on its own.
      db::WorkArea& v = ws().at("VED");
      const auto row = v.position();
      const int place = MYPLACE;
      SVODLPU();
      // The place is restored before `seekPlace`, which reads it, and the row last, once the
      // register is selected.
      MYPLACE = place;
      seekPlace();
      ws().select("VED");
      v.restore(row);
      return;
    }
    default:
      fw::PTAPPLYKEY(key);
  }
}

// The mirror of `EDITVED`: here a place other than 10 leads to the visit table, and a change
// between purposes stays in this table.
void EDITPAR(int key, fw::TableRecord& t) {
  if (ignoredKey(key, t)) return;
  switch (key) {
    case con::K_F4: {
      placeStatus();
      if (CHOICEPLACE()) {
        if (MYPLACE != 10) {
          if (gScreen->ntab == 1) {
            // With `ntab` 1 the visit table is underneath, so leaving quietly is enough to show
            // it; otherwise the visit table is run nested and its Esc closes this one as well.
            leaveQuietly(t);
          } else if (leftByEsc(runTable(true))) {
            t.exit = true;
            t.lastCommand = 2;
          }
          if (t.exit) return;
        }
        fw::PWSELECT(t.window);
        seekPlace();
        seekPurpose();
        setTitle(t, titleFor("PAR", parKey(), "PURP"));
        newFirstRow(false);
      }
      fw::PSTAT(kKeyBar);
      return;
    }
    case con::K_F5:
      if (chooseMonth()) {
        setTitle(t, titleFor("PAR", parKey(), "PURP"));
        writeMonth(64);
        newFirstRow(false);
      }
      return;
    case con::K_F6:
      if (chooseInsurer()) {
        writeInsurer(33);
        newFirstRow(false);
      }
      ws().select("PAR");
      return;
    case con::K_F7: {
      // The purpose is part of this table's key, so it is kept over the receive and the rows shown
      // afterwards belong to the same purpose.
      const std::string purpose = MYPURPOSE;
      receive(false);
      MYPURPOSE = purpose;
      seekPurpose();
      newFirstRow(false);
      return;
    }
    case con::K_F8: {
      db::WorkArea& p = ws().at("PAR");
      const auto row = p.position();
      const int place = MYPLACE;
      // Place, purpose and row are kept over the report; both reference tables are then sought
      // again so that the title finds the right comments.
      const std::string purpose = MYPURPOSE;
      SVODLPU();
      MYPLACE = place;
      MYPURPOSE = purpose;
      seekPlace();
      seekPurpose();
      ws().select("PAR");
      p.restore(row);
      return;
    }
    default:
      fw::PTAPPLYKEY(key);
  }
}

// Builds the footer texts for the current visit row. Element 0 stays empty so that an index equals
// its footer cell, and cells 1 to 8 stand under the eight columns.
std::vector<std::string> visitFooter() {
  std::vector<std::string> cell(9);
  db::WorkArea& v = ws().at("VED");
  // The first column shows 26 characters of the name, and the footer continues from the 27th.
  std::string c1 = plat::alltrim(plat::substr(text("DOC", "NAME"), 27));
  const int typeR = int(field("VED", "TYPE_R")), longR = int(field("VED", "LONG_R"));
  if (typeR == 1) c1 += S(",д/реан"_cp);
  if (typeR > 1) c1 += S(",в+д/реан"_cp);
  // `LONG_R` counts from 1, so 1 takes the first text of the list; 0 and numbers past its end add
  // nothing.
  if (longR > 0 && longR <= int(ALONG_R.size())) c1 += "," + ALONG_R[size_t(longR - 1)];
  const plat::Date lech = v.get("DATE_LECH").date();
  if (!lech.empty()) {
    if (!c1.empty()) c1 += ",";
    c1 += S("Леч:"_cp) + plat::left(monthName(lech.month()), 3) + "." + std::to_string(lech.year());
  }
  cell[1] = plat::padr(c1, 28);
  const plat::Date tar = v.get("DATE_TAR").date();
  cell[6] = tar.empty() ? plat::space(10) : tar.dtoc();
  const double summa = field("VED", "SUMMA") + field("VED", "SUMMA1");
  const double beds = field("VED", "BED_STAT") + field("VED", "BED_STAT1");
  // Bed-days without a sum take over cells 2 to 7, including the tariff date just put into cell 6.
  // With `BED_STAT` 12 and `BED_STAT1` 3, cell 5 shows 12 and cell 6 shows 3.
  if (summa == 0 && beds != 0) {
    cell[2] = " ";
    cell[3] = "   ";
    cell[4] = S("К/д стат"_cp);
    cell[5] = str(field("VED", "BED_STAT"), 5);
    cell[6] = str(field("VED", "BED_STAT1"), 10);
    cell[7] = plat::space(10);
    return cell;
  }
  // Cells 2 to 4 serve either the `BED_CARE` days with their sum or, without such days, `PENS` in
  // cell 2 alone.
  if (field("VED", "BED_CARE") != 0) {
    cell[2] = S("У"_cp);
    cell[3] = str(field("VED", "BED_CARE"), 3);
    cell[4] = num(field("VED", "SUMMA_CARE"), 8, 2);
  } else {
    cell[2] = text("VED", "PENS");
  }
  // The second set of figures stands under the visit, sum and UET columns; without second visits
  // these cells stay empty.
  if (field("VED", "VISIT1") != 0) {
    cell[5] = str(field("VED", "VISIT1"), 5);
    cell[7] = num(field("VED", "SUMMA1"), 10, 2);
    cell[8] = amount(field("VED", "UET_ALL1"), 10, 2, true).text();
  }
  return cell;
}

void MYEVVED(int event, fw::TableRecord& t) {
  const bool rests = event == fw::EV_STABLE || event == fw::EV_TOP || event == fw::EV_BOTTOM;
  if (!rests || !gScreen) {
    fw::PTEVENT_DEFAULT(event, t);
    return;
  }
  seekPlace();
  // Done before the test for an empty table, so a key without rows still gets its title, with the
  // level of the MO.
  setTitle(t, titleFor("VED", vedKey(), "PLAC"));
  if (t.empty || ws().at("VED").eof()) return;
  const std::vector<std::string> cell = visitFooter();
  // Empty texts are sent as well, so that every cell is set for the row the bar has reached.
  for (int i = 1; i <= 8; ++i) fw::PTFOOT(cell[size_t(i)], i);
}

void MYEVPAR(int event, fw::TableRecord& t) {
  const bool rests = event == fw::EV_STABLE || event == fw::EV_TOP || event == fw::EV_BOTTOM;
  // An empty table goes to the default handling, since the texts below are read from the current
  // row.
  if (!rests || !gScreen || t.empty || ws().at("PAR").eof()) {
    fw::PTEVENT_DEFAULT(event, t);
    return;
  }
  const std::string name = workingYear() >= 2020 ? text("DOC", "NAME") : SEEKRSRCH();
  // The name column holds 33 characters and the footer takes the next 33: of a 40-character name
  // the last 7 appear here, then a semicolon and the city.
  std::string c1 = plat::substr(plat::rtrim(name), 34, 33);
  if (!c1.empty()) c1 += ";";
  c1 += SEEKCITY1(text("PAR", "CODCITY")).name;
  fw::PTFOOT(c1, 1);
  fw::PTFOOT(text("PAR", "PENS"), 2);
  const plat::Date tar = ws().at("PAR").get("DATE_TAR").date();
  fw::PTFOOT(tar.empty() ? plat::space(10) : tar.dtoc(), 5);
  // A second sum decides for all three cells: visits in 4, sum in 6 and UET in 7 are filled
  // together or emptied together, each under its own column.
  const bool twins = field("PAR", "SUMMA1") != 0;
  fw::PTFOOT(twins ? str(field("PAR", "VISIT1"), 5) : std::string(), 4);
  fw::PTFOOT(twins ? num(field("PAR", "SUMMA1"), 10, 2) : std::string(), 6);
  fw::PTFOOT(twins ? amount(field("PAR", "UET_ALL1"), 10, 2, true).text() : std::string(), 7);
}

// Gives the research name for the current `PAR` row; the lookup itself is done by the form that
// takes the code and the condition.
std::string SEEKRSRCH() {
  const std::string id = text("PAR", "RSRCH_ID");
  const std::string month = CFILEYEAR + plat::strtran(str(NSETMONTH, 2), " ", "0");
  // Purpose 18 before March 2010 is named by research and speciality together: "201002" takes this
  // branch, "201003" does not. The zero put in for the blank keeps the text comparison in calendar
  // order.
  if (plat::alltrim(text("PAR", "PURPOSE")) == "18" && month < "201003") {
    std::string name = plat::alltrim(SEEKRSRCH(id, 0));
    std::string speciality;
    if (db::WorkArea* d = ws().find("DOC"); d && d->orderCount() >= 1) {
      // Before 2020 `PAR` has no relation to `DOC`, so the speciality is sought by its number,
      // with the position of `DOC` kept. If it is not found, the brackets follow the slash with no
      // speciality between.
      db::PositionGuard keep(*d);
      d->setOrder(1);
      if (d->seekKey(str(field("PAR", "NPPDOCTOR"), 4)))
        speciality = plat::left(plat::alltrim(d->get("NAME").text()), 31);
    }
    return name + "/ " + speciality + "(" + (field("PAR", "TYPED") == 1 ? S("д"_cp) : S("в"_cp)) +
           ")";
  }
  return SEEKRSRCH(id, int(field("PAR", "COND_ID")));
}

}  // namespace su
