// reports/shared.cpp: the tree walks, the additional-financing test, the insurer picker, the
// title texts, the row-to-text conversion and the speciality browse.
#include "reports/shared.hpp"

#include "framework/desktop.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"

namespace rp {

namespace db = plat::db;
namespace con = plat::con;
using namespace plat::text::literals;
using plat::Value;

namespace {

// `area` hands back a reference and serves the `LPU` walks; `maybe` gives a pointer that each
// caller here tests for null, so a table that is not found counts as one without rows.
db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
db::WorkArea* maybe(const char* alias) { return su::workspace().find(alias); }
int num(const db::WorkArea& a, std::string_view f) { return int(a.get(f).number()); }
std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
// The working year is parsed from its text at each call, so a change of `su::CFILEYEAR` takes
// effect at once.
int workingYear() { return int(plat::parseNumber(su::CFILEYEAR)); }
std::string yearText() { return str(workingYear(), 4); }
std::string S(std::string_view v) { return std::string(v); }

// The record numbers of the children of `code` (order 2, in name order).
std::vector<uint32_t> children(db::WorkArea& lpu, const std::string& code) {
  std::vector<uint32_t> out;
  // The seek lands on the first child. `code` must be the full 4 characters wide: cut to "  1" it
  // would also match the keys of parent "  12".
  if (!lpu.seekKey(code)) return out;
  // The record numbers are gathered first and visited later, because the descent moves this same
  // area and would lose the place of a running skip.
  for (; !lpu.eof() && lpu.currentKey(lpu.order()).compare(0, code.size(), code) == 0; lpu.skip())
    out.push_back(uint32_t(lpu.recNo()));
  return out;
}

// The descent under `code` on `LPU` order 2: `leaf` at each leaf (the area on it); a true answer
// ends the walk. The area is put back on its record.
bool descend(const std::string& code, const std::function<bool()>& leaf) {
  db::WorkArea& lpu = area("LPU");
  // Saved before `children` runs, since its seek moves the area.
  const uint32_t rec = uint32_t(lpu.recNo());
  const std::vector<uint32_t> kids = children(lpu, code);
  bool stop = false;
  if (!kids.empty()) {
    for (uint32_t k : kids) {
      lpu.goTo(k);
      // A true answer rises through every level of the recursion, and each level goes back to its
      // own record on the way out.
      if (descend(str(num(lpu, "NPP"), 4), leaf)) {
        stop = true;
        break;
      }
    }
    lpu.goTo(rec);
    return stop;
  }
  // Without children the leaf is the record the area stood on at entry, not one looked up by
  // `code`. The caller must therefore stand on the row of `code` whenever that code may itself be
  // a leaf.
  lpu.goTo(rec);
  return leaf();
}

void leafLine() {
  con::console().writeLine(plat::substr(area("LPU").get("NAME").text(), 1, 48));
}

// Whether `alias` has a row whose key on `order` begins with `key`.
bool hasRow(const char* alias, const std::string& key, int order = 1) {
  db::WorkArea* a = maybe(alias);
  if (!a) return false;
  // The guard puts the area back on return, so a test made in the middle of a walk or a scan does
  // not disturb it.
  db::PositionGuard keep(*a);
  a->setOrder(order);
  return a->seekKey(key);
}

std::string monthName(int m) {
  static const std::string_view names[] = {"Январь"_cp, "Февраль"_cp, "Март"_cp,     "Апрель"_cp,
                                      "Май"_cp,    "Июнь"_cp,    "Июль"_cp,     "Август"_cp,
                                      "Сентябрь"_cp, "Октябрь"_cp, "Ноябрь"_cp, "Декабрь"_cp};
  // A month outside 1..12 gives an empty name instead of reading past the table.
  if (m < 1 || m > 12) return {};
  return std::string(names[m - 1]);
}

// The current row's name with its top territory in brackets when it has a parent (order 1).
std::string rowWithTerritory() {
  db::WorkArea& lpu = area("LPU");
  std::string t = plat::alltrim(lpu.get("NAME").text());
  // A row with parent 0 is itself a top territory, so it gets no brackets.
  if (num(lpu, "NPPPREV") != 0) t += "(" + su::SEEKTER(num(lpu, "NPP")) + ")";
  return t;
}

// The parent's trimmed name, or "Все территории"_cp when the row has none.
std::string parentName() {
  db::WorkArea& lpu = area("LPU");
  const int parent = num(lpu, "NPPPREV");
  if (parent != 0) {
    // The name is copied into the result before the guard moves the area back to the row. A parent
    // code that is not found falls through to the same text as no parent.
    db::PositionGuard keep(lpu);
    lpu.setOrder(1);
    if (lpu.seekKey(str(parent, 4))) return plat::alltrim(lpu.get("NAME").text());
  }
  return S("Все территории"_cp);
}

}  // namespace

// ---- tree walks -----------------------------------------------------------------------------

void GODOWN1(const std::string& code, const std::function<void()>& block) {
  db::WorkArea& lpu = area("LPU");
  // Only the order needs saving here, as `descend` returns to the record by itself. The block
  // always answers false to the walk, so every leaf is visited.
  const int order = lpu.order();
  lpu.setOrder(2);
  descend(code, [&] {
    leafLine();
    block();
    return false;
  });
  lpu.setOrder(order);
}

// Unlike `GODOWN1` and `GODOWN5`, this walk does not set the order: the caller must already have
// `LPU` on order 2. The tests run one after another until one finds a row, so an MO with data in
// several tables is still listed once.
void GODOWN3(const std::string& code, MoList& list, const std::string& table,
             const std::string& second, int independent, const std::string& third,
             const std::string& perCapita, int kind, const std::string& sums) {
  descend(code, [&] {
    db::WorkArea& lpu = area("LPU");
    // A leaf that fails this test is skipped before any table is sought.
    if (independent != 0 && !(lpu.get("TYPE1").number() != 0 && lpu.get("TYPE2").number() == 0))
      return false;
    const int mo = num(lpu, "NPP");
    const std::string c = str(mo, 4);
    bool has = table != "#" && hasRow(table.c_str(), c);
    // This key puts the year before the code: MO 27 in 2015 is sought as "2015  27".
    if (!has && second == "OTHER") has = hasRow("OTHER", yearText() + c);
    if (!has && third == "PAR") has = hasRow("PAR", c);
    if (!has && perCapita == "TARPF" && kind != 2 && kind != 3) {
      // The key is a 2-character tariff code, the MO and the year, so MO 27 in 2015 gives " 2
      // 272015". Kinds 10 and 14 try " 2" here and then " 1" below; kind 4 tries only " 1", and
      // the other kinds of this list only " 2".
      if (kind == 1 || kind == 10 || kind == 14 || kind == 16 || kind == 17 || kind == 19)
        has = hasRow("TARPF", " 2" + c + yearText());
      if (!has && (kind == 4 || kind == 10 || kind == 14)) has = hasRow("TARPF", " 1" + c + yearText());
    }
    if (!has && sums == "SUMSMO") has = hasRow("SUMSMO", yearText() + c);
    if (has) list.emplace_back(mo, lpu.get("NAME").text());
    return false;
  });
}

// The caller sets order 2 on `LPU` here too. A missing `table` adds nothing, though the names of
// the leaves are still written to the console.
void GODOWN4(const std::string& code, MoList& list, const std::string& table, int level) {
  descend(code, [&] {
    leafLine();
    db::WorkArea& lpu = area("LPU");
    const int mo = num(lpu, "NPP");
    db::WorkArea* t = maybe(table.c_str());
    if (!t) return false;
    db::PositionGuard keep(*t);
    t->setOrder(1);
    if (t->seekKey(str(mo, 4))) {
      const int cat = num(*t, "CATEGORY");
      // The category is read from the first row found for the MO; later rows are not looked at.
      // Level 2, for example, accepts categories 2 and 6.
      if (level == 0 || cat == level || cat == level + 4) list.emplace_back(mo, lpu.get("NAME").text());
    }
    return false;
  });
}

namespace {

// Whether one MO has additionally financed care of the group.
bool additionalAt(int formMode, int mo, int group, int from, int to, const std::vector<int>& places,
                  int subset) {
  const std::string c = str(mo, 4);
  const int year = workingYear();
  // Runs `test` over the `VED` rows of the MO for each month and place until one passes. With
  // `from` above `to`, or with no places, nothing is scanned and the answer is false.
  auto vedRows = [&](const std::function<bool(db::WorkArea&)>& test) {
    db::WorkArea* ved = maybe("VED");
    if (!ved) return false;
    db::PositionGuard keep(*ved);
    ved->setOrder(1);
    for (int m = from; m <= to; ++m)
      for (int p : places) {
        // MO 27, month 3 and place 1 give the key "  27 3 1"; the fixed widths keep month 1 apart
        // from months 10 to 12.
        const std::string key = c + str(m, 2) + str(p, 2);
        for (bool ok = ved->seekKey(key); ok && !ved->eof(); ved->skip()) {
          // The rows of one key stand together on order 1, so the first different prefix ends this
          // scan.
          if (ved->currentKey(1).compare(0, key.size(), key) != 0) break;
          if (test(*ved)) return true;
        }
      }
    return false;
  };
  switch (group) {
    case 1:
      // The tariff test comes first and may spare the scan of the register. Its code is " 9" from
      // 2023 and " 6" before, and form mode 4 does not use it.
      if (formMode != 4 && hasRow("TARPF", str(year >= 2023 ? 9 : 6, 2) + c + yearText())) return true;
      // With `nbeg` 0 the register is not scanned, so the answer rests on the tariff test alone.
      if (settings().nbeg == 0) return false;
      return vedRows([&](db::WorkArea& v) {
        // `TAR1_T` counts for any subset, while the `OVER_BASE` values 8 to 12 count only for
        // subsets 0 and 3.
        const int ob = num(v, "OVER_BASE");
        return num(v, "TAR1_T") > 0 ||
               ((ob >= 8 && ob <= 12) && (subset == 0 || subset == 3));
      });
    case 2:
      return vedRows([&](db::WorkArea& v) {
        // Each test holds only for its own subsets: with subset 2 only `OVER_BASE` 4 passes, and
        // with subset 1 only a tariff amount that is not zero.
        const int ob = num(v, "OVER_BASE");
        if (ob == 4 && (subset == 0 || subset == 2 || subset == 3)) return true;
        if ((ob == 2 || ob == 3 || ob == 5 || ob == 6 || ob == 10 || ob == 12) &&
            (subset == 0 || subset == 3))
          return true;
        return (num(v, "TAR1_T") != 0 || num(v, "TAR2_T") != 0) &&
               (subset == 0 || subset == 1 || subset == 4);
      });
    case 3: {
      // The `PAR` key used here is the code and the month without a place, so `places` has no
      // effect on this group.
      db::WorkArea* par = maybe("PAR");
      if (!par) return false;
      db::PositionGuard keep(*par);
      par->setOrder(1);
      for (int m = from; m <= to; ++m) {
        const std::string key = c + str(m, 2);
        for (bool ok = par->seekKey(key); ok && !par->eof(); par->skip()) {
          if (par->currentKey(1).compare(0, key.size(), key) != 0) break;
          if (num(*par, "OVER_BASE") == 7) return true;
        }
      }
      return false;
    }
    case 4:
      // This group reads no register rows: months, places and subset do not matter, and form mode
      // 4 always gets false.
      return formMode != 4 && hasRow("TARPF", str(10, 2) + c + yearText());
    default:
      return false;
  }
}

}  // namespace

bool GODOWN5(int formMode, const std::string& code, int group, int from, int to,
             const std::vector<int>& places, int subset) {
  db::WorkArea& lpu = area("LPU");
  // The walk stops at the first MO that passes, so the console shows names only up to that one.
  // The order is put back in either case.
  const int order = lpu.order();
  lpu.setOrder(2);
  const bool found = descend(code, [&] {
    leafLine();
    return additionalAt(formMode, num(lpu, "NPP"), group, from, to, places, subset);
  });
  lpu.setOrder(order);
  return found;
}

bool FVIEWDLO17(int formMode, int scope, int group, int from, int to,
                const std::vector<int>& places, int subset) {
  db::WorkArea& lpu = area("LPU");
  if (lpu.eof()) return false;
  db::PositionGuard keep(lpu);
  // The code is read when the test runs, so it belongs to the row the area is on at that moment.
  // `descend` relies on this when the row is a leaf.
  auto test = [&] { return GODOWN5(formMode, str(num(lpu, "NPP"), 4), group, from, to, places, subset); };
  if (scope == 0) return test();
  std::string parent;
  if (formMode == 10) {
    // Form mode 10 takes all children of the row's top territory, however deep the row lies; the
    // other modes take the children of its direct parent.
    const su::NamedCode ter = su::SEEKTER(num(lpu, "NPP"), true);
    parent = str(ter.code, 4);
  } else {
    // A top territory has parent 0, so the key becomes "   0" and the loop below goes over all top
    // territories.
    parent = str(num(lpu, "NPPPREV"), 4);
  }
  lpu.setOrder(2);
  for (uint32_t rec : children(lpu, parent)) {
    // `GODOWN5` needs the area on the row whose code it gets, hence the move before each test. The
    // guard above undoes these moves at the end.
    lpu.goTo(rec);
    if (test()) return true;
  }
  return false;
}

// ---- the insurer picker -------------------------------------------------------------------------

namespace {
// Cleared before each browse, set by Enter in the key handler and read once the browse has ended.
bool gSmoChosen = false;
// The picker's letter search, as the insurer editors' picker has it (`EDITSMO`): up to 30
// letters sought after "0" on the order by name; a fresh text for each picker.
fw::IncrementalSearch gSmoSearch;
}  // namespace

// `code` is not sought: 0 starts the browse at the top, and any other value leaves it on the
// record `SMO` stands on. The caller must have placed the area on that insurer beforehand.
int GETSMO(int code, bool allowNone) {
  db::WorkArea* smo = maybe("SMO");
  if (!smo) return 0;
  const auto start = smo->position();
  smo->setOrder(2);
  if (code == 0) smo->goTop();
  fw::TableSpec spec;
  spec.alias = "SMO";
  spec.columns = {fw::BrowseColumn::field("NAME", 25, S("Наименование"_cp)),
                  fw::BrowseColumn::field("NPP", 4, S("Код"_cp))};
  gSmoSearch = fw::IncrementalSearch{};
  gSmoSearch.maxLen = 30;
  gSmoSearch.accepts = [](int k) { return k >= 32 && k <= 254; };
  // The order by name has "0" before the name, so the typed letters "АБ" are sought as "0АБ".
  gSmoSearch.keyOf = [](const std::string& text) { return "0" + text; };
  spec.keyHandler = [](int key, fw::TableRecord& t) {
    if (key == fw::K_BROWSE_START) return;
    if (key == con::K_ENTER) {
      // On an empty table Enter does nothing, so no choice is recorded without a row.
      if (!t.empty) {
        gSmoChosen = true;
        fw::PTCOMMAND(1);
      }
      return;
    }
    // The search sees the key before the general commands do, so a typed letter it accepts is not
    // also applied as a command.
    if (gSmoSearch.handle(key)) return;
    fw::PTAPPLYKEY(key);
  };
  spec.readOnly = [] { return true; };
  spec.window.height = 17;
  spec.window.frame = true;
  spec.window.shadow = true;
  spec.window.mode = 5;
  spec.window.title = S("Реестр CMO"_cp);
  gSmoChosen = false;
  auto t = fw::XPTNEW(std::move(spec));
  fw::XPTRUN(t, false, true);
  fw::XPTKILL(t);
  // Any key but Esc that ends the browse takes its row.
  int chosen = 0;
  if ((gSmoChosen || con::console().keyboard().lastKey() != con::K_ESC) && !smo->eof()) {
    // The code is read while `SMO` is still on the chosen row, before the restore. As 0 already
    // means that nothing was chosen, an insurer with code 0 needs -1 to be told apart.
    chosen = num(*smo, "NPP");
    if (chosen == 0 && allowNone) chosen = -1;
  }
  // Only the record number comes from the saved position; the order becomes 1 whatever it was at
  // entry.
  smo->restore({1, start.recno});
  return chosen;
}

// ---- titles ---------------------------------------------------------------------------------------

std::string FTITLELPU(int scope) {
  db::WorkArea& lpu = area("LPU");
  db::PositionGuard keep(lpu);
  lpu.setOrder(1);
  // An area past its end stands for no particular place, which the title words as all territories.
  if (lpu.eof()) return S("Все территории"_cp);
  return scope == 0 ? rowWithTerritory() : parentName();
}

std::string FTITLEPERIOD(int period) {
  const ReportSettings& s = settings();
  std::string t;
  // Period 0 takes the months from the settings: months 1 and 3 of 2015 give "Январь-Март 2015
  // г.", and equal months are named once. Any other period is printed as a quarter number, so 2
  // gives "2-й квартал 2015 г.".
  if (period == 0) {
    t = s.nbeg != s.nend ? monthName(s.nbeg) + "-" + monthName(s.nend) + " " : monthName(s.nbeg) + " ";
  } else {
    t = std::to_string(period) + S("-й квартал "_cp);
  }
  return t + yearText() + S(" г."_cp);
}

namespace {

std::string subsetText(int code, int year) {
  static const std::string_view texts2015[] = {
      "МП, вкл.ВМП,МП сверх БП ОМС,МП из МБТ(НСЗ) ФФОМС"_cp,
      "МП за искл.ВМП,МП сверх БП ОМС,МП из МБТ(НСЗ) ФФОМС"_cp,
      "ВМП"_cp,
      "МП сверх БП ОМС"_cp,
      "МП, вкл.ВМП,МП из МБТ(НСЗ) ФФОМС(за искл.МП сверх БП ОМС)"_cp,
      "МП, вкл.МП из МБТ(НСЗ) ФФОМС(за искл.ВМП,МП сверх БП ОМС)"_cp,
      "МП из НСЗ ФФОМС"_cp,
      "ВМП за искл. ВМП из МБТ ФФОМС"_cp,
      "ВМП из МБТ ФФОМС"_cp,
      "МП из МБТ ФФОМС"_cp};
  if (code < 0 || code > 9) return {};
  // The table holds the wording of 2015 and 2016. In other years codes 0, 1 and 4 have their own
  // texts, and the remaining codes still use the table.
  if (year != 2015 && year != 2016) {
    if (code == 0) return S("МП, вкл.ВМП,МП сверх БП ОМС"_cp);
    if (code == 1) return S("МП за искл.ВМП,МП сверх БП ОМС"_cp);
    if (code == 4) return S("МП, вкл.ВМП(за искл.МП сверх БП ОМС)"_cp);
  }
  return std::string(texts2015[code]);
}

std::string attachmentText(int a, int year) {
  // The tables start at value 2, hence the index `a - 2`; values outside 2..4 have no text.
  if (a < 2 || a > 4) return {};
  static const std::string_view from2013[] = {
      "МО c учетом мед.услуг,оказанных всеми МО области гражданам,прикрепленным к МО-ФД"_cp,
      "МО в качестве МО-И гражданам, не прикрепленным к МО-ФД"_cp,
      "МО в качестве МО-И гражданам, прикрепленным к МО-ФД"_cp};
  static const std::string_view before2013[] = {
      "всеми МО области гражданам,прикрепл.к МО-ФД(пилотам)"_cp,
      "МО в качестве МО-И гражданам,прикрепл.к МО-И(не пилотам)"_cp,
      "МО в качестве МО-И гражданам,прикрепл.к МО-ФД(пилотам)"_cp};
  return std::string(year >= 2013 ? from2013[a - 2] : before2013[a - 2]);
}

std::string capitationText(int code, int kind) {
  // Kind 4 has its own wording, and the same code can mean different things: 0 is a call with two
  // extras here but the direct tariff for the other kinds.
  if (kind == 4) {
    switch (code) {
      case 3: return S("подушевому"_cp);
      case 0: return S("за вызов с ТЛТ и мед.эвак."_cp);
      case 8: return S("за вызов с ТЛТ"_cp);
      case 9: return S("за вызов с мед.эвак."_cp);
      case 2: return S("подушевому+за вызов"_cp);
      default: return {};
    }
  }
  switch (code) {
    case 0: return S("прямому тарифу"_cp);
    case 1: return S("подушев.тарифу и тарифу для взаиморасчетов"_cp);
    case 2: return S("всем тарифам"_cp);
    case 3: return S("подушевому тарифу"_cp);
    case 4: return S("тарифу для взаиморасчетов"_cp);
    default: return {};
  }
}

}  // namespace

std::string FTITLECOND(const TitleCond& c) {
  const int year = workingYear();
  // An omitted source becomes the neutral value of the year, so it adds no clause: before 2014
  // only values above 1 are worded, and from 2014 only values below 3.
  const int source = c.source ? *c.source : (year >= 2014 ? 3 : 1);
  std::vector<std::string> clauses;
  if (c.subset > 0) clauses.push_back(subsetText(c.subset, year));
  if (c.attachment > 1) clauses.push_back(S("мед.услуги, оказанные "_cp) + attachmentText(c.attachment, year));
  if (year < 2014 ? source > 1 : source < 3) {
    if (year < 2014) {
      if (source == 2) clauses.push_back(S("идентифицированные"_cp));
      else if (source == 3) clauses.push_back(S("расчетная ведомость и идентифицированные"_cp));
    } else {
      if (source == 1) clauses.push_back(S("по МП, оказанной в отч.периоде"_cp));
      else if (source == 2) clauses.push_back(S("по МП, оказанной ранее отч.периода"_cp));
    }
  }
  if (c.financing < 3) {
    std::string t = S("финансирование "_cp) +
                    (c.financing == 2 ? S("ч/з филиал"_cp) : c.financing == 1 ? S("ч/з СМО"_cp) : S("общее"_cp));
    // The insurer is named only inside the financing clause, so with `financing` 3 it does not
    // show at all.
    if (c.insurer != 0) t += " " + su::SEEKSMO(c.insurer);
    clauses.push_back(t);
  }
  if (c.fundHolders > 0)
    clauses.push_back(S("МО, "_cp) + (c.fundHolders == 1 ? S("участвующие в подушевом финансировании"_cp)
                                                         : S("не участвующие в подушевом финансировании"_cp)));
  // `fundHolders` -1 suppresses the payment clause even when `capitation` is given.
  if (c.fundHolders != -1 && c.capitation != 2)
    clauses.push_back(S("оплата МП по "_cp) + capitationText(c.capitation, c.kind));
  if (c.population < 3)
    clauses.push_back(S("население "_cp) + (c.population == 1 ? S("работающие"_cp) : S("неработающие"_cp)));
  if (c.volumes != 2) {
    static const std::string_view v[] = {"в рамках МЗ"_cp, "сверх МЗ"_cp, "все(кроме дог.ГПХ)"_cp, "по дог.ГПХ"_cp};
    clauses.push_back(S("объемы мед.услуг "_cp) +
                      (c.volumes >= 0 && c.volumes <= 3 ? std::string(v[c.volumes]) : std::string()));
  }
  if (c.stay > 0) {
    // `stay` counts from 1, so value 1 reads element 0 of `su::ALONG_R`. A value past the end
    // gives an empty text instead of a bad read.
    const std::string text = size_t(c.stay) <= su::ALONG_R.size() ? su::ALONG_R[size_t(c.stay - 1)] : "";
    clauses.push_back((c.stay >= 4 && c.stay <= 9 ? S("срок преб.в реан. "_cp) : "") + text);
  }
  // Without this exit a title with no conditions would end in "()".
  if (clauses.empty()) return {};
  std::string t = "(";
  for (size_t i = 0; i < clauses.size(); ++i) t += (i ? ", " : "") + clauses[i];
  return t + ")";
}

void PTITLE(fw::ReportRecord& text, int period, int scope, const TitleCond& c, bool pensioners) {
  text.composite = true;
  text.lines.push_back(FTITLELPU(scope));
  text.lines.push_back(FTITLEPERIOD(period));
  if (pensioners) {
    text.lines.push_back(S("(По застрах.нераб.пенсионерам,фин-ние ч/з СМО "_cp) + su::SEEKSMO(c.insurer) + ")");
  } else {
    TitleCond k = c;
    // The conditions are copied so that the length of stay can be dropped from this line without
    // touching the caller's values.
    k.stay = 0;
    text.lines.push_back(FTITLECOND(k));
  }
}

std::string FTITLE1(int period, int scope, const TitleCond& c) {
  return FTITLELPU(scope) + ", " + FTITLEPERIOD(period) + ",|" + FTITLECOND(c);
}

std::string FTITLE2(int period, int scope, int formMode, const TitleCond& c) {
  const int year = workingYear();
  std::string t;
  // From 2010 form mode 7 has no place in its title and begins with the period.
  if (!(formMode == 7 && year >= 2010)) {
    db::WorkArea& lpu = area("LPU");
    db::PositionGuard keep(lpu);
    lpu.setOrder(1);
    std::string place;
    if (lpu.eof()) place = S("Все территории"_cp);
    else if (scope == 0) place = rowWithTerritory();
    else if (formMode == 8 || formMode == 9)
      place = num(lpu, "NPPPREV") != 0 ? su::SEEKTER(num(lpu, "NPP")) : S("Все территории"_cp);
    else if (formMode == 10) place = S("Все территории"_cp);
    else place = parentName();
    t = place + ", ";
  }
  t += FTITLEPERIOD(period);
  if (formMode == 7) {
    if (settings().ncodsmo != 0) t += S(",| СМО "_cp) + su::SEEKSMO(settings().ncodsmo);
  } else {
    // Only these six conditions reach the title. Financing, insurer, population and stay keep
    // their defaults and add no clause, and `kind` stays 1, so the capitation text comes from the
    // general list.
    TitleCond k;
    k.source = c.source;
    k.volumes = c.volumes;
    k.attachment = c.attachment;
    k.fundHolders = c.fundHolders;
    k.capitation = c.capitation;
    k.subset = c.subset;
    t += ",|" + FTITLECOND(k);
  }
  return t;
}

std::string PTITLETAR(int paidBy, int mesTariff) {
  switch (paidBy) {
    case 2:
      return S("по Программе модернизации"_cp) +
             (mesTariff == 1 ? S("(по полному тарифу)"_cp) : mesTariff == 2 ? S("(по тарифу РЕГФОН)"_cp) : "");
    case 3: return S("(включая Программу модернизации за счет средств РЕГФОН)"_cp);
    case 4: return S("(включая одноканальное финансирование)"_cp);
    case 5:
      return S("(общ., включая Программу модернизации за счет средств РЕГФОН, одноканальное финансирование)"_cp);
    case 6: return S(" по поэтапному переходу на|преимущественно одноканальное финансирование"_cp);
    case 7: return S("(включая доп.финансовое обеспечение ТП ОМС)"_cp);
    case 8: return S(" по доп.финансовому обеспечению ТП ОМС"_cp);
    default: return {};
  }
}

// ---- rows as text -----------------------------------------------------------------------------------

void CHANGEN_C(std::vector<fw::ReportRow>& rows, const std::vector<fw::ReportColumn>& columns, int n,
               int first) {
  // A row number outside the table is ignored. `first` must be at least 1, as the cells are
  // indexed by `c - 1`.
  if (n < 1 || size_t(n) > rows.size()) return;
  fw::ReportRow& row = rows[size_t(n - 1)];
  for (int c = first; c <= int(columns.size()); ++c) {
    if (size_t(c) > row.size()) break;
    // Columns with any decimals get exactly 2: 1234.5 in a column of 1 decimal becomes "1234.50".
    const int dec = columns[size_t(c - 1)].decimals != 0 ? 2 : 0;
    row[size_t(c - 1)] = Value(plat::alltrim(plat::formatNumber(row[size_t(c - 1)].number(), 14, dec)));
  }
}

// ---- the speciality browse ------------------------------------------------------------------------

namespace {
fw::IncrementalSearch gDocSearch;
// `EDITDOC` gets only the key and the table, so `SETDOCT` passes the kind to it, and gets the
// choice back, through these variables.
int gDocKind = 0;
bool gDocChosen = false;
}  // namespace

std::string docText() {
  db::WorkArea* doc = maybe("DOC");
  // 56 blanks equal the 53 characters of the name plus the 3 of the type, so a missing speciality
  // overwrites the whole field on the screen.
  if (!doc || doc->eof()) return std::string(56, ' ');
  return plat::padr(plat::substr(doc->get("NAME").text(), 1, 53), 53) +
         (num(*doc, "TYPED") == 0 ? S("взр"_cp) : S("дет"_cp));
}

void SAYDOCT(int row, int column) { con::console().windows().write(row, column, docText()); }

void EDITDOC(int key, fw::TableRecord& t) {
  gDocSearch.maxLen = 5;
  // The search keeps a copy of the kind and is set up again at each key, so it follows the kind of
  // the browse now running.
  const int kind = gDocKind;
  // The order's key is the kind digit followed by the upper-cased name.
  gDocSearch.keyOf = [kind](const std::string& text) { return std::to_string(kind) + text; };
  if (key == fw::K_BROWSE_START) return;
  // With no rows only the two leaving keys are passed on; Enter and letters would have no row to
  // act on.
  if (t.empty) {
    if (key == con::K_ESC || key == con::K_F10) fw::PTAPPLYKEY(key);
    return;
  }
  // F10 takes the row just as Enter does, and both must be caught before the search and the
  // general commands.
  if (key == con::K_ENTER || key == con::K_F10) {
    gDocChosen = true;
    fw::PTCOMMAND(1);
    return;
  }
  if (gDocSearch.handle(key)) return;
  fw::PTAPPLYKEY(key);
}

int SETDOCT(int kind, bool noBrowse) {
  db::WorkArea* docp = maybe("DOC");
  if (!docp) return 0;
  db::WorkArea& doc = *docp;
  const int order = doc.order();
  // Taken before the order changes, so a cancelled browse can go back to exactly this place.
  const auto start = doc.position();
  doc.setOrder(2);
  // A speciality of the right kind is kept as the starting row; only a row of another kind, or the
  // end of the table, leads to a seek of the first one.
  if (doc.eof() || num(doc, "FUNICUM") != kind) doc.seekKey(std::to_string(kind));
  if (!noBrowse) {
    fw::TableSpec spec;
    spec.alias = "DOC";
    fw::BrowseColumn type;
    type.get = [](db::WorkArea& a) {
      return Value(a.get("TYPED").number() == 0 ? S("взр"_cp) : S("дет"_cp));
    };
    type.width = 3;
    type.heading = S("Тип"_cp);
    spec.columns = {fw::BrowseColumn::field("NAME", 60, S("Специальность"_cp)), type,
                    fw::BrowseColumn::field("NPP", 4, S("Код"_cp))};
    spec.keyHandler = EDITDOC;
    spec.readOnly = [] { return true; };
    // The scope key and the condition work as a pair to hold the browse to one kind: order 2
    // begins with the kind digit, and `FUNICUM` is checked row by row.
    spec.scopeKey = [kind] { return Value(std::to_string(kind)); };
    spec.whileCond = [kind](db::WorkArea& a) { return int(a.get("FUNICUM").number()) == kind; };
    spec.window.height = 20;
    spec.window.frame = true;
    spec.window.shadow = true;
    spec.window.mode = 5;
    spec.window.title = S("Специальности"_cp);
    spec.status = S("0Выбор"_cp);
    // The shared state must be set before the browse runs, because `EDITDOC` reads it from the
    // first letter on.
    gDocKind = kind;
    gDocChosen = false;
    gDocSearch.text.clear();
    auto t = fw::XPTNEW(std::move(spec));
    fw::XPTRUN(t, false, true);
    fw::XPTKILL(t);
    if (!gDocChosen || doc.eof()) doc.restore(start);
  }
  // Puts the caller's order back but keeps the record now current, whether it was chosen, sought
  // or restored.
  doc.restore({order, doc.position().recno});
  return num(doc, "NPP");
}

}  // namespace rp
