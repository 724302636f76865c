// platform/text/strtool.cpp: the string toolkit over CP866 byte strings.
#include "platform/text/strtool.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/text/cp866.hpp"

namespace plat {

namespace {

bool isSep(char c, std::string_view seps) { return seps.find(c) != std::string_view::npos; }

// Position (0-based) of the n-th non-overlapping occurrence of needle, npos when there is none.
size_t nthOccurrence(std::string_view needle, std::string_view s, int n) {
  // An empty needle is found at offset 0 by find, so without this test atNum would report position
  // 1 for it instead of 0.
  if (needle.empty() || n < 1) return std::string_view::npos;
  size_t pos = 0;
  for (int k = 1;; ++k) {
    pos = s.find(needle, pos);
    if (pos == std::string_view::npos || k == n) return pos;
    // Stepping over the whole match keeps occurrences from overlapping: "aa" in "aaaa" is found at
    // 0 and 2, and a third search gives npos.
    pos += needle.size();
  }
}

}  // namespace

// An empty token is never produced, so "a,,b" gives two entries. token and numToken repeat this
// scan without building the list; the three must split alike, or an n taken from numToken would
// not fit token.
std::vector<std::string> tokens(std::string_view s, std::string_view seps) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSep(s[i], seps)) ++i;
    // Reached when the text ends in separators; without it a trailing separator would add an empty
    // token.
    if (i >= s.size()) break;
    size_t b = i;
    while (i < s.size() && !isSep(s[i], seps)) ++i;
    out.emplace_back(s.substr(b, i - b));
  }
  return out;
}

std::string token(std::string_view s, std::string_view seps, int n) {
  if (n < 1) return {};
  int k = 0;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSep(s[i], seps)) ++i;
    if (i >= s.size()) break;
    size_t b = i;
    while (i < s.size() && !isSep(s[i], seps)) ++i;
    if (++k == n) return std::string(s.substr(b, i - b));
  }
  return {};
}

int numToken(std::string_view s, std::string_view seps) {
  int k = 0;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSep(s[i], seps)) ++i;
    if (i >= s.size()) break;
    while (i < s.size() && !isSep(s[i], seps)) ++i;
    ++k;
  }
  return k;
}

int numAt(std::string_view needle, std::string_view s) {
  // With an empty needle the loop below would never advance, since each search would restart at
  // the same offset.
  if (needle.empty()) return 0;
  int k = 0;
  for (size_t pos = s.find(needle); pos != std::string_view::npos;
       pos = s.find(needle, pos + needle.size()))
    ++k;
  return k;
}

int atNum(std::string_view needle, std::string_view s, int n) {
  size_t pos = nthOccurrence(needle, s, n);
  return pos == std::string_view::npos ? 0 : int(pos) + 1;
}

std::string afterAtNum(std::string_view needle, std::string_view s, int n) {
  size_t pos = nthOccurrence(needle, s, n);
  if (pos == std::string_view::npos) return {};
  // A match lying at the very end also gives "", so the result alone does not tell that case from
  // a missing occurrence.
  return std::string(s.substr(pos + needle.size()));
}

std::string posRepl(std::string_view s, std::string_view repl, int pos) {
  std::string out(s);
  const long len = long(s.size());
  const long rlen = long(repl.size());
  // Start (0-based) of the replacement; it may lie left of the text when aligned to the right end.
  long start = pos <= 0 ? len - rlen : long(pos) - 1;
  for (long i = 0; i < rlen; ++i) {
    const long at = start + i;
    // The bounds test drops what falls outside on either side. With "ABCDE" and "xy", pos 5 gives
    // "ABCDx" and pos 0 gives "ABCxy"; with "AB" and "xyz", pos 0 starts at -1 and gives "yz".
    if (at >= 0 && at < len) out[size_t(at)] = repl[size_t(i)];
  }
  return out;
}

int at(std::string_view needle, std::string_view s) {
  if (needle.empty()) return 0;
  size_t pos = s.find(needle);
  return pos == std::string_view::npos ? 0 : int(pos) + 1;
}

int rat(std::string_view needle, std::string_view s) {
  if (needle.empty()) return 0;
  size_t pos = s.rfind(needle);
  return pos == std::string_view::npos ? 0 : int(pos) + 1;
}

std::string substr(std::string_view s, int start, int len) {
  const long size = long(s.size());
  long b;
  if (start < 0) {
    // For "ABCDE", start -2 gives offset 3 and so "DE"; a start further left than the text, such
    // as -9, is clamped to the first character.
    b = size + start;
    if (b < 0) b = 0;
  } else {
    b = start > 0 ? start - 1 : 0;
  }
  // string_view::substr throws when the offset is past the end, so such a start must return here.
  if (b >= size || len == 0) return {};
  if (len < 0) return std::string(s.substr(size_t(b)));
  return std::string(s.substr(size_t(b), size_t(len)));
}

std::string left(std::string_view s, int n) {
  if (n <= 0) return {};
  return std::string(s.substr(0, size_t(n)));
}

std::string right(std::string_view s, int n) {
  if (n <= 0) return {};
  // Must come before the subtraction below, which is unsigned and would wrap for n greater than
  // the size.
  if (size_t(n) >= s.size()) return std::string(s);
  return std::string(s.substr(s.size() - size_t(n)));
}

std::string padr(std::string_view s, int n, char fill) {
  if (n <= 0) return {};
  std::string out(s.substr(0, size_t(n)));
  out.resize(size_t(n), fill);
  return out;
}

std::string padl(std::string_view s, int n, char fill) {
  if (n <= 0) return {};
  // A text that is too long keeps its leftmost n characters, as in padr, so "12345" padded to 3
  // gives "123".
  if (s.size() >= size_t(n)) return std::string(s.substr(0, size_t(n)));
  std::string out(size_t(n) - s.size(), fill);
  out += s;
  return out;
}

std::string padc(std::string_view s, int n, char fill) {
  if (n <= 0) return {};
  if (s.size() >= size_t(n)) return std::string(s.substr(0, size_t(n)));
  const size_t extra = size_t(n) - s.size();
  // An odd blank goes to the right: "ab" in 5 has 3 to spare, one before and two after.
  std::string out(extra / 2, fill);
  out += s;
  out.append(extra - extra / 2, fill);
  return out;
}

std::string rtrim(std::string_view s) {
  // Wide fields are mostly padding: skip it eight blanks at a time.
  size_t e = s.size();
  while (e >= 8) {
    uint64_t w;
    // memcpy reads the eight bytes without needing alignment, and since all bytes of the constant
    // are equal, byte order does not matter.
    std::memcpy(&w, s.data() + e - 8, 8);
    if (w != 0x2020202020202020ull) break;
    e -= 8;
  }
  while (e > 0 && s[e - 1] == ' ') --e;
  return std::string(s.substr(0, e));
}

std::string ltrim(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return std::string(s.substr(b));
}

std::string alltrim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string replicate(std::string_view s, int n) {
  std::string out;
  if (n <= 0 || s.empty()) return out;
  out.reserve(s.size() * size_t(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string space(int n) { return n > 0 ? std::string(size_t(n), ' ') : std::string(); }

std::string strtran(std::string_view s, std::string_view from, std::string_view to) {
  // An empty search text would match at the same offset forever.
  if (from.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  for (size_t pos = s.find(from); pos != std::string_view::npos; pos = s.find(from, i)) {
    out.append(s, i, pos - i);
    out += to;
    // The search goes on in the source after the match, so inserted text is not searched again:
    // "aaa" with "aa" to "b" gives "ba".
    i = pos + from.size();
  }
  out.append(s, i, std::string_view::npos);
  return out;
}

bool isBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::vector<std::string> splitParts(std::string_view s, bool semicolon) {
  // Because tokens skips runs of separators, empty parts vanish: "A||B" gives two parts, and a
  // part's index is not its place in the original text.
  return tokens(s, semicolon ? std::string_view("|;") : std::string_view("|"));
}

bool textEq(std::string_view a, std::string_view b) {
  // The order of arguments matters: "AB  " equals "AB", but not the reverse, and an empty b equals
  // anything.
  return a.size() >= b.size() && a.compare(0, b.size(), b) == 0;
}

bool textExact(std::string_view a, std::string_view b) { return a == b; }

int textCompare(std::string_view a, std::string_view b) { return text::collate(a, b); }

namespace {

bool wildFrom(std::string_view p, std::string_view n) {
  // Iterative match with one backtrack point for the last '*' seen.
  size_t pi = 0, ni = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    // Tested before the literal comparison, so a star in the pattern stays a wildcard even where
    // the name holds a star too.
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() &&
               (p[pi] == '?' || text::upperChar((unsigned char)p[pi]) ==
                                    text::upperChar((unsigned char)n[ni]))) {
      ++pi;
      ++ni;
    } else if (starP != std::string_view::npos) {
      // The last star takes one more character and the match resumes behind it. For "*ab" on
      // "aab", 'b' fails against the second 'a', so the star takes the first 'a' and "ab" then
      // fits.
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Pattern left over after trailing stars means failure: "A?" does not take "A", because '?'
  // needs a character.
  return pi == p.size();
}

}  // namespace

bool wildMatch(std::string_view pattern, std::string_view name) {
  if (wildFrom(pattern, name)) return true;
  // As in DOS, "NAME.*" also takes a name without an extension ("*.*" takes every name).
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return wildFrom(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

}  // namespace plat
