// startup/plans.cpp: the plan menu's items and type choices, VIEWPLANY, VIEWPLANM, VIEWOTHER and
// FOOTCOL with the work copies of the monthly grids.
#include "startup/plans.hpp"

#include "framework/browse.hpp"
#include "framework/errorhandler.hpp"
#include "framework/form.hpp"
#include "framework/msgbox.hpp"
#include "framework/window.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/access.hpp"
#include "startup/editcommon.hpp"
#include "startup/globals.hpp"
#include "startup/licenz.hpp"
#include "startup/sums.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;
using S = std::string;

namespace {

// Builds the fixed-width parts of the search keys: 4 characters for the year, 4 for the MO and 2
// for the month. The widths have to agree with order 1 of the table searched, or the seek misses
// the row.
std::string str(double v, int w) { return plat::formatNumber(v, w, 0); }
int workingYear() { return int(plat::parseNumber(CSETYEAR)); }
// The MO is the `LPU` row current at the moment of the call, so callers read it once before their
// window or browse runs.
int currentMo() { return int(workspace().at("LPU").get("NPP").number()); }
std::string moField(const std::string& real) { return real == "OTHER" ? "COD_LPU" : "NPPLPU"; }
// One name, such as "TPLANM", serves as both alias and file name of the work copy; its index adds
// "1".
std::string workName(const std::string& real) { return "T" + real; }

// A sums item: the type of care when the year asks for it, the month, then the browse.
void sumsItem(int kind) {
  // The type stays 0 when the year offers no choice. Leaving either menu returns 0 and ends the
  // item before a browse opens.
  const int year = workingYear();
  int type = 0;
  const std::vector<SumsChoice> choices = sumsTypeChoices(year, kind);
  if (!choices.empty()) {
    std::vector<fw::MenuItem> items;
    for (size_t i = 0; i < choices.size(); ++i)
      items.push_back(fw::MenuItem::value(choices[i].text, int(i) + 1));
    const int c = fw::PMENU(std::nullopt, std::nullopt, items);
    if (c == 0) return;
    // The choice replaces the kind as well as the type. In 2021, item 9 with its third choice
    // opens the sums with kind 2, type 2.
    kind = choices[size_t(c - 1)].kind;
    type = choices[size_t(c - 1)].type;
  }
  const int month = monthMenu(previousMonth());
  if (month == 0) return;
  viewSums(month, kind, type);
}

void licenceItem(int list) {
  const int month = monthMenu(previousMonth());
  if (month == 0) return;
  VIEWLICENZ(list, month);
}

}  // namespace

// An empty list means that no question is asked. Kind 1 asks in 2014 only and kind 9 from 2015;
// the other kinds go straight to the month menu.
std::vector<SumsChoice> sumsTypeChoices(int year, int kind) {
  if (kind == 1 && year == 2014)
    return {{S("КС за искл. ВМП и МП сверх БП ОМС"_cp), 1, 0}, {S("ВМП"_cp), 1, 1},
            {S("МП сверх БП ОМС"_cp), 1, 2}};
  if (kind == 9 && year >= 2015) {
    if (year < 2020)
      return {{S("МП за искл. МП сверх БП ОМС"_cp), 9, 0}, {S("МП сверх БП ОМС"_cp), 9, 2}};
    // From 2020 paraclinic has no item of its own that is open (kind 2 ends with 2019), so its
    // sums above the basic programme are reached here through kind 2.
    return {{S("МП за искл. МП сверх БП ОМС"_cp), 9, 0},
            {S("МП сверх БП ОМС (кроме пар-ки)"_cp), 9, 2},
            {S("МП сверх БП ОМС по пар-ке"_cp), 2, 2}};
  }
  return {};
}

std::vector<fw::MenuItem> planMenuItems(int year) {
  using fw::MenuItem;
  // The order number in the captions changes with the year: 2018 gives "230", 2019 gives "36".
  // From 2020 the caption of kind 9 carries its own text and does not use this value.
  const std::string n = year < 2019 ? "230" : "36";
  const std::string kind9 =
      year < 2020 ? S("МП(кроме паракл.) с 2015г. Снятие по пр.№"_cp) + n +
                        S(" по СМО и долг пред.периода ФД"_cp)
                  : S("МП(c паракл.) с 2020г. Снятие по пр.№36 по СМО и долг пред.периода ФД"_cp);
  return {
      MenuItem::run(S("Пол-ка. Плановые ср/месячные показатели"_cp), [] { VIEWPLANY(); }, year <= 2009),
      MenuItem::run(S("Пол-ка. Мес.план-задания,норматив по УЕТ и удел.вес проф.осмотров"_cp),
                    [] { VIEWPLANM(0); }, year <= 2012),
      MenuItem::run(S("Пол-ка. Мес.суммы по СМО и филиалу(аванс,долг,ВККМП,нецел.исп.ср-в,ФСС...)"_cp),
                    [] { sumsItem(0); }, year < 2015),
      MenuItem::separator(),
      MenuItem::run(S("Стац-р. Мес.план-задания и федер.норматив по пролеч.больным"_cp),
                    [] { VIEWPLANM(1); }, year <= 2011),
      MenuItem::run(S("Стац-р. Мес.суммы по СМО и филиалу(аванс,долг,ВККМП,нецел.исп.ср-в,ФСС...)"_cp),
                    [] { sumsItem(1); }, year < 2015),
      MenuItem::separator(),
      MenuItem::run(S("СкорПом. Мес.суммы по СМО и филиалу(ВККМП,нецел.исп.ср-в,ФСС...)"_cp),
                    [] { sumsItem(3); }, year == 2013 || year == 2014),
      MenuItem::separator(),
      MenuItem::run(S("Др.финансирование(снятие):ДШО,мун.здравпункты,параклиника,реэкспертиза"_cp),
                    [] { VIEWOTHER(); }, year <= 2012),
      MenuItem::separator(),
      MenuItem::run(S("Пол-ка. Разрешенные коды тарифов для оплаты МП в соотв. с ТС и лицензией"_cp),
                    [] { licenceItem(0); }),
      MenuItem::run(S("Стац-р. Разрешенные коды тарифов для оплаты МП в соотв. с ТС и лицензией"_cp),
                    [] { licenceItem(1); }),
      MenuItem::run(S("Пар-ка. Разрешенные коды тарифов для оплаты МП в соотв. с ТС и лицензией"_cp),
                    [] { licenceItem(2); }),
      MenuItem::separator(),
      MenuItem::run(kind9, [] { sumsItem(9); }, year >= 2015),
      MenuItem::run(S("Параклиника с 2015г.       Снятие по пр.№"_cp) + n + S(" по СМО"_cp),
                    [] { sumsItem(2); }, year >= 2015 && year <= 2019),
  };
}

// ---- the yearly plan card ------------------------------------------------------------------------

void VIEWPLANY() {
  FW_TRACE();
  db::Workspace& ws = workspace();
  // The guards restore the selected area and the `PLANY` position on every way out, including the
  // early returns below.
  db::Workspace::SelectGuard keepSelect(ws);
  db::WorkArea& p = ws.at("PLANY");
  db::PositionGuard keep(p);
  p.setOrder(1);
  const int year = workingYear(), mo = currentMo();
  const std::string key = str(year, 4) + str(mo, 4);
  const bool found = p.seekKey(key);
  // The last three fields of `PLANY` stay out of the card. The form uses card[2] to card[5], so
  // the table needs at least nine fields.
  const int n = p.fieldCount() - 3;
  std::vector<plat::Value> card;
  // Without a stored row the card starts with zeros, which the saving part below treats as no
  // plan.
  for (int i = 1; i <= n; ++i) card.push_back(found ? p.get(i) : plat::Value(0));
  // Both key values are set even when no row was found, because a new record takes its year and MO
  // from the card.
  card[0] = plat::Value(year);
  card[1] = plat::Value(mo);
  const bool edit = FEDIT("PLANY");
  fw::WindowRecord r;
  r.height = 12;
  r.width = 65;
  r.title = plat::alltrim(ws.at("LPU").get("NAME").text());
  r.frame = true;
  r.shadow = true;
  if (fw::XPWOPEN(r) < 0) return;
  {
    // This inner block closes the window before anything is written, so a lock message does not
    // appear over the card.
    fw::CloseCurrentWindow closeIt;
    std::vector<fw::FormElement> e;
    fw::FormElement head;
    head.labelRow = 1;
    head.labelCol = 2;
    head.label = S("Пол-ка. План.ср/месячные показатели"_cp);
    e.push_back(head);
    const std::vector<std::string> texts = {
        S("~Посещения в поликлинике                          "_cp),
        S("~Пролеченные больные в дневном стационаре         "_cp),
        S("~Пролеченные больные в стационаре на дому         "_cp),
        S("~Посещения в стоматологии                         "_cp)};
    for (int i = 0; i < 4; ++i) {
      fw::FormElement f = plainField(3 + i, 2, texts[size_t(i)], card[size_t(2 + i)],
                                     i == 3 ? "99999999.99" : "9999999999");
      // Without the right to edit `PLANY` the values can only be viewed.
      f.when = fw::Condition(edit);
      e.push_back(f);
    }
    fw::FormElement b;
    b.labelRow = 8;
    // Centres the label in a 35-character field, itself centred inside the frame: (65 - 2 - 35) /
    // 2 = 14, plus (35 - 17) / 2 = 9, gives column 23. The tilde only marks the hot key and is not
    // counted.
    b.labelCol = (65 - 2 - 35) / 2 + (35 - int(fw::stripTilde(S("~Выход из карточки"_cp)).size())) / 2;
    b.label = S("~Выход из карточки"_cp);
    b.kind = fw::ElementKind::Button;
    b.data = fw::GetSet::none();
    b.cargo.action = fw::Action(std::function<plat::Value()>([] { return plat::Value(fw::FORM_SAVE_LEAVE); }));
    e.push_back(b);
    auto form = fw::XPNEWGET(std::move(e));
    fw::XPRUNGET(form);
  }
  if (!edit) return;
  // A card with only zeros counts as empty: an existing row is then deleted, and a missing one is
  // not created. The year and the MO are skipped, as they are filled in every card.
  bool data = false;
  for (int i = 2; i < n; ++i)
    if (card[size_t(i)].number() != 0) data = true;
  if (found) {
    p.seekKey(key);
    if (!MYLOCK("PLANY", "r")) {
      reportNotWritten({std::to_string(year)});
      return;
    }
    if (data) {
      bool changed = false;
      // Table fields count from 1 and the card from 0, so field 3 is card[2]. Only values that
      // differ are written, and `PEDITZAP` runs only if at least one did.
      for (int i = 3; i <= n; ++i)
        if (!sameFieldValue(p.get(i), card[size_t(i - 1)])) {
          p.put(i, card[size_t(i - 1)]);
          changed = true;
        }
      if (changed) PEDITZAP("PLANY");
    } else {
      PEDITZAP("PLANY");
      p.deleteRecord();
    }
    p.unlock();
  } else if (data) {
    // A new record receives every card value, keys included, whereas an existing one keeps its key
    // fields untouched.
    if (!ADDREC("PLANY")) return;
    for (int i = 1; i <= n; ++i) p.put(i, card[size_t(i - 1)]);
    PEDITZAP("PLANY");
    p.unlock();
  }
  p.commit();
}

// ---- the monthly grids -----------------------------------------------------------------------------

bool FOOTCOL(const std::string& alias, const std::string& field, int footerCell, int width,
             int decimals) {
  db::WorkArea& a = workspace().at(alias);
  double sum = 0;
  {
    // The guard ends with this block, so the browse is back on its own row before the footer is
    // drawn.
    db::PositionGuard keep(a);
    for (a.goTop(); !a.eof(); a.skip(1)) sum += a.get(field).number();
  }
  fw::PTFOOT(plat::formatNumber(sum, width, decimals), footerCell, false);
  return true;
}

namespace {

// A month's row of a grid: the MO's stored data of the working year, or nothing.
void loadGridMonth(const std::string& real, int mo, db::WorkArea& t, int m) {
  db::WorkArea& r = workspace().at(real);
  db::PositionGuard keep(r);
  r.setOrder(1);
  // Fields 1 to 3 hold the key and the last three are left out, so a table of 12 fields is handled
  // from 4 to 9. Clearing comes first because a month without a stored row must not keep values
  // from an earlier load.
  for (int i = 4; i <= r.fieldCount() - 3; ++i) {
    const plat::Value v = t.get(r.fieldName(i));
    if (v.isNumber()) t.put(r.fieldName(i), plat::Value(0));
    else if (v.isText()) t.put(r.fieldName(i), plat::Value(S()));
    else if (v.isLogical()) t.put(r.fieldName(i), plat::Value(false));
  }
  if (r.seekKey(str(workingYear(), 4) + str(mo, 4) + str(m, 2)))
    for (int i = 4; i <= r.fieldCount() - 3; ++i) t.put(r.fieldName(i), r.get(i));
}

// Reading and saving build the same description, so the months remembered after loading are
// compared under the same keys. The lambdas capture by value because they outlive this call.
MonthWriteBack gridWriteBack(const std::string& real, int mo) {
  const int year = workingYear();
  MonthWriteBack wb;
  wb.real = real;
  wb.work = workName(real);
  wb.key = [year, mo](int m) { return str(year, 4) + str(mo, 4) + str(m, 2); };
  // A month counts as filled when some field from the fourth on is not empty; the key fields
  // before it are always set and prove nothing.
  wb.hasData = [](db::WorkArea& w) { return !dataFieldsEmpty(w, 4); };
  wb.fillKey = [year, mo, real](db::WorkArea& r, int m) {
    r.put("YEAR", plat::Value(year));
    r.put("MONTH", plat::Value(m));
    r.put(moField(real), plat::Value(mo));
  };
  wb.reload = [real, mo](db::WorkArea& t, int m) { loadGridMonth(real, mo, t, m); };
  return wb;
}

}  // namespace

void loadMonthGrid(const std::string& real, int mo) {
  db::Workspace& ws = workspace();
  db::WorkArea& r = ws.at(real);
  const std::string w = workName(real);
  // The copy takes the field list of the real table, which lets values move between them by field
  // name. The two-character month key keeps " 2" ahead of "10".
  db::WorkArea& t = openWorkCopy(w, w, r.table().fields(), "STR(MONTH,2)", w + "1");
  const int year = workingYear();
  for (int m = 1; m <= 12; ++m) {
    t.append();
    // The key fields are put here because `loadGridMonth` starts at field 4.
    t.put("YEAR", plat::Value(year));
    t.put("MONTH", plat::Value(m));
    t.put(moField(real), plat::Value(mo));
    loadGridMonth(real, mo, t, m);
  }
  t.flush();
  t.goTop();
  // Comes last, once all twelve months are loaded, since this state is what saving starts from.
  rememberMonthsRead(gridWriteBack(real, mo));
}

// Works on the open work copy, so it belongs between `loadMonthGrid` and `closeMonthGrid`.
void saveMonthGrid(const std::string& real, int mo) {
  reportMonthWriteBack(writeBackMonths(gridWriteBack(real, mo)));
}

void closeMonthGrid(const std::string& real) {
  const std::string w = workName(real);
  closeWorkCopy(w, w, w + "1");
}

namespace {

struct GridColumn {
  std::string heading;
  int width;
  const char* field;
  int dec;
  // Whether the column shows its sum in the footer.
  bool total;
};

void runMonthGrid(const std::string& real, const std::vector<GridColumn>& cols, int height) {
  db::Workspace& ws = workspace();
  db::Workspace::SelectGuard keepSelect(ws);
  const int mo = currentMo();
  const bool edit = FEDIT(real);
  loadMonthGrid(real, mo);
  const std::string w = workName(real);
  fw::TableSpec spec;
  spec.alias = w;
  spec.workspace = &ws;
  spec.columns.push_back(monthColumn(10));
  for (const GridColumn& c : cols) {
    fw::BrowseColumn b = fw::BrowseColumn::field(c.field, c.width, c.heading);
    b.get = [c](db::WorkArea& a) { return plat::Value::num(a.get(c.field).number(), c.width, c.dec); };
    b.set = [c](db::WorkArea& a, const plat::Value& v) { a.put(c.field, plat::Value(v.number())); };
    // The month column is already in the list, so the first data column gets cell 2, the next 3.
    const int cell = int(spec.columns.size()) + 1;
    // Besides answering whether the cell may be edited, this redraws the column's total, but only
    // for an operator with the right to edit.
    b.editable = [edit, c, w, cell] {
      if (!edit) return false;
      if (c.total) FOOTCOL(w, c.field, cell, c.width, c.dec);
      return true;
    };
    spec.columns.push_back(b);
  }
  spec.window.title = plat::alltrim(ws.at("LPU").get("NAME").text());
  spec.window.height = height;
  spec.readOnly = [edit] { return !edit; };
  spec.event = [cols, w](int event, fw::TableRecord& t) {
    if (event == fw::EV_EDITED) {
      const int col = fw::PTCOLPOS();
      // Column 1 is the month, hence the shift by 2: after an edit in column 7 of the polyclinic
      // grid, cols[5], `UET_ALL`, is summed again. Column 6, `UVP`, has no total and is passed
      // over.
      if (col >= 2 && cols[size_t(col - 2)].total) {
        const GridColumn& c = cols[size_t(col - 2)];
        FOOTCOL(w, c.field, col, c.width, c.dec);
      }
    }
    fw::PTEVENT_DEFAULT(event, t);
  };
  auto table = fw::XPTNEW(std::move(spec));
  table->editMode = edit;
  fw::XPTRUN(table);
  fw::XPTKILL(table);
  // Saving has to precede closing, because the edited months exist only in the work copy until
  // then.
  if (edit) saveMonthGrid(real, mo);
  closeMonthGrid(real);
}

}  // namespace

// Both grids share `PLANM` and differ only in the columns shown; any kind but 0 gives the hospital
// set. Loading fills the hidden fields too, so the other grid's figures are present in the work
// rows. `UVP` is a share, and adding shares over months would mean nothing, so it has no total.
void VIEWPLANM(int kind) {
  FW_TRACE();
  if (kind == 0)
    runMonthGrid("PLANM",
                 {{S("Посещен.|пол-ка "_cp), 9, "VISPOL", 0, true},
                  {S("Пролечен|дневн.|стац-р"_cp), 9, "VISSTPOLD", 0, true},
                  {S("Пролечен|стац-р|на дому"_cp), 9, "VISSTPOLN", 0, true},
                  {S("Посещен.|стоматол."_cp), 9, "VISUET", 0, true},
                  {S("Удел.вес|проф|осмотров "_cp), 9, "UVP", 0, false},
                  {S("Норматив|по|УЕТ "_cp), 10, "UET_ALL", 2, true}},
                 18);
  else
    runMonthGrid("PLANM",
                 {{S("Пролечен|в кругл.|стац-ре|всего"_cp), 8, "VISSTACK", 0, true},
                  {S("В т.ч.|новорожд.|берем.и|рожен."_cp), 9, "VISNOVORK", 0, true},
                  {S("В т.ч.|онколог."_cp), 8, "VISONKOLK", 0, true},
                  {S("К-дни|по уходу"_cp), 8, "BED_CARE", 0, true},
                  {S("К-дни|по реан."_cp), 8, "BED_REAN", 0, true},
                  {S("К-дни|дневного|стац."_cp), 8, "BED_DNSTAC", 0, true},
                  {S("Федер.|норматив"_cp), 8, "FEDNORMSTK", 0, true}},
                 19);
}

// Uses the same grid code as the plans; only the MO field differs, which `moField` resolves to
// `COD_LPU` for this table.
void VIEWOTHER() {
  FW_TRACE();
  runMonthGrid("OTHER",
               {{S("ДШО"_cp), 12, "SUM_MUN", 2, true},
                {S("Муниц.|здравпункт"_cp), 10, "SUM_ZDRAV", 2, true},
                {S("Параклиника"_cp), 12, "SUM_PAR", 2, true},
                {S("Ре-|экспертиза|по пол-ке"_cp), 10, "REEXPERTP", 2, true},
                {S("Ре-|экспертиза|по стац."_cp), 10, "REEXPERTS", 2, true}},
               18);
}

}  // namespace su
