// platform/console/line.hpp: the console of batch runs: plain lines, no terminal, no keys.
//
// Batch runs (and the messages written before a screen exists) print console lines instead of
// drawing. `write` and `writeLine` go to the output stream as UTF-8 and, when a log sink is given,
// to the sink as CP866 (lines ended by CR LF), like SET ALTERNATE into the batch log; a control
// character in the text (below 32, or 127) is written as "\xHH", never sent as itself. The screen
// and windows exist in memory so that drawing code runs unchanged, but nothing of them is shown.
// Any wait for a key (inkey) throws NoKeyError: in a batch run every question has its batch
// answer, and a wait would hang the run. Tones are silent.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console/console.hpp"

namespace plat::con {

class LineConsole : public Console {
 public:
  using Sink = std::function<void(std::string_view cp866)>;

  explicit LineConsole(std::FILE* out = stdout, Sink log = {}, int rows = 25, int cols = 80);
  ~LineConsole() override;

  bool interactive() const override { return false; }
  void write(std::string_view cp866) override;
  void writeLine(std::string_view cp866) override;
  void setLog(Sink log) { log_ = std::move(log); }
  const Sink& log() const { return log_; }

 private:
  std::FILE* out_;
  Sink log_;
};

}  // namespace plat::con
