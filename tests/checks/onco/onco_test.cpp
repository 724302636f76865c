// tests/checks/onco/onco_test.cpp: the malignancy test, the services text from the work copy or
// the companion, the rule table of a period, and the checks of the suspicion flag, the case
// block, its tests and contraindications, the referrals and the consilia.
#include <gtest/gtest.h>

#include "checks/onco.hpp"
#include "recvcore/state.hpp"
#include "tests/checks/onco/fixture.hpp"

using namespace plat::text::literals;
using namespace oncotest;
using testsupport::CheckCase;

namespace {

// Gives a std::string that can be extended with +, which the expected details need when a Russian
// text is joined to a quoted block.
std::string cp(std::string_view v) { return std::string(v); }
std::string q(const std::string& v) { return "\"" + v + "\""; }

// Sets up one bench with the shared tables for a test. GoogleTest builds a new object for each
// TEST_F, so tables and context start afresh there, but the cases inside one test share b_. Some
// tests use this and read b_.rx after a run to see what the check left in the context.
// rc::DDATE_END and rc::AERR live outside the bench.
class Onco : public ::testing::Test {
 protected:
  void SetUp() override { oncologyTables(b_); }
  // Runs the case with the March context (and its own overrides after) and the call given.
  void run(const char* what, FieldValues record, std::function<void(chk::CheckEnv&)> call,
           std::vector<rc::ErrEntry> entries,
           std::function<void(chk::RecordContext&)> more = {}) {
    CheckCase c{what, {}, std::move(record), {}, [more](chk::RecordContext& x) {
                  march(x);
                  // march() marks the record as malignant, which would be wrong for the cases on
                  // I10 or D70. The flag is cleared here and worked out from the diagnosis just
                  // before the call.
                  x.LDS_ONKO = false;
                  // The overrides of the case come last, so they win over both the March values
                  // and the cleared flag.
                  if (more) more(x);
                }};
    c.call = [call](chk::CheckEnv& e) {
      // C50.9 turns the flag on and I10 leaves it off. The "or" keeps a flag that the case itself
      // has switched on through more.
      e.rx.LDS_ONKO = e.rx.LDS_ONKO || chk::dsOnko(e.rec.text("COD_MKB"));
      // The end date is held in the context and in a global as well. Both must agree, also when
      // more has moved the date, as the April 2024 case does; otherwise a check reading the global
      // would see the date of an earlier case.
      rc::DDATE_END = e.rx.DDATE_END;
      call(e);
    };
    c.entries = std::move(entries);
    b_.runCase(c);
  }
  static void caseBlock(chk::CheckEnv& e) { chk::PCHONK_SL(e, "202503"); }
  CheckBench b_;
};

// The values sit on both sides of the borders: D44.9 is out and D45 in, D47.9 is in and D48.0 out.
// The empty text and the cut heading "D4" must give false too. No table is involved, so the test
// does without the fixture.
TEST(OncoDiagnosis, MalignantHeadings) {
  struct Case {
    const char* ds;
    bool malignant;
  };
  const Case cases[] = {{"C50.9", true}, {"D05.1", true}, {"D45", true}, {"D46.1", true},
                        {"D47.9", true}, {"D44.9", false}, {"D48.0", false}, {"D70", false},
                        {"I10", false}, {"", false}, {"D4", false}};
  for (const auto& c : cases) EXPECT_EQ(chk::dsOnko(c.ds), c.malignant) << c.ds;
}

// UNONK_USL joins ONK_USL, ONK_USL1, ONK_USL2 and ONK_USL3 until it meets an empty one. For 202501
// and 202503 the fields come from the companion, for 202412 from the work copy.
TEST_F(Onco, ServicesTextByReceiveMonth) {
  // The first row gives "AB": the blank after A is cut, B is added, the empty ONK_USL2 ends the
  // joining and C is not reached.
  const std::vector<FieldValues> companion = {
      {{"GUID1", Value("G1")}, {"ONK_USL", Value("A ")}, {"ONK_USL1", Value("B")},
       {"ONK_USL2", Value("")}, {"ONK_USL3", Value("C")}},
      {{"GUID1", Value("G2")}, {"ONK_USL", Value("X")}}};
  struct Case {
    const char* what;
    std::string month;
    FieldValues record;
    std::optional<std::vector<FieldValues>> companion;
    std::string text;
  };
  // The work copy uses small letters and the companion capitals, so the result shows which source
  // was read.
  const FieldValues own = {{"GUID1", Value("G1")}, {"ONK_USL", Value("a ")},
                           {"ONK_USL1", Value("b")}, {"ONK_USL2", Value("c")}};
  // Two rows expect an empty text although the work copy has one: when the record is absent from
  // the companion or no companion is open, there is no falling back to the work copy.
  const std::vector<Case> cases = {
      {"companion up to the first empty field", "202501", own, companion, "AB"},
      {"record absent from the companion", "202503", with(own, {{"GUID1", Value("G3")}}),
       companion, ""},
      {"no companion open", "202501", own, std::nullopt, ""},
      {"work copy before 2025", "202412", own, companion, "abc"},
      {"work copy stops at an empty field", "202412", with(own, {{"ONK_USL1", Value("")}}),
       std::nullopt, "a"},
  };
  for (const auto& c : cases) {
    // The receive month alone picks the source, so these cases leave the record context as the
    // bench gives it and do not go through run().
    CheckCase k{c.what, [m = c.month](chk::ReceiveContext& r) { r.CYEARMONTH = m; }, c.record};
    k.companion = c.companion;
    k.call = [t = c.text](chk::CheckEnv& e) {
      EXPECT_EQ(e.call("UNONK_USL").text(), t);
      // The text is both returned and stored. The case block and services checks take it from
      // CONK_USL, so a correct return value alone would not be enough.
      EXPECT_EQ(e.rx.CONK_USL, t);
    };
    b_.runCase(k);
  }
}

// Rules are picked by period: none for 202401, twelve for 202405, twenty for 202503. They are
// addressed by position below, so a row inserted in the middle of a table moves the expected ones.
TEST_F(Onco, TestRulesOfThePeriod) {
  EXPECT_TRUE(chk::testRules("202401").empty());
  const auto old = chk::testRules("202405");
  ASSERT_EQ(old.size(), 12u);
  EXPECT_EQ(old[9].listText, "{001235,001705,002120,002121}");
  const auto now = chk::testRules("202503");
  ASSERT_EQ(now.size(), 20u);
  EXPECT_EQ(now[1].code, "002F.00.0561");
  EXPECT_EQ(now[19].testCode, "6");
  // One month later the table has other contents at the same positions: the second row goes from
  // 002F.00.0561 to 002F.00.0580. This guards the border between March and April 2025.
  const auto later = chk::testRules("202504");
  EXPECT_EQ(later[1].code, "002F.00.0580");
  EXPECT_EQ(later[1].testCode, "13");
  EXPECT_EQ(later[1].result, "27");
  EXPECT_EQ(later[19].code, "002F.00.0581");
  EXPECT_EQ(later[19].drugs, std::vector<std::string>{"002297"});
  // Blanks after the diagnosis must not prevent a match, while C48.3 lies outside the rule
  // although its heading is the same.
  EXPECT_TRUE(chk::ruleMatches(later[8], "C48.1  "));
  EXPECT_FALSE(chk::ruleMatches(later[8], "C48.3"));
  // a row survives its trip through the context
  chk::TestRule r = old[1];
  // One flag is set and the other left false on purpose: if toValue and ruleOf mixed up the two,
  // the checks below would show it.
  r.testFlag = true;
  r.detail = "(B_Diag=x)";
  // The context holds its rules as values in ATESTREGNUM, and the checks turn them back with
  // ruleOf. A field lost on the way would lose the flags that one check sets for a later one.
  const chk::TestRule back = chk::ruleOf(chk::toValue(r));
  EXPECT_EQ(back.drugs, r.drugs);
  EXPECT_TRUE(back.testFlag);
  EXPECT_FALSE(back.drugFlag);
  EXPECT_EQ(back.detail, r.detail);
}

TEST_F(Onco, SuspicionFlag) {
  auto call = [](chk::CheckEnv& e) { chk::PCHDS_ONK(e); };
  // I10 leaves LDS_ONKO off in run(), so the flag is tested here without a malignant diagnosis
  // beside it.
  const FieldValues r = with(malignant(), {{"COD_MKB", Value("I10")}});
  // The value 2 is reported by itself. The value 1 is accepted on a plain record and becomes an
  // error through another field: DETAIL 3 gives 1507, and DISP_TYP 1 together with P_OTK 1 gives
  // 1508.
  run("suspicion 2", with(r, {{"DS_ONK", Value(2)}}), call, {{1237, "(Ds_Onk=2)", ""}});
  run("a dialysis service", with(r, {{"DS_ONK", Value(1)}, {"DETAIL", Value(3)}}), call,
      {{1507, "(Ds_Onk=1)", ""}});
  run("a refusal on an examination", with(r, {{"DS_ONK", Value(1)}, {"DISP_TYP", Value(1)},
                                               {"P_OTK", Value(1)}}),
      call, {{1508, "(Ds_Onk=1)", ""}});
  run("suspicion 1", with(r, {{"DS_ONK", Value(1)}}), call, {});
  run("no suspicion", r, call, {});
  // The record is the one that passed as "suspicion 1". The entry 2255 comes from the context
  // alone, through LDN3 and the DN_ONCO parameter.
  run("dispensary oncology observation", with(r, {{"DS_ONK", Value(1)}}), call,
      {{2255, "(Ds_Onk=1)", ""}},
      [](chk::RecordContext& x) { x.LDN3 = true; x.CPARAM_EX = "{DN_ONCO=1}"; });
}

// Runs PCHONK_SL over one block at a time. Most rows change a single thing in the valid record, so
// the entries can be traced to it. Where two or three entries are listed, the one change breaks
// several rules, as an empty block does with 1316 and 1381.
TEST_F(Onco, CaseBlock) {
  const FieldValues m = malignant();
  const std::string empty = "<ONK_SL></ONK_SL>";
  const auto block = [](const std::string& inner) { return "<ONK_SL>" + inner + "</ONK_SL>"; };
  // Most details quote the whole block after "Onk_Sl=". The stage entry 1250 writes the name in
  // capitals, so it is spelled out there.
  const auto S = [](const std::string& b) { return "Onk_Sl=" + q(b); };
  // T, N and M are present and have rows for C50, which leaves MTSTZ as the one thing to report.
  // Without them the primary case would also bring 1382, 1383 and 1384.
  const std::string primary = block("<DS1_T>0</DS1_T><STAD>1</STAD><ONK_T>1</ONK_T><ONK_N>1</ONK_N>"
                                    "<ONK_M>1</ONK_M><MTSTZ>0</MTSTZ>");
  const std::string relapse = block("<DS1_T>1</DS1_T><STAD>1</STAD><MTSTZ>0</MTSTZ>");
  // Height and body surface are given without the weight. The same block serves two cases: with
  // drug therapy in the services it brings 1454, without it 2124.
  const std::string drug = block("<DS1_T>3</DS1_T><STAD>1</STAD><HEI>170</HEI><BSA>1.8</BSA>");
  const std::string withProt = block("<DS1_T>3</DS1_T><STAD>1</STAD><B_PROT></B_PROT>");
  const std::string diag3 = "<DIAG_DATE>2025-03-01</DIAG_DATE><DIAG_TIP>3</DIAG_TIP><DIAG_CODE>1</DIAG_CODE>";
  const std::string withDiag = block("<DS1_T>3</DS1_T><STAD>1</STAD><B_DIAG>" + diag3 + "</B_DIAG>");
  // PCHONK_SL is called alone here, so the services text it looks at has to be put into the
  // context by hand.
  auto drugs = [](chk::RecordContext& x) { x.CONK_USL = "<ONK_USL><USL_TIP>2</USL_TIP></ONK_USL>"; };
  struct Case {
    const char* what;
    FieldValues record;
    std::vector<rc::ErrEntry> entries;
    // The empty default lets a row leave this out; run() tests for it before calling.
    std::function<void(chk::RecordContext&)> more{};
  };
  // The rows with and without a block show who needs one: a malignant case without it brings 1569,
  // the same case with DS_ONK 1 nothing, and I10 with a block 1568. Doses work in both directions:
  // SOD without radiation gives 1259, radiation (USL_TIP 3) without doses gives 1260 and 1385. The
  // reason matters as well: DS1_T 0 asks an adult for T, N and M, while DS1_T 3 passes without
  // them.
  const std::vector<Case> cases = {
      {"a valid block", m, {}},
      {"an empty block", with(m, {{"ONK_SL", Value(empty)}}),
       {{1316, "(" + S(empty) + ")", ""}, {1381, "(Ds1_T=\"\", " + S(empty) + ")", ""}}},
      {"no block on a malignant case", with(m, {{"ONK_SL", Value("")}}), {{1569, "", ""}}},
      {"no block on a suspicion", with(m, {{"ONK_SL", Value("")}, {"DS_ONK", Value(1)}}), {}},
      {"a block on I10", with(m, {{"COD_MKB", Value("I10")}}),
       {{1568, "(" + S(kCaseBlock) + ")", ""}}},
      {"a block on D70", with(m, {{"COD_MKB", Value("D70")}, {"COD_MKB1", Value("C50.9")}}),
       {{1568, "(Cod_Mkb1=C50.9," + S(kCaseBlock) + ")", ""}}},
      {"a block on an examination", with(m, {{"DISP_TYP", Value(1)}}),
       {{1245, "(" + S(kCaseBlock) + ")", ""}}},
      {"a block twice", with(m, {{"ONK_SL", Value(kCaseBlock + kCaseBlock)}, {"DISP_TYP", Value(1)}}),
       {{1759, "(" + S(kCaseBlock + kCaseBlock) + ")", ""},
        {1245, "(" + S(kCaseBlock + kCaseBlock) + ")", ""}}},
      {"distant metastases 0 on a relapse", with(m, {{"ONK_SL", Value(relapse)}}),
       {{1655, "(Mtstz=\"0\", Ds1_T=\"1\", " + S(relapse) + ")", ""}}},
      {"distant metastases on a primary case", with(m, {{"ONK_SL", Value(primary)}}),
       {{1258, "(Mtstz=\"0\", Ds1_T=\"0\", " + S(primary) + ")", ""}}},
      {"a primary adult case without T, N, M",
       with(m, {{"ONK_SL", Value(block("<DS1_T>0</DS1_T><STAD>1</STAD>"))}}),
       {{1382, "(Ds1_T=\"0\", " + S(block("<DS1_T>0</DS1_T><STAD>1</STAD>")) + ")", ""},
        {1383, "(Ds1_T=\"0\", " + S(block("<DS1_T>0</DS1_T><STAD>1</STAD>")) + ")", ""},
        {1384, "(Ds1_T=\"0\", " + S(block("<DS1_T>0</DS1_T><STAD>1</STAD>")) + ")", ""}}},
      {"a reason not in N018", with(m, {{"ONK_SL", Value(block("<DS1_T>7</DS1_T><STAD>1</STAD>"))}}),
       {{1315, "(Ds1_T=\"7\", " + S(block("<DS1_T>7</DS1_T><STAD>1</STAD>")) + ")", ""}}},
      {"a stage not of the diagnosis", with(m, {{"ONK_SL", Value(block("<DS1_T>3</DS1_T><STAD>2</STAD>"))}}),
       {{1250, "(STAD=\"2\", ONK_SL=" + q(block("<DS1_T>3</DS1_T><STAD>2</STAD>")) + ")", ""}}},
      {"drug therapy without the weight", with(m, {{"ONK_SL", Value(drug)}}),
       {{1454, "(" + S(drug) + ")", ""}}, drugs},
      {"no drug therapy: the body surface needs a weight", with(m, {{"ONK_SL", Value(drug)}}),
       {{2124, "(" + S(drug) + ")", ""}}},
      {"a weight of 500", with(m, {{"ONK_SL", Value(block("<DS1_T>3</DS1_T><STAD>1</STAD><WEI>500</WEI>"))}}),
       {{1514, "(Wei=\"500\", " + S(block("<DS1_T>3</DS1_T><STAD>1</STAD><WEI>500</WEI>")) + ")", ""}}},
      {"radiation doses without radiation",
       with(m, {{"ONK_SL", Value(block("<DS1_T>3</DS1_T><STAD>1</STAD><SOD>2</SOD>"))}}),
       {{1259, "(SOD=\"2\", " + S(block("<DS1_T>3</DS1_T><STAD>1</STAD><SOD>2</SOD>")) + ")", ""}}},
      {"radiation without doses", m,
       {{1260, "(" + S(kCaseBlock) + ")", ""}, {1385, "(" + S(kCaseBlock) + ")", ""}},
       [](chk::RecordContext& x) { x.CONK_USL = "<ONK_USL><USL_TIP>3</USL_TIP></ONK_USL>"; }},
      {"an empty contraindication list", with(m, {{"ONK_SL", Value(withProt)}}),
       {{1274, "(" + S(withProt) + ")", ""}}},
      {"a test of type 3", with(m, {{"ONK_SL", Value(withDiag)}}),
       {{1261, "(B_Diag=" + q(diag3) + ")", ""}}},
  };
  for (const auto& c : cases) run(c.what, c.record, caseBlock, c.entries, c.more);
}

// Calls PCHB_DIAG and PCHB_PROT directly with a piece of text, so the entries of the surrounding
// case block do not mix in. Besides the entries it counts the rows left in AB_DIAG, which the
// services checks later compare with the tests a drug needs.
TEST_F(Onco, TestBlocksAndContraindications) {
  const FieldValues m = malignant();
  auto diag = [](chk::CheckEnv& e, const std::string& text) { chk::PCHB_DIAG(e, text); };
  struct Case {
    const char* what;
    std::string block;  // of one B_DIAG
    std::vector<int> codes;
    size_t rows;        // of AB_DIAG
  };
  // The date is the first day of the case, which is still allowed. Type 2, code 1 and result 2
  // agree with N010, N011 and N012.
  const std::string good = "<DIAG_DATE>2025-03-01</DIAG_DATE><DIAG_TIP>2</DIAG_TIP>"
                           "<DIAG_CODE>1</DIAG_CODE><DIAG_RSLT>2</DIAG_RSLT><REC_RSLT>1</REC_RSLT>";
  // A date after the case is reported but the test is still collected, so an entry does not by
  // itself drop the row. The two blocks that leave a row are those with both DIAG_RSLT 2 and
  // REC_RSLT 1. The blocks without a received result, or with one announced but not given, leave
  // none.
  const std::vector<Case> cases = {
      {"a valid immunohistochemistry test", good, {}, 1},
      {"after the end of the case",
       "<DIAG_DATE>2025-03-16</DIAG_DATE><DIAG_TIP>2</DIAG_TIP><DIAG_CODE>1</DIAG_CODE>"
       "<DIAG_RSLT>2</DIAG_RSLT><REC_RSLT>1</REC_RSLT>", {1317}, 1},
      {"30 February", "<DIAG_DATE>2025-02-30</DIAG_DATE><DIAG_TIP>2</DIAG_TIP><DIAG_CODE>1</DIAG_CODE>",
       {1317}, 0},
      {"no date, no type", "<DIAG_CODE>1</DIAG_CODE>", {1387, 1262}, 0},
      {"a code not in N010", "<DIAG_DATE>2025-03-01</DIAG_DATE><DIAG_TIP>2</DIAG_TIP><DIAG_CODE>9</DIAG_CODE>",
       {1264}, 0},
      {"a result not of the code",
       "<DIAG_DATE>2025-03-01</DIAG_DATE><DIAG_TIP>2</DIAG_TIP><DIAG_CODE>1</DIAG_CODE><DIAG_RSLT>7</DIAG_RSLT>",
       {1267, 1339}, 0},
      {"a received result without a result",
       "<DIAG_DATE>2025-03-01</DIAG_DATE><DIAG_TIP>2</DIAG_TIP><DIAG_CODE>1</DIAG_CODE><REC_RSLT>1</REC_RSLT>",
       {1388}, 0},
      {"a histology code not allowed for the diagnosis",
       "<DIAG_DATE>2025-03-01</DIAG_DATE><DIAG_TIP>1</DIAG_TIP><DIAG_CODE>2</DIAG_CODE>", {1276}, 0},
      {"a code of the other type", "<DIAG_DATE>2025-03-01</DIAG_DATE><DIAG_TIP>2</DIAG_TIP><DIAG_CODE>2</DIAG_CODE>",
       {1277}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<rc::ErrEntry> expected;
    for (int code : c.codes) {
      std::string detail = "(B_Diag=" + q(c.block) + ")";
      // Code 1317 stands for two situations. 16 March, a day after the case, has an explanation
      // before the block; 30 February has the block alone. They are told apart by the text
      // "03-16", so a new date in that row must be changed here too.
      if (code == 1317 && c.block.find("03-16") != std::string::npos)
        detail = cp("дата взятия материала для проведения диагностики д.б. не позднее даты "
                    "окончания лечения случая (даты посещения) "_cp) + detail;
      // The bad code is named before the block. The 9 is fixed in this text and must match the
      // DIAG_CODE of the row.
      if (code == 1264 || code == 1263)
        detail = "(DIAG_CODE=\"9\", B_DIAG=" + q(c.block) + ")";
      expected.push_back({code, detail, ""});
    }
    // The check gets the block inside its tags, while the expected details quote just the inner
    // text.
    run(c.what, m, [&](chk::CheckEnv& e) { diag(e, "<B_DIAG>" + c.block + "</B_DIAG>"); }, expected);
    // The context of the last case remains in the bench until the next run, so the count has to be
    // read here, inside the loop.
    EXPECT_EQ(b_.rx.AB_DIAG.items().size(), c.rows);
  }
  const plat::Array& rows = b_.rx.AB_DIAG.items();
  (void)rows;
  // The empty block is reported once, with the whole list quoted, and the good block after it is
  // still collected: the count below is 1.
  run("a list with an empty block", m,
      [&](chk::CheckEnv& e) { diag(e, "<B_DIAG></B_DIAG><B_DIAG>" + good + "</B_DIAG>"); },
      {{1273, "(Onk_Sl=" + q("<B_DIAG></B_DIAG><B_DIAG>" + good + "</B_DIAG>") + ")", ""}});
  EXPECT_EQ(b_.rx.AB_DIAG.items().size(), 1u);
  run("unequal tags", m, [&](chk::CheckEnv& e) { diag(e, "<B_DIAG>" + good); },
      {{1273, "(Onk_Sl=" + q("<B_DIAG>" + good) + ")", ""}});
  // The table of 202402-202405 is flagged by the test block itself.
  run("an old-period rule flagged", with(m, {{"COD_MKB", Value("C20")}}),
      [&](chk::CheckEnv& e) {
        // The case block check is run for April 2024 before the test block, so that the rules of
        // that period are in the context when the assertions below read them.
        chk::PCHONK_SL(e, "202404");
        const std::string t = "<B_DIAG><DIAG_DATE>2024-04-01</DIAG_DATE><DIAG_TIP>2</DIAG_TIP>"
                              "<DIAG_CODE>1</DIAG_CODE><DIAG_RSLT>1</DIAG_RSLT><REC_RSLT>1</REC_RSLT></B_DIAG>";
        // This case is about the flags in the rule table, not the entries. The list is cleared
        // after both calls, since the empty expectation would otherwise meet whatever they
        // reported.
        rc::AERR.clear();
        diag(e, t);
        rc::AERR.clear();
      },
      {}, [](chk::RecordContext& x) { x.CYM2 = "202404"; x.DDATE_END = d(2024, 4, 15); });
  // Index 8 is the ninth rule, one that covers C20. The test block must have set its flag and
  // stored its own text, which begins with the eight characters "(B_Diag=".
  const chk::TestRule r9 = chk::ruleOf(b_.rx.ATESTREGNUM.items()[8]);
  EXPECT_TRUE(r9.testFlag);
  EXPECT_EQ(r9.detail.substr(0, 8), "(B_Diag=");
  EXPECT_FALSE(chk::ruleOf(b_.rx.ATESTREGNUM.items()[1]).testFlag);  // C18, C19 only

  // contraindications
  auto prot = [](const std::string& t) {
    return [t](chk::CheckEnv& e) { chk::PCHB_PROT(e, t, "202503"); };
  };
  // A text without any B_PROT is fine, in contrast to the empty B_PROT of the case block test,
  // which brings 1274.
  run("no list", m, prot("<DS1_T>1</DS1_T>"), {});
  run("a valid contraindication", m, prot("<B_PROT><PROT>1</PROT><D_PROT>2025-03-02</D_PROT></B_PROT>"), {});
  // Both faults are reported together: code 7 is not in N001, and the date is missing. The check
  // does not stop at the first one.
  run("a code not in N001 without a date", m, prot("<B_PROT><PROT>7</PROT></B_PROT>"),
      {{1269, "(PROT=\"7\", B_PROT=\"<PROT>7</PROT>\")", ""}, {1272, "(B_Prot=\"<PROT>7</PROT>\")", ""}});
  // 20 March is after the end on 15 March. The Russian text runs straight into the bracket without
  // a blank, and the comparison needs it that way.
  run("a date after the case", m, prot("<B_PROT><PROT>1</PROT><D_PROT>2025-03-20</D_PROT></B_PROT>"),
      {{1271, cp("дата регистрации противопоказания или отказа д.б. не позднее даты окончания лечения "
                 "случая (даты посещения)"_cp) + "(B_Prot=\"<PROT>1</PROT><D_PROT>2025-03-20</D_PROT>\")", ""}});
}

TEST_F(Onco, ReferralsAndConsilia) {
  const FieldValues m = malignant();
  const std::string napr = "<NAPR><NAPR_DATE>2025-03-02</NAPR_DATE><NAPR_V>1</NAPR_V></NAPR>";
  auto referral = [](chk::CheckEnv& e) { chk::PCHNAPR(e, "202503"); };
  auto cons = [](chk::CheckEnv& e) { chk::PCHCONS(e, "202503"); };
  // A referral needs a malignant diagnosis or a suspicion. I10 with no DS_ONK has neither, and the
  // absent field is shown as 0 in the detail. The next case has the right diagnosis but is an
  // examination, and brings the same code.
  run("a referral on I10", with(m, {{"COD_MKB", Value("I10")}, {"NAPR", Value(napr)}}), referral,
      {{1581, "(Ds_Onk=0, Napr=" + q(napr) + ")", ""}});
  run("a referral on an examination", with(m, {{"DISP_TYP", Value(1)}, {"NAPR", Value(napr)}}),
      referral, {{1581, "(Ds_Onk=0, Napr=" + q(napr) + ")", ""}});
  run("an empty referral", with(m, {{"NAPR", Value("<NAPR></NAPR>")}}), referral,
      {{1286, "(Napr=\"<NAPR></NAPR>\")", ""}});
  // 28 February is the day before the case begins. The block also gives no NAPR_V, and 1281 is
  // expected along with the date, as in the MO cases below. The two blanks after "направления"
  // belong to the text.
  run("a referral date outside the case",
      with(m, {{"NAPR", Value("<NAPR><NAPR_DATE>2025-02-28</NAPR_DATE></NAPR>")}}), referral,
      {{1278, cp("дата направления  д.б. не больше даты окончания лечения случая (даты посещения) и "
                 "не меньше даты начала лечения случая (даты посещения) "_cp) +
                  "(Napr=\"<NAPR_DATE>2025-02-28</NAPR_DATE>\")", ""},
       {1281, "(Napr=\"<NAPR_DATE>2025-02-28</NAPR_DATE>\")", ""}});
  // The referring MO in the register of the month (F032 from 202211); the referrals here give no
  // kind, so V028 of the classifier directory is not asked.
  b_.table("F032", dictionaryFields("66"),
           {{{"MCOD", Value("560001")}, {"D_BEGIN", Value(d(2020, 1, 1))}, {"D_END", Value(d(2024, 12, 31))}}},
           "MCOD+DTOS(D_BEGIN)");
  struct Mo {
    const char* what;
    const char* mo;
    std::string fault;
  };
  // 56000 is the beginning of the listed 560001, so a look-up satisfied with part of a key would
  // find it by mistake. 560001 itself is in the register but closed on 31.12.2024, before the
  // referral of 02.03.2025, and gets a text of its own.
  const Mo mos[] = {
      {"an MO not in the register", "560002", cp("значение поля не найдено в справочнике F032.DBF"_cp)},
      {"a code of five characters", "56000", cp("значение поля не найдено в справочнике F032.DBF"_cp)},
      {"an MO closed before the referral", "560001",
       cp("в поле указан код недействующей на дату направления МО в соответствии со справочником F032"_cp)},
  };
  for (const Mo& c : mos) {
    const std::string block = std::string("<NAPR_DATE>2025-03-02</NAPR_DATE><NAPR_MO>") + c.mo +
                              "</NAPR_MO>";
    const std::string L = "(Napr=" + q(block) + ")";
    run(c.what, with(m, {{"NAPR", Value("<NAPR>" + block + "</NAPR>")}}), referral,
        {{1312, c.fault + " " + L, ""}, {1281, L, ""}});
  }
  // A consilium and the diagnosis must go together: a malignant case without one brings 1567, I10
  // with one brings 1566, and I10 without one is accepted.
  run("no consilium on a malignant case", with(m, {{"CONS", Value("")}}), cons,
      {{1567, "(Ds_Onk=0)", ""}});
  run("a consilium of purpose 0", m, cons, {});
  run("no consilium on I10", with(m, {{"CONS", Value("")}, {"COD_MKB", Value("I10")}}), cons, {});
  run("a consilium on I10", with(m, {{"COD_MKB", Value("I10")}}), cons,
      {{1566, "(Ds_Onk=0, Cons=\"<CONS><PR_CONS>0</PR_CONS></CONS>\")", ""}});
  // The last day before the lower limit: 31.12.2016 is one day short of 2017.
  const std::string dated = "<PR_CONS>1</PR_CONS><DT_CONS>2016-12-31</DT_CONS>";
  run("a consilium before 2017", with(m, {{"CONS", Value("<CONS>" + dated + "</CONS>")}}), cons,
      {{1335, cp("дата проведении консилиума д.б. не позднее даты окончания лечения случая (даты "
                 "посещения) и не ранее 2017 года"_cp) + " (Cons=" + q(dated) + ")", ""}});
  // Purpose and date depend on each other. Purpose 1 without a date gives 1423, and purpose 0 with
  // a date gives 1378 although the date itself lies within the case.
  run("purpose 1 without its date", with(m, {{"CONS", Value("<CONS><PR_CONS>1</PR_CONS></CONS>")}}),
      cons, {{1423, "(Cons=\"<PR_CONS>1</PR_CONS>\")", ""}});
  run("purpose 0 with a date",
      with(m, {{"CONS", Value("<CONS><PR_CONS>0</PR_CONS><DT_CONS>2025-03-02</DT_CONS></CONS>")}}),
      cons, {{1378, "(Cons=\"<PR_CONS>0</PR_CONS><DT_CONS>2025-03-02</DT_CONS>\")", ""}});
  // The same consilium of purpose 0 passed above, where the record names no speciality. COD_SPEC
  // 3141 alone makes the difference.
  run("purpose 0 by speciality 3141", with(m, {{"COD_SPEC", Value(3141)}}), cons,
      {{2107, "(Cons=\"<PR_CONS>0</PR_CONS>\")", ""}});
}

}  // namespace
