// framework/calc.hpp: the pop-up desk calculator available from every screen.
//
// The calculator opens over any screen by hot key: Alt+F2 and F11 open it, Alt+F3 and F12 open it
// in capture mode, taking the active input field's value as its starting number and offering to
// export its result back into that field (F10). It keeps a tape of the last ten lines, a memory, a
// display mode (roubles: whole numbers; kopecks: two decimals; scientific: up to 15 decimals
// without trailing zeros) and its window position, for the run and between runs in the state file
// "vitra.set" of the program directory (`PCEXEPATH`), always exactly 600 bytes.
//
// Promises:
//   - `INITCALC` loads the state file and installs the four hot keys in the keyboard's key table,
//     so they work inside every key wait; `UNLOADCALC` saves the state and removes them.
//   - A state file counts only when it is 600 bytes and its fields read back to the stored total;
//     anything else gives the default state (kopecks mode, empty tape, memory 0). The file is
//     written under a temporary name and renamed, so another workstation never reads half of it.
//   - A hot key pressed while the calculator runs does nothing; the calculator never nests.
//   - Results are formatted from the value rounded to 15 significant digits (the precision a
//     double holds), so binary noise never shows as digits ("0.7" never reads "0.6999...").
//   - `CALC` answers 402 (the form's "redisplay" code) only after a value reached the field.
//
// The input field is the active plain field of the form being read (`GETACTIVE`, form.hpp),
// which also covers the one-cell form of a browse cell edit; a registered source
// (`setCalcFieldSource`) replaces it. With no active field, capture mode works as the plain
// calculator and F10 only closes it. `INITCALC` also fills the browse tables' calculator hooks
// (browse.hpp `browseHooks`): the capture keys reach a waiting table, which puts them back as
// key 511 into its cell editor, whose key handler opens the calculator over the cell.
//
// Not thread-safe: the program has one thread.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/value.hpp"

namespace fw {

// ---- state -----------------------------------------------------------------------------------

// One line of the tape: its text and, for number lines, its value (none for the rule lines).
struct CalcTapeLine {
  std::string text;
  std::optional<double> value;
  friend bool operator==(const CalcTapeLine&, const CalcTapeLine&) = default;
};

// Decimals modes.
inline constexpr int CALC_ROUBLES = 0;
inline constexpr int CALC_KOPECKS = 2;
inline constexpr int CALC_SCIENTIFIC = 15;

// The calculator's state, kept for the run and saved in "vitra.set".
struct CalcState {
  std::array<CalcTapeLine, 10> tape;   // slot 9 is the newest; empty slots are at the front
  std::string entry;                   // the number being typed (a leading "-" is its sign)
  std::string displayText;             // what the display shows
  double displayValue = 0;             // its value (the entry's value)
  int tapeCount = 0;                   // 0..10 filled tape lines
  std::optional<double> accumulator;   // the running result; none after clearing
  double memory = 0;
  int pending = 0;                     // key code of the pending operation ('+' ... '='), 0 none
  int decimals = CALC_KOPECKS;         // CALC_ROUBLES, CALC_KOPECKS or CALC_SCIENTIFIC
  bool resultShown = false;            // the display shows a result: a digit starts a new number
  bool tapeShown = false;              // the window includes the tape
  bool entryFull = false;              // the display text reached 29 characters
  std::optional<int> windowRow;        // top-left corner of the window; none: centred
  std::optional<int> windowCol;
  friend bool operator==(const CalcState&, const CalcState&) = default;
};

// Size of the state file.
inline constexpr int kCalcFileSize = 600;

// The 600 bytes of the state file for `s`, blank-padded. Each field is a length byte and that
// many bytes (255: empty, no bytes); numbers are little-endian IEEE doubles, flags "1" or "0".
std::string encodeCalcState(const CalcState& s);
// The state of a file's bytes; nullopt unless they are 600 bytes whose fields read back to the
// stored total and hold values the calculator can use.
std::optional<CalcState> decodeCalcState(std::string_view bytes);

// The calculator's state of this run.
const CalcState& calcState();
// Replaces it (tests; the display text is recomputed).
void setCalcState(const CalcState& s);

// ---- the input field of capture mode ---------------------------------------------------------

// The active input field as the calculator sees it.
struct CalcField {
  char type = 'N';                          // 'N' number, 'C' text, anything else
  plat::Value value;                        // its value now (the edit buffer's value)
  int length = 0;                           // a text field's length
  // Writes the exported value into the field; false (or a plat::Error) when it cannot.
  std::function<bool(const plat::Value&)> assign;
};
// Describes the active input field, or gives nullopt when none is active.
using CalcFieldSource = std::function<std::optional<CalcField>()>;
// Registers the source (empty: the active field of the form being read); returns the previous one.
CalcFieldSource setCalcFieldSource(CalcFieldSource source);

// ---- the calculator --------------------------------------------------------------------------

// Loads the state file and installs the hot keys Alt+F2, F11 (open) and Alt+F3, F12 (capture).
void INITCALC();
// Runs the calculator, in capture mode when `capture`; → 402 after a value was exported into the
// active field, else 0. Returns 0 at once when the calculator is already running.
int CALC(bool capture = false);
// Saves the state (a 2000 Hz tone when the file cannot be written) and removes the hot keys.
void UNLOADCALC();
// True for the capture keys (Alt+F3, F12).
bool ISKEYCALCA(int key);
// The capture block: opens the calculator in capture mode unless it runs; → CALC's answer.
std::function<int()> GETCALCAMB();
// Installs (true) or removes (false) the capture keys in the keyboard's key table; does nothing
// before INITCALC or after UNLOADCALC.
void SETCALCAMB(bool on);
// True while the calculator runs.
bool calcRunning();

// Puts INITCALC and UNLOADCALC into the start-up and end hooks (hooks().initCalculator and
// hooks().saveCalculator, state.hpp); the program's entry calls it before XPMAIN.
void installCalculatorHooks();

}  // namespace fw
