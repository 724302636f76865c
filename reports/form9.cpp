// reports/form9.cpp: the form-9 statement `SVOD9` (registered for mode 9), its layouts 1101/1102 and
// its print-row builders `PWORK9_1`, `PWORK9_21`, `PWORK9_2`, `PWORK9_4`, `PWORK9_3`, `PWORK9_31`.
#include "reports/form9.hpp"

#include <algorithm>

#include "framework/msgbox.hpp"
#include "framework/viewer.hpp"
#include "platform/console/console.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/legacycommon.hpp"
#include "reports/shared.hpp"
#include "reports/stmtengine.hpp"
#include "reports/svodout.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"

// Builds the form-9 statement of payments for medical services and shows it as one table or a
// choice of several. Dialog values go through `SVOD9` to `form9Statement`, which fixes the
// columns, walks the territories and their MOs and takes insurer rows from the statement engine
// month by month. The `PWORK9_*` builders use those rows both as numbers, rolled up into territory
// and region parts, and as print rows. `Form9State` carries the shared run, parts and rows from
// step to step, so the numbered steps must keep their order.
RVMO_REPORT_UNIT(form9)

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;
using plat::text::FROUND_;

namespace {

using namespace legacy;

// Lets the tables below give just a heading and a width: by default a column is kept when empty,
// has no decimals and is totalled. The tables fill it by position, so the order of the fields
// matters.
struct Col {
  std::string heading;
  int width = 5;
  // A droppable column still takes its place in the numbering used by `k` and the groups.
  bool dropped = false;
  int decimals = 0;
  // False keeps the column out of sums guarded by `totalled`; a single insurer's row still carries
  // the value.
  bool total = true;
};

fw::ReportColumn column(const Col& c) {
  fw::ReportColumn r;
  r.heading = c.heading;
  r.width = c.width;
  r.decimals = c.decimals;
  r.showZeros = true;
  r.total = c.total;
  r.dropWhenEmpty = c.dropped;
  return r;
}

// The debt columns: the debt of the earlier period, the final amount with it, the debt carried.
std::vector<Col> debtColumns(bool dropped) {
  return {{S("Долг|пред.|периода"_cp), 7, dropped},
          {S("Окончат|с учет.|долга"_cp), 7, dropped},
          {S("Долг|переход"_cp), 7, dropped}};
}

}  // namespace

// Column numbers are 1-based places in this list: the name is 1 and the figures run from 2 to `n`.
// A column that does not apply to a year is flagged droppable rather than left out, so the
// numbering holds within a period: 28 hospital columns before June 2007, 34 from then on, and 24
// for the polyclinic in both.
Form9Layout form9Layout(int kind, int year, const std::string& p) {
  // Text comparison works because the key is the year and then the month at fixed width: "200705"
  // sorts below "200706" and "200801" above it.
  const bool late = p >= "200706";
  Form9Layout out;
  std::vector<Col> cols;
  if (kind == kHospital) {
    // The last column that `zeroInsurerVolumes` clears. With 13 the first one left is `Всего по
    // р/в` at 14; with 14 it is `Сумма по р/в` at 15.
    out.h = late ? 13 : 14;
    cols = {{S("Наименование терр.,СМО"_cp), 25},
            {S("кол-во|больных|(б/нов,|берем.|рожен.,|онкол.)"_cp), 7},
            {S("кол-|во|новор|берем|и рож"_cp), 5},
            {S("кол-|во|онкол"_cp), 5},
            {S("итого"_cp), 5},
            {S("к/дни|по|уходу"_cp), 5},
            {S("к/дни|по|реан."_cp), 5},
            {S("к/дни|по ДС"_cp), 5},
            {S("про-|леч.|в ДС"_cp), 5, year < 2011},
            {S("по|пролеч|больн.|(с/нов,|берем.|рожен.,|онкол.)"_cp), 7},
            {S("по|уходу"_cp), 5}};
    if (!late) {
      const std::vector<Col> rest = {{S("по|реан."_cp), 5, true},
                                     {S("по ДС"_cp), 5},
                                     {S("ВСЕГО"_cp), 5},
                                     {S("Сумма|по р/в|(руб)"_cp), 6},
                                     {S("КТ,|МРТ"_cp), 5, true},
                                     {S("R-хир.|методы|диагн."_cp), 6, true},
                                     {S("Прена-|тальн.|диагн."_cp), 6, true},
                                     {S("по|муниц.|заказу"_cp), 6},
                                     {S("по|методике"_cp), 5},
                                     {S("нецел|испол|ср-в"_cp), 5},
                                     {S("реэкспертиза"_cp), 5},
                                     {S("ВККМП"_cp), 5},
                                     {S("Аванс"_cp), 5},
                                     {S("Окончат|расчет"_cp), 7}};
      cols.insert(cols.end(), rest.begin(), rest.end());
      const std::vector<Col> debts = debtColumns(false);
      cols.insert(cols.end(), debts.begin(), debts.end());
      // Groups name columns by number, so a column inserted above means shifting them. The 11
      // shared columns and the first three of `rest` put `ВСЕГО` at 14, the end of the amounts;
      // the deductions run from the municipal order at 19 to `ВККМП` at 23.
      out.groups = {{S("Объемы,принятые к оплате"_cp), {2, 3, 4, 5, 6, 7, 8, 9}, 0},
                    {S("Сумма,принятая к оплате,(руб)"_cp), {10, 11, 12, 13, 14}, 0},
                    {S("Снятие"_cp), {19, 20, 21, 22, 23}, 0}};
    } else {
      const bool y11 = year < 2011, y09 = year >= 2009, y10 = year >= 2010, advance = year == 2010 || year == 2011;
      // The fields after a heading are width, droppable, decimals and totalled. The coefficient
      // column, number 22, has three decimals and before 2009 stays out of the totals, since a sum
      // of coefficients means nothing.
      const std::vector<Col> rest = {{S("по|реан."_cp), 5, y11},
                                     {S("по ДС"_cp), 5},
                                     {S("Всего|по р/в"_cp), 6},
                                     {S("В т.ч.|пролеч|б/нов,|берем,|рожен,|онкол."_cp), 6, y10},
                                     {S("КТ,|МРТ"_cp), 5, y11},
                                     {S("R-хир.|методы|диагн."_cp), 6, y11},
                                     {S("Прена-|тальн.|диагн."_cp), 6, y11},
                                     {S("по|диализу"_cp), 7, true},
                                     {S("по|радио-|нуклид|диагн."_cp), 6, true},
                                     {S("Всего|по р/в с|параклин"_cp), 8, true},
                                     {S("Пониж.|коэф.|инд."_cp), 6, y09, 3, y09},
                                     {S("по|муниц.|заказу"_cp), 6, y09},
                                     {S("нецел|испол|ср-в"_cp), 5},
                                     {S("ФСС"_cp), 5},
                                     {S("ВККМП"_cp), 5},
                                     {S("Возме-|щено|застра|хован-|ным"_cp), 6},
                                     {S("Доп.|финан|сиро-|вание"_cp), 5, y09},
                                     {S("Всего"_cp), 6},
                                     {S("Аванс"_cp), 5, advance},
                                     {S("Доп.|финан|сиро-|вание"_cp), 5, y09}};
      cols.insert(cols.end(), rest.begin(), rest.end());
      const std::vector<Col> debts = debtColumns(y10);
      cols.insert(cols.end(), debts.begin(), debts.end());
      // The amounts reach the total with paraclinical services at 21 and the deductions start at
      // 23; the coefficient at 22 belongs to neither group.
      out.groups = {{S("Объемы,принятые к оплате"_cp), {2, 3, 4, 5, 6, 7, 8, 9}, 0},
                    {S("Сумма,принятая к оплате,(руб)"_cp), {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, 0},
                    {S("Снятие"_cp), {23, 24, 25, 26, 27}, 0}};
    }
  } else {
    // Both periods of the polyclinic form add ten columns to the shared eleven, so `Всего` is 19
    // and the debts are 22 to 24 in either; columns 12 to 17 and 21 differ.
    const bool y09 = year >= 2009, y10 = year >= 2010, advance = year == 2010 || year == 2011;
    cols = {{S("Наименование терр.,СМО"_cp), 25},
            {S("Сумма|по р/вед"_cp), 5},
            {S("ДШО"_cp), 5},
            {S("Здравпункт"_cp), 5},
            {S("Базов.|пара-|клини-|ка"_cp), 6},
            {S("КТ,|МРТ"_cp), 5},
            {S("R-хир.|методы|диагн."_cp), 6},
            {S("Прена-|тальн.|диагн."_cp), 6},
            {S("Диализ"_cp), 6, year < 2011},
            {S("Радио-|нуклид|диагн."_cp), 6, true},
            {S("Итого"_cp), 5}};
    if (!late) {
      const std::vector<Col> rest = {{S("(-)"_cp), 5},          {S("(+)"_cp), 5},
                                     {S("Итого"_cp), 5},        {S("По УЕТ"_cp), 5},
                                     {S("Нецел|испол|ср-в"_cp), 5}, {S("Реэкспертиза"_cp), 5},
                                     {S("ВККМП"_cp), 5},        {S("Всего"_cp), 5},
                                     {S("Аванс"_cp), 5, advance}, {S("Окончат|расчет"_cp), 7}};
      cols.insert(cols.end(), rest.begin(), rest.end());
      out.groups = {{S("Методика"_cp), {12, 13, 14}, 0}, {S("Снятие"_cp), {15, 16, 17, 18}, 0}};
    } else {
      // Column 17 changes its meaning in 2009 but keeps its place, so the group numbers below hold
      // for both variants.
      const std::vector<Col> rest = {
          {S("Допл.|за|проф-|осмот|ры"_cp), 5},
          {S("Част.|фондо|держа|ние"_cp), 5, y09},
          {S("По УЕТ"_cp), 5},
          {S("Нецел|испол|ср-в"_cp), 5},
          {S("ФСС"_cp), 5},
          y09 ? Col{S("Возме-|щено|застра|хован-|ным"_cp), 6} : Col{S("Не-|лицен|посещ"_cp), 5},
          {S("ВККМП"_cp), 5},
          {S("Всего"_cp), 5},
          {S("Аванс"_cp), 5, advance},
          {S("Част.|фондо|держа|ние"_cp), 5, y09}};
      cols.insert(cols.end(), rest.begin(), rest.end());
      out.groups = {{S("Снятие"_cp), {14, 15, 16, 17, 18}, 0}};
    }
    const std::vector<Col> debts = debtColumns(y10);
    cols.insert(cols.end(), debts.begin(), debts.end());
  }
  for (const Col& c : cols) out.columns.push_back(column(c));
  // Column 1 holds names, so it is taken out of the totals and shows no zeros.
  out.columns[0].showZeros = false;
  out.columns[0].total = false;
  out.n = int(out.columns.size());
  return out;
}

// ---- print rows -----------------------------------------------------------------------------------------

fw::ReportRow Form9Run::blank() const { return fw::ReportRow(size_t(layout.n), Value(std::string())); }

// Rounds to the column's own decimals, then trims the padding of the 14-character field. A `k`
// outside 1 to `n` gets no decimals. The hospital coefficient 0.98765 becomes "0.988"; 12.6 in a
// column without decimals becomes "13".
std::string Form9Run::format(double v, int k) const {
  const int d = k >= 1 && k <= layout.n ? layout.columns[size_t(k - 1)].decimals : 0;
  return plat::alltrim(plat::formatNumber(FROUND_(v, d), 14, d));
}

namespace {

// `k` must lie between 1 and `n`; it is not checked here.
bool totalled(const Form9Run& r, int k) { return r.layout.columns[size_t(k - 1)].total; }
bool hospital(const Form9Run& r) { return r.kind == kHospital; }
// `firstInsurerRow` counts from 1, the loops here from 0. The rows before this index are the
// part's total and, for a hospital, two volume rows.
size_t firstInsurer(const Form9Run& r) { return size_t(firstInsurerRow(r.kind)) - 1; }

// Starts a row that is still to be summed into: its cells are numbers, where `blank` gives empty
// text.
fw::ReportRow numeric(const Form9Run& r, const std::string& name) {
  fw::ReportRow row(size_t(r.layout.n), Value(0.0));
  row[0] = Value(name);
  return row;
}
// Meant for cells that are still numbers, so sums have to be finished before `formatRow` turns the
// row into text.
void add(fw::ReportRow& row, int k, double v) { row[size_t(k - 1)] = Value(row[size_t(k - 1)].number() + v); }
// Every numeric cell 2..n written as text.
void formatRow(const Form9Run& r, fw::ReportRow& row) {
  // Text cells are skipped, so a second pass over a formatted row changes nothing.
  for (int k = 2; k <= r.layout.n; ++k)
    if (row[size_t(k - 1)].isNumber()) row[size_t(k - 1)] = Value(r.format(row[size_t(k - 1)].number(), k));
}
// Tells rows that still hold sums from captions and finished rows; the size check allows for a row
// shorter than the layout.
bool hasNumbers(const Form9Run& r, const fw::ReportRow& row) {
  for (int k = 2; k <= r.layout.n && size_t(k) <= row.size(); ++k)
    if (row[size_t(k - 1)].isNumber()) return true;
  return false;
}
// A formatted row of a statement row's cells: 0 as an empty text.
fw::ReportRow valuesRow(const Form9Run& r, const std::string& name, const StatementRow& s) {
  // The test is on the unrounded value: 0 leaves the cell empty, while 0.3 in a column without
  // decimals prints as "0".
  fw::ReportRow row = r.blank();
  row[0] = Value(name);
  for (int k = 2; k <= r.layout.n; ++k)
    if (s[k] != 0) row[size_t(k - 1)] = Value(r.format(s[k], k));
  return row;
}
std::string dashes(const Form9Run& r) { return std::string(size_t(r.layout.columns[0].width), '-'); }
std::string executorCaption(int attachMode) {
  return attachMode == 2 ? S("МО-Исполнители для МО-ФД"_cp) : S("МО-Исполнитель"_cp);
}
// Starting at `from` keeps the total and volume rows out of the match. The pointer holds only
// until a row is appended to the same part, so callers that append take the address again.
StatementRow* byCode(StatementPart& rows, size_t from, const std::string& code) {
  for (size_t i = from; i < rows.size(); ++i)
    if (rows[i].code == code) return &rows[i];
  return nullptr;
}
// Uses the first part long enough to have this row, counted from 1, and falls back to the standard
// label when none is.
std::string volumeName(const StatementParts& parts, int row) {
  for (const StatementPart& p : parts)
    if (p.size() >= size_t(row)) return p[size_t(row - 1)].name;
  return volumeRowLabel(row);
}

}  // namespace

// Adds one level into the next, an MO into its territory or a territory into the region, keeping
// the two parts separate. Insurer rows are matched by code and take `label` as their name, so the
// region's contract tables can list territories. An insurer with 100 at one MO and 40 at another
// ends up as a single row of 140.
void PWORK9_1(Form9Run& r, const StatementParts& source, StatementParts& target, const std::string& label) {
  const int n = r.layout.n;
  const size_t first = firstInsurer(r);
  if (target.size() < 2) target.resize(2);
  for (size_t p = 0; p < 2 && p < source.size(); ++p) {
    const StatementPart& src = source[p];
    if (src.empty()) continue;
    StatementPart& dst = target[p];
    // The total row, and the volume rows of a hospital, are made when the first data arrives. A
    // part without data stays empty, which the print builders take to mean that there is no such
    // part.
    if (dst.empty()) {
      StatementRow t = r.templ;
      t.name = t.territory = label;
      dst.push_back(t);
      if (hospital(r))
        for (int v : {2, 3}) {
          StatementRow x = r.templ;
          x.name = src.size() >= size_t(v) ? src[size_t(v - 1)].name : volumeRowLabel(v);
          dst.push_back(x);
        }
    }
    // The total row leaves out columns that are not totalled, whereas the insurer rows below add
    // up every column.
    for (int k = 2; k <= n; ++k)
      if (totalled(r, k)) dst[0][k] += src[0][k];
    // Volume rows are summed in the volume columns, 2 to 9, alone.
    if (hospital(r))
      for (size_t v = 1; v < 3 && v < src.size() && v < dst.size(); ++v)
        for (int k = 2; k <= 9; ++k) dst[v][k] += src[v][k];
    for (size_t i = first; i < src.size(); ++i) {
      const StatementRow& s = src[i];
      StatementRow* t = byCode(dst, first, s.code);
      if (!t) {
        StatementRow x = r.templ;
        x.name = x.territory = label;
        x.subRows.clear();
        x.smoName = s.smoName;
        x.code = s.code;
        dst.push_back(x);
        t = &dst.back();
      }
      for (int k = 2; k <= n; ++k) (*t)[k] += s[k];
      // Executors are merged for the second part only, in the two modes where `PWORK9_4` prints
      // them under each insurer.
      if (p == 1 && (r.attachMode == 2 || r.attachMode == 4)) FILLISP(s.subRows, t->subRows, r.templ.width(), n);
    }
  }
}

// Regroups rows from by-MO to by-insurer: each insurer row is copied under its code, into the part
// it came from. The copy keeps its row name, which `PWORK9_31` prints as the caption of the line.
// The entry's own name and executors come from the first row met with that code.
void PWORK9_21(Form9Run& r, const StatementParts& parts, ContractList& contracts) {
  for (size_t p = 0; p < 2 && p < parts.size(); ++p) {
    const StatementPart& rows = parts[p];
    if (rows.empty()) continue;
    for (size_t i = firstInsurer(r); i < rows.size(); ++i) {
      const StatementRow& s = rows[i];
      auto it = std::find_if(contracts.begin(), contracts.end(), [&](const ContractEntry& e) { return e.code == s.code; });
      if (it == contracts.end()) {
        ContractEntry e;
        e.subRows = s.subRows;
        e.name = s.smoName;
        e.code = s.code;
        contracts.push_back(std::move(e));
        // `push_back` may invalidate `it`, so it is pointed at the new last entry.
        it = contracts.end() - 1;
      }
      it->parts[p].push_back(s);
    }
  }
}

// Appends one MO's block to `moList` and adds its figures to the summary rows on top. For a
// hospital these are rows 0 to 4: the overall total, two volume rows, fundholders and executors;
// for the polyclinic, rows 0 to 2. They stay numeric between calls because the next MO adds to
// them. For the region the same code runs with territories in place of MOs.
void PWORK9_2(Form9Run& r, const std::string& label, const StatementParts& parts, ContractList& contracts,
              PrintRows& moList) {
  PWORK9_21(r, parts, contracts);
  const int n = r.layout.n;
  const bool F = !parts.empty() && !parts[0].empty();
  // Once set, the flag stays set for the run: one fundholder part is enough for `PWORK9_3` to keep
  // the two summary rows.
  if (F) r.masterTer = true;
  const std::string moName = F ? parts[0][0].name : parts.size() > 1 && !parts[1].empty() ? parts[1][0].name : std::string();
  const std::string execCaption = " " + executorCaption(r.attachMode);
  const size_t sum1 = hospital(r) ? 3 : 1, sum2 = sum1 + 1;
  if (moList.empty()) {
    moList.push_back(numeric(r, label));
    if (hospital(r))
      for (int v : {2, 3}) moList.push_back(numeric(r, volumeName(parts, v)));
    moList.push_back(numeric(r, S(" МО-Фондодержатель"_cp)));
    moList.push_back(numeric(r, execCaption));
  }
  moList.push_back(r.blank());
  // Places are held as indexes because `push_back` may move the rows. On the first call for a
  // hospital with both parts, `mo` is 6, the volume rows are 7 and 8 and the captions 9 and 10.
  const size_t mo = moList.size();
  moList.push_back(numeric(r, moName));
  if (hospital(r))
    for (int v : {2, 3}) moList.push_back(numeric(r, volumeName(parts, v)));
  for (size_t p = 0; p < 2 && p < parts.size(); ++p) {
    const StatementPart& part = parts[p];
    if (part.empty()) continue;
    size_t caption = 0;
    // Without a fundholder part the MO's own row already shows the executor figures, so no caption
    // row is added.
    if (F) {
      moList.push_back(numeric(r, p == 0 ? S(" МО-Фондодержатель"_cp) : execCaption));
      caption = moList.size() - 1;
    }
    // Each value goes into up to four rows: 50 in part 1 raises the overall total, the MO's total,
    // the executor summary and, when there are captions, the MO's executor row by 50 each.
    for (int k = 2; k <= n; ++k) {
      if (!totalled(r, k)) continue;
      const double v = part[0][k];
      add(moList[0], k, v);
      add(moList[mo], k, v);
      add(moList[p == 0 ? sum1 : sum2], k, v);
      if (F) add(moList[caption], k, v);
    }
    if (hospital(r))
      for (size_t v = 1; v < 3 && v < part.size(); ++v)
        for (int k = 2; k <= 9; ++k) {
          add(moList[v], k, part[v][k]);
          add(moList[mo + v], k, part[v][k]);
        }
  }
  // The MO's own rows are complete and become text; the summary rows before `mo` must stay
  // numbers.
  for (size_t i = mo; i < moList.size(); ++i) formatRow(r, moList[i]);
}

// Prints a block for one MO or territory: the total, then a line for each insurer. With a
// fundholder part the name stands on its own line and each part has a captioned total; otherwise
// the name is on the total row. `combined` marks the call the method makes to itself for both
// parts together, which adds no separator and no executor lines.
void PWORK9_4(Form9Run& r, const StatementParts& parts, PrintRows& rows, bool combined) {
  const int n = r.layout.n;
  const size_t first = firstInsurer(r);
  // The separator goes only between blocks. `PWORK9_3` relies on it when it skips the first three
  // rows of a block.
  if (!rows.empty() && !combined) {
    rows.push_back(r.blank());
    fw::ReportRow d = r.blank();
    d[0] = Value(dashes(r));
    rows.push_back(d);
  }
  const bool F = !parts.empty() && !parts[0].empty();
  if (F) {
    rows.push_back(r.blank());
    fw::ReportRow t = r.blank();
    t[0] = Value(parts[0][0].name);
    rows.push_back(t);
  }
  const bool detailed = !combined && (r.attachMode == 2 || r.attachMode == 4);
  for (size_t p = 0; p < 2 && p < parts.size(); ++p) {
    const StatementPart& part = parts[p];
    if (part.empty()) continue;
    if (!rows.empty()) rows.push_back(r.blank());
    fw::ReportRow total = numeric(r, F ? (p == 0 ? S("МО-Фондодержатель"_cp) : executorCaption(r.attachMode)) : part[0].name);
    // The combined total is final and becomes text at once; the others stay numbers, so that
    // `PWORK9_3` can copy them before it formats them.
    for (int k = 2; k <= n; ++k) total[size_t(k - 1)] = combined ? Value(r.format(part[0][k], k)) : Value(part[0][k]);
    rows.push_back(total);
    // With a fundholder part, the volumes appear once, in the combined block, and not under each
    // part.
    if (hospital(r) && (!F || combined))
      for (size_t v = 1; v < 3 && v < part.size(); ++v) {
        fw::ReportRow x = r.blank();
        x[0] = Value(part[v].name);
        for (int k = 2; k <= 9; ++k) x[size_t(k - 1)] = Value(r.format(part[v][k], k));
        rows.push_back(x);
      }
    if (!F && !combined) rows.push_back(r.blank());
    StatementRow sums = FMASNULL(n);
    for (size_t i = first; i < part.size(); ++i) {
      const StatementRow& s = part[i];
      // Before the row with code "-1" comes a subtotal of the rows above it: insurers with 100 and
      // 50 followed by "-1" with 20 print as 100, 50, subtotal 150, 20. This relies on the "-1"
      // row standing after the contracts.
      if (plat::rtrim(s.code) == "-1") {
        if (p == 1 && detailed) rows.push_back(r.blank());
        rows.push_back(valuesRow(r, plat::padl(S("Итого по договорам"_cp), size_t(r.layout.columns[0].width)), sums));
      }
      if (p == 1 && detailed) rows.push_back(r.blank());
      rows.push_back(valuesRow(r, "-" + plat::alltrim(s.smoName), s));
      for (int k = 2; k <= n; ++k) sums[k] += s[k];
      if (p == 1 && detailed) {
        // Sorted as a copy, since `parts` is read-only here.
        std::vector<StatementRow> subs = s.subRows;
        std::stable_sort(subs.begin(), subs.end(), [](const StatementRow& a, const StatementRow& b) {
          return plat::text::upper(a.name) < plat::text::upper(b.name);
        });
        for (const StatementRow& x : subs) {
          rows.push_back(r.blank());
          rows.push_back(valuesRow(r, " " + x.name, x));
        }
      }
    }
  }
  // This also ends the recursion: the combined parts have an empty part 0, so the inner call
  // returns here.
  if (!F) return;
  // The block ends with both parts taken together.
  StatementParts comb(2);
  StatementRow t = r.templ;
  t.name = S("Итого по Мед.орг."_cp);
  // The joint rows go into part 1 and part 0 stays empty, so the inner call prints them as a
  // single part with this name on the total row.
  comb[1].push_back(t);
  if (hospital(r))
    for (int v : {2, 3}) {
      StatementRow x = r.templ;
      x.name = parts[0].size() >= size_t(v) ? parts[0][size_t(v - 1)].name : volumeRowLabel(v);
      comb[1].push_back(x);
    }
  for (size_t p = 0; p < 2 && p < parts.size(); ++p) {
    const StatementPart& part = parts[p];
    if (part.empty()) continue;
    for (int k = 2; k <= n; ++k) comb[1][0][k] += part[0][k];
    if (hospital(r))
      for (size_t v = 1; v < 3 && v < part.size(); ++v)
        for (int k = 2; k <= 9; ++k) comb[1][v][k] += part[v][k];
    for (size_t i = first; i < part.size(); ++i) {
      const StatementRow& s = part[i];
      // An insurer found in both parts becomes one row: 70 as fundholder and 30 as executor give
      // 100.
      StatementRow* x = byCode(comb[1], first, s.code);
      if (!x) {
        StatementRow y = r.templ;
        y.name = s.name;
        y.smoName = s.smoName;
        y.code = s.code;
        comb[1].push_back(y);
        x = &comb[1].back();
      }
      for (int k = 2; k <= n; ++k) (*x)[k] += s[k];
    }
  }
  // Merging appends insurers in the order they are met, so they are sorted again. The sort counts
  // rows from 1, hence the added 1.
  FSORTSMOFIN(comb[1], int(first) + 1, workingYear());
  PWORK9_4(r, comb, rows, true);
}

// Prints a block for each insurer with a line per MO or territory. Without fundholder rows the
// header itself carries the insurer's sums. With them the header is plain text, each part has its
// own summed caption row, and a closing block joins the parts by name. Header and caption sums are
// left as numbers; the closing total is formatted.
void PWORK9_31(Form9Run& r, ContractList& contracts, PrintRows& rows) {
  const int n = r.layout.n;
  // By code and name, as the insurer rows are sorted.
  sortAsInsurers(contracts, workingYear());

  const std::string execCaption = executorCaption(r.attachMode);
  for (const ContractEntry& e : contracts) {
    if (!rows.empty()) {
      rows.push_back(r.blank());
      fw::ReportRow d = r.blank();
      d[0] = Value(dashes(r));
      rows.push_back(d);
      rows.push_back(r.blank());
    }
    const bool F = !e.parts[0].empty();
    fw::ReportRow header = F ? r.blank() : numeric(r, "");
    header[0] = Value("-" + plat::alltrim(e.name));
    rows.push_back(header);
    const size_t headerAt = rows.size() - 1;
    rows.push_back(r.blank());
    std::vector<std::pair<std::string, StatementRow>> perMo;
    for (size_t p = 0; p < 2; ++p) {
      const StatementPart& part = e.parts[p];
      if (part.empty()) continue;
      // The row that collects the sums: the insurer's header, unless a caption row takes over for
      // the part.
      size_t sub = headerAt;
      if (F) {
        if (p == 1) rows.push_back(r.blank());
        rows.push_back(numeric(r, p == 0 ? S("МО-Фондодержатель"_cp) : execCaption));
        sub = rows.size() - 1;
      }
      for (const StatementRow& s : part) {
        const std::string name = plat::alltrim(s.name);
        fw::ReportRow line = r.blank();
        line[0] = Value(name);
        for (int k = 2; k <= n; ++k) {
          // The line shows every nonzero column, but only totalled ones reach the sums.
          if (totalled(r, k)) add(rows[sub], k, s[k]);
          if (s[k] != 0) line[size_t(k - 1)] = Value(r.format(s[k], k));
        }
        rows.push_back(line);
        if (F) {
          // Joins lines of the same name across the parts: 30 in one and 12 in the other give 42
          // in the closing block.
          auto it = std::find_if(perMo.begin(), perMo.end(), [&](const auto& m) { return m.first == name; });
          if (it == perMo.end()) {
            perMo.push_back({name, FMASNULL(n)});
            it = perMo.end() - 1;
          }
          for (int k = 2; k <= n; ++k)
            if (totalled(r, k)) it->second[k] += s[k];
        }
      }
    }
    if (F) {
      rows.push_back(r.blank());
      rows.push_back(numeric(r, S("Итого по Мед.орг."_cp)));
      // The total stands above its lines, so its index is kept and the sums are added as the lines
      // are appended.
      const size_t tot = rows.size() - 1;
      std::stable_sort(perMo.begin(), perMo.end(), [](const auto& a, const auto& b) {
        return plat::text::upper(a.first) < plat::text::upper(b.first);
      });
      for (const auto& [name, sums] : perMo) {
        rows.push_back(valuesRow(r, name, sums));
        for (int k = 2; k <= n; ++k) add(rows[tot], k, sums[k]);
      }
      formatRow(r, rows[tot]);
    }
    rows.push_back(r.blank());
  }
}

// Finishes the tables of one level. The order matters: insurers are sorted before the total block
// is printed, and that block is copied to `contractRows` while its totals are still numbers; only
// then are the rows of `moContract` formatted.
void PWORK9_3(Form9Run& r, StatementParts& territory, PrintRows& moContract, ContractList& contracts,
              PrintRows& contractMo, PrintRows& contractRows, PrintRows& moList) {
  for (StatementPart& p : territory)
    if (!p.empty()) FSORTSMOFIN(p, firstInsurerRow(r.kind), workingYear());
  const size_t start = moContract.size();
  PWORK9_4(r, territory, moContract);
  PWORK9_31(r, contracts, contractMo);
  // Skips the blank, dashed and blank rows that open a block placed after others, so the copy
  // starts at the name or total: with `start` at 40, row 43 is the first one taken. This needs
  // `moContract` to be non-empty on entry, which `form9Contracts` checks.
  for (size_t i = start + 3; i < moContract.size(); ++i) contractRows.push_back(moContract[i]);
  for (fw::ReportRow& row : moContract)
    if (hasNumbers(r, row)) formatRow(r, row);
  const size_t sum1 = hospital(r) ? 3 : 1;
  if (moList.size() > sum1 + 1) {
    // With no fundholder part at all, the executor row would only repeat the overall total, so
    // both summary rows go. For a hospital they are rows 3 and 4, which leaves the volume rows at
    // 1 and 2 in place.
    if (!r.masterTer) {
      moList.erase(moList.begin() + long(sum1), moList.begin() + long(sum1) + 2);
    } else {
      formatRow(r, moList[sum1]);
      formatRow(r, moList[sum1 + 1]);
    }
  }
  if (hospital(r))
    for (size_t v = 1; v < 3 && v < moList.size(); ++v) {
      // Volumes are shown as whole numbers, and the columns after 9 are emptied because `numeric`
      // had filled them with zeros.
      for (int k = 2; k <= 9; ++k) {
        const Value& c = moList[v][size_t(k - 1)];
        moList[v][size_t(k - 1)] = Value(c.isNumber() ? plat::alltrim(plat::formatNumber(FROUND_(c.number(), 0), 14, 0)) : c.text());
      }
      for (int k = 10; k <= r.layout.n; ++k) moList[v][size_t(k - 1)] = Value(std::string());
    }
}

// ---- the statement --------------------------------------------------------------------------------------

namespace {

std::string attachCaption(int mode) {
  switch (mode) {
    case 2: return S("всеми МО области гражданам,прикрепл.к МО-ФД(пилотам)"_cp);
    case 3: return S("МО в качестве МО-И гражданам,прикрепл.к МО-И(не пилотам)"_cp);
    case 4: return S("МО в качестве МО-И гражданам,прикрепл.к МО-ФД(пилотам)"_cp);
    default: return S("МО всем гражданам (по перс.учету)"_cp);
  }
}

// A result holds its parts even when they have no rows, so the number of parts alone does not show
// whether there is data.
bool anyRows(const StatementParts& ps) {
  return std::any_of(ps.begin(), ps.end(), [](const StatementPart& p) { return !p.empty(); });
}

// The leaf MOs of every `LPU` row whose parent is the territory, by upper-case name.
MoList territoryMos(int territory) {
  MoList list = territoryLeaves(territory, [](const std::string& code, MoList& l) {
    GODOWN3(code, l, "VED", "OTHER", 0, "PAR");
  });
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return plat::text::upper(a.second) < plat::text::upper(b.second);
  });
  return list;
}

// The MO's parts of the period: every month and source pass of the engine in form-9 mode.
StatementParts moParts(const Form9Args& a, Form9Run& r, int mo, const std::string& name, const std::string& territory,
                       MethodCache& methods) {
  StatementParts out(2);
  const ReportSettings& s = settings();
  for (int m = s.nbeg; m <= s.nend; ++m) {
    // An MO absorbed in a given month adds nothing for it, while the other months of the period
    // still count.
    if (absorbedInMonth(mo, monthKey(m))) continue;
    StatementArgs args;
    args.kind = a.kind;
    args.source = a.source;
    args.mo = mo;
    args.moName = name;
    args.territory = territory;
    args.templ = r.templ;
    args.month = m;
    args.attachMode = a.attachMode;
    args.surcharge = a.surcharge;
    args.methods = &methods;
    args.mergeContracts = a.mergeContracts;
    args.form = 9;
    args.identify = s.lident;
    const StatementRow templ = engineTemplate(args, workingYear());
    const int width = templ.width();
    StatementParts ident;
    for (int pass : {1, 2}) {
      // Source 1 runs pass 1 alone, source 2 runs pass 2 alone, and other values run both.
      if ((a.source == 1 && pass == 2) || (a.source == 2 && pass == 1)) continue;
      args.pass = pass;
      StatementParts filled(2);
      const StatementParts res = FSPRAVKA(filled, args, &ident);
      if (anyRows(res)) PWORK9_M(a.kind, res, out, templ, width, a.attachMode, 0);
    }
    // `ident` is shared by the passes of one month, so it is processed and merged once, after the
    // last of them.
    if (anyRows(ident)) {
      PWORK9_IDENT(a.kind, ident, templ, width, a.attachMode);
      PWORK9_M(a.kind, ident, out, templ, width, a.attachMode, 0);
    }
  }
  if (out.size() < 2) out.resize(2);
  return out;
}

// Hospital insurer rows and their executors show no volumes.
void zeroInsurerVolumes(Form9Run& r, StatementParts& parts) {
  // Rows 0 to 2, the total and the volume rows, keep their figures. The range up to `h` also
  // covers amounts from column 10 on, 10 to 13 in the later layout. It runs before the roll-up, so
  // insurer rows of territories and the region come out cleared as well.
  for (StatementPart& part : parts)
    for (size_t i = 3; i < part.size(); ++i) {
      for (int k = 2; k <= r.layout.h; ++k) part[i][k] = 0;
      for (StatementRow& x : part[i].subRows)
        for (int k = 2; k <= r.layout.h; ++k) x[k] = 0;
    }
}

// The shared locals of the statement: its run and result, the scope as the MO lists widen it, the
// insurer picked, and the parts and print rows of the territories, the region and the contracts.
struct Form9State {
  // Keeps a reference, so the arguments must outlive the state.
  explicit Form9State(const Form9Args& args) : a(args) {}
  const Form9Args& a;
  Form9Result out;
  Form9Run r;
  db::WorkArea* lpu = nullptr;
  int current = 0;             // the current `LPU` row's MO
  std::string shortName;
  std::vector<su::NamedCode> territories;
  // 0 for one MO, 1 for a territory, 2 for the region; `form9Territory` may raise 0 to 1.
  int scope = 0;
  int c = 0;                   // the insurer picked (0 all)
  // `terParts` starts afresh for each territory, while `regionParts` gathers across them.
  StatementParts terParts = StatementParts(2), regionParts = StatementParts(2);
  ContractList contracts, regionContracts;
  PrintRows moContract, contractMo, contractRows, moList, terContract, contractTer, terList;
  // Whether the territory being processed has more than one MO.
  bool many = false;
};

// 3. Title and heading.
void form9Heading(Form9State& s) {
  const Form9Args& a = s.a;
  Form9Result& out = s.out;
  TitleCond cond;
  cond.source = a.source;
  cond.attachment = a.attachMode;
  // Takes the scope as the dialog gave it; any widening comes later and does not change the title.
  std::string T = a.scope == 2 ? FTITLE2(a.period, 1, 10, cond) : FTITLE2(a.period, a.scope, 9, cond);
  if (a.mergeContracts) T += S("|(объединены договора по СМО)"_cp);
  out.heading = a.kind == kHospital ? S("Справка об оплате мед.услуг по стационару|"_cp) + T
                                    : S("Справка об оплате мед.услуг по поликлинике|"_cp) + T +
                                          (a.surcharge ? std::string() : S("|(не включена доплата за п/о по неидентифицированным)"_cp));
  s.shortName = a.kind == kHospital ? S("по стац."_cp) : S("по пол-ке"_cp);
  // A copy, so the layout in `s.r` has to be ready before this step.
  out.layout = s.r.layout;
}

// 4. Territories; the orders of `VED` and `PAR` for the attachment mode.
void form9Territories(Form9State& s) {
  const Form9Args& a = s.a;
  db::WorkArea& lpu = *s.lpu;
  std::vector<su::NamedCode>& territories = s.territories;
  if (a.scope == 2) {
    db::PositionGuard keep(lpu);
    lpu.setOrder(2);
    const std::string key = str(0, 4);
    // The territory rows share this key and stand together in the order, so the walk ends at the
    // first different key. Deleted rows are passed over.
    for (bool ok = lpu.seekKey(key); ok && !lpu.eof(); lpu.skip()) {
      if (lpu.currentKey(2).compare(0, key.size(), key) != 0) break;
      if (!lpu.deleted()) territories.push_back({plat::alltrim(std::string(lpu.get("NAME").text())), int(fld(lpu, "NPP"))});
    }
  } else {
    territories.push_back(su::SEEKTER(s.current, true));
  }
  // Has to come before the MO lists are read from these areas. An area without enough orders is
  // left as it is.
  if (a.attachMode == 2) {
    for (const char* t : {"VED", "PAR"})
      if (db::WorkArea* x = areaOf(t); x && x->orderCount() >= 4) x->setOrder(4);
  } else {
    if (db::WorkArea* v = areaOf("VED"); v && v->orderCount() >= 3) v->setOrder(3);
    if (db::WorkArea* x = areaOf("PAR"); x && x->orderCount() >= 1) x->setOrder(1);
  }
}

// 8. - 10. The MOs of a territory: their parts into the territory's parts and the print rows.
void form9Mos(Form9State& s, const su::NamedCode& ter, const MoList& list, MethodCache& methods) {
  const Form9Args& a = s.a;
  Form9Run& r = s.r;
  const int scope = s.scope, c = s.c;
  const bool many = s.many;
  for (const auto& [code, name] : list) {
    plat::con::console().writeLine(plat::substr(plat::alltrim(name), 1, 48));
    StatementParts mp = moParts(a, r, code, plat::alltrim(name), ter.name, methods);
    // Done before the test for rows, so an MO left with nothing for the picked insurer is skipped.
    if (c != 0) keepInsurer(mp, c, a.kind);
    if (!anyRows(mp)) continue;
    if (a.kind == kHospital) zeroInsurerVolumes(r, mp);
    // With all insurers, a lone MO gives just its own rows, one of several also feeds the
    // territory parts, contract lists and MO list, and in the region scope it feeds the territory
    // parts alone. With one insurer picked only the contract tables are printed, so the other rows
    // are not built.
    if (c == 0) {
      if ((scope == 1 && many) || scope == 2) PWORK9_1(r, mp, s.terParts, ter.name);
      if (scope == 1 && many) PWORK9_2(r, ter.name, mp, s.contracts, s.moList);
      if (scope == 0 || scope == 1) PWORK9_4(r, mp, s.moContract);
    } else {
      if (scope == 2) PWORK9_1(r, mp, s.terParts, ter.name);
      if (scope == 1) PWORK9_21(r, mp, s.contracts);
    }
  }
}

// 11. The territory's parts into the region's.
void form9Region(Form9State& s, const std::string& region) {
  Form9Run& r = s.r;
  // Treats a territory the way `form9Mos` treats an MO, with the same builders one level up. It
  // runs after the territory's last MO, when `terParts` is complete; a territory without rows is
  // left out.
  if (s.scope == 2 && anyRows(s.terParts)) {
    if (s.c == 0) {
      PWORK9_1(r, s.terParts, s.regionParts, region);
      PWORK9_2(r, region, s.terParts, s.regionContracts, s.terList);
      PWORK9_4(r, s.terParts, s.terContract);
    } else {
      PWORK9_21(r, s.terParts, s.regionContracts);
    }
  }
}

// 5. - 11. One territory: its MOs (the insurer asked at the first); false when no insurer was
// picked.
bool form9Territory(Form9State& s, size_t ti, const std::string& region) {
  const su::NamedCode& ter = s.territories[ti];
  // A reference, so raising the scope here is seen by the later steps too.
  int& scope = s.scope;
  // 5. The territory's MOs.
  MoList list;
  if (scope == 0) GODOWN3(str(s.current, 4), list, "VED", "OTHER", 0, "PAR");
  else list = territoryMos(ter.code);
  // An MO with several leaves is reported like a territory, with contract tables and a list of
  // MOs.
  if (scope == 0 && list.size() > 1) scope = 1;
  s.many = list.size() > 1;
  // 6. All insurers or one.
  if (ti == 0 && (list.size() > 1 || scope == 2)) {
    if (fw::PMSG(S("Запрос|Посмотрим Справку по ВСЕМ СМО?"_cp), S("~Да|~Нет "_cp), 1, 1) == 2) {
      s.c = GETSMO(s.c, true);
      // Leaving the choice empty ends the whole statement with neither tables nor message, so
      // `SVOD9` shows nothing.
      if (s.c == 0) return false;
    }
  }
  // 7.
  s.terParts = StatementParts(2);
  // Shared by the MOs of this territory and dropped with it.
  MethodCache methods;
  form9Mos(s, ter, list, methods);
  form9Region(s, region);
  return true;
}

// 12. The contract tables of the MOs or territories.
void form9Contracts(Form9State& s) {
  Form9Run& r = s.r;
  const int scope = s.scope;
  // A lone MO needs no regrouping, so its rows stay as `PWORK9_4` left them. For several MOs or
  // the region, `PWORK9_3` adds the total block and the contract tables. With one insurer picked
  // there is no such block, and `PWORK9_31` runs alone.
  if (s.c == 0) {
    if (scope == 1 && s.many && !s.moContract.empty())
      PWORK9_3(r, s.terParts, s.moContract, s.contracts, s.contractMo, s.contractRows, s.moList);
    if (scope == 2 && !s.terContract.empty())
      PWORK9_3(r, s.regionParts, s.terContract, s.regionContracts, s.contractTer, s.contractRows, s.terList);
  } else {
    if (scope == 1 && !s.contracts.empty()) PWORK9_31(r, s.contracts, s.contractMo);
    if (scope == 2 && !s.regionContracts.empty()) PWORK9_31(r, s.regionContracts, s.contractTer);
  }
}

// 13. The tables.
void form9Tables(Form9State& s) {
  Form9Result& out = s.out;
  const int scope = s.scope, c = s.c;
  const bool many = s.many;
  const PrintRows &terContract = s.terContract, &contractTer = s.contractTer, &contractRows = s.contractRows,
                  &terList = s.terList, &moContract = s.moContract, &contractMo = s.contractMo, &moList = s.moList;
  const std::string first = s.r.layout.columns[0].heading;
  const std::string prefix = S("Справка об оплате мед.услуг "_cp) + s.shortName;
  const std::string H = out.heading;
  // A negative pick is looked up as 0.
  const std::string insurer = S("|(СМО "_cp) + su::SEEKSMO(c < 0 ? 0 : c) + ")";
  const std::string byInsurer = S("Справка об оплате мед.услуг по СМО "_cp) + su::SEEKSMO(c < 0 ? 0 : c);
  if (scope == 2) {
    if ((c == 0 && !terContract.empty()) || !contractTer.empty()) {
      // The order of the tables also sets their file numbers in `SVOD9`. A single table brings its
      // own viewer title, as it is opened without a list to choose from.
      if (c == 0) {
        out.tables = {{prefix + S("(тер/догов.СМО)"_cp), first, H + S("(в разрезе тер/СМО)"_cp), terContract},
                      {prefix + S("(догов.СМО/тер)"_cp), S("Наименование СМО,терр."_cp), H + S("(в разрезе СМО/тер)"_cp), contractTer},
                      {prefix + S("(догов.СМО)    "_cp), S("Наименование СМО"_cp), H, contractRows},
                      {prefix + S("(тер)          "_cp), S("Наименование территории"_cp), H, terList}};
      } else {
        out.tables = {{byInsurer, S("Наименование СМО,терр."_cp), H + S("(в разрезе СМО/тер)"_cp) + insurer, contractTer}};
        out.viewerTitle = byInsurer;
      }
    }
  } else if ((c == 0 && !moContract.empty()) || !contractMo.empty()) {
    // Several MOs give four tables for all insurers or one for a picked insurer; a lone MO gives
    // its own table only.
    if (many && c == 0) {
      out.tables = {{prefix + S("(МО/догов.СМО)"_cp), first, H + S("(в разрезе МО/СМО)"_cp), moContract},
                    {prefix + S("(догов.СМО/МО)"_cp), S("Наименование СМО,МО"_cp), H + S("(в разрезе СМО/МО)"_cp), contractMo},
                    {prefix + S("(догов.СМО)    "_cp), S("Наименование СМО"_cp), H, contractRows},
                    {prefix + S("(МО)          "_cp), S("Наименование МО"_cp), H, moList}};
    } else if (many) {
      out.tables = {{byInsurer, S("Наименование СМО,МО"_cp), H + S("(в разрезе СМО/МО)"_cp) + insurer, contractMo}};
      out.viewerTitle = byInsurer;
    } else {
      out.tables = {{S("Справка об оплате мед.услуг общ."_cp), first, H, moContract}};
      out.viewerTitle = S("Справка об оплате мед.услуг общ."_cp);
    }
  }
  if (out.tables.empty()) out.message = S("Сообщение|"_cp) + H + S("|Нет данных по выбранным критериям!"_cp);
}

}  // namespace

Form9Result form9Statement(const Form9Args& a) {
  const ReportSettings& st = settings();
  const int year = workingYear();
  Form9State s(a);
  // The first month alone decides the layout and the attachment check: a period from May to July
  // 2007 gets the earlier columns.
  const std::string p = monthKey(st.nbeg);
  Form9Result& out = s.out;
  Form9Run& r = s.r;
  r.kind = a.kind;
  r.attachMode = a.attachMode;
  r.layout = form9Layout(a.kind, year, p);
  // Made after the layout, because the row width is its column count.
  r.templ = FMASNULL(r.layout.n);
  out.reportId = a.kind == kHospital ? 1102 : 1101;
  // 1. The attachment period.
  if (a.attachMode >= 2 && a.attachMode <= 4 && (p < su::CBEGATTACH || p > su::CENDATTACH)) {
    // Leaves before any order is changed, so there is nothing to put back.
    out.message = S("Сообщение| Извините, отчет по мед.услугам, оказанным|"_cp) + attachCaption(a.attachMode) +
                  S("|можно посмотреть только с декабря 2009г. по декабрь 2010г."_cp);
    return out;
  }
  // 2. Orders, restored on every way out.
  db::WorkArea& lpu = su::workspace().at("LPU");
  db::PositionGuard keepLpu(lpu);
  // Declared after `keepLpu` and therefore destroyed first: the orders are set before the guard on
  // `LPU` acts. It sets fixed orders, 1 for `VED` and `PAR` and 2 for `LPU`, also when the
  // statement ends early at the insurer choice.
  struct OrderBack {
    db::WorkArea& lpu;
    ~OrderBack() {
      for (const char* t : {"VED", "PAR"})
        if (db::WorkArea* x = areaOf(t); x && x->orderCount() >= 1) x->setOrder(1);
      if (lpu.orderCount() >= 2) lpu.setOrder(2);
    }
  } orderBack{lpu};
  s.lpu = &lpu;
  // Read before `form9Territories` walks through `LPU`.
  s.current = int(fld(lpu, "NPP"));
  const std::string region = S("Зарецинская область"_cp);
  form9Heading(s);
  form9Territories(s);
  s.scope = a.scope;
  for (size_t ti = 0; ti < s.territories.size(); ++ti)
    if (!form9Territory(s, ti, region)) return out;
  form9Contracts(s);
  form9Tables(s);
  return out;
}

void SVOD9(const Form9Args& a) {
  Form9Result res = form9Statement(a);
  if (res.tables.empty()) {
    // No message means that the user left the insurer choice, which needs no notice.
    if (!res.message.empty()) fw::PMSG(res.message);
    return;
  }
  auto report = [&](Form9Table& t) {
    // A copy for each table, since the first heading differs while `res.layout` is shared. The
    // group numbers still fit because no column moves.
    std::vector<fw::ReportColumn> cols = res.layout.columns;
    cols[0].heading = t.firstColumn;
    return fw::MYGENER1(t.heading, res.layout.groups, {}, cols, t.rows, "");
  };
  if (res.tables.size() == 1) {
    // The file serves the viewer alone and is removed once `VIEWDOC` returns.
    const std::string file = su::CPATHTMP + "SVOD.TXT";
    fw::VIEWDOC(res.viewerTitle, file, {}, fw::setprnBlock(), res.reportId, report(res.tables[0]));
    fw::PDELFILEOUT(file);
    return;
  }
  std::vector<SvodTable> tables;
  // Files are numbered from 1, so four tables become SVOD1.TXT to SVOD4.TXT.
  for (size_t i = 0; i < res.tables.size(); ++i)
    tables.push_back({res.tables[i].item, "SVOD" + std::to_string(i + 1) + ".TXT", report(res.tables[i])});
  offerTables(tables, res.reportId);
}

// `a` lives until `SVOD9` returns, which the reference in `Form9State` depends on.
RVMO_REGISTER_REPORT(9, [](const DialogValues& v) {
  Form9Args a;
  a.period = v.kvart;
  a.scope = v.typ;
  a.kind = v.vid;
  a.source = v.vidoth;
  a.attachMode = v.vidatt;
  a.surcharge = v.doplnoiden;
  a.mergeContracts = v.alldogsmo;
  SVOD9(a);
});

}  // namespace rp
