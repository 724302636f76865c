// ntxverify: checks index files against their table.
//
//   ntxverify TABLE.DBF INDEX.NTX [INDEX.NTX ...]
//
// For each index: its pages, its (key, record) order, one entry per record of the table and every
// key equal to the index's expression on its record. Prints one line per index ("ok" with the
// entry count, or the problems) and exits 0 when every index passed, 1 when one did not, 2 on wrong
// usage. Paths are host paths.
#include <cstdio>
#include <string>

#include "platform/db/verify.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TABLE.DBF INDEX.NTX [INDEX.NTX ...]\n", argv[0]);
    return 2;
  }
  int rc = 0;
  for (int i = 2; i < argc; ++i) {
    plat::ntx::CheckReport r = plat::db::verifyIndexFile(argv[1], argv[i]);
    if (r.ok) {
      std::printf("%s: ok, %llu entries, depth %d\n", argv[i],
                  static_cast<unsigned long long>(r.entries), r.depth);
    } else {
      rc = 1;
      std::printf("%s: FAILED\n", argv[i]);
      for (const auto& p : r.problems) std::printf("  %s\n", p.c_str());
    }
  }
  return rc;
}
