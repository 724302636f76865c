// Tests of the message box, the wait note, push buttons and the hot keys of either layout.
#include <cstdio>

#include "framework/window.hpp"
#include "platform/console/line.hpp"
#include "tests/framework/windows/fixture.hpp"

namespace fw::testing {
namespace {

namespace con = plat::con;

class MsgBox : public Desk {};

const std::string kExitText = std::string("Запрос|Подтвердите выход из программы ?"_cp);
const std::string kExitButtons = std::string("~Нет|~Да "_cp);

// The exit question: 7 x 40 at row 9, column 20; the question at row 11 from column 24; the
// buttons on row 13 with "Да"_cp focused between the markers ► and ◄.
TEST_F(MsgBox, ExitQuestionLayout) {
  bool seen = false;
  onF12([&] {
    seen = true;
    auto& w = con.windows();
    const con::Rect r = w.rect(w.current());
    EXPECT_EQ(r, (con::Rect{9, 20, 15, 59}));
    // Title centred over the whole top row in entry 3 (display class 1).
    EXPECT_EQ(chars(9, 20, 40), "                 Запрос                 "_cp);
    EXPECT_EQ(attr(9, 20), pal(3, 3));
    EXPECT_EQ(attr(9, 59), pal(3, 3));
    EXPECT_EQ(chars(15, 20, 1), "╚"_cp);
    EXPECT_EQ(chars(15, 59, 1), "╝"_cp);
    EXPECT_EQ(chars(11, 21, 3), "   ");
    EXPECT_EQ(chars(11, 24, 32), "Подтвердите выход из программы ?"_cp);
    EXPECT_EQ(attr(11, 24), pal(3, 2));
    EXPECT_EQ(chars(13, 33, 5), " Нет "_cp);
    EXPECT_EQ(attr(13, 33), pal(3, 21));  // the Esc button of this box
    EXPECT_EQ(attr(13, 34), pal(3, 22));  // hot letter
    EXPECT_EQ(chars(13, 38, 1), "▄"_cp);
    EXPECT_EQ(chars(14, 34, 5), "▀▀▀▀▀"_cp);
    EXPECT_EQ(attr(14, 34), pal(3, 23));
    EXPECT_EQ(chars(13, 41, 5), "►Да ◄"_cp);
    EXPECT_EQ(attr(13, 41), pal(3, 24));
    EXPECT_EQ(attr(13, 43), pal(3, 24));
    // Shadow: two columns right and one row below, characters kept.
    EXPECT_EQ(attr(16, 22), con::kShadowAttr);
    EXPECT_EQ(attr(16, 61), con::kShadowAttr);
    EXPECT_EQ(attr(10, 60), con::kShadowAttr);
    EXPECT_EQ(attr(9, 60), 0x07);
    EXPECT_EQ(chars(16, 22, 1), "▒"_cp);
  });
  con.feed({con::K_F12, con::K_ESC});
  EXPECT_EQ(PMSG(kExitText, kExitButtons, 2, 1), 1);
  EXPECT_TRUE(seen);
  EXPECT_EQ(PWCURWIN(), 0);
  EXPECT_EQ(chars(13, 41, 5), "▒▒▒▒▒"_cp);  // the box is gone
}

// Which button each key sequence presses.
TEST_F(MsgBox, KeysPressButtons) {
  struct Case {
    std::string name;
    std::string buttons;
    int start, esc;
    std::vector<int> keys;
    int expected;
  };
  const std::vector<Case> cases = {
      {"Esc goes to the Esc button", kExitButtons, 2, 1, {con::K_ESC}, 1},
      {"without an Esc number Esc presses the last", kExitButtons, 2, 0, {con::K_ESC}, 2},
      {"an Esc number above the count is the last", kExitButtons, 1, 7, {con::K_ESC}, 2},
      {"Enter presses the focused button", kExitButtons, 2, 1, {con::K_ENTER}, 2},
      {"F10 presses the focused button", kExitButtons, 1, 1, {con::K_F10}, 1},
      {"Latin L is the key of the Cyrillic De", kExitButtons, 1, 1, {'L'}, 2},
      {"latin l in lower case", kExitButtons, 1, 1, {'l'}, 2},
      {"Cyrillic de in lower case", kExitButtons, 1, 1, {0xA4}, 2},
      {"Latin Y is the key of the Cyrillic En", std::string("~Да|~Нет"_cp), 1, 0, {'Y'}, 2},
      {"Alt+Y only focuses the first button", kExitButtons, 2, 2, {con::K_ALT_Y, con::K_ENTER}, 1},
      {"Right wraps to the first", kExitButtons, 2, 1, {con::K_RIGHT, con::K_ENTER}, 1},
      {"Left wraps to the last", kExitButtons, 1, 1, {con::K_LEFT, con::K_ENTER}, 2},
      {"Space moves on", kExitButtons, 1, 1, {con::K_SPACE, con::K_ENTER}, 2},
      {"Home is the first", kExitButtons, 2, 1, {con::K_HOME, con::K_ENTER}, 1},
      {"End is the last", kExitButtons, 1, 1, {con::K_END, con::K_ENTER}, 2},
      {"other keys are ignored", kExitButtons, 1, 1, {'Q', con::K_F2, con::K_ENTER}, 1},
      {"a start above the count is the first", kExitButtons, 9, 2, {con::K_ENTER}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int k : c.keys) con.feed(k);
    EXPECT_EQ(PMSG(kExitText, c.buttons, c.start, c.esc), c.expected);
    EXPECT_TRUE(con.scriptEmpty());
    EXPECT_EQ(PWCURWIN(), 0);
  }
}

// The single default " ~Ok " button stands at INT(width / 2 - 4); any key presses it, and the
// press lasts 100 ms.
TEST_F(MsgBox, SingleOkButton) {
  bool seen = false;
  onF12([&] {
    seen = true;
    auto& w = con.windows();
    // The line is 39 long, so the box is 41 wide; the button at INT(41 / 2 - 4) = 16.
    EXPECT_EQ(w.rect(w.current()), (con::Rect{9, 19, 15, 59}));
    EXPECT_EQ(chars(13, 36, 6), "► Ok ◄"_cp);
  });
  con.feed({con::K_F12, 'z'});
  const double before = con.clock().monotonic();
  EXPECT_EQ(PMSG("Сообщение|Данные захвачены другим пользователем !"_cp), 1);
  EXPECT_TRUE(seen);
  EXPECT_GE(con.clock().monotonic() - before, 0.1);
}

const std::string kLong = std::string("~Важно~: проверьте данные в окне подтверждения"_cp);

// Sizes: the width grows with the longest part and the buttons; a blank title gives no title; a
// line with "~" alternates entries 2 and 10.
TEST_F(MsgBox, LayoutRules) {
  onF12([&] {
    auto& w = con.windows();
    const con::Rect r = w.rect(w.current());
    // No title: 4 + 3 parts high; the long line counts its "~" in the width.
    const int width = int(kLong.size()) + 2;
    const int stripped = int(kLong.size()) - 2;
    EXPECT_EQ(r.height(), 7);
    EXPECT_EQ(r.width(), width);
    ASSERT_EQ((width - 2 - stripped) / 2, 1);
    EXPECT_EQ(attr(r.top + 1, r.left + 1 + 1), pal(3, 10));  // "В"_cp of Важно, highlighted
    EXPECT_EQ(chars(r.top + 1, r.left + 2, 5), "Важно"_cp);
    EXPECT_EQ(attr(r.top + 1, r.left + 8), pal(3, 2));
    EXPECT_EQ(chars(r.top + 2, r.left + 1 + (width - 2 - 3) / 2, 3), "abc");
  });
  con.feed({con::K_F12, con::K_ENTER});
  EXPECT_EQ(PMSG(" |" + kLong + "|abc", "~Да|~Нет"_cp), 1);
}

// More than 24 parts: the first 24 are used and the box still fits the board.
TEST_F(MsgBox, ManyPartsStayOnTheBoard) {
  std::string text = "T";
  for (int i = 0; i < 30; ++i) text += "|line" + std::to_string(i);
  onF12([&] {
    auto& w = con.windows();
    const con::Rect r = w.rect(w.current());
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, 23);
  });
  con.feed({con::K_F12, con::K_ENTER});
  EXPECT_EQ(PMSG(text), 1);
}

// The wait note stays open and current until the caller closes it.
TEST_F(MsgBox, WaitNoteStaysOpen) {
  const int n = PSOOB("Работа с диском|  Минуточку..."_cp);
  ASSERT_GT(n, 0);
  EXPECT_EQ(PWCURWIN(), n);
  auto& w = con.windows();
  const con::Rect r = w.rect(n);
  EXPECT_EQ(r.height(), 4);
  EXPECT_EQ(r.width(), 40);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(chars(r.top + 2, r.left + 1 + (38 - 14) / 2, 14), "  Минуточку..."_cp);
  EXPECT_EQ(XPWCLOSE(), 0);
}

// A window under the box is drawn inactive while the box is open and active again afterwards.
TEST_F(MsgBox, PreviousWindowDimmedWhileOpen) {
  WindowRecord r;
  r.height = 6;
  r.width = 20;
  r.top = 1;
  r.left = 1;
  r.frame = true;
  ASSERT_GT(XPWOPEN(r), 0);
  EXPECT_EQ(chars(1, 1, 1), "╔"_cp);
  onF12([&] { EXPECT_EQ(chars(1, 1, 1), "┌"_cp); });
  con.feed({con::K_F12, con::K_ENTER});
  PMSG("Сообщение|Текст"_cp);
  EXPECT_EQ(chars(1, 1, 1), "╔"_cp);
}

// Batch runs never wait: the message becomes console lines and the answer is the Esc button
// unless the caller names the batch answer.
TEST(MsgBoxBatch, AnswersWithoutWaiting) {
  resetState();
  PWINIT();
  std::vector<std::string> lines;
  std::FILE* out = std::tmpfile();
  con::LineConsole line(out, [&](std::string_view s) { lines.emplace_back(s); });
  con::ConsoleScope scope(line);
  setBatchMode(true);
  EXPECT_EQ(PMSG("Запрос|Продолжить прием ?"_cp, "~Да|~Нет"_cp, 1, 2), 2);
  EXPECT_EQ(PMSG("Запрос|Продолжить прием ?"_cp, "~Да|~Нет"_cp, 1, 2, 3, 1), 1);
  EXPECT_EQ(PMENUBUT({Button{0, 0, "~A"}, Button{0, 6, "~B"}}, 1, 1), 1);
  setBatchMode(false);
  std::string all;
  for (auto& l : lines) all += l;
  EXPECT_NE(all.find(std::string("Продолжить прием ?"_cp)), std::string::npos);
  EXPECT_NE(all.find(std::string("Нет"_cp)), std::string::npos);
  std::fclose(out);
}

// The hot-key table: a Russian letter answers to the Latin key under it and the other way; a
// caption without a hot letter, or whose letter is on no key, answers to nothing (in particular
// not to Space or Alt+D, whose Alt byte is a blank).
TEST(HotKeys, EitherLayout) {
  resetState();
  const std::vector<HotKey> t = hotKeysOf({std::string("~Прием"_cp), "~Quit", "none",
                                           std::string("~Ёлка"_cp), "~1.x"});
  EXPECT_EQ(findHotKey(t, 'G'), 0);
  EXPECT_EQ(findHotKey(t, 'g'), 0);
  EXPECT_EQ(findHotKey(t, 0xAF), 0);  // п
  EXPECT_EQ(findHotKey(t, 'q'), 1);
  EXPECT_EQ(findHotKey(t, 0xA9), 1);  // й, on the key of Q
  EXPECT_EQ(findHotKey(t, ' '), -1);
  bool alt = false;
  EXPECT_EQ(findHotKey(t, con::K_ALT_D, &alt), -1);
  EXPECT_EQ(findHotKey(t, con::K_ALT_G, &alt), 0);
  EXPECT_TRUE(alt);
  EXPECT_EQ(findHotKey(t, 0xF0), 3);  // Ё itself
  EXPECT_EQ(findHotKey(t, '1'), 4);
  EXPECT_EQ(findHotKey(t, con::K_ALT_1, &alt), 4);
  EXPECT_TRUE(alt);
}

}  // namespace
}  // namespace fw::testing
