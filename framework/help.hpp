// framework/help.hpp: context help: the help context stack, the help file and the help window.
//
// Every screen and menu pushes its help context id (a number or a text) on entry and pops it on
// leaving (`HLPPUSH`, `HLPPOP`, or the `HelpContext` guard; menus do it through menuHelpHooks).
// F1 opens the help window (`HLPWINDOW`, evaluated through `PBHELP`), which shows the one help
// text of the program at the topic whose mark equals the current context.
//
// The help file "vitra.hlp" lies in the program directory `PCEXEPATH`. On disk every byte is
// inverted (255 minus its value); decoded it reads
//   "VitraHelp" + the topic count right-aligned in 10 + CR LF,
//   one index line per topic: mark (or "Ё" for none), row, offset, title, separated by blanks,
//   then the help text, lines separated by CR LF,
// where a topic marker "Ё" + mark is blanked out in the stored text and its position kept as the
// topic's offset (1-based, 0 when not placed) and its line as the topic's row (1 = first line). A
// missing file reads as one topic "Невыбpанный" and an empty text.
//
// In help-edit mode (`HLPISEDIT`, switched on by the start-up switch "*") the window edits the
// text: markers are put back into the text on opening and collected again on closing, the topic
// index can be edited, and the help can be exported to and imported from a plain text file in the
// program directory ("vitra.txt", backup "vitra.bak"; same layout, not inverted, offsets "0").
//
// Closing the window in help-edit mode writes the help file, through a temporary name and a
// rename so another workstation never reads half of it, and only when its bytes differ from what
// was read on opening (or the file is missing). Viewing never writes it, and a file that is not a
// help file (foreign or damaged, `isHelpContent`) is never written over: the window says it cannot
// read the file, naming it, and shows no topics. The context stack, the index position and the row history
// live for the whole run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"

namespace fw {

// ---- help context stack ------------------------------------------------------------------------

void HLPPUSH(const plat::Value& id);
void HLPPOP();                 // removes the last id; nothing when empty
plat::Value HLPGET();          // the last id, nil when empty
bool HLPISEDIT();              // the help-edit mode flag
bool HLPISEDIT(bool flag);     // sets it; → the flag now set
// The current id as text: a number as its digits, a text trimmed, "" otherwise.
std::string HLPGETMARK();
// Depth of the context stack (tests, guards).
size_t helpContextDepth();

// Pushes a context for a scope and pops it at the end.
class HelpContext {
 public:
  explicit HelpContext(const plat::Value& id) { HLPPUSH(id); }
  ~HelpContext() { HLPPOP(); }
  HelpContext(const HelpContext&) = delete;
  HelpContext& operator=(const HelpContext&) = delete;
};

// ---- help text and its index ---------------------------------------------------------------------

struct HelpTopic {
  std::string title;  // shown in the topic index
  std::string mark;   // the context it answers; empty for none
  int row = 1;        // text line at which the topic starts (1 = first line)
  int offset = 0;     // 1-based position of its marker in the text; 0 when not placed
  friend bool operator==(const HelpTopic&, const HelpTopic&) = default;
};

struct HelpDoc {
  std::vector<HelpTopic> topics;
  std::string text;  // lines separated by CR LF
  friend bool operator==(const HelpDoc&, const HelpDoc&) = default;
};

// The file signature, the marker character "Ё" and the file names.
std::string_view helpSignature();
char helpMarkerChar();
std::string helpFilePath();  // PCEXEPATH + "vitra.hlp" (DOS form)

// Every byte replaced by 255 minus its value.
std::string invertBytes(std::string_view bytes);
// Decoded content → index and text (see above).
HelpDoc parseHelp(std::string_view content);
// Index and text → decoded content; `plain` writes every offset as "0" (export and backup).
std::string formatHelp(const HelpDoc& doc, bool plain = false);

// 1-based position of the marker "Ё" + mark in the text, 0 when absent. A marker is followed by a
// blank, a line end or the end of the text: "Ё1" is never taken from "Ё10".
int findMarker(std::string_view text, std::string_view mark);
// Line (1 = first) of a 1-based position in the text.
int lineOfPosition(std::string_view text, int position);
// Edit-mode opening: writes "Ё" + mark into the text at every placed topic's offset.
void placeMarkers(HelpDoc& doc);
// Edit-mode closing: for every topic with a mark, finds its marker, blanks it out (up to the next
// blank or line end) and stores its row and offset; a topic whose marker is gone gets row 1 and
// offset 0.
void collectMarkers(HelpDoc& doc);

// True when decoded content is a help file: the signature, a topic count, that many index lines
// of a mark, a row and an offset (digits) and a title, every offset inside the text.
bool isHelpContent(std::string_view content);
// Reads the help file (missing or foreign: one topic "Невыбpанный"); `raw`, when given, receives
// the bytes read (empty when there is no file); `readable` whether an existing file is a help file.
HelpDoc readHelpFile(std::string* raw = nullptr, bool* existed = nullptr, bool* readable = nullptr);
// Writes the help file unless its bytes equal `previous` and the file exists. → false when the
// write failed.
bool writeHelpFile(const HelpDoc& doc, std::string_view previous = {});

// ---- row history and index position --------------------------------------------------------------

// Rows the help window showed, initially {1}; the last is where the window opens without a topic.
const std::vector<int>& helpHistory();
// The last row of the history; an empty history sounds two clicks and answers 1.
int helpHistoryRow();
// The topic index position (1-based) the index opens at.
int helpIndexPosition();
// Back to the start of a run: empty context stack, history {1}, index position 1, view mode.
void resetHelp();

// ---- the help window ---------------------------------------------------------------------------

// The help window (the F1 block): a 22 x 72 window "Помощь" in palette 5 over the help text at
// the current context's topic. View mode: F2 or Ins the topic index, F9 the previous row, Esc or
// F10 close. Edit mode adds F3 export, F4 import, F5 the marker character. Closing writes the
// help file (see above). In batch mode nothing opens.
void HLPWINDOW();

// Shows "Ошибка|Файла не найден..." and the name with two clicks when the file (DOS name) is
// missing; → whether it exists.
bool HLPFILETEST(std::string_view fileName);

// Wires the help area into the start-up and the menus: the help-edit switch and the menus' help
// context. Done once when the help area is linked in; calling it again does no harm.
void installHelp();

}  // namespace fw
