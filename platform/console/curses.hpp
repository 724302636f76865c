// platform/console/curses.hpp: the interactive console on a terminal, through ncursesw.
//
// The logical screen is rows x cols (25 x 80 by default) at the top left of the terminal; a larger
// terminal leaves the rest blank, a smaller one is refused at start (plat::Error with the text
// "terminal too small: 80x25 needed, ..."). When the terminal is later resized below that size a
// notice is shown until it is large enough again, then the screen is redrawn.
//
// Cells are shown as their Unicode form (CP866 glyphs, byte 0 as a blank) in 16 colours on colour
// pairs allocated as they are first used; on an 8-colour terminal a bright foreground becomes bold
// and a bright background the normal one; on a terminal without colours light backgrounds become
// reverse video.
//
// Keys are decoded into the INKEY numbering (keys.hpp): function keys with their Shift, Ctrl and Alt
// forms as xterm and tmux send them, Ctrl+cursor keys from the terminal's extended key names
// (kUP5, kRIT5 ...), Alt+key as ESC followed by the key within 25 ms, typed Cyrillic (UTF-8) as its
// CP866 code; characters CP866 lacks are dropped.
//
// The terminal is restored (endwin) when the console is destroyed, at exit, on SIGINT, SIGTERM and
// SIGHUP (the program then ends with the signal's status) and on a crash (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT: the terminal is restored and the signal raised again). Only one CursesConsole may
// exist at a time.
#pragma once

#include "platform/console/console.hpp"

namespace plat::con {

struct CursesOptions {
  int rows = 25;
  int cols = 80;
  bool beep = true;  // false: tones are silent
};

class CursesConsole : public Console {
 public:
  explicit CursesConsole(CursesOptions opt = {});
  ~CursesConsole() override;
};

}  // namespace plat::con
