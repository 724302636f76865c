// Tests of the input field: pictures, buffer editing, numbers, dates and the hidden field.
#include <gtest/gtest.h>

#include "framework/form.hpp"
#include "framework/getfield.hpp"
#include "platform/console/headless.hpp"
#include "platform/text/literal.hpp"

namespace fw::testing {
namespace {

namespace con = plat::con;

// Each test gets its own headless console, with readSettings() reset before and after it. Those
// settings are shared by all fields, so insert mode switched on in one test would otherwise reach
// the next. The scope member takes the console by name and must stay declared after it: it is then
// built later and destroyed first.
class Field : public ::testing::Test {
 protected:
  con::HeadlessConsole console;
  con::ConsoleScope scope{console};
  void SetUp() override { readSettings() = ReadSettings{}; }
  void TearDown() override { readSettings() = ReadSettings{}; }

  // Types the keys into a focused field over `v`, one by one through `act`.
  static std::string typed(plat::Value& v, const std::string& picture, const std::string& keys) {
    // No assign() follows the typing, so the result is the edit buffer with its padding and
    // literals.
    GetField f(0, 0, GetSet::of(v), picture);
    f.setFocus();
    // The cast keeps code page letters above 127 positive where char is signed.
    for (char c : keys) f.typeChar(static_cast<unsigned char>(c));
    return f.buffer();
  }
};

TEST_F(Field, NumbersFromTyping) {
  struct Case {
    std::string name;
    plat::Value start;
    std::string picture;
    std::string keys;
    double value;
  };
  // In "12.5" the point skips the unused third integer place of "999.99", so 5 lands in the tenths
  // and the result is 12.5. In "-.5" and "-0.75" the minus comes while the number is still zero,
  // so the sign has to survive until a nonzero decimal follows.
  const std::vector<Case> cases = {
      {"two digits into 99", plat::Value(0), "99", "12", 12},
      {"one digit reads as its value", plat::Value(7), "99", "1", 1},
      {"the first digit clears the old value", plat::Value(45), "999", "3", 3},
      {"a decimal point jumps to the decimals", plat::Value(0), "999.99", "12.5", 12.5},
      {"a comma is a decimal point too", plat::Value(0), "999.99", "3,25", 3.25},
      {"a lone minus stays a sign", plat::Value(0), "999.99", "-.5", -0.5},
      {"minus zero stays a sign", plat::Value(0), "999.99", "-0.75", -0.75},
      {"width and decimals of the value without a picture",
       plat::Value::num(1.5, 6, 2), "", "42.1", 42.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases are const, and assign() needs a value it can write to.
    plat::Value v = c.start;
    GetField f(0, 0, GetSet::of(v), c.picture);
    f.setFocus();
    for (char k : c.keys) f.typeChar(static_cast<unsigned char>(k));
    f.assign();
    // A failed ASSERT leaves the whole test, so number() is not called on another type and the
    // remaining cases do not run.
    ASSERT_TRUE(v.isNumber());
    EXPECT_DOUBLE_EQ(v.number(), c.value);
  }
}

// typeOut() turns true only once the last place is filled: false after "1", true after "12".
TEST_F(Field, TypedFullStopsTyping) {
  plat::Value v(0);
  GetField f(0, 0, GetSet::of(v), "99");
  f.setFocus();
  f.typeChar('1');
  EXPECT_FALSE(f.typeOut());
  f.typeChar('2');
  EXPECT_TRUE(f.typeOut());
  f.typeChar('3');  // past the end: nothing changes
  EXPECT_EQ(f.buffer(), "12");
  f.left();  // the cursor stayed on the last digit; Left goes to the first
  f.typeChar('5');
  EXPECT_EQ(f.buffer(), "52");
}

// The steps build on one another, so their order matters. The buffer keeps its six places
// throughout: what insertion pushes out is lost, and deletion pads with blanks on the right.
TEST_F(Field, TextEditing) {
  plat::Value v(std::string("abcdef"));
  GetField f(0, 0, GetSet::of(v));
  f.setFocus();
  readSettings().insert = true;
  f.typeChar('X');  // insert pushes the last character off
  EXPECT_EQ(f.buffer(), "Xabcde");
  readSettings().insert = false;
  f.typeChar('Y');
  EXPECT_EQ(f.buffer(), "XYbcde");
  // After X and Y the cursor stands on "b", which del() removes; backSpace() then takes the "Y"
  // before it.
  f.del();
  EXPECT_EQ(f.buffer(), "XYcde ");
  f.backSpace();
  EXPECT_EQ(f.buffer(), "Xcde  ");
  // end() goes by the text and not by the field width: "Xcde  " has four characters before its
  // padding.
  f.end();
  EXPECT_EQ(f.pos(), 4);
  f.home();
  f.delEnd();
  EXPECT_EQ(f.buffer(), "      ");
  EXPECT_TRUE(f.changed());
  // One undo() takes back the whole series of edits, not just delEnd().
  f.undo();
  EXPECT_EQ(f.buffer(), "abcdef");
  EXPECT_FALSE(f.changed());
}

TEST_F(Field, WordDeletions) {
  plat::Value v(std::string("one two three"));
  GetField f(0, 0, GetSet::of(v));
  f.setFocus();
  // The blank after "one" goes with the word, and the buffer is padded back to 13 places.
  f.delWordRight();
  EXPECT_EQ(f.buffer(), "two three    ");
  f.end();
  f.delWordLeft();
  EXPECT_EQ(f.buffer(), "two          ");
  EXPECT_EQ(f.pos(), 4);
}

TEST_F(Field, Pictures) {
  struct Case {
    std::string name;
    plat::Value start;
    std::string picture;
    std::string keys;
    std::string buffer;
  };
  // A refused key leaves the cursor in place: with "1a2" the 2 lands right after the 1. The
  // "99-99" case starts from an empty string, so its five places come from the picture.
  const std::vector<Case> cases = {
      {"@! upper-cases typed letters", plat::Value(std::string("    ")), "@!", "ab", "AB  "},
      {"@! upper-cases Cyrillic", plat::Value(std::string("   ")), "@!", std::string("жё"_cp),
       std::string("ЖЁ "_cp)},
      {"9 takes digits only in a text", plat::Value(std::string("    ")), "9999", "1a2", "12  "},
      {"@K clears on the first key", plat::Value(std::string("old ")), "@K", "n", "n   "},
      {"A takes letters only", plat::Value(std::string("   ")), "AAA", "a1b", "ab "},
      {"literals are skipped", plat::Value(std::string("")), "99-99", "1234", "12-34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::Value v = c.start;
    EXPECT_EQ(typed(v, c.picture, c.keys), c.buffer);
  }
}

TEST_F(Field, Dates) {
  plat::Value v{plat::Date{}};
  GetField f(0, 0, GetSet::of(v));
  f.setFocus();
  EXPECT_EQ(f.buffer(), "  .  .    ");
  EXPECT_FALSE(f.badDate());  // a blank date is fine
  // Only digits are typed; the cursor steps over the dots. The buffer accepts the impossible 31
  // February, and badDate() is what reports it.
  for (char c : std::string("31022024")) f.typeChar(static_cast<unsigned char>(c));
  EXPECT_EQ(f.buffer(), "31.02.2024");
  EXPECT_TRUE(f.badDate());
  f.home();
  // Overwriting the two day digits is enough, as month and year stay: 28.02.2024.
  f.typeChar('2');
  f.typeChar('8');
  EXPECT_FALSE(f.badDate());
  f.assign();
  EXPECT_EQ(v.date(), plat::Date::fromYmd(2024, 2, 28));
}

// The hidden field shows blanks for what was typed, with and without the focus.
TEST_F(Field, HiddenShowsNoCharacters) {
  plat::Value v(std::string("        "));
  GetField f(3, 4, GetSet::of(v));
  f.hidden = true;
  // Keys are queued before READMODAL, which reads them from the console. Quoted text is typed,
  // bare words name keys.
  console.feedScript("\"secret\" Enter");
  READMODAL(f);
  EXPECT_EQ(v.text(), "secret  ");
  // Twelve cells cover the eight of the field and four to its right.
  for (int c = 0; c < 12; ++c) EXPECT_EQ(console.screen().at(3, 4 + c).ch, ' ') << c;
  EXPECT_EQ(console.screenText().find("secret"), std::string::npos);
}

// The standard reader: Enter on the last field leaves, Up on the first stays.
TEST_F(Field, StandardReaderEnds) {
  plat::Value a(std::string("aa")), b(std::string("bb"));
  GetList list;
  list.fields.push_back(std::make_shared<GetField>(0, 0, GetSet::of(a)));
  list.fields.push_back(std::make_shared<GetField>(1, 0, GetSet::of(b)));
  console.feedScript("Up \"x\" Enter \"y\" Enter");
  EXPECT_TRUE(READMODAL(list));
  EXPECT_EQ(a.text(), "xa");
  EXPECT_EQ(b.text(), "yb");
  // An empty script shows that the reader took the last Enter too and did not leave early.
  EXPECT_TRUE(console.scriptEmpty());
}

// Esc drops the edit even when every place was overwritten, and READMODAL returns false, where
// leaving by Enter gave true.
TEST_F(Field, StandardReaderEscUndoes) {
  plat::Value a(std::string("aa"));
  GetField f(0, 0, GetSet::of(a));
  console.feedScript("\"zz\" Esc");
  EXPECT_FALSE(READMODAL(f));
  EXPECT_EQ(a.text(), "aa");
}

}  // namespace
}  // namespace fw::testing
