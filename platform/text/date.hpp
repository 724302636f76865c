// platform/text/date.hpp: calendar dates with an empty date, in the program's display and key forms.
//
// A Date is a day number (0 is the empty date, which compares below every date). It is shown and
// read as "dd.mm.yyyy" (a two-digit year read from text falls in 1990-2089), keyed as eight digits
// "yyyymmdd" (eight blanks when empty), and supports day arithmetic, the real-calendar day of the
// week, first and last day of a month, adding months (clamped to the month's end) and age in years.
// Operations on an empty date give an empty date (or 0).
#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace plat {

class Date {
 public:
  constexpr Date() = default;
  // The date of a calendar day, or the empty date when the day does not exist.
  static Date fromYmd(int y, int m, int d);
  static bool isValidYmd(int y, int m, int d);
  // Serial day numbers (days since 0001-01-01 is day 1); 0 is the empty date.
  static Date fromSerial(long n) { Date r; r.n_ = n; return r; }
  long serial() const { return n_; }

  bool empty() const { return n_ == 0; }
  int year() const;   // 0 when empty
  int month() const;  // 0 when empty
  int day() const;    // 0 when empty
  // Day of week as xBase DOW: 1 Sunday, 2 Monday ... 7 Saturday; 0 when empty.
  int dow() const;

  // "yyyymmdd", or 8 blanks when empty.
  std::string dtos() const;
  // From "yyyymmdd"; anything else (blanks included) gives the empty date.
  static Date stod(std::string_view s);
  // "dd.mm.yyyy", or "  .  .    " when empty.
  std::string dtoc() const;
  // From "dd.mm.yyyy" or "dd.mm.yy" (two-digit year in 1990-2089); leading/trailing blanks allowed.
  // Not a date (29.02.2023, 32.01.2024, letters): the empty date.
  static Date ctod(std::string_view s);

  Date bom() const;  // first day of the month
  Date eom() const;  // last day of the month
  // Adds n months (n may be negative); a day past the new month's end becomes its last day.
  Date addMonths(int n) const;

  Date operator+(long days) const { return empty() ? Date() : fromSerial(n_ + days); }
  Date operator-(long days) const { return empty() ? Date() : fromSerial(n_ - days); }
  long operator-(Date o) const { return n_ - o.n_; }
  auto operator<=>(const Date&) const = default;

 private:
  long n_ = 0;
};

int daysInMonth(int year, int month);
bool isLeapYear(int year);
// Whole years from `birth` to `at` (0 when either is empty or at < birth).
int ageYears(Date birth, Date at);

}  // namespace plat
