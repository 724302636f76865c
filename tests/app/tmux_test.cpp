// End-to-end smoke test of the program under tmux: mkinst makes a demo installation from the
// shipped sources, rvmo runs in an 80x25 pane of a private tmux server, the desktop with its title
// row and status line shows, the exit keys end it and the terminal is given back.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fsys = std::filesystem;

std::string decimal(long v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Runs a program from an argument vector; returns its standard output. `status` gets the exit
// status (-1 when it could not run). With `output` false the output goes to /dev/null (a tmux
// client that starts the server would otherwise hand the pipe on to the server).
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

// A UTF-8 text from a u8 literal (the pane shows UTF-8).
std::string u8s(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

bool onPath(const std::string& prog) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    if (access((p.substr(start, end - start) + "/" + prog).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// One private tmux server with one 80x25 session running a shell command; killed at the end.
class Session {
 public:
  explicit Session(const std::string& command)
      : socket_("rvmo-app-test-" + decimal(getpid())) {
    run({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "80", "-y",
         "25", command},
        &status_, false);
  }
  ~Session() { run({"tmux", "-L", socket_, "kill-server"}, nullptr, false); }
  bool started() const { return status_ == 0; }
  std::string capture() { return run({"tmux", "-L", socket_, "capture-pane", "-p", "-t", "t"}); }
  std::string format(const std::string& f) {
    std::string s = run({"tmux", "-L", socket_, "display-message", "-p", "-t", "t", f});
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  void send(const std::string& key) {
    run({"tmux", "-L", socket_, "send-keys", "-t", "t", key}, nullptr, false);
  }
  // Polls the screen until `text` shows (at most 10 s).
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (capture().find(text) != std::string::npos) return true;
      usleep(50 * 1000);
    }
    return false;
  }

 private:
  std::string socket_;
  int status_ = -1;
};

class AppTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    unsetenv("TMUX");
    std::random_device rd;
    dir_ = fsys::temp_directory_path() / ("rvmo_app_" + std::to_string(rd()) + std::to_string(rd()));
    fsys::create_directories(dir_ / "user");
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fsys::remove_all(dir_, ec);
  }
  fsys::path dir_;
};

TEST_F(AppTmux, DemoShowsTheDesktopAndEndsCleanly) {
  const std::string src(RVMO_SOURCE_DIR), bin(RVMO_BINARY_DIR);
  const fsys::path home = dir_ / "home";
  int st = -1;
  run({bin + "/mkinst", home.string(), src + "/data/dictionary", src + "/data/demo"}, &st, false);
  ASSERT_EQ(st, 0) << "mkinst failed";
  fsys::copy_file(bin + "/rvmo", home / "rvmo");
  ASSERT_TRUE(fsys::exists(home / "PRJ" / "list.dbf"));

  // The shell stays after the program has ended, so the pane then shows its prompt line.
  const std::string cmd = "cd " + shellQuote(home.string()) + " && env HOME=" +
                          shellQuote((dir_ / "user").string()) +
                          " TERM=xterm-256color LANG=C.UTF-8 ./rvmo; echo \"rvmo exit status $?\"; "
                          "sleep 30";
  Session s(cmd);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitFor(u8s(u8"Система анализа расчетных ведомостей МО"))) << s.capture();
  std::string screen = s.capture();
  EXPECT_NE(screen.find("v.25.05"), std::string::npos) << screen;
  EXPECT_NE(screen.find(u8s(u8"Помощь")), std::string::npos) << screen;  // the status line's key bar
  EXPECT_NE(screen.find(u8s(u8"Выход")), std::string::npos) << screen;
  EXPECT_EQ(s.format("#{alternate_on}"), "1");

  s.send("F10");
  ASSERT_TRUE(s.waitFor(u8s(u8"Подтвердите выход из программы ?"))) << s.capture();
  s.send("Enter");  // "Да" is preselected
  ASSERT_TRUE(s.waitFor("rvmo exit status 0")) << s.capture();
  EXPECT_EQ(s.format("#{alternate_on}"), "0");  // the normal screen is back
  EXPECT_EQ(s.capture().find(u8s(u8"Система анализа")), std::string::npos) << s.capture();
}

}  // namespace
