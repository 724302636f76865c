// tests/platform/proc/run_test.cpp: running programs from argument vectors and command lines.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/config.hpp"
#include "platform/proc/run.hpp"
#include "platform/text/literal.hpp"

namespace {

using namespace plat::proc;
namespace stdfs = std::filesystem;

// Runs real child programs and checks their exit codes, captured output, input, working directory
// and error log, then the splitting of Windows command lines and the lookup of their programs in
// the settings. The helper program writes each argument followed by a NUL and then its working
// directory, and exits with the argument count; splitNul turns that text back into a list, so n
// arguments give n + 1 entries. The command line test changes process-wide settings and one
// environment variable, and puts both back at its end.
std::vector<std::string> splitNul(const std::string& s) {
  std::vector<std::string> out;
  size_t b = 0;
  for (size_t e; (e = s.find('\0', b)) != std::string::npos; b = e + 1) out.push_back(s.substr(b, e - b));
  out.push_back(s.substr(b));  // the working directory line
  return out;
}

TEST(Run, ChattyChildIsReadToTheEndAndItsExitCodeReturned) {
  std::vector<std::string> argv{"/bin/sh", "-c", "head -c 1048576 /dev/zero; exit 3"};
  // No output string is given here, yet the child must still be able to write its whole megabyte
  // and finish.
  EXPECT_EQ(run(argv), 3);
  std::string out;
  RunOptions o;
  o.output = &out;
  EXPECT_EQ(run(argv, o), 3);
  // A megabyte is more than a pipe normally holds, so waiting for the exit before reading would
  // hang.
  EXPECT_EQ(out.size(), 1048576u);
  // Much on standard error does not block either.
  EXPECT_EQ(run({"/bin/sh", "-c", "head -c 1048576 /dev/zero >&2; exit 4"}), 4);
}

TEST(Run, ArgumentsArriveLiterallyWithoutAShell) {
  std::string out;
  RunOptions o;
  o.output = &out;
  std::vector<std::string> argv{PRINTARGS_PATH, "a b\"; rm -rf x", "$(id)", "*", "", "'q'"};
  // The helper exits with its argument count, so 5 shows that the empty argument was passed on and
  // nothing was split or expanded.
  EXPECT_EQ(run(argv, o), 5);
  std::vector<std::string> got = splitNul(out);
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0], "a b\"; rm -rf x");
  EXPECT_EQ(got[1], "$(id)");
  EXPECT_EQ(got[2], "*");
  EXPECT_EQ(got[3], "");
  EXPECT_EQ(got[4], "'q'");
}

TEST(Run, ExitBySignalAndProgramsThatCannotStart) {
  // A death by signal is reported the way shells do it: 128 plus the signal number, 143 for
  // SIGTERM.
  EXPECT_EQ(run({"/bin/sh", "-c", "kill -TERM $$"}), 128 + 15);
  EXPECT_EQ(run({"/nonexistent/program"}), -1);
  EXPECT_EQ(run({"no-such-program-on-the-path-rvmo"}), -1);
  EXPECT_EQ(run({}), -1);
  RunOptions o;
  o.workDir = "/nonexistent/dir";
  // The program exists, but a working directory that cannot be entered counts as a failed start.
  EXPECT_EQ(run({"/bin/true"}, o), -1);
}

TEST(Run, StandardInputWorkingDirectoryAndErrorLog) {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/tmp/rvmo_proc_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  std::string out;
  RunOptions o;
  o.output = &out;
  EXPECT_EQ(run({"/bin/cat"}, o), 0);  // stdin is /dev/null: no wait for input
  EXPECT_EQ(out, "");
  o.workDir = dir;
  EXPECT_EQ(run({"/bin/pwd"}, o), 0);
  EXPECT_EQ(out, dir + "\n");
  // run does not empty the string itself: below, the second shell prints nothing on standard
  // output and the text of the first is still there.
  out.clear();
  o.stderrLog = dir + "/run.log";
  EXPECT_EQ(run({"/bin/sh", "-c", "echo to-out; echo to-log >&2"}, o), 0);
  EXPECT_EQ(run({"/bin/sh", "-c", "echo again >&2"}, o), 0);
  EXPECT_EQ(out, "to-out\n");
  std::ifstream f(dir + "/run.log");
  std::stringstream s;
  s << f.rdbuf();
  // Both runs are in the log, so each run appends to the file instead of truncating it.
  EXPECT_EQ(s.str(), "to-log\nagain\n");
  stdfs::remove_all(dir);
}

// Bytes given for standard input arrive whole while the output is read at the same time: a child
// that echoes 4 MB never blocks on either pipe. A child that stops reading its input is -1.
TEST(Run, GivenInputIsFedWhileTheOutputIsRead) {
  std::string data(4 << 20, '\0');
  // i * 7 alone repeats every 256 bytes; i / 4096 shifts each 4 KB block by one, so byte 0 is 0
  // and byte 4096 is 1, and a lost or swapped neighbouring block shows up.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 4096);
  std::string_view in(data);
  std::string out;
  RunOptions o;
  o.output = &out;
  o.input = &in;
  EXPECT_EQ(run({"/bin/cat"}, o), 0);
  EXPECT_EQ(out, data);
  // An empty view is still given input: the child sees the end of its input at once and succeeds.
  std::string_view empty;
  o.input = &empty;
  out.clear();
  EXPECT_EQ(run({"/bin/cat"}, o), 0);
  EXPECT_EQ(out, "");
  o.input = &in;
  // The child exits with 0 without reading; the undelivered input turns that into -1.
  EXPECT_EQ(run({"/bin/true"}, o), -1);
}

// The program name has its own rule: quotes group, backslashes are plain. In later arguments, 2n
// backslashes before a quote give n backslashes and a grouping quote, and 2n + 1 give n
// backslashes and a literal quote.
TEST(SplitCommandLine, WindowsRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"ora2dbf.exe fact4ved.ini \"year=2025&month=01\" hide",
       {"ora2dbf.exe", "fact4ved.ini", "year=2025&month=01", "hide"}},
      {"  prog   a\tb  ", {"prog", "a", "b"}},
      {"", {}},
      {"   ", {}},
      {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
      {"C:\\dir\\\\x.exe a", {"C:\\dir\\\\x.exe", "a"}},  // no escapes in the program name
      {"p \"a b\" c", {"p", "a b", "c"}},
      {"p a\"b c\"d", {"p", "ab cd"}},
      {"p \\\"a", {"p", "\"a"}},               // 1 backslash + quote: literal quote
      {"p \\\\\"a b\"", {"p", "\\a b"}},       // 2 backslashes + quote: one backslash, quote groups
      {"p \\\\\\\"a", {"p", "\\\"a"}},         // 3 backslashes + quote
      {"p a\\\\b", {"p", "a\\\\b"}},           // backslashes not before a quote stay
      {"p \"a\"\"b\"", {"p", "a\"b"}},         // doubled quote inside quotes
      {"p \"\"", {"p", ""}},                   // an empty argument
      {"p \"unterminated arg", {"p", "unterminated arg"}},
      {"p a\"; rm -rf x\"", {"p", "a; rm -rf x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

TEST(RunCommandLine, ProgramComesFromTheSettingsAndRunsInTheInstallation) {
  char tmpl[] = "/tmp/rvmo_proc_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  plat::config::reset();
  plat::config::setInstallDir(dir);
  plat::config::setProgramPath("ora2dbf.exe", PRINTARGS_PATH);
  std::string argsFile = dir + "/args";
  ::setenv("RVMO_ARGS_OUT", argsFile.c_str(), 1);

  // The lookup ignores letter case and a Windows directory in front of the name.
  EXPECT_EQ(programHostPath("ORA2DBF.EXE"), PRINTARGS_PATH);
  EXPECT_EQ(programHostPath("C:\\RVMO\\ora2dbf.exe"), PRINTARGS_PATH);
  EXPECT_EQ(programHostPath("other.exe"), "");
  // A relative path lies in the installation directory, whatever PATH holds.
  plat::config::setProgramPath("rel.exe", "tools/rel");
  EXPECT_EQ(programHostPath("rel.exe"), dir + "/tools/rel");
  plat::config::setProgramPath("bare.exe", "true");
  EXPECT_EQ(programHostPath("bare.exe"), dir + "/true");
  // A program called true is normally found through PATH, so -1 shows that only the installation
  // directory is tried.
  EXPECT_EQ(runCommandLine("bare.exe"), -1);
  std::string line = std::string("ORA2DBF.EXE fact4ved.ini \"year=2025&month=01; rm -rf x\" hide ") +
                     std::string("отчёт"_cp);
  EXPECT_EQ(runCommandLine(line), 4);
  std::ifstream f(argsFile, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  std::vector<std::string> got = splitNul(s.str());
  // Four arguments and the working directory entry.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], "fact4ved.ini");
  EXPECT_EQ(got[1], "year=2025&month=01; rm -rf x");
  EXPECT_EQ(got[2], "hide");
  EXPECT_EQ(got[3], "\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82");  // UTF-8 for the child
  EXPECT_EQ(got[4], "cwd=" + dir);

  EXPECT_EQ(runCommandLine("other.exe a b"), -1);
  EXPECT_EQ(runCommandLine(""), -1);
  ::unsetenv("RVMO_ARGS_OUT");
  // The settings outlive the test, so they are cleared before the directory they point to is
  // removed.
  plat::config::reset();
  stdfs::remove_all(dir);
}

}  // namespace
