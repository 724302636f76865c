// The demo installation under tmux: from MO 1 of "г. Северогорск", the plan menu's sums of all
// care for February 2025 and F9 show the disagreement protocol that the exporter stand-in answers
// (its withholding differs from the certificate's 1500.00).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tests/support/tmux.hpp"

namespace {

namespace fsys = std::filesystem;

using testsupport::u8s;

TEST(DemoTmux, KindNineSumsOfFebruaryAndTheDisagreementProtocol) {
  if (!testsupport::onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  unsetenv("TMUX");
  std::random_device rd;
  const fsys::path dir =
      fsys::temp_directory_path() / ("rvmo_demo17_" + std::to_string(rd()) + std::to_string(rd()));
  // The user's local drive C: of the demo settings (its temporary directories lie there).
  fsys::create_directories(dir / "user" / ".local" / "share" / "rvmo" / "drive_c");
  const std::string src(RVMO_SOURCE_DIR), bin(RVMO_BINARY_DIR);
  const fsys::path home = dir / "home";
  int st = -1;
  testsupport::run({bin + "/mkinst", home.string(), src + "/data/dictionary", src + "/data/demo"},
                   &st, false);
  ASSERT_EQ(st, 0);
  fsys::copy_file(bin + "/rvmo", home / "rvmo");
  fsys::copy_file(bin + "/factexport", home / "factexport");
  {
    testsupport::TmuxSession s("rvmo-demo17-" + testsupport::decimal(getpid()));
    s.launch({"-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "80", "-y", "25",
              "cd '" + home.string() + "' && env HOME='" + (dir / "user").string() +
                  "' TERM=xterm-256color LANG=C.UTF-8 ./rvmo; sleep 30"});
    ASSERT_TRUE(s.started());
    auto step = [&](const std::vector<std::string>& keys, const std::string& then) {
      for (const std::string& k : keys) {
        s.send(k);
        usleep(150000);
      }
      return s.waitFor(then, 15);
    };
    // The operator login: Иванова Н.П., no password, the offer of one declined; year 2025.
    ASSERT_EQ(testsupport::loginToDemoYear(s, 15), "");
    ASSERT_TRUE(s.waitFor(u8s(u8"г. Северогорск"), 15)) << s.capture();
    ASSERT_TRUE(step({"Down", "Enter"}, u8s(u8"Городская поликлиника № 1"))) << s.capture();
    ASSERT_TRUE(step({"Down", "Down", "F5"}, u8s(u8"Разрешенные коды"))) << s.capture();
    ASSERT_TRUE(step({"Up", "Up", "Enter"}, u8s(u8"МП сверх БП ОМС по пар-ке"))) << s.capture();
    ASSERT_TRUE(step({"Enter"}, u8s(u8"Февраль"))) << s.capture();
    ASSERT_TRUE(step({u8s(u8"Ф")}, u8s(u8"Февраль, ГБУЗ"))) << s.capture();
    ASSERT_TRUE(step({"F9"}, u8s(u8"Просмотр протокола разногласий"))) << s.capture();
    const std::string screen = s.capture();
    // MO 1's row differs (1500.00 entered, 1200.00 withheld); its polyclinic row agrees.
    EXPECT_NE(screen.find(u8s(u8"Протокол разногласий мужду данными справки")), std::string::npos) << screen;
    EXPECT_NE(screen.find(u8s(u8"|ГБУЗ \"Городская поликлиника № 1")), std::string::npos) << screen;
    EXPECT_EQ(screen.find(u8s(u8"|пол-ка")), std::string::npos) << screen;
  }
  std::error_code ec;
  fsys::remove_all(dir, ec);
}

}  // namespace
