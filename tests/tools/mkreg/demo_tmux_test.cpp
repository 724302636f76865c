// tests/tools/mkreg/demo_tmux_test.cpp: the demo's month received from the register screen. Under
// tmux, scripts/demo.sh (what `make demo` runs) makes a fresh demo installation with mkreg's April
// 2025 registers in IMPORT and starts the program; the operator logs in, opens year 2025, MO 1, the
// polyclinic, April, and F7 receives "N0012504.DBF": the viewer shows the protocol, "Да" accepts
// the file and the register screen then shows the new rows, whose visits the generated file gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/tmux.hpp"
#include "tests/tools/mkreg/fixture.hpp"

namespace {

using namespace mkregtest;

using testsupport::u8s;
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The visits column summed over the register screen's rows of a speciality.
long visitsOnScreen(const std::string& screen, const std::string& speciality) {
  long sum = 0;
  std::istringstream in(screen);
  std::string line;
  const std::string bar = u8s(u8"│");
  while (std::getline(in, line)) {
    if (line.find(speciality) == std::string::npos) continue;
    std::vector<std::string> cells;
    for (size_t p = 0, q; (q = line.find(bar, p)) != std::string::npos; p = q + bar.size())
      cells.push_back(line.substr(p, q - p));
    if (cells.size() >= 5) sum += std::atol(cells[4].c_str());
  }
  return sum;
}

TEST(DemoTmux, TheMonthsPolyclinicRegisterIsReceivedFromTheRegisterScreen) {
  if (!testsupport::onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  unsetenv("TMUX");
  testsupport::TempDir dir("demo_tmux");
  const std::string home = dir.path("home"), user = dir.path("user");
  std::filesystem::create_directories(user);
  const std::string cmd = "cd " + quoted(RVMO_SOURCE_DIR) + " && env HOME=" + quoted(user) +
                          " TERM=xterm-256color LANG=C.UTF-8 scripts/demo.sh " + quoted(RVMO_BINARY_DIR) + " " +
                          quoted(home) + "; echo \"rvmo exit status $?\"; sleep 30";
  testsupport::TmuxSession s("rvmo-demo-test-" + testsupport::decimal(getpid()));
  s.launch({"-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "80", "-y", "25", cmd});
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitFor(u8s(u8"Выбор оператора"), 60)) << s.capture();
  // The oracle: the visits of MO 1 at place 1 of the insurer the screen opens on (3) by
  // speciality 1001, the records removed by an earlier control left out.
  long want = 0;
  for (const Row& r : rows(caseless(std::filesystem::path(home) / "IMPORT", "N0012504.DBF")))
    if (num(r, "PLACE") == 1 && txt(r, "COD_SMO") == "3" && num(r, "COD_SPEC") == 1001 && num(r, "DELETED") != 5)
      ++want;
  ASSERT_GT(want, 0);

  ASSERT_EQ(testsupport::loginToDemoYear(s), "");
  s.send("Down");  // г. Северогорск
  s.send("Enter");
  ASSERT_TRUE(s.waitFor(u8s(u8"Городская поликлиника № 1"))) << s.capture();
  s.send("Down");
  s.send("Down");
  s.send("Enter");
  ASSERT_TRUE(s.waitFor(u8s(u8"Помощь на дому"))) << s.capture();  // the place menu
  s.send("Enter");
  ASSERT_TRUE(s.waitFor(u8s(u8"Профиль врача"))) << s.capture();
  ASSERT_NE(s.capture().find(u8s(u8"ООО \"Страховая медицинская ком")), std::string::npos) << s.capture();
  // The month menu opens on the screen's month (it follows the clock); April is the fourth item.
  const char8_t* months[] = {u8"Январь ", u8"Февраль ", u8"Март ", u8"Апрель ", u8"Май ", u8"Июнь ",
                             u8"Июль ", u8"Август ", u8"Сентябрь ", u8"Октябрь ", u8"Ноябрь ", u8"Декабрь "};
  int shown = -1;
  const std::string top = s.capture().substr(0, s.capture().find('\n'));
  for (int i = 0; i < 12; ++i)
    if (top.find(u8s(months[i])) != std::string::npos) shown = i;
  ASSERT_GE(shown, 0) << top;
  s.send("F5");
  ASSERT_TRUE(s.waitFor(u8s(u8"Январь"))) << s.capture();
  for (int i = shown; i != 3; i += shown > 3 ? -1 : 1) {
    usleep(300 * 1000);
    s.send(shown > 3 ? "Up" : "Down");
  }
  usleep(300 * 1000);
  s.send("Enter");
  ASSERT_TRUE(s.waitFor(u8s(u8"Апрель   2025г."))) << s.capture();
  const std::string before = s.capture();

  s.send("F7");
  ASSERT_TRUE(s.waitFor("C:\\RVMO\\IMPORT")) << s.capture();
  ASSERT_TRUE(s.waitFor("n0012504.dbf")) << s.capture();
  for (int i = 0; i < 3; ++i) {  // .., c0012504, f0032504, n0012504
    usleep(300 * 1000);
    s.send("Down");
  }
  usleep(300 * 1000);
  s.send("Enter");
  ASSERT_TRUE(s.waitFor(u8s(u8"Расчетная ведомость по поликлинике"), 30)) << s.capture();
  EXPECT_TRUE(s.waitFor(u8s(u8"Всего записей подано    400"))) << s.capture();
  // The protocol and its parts, one viewer each, up to the acceptance question.
  for (int i = 0; i < 8 && s.capture().find(u8s(u8"Принять файл перс.учета ?")) == std::string::npos; ++i) {
    s.send("Escape");
    usleep(700 * 1000);
  }
  ASSERT_TRUE(s.waitFor(u8s(u8"Принять файл перс.учета ?"))) << s.capture();
  ASSERT_NE(s.capture().find(u8s(u8"►Да ◄")), std::string::npos) << s.capture();
  s.send("Enter");
  ASSERT_TRUE(s.waitFor(u8s(u8"Профиль врача"), 30)) << s.capture();
  for (int i = 0; i < 50 && visitsOnScreen(s.capture(), u8s(u8"Терапия")) != want; ++i) usleep(200 * 1000);
  const std::string after = s.capture();
  EXPECT_NE(after, before);
  EXPECT_EQ(visitsOnScreen(after, u8s(u8"Терапия")), want) << after;
}

}  // namespace
