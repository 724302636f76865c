// framework/errorhandler.hpp: the run-time error handler of the program, its message texts, the
// run-time error log and the program's call-level trace.
//
// Every run-time error (plat::Error, platform/core/error.hpp) reaches `VITRAERROR`, installed as
// the platform's error handler. It promises:
//   - a division by zero is answered Default (the evaluator's result, 0, stands) without a
//     message;
//   - a failed shared open (open error with sharing violation) and a failed append lock, when they
//     may be defaulted, are answered Default without a message: the operation returns false and
//     the workspace's network-error flag is set, for the caller to test;
//   - any other error shows its message (`ERRORMESSA`) with the buttons "~Завершить", "~Повтоpить"
//     (when the operation may be retried) and "~Создать" (for a missing file or a damaged one,
//     unless a table creation is already running), the last one preselected and "~Завершить" on
//     Esc. "~Повтоpить" answers Retry. "~Создать" rebuilds the missing or damaged table or index
//     from the data dictionary through the creation hook and answers Retry, so the operation is
//     repeated. "~Завершить" clears the screen, writes the run-time error log and ends the program
//     with exit code 1. The box is shown on the terminal also when the error comes while screen
//     output is buffered; the buffering is resumed at the same depth when the handler returns;
//   - in batch mode (or without a terminal) nothing waits for a key: the message goes to the
//     console lines, the log is written and the program ends with exit code 1.
//
// The run-time error log is "hb_err.txt" in the current directory, replaced by each fatal error:
// the date and time, the message parts after its title, a rule of 79 "─" and the call levels
// (at most 20, innermost first; "И т.д. ..." when there are more).
//
// Call levels: C++ keeps no call stack of program functions that could be listed, so the program
// records a level wherever it enters one of its main functions, menus (and the menu item chosen),
// forms, browses, reports and the receive's steps: FW_TRACE() pushes the current function's
// (file, function, line) on a program-wide trace, FW_TRACE_NAMED(name) the same under a name of
// the program's own (a main function, a menu item); both are RAII guards that pop the entry when
// the scope ends, by return or by exception. An error that reaches the handler is met while its
// levels are still on the trace; every plat::Error also keeps the listing of the levels it was
// made under, for the log of an error that reaches the program's entry instead.
//
// Not thread-safe: the program has one thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace fw {

// ---- call levels -----------------------------------------------------------------------------

struct TraceEntry {
  const char* file = "";
  std::string function;
  int line = 0;
};

class TraceGuard {
 public:
  TraceGuard(const char* file, std::string function, int line);
  ~TraceGuard();
  TraceGuard(const TraceGuard&) = delete;
  TraceGuard& operator=(const TraceGuard&) = delete;
};

#define FW_TRACE_CAT2(a, b) a##b
#define FW_TRACE_CAT(a, b) FW_TRACE_CAT2(a, b)
// Pushes the current function on the call-level trace for the rest of the scope.
#define FW_TRACE() ::fw::TraceGuard FW_TRACE_CAT(fwTrace_, __LINE__)(__FILE__, __func__, __LINE__)
// The same under a name of the program's own (a text, CP866).
#define FW_TRACE_NAMED(name) \
  ::fw::TraceGuard FW_TRACE_CAT(fwTrace_, __LINE__)(__FILE__, (name), __LINE__)

// The trace, outermost first.
const std::vector<TraceEntry>& callLevels();

// ---- the handler -----------------------------------------------------------------------------

// The handler's answer: Default for the silent cases, Retry for "~Повтоpить" and "~Создать";
// "~Завершить" does not return (the program ends).
plat::ErrorAction VITRAERROR(plat::ErrorInfo& error);
// The message text: title, "Ошибка Ранпеp:", the quoted description with the file or operation
// and the codes, the DOS code and its cause.
std::string ERRORMESSA(const plat::ErrorInfo& error);
// "|" followed by the cause of a DOS error code in quotes (nothing after "|" for other codes).
std::string DOSERRORST(int code);

// Installs VITRAERROR as the platform's error handler; → the previous one.
plat::ErrorHandler installErrorHandler();

// A request to create a table or index from the data dictionary: the directory (DOS or host form,
// ending with a separator, empty for the current one), the file stem without extension
// ("ved2025", "TST"; the creation maps a year register's stem to its dictionary entry) and the
// index numbers (empty: the table with all its indexes).
struct CreateRequest {
  std::string directory;
  std::string stem;
  std::vector<int> indexes;
};
// The creation hook ("~Создать"): the start-up area registers the dictionary's creation
// function; → true when it ran. Without a hook "~Создать" is not offered.
using CreateHook = std::function<bool(const CreateRequest&)>;
CreateHook setCreateHook(CreateHook hook);
// Whether a table creation is running (then "~Создать" is not offered); empty: never.
void setCreationRunningHook(std::function<bool()> hook);

// The request "~Создать" makes for a failing file name ("C:\DAT\ved20252.ntx" → directory
// "C:\DAT\", stem "ved2025", index 2).
CreateRequest createRequestFor(std::string_view fileName);

// Writes the run-time error log into `path` (default "hb_err.txt" in the current directory):
// the message parts after the title, the rule and the call levels. False when the file could not
// be opened (the console line "Ошибка открытия файла:" and the code are written instead).
bool writeErrorLog(const std::string& message, const std::string& path = "hb_err.txt");
// The log of a run-time error that ends the program outside the handler (it reached the program's
// entry): its message and the call levels it was raised under, which the error kept when it was
// made (the trace has been left by then). False as for writeErrorLog.
bool writeErrorLogOf(const plat::Error& error, const std::string& path = "hb_err.txt");

}  // namespace fw
