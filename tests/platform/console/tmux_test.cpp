// End-to-end tests of the ncursesw console under tmux: keyecho runs in a detached 80x25 session on
// a private tmux server; keys are sent with send-keys and the screen read with capture-pane.
#include <gtest/gtest.h>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string decimal(long v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Runs a program from an argument vector; returns its standard output. `status` gets the exit
// status (-1 when it could not run). With `output` false the output goes to /dev/null: a tmux
// client that starts the server would otherwise pass the pipe on to the server, which keeps it
// open for ever.
std::string run(const std::vector<std::string>& argv, int* status = nullptr, bool output = true) {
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

bool onPath(const std::string& prog) {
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

// A terminal type whose terminfo has the Ctrl+Right key (kRIT5), or "" when none is installed.
std::string termWithCtrlKeys() {
  for (const char* t : {"tmux-256color", "xterm-256color"}) {
    int st = 0;
    std::string desc = run({"infocmp", "-x", t}, &st);
    if (st == 0 && desc.find("kRIT5=") != std::string::npos) return t;
  }
  return "";
}

const std::string kKeyecho = std::string(RVMO_BINARY_DIR) + "/platform/console/keyecho";

// One private tmux server with one session running keyecho; the server is killed at the end.
class Session {
 public:
  Session(const std::string& term, int width, int height, bool viaShell = false)
      : socket_("rvmo-console-test-" + decimal(getpid()) + "-" + decimal(++count_)) {
    std::vector<std::string> cmd = {"tmux", "-L", socket_, "-f", "/dev/null", "start-server", ";",
                                    "set-option", "-g", "remain-on-exit", "on", ";",
                                    "new-session", "-d", "-s", "t", "-x", decimal(width),
                                    "-y", decimal(height)};
    if (viaShell) {
      // A shell keeps the pane open after keyecho exited, so that its last output is shown (tmux
      // may drop what a pane's own process writes just before it exits).
      cmd.push_back("env TERM=" + term + " LANG=C.UTF-8 '" + kKeyecho +
                    "'; echo \"exit status $?\"; sleep 30");
    } else {
      for (std::string a : {std::string("env"), "TERM=" + term, std::string("LANG=C.UTF-8"), kKeyecho})
        cmd.push_back(a);
    }
    run(cmd, &status_, false);
  }
  ~Session() { run({"tmux", "-L", socket_, "kill-server"}, nullptr, false); }

  bool started() const { return status_ == 0; }
  std::string captureWithColours() {
    return run({"tmux", "-L", socket_, "capture-pane", "-p", "-e", "-t", "t"});
  }
  void resize(int width, int height) {
    run({"tmux", "-L", socket_, "resize-window", "-t", "t", "-x", decimal(width), "-y", decimal(height)},
        nullptr, false);
  }
  std::string capture() { return run({"tmux", "-L", socket_, "capture-pane", "-p", "-J", "-t", "t"}); }
  std::string format(const std::string& f) {
    std::string s = run({"tmux", "-L", socket_, "display-message", "-p", "-t", "t", f});
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  void send(const std::string& key) {
    run({"tmux", "-L", socket_, "send-keys", "-t", "t", key}, nullptr, false);
  }

  // Polls the screen until `text` shows (at most 5 s).
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (capture().find(text) != std::string::npos) return true;
      usleep(50 * 1000);
    }
    return false;
  }
  // Polls the screen until a line ends with `text` (capture-pane drops trailing blanks).
  bool waitForLineEnd(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      std::string screen = capture();
      size_t start = 0;
      while (start < screen.size()) {
        size_t end = screen.find('\n', start);
        if (end == std::string::npos) end = screen.size();
        std::string line = screen.substr(start, end - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
          return true;
        start = end + 1;
      }
      usleep(50 * 1000);
    }
    return false;
  }

 private:
  std::string socket_;
  int status_ = -1;
  static inline int count_ = 0;
};

class ConsoleTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    term_ = termWithCtrlKeys();
    if (term_.empty()) GTEST_SKIP() << "no terminfo entry with kRIT5";
    unsetenv("TMUX");
    // The crash cases must not leave core files behind.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
  std::string term_;
};

TEST_F(ConsoleTmux, KeysAreDecodedAndBoxCharactersShow) {
  Session s(term_, 80, 25, true);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitFor("Keys:")) << s.capture();
  const char* keys[] = {"F2", "M-x", "M-ч", "C-Right", "Д"};
  const char* shown[] = {"-1", "-1 301", "-1 301 301", "-1 301 301 2", "-1 301 301 2 132"};
  for (size_t i = 0; i < std::size(keys); ++i) {
    s.send(keys[i]);
    ASSERT_TRUE(s.waitForLineEnd(shown[i])) << keys[i] << "\n" << s.capture();
  }
  std::string screen = s.capture();
  EXPECT_NE(screen.find("╔═╗║"), std::string::npos) << screen;
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("exit status 0")) << s.capture();
  EXPECT_EQ(s.format("#{alternate_on}"), "0");  // the terminal was given back
  EXPECT_NE(s.capture().find("keys: -1 301 301 2 132 27"), std::string::npos) << s.capture();
}

TEST_F(ConsoleTmux, FunctionCursorAndAltKeys) {
  struct Case {
    const char* key;  // tmux key name
    const char* code;
  } cases[] = {
      {"F1", "28"},       {"F10", "-9"},      {"F11", "-40"},     {"F12", "-41"},
      {"S-F3", "-12"},    {"C-F8", "-27"},    {"M-F2", "-31"},    {"M-F3", "-32"},
      {"Up", "5"},        {"Down", "24"},     {"Left", "19"},     {"Right", "4"},
      {"Home", "1"},      {"End", "6"},       {"PPage", "18"},    {"NPage", "3"},
      {"IC", "22"},       {"DC", "7"},        {"C-Left", "26"},   {"C-Up", "397"},
      {"C-Down", "401"},  {"C-Home", "29"},   {"C-End", "23"},    {"C-PPage", "31"},
      {"C-NPage", "30"},  {"BSpace", "8"},    {"Tab", "9"},       {"BTab", "271"},
      {"Enter", "13"},    {"C-t", "20"},      {"C-y", "25"},      {"M-Q", "272"},
      {"M-1", "376"},     {"M-l", "294"},     {"M-д", "294"},     {"ж", "166"},
      {"Ё", "240"},       {"a", "97"},
  };
  Session s(term_, 80, 25, true);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitFor("Keys:"));
  std::string expect;
  for (const Case& c : cases) {
    s.send(c.key);
    if (!expect.empty()) expect += ' ';
    expect += c.code;
    // Only the last 80 characters of the codes are on the screen.
    std::string tail = expect.size() > 70 ? expect.substr(expect.size() - 70) : expect;
    ASSERT_TRUE(s.waitForLineEnd(tail)) << c.key << " should give " << c.code << "\n" << s.capture();
  }
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("exit status 0")) << s.capture();
  EXPECT_NE(s.capture().find("keys: " + expect + " 27"), std::string::npos) << s.capture();
}

TEST_F(ConsoleTmux, SignalsAndCrashesGiveTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT}) {
    Session s(term_, 80, 25, true);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitFor("Keys:"));
    EXPECT_EQ(s.format("#{alternate_on}"), "1");
    // keyecho is the child of the pane's shell.
    std::string shell = s.format("#{pane_pid}");
    std::ifstream list("/proc/" + shell + "/task/" + shell + "/children");
    std::string children;
    std::getline(list, children);
    long pid = 0;
    std::from_chars(children.data(), children.data() + children.size(), pid);
    ASSERT_GT(pid, 0) << children;
    kill(pid_t(pid), sig);
    // The shell reports death by the signal, and the terminal was given back before it.
    EXPECT_TRUE(s.waitFor("exit status " + decimal(128 + sig))) << sig << "\n" << s.capture();
    EXPECT_EQ(s.format("#{alternate_on}"), "0") << sig;
  }
}

TEST_F(ConsoleTmux, SmallTerminalIsRefused) {
  Session s(term_, 60, 20, true);
  ASSERT_TRUE(s.started());
  EXPECT_TRUE(s.waitFor("keyecho: terminal too small: 80x25 needed, 60x20 found")) << s.capture();
  EXPECT_TRUE(s.waitFor("exit status 1")) << s.capture();
}

}  // namespace

namespace {

TEST_F(ConsoleTmux, ColoursOnSixteenAndEightColourTerminals) {
  // keyecho draws the box in +W/B: bright white on blue, or bold white on an 8-colour terminal.
  struct Case {
    std::string term;
    const char* sgr;
  } cases[] = {{term_, "\033[97m\033[44m╔═╗║"}, {"xterm", "\033[1m\033[37m\033[44m╔═╗║"}};
  for (const Case& c : cases) {
    Session s(c.term, 80, 25, true);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitFor("Keys:")) << c.term;
    std::string screen = s.captureWithColours();
    EXPECT_NE(screen.find(c.sgr), std::string::npos) << c.term << "\n" << screen;
  }
}

TEST_F(ConsoleTmux, ShrunkTerminalShowsANoticeUntilItIsLargeEnough) {
  Session s(term_, 80, 25, true);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitFor("Keys:"));
  s.resize(60, 20);
  EXPECT_TRUE(s.waitFor("terminal too small: 80x25 needed, 60x20 now")) << s.capture();
  s.send("F2");  // keys still count while the notice shows
  s.resize(90, 30);
  EXPECT_TRUE(s.waitFor("╔═╗║")) << s.capture();
  EXPECT_TRUE(s.waitForLineEnd("-1")) << s.capture();
  EXPECT_EQ(s.capture().find("too small"), std::string::npos);
}

}  // namespace
