// reports/permopara.cpp: the paraclinic sub-report of the per-MO report (`SVODMONTHP`): the
// investigations of one purpose over a period for the MO, its territory or all MOs, by
// investigation or by referring MO and investigation.
#include <algorithm>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/moattr.hpp"
#include "reports/dispatch.hpp"
#include "reports/form4names.hpp"
#include "reports/permoparts.hpp"
#include "reports/permorows.hpp"
#include "reports/shared.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "startup/yearutil.hpp"

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }
std::string str(double v, int w) { return plat::formatNumber(v, w, 0); }
// Two digits, so that a year followed by the month, such as "202003", compares as a string in date
// order.
std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
int pi(const char* f) { return int(measure("PAR", f)); }

// The working population's twin of a `PAR` measure.
double pm(const std::string& base, bool working) {
  if (!working) return measure("PAR", base);
  // The twin's name carries a 1: the two money fields take it in the middle, the others at the
  // end, so `VISIT` is read from `VISIT1` and `UET_ALL` from `UET_ALL1`.
  if (base == "SUM_K") return measure("PAR", "SUM1_K");
  if (base == "SUM_SNGL") return measure("PAR", "SUM1_SNGL");
  return measure("PAR", base + "1");
}


// Sort key for a name cell: upper case and a common width, so that case does not decide the order.
// A cell that holds no text sorts as a blank name.
std::string upperName(const Value& v) {
  return plat::padr(plat::text::upper(v.isText() ? v.text() : std::string()), 60);
}

// The MOs of the scope {code, name}; the `LPU` row is put back.
MoList paraclinicMos(const PerMoRun& run, int scope, int level, std::string& caption) {
  MoList list;
  db::WorkArea& lpu = area("LPU");
  // Scope 0 reads the current `LPU` row without moving, so the caller must leave `LPU` on the row
  // of `run.mo`.
  if (scope == 0) {
    caption = plat::alltrim(lpu.get("NAME").text());
    list.emplace_back(run.mo, lpu.get("NAME").text());
    return list;
  }
  db::PositionGuard keep(lpu);
  // The order is changed for the descent and set back by hand before the guard goes out of scope;
  // an early return added in between would skip that step.
  const int order = lpu.order();
  lpu.setOrder(2);
  // Scope 1 starts the descent from the code SEEKTER gives for the MO, any other scope from code
  // 0. GODOWN4 then fills the list.
  if (scope == 1) {
    const su::NamedCode top = su::SEEKTER(run.mo, true);
    caption = plat::alltrim(top.name);
    GODOWN4(str(top.code, 4), list, "PAR", level);
  } else {
    caption = S("Все территории"_cp);
    GODOWN4(str(0, 4), list, "PAR", level);
  }
  lpu.setOrder(order);
  return list;
}

// The shared locals of one paraclinic sub-report: its purpose and period, the cell layout of a
// row, the rows of the three roles read from `PAR`, and the columns, heading groups and printed
// rows made of them.
struct ParaRun {
  explicit ParaRun(const ParaclinicArgs& args);
  // A reference, so the arguments must outlive the run; SVODMONTHP keeps both within one call.
  const ParaclinicArgs& a;
  int year = 0;
  std::string purpose;
  bool dialysis = false, adults = false;
  int nbeg = 0, nend = 0;
  // `disclosed` groups the printed rows under a label, `byCode` just keeps codes in rows of their
  // own. With contracts 1, financing 2 and no insurers asked, the rows split by code but are not
  // grouped.
  bool disclosed = false, byCode = false;
  int sections = 1;
  // Cell numbers count from 1, like the columns in the heading groups, while a row's vector counts
  // from 0; hence the `- 1` where the cells below are used as indexes.
  size_t values = 0;  // the printed cells
  // Beyond them: an empty cell, the label, the code, the key and the referring MO's text.
  size_t labelCell = 0, codeCell = 0, keyCell = 0, fromCell = 0, cells = 0;
  std::string caption;
  MoList mos;
  int pop1 = 1;  // the first population read (1 working, 2 all)
  // Must be set before collectPar runs, which reads through it together with paraPopulation and
  // paraRow.
  db::WorkArea* par = nullptr;
  std::vector<ReportRows> roles = std::vector<ReportRows>(3);
  bool anyHolder = false;
  std::vector<fw::ReportColumn> cols;
  std::vector<fw::HeadingGroup> upper, lower;
  ReportRows out;
};

// The purpose, the period of the quarter or months, and the cells of a row.
ParaRun::ParaRun(const ParaclinicArgs& args) : a(args) {
  year = su::yearutil::workingYear();
  // Two characters wide because it is the tail of the key collectPar seeks by.
  purpose = plat::padr(su::MYPURPOSE, 2);
  dialysis = plat::rtrim(purpose) == "19";
  adults = plat::rtrim(purpose) == "18";
  nbeg = a.nbeg, nend = a.nend;
  // A quarter overrides the months passed in: period 2 gives 2 * 3 - 2 = 4 to 6. Other values keep
  // the months as given.
  if (a.period >= 1 && a.period <= 4) nbeg = a.period * 3 - 2, nend = a.period * 3;
  disclosed = (a.financing == 1 && a.contracts == 1) || a.insurers == 1;
  byCode = a.contracts == 1 || a.insurers == 1;
  sections = dialysis ? 3 : 1;
  // Name and type, then four measures by three populations for each section: 2 + 12 = 14 cells as
  // a rule, 2 + 36 + 2 = 40 for dialysis with its two totals. paraColumns must build exactly as
  // many columns.
  values = 2 + 12 * size_t(sections) + (dialysis ? 2 : 0);
  // With 14 printed cells, 15 is the empty one, 16 the label, 17 the code, 18 the key and 19 the
  // referring MO, which is also the length of the row.
  labelCell = values + 2, codeCell = values + 3, keyCell = values + 4, fromCell = values + 5;
  cells = fromCell;
}

// The row of a key in a role's group, added with its names, label, code and referring MO.
fw::ReportRow& paraRow(ParaRun& s, ReportRows& group, const std::string& rowKey, int insurer,
                       const std::string& code, int from) {
  // The returned reference points into the group's vector, so it holds until the next row is added
  // to that group and no longer.
  const ParaclinicArgs& a = s.a;
  db::WorkArea& par = *s.par;
  auto it = std::find_if(group.begin(), group.end(),
                         [&](const fw::ReportRow& r) { return r[s.keyCell - 1].text() == rowKey; });
  if (it == group.end()) {
    fw::ReportRow r(s.cells, Value(0.0));
    // From 2020 the name comes from the row `DOC` stands on when the report row is first made;
    // earlier years look it up by investigation and condition.
    if (s.year >= 2020) {
      db::WorkArea* doc = su::workspace().find("DOC");
      r[0] = Value(doc && !doc->eof() ? plat::alltrim(doc->get("NAME").text()) : std::string());
    } else {
      r[0] = Value(su::SEEKRSRCH(par.get("RSRCH_ID").text(), pi("COND_ID")));
    }
    // From 2020 a purpose other than 18 leaves this cell at the number 0 the row was built with.
    if (s.adults) r[1] = Value(pi("TYPED") == 0 ? S("взр"_cp) : S("дет"_cp));
    else if (s.year < 2020) r[1] = Value(measure("DOC", "TYPED") == 0 ? S("взр"_cp) : S("дет"_cp));
    r[s.values] = Value(std::string());
    r[s.labelCell - 1] = Value(a.insurers == 1 ? su::SEEKSMO(insurer, true) : su::SEEKSMOFIN(code));
    r[s.codeCell - 1] = Value(code);
    r[s.keyCell - 1] = Value(rowKey);
    r[s.fromCell - 1] = Value(a.mode == 2 ? su::SEEKTER(from) + ", " + su::SEEKLPU(from) : std::string());
    group.push_back(r);
    // Adding a row may move the vector's storage, so the iterator is taken afresh.
    it = group.end() - 1;
  }
  return *it;
}

// One population of the current `PAR` record: its investigations, units, days and money added to
// the row of its key (dialysis by the kind of hospital).
void paraPopulation(ParaRun& s, ReportRows& group, int insurer, bool working) {
  const ParaclinicArgs& a = s.a;
  db::WorkArea& par = *s.par;
  const bool dialysis = s.dialysis;
  const size_t values = s.values;
  const double count = pm("VISIT", working);
  // A record with no investigations for this population adds nothing, not even its money.
  if (count == 0) return;
  const std::string smofin = par.get(working ? "SMOFIN1" : "SMOFIN").text();
  if (!LFIN(a.financing, smofin)) return;
  const std::string code = a.insurers == 1 ? str(insurer, 10) : smofin;
  // The key decides what is summed into one row. The MO and the month are not part of it, so
  // records of several MOs and months add up; the code and the referring MO join it when the
  // report splits by them.
  std::string rowKey = s.year >= 2020 ? str(pi("NPPDOCTOR"), 4)
                                      : par.get("RSRCH_ID").text() + str(pi("COND_ID"), 3) + str(pi("TYPED"), 1);
  if (s.byCode) rowKey += "|" + code;
  int section = 0;
  if (dialysis) {
    const int st = pi("STACIONAR");
    // Kinds 1 to 3 become sections 0 to 2. The test has to come before paraRow, or a record that
    // is left out would still create a row of zeros.
    if (st < 1 || st > 3) return;
    section = st - 1;
  }
  const int from = pi("LPU_FROM");
  if (a.mode == 2) rowKey += "|" + str(from, 4);
  fw::ReportRow& r = paraRow(s, group, rowKey, insurer, code, from);
  double sum = pm("SUM_K", working);
  if (a.paidBy >= 4) sum += pm("SUM_SNGL", working);
  // The order must match the column widths and the heading groups in paraColumns.
  const double measures[] = {count, pm("UET_ALL", working), pm("BED_DAY", working), sum};
  for (size_t m = 0; m < 4; ++m) {
    // Three cells per measure within twelve per section. For dialysis section 1 and the sum (m =
    // 3) this is 2 + 12 + 9 = 23: index 23 takes the working, 24 the others, 25 the total, printed
    // as columns 24 to 26.
    const size_t base = 2 + 12 * size_t(section) + 3 * m;  // 0-based cell of "Работ"
    r[base + (working ? 0 : 1)] = Value(r[base + (working ? 0 : 1)].number() + measures[m]);
    r[base + 2] = Value(r[base + 2].number() + measures[m]);
  }
  if (dialysis) {
    r[values - 2] = Value(r[values - 2].number() + count);
    r[values - 1] = Value(r[values - 1].number() + sum);
  }
}

// The `PAR` records of the MOs and months: each of the volumes asked into the group of its role.
void collectPar(ParaRun& s) {
  const ParaclinicArgs& a = s.a;
  db::WorkArea& par = *s.par;
  for (const auto& [mo, moName] : s.mos) {
    (void)moName;
    // The range is cut to real months: 0 to 13 would read January to December.
    for (int month = std::max(s.nbeg, 1); month <= s.nend && month <= 12; ++month) {
      const std::string ym = su::CSETYEAR + two(month);
      // Decided afresh for each MO and month, and DEFMASTER is not asked outside the attachment
      // window. One hit is enough to set `anyHolder` for the whole report.
      const bool holder = ym >= su::CBEGATTACH && ym <= su::CENDATTACH && rc::DEFMASTER(mo, ym, 1);
      s.anyHolder = s.anyHolder || holder;
      // MO 4 wide, month 2, purpose 2: the beginning of index 1, which SVODMONTHP selects. The
      // walk ends at the first record whose key begins differently.
      const std::string key = str(mo, 4) + str(month, 2) + s.purpose;
      for (bool ok = par.seekKey(key); ok && !par.eof(); par.skip()) {
        if (par.currentKey(1).compare(0, key.size(), key) != 0) break;
        const int overMz = pi("OVER_MZ");
        // Volumes 2 takes all records but those with `OVER_MZ` 3; another value takes just its
        // own, so 3 takes 3. The `continue` still advances `par`, as the step is in the loop
        // header.
        if (!((a.volumes == 2 && overMz != 3) || overMz == a.volumes)) continue;
        const int insurer = pi("NPPSMO");
        // Without a holder all rows stay in role 1. For a holder, insurer 0 is tested first and
        // gives 3 even if `ATTACH` is this MO; then `ATTACH` decides between 1 and 2.
        const int role = !holder ? 1 : insurer == 0 ? 3 : pi("ATTACH") == mo ? 1 : 2;
        ReportRows& group = s.roles[size_t(role - 1)];
        // Population 1 reads the working twins, 2 the plain fields; a start at 2 leaves the
        // working cells at 0.
        for (int p = s.pop1; p <= 2; ++p) paraPopulation(s, group, insurer, p == 1);
      }
    }
  }
}

// The columns and their heading groups (dialysis: three kinds of hospital and the total).
void paraColumns(ParaRun& p) {
  const ParaclinicArgs& a = p.a;
  const int sections = p.sections;
  std::vector<fw::ReportColumn>& cols = p.cols;
  std::vector<fw::HeadingGroup>& upper = p.upper;
  std::vector<fw::HeadingGroup>& lower = p.lower;
  // Built from the inner part outwards. Insurers take precedence over contracts, in step with the
  // code paraPopulation gives the row.
  std::string head = a.mode == 2 ? S("Наименование прикрепл.МО;|"_cp) : "";
  head += S("Вид обследования"_cp);
  if (a.insurers == 1) head = S("Наименование СМП;|"_cp) + head;
  else if (a.financing == 1 && a.contracts == 1) head = S("Догов.СМО;|"_cp) + head;
  {
    fw::ReportColumn name;
    name.heading = head;
    name.width = a.mode == 2 ? 40 : 30;
    cols.push_back(name);
    fw::ReportColumn type;
    type.heading = S("Тип"_cp);
    type.width = 3;
    type.dropWhenEmpty = !p.adults;
    cols.push_back(type);
  }
  const std::string pops[] = {S("Работ"_cp), S("Нераб"_cp), S("Всего"_cp)};
  const int widths[][2] = {{6, 0}, {7, 2}, {6, 0}, {10, 2}};
  // Section, then measure, then population: the same nesting by which paraPopulation works out its
  // cell.
  for (int s = 0; s < sections; ++s)
    for (const auto& w : widths)
      for (const std::string& h : pops) cols.push_back(numberColumn(h, w[0], w[1]));
  if (p.dialysis) {
    cols.push_back(numberColumn(S("Кол-во|сеансов|(обм.)"_cp), 7, 0));
    cols.push_back(numberColumn(S("Сумма|с/инд"_cp), 9, 2));
    const std::string_view names[] = {"Круглосуточный стационар"_cp, "Дневной стационар при КС"_cp,
                                      "Стационар при поликлинике"_cp};
    for (int s = 0; s < 3; ++s) {
      // The sections begin at columns 3, 15 and 27, which puts the two totals after them at 39 and
      // 40.
      const int base = 3 + 12 * s;
      std::vector<int> span;
      for (int c = 0; c < 12; ++c) span.push_back(base + c);
      upper.push_back({S(names[s]), span});
      lower.push_back({S("Кол-во|сеансов|(обменов)"_cp), {base, base + 1, base + 2}});
      lower.push_back({S("Кол-во УЕ"_cp), {base + 3, base + 4, base + 5}});
      lower.push_back({S("Кол-во"_cp) + (s == 0 ? S("|койко-дней"_cp) : S("|пациенто-дней"_cp)),
                       {base + 6, base + 7, base + 8}});
      lower.push_back({S("Сумма с/инд"_cp), {base + 9, base + 10, base + 11}});
    }
    upper.push_back({S("Всего"_cp), {39, 40}});
  } else {
    upper = {{S("Кол-во обследований"_cp), {3, 4, 5}},
             {S("Кол-во УЕ"_cp), {6, 7, 8}},
             {S("Кол-во к/дней"_cp), {9, 10, 11}},
             {S("Сумма с/инд"_cp), {12, 13, 14}}};
  }
}

// The rows by role, grouped as the mode and the disclosure ask.
void paraRoleRows(ParaRun& s) {
  const ParaclinicArgs& a = s.a;
  const bool disclosed = s.disclosed;
  const size_t labelCell = s.labelCell, fromCell = s.fromCell;
  const std::vector<fw::ReportColumn>& cols = s.cols;
  auto text = [](const fw::ReportRow& r, size_t cell) { return r[cell - 1].text(); };
  for (int role = 1; role <= 3; ++role) {
    ReportRows g = s.roles[size_t(role - 1)];
    if (g.empty()) continue;
    // The sort follows the nesting of the groups handed to FILLPRN2: label, then referring MO,
    // then name.
    std::stable_sort(g.begin(), g.end(), [&](const fw::ReportRow& x, const fw::ReportRow& y) {
      if (disclosed && text(x, labelCell) != text(y, labelCell)) return text(x, labelCell) < text(y, labelCell);
      if (a.mode == 2 && text(x, fromCell) != text(y, fromCell))
        return plat::text::upper(text(x, fromCell)) < plat::text::upper(text(y, fromCell));
      return upperName(x[0]) < upperName(y[0]);
    });
    ReportRows rows;
    if (a.mode == 2 && disclosed) rows = FILLPRN2(g, cols, int(labelCell), 0, int(fromCell));
    else if (a.mode == 2) rows = FILLPRN2(g, cols, int(fromCell));
    else if (disclosed) rows = FILLPRN2(g, cols, int(labelCell));
    else rows = g;
    // Cuts off the label, code, key and referring MO; this has to wait until FILLPRN2 has had
    // them.
    for (fw::ReportRow& r : rows) r.resize(cols.size(), Value(std::string()));
    ADDPRN(role, s.out, rows, cols, s.anyHolder, a.mode == 2 || !disclosed, 3);
  }
}

// The title: the scope, the period, the financing, volumes and tariffs, the purpose.
std::string paraTitle(const ParaRun& s) {
  const ParaclinicArgs& a = s.a;
  static const std::string_view fin[] = {"застрахованных"_cp, "незастрахованных"_cp, "всех"_cp};
  static const std::string_view vol[] = {"в рамках МЗ"_cp, "сверх МЗ"_cp, "все(кроме дог.ГПХ)"_cp, "по дог.ГПХ"_cp};
  std::string period;
  if (a.period == 0) {
    period = rc::NTOCMONTH(s.nbeg);
    if (s.nbeg != s.nend) period += "-" + rc::NTOCMONTH(s.nend);
    period += " ";
  } else {
    period = std::to_string(a.period) + S("-й квартал "_cp);
  }
  // Financing is clamped before it indexes `fin`. Volumes 2, or a value outside 0 to 3, adds no
  // phrase.
  return s.caption + S("|Период времени: "_cp) + period + su::CSETYEAR + S(" г."_cp) +
         S("|(параклиника, "_cp) + S(fin[std::clamp(a.financing, 1, 3) - 1]) +
         (a.insurers == 1 ? S(", в разрезе СМП"_cp) : "") +
         (a.volumes != 2 && a.volumes >= 0 && a.volumes <= 3 ? ", " + S(vol[a.volumes]) : "") +
         (a.paidBy >= 4 ? S(", включая однокан.фин-ние"_cp) : "") +
         (a.level > 0 ? S(", по тарифам для МО "_cp) + std::to_string(a.level) + S("-го уровня оказания МП"_cp)
                      : "") +
         ")" + "| |" + plat::alltrim(su::FSEEKPURP(10, s.purpose));
}

}  // namespace

std::optional<fw::ReportRecord> SVODMONTHP(const PerMoRun& run, const ParaclinicArgs& a) {
  ParaRun s(a);
  s.mos = paraclinicMos(run, a.scope, a.level, s.caption);
  const std::string first = su::CSETYEAR + two(s.nbeg), last = su::CSETYEAR + two(s.nend);
  // The working twins are read when the period reaches `CBEGSTATUS` and begins before October
  // 2020. The fourth quarter of 2020 begins at "202010" and so reads the plain fields alone.
  const bool plainOnly = last < su::CBEGSTATUS || first >= "202010";
  s.pop1 = plainOnly ? 2 : 1;

  db::WorkArea& par = area("PAR");
  db::PositionGuard keep(par);
  par.setOrder(1);
  s.par = &par;
  // The MO list, `pop1` and `par` must be set by now. Later, paraColumns has to run before
  // paraRoleRows, which cuts the rows to the number of columns.
  collectPar(s);
  if (s.roles[0].empty() && s.roles[1].empty() && s.roles[2].empty()) return std::nullopt;
  paraColumns(s);
  paraRoleRows(s);
  const std::string title = paraTitle(s);
  return fw::MYGENER1(title, s.upper, s.lower, s.cols, s.out, "", true, false);
}

}  // namespace rp
