// tests/platform/fs/files_test.cpp: listings, copy, rename, move, delete and the in-use check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/lock/scheme.hpp"
#include "tests/platform/fs/fs_fixture.hpp"

namespace {

using namespace plat::fs;
using fstest::FsFixture;
namespace stdfs = std::filesystem;

// Runs DOS-style file operations on a host directory tree and checks both sides: the result with
// lastError(), and what is left on disk. Tables, indexes and memo files count as in use while
// another open holds a lock on the open-mode byte, and operations that would delete, rename or
// replace such a file must refuse. HoldingChild holds that lock from a second process, while
// takeOpenModeLock can also take it within this one.
std::vector<std::string> names(const std::vector<DirEntry>& v) {
  std::vector<std::string> out;
  for (const DirEntry& e : v) out.push_back(e.name);
  return out;
}

// Requests a one-byte lock without waiting. F_OFD_SETLK fails at once on a conflict, and that
// gives false, as does any other fcntl error.
bool takeOpenModeLock(int fd, short type) {
  // The braces zero l_pid, which Linux requires to be 0 for locks that belong to an open file
  // description.
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(plat::lockscheme::kOpenModeByte);
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// A child process that opens a file and holds the open-mode read lock until released, as another
// workstation's shared open of a table does.
class HoldingChild {
 public:
  // Returns after the child has reported, so the lock is in place before the caller's next
  // statement. A failed pipe, fork, open or lock shows just as locked() being false, which is why
  // callers assert it first.
  explicit HoldingChild(const std::string& host) {
    // One byte, y or n, travels through ready to the parent. No data goes through release: closing
    // its write end is the signal.
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Keep only our own pipe ends, so that no other holder's release pipe stays open here.
      for (int f = 3; f < 1024; ++f)
        if (f != ready[1] && f != release[0]) ::close(f);
      int fd = ::open(host.c_str(), O_RDONLY);
      char ok = (fd >= 0 && takeOpenModeLock(fd, F_RDLCK)) ? 'y' : 'n';
      // _exit skips the exit handlers and stdio buffers copied from the parent, which could
      // otherwise print test output a second time.
      if (::write(ready[1], &ok, 1) != 1) _exit(2);
      char c;
      // Blocks until the write end is closed everywhere; read then returns 0, and the exit closes
      // fd and with it the lock.
      while (::read(release[0], &c, 1) > 0) {}
      _exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char ok = 0;
    // The parent has closed its copy of ready[1], so a child that dies early makes this read
    // return 0 instead of blocking for good.
    if (::read(ready[0], &ok, 1) == 1) locked_ = ok == 'y';
    ::close(ready[0]);
  }
  ~HoldingChild() { stop(); }
  bool locked() const { return locked_; }
  // Closes the pipe to end the child's loop, then waits for its exit, so the lock is gone on
  // return. Setting both members to -1 makes a second call harmless, as when the destructor
  // follows an explicit stop().
  void stop() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  // Write end of the release pipe, or -1 when there is none to close.
  int release_ = -1;
  bool locked_ = false;
};

TEST_F(FsFixture, WildcardListing) {
  writeHost(root + "/c/d/ved20251.dbf", "12345");
  writeHost(root + "/c/d/VED20252.DBF", "1");
  writeHost(root + "/c/d/ved2025.dbf", "1");
  writeHost(root + "/c/d/vedx.ntx", "1");
  writeHost(root + "/c/d/readme", "1");
  stdfs::create_directories(root + "/c/d/SUB");
  // The names in want stand in byte order, upper case before lower: VED20252.DBF precedes readme.
  // With allDirs set, directories are listed whatever the mask, so SUB appears under *.ntx.
  struct Case {
    const char* mask;
    bool allDirs;
    std::vector<std::string> want;
  } cases[] = {
      {"ved????.dbf", false, {"ved2025.dbf"}},
      {"VED?????.DBF", false, {"VED20252.DBF", "ved20251.dbf"}},
      {"*.DBF", false, {"VED20252.DBF", "ved2025.dbf", "ved20251.dbf"}},
      {"*.*", false, {"SUB", "VED20252.DBF", "readme", "ved2025.dbf", "ved20251.dbf", "vedx.ntx"}},
      {"*.ntx", true, {"SUB", "vedx.ntx"}},
      {"", false, {"SUB", "VED20252.DBF", "readme", "ved2025.dbf", "ved20251.dbf", "vedx.ntx"}},
  };
  for (const Case& c : cases) {
    auto list = listDir("C:\\D", c.mask, c.allDirs);
    ASSERT_TRUE(list) << c.mask;
    EXPECT_EQ(names(*list), c.want) << c.mask;
  }
  auto list = listDir("c:\\d\\", "ved20251.*");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  const DirEntry& e = (*list)[0];
  EXPECT_EQ(e.size, 5u);
  EXPECT_FALSE(e.isDir);
  EXPECT_EQ(e.attributes(), "");
  EXPECT_FALSE(e.date.empty());
  // Eight characters with colons at offsets 2 and 5, as in 12:34:56.
  ASSERT_EQ(e.time.size(), 8u);
  EXPECT_EQ(e.time[2], ':');
  EXPECT_EQ(e.time[5], ':');
  auto dir = fileInfo("C:\\D\\sub");
  ASSERT_TRUE(dir);
  EXPECT_TRUE(dir->isDir);
  EXPECT_EQ(dir->attributes(), "D");
  EXPECT_EQ(fileSize("C:\\D\\VED20251.DBF").value_or(0), 5u);
  EXPECT_EQ(fileDate("C:\\D\\VED20251.DBF"), e.date);
  EXPECT_EQ(fileTime("C:\\D\\VED20251.DBF"), e.time);

  EXPECT_FALSE(listDir("C:\\NOPE\\"));
  // Code 3 says that the directory is missing; the 2 below says that the directory exists but the
  // file does not.
  EXPECT_EQ(lastError(), 3);
  EXPECT_FALSE(fileSize("C:\\D\\NONE.DBF"));
  EXPECT_EQ(lastError(), 2);
  EXPECT_TRUE(fileDate("C:\\D\\NONE.DBF").empty());
}

TEST_F(FsFixture, DirectoriesAreCreatedInTheGivenCaseOnce) {
  EXPECT_TRUE(makeDir("C:\\Tmp"));
  EXPECT_TRUE(makeDir("C:\\TMP"));  // exists under another case: nothing new
  EXPECT_TRUE(makeDir("C:\\tmp\\RGS2004D"));
  std::vector<std::string> top;
  // Read from the host to see the stored spelling, and to catch a second directory that differs
  // just in case.
  for (auto& e : stdfs::directory_iterator(root + "/c")) top.push_back(e.path().filename());
  EXPECT_EQ(top, std::vector<std::string>{"Tmp"});
  EXPECT_TRUE(stdfs::is_directory(root + "/c/Tmp/RGS2004D"));
  EXPECT_FALSE(makeDir("C:\\A\\B\\C"));  // one level only
  EXPECT_EQ(lastError(), 3);
  EXPECT_TRUE(makeDirs("C:\\A\\B\\C\\"));
  EXPECT_TRUE(stdfs::is_directory(root + "/c/A/B/C"));
  writeHost(root + "/c/file", "x");
  EXPECT_FALSE(makeDir("C:\\FILE"));
  // A file already has this name, so the result is 5, access denied; an existing directory would
  // have counted as success.
  EXPECT_EQ(lastError(), 5);
  EXPECT_TRUE(removeDir("C:\\A\\B\\C"));
  EXPECT_FALSE(removeDir("C:\\A"));  // not empty
  EXPECT_EQ(lastError(), 5);
}

TEST_F(FsFixture, NewFileKeepsTheGivenCaseUnlessANameMatches) {
  stdfs::create_directories(root + "/c/out");
  EXPECT_TRUE(writeFileAtomic("C:\\OUT\\Report.Txt", "one"));
  EXPECT_EQ(readHost(root + "/c/out/Report.Txt"), "one");
  EXPECT_TRUE(writeFileAtomic("C:\\OUT\\REPORT.TXT", "two"));  // replaces the same file
  std::vector<std::string> files;
  for (auto& e : stdfs::directory_iterator(root + "/c/out")) files.push_back(e.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"Report.Txt"});
  EXPECT_EQ(readHost(root + "/c/out/Report.Txt"), "two");
}

TEST_F(FsFixture, RenameNeverReplacesAnExistingFile) {
  writeHost(root + "/c/d/a.txt", "AAA");
  writeHost(root + "/c/d/b.txt", "BBB");
  EXPECT_FALSE(renameFile("C:\\D\\A.TXT", "C:\\D\\B.TXT"));
  // An occupied target name is reported as 5 as well. The reads that follow confirm that neither
  // file was touched.
  EXPECT_EQ(lastError(), 5);
  EXPECT_EQ(readHost(root + "/c/d/a.txt"), "AAA");
  EXPECT_EQ(readHost(root + "/c/d/b.txt"), "BBB");
  EXPECT_FALSE(renameFile("C:\\D\\NONE.TXT", "C:\\D\\C.TXT"));
  EXPECT_EQ(lastError(), 2);

  EXPECT_TRUE(renameFile("C:\\D\\A.TXT", "C:\\D\\C.TXT"));
  EXPECT_FALSE(stdfs::exists(root + "/c/d/a.txt"));
  // No file matched the new name, so it is stored as spelled in the call.
  EXPECT_EQ(readHost(root + "/c/d/C.TXT"), "AAA");
  // A change of case only renames the file itself.
  EXPECT_TRUE(renameFile("C:\\D\\C.TXT", "C:\\D\\c.txt"));
  EXPECT_EQ(readHost(root + "/c/d/c.txt"), "AAA");
  EXPECT_FALSE(stdfs::exists(root + "/c/d/C.TXT"));
}

TEST_F(FsFixture, CopyReplacesTheTargetAndKeepsTheDate) {
  writeHost(root + "/c/src/setup.dbf", "source table");
  writeHost(root + "/c/dst/SETUP.DBF", "old");
  // Access and modification time are set far in the past, so a copy stamped with the current time
  // would fail the comparisons below.
  struct timespec ts[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/c/src/setup.dbf").c_str(), ts, 0), 0);
  EXPECT_TRUE(copyFile("C:\\SRC\\SETUP.DBF", "C:\\DST\\setup.dbf"));
  // The replaced file keeps its own spelling, although the call asked for setup.dbf.
  EXPECT_EQ(readHost(root + "/c/dst/SETUP.DBF"), "source table");
  EXPECT_EQ(fileDate("C:\\DST\\SETUP.DBF"), fileDate("C:\\SRC\\SETUP.DBF"));
  EXPECT_EQ(fileTime("C:\\DST\\SETUP.DBF"), fileTime("C:\\SRC\\SETUP.DBF"));
  EXPECT_TRUE(copyFile("C:\\SRC\\SETUP.DBF", "C:\\DST\\NEW.DBF"));
  EXPECT_EQ(readHost(root + "/c/dst/NEW.DBF"), "source table");
  // No temporary file is left behind.
  EXPECT_EQ(names(*listDir("C:\\DST\\")), (std::vector<std::string>{"NEW.DBF", "SETUP.DBF"}));
  // Names with a leading dot are looked for in the DOS listing and then on the host itself, in
  // case the listing leaves them out.
  EXPECT_EQ(listDir("C:\\DST\\", ".*")->size(), 0u);
  for (auto& e : stdfs::directory_iterator(root + "/c/dst"))
    EXPECT_NE(e.path().filename().string()[0], '.');

  EXPECT_FALSE(copyFile("C:\\SRC\\NONE.DBF", "C:\\DST\\X.DBF"));
  EXPECT_EQ(lastError(), 2);
  EXPECT_FALSE(copyFile("C:\\SRC\\SETUP.DBF", "C:\\NODIR\\X.DBF"));
  EXPECT_EQ(lastError(), 3);
  EXPECT_FALSE(copyFile("C:\\SRC\\SETUP.DBF", "C:\\SRC\\setup.dbf"));  // onto itself
  // The refused copy must not have truncated the source on the way.
  EXPECT_EQ(readHost(root + "/c/src/setup.dbf"), "source table");
}

TEST_F(FsFixture, MoveRemoveAndTempFiles) {
  writeHost(root + "/c/d/a.txt", "A");
  stdfs::create_directories(root + "/c/e");
  EXPECT_TRUE(moveFile("C:\\D\\A.TXT", "C:\\E\\A.TXT"));
  EXPECT_EQ(readHost(root + "/c/e/A.TXT"), "A");
  EXPECT_FALSE(stdfs::exists(root + "/c/d/a.txt"));
  EXPECT_TRUE(removeFile("C:\\E\\a.txt"));
  EXPECT_FALSE(stdfs::exists(root + "/c/e/A.TXT"));
  EXPECT_FALSE(removeFile("C:\\E\\a.txt"));
  EXPECT_EQ(lastError(), 2);
  EXPECT_FALSE(removeFile("C:\\E"));  // a directory is not a file
  EXPECT_EQ(lastError(), 5);

  auto t1 = tempFile("C:\\E", "RG");
  // The directory is given once without and once with a closing backslash; both forms must work.
  auto t2 = tempFile("C:\\E\\", "RG");
  ASSERT_TRUE(t1 && t2);
  EXPECT_NE(*t1, *t2);
  EXPECT_EQ(t1->rfind("C:\\E\\RG", 0), 0u);
  // Six characters follow the prefix: 7 for C:\E\RG plus 6 makes 13.
  EXPECT_EQ(t1->size(), std::string("C:\\E\\RG").size() + 6);
  EXPECT_TRUE(isFile(*t1));
  // The fallback is 99 because a fallback of 0 would let a missing file pass as an empty one.
  EXPECT_EQ(fileSize(*t1).value_or(99), 0u);
  EXPECT_FALSE(tempFile("C:\\NODIR", "RG"));
}

TEST_F(FsFixture, MoveAcrossFileSystemsCopiesAndDeletes) {
  char tmpl[] = "/dev/shm/rvmo_fs_XXXXXX";
  struct stat a, b;
  // Different st_dev values mean separate file systems, between which the host cannot rename.
  // mkdtemp stands last in the condition, so no directory is created when an earlier part already
  // skips the test.
  if (::stat("/dev/shm", &b) != 0 || ::stat(root.c_str(), &a) != 0 || a.st_dev == b.st_dev ||
      ::mkdtemp(tmpl) == nullptr)
    GTEST_SKIP() << "no second file system";
  std::string other = tmpl;
  plat::config::setDrive('D', other);
  writeHost(root + "/c/a.dbf", "table");
  writeHost(other + "/B.DBF", "other");

  EXPECT_FALSE(renameFile("C:\\A.DBF", "D:\\A.DBF"));
  // 17 is the DOS code for names on different devices. renameFile stops there, whereas moveFile
  // goes on to copy and delete.
  EXPECT_EQ(lastError(), 17);
  EXPECT_FALSE(moveFile("C:\\A.DBF", "D:\\b.dbf"));  // never onto an existing file
  EXPECT_EQ(lastError(), 5);
  {
    // The block limits the child's life: its destructor releases the lock before the move is tried
    // again.
    HoldingChild holder(root + "/c/a.dbf");
    ASSERT_TRUE(holder.locked());
    EXPECT_FALSE(moveFile("C:\\A.DBF", "D:\\A.DBF"));
    EXPECT_EQ(lastError(), 5);
    // The refusal must come without leaving a copy on the other drive.
    EXPECT_FALSE(stdfs::exists(other + "/A.DBF"));
  }
  EXPECT_TRUE(moveFile("C:\\A.DBF", "D:\\A.DBF"));
  EXPECT_FALSE(stdfs::exists(root + "/c/a.dbf"));
  EXPECT_EQ(readHost(other + "/A.DBF"), "table");
  EXPECT_EQ(readHost(other + "/B.DBF"), "other");
  // This directory lies outside root, so the test removes it itself.
  stdfs::remove_all(other);
}

TEST_F(FsFixture, TableHeldOpenByAnotherProcessIsNeitherDeletedNorRenamed) {
  writeHost(root + "/c/dat/ved2025.dbf", "table bytes");
  writeHost(root + "/c/dat/new.dbf", "replacement");
  writeHost(root + "/c/dat/report.txt", "text");
  HoldingChild holder(root + "/c/dat/ved2025.dbf");
  // Without the lock the refusals below would have no cause, and their failure would say nothing
  // about the file operations.
  ASSERT_TRUE(holder.locked());
  EXPECT_TRUE(inUse("C:\\DAT\\VED2025.DBF"));
  EXPECT_EQ(lastError(), 5);

  EXPECT_FALSE(removeFile("C:\\DAT\\VED2025.DBF"));
  EXPECT_EQ(lastError(), 5);
  EXPECT_FALSE(renameFile("C:\\DAT\\VED2025.DBF", "C:\\DAT\\OLD.DBF"));
  EXPECT_EQ(lastError(), 5);
  EXPECT_FALSE(moveFile("C:\\DAT\\VED2025.DBF", "C:\\DAT\\OLD.DBF"));
  EXPECT_EQ(lastError(), 5);
  // Here the held table is the target: replacing it would separate its holder from the file of
  // that name.
  EXPECT_FALSE(copyFile("C:\\DAT\\NEW.DBF", "C:\\DAT\\VED2025.DBF"));
  EXPECT_EQ(lastError(), 5);
  EXPECT_FALSE(writeFileAtomic("C:\\DAT\\VED2025.DBF", "x"));
  EXPECT_EQ(lastError(), 5);
  EXPECT_EQ(readHost(root + "/c/dat/ved2025.dbf"), "table bytes");
  EXPECT_FALSE(stdfs::exists(root + "/c/dat/OLD.DBF"));
  // The refused copy and write must not leave a temporary file with a leading dot either.
  for (auto& e : stdfs::directory_iterator(root + "/c/dat"))
    EXPECT_NE(e.path().filename().string()[0], '.');

  // Copying out of a table in use is fine; other files are not guarded.
  EXPECT_TRUE(copyFile("C:\\DAT\\VED2025.DBF", "C:\\DAT\\COPY.DBF"));
  // This file carries the same lock, but a .txt name is not guarded, and the host allows an open
  // file to be unlinked.
  HoldingChild textHolder(root + "/c/dat/report.txt");
  EXPECT_TRUE(removeFile("C:\\DAT\\REPORT.TXT"));

  // stop() waits for the child to exit, so the next check needs no delay.
  holder.stop();
  EXPECT_FALSE(inUse("C:\\DAT\\VED2025.DBF"));
  EXPECT_TRUE(removeFile("C:\\DAT\\VED2025.DBF"));
  EXPECT_FALSE(stdfs::exists(root + "/c/dat/ved2025.dbf"));
}

TEST_F(FsFixture, InUseCheckCoversIndexAndMemoFilesAndOpensInThisProcess) {
  // An index, a memo file and a table, with the extension in lower, upper and mixed case.
  for (const char* n : {"ved2025.ntx", "memo.DBT", "t.Dbf"}) {
    SCOPED_TRACE(n);
    std::string host = root + "/c/" + n;
    writeHost(host, "x");
    // A second open of our own conflicts as on DOS: the lock belongs to the open, not the process.
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(takeOpenModeLock(fd, F_RDLCK));
    EXPECT_TRUE(hostFileInUse(host));
    EXPECT_FALSE(removeFile(std::string("C:\\") + n));
    EXPECT_EQ(lastError(), 5);
    ::close(fd);
    // No other descriptor shares that open, so close() has released the lock.
    EXPECT_FALSE(hostFileInUse(host));
    EXPECT_TRUE(removeFile(std::string("C:\\") + n));
  }
  EXPECT_TRUE(isGuardedFile("A.DBF"));
  EXPECT_TRUE(isGuardedFile("c:\\x\\a.ntx"));
  // The last extension decides: A.DBF.TXT ends in TXT, and the bare name DBF has no extension.
  EXPECT_FALSE(isGuardedFile("A.DBF.TXT"));
  EXPECT_FALSE(isGuardedFile("DBF"));
}

}  // namespace
