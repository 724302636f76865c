// framework/desktop.hpp: the start-up of the user interface, the desktop and its status line.
//
// `XPMAIN` takes over the console before any application code runs: it creates the interface
// state (state.hpp), reads the library switches (the switch block stored inside the program file,
// overridden by a group in braces on the command line), chooses the display class, loads the
// palette file "vitra.pal" when it is valid, draws the desktop (fill character, empty key bar),
// runs the other areas' start-up hooks and then calls the application's main function, found by
// name in the registry of main functions, with up to ten command-line words. When the main
// function returns it ends the program through `PQUIT`. A group holding "?", "H" or "X" shows the
// switch help screen instead and `XPMAIN` returns without calling the main function.
//
// The status line is the last screen row: `PSTAT` draws a key bar of function-key labels or a free
// text and returns the previous line as an image; `PRESTSTAT` puts such an image back. Both write
// into the desktop and leave the current window and its cursor as they were.
//
// The switch block is the marker "@qzSwitch@" followed by six switch characters; "X" writes the
// current switches back into the program file (`FWRITEBYMA`): a running program file cannot be
// written in place, so the patched bytes go into a copy beside it that is then renamed over it.
//
// ArrayFile (`PLOADARRAY`, `PSAVEARRAY`): a nested list of values as a 16-bit little-endian count
// followed by one CR LF line per element ("C" text, "N" number, "D" date, "L" T/F, "NIL", "A" and
// the nested list at once).
//
// The screen must be at least 80 x 25; the framework always works on its top-left 80 x 25 cells
// (`PNCOLS`, `PNROWS`). A smaller console is refused with a plat::Error.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/state.hpp"
#include "platform/console/console.hpp"
#include "platform/core/value.hpp"

namespace fw {

// ---- program, command line and main functions ------------------------------------------------

// A main function: called with exactly ten command-line words (missing ones empty), CP866.
using MainFunction = std::function<void(const std::vector<std::string>& words)>;
// Registers a main function under a name (looked up case-insensitively).
void registerMain(std::string_view name, MainFunction fn);

// The program file: its DOS name (shown in messages) and its host path (written by "X").
// Without a call, the running executable (/proc/self/exe) in the program directory.
void setProgramFile(std::string dosName, std::string hostPath);
// The command-line arguments after the program name, CP866 (the entry converts argv).
void setCommandLine(std::vector<std::string> args);

// The six library switches, as stored in the switch block and changed by the command line.
struct Switches {
  char startMode = '0';  // 1: "0" keep, "1" colour, "2" monochrome at start
  char exitMode = '3';   // 2: "3" keep (and leave the windows open), "4" colour, "5" monochrome
  char palette = 'A';    // 3: "A" automatic, "E" 16x16, "C" 16x8, "B" 16x8 shades, "M" 4 colours
  char font = 'P';       // 4: "P" by program, "F" from a file
  char printerInit = '6';    // 5: "6" initialise the printer, "7" do not
  char printerStatus = '9';  // 6: "8" show printer status, "9" do not (stored: "9")
  std::string text() const;  // the six characters
  static Switches fromText(std::string_view six);
};
// The switches of this run (the stored ones until XPMAIN reads the command line).
const Switches& currentSwitches();
// The marker of the switch block ("@qzSwitch@").
std::string_view switchMarker();
// Applies a brace group (upper-cased by the caller) to the switches, position by position.
void applySwitchGroup(Switches& s, std::string_view group);

// The start-up. `mainName` names a registered main function, `helpBlock` becomes `PBHELP`,
// `helpPassword` guards the help-edit switch "*" (empty: none). Returns only when the switch help
// screen was shown; otherwise it ends the program through `PQUIT` after the main function returns
// (and returns if the exit hook does).
void XPMAIN(std::string_view mainName, std::function<void()> helpBlock,
            std::string_view helpPassword = {});

// ---- status line -----------------------------------------------------------------------------

// Alignment of a free status text: negative left, 0 centred, positive right.
// PSTAT() returns the current status line; PSTAT(text) draws a key bar; PSTAT(text, align) a free
// text. Each returns the line as it was before.
plat::con::Image PSTAT();
plat::con::Image PSTAT(std::string_view text);
plat::con::Image PSTAT(std::string_view text, int alignment);
void PRESTSTAT(const plat::con::Image& image);

// ---- ends of the program -----------------------------------------------------------------------

// Normal end: restores the screen saved at start, shows the cursor, then PABORT.
void PQUIT();
// Immediate end: unless the exit switch is "3", closes every window and sets the exit display
// mode; saves the calculator state; ends the program with `code` (through hooks().exitProgram).
void PABORT(int code = 0);

// ---- small screen services ---------------------------------------------------------------------

// Writes `text` at the absolute position on the desktop in the colour text `colour` and returns
// to the current window with its cursor unchanged.
void PSCREENSAY(int row, int col, std::string_view text, std::string_view colour);
// The F1 handler: evaluates PBHELP; while help is running it only sounds two 200 Hz clicks.
void HELP();
bool helpRunning();
// The refusal sound: two short 200 Hz clicks.
void refusalSound();
// The first n bytes of a screen string unchanged, then every second byte after them.
std::string NSCRSYMBONLY(std::string_view screen, int n = 16);

// ---- ArrayFile ---------------------------------------------------------------------------------

// Reads an ArrayFile (DOS name); a file that cannot be opened is an empty list. Always an array.
plat::Value PLOADARRAY(std::string_view fileName);
// Writes `list` (an array) as an ArrayFile; false when the file cannot be created or a top-level
// line was written short.
bool PSAVEARRAY(const plat::Value& list, std::string_view fileName);
// The same on host paths (used by tools and tests).
plat::Value loadArrayHost(const std::string& hostPath);
bool saveArrayHost(const plat::Value& list, const std::string& hostPath);

// ---- palette file ------------------------------------------------------------------------------

// True when `list` is a valid palette table: at least five palettes, each with at least as many
// entries as the built-in one, each entry at least four colour texts.
bool validPaletteList(const plat::Value& list);
// Loads PCEXEPATH + "vitra.pal" when it exists: replaces PACOLOR when valid, else keeps the
// built-in palettes and shows the alert. Returns true when PACOLOR was replaced.
bool loadPaletteFile();

// ---- switch block write-back -------------------------------------------------------------------

// Positions `f` at the first byte of `marker` and returns true, or returns false. The file is read
// in chunks of 2048 bytes, each overlapping the previous one by the marker's length + 1.
bool PFSEEKMARK(std::FILE* f, std::string_view marker);
// Writes `text` right after `marker` in the file (DOS name); "" on success, else the error text.
std::string FWRITEBYMA(std::string_view fileName, std::string_view marker, std::string_view text);
// The same for a file given by its host path; `shownName` is used in the error texts.
std::string writeByMarkerHost(const std::string& hostPath, std::string_view shownName,
                              std::string_view marker, std::string_view text);

}  // namespace fw
