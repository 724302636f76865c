// Tests of the installation builder: the CSV format, the DBF tables it writes, the order in which
// sources apply, and the two copies of the dictionary.
#include "startup/install.hpp"

#include "tests/startup/entry/fixture.hpp"

namespace sutest {
namespace {

using su::install::parseCsv;

// Texts of the CSV format that are accepted, with what they hold.
TEST(Csv, AcceptedForms) {
  su::install::CsvTable t = parseCsv(
      "\xEF\xBB\xBF" "A:C:12,N:N:6:2,D:D,L:L\r\n"
      "\"x, \"\"y\"\"\",1.5,20250131,T\r\n"
      "\r\n"
      "\"two\nlines\",-3,,\n"
      "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0,,19991231,F",  // "Ёлка" in UTF-8
      "t.csv");
  ASSERT_EQ(t.fields.size(), 4u);
  EXPECT_EQ(t.fields[1].width, 6);
  EXPECT_EQ(t.fields[1].dec, 2);
  EXPECT_EQ(t.fields[2].width, 8);
  EXPECT_EQ(t.fields[3].width, 1);
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0][0], "x, \"y\"");
  EXPECT_EQ(t.rows[1][0], "two\nlines");
  EXPECT_EQ(t.rows[2][0], std::string("Ёлка"_cp));
  EXPECT_EQ(t.rows[1][1], "-3");
  EXPECT_EQ(t.rows[1][2], "");
}

// Every malformed input is refused with the file and line named.
TEST(Csv, RefusedForms) {
  struct Case {
    std::string name, text, where;
  };
  const std::vector<Case> cases = {
      {"no header", "", "t.csv:1"},
      {"unknown type", "A:X:3\n", "t.csv:1"},
      {"width missing", "A:C\n", "t.csv:1"},
      {"bad name", "1A:C:3\n", "t.csv:1"},
      {"duplicate name", "A:C:3,a:C:2\n", "t.csv:1"},
      {"memo", "A:M:10\n", "t.csv:1"},
      {"too few cells", "A:C:3,B:C:3\nx\n", "t.csv:2"},
      {"too many cells", "A:C:3\nx,y\n", "t.csv:2"},
      {"text too long", "A:C:3\nabcd\n", "t.csv:2"},
      {"not a number", "N:N:5\n1e3\n", "t.csv:2"},
      {"number too wide", "N:N:4:2\n123.5\n", "t.csv:2"},
      {"bad date", "D:D\n20250230\n", "t.csv:2"},
      {"date in display form", "D:D\n31.01.2025\n", "t.csv:2"},
      {"bad logical", "L:L\nY\n", "t.csv:2"},
      {"not in CP866", "A:C:5\n\xE2\x82\xAC\n", "t.csv:2"},
      {"unterminated quote", "A:C:5\n\"abc\n", "t.csv:2"},
      {"text after quote", "A:C:5\n\"a\"b\n", "t.csv:2"},
  };
  for (const Case& c : cases) {
    try {
      parseCsv(c.text, "t.csv");
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const plat::Error& e) {
      EXPECT_TRUE(contains(e.info().description, c.where)) << c.name << ": " << e.info().description;
    }
  }
}

class Mkinst : public Install {
 protected:
  fsys::path src(const std::string& name) { return root / name; }
  fsys::path target() { return root / "inst"; }
  // The sources "dict" (one table A with the field X and one index on `key`) and "demo" (the
  // settings table naming DAT and the program's own project copy).
  void oneTableSources(const std::string& key) {
    write(src("dict/list.csv"), "NPP:N:4,ALIAS:C:12,TEXT:C:60,PATH:C:60,MYALIAS:C:10\n"
                                "1,A,first,CPATHDAT,A\n");
    write(src("dict/Struct.csv"), "NPPLIST:N:4,NAME:C:10,TYPE:C:1,LENGTH:N:5,DEC:N:2,TEXT:C:40\n"
                                  "1,X,C,5,0,x\n");
    write(src("dict/Ntx.csv"), "NPPLIST:N:4,NPP:N:2,INDEXKEY:C:250\n1,1," + key + "\n");
    write(src("demo/DAT/SETUP.csv"), "DAT:C:20,PRJ:C:20,VER:C:5\nDAT,,25.04\n");
  }
};

// Sources apply in order: tables at their relative paths, later ones replacing earlier ones in
// any case of the name, other files copied; the dictionary lands in PRJ and in the project
// directory SETUP names.
TEST_F(Mkinst, SourcesApplyInOrder) {
  write(src("dict/list.csv"), "NPP:N:4,ALIAS:C:12,TEXT:C:60,PATH:C:60,MYALIAS:C:10\n"
                              "2,B,second,CPATHDAT,B\n1,A,first,CPATHDAT,A\n");
  write(src("dict/Struct.csv"), "NPPLIST:N:4,NAME:C:10,TYPE:C:1,LENGTH:N:5,DEC:N:2,TEXT:C:40\n"
                                "1,X,C,5,0,x\n2,Y,N,3,0,y\n");
  write(src("dict/Ntx.csv"), "NPPLIST:N:4,NPP:N:2,INDEXKEY:C:250\n1,1,X\n2,1,\"STR(Y,3)\"\n");
  write(src("one/DAT/lpu.csv"), "NAME:C:10\nfirst\n");
  write(src("one/rvmo.ini"), "; first\n");
  write(src("two/DAT/LPU.csv"), "NAME:C:10\nsecond\n");
  write(src("two/DAT/SETUP.csv"), "DAT:C:20,PRJ:C:20,VER:C:5\nDAT,\\PROJECT\\,25.04\n");
  write(src("two/rvmo.ini"), "; second\n");
  std::vector<std::string> log;
  su::install::apply(target().string(),
                     {src("dict").string(), src("one").string(), src("two").string()}, &log);
  // One LPU table, the second source's.
  int lpu = 0;
  for (const auto& e : fsys::directory_iterator(target() / "DAT"))
    if (plat::text::upper(e.path().filename().string()) == "LPU.DBF") ++lpu;
  EXPECT_EQ(lpu, 1);
  plat::dbf::Table t;
  t.openOrThrow((target() / "DAT" / "LPU.dbf").string(), plat::dbf::OpenMode::ReadOnly);
  std::string rec;
  t.readRecord(1, rec);
  EXPECT_EQ(plat::dbf::getText(t.field(0), rec), "second    ");
  t.close();
  std::ifstream ini(target() / "rvmo.ini");
  std::string first;
  std::getline(ini, first);
  EXPECT_EQ(first, "; second");
  // Both dictionary copies, with their index files; the three sources are not copied to the top.
  for (const fsys::path& dir : {target() / "PRJ", target() / "PROJECT"}) {
    for (const char* f : {"list.dbf", "Struct.dbf", "Ntx.dbf", "list1.ntx", "LIST2.ntx",
                          "LIST4.ntx", "Struct1.ntx", "Ntx1.ntx"})
      EXPECT_TRUE(fsys::exists(dir / f)) << dir << " " << f;
  }
  EXPECT_FALSE(fsys::exists(target() / "list.dbf"));
  EXPECT_FALSE(fsys::exists(target() / "list.csv"));
}

// A failing source leaves no half-written table and reports the file.
TEST_F(Mkinst, FailureNamesTheFile) {
  write(src("bad/DAT/T.csv"), "A:C:2\nabc\n");
  EXPECT_EQ(su::install::mkinstMain({target().string(), src("bad").string()}), 1);
  EXPECT_FALSE(fsys::exists(target() / "DAT" / "T.dbf"));
  if (fsys::exists(target() / "DAT"))
    for (const auto& e : fsys::directory_iterator(target() / "DAT")) ADD_FAILURE() << e.path();
  EXPECT_EQ(su::install::mkinstMain({target().string()}), 2);
  EXPECT_EQ(su::install::mkinstMain({target().string(), src("missing").string()}), 1);
}

// A table whose index key does not compile is reported, and mkinst ends with a failure instead of
// saying nothing: the installation would otherwise lack that index.
TEST_F(Mkinst, DictionaryProblemFailsTheRun) {
  oneTableSources("\"NOSUCHFUNC(X)\"");
  EXPECT_EQ(su::install::mkinstMain({target().string(), src("dict").string(), src("demo").string()}),
            1);
  // The same sources with a key that compiles make the installation.
  write(src("dict/Ntx.csv"), "NPPLIST:N:4,NPP:N:2,INDEXKEY:C:250\n1,1,X\n");
  EXPECT_EQ(su::install::mkinstMain({target().string(), src("dict").string(), src("demo").string()}),
            0);
}

// A table replaced by a source loses the index files beside it (its stem and one digit, any
// case): they name the rows of the table that was there. Other files stay.
TEST_F(Mkinst, ReplacedTableLeavesNoStaleIndex) {
  write(src("one/DAT/U.csv"), "NAME:C:10\nfirst\nsecond\n");
  su::install::apply(target().string(), {src("one").string()});
  for (const char* f : {"U1.ntx", "u2.NTX", "U12.ntx", "UV1.ntx", "V1.ntx"})
    write(target() / "DAT" / f, "an index of the earlier rows");
  write(src("two/DAT/u.csv"), "NAME:C:10\nthird\n");
  su::install::apply(target().string(), {src("two").string()});
  for (const char* f : {"U1.ntx", "u2.NTX"}) EXPECT_FALSE(fsys::exists(target() / "DAT" / f)) << f;
  for (const char* f : {"U12.ntx", "UV1.ntx", "V1.ntx"})
    EXPECT_TRUE(fsys::exists(target() / "DAT" / f)) << f;
}

// Names relative to the working directory, as a shell user types them: the installation is made
// there, its dictionary indexes and tables too.
TEST_F(Mkinst, RelativeNamesAreTakenFromTheWorkingDirectory) {
  oneTableSources("X");
  const fsys::path before = fsys::current_path();
  fsys::current_path(root);
  const int status = su::install::mkinstMain({"rel", "dict", "demo"});
  fsys::current_path(before);
  EXPECT_EQ(status, 0);
  for (const char* f : {"PRJ/list.dbf", "PRJ/list1.ntx", "PRJ/Ntx1.ntx", "DAT/A.dbf", "DAT/A1.ntx"})
    EXPECT_TRUE(fsys::exists(root / "rel" / f)) << f;
}

}  // namespace
}  // namespace sutest
