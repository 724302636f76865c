// platform/console/line.cpp: the batch console: lines to stdout and the log, no key waits.
#include "platform/console/line.hpp"

#include "platform/text/cp866.hpp"

namespace plat::con {

namespace {

class NoKeyboard : public Keyboard {
 protected:
  int readKey(double seconds) override {
    if (seconds != 0) throw NoKeyError("batch console: a key wait in a run without a keyboard");
    return 0;
  }
  int peekKey() override { return 0; }
};

class Silence : public Sound {
 public:
  void tone(int, int) override {}
};

// The text with every control character (below 32, and 127) written as "\xHH": a name that came
// from outside (a file name of a batch run) must never reach a terminal as its own commands.
std::string escaped(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size());
  static const char hex[] = "0123456789ABCDEF";
  for (char ch : cp866) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

LineConsole::LineConsole(std::FILE* out, Sink log, int rows, int cols)
    : out_(out), log_(std::move(log)) {
  attach(std::make_unique<MemoryScreen>(rows, cols), std::make_unique<NoKeyboard>(),
         std::make_unique<Silence>());
}

LineConsole::~LineConsole() {
  if (out_) std::fflush(out_);
}

void LineConsole::write(std::string_view text) {
  const std::string cp866 = escaped(text);
  if (out_) {
    std::string u = text::toUtf8(cp866);
    std::fwrite(u.data(), 1, u.size(), out_);
  }
  if (log_) log_(cp866);
}

void LineConsole::writeLine(std::string_view text) {
  const std::string cp866 = escaped(text);
  if (out_) {
    std::string u = text::toUtf8(cp866);
    u += '\n';
    std::fwrite(u.data(), 1, u.size(), out_);
    std::fflush(out_);
  }
  if (log_) {
    std::string s(cp866);
    s += "\r\n";
    log_(s);
  }
}

}  // namespace plat::con
