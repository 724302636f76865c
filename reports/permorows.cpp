// reports/permorows.cpp: headings as text, grouping by label and the attachment roles.
#include "reports/permorows.hpp"

#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace rp {

using namespace plat::text::literals;
using plat::Value;

namespace {

// An index past the column list counts as not totalled, so surplus cells of a wide row are neither
// summed nor turned into text.
bool totalled(const std::vector<fw::ReportColumn>& columns, size_t i) {
  return i < columns.size() && columns[i].total;
}

// Adds the numbers of `from` into `to` from cell `first` (0-based) on, in totalled columns.
void addInto(fw::ReportRow& to, const fw::ReportRow& from, const std::vector<fw::ReportColumn>& columns,
             size_t first) {
  for (size_t i = first; i < to.size() && i < from.size(); ++i)
    if (totalled(columns, i) && to[i].isNumber() && from[i].isNumber())
      to[i] = Value(to[i].number() + from[i].number());
}

// The cells come from STREMPTYN by way of a scratch list. A heading built here gathers totals only
// in cells which that call leaves as numbers, because addInto skips the others.
fw::ReportRow named(const std::vector<fw::ReportColumn>& columns, const std::string& name) {
  ReportRows one;
  STREMPTYN(one, columns);
  one[0][0] = Value(name);
  return one[0];
}

}  // namespace

void headingToText(ReportRows& rows, const std::vector<fw::ReportColumn>& columns, size_t index) {
  if (index >= rows.size()) return;
  fw::ReportRow& r = rows[index];
  for (size_t i = 1; i < r.size(); ++i) {
    // Cells that are already text are skipped, so a second call on the same heading changes
    // nothing.
    if (!totalled(columns, i) || !r[i].isNumber()) continue;
    const double v = r[i].number();
    std::string s;
    if (columns[i].decimals == 0) {
      // A whole number in seven places, or all its digits when it is wider.
      s = plat::formatNumber(v, 7, 0);
      // An asterisk in the result means the number did not fit: 12345678 needs eight places, so it
      // is formatted again in twenty and trimmed below.
      if (s.find('*') != std::string::npos) s = plat::formatNumber(v, 20, 0);
    } else {
      s = plat::formatNumber(v, 14, 2);
    }
    r[i] = Value(plat::alltrim(s));
  }
}

ReportRows FILLPRN2(const ReportRows& rows, const std::vector<fw::ReportColumn>& columns, int keyCell,
                    int placeCell, int subKeyCell) {
  ReportRows out;
  const size_t n = columns.size();
  // Positions in `out` rather than references, because push_back may move the rows; -1 means no
  // open heading.
  long head = -1, subHead = -1;
  bool first = true;
  std::string key, subKey;
  double place = -1;
  // Runs only once the group's last row is in: after the totals become text, addInto would no
  // longer add to them.
  auto close = [&](long& h) {
    if (h >= 0) headingToText(out, columns, size_t(h));
    h = -1;
  };
  // `cell` is 1-based. A numeric label is compared as whole-number text, so 3.0 gives "3".
  auto cellText = [](const fw::ReportRow& r, int cell) {
    const Value& v = r[size_t(cell - 1)];
    return v.isText() ? v.text() : plat::alltrim(plat::formatNumber(v.number(), 20, 0));
  };
  for (const fw::ReportRow& r : rows) {
    const std::string k = cellText(r, keyCell);
    // Only neighbouring rows are compared, so labels A, B, A give three groups and the rows must
    // arrive sorted. `first` lets an empty label open the first group, since `key` starts empty
    // too.
    if (first || k != key) {
      if (!first) {
        close(subHead);
        close(head);
        STREMPTYC(out, int(n));
      }
      out.push_back(named(columns, k));
      head = long(out.size() - 1);
      STREMPTYC(out, int(n));
      key = k;
      subKey.clear();
      place = -1;
      if (subKeyCell) {
        subKey = cellText(r, subKeyCell);
        out.push_back(named(columns, " -" + subKey));
        subHead = long(out.size() - 1);
      }
    } else if (subKeyCell && cellText(r, subKeyCell) != subKey) {
      close(subHead);
      subKey = cellText(r, subKeyCell);
      out.push_back(named(columns, " -" + subKey));
      subHead = long(out.size() - 1);
    }
    first = false;
    if (placeCell) {
      const double p = r[size_t(placeCell - 1)].number();
      // Places 1, 9, 9 give one reanimation heading, before the first 9; a new label resets
      // `place`, so each group can have its own.
      if (p == 9 && place != 9) {
        STREMPTYC(out, int(n));
        STREMPTYC(out, int(n));
        out.push_back(named(columns, std::string(" --Пролеч.с реанимацией--"_cp)));
        STREMPTYC(out, int(n));
      }
      place = p;
    }
    fw::ReportRow row = named(columns, "  " + (r[0].isText() ? r[0].text() : std::string()));
    for (size_t i = 1; i < n && i < r.size(); ++i) row[i] = r[i];
    // The same row goes into both headings, so the label's totals already include those of its
    // sub-labels.
    if (head >= 0) addInto(out[size_t(head)], row, columns, 1);
    if (subHead >= 0) addInto(out[size_t(subHead)], row, columns, 1);
    out.push_back(std::move(row));
  }
  // No later label closes the last group, so it is closed here, without an empty row after it.
  close(subHead);
  close(head);
  return out;
}

ReportRows& ADDPRN(int role, ReportRows& output, const ReportRows& rows,
                   const std::vector<fw::ReportColumn>& columns, bool fundHolder, bool uninsuredHeading,
                   int firstNumeric) {
  const size_t n = columns.size();
  if (!output.empty()) {
    STREMPTYC(output, int(n));
    fw::ReportRow rule(n, Value(std::string()));
    if (n > 0) rule[0] = Value(std::string(size_t(std::max(columns[0].width, 1)), '-'));
    output.push_back(rule);
    STREMPTYC(output, int(n));
  }
  long head = -1;
  // These tests also keep `role - 1` within the three names.
  if (fundHolder && (role == 1 || role == 2 || (role == 3 && uninsuredHeading))) {
    static const std::string_view names[] = {"МО-Фондодержатель"_cp, "МО-Исполнитель"_cp, "Незастрахованные"_cp};
    output.push_back(named(columns, std::string(names[role - 1])));
    head = long(output.size() - 1);
    STREMPTYC(output, int(n));
  }
  for (const fw::ReportRow& r : rows) {
    // `firstNumeric` is 1-based and addInto counts from 0: the default 4 starts at index 3, and 0
    // is held at 0.
    if (head >= 0) addInto(output[size_t(head)], r, columns, size_t(std::max(firstNumeric - 1, 0)));
    output.push_back(r);
  }
  if (head >= 0) headingToText(output, columns, size_t(head));
  return output;
}

void placeNineRows(ReportRows& rows, size_t cells, size_t placeCell) {
  for (int e = 0; e < 3; ++e) {
    fw::ReportRow empty(cells, Value(std::string()));
    // `placeCell` must be below `cells`, as the index is not checked.
    empty[placeCell] = Value(9.0);
    if (e == 1) empty[0] = Value(std::string("Пролеченные с реанимацией"_cp));
    rows.push_back(empty);
  }
}

}  // namespace rp
