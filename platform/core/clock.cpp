// platform/core/clock.cpp: the host's local clock, the fake clock of tests and the installed clock.
#include "platform/core/clock.hpp"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace plat {

// The time is cut to whole seconds and held in 0..86399: 3725.9 gives 1, 2 and 5, so "01:02:05".
std::string Clock::timeText() {
  double s = secondsOfDay();
  long t = s > 0 ? long(std::floor(s)) : 0;
  if (t >= 86400) t = 86399;
  const int parts[3] = {int(t / 3600), int(t / 60 % 60), int(t % 60)};
  std::string out;
  for (int i = 0; i < 3; ++i) {
    if (i) out += ':';
    out += char('0' + parts[i] / 10);
    out += char('0' + parts[i] % 10);
  }
  return out;
}

namespace {

struct LocalNow {
  std::tm tm{};
  long nsec = 0;
};

// The calendar fields and the fraction come from one reading, so they belong to the same second.
LocalNow localNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalNow r;
  time_t t = ts.tv_sec;
  localtime_r(&t, &r.tm);
  r.nsec = ts.tv_nsec;
  return r;
}

}  // namespace

Date SystemClock::today() {
  const LocalNow n = localNow();
  return Date::fromYmd(n.tm.tm_year + 1900, n.tm.tm_mon + 1, n.tm.tm_mday);
}

double SystemClock::secondsOfDay() {
  const LocalNow n = localNow();
  // A leap second (tm_sec 60) is kept below midnight.
  double s = n.tm.tm_hour * 3600.0 + n.tm.tm_min * 60.0 + n.tm.tm_sec + n.nsec / 1e9;
  return s < 86400.0 ? s : 86399.999;
}

double SystemClock::monotonic() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void SystemClock::sleep(double seconds) {
  // Written as a negation so that NaN returns here too.
  if (!(seconds > 0)) return;
  timespec req{};
  req.tv_sec = time_t(seconds);
  req.tv_nsec = long((seconds - double(req.tv_sec)) * 1e9);
  if (req.tv_nsec >= 1000000000L) req.tv_nsec = 999999999L;
  // A signal ends nanosleep early and leaves the remaining time in rem; the loop sleeps on for
  // just that.
  timespec rem{};
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

FakeClock::FakeClock(Date d, double secondsOfDay) : day_(d), sod_(0) { set(d, secondsOfDay); }

Date FakeClock::today() { return day_; }
double FakeClock::secondsOfDay() { return sod_; }

void FakeClock::set(Date d, double secondsOfDay) {
  day_ = d;
  sod_ = secondsOfDay;
  // Carries an out-of-range time into the date without moving the monotonic time.
  advance(0);
}

void FakeClock::advance(double seconds) {
  mono_ += seconds;
  sod_ += seconds;
  // Carry whole days into the date, both ways.
  const double days = std::floor(sod_ / 86400.0);
  // 86000 s advanced by 1000 gives 87000, so one day and 600 s; 5 s moved back by 15 gives -10, so
  // the day before at 86390 s.
  if (days != 0) {
    sod_ -= days * 86400.0;
    day_ = day_ + long(days);
  }
  if (sod_ < 0) sod_ = 0;
  // Adding a day to a tiny negative rest can round to exactly 86400.
  if (sod_ >= 86400.0) sod_ = 86400.0 - 1e-6;
}

namespace {

// Not owned: an installed clock must live until another is set. Release and acquire let a thread
// that sees the pointer also see the finished object.
std::atomic<Clock*> gInstalled{nullptr};

Clock& systemClock() {
  static SystemClock c;
  return c;
}

}  // namespace

Clock& clock() {
  Clock* c = gInstalled.load(std::memory_order_acquire);
  return c ? *c : systemClock();
}

void setClock(Clock* c) { gInstalled.store(c, std::memory_order_release); }

}  // namespace plat
