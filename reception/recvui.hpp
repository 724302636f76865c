// reception/recvui.hpp: what the receive shows while it works, the same in every step: the tones
// of a refusal, a message that is a console line in batch runs and a box otherwise, and a window
// with a progress line over a pass (nothing in batch runs); the end of a receive asked for by
// SIGTERM, taken at the next progress step so that it runs the receive's clean-up.
#pragma once

#include <csignal>
#include <cstdint>
#include <stdexcept>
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
  // Advances the progress line; throws Stopped when a SIGTERM asked the receive to end.
  void step(uint32_t done);

 private:
  int n_ = -1;
  uint32_t total_ = 0;
  uint32_t every_ = 1;
  fw::ProgressLine line_;
};

// A receive asked to end by SIGTERM: thrown at a progress step, it unwinds through the
// receive's closing tail like a run-time error.
struct Stopped : std::runtime_error {
  Stopped();
};

// While it lives, SIGTERM only notes that the receive is to end (the previous disposition comes
// back with its end).
class StopOnTerm {
 public:
  StopOnTerm();
  ~StopOnTerm();
  StopOnTerm(const StopOnTerm&) = delete;
  StopOnTerm& operator=(const StopOnTerm&) = delete;

 private:
  struct sigaction previous_ {};
};

// Throws Stopped when a SIGTERM came and no NoStop lives.
void checkStop();

// While it lives, a SIGTERM waits: the work that must be whole (the transfer) runs to its end.
class NoStop {
 public:
  NoStop();
  ~NoStop();
  NoStop(const NoStop&) = delete;
  NoStop& operator=(const NoStop&) = delete;
};

}  // namespace rc::ui
