// platform/console/colour.hpp: colour texts ("+W/B", "*N/W", "GR+/B", "N/N") as attribute bytes.
//
// An attribute byte is background << 4 | foreground, each 0-15 in the DOS numbering: N 0 black,
// B 1 blue, G 2 green, BG 3 cyan, R 4 red, RB 5 magenta, GR 6 brown, W 7 white; +8 is the bright
// form. A colour text is "foreground/background"; "+" anywhere in it makes the foreground bright
// and "*" anywhere the background bright (blinking is off, so the blink bit shows as a bright
// background). The letter pairs may be written either way round (GB = BG, BR = RB, RG = GR) and in
// either case. An empty half is N; an empty (or all-blank) text is the default W/N (0x07). Blanks
// and characters that are no colour letter are ignored.
//
// A colour setting joins several texts with ",": standard, enhanced, border, background,
// unselected. `parseColorList` gives one attribute per position; an empty position gives the
// default of that position (W/N for the standard and the others, N/W for the enhanced one).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::con {

inline constexpr uint8_t kDefaultAttr = 0x07;   // W/N
inline constexpr uint8_t kEnhancedAttr = 0x70;  // N/W
inline constexpr uint8_t kShadowAttr = 0x08;    // dark grey on black

// One colour text to its attribute byte.
uint8_t parseColor(std::string_view text);
// Every position of a comma-separated colour setting.
std::vector<uint8_t> parseColorList(std::string_view spec);
// Position `index` (0 = standard, 1 = enhanced ...) of a colour setting; a missing or empty
// position gives its default.
uint8_t colorAt(std::string_view spec, int index);
// Colour text of an attribute ("+W/B" for 0x1F, "*N/W" for 0xF0, "*+W/N" for 0x8F).
std::string colorText(uint8_t attr);

}  // namespace plat::con
