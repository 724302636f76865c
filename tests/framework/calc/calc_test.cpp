// tests/framework/calc/calc_test.cpp: the calculator's arithmetic, display modes, tape, memory,
// state file, window, hot keys and export into the active input field.
#include <cstring>

#include "fixture.hpp"
#include "framework/desktop.hpp"
#include "platform/console/keys.hpp"

namespace calctest {
namespace {

namespace con = plat::con;
using namespace plat::text::literals;

// ---- arithmetic and display ------------------------------------------------------------------

struct DisplayCase {
  const char* script;   // keys, ending before the closing Esc
  const char* display;  // the display text afterwards
};

TEST_F(CalcTest, DisplayByModeAndOperation) {
  const DisplayCase cases[] = {
      {"\"1/3=\"", "0.33"},                              // kopecks is the default mode
      {"F7 \"1/3=\"", "0.333333333333333"},              // scientific: 15 decimals
      {"F5 \"1234567\"", "1'234'567"},                   // roubles, typed
      {"F5 \"1234567+\"", "1'234'567"},                  // roubles, a result
      {"F6 \"2*3=\"", "6.00"},                           // kopecks shows two decimals
      {"F7 \"2*3=\"", "6"},                              // scientific drops the point
      {"F7 \"0.7+\"", "0.7"},                            // no binary noise in the digits
      {"F6 \"4.35*100=\"", "435.00"},
      {"F6 \"2/3=\"", "0.66"},                           // decimals are cut, not rounded
      {"\"5/0=\"", "0.00"},                              // division by zero gives 0
      {"\"5++3=\"", "8.00"},                             // "+" twice: only the pending operation
      {"\"5+*3=\"", "15.00"},                            // the second operator replaces the first
      {"\"2+3*4=\"", "20.00"},                           // applied left to right
      {"\"5+=\"", "10.00"},                              // "=" applies the pending one after a result
      {"\"12.5\"", "12.5"},
      {"\"1..5\"", "1.5"},                               // the point only once
      {"\".5\"", "0.5"},
      {"\"123\" Backspace", "12"},
      {"\"5\" PgDn", "-5"},
      {"\"5+\" PgDn \"=\"", "0.00"},                      // a sign change after a result is a new number
      {"\"5+3\" C", "0"},
      {"\"5+3\" End", "0"},
      {"F7 \"1000000/7=\"", "142'857.142857143"},       // 15 significant digits, grouped
      {"F5 \"-\" \"3=\"", "-3"},
      {"Space \"1/4=\"", "0.25"},                         // kopecks -> scientific
      {"Space Space \"1/4=\"", "0"},                      // -> roubles
      {"\"1/3=*3=\"", "1.00"},                           // a result goes on at full precision
      {"F7 \"2/3=*3=\"", "2"},
      {"\"10/3=*3=\"", "10.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    fw::setCalcState(fw::CalcState{});
    run(std::string(c.script) + " Esc");
    EXPECT_EQ(fw::calcState().displayText, c.display);
  }
}

TEST_F(CalcTest, ClearKeepsMemoryAndTapeButEmptiesTheRest) {
  run("\"7\" PgUp \"5+3\" \"с\" Esc"_utf8);  // Cyrillic "с"_utf8 clears as well
  const auto& s = fw::calcState();
  EXPECT_EQ(s.entry, "");
  EXPECT_FALSE(s.accumulator.has_value());
  EXPECT_EQ(s.pending, 0);
  EXPECT_FALSE(s.resultShown);
  EXPECT_EQ(s.memory, 7);
  EXPECT_EQ(s.tapeCount, 1);
}

TEST_F(CalcTest, MemoryKeys) {
  run("\"5\" PgUp C \"3\" PgUp C \"2\" Home Esc");
  EXPECT_EQ(fw::calcState().memory, 6);
  run("C Ins Esc");
  EXPECT_EQ(fw::calcState().displayText, "6");
  EXPECT_EQ(fw::calcState().displayValue, 6);
  // A recalled value after a result is a new number of the calculation.
  run("C \"4+\" Ins \"=\" Esc");
  EXPECT_EQ(fw::calcState().displayText, "10.00");
  run("Del Esc");
  EXPECT_EQ(fw::calcState().memory, 0);
}

TEST_F(CalcTest, RefusedKeysClickTwice) {
  struct Case {
    const char* script;
  } cases[] = {{"Backspace"}, {"\"x\""}, {"F9"} /* the tape is hidden */};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    fw::setCalcState(fw::CalcState{});
    con.clearTones();
    run(std::string(c.script) + " Esc");
    EXPECT_EQ(twoClicks(), 2);
  }
}

TEST_F(CalcTest, FullEntryTakesNoMoreDigits) {
  con.clearTones();
  run("\"" + std::string(40, '9') + "\" Esc");
  const auto& s = fw::calcState();
  EXPECT_TRUE(s.entryFull);
  EXPECT_GE(s.displayText.size(), 29u);
  EXPECT_LE(s.displayText.size(), 31u);
  EXPECT_GT(twoClicks(), 0);
}

TEST_F(CalcTest, OverflowingResultClicksAndKeepsTheAccumulator) {
  fw::CalcState st;
  st.accumulator = 9e29;
  st.entry = "900000000000000000000000000000";
  st.pending = '*';
  setCalcState(st);
  con.clearTones();
  run("\"*\" Esc");  // 9e29 * 9e29 does not fit 31 places
  EXPECT_EQ(*fw::calcState().accumulator, 9e29);
  EXPECT_EQ(twoClicks(), 2);
}

// ---- tape ------------------------------------------------------------------------------------

TEST_F(CalcTest, TapeKeepsTheLastTenLines) {
  run("\"1+2+3+4+5+6+7+8+9+1+2+3+\" Esc");  // twelve operations
  const auto& s = fw::calcState();
  EXPECT_EQ(s.tapeCount, 10);
  EXPECT_EQ(s.tape[0].text, "3+");
  EXPECT_EQ(s.tape[1].text, "4+");
  EXPECT_EQ(s.tape[9].text, "3+");
  EXPECT_EQ(s.tape[9].value, 3.0);
  EXPECT_EQ(*s.accumulator, 51);
}

TEST_F(CalcTest, EqualsWritesOperandResultAndRule) {
  run("\"2*3=\" Esc");
  const auto& s = fw::calcState();
  ASSERT_EQ(s.tapeCount, 4);
  EXPECT_EQ(s.tape[6].text, "2*");
  EXPECT_EQ(s.tape[7].text, "3=");
  EXPECT_EQ(s.tape[8].text, "6.00 ");
  EXPECT_EQ(s.tape[8].value, 6.0);
  std::string rule;
  for (int i = 0; i < 33; ++i) rule += "─"_cp;
  EXPECT_EQ(s.tape[9].text, rule);
  EXPECT_FALSE(s.tape[9].value.has_value());
  EXPECT_TRUE(s.tape[5].text.empty());
}

TEST_F(CalcTest, TapePickPutsTheLineValueIntoTheDisplay) {
  // Tape shown; F9 starts on the newest line with a value (the result 6), Up goes to "3=".
  run("F4 \"2*3=\" C F9 Up Enter Esc");
  EXPECT_EQ(fw::calcState().displayText, "3");
  EXPECT_TRUE(fw::calcState().tapeShown);
}

// ---- window ------------------------------------------------------------------------------------

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    out.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return out;
}

TEST_F(CalcTest, WindowCentredWithDisplayAndKeyBar) {
  ScreenShot grab(con);
  run("\"1/3=\" F8 Esc");
  ASSERT_EQ(grab.shots.size(), 1u);
  auto rows = lines(grab.shots[0]);
  const auto& cells = grab.cells[0];
  // 14 rows by 35 columns, centred on the board: rows 5..18, columns 22..56, framed.
  EXPECT_NE(rows[5].find("Калькулятоp"_utf8), std::string::npos);
  EXPECT_EQ(cells[5].substr(22, 1), "╔"_cp);
  EXPECT_EQ(cells[18].substr(56, 1), "╝"_cp);
  // The display: inner row 1, 31 places right-aligned from column 24.
  EXPECT_EQ(cells[7].substr(24, 31), std::string(27, ' ') + "0.33");
  // Keypad rows below it: " MR " at inner row 3, column 1; the digits 7 8 9 at row 5.
  EXPECT_EQ(cells[9].substr(24, 4), " MR ");
  EXPECT_EQ(cells[11].substr(40, 11), " 7   8   9 ");
  // The key bar without the tape and without an input field.
  EXPECT_NE(rows[24].find("4Max"), std::string::npos);
  EXPECT_EQ(rows[24].find("Лента"_utf8), std::string::npos);
  EXPECT_EQ(rows[24].find("Экспоpт"_utf8), std::string::npos);
  EXPECT_EQ(fw::calcState().windowRow, 5);
  EXPECT_EQ(fw::calcState().windowCol, 22);
  // The status line is given back when the calculator closes.
  EXPECT_EQ(rowChars(24).find("4Max"), std::string::npos);
}

TEST_F(CalcTest, ArrowsMoveTheWindowInsideTheBoard) {
  run("Left Esc");
  EXPECT_EQ(fw::calcState().windowCol, 14);
  run("Up Esc");
  EXPECT_EQ(fw::calcState().windowRow, 1);
  con.clearTones();
  run("Up Esc");  // row 1 -> 0: moves as far as it can
  EXPECT_EQ(fw::calcState().windowRow, 0);
  EXPECT_EQ(twoClicks(), 0);
  run("Up Esc");  // at the top: two clicks
  EXPECT_EQ(fw::calcState().windowRow, 0);
  EXPECT_EQ(twoClicks(), 2);
  run("Right Right Down Esc");
  EXPECT_EQ(fw::calcState().windowCol, 30);
  EXPECT_EQ(fw::calcState().windowRow, 4);
}

TEST_F(CalcTest, TapeWindowShowsTenLinesAndTheRule) {
  ScreenShot grab(con);
  run("F4 \"2*3=\" F8 Esc");
  ASSERT_EQ(grab.shots.size(), 1u);
  auto rows = lines(grab.shots[0]);
  // 24 rows: the window stands at the top of the board; the key bar offers the tape.
  EXPECT_NE(rows[0].find("Калькулятоp"_utf8), std::string::npos);
  EXPECT_NE(rows[24].find("Лента"_utf8), std::string::npos);
  // Tape line i (0..9) stands on screen row i + 1, newest last: "2*", "3=", "6.00 ", the rule.
  EXPECT_NE(rows[7].find("2*"), std::string::npos);
  EXPECT_NE(rows[8].find("3="), std::string::npos);
  EXPECT_NE(rows[9].find("6.00"), std::string::npos);
  EXPECT_NE(rows[10].find("─────"_utf8), std::string::npos);
  EXPECT_NE(rows[11].find("─────"_utf8), std::string::npos);  // the rule above the calculator
  EXPECT_NE(rows[12].find("6.00"), std::string::npos);   // the display below it
  EXPECT_NE(rows[14].find("MR"), std::string::npos);
}

// ---- state file ------------------------------------------------------------------------------

TEST_F(CalcTest, StateFileIs600BytesAndReloadRestoresMemoryAndPosition) {
  run("\"42\" PgUp Right Down F7 \"1/3=\" Esc");
  fw::UNLOADCALC();
  const std::string bytes = readBytes(stateFile());
  ASSERT_EQ(bytes.size(), 600u);
  // First field: the total used length as a little-endian double.
  ASSERT_EQ(uint8_t(bytes[0]), 8);
  double total;
  std::memcpy(&total, bytes.data() + 1, 8);
  EXPECT_GT(total, 9);
  EXPECT_LT(total, 600);
  EXPECT_EQ(bytes.back(), ' ');
  const fw::CalcState before = fw::calcState();

  fw::setCalcState(fw::CalcState{});
  fw::INITCALC();
  EXPECT_EQ(fw::calcState(), before);
  EXPECT_EQ(fw::calcState().memory, 42);
  EXPECT_EQ(fw::calcState().windowRow, 9);
  EXPECT_EQ(fw::calcState().windowCol, 30);
  EXPECT_EQ(fw::calcState().decimals, fw::CALC_SCIENTIFIC);
  // The window opens where it was.
  ScreenShot grab(con);
  run("F8 Esc");
  ASSERT_EQ(grab.cells.size(), 1u);
  EXPECT_EQ(grab.cells[0][9].substr(30, 1), "╔"_cp);
}

TEST_F(CalcTest, StateFileThatDoesNotCheckOutGivesTheDefaults) {
  fw::CalcState st;
  st.memory = 5;
  st.decimals = fw::CALC_ROUBLES;
  const std::string good = fw::encodeCalcState(st);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"599 bytes", good.substr(0, 599)},
      {"601 bytes", good + " "},
      {"wrong total", [&] {
         std::string b = good;
         b[8] = char(b[8] ^ 0x01);  // total's last byte
         return b;
       }()},
      {"field running past the end", std::string(1, char(8)) + std::string(599, char(200))},
      {"all blanks", std::string(600, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(fw::decodeCalcState(c.bytes).has_value());
    writeBytes(stateFile(), c.bytes);
    fw::INITCALC();
    EXPECT_EQ(fw::calcState().memory, 0);
    EXPECT_EQ(fw::calcState().decimals, fw::CALC_KOPECKS);
    EXPECT_EQ(fw::calcState().tapeCount, 0);
  }
  writeBytes(stateFile(), good);
  fw::INITCALC();
  EXPECT_EQ(fw::calcState().memory, 5);
  EXPECT_EQ(fw::calcState().decimals, fw::CALC_ROUBLES);
}

// Empty numbers (length byte 255) are no fault: counts and modes read as 0, the window as
// centred.
TEST_F(CalcTest, StateFileWithEmptyNumbers) {
  fw::CalcState st;
  st.memory = 3;
  st.pending = 0;
  st.tapeCount = 0;
  st.decimals = fw::CALC_ROUBLES;
  std::string b = fw::encodeCalcState(st);
  // Rewrite the fields "tape count", "pending" and "decimals" (all 0) as empty: each 9-byte number
  // becomes one byte 255, and the total shrinks by 24.
  std::string zero(1, char(8));
  zero += std::string(8, '\0');
  const std::string memory = [] {
    std::string m(1, char(8));
    double three = 3;
    m.append(reinterpret_cast<const char*>(&three), 8);
    return m;
  }();
  const size_t at = b.find(memory);  // accumulator (empty) and memory follow the tape count
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(b.substr(at - 10, 9), zero);  // tape count, then the empty accumulator byte
  std::string e = b.substr(0, at - 10) + char(255) + char(255) + memory + char(255) + char(255) +
                  b.substr(at + 9 + 18);
  double total;
  std::memcpy(&total, e.data() + 1, 8);
  total -= 24;
  std::memcpy(e.data() + 1, &total, 8);
  e.resize(600, ' ');
  auto back = fw::decodeCalcState(e);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->memory, 3);
  EXPECT_EQ(back->decimals, fw::CALC_ROUBLES);
  EXPECT_EQ(back->tapeCount, 0);
  EXPECT_FALSE(back->windowRow.has_value());
}

TEST_F(CalcTest, StateFileRoundTrip) {
  fw::CalcState full;
  for (int i = 0; i < 10; ++i) full.tape[size_t(i)] = {std::string(33, char('0' + i)), i * 1.5};
  full.tape[9].value.reset();
  full.entry = "-" + std::string(30, '9');
  full.displayText = std::string(31, '9');
  full.displayValue = -1e30;
  full.tapeCount = 10;
  full.accumulator = 1.0 / 3;
  full.memory = -0.1;
  full.pending = '/';
  full.decimals = fw::CALC_SCIENTIFIC;
  full.resultShown = full.tapeShown = full.entryFull = true;
  full.windowRow = 0;
  full.windowCol = 45;
  const fw::CalcState states[] = {fw::CalcState{}, full};
  for (const auto& s : states) {
    const std::string b = fw::encodeCalcState(s);
    ASSERT_EQ(b.size(), 600u);
    auto back = fw::decodeCalcState(b);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s);
  }
  // An empty accumulator and window position are stored as the empty length byte 255.
  const std::string b = fw::encodeCalcState(fw::CalcState{});
  EXPECT_EQ(uint8_t(b[9]), 255);   // tape line 1: no text
  EXPECT_EQ(uint8_t(b[10]), 255);  // and no value
}

TEST_F(CalcTest, UnwritableStateFileSoundsTwoThousandHertz) {
  fw::PCEXEPATH = "C:\\RVMO\\NOSUCHDIR\\";
  con.clearTones();
  fw::UNLOADCALC();
  bool tone = false;
  for (const auto& t : con.tones()) tone |= t.hz == 2000;
  EXPECT_TRUE(tone);
}

// ---- hot keys --------------------------------------------------------------------------------

TEST_F(CalcTest, HotKeysOpenTheCalculatorInsideAnyWait) {
  // F11 in a wait opens it; F11 and Alt+F2 inside it do nothing; the wait goes on to "x".
  con.feedScript("F11 \"7\" F11 Alt+F2 \"+\" Esc \"x\"");
  EXPECT_EQ(con.keyboard().inkey(0), 'x');
  EXPECT_EQ(fw::calcState().tapeCount, 1);
  EXPECT_FALSE(fw::calcRunning());
  fw::UNLOADCALC();
  con.feedScript("F11");
  EXPECT_EQ(con.keyboard().inkey(0), con::K_F11);  // removed
}

TEST_F(CalcTest, CaptureKeysAndAmbientMode) {
  EXPECT_TRUE(fw::ISKEYCALCA(con::K_ALT_F3));
  EXPECT_TRUE(fw::ISKEYCALCA(con::K_F12));
  EXPECT_FALSE(fw::ISKEYCALCA(con::K_F11));
  EXPECT_FALSE(fw::ISKEYCALCA(con::K_ALT_F2));
  fw::SETCALCAMB(false);  // a browse waiting for a key: the capture keys reach it
  con.feedScript("F12 Alt+F3");
  EXPECT_EQ(con.keyboard().inkey(0), con::K_F12);
  EXPECT_EQ(con.keyboard().inkey(0), con::K_ALT_F3);
  fw::SETCALCAMB(true);
  con.feedScript("F12 Esc \"x\"");
  EXPECT_EQ(con.keyboard().inkey(0), 'x');
}

// ---- capture and export ----------------------------------------------------------------------

struct FieldStub {
  plat::Value value;
  char type = 'N';
  int length = 0;
  bool refuse = false;
  fw::CalcFieldSource source() {
    return [this]() -> std::optional<fw::CalcField> {
      fw::CalcField f;
      f.type = type;
      f.value = value;
      f.length = length;
      f.assign = [this](const plat::Value& v) {
        if (refuse) return false;
        value = v;
        return true;
      };
      return f;
    };
  }
};

TEST_F(CalcTest, CaptureFromANumericFieldExportsTheResult) {
  FieldStub field;
  field.value = plat::Value(12.5);
  fw::setCalcFieldSource(field.source());
  ScreenShot grab(con);
  // Alt+F3 in the field's wait, "*2=", F10: the field holds 25 and the wait gets 402.
  con.clearTones();
  con.feedScript("Alt+F3 F8 \"*2=\" F10");
  EXPECT_EQ(con.keyboard().inkey(0), 402);
  EXPECT_EQ(field.value.number(), 25);
  bool tone = false;
  for (const auto& t : con.tones()) tone |= t.hz == 2000;
  EXPECT_TRUE(tone);
  ASSERT_EQ(grab.shots.size(), 1u);
  auto rows = lines(grab.shots[0]);
  EXPECT_NE(rows[7].find("12.5"), std::string::npos);
  EXPECT_NE(grab.shots[0].find("Захват пеpеменной"_utf8), std::string::npos);
  EXPECT_NE(rows[24].find("Экспоpт"_utf8), std::string::npos);
}

TEST_F(CalcTest, ExportByFieldKind) {
  struct Case {
    const char* what;
    plat::Value start;
    char type;
    int length;
    bool refuse;
    const char* keys;
    int answer;
    plat::Value after;
    int tone;
  } cases[] = {
      {"number", plat::Value(3.0), 'N', 0, false, "\"+4=\" F10", 402, plat::Value(7.0), 2000},
      {"text by its value", plat::Value("  1.5"), 'C', 6, false, "\"*2=\" F10", 402,
       plat::Value("3.0000"), 2000},
      {"text short", plat::Value("8"), 'C', 4, false, "F10", 402, plat::Value("   8"), 2000},
      // A text too short for the whole part of the number refuses it rather than cut digits off.
      {"text too short for the whole part", plat::Value("   7"), 'C', 4, false, "\"*10000=\" F10",
       0, plat::Value("   7"), 400},
      {"text too short for a typed number", plat::Value("  "), 'C', 2, false, "\"12\" PgDn F10", 0,
       plat::Value("  "), 400},
      {"text that holds the whole part", plat::Value("   7"), 'C', 4, false, "\"*100=\" F10", 402,
       plat::Value("700."), 2000},
      {"refused", plat::Value(3.0), 'N', 0, true, "\"+4=\" F10", 0, plat::Value(3.0), 400},
      {"date field", plat::Value(true), 'L', 0, false, "\"5\" F10", 0, plat::Value(true), 400},
      {"Esc", plat::Value(3.0), 'N', 0, false, "\"+4=\" Esc", 0, plat::Value(3.0), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FieldStub field;
    field.value = c.start;
    field.type = c.type;
    field.length = c.length;
    field.refuse = c.refuse;
    fw::setCalcFieldSource(field.source());
    con.clearTones();
    EXPECT_EQ(run(c.keys, true), c.answer);
    EXPECT_EQ(field.value, c.after);
    int hz = 0;
    for (const auto& t : con.tones())
      if (t.hz == 2000 || t.hz == 400) hz = t.hz;
    EXPECT_EQ(hz, c.tone);
  }
}

TEST_F(CalcTest, CaptureWithoutAnActiveFieldOnlyCloses) {
  EXPECT_EQ(run("\"5\" F10", true), 0);
  EXPECT_EQ(run("\"5\" F10", false), 0);
  auto block = fw::GETCALCAMB();
  con.feedScript("Esc");
  EXPECT_EQ(block(), 0);
}

TEST_F(CalcTest, InstallHooksWiresStartAndEnd) {
  fw::installCalculatorHooks();
  ASSERT_TRUE(fw::hooks().initCalculator);
  ASSERT_TRUE(fw::hooks().saveCalculator);
  fw::hooks().saveCalculator();
  EXPECT_EQ(readBytes(stateFile()).size(), 600u);
}

}  // namespace
}  // namespace calctest
