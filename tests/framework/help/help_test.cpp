// Tests of the help context stack, the help file format with its markers, and the help window:
// creating the file, rewriting it only when it changed, markers placed while editing, the topic
// index, the row history, export and import.
#include "framework/help.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "framework/desktop.hpp"
#include "framework/menu.hpp"
#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/headless.hpp"
#include "platform/core/config.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "tests/support/headless.hpp"
#include "tests/support/install.hpp"

namespace helptest {
namespace {

using namespace plat::text::literals;
namespace con = plat::con;
namespace stdfs = std::filesystem;
using fw::HelpDoc;
using fw::HelpTopic;

std::string cp(std::string_view s) { return std::string(s); }
const std::string kNoMark = cp("Ё"_cp);

// ---- context stack and file format (no screen) ----------------------------------------------------

TEST(HelpContext, StackAndMark) {
  fw::resetHelp();
  EXPECT_TRUE(fw::HLPGET().isNil());
  EXPECT_EQ(fw::HLPGETMARK(), "");
  fw::HLPPOP();  // nothing to pop: no harm
  struct Case {
    plat::Value id;
    std::string mark;
  } cases[] = {
      {plat::Value(12), "12"},
      {plat::Value("  Step1  "), "Step1"},
      {plat::Value(true), ""},
      {plat::Value(-3), "-3"},
  };
  for (const Case& c : cases) {
    fw::HLPPUSH(c.id);
    EXPECT_EQ(fw::HLPGETMARK(), c.mark);
  }
  EXPECT_EQ(fw::helpContextDepth(), 4u);
  {
    fw::HelpContext scoped(plat::Value("Inner"));
    EXPECT_EQ(fw::HLPGETMARK(), "Inner");
  }
  EXPECT_EQ(fw::HLPGETMARK(), "-3");
  fw::HLPPOP();
  EXPECT_EQ(fw::HLPGETMARK(), "");  // the logical id has no mark
  EXPECT_FALSE(fw::HLPISEDIT());
  EXPECT_TRUE(fw::HLPISEDIT(true));
  EXPECT_TRUE(fw::HLPISEDIT());
  fw::resetHelp();
  EXPECT_FALSE(fw::HLPISEDIT());
  EXPECT_EQ(fw::helpContextDepth(), 0u);
}

TEST(HelpFormat, LayoutAndParse) {
  HelpDoc doc;
  doc.topics = {HelpTopic{cp("Первый раздел"_cp), "Step1", 3, 21},
                HelpTopic{cp("Без метки"_cp), "", 1, 0}};
  doc.text = "a\r\nb\r\n      c";
  const std::string content = fw::formatHelp(doc);
  EXPECT_EQ(content, cp("VitraHelp         2\r\nStep1 3 21 Первый раздел\r\n"_cp) + kNoMark +
                         cp(" 1 0 Без метки\r\na\r\nb\r\n      c"_cp));
  EXPECT_EQ(fw::parseHelp(content), doc);
  // The plain export writes every offset as 0.
  EXPECT_EQ(fw::formatHelp(doc, true).substr(0, 40),
            cp("VitraHelp         2\r\nStep1 3 0 Первый раздел"_cp).substr(0, 40));
  // A foreign content is a text without index.
  const HelpDoc foreign = fw::parseHelp("Просто текст\r\nвторая строка"_cp);
  ASSERT_EQ(foreign.topics.size(), 1u);
  EXPECT_EQ(foreign.topics[0], (HelpTopic{cp("Невыбpанный"_cp), "", 1, 0}));
  EXPECT_EQ(foreign.text, cp("Просто текст\r\nвторая строка"_cp));
  // The inversion is its own inverse and maps 'V' to 0xA9.
  EXPECT_EQ(static_cast<unsigned char>(fw::invertBytes("V")[0]), 0xA9);
  EXPECT_EQ(fw::invertBytes(fw::invertBytes(content)), content);
}

TEST(HelpMarkers, FindPlaceCollect) {
  const std::string m = kNoMark;
  // "Ё1" is not taken from "Ё10" while "Ё1" itself stands in the text.
  const std::string text = "x " + m + "10 y\r\n" + m + "1 z";
  EXPECT_EQ(fw::findMarker(text, "1"), 10);
  EXPECT_EQ(fw::findMarker(text, "10"), 3);
  EXPECT_EQ(fw::findMarker(text, "2"), 0);
  EXPECT_EQ(fw::lineOfPosition(text, 10), 2);
  EXPECT_EQ(fw::lineOfPosition(text, 3), 1);

  HelpDoc doc;
  doc.topics = {HelpTopic{"one", "1", 1, 0}, HelpTopic{"ten", "10", 1, 0},
                HelpTopic{"gone", "G", 7, 99}, HelpTopic{"none", "", 4, 0}};
  doc.text = text;
  fw::collectMarkers(doc);
  EXPECT_EQ(doc.text, "x     y\r\n   z");
  EXPECT_EQ(doc.topics[0], (HelpTopic{"one", "1", 2, 10}));
  EXPECT_EQ(doc.topics[1], (HelpTopic{"ten", "10", 1, 3}));
  EXPECT_EQ(doc.topics[2], (HelpTopic{"gone", "G", 1, 0}));  // its marker was deleted
  EXPECT_EQ(doc.topics[3], (HelpTopic{"none", "", 4, 0}));
  // Opening for edit puts the markers back where they were.
  fw::placeMarkers(doc);
  EXPECT_EQ(doc.text, "x " + m + "10 y\r\n" + m + "1 z");
}

// A marker is a whole word: with only "Ё10" in the text, the topic "1" has no marker, and closing
// leaves topic "10" its own place instead of handing it to "1".
TEST(HelpMarkers, PrefixOfAnotherMarkerIsNotAMarker) {
  const std::string m = kNoMark;
  const std::string text = "x " + m + "10 y";
  EXPECT_EQ(fw::findMarker(text, "1"), 0);
  EXPECT_EQ(fw::findMarker(text, "10"), 3);
  HelpDoc doc;
  doc.topics = {HelpTopic{"one", "1", 1, 0}, HelpTopic{"ten", "10", 1, 0}};
  doc.text = text;
  fw::collectMarkers(doc);
  EXPECT_EQ(doc.text, "x     y");
  EXPECT_EQ(doc.topics[0], (HelpTopic{"one", "1", 1, 0}));
  EXPECT_EQ(doc.topics[1], (HelpTopic{"ten", "10", 1, 3}));
}

// ---- the help window -----------------------------------------------------------------------------

// Window 22 x 72 centred: top row 1, left column 4; the text from row 2, column 5.
constexpr int kTextRow = 2, kTextCol = 5;

class HelpWindow : public testsupport::HeadlessDesk {
 protected:
  std::string root;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testsupport::makeScratchInstall(root, "rvmo_help"));
    resetInterface();
    fw::resetHelp();
    fw::PCEXEPATH = "C:\\RVMO\\";
    fw::PBHELP = [] { fw::HLPWINDOW(); };
    openDesktop();
    con.keyboard().setHotKey(con::K_F1, [](int) { fw::HELP(); });
  }
  void TearDown() override {
    fw::resetHelp();
    testsupport::removeScratchInstall(root);
  }

  std::string hostFile(const std::string& name) const { return root + "/inst/" + name; }
  std::string read(const std::string& name) const {
    std::ifstream f(hostFile(name), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void write(const std::string& name, const std::string& data) const {
    std::ofstream(hostFile(name), std::ios::binary) << data;
  }
  HelpDoc stored() const { return fw::parseHelp(fw::invertBytes(read("vitra.hlp"))); }
  void store(const HelpDoc& doc) const { write("vitra.hlp", fw::invertBytes(fw::formatHelp(doc))); }

  int clicks() const {
    int n = 0;
    for (const auto& t : const_cast<con::HeadlessConsole&>(con).tones()) n += t.hz == 200;
    return n;
  }

  // A help text of 40 lines "line 1" .. "line 40" with topics at rows 1, 5 and 30.
  HelpDoc threeTopics() const {
    HelpDoc doc;
    doc.topics = {HelpTopic{cp("Общее"_cp), "", 1, 0}, HelpTopic{cp("Второй"_cp), "T2", 5, 0},
                  HelpTopic{cp("Третий"_cp), "T3", 30, 0}};
    for (int i = 1; i <= 40; ++i) doc.text += (i > 1 ? "\r\n" : "") + ("line " + std::to_string(i));
    return doc;
  }
};

// With no help file, opening and leaving in help-edit mode creates "vitra.hlp": inverted bytes,
// the signature, the count 1 in 10 places and the single topic "Невыбpанный". (Viewing writes
// nothing: see ViewingNeverWritesTheFile.)
TEST_F(HelpWindow, NoFileCreatesHelpFile) {
  fw::HLPISEDIT(true);
  bool seen = false;
  onF12([&] {
    seen = true;
    EXPECT_NE(chars(1, 4, 72).find("Помощь"_cp), std::string::npos);
    EXPECT_EQ(chars(24, 8, 8), cp("2Индекс "_cp));
    EXPECT_EQ(chars(24, 64, 8), cp("9Пpедыд."_cp));
  });
  con.feedScript("F1 F12 Esc");
  con.keyboard().inkey(0.01);  // runs F1, F12 and Esc through the hot key and the window
  EXPECT_TRUE(seen);
  EXPECT_EQ(fw::PWCURWIN(), 0);
  const std::string bytes = read("vitra.hlp");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xA9);
  EXPECT_EQ(fw::invertBytes(bytes),
            "VitraHelp         1\r\n" + kNoMark + cp(" 1 0 Невыбpанный\r\n"_cp));
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : stdfs::directory_iterator(root + "/inst")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

// Opening twice without editing keeps the same index and text and does not rewrite the file.
TEST_F(HelpWindow, UnchangedHelpIsNotRewritten) {
  store(threeTopics());
  const std::string before = read("vitra.hlp");
  const auto old = stdfs::file_time_type::clock::now() - std::chrono::hours(24);
  stdfs::last_write_time(hostFile("vitra.hlp"), old);
  con.feedScript("Esc");
  fw::HLPWINDOW();
  con.feedScript("Down PgDn F10");
  fw::HLPWINDOW();
  EXPECT_EQ(read("vitra.hlp"), before);
  EXPECT_EQ(stdfs::last_write_time(hostFile("vitra.hlp")), old);
  EXPECT_EQ(stored(), threeTopics());
}

// View mode opens at the index row of the current context, else at the history's last row.
TEST_F(HelpWindow, ViewOpensAtContextTopic) {
  store(threeTopics());
  struct Case {
    const char* context;  // nullptr: none
    std::string top;      // first text line shown
  } cases[] = {{"T2", "line 5"}, {" t3 ", "line 30"}, {"nosuch", "line 30"}, {nullptr, "line 30"}};
  for (const Case& c : cases) {
    if (c.context) fw::HLPPUSH(plat::Value(c.context));
    std::string top;
    onF12([&] { top = plat::rtrim(chars(kTextRow, kTextCol, 70)); });
    con.feedScript("F12 Esc");
    fw::HLPWINDOW();
    EXPECT_EQ(top, c.top) << (c.context ? c.context : "none");
    if (c.context) fw::HLPPOP();
  }
}

// The topic index chooses a topic; F9 goes back through the row history, and an empty history
// answers row 1 with two clicks.
TEST_F(HelpWindow, IndexAndHistory) {
  store(threeTopics());
  std::vector<std::string> tops;
  onF12([&] { tops.push_back(plat::rtrim(chars(kTextRow, kTextCol, 70))); });
  con.feedScript("F12 F2 Down Down Enter F12 Ins Up Enter F12 F9 F12 F9 F12 F9 F12 F9 F12 Esc");
  fw::HLPWINDOW();
  EXPECT_EQ(tops, (std::vector<std::string>{"line 1", "line 30", "line 5", "line 30", "line 1",
                                            "line 1", "line 1"}));
  EXPECT_EQ(clicks(), 2);
  EXPECT_EQ(fw::helpHistory(), std::vector<int>{1});
  EXPECT_EQ(fw::helpIndexPosition(), 2);  // the last chosen item
  EXPECT_EQ(fw::helpContextDepth(), 0u);  // the contexts chosen in the index are gone
}

// F1 inside the help window only clicks twice.
TEST_F(HelpWindow, F1InsideHelpClicks) {
  con.feedScript("F1 F1 Esc");
  con.keyboard().inkey(0.01);
  EXPECT_EQ(clicks(), 2);
  EXPECT_EQ(fw::PWCURWIN(), 0);
}

// A marker typed in edit mode and named in the index opens its topic from its context later.
TEST_F(HelpWindow, EditedMarkerOpensItsTopic) {
  fw::HLPISEDIT(true);
  fw::HLPPUSH(plat::Value("Step1"));
  bool bar = false;
  onF12([&] {
    bar = true;
    EXPECT_EQ(chars(24, 16, 8), cp("3В"_cp) + '\0' + cp("файл "_cp));
    EXPECT_EQ(con.screen().at(24, 18).ch, 0);  // the blank inside the label is code 0
    EXPECT_EQ(chars(24, 32, 6), cp("5Метка"_cp));
    EXPECT_NE(screen().find(cp("Ё"_cp) + "Step1    "), std::string::npos);  // the corner mark
  });
  con.feedScript("F12");
  con.feedText("Line one");
  con.feed({con::K_ENTER});
  con.feedText("Line two");
  con.feed({con::K_ENTER, con::K_F5});
  con.feedText("Step1 topic");
  con.feed({con::K_F2, con::K_F4, con::K_CTRL_Y});
  for (unsigned char ch : "Шаг 1"_cp) con.feed(int(ch));
  con.feed({con::K_DOWN});
  con.feedText("Step1");
  // Down to the button, Enter saves and leaves the item; Esc leaves the index, Esc the help.
  con.feed({con::K_DOWN, con::K_ENTER, con::K_ESC, con::K_ESC});
  fw::HLPWINDOW();
  EXPECT_TRUE(bar);
  const HelpDoc doc = stored();
  ASSERT_EQ(doc.topics.size(), 1u);
  EXPECT_EQ(doc.topics[0], (HelpTopic{cp("Шаг 1"_cp), "Step1", 3, 21}));
  EXPECT_EQ(doc.text, "Line one\r\nLine two\r\n       topic");

  // View mode from the same context: the window opens at line 3.
  fw::HLPISEDIT(false);
  std::string top;
  onF12([&] { top = chars(kTextRow, kTextCol, 12); });
  con.feedScript("F12 Esc");
  fw::HLPWINDOW();
  EXPECT_EQ(top, "       topic");

  // Edit mode again: the marker is back in the text; deleting it gives the topic row 1, offset 0.
  fw::HLPISEDIT(true);
  fw::HLPPOP();
  std::string line3;
  onF12([&] { line3 = chars(kTextRow, kTextCol, 12); });
  con.feed({con::K_CTRL_PGDN, con::K_HOME, con::K_F12, con::K_DEL, con::K_ESC});
  fw::HLPWINDOW();
  EXPECT_EQ(line3, cp("Ё"_cp) + "Step1 topic");
  EXPECT_EQ(stored().topics[0], (HelpTopic{cp("Шаг 1"_cp), "Step1", 1, 0}));
}

// Deleting an index item asks first; declining keeps the index; the last item is reset instead.
TEST_F(HelpWindow, DeleteTopics) {
  fw::HLPISEDIT(true);
  HelpDoc doc;
  doc.topics = {HelpTopic{"A", "", 1, 0}, HelpTopic{"B", "", 1, 0}};
  doc.text = "text";
  store(doc);
  bool asked = false;
  onF12([&] { asked = screen().find("Удалить запись ?"_cp) != std::string::npos; });
  con.feedScript("F2 F3 F12 Esc Esc Esc");
  fw::HLPWINDOW();
  EXPECT_TRUE(asked);
  EXPECT_EQ(stored(), doc);

  con.feedScript("F2 F3 Enter Esc Esc");
  fw::HLPWINDOW();
  ASSERT_EQ(stored().topics.size(), 1u);
  EXPECT_EQ(stored().topics[0].title, "B");

  con.clearTones();
  con.feedScript("F2 F3 Esc Esc");
  fw::HLPWINDOW();
  EXPECT_EQ(stored().topics, (std::vector<HelpTopic>{HelpTopic{cp("Неопpеделен"_cp), "", 1, 0}}));
  EXPECT_EQ(clicks(), 2);
}

// An index line splits at its blanks, so a mark cannot hold one: the item editor keeps the mark
// field until the blank is gone, and the stored index reads back as it was written.
TEST_F(HelpWindow, MarkWithABlankIsRefused) {
  fw::HLPISEDIT(true);
  HelpDoc doc;
  doc.topics = {HelpTopic{"Title", "", 1, 0}};
  doc.text = "some text";
  store(doc);
  con.clearTones();
  con.feedScript("F2 F4 Down");
  con.feedText("a b");
  con.feedScript("Down Home Ctrl+Y");
  con.feedText("ab");
  con.feedScript("Down Enter Esc Esc");
  fw::HLPWINDOW();
  ASSERT_EQ(stored().topics.size(), 1u);
  EXPECT_EQ(stored().topics[0], (HelpTopic{"Title", "ab", 1, 0}));
  EXPECT_EQ(stored().text, "some text");
  EXPECT_GE(clicks(), 2);
}

// F2 appends "добавлен", Ins inserts "вставлен" before the current item.
TEST_F(HelpWindow, AddAndInsertTopics) {
  fw::HLPISEDIT(true);
  HelpDoc doc;
  doc.topics = {HelpTopic{"A", "", 1, 0}};
  store(doc);
  con.feedScript("F2 F2 Ins Esc Esc");
  fw::HLPWINDOW();
  std::vector<std::string> titles;
  for (const auto& t : stored().topics) titles.push_back(t.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"A", cp("вставлен"_cp), cp("добавлен"_cp)}));
}

// F3 exports the help as plain text with the markers; F4 imports a named file of the program
// directory after a backup; names with directory parts are refused.
TEST_F(HelpWindow, ExportAndImport) {
  fw::HLPISEDIT(true);
  HelpDoc doc;
  doc.topics = {HelpTopic{"T1", "m1", 2, 5}};
  doc.text = "ab\r\n    rest";
  store(doc);
  const std::string exported = "VitraHelp         1\r\nm1 2 0 T1\r\nab\r\n" + kNoMark + "m1 rest";
  con.feedScript("F3");
  fw::HLPWINDOW();
  EXPECT_EQ(read("vitra.txt"), exported);
  EXPECT_EQ(stored(), doc);

  write("new.txt", "VitraHelp         1\r\nq 1 0 Imported\r\n" + kNoMark + "q hello");
  bool asked = false;
  onF12([&] { asked = screen().find("текстового файла new.txt"_cp) != std::string::npos; });
  con.feedScript("F4");
  con.feedText("../new.txt");
  con.feed({con::K_ENTER, con::K_HOME, con::K_CTRL_Y});
  con.feedText("nosuch.txt");
  con.feed({con::K_ENTER, con::K_HOME, con::K_CTRL_Y});
  con.feedText("new.txt");
  con.feed({con::K_ENTER, con::K_F12, con::K_ENTER});
  con.clearTones();
  fw::HLPWINDOW();
  EXPECT_TRUE(asked);
  EXPECT_EQ(clicks(), 4);  // two refused names
  EXPECT_EQ(read("vitra.bak"), exported);
  EXPECT_EQ(fw::invertBytes(read("vitra.hlp")), "VitraHelp         1\r\nq 1 1 Imported\r\n   hello");

  // An empty name cancels the import, and so does Esc after a refused name; the help stays as
  // it was and no backup is taken.
  const std::string before = read("vitra.hlp");
  stdfs::remove(hostFile("vitra.bak"));
  con.feedScript("F4 Enter");
  fw::HLPWINDOW();
  con.feedScript("F4");
  con.feedText("nosuch.txt");
  con.feed({con::K_ENTER, con::K_ESC});
  fw::HLPWINDOW();
  EXPECT_EQ(read("vitra.hlp"), before);
  EXPECT_FALSE(stdfs::exists(hostFile("vitra.bak")));
}

// The start-up's "*" switch and the menus reach the help area.
TEST_F(HelpWindow, WiredIntoStartUpAndMenus) {
  fw::installHelp();
  fw::hooks().setHelpEdit(true);
  EXPECT_TRUE(fw::HLPISEDIT());
  fw::menuHelpHooks().push(plat::Value("Menu7"));
  EXPECT_EQ(fw::HLPGETMARK(), "Menu7");
  fw::menuHelpHooks().pop();
  EXPECT_EQ(fw::helpContextDepth(), 0u);
}

// The file test: a missing file gives the box and two clicks; an existing one passes quietly.
TEST_F(HelpWindow, FileTest) {
  write("here.txt", "x");
  EXPECT_TRUE(fw::HLPFILETEST("C:\\RVMO\\here.txt"));
  EXPECT_EQ(clicks(), 0);
  bool shown = false;
  onF12([&] { shown = screen().find("Файла не найден...C:\\RVMO\\gone.txt"_cp) != std::string::npos; });
  con.feedScript("F12 Enter");
  EXPECT_FALSE(fw::HLPFILETEST("C:\\RVMO\\gone.txt"));
  EXPECT_TRUE(shown);
  EXPECT_EQ(clicks(), 2);
}

// A help file that cannot be written is reported (2000 Hz and a box naming it), never silently lost.
TEST_F(HelpWindow, FailedWriteIsReported) {
  fw::HLPISEDIT(true);
  stdfs::create_directories(hostFile("vitra.hlp"));  // a directory stands where the file goes
  bool shown = false;
  onF12([&] { shown = screen().find("файл : C:\\RVMO\\vitra.hlp"_cp) != std::string::npos; });
  con.feedScript("Esc F12 Enter");
  fw::HLPWINDOW();
  EXPECT_TRUE(shown);
  bool tone = false;
  for (const auto& t : con.tones()) tone = tone || t.hz == 2000;
  EXPECT_TRUE(tone);
  EXPECT_EQ(fw::PWCURWIN(), 0);
}

// F1 and Esc leave every help file byte for byte as it was: a valid one, a foreign text and a
// damaged one; the last two are reported by name and show no topics, also in help-edit mode.
// With no file, viewing creates none.
TEST_F(HelpWindow, ViewingNeverWritesTheFile) {
  std::string valid = fw::invertBytes(fw::formatHelp(threeTopics()));
  std::string damaged = fw::invertBytes("VitraHelp         3\r\nT1 1 0 One\r\nline of text\r\n");
  struct Case {
    const char* what;
    std::string bytes;
    bool readable;
  } cases[] = {
      {"valid", valid, true},
      {"foreign", "Just some notes\r\nof a user\r\n", false},
      {"damaged", damaged, false},
      {"damaged offset", fw::invertBytes("VitraHelp         1\r\nT1 1 999 One\r\nshort\r\n"), false},
  };
  for (bool edit : {false, true}) {
    for (const Case& c : cases) {
      if (edit && c.readable) continue;
      SCOPED_TRACE(std::string(c.what) + (edit ? " (edit mode)" : ""));
      fw::HLPISEDIT(edit);
      write("vitra.hlp", c.bytes);
      bool named = false;
      onF12([&] { named = screen().find("C:\\RVMO\\vitra.hlp") != std::string::npos; });
      con.feedScript(c.readable ? "F1 Esc" : "F1 F12 Enter");
      con.keyboard().inkey(0.01);
      EXPECT_EQ(read("vitra.hlp"), c.bytes);
      EXPECT_EQ(named, !c.readable);
      EXPECT_EQ(fw::PWCURWIN(), 0);
      EXPECT_TRUE(con.scriptEmpty());
    }
  }
  fw::HLPISEDIT(false);
  stdfs::remove(hostFile("vitra.hlp"));
  con.feedScript("F1 Esc");
  con.keyboard().inkey(0.01);
  EXPECT_FALSE(stdfs::exists(hostFile("vitra.hlp")));
}

// An edit in help-edit mode writes a file that reads back as a help file with the edit.
TEST_F(HelpWindow, EditWritesAValidFile) {
  store(threeTopics());
  fw::HLPISEDIT(true);
  con.feedText("New ");
  con.feed({con::K_ESC});
  fw::HLPWINDOW();
  const std::string content = fw::invertBytes(read("vitra.hlp"));
  EXPECT_TRUE(fw::isHelpContent(content));
  EXPECT_EQ(stored().topics.size(), 3u);
  EXPECT_NE(stored().text.find("New line 1"), std::string::npos);
}

// In batch mode no help window opens and nothing is written.
TEST_F(HelpWindow, BatchModeOpensNothing) {
  fw::setBatchMode(true);
  fw::HLPWINDOW();
  fw::setBatchMode(false);
  EXPECT_FALSE(stdfs::exists(hostFile("vitra.hlp")));
}

}  // namespace
}  // namespace helptest
