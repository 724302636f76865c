// framework/viewer.cpp: VIEWDOC with its keys, COPYFILES, FAADDTEXT, PDELFILEOUT, PDELTABL3,
// PPRINT, PNPRNTEXT and the system-printer entries.
#include "framework/viewer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "framework/desktop.hpp"
#include "framework/errorhandler.hpp"
#include "framework/form.hpp"
#include "framework/getfield.hpp"
#include "framework/msgbox.hpp"
#include "framework/prnset.hpp"
#include "framework/report_internal.hpp"
#include "framework/services.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/core/config.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/proc/run.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"


namespace fw {

namespace con = plat::con;

namespace {

// Shows a report's text file full screen, has it rewritten through blocks the caller supplies, and
// saves, prints and deletes the files around it. A Viewer holds one session: run() sees that the
// file exists, opens the window, then takes one key per turn and redraws. ViewFile owns the
// descriptor and finds where lines start; draw() reads the visible lines by those offsets, so
// after a rewrite reindex() has to come before draw(). PPRINT reads a file, shows its progress and
// passes the bytes to PNPRNTEXT, which picks the port's device, file or command. The saving and
// printing functions need no Viewer.
std::string S(std::string_view v) { return std::string(v); }

constexpr int kMaxLines = 4000;
// Bounds one read of a line, so a longer line is cut on screen while its full length still counts
// in the offsets.
constexpr int kMaxLineBytes = 440;
constexpr int kBlock = 2048;

// ---- the viewer's open file -------------------------------------------------------------------

class ViewFile {
 public:
  ~ViewFile() { close(); }
  // Drops the previous descriptor first, so the object owns at most one. On failure it stays
  // closed, and index() and lineAt() then give empty results.
  bool open(std::string_view dos) {
    close();
    auto host = plat::fs::hostPath(dos);
    if (!host) return false;
    fd_ = ::open(host->c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    // Resetting to -1 makes a second close() harmless, which the destructor relies on after an
    // explicit close.
    fd_ = -1;
  }
  bool isOpen() const { return fd_ >= 0; }
  // Line starts: 0, then the offset after every CR LF (a CR LF across blocks included), at most
  // kMaxLines; a start at the very end of the file begins no line.
  std::vector<long> index() {
    // "ab", CR LF, "cd" gives the starts 0 and 4. Reads go by explicit offset with pread, so
    // index() and lineAt() share no file position and can run in either order.
    std::vector<long> starts;
    if (fd_ < 0) return starts;
    starts.push_back(0);
    char buf[kBlock];
    long pos = 0;
    // Lives outside the block loop so that a CR ending one block still pairs with an LF opening
    // the next.
    bool cr = false;
    for (;;) {
      const ssize_t n = ::pread(fd_, buf, kBlock, pos);
      if (n <= 0) break;
      // One start more than the limit is collected, which tells a file that goes past 4000 lines
      // from one that just reaches it; the extra one is cut off below.
      for (ssize_t i = 0; i < n && int(starts.size()) < kMaxLines + 1; ++i) {
        if (cr && buf[i] == '\n') starts.push_back(pos + i + 1);
        cr = buf[i] == '\r';
      }
      pos += n;
      if (int(starts.size()) > kMaxLines) break;
    }
    if (int(starts.size()) > kMaxLines) starts.resize(kMaxLines);
    // With "ab" and CR LF the starts are 0 and 4 while pos is 4, so the 4 goes and one line
    // remains. The size test keeps the first start.
    if (!starts.empty() && starts.back() >= pos && starts.size() > 1) starts.pop_back();
    // An empty file has no lines at all, not one empty line; this also covers a first read that
    // fails.
    if (pos == 0) starts.clear();
    return starts;
  }
  // The line at an offset, up to kMaxLineBytes, cut at its CR LF.
  std::string lineAt(long offset) {
    if (fd_ < 0) return {};
    std::string s(size_t(kMaxLineBytes), '\0');
    const ssize_t n = ::pread(fd_, s.data(), s.size(), offset);
    // A failed read or an offset at the end gives an empty line.
    s.resize(n > 0 ? size_t(n) : 0);
    const size_t cut = s.find("\r\n");
    if (cut != std::string::npos) s.resize(cut);
    return s;
  }

 private:
  int fd_ = -1;
};

// ---- small input windows (save as, go to line) --------------------------------------------------

// Reads one field at (row, col) of the current window with the standard reader; a value that
// `valid` refuses keeps the field (the reader gives two clicks). → the value, or nothing when the
// field was left by Esc.
std::optional<plat::Value> readOne(int row, int col, plat::Value value, std::string picture,
                                   const std::function<bool(const plat::Value&)>& valid) {
  // The field edits the local `value` through its get/set pair, which is why that variable is
  // returned once the reader is done.
  GetField field(row, col, GetSet::of(value), std::move(picture));
  field.colorNormal = paletteAttr(4, 2);
  field.colorFocus = paletteAttr(4, 3);
  // `valid` is captured by reference; that holds because the reader finishes before this function
  // returns. The check gets the value converted back from its edited text.
  field.postBlock = [&valid](GetField& f) { return valid(f.unTransform()); };
  READMODAL(field);
  // Esc is told apart by the last key pressed, so nothing may read the keyboard between the reader
  // and this test.
  if (con::console().keyboard().lastKey() == con::K_ESC) return std::nullopt;
  return value;
}

// A small centred framed window with a title; closed by the guard.
struct SmallWindow {
  int n = -1;
  SmallWindow(int height, int width, std::string title) {
    WindowRecord r;
    r.height = height;
    r.width = width;
    r.title = std::move(title);
    r.frame = true;
    r.shadow = true;
    // Mode 5 centres on the whole screen, not on the window underneath.
    r.mode = 5;
    n = XPWOPEN(r);
  }
  ~SmallWindow() {
    // XPWCLOSE closes whatever window is on top, so the guard acts only while its own window is
    // there. Code that closes the window by hand sets n to -1 to disarm it.
    if (n > 0 && PWCURWIN() == n) XPWCLOSE();
  }
};

// ---- the viewer -----------------------------------------------------------------------------

struct Viewer {
  std::string title;
  std::string file;
  CreateBlock create;
  PrintSettingsBlock settings;
  int form = 0;
  std::optional<ReportRecord> report;
  // Handed by reference to the settings block, which may set or clear it; while it is set, print()
  // asks before going on.
  bool prhiline = false;

  ViewFile fh;
  // Byte offsets of the lines in `file`; they hold until the file is rewritten.
  std::vector<long> starts;
  int first = 1;     // first line shown (1-based)
  int firstCol = 1;  // first column shown (1-based)
  int window = -1;
  int bar = 0;
  uint8_t colour = 0x07;
  int widest = 0;    // the longest of the first 100 lines

  int count() const { return int(starts.size()); }
  const ReportRecord* rep() const { return report ? &*report : nullptr; }
  // The width comes from the report when there is one, otherwise from the lines measured in
  // reindex().
  int lineWidth() const { return report ? report->lineWidth() : widest; }

  bool callSettings(bool dialog) {
    if (!settings) return false;
    // With a report the width goes out as 0, as the block can take it from the report itself; a
    // plain text file passes its measured width.
    return settings(form, file, rep(), dialog, report ? 0 : lineWidth(), prhiline);
  }

  void reindex() {
    // The result of open() needs no test: a file that did not open gives no starts, so count() is
    // 0 and draw() paints blank rows.
    fh.open(file);
    starts = fh.index();
    widest = 0;
    // Measuring a sample keeps the number of extra reads at 100 or fewer; each length is also
    // bounded by what lineAt() returns.
    for (int i = 0; i < std::min(100, count()); ++i)
      widest = std::max(widest, int(fh.lineAt(starts[size_t(i)]).size()));
  }

  int rows() { return con::console().windows().innerRows(); }
  int cols() { return con::console().windows().innerCols(); }

  void draw() {
    if (window <= 0) return;
    auto& w = con::console().windows();
    // Groups the row writes into one screen update.
    con::UpdateGuard batch(w.screen());
    const int h = rows(), wd = cols();
    for (int r = 0; r < h; ++r) {
      const int line = first + r;
      std::string text;
      if (line >= 1 && line <= count()) {
        const std::string full = fh.lineAt(starts[size_t(line - 1)]);
        // firstCol is 1-based: at 9 the first 8 bytes are skipped, and a line of 8 bytes or fewer
        // shows blank.
        if (int(full.size()) >= firstCol) text = full.substr(size_t(firstCol - 1));
      }
      // Padding to the full width wipes what the row showed before; rows past the last line are
      // blanked the same way.
      w.write(r, 0, plat::padr(text, wd), colour);
    }
    if (bar > 0) PWSETOBJECT(bar, plat::Value(first), plat::Value(std::max(1, count())));
  }

  void toTop() {
    first = 1;
    firstCol = 1;
  }

  void saveAs() {
    SmallWindow sw(4, 17, S("Cохранить как"_cp));
    if (sw.n <= 0) return;
    con::console().windows().write(0, 10, ".lex", colour);
    // The eight-character field starts at column 1 and so ends just before the extension written
    // at column 10. Padding blanks are trimmed before the name is checked.
    auto name = readOne(0, 1, plat::Value("report  "), "", [](const plat::Value& v) {
      return plainSaveName(plat::alltrim(v.text()));
    });
    if (!name) return;
    const std::string source = report ? file : bakName(file);
    const std::string target = reportContext().docDir + plat::alltrim(name->text()) + ".lex";
    // The input window goes before COPYFILES puts up its message; clearing sw.n then stops the
    // guard from closing a second time.
    XPWCLOSE();
    sw.n = -1;
    COPYFILES(source, target);
  }

  void goToLine() {
    SmallWindow sw(4, 18, S("Перейти к строке"_cp));
    if (sw.n <= 0) return;
    const int n = count();
    auto value = readOne(0, 2, plat::Value(0), "9999999999", [n](const plat::Value& v) {
      // A file of 100 lines accepts 1 to 80. The starting value 0 is refused, so the field is left
      // with a typed number or by Esc.
      return v.number() > 0 && v.number() < n - 19;
    });
    if (!value) return;
    first = int(value->number());
  }

  void print() {
    // A plain text file gets a settings pass without the dialog first, which may set prhiline; a
    // report had its pass when the file was written.
    if (!report && !prhiline) callSettings(false);
    while (prhiline) {
      // The first answer accepts the overrun and clears the flag. Any other opens the settings,
      // and the question returns until the block clears the flag or the operator accepts.
      if (PMSG("Предупреждение|Выход за границы области печати. Продолжить ?"_cp, "Да|Нет"_cp, 1, 2) == 1) {
        prhiline = false;
        break;
      }
      // A true answer means the file was rewritten, so the old offsets are void and the view is
      // rebuilt before the question is asked again.
      if (callSettings(true)) {
        reindex();
        toTop();
        draw();
      }
      // Without a keyboard the question could repeat forever, so batch mode leaves after one round
      // and prints.
      if (noKeyWaits()) break;
    }
    PPRINT(report ? file : bakName(file), title);
  }

  void run() {
    const bool exists = plat::fs::isFile(file);
    if (!exists) {
      if (report) {
        callSettings(false);
      } else if (create) {
        refusalSound();
        if (PMSG("Сообщение|Нет документа для просмотра !"_cp, "~Создать|~Выход"_cp) != 1) return;
        report = create();
        // Esc as the last key of the create block counts as giving up, so no settings pass follows
        // it.
        if (con::console().keyboard().lastKey() != con::K_ESC) callSettings(false);
      }
      if (!plat::fs::isFile(file)) {
        // If the create block ran and gave no report, the operator has already left it and no
        // second message appears.
        if (!create || report) {
          refusalSound();
          PMSG("Сообщение|Нет документа для просмотра !"_cp);
        }
        return;
      }
    } else {
      callSettings(false);
    }
    if (noKeyWaits()) return;  // batch: the file is written, no key is read

    WindowRecord r;
    r.height = PNROWS - 3;
    r.width = PNCOLS;
    r.title = title;
    r.frame = true;
    r.mode = 5;
    std::string keys = S("1Помощь"_cp);
    if (create) keys += S(",2Создать"_cp);
    if (settings) keys += S(",3Настрой"_cp);
    keys += S(",5Запись,7Строка,9Печать,0Выход"_cp);
    // The old status line is kept so that both ways out below can put it back.
    const auto oldStatus = PSTAT(keys);
    window = XPWOPEN(r);
    if (window <= 0) {
      PRESTSTAT(oldStatus);
      return;
    }
    colour = paletteAttr(4, 2);
    // Kind 4 adds the vertical scroll bar with no free cells above or below. The returned number
    // is how draw() addresses it later.
    bar = PWOBJECT(4, 0, 0, 1, 1);
    reindex();
    toTop();
    draw();
    const int height = PNROWS - 3;
    // On an 80-column screen this gives 367, the furthest first column that scrolling right can
    // reach.
    const int maxCol = std::max(1, 450 - PNCOLS - 3);
    for (;;) {
      const int key = con::console().keyboard().inkey(0);
      // Taken afresh for each key, since F2 and F3 can change the line count. The floor of 1 keeps
      // `first` valid for an empty file.
      const int n = std::max(1, count());
      if (key == con::K_ESC || key == con::K_F10) break;
      switch (key) {
        case con::K_F1:
          HELP();
          break;
        case con::K_F2:
          if (!create) break;
          // The descriptor is released before the file is written again; reindex() below opens the
          // new content.
          fh.close();
          report = create();
          callSettings(false);
          reindex();
          toTop();
          break;
        case con::K_F3:
          if (!settings) break;
          fh.close();
          // The view returns to the top when a report was written anew. In the other case the
          // place is kept, but the file must still be reopened because it was closed above.
          if (callSettings(true) && report) {
            reindex();
            toTop();
          } else {
            reindex();
          }
          break;
        case con::K_F5:
          saveAs();
          break;
        case con::K_F7:
          goToLine();
          break;
        case con::K_F9:
          print();
          break;
        case con::K_RIGHT:
          firstCol = std::min(maxCol, firstCol + 8);
          break;
        case con::K_LEFT:
          firstCol = std::max(1, firstCol - 8);
          break;
        case con::K_DOWN:
          if (first < n) ++first;
          else refusalSound();
          break;
        case con::K_UP:
          if (first > 1) --first;
          else refusalSound();
          break;
        case con::K_PGDN:
          // A 22-row window moves by 19 lines while its frame leaves 20 rows, so one line of the
          // old page stays in view.
          first += height - 3;
          if (first > n) {
            first = n;
            refusalSound();
          }
          break;
        case con::K_PGUP:
          first -= height - 3;
          if (first < 1) {
            first = 1;
            refusalSound();
          }
          break;
        case con::K_CTRL_PGUP:
          first = 1;
          break;
        case con::K_CTRL_PGDN:
          first = n;
          break;
        default:
          break;
      }
      draw();
    }
    fh.close();
    // Closes the viewer's window only if it is on top, for the same reason as in SmallWindow.
    if (PWCURWIN() == window) XPWCLOSE();
    PRESTSTAT(oldStatus);
  }
};

}  // namespace

PrintSettingsBlock setprnBlock() {
  // prhiline passes through by reference, so what SETPRN sets reaches the viewer's own flag.
  return [](int form, const std::string& file, const ReportRecord* report, bool dialog, int width,
            bool& prhiline) { return SETPRN(form, file, report, dialog, width, prhiline); };
}

void VIEWDOC(std::string_view title, std::string_view fileName, CreateBlock create,
             PrintSettingsBlock printSettings, int form, std::optional<ReportRecord> report) {
  FW_TRACE();
  Viewer v;
  v.title = std::string(title);
  v.file = std::string(fileName);
  v.create = std::move(create);
  v.settings = std::move(printSettings);
  v.form = form;
  v.report = std::move(report);
  v.run();
}

// ---- saving, composites, clean-up -------------------------------------------------------------

bool plainSaveName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find_first_of("\\/:") != std::string_view::npos) return false;
  // Refuses "." and "..", which name directories, along with longer runs of dots.
  if (name.find_first_not_of('.') == std::string_view::npos) return false;
  // Read as unsigned: CP866 letters lie above 127 and would be negative in a signed char, so the
  // test would refuse them as control characters.
  for (unsigned char c : name)
    if (c < 32) return false;
  return true;
}

bool COPYFILES(std::string_view source, std::string_view target) {
  // The size is taken before the copy to have something to compare with. A missing source ends in
  // the failure message with the target untouched.
  const auto size = plat::fs::fileSize(source);
  bool ok = size && plat::fs::copyFile(source, target);
  if (ok) {
    const auto got = plat::fs::fileSize(target);
    ok = got && *got == *size;
    if (!ok) plat::fs::removeFile(target);
  }
  if (ok) PMSG(S("Сообщение|Файл успешно сохранен!|"_cp) + std::string(target));
  else PMSG("Сообщение|Файл не был сохранен!|Возможно нет свободного места."_cp);
  return ok;
}

ReportRecord& FAADDTEXT(ReportRecord& composite, const ReportRecord& report) {
  composite.composite = true;
  // A report that is itself a composite already holds finished lines, so they are appended as they
  // are and no body is rebuilt.
  if (report.composite) {
    composite.lines.insert(composite.lines.end(), report.lines.begin(), report.lines.end());
    return composite;
  }
  auto add = [&](const std::vector<std::string>& v) {
    composite.lines.insert(composite.lines.end(), v.begin(), v.end());
  };
  // The order here is the order on paper: heading, column numbers, body, footer.
  add(report.heading);
  add(report.numberLines);
  add(reportBodyLines(report, boxCode(BoxCode::Vertical)));
  add(report.footer);
  return composite;
}

void PDELFILEOUT(std::string_view fileName) {
  const std::string name = plat::fs::fileName(fileName);
  // The last four characters are taken as the extension: "report.lex" gives "REPORT", which
  // matches report.lex and Report1.bak alike. A name of four characters or fewer gives an empty
  // prefix and deletes nothing here.
  const std::string prefix = name.size() > 4 ? plat::text::upper(name.substr(0, name.size() - 4)) : "";
  if (!prefix.empty()) {
    const std::string dir = plat::fs::dirPart(fileName);
    if (auto list = plat::fs::listDir(dir.empty() ? "." : dir, "*.*"))
      for (const auto& e : *list)
        if (!e.isDir && plat::text::upper(e.name).rfind(prefix, 0) == 0)
          plat::fs::removeFile(plat::fs::join(dir, e.name));
  }
  PDELTABL3();
}

void PDELTABL3() {
  // Without a temporary directory there is no known place to empty, so nothing is deleted.
  if (reportContext().tempDir.empty()) return;
  const std::string dir = tabl3Dir();
  // The path below is built by plain concatenation, so tabl3Dir() has to end in a separator.
  if (auto list = plat::fs::listDir(dir, "*.*"))
    for (const auto& e : *list)
      if (!e.isDir) plat::fs::removeFile(dir + e.name);
}

// ---- printing -------------------------------------------------------------------------------

namespace {

// One write() may take only part of the data, so the loop goes on from what was accepted. A
// signal's interruption is retried; empty data succeeds at once.
bool writeAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Runs the print command with the bytes on its standard input; true on exit code 0.
bool printThroughCommand(const std::vector<std::string>& argv, std::string_view data) {
  plat::proc::RunOptions o;
  // The options hold a pointer to the view, so the bytes must stay alive until run() returns.
  o.input = &data;
  return !argv.empty() && plat::proc::run(argv, o) == 0;
}

std::string rule(size_t n) { return plat::replicate("─"_cp, int(n)); }

}  // namespace

bool PNPRNTEXT(std::string_view text, int port) {
  const auto target = plat::config::printer(port <= 0 ? 1 : port);
  using Kind = plat::config::PrinterTarget::Kind;
  switch (target.kind) {
    case Kind::Device:
    case Kind::File: {
      int flags = O_WRONLY | O_CLOEXEC;
      // A plain file is created or emptied first. A device is opened without O_CREAT, so a missing
      // one is an error and no ordinary file appears in its place.
      if (target.kind == Kind::File) flags |= O_CREAT | O_TRUNC;
      const int fd = ::open(target.path.c_str(), flags, 0644);
      if (fd < 0) return false;
      const bool ok = writeAll(fd, text);
      // close() comes first in the expression so that it runs even after a failed write. Its
      // result counts too, as some write errors show up only there.
      return (::close(fd) == 0) && ok;
    }
    case Kind::Command:
      return printThroughCommand(target.argv, text);
    case Kind::None:
      break;
  }
  return false;
}

bool PPRINT(std::string_view fileName, std::string_view message, std::string_view alignment, int port,
            bool initialise) {
  (void)initialise;  // the mapped ports need no initialisation
  // Sounds, shows the reason underlined to its own length with the caller's message below, and
  // returns false so that callers can return it directly.
  auto fail = [&](const std::string& what) {
    SOUND(2000, 1);
    PMSG(S("Печать|"_cp) + what + "|" + rule(what.size()) + "|" + std::string(message));
    return false;
  };
  const std::string name(fileName);
  if (!plat::fs::isFile(name)) return fail(S("Не могу откpыть файл '"_cp) + plat::text::upper(name) + "'");
  auto content = plat::fs::readFile(name);
  if (!content) return fail(S("Ошибка откpытия файла '"_cp) + name + "'");

  auto lines = plat::splitParts(message, true);
  if (lines.size() > 19) lines.resize(19);
  bool stopped = false;
  // This part sends nothing: it runs the bar over the size and gives the operator a chance to
  // stop. The bytes go out in one call after the window is closed.
  if (report_detail::canShow()) {
    const auto oldStatus = PSTAT("~Esc~ - остановить печать, ~F10~ - закончить печать"_cp, 0);
    // Three message lines give a height of 8; the frame leaves rows 0 to 5, with text in 0 to 2
    // and the bar in row 5.
    SmallWindow sw(5 + int(lines.size()), 40, S("Печать"_cp));
    if (sw.n > 0) {
      auto& w = con::console().windows();
      for (size_t i = 0; i < lines.size(); ++i) {
        std::string t;
        if (alignment == "L") t = plat::padl(lines[i], 36);
        else if (alignment == "C") t = plat::padc(lines[i], 36);
        else t = plat::padr(lines[i], 36);
        w.write(int(i), 1, t);
      }
      ProgressLine progress = PRUNLINE(int(lines.size()) + 2, 1, 36, double(content->size()));
      auto& kb = con::console().keyboard();
      for (size_t p = 0; p < content->size(); p += 1024) {
        // 2500 bytes show as 1024, 2048 and 2500; the minimum keeps the last step from passing the
        // total.
        PSETRUNLINE(progress, double(std::min(content->size(), p + 1024)));
        // peek() leaves the key waiting, so one that means nothing here stays for later readers;
        // Esc and F10 are taken out with poll().
        const int k = kb.peek();
        if (k == con::K_ESC) {
          kb.poll();
          stopped = true;
          break;
        }
        // F10 cuts the display short but the file is still sent, unlike Esc.
        if (k == con::K_F10) {
          kb.poll();
          break;
        }
      }
      if (!stopped) PSETRUNLINE(progress);
      XPWCLOSE();
      sw.n = -1;
    }
    PRESTSTAT(oldStatus);
  }
  if (stopped) return false;
  if (!PNPRNTEXT(*content, port))
    return fail(S("Ошибка печати файла '"_cp) + name + S("' в LPT"_cp) + std::to_string(port <= 0 ? 1 : port));
  return true;
}

bool PRNSTATUSWATCH(int port, std::string_view name) {
  using Kind = plat::config::PrinterTarget::Kind;
  for (;;) {
    const auto target = plat::config::printer(port <= 0 ? 1 : port);
    std::string cause;
    if (target.kind == Kind::None) {
      cause = S("~Пpинтеp не подсоединен"_cp);
    } else if (target.kind == Kind::Device) {
      // Opened without blocking so that a device that is not ready cannot hang the test; nothing
      // is written. Plain files and commands are not tested and count as ready.
      const int fd = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) cause = S("~Принтер не включен"_cp);
      else ::close(fd);
    }
    if (cause.empty()) return true;
    if (PMSG(S("Печать "_cp) + std::string(name) + S("|Пpеpвано|"_cp) + cause, "~Пpодолжить|~Выйти"_cp, 1, 2) != 1)
      return false;
  }
}

bool WINPRINTFILE(std::string_view, bool, std::string_view) {
  PMSG("Cannot Create Printer");
  return false;
}

bool WINPRINTTEXT(std::string_view, bool, std::string_view) {
  PMSG("Cannot Create Printer");
  return false;
}

}  // namespace fw
