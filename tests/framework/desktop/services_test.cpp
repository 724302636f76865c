// Tests of the small services: progress line, PRUN, INKEYTRAP and the traps, amounts in words,
// sequence numbers, the shims and TODEBUG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "platform/console/colour.hpp"
#include "platform/console/keys.hpp"
#include "platform/db/workspace.hpp"
#include "tests/framework/desktop/fixture.hpp"

namespace fwtest {
namespace {

using plat::con::parseColor;

// Checks the fw service routines by calling them directly and comparing their return values, the
// cells drawn on the headless screen, the recorded tones or the files written. DesktopTest cases
// rely on the fixture for a fresh fw state, a scripted keyboard and a scratch directory behind
// C:\RVMO\, so keys must be fed before the call that waits for them. The wording tests and the
// key-predicate test need no console and use plain TEST. Expected Russian texts are CP866 literals
// turned into std::string by cp, so that they compare byte for byte with screen rows and results.
std::string cp(std::string_view s) { return std::string(s); }

// ---- progress line ---------------------------------------------------------------------------

TEST_F(DesktopTest, ProgressLineQuarterInClassOne) {
  // The class decides whether digits are drawn, so it is set before the palette lookups and the
  // first drawing.
  fw::PNDISPCLASS = 1;
  // Three colours are told apart: entry 30 for cells not reached yet, 29 for filled cells, and 5
  // for percentage digits that the filling has not reached.
  const uint8_t empty = parseColor(fw::PGETONECOLOR(4, 30));
  const uint8_t filled = parseColor(fw::PGETONECOLOR(4, 29));
  const uint8_t todo = parseColor(fw::PGETONECOLOR(4, 5));
  auto& w = con.windows();
  // The cursor is parked away from the line so that the checks after the update can prove drawing
  // puts it back.
  w.setCursor(7, 7);
  // The arguments are row, column, width and total: 36 cells from column 2 end at column 37.
  fw::ProgressLine line = fw::PRUNLINE(3, 2, 36, 200);
  EXPECT_EQ(line.percentOffset, 17);
  EXPECT_EQ(rowChars(3, 2, 37), std::string(36, char(176)));
  EXPECT_EQ(attr(3, 2), empty);

  fw::PSETRUNLINE(line, 50);
  // 50 of 200 is 25 %, and 25 % of 36 cells is 9, so columns 2 to 10 are filled.
  EXPECT_EQ(line.filled, 9);
  EXPECT_EQ(rowChars(3, 2, 10), std::string(9, ' '));
  for (int c = 2; c <= 10; ++c) EXPECT_EQ(attr(3, c), filled) << c;
  EXPECT_EQ(rowChars(3, 11, 17), std::string(7, char(176)));
  EXPECT_EQ(attr(3, 11), empty);
  EXPECT_EQ(rowChars(3, 18, 21), " 25%");  // the cells from the offset - 1
  // The filling ends at column 10, left of the digits, so they keep the colour of the unreached
  // part. Once the filling passes under them they change to the filled colour, as the 100 % check
  // below shows.
  for (int c = 18; c <= 21; ++c) EXPECT_EQ(attr(3, c), todo) << c;
  EXPECT_EQ(rowChars(3, 22, 37), std::string(16, char(176)));
  EXPECT_EQ(w.cursorRow(), 7);
  EXPECT_EQ(w.cursorCol(), 7);

  // The line alone completes it: every cell filled, the percentage kept in the filled colour.
  fw::PSETRUNLINE(line);
  EXPECT_EQ(rowChars(3, 2, 37), std::string(16, ' ') + "100%" + std::string(16, ' '));
  for (int c = 2; c <= 37; ++c) EXPECT_EQ(attr(3, c), filled) << c;

  // Reset: drawn empty again.
  fw::PZERORUNLINE(line, 10);
  // The reset must also wipe the old digits: all 36 cells show the fill character again, and the
  // new total of 10 replaces 200.
  EXPECT_EQ(rowChars(3, 2, 37), std::string(36, char(176)));
  EXPECT_EQ(line.filled, 0);
  EXPECT_EQ(line.total, 10);
  fw::PSETRUNLINE(line, 99);  // capped at the total
  // 99 against a total of 10 would be 990 %; the stored percentage stops at 100.
  EXPECT_EQ(line.lastPercent, 100);
}

// Cell counts are cut off, not rounded: 1 of 3 over 20 cells is about 6.7 and fills 6, and 7 % of
// 10 cells is 0.7 and fills none, though the digits still say 7 %.
TEST_F(DesktopTest, ProgressLineTableOfSteps) {
  struct Case {
    int cls;
    int width;
    double total;
    double value;
    int filled;
    std::string percentCells;  // the four cells from the offset - 1
  } cases[] = {
      {1, 36, 200, 50, 9, " 25%"},
      {1, 20, 3, 1, 6, " 33%"},
      {1, 20, 0, 5, 0, std::string(4, char(176))},  // a total of 0 gives 0 %
      {1, 10, 100, 7, 0, "  7%"},
      {4, 36, 200, 50, 9, std::string(4, char(176))},  // no digits outside class 1
  };
  for (const Case& k : cases) {
    fw::PNDISPCLASS = k.cls;
    // The cases share row 0 and differ in width, so the row is blanked first to keep cells of a
    // wider line out of the next case.
    con.windows().fill(0, 0, 0, 79, ' ', 0x07);
    fw::ProgressLine line = fw::PRUNLINE(0, 0, k.width, k.total);
    fw::PSETRUNLINE(line, k.value);
    EXPECT_EQ(line.filled, k.filled) << k.width << " " << k.value;
    // The line starts in column 0, so the offset within the line is also the screen column.
    int first = line.percentOffset - 1;
    EXPECT_EQ(rowChars(0, first, first + 3), k.percentCells) << k.width << " " << k.value;
  }
  // A new total replaces the old one.
  fw::PNDISPCLASS = 1;
  fw::ProgressLine line = fw::PRUNLINE(0, 0, 36, 200);
  // The third argument replaces the total before the percentage is worked out: 50 of 100 gives 50
  // % and 18 of 36 cells, where the old total of 200 would give 9.
  fw::PSETRUNLINE(line, 50, 100.0);
  EXPECT_EQ(line.total, 100);
  EXPECT_EQ(line.filled, 18);
  EXPECT_EQ(rowChars(0, 16, 19), " 50%");
  fw::PBACKRUNLINE(line);
  EXPECT_EQ(line.filled, 18);
}

// ---- PRUN ------------------------------------------------------------------------------------

TEST_F(DesktopTest, RunsArgumentVectorsWithoutAShell) {
  // The name helper.exe is mapped to /bin/sh, so the shell here is the started program itself and
  // its exit code comes back as the result. In the second call x becomes $0 and the quoted text
  // becomes $1; exit code 7 appears only if that text arrives whole. The 200000 bytes of the third
  // call exceed a usual pipe buffer, so a child whose output was not drained would hang.
  plat::config::setProgramPath("helper.exe", "/bin/sh");
  EXPECT_EQ(fw::PRUN("helper.exe -c \"exit 3\""), 3);
  // Shell characters in an argument arrive as they are, one argument.
  EXPECT_EQ(fw::PRUN("helper.exe -c \"test \\\"$1\\\" = 'a;b&c' && exit 7\" x \"a;b&c\""), 7);
  // Output is captured and discarded.
  EXPECT_EQ(fw::PRUN("helper.exe -c \"yes | head -c 200000; exit 0\""), 0);
  // -1 stands for a program that was not started, either because its name has no configured path
  // or because the command is empty.
  EXPECT_EQ(fw::PRUN("unknown.exe 1 2"), -1);
  EXPECT_EQ(fw::PRUN(""), -1);
}

// ---- key waits -------------------------------------------------------------------------------

TEST_F(DesktopTest, KeyWaitRunsHelpAndGoesOn) {
  int helps = 0;
  fw::PBHELP = [&] { ++helps; };
  con.keyboard().setHotKey(plat::con::K_F1, [](int) { fw::HELP(); });
  // F1 is used up by its hot key, which runs help inside the wait; the same INKEYTRAP call then
  // goes on to return the letter.
  con.feed({plat::con::K_F1, 'a'});
  EXPECT_EQ(fw::INKEYTRAP(0), 'a');
  EXPECT_EQ(helps, 1);
  EXPECT_EQ(fw::INKEYTRAP(0.5), 0);  // timeout
}

TEST_F(DesktopTest, InputTrapRunsAfterEachKey) {
  std::vector<int> seen;
  // The procedure is registered as "Watch" and selected as "watch": the lookup ignores case, and
  // TRAPINPUT gives back the name as it was passed.
  fw::registerTrapProcedure("Watch", [&](int key, std::string_view) { seen.push_back(key); });
  EXPECT_EQ(fw::TRAPINPUT("watch"), "watch");
  con.feed({'x', 'y'});
  fw::INKEYTRAP(0);
  fw::INKEYTRAP(0);
  EXPECT_EQ(seen, (std::vector<int>{'x', 'y'}));
  // An empty name switches the trap off, so the later "z" is read without being recorded and the
  // list stays at two keys.
  EXPECT_EQ(fw::TRAPINPUT(""), "");
  con.feed('z');
  fw::INKEYTRAP(0);
  EXPECT_EQ(seen.size(), 2u);
  // TRAPSHIFT hands back the name even though no procedure was registered under it here.
  EXPECT_EQ(fw::TRAPSHIFT("Shifty", 8), "Shifty");
  EXPECT_EQ(fw::TRAPSHIFT(""), "");
}

// ---- amounts in words ------------------------------------------------------------------------

TEST(AmountInWords, RoublesAndDollars) {
  // The spacing before the kopecks depends on their value: one blank before "00" but two before
  // any other amount, as 1 and 24.5 show. The comparison is exact, so both forms must stay.
  struct Case {
    double amount;
    std::string want;
  } cases[] = {
      {1, cp("Один рубль 00 коп."_cp)},
      {21, cp("Двадцать один рубль 00 коп."_cp)},
      {22, cp("Двадцать два рубля 00 коп."_cp)},
      {24.5, cp("Двадцать четыре рубля  50 коп."_cp)},
      {11, cp("Одиннадцать рублей 00 коп."_cp)},
      {15, cp("Пятнадцать рублей 00 коп."_cp)},
      {19.01, cp("Девятнадцать рублей  01 коп."_cp)},
      {10, cp("Десять рублей 00 коп."_cp)},
      {100, cp("Сто рублей 00 коп."_cp)},
      {1000, cp("Одна тысяча рублей 00 коп."_cp)},
      {2002, cp("Две тысячи два рубля 00 коп."_cp)},
      {5000000, cp("Пять миллионов рублей 00 коп."_cp)},
      {1001001, cp("Один миллион одна тысяча один рубль 00 коп."_cp)},
      {312415, cp("Триста двенадцать тысяч четыреста пятнадцать рублей 00 коп."_cp)},
      {2000000000000.0, cp("Два триллиона рублей 00 коп."_cp)},
  };
  for (const Case& k : cases) EXPECT_EQ(fw::PRUB2TXT(k.amount), k.want) << k.amount;
  // The dollar texts contain a Latin "p" inside Cyrillic words, which has a different CP866 byte;
  // retyping them in pure Cyrillic would break the match. The word for cents stays the same
  // whatever the number.
  EXPECT_EQ(fw::PBAK2TXT(1.01), cp("Один доллаp США  01 цент."_cp));
  EXPECT_EQ(fw::PBAK2TXT(3), cp("Три доллаpа США 00 цент."_cp));
  EXPECT_EQ(fw::PBAK2TXT(25), cp("Двадцать пять доллаpов США 00 цент."_cp));
  // A group of zero yields no text, not even its unit word, which is why 1000001 has no thousands
  // between the million and the one.
  EXPECT_EQ(fw::DIGITGROUP(0, {"a", "b", "c"}), "");
}

// The forms of the counted words across the groups: the feminine thousands ("одна", "две"), the
// teens always in the plural, the singular and the form for 2 to 4 after compound tens, empty
// groups left out; kopecks that are not exact in binary still come out right.
TEST(AmountInWords, TableOfForms) {
  // The last two digits of a group are looked at before the last one: 111000 ends in 11 and takes
  // the plural, while 121000 ends in 21 and takes the singular.
  struct Case {
    double amount;
    std::string want;
  } cases[] = {
      {2, cp("Два рубля 00 коп."_cp)},
      {5, cp("Пять рублей 00 коп."_cp)},
      {12, cp("Двенадцать рублей 00 коп."_cp)},
      {20, cp("Двадцать рублей 00 коп."_cp)},
      {101, cp("Сто один рубль 00 коп."_cp)},
      {111, cp("Сто одиннадцать рублей 00 коп."_cp)},
      {114, cp("Сто четырнадцать рублей 00 коп."_cp)},
      {121, cp("Сто двадцать один рубль 00 коп."_cp)},
      {123, cp("Сто двадцать три рубля 00 коп."_cp)},
      {200, cp("Двести рублей 00 коп."_cp)},
      {999, cp("Девятьсот девяносто девять рублей 00 коп."_cp)},
      {1002, cp("Одна тысяча два рубля 00 коп."_cp)},
      {1011, cp("Одна тысяча одиннадцать рублей 00 коп."_cp)},
      {2001, cp("Две тысячи один рубль 00 коп."_cp)},
      {3000, cp("Три тысячи рублей 00 коп."_cp)},
      {4000, cp("Четыре тысячи рублей 00 коп."_cp)},
      {5000, cp("Пять тысяч рублей 00 коп."_cp)},
      {10000, cp("Десять тысяч рублей 00 коп."_cp)},
      {11000, cp("Одиннадцать тысяч рублей 00 коп."_cp)},
      {12000, cp("Двенадцать тысяч рублей 00 коп."_cp)},
      {21000, cp("Двадцать одна тысяча рублей 00 коп."_cp)},
      {22000, cp("Двадцать две тысячи рублей 00 коп."_cp)},
      {25000, cp("Двадцать пять тысяч рублей 00 коп."_cp)},
      {101000, cp("Сто одна тысяча рублей 00 коп."_cp)},
      {111000, cp("Сто одиннадцать тысяч рублей 00 коп."_cp)},
      {121000, cp("Сто двадцать одна тысяча рублей 00 коп."_cp)},
      {1000000, cp("Один миллион рублей 00 коп."_cp)},
      {1000001, cp("Один миллион один рубль 00 коп."_cp)},
      {1002000, cp("Один миллион две тысячи рублей 00 коп."_cp)},
      {2000000, cp("Два миллиона рублей 00 коп."_cp)},
      {11000000, cp("Одиннадцать миллионов рублей 00 коп."_cp)},
      {21000000, cp("Двадцать один миллион рублей 00 коп."_cp)},
      {22000000, cp("Двадцать два миллиона рублей 00 коп."_cp)},
      {1000000000, cp("Один миллиард рублей 00 коп."_cp)},
      {1000001000, cp("Один миллиард одна тысяча рублей 00 коп."_cp)},
      {3000000000.0, cp("Три миллиарда рублей 00 коп."_cp)},
      {1000000000000.0, cp("Один триллион рублей 00 коп."_cp)},
      {123456789.12,
       cp("Сто двадцать три миллиона четыреста пятьдесят шесть тысяч семьсот восемьдесят девять "
          "рублей  12 коп."_cp)},
      {1.15, cp("Один рубль  15 коп."_cp)},
      {0.29 + 4, cp("Четыре рубля  29 коп."_cp)},
      {0.5, cp("  50 коп."_cp)},  // no roubles: no words and no currency word
  };
  // For 1.15 the product with 100 is slightly below 115 in binary, so plain truncation would give
  // 14 kopecks; the table expects 15.
  for (const Case& k : cases) EXPECT_EQ(fw::PRUB2TXT(k.amount), k.want) << k.amount;
  EXPECT_EQ(fw::PBAK2TXT(21000), cp("Двадцать одна тысяча доллаpов США 00 цент."_cp));
  EXPECT_EQ(fw::PBAK2TXT(2), cp("Два доллаpа США 00 цент."_cp));
  EXPECT_EQ(fw::PBAK2TXT(11), cp("Одиннадцать доллаpов США 00 цент."_cp));
  EXPECT_EQ(fw::PBAK2TXT(1001), cp("Одна тысяча один доллаp США 00 цент."_cp));
}

// ---- sequence numbers ------------------------------------------------------------------------

TEST(SequenceNumbers, NextOrLowestFree) {
  // Builds the "is this key used" test that freeSequenceNumber calls. The keys are copied into
  // strings held by the returned lambda, because the initializer list does not outlive the call.
  auto taken = [](std::initializer_list<const char*> keys) {
    std::vector<std::string> k(keys.begin(), keys.end());
    return [k](const std::string& key) {
      return std::find(k.begin(), k.end(), key) != k.end();
    };
  };
  // The arguments are the last number, the width in digits and the key test. While last + 1 fits
  // the width it is taken: 5 gives 6, and 0 gives 1.
  EXPECT_EQ(fw::freeSequenceNumber(5, 2, taken({})), 6);
  EXPECT_EQ(fw::freeSequenceNumber(0, 3, taken({})), 1);
  // 100 does not fit two digits, so the search restarts at 1. Keys are padded on the left to the
  // width, hence " 1"; with 1, 2 and 4 used the answer is 3.
  EXPECT_EQ(fw::freeSequenceNumber(99, 2, taken({" 1", " 2", " 4"})), 3);
  // With all nine one-digit numbers used, 0 reports that none is free.
  EXPECT_EQ(fw::freeSequenceNumber(9, 1, taken({"1", "2", "3", "4", "5", "6", "7", "8", "9"})), 0);
}

TEST_F(DesktopTest, FreeNumberOfATableKeepsItsState) {
  const std::string table = host("SEQ.DBF");
  plat::db::Workspace::createTable(table, {{"NPP", 'N', 3, 0}, {"NAME", 'C', 5, 0}});
  plat::db::Workspace ws;
  ASSERT_TRUE(ws.use("SEQ", table, plat::db::OpenMode::Exclusive));
  plat::db::WorkArea& a = ws.cur();
  // The numbers leave a gap at 3 and end one below the three-digit limit, so the same table serves
  // both the "last + 1" and the "lowest free" case.
  for (int n : {1, 2, 4, 998}) {
    ASSERT_TRUE(a.append());
    a.put("NPP", plat::Value(n));
    a.put("NAME", plat::Value("r"));
  }
  a.createIndex("NPP", host("SEQ1.NTX"));
  a.createIndex("STR(NPP,3)", host("SEQ2.NTX"));
  ws.closeAll();
  // Reopening with both files makes the numeric index order 1 and the text index order 2.
  ASSERT_TRUE(ws.use("SEQ", table, plat::db::OpenMode::Exclusive,
                     {host("SEQ1.NTX"), host("SEQ2.NTX")}));
  plat::db::WorkArea& b = ws.cur();
  // Order 0, record 2 and a filter form a state that the search has to disturb and then restore.
  // The filter also hides 998: a search that obeyed it would see 2 as the last number and answer 3
  // instead of 999.
  b.setOrder(0);
  b.goTo(2);
  b.setFilter("NPP < 3");
  EXPECT_EQ(fw::PGETFREENPP(b, "NPP", 3), 999);     // last + 1
  EXPECT_EQ(fw::PGETFREENPP(b, "NPP", 4, 2), 999);  // the text order
  EXPECT_EQ(b.order(), 0);
  EXPECT_EQ(b.recNo(), 2);
  EXPECT_TRUE(b.filter() != nullptr);
  // Record 4 holds 998. Raising it to 999 makes last + 1 too wide for three digits, so both orders
  // must now fall back to the gap at 3.
  b.goTo(4);
  b.clearFilter();
  b.put("NPP", plat::Value(999));
  b.goTop();
  for (int order : {1, 2}) EXPECT_EQ(fw::PGETFREENPP(b, "NPP", 3, order), 3) << order;

  // Every number taken: 0 and the message.
  const std::string one = host("ONE.DBF");
  plat::db::Workspace::createTable(one, {{"NPP", 'N', 1, 0}});
  ASSERT_TRUE(ws.use("ONE", one, plat::db::OpenMode::Exclusive));
  // A one-digit field holding 1 to 9 has no number left, neither after the last nor in a gap.
  for (int n = 1; n <= 9; ++n) {
    ASSERT_TRUE(ws.cur().append());
    ws.cur().put("NPP", plat::Value(n));
  }
  ws.cur().createIndex("NPP", host("ONE1.NTX"));
  ws.cur().setOrder(1);
  std::string shown;
  // The message is gone once the call returns, so F12 copies the screen while it is still open and
  // the Enter fed after it closes it. The keys must be in this order.
  con.keyboard().setHotKey(plat::con::K_F12, [&](int) { shown = screen(); });
  con.feed({plat::con::K_F12, plat::con::K_ENTER});
  EXPECT_EQ(fw::PGETFREENPP(ws.cur(), "NPP", 1), 0);
  EXPECT_NE(shown.find(cp("Добавление невозможно - Нет свободного места!"_cp)), std::string::npos);
}

// ---- shims and TODEBUG -----------------------------------------------------------------------

TEST_F(DesktopTest, ConsoleShimsAnswerForThisPlatform) {
  EXPECT_TRUE(fw::ISVGA());
  EXPECT_FALSE(fw::ISEGA() || fw::ISPGA() || fw::ISCGA() || fw::ISMONO() || fw::ISHERCULES() ||
               fw::ISMCGA());
  EXPECT_EQ(fw::KBDTYPE(), 2);
  EXPECT_EQ(fw::GETPBIOS(), 0);
  EXPECT_EQ(fw::NUMDISKF(), 0);
  EXPECT_EQ(fw::GETFONT(), "");
  EXPECT_TRUE(fw::FONTRESET());
  EXPECT_FALSE(fw::FONTLOAD("x"));
  EXPECT_EQ(fw::PEEKBYTE(0, 0), 32);
  EXPECT_FALSE(fw::POKEBYTE(0, 0, 1));
  EXPECT_FALSE(fw::SPOOLACTIV());
  EXPECT_FALSE(fw::SPOOLADD("x"));
  EXPECT_FALSE(fw::CHANGEFONT(true));
  // Sent keys join the keyboard input and are read back one at a time, in the order of the text.
  fw::KEYSEND("ab");
  EXPECT_EQ(fw::INKEYTRAP(0), 'a');
  EXPECT_EQ(fw::INKEYTRAP(0), 'b');
  // Earlier tones are dropped so that the count of one belongs to SOUND alone.
  con.clearTones();
  fw::SOUND(400, 2);
  ASSERT_EQ(con.tones().size(), 1u);
  EXPECT_EQ(con.tones()[0].hz, 400);
  // The length is given in units of 55 ms, so 2 becomes 110 ms.
  EXPECT_EQ(con.tones()[0].ms, 110);
}

TEST_F(DesktopTest, DebugLinesAppendAndReportOpenFailures) {
  // The text is written as passed: the line ends in the file come from the caller, and the second
  // call adds to the file instead of replacing it.
  fw::TODEBUG("C:\\RVMO\\DEBUG.TXT", "one\r\n");
  fw::TODEBUG("C:\\RVMO\\DEBUG.TXT", "two\r\n");
  EXPECT_EQ(readBytes(host("DEBUG.TXT")), "one\r\ntwo\r\n");
  // The failure message is written at the cursor, so a known position fixes where it lands: 22
  // characters in columns 0 to 21, then a number from column 22.
  con.windows().setCursor(0, 0);
  fw::TODEBUG("C:\\RVMO\\NODIR\\DEBUG.TXT", "x");
  EXPECT_EQ(rowChars(0, 0, 21), cp("Ошибка открытия файла:"_cp));
  // The cast keeps CP866 bytes above 127 from reaching isdigit as negative values, which would be
  // undefined.
  EXPECT_TRUE(std::isdigit(uint8_t(rowChars(0, 22, 22)[0])));
}

}  // namespace
}  // namespace fwtest
