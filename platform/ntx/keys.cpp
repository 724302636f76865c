// platform/ntx/keys.cpp: key sizes and the key encodings of C, D, L and N values.
#include <cmath>
#include <cstdlib>

#include "platform/core/error.hpp"
#include "platform/ntx/ntx.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"

namespace plat::ntx {

// Turns field values into byte strings that compare bytewise in value order, and derives page
// capacity from the key size. The size check guards both the capacity calculation and text
// padding, since each relies on a size within 1 to 256. Numbers check their own width, which
// leaves one byte for the sign prefix.
void checkKeySize(int keySize) {
  if (keySize >= 1 && keySize <= kMaxKeySize) return;
  ErrorInfo e;
  e.genCode = EG_DATAWIDTH;
  e.subsystem = "DBFNTX";
  e.description = std::string("Некорректное выражение"_cp);
  e.operation = "key size " + std::to_string(keySize);
  throw Error(std::move(e));
}

int maxItemsFor(int keySize) {
  checkKeySize(keySize);
  // 2 + 2(m+1) + (m+1)(k+8) <= 1024  <=>  (m+1)(k+10) <= 1022
  int m = 1022 / (keySize + 10) - 1;
  // For size 12, 1022 / 22 gives 46, less one is 45, rounded down to 44.
  if (m % 2) --m;
  return m;
}

std::string encodeChar(std::string_view text, int keySize) {
  checkKeySize(keySize);
  std::string k(text.substr(0, static_cast<size_t>(keySize)));
  k.resize(static_cast<size_t>(keySize), ' ');
  return k;
}

std::string encodeDate(const plat::Date& d) { return d.dtos(); }

std::string encodeLogical(bool v) { return v ? "T" : "F"; }

static void badNumber(const std::string& what) {
  ErrorInfo e;
  e.genCode = EG_ARG;
  e.subsystem = "DBFNTX";
  e.description = "numeric key";
  e.operation = what;
  throw Error(std::move(e));
}

std::string encodeNumber(double v, int width, int dec) {
  if (width < 1 || width > kMaxKeySize - 1) badNumber("width " + std::to_string(width));
  if (dec < 0 || (dec > 0 && dec > width - 1)) badNumber("decimals " + std::to_string(dec));
  if (std::isnan(v)) badNumber("not a number");
  std::string out;
  out.reserve(static_cast<size_t>(width) + 1);
  std::optional<std::string> t = std::isinf(v) ? std::nullopt : tryFormatNumber(std::fabs(v), width, dec);
  if (!t) {
    // Too large for the field: above every positive key or below every negative one.
    if (v > 0) return "." + std::string(static_cast<size_t>(width), ':');
    // A blank sorts below every digit, as ':' sorts just above '9'.
    return "," + std::string(static_cast<size_t>(width), ' ');
  }
  // Judged on the rounded digits, so -0.004 with two decimals gets the same key as 0.
  bool zero = true;
  for (char c : *t)
    if (c >= '1' && c <= '9') zero = false;
  bool neg = v < 0 && !zero;
  out.push_back(neg ? ',' : '.');
  for (char c : *t) {
    if (c == ' ') c = '0';
    // Complementing reverses the order of magnitudes: at width 3, -12 becomes ",987" and sorts
    // below -3, ",996".
    if (neg && c >= '0' && c <= '9') c = static_cast<char>('9' - (c - '0'));
    out.push_back(c);
  }
  return out;
}

}  // namespace plat::ntx
