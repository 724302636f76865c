// startup/globals.hpp: the program-wide variables of the run and its workspace of tables.
//
// These are the variables every part of the program reads: the directories (DOS form, each ending
// with "\"), the mode of the run, the working year, month, place and purpose, the switch months and
// the fixed texts. `MAIN_` (mainproc.hpp) sets them at start; `resetGlobals` puts every one back to
// its initial value (tests call it between cases).
//
// The directory variables are also memory variables of the expression evaluator under the same
// names (with `PCEXEPATH`), so the directory expressions of the data dictionary ("CPATHDAT",
// "CPATHECO+'OLD\'") read them; `publishDirectories` copies the current values there and is called
// before any such expression is evaluated.
//
// `workspace()` is the program's one set of work areas: every table the run opens lives there.
// While a `NoErrorHandler` lives, the run-time error handler stays out of the start-up's own opens
// of its tables, whose failures have messages of their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/core/value.hpp"
#include "platform/db/workspace.hpp"

namespace su {

// ---- directories ------------------------------------------------------------------------------
extern std::string CPATHDAT;  // data: year registers and the data-side SETUP
extern std::string CPATHPRJ;  // project: the data dictionary
extern std::string CPATHECO;  // classifiers
extern std::string CPATHEXP;  // export
extern std::string CPATHIMP;  // import (last file picked for a receive)
extern std::string CPATHDOC;  // saved reports: program directory + "DOC\"
extern std::string CPATHTMP;  // temporary directory of the run

// ---- command line and mode ---------------------------------------------------------------------
extern std::string CREINDEX;    // mode word: "A" batch receive, "R" rebuild, else interactive
extern std::string CNAME_NAT;   // batch: register file name
extern std::string CAUTOPRIEM;  // batch: receive mode ("0")
extern std::string NNPPOPR;     // batch: operator number ("0")
extern bool LAUTO;              // batch run

// ---- working state -----------------------------------------------------------------------------
extern int NREGION;
extern bool LRAION;
extern bool LEXTMAIN;
extern std::string CSETYEAR, CFILEYEAR;
extern int NSETMONTH;
extern int MYPLACE;
extern std::string MYPURPOSE;
extern std::vector<plat::Value> APLACE, APLACE1, APARPURPOSE;

// ---- switch months (YYYYMM) and settings ---------------------------------------------------------
extern std::string CBEGSTATUS, CBEGPENS, CENDPENS, CBEGIDENT, CENDIDENT, CBEG15K;
extern std::string CBEGSUMKOEF, CBEG9K, CBEGATTACH, CENDATTACH;
extern std::string CNOVOROGD, CONKOLOG;
extern bool LSETVIDKOEF;
extern std::string CVER;  // data version read from the program's settings table
extern int NLASTUSER;     // last operator from the local settings copy

// ---- fixed texts ----------------------------------------------------------------------------------
extern std::vector<std::string> AVIDSMP;  // insurer-kind texts; kind code c is element 101 - c
extern int NLASTVIDSMP;                   // 96: the lowest kind code
extern std::vector<std::string> ALONG_R;  // reanimation-stay texts by LONG_R (14 elements)

// ---- the print-settings callable -----------------------------------------------------------------
// Five arguments forwarded to the print-settings function; `BSETPRN` is handed to every report
// viewer. The print-settings area installs its function with `setPrintSettingsFunction`.
using PrintSettingsFn = std::function<plat::Value(const plat::Value&, const plat::Value&,
                                                  const plat::Value&, const plat::Value&,
                                                  const plat::Value&)>;
extern PrintSettingsFn BSETPRN;
void setPrintSettingsFunction(PrintSettingsFn fn);

// Every variable above back to its initial value (empty texts, fixed switch months, place 1,
// purpose "1 ", kind code 96, the fixed arrays filled).
void resetGlobals();

// Copies the directory variables and PCEXEPATH into the evaluator's program-wide variables.
void publishDirectories();

// The run's work areas.
plat::db::Workspace& workspace();

// Removes the installed run-time error handler for its lifetime and puts it back at the end.
class NoErrorHandler {
 public:
  NoErrorHandler() : prev_(plat::setErrorHandler(nullptr)) {}
  ~NoErrorHandler() { plat::setErrorHandler(prev_); }
  NoErrorHandler(const NoErrorHandler&) = delete;
  NoErrorHandler& operator=(const NoErrorHandler&) = delete;

 private:
  plat::ErrorHandler prev_;
};

}  // namespace su
