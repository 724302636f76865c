// tests/platform/expr/varstore_test.cpp: memory variables by name with PUBLIC and PRIVATE scopes.
#include <gtest/gtest.h>

#include "platform/core/error.hpp"
#include "platform/expr/varstore.hpp"

namespace {

using plat::Value;
using plat::expr::ScopeGuard;
using plat::expr::VarStore;

// Follows variables from creation to the end of their scope: lookups ignore case, declarations
// create a public or a private, and assignment goes to the visible variable of that name.
// ScopeGuard objects are nested as C++ blocks, so the checks after a closing brace see what the
// guard's destructor left behind. The last test repeats this on the store behind vars(), which
// keeps its contents between calls.
TEST(VarStore, NamesAreCaseInsensitive) {
  VarStore vs;
  vs.setByName("nSmoFin", Value("57_0_99"));
  EXPECT_TRUE(vs.exists("NSMOFIN"));
  EXPECT_EQ(vs.getByName("nsmofin").text(), "57_0_99");
  vs.setByName("NSMOFIN", Value("-1"));
  EXPECT_EQ(vs.find("nSmoFin")->text(), "-1");
}

TEST(VarStore, MissingVariableIsAnError) {
  VarStore vs;
  EXPECT_FALSE(vs.exists("X"));
  EXPECT_EQ(vs.find("X"), nullptr);
  try {
    // The call is wrapped in try instead of EXPECT_THROW because the error's fields are checked
    // too: its code, and the name, which is reported in upper case.
    vs.getByName("nKoef7K");
    FAIL();
  } catch (const plat::Error& e) {
    EXPECT_EQ(e.info().genCode, plat::EG_NOVAR);
    EXPECT_NE(e.info().description.find("NKOEF7K"), std::string::npos);
  }
}

TEST(VarStore, PrivatesEndWithTheirScopeAndUncoverOuterVariables) {
  VarStore vs;
  vs.declarePublic("CPATHDAT", Value("C:\\DATA\\"));
  vs.declarePublic("LFLAG");
  EXPECT_FALSE(vs.getByName("LFLAG").logical());  // PUBLIC starts as .F.
  {
    ScopeGuard outer(vs);
    vs.declarePrivate("CPATHDAT", Value("C:\\TMP\\"));  // hides the public one
    // No NKOEF7K exists yet, so the assignment creates one that belongs to the outer scope; it is
    // gone after that block.
    vs.setByName("nKoef" + std::string("7") + "K", Value(1.5));  // created by a macro assignment
    vs.setByName("LFLAG", Value(true));  // assigns the visible public
    EXPECT_EQ(vs.getByName("CPATHDAT").text(), "C:\\TMP\\");
    {
      ScopeGuard inner(vs);
      // Hides the outer 1.5 until the inner guard ends.
      vs.declarePrivate("NKOEF7K", Value(2.0));
      EXPECT_EQ(vs.getByName("NKOEF7K").number(), 2.0);
      vs.setByName("CPATHDAT", Value("D:\\"));  // the outer private
    }
    EXPECT_EQ(vs.getByName("NKOEF7K").number(), 1.5);
    EXPECT_EQ(vs.getByName("CPATHDAT").text(), "D:\\");
  }
  EXPECT_FALSE(vs.exists("NKOEF7K"));
  EXPECT_EQ(vs.getByName("CPATHDAT").text(), "C:\\DATA\\");
  // The assignment went to the public itself, so its value outlives the guard.
  EXPECT_TRUE(vs.getByName("LFLAG").logical());
}

TEST(VarStore, ReleaseInsideAScopeLeavesOuterVariablesAlone) {
  VarStore vs;
  vs.declarePublic("V", Value(1));
  {
    ScopeGuard g(vs);
    vs.declarePrivate("V", Value(2));
    vs.release("V");  // the private goes; the public is visible again
    EXPECT_EQ(vs.getByName("V").number(), 1);
    vs.declarePrivate("V", Value(3));
    vs.declarePrivate("V", Value(4));  // declared again in the same scope: one variable
    EXPECT_EQ(vs.getByName("V").number(), 4);
  }
  EXPECT_EQ(vs.getByName("V").number(), 1);
  vs.release("V");
  EXPECT_FALSE(vs.exists("V"));
}

TEST(VarStore, ProgramWideStoreAndDefaultGuard) {
  {
    // Without an argument the guard works on the store that vars() returns.
    ScopeGuard g;
    plat::expr::vars().setByName("TMPVAR_SCOPE", Value("x"));
    EXPECT_TRUE(plat::expr::vars().exists("TMPVAR_SCOPE"));
  }
  EXPECT_FALSE(plat::expr::vars().exists("TMPVAR_SCOPE"));
}

}  // namespace
