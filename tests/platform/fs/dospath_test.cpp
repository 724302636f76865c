// tests/platform/fs/dospath_test.cpp: DOS path text, current directories and resolution to host paths.
#include <gtest/gtest.h>

#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/literal.hpp"
#include "tests/platform/fs/fs_fixture.hpp"

namespace {

using namespace plat::fs;
using fstest::FsFixture;
namespace stdfs = std::filesystem;

// Checks how a DOS path becomes a host path: the text is split, made absolute against the current
// directory of its drive, and matched to the host tree without regard to case. Drive map, program
// directory and current directories are process state, so the tests that replace the program
// directory or the whole configuration also reset the current directories. Failed lookups return
// an empty optional or false and leave a DOS error number in lastError(), which is read right
// after the call.
TEST(DosPathText, SplittingHelpers) {
  // In each row dir followed by name gives path again, so C:B.DBF has the dir C: with no
  // backslash. The last dot separates stem and ext: A.B.NTX gives A.B and NTX.
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* stem;
    const char* ext;
  } cases[] = {
      {"C:\\A\\B.DBF", "C:", "C:\\A\\", "B.DBF", "B", "DBF"},
      {"B.DBF", "", "", "B.DBF", "B", "DBF"},
      {"C:B.DBF", "C:", "C:", "B.DBF", "B", "DBF"},
      {"C:\\TMP\\", "C:", "C:\\TMP\\", "", "", ""},
      {"X\\N0011204", "", "X\\", "N0011204", "N0011204", ""},
      {"A.B.NTX", "", "", "A.B.NTX", "A.B", "NTX"},
      {"C:\\", "C:", "C:\\", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(drivePart(c.path), c.drive);
    EXPECT_EQ(dirPart(c.path), c.dir);
    EXPECT_EQ(fileName(c.path), c.name);
    EXPECT_EQ(stem(c.path), c.stem);
    EXPECT_EQ(extension(c.path), c.ext);
  }
  EXPECT_EQ(addSlash("C:\\TMP"), "C:\\TMP\\");
  EXPECT_EQ(addSlash("C:\\TMP\\"), "C:\\TMP\\");
  // C: alone means the current directory of that drive, and an empty text the current directory; a
  // backslash would turn either into a root.
  EXPECT_EQ(addSlash("C:"), "C:");
  EXPECT_EQ(addSlash(""), "");
  EXPECT_EQ(stripSlash("C:\\TMP\\"), "C:\\TMP");
  // The root keeps its backslash, because C: without it names a different place.
  EXPECT_EQ(stripSlash("C:\\"), "C:\\");
  EXPECT_EQ(join("C:\\TMP", "A.TXT"), "C:\\TMP\\A.TXT");
  EXPECT_EQ(changeExtension("C:\\D\\VED2025.DBF", "NTX"), "C:\\D\\VED2025.NTX");
  // An empty extension removes the dot as well.
  EXPECT_EQ(changeExtension("C:\\D\\VED2025.DBF", ""), "C:\\D\\VED2025");
}

TEST_F(FsFixture, AbsoluteFormsAgainstTheCurrentDirectory) {
  EXPECT_EQ(currentDrive(), 'C');
  EXPECT_EQ(currentDir(), "C:\\RVMO\\");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"DAT\\SETUP.DBF", "C:\\RVMO\\DAT\\SETUP.DBF"},
      {"c:\\a\\..\\b\\", "C:\\b\\"},
      {"\\TMP", "C:\\TMP"},
      {"..\\..\\..", "C:\\"},
      {"C:/tmp/x.txt", "C:\\tmp\\x.txt"},
      {"F:X", "F:\\X"},
      {"C:", "C:\\RVMO\\"},
      {".", "C:\\RVMO\\"},
      {"DAT\\.\\", "C:\\RVMO\\DAT\\"},
      {"", "C:\\RVMO\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(absolute(c.in), c.out) << c.in;
}

TEST_F(FsFixture, UpperCaseDirectoriesResolveOntoLowerCaseHostDirectories) {
  stdfs::create_directories(root + "/c/tmp/rgs2004d/07");
  auto host = hostPath("C:\\TMP\\RGS2004D\\07\\");
  ASSERT_TRUE(host);
  EXPECT_EQ(*host, root + "/c/tmp/rgs2004d/07");
  EXPECT_TRUE(isDir("C:\\TMP\\RGS2004D\\07\\"));
  EXPECT_EQ(lastError(), 0);
  // The part that does not exist is kept as given.
  EXPECT_EQ(*hostPath("C:\\TMP\\RGS2004D\\07\\TABL3\\New.Dbf"),
            root + "/c/tmp/rgs2004d/07/TABL3/New.Dbf");
}

TEST_F(FsFixture, UpperCaseNameOpensTheLowerCaseFile) {
  writeHost(root + "/c/data/ved20251.ntx", "index");
  EXPECT_EQ(*hostPath("C:\\DATA\\VED20251.NTX"), root + "/c/data/ved20251.ntx");
  auto data = readFile("C:\\DATA\\VED20251.NTX");
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, "index");
}

TEST_F(FsFixture, ExactNameWinsElseFirstInByteOrder) {
  // Three names that differ just in case can exist side by side only on a case-sensitive host file
  // system, so root must lie on one.
  writeHost(root + "/c/d/abc.txt", "lower");
  writeHost(root + "/c/d/ABC.TXT", "upper");
  writeHost(root + "/c/d/Abc.txt", "mixed");
  EXPECT_EQ(*hostPath("C:\\D\\abc.txt"), root + "/c/d/abc.txt");
  EXPECT_EQ(*hostPath("C:\\D\\Abc.txt"), root + "/c/d/Abc.txt");
  EXPECT_EQ(*hostPath("C:\\D\\aBC.TxT"), root + "/c/d/ABC.TXT");  // "ABC.TXT" < "Abc.txt" < "abc.txt"
}

TEST_F(FsFixture, CyrillicNamesMatchCaseInsensitivelyThroughCp866) {
  // The host holds UTF-8; the program asks in CP866 upper case.
  writeHost(root + "/c/\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.txt", "r");  // "отчёт.txt"
  // The lookup has to bridge CP866 and UTF-8 as well as case. The name includes the letter yo,
  // which lies outside the contiguous alphabet in both encodings, so a plain offset between cases
  // would miss it.
  auto host = hostPath(std::string("C:\\") + std::string("ОТЧЁТ.TXT"_cp));
  ASSERT_TRUE(host);
  EXPECT_EQ(*host, root + "/c/\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.txt");
  auto list = listDir("C:\\", "*.TXT");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  // The listing gives the name in CP866 but in the case stored on the host.
  EXPECT_EQ((*list)[0].name, "отчёт.txt"_cp);
}

TEST_F(FsFixture, UnmappedDriveIsNotReady) {
  EXPECT_FALSE(hostPath("Q:\\X\\Y.DBF"));
  // 21 is the DOS code for a drive that is not ready.
  EXPECT_EQ(lastError(), 21);
  EXPECT_FALSE(driveReady('Q'));
  EXPECT_EQ(lastError(), 21);
  EXPECT_FALSE(exists("Q:\\X"));
  EXPECT_EQ(lastError(), 21);
  EXPECT_FALSE(setCurrentDrive('Q'));
  // A refused change leaves the current drive as it was.
  EXPECT_EQ(currentDrive(), 'C');
  EXPECT_TRUE(driveReady('c'));
}

TEST_F(FsFixture, ProgramDirectoryLiesInTheInstallation) {
  writeHost(root + "/inst/dat/setup.dbf", "t");
  // The program directory takes precedence over the drive map, which would have led to c/RVMO.
  EXPECT_EQ(*hostPath("C:\\RVMO\\DAT\\SETUP.DBF"), root + "/inst/dat/setup.dbf");
  EXPECT_EQ(*hostPath("DAT\\SETUP.DBF"), root + "/inst/dat/setup.dbf");  // relative to the current dir
  EXPECT_EQ(*hostPath("c:\\rvmo"), root + "/inst");
  // Beside it, the rest of drive C: comes from the drive map.
  EXPECT_EQ(*hostPath("C:\\RVMOX\\A"), root + "/c/RVMOX/A");
  // The drive's root lists the program directory although drive C: itself has no such directory.
  auto list = listDir("C:\\", "*.*", true);
  ASSERT_TRUE(list);
  // Nothing was written to drive C: in this test, so the single entry is the program directory.
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].name, "RVMO");
  EXPECT_TRUE((*list)[0].isDir);
}

TEST_F(FsFixture, ProgramDirectoryOnAnotherDrive) {
  plat::config::setProgramDir("f:\\prog");
  // Lets the current directory start from the new program directory.
  plat::fs::resetCurrentDirs();
  EXPECT_EQ(plat::config::programDir(), "F:\\prog\\");
  EXPECT_EQ(currentDir(), "F:\\prog\\");
  // The program directory alone makes F: ready, although paths outside it still fail on that
  // drive.
  EXPECT_TRUE(driveReady('F'));
  EXPECT_EQ(*hostPath("F:\\PROG\\DAT"), root + "/inst/DAT");
  EXPECT_FALSE(hostPath("F:\\OTHER"));  // F: itself is not mapped
  EXPECT_EQ(lastError(), 21);
  EXPECT_EQ(drives(), (std::vector<char>{'C', 'F'}));
}

TEST_F(FsFixture, CurrentDirectoryPerDrive) {
  stdfs::create_directories(root + "/c/tmp/rgs2004d");
  stdfs::create_directories(root + "/d/work");
  plat::config::setDrive('D', root + "/d");
  EXPECT_TRUE(setCurrentDir("C:\\TMP\\RGS2004D"));
  EXPECT_EQ(currentDir(), "C:\\TMP\\RGS2004D\\");
  // The working directory of the process moves along, so relative host paths start there too.
  EXPECT_EQ(stdfs::current_path().string(), root + "/c/tmp/rgs2004d");
  EXPECT_EQ(absolute("X.TXT"), "C:\\TMP\\RGS2004D\\X.TXT");
  EXPECT_TRUE(setCurrentDrive('D'));
  // A drive that has not been visited starts at its root.
  EXPECT_EQ(currentDir(), "D:\\");
  EXPECT_TRUE(setCurrentDir("WORK"));
  EXPECT_EQ(currentDir(), "D:\\WORK\\");
  // The directory of C: was kept while D: was current.
  EXPECT_EQ(currentDirOf('C'), "C:\\TMP\\RGS2004D\\");
  EXPECT_FALSE(setCurrentDir("C:\\NOWHERE"));
  // 3 is the DOS code for a path that was not found; the directory set before must stay in force.
  EXPECT_EQ(lastError(), 3);
  EXPECT_EQ(currentDir(), "D:\\WORK\\");
}

TEST_F(FsFixture, NoDriveMapGivesEachUserALocalDriveC) {
  std::string xdg = root + "/xdg";
  const char* old = ::getenv("XDG_DATA_HOME");
  std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  // Drops the fixture's settings, so the installation directory has to be given again and the
  // current directories start anew.
  plat::config::reset();
  plat::config::setInstallDir(root + "/inst");
  plat::fs::resetCurrentDirs();
  EXPECT_FALSE(plat::config::hasDriveMap());
  EXPECT_EQ(plat::config::programDir(), "C:\\RVMO\\");
  auto c = plat::config::driveRoot('C');
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, xdg + "/rvmo/drive_c");
  struct stat st;
  // The test makes no such directory itself, so asking for the drive root must have created it,
  // with access for its owner alone.
  ASSERT_EQ(::stat(c->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(drives(), std::vector<char>{'C'});
  EXPECT_FALSE(driveReady('D'));
  EXPECT_TRUE(makeDirs("C:\\TMP\\RGS2004D\\07"));
  EXPECT_TRUE(stdfs::is_directory(xdg + "/rvmo/drive_c/TMP/RGS2004D/07"));
  // The program directory still leads to the shared installation, not to the user's own drive
  // directory.
  EXPECT_EQ(*hostPath("C:\\RVMO\\DAT\\"), root + "/inst/DAT");
  if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
