// Tests of dates: texts, keys, the real-calendar weekday, month arithmetic and ages.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/text/date.hpp"

using plat::Date;

namespace {
// Checks the date type against fixed tables and against the calendar of std::chrono. Dates enter
// as year, month and day or as text, and leave as text, fields, weekday or a day count. An empty
// date stands for a blank or impossible one: parsing yields it instead of an error, arithmetic
// keeps it empty, and it sorts before 1 January of year 1. Several loops rely on day addition, so
// a fault there shows up in more than one test.
Date ymd(int y, int m, int d) { return Date::fromYmd(y, m, d); }

// A date constant of another file, built at start-up; this file's objects are initialised before
// those of the calendar's own file, as the program's constants of the receive may be.
const Date kBuiltAtStartUp = Date::fromYmd(2022, 5, 1);
}  // namespace

TEST(Date, ConstantsBuiltAtStartUpAreRight) {
  EXPECT_EQ(kBuiltAtStartUp.dtos(), "20220501");
  EXPECT_EQ(kBuiltAtStartUp, ymd(2022, 5, 1));
}

TEST(Date, CtodReadsDisplayTexts) {
  struct { const char* text; Date want; } cases[] = {
      {"05.06.2025", ymd(2025, 6, 5)},  {" 05.06.2025 ", ymd(2025, 6, 5)},
      {"29.02.2024", ymd(2024, 2, 29)}, {"29.02.2023", Date()},
      {"01.01.89", ymd(2089, 1, 1)},    {"01.01.90", ymd(1990, 1, 1)},
      {"31.12.99", ymd(1999, 12, 31)},  {"01.01.00", ymd(2000, 1, 1)},
      {"1.2.2024", ymd(2024, 2, 1)},    {"00.01.2024", Date()},
      {"32.01.2024", Date()},           {"31.04.2024", Date()},
      {"01.13.2024", Date()},           {"01.00.2024", Date()},
      {"  .  .    ", Date()},           {"", Date()},
      {"ab.cd.efgh", Date()},           {"01.01.2024x", Date()},
      {"01.01.202", Date()},            {"01.01.2", Date()},
      {"01-01-2024", Date()},           {"01.01.20245", Date()},
      {"01.01.0000", Date()},
  };
  for (const auto& c : cases) EXPECT_EQ(Date::ctod(c.text), c.want) << '"' << c.text << '"';
}

TEST(Date, DisplayAndKeyTexts) {
  const Date d = ymd(2024, 3, 5);
  EXPECT_EQ(d.dtoc(), "05.03.2024");
  EXPECT_EQ(d.dtos(), "20240305");
  EXPECT_EQ(Date().dtoc(), "  .  .    ");
  EXPECT_EQ(Date().dtos(), "        ");
  EXPECT_EQ(Date::stod("20240305"), d);
  // The year is filled with zeros to four digits, which keeps the order of the texts equal to the
  // order of the dates.
  EXPECT_EQ(ymd(999, 1, 2).dtos(), "09990102");
  // Exactly eight digits that name an existing day are accepted; the list breaks this by a missing
  // day, a wrong length, dashes and a letter.
  for (const char* bad : {"        ", "20230229", "2024030", "2024-3-5", "202403051", "2024030a", ""})
    EXPECT_TRUE(Date::stod(bad).empty()) << '"' << bad << '"';
  // The range covers all of the leap year 2024 and both of its year ends.
  for (Date x = ymd(2023, 12, 25); x < ymd(2025, 1, 10); x = x + 1) {
    EXPECT_EQ(Date::stod(x.dtos()), x);
    EXPECT_EQ(Date::ctod(x.dtoc()), x);
  }
}

TEST(Date, WeekdayOfKnownDates) {
  // 1 Sunday, 2 Monday ... 7 Saturday.
  struct { Date d; int dow; } cases[] = {
      {ymd(2024, 1, 1), 2},  {ymd(2024, 2, 29), 5}, {ymd(2024, 12, 31), 3},
      {ymd(2025, 1, 1), 4},  {ymd(2025, 1, 4), 7},  {ymd(2025, 5, 15), 5},
      {ymd(2026, 1, 1), 5},  {ymd(2026, 3, 1), 1},  {ymd(2027, 1, 1), 6},
      {ymd(2027, 12, 31), 6}, {ymd(1, 1, 1), 2},    {ymd(2000, 1, 1), 7},
  };
  for (const auto& c : cases) EXPECT_EQ(c.d.dow(), c.dow) << c.d.dtoc();
  // 0 lies outside the weekday numbers 1 to 7, so it cannot be taken for a day.
  EXPECT_EQ(Date().dow(), 0);
}

// Every day of 1899-2101 against the standard library's calendar: fields, weekday and day count.
TEST(Date, AgreesWithTheStandardCalendar) {
  using namespace std::chrono;
  const sys_days first = year_month_day{year{1899}, month{1}, day{1}};
  const Date base = ymd(1899, 1, 1);
  // 366 days for each of the 203 years is more than they have, so the loop runs a few months into
  // 2102. On the way it passes 1900 and 2100, which are not leap years, and 2000, which is.
  for (int i = 0; i < 203 * 366; ++i) {
    const sys_days sd = first + days{i};
    const year_month_day c{sd};
    const Date d = base + i;
    ASSERT_EQ(d.year(), int(c.year()));
    ASSERT_EQ(d.month(), int(unsigned(c.month())));
    ASSERT_EQ(d.day(), int(unsigned(c.day())));
    // c_encoding counts from 0 for Sunday, hence the 1 added.
    ASSERT_EQ(d.dow(), int(weekday{sd}.c_encoding()) + 1);
    ASSERT_EQ(ymd(d.year(), d.month(), d.day()), d);
  }
}

// The month is moved first and the day is then cut to the length of the new month: 31 May 2024
// plus 13 months is June 2025, so the 30th. Negative counts cross years the same way: October 2024
// less 22 months is December 2022.
TEST(Date, MonthArithmeticClampsToTheMonthsEnd) {
  struct { Date from; int n; Date want; } cases[] = {
      {ymd(2024, 1, 31), 1, ymd(2024, 2, 29)},  {ymd(2023, 1, 31), 1, ymd(2023, 2, 28)},
      {ymd(2024, 3, 31), -1, ymd(2024, 2, 29)}, {ymd(2024, 12, 15), 1, ymd(2025, 1, 15)},
      {ymd(2025, 1, 15), -1, ymd(2024, 12, 15)}, {ymd(2024, 5, 31), 13, ymd(2025, 6, 30)},
      {ymd(2024, 2, 29), 12, ymd(2025, 2, 28)}, {ymd(2024, 10, 10), -22, ymd(2022, 12, 10)},
      {ymd(2024, 10, 10), 0, ymd(2024, 10, 10)}, {ymd(2024, 1, 1), -1, ymd(2023, 12, 1)},
      {ymd(2024, 1, 1), -12, ymd(2023, 1, 1)},  {ymd(2024, 1, 1), -13, ymd(2022, 12, 1)},
      {Date(), 1, Date()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.from.addMonths(c.n), c.want) << c.from.dtoc() << " + " << c.n;
}

// The February rows cover both century rules: 2100 ends on the 28th, 2000 on the 29th.
TEST(Date, FirstAndLastDayOfMonth) {
  struct { Date d; Date bom; Date eom; } cases[] = {
      {ymd(2024, 2, 15), ymd(2024, 2, 1), ymd(2024, 2, 29)},
      {ymd(2023, 2, 1), ymd(2023, 2, 1), ymd(2023, 2, 28)},
      {ymd(2100, 2, 10), ymd(2100, 2, 1), ymd(2100, 2, 28)},
      {ymd(2000, 2, 10), ymd(2000, 2, 1), ymd(2000, 2, 29)},
      {ymd(2024, 12, 31), ymd(2024, 12, 1), ymd(2024, 12, 31)},
      {ymd(2024, 4, 30), ymd(2024, 4, 1), ymd(2024, 4, 30)},
      {Date(), Date(), Date()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.d.bom(), c.bom) << c.d.dtoc();
    EXPECT_EQ(c.d.eom(), c.eom) << c.d.dtoc();
  }
}

TEST(Date, DayArithmeticAndOrder) {
  EXPECT_EQ(ymd(2024, 2, 28) + 1, ymd(2024, 2, 29));
  EXPECT_EQ(ymd(2024, 2, 29) + 1, ymd(2024, 3, 1));
  EXPECT_EQ(ymd(2025, 1, 1) - 1, ymd(2024, 12, 31));
  // A difference of dates is a plain number of days; 2024 has 366.
  EXPECT_EQ(ymd(2025, 1, 1) - ymd(2024, 1, 1), 366);
  EXPECT_TRUE((Date() + 5).empty());
  EXPECT_TRUE((Date() - 5).empty());
  EXPECT_LT(Date(), ymd(1, 1, 1));
  EXPECT_LT(ymd(2024, 12, 31), ymd(2025, 1, 1));
  // Day numbers start at 1 for the first day of year 1.
  EXPECT_EQ(ymd(1, 1, 1).serial(), 1);
  // fromYmd does not roll an impossible day over into March; it gives the empty date.
  EXPECT_TRUE(ymd(2023, 2, 29).empty());
  EXPECT_EQ(Date().year(), 0);
  EXPECT_EQ(Date().month(), 0);
  EXPECT_EQ(Date().day(), 0);
}

TEST(Date, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(plat::isLeapYear(2024));
  EXPECT_TRUE(plat::isLeapYear(2000));
  EXPECT_FALSE(plat::isLeapYear(2100));
  EXPECT_FALSE(plat::isLeapYear(2023));
  const int lengths2024[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(plat::daysInMonth(2024, m), lengths2024[m - 1]) << m;
  EXPECT_EQ(plat::daysInMonth(2023, 2), 28);
  // A month outside the year has length 0 instead of raising an error.
  EXPECT_EQ(plat::daysInMonth(2024, 13), 0);
}

// A year counts only once the birthday is reached: 31 December 1950 to 1 January 2025 is 75
// calendar years but age 74. Someone born on 29 February grows older on 1 March in common years.
// An empty date on either side, or a birth after the given day, gives 0.
TEST(Date, AgeInWholeYears) {
  struct { Date birth; Date at; int want; } cases[] = {
      {ymd(2000, 5, 15), ymd(2025, 5, 14), 24}, {ymd(2000, 5, 15), ymd(2025, 5, 15), 25},
      {ymd(2000, 2, 29), ymd(2001, 2, 28), 0},  {ymd(2000, 2, 29), ymd(2001, 3, 1), 1},
      {ymd(2000, 2, 29), ymd(2004, 2, 29), 4},  {ymd(2024, 1, 1), ymd(2024, 12, 31), 0},
      {ymd(2024, 6, 1), ymd(2024, 5, 1), 0},    {Date(), ymd(2024, 5, 1), 0},
      {ymd(2024, 6, 1), Date(), 0},             {ymd(1950, 12, 31), ymd(2025, 1, 1), 74},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat::ageYears(c.birth, c.at), c.want) << c.birth.dtoc() << " " << c.at.dtoc();
}
