// platform/dbf/tools/stress.hpp: the multi-process append stress of the DBF engine, shared by the
// dbfstress tool and the tests.
//
// `runAppendStress` creates a table of (PID, SEQ, PAYLOAD, CRC) rows, forks `procs` writer
// processes that wait on a common start signal and then each append `each` rows the way the
// program does (append a blank locked row, fill it, write it, release the lock), retrying at once
// whenever the append lock is busy; a reader process meanwhile re-reads the record count and
// checks that it never shrinks. `verifyAppendStress` then checks that the count is exactly
// procs x each, that every (writer, sequence) pair occurs once and that every row's CRC matches its
// payload. The table is opened in each child after the fork, so every process has its own open
// file description.
#pragma once

#include <cstdint>
#include <string>

namespace plat::dbf::stress {

struct Result {
  bool ok = false;
  std::string message;    // what went wrong (empty when ok)
  uint32_t rows = 0;      // rows found by the verification
  uint64_t readerChecks = 0;  // how often the reader saw the count
  double seconds = 0;     // wall time of the writers
};

// Writes the table at `hostPath` (created anew) and verifies it.
Result runAppendStress(const std::string& hostPath, int procs, int each);
// Checks a table written by runAppendStress.
Result verifyAppendStress(const std::string& hostPath, int procs, int each);

}  // namespace plat::dbf::stress
