// app/rvmo.cpp: the program: chooses the console backend, passes the command line to the
// framework and starts the main function.
//
// The console is the ncursesw terminal when standard input and output are a terminal and the run
// is not a batch receive (mode word "A"); otherwise the line console, which prints console lines
// and never waits for a key. The installation directory is the executable's directory unless
// RVMO_HOME names another (platform/core/config.hpp); the run's current directory is the program
// directory. In a batch run each command word must be one non-empty argument without blanks.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/desktop.hpp"
#include "framework/errorhandler.hpp"
#include "platform/console/console.hpp"
#include "platform/console/curses.hpp"
#include "platform/console/line.hpp"
#include "platform/core/config.hpp"
#include "platform/core/error.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "reception/driver.hpp"
#include "reports/reports.hpp"
#include "startup/mainproc.hpp"

using namespace plat::text::literals;

namespace {

// True when the first command word outside the switch group in braces is "A" or "a".
bool batchWord(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += a + " ";
  const size_t open = line.find('{');
  if (open != std::string::npos) {
    const size_t close = line.find('}', open + 1);
    if (close != std::string::npos) line.erase(open, close - open + 1);
  }
  std::vector<std::string> words = plat::tokens(line, " ");
  return !words.empty() && (words[0] == "A" || words[0] == "a");
}

// In a batch run every command word is one argument as given: an empty one, or one holding a
// blank, would shift the words after it ("N0012504 1" read as a file and a mode, "" dropped so
// that the mode is taken for the file). The offending argument, or none.
std::optional<std::string> badBatchArgument(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (!a.empty() && a.front() == '{') continue;  // the switch group
    if (a.empty() || a.find_first_of(" \t") != std::string::npos) return a;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(plat::text::fromUtf8(argv[i], '?'));
  // The settings file is read before anything else: a malformed one ends the run with the line
  // that is wrong and status 1, interactive or in batch mode.
  try {
    plat::config::load();
  } catch (const plat::Error& e) {
    std::fprintf(stderr, "rvmo: %s\n", plat::text::toUtf8(e.info().description).c_str());
    return 1;
  }

  if (batchWord(args)) {
    if (auto bad = badBatchArgument(args)) {
      std::fprintf(stderr, "rvmo: %s '%s'\n",
                   "пустой или составной параметр пакетного приема"_utf8,
                   plat::text::toUtf8(*bad).c_str());
      std::fprintf(stderr, "%s\n", "вызов: rvmo A ФАЙЛ [РЕЖИМ [ОПЕРАТОР]]"_utf8);
      return 2;
    }
  }

  std::unique_ptr<plat::con::Console> console;
  try {
    if (!batchWord(args) && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
      console = std::make_unique<plat::con::CursesConsole>();
    else
      console = std::make_unique<plat::con::LineConsole>(stdout);
  } catch (const plat::Error& e) {
    std::fprintf(stderr, "rvmo: %s\n", plat::text::toUtf8(e.info().description).c_str());
    return 1;
  }
  plat::con::setConsole(console.get());
  // The run works in its program directory, as the files it names without a directory expect.
  plat::fs::setCurrentDir(plat::config::programDir());
  fw::setCommandLine(args);
  rc::registerReceive();
  rp::registerReports();
  try {
    su::PSTARTUP();
  } catch (const plat::Error& e) {
    // A run-time error that no handler met ends the run as the handler's end would: with the
    // run-time error log and the levels it was raised under.
    fw::writeErrorLogOf(e);
    plat::con::setConsole(nullptr);
    console.reset();
    std::fprintf(stderr, "rvmo: %s %s\n", plat::text::toUtf8(e.info().operation).c_str(),
                 plat::text::toUtf8(e.info().description).c_str());
    return 1;
  }
  plat::con::setConsole(nullptr);
  return 0;
}
