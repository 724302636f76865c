// framework/report.cpp: the report generator MYGENER1, BoxCodes, the report context and the
// progress window shared by the report output.
#include "framework/report.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>

#include "framework/errorhandler.hpp"
#include "framework/msgbox.hpp"
#include "framework/report_internal.hpp"
#include "framework/window.hpp"
#include "framework/wrap.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"

namespace fw {

using plat::Value;

// ---- BoxCodes -------------------------------------------------------------------------------

std::string boxCode(BoxCode code) {
  // A code is always three bytes, byte 1 and two digits, so code 4 becomes byte 1 followed by
  // "04". Strings built from these are longer in bytes than on paper and must not be measured with
  // size() before replacement.
  const int n = int(code);
  std::string s(1, '\x01');
  s += char('0' + n / 10);
  s += char('0' + n % 10);
  return s;
}

std::string replaceBoxCodes(std::string_view line, bool fast) {
  static const std::string_view kBox = "│─┌┬┐├┼┤└┴┘"_cp;
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    // Three bytes must be present and the last two must be digits; anything else is copied as
    // ordinary text, including a cut-off code at the end of the line.
    if (line[i] == '\x01' && i + 2 < line.size() &&
        plat::text::isDigit((unsigned char)line[i + 1]) &&
        plat::text::isDigit((unsigned char)line[i + 2])) {
      const int n = (line[i + 1] - '0') * 10 + (line[i + 2] - '0');
      // The code number is the 1-based place in kBox, where each character is one byte. Code 4
      // gives "┬", or "-" in the fast scheme, which knows only "|" for code 1 and "-" for the
      // others. Numbers outside 1 to 11 stay in the text unchanged.
      if (n >= 1 && n <= 11) {
        if (fast) out += n == 1 ? '|' : '-';
        else out += kBox[size_t(n - 1)];
        i += 2;
        continue;
      }
    }
    out += line[i];
  }
  return out;
}

int ReportRecord::lineWidth() const {
  // The first line stands for all of them, so the lines of a report must be equally wide. It is
  // measured after replacement, since each BoxCode takes three bytes but one column; the margins
  // are part of the result.
  const std::vector<std::string>& v = composite ? lines : heading;
  return v.empty() ? 0 : int(replaceBoxCodes(v.front(), true).size());
}

// ---- context --------------------------------------------------------------------------------

ReportContext& reportContext() {
  static ReportContext ctx;
  return ctx;
}

plat::db::Workspace& reportWorkspace() {
  // The context is asked at each call, so a workspace set later is used from then on. The private
  // one is created only when it is first needed.
  if (reportContext().workspace) return *reportContext().workspace;
  static plat::db::Workspace own;
  return own;
}

// tempDir is joined without a separator and so has to end with its own: "C:\TMP\" gives
// "C:\TMP\TABL3\".
std::string tabl3Dir() { return plat::fs::addSlash(reportContext().tempDir + "TABL3"); }

// ---- shared helpers -------------------------------------------------------------------------

namespace report_detail {

bool canShow() {
  return plat::con::hasConsole() && plat::con::console().interactive() && !batchMode();
}

ReportProgress::ReportProgress() {
  if (!canShow()) return;
  WindowRecord r;
  r.height = 4;
  r.width = 25;
  r.title = std::string("Формирование отчета"_cp);
  r.frame = true;
  r.shadow = true;
  r.mode = 5;
  window_ = XPWOPEN(r);
  tick();
}

ReportProgress::~ReportProgress() {
  // XPWCLOSE takes no window number, so the window is closed only while it is the current one;
  // otherwise some other window would be closed in its place.
  if (window_ > 0 && PWCURWIN() == window_) XPWCLOSE();
}

void ReportProgress::tick() {
  // The time is written into whichever window is current. Without this check, a box opened above
  // the progress window would get the text.
  if (window_ <= 0 || PWCURWIN() != window_) return;
  plat::con::console().windows().write(1, 7, plat::clock().timeText());
}

// Writes all of `data` or reports why not. The DOS code is set on each way out, 0 for success, and
// `created` turns true as soon as the file is open, which lets COPYBAK choose between its two
// messages.
bool writeWholeFile(std::string_view dosPath, std::string_view data, int* dosCode, bool* created) {
  if (created) *created = false;
  auto host = plat::fs::hostPath(dosPath);
  if (!host) {
    if (dosCode) *dosCode = plat::fs::lastError() ? plat::fs::lastError() : 3;
    return false;
  }
  // Opening empties an existing file, so a failure from here on leaves it short or empty.
  const int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (dosCode) *dosCode = plat::dosCodeFromErrno(errno, true);
    return false;
  }
  if (created) *created = true;
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    // A signal may interrupt the write before any byte is taken, which is no error. A short write
    // is normal as well: `done` advances and the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (dosCode) *dosCode = n < 0 ? plat::dosCodeFromErrno(errno, true) : 29;
      ::close(fd);
      return false;
    }
    done += size_t(n);
  }
  // Some file systems report a failed write only at close, so its result decides about success
  // too.
  if (::close(fd) != 0) {
    if (dosCode) *dosCode = plat::dosCodeFromErrno(errno, true);
    return false;
  }
  if (dosCode) *dosCode = 0;
  return true;
}

}  // namespace report_detail

// ---- the generator --------------------------------------------------------------------------

namespace {

using report_detail::ReportProgress;

std::string B(BoxCode c) { return boxCode(c); }

// The number as text with `dec` decimals, without blanks.
std::string numText(double v, int dec) { return plat::alltrim(plat::formatNumber(v, 40, dec)); }

// A ratio of totals (times 100 unless plain), 0 when the denominator is 0.
double ratioOf(double num, double den, bool plain) {
  // A share of 50 in 200 is 25, or 0.25 when plain.
  if (den == 0) return 0;
  return plain ? num / den : num / den * 100;
}

// A heading or title broken into lines of the width, "-" after hyphenated lines.
std::vector<std::string> wrapLines(std::string_view text, int width) {
  std::vector<std::string> out;
  // The width is held at 1 or more, because a group whose columns have all gone has width 0 and
  // could not be wrapped.
  for (const auto& l : PWRAP(text, std::max(1, width))) out.push_back(l.hyphenated ? l.text + "-" : l.text);
  return out;
}

int countLines(const std::string& text, int width) {
  // An empty title takes no heading row at all, whatever the wrapping would return for an empty
  // text.
  if (text.empty()) return 0;
  return int(wrapLines(text, width).size());
}

std::string lineOf(const std::vector<std::string>& lines, int r) {  // r 0-based
  // Callers ask for rows past the end of a short title and pad the empty answer, which is how
  // shorter headings get blank cells below them.
  return r >= 0 && r < int(lines.size()) ? lines[size_t(r)] : std::string();
}

// Removes column `col` (1-based) from the groups (the first upper and the first lower group that
// list it) and renumbers the higher column numbers.
void dropFromGroups(std::vector<HeadingGroup>& groups, int col) {
  for (size_t g = 0; g < groups.size(); ++g) {
    auto& cols = groups[g].columns;
    auto it = std::find(cols.begin(), cols.end(), col);
    if (it != cols.end()) {
      // The loop ends right after the erase, since `cols` and the iterator may no longer be valid.
      // A group left without columns disappears, title included. Dropping column 3 from {2,3} and
      // {4,5} leaves {2} and, after renumbering, {3,4}.
      cols.erase(it);
      if (cols.empty()) groups.erase(groups.begin() + long(g));
      break;
    }
  }
  for (auto& g : groups)
    for (int& c : g.columns)
      if (c > col) --c;
}

// Appends one record to the open work table.
void appendRecord(plat::db::WorkArea& area) {
  if (!area.append())
    throw plat::Error(plat::ErrorInfo{plat::EG_APPENDLOCK, 0, "DBFNTX", 0,
                                      std::string("append failed"), "APPEND", area.displayName()});
}

}  // namespace

// Groups and columns are copies, but `rows` is the caller's own: short rows are filled up and
// dropped columns are erased from it. Widths are settled first, because group widths, heading
// height, rules and table fields are all derived from them. Headings and footer are kept as text
// in the record, while the body goes to a table that reportBodyLines reads later.
ReportRecord MYGENER1(std::string_view title, std::vector<HeadingGroup> upper,
                      std::vector<HeadingGroup> lower, std::vector<ReportColumn> cols,
                      std::vector<ReportRow>& rows, std::string_view footer, bool numberColumns,
                      bool centreTitle, int leftMargin, int rightMargin) {
  FW_TRACE();
  ReportProgress progress;
  auto& ws = reportWorkspace();
  plat::db::Workspace::SelectGuard keepArea(ws);

  // Later steps index each row by column number without asking for its length, so missing cells
  // are added first.
  for (auto& row : rows)
    if (row.size() < cols.size()) row.resize(cols.size());

  // 1. Column widths, totals, value flags; columns that stay empty are dropped.
  std::vector<double> totals;
  std::vector<bool> hasValue;
  size_t p = 0;
  // `p` moves on only when a column is kept. After a drop the next column has slid into the same
  // place, and `totals` and `hasValue` hold entries for kept columns only, so their indexes match
  // the final column numbers.
  while (p < cols.size()) {
    ReportColumn& c = cols[p];
    double total = 0;
    bool flag = false;
    int need = 0;
    if (c.ratio && c.ratio->numerator != 0) {
      const int n = c.ratio->numerator, d = c.ratio->denominator;
      // The references are 1-based and must point to columns already passed, as their totals are
      // needed now. For the third column p is 2, so 1 and 2 are accepted and 3 is refused.
      if (n < 1 || d < 1 || size_t(n) > p || size_t(d) > p)
        throw plat::Error(plat::ErrorInfo{plat::EG_ARG, 0, "BASE", 0,
                                          std::string("ratio column before its referenced columns"),
                                          "MYGENER1", ""});
      const double totalRatio =
          plat::text::FROUND_(ratioOf(totals[size_t(n - 1)], totals[size_t(d - 1)], c.ratio->plain), c.decimals);
      for (const auto& row : rows) {
        const Value& a = row[size_t(n - 1)];
        const Value& b = row[size_t(d - 1)];
        // The row's ratio is worked out only to size the column and to show that it has a value.
        // The cell printed later is the one the row itself holds, and its text is measured
        // separately below.
        if (a.isNumber() && b.isNumber() && a.number() != 0 && b.number() != 0) {
          const double rr = plat::text::FROUND_(ratioOf(a.number(), b.number(), c.ratio->plain), c.decimals);
          if (rr != 0) flag = true;
          need = std::max(need, int(numText(rr, c.decimals).size()));
          need = std::max(need, int(numText(totalRatio, c.decimals).size()));
        }
        const Value& own = row[p];
        if (own.isText()) need = std::max(need, int(plat::alltrim(own.text()).size()));
      }
      // The totals line shows the ratio of the totals even when no single row had both values;
      // the column must hold it then as well.
      const double numTotal = totals[size_t(n - 1)], denTotal = totals[size_t(d - 1)];
      if (denTotal != 0 && (c.showZeros || numTotal != 0))
        need = std::max(need, int(numText(totalRatio, c.decimals).size()));
    } else if (!c.ratio) {
      for (const auto& row : rows) {
        const Value& v = row[p];
        if (v.isNumber()) {
          // A number that rounds to zero at the column's decimals counts as nothing: with two
          // decimals 0.004 adds neither to the total nor to the width, and it does not keep the
          // column alive.
          if (plat::text::FROUND_(v.number(), c.decimals) != 0) {
            flag = true;
            need = std::max(need, int(numText(v.number(), c.decimals).size()));
            if (c.total) {
              total += v.number();
              // The running total is measured after each addition, so the last one fits the column
              // as well. 950 needs three places, but after adding 75 the total of 1025 needs four.
              need = std::max(need, int(numText(total, c.decimals).size()));
            }
          }
        } else if (v.isText() && c.total) {
          // Text in a totalled column can keep the column and widen it, but it is not added to the
          // total. Text in other columns has no influence on the width and is wrapped to it later.
          if (plat::parseNumber(v.text()) != 0) flag = true;
          need = std::max(need, int(plat::alltrim(v.text()).size()));
        }
      }
    }
    // Numerator 0 marks a ratio that has lost a column it refers to; it goes as well, whether or
    // not dropWhenEmpty is set.
    const bool dropRatio = c.ratio.has_value() && c.ratio->numerator == 0;
    if ((c.dropWhenEmpty && !flag) || dropRatio) {
      const int col = int(p) + 1;
      dropFromGroups(upper, col);
      dropFromGroups(lower, col);
      // The cells have to go together with the column, or the rest of the row would shift against
      // the headings.
      for (auto& row : rows) row.erase(row.begin() + long(p));
      for (auto& other : cols) {
        if (!other.ratio) continue;
        RatioRef& r = *other.ratio;
        // Ratios keep pointing at the same columns after the renumbering: when column 2 goes, 3
        // over 4 becomes 2 over 3. A ratio that used the dropped column gets numerator 0, and
        // being further right it is dropped when the loop reaches it.
        if (r.numerator == col || r.denominator == col) r.numerator = 0;
        if (r.numerator > col) --r.numerator;
        if (r.denominator > col) --r.denominator;
      }
      cols.erase(cols.begin() + long(p));
      progress.tick();
      continue;
    }
    c.width = std::max(c.width, need);
    // Sums of amounts that cancel leave a binary residue (0.10 + 0.20 - 0.30); a total that
    // rounds to zero at the column's decimals is zero, as a cell would be, so it is left blank
    // and never becomes the denominator of a ratio.
    if (plat::text::FROUND_(total, c.decimals) == 0) total = 0;
    totals.push_back(total);
    hasValue.push_back(flag);
    ++p;
    progress.tick();
  }
  const int nc = int(cols.size());
  // One bar stands on the left and one after each column: widths 5 and 3 give 1 + 6 + 4 = 11.
  int lineWidth = 1;
  for (const auto& c : cols) lineWidth += c.width + 1;

  auto colWidth = [&](int col) { return cols[size_t(col - 1)].width; };

  // 2. Group widths and the heading height.
  std::map<int, int> lowerOf;  // column -> lower group index
  for (size_t g = 0; g < lower.size(); ++g) {
    int w = 0;
    for (int c : lower[g].columns)
      if (c >= 1 && c <= nc) {
        w += colWidth(c) + 1;
        // emplace keeps the first entry, so a column listed in two groups belongs to the earlier
        // one.
        lowerOf.emplace(c, int(g));
      }
    // The bars between the members belong to the title's width, the closing one does not: columns
    // of 5 and 3 leave 9.
    lower[g].width = std::max(0, w - 1);
    progress.tick();
  }
  // Called only with indexes taken from lowerOf, which guarantees that the group has at least one
  // column.
  auto lowerFirst = [&](int g) { return lower[size_t(g)].columns.front(); };
  int L = 0;
  for (const auto& g : lower) L = std::max(L, countLines(g.title, g.width));

  std::map<int, int> upperOf;                 // column -> upper group index
  std::vector<std::vector<int>> upperCols;    // the columns each upper group covers, in order
  for (size_t g = 0; g < upper.size(); ++g) {
    int w = 0;
    std::vector<int> covered;
    for (int c : upper[g].columns) {
      if (c < 1 || c > nc) continue;
      auto lo = lowerOf.find(c);
      if (lo == lowerOf.end()) {
        w += colWidth(c) + 1;
        covered.push_back(c);
      } else if (lowerFirst(lo->second) == c) {
        // A lower group is counted whole at its first column, and its other members are passed
        // over. With widths 4, 5 and 6 and the last two in a lower group of width 12, the upper
        // group gets 4 + 1 + 12 = 17, however many of the members it lists.
        w += lower[size_t(lo->second)].width + 1;
        for (int m : lower[size_t(lo->second)].columns)
          if (m >= 1 && m <= nc) covered.push_back(m);
      }
    }
    upper[g].width = std::max(0, w - 1);
    for (int c : covered) upperOf.emplace(c, int(g));
    upperCols.push_back(std::move(covered));
    progress.tick();
  }
  int U = 0;
  for (const auto& g : upper) U = std::max(U, countLines(g.title, g.width));

  // The headings are wrapped once, at final widths; both the height and the heading rows are taken
  // from these lines.
  std::vector<std::vector<std::string>> headLines{size_t(nc)};
  for (int c = 1; c <= nc; ++c)
    if (!cols[size_t(c - 1)].heading.empty())
      headLines[size_t(c - 1)] = wrapLines(cols[size_t(c - 1)].heading, colWidth(c));
  auto headCount = [&](int c) { return int(headLines[size_t(c - 1)].size()); };

  int H = 0;
  if (!lower.empty()) {
    for (const auto& [c, g] : lowerOf) H = std::max(H, headCount(c));
    // Below a lower group's title come a rule and the members' headings, hence L + 1 rows more.
    // The upper groups add their own titles and rule in the same way: one title line on each level
    // and headings of two lines give 2 + 1 + 1 = 4, then 4 + 1 + 1 = 6.
    H += L + 1;
  }
  if (!upper.empty()) {
    int direct = 0;
    for (const auto& g : upper)
      for (int c : g.columns)
        if (c >= 1 && c <= nc && !lowerOf.count(c)) direct = std::max(direct, headCount(c));
    H = std::max(H, direct) + U + 1;
  }
  for (int c = 1; c <= nc; ++c)
    if (!upperOf.count(c)) H = std::max(H, headCount(c));

  // 3. Rules.
  const std::string lm = plat::space(leftMargin), rm = plat::space(rightMargin);
  // The four line patterns grow side by side, one column per pass, so their joints stand at the
  // same places. They hold BoxCodes, which lets the same record be printed in either ruling
  // scheme.
  std::string top = B(BoxCode::TopLeft), bottom = B(BoxCode::BottomLeft), empty = B(BoxCode::Vertical),
              middle = B(BoxCode::LeftTee);
  for (int c = 1; c <= nc; ++c) {
    const bool last = c == nc;
    const std::string h = plat::replicate(B(BoxCode::Horizontal), colWidth(c));
    top += h + B(last ? BoxCode::TopRight : BoxCode::TopTee);
    bottom += h + B(last ? BoxCode::BottomRight : BoxCode::BottomTee);
    middle += h + B(last ? BoxCode::RightTee : BoxCode::Cross);
    empty += plat::space(colWidth(c)) + B(BoxCode::Vertical);
  }
  // With no columns left the loop closes nothing, so the right-hand ends are added here.
  if (nc == 0) {
    top += B(BoxCode::TopRight);
    bottom += B(BoxCode::BottomRight);
    middle += B(BoxCode::RightTee);
  }

  ReportRecord rec;
  rec.topRule = lm + top + rm;
  rec.bottomRule = lm + bottom + rm;
  rec.emptyRow = lm + empty + rm;

  // 4. Heading lines: the title, the top rule, the heading rows, the middle rule.
  if (!title.empty())
    for (const auto& l : wrapLines(title, lineWidth))
      rec.heading.push_back(lm + (centreTitle ? plat::padc(l, lineWidth) : plat::padr(l, lineWidth)) + rm);
  if (upper.empty()) {
    rec.heading.push_back(rec.topRule);
  } else {
    std::string t = B(BoxCode::TopLeft);
    for (int c = 1; c <= nc; ++c) {
      auto up = upperOf.find(c);
      if (up == upperOf.end()) {
        t += plat::replicate(B(BoxCode::Horizontal), colWidth(c)) +
             B(c == nc ? BoxCode::TopRight : BoxCode::TopTee);
      } else if (upperCols[size_t(up->second)].front() == c) {
        // The group's stretch of the top rule is drawn in one piece at its first column, and its
        // other columns add nothing, so no joint appears above the title. It ends in a corner only
        // when the group reaches the last column.
        const bool holdsLast = upperCols[size_t(up->second)].back() == nc;
        t += plat::replicate(B(BoxCode::Horizontal), upper[size_t(up->second)].width) +
             B(holdsLast ? BoxCode::TopRight : BoxCode::TopTee);
      }
    }
    rec.heading.push_back(lm + t + rm);
  }
  std::vector<std::vector<std::string>> upperTitles, lowerTitles;
  for (const auto& g : upper) upperTitles.push_back(g.title.empty() ? std::vector<std::string>{} : wrapLines(g.title, g.width));
  for (const auto& g : lower) lowerTitles.push_back(g.title.empty() ? std::vector<std::string>{} : wrapLines(g.title, g.width));
  const std::string bar = B(BoxCode::Vertical), hz = B(BoxCode::Horizontal);
  // The rows run through the zones top down: upper titles up to U, a rule at U + 1, lower titles
  // for L rows, a rule at U + L + 2, then headings. With U = 1, L = 1 and H = 6 the headings of a
  // lower group stand in rows 5 and 6.
  for (int r = 1; r <= H; ++r) {
    std::string line = bar;
    for (int c = 1; c <= nc; ++c) {
      const int w = colWidth(c);
      auto up = upperOf.find(c);
      if (up == upperOf.end()) {
        line += plat::padc(lineOf(headLines[size_t(c - 1)], r - 1), w) + bar;
        continue;
      }
      const int g = up->second;
      const bool firstOfUpper = upperCols[size_t(g)].front() == c;
      auto lo = lowerOf.find(c);
      const bool inLower = lo != lowerOf.end();
      if (r <= U) {
        // The title cell spans the group and is written at its first column; for the other columns
        // the row gets nothing, or it would become too long.
        if (firstOfUpper) line += plat::padc(lineOf(upperTitles[size_t(g)], r - 1), upper[size_t(g)].width) + bar;
      } else if (r == U + 1) {
        // The whole rule below the upper title is drawn at the group's first column, walking over
        // its listed members. A tee opens each boundary that continues downwards, and the last
        // member ends in a plain bar.
        if (!firstOfUpper) continue;
        const auto& listed = upper[size_t(g)].columns;
        // The last listed member (a column or a lower group by its first column).
        int lastListed = 0;
        for (int m : listed)
          if (m >= 1 && m <= nc) {
            auto ml = lowerOf.find(m);
            if (ml == lowerOf.end() || lowerFirst(ml->second) == m) lastListed = m;
          }
        for (int m : listed) {
          if (m < 1 || m > nc) continue;
          auto ml = lowerOf.find(m);
          if (ml == lowerOf.end()) {
            line += plat::replicate(hz, colWidth(m)) + (m == lastListed ? bar : B(BoxCode::TopTee));
          } else if (lowerFirst(ml->second) == m) {
            const auto& lg = lower[size_t(ml->second)];
            const bool holdsLast = std::find(lg.columns.begin(), lg.columns.end(),
                                             upperCols[size_t(g)].back()) != lg.columns.end();
            line += plat::replicate(hz, lg.width) + (holdsLast ? bar : B(BoxCode::TopTee));
          }
        }
      } else if (inLower && r <= U + 1 + L) {
        if (lowerFirst(lo->second) == c)
          line += plat::padc(lineOf(lowerTitles[size_t(lo->second)], r - U - 2), lower[size_t(lo->second)].width) + bar;
      } else if (inLower && r == U + L + 2) {
        if (lowerFirst(lo->second) == c) {
          const auto& lcols = lower[size_t(lo->second)].columns;
          for (size_t k = 0; k < lcols.size(); ++k)
            line += plat::replicate(hz, colWidth(lcols[k])) + (k + 1 == lcols.size() ? bar : B(BoxCode::TopTee));
        }
      } else {
        // Headings start right below the rule above them: in a lower group that is row U + L + 3,
        // otherwise U + 2, since no second title or rule stands over such a column.
        const int first = inLower ? U + L + 3 : U + 2;
        line += plat::padc(lineOf(headLines[size_t(c - 1)], r - first), w) + bar;
      }
    }
    rec.heading.push_back(lm + line + rm);
  }
  rec.heading.push_back(lm + middle + rm);

  // 5. Column numbers.
  if (numberColumns) {
    std::string line = bar;
    for (int c = 1; c <= nc; ++c) line += plat::padc(std::to_string(c), colWidth(c)) + bar;
    // These two lines stay apart from the heading because MYGENER2 prints them again at the top of
    // each page.
    rec.numberLines.push_back(lm + line + rm);
    rec.numberLines.push_back(lm + middle + rm);
  }

  // 6. The body work table.
  const std::string dir = tabl3Dir();
  plat::fs::makeDirs(dir);
  int count = 0;
  if (auto list = plat::fs::listDir(dir, "*.*"))
    for (const auto& e : *list)
      if (!e.isDir) ++count;
  // The file count is only a starting guess, checked against existing names. With T1 and T3
  // present the count is 2, T3 is tried and found taken, and T4 is used.
  int number = count + 1;
  while (plat::fs::exists(dir + "T" + std::to_string(number) + ".DBF")) ++number;
  const std::string table = dir + "T" + std::to_string(number) + ".DBF";
  plat::dbf::Structure fields;
  // Each column becomes a character field of its final width, in column order, so field number and
  // column number agree. A field cannot be 0 wide, and a report without columns still gets one
  // field so that the table can be created.
  for (int c = 1; c <= nc; ++c)
    fields.push_back(plat::dbf::Field{"COL" + std::to_string(c), 'C', std::max(1, colWidth(c)), 0, 0});
  if (fields.empty()) fields.push_back(plat::dbf::Field{"COL1", 'C', 1, 0, 0});
  plat::db::Workspace::createTable(table, fields);
  // The margins are kept in the record rather than the table; reportBodyLines adds them when it
  // builds the lines.
  rec.body = ReportRecord::Body{table, leftMargin, rightMargin};
  {
    if (!ws.use("FTABL3", table, plat::db::OpenMode::Exclusive))
      throw plat::Error(plat::ErrorInfo{plat::EG_OPEN, 32, "DBFNTX", 0, std::string("open failed"),
                                        "USE", table});
    // The table is opened exclusively under a fixed alias, so it must be closed before
    // reportBodyLines opens it again. The destructor sees to that even when an append throws.
    struct Closer {
      plat::db::Workspace& ws;
      ~Closer() { ws.close("FTABL3"); }
    } closer{ws};
    auto& area = ws.at("FTABL3");
    for (const auto& row : rows) {
      std::vector<std::vector<std::string>> cells{size_t(nc)};
      // The height starts at 1, so a row whose cells are all blank still takes one line in the
      // report.
      size_t height = 1;
      for (int c = 1; c <= nc; ++c) {
        const ReportColumn& col = cols[size_t(c - 1)];
        const int w = col.width;
        const Value& v = row[size_t(c - 1)];
        auto& out = cells[size_t(c - 1)];
        if (v.isNumber()) {
          // A suppressed zero adds no line to the cell, and the field simply stays blank.
          if (col.showZeros || plat::text::FROUND_(v.number(), col.decimals) != 0)
            out.push_back(plat::formatNumber(v.number(), w, col.decimals));
        } else if (v.isText()) {
          const std::string& s = v.text();
          if (int(s.size()) <= w) {
            // An empty text with a fill character draws a line across the column: "-" in a width
            // of 4 gives "----". Other short texts stand on the right in columns that carry
            // figures and on the left elsewhere.
            if (col.fill != ' ' && s.empty()) out.push_back(std::string(size_t(w), col.fill));
            else if (col.total || hasValue[size_t(c - 1)] || col.ratio) out.push_back(plat::padl(s, w));
            else out.push_back(plat::padr(s, w));
          } else {
            // Leading blanks and dashes set the indent for the following lines. "- long text" has
            // an indent of 2, so the dash stands alone on the left and the wrapped lines begin
            // below the first letter. A text containing "|" gets no indent.
            int indent = 0;
            if (s.find('|') == std::string::npos)
              while (indent < int(s.size()) && indent < w && (s[size_t(indent)] == ' ' || s[size_t(indent)] == '-'))
                ++indent;
            // An indent as wide as the column would leave no room to wrap in, so it is given up
            // and the text is wrapped from its first character.
            if (indent >= w) indent = 0;
            const std::string lead = s.substr(0, size_t(indent));
            const auto wrapped = PWRAP(std::string_view(s).substr(size_t(indent)), w - indent);
            for (size_t k = 0; k < wrapped.size(); ++k) {
              std::string t = (k == 0 ? lead : plat::space(indent)) + wrapped[k].text;
              if (wrapped[k].hyphenated) t += "-";
              out.push_back(plat::padr(t, w));
            }
          }
        }
        height = std::max(height, out.size());
      }
      // One report row becomes as many records as its tallest cell has lines. Shorter cells are
      // not written in the later records, so they stand at the top with blanks below.
      for (size_t k = 0; k < height; ++k) {
        appendRecord(area);
        for (int c = 1; c <= nc; ++c) {
          const auto& out = cells[size_t(c - 1)];
          if (k < out.size()) area.put(c, Value(out[k]));
        }
      }
      progress.tick();
    }
    area.flush();
  }

  // 7. Footer: the bottom rule, the totals line, the footer text.
  rec.footer.push_back(rec.bottomRule);
  // A total counts only if its column had a value; without any such column the totals line is left
  // out, even when ratio columns exist.
  bool anyTotal = false;
  for (int c = 1; c <= nc; ++c)
    if (cols[size_t(c - 1)].total && hasValue[size_t(c - 1)]) anyTotal = true;
  if (anyTotal) {
    // The line has blanks where the table has bars, beginning with the left one, so the figures
    // stand exactly under their columns.
    std::string line = " ";
    bool marked = false;
    for (int c = 1; c <= nc; ++c) {
      const ReportColumn& col = cols[size_t(c - 1)];
      const bool isRatio = col.ratio && col.ratio->numerator != 0;
      if ((col.total || isRatio) && !marked) {
        // Only the first totalled or ratio column can receive the label, which takes the seven
        // places before it. After a first column of width 10 the line is 12 blanks, and the last 7
        // are replaced. If there is less room the label is omitted and not tried again further
        // right.
        marked = true;
        if (line.size() >= 7 && plat::isBlank(line))
          line = line.substr(0, line.size() - 7) + std::string("ИТОГО :"_cp);
      }
      std::string part = plat::space(col.width);
      if (isRatio) {
        const double num = totals[size_t(col.ratio->numerator - 1)];
        const double den = totals[size_t(col.ratio->denominator - 1)];
        // The figure is the ratio of the two totals, not a sum of the rows' ratios: totals of 30
        // and 120 give 25 unless plain. A zero denominator leaves the place blank.
        if (den != 0 && (col.showZeros || num != 0))
          part = plat::formatNumber(plat::text::FROUND_(ratioOf(num, den, col.ratio->plain), col.decimals),
                                    col.width, col.decimals);
      } else if (col.total) {
        const double t = totals[size_t(c - 1)];
        if (col.showZeros || t != 0) part = plat::formatNumber(t, col.width, col.decimals);
      }
      line += part + " ";
    }
    rec.footer.push_back(lm + line + rm);
  }
  if (!footer.empty())
    for (const auto& l : wrapLines(footer, lineWidth)) rec.footer.push_back(lm + plat::padr(l, lineWidth) + rm);
  return rec;
}

std::vector<std::string> reportBodyLines(const ReportRecord& report, std::string_view bar) {
  std::vector<std::string> out;
  // A composite has no body of its own, and a missing work table counts as a body without rows;
  // neither is an error.
  if (report.composite || report.body.table.empty() || !plat::fs::exists(report.body.table)) return out;
  auto& ws = reportWorkspace();
  plat::db::Workspace::SelectGuard keepArea(ws);
  if (!ws.use("FTABL3", report.body.table, plat::db::OpenMode::Exclusive))
    throw plat::Error(plat::ErrorInfo{plat::EG_OPEN, 32, "DBFNTX", 0, std::string("open failed"), "USE",
                                      report.body.table});
  // The table is released as soon as the lines are collected, or when reading throws, so the same
  // report can be written again with other settings.
  struct Closer {
    plat::db::Workspace& ws;
    ~Closer() { ws.close("FTABL3"); }
  } closer{ws};
  auto& area = ws.at("FTABL3");
  const std::string lm = plat::space(report.body.leftMargin), rm = plat::space(report.body.rightMargin);
  for (area.goTop(); !area.eof(); area.skip()) {
    std::string line = lm;
    for (int f = 1; f <= area.fieldCount(); ++f) {
      // A bar goes before each field and one more after the last, which matches the joints of the
      // rules. `bar` has to be a single printed character for that.
      line += bar;
      line += area.get(f).text();
    }
    line += bar;
    line += rm;
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace fw
