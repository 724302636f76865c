// Tests of the CP866 tables, the _cp literal and case mapping.
#include <gtest/gtest.h>

#include "platform/text/literal.hpp"

using namespace plat::text;

// Checks that _cp literals hold CP866 bytes, that case mapping covers Russian letters including ё,
// that conversion to UTF-8 and back loses nothing, and that Latin keys map to Russian letters.
TEST(Cp866, LiteralGivesCp866Bytes) {
  std::string_view s = "Сообщение"_cp;
  const unsigned char want[] = {0x91, 0xAE, 0xAE, 0xA1, 0xE9, 0xA5, 0xAD, 0xA8, 0xA5};
  ASSERT_EQ(s.size(), sizeof want);
  for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ((unsigned char)s[i], want[i]) << i;
  EXPECT_EQ("╔═╗║►"_cp, std::string_view("\xC9\xCD\xBB\xBA\x10"));
}

TEST(Cp866, UpperAndLower) {
  EXPECT_EQ(upper("ёлка"_cp), std::string("ЁЛКА"_cp));
  EXPECT_EQ(lower("ЁЛКА Abc"_cp), std::string("ёлка abc"_cp));
  EXPECT_EQ(upper("абвгдежзийклмнопрстуфхцчшщъыьэюя"_cp),
            std::string("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"_cp));
}

TEST(Cp866, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  EXPECT_EQ(fromUtf8(toUtf8(all)), all);
  // With the flag set, control bytes such as 0x10 become visible signs (►) instead of control
  // characters; both forms must lead back to the same bytes.
  EXPECT_EQ(fromUtf8(toUtf8(all, true)), all);
  EXPECT_EQ(toUtf8("\x10\x11\x18\x19\x1E\x1F", true),
            reinterpret_cast<const char*>(u8"►◄↑↓▲▼"));
}

TEST(Cp866, LatinKeyIsTheRussianLetterOnTheSameKey) {
  EXPECT_EQ(latToRus('L'), (unsigned char)"Д"_cp[0]);
  EXPECT_EQ(latToRus('l'), (unsigned char)"д"_cp[0]);
  EXPECT_EQ(latToRus('1'), '1');
  EXPECT_EQ(kKeyLat.size(), 47u);
  EXPECT_EQ(kKeyRus.size(), 47u);
}
