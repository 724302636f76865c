// startup/insurers.hpp: insurer names, the financing code of a record and the contract search.
//
// A FinancingCode is the paying insurer in 2, "_", the contract's population in 1, "_", the
// covered insurer or kind in 2 ("57_0_99"); "-1" means no contract applies. `GETFINANS` finds the
// working and non-working codes of a record through the insurer's reassignment and population
// rules, caching per insurer and month in the receive's `FinanceCache` (`AFINANS`). Every function
// restores the order and record of `SMO` and `FNS`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"

namespace fw {
struct TableRecord;
}
#include "platform/text/date.hpp"

namespace su {

// {working code, non-working code}.
struct FinancingPair {
  std::string working = "-1";
  std::string nonWorking = "-1";
};

// The contract cache of one receive (`AFINANS`): created empty by each receive.
class FinanceCache {
 public:
  struct Row {
    int insurer = 0;
    FinancingPair codes;
    int month = 0;
  };
  std::vector<Row> rows;
  // The row of the insurer and month (the uninsured have one row whatever the month); null when
  // none.
  Row* find(int insurer, int month);
};

// The exception lists of the insurer rules, rows of `EXCLIST` (`LIST`, `CODE`, `VALUE`, dates):
// insurers always handled as reassigned (`SMOASSIGN`: code); the population attribute of an
// insurer at a date (`SMOPOP`: code, attribute as value, dates); hospital specialities whose
// non-working population is paid by the working population's contract (`SPECWORK`: speciality,
// the insurers as value ("42-45"), the first days of the months concerned as dates); insurers whose
// records with a representative are paid that way (`SMOREPR`: code, from the begin date); the
// executor insurers of the receive's kind 2 (`EXECSMO`: code, in the order of the rows).
inline constexpr std::string_view kListAssign = "SMOASSIGN";
inline constexpr std::string_view kListPopulation = "SMOPOP";
inline constexpr std::string_view kListSpecialityWork = "SPECWORK";
inline constexpr std::string_view kListRepresentative = "SMOREPR";
inline constexpr std::string_view kListExecutors = "EXECSMO";
// The value of the first row of `list` with `code` that applies at `date` (an empty begin or end
// date is open; an empty `date` takes any row); nothing when none or `EXCLIST` is not open.
std::optional<std::string> exceptionValue(std::string_view list, int code, const plat::Date& date);
// The codes of a list in the order of its rows.
std::vector<int> exceptionCodes(std::string_view list);
// Whether `code` lies in a text of codes and ranges ("42-45", "1,3-5").
bool codeInRanges(std::string_view ranges, int code);
// Whether the insurer is handled as reassigned whatever its end date.
bool alwaysReassigned(int insurer);

// The text of an insurer kind (96 to 99; below 96 "фин.СМО"): `AVIDSMP`[101 − code].
std::string kindText(int covered);

// Trimmed insurer name, the code in 2 when `SMO` lacks it; with `uninsuredText`, code 0 gives
// "Незастрахованные".
std::string SEEKSMO(int code, bool uninsuredText = false);
// Display text of a FinancingCode.
std::string SEEKSMOFIN(const std::string& code);
// The contract search: search flag, MO, month of the working year, insurer, kind (1 polyclinic,
// 2 hospital), extra value (optional).
FinancingPair GETFINANS(FinanceCache& cache, bool search, int mo, int month, int insurer, int kind,
                        const plat::Value& extra = {});
// Population attribute of an insurer at a date.
int SEEKSMOHIST(int insurer, plat::Date date, int defaultAttribute, int requested);
// The end of the reassignment chain.
int FSMO_ASSIGN(int insurer, plat::Date date);
// Whether the insurer counts as former for that population.
bool FPRIZN_OLD(int insurer, plat::Date date, int population, int requested);
// Whether the fund finances the MO in the month (of the working year).
bool FINLPU(int mo, int month);
// Whether insurer 3 pays the MO's polyclinic care of the non-working population in the month.
bool FINLPU3(int mo, int month);

// ---- screens --------------------------------------------------------------------------------------

// The financing contracts of an MO (0: the regional contracts of the working year): a read-only
// browse of `FNS` on order 2; afterwards `FNS` is on order 1 and `SMO` where it was.
void showContracts(int mo);
// Event handler of the contracts browse: the parts of the names the columns cut off, in the footer.
void MYEVFNS(int event, fw::TableRecord& table);
// The overlap test of a contract starting in the month: false (after the message) when another
// row of the MO and paying insurer with the same covered insurer, an equal kind or both kinds and
// an equal population or all covers that month. The current `FNS` row is the edited one.
bool POSTBEG(int mo, int startYear, int startMonth, int payer, int kind, int population,
             int covered);
// The contract editor of an editable contracts browse: F2 appends, F3 deletes, F4 or Enter edit
// the current row; → whether a row changed.
bool EDITFNS(int key, int mo);
// The insurer picker of the editors: from the `SMOFIN` of `alias`, a browse "Реестр CMO" on
// `SMO` order 2; → the chosen code (the start code on Esc). `SMO` ends on order 1, `alias`
// selected.
int GETSMO(const std::string& alias);
// Stores the picked insurer in `SMOFIN` of `alias` (for `FNS` also in a real covered insurer);
// → 402, the form's redisplay code.
int GETSMOF(const std::string& alias);
// The insurer's name padded to 40 (40 blanks when missing) at row 1, column 20 of the current
// window, yellow on its background; → true.
bool SAY_SMO(int code);
// Key handler of the picker: the incremental search of up to 30 letters by "0" + text.
void EDITSMO(int key, fw::TableRecord& table);

}  // namespace su
