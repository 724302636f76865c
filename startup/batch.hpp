// startup/batch.hpp: the batch receive of one register file (mode word "A").
//
// `batchReceive` checks the receive mode, the operator number and the file name, keeps the day's
// batch log (every console line of the run is copied into it), takes the operator's lock and the
// batch runs' shared lock in `REPORT\` for the whole run, opens the working year of the file's
// name without the year menu and hands the file to the receive through the hook the receive fills
// (the start-up cannot call the receive itself). A name that holds anything but Latin letters and
// digits builds no path: its broken rule goes to the batch log only. Two batch runs at once run one
// after the other: the second waits for the first to end and writes that it waited.
//
// Exit status: 0 passed (mode "1": and accepted), 1 fatal, 2 refused (parameter, name, operator,
// missing file, or a file refused before its records were examined), 3 failed the checks.
#pragma once

#include <functional>
#include <string>

namespace su {

// The receive of a batch run: (full file name, receive mode) → the exit status.
using BatchReceiveHook = std::function<int(const std::string& file, const std::string& mode)>;
void setBatchReceiveHook(BatchReceiveHook hook);

inline constexpr int kBatchPassed = 0;
inline constexpr int kBatchFatal = 1;
inline constexpr int kBatchRefused = 2;
inline constexpr int kBatchFailedChecks = 3;

// The batch run after the start (the dictionary tables are open) → the exit status.
int batchReceive();

}  // namespace su
