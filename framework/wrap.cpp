// framework/wrap.cpp: PWRAP, the letter classes and the break patterns.
#include "framework/wrap.hpp"

#include <algorithm>

#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"

namespace fw {
namespace {

struct BreakPattern {
  std::string_view classes;  // in the class text
  int lookAhead;             // characters of the pattern that go to the next line
  bool hyphenated;
};

// In order: after a blank, after punctuation, then the syllable patterns, then after a soft sign.
const BreakPattern kPatterns[] = {
    {" ", 0, false},     {",", 0, false},     {"@####@", 4, true}, {"@###@", 2, true},
    {"@##@", 2, true},   {"#@#@", 2, true},   {"@#@#@", 2, true},  {"#@@#@", 2, true},
    {"#@@#", 2, true},   {"Ь"_cp, 0, true},
};

constexpr int kMaxLookAhead = 4;

}  // namespace

std::string hyphenClasses(std::string_view text) {
  static const std::string_view vowels = "УЕЫАОЭЯИЮ"_cp;
  static const std::string_view latinVowels = "EYUIOAJ";
  static const std::string_view consonants = "ЙЦКНГШЩЗХЪФВПРЛДЖЧСМТБ"_cp;
  static const std::string_view latinConsonants = "QWRTPSDFGHKLZXCVBNM";
  static const std::string_view marks = ".,?!:;";
  std::string out = plat::text::upper(text);
  for (char& ch : out) {
    if (vowels.find(ch) != std::string_view::npos || latinVowels.find(ch) != std::string_view::npos)
      ch = '@';
    else if (consonants.find(ch) != std::string_view::npos ||
             latinConsonants.find(ch) != std::string_view::npos)
      ch = '#';
    else if (marks.find(ch) != std::string_view::npos)
      ch = ',';
  }
  return out;
}

std::vector<WrapSpan> wrapSpans(std::string_view text, int width) {
  if (width < 1) width = 1;
  const size_t w = size_t(width);
  std::vector<WrapSpan> out;
  size_t pos = 0;
  while (text.size() - pos > w) {
    const std::string_view rest = text.substr(pos);
    // A forced break within the first width + 1 characters.
    const size_t bar = rest.substr(0, w + 1).find('|');
    if (bar != std::string_view::npos) {
      out.push_back({int(pos), int(bar), false});
      pos += bar + 1;
      continue;
    }
    const std::string cls = hyphenClasses(rest.substr(0, w + kMaxLookAhead));
    int best = 0;
    bool bestHyphen = false;
    for (const BreakPattern& p : kPatterns) {
      const int window = std::min(width + p.lookAhead - 1, int(cls.size()));
      if (window <= 0) continue;
      const size_t at = std::string_view(cls).substr(0, size_t(window)).rfind(p.classes);
      if (at == std::string_view::npos) continue;
      // 1-based start of the occurrence + pattern length - look-ahead - 1: the line's length.
      const int brk = int(at) + 1 + int(p.classes.size()) - p.lookAhead - 1;
      if (brk <= 0 || brk > width) continue;
      if (brk == width - 1) {
        best = brk;
        bestHyphen = p.hyphenated;
        break;
      }
      if (brk >= best) {
        best = brk;
        bestHyphen = p.hyphenated;
      }
    }
    if (best > 0) {
      out.push_back({int(pos), best, bestHyphen});
      pos += size_t(best);
      continue;
    }
    // No break: cut at the width, hyphenated when the cut splits a word.
    const bool splits = rest[w - 1] != ' ' && rest[w] != ' ';
    out.push_back({int(pos), width, splits});
    pos += w;
  }
  // The rest fits: each piece between forced breaks is a line.
  for (;;) {
    const size_t bar = text.find('|', pos);
    if (bar == std::string_view::npos) {
      out.push_back({int(pos), int(text.size() - pos), false});
      break;
    }
    out.push_back({int(pos), int(bar - pos), false});
    pos = bar + 1;
  }
  return out;
}

std::vector<WrappedLine> PWRAP(std::string_view text, int width) {
  std::vector<WrappedLine> lines;
  for (const WrapSpan& s : wrapSpans(text, width))
    lines.push_back({std::string(text.substr(size_t(s.start), size_t(s.length))), s.hyphenated});
  return lines;
}

}  // namespace fw
