// tests/reports/stmtoutput_test.cpp: the print rows of the consolidated statement's tables on
// hand-made period parts: one MO's block with the contracts' subtotal before the unidentified row,
// a fund-holder with executors, a territory of two MOs with its four tables, one contract chosen,
// the territory runs of one insurer's table and the formatting of wide numbers.
#include <gtest/gtest.h>

#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "reports/stmtoutput.hpp"

namespace rptest {
namespace {

using namespace plat::text::literals;
using rp::PrintRows;
using rp::StatementParts;
using rp::StatementRow;

// Makes an owned string of a literal's view, so that names can be joined with + as in "-" + yasen.
std::string S(std::string_view v) { return std::string(v); }

// Four columns stand for a name and three figures. Their decimals decide how a formatted cell
// reads: a count of 5 prints as "5", a sum of 250 as "250.00".
rp::TableRun table(int attachMode = 1) {
  rp::TableRun r;
  r.n = 4;
  auto column = [](const char* caption, int width, int decimals) {
    fw::ReportColumn c;
    c.heading = caption;
    c.width = width;
    c.decimals = decimals;
    return c;
  };
  r.columns = {column("Name", 25, 0), column("Cnt", 5, 0), column("Sum", 8, 2), column("Pay", 8, 2)};
  r.year = 2025;
  // Only the fund-holder test passes 2, which gives the blocks headed by cmoFd and cmoIsp; with 1
  // neither caption is expected in the rows.
  r.attachMode = attachMode;
  r.cmoFd = S("МО-Фондодержатель"_cp);
  r.cmoIsp = S("МО-Исполнитель"_cp);
  return r;
}

// The figures go to slots 2 to 4 of the statement row, one above their place in the print row:
// r[2] comes out as print cell 1, r[4] as cell 3.
StatementRow row(const std::string& name, const std::string& code, const std::string& smo, double c2, double c3,
                 double c4, const std::string& territory = {}) {
  StatementRow r = rp::FMASNULL(4);
  r.name = name;
  r.code = code;
  r.smoName = smo;
  r.territory = territory;
  r[2] = c2;
  r[3] = c3;
  r[4] = c4;
  return r;
}

// A part: the total row of the insurer rows, then the rows.
rp::StatementPart part(const std::string& name, std::vector<StatementRow> rows, const std::string& territory = {}) {
  // The total carries the block's name and territory but no contract code. For mo1Parts it adds up
  // to 5+10+1 = 16, 250+1000+100 = 1350 and 250+9900+100 = 10250.
  StatementRow total = row(name, "", "", 0, 0, 0, territory);
  for (const StatementRow& r : rows)
    for (int k = 2; k <= 4; ++k) total[k] += r[k];
  // The total has to be the first row, and it goes in only after the summing, or it would be added
  // to itself. The vector is the function's own copy, so the caller's rows stay as they were.
  rows.insert(rows.begin(), total);
  return rows;
}

// A print row as texts: numbers as "#<value>".
std::vector<std::string> cells(const rp::PrintRow& r) {
  std::vector<std::string> out;
  // The "#" tells a cell still held as a number from one already formatted. Numbers are written
  // with two decimals whatever the column, so a count of 16 reads "#16.00" while a formatted count
  // reads "16".
  for (const plat::Value& v : r)
    out.push_back(v.isNumber() ? "#" + rp::formatCell(v.number(), 2) : v.text());
  return out;
}
using Lines = std::vector<std::vector<std::string>>;
Lines lines(const PrintRows& rows) {
  Lines out;
  for (const rp::PrintRow& r : rows) out.push_back(cells(r));
  return out;
}
const std::vector<std::string> blank{"", "", "", ""};

const std::string yasen = S("ЯСЕНЬ-МЕД"_cp), beta = S("БЕТА"_cp), astra = S("АСТРА"_cp);
// The trailing space belongs to the name: the expected lines compare whole cells, so dropping it
// here would change both the input and the expectation.
const std::string unident = S("Неидентифицированные "_cp);
const std::string mo1 = S("Поликлиника №1"_cp), mo2 = S("Поликлиника №2"_cp), north = S("Северная"_cp);

// The rows of MO 1: part 3 only, insurers ЯСЕНЬ-МЕД, БЕТА and the unidentified row.
StatementParts mo1Parts() {
  StatementParts p(3);
  // БЕТА has 1000 in slot 3 and 9900 in slot 4, so a mix-up of the last two columns would show in
  // every total that includes it.
  p[2] = part(mo1, {row(mo1, " 3_2_ 3", yasen, 5, 250, 250, north), row(mo1, "57_2_57", beta, 10, 1000, 9900, north),
                    row(mo1, "-1", unident, 1, 100, 100, north)},
              north);
  return p;
}
StatementParts mo2Parts() {
  // This MO has no "-1" row, and its БЕТА contract has another code and name than the one in
  // mo1Parts, so insurer 57 has two contracts across the two MOs.
  StatementParts p(3);
  p[2] = part(mo2, {row(mo2, "59_2_59", astra, 4, 400, 400, north), row(mo2, "57_0_99", beta + " (x)", 2, 300, 300, north)},
              north);
  return p;
}

TEST(StatementTables, OneMoListsItsContractsWithTheirSubtotalBeforeTheUnidentified) {
  PrintRows rows;
  rp::PWORK10_4(mo1Parts(), rows, table());
  // The MO's total stays numeric and the lines under it are text. The subtotal 15 = 5+10 leaves
  // out the unidentified row, while the total 16 includes it.
  const Lines want{{mo1, "#16.00", "#1350.00", "#10250.00"},
                   blank,
                   {"-" + yasen, "5", "250.00", "250.00"},
                   {"-" + beta, "10", "1000.00", "9900.00"},
                   {plat::padl(S("Итого по договорам"_cp), 25), "15", "1250.00", "10150.00"},
                   {"-" + unident, "1", "100.00", "100.00"}};
  EXPECT_EQ(lines(rows), want);
  // Without an unidentified row there is no subtotal.
  StatementParts p = mo2Parts();
  // PWORK10_4 appends to the rows it is given, so the first MO's subtotal would still be found
  // here without the clear.
  rows.clear();
  rp::PWORK10_4(p, rows, table());
  for (const rp::PrintRow& r : rows) EXPECT_NE(plat::alltrim(r[0].text()), S("Итого по договорам"_cp));
}

TEST(StatementTables, FundHolderWithExecutorsShowsEachPartAndTheExecutors) {
  StatementParts p(3);
  StatementRow fd = row(mo1, "57_2_57", beta, 10, 1000, 1000);
  p[0] = part(mo1, {fd});
  StatementRow ex = row(mo1, "57_2_57", beta, 3, 300, 300);
  // The executors are given in reverse alphabetical order; the expected lines have Альфа before
  // Ястреб, so the printing has to sort them.
  StatementRow subB = row(S("Ястреб"_cp), "", "", 1, 100, 100), subA = row(S("Альфа"_cp), "", "", 2, 200, 200);
  ex.subRows = {subB, subA};
  p[1] = part(mo1, {ex});
  // The third part is the sum of the other two: 10+3 = 13 and 1000+300 = 1300.
  p[2] = part(mo1, {row(mo1, "57_2_57", beta, 13, 1300, 1300)});
  PrintRows rows;
  rp::PWORK10_4(p, rows, table(2));
  const std::string fdName = S("МО-Фондодержатель"_cp), exName = S("МО-Исполнитель"_cp);
  // Of all these lines only the closing total is numeric. The fund-holder's 10 and the executors'
  // 3 are text, so adding up the numeric cells counts the MO once, as 13.
  const Lines want{blank,
                   {mo1, "", "", ""},
                   blank,
                   {fdName, "10", "1000.00", "1000.00"},
                   {"-" + beta, "10", "1000.00", "1000.00"},
                   blank,
                   {exName, "3", "300.00", "300.00"},
                   blank,
                   {"-" + beta, "3", "300.00", "300.00"},
                   blank,
                   {" " + S("Альфа"_cp), "2", "200.00", "200.00"},
                   blank,
                   {" " + S("Ястреб"_cp), "1", "100.00", "100.00"},
                   blank,
                   {S("Итого по Мед.орг."_cp), "#13.00", "#1300.00", "#1300.00"},
                   {"-" + beta, "13", "1300.00", "1300.00"}};
  EXPECT_EQ(lines(rows), want);
}

TEST(StatementTables, TerritoryOfTwoMosBuildsFourTables) {
  rp::TableRun r = table();
  PrintRows moContract, contractMo, contracts, moList;
  rp::ContractList list;
  StatementParts ter(3);
  // Each MO goes through the three calls in turn: ter gathers the territory's sums, list the
  // contracts, and moContract and moList grow by one block per MO.
  for (const StatementParts& p : {mo1Parts(), mo2Parts()}) {
    rp::PWORK10_1(p, ter, north, r);
    rp::PWORK10_2(north, p, list, moList, r);
    rp::PWORK10_4(p, moContract, r);
  }
  EXPECT_FALSE(r.masterTer);
  // Runs once, after the loop, because it needs ter and list complete. It adds the territory's
  // block to moContract and fills the two contract tables.
  rp::PWORK10_3(ter, moContract, list, contractMo, contracts, moList, r);
  // The MO list: the territory's total as numbers, then each MO formatted; no fund-holder lines.
  const Lines wantMoList{{north, "#22.00", "#2050.00", "#10950.00"},
                         blank,
                         {mo1, "16", "1350.00", "10250.00"},
                         blank,
                         {mo2, "6", "700.00", "700.00"}};
  EXPECT_EQ(lines(moList), wantMoList);
  // The contracts of the territory: its total as numbers, then the contracts in statement order.
  const Lines wantContracts{{north, "#22.00", "#2050.00", "#10950.00"},
                            blank,
                            {"-" + yasen, "5", "250.00", "250.00"},
                            {"-" + astra, "4", "400.00", "400.00"},
                            {"-" + beta, "10", "1000.00", "9900.00"},
                            {"-" + beta + " (x)", "2", "300.00", "300.00"},
                            {plat::padl(S("Итого по договорам"_cp), 25), "21", "1950.00", "10850.00"},
                            {"-" + unident, "1", "100.00", "100.00"}};
  EXPECT_EQ(lines(contracts), wantContracts);
  // The MO/contract table: the two MO blocks as numbers, the territory block formatted.
  double numeric = 0;
  // Only the MO totals 16 and 6 are numbers. If the territory's block were numeric too, its 22
  // would be counted a second time.
  for (const rp::PrintRow& row : moContract)
    if (row[1].isNumber()) numeric += row[1].number();
  EXPECT_EQ(numeric, 22);
  // The second MO has no unidentified row, so this last line can only come from the territory's
  // block, which therefore follows the MO blocks.
  EXPECT_EQ(cells(moContract.back()), (std::vector<std::string>{"-" + unident, "1", "100.00", "100.00"}));
  // The contract/MO table: a numeric header per contract summing its MOs.
  double headers = 0;
  int headerRows = 0;
  for (const rp::PrintRow& row : contractMo)
    if (row[1].isNumber()) {
      headers += row[1].number();
      ++headerRows;
      EXPECT_EQ(row[0].text().substr(0, 1), "-");
    }
  // Four contracts and the unidentified row make five headers: 5+10+1+4+2 = 22.
  EXPECT_EQ(headerRows, 5);
  EXPECT_EQ(headers, 22);
}

TEST(StatementTables, ContractMenuAndOneContractChosen) {
  rp::TableRun r = table();
  rp::ContractList list;
  StatementParts one = mo1Parts(), two = mo2Parts();
  // The loop goes over pointers because keepInsurer changes the parts in place. What is left is
  // БЕТА with 10 in the first MO and БЕТА (x) with 2 in the second.
  for (auto* p : {&one, &two}) rp::keepInsurer(*p, 57, rp::kPolyclinic);
  rp::PWORK10_21(one, list, r);
  rp::PWORK10_21(two, list, r);
  // The caller puts in the first item, with an empty contract key, and PDOGOVOR appends one item
  // per contract, which makes three. The list met 57_2_57 first, so the menu's order does not
  // follow the order of adding.
  std::vector<rp::ContractMenuItem> menu{{S("Все договора СМО БЕТА"_cp), {}}};
  rp::PDOGOVOR(list, menu);
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[1].caption, beta + " (x)");  // 57_0_99 before 57_2_57
  EXPECT_EQ(menu[2].caption, beta);
  PrintRows all, chosen;
  rp::PWORK10_31(list, all, r, 1, menu);
  // The choice counts from 1: 3 takes menu[2], БЕТА, and the 1 above takes the item for all
  // contracts, which gives 10+2 = 12.
  rp::PWORK10_31(list, chosen, r, 3, menu);
  const Lines wantChosen{{"-" + beta, "#10.00", "#1000.00", "#9900.00"}, blank, blank, {mo1, "10", "1000.00", "9900.00"}};
  EXPECT_EQ(lines(chosen), wantChosen);
  double visits = 0;
  for (const rp::PrintRow& row : all)
    if (row[1].isNumber()) visits += row[1].number();
  EXPECT_EQ(visits, 12);
}

TEST(StatementTables, OneInsurerByTerritoryAndMo) {
  rp::TableRun r = table();
  const std::string south = S("Южная"_cp);
  rp::StatementPart rows3{row("", "", "", 0, 0, 0),
                          row(mo1, "57_2_57", beta, 10, 1000, 1000, north),
                          row(mo2, "57_2_57", beta, 2, 200, 200, north),
                          row(S("Больница"_cp), "57_2_57", beta, 1, 50, 50, south)};
  // The sum row must be there before the call: its zeros grow to 10+2+1 = 13 and 1000+200+50 =
  // 1250, and its caption stays.
  PrintRows out{rp::PrintRow{plat::Value("sum"), plat::Value(0.0), plat::Value(0.0), plat::Value(0.0)}};
  // Starts from the second row, because the first is the total's place and not an MO.
  rp::PWORK10_33(rp::StatementPart(rows3.begin() + 1, rows3.end()), out, r, 0, 3);
  // A territory of two MOs shows its own sums, 10+2 = 12, on its caption line. With a single MO
  // the caption's figures stay empty, as the MO's line below already gives them.
  const Lines want{{"sum", "#13.00", "#1250.00", "#1250.00"},
                   {plat::padc(north, 25, '-'), "12", "1200.00", "1200.00"},
                   blank,
                   blank,
                   {mo1, "10", "1000.00", "1000.00"},
                   blank,
                   {mo2, "2", "200.00", "200.00"},
                   blank,
                   {plat::padc(south, 25, '-'), "", "", ""},
                   blank,
                   blank,
                   {S("Больница"_cp), "1", "50.00", "50.00"}};
  EXPECT_EQ(lines(out), want);
}

TEST(StatementTables, NumbersKeepEveryDigit) {
  // 0.125 is exact in binary, so "0.13" shows a half rounded away from zero. The long values are
  // wider than the columns of table(); formatCell gets no width and must not cut them.
  struct Case {
    double v;
    int dec;
    std::string text;
  } cases[] = {{1234.5, 2, "1234.50"},       {0.125, 2, "0.13"},   {-5, 0, "-5"},
               {12.5, 1, "12.5"},            {12345678901.25, 2, "12345678901.25"},
               {1234567890123.5, 2, "1234567890123.50"}, {-98765432109876.0, 0, "-98765432109876"}};
  for (const Case& c : cases) EXPECT_EQ(rp::formatCell(c.v, c.dec), c.text) << c.text;
}

}  // namespace
}  // namespace rptest
