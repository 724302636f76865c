// Tests of the clocks: the fake clock's day carry, the time text and the installed clock.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/core/clock.hpp"

using plat::Date;
using plat::FakeClock;

// Moves a FakeClock by hand and checks its date, seconds of the day and monotonic reading
// together, then reaches one through plat::clock() and last compares SystemClock with the C
// library's local time. Fake readings are compared as set values, real ones only within bounds.
TEST(Clock, FakeClockMovesOnlyWhenTold) {
  FakeClock c(Date::fromYmd(2024, 12, 31), 86399.5);
  EXPECT_EQ(c.today(), Date::fromYmd(2024, 12, 31));
  const double m0 = c.monotonic();
  c.advance(1);  // past midnight: the next day
  EXPECT_EQ(c.today(), Date::fromYmd(2025, 1, 1));
  EXPECT_DOUBLE_EQ(c.secondsOfDay(), 0.5);
  EXPECT_DOUBLE_EQ(c.monotonic() - m0, 1);
  c.sleep(2 * 86400 + 10);
  EXPECT_EQ(c.today(), Date::fromYmd(2025, 1, 3));
  EXPECT_DOUBLE_EQ(c.secondsOfDay(), 10.5);
  // 10.5 - 11 is -0.5, so a day is borrowed: 86400 - 0.5 = 86399.5 on the day before.
  c.advance(-11);  // back over midnight
  EXPECT_EQ(c.today(), Date::fromYmd(2025, 1, 2));
  EXPECT_DOUBLE_EQ(c.secondsOfDay(), 86399.5);
  c.set(Date::fromYmd(2026, 1, 15), 3600);
  EXPECT_EQ(c.today(), Date::fromYmd(2026, 1, 15));
  EXPECT_EQ(c.timeText(), "01:00:00");
  FakeClock d;
  EXPECT_EQ(d.today(), Date::fromYmd(2025, 5, 15));
  EXPECT_EQ(d.timeText(), "09:00:00");
}

TEST(Clock, TimeText) {
  // Fractions are cut, not rounded: 86399.9 rounded up would leave the day.
  struct { double sod; const char* want; } cases[] = {
      {0, "00:00:00"}, {59.999, "00:00:59"}, {3661, "01:01:01"}, {12 * 3600 + 34 * 60 + 56, "12:34:56"},
      {86399.9, "23:59:59"},
  };
  for (const auto& c : cases) {
    FakeClock f(Date::fromYmd(2025, 1, 1), c.sod);
    EXPECT_EQ(f.timeText(), c.want) << c.sod;
  }
}

TEST(Clock, InstalledClockAndRestore) {
  FakeClock f(Date::fromYmd(2023, 1, 10), 100);
  plat::setClock(&f);
  EXPECT_EQ(plat::clock().today(), Date::fromYmd(2023, 1, 10));
  plat::clock().sleep(5);
  EXPECT_DOUBLE_EQ(f.secondsOfDay(), 105);
  // f is local to this test, so it is uninstalled before it dies; otherwise plat::clock() would go
  // on using a dead object.
  plat::setClock(nullptr);
  EXPECT_NE(&plat::clock(), static_cast<plat::Clock*>(&f));
}

TEST(Clock, SystemClockIsLocalTime) {
  plat::SystemClock c;
  // Read before c.today(), so the clock's date may be one day later but not earlier.
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  const Date want = Date::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  const Date got = c.today();
  EXPECT_LE(got - want, 1);  // a midnight may pass between the two readings
  EXPECT_GE(got - want, 0);
  const double s = c.secondsOfDay();
  EXPECT_GE(s, 0);
  EXPECT_LT(s, 86400);
  EXPECT_EQ(c.timeText().size(), 8u);
  const double m0 = c.monotonic();
  c.sleep(0.02);
  EXPECT_GE(c.monotonic() - m0, 0.019);
}
