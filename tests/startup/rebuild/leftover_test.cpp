// Tests of the leftovers of an interrupted restructure: a complete original moved aside to ".bak"
// is put back, an unfinished new table beside the original is removed, and a ".bak" beside a
// table of the same name stops the start naming both files, with every byte left as it was.
#include <fstream>
#include <iterator>

#include "platform/fs/files.hpp"
#include "platform/ntx/ntx.hpp"
#include "startup/dictionary.hpp"
#include "startup/mainproc.hpp"
#include "tests/startup/entry/fixture.hpp"

namespace sutest {
namespace {

namespace con = plat::con;

class Leftover : public Install {
 protected:
  Leftover() {
    su::CPATHDAT = "C:\\RVMO\\DAT\\";
    su::CPATHPRJ = "C:\\RVMO\\PRJ\\";
    fsys::create_directories(at("DAT"));
    setup("DAT/SETUP.csv", "DAT", "PRJ", "25.05");
    dictionary("PRJ", {{1, "TEST1", "CPATHDAT", "T1", {"A:C:5", "B:N:3"}, {"A"}}});
  }
  std::string bytes(const std::string& rel) const {
    std::ifstream f(at(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // A start, then "R": each ends with a failure, its first message naming `named`, nothing
  // opened; the caller checks the files after each.
  template <class Check>
  void startAndRebuildStop(const std::vector<std::string>& named, Check check) {
    for (const char* mode : {"", "R"}) {
      SCOPED_TRACE(mode);
      captured.clear();
      captureOnF12();
      con.feedScript("F12 Enter F12 Enter F12 Enter");
      EXPECT_EQ(su::runMain({mode}), su::kRunFailed);
      ASSERT_FALSE(captured.empty());
      for (const std::string& n : named) EXPECT_TRUE(contains(captured[0], n)) << captured[0];
      check();
      EXPECT_TRUE(su::workspace().aliases().empty());
    }
  }
};

// The table's name empty, the original under ".bak" (and maybe an unfinished new table): the
// start puts the original back with the message and opens it, its rows all there.
TEST_F(Leftover, OriginalMovedAsideIsPutBack) {
  for (bool withTemp : {false, true}) {
    SCOPED_TRACE(withTemp ? "with the temporary file" : "without it");
    table("DAT/TEST1.csv", "A:C:5,B:N:3\na,1\nb,2\nc,3\n");
    fsys::rename(at("DAT/TEST1.dbf"), at("DAT/TEST1.bak"));
    if (withTemp) write(at("DAT/TEST1.$DB"), "half a table");
    captureOnF12();
    con.feedScript(withTemp ? "F12 Enter F12 Enter idle Esc" : "F12 Enter idle Esc");
    ASSERT_EQ(su::runMain({}), su::kRunOk);
    ASSERT_FALSE(captured.empty());
    EXPECT_TRUE(contains(captured[0], std::string("Файл C:\\RVMO\\DAT\\TEST1.dbf восстановлен из "_cp) +
                                          "C:\\RVMO\\DAT\\TEST1.bak"))
        << captured[0];
    EXPECT_EQ(read("DAT/TEST1.dbf").records.size(), 3u);
    EXPECT_FALSE(fsys::exists(at("DAT/TEST1.bak")));
    EXPECT_FALSE(fsys::exists(at("DAT/TEST1.$DB")));
    if (withTemp) {
      EXPECT_TRUE(contains(captured.at(1), "C:\\RVMO\\DAT\\TEST1.$DB"));
    }
    captured.clear();
    fsys::remove(at("DAT/TEST1.dbf"));
    fsys::remove(at("DAT/TEST11.ntx"));
  }
}

// An unfinished new table beside the complete original is removed; the original is opened as it
// was.
TEST_F(Leftover, UnfinishedNewTableIsRemoved) {
  table("DAT/TEST1.csv", "A:C:5,B:N:3\na,1\nb,2\n");
  write(at("DAT/TEST1.$DB"), "half a table");
  const std::string original = bytes("DAT/TEST1.dbf");
  captureOnF12();
  con.feedScript("F12 Enter idle Esc");
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  ASSERT_FALSE(captured.empty());
  EXPECT_TRUE(contains(captured[0], "C:\\RVMO\\DAT\\TEST1.$DB")) << captured[0];
  EXPECT_FALSE(fsys::exists(at("DAT/TEST1.$DB")));
  EXPECT_EQ(bytes("DAT/TEST1.dbf"), original);
}

// A ".bak" beside a table of the same name: which holds every row cannot be told. The start
// names both files and ends with a failure, and "R" skips the table; nothing is created or
// changed, never an empty table in its place.
TEST_F(Leftover, BakBesideTheTableStopsTheStart) {
  table("DAT/TEST1.csv", "A:C:5\npart\n");
  table("DAT/OLD.csv", "A:C:5,B:N:3\na,1\nb,2\nc,3\n");
  fsys::rename(at("DAT/OLD.dbf"), at("DAT/TEST1.bak"));
  const std::string live = bytes("DAT/TEST1.dbf"), bak = bytes("DAT/TEST1.bak");
  startAndRebuildStop({std::string("Найдены файлы"_cp), "C:\\RVMO\\DAT\\TEST1.dbf",
                       "C:\\RVMO\\DAT\\TEST1.bak"},
                      [&] {
                        EXPECT_EQ(bytes("DAT/TEST1.dbf"), live);
                        EXPECT_EQ(bytes("DAT/TEST1.bak"), bak);
                        EXPECT_FALSE(fsys::exists(at("DAT/TEST1.$DB")));
                      });
}

// A new table left under its temporary name with no table under the real one: it may hold every
// row, so it is neither removed nor replaced by an empty table. The start names both files and
// ends with a failure, and "R" skips the table.
TEST_F(Leftover, NewTableWithoutTheOriginalStopsTheStart) {
  table("DAT/OLD.csv", "A:C:5,B:N:3\na,1\nb,2\nc,3\n");
  fsys::rename(at("DAT/OLD.dbf"), at("DAT/TEST1.$DB"));
  const std::string temp = bytes("DAT/TEST1.$DB");
  startAndRebuildStop({"C:\\RVMO\\DAT\\TEST1.dbf", "C:\\RVMO\\DAT\\TEST1.$DB"}, [&] {
    EXPECT_EQ(bytes("DAT/TEST1.$DB"), temp);
    EXPECT_FALSE(fsys::exists(at("DAT/TEST1.dbf")));
  });
}

// A refused restructure (a value would not fit): "R" shows no "√" for the table, which stays as
// it was, and its indexes are built again all the same.
TEST_F(Leftover, RefusedRestructureShowsNoTickAndRebuildsTheIndexes) {
  table("DAT/NARROW.csv", "A:C:2,B:N:5\nx,12345\ny,1\n");
  dictionary("PRJ", {{1, "NARROW", "CPATHDAT", "", {"A:C:2", "B:N:3"}, {"A"}}});
  captureOnF12();
  con.feed({con::K_F12, con::K_ENTER});
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Невозможно модифицировать файл"_cp));
  EXPECT_TRUE(contains(captured[0], "(dbf)"));
  EXPECT_FALSE(contains(captured[0], "(dbf)    √"_cp)) << captured[0];
  EXPECT_EQ(read("DAT/NARROW.dbf").records.size(), 2u);
  EXPECT_TRUE(fsys::exists(at("DAT/NARROW1.ntx")) || fsys::exists(at("DAT/NARROW1.NTX")));
}

// A damaged table in "R" is reported with what is wrong with it, never as a table in use by
// another workstation; it is left as it was and no index is built on it.
TEST_F(Leftover, DamagedTableInRebuildIsNotCalledInUse) {
  table("DAT/BROKEN.csv", "A:C:5\nx\n");
  dictionary("PRJ", {{1, "BROKEN", "CPATHDAT", "", {"A:C:5"}, {"A"}}});
  write(at("DAT/BROKEN.dbf"), "garbage, no table header");
  captureOnF12();
  con.feed({con::K_F12, con::K_ENTER, con::K_F12, con::K_ENTER});
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  ASSERT_FALSE(captured.empty());
  EXPECT_TRUE(contains(captured[0], "Невозможно модифицировать файл"_cp)) << captured[0];
  EXPECT_TRUE(contains(captured[0], "C:\\RVMO\\DAT\\BROKEN")) << captured[0];
  for (const std::string& shown : captured)
    EXPECT_FALSE(contains(shown, "уже используется"_cp)) << shown;
  EXPECT_EQ(bytes("DAT/BROKEN.dbf"), "garbage, no table header");
  EXPECT_FALSE(fsys::exists(at("DAT/BROKEN1.ntx")));
}

// An index of the table held by another open cannot be removed before the swap: the
// restructure is refused and the table stays as it was, so no index outlives the rows it names.
TEST_F(Leftover, HeldIndexStopsTheRestructure) {
  table("DAT/HELD.csv", "A:C:5\nx\ny\n");
  dictionary("PRJ", {{1, "HELD", "CPATHDAT", "", {"A:C:5"}, {"A"}}});
  con.feed({con::K_ENTER});
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  const std::string index = plat::fs::hostPath("C:\\RVMO\\DAT\\HELD1.ntx").value_or("");
  ASSERT_FALSE(index.empty());
  plat::ntx::Index holder = plat::ntx::Index::open(index, plat::ntx::OpenMode::Shared);
  dictionary("PRJ", {{1, "HELD", "CPATHDAT", "", {"A:C:5", "B:N:2"}, {"A"}}});
  captureOnF12();
  // The refusal; the index that cannot be built again while it is held is noted on its line.
  con.feed({con::K_F12, con::K_ENTER, con::K_F12, con::K_ENTER});
  su::MAKEAFBP("C:\\RVMO\\PRJ\\");
  ASSERT_FALSE(captured.empty());
  EXPECT_TRUE(contains(captured[0], "Невозможно модифицировать файл"_cp)) << captured[0];
  const Rows r = read("DAT/HELD.dbf");
  EXPECT_EQ(r.fields.size(), 1u);
  EXPECT_EQ(r.records.size(), 2u);
  EXPECT_FALSE(fsys::exists(at("DAT/HELD.$DB")));
  for (const std::string& shown : captured) EXPECT_FALSE(contains(shown, "Некорректное"_cp));
}

}  // namespace
}  // namespace sutest
