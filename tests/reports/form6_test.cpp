// tests/reports/form6_test.cpp: form 6 on the form-4 fixture (working year 2024, MO 101 "МО АЛЬФА",
// the fund-holder MO 102 "МО БЕТА"): the engine's rows, the per-capita rows, the questions, the
// groupings and their files; the measures by kind as a table of register-row cases; the layouts
// and the grouping names; form 7 and form 12 on the same fixture.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "framework/viewer.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/form12.hpp"
#include "reports/form6.hpp"
#include "reports/form6_measures.hpp"
#include "reports/form7.hpp"
#include "startup/insurers.hpp"
#include "tests/reports/form4/fixture.hpp"

namespace rptest {
namespace {

// The program's strings are in its own code page while the literals here are UTF-8. U converts a
// result before it is compared or printed, C converts a literal before it is passed in or compared
// with raw output.
std::string U(std::string_view cp) { return plat::text::toUtf8(cp); }
std::string C(const char* utf8) { return plat::text::fromUtf8(utf8); }

// The rows of the fixture's register (UTF-8 cells by field name), read from the CSV itself.
std::vector<std::map<std::string, std::string>> vedRows() {
  // The path is taken from the source directory set at build time, so the test does not depend on
  // the working directory. A file that cannot be opened gives no rows.
  std::ifstream in(std::string(RVMO_SOURCE_DIR) + "/tests/reports/form4/DAT/ved2024.csv");
  std::vector<std::map<std::string, std::string>> out;
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::string cell;
    // A plain split: a comma ends a cell and quotes have no special meaning, so no register cell
    // may hold a comma. A carriage return is dropped, so files with either line ending read the
    // same.
    for (char ch : line) {
      if (ch == ',') cells.push_back(cell), cell.clear();
      else if (ch != '\r') cell += ch;
    }
    // The last cell has no comma after it and has to be added once the line ends.
    cells.push_back(cell);
    // The first line gives the field names, cut at the colon: a header cell X:Y is keyed as X, and
    // one without a colon is kept whole.
    if (names.empty()) {
      for (const auto& c : cells) names.push_back(c.substr(0, c.find(':')));
      continue;
    }
    std::map<std::string, std::string> r;
    // A line shorter than the header leaves its last fields out of the map. F reads those as 0,
    // while r.at throws on them.
    for (size_t i = 0; i < names.size() && i < cells.size(); ++i) r[names[i]] = cells[i];
    out.push_back(r);
  }
  return out;
}
// Numeric value of a field; an absent or blank one counts as 0, so sums need no checks of their
// own. Text that does not start with a number makes std::stod throw.
double F(const std::map<std::string, std::string>& r, const char* f) {
  auto it = r.find(f);
  return it == r.end() || it->second.empty() ? 0.0 : std::stod(it->second);
}

// The oracle of the polyclinic totals of one MO and month under financing 1 and the
// plain choices: visits ([17]), appeals ([18]), indexed sum of visits ([19]), dental visits
// ([36]), sums without and with index ([42], [43]).
std::map<int, double> polyclinicOracle(int mo, int month) {
  std::map<int, double> c;
  for (const auto& r : vedRows()) {
    // Only rows of the asked MO and month count, and those with SMOFIN "-1" are left out. SMOFIN
    // is compared as text because its other values, such as 57_2_57, are not plain numbers.
    if (F(r, "NPPLPU") != mo || F(r, "MONTH") != month || r.at("SMOFIN") == "-1") continue;
    const int place = int(F(r, "PLACE"));
    // An appeal adds its quantity to [18] instead of [17] but no money: its sums are set to 0
    // here, so they cannot reach [42] and [43] below.
    const bool appeal = F(r, "OBR_VIS") == 1;
    const double s0 = appeal ? 0 : F(r, "SUMMA"), s1 = appeal ? 0 : F(r, "SUM_K");
    // Places 1 and 2 share the same cells, place 7 goes to [36] and [39], and a row of another
    // place is skipped before it can touch the common sums.
    if (place == 1 || place == 2) {
      c[appeal ? 18 : 17] += F(r, "VISIT");
      if (!appeal) c[19] += s1;
    } else if (place == 7) {
      c[36] += F(r, "VISIT");
      c[39] += s1;
    } else {
      continue;
    }
    // Both branches meet here, so the totals cover polyclinic and dental care together: for MO 101
    // in March [43] is 1670 + 1300 = 2970.
    c[42] += s0;
    c[43] += s1;
  }
  return c;
}

// Fixture of the form 6 tests: it adds to the form-4 installation the dialog values of one form
// kind, a scripted run of the engine and helpers that read the printed tables as UTF-8. The forms
// 7 and 12 tests use it for the installation alone.
class Form6 : public Form4Install {
 protected:
  // The period defaults to March alone; a test that needs another one passes both months.
  rp::DialogValues values(int kind, int from = 3, int to = 3) { return form6Values(kind, from, to); }
  // The rows of the engine, with "Нет" to the resubmission question and "Да" to the insurer
  // question; each question's screen is captured.
  rp::Form6Run rows(const rp::DialogValues& v) {
    // The settings are global and outlive a test, so they are reset before being derived from the
    // values. Both steps must come before form6Rows.
    rp::settings() = rp::ReportSettings{};
    rp::deriveSettings(v);
    captured.clear();
    captureOnF12();
    // The keys are queued before the engine starts, as it takes the answers while it runs. At each
    // question F12 captures the screen and Enter accepts the offered answer, which leaves two
    // captures after a full run.
    keys("F12 Enter F12 Enter");
    rp::Form6Run run = rp::form6Rows(v);
    return run;
  }
  static std::vector<std::string> body(const rp::SvodTable& t) {
    std::vector<std::string> out;
    for (const std::string& l : fw::reportBodyLines(t.report, "|")) out.push_back(U(l));
    return out;
  }
  // Trimmed first cell of a printed line, the row's name; a line with no cells gives an empty
  // string instead of an access past the end.
  static std::string firstCell(const std::string& line) {
    const auto cells = plat::tokens(line, "|");
    return cells.empty() ? std::string() : plat::alltrim(cells[0]);
  }
};

TEST_F(Form6, PolyclinicRowOfOneMo) {
  const rp::Form6Run run = rows(values(1));
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_NE(U(captured[0]).find("повторно поданные объемы МП"_utf8), std::string::npos);
  EXPECT_NE(U(captured[1]).find("Посмотрим финансирование ч/з ВСЕ СМО?"_utf8), std::string::npos);
  // An empty script shows that the run consumed every queued key; a question that was not asked
  // would leave its keys behind.
  EXPECT_TRUE(con.scriptEmpty());
  ASSERT_EQ(run.rows.size(), 1u);
  const rp::Form6Row& r = run.rows[0];
  EXPECT_EQ(run.layout.n, 51);
  EXPECT_EQ(r.role, "2");
  EXPECT_EQ(U(r.roleText), "МО-Исполнитель"_utf8);
  EXPECT_EQ(r.insurer, 57);
  EXPECT_EQ(plat::rtrim(r.financing), "57_2_57");
  EXPECT_EQ(U(r.name), "МО АЛЬФА"_utf8);
  // The figures tie together: visits [17] are 10 + 3 + 2 from [11], [12] and [15], while the 4
  // appeals of [13] appear again in [18]. A change to the fixture's register has to keep these
  // sums in step.
  const std::map<int, double> want = {{11, 10}, {12, 3}, {13, 4}, {15, 2}, {17, 15}, {18, 4}, {19, 1670.00},
                                      {36, 6},  {37, 12.5}, {39, 1300.00}, {42, 2720.00}, {43, 2970.00}};
  // Every cell up to layout.n is checked, and one missing from the map must be 0, so a value that
  // lands in a wrong cell fails as well as one that is lost.
  for (int k = 2; k <= 51; ++k) {
    auto it = want.find(k);
    EXPECT_DOUBLE_EQ(r.at(k), it == want.end() ? 0.0 : it->second) << "cell " << k;
  }
  // The oracle from the register file agrees.
  for (const auto& [cell, value] : polyclinicOracle(101, 3)) EXPECT_DOUBLE_EQ(r.at(cell), value) << "cell " << cell;
}

TEST_F(Form6, HospitalRowOfOneMo) {
  const rp::Form6Run run = rows(values(2));
  ASSERT_EQ(run.rows.size(), 1u);
  const rp::Form6Row& r = run.rows[0];
  EXPECT_EQ(run.layout.n, 41);
  // The indexed total [31] is the sum of three parts: 99000 in [7], 5500 in [16] and 8800 in [23]
  // give 113300. [30] is the same total without the index, 103000.
  const std::map<int, double> want = {{2, 3},  {3, 30},  {4, 3},  {5, 30},  {7, 99000.00}, {11, 1},
                                      {12, 2}, {13, 1},  {14, 2}, {16, 5500.00}, {18, 2},   {19, 10},
                                      {20, 2}, {21, 10}, {23, 8800.00}, {30, 103000.00}, {31, 113300.00}};
  for (int k = 2; k <= 41; ++k) {
    auto it = want.find(k);
    EXPECT_DOUBLE_EQ(r.at(k), it == want.end() ? 0.0 : it->second) << "cell " << k;
  }
}

TEST_F(Form6, FundHolderGetsItsPerCapitaRow) {
  // The run is moved to MO 102 before the engine is called; the fund-holder's per-capita row is
  // expected for that MO.
  onLpu(102);
  rp::DialogValues v = values(1);
  v.vidpf = 3;  // the fund-holder's own attached patients
  const rp::Form6Run run = rows(v);
  ASSERT_EQ(run.rows.size(), 1u);
  const rp::Form6Row& r = run.rows[0];
  EXPECT_EQ(r.role, "1");
  EXPECT_DOUBLE_EQ(r.norm, 100.00);
  // The per-capita sum [4] is 1000 in [2] times the norm of 100.00. It enters both totals
  // unindexed: [42] is 100000 + 400 and [43] is 100000 + 440. Cell 3 is expected to be 0, because
  // the norm is held in its own field of the row.
  const std::map<int, double> want = {{2, 1000.0}, {4, 100000.00}, {11, 4}, {17, 4}, {19, 440.00},
                                      {42, 100400.00}, {43, 100440.00}};
  for (int k = 2; k <= 51; ++k) {
    auto it = want.find(k);
    EXPECT_DOUBLE_EQ(r.at(k), it == want.end() ? 0.0 : it->second) << "cell " << k;
  }
  // The norm shows in column 3 of the MO grouping.
  const auto tables = rp::form6Tables(run, 1, 1);
  ASSERT_FALSE(tables.empty());
  bool seen = false;
  for (const std::string& l : body(tables[0]))
    if (firstCell(l) == "МО БЕТА"_utf8) {
      const auto cells = plat::tokens(l, "|");
      // The cells are counted from 0, so column 3 of the table is cells[2]; the size is asserted
      // before it is read.
      ASSERT_GT(cells.size(), 3u);
      EXPECT_EQ(plat::alltrim(cells[2]), "100.00") << l;
      seen = true;
    }
  // Without this flag a table that lacks the MO's line would pass, since the check inside the loop
  // would not run.
  EXPECT_TRUE(seen);
}

TEST_F(Form6, GroupingsOfOneMo) {
  const rp::Form6Run run = rows(values(1));
  const auto tables = rp::form6Tables(run, 1, 1);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(U(tables[0].item), "Сводный отчет в разрезе МО"_utf8);
  EXPECT_EQ(U(tables[1].item), "Сводный отчет в разрезе МО, догов.СМО"_utf8);
  EXPECT_EQ(U(tables[2].item), "Сводный отчет в разрезе МО, догов.СМО, СМП"_utf8);
  EXPECT_EQ(tables[0].fileName, "SVOD1.TXT");
  std::string heading;
  // Box codes are replaced while the line is still in the code page, and only then is it converted
  // to UTF-8.
  for (const auto& l : tables[0].report.heading) heading += U(fw::replaceBoxCodes(l, true));
  EXPECT_NE(heading.find("Наименование МО"_utf8), std::string::npos) << heading;
  // Table 1: one row; the totals line repeats it.
  const auto t1 = body(tables[0]);
  ASSERT_EQ(t1.size(), 1u);
  EXPECT_EQ(firstCell(t1[0]), "МО АЛЬФА"_utf8);
  std::string totals;
  for (const auto& l : tables[0].report.footer) totals += U(fw::replaceBoxCodes(l, true)) + "\n";
  // With one row in the table the total must equal that row's cell [43], 2970.00.
  EXPECT_NE(totals.find("2970.00"), std::string::npos) << totals;
  // Table 2: the MO as a text header over its contract; table 3 the same without an insurer row.
  for (size_t t : {1u, 2u}) {
    const auto b = body(tables[t]);
    ASSERT_EQ(b.size(), 2u) << t;
    EXPECT_EQ(firstCell(b[0]), "МО АЛЬФА"_utf8);
    // The leading dash marks a line that stands under the header line of its MO.
    EXPECT_EQ(firstCell(b[1]), "-СК ОМЕГА"_utf8);
  }
}

TEST_F(Form6, NoRowsGiveTheMessageWithTheWrappedTitle) {
  // April is chosen as a month for which the fixture gives this MO no rows.
  const rp::DialogValues v = values(1, 4, 4);
  rp::settings() = rp::ReportSettings{};
  captured.clear();
  captureOnF12();
  rp::offerTables({}, 6);  // what an earlier test offered is not this run's
  // The first two Enter keys pass the questions without a capture, so the single captured screen
  // is the message itself; the last Enter closes it.
  keys("Enter Enter F12 Enter");
  rp::MAKEDOC(v);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(U(captured[0]).find("Нет данных по выбранным критериям :"_utf8), std::string::npos) << U(captured[0]);
  EXPECT_TRUE(rp::lastOfferedItems().empty());
}

TEST(Form6Title, MessageLinesOfATitle) {
  const std::string t = C("Сводный отчет по поликлинике МО АЛЬФА(ТЕРРИТОРИЯ А), Март 2024 г.,|источник финансирования: "_utf8
                          "все, население: все, объемы: все принятые к оплате"_utf8);
  const std::string m = rp::FMASTITLE(t);
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[0], '|');
  // The length is taken on the code page text, not on UTF-8, where a Cyrillic letter takes two
  // bytes and would count twice.
  for (const std::string& line : plat::tokens(m, "|")) EXPECT_LE(line.size(), 71u) << U(line);
  EXPECT_EQ(m.find("||"), std::string::npos);
  // A break inside the given title turns into a blank when the text is wrapped anew, so a short
  // title comes out as one line after the leading bar.
  EXPECT_EQ(rp::FMASTITLE(C("Сводный|отчет"_utf8)), C("|Сводный отчет"_utf8));
}

// ---- measures by kind ----------------------------------------------------------------------------

struct PlaceCase {
  // One register row and the cells it must fill. The label names the case in a failure, kind and
  // group go to both contexts, and any cell not listed is expected to be 0.
  const char* what;
  int kind, group;
  rp::RowInput in;
  std::map<int, double> cells;
};

rp::RowInput row(int place, const char* purpose, double visit, double summa, double sumK) {
  rp::RowInput r;
  r.place = place;
  // The purpose is padded with a blank to two characters, the width of the register field.
  r.purpose = plat::padr(C(purpose), 2);
  r.visit = visit;
  r.summa = summa;
  r.sumK = sumK;
  return r;
}
// Takes the row by value, lets f change the copy and returns it, so a case can set its extra
// fields inline in the table.
template <class F>
rp::RowInput with(rp::RowInput r, F f) {
  f(r);
  return r;
}

TEST(Form6Measures, CellsByKind) {
  // In the appeal cases the indexed sum of 400 or 300 is given on purpose and must show in no
  // cell. Where g is -1 the row is subtracted: the dialysis row with 6 days and 3000 expects -6 in
  // [34] and -3000 in [35], [42] and [43].
  const std::vector<PlaceCase> cases = {
      {"kind 1 visit", 1, 1, row(1, "Л"_utf8, 10, 1000, 1100), {{11, 10}, {17, 10}, {19, 1100}, {42, 1000}, {43, 1100}}},
      {"kind 1 appeal fills its own column", 1, 1, with(row(1, "Л"_utf8, 4, 0, 400), [](auto& r) { r.obrVis = 1; }),
       {{13, 4}, {18, 4}}},
      {"kind 1 appeal at home", 1, 1, with(row(2, "Л"_utf8, 2, 0, 0), [](auto& r) { r.obrVis = 1; }), {{16, 2}, {18, 2}}},
      {"kind 1 dialysis service counted back", 1, 1,
       with(row(6, "Д"_utf8, 1, 3000, 3000), [](auto& r) { r.detail = 3; r.bedDay = 6; r.g = -1; }),
       {{34, -6}, {35, -3000}, {42, -3000}, {43, -3000}}},
      {"kind 1 day hospital", 1, 1, with(row(6, "Д"_utf8, 2, 5000, 5500), [](auto& r) { r.bedDay = 10; r.ksgSluch = 1; }),
       {{23, 2}, {24, 10}, {26, 5500}, {42, 5000}, {43, 5500}}},
      {"kind 1 dental", 1, 1, with(row(7, "У"_utf8, 6, 1200, 1300), [](auto& r) { r.uet = 12.5; }),
       {{36, 6}, {37, 12.5}, {39, 1300}, {42, 1200}, {43, 1300}}},
      {"kind 17 appeal only in its column", 17, 1, with(row(1, "Л"_utf8, 3, 0, 300), [](auto& r) { r.obrVis = 1; }),
       {{12, 3}}},
      {"kind 17 treatment visit", 17, 1, row(1, "Л"_utf8, 5, 500, 550),
       {{4, 5}, {6, 5}, {13, 5}, {18, 550}, {19, 550}, {22, 550}}},
      {"kind 4 medical assistant brigade", 4, 4, with(row(20, "С"_utf8, 2, 0, 0), [](auto& r) { r.kval = C("Ф"_utf8); }),
       {{12, 2}, {14, 2}}},
      {"kind 4 doctor brigade with tariff", 4, 4,
       with(row(20, "С"_utf8, 1, 2000, 2100), [](auto& r) { r.spSpec = 1; r.dateTar = true; }),
       {{12, 1}, {13, 1}, {9, 1}, {10, 2100}, {11, 2100}}},
      {"kind 2 round the clock", 2, 2,
       with(row(5, "К"_utf8, 3, 90000, 99000), [](auto& r) { r.bedDay = 30; r.bedStat = 30; r.visitStat = 3; }),
       {{2, 3}, {3, 30}, {4, 3}, {5, 30}, {7, 99000}, {30, 90000}, {31, 99000}}},
      {"kind 2 care days counted back carry the sign", 2, 2,
       with(row(5, "К"_utf8, 0, 0, 0), [](auto& r) { r.bedCare = 3; r.care = 900; r.careK = 990; r.asCase = true;
                                               // The care sums take the sign too: careK 990 gives
                                               // -990 in [10] and [31], care 900 gives -900 in
                                               // [30]. With counts off, the case and day cells [2]
                                               // to [5] stay 0.
                                               r.counts = false; r.g = -1; }),
       {{9, -3}, {10, -990}, {30, -900}, {31, -990}}},
  };
  for (const PlaceCase& c : cases) {
    rp::Form6Row r;
    // The cells are allotted before placeRow writes to them. Sixty is more than the 51 of kind 1,
    // so the loop below also catches values placed past a layout's end.
    r.cells.assign(60, 0.0);
    rp::Measures m;
    rp::MeasureContext mx;
    mx.kind = c.kind;
    mx.group = c.group;
    rp::PlaceContext px;
    px.kind = c.kind;
    px.group = c.group;
    px.capitation = 2;
    // A false result means that the row adds nothing, so its measures are not placed. A case that
    // does list cells fails here instead of being skipped unnoticed.
    if (!rp::measuresOf(c.in, mx, m)) {
      EXPECT_TRUE(c.cells.empty()) << c.what << ": the row adds nothing";
      continue;
    }
    rp::placeRow(r, c.in, m, px);
    for (int k = 2; k < 60; ++k) {
      auto it = c.cells.find(k);
      EXPECT_DOUBLE_EQ(r.at(k), it == c.cells.end() ? 0.0 : it->second) << c.what << ", cell " << k;
    }
  }
}

TEST_F(Form6, ParaclinicRowOfOneMo) {
  rp::DialogValues v = values(3);
  v.vidpar = 26;
  v.vidlpu = 2;
  const rp::Form6Run run = rows(v);
  ASSERT_EQ(run.rows.size(), 1u);
  EXPECT_EQ(run.layout.n, 17);
  // The sum 2000 stands in [4] without the index and 2200 in [5] with it; the indexed sum is
  // repeated in [8], as the quantity of [2] is in [6].
  const std::map<int, double> want = {{2, 4}, {4, 2000.00}, {5, 2200.00}, {6, 4}, {8, 2200.00}};
  for (int k = 2; k <= 17; ++k) {
    auto it = want.find(k);
    EXPECT_DOUBLE_EQ(run.rows[0].at(k), it == want.end() ? 0.0 : it->second) << "cell " << k;
  }
  EXPECT_NE(U(run.layout.title).find("Сводный отчет по паракл.услугам '"_utf8), std::string::npos) << U(run.layout.title);
}

TEST(Form6Measures, ParaclinicCellsByPurposeAndBlock) {
  struct Case {
    const char* what;
    int purpose, paidBy, stacionar;
    const char* research;
    std::map<int, double> cells;
  } cases[] = {
      {"haemodialysis in the hospital", 19, 1, 1, "01.63.001", {{18, 2}, {19, 300}, {2, 2}, {3, 300}, {22, 300}, {6, 250}, {7, 300}}},
      {"peritoneal in the polyclinic", 19, 1, 0, "01.63.002", {{10, 2}, {11, 300}, {4, 2}, {5, 300}, {12, 300}, {6, 250}, {7, 300}}},
      {"MRT of the day hospital", 18, 1, 3, "01.62.021", {{17, 2}, {18, 300}, {4, 2}, {5, 300}, {6, 2}, {7, 250}, {8, 300}, {19, 2}, {20, 300}}},
      {"other purpose, hospital day stay", 26, 1, 2, "", {{2, 2}, {3, 1.5}, {4, 250}, {5, 300}, {15, 2}, {16, 1.5}, {17, 300}}},
      {"paid by the federal and territorial parts", 26, 2, 0, "", {{2, 2}, {3, 1.5}, {4, 300}, {5, 40}}},
  };
  for (const Case& c : cases) {
    rp::Form6Row r;
    r.cells.assign(40, 0.0);
    rp::ParMeasures m;
    // Each measure has a value of its own, so an expected cell tells which one it holds: 2 is c,
    // 1.5 is e, 250 is s0, 300 is s1 and 40 is f. Only the case with paidBy 2 expects f, in [5],
    // and it expects s0 nowhere.
    m.c = 2;
    m.e = 1.5;
    m.s0 = 250;
    m.s1 = 300;
    m.f = 40;
    m.stacionar = c.stacionar;
    m.research = c.research;
    rp::GETMASPAR(r, m, c.purpose, c.paidBy);
    for (int k = 2; k < 40; ++k) {
      auto it = c.cells.find(k);
      EXPECT_DOUBLE_EQ(r.at(k), it == c.cells.end() ? 0.0 : it->second) << c.what << ", cell " << k;
    }
  }
}

// ---- layouts -------------------------------------------------------------------------------------

TEST_F(Form6, LayoutsByKind) {
  struct Case {
    int kind, paidBy, subset, from, to;
    // The number of columns and n are checked apart because they can differ: kind 1 has 53 columns
    // with n of 51, and kind 16 has 11 with n of 9.
    size_t columns;
    int n;
    const char* heading;  // a heading of the layout
  } cases[] = {
      {1, 1, 0, 3, 3, 53, 51, "Обращ.|(кроме|обращ.|с|одно-|крат.|пос.)"_utf8},
      {1, 1, 0, 1, 3, 53, 51, "В т.ч. сумма|на финанс.|обеспеч.|ФП/ФАП"_utf8},
      {16, 2, 0, 3, 3, 11, 9, "Врачи-|специал."_utf8},
      {2, 1, 0, 3, 3, 41, 41, "В т.ч.|за усл.|диализа|(при опл.|по КСГ,|ВМП)"_utf8},
      {2, 1, 9, 3, 3, 11, 11, "КС|за|искл.|ВМП"_utf8},
      {2, 2, 0, 3, 3, 16, 16, "Кол-во|(стат)"_utf8},
      {15, 1, 0, 3, 3, 41, 41, "Кол-во|пролеч.|больных"_utf8},
      {5, 1, 0, 3, 3, 50, 50, "Фельдш.|на дому"_utf8},
      {11, 1, 0, 3, 3, 35, 35, "Случ."_utf8},
      {12, 1, 0, 3, 3, 19, 19, "Случ."_utf8},
      {17, 1, 0, 3, 3, 25, 25, "Неотлож.|помощь|посещ."_utf8},
      {4, 1, 0, 3, 3, 21, 21, "Фельдш. |бригада"_utf8},
  };
  for (const Case& c : cases) {
    // The layout depends on the period, which it takes from the global settings and not from
    // LayoutChoice, so both months must be set before form6Layout is called.
    rp::settings().nbeg = c.from;
    rp::settings().nend = c.to;
    rp::LayoutChoice lc;
    lc.kind = c.kind;
    lc.paidBy = c.paidBy;
    lc.subset = c.subset;
    lc.capitation = 2;
    lc.word = C("МО"_utf8);
    lc.money = rp::moneyCaption(c.paidBy);
    const rp::Form6Layout L = rp::form6Layout(lc, "t");
    EXPECT_EQ(L.columns.size(), c.columns) << c.kind << "/" << c.paidBy << "/" << c.subset;
    EXPECT_EQ(L.n, c.n) << c.kind;
    bool found = false;
    // Headings are kept in the code page with bars as their line breaks, so the expected text is
    // converted and must match in full, blanks included.
    for (const auto& col : L.columns) found = found || col.heading == C(c.heading);
    EXPECT_TRUE(found) << c.kind << " " << c.heading;
    for (const auto& g : L.upper)
      for (int k : g.columns) EXPECT_LE(size_t(k), L.columns.size()) << c.kind << " " << U(g.title);
  }
  // One month: the additional norms in three grouped pairs; several months: no groups over 5-10.
  rp::LayoutChoice lc;
  lc.word = C("МО"_utf8);
  lc.money = rp::moneyCaption(1);
  rp::settings().nbeg = rp::settings().nend = 3;
  const auto one = rp::form6Layout(lc, "t");
  // Only the first month changes; the last stays at 3, which makes the period January to March.
  rp::settings().nbeg = 1;
  const auto several = rp::form6Layout(lc, "t");
  // Tells whether some upper group spans the given column.
  auto over = [](const rp::Form6Layout& L, int col) {
    for (const auto& g : L.upper)
      for (int k : g.columns)
        if (k == col) return true;
    return false;
  };
  EXPECT_TRUE(over(one, 5) && over(one, 8) && over(one, 10));
  EXPECT_FALSE(over(several, 5) || over(several, 8) || over(several, 10));
  // The Latin "C" of "Cумма".
  lc.kind = 2;
  const auto hosp = rp::form6Layout(lc, "t");
  // The Latin letter looks like the Cyrillic one but has another code, so the plain ASCII literal
  // is compared without conversion. Index 39 is the 40th column.
  EXPECT_EQ(hosp.columns[39].heading.substr(0, 1), "C");
}

TEST(Form6Names, GroupingNamesByContextFinancingAndAttachment) {
  struct Case {
    int context, financing, attachment, year;
    std::vector<const char*> names;
  } cases[] = {
      {3, 1, 1, 2024, {"МО"_utf8, "МО, догов.СМО"_utf8, "МО, догов.СМО, СМП"_utf8, "догов.СМО, мес.лечения"_utf8, "мес.лечения"_utf8}},
      {2, 2, 1, 2024, {"МО"_utf8, "МО, СМП"_utf8, "СМП, МО"_utf8, "СМП"_utf8}},
      {1, 3, 2, 2024, {"территорий"_utf8, "СМП"_utf8, "СМП, территорий"_utf8, "территорий, догов.СМО, МО-И для МО-ФД"_utf8}},
      {3, 2, 4, 2012, {"МО"_utf8, "МО, МО-ФД"_utf8}},
      {3, 2, 4, 2013, {"МО"_utf8, "МО, СМП"_utf8}},  // from 2013 attachment 4 counts as 3
      {2, 1, 2, 2024,
       {"догов.СМО"_utf8, "догов.СМО, МО"_utf8, "МО"_utf8, "догов.СМО, МО-И для МО-ФД"_utf8, "догов.СМО, мес.лечения "_utf8,
        "МО, догов.СМО, МО-И для МО-ФД"_utf8, "мес.лечения"_utf8}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> want;
    for (const char* s : c.names) want.push_back(C(s));
    // Whole lists are compared, so the order and number of names matter as well as their text,
    // down to the trailing blank in one of them.
    EXPECT_EQ(rp::groupingNames(c.context, c.financing, c.attachment, c.year), want)
        << c.context << " " << c.financing << " " << c.attachment << " " << c.year;
  }
}

// ---- forms 7 and 12 on the fixture -------------------------------------------------------------------

TEST_F(Form6, Form7FundContractsOf2024) {
  rp::settings() = rp::ReportSettings{};
  // The period is written straight into the settings, as this test calls form7Tables2010 itself
  // and derives nothing from dialog values.
  rp::settings().nbeg = 1;
  rp::settings().nend = 12;
  std::string title;
  auto tables = rp::form7Tables2010(0, title);
  ASSERT_EQ(tables.size(), 1u);
  std::vector<std::string> rows;
  for (const std::string& l : fw::reportBodyLines(tables[0].report, "|")) {
    std::string r;
    // Blank cells are kept between the separators, which is why the first two expected rows end in
    // two empty columns.
    for (const auto& c : plat::tokens(l, "|")) r += (r.empty() ? "" : " | ") + U(plat::alltrim(c));
    rows.push_back(r);
  }
  // The third row carries 2023, 1 and 2024, 6 and is still listed for a period that runs to
  // December 2024.
  const std::vector<std::string> want = {"СК ГАММА | СК ГАММА | МО | все | 2024 | 1 |  | "_utf8,
                                         "СК ОМЕГА | СК ОМЕГА | МО | все | 2024 | 1 |  | "_utf8,
                                         "СК ОМЕГА | всех СМО | пол-ке | нераб. | 2023 | 1 | 2024 | 6"_utf8};
  EXPECT_EQ(rows, want);
  EXPECT_NE(U(title).find("Январь-Декабрь 2024 г."_utf8), std::string::npos) << U(title);
  // Setting one insurer narrows the same call to its single row, and the title, filled anew by the
  // call, names it.
  rp::settings().ncodsmo = 3;
  tables = rp::form7Tables2010(0, title);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(fw::reportBodyLines(tables[0].report, "|").size(), 1u);
  EXPECT_NE(U(title).find(" СМО СК ГАММА"_utf8), std::string::npos) << U(title);
}

TEST_F(Form6, Form12SharesOfTheFirstQuarter) {
  rp::DialogValues v = rp::defaultValues(12, 2024);
  v.kvart = 1;
  v.typ = 0;
  rp::settings() = rp::ReportSettings{};
  rp::deriveSettings(v);
  std::string title;
  const auto tables = rp::form12Tables(1, 0, 1, title);
  ASSERT_EQ(tables.size(), 2u);
  std::vector<std::string> rows;
  for (const std::string& l : fw::reportBodyLines(tables[0].report, "|")) {
    std::string r;
    for (const auto& c : plat::tokens(l, "|")) {
      const std::string t = plat::alltrim(c);
      // Blank cells are dropped here, so a row without figures in its last columns comes out
      // shorter and a line of blanks becomes an empty string.
      if (!t.empty()) r += (r.empty() ? "" : " ") + U(t);
    }
    rows.push_back(r);
  }
  // The shares are parts of the MO's own count: 18 of 23 is 78.3 percent and 5 of 23 is 21.7, and
  // 18 + 5 gives the 23 of the MO's line.
  const std::vector<std::string> want = {"МО АЛЬФА 23 100.0 6 100.0"_utf8, "- СК ОМЕГА 18 78.3 6 100.0"_utf8,
                                         "- Неидентифицированные 5 21.7"_utf8, ""};
  EXPECT_EQ(rows, want);
  std::string heading;
  for (const auto& l : tables[0].report.heading) heading += U(fw::replaceBoxCodes(l, true));
  // The captions for the day hospital and for care at home must be absent from this heading.
  EXPECT_EQ(heading.find("Дневной"_utf8), std::string::npos) << heading;
  EXPECT_EQ(heading.find("на дому"_utf8), std::string::npos) << heading;
  // Table 2: per contract the MO's shares, padded to 7.
  const auto t2 = fw::reportBodyLines(tables[1].report, "|");
  std::vector<std::string> names, shares;
  for (const auto& l : t2) {
    const auto cells = plat::tokens(l, "|");
    names.push_back(U(plat::alltrim(cells[0])));
    // Only the right side is trimmed, so the left padding stays visible to the checks below.
    // Header lines add an entry as well, which keeps the positions in step with names: 2 and 5 are
    // the two lines of МО АЛЬФА.
    if (cells.size() > 1) shares.push_back(plat::rtrim(cells[1]));
  }
  const std::vector<std::string> wantNames = {"", "- СК ОМЕГА"_utf8, "МО АЛЬФА"_utf8, "", "- Неидентифицированные"_utf8, "МО АЛЬФА"_utf8};
  EXPECT_EQ(names, wantNames);
  EXPECT_EQ(shares[2], "   78.3");
  EXPECT_EQ(shares[5], "   21.7");
}

}  // namespace
}  // namespace rptest
