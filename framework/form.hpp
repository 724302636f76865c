// framework/form.hpp: forms: labelled input elements run under the framework's key model.
//
// A form is a set of elements inside the current window: plain input fields with pictures
// (getfield.hpp), push buttons, drop-down lists, switches, radio groups, multi-line text areas
// (editor.hpp) and elements drawn by the caller. `XPNEWGET` turns a list of FormElements into a
// FormRecord: it places the fields (auto-placed fields stand one column after the longest label
// end), finds the hot letters and creates one input field per element. `XPRUNGET` draws the form
// and runs it with `READMODAL` in the framework mode, whose key model (`PGAPPLYKEY`) adds hot
// letters (Alt plus the key of the letter, in either keyboard layout), buttons pressed by their
// key, the result codes below and an undo copy of every value.
//
// Result codes share the key-code space and are handled before ordinary keys:
//   400 undo every element and leave; 401 (also F10 and Ctrl+Down) leave keeping the values;
//   402 redisplay every element; 403 the current values become the undo point; 500 undo all and
//   stay.
//
// Promises:
//   - The current form is `AGETELEM` with its fields in `AGETLIST` (state.hpp); `XPRUNGET` saves
//     the previous pair and puts it back when it ends, also by an exception, so forms nest.
//   - A value reaches its data when its element is left (immediate elements at every change).
//   - Movement wraps: Up on the first element goes to the last, Down on the last to the first.
//     Elements whose WHEN is false, and labels without data, are skipped in the direction of the
//     last movement; a form in which nothing can be entered is left at once.
//   - Esc first undoes the current field's edit; only Esc on an unchanged field presses the Esc
//     button (cargo {action, 27}) or leaves the form.
//   - Only elements that have a hot letter answer to Alt keys; other Alt codes (Shift+Tab 271,
//     Ctrl+Up 397, Alt+D, which is 256 + the code of a blank) go on to the movement keys.
//   - A drop-down never stops on a disabled value; a radio group never keeps a disabled choice.
//   - `READMODAL` without a tag is the standard reader: no form, no hot keys, no wrap-around
//     (Enter on the last field leaves; Up on the first stays unless `readSettings().exitAtEnds`).
//
// Placement: a switch or radio group stands at its label (a switch's label moves 4 columns to the
// right); a button's label is its caption and the button stands there unless a field column is
// given; other fields go to their given or relative position, else one column after the longest
// label end among the labelled elements with data and no column of their own.
//
// Not thread-safe: one program thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/getfield.hpp"
#include "framework/state.hpp"
#include "platform/core/value.hpp"

namespace fw {

// The input fields of one form (AGETLIST).
struct GetList {
  std::vector<std::shared_ptr<GetField>> fields;
  int size() const { return int(fields.size()); }
};

// A WHEN or VALID condition: a logical constant, a block over the field, or the name of a
// registered function (called with the element number). Empty: true.
struct Condition {
  std::optional<bool> constant;
  std::function<bool(GetField&)> block;
  std::string function;

  Condition() = default;
  // Only a real bool is a constant (a lambda must not decay to a pointer and then to bool).
  template <class B, std::enable_if_t<std::is_same_v<B, bool>, int> = 0>
  Condition(B b) : constant(b) {}
  Condition(std::function<bool(GetField&)> f) : block(std::move(f)) {}
  static Condition named(std::string name);
  bool empty() const { return !constant && !block && function.empty(); }
  bool eval(GetField& field) const;
};

// An action of a button: a block or the name of a registered function. Its numeric result is
// applied as a key.
struct Action {
  std::function<plat::Value()> block;
  std::string function;

  Action() = default;
  Action(std::function<plat::Value()> f) : block(std::move(f)) {}
  static Action named(std::string name);
  bool empty() const { return !block && function.empty(); }
  plat::Value run() const;
};

// The list of a drop-down: texts (with "~" for the menu's hot letters) for the values, and the
// enabled flags (empty: all enabled).
struct DropList {
  int width = 0;
  std::vector<plat::Value> values;
  std::vector<std::string> texts;
  std::vector<bool> enabled;
};

// One choice of a radio group, at (row, column) of the window.
struct RadioChoice {
  int row = 0;
  int column = 0;
  std::string text;
  Condition enabled;
};

// The cargo of an element; which members count depends on the kind.
struct Cargo {
  // Button: the action and its key (0 none; 27 makes it the form's Esc button).
  Action action;
  int key = 0;
  // Drop-down: the list, or a block that gives it each time it is needed.
  DropList list;
  std::function<DropList()> listBlock;
  // Text area: width, height and length passed on to the editor (0: the editor's defaults).
  int editWidth = 0;
  int editHeight = 0;
  int editLength = 0;
  // User-drawn: the display (row, column, value, field) and the change (value, field) → value.
  std::function<void(int row, int column, const plat::Value& value, GetField& field)> display;
  std::function<plat::Value(const plat::Value& value, GetField& field)> change;
  // Radio group.
  std::vector<RadioChoice> choices;
  // Anything else a named reader wants.
  plat::Value value;
};

enum class ElementKind { Plain = 0, Button = 1, DropDown = 2, TextArea = 3, UserDrawn = 4,
                         Switch = 5, Radio = 6, Named = 7 };

// A named reader: (row, column, value, picture, cargo, edit flag, field) → the value. In display
// mode (edit false) it draws; in edit mode it reads keys until it sets the field's exit state.
using FormReader = std::function<plat::Value(int row, int column, const plat::Value& value,
                                             const std::string& picture, Cargo& cargo, bool edit,
                                             GetField& field)>;
void registerFormReader(std::string_view name, FormReader reader);

// One element of a form (14 slots), as given to `XPNEWGET`, then as the form uses it.
struct FormElement {
  int labelRow = 0;                 // 1
  int labelCol = 0;                 // 2
  std::string label;                // 3: "~" before the hot letter; empty: no label
  std::optional<int> fieldRow;      // 4: empty: the label row
  bool fieldRowRelative = false;    // 5: slot 4 is added to the label row
  std::optional<int> fieldCol;      // 6: empty: computed
  bool fieldColRelative = false;    // 7: label column + label length + slot 6
  GetSet data;                      // 8: the data; empty (and no name): a label only
  std::string varName;              //    8 given as the name of a memory variable
  std::string picture;              // 9
  Condition when;                   // 10
  ElementKind kind = ElementKind::Plain;  // 11
  std::string readerName;           //    11 as the name of a registered reader
  Condition valid;                  // 12
  bool immediate = false;           // 13
  Cargo cargo;                      // 14

  // Set by XPNEWGET.
  int row = 0;                      // final field row (slot 4)
  int col = 0;                      // final field column (slot 6)
  int buttonKey = 0;                // slot 5: the button's key (0 none)
  bool isButton = false;            // slot 7
  unsigned char hotLetter = 0;      // slot 9: the hot letter (0 none)
  int hotPos = 0;                   // slot 12: its 1-based position in the label (0 none)
  plat::Value undo;                 // slot 10 while the form runs
  bool hasData() const { return bool(data); }
};

// The key handler of a form: called with (key, current field) for every key that no key setting
// claims; it answers a block to run for that key, or an empty function. The block is run with
// (procedure name, line, variable name); a non-empty result is applied as a key.
using KeyBlock = std::function<plat::Value(std::string_view proc, int line, std::string_view var)>;
using KeyHandler = std::function<KeyBlock(int key, GetField& field)>;

// A form (8 slots).
struct FormRecord {
  std::shared_ptr<GetList> fields;   // 1: one input field per element
  int current = 1;                   // 2: current element, kept up to date while it runs
  std::string hotKeys;               // 3: per element the Alt code byte of its hot letter, or " "
  plat::Value reserved;              // 4
  KeyHandler keyHandler;             // 5
  int escButton = 0;                 // 6: the Esc button element (0 none)
  int count = 0;                     // 7
  std::vector<FormElement> elements; // 8
};

// ---- building and running --------------------------------------------------------------------

std::shared_ptr<FormRecord> XPNEWGET(std::vector<FormElement> elements, int start = 1,
                                     KeyHandler keyHandler = {});
// Draws the labels (unless skipped) and every element, then runs the form unless it is only to
// be displayed. → the updated flag.
bool XPRUNGET(const std::shared_ptr<FormRecord>& form, bool displayOnly = false,
              bool skipLabels = false);

// The reader loop. Any tag switches on the framework mode over the current form (`XPRUNGET`
// passes "vitra.lib"); without one it is the standard reader. → the updated flag; false at once
// for an empty list.
bool READMODAL(GetList& fields, std::string_view tag = {});
// Convenience for a standalone read of one field with the standard reader.
bool READMODAL(GetField& field);

// The key model of the framework mode. → true when the key was handled; with `testOnly` it only
// answers whether the key is the form's business, without acting.
bool PGAPPLYKEY(GetField& field, int key, bool testOnly = false);

// ---- undo, refresh, buttons, cargo ------------------------------------------------------------

// Every element's current value becomes its undo value.
void XLOAD2UNDO();
// Every element but the buttons back to its undo value; redisplays; clears the updated flag.
void XUNDO(GetField* field = nullptr);
// Recolours every element by its WHEN (entries 17 and 24 when enabled, 10 and 10 when not) and
// redisplays it.
void XREFRESH(GetField* field = nullptr);
// Runs the current button's action; → its result as a number (0 when not numeric). A button
// without an action sounds 400, 800 and 400 Hz.
int XPRESSBUTT();
// The current element's cargo; replaced when a value is given.
Cargo& PGCARGO();
Cargo& PGCARGO(Cargo value);
// When true, the next special reader's result is not written back (after an undo).
void PSETREADER(bool flag);

// ---- reader state ------------------------------------------------------------------------------

bool PGSETUPDATED(bool flag);     // → the previous updated flag
bool READUPDATED();
bool READUPDATED(bool flag);      // sets; → the previous one
bool UPDATED();
bool READKILL();
bool READKILL(bool flag);         // sets; → the previous one
void __KILLREAD();
using FormatBlock = std::function<void()>;
FormatBlock READFORMAT();
FormatBlock READFORMAT(FormatBlock block);  // sets; → the previous one
void __SETFORMAT(FormatBlock block);
bool READEXIT();
bool READEXIT(bool flag);
bool READINSERT();
bool READINSERT(bool flag);
// The field being read (nullptr outside a read); a given field becomes the active one.
GetField* GETACTIVE();
GetField* GETACTIVE(GetField* field);

// True when unchanged or `value` lies within [low, high]; otherwise false and, with the scoreboard
// on, the message "Ошибка|Диапазон: low - high".
bool RANGECHECK(GetField& field, const plat::Value& value, const plat::Value& low,
                const plat::Value& high);

// The element of the current form that a field belongs to (nullptr when none).
FormElement* formElementOf(const GetField& field);

}  // namespace fw
