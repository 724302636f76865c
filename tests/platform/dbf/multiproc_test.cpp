// tests/platform/dbf/multiproc_test.cpp: locks, open modes and appends between real processes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/error.hpp"
#include "platform/dbf/table.hpp"
#include "platform/dbf/tools/stress.hpp"
#include "testutil.hpp"

namespace {

using plat::dbf::OpenMode;
using plat::dbf::Table;

// A child process that runs `body` and then waits until killed. The parent learns through a pipe
// that the body is done.
class Holder {
 public:
  // Forks, runs body in the child and returns once the child has reported or died. A body that
  // returns false or throws leaves ready() false, so callers must check it before relying on the
  // lock or open.
  template <class F>
  explicit Holder(F body) {
    int p[2];
    if (pipe(p) != 0) throw std::runtime_error("pipe");
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      ::close(p[0]);
      char ok = 'n';
      try {
        ok = body() ? 'y' : 'n';
      } catch (...) {
      }
      if (::write(p[1], &ok, 1) != 1) _exit(3);
      // The child must not return into the test runner; sleeping here also keeps its files open
      // and its locks held.
      for (;;) pause();
    }
    ::close(p[1]);
    char c = 0;
    // The read blocks until the child answers. If it dies first, the pipe closes, the read gives 0
    // and ready_ is false; a failed fork ends the same way.
    ready_ = ::read(p[0], &c, 1) == 1 && c == 'y';
    ::close(p[0]);
  }
  ~Holder() { kill(); }
  bool ready() const { return ready_; }
  // Waiting for the child matters as much as the signal: once it is reaped its descriptors are
  // closed, so a caller can take the locks at once. Resetting pid_ makes a second call, as from
  // the destructor, do nothing.
  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int st;
      waitpid(pid_, &st, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

class MultiProc : public ::testing::Test {
 protected:
  // Leaves ten blank rows, so tests can count on records 1 to 10 and the next append being 11.
  void SetUp() override {
    path_ = dir_.file("T.DBF");
    plat::dbf::create(path_, {{"NAME", 'C', 10, 0}});
    Table t;
    t.openOrThrow(path_, OpenMode::Exclusive);
    for (int i = 0; i < 10; ++i) t.append();
  }
  dbftest::ScratchDir dir_;
  std::string path_;
};

TEST_F(MultiProc, RecordAndFileLocksBetweenProcessesAndAfterSigkill) {
  std::string path = path_;
  Holder a([path] {
    static Table t;  // lives until the process is killed
    if (!t.open(path, OpenMode::Shared) || !t.lockRecord(5)) return false;
    // A second descriptor of the same file, opened and closed, leaves the lock alone.
    {
      Table other;
      if (!other.open(path, OpenMode::Shared)) return false;
    }
    // Classic POSIX record locks are dropped when the process closes any descriptor of the file,
    // so a lock of that kind would be lost here.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return true;
  });
  ASSERT_TRUE(a.ready());
  Table b;
  ASSERT_TRUE(b.open(path_, OpenMode::Shared));
  EXPECT_FALSE(b.lockRecord(5));
  EXPECT_TRUE(b.lockRecord(6));
  EXPECT_FALSE(b.lockFile());
  std::string rec;
  b.readRecord(5, rec);
  // Reading needs no lock, but writing does, and b holds only record 6.
  EXPECT_THROW(b.writeRecord(5, rec), plat::Error);
  a.kill();
  EXPECT_TRUE(b.lockFile());
  // The file lock covers every record, so no lock on record 5 is needed.
  b.writeRecord(5, rec);
}

TEST_F(MultiProc, ExclusiveOpenWhileAnotherProcessHoldsItSharedSetsTheNetworkCondition) {
  std::string path = path_;
  Holder a([path] {
    static Table t;
    return t.open(path, OpenMode::Shared);
  });
  ASSERT_TRUE(a.ready());
  Table b;
  EXPECT_FALSE(b.open(path_, OpenMode::Exclusive));
  EXPECT_TRUE(b.netErr());
  EXPECT_EQ(b.lastError().genCode, plat::EG_OPEN);
  EXPECT_EQ(b.lastError().osCode, 32);
  // Shared opens live side by side; creating over the table is refused while it is open.
  Table c;
  EXPECT_TRUE(c.open(path_, OpenMode::Shared));
  c.close();
  EXPECT_THROW(plat::dbf::create(path_, {{"X", 'C', 1, 0}}), plat::Error);
  a.kill();
  // The same object can be opened again after a refusal, and success clears the network condition.
  EXPECT_TRUE(b.open(path_, OpenMode::Exclusive));
  EXPECT_FALSE(b.netErr());
}

TEST_F(MultiProc, AnExclusiveHolderKeepsSharedOpensOut) {
  std::string path = path_;
  Holder a([path] {
    static Table t;
    return t.open(path, OpenMode::Exclusive);
  });
  ASSERT_TRUE(a.ready());
  for (OpenMode m : {OpenMode::Shared, OpenMode::ReadOnly, OpenMode::Exclusive}) {
    Table b;
    EXPECT_FALSE(b.open(path_, m));
    EXPECT_TRUE(b.netErr());
  }
}

TEST_F(MultiProc, AnAppendLockedElsewhereFailsAtOnceWithTheNetworkCondition) {
  std::string path = path_;
  Holder a([path] {
    static Table t;
    return t.open(path, OpenMode::Shared) && t.lockFile();
  });
  ASSERT_TRUE(a.ready());
  Table b;
  ASSERT_TRUE(b.open(path_, OpenMode::Shared));
  // Zero means nothing was appended, as record numbers start at 1.
  EXPECT_EQ(b.tryAppend(), 0u);
  EXPECT_TRUE(b.netErr());
  EXPECT_EQ(b.refreshLastRec(), 10u);
  a.kill();
  EXPECT_EQ(b.tryAppend(), 11u);
  EXPECT_FALSE(b.netErr());
}

TEST_F(MultiProc, FourProcessesAppendingAtOnceLoseNothing) {
  plat::dbf::stress::Result r =
      plat::dbf::stress::runAppendStress(dir_.file("S.DBF"), 4, 5000);
  // Four writers with 5000 rows each must give exactly 20000; the last check makes sure the reader
  // really ran meanwhile.
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.rows, 20000u);
  EXPECT_GT(r.readerChecks, 0u);
}

}  // namespace
