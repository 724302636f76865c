// reception/recvui.cpp: tones, messages and pass windows of the receive.
#include "reception/recvui.hpp"

#include "framework/msgbox.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"

namespace rc::ui {

void refusalTones() {
  fw::SOUND(400, 1);
  fw::SOUND(800, 1);
  fw::SOUND(400, 1);
}

void say(const std::string& line, const std::string& box) {
  if (fw::batchMode()) {
    plat::con::console().writeLine(line);
  } else if (!box.empty()) {
    fw::PMSG(box);
  }
}

PassWindow::PassWindow(const std::string& title, uint32_t total) : total_(total) {
  // `n_` stays -1, so step() draws nothing and the destructor closes nothing, but step() still
  // checks for a stop.
  if (fw::noKeyWaits()) return;
  fw::WindowRecord r;
  r.palette = 4;
  r.height = 5;
  r.width = 40;
  r.title = title;
  r.frame = true;
  r.shadow = true;
  r.mode = 5;
  n_ = fw::XPWOPEN(r);
  if (n_ > 0) line_ = fw::PRUNLINE(1, 2, 34, total ? total : 1);
  // Redraws about a hundred times at most: 1000 steps give 1000 / 100 + 1 = 11, so every 11th step
  // is drawn. The added 1 keeps the divisor in step() above zero for short passes.
  every_ = total_ / 100 + 1;
}

PassWindow::~PassWindow() {
  if (n_ > 0) {
    fw::PWSELECT(n_);
    fw::XPWCLOSE();
  }
}

void PassWindow::step(uint32_t done) {
  if (n_ > 0 && (done % every_ == 0 || done == total_)) fw::PSETRUNLINE(line_, done);
  checkStop();
}

namespace {

volatile std::sig_atomic_t gTermAsked = 0;
// A count, not a flag, so NoStop objects may nest.
int gNoStop = 0;

extern "C" void onTerm(int) { gTermAsked = 1; }

}  // namespace

Stopped::Stopped() : std::runtime_error("SIGTERM") {}

StopOnTerm::StopOnTerm() {
  // Drops a request left from before this object, which would otherwise end the new receive at its
  // first step.
  gTermAsked = 0;
  struct sigaction sa {};
  sa.sa_handler = onTerm;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, &previous_);
}

StopOnTerm::~StopOnTerm() { ::sigaction(SIGTERM, &previous_, nullptr); }

void checkStop() {
  // The request is not cleared while a NoStop lives, so the first check after the last one ends
  // throws.
  if (gTermAsked && gNoStop == 0) throw Stopped();
}

NoStop::NoStop() { ++gNoStop; }
NoStop::~NoStop() { --gNoStop; }

}  // namespace rc::ui
