// startup/contracts.cpp: the view of the financing contracts, the contract editor with its overlap
// test, and the insurer picker of the editors.
#include <vector>

#include "framework/browse.hpp"
#include "framework/desktop.hpp"
#include "framework/form.hpp"
#include "framework/help.hpp"
#include "framework/msgbox.hpp"
#include "framework/services.hpp"
#include "framework/window.hpp"
#include "platform/console/colour.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/access.hpp"
#include "startup/globals.hpp"
#include "startup/yearutil.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"

namespace su {

using namespace plat::text::literals;
namespace con = plat::con;
namespace db = plat::db;
using namespace yearutil;
using plat::Value;

namespace {

int num(const db::WorkArea& a, std::string_view f) { return int(a.get(f).number()); }

// The index is the code stored in STAC, and likewise in POP below. Code 2 stands for both of the
// others, which is how POSTBEG treats it.
constexpr std::string_view kStacTexts[] = {"пол-ке"_cp, "стац."_cp, "ЛПУ"_cp};
constexpr std::string_view kPopTexts[] = {"работ"_cp, "нераб"_cp, "всего"_cp};

std::string pick(const std::string_view* texts, int n, int count) {
  // A code outside the table gives an empty text instead of a read past its end. The count is
  // passed because the pointer carries no length.
  return n >= 0 && n < count ? std::string(texts[n]) : std::string();
}

// The covered insurer of a contract row as text: the insurer's name or the kind of insurers.
std::string coveredText(int covered) {
  // Codes below 96 are insurers and are looked up by name; 96 and above are kinds of insurers. The
  // edit form makes the latter as 101 minus the item number, so this limit and that formula must
  // change together.
  return covered < 96 ? SEEKSMO(covered, true) : kindText(covered);
}

}  // namespace

// ---- the contracts browse ----------------------------------------------------------------------

void MYEVFNS(int event, fw::TableRecord& t) {
  const bool rests = event == fw::EV_STABLE || event == fw::EV_TOP || event == fw::EV_BOTTOM;
  // The footer is renewed only when the browse has come to rest on a row. An empty table has no
  // row to read and goes to the default handling with all other events.
  if (rests && !t.empty) {
    db::WorkArea& f = t.area();
    // The browse columns show 21 characters of a name, so the footer carries on with characters 22
    // to 42. Padding to 21 wipes what a longer name left there.
    fw::PTFOOT(plat::padr(plat::substr(SEEKSMO(num(f, "SMOFIN")), 22, 21), 21), 1);
    fw::PTFOOT(plat::padr(plat::substr(coveredText(num(f, "SMO")), 22, 21), 21), 2);
    return;
  }
  fw::PTEVENT_DEFAULT(event, t);
}

void showContracts(int mo) {
  db::Workspace& ws = workspace();
  db::WorkArea* f = ws.find("FNS");
  // The list needs the second order, whose key begins with the MO code.
  if (!f || f->orderCount() < 2) return;
  db::WorkArea* smo = ws.find("SMO");
  // The guard holds the place in SMO until the function returns; it is optional because that area
  // may not be open.
  std::optional<db::PositionGuard> keepSmo;
  if (smo) keepSmo.emplace(*smo);
  f->setOrder(2);
  fw::TableSpec spec;
  spec.alias = "FNS";
  // The code as 4 characters matches the start of the order 2 key. The lambda below keeps its own
  // copy of the string.
  const std::string scope = str(mo, 4);
  spec.scopeKey = [scope] { return Value(scope); };
  // The scope ends at the first row of another MO. Code 0 selects the rows stored with NPPLPU 0,
  // and the title then shows the year instead of an MO name.
  spec.whileCond = [mo](db::WorkArea& a) { return num(a, "NPPLPU") == mo; };
  spec.readOnly = [] { return true; };
  auto column = [](int width, std::string heading, std::function<Value(db::WorkArea&)> get) {
    fw::BrowseColumn c;
    c.get = std::move(get);
    c.width = width;
    c.heading = std::move(heading);
    return c;
  };
  spec.columns = {
      column(21, S("Финанс.СМО"_cp), [](db::WorkArea& a) { return Value(SEEKSMO(num(a, "SMOFIN"))); }),
      column(21, S("СМП(незастрах.)"_cp),
             [](db::WorkArea& a) { return Value(coveredText(num(a, "SMO"))); }),
      column(6, S("Договор по"_cp),
             [](db::WorkArea& a) { return Value(pick(kStacTexts, num(a, "STAC"), 3)); }),
      column(5, S("Население"_cp),
             [](db::WorkArea& a) { return Value(pick(kPopTexts, num(a, "POP"), 3)); }),
      fw::BrowseColumn::field("YEARBEG", 4, S("Нач.фин.Год "_cp)),
      fw::BrowseColumn::field("MONTHBEG", 4, S("Нач.фин.Мес."_cp)),
      fw::BrowseColumn::field("YEAREND", 4, S("Оконфин.Год "_cp)),
      fw::BrowseColumn::field("MONTHEND", 4, S("Оконфин.Мес."_cp))};
  spec.event = MYEVFNS;
  spec.window.height = 15;
  spec.window.frame = true;
  spec.window.shadow = true;
  spec.window.mode = 5;
  spec.window.title = mo == 0 ? S("Финансирование в "_cp) + CFILEYEAR + S("г."_cp)
                              : S("Финансирование "_cp) + SEEKLPU(mo);
  f->seekKey(scope);
  auto t = fw::XPTNEW(std::move(spec));
  fw::XPTRUN(t, false, true);
  fw::XPTKILL(t);
  f->commit();
  // The order on entry is not remembered: whoever calls this finds FNS in order 1 afterwards.
  f->setOrder(1);
}

// ---- the overlap test and the contract editor -----------------------------------------------------

bool POSTBEG(int mo, int startYear, int startMonth, int payer, int kind, int population,
             int covered) {
  db::WorkArea* f = workspace().find("FNS");
  // True means no conflict was found, and that is also the answer when the table or its second
  // order is not there.
  if (!f || f->orderCount() < 2) return true;
  // The row number is taken before the search moves the area. EDITFNS calls this after the row has
  // been written, so without the skip below a contract would collide with itself. At the end of
  // the table 0 is used, which is no row's number.
  const uint32_t edited = f->eof() ? 0 : uint32_t(f->recNo());
  db::PositionGuard keep(*f);
  f->setOrder(2);
  const std::string key = str(mo, 4) + str(payer, 2);
  const std::string start = str(startYear, 4) + str(startMonth, 2);
  for (bool ok = f->seekKey(key); ok && !f->eof(); f->skip()) {
    // Rows of one MO and one paying insurer stand together in order 2, so the first key with
    // another beginning ends the search.
    if (f->currentKey(2).compare(0, key.size(), key) != 0) break;
    if (uint32_t(f->recNo()) == edited) continue;
    if (num(*f, "SMO") != covered) continue;
    const int stac = num(*f, "STAC"), pop = num(*f, "POP");
    // A row matches when its code equals the wanted one or is 2. For example, a row with STAC 2
    // and POP 0 matches kind 1 with population 0, but not kind 1 with population 1.
    if (!(stac == kind || stac == 2) || !(pop == population || pop == 2)) continue;
    const std::string beg = str(num(*f, "YEARBEG"), 4) + str(num(*f, "MONTHBEG"), 2);
    // Year and month both 0 mean a contract without an end. The end text built from them is no
    // date, so the test below leaves it out for such rows.
    const bool open = num(*f, "YEAREND") == 0 && num(*f, "MONTHEND") == 0;
    const std::string end = str(num(*f, "YEAREND"), 4) + str(num(*f, "MONTHEND"), 2);
    // Fixed-width year and month compare as text in date order, with both ends included: a start
    // of "201211" falls within "201210" to "201212" and is a conflict, while "201301" is not.
    if (start < beg || (!open && start > end)) continue;
    static constexpr std::string_view editorKinds[] = {"пол-ке"_cp, "стац-ру"_cp, "ЛПУ"_cp};
    static constexpr std::string_view popTexts[] = {"работ."_cp, "нераб."_cp, "всего"_cp};
    std::string text = S("Сообщение|С СМО "_cp) + SEEKSMO(payer) +
                       S("|уже заключен договор на финансирование"_cp) + S("|по "_cp) +
                       pick(editorKinds, stac, 3) + S(",население  "_cp) + pick(popTexts, pop, 3) +
                       S(",СМП "_cp) + coveredText(num(*f, "SMO")) +
                       S("|начало финансирования : год "_cp) + std::to_string(num(*f, "YEARBEG")) +
                       S(" месяц "_cp) + std::to_string(num(*f, "MONTHBEG"));
    if (!open)
      text += S("|оконч. финансирования : год "_cp) + std::to_string(num(*f, "YEAREND")) +
              S(" месяц "_cp) + std::to_string(num(*f, "MONTHEND"));
    fw::PMSG(text);
    return false;
  }
  return true;
}

namespace {

// The edit form of the current `FNS` row; the row is locked by the caller.
void editContractForm(db::WorkArea& f, int mo) {
  // The form edits these local values, and the row gets them only after it has ended. The form
  // elements are bound to the variables themselves, so these must live until the form has run.
  Value payer(num(f, "SMOFIN")), covered(num(f, "SMO")), stac(num(f, "STAC")), pop(num(f, "POP"));
  Value yb(num(f, "YEARBEG")), mb(num(f, "MONTHBEG")), ye(num(f, "YEAREND")), me(num(f, "MONTHEND"));
  // The covered insurer as the drop-down's item: 1 the paying insurer's own, k the kind 101 − k.
  Value coveredItem(covered.number() >= 96 ? 101 - int(covered.number()) : 1);
  std::vector<fw::FormElement> el;
  auto plain = [&](int row, std::string label, Value& v, std::string picture,
                   std::function<bool(fw::GetField&)> valid) {
    fw::FormElement e;
    e.labelRow = row;
    e.labelCol = 1;
    e.label = std::move(label);
    e.data = fw::GetSet::of(v);
    e.picture = std::move(picture);
    if (valid) e.valid = fw::Condition(std::move(valid));
    el.push_back(std::move(e));
  };
  auto drop = [&](int row, std::string label, Value& v, int width, std::vector<std::string> texts) {
    fw::FormElement e;
    e.labelRow = row;
    e.labelCol = 1;
    e.label = std::move(label);
    e.kind = fw::ElementKind::DropDown;
    e.data = fw::GetSet::of(v);
    std::vector<Value> values;
    // Items are numbered from 0, so the chosen value is directly the code stored in STAC or POP.
    for (size_t i = 0; i < texts.size(); ++i) values.push_back(Value(int(i)));
    e.cargo.list = fw::DropList{width, std::move(values), std::move(texts), {}};
    el.push_back(std::move(e));
  };
  {
    fw::FormElement e;
    e.labelRow = 1;
    e.labelCol = 1;
    e.label = S("Финанс.СМО     "_cp);
    e.data = fw::GetSet::of(payer);
    e.picture = "99";
    el.push_back(std::move(e));
  }
  {
    fw::FormElement e;
    e.labelRow = 2;
    e.labelCol = 1;
    e.label = S("СМП(незастрах.)"_cp);
    e.kind = fw::ElementKind::DropDown;
    e.data = fw::GetSet::of(coveredItem);
    std::vector<Value> values;
    // Here items are numbered from 1, as the conversion to and from the stored code expects.
    for (int k = 1; k <= int(AVIDSMP.size()); ++k) values.push_back(Value(k));
    e.cargo.list = fw::DropList{22, std::move(values), AVIDSMP, {}};
    el.push_back(std::move(e));
  }
  drop(3, S("Договор по     "_cp), stac, 8, {S("пол-ке"_cp), S("стац-ру"_cp), S("ЛПУ"_cp)});
  drop(4, S("Население      "_cp), pop, 12,
       {S("работающее"_cp), S("неработающее"_cp), S("всего"_cp)});
  plain(6, S("Начало финансирования : год "_cp), yb, "9999",
        [&](fw::GetField&) { return yb.number() > 1993; });
  plain(7, S("                        месяц "_cp), mb, "99", [&](fw::GetField&) {
    return mb.number() >= 1 && mb.number() <= 12;
  });
  // Year 0 leaves the contract open; any other year may not lie before the start year.
  plain(9, S("Оконч. финансирования : год "_cp), ye, "9999",
        [&](fw::GetField&) { return ye.number() == 0 || ye.number() >= yb.number(); });
  plain(10, S("                        месяц "_cp), me, "99", [&](fw::GetField&) {
    // The month follows the end year: an open contract needs month 0, otherwise 1 to 12 and,
    // within the start year, not before the start month. With a start of 2012/5, an end of 2012/4
    // is refused, while 2012/5 and 2013/1 are taken.
    if (ye.number() == 0) return me.number() == 0;
    if (me.number() < 1 || me.number() > 12) return false;
    return !(ye.number() == yb.number() && me.number() < mb.number());
  });
  fw::WindowRecord w;
  w.height = 15;
  w.width = 50;
  w.title = mo == 0 ? S("Финансирование"_cp) : SEEKLPU(mo);
  w.frame = true;
  w.shadow = true;
  w.mode = 5;
  // If the window cannot be opened, the row keeps the values it had.
  if (fw::XPWOPEN(w) < 0) return;
  {
    // The block ends the life of this object, so the window is closed before the row is written.
    fw::CloseCurrentWindow close;
    fw::XPRUNGET(fw::XPNEWGET(std::move(el)));
  }
  const int item = int(coveredItem.number());
  // Item 1 stores the paying insurer's own code, item 3 stores 98, and 98 opens as item 3 again.
  // Item 5 gives 96, the lowest code read back as a kind; a sixth item would give 95 and be taken
  // for an insurer.
  const int coveredCode = item <= 1 ? int(payer.number()) : 101 - item;
  f.put("SMOFIN", payer);
  f.put("SMO", Value(coveredCode));
  f.put("STAC", stac);
  f.put("POP", pop);
  f.put("YEARBEG", yb);
  f.put("MONTHBEG", mb);
  f.put("YEAREND", ye);
  f.put("MONTHEND", me);
  f.commit();
}

}  // namespace

bool EDITFNS(int key, int mo) {
  db::WorkArea* fp = workspace().find("FNS");
  if (!fp) return false;
  db::WorkArea& f = *fp;
  auto overlapFree = [&] {
    // The fields are read at the time of the call, so the test sees what the form has just stored.
    return POSTBEG(mo, num(f, "YEARBEG"), num(f, "MONTHBEG"), num(f, "SMOFIN"), num(f, "STAC"),
                   num(f, "POP"), num(f, "SMO"));
  };
  if (key == con::K_F2) {
    // ADDREC leaves the new row locked, which the writes below and the form rely on. Each way out
    // after this point has to unlock it.
    if (!ADDREC("FNS")) {
      fw::refusalSound();
      fw::PMSG(S("Сообщение|Не могу добавить запись | ошибка в сети ..."_cp));
      return false;
    }
    f.put("NPPLPU", Value(mo));
    f.put("SMOFIN", Value(0));
    f.put("SMO", Value(0));
    f.put("STAC", Value(2));
    f.put("YEARBEG", Value(workingYear()));
    f.put("MONTHBEG", Value(NSETMONTH));
    f.commit();
    editContractForm(f, mo);
    // The test runs on the stored row, and a conflict takes the new row out again. This relies on
    // POSTBEG bringing FNS back to that row; otherwise the deletion would hit another contract.
    if (!overlapFree()) {
      f.deleteRecord();
      f.commit();
      f.unlock();
      return false;
    }
    f.unlock();
    return true;
  }
  // Adding needs no current row and is handled above; deleting and editing do.
  if (f.eof()) return false;
  if (key == con::K_F3) {
    if (!MYLOCK("FNS", "r")) return false;
    f.deleteRecord();
    f.commit();
    f.unlock();
    return true;
  }
  if (key == con::K_F4 || key == con::K_ENTER) {
    // The lock is tried directly, so this message replaces the question of MYLOCK. Answer 1 tries
    // again and anything else gives up. A run that cannot wait for keys leaves after the first
    // round, since nothing would slow the loop down.
    while (!f.lockRecord()) {
      if (fw::PMSG(S("Сообщение|Кто-то редактирует эту запись ..."_cp), S("Немного подожду"_cp)) != 1)
        return false;
      if (fw::noKeyWaits()) return false;
    }
    editContractForm(f, mo);
    f.unlock();
    return true;
  }
  return false;
}

// ---- the insurer picker -----------------------------------------------------------------------------

namespace {
// The browse calls EDITSMO as its key handler, so the typed text and the choice pass to GETSMO
// through these two variables. GETSMO clears both before each opening; two pickers open at once
// would disturb each other.
fw::IncrementalSearch gSmoSearch;
bool gSmoChosen = false;
}  // namespace

void EDITSMO(int key, fw::TableRecord& t) {
  // The search is set up on every call, including the one at browse start, so it is ready before
  // the first real key.
  gSmoSearch.maxLen = 30;
  gSmoSearch.accepts = [](int k) { return k >= 32 && k <= 254; };
  // The sought key is "0" followed by the typed text: typing AB looks for "0AB". GETSMO puts SMO
  // in order 2 before the browse for this.
  gSmoSearch.keyOf = [](const std::string& text) { return "0" + text; };
  if (key == fw::K_BROWSE_START) return;
  if (key == con::K_ENTER) {
    if (!t.empty) {
      // The flag is what tells GETSMO a choice from a plain exit. Enter on an empty table is
      // swallowed and sets nothing.
      gSmoChosen = true;
      fw::PTCOMMAND(1);
    }
    return;
  }
  // The search sees the key first; only what it does not take reaches the browse's own key
  // handling.
  if (gSmoSearch.handle(key)) return;
  fw::PTAPPLYKEY(key);
}

int GETSMO(const std::string& alias) {
  db::Workspace& ws = workspace();
  db::WorkArea* smo = ws.find("SMO");
  db::WorkArea* owner = ws.find(alias);
  if (!smo || !owner) return 0;
  // The code now in the row is where the list opens, and it is also the result when nothing is
  // chosen.
  const int start = num(*owner, "SMOFIN");
  const bool contracts = plat::text::upper(alias) == "FNS";
  smo->setOrder(1);
  // A code that is not in the table opens the list from the first row.
  if (!smo->seekKey(str(start, 2))) smo->goTop();
  // The place is noted before the change of order, so leaving without a choice can return to it.
  const auto startPos = smo->position();
  smo->setOrder(2);
  int chosen = start;
  for (;;) {
    // The description is moved into the table object, so it is built again for each opening.
    fw::TableSpec spec;
    spec.alias = "SMO";
    spec.columns = {fw::BrowseColumn::field("NAME", 25, S("Наименование"_cp)),
                    fw::BrowseColumn::field("NPP", 4, S("Код"_cp))};
    spec.keyHandler = EDITSMO;
    spec.readOnly = [] { return true; };
    spec.window.height = 17;
    spec.window.frame = true;
    spec.window.shadow = true;
    spec.window.mode = 5;
    spec.window.title = S("Реестр CMO"_cp);
    gSmoSearch.text.clear();
    gSmoChosen = false;
    auto t = fw::XPTNEW(std::move(spec));
    fw::XPTRUN(t, false, true);
    fw::XPTKILL(t);
    if (!gSmoChosen || smo->eof()) {
      smo->restore(startPos);
      chosen = start;
      break;
    }
    chosen = num(*smo, "NPP");
    // Code 0 is refused only for contracts; the list then opens again and the loop goes round. For
    // other tables 0 is an ordinary choice.
    if (contracts && chosen == 0) {
      fw::PMSG(S("Сообщение|Договор на финансирование ч/з Филиал не заводится"_cp));
      continue;
    }
    break;
  }
  // SMO is left in order 1, and the caller's area becomes the current one again.
  smo->setOrder(1);
  ws.select(alias);
  return chosen;
}

int GETSMOF(const std::string& alias) {
  const int code = GETSMO(alias);
  db::WorkArea* a = workspace().find(alias);
  if (a && !a->eof()) {
    a->put("SMOFIN", Value(code));
    // In a contract the covered insurer follows the payer unless it is a kind. When the payer
    // changes from 5 to 7, a stored 5 becomes 7, while 98 stays.
    if (plat::text::upper(alias) == "FNS" && num(*a, "SMO") < 96) a->put("SMO", Value(code));
  }
  return 402;
}

bool SAY_SMO(int code) {
  const std::string name = SEEKSMO(code);
  // A name that is just the code in two characters is shown as blanks. Both cases write 40
  // characters, so an earlier name is fully covered.
  const std::string text = name == str(code, 2) ? plat::space(40) : plat::padr(name, 40);
  con::Windows& w = con::console().windows();
  // The high four bits of the colour are the background, which is kept; the text becomes yellow,
  // so 0x17 turns into 0x1E.
  const uint8_t bg = w.color() & 0xF0;
  w.write(1, 20, text, uint8_t(bg | 0x0E));
  return true;
}

}  // namespace su
