// Tests of the file picker (paging, "..", "пусто", the drive choice, the footer) and of USEERR.
#include "framework/picker.hpp"

#include <cstdio>

#include "framework/state.hpp"
#include "platform/core/error.hpp"
#include "tests/framework/picker/fixture.hpp"

namespace pickertest {
namespace {

namespace con = plat::con;
using fw::paletteAttr;

// Window 21 x 75 centred: inner area from row 3, column 3; page position p (from 1) at row
// 3 + (p - 1) mod 19, column 3 + INT((p - 1) / 19) * 24.
constexpr int kTop = 3, kLeft = 3;
int rowOf(int p) { return kTop + (p - 1) % 19; }
int colOf(int p) { return kLeft + (p - 1) / 19 * 24; }

class Picker : public PickerDesk {
 protected:
  void sixtyFiles(const std::string& hostDir) {
    for (int i = 1; i <= 60; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%02d.dbf", i);
      touch(hostDir + "/" + name);
    }
    touch(hostDir + "/readme.txt");
  }
  bool highlighted(int p) { return attr(rowOf(p), colOf(p)) == paletteAttr(4, 17); }
};

// The list: "..", the directories, then the matching files, each group by upper-cased name.
TEST_F(Picker, ListOrderAndShownNames) {
  stdfs::create_directories(root + "/c/MIX/beta");
  stdfs::create_directories(root + "/c/MIX/Alpha");
  touch("c/MIX/b.DBF");
  touch("c/MIX/A.dbf");
  touch("c/MIX/c.txt");
  const auto list = fw::pickerList("C:\\MIX", "*.dbf");
  std::vector<std::string> names, cells;
  for (const auto& e : list) {
    names.push_back(e.name);
    cells.push_back(fw::pickerCell(e));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"..", "Alpha", "beta", "A.dbf", "b.DBF"}));
  EXPECT_EQ(cells, (std::vector<std::string>{"..", "Alpha", "beta", "a.dbf", "b.dbf"}));
  EXPECT_TRUE(list[0].isDir);
  EXPECT_EQ(list[0].date, con.clock().today());
  // At the root of a drive there is no "..", and an empty root is the single entry "пусто".
  const auto atRoot = fw::pickerList("C:\\", "*.*");
  for (const auto& e : atRoot) EXPECT_NE(e.name, "..");
  const auto empty = fw::pickerList("D:\\", "*.*");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].name, "пусто"_cp);
  EXPECT_TRUE(empty[0].isDir);
}

TEST_F(Picker, CellAndFooterTexts) {
  plat::fs::DirEntry dir;
  dir.name = "SUB";
  dir.isDir = true;
  plat::fs::DirEntry file;
  file.name = "BIG.DBF";
  file.size = 1234567;
  file.date = plat::Date::fromYmd(2024, 7, 3);
  plat::fs::DirEntry small = file;
  small.size = 0;
  struct Case {
    const plat::fs::DirEntry* e;
    std::string footer;
  } cases[] = {
      {&dir, std::string("          SUB    КАТАЛОГ"_cp)},
      {&file, "      BIG.DBF  1 234 567 03.07.2024"},
      {&small, "      BIG.DBF          0 03.07.2024"},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::pickerFooter(*c.e), c.footer) << c.e->name;
  plat::fs::DirEntry longName;
  longName.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.DBF";
  EXPECT_EQ(fw::pickerCell(longName), "abcdefghijklmnopqrstuvw}");
}

// Sixty files at the root of a drive: 57 on page 1, End goes to the 60th on the next page.
TEST_F(Picker, SixtyFilesPageAndEnd) {
  sixtyFiles("e");
  int checks = 0;
  onF12([&] {
    if (checks++ == 0) {
      EXPECT_NE(chars(2, 2, 75).find(" E:\\ "), std::string::npos);  // title: the directory
      EXPECT_EQ(chars(rowOf(1), colOf(1), 7), "f01.dbf");
      EXPECT_TRUE(highlighted(1));
      EXPECT_EQ(chars(rowOf(57), colOf(57), 7), "f57.dbf");
      EXPECT_FALSE(highlighted(57));
      EXPECT_EQ(chars(rowOf(1), kLeft + 23, 1), "│"_cp);
      EXPECT_EQ(chars(rowOf(19), kLeft + 47, 1), "│"_cp);
      EXPECT_EQ(screen().find("f58"), std::string::npos);
      EXPECT_EQ(screen().find("readme"), std::string::npos);
      EXPECT_NE(chars(22, 2, 75).find("      f01.dbf          1 "), std::string::npos);
    } else {
      EXPECT_EQ(chars(rowOf(1), colOf(1), 7), "f60.dbf");
      EXPECT_TRUE(highlighted(1));
      EXPECT_EQ(screen().find("f59"), std::string::npos);
      EXPECT_NE(chars(22, 2, 75).find("f60.dbf"), std::string::npos);
    }
  });
  con.feedScript("F12 End F12 Enter");
  EXPECT_EQ(fw::PFILEMAN("*.dbf", "E:\\"), "E:\\f60.dbf");
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(fw::PWCURWIN(), 0);
}

// Moves by entry, column and page keep the entry inside the list; a subdirectory adds "..".
TEST_F(Picker, MovesInSubdirectory) {
  sixtyFiles("c/IMP");
  EXPECT_EQ(fw::pickerList("C:\\IMP", "*.dbf").size(), 61u);
  struct Case {
    const char* keys;
    std::string result;
  } cases[] = {
      {"Down Enter", "C:\\IMP\\f01.dbf"},
      {"Right Enter", "C:\\IMP\\f19.dbf"},                  // entry 20
      {"Right Right Right Left Enter", "C:\\IMP\\f38.dbf"},  // entry 39
      {"PgDn Enter", "C:\\IMP\\f57.dbf"},                   // entry 58
      {"PgDn PgDn Enter", "C:\\IMP\\f60.dbf"},              // kept at the last entry
      {"End Home Up Down Enter", "C:\\IMP\\f01.dbf"},
      {"End PgUp Enter", "C:\\IMP\\f03.dbf"},  // 61 - 57 = entry 4
      {"Esc", ""},
      {"F10", ""},
  };
  for (const Case& c : cases) {
    con.feedScript(c.keys);
    EXPECT_EQ(fw::PFILEMAN("*.dbf", "C:\\IMP"), c.result) << c.keys;
  }
}

// Enter on ".." lists the parent with the directory just left as the current entry.
TEST_F(Picker, DotDotHighlightsTheDirectoryLeft) {
  for (const char* d : {"c/IMP/ALPHA", "c/IMP/SUB1", "c/IMP/sub2"}) stdfs::create_directories(root + "/" + d);
  touch("c/IMP/sub2/x.dbf");
  touch("c/IMP/z.dbf");
  bool seen = false;
  onF12([&] {
    seen = true;
    EXPECT_EQ(chars(rowOf(4), colOf(4), 4), "sub2");
    EXPECT_TRUE(highlighted(4));
    EXPECT_FALSE(highlighted(1));
    EXPECT_NE(chars(2, 2, 75).find(" C:\\IMP "), std::string::npos);
  });
  con.feedScript("Enter F12 Enter Down Enter");
  EXPECT_EQ(fw::PFILEMAN("*.dbf", "C:\\IMP\\sub2\\"), "C:\\IMP\\sub2\\x.dbf");
  EXPECT_TRUE(seen);
}

// An empty drive root lists only "пусто"; Enter on it does nothing.
TEST_F(Picker, EmptyListEnterDoesNothing) {
  int checks = 0;
  onF12([&] {
    ++checks;
    EXPECT_EQ(chars(rowOf(1), colOf(1), 5), "пусто"_cp);
    EXPECT_EQ(chars(rowOf(2), colOf(2), 2), "  ");
    EXPECT_EQ(screen().find(".."), std::string::npos);
    EXPECT_EQ(fw::PWCURWIN(), 1);
  });
  con.feedScript("F12 Enter Enter F12 Esc");
  EXPECT_EQ(fw::PFILEMAN("*.*", "D:\\"), "");
  EXPECT_EQ(checks, 2);
}

// F2 offers the mapped drives; the chosen one is listed; the start drive is current again after.
TEST_F(Picker, DriveChoiceAndDriveRestored) {
  touch("c/IMP/a.dbf");
  touch("e/on_e.dbf");
  ASSERT_EQ(plat::fs::currentDrive(), 'C');
  int checks = 0;
  onF12([&] {
    if (checks++ == 0) {
      EXPECT_NE(screen().find(" C  D  E "), std::string::npos);
      EXPECT_NE(screen().find("Выбери букву устройства"_cp), std::string::npos);
    } else {
      EXPECT_EQ(chars(rowOf(1), colOf(1), 8), "on_e.dbf");
    }
  });
  con.feedScript("F2 F12 Right Right Enter F12 Esc");
  EXPECT_EQ(fw::PFILEMAN("*.dbf", "C:\\IMP"), "");
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(plat::fs::currentDrive(), 'C');
  // Esc in the drive choice keeps the listing.
  con.feedScript("F2 Right Esc Down Enter");
  EXPECT_EQ(fw::PFILEMAN("*.dbf", "C:\\IMP"), "C:\\IMP\\a.dbf");
}

// A drive whose root is missing is not ready: two clicks, the note, and the choice again.
TEST_F(Picker, DriveNotReady) {
  touch("c/IMP/a.dbf");
  plat::config::setDrive('F', root + "/absent");
  bool noted = false;
  onF12([&] {
    noted = screen().find("Нет готовности устройства"_cp) != std::string::npos &&
            screen().find("F:") != std::string::npos;
  });
  // F2, End (drive F), Enter: the note (F12 looks, Enter closes it); the choice again: Esc.
  con.feedScript("F2 End Enter F12 Enter Esc Down Enter");
  EXPECT_EQ(fw::PFILEMAN("*.dbf", "C:\\IMP"), "C:\\IMP\\a.dbf");
  EXPECT_TRUE(noted);
  int clicks = 0;
  for (const auto& t : con.tones()) clicks += t.hz == 200;
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(plat::fs::currentDrive(), 'C');
}

TEST_F(Picker, BatchModeChoosesNothing) {
  fw::setBatchMode(true);
  EXPECT_EQ(fw::PFILEMAN("*.dbf", "C:\\"), "");
  EXPECT_TRUE(con.scriptEmpty());
}

// ---- USEERR ------------------------------------------------------------------------------------

plat::Error fileError(int os) {
  plat::ErrorInfo e;
  e.genCode = plat::EG_WRITE;
  e.osCode = os;
  e.description = std::string("Ошибка записи"_cp);
  e.fileName = "C:\\TMP\\X.DBF";
  return plat::Error(e);
}

TEST(UseErrText, ByOsCode) {
  struct Case {
    int code;
    std::string text;
  } cases[] = {
      {21, std::string("Дисковод не готов !"_cp)},
      {19, std::string("Попытка осуществить запись на диск,|защищенный от записи"_cp)},
      {5, std::string("Доступ невозможен ..."_cp)},
      {29, std::string("Ошибка записи !"_cp)},
      {23, std::string("Ошибка CRC в данных !"_cp)},
      {2, std::string("Непредвиденная ситуация !"_cp)},
      {0, std::string("Непредвиденная ситуация !"_cp)},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::useErrText(c.code), c.text) << c.code;
}

class UseErr : public PickerDesk {};

// In a dialog: the tone, the box naming the error and the file, then the operation is abandoned
// and the handler that was installed before is back.
TEST_F(UseErr, MessageBoxAndAbandon) {
  int outer = 0;
  plat::setErrorHandler([&](plat::ErrorInfo&) {
    ++outer;
    return plat::ErrorAction::Fail;
  });
  bool seen = false, after = false;
  onF12([&] {
    seen = true;
    const std::string s = screen();
    EXPECT_NE(s.find("Ошибка записи"_cp), std::string::npos);
    EXPECT_NE(s.find("файл : C:\\TMP\\X.DBF"_cp), std::string::npos);
    EXPECT_NE(s.find("Дисковод не готов !"_cp), std::string::npos);
  });
  con.feedScript("F12 Enter");
  const bool done = fw::runUseErr([&] {
    plat::runWithHandler([] { throw fileError(21); });
    after = true;
  });
  EXPECT_FALSE(done);
  EXPECT_FALSE(after);
  EXPECT_TRUE(seen);
  ASSERT_FALSE(con.tones().empty());
  EXPECT_EQ(con.tones().front().hz, 800);
  // The previous handler is installed again.
  plat::ErrorInfo probe;
  plat::errorHandler()(probe);
  EXPECT_EQ(outer, 1);
  plat::setErrorHandler(nullptr);
}

// In batch mode the words become a console line; nothing waits. A completed operation is true.
TEST_F(UseErr, BatchLineAndCompletion) {
  fw::setBatchMode(true);
  EXPECT_FALSE(fw::runUseErr([] { throw fileError(5); }));
  EXPECT_NE(screen().find("  Доступ невозможен ..."_cp), std::string::npos);
  EXPECT_TRUE(con.scriptEmpty());
  int runs = 0;
  EXPECT_TRUE(fw::runUseErr([&] { ++runs; }));
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace pickertest
