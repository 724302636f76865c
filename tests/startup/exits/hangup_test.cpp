// A lost terminal: the program runs on a pseudo-terminal that is not its controlling terminal
// (so no SIGHUP comes), the other side is closed under it, and it must end within two seconds
// with a non-zero status, its tables closed and their locks free.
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

TEST(LostTerminal, ClosedPseudoTerminalEndsTheRun) {
  std::random_device rd;
  const fsys::path root = fsys::temp_directory_path() / ("rvmo_hup_" + std::to_string(rd()));
  fsys::create_directories(root / "user");
  const fsys::path home = root / "home";
  int st = -1;
  testsupport::run({kBin + "/mkinst", home.string(), kSrc + "/data/dictionary", kSrc + "/data/demo"},
                   &st, false);
  ASSERT_EQ(st, 0);
  fsys::remove(home / "rvmo.ini");

  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &ws);
  const std::string slaveName = ptsname(master);

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // A session of its own without a controlling terminal: closing the other side sends nothing.
    setsid();
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    setenv("RVMO_HOME", home.c_str(), 1);
    setenv("HOME", (root / "user").c_str(), 1);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    const std::string exe = kBin + "/rvmo";
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Read the screen until the title row shows, then close the terminal's other side.
  std::string screen;
  const std::string title(reinterpret_cast<const char*>(u8"Система анализа"));
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (screen.find(title) == std::string::npos && Clock::now() < until) {
    struct pollfd p {master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[4096];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) screen.append(buf, size_t(n));
    }
  }
  ASSERT_NE(screen.find(title), std::string::npos) << "the desktop did not show";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // waiting for a key now
  close(master);

  const auto closed = Clock::now();
  int status = -1;
  while (status < 0 && Clock::now() - closed < std::chrono::seconds(2)) {
    status = testsupport::pollChild(pid);
    if (status < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (status < 0) {
    kill(pid, SIGKILL);
    testsupport::waitFor(pid);
    FAIL() << "still running two seconds after the terminal was lost";
  }
  EXPECT_NE(status, 0);
  // Its tables are closed: another open may take one for exclusive use.
  plat::dbf::Table t;
  std::string lpu;
  for (const auto& e : fsys::directory_iterator(home / "DAT"))
    if (e.path().filename() == "LPU.dbf" || e.path().filename() == "LPU.DBF") lpu = e.path();
  ASSERT_FALSE(lpu.empty());
  EXPECT_TRUE(t.open(lpu, plat::dbf::OpenMode::Exclusive));
  t.close();
  std::error_code ec;
  fsys::remove_all(root, ec);
}

}  // namespace
