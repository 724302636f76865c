// reception/recvui.hpp: what the receive shows while it works, the same in every step: the tones
// of a refusal, a message that is a console line in batch runs and a box otherwise, and a window
// with a progress line over a pass (nothing in batch runs).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/services.hpp"

namespace rc::ui {

// The three tones of a refusal or a failed write (400, 800, 400 Hz).
void refusalTones();
// Batch: `line` as a console line; interactive: the message box `box` ("" shows nothing).
void say(const std::string& line, const std::string& box);

// A window titled `title` with a progress line over `total` steps, open while it lives.
class PassWindow {
 public:
  PassWindow(const std::string& title, uint32_t total);
  ~PassWindow();
  PassWindow(const PassWindow&) = delete;
  PassWindow& operator=(const PassWindow&) = delete;
  void step(uint32_t done);

 private:
  int n_ = -1;
  uint32_t total_ = 0;
  uint32_t every_ = 1;
  fw::ProgressLine line_;
};

}  // namespace rc::ui
