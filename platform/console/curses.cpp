// platform/console/curses.cpp: the ncursesw backend: terminal set-up and restore, cell output in
// colour pairs, key decoding into the INKEY numbering, beeps.
#include "platform/console/curses.hpp"

#include <charconv>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <deque>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/text/cp866.hpp"

// Function-like macros of curses (clear, refresh, timeout ...) would collide with our members.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace plat::con {

namespace {

// ---- terminal state shared with the signal handlers

volatile std::sig_atomic_t g_cursesOn = 0;
bool g_instance = false;
SCREEN* g_screen = nullptr;

void restoreTerminal() {
  if (g_cursesOn) {
    g_cursesOn = 0;
    endwin();
  }
}

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_prev[std::size(kEndSignals) + std::size(kCrashSignals)];
alignas(16) char g_altStack[64 * 1024];

// The terminal is given back before the signal takes its default course, so that a crash or a
// kill leaves a usable shell behind. The handler was installed with SA_RESETHAND, so raising the
// signal again ends the process with that signal's status (and a core dump for crashes).
extern "C" void onSignal(int sig) {
  restoreTerminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void installHandlers() {
  stack_t ss{};
  ss.ss_sp = g_altStack;
  ss.ss_size = sizeof g_altStack;
  sigaltstack(&ss, nullptr);  // a stack overflow can still restore the terminal
  size_t i = 0;
  auto install = [&](int sig) {
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigaction(sig, &sa, &g_prev[i++]);
  };
  for (int s : kEndSignals) install(s);
  for (int s : kCrashSignals) install(s);
}

void removeHandlers() {
  size_t i = 0;
  for (int s : kEndSignals) sigaction(s, &g_prev[i++], nullptr);
  for (int s : kCrashSignals) sigaction(s, &g_prev[i++], nullptr);
}

std::string decimal(int v) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

[[noreturn]] void fail(const std::string& what) {
  ErrorInfo e;
  e.genCode = EG_UNSUPPORTED;
  e.subsystem = "TERM";
  e.description = what;
  throw Error(e);
}

// DOS colour number (0-7) to curses colour.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class ColourMode { Sixteen, Eight, None };

// ---- screen

class CursesScreen : public MemoryScreen {
 public:
  CursesScreen(int rows, int cols, ColourMode mode) : MemoryScreen(rows, cols), mode_(mode) {}

  // After the terminal changed size: a notice while it is too small, the whole screen once it is
  // large enough again.
  void handleResize() {
    int h = 0, w = 0;
    getmaxyx(stdscr, h, w);
    if (h < rows() || w < cols()) {
      tooSmall_ = true;
      werase(stdscr);
      std::string msg = "terminal too small: " + decimal(cols()) + "x" + decimal(rows()) +
                        " needed, " + decimal(w) + "x" + decimal(h) + " now";
      mvwaddnstr(stdscr, 0, 0, msg.c_str(), w > 0 ? w : 0);
      wnoutrefresh(stdscr);
      doupdate();
      return;
    }
    tooSmall_ = false;
    werase(stdscr);
    present(0, rows() - 1, true);
  }
  // True while the terminal is smaller than the screen (the notice shows).
  bool tooSmall() const { return tooSmall_; }

 protected:
  void present(int first, int last, bool all) override {
    if (tooSmall_) return;
    if (all) {
      first = 0;
      last = rows() - 1;
    }
    if (first >= 0) {
      for (int r = first; r <= last; ++r) {
        for (int c = 0; c < cols(); ++c) {
          Cell cell = at(r, c);
          wchar_t wc[2] = {cell.ch == 0 ? L' ' : wchar_t(text::codePoint(cell.ch)), 0};
          const Look& lk = look(cell.attr);
          cchar_t cc;
          setcchar(&cc, wc, lk.attrs, lk.pair, nullptr);
          mvwadd_wch(stdscr, r, c, &cc);
        }
      }
    }
    int vis = cursorShape() == CursorShape::Hidden ? 0 : cursorShape() == CursorShape::Insert ? 2 : 1;
    if (vis != shownShape_) {
      if (curs_set(vis) == ERR && vis == 2) curs_set(1);
      shownShape_ = vis;
    }
    wmove(stdscr, cursorRow(), cursorCol());
    wnoutrefresh(stdscr);
    doupdate();
  }

 private:
  struct Look {
    bool known = false;
    attr_t attrs = A_NORMAL;
    short pair = 0;
  };

  const Look& look(uint8_t attr) {
    Look& lk = looks_[attr];
    if (lk.known) return lk;
    lk.known = true;
    int fg = attr & 15, bg = attr >> 4;
    switch (mode_) {
      case ColourMode::Sixteen:
        lk.pair = pairFor(kCursesColour[fg & 7] + (fg & 8), kCursesColour[bg & 7] + (bg & 8));
        break;
      case ColourMode::Eight:
        lk.pair = pairFor(kCursesColour[fg & 7], kCursesColour[bg & 7]);
        if (fg & 8) lk.attrs |= A_BOLD;
        break;
      case ColourMode::None:
        if (bg & 7) lk.attrs |= A_REVERSE;
        if (fg & 8) lk.attrs |= A_BOLD;
        break;
    }
    return lk;
  }

  // Colour pairs are allocated as combinations are first used; a terminal with too few pairs
  // shows the rest in its default colours.
  short pairFor(int fg, int bg) {
    int key = fg * 16 + bg;
    if (pairs_[key]) return pairs_[key];
    if (nextPair_ >= COLOR_PAIRS || nextPair_ > 32767) return 0;
    int n = nextPair_++;
    if (init_extended_pair(n, fg, bg) == ERR) init_pair(short(n), short(fg), short(bg));
    pairs_[key] = short(n);
    return short(n);
  }

  ColourMode mode_;
  Look looks_[256];
  short pairs_[256] = {};
  int nextPair_ = 1;
  int shownShape_ = -1;
  bool tooSmall_ = false;
};

// ---- keyboard

int extendedKey(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return 0;
  int code = key_defined(s);
  return code > 0 ? code : 0;
}

class CursesKeyboard : public Keyboard {
 public:
  explicit CursesKeyboard(CursesScreen& screen) : screen_(screen) {
    struct Ext {
      const char* name;
      int key;
    } ext[] = {{"kUP5", K_CTRL_UP},     {"kDN5", K_CTRL_DOWN}, {"kLFT5", K_CTRL_LEFT},
               {"kRIT5", K_CTRL_RIGHT}, {"kHOM5", K_CTRL_HOME}, {"kEND5", K_CTRL_END},
               {"kPRV5", K_CTRL_PGUP},  {"kNXT5", K_CTRL_PGDN}};
    for (const Ext& e : ext)
      if (int code = extendedKey(e.name)) ctrl_.push_back({code, e.key});
    const char* kbs = tigetstr("kbs");
    kbsIsDel_ = !(kbs && kbs != reinterpret_cast<const char*>(-1) && std::strcmp(kbs, "\b") == 0);
  }

 protected:
  int readKey(double seconds) override {
    if (!pending_.empty()) {
      int k = pending_.front();
      pending_.pop_front();
      return k;
    }
    return decode(seconds);
  }

  int peekKey() override {
    if (pending_.empty()) {
      int k = decode(0);
      if (k == 0) return 0;
      pending_.push_back(k);
    }
    return pending_.front();
  }

 private:
  static int millis(double seconds) {
    if (seconds < 0) return -1;
    double ms = seconds * 1000.0;
    if (ms > 1e9) return 1000000000;
    int m = int(ms);
    return m < ms ? m + 1 : m;
  }

  int decode(double seconds) {
    wtimeout(stdscr, millis(seconds));
    wint_t wc = 0;
    int r = wget_wch(stdscr, &wc);
    if (r == ERR) {
      if (terminalLost()) hangUp();
      return 0;
    }
    // While the notice of a too small terminal shows, keys are not acted on: the user cannot see
    // what they would do. Only the change of size counts.
    if (screen_.tooSmall() && !(r == KEY_CODE_YES && wc == KEY_RESIZE)) return 0;
    if (r == KEY_CODE_YES) return keyCode(int(wc));
    if (wc != 27) return character(wc);
    // Esc, or Alt as an Esc prefix: the next key arrives at once.
    wtimeout(stdscr, 25);
    wint_t w2 = 0;
    int r2 = wget_wch(stdscr, &w2);
    if (r2 == ERR) return K_ESC;
    if (r2 == KEY_CODE_YES) {
      int k = keyCode(int(w2));
      for (int n = 1; n <= 12; ++n)
        if (k == fKey(n)) return altFKey(n);
      return k;
    }
    int ch = character(w2);
    if (ch >= 32 && ch <= 255)
      if (int alt = altCodeOfChar(static_cast<unsigned char>(ch))) return alt;
    // Not an Alt key: Esc, and the other key after it.
    if (ch != 0) pending_.push_back(ch);
    return K_ESC;
  }

  // After a read that gave nothing: true when the terminal is gone (the other side closed: end
  // of file or an I/O error, with or without a SIGHUP), not merely silent until the timeout.
  static bool terminalLost() {
    struct pollfd p{};
    p.fd = STDIN_FILENO;
    p.events = POLLIN;
    int n;
    do n = ::poll(&p, 1, 0);
    while (n < 0 && errno == EINTR);
    return n < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  // A lost terminal is a hang-up: the terminal state is given back as far as it can be and the
  // run ends as by SIGHUP, which closes every file and releases every lock of the process.
  [[noreturn]] static void hangUp() {
    restoreTerminal();
    std::signal(SIGHUP, SIG_DFL);
    std::raise(SIGHUP);
    std::_Exit(129);
  }

  int character(wint_t wc) {
    if (wc == 13) return K_ENTER;
    if (wc == 127) return kbsIsDel_ ? K_BS : K_CTRL_BS;
    if (wc == 8) return kbsIsDel_ ? K_CTRL_BS : K_BS;
    if (wc < 128) return int(wc);
    int b = text::cp866FromCodePoint(char32_t(wc));
    return b >= 128 ? b : 0;  // characters CP866 lacks are dropped
  }

  int keyCode(int kc) {
    for (auto [code, key] : ctrl_)
      if (kc == code) return key;
    if (kc >= KEY_F(1) && kc <= KEY_F(63)) {
      int n = kc - KEY_F0;
      if (n <= 12) return fKey(n);
      if (n <= 24) return shiftFKey(n - 12);
      if (n <= 36) return ctrlFKey(n - 24);
      if (n <= 48) return ctrlFKey(n - 36);   // Ctrl+Shift
      if (n <= 60) return altFKey(n - 48);
      return altFKey(n - 60);                  // Alt+Shift
    }
    switch (kc) {
      case KEY_UP: case KEY_SR: return K_UP;
      case KEY_DOWN: case KEY_SF: return K_DOWN;
      case KEY_LEFT: case KEY_SLEFT: return K_LEFT;
      case KEY_RIGHT: case KEY_SRIGHT: return K_RIGHT;
      case KEY_HOME: case KEY_SHOME: case KEY_A1: return K_HOME;
      case KEY_END: case KEY_SEND: case KEY_C1: return K_END;
      case KEY_PPAGE: case KEY_SPREVIOUS: case KEY_A3: return K_PGUP;
      case KEY_NPAGE: case KEY_SNEXT: case KEY_C3: return K_PGDN;
      case KEY_IC: case KEY_SIC: return K_INS;
      case KEY_DC: case KEY_SDC: return K_DEL;
      case KEY_BACKSPACE: return K_BS;
      case KEY_BTAB: return K_SH_TAB;
      case KEY_ENTER: return K_ENTER;
      case KEY_RESIZE: screen_.handleResize(); return 0;
      default: return 0;
    }
  }

  CursesScreen& screen_;
  std::deque<int> pending_;
  std::vector<std::pair<int, int>> ctrl_;  // curses key code → INKEY code
  bool kbsIsDel_ = true;
};

// ---- sound

class CursesSound : public Sound {
 public:
  explicit CursesSound(bool enabled) : enabled_(enabled) {}
  void tone(int hz, int ms) override {
    // The terminal can only beep: at most one beep per 200 ms, then the tone's duration passes.
    if (enabled_ && hz > 0) {
      double now = plat::clock().monotonic();
      if (now - last_ >= 0.2) {
        beep();
        last_ = now;
      }
    }
    if (ms > 0) plat::clock().sleep(ms / 1000.0);
  }

 private:
  bool enabled_;
  double last_ = -1e9;
};

bool utf8Codeset() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

}  // namespace

CursesConsole::CursesConsole(CursesOptions opt) {
  if (g_instance) fail("a terminal console is already open");
  if (!isatty(0) || !isatty(1)) fail("no terminal: standard input and output must be a terminal");
  // Only the character type follows the environment: numbers and collation never do.
  std::setlocale(LC_CTYPE, "");
  if (!utf8Codeset() && (!std::setlocale(LC_CTYPE, "C.UTF-8") || !utf8Codeset()))
    fail("the terminal needs a UTF-8 locale (LANG or LC_CTYPE, e.g. C.UTF-8)");
  g_screen = newterm(nullptr, stdout, stdin);
  if (!g_screen) {
    const char* t = std::getenv("TERM");
    fail(std::string("unknown terminal type ") + (t ? t : "(TERM not set)"));
  }
  set_term(g_screen);
  g_cursesOn = 1;
  g_instance = true;
  installHandlers();
  static bool atExit = false;
  if (!atExit) {
    std::atexit(restoreTerminal);
    atExit = true;
  }
  auto undo = [] {
    restoreTerminal();
    removeHandlers();
    delscreen(g_screen);
    g_screen = nullptr;
    g_instance = false;
  };
  // A terminal that cannot place the cursor ("dumb") cannot show the screen: refused like an
  // unknown one.
  {
    char* cup = tigetstr(const_cast<char*>("cup"));
    if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
      undo();
      const char* t = std::getenv("TERM");
      fail(std::string("unknown terminal type ") + (t ? t : "(TERM not set)") +
           ": it cannot place the cursor");
    }
  }
  int h = 0, w = 0;
  getmaxyx(stdscr, h, w);
  if (h < opt.rows || w < opt.cols) {
    undo();
    fail("terminal too small: " + decimal(opt.cols) + "x" + decimal(opt.rows) + " needed, " +
         decimal(w) + "x" + decimal(h) + " found");
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);
  ColourMode mode = ColourMode::None;
  if (has_colors() && start_color() == OK)
    mode = COLORS >= 16 ? ColourMode::Sixteen : COLORS >= 8 ? ColourMode::Eight : ColourMode::None;
  try {
    auto screen = std::make_unique<CursesScreen>(opt.rows, opt.cols, mode);
    CursesScreen* s = screen.get();
    auto keys = std::make_unique<CursesKeyboard>(*s);
    attach(std::move(screen), std::move(keys), std::make_unique<CursesSound>(opt.beep));
    werase(stdscr);
    s->refresh();
  } catch (...) {
    undo();
    throw;
  }
}

CursesConsole::~CursesConsole() {
  restoreTerminal();
  removeHandlers();
  if (g_screen) delscreen(g_screen);
  g_screen = nullptr;
  g_instance = false;
}

}  // namespace plat::con
