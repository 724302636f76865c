// Tests of PWRAP: forced breaks, the break patterns, cut words and the line spans.
#include <gtest/gtest.h>

#include "framework/wrap.hpp"
#include "platform/text/literal.hpp"

namespace fw::testing {
namespace {

// Expected result of one wrap. The flag stands for a hyphen that is not part of the line's text,
// so a flagged line needs one more column than its text has characters.
struct WrapCase {
  std::string name;
  std::string text;
  int width;
  std::vector<WrappedLine> lines;
};

TEST(Wrap, Cases) {
  // "Наимено" has 7 characters and its hyphen fills column 8. A cut without a pattern takes the
  // full width instead, so "аааа" with its hyphen needs 5 columns at width 4. In "abcde|fghij" the
  // bar is character 6, just within width + 1.
  const std::vector<WrapCase> cases = {
      {"a forced break shorter than the width", "abc|de", 10, {{"abc", false}, {"de", false}}},
      {"a syllable break at width - 1 is taken at once", std::string("Наименование"_cp), 8,
       {{std::string("Наимено"_cp), true}, {std::string("вание"_cp), false}}},
      {"a text exactly as long as the width is one line", "abcdefgh", 8, {{"abcdefgh", false}}},
      {"a word without any pattern is cut at the width with a hyphen",
       std::string("аааааааааа"_cp), 4,
       {{std::string("аааа"_cp), true}, {std::string("аааа"_cp), true},
        {std::string("аа"_cp), false}}},
      {"a soft sign before a consonant breaks after the soft sign", std::string("пальто"_cp), 5,
       {{std::string("паль"_cp), true}, {std::string("то"_cp), false}}},
      {"a blank breaks without a hyphen, the blank ends the line", "abc def", 6,
       {{"abc ", false}, {"def", false}}},
      {"an empty text is one empty line", "", 5, {{"", false}}},
      {"every bar of the fitting rest breaks", "a|b|", 10, {{"a", false}, {"b", false}, {"", false}}},
      {"a bar within width + 1 of a long text", "abcde|fghij", 5,
       {{"abcde", false}, {"fghij", false}}},
      {"a digit run is cut without a pattern", "1234567", 3,
       {{"123", true}, {"456", true}, {"7", false}}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PWRAP(c.text, c.width), c.lines);
  }
}

// Vowels become "@", consonants "#", and "!" becomes a comma, while blanks and digits stay. The
// soft sign keeps a class of its own, which lets "паль-то" break after it. Each character gives
// exactly one class, so positions in both strings agree.
TEST(Wrap, LetterClasses) {
  EXPECT_EQ(hyphenClasses("Наименование"_cp), "#@@#@#@#@#@@");
  EXPECT_EQ(hyphenClasses("Мир, да!"_cp), "#@#, #@,");
  EXPECT_EQ(hyphenClasses("пальто 12"_cp), "#@#" + std::string("Ь"_cp) + "#@ 12");
}

// The spans give back the lines' text and cover the text in order; a dropped "|" lies between.
TEST(Wrap, SpansMatchLines) {
  const std::string text = std::string("Сведения о медицинской помощи|итого за период"_cp);
  const auto spans = wrapSpans(text, 12);
  const auto lines = PWRAP(text, 12);
  // The loop indexes both vectors with one counter, so unequal sizes must stop the test here.
  ASSERT_EQ(spans.size(), lines.size());
  int next = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(text.substr(size_t(spans[i].start), size_t(spans[i].length)), lines[i].text);
    EXPECT_EQ(spans[i].hyphenated, lines[i].hyphenated);
    EXPECT_TRUE(spans[i].start == next || (spans[i].start == next + 1 && text[size_t(next)] == '|'));
    // 13 is the width of 12 plus the one column a hyphen may add.
    EXPECT_LE(int(lines[i].text.size()) + (lines[i].hyphenated ? 1 : 0), 13);
    next = spans[i].start + spans[i].length;
  }
  // Ending at the text's size proves that no tail was lost.
  EXPECT_EQ(next, int(text.size()));
}

}  // namespace
}  // namespace fw::testing
