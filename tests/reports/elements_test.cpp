// tests/reports/elements_test.cpp: the report dialog as data: which elements a mode shows in a
// year, the rules a change of the kind applies, and the capitation lists.
#include <gtest/gtest.h>

#include <algorithm>

#include "reports/dialog.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

// Checks the report dialog as plain data, without keys or a screen. A DialogState holds the year,
// the values and the out-of-town switch; dialogElements turns it into the ordered elements with
// their positions and their leave and valid callbacks. afterKindChange and leave edit the state in
// place, so a test sets the old values, runs the rule and looks at the same state again. The
// capitation lists depend only on the kind and the year passed in and need no state.
class ReportElements : public ReportInstall {
 protected:
  rp::DialogState state(int mode, int year) {
    rp::DialogState s;
    s.year = year;
    s.v = rp::defaultValues(mode, year);
    return s;
  }
  // The fields the dialog offers, by their `REPORT` names, in order.
  static std::string fields(const rp::DialogState& s) {
    std::string out;
    // Elements with an empty name, such as the closing button of mode 4, are left out. The order
    // is kept, so comparing the joined string also catches a field that has moved.
    for (const rp::DialogElement& e : rp::dialogElements(s))
      if (!e.name.empty()) out += (out.empty() ? "" : " ") + e.name;
    return out;
  }
};

// The year changes the set as much as the mode does: mode 1 has VIDPOP in 2019 but not in 2025,
// and mode 7 has TYP in 2009 only. Mode 8 asks for BEG alone, without a quarter or an end. VIDRAZR
// comes with the out-of-town switch in mode 4, yet mode 10 shows it with the switch off.
TEST_F(ReportElements, FieldsByModeAndYear) {
  struct Case {
    int mode, year;
    bool ext;
    std::string fields;
  } cases[] = {
      {1, 2025, false, "KVART BEG END TYP VID VIDFIN"},
      {1, 2019, false, "KVART BEG END TYP VID VIDFIN VIDPOP"},
      {2, 2025, false, "KVART BEG END TYP VID VIDFIN DOC FELD"},
      {4, 2025, false, "KVART BEG END TYP VID VIDSTAC VIDMO VIDPF VIDMZ VIDOTH VIDATT VIDFIN VIDCATEG FELD PROFIL"},
      {4, 2019, true, "KVART BEG END TYP VID VIDSTAC VIDMO VIDPF VIDMZ VIDOTH VIDATT VIDFIN VIDPOP VIDCATEG FELD PROFIL VIDEXT VIDREG VIDRAZR"},
      {4, 2012, false, "KVART BEG END TYP VID VIDTAR VIDMZ VIDFIN VIDPOP VIDLONG_R VIDFMBA VIDCATEG FELD PROFIL TARMES VIEWSPEC"},
      {6, 2010, false, "KVART BEG END TYP VID VIDPAR VIDOTH VIDATT VIDFIN VIDPOP VIDLONG_R VIDLPU"},
      {7, 2025, false, "KVART BEG END SMO"},
      {7, 2009, false, "KVART BEG END TYP SMO"},
      {8, 2011, false, "BEG TYP VID"},
      {9, 2009, false, "KVART BEG END TYP VID VIDOTH VIDATT DOPLNOIDEN ALLDOGSMO"},
      {10, 2025, false, "KVART BEG END TYP VID VIDSTAC VIDMO VIDMZ VIDOTH VIDATT VIDRAZR"},
      {11, 2011, false, "KVART BEG END TYP VIDOTH"},
      {12, 2025, false, "KVART BEG END TYP VID"},
  };
  for (const Case& c : cases) {
    rp::DialogState s = state(c.mode, c.year);
    s.extMain = c.ext;
    EXPECT_EQ(fields(s), c.fields) << c.mode << " " << c.year;
  }
}

TEST_F(ReportElements, ButtonBelowTheLastElementAndTitles) {
  rp::DialogState s = state(4, 2019);
  s.extMain = true;
  const auto e = rp::dialogElements(s);
  // At least two elements are needed below: with fewer, e.size() - 2 would wrap round, as the size
  // is unsigned.
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e.back().kind, rp::DialogElement::Button);
  EXPECT_EQ(e.back().row, e[e.size() - 2].row + 1);
  // The button must land on row 21, straight under the last field. A further field in this fullest
  // form of mode 4 would push it past the limit checked here.
  EXPECT_EQ(e.back().row + 4, 25);  // the tallest dialog fills the screen
  // Integer division drops the half: 19 / 2 puts the button at column 9.
  EXPECT_EQ(e.back().col, (51 - 32) / 2);
  EXPECT_EQ(rp::dialogWidth(2), 78);
  EXPECT_EQ(rp::modeTitle(7), "Реестр договоров финасирования"_cp);
  EXPECT_EQ(rp::modeTitle(3), "");
}

// The letter in the label names the rule by mode: A for 1, B for 4, C for 6, D for 10, and mode 12
// has none. Several cases check what must stay as well as what must change: under C 4 vidatt falls
// from 3 to 1 while vidtar keeps its 7, and B 1 clears vidstac in 2014 but leaves it in 2015.
TEST_F(ReportElements, RulesOfAKindChange) {
  struct Case {
    int mode, year, vid;
    std::function<void(rp::DialogValues&)> before;
    std::function<bool(const rp::DialogValues&)> after;
    const char* what;
  } cases[] = {
      {1, 2025, 2, [](auto& v) { v.vidstac = 3; }, [](const auto& v) { return v.viewspec && v.vidstac == 0; }, "A"},
      {4, 2025, 13, [](auto& v) { v.vidmo = 1; v.vidlongR = 4; v.vidtar = 7; v.vidatt = 3; v.vidpf = 0; },
       [](const auto& v) { return v.vidmo == 0 && v.vidlongR == 0 && v.vidtar == 1 && v.vidatt == 1 && v.vidpf == 2; }, "B 13"},
      {4, 2025, 17, [](auto& v) { v.profil = 0; }, [](const auto& v) { return v.profil == 3; }, "B 17"},
      {4, 2025, 3, [](auto& v) { v.profil = 4; }, [](const auto& v) { return v.profil == 0; }, "B 3"},
      {4, 2014, 1, [](auto& v) { v.vidstac = 3; }, [](const auto& v) { return v.vidstac == 0; }, "B 1 before 2015"},
      {4, 2015, 1, [](auto& v) { v.vidstac = 3; }, [](const auto& v) { return v.vidstac == 3; }, "B 1 from 2015"},
      {4, 2013, 3, [](auto& v) { v.vidtar = 4; }, [](const auto& v) { return v.vidtar == 4; }, "B 3 in 2013"},
      {6, 2015, 4, [](auto& v) { v.vidmz = 0; v.vidkoef = 2; v.vidtar = 7; v.vidatt = 3; },
       [](const auto& v) { return v.vidmz == 2 && v.vidkoef == 0 && v.vidtar == 7 && v.vidatt == 1; }, "C 4"},
      {6, 2014, 3, [](auto& v) { v.vidpar = 20; v.vidtar = 3; }, [](const auto& v) { return v.vidtar == 3; }, "C 3 purpose 20"},
      {6, 2021, 16, [](auto& v) { v.vidstac = 1; v.vidatt = 4; }, [](const auto& v) { return v.vidstac == 1 && v.vidatt == 4; }, "C 16"},
      {10, 2019, 3, [](auto& v) { v.vidmz = 1; v.vidtar = 4; v.vidstac = 1; },
       [](const auto& v) { return v.vidmz == 2 && v.vidtar == 1 && v.vidstac == 0; }, "D 3"},
      {10, 2025, 14, [](auto& v) { v.vidstac = 4; v.vidatt = 2; }, [](const auto& v) { return v.vidstac == 4 && v.vidatt == 2; }, "D 14"},
      {12, 2025, 2, [](auto& v) { v.vidstac = 3; }, [](const auto& v) { return v.vidstac == 3; }, "none"},
  };
  for (const Case& c : cases) {
    rp::DialogState s = state(c.mode, c.year);
    // The old values go in before the new kind, because afterKindChange reads the kind already
    // stored in the state and corrects the other fields to suit it.
    c.before(s.v);
    s.v.vid = c.vid;
    rp::afterKindChange(s);
    EXPECT_TRUE(c.after(s.v)) << c.what;
  }
}

// The lists are compared in menu order, which is not numeric order. Kinds 3, 13 and 4 (in 2015)
// have a single code each, and that leaves no choice; kind 12 shrinks from five codes in 2014 to
// one in 2016.
TEST(ReportCapitation, ListsByKindAndYear) {
  auto codes = [](int vid, int year) {
    std::vector<int> out;
    for (const auto& i : rp::capitationItems(vid, year)) out.push_back(i.code);
    return out;
  };
  EXPECT_EQ(codes(1, 2012), (std::vector<int>{0}));
  EXPECT_EQ(codes(1, 2025), (std::vector<int>{0, 3, 4, 1, 2}));
  EXPECT_EQ(codes(12, 2014), (std::vector<int>{0, 3, 4, 1, 2}));
  EXPECT_EQ(codes(12, 2016), (std::vector<int>{0}));
  EXPECT_EQ(codes(11, 2021), (std::vector<int>{0, 3, 4, 1, 2}));
  EXPECT_EQ(codes(3, 2017), (std::vector<int>{4}));
  EXPECT_EQ(codes(13, 2025), (std::vector<int>{2}));
  EXPECT_EQ(codes(4, 2015), (std::vector<int>{3}));
  EXPECT_EQ(codes(4, 2016), (std::vector<int>{3, 0, 8, 9, 2}));
  // A listed item can still be disabled: in 2016 index 1 is code 0, present in the list above but
  // not selectable.
  EXPECT_FALSE(rp::capitationItems(4, 2016)[1].enabled);
  EXPECT_TRUE(rp::capitationItems(4, 2017)[1].enabled);
  const auto items = rp::capitationItems(1, 2025);
  // Code 4 is in the list {0, 3, 4, 1, 2}, so a rebuild keeps it.
  EXPECT_EQ(rp::capitationAfterRebuild(4, items), 4);
  EXPECT_EQ(rp::capitationAfterRebuild(9, items), 2);  // not in the list: the last item's code
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// Leaving the subset of care: the attachment and the paid-by programme follow it.
TEST_F(ReportElements, LeavingTheSubsetOfCare) {
  // For kind 1, subset 3 resets vidtar from 7 and vidatt from 3 to 1, while subset 1 leaves both
  // alone. Validity depends on the kind too: subset 2 is accepted for kind 15 and refused for 14.
  struct Case {
    int vid, vidstac, vidtar, vidatt;
    int wantTar, wantAtt;
    bool valid;
  } cases[] = {
      {1, 3, 7, 3, 1, 1, true},   {1, 1, 7, 3, 7, 3, true},  {14, 3, 8, 2, 1, 1, true},
      {15, 2, 1, 1, 1, 1, true},  {15, 7, 1, 1, 1, 1, false}, {14, 2, 1, 1, 1, 1, false},
      {2, 9, 1, 1, 1, 1, true},   {16, 4, 1, 1, 1, 1, false},
  };
  for (const Case& c : cases) {
    rp::DialogState s = state(6, 2025);
    s.v.vid = c.vid;
    s.v.vidstac = c.vidstac;
    s.v.vidtar = c.vidtar;
    s.v.vidatt = c.vidatt;
    // The elements are built only after the case's values are in the state, since the kind and
    // subset may decide what is offered.
    for (const rp::DialogElement& e : rp::dialogElements(s)) {
      if (e.name != "VIDSTAC") continue;
      // The callback is run directly, as moving off the field would run it; valid is asked
      // afterwards, on the state that leave has already adjusted.
      e.leave(s);
      EXPECT_EQ(s.v.vidtar, c.wantTar) << c.vid << " " << c.vidstac;
      EXPECT_EQ(s.v.vidatt, c.wantAtt) << c.vid << " " << c.vidstac;
      EXPECT_EQ(e.valid(s), c.valid) << c.vid << " " << c.vidstac;
    }
  }
}

}  // namespace
}  // namespace rptest
