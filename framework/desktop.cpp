// framework/desktop.cpp: XPMAIN, the switch block, the palette file, the desktop, the status line,
// the ends of the program and the ArrayFile.
#include "framework/desktop.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#include "framework/errorhandler.hpp"
#include "framework/msgbox.hpp"
#include "framework/window.hpp"
#include "framework/services.hpp"
#include "platform/console/colour.hpp"
#include "platform/console/keys.hpp"
#include "platform/core/error.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/core/config.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace fw {

namespace con = plat::con;

namespace {

// The switch block stored in the program file. The marker is taken from the block itself, so the
// program file holds it exactly once and the write-back finds this copy.
volatile const char kSwitchBlock[] = "@qzSwitch@03AP69";
// The ten characters "@qzSwitch@" are the marker; the six after them, "03AP69", are the stored
// switches in the order that `Switches::text` writes them.
constexpr size_t kMarkerLen = 10;

// The block is volatile, so each character is fetched from memory when this runs. A compiler could
// otherwise fold the initial text into the code, and values patched into the program file would
// not be seen.
std::string storedBlock() {
  std::string s;
  for (size_t i = 0; kSwitchBlock[i] != 0; ++i) s += kSwitchBlock[i];
  return s;
}

Switches gSwitches = Switches::fromText(storedBlock().substr(kMarkerLen));
// The map lives inside the function so that it is built on first use; `registerMain` can then be
// called from static initialisers in any order.
std::map<std::string, MainFunction>& mains() {
  static std::map<std::string, MainFunction> m;
  return m;
}
std::string gProgramDos;
std::string gProgramHost;
// True once `setProgramFile` has supplied both names; until then they are derived from
// /proc/self/exe.
bool gProgramSet = false;
std::vector<std::string> gArgs;
// Taken by `XPMAIN` before the desktop is painted and put back by `PQUIT`. It is empty until then,
// and `PQUIT` skips an empty image.
con::Image gStartScreen;
bool gHelpRunning = false;

// Key-bar columns of F1..F10 and their digits.
constexpr int kKeyCol[10] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 72};
constexpr char kKeyDigit[10] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};

// A hook that returns hands control back through `PABORT` to its caller, whereas `std::exit` does
// not return.
void exitWith(int code) {
  if (hooks().exitProgram) {
    hooks().exitProgram(code);
    return;
  }
  std::exit(code);
}

// Runs `fn` with the desktop as the output target and puts the current window (and, on the
// desktop itself, its cursor) back afterwards.
template <class Fn>
void onDesktop(Fn fn) {
  con::Windows& w = con::console().windows();
  int prev = w.current();
  int row = w.cursorRow(), col = w.cursorCol();
  w.select(0, false);
  fn(w);
  if (prev != 0) w.select(prev, false);
  else w.setCursor(row, col);
}

std::string programHostPath();

// Without a set name, the last component of the host path is turned into a DOS name under the
// program directory: "/opt/app/vitra" contributes "vitra". `writeSwitchesBack` uses the result
// only as the name shown in messages.
std::string programDosName() {
  if (gProgramSet) return gProgramDos;
  std::string host = programHostPath();
  size_t slash = host.rfind('/');
  return plat::fs::join(plat::config::programDir(),
                        plat::fs::dosName(slash == std::string::npos ? host : host.substr(slash + 1)));
}

std::string programHostPath() {
  if (gProgramSet) return gProgramHost;
  char buf[PATH_MAX];
  // `readlink` adds no terminating zero, so the string is built from the returned length. A
  // failure gives an empty path, which `writeByMarkerHost` reports as a file not found.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return std::string(buf, size_t(n));
}

void print(std::string_view cp866) { con::console().write(cp866); }
void printLine(std::string_view cp866) { con::console().writeLine(cp866); }

}  // namespace

// ---- switches ------------------------------------------------------------------------------

std::string Switches::text() const {
  // This order is the layout of the stored block; `fromText` and the characters after the marker
  // must change together with it.
  return {startMode, exitMode, palette, font, printerInit, printerStatus};
}

// Text shorter than six characters is ignored as a whole and leaves the defaults; characters past
// the sixth are not looked at.
Switches Switches::fromText(std::string_view six) {
  Switches s;
  if (six.size() >= 6) {
    s.startMode = six[0];
    s.exitMode = six[1];
    s.palette = six[2];
    s.font = six[3];
    s.printerInit = six[4];
    s.printerStatus = six[5];
  }
  return s;
}

const Switches& currentSwitches() { return gSwitches; }

std::string_view switchMarker() {
  // Static, because the function returns a view that must outlive the call.
  static const std::string m = storedBlock().substr(0, kMarkerLen);
  return m;
}

// For each switch the order of the option list decides, not the order in `g`: "EA" sets the
// palette to 'A', since 'A' comes first in "AECBM". A switch with no matching character keeps its
// value. The letters must already be upper case, which `XPMAIN` sees to.
void applySwitchGroup(Switches& s, std::string_view g) {
  auto first = [&](std::string_view options, char& slot) {
    for (char o : options)
      if (g.find(o) != std::string_view::npos) {
        slot = o;
        return;
      }
  };
  first("012", s.startMode);
  first("345", s.exitMode);
  first("67", s.printerInit);
  first("89", s.printerStatus);
  first("AECBM", s.palette);
  first("PF", s.font);
}

void registerMain(std::string_view name, MainFunction fn) {
  // Names are stored in upper case and `XPMAIN` looks them up the same way, so case does not
  // matter. Registering a name again replaces the earlier function.
  mains()[plat::text::upper(name)] = std::move(fn);
}

void setProgramFile(std::string dosName, std::string hostPath) {
  gProgramDos = std::move(dosName);
  gProgramHost = std::move(hostPath);
  gProgramSet = true;
}

void setCommandLine(std::vector<std::string> args) { gArgs = std::move(args); }

// ---- status line -----------------------------------------------------------------------------

plat::con::Image PSTAT() {
  // The desktop's own cells: a shadow that a window on the last board rows casts over the line
  // is not part of it, or putting the line back would leave the shadow there for good.
  const int row = PNROWS - 1;
  con::Image img;
  img.r1 = img.r2 = row;
  img.c1 = 0;
  img.c2 = PNCOLS - 1;
  onDesktop([&](con::Windows& w) {
    for (int c = 0; c < PNCOLS; ++c) img.cells.push_back(w.cell(row, c));
  });
  return img;
}

plat::con::Image PSTAT(std::string_view text) {
  // Captured before anything is painted, so that the caller can hand it to `PRESTSTAT` later.
  con::Image old = PSTAT();
  const int row = PNROWS - 1;
  uint8_t digit = paletteAttr(1, 2), label = paletteAttr(1, 3);
  std::string labels[10];
  // The two standard labels come first, so a token of the caller's for key 1 or 0 overwrites them.
  std::string all = std::string("1Помощь 0Выход "_cp) + std::string(text);
  for (const std::string& tok : plat::tokens(all, "~;,| ")) {
    unsigned char d = uint8_t(tok[0]);
    if (d < '0' || d > '9') continue;
    // Digit 0 means F10 and lands in slot 9; "3Text" lands in slot 2, which is drawn from column
    // 16.
    int key = d == '0' ? 10 : d - '0';
    // Seven characters plus the digit fill the eight-column step between keys; F10 starts at
    // column 72 and so ends exactly at column 79.
    labels[key - 1] = plat::padr(tok.substr(1), 7);
  }
  con::UpdateGuard batch(con::console().screen());
  onDesktop([&](con::Windows& w) {
    w.fill(row, 0, row, PNCOLS - 1, ' ', label);
    for (int k = 0; k < 10; ++k) {
      w.write(row, kKeyCol[k], std::string(1, kKeyDigit[k]), digit);
      if (!labels[k].empty()) w.write(row, kKeyCol[k] + 1, labels[k], label);
    }
  });
  return old;
}

plat::con::Image PSTAT(std::string_view text, int alignment) {
  con::Image old = PSTAT();
  const int row = PNROWS - 1;
  uint8_t normal = paletteAttr(1, 3), high = paletteAttr(1, 4);
  // The '~' marks switch highlighting and take no room. "~F1~ Help" counts 7 characters, so
  // centred it starts at column (80 - 7) / 2 = 36, with "F1" highlighted there and " Help" in the
  // normal colour from column 38.
  int len = 0;
  for (char ch : text)
    if (ch != '~') ++len;
  // The cap keeps the starting column from going negative when the text is longer than the line.
  len = std::min(len, 80);
  int col = alignment < 0 ? 0 : alignment == 0 ? (80 - len) / 2 : 80 - len;
  bool hi = !text.empty() && text[0] == '~';
  con::UpdateGuard batch(con::console().screen());
  onDesktop([&](con::Windows& w) {
    w.fill(row, 0, row, PNCOLS - 1, ' ', normal);
    for (const std::string& piece : plat::tokens(text, "~'")) {
      w.write(row, col, piece, hi ? high : normal);
      col += int(piece.size());
      hi = !hi;
    }
  });
  return old;
}

void PRESTSTAT(const plat::con::Image& image) {
  if (image.empty()) return;
  con::UpdateGuard batch(con::console().screen());
  onDesktop([&](con::Windows& w) { w.restore(image); });
}

// ---- ends of the program -------------------------------------------------------------------

void PQUIT() {
  con::Windows& w = con::console().windows();
  {
    // The guard has a block of its own so that it is released before `PABORT`: `std::exit` does
    // not unwind the stack, and a guard still open there would never run its destructor.
    con::UpdateGuard batch(con::console().screen());
    w.select(0, false);
    if (!gStartScreen.empty()) w.restore(gStartScreen);
    w.setCursorShape(con::CursorShape::Normal);
  }
  PABORT(0);
}

void PABORT(int code) {
  // Exit mode '3' leaves windows and display mode as they are. Otherwise the windows are closed
  // first, and '4' or '5' then selects the colour or mono mode.
  if (gSwitches.exitMode != '3') {
    if (hooks().closeAllWindows) {
      hooks().closeAllWindows();
    } else if (con::hasConsole()) {
      // Through the window manager first, so that its table stays right, then whatever the
      // console still holds.
      for (int guard = 0; guard <= con::Windows::kMaxWindows && PWCURWIN() != 0; ++guard)
        XPWCLOSE();
      con::console().windows().closeAll();
    }
    if (gSwitches.exitMode == '4') SETCOLORMODE();
    else if (gSwitches.exitMode == '5') SETMONOMODE();
  }
  // Runs in every exit mode, and has to come before `exitWith`, which may not return.
  if (hooks().saveCalculator) hooks().saveCalculator();
  exitWith(code);
}

// ---- small screen services -------------------------------------------------------------------

void PSCREENSAY(int row, int col, std::string_view text, std::string_view colour) {
  uint8_t attr = con::parseColor(colour);
  onDesktop([&](con::Windows& w) { w.write(row, col, text, attr); });
}

void refusalSound() {
  SOUND(200, 1);
  SOUND(200, 1);
}

bool helpRunning() { return gHelpRunning; }

void HELP() {
  // F1 is a hot key in every key wait, including the waits of the help itself, so a second press
  // arrives here while the first call is still running.
  if (gHelpRunning) {
    refusalSound();
    return;
  }
  if (!PBHELP) return;
  // The destructor clears the flag even when the help block throws; otherwise F1 would be refused
  // for the rest of the run.
  struct Running {
    Running() { gHelpRunning = true; }
    ~Running() { gHelpRunning = false; }
  } running;
  PBHELP();
}

// Copies the first `n` bytes unchanged, then every second byte starting at position `n`: with n =
// 2, "ABx1y2" becomes "ABxy". A negative `n` counts as 0, and an `n` beyond the end copies
// everything.
std::string NSCRSYMBONLY(std::string_view screen, int n) {
  if (n < 0) n = 0;
  size_t head = std::min(screen.size(), size_t(n));
  std::string out(screen.substr(0, head));
  for (size_t i = head; i < screen.size(); i += 2) out += screen[i];
  return out;
}

// ---- ArrayFile ---------------------------------------------------------------------------------

namespace {

bool writeAll(std::FILE* f, std::string_view s) {
  return std::fwrite(s.data(), 1, s.size(), f) == s.size();
}

bool writeCount(std::FILE* f, size_t n) {
  // Low byte first: 300 is written as 2C 01. The mask keeps the sign bit clear, since `readList`
  // takes the count as signed.
  unsigned char b[2] = {uint8_t(n & 0xFF), uint8_t((n >> 8) & 0x7F)};
  return std::fwrite(b, 1, 2, f) == 2;
}

// The first letter is the type that `readList` switches on, the rest is the value. An array gives
// only "A"; `writeList` puts its count and elements straight after that line.
std::string elementLine(const plat::Value& v) {
  switch (v.type()) {
    case plat::Value::Type::Nil: return "NIL";
    case plat::Value::Type::Text: return "C" + v.text();
    case plat::Value::Type::Number: return "N" + plat::numberToText(v.number());
    case plat::Value::Type::Date: return "D" + v.date().dtoc();
    case plat::Value::Type::Logical: return v.logical() ? "LT" : "LF";
    case plat::Value::Type::Array: return "A";
  }
  return std::string(1, v.typeLetter());
}

// Writes the list; false when any of its lines (nested ones included) was written short.
bool writeList(std::FILE* f, const plat::Array& items) {
  // The count is a signed 16-bit number: a longer list keeps its first 32767 elements.
  const size_t n = std::min<size_t>(items.size(), 32767);
  bool ok = writeCount(f, n);
  for (size_t i = 0; i < n; ++i) {
    const plat::Value& v = items[i];
    // A failed write is remembered but does not stop the loop; the caller learns of it from the
    // result.
    if (!writeAll(f, elementLine(v) + "\r\n")) ok = false;
    if (v.isArray() && !writeList(f, v.items())) ok = false;
  }
  return ok;
}

// One line up to CR LF; false at the end of the file. The bytes come through the stream's buffer
// (the format reads lines in chunks of 255 bytes up to the CR LF; the result is the same).
bool readLine(std::FILE* f, std::string& line) {
  line.clear();
  int ch = std::getc(f);
  if (ch == EOF) return false;
  while (ch != EOF) {
    if (ch == '\r') {
      // A CR without LF is data. The byte after it is examined afresh, so CR CR LF yields a line
      // holding one CR.
      int next = std::getc(f);
      if (next == '\n') return true;
      line += '\r';
      ch = next;
      continue;
    }
    line += char(ch);
    ch = std::getc(f);
  }
  // The file ended without CR LF, and what was read still counts as a line. Only a call that finds
  // no byte at all returns false.
  return true;
}

// Lists nest at most this deep: a damaged or hostile file cannot exhaust the stack.
constexpr int kMaxListDepth = 256;

plat::Array readList(std::FILE* f, int depth = 0) {
  plat::Array out;
  // Returns before reading anything, so the stream stays just behind the "A" line of the list that
  // was too deep.
  if (depth > kMaxListDepth) return out;
  unsigned char b[2];
  if (std::fread(b, 1, 2, f) != 2) return out;
  // The sign matters: the bytes FF FF give -1, the loop does not run and the list is empty.
  int count = int16_t(uint16_t(b[0] | (b[1] << 8)));
  std::string line;
  for (int i = 0; i < count; ++i) {
    // A file cut short gives the elements read so far, not an error.
    if (!readLine(f, line)) break;
    // Lines starting with 'B' become Nil instead of being dropped, so the elements after them keep
    // their positions.
    if (line == "NIL" || (!line.empty() && line[0] == 'B')) {
      out.emplace_back();
      continue;
    }
    if (line.empty()) continue;
    std::string rest = line.substr(1);
    switch (line[0]) {
      // The nested count begins right after this line, so the recursive call reads on from the
      // current stream position and leaves it at the next element of this list.
      case 'A': out.push_back(plat::Value::array(readList(f, depth + 1))); break;
      case 'C': out.emplace_back(rest); break;
      case 'D': out.emplace_back(plat::Date::ctod(rest)); break;
      case 'L': out.emplace_back(rest == "T"); break;
      case 'N': out.emplace_back(plat::parseNumber(rest)); break;
      default: break;  // an unknown letter adds nothing
    }
  }
  return out;
}

// An empty result stands for a name that could not be mapped; the load, save and patch functions
// here treat it like a file that cannot be opened or found.
std::string hostOf(std::string_view dos) {
  auto h = plat::fs::hostPath(dos);
  return h ? *h : std::string();
}

}  // namespace

plat::Value loadArrayHost(const std::string& hostPath) {
  std::FILE* f = hostPath.empty() ? nullptr : std::fopen(hostPath.c_str(), "rbe");
  // A file that is missing or cannot be opened gives an empty array, not Nil, so callers can use
  // `items()` without a check.
  if (!f) return plat::Value::array();
  plat::Value v = plat::Value::array(readList(f));
  std::fclose(f);
  return v;
}

bool saveArrayHost(const plat::Value& list, const std::string& hostPath) {
  std::FILE* f = hostPath.empty() ? nullptr : std::fopen(hostPath.c_str(), "wbe");
  if (!f) return false;
  // A value that is not an array is saved as an empty list, which is just the two count bytes.
  bool ok = writeList(f, list.isArray() ? list.items() : plat::Array{});
  // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
  // close.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

plat::Value PLOADARRAY(std::string_view fileName) { return loadArrayHost(hostOf(fileName)); }

bool PSAVEARRAY(const plat::Value& list, std::string_view fileName) {
  return saveArrayHost(list, hostOf(fileName));
}

// ---- palette file ------------------------------------------------------------------------------

bool validPaletteList(const plat::Value& list) {
  if (!list.isArray() || list.items().size() < kPaletteSizes.size()) return false;
  for (size_t p = 0; p < list.items().size(); ++p) {
    const plat::Value& pal = list.items()[p];
    if (!pal.isArray()) return false;
    // Palettes beyond the known ones may have any number of entries, but each entry must still
    // begin with four texts, because `loadPaletteFile` calls `text()` on them unchecked.
    size_t need = p < kPaletteSizes.size() ? size_t(kPaletteSizes[p]) : 0;
    if (pal.items().size() < need) return false;
    for (const plat::Value& e : pal.items()) {
      if (!e.isArray() || e.items().size() < 4) return false;
      for (size_t k = 0; k < 4; ++k)
        if (!e.items()[k].isText()) return false;
    }
  }
  return true;
}

bool loadPaletteFile() {
  std::string name = PCEXEPATH + "vitra.pal";
  std::string host = hostOf(name);
  struct stat st;
  // Having no palette file is a normal case and stays silent; only a file that exists but fails
  // the check brings up the message.
  if (host.empty() || ::stat(host.c_str(), &st) != 0) return false;
  plat::Value list = loadArrayHost(host);
  if (!validPaletteList(list)) {
    // A message without a title: the lines "PMAIN" and the reason, the single button Ok.
    PMSG(std::string(" |PMAIN|") + std::string("Загрузка  палитры из файла абортирована..."_cp));
    return false;
  }
  std::vector<Palette> table;
  for (const plat::Value& pal : list.items()) {
    Palette p;
    for (const plat::Value& e : pal.items())
      p.push_back({e.items()[0].text(), e.items()[1].text(), e.items()[2].text(),
                   e.items()[3].text()});
    table.push_back(std::move(p));
  }
  // Replaced only once the whole table is built, so a rejected file leaves the current palettes in
  // force.
  PACOLOR = std::move(table);
  return true;
}

// ---- switch block write-back -------------------------------------------------------------------

bool PFSEEKMARK(std::FILE* f, std::string_view marker) {
  if (!f || marker.empty()) return false;
  constexpr long kChunk = 2048;
  // Chunks overlap so that a marker lying across a boundary is found whole in the next one. With a
  // 10-byte marker the second chunk starts at 2048 - 11 = 2037, and a marker at offset 2040 is
  // found there at position 3. The marker must be shorter than 2047 bytes for `pos` to advance.
  const long overlap = long(marker.size()) + 1;
  std::string buf(size_t(kChunk), '\0');
  long pos = 0;
  for (;;) {
    if (std::fseek(f, pos, SEEK_SET) != 0) return false;
    size_t n = std::fread(buf.data(), 1, size_t(kChunk), f);
    if (n < marker.size()) return false;
    size_t at = std::string_view(buf.data(), n).find(marker);
    if (at != std::string_view::npos) {
      // Leaves the file position on the first byte of the marker, not behind it;
      // `writeByMarkerHost` adds the length itself.
      return std::fseek(f, pos + long(at), SEEK_SET) == 0;
    }
    if (n < size_t(kChunk)) return false;
    pos += kChunk - overlap;
  }
}

// Patches a copy and renames it over the target, so the original stays whole until the last step.
// This also works on the running program, which Linux does not let anyone open for writing. `text`
// overwrites the bytes after the first occurrence of the marker and is not inserted. Returns an
// empty string on success, else the message to show.
std::string writeByMarkerHost(const std::string& hostPath, std::string_view shownName,
                              std::string_view marker, std::string_view text) {
  const std::string name(shownName);
  const std::string notFound = std::string("Файл "_cp) + name + std::string(" не найден"_cp);
  const std::string openError = std::string("Ошибка откpытия файла "_cp) + name;
  const std::string writeError = std::string("Ошибка записи в файл "_cp) + name;
  struct stat st;
  if (hostPath.empty() || ::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return notFound;
  // A link is followed, so that the file it names is replaced and the link stays.
  char real[PATH_MAX];
  if (!::realpath(hostPath.c_str(), real)) return notFound;
  const std::string target(real);
  // The original must be readable and writable by us, as an in-place write would need.
  if (::access(target.c_str(), R_OK | W_OK) != 0) return openError;
  std::FILE* in = std::fopen(target.c_str(), "rbe");
  if (!in) return openError;
  // The patched copy lies beside the original, so that the rename stays on one file system.
  std::string tmp = target + ".XXXXXX";
  // The call replaces the X's in `tmp` with the name it chose, which the later unlink and rename
  // rely on. The file is created with mode 0600, hence the `fchmod` further down that copies the
  // original's permissions.
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    std::fclose(in);
    return openError;
  }
  std::FILE* out = ::fdopen(fd, "w+b");
  if (!out) {
    ::close(fd);
    ::unlink(tmp.c_str());
    std::fclose(in);
    return openError;
  }
  // Valid only while `out` is open; the branches after the final `fclose` remove the copy
  // themselves.
  auto fail = [&](const std::string& msg) {
    std::fclose(out);
    ::unlink(tmp.c_str());
    return msg;
  };
  char buf[65536];
  size_t n;
  bool copied = true;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
    if (std::fwrite(buf, 1, n, out) != n) copied = false;
  // `fread` returns 0 both at the end and on an error; without this check a half-read program
  // would replace the whole one.
  if (std::ferror(in)) copied = false;
  std::fclose(in);
  if (!copied) return fail(writeError);
  if (std::fflush(out) != 0) return fail(writeError);
  if (!PFSEEKMARK(out, marker)) return fail(writeError);
  long at = std::ftell(out) + long(marker.size());
  // The data is forced to disk before the rename, so that a crash cannot leave the target's name
  // on an incomplete file.
  if (std::fseek(out, at, SEEK_SET) != 0 || !writeAll(out, text) || std::fflush(out) != 0 ||
      ::fsync(fileno(out)) != 0)
    return fail(writeError);
  ::fchmod(fileno(out), st.st_mode & 07777);
  if (std::fclose(out) != 0) {
    ::unlink(tmp.c_str());
    return writeError;
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return writeError;
  }
  return "";
}

std::string FWRITEBYMA(std::string_view fileName, std::string_view marker, std::string_view text) {
  return writeByMarkerHost(hostOf(fileName), fileName, marker, text);
}

// ---- XPMAIN ------------------------------------------------------------------------------------

namespace {

void askHelpPassword(std::string_view password) {
  auto setEdit = [] {
    if (hooks().setHelpEdit) hooks().setHelpEdit(true);
  };
  // An empty password means that help editing is not protected, and '*' alone turns it on.
  if (password.empty()) {
    setEdit();
    return;
  }
  // Without a keyboard (batch runs) the password cannot be typed: help editing stays off.
  if (!con::console().interactive()) return;
  refusalSound();
  print("Введите паpоль pедактиpования `Помощи': "_cp);
  std::string typed;
  for (;;) {
    int k = con::console().keyboard().inkey(0);
    if (k == con::K_ENTER) break;
    // Codes outside 1..255, such as those of function keys, are skipped; every other key except
    // Enter is added to the password and echoed as "X".
    if (k > 0 && k < 256) {
      typed += char(k);
      print("X");
    }
  }
  // The comparison ignores case. A wrong password is not asked for again: the start simply goes on
  // without help editing.
  if (plat::text::upper(typed) == plat::text::upper(password)) {
    print(" Ok");
    printLine("");
    SOUND(2000, 2);
    setEdit();
  } else {
    printLine("");
  }
}

void writeSwitchesBack() {
  printLine("Запоминаются пpаpаметpы ..."_cp);
  std::string err = writeByMarkerHost(programHostPath(), programDosName(), switchMarker(),
                                      gSwitches.text());
  // A failure is only reported; `XPMAIN` goes on to the switch help screen either way.
  if (!err.empty()) {
    SOUND(2000, 2);
    printLine(err);
    printLine("Нажмите любую клавишу ..."_cp);
    if (con::console().interactive()) con::console().keyboard().inkey(0);
  }
}

}  // namespace

void XPMAIN(std::string_view mainName, std::function<void()> helpBlock,
            std::string_view helpPassword) {
  con::Console& c = con::console();
  // Checked before any state is touched, as the layout below is fixed at 25 x 80 even on a larger
  // console.
  if (c.rows() < 25 || c.cols() < 80)
  {
    plat::ErrorInfo e;
    e.genCode = plat::EG_UNSUPPORTED;
    e.subsystem = "TERM";
    e.description = std::string("Экран меньше 80 x 25: нужно не менее 25 строк по 80 колонок"_cp);
    e.operation = "XPMAIN";
    throw plat::Error(e);
  }

  // 1. The interface state.
  resetState();
  PNROWS = 25;
  PNCOLS = 80;
  PBHELP = std::move(helpBlock);
  PCEXEPATH = plat::fs::addSlash(plat::config::programDir());

  // 2. The switches: the stored block, then the group in braces on the command line.
  gSwitches = Switches::fromText(storedBlock().substr(kMarkerLen));
  std::string line;
  // Arguments are joined again with single blanks, so a group that the shell split, such as {1 E},
  // is whole when the braces are searched for.
  for (size_t i = 0; i < gArgs.size(); ++i) line += (i ? " " : "") + gArgs[i];
  std::string group;
  size_t open = line.find('{');
  // A '{' without a '}' is not a group, and the text then goes to the main function as ordinary
  // words.
  size_t close = open == std::string::npos ? open : line.find('}', open + 1);
  bool showHelp = false;
  if (close != std::string::npos) {
    // For "abc {e1}" the braces are at 4 and 7, the group becomes "E1", and the erase below
    // removes the four characters from 4 on.
    group = plat::text::upper(line.substr(open + 1, close - open - 1));
    if (group.find('*') != std::string::npos) askHelpPassword(helpPassword);
    applySwitchGroup(gSwitches, group);
    // Has to follow `applySwitchGroup`, so that the values written to the program file include
    // those just given. Without 'X' they hold for this run only.
    if (group.find('X') != std::string::npos) {
      writeSwitchesBack();
      showHelp = true;
    }
    line.erase(open, close - open + 1);
  }
  // 3. The switch help screen instead of the application.
  if (showHelp || group.find('?') != std::string::npos || group.find('H') != std::string::npos) {
    // Returns without `PQUIT`: the start screen has not been saved yet and the subsystems are not
    // initialised.
    CREDITS(gSwitches);
    return;
  }

  con::Windows& w = c.windows();
  // 4. Cursor hidden, the screen as it was saved, printer switches, insert mode on. (Scoreboard,
  // confirmation and deleted records are settings of the other areas; dates are "dd.mm.yyyy".)
  if (hooks().initReader) hooks().initReader();
  w.select(0);
  w.setCursorShape(con::CursorShape::Hidden);
  gStartScreen = w.saveAll();
  PFPRNINIT = gSwitches.printerInit == '6';
  PFPRNSTAT = gSwitches.printerStatus == '8';

  // 5. Display class.
  int cls = 4;
  if (ISEGA() || ISVGA() || ISPGA()) cls = 1;
  else if (ISCGA()) cls = 2;
  else if (ISMONO()) cls = 3;
  else if (ISHERCULES() || ISMCGA()) cls = 4;
  // Start mode '0' matches neither test and leaves the display mode alone.
  if (gSwitches.startMode == '1') SETCOLORMODE();
  else if (gSwitches.startMode == '2') SETMONOMODE();
  // Palette 'A' keeps the detected class; the other letters override it. On a VGA display 'C'
  // changes class 1 to 2, and `PFEGAVGA` becomes false.
  switch (gSwitches.palette) {
    case 'E': cls = 1; break;
    case 'C': cls = 2; break;
    case 'B': cls = 3; break;
    case 'M': cls = 4; break;
    default: break;
  }
  PNDISPCLASS = cls;
  PFEGAVGA = cls == 1;

  // 6. The palette file.
  loadPaletteFile();

  // 7. The desktop.
  KBDSPEED(0, 0);
  {
    con::UpdateGuard batch(c.screen());
    w.select(0);
    w.fill(0, 0, PNROWS - 1, PNCOLS - 1, uint8_t(PCFILLSIMB.empty() ? ' ' : PCFILLSIMB[0]),
           paletteAttr(1, 1));
    PSTAT("");
    // Saved after the key bar is drawn, so the image holds the complete empty desktop.
    PCMAINSCR = w.save(0, 0, PNROWS - 1, PNCOLS - 1);
    // The board ends at row 23, which leaves row 24 to the status line.
    w.setBoard(0, 0, PNROWS - 2, PNCOLS - 1);
    w.setShadow(con::kShadowAttr);
  }

  // 8. Window manager, browse tables, calculator, error handler; F1 calls HELP in every wait.
  if (hooks().initWindows) hooks().initWindows();
  else PWINIT();
  if (hooks().initBrowse) hooks().initBrowse();
  if (hooks().initCalculator) hooks().initCalculator();
  if (hooks().installErrorHandler) hooks().installErrorHandler();
  c.keyboard().setHotKey(con::K_F1, [](int) { HELP(); });

  // 9. The main function with ten words.
  std::vector<std::string> words = plat::tokens(line, " ");
  // Missing words become empty strings and extra ones are dropped, so the main function can index
  // 0 to 9 without checking.
  words.resize(10);
  auto it = mains().find(plat::text::upper(mainName));
  if (it == mains().end() || !it->second)
  {
    plat::ErrorInfo e;
    e.genCode = plat::EG_NOFUNC;
    e.subsystem = "BASE";
    e.description = std::string("Нет функции"_cp);
    e.operation = std::string(mainName);
    throw plat::Error(e);
  }
  {
    FW_TRACE_NAMED(std::string(mainName));
    it->second(words);
  }
  // Reached only when the main function returns normally; an exception leaves `XPMAIN` without
  // passing through here.
  PQUIT();
}

}  // namespace fw
