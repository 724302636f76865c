// Tests of the printer codes, the report text file (codes, paging, sparse rows), the BAK twin and
// the print settings over the FRM, DEN and OPR fixture tables.
#include "framework/prnset.hpp"
#include "framework/report.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "tests/framework/report/tables_fixture.hpp"

namespace fw::testing {
namespace {

using plat::Value;

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += char(c);
  return s;
}
const std::string E = "\x1b";

TEST(PrintCodes, EveryPrinterTypeAndSetting) {
  struct Case {
    const char* name;
    int type, size, orient, margin;
    double density, vmi, height;
    std::string on, off;
  } cases[] = {
      {"epson condensed with margin", 0, 0, 0, 5, 1, 8, 0, bytes({0x0F, 0x1B, 0x6C, 0x05}),
       bytes({0x12, 0x1B, 0x6C, 0x00, 0x1B, 0x40})},
      {"epson plain", 0, 0, 0, 0, 10, 8, 0, "", E + "@"},
      {"star is coded as epson", 3, 1, 1, 5, 1, 6, 8.5, bytes({0x0F, 0x1B, 0x6C, 0x05}),
       bytes({0x12, 0x1B, 0x6C, 0x00, 0x1B, 0x40})},
      {"hp landscape", 1, 0, 1, 0, 16.67, 6, 0, E + "&l26A" + E + "&l1O" + E + "&l6C" + E + "(s16.67H",
       E + "&l0O" + E + "&l8C" + E + "(s10.00H" + E + "&k12H" + E + "E"},
      {"hp A3, height, margin, density below 10", 2, 1, 0, 7, 8.5, 8, 8.5,
       E + "&l27A" + E + "&l0O" + E + "&l8C" + E + "(s 8.50H" + E + "(s8.50V" + E + "&a7L",
       E + "&l26A" + E + "(s10.00H" + E + "&k12H" + E + "(s12V" + E + "&a0L" + E + "E"},
      {"hp at 10 cpi and VMI 8 resets nothing", 1, 0, 0, 0, 10, 8, 0,
       E + "&l26A" + E + "&l0O" + E + "&l8C" + E + "(s10.00H", E + "E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PrintCodes got = printCodesFor(c.type, c.size, c.orient, c.margin, c.density, c.vmi, c.height);
    EXPECT_EQ(got.fileOn, c.on);
    EXPECT_EQ(got.fileOff, c.off);
  }
}

class PrintSettings : public TablesFixture {
 protected:
  std::function<void()> onF12;
  ReportRecord smallReport(int rows = 2, int width = 6) {
    std::vector<ReportRow> data;
    for (int i = 1; i <= rows; ++i) data.push_back({Value(i), Value(i * 1.5)});
    return MYGENER1("T", {}, {}, {col("A", width), col("B", 8, 2, false, true)}, data, "F");
  }
};

TEST_F(PrintSettings, CodesStoredInTheOperatorRecordKeepABlankMargin) {
  openTables(0, usualDensities());
  FRMONOFF(0, 0, 0, 32, 10, 8, 0);
  // The margin byte is a blank: the stored field is blank-padded, yet the code keeps it.
  EXPECT_EQ(currentPrintCodes().fileOn, E + "l ");
  EXPECT_EQ(currentPrintCodes().fileOff, E + "l" + std::string(1, '\0') + E + "@");
  EXPECT_EQ(plat::rtrim(ws.at("OPR").get("FILE_OFF").text()), E + "l" + std::string(1, '\0') + E + "@");
}

TEST_F(PrintSettings, InteractiveFileCarriesTheCodesBatchFileNone) {
  reportContext().fileOn = "\x0f";
  reportContext().fileOff = E + "@";
  const auto rec = smallReport();
  MYGENER2("C:\\TMP\\R.TXT", rec, true, 0, false);
  const std::string text = readHost(host("TMP/R.TXT"));
  EXPECT_EQ(text.substr(0, 2), "\x0f ");
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n" + E + "@");
  setBatchMode(true);
  MYGENER2("C:\\TMP\\R.TXT", rec, true, 0, false);
  const std::string batch = readHost(host("TMP/R.TXT"));
  EXPECT_EQ(batch.substr(0, 2), "  ");
  EXPECT_EQ(batch.substr(batch.size() - 2), "\r\n");
}

TEST_F(PrintSettings, PagingRepeatsThePageHeadAtEveryPageEnd) {
  setBatchMode(true);
  const auto rec = smallReport(200);
  MYGENER2("C:\\TMP\\P.TXT", rec, false, 60, false);
  const auto lines = crlfLines(readHost(host("TMP/P.TXT")));
  const int width = rec.lineWidth();
  const std::string bottom = replaceBoxCodes(rec.bottomRule, false), top = replaceBoxCodes(rec.topRule, false);
  ASSERT_EQ(lines[0], plat::padl("  1 ", width));
  int breaks = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "\x0c") continue;
    ++breaks;
    SCOPED_TRACE(breaks);
    const std::string number = plat::padl(plat::formatNumber(breaks + 1, 3, 0) + " ", width);
    ASSERT_LT(i + 4, lines.size());
    EXPECT_EQ(lines[i + 1], number);
    // A break inside the body: the bottom rule before it, the top rule and the numbers after it.
    if (lines[i - 1] == bottom && lines[i + 2] == top) {
      EXPECT_EQ(lines[i + 3], replaceBoxCodes(rec.numberLines[0], false));
      EXPECT_EQ(lines[i + 4], replaceBoxCodes(rec.numberLines[1], false));
    }
  }
  // The page line, 6 heading lines, 200 body lines and 3 footer lines on pages of 59 counted
  // lines, each later page starting with its page line, top rule and two number lines.
  EXPECT_EQ(breaks, 3);
  // Each page is P lines on the printer: the CR LF after the form feed, then 59 counted lines.
  std::vector<size_t> ff;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "\x0c") ff.push_back(i);
  EXPECT_EQ(ff[0], 59u);
  for (size_t k = 1; k < ff.size(); ++k) EXPECT_EQ(ff[k] - ff[k - 1], 60u);
  EXPECT_EQ(lines[ff[0] - 1], bottom);
  EXPECT_EQ(lines[ff[0] + 2], top);
  EXPECT_EQ(lines[ff[0] + 3], replaceBoxCodes(rec.numberLines[0], false));
}

TEST_F(PrintSettings, SparseRowsAndCompositeLines) {
  setBatchMode(true);
  const auto rec = smallReport(3);
  MYGENER2("C:\\TMP\\S.TXT", rec, true, 0, true);
  const auto lines = crlfLines(readHost(host("TMP/S.TXT")));
  const std::string emptyRow = replaceBoxCodes(rec.emptyRow, true);
  // Heading 6 lines (title, top rule, heading, middle rule, 2 number lines), then body and empty rows.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(lines[size_t(6 + 2 * k + 1)], emptyRow);

  ReportRecord composite;
  composite.composite = true;
  for (int i = 0; i < 7; ++i) composite.lines.push_back("line" + std::to_string(i));
  MYGENER2("C:\\TMP\\C.TXT", composite, true, 4, false);
  // Pages of P - 1 counted lines (the page line and two), the page line right-aligned in 5.
  EXPECT_EQ(crlfLines(readHost(host("TMP/C.TXT"))),
            (std::vector<std::string>{"   1 ", "line0", "line1", "\x0c", "   2 ", "line2", "line3", "\x0c",
                                      "   3 ", "line4", "line5", "\x0c", "   4 ", "line6"}));
}

TEST_F(PrintSettings, BakTwinWrapsTheFileInTheCodes) {
  reportContext().fileOn = E + "l" + char(5);
  reportContext().fileOff = E + "@";
  std::string big(3000, 'x');
  big += "\r\n";
  writeHost(host("TMP/PLAIN.TXT"), big);
  ASSERT_TRUE(COPYBAK("C:\\TMP\\PLAIN.TXT"));
  EXPECT_EQ(readHost(host("TMP/PLAIN.BAK")), E + "l" + char(5) + big + E + "@");
  EXPECT_EQ(bakName("C:\\TMP\\A.B.TXT"), "C:\\TMP\\A.B.BAK");
  EXPECT_EQ(bakName("C:\\TMP.D\\NOEXT"), "C:\\TMP.D\\NOEXT.BAK");
  // A missing file: the message, no twin.
  con.feed(plat::con::K_ENTER);
  EXPECT_FALSE(COPYBAK("C:\\TMP\\NONE.TXT"));
  EXPECT_FALSE(stdfs::exists(host("TMP/NONE.BAK")));
}

TEST_F(PrintSettings, WideReportTakesTheWidestRowAndRaisesTheFlag) {
  openTables(0, {{Value(0), Value(0), Value(0), Value(80), Value(10.0), Value(60), Value(8), Value(0.0)},
                 {Value(1), Value(0), Value(0), Value(136), Value(16.67), Value(80), Value(6), Value(8.5)}});
  setBatchMode(true);
  bool prhiline = false;
  // A 136-wide plain file on type 0, A4 portrait: the width-80 row (10 cpi: no condensed code).
  writeHost(host("TMP/W.TXT"), "text\r\n");
  ASSERT_TRUE(SETPRN(2, "C:\\TMP\\W.TXT", nullptr, false, 136, prhiline));
  EXPECT_TRUE(prhiline);
  EXPECT_EQ(currentPrintCodes().fileOn, "");
  EXPECT_EQ(currentPrintCodes().fileOff, E + "@");
  // An 80-wide one fits.
  prhiline = false;
  ASSERT_TRUE(SETPRN(2, "C:\\TMP\\W.TXT", nullptr, false, 80, prhiline));
  EXPECT_FALSE(prhiline);
}

TEST_F(PrintSettings, PrinterWithoutDensityRowsGetsNeutralValuesNotAnotherPrinters) {
  // Type 2 has no rows; the row before its place belongs to type 1 (16.67 cpi, VMI 6).
  openTables(2, usualDensities());
  setBatchMode(true);
  bool prhiline = false;
  writeHost(host("TMP/W.TXT"), "text\r\n");
  ASSERT_TRUE(SETPRN(2, "C:\\TMP\\W.TXT", nullptr, false, 80, prhiline));
  EXPECT_TRUE(prhiline);
  EXPECT_EQ(currentPrintCodes().fileOn, E + "&l26A" + E + "&l0O" + E + "&l8C" + E + "(s10.00H");
}

TEST_F(PrintSettings, StarPrinterIsLookedUpAsEpson) {
  openTables(3, usualDensities());
  setBatchMode(true);
  bool prhiline = false;
  writeHost(host("TMP/W.TXT"), "text\r\n");
  ASSERT_TRUE(SETPRN(2, "C:\\TMP\\W.TXT", nullptr, false, 100, prhiline));
  EXPECT_FALSE(prhiline);
  EXPECT_EQ(currentPrintCodes().fileOn, "\x0f");  // the condensed 136 row of type 0
}

TEST_F(PrintSettings, MissingFormIsAppendedWithDefaultsAndReportWritten) {
  openTables(0, usualDensities());
  bool prhiline = false;
  const auto rec = smallReport();
  ASSERT_TRUE(SETPRN(9, "C:\\TMP\\F9.TXT", &rec, false, 0, prhiline));
  auto& frm = ws.at("FRM");
  ASSERT_TRUE(frm.seek(Value(9)));
  EXPECT_EQ(frm.get("LEN_LINE").number(), 80);
  EXPECT_TRUE(frm.get("SHEMA").logical());  // type 0: the fast scheme
  const std::string text = readHost(host("TMP/F9.TXT"));
  EXPECT_NE(text.find("|  1   |"), std::string::npos);
  // Form 5 pages (DIV_PAGE) with its margin 5 in the codes, 60 lines a page.
  ASSERT_TRUE(SETPRN(5, "C:\\TMP\\F5.TXT", &rec, false, 0, prhiline));
  const std::string paged = readHost(host("TMP/F5.TXT"));
  EXPECT_EQ(paged.substr(0, 3), E + "l" + char(5));
  EXPECT_NE(paged.find("  1 \r\n"), std::string::npos);
}

// A new form's scheme follows the printer type, a type-3 printer taking that of type 0: the fast
// scheme, so its report is ruled with "|" and "-".
TEST_F(PrintSettings, NewFormSchemeByPrinterType) {
  struct Case {
    int type;
    bool fast;
  };
  for (const Case c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{3, true}}) {
    SCOPED_TRACE(c.type);
    ws.closeAll();
    openTables(c.type, usualDensities());
    setBatchMode(true);
    bool prhiline = false;
    const auto rec = smallReport();
    ASSERT_TRUE(SETPRN(9, "C:\\TMP\\F9.TXT", &rec, false, 0, prhiline));
    auto& frm = ws.at("FRM");
    ASSERT_TRUE(frm.seek(Value(9)));
    EXPECT_EQ(frm.get("SHEMA").logical(), c.fast);
    const std::string text = readHost(host("TMP/F9.TXT"));
    EXPECT_EQ(text.find("|  1   |") != std::string::npos, c.fast);
  }
}

TEST_F(PrintSettings, FailedAppendOfTheFormRecordWritesNothing) {
  openTables(0, usualDensities());
  // Another open of FRM holds the file lock, so the append cannot get its lock.
  plat::db::Workspace other;
  ASSERT_TRUE(other.use("FRM", "C:\\DAT\\FRM.DBF", plat::db::OpenMode::Shared));
  ASSERT_TRUE(other.at("FRM").lockFile());
  setBatchMode(true);  // the retry question is answered "Нет"
  bool prhiline = false;
  const auto rec = smallReport();
  EXPECT_FALSE(SETPRN(11, "C:\\TMP\\F11.TXT", &rec, false, 0, prhiline));
  EXPECT_FALSE(stdfs::exists(host("TMP/F11.TXT")));
}

TEST_F(PrintSettings, DialogChangesAreStoredAndRewriteTheReport) {
  openTables(0, usualDensities());
  bool prhiline = false;
  const auto rec = smallReport();
  // Down three times to the margin, type 3, Enter; then the scheme ("Красивая" in form 2): Space
  // turns to the next value, "Быстрая"; F10 leaves.
  con.feedScript("Down Down Down 3 Enter Space F10");
  ASSERT_TRUE(SETPRN(2, "C:\\TMP\\D.TXT", &rec, true, 0, prhiline));
  auto& frm = ws.at("FRM");
  ASSERT_TRUE(frm.seek(Value(2)));
  EXPECT_EQ(frm.get("LEFT").number(), 3);
  EXPECT_TRUE(frm.get("SHEMA").logical());
  const std::string text = readHost(host("TMP/D.TXT"));
  EXPECT_EQ(text.substr(0, 3), E + "l" + char(3));
  EXPECT_EQ(text.find("┌"_cp), std::string::npos);
  EXPECT_NE(text.find("|  1   |"), std::string::npos);
}

TEST_F(PrintSettings, DialogLayoutAndTheTooWideQuestion) {
  openTables(0, usualDensities());
  bool prhiline = false;
  // A report 150 wide: no density row of type 0 fits it.
  std::vector<ReportRow> rows = {{Value(1)}};
  const auto wide = MYGENER1("", {}, {}, {col("A", 148)}, rows, "");
  std::vector<std::string> screens;
  onF12 = [&] { screens.push_back(con.screenText()); };
  con.keyboard().setHotKey(plat::con::K_F12, [&](int) { onF12(); });
  // The form (seen), F10; the question (seen), "Нет": the form again, F10; the question, "Да".
  con.feedScript("F12 F10 F12 Right Enter F10 Enter");
  // Nothing was changed in the form, so nothing is rewritten; "Да" cleared the flag.
  EXPECT_FALSE(SETPRN(2, "C:\\TMP\\WIDE.TXT", &wide, true, 0, prhiline));
  EXPECT_FALSE(prhiline);
  ASSERT_EQ(screens.size(), 2u);
  for (const char* text : {"Настройки печати"_utf8, "Тип принтера"_utf8, "EPSON...", "Размер бумаги"_utf8, "А4"_utf8,
                           "Ориентация листа"_utf8, "Книжная"_utf8, "Отступ слева"_utf8, "Схема печати"_utf8, "Красивая"_utf8,
                           "Делить на страницы"_utf8, "Разредить таблицу"_utf8, "Выxод"_utf8})
    EXPECT_NE(screens[0].find(text), std::string::npos) << text;
  EXPECT_NE(screens[1].find("Выход за границы области печати. Продолжить ?"_utf8), std::string::npos);
  EXPECT_TRUE(con.scriptEmpty());
}

}  // namespace
}  // namespace fw::testing
