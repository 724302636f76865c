// tests/checks/natadd/natadd_test.cpp: the eight tags of NAT_ADD on the records they belong to
// and on others, the drug-therapy items with the modes they publish, and the number of cases of a
// high-tech hospitalisation over its visit group.
#include <gtest/gtest.h>

#include "checks/natadd.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::dictionaryFields;
using testsupport::FieldValues;

namespace {

// The result of a _cp literal is copied into an owning string because the expected details below
// are joined with + and stored in the case tables.
std::string cp(std::string_view v) { return std::string(v); }
Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// Builds one record out of another. The base is taken by value, so shared constants such as visit
// stay unchanged. A name already in the base gets its new value in place, and a new name goes to
// the end. For example, adding SEX=2 to boy9 replaces the 1, while adding GUID2 to visit makes a
// new field. Names are compared exactly, including case.
FieldValues with(FieldValues base, const FieldValues& more) {
  for (const auto& [k, v] : more) {
    bool set = false;
    for (auto& [bk, bv] : base)
      if (bk == k) bv = v, set = true;
    // The appended field takes part in the search for the next name, so if a name occurs twice in
    // the additions the later value wins.
    if (!set) base.emplace_back(k, v);
  }
  return base;
}

// An adult's visit of March 2025.
const FieldValues visit = {
    {"GUID1", Value("G1")},          {"COD_MKB", Value("I10")},
    {"DATE", Value(d(1980, 5, 1))},  {"SEX", Value(1)},
    {"DATE_BEG", Value(d(2025, 3, 1))}, {"DATE_END", Value(d(2025, 3, 15))},
    {"DATE_POST", Value(d(2025, 3, 1))}, {"USL_OK", Value(1)},
    {"VIDPOM", Value(31)},
};

// Holds the bench and the dictionaries that the tests look codes up in. Googletest builds a new
// fixture for each test, but the runs within one test share b_, so b_.rx still shows what the last
// run published.
class NatAdd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Scale 3 exists in group 22 and scale 4 in group 21. The key joins both numbers,
    // right-aligned to five places, so a look-up of 4 under group 22 finds nothing even though the
    // code exists. The case "scale of another group" relies on that.
    b_.table("IROKSO", dictionaryFields("279"),
             {{{"GRP", Value(22)}, {"CODE", Value(3)}, {"NAME", Value("3")}},
              {{"GRP", Value(21)}, {"CODE", Value(4)}, {"NAME", Value("4")}}},
             "STR(GRP,5)+STR(CODE,5)");
    // One service carries {DRUG_MODE} and the other leaves PARAM_EX out, which separates error
    // 2084 from a good item. A99.99.999 must stay absent from this table, because the case for
    // 2083 needs an unknown service.
    b_.table("USLUGI", dictionaryFields("53"),
             {{{"MEDUS_ID", Value("A25.30.033")}, {"PARAM_EX", Value("{DRUG_MODE}")},
               {"DATE_BEG", Value(d(2020, 1, 1))}},
              {{"MEDUS_ID", Value("B01.001.001")}, {"DATE_BEG", Value(d(2020, 1, 1))}}},
             "MEDUS_ID+DTOS(DATE_BEG)");
    auto crit = [](const char* code, const char* param) {
      return FieldValues{{"USL_OK", Value(1)}, {"CODE", Value(code)}, {"TYP", Value(2)},
                         {"PARAM_EX", Value(param)}, {"DATE_BEG", Value(d(2020, 1, 1))}};
    };
    // Three criteria accept a drug mode, while xx1 is known but has an empty parameter and so
    // leads to 2088. Code sh0020 is left out on purpose for 2087. The rows have USL_OK 1 like the
    // visit, and since that field leads the key, a different value in the visit would make every
    // criterion unknown.
    b_.table("KSG_CRI", dictionaryFields("37"),
             {crit("sh0019", "{DRUG_MODE}"), crit("sh9003", "{DRUG_MODE}"),
              crit("it1", "{DRUG_MODE}"), crit("xx1", "")},
             "STR(USL_OK,1)+CODE+DTOS(DATE_BEG)");
  }
  // The context of a KSG bed checked in March 2025.
  static void ksgBed(chk::RecordContext& x) {
    // The cases for the period and for a non-KSG record call this function first and then
    // overwrite one field, so everything else about the bed stays valid.
    x.CYM2 = "202503";
    x.caseMonth = "202503";
    x.DDATE_END = d(2025, 3, 15);
    x.LKSG = true;
    // The services received are joined by underscores. The entry A25.30.033~2 has to satisfy an
    // item for A25.30.033, whereas A25.30.0331 in the case "service not received" must not, so a
    // plain search for the code as a substring would fail these tests.
    x.CMEDUS_IDSRC = "A25.30.033~2_B01.001.001";
  }
  // Supplies the call of the check when a case leaves it empty. The case is taken by value, so the
  // entries of a const table can be completed here.
  void run(CheckCase c) {
    if (!c.call) c.call = [](chk::CheckEnv& e) { chk::PCHNAT_ADD(e); };
    b_.runCase(c);
  }
  CheckBench b_;
};

TEST_F(NatAdd, EachTagOnTheRecordsItBelongsTo) {
  const auto nat = [](const std::string& t) { return FieldValues{{"NAT_ADD", Value(t)}}; };
  // The crime and special-category rules depend on how GUID2 relates to GUID1, which is G1 in
  // visit. An empty GUID2 is a single visit, G0 makes it a visit within an appeal, and a GUID2
  // equal to GUID1 makes it the final record of its own group.
  const FieldValues single = with(visit, {{"GUID2", Value("")}});
  const FieldValues appeal = with(visit, {{"GUID2", Value("G0")}});
  const FieldValues psyFile = with(visit, {{"XFILE", Value("HM0012503")}, {"OBR_VIS", Value(0)}});
  // Born on 1 January 2016 and seen in March 2025, the child is 9. The girl differs by SEX alone,
  // so the different codes for category 1.3 (2049 for the boy, 2048 for the girl) come from the
  // sex.
  const FieldValues boy9 = with(psyFile, {{"DATE", Value(d(2016, 1, 1))}, {"SEX", Value(1)}});
  const FieldValues girl9 = with(boy9, {{"SEX", Value(2)}});
  auto psychologist = [](chk::RecordContext& x) { x.CPARAM_EX = "{PSYCHOLOG=1}"; };
  auto reab2 = [](chk::RecordContext& x) { x.LREABIL2 = true; };
  // DISP_TYP 9 demands a COVID-19 group, so this record gives 1712 even without NAT_ADD. With
  // DETAIL set to 1 the same type refuses the group with 1713.
  const FieldValues covid = with(visit, {{"DISP_TYP", Value(9)}, {"DETAIL", Value(0)}});
  const FieldValues exam = with(visit, {{"DISP_TYP", Value(2)}, {"DETAIL", Value(0)}});
  // The members are, in order, the name, the receive settings, the record, the other records, the
  // record context, the call and the expected entries. An empty last list means the record must
  // pass without an entry. A scale is compared by its text as well as its value: 000003 is refused
  // although 3 is accepted. The last case writes SVOCAT before CRIME but expects 2037 before 2184,
  // so the entries follow the check's own order and not that of the tags.
  const std::vector<CheckCase> cases = {
      {"crime 2 on a single visit", {}, with(single, nat("<CRIME>2</CRIME>")), {}, {}, {},
       {{2038, "(Crime=2)", ""}}},
      {"crime 1 on a single visit", {}, with(single, nat("<CRIME>1</CRIME>")), {}, {}, {}, {}},
      {"crime 1 on an appeal visit", {}, with(appeal, nat("<CRIME>1</CRIME>")), {}, {}, {},
       {{2037, "(Crime=1)", ""}}},
      {"crime on a final record of its own group", {},
       with(visit, {{"GUID2", Value("G1")}, {"NAT_ADD", Value("<CRIME>1</CRIME>")}}), {}, {}, {},
       {}},
      {"crime on a dispensary record", {}, with(exam, nat("<CRIME>1</CRIME>")), {}, {}, {},
       {{2037, "(Crime=1)", ""}}},
      {"category 1.3 of a boy of 9", {}, with(boy9, nat("<PSCAT>1.3</PSCAT>")), {}, psychologist,
       {}, {{2049, "(PsCat=1.3)", ""}}},
      {"category 1.3 of a girl of 9", {}, with(girl9, nat("<PSCAT>1.3</PSCAT>")), {},
       psychologist, {}, {{2048, "(PsCat=1.3)", ""}}},
      {"category 1.1 of a girl of 9", {}, with(girl9, nat("<PSCAT>1.1</PSCAT>")), {},
       psychologist, {}, {{2047, "(PsCat=1.1)", ""}}},
      {"category 1.2 of a boy of 9", {}, with(boy9, nat("<PSCAT>1.2</PSCAT>")), {}, psychologist,
       {}, {}},
      {"category 2.0", {}, with(psyFile, nat("<PSCAT>2.0</PSCAT>")), {}, psychologist, {},
       {{2046, "(PsCat=2.0)", ""}}},
      {"psychologist without a category", {}, psyFile, {}, psychologist, {},
       {{2050, cp("(имя файла HM0012503)"_cp), ""}}},
      {"category in a file not of the letter H", {},
       with(psyFile, {{"XFILE", Value("TM0012503")}, {"NAT_ADD", Value("<PSCAT>1.2</PSCAT>")}}),
       {}, psychologist, {}, {{2045, cp("(имя файла TM0012503, PsCat=1.2)"_cp), ""}}},
      {"category on an appeal visit of a psychologist", {},
       with(psyFile, {{"OBR_VIS", Value(1)}, {"NAT_ADD", Value("<PSCAT>1.2</PSCAT>")}}), {},
       psychologist, {}, {{2045, cp("(имя файла HM0012503, PsCat=1.2)"_cp), ""}}},
      {"category by another speciality", {}, with(psyFile, nat("<PSCAT>1.2</PSCAT>")), {}, {}, {},
       {{2045, cp("(имя файла HM0012503, PsCat=1.2)"_cp), ""}}},
      {"COVID-19 group outside type 9", {}, with(visit, nat("<GROUP_COVID>1</GROUP_COVID>")), {},
       {}, {}, {{1713, "(Group_Covid=1)", ""}}},
      {"COVID-19 group missing on type 9", {}, covid, {}, {}, {}, {{1712, "", ""}}},
      {"COVID-19 group 5", {}, with(covid, nat("<GROUP_COVID>5</GROUP_COVID>")), {}, {}, {},
       {{1714, "(Group_Covid=5)", ""}}},
      {"COVID-19 group 4", {}, with(covid, nat("<GROUP_COVID>4</GROUP_COVID>")), {}, {}, {}, {}},
      {"COVID-19 group on a component", {},
       with(covid, {{"DETAIL", Value(1)}, {"NAT_ADD", Value("<GROUP_COVID>1</GROUP_COVID>")}}),
       {}, {}, {}, {{1713, "(Group_Covid=1)", ""}}},
      {"scale outside rehabilitation", {}, with(visit, nat("<SHRM_ID>3</SHRM_ID>")), {}, {}, {},
       {{1893, "(SHRM_Id=3)", ""}}},
      {"scale missing in rehabilitation", {}, visit, {}, reab2, {}, {{1892, "", ""}}},
      {"scale of group 22", {}, with(visit, nat("<SHRM_ID>3</SHRM_ID>")), {}, reab2, {}, {}},
      {"scale of another group", {}, with(visit, nat("<SHRM_ID>4</SHRM_ID>")), {}, reab2, {},
       {{1894, "(SHRM_Id=4)", ""}}},
      {"scale of six digits", {}, with(visit, nat("<SHRM_ID>000003</SHRM_ID>")), {}, reab2, {},
       {{1894, "(SHRM_Id=000003)", ""}}},
      {"scale not a number", {}, with(visit, nat("<SHRM_ID>3a</SHRM_ID>")), {}, reab2, {},
       {{1894, "(SHRM_Id=3a)", ""}}},
      {"consent outside an examination", {}, with(visit, nat("<DISP_SOGL>2</DISP_SOGL>")), {}, {},
       {}, {{2157, "(Disp_Sogl=2)", ""}}},
      {"consent 3", {}, with(exam, nat("<DISP_SOGL>3</DISP_SOGL>")), {}, {}, {},
       {{2158, "(Disp_Sogl=3)", ""}}},
      {"consent 1 on type 2", {}, with(exam, nat("<DISP_SOGL>1</DISP_SOGL>")), {}, {}, {},
       {{2159, "(Disp_Sogl=1)", ""}}},
      {"consent 1 on type 1", {},
       with(exam, {{"DISP_TYP", Value(1)}, {"NAT_ADD", Value("<DISP_SOGL>1</DISP_SOGL>")}}), {},
       {}, {}, {}},
      {"special category 4", {}, with(single, nat("<SVOCAT>4</SVOCAT>")), {}, {}, {},
       {{2182, "(SVOCAT=4)", ""}}},
      {"special category 1 of a child", {},
       with(single, {{"DATE", Value(d(2010, 1, 1))}, {"NAT_ADD", Value("<SVOCAT>1</SVOCAT>")}}),
       {}, {}, {}, {{2183, "(SVOCAT=1)", ""}}},
      {"special category 3 of a child", {},
       with(single, {{"DATE", Value(d(2010, 1, 1))}, {"NAT_ADD", Value("<SVOCAT>3</SVOCAT>")}}),
       {}, {}, {}, {}},
      {"special category on an appeal visit", {}, with(appeal, nat("<SVOCAT>1</SVOCAT>")), {}, {},
       {}, {{2184, "(SVOCAT=1)(GUID1=G1,GUID2=G0)", ""}}},
      {"two tags, in the order of the check", {},
       with(appeal, nat("<SVOCAT>1</SVOCAT><CRIME>1</CRIME>")), {}, {}, {},
       {{2037, "(Crime=1)", ""}, {2184, "(SVOCAT=1)(GUID1=G1,GUID2=G0)", ""}}},
  };
  for (const auto& c : cases) run(c);
}

TEST_F(NatAdd, DrugTherapyItemsPublishTheirModes) {
  // The same strings serve as input and as expected text, because the error detail quotes the body
  // of an item unchanged.
  const std::string i1 = "<VID_VME>A25.30.033</VID_VME><MODE>1</MODE>";
  const std::string i2 = "<VID_VME>A25.30.033</VID_VME><MODE>2</MODE>";
  const std::string twice = "<DRUG_MODE2><ITEM>" + i1 + "</ITEM><ITEM>" + i2 + "</ITEM></DRUG_MODE2>";
  const std::string value = "<ITEM>" + i1 + "</ITEM><ITEM>" + i2 + "</ITEM>";
  // This text opens the part of a detail that points at an item; the item's number, counted from
  // 1, follows it.
  const std::string rec = cp("Запись о соблюдении режима введения лекарственных препаратов № "_cp);
  // Both items are valid alone, with modes 1 and 2. The repeated service is reported against item
  // 2, and the detail also quotes the whole list.
  b_.runCase({"a service given twice", {}, with(visit, {{"NAT_ADD", Value(twice)}}), {}, ksgBed,
              [](chk::CheckEnv& e) { chk::PCHNAT_ADD(e); },
              {{2086, "(Vid_Vme=A25.30.033; " + rec + "2: '" + i2 + "'; Drug_Mode2=\"" + value + "\")",
                ""}}});
  const plat::Array& m = b_.rx.AMEDUS_MODE.items();
  // The repeated item is not published: one row remains, and it holds the first item's mode.
  ASSERT_EQ(m.size(), 1u);
  // A published row holds the code, the mode and the number of the item in the list, in that
  // order.
  EXPECT_EQ(m[0].items()[0].text(), "A25.30.033");
  EXPECT_EQ(m[0].items()[1].number(), 1);
  EXPECT_EQ(m[0].items()[2].number(), 1);
  // No item named a criterion, so the list for criteria must stay empty; services and criteria are
  // published separately.
  EXPECT_TRUE(b_.rx.ACRIT_MODE.items().empty());

  const auto item = [](const std::string& body) {
    return "<DRUG_MODE2><ITEM>" + body + "</ITEM></DRUG_MODE2>";
  };
  // Errors about the list as a whole quote everything between the DRUG_MODE2 tags and give no item
  // number.
  const auto mode2 = [](const std::string& v) { return "Drug_Mode2=\"" + v + "\""; };
  struct Case {
    const char* what;
    std::string body;        // of the one item
    std::function<void(chk::RecordContext&)> context;
    int code;                // 0: none
    std::string detail;
  };
  // The number is fixed at 1 because item() wraps exactly one item.
  const auto I = [&](const std::string& body) { return rec + "1: '" + body; };
  // The permitted modes depend on the code. Modes 4 and 12 are refused outright with 2093, while
  // mode 3 is a known mode that the service refuses with 2094 and criterion it1 with 2097, though
  // sh0019 accepts it. Criterion sh9003 already refuses mode 2 with 2095.
  const std::vector<Case> cases = {
      {"service of the list", i1, ksgBed, 0, ""},
      {"service unknown", "<VID_VME>A99.99.999</VID_VME><MODE>1</MODE>", ksgBed, 2083,
       "(Vid_Vme=A99.99.999; " + I("<VID_VME>A99.99.999</VID_VME><MODE>1</MODE>") + ")"},
      {"service without the drug-mode parameter", "<VID_VME>B01.001.001</VID_VME><MODE>1</MODE>",
       ksgBed, 2084, "(Vid_Vme=B01.001.001; " + I("<VID_VME>B01.001.001</VID_VME><MODE>1</MODE>") + ")"},
      {"service not received", i1,
       [](chk::RecordContext& x) { ksgBed(x); x.CMEDUS_IDSRC = "A25.30.0331_B01.001.001"; }, 2085,
       "(Vid_Vme=A25.30.033; " + I(i1) + "; Medus_Id=A25.30.0331_B01.001.001)"},
      {"service mode 3", "<VID_VME>A25.30.033</VID_VME><MODE>3</MODE>", ksgBed, 2094,
       "(Mode=3; " + I("<VID_VME>A25.30.033</VID_VME><MODE>3</MODE>") + ")"},
      {"mode 4", "<VID_VME>A25.30.033</VID_VME><MODE>4</MODE>", ksgBed, 2093,
       "(Mode=4; " + I("<VID_VME>A25.30.033</VID_VME><MODE>4</MODE>") + ")"},
      {"mode 12", "<VID_VME>A25.30.033</VID_VME><MODE>12</MODE>", ksgBed, 2093,
       "(Mode=12; " + I("<VID_VME>A25.30.033</VID_VME><MODE>12</MODE>") + ")"},
      {"mode missing", "<VID_VME>A25.30.033</VID_VME>", ksgBed, 2092,
       "(" + I("<VID_VME>A25.30.033</VID_VME>") + ")"},
      {"neither code", "<MODE>1</MODE>", ksgBed, 2091, "(" + I("<MODE>1</MODE>") + ")"},
      {"criterion sh9003 mode 2", "<CRIT>sh9003</CRIT><MODE>2</MODE>",
       [](chk::RecordContext& x) { ksgBed(x); }, 2095,
       "(Mode=2; " + I("<CRIT>sh9003</CRIT><MODE>2</MODE>") + ")"},
      {"criterion it1 mode 3", "<CRIT>it1</CRIT><MODE>3</MODE>", ksgBed, 2097,
       "(Mode=3; " + I("<CRIT>it1</CRIT><MODE>3</MODE>") + ")"},
      {"criterion sh0019 mode 3", "<CRIT>sh0019</CRIT><MODE>3</MODE>", ksgBed, 0, ""},
      {"criterion unknown", "<CRIT>sh0020</CRIT><MODE>1</MODE>", ksgBed, 2087,
       "(Crit=sh0020; " + I("<CRIT>sh0020</CRIT><MODE>1</MODE>") + ")"},
      {"criterion without the drug-mode parameter", "<CRIT>xx1</CRIT><MODE>1</MODE>", ksgBed, 2088,
       "(Crit=xx1; " + I("<CRIT>xx1</CRIT><MODE>1</MODE>") + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // CRIT_EX names the three usable criteria so that they do not run into 2089. Codes sh0020 and
    // xx1 are missing from it too, yet 2087 and 2088 are expected alone, so an error from the
    // dictionary takes the place of the one about the record's list.
    CheckCase k{c.what, {}, with(visit, {{"NAT_ADD", Value(item(c.body))},
                                         {"CRIT_EX", Value("sh0019_sh9003_it1")}}),
                {}, c.context, {}};
    // Code 0 leaves the expected entries empty, which makes the run fail if the check reports
    // anything.
    if (c.code) k.entries = {{c.code, c.detail, ""}};
    run(k);
  }
  // The criterion's list of the record, and the rules of the period and of the record.
  run({"criterion not in the record's list", {},
       with(visit, {{"NAT_ADD", Value(item("<CRIT>sh0019</CRIT><MODE>1</MODE>"))},
                    {"CRIT_EX", Value("it1")}}),
       {}, ksgBed, {},
       {{2089, "(Crit=sh0019; " + I("<CRIT>sh0019</CRIT><MODE>1</MODE>") + "; Crit_Ex=it1)", ""}}});
  const std::string one = item(i1);
  // Only CYM2 is moved back; caseMonth stays at 202503. The item is valid, so the period alone
  // causes 2108.
  run({"before April 2024", {}, with(visit, {{"NAT_ADD", Value(one)}}), {},
       [](chk::RecordContext& x) { ksgBed(x); x.CYM2 = "202403"; }, {},
       {{2108, "(" + mode2("<ITEM>" + i1 + "</ITEM>") + ")", ""}}});
  run({"not a KSG record", {}, with(visit, {{"NAT_ADD", Value(one)}}), {},
       [](chk::RecordContext& x) { ksgBed(x); x.LKSG = false; }, {},
       {{2081, "(" + mode2("<ITEM>" + i1 + "</ITEM>") + ")", ""}}});
  // The tag has content but no ITEM inside it, which counts as a faulty list and not as an absent
  // one.
  run({"no items", {}, with(visit, {{"NAT_ADD", Value("<DRUG_MODE2>x</DRUG_MODE2>")}}), {}, ksgBed,
       {}, {{2082, "(" + mode2("x") + ")", ""}}});
  run({"an empty item among good ones", {},
       with(visit, {{"NAT_ADD", Value("<DRUG_MODE2><ITEM></ITEM><ITEM>" + i1 + "</ITEM></DRUG_MODE2>")}}),
       {}, ksgBed, {}, {{2082, "(" + mode2("<ITEM></ITEM><ITEM>" + i1 + "</ITEM>") + ")", ""}}});
  const plat::Array& after = b_.rx.AMEDUS_MODE.items();
  // The good item is still published although the list was reported with 2082. A single row after
  // so many runs also shows that rows do not pile up from one record to the next.
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].items()[2].number(), 2);  // the item number counts the empty item
}

// Three beds of one hospitalisation; the current one is the first.
std::vector<FieldValues> hospitalisation(int v1, int v2, int v3, const std::string& nat) {
  // The three beds share GUID2 H1, and the first keeps GUID1 G1 from visit. The fourth record
  // belongs to H2 and has VIDPOM 32: it must not raise the count from 3 to 4, nor turn a group of
  // 31, 31, 31 into a mixed one.
  FieldValues bed = with(visit, {{"GUID2", Value("H1")}});
  return {with(bed, {{"VIDPOM", Value(v1)}, {"NAT_ADD", Value(nat)}}),
          with(bed, {{"GUID1", Value("G2")}, {"VIDPOM", Value(v2)}}),
          with(bed, {{"GUID1", Value("G3")}, {"VIDPOM", Value(v3)}}),
          with(visit, {{"GUID1", Value("G4")}, {"GUID2", Value("H2")}, {"VIDPOM", Value(32)}})};
}

TEST_F(NatAdd, CasesOfAHighTechHospitalisation) {
  // Ties the FVIDPOM32 look-up to a scope. The registration is made through free functions of chk
  // and not through the bench, so it has to be undone by the destructor; otherwise the last case,
  // which needs the look-up to be absent, would still find it.
  struct Fake {
    Fake() {
      chk::registerCheck("FVIDPOM32", [](chk::CheckEnv& e, const chk::Args&) {
        // the stand-in answers by the record's own kind of care
        return Value(e.rec.inum("VIDPOM") == 32 ? 32 : -1);
      });
    }
    ~Fake() { chk::unregisterCheck("FVIDPOM32"); chk::clearSkipped(); }
  };
  // Takes the place of the plain call because these cases need the record set indexed and
  // positioned before the check runs.
  auto index = [this](chk::CheckEnv& e) {
    // the work copy's orders 1 to 3 as the preparation builds them
    auto& s = e.rec.area();
    // The third key gathers a group by GUID2 and puts its final record first, since "1" sorts
    // before "2". Bed G2 of H1 gives H1, 2, G2 in sequence. PADR fills the short branch to
    // LEN(GUID1)+1, the length of the other branch, so that the keys have one width.
    const std::string keys[] = {"GUID1", "DTOS(DATE)",
                                "GUID2+IF(GUID1==GUID2,PADR(\"1\",LEN(GUID1)+1),\"2\"+GUID1)"};
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
      files.push_back(b_.dir().path("s" + std::to_string(i + 1) + ".ntx"));
      s.createIndex(keys[i], files.back());
    }
    // Detaching everything and attaching the files again in sequence fixes the numbering: s1
    // becomes order 1, s2 order 2 and s3 order 3.
    s.detachIndexes();
    for (const auto& f : files) s.attachIndex(f);
    // Order 0 is the natural record order, and record 1 is the bed under test. Creating and
    // attaching indexes can move the position, so this comes last before the check.
    s.setOrder(0);
    s.goTo(1);
    chk::PCHNAT_ADD(e);
  };
  const auto recs = [](int a, int b, int c, const std::string& nat) { return hospitalisation(a, b, c, nat); };
  struct Case {
    const char* what;
    std::vector<FieldValues> records;
    std::vector<rc::ErrEntry> entries;
  };
  // The text brings its own closing parenthesis, so the detail that uses it adds none.
  const std::string allHmp =
      cp(", в госпитализации отсутствуют случаи оказания МП, неотносящихся к ВМП)"_cp);
  // A number is required when the group mixes VIDPOM 32 with other care, and it must equal the
  // number of beds: 32, 32, 31 needs 3. Without it the entry is 2176, with 2 it is 2177. In a
  // uniform group the number itself is the error, 2175, and the detail says which kind of care is
  // missing.
  const std::vector<Case> cases = {
      {"mixed, no number", recs(32, 32, 31, ""), {{2176, cp("(д.б. Cnt_Sl=3)"_cp), ""}}},
      {"mixed, a wrong number", recs(32, 32, 31, "<CNT_SL>2</CNT_SL>"),
       {{2177, cp("(Cnt_Sl=2, д.б. Cnt_Sl=3)"_cp), ""}}},
      {"mixed, the right number", recs(32, 32, 31, "<CNT_SL>3</CNT_SL>"), {}},
      {"all high-tech with a number", recs(32, 32, 32, "<CNT_SL>3</CNT_SL>"),
       {{2175, "(Cnt_Sl=3" + allHmp, ""}}},
      {"all high-tech without", recs(32, 32, 32, ""), {}},
      {"no high-tech care with a number", recs(31, 31, 31, "<CNT_SL>3</CNT_SL>"),
       {{2175, cp("(Cnt_Sl=3, в госпитализации отсутствуют случаи оказания ВМП)"_cp), ""}}},
  };
  {
    Fake fake;
    for (const auto& c : cases) {
      // The first record is the one being checked; the rest are passed as its neighbours so that
      // the group can be counted.
      std::vector<FieldValues> others(c.records.begin() + 1, c.records.end());
      b_.runCase({c.what, [](chk::ReceiveContext& r) { r.NVID = 2; }, c.records[0], others,
                  ksgBed, index, c.entries});
    }
    b_.runCase({"before November 2024", [](chk::ReceiveContext& r) { r.NVID = 2; r.CYEARMONTH = "202410"; },
                recs(32, 32, 31, "")[0], {}, ksgBed, index, {}});
    // With NVID 3 the number is refused as such, and the detail holds the value without a reason
    // from the hospitalisation.
    b_.runCase({"paraclinic file", [](chk::ReceiveContext& r) { r.NVID = 3; },
                recs(32, 32, 31, "<CNT_SL>1</CNT_SL>")[0], {}, ksgBed, index,
                {{2175, "(Cnt_Sl=1)", ""}}});
    // This group has two beds, so the expected number is 2.
    b_.runCase({"a high-tech model needs no kind of care",
                [](chk::ReceiveContext& r) { r.NVID = 2; },
                with(recs(31, 31, 31, "")[0], {{"HMP_ID", Value(5)}}),
                {recs(31, 32, 31, "")[1]}, ksgBed, index, {{2176, cp("(д.б. Cnt_Sl=2)"_cp), ""}}});
  }
  // Without the kind-of-care look-up the rule is skipped and named among the steps not run.
  chk::clearSkipped();
  // The same mixed group without a number gave 2176 above. By now the Fake has gone out of scope,
  // so no entry may appear.
  const auto r = recs(32, 32, 31, "");
  b_.runCase({"no look-up", [](chk::ReceiveContext& x) { x.NVID = 2; }, r[0], {r[1], r[2]}, ksgBed,
              index, {}});
  // An empty error list alone could also mean that the rule ran and passed; the name in this text
  // proves that it was skipped.
  EXPECT_NE(chk::notBuiltText().find("FVIDPOM32"), std::string::npos);
  // The list of skipped steps is kept outside the fixture, so it is emptied here to keep the name
  // out of later tests.
  chk::clearSkipped();
}

}  // namespace
