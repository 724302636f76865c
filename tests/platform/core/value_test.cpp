// Tests of run-time values: types and their letters, shared arrays, EMPTY() and equality.
#include <gtest/gtest.h>

#include "platform/core/error.hpp"
#include "platform/core/value.hpp"
#include "platform/text/literal.hpp"

using plat::Date;
using plat::Value;

// Builds values of each type and checks what the accessors, empty() and == make of them. Two rules
// run through the cases: a value keeps the type it was built with, with no conversion on reading
// or comparing, and an array value is a handle to shared elements, so copies see each other's
// changes.
TEST(Value, TypesAndLetters) {
  // The "abc" row guards overload choice: with only bool and std::string to pick from, C++ would
  // turn a literal into bool, giving 'L'.
  struct { Value v; Value::Type type; char letter; } cases[] = {
      {Value(), Value::Type::Nil, 'U'},
      {Value("abc"), Value::Type::Text, 'C'},
      {Value(std::string("Да"_cp)), Value::Type::Text, 'C'},
      {Value(1.5), Value::Type::Number, 'N'},
      {Value(7), Value::Type::Number, 'N'},
      {Value(7L), Value::Type::Number, 'N'},
      {Value::num(12.5, 6, 2), Value::Type::Number, 'N'},
      {Value(Date::fromYmd(2024, 1, 1)), Value::Type::Date, 'D'},
      {Value(true), Value::Type::Logical, 'L'},
      {Value::array(), Value::Type::Array, 'A'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.type(), c.type) << c.letter;
    EXPECT_EQ(c.v.typeLetter(), c.letter);
  }
}

TEST(Value, NumbersKeepWidthAndDecimals) {
  EXPECT_EQ(Value::num(12.5, 6, 2).numberInfo().width, 6);
  EXPECT_EQ(Value::num(12.5, 6, 2).numberInfo().dec, 2);
  // -1 marks a width or decimal count that was not given; a value built from an int has 0 decimals
  // instead.
  EXPECT_EQ(Value(1.5).numberInfo().width, -1);
  EXPECT_EQ(Value(1.5).numberInfo().dec, -1);
  EXPECT_EQ(Value(3).numberInfo().dec, 0);
  EXPECT_EQ(Value(3).number(), 3.0);
}

TEST(Value, AccessorsOfAnotherTypeGiveTheEmptyValue) {
  const Value t("abc");
  EXPECT_EQ(t.number(), 0.0);
  EXPECT_TRUE(t.date().empty());
  EXPECT_FALSE(t.logical());
  EXPECT_EQ(t.arrayRef(), nullptr);
  EXPECT_EQ(t.numberInfo().v, 0.0);
  EXPECT_EQ(Value(5).text(), "");
  EXPECT_EQ(Value().text(), "");
  // items() has no empty value to fall back on, so a wrong type throws here, while arrayRef()
  // gives null.
  EXPECT_THROW(t.items(), plat::Error);
  EXPECT_THROW(Value().items(), plat::Error);
}

TEST(Value, ArraysAreSharedByReference) {
  Value a = Value::array({Value(1), Value("x")});
  Value b = a;  // copies the reference
  b.items().push_back(Value(true));
  // ASSERT stops the test if the push through b did not reach a, since the next line would index
  // past the end.
  ASSERT_EQ(a.items().size(), 3u);
  EXPECT_TRUE(a.items()[2].logical());
  a.items()[0] = Value("changed");
  EXPECT_EQ(b.items()[0].text(), "changed");
  EXPECT_EQ(a, b);  // the same array
  // Passing the elements makes a new array from them; == on arrays compares identity, not
  // contents, so c differs from a.
  Value c = Value::array(a.items());  // equal elements, another array
  EXPECT_EQ(c.items().size(), 3u);
  EXPECT_FALSE(a == c);
  // An array may hold arrays; the inner one is shared too.
  Value inner = Value::array({Value(1)});
  Value outer = Value::array({inner});
  outer.items()[0].items().push_back(Value(2));
  EXPECT_EQ(inner.items().size(), 2u);
}

TEST(Value, EmptyAsXbase) {
  // Blanks, tabs and line ends alone count as empty text. An array is judged by its element count:
  // one holding a single Nil is not empty, while a null reference is.
  struct { Value v; bool empty; } cases[] = {
      {Value(), true},
      {Value(""), true},
      {Value("   "), true},
      {Value(" \t\r\n"), true},
      {Value(" x "), false},
      {Value(0), true},
      {Value(-0.0), true},
      {Value(0.001), false},
      {Value::num(0, 10, 2), true},
      {Value(Date()), true},
      {Value(Date::fromYmd(2024, 5, 1)), false},
      {Value(false), true},
      {Value(true), false},
      {Value::array(), true},
      {Value::array({Value()}), false},
      {Value(plat::ArrayRef()), true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].v.empty(), cases[i].empty) << i;
}

TEST(Value, EqualityNeedsTheSameTypeAndValue) {
  EXPECT_EQ(Value(), Value());
  EXPECT_EQ(Value("ABC"), Value(std::string("ABC")));
  EXPECT_FALSE(Value("ABC  ") == Value("ABC"));  // texts compare exactly
  EXPECT_EQ(Value(2), Value::num(2.0, 10, 2));     // numbers by value, whatever the width
  EXPECT_FALSE(Value(1) == Value(2));
  EXPECT_FALSE(Value(1) == Value("1"));
  // Both sides are empty() and would be equal in C++, but the types differ, so the values do too.
  EXPECT_FALSE(Value(0) == Value(false));
  EXPECT_FALSE(Value() == Value(""));
  EXPECT_EQ(Value(Date::fromYmd(2024, 1, 1)), Value(Date::fromYmd(2024, 1, 1)));
  EXPECT_FALSE(Value(Date::fromYmd(2024, 1, 1)) == Value(Date::fromYmd(2024, 1, 2)));
  EXPECT_EQ(Value(true), Value(true));
  EXPECT_FALSE(Value(true) == Value(false));
}
