// tests/reports/form12_test.cpp: form 12, volumes by contract, on the report fixture's register of
// 2025. The expected volumes are worked out here from the fixture's CSV rows themselves (an
// oracle that reads the file and applies the form's placement rules), not by the code under test.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "framework/viewer.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/form12.hpp"
#include "startup/insurers.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

// The reports and the lookups give CP866 text while the expected literals are UTF-8, so report
// text passes through here before it is compared with them.
std::string U(std::string_view cp) { return plat::text::toUtf8(cp); }

// The rows of a fixture CSV (UTF-8, quoted cells), each a map from field name to text.
std::vector<std::map<std::string, std::string>> csvRows(const std::string& file) {
  std::ifstream in(std::string(RVMO_SOURCE_DIR) + "/tests/reports/fixture/DAT/" + file);
  std::vector<std::map<std::string, std::string>> out;
  std::vector<std::string> names;
  std::string line;
  // A small state machine over one line: inside quotes a comma is plain text and a doubled quote
  // stands for one, so "a,""b""" in quotes yields the single cell a,"b". Lines are read one at a
  // time, so a quoted cell cannot span two of them.
  auto split = [](const std::string& l) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < l.size(); ++i) {
      const char ch = l[i];
      if (quoted) {
        if (ch == '"' && i + 1 < l.size() && l[i + 1] == '"') cell += '"', ++i;
        else if (ch == '"') quoted = false;
        else cell += ch;
      } else if (ch == '"') quoted = true;
      else if (ch == ',') cells.push_back(cell), cell.clear();
      else cell += ch;
    }
    cells.push_back(cell);
    return cells;
  };
  while (std::getline(in, line)) {
    // With CRLF line ends the carriage return would otherwise stay glued to the last cell, and to
    // the last field name in the header line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto cells = split(line);
    if (names.empty()) {
      // A header cell holds the field name up to a colon; what follows it is cut off. A cell
      // without a colon is taken whole, since find then gives npos.
      for (const auto& c : cells) names.push_back(c.substr(0, c.find(':')));
      continue;
    }
    std::map<std::string, std::string> r;
    // A row shorter than the header simply lacks its last fields: numOf reads those as 0, while
    // at() throws for them.
    for (size_t i = 0; i < names.size() && i < cells.size(); ++i) r[names[i]] = cells[i];
    out.push_back(std::move(r));
  }
  return out;
}
// An absent or empty cell counts as 0; text that does not start with a number makes stod throw and
// fails the test.
double numOf(const std::map<std::string, std::string>& r, const std::string& f) {
  auto it = r.find(f);
  return it == r.end() || it->second.empty() ? 0.0 : std::stod(it->second);
}
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The oracle: per FinancingCode ("" for the MO) the four (kind 1) or two (kind 2) volumes of an MO
// in months from..to of the fixture's 2025 register.
std::map<std::string, std::vector<double>> oracle(int mo, int kind, int from, int to) {
  std::map<std::string, std::vector<double>> v;
  const size_t n = kind == 1 ? 4 : 2;
  for (const auto& r : csvRows("ved2025.csv")) {
    if (numOf(r, "NPPLPU") != mo) continue;
    const int m = int(numOf(r, "MONTH")), place = int(numOf(r, "PLACE"));
    if (m < from || m > to) continue;
    const std::string p = trim(r.at("PURPOSE"));
    // One register row carries two sets of fields, VISIT1, SUMMA1, SMOFIN1 and the same names
    // without the digit. Each set is placed and credited to its own contract, so one row can add
    // to two contracts.
    for (const std::string s : {"1", ""}) {
      const double count = numOf(r, "VISIT" + s);
      int cell = -1;
      if (kind == 1) {
        // For kind 1 the sum decides whether a set counts: visits with a zero SUMMA add nothing.
        if (numOf(r, "SUMMA" + s) == 0) continue;
        if ((place == 1 || place == 2) && (p == "Л"_utf8 || p == "П"_utf8)) cell = 0;
        if (place == 6 && p == "Д"_utf8) cell = 1;
        if (place == 6 && p == "Н"_utf8) cell = 2;
        if (place == 7 && p == "У"_utf8) cell = 3;
      } else {
        // For kind 2 a set is dropped only when both VISIT and BED_STAT are zero. With BED_STAT
        // alone it adds 0, yet still creates the contract's entry, which the hospital test then
        // expects as a row.
        if (count == 0 && numOf(r, "BED_STAT" + s) == 0) continue;
        // Places 5, 9 and 15 serve both columns and the purpose picks one; place 14 counts in the
        // second column only.
        if ((place == 5 || place == 9 || place == 15) && p == "К"_utf8) cell = 0;
        if ((place == 5 || place == 9 || place == 14 || place == 15) && p == "Д"_utf8) cell = 1;
      }
      if (cell < 0) continue;
      const std::string code = r.at("SMOFIN" + s);
      // Each volume goes in twice, to the MO total under the empty key and to its contract: 10
      // visits of "57_2_57" raise both entries by 10. The total is thus the base for the
      // contracts' shares. The code is not trimmed, so blanks inside it are part of the key.
      for (const std::string& k : {std::string(), code}) {
        auto& e = v[k];
        e.resize(n, 0.0);
        e[size_t(cell)] += count;
      }
    }
  }
  return v;
}

// The share is rounded to tenths before printing, halves away from zero: 1 of 16 is 62.5 tenths,
// becomes 63 and prints 6.3, where printing 6.25 directly could give 6.2. Only a zero part or
// whole gives a blank; a tiny share such as 1 of 3000 prints 0.0.
std::string pct(double part, double whole) {
  if (whole == 0 || part == 0) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", std::round(part * 1000 / whole) / 10);
  return buf;
}
std::string vol(double v) { return v == 0 ? "" : std::to_string(long(v)); }

// Two ways into the form are tested: tables() calls form12Tables directly, for comparing cells
// with the oracle, while the last two tests go through MAKEDOC to see the message and the menu.
class Form12 : public ReportInstall {
 protected:
  std::vector<rp::SvodTable> tables(int lpu, int scope, int kind, int from, int to, std::string& title) {
    year("2025");
    onLpu(lpu);
    rp::DialogValues v = rp::defaultValues(12, 2025);
    v.kvart = 0;
    v.nbeg = from;
    v.nend = to;
    v.typ = scope;
    // The settings are shared by the whole binary, so they start afresh here before deriveSettings
    // fills them from the dialog values.
    rp::settings() = rp::ReportSettings{};
    rp::deriveSettings(v);
    return rp::form12Tables(0, scope, kind, title);
  }
  // The body rows of a table, cells trimmed (UTF-8), without the bars; a name the generator
  // wrapped (a hyphen, then a line with nothing but the rest of the name) is joined again.
  static std::vector<std::vector<std::string>> cells(const rp::SvodTable& t) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& l : fw::reportBodyLines(t.report, "|")) {
      std::vector<std::string> row;
      const std::vector<std::string> parts = plat::tokens(l, "|");
      for (const auto& p : parts) row.push_back(U(plat::alltrim(p)));
      // A line continues the name above only if that name ends in a hyphen and all cells but the
      // first are empty. The closing empty row has no name either, so it stays a row of its own.
      bool rest = !out.empty() && !out.back()[0].empty() && out.back()[0].back() == '-' && !row[0].empty();
      for (size_t i = 1; i < row.size(); ++i) rest = rest && row[i].empty();
      if (rest) {
        out.back()[0].pop_back();
        out.back()[0] += row[0];
      } else {
        out.push_back(row);
      }
    }
    return out;
  }
  static std::vector<std::string> rawCells(const std::string& line) { return plat::tokens(line, "|"); }
  // The heading lines are joined by line breaks, not unwrapped, so a word split in a column
  // heading is searched for with its hyphen.
  static std::string heading(const rp::SvodTable& t) {
    std::string all;
    for (const std::string& l : t.report.heading) all += fw::replaceBoxCodes(l, true) + "\n";
    return U(all);
  }
};

TEST_F(Form12, PolyclinicVolumesAndSharesOfOneMo) {
  std::string title;
  const auto t = tables(1, 0, 1, 1, 3, title);
  ASSERT_EQ(t.size(), 2u);
  const auto want = oracle(1, 1, 1, 3);
  const std::vector<double>& mo = want.at("");
  // The home-hospital column has no volume: it and its percentage column are dropped.
  ASSERT_EQ(mo[2], 0);
  // Indexes into the oracle's four volumes. Each kept one prints as a volume and a percentage, so
  // a row has 1 + 2 * 3 = 7 cells.
  const std::vector<int> kept = {0, 1, 3};
  const auto rows = cells(t[0]);
  // The MO row, then the contracts by name with "-1" last, then an empty row.
  const std::vector<std::string> order = {"57_2_57", " 3_2_ 3", "-1"};
  ASSERT_EQ(rows.size(), 1 + order.size() + 1);
  std::vector<std::string> first = {"Поликлиника №1"_utf8};
  for (int k : kept) first.push_back(vol(mo[size_t(k)])), first.push_back(mo[size_t(k)] ? "100.0" : "");
  EXPECT_EQ(rows[0], first);
  for (size_t i = 0; i < order.size(); ++i) {
    const auto& c = want.at(order[i]);
    std::vector<std::string> row = {U(" - " + su::SEEKSMOFIN(order[i]))};
    row[0] = trim(row[0]);
    for (int k : kept) row.push_back(vol(c[size_t(k)])), row.push_back(pct(c[size_t(k)], mo[size_t(k)]));
    EXPECT_EQ(rows[1 + i], row) << order[i];
  }
  EXPECT_EQ(rows.back(), std::vector<std::string>(1 + 2 * kept.size(), ""));
  const std::string h = heading(t[0]);
  for (const char* s : {"Объемы по поликлинике"_utf8, "; в разрезе МО, догов.СМО )"_utf8, "Поликлиника"_utf8, "Дневной ста-"_utf8,
                        "Стоматология"_utf8, "Наименование МО, догов.СМО"_utf8, "Посещения"_utf8})
    EXPECT_NE(h.find(s), std::string::npos) << s << "\n" << h;
  EXPECT_EQ(h.find("Стационар на дому"_utf8), std::string::npos) << h;
  EXPECT_EQ(U(t[0].item), "Объемы в разрезе МО, догов.СМО"_utf8);
  EXPECT_EQ(U(t[1].item), "Объемы в разрезе догов.СМО, МО"_utf8);

  // Table 2: per contract its MO's shares, each padded to 7 on the left.
  const auto lines = fw::reportBodyLines(t[1].report, "|");
  // Without this flag the test would pass unnoticed when the contract's row is not there at all.
  bool found = false;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (U(plat::alltrim(rawCells(lines[i])[0])) != trim(U(" - " + su::SEEKSMOFIN("-1")))) continue;
    // Raw cells are needed because cells() trims the padding checked below: 12.5 must stand as
    // three blanks, the number and two blanks, 9 characters in all.
    const auto next = rawCells(lines[i + 1]);
    ASSERT_EQ(next.size(), 1 + kept.size());
    EXPECT_EQ(U(plat::alltrim(next[0])), "Поликлиника №1"_utf8);
    const auto& c = want.at("-1");
    EXPECT_EQ(plat::alltrim(next[1]), pct(c[0], mo[0]));
    EXPECT_EQ(next[1].size(), 9u);
    EXPECT_EQ(plat::rtrim(next[1]), plat::padl(pct(c[0], mo[0]), 7)) << next[1];
    found = true;
  }
  EXPECT_TRUE(found);
}

TEST_F(Form12, HospitalVolumesOfTheTerritory) {
  std::string title;
  const auto t = tables(2, 1, 2, 1, 3, title);  // every MO of territory 10
  ASSERT_EQ(t.size(), 2u);
  const auto rows = cells(t[0]);
  // Only MO 2 of territory 10 has hospital rows.
  const auto want = oracle(2, 2, 1, 3);
  const auto& mo = want.at("");
  ASSERT_EQ(rows[0][0], "Больница №2"_utf8);
  EXPECT_EQ(rows[0][1], vol(mo[0]));
  EXPECT_EQ(rows[0][3], vol(mo[1]));
  size_t contracts = 0;
  for (const auto& [code, v] : want)
    if (!code.empty()) {
      ++contracts;
      bool seen = false;
      // Rows are matched by contract name wherever they stand, so the order is not checked here.
      for (const auto& r : rows)
        if (r[0] == trim(U(" - " + su::SEEKSMOFIN(code)))) {
          seen = true;
          EXPECT_EQ(r[1], vol(v[0])) << code;
          EXPECT_EQ(r[2], pct(v[0], mo[0])) << code;
          EXPECT_EQ(r[3], vol(v[1])) << code;
          EXPECT_EQ(r[4], pct(v[1], mo[1])) << code;
        }
      EXPECT_TRUE(seen) << code;
    }
  // The MO row, one row for each contract and the closing empty row; a row of another MO or an
  // unexpected contract would break the count.
  EXPECT_EQ(rows.size(), 1 + contracts + 1);
}

TEST_F(Form12, NoRowsGiveTheMessageOfTheKind) {
  struct Case {
    int kind, from, to;
    const char* word;
  } cases[] = {{3, 1, 12, "Параклиника"_utf8}, {1, 12, 12, "Поликлиника"_utf8}, {2, 11, 12, "Стационар"_utf8}};
  for (const Case& c : cases) {
    year("2025");
    onLpu(1);
    rp::DialogValues v = rp::defaultValues(12, 2025);
    v.kvart = 0;
    v.nbeg = c.from;
    v.nend = c.to;
    v.typ = 0;
    v.vid = c.kind;
    captured.clear();
    captureOnF12();
    // The keys are queued before MAKEDOC, which consumes them while it runs: F12 captures the
    // message, Enter closes it.
    keys("F12 Enter");
    rp::MAKEDOC(v);
    ASSERT_EQ(captured.size(), 1u) << c.kind;
    EXPECT_NE(U(captured[0]).find(std::string(c.word) + " : нет данных по выбранным критериям"_utf8),
              std::string::npos)
        << U(captured[0]);
    EXPECT_TRUE(rp::lastOfferedItems().empty());
  }
}

TEST_F(Form12, DriverOffersBothTablesInAMenu) {
  year("2025");
  onLpu(1);
  rp::DialogValues v = rp::defaultValues(12, 2025);
  v.kvart = 1;
  v.typ = 0;
  v.vid = 1;
  captured.clear();
  captureOnF12();
  // F12 captures the menu and Esc leaves it without choosing a table.
  keys("F12 Esc");
  rp::MAKEDOC(v);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(U(captured[0]).find("Объемы в разрезе МО, догов.СМО"_utf8), std::string::npos);
  EXPECT_NE(U(captured[0]).find("Объемы в разрезе догов.СМО, МО"_utf8), std::string::npos);
  ASSERT_EQ(rp::lastOfferedItems().size(), 2u);
  // The files are gone after the menu.
  EXPECT_FALSE(std::filesystem::exists(tmpFile("SVOD1.TXT")));
}

}  // namespace
}  // namespace rptest
