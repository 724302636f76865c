// tests/support/process.hpp: child processes for the tests that share files between processes.
//
// `spawn` runs a body in a forked child, `startProgram` runs a program with extra environment
// variables, `waitFor` and `pollChild` collect their exit code, and `Signal` is a pipe that one
// process posts a byte to and another waits on. GoogleTest and POSIX only.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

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

// Runs the program `argv` (argv[0] a path) with the variables `env` set, standard input from
// /dev/null and its output and errors appended to the file `log`; returns its pid. The child leads
// a process group of its own, so that a signal to it reaches no test process.
inline pid_t startProgram(const std::vector<std::string>& argv,
                          const std::vector<std::pair<std::string, std::string>>& env,
                          const std::string& log = "/dev/null") {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// As waitFor, but -1 at once while the child still runs.
inline int pollChild(pid_t pid) {
  int st = 0;
  if (waitpid(pid, &st, WNOHANG) == 0) return -1;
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
