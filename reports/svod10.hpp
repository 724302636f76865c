// reports/svod10.hpp: the consolidated payment statement (form 10 of the report dialog).
//
// `SVOD10` asks its questions, runs the statement engine for every MO, month, kind of care,
// financing subset, channel and source pass, maps the engine rows into the consolidated layout of
// the kind, computes the fund-holder debt columns, sums the months of the period while carrying
// debts from month to month, and hands the MOs' period parts to the output tables
// (`StatementHooks::moPrintRows`, `handOver`).
//
// Promises:
//   - a kind whose column rules are not registered yet ends at once with the message of a report
//     not built; the ambulance (kind 4), whose columns are all here, runs to its period parts;
//   - without the output hook a statement with data ends with that message, writing nothing;
//     without data it ends with the no-data message;
//   - Esc waiting in the keyboard after an MO asks whether to stop; "Да" ends without output;
//   - no insurer chosen in the picker ends the statement silently;
//   - `VED`, `PAR` and `LPU` are put back whatever happens (the dispatcher's promise).
#pragma once

#include <string>
#include <vector>

#include "reports/stmtengine.hpp"
#include "reports/values.hpp"

namespace rp {

// The statement's arguments, from the dialog values.
struct Svod10Args {
  int period = 0;        // KVART
  int scope = 0;         // TYP
  int kind = 1;          // VID: 1, 2, 3, 4, 10, 14
  int source = 1;        // VIDOTH
  int selection = 0;     // VIDRAZR
  int attachMode = 1;    // VIDATT
  bool surcharge = true; // DOPLNOIDEN
  bool mergeContracts = false;  // ALLDOGSMO
  int paidBy = 1;        // VIDTAR
  int volumeMode = 2;    // VIDMZ
  int fundHolders = -1;  // VIDMO
  int userSubset = 0;    // VIDSTAC
};
Svod10Args svod10Args(const DialogValues& v);

void SVOD10(const Svod10Args& a);

// The consolidated width n of an engine kind's layout (paid-by mode 2: the programme layouts).
int consolidatedWidth(int engineKind, int subset, int paidBy, int year);
// The width n of the all-kinds layout of statement kind 10 or 14.
int allKindsWidth(int statementKind, int userSubset, int paidBy, int year);
// The extension cells of the consolidated rows of an engine kind and subset.
int consolidatedExtension(int statementKind, int engineKind, int subset, int userSubset, int year);

// The loops' lists: engine kinds of a statement kind, financing subsets of an engine kind,
// channels of a paid-by mode.
std::vector<int> engineKinds(int statementKind, int userSubset, int year);
std::vector<int> financingSubsets(int statementKind, int engineKind, int userSubset, int year);
std::vector<int> channels(int paidBy, int year);

// Whether the additional-financing question is due (the rule of the year).
struct AdditionalRuleInput {
  int year = 0, kind = 0, scope = 0, firstMonth = 1, lastMonth = 1, userSubset = 0, paidBy = 1;
  bool paraclinic = false;
  // `FVIEWDLO17`(form, scope, care type, from, to, tariff types, user subset) of the scope.
  std::function<bool(int form, int type, int from, int to, const std::vector<int>& types)> found;
};
bool additionalQuestionDue(const AdditionalRuleInput& in);

// The repeated-volumes clause of the title ("" when the question was not asked).
std::string repeatClause(int volumeMode, bool repeat);

}  // namespace rp
