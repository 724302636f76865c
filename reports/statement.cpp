// reports/statement.cpp: statement rows and parts, their row operations, the merges of results
// and the fund-holder debt columns.
#include "reports/statement.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/db/workarea.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/round.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "startup/yearutil.hpp"

namespace rp {

using namespace plat::text::literals;
using plat::text::FROUND_;

namespace {
// Amounts are rounded to 2 decimals before they are compared with zero, so a leftover such as
// 0.0000001 from adding doubles does not count as a debt.
double kop(double v) { return FROUND_(v, 2); }
}  // namespace

// ---- kinds, channels and widths -------------------------------------------------------------------

bool generalSubset(int subset) {
  // These subsets share the widest hospital layout in `engineWidth`, and only for them does
  // `PWORK9_M` add up the hospital's volume rows.
  return subset == 0 || subset == 1 || subset == 4 || subset == 5 || subset == 6;
}

int engineWidth(int channel, int kind, int subset, int year) {
  // The channel is decided first: for these two the subset and the year do not matter, only
  // whether the kind is polyclinic.
  if (channel == kProgrammeChannel) return kind == kPolyclinic ? 23 : 26;
  if (channel == kSingleChannel) return kind == kPolyclinic ? 7 : 9;
  switch (kind) {
    case kPolyclinic: return 24;
    case kHospital:
      if (generalSubset(subset)) return 34;
      if (subset == 3) return 22;
      if (subset == 9) return 8;
      return 15;  // 2, 7, 8: high-tech care
    case kParaclinic:
      // Before 2020 the subset makes no difference to the paraclinic width.
      if (year < 2020) return 4;
      return subset == 3 ? 14 : 23;
    default: return 13;
  }
}

// ---- rows ---------------------------------------------------------------------------------------------

double& StatementRow::operator[](int k) {
  // Cells count from 1; element 0 exists but cannot be reached through this operator.
  if (k < 1) throw std::out_of_range("statement cell");
  // Any access past the end widens the row with zeros, even a mere read: cell 50 of a row with 40
  // elements makes it 51 long. Growth can move the storage, so a reference to a cell must not be
  // kept across a later access.
  if (size_t(k) >= cells.size()) cells.resize(size_t(k) + 1, 0.0);
  return cells[size_t(k)];
}

void StatementRow::extend(int count) {
  // A row without cells first gets its basic n + 6 elements, numbered 0 to n + 5. Extra columns
  // therefore start at cell n + 6, a layout that `addCells` depends on.
  if (cells.empty()) cells.assign(size_t(n) + 6, 0.0);
  if (count > 0) cells.resize(cells.size() + size_t(count), 0.0);
}

std::string volumeRowLabel(int row) {
  return row == 2 ? std::string("  Объемы по расч/вед."_cp) : std::string("  Муниципальный заказ"_cp);
}

std::string financingName(const std::string& code) {
  // "-1" is the code of unidentified patients throughout these parts and is not looked up among
  // the insurers.
  if (code == "-1") return std::string("Неидентифицированные "_cp);
  return su::SEEKSMOFIN(code);
}

StatementRow FMASNULL(int n) {
  StatementRow r;
  r.n = n;
  r.cells.assign(size_t(n) + 6, 0.0);
  return r;
}

namespace {

// The total row (and the hospital's volume rows) of an empty part.
void openPart(int kind, StatementPart& part, const StatementRow& templ, std::string_view label) {
  // The new rows copy the template whole, cells included. A hospital part opens with three rows,
  // so its insurers start at row 4; for other kinds they start at row 2.
  StatementRow total = templ;
  total.name = label;
  part.push_back(total);
  if (kind == kHospital) {
    for (int r : {2, 3}) {
      StatementRow v = templ;
      v.name = volumeRowLabel(r);
      part.push_back(v);
    }
  }
}

StatementPart& partAt(StatementParts& parts, int part) {
  if (part < 1) throw std::out_of_range("statement part");
  // The list grows to the part asked for, leaving the skipped ones empty. Growth can move the
  // parts, so a reference from an earlier call may no longer hold.
  if (size_t(part) > parts.size()) parts.resize(size_t(part));
  return parts[size_t(part - 1)];
}

}  // namespace

int FADDVED(int kind, StatementParts& parts, int part, const std::string& code,
            const StatementRow& templ, std::string_view label) {
  StatementPart& rows = partAt(parts, part);
  // The search starts behind the total and volume rows. The answer is a row number from 1, which
  // stays usable when the part grows, as a reference would not.
  for (size_t i = size_t(firstInsurerRow(kind)) - 1; i < rows.size(); ++i)
    if (rows[i].code == code) return int(i) + 1;
  // A part is opened only when its first insurer arrives, so a part without data stays empty, and
  // the merges skip it. In a new hospital part that insurer gets row 4.
  if (rows.empty()) openPart(kind, rows, templ, label);
  StatementRow r = templ;
  r.name = label;
  r.smoName = financingName(code);
  r.code = code;
  rows.push_back(std::move(r));
  return int(rows.size());
}

int FADDIDENT(int kind, StatementParts& identParts, int part, int executor,
              const StatementRow& templ, std::string_view label) {
  StatementPart& rows = partAt(identParts, part);
  // The row of unidentified patients is created together with the part, directly after the opening
  // rows. That is why it can be taken below by position, without a search.
  if (rows.empty()) {
    openPart(kind, rows, templ, label);
    StatementRow u = templ;
    u.name = label;
    u.smoName = financingName("-1");
    u.code = "-1";
    rows.push_back(std::move(u));
  }
  // Executor -1 only makes sure that the part and its "-1" row exist; 0 tells the caller there is
  // no sub-row.
  if (executor == -1) return 0;
  StatementRow& u = rows[size_t(firstInsurerRow(kind)) - 1];
  for (size_t i = 0; i < u.subRows.size(); ++i) {
    if (u.subRows[i].executor == executor) return int(i) + 1;
  }
  StatementRow s = templ;
  // A sub-row copied from the template must not bring sub-rows of its own.
  s.subRows.clear();
  s.name = su::SEEKTERLPU(executor);
  s.executor = executor;
  s.territory.clear();
  u.subRows.push_back(std::move(s));
  return int(u.subRows.size());
}

// ---- register money ---------------------------------------------------------------------------------

std::string_view vedField(VedMeasure m, std::string_view suffix) {
  struct Names {
    std::string_view two, one;
  };
  // The entries must stand in the order of the `VedMeasure` values, because the measure is used as
  // the index. The names are listed in pairs since the "1" falls in different places: `SUM1_K`,
  // but `SUMMA1`.
  static constexpr std::array<Names, 15> names{{{"SUM_K", "SUM1_K"},
                                               {"SUM_B", "SUM1_B"},
                                               {"SUM_SNGL", "SUM1_SNGL"},
                                               {"SUM_DOP", "SUM1_DOP"},
                                               {"SUMMA", "SUMMA1"},
                                               {"SUMMA_FF", "SUMMA1_FF"},
                                               {"SUMMA_TF", "SUMMA1_TF"},
                                               {"VISIT", "VISIT1"},
                                               {"BED_DAY", "BED_DAY1"},
                                               {"BED_STAT", "BED_STAT1"},
                                               {"BED_CARE", "BED_CARE1"},
                                               {"UET_ALL", "UET_ALL1"},
                                               {"TAR1_S", "TAR1_S1"},
                                               {"TAR2_S", "TAR2_S1"},
                                               {"SMOFIN", "SMOFIN1"}}};
  const Names& n = names[size_t(m)];
  // Only the suffix "1" selects the second name; every other suffix gets the first.
  return suffix == "1" ? n.one : n.two;
}

double vedNumber(const plat::db::WorkArea& ved, VedMeasure m, std::string_view suffix) {
  // A register without the field counts as zero, so callers need not know which fields a table
  // has.
  const int pos = ved.fieldPos(vedField(m, suffix));
  return pos > 0 ? ved.get(pos).number() : 0.0;
}

double FSUM(const FieldReader& row, int paidBy, std::string_view suffix, int year) {
  // With `SUM_K` 100 and `SUM_B` 20, `paidBy` 8 gives 20, 7 gives 120 and 1 gives 100. `SUM_SNGL`
  // is added only for `paidBy` 4 in 2013.
  if (paidBy == 8) return row(vedField(VedMeasure::SumB, suffix));
  double a = row(vedField(VedMeasure::SumK, suffix));
  if (year == 2013 && paidBy == 4) a += row(vedField(VedMeasure::SumSngl, suffix));
  else if (paidBy == 7) a += row(vedField(VedMeasure::SumB, suffix));
  return a;
}

double FSUM(const plat::db::WorkArea& ved, int paidBy, std::string_view suffix, int year) {
  return FSUM(
      [&](std::string_view f) {
        const int pos = ved.fieldPos(f);
        return pos > 0 ? ved.get(pos).number() : 0.0;
      },
      paidBy, suffix, year);
}

// ---- sorting and rounding ---------------------------------------------------------------------------

void FSORTSMOFIN(StatementPart& rows, int first, int year) {
  // With a single row from `first` on there is nothing to sort.
  if (first < 1 || size_t(first) >= rows.size()) return;
  auto key = [year](const StatementRow& r) {
    const std::string m = plat::text::upper(r.smoName);
    // This key has no leading blank while all others have one, so unidentified patients sort
    // behind the insurers.
    if (r.code == "-1") return m;
    // From 2010 codes beginning with " 3" get two blanks and come before the rest. Earlier years
    // group by the fourth character of the code, which is "2" in "52_2_52", and then by name.
    if (year >= 2010) return (r.code.compare(0, 2, " 3") == 0 ? std::string("  ") : std::string(" ")) + m;
    return std::string(" ") + (r.code.size() > 3 ? r.code.substr(3, 1) : std::string(" ")) + m;
  };
  std::vector<std::pair<std::string, StatementRow>> keyed;
  // The key is worked out before the row is moved, as both arguments are evaluated before the pair
  // is built.
  for (size_t i = size_t(first) - 1; i < rows.size(); ++i) keyed.emplace_back(key(rows[i]), std::move(rows[i]));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.code < b.second.code;
  });
  // Cuts off the emptied rows, then appends the sorted ones; the rows before `first` are never
  // touched.
  rows.resize(size_t(first) - 1);
  for (auto& k : keyed) rows.push_back(std::move(k.second));
}

void PROUNDCOL(StatementPart& rows, int first, int column, int rowUnidentified, int rowLargest,
               int decimals) {
  if (rows.empty()) return;
  StatementRow& total = rows[0];
  // With 2 decimals the column is only totalled. The sums are added to what the total already
  // holds, so its cell should be zero at entry.
  if (decimals == 2) {
    for (size_t i = size_t(first) - 1; i < rows.size(); ++i) total[column] += rows[i][column];
    return;
  }
  double s = 0;
  for (size_t i = size_t(first) - 1; i < rows.size(); ++i) {
    // The total is built from the exact values, before the row is rounded. Three rows of 10.4 give
    // 31.2 and so 31, while the rounded rows add up to only 30.
    total[column] += rows[i][column];
    rows[i][column] = FROUND_(rows[i][column], 0);
    s += rows[i][column];
  }
  total[column] = FROUND_(total[column], 0);
  const double diff = total[column] - s;
  if (diff != 0) {
    // The difference, 1 in that example, goes to the unidentified row if there is one, otherwise
    // to the largest, so that the rows add up to the printed total. With both numbers 0 it is not
    // placed.
    const int target = rowUnidentified != 0 ? rowUnidentified : rowLargest;
    if (target >= 1 && size_t(target) <= rows.size()) rows[size_t(target - 1)][column] += diff;
  }
}

int largestRow(const StatementPart& rows, int first, int column) {
  int best = 0;
  for (size_t i = size_t(first) - 1; i < rows.size(); ++i) {
    // Among equal values the last row wins; 0 is returned only when there are no rows from `first`
    // on.
    if (best == 0 || rows[i][column] >= rows[size_t(best - 1)][column]) best = int(i) + 1;
  }
  return best;
}

int unidentifiedRow(const StatementPart& rows, int first) {
  for (size_t i = size_t(first) - 1; i < rows.size(); ++i)
    if (rows[i].code == "-1") return int(i) + 1;
  return 0;
}

// ---- merges ---------------------------------------------------------------------------------------------

void addCells(StatementRow& to, const StatementRow& from, int width) {
  // `n` comes from the source row. Cell 1 and cells n + 1 to n + 5 are left alone: for n 24 and
  // width 32, cells 2 to 24 and 30 to 32 are added.
  const int n = from.n;
  for (int k = 2; k <= n; ++k) to[k] += from[k];
  for (int k = n + 6; k <= width; ++k) to[k] += from[k];
}

namespace {

StatementRow zeroRow(int n, int width) {
  StatementRow r = FMASNULL(n);
  // The basic row ends at cell n + 5, so this makes `width` the last cell: for n 24 and width 32,
  // 30 elements become 33, numbered 0 to 32.
  if (width > n + 5) r.extend(width - n - 5);
  return r;
}

// The row of `code` from `first` (1-based) on, or null.
StatementRow* findCode(StatementPart& rows, int first, const std::string& code) {
  for (size_t i = size_t(first) - 1; i < rows.size(); ++i)
    if (rows[i].code == code) return &rows[i];
  return nullptr;
}

}  // namespace

void FILLISP(const std::vector<StatementRow>& from, std::vector<StatementRow>& to, int width, int n) {
  for (const StatementRow& s : from) {
    // Sub-rows are matched by executor code, not by name, so each executor appears once in the
    // result.
    auto it = std::find_if(to.begin(), to.end(), [&](const StatementRow& t) { return t.executor == s.executor; });
    if (it == to.end()) {
      StatementRow r = zeroRow(n, width);
      r.name = s.name;
      r.executor = s.executor;
      to.push_back(std::move(r));
      // The append may move the rows and makes the old iterator invalid, so it is taken again.
      it = to.end() - 1;
    }
    addCells(*it, s, width);
  }
}

void PWORK9_M(int kind, const StatementParts& from, StatementParts& to, const StatementRow& templ,
              int width, int attachMode, int subset) {
  const int n = templ.n;
  const int first = firstInsurerRow(kind);
  // Only the first two parts are merged; any further ones in `from` are ignored.
  for (size_t p = 0; p < 2 && p < from.size(); ++p) {
    const StatementPart& src = from[p];
    if (src.empty()) continue;
    StatementPart& dst = partAt(to, int(p) + 1);
    if (dst.empty()) {
      // The new total takes the names but starts at zero, because the source amounts are added
      // just below and would otherwise count twice.
      StatementRow total = zeroRow(n, width);
      total.name = src[0].name;
      total.territory = src[0].territory;
      dst.push_back(std::move(total));
      if (kind == kHospital) {
        for (int r : {2, 3}) {
          StatementRow v = zeroRow(n, width);
          v.name = size_t(r) <= src.size() ? src[size_t(r - 1)].name : volumeRowLabel(r);
          dst.push_back(std::move(v));
        }
      }
    }
    addCells(dst[0], src[0], width);
    // The volume rows carry only cells 2 to 9, hence the separate loop instead of `addCells`.
    if (kind == kHospital && generalSubset(subset)) {
      for (size_t r = 1; r < 3 && r < src.size() && r < dst.size(); ++r)
        for (int k = 2; k <= 9; ++k) dst[r][k] += src[r][k];
    }
    bool added = false;
    for (size_t i = size_t(first) - 1; i < src.size(); ++i) {
      const StatementRow& s = src[i];
      StatementRow* t = findCode(dst, first, s.code);
      if (!t) {
        StatementRow r = zeroRow(n, width);
        r.name = s.name;
        r.smoName = s.smoName;
        r.code = s.code;
        dst.push_back(std::move(r));
        // The pointer is taken after the append, which may have moved the rows.
        t = &dst.back();
        added = true;
      }
      addCells(*t, s, width);
      if (p == 1 && (attachMode == 2 || attachMode == 4)) FILLISP(s.subRows, t->subRows, width, n);
    }
    // Amounts play no part in the sort key, so the order needs renewing only when a row was added.
    if (added) FSORTSMOFIN(dst, first, su::yearutil::workingYear());
  }
}

void PWORK9_IDENT(int kind, StatementParts& parts, const StatementRow& templ, int width,
                  int attachMode) {
  const int n = templ.n;
  // Turns the signs in place over the same cells that `addCells` adds, so merging these parts
  // afterwards takes the amounts away. A second run would turn them back.
  auto negate = [&](StatementRow& r) {
    for (int k = 2; k <= n; ++k) r[k] = -r[k];
    for (int k = n + 6; k <= width; ++k) r[k] = -r[k];
  };
  for (size_t p = 0; p < parts.size(); ++p) {
    StatementPart& rows = parts[p];
    if (rows.empty()) continue;
    // Of the two volume rows only the first, row 2, changes sign; row 3 stays as it is.
    if (kind == kHospital && rows.size() > 1)
      for (int k = 2; k <= 9; ++k) rows[1][k] = -rows[1][k];
    negate(rows[0]);
    const int u = unidentifiedRow(rows, firstInsurerRow(kind));
    // A part without an unidentified row still has its total turned; the rows of other insurers
    // keep their signs in every case.
    if (u == 0) continue;
    negate(rows[size_t(u - 1)]);
    if (p == 1 && (attachMode == 2 || attachMode == 4))
      for (StatementRow& s : rows[size_t(u - 1)].subRows) negate(s);
  }
}

void PWORK10_M(const StatementParts& month, StatementParts& period, int n, int attachMode) {
  // The third part decides for the whole month: if it is missing or empty, parts 1 and 2 are not
  // merged either. Its total row also sets the width for all three.
  if (month.size() < 3 || month[2].empty()) return;
  const int width = month[2][0].width();
  for (size_t p = 0; p < 3; ++p) {
    const StatementPart& src = month[p];
    if (src.empty()) continue;
    StatementPart& dst = partAt(period, int(p) + 1);
    if (dst.empty()) {
      StatementRow total = zeroRow(n, width);
      total.name = src[0].name;
      total.territory = src[0].territory;
      total.smoName = src[0].smoName;
      total.code = src[0].code;
      dst.push_back(std::move(total));
    }
    addCells(dst[0], src[0], width);
    bool added = false;
    // These parts have no volume rows, so the insurers start right behind the total whatever the
    // kind.
    for (size_t i = 1; i < src.size(); ++i) {
      const StatementRow& s = src[i];
      StatementRow* t = findCode(dst, 2, s.code);
      if (!t) {
        StatementRow r = zeroRow(n, width);
        r.name = s.name;
        r.territory = s.territory;
        r.smoName = s.smoName;
        r.code = s.code;
        dst.push_back(std::move(r));
        t = &dst.back();
        added = true;
      }
      addCells(*t, s, width);
      if (p == 1 && (attachMode == 2 || attachMode == 4)) FILLISP(s.subRows, t->subRows, width, n);
    }
    if (added) FSORTSMOFIN(dst, 2, su::yearutil::workingYear());
  }
}

StatementPart unionPart(const StatementParts& parts, std::string_view moName,
                        std::string_view territory) {
  const StatementPart empty;
  const StatementPart& p1 = parts.size() > 0 ? parts[0] : empty;
  const StatementPart& p2 = parts.size() > 1 ? parts[1] : empty;
  // If one part is empty the other is returned as it stands, with its own names; `moName` and
  // `territory` serve only rows added in a real union.
  if (p1.empty()) return p2;
  if (p2.empty()) return p1;
  // Works on a copy, so the caller's parts do not change. Insurers found in both parts are added
  // into the row of part 1.
  StatementPart u = p1;
  const int width = u[0].width();
  for (int k = 2; k <= u[0].n; ++k) u[0][k] += p2[0][k];
  for (size_t i = 1; i < p2.size(); ++i) {
    const StatementRow& s = p2[i];
    StatementRow* t = findCode(u, 2, s.code);
    if (!t) {
      StatementRow r = zeroRow(s.n, width);
      r.name = moName;
      r.territory = territory;
      r.smoName = s.smoName;
      r.code = s.code;
      u.push_back(std::move(r));
      t = &u.back();
    }
    addCells(*t, s, width);
  }
  return u;
}

void keepInsurer(StatementParts& parts, int insurer, int kind) {
  const std::string prefix = [&] {
    std::string t = std::to_string(insurer);
    // Codes begin with the insurer in 2 characters, so insurer 3 is compared as " 3".
    return t.size() < 2 ? std::string(2 - t.size(), ' ') + t : t;
  }();
  const size_t first = size_t(firstInsurerRow(kind)) - 1;
  for (StatementPart& rows : parts) {
    if (rows.empty()) continue;
    StatementPart kept(rows.begin(), rows.begin() + std::min(first, rows.size()));
    for (size_t i = first; i < rows.size(); ++i)
      if (rows[i].code.compare(0, 2, prefix) == 0) kept.push_back(std::move(rows[i]));
    // If no insurer row is left, the total and volume rows go too, and the part counts as empty
    // for later steps.
    if (kept.size() <= first) kept.clear();
    rows = std::move(kept);
  }
}

// ---- debt columns ---------------------------------------------------------------------------------------

void monthFundHolderDebt(StatementPart& part3, int n) {
  using namespace pol;
  if (part3.empty()) return;
  StatementRow& total = part3[0];
  for (size_t i = 1; i < part3.size(); ++i) {
    StatementRow& r = part3[i];
    // x is what remains of the per-capita money after the executors' care. Below zero it becomes
    // the debt of the month; above zero it can repay the earlier debt p.
    const double x = kop(r[kPerCapita] + r[kExecutorsCare]);
    const double d = kop(r[kDebtRepayment]);
    const double p = kop(r[kPrevDebt]);
    if (x < 0) {
      r[kMonthDebt] = -x;
      total[kMonthDebt] += -x;
      if (d > 0) {
        // The repayment d covers the new debt first and then the old one. With x -100, d 130 and p
        // 50, the month's debt is 100, cell n + 10 gets 100 and cell n + 11 gets the remaining 30.
        const double a = std::min(d, r[kMonthDebt]);
        r[n + 10] = a;
        total[n + 10] += a;
        if (p > 0 && kop(d - a) > 0) {
          const double b = std::min(d - a, p);
          r[n + 11] = b;
          total[n + 11] += b;
        }
      }
    } else if (p > 0) {
      // Here the month's own money goes first. With x 40, p 100 and d 80, 40 is repaid and cell n
      // + 11 gets 60, which is all that is left of the debt.
      const double a = std::min(x, p);
      r[kRepaid] = a;
      total[kRepaid] += a;
      if (d > 0 && kop(p - a) > 0) {
        const double b = std::min(d, p - a);
        r[n + 11] = b;
        total[n + 11] += b;
      }
    }
  }
}

void PDOLG_FD(StatementPart& part3, int n, int month, int year) {
  using namespace pol;
  if (part3.empty()) return;
  StatementRow& total = part3[0];
  // Relies on the month's debt set by `monthFundHolderDebt`. The loop includes the total row and
  // adds to the cells, so it must run only once for a part.
  if (kop(total[kMonthDebt]) != 0) {
    for (StatementRow& r : part3) {
      const double m = r[kMonthDebt];
      r[kWithheld] += m;
      r[kTotal28] += m;
      r[kToPay] += m;
    }
  }
  total[kFinal] = 0;
  total[kTransfer] = 0;
  for (size_t i = 1; i < part3.size(); ++i) {
    StatementRow& r = part3[i];
    r[kFinal] = r[kToPay] - r[kRepaid];
    // The debt carried on is the old one plus the new one less what was repaid: 100 + 0 - 40
    // leaves 60.
    r[kTransfer] = r[kPrevDebt] + r[kMonthDebt] - r[kRepaid];
    const bool special = year == 2015 && ((r.code == "52_2_52" && month == 5) || (r.code == "59_2_59" && month == 8));
    // In these two cases the repayment settles everything and nothing is carried on. It comes
    // after `kFinal` is computed, so the larger `kRepaid` does not lower the final amount.
    if (special && kop(r[kDebtRepayment]) > 0) {
      r[kMonthDebt] -= r[n + 10];
      total[kMonthDebt] -= r[n + 10];
      r[kRepaid] += r[n + 11];
      total[kRepaid] += r[n + 11];
      r[kTransfer] = 0;
    }
    // Summed after the special case, so the total agrees with the rows as they finally stand.
    total[kFinal] += r[kFinal];
    total[kTransfer] += r[kTransfer];
  }
}

void PDOLG_PAR(StatementPart& rows, int year) {
  if (rows.empty()) return;
  StatementRow& total = rows[0];
  // The total decides whether any row is looked at, and the same test then picks the rows.
  if (!(kop(total[18]) < 0 || kop(total[29]) != 0)) return;
  total[32] = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    StatementRow& r = rows[i];
    if (!(kop(r[18]) < 0 || kop(r[29]) != 0)) continue;
    // a is the amount against which the debt d of cell 29 can be set; cell 5 belongs to it only
    // before 2016.
    const double a = r[2] + r[3] + r[4] + (year < 2016 ? r[5] : 0.0) + r[14] - (r[33] - r[42]) - r[34] + r[18];
    const double d = r[29];
    if (kop(a - d) >= 0) {
      r[30] -= d;
      total[30] -= d;
    } else {
      // Only a can be withheld and the rest is carried in cell 32: with a 70 and d 120, cell 30
      // falls by 70 and cell 32 becomes 50. With a -20 and d 0, cell 30 rises by 20 and cell 32
      // becomes 20.
      r[32] = d - a;
      total[32] += d - a;
      r[30] -= a;
      total[30] -= a;
    }
  }
}

DebtCells debtCells(int statementKind, int n, int year) {
  switch (statementKind) {
    case 1: return {46, 48, 47, 11, 38};
    case 14: return {28, 31, 30, n + 6, n + 7};
    case 10: return year < 2015 ? DebtCells{7, 12, 0, 0, 0} : DebtCells{12, 14, 0, 0, 0};
    default: return {};
  }
}

void carryDebt(int statementKind, const StatementPart& monthPart3, StatementParts& period, int n,
               bool firstMonth, bool lastMonth, int month, int year) {
  const DebtCells c = debtCells(statementKind, n, year);
  // A cell number of 0 means the statement has no such cell; without P there is no debt to carry.
  if (c.P == 0 || period.size() < 3 || period[2].empty()) return;
  StatementPart& p3 = period[2];
  if (!firstMonth) {
    double sumP = 0, sumT = 0;
    for (size_t i = 1; i < p3.size(); ++i) {
      StatementRow& r = p3[i];
      const StatementRow* m = nullptr;
      for (size_t j = 1; j < monthPart3.size(); ++j)
        if (monthPart3[j].code == r.code) m = &monthPart3[j];
      if (m) {
        // Merging adds up the opening debts P and closing debts T of all months, though each month
        // opens with the last one's closing debt. With P 10 then 30 and T 30 then 5, the sums 40
        // and 35 give 40 - 35 + 5 = 10, the true opening debt. T must still hold its sum here, so
        // it is replaced afterwards.
        r[c.P] = r[c.P] - r[c.T] + (*m)[c.T];
        r[c.T] = (*m)[c.T];
      }
      // Insurers absent from this month keep their cells but still count in the totals, which are
      // replaced below, not added to.
      sumP += r[c.P];
      sumT += r[c.T];
    }
    p3[0][c.P] = sumP;
    p3[0][c.T] = sumT;
  }
  // Part 1 is settled once, after the last month, and only if the period opened with a debt.
  if (!lastMonth || c.B == 0 || kop(p3[0][c.P]) == 0 || period[0].empty()) return;
  StatementPart& p1 = period[0];
  double sumT = 0, sumF = 0;
  for (size_t i = 1; i < p1.size(); ++i) {
    StatementRow& r = p1[i];
    for (size_t j = 1; j < p3.size(); ++j)
      if (p3[j].code == r.code) r[c.P] = p3[j][c.P];
    const double P = r[c.P];
    // The final amount already holds the sum S of the period: it is first taken out, so that the
    // carry sets it once (both kinds alike).
    r[c.F] -= r[c.S];
    // In effect F falls by the smaller of B and P. With B 100 and P 30 it falls by 30; with P 130
    // it falls by 100 and the uncovered 30 goes to T.
    const double y = kop(r[c.B] - P);
    if (y >= 0) {
      r[c.F] += r[c.S] - P;
    } else {
      r[c.F] += r[c.S] - r[c.B];
      r[c.T] = -y;
    }
    // For these two codes the carried debt stays zero from the given month on, whereas `PDOLG_FD`
    // clears it in that month alone.
    if (year == 2015 && ((r.code == "52_2_52" && month >= 5) || (r.code == "59_2_59" && month >= 8))) r[c.T] = 0;
    sumT += r[c.T];
    sumF += r[c.F];
  }
  p1[0][c.T] = sumT;
  p1[0][c.F] = sumF;
}

}  // namespace rp
