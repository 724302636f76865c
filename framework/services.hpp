// framework/services.hpp: the framework's small services.
//
//   - the progress line that long operations advance (`PRUNLINE`, `PSETRUNLINE`, ...);
//   - `PRUN`, the external program launcher (an argument vector, never a shell);
//   - `INKEYTRAP`, the key wait of every framework screen: keys with a key setting (F1 and the
//     calculator keys) run their action inside the wait, which then goes on; the input and shift
//     traps (`TRAPINPUT`, `TRAPSHIFT`);
//   - amounts in words (`PRUB2TXT`, `PBAK2TXT`, `DIGITGROUP`);
//   - the next free sequence number of a table (`PGETFREENPP`, over `freeSequenceNumber`);
//   - fonts (`CHANGEFONT`: there is no font to load on this console) and the switch help screen
//     (`CREDITS`);
//   - the console shims that answer the framework's hardware questions on this platform: the
//     adapter is "VGA", display-mode and font changes do nothing, there are no floppy drives and
//     no print spooler.
//
// Durations of `SOUND` are in ticks of 1/18.2 s, as the framework's tones are specified.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/desktop.hpp"
#include "platform/db/workarea.hpp"

namespace fw {

// ---- progress line ---------------------------------------------------------------------------

// A progress line in the current window (11 slots).
struct ProgressLine {
  int palette = 0;   // 1: palette (0: the current window's)
  int row = 0;       // 2
  int col = 0;       // 3
  int width = 0;     // 4
  double total = 0;  // 5
  std::array<int, 7> fill = {176, 176, 176, 176, 176, 176, 176};  // 6: fill character codes
  std::array<std::string, 6> texts;                               // 7: not read
  std::array<int, 3> digits = {-1, -1, -1};  // 8: the percentage characters shown, -1 none yet
  int filled = 0;                            // 9: cells filled
  int lastPercent = 0;                       // 10: last percentage shown
  int percentOffset = 0;                     // 11: INT(width / 2 - 2) + 1
};

// A progress line at (row, col) of the current window, drawn empty at once. The fifth argument
// of the original interface is ignored.
ProgressLine PRUNLINE(int row, int col, int width, double total = 0, int ignored = 0,
                      int palette = 0);
// Advances the line to `value` (capped at the total); a given `newTotal` replaces the total.
void PSETRUNLINE(ProgressLine& line, double value, std::optional<double> newTotal = {});
// Completes the line.
void PSETRUNLINE(ProgressLine& line);
// Resets the line to nothing done over `total` and redraws it empty.
void PZERORUNLINE(ProgressLine& line, double total);
// Does nothing.
void PBACKRUNLINE(ProgressLine& line);

// ---- external programs -----------------------------------------------------------------------

// Runs a command line: split by the Windows argument rules into an argument vector, the program
// looked up in the installation's program map, run in the program directory with its output
// captured and discarded, never through a shell. → its exit code, -1 when it cannot run.
int PRUN(std::string_view commandLine);

// ---- key waits and traps ---------------------------------------------------------------------

// A named procedure that the traps can name.
using TrapProcedure = std::function<void(int key, std::string_view caller)>;
void registerTrapProcedure(std::string_view name, TrapProcedure fn);
// The next key that has no key setting; keys with one run their action and the wait goes on.
// `seconds` 0 waits for ever; 0 after the timeout. The input trap runs after each key read.
int INKEYTRAP(double seconds = 0);
// Installs the procedure run after each key read (empty: none); → the name now installed.
std::string TRAPINPUT(std::string_view procedure, bool passCaller = false);
// Installs the procedure run while Shift (mask bits 1, 2), Ctrl or Alt (bit 8) is held; this
// console reports no shift state, so it is stored only. → the name now installed.
std::string TRAPSHIFT(std::string_view procedure, int mask = 0);

// ---- amounts in words ------------------------------------------------------------------------

// The three forms of a counted word: for 5 and more (and 0), for 1, for 2 to 4.
using WordForms = std::array<std::string, 3>;
// `n` in words followed by its form of `forms` (feminine "одна ", "две " when `feminine`);
// nothing for 0.
std::string DIGITGROUP(long long n, const WordForms& forms, bool feminine = false);
// Roubles in words with the first letter upper-cased, then the kopecks as two digits and "коп.".
std::string PRUB2TXT(double amount);
// Dollars in words, then the cents as two digits and "цент.".
std::string PBAK2TXT(double amount);

// ---- sequence numbers ------------------------------------------------------------------------

// The next free sequence number: `last` + 1, or, when that reaches 10 to the power of `digits`,
// the lowest number from 1 whose key (right-aligned in `digits`) `exists` says is not taken;
// 0 when every number is taken (the caller then shows its message).
long long freeSequenceNumber(long long last, int digits,
                             const std::function<bool(const std::string& key)>& exists);

// The next free number of `field` in the work area by its order `order` (digits as above); 0 and
// the message "Сообщение|Добавление невозможно - Нет свободного места!" when all are taken. The
// area's record, order and filter are kept.
long long PGETFREENPP(plat::db::WorkArea& area, std::string_view field, int digits, int order = 1);

// ---- fonts and the switch help screen --------------------------------------------------------

// Loads a font: needs an EGA, VGA or PGA adapter with 14 or 16 scan lines and a loadable font;
// this console has none, so no font is loaded (false).
bool CHANGEFONT(bool fromFile = false);
// The switch help screen, the current switches marked with "√ ": the screen cleared in "+W/N" and
// the lines of `creditsLines` written from the top; on a terminal it waits for a key.
void CREDITS(const Switches& switches);
// The lines of the switch help screen (CP866), for the screen and for a terminal that is given
// back when the program ends (the entry may print them again after the console is closed).
std::vector<std::string> creditsLines(const Switches& switches);

// ---- console shims ---------------------------------------------------------------------------

void SOUND(int hz, double ticks);  // a tone of `ticks` 1/18.2 s
void KEYSEND(std::string_view keys);  // keys into the keyboard queue
bool ISVGA();
bool ISEGA();
bool ISPGA();
bool ISCGA();
bool ISMONO();
bool ISHERCULES();
bool ISMCGA();
int KBDTYPE();
void KBDSPEED(int delay, int rate);
void CGA80();
void SETPBIOS(int value);
int GETPBIOS();
int NUMDISKF();
std::string GETFONT();
bool FONTRESET();
bool FONTLOAD(std::string_view font);
int PEEKBYTE(int segment, int offset);
bool POKEBYTE(int segment, int offset, int value);
bool SPOOLACTIV();
bool SPOOLADD(std::string_view file);
// Display mode changes (colour, monochrome): nothing to change on this console.
void SETCOLORMODE();
void SETMONOMODE();
// Printer initialisation: nothing to do for the mapped ports.
void PINITPRN();
// Appends `text` to the file (DOS name; created when missing). When it cannot be opened the
// console line "Ошибка открытия файла:" and the error code is written.
void TODEBUG(std::string_view fileName, std::string_view text);

}  // namespace fw
