// platform/console/headless.hpp: a console for tests, with scripted keys and a screen dump.
//
// The screen lives in memory only. Keys come from a script fed in advance: key codes, UTF-8 text
// (each character becomes its CP866 key), key names ("F2 Alt+L Ctrl+PgDn \"Ввод\" idle Enter") and
// idle steps. While it lives the console installs its own FakeClock as plat::clock() (unless the
// test passes one), so timed waits never sleep:
//   - inkey(t > 0) with no key ready jumps the clock ahead by t and gives 0;
//   - an idle step is one such timeout (in a wait for ever it lets one second pass);
//   - inkey(0) with the script used up throws NoKeyError, failing the test instead of hanging;
//     so does a 10000th timed wait in a row with nothing left in the script.
// Tones are recorded (and their duration passes on the clock).
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"

namespace plat::con {

struct Tone {
  int hz = 0;
  int ms = 0;
  friend bool operator==(const Tone&, const Tone&) = default;
};

class HeadlessConsole : public Console {
 public:
  // A screen of rows x cols. With `clock` null the console owns a FakeClock and installs it as
  // plat::clock() until it is destroyed; a clock passed in must be the installed one, since the
  // keyboard measures its timeouts on plat::clock().
  explicit HeadlessConsole(int rows = 25, int cols = 80, plat::FakeClock* clock = nullptr);
  ~HeadlessConsole() override;

  // Key script.
  void feed(std::initializer_list<int> keys);
  void feed(int key);
  void feedText(std::string_view utf8);  // each character as its CP866 code
  void feedIdle(int steps = 1);
  // Blank-separated tokens: key names (keys.hpp keyFromName), "idle", quoted UTF-8 text, or a
  // decimal code. An unknown token throws plat::Error.
  void feedScript(std::string_view script);
  bool scriptEmpty() const;

  // Screen dump: every row as UTF-8 in the glyph form (byte 0 shows as a blank), each ended by
  // "\n".
  std::string screenText() const;
  std::string rowText(int row) const;
  // Attributes of a row: two hex digits per cell ("07071F...").
  std::string attrText(int row) const;

  const std::vector<Tone>& tones() const;
  void clearTones();
  plat::FakeClock& clock() { return *clock_; }

 private:
  class Keys;
  class Beeper;
  Keys* keys_;
  Beeper* beeper_;
  std::unique_ptr<plat::FakeClock> ownClock_;
  plat::FakeClock* clock_;
  plat::Clock* prevClock_ = nullptr;
};

}  // namespace plat::con
