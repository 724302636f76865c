// platform/console/headless.cpp: the test console: key script, fake clock, screen dump, tone log.
#include "platform/console/headless.hpp"

#include <deque>

#include "platform/core/error.hpp"
#include "platform/text/cp866.hpp"

namespace plat::con {

namespace {
// Limit for timed waits in a row once the script is empty. The wait that reaches it throws instead
// of advancing the clock, so a polling loop cannot run on for ever.
constexpr int kMaxEmptyWaits = 10000;
}

// The reference binds to the console's own clock_ pointer, not to a clock object, so that member
// must be set before this is built and must outlive its use.
class HeadlessConsole::Keys : public Keyboard {
 public:
  explicit Keys(plat::FakeClock*& clock) : clock_(clock) {}

  struct Step {
    bool idle = false;
    int key = 0;
  };
  std::deque<Step> script;

 protected:
  // A negative `seconds` waits for ever, 0 polls and a positive value is a timeout. Each call
  // takes at most one step off the script, and time passes on the fake clock only when no key is
  // returned.
  int readKey(double seconds) override {
    if (script.empty()) {
      if (seconds < 0) throw NoKeyError("headless console: the key script ran out during a key wait");
      if (seconds > 0) {
        if (++emptyWaits_ >= kMaxEmptyWaits)
          throw NoKeyError("headless console: the key script ran out; timed waits go on for ever");
        clock_->advance(seconds);
      }
      return 0;
    }
    Step s = script.front();
    script.pop_front();
    // Any scripted step, even an idle one, starts the count of empty waits again.
    emptyWaits_ = 0;
    // A poll with 0 seconds also uses up the idle step, but no time passes for it.
    if (s.idle) {
      if (seconds > 0) clock_->advance(seconds);
      else if (seconds < 0) clock_->advance(1.0);
      return 0;
    }
    return s.key;
  }

  // An idle step at the front hides the keys behind it until readKey removes it; peeking consumes
  // nothing.
  int peekKey() override {
    if (script.empty() || script.front().idle) return 0;
    return script.front().key;
  }

 private:
  plat::FakeClock*& clock_;
  int emptyWaits_ = 0;
};

class HeadlessConsole::Beeper : public Sound {
 public:
  explicit Beeper(plat::FakeClock*& clock) : clock_(clock) {}
  void tone(int hz, int ms) override {
    log.push_back(Tone{hz, ms});
    // Dividing by 1000.0 keeps fractions: a 250 ms tone moves the clock by 0.25 s, where integer
    // division would give 0.
    if (ms > 0) clock_->advance(ms / 1000.0);
  }
  std::vector<Tone> log;

 private:
  plat::FakeClock*& clock_;
};

HeadlessConsole::HeadlessConsole(int rows, int cols, plat::FakeClock* clock) : clock_(clock) {
  if (!clock_) {
    ownClock_ = std::make_unique<plat::FakeClock>();
    clock_ = ownClock_.get();
    // The old clock has to be read before setClock replaces it, since the destructor puts it back.
    prevClock_ = &plat::clock();
    plat::setClock(clock_);
  }
  auto keys = std::make_unique<Keys>(clock_);
  auto beeper = std::make_unique<Beeper>(clock_);
  // Raw pointers are taken before the move below empties the unique_ptrs; feed and tones reach the
  // script and the log through them.
  keys_ = keys.get();
  beeper_ = beeper.get();
  attach(std::make_unique<MemoryScreen>(rows, cols), std::move(keys), std::move(beeper));
}

HeadlessConsole::~HeadlessConsole() {
  // Restores the old clock only if ours is still the installed one, so a clock that someone set
  // later stays in place.
  if (ownClock_ && &plat::clock() == clock_) plat::setClock(prevClock_);
}

void HeadlessConsole::feed(std::initializer_list<int> keys) {
  for (int k : keys) feed(k);
}

void HeadlessConsole::feed(int key) { keys_->script.push_back(Keys::Step{false, key}); }

void HeadlessConsole::feedText(std::string_view utf8) {
  // The unsigned loop variable keeps Cyrillic bytes in 128-255; as negative numbers they could be
  // taken for function keys, which have codes below 0.
  for (unsigned char b : text::fromUtf8(utf8)) feed(int(b));
}

void HeadlessConsole::feedIdle(int steps) {
  for (int i = 0; i < steps; ++i) keys_->script.push_back(Keys::Step{true, 0});
}

// Steps are queued as they are parsed, so when a bad token throws, the tokens before it stay in
// the script.
void HeadlessConsole::feedScript(std::string_view script) {
  size_t i = 0;
  // Never returns: the code after each call relies on the throw, for example to avoid using `end`
  // when a quote is not closed.
  auto bad = [](std::string_view tok) {
    ErrorInfo e;
    e.genCode = EG_ARG;
    e.subsystem = "TERM";
    e.description = "unknown key in a key script: " + std::string(tok);
    throw Error(e);
  };
  while (i < script.size()) {
    if (script[i] == ' ' || script[i] == '\t' || script[i] == '\n') {
      ++i;
      continue;
    }
    if (script[i] == '"') {
      size_t end = script.find('"', i + 1);
      if (end == std::string_view::npos) bad(script.substr(i));
      feedText(script.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t end = script.find_first_of(" \t\n", i);
    if (end == std::string_view::npos) end = script.size();
    std::string_view tok = script.substr(i, end - i);
    i = end;
    // Converted first because keyFromName counts bytes: the letter in "Alt+Ч" must be a single
    // one. Errors still quote the UTF-8 token.
    std::string cp = text::fromUtf8(tok);
    if (cp.size() == 4 && (cp == "idle" || cp == "IDLE" || cp == "Idle")) {
      feedIdle();
      continue;
    }
    int key = keyFromName(cp);
    // Decimal codes need two characters or more, as a lone digit has already matched as a
    // character: "5" is key 53, while "05" is code 5 and "-1" is F2.
    if (key == 0) {
      bool number = !cp.empty();
      size_t d = (cp[0] == '-' && cp.size() > 1) ? 1 : 0;
      for (size_t k = d; k < cp.size(); ++k)
        if (cp[k] < '0' || cp[k] > '9') number = false;
      // Six characters, sign included, keep the value at 999999 or less, so the sum below cannot
      // overflow an int.
      if (!number || cp.size() > 6) bad(tok);
      int v = 0;
      for (size_t k = d; k < cp.size(); ++k) v = v * 10 + (cp[k] - '0');
      key = d ? -v : v;
      // Zero means "no key", so "00" is refused.
      if (key == 0) bad(tok);
    }
    feed(key);
  }
}

bool HeadlessConsole::scriptEmpty() const { return keys_->script.empty(); }

std::string HeadlessConsole::rowText(int row) const {
  std::string bytes;
  const auto& s = const_cast<HeadlessConsole*>(this)->screen();
  for (int c = 0; c < s.cols(); ++c) {
    unsigned char ch = s.at(row, c).ch;
    bytes += ch == 0 ? ' ' : char(ch);
  }
  return text::toUtf8(bytes, true);
}

std::string HeadlessConsole::screenText() const {
  std::string out;
  for (int r = 0; r < rows(); ++r) {
    out += rowText(r);
    out += '\n';
  }
  return out;
}

std::string HeadlessConsole::attrText(int row) const {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  const auto& s = const_cast<HeadlessConsole*>(this)->screen();
  for (int c = 0; c < s.cols(); ++c) {
    uint8_t a = s.at(row, c).attr;
    // High half first: attribute 0x1F gives "1F", and cell c starts at offset 2 * c.
    out += hex[a >> 4];
    out += hex[a & 15];
  }
  return out;
}

// Refers to the live log: later tones show up in it and clearTones empties it.
const std::vector<Tone>& HeadlessConsole::tones() const { return beeper_->log; }
void HeadlessConsole::clearTones() { beeper_->log.clear(); }

}  // namespace plat::con
