// tests/reports/summary_keys_test.cpp: the summary forms from the browse keys on the form-4
// fixture: F8 on МО АЛЬФА (form 6), Ctrl+F8 (form 12) and F3 on the territory (form 7): the
// dialog, the answers, the menu or the viewer, and F9 printing to a port mapped to a file.
#include <gtest/gtest.h>

#include "platform/core/config.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/svodout.hpp"
#include "startup/lpubrowse.hpp"
#include "tests/reports/form4/fixture.hpp"

namespace rptest {
namespace {

std::string U(std::string_view cp) { return plat::text::toUtf8(cp); }

class SummaryKeys : public BrowseKeysInstall {
 protected:
  bool has(size_t screen, const char* utf8) const {
    return screen < captured.size() && U(captured[screen]).find(utf8) != std::string::npos;
  }
  void noReportFiles() {
    for (const auto& e : fsys::directory_iterator(root / "drive_c" / "TMP"))
      EXPECT_NE(plat::text::upper(e.path().filename().string()).rfind("SVOD", 0), 0u) << e.path();
  }
};

// Into the territory's MOs, F8 on МО АЛЬФА; a quarter and "Создание"; "Нет" to the resubmitted
// volumes, "Да" to all insurers; the first grouping in the viewer, F9; back to the menu and out.
TEST_F(SummaryKeys, Form6FromTheMoBrowse) {
  keys("Enter F8 Space PgDn Enter F12 Enter F12 Enter F12 Enter F12 F9 F10 Esc F12 Esc Esc Esc");
  su::territoryBrowse();
  ASSERT_EQ(captured.size(), 5u);
  EXPECT_TRUE(has(0, "повторно поданные объемы МП,"_utf8));
  EXPECT_TRUE(has(1, "Посмотрим финансирование ч/з ВСЕ СМО?"_utf8));
  for (const char* item : {"Сводный отчет в разрезе МО "_utf8, "Сводный отчет в разрезе МО, догов.СМО "_utf8,
                           "Сводный отчет в разрезе МО, догов.СМО, СМП"_utf8})
    EXPECT_TRUE(has(2, item)) << item;
  EXPECT_TRUE(has(3, "Сводный отчет по поликлинике МО АЛЬФА(ТЕРРИТОРИЯ А)"_utf8));
  EXPECT_TRUE(has(3, "Наименование МО"_utf8));
  EXPECT_TRUE(has(4, "Сводный отчет в разрезе МО, догов.СМО, СМП"_utf8));  // the menu again after the viewer
  EXPECT_TRUE(con.scriptEmpty());
  const std::string printed = U(readBytes(lpt));
  EXPECT_NE(printed.find("Сводный отчет по поликлинике"_utf8), std::string::npos) << printed;
  EXPECT_NE(printed.find("МО АЛЬФА"_utf8), std::string::npos);
  noReportFiles();
}

// Ctrl+F8 on МО АЛЬФА: the two tables of form 12 in a menu; the second in the viewer.
TEST_F(SummaryKeys, Form12FromTheMoBrowse) {
  keys("Enter Ctrl+F8 Space PgDn Enter F12 Down Enter F12 F9 F10 Esc Esc Esc Esc");
  su::territoryBrowse();
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_TRUE(has(0, "Объемы в разрезе МО, догов.СМО"_utf8));
  EXPECT_TRUE(has(0, "Объемы в разрезе догов.СМО, МО"_utf8));
  EXPECT_TRUE(has(1, "в разрезе догов.СМО, МО )"_utf8));
  EXPECT_TRUE(con.scriptEmpty());
  EXPECT_NE(U(readBytes(lpt)).find("78.3"), std::string::npos);
  noReportFiles();
}

// F3 on the territory: the fund's contracts of 2024 in the viewer at once.
TEST_F(SummaryKeys, Form7FromTheTerritoryBrowse) {
  keys("F3 Space PgDn Enter F12 F9 F10 Esc Esc");
  su::territoryBrowse();
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(has(0, "Реестр договоров по финансированию"_utf8));
  EXPECT_TRUE(has(0, "СК ГАММА"_utf8));
  EXPECT_TRUE(con.scriptEmpty());
  const std::string printed = U(readBytes(lpt));
  EXPECT_NE(printed.find("всех СМО"_utf8), std::string::npos) << printed;
  noReportFiles();
}

}  // namespace
}  // namespace rptest
