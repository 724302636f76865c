// platform/text/date.cpp: calendar arithmetic on serial day numbers and the date texts.
//
// Day numbers follow the proleptic Gregorian calendar with 0001-01-01 as day 1, so the empty date
// (0) sorts below every real date. Conversions use the civil-from-days algorithm on a 400-year era.
#include "platform/text/date.hpp"

namespace plat {

namespace {

// Days from 1970-01-01 to y-m-d (proleptic Gregorian); valid for any y.
constexpr long daysFromCivil(long y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Ymd {
  int y = 0, m = 0, d = 0;
};

Ymd civilFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  Ymd r;
  r.d = int(doy - (153 * mp + 2) / 5 + 1);
  r.m = int(mp < 10 ? mp + 3 : mp - 9);
  r.y = int(yoe + era * 400 + (r.m <= 2));
  return r;
}

// Day number of 0001-01-01 counted from 1970-01-01, less one: serial = daysFromCivil - kEpoch.
// A constant of compile time, so that dates built by other files' constants at start-up, before
// this file's own initialisation, are right.
constexpr long kEpoch = daysFromCivil(1, 1, 1) - 1;

Ymd parts(long serial) { return civilFromDays(serial + kEpoch); }

void put2(std::string& out, int v) {
  out += char('0' + v / 10 % 10);
  out += char('0' + v % 10);
}

void put4(std::string& out, int v) {
  out += char('0' + v / 1000 % 10);
  out += char('0' + v / 100 % 10);
  out += char('0' + v / 10 % 10);
  out += char('0' + v % 10);
}

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// Reads 1..maxDigits decimal digits at s[i]; advances i. False when there is no digit.
bool readNumber(std::string_view s, size_t& i, size_t maxDigits, int& value, size_t& count) {
  value = 0;
  count = 0;
  while (i < s.size() && isDigitChar(s[i]) && count < maxDigits) {
    value = value * 10 + (s[i] - '0');
    ++i;
    ++count;
  }
  return count > 0;
}

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && isLeapYear(year)) return 29;
  return kDays[month - 1];
}

bool Date::isValidYmd(int y, int m, int d) {
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

Date Date::fromYmd(int y, int m, int d) {
  if (!isValidYmd(y, m, d)) return Date();
  return fromSerial(daysFromCivil(y, m, d) - kEpoch);
}

int Date::year() const { return empty() ? 0 : parts(n_).y; }
int Date::month() const { return empty() ? 0 : parts(n_).m; }
int Date::day() const { return empty() ? 0 : parts(n_).d; }

int Date::dow() const {
  if (empty()) return 0;
  // Day 1 (0001-01-01) was a Monday, which is 2 in the xBase numbering.
  long r = n_ % 7;
  if (r < 0) r += 7;
  return int(r) + 1;
}

std::string Date::dtos() const {
  if (empty()) return std::string(8, ' ');
  const Ymd p = parts(n_);
  std::string out;
  out.reserve(8);
  put4(out, p.y);
  put2(out, p.m);
  put2(out, p.d);
  return out;
}

Date Date::stod(std::string_view s) {
  if (s.size() != 8) return Date();
  for (char c : s)
    if (!isDigitChar(c)) return Date();
  auto num = [&](size_t pos, size_t len) {
    int v = 0;
    for (size_t i = pos; i < pos + len; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  return fromYmd(num(0, 4), num(4, 2), num(6, 2));
}

std::string Date::dtoc() const {
  if (empty()) return "  .  .    ";
  const Ymd p = parts(n_);
  std::string out;
  out.reserve(10);
  put2(out, p.d);
  out += '.';
  put2(out, p.m);
  out += '.';
  put4(out, p.y);
  return out;
}

Date Date::ctod(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  size_t i = 0;
  int d = 0, m = 0, y = 0;
  size_t n = 0;
  if (!readNumber(s, i, 2, d, n)) return Date();
  if (i >= s.size() || s[i] != '.') return Date();
  ++i;
  if (!readNumber(s, i, 2, m, n)) return Date();
  if (i >= s.size() || s[i] != '.') return Date();
  ++i;
  if (!readNumber(s, i, 4, y, n) || i != s.size()) return Date();
  if (n == 2) y += y >= 90 ? 1900 : 2000;  // two-digit years fall in 1990-2089
  else if (n != 4) return Date();
  return fromYmd(y, m, d);
}

Date Date::bom() const {
  if (empty()) return Date();
  const Ymd p = parts(n_);
  return fromYmd(p.y, p.m, 1);
}

Date Date::eom() const {
  if (empty()) return Date();
  const Ymd p = parts(n_);
  return fromYmd(p.y, p.m, daysInMonth(p.y, p.m));
}

Date Date::addMonths(int n) const {
  if (empty()) return Date();
  const Ymd p = parts(n_);
  long idx = long(p.y) * 12 + (p.m - 1) + n;
  long y = idx >= 0 ? idx / 12 : -((-idx + 11) / 12);
  int m = int(idx - y * 12) + 1;
  if (y < 1 || y > 9999) return Date();
  int d = p.d;
  const int last = daysInMonth(int(y), m);
  if (d > last) d = last;
  return fromYmd(int(y), m, d);
}

int ageYears(Date birth, Date at) {
  if (birth.empty() || at.empty() || at < birth) return 0;
  int years = at.year() - birth.year();
  if (at.month() < birth.month() || (at.month() == birth.month() && at.day() < birth.day()))
    --years;
  return years < 0 ? 0 : years;
}

}  // namespace plat
