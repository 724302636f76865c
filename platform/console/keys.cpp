// platform/console/keys.cpp: key positions, Alt codes and key names.
#include "platform/console/keys.hpp"

#include <charconv>
#include <cstring>

#include "platform/text/cp866.hpp"

namespace plat::con {

namespace {

struct Named {
  int code;
  const char* name;
};

// Preferred name first: keyName gives the first entry of a code, keyFromName accepts all.
constexpr Named kNamed[] = {
    {K_ENTER, "Enter"},         {K_ENTER, "Return"},        {K_ESC, "Esc"},
    {K_ESC, "Escape"},          {K_BS, "BS"},               {K_BS, "Backspace"},
    {K_CTRL_BS, "Ctrl+BS"},     {K_CTRL_BS, "Ctrl+Backspace"}, {K_TAB, "Tab"},
    {K_SH_TAB, "Shift+Tab"},    {K_SPACE, "Space"},         {K_UP, "Up"},
    {K_DOWN, "Down"},           {K_LEFT, "Left"},           {K_RIGHT, "Right"},
    {K_HOME, "Home"},           {K_END, "End"},             {K_PGUP, "PgUp"},
    {K_PGUP, "PageUp"},         {K_PGDN, "PgDn"},           {K_PGDN, "PageDown"},
    {K_INS, "Ins"},             {K_INS, "Insert"},          {K_DEL, "Del"},
    {K_DEL, "Delete"},          {K_CTRL_LEFT, "Ctrl+Left"}, {K_CTRL_RIGHT, "Ctrl+Right"},
    {K_CTRL_HOME, "Ctrl+Home"}, {K_CTRL_END, "Ctrl+End"},   {K_CTRL_PGUP, "Ctrl+PgUp"},
    {K_CTRL_PGDN, "Ctrl+PgDn"}, {K_CTRL_UP, "Ctrl+Up"},     {K_CTRL_DOWN, "Ctrl+Down"},
    {K_CTRL_T, "Ctrl+T"},       {K_CTRL_Y, "Ctrl+Y"},
};

// to_chars writes no terminating zero, so the length comes from res.ptr. The longest 32-bit value,
// -2147483648, takes 11 of the 16 bytes.
std::string decimal(int v) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Compares CP866 bytes through upperChar, so Cyrillic letters match in either case too.
bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (text::upperChar(x) != text::upperChar(y)) return false;
  }
  return true;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequal(s.substr(0, prefix.size()), prefix);
}

// "F1".."F12" → 1..12, else 0.
int fNumber(std::string_view s) {
  if (s.size() < 2 || (s[0] != 'F' && s[0] != 'f')) return 0;
  int n = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    n = n * 10 + (s[i] - '0');
    // Stopping above 12 also keeps a long run of digits from overflowing n. "F0" ends as 0, the
    // same as no match, and "F01" is accepted as 1.
    if (n > 12) return 0;
  }
  return n;
}

}  // namespace

// The index found in either string is the physical key, which is why a Latin letter and the
// Cyrillic one on the same key give one position.
int keyPosition(unsigned char c) {
  unsigned char u = text::upperChar(c);
  size_t p = text::kKeyLat.find(char(u));
  if (p == std::string_view::npos) p = text::kKeyRus.find(char(u));
  return p == std::string_view::npos ? -1 : int(p);
}

int altCodeOfChar(unsigned char c) {
  // The -1 must be caught before it is used as a table index. For X the position is 38, whose low
  // byte 0x2D gives 256 + 45 = 301.
  int p = keyPosition(c);
  return p < 0 ? 0 : altCodeOf(p);
}

// Being in the Alt range is not enough: Shift+Tab (271) and Ctrl+Up (397) lie in it too, but their
// low bytes are not in the table, so they give -1.
int altPosition(int key) {
  if (!isAlt(key)) return -1;
  for (int i = 0; i < kKeyPositions; ++i)
    if (kKeyAltLow[i] == key - K_ALT_BASE) return i;
  return -1;
}

// The named table goes first so that 127 comes out as "Ctrl+BS" and not as a raw byte from the
// printable range further down.
std::string keyName(int key) {
  for (const Named& n : kNamed)
    if (n.code == key) return n.name;
  for (int f = 1; f <= 12; ++f) {
    std::string num = "F" + decimal(f);
    if (key == fKey(f)) return num;
    if (key == shiftFKey(f)) return "Shift+" + num;
    if (key == ctrlFKey(f)) return "Ctrl+" + num;
    if (key == altFKey(f)) return "Alt+" + num;
  }
  // The Latin string supplies the letter, so 301 reads "Alt+X" whichever layout it was typed in.
  if (int p = altPosition(key); p >= 0) return std::string("Alt+") + text::kKeyLat[size_t(p)];
  if (key >= 33 && key <= 255) return std::string(1, char(key));
  // keyFromName does not read such numbers back (it gives 0 for "10"); feedScript parses them
  // itself.
  return decimal(key);
}

int keyFromName(std::string_view name) {
  for (const Named& n : kNamed)
    if (iequal(name, n.name)) return n.code;
  if (int f = fNumber(name)) return fKey(f);
  struct Mod {
    const char* prefix;
    int (*code)(int);
  };
  static constexpr Mod mods[] = {{"Shift+", shiftFKey}, {"Ctrl+", ctrlFKey}, {"Alt+", altFKey}};
  for (const Mod& m : mods) {
    if (!startsWith(name, m.prefix)) continue;
    std::string_view rest = name.substr(std::strlen(m.prefix));
    // "Shift+F3" gives shiftFKey(3) = -12. When the rest is no function key the loop goes on, so
    // "Alt+F" reaches the letter case below and gives 289.
    if (int f = fNumber(rest)) return m.code(f);
  }
  // Five bytes are the prefix and one CP866 character; a character that is on no key gives 0.
  if (startsWith(name, "Alt+") && name.size() == 5)
    return altCodeOfChar(static_cast<unsigned char>(name[4]));
  // Case is kept here: "a" is 97 and "A" is 65.
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  return 0;
}

}  // namespace plat::con
