// reports/avgcost.cpp: the fillers of the average-cost forms, their table layouts and the forms 1
// and 2.
#include "reports/avgcost.hpp"

#include <algorithm>
#include <functional>

#include "framework/viewer.hpp"
#include "platform/console/console.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/shared.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;
using plat::text::FROUND_;

namespace {

// Sums visits, days and money from `VED` into one shared accumulator set, turns each result into a
// table row with averages, and appends the tables to the report text. A form places `LPU` on an
// MO, clears the accumulators and runs a filler, which reads the MO's code from the current `LPU`
// row through `walk`. Fillers only add, and the same accumulator field means different things in
// different fillers, so a result must be taken before the next one starts. Tables without rows add
// no lines, which is how the forms notice that there is no data.
db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
// Cuts off any fraction, which suits codes and flags; amounts go through `measure`, which keeps
// it.
int num(const db::WorkArea& a, std::string_view f) { return int(a.get(f).number()); }
std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
std::string S(std::string_view v) { return std::string(v); }

// A measure of the current row by name; 0 when the register has no such field.
double measure(const db::WorkArea& a, const std::string& name) {
  const int pos = a.fieldPos(name);
  return pos > 0 ? a.get(pos).number() : 0.0;
}

// The field names of a population's measures: p 1 the "1" twins, p 2 the plain fields.
struct Names {
  std::string visit, sum, bedDay, bedStat, bedCare, uet, smofin;
};
// Any `p` other than 1 gives the plain names, so `walk` bounds `p` before calling. `FILLDOC5`
// recognises population 2 by the text SUM_K in `sum`; renaming that entry would silently stop its
// care sums.
const Names& names(int p) {
  static const Names one{"VISIT1", "SUM1_K", "BED_DAY1", "BED_STAT1", "BED_CARE1", "UET_ALL1", "SMOFIN1"};
  static const Names two{"VISIT", "SUM_K", "BED_DAY", "BED_STAT", "BED_CARE", "UET_ALL", "SMOFIN"};
  return p == 1 ? one : two;
}

// Compares one byte, which works because callers pass a single code-page letter taken with `[0]`.
// An empty PURPOSE matches no letter.
bool purposeIs(const db::WorkArea& a, char letter) {
  const std::string p = a.get("PURPOSE").text();
  return !p.empty() && p[0] == letter;
}

// The speciality for mode 2 of `walk`. While it is 0, `walk` takes the code from the current `DOC`
// row instead.
int gSpeciality = 0;

// The common row filter of the fillers (see the header): the current `LPU` MO's rows of the
// places, month by month, with the row's own condition, per counted population.
void walk(int mode, int financing, const std::vector<int>& places,
          const std::function<bool(const db::WorkArea&)>& take,
          const std::function<void(const db::WorkArea&, const Names&, int place)>& add) {
  // `take` is asked once per register row, before the populations are looked at, while `add` can
  // run twice for the same row, once per population. `add` must therefore read the population's
  // measures through the `Names` it is given, or one population's amounts would be counted twice.
  const ReportSettings& s = settings();
  const int mo = num(area("LPU"), "NPP");
  db::WorkArea& ved = area("VED");
  db::PositionGuard keep(ved);
  const int order = mode == 2 ? 2 : 1;
  ved.setOrder(order);
  std::string spec;
  if (mode == 2) {
    db::WorkArea* doc = su::workspace().find("DOC");
    // Without a chosen code and without a current `DOC` row the code is 0, still written four
    // wide. The search is then narrowed to speciality 0, not widened to all specialities.
    spec = str(gSpeciality ? gSpeciality : doc && !doc->eof() ? num(*doc, "NPP") : 0, 4);
  }
  const std::string moKey = str(mo, 4);
  const int dateLech = ved.fieldPos("DATE_LECH");
  // Clamping to 1 to 12 keeps `m - 1` a valid index into the monthly population flags. A start
  // month after the end month simply gives no passes.
  for (int m = std::max(1, s.nbeg); m <= std::min(12, s.nend); ++m) {
    // Tested for each month separately, so an MO can count in some months of the period and be
    // left out in others.
    if (financing == 1 && !su::FINLPU(mo, m)) continue;
    const auto& counted = s.apop[size_t(m - 1)];
    for (int place : places) {
      // The parts have fixed widths (4, 2, 2 and, in mode 2, 4 more) so that different
      // combinations cannot run together: unpadded, MO 1 with month 12 and MO 11 with month 2
      // would both begin with 112. The key is 8 characters long in mode 1 and 12 in mode 2, and
      // must match the start of the index key of the chosen order.
      const std::string key = moKey + str(m, 2) + str(place, 2) + spec;
      for (bool ok = ved.seekKey(key); ok && !ved.eof(); ved.skip()) {
        // The index keeps equal prefixes together, so the first row with another prefix ends the
        // group. Comparing only `key.size()` characters lets the index key carry further parts
        // after it.
        if (ved.currentKey(order).compare(0, key.size(), key) != 0) break;
        // A row with DATE_LECH filled in is left out; in a register without that field `dateLech`
        // is not positive and no row is dropped here.
        if (dateLech > 0 && !ved.get(dateLech).empty()) continue;
        if (!take(ved)) continue;
        for (int p = s.npop1; p <= s.npop2; ++p) {
          // Guards the array index as well as the choice: only populations 1 and 2 have field
          // names and a flag for the month.
          if (p < 1 || p > 2 || !counted[size_t(p - 1)]) continue;
          const Names& n = names(p);
          if (LFIN(ved.get(n.smofin).text())) add(ved, n, place);
        }
      }
    }
  }
}

bool any(const db::WorkArea&) { return true; }

// ---- report columns ---------------------------------------------------------------------------

fw::ReportColumn nameCol(const std::string& word) {
  fw::ReportColumn c;
  c.heading = S("Наименование "_cp) + word;
  c.width = 25;
  return c;
}
fw::ReportColumn numCol(const std::string& heading, int width, int dec, bool drop = false) {
  return numberColumn(heading, width, dec, drop);
}
// The column numbers count from 1 with the name as column 1, so they are one higher than the
// cell's index in the row. In the dental table 4 over 2 means cell 3 (the sum) over cell 1 (the
// visits).
fw::ReportColumn ratioCol(const std::string& heading, int width, int numerator, int denominator) {
  fw::ReportColumn c;
  c.heading = heading;
  c.width = width;
  c.decimals = 2;
  c.ratio = fw::RatioRef{numerator, denominator, true};
  return c;
}

// A zero divisor gives 0, so the row builders can pass counts that may be empty.
double ratio(double a, double b) { return b == 0 ? 0.0 : FROUND_(a / b, 2); }
bool detailed(const std::string& tokens) { return tokens.find("{DETAIL=3}") != std::string::npos; }

int addTable(fw::ReportRecord& text, const std::string& title, std::vector<fw::HeadingGroup> upper,
             std::vector<fw::HeadingGroup> lower, std::vector<fw::ReportColumn> cols,
             std::vector<fw::ReportRow>& rows, int width) {
  // Returning before anything is appended leaves the line count unchanged, and the forms compare
  // that count to decide on the no-data message. The returned width is the running maximum, so
  // callers hand each result to the next table.
  if (rows.empty()) return width;
  const fw::ReportRecord rec = fw::MYGENER1(title, std::move(upper), std::move(lower), std::move(cols), rows, "");
  fw::FAADDTEXT(text, rec);
  return std::max(width, rec.lineWidth());
}

std::string withSpec(std::string title, const std::string& spec) {
  if (!spec.empty()) title += "|" + spec;
  return title;
}

}  // namespace

void chooseSpeciality(int code) { gSpeciality = code; }

// One instance for the whole program. Fillers never clear it, which lets `summed` run a filler
// over several MOs into one total.
Acc& acc() {
  static Acc a;
  return a;
}

// ---- fillers ------------------------------------------------------------------------------------

void FILLDOC1(int financing) {
  Acc& a = acc();
  walk(1, financing, {1, 2, 3}, any, [&](const db::WorkArea& v, const Names& n, int place) {
    const double sum = measure(v, n.sum);
    // A row without money is dropped together with its visits, so it cannot lower the average
    // cost.
    if (sum == 0) return;
    const double visits = measure(v, n.visit);
    // The four counters are place 1 and place 2, each split into purposes Л and П; place 3 joins
    // the first counter whatever its purpose.
    if (place == 3 || (place == 1 && purposeIs(v, "Л"_cp[0]))) a.nv1 += visits;
    else if (place == 1 && purposeIs(v, "П"_cp[0])) a.nv2 += visits;
    else if (place == 2 && purposeIs(v, "Л"_cp[0])) a.nv3 += visits;
    else if (place == 2 && purposeIs(v, "П"_cp[0])) a.nv4 += visits;
    else return;
    // Reached only when the row's visits went into a counter. The early return for other purposes
    // keeps the sum and the visits about the same rows, as the average needs.
    a.ns += sum;
  });
}

void FILLDOC2(bool assistantsOnly, int financing) {
  Acc& a = acc();
  auto take = [assistantsOnly](const db::WorkArea& v) {
    if (!assistantsOnly) return true;
    const std::string kval = v.get("KVAL").text();
    // Either sign is enough: PR equal to 80, or a KVAL that begins with Ф.
    return num(v, "PR") == 80 || (!kval.empty() && kval[0] == "Ф"_cp[0]);
  };
  walk(2, financing, {1, 2, 3}, take, [&](const db::WorkArea& v, const Names& n, int place) {
    const double sum = measure(v, n.sum);
    if (sum == 0) return;
    // For DETAIL 3 the quantity is in the bed-day field and takes the place of visits, so the
    // later sum-by-count division becomes a cost per service.
    const double count = num(v, "DETAIL") == 3 ? measure(v, n.bedDay) : measure(v, n.visit);
    if (place == 3 || (place == 1 && purposeIs(v, "Л"_cp[0]))) a.nv1 += count;
    else if (place == 1 && purposeIs(v, "П"_cp[0])) a.nv2 += count;
    else if (place == 2 && purposeIs(v, "Л"_cp[0])) a.nv3 += count;
    else if (place == 2 && purposeIs(v, "П"_cp[0])) a.nv4 += count;
    else return;
    a.ns += sum;
  });
}

void FILLDOC6(int mode, int financing) {
  Acc& a = acc();
  walk(mode, financing, {6}, any, [&](const db::WorkArea& v, const Names& n, int) {
    // Purpose Д fills 1, 2 and 5 (cases, money, days) and purpose Н fills 3, 4 and 6. The days
    // come last in the numbering, unlike in `FILLDOC5`; `dayRow` puts them back in column order.
    if (purposeIs(v, "Д"_cp[0])) {
      a.nv1 += measure(v, n.visit);
      a.nv2 += measure(v, n.sum);
      a.nv5 += measure(v, n.bedDay);
    } else if (purposeIs(v, "Н"_cp[0])) {
      a.nv3 += measure(v, n.visit);
      a.nv4 += measure(v, n.sum);
      a.nv6 += measure(v, n.bedDay);
    }
  });
}

void FILLDOC7(int mode, int financing) {
  Acc& a = acc();
  walk(mode, financing, {7}, any, [&](const db::WorkArea& v, const Names& n, int) {
    if (!purposeIs(v, "У"_cp[0])) return;
    a.nv1 += measure(v, n.visit);
    a.nv2 += measure(v, n.uet);
    a.nv3 += measure(v, n.sum);
  });
}

void FILLDOC5(int mode, int financing) {
  Acc& a = acc();
  auto take = [](const db::WorkArea& v) {
    // A row with a MES_ID gets through only when it has care days for at least one population.
    // Both fields are tested because the population is not yet known at this point.
    return num(v, "MES_ID") == 0 || measure(v, "BED_CARE") != 0 || measure(v, "BED_CARE1") != 0;
  };
  walk(mode, financing, {5, 9, 15}, take, [&](const db::WorkArea& v, const Names& n, int place) {
    if (!purposeIs(v, "К"_cp[0])) return;
    const double days = num(v, "DETAIL") == 0 ? measure(v, n.bedStat) : measure(v, n.bedDay);
    // Place 9 is kept apart in 11 to 13 so that `stackRow` can show it as the block of its own
    // that the table heads "реан."; places 5 and 15 share 1 to 3. The care days below are added
    // for all three places.
    if (place == 9) {
      a.nv11 += measure(v, n.visit);
      a.nv12 += days;
      a.nv13 += measure(v, n.sum);
    } else {
      a.nv1 += measure(v, n.visit);
      a.nv2 += days;
      a.nv3 += measure(v, n.sum);
    }
    a.nv4 += measure(v, n.bedCare);
    // The care sums are kept for the non-working population only.
    if (n.sum == "SUM_K") a.nv5 += measure(v, "SUM_CARE_K");
  });
}

void FILLDOC4(int mode, char purpose, int financing) {
  Acc& a = acc();
  // `FILLDOC5` also reads places 5 and 15 but accepts only purpose К there. This filler visits
  // them only for another purpose, so no row is counted by both.
  const std::vector<int> places =
      purpose == "К"_cp[0] ? std::vector<int>{4, 14} : std::vector<int>{4, 5, 15};
  walk(mode, financing, places, [](const db::WorkArea& v) { return num(v, "MES_ID") == 0; },
       [&](const db::WorkArea& v, const Names& n, int) {
         if (!purposeIs(v, purpose)) return;
         if (num(v, "DETAIL") == 0) {
           a.nv1 += measure(v, n.bedDay);
           a.nv2 += measure(v, n.visit);
         } else {
           a.nv2 += measure(v, n.bedDay);
         }
         a.nv3 += measure(v, n.sum);
       });
}

// ---- tables -------------------------------------------------------------------------------------

int FTABDSSD(fw::ReportRecord& text, std::vector<fw::ReportRow> rows, const std::string& nameWord,
             int width, const std::string& spec, const std::string& tokens) {
  const bool d = detailed(tokens);
  std::vector<fw::ReportColumn> cols{nameCol(nameWord)};
  for (int block = 0; block < 2; ++block) {
    // Each block is five columns wide after the name: with `b` 0 the sum is column 4 over cases in
    // 2 and days in 3, with `b` 5 it is 9 over 7 and 8. The cell order in `dayRow` must keep to
    // this.
    const int b = 5 * block;
    cols.push_back(numCol(S("Случ."_cp), 5, 0, !d));
    cols.push_back(d ? numCol(S("Кол-во|услуг"_cp), 6, 0) : numCol(S("Дни|лечен"_cp), 5, 0, true));
    cols.push_back(numCol(S("Сумма"_cp), 5, 2, !d));
    cols.push_back(ratioCol(S("Случая"_cp), 6, b + 4, b + 2));
    cols.push_back(ratioCol(d ? S("Ср.ст-ть|услуги"_cp) : S("Дня|лечен."_cp), 6, b + 4, b + 3));
  }
  std::vector<fw::HeadingGroup> upper, lower;
  if (d) {
    upper = {{S("В дневном стационаре"_cp), {2, 3, 4, 5, 6}}, {S("В стационаре на дому"_cp), {7, 8, 9, 10, 11}}};
  } else {
    upper = {{S("В дневном стационаре"_cp), {2, 3, 4, 5}}, {S("В стационаре на дому"_cp), {7, 8, 9, 10}}};
    lower = {{S("Ср.ст-ть"_cp), {5, 6}}, {S("Ср.ст-ть"_cp), {10, 11}}};
  }
  return addTable(text, withSpec(S(" |Средняя стоимость в ДС и СД"_cp), spec), upper, lower, cols,
                  rows, width);
}

int FTABUET(fw::ReportRecord& text, std::vector<fw::ReportRow> rows, const std::string& nameWord,
            int width, const std::string& spec) {
  std::vector<fw::ReportColumn> cols{nameCol(nameWord),        numCol(S("Посещ."_cp), 6, 0),
                                     numCol(S("УЕТ"_cp), 3, 2), numCol(S("Сумма"_cp), 5, 2),
                                     ratioCol(S("Посещ."_cp), 6, 4, 2), ratioCol(S("УЕТ"_cp), 6, 4, 3)};
  return addTable(text, withSpec(S(" |Средняя стоимость в стоматологии"_cp), spec),
                  {{S("Ср.ст-ть"_cp), {5, 6}}}, {}, cols, rows, width);
}

int FTABSTACRD(fw::ReportRecord& text, std::vector<fw::ReportRow> rows, int part,
               const std::string& nameWord, int width, const std::string& spec,
               const std::string& tokens) {
  const bool d = detailed(tokens);
  std::vector<fw::ReportColumn> cols{
      nameCol(nameWord),
      numCol(S("Пролеч"_cp), 6, 0, !d),
      d ? numCol(S("Кол-во|услуг"_cp), 6, 0) : numCol(S("К/дни"_cp), 6, 0, true),
      numCol(S("Сумма"_cp), 5, 2, !d),
      ratioCol(S("Пролеч"_cp), 6, 4, 2),
      ratioCol(d ? S("Ср.ст-ть|услуги"_cp) : S("К/дня"_cp), 6, 4, 3)};
  std::vector<fw::HeadingGroup> upper;
  if (!d) upper = {{S("Ср.ст-ть"_cp), {5, 6}}};
  const std::string title = S(" |Средняя стоимость в "_cp) +
                            (part == 1 ? S("реанимации"_cp) : S("стационаре дневн.пребывания"_cp));
  return addTable(text, withSpec(title, spec), upper, {}, cols, rows, width);
}

int FTABSTACK(fw::ReportRecord& text, std::vector<fw::ReportRow> rows, const std::string& nameWord,
              int width, const std::string& spec, const std::string& tokens) {
  const bool d = detailed(tokens);
  // The totals block: filled only when some row has both plain and reanimation cases or days.
  bool both = false;
  // One row with both kinds switches the totals on for the whole table, since the columns are
  // shared by all rows. Otherwise the zeros that `stackRow` put in these cells stay.
  for (const auto& r : rows)
    if (r.size() >= 9 && ((r[1].number() != 0 && r[6].number() != 0) || (r[2].number() != 0 && r[7].number() != 0)))
      both = true;
  if (both)
    for (auto& r : rows) {
      // Short rows are filled up with zeros first, because the lines below write up to cell 15 and
      // the care columns reach cell 18.
      if (r.size() < 19) r.resize(19, Value(0));
      r[11] = Value(r[1].number() + r[6].number());
      r[12] = Value(r[2].number() + r[7].number());
      r[13] = Value(r[3].number() + r[8].number());
      // The average is taken from the added sums and counts, not from the two averages. With 10
      // cases for 1000 and 2 cases for 800 it is 1800 / 12 = 150, whereas averaging 100 and 400
      // would give 250.
      r[14] = Value(ratio(r[13].number(), r[11].number()));
      r[15] = Value(ratio(r[13].number(), r[12].number()));
    }
  std::vector<fw::ReportColumn> cols{nameCol(nameWord)};
  // Three blocks of five columns: plain cases in 2 to 6, reanimation in 7 to 11, totals in 12 to
  // 16. The care columns follow as 17 to 19, which is why the last ratio is 18 over 17.
  for (int k = 0; k < 3; ++k) {
    const int b = 5 * k;
    cols.push_back(numCol(S("Пролеч"_cp), 6, 0, !d));
    cols.push_back(d ? numCol(S("Кол-во|услуг"_cp), 6, 0) : numCol(S("К/дни|(стат)"_cp), 6, 0, true));
    cols.push_back(numCol(S("Сумма"_cp), 5, 2, !d));
    cols.push_back(ratioCol(S("Пролеч"_cp), 6, b + 4, b + 2));
    cols.push_back(ratioCol(d ? S("Ср.ст-ть|услуги"_cp) : S("К/дня|(стат)"_cp), 6, b + 4, b + 3));
  }
  cols.push_back(numCol(S("К/дни"_cp), 6, 0, true));
  cols.push_back(numCol(S("Сумма"_cp), 5, 2, true));
  cols.push_back(ratioCol(S("Ср.ст.|к/дня"_cp), 6, 18, 17));
  std::vector<fw::HeadingGroup> upper, lower;
  // "Пролеченные c реан."_cp is written with a Latin "c", as the fund's form has it.
  if (d) {
    upper = {{S("Пролеченные"_cp), {2, 3, 4, 5, 6}},
             {S("Пролеченные "_cp) + "c" + S(" реан."_cp), {7, 8, 9, 10, 11}},
             {S("Всего по пролеченным"_cp), {12, 13, 14, 15, 16}},
             {S("По уходу"_cp), {17, 18, 19}}};
  } else {
    upper = {{S("Пролеченные"_cp), {2, 3, 4, 5}},
             {S("Пролеченные "_cp) + "c" + S(" реан."_cp), {7, 8, 9, 10}},
             {S("Всего по пролеченным"_cp), {12, 13, 14, 15}},
             {S("По уходу"_cp), {17, 18, 19}}};
    lower = {{S("Ср.ст-ть"_cp), {5, 6}}, {S("Ср.ст-ть"_cp), {10, 11}}, {S("Ср.ст-ть"_cp), {15, 16}}};
  }
  return addTable(text, withSpec(S(" |Средняя стоимость в круглосуточном стационаре"_cp), spec), upper,
                  lower, cols, rows, width);
}

// ---- the forms ----------------------------------------------------------------------------------

namespace {

// The rows of the current browse level: every row with the current row's parent (scope 1), or
// the current row alone; `each` is run on each with `LPU` standing on it.
void browseRows(int scope, const std::function<void()>& each) {
  db::WorkArea& lpu = area("LPU");
  // With no current row there is no parent to look up, so `each` never runs and the form ends up
  // with its no-data message.
  if (lpu.eof()) return;
  db::PositionGuard keep(lpu);
  if (scope == 0) {
    each();
    return;
  }
  lpu.setOrder(2);
  const std::string parent = str(num(lpu, "NPPPREV"), 4);
  // Record numbers are collected before any work is done, because `each` may move `LPU` to the MOs
  // below the row. Going back by number does not depend on where it left the position.
  std::vector<uint32_t> recs;
  for (bool ok = lpu.seekKey(parent); ok && !lpu.eof(); lpu.skip()) {
    if (lpu.currentKey(2).compare(0, parent.size(), parent) != 0) break;
    recs.push_back(uint32_t(lpu.recNo()));
  }
  for (uint32_t r : recs) {
    lpu.goTo(r);
    each();
  }
}

std::string rowName(int first = 0) {
  const std::string n = plat::alltrim(area("LPU").get("NAME").text());
  return first > 0 ? plat::substr(n, 1, first) : n;
}

// Widens the first title line to the widest table line, at least 80.
void widenTitle(fw::ReportRecord& text, int width) {
  // Text without lines gets an empty one first, so the title can be padded; a title already wider
  // than `w` is left as it is.
  if (text.lines.empty()) text.lines.push_back("");
  const int w = std::max(80, width);
  if (int(text.lines[0].size()) < w) text.lines[0] = plat::padr(text.lines[0], w);
}

TitleCond titleOf(const DialogValues& v) {
  TitleCond c;
  c.source = v.vidoth;
  c.financing = v.vidfin;
  c.population = v.vidpop;
  return c;
}

fw::ReportRow polyRow(const std::string& name, const Acc& a) {
  const double t = a.nv1 + a.nv2 + a.nv3 + a.nv4;
  const double p1 = FROUND_(a.nv1 * 100 / t, 1), p2 = FROUND_(a.nv2 * 100 / t, 1),
               p3 = FROUND_(a.nv3 * 100 / t, 1);
  // The last share is what remains of 100, so the four always add up despite rounding. Counts of
  // 1, 1, 1 and 3 give 16.7 three times, 50.1 together, and 49.9 for the last. The caller must
  // make sure that the total `t` is not 0, as the divisions here are unguarded.
  const double p4 = FROUND_(100 - (p1 + p2 + p3), 1);
  return {Value(name), Value(a.nv1), Value(p1), Value(a.nv2), Value(p2), Value(a.nv3), Value(p3),
          Value(a.nv4), Value(p4), Value(t), Value(a.ns), Value(FROUND_(a.ns / t, 2))};
}

fw::ReportRow dayRow(const std::string& name, const Acc& a) {
  return {Value(name), Value(a.nv1), Value(a.nv5), Value(a.nv2), Value(ratio(a.nv2, a.nv1)),
          Value(ratio(a.nv2, a.nv5)), Value(a.nv3), Value(a.nv6), Value(a.nv4),
          Value(ratio(a.nv4, a.nv3)), Value(ratio(a.nv4, a.nv6))};
}

fw::ReportRow dentalRow(const std::string& name, const Acc& a) {
  return {Value(name), Value(a.nv1), Value(a.nv2), Value(a.nv3), Value(ratio(a.nv3, a.nv1)),
          Value(ratio(a.nv3, a.nv2))};
}

// Nineteen cells in the column order of `FTABSTACK`. The five zeros are the totals block, which
// that function fills in when it is needed.
fw::ReportRow stackRow(const std::string& name, const Acc& a) {
  return {Value(name), Value(a.nv1), Value(a.nv2), Value(a.nv3), Value(ratio(a.nv3, a.nv1)),
          Value(ratio(a.nv3, a.nv2)), Value(a.nv11), Value(a.nv12), Value(a.nv13),
          Value(ratio(a.nv13, a.nv11)), Value(ratio(a.nv13, a.nv12)), Value(0), Value(0), Value(0),
          Value(0), Value(0), Value(a.nv4), Value(a.nv5), Value(ratio(a.nv5, a.nv4))};
}

fw::ReportRow partRow(const std::string& name, const Acc& a) {
  return {Value(name), Value(a.nv1), Value(a.nv2), Value(a.nv3), Value(ratio(a.nv3, a.nv1)),
          Value(ratio(a.nv3, a.nv2))};
}

// Sums the MOs under the current `LPU` row into fresh accumulators with `fill`.
Acc summed(const std::function<void()>& fill) {
  // Clearing first makes each call independent of the filler before it. The result is returned as
  // a copy, so it outlives the clearing done by the next call.
  acc() = Acc{};
  GODOWN1(str(num(area("LPU"), "NPP"), 4), fill);
  return acc();
}

}  // namespace

void form1(const DialogValues& v) {
  fw::ReportRecord& text = settings().text;
  PTITLE(text, v.kvart, v.typ, titleOf(v));
  const std::string word = S("территории"_cp);
  const int fin = v.vidfin;
  int width = 0;
  // Taken after the title lines are written, so that later only table lines count as data.
  const size_t before = text.lines.size();
  if (v.vid == 1) {
    std::vector<fw::ReportRow> poly, day, dental;
    browseRows(v.typ, [&] {
      const std::string name = rowName();
      const Acc p = summed([fin] { FILLDOC1(fin); });
      // This test also protects `polyRow`, which divides by the same total.
      if (p.nv1 + p.nv2 + p.nv3 + p.nv4 != 0) poly.push_back(polyRow(name, p));
      const Acc d = summed([fin] { FILLDOC6(1, fin); });
      if (d.nv1 != 0 || d.nv3 != 0) day.push_back(dayRow(name, d));
      const Acc u = summed([fin] { FILLDOC7(1, fin); });
      if (u.nv1 != 0) dental.push_back(dentalRow(name, u));
    });
    if (!poly.empty()) {
      std::vector<fw::ReportColumn> cols{nameCol(word)};
      for (int k = 0; k < 4; ++k) {
        cols.push_back(numCol(k % 2 == 0 ? S("Л.-д."_cp) : S("Проф."_cp), 5, 0));
        cols.push_back(numCol("%", 4, 1));
      }
      cols.push_back(numCol(S("Всего|посещ."_cp), 6, 0));
      cols.push_back(numCol(S("Сумма"_cp), 5, 2));
      cols.push_back(ratioCol(S("Ср.|ст-ть"_cp), 5, 11, 10));
      width = addTable(text, S(" |Средняя стоимость в поликлинике"_cp),
                       {{S("Поликлиника"_cp), {2, 3, 4, 5}}, {S("На дому"_cp), {6, 7, 8, 9}}}, {}, cols,
                       poly, width);
    }
    width = FTABDSSD(text, day, word, width);
    width = FTABUET(text, dental, word, width);
    if (text.lines.size() == before) {
      text.lines.push_back(" ");
      text.lines.push_back(S("Поликлиника : нет данных за выбранный период"_cp));
      text.lines.push_back(" ");
    }
  } else {
    std::vector<fw::ReportRow> stack, rean, dayStay;
    browseRows(v.typ, [&] {
      const std::string name = rowName();
      const Acc h = summed([fin] { FILLDOC5(1, fin); });
      if (h.nv1 != 0 || h.nv2 != 0 || h.nv11 != 0 || h.nv12 != 0) stack.push_back(stackRow(name, h));
      const Acc r = summed([fin] { FILLDOC4(1, "К"_cp[0], fin); });
      if (r.nv3 != 0) rean.push_back(partRow(name, r));
      const Acc d = summed([fin] { FILLDOC4(1, "Д"_cp[0], fin); });
      if (d.nv3 != 0) dayStay.push_back(partRow(name, d));
    });
    width = FTABSTACK(text, stack, word, width);
    width = FTABSTACRD(text, rean, 1, word, width);
    width = FTABSTACRD(text, dayStay, 2, word, width);
    if (text.lines.size() == before) {
      text.lines.push_back("  ");
      text.lines.push_back(S("Стационар : нет данных за выбранный период"_cp));
    }
  }
  widenTitle(text, width);
}

void form2(const DialogValues& v) {
  fw::ReportRecord& text = settings().text;
  db::WorkArea& doc = area("DOC");
  db::PositionGuard keepDoc(doc);
  PTITLE(text, v.kvart, v.typ, titleOf(v));
  const std::string word = v.typ == 0 ? S("МО"_cp) : S("территории"_cp);
  const std::string spec = doc.eof() ? std::string()
                                     : plat::alltrim(doc.get("NAME").text()) +
                                           (num(doc, "TYPED") == 0 ? S(" взр"_cp) : S(" дет"_cp));
  const std::string tokens = doc.eof() ? std::string() : plat::alltrim(doc.get("PARAM_EX").text());
  const int kind = doc.eof() ? 0 : num(doc, "FUNICUM");
  // Fixes the speciality for all the fillers below, which run in mode 2 and would otherwise look
  // at `DOC` themselves.
  chooseSpeciality(doc.eof() ? 0 : num(doc, "NPP"));
  // The destructor clears the choice on every way out, exceptions included; a code left behind
  // would override the `DOC` row in later mode 2 fills.
  struct Forget {
    ~Forget() { chooseSpeciality(0); }
  } forget;
  const bool assistants = v.feld == 1;
  const bool d3 = detailed(tokens);
  const int fin = v.vidfin;
  db::WorkArea& ved = area("VED");
  db::PositionGuard keepVed(ved);
  ved.setOrder(2);

  // The output rows: per browse row summed over its MOs (scope 1), or per MO with data under the
  // current row (scope 0). `fill` adds into fresh accumulators; `use` takes them with the name.
  auto rows = [&](const std::function<void()>& fill,
                  const std::function<void(const std::string& full, const Acc&)>& use) {
    db::WorkArea& lpu = area("LPU");
    if (v.typ != 0) {
      browseRows(v.typ, [&] { use(rowName(), summed(fill)); });
      return;
    }
    MoList list;
    GODOWN3(str(num(lpu, "NPP"), 4), list);
    db::PositionGuard keep(lpu);
    lpu.setOrder(1);
    for (const auto& [code, name] : list) {
      // The filler takes its MO from the current `LPU` row, so the list's code has to be found
      // there first. A code that is not found is passed over, since the filler would otherwise
      // count some other MO.
      if (!lpu.seekKey(str(code, 4))) continue;
      plat::con::console().writeLine(plat::substr(name, 1, 75));
      // There is no summing over MOs here, so the clearing that `summed` does has to be done by
      // hand for each MO.
      acc() = Acc{};
      fill();
      use(rowName(), acc());
    }
  };
  auto cut = [](const std::string& name, bool first20) { return first20 ? plat::substr(name, 1, 20) : name; };
  int width = 0;
  const size_t before = text.lines.size();
  // The speciality's FUNICUM picks the one group of tables to print. Values outside 1 to 4, and
  // the 0 used when `DOC` has no current row, build nothing and lead to the no-data message.
  if (kind == 1) {
    std::vector<fw::ReportRow> out;
    rows([&] { FILLDOC2(assistants, fin); }, [&](const std::string& name, const Acc& a) {
      const double t = a.nv1 + a.nv2 + a.nv3 + a.nv4;
      if (t == 0) return;
      if (d3)
        out.push_back({Value(plat::substr(name, 1, 20)), Value(0), Value(0), Value(0), Value(0), Value(a.nv1),
                       Value(a.ns), Value(ratio(a.ns, a.nv1))});
      else
        out.push_back({Value(cut(name, v.typ != 0)), Value(a.nv1), Value(a.nv2), Value(a.nv3), Value(a.nv4),
                       Value(t), Value(a.ns), Value(ratio(a.ns, t))});
    });
    const std::string title = S("Стоимость посещения к врачу|"_cp) + spec + (assistants ? S("(фельдшер)"_cp) : "");
    std::vector<fw::ReportColumn> cols{nameCol(word)};
    std::vector<fw::HeadingGroup> upper;
    if (d3) {
      cols.push_back(numCol(S("Кол-во|услуг"_cp), 6, 0, true));
      cols.push_back(numCol(S("Проф."_cp), 5, 0, true));
      cols.push_back(numCol(S("Л.-д."_cp), 5, 0, true));
      cols.push_back(numCol(S("Проф."_cp), 5, 0, true));
      cols.push_back(numCol(S("Кол-во|услуг"_cp), 6, 0));
      cols.push_back(numCol(S("Сумма"_cp), 5, 2));
      cols.push_back(ratioCol(S("Ст-ть|услуги"_cp), 6, 7, 6));
    } else {
      cols.push_back(numCol(S("Л.-д."_cp), 5, 0));
      cols.push_back(numCol(S("Проф."_cp), 5, 0));
      cols.push_back(numCol(S("Л.-д."_cp), 5, 0));
      cols.push_back(numCol(S("Проф."_cp), 5, 0));
      cols.push_back(numCol(S("Всего|посещ"_cp), 5, 0));
      cols.push_back(numCol(S("Сумма"_cp), 5, 2));
      cols.push_back(ratioCol(S("Ст-ть|посещ"_cp), 5, 7, 6));
      upper = {{S("Поликлиника"_cp), {2, 3}}, {S("На дому"_cp), {4, 5}}};
    }
    width = addTable(text, title, upper, {}, cols, out, width);
  } else if (kind == 2) {
    std::vector<fw::ReportRow> out;
    rows([&] { FILLDOC6(2, fin); }, [&](const std::string& name, const Acc& a) {
      if (a.nv1 != 0 || a.nv2 != 0 || a.nv3 != 0) out.push_back(dayRow(name, a));
    });
    width = FTABDSSD(text, out, word, width, spec, tokens);
  } else if (kind == 3) {
    std::vector<fw::ReportRow> out;
    rows([&] { FILLDOC7(2, fin); }, [&](const std::string& name, const Acc& a) {
      if (a.nv2 != 0) out.push_back(dentalRow(cut(name, v.typ != 0), a));
    });
    width = FTABUET(text, out, word, width, spec);
  } else if (kind == 4) {
    std::vector<fw::ReportRow> stack, rean, dayStay;
    // The three fillers give the same accumulator fields different meanings, so each needs its own
    // pass over the MOs; each pass for scope 0 also writes the MO names to the console again.
    rows([&] { FILLDOC5(2, fin); }, [&](const std::string& name, const Acc& a) {
      if (a.nv1 != 0 || a.nv2 != 0 || a.nv11 != 0 || a.nv12 != 0) stack.push_back(stackRow(name, a));
    });
    rows([&] { FILLDOC4(2, "К"_cp[0], fin); }, [&](const std::string& name, const Acc& a) {
      if (a.nv1 != 0 || a.nv3 != 0) rean.push_back(partRow(cut(name, v.typ != 0), a));
    });
    rows([&] { FILLDOC4(2, "Д"_cp[0], fin); }, [&](const std::string& name, const Acc& a) {
      if (a.nv1 != 0 || a.nv3 != 0) dayStay.push_back(partRow(cut(name, v.typ != 0), a));
    });
    width = FTABSTACK(text, stack, word, width, spec, tokens);
    width = FTABSTACRD(text, rean, 1, word, width, spec, tokens);
    width = FTABSTACRD(text, dayStay, 2, word, width, spec, tokens);
  }
  if (text.lines.size() == before) {
    text.lines.push_back(" ");
    text.lines.push_back(spec + (kind == 1 && assistants ? S("(фельдшер)"_cp) : "") +
                         S(": нет данных за выбранный период"_cp));
  }
  // Done last because the width is known only after all the tables have been added.
  widenTitle(text, width);
}

}  // namespace rp
