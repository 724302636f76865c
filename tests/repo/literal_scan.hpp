// tests/repo/literal_scan.hpp: finds narrow string literals that hold non-ASCII bytes without "_cp".
//
// Program text is CP866 inside; a UTF-8 source literal becomes CP866 only through the _cp literal.
// A plain "..." holding bytes >= 0x80 would put UTF-8 into tables, keys and screens. The scanner
// walks C++ source text with a small lexer that knows comments, ordinary and raw string literals,
// character literals and digit separators; wide and u8/u/U/L literals are not narrow and pass.
#pragma once

#include <string_view>
#include <vector>

namespace repo_scan {

// Lines (1-based) where a narrow literal with a byte >= 0x80 starts without "_cp" after it.
std::vector<int> uncheckedLiteralLines(std::string_view src);

}  // namespace repo_scan
