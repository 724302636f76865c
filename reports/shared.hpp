// reports/shared.hpp: services every report form shares: walks of the tree of territories and
// MOs, the test for additionally financed care, the insurer picker, the title lines, the numbers
// of a row as text cells, the column makers of the sub-reports and the speciality browse of the
// average-cost form 2.
//
// The tree is `LPU`: `NPP` code, `NPPPREV` parent (0 a top territory). The walks need `LPU` on
// order 2 (parent code in 4, then the upper-cased name), so seeking a code as text finds its first
// child; a code without children is a leaf, an MO. Codes as text are STR(code) in 4.
//
// Promises:
//   - every walk starts from the current `LPU` record and returns to it (order included);
//   - leaves come children in name order, depth first; a code with no children is its own leaf;
//   - title texts are built only from the values given and the reference tables; `FTITLECOND`
//     with every value at its default is "";
//   - `SETDOCT` leaves `DOC` on its order; it stays on the chosen speciality, or goes back to the
//     record it stood on when the browse ends without a choice.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/browse.hpp"
#include "framework/report.hpp"

namespace rp {

// A numeric column: zeros shown, totalled, left out when no row fills it (unless not `dropWhenEmpty`).
inline fw::ReportColumn numberColumn(const std::string& heading, int width, int decimals,
                                     bool dropWhenEmpty = true) {
  fw::ReportColumn c;
  c.heading = heading;
  c.width = width;
  c.decimals = decimals;
  c.showZeros = true;
  c.total = true;
  c.dropWhenEmpty = dropWhenEmpty;
  return c;
}
// A plain column of the heading and width.
inline fw::ReportColumn textColumn(const std::string& heading, int width) {
  fw::ReportColumn c;
  c.heading = heading;
  c.width = width;
  return c;
}

// A list of MOs {code, name} in the order of the walk.
using MoList = std::vector<std::pair<int, std::string>>;

// ---- tree walks -----------------------------------------------------------------------------

// Runs `block` once per leaf under `code` (the current `LPU` row is the leaf while it runs); the
// first 48 characters of each leaf's name are written as a console line.
void GODOWN1(const std::string& code, const std::function<void()>& block);
// Appends the leaves under `code` that have data: a row of `table` by the MO code, of `OTHER` by
// year + code (second "OTHER"), of `PAR` (third "PAR"), per-capita tariffs of the year (`TARPF`
// with `perCapita` "TARPF", by kind), `SUMSMO` by year + code (`sums` "SUMSMO"); "#" switches a
// test off. `independent` not 0 counts only independent polyclinics (`TYPE1` set, `TYPE2` not).
void GODOWN3(const std::string& code, MoList& list, const std::string& table = "VED",
             const std::string& second = "#", int independent = 0, const std::string& third = "#",
             const std::string& perCapita = "#", int kind = 0, const std::string& sums = "#");
// Appends the leaves under `code` with a row in `table` whose `CATEGORY` is the level or the
// level + 4 (level 0: any row).
void GODOWN4(const std::string& code, MoList& list, const std::string& table = "VED", int level = 0);
// Whether some MO of the scope has additionally financed care (group 1 polyclinic, 2 hospital,
// 3 paraclinic, 4 ambulance) in the months `from`..`to` and the `places`.
bool FVIEWDLO17(int formMode, int scope, int group, int from, int to,
                const std::vector<int>& places, int subset);
// The same test under one code.
bool GODOWN5(int formMode, const std::string& code, int group, int from, int to,
             const std::vector<int>& places, int subset);

// ---- the insurer picker -------------------------------------------------------------------------

// The browse "Реестр CMO" of `SMO` by name: → the chosen `NPP` (−1 for code 0 when `allowNone`),
// 0 on Esc. `SMO` ends on order 1 and on the record it stood on.
int GETSMO(int code, bool allowNone = false);

// ---- titles ---------------------------------------------------------------------------------------

std::string FTITLELPU(int scope);
std::string FTITLEPERIOD(int period);
// The condition clauses; `source` empty: 1 before 2014, 3 from 2014.
struct TitleCond {
  std::optional<int> source = std::nullopt;
  int financing = 3;
  int insurer = 0;
  int population = 3;
  int volumes = 2;
  int attachment = 1;
  int stay = 0;
  int fundHolders = -1;
  int capitation = 2;
  int subset = 0;
  int kind = 1;
};
std::string FTITLECOND(const TitleCond& c = {});
// Appends the three title lines to the first lines of the report text (`pensioners`: the line of
// the insured non-working pensioners instead of the conditions).
void PTITLE(fw::ReportRecord& text, int period, int scope, const TitleCond& c,
            bool pensioners = false);
std::string FTITLE1(int period, int scope, const TitleCond& c);
std::string FTITLE2(int period, int scope, int formMode, const TitleCond& c);
std::string PTITLETAR(int paidBy, int mesTariff = 3);

// ---- rows as text -----------------------------------------------------------------------------------

// Cell `n` (1-based) of every column from `first` on becomes its value as text: trimmed, 14 wide
// before trimming, 2 decimals when the column has decimals, else none.
void CHANGEN_C(std::vector<fw::ReportRow>& rows, const std::vector<fw::ReportColumn>& columns,
               int n, int first = 2);

// ---- the speciality browse ------------------------------------------------------------------------

// Puts `DOC` on a speciality of the kind (the first when it is not on one); without `noBrowse`
// the browse "Специальности" lets the operator choose. → `DOC`->`NPP`.
int SETDOCT(int kind, bool noBrowse = false);
// The key handler of the speciality browse: the letter search by the kind digit and the text.
void EDITDOC(int key, fw::TableRecord& table);
// The current speciality's first 53 characters and "взр" or "дет" at (row, column).
void SAYDOCT(int row, int column);
// The text `SAYDOCT` draws.
std::string docText();

}  // namespace rp
