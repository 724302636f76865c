// platform/text/cp866.cpp: conversions between CP866 and UTF-8, case mapping, keyboard layouts.
#include "platform/text/cp866.hpp"

#include "platform/text/literal.hpp"

namespace plat::text {

namespace {

// Picks the shortest UTF-8 form by size and cuts the code point into 6-bit groups from the top:
// 0x0410 becomes D0 90 and 0x2591 becomes E2 96 91.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Reverse table for code points 0x80-0x25FF, built once.
struct Reverse {
  unsigned char map[0x2700]{};
  bool has[0x2700]{};
  Reverse() {
    for (int i = 1; i < 256; ++i) {
      char32_t cp = kCp866Glyph[i];
      // ASCII stays out because fromUtf8 copies it before any lookup. The upper bound must exceed
      // the highest glyph in the table, 0x266B.
      if (cp >= 0x80 && cp < 0x2700) {
        map[cp] = static_cast<unsigned char>(i);
        has[cp] = true;
      }
    }
  }
};

// The local static is built on the first call, so even a conversion made while other files
// initialise finds it filled.
const Reverse& reverse() {
  static const Reverse r;
  return r;
}

}  // namespace

std::string toUtf8(std::string_view cp866, bool glyphs) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (unsigned char b : cp866) {
    // Without glyphs, 0x7F and the control codes pass through as they are; with glyphs they take
    // the table path, so 0x1B comes out as an arrow.
    if (b < 0x80 && (!glyphs || (b >= 0x20 && b < 0x7F))) out += char(b);
    else appendUtf8(out, kCp866Glyph[b]);
  }
  return out;
}

std::string fromUtf8(std::string_view s, char replacement) {
  std::string out;
  out.reserve(s.size());
  const Reverse& r = reverse();
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int extra;
    if (b < 0x80) { out += char(b); ++i; continue; }
    if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; }
    else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; extra = 3; }
    else { if (replacement) out += replacement; ++i; continue; }
    bool ok = true;
    for (int k = 1; ok && k <= extra; ++k) {
      if (i + k >= s.size()) { ok = false; break; }
      unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) { if (replacement) out += replacement; ++i; continue; }
    i += extra + 1;
    // The range test must come first, since it guards the array index. Overlong forms such as C1
    // 81 decode below 0x80, where no entry is set, and count as unmapped.
    if (cp < 0x2700 && r.has[cp]) out += char(r.map[cp]);
    else if (replacement) out += replacement;
  }
  return out;
}

unsigned char upperChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xA0 && c <= 0xAF) return c - 0x20;   // а-п
  // The small letters lie in two blocks with the box-drawing codes between them, hence a second
  // offset: 0xE0 - 0x50 = 0x90.
  if (c >= 0xE0 && c <= 0xEF) return c - 0x50;   // р-я
  if (c >= 0xF0 && c <= 0xF7 && (c & 1)) return c - 1;  // ё є ї ў
  return c;
}

unsigned char lowerChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0x80 && c <= 0x8F) return c + 0x20;
  if (c >= 0x90 && c <= 0x9F) return c + 0x50;
  if (c >= 0xF0 && c <= 0xF7 && !(c & 1)) return c + 1;
  return c;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (auto& ch : r) ch = char(upperChar(static_cast<unsigned char>(ch)));
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (auto& ch : r) ch = char(lowerChar(static_cast<unsigned char>(ch)));
  return r;
}

// These ranges must stay in step with those in upperChar and lowerChar.
bool isUpper(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0x80 && c <= 0x9F) || (c >= 0xF0 && c <= 0xF7 && !(c & 1));
}
bool isLower(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 0xA0 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF) ||
         (c >= 0xF0 && c <= 0xF7 && (c & 1));
}
bool isAlpha(unsigned char c) { return isUpper(c) || isLower(c); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

const std::string_view kKeyLat = "`1234567890-=\\QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,./";
// One byte per key keeps both strings aligned, so an index found in kKeyLat is valid here.
const std::string_view kKeyRus = "`1234567890-=\\ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ/"_cp;

unsigned char latToRus(unsigned char c) {
  unsigned char u = upperChar(c);
  bool wasLower = u != c;
  size_t p = kKeyLat.find(char(u));
  if (p == std::string_view::npos) return c;
  unsigned char r = static_cast<unsigned char>(kKeyRus[p]);
  // For 'q', 'Q' is found at index 14, which holds 0x89, lowered to 0xA9. '[' has no case, so it
  // gives a capital letter.
  return wasLower ? lowerChar(r) : r;
}

std::string latToRus(std::string_view s) {
  std::string r(s);
  for (auto& ch : r) ch = char(latToRus(static_cast<unsigned char>(ch)));
  return r;
}

int collate(std::string_view a, std::string_view b) {
  int c = a.compare(b);  // std::char_traits<char>::compare is memcmp: unsigned byte order
  // A prefix sorts first, and trailing blanks count: "AB" is less than "AB ".
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace plat::text
