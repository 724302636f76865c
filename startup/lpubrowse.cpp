// startup/lpubrowse.cpp: the territory, district and MO browses, their keys by working year, the
// search of an MO by code, and the level texts and editor of an MO.
#include "startup/lpubrowse.hpp"

#include <set>
#include <vector>

#include "framework/desktop.hpp"
#include "framework/form.hpp"
#include "framework/help.hpp"
#include "framework/menu.hpp"
#include "framework/msgbox.hpp"
#include "framework/services.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/access.hpp"
#include "startup/editors.hpp"
#include "startup/globals.hpp"
#include "startup/yearutil.hpp"
#include "startup/insurers.hpp"
#include "startup/regscreen.hpp"
#include "startup/standins.hpp"

namespace su {

using namespace plat::text::literals;
namespace con = plat::con;
namespace db = plat::db;
using namespace yearutil;
using plat::Value;

namespace {


// The browses, menus and searches here share this one work area, so a helper that moves it must
// put the order and record back, or the running browse continues from the wrong row.
db::WorkArea& lpu() { return workspace().at("LPU"); }
int code(const db::WorkArea& a) { return int(a.get("NPP").number()); }
int parentOf(const db::WorkArea& a) { return int(a.get("NPPPREV").number()); }
std::string trimmedName(const db::WorkArea& a) { return plat::alltrim(a.get("NAME").text()); }

// What a running browse of `LPU` is: its kind and the parent code of its rows.
enum class Kind { Territory, District, Mo };
// The state of one running browse, kept in a local variable of the function that opens it. A
// parent of 0 stands for the top territories; the search holds the letters typed so far.
struct Context {
  Kind kind;
  int parent;
  fw::IncrementalSearch search;
};
// A stack, because Enter in one browse opens another inside it: the last entry is the innermost
// browse, the one receiving keys. The entries point to locals of the browse functions and own
// nothing.
std::vector<Context*> gContexts;
// Needs a running browse: back() of an empty stack is undefined. The key handlers rely on being
// called from inside `runLpu`; the event handlers test for an empty stack first.
Context& context() { return *gContexts.back(); }

// Ties the stack entry to a block, so the outer browse becomes current again on whatever path the
// inner one ends, an exception included.
struct ContextScope {
  explicit ContextScope(Context& c) { gContexts.push_back(&c); }
  ~ContextScope() { gContexts.pop_back(); }
};

// The letter search of the browses: parent code in 4 + the typed text.
void setUpSearch(Context& c) {
  c.search.maxLen = 5;
  const int parent = c.parent;
  // Order 2 keys begin with the parent code in 4, then the name, so the prefix keeps a search
  // among the rows of the same parent: parent 27 and the letters "AB" give "  27AB". The parent is
  // captured by value.
  c.search.keyOf = [parent](const std::string& text) { return str(parent, 4) + text; };
}

// The row of `code` on order 1, the area standing on it when true (order changed).
bool seekCode(db::WorkArea& a, int code) {
  // Leaves the area on order 1 even when the seek fails; the callers therefore hold a
  // `PositionGuard` around it.
  a.setOrder(1);
  return a.seekKey(str(code, 4));
}

// Whether some row has `code` as its parent (order 2).
bool hasChildren(db::WorkArea& a, int code) {
  a.setOrder(2);
  return a.seekKey(str(code, 4));
}

// The window row just below the current browse row (the nested browses open there).
int rowBelowCurrent(fw::TableRecord& t) {
  // Adds up the window top, one line, the heading, one more line and the row position: top 2,
  // heading height 1 and position 3 give 2+1+1+1+3 = 8.
  const con::Rect r = con::console().windows().rect(t.window);
  return r.top + 1 + t.headingHeight + 1 + fw::PTROWPOS();
}

// A report key: the dialog, then the row where it started.
void report(int dialog) {
  db::PositionGuard keep(lpu());
  reportDialog(dialog);
}

// Goes to the `LPU` row of `code` keeping order 2 (when it is found).
void gotoCode(int code) {
  db::WorkArea& a = lpu();
  // The seek needs order 1, so it runs under a guard and just the record number is carried out.
  // The move comes after the guard has ended, since the guard would undo it; 0 means not found and
  // leaves the area where it was.
  uint32_t rec = 0;
  {
    db::PositionGuard keep(a);
    if (seekCode(a, code)) rec = uint32_t(a.recNo());
  }
  if (rec) a.goTo(rec);
}

// The F5 menu of the territory and district browses: average visit costs.
void averageCostMenu() {
  std::vector<fw::MenuItem> items = {
      fw::MenuItem::value(S("~1.Средняя стоимость 1-го посещения по территориям"_cp), 1, true,
                          Value(301)),
      fw::MenuItem::value(
          S("~2.Средняя стоимость 1-го посещения по выбранной врач.специальности"_cp), 2, true,
          Value(302))};
  // A choice above 0 is itself the number of the report dialog; leaving the menu without one opens
  // nothing.
  const int choice = fw::PMENU(std::nullopt, std::nullopt, items, 1, 2, 5);
  if (choice > 0) report(choice);
}

// The F6 menu of the MO browse: certificates of payment.
void certificatesMenu() {
  // The working year decides which items are available: all four up to 2011, the third and fourth
  // in 2012, the third alone from 2013. The starting item follows this, 1 before 2012 and 3
  // afterwards, so the menu opens on an available line.
  const int y = workingYear();
  std::vector<fw::MenuItem> items = {
      fw::MenuItem::value(S("~1.Расчет по методике по ЛПУ(тер-рии) "_cp), 8, y < 2012),
      fw::MenuItem::value(S("~2.Справка об оплате мед.услуг        "_cp), 9, y < 2012),
      fw::MenuItem::value(S("~3.Сводная справка об оплате мед.услуг"_cp), 10, true),
      fw::MenuItem::value(S("~4.Справка об оплате стоматологии"_cp), 11, y < 2013)};
  const int choice = fw::PMENU(std::nullopt, std::nullopt, items, y < 2012 ? 1 : 3, 2, 5);
  if (choice > 0) report(choice);
}

// Search by code from a browse: runs the rules and opens what they name.
void findFromBrowse(Kind kind, int parent) {
  const std::string typed = askMoCode();
  if (typed.empty()) return;
  // The rules only compute where to go and restore `LPU`; the moves and the nested browse follow
  // below. A message means refusal, and the current row stays.
  const MoByCode r = findMoByCode(typed, kind == Kind::Territory ? 0 : parent, kind == Kind::Mo);
  if (!r.message.empty()) {
    fw::PMSG(r.message);
    return;
  }
  db::WorkArea& a = lpu();
  if (kind == Kind::Mo) {
    // The browse moves to the MO.
    uint32_t rec = 0;
    {
      // The code has passed the rules, so the MO belongs to this browse's parent. As in
      // `gotoCode`, the record number is taken under the guard and used after it.
      db::PositionGuard keep(a);
      if (seekCode(a, int(plat::parseNumber(typed)))) rec = uint32_t(a.recNo());
    }
    if (rec) a.goTo(rec);
    return;
  }
  // `openLpuRow` sets the region itself just for a row without a parent. When a district is opened
  // directly, the region has to be set here first, and the caller's value is put back after the
  // nested browse.
  const int saveRegion = NREGION;
  if (kind == Kind::Territory && r.returnTo != r.open) {
    // A district's MO: the settings of its top territory, as when the user walks down to it.
    NREGION = r.returnTo;
    LEXTMAIN = workingYear() < 2021 && NREGION == 27;
    LRAION = true;
  }
  {
    db::PositionGuard keep(a);
    gotoCode(r.open);
    // The name places the cursor of the MO browse on the MO that was searched for, not on the
    // first of the list.
    openLpuRow(r.startName);
  }
  NREGION = saveRegion;
  if (r.returnTo) {
    // Back to the remembered row when it belongs to this browse.
    db::PositionGuard probe(a);
    // A found MO may lie under a parent that this browse does not list. The cursor moves to the
    // remembered row if that row's parent is the one browsed, and otherwise stays.
    bool inScope = false;
    if (seekCode(a, r.returnTo)) inScope = parentOf(a) == (kind == Kind::Territory ? 0 : parent);
    // Puts order 2 back before `gotoCode`, which keeps whatever order it finds.
    probe.restore();
    if (inScope) gotoCode(r.returnTo);
  }
}

// The key bar and window of a browse of children.
fw::TableSpec lpuSpec(Context& c, const std::string& title, int height, const std::string& bar) {
  fw::TableSpec spec;
  spec.alias = "LPU";
  const int parent = c.parent;
  // The scope key and the while condition work together: order 2 groups rows by parent, so the
  // browse starts at the parent's first key and ends at the first row with another parent. Both
  // lambdas hold their own copy of the parent.
  spec.scopeKey = [parent] { return Value(str(parent, 4)); };
  spec.whileCond = [parent](db::WorkArea& a) { return parentOf(a) == parent; };
  spec.readOnly = [] { return true; };
  spec.window.height = height;
  spec.window.title = title;
  spec.window.frame = true;
  spec.window.shadow = true;
  spec.status = bar;
  return spec;
}

// Runs a browse spec on `LPU` order 2 and restores `LPU`'s order 2 afterwards.
void runLpu(fw::TableSpec spec, Context& c) {
  // The context must be on the stack before the browse runs, as its key and event handlers read
  // it, and it stays there until the browse has been destroyed.
  ContextScope scope(c);
  setUpSearch(c);
  // The scope key is a prefix of order 2 keys, so this order has to be active before the browse is
  // created.
  lpu().setOrder(2);
  auto t = fw::XPTNEW(std::move(spec));
  fw::XPTRUN(t, false, true);
  fw::XPTKILL(t);
}

// Events common to the browses: two seconds without a key clear the search text.
void commonEvent(int event, fw::TableRecord& t) {
  // After a pause the next letter starts a new search instead of extending the old text.
  if (event == fw::EV_IDLE && !gContexts.empty()) context().search.clear();
  fw::PTEVENT_DEFAULT(event, t);
}

}  // namespace

// ---- key bars ---------------------------------------------------------------------------------

std::string territoryKeyBar(int y) {
  // Tested from the newest year down, so the first match wins: 2012 falls to the third line. The
  // F7 text changes at 2013, the same boundary at which `SELLPU` switches that key from
  // coefficients to the MO search.
  if (y > 2016) return S("3Договор 4Финанс 5СрСт-ть 7ПоискМО 8Свод 9Итоги"_cp);
  if (y >= 2013) return S("2КоэфТар 3Договор 4Финанс 5СрСт-ть 7ПоискМО 8Свод 9Итоги"_cp);
  if (y >= 2010) return S("2КоэфТар 3Договор 4Финанс 5СрСт-ть 7КоэфТер 8Свод 9Итоги"_cp);
  return S("2КоэфТар 3Договор 4ЛПУ 5СрСт-ть 7КоэфТер 8Свод 9Итоги"_cp);
}

// F3 is listed up to 2009, in step with `SELLPU`, which from 2010 ignores that key on a row that
// has a parent.
std::string districtKeyBar(int y) {
  if (y > 2012) return S("5СрСт-ть 7ПоискМО 8Свод 9Итоги"_cp);
  if (y >= 2010) return S("5СрСт-ть 8Свод 9Итоги"_cp);
  return S("3Договор 5СрСт-ть 8Свод 9Итоги"_cp);
}

// F4 changes meaning with the year, as in `VEDLPU`: contracts before 2010, nothing in 2010, the
// modernisation menu in 2011 and 2012, nothing later. A change of years there needs the same
// change here.
std::string moKeyBar(int y) {
  if (y > 2016) return S("5План 6Справки 7ПоискМО 8Свод 9Итоги"_cp);
  if (y >= 2013) return S("2КоэфТар 5План 6Справки 7ПоискМО 8Свод 9Итоги"_cp);
  if (y >= 2011) return S("2КоэфТар 4ПланПМ 5План 6Справки 7КоэфТер 8Свод 9Итоги"_cp);
  if (y == 2010) return S("2КоэфТар 5План 6Справки 7КоэфТер 8Свод 9Итоги"_cp);
  return S("2КоэфТар 3Договор 4Финанс 5План 6Справки 7КоэфТер 8Свод 9Итоги"_cp);
}

// ---- the browses --------------------------------------------------------------------------------

void territoryBrowse() {
  Context c{Kind::Territory, 0, {}};
  fw::TableSpec spec = lpuSpec(c, S("Города и районы области - "_cp) + CFILEYEAR + S("год"_cp),
                               22, territoryKeyBar(workingYear()));
  spec.columns = {fw::BrowseColumn::field("NAME", 35, S("Наименование"_cp))};
  spec.window.mode = 5;
  spec.keyHandler = SELLPU;
  spec.event = commonEvent;
  // Parent 0 sorts first in order 2, so the top of the table is the first territory.
  lpu().setOrder(2);
  lpu().goTop();
  runLpu(std::move(spec), c);
}

// Lists the rows under one territory with the same key handler as the territory browse; `SELLPU`
// tells the two apart by the parent of the current row.
void districtBrowse(int parent, const std::string& title) {
  Context c{Kind::District, parent, {}};
  fw::TableSpec spec = lpuSpec(c, title, 20, districtKeyBar(workingYear()));
  spec.columns = {fw::BrowseColumn::field("NAME", 35, S("          Наименование"_cp))};
  // Opened from another browse, the window starts below the row it belongs to; with no browse
  // running the top keeps its default.
  if (fw::ATABELEM) spec.window.top = rowBelowCurrent(*fw::ATABELEM);
  spec.keyHandler = SELLPU;
  spec.event = commonEvent;
  runLpu(std::move(spec), c);
}

// `startName` is the upper-case name, as `findMoByCode` returns it, because it is sought as part
// of an order 2 key. An empty one opens the list on the first MO.
void moBrowse(int parent, const std::string& title, const std::string& startName) {
  Context c{Kind::Mo, parent, {}};
  fw::TableSpec spec = lpuSpec(c, title, 20, moKeyBar(workingYear()));
  fw::BrowseColumn npp = fw::BrowseColumn::field("NPP", 4, S("Код"_cp));
  npp.editable = [] { return false; };
  fw::BrowseColumn level;
  // The shown level is computed from the current row of `LPU`, not read as a plain field, so this
  // column needs an editor of its own.
  level.get = [](db::WorkArea&) { return Value(SAYCAT("LPU")); };
  level.width = 4;
  level.heading = S("Ур."_cp);
  level.editor = [](int, int, int, const Value& v) {
    // `EDITCAT` locks and writes the record itself. The value handed in is returned unchanged, and
    // its result is not needed here.
    EDITCAT();
    return v;
  };
  fw::BrowseColumn fomc;
  fomc.get = [](db::WorkArea& a) {
    return Value(a.get("FOMC").logical() ? S("ОМС"_cp) : std::string());
  };
  fomc.width = 4;
  fomc.heading = S("ОМС"_cp);
  spec.columns = {fw::BrowseColumn::field("NAME", 50, S("          Наименование"_cp)), npp, level,
                  fomc};
  if (fw::ATABELEM) spec.window.top = rowBelowCurrent(*fw::ATABELEM);
  spec.keyHandler = VEDLPU;
  spec.event = MYEVSELLPU;
  db::WorkArea& a = lpu();
  a.setOrder(2);
  // Tries parent plus name first; when no such key exists, falls back to the parent alone, which
  // is its first MO.
  if (!a.seekKey(str(parent, 4) + startName)) a.seekKey(str(parent, 4));
  runLpu(std::move(spec), c);
}

// Tells whether the current row needs a district browse, by following the first child downwards;
// the other children are not looked at, so a territory is taken to be built evenly.
bool ISRECURS() {
  db::WorkArea& a = lpu();
  db::PositionGuard keep(a);
  a.setOrder(2);
  int levels = 0;
  std::set<int> seen;
  // With 27 above 101 above 1015, the seeks for 27 and 101 hit and the one for 1015 misses: 2
  // levels, hence true. A territory directly above its MOs gives 1 and false; a row without
  // children gives 0 and also true. The set of seen codes ends a parent loop.
  for (int c = code(a); seen.insert(c).second && a.seekKey(str(c, 4)); c = code(a)) ++levels;
  return levels != 1;
}

// Opens the next level under the current row and returns to that row afterwards. Used by Enter and
// by the search by code, which passes the name to start on.
void openLpuRow(const std::string& startName) {
  db::WorkArea& a = lpu();
  const int saveRegion = NREGION;
  // Record, code and title are read first, because the nested browse moves this same area.
  const uint32_t row = uint32_t(a.recNo());
  const int rowCode = code(a);
  const std::string title = trimmedName(a);
  // Just a top territory sets the region and its flags. A district's row keeps those set when its
  // territory was opened, so the MOs below it still count under that territory.
  if (parentOf(a) == 0) {
    NREGION = rowCode;
    // Holds for region 27 with a working year up to 2020; from 2021 it is false for every region.
    LEXTMAIN = workingYear() < 2021 && NREGION == 27;
    LRAION = false;
  }
  if (ISRECURS()) {
    LRAION = true;
    districtBrowse(rowCode, title);
  } else {
    moBrowse(rowCode, title, startName);
  }
  NREGION = saveRegion;
  // The nested browse may leave another order and record, and the outer browse expects order 2 and
  // its own row.
  a.setOrder(2);
  a.goTo(row);
}

// ---- keys -----------------------------------------------------------------------------------------

namespace {

// What every browse of `LPU` does before its own keys: the start key, an empty browse (only Esc
// and F10), the letter search. True when the key was taken.
bool handledFirst(int key, fw::TableRecord& t, Context& c) {
  if (key == fw::K_BROWSE_START) return true;
  // An empty browse has no current row, so the keys that read one must not reach the handlers.
  if (t.empty) {
    if (key == con::K_ESC || key == con::K_F10) fw::PTAPPLYKEY(key);
    return true;
  }
  return c.search.handle(key);
}

// The report keys of every browse: F8, Ctrl+F8 and F9 open report dialogs 6, 12 and 4.
bool reportKey(int key) {
  switch (key) {
    case con::K_F8: report(6); return true;
    case con::K_CTRL_F8: report(12); return true;
    case con::K_F9: report(4); return true;
    default: return false;
  }
}

}  // namespace

// Keys of the territory and district browses. Letters go to the search first, and what no case
// takes falls through to the report keys and then to the browse's standard keys.
void SELLPU(int key, fw::TableRecord& t) {
  Context& c = context();
  if (handledFirst(key, t, c)) return;
  db::WorkArea& a = lpu();
  const int y = workingYear();
  const bool territoryRow = parentOf(a) == 0;
  switch (key) {
    case con::K_F2:
      VIEWKOEFTAR(0, S("Все ЛПУ (кроме исключений)"_cp));
      return;
    case con::K_F3:
      // On a district row this works up to 2009; from 2010 a top territory is required.
      if (territoryRow || y < 2010) report(7);
      return;
    case con::K_F4:
      if (y >= 2010 && territoryRow) showContracts(0);
      return;
    case con::K_F5:
      averageCostMenu();
      return;
    case con::K_F7:
      if (y <= 2012) {
        // The guard brings the browse back to its row after the coefficient screen. The last
        // argument is 0 here and 1 in the MO browse.
        db::PositionGuard keep(a);
        VIEWKOEF(code(a), y, trimmedName(a), 0);
      } else {
        findFromBrowse(c.kind, c.parent);
      }
      return;
    case con::K_ENTER:
      openLpuRow();
      return;
    default:
      if (!reportKey(key)) fw::PTAPPLYKEY(key);
  }
}

// Keys of the MO browse, which stands on single MOs: its screens get the code of the current row
// where `SELLPU` passes 0 for F2 and F4.
void VEDLPU(int key, fw::TableRecord& t) {
  Context& c = context();
  if (handledFirst(key, t, c)) return;
  db::WorkArea& a = lpu();
  const int y = workingYear();
  switch (key) {
    case con::K_F2:
      if (y <= 2016) {
        db::PositionGuard keep(a);
        VIEWKOEFTAR(code(a), trimmedName(a));
      }
      return;
    case con::K_F3:
      if (y < 2010) report(7);
      return;
    case con::K_F4:
      if (y < 2010) {
        // An MO without the flag gets it here before its contracts can open. The right to edit,
        // the question and the record lock come in that order, and a refusal at any of them
        // returns with nothing written.
        if (!a.get("FOMC").logical()) {
          // Setting the financing flag changes reference data: only with the right to edit LPU.
          if (!FEDIT("LPU")) {
            fw::refusalSound();
            return;
          }
          if (fw::PMSG(S("|Запрос|ЛПУ финансируется ФОМС ?"_cp), S("~Да|~Нет"_cp), 1, 2) != 1)
            return;
          if (!MYLOCK("LPU", "r")) return;
          a.put("FOMC", Value(true));
          // Committed before the unlock, so another workstation that gets the lock next finds the
          // flag already written.
          a.commit();
          a.unlock();
        }
        // Reached with the flag already set or just written; it is read from the row again.
        if (a.get("FOMC").logical()) showContracts(code(a));
      } else if (y == 2011 || y == 2012) {
        modernisationMenu();
      }
      return;
    case con::K_F5: {
      db::PositionGuard keep(a);
      planMenu();
      return;
    }
    case con::K_F6:
      certificatesMenu();
      return;
    case con::K_F7:
      if (y <= 2012) {
        db::PositionGuard keep(a);
        VIEWKOEF(code(a), y, trimmedName(a), 1);
      } else {
        findFromBrowse(Kind::Mo, c.parent);
      }
      return;
    case con::K_ENTER:
      // The register screen does not open for an MO without a level; the user has to set one in
      // the level column first.
      if (a.get("CATEGORY").empty()) {
        fw::refusalSound();
        fw::PMSG(S("Сообщение|Установите категорию ЛПУ !"_cp));
        return;
      }
      {
        // The register screen may move `LPU`, so order 2 and the record are put back for the
        // browse.
        const uint32_t row = uint32_t(a.recNo());
        openRegisterScreen();
        a.setOrder(2);
        a.goTo(row);
      }
      return;
    default:
      if (!reportKey(key)) fw::PTAPPLYKEY(key);
  }
}

void MYEVSELLPU(int event, fw::TableRecord& t) {
  if (event == fw::EV_IDLE && !gContexts.empty()) context().search.clear();
  // The name column shows 50 characters, so when the cursor rests the footer shows characters 51
  // to 100. Padding to 50 wipes a longer text from the row before. While search letters are
  // pending, the default event handling runs instead.
  const bool rests = event == fw::EV_STABLE || event == fw::EV_TOP || event == fw::EV_BOTTOM;
  if (rests && !t.empty && (gContexts.empty() || context().search.text.empty())) {
    fw::PTFOOT(plat::padr(plat::substr(lpu().get("NAME").text(), 51, 50), 50), 1);
    return;
  }
  fw::PTEVENT_DEFAULT(event, t);
}

// ---- find an MO by code ----------------------------------------------------------------------------

MoByCode findMoByCode(const std::string& typed, int parent, bool moBrowse) {
  MoByCode r;
  const std::string shown = plat::alltrim(typed);
  const int mo = int(plat::parseNumber(shown));
  db::WorkArea& a = lpu();
  db::PositionGuard keep(a);
  // A code that is some row's parent is a territory or district, not an MO, so this test comes
  // before the plain look-up. It also catches 0, the parent of the top territories.
  if (hasChildren(a, mo)) {
    const std::string name = seekCode(a, mo) ? trimmedName(a) : std::string();
    r.message = S("Сообщение|'"_cp) + shown + S("' является кодом территории '"_cp) + name + "'";
    return r;
  }
  if (!seekCode(a, mo)) {
    r.message = S("Сообщение|Код '"_cp) + shown + S("' не найден в справочнике Lpu.dbf"_cp);
    return r;
  }
  // Read now, because the next seek moves the area to the parent.
  r.startName = plat::text::upper(a.get("NAME").text());
  const int p = parentOf(a);
  std::string pName;
  // Stays -1 when the parent's row is missing, which keeps it apart from 0, a parent that is
  // itself a top territory.
  int pParent = -1;
  if (seekCode(a, p)) {
    pName = trimmedName(a);
    pParent = parentOf(a);
  }
  // Here an empty message is the whole answer: the MO is in the list being browsed, and no other
  // browse has to be opened.
  if (moBrowse) {
    if (p != parent)
      r.message = S("Сообщение|МО с кодом '"_cp) + shown + S("' принадлежит территории '"_cp) +
                  pName + "'";
    return r;
  }
  if (parent == 0) {
    // The territory browse: a district's MO is reached through its top territory.
    r.open = p;
    r.returnTo = p;
    std::set<int> seen{p};
    // Climbs to the top territory. For an MO under district 101 of territory 27, `open` is 101 and
    // `returnTo` becomes 27; for an MO directly under 30 both are 30. The climb ends at parent 0,
    // a missing row or a code already seen.
    for (int up = pParent; up > 0 && seen.insert(up).second && seekCode(a, up);
         up = parentOf(a))
      r.returnTo = up;
    return r;
  }
  // In a district browse an MO directly under a top territory belongs to no district, so there is
  // nothing to open.
  if (pParent == 0) {
    r.message = S("Сообщение|МО с кодом '"_cp) + shown + S("'  принадлежит территории '"_cp) +
                pName + "'";
    return r;
  }
  r.open = p;
  r.returnTo = p;
  return r;
}

std::string askMoCode() {
  // With no key to wait for, the form could not be answered, so the search counts as given up.
  if (fw::noKeyWaits()) return "";
  // The blanks set the length of the entry field and match the three digits of the picture.
  Value codeText(std::string("   "));
  std::vector<fw::FormElement> elements;
  fw::FormElement field;
  field.labelRow = 1;
  field.labelCol = 1;
  field.label = S(" ~Введите код МО "_cp);
  field.data = fw::GetSet::of(codeText);
  field.picture = "999";
  elements.push_back(field);
  fw::FormElement rule;
  rule.labelRow = 3;
  rule.labelCol = 0;
  rule.label = plat::replicate("─"_cp, 30);
  elements.push_back(rule);
  // Becomes true by the button alone, so leaving the form in another way returns "" even if a code
  // was typed.
  bool go = false;
  fw::FormElement button;
  button.labelRow = 4;
  button.labelCol = 8;
  button.label = S("~Продолжить"_cp);
  button.kind = fw::ElementKind::Button;
  button.cargo.action = fw::Action([&go] {
    go = true;
    return Value(401);
  });
  elements.push_back(button);
  fw::WindowRecord w;
  w.height = 7;
  w.width = 30;
  w.title = S("Поиск МО по коду"_cp);
  w.frame = true;
  w.shadow = true;
  w.mode = 5;
  if (fw::XPWOPEN(w) < 0) return "";
  {
    // Closes the window when the block ends, before the result is examined.
    fw::CloseCurrentWindow close;
    fw::XPRUNGET(fw::XPNEWGET(std::move(elements)));
  }
  if (!go) return "";
  return plat::alltrim(codeText.text());
}

// ---- levels ----------------------------------------------------------------------------------------

std::string SAYCAT(const std::string& alias) {
  // A closed table or the end of it gives the unknown mark, so a column can call this without a
  // test of its own.
  db::WorkArea* a = workspace().find(alias);
  if (!a || a->eof()) return S(" ?? ");
  const int level = int(a->get("CATEGORY").number());
  switch (level) {
    case 1: return "  I";
    case 2: return " II";
    case 3: return "III";
    case 4: return " IV";
    default: break;
  }
  if ((level == 5 || level == 6) && plat::text::upper(alias) == "VED") {
    const std::string month = CFILEYEAR + str(NSETMONTH, 2);
    int vedomst = 0;
    if (db::WorkArea* l = workspace().find("LPU")) {
      db::PositionGuard keep(*l);
      if (seekCode(*l, int(a->get("NPPLPU").number()))) vedomst = int(l->get("VEDOMST").number());
    }
    // The months are compared as text, so the blank of a one-digit month must become a zero: year
    // "2015" and month 3 give "2015 3", then "201503". With the blank it would sort before every
    // month written with digits.
    if (vedomst == 3 && !CBEG15K.empty() && plat::strtran(month, " ", "0") >= CBEG15K)
      return level == 5 ? "  I" : " II";
  }
  return S(" ?? ");
}

// Unlike `SAYCAT`, needs no table and does not pad; a level outside 1 to 6 gives "".
std::string SAYCAT2(int level) {
  static const char* roman[] = {"I", "II", "III", "IV", "V", "VI"};
  return level >= 1 && level <= 6 ? roman[level - 1] : "";
}

bool EDITCAT() {
  db::WorkArea& a = lpu();
  if (a.eof()) return false;
  if (!FEDIT("LPU")) {
    fw::refusalSound();
    return false;
  }
  std::vector<fw::MenuItem> items;
  const char* texts[] = {"  I", " II", "III", " IV"};
  for (int i = 0; i < 4; ++i) items.push_back(fw::MenuItem::value(texts[i], i + 1));
  const int current = int(a.get("CATEGORY").number());
  // The menu opens on the present level, or on the first item when that is empty or above 4.
  const int choice =
      fw::PMENU(std::nullopt, std::nullopt, items, current >= 1 && current <= 4 ? current : 1, 2, 5);
  // Choosing the present level again ends here, without a lock or a write.
  if (choice <= 0 || choice == current) return false;
  // The lock is taken after the menu, so the record is not held while the user is choosing.
  if (!a.lockRecord()) {
    fw::PMSG(S("Сообщение|Данные захвачены другим пользователем !"_cp));
    return false;
  }
  a.put("CATEGORY", Value(choice));
  a.commit();
  a.unlock();
  return true;
}

// Sounds three tones and hands the value back unchanged, so it can stand inside an expression that
// returns that value.
Value USERERR(const Value& value) {
  fw::SOUND(400, 1);
  fw::SOUND(800, 1);
  fw::SOUND(400, 1);
  return value;
}

}  // namespace su
