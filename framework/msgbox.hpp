// framework/msgbox.hpp: message boxes, wait notes and push buttons; hot letters of either layout.
//
// Every question, note and wait message of the program goes through `PMSG` (a centred box with push
// buttons; it returns the number of the pressed button, never 0) or `PSOOB` (the same box without
// buttons, left open and current while work goes on; the caller closes it with `XPWCLOSE`).
// `PMENUBUT` draws and runs a set of push buttons in the current window; forms and other dialogs
// use it too.
//
// Texts: a message is split at "|" or ";" into parts (a run of separators counts as one, leading
// ones are skipped, at most 24 parts are used); the first part is the title (a blank one: no
// title), the others are lines, in which "~" switches between the normal and the highlight colour.
// A button caption carries "~" before its hot letter ("~Да|~Нет").
//
// Hot letters work in either keyboard layout: a letter answers, case-insensitively, to itself and
// to the letter on the same physical key of the other layout (`PCKEYRUS` / `PCKEYLAT`); Alt plus
// that key (256 + `PCKEYALTLOW` of its position) only moves the focus to it.
//
// Batch runs (`batchMode()`, or a console without a terminal) never wait for a key: the message
// becomes console lines and the question gives its batch answer (the Esc button unless the caller
// names another).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The program-wide batch flag (LAUTO): set by the batch entry, read by every wait.
bool batchMode();
void setBatchMode(bool on);
// True when no key can be waited for: batch mode or a console that is not interactive.
bool noKeyWaits();

// The hot key of one caption: its hot letter upper-cased, the letter on the same key of the other
// layout, and the Alt code of that key; 0 where there is none.
struct HotKey {
  unsigned char letter = 0;
  unsigned char other = 0;
  int alt = 0;
};
HotKey hotKeyOf(std::string_view caption);
std::vector<HotKey> hotKeysOf(const std::vector<std::string>& captions);
// Index of the caption whose hot key `key` is, −1 when none; `alt` tells whether it was Alt plus
// the key (which only moves the focus).
int findHotKey(const std::vector<HotKey>& table, int key, bool* alt = nullptr);

// A caption without its "~" markers, and the position (0-based, in that text) of its hot letter,
// −1 when it has none.
std::string stripTilde(std::string_view caption);
int hotIndex(std::string_view caption);

// One push button at (row, column) of the current window.
struct Button {
  int row = 0;
  int column = 0;
  std::string caption;
};

// The buttons being run: hot-key table, the focused button and the Esc button (1-based), buttons.
struct ButtonSet {
  std::vector<HotKey> hotKeys;
  int current = 1;
  int esc = 1;
  std::vector<Button> buttons;
};

// Builds the set; a start or Esc number outside 1..count gives 1 and the last button.
ButtonSet makeButtonSet(std::vector<Button> buttons, int start = 0, int esc = 0);

// Draws the buttons in the current window (palette entries 20-24) and runs them; → the number of
// the pressed button. In batch mode nothing is drawn and the Esc button is the answer.
int PMENUBUT(const std::vector<Button>& buttons, int start = 1, int esc = 0);

// The message box: `buttons` as a caption list ("" for the single " ~Ok "), the focused button at
// start (default 1) and the Esc button (default the last; a number above the count too); the box
// uses `palette`. `batchAnswer` (1-based, 0 = the Esc button) is the answer of a batch run.
int PMSG(std::string_view text, std::string_view buttons = {}, int start = 0, int esc = 0,
         int palette = 3, int batchAnswer = 0);
// The same box without buttons, left open and current; → its window number (−1 when refused).
int PSOOB(std::string_view text, int palette = 3);

}  // namespace fw
