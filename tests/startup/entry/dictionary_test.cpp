// Tests of the data dictionary: the rebuild, restructuring by CONVERT, index building, the
// opening at start, the look-up of entries and the create action of the error handler.
#include "startup/dictionary.hpp"

#include "platform/db/verify.hpp"
#include "framework/errorhandler.hpp"
#include "platform/db/workarea.hpp"
#include "startup/mainproc.hpp"
#include "tests/startup/entry/fixture.hpp"

namespace sutest {
namespace {

namespace con = plat::con;

class Dict : public Install {
 protected:
  Dict() {
    su::CPATHDAT = "C:\\RVMO\\DAT\\";
    su::CPATHECO = "C:\\RVMO\\ECO\\";
    su::CPATHPRJ = "C:\\RVMO\\PRJ\\";
    fsys::create_directories(at("DAT"));
  }
  // Index n of a table under the program directory verifies against it.
  // Names are looked up as the program does, whatever their case.
  void expectIndexSound(const std::string& table, const std::string& index) {
    const std::string t = caseless(table), ix = caseless(index);
    ASSERT_TRUE(fsys::exists(ix)) << index;
    plat::ntx::CheckReport r = plat::db::verifyIndexFile(t, ix);
    EXPECT_TRUE(r.ok) << index << ": " << (r.problems.empty() ? "" : r.problems[0]);
  }
  static std::string caseless(const std::string& rel) {
    return plat::fs::hostPath("C:\\RVMO\\" + plat::strtran(rel, "/", "\\")).value_or("");
  }
  std::vector<std::string> fieldNames(const std::string& table) {
    std::vector<std::string> out;
    for (const auto& f : read(table).fields)
      out.push_back(f.name + ":" + f.type + ":" + std::to_string(f.width) + ":" +
                    std::to_string(f.dec));
    return out;
  }
};

// The rebuild converts a table whose description changed: values by name, deleted rows gone,
// text to number read as numbers, logical to text empty, no ".bak", the index rebuilt.
TEST_F(Dict, RebuildConvertsKeepingValuesByName) {
  table("DAT/TEST1.csv", "A:C:5,B:N:3,D:L,E:C:6\nc,5,T,-3.5\na,12,T,42\nb,7,F,1.5\n");
  deleteRecord("DAT/TEST1.dbf", 3);
  dictionary("PRJ", {{1, "TEST1", "CPATHDAT", "TEST1",
                      {"A:C:5", "B:C:4", "C:L:1", "D:C:3", "E:N:6:1"}, {"A"}}});
  captureOnF12();
  con.feed({con::K_F12});  // read by the pause at the end, while the window still shows
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Создание файлов по проекту"_cp));
  EXPECT_TRUE(contains(captured[0], " TEST1 Test table"));
  EXPECT_TRUE(contains(captured[0], "        C:\\RVMO\\DAT\\"));
  EXPECT_TRUE(contains(captured[0], "        (dbf)     √"_cp));
  EXPECT_TRUE(contains(captured[0], "        (ntx) # 1 √"_cp));
  EXPECT_TRUE(contains(captured[0], "Потребовалось времени 00:00:00"_cp));

  EXPECT_EQ(fieldNames("DAT/TEST1.dbf"),
            (std::vector<std::string>{"A:C:5:0", "B:C:4:0", "C:L:1:0", "D:C:3:0", "E:N:6:1"}));
  Rows r = read("DAT/TEST1.dbf");
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.get(0, "A"), "c    ");
  EXPECT_EQ(r.get(0, "B"), "5   ");
  EXPECT_EQ(r.get(0, "C"), " ");
  EXPECT_EQ(r.get(0, "D"), "   ");
  EXPECT_EQ(r.get(0, "E"), "  -3.5");
  EXPECT_EQ(r.get(1, "A"), "a    ");
  EXPECT_EQ(r.get(1, "B"), "12  ");
  EXPECT_EQ(r.get(1, "E"), "  42.0");
  EXPECT_FALSE(fsys::exists(at("DAT/TEST1.bak")));
  EXPECT_FALSE(fsys::exists(at("DAT/TEST1.BAK")));
  expectIndexSound("DAT/TEST1.dbf", "DAT/TEST11.ntx");
  // The progress window showed the entry, the conversion mark and the index line.
  EXPECT_FALSE(su::ISCREATINPROCESS());
}

// The other pairs of the conversion table, and a structure that differs only in one width.
TEST_F(Dict, ConversionPairs) {
  table("DAT/PAIRS.csv",
        "N2D:N:3,D2C:D,N2L:N:3,L2N:L,C2D:C:10,W:C:3\n"
        "5,20250131,0,T,31.01.2025,abc\n"
        "7,,3,F,garbage,xyz\n");
  dictionary("PRJ", {{1, "PAIRS", "CPATHDAT", "",
                      {"N2D:D:8", "D2C:C:10", "N2L:L:1", "L2N:N:2", "C2D:D:8", "W:C:5"}, {}}});
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  Rows r = read("DAT/PAIRS.dbf");
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.get(0, "N2D"), "        ");
  EXPECT_EQ(r.get(0, "D2C"), "31.01.2025");
  EXPECT_EQ(r.get(0, "N2L"), "F");
  EXPECT_EQ(r.get(1, "N2L"), "T");
  EXPECT_EQ(r.get(0, "L2N"), " 1");
  EXPECT_EQ(r.get(1, "L2N"), " 0");
  EXPECT_EQ(r.get(0, "C2D"), "20250131");
  EXPECT_EQ(r.get(1, "C2D"), "        ");
  EXPECT_EQ(r.get(0, "W"), "abc  ");
}

// A value that no longer fits its narrower field: the conversion is refused and the table stays
// exactly as it was (data and structure), with no ".bak" left behind.
TEST_F(Dict, ConversionThatLosesAValueIsUndone) {
  table("DAT/NARROW.csv", "A:C:2,B:N:5\nx,12345\ny,1\n");
  dictionary("PRJ", {{1, "NARROW", "CPATHDAT", "", {"A:C:2", "B:N:3"}, {}}});
  captureOnF12();
  con.feed({con::K_F12, con::K_ENTER});
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Невозможно модифицировать файл"_cp));
  EXPECT_EQ(fieldNames("DAT/NARROW.dbf"), (std::vector<std::string>{"A:C:2:0", "B:N:5:0"}));
  Rows r = read("DAT/NARROW.dbf");
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.get(0, "B"), "12345");
  EXPECT_FALSE(fsys::exists(at("DAT/NARROW.bak")));
}

// A number or a date that would lose characters in its new, narrower text field: the conversion
// is refused and the table stays as it was; a text field wide enough takes them whole.
TEST_F(Dict, ConversionToNarrowTextIsUndone) {
  table("DAT/NUMS.csv", "A:N:5,D:D\n12345,20250131\n1,\n");
  for (const std::vector<std::string>& fields :
       {std::vector<std::string>{"A:C:3", "D:D:8"}, std::vector<std::string>{"A:N:5", "D:C:8"}}) {
    SCOPED_TRACE(fields[0] + " " + fields[1]);
    dictionary("PRJ", {{1, "NUMS", "CPATHDAT", "", fields, {}}});
    captured.clear();
    captureOnF12();
    con.feed({con::K_F12, con::K_ENTER});
    su::MAKEAFBP("C:\\RVMO\\PRJ\\");
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_TRUE(contains(captured[0], "Невозможно модифицировать файл"_cp));
    EXPECT_EQ(fieldNames("DAT/NUMS.dbf"), (std::vector<std::string>{"A:N:5:0", "D:D:8:0"}));
    Rows r = read("DAT/NUMS.dbf");
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.get(0, "A"), "12345");
    EXPECT_EQ(r.get(0, "D"), "20250131");
    EXPECT_FALSE(fsys::exists(at("DAT/NUMS.bak")));
  }
  dictionary("PRJ", {{1, "NUMS", "CPATHDAT", "", {"A:C:5", "D:C:10"}, {}}});
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  Rows r = read("DAT/NUMS.dbf");
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.get(0, "A"), "12345");
  EXPECT_EQ(r.get(0, "D"), "31.01.2025");
  EXPECT_EQ(r.get(1, "A"), "1    ");
}

// A converted table keeps no index file of its old rows: an index whose key no longer builds
// after the conversion is missing afterwards, not left pointing at the old record numbers.
TEST_F(Dict, ConversionLeavesNoStaleIndex) {
  table("DAT/TEST1.csv", "A:C:5\na\nb\nc\n");
  dictionary("PRJ", {{1, "TEST1", "CPATHDAT", "", {"A:C:5"}, {"A", "A"}}});
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  expectIndexSound("DAT/TEST1.dbf", "DAT/TEST11.ntx");
  expectIndexSound("DAT/TEST1.dbf", "DAT/TEST12.ntx");
  deleteRecord("DAT/TEST1.dbf", 1);
  // Index 1 now has a key that cannot be built on the new structure; index 2 is built again.
  dictionary("PRJ", {{1, "TEST1", "CPATHDAT", "", {"A:C:5", "B:N:3"}, {"A+B", "A"}}});
  captureOnF12();
  con.feed({con::K_F12, con::K_ENTER});
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Некорректное выpажение"_cp));
  EXPECT_EQ(read("DAT/TEST1.dbf").records.size(), 2u);
  EXPECT_FALSE(fsys::exists(caseless("DAT/TEST11.ntx")));
  expectIndexSound("DAT/TEST1.dbf", "DAT/TEST12.ntx");
}

// A date or logical field described without a width has its fixed width: a table made from that
// description is equal to it, and a rebuild leaves it alone (its deleted rows stay).
TEST_F(Dict, FixedWidthsCompareEqual) {
  dictionary("PRJ", {{1, "DATES", "CPATHDAT", "", {"A:C:5", "DT:D:0", "F:L:0"}, {}}});
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  EXPECT_EQ(fieldNames("DAT/DATES.dbf"), (std::vector<std::string>{"A:C:5:0", "DT:D:8:0", "F:L:1:0"}));
  table("DAT/DATES.csv", "A:C:5,DT:D,F:L\nx,20250101,T\ny,,F\n");
  deleteRecord("DAT/DATES.dbf", 2);
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  EXPECT_EQ(read("DAT/DATES.dbf").records.size(), 2u);
}

// A ".bak" already there (left by an earlier run) is never overwritten: the table stays.
TEST_F(Dict, ExistingBakStopsTheConversion) {
  table("DAT/TEST1.csv", "A:C:5\na\n");
  table("DAT/OLD.dbf", "A:C:5\nold\n");
  fsys::rename(at("DAT/OLD.dbf"), at("DAT/TEST1.bak"));
  dictionary("PRJ", {{1, "TEST1", "CPATHDAT", "", {"A:C:5", "B:N:2"}, {"A"}}});
  con.feed({con::K_ENTER});
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  EXPECT_EQ(fieldNames("DAT/TEST1.dbf"), (std::vector<std::string>{"A:C:5:0"}));
  EXPECT_EQ(read("DAT/TEST1.bak").get(0, "A"), "old  ");
}

// A table that another workstation holds is skipped with the message and left as it is.
TEST_F(Dict, TableInUseIsSkipped) {
  table("DAT/BUSY.csv", "A:C:5\nx\n");
  dictionary("PRJ", {{1, "BUSY", "CPATHDAT", "", {"A:C:5", "B:N:2"}, {"A"}}});
  plat::db::Workspace other;
  ASSERT_TRUE(other.use("B", "C:\\RVMO\\DAT\\BUSY", plat::db::OpenMode::Shared));
  captureOnF12();
  con.feed({con::K_F12, con::K_ENTER});
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  other.closeAll();
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], " пропущен, т.к. уже используется..."_cp));
  EXPECT_TRUE(contains(captured[0], "НЕВОЗМОЖНА ДАЛЬНЕЙШАЯ  РАБОТА !"_cp));
  EXPECT_EQ(fieldNames("DAT/BUSY.dbf"), (std::vector<std::string>{"A:C:5:0"}));
  EXPECT_FALSE(fsys::exists(caseless("DAT/BUSY1.ntx")));
  EXPECT_TRUE(con.scriptEmpty());
}

// An entry without MYALIAS is created by "R" and not opened at start; one with it is opened
// under its alias with its orders.
TEST_F(Dict, RebuildCreatesEntriesWithoutAlias) {
  setup("DAT/SETUP.csv", "DAT", "PRJ", "25.05");
  dictionary("PRJ", {{1, "TEST1", "CPATHDAT", "T1", {"A:C:5", "N:N:4"}, {"A", "STR(N,4)"}},
                     {2, "NOOPEN", "CPATHDAT", "", {"A:C:5"}, {"A"}},
                     {3, "VED", "", "", {"A:C:5"}, {"A"}}});
  std::vector<std::string> aliases;
  int orders = 0;
  onF12([&] {
    aliases = su::workspace().aliases();
    if (auto* a = su::workspace().find("T1")) orders = a->orderCount();
  });
  con.feedScript("idle F12 Esc Enter");
  ASSERT_EQ(su::runMain({"R"}), su::kRunOk);
  EXPECT_TRUE(fsys::exists(at("DAT/TEST1.dbf")));
  EXPECT_TRUE(fsys::exists(at("DAT/TEST12.ntx")));
  EXPECT_TRUE(fsys::exists(at("DAT/NOOPEN.dbf")));
  expectIndexSound("DAT/NOOPEN.dbf", "DAT/NOOPEN1.ntx");
  EXPECT_FALSE(fsys::exists(at("VED.dbf")));
  EXPECT_EQ(aliases, (std::vector<std::string>{"T1"}));
  EXPECT_EQ(orders, 2);
  ASSERT_EQ(su::AOPENFILES.size(), 1u);
  EXPECT_EQ(su::AOPENFILES[0].path, "C:\\RVMO\\DAT\\TEST1");
  EXPECT_EQ(su::AOPENFILES[0].indexes.size(), 2u);
  EXPECT_EQ(su::AOPENFILES[0].indexes[1].key, "STR(N,4)");
  EXPECT_EQ(su::AOPENFILES[0].text.size(), 35u);
}

// An entry whose index 1 is missing at start is made from the program's copy in PRJ, not from
// the project copy.
TEST_F(Dict, MissingFirstIndexUsesTheProgramsCopy) {
  setup("DAT/SETUP.csv", "DAT", "PROJ", "25.05");
  dictionary("PROJ", {{1, "TEST2", "CPATHDAT", "T2", {"A:C:5"}, {"A"}}});
  dictionary("PRJ", {{1, "TEST2", "CPATHDAT", "T2", {"A:C:5", "Z:N:3"}, {"A"}}});
  table("DAT/TEST2.csv", "A:C:5\nkeep\n");
  con.feedScript("idle Esc");
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  EXPECT_EQ(fieldNames("DAT/TEST2.dbf"), (std::vector<std::string>{"A:C:5:0", "Z:N:3:0"}));
  EXPECT_EQ(read("DAT/TEST2.dbf").get(0, "A"), "keep ");
  expectIndexSound("DAT/TEST2.dbf", "DAT/TEST21.ntx");
}

// With every index there, a changed description is not applied at a normal start.
TEST_F(Dict, NormalStartLeavesExistingTables) {
  setup("DAT/SETUP.csv", "DAT", "PRJ", "25.05");
  dictionary("PRJ", {{1, "TEST2", "CPATHDAT", "T2", {"A:C:5"}, {"A"}}});
  con.feedScript("idle Esc");
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  dictionary("PRJ", {{1, "TEST2", "CPATHDAT", "T2", {"A:C:5", "Z:N:3"}, {"A"}}});
  con.feedScript("Esc");
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  EXPECT_EQ(fieldNames("DAT/TEST2.dbf"), (std::vector<std::string>{"A:C:5:0"}));
}

// FINDAIP: an unknown entry shows the message with the button "ошибка!" and three tones; an
// entry name that begins another is found in creation order, in any case.
TEST_F(Dict, FindEntry) {
  dictionary("PRJ", {{1, "LPUHIST", "CPATHDAT", "", {"A:C:5"}, {}},
                     {2, "LPU", "CPATHDAT", "", {"A:C:5"}, {}}});
  ASSERT_TRUE(su::OPENFOP());
  captureOnF12();
  con.clearTones();
  con.feed({con::K_F12, con::K_ENTER});
  EXPECT_FALSE(su::FINDAIP("XYZ"));
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Указанный 'ALIAS'(XYZ)"_cp));
  EXPECT_TRUE(contains(captured[0], "ненайден в проекте !"_cp));
  EXPECT_TRUE(contains(captured[0], "Файл не может быть создан..."_cp));
  EXPECT_TRUE(contains(captured[0], "ошибка!"_cp));
  ASSERT_GE(con.tones().size(), 3u);
  EXPECT_EQ(con.tones()[0].hz, 400);
  EXPECT_EQ(con.tones()[1].hz, 800);
  EXPECT_EQ(con.tones()[2].hz, 400);

  struct Case {
    std::string name, found;
  };
  for (const Case& c : std::vector<Case>{{"LPU", "LPUHIST"}, {"lpuh", "LPUHIST"}, {"LPUHIST", "LPUHIST"}}) {
    ASSERT_TRUE(su::FINDAIP(c.name)) << c.name;
    EXPECT_EQ(plat::rtrim(su::workspace().at("LST").get("ALIAS").text()), c.found) << c.name;
  }
  su::CLOSEFOP();
  captured.clear();
  con.feed({con::K_F12, con::K_ENTER});
  EXPECT_FALSE(su::FINDAIP("LPU"));
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Для поиска 'ALIAS' не открыт проект !"_cp));
}

// GETSFP gives the fields in order, names trimmed and upper-cased.
TEST_F(Dict, FieldList) {
  dictionary("PRJ", {{1, "T", "CPATHDAT", "", {"b:C:5", "A:N:6:2", "DT:D:8", "F:L:1"}, {}}});
  ASSERT_TRUE(su::OPENFOP());
  ASSERT_TRUE(su::FINDAIP("T"));
  su::FieldList f = su::GETSFP();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].name, "B");
  EXPECT_EQ(f[1].name, "A");
  EXPECT_EQ(f[1].type, 'N');
  EXPECT_EQ(f[1].length, 6);
  EXPECT_EQ(f[1].dec, 2);
  EXPECT_EQ(f[2].type, 'D');
  EXPECT_EQ(f[3].type, 'L');
  su::CLOSEFOP();
}

// Bad descriptions: an unknown field type creates nothing; a key that does not compile shows the
// message and leaves that index unbuilt while the next is built; a PATH that is not text is
// skipped; an entry without fields creates nothing.
TEST_F(Dict, BadDescriptionsAreSkipped) {
  dictionary("PRJ", {{1, "BADTYPE", "CPATHDAT", "", {"A:C:5", "Q:X:3"}, {"A"}},
                     {2, "BADKEY", "CPATHDAT", "", {"A:C:5"}, {"A+", "A"}},
                     {3, "BADPATH", "1+1", "", {"A:C:5"}, {"A"}},
                     {4, "NOFIELDS", "CPATHDAT", "", {}, {}},
                     {5, "GOOD", "CPATHDAT", "", {"A:C:5"}, {"A"}}});
  captureOnF12();
  con.feed({con::K_F12, con::K_ENTER, con::K_F12, con::K_ENTER, con::K_F12, con::K_ENTER});
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  ASSERT_EQ(captured.size(), 3u);
  EXPECT_TRUE(contains(captured[0], "Файл не может быть создан..."_cp));
  EXPECT_TRUE(contains(captured[1], "Некорректное выpажение"_cp));
  EXPECT_TRUE(contains(captured[1], "'A+'"));
  EXPECT_TRUE(contains(captured[1], "BADKEY1.ntx.'"));
  EXPECT_TRUE(contains(captured[2], "Проект 'ALIAS'-а(NOFIELDS) пуст..."_cp)) << plat::text::toUtf8(captured[2]);
  EXPECT_FALSE(fsys::exists(at("DAT/BADTYPE.dbf")));
  EXPECT_FALSE(fsys::exists(at("DAT/BADKEY1.ntx")));
  expectIndexSound("DAT/BADKEY.dbf", "DAT/BADKEY2.ntx");
  EXPECT_FALSE(fsys::exists(at("BADPATH.dbf")));
  EXPECT_FALSE(fsys::exists(at("DAT/NOFIELDS.dbf")));
  expectIndexSound("DAT/GOOD.dbf", "DAT/GOOD1.ntx");
  EXPECT_TRUE(con.scriptEmpty());
}

// The create action of the error handler: a year register is created from the entry VED, and a
// missing index of it is rebuilt alone on the table that is open.
TEST_F(Dict, CreateActionForYearRegisters) {
  dictionary("PRJ", {{1, "VED", "", "", {"NPPLPU:N:4", "MONTH:N:2"}, {"STR(NPPLPU,4)", "STR(MONTH,2)"}}});
  EXPECT_EQ(su::entryNameForStem("ved2025"), "VED");
  EXPECT_EQ(su::entryNameForStem("PAR2024"), "PAR");
  EXPECT_EQ(su::entryNameForStem("Ext2019"), "EXT");
  EXPECT_EQ(su::entryNameForStem("ved20"), "VED20");
  EXPECT_EQ(su::entryNameForStem("LPU"), "LPU");

  ASSERT_TRUE(su::createFromDictionary("C:\\RVMO\\DAT\\", "ved2025", {}));
  EXPECT_TRUE(fsys::exists(at("DAT/ved2025.dbf")));
  EXPECT_FALSE(su::workspace().isOpen("VED"));  // it was not open before
  expectIndexSound("DAT/ved2025.dbf", "DAT/ved20251.ntx");
  fsys::remove(at("DAT/ved20252.ntx"));

  ASSERT_TRUE(su::workspace().use("VED", "C:\\RVMO\\DAT\\ved2025", plat::db::OpenMode::Shared,
                                  {"C:\\RVMO\\DAT\\ved20251"}));
  ASSERT_TRUE(su::createFromDictionary("C:\\RVMO\\DAT\\", "VED2025", {2}));
  expectIndexSound("DAT/ved2025.dbf", "DAT/ved20252.ntx");
  ASSERT_TRUE(su::workspace().isOpen("VED"));
  EXPECT_EQ(su::workspace().at("VED").orderCount(), 2);
  EXPECT_TRUE(su::workspace().at("VED").shared());
}

// "~Создать" of the run-time error handler rebuilds a missing index of a year register through
// the dictionary, and the failed open is repeated and succeeds.
TEST_F(Dict, ErrorHandlerCreatesMissingYearRegisterIndex) {
  dictionary("PRJ", {{1, "VED", "", "", {"NPPLPU:N:4", "MONTH:N:2"}, {"STR(NPPLPU,4)", "STR(MONTH,2)"}}});
  ASSERT_TRUE(su::createFromDictionary("C:\\RVMO\\DAT\\", "ved2025", {}));
  su::workspace().closeAll();
  fsys::remove(caseless("DAT/ved20252.ntx"));
  su::registerMain();
  plat::ErrorHandler prev = fw::installErrorHandler();
  captureOnF12();
  con.feed({con::K_F12, con::K_ENTER});  // "~Создать" is preselected
  bool opened = false;
  EXPECT_NO_THROW(opened = su::workspace().use(
                      "VED", "C:\\RVMO\\DAT\\ved2025", plat::db::OpenMode::Shared,
                      {"C:\\RVMO\\DAT\\ved20251.NTX", "C:\\RVMO\\DAT\\ved20252.NTX"}));
  plat::setErrorHandler(prev);
  EXPECT_TRUE(opened);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Создать"_cp)) << plat::text::toUtf8(captured[0]);
  expectIndexSound("DAT/ved2025.dbf", "DAT/ved20252.ntx");
  ASSERT_TRUE(su::workspace().isOpen("VED"));
  EXPECT_EQ(su::workspace().at("VED").orderCount(), 2);
  EXPECT_TRUE(su::workspace().at("VED").shared());
}

// The progress display of an index build.
TEST_F(Dict, ProgressDisplay) {
  con.windows().setCursor(5, 0);
  EXPECT_TRUE(su::SHOWPROGRESS(1, 2));
  EXPECT_EQ(row(5).substr(21, 24), "отсортировано...  50.00%"_cp);
  EXPECT_TRUE(su::SHOWPROGRESS(1, 3));
  EXPECT_EQ(row(5).substr(21, 24), "отсортировано...  33.33%"_cp);
  EXPECT_FALSE(su::SHOWPROGRESS(3, 3));
  EXPECT_EQ(row(5).substr(21, 24), "отсортировано... 100.00%"_cp);
}

}  // namespace
}  // namespace sutest
