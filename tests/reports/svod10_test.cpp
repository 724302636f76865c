// tests/reports/svod10_test.cpp: the consolidated statement through the MO browse, headless: the
// ambulance statement of a month and of two months with its question and title, the output hooks,
// the message of a statement not built, the no-data message, the stop by Esc and the insurer picker.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/stmtoutput.hpp"
#include "reports/svod10.hpp"
#include "startup/lpubrowse.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

class Svod10 : public ReportInstall {
 protected:
  void SetUp() override {
    ReportInstall::SetUp();
    year("2025");
    captureOnF12();
  }
  void TearDown() override {
    rp::statementHooks() = saved;
    ReportInstall::TearDown();
  }
  // The hooks as the program registers them, put back after each test.
  rp::StatementHooks saved = rp::statementHooks();
  // Registers the output hooks that keep what they are given.
  void keepOutput() {
    rp::statementHooks().moPrintRows = [this](const rp::MoStatement& m) { mos.push_back(m); };
    rp::statementHooks().handOver = [this](const rp::StatementOutput& o) { out.push_back(o); };
  }
  // The MO browse of г. Северогорск, Down `down` times, then the keys.
  void browse(int down, const std::string& script) {
    std::string k;
    for (int i = 0; i < down; ++i) k += "Down ";
    keys(k + script);
    su::moBrowse(10, std::string("г. Северогорск"_cp));
  }
  bool shown(const std::string& screen, std::string_view text) {
    const bool ok = sutest::contains(screen, text);
    if (!ok && getenv("DUMP")) std::cerr << plat::text::toUtf8(screen) << "\n";
    return ok;
  }
  static const rp::StatementRow* find(const rp::StatementPart& p, const std::string& code) {
    for (size_t i = 1; i < p.size(); ++i)
      if (p[i].code == code) return &p[i];
    return nullptr;
  }
  std::vector<rp::MoStatement> mos;
  std::vector<rp::StatementOutput> out;
};

// The dialog: the months typed, the kind set to "скорая помощь" (the fourth kind), the button.
// `scope` Space presses on the scope (1 "Все МО"). A key other than Esc after the button keeps the
// Esc check after each MO quiet.
const std::string ambulanceDialog(const std::string& from, const std::string& to, int scope = 0) {
  std::string k = "F6 Enter Down " + from + " Enter " + to + " Enter ";
  for (int i = 0; i < scope; ++i) k += "Space ";
  return k + "Down Space Space Space PgDn Enter ";
}

TEST_F(Svod10, AmbulanceOverTwoMonths) {
  keepOutput();
  browse(2, ambulanceDialog("1", "2") + "F12 Enter Home Esc");
  ASSERT_GE(captured.size(), 1u);
  EXPECT_TRUE(shown(captured[0], "Исключить повторно поданные объемы МП,"_cp));
  ASSERT_EQ(mos.size(), 1u);
  const rp::StatementPart& p3 = mos[0].period[2];
  ASSERT_EQ(p3.size(), 4u);
  struct Want {
    std::string code;
    double c2, c3, c4, c5, c10;
  } wants[] = {{"", 0, 300000.00, 6000.00, 6950.00, 312950.00},
               {" 3_2_ 3", 0, 100000.00, 0, 1500.00, 101500.00},
               {"57_2_57", 0, 200000.00, 6000.00, 5000.00, 211000.00},
               {"-1", 0, 0, 0, 450.00, 450.00}};
  for (const Want& w : wants) {
    const rp::StatementRow* r = w.code.empty() ? &p3[0] : find(p3, w.code);
    ASSERT_TRUE(r) << w.code;
    EXPECT_DOUBLE_EQ((*r)[2], w.c2) << w.code;
    EXPECT_DOUBLE_EQ((*r)[3], w.c3) << w.code;
    EXPECT_DOUBLE_EQ((*r)[4], w.c4) << w.code;
    EXPECT_DOUBLE_EQ((*r)[5], w.c5) << w.code;
    EXPECT_DOUBLE_EQ((*r)[10], w.c10) << w.code;
  }
  EXPECT_EQ(p3[3].code, "-1");
  ASSERT_EQ(out.size(), 1u);
  const std::string tail = std::string("(включены повторно поданные объемы МП, снятые ранее с оплаты по причине превышения МЗ)"_cp);
  ASSERT_GE(out[0].title.size(), tail.size());
  EXPECT_EQ(out[0].title.substr(out[0].title.size() - tail.size()), tail);
  EXPECT_EQ(out[0].statementKind, 4);
}

TEST_F(Svod10, WithoutTheOutputTheStatementIsNotBuilt) {
  rp::statementHooks().handOver = {};
  browse(2, ambulanceDialog("1", "2") + "Enter F12 Enter Esc");
  ASSERT_GE(captured.size(), 1u);
  EXPECT_TRUE(shown(captured[0], "Отчет в этой версии программы еще не формируется"_cp));
  EXPECT_EQ(area("LPU").get("NPP").number(), 3);
  EXPECT_EQ(area("VED").order(), 1);
  EXPECT_EQ(area("PAR").order(), 1);
  if (!haveDbfread()) GTEST_SKIP() << "/usr/bin/python3 has no dbfread";
  EXPECT_EQ(dbfread(hostFile("DAT/REPORT.DBF"), "MODE,VID,BEG,END"), "10 4 1 2\n");
}

// The statement of one MO ends in the viewer on the report file, which is deleted afterwards.
TEST_F(Svod10, AmbulanceEndsInTheViewer) {
  std::string text;
  rp::statementOutputSeam().beforeCleanUp = [&](const std::vector<std::string>&, const std::vector<fw::ReportRecord>&) {
    text = readBytes(tmpFile("SVOD.TXT"));
  };
  browse(2, ambulanceDialog("1", "2") + "Enter F12 Esc Esc");
  rp::statementOutputSeam().beforeCleanUp = {};
  ASSERT_GE(captured.size(), 1u);
  EXPECT_TRUE(shown(captured[0], "Сводная справка об оплате мед.услуг по скор.помощи"_cp));
  for (std::string_view want : {"Сводная справка об оплате скорой медицинской помощи"_cp, "312950.00"_cp,
                                "300000.00"_cp, "-Неидентифицированные "_cp, "Итого по договорам"_cp, "ИТОГО :"_cp})
    EXPECT_NE(text.find(want), std::string::npos) << plat::text::toUtf8(std::string(want));
  EXPECT_EQ(readBytes(tmpFile("SVOD.TXT")), "");
}

TEST_F(Svod10, OneMonthAsksNothing) {
  keepOutput();
  browse(2, ambulanceDialog("1", "1") + "Home Esc");
  ASSERT_EQ(mos.size(), 1u);
  const rp::StatementPart& p3 = mos[0].period[2];
  EXPECT_DOUBLE_EQ(p3[0][2], 3000);
  EXPECT_DOUBLE_EQ(find(p3, " 3_2_ 3")->operator[](2), 1000);
  EXPECT_DOUBLE_EQ(find(p3, "57_2_57")->operator[](2), 2000);
  EXPECT_TRUE(captured.empty());
}

TEST_F(Svod10, NoDataForTheHospital) {
  keepOutput();
  browse(0, ambulanceDialog("1", "1") + "F12 Enter Esc");
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(shown(captured[0], "Больница №2(г. Северогорск), Январь 2025 г.,"_cp));
  EXPECT_TRUE(shown(captured[0], "Нет данных по выбранным критериям!"_cp));
  EXPECT_TRUE(out.empty());
}

// All MOs of the territory: the insurer question; Esc waiting after the first MO and "Да" stop the
// statement with two tones, no output and no message.
TEST_F(Svod10, EscAfterAnMoStopsTheStatement) {
  keepOutput();
  browse(2, ambulanceDialog("1", "1", 1) + "F12 Enter Esc F12 Enter Esc");
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_TRUE(shown(captured[0], "Посмотрим Сводную справку по ВСЕМ СМО?"_cp));
  EXPECT_TRUE(shown(captured[1], "Прервать формирование отчета ?"_cp));
  int clicks = 0;
  for (const auto& t : con.tones()) clicks += t.hz == 200;
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(mos.empty());
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(con.scriptEmpty());
}

// "Нет" at the insurer question: the picker; its first insurer (57) keeps only its contracts; Esc
// in the picker ends the statement without a word.
TEST_F(Svod10, OneInsurerOrNone) {
  keepOutput();
  browse(2, ambulanceDialog("1", "1", 1) + "Right Enter Enter Home Esc");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].insurer, 57);
  ASSERT_EQ(mos.size(), 1u);
  EXPECT_EQ(mos[0].mo, 3);
  const rp::StatementPart& p3 = mos[0].period[2];
  ASSERT_EQ(p3.size(), 2u);
  EXPECT_EQ(p3[1].code, "57_2_57");
  EXPECT_DOUBLE_EQ(p3[1][10], 108500.00);
  mos.clear();
  out.clear();
  captured.clear();
  // The dialog keeps the scope and kind of the run before: the months and the button alone.
  browse(2, "F6 Enter Down 1 Enter 1 Enter PgDn Enter Right Enter Esc Home Esc");
  EXPECT_TRUE(mos.empty());
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(captured.empty());
  EXPECT_TRUE(con.scriptEmpty());
}

}  // namespace
}  // namespace rptest
