// tests/reports/form6groups_test.cpp: the groupings of form 6 beyond the plain ones: paraclinic care
// by the patients' territories (the ".ILL" tables, and the care of a top territory's own
// settlements by the MOs that gave it), the printer of an MO's rows by contract, role or
// patients' territory, the identified rows of the working years 2009 to 2011 and their tables,
// and the clock of the window "Формирование отчета".
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "framework/viewer.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/form6.hpp"
#include "reports/form6_measures.hpp"
#include "reports/svodout.hpp"
#include "tests/reports/form4/fixture.hpp"

namespace rptest {
namespace {

// Printed texts and screen captures are compared as UTF-8, while the rows hold the code page of
// the tables, so each test converts what it reads with U and what it feeds in with C.
std::string U(std::string_view cp) { return plat::text::toUtf8(cp); }
std::string C(const char* utf8) { return plat::text::fromUtf8(utf8); }

// A printed row as "name|cell 2", a converted cell in quotes; an empty-text row as "|".
std::vector<std::string> shown(const rp::PrintedRows& rows) {
  // The quotes make the cell type part of the expected text: the header of an MO prints its sum as
  // text ("МО АЛЬФА|'7'"), its sub-rows keep a number ("-СК ОМЕГА|6"). Cells after the second are
  // not looked at.
  std::vector<std::string> out;
  for (const fw::ReportRow& r : rows) {
    std::string s = r.empty() ? std::string() : U(r[0].text());
    s += "|";
    // A row with a single cell, or with an empty text in the second, gives nothing after the bar.
    // The separator rows ("|") and a contract line that only names itself both depend on this.
    if (r.size() > 1) {
      if (r[1].isNumber()) s += plat::alltrim(plat::formatNumber(r[1].number(), 12, 0));
      else if (!r[1].text().empty()) s += "'" + U(r[1].text()) + "'";
    }
    out.push_back(s);
  }
  return out;
}

// A layout of a name column and two value columns (count and sum).
rp::Form6Layout smallLayout(int columns = 3) {
  // n is the number of the last cell, not a count of value cells: cells 2 and 3 are filled by
  // made() and go to the second and third columns. It stays 3 whatever the argument is, so other
  // column counts would need n changed too.
  rp::Form6Layout L;
  L.n = 3;
  for (int i = 0; i < columns; ++i) {
    fw::ReportColumn c;
    c.width = i == 0 ? 30 : 10;
    c.total = i > 0;
    L.columns.push_back(c);
  }
  return L;
}

// Builds an input row for the printers without any table. Cells 2 and 3 carry the count and the
// sum; fields not set here (norm, treated, insurer) keep the defaults of the type and are filled
// by the tests that need them.
rp::Form6Row made(int mo, const char* name, const char* role, const char* financing, const char* contract,
                  int territory, const char* territoryName, double count, double sum) {
  rp::Form6Row r;
  r.cells.assign(4, 0.0);
  r.code = mo;
  r.name = C(name);
  r.role = role;
  // The role is wrapped in a std::string because comparing the bare pointer with a literal would
  // compare addresses, not text.
  r.roleText = C(std::string(role) == "1" ? "МО-Фондодержатель"_utf8 : "МО-Исполнитель"_utf8);
  r.financing = financing;
  r.contractName = C(contract);
  r.patientTerritoryCode = territory;
  r.patientTerritory = C(territoryName);
  r[2] = count;
  r[3] = sum;
  return r;
}

TEST(Form6Printers, RowsOfEachMoByContractRoleOrPatientsTerritory) {
  // The rows of an MO stand together, but its groups do not: the "-1" row separates the two rows
  // of СК ОМЕГА. By contract the printer therefore has to gather 4 + 2 = 6 across it and leave 1
  // for the other; by role the same rows give 4 and 1 + 2 = 3, by territory 4 + 2 = 6 and 1. The
  // header is 7 each time.
  const std::vector<rp::Form6Row> rows = {
      made(101, "МО АЛЬФА"_utf8, "1", "57_2_57", "СК ОМЕГА"_utf8, 10, "ТЕР А"_utf8, 4, 100),
      made(101, "МО АЛЬФА"_utf8, "2", "-1", "Неидентифицированные"_utf8, 11, "ТЕР Б"_utf8, 1, 10),
      made(101, "МО АЛЬФА"_utf8, "2", "57_2_57", "СК ОМЕГА"_utf8, 10, "ТЕР А"_utf8, 2, 20),
      made(102, "МО БЕТА"_utf8, "2", "57_2_57", "СК ОМЕГА"_utf8, 11, "ТЕР Б"_utf8, 3, 30),
  };
  // Both flags false means grouping by contract. The groups are expected in the order of their
  // first row, and an empty row stands between two MOs but not after the last.
  struct Case {
    const char* what;
    bool byRole, byTerritory;
    std::vector<std::string> want;
  } cases[] = {
      {"by contract", false, false,
       {"МО АЛЬФА|'7'"_utf8, "-СК ОМЕГА|6"_utf8, "-Неидентифицированные|1"_utf8, "|", "МО БЕТА|'3'"_utf8, "-СК ОМЕГА|3"_utf8}},
      {"by role", true, false,
       {"МО АЛЬФА|'7'"_utf8, "-МО-Фондодержатель|4"_utf8, "-МО-Исполнитель|3"_utf8, "|", "МО БЕТА|'3'"_utf8, "-МО-Исполнитель|3"_utf8}},
      {"by patients' territory", false, true,
       {"МО АЛЬФА|'7'"_utf8, "-ТЕР А|6"_utf8, "-ТЕР Б|1"_utf8, "|", "МО БЕТА|'3'"_utf8, "-ТЕР Б|3"_utf8}},
  };
  const rp::Form6Layout L = smallLayout();
  for (const Case& c : cases)
    EXPECT_EQ(shown(rp::FILLPRN632(2, rows, L, c.byRole, c.byTerritory)), c.want) << c.what;
}

TEST(Form6Printers, NormOfAFundHolderIsShownNotSummed) {
  // Kind 1: two per-capita rows of one norm; the norm column shows 100, not 200.
  std::vector<rp::Form6Row> rows = {made(102, "МО БЕТА"_utf8, "1", "57_2_57", "СК ОМЕГА"_utf8, 10, "ТЕР А"_utf8, 1000, 100000),
                                    made(102, "МО БЕТА"_utf8, "1", " 3_2_ 3", "СК ГАММА"_utf8, 10, "ТЕР А"_utf8, 500, 50000)};
  // The norm is set on both rows, and their sums agree with it: 100000 / 1000 and 50000 / 500 are
  // both 100. Adding the norms up would give 200 in the header.
  for (rp::Form6Row& r : rows) r.norm = 100;
  const rp::PrintedRows printed = rp::FILLPRN632(1, rows, smallLayout());
  // One header and two contract rows. The size is asserted before the rows are indexed below.
  ASSERT_EQ(printed.size(), 3u);
  for (const fw::ReportRow& r : printed) {
    ASSERT_GE(r.size(), 3u);
    // The header's cells may already be converted to text while those of the sub-rows are numbers,
    // so the norm is read either way.
    const double norm = r[2].isNumber() ? r[2].number() : plat::parseNumber(r[2].text());
    EXPECT_DOUBLE_EQ(norm, 100.0) << U(r[0].text());
  }
  // The first contract row keeps its own count, which shows that only the norm is exempt from
  // summing and that the contracts were not merged.
  EXPECT_DOUBLE_EQ(printed[1][1].number(), 1000.0);
}

// A row of care by month of treatment: treated is a date written as year, month and day
// ("20100101" prints as January 2010). The sum is ten times the count, and there is no patients'
// territory.
rp::Form6Row identified(const char* financing, const char* contract, const char* treated, double count) {
  rp::Form6Row r = made(101, "МО АЛЬФА"_utf8, "2", financing, contract, 0, "", count, count * 10);
  r.treated = treated;
  return r;
}

TEST(Form6Printers, IdentifiedRowsByMonthAndByContract) {
  const rp::Form6Layout L = smallLayout();
  // By month (sorted by date): the contracts of a month together.
  const std::vector<rp::Form6Row> byDate = {identified("57_2_57", "СК ОМЕГА"_utf8, "20100101", 2),
                                            identified("-1", "Неидентифицированные"_utf8, "20100101", 1),
                                            identified("57_2_57", "СК ОМЕГА"_utf8, "20100201", 3)};
  // January joins two contracts, 2 + 1 = 3; February has the single row of 3. No header row and no
  // empty row is printed in this grouping.
  EXPECT_EQ(shown(rp::FILLID622(2, byDate, L)),
            (std::vector<std::string>{"-Январь, 2010г|3"_utf8, "-Февраль, 2010г|3"_utf8}));
  // By contract (the "-1" class first): a contract of one month only names itself.
  const std::vector<rp::Form6Row> byContract = {identified("-1", "Неидентифицированные"_utf8, "20100101", 1),
                                                identified("57_2_57", "СК ОМЕГА"_utf8, "20100101", 2),
                                                identified("57_2_57", "СК ОМЕГА"_utf8, "20100201", 3)};
  // A contract with several months carries their sum as text, 2 + 3 = 5, and then its months; the
  // "-1" contract has one month, so its own cell stays empty and the 1 appears only in the month
  // row.
  EXPECT_EQ(shown(rp::FILLID614(2, byContract, L)),
            (std::vector<std::string>{"-Неидентифицированные|"_utf8, "|", " Январь, 2010г|1"_utf8, "-СК ОМЕГА|'5'"_utf8, "|",
                                      " Январь, 2010г|2"_utf8, " Февраль, 2010г|3"_utf8}));
}

TEST(Form6Measures, IdentifiedCellsByKindAndPlace) {
  struct Case {
    const char* what;
    int kind, place;
    const char* tokens;
    int obrVis;
    // The two sets are samples, not a full division of the cells: a cell number in neither set is
    // not checked, so a change to such a cell passes unnoticed here.
    std::set<int> yes, no;
  } cases[] = {
      {"polyclinic visit", 1, 1, "", 0, {11, 17, 19, 42, 43}, {18, 20, 22, 47}},
      {"polyclinic appeal", 1, 2, "", 1, {16, 42}, {18, 48}},
      {"day hospital of the polyclinic", 1, 6, "", 0, {23, 24, 26, 28, 29, 31}, {25, 27, 30, 32, 33, 34, 35}},
      {"dental", 1, 7, "", 0, {36, 37, 39}, {38}},
      {"hospital", 2, 5, "", 0, {2, 3, 4, 5, 7, 9, 10, 28, 30, 31, 32, 33}, {6, 8, 34, 35, 36, 41}},
      {"volumes, rehabilitation visit", 5, 1, "REABIL=2", 0, {2, 5, 16, 39}, {6, 17, 40}},
      {"volumes, appeal", 5, 1, "", 1, {6}, {17, 40}},
      {"ambulance has none", 4, 20, "", 0, {}, {2, 6, 7, 12}},
  };
  for (const Case& c : cases) {
    // Both inputs are created anew for each case, so tokens or a visit kind of one case cannot
    // leak into the next.
    rp::RowInput r;
    r.place = c.place;
    r.tokens = c.tokens;
    r.obrVis = c.obrVis;
    rp::PlaceContext x;
    x.year = 2010;
    x.kind = c.kind;
    // Kind 5 is the only one here whose group differs from the kind: it is looked up as group 1.
    // The other kinds use their own number.
    x.group = c.kind == 5 ? 1 : c.kind;
    for (int k : c.yes) EXPECT_TRUE(rp::identifiedCell(k, r, x)) << c.what << ", cell " << k;
    for (int k : c.no) EXPECT_FALSE(rp::identifiedCell(k, r, x)) << c.what << ", cell " << k;
  }
  // Subset 9 of the hospital has a layout of its own and no identified cells.
  rp::RowInput r;
  // Same place, kind, group and year as the "hospital" case above, where cell 2 is identified.
  // Only the subset differs, so a false result can come from nothing else.
  r.place = 5;
  rp::PlaceContext x;
  x.year = 2010;
  x.kind = 2;
  x.group = 2;
  x.subset = 9;
  EXPECT_FALSE(rp::identifiedCell(2, r, x));
}

class Form6Groups : public Form4Install {
 protected:
  // The period is March unless given, the month parRow() writes. vidpar goes together with PURPOSE
  // of the paraclinic rows: both are 26 here, and a test that changes one has to change the other,
  // as the one with 27 does.
  rp::DialogValues values(int kind, int from = 3, int to = 3) {
    rp::DialogValues v = form6Values(kind, from, to);
    v.vidpar = 26;
    v.vidlpu = 2;
    return v;
  }
  // The order matters. Settings are reset so nothing is left from an earlier run, then derived
  // from the dialog, and only then is lident overwritten, so that the argument decides and not the
  // derivation. The keys have to be queued before form6Rows(), which reads them while it runs.
  // Each F12 in the answers adds one screen to captured.
  rp::Form6Run rows(const rp::DialogValues& v, const char* answers, bool identificationYear = false) {
    rp::settings() = rp::ReportSettings{};
    rp::deriveSettings(v);
    rp::settings().lident = identificationYear;
    captured.clear();
    captureOnF12();
    keys(answers);
    return rp::form6Rows(v);
  }
  // One March row under contract 57_2_57. The money follows from the visits, 500 each in SUMMA and
  // 550 each in SUM_K, so rows differ only in MO, settlement and number of visits.
  void parRow(int mo, const char* city, double visit) {
    add("PAR", {{"NPPLPU", plat::Value(mo)}, {"MONTH", plat::Value(3)}, {"NPPSMO", plat::Value(57)},
                {"PURPOSE", plat::Value("26")}, {"NPPDOCTOR", plat::Value(3001)},
                {"DATE_TAR", plat::Value(plat::Date::fromYmd(2024, 1, 1))}, {"SMOFIN", plat::Value("57_2_57")},
                {"SMOFIN1", plat::Value("57_2_57")}, {"VISIT", plat::Value(visit)},
                {"SUMMA", plat::Value(visit * 500)}, {"SUM_K", plat::Value(visit * 550)},
                {"CODCITY", plat::Value(city)}});
  }
  // The settlements of territory 10: one of its district ("56240000" as the paraclinic register
  // writes it) and the region-level code, which counts as "Безадресные"; the existing row of MO
  // 101 moves to the district; MO 102 has care there and for a patient of another region.
  void paraclinicOfTheTerritory() {
    // The settlement list has codes of eleven digits and the district's PAR rows have the first
    // eight of them, so the lookup has to bridge the two lengths. With the 4 visits of the
    // existing row the four rows hold 4 + 1 + 2 + 3 = 10 visits, the figures all the paraclinic
    // tests below are traced from.
    settlement("56240000000", 10, 10);
    settlement("56000000002", 10, 0);
    // Finding the row comes first: setFields() takes no condition and writes to the row the area
    // stands on.
    ASSERT_TRUE(onRow("PAR", [](plat::db::WorkArea& a) { return a.get("NPPLPU").number() == 101; }));
    setFields("PAR", {{"CODCITY", plat::Value("56240000")}});
    parRow(101, "56000000002", 1);
    parRow(102, "56240000", 2);
    parRow(102, "57110000", 3);
  }
  // Body lines of a table as "name|cell 2".
  static std::vector<std::string> body(const rp::SvodTable& t) {
    // Only the ends of a cell are trimmed. A space after the dash survives, so "- Безадресные" is
    // expected in the sub-rows, while the same name at the start of a cell appears without it.
    std::vector<std::string> out;
    for (const std::string& l : fw::reportBodyLines(t.report, "|")) {
      const auto cells = plat::tokens(l, "|");
      out.push_back(U(plat::alltrim(cells.size() > 0 ? cells[0] : "")) + "|" +
                    U(plat::alltrim(cells.size() > 1 ? cells[1] : "")));
    }
    return out;
  }
  // The result points into the vector passed in and is valid only as long as that vector lives and
  // is unchanged. An unknown file name gives a null pointer, so callers that go on to read the
  // table assert it first.
  static const rp::SvodTable* table(const std::vector<rp::SvodTable>& ts, const std::string& file) {
    for (const rp::SvodTable& t : ts)
      if (t.fileName == file) return &t;
    return nullptr;
  }
};

TEST_F(Form6Groups, ParaclinicByThePatientsTerritories) {
  paraclinicOfTheTerritory();
  // Selecting the top territory 10 instead of a single MO makes run.oneMo false, which is what
  // brings in the groupings by MO and the SVOD4.ILL list.
  onLpu(10);
  const rp::Form6Run run = rows(values(3), "F12 Enter F12 Enter");
  ASSERT_EQ(captured.size(), 2u);
  ASSERT_FALSE(run.oneMo);
  const auto tables = rp::form6Tables(run, 1, 1);
  // Title and file name are compared as one string and in order, so a grouping that is renamed,
  // moved or given another file fails. The file numbers have gaps (there is no SVOD5.TXT here), so
  // tables are looked up by name below, not by position.
  std::vector<std::string> items;
  for (const auto& t : tables) items.push_back(U(t.item) + " " + t.fileName);
  const std::vector<std::string> want = {
      "Сводный отчет в разрезе догов.СМО SVOD1.TXT"_utf8,
      "Сводный отчет в разрезе догов.СМО, МО SVOD2.TXT"_utf8,
      "Сводный отчет в разрезе МО SVOD3.TXT"_utf8,
      "Сводный отчет в разрезе догов.СМО, СМП SVOD4.TXT"_utf8,
      "Сводный отчет в разрезе МО, догов.СМО SVOD6.TXT"_utf8,
      "Сводный отчет в разрезе территорий пациентов SVOD1.ILL"_utf8,
      "Сводный отчет в разрезе терр.пациентов, МО SVOD2.ILL"_utf8,
      "Сводный отчет в разрезе МО, терр.пациентов SVOD3.ILL"_utf8,
      "Сводный отчет в разрезе терр.МО, МО (по пациентам выбр.терр.) SVOD4.ILL"_utf8};
  EXPECT_EQ(items, want);
  // The same 10 visits cut in different ways. ТЕРРИТОРИЯ А has 4 of MO 101 and 2 of MO 102, so 6;
  // by MO the sums are 4 + 1 = 5 and 2 + 3 = 5. SVOD4.ILL has 4 + 1 + 2 = 7: the region-level
  // settlement belongs to territory 10 and counts, the 3 visits from the other region do not.
  struct Case {
    const char* file;
    std::vector<std::string> lines;
  } cases[] = {
      // One row per patients' territory: the region-level code has no address, the other region's
      // patient is from "Др.регионы".
      {"SVOD1.ILL", {"Безадресные|1"_utf8, "Др.регионы|3"_utf8, "ТЕРРИТОРИЯ А|6"_utf8}},
      {"SVOD2.ILL",
       {"Безадресные|1"_utf8, "-МО АЛЬФА|1"_utf8, "|", "Др.регионы|3"_utf8, "-МО БЕТА|3"_utf8, "|",
        "ТЕРРИТОРИЯ А|6"_utf8, "-МО АЛЬФА|4"_utf8, "-МО БЕТА|2"_utf8}},
      {"SVOD3.ILL",
       {"МО АЛЬФА|5"_utf8, "- Безадресные|1"_utf8, "-ТЕРРИТОРИЯ А|4"_utf8, "|", "МО БЕТА|5"_utf8,
        "- Др.регионы|3"_utf8, "-ТЕРРИТОРИЯ А|2"_utf8}},
      // The territory's own settlements (the other region's patient left out), by the MO's territory.
      {"SVOD4.ILL", {"ТЕРРИТОРИЯ А|7"_utf8, "-МО АЛЬФА|5"_utf8, "-МО БЕТА|2"_utf8}},
  };
  for (const Case& c : cases) {
    const rp::SvodTable* t = table(tables, c.file);
    ASSERT_NE(t, nullptr) << c.file;
    EXPECT_EQ(body(*t), c.lines) << c.file;
  }
  // The totals leave the headers out: the sub-rows' 10 visits.
  std::string totals;
  // Adding the header rows as well (1 + 3 + 6) would double the total to 20. The spaces around 10
  // in the search keep it from matching inside a longer number.
  for (const auto& l : table(tables, "SVOD2.ILL")->report.footer) totals += U(fw::replaceBoxCodes(l, true));
  EXPECT_NE(totals.find(" 10 "), std::string::npos) << totals;
  std::string heading;
  for (const auto& l : table(tables, "SVOD4.ILL")->report.heading) heading += U(fw::replaceBoxCodes(l, true)) + "\n";
  EXPECT_NE(heading.find("Наименование территорий МО, МО"_utf8), std::string::npos) << heading;
  EXPECT_NE(heading.find("терр.МО, МО (по пациентам выбр.терр.) )"_utf8), std::string::npos) << heading;
}

// Over all territories (rows per territory): the names say "терр.", the rows are the territories'.
TEST_F(Form6Groups, ParaclinicOverAllTerritories) {
  paraclinicOfTheTerritory();
  onLpu(10);
  rp::DialogValues v = values(3);
  // typ 1 switches the run to rows per territory, seen in lter below. Only one dialog has to be
  // answered here, against two in the test before.
  v.typ = 1;
  v.vidfin = 3;
  const rp::Form6Run run = rows(v, "F12 Enter");
  ASSERT_TRUE(rp::settings().lter);
  // territoryRows is the source of the list by the MOs' territories. It is empty here and for a
  // single MO, and in both cases SVOD4.ILL is not among the tables.
  EXPECT_TRUE(run.territoryRows.empty());
  const auto tables = rp::form6Tables(run, 3, 1);
  std::vector<std::string> items;
  for (const auto& t : tables) items.push_back(U(t.item) + " " + t.fileName);
  const std::vector<std::string> want = {
      "Сводный отчет в разрезе территорий SVOD1.TXT"_utf8,
      "Сводный отчет в разрезе территорий, догов.СМО SVOD3.TXT"_utf8,
      "Сводный отчет в разрезе СМП SVOD4.TXT"_utf8,
      "Сводный отчет в разрезе СМП, территорий SVOD5.TXT"_utf8,
      "Сводный отчет в разрезе территорий пациентов SVOD1.ILL"_utf8,
      "Сводный отчет в разрезе терр.пациентов, терр.МО SVOD2.ILL"_utf8,
      "Сводный отчет в разрезе терр.МО, терр.пациентов SVOD3.ILL"_utf8};
  EXPECT_EQ(items, want);
  const rp::SvodTable* t = table(tables, "SVOD3.ILL");
  ASSERT_NE(t, nullptr);
  // Both MOs lie in the one territory, so their care merges into a single group: 1 + 3 + 6 = 10.
  EXPECT_EQ(body(*t), (std::vector<std::string>{"ТЕРРИТОРИЯ А|10"_utf8, "- Безадресные|1"_utf8,
                                                "- Др.регионы|3"_utf8, "-ТЕРРИТОРИЯ А|6"_utf8}));
}

TEST_F(Form6Groups, ParaclinicOfOneMoHasOnlyThePatientsTerritories) {
  paraclinicOfTheTerritory();
  // No onLpu() call precedes this, so the installation's own choice holds, the single MO 101. Its
  // rows have 4 and 1 visits; the 2 and 3 of MO 102 must not appear.
  const rp::Form6Run run = rows(values(3), "F12 Enter F12 Enter");
  ASSERT_TRUE(run.oneMo);
  EXPECT_TRUE(run.territoryRows.empty());
  const auto tables = rp::form6Tables(run, 1, 1);
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables[3].fileName, "SVOD1.ILL");
  EXPECT_EQ(body(tables[3]), (std::vector<std::string>{"Безадресные|1"_utf8, "ТЕРРИТОРИЯ А|4"_utf8}));
}

// The whole form from the driver: the menu holds the territory grouping last; afterwards no report
// file is left and no table of the installation was written.
TEST_F(Form6Groups, DriverOffersTheTerritoryGroupingLastAndWritesNoTable) {
  paraclinicOfTheTerritory();
  onLpu(10);
  // The snapshot is taken after the test data is written and before the driver runs, so a later
  // difference in size or write time comes from the driver.
  std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> before;
  const std::filesystem::path dat = hostFile("DAT");
  for (const auto& e : std::filesystem::directory_iterator(dat))
    before[e.path().filename().string()] = {e.file_size(), e.last_write_time()};
  const rp::DialogValues v = values(3);
  rp::settings() = rp::ReportSettings{};
  rp::deriveSettings(v);
  captured.clear();
  captureOnF12();
  // Two dialogs are answered with Enter, then the menu is captured and left with Esc; the menu is
  // therefore the third capture.
  keys("F12 Enter F12 Enter F12 Esc");
  rp::SVOD6(v);
  ASSERT_EQ(captured.size(), 3u);
  const std::string menu = U(captured[2]);
  const size_t last = menu.find("Сводный отчет в разрезе терр.МО, МО (по пациентам выбр.терр.)"_utf8);
  ASSERT_NE(last, std::string::npos) << menu;
  // This also fails if the other item is missing, since find() then returns npos, which no
  // position exceeds.
  EXPECT_GT(last, menu.find("Сводный отчет в разрезе МО, терр.пациентов"_utf8));
  EXPECT_TRUE(con.scriptEmpty());
  // rfind() with start 0 returns 0 only when the name begins with "SVOD"; upper() makes the test
  // independent of the case the file was written in.
  for (const auto& e : std::filesystem::directory_iterator(root / "drive_c" / "TMP"))
    EXPECT_NE(plat::text::upper(e.path().filename().string()).rfind("SVOD", 0), 0u) << e.path();
  std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> after;
  for (const auto& e : std::filesystem::directory_iterator(dat))
    after[e.path().filename().string()] = {e.file_size(), e.last_write_time()};
  for (const auto& [name, stamp] : before) {
    // The operator's row keeps the printer codes of the last report file written (the viewer's).
    if (plat::text::upper(name).rfind("OPER.", 0) == 0) continue;
    auto it = after.find(name);
    EXPECT_TRUE(it != after.end() && it->second == stamp) << name;
  }
  // The loop above looks only for the names known before; equal counts together with it show that
  // no file was added.
  EXPECT_EQ(before.size(), after.size());
  // The driver has to leave both areas with order 1 selected, whatever order it used while
  // reading.
  EXPECT_EQ(area("PAR").order(), 1);
  EXPECT_EQ(area("VED").order(), 1);
}

// Care for the territory's patients given only by an MO of another territory: the territory list
// is the one table, shown in the viewer at once.
TEST_F(Form6Groups, TerritoryListAloneOpensTheViewerAtOnce) {
  settlement("56240000000", 10, 10);
  // NPPPREV links an entry to the one above it: 20 is a top territory with 0 there, and MO 201
  // hangs under 20. That MO is outside the selected territory 10, while its patient's settlement
  // is inside.
  add("LPU", {{"NPP", plat::Value(20)}, {"NPPPREV", plat::Value(0)}, {"NAME", plat::Value(C("ТЕРРИТОРИЯ Б"_utf8))},
              {"FOMC", plat::Value(true)}});
  add("LPU", {{"NPP", plat::Value(201)}, {"NPPPREV", plat::Value(20)}, {"NAME", plat::Value(C("МО ГАММА"_utf8))},
              {"FOMC", plat::Value(true)}});
  parRow(201, "56240000", 2);
  // parRow() always writes purpose 26, so the new row is found again and moved to 27 to fit the
  // vidpar chosen below.
  ASSERT_TRUE(onRow("PAR", [](plat::db::WorkArea& a) { return a.get("NPPLPU").number() == 201; }));
  setFields("PAR", {{"PURPOSE", plat::Value("27")}});
  onLpu(10);
  rp::DialogValues v = values(3);
  v.vidpar = 27;
  v.vidfin = 3;
  rp::settings() = rp::ReportSettings{};
  rp::deriveSettings(v);
  captured.clear();
  captureOnF12();
  // With one table there is no menu to answer: the first pair goes to a dialog, and the second F12
  // already captures the viewer, which Esc closes.
  keys("F12 Enter F12 Esc");
  rp::SVOD6(v);
  ASSERT_EQ(captured.size(), 2u);
  const std::string viewer = U(captured[1]);
  EXPECT_NE(viewer.find("Наименование территорий МО, МО"_utf8), std::string::npos) << viewer;
  EXPECT_NE(viewer.find("-МО ГАММА"_utf8), std::string::npos) << viewer;
  EXPECT_NE(viewer.find("ТЕРРИТОРИЯ Б"_utf8), std::string::npos) << viewer;
  EXPECT_EQ(rp::lastOfferedItems().size(), 1u);
  EXPECT_TRUE(con.scriptEmpty());
}

TEST_F(Form6Groups, IdentifiedTablesOfOneMoAndOfSeveral) {
  // The run is filled by hand, so the choice of tables is tested without reading any data. The
  // February row is put before January on purpose, as the tables must sort the months themselves.
  rp::Form6Run run;
  run.kind = 2;
  run.layout = smallLayout();
  run.rows = {made(101, "МО АЛЬФА"_utf8, "2", "57_2_57", "СК ОМЕГА"_utf8, 0, "", 3, 30)};
  run.identified = {identified("57_2_57", "СК ОМЕГА"_utf8, "20240201", 1), identified("57_2_57", "СК ОМЕГА"_utf8, "20240101", 2)};
  run.oneMo = true;
  auto items = [](const std::vector<rp::SvodTable>& ts) {
    std::vector<std::string> out;
    for (const auto& t : ts) out.push_back(U(t.item) + " " + t.fileName);
    return out;
  };
  const auto one = rp::form6Tables(run, 1, 1);
  EXPECT_EQ(items(one), (std::vector<std::string>{"Сводный отчет в разрезе МО SVOD1.TXT"_utf8,
                                                  "Сводный отчет в разрезе МО, догов.СМО SVOD2.TXT"_utf8,
                                                  "Сводный отчет в разрезе МО, догов.СМО, СМП SVOD3.TXT"_utf8,
                                                  "Сводный отчет в разрезе догов.СМО, мес.лечения SVOD4.TXT"_utf8,
                                                  "Сводный отчет в разрезе мес.лечения SVOD5.TXT"_utf8}));
  // By month, the earlier month first whatever the order of the rows.
  EXPECT_EQ(body(one[4]), (std::vector<std::string>{"-Январь, 2024г|2"_utf8, "-Февраль, 2024г|1"_utf8}));
  // The contract's header is the sum of its months, 2 + 1 = 3, with the months again in calendar
  // order.
  EXPECT_EQ(body(one[3]), (std::vector<std::string>{"-СК ОМЕГА|3"_utf8, "|", "Январь, 2024г|2"_utf8,
                                                    "Февраль, 2024г|1"_utf8}));
  run.oneMo = false;
  run.rows.push_back(made(102, "МО БЕТА"_utf8, "2", "57_2_57", "СК ОМЕГА"_utf8, 0, "", 1, 10));
  const auto several = rp::form6Tables(run, 1, 1);
  const auto got = items(several);
  ASSERT_EQ(got.size(), 7u);
  // The two spaces are intended: this title itself ends with a space, and items() adds another
  // before the file name.
  EXPECT_EQ(got[4], "Сводный отчет в разрезе догов.СМО, мес.лечения  SVOD5.TXT"_utf8);
  EXPECT_EQ(got[6], "Сводный отчет в разрезе мес.лечения SVOD7.TXT"_utf8);
  // Without identified rows the month groupings are not offered.
  run.identified.clear();
  // Two of the seven tables depend on the identified rows, so five remain.
  EXPECT_EQ(rp::form6Tables(run, 1, 1).size(), 5u);
}

// The working year 2010: care of earlier months of persons identified later.
class Form6Identified : public Form6Groups {
 protected:
  // An ASSERT inside a called function returns only from that function, so the failure is checked
  // after each step; otherwise rows would be added to an installation that is not open or is in
  // the wrong year.
  void SetUp() override {
    Form6Groups::SetUp();
    if (HasFatalFailure()) return;
    year("2010");
    if (HasFatalFailure()) return;
    onLpu(101);
    // Visits of 1, 2 and 4 make every combination of rows recognisable by its sum: 3 is the two
    // dated rows, 7 is all three. Days are ten times and money a thousand times the visits. All
    // three are March rows; the month here is only that of the treatment, and 0 leaves DATE_LECH
    // empty.
    struct Row {
      int treatedMonth;  // 0 none
      double visit, days, sum;
    } rows[] = {{1, 1, 10, 1000}, {2, 2, 20, 2000}, {0, 4, 40, 4000}};
    for (const Row& r : rows)
      add("VED", {{"NPPLPU", plat::Value(101)}, {"MONTH", plat::Value(3)}, {"PLACE", plat::Value(5)},
                  {"PURPOSE", plat::Value(C("К "_utf8))}, {"NPPDOCTOR", plat::Value(2001)}, {"NPPSMO", plat::Value(57)},
                  {"SMO_PREV", plat::Value(3)}, {"SMOFIN", plat::Value("57_2_57")},
                  {"SMOFIN1", plat::Value("57_2_57")},
                  {"DATE_LECH", r.treatedMonth ? plat::Value(plat::Date::fromYmd(2010, r.treatedMonth, 1))
                                               : plat::Value(plat::Date())},
                  {"VISIT", plat::Value(r.visit)}, {"BED_DAY", plat::Value(r.days)},
                  {"BED_STAT", plat::Value(r.days)}, {"VISIT_STAT", plat::Value(r.visit)},
                  {"SUMMA", plat::Value(r.sum)}, {"SUM_K", plat::Value(r.sum * 1.1)}});
  }
  // The source decides where earlier care goes: 2 gives the separate identified list, 3 a negative
  // row for the previous insurer. With these values no dialog opens, so the tests pass an empty
  // key script.
  rp::DialogValues hospital(int source) {
    rp::DialogValues v = values(2, 1, 3);
    v.vidoth = source;
    v.vidfin = 3;
    v.vidmz = 0;
    return v;
  }
};

TEST_F(Form6Identified, EarlierCareGoesIntoTheIdentifiedListByMonth) {
  const rp::Form6Run run = rows(hospital(2), "", true);
  ASSERT_TRUE(rp::settings().lident);
  ASSERT_EQ(run.rows.size(), 1u);
  EXPECT_DOUBLE_EQ(run.rows[0].at(2), 3);
  ASSERT_EQ(run.identified.size(), 2u);
  // The January row comes from 1 visit, 10 days and 1000: cells 7 and 31 hold SUM_K, 1000 * 1.1 =
  // 1100, and cell 30 holds SUMMA. February is the same with everything doubled. The undated row
  // gives no entry.
  struct Want {
    const char* treated;
    std::map<int, double> cells;
  } want[] = {{"20100101", {{2, 1}, {3, 10}, {4, 1}, {5, 10}, {7, 1100}, {28, 1}, {30, 1000}, {31, 1100}, {32, 1},
                             {33, 10}}},
              {"20100201", {{2, 2}, {3, 20}, {4, 2}, {5, 20}, {7, 2200}, {28, 2}, {30, 2000}, {31, 2200}, {32, 2},
                             {33, 20}}}};
  for (size_t i = 0; i < 2; ++i) {
    const rp::Form6Row& r = run.identified[i];
    EXPECT_EQ(r.treated, want[i].treated);
    EXPECT_EQ(plat::rtrim(r.financing), "57_2_57");
    for (int k = 2; k <= run.layout.n; ++k) {
      auto it = want[i].cells.find(k);
      // Cells that are not identified stay 0 in the identified row, also where the report row has them.
      EXPECT_NEAR(r.at(k), it == want[i].cells.end() ? 0.0 : it->second, 1e-6) << want[i].treated << ", cell " << k;
    }
  }
}

TEST_F(Form6Identified, EarlierCareLeavesThePreviousInsurersRowWithoutContract) {
  const rp::Form6Run run = rows(hospital(3), "", true);
  ASSERT_EQ(run.rows.size(), 2u);
  const rp::Form6Row* insured = nullptr;
  const rp::Form6Row* previous = nullptr;
  // The conditional selects which pointer is assigned. As there are exactly two rows, both
  // pointers being set proves there is one row of each sort.
  for (const rp::Form6Row& r : run.rows) (plat::alltrim(r.financing) == "-1" ? previous : insured) = &r;
  ASSERT_NE(insured, nullptr);
  ASSERT_NE(previous, nullptr);
  // Insurer 3 comes from SMO_PREV of the rows, not from NPPSMO, which is 57.
  EXPECT_EQ(previous->insurer, 3);
  // The insured row has all care, 1 + 2 + 4 = 7. The previous insurer's row takes back only the
  // dated part: -(1 + 2) = -3 visits, -(10 + 20) = -30 days and -(1000 + 2000) * 1.1 = -3300.
  EXPECT_DOUBLE_EQ(insured->at(2), 7);
  EXPECT_DOUBLE_EQ(previous->at(2), -3);
  EXPECT_DOUBLE_EQ(previous->at(3), -30);
  EXPECT_NEAR(previous->at(31), -3300, 1e-6);
  EXPECT_TRUE(run.identified.empty());
}

TEST_F(Form6Groups, WindowClockShowsTheTimeOfDay) {
  con.clock().set(plat::Date::fromYmd(2025, 5, 15), 11 * 3600 + 22 * 60 + 33);
  {
    // Creating the window already draws the clock. The advance by 5 seconds reaches the screen
    // only through progressTick(), and the end of the block closes the window.
    rp::ProgressWindow w;
    EXPECT_NE(con.screenText().find("11:22:33"), std::string::npos) << con.screenText();
    con.clock().advance(5);
    rp::progressTick();
    EXPECT_NE(con.screenText().find("11:22:38"), std::string::npos) << con.screenText();
  }
  // Without the window the printers' ticks write nothing.
  con.clock().advance(60);
  // The time is now 11:22:38 plus 60 seconds, so 11:23:38 is what a tick would draw if it still
  // wrote.
  rp::progressTick();
  rp::progressClock();
  EXPECT_EQ(con.screenText().find("11:23:38"), std::string::npos);
}

}  // namespace
}  // namespace rptest
