// tests/reception/transfer/transfer_test.cpp: the transfer into fixture year registers, the log
// row, the lock wait, serialised transfers and crashes at every step.
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "platform/db/verify.hpp"
#include "platform/fs/files.hpp"
#include "reception/driver.hpp"
#include "reception/transfer.hpp"
#include "startup/registers.hpp"
#include "tests/reception/receive_fixture.hpp"
#include "tests/support/process.hpp"

namespace {

using plat::Date;
using plat::Value;
namespace con = plat::con;
namespace db = plat::db;

// The position in the list matters: entry i goes into the file numbered i+1 and becomes order i+1
// of the register. STR pads to a fixed width, so MO 1 and month 1 make the key start "   1 1" and
// the rows of one MO and month lie together.
const std::vector<std::string> kVedKeys = {
    "STR(NPPLPU,4)+STR(MONTH,2)+STR(PLACE,2)+STR(NPPSMO,2)",
    "STR(NPPLPU,4)+STR(MONTH,2)+STR(PLACE,2)+STR(NPPDOCTOR,4)",
    "STR(NPPLPU,4)+STR(MONTH,2)+STR(PLACE,2)+PURPOSE", "STR(ATTACH,4)+STR(MONTH,2)+STR(PLACE,2)+PURPOSE"};
// These keys hold no PLACE, unlike those of `VED`. As there, the fourth one starts with the
// attachment MO.
const std::vector<std::string> kParKeys = {
    "STR(NPPLPU,4)+STR(MONTH,2)+PURPOSE+STR(NPPSMO,2)", "STR(LPU_FROM,4)+STR(MONTH,2)+STR(NPPLPU,4)+PURPOSE",
    "CODCITY+STR(MONTH,2)+STR(NPPLPU,4)+PURPOSE", "STR(ATTACH,4)+STR(MONTH,2)+PURPOSE+STR(NPPLPU,4)"};

// A test builds its year register with registers(), fills the summary table with ldat(), runs
// rc::FPRIEMDATA and, for the log row, rc::PWRHDR, then reads the result back with month1(),
// hdrRows() and indexesSound(). Tests that run the transfer in a child process close the tables
// first, let the child open its own through childTables(), and call reopen() afterwards.
class Transfer : public rctest::Receive {
 protected:
  // row() writes MONTH 1, so the receive month of the base fixture, June, is replaced by January.
  Transfer() { month("202401", 2); }

  // A register with `rows`, its four indexes, and `HDR`, `PLAC` (places 1, 5, 6 and 10).
  void registers(const std::string& name, const std::vector<rctest::Row>& rows) {
    // The rows are written first and the indexes built over them under an exclusive open. The
    // register is then closed, and reopen() opens it shared with its index files, which is how the
    // transfer finds it.
    auto& ws = su::workspace();
    const bool par = name == "PAR";
    const std::string stem = name + "2024";
    makeTable("DAT/" + stem + ".DBF", rc::readTemplate(name), rows);
    ASSERT_TRUE(ws.use(name, "C:\\RVMO\\DAT\\" + stem + ".DBF", db::OpenMode::Exclusive));
    const auto& keys = par ? kParKeys : kVedKeys;
    std::vector<std::string> files;
    for (size_t i = 0; i < keys.size(); ++i) {
      files.push_back("C:\\RVMO\\DAT\\" + stem + std::to_string(i + 1) + ".NTX");
      ws.at(name).createIndex(keys[i], files.back());
    }
    ws.close(name);
    // reopen() walks this map, so a register has to be recorded here before the call below.
    indexes[name] = files;
    // A test may build two registers; the second call must not replace the log and the place table
    // made by the first.
    if (!std::filesystem::exists(at("DAT/HDR.DBF"))) {
      makeTable("DAT/HDR.DBF", rc::readTemplate("HDR"), {});
      // Place 99, which a test below uses, has no row here on purpose: rows of a place unknown to
      // this table must survive a transfer.
      makeTable("DAT/PLAC.DBF", {{"PLACE", 'N', 2, 0}, {"FUNICUM", 'N', 1, 0}},
                {{{"PLACE", 1}, {"FUNICUM", 1}}, {{"PLACE", 5}, {"FUNICUM", 4}},
                 {{"PLACE", 6}, {"FUNICUM", 2}}, {{"PLACE", 10}, {"FUNICUM", 5}}});
      ASSERT_TRUE(ws.use("PLAC", "C:\\RVMO\\DAT\\PLAC.DBF", db::OpenMode::Exclusive));
      ws.at("PLAC").createIndex("STR(PLACE,2)", "C:\\RVMO\\DAT\\PLAC1.NTX");
      ws.close("PLAC");
    }
    reopen();
  }
  void reopen() {
    auto& ws = su::workspace();
    // The index files are passed in the order of the key list, so order numbers match it. A failed
    // ASSERT leaves just this helper, not the calling test, which then goes on with tables
    // missing.
    for (auto& [name, files] : indexes)
      ASSERT_TRUE(ws.use(name, "C:\\RVMO\\DAT\\" + name + "2024.DBF", db::OpenMode::Shared, files));
    ASSERT_TRUE(ws.use("HDR", "C:\\RVMO\\DAT\\HDR.DBF", db::OpenMode::Shared));
    ASSERT_TRUE(ws.use("PLAC", "C:\\RVMO\\DAT\\PLAC.DBF", db::OpenMode::Shared,
                       {"C:\\RVMO\\DAT\\PLAC1.NTX"}));
  }

  // VISIT doubles as the label by which a test recognises a row, and SUM_K is ten times that, so
  // visit 10 brings 100 into the totals.
  static rctest::Row row(int mo, int place, int smo, int visit) {
    return {{"NPPLPU", mo}, {"MONTH", 1}, {"PLACE", place}, {"NPPSMO", smo}, {"VISIT", visit},
            {"SUM_K", 10.0 * visit}, {"PURPOSE", std::string("1 ")}};
  }
  // LDAT of the receive with `rows`.
  void ldat(const std::vector<rctest::Row>& rows) {
    // Has to come first: the rows below go into the `LDAT` area that this call provides.
    rc::PCRLDAT();
    auto& l = su::workspace().at("LDAT");
    for (const auto& r : rows) {
      l.append();
      for (const auto& [k, v] : r)
        if (l.fieldPos(k) > 0) l.put(k, v);
    }
    // A child process opens this table from its file, so the rows must have left this process's
    // buffers.
    l.flush();
  }
  // The live rows of MO 1, month 1 as "place/insurer/visit", sorted.
  std::multiset<std::string> month1(const std::string& reg = "VED") {
    // Order 0 walks the file itself, so a damaged index cannot hide a row from the comparison. The
    // multiset keeps repeats, so a row loaded twice shows up. PLACE reads as 0 where the register
    // has no such field. The area is left in file order.
    auto& a = su::workspace().at(reg);
    std::multiset<std::string> r;
    a.setOrder(0);
    for (a.goTop(); !a.eof(); a.skip())
      if (int(a.get("NPPLPU").number()) == 1 && int(a.get("MONTH").number()) == 1)
        r.insert(std::to_string(int(a.fieldPos("PLACE") > 0 ? a.get("PLACE").number() : 0)) + "/" +
                 std::to_string(int(a.get("NPPSMO").number())) + "/" +
                 std::to_string(int(a.get("VISIT").number())));
    return r;
  }
  // A child process's tables: the MO, the registers and the summary table of the receive.
  void childTables() {
    // Nobody sits at a child's keyboard, so its messages have to go the batch way. `LDAT` is
    // opened exclusively below, which works only after the parent has closed its own.
    fw::setBatchMode(true);
    EXPECT_TRUE(su::workspace().use("LPU", "C:\\RVMO\\LPU.DBF", db::OpenMode::Shared));
    reopen();
    EXPECT_TRUE(su::workspace().use("LDAT", "C:\\RVMO\\TMP\\LOADDAT.DBF", db::OpenMode::Exclusive));
  }
  uint32_t hdrRows() { return su::workspace().at("HDR").lastRec(); }
  bool indexesSound(const std::string& reg = "VED") {
    auto& a = su::workspace().at(reg);
    for (int n = 1; n <= a.orderCount(); ++n)
      if (!db::verifyOrder(a, n).ok) return false;
    return true;
  }
  std::map<std::string, std::vector<std::string>> indexes;
};

// Place 5 of MO 1 is received again: its visits 2 and 3 go, while place 1 and the unknown place 99
// keep their rows. Of the seven summary rows three are loaded. The row with DISP_PRE and no
// DATE_TAR, those with OVER_MZ 4 and 5, and the one with P_OTK stay out.
TEST_F(Transfer, HospitalReplacesOnlyItsPlacesAndTheFilterHolds) {
  registers("VED", {row(1, 1, 57, 1), row(1, 5, 57, 2), row(1, 5, 36, 3), row(1, 99, 57, 4),
                    row(2, 5, 57, 5)});
  rctest::Row pre = row(1, 5, 39, 12);
  pre["DISP_PRE"] = 1;
  rctest::Row preTar = pre;
  // The copy changes VISIT but keeps SUM_K of visit 12, so this row adds 120 to the totals and not
  // 130.
  preTar["VISIT"] = 13;
  preTar["DATE_TAR"] = Date::fromYmd(2024, 1, 1);
  rctest::Row over4 = row(1, 5, 57, 14), over5 = row(1, 5, 57, 15), otk = row(1, 5, 57, 16);
  over4["OVER_MZ"] = 4;
  over5["OVER_MZ"] = 5;
  otk["P_OTK"] = 1;
  rctest::Row extra = row(1, 5, 30, 11);
  // TAR1_S counts in `withExtras` alone: 330 is paid, 335 with the extra 5, and SUMV of the log
  // row below takes the 335.
  extra["TAR1_S"] = 5.0;
  ldat({row(1, 5, 57, 10), extra, pre, preTar, over4, over5, otk});
  auto totals = rc::FPRIEMDATA(1, 0);
  ASSERT_TRUE(totals);
  EXPECT_DOUBLE_EQ(totals->paid, 100 + 110 + 120);
  EXPECT_DOUBLE_EQ(totals->withExtras, 100 + 110 + 120 + 5);
  EXPECT_EQ(month1(), (std::multiset<std::string>{"1/57/1", "99/57/4", "5/57/10", "5/30/11", "5/39/13"}));
  EXPECT_TRUE(indexesSound());
  makeTable("N0010124.DBF", {{"A", 'C', 1, 0}}, {{{"A", std::string("x")}}});
  // With the export directory equal to the program directory, PWRHDR has nowhere to move the
  // received file, so it must still be there at the end.
  su::CPATHEXP = fw::PCEXEPATH;
  ASSERT_TRUE(rc::PWRHDR("C:\\RVMO\\N0010124.DBF", 7, *totals));
  auto& h = su::workspace().at("HDR");
  ASSERT_EQ(h.lastRec(), 1u);
  h.goTo(1);
  EXPECT_EQ(int(h.get("STAC").number()), 1);
  EXPECT_EQ(int(h.get("OKREC").number()), 7);
  EXPECT_EQ(h.get("SUM_SNGL").number(), 0);
  EXPECT_DOUBLE_EQ(h.get("SUMV").number(), 335);
  std::string t = h.get("TIMEZAP").text();
  // The length has to be certain before single characters are looked at.
  ASSERT_EQ(t.size(), 8u);
  EXPECT_TRUE(isdigit(t[0]) && isdigit(t[1]) && t[2] == ':' && t[5] == ':' && isdigit(t[7]));
  EXPECT_TRUE(std::filesystem::exists(at("N0010124.DBF")));  // export = program directory
  // The HDR lock is free again: another transfer may start.
  EXPECT_TRUE(h.lockFile());
  h.unlock();
}

// CPATHEXP still points to EXP from the base fixture. PWRHDR is given just the name without the X,
// and must find and move the X-prefixed twin by itself.
TEST_F(Transfer, ExportElsewhereMovesBothWorkCopies) {
  registers("VED", {});
  ldat({row(1, 5, 57, 10)});
  makeTable("N0010124.DBF", {{"A", 'C', 1, 0}}, {{{"A", std::string("x")}}});
  makeTable("XN0010124.DBF", {{"A", 'C', 1, 0}}, {{{"A", std::string("y")}}});
  auto totals = rc::FPRIEMDATA(1, 0);
  ASSERT_TRUE(totals);
  ASSERT_TRUE(rc::PWRHDR("C:\\RVMO\\N0010124.DBF", 1, *totals));
  EXPECT_FALSE(std::filesystem::exists(at("N0010124.DBF")));
  EXPECT_FALSE(std::filesystem::exists(at("XN0010124.DBF")));
  EXPECT_TRUE(std::filesystem::exists(at("EXP/N0010124.DBF")));
  EXPECT_TRUE(std::filesystem::exists(at("EXP/XN0010124.DBF")));
  auto& h = su::workspace().at("HDR");
  h.goTo(1);
  // The size is compared with the file at its new place, as the old path no longer exists.
  EXPECT_EQ(int(h.get("SIZENAT").number()), int(std::filesystem::file_size(at("EXP/N0010124.DBF"))));
}

// Kind 3 works on `PAR`. The summary holds insurer 39 alone, yet the rows of insurers 57 and 36 go
// as well, because the whole month of the MO is replaced and not just the insurers received.
TEST_F(Transfer, ParaclinicReplacesEveryRowOfTheMonth) {
  month("202401", 3);
  registers("PAR", {row(1, 0, 57, 1), row(1, 0, 36, 2), row(2, 0, 57, 3)});
  registers("VED", {});
  ldat({row(1, 0, 39, 7)});
  ASSERT_TRUE(rc::FPRIEMDATA(1, 0));
  EXPECT_EQ(month1("PAR"), (std::multiset<std::string>{"0/39/7"}));
  EXPECT_TRUE(indexesSound("PAR"));
}

// Here MO 1 is the attachment MO and the care was given by MO 7. A transfer with arguments 2 and
// 57 drops visit 1, whose SMOFIN starts with 57, and keeps visit 2 of payer 36. Visit 9 stays out
// although its DATE_TAR is filled, which was enough for a DISP_PRE row in the hospital test.
TEST_F(Transfer, KindTwoNeverLoadsCareDoneBeforeAndReplacesOnlyThePayersRows) {
  month("202203", 1);
  rctest::Row foreign = row(7, 1, 57, 1), other = row(7, 1, 36, 2);
  foreign["ATTACH"] = 1;
  foreign["SMOFIN"] = std::string("57_0_99");
  other["ATTACH"] = 1;
  other["SMOFIN"] = std::string("36_0_99");
  // row() fixes month 1, so the rows are moved to March to fit the receive month.
  for (auto* r : {&foreign, &other}) (*r)["MONTH"] = 3;
  registers("VED", {foreign, other});
  rctest::Row pre = row(7, 1, 57, 9);
  pre["DISP_PRE"] = 1;
  pre["DATE_TAR"] = Date::fromYmd(2022, 1, 1);
  rctest::Row load = row(7, 1, 57, 8);
  load["ATTACH"] = 1;
  load["SMOFIN"] = std::string("57_0_99");
  for (auto* r : {&pre, &load}) (*r)["MONTH"] = 3;
  ldat({load, pre});
  ASSERT_TRUE(rc::FPRIEMDATA(2, 57));
  auto& v = su::workspace().at("VED");
  std::multiset<int> visits;
  v.setOrder(0);
  for (v.goTop(); !v.eof(); v.skip()) visits.insert(int(v.get("VISIT").number()));
  EXPECT_EQ(visits, (std::multiset<int>{2, 8}));
  // Accepted again: the attached rows are replaced, but a summary row without attachment (care
  // that is not fund-holder care) is loaded a second time: the deletion walks the attachment
  // order, as the fund's system does.
  auto& l = su::workspace().at("LDAT");
  // This row gets no ATTACH. The first repeat deletes visit 8 and loads 8 and 6, giving {2, 6, 8}.
  // The second deletes 8 again but not 6, and loads both, giving {2, 6, 6, 8}.
  l.append();
  for (const auto& [k, val] : row(7, 1, 57, 6))
    if (l.fieldPos(k) > 0) l.put(k, val);
  l.put("MONTH", Value(3));
  l.put("SMOFIN", Value(std::string("57_0_99")));
  l.flush();
  ASSERT_TRUE(rc::FPRIEMDATA(2, 57));
  ASSERT_TRUE(rc::FPRIEMDATA(2, 57));
  visits.clear();
  for (v.goTop(); !v.eof(); v.skip()) visits.insert(int(v.get("VISIT").number()));
  EXPECT_EQ(visits, (std::multiset<int>{2, 6, 6, 8}));
}

TEST_F(Transfer, AFailingAppendLeavesTheOldMonthAndNoLogRow) {
  registers("VED", {row(1, 5, 57, 2), row(1, 5, 36, 3)});
  std::vector<rctest::Row> many;
  for (int i = 0; i < 40; ++i) many.push_back(row(1, 5, 30, 100 + i));
  ldat(many);
  const auto size = std::filesystem::file_size(at("DAT/VED2024.DBF"));
  // The parent lets go of its tables before the fork, as the child needs `LDAT` exclusively.
  su::workspace().closeAll();
  pid_t pid = testsupport::spawn([&] {
    childTables();
    // Past the file size limit the kernel sends SIGXFSZ, which would end the child. Ignored, it
    // lets the write return an error, as a full disk does. The limit binds the child process
    // alone, hence the fork.
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{rlim_t(size + 3000), rlim_t(size + 3000)};
    setrlimit(RLIMIT_FSIZE, &lim);
    // The child reports success when the transfer was refused, so an exit code of 0 below means
    // that FPRIEMDATA returned no totals.
    return !rc::FPRIEMDATA(1, 0).has_value();
  });
  EXPECT_EQ(testsupport::waitFor(pid), 0);
  EXPECT_TRUE(su::workspace().use("LPU", "C:\\RVMO\\LPU.DBF", db::OpenMode::Shared));
  reopen();
  // No recovery is called before this check: the transfer has to undo its own partial work.
  EXPECT_EQ(month1(), (std::multiset<std::string>{"5/57/2", "5/36/3"}));
  EXPECT_EQ(hdrRows(), 0u);
  EXPECT_TRUE(indexesSound());
}

// A full disk while an index page of the register is written (an index with long keys grows
// faster than the table, and the file size limit stops it first): the transfer ends with the
// write-error line, the register keeps its old month, every index passes its check at the next
// open at the latest, and the next transfer with space again succeeds.
TEST_F(Transfer, AFailingIndexPageWriteLeavesTheIndexesSoundOrRebuilt) {
  registers("VED", {row(1, 5, 57, 2)});
  // a fifth order of long keys (two a page), grown key by key: it outgrows the table
  {
    auto& ws = su::workspace();
    ws.close("VED");
    // Recorded in the map so that reopen(), here and in the child, opens the fifth order together
    // with the other four.
    indexes["VED"].push_back("C:\\RVMO\\DAT\\VED20245.NTX");
    ASSERT_TRUE(ws.use("VED", "C:\\RVMO\\DAT\\VED2024.DBF", db::OpenMode::Exclusive));
    ws.at("VED").createIndex("SPEC1_FLD+SPEC1_FLD+SPEC1_FLD+SPEC1_FLD+STR(NPPLPU,4)+STR(VISIT,6)",
                             indexes["VED"].back());
    ws.close("VED");
    ASSERT_TRUE(ws.use("VED", "C:\\RVMO\\DAT\\VED2024.DBF", db::OpenMode::Exclusive, indexes["VED"]));
    auto& v = ws.at("VED");
    // The filler rows belong to MO 2, so month1(), which lists MO 1, does not see them.
    for (int i = 0; i < 60; ++i) {
      v.append();
      for (const auto& [k, val] : row(2, 5, 57, i + 1)) v.put(k, val);
    }
    v.commit();
    su::workspace().closeAll();
    reopen();
  }
  std::vector<rctest::Row> many;
  for (int i = 0; i < 30; ++i) many.push_back(row(1, 5, 30, 100 + i));
  ldat(many);
  const auto dbfSize = std::filesystem::file_size(at("DAT/VED2024.DBF"));
  const auto ntxSize = std::filesystem::file_size(at("DAT/VED20245.NTX"));
  // The limit set below is the index size plus 1024, one NTX page. This margin leaves the table
  // more than 3072 bytes to grow, so the index meets the limit before the table has used up that
  // room.
  ASSERT_GT(ntxSize, dbfSize + 2048);
  su::workspace().closeAll();
  const std::string out = at("child.out").string();
  pid_t pid = testsupport::spawn([&] {
    childTables();
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{rlim_t(ntxSize + 1024), rlim_t(ntxSize + 1024)};
    setrlimit(RLIMIT_FSIZE, &lim);
    return !rc::FPRIEMDATA(1, 0).has_value();
  });
  EXPECT_EQ(testsupport::waitFor(pid), 0);
  EXPECT_TRUE(su::workspace().use("LPU", "C:\\RVMO\\LPU.DBF", db::OpenMode::Shared));
  reopen();
  // The register may still need its repair at this point, so recovery runs before the indexes and
  // the month are judged.
  rc::recoverYearRegister("VED");
  EXPECT_TRUE(indexesSound());
  EXPECT_EQ(month1(), (std::multiset<std::string>{"5/57/2"}));
  EXPECT_EQ(hdrRows(), 0u);
  su::workspace().close("LDAT");
  ASSERT_TRUE(su::workspace().use("LDAT", "C:\\RVMO\\TMP\\LOADDAT.DBF", db::OpenMode::Exclusive));
  fw::setBatchMode(true);
  EXPECT_TRUE(rc::FPRIEMDATA(1, 0).has_value());
  fw::setBatchMode(false);
  // The 30 new rows of place 5 have taken the place of visit 2.
  EXPECT_EQ(month1().size(), 30u);
  EXPECT_TRUE(indexesSound());
}

// The done mark cannot be written (its temporary name is taken by a directory): the transfer is a
// failure, and the register holds the old month at once, not only after the next recovery.
std::string gBlockJournal;
// An observer is handed nothing but the step name, so the path comes through the global. A
// directory of that name keeps a file from being created there.
void blockJournal(const char* step) {
  if (std::string(step) == "commit") std::filesystem::create_directory(gBlockJournal);
}

TEST_F(Transfer, AFailureAfterTheJournalRollsBackBeforeTheLockIsFreed) {
  registers("VED", {row(1, 5, 57, 2), row(1, 5, 36, 3), row(1, 1, 57, 5)});
  ldat({row(1, 5, 30, 9)});
  const std::multiset<std::string> before = month1();
  // Must equal the temporary name the transfer uses for its journal; with another name nothing
  // would be blocked and the transfer would succeed.
  gBlockJournal = at("DAT/VED2024.JNL.tmp").string();
  rc::setTransferObserver(blockJournal);
  fw::setBatchMode(true);
  const bool failed = !rc::FPRIEMDATA(1, 0).has_value();
  // The observer and the batch mode are process-wide and are taken back before the checks. The
  // directory goes too, or the second transfer below would fail in the same way.
  rc::setTransferObserver(nullptr);
  fw::setBatchMode(false);
  std::filesystem::remove(gBlockJournal);
  EXPECT_TRUE(failed);
  // Compared without a recovery or a new open in between, which shows that the rollback belongs to
  // the failing call itself.
  EXPECT_EQ(month1(), before);
  EXPECT_TRUE(indexesSound());
  EXPECT_FALSE(std::filesystem::exists(at("DAT/VED2024.JNL")));
  ASSERT_TRUE(rc::FPRIEMDATA(1, 0));
  EXPECT_EQ(month1(), (std::multiset<std::string>{"1/57/5", "5/30/9"}));
}

// A journal whose numbers cannot be read (a damaged disk) does not end the program at the next
// recovery or transfer.
TEST_F(Transfer, AnUnreadableJournalDoesNotStopTheTransfers) {
  registers("VED", {row(1, 5, 57, 2), row(1, 1, 57, 5)});
  const std::multiset<std::string> before = month1();
  // The first text has bytes that are no digits, the second a number of twenty digits, which is
  // beyond 64 bits. Both would make a plain number conversion throw.
  for (const char* text : {"RVMO transfer journal\npending\nbase \x01\x02\nend\n",
                           "RVMO transfer journal\npending\nbase 1\nflag 99999999999999999999\nend\n"}) {
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before recovery reads it.
    std::ofstream(at("DAT/VED2024.JNL"), std::ios::binary) << text;
    EXPECT_NO_THROW(rc::recoverYearRegister("VED"));
    EXPECT_EQ(month1(), before);
  }
  std::ofstream(at("DAT/VED2024.JNL"), std::ios::binary) << "RVMO transfer journal\npending\nbase x\nend\n";
  ldat({row(1, 5, 30, 9)});
  std::optional<rc::TransferTotals> t;
  EXPECT_NO_THROW(t = rc::FPRIEMDATA(1, 0));
  EXPECT_TRUE(t.has_value());
  EXPECT_EQ(month1(), (std::multiset<std::string>{"1/57/5", "5/30/9"}));
  EXPECT_FALSE(std::filesystem::exists(at("DAT/VED2024.JNL")));
}

// A second process locks record 2, one of the two rows to be replaced, and keeps it for seven
// seconds. The signal makes sure that the lock is held before the transfer starts. The transfer
// must wait, show who is in the way, and succeed once the row is free.
TEST_F(Transfer, ALockedRowMakesTheTransferWaitAndTryAgain) {
  registers("VED", {row(1, 5, 57, 2), row(1, 5, 36, 3)});
  ldat({row(1, 5, 30, 9)});
  testsupport::Signal locked;
  pid_t holder = testsupport::spawn([&] {
    db::Workspace ws;
    if (!ws.use("V", at("DAT/VED2024.DBF").string(), db::OpenMode::Shared)) return false;
    ws.at("V").goTo(2);
    if (!ws.at("V").lockRecord()) return false;
    locked.post();
    std::this_thread::sleep_for(std::chrono::seconds(7));
    return true;
  });
  ASSERT_TRUE(locked.wait());
  captured.clear();
  captureOnF12();
  // The key is queued beforehand and is taken up while the transfer waits, which captures the
  // screen with the waiting message.
  con.feed({con::K_F12});
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(rc::FPRIEMDATA(1, 0));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(testsupport::waitFor(holder), 0);
  // Two seconds below the holder's seven, because the clock starts some time after the lock was
  // taken.
  EXPECT_GE(took, 5.0);
  EXPECT_EQ(month1(), (std::multiset<std::string>{"5/30/9"}));
  ASSERT_FALSE(captured.empty());
  std::string screen = u(captured[0]);
  EXPECT_TRUE(sutest::contains(screen, "Не могу удалить старые данные"_utf8)) << screen;
  EXPECT_TRUE(sutest::contains(screen, "держит другой пользователь"_utf8));
  EXPECT_TRUE(sutest::contains(screen, "жду..."_utf8));
}

}  // namespace

class TransferRace : public Transfer {
 public:
  // Runs in a child process. CPATHTMP must be set before ldat(), so that the two children do not
  // share one summary file. Tables and rows are made ready before go.wait(), leaving just the
  // transfer itself to race. A failure leaves through _exit(1), which the parent sees as a nonzero
  // result.
  void run(int count, const std::string& tmp, testsupport::Signal& go) {
    fw::setBatchMode(true);
    su::workspace().closeAll();
    su::CPATHTMP = tmp;
    EXPECT_TRUE(su::workspace().use("LPU", "C:\\RVMO\\LPU.DBF", db::OpenMode::Shared));
    reopen();
    std::vector<rctest::Row> rows;
    // The visits tell the children apart: count 3 writes 30 to 32, count 5 writes 50 to 54.
    for (int i = 0; i < count; ++i) rows.push_back(row(1, 5, 30, count * 10 + i));
    ldat(rows);
    go.wait();
    auto totals = rc::FPRIEMDATA(1, 0);
    if (!totals) _exit(1);
    if (!rc::PWRHDR("C:\\RVMO\\LPU.DBF", count, *totals)) _exit(1);
  }
};

TEST_F(TransferRace, TwoTransfersOfOneMonthLeaveExactlyOneSet) {
  std::filesystem::create_directories(at("TMP1"));
  std::filesystem::create_directories(at("TMP2"));
  registers("VED", {row(1, 5, 57, 2)});
  // PWRHDR is given LPU.DBF as the received file. With this export path it stays in place, which
  // matters because later rounds open it again.
  su::CPATHEXP = fw::PCEXEPATH;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    su::workspace().closeAll();
    testsupport::Signal go;
    pid_t a = testsupport::spawn([&] { run(3, "C:\\RVMO\\TMP1\\", go); return true; });
    pid_t b = testsupport::spawn([&] { run(5, "C:\\RVMO\\TMP2\\", go); return true; });
    // One post for each child, as both wait on the same signal.
    go.post();
    go.post();
    EXPECT_EQ(testsupport::waitFor(a), 0);
    EXPECT_EQ(testsupport::waitFor(b), 0);
    EXPECT_TRUE(su::workspace().use("LPU", "C:\\RVMO\\LPU.DBF", db::OpenMode::Shared));
    reopen();
    auto rows = month1();
    std::multiset<std::string> three, five;
    for (int i = 0; i < 3; ++i) three.insert("5/30/" + std::to_string(30 + i));
    for (int i = 0; i < 5; ++i) five.insert("5/30/" + std::to_string(50 + i));
    // Either order of the two transfers is right, but a mixture of their rows, or both sets
    // together, is not.
    EXPECT_TRUE(rows == three || rows == five) << rows.size();
    // The transfer that is overwritten later still counts as done and logs its row, so the log
    // grows by two a round: 2, 4, 6.
    EXPECT_EQ(hdrRows(), uint32_t(2 * (round + 1)));
    EXPECT_TRUE(indexesSound());
  }
}

// The parameter names a transfer step and which occurrence of it ends the process.
class TransferCrash : public Transfer, public ::testing::WithParamInterface<std::pair<const char*, int>> {};

const char* gKillAt = nullptr;
int gKillCount = 0;
// With gKillCount 2 the first matching step counts down to 1 and the second to 0, which raises the
// signal. SIGKILL cannot be caught, so no destructor or rollback runs, as in a real crash.
void killer(const char* step) {
  if (gKillAt && std::string(step) == gKillAt && --gKillCount <= 0) raise(SIGKILL);
}

TEST_P(TransferCrash, KilledTransferLeavesTheOldOrTheNewMonth) {
  const auto [stepName, nth] = GetParam();
  registers("VED", {row(1, 5, 57, 2), row(1, 5, 36, 3), row(1, 5, 39, 4), row(1, 1, 57, 5)});
  std::vector<rctest::Row> rows;
  for (int i = 0; i < 4; ++i) rows.push_back(row(1, 5, 30, 20 + i));
  ldat(rows);
  const std::multiset<std::string> before = month1();
  const std::multiset<std::string> after = {"1/57/5", "5/30/20", "5/30/21", "5/30/22", "5/30/23"};
  su::workspace().closeAll();
  pid_t pid = testsupport::spawn([&] {
    childTables();
    gKillAt = stepName;
    gKillCount = nth;
    rc::setTransferObserver(killer);
    auto t = rc::FPRIEMDATA(1, 0);
    if (t) rc::PWRHDR("C:\\RVMO\\LPU.DBF", 4, *t);
    return true;
  });
  // 128 plus the signal number shows that the child died at the chosen step; a step that did not
  // occur would let it return normally.
  EXPECT_EQ(testsupport::waitFor(pid), 128 + SIGKILL);
  EXPECT_TRUE(su::workspace().use("LPU", "C:\\RVMO\\LPU.DBF", db::OpenMode::Shared));
  reopen();
  // The next open of the register rolls an unfinished transfer back (the receive's open hook).
  su::workspace().close("VED");
  // Installs the open hook that openRegister() runs into. The hook is global, so it is removed
  // right after the open, and `VED` was closed above to make this a real open.
  rc::registerReceive();
  ASSERT_TRUE(su::openRegister("ved", "VED", false));
  su::setRegisterOpenHook(nullptr);
  auto now = month1();
  // At "commit" the kill falls next to the writing of the done mark, so either month is right as
  // long as it is whole. At "done" the new month is settled, and at the earlier steps the old one
  // must be back.
  if (std::string(stepName) == "commit" || std::string(stepName) == "done")
    EXPECT_TRUE(now == after || now == before) << now.size();
  else
    EXPECT_EQ(now, before);
  if (std::string(stepName) == "done") {
    EXPECT_EQ(now, after);
  }
  EXPECT_TRUE(indexesSound());
  EXPECT_FALSE(std::filesystem::exists(at("DAT/VED2024.JNL")));
  // The next transfer succeeds.
  EXPECT_TRUE(su::workspace().use("LDAT", "C:\\RVMO\\TMP\\LOADDAT.DBF", db::OpenMode::Exclusive));
  // After "done" the register already holds these four rows, so this also shows that a repeated
  // transfer replaces them and does not double them.
  ASSERT_TRUE(rc::FPRIEMDATA(1, 0));
  EXPECT_EQ(month1(), after);
  EXPECT_TRUE(indexesSound());
}

// The second "flag" and the second "append" stop the transfer in the middle of a series, with some
// rows handled and others not.
INSTANTIATE_TEST_SUITE_P(Steps, TransferCrash,
                         ::testing::Values(std::make_pair("journal", 1), std::make_pair("flag", 2),
                                           std::make_pair("append", 2), std::make_pair("commit", 1),
                                           std::make_pair("done", 1)));
