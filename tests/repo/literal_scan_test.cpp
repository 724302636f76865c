// Repository check: no narrow string literal with non-ASCII bytes lacks the _cp suffix.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "literal_scan.hpp"

using repo_scan::uncheckedLiteralLines;
namespace fs = std::filesystem;

// "\xD0\x81" is the UTF-8 of a Cyrillic letter; the fixtures hold its raw bytes.
TEST(LiteralScan, FindsUtf8LiteralsWithoutTheSuffix) {
  // Each row pairs a source text with the lines expected in order, one entry per offending piece.
  // The bytes are written as escapes because the check below also scans the tests folder, this
  // file included. A hex digit placed right after \x81 would be read as part of the escape.
  struct { const char* src; std::vector<int> want; } cases[] = {
      {"auto s = \"\xD0\x81\";", {1}},
      {"auto s = \"\xD0\x81\"_cp;", {}},
      {"auto s = \"\xD0\x81\"_cpx;", {1}},
      {"auto s = \"\xD0\x81\"_utf8;", {}},
      {"auto s = \"\xD0\x81\"\n  \"\xD0\x81\"_cp;", {}},
      {"auto s = \"\xD0\x81\"\n  \"\xD0\x81\";", {1, 2}},
      {"auto s = u8\"\xD0\x81\";", {}},
      {"auto s = L\"\xD0\x81\";", {}},
      {"auto s = U\"\xD0\x81\";", {}},
      {"auto s = \"abc\";  // \"\xD0\x81\"", {}},
      {"/* \"\xD0\x81\"\n \"\xD0\x81\" */ x();", {}},
      {"auto s = R\"(\xD0\x81)\";", {1}},
      {"auto s = R\"x(a\")\xD0\x81)x\"_cp;", {}},
      {"auto s = R\"(\nline\n)\"; auto t = \"\xD0\x81\";", {3}},
      {"char q = '\"'; auto s = \"\xD0\x81\";", {1}},
      {"char q = '\\''; auto s = \"\xD0\x81\"_cp;", {}},
      {"auto s = \"a\\\"b\xD0\x81\";", {1}},
      {"auto s = \"http://x\" \"\xD0\x81\";", {1}},
      {"int n = 1'000; auto s = \"\xD0\x81\"_cp;", {}},
      {"auto s = \"ABC\" \"\xD0\x81\"_cp \"\xD0\x81\";", {1}},
      {"a();\n\nauto s = \"\xD0\x81\";\n", {3}},
      {"auto s = \"\\xD0\\x81\";", {}},  // escapes are ASCII in the source
      {"auto s = \"plain\";", {}},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the source text names the row.
  for (const auto& c : cases) EXPECT_EQ(uncheckedLiteralLines(c.src), c.want) << c.src;
}

// Collects the findings of all the listed folders first, so that one failure shows the whole list.
TEST(LiteralScan, SourcesUseCp866Literals) {
  const fs::path root = RVMO_SOURCE_DIR;
  const char* dirs[] = {"platform", "framework", "startup", "reception", "checks",
                        "payment",  "reports",   "app",     "tests"};
  std::vector<std::pair<std::string, int>> found;  // file, line
  size_t files = 0;
  for (const char* d : dirs) {
    const fs::path dir = root / d;
    if (!fs::is_directory(dir)) continue;
    // A folder that may not be read is passed over instead of throwing out of the test.
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it) {
      if (!it->is_regular_file()) continue;
      const std::string ext = it->path().extension().string();
      if (ext != ".cpp" && ext != ".hpp" && ext != ".h" && ext != ".cc") continue;
      // Binary mode hands the lexer the bytes as they are on disk.
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream buf;
      buf << in.rdbuf();
      ++files;
      // The file is scanned as one text, because block comments, raw literals and concatenations
      // can span lines.
      for (int line : uncheckedLiteralLines(buf.str()))
        found.emplace_back(fs::relative(it->path(), root).string(), line);
    }
  }
  // Directory iteration has no fixed order; sorting by path, then by numeric line, keeps the
  // report stable.
  std::sort(found.begin(), found.end());
  std::string list;
  for (const auto& [file, line] : found) list += "\n  " + file + ":" + std::to_string(line);
  // With a wrong root every folder would be skipped and the empty list would pass, so at least one
  // file must have been counted.
  EXPECT_GT(files, 0u);
  EXPECT_TRUE(found.empty()) << "narrow literals with non-ASCII bytes need the _cp suffix "
                                "(or _utf8 / u8 for UTF-8 text at the edges):"
                             << list;
}
