// platform/text/round.cpp: FROUND_, the money rounding, on the decimal digits of the value.
#include "platform/text/round.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace plat::text {

namespace {

constexpr int kSignificant = 15;

}  // namespace

double FROUND_(double value, int dec) {
  if (!std::isfinite(value)) return value;
  if (dec < 0) dec = 0;
  const double a = std::fabs(value);
  if (a == 0) return 0.0;
  // The magnitude as 15 significant digits d1 d2 ... d15 and the decimal exponent: 0.d1d2... x
  // 10^(exp+1).
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific,
                                 kSignificant - 1);
  const std::string_view t(buf, size_t(res.ptr - buf));  // "d.dddddddddddddde+XX"
  const size_t ePos = t.find('e');
  std::string digits;
  for (size_t i = 0; i < ePos; ++i)
    if (t[i] != '.') digits += t[i];
  int exp = 0;
  std::from_chars(t.data() + ePos + 1 + (t[ePos + 1] == '+' ? 1 : 0), t.data() + t.size(), exp);

  // Scaled by 10^dec the value is `whole`.`fraction` (digits). Adding 0.50001 carries into the
  // whole part exactly when the fraction is at least 0.49999, i.e. its first five digits (padded
  // with zeros) make at least 49999.
  const long keep = long(exp) + 1 + dec;  // digits of the scaled whole part
  std::string whole, fraction;
  if (keep <= 0) {
    fraction.assign(size_t(-keep), '0');
    fraction += digits;
  } else if (keep >= long(digits.size())) {
    whole = digits;
    whole.append(size_t(keep) - digits.size(), '0');
  } else {
    whole = digits.substr(0, size_t(keep));
    fraction = digits.substr(size_t(keep));
  }
  fraction.resize(5, '0');
  if (fraction.compare("49999") >= 0) {
    size_t i = whole.size();
    for (;;) {
      if (i == 0) {
        whole.insert(whole.begin(), '1');
        break;
      }
      --i;
      if (whole[i] == '9') {
        whole[i] = '0';
      } else {
        ++whole[i];
        break;
      }
    }
  }
  if (whole.find_first_not_of('0') == std::string::npos) return 0.0;
  // Back to a decimal text with `dec` decimals, read as the nearest double.
  if (whole.size() < size_t(dec) + 1) whole.insert(0, size_t(dec) + 1 - whole.size(), '0');
  std::string text = whole.substr(0, whole.size() - size_t(dec));
  if (dec > 0) {
    text += '.';
    text += whole.substr(whole.size() - size_t(dec));
  }
  double r = 0;
  std::from_chars(text.data(), text.data() + text.size(), r, std::chars_format::fixed);
  return value < 0 ? -r : r;
}

}  // namespace plat::text
