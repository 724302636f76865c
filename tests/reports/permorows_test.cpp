// tests/reports/permorows_test.cpp: the row-grouping helpers of the per-MO report: the
// heading turned into text (whole integers however wide), label groups with their totals and the
// attachment-role headings of a fund-holder.
#include <gtest/gtest.h>

#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "reports/permorows.hpp"

namespace {

using plat::Value;
using namespace plat::text::literals;

// Rows built by data() have a sixth cell, the label, past these five columns. Only cells 3 and 4
// (from 0) are totalled, the second with two decimals. The first column's width of 12 is also the
// length of the dash line in the role test.
std::vector<fw::ReportColumn> columns() {
  std::vector<fw::ReportColumn> c(5);
  c[0].width = 12;
  c[3].total = true;
  c[4].total = true;
  c[4].decimals = 2;
  return c;
}

fw::ReportRow data(const std::string& name, double n, double s, const std::string& label) {
  return {Value(name), Value("x"), Value(100), Value(n), Value(s), Value(label)};
}

// A number cell gets "#" in front, so a 3 left as a number reads "#3.000000" and fails against
// "3": the checks pass only for cells really turned into text.
std::string text(const Value& v) { return v.isText() ? v.text() : "#" + std::to_string(v.number()); }

TEST(PerMoRows, HeadingText) {
  const auto cols = columns();
  struct Case {
    double n, s;
    const char* nText;
    // -0.004 rounds to zero at two decimals and must lose its minus sign as well.
    const char* sText;
  } cases[] = {{12345678, 1.5, "12345678", "1.50"},
               {1234567, 1234567.891, "1234567", "1234567.89"},
               {-1000000, -0.004, "-1000000", "0.00"},
               {0, 0, "0", "0.00"}};
  for (const Case& c : cases) {
    rp::ReportRows r = {{Value("h"), Value(""), Value(""), Value(c.n), Value(c.s)}};
    rp::headingToText(r, cols, 0);
    EXPECT_EQ(text(r[0][3]), c.nText);
    EXPECT_EQ(text(r[0][4]), c.sText);
    EXPECT_EQ(text(r[0][0]), "h");
  }
}

TEST(PerMoRows, GroupsByLabelWithTheirTotals) {
  const auto cols = columns();
  const rp::ReportRows rows = {data("A", 1, 10, "L1"), data("B", 2, 20, "L1"), data("C", 4, 40, "L2")};
  // The 6 counts cells from 1, so it points at r[5], the label. L1 sums to 1+2=3 and 10+20=30.00;
  // a blank row follows each heading and parts the groups, with none after the last.
  const rp::ReportRows out = rp::FILLPRN2(rows, cols, 6);
  std::vector<std::string> names;
  for (const auto& r : out) names.push_back(text(r[0]));
  EXPECT_EQ(names, (std::vector<std::string>{"L1", "", "  A", "  B", "", "L2", "", "  C"}));
  EXPECT_EQ(text(out[0][3]), "3");
  EXPECT_EQ(text(out[0][4]), "30.00");
  EXPECT_EQ(text(out[5][3]), "4");
  // The member rows keep their numbers, so only they enter the totals.
  EXPECT_EQ(out[2][3].number(), 1);
  EXPECT_EQ(out[7][4].number(), 40);
}

TEST(PerMoRows, ReanimationSeparatorBeforePlaceNine) {
  const auto cols = columns();
  rp::ReportRows rows = {data("A", 1, 10, "L"), data("B", 2, 20, "L")};
  // The place goes into a seventh cell, matching the 7 passed below. The separator appears where
  // it turns from 5 to 9.
  rows[0].push_back(Value(5));
  rows[1].push_back(Value(9));
  const rp::ReportRows out = rp::FILLPRN2(rows, cols, 6, 7);
  std::vector<std::string> names;
  for (const auto& r : out) names.push_back(text(r[0]));
  EXPECT_EQ(names, (std::vector<std::string>{"L", "", "  A", "", "", plat::text::fromUtf8(" --Пролеч.с реанимацией--"_utf8), "", "  B"}));
}

TEST(PerMoRows, RoleHeadingsOfAFundHolder) {
  const auto cols = columns();
  rp::ReportRows out;
  rp::ADDPRN(1, out, {data("A", 4, 440, "")}, cols, true, true);
  // The second call appends to the same rows, so its heading lands at index 6, after the blank,
  // dash and blank rows.
  rp::ADDPRN(3, out, {data("B", 1, 110, "")}, cols, true, true);
  std::vector<std::string> names;
  for (const auto& r : out) names.push_back(text(r[0]));
  EXPECT_EQ(names, (std::vector<std::string>{plat::text::fromUtf8("МО-Фондодержатель"_utf8), "", "A", "",
                                             std::string(12, '-'), "", plat::text::fromUtf8("Незастрахованные"_utf8), "", "B"}));
  EXPECT_EQ(text(out[0][3]), "4");
  EXPECT_EQ(text(out[6][4]), "110.00");
  // Without the uninsured heading role 3 has none; an MO that is not a fund-holder has no headings.
  rp::ReportRows plain;
  rp::ADDPRN(3, plain, {data("B", 1, 110, "")}, cols, true, false);
  EXPECT_EQ(plain.size(), 1u);
  // Four rows are added for one data row: A itself and three more, as many as the divider takes
  // above.
  rp::ADDPRN(1, plain, {data("A", 4, 440, "")}, cols, false, true);
  EXPECT_EQ(plain.size(), 5u);
}

}  // namespace
