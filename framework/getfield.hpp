// framework/getfield.hpp: the input field (GET) and the reader settings.
//
// A GetField edits one value in place at a row and column of the current window: a text, a
// number, a date or a logical, through a picture. The field keeps an editing buffer while it has
// the focus; its value lives outside, behind a get/set block (`GetSet`), and reaches it only by
// `assign`. The form reader (form.hpp `READMODAL`) drives fields by keys; callers that build a
// single field (the hidden password entry) use the same reader without a form.
//
// Pictures: an optional function part "@" + letters, then a blank and a template.
//   functions  "!" upper-case every typed letter; "K" the first typed character clears the
//              field (numeric fields always clear on the first typed digit at their start).
//   template   "9" a digit (and the sign in a number), "#" a digit, blank or sign, "A" a letter,
//              "N" a letter or a digit, "X" any character, "!" any character upper-cased,
//              "L" T/F (Y/N, Д/Н), "Y" Y/N; in a number "." is the decimal point; any other
//              character is shown as is and skipped by the cursor.
//   Without a template a text is edited in its own length, a number in its width and decimals
//   (10 digits when they are not known), a date as "dd.mm.yyyy", a logical as one letter.
//
// Promises:
//   - The buffer never grows or shrinks: typing in insert mode pushes the last character of the
//     editable run off its end, deletions pull blanks in.
//   - A field typed full sets `typeOut`; further typing changes nothing until the cursor moves.
//   - A hidden field shows blanks in place of its buffer and its value: it never echoes what was
//     typed.
//   - `unTransform` never goes through the C locale; a "-" anywhere before the digits of a number
//     makes it negative, so "-" and "-0" survive as a sign until digits follow.
//
// The reader settings (`readSettings`) hold what the start-up of the program sets: confirmation
// on (a field is left only by a key, never by typing past its end), the scoreboard off, the bell
// off, insert mode off, no exit at the ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"

namespace fw {

// Access to the value a field edits.
struct GetSet {
  std::function<plat::Value()> get;
  std::function<void(const plat::Value&)> set;

  explicit operator bool() const { return bool(get); }
  // A block over a variable of the caller, which must outlive the block.
  static GetSet of(plat::Value& variable);
  // A block over a memory variable by name (the program-wide variable store).
  static GetSet var(std::string name);
  // A block that holds nothing and ignores assignments (a button's data).
  static GetSet none();
};

// Why a field was left (the reader's exit state).
enum class GetExit { None = 0, Up, Down, Top, Bottom, Enter, Write, Escape, When, Jump };

// Settings of the reader, program-wide.
struct ReadSettings {
  bool confirm = true;     // a field typed full waits for a key to leave it
  bool scoreboard = false; // messages of the reader (bad date, range) are shown
  bool bell = false;       // two clicks when a field is typed full
  bool insert = false;     // insert mode (Ins toggles it)
  bool exitAtEnds = false; // the standard reader leaves above the first / below the last field
  bool escape = true;      // Esc leaves a read
};
ReadSettings& readSettings();
// The settings at the start of a run, as the framework's start-up asks (XPMAIN step 4, through
// `hooks().initReader`): insert mode on.
void startReader();

class GetField;
// WHEN and VALID: a condition over the field.
using GetCheck = std::function<bool(GetField&)>;
// A special reader (edit mode) and a special display, both over the field.
using GetReaderFn = std::function<void(GetField&)>;

class GetField {
 public:
  GetField() = default;
  GetField(int row, int col, GetSet data, std::string picture = {});

  // ---- description --------------------------------------------------------------------------
  int row = 0;
  int col = 0;
  std::string name;        // the variable's name, when it was given by name
  GetSet block;            // the data
  std::string picture;
  GetCheck preBlock;       // WHEN; empty: always
  GetCheck postBlock;      // VALID; empty: always
  uint8_t colorNormal = 0x07;  // unselected
  uint8_t colorFocus = 0x70;   // while edited
  bool hidden = false;     // shows blanks instead of its text (password entry)
  int element = 0;         // number of the form element it belongs to (1-based; 0 none)
  GetReaderFn reader;      // special reader (edit mode); empty: the standard reader
  GetReaderFn displayFn;   // special display; empty: the buffer or the value
  GetExit exitState = GetExit::None;

  // ---- value -----------------------------------------------------------------------------------
  plat::Value varGet() const;
  void varPut(const plat::Value& v);
  // Type letter of the value: "C", "N", "D", "L" (taken when the field gets the focus).
  char type() const { return type_; }

  // ---- focus and buffer ------------------------------------------------------------------------
  void setFocus();
  void killFocus();
  bool hasFocus() const { return focus_; }
  const std::string& buffer() const { return buffer_; }
  int pos() const { return pos_; }  // 0-based in the buffer
  bool changed() const { return changed_; }
  void setChanged(bool c) { changed_ = c; }
  bool typeOut() const { return typeOut_; }
  // The value on focus (what Esc and `undo` go back to).
  const plat::Value& original() const { return original_; }
  // Buffer back to the value on focus.
  void undo();
  // Buffer again from the data (keeps the focus).
  void reset();
  // Writes the buffer's value into the data.
  void assign();
  // The buffer's value.
  plat::Value unTransform() const;
  // True when the buffer holds a date that does not exist (a blank date is fine).
  bool badDate() const;
  // Draws the field: the buffer while focused, else the value through the picture.
  void display();

  // ---- editing ---------------------------------------------------------------------------------
  void insert(unsigned char ch);
  void overStrike(unsigned char ch);
  // Types a character in the current insert mode.
  void typeChar(unsigned char ch);
  void home();
  void end();
  void left();
  void right();
  void wordLeft();
  void wordRight();
  void backSpace();
  void del();
  void delEnd();        // Ctrl+Y: blanks from the cursor to the end
  void delWordRight();  // Ctrl+T: the word at the cursor and the blanks after it
  void delWordLeft();   // Ctrl+Backspace: back to the start of the word before the cursor
  void toDecPos();      // "." or "," in a number: to the first decimal

  // The text of a value through this field's picture (what `display` shows without focus).
  std::string transform(const plat::Value& v) const;

 private:
  void build(const plat::Value& v);
  bool editable(int i) const;
  int firstEditable() const;
  int lastEditable() const;
  int runEnd(int i) const;  // last editable position of the run that holds i
  bool accepts(int i, unsigned char& ch) const;
  void placeCursor();
  void clearIfFirst();
  void typeAt(unsigned char ch, bool shift);

  char type_ = 'C';
  std::string funcs_;     // picture functions (upper-cased)
  std::string template_;  // the template in use
  int decPos_ = -1;       // position of the decimal point in a number, -1 none
  int decimals_ = 0;
  std::string buffer_;
  int pos_ = 0;
  bool focus_ = false;
  bool changed_ = false;
  bool typeOut_ = false;
  bool clear_ = false;
  plat::Value original_;
};

}  // namespace fw
