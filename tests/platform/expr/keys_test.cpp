// tests/platform/expr/keys_test.cpp: the summary work table's key texts evaluated on a fixture row,
// key sizes on the blank record, the financing condition, and the numeric key encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/expr/expr.hpp"
#include "test_record.hpp"

namespace {

using namespace exprtest;
using plat::expr::compile;
using plat::expr::keyOf;
using plat::expr::keySize;

// The field SPEC1_FLD is 50 wide and is read blank-padded, so the seven characters of the code
// need 43 blanks after them to match what a key ending in Spec1_Fld contains.
const std::string kSpec1 = plat::padr("A01.001", 50);

// One key expression with its expected result. The expected text is written out by hand rather
// than computed, so an error in the evaluator cannot repeat itself in the expectation.
struct KeyCase {
  const char* what;
  std::string text;
  std::string expected;
};

// Each expected text is the list of the key's parts in the order of its source, every part at its
// field's full width. For example, Str(NppDoctor) on the value 12 in a field of width 4 gives "
// 12". A change of a value or width in ldatRecord() therefore has to be carried into the texts
// here.
std::vector<KeyCase> workTableKeys() {
  // PURPOSE is two bytes wide and holds one letter, so the key shows the letter and a blank. KVAL
  // below is one byte wide and gets no blank.
  const std::string purpose = std::string("Д"_cp) + " ";
  const std::string kval = std::string("Ф"_cp);
  return {
      {"paraclinic order 1",
       R"k(Str(Over_Base)+Purpose+Str(NppSmo)+Str(NppDoctor)+ Str(Stacionar)+Str(Lpu_From)+ Pens+Str(Attach)+Str(Over_MZ)+DtoS(Date_Lech)+ Str(Pr_Nov))k",
       " 1" + purpose + "57" + "  12" + "2" + " 890" + " " + "1234" + "0" + "20250401" + " 1"},
      {"hospital order 1",
       R"k(Str(Place)+STR(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Pens+DToS(Date_Tar)+Str(Over_MZ)+ Str(KPG)+Str(KSG)+Str(KPG_SLUCH)+Str(KSG_SLUCH)+ DtoS(Date_Lech)+Str(Pr_Nov)+ Str(Spec1_V)+Str(Model_Id)+Spec1_Fld)k",
       " 3" "57" "  12" + purpose + "100" " " "20250501" "0" " 12" "345" "  0" "  7" "20250401" " 1"
       "  76" "  4567" + kSpec1},
      {"hospital order 2",
       R"k(Str(Place)+STR(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Pens+DToS(Date_Tar)+Str(Over_MZ)+ Str(HMP_ID)+Str(Over_Base)+DtoS(Date_Lech)+ Str(Pr_Nov)+ Str(Spec1_V)+Spec1_Fld)k",
       " 3" "57" "  12" + purpose + "100" " " "20250501" "0" "   0" " 1" "20250401" " 1" "  76" + kSpec1},
      {"ambulance order 1",
       R"k(Str(NppSmo)+Str(NppDoctor)+Str(Pr)+Str(Sp_Spec)+ Kval+Pens+DToS(Date_Tar)+Str(Over_MZ)+Str(Lpu_From)+ DtoS(Date_Lech)+Str(Lpu_To)+Str(Pr_Nov))k",
       "57" "  12" "100" "  5" + kval + " " "20250501" "0" " 890" "20250401" "   0" " 1"},
      {"polyclinic order 1",
       R"k(Str(NppLpu)+Str(Place)+Str(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Str(Prizn_ZS)+Pens+DToS(Date_Tar)+Str(Over_MZ)+Str(Mut_FD)+Str(Attach)+ DtoS(Date_Lech)+Str(Pr_Nov)+ Str(Obr_Vis)+Str(Cnt_Vis)+Str(Spec1_V)+Kval+Purp7+Spec1_Fld)k",
       "1234" " 3" "57" "  12" + purpose + "100" "1" " " "20250501" "0" "1" "1234" "20250401" " 1" "2" "3"
       "  76" + kval + "1" + kSpec1},
      {"polyclinic order 2",
       R"k(Str(NppLpu)+Str(Place)+Str(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Pens+DToS(Date_Tar)+Str(Over_MZ)+Str(KPG)+Str(KSG)+ DtoS(Date_Lech)+Str(Pr_Nov)+Str(Spec1_V)+Str(Model_Id)+Spec1_Fld)k",
       "1234" " 3" "57" "  12" + purpose + "100" " " "20250501" "0" " 12" "345" "20250401" " 1" "  76"
       "  4567" + kSpec1},
      {"polyclinic order 3",
       R"k(Str(NppSmo)+Str(NppDoctor)+Str(Pr)+ Kval+Pens+DToS(Date_Tar)+Str(Over_MZ)+ Str(Disp_Typ)+Str(Disp_Level)+Str(Detail)+ DtoS(Date_Lech)+Str(Disp_Oplat)+Str(Disp_Pre)+Str(Pr_Nov)+Str(P_Otk))k",
       "57" "  12" "100" + kval + " " "20250501" "0" " 3" "1" "3" "20250401" "0" "1" " 1" "0"},
      {"protocol order, ambulance", R"k(If(Empty(Date_Tar), "1", "2"))k", "2"},
      {"protocol order, polyclinic",
       R"k(If(Detail=3,"3","0")+If(Mut_FD=1,"0","1")+If(Attach=NppLpu,"0","1")+If(Place=7,"1","0")+ Str(Place)+Str(NppDoctor))k",
       "3000" " 3" "  12"},
      {"protocol order, polyclinic by variant",
       std::string(R"k(Str(Over_MZ)+)k") +
           R"k(If(Detail=3,"3","0")+If(Mut_FD=1,"0","1")+If(Attach=NppLpu,"0","1")+If(Place=7,"1","0")+ Str(Place)+Str(NppDoctor))k",
       "0" "3000" " 3" "  12"},
      {"protocol order, hospital",
       std::string(R"k(If(Detail=3,"3","0")+Str(Over_Base)+If(HMP_Id=0,"0","1")+If(Purpose="Д","1","0"))k"_cp),
       "3" " 1" "0" "1"},
  };
}

// Every key gives the hand-written text, whether the field names were resolved against the table
// at compile time or by name at evaluation time, and whether the source carries the field widths
// on its numbers or leaves them to the layout.
TEST(WorkTableKeys, EvaluateToTheExpectedKeyText) {
  TestRecord rec = ldatRecord();
  for (const KeyCase& k : workTableKeys()) {
    // Both loops together evaluate each key four ways, and all four must give the same bytes.
    for (bool withLayout : {true, false}) {
      for (bool plain : {false, true}) {
        // With plain numbers the record returns bare doubles, so the width of Str(NppSmo) can come
        // only from fieldInfo().
        rec.plainNumbers = plain;
        // With a null layout no name is bound to a position here. The record handed to keyOf()
        // then has to supply both the values and the widths.
        auto e = compile(k.text, withLayout ? &rec : nullptr);
        EXPECT_EQ(keyOf(*e, rec), k.expected)
            << k.what << (withLayout ? " (layout)" : " (by name)") << (plain ? " (plain numbers)" : "");
      }
    }
  }
}

// The size can be found without real data because Str gives the field's width whatever the number
// is, and both branches of each If in these keys have equal length. The ambulance protocol key
// takes "1" on a blank date and "2" on the filled row, yet is one byte long in both cases.
TEST(WorkTableKeys, KeySizeOnTheBlankRecordIsTheFilledKeyLength) {
  TestRecord rec = ldatRecord();
  for (const KeyCase& k : workTableKeys()) {
    auto e = compile(k.text, &rec);
    EXPECT_EQ(keySize(*e, rec), int(k.expected.size())) << k.what;
  }
}

TEST(WorkTableKeys, BlankRecordKeyIsBlanksAndZeros) {
  TestRecord rec = ldatRecord();
  auto e = compile("Str(NppSmo)+Str(NppDoctor)+DToS(Date_Tar)+Kval", &rec);
  // The blank record is built from rec and keeps its field widths, while the values of the row,
  // such as 57 and 12, do not show through.
  plat::expr::BlankRecord blank(rec);
  // Zero numbers fill their fields as " 0" and "   0", the empty date gives eight blanks, and the
  // one-byte KVAL gives one more, which makes 15 bytes.
  EXPECT_EQ(keyOf(*e, blank), " 0   0" + std::string(8, ' ') + " ");
}

TEST(WorkTableKeys, EmptyTariffDateSortsFirstInTheAmbulanceProtocol) {
  TestRecord rec = ldatRecord();
  auto e = compile(R"k(If(Empty(Date_Tar), "1", "2"))k", &rec);
  // The value is changed after compiling, so this also shows that the expression reads the field
  // at evaluation. The empty date selects "1", which sorts ahead of the "2" of a filled date.
  rec.set("DATE_TAR", Value(Date()));
  EXPECT_EQ(keyOf(*e, rec), "1");
}

TEST(WorkTableKeys, HospitalPurposeUsesThePrefixRule) {
  TestRecord rec = ldatRecord();
  // The whole expression goes through _cp so that the letter in its literal has the same byte as
  // the one stored in the field.
  auto e = compile(R"k(If(Purpose="Д","1","0"))k"_cp, &rec);
  EXPECT_EQ(keyOf(*e, rec), "1");  // "Д " begins with "Д"
  // The new value is read back as the letter and a blank, which does not begin with the letter in
  // the literal, so the other branch is taken.
  rec.set("PURPOSE", Value("П"_cp));
  EXPECT_EQ(keyOf(*e, rec), "0");
}

// The financing condition built from the financing kind v (one digit), evaluated with NSMOFIN set.
TEST(FinancingCondition, SelectsInsuredAndNonInsured) {
  struct Case {
    const char* v;
    const char* smoFin;
    bool expected;
  } cases[] = {
      {"1", "57_0_99", true}, {"1", "-1", false},      {"2", "57_0_99", false},
      {"2", "-1", true},      {"3", "57_0_99", true},  {"3", "-1", true},
  };
  // The store is shared by all cases, and each case overwrites NSMOFIN before it evaluates.
  plat::expr::VarStore vs;
  for (const Case& c : cases) {
    const std::string v = c.v;
    // The digit is pasted in as a constant and .AND. binds tighter than .OR., so the text reads as
    // v=3, or v=1 with a value other than '-1', or v=2 with '-1'. For kind 1 with "-1" the three
    // parts are false, false and false. Kind 3 is true whatever NSMOFIN holds.
    const std::string lfin =
        v + "=3 .OR." + v + "=1 .AND. nSmoFin!='-1' .OR." + v + "=2 .AND. nSmoFin ='-1'";
    // No layout is given and the context below has no current area, so nSmoFin can only be found
    // among the variables. It is stored as NSMOFIN, which relies on names ignoring case.
    auto e = compile(lfin);
    vs.setByName("NSMOFIN", Value(c.smoFin));
    EXPECT_EQ(plat::expr::evalLogical(*e, {nullptr, nullptr, &vs}), c.expected)
        << lfin << " with NSMOFIN " << c.smoFin;
  }
}

TEST(NumberKey, ByteOrderIsNumericOrder) {
  struct Series {
    int width, dec;
    // The values must be listed in strictly rising order and stay distinct after rounding to dec
    // decimals, because the checks below reject equal neighbours as well as wrong order.
    std::vector<double> ascending;
  } series[] = {
      {4, 0, {-9999, -10, -3, -1.5, 0, 1, 9999}},
      {6, 2, {-999.99, -12.5, -0.01, 0, 0.01, 12.5, 999.99}},
  };
  for (const Series& s : series) {
    std::vector<std::string> keys;
    for (double v : s.ascending) {
      keys.push_back(plat::expr::numberKey(v, s.width, s.dec));
      // The key is one sign byte followed by the number at its full width. Equal lengths are what
      // let a plain byte comparison line up digits of the same weight.
      EXPECT_EQ(keys.back().size(), std::size_t(s.width + 1)) << v;
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << s.width << "," << s.dec;
    // is_sorted accepts equal neighbours, so this separate check makes sure that different numbers
    // do not share a key.
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  }
  EXPECT_EQ(plat::expr::numberKey(12, 4, 0), ".0012");
  // A negative number starts with a comma, which sorts before the point of the others, and each
  // digit d becomes 9-d: 0012 turns into 9987. A larger magnitude thus gives a smaller text, since
  // -13 would be ,9986.
  EXPECT_EQ(plat::expr::numberKey(-12, 4, 0), ",9987");
  // Only digits are complemented and the decimal point stays in place: 012.50 becomes 987.49.
  EXPECT_EQ(plat::expr::numberKey(-12.5, 6, 2), ",987.49");
  // The sign is decided after rounding. Otherwise -0.2 would get a negative key for zero and sort
  // apart from a real 0.
  EXPECT_EQ(plat::expr::numberKey(-0.2, 4, 0), ".0000");  // rounds to 0
  // Too long for the width: beyond every key of its sign, still in order.
  EXPECT_EQ(plat::expr::numberKey(123456, 4, 0), ".::::");
  // Blanks sort before the digit 0, so this lies below ,0000, the key of -9999. On the positive
  // side the colon follows 9 in byte order and does the same at the upper end.
  EXPECT_EQ(plat::expr::numberKey(-123456, 4, 0), ",    ");
  EXPECT_LT(plat::expr::numberKey(-123456, 4, 0), plat::expr::numberKey(-9999, 4, 0));
  EXPECT_GT(plat::expr::numberKey(123456, 4, 0), plat::expr::numberKey(9999, 4, 0));
  // NaN compares with nothing, so there is no place for it in the order and the call throws.
  EXPECT_THROW(plat::expr::numberKey(std::nan(""), 4, 0), plat::Error);
}

// Text is taken as it is with its trailing blank, an empty date keeps the eight bytes of a filled
// one and sorts before it, and F sorts before T. A value without a type gives an empty text, while
// an array is refused.
TEST(KeyText, OfEachType) {
  EXPECT_EQ(plat::expr::keyText(Value("AB ")), "AB ");
  EXPECT_EQ(plat::expr::keyText(Value(Date::fromYmd(2025, 1, 31))), "20250131");
  EXPECT_EQ(plat::expr::keyText(Value(Date())), std::string(8, ' '));
  EXPECT_EQ(plat::expr::keyText(Value(true)), "T");
  EXPECT_EQ(plat::expr::keyText(Value(false)), "F");
  EXPECT_EQ(plat::expr::keyText(Value::num(-3, 4, 0)), ",9996");
  EXPECT_EQ(plat::expr::keyText(Value()), "");
  EXPECT_THROW(plat::expr::keyText(Value::array({Value(1)})), plat::Error);
}

// A bare numeric key (operator numbers, negative for batch operators) takes the field's width.
TEST(KeyText, BareNumericFieldKey) {
  TestRecord rec({N("NPP", 4, -3)});
  auto e = compile("NPP", &rec);
  // The value -3 at width 4 is 0003, complemented to 9996 behind the negative sign byte.
  EXPECT_EQ(keyOf(*e, rec), ",9996");
  // The size is the field width plus the sign byte, one more than Str(NPP) would take.
  EXPECT_EQ(keySize(*e, rec), 5);
}


// A record that lends the bytes of its text fields, as a table's record buffer does.
class LendingRecord : public TestRecord {
 public:
  explicit LendingRecord(TestRecord r) : TestRecord(std::move(r)) {}
  // Returning false for fields other than text tells the caller that nothing was lent, so it must
  // read the value through fieldGet().
  bool fieldText(int pos, std::string_view& out) const override {
    if (fieldInfo(pos).type != 'C') return false;
    // fieldGet() returns a temporary, so its text is stored in the map before the view is taken.
    // Map entries do not move when others are added, so the views of several fields can be held at
    // once. Asking for the same field again rewrites its entry.
    out = lent_[pos] = fieldGet(pos).text();
    return true;
  }

 private:
  // Mutable because fieldText() is const and still has to keep the bytes it lends.
  mutable std::map<int, std::string> lent_;
};

// The keys built from lent field bytes straight into a buffer that held another, longer key are
// the same texts.
TEST(WorkTableKeys, SameKeysFromLentFieldsIntoAReusedBuffer) {
  LendingRecord rec(ldatRecord());
  // The filler is longer than any of the keys, so bytes left over from earlier contents would show
  // up in the comparison.
  std::string buf(300, '#');
  for (const KeyCase& k : workTableKeys()) {
    auto e = compile(k.text, &rec);
    plat::expr::keyInto(*e, rec, nullptr, buf);
    EXPECT_EQ(buf, k.expected) << k.what;
    EXPECT_EQ(keyOf(*e, rec), k.expected) << k.what;
  }
  // A bare date field is a key of its own, without DtoS, and must also replace the longer key left
  // in the buffer.
  auto date = compile("DATE_TAR", &rec);
  plat::expr::keyInto(*date, rec, nullptr, buf);
  EXPECT_EQ(buf, "20250501");
  // P_OTK is 0, so the name is chosen: 30 bytes padded, then the single byte of KVAL.
  auto iif = compile("IF(P_OTK=0,SMO_NAME,PURPOSE)+KVAL", &rec);
  plat::expr::keyInto(*iif, rec, nullptr, buf);
  EXPECT_EQ(buf, plat::padr("SMO", 30) + std::string("Ф"_cp));
  // Compiling succeeds although one branch is a number. The error comes at evaluation, when P_OTK
  // is 0 and the number chosen is joined to a text.
  auto bad = compile("IF(P_OTK=0,P_OTK,PURPOSE)+KVAL", &rec);
  EXPECT_THROW(plat::expr::keyInto(*bad, rec, nullptr, buf), plat::Error);
}

// Which expressions depend on their own record's fields alone (the fields they read), and which
// read something else.
TEST(KeyDependence, OwnFieldsOnlyOrSomethingElse) {
  // A static initialiser runs once per process, so the function is registered a single time even
  // if the test is repeated.
  static const bool registered = [] {
    plat::expr::registerFunction("OWNTESTFN", 1, 1, [](std::span<const Value> a) { return a[0]; });
    return true;
  }();
  (void)registered;
  // The expected lists below are 1-based positions in this order: CODE 1, NAME 2, NUM 3, DAT 4.
  // Reordering the fields changes the expectations.
  TestRecord rec({C("CODE", 3, "A01"), C("NAME", 8, "x"), N("NUM", 4, 5), D("DAT", Date::fromYmd(2025, 1, 2))});
  struct Case {
    const char* text;
    bool own;
    std::vector<int> fields;
  };
  // The lists are ascending and without repeats, so NAME+CODE+NAME gives 1 and 2. An IF counts the
  // fields of its condition and of both branches, whichever would be chosen. An expression of
  // constants depends on its own record with an empty list, while a registered function makes the
  // answer false even when its arguments are own fields.
  const Case cases[] = {
      {"CODE", true, {1}},
      {"NAME+CODE+NAME", true, {1, 2}},
      {"STR(NUM)+UPPER(NAME)+DTOS(DAT)", true, {2, 3, 4}},
      {"IF(NUM>0,CODE,SPACE(3))", true, {1, 3}},
      {".NOT.EMPTY(CODE).AND.(NUM*2-1>0.OR.-NUM<3)", true, {1, 3}},
      {"FIELD->DAT", true, {4}},
      {"'CONST'+STR(12,4)", true, {}},
      {"TRANSFORM(NUM,'9999')+PADL(ALLTRIM(NAME),10)", true, {2, 3}},
      {"CODE+M->TAG", false, {}},
      {"CODE+TAG", false, {}},  // not a field: resolved at evaluation time
      {"CODE+OTHER->CODE", false, {}},
      {"FIELD->NOSUCH", false, {}},
      {"STR(RECNO())+CODE", false, {}},
      {"IF(DELETED(),'D','L')+CODE", false, {}},
      {"DTOS(DATE())+CODE", false, {}},
      {"CODE+OWNTESTFN(NAME)", false, {}},
      {"IF(NUM>0,CODE,OWNTESTFN(CODE))", false, {}},
  };
  for (const Case& c : cases) {
    // The 99 is a leftover on purpose: for the constant expression the result must be an empty
    // list, which proves that the old contents are dropped.
    std::vector<int> fields{99};
    const bool own = plat::expr::ownFields(*compile(c.text, &rec), fields);
    EXPECT_EQ(own, c.own) << c.text;
    // The list is compared only when the answer is true, so the empty lists beside false cases are
    // placeholders.
    if (own) {
      EXPECT_EQ(fields, c.fields) << c.text;
    }
  }
  // Without the layout every name is resolved at evaluation time.
  std::vector<int> fields;
  EXPECT_FALSE(plat::expr::ownFields(*compile("CODE"), fields));
}

}  // namespace
