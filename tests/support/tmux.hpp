// tests/support/tmux.hpp: a driver for end-to-end tests under tmux.
//
// A test runs its program in a detached session "t" on a private tmux server (its own socket), sends
// keys with send-keys and reads the screen with capture-pane; the server is killed at the end.
// Also the plumbing for that: running a program from an argument vector and looking for a
// program on PATH; and the demo installation's login to its working year, which several tests
// walk through before their own screens. POSIX only, no project libraries.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline std::string decimal(long v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Runs a program from an argument vector; returns its standard output. `status` gets the exit
// status (-1 when it could not run). With `output` false the output goes to /dev/null: a tmux
// client that starts the server would otherwise pass the pipe on to the server, which keeps it
// open for ever.
inline std::string run(const std::vector<std::string>& argv, int* status = nullptr,
                       bool output = true) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDWR);
    dup2(output ? fds[1] : devnull, 1);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 2);
    }
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// Whether an executable `prog` is in one of the PATH directories.
inline bool onPath(const std::string& prog) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string file = p.substr(start, end - start) + "/" + prog;
    if (access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// A private tmux server on the socket `socket` whose session "t" the user starts with `launch`.
// `captureFlags` are added to capture-pane when the screen is read (such as "-J").
class TmuxSession {
 public:
  explicit TmuxSession(std::string socket, std::vector<std::string> captureFlags = {})
      : socket_(std::move(socket)), captureFlags_(std::move(captureFlags)) {}
  ~TmuxSession() { tmux({"kill-server"}, nullptr, false); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Runs "tmux -L <socket> <args>", as `run` does.
  std::string tmux(const std::vector<std::string>& args, int* status = nullptr,
                   bool output = true) const {
    std::vector<std::string> argv = {"tmux", "-L", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, status, output);
  }
  // Runs the tmux command that starts the server and the session; its status tells `started`.
  void launch(const std::vector<std::string>& args) { tmux(args, &status_, false); }
  bool started() const { return status_ == 0; }

  std::string capture() const {
    std::vector<std::string> args = {"capture-pane", "-p"};
    args.insert(args.end(), captureFlags_.begin(), captureFlags_.end());
    args.insert(args.end(), {"-t", "t"});
    return tmux(args);
  }
  // The session's value of a tmux format such as "#{alternate_on}", without the line end.
  std::string format(const std::string& f) const {
    std::string s = tmux({"display-message", "-p", "-t", "t", f});
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  void send(const std::string& key) const { tmux({"send-keys", "-t", "t", key}, nullptr, false); }

  // Polls the screen until `text` shows (at most `seconds`: generous, as a loaded machine runs the
  // tests beside many others; a screen that shows returns at once).
  bool waitFor(const std::string& text, int seconds = 15) const {
    for (int i = 0; i < seconds * 20; ++i) {
      if (capture().find(text) != std::string::npos) return true;
      usleep(50 * 1000);
    }
    return false;
  }
  // Polls the screen until a line ends with `text` (capture-pane drops trailing blanks).
  bool waitForLineEnd(const std::string& text, int seconds = 15) const {
    for (int i = 0; i < seconds * 20; ++i) {
      std::string screen = capture();
      size_t start = 0;
      while (start < screen.size()) {
        size_t end = screen.find('\n', start);
        if (end == std::string::npos) end = screen.size();
        std::string line = screen.substr(start, end - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.size() >= text.size() &&
            line.compare(line.size() - text.size(), text.size(), text) == 0)
          return true;
        start = end + 1;
      }
      usleep(50 * 1000);
    }
    return false;
  }

 private:
  std::string socket_;
  std::vector<std::string> captureFlags_;
  int status_ = -1;
};

// UTF-8 text of a u8 literal, as tmux shows the program's screen.
inline std::string u8s(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

// On the demo's operator list: picks the first operator, gives no password and declines the offer
// of one, then opens 2025, the first year of the menu, at its territory browse. Returns an empty
// text when every screen came in time, else what was awaited and the screen where it stopped.
inline std::string loginToDemoYear(const TmuxSession& s, int seconds = 20) {
  struct Step {
    const char* key;
    const char8_t* then;
  };
  static const Step steps[] = {{nullptr, u8"Выбор оператора"},
                               {"Enter", u8"Введите пароль"},
                               {"Enter", u8"Предупреждаем, что при отказе от пароля"},
                               {"Escape", u8"2025 год"},
                               {"Home", nullptr},
                               {"Enter", u8"Города и районы области - 2025год"}};
  for (const Step& st : steps) {
    if (st.key) s.send(st.key);
    if (st.then && !s.waitFor(u8s(st.then), seconds))
      return "awaited \"" + u8s(st.then) + "\" on\n" + s.capture();
  }
  return "";
}

}  // namespace testsupport
