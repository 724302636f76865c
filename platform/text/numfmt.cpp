// platform/text/numfmt.cpp: fixed-width number texts and their parsing, without the C locale.
//
// Rounding works on the decimal text of the value: std::to_chars gives the value to 15 significant
// digits (correctly rounded), and the digit string is then rounded half away from zero at the
// wanted decimal place. So 2.675 (stored as 2.67499999...) first becomes 2.67500000000000 and then
// 2.68, which is what the program's users expect from a two-decimal field.
#include "platform/text/numfmt.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "platform/core/error.hpp"

namespace plat {

namespace {

constexpr int kSignificant = 15;

// |v| rounded half away from zero to `dec` decimals, as digits with the decimal point `dec` places
// from the right ("268" with dec 2 for 2.675). `dec` < 0 counts as 0. v must be finite.
std::string scaledDigits(double v, int dec) {
  if (dec < 0) dec = 0;
  const double a = std::fabs(v);
  if (a == 0) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kSignificant - 1);
  std::string_view t(buf, size_t(res.ptr - buf));  // "d.ddddddddddddddde+XX"
  const size_t ePos = t.find('e');
  std::string digits;
  digits.reserve(kSignificant);
  for (size_t i = 0; i < ePos; ++i)
    if (t[i] != '.') digits += t[i];
  int exp = 0;
  std::from_chars(t.data() + ePos + 1 + (t[ePos + 1] == '+' ? 1 : 0), t.data() + t.size(), exp);
  // The value is 0.D x 10^(exp+1): the first exp+1 digits are the integer part.
  const long keep = long(exp) + 1 + dec;  // digits left of the rounding position
  std::string out;
  if (keep <= 0) {
    // Everything lies right of the rounding position; only the first digit can round up.
    const bool up = keep == 0 && digits[0] >= '5';
    return up ? "1" : "0";
  }
  if (keep >= long(digits.size())) {
    out = digits;
    out.append(size_t(keep) - digits.size(), '0');
  } else {
    out = digits.substr(0, size_t(keep));
    if (digits[size_t(keep)] >= '5') {
      size_t i = out.size();
      while (i > 0) {
        --i;
        if (out[i] == '9') {
          out[i] = '0';
        } else {
          ++out[i];
          break;
        }
        if (i == 0) out.insert(out.begin(), '1');
      }
    }
  }
  const size_t nz = out.find_first_not_of('0');
  if (nz == std::string::npos) return "0";
  return out.substr(nz);
}

// The plain decimal text of v with exactly `dec` decimals ("-2.68", "0.00"); nullopt for NaN and
// infinities.
std::optional<std::string> decimalText(double v, int dec) {
  if (!std::isfinite(v)) return std::nullopt;
  if (dec < 0) dec = 0;
  if (const double a = std::fabs(v); a < 1e15 && a == std::floor(a)) {
    // A whole number of at most 15 digits is its own 15-digit text: no rounding to do, its digits
    // and then `dec` zeros. Most numbers formatted are such codes and counts.
    char buf[24];
    char* p = buf;
    if (v < 0 && a != 0) *p++ = '-';
    p = std::to_chars(p, buf + sizeof buf, static_cast<uint64_t>(a)).ptr;
    std::string out(buf, p);
    if (dec > 0) {
      out += '.';
      out.append(size_t(dec), '0');
    }
    return out;
  }
  std::string digits = scaledDigits(v, dec);
  const bool zero = digits == "0";
  if (digits.size() < size_t(dec) + 1) digits.insert(0, size_t(dec) + 1 - digits.size(), '0');
  std::string out;
  if (v < 0 && !zero) out += '-';  // -0 and values that round to 0 are written without a sign
  out.append(digits, 0, digits.size() - size_t(dec));
  if (dec > 0) {
    out += '.';
    out.append(digits, digits.size() - size_t(dec), std::string::npos);
  }
  return out;
}

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

double roundHalfAway(double v, int dec) {
  auto t = decimalText(v, dec);
  if (!t) return v;
  double r = 0;
  std::from_chars(t->data(), t->data() + t->size(), r, std::chars_format::fixed);
  return r;
}

std::optional<std::string> tryFormatNumber(double v, int width, int dec) {
  if (width <= 0) return std::nullopt;
  auto t = decimalText(v, dec);
  if (!t || t->size() > size_t(width)) return std::nullopt;
  if (t->size() < size_t(width)) t->insert(0, size_t(width) - t->size(), ' ');
  return t;
}

std::string formatNumber(double v, int width, int dec) {
  if (auto t = tryFormatNumber(v, width, dec)) return *t;
  return std::string(width > 0 ? size_t(width) : 0, '*');
}

std::string formatNumField(double v, int width, int dec, std::string_view table,
                           std::string_view field) {
  if (auto t = tryFormatNumber(v, width, dec)) return *t;
  ErrorInfo info;
  info.genCode = EG_DATAWIDTH;
  info.subsystem = "DBFNTX";
  info.description = "numeric overflow";
  std::string op;
  if (!table.empty()) {
    op += table;
    op += "->";
  }
  op += field;
  op += " = ";
  op += numberToText(v);
  op += " (N ";
  op += std::to_string(width);
  op += ',';
  op += std::to_string(dec < 0 ? 0 : dec);
  op += ')';
  info.operation = std::move(op);
  info.fileName = std::string(table);
  info.severity = ES_ERROR;
  info.canRetry = false;
  info.canDefault = false;
  throw Error(std::move(info));
}

namespace {

// Powers of ten that a double holds exactly.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

double parseNumber(std::string_view s, bool* ok) {
  size_t b = 0, e = s.size();
  while (b < e && isBlankChar(s[b])) ++b;
  while (e > b && isBlankChar(s[e - 1])) --e;
  std::string_view t = s.substr(b, e - b);
  if (t.empty()) {
    if (ok) *ok = true;
    return 0;
  }
  size_t i = 0;
  bool neg = false;
  if (t[i] == '+' || t[i] == '-') {
    neg = t[i] == '-';
    ++i;
  }
  const size_t numStart = i;
  // The digits are gathered into an integer as they are scanned: the plain spelling of a field's
  // number, the whole text with at most 15 digits, makes one below 2^53, held exactly, and one
  // division by an exact power of ten rounds correctly, so that value is the one from_chars gives,
  // without calling it.
  uint64_t m = 0;
  size_t digits = 0, frac = 0;
  auto isDigit = [&] { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
  for (; isDigit(); ++i, ++digits) m = m * 10 + uint64_t(t[i] - '0');
  if (i < t.size() && t[i] == '.') {
    for (++i; isDigit(); ++i, ++digits, ++frac) m = m * 10 + uint64_t(t[i] - '0');
  }
  if (digits == 0) {
    if (ok) *ok = false;
    return 0;
  }
  if (digits <= 15 && i == t.size()) {
    if (ok) *ok = true;
    const double q = double(m) / kPow10[frac];
    return neg ? -q : q;
  }
  double r = 0;
  std::string_view num = t.substr(numStart, i - numStart);
  auto res = std::from_chars(num.data(), num.data() + num.size(), r, std::chars_format::fixed);
  bool good = res.ec == std::errc() && res.ptr == num.data() + num.size();
  if (res.ec == std::errc::result_out_of_range) {
    // Too large (over 308 integer digits) or too small (a fraction below the smallest double).
    const std::string_view whole = num.substr(0, num.find('.'));
    r = whole.find_first_not_of('0') == std::string_view::npos ? 0.0 : HUGE_VAL;
  }
  if (ok) *ok = good && i == t.size();
  return neg ? -r : r;
}

std::string numberToText(double v) {
  if (v == 0) return "0";
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

}  // namespace plat
