// Tests of the report generator: the worked two-column report in both ruling schemes, widening,
// dropped columns with renumbering, ratios, heading groups, wrapped cells and the work table.
#include "framework/prnset.hpp"
#include "framework/report.hpp"
#include "platform/dbf/table.hpp"
#include "platform/fs/files.hpp"
#include "tests/framework/report/report_fixture.hpp"

namespace fw::testing {
namespace {

using plat::Value;

class Generator : public ReportFixture {
 protected:
  // The report file written in batch mode (no printer codes), as lines.
  std::vector<std::string> written(const ReportRecord& rec, bool fast, int page = 0, bool sparse = false) {
    setBatchMode(true);
    MYGENER2("C:\\TMP\\SVOD.TXT", rec, fast, page, sparse);
    setBatchMode(false);
    const std::string text = readHost(host("TMP/SVOD.TXT"));
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    return crlfLines(text);
  }
};

TEST_F(Generator, WorkedReportInBothSchemes) {
  std::vector<ReportRow> rows = {{Value(1), Value(10.5)}, {Value(2), Value(1234567.25)}};
  const auto rec = MYGENER1("Т"_cp, {}, {}, {col(S("Код"_cp), 6), col(S("Сумма"_cp), 8, 2, false, true)},
                            rows, "Конец"_cp);
  const std::vector<std::string> pretty = {
      S("         Т         "_cp),
      S("┌──────┬──────────┐"_cp),
      S("│ Код  │  Сумма   │"_cp),
      S("├──────┼──────────┤"_cp),
      S("│  1   │    2     │"_cp),
      S("├──────┼──────────┤"_cp),
      S("│     1│     10.50│"_cp),
      S("│     2│1234567.25│"_cp),
      S("└──────┴──────────┘"_cp),
      S(" ИТОГО :1234577.75 "_cp),
      S("Конец              "_cp),
  };
  EXPECT_EQ(written(rec, false), pretty);
  EXPECT_EQ(rec.lineWidth(), 19);

  std::vector<std::string> fast = pretty;
  for (int i : {1, 3, 5, 8}) fast[size_t(i)] = std::string(19, '-');
  fast[2] = S("| Код  |  Сумма   |"_cp);
  fast[4] = "|  1   |    2     |";
  fast[6] = "|     1|     10.50|";
  fast[7] = "|     2|1234567.25|";
  EXPECT_EQ(written(rec, true), fast);
}

TEST_F(Generator, MarginsFrameEveryLineButTheBody) {
  std::vector<ReportRow> rows = {{Value(7)}};
  const auto rec = MYGENER1("A", {}, {}, {col("N", 3, 0, false, true)}, rows, "", true, false, 2, 1);
  for (const auto& l : rec.heading) {
    EXPECT_EQ(l.substr(0, 2), "  ");
    EXPECT_EQ(l.back(), ' ');
  }
  EXPECT_EQ(rec.heading[0], "  A     ");  // not centred, padded to the line width 5
  const auto lines = written(rec, true);
  EXPECT_EQ(lines[lines.size() - 3], "  |  7| ");
}

TEST_F(Generator, DroppedColumnShiftsGroupsRowsAndRatios) {
  // Column 2 drops (all its values round to 0 at 1 decimal); the ratio {3, 4} becomes {2, 3};
  // the ratio {2, 4} named the dropped column and disappears as well.
  std::vector<ReportColumn> cols = {col("A", 3), col("B", 3, 1, false, true, true), col("C", 3, 0, false, true),
                                    col("D", 3, 0, false, true), col("R", 6, 2), col("Q", 6, 2)};
  cols[4].ratio = RatioRef{3, 4, false};
  cols[5].ratio = RatioRef{2, 4, false};
  std::vector<HeadingGroup> lower = {{"LOW", {2, 3}}, {"L2", {4, 5}}};
  std::vector<HeadingGroup> upper = {{"UP", {2, 4, 6}}};
  std::vector<ReportRow> rows = {{Value(1), Value(0.04), Value(1), Value(2), Value(50.0), Value(0)},
                                 {Value(2), Value(-0.04), Value(0), Value(2), Value(0), Value(0)}};
  const auto rec = MYGENER1("", upper, lower, cols, rows, "");
  ASSERT_EQ(rows[0].size(), 4u);
  EXPECT_EQ(rows[0][1].number(), 1);  // C moved into position 2
  // 4 columns of widths 3, 3, 3, 6: the line is 1 + 4 + 4 + 4 + 7 = 20 wide.
  EXPECT_EQ(rec.lineWidth(), 20);
  // Totals: C = 1, D = 4, ratio 1 / 4 * 100 = 25.00; the lead before C is too short for the label.
  EXPECT_EQ(rec.footer[1], "       1   4  25.00 ");
  std::vector<std::string> heading;
  for (const auto& l : rec.heading) heading.push_back(replaceBoxCodes(l, true));
  EXPECT_EQ(heading, (std::vector<std::string>{std::string(20, '-'), "| A | C |    UP    |",
                                                "|   |   |----------|", "|   |   |    L2    |",
                                                "|   |   |----------|", "|   |   | D |  R   |",
                                                std::string(20, '-')}));
}

TEST_F(Generator, RatioTotalsPlainAndTimesHundred) {
  struct Case {
    bool plain;
    std::string expected;
  } cases[] = {{false, "25.00"}, {true, " 0.25"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    std::vector<ReportColumn> cols = {col("N", 4, 0, false, true), col("D", 4, 0, false, true), col("R", 5, 2)};
    cols[2].ratio = RatioRef{1, 2, c.plain};
    std::vector<ReportRow> rows = {{Value(1), Value(4), Value()}};
    const auto rec = MYGENER1("", {}, {}, cols, rows, "");
    ASSERT_EQ(rec.footer.size(), 2u);
    EXPECT_EQ(rec.footer[1].substr(11, 5), c.expected);
  }
  // A zero denominator total leaves the ratio blank (division by zero gives 0, not a failure).
  std::vector<ReportColumn> cols = {col("N", 4, 0, false, true), col("D", 4, 0, false, true), col("R", 5, 2)};
  cols[2].ratio = RatioRef{1, 2, false};
  std::vector<ReportRow> rows = {{Value(1), Value(0), Value()}};
  const auto rec = MYGENER1("", {}, {}, cols, rows, "");
  EXPECT_EQ(rec.footer[1].substr(11, 5), "     ");
}

TEST_F(Generator, RatioColumnWidensToItsTotalWhenNoRowHasBothValues) {
  // One row has only the numerator, the other only the denominator: no row ratio, yet the
  // totals line shows 5 / 10 * 100 = 50.0, which must fit the column (not "**").
  std::vector<ReportColumn> cols = {col("N", 2, 0, false, true), col("D", 2, 0, false, true), col("R", 2, 1)};
  cols[2].ratio = RatioRef{1, 2, false};
  std::vector<ReportRow> rows = {{Value(5), Value(0), Value()}, {Value(0), Value(10), Value()}};
  const auto rec = MYGENER1("", {}, {}, cols, rows, "");
  EXPECT_EQ(rec.lineWidth(), 12);
  ASSERT_EQ(rec.footer.size(), 2u);
  EXPECT_EQ(rec.footer[1], "  5 10 50.0 ");
  // A ratio whose numerator total is 0 is left blank and asks for no room.
  std::vector<ReportRow> none = {{Value(0), Value(10), Value()}};
  EXPECT_EQ(MYGENER1("", {}, {}, cols, none, "").lineWidth(), 10);
}

TEST_F(Generator, TotalThatCancelsOutIsZeroAndNoRatioDenominator) {
  // 0.10 + 0.20 - 0.30 leaves a binary residue of about 5.6e-17 in the sum of column D. Its
  // total is blank, and the ratio N / D of the totals is blank too, instead of 1 / 5.6e-17.
  std::vector<ReportColumn> cols = {col("N", 4, 2, false, true), col("D", 5, 2, false, true), col("R", 6, 2)};
  cols[2].ratio = RatioRef{1, 2, false};
  std::vector<ReportRow> rows = {{Value(1.0), Value(0.1), Value()},
                                 {Value(0.0), Value(0.2), Value()},
                                 {Value(0.0), Value(-0.3), Value()}};
  const auto rec = MYGENER1("", {}, {}, cols, rows, "");
  // R is as wide as its row ratio 1 / 0.1 * 100 = 1000.00.
  EXPECT_EQ(rec.lineWidth(), 20);
  ASSERT_EQ(rec.footer.size(), 2u);
  EXPECT_EQ(rec.footer[1], " 1.00" + std::string(15, ' '));
}

TEST_F(Generator, TotalsLabelEndsBeforeTheFirstTotalColumn) {
  std::vector<ReportRow> rows = {{Value("ab"), Value("cd"), Value(3), Value(4)}};
  const auto rec = MYGENER1("", {}, {}, {col("A", 2), col("B", 2), col("C", 2, 0, false, true),
                                         col("D", 2, 0, false, true)}, rows, "");
  EXPECT_EQ(rec.footer[1], S("ИТОГО : 3  4 "_cp));
  // Too narrow a lead gets no label; no total column with a value: no totals line at all.
  std::vector<ReportRow> rows2 = {{Value(3)}};
  EXPECT_EQ(MYGENER1("", {}, {}, {col("C", 2, 0, false, true)}, rows2, "").footer[1], "  3 ");
  std::vector<ReportRow> rows3 = {{Value(0)}};
  EXPECT_EQ(MYGENER1("", {}, {}, {col("C", 2, 0, false, true)}, rows3, "").footer.size(), 1u);
}

TEST_F(Generator, LongTextsWrapWithIndentOrAtBars) {
  std::vector<ReportRow> rows = {{Value("  - один два три четыре"_cp)}, {Value("аааа|бббббб|в"_cp)}};
  const auto rec = MYGENER1("", {}, {}, {col("T", 10)}, rows, "", false);
  const auto body = reportBodyLines(rec, "|");
  ASSERT_GE(body.size(), 4u);
  EXPECT_EQ(body[0], S("|  - один  |"_cp));
  EXPECT_EQ(body[1].substr(0, 5), "|    ");
  EXPECT_EQ(body[body.size() - 3], S("|аааа      |"_cp));
  EXPECT_EQ(body[body.size() - 2], S("|бббббб    |"_cp));
  EXPECT_EQ(body[body.size() - 1], S("|в         |"_cp));
  // A text with a bar that fits its column is shown as it is.
  std::vector<ReportRow> fits = {{Value("аа|бб"_cp)}};
  EXPECT_EQ(reportBodyLines(MYGENER1("", {}, {}, {col("T", 10)}, fits, "", false), "|"),
            (std::vector<std::string>{S("|аа|бб     |"_cp)}));
}

TEST_F(Generator, FillAndAlignmentOfTextCells) {
  std::vector<ReportColumn> cols = {col("A", 4), col("B", 4, 0, false, true)};
  cols[0].fill = '.';
  std::vector<ReportRow> rows = {{Value(""), Value("7")}, {Value("x"), Value("")}};
  const auto rec = MYGENER1("", {}, {}, cols, rows, "", false);
  EXPECT_EQ(reportBodyLines(rec, "|"), (std::vector<std::string>{"|....|   7|", "|x   |    |"}));
}

TEST_F(Generator, TwoLevelHeadingGroups) {
  // Columns 1..4; lower group {2, 3} "Низ"; upper group {2 (the lower group), 4} "Верх".
  std::vector<ReportRow> rows = {{Value(1), Value(2), Value(3), Value(4)}};
  const auto rec = MYGENER1("", {{S("Верх"_cp), {2, 4}}}, {{S("Низ"_cp), {2, 3}}},
                            {col("A", 3), col("B", 3), col("C", 3), col("D", 3)}, rows, "", false);
  std::vector<std::string> lines;
  for (const auto& l : rec.heading) lines.push_back(replaceBoxCodes(l, false));
  // The rules under the group titles end in bars; a column outside the groups shows its heading
  // from the first row, one only in the upper group from the row below the upper title's rule.
  const std::vector<std::string> expected = {
      S("┌───┬───────────┐"_cp),
      S("│ A │   Верх    │"_cp),
      S("│   │───────┬───│"_cp),
      S("│   │  Низ  │ D │"_cp),
      S("│   │───┬───│   │"_cp),
      S("│   │ B │ C │   │"_cp),
      S("├───┼───┼───┼───┤"_cp),
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(Generator, WorkTableNamesCountTheDirectoryAndNeverReplace) {
  std::vector<ReportRow> rows = {{Value(1)}};
  EXPECT_EQ(plat::fs::fileName(MYGENER1("", {}, {}, {col("A", 2)}, rows, "").body.table), "T1.DBF");
  EXPECT_EQ(plat::fs::fileName(MYGENER1("", {}, {}, {col("A", 2)}, rows, "").body.table), "T2.DBF");
  const auto third = MYGENER1("", {}, {}, {col("A", 2)}, rows, "");
  EXPECT_EQ(plat::fs::fileName(third.body.table), "T3.DBF");
  // A gap: T1 removed, two files left; the next name would be T3, which exists, so T4.
  ASSERT_TRUE(plat::fs::removeFile("C:\\TMP\\TABL3\\T1.DBF"));
  const auto fourth = MYGENER1("", {}, {}, {col("A", 5)}, rows, "");
  EXPECT_EQ(plat::fs::fileName(fourth.body.table), "T4.DBF");
  EXPECT_EQ(reportBodyLines(third, "|"), (std::vector<std::string>{"| 1|"}));
}

}  // namespace
}  // namespace fw::testing
