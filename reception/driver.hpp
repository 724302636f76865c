// reception/driver.hpp: the receive of one register file (`LOADDATA`).
//
// `LOADDATA` refuses what may not be received (working year, financing, ambulance, missing
// template, first record, companion file), prepares the work copy, runs the record steps of
// checks/order.hpp over every record with the record tail, the register-wide passes and the sums
// pass, builds the acceptance protocol's header lines and hands them to the protocol builder of
// the kind (`IMPPOLSTAC`, `IMPPCLINIC`, `IMPSP`; a default builder writes the header alone as the
// ReceiveProtocolFile until they exist), decides, and on acceptance transfers the summary table
// into the year register. It is the only writer of `VED` and `PAR`.
//
// While some record steps are not built, the run log (batch) and the protocol's first block say so
// before any verdict ("  Не выполнены проверки: " + their names). The outcome of the last receive
// (refused, fatal, failed, passed, accepted) gives the batch run its exit status.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rc {

enum class ReceiveOutcome {
  Refused,   // refused before its records were examined
  Fatal,     // a file not created or written, a failed transfer, a run-time error
  Aborted,   // Esc during the record loop
  Failed,    // the file did not pass the checks
  Passed,    // passed (and not accepted)
  Accepted,  // passed and transferred
};

// One variant of the protocol: its number (2 all, 1, 0, 4), its file name, its header lines.
struct ProtocolVariant {
  int variant = 2;
  std::string file;
  std::vector<std::string> header;
};
// A table builder of a kind of care: writes the file, shows it, false when LDAT has no row.
using ProtocolBuilder = std::function<bool(const ProtocolVariant&)>;
// Registers the builder of "IMPPOLSTAC", "IMPPCLINIC" or "IMPSP".
void setProtocolBuilder(const std::string& name, ProtocolBuilder builder);

bool LOADDATA(const std::string& file, const std::optional<std::string>& mode, int kindOfFile = 1,
              int insurer = 0);

ReceiveOutcome lastReceiveOutcome();

// The batch run's exit status of an outcome: 0 passed (mode "1": and accepted, since a passed file
// is always accepted there), 1 fatal or aborted, 2 refused, 3 failed the checks.
int exitStatusOf(ReceiveOutcome outcome);

// Fills the start-up's receive hooks (batch receive, register screens) with LOADDATA.
void registerReceive();

}  // namespace rc
