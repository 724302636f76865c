// Tests of the sums to withhold: new rows, the emptiness and duplicate rules, the completion
// flag, the browse's columns, and the comparison with the actual withholding through the
// stand-in exporter (its argument vector, the result table's lock and clean-up, the protocols).
#include "startup/sums.hpp"

#include <fstream>

#include "framework/state.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/config.hpp"
#include "platform/fs/files.hpp"
#include "startup/access.hpp"
#include "startup/editcommon.hpp"
#include "tests/startup/editors/fixture.hpp"

namespace sutest {
namespace {

// Runs the sums browse, its add form and the comparison routines on a small set of MOs and
// insurers, with a local program standing in for the exporter. A test writes the settings file
// that steers this program, adds rows to SUMSMO, and then either feeds keys to the screen or locks
// a row and calls the routine directly. The comparison asks the exporter for the actual sum, takes
// it from ORA2DBF.DBF into S_FACT and reports a difference from MEE. Expected sums come from
// FACTFIX, which the set-up builds.
class Sums : public Tables {
 protected:
  void SetUp() override {
    Tables::SetUp();
    add("LPU", {{"NPP", 10}, {"NPPPREV", 0}, {"NAME", std::string("Северогорск"_cp)}});
    add("LPU", {{"NPP", 1}, {"NPPPREV", 10}, {"NAME", std::string("Поликлиника 1"_cp)}});
    add("LPU", {{"NPP", 2}, {"NPPPREV", 10}, {"NAME", std::string("Больница 2"_cp)}});
    add("SMO", {{"NPP", 57}, {"NAME", std::string("Капитал"_cp)}});
    add("SMO", {{"NPP", 3}, {"NAME", std::string("Согаз"_cp)}});
    add("OPR", {{"NPP", 1}, {"NAME", std::string("Иванова"_cp)}, {"PREDIT", 1}});
    area("OPR").goTop();
    area("LPU").setOrder(1);
    // MO 1 is made current through its four-character key; rows added later take their NPPLPU from
    // it.
    area("LPU").seekKey("   1");
    plat::config::setProgramPath("ora2dbf.exe", RVMO_BINARY_DIR "/factexport");
    // The April rows give 1200 for MO 1 and 800 for MO 2. The March row has the same insurer and
    // MO 1, so a result picked without regard to the month could show up as 50.
    table("FACTFIX.csv",
          "YEAR:N:4,MONTH:N:2,COD_SMO:N:2,COD_LPU:N:4,STAC:N:1,TYP_STAC:N:1,S_FACT:N:15:2\n"
          "2025,4,57,1,9,0,1200.00\n"
          "2025,4,57,2,9,0,800.00\n"
          "2025,3,57,1,9,0,50.00\n");
  }
  void settings(const std::string& file, const std::string& text) { write(at(file), text); }
  void sums(int mo, int month, int kind, int type, int smofin, double mee, int pop = 2,
            int flow = 0) {
    // SMO and SMOFIN get the same insurer, and S_FACT is left out, so it reads 0 until a
    // comparison fills it.
    add("SUMSMO", {{"YEAR", 2025}, {"NPPLPU", mo}, {"MONTH", month}, {"STAC", kind},
                   {"TYP_STAC", type}, {"SMOFIN", smofin}, {"SMO", smofin}, {"POP", pop},
                   {"FIN_FLOW", flow}, {"MEE", mee}});
  }
  // The arguments the stand-in exporter logged, one run after another.
  std::vector<std::string> loggedArgs() {
    std::ifstream in(at("args.log"), std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> out;
    std::string cur;
    for (char c : all) {
      if (c == '\0') {
        // An argument is complete only at its zero byte, so spaces inside it survive, as in
        // "month= 4". One run gives four entries, and without a log file the result is empty.
        out.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    return out;
  }
  static std::string joined(const std::string& text) {
    // Hyphenated breaks must be joined before the plain line ends become spaces, or the halves of
    // a split word would stay apart. The loop is needed because one pass only halves a long run of
    // spaces: four become two, then one.
    std::string s = plat::strtran(text, "-\r\n", "");
    s = plat::strtran(plat::strtran(s, "\r\n", " "), "\n", " ");
    while (s.find("  ") != std::string::npos) s = plat::strtran(s, "  ", " ");
    return s;
  }
  std::string file(const std::string& dos) { return plat::fs::readFile(dos).value_or(""); }
  void lockRow(int recno) {
    area("SUMSMO").goTo(uint32_t(recno));
    // The lock is left on for the routine called next, and the test releases it. A failed
    // assertion here leaves only this helper, not the test that called it.
    ASSERT_TRUE(area("SUMSMO").lockRecord());
  }
};

TEST_F(Sums, InPlaceMeeEditComparesWithTheActualWithholding) {
  settings("fact4ved.ini", "fixture = FACTFIX.dbf\nlog = args.log\n");
  sums(1, 4, 9, 0, 57, 0);
  std::string viewer;
  onF12([&] { viewer = screen(); });
  // Three steps right reach MEE, and Enter on 1500 starts the comparison. F12 captures the
  // protocol viewer, the first Esc closes it and the second leaves the browse.
  con.feedScript("Right Right Right \"1500\" Enter F12 Esc Esc");
  su::viewSums(4, 9, 0);
  EXPECT_TRUE(contains(viewer, "Просмотр протокола"_cp)) << plat::text::toUtf8(viewer);
  const std::string protocol = joined(file(su::CPATHTMP + "FACT4VED.TXT"));
  EXPECT_TRUE(contains(protocol,
                       "1500.00 не соответствует фактически удержанной сумме с МО, поданной СМО в "
                       "отдел медицинской экспертизы, 1200.00"_cp))
      << plat::text::toUtf8(protocol);
  EXPECT_EQ(rows("SUMSMO", {"MEE", "S_FACT"}), (std::vector<std::string>{"1500|1200"}));
  EXPECT_NE(rows("SUMSMO", {"DATEZAP"})[0], "");
  const std::vector<std::string> args = loggedArgs();
  // Four entries mean exactly one run: the program path, the settings file, the query and the
  // window mode. Month and MO keep their padding to two and four characters in the query.
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], RVMO_BINARY_DIR "/factexport");
  EXPECT_EQ(args[1], "fact4ved.ini");
  EXPECT_EQ(args[2], "year=2025&month= 4&cod_smo=57&cod_lpu=   1&stac=9&typ_stac=0");
  EXPECT_EQ(args[3], "hide");
  EXPECT_FALSE(fsys::exists(at("ORA2DBF.DBF")));
}

TEST_F(Sums, NoSettingsFileOrAnotherColumnRunsNothing) {
  sums(1, 4, 9, 0, 57, 0);
  // Without the settings file the edit of MEE starts nothing.
  con.feedScript("Right Right Right \"1500\" Enter Esc");
  su::viewSums(4, 9, 0);
  // The settings file now exists and MEE is already 1500, so the edited column is the only thing
  // left to keep the exporter from running.
  settings("fact4ved.ini", "fixture = FACTFIX.dbf\nlog = args.log\n");
  // Another column edited: nothing either.
  con.feedScript("Right Right \"7\" Enter Esc");
  su::viewSums(4, 9, 0);
  EXPECT_FALSE(fsys::exists(at("args.log")));
  EXPECT_EQ(rows("SUMSMO", {"DOLGPREVFD", "MEE", "S_FACT"}), (std::vector<std::string>{"7|1500|0"}));
}

TEST_F(Sums, AStaleResultOrAnUncheckedValueNeverReachesTheRow) {
  settings("fact4ved.ini", "fixture = FACTFIX.dbf\nlog = args.log\nanswer = none\n");
  sums(1, 4, 9, 0, 57, 1500);
  sums(1, 4, 9, 0, -1, 1500);
  add("SUMSMO", {});
  // An old result of another workstation lies in the program directory.
  table("ORA2DBF.csv", "YEAR:N:4,MONTH:N:2,COD_SMO:N:2,COD_LPU:N:4,STAC:N:1,TYP_STAC:N:1,S_FACT:N:15:2\n"
                       "2025,4,57,1,9,0,999.00\n");
  std::vector<std::string> shown;
  onF12([&] { shown.push_back(screen()); });
  // Each of the two failed comparisons shows one message, captured by F12 and closed by Enter.
  con.feedScript("F12 Enter F12 Enter");
  lockRow(1);
  su::PCMPFACT();
  lockRow(2);
  su::PCMPFACT();
  area("SUMSMO").unlock();
  ASSERT_EQ(shown.size(), 2u);
  for (const std::string& s : shown)
    EXPECT_TRUE(contains(s, "Не удалось получить файл с фактическим удержанием ORA2DBF.DBF !"_cp));
  // The old table matches this row's year, month, insurer and MO, so reading it would have put 999
  // here.
  EXPECT_EQ(rows("SUMSMO", {"S_FACT"})[0], "0");
  EXPECT_EQ(rows("SUMSMO", {"S_FACT"})[1], "0");
  // The insurer -1 never reached the exporter: one run only.
  EXPECT_EQ(loggedArgs().size(), 4u);
  EXPECT_FALSE(fsys::exists(at("ORA2DBF.DBF")));
  EXPECT_FALSE(su::exporterQueryValid({{"year", "2025"}, {"cod_smo", "-1"}}));
  // An ampersand separates the pairs of the query, so a value holding one would add a pair of its
  // own. Leading spaces are allowed, since the keys are padded.
  EXPECT_FALSE(su::exporterQueryValid({{"month", " 4&x=1"}}));
  EXPECT_TRUE(su::exporterQueryValid({{"month", " 4"}, {"cod_lpu", "   1"}}));
}

TEST_F(Sums, TwoWorkstationsComparingAtOnceEachGetTheirOwnResult) {
  settings("fact4ved.ini", "fixture = FACTFIX.dbf\ndelay = 0.3\n");
  sums(1, 4, 9, 0, 57, 1500);
  sums(2, 4, 9, 0, 57, 800);
  // Real time for both workstations: the retries of the exporter lock wait for the other one.
  plat::Clock& fake = plat::clock();
  plat::SystemClock real;
  plat::setClock(&real);
  testsupport::Signal go;
  const pid_t child = testsupport::spawn([&] {
    // The child drops the work areas it inherited and opens the files anew, so that its locks and
    // record positions are its own, like those of a second workstation.
    su::workspace().closeAll();
    if (!su::OPENFILES()) return false;
    fw::setBatchMode(true);
    // The child waits here until the parent posts, so neither comparison starts before the child
    // has its files open.
    go.wait();
    auto& s = su::workspace().at("SUMSMO");
    s.goTo(2);
    if (!s.lockRecord()) return false;
    su::PCMPFACT();
    s.unlock();
    return true;
  });
  go.post();
  asBatch([&] {
    lockRow(1);
    su::PCMPFACT();
    area("SUMSMO").unlock();
  });
  // Waiting for the child first ensures its row is written before the table is read. Swapped
  // results would give 800 and 1200.
  EXPECT_EQ(testsupport::waitFor(child), 0);
  plat::setClock(&fake);
  EXPECT_EQ(rows("SUMSMO", {"NPPLPU", "S_FACT"}), (std::vector<std::string>{"1|1200", "2|800"}));
}

TEST_F(Sums, DisagreementProtocolWithARowOfAnotherMonthAndItsSending) {
  // This answer also brings back the March row, which does not fit the April query and gets the
  // comment about data not matching the request.
  settings("fact4smo.ini", "fixture = FACTFIX.dbf\nanswer = all\n");
  sums(1, 4, 9, 0, 57, 1500);
  sums(2, 4, 9, 0, 57, 800);
  fsys::create_directories(root / "drive_c" / "FACT");
  plat::config::setValue("exporter", "exchange", "C:\\FACT\\");
  area("SUMSMO").goTo(1);
  std::vector<std::string> shown;
  onF12([&] { shown.push_back(screen()); });
  // The first F12 and Esc capture and close the protocol, the second F12 captures the question
  // after it, and "Д" answers yes.
  con.feedScript("F12 Esc F12 \"Д\""_utf8);
  su::PFACT4SMO();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(contains(shown[0], "Просмотр протокола разногласий"_cp));
  const std::string text = file(su::CPATHTMP + "FACT4SMO.TXT");
  EXPECT_TRUE(contains(text, "Комментарий"_cp)) << plat::text::toUtf8(text);
  // The comment's first line, wrapped in its 30-wide column.
  EXPECT_TRUE(contains(text, "Данные из ORACLE не соответ-"_cp));
  EXPECT_TRUE(contains(text, "ствуют запросу или"_cp));
  EXPECT_TRUE(contains(text, "Поликлиника 1"_cp));
  EXPECT_FALSE(contains(text, "Больница 2"_cp));  // its sums agree
  // Both rows receive their actual sum, although only the one that disagrees is listed in the
  // protocol.
  EXPECT_EQ(rows("SUMSMO", {"NPPLPU", "S_FACT"}), (std::vector<std::string>{"1|1200", "2|800"}));
  // The digits are insurer 57, year 25 and month 04.
  EXPECT_TRUE(fsys::exists(root / "drive_c" / "FACT" / "E572504.TXT"));
  EXPECT_TRUE(fsys::exists(root / "drive_c" / "FACT" / "M572504.TXT"));
  EXPECT_FALSE(fsys::exists(at("ORA2DBF.DBF")));
}

TEST_F(Sums, NewRowsGetTheirFlow) {
  su::CSETYEAR = "2024";
  su::addSumsRow("SUMSMO", 5, 9, 2);
  su::addSumsRow("SUMSMO", 5, 2, 2);
  su::addSumsRow("SUMSMO", 5, 9, 0);
  su::CSETYEAR = "2023";
  su::addSumsRow("SUMSMO", 5, 9, 2);
  // The flow follows year, kind and type: in 2024 kind 9 with type 2 gets 1 and kind 2 gets 8,
  // while type 0 of kind 9, or the year 2023, leaves 0.
  EXPECT_EQ(rows("SUMSMO", {"YEAR", "NPPLPU", "MONTH", "STAC", "TYP_STAC", "SMOFIN", "POP", "SMO",
                            "FIN_FLOW"}),
            (std::vector<std::string>{"2024|1|5|9|2|3|2|3|1", "2024|1|5|2|2|3|2|3|8",
                                      "2024|1|5|9|0|3|2|3|0", "2023|1|5|9|2|3|2|3|0"}));
}

TEST_F(Sums, DuplicatesAndEmptyRowsAreDeletedStamped) {
  sums(1, 4, 9, 0, 57, 100);
  // Only the amount differs from the first row, and amounts do not count when duplicates are
  // sought. The row being finished is the one that goes, so 100 stays and 200 is deleted.
  sums(1, 4, 9, 0, 57, 200);
  sums(1, 4, 9, 0, 3, 0);
  std::string shown;
  onF12([&] { shown = screen(); });
  // One message is expected in all: the empty third row is deleted without a question.
  con.feedScript("F12 Enter");
  lockRow(2);
  su::finishSumsEdit("SUMSMO", false, su::FILLALLVAR("SUMSMO"));
  area("SUMSMO").unlock();
  EXPECT_TRUE(contains(shown, "является дублем и будет удалена !"_cp)) << plat::text::toUtf8(shown);
  lockRow(3);
  su::finishSumsEdit("SUMSMO", false, su::FILLALLVAR("SUMSMO"));
  area("SUMSMO").unlock();
  EXPECT_EQ(rows("SUMSMO", {"MEE"}), (std::vector<std::string>{"100"}));
  plat::db::Workspace::ShowDeletedGuard all(su::workspace());
  const auto stamps = rows("SUMSMO", {"DATEZAP"});
  // The surviving first row was only compared against, so it has no stamp.
  EXPECT_EQ(stamps[0], "");
  EXPECT_NE(stamps[1], "");
  EXPECT_NE(stamps[2], "");
}

TEST_F(Sums, CompletionFlagsTheInsurersRowsOfEveryMo) {
  sums(1, 4, 9, 0, 57, 100);
  sums(2, 4, 9, 0, 57, 100);
  sums(2, 4, 9, 0, 57, 100, 1);  // another population
  sums(2, 4, 9, 2, 57, 100);     // another type
  sums(1, 4, 9, 0, 3, 100);      // another insurer
  // The current row supplies the values to match. The second row differs from it only in the MO
  // and is flagged too, while each of the last three differs in one value that counts.
  area("SUMSMO").goTo(1);
  con.feedScript("\"Д\""_utf8);
  su::finishSumsEntry();
  EXPECT_EQ(rows("SUMSMO", {"PR_FINISH"}), (std::vector<std::string>{"1", "1", "0", "0", "0"}));
}

TEST_F(Sums, ColumnsOfKindNineTypeZeroIn2025) {
  sums(1, 4, 9, 0, 57, 100);
  std::string shown;
  onF12([&] { shown = screen(); });
  con.feedScript("F12 Esc");
  su::viewSums(4, 9, 0);
  // Column headings are broken over several lines, so their pieces are looked for one at a time.
  for (const char* part : {"Долг"_utf8, "пред."_utf8, "пер.ФД"_utf8, "Снятие по"_utf8,
                           "пр.№36"_utf8, "Погашен."_utf8, "задолжен."_utf8, "по ПФ"_utf8,
                           "Капитал"_utf8})
    EXPECT_TRUE(contains(shown, plat::text::fromUtf8(part))) << part << "\n" << plat::text::toUtf8(shown);
  EXPECT_FALSE(contains(shown, "Аванс"_cp));
}

TEST_F(Sums, AddedRowIsEditedInItsFormAndAnAddedDuplicateGoes) {
  std::vector<std::string> shown;
  onF12([&] { shown.push_back(screen()); });
  // F2: the new row's form; MEE (the fifth element) 250, F10 keeps it.
  con.feedScript("F2 Down Down Down Down \"250\" Enter F12 F10 Esc");
  su::viewSums(4, 9, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(contains(shown[0], "Суммы на снятие"_cp)) << plat::text::toUtf8(shown[0]);
  EXPECT_TRUE(contains(shown[0], "Снятие по пр.№36"_cp));
  EXPECT_EQ(rows("SUMSMO", {"YEAR", "NPPLPU", "MONTH", "STAC", "TYP_STAC", "SMOFIN", "SMO", "POP",
                            "FIN_FLOW", "MEE"}),
            (std::vector<std::string>{"2025|1|4|9|0|3|3|2|0|250"}));
  // The same once more: the duplicate message, and the new row is gone.
  shown.clear();
  // The new row starts with the same insurer and defaults as the first, so the differing amount
  // does not save it. The message comes after F10, hence F12 follows it here.
  con.feedScript("F2 Down Down Down Down \"100\" Enter F10 F12 Enter Esc");
  su::viewSums(4, 9, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(contains(shown[0], "Добавленная запись по финанс.СМО"_cp)) << plat::text::toUtf8(shown[0]);
  EXPECT_EQ(rows("SUMSMO", {"MEE"}), (std::vector<std::string>{"250"}));
}

TEST(SumNames, KindsAndTypes) {
  using namespace plat::text::literals;
  EXPECT_EQ(su::FNAMEMP(9, 2), std::string("МП сверх БП ОМС"_cp));
  EXPECT_EQ(su::FNAMEMP(1, 1), std::string("стац, ВМП"_cp));
  EXPECT_EQ(su::FNAMEMP(0, 0), std::string("пол-ка"_cp));
  // A kind without a name comes back as its number.
  EXPECT_EQ(su::FNAMEMP(7, 0), "7");
  EXPECT_EQ(su::finFlowsOffered(2024, 2).size(), 7u);
  EXPECT_EQ(su::finFlowsOffered(2024, 9).size(), 7u);
  // For kind 9 the list grows from 7 flows in 2024 to 13 in 2025.
  EXPECT_EQ(su::finFlowsOffered(2025, 9).size(), 13u);
}

}  // namespace
}  // namespace sutest
