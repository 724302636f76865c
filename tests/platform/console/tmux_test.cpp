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

#include "platform/text/literal.hpp"
#include "tests/support/tmux.hpp"

namespace {

using testsupport::decimal;
using testsupport::onPath;
using testsupport::run;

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
class Session : public testsupport::TmuxSession {
 public:
  Session(const std::string& term, int width, int height, bool viaShell = false)
      : TmuxSession("rvmo-console-test-" + decimal(getpid()) + "-" + decimal(++count_), {"-J"}) {
    std::vector<std::string> cmd = {"-f", "/dev/null", "start-server", ";",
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
    launch(cmd);
  }

  std::string captureWithColours() { return tmux({"capture-pane", "-p", "-e", "-t", "t"}); }
  void resize(int width, int height) {
    tmux({"resize-window", "-t", "t", "-x", decimal(width), "-y", decimal(height)}, nullptr, false);
  }

 private:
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
  const char* keys[] = {"F2", "M-x", "M-ч"_utf8, "C-Right", "Д"_utf8};
  const char* shown[] = {"-1", "-1 301", "-1 301 301", "-1 301 301 2", "-1 301 301 2 132"};
  for (size_t i = 0; i < std::size(keys); ++i) {
    s.send(keys[i]);
    ASSERT_TRUE(s.waitForLineEnd(shown[i])) << keys[i] << "\n" << s.capture();
  }
  std::string screen = s.capture();
  EXPECT_NE(screen.find("╔═╗║"_utf8), std::string::npos) << screen;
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
      {"M-1", "376"},     {"M-l", "294"},     {"M-д"_utf8, "294"},     {"ж"_utf8, "166"},
      {"Ё"_utf8, "240"},       {"a", "97"},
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
  } cases[] = {{term_, "\033[97m\033[44m╔═╗║"_utf8}, {"xterm", "\033[1m\033[37m\033[44m╔═╗║"_utf8}};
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
  s.send("F2");  // a key typed while the notice shows is not acted on
  s.resize(90, 30);
  EXPECT_TRUE(s.waitFor("╔═╗║"_utf8)) << s.capture();
  s.send("F3");
  EXPECT_TRUE(s.waitForLineEnd("-2")) << s.capture();
  EXPECT_EQ(s.capture().find("-1"), std::string::npos) << s.capture();
  EXPECT_EQ(s.capture().find("too small"), std::string::npos);
}

}  // namespace
