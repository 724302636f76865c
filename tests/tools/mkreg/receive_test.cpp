// tests/tools/mkreg/receive_test.cpp: the main road end to end. Registers made by mkreg are received
// by the program in batch mode (`rvmo A NAME 1`) on a scratch demo installation, and every output
// is checked against what an oracle works out from the generated file, its manifest and the
// reference tables alone: the batch log and exit status, the error table and list 1 of a faulty
// file, the protocol's counts, the rows of the year register summed per place, insurer, speciality
// and over-volume flag, the receive log row, and a second receive of the same file.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <tuple>

#include "platform/text/literal.hpp"
#include "tests/tools/mkreg/fixture.hpp"

using namespace plat::text::literals;

using namespace mkregtest;

namespace {

std::string u8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }
long long kop(double v) { return std::llround(v * 100); }

// The checks of the tagged blocks and the oncology blocks that the receive now runs: the line of
// the checks not built names none of them.
const char* const kOncologySteps[] = {"UNONK_USL", "PCHNAT_ADD", "PCHDS_ONK", "PCHONK_SL",
                                      "PCHNAPR",   "PCHONK_USL", "PCHCONS"};
// The checks of the call card, the removal and sanction fields and acts, the identifiers and the
// classifier fields of care, and the identifier pass: the line of the checks not built names none.
const char* const kCardAndIdentifierSteps[] = {
    "PCHKVAL",  "PCHECKSP", "PCHVIDPOM",  "PCHFOR_POM", "CHDELETED", "PCHSANK",
    "PCHS_TIP", "PCHGUID1", "PCHGUID2",   "PCHGUID3",   "CHDATE_ACT", "CHNUM_ACT",
    "PCHUSL_OK", "PCHIDSP", "FDUBLGUID1", "FVIDPOM32"};
void noCardOrIdentifierStepUnbuilt(const std::string& log) {
  const std::string head = u8(u8"Не выполнены проверки: ");
  const size_t at = log.find(head);
  const std::string line = at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at) + ",";
  for (const char* step : kCardAndIdentifierSteps)
    EXPECT_FALSE(std::regex_search(line, std::regex(std::string("[ ,]") + step + "[,\r]"))) << step << line;
}
void noOncologyStepUnbuilt(const std::string& log) {
  const std::string head = u8(u8"  Не выполнены проверки: ");
  const size_t at = log.find(head);
  const std::string line = at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
  for (const char* step : kOncologySteps) EXPECT_EQ(line.find(step), std::string::npos) << line;
}

// The error table the manifest asks for: each line's code at its record.
std::map<long, std::set<int>> wantedCodes(const std::vector<ManifestLine>& lines) {
  std::map<long, std::set<int>> want;
  for (const auto& l : lines) want[l.recNo] = {std::stoi(l.expect)};
  return want;
}

// The error table's codes by record, for a failure message.
std::string codesOf(const std::map<long, std::set<int>>& mek) {
  std::string codes;
  for (const auto& [n, c] : mek)
    for (int x : c) codes += " #" + std::to_string(n) + ":" + std::to_string(x);
  return codes;
}

class Receive : public ::testing::Test {
 protected:
  Installation inst{"e2e"};

  // Generates the register into a directory of the oracle's and copies it (with its companion)
  // into the installation's IMPORT, as the MO's delivery would land there.
  mkreg::Result deliver(char kind, int mo, long records, uint64_t seed,
                        std::vector<std::pair<std::string, long>> errors) {
    auto r = inst.generate(kind, mo, 2504, records, seed, std::move(errors), inst.path("oracle"));
    for (const std::string& f : {r.file, r.companion})
      fsys::copy_file(f, inst.home() / "IMPORT" / fsys::path(f).filename(),
                      fsys::copy_options::overwrite_existing);
    return r;
  }
  int rvmo(const std::string& name) { return inst.receive(name, "1"); }
  std::string batchLog() { return inst.batchLog(); }
  std::string report(const std::string& name) {
    fsys::path p = caseless(inst.home() / "REPORT", name);
    return p.empty() ? std::string() : plat::text::toUtf8(readAll(p));
  }
  std::string bytesOf(const std::string& dir, const std::string& table) {
    fsys::path p = inst.table(dir, table);
    return p.empty() ? std::string() : readAll(p);
  }
  // The error table's texts by code, in UTF-8.
  std::map<int, std::string> errorTexts() {
    std::map<int, std::string> text;
    for (const Row& e : inst.rowsOf("DAT", "ERR_NAT")) text[int(num(e, "NPP"))] = plat::text::toUtf8(txt(e, "NAME"));
    return text;
  }
  // Error codes of the error table by record number.
  std::map<long, std::set<int>> mek() {
    std::map<long, std::set<int>> m;
    for (const Row& r : rows(caseless(inst.home() / "REPORT", "MEK.DBF")))
      m[long(num(r, "N_REC"))].insert(int(num(r, "NPP_ERR")));
    return m;
  }

  // The oracle's register totals: records counted and their tariffs summed per key, the records
  // removed by an earlier control left out, those over the volume under the flag 1.
  using Key = std::tuple<int, int, int, int>;  // place (0 for paraclinic), insurer, speciality, over volume
  struct Totals {
    long visits = 0;
    long long sum = 0;
    bool operator==(const Totals&) const = default;
  };
  // The specialities of the final records of check-ups: "{DISP_TYP=" without "{DETAIL=".
  std::set<int> checkupFinals() {
    std::set<int> out;
    for (const Row& r : inst.rowsOf("DAT", "SPECIAL")) {
      const std::string p = txt(r, "PARAM_EX");
      if (p.find("{DISP_TYP=") != std::string::npos && p.find("{DETAIL=") == std::string::npos)
        out.insert(int(num(r, "NPP")));
    }
    return out;
  }
  // The case tariff of a check-up's final record: its tariff, raised by 5 % when an examination
  // of its case (GUID2 its GUID1) fell on a Saturday or Sunday.
  static double checkupTariff(const std::vector<Row>& all, const Row& fin) {
    const std::string g = txt(fin, "GUID1");
    bool weekend = false;
    for (const Row& r : all)
      if (txt(r, "GUID2") == g && txt(r, "GUID1") != g) {
        const int dow = dat(r, "DATE_END").dow();
        weekend = weekend || dow == 1 || dow == 7;
      }
    const double t = num(fin, "TARIF");
    return weekend ? std::round(t * 1.05 * 100) / 100 : t;
  }
  std::map<Key, Totals> oracle(const std::string& file, bool paraclinic,
                               const std::set<int>& finals = {}) {
    std::map<Key, Totals> t;
    const std::vector<Row> all = rows(file);
    for (const Row& r : all) {
      const int deleted = int(num(r, "DELETED"));
      if (deleted == 5) continue;
      auto& x = t[{paraclinic ? 0 : int(num(r, "PLACE")), std::stoi(txt(r, "COD_SMO")),
                   int(num(r, "COD_SPEC")), deleted == 3 ? 1 : 0}];
      x.visits++;
      // a dental visit at place 7 is paid by its units of work, a day stay at place 6 by its
      // group: the base rate times the group's weight times the share its days give
      // (a check-up's final record by its case tariff)
      const double tariff = finals.count(int(num(r, "COD_SPEC"))) && int(num(r, "DELETED")) == 0
                                ? checkupTariff(all, r)
                                : num(r, "TARIF");
      const int place = paraclinic ? 0 : int(num(r, "PLACE"));
      x.sum += place == 7   ? std::llround(tariff * num(r, "UET") * 100)
               : place == 6 ? std::llround(tariff * num(r, "KZ") * dayStayShare(stayDays(r)) * 100)
                            : kop(tariff);
    }
    return t;
  }
  // The days of a day stay: its first and last day counted.
  static long stayDays(const Row& r) { return dat(r, "DATE_END") - dat(r, "DATE_BEG") + 1; }
  // The share of the base rate a day stay of `days` days is paid at, from the installation's
  // tariff sizes: the sizes the combinations of day stays at the polyclinic (stay type 3) with
  // the result 1 name, the one whose day range holds the days.
  double dayStayShare(long days) {
    std::set<int> ids;
    for (const Row& c : inst.rowsOf("DAT", "SIZECMB"))
      if (int(num(c, "STAC_ID")) == 3 && int(num(c, "OVER_BASE")) == 0 &&
          ("," + txt(c, "RSLT") + ",").find(",1,") != std::string::npos)
        ids.insert(int(num(c, "SIZETAR_ID")));
    for (const Row& z : inst.rowsOf("DAT", "SZTAR"))
      if (ids.count(int(num(z, "ID"))) && num(z, "DAY1") <= days && (num(z, "DAY2") == 0 || days <= num(z, "DAY2")))
        return num(z, "PR") / 100;
    ADD_FAILURE() << "no tariff size for a day stay of " << days << " days";
    return 0;
  }
  // The year register's April rows of the MO, summed the same way; SUMMA and SUM_K must agree.
  // (A check-up's case tariff may be raised for a weekend examination: its SUM_K is then above
  // its SUMMA.)
  std::map<Key, Totals> registerTotals(const std::string& table, int mo, bool paraclinic) {
    std::map<Key, Totals> t;
    const std::set<int> finals = checkupFinals();
    for (const Row& r : inst.rowsOf("DAT", table)) {
      if (int(num(r, "NPPLPU")) != mo || int(num(r, "MONTH")) != 4) continue;
      if (!finals.count(int(num(r, "NPPDOCTOR")))) {
        EXPECT_EQ(kop(num(r, "SUMMA")), kop(num(r, "SUM_K")));
      }
      auto& x = t[{paraclinic ? 0 : int(num(r, "PLACE")), int(num(r, "NPPSMO")), int(num(r, "NPPDOCTOR")),
                   int(num(r, "OVER_MZ"))}];
      x.visits += long(num(r, "VISIT"));
      x.sum += kop(num(r, "SUM_K"));
    }
    return t;
  }
  // The block of list 1 that a manifest line's record heads, up to the next record's block.
  static std::string blockOf(const std::string& list1, const ManifestLine& l) {
    const size_t at = list1.find("#" + plat::padl(std::to_string(l.recNo), 6) + " " + l.guid1);
    if (at == std::string::npos) return {};
    const size_t next = list1.find("\n#", at);
    return list1.substr(at, next == std::string::npos ? std::string::npos : next - at);
  }
  std::vector<Row> logRows(int mo) {
    std::vector<Row> out;
    for (const Row& r : inst.rowsOf("DAT", "HDR"))
      if (int(num(r, "NPPLPU")) == mo && int(num(r, "MONTH")) == 4 && int(num(r, "YEAR")) == 2025)
        out.push_back(r);
    return out;
  }

  // A clean register (with records over the volume and removed ones) received and accepted: the
  // log, the protocol's counts, the register's rows and the receive log row agree with the oracle.
  void acceptedAsTheOracleSays(char kind, int mo, const std::string& table, bool paraclinic) {
    ASSERT_TRUE(inst.made());
    auto gen = deliver(kind, mo, 300, 21, {{"overvolume", 4}, {"removed", 3}});
    const std::string name = fsys::path(gen.file).stem().string();
    // Its malignant records and their companion rows are among what is accepted.
    long malignant = 0;
    for (const Row& r : rows(gen.file)) malignant += txt(r, "COD_MKB") == "C50.9";
    EXPECT_GT(malignant, 0);
    EXPECT_EQ(long(rows(gen.companion).size()), malignant);
    const int status = rvmo(name);
    ASSERT_EQ(status, 0) << batchLog() << codesOf(mek());
    const std::string log = batchLog();
    noOncologyStepUnbuilt(log);
    noCardOrIdentifierStepUnbuilt(log);
    EXPECT_TRUE(log.find(u8(u8"  Файл прошел проверку")) != std::string::npos) << log;
    EXPECT_TRUE(log.find(u8(u8"  Файл принят")) != std::string::npos) << log;
    EXPECT_TRUE(fsys::exists(inst.home() / "REPORT" / "OK"));
    // No error; the only rows of the error table are the notes of the records removed or over
    // the volume.
    std::set<long> noted;
    for (const auto& [n, codes] : mek()) {
      EXPECT_EQ(codes, std::set<int>{0}) << n;
      noted.insert(n);
    }
    std::set<long> flagged;
    for (const auto& l : manifest(gen.manifest)) flagged.insert(l.recNo);
    EXPECT_EQ(noted, flagged);
    const std::string protocol = report(name.substr(0, 4) + ".TXT");
    EXPECT_NE(protocol.find(u8(u8"Всего записей подано    300")), std::string::npos) << protocol;
    EXPECT_NE(protocol.find(u8(u8"      из них принято    300")), std::string::npos) << protocol;

    const auto want = oracle(gen.file, paraclinic, checkupFinals());
    EXPECT_EQ(registerTotals(table, mo, paraclinic), want);
    // A check-up's final record keeps its tariff as SUMMA (its SUM_K, the case tariff, is in the
    // totals above).
    const std::set<int> finals = checkupFinals();
    long long tariffs = 0, summa = 0;
    for (const Row& r : rows(gen.file))
      if (finals.count(int(num(r, "COD_SPEC")))) tariffs += kop(num(r, "TARIF"));
    for (const Row& r : inst.rowsOf("DAT", table))
      if (int(num(r, "NPPLPU")) == mo && int(num(r, "MONTH")) == 4 && finals.count(int(num(r, "NPPDOCTOR"))))
        summa += kop(num(r, "SUMMA"));
    EXPECT_EQ(summa, tariffs);
    if (kind == 'N') { EXPECT_GT(tariffs, 0); }
    long long total = 0;
    for (const auto& [k, v] : want) total += v.sum;
    auto hdr = logRows(mo);
    ASSERT_EQ(hdr.size(), 1u);
    EXPECT_EQ(long(num(hdr[0], "OKREC")), 300);
    EXPECT_EQ(kop(num(hdr[0], "SUM_K")), total);

    // The same file made and received again replaces the month's rows: one set.
    deliver(kind, mo, 300, 21, {{"overvolume", 4}, {"removed", 3}});
    ASSERT_EQ(rvmo(name), 0) << batchLog();
    EXPECT_EQ(registerTotals(table, mo, paraclinic), want);
  }
};

TEST_F(Receive, AFaultyPolyclinicFileIsRefusedWithExactlyTheManifestsRecords) {
  ASSERT_TRUE(inst.made());
  const std::string ved = bytesOf("DAT", "VED2025"), hdr = bytesOf("DAT", "HDR");
  auto gen = deliver('N', 1, 300, 11, {{"foreign", 3}, {"insurer", 3}, {"tariff", 3}});
  EXPECT_EQ(rvmo("N0012504"), 3);
  const std::string log = batchLog();
  EXPECT_TRUE(std::regex_search(log, std::regex("^[0-9]{2}:[0-9]{2}:[0-9]{2} N0012504\\.DBF, " +
                                                u8(u8"прием") + "\r?\n")))
      << log;
  EXPECT_NE(log.find(u8(u8"  Файл не прошел проверку")), std::string::npos) << log;
  EXPECT_EQ(log.find(u8(u8"  Файл принят")), std::string::npos) << log;
  EXPECT_FALSE(fsys::exists(inst.home() / "REPORT" / "OK"));

  // The error table holds exactly the manifest's records, each with its family's code.
  const auto lines = manifest(gen.manifest);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(mek(), wantedCodes(lines));
  // List 1 has one block per faulty record, headed by its number and GUID1.
  const std::string list1 = report("n0011.txt");
  size_t blocks = 0;
  for (size_t p = list1.find('#'); p != std::string::npos; p = list1.find('#', p + 1)) ++blocks;
  EXPECT_EQ(blocks, lines.size()) << list1;
  for (const auto& l : lines) {
    const std::string head = "#" + plat::padl(std::to_string(l.recNo), 6) + " " + l.guid1;
    EXPECT_NE(list1.find(head), std::string::npos) << head;
  }
  EXPECT_NE(list1.find("(Cod_Smo='07')"), std::string::npos) << list1;
  // Each record's block, up to the next record's, names the fault of its family: the error
  // table's text of the code, and for the insurer code the value the record holds.
  std::map<int, std::string> errorText = errorTexts();
  for (const auto& l : lines) {
    SCOPED_TRACE(l.recNo);
    const std::string block = blockOf(list1, l);
    ASSERT_FALSE(block.empty());
    const int code = std::stoi(l.expect);
    ASSERT_FALSE(errorText[code].empty()) << code;
    EXPECT_NE(block.find(errorText[code]), std::string::npos) << block;
    if (code == 261) { EXPECT_NE(block.find("(Cod_Smo='07')"), std::string::npos) << block; }
  }
  // Nothing reached the year register or the receive log.
  EXPECT_EQ(bytesOf("DAT", "VED2025"), ved);
  EXPECT_EQ(bytesOf("DAT", "HDR"), hdr);
}

TEST_F(Receive, ProcedureCountsAndWorkersWithoutSpecialityAreRefused) {
  ASSERT_TRUE(inst.made());
  auto gen = deliver('N', 1, 300, 13, {{"bedday", 3}, {"worker", 3}});
  EXPECT_EQ(rvmo("N0012504"), 3) << batchLog();
  const auto lines = manifest(gen.manifest);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(mek(), wantedCodes(lines));
  const std::string list1 = report("n0011.txt");
  for (const auto& l : lines) {
    const std::string block = blockOf(list1, l);
    const std::string detail =
        l.expect == "809" ? ": Bed_Day=   3"
                          : "(Mr_Usl_N=\"<MR_USL_N><MR_N>1</MR_N><CODE_MD>11223344595</CODE_MD></MR_USL_N>\")";
    EXPECT_NE(block.find(detail), std::string::npos) << block;
  }
  for (const char* step : {"PCHBED_DAY", "PCHMR_USL_N", "PCHMED_DEV", "PCHWEI", "PCHHLEK_PR"})
    EXPECT_EQ(batchLog().find(step), std::string::npos) << batchLog();
}

TEST_F(Receive, MalignantVisitsWithoutTheirCaseBlockAndCrimeFlagsAreRefused) {
  ASSERT_TRUE(inst.made());
  auto gen = deliver('N', 1, 300, 12, {{"onkosl", 2}, {"crime", 2}});
  EXPECT_EQ(rvmo("N0012504"), 3);
  const std::string log = batchLog();
  EXPECT_NE(log.find(u8(u8"  Файл не прошел проверку")), std::string::npos) << log;
  noOncologyStepUnbuilt(log);
  const auto lines = manifest(gen.manifest);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(mek(), wantedCodes(lines));
  std::map<int, std::string> errorText = errorTexts();
  const std::string list1 = report("n0011.txt");
  for (const auto& l : lines) {
    SCOPED_TRACE(l.recNo);
    const std::string block = blockOf(list1, l);
    ASSERT_FALSE(block.empty()) << list1;
    const int code = std::stoi(l.expect);
    ASSERT_FALSE(errorText[code].empty()) << code;
    EXPECT_NE(block.find(errorText[code]), std::string::npos) << block;
    if (code == 2038) { EXPECT_NE(block.find("(Crime=2)"), std::string::npos) << block; }
  }
}

// From receive month 202503 a scheme of the record's criteria whose drug needs a test for the
// diagnosis (N021 and MGI of the installation) and is not given is reported: the receive opened
// MGI for its checks.
TEST_F(Receive, ASchemesDrugNotGivenIsReportedFromTheDrugTests) {
  ASSERT_TRUE(inst.made());
  auto addRows = [&](const std::string& table, const std::vector<std::map<std::string, plat::Value>>& rows) {
    std::vector<std::string> indexes;
    for (const auto& e : fsys::directory_iterator(inst.home() / "ECO")) {
      const std::string n = plat::text::upper(e.path().filename().string());
      if (n.rfind(table, 0) == 0 && n.size() == table.size() + 5 && plat::text::upper(e.path().extension().string()) == ".NTX")
        indexes.push_back(e.path().string());
    }
    plat::db::Workspace ws;
    ASSERT_TRUE(ws.use("T", inst.table("ECO", table).string(), plat::db::OpenMode::Exclusive, indexes));
    for (const auto& r : rows) {
      ws.at("T").append();
      for (const auto& [k, v] : r) ws.at("T").put(k, v);
    }
    ws.closeAll();
  };
  const plat::Date since = plat::Date::fromYmd(2020, 1, 1);
  addRows("N021", {{{"ID_ZAP", plat::Value(1)}, {"CODE_SH", plat::Value("sh0019")},
                    {"ID_LEKP", plat::Value("001235")}, {"DATEBEG", plat::Value(since)}}});
  addRows("MGI", {{{"ID_LEKP", plat::Value("001235")}, {"DS", plat::Value("C50")},
                   {"ID_IGH", plat::Value(1)}, {"ID_R_I", plat::Value(2)}, {"DATE_BEG", plat::Value(since)}}});
  auto gen = deliver('N', 1, 300, 21, {});
  long at = 0, n = 0;
  for (const Row& r : rows(gen.file)) {
    ++n;
    if (!at && txt(r, "COD_MKB") == "C50.9") at = n;
  }
  ASSERT_GT(at, 0);
  {
    plat::db::Workspace ws;
    ASSERT_TRUE(ws.use("R", (inst.home() / "IMPORT" / fsys::path(gen.file).filename()).string(),
                       plat::db::OpenMode::Exclusive));
    ws.at("R").goTo(uint32_t(at));
    ws.at("R").put("CRIT_EX", plat::Value("sh0019"));
    ws.closeAll();
  }
  EXPECT_EQ(rvmo("N0012504"), 3);
  const auto m = mek();
  ASSERT_TRUE(m.count(at)) << batchLog();
  EXPECT_TRUE(m.at(at).count(2226));
  EXPECT_EQ(m.size(), 1u);
}

// The demo's ambulance register (its seed and faults) is refused for its planted faults alone.
TEST_F(Receive, TheDemosAmbulanceFileIsRefusedForItsPlantedFaultsOnly) {
  ASSERT_TRUE(inst.made());
  auto gen = deliver('F', 3, 150, 2504, {{"foreign", 2}, {"insurer", 2}});
  EXPECT_EQ(rvmo("F0032504"), 3);
  noOncologyStepUnbuilt(batchLog());
  EXPECT_EQ(mek(), wantedCodes(manifest(gen.manifest)));
}

// An ambulance register with feldsher calls of a brigade that cannot be and records that take an
// earlier record's GUID1: refused for exactly the manifest's records, the brigades with 352 and
// both records of each pair with the pair's number in a row of the flag 6 (class 207), list 1 opening
// the pairs with their heading; the same register without the faults is accepted.
TEST_F(Receive, ImpossibleBrigadesAndRepeatedIdentifiersOfAnAmbulanceFile) {
  ASSERT_TRUE(inst.made());
  auto gen = deliver('F', 3, 200, 7, {{"brigade", 3}, {"dupguid", 2}});
  EXPECT_EQ(rvmo("F0032504"), 3) << batchLog();
  noCardOrIdentifierStepUnbuilt(batchLog());
  const auto lines = manifest(gen.manifest);
  ASSERT_EQ(lines.size(), 7u);
  std::map<long, std::set<int>> want;
  std::map<long, int> pairOf;
  for (const auto& l : lines) {
    if (l.expect.rfind("6:", 0) == 0) {
      pairOf[l.recNo] = std::stoi(l.expect.substr(2));
      want[l.recNo].insert(pairOf[l.recNo]);
    } else {
      EXPECT_EQ(l.expect, "352");
      want[l.recNo].insert(352);
    }
  }
  EXPECT_EQ(pairOf.size(), 4u);
  EXPECT_EQ(mek(), want);
  std::multiset<int> pairRows;
  for (const Row& r : rows(caseless(inst.home() / "REPORT", "MEK.DBF"))) {
    const long n = long(num(r, "N_REC"));
    if (int(num(r, "PRIZN")) == 6) {
      pairRows.insert(int(num(r, "NPP_ERR")));
      EXPECT_EQ(int(num(r, "MEK_ID")), 207);
      EXPECT_EQ(int(num(r, "NPP_ERR")), pairOf[n]) << n;
    } else {
      EXPECT_EQ(int(num(r, "NPP_ERR")), 352) << n;
    }
  }
  EXPECT_EQ(pairRows, (std::multiset<int>{1, 1, 2, 2}));
  const std::string list1 = report("f0031.txt");
  EXPECT_NE(list1.find(u8(u8"Дубли по Guid1 (заполненным)")), std::string::npos) << list1;

  deliver('F', 3, 200, 7, {});
  EXPECT_EQ(rvmo("F0032504"), 0) << batchLog();
}

// A polyclinic register with appeals and planted faults of result and removal reason: the error
// table holds exactly the manifest's records with their details, no record of an appeal, and the
// run names none of the checks of dates, visits, results and outcomes among those not run.
TEST_F(Receive, ResultAndRemovalReasonFaultsAreTheOnlyRowsOfAFileWithAppeals) {
  ASSERT_TRUE(inst.made());
  auto gen = deliver('N', 1, 300, 11, {{"result", 3}, {"delprev", 3}});
  EXPECT_EQ(rvmo("N0012504"), 3);
  const auto lines = manifest(gen.manifest);
  ASSERT_EQ(lines.size(), 6u);
  const auto want = wantedCodes(lines);
  EXPECT_EQ(mek(), want);
  // each row's comment names the record's value
  for (const Row& r : rows(caseless(inst.home() / "REPORT", "MEK.DBF"))) {
    const int code = int(num(r, "NPP_ERR"));
    const std::string comment = txt(r, "COMMENT");
    const std::string detail = code == 297 ? "\"3\" (Rslt= 99)" : "(Del_Prev=7)";
    EXPECT_NE(comment.find(detail), std::string::npos) << comment;
  }
  // the file has appeals, and none of their records is in the error table
  long appealRecords = 0;
  for (const Row& r : rows(gen.file)) {
    if (num(r, "OBR_VIS") == 0) continue;
    ++appealRecords;
    EXPECT_EQ(want.count(long(num(r, "#RECNO"))), 0u);
  }
  EXPECT_GT(appealRecords, 0);
  const std::string log = batchLog();
  const size_t at = log.find(u8(u8"Не выполнены проверки: "));
  const std::string notRun = at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
  for (const char* name : {"CHVISIT_DATE", "PCHPR_NOV", "PCHDEL_PREV", "PCHP_PER", "PCHNPL", "PCHTAL_D",
                           "PCHTAL_P", "PCHTAL_NUM", "PCHVB_P", "CHTYP_VIPIS", "CHBED_REAN", "PCHOBR_VIS",
                           "PCHVISIT_NXT", "PDEFVISOBR", "PDEFUSLDIAL", "PCHRSLT", "PCHISHOD"}) {
    const std::string n(name);
    EXPECT_EQ(notRun.find(" " + n + ","), std::string::npos) << n;
    EXPECT_EQ(notRun.find(" " + n + "\r"), std::string::npos) << n;
  }
}

TEST_F(Receive, ACleanPolyclinicFileIsAcceptedWithTheOraclesSums) {
  acceptedAsTheOracleSays('N', 1, "VED2025", false);
  // the clean file held check-ups, priced at their case tariff
  auto gen = deliver('N', 1, 300, 21, {{"overvolume", 4}, {"removed", 3}});
  const std::set<int> finals = checkupFinals();
  long checkups = 0;
  for (const Row& r : rows(gen.file)) checkups += finals.count(int(num(r, "COD_SPEC")));
  EXPECT_GT(checkups, 0);
}

// A clean polyclinic file's shares reach the year register: per place, insurer and speciality,
// SUMV2 sums what the visits of each appeal take of its final record's tariff (shared in whole
// kopecks, the kopecks left over one each to the first visits in file order) and, for each
// check-up, what its concluding examination takes: the whole case tariff, raised by 5 % when a
// component fell on a weekend.
TEST_F(Receive, TheSharesOfAppealsAndCheckUpsReachTheYearRegister) {
  ASSERT_TRUE(inst.made());
  auto gen = deliver('N', 1, 300, 21, {});
  ASSERT_EQ(rvmo("N0012504"), 0) << batchLog() << codesOf(mek());
  const std::vector<Row> all = rows(gen.file);
  const std::set<int> finals = checkupFinals();
  // the concluding examination of the check-ups: the type-2 examination row of DETAIL 1
  std::set<int> concluding;
  for (const Row& d : inst.rowsOf("DAT", "DISPSPC"))
    if (int(num(d, "TYP")) == 2 && int(num(d, "DETAIL")) == 1) concluding.insert(int(num(d, "SPECIAL_ID")));
  ASSERT_FALSE(concluding.empty());
  using Key3 = std::tuple<int, int, int>;  // place, insurer, speciality
  auto keyOf = [](const Row& r) {
    return Key3{int(num(r, "PLACE")), std::stoi(txt(r, "COD_SMO")), int(num(r, "COD_SPEC"))};
  };
  std::map<Key3, long long> want;
  std::map<std::string, const Row*> appealFinal;
  std::map<std::string, std::vector<const Row*>> appealVisits;  // in file order
  long shared = 0, examined = 0;
  for (const Row& r : all) {
    const std::string g2 = txt(r, "GUID2");
    if (int(num(r, "OBR_VIS")) == 1) appealFinal[g2] = &r;
    if (int(num(r, "OBR_VIS")) == 2) appealVisits[g2].push_back(&r);
  }
  for (const auto& [g2, visits] : appealVisits) {
    ASSERT_TRUE(appealFinal.count(g2)) << g2;
    const long long total = kop(num(*appealFinal[g2], "TARIF"));
    if (total == 0) continue;  // a patient attached to the MO: the appeal is paid per head
    const long long n = static_cast<long long>(visits.size()), each = total / n, left = total % n;
    for (long long i = 0; i < n; ++i) want[keyOf(*visits[size_t(i)])] += each + (i < left ? 1 : 0);
    ++shared;
  }
  for (const Row& fin : all) {
    if (!finals.count(int(num(fin, "COD_SPEC")))) continue;
    for (const Row& r : all)
      if (txt(r, "GUID2") == txt(fin, "GUID1") && concluding.count(int(num(r, "COD_SPEC")))) {
        want[keyOf(r)] += kop(checkupTariff(all, fin));
        ++examined;
      }
  }
  EXPECT_GT(shared, 0);
  EXPECT_GT(examined, 0);
  std::map<Key3, long long> got;
  for (const Row& r : inst.rowsOf("DAT", "VED2025"))
    if (int(num(r, "NPPLPU")) == 1 && int(num(r, "MONTH")) == 4 && kop(num(r, "SUMV2")) != 0)
      got[{int(num(r, "PLACE")), int(num(r, "NPPSMO")), int(num(r, "NPPDOCTOR"))}] += kop(num(r, "SUMV2"));
  EXPECT_EQ(got, want);
}

// Check-ups without their blood test and a person's second check-up are refused: the error table
// holds exactly the manifest's records and codes, with the flags of the case pass (2) and the
// duplicate pass (3), and each list heads its findings once.
TEST_F(Receive, IncompleteAndRepeatedCheckUpsAreRefused) {
  ASSERT_TRUE(inst.made());
  auto gen = deliver('N', 1, 300, 31, {{"dispmiss", 2}, {"dispdup", 1}});
  EXPECT_EQ(rvmo("N0012504"), 3) << batchLog();
  const auto lines = manifest(gen.manifest);
  ASSERT_EQ(lines.size(), 6u);
  std::map<long, std::set<int>> want;
  for (const auto& l : lines) want[l.recNo].insert(std::stoi(l.expect));
  EXPECT_EQ(mek(), want);
  std::map<int, std::set<int>> flags;
  for (const Row& r : rows(caseless(inst.home() / "REPORT", "MEK.DBF")))
    flags[int(num(r, "NPP_ERR"))].insert(int(num(r, "PRIZN")));
  EXPECT_EQ(flags, (std::map<int, std::set<int>>{{222, {3}}, {444, {2}}, {981, {2}}}));
  const std::string list1 = report("n0011.txt");
  for (const char8_t* head : {u8"Проверка данных по случаям диспансеризации или мед.осмотров",
                              u8"Дубли по случаям диспансеризации и мед.осмотров"}) {
    const size_t at = list1.find(u8(head));
    EXPECT_NE(at, std::string::npos) << list1;
    EXPECT_EQ(list1.find(u8(head), at + 1), std::string::npos) << list1;
  }
}

// A one-bed stay repeated under another case history: both beds are refused with 222 of the
// duplicate pass (flag 1), listed as one finding.
TEST_F(Receive, ARepeatedStayIsRefusedOnBothBeds) {
  ASSERT_TRUE(inst.made());
  auto gen = deliver('S', 2, 60, 7, {{"staydup", 1}});
  EXPECT_EQ(rvmo("S0022504"), 3) << batchLog();
  const auto lines = manifest(gen.manifest);
  ASSERT_EQ(lines.size(), 2u);
  std::map<long, std::set<int>> want;
  for (const auto& l : lines) want[l.recNo].insert(222);
  EXPECT_EQ(mek(), want);
  for (const Row& r : rows(caseless(inst.home() / "REPORT", "MEK.DBF")))
    EXPECT_EQ(int(num(r, "PRIZN")), 1);
  const std::string list1 = report("s0021.txt");
  EXPECT_NE(list1.find(u8(u8"     1 Дубль лечения")), std::string::npos) << list1;
}

// A polyclinic file holds dental visits at place 7 with their units of work and day stays at the
// polyclinic's day hospital, place 6 (cases of USL_OK 2 paid by their group): it is accepted in
// batch, the register's place 7 rows sum the units in UET_ALL and its place 6 rows the cases in
// VISIT and their days in BED_DAY.
TEST_F(Receive, DentalVisitsAndDayStaysCarryTheirUnitsAndDaysIntoTheRegister) {
  ASSERT_TRUE(inst.made());
  auto gen = deliver('N', 1, 300, 23, {});
  ASSERT_EQ(rvmo("N0012504"), 0) << batchLog();
  EXPECT_NE(batchLog().find(u8(u8"  Файл принят")), std::string::npos) << batchLog();
  double units = 0;
  long dental = 0, stays = 0, days = 0;
  for (const Row& r : rows(gen.file)) {
    if (int(num(r, "PLACE")) == 7) {
      units += num(r, "UET");
      ++dental;
    }
    if (int(num(r, "PLACE")) == 6) {
      EXPECT_EQ(int(num(r, "USL_OK")), 2);
      EXPECT_EQ(txt(r, "PURPOSE"), "Д"_cp);
      EXPECT_GT(num(r, "KSG"), 0);
      EXPECT_EQ(num(r, "BED_DAY"), 0);  // a day stay states no procedure days
      ++stays;
      days += stayDays(r);
    }
  }
  ASSERT_GT(dental, 0);
  ASSERT_GT(stays, 0);
  double registered = 0;
  long registeredStays = 0, registeredDays = 0;
  for (const Row& r : inst.rowsOf("DAT", "VED2025")) {
    if (int(num(r, "NPPLPU")) != 1 || int(num(r, "MONTH")) != 4) continue;
    if (int(num(r, "PLACE")) == 7) registered += num(r, "UET_ALL");
    if (int(num(r, "PLACE")) == 6) {
      registeredStays += long(num(r, "VISIT"));
      registeredDays += long(num(r, "BED_DAY"));
    }
  }
  EXPECT_EQ(kop(registered), kop(units));
  EXPECT_EQ(registeredStays, stays);
  EXPECT_EQ(registeredDays, days);
}

TEST_F(Receive, ACleanParaclinicFileIsAcceptedIntoTheParaclinicRegister) {
  acceptedAsTheOracleSays('C', 1, "PAR2025", true);
}

}  // namespace

namespace {

// A hospital register of stays paid by their group is accepted whole (its sums wait for the
// grouper): the log's verdicts and the receive log row's count.
TEST_F(Receive, ACleanHospitalFileIsAccepted) {
  ASSERT_TRUE(inst.made());
  auto gen = deliver('S', 2, 120, 5, {{"overvolume", 2}, {"removed", 2}});
  const int status = rvmo("S0022504");
  ASSERT_EQ(status, 0) << codesOf(mek());
  const std::string log = batchLog();
  noCardOrIdentifierStepUnbuilt(log);
  EXPECT_NE(log.find(u8(u8"  Файл прошел проверку")), std::string::npos) << log;
  EXPECT_NE(log.find(u8(u8"  Файл принят")), std::string::npos) << log;
  auto hdr = logRows(2);
  ASSERT_EQ(hdr.size(), 1u);
  EXPECT_EQ(long(num(hdr[0], "OKREC")), 120);
}

}  // namespace

namespace {

// A hospital register whose beds state another group than the grouper's or the model version of
// an earlier year is refused with exactly those beds, each with its family's code and detail.
TEST_F(Receive, AHospitalFileOfWrongGroupsAndModelsIsRefusedWithExactlyThoseBeds) {
  ASSERT_TRUE(inst.made());
  const std::string ved = bytesOf("DAT", "VED2025");
  auto gen = deliver('S', 2, 120, 7, {{"ksg", 2}, {"model", 2}});
  EXPECT_EQ(rvmo("S0022504"), 3) << batchLog();
  EXPECT_NE(batchLog().find(u8(u8"  Файл не прошел проверку")), std::string::npos) << batchLog();
  const auto lines = manifest(gen.manifest);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(mek(), wantedCodes(lines)) << codesOf(mek());
  const std::string list1 = report("s0021.txt");
  for (const auto& l : lines) {
    SCOPED_TRACE(l.recNo);
    const std::string block = blockOf(list1, l);
    ASSERT_FALSE(block.empty()) << list1;
    EXPECT_NE(block.find(l.expect == "1168" ? "(MODEL_ID=12)" : ": KSG="), std::string::npos) << block;
  }
  EXPECT_EQ(bytesOf("DAT", "VED2025"), ved);
}

}  // namespace

namespace {

// December 2024: the insurer whose contracts pay only its working population (the contracts of
// every insurer's non-working population begin in 2025) is not drawn; every record of a clean
// register finds its contract.
TEST(ReceiveMonths, ACleanRegisterOfDecember2024FindsAContractForEveryRecord) {
  Installation inst{"e2e2412"};
  ASSERT_TRUE(inst.made());
  auto r = inst.generate('N', 1, 2412, 50, 5, {}, inst.path("oracle"));
  for (const std::string& f : {r.file, r.companion})
    if (!f.empty())
      fsys::copy_file(f, inst.home() / "IMPORT" / fsys::path(f).filename(),
                      fsys::copy_options::overwrite_existing);
  EXPECT_EQ(inst.receive("N0012412", "0"), 0) << inst.batchLog();
  std::set<int> codes;
  for (const Row& e : rows(caseless(inst.home() / "REPORT", "MEK.DBF"))) codes.insert(int(num(e, "NPP_ERR")));
  EXPECT_EQ(codes.count(326), 0u);
  EXPECT_NE(inst.batchLog().find(u8(u8"  Файл прошел проверку")), std::string::npos) << inst.batchLog();
}

// Unknown diagnoses and section codes refuse a polyclinic and a paraclinic file with exactly the
// manifest's records: the error table's codes, list 1's blocks with the wording and the detail of
// each fault, and a not-built line that no longer names the diagnosis and service checks.
TEST_F(Receive, UnknownDiagnosesAndSectionCodesRefuseTheFileWithExactlyThoseRecords) {
  ASSERT_TRUE(inst.made());
  std::map<int, std::string> errorText = errorTexts();
  const std::map<int, std::string> detail = {
      {286, " (COD_MKB='Q99.9')"}, {1398, u8(u8"указан код раздела (Vid_Vme='A06.09')")}};
  struct File {
    char kind;
    const char* name;
    std::vector<std::pair<std::string, long>> errors;
    size_t faults;
  };
  const File files[] = {{'N', "N0012504", {{"diagnosis", 3}}, 3},
                        {'C', "C0012504", {{"diagnosis", 2}, {"sectioncode", 2}}, 4}};
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    auto gen = deliver(f.kind, 1, 120, 7, f.errors);
    EXPECT_EQ(rvmo(f.name), 3) << batchLog();
    const auto lines = manifest(gen.manifest);
    ASSERT_EQ(lines.size(), f.faults);
    EXPECT_EQ(mek(), wantedCodes(lines));
    const std::string list1 = report(std::string(f.name).substr(0, 4) + "1.txt");
    for (const auto& l : lines) {
      SCOPED_TRACE(l.recNo);
      const std::string block = blockOf(list1, l);
      ASSERT_FALSE(block.empty()) << list1;
      const int code = std::stoi(l.expect);
      ASSERT_FALSE(errorText[code].empty()) << code;
      EXPECT_NE(block.find(errorText[code]), std::string::npos) << block;
      EXPECT_NE(block.find(detail.at(code)), std::string::npos) << block;
    }
    const std::string log = batchLog();
    const size_t nb = log.find(u8(u8"Не выполнены проверки: "));
    const std::string notBuilt = nb == std::string::npos ? std::string() : log.substr(nb, log.find('\n', nb) - nb) + ",";
    for (const char* n : {"RULE_KSG_NOTE", "PMEDUS_ID7", "PMEDUS_ID1", "PMEDUS_ID4", "PMEDUS_ID5",
                          "PMEDUS_ID6", "PCHVID_VME", "PCHCRIT_EX", "CHECKMKB", "CHCROSSMKB",
                          "PCHDS1_PR", "PCHC_ZAB", "PDRUG_MODE"}) {
      EXPECT_EQ(notBuilt.find(std::string(" ") + n + ","), std::string::npos) << n << notBuilt;
      EXPECT_EQ(notBuilt.find(std::string(",") + n + ","), std::string::npos) << n;
    }
  }
}

}  // namespace

// Care of a speciality whose licence lapsed and identity documents with a cut number: the file is
// refused for exactly those records, the licence's with an empty comment and the document's with
// its detail, and the protocol lists the tariff not permitted once, before the pointer to the
// rejected records. None of the person and MO checks is left among the steps not run.
TEST_F(Receive, CareTheLicencesDoNotPermitAndCutDocumentNumbersAreRefused) {
  ASSERT_TRUE(inst.made());
  auto gen = deliver('N', 1, 300, 29, {{"licence", 3}, {"document", 3}});
  EXPECT_EQ(rvmo("N0012504"), 3);
  const std::string log = batchLog();
  for (const char* name :
       {"PCHVNOV_D", "PCHVNOV_M", "PCHECKFIO2", "PCHDOST", "PCHECKNOVOR", "PCHOS_SLUCH",
        "_CHECKCDOC", "_CHECKSDOC", "_CHECKNDOC", "_CHDOCDATE", "_CHDOCORG", "CHSTRNUM", "PCHSOC",
        "FCHECKPLAC", "PCHNPR_MO", "PCHNPR_DATE", "PCHLPU_TO", "PCHLPU_REF", "PCHPODR",
        "PCHATTACH", "CHLPUFROM2", "CHLICENZ", "PCHUIDSPMO", "RULE_NHISTORY", "RULE_CONSULT_RIGHTS"}) {
    const size_t line = log.find(u8(u8"Не выполнены проверки"));
    if (line == std::string::npos) break;
    const std::string notBuilt = log.substr(line, log.find('\n', line) - line);
    EXPECT_EQ(std::regex_search(notBuilt, std::regex(std::string("[ ,]") + name + "(,|$|\r)")), false)
        << name;
  }
  const auto lines = manifest(gen.manifest);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(mek(), wantedCodes(lines));
  const std::regex number(u8(u8": не соответствует шаблону номера для данного типа документа УДЛ "
                             u8"\\(DocType='14', DocNum='[0-9]{5}', шаблон номера='999999'\\)"));
  for (const Row& r : rows(caseless(inst.home() / "REPORT", "MEK.DBF"))) {
    const std::string comment = plat::text::toUtf8(plat::rtrim(txt(r, "COMMENT")));
    if (int(num(r, "NPP_ERR")) == 1778) {
      EXPECT_EQ(comment, "");
    }
    if (int(num(r, "NPP_ERR")) == 270) {
      EXPECT_TRUE(std::regex_match(comment, number)) << comment;
    }
  }
  const std::string protocol = report("N001.TXT");
  const std::string heading =
      u8(u8"ВНИМАНИЕ! Есть тарифы (спец./профили коек), которые не разрешены для оплаты МП в "
         u8"соответствии с ТС и(или) лицензией по справочнику LICENZ.DBF:");
  const std::string finding = u8(u8"- Неврология(взр) (код 1005), Апрель, 2025");
  const size_t at = protocol.find(heading);
  ASSERT_NE(at, std::string::npos) << protocol;
  // an empty line before the heading, the finding right after it, once
  EXPECT_TRUE(std::regex_search(protocol.substr(0, at), std::regex("\\n\\r?\\n$"))) << protocol;
  const size_t f = protocol.find(finding, at);
  ASSERT_NE(f, std::string::npos) << protocol;
  EXPECT_TRUE(std::regex_match(protocol.substr(at + heading.size(), f - at - heading.size()),
                               std::regex("\\r?\\n")));
  EXPECT_EQ(protocol.find(finding, f + 1), std::string::npos);
  const size_t rejected =
      protocol.find(u8(u8"ВНИМАНИЕ! Есть данные, которые забракованы по объективным причинам"));
  ASSERT_NE(rejected, std::string::npos) << protocol;
  EXPECT_LT(f, rejected);
}

// A visit purpose other than the visit's and appointments on a single visit refuse the file with
// exactly those records, each with its wording and detail; a clean register of the same seed is
// accepted, and the protocol no longer names the dispensary, appointment and incentive checks
// among those not run.
TEST_F(Receive, VisitPurposesAndAppointmentsOutsideAnExaminationAreRefused) {
  ASSERT_TRUE(inst.made());
  std::map<int, std::string> errorText = errorTexts();
  const std::map<int, std::string> detail = {
      {1183, u8(u8"(P_Cel='2.6', д.б. '1.0')")}, {1896, "(Naz='N=1~R=3~IDDOKT=27~V=1')"}};
  auto gen = deliver('N', 1, 300, 5, {{"pcel", 3}, {"naz", 2}});
  EXPECT_EQ(rvmo("N0012504"), 3) << batchLog();
  const auto lines = manifest(gen.manifest);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(mek(), wantedCodes(lines));
  const std::string list1 = report("N0011.txt");
  for (const auto& l : lines) {
    SCOPED_TRACE(l.recNo);
    const std::string block = blockOf(list1, l);
    ASSERT_FALSE(block.empty()) << list1;
    const int code = std::stoi(l.expect);
    ASSERT_FALSE(errorText[code].empty()) << code;
    EXPECT_NE(block.find(errorText[code]), std::string::npos) << block;
    EXPECT_NE(block.find(detail.at(code)), std::string::npos) << block;
  }
  deliver('N', 1, 300, 5, {});
  EXPECT_EQ(rvmo("N0012504"), 0) << batchLog();
  const std::string log = batchLog();
  const size_t line = log.find(u8(u8"Не выполнены проверки"));
  const std::string notBuilt = line == std::string::npos ? std::string() : log.substr(line, log.find('\n', line) - line);
  for (const char* name : {"PCHDISPSPC", "PCHAGEDISP", "PCHPR_D_N", "PCHP_OTK", "PCHTEL", "PCHVBR",
                           "PCHINV", "PCHNAZ", "PCHP_CEL", "PCHDISP_ORG", "PCHMSE", "PCHDISP_OUT",
                           "CHRES_DOSM", "PCHSTIMULQX", "PCHREAB"})
    EXPECT_FALSE(std::regex_search(notBuilt, std::regex(std::string("[ ,]") + name + "(,|$|\r)")))
        << name << notBuilt;
}
namespace {

// Clean registers of every kind of care of months since 2022 (the template of each year, the
// drug modes and visit dates of 2022, the companion and the classifiers of 2025) are received
// in mode "0" with every step built: accepted, no error row, and neither the batch log nor the
// protocol names a check not run.
TEST(ReceiveMonths, CleanRegistersOfEveryKindAndYearPassWithEveryStepBuilt) {
  struct Case {
    char kind;
    int mo, yymm;
  };
  std::vector<Case> cases;
  for (int yymm : {2202, 2307, 2406, 2505})
    for (const Case c : {Case{'N', 1, yymm}, Case{'C', 1, yymm}, Case{'S', 2, yymm}, Case{'F', 3, yymm}})
      cases.push_back(c);
  cases.push_back({'S', 2, 2503});
  const std::string notRun = u8(u8"Не выполнены проверки");
  for (const Case& c : cases) {
    const std::string name = mkreg::fileName(c.kind, c.mo, 2000 + c.yymm / 100, c.yymm % 100);
    SCOPED_TRACE(name);
    Installation inst{"bar"};
    ASSERT_TRUE(inst.made());
    mkreg::Result gen;
    try {
      gen = inst.generate(c.kind, c.mo, c.yymm, 60, 3);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the demo installation cannot give the register: " << e.what();
      continue;
    }
    const std::string stem = fsys::path(gen.file).stem().string();
    const int status = inst.receive(stem, "0");
    const std::string log = inst.batchLog();
    const fsys::path protocolFile = caseless(inst.home() / "REPORT", stem.substr(0, 4) + ".TXT");
    ASSERT_FALSE(protocolFile.empty());
    const std::string protocol = plat::text::toUtf8(readAll(protocolFile));
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find(u8(u8"  Файл прошел проверку")), std::string::npos) << log;
    EXPECT_EQ(log.find(notRun), std::string::npos) << log;
    EXPECT_EQ(protocol.find(notRun), std::string::npos) << protocol;
    std::string codes;
    for (const Row& r : rows(caseless(inst.home() / "REPORT", "MEK.DBF")))
      codes += " #" + std::to_string(long(num(r, "N_REC"))) + ":" + std::to_string(int(num(r, "NPP_ERR")));
    EXPECT_EQ(codes, "");
  }
}

}  // namespace
