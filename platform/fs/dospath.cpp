// platform/fs/dospath.cpp: DOS path text, the current drive and directories, resolution to host paths.
#include "platform/fs/dospath.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "platform/core/config.hpp"
#include "platform/core/error.hpp"
#include "platform/fs/internal.hpp"
#include "platform/text/cp866.hpp"

namespace plat::fs {
namespace {

// Turns DOS path text into host paths in two stages. First absolute() builds a full "X:\..." form
// from the text and the remembered drive and directories; then hostPath() picks a host base, the
// installation directory through mountOf() or else the drive's mapped root, and walks the
// components down from it. The remembered state sits in one lazily built Current, and the last
// error code is a global that later calls overwrite, so it has to be read right after a failure.
int gLastError = 0;

struct Current {
  bool init = false;
  char drive = 'C';
  std::map<char, std::string> dirs;  // absolute, trailing "\"
};

// The first use fills in the program directory, so the settings must be loaded before any call
// that needs the current drive or directory.
Current& cur() {
  static Current c;
  if (!c.init) {
    c.init = true;
    std::string pd = config::programDir();
    c.drive = pd[0];
    c.dirs[pd[0]] = pd;
  }
  return c;
}

char upperLetter(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool hasDrive(std::string_view s) { return s.size() >= 2 && s[1] == ':' && isLetter(s[0]); }

// The colon of a drive counts as a separator: "C:B.DBF" gives 1, so dirPart yields "C:" and
// fileName yields "B.DBF".
size_t lastSep(std::string_view s) {
  size_t p = s.find_last_of("\\/");
  if (hasDrive(s) && (p == std::string_view::npos || p < 2)) return p == std::string_view::npos ? 1 : p;
  return p;
}

}  // namespace

int lastError() { return gLastError; }
void setLastError(int dosCode) { gLastError = dosCode; }

std::string drivePart(std::string_view dos) {
  return hasDrive(dos) ? std::string(dos.substr(0, 2)) : std::string();
}

std::string dirPart(std::string_view dos) {
  size_t p = lastSep(dos);
  if (p == std::string_view::npos) return "";
  return std::string(dos.substr(0, p + 1));
}

std::string fileName(std::string_view dos) {
  size_t p = lastSep(dos);
  return std::string(p == std::string_view::npos ? dos : dos.substr(p + 1));
}

// A dot in first place doesn't start an extension: ".CFG" is all stem, and extension() applies the
// same test and answers "".
std::string stem(std::string_view dos) {
  std::string n = fileName(dos);
  size_t dot = n.rfind('.');
  return (dot == std::string::npos || dot == 0) ? n : n.substr(0, dot);
}

std::string extension(std::string_view dos) {
  std::string n = fileName(dos);
  size_t dot = n.rfind('.');
  return (dot == std::string::npos || dot == 0) ? "" : n.substr(dot + 1);
}

// Splitting the directory off first keeps a dot in a directory name out of play: "C:\A.B\F" with
// "TXT" becomes "C:\A.B\F.TXT".
std::string changeExtension(std::string_view dos, std::string_view ext) {
  std::string d = dirPart(dos);
  std::string s = stem(dos);
  return ext.empty() ? d + s : d + s + "." + std::string(ext);
}

std::string addSlash(std::string_view dir) {
  std::string d(dir);
  if (!d.empty() && d.back() != '\\' && d.back() != ':') d += '\\';
  return d;
}

std::string stripSlash(std::string_view dir) {
  std::string d(dir);
  if (!d.empty() && d.back() == '\\' && !(d.size() == 3 && hasDrive(d))) d.pop_back();
  return d;
}

std::string join(std::string_view dir, std::string_view name) { return addSlash(dir) + std::string(name); }

// Empty parts are dropped, so leading, doubled and trailing separators leave no trace: "\A\\B\"
// gives A and B.
std::vector<std::string> splitComponents(std::string_view s) {
  std::vector<std::string> out;
  std::string part;
  for (char c : s) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) out.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) out.push_back(part);
  return out;
}

// Components act as a stack: with current directory "C:\RVMO\", "..\TMP" starts from RVMO, ".."
// pops it, TMP is pushed, and the result is "C:\TMP".
std::string absolute(std::string_view dos) {
  char drive;
  std::string_view rest;
  if (hasDrive(dos)) {
    drive = upperLetter(dos[0]);
    rest = dos.substr(2);
  } else {
    drive = currentDrive();
    rest = dos;
  }
  std::vector<std::string> comps;
  bool rooted = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  if (!rooted) comps = splitComponents(std::string_view(currentDirOf(drive)).substr(2));
  // An empty rest, as in "D:", names the drive's current directory, so the result ends in "\". A
  // last component of "." or ".." names a directory too and sets the flag again in the loop.
  bool trailing = rest.empty() || rest.back() == '\\' || rest.back() == '/';
  for (const std::string& c : splitComponents(rest)) {
    if (c == ".") {
      trailing = true;
      continue;
    }
    if (c == "..") {
      if (!comps.empty()) comps.pop_back();
      trailing = true;
      continue;
    }
    comps.push_back(c);
    trailing = false;
  }
  if (!rest.empty() && (rest.back() == '\\' || rest.back() == '/')) trailing = true;
  std::string out{drive, ':', '\\'};
  for (size_t i = 0; i < comps.size(); ++i) {
    if (i) out += '\\';
    out += comps[i];
  }
  // With no components the text is already "C:\", and another "\" would double the separator.
  if (trailing && !comps.empty()) out += '\\';
  return out;
}

char currentDrive() { return cur().drive; }

std::string currentDirOf(char drive) {
  drive = upperLetter(drive);
  auto& d = cur().dirs;
  auto it = d.find(drive);
  if (it != d.end()) return it->second;
  return std::string{drive, ':', '\\'};
}

std::string currentDir() { return currentDirOf(currentDrive()); }

bool driveReady(char drive) {
  drive = upperLetter(drive);
  if (!isLetter(drive)) {
    setLastError(15);  // invalid drive
    return false;
  }
  if (config::programDir()[0] == drive || config::driveRoot(drive)) {
    setLastError(0);
    return true;
  }
  setLastError(21);
  return false;
}

bool setCurrentDrive(char drive) {
  if (!driveReady(drive)) return false;
  cur().drive = upperLetter(drive);
  return true;
}

// The virtual drive and directory change after chdir has succeeded, so a failure at any step
// leaves them as they were.
bool setCurrentDir(std::string_view dosDir) {
  std::string abs = addSlash(absolute(dosDir));
  auto host = hostPath(abs);
  if (!host) return false;
  struct stat st;
  if (::stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    setLastError(3);
    return false;
  }
  if (::chdir(host->c_str()) != 0) {
    setLastError(dosCodeFromErrno(errno));
    return false;
  }
  cur().dirs[abs[0]] = abs;
  cur().drive = abs[0];
  setLastError(0);
  return true;
}

void resetCurrentDirs() {
  // The assignment clears init, and the call after it fills in the program directory again.
  cur() = Current();
  cur();
}

std::string dosName(std::string_view hostName) { return text::fromUtf8(hostName, '_'); }

// The comparison runs on the CP866 form of the host names, so an entry with unspellable characters
// is found by its "_" spelling. Taking the smallest match makes the choice independent of the
// order readdir returns. An unreadable directory counts as no match.
std::string findEntry(const std::string& hostDir, const std::string& dosComponent) {
  std::string want = text::upper(dosComponent);
  DIR* d = ::opendir(hostDir.c_str());
  if (!d) return "";
  std::vector<std::string> matches;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (text::upper(dosName(n)) == want) matches.push_back(n);
  }
  ::closedir(d);
  if (matches.empty()) return "";
  return *std::min_element(matches.begin(), matches.end());
}

// Compares whole components, not text prefixes, so "C:\RVMO2" isn't taken for a path inside
// "C:\RVMO\". For "C:\rvmo\DATA\A.DBF" the rest is DATA and A.DBF; the program directory itself
// leaves an empty rest.
std::optional<Mount> mountOf(const std::string& abs) {
  std::string pd = config::programDir();
  if (abs.empty() || pd.empty() || abs[0] != pd[0]) return std::nullopt;
  std::vector<std::string> pc = splitComponents(std::string_view(pd).substr(2));
  std::vector<std::string> ac = splitComponents(std::string_view(abs).substr(2));
  if (ac.size() < pc.size()) return std::nullopt;
  for (size_t i = 0; i < pc.size(); ++i)
    if (text::upper(ac[i]) != text::upper(pc[i])) return std::nullopt;
  Mount m;
  m.hostBase = config::installDir();
  m.rest.assign(ac.begin() + long(pc.size()), ac.end());
  return m;
}

std::optional<std::string> hostPath(std::string_view dos) {
  std::string abs = absolute(dos);
  std::string base;
  std::vector<std::string> rest;
  if (auto m = mountOf(abs)) {
    base = m->hostBase;
    rest = m->rest;
  } else {
    auto root = config::driveRoot(abs[0]);
    if (!root) {
      setLastError(21);
      return std::nullopt;
    }
    base = *root;
    rest = splitComponents(std::string_view(abs).substr(2));
  }
  std::string host = base;
  // Cleared at the first component found neither exactly nor by scan; from there on names are
  // appended without touching the disk.
  bool scanning = true;
  for (const std::string& c : rest) {
    std::string exact = text::toUtf8(c);
    // A base of "/" is treated as empty here so that the joined path doesn't begin with "//".
    std::string next = (host == "/" ? "" : host) + "/" + exact;
    if (scanning) {
      struct stat st;
      if (::lstat(next.c_str(), &st) != 0) {
        std::string found = findEntry(host, c);
        if (!found.empty()) next = (host == "/" ? "" : host) + "/" + found;
        else scanning = false;  // the rest cannot exist
      }
    }
    host = next;
  }
  // A path whose last components don't exist is still a success; callers learn about existence
  // from their own stat or open.
  setLastError(0);
  return host;
}

}  // namespace plat::fs
