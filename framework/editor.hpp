// framework/editor.hpp: the fixed-length text editor over wrapped lines.
//
// `PEDITOR` edits a text of fixed length in place as lines wrapped by `PWRAP` (wrap.hpp) to the
// width less one (room for the hyphen). It is the text-area element of forms (form.hpp) and can
// be run on its own; `PWEDITOR` runs it in a framed window of its own.
//
// Promises:
//   - The text keeps its length: typing in insert mode pushes characters off its end, deletions
//     pull blanks in at the end.
//   - After every change the text is re-wrapped and redrawn and the cursor stays on the same
//     character position.
//   - Esc after a change puts the text back as it was on entry (cursor at its start); Esc without
//     a change leaves (in a form: the form's key model decides).
//   - In a form, every key the form's key model handles ends the editing: the text reaches the
//     field's data first, and the editor then takes the field's value in case the key changed it.
//     Up, Down, Home, Ctrl+Up and Ctrl+Down are then the form's keys.
//   - Viewing (edit false) only draws: the area blank in entry 17; editing fills it with "░" in
//     entry 24; hyphenated lines end with "-".
#pragma once

#include <string>

namespace fw {

class GetField;

// Edits (or shows) `text` at (row, column) of the current window, `width` columns by `height`
// rows. A height of 0 is INT(length / (width - 1)) + 1; a length below 0 is the text's length
// (a given length pads or cuts the text). `field` is the form field of a text area. → the text,
// which is also left in `text`.
std::string PEDITOR(int row, int column, int width, int height, std::string& text, int length = -1,
                    bool edit = true, GetField* field = nullptr);

// `PEDITOR` in a framed window at (top, left) of the screen, `width` by `height` (0: INT(length /
// (width - 1)) + 3), placed by the position mode when top or left is below 0.
std::string PWEDITOR(int top, int left, int width, int height, std::string& text, int length = -1,
                     int positionMode = 0);

}  // namespace fw
