// platform/core/error.cpp: the error object, the errno mapping and the installed handler.
#include "platform/core/error.hpp"

#include <cerrno>

namespace plat {

// The what() text is the description plus the file name, or the operation when no file is named:
// "Open error" with file "A.DBF" reads "Open error A.DBF".
static std::string summary(const ErrorInfo& i) {
  std::string s = i.description;
  if (!i.fileName.empty()) s += " " + i.fileName;
  else if (!i.operation.empty()) s += " " + i.operation;
  return s;
}

static CallLevelsHook& levelsHook() {
  static CallLevelsHook h = nullptr;
  return h;
}

CallLevelsHook setCallLevelsHook(CallLevelsHook hook) {
  CallLevelsHook old = levelsHook();
  levelsHook() = hook;
  return old;
}

// The base class is initialised first, so summary reads `info` before it is moved into info_. The
// hook runs here, while the levels of the throwing code still stand.
Error::Error(ErrorInfo info)
    : std::runtime_error(summary(info)), info_(std::move(info)), levels_(levelsHook() ? levelsHook()() : std::string()) {}

// `writing` matters for EIO alone.
int dosCodeFromErrno(int err, bool writing) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EBUSY: case ETXTBSY: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EROFS: return 19;
    case EIO: return writing ? 29 : 30;
    case EAGAIN: return 32;
    case EDEADLK: return 33;
    case ENOSPC: return 39;
    case EEXIST: return 80;
    default: return 31;  // general failure
  }
}

// A function-local static is built on first use, so a handler can be installed even from another
// file's static initialiser.
static ErrorHandler& slot() {
  static ErrorHandler h;
  return h;
}

ErrorHandler setErrorHandler(ErrorHandler h) {
  ErrorHandler old = std::move(slot());
  slot() = std::move(h);
  return old;
}

const ErrorHandler& errorHandler() { return slot(); }

bool runWithHandler(const std::function<void()>& op) {
  int tries = 0;
  for (;;) {
    try {
      op();
      return true;
    } catch (Error& e) {
      // Counted outside the exception, since a rerun of `op` may throw a new Error: the first
      // failure reports 0, the next 1.
      e.info().tries = tries++;
      // The handler gets the error's own record, so what it changes there is still in the error
      // rethrown below.
      ErrorAction a = slot() ? slot()(e.info()) : ErrorAction::Fail;
      if (a == ErrorAction::Retry) continue;
      if (a == ErrorAction::Default) return false;
      throw;
    }
  }
}

}  // namespace plat
