// End-to-end smoke test of the program under tmux: mkinst makes a demo installation from the
// shipped sources, rvmo runs in an 80x25 pane of a private tmux server, the operator login shows
// the demo operator, the exit question can be declined, the operator logs in without a password,
// the desktop with its title row and status line shows, the exit keys end it and the terminal is
// given back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "tests/support/tmux.hpp"

namespace {

namespace fsys = std::filesystem;
using testsupport::decimal;
using testsupport::onPath;
using testsupport::run;

using testsupport::u8s;

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// One private tmux server with one 80x25 session running a shell command; killed at the end.
class Session : public testsupport::TmuxSession {
 public:
  explicit Session(const std::string& command)
      : TmuxSession("rvmo-app-test-" + decimal(getpid())) {
    launch({"-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "80", "-y", "25", command});
  }
  // Polls the screen until `t` shows (at most 10 s).
  bool waitFor(const std::string& t) const { return TmuxSession::waitFor(t, 10); }
  // Polls the screen until `t` is gone (at most 10 s).
  bool waitGone(const std::string& t) const {
    for (int i = 0; i < 200; ++i) {
      if (capture().find(t) == std::string::npos) return true;
      usleep(50000);
    }
    return false;
  }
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
  // A demo installation made by mkinst with the program copied in, and the shell command that
  // runs it and then shows its exit status; "" when mkinst failed.
  std::string demoCommand() {
    const std::string src(RVMO_SOURCE_DIR), bin(RVMO_BINARY_DIR);
    const fsys::path home = dir_ / "home";
    int st = -1;
    run({bin + "/mkinst", home.string(), src + "/data/dictionary", src + "/data/demo"}, &st, false);
    if (st != 0) return "";
    fsys::copy_file(bin + "/rvmo", home / "rvmo");
    return "cd " + shellQuote(home.string()) + " && env HOME=" + shellQuote((dir_ / "user").string()) +
           " TERM=xterm-256color LANG=C.UTF-8 ./rvmo; echo \"rvmo exit status $?\"; sleep 30";
  }
  fsys::path dir_;
};

TEST_F(AppTmux, DemoLogsInShowsTheDesktopAndEndsCleanly) {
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
  // The login: the demo operator; Esc asks the exit question and "Нет" (its Esc) stays.
  ASSERT_TRUE(s.waitFor(u8s(u8"Выбор оператора"))) << s.capture();
  ASSERT_TRUE(s.waitFor(u8s(u8"Иванова Н.П."))) << s.capture();
  s.send("Escape");
  ASSERT_TRUE(s.waitFor(u8s(u8"Подтвердите выход из программы ?"))) << s.capture();
  s.send("Escape");
  ASSERT_TRUE(s.waitGone(u8s(u8"Подтвердите выход из программы ?"))) << s.capture();
  EXPECT_NE(s.capture().find(u8s(u8"Выбор оператора")), std::string::npos) << s.capture();
  // Enter chooses the operator; an empty password and "Нет" to the warning log in without one.
  s.send("Enter");
  ASSERT_TRUE(s.waitFor(u8s(u8"Введите пароль"))) << s.capture();
  s.send("Enter");
  ASSERT_TRUE(s.waitFor(u8s(u8"Предупреждаем, что при отказе от пароля"))) << s.capture();
  s.send("Escape");
  ASSERT_TRUE(s.waitGone(u8s(u8"Выбор оператора"))) << s.capture();
  std::string screen = s.capture();
  EXPECT_NE(screen.find("v.25.05"), std::string::npos) << screen;
  EXPECT_NE(screen.find(u8s(u8"Помощь")), std::string::npos) << screen;  // the status line's key bar
  EXPECT_NE(screen.find(u8s(u8"Выход")), std::string::npos) << screen;
  EXPECT_EQ(s.format("#{alternate_on}"), "1");

  // The year menu follows the start; Esc there ends the run.
  ASSERT_TRUE(s.waitFor(u8s(u8" год"))) << s.capture();
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("rvmo exit status 0")) << s.capture();
  EXPECT_EQ(s.format("#{alternate_on}"), "0");  // the normal screen is back
  EXPECT_EQ(s.capture().find(u8s(u8"Система анализа")), std::string::npos) << s.capture();
}

// The working year on the demo: the first year of the menu, the districts of "Районы области",
// MO 101 of "Дальний район" and its register screen with rows; Esc up to the exit question, whose
// "Да" ends the run and gives the terminal back.
TEST_F(AppTmux, DemoWalksDownToARegisterScreen) {
  const std::string cmd = demoCommand();
  ASSERT_FALSE(cmd.empty()) << "mkinst failed";
  Session s(cmd);
  ASSERT_TRUE(s.started());
  ASSERT_EQ(testsupport::loginToDemoYear(s), "");
  // г. Приморск, г. Северогорск, Областные ..., Районы области.
  for (int i = 0; i < 3; ++i) s.send("Down");
  s.send("Enter");
  ASSERT_TRUE(s.waitFor(u8s(u8"Дальний район"))) << s.capture();
  s.send("Enter");
  ASSERT_TRUE(s.waitFor(u8s(u8"Дальняя центральная районная больница"))) << s.capture();
  s.send("Down");
  s.send("Enter");
  ASSERT_TRUE(s.waitFor(u8s(u8"Поликлиника"))) << s.capture();  // the place menu
  s.send("Enter");
  ASSERT_TRUE(s.waitFor(u8s(u8"Профиль врача"))) << s.capture();
  ASSERT_TRUE(s.waitFor(u8s(u8"Терапия"))) << s.capture();
  EXPECT_NE(s.capture().find("520.40"), std::string::npos) << s.capture();
  for (int i = 0; i < 4; ++i) {
    s.send("Escape");
    usleep(300 * 1000);
  }
  ASSERT_TRUE(s.waitFor(u8s(u8"Подтвердите выход из программы ?"))) << s.capture();
  s.send("Enter");  // "Да " is preselected
  ASSERT_TRUE(s.waitFor("rvmo exit status 0")) << s.capture();
  EXPECT_EQ(s.format("#{alternate_on}"), "0");
}

}  // namespace
