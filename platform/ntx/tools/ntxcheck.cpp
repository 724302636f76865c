// platform/ntx/tools/ntxcheck.cpp: command-line checker of NTX index files.
//
//   ntxcheck FILE.NTX...
// prints, per file, whether it passed, the entries, pages, free pages and depth, then every
// problem found; exits 0 when every file passes, 1 when one does not, 2 on a usage error.
#include <cstdio>

#include "platform/ntx/ntx.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ntxcheck FILE.NTX...\n");
    return 2;
  }
  int rc = 0;
  for (int i = 1; i < argc; ++i) {
    plat::ntx::CheckReport r = plat::ntx::checkFile(argv[i]);
    std::printf("%s: %s, %llu entries, %u pages, %u free, depth %d\n", argv[i], r.ok ? "ok" : "DAMAGED",
                static_cast<unsigned long long>(r.entries), r.pages, r.freePages, r.depth);
    for (const std::string& p : r.problems) std::printf("  %s\n", p.c_str());
    if (!r.ok) rc = 1;
  }
  return rc;
}
