// tests/platform/expr/semantics_test.cpp: operators, comparisons, number widths, dates, the
// built-in functions, name resolution and aliases.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/expr/expr.hpp"
#include "platform/text/numfmt.hpp"
#include "test_record.hpp"

namespace {

using namespace exprtest;
using plat::expr::compile;
using plat::expr::EvalContext;
using plat::expr::VarStore;

// A record with a few fields the cases read, and a store of variables.
struct Fixture {
  // Several values are picked for the cases: ISHOD is 1, so ISHOD-1 is a zero divisor; NAME is
  // shorter than its width, so its LEN is 10; SUMMA has two decimals for the width and precision
  // cases.
  TestRecord rec{{N("ISHOD", 3, 1), N("AGE", 3, 45), N("VALUE", 4, 7), N("NPPSMO", 2, 57),
                  C("PURPOSE", 2, "Д"_cp), D("DATE_TAR", Date::fromYmd(2025, 5, 1)),
                  N("SUMMA", 14, 1234.5, 2), L("FLAG", true), C("NAME", 10, "Ivanov")}};
  VarStore vs;
  Fixture() {
    vs.setByName("NSMOFIN", Value("57_0_99"));
    vs.setByName("CPATHDAT", Value("C:\\DATA\\"));
    vs.setByName("NPPSMO", Value("memvar"));  // hidden by the field of the same name
    vs.setByName("nHalf", Value(0.5));        // a plain double: decimals unknown
  }
  // The context only points to the members, so it must not be used after the fixture is gone. The
  // middle pointer is the alias resolver, which these cases do without.
  EvalContext ctx() { return {&rec, nullptr, &vs}; }
  // Each call compiles anew against the layout of rec. The compiled expression is a temporary that
  // lives until eval() has returned its value.
  Value run(const std::string& text) { return plat::expr::eval(*compile(text, &rec), ctx()); }
};

// Without a width, STR uses the field's own, or 10 places for a computed number plus a point and
// its decimals: 1/3 carries two decimals and takes 13 characters. A number that does not fit
// becomes asterisks. The minus between texts moves the left side's trailing blanks to the end, and
// a two-digit year of 90 or more falls in the 1900s, a lower one in the 2000s.
TEST(Semantics, TextResults) {
  struct Case {
    std::string expr, expected;
  } cases[] = {
      // STR widths: explicit, field, computed.
      {"STR(300+ISHOD,3)", "301"},
      {"STR(AGE,5,2)", "45.00"},
      {"STR(45.678,5,2)", "45.68"},
      {"STR(VALUE,2)", " 7"},
      {"STR(VALUE*20,2)", "**"},
      {"STR(7.6,2)", " 8"},
      {"STR(2.675,4,2)", "2.68"},
      {"STR(NPPSMO)", "57"},
      {"STR(SUMMA)", "       1234.50"},
      {"STR(NPPSMO+1)", "        58"},
      {"STR(5)", "         5"},
      {"STR(1.5)", "         1.5"},
      {"STR(1/3)", "         0.33"},
      {"STR(2*1.25)", "         2.50"},
      {"STR(nHalf)", "         0.50"},
      {"STR(-5,4)", "  -5"},
      {"STR(-5)", "        -5"},
      {"STR(5,0)", ""},
      {"STR(123,2,1)", "**"},
      {"STRZERO(5,4)", "0005"},
      {"STRZERO(-5,4)", "-005"},
      {"STRZERO(12345,4)", "****"},
      // Joining texts.
      {"\"AB\" + \"CD\"", "ABCD"},
      {"\"AB  \" - \"CD\"", "ABCD  "},
      {"\"AB  \" - \"CD \" + \"E\"", "ABCD   E"},
      {"\"  \" - \"X\"", "X  "},
      {"CPATHDAT + \"VED2025.DBF\"", "C:\\DATA\\VED2025.DBF"},
      {"CPATHDAT                    ", "C:\\DATA\\"},  // a directory expression from a padded field
      {"\tCPATHDAT\r\n+ 'X'", "C:\\DATA\\X"},
      // Dates.
      {"DTOS(DATE_TAR)", "20250501"},
      {"DTOS(CTOD(\"\"))", "        "},
      {"DTOS(CTOD(\"01.02.89\"))", "20890201"},
      {"DTOS(CTOD(\"01.02.90\"))", "19900201"},
      {"DTOS(CTOD(\"31.12.2024\"))", "20241231"},
      {"DTOS(CTOD(\"30.02.2024\"))", "        "},
      {"DTOS(DATE_TAR + 30)", "20250531"},
      {"DTOS(30 + DATE_TAR)", "20250531"},
      {"DTOS(DATE_TAR - 1)", "20250430"},
      {"STR(DATE_TAR - CTOD(\"01.04.2025\"))", "        30"},
      {"DTOC(DATE_TAR)", "01.05.2025"},
      // Case mapping over CP866.
      {std::string("UPPER(\"abcабвпрсяёєїў\")"_cp), std::string("ABCАБВПРСЯЁЄЇЎ"_cp)},
      {std::string("LOWER(\"ABCАБВПРСЯЁ\")"_cp), std::string("abcабвпрсяё"_cp)},
      // The text functions.
      {"LEFT(\"ABCDEF\",3)", "ABC"},
      {"LEFT(\"ABC\",-1)", ""},
      {"RIGHT(\"ABCDEF\",2)", "EF"},
      {"SUBSTR(\"ABCDEF\",2,3)", "BCD"},
      {"SUBSTR(\"ABCDEF\",5)", "EF"},
      {"SUBSTR(\"ABCDEF\",-2)", "EF"},
      {"SUBSTR(\"ABCDEF\",9,2)", ""},
      {"PADL(\"5\",3,\"0\")", "005"},
      {"PADR(\"5\",3)", "5  "},
      {"PADC(\"5\",3)", " 5 "},
      {"PADL(57,4)", "  57"},
      {"PADR(\"ABCDEF\",3)", "ABC"},
      {"TRIM(\" A \")", " A"},
      {"RTRIM(NAME)", "Ivanov"},
      {"LTRIM(\" A \")", "A "},
      {"ALLTRIM(\" A \")", "A"},
      {"REPLICATE(\"ab\",3)", "ababab"},
      {"SPACE(3)", "   "},
      {"CHR(65)", "A"},
      {"CHR(321)", "A"},
      {"DESCEND(\"A\")", "\xBF"},
      {"TRANSFORM(\"abc\",\"@!\")", "ABC"},
      {"TRANSFORM(12.5,\"999.99\")", " 12.50"},
      {"TRANSFORM(5,\"999\")", "  5"},
      {"TRANSFORM(0,\"@Z 999\")", "   "},
      {"TRANSFORM(1234,\"999\")", "***"},
      {"TRANSFORM(1234567,\"9,999,999\")", "1,234,567"},
      {"TRANSFORM(1234,\"9,999,999\")", "    1,234"},
      // IF / IIF and the alias forms of the current area and the variables.
      {"IIF(FLAG,\"a\",\"b\")", "a"},
      {"IF(.NOT. FLAG,\"a\",\"b\")", "b"},
      {"M->NPPSMO", "memvar"},
      {"STR(FIELD->NPPSMO)", "57"},
  };
  // One fixture serves all the cases, which works because the expressions only read from it.
  Fixture f;
  for (const Case& c : cases) {
    Value v;
    // The fatal assertions stop at the first expression that throws or gives another type, before
    // text() is called on it.
    ASSERT_NO_THROW(v = f.run(c.expr)) << c.expr;
    ASSERT_TRUE(v.isText()) << c.expr;
    EXPECT_EQ(v.text(), c.expected) << c.expr;
  }
}

// The prefix rule looks only at whether the left text begins with the right one, so the sides
// cannot be swapped. It makes "AB" <= "A" true although "AB" sorts after "A", while "A" >= "AB" is
// false by both rules. NOSUCHNAME exists nowhere, so evaluating it would throw; the cases with it
// prove that the side or branch not needed is skipped.
TEST(Semantics, LogicalResults) {
  struct Case {
    std::string expr;
    bool expected;
  } cases[] = {
      // = is the prefix rule, == the exact one.
      {"\"ABC\" = \"AB\"", true},
      {"\"AB\" = \"ABC\"", false},
      {"\"ABC\" = \"\"", true},
      {"\"\" = \"A\"", false},
      {"\"ABC\" == \"AB\"", false},
      {"\"AB\" == \"AB\"", true},
      {"\"AB \" == \"AB\"", false},
      {"\"ABC\" != \"AB\"", false},
      {"\"ABC\" <> \"X\"", true},
      {"\"ABC\" # \"AB\"", false},
      {std::string("PURPOSE = \"Д\""_cp), true},
      {std::string("PURPOSE == \"Д\""_cp), false},
      {"NSMOFIN != '-1'", true},
      {"NSMOFIN = '57'", true},
      {"NSMOFIN = [57_0_99]", true},
      // < and > are byte order, a prefix first; <= and >= include the prefix rule.
      {"\"AB\" < \"ABC\"", true},
      {"\"ABC\" < \"AB\"", false},
      {"\"B\" > \"ABC\"", true},
      {"\"AB\" <= \"A\"", true},
      {"\"A\" >= \"AB\"", false},
      {"\"A\" <= \"AB\"", true},
      {std::string("\"я\" > \"Я\""_cp), true},
      {std::string("\"Я\" > \"Z\""_cp), true},
      {std::string("\"р\" > \"п\""_cp), true},
      // $ is "is contained in".
      {"\"BC\" $ \"ABCD\"", true},
      {"\"X\" $ \"ABCD\"", false},
      {"\"\" $ \"ABCD\"", false},
      // Numbers by value, dates by day, .T. above .F.
      {"2 < 10", true},
      {"1.0 = 1", true},
      {"NPPSMO = 57", true},
      {"NPPSMO > 57", false},
      {"-1 < 0", true},
      {"CTOD(\"\") < DATE_TAR", true},
      {"DATE_TAR = CTOD(\"01.05.2025\")", true},
      {"DATE_TAR >= CTOD(\"02.05.2025\")", false},
      {".T. > .F.", true},
      {".Y. = .T.", true},
      {".N.", false},
      {".t. .and. .y.", true},
      // Logical operators: precedence and evaluation only when needed.
      {".NOT. .F.", true},
      {"!.T.", false},
      {"! 1 = 2", true},
      {"!!.T.", true},
      {".F. .AND. .F. .OR. .T.", true},
      {".T. .OR. .T. .AND. .F.", true},
      {"(.T. .OR. .T.) .AND. .F.", false},
      {".T. .OR. NOSUCHNAME", true},
      {".F. .AND. NOSUCHNAME", false},
      {"IIF(.T., .T., NOSUCHNAME)", true},
      {"IF(.F., NOSUCHNAME, .F.)", false},
      // EMPTY.
      {"EMPTY(0)", true},
      {"EMPTY(\"   \")", true},
      {"EMPTY(CTOD(\"\"))", true},
      {"EMPTY(.F.)", true},
      {"EMPTY(\"a\")", false},
      {"EMPTY(NPPSMO)", false},
      {"DELETED()", false},
  };
  Fixture f;
  for (const Case& c : cases) {
    Value v;
    ASSERT_NO_THROW(v = f.run(c.expr)) << c.expr;
    ASSERT_TRUE(v.isLogical()) << c.expr;
    EXPECT_EQ(v.logical(), c.expected) << c.expr;
  }
}

// Power binds tighter than a leading minus, so -2^2 is -4. Division and remainder by zero give 0
// instead of an error, and halves round away from zero, so ROUND(-2.5,0) is -3.
TEST(Semantics, NumberResults) {
  struct Case {
    std::string expr;
    double expected;
    // Decimals follow the operation, not the value: a sum keeps the larger count, a product adds
    // the counts (1.25*1.5 carries 3), and division and power give 2 for these operands.
    int dec;  // decimals the result carries
  } cases[] = {
      {"1/0", 0, 2},
      {"NPPSMO/(ISHOD-1)", 0, 2},
      {"5%0", 0, 0},
      {"7%3", 1, 0},
      {"1/4", 0.25, 2},
      {"1.25+1.5", 2.75, 2},
      {"1.25*1.5", 1.875, 3},
      {"NPPSMO+1", 58, 0},
      {"SUMMA-0.5", 1234, 2},
      {"2^3", 8, 2},
      {"2**3", 8, 2},
      {"-2^2", -4, 2},
      {"2^-1", 0.5, 2},
      {"1+2*3", 7, 0},
      {"(1+2)*3", 9, 0},
      {"5 - -3", 8, 0},
      {"10-2-3", 5, 0},
      {"-NPPSMO", -57, 0},
      {"VAL(\"12.5\")", 12.5, 1},
      {"VAL(\" 42 \")", 42, 0},
      {"VAL(\"abc\")", 0, 0},
      {"LEN(\"abc\")", 3, 0},
      {"LEN(NAME)", 10, 0},
      {"AT(\"b\",\"abcb\")", 2, 0},
      {"RAT(\"b\",\"abcb\")", 4, 0},
      {"AT(\"x\",\"abc\")", 0, 0},
      {"ASC(\"A\")", 65, 0},
      {"ASC(\"\")", 0, 0},
      {"YEAR(DATE_TAR)", 2025, 0},
      {"MONTH(DATE_TAR)", 5, 0},
      {"DAY(DATE_TAR)", 1, 0},
      {"YEAR(CTOD(\"\"))", 0, 0},
      {"ROUND(2.675,2)", 2.68, 2},
      {"ROUND(-2.5,0)", -3, 0},
      {"ROUND(1250,-2)", 1300, 0},
      {"INT(-2.7)", -2, 0},
      {"INT(2.7)", 2, 0},
      {"ABS(-3)", 3, 0},
      {"MAX(2,3)", 3, 0},
      {"MIN(2,3)", 2, 0},
      {"RECNO()", 1, 0},
      {"DATE_TAR - CTOD(\"01.04.2025\")", 30, 0},
  };
  Fixture f;
  for (const Case& c : cases) {
    Value v;
    ASSERT_NO_THROW(v = f.run(c.expr)) << c.expr;
    ASSERT_TRUE(v.isNumber()) << c.expr;
    EXPECT_DOUBLE_EQ(v.number(), c.expected) << c.expr;
    // Checked apart from the value because STR without a width prints by this count: a wrong count
    // would change a text even when the number is right.
    EXPECT_EQ(v.numberInfo().dec, c.dec) << c.expr;
  }
}

// STR gives exactly the program's number formatting (which whole numbers reach by a shorter road).
TEST(Semantics, StrMatchesTheNumberFormatting) {
  // The fixed seed gives the same sequence on every run, so a failing combination can be
  // reproduced.
  std::mt19937 rng(7);
  TestRecord rec({N("X", 20, 0, 0)});
  // X is a field of the layout, while W and D are not and are read as variables. One compiled
  // expression can therefore take a new width and precision in each round.
  auto e3 = compile("STR(X, W, D)", &rec);
  plat::expr::VarStore vs;
  // The samples are zero, changes in the number of digits, negatives, fractions and magnitudes up
  // to 1e20, where a shorter path for whole numbers is most likely to differ.
  const double samples[] = {0, 1, -1, 9, 10, -10, 99, 100, 12345, -12345, 999999, 1e14, -1e14,
                            1e15, 123456789012345.0, 0.5, -0.5, 2.675, 1e20, -7.25};
  for (int i = 0; i < 3000; ++i) {
    // The first 400 rounds go through the 20 samples 20 times, each time with other widths. Later
    // rounds take whole numbers from -1000000 to 1000000.
    double v = i < 400 ? samples[i % 20] : double(int(rng() % 2000001) - 1000000);
    // Every seventh value is divided by 100, so numbers with a fraction are mixed in among the
    // whole ones.
    if (i % 7 == 0) v = v / 100;
    // Widths run from 0 to 13 and decimals from 0 to 4, so many numbers do not fit and the
    // overflow form is compared too.
    const int w = int(rng() % 14);
    const int d = int(rng() % 5);
    rec.set("X", Value::num(v, 20, 0));
    vs.setByName("W", Value(w));
    vs.setByName("D", Value(d));
    const std::string got = plat::expr::evalText(*e3, {&rec, nullptr, &vs});
    // For width 0 STR gives an empty text, so the expectation is set here without asking
    // formatNumber().
    const std::string want = w <= 0 ? std::string() : plat::formatNumber(v, w, d);
    ASSERT_EQ(got, want) << "STR(" << v << ", " << w << ", " << d << ")";
  }
}

TEST(Semantics, FunctionsOfTheCurrentRecord) {
  Fixture f;
  f.rec.isDeleted = true;
  f.rec.rec = 42;
  EXPECT_TRUE(f.run("DELETED()").logical());
  EXPECT_EQ(f.run("RECNO()").number(), 42);
  // MAX also takes two dates and returns a date.
  EXPECT_EQ(f.run("MAX(DATE_TAR, CTOD(\"01.01.2025\"))").date(), Date::fromYmd(2025, 5, 1));
  // Without a current area there is no record.
  auto e = compile("RECNO()");
  // An empty context has no record to ask, and the record number is then 0 rather than an error.
  EXPECT_EQ(plat::expr::eval(*e, {}).number(), 0);
}

TEST(Semantics, DateIsTheProgramClock) {
  // The clock is a local passed by address, so it has to be unset before the test ends or the
  // program would be left with a dangling pointer.
  plat::FakeClock clk(Date::fromYmd(2026, 3, 9));
  plat::setClock(&clk);
  EXPECT_EQ(plat::expr::evalText(*compile("DTOS(DATE())"), {}), "20260309");
  plat::setClock(nullptr);
}

TEST(Semantics, BareNamesAreFieldsThenVariables) {
  Fixture f;
  EXPECT_EQ(f.run("NPPSMO").number(), 57);  // the field hides the variable
  EXPECT_EQ(f.run("NSMOFIN").text(), "57_0_99");
  // Compiled without a layout, the current area is asked by name at evaluation time.
  auto e = compile("nppsmo");
  // The name is in lower case and unbound, yet it finds the field NPPSMO, which still comes before
  // the variable of that name.
  EXPECT_EQ(plat::expr::eval(*e, f.ctx()).number(), 57);
  // The same compiled expression without a current area falls through to the variable, so the
  // choice is made at each evaluation.
  EXPECT_EQ(plat::expr::eval(*e, {nullptr, nullptr, &f.vs}).text(), "memvar");
  // A variable changed between evaluations is read afresh.
  auto cond = compile("NSMOFIN = '-1'", &f.rec);
  EXPECT_FALSE(plat::expr::evalLogical(*cond, f.ctx()));
  // The different spelling addresses the same variable. The condition is not compiled again, so
  // its result turns only because the value is read anew.
  f.vs.setByName("nSmoFin", Value("-1"));
  EXPECT_TRUE(plat::expr::evalLogical(*cond, f.ctx()));
}

TEST(Semantics, ProgramWideVariablesWhenNoStoreIsGiven) {
  plat::expr::vars().setByName("CPATHTMP", Value("C:\\TMP\\"));
  // The context has no store of its own, so the name is looked up in the program-wide variables.
  EXPECT_EQ(plat::expr::evalText(*compile("CPATHTMP + \"LOADDAT\""), {}), "C:\\TMP\\LOADDAT");
  // This store outlives the test, so the name is removed to keep it from being found by other
  // tests.
  plat::expr::vars().release("CPATHTMP");
}

// Aliases are looked up at every evaluation: another table under the same alias is seen at once.
struct Aliases : plat::expr::AliasResolver {
  std::string name;
  // Not owned. Null stands for an alias with no table behind it.
  const plat::expr::FieldSource* src = nullptr;
  const plat::expr::FieldSource* area(std::string_view alias) override {
    // The comparison is exact, so ved->Purpose in the test below matches "VED" only because the
    // alias is handed over in upper case.
    return alias == name ? src : nullptr;
  }
};

TEST(Semantics, AliasFieldsResolveAtEvaluationTime) {
  TestRecord ved1({N("NPPLPU", 4, 12), C("PURPOSE", 2, "AB")});
  // The two fields change places and NPPLPU holds another number. A field position remembered from
  // the first table would read the wrong column here.
  TestRecord ved2({C("PURPOSE", 2, "XY"), N("NPPLPU", 4, 345)});  // other layout
  Aliases al;
  al.name = "VED";
  al.src = &ved1;
  // No layout is given, so both fields are searched for through the resolver each time.
  auto e = compile("STR(VED->NPPLPU)+ved->Purpose");
  EXPECT_EQ(plat::expr::evalText(*e, {nullptr, &al, nullptr}), "  12AB");
  al.src = &ved2;
  EXPECT_EQ(plat::expr::evalText(*e, {nullptr, &al, nullptr}), " 345XY");
  // The resolver still knows the name but returns null, which must be reported as a missing alias.
  al.src = nullptr;
  try {
    plat::expr::eval(*e, {nullptr, &al, nullptr});
    FAIL() << "no table under the alias";
  } catch (const plat::Error& err) {
    // The code tells a missing table from a missing field, which is EG_NOVAR below, and the
    // description must name the alias so that a user can find it.
    EXPECT_EQ(err.info().genCode, plat::EG_NOALIAS);
    EXPECT_NE(err.info().description.find("VED"), std::string::npos);
  }
  // The table is put back first, so that the next error can come only from the field name.
  al.src = &ved1;
  try {
    plat::expr::eval(*compile("VED->NOFIELD"), {nullptr, &al, nullptr});
    FAIL() << "no such field";
  } catch (const plat::Error& err) {
    EXPECT_EQ(err.info().genCode, plat::EG_NOVAR);
    EXPECT_NE(err.info().description.find("VED->NOFIELD"), std::string::npos);
  }
}

TEST(Semantics, ApplicationFunctions) {
  // The limits are one to two arguments, and the span's size tells the function whether the second
  // was given. It is registered in mixed case and called in upper and lower case below.
  plat::expr::registerFunction("FFullPathTest", 1, 2, [](std::span<const Value> a) {
    return Value("C:\\RVMO\\" + a[0].text() + (a.size() > 1 ? a[1].text() : std::string()));
  });
  EXPECT_TRUE(plat::expr::isFunction("ffullpathtest"));
  // The last literal of the expression is a single backslash in quotes: in expression text a
  // backslash is an ordinary character and does not escape the quote.
  EXPECT_EQ(plat::expr::evalText(*compile("FFULLPATHTEST(\"DATA\") + \"\\\""), {}), "C:\\RVMO\\DATA\\");
  EXPECT_EQ(plat::expr::evalText(*compile("ffullpathtest(\"A\", \"B\")"), {}), "C:\\RVMO\\AB");
  try {
    // The argument count is checked when compiling, so the call fails before anything is
    // evaluated.
    compile("FFULLPATHTEST()");
    FAIL() << "too few arguments";
  } catch (const plat::Error& err) {
    EXPECT_EQ(err.info().genCode, plat::EG_ARG);
  }
  // A built-in name is refused in any case, and IIF below is refused as well, so an application
  // cannot change what existing keys mean.
  EXPECT_THROW(plat::expr::registerFunction("Str", 1, 1, [](std::span<const Value>) { return Value(); }),
               plat::Error);
  EXPECT_THROW(plat::expr::registerFunction("IIF", 3, 3, [](std::span<const Value>) { return Value(); }),
               plat::Error);
}

TEST(Semantics, CompiledOnceEvaluatedOnManyRows) {
  TestRecord rec({N("N", 3, 0)});
  auto e = compile("STR(N*2,3)", &rec);
  for (int i = 0; i < 5; ++i) {
    // Only the value in the record changes between rounds. The compiled expression goes on reading
    // the same field, giving "  0", "  2" and so on up to "  8".
    rec.set("N", Value::num(i, 3, 0));
    EXPECT_EQ(plat::expr::evalText(*e, {&rec, nullptr, nullptr}), plat::padl(std::to_string(i * 2), 3));
  }
  EXPECT_EQ(e->text(), "STR(N*2,3)");
  // The layout is kept as the address given to compile(), not as a copy.
  EXPECT_EQ(e->layout(), &rec);
}

}  // namespace
