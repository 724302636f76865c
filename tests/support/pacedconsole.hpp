// tests/support/pacedconsole.hpp: a scripted console for the child processes of the tests in which
// several workstations work on one installation at the same moment.
//
// Like the headless console it reads its keys from a script fed in advance and keeps its screen in
// memory, but a short timed wait (below one second: the pause of the shared retry between two
// tries of a lock or an append) takes no key and lets that time pass for real, so the
// workstation that holds the lock can finish, as it does at a terminal where nobody types during
// the pause. Longer waits (the browse's idle wait) and waits for ever take the next key. The
// fake clock of the process (plat::clock()) is moved on by every timed wait, as the keyboard
// measures its timeouts on it.
#pragma once

#include <chrono>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/text/cp866.hpp"

namespace testsupport {

class PacedConsole : public plat::con::Console {
 public:
  explicit PacedConsole(plat::FakeClock& clock, int rows = 25, int cols = 80) {
    auto keys = std::make_unique<Keys>(clock);
    keys_ = keys.get();
    attach(std::make_unique<plat::con::MemoryScreen>(rows, cols), std::move(keys),
           std::make_unique<Quiet>());
  }
  void feed(std::initializer_list<int> keys) {
    for (int k : keys) keys_->script.push_back(k);
  }
  void feed(int key) { keys_->script.push_back(key); }
  // Each character of the UTF-8 text as its CP866 key.
  void feedText(std::string_view utf8) {
    for (unsigned char b : plat::text::fromUtf8(utf8, '?')) keys_->script.push_back(int(b));
  }
  bool scriptEmpty() const { return keys_->script.empty(); }

 private:
  class Keys : public plat::con::Keyboard {
   public:
    explicit Keys(plat::FakeClock& clock) : clock_(clock) {}
    std::deque<int> script;

   protected:
    int readKey(double seconds) override {
      if (seconds > 0 && seconds < 1) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        clock_.advance(seconds);
        return 0;
      }
      if (script.empty()) {
        if (seconds < 0) throw plat::con::NoKeyError("paced console: the key script ran out");
        if (seconds > 0) {
          if (++emptyWaits_ >= 1000) throw plat::con::NoKeyError("paced console: waits go on for ever");
          clock_.advance(seconds);
        }
        return 0;
      }
      emptyWaits_ = 0;
      const int k = script.front();
      script.pop_front();
      return k;
    }
    int peekKey() override { return script.empty() ? 0 : script.front(); }

   private:
    plat::FakeClock& clock_;
    int emptyWaits_ = 0;
  };
  class Quiet : public plat::con::Sound {
   public:
    void tone(int, int) override {}
  };
  Keys* keys_ = nullptr;
};

}  // namespace testsupport
