// platform/fs/files.cpp: file services on DOS paths: tests, listings, copy, rename, delete, in-use check.
#include "platform/fs/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/core/config.hpp"
#include "platform/core/error.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/fs/internal.hpp"
#include "platform/lock/scheme.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/strtool.hpp"

namespace plat::fs {
namespace {

// Carries out file operations on DOS paths: each resolves its path with hostPath(), makes the
// system calls and leaves a DOS code through failErrno(), fail() or ok(), whose bool results let
// callers return them directly. Changes to an existing DBF, NTX or DBT file first pass
// guardIfNeeded(), whose lock lasts as long as the caller's InUseGuard object. New content goes
// through replaceVia(), which fills a temporary file and renames it onto the target. moveFile()
// builds on rename, copy and delete and steers by the last error code they leave.
bool failErrno(int err, bool writing = false) {
  setLastError(dosCodeFromErrno(err, writing));
  return false;
}
bool fail(int code) {
  setLastError(code);
  return false;
}
bool ok() {
  setLastError(0);
  return true;
}

// Closes a descriptor on every path out.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives ".".
std::string parentOf(const std::string& host) {
  size_t p = host.rfind('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return host.substr(0, p);
}

std::string baseOf(const std::string& host) {
  size_t p = host.rfind('/');
  return p == std::string::npos ? host : host.substr(p + 1);
}

// Holds a write lock on the open-mode byte of a guarded file for the length of a delete or rename,
// so that no other process can open the file between the check and the change.
class InUseGuard {
 public:
  // Answers false when the file is held by another open.
  bool acquire(const std::string& host) {
    // A write lock needs a descriptor open for writing, hence O_RDWR. The lock belongs to this
    // open file description, so it also conflicts with other opens in the same process, and it
    // ends when fd_ closes.
    fd_.fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    // Zeroing the struct matters: the F_OFD_ commands require l_pid to be 0.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(lockscheme::kOpenModeByte);
    fl.l_len = 1;
    if (fd_.fd >= 0) {
      if (::fcntl(fd_.fd, F_OFD_SETLK, &fl) == 0) return true;
      // Only these two codes mean that someone else holds the byte; any other failure, such as a
      // file system without such locks, doesn't count as in use.
      return !(errno == EAGAIN || errno == EACCES);
    }
    // Not writable by us: test the lock without taking it.
    Fd ro(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (ro.fd < 0) return true;  // cannot be opened, so nobody can check it: the operation decides
    if (::fcntl(ro.fd, F_OFD_GETLK, &fl) != 0) return true;
    // F_OFD_GETLK overwrites l_type with F_UNLCK when the lock could have been placed, and
    // otherwise with the type of the conflicting lock.
    return fl.l_type == F_UNLCK;
  }

 private:
  Fd fd_;
};

// Takes the guard for a guarded file that exists; false (error 5) when the file is in use.
bool guardIfNeeded(InUseGuard& g, const std::string& host, std::string_view dosName) {
  if (!isGuardedFile(dosName)) return true;
  struct stat st;
  // A missing file or a non-regular one has nothing to guard, so the caller goes on and its own
  // system call reports any error.
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  if (g.acquire(host)) return true;
  return fail(5);
}

void fillTimes(DirEntry& e, const struct stat& st) {
  struct tm tm {};
  time_t t = st.st_mtim.tv_sec;
  localtime_r(&t, &tm);
  e.date = plat::Date::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  // Eight characters of "HH:MM:SS" plus the terminating zero that the assignment to e.time relies
  // on.
  char buf[9] = {char('0' + tm.tm_hour / 10), char('0' + tm.tm_hour % 10), ':',
                 char('0' + tm.tm_min / 10),  char('0' + tm.tm_min % 10),  ':',
                 char('0' + tm.tm_sec / 10),  char('0' + tm.tm_sec % 10),  0};
  e.time = buf;
}

DirEntry entryOf(const std::string& name, const struct stat& st) {
  DirEntry e;
  e.name = name;
  e.isDir = S_ISDIR(st.st_mode);
  e.size = e.isDir ? 0 : uint64_t(st.st_size);
  fillTimes(e, st);
  return e;
}

// Flushes the directory so that a completed rename survives a crash. This is best effort: the
// result is ignored, since the rename has already taken place.
void syncDir(const std::string& hostDir) {
  Fd d(::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd >= 0) ::fsync(d.fd);
}

// write may accept fewer bytes than asked: if 4096 of 65536 go out, the loop continues with the
// remaining 61440. On false, errno is still that of the failed write.
bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Creates "<dir>/.<base>.XXXXXX" for writing; the name is returned in `tmp`.
int openTemp(const std::string& hostTarget, std::string& tmp) {
  // Being in the target's own directory keeps the later rename within one file system. mkostemp
  // replaces the X characters in place, so tmp ends up holding the real name.
  tmp = parentOf(hostTarget) + "/." + baseOf(hostTarget) + ".XXXXXX";
  return ::mkostemp(tmp.data(), O_CLOEXEC);
}

// Writes through a temporary file in the target's directory and renames it onto the target.
// `fill` writes the content into the descriptor and answers false (errno set) on failure.
template <class Fill>
bool replaceVia(const std::string& hostTarget, std::string_view dosTarget, mode_t mode, Fill fill,
                const struct timespec* mtime) {
  struct stat tst;
  if (::stat(hostTarget.c_str(), &tst) == 0 && S_ISDIR(tst.st_mode)) return fail(5);
  std::string tmp;
  int fd = openTemp(hostTarget, tmp);
  if (fd < 0) {
    int e = errno;
    // ENOENT here means that the directory is missing, so it is turned into ENOTDIR to be reported
    // as a path error.
    return failErrno(e == ENOENT ? ENOTDIR : e, true);
  }
  // mkostemp creates the file with mode 0600, so the wanted mode is set explicitly. The fsync
  // comes before the rename so that the target name doesn't reach the disk ahead of its content.
  bool good = fill(fd) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  // Saved at once, because futimens, close and unlink may change errno before it is reported.
  int e = errno;
  // The times are set after the content, since each write would move the modification time again.
  if (good && mtime) {
    struct timespec ts[2] = {*mtime, *mtime};
    ::futimens(fd, ts);
  }
  // A late write error can surface at close, so it counts as a failure, but it doesn't displace an
  // earlier error already saved in e.
  if (::close(fd) != 0 && good) {
    good = false;
    e = errno;
  }
  if (!good) {
    ::unlink(tmp.c_str());
    return failErrno(e, true);
  }
  // Taken after the slow filling, so an existing target is locked just for the rename and the
  // directory flush.
  InUseGuard g;
  if (!guardIfNeeded(g, hostTarget, dosTarget)) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), hostTarget.c_str()) != 0) {
    e = errno;
    ::unlink(tmp.c_str());
    return failErrno(e, true);
  }
  syncDir(parentOf(hostTarget));
  return ok();
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

bool isGuardedFile(std::string_view name) {
  std::string e = text::upper(extension(name));
  return e == "DBF" || e == "NTX" || e == "DBT";
}

// The lock is dropped on return, so the answer holds for the moment of the call. Unlike inUse(),
// this looks at no extension and leaves the last error unchanged.
bool hostFileInUse(const std::string& hostPath) {
  InUseGuard g;
  return !g.acquire(hostPath);
}

// False also covers a path that can't be resolved; lastError() is then nonzero.
bool inUse(std::string_view dos) {
  auto host = hostPath(dos);
  if (!host) return false;
  InUseGuard g;
  if (!guardIfNeeded(g, *host, dos)) return true;
  setLastError(0);
  return false;
}

// hostPath() succeeds for missing files too, so stat decides. It follows links, which makes a
// dangling link count as missing.
bool exists(std::string_view dos) {
  auto host = hostPath(dos);
  if (!host) return false;
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) return failErrno(errno);
  return ok();
}

bool isDir(std::string_view dos) {
  auto host = hostPath(dos);
  if (!host) return false;
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) return failErrno(errno);
  if (!S_ISDIR(st.st_mode)) return fail(3);
  return ok();
}

bool isFile(std::string_view dos) {
  auto host = hostPath(dos);
  if (!host) return false;
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) return failErrno(errno);
  if (S_ISDIR(st.st_mode)) return fail(5);
  return ok();
}

// A directory that is already there is a success, which makeDirs() relies on; a file of that name
// gives error 5.
bool makeDir(std::string_view dosDir) {
  auto host = hostPath(dosDir);
  if (!host) return false;
  struct stat st;
  if (::stat(host->c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? ok() : fail(5);
  if (::mkdir(host->c_str(), 0777) != 0) {
    int e = errno;
    if (e == EEXIST) return fail(5);
    return failErrno(e == ENOENT ? ENOTDIR : e, true);  // a missing parent is "path not found"
  }
  return ok();
}

// For "C:\A\B" this makes "C:\A" and then "C:\A\B". When a level fails, the levels made before it
// stay.
bool makeDirs(std::string_view dosDir) {
  std::string abs = absolute(dosDir);
  std::string prefix = abs.substr(0, 3);  // "C:\"
  if (!driveReady(prefix[0])) return false;
  for (const std::string& c : splitComponents(std::string_view(abs).substr(2))) {
    prefix += c;
    if (!makeDir(prefix)) return false;
    prefix += '\\';
  }
  return ok();
}

bool removeDir(std::string_view dosDir) {
  auto host = hostPath(dosDir);
  if (!host) return false;
  if (::rmdir(host->c_str()) != 0) {
    int e = errno;
    // A directory that still has entries is reported as a refused access; systems differ in which
    // of the two codes they return.
    return failErrno(e == ENOTEMPTY || e == EEXIST ? EACCES : e, true);
  }
  return ok();
}

// The wildcard is matched against the CP866 name, not the host name. With allDirs, directories are
// listed even when they don't match it.
std::optional<std::vector<DirEntry>> listDir(std::string_view dosDir, std::string_view wildcard,
                                             bool allDirs) {
  std::string abs = addSlash(absolute(dosDir));
  auto host = hostPath(abs);
  if (!host) return std::nullopt;
  if (wildcard.empty()) wildcard = "*.*";
  DIR* d = ::opendir(host->c_str());
  if (!d) {
    int e = errno;
    failErrno(e == ENOENT ? ENOTDIR : e);
    return std::nullopt;
  }
  std::vector<DirEntry> out;
  while (dirent* de = ::readdir(d)) {
    std::string n = de->d_name;
    if (n == "." || n == "..") continue;
    struct stat st;
    std::string full = (*host == "/" ? "" : *host) + "/" + n;
    if (::stat(full.c_str(), &st) != 0) continue;  // a dangling link
    std::string name = dosName(n);
    bool dir = S_ISDIR(st.st_mode);
    if (!(plat::wildMatch(wildcard, name) || (allDirs && dir))) continue;
    out.push_back(entryOf(name, st));
  }
  ::closedir(d);
  // The program directory is mounted on the installation directory: show it in its parent even
  // when the drive's own tree has no such directory.
  std::string pd = config::programDir();
  std::vector<std::string> pc = splitComponents(std::string_view(pd).substr(2));
  // With program directory "C:\RVMO\", listing "C:\" adds an entry RVMO that takes its date and
  // time from the installation directory, unless the listing already has that name in some case.
  if (!pc.empty() && text::upper(addSlash(abs)) == text::upper(dirPart(stripSlash(pd))) &&
      !mountOf(abs)) {
    const std::string& last = pc.back();
    bool present = std::any_of(out.begin(), out.end(), [&](const DirEntry& e) {
      return text::upper(e.name) == text::upper(last);
    });
    struct stat st;
    if (!present && (plat::wildMatch(wildcard, last) || allDirs) &&
        ::stat(config::installDir().c_str(), &st) == 0)
      out.push_back(entryOf(last, st));
  }
  // readdir returns entries in no fixed order, so sorting by name bytes makes the listing
  // repeatable.
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  setLastError(0);
  return out;
}

std::optional<DirEntry> fileInfo(std::string_view dos) {
  auto host = hostPath(dos);
  if (!host) return std::nullopt;
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) {
    failErrno(errno);
    return std::nullopt;
  }
  setLastError(0);
  // The name comes from the resolved host path, so it shows the case stored on disk rather than
  // the one the caller typed.
  return entryOf(dosName(baseOf(*host)), st);
}

std::optional<uint64_t> fileSize(std::string_view dos) {
  auto e = fileInfo(dos);
  if (!e) return std::nullopt;
  return e->size;
}

// A failure gives a default Date, as fileTime() gives an empty string; lastError() holds the
// reason.
plat::Date fileDate(std::string_view dos) {
  auto e = fileInfo(dos);
  return e ? e->date : plat::Date();
}

std::string fileTime(std::string_view dos) {
  auto e = fileInfo(dos);
  return e ? e->time : std::string();
}

bool removeFile(std::string_view dos) {
  auto host = hostPath(dos);
  if (!host) return false;
  struct stat st;
  // lstat looks at a link itself, matching unlink below: a link to a directory can be removed and
  // its target stays.
  if (::lstat(host->c_str(), &st) != 0) return failErrno(errno);
  if (S_ISDIR(st.st_mode)) return fail(5);
  InUseGuard g;
  if (!guardIfNeeded(g, *host, dos)) return false;
  if (::unlink(host->c_str()) != 0) return failErrno(errno, true);
  return ok();
}

bool renameFile(std::string_view from, std::string_view to) {
  auto src = hostPath(from);
  if (!src) return false;
  auto dst = hostPath(to);
  if (!dst) return false;
  struct stat st;
  if (::lstat(src->c_str(), &st) != 0) return failErrno(errno);
  if (::lstat(dst->c_str(), &st) == 0) {
    // The target exists: refused, unless it is the source itself under another case, which
    // renames the file to the case given.
    if (!sameFile(*src, *dst) || parentOf(*src) != parentOf(*dst)) return fail(5);
    // hostPath() has resolved `to` to the existing entry, so the spelling asked for is rebuilt
    // from the text. Renaming "a.dbf" to "A.DBF" finds both at "a.dbf", and dst becomes
    // ".../A.DBF".
    std::string given = parentOf(*dst) + "/" + text::toUtf8(fileName(absolute(to)));
    if (given == *src) return ok();
    dst = given;
  }
  InUseGuard g;
  if (!guardIfNeeded(g, *src, from)) return false;
  // True when the new spelling already reaches the source, as on a case-insensitive file system.
  // RENAME_NOREPLACE would refuse that as an existing target, so plain rename is used.
  bool caseOnly = sameFile(*src, *dst);
  int r = caseOnly ? ::rename(src->c_str(), dst->c_str())
                   : ::renameat2(AT_FDCWD, src->c_str(), AT_FDCWD, dst->c_str(), RENAME_NOREPLACE);
  // These codes mean that the kernel or the file system doesn't support the no-replace flag. link
  // fails with EEXIST when the name is taken, so it gives the same refusal; removing the old name
  // then completes the rename.
  if (r != 0 && !caseOnly && (errno == EINVAL || errno == ENOSYS)) {
    // The file system cannot refuse a replace by itself: a hard link can, where links exist.
    if (::link(src->c_str(), dst->c_str()) == 0) r = ::unlink(src->c_str());
    else if (errno == EPERM || errno == ENOTSUP) {
      if (::lstat(dst->c_str(), &st) == 0) return fail(5);
      r = ::rename(src->c_str(), dst->c_str());
    }
  }
  if (r != 0) {
    int e = errno;
    // moveFile() waits for exactly this code to switch to copying between file systems.
    if (e == EXDEV) return fail(17);
    if (e == EEXIST) return fail(5);
    // The source was seen above, so ENOENT is taken to mean that the target's directory is
    // missing.
    return failErrno(e == ENOENT ? ENOTDIR : e, true);
  }
  return ok();
}

bool copyFile(std::string_view from, std::string_view to) {
  auto src = hostPath(from);
  if (!src) return false;
  auto dst = hostPath(to);
  if (!dst) return false;
  Fd in(::open(src->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (in.fd < 0) return failErrno(errno);
  struct stat st;
  if (::fstat(in.fd, &st) != 0) return failErrno(errno);
  if (S_ISDIR(st.st_mode)) return fail(5);
  // Compares device and inode, so two spellings or links that reach one file are refused too.
  if (sameFile(*src, *dst)) return fail(5);
  // On false, errno is left from the failed read or write, where replaceVia() picks it up.
  auto fill = [&](int out) {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(in.fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) return true;
      if (!writeAll(out, buf, size_t(n))) return false;
    }
  };
  // Passes on the source's permission bits and modification time, so the copy keeps both.
  return replaceVia(*dst, to, st.st_mode & 07777, fill, &st.st_mtim);
}

bool moveFile(std::string_view from, std::string_view to) {
  if (renameFile(from, to)) return true;
  if (lastError() != 17) return false;
  // copyFile() would replace an existing target, while a move must refuse it as renameFile() does.
  if (exists(to)) return fail(5);
  // Checked before copying, so that a source in use is refused without a long copy that would have
  // to be undone.
  if (inUse(from)) return false;
  if (!copyFile(from, to)) return false;
  if (!removeFile(from)) {
    // Saved because removing the copy again overwrites the last error, and the caller needs the
    // reason the source couldn't be deleted.
    int code = lastError();
    removeFile(to);
    return fail(code);
  }
  return ok();
}

// The file is left in place, empty, so its name stays reserved; the caller has to delete it.
std::optional<std::string> tempFile(std::string_view dosDir, std::string_view prefix) {
  std::string abs = addSlash(absolute(dosDir));
  auto host = hostPath(abs);
  if (!host) return std::nullopt;
  std::string tmpl = *host + "/" + text::toUtf8(prefix) + "XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    failErrno(e == ENOENT ? ENOTDIR : e, true);
    return std::nullopt;
  }
  ::close(fd);
  setLastError(0);
  return abs + dosName(baseOf(tmpl));
}

// An empty file gives an empty string, which differs from no value. A read error midway discards
// what was read so far.
std::optional<std::string> readFile(std::string_view dos) {
  auto host = hostPath(dos);
  if (!host) return std::nullopt;
  Fd in(::open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (in.fd < 0) {
    failErrno(errno);
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      failErrno(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
  }
  setLastError(0);
  return out;
}

bool writeFileAtomic(std::string_view dos, std::string_view data) {
  auto host = hostPath(dos);
  if (!host) return false;
  mode_t mode = 0666;
  struct stat st;
  // An existing file keeps its permission bits across the replacement.
  if (::stat(host->c_str(), &st) == 0) mode = st.st_mode & 07777;
  else {
    // The mask can be read only by setting it, so it is put back at once. It must be applied by
    // hand because fchmod ignores it: 0666 with mask 022 gives 0644.
    mode_t um = ::umask(0);
    ::umask(um);
    mode &= ~um;
  }
  auto fill = [&](int out) { return writeAll(out, data.data(), data.size()); };
  return replaceVia(*host, dos, mode, fill, nullptr);
}

// The program directory's drive is listed even when the drive map has no root for it, in line with
// driveReady(). Letters before C are not considered.
std::vector<char> drives() {
  std::vector<char> out;
  char pd = config::programDir()[0];
  for (char c = 'C'; c <= 'Z'; ++c)
    if (c == pd || config::driveRoot(c)) out.push_back(c);
  return out;
}

}  // namespace plat::fs
