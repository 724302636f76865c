// Tests of key positions, Alt codes and key names.
#include <gtest/gtest.h>

#include "platform/console/keys.hpp"
#include "platform/text/literal.hpp"

namespace plat::con {
namespace {

// Checks the mappings between characters, key positions, key codes and key names. An Alt code is
// 256 plus a low byte that belongs to the key's position, so Latin and Cyrillic letters on one key
// share a code. Function keys follow a numbering of their own, and names are parsed to codes and
// written back from them.
TEST(ConsoleKeys, AltCodesByKeyPosition) {
  struct Case {
    unsigned char ch;
    int code;
  } cases[] = {
      {'Q', 272}, {'q', 272}, {'x', 301}, {'X', 301}, {'1', 376}, {'=', 387}, {'`', 297},
      {'\\', 299}, {'L', 294}, {'A', 286}, {'/', 309}, {'\'', 296}, {']', 283},
      {static_cast<unsigned char>("ч"_cp[0]), 301}, {static_cast<unsigned char>("Ч"_cp[0]), 301},
      {static_cast<unsigned char>("й"_cp[0]), 272}, {static_cast<unsigned char>("Ж"_cp[0]), 295},
      {static_cast<unsigned char>("ю"_cp[0]), 308}, {static_cast<unsigned char>("Ъ"_cp[0]), 283},
      {'~', 0}, {static_cast<unsigned char>("Ё"_cp[0]), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(altCodeOfChar(c.ch), c.code) << int(c.ch);
  EXPECT_EQ(altCodeOf(0), 297);
  EXPECT_EQ(altCodeOf(46), 309);
  EXPECT_EQ(altPosition(301), 38);
  // 556 has the low byte 44, the same as the valid code 300, so the range must be checked before
  // the low byte is looked up.
  EXPECT_EQ(altPosition(300 + 256), -1);
  EXPECT_EQ(altPosition(256), -1);  // 0x00 is no key's low byte
  EXPECT_TRUE(isAlt(K_ALT_X));
  EXPECT_FALSE(isAlt(255));
  EXPECT_FALSE(isAlt(512));
}

TEST(ConsoleKeys, FunctionKeyNumbering) {
  EXPECT_EQ(fKey(1), K_F1);
  // F1 stands apart as 28; F2 to F10 are 1 - n, and F11 and F12 continue from -40.
  EXPECT_EQ(fKey(2), -1);
  EXPECT_EQ(fKey(10), -9);
  EXPECT_EQ(fKey(11), -40);
  EXPECT_EQ(fKey(12), -41);
  EXPECT_EQ(shiftFKey(1), -10);
  EXPECT_EQ(shiftFKey(10), -19);
  EXPECT_EQ(ctrlFKey(8), K_CTRL_F8);
  EXPECT_EQ(altFKey(2), K_ALT_F2);
  EXPECT_EQ(altFKey(3), K_ALT_F3);
  EXPECT_EQ(altFKey(11), K_ALT_F11);
}

TEST(ConsoleKeys, NamesRoundTrip) {
  struct Case {
    const char* name;
    int code;
  } cases[] = {
      {"F2", -1},           {"F1", 28},           {"F12", -41},        {"Shift+F1", -10},
      {"Ctrl+F8", -27},     {"Alt+F2", -31},      {"Alt+F12", -47},    {"Alt+X", 301},
      {"Enter", 13},        {"Esc", 27},          {"Ctrl+PgDn", 30},   {"Shift+Tab", 271},
      {"Ctrl+Right", 2},    {"Ctrl+Down", 401},   {"BS", 8},           {"Ctrl+BS", 127},
      {"Del", 7},           {"Space", 32},        {"a", 'a'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyFromName(c.name), c.code) << c.name;
    // Only the code has to survive the round trip; the name written back may be spelled
    // differently from the one in the table.
    EXPECT_EQ(keyFromName(keyName(c.code)), c.code) << c.name;
  }
  EXPECT_EQ(keyFromName("alt+l"), 294);
  EXPECT_EQ(keyFromName(std::string("Alt+") + "ч"_cp[0]), 301);
  // 0 is the answer for an unknown name.
  EXPECT_EQ(keyFromName("F13"), 0);
  EXPECT_EQ(keyFromName("Nonsense"), 0);
  EXPECT_EQ(keyName(-1000), "-1000");
}

}  // namespace
}  // namespace plat::con
