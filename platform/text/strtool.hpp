// platform/text/strtool.hpp: the string toolkit over CP866 byte strings.
//
// Positions are 1-based as in the program's own texts; 0 means "not found". Tokens are split at a
// set of separator characters: a run of separators counts as one and leading separators are
// skipped. The comparisons follow the program's conventions: `textEq` is true when the first text
// begins with the second (a padded field equals its unpadded value), `textExact` compares whole
// texts, and ordering is by bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

inline constexpr std::string_view kDefaultTokenSeps = " ,.;:!?/\\<>()#&%+-*\t\r\n\x1A\x0C\x8D";

// All tokens of `s` at the separators `seps`.
std::vector<std::string> tokens(std::string_view s, std::string_view seps = kDefaultTokenSeps);
// The n-th token (1-based); "" when there are fewer.
std::string token(std::string_view s, std::string_view seps, int n);
int numToken(std::string_view s, std::string_view seps = kDefaultTokenSeps);

// Occurrences of `needle` in `s` (non-overlapping, left to right).
int numAt(std::string_view needle, std::string_view s);
// Position (1-based) of the n-th occurrence of `needle`, 0 when there is none.
int atNum(std::string_view needle, std::string_view s, int n);
// The text after the n-th occurrence of `needle` ("" when there is none).
std::string afterAtNum(std::string_view needle, std::string_view s, int n);
// Replaces the characters at position `pos` (1-based) by `repl`; pos 0 means at the right end
// (the last len(repl) characters). The length of `s` is kept; what falls outside is dropped.
std::string posRepl(std::string_view s, std::string_view repl, int pos = 0);

// xBase text functions.
int at(std::string_view needle, std::string_view s);   // first position, 0 if none
int rat(std::string_view needle, std::string_view s);  // last position, 0 if none
std::string substr(std::string_view s, int start, int len = -1);  // 1-based; negative start from right
std::string left(std::string_view s, int n);
std::string right(std::string_view s, int n);
std::string padr(std::string_view s, int n, char fill = ' ');  // cut or blank-padded to n
std::string padl(std::string_view s, int n, char fill = ' ');
std::string padc(std::string_view s, int n, char fill = ' ');
std::string rtrim(std::string_view s);  // trailing blanks
std::string ltrim(std::string_view s);  // leading blanks
std::string alltrim(std::string_view s);
std::string replicate(std::string_view s, int n);
std::string space(int n);
std::string strtran(std::string_view s, std::string_view from, std::string_view to);
bool isBlank(std::string_view s);  // empty or only blanks (and tabs, CR, LF)

// Splits a message or button text at '|' (and ';' when `semicolon`): "A|B" gives {"A", "B"}.
std::vector<std::string> splitParts(std::string_view s, bool semicolon = false);

// The program's text comparisons.
bool textEq(std::string_view a, std::string_view b);     // a begins with b
bool textExact(std::string_view a, std::string_view b);  // whole texts equal
int textCompare(std::string_view a, std::string_view b); // bytes: -1, 0, 1

// DOS wildcard match, case-insensitive over CP866 ("*.dbf", "ved????.dbf", "*.*").
bool wildMatch(std::string_view pattern, std::string_view name);

}  // namespace plat
