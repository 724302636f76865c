// platform/core/error.hpp: the run-time error object and the exception that carries it.
//
// Every run-time error of the program (an expression that fails, a table or index that cannot be
// opened, a lock that cannot be taken, a number too long for its field) is thrown as plat::Error.
// It carries the fields of the error handler's error object: general code, operating-system code
// in DOS numbering, subsystem, subcode, description, operation, file name, severity and whether the
// operation may be retried or defaulted. The installed handler (see `ErrorHandler`) answers Retry,
// Default or Fail; the operation wrappers of the engine loop on Retry.
//
// Texts are CP866 like every text of the program.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace plat {

// General codes used by the platform (xBase numbering).
enum GenCode : int {
  EG_ARG = 1,
  EG_BOUND = 2,
  EG_STROVERFLOW = 3,
  EG_NUMOVERFLOW = 4,
  EG_ZERODIV = 5,
  EG_NUMERR = 6,
  EG_SYNTAX = 7,
  EG_COMPLEXITY = 8,
  EG_MEM = 11,
  EG_NOFUNC = 12,
  EG_NOMETHOD = 13,
  EG_NOVAR = 14,
  EG_NOALIAS = 15,
  EG_NOVARMETHOD = 16,
  EG_CREATE = 20,
  EG_OPEN = 21,
  EG_CLOSE = 22,
  EG_READ = 23,
  EG_WRITE = 24,
  EG_PRINT = 25,
  EG_UNSUPPORTED = 30,
  EG_LIMIT = 31,
  EG_CORRUPTION = 32,
  EG_DATATYPE = 33,
  EG_DATAWIDTH = 34,
  EG_NOTABLE = 35,
  EG_NOORDER = 36,
  EG_SHARED = 37,
  EG_UNLOCKED = 38,
  EG_READONLY = 39,
  EG_APPENDLOCK = 40,
  EG_LOCK = 41,
};

// Severity as the handler reads it: above 1 is an error, else a warning.
enum Severity : int { ES_WHOCARES = 0, ES_WARNING = 1, ES_ERROR = 2, ES_CATASTROPHIC = 3 };

struct ErrorInfo {
  int genCode = 0;          // GenCode
  int osCode = 0;           // DOS numbering (2 not found, 5 access denied, 32 sharing violation ...)
  std::string subsystem;    // "DBFNTX", "BASE", "TERM" ...; empty when unknown
  int subCode = 0;          // 0 when unknown
  std::string description;  // CP866
  std::string operation;    // CP866, the failed operation or the expression text
  std::string fileName;     // CP866, the program's (DOS) form of the file concerned
  int severity = ES_ERROR;
  bool canRetry = false;
  bool canDefault = false;
  int tries = 0;            // how often the operation was retried so far
};

class Error : public std::runtime_error {
 public:
  explicit Error(ErrorInfo info);
  const ErrorInfo& info() const { return info_; }
  ErrorInfo& info() { return info_; }
  // The program's call levels when the error was made, as the call-levels hook listed them
  // (empty without a hook): an error that ends the program after its levels were left is still
  // logged with them.
  const std::string& callLevels() const { return levels_; }

 private:
  ErrorInfo info_;
  std::string levels_;
};

// The hook that lists the program's current call levels (the framework keeps the trace); every
// Error made afterwards keeps its listing. Returns the previous hook.
using CallLevelsHook = std::string (*)();
CallLevelsHook setCallLevelsHook(CallLevelsHook hook);

// DOS code of an errno value (ENOENT 2, ENOTDIR 3, EMFILE 4, EACCES 5, EBADF 6, ENOMEM 8, EROFS 19,
// EIO 29 on write / 30 on read, EAGAIN and EWOULDBLOCK 32 ...).
int dosCodeFromErrno(int err, bool writing = false);

// What the installed handler answers for an error.
enum class ErrorAction { Retry, Default, Fail };

// The installed run-time error handler. With none installed every error is Fail (rethrown).
// `runWithHandler` runs `op`, and while it throws plat::Error asks the handler: Retry runs it again,
// Default returns false without rethrowing (the caller tests the network-error flag or the result),
// Fail rethrows. It returns true when `op` completed.
using ErrorHandler = std::function<ErrorAction(ErrorInfo&)>;
ErrorHandler setErrorHandler(ErrorHandler h);  // returns the previous handler
const ErrorHandler& errorHandler();
bool runWithHandler(const std::function<void()>& op);

}  // namespace plat
