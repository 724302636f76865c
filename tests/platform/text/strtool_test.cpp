// Tests of the string toolkit: tokens, occurrences, position replace, xBase text functions,
// the program's comparisons and DOS wildcards.
#include <gtest/gtest.h>

#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"

using namespace plat;
using Strings = std::vector<std::string>;

// One expected list checks three functions: tokens must return it, numToken its length, and token
// each entry by number. In ",,a,,b," the leading, doubled and trailing commas produce no empty
// tokens, so the list is "a", "b" and the count is 2. An empty separator set makes the entire text
// one token.
TEST(StrTool, TokensTreatARunOfSeparatorsAsOne) {
  struct Case {
    std::string s;
    std::string_view seps;
    Strings want;
  };
  const Case cases[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      {",,a,,b,", ",", {"a", "b"}},
      {"  one  two ", " ", {"one", "two"}},
      {"", ",", {}},
      {",,,", ",", {}},
      {"abc", "", {"abc"}},
      {std::string("1Помощь 0Выход ~F1~;x|y"_cp), "~;,| ",
       {std::string("1Помощь"_cp), std::string("0Выход"_cp), "F1", "x", "y"}},
      {"a.b-c(d)", kDefaultTokenSeps, {"a", "b", "c", "d"}},
      {"x\x8Dy", kDefaultTokenSeps, {"x", "y"}},  // soft line break of memo text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(tokens(c.s, c.seps), c.want);
    EXPECT_EQ(numToken(c.s, c.seps), int(c.want.size()));
    // Token numbers start at 1, so list entry i is asked for as i + 1.
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(token(c.s, c.seps, int(i) + 1), c.want[i]);
    // A number past the last token gives an empty text, just as 0 does below. Callers looping over
    // tokens can stop at numToken's count or at the first empty answer.
    EXPECT_EQ(token(c.s, c.seps, int(c.want.size()) + 1), "");
    EXPECT_EQ(token(c.s, c.seps, 0), "");
  }
  EXPECT_EQ(tokens("a b"), (Strings{"a", "b"}));
}

// Positions are 1-based and 0 means not found: "ab" stands in "abcabcab" at 1, 4 and 7, and a
// fourth occurrence gives 0. Asking for occurrence 0 or searching for an empty text finds nothing
// either.
TEST(StrTool, CountingAndLocatingOccurrences) {
  EXPECT_EQ(numAt("ab", "abcabcab"), 3);
  EXPECT_EQ(numAt("aa", "aaaa"), 2);  // non-overlapping
  EXPECT_EQ(numAt("", "abc"), 0);
  EXPECT_EQ(numAt("x", ""), 0);
  EXPECT_EQ(atNum("ab", "abcabcab", 1), 1);
  EXPECT_EQ(atNum("ab", "abcabcab", 2), 4);
  EXPECT_EQ(atNum("ab", "abcabcab", 3), 7);
  EXPECT_EQ(atNum("ab", "abcabcab", 4), 0);
  // The search goes on behind the previous match: the first "aa" takes bytes 1 and 2, so the
  // second starts at 3, not at 2.
  EXPECT_EQ(atNum("aa", "aaaa", 2), 3);
  EXPECT_EQ(atNum("ab", "abc", 0), 0);
  // The rest of the text after the chosen occurrence is returned: the second "{" is byte 7, so the
  // answer starts at byte 8 and runs to the end. A missing occurrence and one at the very end both
  // give an empty text.
  EXPECT_EQ(afterAtNum("{", "x{A=1}{B=2}", 2), "B=2}");
  EXPECT_EQ(afterAtNum("=", "A=1", 1), "1");
  EXPECT_EQ(afterAtNum("=", "A=1", 2), "");
  EXPECT_EQ(afterAtNum("1", "A=1", 1), "");
}

// Position 0 aligns the replacement with the right end; other positions are 1-based starts. "12"
// at 6 in seven zeros covers bytes 6 and 7, while "123" there loses its 3. A start behind the end,
// as 4 in "abc", changes nothing.
TEST(StrTool, PositionReplaceKeepsTheLength) {
  struct { const char* s; const char* repl; int pos; const char* want; } cases[] = {
      {"0000000", "12", 0, "0000012"},   // from the right end
      {"0000000", "12", 1, "1200000"},
      {"0000000", "12", 6, "0000012"},
      {"0000000", "123", 6, "0000012"},  // what falls past the end is dropped
      {"00", "1234", 0, "34"},           // from the right, the left part falls off
      {"abc", "X", 4, "abc"},
      {"", "X", 0, ""},
      {"abc", "", 0, "abc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(posRepl(c.s, c.repl, c.pos), c.want) << c.s << " " << c.repl << " " << c.pos;
  EXPECT_EQ(posRepl("0000000", "12"), "0000012");
}

TEST(StrTool, XbaseTextFunctions) {
  // at gives the first occurrence and rat the last, here 2 and 4 in "abcb". Both answer 0 when
  // there is none.
  EXPECT_EQ(at("b", "abcb"), 2);
  EXPECT_EQ(rat("b", "abcb"), 4);
  EXPECT_EQ(at("z", "abc"), 0);
  EXPECT_EQ(rat("z", "abc"), 0);
  EXPECT_EQ(at("", "abc"), 0);

  // A length of -1 means up to the end. A negative start counts back from the end, so -2 in
  // "abcdef" is the "e"; -10 reaches past the front and falls back to the first byte, as start 0
  // does.
  struct { int start; int len; const char* want; } sub[] = {
      {1, -1, "abcdef"}, {2, 3, "bcd"}, {0, 2, "ab"}, {-2, -1, "ef"}, {-2, 1, "e"},
      {-10, 2, "ab"},    {7, 1, ""},    {6, 5, "f"},  {3, 0, ""},
  };
  for (const auto& c : sub) EXPECT_EQ(substr("abcdef", c.start, c.len), c.want) << c.start << "," << c.len;
  EXPECT_EQ(substr("abcdef", 3), "cdef");

  EXPECT_EQ(left("abc", 2), "ab");
  EXPECT_EQ(left("abc", 5), "abc");
  EXPECT_EQ(left("abc", -1), "");
  EXPECT_EQ(right("abc", 2), "bc");
  EXPECT_EQ(right("abc", 5), "abc");
  EXPECT_EQ(right("abc", 0), "");

  // A text longer than the width loses its right end in padr, padl and padc alike, so even padl
  // turns "abcdef" into "abcd".
  EXPECT_EQ(padr("ab", 4), "ab  ");
  EXPECT_EQ(padr("abcdef", 4), "abcd");
  EXPECT_EQ(padl("ab", 4), "  ab");
  EXPECT_EQ(padl("7", 3, '0'), "007");
  EXPECT_EQ(padl("abcdef", 4), "abcd");
  // Three blanks are shared out here: one goes left and the odd one right.
  EXPECT_EQ(padc("ab", 5), " ab  ");
  EXPECT_EQ(padc("ab", 6, '-'), "--ab--");
  EXPECT_EQ(padc("abcdef", 4), "abcd");
  EXPECT_EQ(padr("ab", 0), "");
  EXPECT_EQ(padl("ab", -3), "");

  EXPECT_EQ(rtrim("  a b  "), "  a b");
  // Every length of text and of padding, with a blank-like byte (tab, zero, 0xA0) before it.
  for (size_t len = 0; len <= 20; ++len) {
    // Both lengths run over 0 to 20 so that the cut falls at every offset in that range, including
    // an empty body and no padding.
    for (size_t pad = 0; pad <= 20; ++pad) {
      for (char last : {'x', '\t', '\0', '\xa0'}) {
        std::string body(len, 'a');
        // An empty body has no last byte, and back() on an empty string is undefined.
        if (len > 0) body.back() = last;
        EXPECT_EQ(rtrim(body + std::string(pad, ' ')), body) << len << " " << pad << " " << int(last);
      }
    }
  }
  EXPECT_EQ(rtrim(std::string(250, ' ')), "");
  EXPECT_EQ(ltrim("  a b  "), "a b  ");
  EXPECT_EQ(alltrim("  a b  "), "a b");
  EXPECT_EQ(alltrim("    "), "");
  EXPECT_EQ(replicate("ab", 3), "ababab");
  EXPECT_EQ(replicate("ab", 0), "");
  EXPECT_EQ(replicate("─"_cp, 3), std::string("───"_cp));
  EXPECT_EQ(space(3), "   ");
  EXPECT_EQ(space(-1), "");

  // Replacement runs left to right and leaves its own output alone: "aaa" becomes "b" for the
  // first two bytes and keeps the third. An empty search text leaves the input unchanged.
  EXPECT_EQ(strtran("a.b.c", ".", "->"), "a->b->c");
  EXPECT_EQ(strtran("aaa", "aa", "b"), "ba");
  EXPECT_EQ(strtran("abc", "", "x"), "abc");
  EXPECT_EQ(strtran("abc", "b", ""), "ac");
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \t\r\n"));
  EXPECT_FALSE(isBlank(" x "));
}

// The bar separates in both modes; the semicolon does so when the second argument is true. In that
// mode the empty parts of "||A||B|" vanish.
TEST(StrTool, MessagePartsAtBars) {
  EXPECT_EQ(splitParts("A|B"), (Strings{"A", "B"}));
  EXPECT_EQ(splitParts("A;B"), (Strings{"A;B"}));
  EXPECT_EQ(splitParts("A;B|C", true), (Strings{"A", "B", "C"}));
  EXPECT_EQ(splitParts("||A||B|", true), (Strings{"A", "B"}));
  EXPECT_EQ(splitParts(" |line"), (Strings{" ", "line"}));  // a blank first part: no title
  EXPECT_EQ(splitParts("~Да|~Нет"_cp), (Strings{std::string("~Да"_cp), std::string("~Нет"_cp)}));
}

// textEq depends on the order of its arguments: it compares up to the length of the second, so
// "ABC  " equals "ABC" but not the reverse. textExact wants the same length too. textCompare is
// separate from textEq: "ABC" against "" gives 1 although textEq calls them equal.
TEST(StrTool, ProgramComparisons) {
  struct { const char* a; const char* b; bool eq; bool exact; int cmp; } cases[] = {
      {"ABC  ", "ABC", true, false, 1},
      {"ABC", "ABC  ", false, false, -1},
      {"ABC", "ABC", true, true, 0},
      {"ABC", "", true, false, 1},
      {"", "", true, true, 0},
      {"", "A", false, false, -1},
      {"ABD", "ABC", false, false, 1},
      {"AB", "ABC", false, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
    EXPECT_EQ(textEq(c.a, c.b), c.eq);
    EXPECT_EQ(textExact(c.a, c.b), c.exact);
    EXPECT_EQ(textCompare(c.a, c.b), c.cmp);
  }
  // Bytes compare unsigned: Cyrillic (0x80 and up) sorts after Latin.
  EXPECT_EQ(textCompare("Я"_cp, "Z"), 1);
  EXPECT_EQ(textCompare("А"_cp, "Я"_cp), -1);
}

TEST(StrTool, DosWildcards) {
  struct { const char* pattern; const char* name; bool want; } cases[] = {
      {"*.dbf", "VED2024.DBF", true},
      {"*.dbf", "VED2024.NTX", false},
      {"ved????.dbf", "VED2024.DBF", true},
      {"ved????.dbf", "VED204.DBF", false},
      {"ved????.dbf", "VED20245.DBF", false},
      {"*.*", "README", true},
      {"*.*", "a.b", true},
      {"ved.*", "VED", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*M7????T7*.XML", "HM70123T7_24011.XML", true},
      {"*M7????T7*.XML", "HM7012T7_24011.XML", false},
      {"*M7????T7*.XML", "hm70123t7_24011.xmlx", false},
      {"*M7????T7*.XML", "hm70123t7_24011.xml", true},
  };
  for (const auto& c : cases) EXPECT_EQ(wildMatch(c.pattern, c.name), c.want) << c.pattern << " " << c.name;
  // Case folding covers Cyrillic as well, including the letter ё.
  EXPECT_TRUE(wildMatch("*.дбф"_cp, "ФАЙЛ.ДБФ"_cp));
  EXPECT_TRUE(wildMatch("ё?"_cp, "ЁЖ"_cp));
}
