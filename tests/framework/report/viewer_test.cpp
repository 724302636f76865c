// Tests of the viewer over the headless console (scrolling, go to line, save as, print), of
// printing to mapped ports, composites and the clean-up of a report's files.
#include "framework/prnset.hpp"
#include "framework/viewer.hpp"
#include "platform/core/config.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "tests/framework/report/tables_fixture.hpp"

namespace fw::testing {
namespace {

using plat::Value;
namespace con = plat::con;

// Drives the viewer and the printing calls from end to end on the scratch drive C:. A test writes
// its files and queues a key script, then makes a call that blocks until the script has led it out
// again. The script therefore has to be fed first and to end with keys that close whatever is
// open. What the screen shows during the call is caught by a handler on F12, placed in the script
// at the moment of interest, which copies it into locals of the test. Files and sounds are checked
// mostly after the call has returned.
class Viewer : public TablesFixture {
 protected:
  // A plain file of n lines "Line 0001" ... ended by CR LF.
  void numberedFile(const std::string& rel, int n, const std::string& extra = "") {
    std::string s;
    for (int i = 1; i <= n; ++i) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "Line %04d", i);
      s += buf + extra + "\r\n";
    }
    writeHost(host(rel), s);
  }
  // The text of the viewer's first shown line (screen row 2, inside the frame).
  std::string topLine() {
    const std::string row = con.rowText(2);
    return row.substr(3, 9);  // after the frame character "║" (3 UTF-8 bytes)
  }
  // Runs `check` when F12 arrives in the viewer's key wait.
  void onF12(std::function<void()> check) {
    // The handler keeps its own copy of check, but what check captures by reference must outlive
    // the run. Tests with locals inside a loop therefore register again in each round.
    con.keyboard().setHotKey(con::K_F12, [check](int) { check(); });
  }
  // Counts only the 200 Hz tones, so the 2000 Hz error sound stays out. The tone log adds up over
  // calls; clear it before counting a further run.
  int clicks() {
    int n = 0;
    for (const auto& t : con.tones())
      if (t.hz == 200) ++n;
    return n;
  }
  ReportRecord report() {
    std::vector<ReportRow> rows;
    // Column B runs from 2.50 to 75.00 and its total is 2.5 * 465 = 1162.50, which still fits the
    // width of 8.
    for (int i = 1; i <= 30; ++i) rows.push_back({Value(i), Value(i * 2.5)});
    return MYGENER1("Отчет"_cp, {}, {}, {col("A", 6), col("B", 8, 2, false, true)}, rows,
                    "Конец"_cp);
  }
};

TEST_F(Viewer, ScrollKeysOnALongFile) {
  numberedFile("TMP/LONG.TXT", 5000);
  // The tops follow from a page step of 19: PgDn goes from 1 to 20, a second one to 39, and PgUp
  // returns to 20. A key that cannot move gives two clicks.
  struct Case {
    std::string keys;
    std::string top;
    int clicks;
  } cases[] = {
      {"Ctrl+PgDn", "Line 4000", 0},            // only 4000 lines are indexed
      {"Ctrl+PgDn Down", "Line 4000", 2},       // at the end: two clicks
      {"PgDn", "Line 0020", 0},                 // window height 22 less 3
      {"PgDn PgDn PgUp", "Line 0020", 0},
      {"PgUp", "Line 0001", 2},
      {"Down Down Up", "Line 0002", 0},
      {"Ctrl+PgDn Ctrl+PgUp", "Line 0001", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    con.clearTones();
    std::string seen;
    onF12([&] { seen = topLine(); });
    // F12 comes after the keys of the case, so topLine() reads their final effect; Esc then closes
    // the viewer.
    con.feedScript(c.keys + " F12 Esc");
    VIEWDOC("T", "C:\\TMP\\LONG.TXT", nullptr, nullptr);
    EXPECT_EQ(seen, c.top);
    EXPECT_EQ(clicks(), c.clicks);
    // Window 0 is the desktop: the viewer has closed its window.
    EXPECT_EQ(PWCURWIN(), 0);
  }
}

TEST_F(Viewer, RightStopsAtColumn367) {
  std::string line;
  // The letters repeat every 26 columns, so a stop that is a few columns off shows different text.
  // Offset 366 is 14 * 26 + 2, hence the expected "cde".
  for (int i = 0; i < 440; ++i) line += char('a' + i % 26);
  writeHost(host("TMP/WIDE.TXT"), line + "\r\n");
  std::string seen;
  onF12([&] { seen = con.rowText(2).substr(3, 3); });
  std::string keys;
  // 46 presses are meant to run into the limit; column 367 is offset 366 counted from zero.
  for (int i = 0; i < 46; ++i) keys += "Right ";
  con.feedScript(keys + "F12 Esc");
  VIEWDOC("T", "C:\\TMP\\WIDE.TXT", nullptr, nullptr);
  EXPECT_EQ(seen, line.substr(366, 3));
}

TEST_F(Viewer, GoToLineRefusesTheLastNineteenLines) {
  numberedFile("TMP/H.TXT", 100);
  std::string seen;
  // -1 tells a handler that never ran from a refusal without clicks.
  int clicksAtRefusal = -1;
  con.keyboard().setHotKey(con::K_F11, [&](int) { clicksAtRefusal = clicks(); });
  onF12([&] { seen = topLine(); });
  con.feedScript("F7 \"81\" Enter F11 Home Ctrl+Y \"80\" Enter F12 Esc");
  VIEWDOC("T", "C:\\TMP\\H.TXT", nullptr, nullptr);
  EXPECT_EQ(clicksAtRefusal, 2);
  EXPECT_EQ(seen, "Line 0080");
}

TEST_F(Viewer, SaveAsCopiesTheReportFileIntoTheDocuments) {
  const auto rec = report();
  con.feedScript("F5 Enter Enter Esc");  // accept "report", close the note, leave
  VIEWDOC("T", "C:\\TMP\\SVOD.TXT", nullptr, setprnBlock(), 2, rec);
  const std::string saved = readHost(host("DOC/report.lex"));
  // readHost() gives an empty string for a missing file, so without this check two missing files
  // would compare equal.
  EXPECT_FALSE(saved.empty());
  EXPECT_EQ(saved, readHost(host("TMP/SVOD.TXT")));
}

TEST_F(Viewer, SaveAsOfAPlainFileIsItsBakTwin) {
  // The margin of form 5 is read from the FRM table, so the tables must be open before the viewer
  // starts.
  openTables(0, usualDensities());
  numberedFile("TMP/PLAIN.TXT", 3);
  con.feedScript("F5 Enter Enter Esc");
  VIEWDOC("T", "C:\\TMP\\PLAIN.TXT", nullptr, setprnBlock(), 5);  // form 5: margin 5
  // The margin 5 appears as the byte \x05 before the text. The closing codes contain a zero byte,
  // so their length of 5 is given explicitly; otherwise the string would end at that zero.
  EXPECT_EQ(readHost(host("DOC/report.lex")),
            "\x1bl\x05" + readHost(host("TMP/PLAIN.TXT")) + std::string("\x1bl\0\x1b@", 5));
}

TEST_F(Viewer, SaveAsRefusesNamesWithDirectoryParts) {
  numberedFile("TMP/PLAIN.TXT", 3);
  // The refused name leaves the entry open: the first Esc leaves the entry, the second the viewer.
  con.feedScript("F5 \"../x\" Enter Esc Esc");
  VIEWDOC("T", "C:\\TMP\\PLAIN.TXT", nullptr, setprnBlock());
  EXPECT_EQ(clicks(), 2);
  EXPECT_TRUE(stdfs::is_empty(host("DOC")));
  EXPECT_FALSE(stdfs::exists(host("x.lex")));
  // Covers typing over the default name: "../x" on the first four letters of "report" would give
  // "../xrt".
  EXPECT_FALSE(stdfs::exists(host("xrt.lex")));
  // A name made only of dots is refused, while dots inside a name, as in "x..y", are allowed.
  for (const char* bad : {"", "..", "a\\b", "c:x", "a/b", "..."}) EXPECT_FALSE(plainSaveName(bad)) << bad;
  for (const char* good : {"report", "a.b", "x..y"}) EXPECT_TRUE(plainSaveName(good)) << good;
}

TEST_F(Viewer, PrintSendsTheFileBytesToTheMappedPort) {
  // Form 5 pages with a margin: the file carries ESC codes and form feeds.
  openTables(0, {{Value(0), Value(0), Value(0), Value(80), Value(10.0), Value(20), Value(8), Value(0.0)}});
  const std::string out = host("printed.bin");
  plat::config::setValue("printers", "lpt1", "file:" + out);
  // The 30 rows do not fit on the 20-line page of the density row above, so the file must contain
  // a form feed.
  const auto rec = report();
  con.feedScript("F9 F10 Esc");  // F10 in the print window: finish printing
  VIEWDOC("Отчет"_cp, "C:\\TMP\\SVOD.TXT", nullptr, setprnBlock(), 5, rec);
  const std::string file = readHost(host("TMP/SVOD.TXT"));
  EXPECT_EQ(readHost(out), file);
  // Equality alone would also hold for plain text; these two checks prove that control bytes
  // really went through.
  EXPECT_NE(file.find('\x1b'), std::string::npos);
  EXPECT_NE(file.find('\x0c'), std::string::npos);
}

TEST_F(Viewer, PrintThroughACommandGetsTheBytesOnItsInput) {
  const std::string out = host("lp.bin");
  // tee writes its input to the file, which makes visible what the command received.
  plat::config::setValue("printers", "lpt2", "command:tee " + out);
  writeHost(host("TMP/A.TXT"), std::string("abc\x0c\r\n\x1b@", 8));
  // The last argument is the port number, here LPT2.
  EXPECT_TRUE(PPRINT("C:\\TMP\\A.TXT", "msg", "R", 2));
  EXPECT_EQ(readHost(out), std::string("abc\x0c\r\n\x1b@", 8));
}

TEST_F(Viewer, FailedPrintSaysSoAndAnswersFalse) {
  writeHost(host("TMP/A.TXT"), "abc\r\n");
  struct Case {
    const char* name;
    std::string target;
  } cases[] = {{"unmapped port", ""},
               {"missing device", "device:" + host("no/such/lp0")},
               {"failing command", "command:false"}};
  // All three cases remap the same port, and each must end in the same message, sound and answer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::config::setValue("printers", "lpt3", c.target);
    std::string box;
    onF12([&] { box = con.screenText(); });
    con.feedScript("F12 Enter");
    con.clearTones();
    EXPECT_FALSE(PPRINT("C:\\TMP\\A.TXT", "msg", "R", 3));
    EXPECT_NE(box.find("Ошибка печати файла 'C:\\TMP\\A.TXT' в LPT3"_utf8), std::string::npos);
    // front() on an empty log is undefined, so the test stops here if no tone was made.
    ASSERT_FALSE(con.tones().empty());
    EXPECT_EQ(con.tones().front().hz, 2000);
  }
  // A missing file.
  std::string box;
  // Registered anew because the previous handler refers to the box of a loop round that has ended.
  onF12([&] { box = con.screenText(); });
  con.feedScript("F12 Enter");
  EXPECT_FALSE(PPRINT("C:\\TMP\\none.txt", "msg"));
  // The path was passed with a lower-case name; the message shows it in capitals.
  EXPECT_NE(box.find("Не могу откpыть файл 'C:\\TMP\\NONE.TXT'"_utf8), std::string::npos);
}

TEST_F(Viewer, BatchModeWritesTheFileAndReadsNoKey) {
  setBatchMode(true);
  const auto rec = report();
  VIEWDOC("T", "C:\\TMP\\SVOD.TXT", nullptr, setprnBlock(), 2, rec);  // no key script: a wait would throw
  const std::string text = readHost(host("TMP/SVOD.TXT"));
  EXPECT_EQ(text.substr(0, 5), "     ");  // no printer codes in batch mode
  EXPECT_NE(text.find("Конец"_cp), std::string::npos);
}

TEST_F(Viewer, MissingDocumentWithoutAReportOrCreateBlock) {
  std::string box;
  onF12([&] { box = con.screenText(); });
  con.feedScript("F12 Enter");
  VIEWDOC("T", "C:\\TMP\\NONE.TXT", nullptr, setprnBlock());
  EXPECT_NE(box.find("Нет документа для просмотра !"_utf8), std::string::npos);
  EXPECT_EQ(clicks(), 2);
}

TEST_F(Viewer, CreateBlockBuildsTheMissingReportAndF2RebuildsIt) {
  int built = 0;
  CreateBlock create = [&]() -> std::optional<ReportRecord> {
    ++built;
    return report();
  };
  // The block runs once because the file is missing and once for F2, which gives the count of 2.
  con.feedScript("Enter F2 Esc");  // "Создать", then F2 once in the viewer
  VIEWDOC("T", "C:\\TMP\\SVOD.TXT", create, setprnBlock(), 2);
  EXPECT_EQ(built, 2);
  EXPECT_TRUE(stdfs::exists(host("TMP/SVOD.TXT")));
}

TEST_F(Viewer, CompositeCollectsEveryLineOfItsReports) {
  const auto a = report();
  ReportRecord composite;
  FAADDTEXT(composite, a);
  FAADDTEXT(composite, a);
  ASSERT_TRUE(composite.composite);
  // One report is its heading, its number lines, 30 rows and its footer; adding it twice must
  // double exactly that.
  const size_t one = a.heading.size() + a.numberLines.size() + 30 + a.footer.size();
  EXPECT_EQ(composite.lines.size(), 2 * one);
  // The first data row follows the heading and number lines. In the record it still holds box
  // codes, which are replaced by plain bars for the comparison.
  const std::string body = composite.lines[a.heading.size() + a.numberLines.size()];
  EXPECT_EQ(replaceBoxCodes(body, true), "|     1|    2.50|");
  // Batch mode keeps printer codes out of the file, so its lines can be compared directly.
  setBatchMode(true);
  MYGENER2("C:\\TMP\\COMP.TXT", composite, false, 0, false);
  const auto lines = crlfLines(readHost(host("TMP/COMP.TXT")));
  EXPECT_EQ(lines.size(), 2 * one);
  EXPECT_EQ(lines[a.heading.size() + a.numberLines.size()], S("│     1│    2.50│"_cp));
}

TEST_F(Viewer, DeletingTheReportFilesStaysWithinThem) {
  for (const char* f : {"TMP/SVOD.TXT", "TMP/SVOD.BAK", "TMP/SVOD1.TXT", "TMP/svod2.txt", "TMP/OTHER.TXT",
                        "TMP/TABL3/T1.DBF", "TMP/TABL3/T2.DBF"})
    writeHost(host(f), "x");
  // A directory whose name starts like the report's must survive the clean-up.
  stdfs::create_directories(host("TMP/SVODDIR"));
  PDELFILEOUT("C:\\TMP\\SVOD.TXT");
  for (const char* gone : {"TMP/SVOD.TXT", "TMP/SVOD.BAK", "TMP/SVOD1.TXT", "TMP/svod2.txt",
                           "TMP/TABL3/T1.DBF", "TMP/TABL3/T2.DBF"})
    EXPECT_FALSE(stdfs::exists(host(gone))) << gone;
  EXPECT_TRUE(stdfs::exists(host("TMP/OTHER.TXT")));
  EXPECT_TRUE(stdfs::is_directory(host("TMP/SVODDIR")));
  // A name with nothing before its extension deletes none of the directory's files.
  PDELFILEOUT("C:\\TMP\\.TXT");
  // Cutting a fixed four characters off this name would take the X and the backslash too, leaving
  // the name of the directory itself.
  PDELFILEOUT("C:\\TMP\\X.T");
  EXPECT_TRUE(stdfs::exists(host("TMP/OTHER.TXT")));
}

TEST_F(Viewer, CopyFilesReportsAFailedSave) {
  writeHost(host("TMP/A.TXT"), "abc");
  // One Enter for the note of each of the two calls, the successful and the failed one.
  con.feedScript("Enter Enter");
  EXPECT_TRUE(COPYFILES("C:\\TMP\\A.TXT", "C:\\DOC\\a.lex"));
  EXPECT_EQ(readHost(host("DOC/a.lex")), "abc");
  EXPECT_FALSE(COPYFILES("C:\\TMP\\A.TXT", "C:\\NODIR\\SUB\\a.lex"));
}

}  // namespace
}  // namespace fw::testing

namespace fw::testing {
namespace {

class ViewerMore : public Viewer {};

TEST_F(ViewerMore, LineEndAcrossTheBlockBorderStartsALine) {
  // The CR is byte 2047 of the file, its LF the first byte of the second block.
  writeHost(host("TMP/B.TXT"), std::string(2047, 'a') + "\r\nsecond\r\nthird\r\n");
  std::string seen;
  onF12([&] { seen = con.rowText(2).substr(3, 6); });
  // If the split line end were missed, "second" would not start a line of its own and Down would
  // not bring it to the top.
  con.feedScript("Down F12 Esc");
  VIEWDOC("T", "C:\\TMP\\B.TXT", nullptr, nullptr);
  EXPECT_EQ(seen, "second");
}

TEST_F(ViewerMore, TooWideAPlainFileAsksBeforePrinting) {
  openTables(0, {{plat::Value(0), plat::Value(0), plat::Value(0), plat::Value(80), plat::Value(10.0),
                  plat::Value(60), plat::Value(8), plat::Value(0.0)}});
  // 136 characters exceed the 80 of the only density row, which brings up the question.
  writeHost(host("TMP/W.TXT"), std::string(136, 'w') + "\r\n");
  const std::string out = host("printed.bin");
  plat::config::setValue("printers", "lpt1", "file:" + out);
  std::string box;
  onF12([&] { box = con.screenText(); });
  // F9: the question (seen at F12), "Да", finish printing with F10, leave.
  con.feedScript("F9 F12 Enter F10 Esc");
  VIEWDOC("T", "C:\\TMP\\W.TXT", nullptr, setprnBlock(), 2);
  EXPECT_NE(box.find("Выход за границы области печати. Продолжить ?"_utf8), std::string::npos);
  EXPECT_EQ(readHost(out), readHost(host("TMP/W.BAK")));
  // Form 2 has no margin, so only the closing reset is added to the text.
  EXPECT_EQ(readHost(out), std::string(136, 'w') + "\r\n\x1b@");
}

TEST_F(ViewerMore, StatusWatcherAsksWhileThePortIsNotReady) {
  plat::config::setValue("printers", "lpt4", "device:" + host("no/lp"));
  std::string box;
  onF12([&] { box = con.screenText(); });
  // Esc at the question gives up waiting, hence the false answer.
  con.feedScript("F12 Esc");
  EXPECT_FALSE(PRNSTATUSWATCH(4, "X"));
  EXPECT_NE(box.find("Принтер не включен"_utf8), std::string::npos);
  // Creates the directory as well as the file, so the unchanged mapping now counts as ready and
  // the second call needs no keys.
  writeHost(host("no/lp"), "");
  EXPECT_TRUE(PRNSTATUSWATCH(4, "X"));
}

}  // namespace
}  // namespace fw::testing

namespace fw::testing {
namespace {

TEST_F(ViewerMore, KeyBarNamesTheKeysTheViewerHas) {
  writeHost(host("TMP/A.TXT"), "abc\r\n");
  struct Case {
    bool create, settings;
    std::vector<std::string> shown, absent;
  } cases[] = {
      {false, false, {"Помощь"_utf8, "Запись"_utf8, "Строка"_utf8, "Печать"_utf8, "Выход"_utf8}, {"Создать"_utf8, "Настрой"_utf8}},
      {true, true, {"Помощь"_utf8, "Создать"_utf8, "Настрой"_utf8, "Запись"_utf8}, {}},
  };
  for (const auto& c : cases) {
    std::string status, title;
    onF12([&] {
      status = con.rowText(24);
      title = con.rowText(1);
    });
    con.feedScript("F12 Esc");
    CreateBlock create;
    // An empty result is enough: the document exists and F2 is not pressed, so only the presence
    // of the block matters for the key bar.
    if (c.create) create = [] { return std::optional<ReportRecord>(); };
    VIEWDOC("Заголовок"_cp, "C:\\TMP\\A.TXT", create, c.settings ? setprnBlock() : nullptr);
    for (const auto& s : c.shown) EXPECT_NE(status.find(s), std::string::npos) << s;
    for (const auto& s : c.absent) EXPECT_EQ(status.find(s), std::string::npos) << s;
    EXPECT_NE(title.find("Заголовок"_utf8), std::string::npos);
  }
}

}  // namespace
}  // namespace fw::testing
