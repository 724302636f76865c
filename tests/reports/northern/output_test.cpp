// tests/reports/northern/output_test.cpp: the consolidated statement's printed tables on the
// northern territory: one MO's polyclinic, all-care and hospital statements and the four tables of
// the territory and of all territories, written in batch mode as the viewer writes them and
// compared with golden files checked against the register rows by hand; one insurer's contract
// tables; the statement of all care through the MO browse to the viewer, its saved copy, its
// printed bytes and the body work table as python3-dbfread reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/msgbox.hpp"
#include "platform/core/config.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/stmtoutput.hpp"
#include "startup/lpubrowse.hpp"
#include "tests/reports/northern/fixture.hpp"

namespace rptest {
namespace {

namespace fsys = std::filesystem;
using namespace plat::text::literals;

std::string U(std::string_view cp) { return plat::text::toUtf8(cp); }

class StatementTablesOnFile : public NorthernInstall {
 protected:
  void SetUp() override {
    NorthernInstall::SetUp();
    if (HasFatalFailure()) return;
    rp::statementOutputSeam().beforeCleanUp = [this](const std::vector<std::string>& files,
                                                     const std::vector<fw::ReportRecord>& reports) {
      kept.clear();
      for (const std::string& f : files) kept.push_back(readBytes(tmpFile(f.substr(f.rfind('\\') + 1))));
      bodies.clear();
      for (const fw::ReportRecord& r : reports) bodies.push_back(r.body.table);
      if (onKeep) onKeep();
    };
  }
  void TearDown() override {
    rp::statementOutputSeam().beforeCleanUp = {};
    fw::setBatchMode(false);
    NorthernInstall::TearDown();
  }
  bool mapsIn() const {
    const rp::StatementHooks& h = rp::statementHooks();
    return h.PFILLMASPOL && h.PFILLMASSTAC && h.PFILLMASALL;
  }
  // Statement kind `kind` of January on the current MO, in batch mode.
  void run(int kind, int scope, int mo = 200) {
    onLpu(mo);
    rp::DialogValues v = rp::defaultValues(10, 2025);
    v.typ = scope;
    v.kvart = 0;
    v.nbeg = 1;
    v.nend = 1;
    v.vid = kind;
    v.vidrazr = 0;  // all MOs, as the dialog of the statement sets it
    fw::setBatchMode(true);
    rp::MAKEDOC(v);
    fw::setBatchMode(false);
  }
  // The report files of the temporary directory.
  void noReportFiles() {
    for (const auto& e : fsys::directory_iterator(root / "drive_c" / "TMP"))
      EXPECT_NE(plat::text::upper(e.path().filename().string()).rfind("SVOD", 0), 0u) << e.path();
  }
  std::vector<std::string> kept, bodies;
  std::function<void()> onKeep;
};

#define NEEDS_MAPS() \
  if (!mapsIn()) GTEST_SKIP() << "the consolidated maps are not registered"

// The cells of the first body line of a report file whose name cell begins with `name` (UTF-8),
// trimmed, empty cells left out.
std::string withoutCr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}
std::vector<std::string> cellsOf(const std::string& file, const std::string& name) {
  const std::string text = withoutCr(U(file));
  const size_t at = text.find("\n|" + name);
  if (at == std::string::npos) return {};
  const std::string line = text.substr(at + 2, text.find('\n', at + 2) - at - 2);
  std::vector<std::string> out;
  for (const std::string& c : plat::tokens(line, "|")) {
    const std::string t = plat::alltrim(c);
    if (!t.empty()) out.push_back(t);
  }
  return out;
}
using Cells = std::vector<std::string>;

// One MO's statements of the polyclinic (columns 4, 5, 7, 10, 15-18, 23, 28, 38), of all care
// (2, 3, 14, 20, 24, 25, 30) and of the hospital (5, 7, 9, 10, 13, 14, 17, 28).
TEST_F(StatementTablesOnFile, OneMoOfEachKind) {
  NEEDS_MAPS();
  const std::string subtotal = "Итого по договорам"_utf8;
  const struct {
    int kind, mo;
    const char* golden;
    std::vector<std::pair<std::string, Cells>> lines;
  } cases[] = {
      {1, 200, "svod10_k1_mo200.txt",
       {{"Поликлиника №1"_utf8,
         {"Поликлиника №1"_utf8, "16", "2", "12.50", "3", "1350.00", "1350.00", "6000.00", "500.00", "2400.00",
          "10250.00", "10250.00"}},
        {"-ЯСЕНЬ-МЕД"_utf8, {"-ЯСЕНЬ-МЕД"_utf8, "5", "250.00", "250.00", "250.00", "250.00"}},
        {"-БЕТА"_utf8,
         {"-БЕТА"_utf8, "10", "2", "12.50", "3", "1000.00", "1000.00", "6000.00", "500.00", "2400.00", "9900.00",
          "9900.00"}},
        {"       " + subtotal,
         {subtotal, "15", "2", "12.50", "3", "1250.00", "1250.00", "6000.00", "500.00", "2400.00", "10150.00",
          "10150.00"}},
        {"-Неидентифицированные"_utf8, {"-Неидентифицированные"_utf8, "1", "100.00", "100.00", "100.00", "100.00"}}}},
      {14, 200, "svod10_k14_mo200.txt",
       {{"Поликлиника №1"_utf8,
         {"Поликлиника №1"_utf8, "1350.00", "500.00", "6000.00", "2400.00", "10250.00", "150.00", "10100.00"}},
        {"-БЕТА"_utf8, {"-БЕТА"_utf8, "1000.00", "500.00", "6000.00", "2400.00", "9900.00", "150.00", "9750.00"}}}},
      {2, 400, "svod10_k2_mo400.txt",
       {{"Больница №2"_utf8,
         {"Больница №2"_utf8, "3", "3", "8", "50000.00", "9000.00", "12000.00", "71000.00", "71000.00"}},
        {"-БЕТА"_utf8, {"-БЕТА"_utf8, "3", "3", "8", "50000.00", "9000.00", "12000.00", "71000.00", "71000.00"}}}}};
  for (const auto& c : cases) {
    kept.clear();
    run(c.kind, 0, c.mo);
    ASSERT_EQ(kept.size(), 1u) << c.golden;
    for (const auto& [name, want] : c.lines) EXPECT_EQ(cellsOf(kept[0], name), want) << c.golden << " " << name;
    expectGolden(c.golden, kept[0]);
    EXPECT_EQ(rp::statementOutputSeam().titles.size(), 1u);
  }
  noReportFiles();
}

TEST_F(StatementTablesOnFile, TerritoryAndAllTerritoriesGiveFourTables) {
  NEEDS_MAPS();
  const std::string prefix = "Сводная справка об оплате мед.услуг по пол-ке"_utf8;
  for (int scope : {1, 2}) {
    kept.clear();
    run(1, scope);
    ASSERT_EQ(kept.size(), 4u) << scope;
    for (size_t k = 0; k < 4; ++k)
      expectGolden("svod10_k1_scope" + std::to_string(scope) + "_" + std::to_string(k + 1) + ".txt", kept[k]);
    const Cells total{"ИТОГО :"_utf8, "22", "2", "12.50", "3", "2050.00", "2050.00", "6000.00", "500.00", "2400.00",
                      "10950.00", "10950.00"};
    for (size_t k = 0; k < 4; ++k) {
      const std::string text = withoutCr(U(kept[k]));
      const size_t at = text.find("ИТОГО :"_utf8);
      ASSERT_NE(at, std::string::npos) << k;
      EXPECT_EQ(plat::tokens(text.substr(at, text.find('\n', at) - at), " "),
                (Cells{"ИТОГО"_utf8, ":", "22", "2", "12.50", "3", "2050.00", "2050.00", "6000.00", "500.00", "2400.00",
                       "10950.00", "10950.00"}))
          << scope << " " << k;
    }
    EXPECT_EQ(U(kept[3]).find("Больница"_utf8), std::string::npos);
    EXPECT_EQ(U(kept[0]).find(" МО-Фондодержатель"_utf8), std::string::npos);
    if (scope == 2) {
      const Cells region = cellsOf(kept[3], "Зарецинская область"_utf8);
      ASSERT_FALSE(region.empty());
      EXPECT_EQ(Cells(region.begin() + 1, region.end()), Cells(total.begin() + 1, total.end()));
    }
    const std::vector<std::string>& items = rp::statementOutputSeam().items;
    ASSERT_EQ(items.size(), 4u);
    const char* tails1[] = {"(МО/догов.СМО)"_utf8, "(догов.СМО/МО)"_utf8, "(догов.СМО)    "_utf8, "(МО)          "_utf8};
    const char* tails2[] = {"(тер/догов.СМО)"_utf8, "(догов.СМО/тер)"_utf8, "(догов.СМО)    "_utf8, "(тер)          "_utf8};
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(U(items[k]), prefix + (scope == 1 ? tails1 : tails2)[k]) << k;
  }
  noReportFiles();
}


// python3-dbfread on the body work table: each record's COL fields, between bars.
std::string dbfBody(const std::string& path) {
  return commandOutput("/usr/bin/python3 -c \"import dbfread,sys\nt=dbfread.DBF(sys.argv[1],encoding='cp866')\n"
                       "for r in t:\n print('|'+'|'.join(r[f.name].ljust(f.length) for f in t.fields)+'|')\" '" +
                       path + "' 2>&1");
}

// The body lines of a report file in the fast scheme: the lines between the column numbers' rule
// and the bottom rule, as UTF-8, each ending in a newline.
std::string bodyLines(const std::string& file) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find("\r\n", at);
    if (end == std::string::npos) end = file.size();
    lines.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  size_t numbers = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("|            1            |", 0) == 0) numbers = i;
  std::string out;
  for (size_t i = numbers + 2; i < lines.size() && lines[i].rfind("|", 0) == 0; ++i) out += U(lines[i]) + "\n";
  return out;
}

// One insurer over the territory: "Нет" to all insurers, БЕТА in the picker; the contract menu
// holds every contract of БЕТА; the first item lists them all, a contract item that one alone.
TEST_F(StatementTablesOnFile, OneInsurerAndItsContracts) {
  NEEDS_MAPS();
  captureOnF12();
  struct {
    const char* menuKeys;
    const char* title;
    std::vector<const char*> present, absent;
    const char* visits;  // the first number of the totals line
  } cases[] = {{"Enter", "(по СМО БЕТА)"_utf8, {"1300.00", "10200.00", "-БЕТА (раб,СМП всех СМО)"_utf8}, {"АСТРА"_utf8, "ЯСЕНЬ"_utf8}, "12"},
               {"Down Down Enter", "(по договору БЕТА)"_utf8, {"9900.00"}, {"-БЕТА (раб,СМП всех СМО)"_utf8, "АСТРА"_utf8}, "10"}};
  for (const auto& c : cases) {
    captured.clear();
    kept.clear();
    onLpu(200);
    rp::DialogValues v = rp::defaultValues(10, 2025);
    v.typ = 1;
    v.nbeg = v.nend = 1;
    v.vid = 1;
    v.vidrazr = 0;
    keys(std::string("Enter Right Enter F12 Down Enter F12 ") + c.menuKeys + " F12 Esc");
    rp::MAKEDOC(v);
    EXPECT_TRUE(con.scriptEmpty());
    const std::vector<std::string>& items = rp::statementOutputSeam().items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(U(items[0]), "Все договора СМО БЕТА"_utf8);
    EXPECT_EQ(U(items[1]), "БЕТА (раб,СМП всех СМО)"_utf8);
    EXPECT_EQ(U(items[2]), "БЕТА"_utf8);
    ASSERT_EQ(kept.size(), 1u);
    const std::string text = U(kept[0]);
    EXPECT_NE(text.find("(в разрезе СМО/МО)"_utf8), std::string::npos) << text;
    EXPECT_NE(text.find(c.title), std::string::npos) << text;
    for (const char* p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
    for (const char* a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
    const size_t total = text.find("ИТОГО :"_utf8);
    ASSERT_NE(total, std::string::npos);
    EXPECT_EQ(plat::tokens(text.substr(total + std::string("ИТОГО :"_utf8).size(), 20), " ").front(),
              c.visits);
  }
}

// F6 of the MO browse on Поликлиника №1, item 3, the kind "вся МП", January, "~Создание", Enter at
// each question: the viewer; F5 saves the file as "k14", F9 prints it to lpt1 mapped to a file; no
// report file or work table is left.
TEST_F(StatementTablesOnFile, AllCareThroughTheBrowseToTheViewer) {
  NEEDS_MAPS();
  const std::string lpt = (root / "lpt1.bin").string();
  plat::config::setValue("printers", "lpt1", "file:" + lpt);
  captureOnF12();
  keys("Down F6 Enter Down 1 Enter 1 Enter Down Space Space Space Space Space PgDn Enter Enter F12 F5 Ctrl+Y \"k14\" Enter "
       "Enter F9 F10 Esc Esc");
  su::moBrowse(20, std::string("Северная"_cp));
  EXPECT_TRUE(con.scriptEmpty());
  ASSERT_GE(captured.size(), 1u);
  EXPECT_NE(U(captured.back()).find("Сводная справка об оплате мед.услуг вся МП (c 2015г)"_utf8), std::string::npos)
      << U(captured.back());
  auto& o = area("OPR");
  const std::string on = plat::rtrim(o.get("FILE_ON").text()), off = plat::rtrim(o.get("FILE_OFF").text());
  const std::string golden = readBytes(std::string(RVMO_SOURCE_DIR) + "/tests/reports/golden/svod10_k14_mo200.txt");
  const std::string saved = readBytes(hostFile("DOC/k14.lex"));
  EXPECT_TRUE(saved == on + golden + off) << U(saved);
  EXPECT_EQ(readBytes(lpt), saved);
  noReportFiles();
  for (const auto& e : fsys::directory_iterator(root / "drive_c" / "TMP" / "TABL3")) ADD_FAILURE() << e.path();
}

// The polyclinic statement of the territory from the browse: the menu of the four tables.
TEST_F(StatementTablesOnFile, TerritoryThroughTheBrowseOffersFourTables) {
  NEEDS_MAPS();
  captureOnF12();
  keys("Down F6 Enter Down 1 Enter 1 Enter Space PgDn Enter Enter Enter F12 Esc Esc");
  su::moBrowse(20, std::string("Северная"_cp));
  EXPECT_TRUE(con.scriptEmpty());
  ASSERT_GE(captured.size(), 1u);
  for (const char* tail : {"(МО/догов.СМО)"_utf8, "(догов.СМО/МО)"_utf8, "(догов.СМО)"_utf8, "(МО)"_utf8})
    EXPECT_NE(U(captured.back()).find("Сводная справка об оплате мед.услуг по пол-ке"_utf8 + std::string(tail)),
              std::string::npos)
        << tail << "\n" << U(captured.back());
  noReportFiles();
  for (const auto& e : fsys::directory_iterator(root / "drive_c" / "TMP" / "TABL3")) ADD_FAILURE() << e.path();
}

// The body work table of the MO's polyclinic statement, read by python3-dbfread before the
// clean-up, holds the body lines of the file.
TEST_F(StatementTablesOnFile, BodyWorkTableHoldsTheBodyLines) {
  NEEDS_MAPS();
  if (!haveDbfread()) GTEST_SKIP() << "/usr/bin/python3 has no dbfread";
  std::string read;
  onKeep = [&] {
    ASSERT_EQ(bodies.size(), 1u);
    const std::string& t = bodies[0];
    read = dbfBody(tmpFile("TABL3/" + t.substr(t.rfind('\\') + 1)));
  };
  run(1, 0);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_FALSE(read.empty());
  EXPECT_EQ(read, bodyLines(kept[0]));
}

}  // namespace
}  // namespace rptest
