// Tests of the text editor: fixed length, insert and overwrite, deletions, Esc and the drawing.
#include "framework/editor.hpp"
#include "tests/framework/forms/fixture.hpp"

namespace fw::testing {
namespace {

namespace con = plat::con;

class Editor : public FormDesk {};

TEST_F(Editor, Keys) {
  struct Case {
    std::string name;
    std::string text;
    bool insert;
    std::string keys;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"overwrite at the cursor", "abcdef", false, "\"XY\" Enter", "XYcdef"},
      {"insert pushes characters off the end", "abcdef", true, "\"XY\" Enter", "XYabcd"},
      {"Del pulls a blank in at the end", "abcdef", false, "Del Enter", "bcdef "},
      {"Del at the last position leaves a blank", "abcdef", false, "End Del Enter", "abcde "},
      {"Backspace deletes before the cursor", "abcdef", false, "Right Right BS Enter", "acdef "},
      {"Ctrl+Backspace back to the last stop character", "ab,cd ef", false,
       "End Ctrl+Backspace F10", "ab,cd f "},
      // With nothing to delete, Ctrl+Backspace leaves the text alone: its key code (127) is
      // never typed into the text.
      {"Ctrl+Backspace at the start changes nothing", "abcdef", false, "Ctrl+Backspace F10",
       "abcdef"},
      {"Ctrl+Backspace right after a stop character changes nothing", "ab cd", true,
       "Right Right Right Ctrl+Backspace F10", "ab cd"},
      {"Esc after a change puts the text back", "abcdef", false, "\"zz\" Esc \"q\" Enter",
       "qbcdef"},
      {"Esc without a change leaves", "abcdef", false, "Esc", "abcdef"},
      // "abcdefghij" in 4 columns: "abc-" / "defg" / ...; Down to "d", Left back to "c".
      {"Left wraps to the end of the previous line", "abcdefghij", false,
       "Down Left \"Z\" Enter", "abZdefghij"},
      {"Up keeps the column within the line", "abcdefghij", false,
       "Down Right Right Up \"Z\" Enter", "abZdefghij"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    readSettings().insert = c.insert;
    std::string text = c.text;
    script(c.keys);
    const std::string out = PEDITOR(1, 1, 5, 3, text, -1, true);
    EXPECT_EQ(out, c.result);
    EXPECT_EQ(text, c.result);
    EXPECT_TRUE(con.scriptEmpty());
  }
}

TEST_F(Editor, DrawsWrappedLines) {
  std::string text = std::string("Наименование"_cp);
  PEDITOR(1, 2, 9, 0, text, 14, false);  // viewing: wrapped to 8, padded to 14
  EXPECT_EQ(text.size(), 14u);
  EXPECT_EQ(at(1, 2, 9), std::string("Наимено-"_cp) + " ");
  EXPECT_EQ(attrAt(1, 2), pal(17));
  EXPECT_EQ(at(2, 2, 7), std::string("вание  "_cp));
  uint8_t editAttr = 0;
  std::string fill;
  onF12([&] {
    editAttr = attrAt(1, 2);
    fill = at(2, 9, 1);
  });
  script("F12 Esc");
  PEDITOR(1, 2, 9, 2, text, 14, true);
  EXPECT_EQ(editAttr, pal(24));
  EXPECT_EQ(fill, "\xB0");  // the area is filled with "░" while editing
}

TEST_F(Editor, OwnWindow) {
  std::string text = "abc";
  int rows = 0;
  onF12([&] { rows = con.windows().rect(con.windows().current()).height(); });
  script("F12 \"x\" F10");
  EXPECT_EQ(PWEDITOR(3, 10, 12, 0, text, 10), "xbc       ");
  EXPECT_EQ(rows, 10 / 11 + 3);
  EXPECT_EQ(PWCURWIN(), win);  // its window is closed again
}

}  // namespace
}  // namespace fw::testing
