// framework/wrap.hpp: word wrap with forced breaks and Russian syllable hyphenation.
//
// `PWRAP` breaks a text into lines of a given width for headings, report cells and text areas.
// A "|" forces a break (and is dropped). A longer stretch is broken where the letter-class
// patterns allow: after a blank or a punctuation mark (no hyphen), or between syllables by the
// consonant and vowel patterns (the caller prints "-" after such a line). A word with no break is
// cut at the width, hyphenated when the cut splits it. The result always has at least one line;
// an empty text gives one empty line.
//
// `wrapSpans` gives the same lines as spans of the source text, so that an editor can map a
// character position to its line and column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fw {

// One wrapped line; `hyphenated` asks the caller to print "-" after it.
struct WrappedLine {
  std::string text;
  bool hyphenated = false;
  friend bool operator==(const WrappedLine&, const WrappedLine&) = default;
};

// One wrapped line as a span of the source: its text is source[start, start + length).
struct WrapSpan {
  int start = 0;
  int length = 0;
  bool hyphenated = false;
};

// The letter classes used by the break patterns: the text upper-cased, vowels as "@", consonants
// as "#", each of ".,?!:;" as ","; other characters (digits, blanks, the soft sign) unchanged.
std::string hyphenClasses(std::string_view text);

// The text broken into lines of at most `width` characters (a hyphenated line leaves room for
// its "-" when a pattern breaks it; a cut word takes the whole width). A width below 1 counts as 1.
std::vector<WrappedLine> PWRAP(std::string_view text, int width);
std::vector<WrapSpan> wrapSpans(std::string_view text, int width);

}  // namespace fw
