// platform/core/clock.hpp: today's date, the time of day, a monotonic clock and sleep.
//
// Everything that depends on "now" (rules by today's date and month, change stamps, the header date
// of tables, timeouts of the keyboard, retries) asks `plat::clock()`. Tests install a FakeClock,
// whose time moves only when they set or advance it, or when something sleeps on it.
#pragma once

#include <string>

#include "platform/text/date.hpp"

namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date today() = 0;
  virtual double secondsOfDay() = 0;  // local time, 0 <= s < 86400
  virtual double monotonic() = 0;     // seconds, only differences matter
  virtual void sleep(double seconds) = 0;
  // "hh:mm:ss" of secondsOfDay().
  std::string timeText();
};

// Local time of the host.
class SystemClock : public Clock {
 public:
  Date today() override;
  double secondsOfDay() override;
  double monotonic() override;
  void sleep(double seconds) override;
};

// Time that moves only when told; sleep advances it at once.
class FakeClock : public Clock {
 public:
  explicit FakeClock(Date d = Date::fromYmd(2025, 5, 15), double secondsOfDay = 9 * 3600);
  Date today() override;
  double secondsOfDay() override;
  double monotonic() override { return mono_; }
  void sleep(double seconds) override { advance(seconds); }
  void set(Date d, double secondsOfDay);
  void advance(double seconds);

 private:
  Date day_;
  double sod_;
  double mono_ = 1000.0;
};

// The program's clock (a SystemClock unless one was installed). setClock(nullptr) restores it.
Clock& clock();
void setClock(Clock* c);

}  // namespace plat
