// reports/form4hmp.cpp: form 4's hospital tables of high-tech care and of the modernisation
// programme's MES rows, and the flattening of rows with their settlement rows.
#include <algorithm>

#include "platform/console/console.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "reports/form4rows.hpp"
#include "reports/shared.hpp"

namespace rp::f4 {

using namespace plat::text::literals;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }
// A value that is not text compares as blank, so mesTable can sort on the numeric zero that mesRow
// leaves in the speciality cell. Padding makes names that differ only in trailing spaces equal.
std::string upper50(const Value& v) { return plat::padr(plat::text::upper(v.isText() ? v.text() : std::string()), 50); }

}  // namespace

// Cell numbers here count from 1, so cell c is w[c - 1]. For each row the result holds a copy cut
// or padded to the columns, then its nested rows from detailCell, sorted by name. The nested rows
// leave with their numbers as text, while the owner keeps real numbers.
Rows FSV4E_1(const Rows& rows, const std::vector<fw::ReportColumn>& columns, int detailCell, int nameCell,
             int firstNumeric) {
  Rows out;
  const size_t n = columns.size();
  for (const fw::ReportRow& w : rows) {
    if (w.size() >= size_t(nameCell) && w[size_t(nameCell - 1)].isText())
      plat::con::console().writeLine(plat::substr(w[size_t(nameCell - 1)].text(), 1, 31));
    fw::ReportRow own(w.begin(), w.begin() + long(std::min(n, w.size())));
    own.resize(n, Value(0.0));
    out.push_back(own);
    if (w.size() < size_t(detailCell) || !w[size_t(detailCell - 1)].isArray()) continue;
    Rows details;
    for (const Value& d : w[size_t(detailCell - 1)].items()) details.push_back(d.items());
    std::stable_sort(details.begin(), details.end(), [&](const fw::ReportRow& a, const fw::ReportRow& b) {
      return upper50(a[size_t(nameCell - 1)]) < upper50(b[size_t(nameCell - 1)]);
    });
    for (fw::ReportRow d : details) {
      // Cutting to the column count also removes the settlement number that settlementRow appends
      // after the cells, so the flattened rows can no longer be matched by it.
      d.resize(n, Value(0.0));
      for (size_t c = size_t(firstNumeric - 1); c < n; ++c) {
        if (!d[c].isNumber()) continue;
        const double v = d[c].number();
        // Zero becomes blank text; 1234.5 in a column of two decimals becomes "1234.50".
        d[c] = Value(v == 0 ? std::string() : plat::alltrim(plat::formatNumber(v, 14, columns[c].decimals)));
      }
      out.push_back(d);
    }
  }
  return out;
}

// ---- high-tech care ---------------------------------------------------------------------------------

namespace {

// Cells 9 and 10 are cell 8 divided by cell 6 and by cell 7: a sum of 90000 for 3 treated and 30
// days gives 30000 and 3000. They must be recomputed whenever those sums change.
void highTechAverages(fw::ReportRow& w) {
  w[8] = Value(ratio(at(w, 8), at(w, 6)));
  w[9] = Value(ratio(at(w, 8), at(w, 7)));
}

}  // namespace

void STACHMP(Run& r, Rows list, int mode) {
  if (list.empty()) return;
  for (fw::ReportRow& w : list) {
    highTechAverages(w);
    if (w.size() >= 19 && w[18].isArray())
      for (Value& d : w[18].items()) highTechAverages(d.items());
  }
  // Sorting by the whole group text brings rows with the same two-character prefix together, which
  // the grouping loop below relies on. Cells 1 and 17 are read with text() unchecked, because
  // fillHighTech has made them text.
  std::stable_sort(list.begin(), list.end(), [](const fw::ReportRow& a, const fw::ReportRow& b) {
    const std::string ga = upper50(a[17]), gb = upper50(b[17]);
    if (ga != gb) return ga < gb;
    if (a[0].text() != b[0].text()) return a[0].text() < b[0].text();
    return a[16].text() < b[16].text();
  });
  const std::string treated = S("Кол-во|пролеч."_cp) + (mode == 2 ? S("|(стат)"_cp) : "");
  std::vector<fw::ReportColumn> cols = {C(S("Код вида ВМП"_cp), 12),
                                        C(S("Наименование вида ВМП"_cp), 35),
                                        C(S("Модель пациента"_cp), 35),
                                        C(S("Вид лечения"_cp), 6),
                                        C(S("Метод"_cp), 35),
                                        N(treated, 7, 0),
                                        N(S("К/дни|(стат)"_cp), 6, 0),
                                        N(S("Сумма"_cp), 5, 2),
                                        R(S("Ст-ть 1|пролеч."_cp), 7, 8, 6),
                                        R(S("Ст-ть 1|к/дня|(стат)"_cp), 7, 8, 7),
                                        N(S("К/дни|по|уходу"_cp), 5, 0),
                                        N(S("В т.ч. сумма|по доп.тар.|за счет НСЗ|на лек.обес."_cp), 12, 2),
                                        N(treated, 7, 0),
                                        N(S("К/дни|(стат)"_cp), 6, 0),
                                        N(S("Cумма"_cp), 8, 2)};
  // Group by the first two characters of the group text: two empty rows, the group row (its text
  // centred with "-" in the name column, its numbers the members' sums) and one empty row; the
  // members follow as text, each with its settlement rows, so the totals line adds the groups.
  const fw::ReportRow empty(15, Value(std::string()));
  Rows out;
  size_t groupAt = 0;
  std::string group;
  // A group's averages are taken only once it is complete: when the next group starts and once
  // more after the loop. On the first call there is no group row yet, hence the test.
  auto closeGroup = [&] {
    if (!out.empty()) highTechAverages(out[groupAt]);
  };
  for (const fw::ReportRow& w : list) {
    const std::string text = w[17].isText() ? w[17].text() : std::string();
    const std::string code = plat::substr(text, 1, 2);
    // The out.empty() test opens the first group even when its code is blank and so equals the
    // initial value of group.
    if (out.empty() || code != group) {
      closeGroup();
      group = code;
      out.push_back(empty);
      out.push_back(empty);
      fw::ReportRow g(15, Value(std::string()));
      g[1] = Value(plat::padc(plat::alltrim(text), 35, '-'));
      for (int c = 6; c <= 15; ++c) g[size_t(c - 1)] = Value(0.0);
      // An index is kept instead of a reference because later push_back calls may reallocate out.
      groupAt = out.size();
      out.push_back(g);
      out.push_back(empty);
    }
    // Cells 9 and 10 are left out: averages cannot be added up, so closeGroup derives them from
    // the group's sums.
    for (int c : {6, 7, 8, 11, 12, 13, 14, 15}) add(out[groupAt], c, at(w, c));
    Rows flat = FSV4E_1({w}, cols, 19, 2, 6);
    Rows member = {flat[0]};
    CHANGEN_C(member, cols, 1, 6);
    out.push_back(member[0]);
    for (size_t i = 1; i < flat.size(); ++i) out.push_back(flat[i]);
  }
  closeGroup();
  static const std::string_view titles[] = {" |Высокотехнологичная медицинская помощь в КС"_cp,
                                            " |Реанимация (ВМП)"_cp,
                                            " |Высокотехнологичная медицинская помощь в ДС"_cp};
  table(r, S(titles[mode - 1]), {{S("В т.ч.|из средств|МБТ субъекта|сверх БП ОМС"_cp), {13, 14, 15}}}, {}, cols, out,
        true);
}

// ---- MES rows of the modernisation programme -----------------------------------------------------------

namespace {

void mesTable(Run& r, Rows rows, bool day24) {
  if (rows.empty()) return;
  // These cell numbers follow the row layout built in mesRow; change them in both places together.
  const int detailCell = day24 ? 13 : 15;
  auto averages = [](fw::ReportRow& w) {
    w[8] = Value(ratio(at(w, 8), at(w, 4)));
    w[9] = Value(ratio(at(w, 8), at(w, 5)));
  };
  for (fw::ReportRow& w : rows) {
    averages(w);
    if (w.size() >= size_t(detailCell) && w[size_t(detailCell - 1)].isArray())
      for (Value& d : w[size_t(detailCell - 1)].items()) averages(d.items());
  }
  const bool spec = r.a.viewspec;
  std::stable_sort(rows.begin(), rows.end(), [&](const fw::ReportRow& a, const fw::ReportRow& b) {
    if (spec) {
      if (upper50(a[0]) != upper50(b[0])) return upper50(a[0]) < upper50(b[0]);
      const std::string ta = a[1].isText() ? a[1].text() : "", tb = b[1].isText() ? b[1].text() : "";
      if (ta != tb) return ta < tb;
    }
    return upper50(a[2]) < upper50(b[2]);
  });
  fw::ReportColumn name = C(S("Профиль коек"_cp), 20), type = C(S("Тип"_cp), 3);
  // Without the speciality breakdown both columns are narrowed and flagged instead of left out, so
  // the later column numbers, such as divisors 4 and 5, hold in both modes.
  if (!spec) {
    name.width = type.width = 1;
    name.total = name.dropWhenEmpty = type.total = type.dropWhenEmpty = true;
  }
  std::vector<fw::ReportColumn> cols = {name, type, C(S("Наименование МЭС"_cp), 20)};
  cols.push_back(N(S("Кол-во"_cp), day24 ? 6 : 7, 0));
  cols.push_back(N(day24 ? S("К/дни|(стат)"_cp) : S("К/дни"_cp), 6, 0));
  cols.push_back(N(S("ФФОМС"_cp), 5, 2));
  cols.push_back(N(S("РЕГФОН"_cp), 5, 2));
  cols.push_back(N(S("Всего"_cp), 5, 2));
  cols.push_back(R(S("Ст-ть 1|пролеч."_cp), 7, 8, 4));
  cols.push_back(R(day24 ? S("Ст-ть 1|к/дня|(стат)"_cp) : S("Ст-ть 1|к/дня"_cp), 7, 8, 5));
  if (!day24) {
    cols.push_back(N(S("Кол-во|(стат)"_cp), 7, 0));
    cols.push_back(N(S("К/дни|(стат)"_cp), 6, 0));
  }
  // Flattening comes after averaging and sorting because it turns settlement rows into separate
  // lines, which a later sort would part from their owners.
  if (r.a.vidrazr == 2) rows = FSV4E_1(rows, cols, detailCell, 3);
  table(r, day24 ? S(" |Круглосуточный стационар"_cp) : S(" |Реанимация"_cp), {{S("Сумма"_cp), {6, 7, 8}}}, {}, cols,
        rows, true);
}

}  // namespace

void STACMDR(Run& r) {
  mesTable(r, r.list1, true);
  mesTable(r, r.list2, false);
}

}  // namespace rp::f4
