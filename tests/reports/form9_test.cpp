// tests/reports/form9_test.cpp: the form-9 statement on the fixture of earlier years
// (tests/reports/legacy/, registers ved2010 and ved2011): the single-MO tables of the polyclinic
// and the hospital, the rounding of the insurer rows, the merged MO, the four territory tables, one
// insurer chosen, the attachment-period message and the print-row builders on hand-made parts.
#include <gtest/gtest.h>

#include <map>

#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/form9.hpp"
#include "reports/stmtengine.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

using rp::StatementParts;
using rp::StatementRow;

class Form9 : public ReportInstall {
 protected:
  Form9() { fixtureDir = "legacy"; }
  void SetUp() override {
    ReportInstall::SetUp();
    su::CBEGATTACH = "200912";
    su::CENDATTACH = "201012";
  }
  void month(int y, int m) {
    year(std::to_string(y));
    rp::DialogValues v = rp::defaultValues(9, y);
    v.kvart = 0;
    v.nbeg = v.nend = m;
    rp::deriveSettings(v);
  }
  static std::string U(const std::string& s) { return plat::text::toUtf8(s); }
  // A print cell as the reader sees it: numbers written whole, texts trimmed.
  static std::string cell(const fw::ReportRow& r, int k) {
    const plat::Value& v = r[size_t(k - 1)];
    return v.isNumber() ? "#" + plat::alltrim(plat::formatNumber(v.number(), 14, 0)) : plat::alltrim(v.text());
  }
  static const fw::ReportRow* rowNamed(const rp::PrintRows& rows, std::string_view name) {
    for (const auto& r : rows)
      if (cell(r, 1) == std::string(name)) return &r;
    return nullptr;
  }
  // The cells of a row {k: text} (numbers as "#v"); every other cell from 2 to n must be blank
  // (texts) or 0 (numbers).
  static void expectRow(const rp::PrintRows& rows, std::string_view nm, const std::map<int, std::string>& want, int n) {
    const std::string name(nm);
    const fw::ReportRow* r = rowNamed(rows, name);
    ASSERT_TRUE(r) << U(name);
    ASSERT_EQ(int(r->size()), n) << U(name);
    for (int k = 2; k <= n; ++k) {
      auto it = want.find(k);
      const std::string got = cell(*r, k);
      if (it != want.end()) EXPECT_EQ(got, it->second) << U(name) << " [" << k << "]";
      else EXPECT_TRUE(got.empty() || got == "#0" || got == "0") << U(name) << " [" << k << "] " << got;
    }
  }
  static std::string smo(const std::string& code) { return "-" + plat::alltrim(su::SEEKSMOFIN(code)); }
  static StatementRow srow(std::string_view name, const std::string& code, std::vector<std::pair<int, double>> cells, int n = 24) {
    StatementRow r = rp::FMASNULL(n);
    r.name = std::string(name);
    r.code = code;
    r.smoName = code == "-1" ? rp::financingName(code) : su::SEEKSMOFIN(code);
    for (auto [k, v] : cells) r[k] = v;
    return r;
  }
  rp::Form9Run run(int kind = rp::kPolyclinic, int attachMode = 1) {
    rp::Form9Run r;
    r.kind = kind;
    r.attachMode = attachMode;
    r.layout = rp::form9Layout(kind, 2011, "201101");
    r.templ = rp::FMASNULL(r.layout.n);
    return r;
  }
};

TEST_F(Form9, OneMoOfThePolyclinicAndOfTheHospital) {
  month(2011, 1);
  onLpu(200);
  rp::Form9Args a;
  rp::Form9Result res = rp::form9Statement(a);
  EXPECT_EQ(res.reportId, 1101);
  ASSERT_EQ(res.tables.size(), 1u) << U(res.message);
  EXPECT_EQ(res.viewerTitle, "Справка об оплате мед.услуг общ."_cp);
  EXPECT_EQ(res.heading.find("Справка об оплате мед.услуг по поликлинике|"_cp), 0u);
  EXPECT_EQ(res.layout.n, 24);
  const rp::PrintRows& t = res.tables[0].rows;
  // Three visits of 10.40, 10.40 and 10.20: whole roubles, the difference on the row "-1".
  expectRow(t, "Поликлиника №1"_cp, {{2, "#31"}, {11, "#31"}, {19, "#31"}}, 24);
  expectRow(t, smo(" 3_2_ 3"), {{2, "10"}, {11, "10"}, {19, "10"}}, 24);
  expectRow(t, smo("57_2_57"), {{2, "10"}, {11, "10"}, {19, "10"}}, 24);
  expectRow(t, "Итого по договорам"_cp, {{2, "20"}, {11, "20"}, {19, "20"}}, 24);
  expectRow(t, "-Неидентифицированные"_cp, {{2, "11"}, {11, "11"}, {19, "11"}}, 24);
  EXPECT_EQ(U(t.back()[0].text()), "-Неидентифицированные"_utf8);
  // The sub-total is right-aligned to the first column.
  for (const auto& r : t)
    if (cell(r, 1) == "Итого по договорам"_cp) {
      EXPECT_EQ(r[0].text().size(), 25u);
    }

  // In the engine's rows the money split over the populations adds up to [2].
  StatementParts parts(2);
  rp::StatementArgs args;
  args.mo = 200;
  args.moName = su::SEEKLPU(200);
  args.templ = rp::FMASNULL(24);
  args.month = 1;
  args.form = 9;
  const StatementParts e = rp::FSPRAVKA(parts, args);
  ASSERT_GE(e[1].size(), 4u);
  for (const StatementRow& r : e[1]) EXPECT_DOUBLE_EQ(r[30] + r[31] + r[32], r[2]) << r.code;

  // Without the row "-1" the difference goes to the later of the two largest rows.
  auto& ved = area("VED");
  for (ved.goTop(); !ved.eof(); ved.skip())
    if (ved.get("NPPLPU").number() == 200 && ved.get("MONTH").number() == 1 && plat::rtrim(std::string(ved.get("SMOFIN").text())) == "-1") {
      ASSERT_TRUE(ved.lockRecord());
      ved.deleteRecord();
      ved.flush();
      ved.unlock();
    }
  onLpu(200);
  res = rp::form9Statement(a);
  ASSERT_EQ(res.tables.size(), 1u);
  expectRow(res.tables[0].rows, "Поликлиника №1"_cp, {{2, "#21"}, {11, "#21"}, {19, "#21"}}, 24);
  expectRow(res.tables[0].rows, smo(" 3_2_ 3"), {{2, "10"}, {11, "10"}, {19, "10"}}, 24);
  expectRow(res.tables[0].rows, smo("57_2_57"), {{2, "11"}, {11, "11"}, {19, "11"}}, 24);

  // The hospital: volumes only in the total and volume rows.
  onLpu(400);
  a.kind = rp::kHospital;
  res = rp::form9Statement(a);
  EXPECT_EQ(res.reportId, 1102);
  ASSERT_EQ(res.tables.size(), 1u) << U(res.message);
  EXPECT_EQ(res.layout.n, 34);
  const rp::PrintRows& h = res.tables[0].rows;
  expectRow(h, "Больница №2"_cp, {{2, "#2"}, {5, "#2"}, {10, "#30000"}, {14, "#30000"}, {21, "#30000"}, {29, "#30000"}}, 34);
  expectRow(h, "Объемы по расч/вед."_cp, {{2, "2"}, {5, "2"}}, 34);
  expectRow(h, "Муниципальный заказ"_cp, {{2, "3"}, {5, "3"}}, 34);
  expectRow(h, smo("57_2_57"), {{14, "30000"}, {21, "30000"}, {29, "30000"}}, 34);
}

TEST_F(Form9, MergedMoCountsUnderItsHostOnlyInItsMonths) {
  rp::Form9Args a;
  month(2011, 1);
  onLpu(101);
  rp::Form9Result res = rp::form9Statement(a);
  ASSERT_EQ(res.tables.size(), 1u) << U(res.message);
  expectRow(res.tables[0].rows, "Амбулатория №1"_cp, {{2, "#100"}, {11, "#100"}, {19, "#100"}}, 24);

  // January 2010: 101 is read under 439 (its rows 100 and dental 50, 439's own 200 and 200).
  month(2010, 1);
  onLpu(101);
  res = rp::form9Statement(a);
  EXPECT_TRUE(res.tables.empty());
  EXPECT_NE(res.message.find("Нет данных по выбранным критериям!"_cp), std::string::npos);
  onLpu(101);
  a.scope = 1;
  keys("Enter");  // all insurers
  res = rp::form9Statement(a);
  ASSERT_EQ(res.tables.size(), 4u) << U(res.message);
  std::vector<std::string> items;
  for (const auto& t : res.tables) items.push_back(U(t.item));
  EXPECT_EQ(items, (std::vector<std::string>{"Справка об оплате мед.услуг по пол-ке(МО/догов.СМО)"_utf8,
                                             "Справка об оплате мед.услуг по пол-ке(догов.СМО/МО)"_utf8,
                                             "Справка об оплате мед.услуг по пол-ке(догов.СМО)    "_utf8,
                                             "Справка об оплате мед.услуг по пол-ке(МО)          "_utf8}));
  const rp::PrintRows& byMo = res.tables[0].rows;
  EXPECT_EQ(rowNamed(byMo, "Амбулатория №1"_cp), nullptr);
  expectRow(byMo, "Больница №4"_cp, {{2, "550"}, {11, "550"}, {19, "550"}}, 24);
  expectRow(byMo, "Поликлиника №3"_cp, {{2, "1200"}, {11, "1200"}, {19, "1200"}}, 24);
  expectRow(byMo, "г. Приморск с пригородами"_cp, {{2, "1750"}, {11, "1750"}, {19, "1750"}}, 24);
  // The contract table lists each MO under the contract; its header is the one numeric row.
  const rp::PrintRows& byContract = res.tables[1].rows;
  EXPECT_EQ(res.tables[1].firstColumn, "Наименование СМО,МО"_cp);
  expectRow(byContract, smo("57_2_57"), {{2, "#1750"}, {11, "#1750"}, {19, "#1750"}}, 24);
  expectRow(byContract, "Больница №4"_cp, {{2, "550"}, {11, "550"}, {19, "550"}}, 24);
  // The territory's block from its total row on.
  EXPECT_EQ(cell(res.tables[2].rows.front(), 1), "г. Приморск с пригородами"_cp);
  EXPECT_EQ(cell(res.tables[2].rows.front(), 2), "#1750");
  // No fund-holder rows: the MO list has no summary rows; its first row carries the sums.
  const rp::PrintRows& mos = res.tables[3].rows;
  EXPECT_EQ(res.tables[3].firstColumn, "Наименование МО"_cp);
  EXPECT_EQ(cell(mos.front(), 2), "#1750");
  EXPECT_EQ(rowNamed(mos, "МО-Фондодержатель"_cp), nullptr);
  expectRow(mos, "Поликлиника №3"_cp, {{2, "1200"}, {11, "1200"}, {19, "1200"}}, 24);
}

TEST_F(Form9, OneInsurerChosenAndTheAttachmentPeriod) {
  month(2011, 1);
  onLpu(200);
  rp::Form9Args a;
  a.scope = 1;
  // "Нет", then the row without an insurer: only the rows "-1" stay.
  keys("Right Enter \"Н\" Enter"_utf8);
  rp::Form9Result res = rp::form9Statement(a);
  ASSERT_EQ(res.tables.size(), 1u) << U(res.message);
  EXPECT_EQ(res.viewerTitle, std::string("Справка об оплате мед.услуг по СМО "_cp) + su::SEEKSMO(0));
  EXPECT_NE(res.tables[0].heading.find("(в разрезе СМО/МО)|(СМО "_cp), std::string::npos);
  const rp::PrintRows& t = res.tables[0].rows;
  expectRow(t, "-Неидентифицированные"_cp, {{2, "#11"}, {11, "#11"}, {19, "#11"}}, 24);
  expectRow(t, "Поликлиника №1"_cp, {{2, "11"}, {11, "11"}, {19, "11"}}, 24);
  EXPECT_EQ(rowNamed(t, smo("57_2_57")), nullptr);
  EXPECT_EQ(rowNamed(t, "Поликлиника №2(Северная)"_cp), nullptr);  // no row "-1" in its part
  // Esc in the picker ends the statement without a message.
  onLpu(200);
  keys("Right Enter Esc");
  res = rp::form9Statement(a);
  EXPECT_TRUE(res.tables.empty());
  EXPECT_TRUE(res.message.empty());

  // Attach modes 2 to 4 only within the attachment period.
  a.scope = 0;
  a.attachMode = 3;
  res = rp::form9Statement(a);
  EXPECT_EQ(res.message, "Сообщение| Извините, отчет по мед.услугам, оказанным|МО в качестве МО-И гражданам,прикрепл.к МО-И(не пилотам)|можно посмотреть только с декабря 2009г. по декабрь 2010г."_cp);
  EXPECT_EQ(area("VED").order(), 1);
  EXPECT_EQ(area("LPU").order(), 2);
  EXPECT_EQ(area("LPU").get("NPP").number(), 200);

  // The dispatcher runs it for mode 9: January 2011 of MO 210 has no hospital care.
  onLpu(210);
  rp::DialogValues v = rp::defaultValues(9, 2011);
  v.mode = 9;
  v.kvart = 0;
  v.nbeg = v.nend = 1;
  v.typ = 0;
  v.vid = 2;
  v.vidatt = 1;
  captureOnF12();
  keys("F12 Enter");
  rp::MAKEDOC(v);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(U(captured[0]).find("Нет данных по выбранным критериям!"_utf8), std::string::npos) << U(captured[0]);
}

TEST_F(Form9, FundHolderBlockEndsWithBothPartsTogether) {
  month(2011, 1);
  rp::Form9Run r = run(rp::kPolyclinic, 1);
  StatementParts parts(2);
  parts[0] = {srow("МО А"_cp, "", {{2, 5}}), srow("МО А"_cp, "57_2_57", {{2, 5}})};
  parts[1] = {srow("МО А"_cp, "", {{2, 3}}), srow("МО А"_cp, " 3_2_ 3", {{2, 2}}), srow("МО А"_cp, "57_2_57", {{2, 1}})};
  rp::PrintRows rows;
  rp::PWORK9_4(r, parts, rows);
  std::vector<std::string> names;
  for (const auto& x : rows) names.push_back(U(cell(x, 1)));
  EXPECT_EQ(names, (std::vector<std::string>{"", "МО А"_utf8, "", "МО-Фондодержатель"_utf8, U(smo("57_2_57")), "", "МО-Исполнитель"_utf8,
                                             U(smo(" 3_2_ 3")), U(smo("57_2_57")), "", "Итого по Мед.орг."_utf8, U(smo(" 3_2_ 3")),
                                             U(smo("57_2_57"))}));
  EXPECT_EQ(cell(rows[3], 2), "#5");   // part totals stay numbers for the totals line
  EXPECT_EQ(cell(rows[10], 2), "8");   // the combined section is written as text
  EXPECT_EQ(cell(rows[12], 2), "6");

  // The contract table of an entry with fund-holder rows lists each MO once, over both parts.
  rp::ContractList contracts(1);
  contracts[0].name = su::SEEKSMOFIN("57_2_57");
  contracts[0].code = "57_2_57";
  contracts[0].parts[0] = {srow("МО Б"_cp, "57_2_57", {{2, 5}})};
  contracts[0].parts[1] = {srow("МО Б"_cp, "57_2_57", {{2, 3}}), srow("МО А"_cp, "57_2_57", {{2, 4}})};
  rp::PrintRows c;
  rp::PWORK9_31(r, contracts, c);
  names.clear();
  for (const auto& x : c) names.push_back(U(cell(x, 1)));
  EXPECT_EQ(names, (std::vector<std::string>{U(smo("57_2_57")), "", "МО-Фондодержатель"_utf8, "МО Б"_utf8, "", "МО-Исполнитель"_utf8,
                                             "МО Б"_utf8, "МО А"_utf8, "", "Итого по Мед.орг."_utf8, "МО А"_utf8, "МО Б"_utf8, ""}));
  EXPECT_EQ(cell(c[2], 2), "#5");
  EXPECT_EQ(cell(c[5], 2), "#7");
  EXPECT_EQ(cell(c[9], 2), "12");
  EXPECT_EQ(cell(c[10], 2), "4");
  EXPECT_EQ(cell(c[11], 2), "8");

  // With a fund-holder filed the MO list keeps its summary rows, written as text.
  rp::ContractList list;
  rp::PrintRows mos, moContract, contractMo, contractRows;
  StatementParts ter(2);
  rp::PWORK9_1(r, parts, ter, std::string("Т"_cp));
  rp::PWORK9_2(r, std::string("Т"_cp), parts, list, mos);
  EXPECT_TRUE(r.masterTer);
  rp::PWORK9_3(r, ter, moContract, list, contractMo, contractRows, mos);
  ASSERT_GE(mos.size(), 3u);
  EXPECT_EQ(cell(mos[0], 2), "#8");
  EXPECT_EQ(cell(mos[1], 1), "МО-Фондодержатель"_cp);
  EXPECT_EQ(cell(mos[1], 2), "5");
  EXPECT_EQ(cell(mos[2], 2), "3");
  EXPECT_NE(rowNamed(mos, "МО А"_cp), nullptr);
}

TEST_F(Form9, LayoutsByKindAndYear) {
  struct Case {
    int kind, year;
    std::string p;
    int n, h;
    std::map<int, std::string_view> headings;  // column: heading (UTF-8)
    std::vector<int> dropped;
  } cases[] = {
      {rp::kPolyclinic, 2007, "200703", 24, 0, {{12, "(-)"_utf8}, {15, "По УЕТ"_utf8}, {21, "Окончат|расчет"_utf8}}, {9, 10}},
      {rp::kPolyclinic, 2008, "200806", 24, 0, {{12, "Допл.|за|проф-|осмот|ры"_utf8}, {17, "Не-|лицен|посещ"_utf8}}, {9, 10}},
      {rp::kPolyclinic, 2011, "201101", 24, 0, {{17, "Возме-|щено|застра|хован-|ным"_utf8}}, {10, 13, 20, 21, 22, 23, 24}},
      {rp::kHospital, 2007, "200703", 28, 14, {{14, "ВСЕГО"_utf8}, {20, "по|методике"_utf8}}, {9, 12, 16, 17, 18}},
      {rp::kHospital, 2011, "201101", 34, 13, {{14, "Всего|по р/в"_utf8}, {29, "Всего"_utf8}}, {15, 19, 20, 21, 22, 23, 28, 30, 31, 32, 33, 34}},
  };
  for (const Case& c : cases) {
    const rp::Form9Layout l = rp::form9Layout(c.kind, c.year, c.p);
    const std::string at = std::to_string(c.kind) + " " + c.p;
    ASSERT_EQ(l.n, c.n) << at;
    EXPECT_EQ(l.h, c.h) << at;
    EXPECT_EQ(l.columns[0].heading, "Наименование терр.,СМО"_cp);
    for (const auto& [k, h] : c.headings) EXPECT_EQ(U(l.columns[size_t(k - 1)].heading), h) << at << " " << k;
    std::vector<int> dropped;
    for (int k = 1; k <= l.n; ++k) {
      if (l.columns[size_t(k - 1)].dropWhenEmpty) dropped.push_back(k);
      if (k > 1) {
        EXPECT_TRUE(l.columns[size_t(k - 1)].showZeros) << at << " " << k;
      }
    }
    EXPECT_EQ(dropped, c.dropped) << at;
  }
  // Numbers are written rounded to their column's decimals.
  rp::Form9Run r = run(rp::kHospital);
  r.layout = rp::form9Layout(rp::kHospital, 2008, "200806");
  EXPECT_EQ(r.format(0.12345, 22), "0.123");
  EXPECT_EQ(r.format(29999.5, 14), "30000");
  EXPECT_EQ(r.format(12345678901234.0, 2), "12345678901234");
}

}  // namespace
}  // namespace rptest
