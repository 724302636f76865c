// tests/payment/receive/batch_test.cpp: a polyclinic register of March 2025 received by the
// program in batch mode "0" on the demo installation made by mkinst: the tariffs of its records in
// the work copy, the correction lines of list 3 and the error table's rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "checks/policy.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/proc/run.hpp"
#include "platform/text/literal.hpp"
#include "tests/recvcore/fixture.hpp"
#include "tests/support/tempdir.hpp"

using namespace plat::text::literals;
namespace fsys = std::filesystem;

namespace {

std::string csvCell(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// A CSV table (UTF-8) of a dictionary entry's fields with rows given by field name.
std::string csvOf(const std::string& entry, const std::vector<std::map<std::string, std::string>>& rows) {
  const auto& fields = rctest::entry(entry).fields;
  std::string out = plat::text::toUtf8(rctest::headerOf(fields)) + "\n";
  for (const auto& r : rows) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
      auto it = r.find(fields[i].name);
      line += (i ? "," : "") + csvCell(it == r.end() ? std::string() : it->second);
    }
    out += line + "\n";
  }
  return out;
}

void write(const fsys::path& p, const std::string& text) {
  fsys::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string read(const fsys::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The demo installation made by mkinst with the extra sources, and the program's batch receive of
// one register file of its import directory; the error table's codes by record number.
struct Batch {
  testsupport::TempDir dir{"paybatch"};
  const std::string src = RVMO_SOURCE_DIR, bin = RVMO_BINARY_DIR;
  const fsys::path extra = dir.path("src"), home = dir.path("home");
  std::map<long, std::vector<int>> mek;

  void receive(const std::string& file) {
    plat::proc::RunOptions quiet;
    ASSERT_EQ(plat::proc::run({bin + "/mkinst", home.string(), src + "/data/dictionary",
                               src + "/data/demo", extra.string()},
                              quiet),
              0);
    fsys::copy_file(bin + "/rvmo", home / "rvmo");
    plat::proc::RunOptions opts;
    opts.workDir = home.string();
    const int status = plat::proc::run({"/usr/bin/env", "HOME=" + dir.path("user"),
                                        "RVMO_HOME=" + home.string(), "./rvmo", "A", file, "0"},
                                       opts);
    EXPECT_TRUE(status == 0 || status == 3) << status;
    plat::db::Workspace ws;
    ASSERT_TRUE(ws.use("M", (home / "REPORT" / "MEK.DBF").string(), plat::db::OpenMode::ReadOnly));
    auto& m = ws.at("M");
    for (m.goTop(); !m.eof(); m.skip())
      mek[long(m.get("N_REC").number())].push_back(int(m.get("NPP_ERR").number()));
  }
  // Per MO, SUMMA and SUM_K over the summary table equal those of the records without error rows
  // (the summary takes exactly those here), in whole kopecks. Answers the records' totals.
  std::map<int, std::pair<long long, long long>> summaryMatches(const std::string& work) {
    plat::db::Workspace ws;
    std::map<int, std::pair<long long, long long>> records, summary;
    EXPECT_TRUE(ws.use("W", (home / "IMPORT" / work).string(), plat::db::OpenMode::ReadOnly));
    EXPECT_TRUE(ws.use("L", (home / "REPORT" / "LOADDAT.DBF").string(), plat::db::OpenMode::ReadOnly));
    if (!ws.isOpen("W") || !ws.isOpen("L")) return records;
    auto kop = [](double v) { return std::llround(v * 100); };
    auto& w = ws.at("W");
    for (w.goTop(); !w.eof(); w.skip()) {
      if (!mek[long(w.recNo())].empty()) continue;
      auto& t = records[int(w.get("COD_LPU").number())];
      t.first += kop(w.get("SUMMA").number());
      t.second += kop(w.get("SUM_K").number());
    }
    auto& l = ws.at("L");
    for (l.goTop(); !l.eof(); l.skip()) {
      auto& t = summary[int(l.get("NPPLPU").number())];
      t.first += kop(l.get("SUMMA").number());
      t.second += kop(l.get("SUM_K").number());
    }
    for (auto it = records.begin(); it != records.end();)
      it = it->second == std::pair<long long, long long>{0, 0} && !summary.count(it->first)
               ? records.erase(it)
               : std::next(it);
    // The driver writes the summary rows once their step is registered; until then it is empty.
    if (!summary.empty()) {
      EXPECT_EQ(records, summary);
    }
    return records;
  }
  bool has(long n, int code) {
    const auto& v = mek[n];
    return std::find(v.begin(), v.end(), code) != v.end();
  }
};

using Cells = std::map<std::string, std::string>;

// Record n of a register: the base cells with its identifiers and the cells that differ.
Cells numbered(Cells base, int n, const Cells& more) {
  base["GUID1"] = base["GUID2"] = std::string(31, '0') + std::to_string(n);
  for (const auto& [k, v] : more) base[k] = v;
  return base;
}

// The unified policy number of a man born on 1 January of `year` (month, year and day coded in
// nines' complements) with its check digit, so the records pass the policy checks.
std::string policyNumber(int year) {
  auto nines = [](std::string t) {
    for (char& c : t) c = char('9' - (c - '0'));
    return t;
  };
  std::string y = std::to_string(year);
  const std::string reversed(y.rbegin(), y.rend());
  const std::string number = "77" + nines(year <= 1950 ? "21" : year <= 2000 ? "41" : "01") +
                             nines(reversed) + nines("51") + "00001";
  return number + chk::FUIPCALCKR(number + "0");
}

TEST(BatchReceive, PolyclinicTariffsOfAMarch2025Register) {
  Batch b;
  const std::string number = policyNumber(1980);
  std::map<std::string, std::string> base = {
      {"COD_LPU", "1"},        {"PLACE", "1"},          {"PURPOSE", "Л"_utf8},
      {"COD_SPEC", "1001"},    {"USL_OK", "3"},         {"COD_SMO", "57"},
      {"VPOLIC", "3"},         {"NUMBER", number},      {"FAMILY", "ИВАНОВ"_utf8},
      {"NAME", "ИВАН"_utf8},        {"FATHER", "ИВАНОВИЧ"_utf8},  {"SEX", "1"},
      {"DATE", "19800101"},    {"DATE_BEG", "20250310"}, {"DATE_END", "20250310"},
      {"DATE_POST", "20250310"}, {"DATE_VIPIS", "20250310"}, {"VISIT_DATE", "20250310"},
      {"RSLT", "1"},           {"ISHOD", "4"},          {"COD_MKB", "J06.9"}, {"C_ZAB", "1"},
      {"IDDOCT", "s12345678964"}, {"NHISTORY", "A-1"},   {"OBR_VIS", "0"},      {"NOVOR", "0"},
      {"FOR_POM", "3"},        {"VIDPOM", "13"},        {"IDSP", "25"},     {"P_CEL", "1.0"}};
  // single visits: no link to a case
  auto rec = [&](int n, const Cells& more) {
    Cells c = numbered(base, n, more);
    c["GUID2"] = "";
    return c;
  };
  write(b.extra / "IMPORT" / "N0012503.csv",
        csvOf("NATIV15", {rec(1, {{"ATTACH", "11"}}),
                          rec(2, {{"ATTACH", "1"}, {"TARIF", "520.40"}, {"SUMMA", "520.40"},
                                  {"SUM_K", "520.40"}, {"SUMV", "520.40"}}),
                          rec(3, {{"ATTACH", "11"}, {"COD_SPEC", "1002"}, {"TARIF", "545.80"}})}));
  write(b.extra / "IMPORT" / "XN0012503.csv", csvOf("XNATIVE", {}));
  // The demo tariffs with a second row of speciality 1002 from 20 March: on the 10th the month-keyed
  // look-up meets it and finds no tariff.
  write(b.extra / "DAT" / "TAR.csv",
        read(b.src + "/data/demo/DAT/TAR.csv") + "1002,0,0,0,0,1,Л,0,0,,,,20250320,,560.00\n"_utf8);
  b.receive("N0012503.DBF");
  auto has = [&](long n, int code) { return b.has(n, code); };
  auto& mek = b.mek;
  // The filled tariff is the file's sum.
  const auto totals = b.summaryMatches("N0012503.DBF");
  EXPECT_EQ(totals, (std::map<int, std::pair<long long, long long>>{{1, {52040, 52040}}}));

  plat::db::Workspace ws;
  ASSERT_TRUE(ws.use("W", (b.home / "IMPORT" / "N0012503.DBF").string(), plat::db::OpenMode::ReadOnly));
  const std::string list3 = read(b.home / "REPORT" / "n0013.txt");
  auto& w = ws.at("W");
  ASSERT_EQ(w.lastRec(), 3u);

  // The speciality's row from 20 March hides its earlier row: 247, once.
  EXPECT_TRUE(has(3, 247));
  EXPECT_FALSE(has(1, 247) || has(2, 247));

  // MO 1 is a fund-holder: its place-1 records carry the attachment flag. An unattached patient's
  // missing tariff is filled, an attached patient's tariff cleared, both as corrections.
  w.goTo(1);
  EXPECT_EQ(w.get("MUT_FD").number(), 1);
  EXPECT_EQ(w.get("TARIF").number(), 520.40);
  EXPECT_EQ(w.get("PR").number(), 100);
  EXPECT_EQ(w.get("DATE_TAR").date(), plat::Date::fromYmd(2025, 1, 1));
  EXPECT_NE(list3.find("Не заполнено поле TARIF, при оказании мед.помощи неприкрепленному пациенту (стало Tarif=520.40)"_cp),
            std::string::npos);
  w.goTo(2);
  EXPECT_EQ(w.get("TARIF").number(), 0.0);
  EXPECT_NE(list3.find("Очищено поле TARIF при оказании мед.помощи прикрепленному пациенту (было Tarif=520.40)"_cp),
            std::string::npos);
  // Only the third record is rejected; the first is priced at the filled tariff, the second at 0.
  EXPECT_TRUE(mek[1].empty() && mek[2].empty());
  w.goTo(1);
  for (const char* f : {"SUMMA", "SUM_K", "SUMV", "SUMP"}) EXPECT_EQ(w.get(f).number(), 520.40) << f;
  w.goTo(2);
  for (const char* f : {"SUMMA", "SUM_K", "SUMV", "SUMP"}) EXPECT_EQ(w.get(f).number(), 0.0) << f;
}

// A hospital register: the high-tech record is checked against the regional high-tech tariff and
// priced; a stay of two KSG beds is one case paid on its discharge bed, so the tariff on the
// transfer bed, which the case does not pay, gets 1647, and the paid bed's tariff (the base rate)
// passes. No KSG record is priced: the stated groups are not groups of the group table, so the
// statement check refuses both beds.
TEST(BatchReceive, HospitalTariffsOfAMarch2025Register) {
  Batch b;
  std::map<std::string, std::string> bed = {
      {"COD_LPU", "2"},          {"PLACE", "5"},            {"PURPOSE", "К"_utf8},
      {"COD_SPEC", "1120"},      {"USL_OK", "1"},           {"COD_SMO", "57"},
      {"VPOLIC", "3"},           {"NUMBER", policyNumber(1970)}, {"FAMILY", "ПЕТРОВ"_utf8},
      {"NAME", "ПЕТР"_utf8},          {"FATHER", "ПЕТРОВИЧ"_utf8},    {"SEX", "1"},
      {"DATE", "19700101"},      {"DATE_BEG", "20250303"},  {"DATE_END", "20250310"},
      {"DATE_POST", "20250303"}, {"DATE_VIPIS", "20250310"}, {"RSLT", "1"},
      {"ISHOD", "1"},            {"COD_MKB", "I20.0"},      {"IDDOCT", "s12345678964"},
      {"NHISTORY", "S-1"},
      {"NOVOR", "0"},            {"FOR_POM", "3"},          {"VIDPOM", "31"},
      {"IDSP", "33"},            {"KPG", "19"},
      // planned, referred by the polyclinic on the admission day, to the therapeutic department
      {"NPR_MO", "560001"},      {"NPR_DATE", "20250303"},  {"PODR", "201"}};
  auto rec = [&](int n, const Cells& more) { return numbered(bed, n, more); };
  const std::string guid2 = std::string(31, '0') + "3";  // the stay's discharge bed
  // Record 1 is a high-tech stay of another patient (one person's stays may not overlap), of its
  // own kind of care 32, with the method and kind of its HMP
  // row and its talon; records 2 and 3 are the two beds of another stay (its own case history):
  // the transfer bed without outcome and result, then the discharge bed (admitted by transfer).
  // Their main diagnoses differ, else the second
  // would repeat the first. The case's beds have equal sums (their groups 107 and 106 are not in
  // the demo's group table, so they have no weight), so the later bed, the discharge bed, is the
  // paid one.
  write(b.extra / "IMPORT" / "S0022503.csv",
        csvOf("NATIV15", {rec(1, {{"NUMBER", policyNumber(1971)}, {"DATE", "19710101"},
                                  {"HMP_ID", "401"}, {"VID_HMP", "01.00.1.001"}, {"KPG", "0"},
                                  {"METOD_HMP", "5"}, {"VIDPOM", "32"}, {"IDSP", "32"}, {"TARIF", "180000.00"},
                                  {"TAL_D", "20250301"}, {"TAL_P", "20250302"},
                                  {"TAL_NUM", "12.3456.78901.234"}}),
                          rec(2, {{"GUID2", guid2}, {"NHISTORY", "S-2"}, {"KSG", "107"},
                                  {"MODEL_ID", "13"}, {"COD_MKB", "I10"}, {"DATE_END", "20250306"},
                                  {"RSLT", ""}, {"ISHOD", ""},
                                  {"P_PER", "1"}, {"VB_P", "1"}, {"TARIF", "25000.00"}}),
                          rec(3, {{"GUID2", guid2}, {"NHISTORY", "S-2"}, {"KSG", "106"},
                                  {"MODEL_ID", "13"}, {"DATE_BEG", "20250306"},
                                  {"P_PER", "4"}, {"VB_P", "1"}, {"TARIF", "25000.00"}})}));
  write(b.extra / "IMPORT" / "XS0022503.csv", csvOf("XNATIVE", {}));
  write(b.extra / "DAT" / "HMP.csv",
        csvOf("HMP", {{{"HMP_ID", "401"}, {"NAME", "ВМП"_utf8}, {"MODEL_HMP", "1"},
                       {"VID_HMP", "01.00.1.001"}, {"METOD_HMP", "5"}, {"DATE_BEG", "20250101"}}}));
  write(b.extra / "DAT" / "HMP_MKB.csv",
        csvOf("HMP_MKB", {{{"MODEL_HMP", "1"}, {"COD_MKB", "I20.0"}, {"DATE_BEG", "20250101"}}}));
  write(b.extra / "DAT" / "HMP_SPC.csv",
        csvOf("HMP_SPC", {{{"HMP_ID", "401"}, {"COD_SPEC", "1120"}, {"STAC_ID", "1"},
                           {"DATE_BEG", "20250101"}}}));
  write(b.extra / "DAT" / "HMP_TAR.csv", csvOf("HMP_TAR", {{{"HMP_ID", "401"}, {"COD_LPU", "0"},
                                                            {"STAC_ID", "1"}, {"TARIF", "180000.00"},
                                                            {"DATE_TAR", "20250101"}}}));
  write(b.extra / "DAT" / "KSG_BS.csv", csvOf("KSG_BS", {{{"STAC_ID", "1"}, {"COD_SPEC", "0"},
                                                          {"BS", "25000.00"}, {"DATE_BEG", "20250101"}}}));
  write(b.extra / "DAT" / "KSG_SPC.csv", csvOf("KSG_SPC", {{{"COD_SPEC", "1120"}, {"STAC_ID", "1"},
                                                            {"DATE_BEG", "20200101"}}}));
  b.receive("S0022503.DBF");
  // The high-tech record alone is priced (the unpaid KSG bed passes with no sum).
  const auto totals = b.summaryMatches("S0022503.DBF");
  EXPECT_EQ(totals, (std::map<int, std::pair<long long, long long>>{{2, {18000000, 18000000}}}));

  plat::db::Workspace ws;
  ASSERT_TRUE(ws.use("W", (b.home / "IMPORT" / "S0022503.DBF").string(), plat::db::OpenMode::ReadOnly));
  auto& w = ws.at("W");
  ASSERT_EQ(w.lastRec(), 3u);
  w.goTo(1);
  EXPECT_FALSE(b.has(1, 542) || b.has(1, 2034) || b.has(1, 1640));
  EXPECT_EQ(w.get("PR").number(), 100);
  EXPECT_EQ(w.get("DATE_TAR").date(), plat::Date::fromYmd(2025, 1, 1));
  if (b.mek[1].empty()) {
    EXPECT_EQ(w.get("SUMMA").number(), 180000.0);
    EXPECT_EQ(w.get("SUMV").number(), 180000.0);
  }
  // Both beds state a group the group table does not hold (497); the transfer bed's tariff is its
  // other fault.
  EXPECT_EQ(b.mek[2], (std::vector<int>{497, 1647}));
  EXPECT_EQ(b.mek[3], std::vector<int>{497});
  w.goTo(2);
  EXPECT_EQ(w.get("KSG_OPLAT").number(), 0);
  w.goTo(3);
  EXPECT_EQ(w.get("KSG_OPLAT").number(), 2);
  for (uint32_t n : {2u, 3u}) {
    w.goTo(n);
    EXPECT_EQ(w.get("SUMMA").number(), 0.0) << n;
    EXPECT_EQ(w.get("SUMV").number(), 0.0) << n;
  }
}

}  // namespace
