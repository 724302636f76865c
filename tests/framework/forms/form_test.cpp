// Tests of forms: placement, hot letters, movement, buttons and result codes, the special
// readers, the undo copy and nesting.
#include <span>
#include <vector>

#include "platform/expr/expr.hpp"

#include "platform/expr/varstore.hpp"
#include "tests/framework/forms/fixture.hpp"

namespace fw::testing {
namespace {

namespace con = plat::con;

// Runs whole forms on the headless desktop and checks what a user would get: values, screen cells,
// colours and tones. A typical test binds elements to local values, builds the form with XPNEWGET,
// queues keys with script and then lets XPRUNGET consume them, so the script has to be fed before
// the run starts. Callbacks set with onF12 look at the state in the middle of a run, at the point
// where F12 stands in the script. The fixture resets the read settings around a test, while tests
// that fill the variable store or set a format block clear these themselves.
class Form : public FormDesk {};

// The tilde marks the next character as the hot letter and is removed from the stored label, so it
// does not count towards the label's length.
const std::string kName = std::string("~Имя"_cp);
const std::string kBirth = std::string("~Дата рождения"_cp);

TEST_F(Form, AutoColumnAfterTheLongestLabel) {
  plat::Value name(std::string("Иван      "_cp)), birth(plat::Date::fromYmd(2000, 1, 1));
  auto form = XPNEWGET({field(1, kName, name), field(2, kBirth, birth)});
  // The shared column is label column + longest label + one blank: "Дата рождения" has 13
  // characters, so 1 + 13 + 1 = 15, and the shorter label gets the same column.
  EXPECT_EQ(form->elements[0].col, 15);
  EXPECT_EQ(form->elements[1].col, 15);
  EXPECT_EQ(form->elements[1].row, 2);
  EXPECT_EQ(form->elements[0].label, std::string("Имя"_cp));
  // Hot letter positions count from 1 in the label without its tilde; here the first letter is the
  // hot one.
  EXPECT_EQ(form->elements[1].hotPos, 1);
  // With true as the second argument the form is only drawn, so no script is needed.
  XPRUNGET(form, true);
  EXPECT_EQ(at(1, 1, 3), std::string("Имя"_cp));
  EXPECT_EQ(attrAt(1, 1), pal(19));  // hot letter
  EXPECT_EQ(attrAt(1, 2), pal(2));
  EXPECT_EQ(at(1, 15, 10), std::string("Иван      "_cp));
  EXPECT_EQ(attrAt(1, 15), pal(17));
  EXPECT_EQ(at(2, 15, 10), "01.01.2000");
}

TEST_F(Form, RelativeAndGivenPositions) {
  plat::Value a(std::string("a")), b(std::string("b")), c(std::string("c"));
  FormElement e1 = field(1, "~Left", a);
  e1.fieldCol = 3;
  // Without the relative flag the 3 would be a column of its own instead of a distance from the
  // end of the label.
  e1.fieldColRelative = true;  // label column + label length + 3
  FormElement e2 = field(3, "Next", b);
  e2.fieldRow = 1;
  // The row offset counts from the label row: 3 + 1 = 4. The column is not given, so it is still
  // worked out automatically.
  e2.fieldRowRelative = true;
  FormElement e3 = field(6, "", c);
  e3.labelCol = 7;
  auto form = XPNEWGET({e1, e2, e3});
  EXPECT_EQ(form->elements[0].col, 1 + 4 + 3);
  EXPECT_EQ(form->elements[1].row, 4);
  EXPECT_EQ(form->elements[1].col, 6);  // auto: after "Next" only (the first has its column)
  EXPECT_EQ(form->elements[2].col, 7);  // no label: at the label column
}

TEST_F(Form, AltHotLetterJumps) {
  plat::Value name(std::string("Иван      "_cp)), birth{plat::Date{}};
  // The cursor starts on the name, so the date can only be filled if the jump works; a failed jump
  // would put the digits into the name, which is checked to be unchanged.
  auto form = XPNEWGET({field(1, kName, name), field(2, kBirth, birth)});
  // Alt+L is the key of "Д"; then the date is typed, F10 leaves.
  script("Alt+L \"01022003\" F10");
  EXPECT_TRUE(XPRUNGET(form));
  EXPECT_EQ(birth.date(), plat::Date::fromYmd(2003, 2, 1));
  EXPECT_EQ(name.text(), std::string("Иван      "_cp));
  // hotKeys is indexed from 0 in element order and holds the Alt code less K_ALT_BASE, so a
  // Cyrillic hot letter is stored as the Latin letter on the same key.
  EXPECT_EQ(form->hotKeys[1], char(con::K_ALT_L - con::K_ALT_BASE));
}

// Alt codes that are no element's hot letter do not jump: Alt+D is 256 + the code of a blank,
// the hot-key character of an element without a hot letter.
TEST_F(Form, AltWithoutHotLetterDoesNotJump) {
  plat::Value a(std::string("aa")), b(std::string("bb"));
  // The form starts on element 2 because element 1 is the one without a hot letter: a wrong match
  // would move there and turn "aa" into "xa".
  auto form = XPNEWGET({field(1, "Plain", a), field(2, "~Second", b)}, 2);
  script("Alt+D \"x\" F10");
  XPRUNGET(form);
  EXPECT_EQ(a.text(), "aa");
  EXPECT_EQ(b.text(), "xb");
}

TEST_F(Form, MovementWrapsAround) {
  // The letter typed after the movement overwrites the first character of the field reached, so
  // the changed value shows where the cursor landed. start counts elements from 1.
  struct Case {
    std::string name;
    int start;
    std::string keys;
    std::vector<std::string> values;
  };
  const std::vector<Case> cases = {
      {"Up on the first goes to the last", 1, "Up \"X\" F10", {"aa", "bb", "Xc"}},
      {"Down on the last goes to the first", 3, "Down \"Y\" F10", {"Ya", "bb", "cc"}},
      {"Enter on the last goes to the first", 3, "Enter \"Z\" F10", {"Za", "bb", "cc"}},
      {"PgDn goes to the last", 1, "PgDn \"Q\" F10", {"aa", "bb", "Qc"}},
      {"Ctrl+Home goes to the first", 3, "Ctrl+Home \"W\" F10", {"Wa", "bb", "cc"}},
      {"Shift+Tab goes back", 2, "Shift+Tab \"S\" F10", {"Sa", "bb", "cc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::Value a(std::string("aa")), b(std::string("bb")), d(std::string("cc"));
    auto form = XPNEWGET({field(1, "A", a), field(2, "B", b), field(3, "C", d)}, c.start);
    script(c.keys);
    XPRUNGET(form);
    EXPECT_EQ(a.text(), c.values[0]);
    EXPECT_EQ(b.text(), c.values[1]);
    EXPECT_EQ(d.text(), c.values[2]);
    // An empty script shows that F10 itself ended the run and that the form did not leave earlier
    // with keys still queued.
    EXPECT_TRUE(con.scriptEmpty());
  }
}

// Elements whose WHEN is false and labels without data are skipped in the direction of travel.
TEST_F(Form, SkipsDisabledAndLabels) {
  plat::Value a(std::string("aa")), b(std::string("bb")), c(std::string("cc"));
  FormElement off = field(2, "B", b);
  off.when = Condition(false);
  FormElement label;
  label.labelRow = 3;
  label.labelCol = 1;
  label.label = "Only a label";
  auto form = XPNEWGET({field(1, "A", a), off, label, field(4, "C", c)});
  // Down passes elements 2 and 3 and reaches 4, giving "1c"; Up passes them again in the other
  // direction and reaches 1, giving "2a".
  script("Down \"1\" Up \"2\" F10");
  XPRUNGET(form);
  EXPECT_EQ(a.text(), "2a");
  EXPECT_EQ(b.text(), "bb");
  EXPECT_EQ(c.text(), "1c");
  // A disabled element is still drawn with its value; only its colour differs and the cursor
  // cannot enter it.
  EXPECT_EQ(at(2, form->elements[1].col, 2), "bb");
  EXPECT_EQ(attrAt(2, form->elements[1].col), pal(10));  // disabled colour
}

TEST_F(Form, NothingEnterableLeavesAtOnce) {
  plat::Value a(std::string("aa"));
  FormElement off = field(1, "A", a);
  off.when = Condition(false);
  auto form = XPNEWGET({off});
  // No script is fed here, so the false result has to come from finding no element to enter.
  EXPECT_FALSE(XPRUNGET(form));  // no key is read
}

// With the field changed, the first Esc undoes the field, the second presses the Esc button.
TEST_F(Form, EscUndoesFieldThenPressesEscButton) {
  plat::Value a(std::string("aaaa"));
  int pressed = 0;
  // Key 27 makes this the Esc button. Its action returns 0, which keeps the form open, so the
  // third F12 is still reached and F10 is needed to leave.
  auto form = XPNEWGET({field(1, "A", a),
                        button(3, 1, "~Cancel", [&] { ++pressed; return plat::Value(0); }, 27)});
  // escButton is an element number counted from 1, so the button after the single field is 2.
  EXPECT_EQ(form->escButton, 2);
  std::vector<std::string> seen;
  onF12([&] { seen.push_back(GETACTIVE()->buffer() + "/" + std::to_string(pressed)); });
  script("\"zz\" F12 Esc F12 Esc F12 F10");
  XPRUNGET(form);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "zzaa/0");
  EXPECT_EQ(seen[1], "aaaa/0");  // the field's edit undone, no press
  // Only the part after the slash is compared, since the rule under test is the press count and
  // not which buffer is active after the press.
  EXPECT_EQ(seen[2].substr(seen[2].size() - 2), "/1");
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(a.text(), "aaaa");
}

TEST_F(Form, ButtonResultsLeave) {
  struct Case {
    std::string name;
    // The number returned by the button's action decides how the form ends. Down has already
    // written "xaaa" to the variable, so 400 has to bring back the value from the undo copy, not
    // merely drop an unfinished edit.
    int result;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"401 leaves keeping the values", 401, "xaaa"},
      {"400 leaves with the values restored", 400, "aaaa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::Value a(std::string("aaaa")), b(std::string("bb"));
    const int result = c.result;
    auto form = XPNEWGET({field(1, "A", a), field(2, "B", b),
                          button(4, 1, "~Ok", [result] { return plat::Value(result); },
                                 con::K_F2)});
    // The first field is typed and left (its value written), then F2 presses the button.
    script("\"x\" Down F2");
    XPRUNGET(form);
    EXPECT_EQ(a.text(), c.expected);
    // The script has no F10, so the result code alone has to end the form.
    EXPECT_TRUE(con.scriptEmpty());
  }
}

TEST_F(Form, EnterPressesButton) {
  plat::Value a(std::string("aa"));
  int pressed = 0;
  auto form = XPNEWGET({field(1, "A", a),
                        button(3, 1, "~Save", [&] { ++pressed; return plat::Value(401); })});
  // Down writes "qa" and moves onto the button, where Enter presses it instead of moving on; the
  // 401 then leaves without F10.
  script("\"q\" Down Enter");
  XPRUNGET(form);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(a.text(), "qa");
}

TEST_F(Form, ButtonWithoutActionSoundsTones) {
  plat::Value a(std::string("aa"));
  FormElement b = button(3, 1, "~None", {});
  // Replaces the Action that button() built around an empty function with a default one, which is
  // the state for "no action".
  b.cargo.action = Action();
  auto form = XPNEWGET({field(1, "A", a), b});
  script("Down Enter F10");
  con.clearTones();
  XPRUNGET(form);
  std::vector<int> hz;
  for (const auto& t : con.tones()) hz.push_back(t.hz);
  // The whole list is compared, so moving onto the button with Down and leaving with F10 must add
  // no tone of their own.
  EXPECT_EQ(hz, (std::vector<int>{400, 800, 400}));
}

TEST_F(Form, ButtonDrawing) {
  plat::Value a(std::string("aa"));
  auto form = XPNEWGET({field(1, "A", a), button(3, 2, "~Go", [] { return plat::Value(); }, 27)});
  XPRUNGET(form, true);
  // The caption is padded with a blank on both sides, making 4 cells from column 2; the lower half
  // block after it is the right edge of the shadow.
  EXPECT_EQ(at(3, 2, 5), " Go \xDC");
  EXPECT_EQ(attrAt(3, 2), pal(21));  // the Esc button
  EXPECT_EQ(attrAt(3, 3), pal(22));  // its hot letter
  // The shadow below is as wide as the padded caption, 4 cells, and shifted one column right, so
  // it starts at column 3.
  EXPECT_EQ(at(4, 3, 4), "\xDF\xDF\xDF\xDF");
  EXPECT_EQ(attrAt(4, 3), pal(23));
}

TEST_F(Form, ResultCodesFromKeyHandler) {
  // In the second case "xa" is already written when 500 restores "aa", so the later "y" gives
  // "ya". In the third, 403 takes "xa" as the new undo copy; the bare 400 in the script is fed as
  // a key code and restores to that copy, not to "aa".
  struct Case {
    std::string name;
    int code;
    std::string keys;
    std::string expected;
  };
  // F3 asks the handler, whose block answers the code.
  const std::vector<Case> cases = {
      {"401 saves the current field and leaves", 401, "\"x\" F3", "xa"},
      {"500 undoes everything and stays", 500, "\"x\" Down F3 Up \"y\" F10", "ya"},
      {"403 sets a new undo point", 403, "\"x\" Down F3 Down 400", "xa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::Value a(std::string("aa")), b(std::string("bb"));
    const int code = c.code;
    // An empty block tells the form that the handler does not claim the key, which then gets its
    // normal treatment. A returned block is run, and its value is taken as a result code.
    KeyHandler handler = [code](int key, GetField&) -> KeyBlock {
      if (key != con::K_F3) return {};
      return [code](std::string_view, int, std::string_view) { return plat::Value(code); };
    };
    auto form = XPNEWGET({field(1, "A", a), field(2, "B", b)}, 1, handler);
    script(c.keys);
    XPRUNGET(form);
    EXPECT_EQ(a.text(), c.expected);
    EXPECT_TRUE(con.scriptEmpty());
  }
}

TEST_F(Form, NumericFieldTypedAndEntered) {
  plat::Value n(0), next(std::string("zz"));
  auto form = XPNEWGET({field(1, "N", n, "99"), field(2, "T", next)});
  // Confirmation is on: typing past the end does not leave the field.
  script("\"1\" \"2\" \"3\" Enter F10");
  XPRUNGET(form);
  ASSERT_TRUE(n.isNumber());
  // The third digit is dropped: the picture "99" holds two, so the value stays 12, and "zz" shows
  // that the 3 did not spill into the next field.
  EXPECT_EQ(n.number(), 12);
  EXPECT_EQ(next.text(), "zz");
  EXPECT_EQ(at(1, form->elements[0].col, 2), "12");
}

TEST_F(Form, WithoutConfirmTypingFullMovesOn) {
  // These settings are global to the forms; TearDown puts the defaults back, so they do not reach
  // the next test.
  readSettings().confirm = false;
  readSettings().bell = true;
  plat::Value n(0), next(std::string("zz"));
  auto form = XPNEWGET({field(1, "N", n, "99"), field(2, "T", next)});
  con.clearTones();
  // "12" fills the two positions and the form moves on by itself, so the 5 overwrites the first
  // character of "zz" and gives "5z". The first tone, 200 Hz, belongs to the filled field.
  script("\"125\" F10");
  XPRUNGET(form);
  EXPECT_EQ(n.number(), 12);
  EXPECT_EQ(next.text(), "5z");
  ASSERT_GE(con.tones().size(), 2u);
  EXPECT_EQ(con.tones()[0].hz, 200);
}

TEST_F(Form, InvalidDateKeepsTheField) {
  plat::Value d{plat::Date{}}, t(std::string("tt"));
  auto form = XPNEWGET({field(1, "D", d), field(2, "T", t)});
  // 31.02.2024 does not exist, so Enter stays in the field with the typed text kept and the cursor
  // back at the day. Typing "28" replaces just those two digits, and 28.02.2024 is accepted.
  script("\"31022024\" Enter \"28\" Enter \"x\" F10");
  XPRUNGET(form);
  EXPECT_EQ(d.date(), plat::Date::fromYmd(2024, 2, 28));
  EXPECT_EQ(t.text(), "xt");
}

TEST_F(Form, ValidFailureKeepsTheFieldWithClicks) {
  plat::Value n(0), t(std::string("tt"));
  FormElement e = field(1, "N", n, "99");
  // The condition reads the value through the field, so it must already see what was typed: 3 is
  // not above 5 and fails, 37 passes.
  e.valid = Condition([](GetField& f) { return f.varGet().number() > 5; });
  auto form = XPNEWGET({e, field(2, "T", t)});
  con.clearTones();
  // 3 is refused and the cursor stays after it: "7" makes 37.
  script("\"3\" Enter \"7\" Enter \"x\" F10");
  XPRUNGET(form);
  EXPECT_EQ(n.number(), 37);
  EXPECT_EQ(t.text(), "xt");
  std::vector<int> hz;
  for (const auto& tone : con.tones()) hz.push_back(tone.hz);
  EXPECT_EQ(hz, (std::vector<int>{200, 200}));
}

TEST_F(Form, RangeCheck) {
  plat::Value n(0);
  GetField f(0, 0, GetSet::of(n), "99");
  // A value outside the range passes while the field is unchanged, so an old out-of-range value
  // does not trap the user: 50 is accepted against 1 to 12.
  EXPECT_TRUE(RANGECHECK(f, plat::Value(50), plat::Value(1), plat::Value(12)));  // unchanged
  // The field is used without a form, so it needs the focus by hand before a character can be
  // typed. That edit marks it as changed, and from then on the range applies.
  f.setFocus();
  f.typeChar('5');
  EXPECT_TRUE(RANGECHECK(f, plat::Value(5), plat::Value(1), plat::Value(12)));
  // The value checked is the argument, not the field's buffer: the buffer holds the typed 5, yet
  // 13 is refused.
  EXPECT_FALSE(RANGECHECK(f, plat::Value(13), plat::Value(1), plat::Value(12)));
}

// Drop-downs: Space never stops on a disabled value; Esc after a change goes back.
TEST_F(Form, DropDownSkipsDisabledValues) {
  plat::Value v(1);
  std::vector<double> written;
  FormElement e;
  e.labelRow = 1;
  e.labelCol = 1;
  e.label = "~Kind";
  e.kind = ElementKind::DropDown;
  e.immediate = true;
  e.data.get = [&] { return v; };
  // A hand-made setter records the writes. As the element is immediate, a change is written when
  // it happens, and leaving with F10 must not add a fourth write.
  e.data.set = [&](const plat::Value& x) {
    v = x;
    written.push_back(x.number());
  };
  e.cargo.list.width = 6;
  e.cargo.list.values = {plat::Value(1), plat::Value(2), plat::Value(3)};
  e.cargo.list.texts = {"one", "two", "three"};
  // Runs parallel to values and texts. With 2 disabled, Space goes 1 to 3, wraps to 1, then goes
  // to 3 again.
  e.cargo.list.enabled = {true, false, true};
  auto form = XPNEWGET({e});
  std::vector<std::string> shown;
  onF12([&] { shown.push_back(at(1, form->elements[0].col, 7)); });
  script("Space F12 Space F12 Space F12 F10");
  XPRUNGET(form);
  EXPECT_EQ(written, (std::vector<double>{3, 1, 3}));
  // The text is padded to the list width of 6 and followed by the drop-down mark, which is why 7
  // cells are read.
  EXPECT_EQ(shown, (std::vector<std::string>{"three \x10", "one   \x10", "three \x10"}));
  EXPECT_EQ(v.number(), 3);
}

TEST_F(Form, DropDownEscAndMenu) {
  plat::Value v(std::string("A"));
  FormElement e;
  e.labelRow = 1;
  e.labelCol = 1;
  e.label = "Letter";
  e.kind = ElementKind::DropDown;
  e.data = GetSet::of(v);
  // The values are stored and the texts shown, matched by position. The enabled list is left
  // empty, and the third item can still be chosen.
  e.cargo.list = {5, {plat::Value("A"), plat::Value("B"), plat::Value("C")}, {"~Alpha", "~Beta", "~Gamma"}, {}};
  {
    auto form = XPNEWGET({e});
    script("Space Esc F10");  // the change undone by Esc, then leave
    XPRUNGET(form);
    EXPECT_EQ(v.text(), "A");
  }
  {
    // A second form over the same variable, which is "A" again after the undone change, so the
    // menu starts on the first item and two Downs reach "C".
    auto form = XPNEWGET({e});
    script("\"x\" Down Down Enter F10");  // a letter opens the menu; the third item is chosen
    XPRUNGET(form);
    EXPECT_EQ(v.text(), "C");
  }
}

TEST_F(Form, SwitchToggles) {
  plat::Value on(false);
  FormElement e;
  e.labelRow = 2;
  e.labelCol = 1;
  e.label = "~Print";
  e.kind = ElementKind::Switch;
  e.data = GetSet::of(on);
  auto form = XPNEWGET({e});
  // A switch puts its box at the label column and moves the label: three cells for the box and one
  // blank, so 1 + 4 = 5.
  EXPECT_EQ(form->elements[0].col, 1);
  EXPECT_EQ(form->elements[0].labelCol, 5);
  con.clearTones();
  script("Space F10");
  XPRUNGET(form);
  EXPECT_TRUE(on.logical());
  EXPECT_EQ(at(2, 1, 3), "[\xFB]");
  EXPECT_EQ(at(2, 5, 5), "Print");
  std::vector<int> hz;
  for (const auto& t : con.tones()) hz.push_back(t.hz);
  EXPECT_EQ(hz, (std::vector<int>{50, 400, 200}));
}

TEST_F(Form, RadioGroupChoosesEnabledChoices) {
  plat::Value chosen(2);  // disabled: gives way to the first enabled choice
  FormElement e;
  e.labelRow = 1;
  e.labelCol = 1;
  e.label = "Mode";
  e.kind = ElementKind::Radio;
  e.data = GetSet::of(chosen);
  // A choice gives its row, column, text and condition, and the variable holds the choice's number
  // counted from 1.
  e.cargo.choices = {{2, 3, "first", Condition(true)},
                     {3, 3, "second", Condition(false)},
                     {4, 3, "third", Condition(true)}};
  auto form = XPNEWGET({e});
  // Drawing alone already shows the replacement: choice 2 is disabled, so the mark appears on
  // choice 1.
  XPRUNGET(form, true);
  EXPECT_EQ(at(2, 3, 3), "(*)");
  EXPECT_EQ(at(3, 3, 3), "( )");
  EXPECT_EQ(attrAt(3, 3), pal(9));
  // From choice 1, Down lands on 3 and Space selects it; the movement alone does not choose.
  script("Down Space F10");  // Down skips the disabled choice
  XPRUNGET(form);
  EXPECT_EQ(chosen.number(), 3);
}

TEST_F(Form, UserDrawnElement) {
  plat::Value v(1);
  FormElement e;
  e.labelRow = 1;
  e.labelCol = 1;
  e.label = "Count";
  e.kind = ElementKind::UserDrawn;
  e.data = GetSet::of(v);
  // The callback writes only the value, "n=3"; the form adds the mark in the fourth cell after it.
  e.cargo.display = [](int row, int col, const plat::Value& x, GetField&) {
    con::console().windows().write(row, col, "n=" + std::to_string(int(x.number())));
  };
  // Enter calls this with the current value and stores what it returns, so two Enters take 1 to 3.
  e.cargo.change = [](const plat::Value& x, GetField&) { return plat::Value(x.number() + 1); };
  auto form = XPNEWGET({e});
  script("Enter Enter F10");
  XPRUNGET(form);
  EXPECT_EQ(v.number(), 3);
  EXPECT_EQ(at(1, form->elements[0].col, 4), "n=3\x10");
}

TEST_F(Form, TextAreaEditsInPlace) {
  plat::Value text(std::string("hello world"));
  FormElement e;
  e.labelRow = 1;
  e.labelCol = 1;
  e.label = "Note";
  e.kind = ElementKind::TextArea;
  e.data = GetSet::of(text);
  e.cargo.editWidth = 8;
  e.cargo.editHeight = 2;
  // The text has a fixed length of 11, exactly that of "hello world". In overwrite mode "J"
  // replaces the "h", so the length and the rest stay as they are.
  e.cargo.editLength = 11;
  auto form = XPNEWGET({e});
  script("\"J\" F10");
  EXPECT_TRUE(XPRUNGET(form));
  EXPECT_EQ(text.text(), "Jello world");
}

TEST_F(Form, FormsNestAndRestoreTheCurrentForm) {
  plat::Value a(std::string("aa")), inner(std::string("ii"));
  std::shared_ptr<FormRecord> outer;
  bool innerCurrent = false;
  auto innerForm = XPNEWGET({field(5, "I", inner)});
  // The action captures outer by reference because the form does not exist until XPNEWGET returns;
  // by the time the button is pressed the pointer is set.
  outer = XPNEWGET({field(1, "A", a), button(3, 1, "~Open", [&] {
                      XPRUNGET(innerForm);
                      innerCurrent = AGETELEM == outer;
                      // Returning 0 keeps the outer form open, so the first F10 ends the inner
                      // form and the second the outer one.
                      return plat::Value(0);
                    }, con::K_F2)});
  script("F2 \"j\" F10 \"k\" F10");
  XPRUNGET(outer);
  EXPECT_TRUE(innerCurrent);  // the outer form is current again inside the action
  EXPECT_EQ(inner.text(), "ji");
  // With the outermost run finished there is no form to restore, so both current pointers are
  // empty again.
  EXPECT_EQ(AGETELEM, nullptr);
  EXPECT_EQ(AGETLIST, nullptr);
}

TEST_F(Form, VariableByName) {
  // The variable store is shared by the whole program, so it is emptied before and after the test
  // to keep names from leaking between tests.
  plat::expr::vars().clear();
  plat::expr::vars().declarePublic("CNAME", plat::Value(std::string("abc")));
  FormElement e;
  e.labelRow = 1;
  e.labelCol = 1;
  e.label = "Name";
  // Names are looked up without regard to case: "cName" finds the variable declared as "CNAME".
  e.varName = "cName";
  auto form = XPNEWGET({e});
  script("\"x\" F10");
  XPRUNGET(form);
  EXPECT_EQ(plat::expr::vars().getByName("CNAME").text(), "xbc");
  plat::expr::vars().clear();
}

TEST_F(Form, BatchModeReadsNoKey) {
  setBatchMode(true);
  plat::Value a(std::string("aa"));
  auto form = XPNEWGET({field(1, "A", a)});
  // No script is fed, so this run would have nothing to read if it waited for a key.
  XPRUNGET(form);  // Esc at once; no key wait
  EXPECT_EQ(a.text(), "aa");
}


// An immediate element writes at every change, so another element's WHEN follows at once.
TEST_F(Form, ImmediateElementDrivesWhen) {
  plat::Value kind(std::string(" ")), detail(std::string("dd"));
  FormElement k = field(1, "Kind", kind);
  k.immediate = true;
  FormElement d = field(2, "Detail", detail);
  // Captures the variable by reference, so the condition depends on the immediate write and not on
  // the text in the first field's buffer.
  d.when = Condition([&kind](GetField&) { return kind.text() == "y"; });
  auto form = XPNEWGET({k, d});
  std::vector<uint8_t> colours;
  onF12([&] { colours.push_back(attrAt(2, form->elements[1].col)); });
  // While "n" is typed the detail is disabled; "y" enables it before the kind field is left.
  script("\"n\" F12 Left \"y\" F12 Down \"z\" F10");
  XPRUNGET(form);
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours[0], pal(10));
  EXPECT_EQ(colours[1], pal(17));
  EXPECT_EQ(detail.text(), "zd");
}

// The key handler's block runs with the variable's name; a block that changes the current
// field's data is shown at once; 402 redisplays.
TEST_F(Form, KeyHandlerBlockSeesTheVariable) {
  plat::expr::vars().clear();
  plat::expr::vars().declarePublic("NSUM", plat::Value(5));
  std::string seenName;
  KeyHandler handler = [&](int key, GetField&) -> KeyBlock {
    if (key != con::K_F4) return {};
    return [&](std::string_view, int, std::string_view var) {
      // The block gets the name as written in the element, "nSum", not the store's "NSUM".
      seenName = std::string(var);
      plat::expr::vars().setByName("NSUM", plat::Value(42));
      return plat::Value(402);
    };
  };
  FormElement e;
  e.labelRow = 1;
  e.labelCol = 1;
  e.label = "Sum";
  e.varName = "nSum";
  e.picture = "999";
  auto form = XPNEWGET({e}, 1, handler);
  std::string shown;
  onF12([&] { shown = at(1, form->elements[0].col, 3); });
  script("F4 F12 F10");
  XPRUNGET(form);
  EXPECT_EQ(seenName, "nSum");
  EXPECT_EQ(shown, " 42");
  // Leaving with F10 must not write the old 5 back over the value set by the block.
  EXPECT_EQ(plat::expr::vars().getByName("NSUM").number(), 42);
  plat::expr::vars().clear();
}

TEST_F(Form, NamedReader) {
  int edits = 0;
  // The form calls a reader in two ways: with edit false it only draws, with edit true it handles
  // input and returns the new value. The name is matched without regard to case, as the element
  // asks for "STARS".
  registerFormReader("Stars", [&](int row, int col, const plat::Value& v, const std::string&,
                                  Cargo&, bool edit, GetField& f) {
    if (!edit) {
      con::console().windows().write(row, col, std::string(size_t(v.number()), '*'));
      return v;
    }
    ++edits;
    const int key = con::console().keyboard().inkey(0);
    if (key == '+') return plat::Value(v.number() + 1);
    // Keys the reader does not use go to the form, which decides whether they end the element.
    // Without this F10 would have no effect and the reader would be called again and again.
    PGAPPLYKEY(f, key);
    return v;
  });
  plat::Value n(1);
  FormElement e;
  e.labelRow = 1;
  e.labelCol = 1;
  e.label = "Stars";
  e.kind = ElementKind::Named;
  e.readerName = "STARS";
  e.data = GetSet::of(n);
  auto form = XPNEWGET({e});
  script("\"++\" F10");
  EXPECT_TRUE(XPRUNGET(form));
  EXPECT_EQ(n.number(), 3);
  // An edit call takes one key: two for the pluses, which raise 1 to 3, and one for F10.
  EXPECT_EQ(edits, 3);
  EXPECT_EQ(at(1, form->elements[0].col, 4), "*** ");
}

TEST_F(Form, FormatBlockAndKill) {
  plat::Value a(std::string("aa")), b(std::string("bb"));
  int formats = 0;
  // The format block is global state, so it is removed again after the run. It is expected to run
  // once for the form, not once per field.
  __SETFORMAT([&] { ++formats; });
  KeyHandler handler = [](int key, GetField&) -> KeyBlock {
    if (key != con::K_F5) return {};
    return [](std::string_view, int, std::string_view) {
      // Ends the form from inside the block; the script has no F10, and the block's own empty
      // result is no leave code.
      __KILLREAD();
      return plat::Value();
    };
  };
  auto form = XPNEWGET({field(1, "A", a), field(2, "B", b)}, 1, handler);
  script("\"x\" F5");
  XPRUNGET(form);
  __SETFORMAT({});
  EXPECT_EQ(formats, 1);
  EXPECT_EQ(a.text(), "xa");  // the block's key assigned the field before it ran
  EXPECT_TRUE(con.scriptEmpty());
}

// A batch run never waits; an Esc button that keeps the form open does not hang it.
TEST_F(Form, BatchModeEndsEvenWithAnEscButtonThatStays) {
  setBatchMode(true);
  plat::Value a(std::string("aa"));
  int pressed = 0;
  // Returning 0 would normally keep the form open after the press, which is the case where a
  // repeated Esc could loop for ever.
  auto form = XPNEWGET({field(1, "A", a),
                        button(3, 1, "~Stay", [&] { ++pressed; return plat::Value(0); }, 27)});
  XPRUNGET(form);
  // The number of presses before the form gives up is left open; only that the button was tried is
  // required.
  EXPECT_GE(pressed, 1);
  EXPECT_EQ(a.text(), "aa");
}


// A hot letter on a label without data jumps to it, and the form goes on to the element below
// (a label row over an unlabelled drop-down or field).
TEST_F(Form, HotLetterOnALabelGoesToTheNextElement) {
  plat::Value a(std::string("aa")), b(std::string("bb"));
  FormElement label;
  label.labelRow = 2;
  label.labelCol = 1;
  label.label = std::string("~Мед.помощь, оказанная"_cp);
  FormElement below = field(3, "", b);
  below.labelCol = 1;
  auto form = XPNEWGET({field(1, "A", a), label, below});
  // Element 2 has no data and cannot be entered, so the jump ends on element 3; the "x" there
  // gives "xb" and leaves the starting field alone.
  script("Alt+V \"x\" F10");  // "М" is on the key of the Latin V
  XPRUNGET(form);
  EXPECT_EQ(a.text(), "aa");
  EXPECT_EQ(b.text(), "xb");
}

// With the scoreboard on, a value out of range is reported in a message box.
TEST_F(Form, RangeMessageWithScoreboard) {
  readSettings().scoreboard = true;
  plat::Value n(0);
  GetField f(0, 0, GetSet::of(n), "99");
  f.setFocus();
  f.typeChar('5');
  std::string screen;
  onF12([&] { screen = con.screenText(); });
  // The message box waits for a key inside RANGECHECK, so the keys are queued first: F12 captures
  // the screen while the box is open and Esc closes it.
  script("F12 Esc");
  EXPECT_FALSE(RANGECHECK(f, plat::Value(13), plat::Value(1), plat::Value(12)));
  EXPECT_NE(screen.find("Ошибка"_utf8), std::string::npos);
  EXPECT_NE(screen.find("Диапазон: 1 - 12"_utf8), std::string::npos);
}

TEST_F(Form, BadDateMessageWithScoreboard) {
  readSettings().scoreboard = true;
  plat::Value d{plat::Date{}};
  auto form = XPNEWGET({field(1, "D", d)});
  std::string screen;
  onF12([&] { screen = con.screenText(); });
  // Enter on 32.01.2024 opens the message, F12 captures it and the Esc belongs to the box, not to
  // the field. The typed text therefore survives, and "01" over the day makes 01.01.2024.
  script("\"32012024\" Enter F12 Esc \"01\" F10");
  XPRUNGET(form);
  EXPECT_NE(screen.find("Невеpная Дата"_utf8), std::string::npos);
  EXPECT_EQ(d.date(), plat::Date::fromYmd(2024, 1, 1));
}


// After "undo all and stay" (500) inside a special reader, later changes still reach the data.
TEST_F(Form, ChangesAfterUndoInsideAReaderAreKept) {
  plat::Value on(false), t(std::string("tt"));
  FormElement sw;
  sw.labelRow = 1;
  sw.labelCol = 1;
  sw.label = "Flag";
  sw.kind = ElementKind::Switch;
  sw.data = GetSet::of(on);
  KeyHandler handler = [](int key, GetField&) -> KeyBlock {
    if (key != con::K_F3) return {};
    return [](std::string_view, int, std::string_view) { return plat::Value(500); };
  };
  auto form = XPNEWGET({sw, field(2, "T", t)}, 1, handler);
  // Space sets the flag, F3 puts it back to false while staying in the switch, and the second
  // Space sets it again. Enter leaves the element, so the final true must come from that second
  // change.
  script("Space F3 Space Enter F10");
  XPRUNGET(form);
  EXPECT_TRUE(on.logical());
}

// 400 inside a special reader leaves with the entry values, the reader's own value not written.
TEST_F(Form, UndoAllInsideAReaderLeavesTheEntryValue) {
  plat::Value on(false);
  FormElement sw;
  sw.labelRow = 1;
  sw.labelCol = 1;
  sw.label = "Flag";
  sw.kind = ElementKind::Switch;
  sw.data = GetSet::of(on);
  // Being immediate, the switch has already written true when F3 arrives, so 400 must restore the
  // variable and the reader must not write its own value afterwards.
  sw.immediate = true;
  KeyHandler handler = [](int key, GetField&) -> KeyBlock {
    if (key != con::K_F3) return {};
    return [](std::string_view, int, std::string_view) { return plat::Value(400); };
  };
  auto form = XPNEWGET({sw}, 1, handler);
  script("Space F3");
  XPRUNGET(form);
  EXPECT_FALSE(on.logical());
  EXPECT_FALSE(UPDATED());
}

// A redisplay (402) inside a text area keeps editing.
TEST_F(Form, TextAreaGoesOnAfterRedisplay) {
  plat::Value text(std::string("abcdef"));
  FormElement e;
  e.labelRow = 1;
  e.labelCol = 1;
  e.label = "Note";
  e.kind = ElementKind::TextArea;
  e.data = GetSet::of(text);
  e.cargo.editWidth = 8;
  KeyHandler handler = [](int key, GetField&) -> KeyBlock {
    if (key != con::K_F3) return {};
    return [](std::string_view, int, std::string_view) { return plat::Value(402); };
  };
  auto form = XPNEWGET({e}, 1, handler);
  // "Y" lands on the second character, so the redisplay keeps both the edited text and the cursor
  // position; a restart of the editor would have overwritten the "X".
  script("\"X\" F3 \"Y\" F10");
  XPRUNGET(form);
  EXPECT_EQ(text.text(), "XYcdef");
}


// Which keys are the form's business (asked without acting), as the special readers ask.
TEST_F(Form, KeyModelTestOnly) {
  plat::Value a(std::string("aa")), b(std::string("bb"));
  int asked = 0;
  KeyHandler handler = [&](int key, GetField&) -> KeyBlock {
    ++asked;
    if (key != con::K_F3) return {};
    return [](std::string_view, int, std::string_view) { return plat::Value(); };
  };
  auto form = XPNEWGET({field(1, "A", a), field(2, kBirth, b),
                        button(4, 1, "~Go", [] { return plat::Value(); }, con::K_F2)},
                       1, handler);
  // PGAPPLYKEY looks at the current form, which XPRUNGET would normally set. As no form is run
  // here, both pointers are set by hand and cleared at the end so that later tests do not see
  // them.
  AGETELEM = form;
  AGETLIST = form->fields;
  GetField& f = *form->fields->fields[0];
  struct Case {
    int key;
    bool business;
  };
  // Result codes count as keys here. F3 is the form's business because the handler returns a block
  // for it, while F4 gets an empty one. Alt+L matches the hot letter of the second label and F2
  // the button's key; editing keys such as Home, Left and Ins stay with the field.
  const std::vector<Case> cases = {
      {con::K_UP, true},       {con::K_DOWN, true},      {con::K_ENTER, true},
      {con::K_ESC, true},      {con::K_PGDN, true},      {con::K_F10, true},
      {401, true},             {402, true},              {400, true},
      {500, true},             {403, true},              {con::K_ALT_L, true},
      {con::K_ALT_D, false},   {con::K_F2, true},        {con::K_F3, true},
      {'a', false},            {con::K_HOME, false},     {con::K_LEFT, false},
      {con::K_INS, false},     {con::K_BS, false},       {con::K_F4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(PGAPPLYKEY(f, c.key, true), c.business);
    EXPECT_EQ(f.exitState, GetExit::None);  // nothing acted
  }
  EXPECT_EQ(a.text(), "aa");
  AGETELEM.reset();
  AGETLIST.reset();
}

TEST_F(Form, InsertKeyTogglesWithClick) {
  plat::Value a(std::string("abc"));
  auto form = XPNEWGET({field(1, "A", a)});
  con.clearTones();
  script("Ins \"X\" F10");
  XPRUNGET(form);
  // Insert mode pushes the last character off the fixed length of 3: "abc" becomes "Xab", where
  // overwriting would give "Xbc".
  EXPECT_EQ(a.text(), "Xab");
  EXPECT_TRUE(READINSERT());
  std::vector<int> hz;
  for (const auto& t : con.tones()) hz.push_back(t.hz);
  EXPECT_EQ(hz, (std::vector<int>{50, 400, 200}));
}


// WHEN and button actions given as names of registered functions.
TEST_F(Form, NamedConditionsAndActions) {
  int whenCalls = 0;
  // The two numbers are the least and greatest count of arguments. A named WHEN receives the
  // element's number, counted from 1, so a single function can serve several elements.
  plat::expr::registerFunction("FORMTEST_OFF", 1, 1, [&](std::span<const plat::Value> args) {
    ++whenCalls;
    return plat::Value(args[0].number() != 2);  // element 2 is never active
  });
  plat::expr::registerFunction("FORMTEST_SAVE", 0, 0,
                               [](std::span<const plat::Value>) { return plat::Value(401); });
  plat::Value a(std::string("aa")), b(std::string("bb"));
  FormElement e2 = field(2, "B", b);
  e2.when = Condition::named("FormTest_Off");
  FormElement save = button(4, 1, "~Save", {}, con::K_F2);
  save.cargo.action = Action::named("formtest_save");
  auto form = XPNEWGET({field(1, "A", a), e2, save});
  // F2 is pressed while "x" is still being edited in the first field, so that edit has to be saved
  // on the way out for "xa" to arrive.
  script("Down Up \"x\" F2");  // Down skips B to the button; Up skips B back to A
  XPRUNGET(form);
  EXPECT_EQ(a.text(), "xa");
  EXPECT_EQ(b.text(), "bb");
  // How often the form evaluates a WHEN is not fixed; the test requires only that the named
  // function was really called.
  EXPECT_GT(whenCalls, 0);
}

}  // namespace
}  // namespace fw::testing
