// Tests of the start-up: status line, palettes and the palette file, ArrayFile, the switch block
// and its write-back, XPMAIN's steps and the ends of the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/console/colour.hpp"
#include "platform/console/line.hpp"
#include "platform/core/error.hpp"
#include "platform/text/strtool.hpp"
#include "tests/framework/desktop/fixture.hpp"

namespace fwtest {
namespace {

using plat::Value;
using plat::con::parseColor;

std::string cp(std::string_view s) { return std::string(s); }

// ---- status line ---------------------------------------------------------------------------

TEST_F(DesktopTest, KeyBarLabelsAndColours) {
  fw::PNDISPCLASS = 1;
  fw::PSTAT("2Добавить,4Редакт"_cp);
  const std::string want =
      cp("1Помощь 2Добавит3       4Редакт 5       6       7       8       9       0Выход  "_cp);
  ASSERT_EQ(want.size(), 80u);
  EXPECT_EQ(rowChars(24), want);
  const uint8_t digit = parseColor("+W/N"), label = parseColor("*N/W");
  for (int c = 0; c < 80; ++c) EXPECT_EQ(attr(24, c), c % 8 == 0 ? digit : label) << c;
}

TEST_F(DesktopTest, KeyBarLaterLabelWinsAndOtherTokensAreIgnored) {
  fw::PSTAT("2Один;2Два|x5Пять 3Три~ 0Конец"_cp);
  EXPECT_EQ(rowChars(24, 9, 15), cp("Два    "_cp));
  EXPECT_EQ(rowChars(24, 17, 23), cp("Три    "_cp));
  EXPECT_EQ(rowChars(24, 33, 39), "       ");  // "x5Пять" does not start with a digit
  EXPECT_EQ(rowChars(24, 73, 79), cp("Конец  "_cp));
  EXPECT_EQ(rowChars(24, 1, 7), cp("Помощь "_cp));
}

TEST_F(DesktopTest, FreeTextAlignmentAndHighlight) {
  fw::PNDISPCLASS = 1;
  fw::PSTAT("Выберите год кл. ~ENTER~"_cp, 0);
  EXPECT_EQ(rowChars(24, 29, 50), cp("Выберите год кл. ENTER"_cp));
  EXPECT_EQ(rowChars(24, 0, 28), std::string(29, ' '));
  const uint8_t normal = parseColor("*N/W"), high = parseColor("*R/W");
  EXPECT_EQ(attr(24, 29), normal);
  EXPECT_EQ(attr(24, 45), normal);
  for (int c = 46; c <= 50; ++c) EXPECT_EQ(attr(24, c), high) << c;
  EXPECT_EQ(attr(24, 51), normal);

  struct Case {
    std::string text;
    int align;
    int col;
    std::string shown;
  } cases[] = {
      {"abc", -5, 0, "abc"},
      {"abc", 3, 77, "abc"},
      {"ab~cd~", 1, 76, "abcd"},
      {"~hi~ there", -1, 0, "hi there"},
  };
  for (const Case& k : cases) {
    fw::PSTAT(k.text, k.align);
    EXPECT_EQ(rowChars(24, k.col, k.col + int(k.shown.size()) - 1), k.shown) << k.text;
  }
  // A text that begins with "~" starts in the highlight colour.
  EXPECT_EQ(attr(24, 0), high);
  EXPECT_EQ(attr(24, 2), normal);
}

TEST_F(DesktopTest, StatusLineImageRoundTripAndWindowKept) {
  fw::PSTAT("5Печать"_cp);
  plat::con::Image before = fw::PSTAT();
  auto& w = con.windows();
  int n = w.open(5, 10, 10, 40);
  w.setCursor(2, 3);
  plat::con::Image old = fw::PSTAT("Другое"_cp, -1);
  EXPECT_EQ(old.bytes(), before.bytes());
  EXPECT_EQ(w.current(), n);
  EXPECT_EQ(w.cursorRow(), 2);
  EXPECT_EQ(w.cursorCol(), 3);
  EXPECT_EQ(rowChars(24, 0, 5), cp("Другое"_cp));
  fw::PRESTSTAT(old);
  EXPECT_EQ(fw::PSTAT().bytes(), before.bytes());
  EXPECT_EQ(w.current(), n);
}

// A window on the last rows of the board casts its shadow over the status line; the line that
// PSTAT gives back is the desktop's own, so putting it back leaves no shadow behind once the
// window is gone.
TEST_F(DesktopTest, StatusLineImageLeavesShadowsOut) {
  fw::PSTAT("5Печать"_cp);
  const plat::con::Image clean = fw::PSTAT();
  auto& w = con.windows();
  w.setShadow(plat::con::kShadowAttr);
  const int n = w.open(20, 10, 23, 40);
  ASSERT_GT(n, 0);
  ASSERT_EQ(attr(24, 20), plat::con::kShadowAttr);  // the shadow lies on the status row
  EXPECT_EQ(fw::PSTAT().bytes(), clean.bytes());
  const plat::con::Image old = fw::PSTAT("Другое"_cp, -1);
  EXPECT_EQ(old.bytes(), clean.bytes());
  fw::PRESTSTAT(old);
  w.close(n);
  EXPECT_EQ(fw::PSTAT().bytes(), clean.bytes());
  EXPECT_EQ(attr(24, 24), fw::paletteAttr(1, 2));  // the digit of F4 ...
  EXPECT_EQ(attr(24, 25), fw::paletteAttr(1, 3));  // ... and its label, no shadow left
}

TEST_F(DesktopTest, ScreenSayWritesTheDesktopAndKeepsTheWindow) {
  auto& w = con.windows();
  int n = w.open(5, 10, 10, 40);
  w.setCursor(1, 4);
  fw::PSCREENSAY(0, 2, "AB", "+W/B");
  EXPECT_EQ(rowChars(0, 2, 3), "AB");
  EXPECT_EQ(attr(0, 2), 0x1F);
  EXPECT_EQ(w.current(), n);
  EXPECT_EQ(w.cursorRow(), 1);
  EXPECT_EQ(w.cursorCol(), 4);
}

// ---- palettes --------------------------------------------------------------------------------

TEST_F(DesktopTest, BuiltinPalettesAndColourLookup) {
  const auto& p = fw::builtinPalettes();
  ASSERT_EQ(p.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(int(p[i].size()), fw::kPaletteSizes[i]);
  // Palette 5 is palette 3 with its own entries 1, 2, 9, 10 and 19.
  for (size_t e = 0; e < 24; ++e) {
    if (e == 0 || e == 1 || e == 8 || e == 9 || e == 18) continue;
    EXPECT_EQ(p[4][e], p[2][e]) << e;
  }
  EXPECT_EQ(p[4][18], (fw::ColorEntry{"+GR/G", "+BG/B", "+W/B", "N/W"}));
  EXPECT_EQ(p[3][30], (fw::ColorEntry{"*+B/B", "B/B", "RB/RB", "N/N"}));

  struct Case {
    int cls;
    int palette;
    std::vector<int> entries;
    std::string want;
  } cases[] = {
      {1, 1, {2, 3}, "+W/N,*N/W"},
      {4, 1, {2, 3}, "W/N,N/W"},
      {3, 1, {4}, "+W/BG"},
      {1, 4, {17, 0, 24}, "+W/B,W/N,*N/W"},  // an empty position gives W/N
      {2, 2, {20}, "W/N"},                   // beyond the palette
      {1, 6, {1}, ""},                       // beyond the table
      {2, 5, {19}, "+BG/B"},
  };
  for (const Case& k : cases) {
    fw::PNDISPCLASS = k.cls;
    EXPECT_EQ(fw::PGETCOLOR(k.palette, k.entries), k.want) << k.palette;
  }
  fw::PNDISPCLASS = 1;
  EXPECT_EQ(fw::PGETONECOLOR(4, 10), "*+BG/B");
  EXPECT_EQ(fw::PGETONECOLOR(0, 1), "");
}

// A palette table: `sizes` entries per palette, each entry with `texts` colour texts.
Value paletteList(const std::vector<int>& sizes, int texts = 4, const char* colour = "GR/B") {
  plat::Array pals;
  for (int n : sizes) {
    plat::Array entries;
    for (int e = 0; e < n; ++e) {
      plat::Array t;
      for (int k = 0; k < texts; ++k) t.emplace_back(colour);
      entries.push_back(Value::array(t));
    }
    pals.push_back(Value::array(entries));
  }
  return Value::array(pals);
}

TEST_F(DesktopTest, PaletteValidation) {
  struct Case {
    std::vector<int> sizes;
    int texts;
    bool valid;
  } cases[] = {
      {{4, 19, 24, 31, 24}, 4, true},
      {{5, 20, 25, 32, 25, 3}, 5, true},  // longer palettes, more texts, a sixth palette
      {{4, 19, 24, 31}, 4, false},        // four palettes
      {{4, 19, 24, 31, 23}, 4, false},    // fifth palette one entry short
      {{4, 19, 24, 31, 24}, 3, false},    // three colour texts per entry
  };
  for (const Case& k : cases)
    EXPECT_EQ(fw::validPaletteList(paletteList(k.sizes, k.texts)), k.valid) << k.sizes.size();
  EXPECT_FALSE(fw::validPaletteList(Value::array({Value("x")})));
}

TEST_F(DesktopTest, PaletteFileReplacesOrKeepsBuiltinWithAlert) {
  fw::PCEXEPATH = "C:\\RVMO\\";
  // No file: nothing happens.
  EXPECT_FALSE(fw::loadPaletteFile());

  // A valid file replaces the table.
  ASSERT_TRUE(fw::saveArrayHost(paletteList({4, 19, 24, 31, 24}), host("vitra.pal")));
  EXPECT_TRUE(fw::loadPaletteFile());
  EXPECT_EQ(fw::PGETONECOLOR(4, 31), "GR/B");

  // Rejected files keep the built-in palettes and show the alert.
  const std::string alertLine = cp("Загрузка  палитры из файла абортирована..."_cp);
  for (const std::vector<int>& sizes : {std::vector<int>{4, 19, 24, 31}, {4, 19, 24, 31, 23}}) {
    fw::resetState();
    ASSERT_TRUE(fw::saveArrayHost(paletteList(sizes), host("vitra.pal")));
    std::string shown;
    con.keyboard().setHotKey(plat::con::K_F12, [&](int) { shown = screen(); });
    con.feed({plat::con::K_F12, plat::con::K_ENTER});
    EXPECT_FALSE(fw::loadPaletteFile());
    EXPECT_NE(shown.find("PMAIN"), std::string::npos);
    EXPECT_NE(shown.find(alertLine), std::string::npos);
    EXPECT_NE(shown.find(" Ok "), std::string::npos);
    EXPECT_EQ(fw::PACOLOR, fw::builtinPalettes());
    EXPECT_TRUE(con.scriptEmpty());
    EXPECT_EQ(con.windows().count(), 0);  // the alert closed again
  }
}

// ---- ArrayFile ---------------------------------------------------------------------------------

TEST_F(DesktopTest, ArrayFileBytesAndRoundTrip) {
  Value list = Value::array({Value("AB"), Value(1.5), Value(true), Value(),
                             Value::array({Value(2)})});
  ASSERT_TRUE(fw::PSAVEARRAY(list, "C:\\RVMO\\A.ARR"));
  const std::string want = std::string("\x05\x00", 2) + "CAB\r\nN1.5\r\nLT\r\nNIL\r\nA\r\n" +
                           std::string("\x01\x00", 2) + "N2\r\n";
  EXPECT_EQ(readBytes(host("A.ARR")), want);

  Value back = fw::PLOADARRAY("C:\\RVMO\\A.ARR");
  ASSERT_TRUE(back.isArray());
  ASSERT_EQ(back.items().size(), 5u);
  EXPECT_EQ(back.items()[0].text(), "AB");
  EXPECT_EQ(back.items()[1].number(), 1.5);
  EXPECT_TRUE(back.items()[2].logical());
  EXPECT_TRUE(back.items()[3].isNil());
  ASSERT_TRUE(back.items()[4].isArray());
  ASSERT_EQ(back.items()[4].items().size(), 1u);
  EXPECT_EQ(back.items()[4].items()[0].number(), 2);
}

TEST_F(DesktopTest, ArrayFileReadingRules) {
  // Dates, false, an empty text, a block, an unknown letter, a nested empty list, a CP866 text.
  const std::string bytes = std::string("\x08\x00", 2) + "D05.03.2024\r\nLF\r\nC\r\nB\r\nQxyz\r\n" +
                            "A\r\n" + std::string("\x00\x00", 2) + cp("CПривет"_cp) +
                            "\r\nLX\r\n";
  writeBytes(host("R.ARR"), bytes);
  Value v = fw::PLOADARRAY("C:\\RVMO\\R.ARR");
  ASSERT_EQ(v.items().size(), 7u);  // the "Q" line adds nothing
  EXPECT_EQ(v.items()[0].date(), plat::Date::fromYmd(2024, 3, 5));
  EXPECT_TRUE(v.items()[1].isLogical());
  EXPECT_FALSE(v.items()[1].logical());
  EXPECT_TRUE(v.items()[2].isText());
  EXPECT_EQ(v.items()[2].text(), "");
  EXPECT_TRUE(v.items()[3].isNil());
  EXPECT_TRUE(v.items()[4].isArray());
  EXPECT_TRUE(v.items()[4].items().empty());
  EXPECT_EQ(v.items()[5].text(), cp("Привет"_cp));
  EXPECT_FALSE(v.items()[6].logical());  // only "T" is true

  // Saving and reading back a date keeps it.
  ASSERT_TRUE(fw::PSAVEARRAY(Value::array({Value(plat::Date::fromYmd(2025, 12, 31))}),
                             "C:\\RVMO\\D.ARR"));
  EXPECT_EQ(readBytes(host("D.ARR")), std::string("\x01\x00", 2) + "D31.12.2025\r\n");

  // A missing file is an empty list; a file that cannot be created is false.
  EXPECT_TRUE(fw::PLOADARRAY("C:\\RVMO\\NONE.ARR").items().empty());
  EXPECT_FALSE(fw::PSAVEARRAY(Value::array({Value(1)}), "C:\\RVMO\\NODIR\\X.ARR"));
}

// A damaged file of lists nested a million deep reads without exhausting the stack.
TEST_F(DesktopTest, ArrayFileNestedTooDeepDoesNotCrash) {
  std::string bytes;
  for (int i = 0; i < 1000000; ++i) bytes += std::string("\x01\x00", 2) + "A\r\n";
  writeBytes(host("DEEP.ARR"), bytes);
  Value v = fw::PLOADARRAY("C:\\RVMO\\DEEP.ARR");
  ASSERT_TRUE(v.isArray());
  EXPECT_EQ(v.items().size(), 1u);
}

TEST_F(DesktopTest, ScreenCharactersOnly) {
  EXPECT_EQ(fw::NSCRSYMBONLY("0123456789ABCDEFa1b2c3"), "0123456789ABCDEFabc");
  EXPECT_EQ(fw::NSCRSYMBONLY("a1b2c3", 0), "abc");
  EXPECT_EQ(fw::NSCRSYMBONLY("abc", 16), "abc");
}

// ---- switch block ------------------------------------------------------------------------------

TEST_F(DesktopTest, SwitchGroupPositions) {
  struct Case {
    std::string group;
    std::string want;
  } cases[] = {
      {"", "03AP69"},      {"2", "23AP69"},      {"12", "13AP69"},  // "1" is tested before "2"
      {"5E", "05EP69"},    {"MB", "03BP69"},     {"F79", "03AF79"}, {"X?H*", "03AP69"},
      {"4C8", "04CP68"},
  };
  for (const Case& k : cases) {
    fw::Switches s;
    fw::applySwitchGroup(s, k.group);
    EXPECT_EQ(s.text(), k.want) << k.group;
  }
  EXPECT_EQ(fw::switchMarker(), "@qzSwitch@");
  EXPECT_EQ(fw::currentSwitches().text().size(), 6u);
}

TEST_F(DesktopTest, MarkerFoundAcrossChunkBorders) {
  const std::string marker = "@qzSwitch@";
  for (long at : {0L, 100L, 2037L, 2038L, 2039L, 2040L, 2046L, 2047L, 4073L, 4080L, 9000L}) {
    std::string bytes(size_t(at), 'z');
    bytes += marker + "03AP69" + std::string(500, 'y');
    writeBytes(host("prog"), bytes);
    std::FILE* f = std::fopen(host("prog").c_str(), "rb");
    ASSERT_TRUE(f);
    EXPECT_TRUE(fw::PFSEEKMARK(f, marker)) << at;
    EXPECT_EQ(std::ftell(f), at) << at;
    std::fclose(f);
  }
  writeBytes(host("prog"), std::string(5000, 'z') + "@qzSwitch");
  std::FILE* f = std::fopen(host("prog").c_str(), "rb");
  EXPECT_FALSE(fw::PFSEEKMARK(f, marker));
  std::fclose(f);
}

// The framework library holds the switch block exactly once and no other copy of its marker, so
// that the write-back patches the block itself.
TEST(SwitchBlock, LibraryHoldsTheMarkerOnce) {
  const std::string lib = std::string(RVMO_BINARY_DIR) + "/framework/libframework.a";
  std::ifstream in(lib, std::ios::binary);
  ASSERT_TRUE(in) << lib;
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  const std::string marker = std::string("@qzSwitch") + "@";
  size_t count = 0, at = 0, first = std::string::npos;
  while ((at = bytes.find(marker, at)) != std::string::npos) {
    if (first == std::string::npos) first = at;
    ++count;
    ++at;
  }
  EXPECT_EQ(count, 1u);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(bytes.substr(first + marker.size(), 6), "03AP69");
}

TEST_F(DesktopTest, WriteBackPatchesACopyAndRenamesIt) {
  const std::string before = std::string(3000, 'a') + "@qzSwitch@03AP69" + std::string(100, 'b');
  writeBytes(host("PROG"), before);
  std::filesystem::permissions(host("PROG"), std::filesystem::perms(0755));
  EXPECT_EQ(fw::FWRITEBYMA("C:\\RVMO\\PROG", "@qzSwitch@", "14EF78"), "");
  std::string after = readBytes(host("PROG"));
  EXPECT_EQ(after, std::string(3000, 'a') + "@qzSwitch@14EF78" + std::string(100, 'b'));
  auto perms = std::filesystem::status(host("PROG")).permissions();
  EXPECT_EQ(int(perms) & 0777, 0755);
  // No temporary copy is left beside it.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  // Through a link: the file it names is patched, the link stays a link.
  std::filesystem::create_symlink(host("PROG"), host("LINK"));
  EXPECT_EQ(fw::FWRITEBYMA("C:\\RVMO\\LINK", "@qzSwitch@", "03AP69"), "");
  EXPECT_TRUE(std::filesystem::is_symlink(host("LINK")));
  EXPECT_EQ(readBytes(host("PROG")), before);
  std::filesystem::remove(host("LINK"));

  // The error texts.
  EXPECT_EQ(fw::FWRITEBYMA("C:\\RVMO\\NONE", "@qzSwitch@", "03AP69"),
            cp("Файл "_cp) + "C:\\RVMO\\NONE" + cp(" не найден"_cp));
  writeBytes(host("PLAIN"), std::string(4000, 'q'));
  EXPECT_EQ(fw::FWRITEBYMA("C:\\RVMO\\PLAIN", "@qzSwitch@", "03AP69"),
            cp("Ошибка записи в файл "_cp) + "C:\\RVMO\\PLAIN");
  EXPECT_EQ(readBytes(host("PLAIN")), std::string(4000, 'q'));
  if (::geteuid() != 0) {
    std::filesystem::permissions(host("PROG"), std::filesystem::perms(0444));
    EXPECT_EQ(fw::FWRITEBYMA("C:\\RVMO\\PROG", "@qzSwitch@", "03AP69"),
              cp("Ошибка откpытия файла "_cp) + "C:\\RVMO\\PROG");
  }
}

// ---- XPMAIN --------------------------------------------------------------------------------

struct MainCalls {
  int count = 0;
  std::vector<std::string> words;
};

MainCalls& registerProbe(const char* name) {
  static MainCalls calls;
  calls = MainCalls{};
  fw::registerMain(name, [](const std::vector<std::string>& w) {
    calls.count++;
    calls.words = w;
  });
  return calls;
}

TEST_F(DesktopTest, HelpGroupShowsTheSwitchScreenWithoutMain) {
  MainCalls& calls = registerProbe("Main_");
  for (const char* group : {"{?}", "{h}", "{E?}"}) {
    fw::setCommandLine({"A", group});
    con.feed(plat::con::K_ESC);  // the screen stays until a key
    fw::XPMAIN("MAIN_", [] {});
    EXPECT_TRUE(con.scriptEmpty()) << group;
    EXPECT_EQ(calls.count, 0) << group;
    std::string text = screen();
    EXPECT_NE(text.find(cp("Паpаметpы командной стpоки библиотеки"_cp)), std::string::npos);
    EXPECT_NE(text.find(cp("Паpаметpы, пpедназначенные для библиотеки необходимо заключить в {}"_cp)),
              std::string::npos);
    EXPECT_NE(text.find(cp("√ 0"_cp)), std::string::npos);
    EXPECT_NE(text.find(cp("√ 6"_cp)), std::string::npos);
  }
  // "E" given with "?" is marked.
  EXPECT_NE(screen().find(cp("√ E"_cp)), std::string::npos);
  EXPECT_EQ(screen().find(cp("√ A"_cp)), std::string::npos);
}

TEST_F(DesktopTest, WriteBackGroupPatchesTheProgramFileAndShowsHelp) {
  MainCalls& calls = registerProbe("Main_");
  writeBytes(host("RVMO"), std::string(2045, '\x7f') + "@qzSwitch@03AP69" + std::string(10, 0));
  fw::setProgramFile("C:\\RVMO\\RVMO", host("RVMO"));
  fw::setCommandLine({"{x5c}", "A"});
  con.feed(plat::con::K_ESC);  // the switch screen waits for a key
  fw::XPMAIN("Main_", [] {});
  EXPECT_EQ(calls.count, 0);
  std::string after = readBytes(host("RVMO"));
  EXPECT_NE(after.find("@qzSwitch@05CP69"), std::string::npos);
  EXPECT_NE(screen().find(cp("√ C"_cp)), std::string::npos);

  // A program file without the block: the error is shown, a key awaited, then the help screen.
  writeBytes(host("RVMO"), std::string(100, 'x'));
  fw::setCommandLine({"{X}"});
  std::string shown;
  con.keyboard().setHotKey(plat::con::K_F12, [&](int) { shown = screen(); });
  con.feed({plat::con::K_F12, ' ', plat::con::K_ESC});  // the last key leaves the help screen
  con.clearTones();
  fw::XPMAIN("Main_", [] {});
  EXPECT_EQ(calls.count, 0);
  EXPECT_NE(shown.find(cp("Запоминаются пpаpаметpы ..."_cp)), std::string::npos);
  EXPECT_NE(shown.find(cp("Ошибка записи в файл C:\\RVMO\\RVMO"_cp)), std::string::npos);
  EXPECT_NE(shown.find(cp("Нажмите любую клавишу ..."_cp)), std::string::npos);
  ASSERT_FALSE(con.tones().empty());
  EXPECT_EQ(con.tones()[0].hz, 2000);
  EXPECT_TRUE(con.scriptEmpty());
}

TEST_F(DesktopTest, StartUpDrawsTheDesktopAndCallsMainWithTenWords) {
  MainCalls& calls = registerProbe("Main_");
  con.windows().fill(0, 0, 24, 79, '.', 0x07);  // the screen before the start
  plat::con::Image seenDesktop;
  plat::con::Rect board;
  fw::registerMain("Probe", [&](const std::vector<std::string>& w) {
    calls.count++;
    calls.words = w;
    seenDesktop = con.windows().saveAll();
    board = con.windows().board();
  });
  fw::setCommandLine({"a", "{C}", "b", "c"});
  try {
    fw::XPMAIN("probe", [] {});
    FAIL() << "XPMAIN returned";
  } catch (const Exited& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(calls.count, 1);
  ASSERT_EQ(calls.words.size(), 10u);
  EXPECT_EQ(calls.words[0], "a");
  EXPECT_EQ(calls.words[1], "b");
  EXPECT_EQ(calls.words[2], "c");
  EXPECT_EQ(calls.words[3], "");
  EXPECT_EQ(fw::PNDISPCLASS, 2);  // "C" overrides the VGA adapter
  EXPECT_FALSE(fw::PFEGAVGA);
  EXPECT_EQ(board, (plat::con::Rect{0, 0, 23, 79}));
  EXPECT_EQ(con.windows().shadow(), 8);
  // The desktop: the fill character in palette 1 entry 1, the empty key bar.
  EXPECT_EQ(seenDesktop.at(0, 0).ch, 177);
  EXPECT_EQ(seenDesktop.at(23, 79).ch, 177);
  EXPECT_EQ(seenDesktop.at(0, 0).attr, 0x07);
  EXPECT_EQ(seenDesktop.bytes(), fw::PCMAINSCR.bytes());
  std::string bar;
  for (int c = 0; c < 80; ++c) bar += char(seenDesktop.at(24, c).ch);
  EXPECT_EQ(bar,
            cp("1Помощь 2       3       4       5       6       7       8       9       0Выход  "_cp));
  // PQUIT put the screen back as it was and showed the cursor.
  EXPECT_EQ(rowChars(0), std::string(80, '.'));
  EXPECT_EQ(con.windows().cursorShape(), plat::con::CursorShape::Normal);
  EXPECT_TRUE(fw::PFPRNINIT);
  EXPECT_FALSE(fw::PFPRNSTAT);
}

TEST_F(DesktopTest, StartUpRunsTheHooksAndTheExitSwitch) {
  std::vector<std::string> order;
  fw::hooks().initWindows = [&] { order.push_back("windows"); };
  fw::hooks().initBrowse = [&] { order.push_back("browse"); };
  fw::hooks().initCalculator = [&] { order.push_back("calc"); };
  fw::hooks().installErrorHandler = [&] { order.push_back("error"); };
  fw::hooks().saveCalculator = [&] { order.push_back("save"); };
  fw::registerMain("Opener", [&](const std::vector<std::string>&) {
    order.push_back("main");
    fw::WindowRecord rec;
    rec.height = 6;
    rec.width = 30;
    rec.frame = true;
    EXPECT_GT(fw::XPWOPEN(rec), 0);
  });
  // Exit switch "4": every window is closed at the end.
  fw::setCommandLine({"{4}"});
  EXPECT_THROW(fw::XPMAIN("Opener", [] {}), Exited);
  EXPECT_EQ(order, (std::vector<std::string>{"windows", "browse", "calc", "error", "main", "save"}));
  EXPECT_EQ(con.windows().count(), 0);
  EXPECT_EQ(fw::PWCURWIN(), 0);
  // Exit switch "3" (the default) leaves the windows open.
  fw::setCommandLine({});
  EXPECT_THROW(fw::XPMAIN("Opener", [] {}), Exited);
  EXPECT_EQ(con.windows().count(), 1);
}

TEST_F(DesktopTest, StartUpPaletteSwitchAndUnknownMain) {
  fw::registerMain("Noop", [](const std::vector<std::string>&) {});
  struct Case {
    const char* group;
    int cls;
  } cases[] = {{"{A}", 1}, {"{E}", 1}, {"{b}", 3}, {"{M}", 4}};
  for (const Case& k : cases) {
    fw::setCommandLine({k.group});
    EXPECT_THROW(fw::XPMAIN("Noop", [] {}), Exited);
    EXPECT_EQ(fw::PNDISPCLASS, k.cls) << k.group;
    EXPECT_EQ(fw::PFEGAVGA, k.cls == 1);
  }
  fw::setCommandLine({"{9}"});
  EXPECT_THROW(fw::XPMAIN("Nobody", [] {}), plat::Error);
  EXPECT_FALSE(fw::PFPRNSTAT);
}

TEST_F(DesktopTest, BatchStartUpNeverWaits) {
  // A rejected palette file on the line console of a batch run: the alert becomes console lines.
  ASSERT_TRUE(fw::saveArrayHost(paletteList({4, 19, 24}), host("vitra.pal")));
  std::FILE* out = std::tmpfile();
  ASSERT_TRUE(out);
  std::string log;
  plat::con::LineConsole line(out, [&](std::string_view s) { log += std::string(s); });
  plat::con::ConsoleScope batch(line);
  int calls = 0;
  fw::registerMain("Batch", [&](const std::vector<std::string>& w) {
    ++calls;
    EXPECT_EQ(w[0], "A");
  });
  fw::setCommandLine({"A", "N0010101.DBF"});
  EXPECT_THROW(fw::XPMAIN("Batch", [] {}), Exited);
  EXPECT_EQ(calls, 1);
  EXPECT_NE(log.find(cp("Загрузка  палитры из файла абортирована..."_cp)), std::string::npos);
  EXPECT_EQ(fw::PACOLOR, fw::builtinPalettes());
  std::fclose(out);
}

TEST(DesktopSmallScreen, RefusedWithAMessage) {
  plat::con::HeadlessConsole small(24, 80);
  plat::con::ConsoleScope scope(small);
  try {
    fw::XPMAIN("Main_", [] {});
    FAIL() << "a 24-row screen was accepted";
  } catch (const plat::Error& e) {
    EXPECT_NE(e.info().description.find("80 x 25"), std::string::npos);
  }
}

TEST_F(DesktopTest, HelpEditSwitchAsksForThePassword) {
  fw::registerMain("Noop", [](const std::vector<std::string>&) {});
  int edits = 0;
  fw::hooks().setHelpEdit = [&](bool on) { edits += on; };
  // No password: on at once.
  fw::setCommandLine({"{*}"});
  EXPECT_THROW(fw::XPMAIN("Noop", [] {}), Exited);
  EXPECT_EQ(edits, 1);
  // The right password (any case), echoed as "X".
  std::string shown;
  con.keyboard().setHotKey(plat::con::K_F12, [&](int) { shown = screen(); });
  con.feedText("SeCret");
  con.feed({plat::con::K_F12, plat::con::K_ENTER});
  con.clearTones();
  EXPECT_THROW(fw::XPMAIN("Noop", [] {}, "secret"), Exited);
  EXPECT_EQ(edits, 2);
  EXPECT_NE(shown.find(cp("Введите паpоль pедактиpования `Помощи': XXXXXX"_cp)), std::string::npos);
  ASSERT_GE(con.tones().size(), 3u);
  EXPECT_EQ(con.tones()[0].hz, 200);
  EXPECT_EQ(con.tones()[1].hz, 200);
  EXPECT_EQ(con.tones()[2].hz, 2000);
  // A wrong one leaves help editing off.
  con.feedText("wrong");
  con.feed(plat::con::K_ENTER);
  EXPECT_THROW(fw::XPMAIN("Noop", [] {}, "secret"), Exited);
  EXPECT_EQ(edits, 2);
}

// ---- help ----------------------------------------------------------------------------------

TEST_F(DesktopTest, HelpDoesNotNest) {
  int runs = 0;
  fw::PBHELP = [&] {
    ++runs;
    EXPECT_TRUE(fw::helpRunning());
    fw::HELP();  // F1 inside help
  };
  con.clearTones();
  fw::HELP();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(fw::helpRunning());
  ASSERT_EQ(con.tones().size(), 2u);
  EXPECT_EQ(con.tones()[0].hz, 200);
  EXPECT_EQ(con.tones()[1].hz, 200);
}

}  // namespace
}  // namespace fwtest
