// tests/platform/expr/errors_test.cpp: bad expression texts and bad values give clear errors that
// quote the text; hostile input (deep nesting, random bytes) never crashes or hangs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/expr/expr.hpp"
#include "test_record.hpp"

namespace {

using namespace exprtest;
using plat::expr::compile;

// Runs f, expecting plat::Error with that general code; returns the error.
template <class F>
plat::ErrorInfo expectError(F f, int genCode, const std::string& what) {
  // There are three ways to fail: a plat::Error with another code, an exception of another kind,
  // or no exception. Each adds a failure that carries the given label without stopping the test,
  // so a table of cases runs to its end.
  try {
    f();
  } catch (const plat::Error& e) {
    EXPECT_EQ(e.info().genCode, genCode) << what << ": " << e.info().description;
    return e.info();
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << ": not a plat::Error: " << e.what();
    // The empty result lets the caller go on; its own checks on the description will then fail as
    // well.
    return {};
  }
  ADD_FAILURE() << what << ": no error";
  return {};
}

TEST(CompileErrors, QuoteTheText) {
  // The text is a std::string and not a pointer because one case holds a zero byte, at which a C
  // string would end.
  struct Case {
    std::string text;
    int genCode;
  } cases[] = {
      {"Str(NppSmo)+Fooo(NppDoctor)", plat::EG_NOFUNC},
      {"STR(X", plat::EG_SYNTAX},
      {"STR(X,", plat::EG_SYNTAX},
      {"\"abc", plat::EG_SYNTAX},
      {"'abc\"", plat::EG_SYNTAX},
      {"[abc", plat::EG_SYNTAX},
      {"1 +", plat::EG_SYNTAX},
      {"", plat::EG_SYNTAX},
      {"   ", plat::EG_SYNTAX},
      {"1 2", plat::EG_SYNTAX},
      {"(1", plat::EG_SYNTAX},
      {"1)", plat::EG_SYNTAX},
      {"a = b = c", plat::EG_SYNTAX},
      {"a ..AND. b", plat::EG_SYNTAX},
      {".XOR.", plat::EG_SYNTAX},
      {"VED->", plat::EG_SYNTAX},
      {"VED->(1)", plat::EG_SYNTAX},
      {"x := 1", plat::EG_SYNTAX},
      {"a; b", plat::EG_SYNTAX},
      {"&cMacro", plat::EG_SYNTAX},
      {std::string("Фамилия"_cp), plat::EG_SYNTAX},
      {std::string("A\0B", 3), plat::EG_SYNTAX},
      {"STR()", plat::EG_ARG},
      {"STR(1,2,3,4)", plat::EG_ARG},
      {"IIF(.T., 1)", plat::EG_ARG},
      {"DATE(1)", plat::EG_ARG},
  };
  for (const Case& c : cases) {
    plat::ErrorInfo i = expectError([&] { compile(c.text); }, c.genCode, c.text);
    // The quotes are part of what is looked for, so the whole text must appear, and the empty text
    // has to show up as a pair of quotes.
    EXPECT_NE(i.description.find("\"" + c.text + "\""), std::string::npos) << i.description;
    EXPECT_EQ(i.operation, c.text);
  }
}

TEST(CompileErrors, UnknownFunctionIsNamed) {
  plat::ErrorInfo i = expectError([] { compile("Str(NppSmo)+Fooo(NppDoctor)"); }, plat::EG_NOFUNC, "");
  // The expression spells the name "Fooo" while the message gives it in capitals, so the search is
  // for the folded form.
  EXPECT_NE(i.description.find("FOOO"), std::string::npos) << i.description;
}

TEST(CompileErrors, SyntaxErrorGivesThePosition) {
  plat::ErrorInfo i = expectError([] { compile("STR(NPPSMO) + * 2"); }, plat::EG_SYNTAX, "");
  // Positions count from 1: "STR(NPPSMO)" takes 1 to 11, the plus is at 13 and the misplaced
  // asterisk at 15.
  EXPECT_NE(i.description.find("position 15"), std::string::npos) << i.description;
}

TEST(CompileErrors, DeepNestingIsRefusedWithoutOverflowingTheStack) {
  // Far beyond the nesting limit, while the 100 levels at the end of this test must still be
  // accepted.
  const int n = 10000;
  const std::string parens = std::string(n, '(') + "1" + std::string(n, ')');
  expectError([&] { compile(parens); }, plat::EG_COMPLEXITY, "parentheses");
  std::string calls;
  for (int i = 0; i < n; ++i) calls += "UPPER(";
  calls += "\"a\"" + std::string(n, ')');
  expectError([&] { compile(calls); }, plat::EG_COMPLEXITY, "calls");
  std::string powers = "2";
  // The chain has no brackets, yet each further power counts as one more level. A chain of
  // additions, as in the next test, does not.
  for (int i = 0; i < n; ++i) powers += "^2";
  expectError([&] { compile(powers); }, plat::EG_COMPLEXITY, "powers");
  // An unclosed run of parentheses is refused the same way.
  expectError([&] { compile(std::string(n, '(')); }, plat::EG_COMPLEXITY, "unclosed");
  // Nesting within the limit works.
  EXPECT_EQ(plat::expr::eval(*compile(std::string(100, '(') + "1" + std::string(100, ')')), {}).number(), 1);
}

TEST(CompileErrors, LongFlatExpressionsAreFine) {
  std::string sum = "1";
  // Length alone is no reason to refuse. The value 1 + 20000 = 20001 also shows that no term was
  // dropped.
  for (int i = 0; i < 20000; ++i) sum += "+1";
  EXPECT_EQ(plat::expr::eval(*compile(sum), {}).number(), 20001);
  // The count is odd on purpose: 10001 negations turn true into false, whereas ignoring them all
  // would leave it true.
  std::string nots = std::string(10001, '!') + ".T.";
  EXPECT_FALSE(plat::expr::evalLogical(*compile(nots), {}));
  std::string ors = ".F.";
  for (int i = 0; i < 20000; ++i) ors += " .OR. .F.";
  EXPECT_FALSE(plat::expr::evalLogical(*compile(ors), {}));
}

TEST(EvalErrors, BadValuesAndNames) {
  TestRecord rec = ldatRecord();
  plat::expr::VarStore vs;
  struct Case {
    std::string text;
    int genCode;
    std::string named;  // what the description must name
  } cases[] = {
      {"1 + \"a\"", plat::EG_ARG, "+"},
      {"\"a\" - 1", plat::EG_ARG, "-"},
      {"DATE_TAR + DATE_TAR", plat::EG_ARG, "+"},
      {"DATE_TAR + 10^300", plat::EG_ARG, "+"},
      {"DATE_TAR - 10^20", plat::EG_ARG, "-"},
      {"\"a\" * 2", plat::EG_ARG, "*"},
      {"1 = \"1\"", plat::EG_ARG, "="},
      {"1 $ \"1\"", plat::EG_ARG, "$"},
      {"UPPER(1)", plat::EG_ARG, "UPPER"},
      {"STR(\"1\")", plat::EG_ARG, "STR"},
      {"DTOS(\"20250101\")", plat::EG_ARG, "DTOS"},
      {"LEFT(\"abc\", \"1\")", plat::EG_ARG, "LEFT"},
      {".T. .AND. 1", plat::EG_ARG, ".AND."},
      {".NOT. 1", plat::EG_ARG, ".NOT."},
      {"IIF(1, 2, 3)", plat::EG_ARG, "IIF"},
      {"-\"a\"", plat::EG_ARG, "-"},
      {"NOSUCHNAME", plat::EG_NOVAR, "NOSUCHNAME"},
      {"M->NPPSMO", plat::EG_NOVAR, "M->NPPSMO"},
      {"FIELD->NOSUCH", plat::EG_NOVAR, "FIELD->NOSUCH"},
      {"XX->NPPSMO", plat::EG_NOALIAS, "XX"},
      {"REPLICATE(\"x\", 100000)", plat::EG_STROVERFLOW, "REPLICATE"},
      {"SPACE(70000)", plat::EG_STROVERFLOW, "SPACE"},
      {"STR(1, 100000)", plat::EG_STROVERFLOW, "STR"},
      {"PADL(\"a\", 2000000000)", plat::EG_STROVERFLOW, "PADL"},
      {"REPLICATE(\"x\", 40000) + REPLICATE(\"y\", 40000)", plat::EG_STROVERFLOW, "+"},
  };
  // In the last case each half of 40000 characters is accepted and only the joined 80000 are too
  // long, which is why the error must name the plus and not REPLICATE.
  for (const Case& c : cases) {
    // Compiling stands outside expectError: these texts are well formed and must compile, and only
    // evaluation may refuse them.
    auto e = compile(c.text, &rec);
    plat::ErrorInfo i =
        expectError([&] { plat::expr::eval(*e, {&rec, nullptr, &vs}); }, c.genCode, c.text);
    // The message has to name the operator, function or name at fault as well as quote the whole
    // expression.
    EXPECT_NE(i.description.find(c.named), std::string::npos) << i.description;
    EXPECT_NE(i.description.find("\"" + c.text + "\""), std::string::npos) << i.description;
  }
}

TEST(EvalErrors, ResultOfTheWrongType) {
  // The expression itself is sound and gives a number; the error comes from asking for a text or a
  // logical value.
  auto e = compile("1 + 1");
  expectError([&] { plat::expr::evalText(*e, {}); }, plat::EG_DATATYPE, "text");
  expectError([&] { plat::expr::evalLogical(*e, {}); }, plat::EG_DATATYPE, "logical");
}

// A field name needs a current area when the expression is evaluated.
TEST(EvalErrors, FieldWithoutCurrentArea) {
  TestRecord rec = ldatRecord();
  auto e = compile("STR(NppSmo)", &rec);
  // The field was resolved against the record when compiling, but the empty context offers no area
  // to read it from.
  expectError([&] { plat::expr::eval(*e, {}); }, plat::EG_NOVAR, "no area");
}

// Random texts and mutations of real keys: every one compiles or is refused with plat::Error, and
// what compiles evaluates or fails with plat::Error.
TEST(Fuzz, RandomAndMutatedTextsNeverCrash) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(20250501);
  const std::vector<std::string> seeds = {
      R"k(Str(NppLpu)+Str(Place)+Str(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Str(Prizn_ZS)+Pens+DToS(Date_Tar)+Str(Over_MZ)+Str(Mut_FD)+Str(Attach)+ DtoS(Date_Lech)+Str(Pr_Nov)+ Str(Obr_Vis)+Str(Cnt_Vis)+Str(Spec1_V)+Kval+Purp7+Spec1_Fld)k",
      R"k(If(Detail=3,"3","0")+If(Mut_FD=1,"0","1")+If(Attach=NppLpu,"0","1")+If(Place=7,"1","0")+ Str(Place)+Str(NppDoctor))k",
      "1=3 .OR.1=1 .AND. nSmoFin!='-1' .OR.1=2 .AND. nSmoFin ='-1'",
      "TRANSFORM(SUMMA, \"@Z 9,999,999.99\") + PADC(UPPER(SMO_NAME), 40, \"*\") + STRZERO(-NPPSMO, 6, 2)",
      "SUBSTR(SPEC1_FLD, AT(\".\", SPEC1_FLD) + 1, 3) $ \"001\" .AND. !EMPTY(DATE_LECH - 30)",
      "ROUND(SUMMA / (PR - 100) ** 2 % 7, -1) >= VAL(LTRIM(STR(MODEL_ID))) .OR. DESCEND(KVAL) < CHR(200)",
  };
  const std::string alphabet =
      "()+-*/%^=!<>#$,.\"'[]->&:;ABCDEFNTYSTRIFDLV0123456789 _abcxyz\xA0\xE0\x80\xFF\t";
  const std::vector<std::string> pieces = {
      "STR(", "DTOS(", "IIF(", "SUBSTR(", "REPLICATE(", "SPACE(", "TRANSFORM(", "VAL(", "->", ".AND.",
      ".OR.", ".NOT.", ".T.", ".F.", "\"", "'", "[", "]", "(", ")", ",", "==", "!=", "<=", "$",
      "99999999", "-1e308", "1/0", "NppSmo", "Date_Tar", "Spec1_Fld", "VED->", "M->", "FIELD->", "2^",
      "1000000000", "0.000001", "CTOD(\"", "PADL(", "STRZERO(",
  };
  TestRecord rec = ldatRecord();
  plat::expr::VarStore vs;
  // Two of the three kinds of text can mention this variable through the seeds or chance; with a
  // value set, the financing condition can be evaluated to its end.
  vs.setByName("NSMOFIN", Value("-1"));
  int compiled = 0, refused = 0;
  // Sorts a text into compiled or refused and swallows only plat::Error. An exception of any other
  // kind gets out of here and fails the test.
  auto tryOne = [&](const std::string& text) {
    plat::expr::CompiledPtr e;
    try {
      // About half of the texts are compiled without a record, so field names are met both with
      // and without a structure to look them up in.
      e = compile(text, (rng() & 1) ? &rec : nullptr);
    } catch (const plat::Error&) {
      ++refused;
      return;
    }
    ++compiled;
    try {
      // keyOf shares the try block with eval, so it is reached only when the plain evaluation has
      // succeeded.
      plat::expr::eval(*e, {&rec, nullptr, &vs});
      (void)plat::expr::keyOf(*e, rec);
    } catch (const plat::Error&) {
    }
  };
  for (int i = 0; i < 4000; ++i) {
    std::string s;
    switch (i % 3) {
      case 0: {  // random characters
        // Lengths run from 0 to 39, so the empty text occurs too.
        const int len = int(rng() % 40);
        for (int k = 0; k < len; ++k) s += alphabet[rng() % alphabet.size()];
        break;
      }
      case 1: {  // random pieces
        const int len = int(rng() % 12);
        for (int k = 0; k < len; ++k) s += pieces[rng() % pieces.size()];
        break;
      }
      default: {  // a real expression with a few edits
        s = seeds[rng() % seeds.size()];
        const int edits = 1 + int(rng() % 4);
        // Erasing can use up the whole text; the check for emptiness keeps the modulo below from
        // dividing by zero.
        for (int k = 0; k < edits && !s.empty(); ++k) {
          const std::size_t at = rng() % s.size();
          switch (rng() % 4) {
            // Removes one to three characters; near the end of the text erase takes only what is
            // left.
            case 0: s.erase(at, 1 + rng() % 3); break;
            case 1: s.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            case 2: s[at] = alphabet[rng() % alphabet.size()]; break;
            default: s.insert(at, pieces[rng() % pieces.size()]); break;
          }
        }
        break;
      }
    }
    // The text is streamed into the message, since it is the only way to see which random input
    // was at fault.
    ASSERT_NO_FATAL_FAILURE(tryOne(s)) << s;
  }
  // Both outcomes occur, so the generator exercises the parser and the evaluator.
  EXPECT_GT(compiled, 100);
  // Without these two bounds the test would still pass if the compiler refused, or accepted,
  // everything it was given.
  EXPECT_GT(refused, 100);
}

}  // namespace
