// The program on a pseudo-terminal that is not its controlling terminal (so closing the other
// side sends no SIGHUP): a lost terminal ends the run within two seconds with a non-zero status,
// its tables closed and their locks free; a terminal that cannot place the cursor is refused; the
// switch help screen stays until a key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/dbf/table.hpp"
#include "tests/support/process.hpp"
#include "tests/support/tmux.hpp"

namespace {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;
const std::string kBin = RVMO_BINARY_DIR, kSrc = RVMO_SOURCE_DIR;

std::string u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// rvmo on a demo installation, its terminal the slave side of a fresh 80 x 25 pseudo-terminal.
class OnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root = fsys::temp_directory_path() / ("rvmo_pty_" + std::to_string(rd()));
    fsys::create_directories(root / "user");
    home = root / "home";
    int st = -1;
    testsupport::run(
        {kBin + "/mkinst", home.string(), kSrc + "/data/dictionary", kSrc + "/data/demo"}, &st,
        false);
    ASSERT_EQ(st, 0);
    fsys::remove(home / "rvmo.ini");
  }
  void TearDown() override {
    if (master >= 0) close(master);
    if (pid > 0 && testsupport::pollChild(pid) < 0) {
      kill(pid, SIGKILL);
      testsupport::waitFor(pid);
    }
    std::error_code ec;
    fsys::remove_all(root, ec);
  }

  void start(const std::string& term, const std::vector<std::string>& args = {}) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &ws);
    const std::string slaveName = ptsname(master);
    std::vector<std::string> argv{kBin + "/rvmo"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::fflush(nullptr);
    pid = fork();
    if (pid == 0) {
      setsid();  // a session without a controlling terminal
      const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      setenv("RVMO_HOME", home.c_str(), 1);
      setenv("HOME", (root / "user").c_str(), 1);
      setenv("TERM", term.c_str(), 1);
      setenv("LANG", "C.UTF-8", 1);
      std::vector<char*> a;
      for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
      a.push_back(nullptr);
      execv(a[0], a.data());
      _exit(127);
    }
  }
  // Reads the terminal until `text` shows, the child ends or `seconds` pass.
  bool readUntil(const std::string& text, double seconds) {
    const auto until = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    while (output.find(text) == std::string::npos && Clock::now() < until) {
      struct pollfd p {master, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) output.append(buf, size_t(n));
        else if (n <= 0 && testsupport::pollChild(pid) >= 0) break;
      }
    }
    return output.find(text) != std::string::npos;
  }
  // The exit status once the child ended within `seconds`, else -1.
  int endedWithin(double seconds) {
    const auto until = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    for (;;) {
      const int st = testsupport::pollChild(pid);
      if (st >= 0) {
        pid = -1;
        return st;
      }
      if (Clock::now() >= until) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Keep the terminal drained, so that the child never blocks writing to it.
      if (master >= 0) {
        struct pollfd p {master, POLLIN, 0};
        char buf[4096];
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && read(master, buf, sizeof buf) > 0) {}
      }
    }
  }

  fsys::path root, home;
  int master = -1;
  pid_t pid = -1;
  std::string output;
};

TEST_F(OnPty, LostTerminalEndsTheRun) {
  start("xterm-256color");
  ASSERT_TRUE(readUntil(u8(u8"Система анализа"), 20)) << "the desktop did not show";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // waiting for a key now
  close(master);
  master = -1;
  const int status = endedWithin(2);
  ASSERT_GE(status, 0) << "still running two seconds after the terminal was lost";
  EXPECT_NE(status, 0);
  // Its tables are closed: another open may take one for exclusive use.
  std::string lpu;
  for (const auto& e : fsys::directory_iterator(home / "DAT"))
    if (e.path().filename() == "LPU.dbf" || e.path().filename() == "LPU.DBF") lpu = e.path();
  ASSERT_FALSE(lpu.empty());
  plat::dbf::Table t;
  EXPECT_TRUE(t.open(lpu, plat::dbf::OpenMode::Exclusive));
  t.close();
}

TEST_F(OnPty, TerminalThatCannotPlaceTheCursorIsRefused) {
  start("dumb");
  EXPECT_TRUE(readUntil("unknown terminal type dumb", 10)) << output;
  EXPECT_EQ(endedWithin(5), 1) << output;
}

TEST_F(OnPty, SwitchHelpScreenStaysUntilAKey) {
  start("xterm-256color", {"{?}"});
  ASSERT_TRUE(readUntil(u8(u8"{}"), 20)) << output;
  EXPECT_EQ(endedWithin(0.5), -1) << "the screen was gone at once";
  ASSERT_EQ(write(master, "\r", 1), 1);
  EXPECT_EQ(endedWithin(5), 0);
}

}  // namespace
