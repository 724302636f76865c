// platform/proc/run.hpp: running external programs from an argument vector, never through a shell.
//
// `run` starts a program with posix_spawn: argv[0] is the program (a path, or a name looked up in
// PATH), every further element arrives at the child as one argument exactly as given, whatever
// blanks, quotes or shell characters it holds. Standard input is /dev/null, or the bytes the caller
// gives, written while the output is read so that neither pipe can fill up. A hidden run reads the
// child's standard output to its end (kept when the caller asks for it, else discarded), so a
// chatty child never blocks on a full pipe, and sends its standard error to the run log file or to
// /dev/null; a visible run lets the child use the terminal. `run` waits for the child and answers
// its exit code, 128 + the signal that ended it, or -1 when it could not be started or did not
// take all of the bytes given for its standard input.
//
// The program's own command-line entry (`runCommandLine`) takes a Windows-style command line,
// splits it by the Windows argument rules (quotes and backslashes), looks the program's name up
// in the settings' [programs] map (an unmapped program is -1) and runs it in the installation
// directory with its output discarded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat::proc {

struct RunOptions {
  // Receives the child's standard output (hidden runs); null discards it.
  std::string* output = nullptr;
  // Host working directory of the child; empty keeps ours.
  std::string workDir;
  // Visible: standard output and error go to our terminal. Hidden: they do not.
  bool visible = false;
  // Hidden runs: host file that the child's standard error is appended to; empty: /dev/null.
  std::string stderrLog;
  // Bytes for the child's standard input (null: /dev/null). The view must outlive the call.
  const std::string_view* input = nullptr;
};

// Runs argv (UTF-8, as the host takes it) and waits; see above. An empty argv is -1.
int run(const std::vector<std::string>& argv, const RunOptions& options = {});

// Splits a Windows command line into its arguments: blanks and tabs separate, double quotes group
// (and are removed), 2n backslashes before a quote become n and the quote groups, 2n+1 backslashes
// before a quote become n and a literal quote, other backslashes are literal; inside quotes a
// doubled quote is a literal quote. The first word (the program) takes no backslash escapes.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// The host path the settings give for a program name ("ora2dbf.exe", compared case-insensitively;
// a DOS path counts by its file name; a relative path lies in the installation directory), or ""
// when it is not mapped.
std::string programHostPath(std::string_view name);

// The program's command-line entry: splits the CP866 command line, converts the arguments to UTF-8,
// maps the program through the settings and runs it hidden in the installation directory with its
// output discarded. Answers the exit code, or -1 when the program is unmapped or cannot start.
int runCommandLine(std::string_view commandLine);

}  // namespace plat::proc
