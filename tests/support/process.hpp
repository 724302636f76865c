// tests/support/process.hpp: child processes for the tests that share files between processes.
//
// `spawn` runs a body in a forked child, `waitFor` collects its exit code, and `Signal` is a pipe
// that one process posts a byte to and another waits on. GoogleTest and POSIX only.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

namespace testsupport {

// Runs `body` in a child process; returns its pid. The child exits 0 when body returns true, 1
// when it returns false or throws (the exception's text goes to stderr).
template <class F>
pid_t spawn(F body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    bool ok = false;
    try {
      ok = body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
    }
    std::fflush(stderr);
    _exit(ok ? 0 : 1);
  }
  return pid;
}

// The child's exit code, or 128 + the signal that ended it.
inline int waitFor(pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// A pipe used as a one-byte signal between two processes.
struct Signal {
  int fd[2];
  Signal() { EXPECT_EQ(pipe(fd), 0); }
  ~Signal() {
    close(fd[0]);
    close(fd[1]);
  }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  void post() { EXPECT_EQ(write(fd[1], "x", 1), 1); }
  bool wait() {
    char c;
    return read(fd[0], &c, 1) == 1;
  }
};

}  // namespace testsupport
