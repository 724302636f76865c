// platform/proc/run.cpp: posix_spawn of an argument vector, the Windows command-line splitter and
// the program's command-line entry over the settings' program map.
#include "platform/proc/run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/config.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/cp866.hpp"

extern char** environ;

namespace plat::proc {
namespace {

// Owns the file actions and attributes of one spawn.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// SIGPIPE ignored while it lives: a child that stops reading its input makes a write fail with
// EPIPE instead of ending this program.
struct IgnoreSigpipe {
  struct sigaction old {};
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old);
  }
  ~IgnoreSigpipe() { ::sigaction(SIGPIPE, &old, nullptr); }
  IgnoreSigpipe(const IgnoreSigpipe&) = delete;
  IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;
};

// Feeds `input` to inFd and reads outFd to its end, whichever is ready, so that neither pipe can
// fill up; either descriptor may be -1. Both are closed on return. → false when not every input
// byte was taken.
bool pump(int& inFd, int& outFd, std::string_view input, std::string* output) {
  size_t done = 0;
  if (inFd >= 0 && input.empty()) closeFd(inFd);
  if (inFd >= 0) ::fcntl(inFd, F_SETFL, ::fcntl(inFd, F_GETFL) | O_NONBLOCK);
  bool inputOk = true;
  char buf[65536];
  while (inFd >= 0 || outFd >= 0) {
    pollfd fds[2];
    int n = 0;
    if (inFd >= 0) fds[n++] = pollfd{inFd, POLLOUT, 0};
    if (outFd >= 0) fds[n++] = pollfd{outFd, POLLIN, 0};
    if (::poll(fds, nfds_t(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < n; ++k) {
      if (!fds[k].revents) continue;
      if (fds[k].fd == inFd) {
        const ssize_t w = ::write(inFd, input.data() + done, input.size() - done);
        if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (w <= 0) {
          inputOk = false;
          closeFd(inFd);
          continue;
        }
        done += size_t(w);
        if (done == input.size()) closeFd(inFd);
      } else {
        const ssize_t r = ::read(outFd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
          closeFd(outFd);
          continue;
        }
        if (output) output->append(buf, size_t(r));
      }
    }
  }
  if (inFd >= 0 || outFd >= 0) inputOk = false;  // poll failed
  closeFd(inFd);
  closeFd(outFd);
  return inputOk && done == input.size();
}

}  // namespace

int run(const std::vector<std::string>& argv, const RunOptions& options) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  SpawnSetup s;
  // The child starts with default signal handling and an empty mask, whatever the console set.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU,
                  SIGWINCH})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&s.attr, &none);
  posix_spawnattr_setsigdefault(&s.attr, &defaults);
  posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  int inFd[2] = {-1, -1};
  if (options.input) {
    if (::pipe2(inFd, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_adddup2(&s.actions, inFd[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
  }
  int pipeFd[2] = {-1, -1};
  if (!options.visible) {
    if (::pipe2(pipeFd, O_CLOEXEC) != 0) {
      closeFd(inFd[0]);
      closeFd(inFd[1]);
      return -1;
    }
    posix_spawn_file_actions_adddup2(&s.actions, pipeFd[1], 1);
    if (options.stderrLog.empty())
      posix_spawn_file_actions_addopen(&s.actions, 2, "/dev/null", O_WRONLY, 0);
    else
      posix_spawn_file_actions_addopen(&s.actions, 2, options.stderrLog.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0600);
  }
  if (!options.workDir.empty())
    posix_spawn_file_actions_addchdir_np(&s.actions, options.workDir.c_str());

  pid_t pid = -1;
  int rc = argv[0].find('/') == std::string::npos
               ? posix_spawnp(&pid, args[0], &s.actions, &s.attr, args.data(), environ)
               : posix_spawn(&pid, args[0], &s.actions, &s.attr, args.data(), environ);
  closeFd(pipeFd[1]);
  closeFd(inFd[0]);
  if (rc != 0) {
    closeFd(pipeFd[0]);
    closeFd(inFd[1]);
    return -1;
  }
  bool inputTaken = true;
  {
    IgnoreSigpipe quiet;
    inputTaken = pump(inFd[1], pipeFd[0], options.input ? *options.input : std::string_view(),
                      options.output);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (!inputTaken) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::vector<std::string> splitCommandLine(std::string_view cl) {
  std::vector<std::string> out;
  size_t i = 0, n = cl.size();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (i < n && blank(cl[i])) ++i;
  if (i >= n) return out;
  // The program name: quotes group, backslashes are plain characters.
  {
    std::string word;
    bool quoted = false;
    for (; i < n && (quoted || !blank(cl[i])); ++i) {
      if (cl[i] == '"') quoted = !quoted;
      else word += cl[i];
    }
    out.push_back(word);
  }
  for (;;) {
    while (i < n && blank(cl[i])) ++i;
    if (i >= n) break;
    std::string word;
    bool quoted = false;
    while (i < n && (quoted || !blank(cl[i]))) {
      char c = cl[i];
      if (c == '\\') {
        size_t k = 0;
        while (i < n && cl[i] == '\\') ++k, ++i;
        if (i < n && cl[i] == '"') {
          word.append(k / 2, '\\');
          if (k % 2) {
            word += '"';
            ++i;
          }
          // an even count leaves the quote to the quote rule below
        } else {
          word.append(k, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < n && cl[i + 1] == '"') {
          word += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
        continue;
      }
      word += c;
      ++i;
    }
    out.push_back(word);
  }
  return out;
}

std::string programHostPath(std::string_view name) {
  std::string base = fs::fileName(name);
  size_t slash = base.rfind('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  if (base.empty()) return "";
  auto p = config::programPath(text::toUtf8(base));
  if (!p) return "";
  // A relative path is taken from the installation directory, never looked up in PATH.
  if (p->front() != '/') return config::installDir() + "/" + *p;
  return *p;
}

int runCommandLine(std::string_view commandLine) {
  std::vector<std::string> words = splitCommandLine(commandLine);
  if (words.empty()) return -1;
  std::string program = programHostPath(words[0]);
  if (program.empty()) return -1;
  std::vector<std::string> argv{program};
  for (size_t k = 1; k < words.size(); ++k) argv.push_back(text::toUtf8(words[k]));
  RunOptions o;
  o.workDir = config::installDir();
  return run(argv, o);
}

}  // namespace plat::proc
