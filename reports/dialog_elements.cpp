// reports/dialog_elements.cpp: the report dialog as data: the elements of every mode and working
// year with their WHEN and VALID conditions, the rules a change of the kind of care applies, the
// capitation list and the values forced on entry.
#include <algorithm>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dialog.hpp"
#include "startup/globals.hpp"

namespace rp {

using namespace plat::text::literals;

namespace {

std::string S(std::string_view v) { return std::string(v); }
bool in(int x, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), x) != set.end(); }
// Kinds 16 to 19 are tested as one inclusive range, so a new code inside it would at once open the
// elements whose WHEN uses this test.
bool in1619(int v) { return v >= 16 && v <= 19; }

using E = DialogElement;
using Pred = std::function<bool(const DialogState&)>;

// A drop-down over a field.
E drop(std::string label, std::string name, std::vector<int> values, std::vector<std::string_view> texts,
       int width = 30, std::vector<bool> enabled = {}) {
  // Values, texts and enabled flags are parallel by position, so an inserted item must go into the
  // same place in each list. The row stays 0 here, because dialogElements numbers the rows once
  // the order is known.
  E e;
  e.kind = E::Drop;
  e.label = std::move(label);
  e.name = std::move(name);
  e.values = std::move(values);
  for (auto t : texts) e.texts.emplace_back(t);
  e.width = width;
  e.enabled = std::move(enabled);
  return e;
}

}  // namespace

// ---- the capitation list --------------------------------------------------------------------------

std::vector<CapitationItem> capitationItems(int vid, int year) {
  auto item = [](std::string_view t, int code, bool on = true) { return CapitationItem{S(t), code, on}; };
  // With a single item of code 0, the rebuild turns whatever code was saved into 0 for these
  // years.
  if (year < 2013) return {item("прямому"_cp, 0)};
  // Kind 12 has this full list up to 2014 and again from 2021; in between it falls through to the
  // last return. The item with code 2 stands last on purpose of the fallback: a code 8 left over
  // from kind 4 becomes 2 on a change to kind 1.
  if (in(vid, {1, 5, 16, 17, 19}) || (vid == 12 && year <= 2014) || (in(vid, {11, 12}) && year >= 2021))
    return {item("прямому"_cp, 0), item("подушевому"_cp, 3), item("для взаиморасчетов"_cp, 4),
            item("подуш.+д/взаиморасч."_cp, 1), item("прям.+подуш.+д/взаим."_cp, 2)};
  if (vid == 3 && year >= 2015 && year <= 2019) return {item("для взаиморасчетов"_cp, 4)};
  if (vid == 13) return {item("прям.+подуш.+д/взаим."_cp, 2)};
  if (vid == 4 && year < 2016) return {item("подушевому"_cp, 3)};
  // From 2016 kind 4 has five items. Codes 0 and 9 are present but disabled in 2016 and open from
  // 2017.
  if (vid == 4)
    return {item("подушевому"_cp, 3), item("за вызов с ТЛТ и мед.эвак."_cp, 0, year >= 2017),
            item("за вызов с ТЛТ"_cp, 8), item("за вызов с мед.эвак."_cp, 9, year >= 2017),
            item("подушевому+за вызов"_cp, 2)};
  // Whatever matched nothing above ends here, for example kind 2, kind 3 outside 2015 to 2019, or
  // kind 11 before 2021.
  return {item("прямому"_cp, 0)};
}

int capitationAfterRebuild(int code, const std::vector<CapitationItem>& items) {
  // The comparison is by code alone; the enabled flag plays no part in whether a code is kept.
  for (const auto& i : items)
    if (i.code == code) return code;
  // The order of items in capitationItems therefore carries meaning: moving another item to the
  // end changes the default of that kind. An empty list leaves the code as it is.
  return items.empty() ? code : items.back().code;
}

namespace {
// Needs the new kind already stored in the state, since the list is made from it and the code is
// then checked against that list.
void rebuildCapitation(DialogState& s) {
  s.avidpf = capitationItems(s.v.vid, s.year);
  s.v.vidpf = capitationAfterRebuild(s.v.vidpf, s.avidpf);
}
}  // namespace

// ---- rules A to D ---------------------------------------------------------------------------------

void afterKindChange(DialogState& s) {
  DialogValues& v = s.v;
  const int y = s.year, vid = v.vid;
  switch (v.mode) {
    case 1:
    case 8:
    case 9:  // rule A
      // The flag follows the kind and overwrites an earlier choice: set for kind 2, cleared for
      // the others.
      v.viewspec = vid == 2;
      rebuildCapitation(s);
      // These modes get no VIDSTAC element from subset(), so a value saved elsewhere could not be
      // corrected in the form.
      v.vidstac = 0;
      break;
    case 4: {  // rule B
      v.viewspec = vid == 2;
      rebuildCapitation(s);
      // The same limits as the PROFIL leave handler in modeOwn, applied here because the user may
      // not visit that element after changing the kind. Kind 3 with profile 4 goes to 0, while
      // kinds 17 and 18 start from 3 whatever was there.
      if (in(vid, {11, 12}) || (vid == 2 && v.vidstac == 2) || (vid == 3 && v.profil > 2)) v.profil = 0;
      else if (in(vid, {17, 18})) v.profil = 3;
      // The subset survives if the new kind can still work with it. In 2021, kind 3 with subset 3
      // keeps it, but with subset 2 it falls back to 0; in 2019 kind 3 loses either one.
      const bool keep = in(vid, {2, 13}) || (vid == 1 && y >= 2015 && in(v.vidstac, {0, 1, 3})) ||
                        (vid == 15 && y >= 2015 && v.vidstac <= 4) ||
                        (in(vid, {3, 18}) && y >= 2020 && in(v.vidstac, {0, 1, 3}));
      if (!keep) v.vidstac = 0;
      if (vid == 13) v.vidmo = 0;
      // These are kinds that the WHEN conditions in paidBy() shut out of VIDTAR, so the value goes
      // back to 1, the code common to its lists. Kind 3 is spared in 2013, when that element is
      // open to it.
      if (in(vid, {11, 13}) || (vid == 12 && y >= 2015) || (vid == 3 && y != 2013)) v.vidtar = 1;
      if (vid == 13) v.vidlongR = 0;
      // From 2013 kinds 1 and 17 keep their attachment in this mode and other kinds return to 1.
      if (vid != 1 && vid != 17 && y >= 2013) v.vidatt = 1;
      break;
    }
    case 6: {  // rule C
      // Unlike rule B, this rule leaves viewspec and profil alone. The rebuild comes first, so
      // vidpf already fits the new kind when the form next evaluates its conditions.
      rebuildCapitation(s);
      if (!in(vid, {1, 16, 17}) && y >= 2013) v.vidatt = 1;
      // Before 2016 the rebuild has just forced vidpf to 3 for kind 4, which closes VIDMZ in
      // paidBy(). The volumes are therefore fixed on 2 here, as the user cannot reach them.
      if (vid == 4 && y < 2016) v.vidmz = 2;
      if (in(vid, {4, 5, 16})) v.vidkoef = 0;
      // Kind 3 with vidpar 20 keeps its VIDTAR, matching the exception in the WHEN of paidBy();
      // the two must be changed together.
      if ((vid == 4 && y < 2015) || vid == 11 || (vid == 12 && y >= 2015) ||
          (vid == 3 && v.vidpar != 20 && y != 2013))
        v.vidtar = 1;
      // Differs from mode 4 in that kind 13 is not kept, while kinds 16 and 19 join the group that
      // keeps 0, 1 and 3 from 2020.
      const bool keep = vid == 2 || (vid == 1 && y >= 2015 && in(v.vidstac, {0, 1, 3})) ||
                        (vid == 15 && y >= 2015 && v.vidstac <= 4) ||
                        (in(vid, {3, 16, 18, 19}) && y >= 2020 && in(v.vidstac, {0, 1, 3}));
      if (!keep) v.vidstac = 0;
      break;
    }
    // The capitation list is not rebuilt in this mode, which has no VIDPF element.
    case 10: {  // rule D
      if (!in(vid, {1, 10, 14}) && y >= 2013) v.vidatt = 1;
      if ((vid == 4 && y < 2015) || vid == 3) v.vidtar = 1;
      // Example for 2018 and kind 3: vidatt, vidtar and vidmz become 1, 1 and 2, and vidstac
      // becomes 0 because kind 3 keeps its subset from 2020 on.
      if ((vid == 4 && y < 2016) || (vid == 3 && y < 2020)) v.vidmz = 2;
      const bool keep = in(vid, {2, 14}) || (vid == 1 && y >= 2015 && in(v.vidstac, {0, 1, 3})) ||
                        (vid == 3 && y >= 2020 && in(v.vidstac, {0, 1, 3}));
      if (!keep) v.vidstac = 0;
      break;
    }
    default:
      break;
  }
}

void onEntry(DialogState& s, int todayMonth) {
  DialogValues& v = s.v;
  const int y = s.year;
  // The saved source is overwritten at each opening; the user can still choose another one in the
  // VIDOTH element.
  if (in(v.mode, {4, 6, 9, 10, 11}) && y >= 2014) v.vidoth = 3;
  // FELD has a different meaning in mode 2, where it takes 0 or 1. Mode 6 has no element for it,
  // so there the 2 stands; in mode 4 it is a starting value.
  if (v.mode == 4 || v.mode == 6) v.feld = 2;
  if (v.mode == 10) v.vidrazr = 0;
  // The previous month is proposed: June gives 5 and January wraps to 12. The end month follows
  // when the month element is left.
  if (v.mode == 8) v.nbeg = todayMonth == 1 ? 12 : todayMonth - 1;
  // financing() shows VIDPOP for 2005 to 2020; outside those years the value must be 3, meaning
  // the whole population, because it cannot be entered.
  if (v.mode >= 1 && v.mode <= 6 && !(y >= 2005 && y <= 2020)) v.vidpop = 3;
  // The condition is the negation of the one under which modeOwn() adds VIDKOEF. A leftover
  // coefficient would also keep VIDEXT closed, since its WHEN wants 0.
  if (v.mode == 6 && !(s.setVidKoef && y >= 2007 && y <= 2012)) v.vidkoef = 0;
  // The kind was not touched above, so a saved capitation code survives if the list for this year
  // still holds it.
  rebuildCapitation(s);
}

// ---- the elements -------------------------------------------------------------------------------

std::string modeTitle(int mode) {
  switch (mode) {
    case 1: return S("Средняя стоимость по территории"_cp);
    case 2: return S("Средняя стоимость по врач.специальности/профилю коек"_cp);
    case 4: return S("Итоги"_cp);
    case 6: return S("Сводный отчет"_cp);
    case 7: return S("Реестр договоров финасирования"_cp);
    case 8: return S("Расчет по методике"_cp);
    case 9: return S("Справка об оплате мед.услуг"_cp);
    case 10: return S("Сводная справка об оплате мед.услуг"_cp);
    case 11: return S("Справка об оплате стоматологии"_cp);
    case 12: return S("Объемы"_cp);
    default: return {};
  }
}

namespace {

// Step 1: the period.
void period(std::vector<E>& out, const DialogState& s) {
  // Mode 8 works on one month, so it gets a single drop-down over the start month in place of the
  // quarter and the two month fields.
  if (s.v.mode == 8) {
    E m = drop(S("~За месяц         "_cp), "BEG", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
               {"Январь"_cp, "Февраль"_cp, "Март"_cp, "Апрель"_cp, "Май"_cp, "Июнь"_cp, "Июль"_cp, "Август"_cp, "Сентябрь"_cp,
                "Октябрь"_cp, "Ноябрь"_cp, "Декабрь"_cp},
               9);
    m.row = 1;
    // Makes the period one month long. It also satisfies the WHEN of the button, which wants a
    // quarter or a positive end month.
    m.leave = [](DialogState& st) { st.v.nend = st.v.nbeg; };
    m.valid = [](const DialogState& st) { return st.v.nbeg != 0; };
    out.push_back(m);
    return;
  }
  // Value 0 opens the two month fields. With a quarter chosen they are closed and deriveSettings
  // computes the months, so quarter 3 gives 7 to 9.
  E q = drop(S("~За период  "_cp), "KVART", {0, 1, 2, 3, 4},
             {"Произвольно"_cp, "~1-й Квартал"_cp, "~2-й Квартал"_cp, "~3-й Квартал"_cp, "~4-й Квартал"_cp}, 11);
  q.row = 1;
  out.push_back(q);
  E from;
  from.kind = E::Month;
  from.label = S(" ~С "_cp);
  from.name = "BEG";
  from.row = 1;
  from.col = 24;
  from.when = [](const DialogState& st) { return st.v.kvart == 0; };
  from.valid = [](const DialogState& st) { return st.v.nbeg > 0 && st.v.nbeg < 13; };
  out.push_back(from);
  E to;
  to.kind = E::Month;
  to.label = S("~По "_cp);
  to.name = "END";
  to.row = 1;
  to.col = 31;
  to.immediate = false;
  // The end waits for a start month, which gives VALID below a lower bound to compare with.
  to.when = [](const DialogState& st) { return st.v.kvart == 0 && st.v.nbeg > 0; };
  // Months 5 to 5 pass and 5 to 3 do not; the range stays within one year.
  to.valid = [](const DialogState& st) { return st.v.nbeg <= st.v.nend && st.v.nend < 13; };
  out.push_back(to);
}

// Step 3: the scope.
void scope(std::vector<E>& out, const DialogState& s, const std::string& rowName) {
  const int mode = s.v.mode;
  if (mode == 7 && s.year >= 2010) return;
  std::vector<int> values{0, 1};
  // This is a view into the caller's string. drop() copies the texts into the element, so rowName
  // has to live no longer than this call.
  std::vector<std::string_view> texts{rowName};
  if (mode == 8 || (mode >= 9 && mode <= 11)) {
    texts.push_back(s.raion ? "Все районы"_cp : "Все МО"_cp);
    // In modes 9 to 11 the territories are value 2, while in the branch below the same text can
    // stand for value 1. Code reading typ must take the mode into account.
    if (mode >= 9) {
      values.push_back(2);
      texts.push_back("Все территории"_cp);
    }
  } else {
    // The top row is tested first; the districts text needs both the raion flag and a parent of
    // 27.
    texts.push_back(s.topRow ? "Все территории"_cp : (s.raion && s.parent27) ? "Все районы"_cp : "Все МО"_cp);
  }
  E e = drop(S("~Выборка          "_cp), "TYP", values, texts);
  e.immediate = false;
  out.push_back(e);
}

// Step 4: the kind of care.
void kind(std::vector<E>& out, const DialogState& s) {
  const int mode = s.v.mode, y = s.year;
  // Once VIDEXT is set to 1 the kind is locked, because VIDEXT was opened on the condition that
  // the kind is 2.
  const Pred noExt = [](const DialogState& st) { return st.v.vidext == 0; };
  E e;
  switch (mode) {
    case 1:
    case 8:
    case 9:
      e = drop("", "VID", {1, 2}, {"поликлиника"_cp, "стационар"_cp});
      e.when = noExt;
      break;
    case 2:
      // Mode 2 has codes of its own, 6 to 9, which do not occur in the lists of the other modes.
      e = drop("", "VID", {6, 7, 8, 9}, {"АПМП"_cp, "стационар при пол-ке"_cp, "стоматология"_cp, "КС, ДС при КС"_cp});
      break;
    case 4:
      // The display order is not the numeric order, and the flags go by position: 15, 11, 12 and
      // 13 open in 2013, 17 and 18 in 2018. Closed kinds stay in the list so the codes need no
      // translation by year.
      e = drop("", "VID", {1, 2, 15, 3, 11, 12, 17, 18, 13},
               {"поликлиника"_cp, "стационар"_cp, "ДС всех типов"_cp, "параклиника"_cp, "диспансеризация"_cp,
                "мед.осмотры"_cp, "объемы и суммы в АПП"_cp, "объемы и суммы в стомат."_cp, "объемы МП(эксп.)"_cp},
               30, {true, true, y >= 2013, true, y >= 2013, y >= 2013, y >= 2018, y >= 2018, y >= 2013});
      e.when = noExt;
      break;
    case 6:
      // By position, kinds 16, 15, 4, 11 and 12 open in 2013 and 17 to 19 in 2018; 1, 2, 3 and 5
      // have no limit.
      e = drop("", "VID", {1, 2, 16, 15, 3, 4, 11, 12, 5, 17, 18, 19},
               {"поликлиника"_cp, "стационар"_cp, "АПП+стомат."_cp, "ДС всех типов"_cp, "параклиника"_cp,
                "скорая помощь"_cp, "диспансеризация"_cp, "мед.осмотры"_cp, "объемы в пол-ке"_cp,
                "объемы и суммы в АПП"_cp, "объемы и суммы в стомат."_cp, "объемы и суммы в АПП+стомат."_cp},
               30,
               {true, true, y >= 2013, y >= 2013, true, y >= 2013, y >= 2013, y >= 2013, true, y >= 2018,
                y >= 2018, y >= 2018});
      e.when = noExt;
      break;
    case 10:
      // Kind 4 opens in 2013, kinds 3 and 14 in 2015. This list has no WHEN, as mode 10 has no
      // VIDEXT element.
      e = drop("", "VID", {1, 2, 3, 4, 10, 14},
               {"поликлиника"_cp, "стационар"_cp, "параклиника"_cp, "скорая помощь"_cp, "пол.+стац.+скор.пом."_cp,
                "вся МП (с 2015 г.)"_cp},
               30, {true, true, y >= 2015, y >= 2013, true, y >= 2015});
      break;
    case 12:
      e = drop("", "VID", {1, 2, 3}, {"поликлиника"_cp, "стационар"_cp, "параклиника"_cp});
      break;
    // A mode without a kind, such as 7 or 11, returns before the push below and so takes up no
    // row.
    default:
      return;
  }
  e.label = S("~Вид мед.помощи   "_cp);
  out.push_back(e);
}

// The list comes from a table filled at run time, so its length is not known here. The chosen code
// matters beyond this element: vidpar 20 opens VIDTAR for kind 3 in paidBy().
void paraclinic(std::vector<E>& out, const DialogState& s) {
  if (s.v.mode != 6) return;
  E e = drop(S("~Вид паракл.пом.  "_cp), "VIDPAR", {}, {});
  for (const plat::Value& item : su::APARPURPOSE) {
    // An entry must be an array with the text first and the code second; others are passed over,
    // keeping values and texts in step.
    if (!item.isArray() || item.items().size() < 2) continue;
    e.values.push_back(int(item.items()[1].number()));
    e.texts.push_back(item.items()[0].text());
  }
  e.label = S("~Вид паракл.пом.  "_cp);
  e.when = [](const DialogState& st) { return st.v.vid == 3; };
  out.push_back(e);
}

// Step 6: the subset of care.
void subset(std::vector<E>& out, const DialogState& s) {
  const int mode = s.v.mode, y = s.year;
  if (!in(mode, {4, 6, 10}) || y < 2014) return;
  // The flags follow the display order: 7, 8 and 9 are for 2016, 6 for 2015, and 5 for both years.
  // The remaining codes are enabled in each year that shows the element.
  E e = drop(S("~Вид МП           "_cp), "VIDSTAC", {0, 1, 2, 7, 8, 3, 4, 5, 6, 9},
             {"МП, вкл.ВМП,МП сверх БП ОМС,МП из МБТ(НСЗ) ФФОМС"_cp,
              "МП за искл.ВМП,МП сверх БП ОМС,МП из МБТ(НСЗ) ФФОМС"_cp, "ВМП"_cp, "ВМП за искл. ВМП из МБТ ФФОМС"_cp,
              "ВМП из МБТ ФФОМС"_cp, "МП сверх БП ОМС"_cp,
              "МП, вкл.ВМП,МП из МБТ(НСЗ) ФФОМС(за искл.МП сверх БП ОМС)"_cp,
              "МП, вкл.МП из МБТ(НСЗ) ФФОМС(за искл.ВМП,МП сверх БП ОМС)"_cp, "МП из НСЗ ФФОМС (2015 г.)"_cp,
              "МП из МБТ ФФОМС (2016 г.)"_cp},
             30, {true, true, true, y == 2016, y == 2016, true, true, y == 2015 || y == 2016, y == 2015, y == 2016});
  e.label = S("~Вид МП           "_cp);
  e.when = [](const DialogState& st) {
    const int v = st.v.vid;
    return in(v, {2, 13, 14, 15}) || (v == 1 && st.year >= 2015) ||
           (in(v, {3, 16, 18, 19}) && st.year >= 2020);
  };
  e.leave = [](DialogState& st) {
    // With subset 3 the attachment returns to 1; for kind 14 in mode 10 that choice also closes
    // the VIDATT element.
    if (in(st.v.vid, {14, 1}) && st.v.vidstac == 3) st.v.vidatt = 1;
    // Codes 7 and 8 are the extra VIDTAR values of 2015 and do not combine with these subsets.
    // Leaving with vidtar 8 and subset 2 sets vidtar to 1.
    if (in(st.v.vidtar, {7, 8}) && (in(st.v.vidstac, {2, 3}) || st.v.vidstac >= 7)) st.v.vidtar = 1;
  };
  // A code can be enabled for the year and still be refused for the kind. This check is per kind,
  // whereas the enabled flags are computed once from the year.
  e.valid = [](const DialogState& st) {
    const int v = st.v.vid, c = st.v.vidstac, yy = st.year;
    if (in(v, {2, 13})) return true;
    // For kind 15, subset 2 is accepted from 2023, and subset 4 is refused from 2017 to 2022 but
    // accepted in 2016 and 2023.
    if (v == 15)
      return !in(c, {7, 8}) && !(c == 2 && yy < 2023) && !(c == 4 && yy >= 2017 && yy <= 2022);
    if (v == 14) return in(c, {0, 1, 3, 4});
    if (in(v, {1, 3, 16, 18, 19})) return in(c, {0, 1, 3});
    return false;
  };
  out.push_back(e);
}

// True when the report can reach beyond one ordinary row. It serves as the WHEN of VIDMO, VIDFMBA
// and VIDCATEG, so a change here affects all three.
bool scopeWide(const DialogState& st) { return st.topRow || st.parent27 || st.v.typ != 0; }

// Step 7: fund-holders and capitation.
void fundHolders(std::vector<E>& out, const DialogState& s) {
  const int mode = s.v.mode;
  if (!in(mode, {4, 6, 10}) || s.year < 2013) return;
  E e = drop(S("~Мед.организации  "_cp), "VIDMO", {0, 1, 2},
             {"все"_cp, "участв.в подуш.фин."_cp, "не участв.в подуш.фин"_cp});
  e.when = [](const DialogState& st) {
    const int v = st.v.vid;
    return (in(v, {1, 5, 11, 12}) || in1619(v)) && scopeWide(st);
  };
  out.push_back(e);
  if (mode == 10) return;
  E c;
  // No values or texts are set here: the items depend on the kind and change while the form is
  // open, so they live in avidpf of the state.
  c.kind = E::UserDrawn;
  c.label = S("~Оплата МП по тар."_cp);
  c.name = "VIDPF";
  c.when = [](const DialogState& st) {
    const int v = st.v.vid, y = st.year;
    // The vidmo test belongs to the first group alone, so kind 4 from 2016 stays open even when
    // vidmo is 2. The kind and year pairs largely follow the cases of capitationItems that offer a
    // choice.
    return (st.v.vidmo != 2 && (in(v, {1, 5}) || in1619(v) || (v == 12 && y <= 2014) ||
                                (in(v, {11, 12}) && y >= 2021))) ||
           (v == 4 && y >= 2016);
  };
  out.push_back(c);
}

// Step 8: paid-by and volumes.
void paidBy(std::vector<E>& out, const DialogState& s) {
  const int mode = s.v.mode, y = s.year;
  if (!in(mode, {4, 6, 10}) || y < 2011) return;
  // One field has two sets of codes: 1 to 6 in 2011 to 2013, and 1, 7 and 8 in 2015. Other years
  // show no VIDTAR element.
  if (y >= 2011 && y <= 2013) {
    // By the flags, 2011 offers 1 to 3 and 2013 offers 1 and 4, with 2012 offering 1 to 5; code 6
    // is added from 2012 in mode 6.
    E e = drop(S("~МП оплачена по   "_cp), "VIDTAR", {1, 2, 3, 4, 5, 6},
               {"Тер.программе"_cp, "Программе модернизации"_cp, "Тер.пр-ме + ПМ(РЕГФОН)"_cp, "Тер.пр-ме + однокан.фин."_cp,
                "ТП + ПМ(РЕГФОН) + ОКФ"_cp, "Одноканальное финансир."_cp},
               30, {true, y <= 2012, y <= 2012, y >= 2012, y == 2012, y >= 2012 && mode == 6});
    e.when = [](const DialogState& st) {
      const int v = st.v.vid;
      return !in(v, {3, 4, 11, 13}) || (v == 3 && (st.v.vidpar == 20 || st.year == 2013));
    };
    out.push_back(e);
  } else if (y == 2015) {
    E e = drop(S("~МП оплачена      "_cp), "VIDTAR", {1, 7, 8},
               {"за искл. ДопФинОб ТП ОМС"_cp, "вкл. ДопФинОб ТП ОМС"_cp, "по ДопФинОб ТП ОМС"_cp}, 30,
               {true, true, mode != 4});
    e.when = [](const DialogState& st) { return !in(st.v.vid, {3, 11, 12, 13}); };
    out.push_back(e);
  }
  // Stands outside the year chain above, so in 2012, 2013 and 2015 both VIDTAR and VIDMZ appear.
  if (y >= 2012) {
    E e = drop(S("~Объемы МП        "_cp), "VIDMZ", {0, 1, 2, 3},
               {"в рамках МЗ"_cp, "сверх МЗ"_cp, "все(кроме дог.ГПХ)"_cp, "по дог.ГПХ"_cp}, 30, {true, true, true, y == 2015});
    e.immediate = false;
    // Capitation code 3 closes the volumes up to 2016; from 2017 the element is open whatever the
    // code.
    e.when = [](const DialogState& st) { return st.v.vidpf != 3 || st.year >= 2017; };
    out.push_back(e);
  }
}

// Used ahead of an unlabelled drop-down, so the pair takes two rows.
E attachmentLabel() {
  E l;
  l.kind = E::Label;
  l.label = S("~Мед.помощь, оказанная"_cp);
  return l;
}

// Step 9: the source, and the attachment of the identification years.
void source(std::vector<E>& out, const DialogState& s) {
  const int mode = s.v.mode, y = s.year;
  if (!in(mode, {4, 6, 9, 10, 11})) return;
  // The codes change meaning between periods: 3 is the combination of both sources here, but the
  // register of payments alone from 2014. The years 2012 and 2013 have no source element.
  if (y >= 2009 && y <= 2011) {
    E e = drop(S("~Вид отчета       "_cp), "VIDOTH", {1, 2, 3},
               {"по расч.вед."_cp, "по идентиф."_cp, "по р/вед + идентиф."_cp});
    e.when = [](const DialogState& st) { return !(st.v.vid == 3 || st.v.vidtar == 2 || st.v.vidext == 1); };
    out.push_back(e);
    if (in(mode, {6, 9, 10}) && y <= 2010) {
      out.push_back(attachmentLabel());
      E a = drop("", "VIDATT", {1, 2, 3, 4},
                 {"МО всем гражданам (по перс.учету)"_cp, "всеми МО обл.гражд.,прикрепл.к МО-ФД(пилотам)"_cp,
                  "МО в кач.МО-И гражд.,прикрепл.к МО-И(не пилотам)"_cp,
                  "МО в кач.МО-И гражд.,прикрепл.к МО-ФД(пилотам)"_cp},
                 47);
      a.when = [](const DialogState& st) {
        // The attachment is judged by the first month of the period: quarter 3 gives 7, and a free
        // period gives its start month.
        const int m = st.v.kvart >= 1 ? 3 * (st.v.kvart - 1) + 1 : st.v.nbeg;
        // Year and two-digit month make a six-character text such as 200907, so comparing texts
        // with the bounds gives date order.
        const std::string p = plat::formatNumber(st.year, 4, 0) + (m < 10 ? "0" : "") + std::to_string(m);
        return p >= su::CBEGATTACH && p <= su::CENDATTACH && st.v.vidext == 0;
      };
      out.push_back(a);
    }
    if (in(mode, {9, 10}) && y == 2009) {
      E d = drop(S("~Вкл.доплату за п/о неидент.Iкварт? "_cp), "DOPLNOIDEN", {1, 0}, {"да"_cp, "нет"_cp}, 3);
      d.when = [](const DialogState& st) { return st.v.vid == 1; };
      out.push_back(d);
    }
  } else if (y >= 2014) {
    E e = drop(S("~Вид отчета       "_cp), "VIDOTH", {1, 2, 3},
               {"по МП,оказанной в отч.периоде"_cp, "по МП,оказанной ранее отч.пер."_cp, "по р/вед"_cp});
    e.when = [](const DialogState& st) { return st.v.vidext == 0; };
    out.push_back(e);
  }
}

// Step 10: the attachment from 2013.
void attachment(std::vector<E>& out, const DialogState& s) {
  const int mode = s.v.mode;
  if (!in(mode, {4, 6, 10}) || s.year < 2013) return;
  out.push_back(attachmentLabel());
  // Mode 10 offers codes 1 and 2, modes 4 and 6 offer 1, 3 and 4.
  E a = drop("", "VIDATT", {1, 2, 3, 4},
             {"МО по файлу перс.учета"_cp, "МО с учетом МП,оказанной МО-Исполнителями"_cp,
              "МО в кач.МО-И гражданам, не прикрепленным к ФД"_cp, "МО в кач.МО-И гражданам, прикрепленным к ФД"_cp},
             47, {true, mode == 10, mode != 10, mode != 10});
  a.when = [](const DialogState& st) {
    const int v = st.v.vid;
    // Capitation code 4 opens the attachment in each of these modes. Without it mode 10 has a
    // second way in, while modes 4 and 6 stay closed: kind 1 with vidpf 3 in mode 6 cannot enter.
    if ((v == 1 || in1619(v)) && st.v.vidpf == 4) return true;
    return st.v.mode == 10 && st.v.vidmo != 2 &&
           (in(v, {1, 10}) || in1619(v) || (v == 14 && st.v.vidstac != 3));
  };
  out.push_back(a);
}

// Step 11: financing and population.
void financing(std::vector<E>& out, const DialogState& s) {
  if (s.v.mode < 1 || s.v.mode > 6) return;
  const int y = s.year;
  // The codes are the same in both periods and just the wording differs, so LFIN needs no year.
  if (y < 2009)
    out.push_back(drop(S("~Финансирование   "_cp), "VIDFIN", {1, 2, 3}, {"ч/з СМО"_cp, "ч/з филиал"_cp, "общее"_cp}));
  else
    out.push_back(drop(S("~Финансирование   "_cp), "VIDFIN", {1, 2, 3},
                       {"застрахованных"_cp, "незастрахованных"_cp, "всех"_cp}));
  if (y >= 2005 && y <= 2020)
    out.push_back(drop(S("~Население        "_cp), "VIDPOP", {1, 2, 3}, {"работающие"_cp, "неработающие"_cp, "все"_cp}));
}

// Step 12: what a mode adds.
void modeOwn(std::vector<E>& out, const DialogState& s) {
  const int mode = s.v.mode, y = s.year;
  if (mode == 2) {
    E d;
    d.kind = E::UserDrawn;
    d.label = S("~Врач/профиль коек"_cp);
    d.name = "DOC";
    out.push_back(d);
    E f = drop(S("~В отчет?         "_cp), "FELD", {0, 1}, {"Всех"_cp, "Фельдшера"_cp});
    f.immediate = false;
    // The filter is open when the current speciality is of kind 1; docKind is 0 if there is none.
    f.when = [](const DialogState& st) { return st.docKind == 1; };
    out.push_back(f);
  }
  // Covers 2010 to 2013 and is open for kinds 2 and 13, of which mode 6 has just the first.
  if ((mode == 4 || mode == 6) && y >= 2010 && y <= 2013) {
    E r = drop(S("~Срок преб.в реан."_cp), "VIDLONG_R", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
               {"все"_cp, "до 1 суток"_cp, "от 2 до 4 суток"_cp, "более 4 суток"_cp, "<1суток"_cp, "1 сутки"_cp, "2 суток"_cp,
                "3 суток"_cp, "4 суток"_cp, ">4 суток"_cp, "с преб.в реан."_cp, "без пребывания в реан."_cp,
                "все (б/указ.ср.преб.в реан.)"_cp, "с преб.в реан.(б/указ.ср.преб.в реан.)"_cp});
    r.when = [](const DialogState& st) { return in(st.v.vid, {2, 13}); };
    out.push_back(r);
  }
  if (mode == 4) {
    if (y >= 2010 && y <= 2013) {
      // The value for all organisations is 0 though it is listed last. VIDEXT requires that 0.
      E f = drop(S("~По тарифам для   "_cp), "VIDFMBA", {1, 2, 0}, {"всех МО(кроме ФМБА)"_cp, "ФМБА"_cp, "всех МО"_cp});
      f.immediate = false;
      f.when = scopeWide;
      out.push_back(f);
    }
    E c = drop(S("~Уровень оказан.МП"_cp), "VIDCATEG", {0, 1, 2, 3, 4}, {"все уровни"_cp, "I", "II", "III", "IV"});
    c.immediate = false;
    c.when = scopeWide;
    out.push_back(c);
    E n = drop(S("~Вид сети         "_cp), "FELD", {0, 1, 2}, {"Взрослая"_cp, "Детская"_cp, "Взр.+Дет."_cp});
    n.immediate = false;
    out.push_back(n);
    E p = drop(S("~Спец.(проф.коек) "_cp), "PROFIL", {0, 1, 2, 3, 4, 5},
               {"по тарифам РЕГФОН"_cp, "по профилям МЗ"_cp, "по профилям МП (V002)"_cp, "по тарифам РЕГФОН (без %)"_cp,
                "по КПГ"_cp, "по КПГ/КСГ"_cp},
               30, {true, true, true, true, y >= 2014, y >= 2014});
    // Kinds 2 and 15 lose the profile choice under subsets 2, 7 and 8, and vidtar 2 closes it for
    // each kind.
    p.when = [](const DialogState& st) {
      const int v = st.v.vid;
      return st.v.vidtar != 2 &&
             (in(v, {1, 3, 17, 18}) || (in(v, {2, 15}) && !in(st.v.vidstac, {2, 7, 8})));
    };
    // VALID is left empty; an unsuitable choice is corrected on leaving instead. Kind 17 with
    // profile 5 becomes 3, with profile 2 it stays.
    p.leave = [](DialogState& st) {
      if (st.v.vid == 3 && st.v.profil > 2) st.v.profil = 0;
      else if (in(st.v.vid, {17, 18}) && (st.v.profil == 0 || st.v.profil > 3)) st.v.profil = 3;
    };
    out.push_back(p);
  }
  if (mode == 6) {
    E l = drop(S("~Вид МО(направ.)  "_cp), "VIDLPU", {0, 1, 2}, {"поликлиника"_cp, "стационар"_cp, "пол-ка+стац."_cp});
    l.when = [](const DialogState& st) { return st.v.vid == 3; };
    out.push_back(l);
    if (s.setVidKoef && y >= 2007 && y <= 2012) {
      E k = drop(S("~Коэф.инд.        "_cp), "VIDKOEF", {0, 1, 2, 3}, {"общий"_cp, "терр."_cp, "на тариф"_cp, "на реан."_cp});
      k.when = [](const DialogState& st) { return !in(st.v.vid, {4, 5}); };
      // Coefficient 3 is accepted with kind 2 alone, so other kinds are held to 0, 1 or 2.
      k.valid = [](const DialogState& st) { return !(st.v.vidkoef == 3 && st.v.vid != 2); };
      out.push_back(k);
    }
  }
  if ((mode == 4 || mode == 6) && s.extMain) {
    E x = drop(S("~Иногородние      "_cp), "VIDEXT", {0, 1}, {"нет (все)"_cp, "да"_cp});
    // The required source depends on the year because its codes do: 1 before 2014, and from 2014
    // the 3 that onEntry sets. Setting VIDEXT to 1 then closes the kind and the source, so these
    // conditions cannot be undone behind it.
    x.when = [](const DialogState& st) {
      return st.v.vid == 2 && st.v.vidatt == 1 && st.v.vidkoef == 0 && st.v.vidfmba == 0 &&
             (st.year < 2014 ? st.v.vidoth == 1 : st.v.vidoth == 3);
    };
    // Answering no closes VIDRAZR, so it goes back to its first value here.
    x.leave = [](DialogState& st) {
      if (st.v.vidext == 0) st.v.vidrazr = 1;
    };
    out.push_back(x);
    const Pred ext = [](const DialogState& st) { return st.v.vidext == 1; };
    E r = drop(S("~Др.рег.,безадр.  "_cp), "VIDREG", {0, 1}, {"включать"_cp, "не включать"_cp});
    r.when = ext;
    out.push_back(r);
    // VIDRAZR has a list per mode: three values in mode 6, two in mode 4, and a separate 0 and 1
    // in mode 10 below.
    E b = mode == 6 ? drop(S("~В разрезе        "_cp), "VIDRAZR", {1, 2, 3},
                           {"МО; МО,тер-рий"_cp, "тер-рий; тер-рий,МО"_cp, "СМО; СМО,тер-рий"_cp})
                    : drop(S("~В разрезе        "_cp), "VIDRAZR", {1, 2}, {"Коек"_cp, "Коек,тер-рий"_cp});
    b.when = ext;
    out.push_back(b);
  }
  if ((mode == 4 || mode == 6) && (y == 2011 || y == 2012)) {
    E t = drop(S("~Тариф по МЭС     "_cp), "TARMES", {1, 2, 3}, {"полный"_cp, "тариф РЕГФОН"_cp, "полный+тариф РЕГФОН"_cp});
    t.when = [](const DialogState& st) {
      return st.v.vid == 2 && st.v.vidoth == 1 && st.v.vidext == 0 && st.v.vidtar == 2;
    };
    out.push_back(t);
    if (mode == 4) {
      // Edits the field that rule B sets from the kind, so a later change of kind overwrites the
      // choice.
      E v = drop(S("~По ПМ проф./спец."_cp), "VIEWSPEC", {1, 0}, {"раскрывать"_cp, "не раскрывать"_cp});
      v.when = [](const DialogState& st) { return st.v.vidoth == 1 && st.v.vidtar == 2; };
      out.push_back(v);
    }
  }
  if (mode == 10) {
    E r = drop(S("~В разрезе        "_cp), "VIDRAZR", {0, 1}, {"Всех МО"_cp, "Сам.поликлиник"_cp});
    r.when = [](const DialogState& st) { return st.v.typ >= 1 && st.v.vid == 1; };
    out.push_back(r);
  }
  if ((mode == 9 || mode == 10) && y < 2011)
    out.push_back(drop(S("~Договора по СМО объединять ?       "_cp), "ALLDOGSMO", {1, 0}, {"да"_cp, "нет"_cp}, 3));
}

}  // namespace

std::vector<DialogElement> dialogElements(const DialogState& s) {
  std::vector<E> out;
  period(out, s);
  // Marks where the numbered rows begin; the period elements keep the row 1 they gave themselves.
  const size_t first = out.size();
  std::string rowName;
  // The name stays empty when the table is not open or stands past its last record, and the first
  // scope text is then blank.
  if (auto* l = su::workspace().find("LPU"); l && !l->eof()) rowName = plat::alltrim(l->get("NAME").text());
  // The order of these calls is the order on screen, and through the numbering below it also
  // decides the rows.
  scope(out, s, rowName);
  kind(out, s);
  paraclinic(out, s);
  subset(out, s);
  fundHolders(out, s);
  paidBy(out, s);
  source(out, s);
  attachment(out, s);
  financing(out, s);
  modeOwn(out, s);
  int row = 4;
  for (size_t i = first; i < out.size(); ++i) {
    // An unlabelled drop-down stands on the row below its label row.
    out[i].row = row++;
  }
  if (s.v.mode == 7) {
    E b;
    b.kind = E::Button;
    b.label = S("Финанс.СМО"_cp);
    b.name = "SMO";
    // Before 2010 the scope takes row 4, so this button goes to 5 and the final one to 6. From
    // 2010 there is no scope: this button goes to 3 and the final one to 4.
    b.row = s.year < 2010 ? 5 : 3;
    out.push_back(b);
    row = std::max(row, b.row + 1);
  }
  E button;
  button.kind = E::Button;
  button.label = plat::padc(S("~Создание"_cp), 30);
  button.row = row;  // the row below the last element
  // Centres 30 characters with a margin of 2: column 23 in the 78-wide window, 9 in the 51-wide
  // one.
  button.col = (dialogWidth(s.v.mode) - 32) / 2;
  button.immediate = false;
  button.when = [](const DialogState& st) { return st.v.kvart > 0 || st.v.nend > 0; };
  out.push_back(button);
  return out;
}

}  // namespace rp
