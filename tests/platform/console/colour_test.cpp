// Tests of the colour-text parser.
#include <gtest/gtest.h>

#include "platform/console/colour.hpp"

namespace plat::con {
namespace {

// Checks that a colour text becomes one attribute byte, background in the high four bits and
// foreground in the low four, alone or by list position, and that the text made from a byte parses
// back to it.
TEST(ConsoleColour, TextsToAttributes) {
  struct Case {
    const char* text;
    int attr;
  } cases[] = {
      {"W/N", 0x07},  {"+W/B", 0x1F},  {"*N/W", 0xF0},  {"*+W/N", 0x8F}, {"N/N", 0x00},
      {"GR+/B", 0x1E}, {"+GR/B", 0x1E}, {"BG/B", 0x13},  {"GB/B", 0x13},  {"RB/RB", 0x55},
      {"BR/W", 0x75}, {"RG/N", 0x06},  {"r/bg", 0x34},  {"+W/BG", 0x3F}, {"*R/W", 0xF4},
      {"W", 0x07},    {"", 0x07},      {"  ", 0x07},    {" B / W ", 0x71}, {"*+B/B", 0x99},
      {"N/W*", 0xF0}, {"/W", 0x70},    {"W/", 0x07},
  };
  // The letters combine as B=1, G=2, R=4 and W=7; + adds 0x08 and * adds 0x80, before or after the
  // letters: *+W/N is 0x80 + 0x0F = 0x8F.
  for (const Case& c : cases) EXPECT_EQ(parseColor(c.text), c.attr) << c.text;
}

TEST(ConsoleColour, ListsGiveOneAttributePerPosition) {
  EXPECT_EQ(parseColorList("+W/N,*N/W"), (std::vector<uint8_t>{0x0F, 0xF0}));
  // An empty position gets its default: W/N, except N/W for the enhanced one.
  EXPECT_EQ(parseColorList(",,B/W"), (std::vector<uint8_t>{0x07, 0x70, 0x71}));
  EXPECT_EQ(parseColorList("W/B,"), (std::vector<uint8_t>{0x17, 0x70}));
  EXPECT_EQ(colorAt("W/B,GR+/N", 1), 0x0E);
  EXPECT_EQ(colorAt("W/B", 1), 0x70);
  EXPECT_EQ(colorAt("W/B", 4), 0x07);
}

TEST(ConsoleColour, TextOfEveryAttributeParsesBack) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int a = 0; a < 256; ++a) EXPECT_EQ(parseColor(colorText(uint8_t(a))), a) << colorText(uint8_t(a));
  EXPECT_EQ(colorText(0x1F), "+W/B");
  EXPECT_EQ(colorText(0xF0), "*N/W");
  EXPECT_EQ(colorText(0x8F), "*+W/N");
}

}  // namespace
}  // namespace plat::con
