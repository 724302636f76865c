// Tests of the keyboard: type-ahead, hot keys during waits, timeouts on the fake clock, key
// scripts, tones and the batch console.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/console/headless.hpp"
#include "platform/console/line.hpp"
#include "platform/core/error.hpp"
#include "platform/text/literal.hpp"

namespace plat::con {
namespace {

TEST(ConsoleKeyboard, HotKeyRunsInsideTheWaitAndTheWaitGoesOn) {
  HeadlessConsole con;
  Keyboard& kb = con.keyboard();
  std::vector<int> calls;
  kb.setHotKey(K_F1, [&](int key) {
    calls.push_back(key);
    EXPECT_EQ(kb.lastKey(), K_F1);
    // A hot key may wait for keys itself (help reads its own keys).
    calls.push_back(kb.inkey(0));
  });
  con.feed({K_F1, K_ESC, 'a'});
  EXPECT_EQ(kb.inkey(0), 'a');
  EXPECT_EQ(calls, (std::vector<int>{K_F1, K_ESC}));
  EXPECT_EQ(kb.lastKey(), 'a');

  // In a timed wait the hot key does not reset the deadline.
  double t0 = con.clock().monotonic();
  con.feed({K_F1, K_ENTER});
  con.feedIdle();
  EXPECT_EQ(kb.inkey(2), 0);
  EXPECT_DOUBLE_EQ(con.clock().monotonic() - t0, 2.0);

  // Removing the entry: the key is returned again.
  EXPECT_TRUE(bool(kb.setHotKey(K_F1, {})));
  EXPECT_FALSE(bool(kb.hotKey(K_F1)));
  con.feed(K_F1);
  EXPECT_EQ(kb.inkey(0), K_F1);
  EXPECT_EQ(calls.size(), 4u);
}

TEST(ConsoleKeyboard, HotKeysApplyToTypedAheadKeysButNotToPolls) {
  HeadlessConsole con;
  Keyboard& kb = con.keyboard();
  int hits = 0;
  kb.setHotKey(K_ALT_F2, [&](int) { ++hits; });
  kb.push(K_ALT_F2);
  kb.push('x');
  EXPECT_EQ(kb.inkey(0), 'x');
  EXPECT_EQ(hits, 1);
  kb.push(K_ALT_F2);
  EXPECT_EQ(kb.poll(), K_ALT_F2);
  EXPECT_EQ(hits, 1);
}

TEST(ConsoleKeyboard, TimeoutsRunOnTheFakeClock) {
  HeadlessConsole con;
  Keyboard& kb = con.keyboard();
  EXPECT_EQ(&plat::clock(), &con.clock());
  double t0 = con.clock().monotonic();
  EXPECT_EQ(kb.inkey(2), 0);  // nothing in the script: the clock jumps
  EXPECT_DOUBLE_EQ(con.clock().monotonic() - t0, 2.0);
  con.feedIdle();
  con.feed('k');
  EXPECT_EQ(kb.inkey(0.1), 0);  // the idle step is one timeout
  EXPECT_EQ(kb.inkey(5), 'k');  // a ready key takes no time
  EXPECT_NEAR(con.clock().monotonic() - t0, 2.1, 1e-9);
  // In a wait for ever an idle step lets time pass and the wait goes on.
  con.feedIdle(3);
  con.feed(K_ENTER);
  EXPECT_EQ(kb.inkey(0), K_ENTER);
  EXPECT_NEAR(con.clock().monotonic() - t0, 5.1, 1e-9);
}

TEST(ConsoleKeyboard, ExhaustedScriptFailsInsteadOfBlocking) {
  HeadlessConsole con;
  Keyboard& kb = con.keyboard();
  EXPECT_THROW(kb.inkey(0), NoKeyError);
  EXPECT_EQ(kb.poll(), 0);
  EXPECT_EQ(kb.peek(), 0);
  // An endless loop of timed waits is stopped too.
  EXPECT_THROW(
      {
        for (;;) kb.inkey(2);
      },
      NoKeyError);
}

TEST(ConsoleKeyboard, TypeAheadOrderPeekAndLastKey) {
  HeadlessConsole con;
  Keyboard& kb = con.keyboard();
  con.feed({'s', 't'});
  kb.push('q');
  kb.push("ab");
  kb.unget(K_DOWN);
  EXPECT_EQ(kb.peek(), K_DOWN);
  EXPECT_EQ(kb.peek(), K_DOWN);
  int got[6];
  for (int& g : got) g = kb.inkey(0);
  EXPECT_EQ(std::vector<int>(got, got + 6), (std::vector<int>{K_DOWN, 'q', 'a', 'b', 's', 't'}));
  EXPECT_EQ(kb.lastKey(), 't');
  kb.push('z');
  kb.clearTypeAhead();
  EXPECT_TRUE(kb.typeAheadEmpty());
  con.feed(K_ESC);
  EXPECT_EQ(kb.peek(), K_ESC);
  EXPECT_EQ(kb.poll(), K_ESC);
  EXPECT_EQ(kb.lastKey(), K_ESC);
  EXPECT_EQ(kb.poll(), 0);
  EXPECT_EQ(kb.lastKey(), K_ESC);
}

TEST(ConsoleKeyboard, ScriptTokens) {
  HeadlessConsole con;
  con.feedScript(R"(F2 Alt+L Ctrl+PgDn "Ввод" idle Enter -1000 Alt+ч Esc)"_utf8);
  Keyboard& kb = con.keyboard();
  std::vector<int> got;
  for (int i = 0; i < 11; ++i) got.push_back(kb.inkey(1));
  std::string_view typed = "Ввод"_cp;
  EXPECT_EQ(got, (std::vector<int>{K_F2, 294, K_CTRL_PGDN, (unsigned char)typed[0], (unsigned char)typed[1],
                                   (unsigned char)typed[2], (unsigned char)typed[3], 0, K_ENTER, -1000, 301}));
  EXPECT_EQ(kb.inkey(0), K_ESC);
  EXPECT_TRUE(con.scriptEmpty());
  EXPECT_THROW(con.feedScript("Ctrl+Nothing"), plat::Error);
}

TEST(ConsoleKeyboard, TonesAreRecordedAndTakeTheirTime) {
  HeadlessConsole con;
  double t0 = con.clock().monotonic();
  con.sound().tone(200, 55);
  con.sound().tone(200, 55);
  EXPECT_EQ(con.tones(), (std::vector<Tone>{{200, 55}, {200, 55}}));
  EXPECT_NEAR(con.clock().monotonic() - t0, 0.11, 1e-9);
  con.clearTones();
  EXPECT_TRUE(con.tones().empty());
}

TEST(ConsoleKeyboard, ConsoleScopeInstallsAndRestores) {
  EXPECT_FALSE(hasConsole());
  EXPECT_THROW(console(), plat::Error);
  HeadlessConsole a, b;
  {
    ConsoleScope sa(a);
    EXPECT_EQ(&console(), &a);
    {
      ConsoleScope sb(b);
      EXPECT_EQ(&console(), &b);
    }
    EXPECT_EQ(&console(), &a);
  }
  EXPECT_FALSE(hasConsole());
}

TEST(ConsoleLine, LinesGoOutAsUtf8AndToTheLogAsCp866) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  std::string log;
  {
    LineConsole con(out, [&](std::string_view s) { log += s; });
    EXPECT_FALSE(con.interactive());
    con.write("Итого: "_cp);
    con.writeLine("5 счетов"_cp);
    // Drawing works in memory, but nothing is shown.
    con.windows().write(0, 0, "x", 0x07);
    EXPECT_EQ(con.keyboard().poll(), 0);
    EXPECT_THROW(con.keyboard().inkey(0), NoKeyError);
    EXPECT_THROW(con.keyboard().inkey(2), NoKeyError);
    con.sound().tone(400, 100);
  }
  std::rewind(out);
  char buf[256] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, out);
  std::fclose(out);
  EXPECT_EQ(std::string(buf, n), "Итого: 5 счетов\n"_utf8);
  EXPECT_EQ(log, std::string("Итого: "_cp) + std::string("5 счетов"_cp) + "\r\n");
}

// Control characters of a text from outside (a file name echoed by a batch run) are shown
// escaped, on the output and in the log: nothing reaches a terminal as its own command.
TEST(ConsoleLine, ControlCharactersAreShownEscaped) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  std::string log;
  {
    LineConsole con(out, [&](std::string_view s) { log += s; });
    con.writeLine("N\x1b]2;title\x07\x1b[2JX.DBF\x7f");
  }
  std::rewind(out);
  char buf[256] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, out);
  std::fclose(out);
  const std::string shown = "N\\x1B]2;title\\x07\\x1B[2JX.DBF\\x7F";
  EXPECT_EQ(std::string(buf, n), shown + "\n");
  EXPECT_EQ(log, shown + "\r\n");
}

}  // namespace
}  // namespace plat::con
