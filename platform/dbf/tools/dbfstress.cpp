// platform/dbf/tools/dbfstress.cpp: command-line driver of the multi-process append stress.
//
//   dbfstress append [--procs N] [--each M] TABLE.DBF
//
// Creates TABLE.DBF, lets N processes append M rows each at once while a reader watches the count,
// verifies the result and prints the time taken. Exit status 0 when every check passed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "platform/dbf/tools/stress.hpp"

int main(int argc, char** argv) {
  int procs = 4, each = 5000;
  std::string path;
  if (argc < 2 || std::strcmp(argv[1], "append") != 0) {
    std::fprintf(stderr, "usage: dbfstress append [--procs N] [--each M] TABLE.DBF\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--procs" || a == "--each") && i + 1 < argc) {
      int v = std::atoi(argv[++i]);
      if (v < 1 || v > 1000000) {
        std::fprintf(stderr, "dbfstress: bad value for %s\n", a.c_str());
        return 2;
      }
      (a == "--procs" ? procs : each) = v;
    } else if (path.empty() && !a.empty() && a[0] != '-') {
      path = a;
    } else {
      std::fprintf(stderr, "dbfstress: unexpected argument %s\n", a.c_str());
      return 2;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "dbfstress: no table given\n");
    return 2;
  }
  try {
    plat::dbf::stress::Result r = plat::dbf::stress::runAppendStress(path, procs, each);
    if (!r.ok) {
      std::fprintf(stderr, "dbfstress: FAILED: %s\n", r.message.c_str());
      return 1;
    }
    std::printf("dbfstress: %u rows by %d processes in %.3f s (%.1f us per append), reader saw "
                "the count %llu times, only growing\n",
                r.rows, procs, r.seconds, r.seconds * 1e6 / double(r.rows),
                static_cast<unsigned long long>(r.readerChecks));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dbfstress: %s\n", e.what());
    return 1;
  }
}
