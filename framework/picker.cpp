// framework/picker.cpp: the file picker PFILEMAN with its drive choice, and the error block USEERR.
#include "framework/picker.hpp"

#include <algorithm>
#include <optional>

#include "framework/desktop.hpp"
#include "framework/msgbox.hpp"
#include "framework/services.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"

namespace fw {

using namespace plat::text::literals;
namespace con = plat::con;
namespace pfs = plat::fs;

namespace {

// Used both for opening the window and for colouring the entries, so the two must stay the same
// number.
constexpr int kPalette = 4;

std::string upperName(const std::string& s) { return plat::text::upper(s); }

// Only the form drive letter, colon, backslash passes.
bool isRoot(std::string_view dir) {
  const std::string a = pfs::addSlash(dir);
  return a.size() == 3 && a[1] == ':' && a[2] == '\\';
}

// The absolute DOS form without a trailing "\" except at a root ("C:\").
std::string normalDir(std::string_view dir) {
  std::string a = pfs::absolute(dir);
  // Roots leave here because their backslash has to stay; for the rest the trailing ones are cut
  // below.
  if (isRoot(a)) return a.substr(0, 2) + "\\";
  while (a.size() > 3 && a.back() == '\\') a.pop_back();
  return a;
}

// The parent of a root is the root itself. Going through `normalDir` keeps the result in the form
// the picker stores in `dir`.
std::string parentOf(const std::string& dir) {
  if (isRoot(dir)) return dir;
  return normalDir(pfs::dirPart(dir));
}

// Restores the current drive when the picker leaves.
class DriveGuard {
 public:
  DriveGuard() : drive_(pfs::currentDrive()) {}
  // Runs on every way out of `PFILEMAN`, exceptions included, because `chooseDrive` really changes
  // the current drive. The call is skipped when the drive is already the right one.
  ~DriveGuard() {
    if (pfs::currentDrive() != drive_) pfs::setCurrentDrive(drive_);
  }
  DriveGuard(const DriveGuard&) = delete;
  DriveGuard& operator=(const DriveGuard&) = delete;

 private:
  char drive_;
};

// "999 999 999": nine digit places with blanks between the groups of three.
std::string sizeText(uint64_t size) {
  // 1234567 is padded to nine places and becomes "  1 234 567"; a size of ten digits or more shows
  // as "*** *** ***" so the column width holds.
  std::string digits = std::to_string(size);
  if (digits.size() > 9) digits = std::string(9, '*');
  digits = std::string(9 - digits.size(), ' ') + digits;
  return digits.substr(0, 3) + " " + digits.substr(3, 3) + " " + digits.substr(6, 3);
}

con::Windows& W() { return con::console().windows(); }

// The running picker: the list, the current entry and the first entry of the page (1-based).
struct Picker {
  std::string mask;
  std::string dir;
  // Filled by `pickerList`, which never returns an empty list; `showCurrent` and the Enter key
  // index it without a check.
  std::vector<pfs::DirEntry> list;
  int current = 1;
  int top = 1;
  int count() const { return int(list.size()); }
};

// Moves the current entry by `delta` and the page with it when the entry leaves the page.
void moveBy(Picker& p, int delta) {
  // Scrolls the page by the distance really moved, so the highlight keeps its place on the screen:
  // a full page down from entry 3 on the first page lands on the third place of the next one. Near
  // the ends the move is cut by the clamp, and the last two lines pull the page so that the
  // current entry is on it.
  const int before = p.current;
  // `max(1, ...)` keeps the upper bound from falling below the lower one, for which `std::clamp`
  // is undefined.
  p.current = std::clamp(p.current + delta, 1, std::max(1, p.count()));
  const int moved = p.current - before;
  if (p.current < p.top || p.current > p.top + kPickPage - 1) {
    p.top = std::clamp(p.top + moved, 1, std::max(1, p.count()));
    if (p.current < p.top) p.top = p.current;
    if (p.current > p.top + kPickPage - 1) p.top = p.current - kPickPage + 1;
  }
}

void drawEntry(const Picker& p, int index, bool highlighted) {
  const int pos = index - p.top + 1;  // page position from 1
  // Callers may pass an entry that is not on the page; it is simply not drawn.
  if (pos < 1 || pos > kPickPage) return;
  // Entries run down a column first and then on to the next, which is why Left and Right in
  // `PFILEMAN` move by `kPickRows`.
  const int row = (pos - 1) % kPickRows;
  const int col = (pos - 1) / kPickRows * kPickColWidth;
  const uint8_t attr = paletteAttr(kPalette, highlighted ? 17 : 2);
  const std::string cell = pickerCell(p.list[size_t(index - 1)]);
  // Only the name field takes the highlight. The "}" of a shortened name falls in the column after
  // it and is written in the normal colour.
  W().write(row, col, plat::padr(cell.substr(0, kPickNameWidth), kPickNameWidth), attr);
  if (cell.size() > size_t(kPickNameWidth))
    W().write(row, col + kPickNameWidth, cell.substr(kPickNameWidth), paletteAttr(kPalette, 2));
}

void drawPage(const Picker& p) {
  con::Windows& w = W();
  con::UpdateGuard batch(w.screen());
  const uint8_t normal = paletteAttr(kPalette, 2);
  // Clears the whole page first, so a shorter list leaves no names behind from the previous one.
  w.fill(0, 0, kPickRows - 1, w.innerCols() - 1, ' ', normal);
  const std::string bar(std::string("│"_cp));
  for (int r = 0; r < kPickRows; ++r) {
    w.write(r, kPickColWidth - 1, bar, normal);
    w.write(r, 2 * kPickColWidth - 1, bar, normal);
  }
  for (int i = p.top; i <= std::min(p.count(), p.top + kPickPage - 1); ++i)
    drawEntry(p, i, i == p.current);
}

void showCurrent(const Picker& p) {
  PWSETOBJECT(3, pickerFooter(p.list[size_t(p.current - 1)]));
  PWSETOBJECT(4, p.current, p.count());
}

// Loads a directory and redraws everything that depends on it, so callers need no further drawing.
// `select` names a directory to stand on, as when going up; without a match the first entry is
// current.
void listDirectory(Picker& p, std::string dir, std::string_view select = {}) {
  p.dir = std::move(dir);
  p.list = pickerList(p.dir, p.mask);
  p.current = 1;
  p.top = 1;
  if (!select.empty()) {
    const std::string want = upperName(std::string(select));
    for (int i = 0; i < p.count(); ++i)
      if (p.list[size_t(i)].isDir && upperName(p.list[size_t(i)].name) == want) {
        p.current = i + 1;
        break;
      }
    // Puts an entry found beyond the first page on the last place of the page.
    if (p.current > kPickPage) p.top = p.current - kPickPage + 1;
  }
  PWSETOBJECT(2, p.dir);
  drawPage(p);
  showCurrent(p);
}

// The drive choice: a row of " X " prompts; → the drive made current, or nothing (Esc).
std::optional<char> chooseDrive() {
  // Opens its own window over the picker and loops until a drive is accepted or Esc is pressed. On
  // success the current drive has already been switched.
  const std::vector<char> letters = pfs::drives();
  if (letters.empty()) return std::nullopt;
  const int n = int(letters.size());
  WindowRecord r;
  r.palette = 3;
  r.height = 4;
  // Up to 6 drives fit the basic 25 columns; each further one adds the 3 columns of its prompt, so
  // 8 drives give 31.
  r.width = 25 + 3 * std::max(0, n - 6);
  r.title = std::string("Выбери букву устройства"_cp);
  r.frame = true;
  r.shadow = true;
  r.mode = 5;
  r.dimPrevious = true;
  if (XPWOPEN(r) < 0) return std::nullopt;
  // Created only after the window is open, so it closes the box on each later return and never
  // closes the picker's window instead.
  CloseCurrentWindow closeBox;
  con::Windows& w = W();
  const int start = std::max(0, (w.innerCols() - 3 * n) / 2);
  int cur = 0;
  // If the current drive is not in the list, the first letter stays selected.
  for (int i = 0; i < n; ++i)
    if (letters[size_t(i)] == pfs::currentDrive()) cur = i;
  auto draw = [&] {
    con::UpdateGuard batch(w.screen());
    for (int i = 0; i < n; ++i)
      w.write(0, start + 3 * i, std::string(" ") + letters[size_t(i)] + " ",
              paletteAttr(3, i == cur ? 24 : 2));
  };
  for (;;) {
    draw();
    const int key = INKEYTRAP(0);
    int chosen = -1;
    switch (key) {
      case con::K_ESC:
        return std::nullopt;
      case con::K_LEFT:
      case con::K_UP:
        cur = cur == 0 ? n - 1 : cur - 1;
        continue;
      case con::K_RIGHT:
      case con::K_DOWN:
        cur = cur == n - 1 ? 0 : cur + 1;
        continue;
      case con::K_HOME:
        cur = 0;
        continue;
      case con::K_END:
        cur = n - 1;
        continue;
      case con::K_ENTER:
        chosen = cur;
        break;
      default:
        // Extended key codes are kept out of the cast, which would turn them into letters.
        if (key > 0 && key < 256) {
          const unsigned char up = plat::text::upperChar(static_cast<unsigned char>(key));
          for (int i = 0; i < n; ++i)
            if (static_cast<unsigned char>(letters[size_t(i)]) == up) chosen = i;
        }
        break;
    }
    if (chosen < 0) continue;
    cur = chosen;
    const char letter = letters[size_t(chosen)];
    // Choosing the current drive succeeds without a readiness test; `PFILEMAN` sees the same
    // letter and keeps its list.
    if (letter == pfs::currentDrive()) return letter;
    // Ready: mapped, and its root is there (an unmounted share is not).
    if (pfs::driveReady(letter) && pfs::isDir(std::string(1, letter) + ":\\") &&
        pfs::setCurrentDrive(letter))
      return letter;
    // The loop goes on after the message, so the choice stays open with the refused drive
    // selected.
    refusalSound();
    PMSG(std::string("Сообщение|~Нет готовности устройства|"_cp) + letter + ":");
  }
}

}  // namespace

// ---- listing -----------------------------------------------------------------------------------

bool pickerEntryLess(const pfs::DirEntry& a, const pfs::DirEntry& b) {
  // Directories sort before files, then names compare without regard to case.
  if (a.isDir != b.isDir) return a.isDir;
  return upperName(a.name) < upperName(b.name);
}

std::vector<pfs::DirEntry> pickerList(std::string_view dir, std::string_view mask) {
  const std::string d = normalDir(dir);
  std::vector<pfs::DirEntry> dirs, files;
  // When the directory cannot be read the loop is skipped and the result holds only the ".." or
  // the "пусто" entry added below.
  if (auto all = pfs::listDir(d, mask.empty() ? std::string_view("*.*") : mask, true)) {
    for (pfs::DirEntry& e : *all) {
      // Dropped here because ".." is added separately below, always first and only outside a root.
      if (e.name == "." || e.name == "..") continue;
      (e.isDir ? dirs : files).push_back(std::move(e));
    }
  }
  // The stable sort keeps the listing order of names that differ only in case.
  std::stable_sort(dirs.begin(), dirs.end(), pickerEntryLess);
  std::stable_sort(files.begin(), files.end(), pickerEntryLess);
  std::vector<pfs::DirEntry> out;
  if (!isRoot(d)) {
    pfs::DirEntry up;
    up.name = "..";
    up.isDir = true;
    up.size = 0;
    up.date = plat::clock().today();
    out.push_back(std::move(up));
  }
  for (auto& e : dirs) out.push_back(std::move(e));
  for (auto& e : files) out.push_back(std::move(e));
  if (out.empty()) {
    // Reached only at a root, since elsewhere ".." is already in the list. `PFILEMAN` recognises
    // this entry by its name together with `isDir` and ignores Enter on it, so the two texts must
    // match.
    pfs::DirEntry empty;
    empty.name = std::string("пусто"_cp);
    empty.isDir = true;
    out.push_back(std::move(empty));
  }
  return out;
}

std::string pickerCell(const pfs::DirEntry& e) {
  std::string shown = e.isDir ? e.name : plat::text::lower(e.name);
  // The mark comes on top of the full name width, so a shortened cell is one character longer than
  // the field; `drawEntry` relies on this.
  if (shown.size() > size_t(kPickNameWidth)) shown = shown.substr(0, kPickNameWidth) + "}";
  return shown;
}

std::string pickerFooter(const pfs::DirEntry& e) {
  std::string text = plat::padl(e.name, 13);
  if (e.isDir) return text + std::string("    КАТАЛОГ"_cp);
  return text + sizeText(e.size) + " " + e.date.dtoc();
}

// ---- the picker --------------------------------------------------------------------------------

std::string PFILEMAN(std::string_view mask, std::string_view startDir) {
  if (noKeyWaits()) return "";
  // Declared before the window guard, so the window closes first and the drive is restored after
  // it.
  DriveGuard driveBack;
  Picker p;
  p.mask = mask.empty() ? std::string("*.*") : std::string(mask);
  const std::string start =
      startDir.empty() ? normalDir(pfs::currentDir()) : normalDir(startDir);

  WindowRecord r;
  r.palette = kPalette;
  r.height = 21;
  r.width = 75;
  r.title = start;
  r.footer = " ";
  r.frame = true;
  r.shadow = true;
  r.mode = 5;
  r.dimPrevious = true;
  if (XPWOPEN(r) < 0) return "";
  CloseCurrentWindow closeWindow;
  PWOBJECT(4, 0, 0, 1, 1);
  PSTAT(std::string("Выбери файл (используй ~"_cp) + char(24) + "~,~" + char(25) +
            std::string("~,~ENTER~, ~F2~- устройства)"_cp),
        0);
  listDirectory(p, start);

  for (;;) {
    // Remembered so that the end of the loop can tell whether to redraw the page, two entries or
    // nothing.
    const int before = p.current, beforeTop = p.top;
    const int key = INKEYTRAP(0);
    switch (key) {
      case con::K_F1:
        HELP();
        break;
      case con::K_UP: moveBy(p, -1); break;
      case con::K_DOWN: moveBy(p, 1); break;
      case con::K_LEFT: moveBy(p, -kPickRows); break;
      case con::K_RIGHT: moveBy(p, kPickRows); break;
      case con::K_PGUP: moveBy(p, -kPickPage); break;
      case con::K_PGDN: moveBy(p, kPickPage); break;
      // Moving by the whole count reaches the first or last entry because `moveBy` clamps.
      case con::K_HOME: moveBy(p, -p.count()); break;
      case con::K_END: moveBy(p, p.count()); break;
      case con::K_ESC:
      case con::K_F10:
        return "";
      case con::K_F2: {
        // Read before the call, as `chooseDrive` switches the drive itself.
        const char was = pfs::currentDrive();
        if (auto d = chooseDrive(); d && *d != was) {
          listDirectory(p, normalDir(pfs::currentDirOf(*d)));
          continue;
        }
        break;
      }
      case con::K_ENTER: {
        // A reference into `p.list`, which `listDirectory` replaces; it must not be used after
        // that call, hence the `continue` in the directory branches.
        const pfs::DirEntry& e = p.list[size_t(p.current - 1)];
        if (e.isDir && e.name == std::string("пусто"_cp)) break;
        if (e.isDir && e.name == "..") {
          // Taken before the listing overwrites `p.dir`. Leaving C:\A\B lists C:\A with B as the
          // current entry.
          const std::string left = pfs::fileName(p.dir);
          listDirectory(p, parentOf(p.dir), left);
          continue;
        }
        if (e.isDir) {
          listDirectory(p, normalDir(pfs::join(p.dir, e.name)));
          continue;
        }
        return pfs::join(p.dir, e.name);
      }
      default:
        break;
    }
    // A scrolled page is redrawn whole; a move within the page repaints only the entry left and
    // the entry reached.
    if (p.top != beforeTop) {
      drawPage(p);
    } else if (p.current != before) {
      con::UpdateGuard batch(W().screen());
      drawEntry(p, before, false);
      drawEntry(p, p.current, true);
    }
    if (p.current != before || p.top != beforeTop) showCurrent(p);
  }
}

// ---- USEERR ------------------------------------------------------------------------------------

std::string useErrText(int osCode) {
  switch (osCode) {
    case 21: return std::string("Дисковод не готов !"_cp);
    // The "|" starts a new line when `PMSG` splits the text.
    case 19: return std::string("Попытка осуществить запись на диск,|защищенный от записи"_cp);
    case 5: return std::string("Доступ невозможен ..."_cp);
    case 29: return std::string("Ошибка записи !"_cp);
    case 23: return std::string("Ошибка CRC в данных !"_cp);
    default: return std::string("Непредвиденная ситуация !"_cp);
  }
}

// Never returns to its caller: after the report it throws `UseErrAbandon`, which `runUseErr` turns
// into false.
void USEERR(const plat::ErrorInfo& error) {
  SOUND(800, 1);
  const std::string text = useErrText(error.osCode);
  if (batchMode() || !con::hasConsole() || !con::console().interactive()) {
    if (con::hasConsole()) con::console().writeLine("  " + text);
  } else {
    PMSG(std::string("Ошибка|"_cp) + error.description + "|" + std::string("файл : "_cp) +
         error.fileName + "|" + text);
  }
  throw UseErrAbandon(error);
}

bool runUseErr(const std::function<void()>& op) {
  // Puts the previous handler back on every exit, also when an exception of another type passes
  // through, so nested calls each restore their own predecessor.
  struct Restore {
    plat::ErrorHandler prev;
    ~Restore() { plat::setErrorHandler(std::move(prev)); }
  } restore{plat::setErrorHandler([](plat::ErrorInfo& e) -> plat::ErrorAction { USEERR(e); })};
  try {
    op();
    return true;
  } catch (const UseErrAbandon&) {
    return false;
  } catch (const plat::Error& e) {
    // An error thrown outside the engine's handler loop is reported the same way.
    try {
      // Needs its own try block: what is thrown inside a catch clause is not caught by the clauses
      // beside it.
      USEERR(e.info());
    } catch (const UseErrAbandon&) {
    }
    return false;
  }
}

}  // namespace fw
