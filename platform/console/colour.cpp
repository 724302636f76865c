// platform/console/colour.cpp: the colour-text parser.
#include "platform/console/colour.hpp"

namespace plat::con {

namespace {

// DOS colour of one half: the letters B, G, R add their bits, W is all three, N none.
int halfColour(std::string_view s) {
  // The bits are combined with OR, so order and repeats do not matter: "GR" and "RG" both give 2 |
  // 4 = 6. The marks "+" and "*" fall to the default case and leave the colour alone.
  int c = 0;
  for (char ch : s) {
    switch (ch) {
      case 'B': case 'b': c |= 1; break;
      case 'G': case 'g': c |= 2; break;
      case 'R': case 'r': c |= 4; break;
      case 'W': case 'w': c |= 7; break;
      default: break;
    }
  }
  return c;
}

bool blank(std::string_view s) {
  for (char ch : s)
    if (ch != ' ' && ch != '\t') return false;
  return true;
}

}  // namespace

uint8_t parseColor(std::string_view text) {
  // Caught before the split: two empty halves would otherwise give 0x00, black on black.
  if (blank(text)) return kDefaultAttr;
  size_t slash = text.find('/');
  // Without a slash the whole text is the foreground and the background stays N, so "W" gives
  // 0x07.
  std::string_view fg = text.substr(0, slash);
  std::string_view bg = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
  int f = halfColour(fg), b = halfColour(bg);
  if (text.find('+') != std::string_view::npos) f |= 8;
  if (text.find('*') != std::string_view::npos) b |= 8;
  return static_cast<uint8_t>(b << 4 | f);
}

std::vector<uint8_t> parseColorList(std::string_view spec) {
  std::vector<uint8_t> out;
  size_t start = 0;
  for (;;) {
    size_t comma = spec.find(',', start);
    std::string_view part = spec.substr(start, comma == std::string_view::npos ? spec.npos : comma - start);
    // `out.size()` is still the position of this part, so 1 means the enhanced colour: "W/B,,GR"
    // gives 0x17, 0x70, 0x06. An empty setting yields one entry, 0x07.
    out.push_back(blank(part) ? (out.size() == 1 ? kEnhancedAttr : kDefaultAttr) : parseColor(part));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

uint8_t colorAt(std::string_view spec, int index) {
  std::vector<uint8_t> all = parseColorList(spec);
  if (index >= 0 && size_t(index) < all.size()) return all[size_t(index)];
  return index == 1 ? kEnhancedAttr : kDefaultAttr;
}

std::string colorText(uint8_t attr) {
  static const char* const names[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};
  int f = attr & 15, b = attr >> 4;
  std::string s;
  // `parseColor` finds both marks anywhere in the text, so it turns this result back into the same
  // attribute.
  if (b & 8) s += '*';
  if (f & 8) s += '+';
  s += names[f & 7];
  s += '/';
  s += names[b & 7];
  return s;
}

}  // namespace plat::con
