// Tests of the money rounding FROUND_: the rounding table with its boundaries, and a property test
// against exact integer arithmetic on random decimals.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "platform/text/round.hpp"

using plat::text::FROUND_;

namespace {

struct RoundCase {
  double v;
  int dec;
  double want;
};

TEST(Fround, TableAndBoundaries) {
  const RoundCase cases[] = {
      {2.345, 2, 2.35},       {-2.345, 2, -2.35},    {2.675, 2, 2.68},      {1.00499, 2, 1.00},
      {1.0049999, 2, 1.01},   {0.0049999, 2, 0.01},  {0.49999, 0, 1},       {-2.5, 0, -3},
      {0.49998, 0, 0},        {-0.49999, 0, -1},     {0.0049998, 2, 0},     {2.5, 0, 3},
      {1.005, 2, 1.01},       {0.285, 2, 0.29},      {123.4, 0, 123},       {99.995, 2, 100},
      {-99.995, 2, -100},     {0, 2, 0},             {1e-20, 2, 0},         {12345.678, -1, 12346},
      {1234567890.125, 2, 1234567890.13},            {0.0005, 3, 0.001},    {7, 3, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(FROUND_(c.v, c.dec), c.want) << c.v << " dec " << c.dec;
  EXPECT_FALSE(std::signbit(FROUND_(-0.001, 2)));  // a zero result is +0
  EXPECT_TRUE(std::isinf(FROUND_(INFINITY, 2)));
  EXPECT_TRUE(std::isnan(FROUND_(NAN, 2)));
}

// The exact result of the rule for the decimal m / 10^e: floor(|m| * 10^dec / 10^e + 0.50001),
// computed in 128-bit integers scaled by 10^5, as a decimal text with `dec` decimals.
std::string exactRound(long long m, int e, int dec) {
  using i128 = __int128;
  auto pow10 = [](int n) {
    i128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
  };
  const bool neg = m < 0;
  const i128 mag = neg ? -i128(m) : i128(m);
  const i128 q = (mag * pow10(dec + 5) + 50001 * pow10(e)) / pow10(e + 5);
  std::string digits;
  for (i128 x = q; x > 0; x /= 10) digits.insert(digits.begin(), char('0' + int(x % 10)));
  if (digits.empty()) return "0";
  if (digits.size() < size_t(dec) + 1) digits.insert(0, size_t(dec) + 1 - digits.size(), '0');
  std::string t = neg ? "-" : "";
  t += digits.substr(0, digits.size() - size_t(dec));
  if (dec > 0) t += "." + digits.substr(digits.size() - size_t(dec));
  return t;
}

double readDecimal(const std::string& t) {
  double r = 0;
  const bool neg = !t.empty() && t[0] == '-';
  std::from_chars(t.data() + (neg ? 1 : 0), t.data() + t.size(), r, std::chars_format::fixed);
  return neg ? -r : r;
}

// The decimal m / 10^e as a text ("-12.3400").
std::string decimalText(long long m, int e) {
  const bool neg = m < 0;
  std::string d = std::to_string(neg ? -m : m);
  if (d.size() < size_t(e) + 1) d.insert(0, size_t(e) + 1 - d.size(), '0');
  std::string t = neg ? "-" : "";
  t += d.substr(0, d.size() - size_t(e));
  if (e > 0) t += "." + d.substr(d.size() - size_t(e));
  return t;
}

TEST(Fround, EqualsExactIntegerArithmetic) {
  std::mt19937_64 rng(20261226);
  const int tails[] = {49999, 49998, 50000};
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    const int dec = int(rng() % 4);
    long long m = 0;
    int e = 0;
    if (rng() % 2 == 0) {
      // A scaled fraction of exactly .49999, .49998 or .5: whole part w, then the tail after the
      // rounding position.
      const int tailDigits = 5;
      e = dec + tailDigits;
      const int wholeDigits = 1 + int(rng() % size_t(15 - tailDigits));  // 15 significant at most
      long long w = 0;
      for (int k = 0; k < wholeDigits; ++k) w = w * 10 + static_cast<long long>(rng() % 10);
      long long p = 1;
      for (int k = 0; k < tailDigits; ++k) p *= 10;
      m = w * p + tails[rng() % 3];
    } else {
      const int sig = 1 + int(rng() % 15);
      for (int k = 0; k < sig; ++k) m = m * 10 + static_cast<long long>(rng() % 10);
      e = int(rng() % 16);
    }
    if (rng() % 2) m = -m;
    const std::string text = decimalText(m, e);
    const double v = readDecimal(text);
    const std::string want = exactRound(m, e, dec);
    ASSERT_EQ(FROUND_(v, dec), readDecimal(want)) << text << " dec " << dec << " want " << want;
    ++checked;
  }
  EXPECT_EQ(checked, 200000);
}

}  // namespace
