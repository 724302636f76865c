// startup/sums.cpp: the SUMSMO and SUMSMOM browses, EDITSUMSMO with the row forms, FOOTCOL1,
// MYEVSUMSMO, the completion flag, FNAMEMP and FSEEKMAS.
#include "startup/sums.hpp"

#include <algorithm>

#include "framework/browse.hpp"
#include "framework/errorhandler.hpp"
#include "framework/form.hpp"
#include "framework/menu.hpp"
#include "framework/msgbox.hpp"
#include "framework/services.hpp"
#include "framework/window.hpp"
#include "platform/console/keys.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/access.hpp"
#include "startup/editcommon.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;
namespace con = plat::con;
using S = std::string;

// Shows and edits the withheld sums of one MO for a month, kind and type, in two tables that share
// one browse and one row form. The year, kind and type decide which money columns exist, and the
// browse, form and totals all work from that one column list. A key goes from the browse to
// `EDITSUMSMO`, which adds, edits, deletes or flags rows. An edit locks the row, saves its old
// values, runs the form and then lets `finishSumsEdit` drop the row if it is empty or a duplicate.
// The tables are reached by alias and the methods work on the current row, so code that moves the
// position has to restore it.
const std::vector<FinFlow>& AFIN_FLOW() {
  static const std::vector<FinFlow> flows = {
      {1, S("ССХ,кардиол.(коронарография)"_cp)},
      {2, S("ВМП для б-ных с ОКС(балл.вазодил.,импл.кардиостим.)"_cp)},
      {3, S("Онкология в КС"_cp)},
      {4, S("Стоматология (зубопротезир.)"_cp)},
      {5, S("ЭКО криоперенос в ДС"_cp)},
      {6, S("ЭКО криоперенос в АПП"_cp)},
      {7, S("Онкология в ДС (лек.тер.ЗНО)"_cp)},
      {8, S("Гистология, вкл.ИГХ"_cp)},
      {9, S("КТ"_cp)},
      {10, S("Исследов.гликир.гемоглобина в крови"_cp)},
      {11, S("Исследов.кала на скрытую кровь"_cp)},
      {12, S("Онкоскрин.на ЗНО шейки матки мет.жидк.цитол."_cp)},
      {13, S("Онкоскрин.на ЗНО шейки матки мет.Папаниколау"_cp)},
      {14, S("Гистология (для исслед.последов в род.отд.)"_cp)},
      {15, S("ВМП для больных с ОНМК (эндоваск.механ.тромбэкстр.)"_cp)},
      {16, S("ВМП в части хир.органосохран.лечения женщин"_cp)},
      {17, S("ВМП эндопротезирование коленных суставов"_cp)},
      {18, S("ВМП эндопротезирование суставов конечностей"_cp)},
      {19, S("ЭКО в ДС провед.неполного цикла б/криоконсер"_cp)},
      {20, S("ЭКО в ДС провед.неполн.цикла с/криоконс./полн.цикла"_cp)},
      {21, S("ЭКО в ДС провед.полного цикла с/криоконсерв."_cp)},
  };
  return flows;
}

std::string finFlowText(int code) {
  for (const FinFlow& f : AFIN_FLOW())
    if (f.code == code) return f.text;
  return S();
}

std::vector<FinFlow> finFlowsOffered(int year, int kind) {
  std::vector<FinFlow> out;
  for (const FinFlow& f : AFIN_FLOW()) {
    // Codes 8 to 14 go with kind 2 and the rest with the other kinds. For kind 9 the year 2024
    // offers 1 to 7, and 2025 offers 1 to 4, 6, 7 and 15 to 21; kind 2 gets 8 to 14 whatever the
    // year.
    const bool para = f.code >= 8 && f.code <= 14;
    if (para != (kind == 2)) continue;
    if (f.code == 5 && year >= 2025) continue;
    if (f.code >= 15 && year < 2025) continue;
    out.push_back(f);
  }
  return out;
}

std::string FSEEKMAS(const std::vector<std::pair<int, std::string>>& pairs, int key) {
  for (const auto& [k, text] : pairs)
    if (k == key) return text;
  // A key without a pair comes back as its own digits, so an unexpected code stays visible on the
  // screen instead of turning blank.
  return std::to_string(key);
}

std::string FNAMEMP(int kind, int type) {
  const std::vector<std::pair<int, std::string>> kinds = {
      {0, S("пол-ка"_cp)}, {1, S("стац"_cp)}, {2, S("пар-ка"_cp)}, {3, S("ск.пом."_cp)},
      {9, S("вся МП"_cp)}};
  const std::vector<std::pair<int, std::string>> types = {
      {0, S("МП за искл. МП сверх БП ОМС"_cp)}, {1, S("ВМП"_cp)}, {2, S("МП сверх БП ОМС"_cp)}};
  // Kind 9 is named by its type alone. Other kinds put their own name first and add the type after
  // a comma when it is not 0.
  if (kind == 9) return FSEEKMAS(types, type);
  std::string text = FSEEKMAS(kinds, kind);
  if (type != 0) text += ", " + FSEEKMAS(types, type);
  return text;
}

namespace {

std::string str(double v, int w) { return plat::formatNumber(v, w, 0); }
int workingYear() { return int(plat::parseNumber(CSETYEAR)); }
int num(db::WorkArea& a, const char* f) { return int(a.get(f).number()); }

std::string popShort(int pop) {
  return pop == 0 ? S("работ."_cp) : pop == 1 ? S("нераб."_cp) : S("р+н"_cp);
}
std::string popLong(int pop) {
  return pop == 0 ? S("работающее"_cp) : pop == 1 ? S("неработающее"_cp) : S("раб.+нераб."_cp);
}
// The covered insurer as the footer and the duplicate message name it.
std::string coveredText(int smo) {
  if (smo == 0) return S("незадейств.договорами"_cp);
  // Group codes count down from 100 while the list counts up from 0: code 100 is entry 0 and code
  // 98 is entry 2. The size check keeps a code beyond the list from indexing outside it; such a
  // code gets the text for the paying insurer.
  if (smo >= NLASTVIDSMP && smo <= 100 && size_t(101 - smo) <= AVIDSMP.size())
    return AVIDSMP[size_t(100 - smo)];
  return S("фин.СМО"_cp);
}
std::string kindOfCareText(int kind, int type) {
  if (kind == 2) return S("параклиника"_cp);
  return type == 0 ? S("МП за искл. МП сверх БП ОМС"_cp) : S("МП сверх БП ОМС"_cp);
}
std::string meeHeading(int year, bool label) {
  if (year < 2015) return S("ВККМП"_cp);
  // A bar breaks the line inside a column heading, so the form label uses the variant without one.
  // The number is "230" for 2015 to 2018 and "36" from 2019 on.
  return (label ? S("Снятие по пр.№"_cp) : S("Снятие по|пр.№"_cp)) + (year <= 2018 ? "230" : "36");
}

// One money column of the `SUMSMO` browse and its form field.
struct SumColumn {
  std::string field;
  std::string heading;
  std::string label;
  int width;
  int dec;
  bool typeZeroOnly;
};

std::vector<SumColumn> sumColumns(int year, int kind, int type) {
  std::vector<SumColumn> c;
  // The order of these tests is the order of the browse columns and of the form fields. For 2024,
  // kind 9 and type 0 the list is `DOLGPREVFD`, `MEE`, `DELDOLGFD`; with type 2 just `MEE` is
  // left.
  if (year < 2010 || year == 2012) c.push_back({"AVANS", S("Аванс"_cp), S("Аванс"_cp), 11, 2, false});
  if (year < 2010)
    c.push_back({"DOLGPREV", S("Долг|пред.|периода"_cp), S("Долг пред.периода"_cp), 8, 0, false});
  if (year == 2009 || (year >= 2013 && year <= 2014 && kind == 0) ||
      (year >= 2015 && kind == 9 && type == 0))
    c.push_back({"DOLGPREVFD", S("Долг|пред.|пер.ФД"_cp), S("Долг пред.пер.ФД"_cp), 10, 2, false});
  if (year >= 2015 && year <= 2019 && kind == 2)
    c.push_back({"DOLGPREPAR", S("Долг|пред.пер.|МО-Заказ."_cp), S("Долг пред.пер.МО-Зак."_cp), 10, 2,
                 false});
  c.push_back({"MEE", meeHeading(year, false), meeHeading(year, true), 11, 2, false});
  if (year < 2014) {
    c.push_back({"NOPURP", S("Нецелев|испол.|ср-в"_cp), S("Нецел.испол.ср-в"_cp), 10, 2, true});
    c.push_back({"FSS", S("ФСС"_cp), S("ФСС"_cp), 10, 2, true});
  }
  if (year < 2009 && kind == 0) {
    c.push_back({"FONDODER", S("Част.|фондо-|держан."_cp), S("Част.фондодержан."_cp), 7, 0, false});
    c.push_back({"NOLICEN", S("Нелиц.|посещ."_cp), S("Нелицен.посещ."_cp), 7, 0, false});
  }
  if (year < 2009 && kind != 0)
    c.push_back({"DOPFIN", S("Доп.|финанс."_cp), S("Доп.финансир."_cp), 7, 0, false});
  // `NOLICEN` appears twice in this list with different headings and widths, as a whole number for
  // kind 0 before 2009 and with two decimals for 2009 to 2012. The year ranges must not overlap,
  // or one field would be edited through two columns.
  if (year >= 2009 && year <= 2012)
    c.push_back({"NOLICEN", S("Возмеще|но за-|страхов"_cp), S("Возмещ.застрахов."_cp), 10, 2, false});
  if (year >= 2015 && kind == 9 && type == 0)
    c.push_back({"DELDOLGFD", S("Погашен.|задолжен.|по ПФ"_cp), S("Погашен.задолж.ФД"_cp), 10, 2,
                 false});
  return c;
}

std::vector<SumColumn> sumColumnsM(int year, int kind) {
  auto col = [](const char* f, std::string h, std::string l) {
    return SumColumn{f, std::move(h), std::move(l), 10, 2, false};
  };
  std::vector<SumColumn> c;
  // Kind 0 has its own set of fields, with two more in 2012; the other kinds share the second set,
  // which does not depend on the year.
  if (kind == 0) {
    c.push_back(col("NOPURP14", S("Нецелев|исп.ср.|14-х|подрост"_cp), S("Нецел.исп.ср.14-х подрост"_cp)));
    c.push_back(col("NOPURPFF", S("Нецелев|исп.ср.|спец.|ФФОМС"_cp), S("Нецел.исп.ср.спец.ФФОМС  "_cp)));
    c.push_back(col("NOPURPTF", S("Нецелев|исп.ср.|спец.|РЕГФОН"_cp), S("Нецел.исп.ср.спец.РЕГФОН "_cp)));
    c.push_back(col("MEE14", S("ВККМП|14-х|подрост"_cp), S("ВККМП 14-х подрост"_cp)));
    if (year == 2012) {
      c.push_back(col("NOPURPCKB", S("Нецелев|исп.ср.|Центр|криз.бер."_cp), S("Нецел.исп.ср.ЦентрКризБер"_cp)));
      c.push_back(col("MEECKB", S("ВККМП|Центр|криз.бер."_cp), S("ВККМП ЦентрКризБер"_cp)));
    }
  } else {
    c.push_back(col("NOPURPFF", S("Нецелев|исп.ср.|спец.|ФФОМС"_cp), S("Нецел.исп.ср.спец.ФФОМС "_cp)));
    c.push_back(col("NOPURPTF", S("Нецелев|исп.ср.|спец.|РЕГФОН"_cp), S("Нецел.исп.ср.спец.РЕГФОН"_cp)));
    c.push_back(col("MEEFF", S("ВККМП|ФФОМС"_cp), S("ВККМП ФФОМС"_cp)));
    c.push_back(col("MEETF", S("ВККМП|РЕГФОН"_cp), S("ВККМП РЕГФОН"_cp)));
    c.push_back(col("NOLICENFF", S("Возмеще|но за-|страхов|ФФОМС"_cp), S("Возмещ.застрахов.ФФОМС "_cp)));
    c.push_back(col("NOLICENTF", S("Возмеще|но за-|страхов|РЕГФОН"_cp), S("Возмещ.застрахов.РЕГФОН"_cp)));
    c.push_back(col("FSSFF", S("ФСС|ФФОМС"_cp), S("ФСС ФФОМС"_cp)));
    c.push_back(col("FSSTF", S("ФСС|РЕГФОН"_cp), S("ФСС РЕГФОН"_cp)));
  }
  return c;
}

// The first data field of a sums table (the emptiness rule).
int firstDataField(const std::string& alias) { return alias == "SUMSMO" ? 10 : 9; }

// The scope of a browse: year, MO, month, kind and type.
std::string scopeKey(int mo, int month, int kind, int type) {
  // The parts have fixed widths of 4, 4, 2, 1 and 1, twelve characters in all. Their order and
  // widths have to agree with the start of index order 1, because the browse and the column totals
  // seek with this string.
  return str(workingYear(), 4) + str(mo, 4) + str(month, 2) + str(kind, 1) + str(type, 1);
}

// The column total over the rows of the scope (`FOOTCOL1`'s footer).
double columnTotal(const std::string& alias, const std::string& field, const std::string& scope) {
  db::WorkArea& a = workspace().at(alias);
  // The total is asked for while the browse stands on a row, so the walk must give that position
  // back. The rows of one scope lie together in order 1, and the loop ends at the first key
  // outside it.
  db::PositionGuard keep(a);
  a.setOrder(1);
  double sum = 0;
  for (a.seekKey(scope); !a.eof() && plat::textEq(a.currentKey(1), scope); a.skip(1))
    sum += a.get(field).number();
  return sum;
}

fw::FormElement dropDown(int row, const std::string& label, plat::Value& v, int width,
                         std::vector<plat::Value> values, std::vector<std::string> texts,
                         std::vector<bool> enabled = {}) {
  fw::FormElement e;
  e.labelRow = row;
  e.labelCol = 2;
  e.label = label;
  e.kind = fw::ElementKind::DropDown;
  e.data = fw::GetSet::of(v);
  e.cargo.list.width = width;
  e.cargo.list.values = std::move(values);
  e.cargo.list.texts = std::move(texts);
  e.cargo.list.enabled = std::move(enabled);
  return e;
}

// The row form of `SUMSMO` or `SUMSMOM` over the current (locked) row.
void runSumsForm(const std::string& alias) {
  db::WorkArea& a = workspace().at(alias);
  const bool main = alias == "SUMSMO";
  const int year = workingYear(), kind = num(a, "STAC"), type = num(a, "TYP_STAC");
  const std::vector<SumColumn> cols = main ? sumColumns(year, kind, type) : sumColumnsM(year, kind);
  plat::Value payer(num(a, "SMOFIN"));
  const int smo = num(a, "SMO");
  // Turns the stored code into a menu choice: 0 is choice 6, an ordinary insurer code is choice 1,
  // and a group code is 101 minus itself, so 99 gives 2 and 98 gives 3. The write after the form
  // reverses this.
  plat::Value covered(smo == 0 ? 6 : (smo >= 1 && smo < NLASTVIDSMP) ? 1 : 101 - smo);
  plat::Value pop(num(a, "POP"));
  plat::Value flow(main ? num(a, "FIN_FLOW") : 0);
  std::vector<plat::Value> money;
  // The values must all be in place before the form elements bind to them; adding to the vector
  // later could move its entries and leave the elements pointing at old memory.
  for (const SumColumn& c : cols) money.push_back(plat::Value::num(a.get(c.field).number(), c.width, c.dec));

  std::vector<fw::FormElement> e;
  fw::FormElement ins;
  ins.labelRow = 1;
  ins.labelCol = 2;
  ins.label = S("СМО(филиал)"_cp);
  ins.fieldCol = 20;
  ins.kind = fw::ElementKind::UserDrawn;
  ins.data = fw::GetSet::of(payer);
  ins.cargo.display = [](int, int, const plat::Value& v, fw::GetField&) { SAY_SMO(int(v.number())); };
  // The picker starts from the insurer chosen so far.
  ins.cargo.change = [&a, alias](const plat::Value& v, fw::GetField&) {
    a.put("SMOFIN", v);
    return plat::Value(GETSMO(alias));
  };
  ins.valid = fw::Condition(std::function<bool(fw::GetField&)>([&](fw::GetField&) {
    // Without a paying insurer the other two choices are fixed: combined population and cover
    // choice 6. As choice 6 stores the payer's code, `SMO` then becomes 0 as well.
    if (int(payer.number()) == 0) {
      pop = plat::Value(2);
      covered = plat::Value(6);
    }
    return true;
  }));
  e.push_back(ins);
  // The year decides which cover choices can be picked: 2007 allows 1, 3, 4 and 6, while from 2010
  // on just 1 is left. The values have to stay 1 to 6, since the stored group code is computed
  // from them.
  e.push_back(dropDown(3, S("СМП(незастрах.)   "_cp), covered, 25,
                       {1, 2, 3, 4, 5, 6},
                       {S("финанс.СМО"_cp), S("всех СМО"_cp), S("всех СМО+незастрах."_cp),
                        S("недейств.СМО+незастр."_cp), S("действ.СМО"_cp), S("незадейств.договорами"_cp)},
                       {true, year <= 2006, year == 2007 || year == 2008, year == 2007 || year == 2008,
                        year == 2009, year == 2006 || year == 2007}));
  // Separate rows for the working and non-working population can be chosen up to 2010; later years
  // allow just the combined value 2.
  e.push_back(dropDown(5, S("Статус населения  "_cp), pop, 12, {0, 1, 2},
                       {S("работающее"_cp), S("неработающее"_cp), S("раб.+нераб."_cp)},
                       {year <= 2010, year <= 2010, true}));
  int row = 7;
  // The flow list takes two form rows, which moves the money fields down from row 7 to row 9. For
  // 2024, kind 9 and type 2 the single field `MEE` stands on row 9 and the window becomes 13 high.
  if (main && year >= 2024 && type == 2) {
    std::vector<plat::Value> values;
    std::vector<std::string> texts;
    for (const FinFlow& f : finFlowsOffered(year, kind)) {
      values.push_back(plat::Value(f.code));
      texts.push_back(f.text);
    }
    e.push_back(dropDown(row, S("Финансовый поток  "_cp), flow, 51, values, texts));
    row += 2;
  }
  for (size_t i = 0; i < cols.size(); ++i) {
    fw::FormElement f = plainField(row++, 2, cols[i].label, money[i],
                                   cols[i].dec ? S("999999999999.99") : S("999999999999"));
    f.fieldCol = 30;
    // Fields marked for type 0 stay on the form for other types but cannot be entered. The browse
    // applies the same condition to its cells, so the two have to change together.
    if (cols[i].typeZeroOnly) f.when = fw::Condition(type == 0);
    e.push_back(f);
  }
  fw::WindowRecord r;
  r.height = row + 3;
  r.width = main ? 73 : 50;
  r.title = S("Суммы на снятие"_cp);
  r.frame = true;
  r.shadow = true;
  // Nothing has been written yet at this point. When the window cannot open, an edited row keeps
  // its values, and a newly added row is still empty and gets removed by `finishSumsEdit`.
  if (fw::XPWOPEN(r) < 0) return;
  {
    fw::CloseCurrentWindow closeIt;
    auto form = fw::XPNEWGET(std::move(e));
    fw::XPRUNGET(form);
  }
  // Has to be read before the loop below overwrites the field, because `PCMPFACT` runs just when
  // the form changed this amount.
  const double meeBefore = main ? a.get("MEE").number() : 0;
  a.put("SMOFIN", payer);
  const int choice = int(covered.number());
  // Choices 1 and 6 store the payer's own code, which is 0 when there is no payer. The group
  // choices store 101 minus the choice, so 2 becomes 99 and 5 becomes 96.
  a.put("SMO", plat::Value(choice == 1 || choice == 6 ? int(payer.number()) : 101 - choice));
  a.put("POP", pop);
  if (main) a.put("FIN_FLOW", flow);
  for (size_t i = 0; i < cols.size(); ++i) a.put(cols[i].field, plat::Value(money[i].number()));
  a.flush();
  if (main && a.get("MEE").number() != meeBefore) PCMPFACT();
}

}  // namespace

void finishSumsEdit(const std::string& alias, bool added, const std::vector<plat::Value>& saved) {
  db::WorkArea& a = workspace().at(alias);
  const bool main = alias == "SUMSMO";
  // Expects the edited row to be current and locked by the caller. An empty row is dropped before
  // the duplicate search, so leaving a new row without amounts removes it with no message.
  if (dataFieldsEmpty(a, firstDataField(alias))) {
    PEDITZAP(alias);
    a.deleteRecord();
    a.flush();
    return;
  }
  // Another row with the same key and flow makes this one a duplicate, but only a row with data
  // that no other workstation holds: a row another workstation is still entering may yet be left
  // empty, and an empty row nobody holds is the leftover of a run that died, removed here.
  const uint32_t self = uint32_t(a.recNo());
  const std::string key = a.currentKey(1);
  // The flow is compared apart from the key: two `SUMSMO` rows with equal keys but flows 1 and 3
  // are both kept. `SUMSMOM` rows are compared by key alone.
  const int flow = main ? num(a, "FIN_FLOW") : 0;
  const int from = firstDataField(alias);
  bool duplicate = false;
  {
    // The candidates are collected first and handled afterwards, because locking, moving to and
    // deleting rows during the index walk would disturb its position.
    std::vector<uint32_t> others;
    {
      db::PositionGuard keep(a);
      a.setOrder(1);
      for (a.seekKey(key); !a.eof() && a.currentKey(1) == key; a.skip(1))
        if (uint32_t(a.recNo()) != self && (!main || num(a, "FIN_FLOW") == flow))
          others.push_back(uint32_t(a.recNo()));
    }
    for (uint32_t rec : others) {
      if (!a.lockRecord(rec, true)) continue;  // held by another workstation
      a.goTo(rec);
      // The row may have been deleted by another workstation between the walk and the lock, so its
      // state is looked at again once the lock is held.
      if (!a.deleted()) {
        if (!dataFieldsEmpty(a, from)) {
          duplicate = true;
        } else {
          PEDITZAP(alias);
          a.deleteRecord();
          a.flush();
        }
      }
      // Gives back this one record; the edited row must stay locked until `editSumsRow` has
      // finished with it.
      a.unlockRecord(rec);
    }
  }
  // The loop above may have left the position on another row. The message and the deletion below
  // work on the current row, so it has to be the edited one again.
  a.goTo(self);
  if (duplicate) {
    const int year = workingYear(), kind = num(a, "STAC"), type = num(a, "TYP_STAC");
    std::string text = S("Сообщение|Будьте внимательны!|"_cp) +
                       (added ? S("Добавленная"_cp) : S("Отредактированная"_cp)) +
                       S(" запись по финанс.СМО '"_cp) + SEEKSMO(num(a, "SMOFIN")) +
                       S("',|население '"_cp) + popLong(num(a, "POP")) + S("', СМП '"_cp) +
                       coveredText(num(a, "SMO")) + "'";
    if (year >= 2014 && kind == 1)
      text += type == 0 ? S(", КС за иключением ВМП"_cp) : S(", ВМП"_cp);
    if (year >= 2024 && kind == 9)
      text += type == 0 ? S(", МП за искл. МП сверх БП ОМС"_cp) : S(", МП сверх БП ОМС (кроме пар-ки)"_cp);
    if (main && year >= 2024 && flow != 0) text += S(",|фин.поток '"_cp) + finFlowText(flow) + "'";
    text += S("|является дублем и будет удалена !|Для корректировки суммы найдите нужную запись."_cp);
    fw::PMSG(text);
    PEDITZAP(alias);
    a.deleteRecord();
    a.flush();
    return;
  }
  // Reached just by a row that stays, with the values saved before the form opened.
  CHECKALLVAR(alias, saved);
}

void editSumsRow(const std::string& alias, bool added) {
  db::WorkArea& a = workspace().at(alias);
  if (a.eof()) return;
  // The lock comes before the old values are saved, so they cannot become outdated while the form
  // is open. It is held through the form and the duplicate check, and a row locked elsewhere is
  // left untouched.
  if (!a.lockRecord()) {
    fw::PMSG("Сообщение|Кто-то редактирует эту запись ..."_cp, "Немного подождите"_cp);
    return;
  }
  const std::vector<plat::Value> saved = FILLALLVAR(alias);
  runSumsForm(alias);
  finishSumsEdit(alias, added, saved);
  a.unlock();
  a.commit();
}

bool addSumsRow(const std::string& alias, int month, int kind, int type) {
  db::WorkArea& a = workspace().at(alias);
  db::WorkArea& lpu = workspace().at("LPU");
  if (!ADDREC(alias)) {
    fw::SOUND(200, 1);
    fw::SOUND(200, 1);
    fw::PMSG("Сообщение|Не могу добавить запись | ошибка в сети ..."_cp);
    return false;
  }
  const int year = workingYear();
  a.put("YEAR", plat::Value(year));
  a.put("MONTH", plat::Value(month));
  a.put("NPPLPU", plat::Value(num(lpu, "NPP")));
  a.put("STAC", plat::Value(kind));
  a.put("TYP_STAC", plat::Value(type));
  // The payer and the covered insurer start with the same code and the population as the combined
  // value 2. The row stays current on return, so `editSumsRow` can open the form on it straight
  // away.
  a.put("SMOFIN", plat::Value(3));
  a.put("POP", plat::Value(2));
  a.put("SMO", plat::Value(3));
  // The starting flow is the first one `finFlowsOffered` lists, 1 for kind 9 and 8 for kind 2, so
  // the drop-down opens on a value it contains. Outside type 2 from 2024 on it is 0, which has no
  // text.
  if (alias == "SUMSMO")
    a.put("FIN_FLOW", plat::Value(year >= 2024 && type == 2 ? (kind == 9 ? 1 : 8) : 0));
  PEDITZAP(alias);
  a.unlock();
  a.commit();
  return true;
}

void finishSumsEntry() {
  db::WorkArea& a = workspace().at("SUMSMO");
  if (a.eof()) return;
  const int year = workingYear(), kind = num(a, "STAC"), type = num(a, "TYP_STAC");
  const int month = num(a, "MONTH"), payer = num(a, "SMOFIN"), pop = num(a, "POP");
  const std::string q = S("Запрос|Подтверждаете, что ввод справок по| СМО '"_cp) + SEEKSMO(payer) +
                        "',|" + monthName(month) + " " + std::to_string(year) + S(" г.,|"_cp) +
                        kindOfCareText(kind, type) + S("| завершен?"_cp);
  if (fw::PMSG(q, "~Да|~Нет "_cp, 2, 2) != 1) return;
  db::PositionGuard keep(a);
  a.setOrder(2);
  // The MO is not part of this key, so the flag goes to the rows of all MOs that share the current
  // row's year, payer, month, kind, type and population.
  const std::string key = str(year, 4) + str(payer, 2) + str(month, 2) + str(kind, 1) +
                          str(type, 1) + str(pop, 1);
  std::vector<std::string> skipped;
  for (a.seekKey(key); !a.eof() && plat::textEq(a.currentKey(2), key); a.skip(1)) {
    // Rows flagged earlier are passed over before a lock is tried, so repeating the command
    // touches just the rest. A row that cannot be locked does not stop the run; its MO is
    // collected and reported at the end.
    if (num(a, "PR_FINISH") == 1) continue;
    if (!MYLOCK("SUMSMO", "r")) {
      skipped.push_back(SEEKLPU(num(a, "NPPLPU")));
      continue;
    }
    a.put("PR_FINISH", plat::Value(1));
    a.unlock();
  }
  a.commit();
  reportNotWritten(skipped);
}

// ---- the browses ---------------------------------------------------------------------------------

namespace {

// FOOTCOL1: the column total in the footer cell, before an edit and after a changing one.
void showColumnTotal(const std::string& alias, const std::string& field, int footerCell, int width,
                     int dec, const std::string& scope) {
  fw::PTFOOT(plat::formatNumber(columnTotal(alias, field, scope), width, dec), footerCell, false);
}

// MYEVSUMSMO: footer cell 1 names the covered insurer of the current row.
void sumsFooter(const std::string& alias) {
  db::WorkArea& a = workspace().at(alias);
  if (a.eof()) return;
  const int smo = num(a, "SMO");
  std::string text = S("СМП:"_cp);
  if (smo == 0) text += S("незадейств.договорами"_cp);
  else if (smo >= NLASTVIDSMP) text += coveredText(smo);
  else text += S("фин.СМО"_cp);
  // Padding to 30 characters wipes the remains of a longer name when the next row has a shorter
  // one.
  fw::PTFOOT(plat::padr(text, 30), 1);
}

void runSumsBrowse(const std::string& alias, int month, int kind, int type) {
  db::Workspace& ws = workspace();
  db::Workspace::SelectGuard keepSelect(ws);
  db::WorkArea& a = ws.at(alias);
  db::PositionGuard keep(a);
  db::WorkArea& lpu = ws.at("LPU");
  const int mo = num(lpu, "NPP");
  const int year = workingYear();
  const bool main = alias == "SUMSMO";
  // The editing right is asked for under `SUMSMO` for both tables, so `SUMSMOM` has no right of
  // its own.
  const bool edit = FEDIT("SUMSMO");
  const std::string scope = scopeKey(mo, month, kind, type);
  a.setOrder(1);
  a.seekKey(scope);
  fw::TableSpec spec;
  spec.alias = alias;
  spec.workspace = &ws;
  fw::BrowseColumn payer;
  payer.width = main ? 15 : 10;
  payer.heading = main ? S("Финанс.СМО|(филиал)"_cp) : S("Финанс.СМО(филиал)"_cp);
  payer.get = [](db::WorkArea& r) { return plat::Value(SEEKSMO(num(r, "SMOFIN"))); };
  payer.editable = [] { return false; };
  spec.columns.push_back(payer);
  fw::BrowseColumn pop;
  pop.width = main ? 5 : 3;
  pop.heading = main ? S("Стат.|насел"_cp) : S("Население"_cp);
  pop.get = [](db::WorkArea& r) { return plat::Value(popShort(num(r, "POP"))); };
  pop.editable = [] { return false; };
  spec.columns.push_back(pop);
  std::vector<SumColumn> cols = main ? sumColumns(year, kind, type) : sumColumnsM(year, kind);
  if (main && year >= 2024 && type == 2) {
    fw::BrowseColumn flow;
    flow.width = 44;
    flow.heading = S("Финансовый поток"_cp);
    flow.get = [](db::WorkArea& r) { return plat::Value(finFlowText(num(r, "FIN_FLOW"))); };
    flow.editable = [] { return false; };
    spec.columns.push_back(flow);
  }
  // Column numbers count from 1: the money columns start at 3, or at 4 when the flow column is
  // shown. The edit event subtracts this number to find the entry in `cols`, so a new text column
  // has to be added above this line.
  const int firstMoney = int(spec.columns.size()) + 1;
  for (const SumColumn& c : cols) {
    fw::BrowseColumn b = fw::BrowseColumn::field(c.field, c.width, c.heading);
    b.get = [c](db::WorkArea& r) { return plat::Value::num(r.get(c.field).number(), c.width, c.dec); };
    b.set = [c](db::WorkArea& r, const plat::Value& v) { r.put(c.field, plat::Value(v.number())); };
    const int cell = int(spec.columns.size()) + 1;
    // Asking whether the cell may be edited also puts the column's total into the footer, so the
    // user sees the sum before typing. Without the right, or for a field of type 0 under another
    // type, it refuses and leaves the footer alone.
    b.editable = [edit, c, type, alias, cell, scope] {
      if (!edit || (c.typeZeroOnly && type != 0)) return false;
      showColumnTotal(alias, c.field, cell, c.width, c.dec, scope);
      return true;
    };
    spec.columns.push_back(b);
  }
  spec.whileCond = [scope](db::WorkArea& r) { return plat::textEq(r.currentKey(1), scope); };
  spec.scopeKey = [scope] { return plat::Value(scope); };
  const std::string kindTitle = kind == 0 ? S("пол-ка,"_cp) : kind == 1 ? S("стац.,"_cp)
                                : kind == 2 ? S("параклин.,"_cp) : kind == 3 ? S("СкорПом.,"_cp) : S();
  const std::string moName = plat::alltrim(lpu.get("NAME").text());
  spec.window.title = main ? kindTitle + monthName(month) + ", " + moName
                           : S("ПрМодерн., "_cp) + (kind == 0 ? S("пол-ка"_cp) : S("стац."_cp)) + ", " +
                                 monthName(month) + ", " + moName;
  spec.window.height = 18;
  spec.readOnly = [edit] { return !edit; };
  if (edit)
    spec.status = main ? S("2Добавит,3Удалить,4Редакт,5ЗакрВвод,9Сверка"_cp)
                       : S("2Добавит,3Удалить,4Редакт"_cp);
  spec.keyHandler = [month, kind, type, alias, edit](int key, fw::TableRecord&) {
    EDITSUMSMO(key, month, kind, type, alias, edit);
  };
  spec.event = [alias, cols, firstMoney, scope, main](int event, fw::TableRecord& t) {
    if (event == fw::EV_EDITED) {
      const int col = fw::PTCOLPOS();
      if (col >= firstMoney && size_t(col - firstMoney) < cols.size()) {
        const SumColumn& c = cols[size_t(col - firstMoney)];
        db::WorkArea& r = workspace().at(alias);
        // The follow-up work runs just while the edit's row lock is held, and `PCMPFACT` just for
        // the `MEE` column. The total is computed after the flush, so it includes the new amount.
        if (r.holdsLock()) {
          PEDITZAP(alias);
          if (main && c.field == "MEE") PCMPFACT();
          r.flush();
        }
        showColumnTotal(alias, c.field, col, c.width, c.dec, scope);
      }
    }
    fw::PTEVENT_DEFAULT(event, t);
    if (event == fw::EV_STABLE || event == fw::EV_TOP || event == fw::EV_BOTTOM) {
      // The lock of an in-place edit lasts only while the cell is written: the browse at rest
      // holds no row, so other workstations may edit, flag and compare it.
      workspace().at(alias).unlock();
      if (!t.empty) sumsFooter(alias);
    }
  };
  auto table = fw::XPTNEW(std::move(spec));
  table->editMode = edit;
  fw::XPTRUN(table);
  fw::XPTKILL(table);
  // Frees the row if the browse was left before it came to rest after an edit.
  a.unlock();
}

}  // namespace

void viewSums(int month, int kind, int type) {
  FW_TRACE();
  runSumsBrowse("SUMSMO", month, kind, type);
}
void viewSumsM(int month, int kind) {
  FW_TRACE();
  // Type 0 is passed because the columns of this table depend on year and kind alone.
  runSumsBrowse("SUMSMOM", month, kind, 0);
}

void EDITSUMSMO(int key, int month, int kind, int type, const std::string& alias, bool edit) {
  fw::TableRecord& t = *fw::ATABELEM;
  db::WorkArea& a = workspace().at(alias);
  const bool main = alias == "SUMSMO";
  if (edit && key == con::K_F2) {
    if (addSumsRow(alias, month, kind, type)) {
      // The new row goes straight into the form. If it is left without amounts, `finishSumsEdit`
      // deletes it again, so an abandoned F2 adds nothing to the table.
      editSumsRow(alias, true);
      fw::PTCOMMAND(4);
    }
    return;
  }
  // On an empty table or without the editing right these keys fall through to `PTAPPLYKEY` at the
  // end, as do the keys not handled here. The branches that act on a key return before it, so no
  // key is applied twice.
  if (edit && !t.empty && (key == con::K_F4 || key == con::K_ENTER)) {
    editSumsRow(alias, false);
    fw::PTCOMMAND(4);
    return;
  }
  if (edit && !t.empty && key == con::K_F3) {
    if (a.lockRecord()) {
      PEDITZAP(alias);
      a.deleteRecord();
      a.unlock();
      a.commit();
    } else {
      fw::PMSG("Сообщение|Данные захвачены другим пользователем !"_cp);
    }
    fw::PTCOMMAND(4);
    return;
  }
  // F5 and F9 work for `SUMSMO` alone, which matches the status line built in `runSumsBrowse`.
  if (edit && main && !t.empty && key == con::K_F5) {
    finishSumsEntry();
    fw::PTCOMMAND(4);
    return;
  }
  if (edit && main && !t.empty && key == con::K_F9) {
    PFACT4SMO();
    fw::PTCOMMAND(4);
    return;
  }
  fw::PTAPPLYKEY(key);
}

}  // namespace su
