// tests/reports/stmtlayout_test.cpp: the printed layouts of the consolidated statements: report
// ids, short names, column counts against the consolidated widths, captions and decimals by year,
// the columns kept when empty in 2012, and the headings.
#include <gtest/gtest.h>

#include "platform/text/literal.hpp"
#include "reports/stmtlayout.hpp"
#include "reports/svod10.hpp"

namespace rptest {
namespace {

using namespace plat::text::literals;
using rp::LayoutArgs;
using rp::StatementLayout;

// The defaults describe a full year, no subset and paid-by mode 1, so a case names only what it
// varies. Fields not set here keep the defaults of LayoutArgs; the heading test fills its own
// arguments because it needs some of those.
StatementLayout layout(int kind, int year, int userSubset = 0, int paidBy = 1, int lastMonth = 12) {
  LayoutArgs a;
  a.statementKind = kind;
  a.year = year;
  a.userSubset = userSubset;
  a.paidBy = paidBy;
  a.lastMonth = lastMonth;
  a.title = " |T";
  return rp::statementLayout(a);
}

// The captions are joined with + and stored as std::string, which a string view does not allow
// directly.
std::string S(std::string_view v) { return std::string(v); }

// One column of one layout: its caption, decimals and whether it drops when empty.
struct ColumnCase {
  const char* what;
  // These five go to layout() in this same order.
  int kind, year, userSubset, paidBy, lastMonth;
  int id;            // the report id
  int columns;       // the number of columns
  // Counted from 1, as the printed columns are, so the check reads columns[col - 1].
  int col;           // a column to look at (0: none)
  std::string caption;
  int decimals;      // -1: not looked at
  int drop;          // -1: not looked at; 0 kept when empty, 1 dropped
};

TEST(StatementLayouts, ColumnsByKindSubsetAndYear) {
  // A "|" in a caption starts a new line of the column heading. This caption is shared by several
  // kinds of statement, at a different column number in each.
  const std::string deduction = S("Снятия|(МЭЭ,|ЭКМП)"_cp);
  // Many rows come in pairs around a change, so that a shifted condition fails one of them. The
  // population column has no decimals in 2022 and one in 2023; the paraclinic layout has 4 columns
  // in 2019 and 23 in 2025; the advance is kept when empty in 2012 but dropped in 2013. For kind
  // 10 in 2012 the paid-by mode decides which single-channel column is kept: column 9 in mode 4
  // and column 17 in mode 5, while in mode 1 column 17 is dropped.
  const ColumnCase cases[] = {
      {"kind 14 total", 14, 2025, 0, 1, 12, 1205, 36, 24, S("Всего"_cp), 2, 1},
      {"kind 14 deduction", 14, 2025, 0, 1, 12, 1205, 36, 25, deduction, 2, 1},
      {"kind 14 to pay", 14, 2025, 0, 1, 12, 1205, 36, 30, S("Итого|к оплате"_cp), 2, 1},
      {"kind 14 name", 14, 2025, 0, 1, 12, 1205, 36, 1, S("Наименование|МО (территории)/ СМО"_cp), -1, -1},
      {"kind 14 above base", 14, 2025, 3, 1, 12, 1207, 21, 20, deduction, 2, 1},
      {"polyclinic population 2022", 1, 2022, 0, 1, 12, 1201, 72, 2, S("Застрах|насел.|в МО-ФД"_cp), 0, 1},
      {"polyclinic population 2023", 1, 2023, 0, 1, 12, 1201, 72, 2, S("Застрах|насел.|в МО-ФД"_cp), 1, 1},
      {"polyclinic deduction", 1, 2025, 0, 1, 12, 1201, 72, 35, deduction, 2, 1},
      {"polyclinic deduction 2021-06", 1, 2021, 0, 1, 6, 1201, 72, 35,
       S("Сумма, не|подлежащая|оплате по|приказу|ФФОМС от|28.02.2019|№36|(МЭЭ,ЭКМП)"_cp), 2, 1},
      {"polyclinic deduction 2013", 1, 2013, 0, 1, 12, 1201, 72, 35, S("ВККМП"_cp), 2, 1},
      {"polyclinic UET", 1, 2025, 0, 1, 12, 1201, 72, 7, S("УЕТ|по|стом."_cp), 2, 1},
      {"polyclinic visits before 2013", 1, 2012, 0, 1, 12, 1201, 72, 4, S("Посещ."_cp), 0, 1},
      {"polyclinic advance 2012", 1, 2012, 0, 1, 12, 1201, 72, 44, S("Аванс"_cp), 2, 0},
      {"polyclinic to pay 2012", 1, 2012, 0, 1, 12, 1201, 72, 45, S("Итого к|оплате"_cp), 2, 0},
      {"polyclinic advance 2013", 1, 2013, 0, 1, 12, 1201, 72, 44, S("Аванс"_cp), 2, 1},
      {"polyclinic whole roubles 2011", 1, 2011, 0, 1, 12, 1201, 72, 16, S("Итого по АПП"_cp), 0, 1},
      {"hospital deduction", 2, 2025, 0, 1, 12, 1202, 46, 24, deduction, 2, 1},
      {"hospital advance 2012", 2, 2012, 0, 1, 12, 1202, 46, 32, S("Аванс"_cp), 2, 0},
      {"hospital to pay 2012", 2, 2012, 0, 1, 12, 1202, 46, 33, S("Итого к|оплате"_cp), 2, 0},
      {"hospital before 2018", 2, 2017, 0, 1, 12, 1202, 46, 15, S("по|КТ,|МРТ"_cp), 2, 1},
      {"hospital programme", 2, 2012, 0, 2, 12, 1402, 26, 0, {}, -1, -1},
      {"high-tech", 2, 2025, 2, 1, 12, 1204, 15, 4, S("Кол-во|пролеч.|больных|в ДС"_cp), 0, 1},
      {"high-tech 2023", 2, 2023, 8, 1, 12, 1204, 15, 4, S("Резерв"_cp), 2, 1},
      {"above base", 2, 2025, 3, 1, 12, 1206, 22, 0, {}, -1, -1},
      {"federal transfers", 2, 2025, 9, 1, 12, 1210, 8, 1, S("Наименование терр./МО,|СМО"_cp), -1, -1},
      {"ambulance deduction", 4, 2025, 0, 1, 12, 1501, 13, 8, deduction, 2, 1},
      {"ambulance population 2023", 4, 2023, 0, 1, 12, 1501, 13, 2, S("Числен.|обслуж.|застрах.|насел."_cp), 1, 1},
      {"paraclinic before 2020", 3, 2019, 0, 1, 12, 1208, 4, 2, S("Сумма,|предъяв.|к оплате"_cp), 2, 1},
      {"paraclinic", 3, 2025, 0, 1, 12, 1211, 23, 18, S("Гистология|для исслед.|последов в|родильных|отделениях"_cp), 2, 1},
      {"paraclinic above base", 3, 2025, 3, 1, 12, 1212, 14, 13, deduction, 2, 1},
      {"kind 10 before 2015", 10, 2014, 0, 1, 12, 1203, 29, 26, S("Всего|к оплате"_cp), 2, 1},
      {"kind 10 from 2015", 10, 2015, 0, 1, 12, 1209, 34, 9, S("Всего"_cp), 2, 1},
      {"kind 10 single channel 2012 mode 4", 10, 2012, 0, 4, 12, 1203, 29, 9, S("Сумма по|однокан.|финансир."_cp), 2, 0},
      {"kind 10 single channel 2012 mode 1", 10, 2012, 0, 1, 12, 1203, 29, 17, S("Сумма по|однокан.|финансир."_cp), 2, 1},
      {"kind 10 hospital single channel mode 5", 10, 2012, 0, 5, 12, 1203, 29, 17, S("Сумма по|однокан.|финансир."_cp), 2, 0},
      {"kind 10 programme", 10, 2012, 0, 2, 12, 1403, 25, 0, {}, -1, -1},
      {"polyclinic programme", 1, 2012, 0, 2, 12, 1401, 23, 0, {}, -1, -1},
  };
  for (const ColumnCase& c : cases) {
    const StatementLayout l = layout(c.kind, c.year, c.userSubset, c.paidBy, c.lastMonth);
    EXPECT_EQ(l.reportId, c.id) << c.what;
    // This has to be an ASSERT: with a wrong count the index col - 1 below could run past the
    // columns. It also ends the whole test, so the cases after a failing one are not tried.
    ASSERT_EQ(l.n(), c.columns) << c.what;
    EXPECT_EQ(l.columns[0].width, 25) << c.what;
    // The programme, above-base and similar cases with column 0 check only the id, the count and
    // the width of the name column.
    if (c.col == 0) continue;
    const fw::ReportColumn& col = l.columns[size_t(c.col - 1)];
    EXPECT_EQ(col.heading, c.caption) << c.what;
    if (c.decimals >= 0) {
      EXPECT_EQ(col.decimals, c.decimals) << c.what;
    }
    // The name columns are given -1 here and for decimals, so only their captions are compared.
    if (c.drop >= 0) {
      EXPECT_EQ(col.dropWhenEmpty, c.drop == 1) << c.what;
    }
  }
}

// The layouts are as wide as the consolidated rows the driver builds for them.
TEST(StatementLayouts, WidthsMatchTheConsolidatedRows) {
  // The years stand on both sides of the layout changes: kind 10 goes from 29 columns in 2014 to
  // 34 from 2015, and the paraclinic layout is still the short one in 2019.
  for (int year : {2011, 2012, 2014, 2016, 2019, 2020, 2023, 2025}) {
    // Mode 2 selects the programme layouts, which are much narrower: 23 columns against 72 for the
    // polyclinic in 2012.
    for (int paidBy : {1, 2}) {
      // Kinds 10 and 14 take their width from allKindsWidth, the single kinds from
      // consolidatedWidth. A column added to a layout needs the matching change there, or this
      // test fails.
      EXPECT_EQ(layout(1, year, 0, paidBy).n(), rp::consolidatedWidth(1, 0, paidBy, year)) << year;
      EXPECT_EQ(layout(10, year, 0, paidBy).n(), rp::allKindsWidth(10, 0, paidBy, year)) << year;
    }
    // Every subset from 0 to 9 is tried, including those the column table above has no case for,
    // such as 1 and 4.
    for (int subset = 0; subset <= 9; ++subset)
      EXPECT_EQ(layout(2, year, subset).n(), rp::consolidatedWidth(2, subset, 1, year)) << year << " " << subset;
    for (int subset : {0, 3})
      EXPECT_EQ(layout(3, year, subset).n(), rp::consolidatedWidth(3, subset, 1, year)) << year << " " << subset;
    EXPECT_EQ(layout(4, year).n(), rp::consolidatedWidth(4, 0, 1, year)) << year;
    for (int subset : {0, 1, 3, 4})
      EXPECT_EQ(layout(14, year, subset).n(), rp::allKindsWidth(14, subset, 1, year)) << year << " " << subset;
  }
}

// Widths: the longest caption line within 5 to 14; counts and money by kind.
TEST(StatementLayouts, ColumnWidthsFollowTheirCaptions) {
  // The indexes below count from 0, so columns[23] is the column 24 of the table above. The width
  // is that of the longest piece between bars: "Снятия|(МЭЭ,|ЭКМП)" has pieces of 6, 5 and 5
  // characters and gets 6.
  const StatementLayout l = layout(14, 2025);
  EXPECT_EQ(l.columns[23].width, 5);   // "Всего"
  EXPECT_EQ(l.columns[24].width, 6);   // "Снятия"
  EXPECT_EQ(l.columns[29].width, 8);   // "к оплате"
  EXPECT_EQ(l.columns[1].width, 8);    // "за искл.", "здоров.,", "МП сверх"
  const StatementLayout p = layout(3, 2025);
  EXPECT_EQ(p.columns[4].width, 14);   // "Эндоскопические" (15) held at 14
  for (const StatementLayout& each : {l, p, layout(1, 2025), layout(2, 2025), layout(10, 2025)})
    for (size_t c = 1; c < each.columns.size(); ++c) {
      // The loop starts at 1 because the name column has a fixed width of 25, beyond the upper
      // limit.
      EXPECT_GE(each.columns[c].width, 5) << each.reportId << " " << c + 1;
      EXPECT_LE(each.columns[c].width, 14) << each.reportId << " " << c + 1;
      EXPECT_TRUE(each.columns[c].total && each.columns[c].showZeros) << each.reportId << " " << c + 1;
    }
}

TEST(StatementLayouts, HeadingsAndShortNames) {
  struct Case {
    const char* what;
    LayoutArgs a;
    std::string heading, shortName;
  };
  // Unlike layout(), this sets the surcharge, paraclinic and selection fields, on which the notes
  // and the wording of the heading depend, and leaves the paid-by mode and last month at their
  // defaults.
  auto args = [](int kind, int year, int subset, bool surcharge, bool paraclinic, int selection) {
    LayoutArgs a;
    a.statementKind = kind;
    a.year = year;
    a.userSubset = subset;
    a.surcharge = surcharge;
    a.paraclinic = paraclinic;
    a.selection = selection;
    a.title = " |T";
    return a;
  };
  const std::string base = S("Сводная справка об оплате мед.услуг "_cp);
  const std::string para = S("|(включены данные по параклиническим услугам)"_cp);
  // A heading is the base text, the kind of care, the title and then the notes. The all-care text
  // ends in a blank of its own, so two blanks stand before the bar. The 2019 case sets the
  // paraclinic flag and still expects only the surcharge note, while the 2020 case expects the
  // paraclinic one. For federal transfers the heading is the title alone.
  const Case cases[] = {
      {"polyclinic", args(1, 2025, 0, true, false, 0), base + S("по поликлинике"_cp) + " |T", S("по пол-ке"_cp)},
      {"independent polyclinics without surcharge", args(1, 2019, 0, false, true, 1),
       base + S("по самостоятельным поликлиникам"_cp) + " |T" +
           S("|(не включена доплата за п/о по неидентифицированным)"_cp),
       S("по пол-ке"_cp)},
      {"polyclinic with paraclinic", args(1, 2020, 0, true, true, 0), base + S("по поликлинике"_cp) + " |T" + para,
       S("по пол-ке"_cp)},
      {"all care", args(14, 2025, 0, true, true, 0), base + S("по всем видам МП "_cp) + " |T" + para,
       S("вся МП (c 2015г)"_cp)},
      {"all care above base", args(14, 2025, 3, true, false, 0),
       S("Сводная справка об оплате мед.услуг сверх БП ОМС по всем видам МП "_cp) + " |T",
       S("МП сверх БП ОМС (c 2015г)"_cp)},
      {"kind 10 of 2013", args(10, 2013, 0, true, false, 0),
       base + S("по поликлинике, стационару и скорой мед.помощи"_cp) + " |T", S("общ."_cp)},
      {"kind 10 of 2025", args(10, 2025, 0, false, false, 0),
       base + S("по поликлинике, стационару, ВМП и скорой мед.помощи"_cp) + " |T" +
           S("|(не включена доплата за п/о по неидентифицированным)"_cp),
       S("общ.(c 2015г.)"_cp)},
      {"federal transfers", args(2, 2025, 9, true, false, 0), " |T", S("по МП из МБТ ФФОМС"_cp)},
      {"ambulance", args(4, 2025, 0, true, false, 0),
       S("Сводная справка об оплате скорой медицинской помощи"_cp) + " |T", S("по скор.помощи"_cp)},
  };
  for (const Case& c : cases) {
    const StatementLayout l = rp::statementLayout(c.a);
    EXPECT_EQ(l.heading, c.heading) << c.what;
    EXPECT_EQ(l.shortName, c.shortName) << c.what;
  }
}

// Per-capita tariffs of results or indicators extend the caption of the fund-holder total.
TEST(StatementLayouts, TariffFlagsExtendTheirCaptions) {
  // One object serves all the checks and its flags add up: each step sets one more and clears
  // none.
  LayoutArgs a;
  a.statementKind = 1;
  a.year = 2025;
  a.pf8 = true;
  EXPECT_EQ(rp::statementLayout(a).columns[12].heading, S("Всего|по|МО-ФД|(вкл. рез-ть)"_cp));
  // With both flags the caption keeps one bracket: the transfers line goes in first and the
  // results line moves behind the semicolon.
  a.pf9 = true;
  EXPECT_EQ(rp::statementLayout(a).columns[12].heading,
            S("Всего|по|МО-ФД|(вкл.|МБТ ФФОМС|(индикативы);|рез-ть)"_cp));
  // The longest line is now "(индикативы);", 13 characters with its brackets and semicolon, still
  // under the limit of 14.
  EXPECT_EQ(rp::statementLayout(a).columns[12].width, 13);
  // pf8 and pf9 stay set, yet the ambulance caption must show no results line; its bracket names
  // the transfers only.
  a.statementKind = 4;
  a.pf10 = true;
  EXPECT_EQ(rp::statementLayout(a).columns[2].heading,
            S("Сумма,|предъявл.|к оплате|по подуш.|нормативу|(вкл.|МБТ ФФОМС|(индикативы))"_cp));
}

}  // namespace
}  // namespace rptest
