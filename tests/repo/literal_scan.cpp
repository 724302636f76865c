// tests/repo/literal_scan.cpp: the lexer behind the repository's literal check.
#include "literal_scan.hpp"

#include <string>

namespace repo_scan {

namespace {

// Only ASCII letters, digits and the underscore count, so a byte of a UTF-8 letter ends a run.
bool isIdent(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The identifier-like run that ends right before position i.
std::string_view identBefore(std::string_view s, size_t i) {
  size_t b = i;
  while (b > 0 && isIdent(s[b - 1])) --b;
  return s.substr(b, i - b);
}

// The identifier-like run that starts at position i (a literal's suffix).
std::string_view identAt(std::string_view s, size_t i) {
  size_t e = i;
  while (e < s.size() && isIdent(s[e])) ++e;
  return s.substr(i, e - i);
}

}  // namespace

// Makes one pass, with i as the read position and line as its line number. Each comment or literal
// is consumed whole, so a quote inside a comment opens no literal. Two offending pieces on one
// line give that line twice.
std::vector<int> uncheckedLiteralLines(std::string_view s) {
  std::vector<int> out;
  std::vector<int> pending;  // pieces of a concatenation whose suffix is not known yet
  int line = 1;
  size_t i = 0;
  const size_t n = s.size();
  // Moving i through here keeps line right across tokens that span lines. A target past the end is
  // clamped, which the two-character escape steps below rely on.
  auto advance = [&](size_t to) {
    for (; i < to && i < n; ++i)
      if (s[i] == '\n') ++line;
  };
  while (i < n) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      size_t e = s.find('\n', i);
      advance(e == std::string_view::npos ? n : e);
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t e = s.find("*/", i + 2);
      advance(e == std::string_view::npos ? n : e + 2);
    } else if (c == '\'') {
      const std::string_view before = identBefore(s, i);
      if (!before.empty() && before[0] >= '0' && before[0] <= '9') {  // digit separator: 1'000
        ++i;
        continue;
      }
      // An escape is stepped over as a pair, so the quote in '\'' does not end the literal early.
      size_t j = i + 1;
      while (j < n && s[j] != '\'' && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      advance(j + 1);
    } else if (c == '"') {
      const std::string_view prefix = identBefore(s, i);
      // A plain R is raw yet still narrow, so it stands here but not in the list below.
      const bool raw = prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" ||
                       prefix == "LR";
      const bool narrow = !(prefix == "u8" || prefix == "u" || prefix == "U" || prefix == "L" ||
                            prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR");
      const int startLine = line;
      size_t bodyBegin = i + 1, bodyEnd, after;
      if (raw) {
        const size_t open = s.find('(', bodyBegin);
        if (open == std::string_view::npos) break;
        // The delimiter belongs to the closing mark: with the delimiter x the literal ends at )x"
        // and a bare )" stays in the body.
        const std::string close = ")" + std::string(s.substr(bodyBegin, open - bodyBegin)) + "\"";
        const size_t e = s.find(close, open + 1);
        bodyBegin = open + 1;
        bodyEnd = e == std::string_view::npos ? n : e;
        after = e == std::string_view::npos ? n : e + close.size();
      } else {
        size_t j = bodyBegin;
        while (j < n && s[j] != '"' && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
        bodyEnd = j < n ? j : n;
        // An unterminated literal ends on its newline, which is left for the main loop to count.
        after = j < n && s[j] == '"' ? j + 1 : bodyEnd;
      }
      bool high = false;
      // Where char is signed, a byte such as 0xD0 is negative and would fail the comparison
      // without the cast.
      for (size_t k = bodyBegin; k < bodyEnd && k < n; ++k)
        if (static_cast<unsigned char>(s[k]) >= 0x80) high = true;
      // Adjacent literals are one literal whose suffix is the last piece's: a piece without a
      // suffix that another literal follows waits for the decision of the group's last piece.
      const std::string_view suffix = identAt(s, after);
      // This only looks ahead: i and line stay put, and the next piece is lexed on a later turn.
      size_t next = after + suffix.size();
      while (next < n && (s[next] == ' ' || s[next] == '\t' || s[next] == '\n' || s[next] == '\r'))
        ++next;
      size_t q = next;
      while (q < n && isIdent(s[q])) ++q;
      const std::string_view nextPrefix = s.substr(next, q - next);
      const bool continued = suffix.empty() && q < n && s[q] == '"' &&
                             (nextPrefix.empty() || nextPrefix == "R" || nextPrefix == "u8" ||
                              nextPrefix == "u8R");
      if (narrow && high) pending.push_back(startLine);
      if (!continued) {
        if (suffix != "_cp" && suffix != "_utf8") out.insert(out.end(), pending.begin(), pending.end());
        pending.clear();
      }
      advance(after);
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace repo_scan
