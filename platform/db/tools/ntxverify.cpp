// ntxverify: checks index files against their table.
//
//   ntxverify TABLE.DBF INDEX.NTX [INDEX.NTX ...]
//
// For each index: its pages, its (key, record) order, one entry per record of the table and every
// key equal to the index's expression on its record. Prints one line per index ("ok" with the
// entry count, or the problems, each once) and exits 0 when every index passed, 1 when one did
// not, 2 on wrong usage. Paths are host paths; relative ones are taken from the working
// directory. No installation settings are read. Output is UTF-8.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/core/config.hpp"
#include "platform/db/verify.hpp"
#include "platform/text/cp866.hpp"

namespace {

// A host path as given, made absolute against the working directory.
std::string hostPath(const char* arg) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(arg, ec);
  return ec ? std::string(arg) : p.lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TABLE.DBF INDEX.NTX [INDEX.NTX ...]\n", argv[0]);
    return 2;
  }
  // The defaults, not the settings file of an installation this tool may lie in.
  plat::config::reset();
  const std::string table = hostPath(argv[1]);
  int rc = 0;
  for (int i = 2; i < argc; ++i) {
    plat::ntx::CheckReport r = plat::db::verifyIndexFile(table, hostPath(argv[i]));
    if (r.ok) {
      std::printf("%s: ok, %llu entries, depth %d\n", argv[i],
                  static_cast<unsigned long long>(r.entries), r.depth);
    } else {
      rc = 1;
      std::printf("%s: FAILED\n", argv[i]);
      for (const auto& p : r.problems) std::printf("  %s\n", plat::text::toUtf8(p).c_str());
    }
  }
  return rc;
}
