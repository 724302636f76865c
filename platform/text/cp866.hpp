// platform/text/cp866.hpp: the CP866 code page, the one character set inside the program.
//
// Every text the program holds, compares, writes into a table or sends to a printer is a string of
// CP866 bytes. UTF-8 appears only at the edges (terminal, host file names, argv, UTF-8 sources of the
// installation) and is converted there with the functions below. The table is constexpr so that the
// "_cp" literal (literal.hpp) can convert source text at compile time.
//
// Codes 0x00-0x1F have two readings: as control characters (CR, LF, ESC, FF in files and printer
// streams) and as the glyphs the screens draw (► ◄ ↑ ↓ ▲ ▼ ...). `toUtf8` gives control characters
// unless `glyphs` is set; `fromUtf8` accepts both forms, so every byte survives a round trip.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::text {

// Unicode code point of each CP866 byte, codes 0x00-0x1F and 0x7F in their glyph form.
inline constexpr std::array<char32_t, 256> kCp866Glyph = [] {
  std::array<char32_t, 256> t{};
  constexpr char32_t low[32] = {
      0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
      0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
      0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  for (int i = 0; i < 32; ++i) t[i] = low[i];
  for (int i = 32; i < 127; ++i) t[i] = char32_t(i);
  t[127] = 0x2302;
  for (int i = 0; i < 48; ++i) t[0x80 + i] = char32_t(0x0410 + i);  // А-Я, а-п
  constexpr char32_t box[48] = {
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
      0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
      0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
  for (int i = 0; i < 48; ++i) t[0xB0 + i] = box[i];
  for (int i = 0; i < 16; ++i) t[0xE0 + i] = char32_t(0x0440 + i);  // р-я
  constexpr char32_t hi[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
                               0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};
  for (int i = 0; i < 16; ++i) t[0xF0 + i] = hi[i];
  return t;
}();

// The CP866 byte of a code point, or -1 when CP866 has none. Code points below 0x80 are themselves;
// the glyphs of 0x01-0x1F and 0x7F map back to their bytes.
constexpr int cp866FromCodePoint(char32_t cp) {
  if (cp < 0x80) return int(cp);
  for (int i = 0; i < 256; ++i)
    if (kCp866Glyph[i] == cp && i != 0) return i;
  return -1;
}

// CP866 bytes to UTF-8. With `glyphs` the codes 0x00-0x1F and 0x7F become their screen glyphs.
std::string toUtf8(std::string_view cp866, bool glyphs = false);
// UTF-8 to CP866; a character CP866 lacks becomes `replacement` (dropped when it is 0).
std::string fromUtf8(std::string_view utf8, char replacement = 0);
// Unicode code point of one CP866 byte (glyph form).
inline char32_t codePoint(unsigned char b) { return kCp866Glyph[b]; }

// Case mapping over Latin and Cyrillic (Ё/ё and the other pairs of 0xF0-0xF7 included).
unsigned char upperChar(unsigned char c);
unsigned char lowerChar(unsigned char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
bool isAlpha(unsigned char c);   // Latin or Cyrillic letter
bool isDigit(unsigned char c);
bool isUpper(unsigned char c);
bool isLower(unsigned char c);

// The two keyboard layouts by key position: the Latin key of a position and the Russian letter on
// the same key. `latToRus` maps a Latin (or already Russian) character to the Russian letter of its
// key; characters off the layout stay as they are.
extern const std::string_view kKeyLat;  // 47 key positions, Latin layout
extern const std::string_view kKeyRus;  // the same 47 positions, Russian layout (CP866)
unsigned char latToRus(unsigned char c);
std::string latToRus(std::string_view s);

// Collation of keys and comparisons: CP866 byte order (kept in one place so it can change).
int collate(std::string_view a, std::string_view b);

}  // namespace plat::text
