// reports/statement.hpp: the rows and parts of the payment statements, the small row operations
// every statement uses, the merges of results and the fund-holder debt columns.
//
// A statement is computed in memory as parts of rows before any table is printed. A row
// (`StatementRow`) has the data width n of its layout: cell [1] is the name, [2]..[n] numbers,
// [n+1] the territory name (in an executor sub-row the executor's MO code), [n+2] always empty,
// [n+3] the executor sub-rows, [n+4] the insurer's or contract's display name, [n+5] the
// `FinancingCode`, and from [n+6] optional numeric extension cells. A part is a list of rows: row 1
// the total, in a hospital part rows 2 and 3 the volume rows, then one row per `FinancingCode`.
//
// Promises:
//   - rows are values: copying a row copies its sub-rows, so no two rows share a list;
//   - numeric cells are read and written by their number; reading a cell past the row's width
//     gives 0, writing one widens the row with zero cells;
//   - the field names of a register row are taken from a closed table (`vedField`), never built
//     from outside text and never evaluated;
//   - `FSORTSMOFIN` is stable and breaks ties of its key by the code, so equal names keep one
//     order whatever the input order;
//   - sign tests of the debt columns are made on amounts rounded to kopecks.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::db {
class WorkArea;
}

namespace rp {

// ---- kinds, channels and widths -------------------------------------------------------------------

enum StatementKind { kPolyclinic = 1, kHospital = 2, kParaclinic = 3, kAmbulance = 4 };
enum Channel { kMainChannel = 1, kProgrammeChannel = 2, kSingleChannel = 3 };

// The engine template width n of a channel, kind of care, financing subset and working year.
int engineWidth(int channel, int kind, int subset, int year);
// Whether a hospital subset is one of the general subsets (0, 1, 4, 5, 6: layout width 34).
bool generalSubset(int subset);
// The first row that may hold an insurer: 4 in a hospital part, else 2.
inline int firstInsurerRow(int kind) { return kind == kHospital ? 4 : 2; }

// ---- rows ---------------------------------------------------------------------------------------------

struct StatementRow {
  int n = 0;                          // data width, the name cell included
  std::string name;                   // [1]
  std::vector<double> cells;          // cells[k] = cell [k]; [1] and [n+1]..[n+5] unused
  std::string territory;              // [n+1] of a main row
  int executor = 0;                   // [n+1] of an executor sub-row
  std::vector<StatementRow> subRows;  // [n+3]
  std::string smoName;                // [n+4]
  std::string code;                   // [n+5]

  // The row's width: n + 5 + its extension cells.
  int width() const { return cells.empty() ? n + 5 : int(cells.size()) - 1; }
  int extension() const { return width() - n - 5; }
  double operator[](int k) const { return k > 0 && k < int(cells.size()) ? cells[size_t(k)] : 0.0; }
  double& operator[](int k);
  // Appends `count` zero extension cells.
  void extend(int count);
};
using StatementPart = std::vector<StatementRow>;
using StatementParts = std::vector<StatementPart>;

// Labels of the hospital volume rows 2 and 3.
std::string volumeRowLabel(int row);
// The display text of a `FinancingCode`: "Неидентифицированные " for "-1".
std::string financingName(const std::string& code);

// A fresh row of data width n: numbers 0, texts empty, no sub-rows.
StatementRow FMASNULL(int n);

// The insurer row of `code` in parts[part] (1-based index), added from the template when missing;
// an empty part first gets its total row (and the two volume rows of the hospital).
int FADDVED(int kind, StatementParts& parts, int part, const std::string& code,
            const StatementRow& templ, std::string_view label);
// The executor sub-row of `executor` under the row "-1" of identParts[part] (1-based index into
// its sub-rows), the part's total, volume and "-1" rows made first; 0 for executor -1.
int FADDIDENT(int kind, StatementParts& identParts, int part, int executor,
              const StatementRow& templ, std::string_view label);

// ---- register money ---------------------------------------------------------------------------------

// The measures of a register row read by name; each has a field of population 2 (suffix "") and
// its twin of population 1 (suffix "1").
enum class VedMeasure {
  SumK, SumB, SumSngl, SumDop, Summa, SummaFF, SummaTF, Visit, BedDay, BedStat, BedCare, Uet,
  Tar1S, Tar2S, SmoFin
};
// The field name of a measure for a population suffix ("1" or "").
std::string_view vedField(VedMeasure m, std::string_view suffix);
// The measure of the current row of an area; 0 (or "" for `SmoFin`) when the area lacks the field.
double vedNumber(const plat::db::WorkArea& ved, VedMeasure m, std::string_view suffix);

// A reader of numeric fields by name (the current register row).
using FieldReader = std::function<double(std::string_view field)>;
// The money amount of a register row for the paid-by mode (see the statement engine).
double FSUM(const FieldReader& row, int paidBy, std::string_view suffix, int year);
double FSUM(const plat::db::WorkArea& ved, int paidBy, std::string_view suffix, int year);

// ---- sorting and rounding ---------------------------------------------------------------------------

// Sorts rows from `first` (1-based) on: from 2010 insurer 3 first, then by upper-cased name, the
// row "-1" last; before 2010 by population digit, then name, "-1" last. Ties: by code.
void FSORTSMOFIN(StatementPart& rows, int first, int year);
// Puts entries with a `name` and a `code` (the contracts of a statement) in the order `FSORTSMOFIN`
// gives insurer rows of that name and code.
template <class List>
void sortAsInsurers(List& list, int year) {
  StatementPart keys;
  for (size_t i = 0; i < list.size(); ++i) {
    StatementRow k;
    k.smoName = list[i].name;
    k.code = list[i].code;
    k.executor = int(i);
    keys.push_back(std::move(k));
  }
  FSORTSMOFIN(keys, 1, year);
  List sorted;
  for (const StatementRow& k : keys) sorted.push_back(std::move(list[size_t(k.executor)]));
  list = std::move(sorted);
}
// Totals a money column from row `first` into the total row; with decimals 0 every row is rounded
// to whole roubles and the difference to the rounded total goes to row `rowUnidentified` (1-based,
// 0 none) or else to row `rowLargest`.
void PROUNDCOL(StatementPart& rows, int first, int column, int rowUnidentified, int rowLargest,
               int decimals);
// The row (1-based, from `first`) with the largest value of `column`, the later of equal rows; 0
// when the part has no such row.
int largestRow(const StatementPart& rows, int first, int column);
// The row "-1" from `first` (1-based), 0 when none.
int unidentifiedRow(const StatementPart& rows, int first);

// ---- merges ---------------------------------------------------------------------------------------------

// Adds the cells [2..n] and [n+6..width] of `from` into `to` (never the hidden cells).
void addCells(StatementRow& to, const StatementRow& from, int width);
// Merges the executor sub-rows `from` into `to` by executor code.
void FILLISP(const std::vector<StatementRow>& from, std::vector<StatementRow>& to, int width, int n);
// Merges an engine result into a month result (parts 1 and 2).
void PWORK9_M(int kind, const StatementParts& from, StatementParts& to, const StatementRow& templ,
              int width, int attachMode, int subset);
// Negates identified earlier care: volume row 2, the total and the row "-1" with its sub-rows.
void PWORK9_IDENT(int kind, StatementParts& parts, const StatementRow& templ, int width,
                  int attachMode);
// Adds the month's three parts into the period's three parts.
void PWORK10_M(const StatementParts& month, StatementParts& period, int n, int attachMode);
// Part 3 of the month: the union of parts 1 and 2 (rows by code; new rows take the MO name and
// the territory).
StatementPart unionPart(const StatementParts& parts, std::string_view moName,
                        std::string_view territory);
// Keeps in each part only the rows of one paying insurer (its code's first two characters); a
// part without one of its rows becomes empty.
void keepInsurer(StatementParts& parts, int insurer, int kind);

// ---- debt columns (consolidated polyclinic cells) -----------------------------------------------------

// Consolidated cells of the polyclinic layout that the debt columns use.
namespace pol {
inline constexpr int kPerCapita = 11, kExecutorsCare = 14, kWithheld = 16, kTotal28 = 28,
                     kDebtRepayment = 34, kToPay = 38, kPrevDebt = 46, kFinal = 47, kTransfer = 48,
                     kMonthDebt = 50, kRepaid = 51;
}
// Step 8 of the consolidated statement on month part 3: the monthly debt [50], the repaid debt
// [51] and the repayment parts [n+10], [n+11] of every insurer row, each added to the total.
void monthFundHolderDebt(StatementPart& part3, int n);
// The fund-holder debt columns [16], [28], [38], [47], [48] of month part 3.
void PDOLG_FD(StatementPart& part3, int n, int month, int year);
// The paraclinic debt of the kind-14 rows (2015 to 2019).
void PDOLG_PAR(StatementPart& rows, int year);

// The cells of the period debt carry per statement kind: previous debt P, transfer debt T, final
// amount F (0 none), and for the last month the base B and sum S (0 when not carried so).
struct DebtCells {
  int P = 0, T = 0, F = 0, B = 0, S = 0;
};
DebtCells debtCells(int statementKind, int n, int year);
// The carry of one month already added into the period parts: P and T of period part 3 for every
// month after the first, and in the last month the final amounts of period part 1.
void carryDebt(int statementKind, const StatementPart& monthPart3, StatementParts& period, int n,
               bool firstMonth, bool lastMonth, int month, int year);

}  // namespace rp
