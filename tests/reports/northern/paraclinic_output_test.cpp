// tests/reports/northern/paraclinic_output_test.cpp: the paraclinic rows of MO 200 in the printed
// statements of the northern territory: three January outpatient rows of par2025 and a paraclinic
// MEE row of SUMSMO added over the fixture; the paraclinic statement's line of the MO and of БЕТА
// with its columns, its viewer title, and the statement of all care that takes the base paraclinic
// money in when the operator answers "Да".
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/stmtoutput.hpp"
#include "tests/reports/northern/fixture.hpp"

namespace rptest {
namespace {

using namespace plat::text::literals;
using Cells = std::vector<std::string>;

std::string U(std::string_view cp) { return plat::text::toUtf8(cp); }

class ParaclinicOnFile : public NorthernInstall {
 protected:
  void SetUp() override {
    NorthernInstall::SetUp();
    if (HasFatalFailure()) return;
    // January, MO 200, insurer БЕТА, one visit each: "26" 300, "22" of doctor 2779 200, "25" above
    // the base 80; the MO's paraclinic MEE 50.
    for (const auto& [purpose, doctor, money, above] :
         {std::tuple{"26", 1801, 300.0, 0}, std::tuple{"22", 2779, 200.0, 0}, std::tuple{"25", 1801, 80.0, 7}})
      add("PAR", {{"NPPLPU", plat::Value(200)}, {"MONTH", plat::Value(1)}, {"NPPSMO", plat::Value(57)},
                  {"PURPOSE", plat::Value(purpose)}, {"NPPDOCTOR", plat::Value(doctor)},
                  {"DATE_TAR", plat::Value(plat::Date::fromYmd(2025, 1, 1))}, {"STACIONAR", plat::Value(0)},
                  {"OVER_BASE", plat::Value(above)}, {"SMOFIN1", plat::Value("57_2_57")},
                  {"SMOFIN", plat::Value("57_2_57")}, {"VISIT", plat::Value(1)}, {"SUMMA", plat::Value(money)},
                  {"SUM_K", plat::Value(money)}, {"MUT_FD", plat::Value(0)}});
    add("SUMSMO", {{"YEAR", plat::Value(2025)}, {"NPPLPU", plat::Value(200)}, {"MONTH", plat::Value(1)},
                   {"STAC", plat::Value(2)}, {"TYP_STAC", plat::Value(0)}, {"SMOFIN", plat::Value(57)},
                   {"SMO", plat::Value(57)}, {"POP", plat::Value(2)}, {"MEE", plat::Value(50.0)}});
    rp::statementOutputSeam().beforeCleanUp = [this](const std::vector<std::string>& files,
                                                     const std::vector<fw::ReportRecord>&) {
      kept.clear();
      for (const std::string& f : files) kept.push_back(readBytes(tmpFile(f.substr(f.rfind('\\') + 1))));
    };
  }
  void TearDown() override {
    rp::statementOutputSeam().beforeCleanUp = {};
    fw::setBatchMode(false);
    NorthernInstall::TearDown();
  }
  // Statement kind `kind` of January on MO 200 through the dispatcher, answering with `answers`;
  // F12 in the viewer captures its screen.
  void run(int kind, const std::string& answers) {
    onLpu(200);
    rp::DialogValues v = rp::defaultValues(10, 2025);
    v.typ = 0;
    v.kvart = 0;
    v.nbeg = v.nend = 1;
    v.vid = kind;
    v.vidrazr = 0;
    captured.clear();
    captureOnF12();
    keys(answers + " F12 Esc");
    rp::MAKEDOC(v);
  }
  std::vector<std::string> kept;
};

std::string withoutCr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}
// The body line of a report file whose name cell begins with `name` (UTF-8), or "".
std::string lineOf(const std::string& file, const std::string& name) {
  const std::string text = withoutCr(U(file));
  const size_t at = text.find("\n|" + name);
  if (at == std::string::npos) return {};
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}
// Its cells, trimmed, empty cells left out.
Cells cellsOf(const std::string& line) {
  Cells out;
  for (const std::string& c : plat::tokens(line, "|")) {
    const std::string t = plat::alltrim(c);
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

// Kind 3: base money in [2] and [9], the excluded doctor's "22" in [10], the outpatient total
// [11], the above-base "25" in [12] and [19], the total [20], the MEE [21] and [22] = [20] - [21];
// only the columns with money are printed.
TEST_F(ParaclinicOnFile, ParaclinicStatementOfTheMo) {
  run(3, "");
  ASSERT_EQ(kept.size(), 1u);
  const std::vector<std::string>& titles = rp::statementOutputSeam().titles;
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(U(titles[0]), "Сводная справка об оплате мед.услуг по парак-ке"_utf8);
  ASSERT_FALSE(captured.empty());
  EXPECT_NE(U(captured[0]).find("Сводная справка об оплате мед.услуг по парак-ке"_utf8), std::string::npos)
      << U(captured[0]);
  const Cells money{"300.00", "300.00", "200.00", "500.00", "80.00", "80.00", "580.00", "50.00", "530.00"};
  for (const std::string name : {"Поликлиника №1"_utf8, "-БЕТА"_utf8}) {
    const std::string line = lineOf(kept[0], name);
    ASSERT_FALSE(line.empty()) << name << "\n" << U(kept[0]);
    Cells want{name};
    want.insert(want.end(), money.begin(), money.end());
    EXPECT_EQ(cellsOf(line), want) << line;
    // The name and nine columns of money: 1, 2, 9-12, 19-22 of layout 1211.
    EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 11) << line;
  }
}

// Kind 14 with "Да" to the paraclinic question: БЕТА's line gains the base paraclinic money 500.00
// in column 18 and its totals grow by it; the "25" row stays out (no additional financing). With
// "Нет" the line is that of the register rows alone.
TEST_F(ParaclinicOnFile, AllCareTakesTheParaclinicInOnYes) {
  if (!rp::statementHooks().PFILLMASALL) GTEST_SKIP() << "the consolidated maps are not registered";
  const struct {
    const char* answers;
    bool noted;
    Cells beta;
  } cases[] = {
      {"Left Enter Enter Enter Enter", true,
       {"-БЕТА"_utf8, "1000.00", "500.00", "6000.00", "500.00", "2400.00", "10400.00", "150.00", "10250.00"}},
      {"Enter Enter Enter Enter", false,
       {"-БЕТА"_utf8, "1000.00", "500.00", "6000.00", "2400.00", "9900.00", "150.00", "9750.00"}},
  };
  for (const auto& c : cases) {
    kept.clear();
    run(14, c.answers);
    ASSERT_EQ(kept.size(), 1u) << c.answers;
    const std::string text = U(kept[0]);
    EXPECT_EQ(text.find("(включены данные по параклиническим услугам)"_utf8) != std::string::npos, c.noted)
        << c.answers << "\n" << text;
    EXPECT_EQ(cellsOf(lineOf(kept[0], "-БЕТА"_utf8)), c.beta) << c.answers << "\n" << text;
  }
}

}  // namespace
}  // namespace rptest
