// platform/core/config.cpp: the installation directory and the reading of "rvmo.ini".
#include "platform/core/config.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/error.hpp"
#include "platform/text/cp866.hpp"

namespace plat::config {
namespace {

// Only ASCII letters change, whatever the locale; the bytes of UTF-8 names pass through.
std::string asciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The one set of settings of the process. The typed members serve driveRoot() and programDir(),
// while values keeps every accepted key as text. driveMap is separate from drives because a map
// may be present and empty.
struct Settings {
  bool loaded = false;
  std::string installDir;  // empty: not yet determined
  bool driveMap = false;
  std::map<char, std::string> drives;
  std::string programDir = "C:\\RVMO\\";
  std::map<std::string, std::map<std::string, std::string>> values;  // lower-case names
};

Settings& S() {
  static Settings s;
  return s;
}

std::string exeDir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink writes no terminating zero, so the string is built from the returned length. If the
  // link cannot be read the current directory is used.
  if (n <= 0) return ".";
  std::string p(buf, size_t(n));
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

// A lone "/" is kept, as the root would otherwise become an empty path.
std::string stripTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A malformed line: the description reads "<file> line N: <what is wrong>".
[[noreturn]] void fail(const std::string& origin, int line, const std::string& what) {
  ErrorInfo e;
  e.genCode = EG_CORRUPTION;
  e.subsystem = "CONFIG";
  e.description = text::fromUtf8(baseName(origin), '_') + " line " + std::to_string(line) + ": " +
                  text::fromUtf8(what, '_');
  e.operation = "line " + std::to_string(line);
  e.fileName = text::fromUtf8(origin, '_');
  throw Error(e);
}

// Accepts "f", "F", "f:" and "F:", all giving 'F'; anything else gives 0.
char driveLetterOf(const std::string& key) {
  std::string k = key;
  if (k.size() == 2 && k[1] == ':') k.pop_back();
  if (k.size() != 1) return 0;
  char c = k[0];
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return (c >= 'A' && c <= 'Z') ? c : 0;
}

// Brings a DOS directory to one form, so that a file name can be appended directly: "f:/prog"
// becomes "F:\prog\".
std::string normalProgramDir(const std::string& dosCp866) {
  std::string d = dosCp866;
  for (char& c : d)
    if (c == '/') c = '\\';
  if (d.size() >= 2 && d[1] == ':' && d[0] >= 'a' && d[0] <= 'z') d[0] = char(d[0] - 'a' + 'A');
  if (!d.empty() && d.back() != '\\') d += '\\';
  return d;
}

// The settings are read on first use. A caller that installs its own through loadText() or reset()
// beforehand keeps them, since both mark them as loaded.
void ensureLoaded() {
  if (!S().loaded) load();
}

// Makes missing parents first, each open to the user alone; directories already there keep their
// mode. Failures are not reported, so a caller that needs the directory must check for it.
void mkdirs0700(const std::string& path) {
  if (path.empty()) return;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return;
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) mkdirs0700(path.substr(0, slash));
  ::mkdir(path.c_str(), 0700);
}

// Splits a printer command at blanks; a double-quoted word may hold blanks.
std::vector<std::string> splitWords(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  // inWord is kept apart from cur so that "" counts as an empty word. Quotes may also stand inside
  // a word: a"b c"d gives the single word ab cd. An unclosed quote runs to the end of the text.
  bool inWord = false, quoted = false;
  for (char c : s) {
    if (quoted) {
      if (c == '"') quoted = false;
      else cur += c;
    } else if (c == '"') {
      quoted = true;
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) out.push_back(cur);
      cur.clear();
      inWord = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  if (inWord) out.push_back(cur);
  return out;
}

}  // namespace

std::string expandHome(const std::string& path) {
  // Only "~" itself and "~/..." are expanded; a form such as "~name/x" is returned as it is, as is
  // every path when HOME is unset or empty.
  if (path == "~" || path.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    if (home && *home) return stripTrailingSlash(home) + path.substr(1);
  }
  return path;
}

std::string installDir() {
  Settings& s = S();
  // Determined once, from RVMO_HOME or else the program's own directory, and then kept; later
  // changes of the environment have no effect.
  if (s.installDir.empty()) {
    const char* env = std::getenv("RVMO_HOME");
    s.installDir = stripTrailingSlash(expandHome(env && *env ? std::string(env) : exeDir()));
  }
  return s.installDir;
}

// An empty directory clears the stored one, so the next installDir() works it out again.
void setInstallDir(const std::string& hostDir) { S().installDir = stripTrailingSlash(expandHome(hostDir)); }

void reset() {
  Settings& s = S();
  // The installation directory outlives a reset because it says where the settings file is and is
  // not read from it.
  std::string inst = s.installDir;
  s = Settings();
  s.installDir = inst;
  // Marks the defaults as loaded, or the next getter would read the settings file over them.
  s.loaded = true;
}

// Replaces all settings, including those made by setDrive(), setProgramDir() and setValue(). The
// first bad line throws.
void loadText(const std::string& iniText, const std::string& origin) {
  reset();
  Settings& s = S();
  std::istringstream in(iniText);
  std::string raw, section;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (lineNo == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);  // UTF-8 mark
    // A ";" or "#" after a blank starts a comment.
    for (size_t i = 1; i < raw.size(); ++i)
      if ((raw[i] == ';' || raw[i] == '#') && (raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
        // The blank is required so that a value may contain these signs: "file:/tmp/a#1" stays
        // whole, while "file:/tmp/a #1" is cut after the a. Lines that begin with a sign are
        // skipped below.
        raw.erase(i);
        break;
      }
    std::string line = trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']') fail(origin, lineNo, "section header without ']'");
      section = asciiLower(trim(line.substr(1, line.size() - 2)));
      if (section.empty()) fail(origin, lineNo, "empty section name");
      // The header alone switches the map on, so an empty [drives] section leaves no drives at
      // all, not even the default C.
      if (section == "drives") s.driveMap = true;
      continue;
    }
    // The first "=" divides the line, so a value may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos) fail(origin, lineNo, "line is neither a section nor key = value");
    if (section.empty()) fail(origin, lineNo, "key outside a section");
    std::string key = asciiLower(trim(line.substr(0, eq)));
    std::string val = trim(line.substr(eq + 1));
    if (key.empty()) fail(origin, lineNo, "empty key");
    // A section may appear several times and its keys are merged, so a duplicate is found across
    // all its parts.
    if (s.values[section].count(key)) fail(origin, lineNo, "duplicate key: " + key);
    if (section == "drives") {
      char d = driveLetterOf(key);
      if (!d) fail(origin, lineNo, "not a drive letter: " + key);
      // "f" and "f:" pass the duplicate key test as different keys but name the same drive.
      if (s.drives.count(d)) fail(origin, lineNo, "drive given twice: " + key);
      if (val.empty()) fail(origin, lineNo, "drive without a directory");
      const std::string dir = stripTrailingSlash(expandHome(val));
      // The user's own local root is made on first use, as without a drive map; any other
      // directory must be there.
      if (dir == userLocalRoot()) mkdirs0700(dir);
      struct stat st;
      if (::stat(dir.c_str(), &st) != 0) fail(origin, lineNo, "no such directory: " + dir);
      if (!S_ISDIR(st.st_mode)) fail(origin, lineNo, "not a directory: " + dir);
      s.drives[d] = dir;
    } else if (section == "program" && key == "dir") {
      std::string dos = text::fromUtf8(val, '_');
      // The shortest value accepted is a drive root such as "F:\"; a slash serves as well and is
      // turned round by normalProgramDir().
      if (dos.size() < 3 || dos[1] != ':' || (dos[2] != '\\' && dos[2] != '/') ||
          driveLetterOf(dos.substr(0, 1)) == 0)
        fail(origin, lineNo, "program dir must be an absolute DOS path such as F:\\PROG\\");
      s.programDir = normalProgramDir(dos);
    } else if (section == "printers") {
      // These are the only keys printer() looks up, so a misspelt port is refused instead of being
      // silently unused.
      if (key != "lpt1" && key != "lpt2" && key != "lpt3" && key != "lpt4")
        fail(origin, lineNo, "printer port must be lpt1..lpt4: " + key);
      if (val.rfind("device:", 0) != 0 && val.rfind("file:", 0) != 0 &&
          val.rfind("command:", 0) != 0)
        fail(origin, lineNo, "printer must be device:, file: or command:");
      if (val.rfind("command:", 0) == 0 && splitWords(val.substr(8)).empty())
        fail(origin, lineNo, "printer command is empty");
    }
    // The text is stored as written, without expansion: value("drives", "d") may give "~/data"
    // where driveRoot('D') gives the full path.
    s.values[section][key] = val;
  }
}

void load(const std::string& iniPath) {
  // Reports a failure on the file as a whole, with errno turned into a DOS code; it always throws,
  // so the steps after a call run only on success.
  auto refuse = [&](int err, const char* what) {
    ErrorInfo e;
    e.genCode = EG_OPEN;
    e.osCode = dosCodeFromErrno(err);
    e.subsystem = "CONFIG";
    e.description = text::fromUtf8(baseName(iniPath), '_') + ": " + what;
    e.fileName = text::fromUtf8(iniPath, '_');
    throw Error(e);
  };
  std::ifstream f(iniPath, std::ios::binary);
  // The stream need not set errno, so 0 is reported as "no such file".
  if (!f) refuse(errno ? errno : ENOENT, "cannot open settings file");
  // A name that opens but holds no readable text (a directory) is refused too, never taken as
  // an empty file with the default settings.
  struct stat st;
  if (::stat(iniPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    refuse(EISDIR, "settings file is not a regular file");
  std::ostringstream ss;
  ss << f.rdbuf();
  // Only a read error counts. An empty file is accepted and gives the defaults.
  if (f.bad()) refuse(EIO, "cannot read settings file");
  loadText(ss.str(), iniPath);
}

// A missing settings file is no error and means the defaults; one that exists but cannot be read
// throws.
void load() {
  std::string path = installDir() + "/rvmo.ini";
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) load(path);
  else reset();
}

std::string userLocalRoot() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, because the drive would then depend on the current
  // directory.
  if (xdg && *xdg == '/') return stripTrailingSlash(xdg) + "/rvmo/drive_c";
  return expandHome("~/.local/share/rvmo/drive_c");
}

// With a drive map only its letters exist. Without one there is just C, in the user's own data
// directory, which is made here on first use.
std::optional<std::string> driveRoot(char letter) {
  ensureLoaded();
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  Settings& s = S();
  if (s.driveMap) {
    auto it = s.drives.find(letter);
    if (it == s.drives.end()) return std::nullopt;
    return it->second;
  }
  if (letter != 'C') return std::nullopt;
  std::string root = userLocalRoot();
  mkdirs0700(root);
  return root;
}

// Switches the map on, so the implied C disappears unless it is set as well. The directory is not
// checked here, and a character that is no letter is ignored.
void setDrive(char letter, const std::string& hostDir) {
  ensureLoaded();
  char d = driveLetterOf(std::string(1, letter));
  if (!d) return;
  S().driveMap = true;
  S().drives[d] = stripTrailingSlash(expandHome(hostDir));
}

// Removes from the map only; without a map the implied C stays.
void removeDrive(char letter) {
  ensureLoaded();
  char d = driveLetterOf(std::string(1, letter));
  S().drives.erase(d);
}

std::vector<char> driveLetters() {
  ensureLoaded();
  std::vector<char> out;
  if (!S().driveMap) return {'C'};
  // The map is sorted by key, so the letters come in alphabetical order.
  for (auto& [d, _] : S().drives) out.push_back(d);
  return out;
}

bool hasDriveMap() {
  ensureLoaded();
  return S().driveMap;
}

std::string programDir() {
  ensureLoaded();
  return S().programDir;
}

void setProgramDir(const std::string& dosDir) {
  ensureLoaded();
  S().programDir = normalProgramDir(dosDir);
}

PrinterTarget printer(int port) {
  ensureLoaded();
  // Port 0 means the first printer, lpt1. Other numbers outside 1..4, and ports without a setting,
  // give a default PrinterTarget.
  if (port == 0) port = 1;
  PrinterTarget t;
  if (port < 1 || port > 4) return t;
  auto v = value("printers", "lpt" + std::to_string(port));
  if (!v) return t;
  const std::string& s = *v;
  if (s.rfind("device:", 0) == 0) {
    t.kind = PrinterTarget::Kind::Device;
    t.path = expandHome(trim(s.substr(7)));
  } else if (s.rfind("file:", 0) == 0) {
    t.kind = PrinterTarget::Kind::File;
    t.path = expandHome(trim(s.substr(5)));
  } else if (s.rfind("command:", 0) == 0) {
    // The command is split into words here, and "~" is expanded in the program name alone; its
    // arguments stay as written.
    t.argv = splitWords(s.substr(8));
    if (!t.argv.empty()) {
      t.kind = PrinterTarget::Kind::Command;
      t.argv[0] = expandHome(t.argv[0]);
    }
  }
  return t;
}

std::optional<std::string> programPath(const std::string& name) {
  auto v = value("programs", name);
  // An empty value counts as not set, so the caller gets no path instead of an empty one.
  if (!v || v->empty()) return std::nullopt;
  return expandHome(*v);
}

void setProgramPath(const std::string& name, const std::string& hostPath) {
  setValue("programs", name, hostPath);
}

// Section and key are found regardless of ASCII case, as loadText() and setValue() store both in
// lower case.
std::optional<std::string> value(const std::string& section, const std::string& key) {
  ensureLoaded();
  auto& v = S().values;
  auto si = v.find(asciiLower(section));
  if (si == v.end()) return std::nullopt;
  auto ki = si->second.find(asciiLower(key));
  if (ki == si->second.end()) return std::nullopt;
  return ki->second;
}

// Changes the text in memory only, without the checks of loadText(). Drives and the program
// directory have typed members of their own, so change those through setDrive() and
// setProgramDir().
void setValue(const std::string& section, const std::string& key, const std::string& val) {
  ensureLoaded();
  S().values[asciiLower(section)][asciiLower(key)] = val;
}

}  // namespace plat::config
