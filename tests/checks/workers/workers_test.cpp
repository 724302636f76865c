// tests/checks/workers/workers_test.cpp: the worker blocks of the services, the implanted
// devices, the weight and the drugs and doses of a COVID-19 treatment, each case a row of a table.
#include <gtest/gtest.h>

#include "checks/workers.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;

namespace {

using S = std::string;

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }
S cp(std::string_view v) { return S(v); }

// Takes the work copy's structure and adds the fields the worker, device and drug checks need if
// they are not there yet. The look for the name keeps a field from being defined twice.
plat::dbf::Structure benchFields() {
  plat::dbf::Structure s = testsupport::workCopyStructure();
  auto has = [&](const char* n) {
    for (const auto& f : s)
      if (f.name == n) return true;
    return false;
  };
  for (auto f : {plat::dbf::Field{"MR_USL_N", 'C', 250, 0}, plat::dbf::Field{"MED_DEV", 'C', 250, 0},
                 plat::dbf::Field{"LEK_PR", 'C', 250, 0}, plat::dbf::Field{"WEI", 'N', 5, 1},
                 plat::dbf::Field{"REAB", 'N', 1, 0}, plat::dbf::Field{"P_OTK", 'N', 1, 0},
                 plat::dbf::Field{"OBR_VIS", 'N', 1, 0}, plat::dbf::Field{"DISP_TYP", 'N', 2, 0}})
    if (!has(f.name.c_str())) s.push_back(f);
  return s;
}

// The worker block B(p) and its detail S.
S block(const S& prvs) {
  // The speciality is put in as given, blanks included, so block("2") and block("  2") are
  // different texts. The number is fixed at 1, so a second block in one field has to be written
  // out by hand.
  return "<MR_USL_N><MR_N>1</MR_N><PRVS>" + prvs + "</PRVS><CODE_MD>11223344595</CODE_MD></MR_USL_N>";
}
// The details repeat the whole field in this form, so the expected text is built from the same
// block the record holds.
S sOf(const S& b) { return "Mr_Usl_N=\"" + b + "\""; }

class Workers : public ::testing::Test {
 protected:
  // The bench gets the extended structure when it is built, because the cases fill fields that
  // benchFields() may have had to add.
  Workers() : bench_(benchFields()) {}
  void SetUp() override {
    // Specialities 2, 41 and 76 are known from 2020 with no end date, while 99, used by the second
    // block of a case, is absent and gives 1718. SPECNAME is not filled, so the names in the
    // expected details don't come from these rows.
    bench_.table("V021",
                 {{"IDSPEC", 'N', 3, 0}, {"SPECNAME", 'C', 250, 0}, {"DATEBEG", 'D', 8, 0},
                  {"DATEEND", 'D', 8, 0}},
                 {{{"IDSPEC", 2}, {"DATEBEG", d(2020, 1, 1)}},
                  {{"IDSPEC", 41}, {"DATEBEG", d(2020, 1, 1)}},
                  {{"IDSPEC", 76}, {"DATEBEG", d(2020, 1, 1)}}},
                 "STR(IDSPEC,3)+DTOS(DATEBEG)");
    bench_.table("DOC", {{"NPP", 'N', 4, 0}, {"TYPED", 'N', 1, 0}},
                 {{{"NPP", 1001}, {"TYPED", 0}}}, "STR(NPP,4)");
    // This row with PARAMETER 1 is what makes A16.12.028 a service that needs a device.
    // B01.001.001 is not listed, so a device beside it gives 1822.
    bench_.table("V036",
                 {{"S_CODE", 'C', 16, 0}, {"PARAMETER", 'N', 1, 0}},
                 {{{"S_CODE", "A16.12.028"}, {"PARAMETER", 1}}}, "S_CODE");
    // One device kind is in use and the other is not. The cases with 654321 depend on its ACTUAL
    // being 0.
    bench_.table("GMDN", {{"CODE", 'N', 6, 0}, {"ACTUAL", 'N', 1, 0}},
                 {{{"CODE", 123456}, {"ACTUAL", 1}}, {{"CODE", 654321}, {"ACTUAL", 0}}},
                 "STR(CODE,6)");
    // stt3 is the one scheme known here, which makes sch99 an unknown scheme (1809).
    bench_.table("V032", {{"CODE", 'C', 5, 0}}, {{{"CODE", "stt3"}}}, "CODE");
    bench_.table("V031", {{"CODE", 'C', 1, 0}, {"MANINDMNN", 'N', 1, 0}},
                 {{{"CODE", "3"}, {"MANINDMNN", 1}}}, "CODE");
    bench_.table("N020",
                 {{"ID_LEKP", 'C', 6, 0}, {"MNN", 'C', 250, 0}, {"DATEBEG", 'D', 8, 0},
                  {"DATEEND", 'D', 8, 0}},
                 {{{"ID_LEKP", "000001"}, {"DATEBEG", d(2020, 1, 1)}}}, "ID_LEKP+DTOS(DATEBEG)");
    bench_.table("UNITS", {{"CODE", 'C', 3, 0}}, {{{"CODE", "mg"}}}, "CODE");
    // 050 has 049 as its parent, and 049 has none. A dose given by way 049 is therefore refused
    // with 2040.
    bench_.table("PVLP", {{"CODE", 'C', 3, 0}, {"PARENT", 'C', 3, 0}},
                 {{{"CODE", "049"}}, {{"CODE", "050"}, {"PARENT", "049"}}}, "CODE");
  }
  // Every case has the look-up date the record set-up fixes and, unless it says otherwise, an adult
  // patient treated in March 2025.
  void run(CheckCase c) {
    // The defaults come first and the case's own fields after them, so a name can occur twice, and
    // the later value must be the one that counts. A case with a 2023 DATE_BEG relies on this.
    FieldValues r = {{"DATE", Date::fromYmd(1980, 1, 1)}, {"DATE_BEG", Date::fromYmd(2025, 3, 10)},
                     {"DATE_POST", Date::fromYmd(2025, 3, 10)}};
    r.insert(r.end(), c.record.begin(), c.record.end());
    c.record = r;
    // The case's own context is copied out before the member is replaced, so that the new function
    // can still call it.
    auto context = c.context;
    c.context = [context](chk::RecordContext& x) {
      // The look-up date is set before the case's context runs, so a case could still change it.
      // The context may be empty, hence the test before the call.
      x.DDATE_END = Date::fromYmd(2025, 3, 15);
      if (context) context(x);
    };
    bench_.runCase(c);
  }
  CheckBench bench_;
};

// A polyclinic visit of receive month rm (YYYYMM) with the worker field.
std::function<void(chk::ReceiveContext&)> month(const S& rm) {
  // The month is captured by value because the function is called later, after the argument is
  // gone.
  return [rm](chk::ReceiveContext& r) { r.CYEARMONTH = rm; };
}
// The cases below use the default, so PCHMR_USL_N gets 202503 even where the receive month is
// 202305. What differs between those cases comes from r.CYEARMONTH.
std::function<void(chk::CheckEnv&)> workers(const S& m = "202503") {
  return [m](chk::CheckEnv& e) { chk::PCHMR_USL_N(e, m); };
}

TEST_F(Workers, WorkerBlocks) {
  // The base for the obstetrics cases: a man born on 10 March 1993, at a polyclinic visit.
  const FieldValues man30 = {{"SEX", 1}, {"DATE", d(1993, 3, 10)}, {"COD_SPEC", 1001}, {"USL_OK", 3}};
  auto rec = [&](FieldValues more) {
    FieldValues r = man30;
    r.insert(r.end(), more.begin(), more.end());
    return r;
  };
  // The same speciality with and without leading blanks. In receive month 202305 the form with
  // blanks gives 1798 and the bare "2" passes, while in 202309 the bare form is reported too, as
  // 2003.
  const S b2 = block("2"), b2w = block("  2"), b41 = block("41");
  const S gyn = cp(" \"Акушерство и гинекология\""_cp);
  // A row gives the name, the receive set-up, the record, other records, the record context, the
  // call and the expected entries. Several rows are pairs around a boundary. Born on 1 January
  // 2008 and treated on 3 March 2025, the patient is 17 and gives 1795, unless the examination is
  // of type 2. A personal number with s passes in 202204 and gives 1721 in 202205. A component
  // without a block gives 1727 with DETAIL 1 and nothing with DETAIL 2. An empty entry list means
  // that nothing may be reported.
  const std::vector<CheckCase> cases = {
      {"appeal of a man, receive month 202309", month("202309"),
       rec({{"OBR_VIS", 1}, {"DATE_POST", d(2023, 9, 5)}, {"DATE_BEG", d(2023, 9, 5)}, {"MR_USL_N", b2}}), {},
       {}, workers(), {{2003, "(PrVs=  2" + gyn + ", Date_Post=05.09.2023; " + sOf(b2) + ")", ""}}},
      {"202305, written with its blanks", month("202305"),
       rec({{"OBR_VIS", 1}, {"DATE_BEG", d(2023, 5, 1)}, {"MR_USL_N", b2w}}), {}, {}, workers(),
       {{1798, "(PrVs=  2" + gyn + ", Date_Beg=01.05.2023; " + sOf(b2w) + ")", ""}}},
      {"202305, written without", month("202305"),
       rec({{"OBR_VIS", 1}, {"DATE_BEG", d(2023, 5, 1)}, {"MR_USL_N", b2}}), {}, {}, workers(), {}},
      {"a 17-year-old seen by oncology", {},
       {{"DATE", d(2008, 1, 1)}, {"DATE_BEG", d(2025, 3, 3)}, {"COD_SPEC", 1001}, {"MR_USL_N", b41}}, {},
       {}, workers(),
       {{1795, cp("(PrVs= 41 \"Онкология\", Date_Beg=03.03.2025; "_cp) + sOf(b41) + ")", ""}}},
      {"the same on an examination of type 2 of an adult speciality", {},
       {{"DATE", d(2008, 1, 1)}, {"DATE_BEG", d(2025, 3, 3)}, {"DATE_POST", d(2025, 3, 3)},
        {"COD_SPEC", 1001}, {"DISP_TYP", 2}, {"MR_USL_N", b41}}, {}, {}, workers(), {}},
      {"personal number with s before 202205", month("202204"),
       {{"MR_USL_N", "<MR_USL_N><MR_N>1</MR_N><PRVS>76</PRVS><CODE_MD>s11223344595</CODE_MD></MR_USL_N>"}},
       {}, {}, workers(), {}},
      {"personal number with s from 202205", month("202205"),
       {{"MR_USL_N", "<MR_USL_N><MR_N>1</MR_N><PRVS>76</PRVS><CODE_MD>s11223344595</CODE_MD></MR_USL_N>"}},
       {}, {}, workers(),
       {{1721, "(Code_Md=s11223344595; " +
                   sOf("<MR_USL_N><MR_N>1</MR_N><PRVS>76</PRVS><CODE_MD>s11223344595</CODE_MD></MR_USL_N>") + ")",
         ""}}},
      {"wrong number in the list", {},
       {{"MR_USL_N", "<MR_USL_N><MR_N>2</MR_N><PRVS>76</PRVS><CODE_MD>11223344595</CODE_MD></MR_USL_N>"}},
       {}, {}, workers(),
       {{1716, "(Mr_N=2; " +
                   sOf("<MR_USL_N><MR_N>2</MR_N><PRVS>76</PRVS><CODE_MD>11223344595</CODE_MD></MR_USL_N>") + ")",
         ""}}},
      {"no speciality", {},
       {{"MR_USL_N", "<MR_USL_N><MR_N>1</MR_N><CODE_MD>11223344595</CODE_MD></MR_USL_N>"}}, {}, {},
       workers(),
       {{1719, "(" + sOf("<MR_USL_N><MR_N>1</MR_N><CODE_MD>11223344595</CODE_MD></MR_USL_N>") + ")", ""}}},
      {"a second block names its number", {},
       {{"MR_USL_N", block("76") + "<MR_USL_N><MR_N>2</MR_N><PRVS>99</PRVS><CODE_MD>11223344595</CODE_MD></MR_USL_N>"}},
       {}, {}, workers(),
       {{1718, cp("(PrVs=99; данные о мед.работнике № 2: '"_cp) +
                   "<MR_N>2</MR_N><PRVS>99</PRVS><CODE_MD>11223344595</CODE_MD>'; " +
                   sOf(block("76") + "<MR_USL_N><MR_N>2</MR_N><PRVS>99</PRVS><CODE_MD>11223344595</CODE_MD></MR_USL_N>") + ")",
         ""}}},
      {"unequal counts", {}, {{"MR_USL_N", "<MR_USL_N><MR_N>1</MR_N>"}}, {}, {}, workers(),
       {{1724, "(" + sOf("<MR_USL_N><MR_N>1</MR_N>") + ")", ""}}},
      {"final dispensary record refused, with a block", {},
       {{"DISP_TYP", 1}, {"DETAIL", 0}, {"P_OTK", 1}, {"MR_USL_N", block("76")}}, {}, {}, workers(),
       {{1725, "(Medus_Id=\"\", Vid_Vme=\"\", " + sOf(block("76")) + ")", ""}}},
      {"component refused, with a block", {},
       {{"DISP_TYP", 1}, {"DETAIL", 1}, {"P_OTK", 1}, {"MR_USL_N", block("76")}}, {}, {}, workers(),
       {{1726, "(" + sOf(block("76")) + ")", ""}}},
      {"component without a block", {}, {{"DISP_TYP", 1}, {"DETAIL", 1}}, {}, {}, workers(),
       {{1727, "", ""}}},
      {"a DETAIL 2 component without a block", {}, {{"DISP_TYP", 1}, {"DETAIL", 2}}, {}, {}, workers(), {}},
      {"high-tech file: a block without services", {},
       {{"XFILE", "HM560002T56_2503.XML"}, {"MR_USL_N", block("76")}}, {}, {}, workers(),
       {{1792, "(" + sOf(block("76")) + ")", ""}}},
      {"high-tech file: services without a block", {},
       {{"XFILE", "HM560002T56_2503.XML"}, {"MEDUS_ID", "A16.12.028"}}, {}, {}, workers(),
       {{1825, "(Medus_Id=A16.12.028)", ""}}},
  };
  // The rows go through run() so that those without dates get the defaults of March 2025.
  for (const auto& c : cases) run(c);
}

TEST_F(Workers, Devices) {
  // The date is the last day of the case, 16 October 2023. The next two texts differ from it in
  // one value each: the day before, and a device kind that is not in use.
  const S blockOk = "<MED_DEV><DATE_MED>2023-10-16</DATE_MED><CODE_MEDDEV>123456</CODE_MEDDEV><NUMBER_SER>X1</NUMBER_SER></MED_DEV>";
  const S early = "<MED_DEV><DATE_MED>2023-10-15</DATE_MED><CODE_MEDDEV>123456</CODE_MEDDEV><NUMBER_SER>X1</NUMBER_SER></MED_DEV>";
  const S stale = "<MED_DEV><DATE_MED>2023-10-16</DATE_MED><CODE_MEDDEV>654321</CODE_MEDDEV><NUMBER_SER>X1</NUMBER_SER></MED_DEV>";
  // The service part of a detail, which stands at its end without a separator.
  const S m = "(Medus_Id=A16.12.028)";
  auto dev = [](const S& b) { return "Med_Dev=\"" + b + "\""; };
  auto rec = [](FieldValues more) {
    // A hospital case from 1 to 16 October 2023 with a service that needs a device. The date of 15
    // October is inside these bounds and is still expected to give 1800 at place 1. The exchange
    // file name matters too: with it empty, a block gives 1822 and a missing block gives nothing.
    FieldValues r = {{"XFILE", "HM560002T56_2310.XML"}, {"PLACE", 1}, {"MEDUS_ID", "A16.12.028"},
                     {"DATE_BEG", d(2023, 10, 1)}, {"DATE_END", d(2023, 10, 16)}};
    r.insert(r.end(), more.begin(), more.end());
    return r;
  };
  // Sets the record's CYM2 apart from the receive month. The device kind no longer in use is
  // reported with 202210 and passes with 202209, although the receive month is 202310 in both.
  auto cym2 = [](const S& m2) {
    return [m2](chk::RecordContext& x) { x.CYM2 = m2; };
  };
  // The month passed to the check stays 202310 in the whole table, so it can't be the cause of a
  // difference between rows.
  auto call = [](chk::CheckEnv& e) { chk::PCHMED_DEV(e, "202310"); };
  // Code 1800 comes with two texts. A real date that doesn't fit the case has the rule about its
  // bounds in the detail, while 30 February has just its digits, "20230230", with the dashes
  // removed.
  const std::vector<CheckCase> cases = {
      {"a day before the end on place 1", month("202310"), rec({{"MED_DEV", early}}), {}, cym2("202310"),
       call,
       {{1800, cp(": дата д.б. не больше даты окончания лечения случая (даты посещения) и не меньше даты начала лечения случая (даты посещения) (Date_Med=20231015; "_cp) +
                   dev(early) + ")",
         ""}}},
      {"on the end", month("202310"), rec({{"MED_DEV", blockOk}}), {}, cym2("202310"), call, {}},
      {"a device kind no longer in use", month("202310"), rec({{"MED_DEV", stale}}), {}, cym2("202210"),
       call, {{1802, "(Code_MedDev=654321; " + dev(stale) + ")", ""}}},
      {"the same before 202210", month("202310"), rec({{"MED_DEV", stale}}), {}, cym2("202209"), call, {}},
      {"no block", month("202310"), rec({}), {}, cym2("202310"), call,
       {{1826, cp("(A16.12.028 - услуга, входящая в справочник V036 и для которой Parameter=1 или Parameter=3)"_cp) + m,
         ""}}},
      {"a block beside a service that needs none", month("202310"),
       rec({{"MEDUS_ID", "B01.001.001"}, {"MED_DEV", blockOk}}), {}, cym2("202310"), call,
       {{1822, "(" + dev(blockOk) + ")(Medus_Id=B01.001.001)", ""}}},
      {"without the exchange file a block is no device", month("202310"),
       rec({{"XFILE", ""}, {"MED_DEV", blockOk}}), {}, cym2("202310"), call,
       {{1822, "(" + dev(blockOk) + ")" + m, ""}}},
      {"without the exchange file and no block", month("202310"), rec({{"XFILE", ""}}), {},
       cym2("202310"), call, {}},
      {"30 February is no date", month("202310"),
       rec({{"MED_DEV", "<MED_DEV><DATE_MED>2023-02-30</DATE_MED><CODE_MEDDEV>123456</CODE_MEDDEV><NUMBER_SER>X1</NUMBER_SER></MED_DEV>"}}),
       {}, cym2("202310"), call,
       {{1800, "(Date_Med=20230230; " +
                   dev("<MED_DEV><DATE_MED>2023-02-30</DATE_MED><CODE_MEDDEV>123456</CODE_MEDDEV><NUMBER_SER>X1</NUMBER_SER></MED_DEV>") + ")",
         ""}}},
  };
  for (const auto& c : cases) run(c);
}

TEST_F(Workers, CovidWeightAndDrugs) {
  auto rec = [](FieldValues more) {
    // A hospital case of October 2024 with U07.1 and criterion stt3 and neither a weight nor
    // drugs, which gives 2149 and 2147 as it stands. The rows below change it until these
    // disappear or others take their place.
    FieldValues r = {{"XFILE", "HM560002T56_2410.XML"}, {"USL_OK", 1}, {"COD_MKB", "U07.1"},
                     {"CRIT_EX", "stt3"}, {"SEX", 2}, {"DATE", d(1989, 1, 1)},
                     {"DATE_BEG", d(2024, 10, 1)}, {"DATE_END", d(2024, 10, 10)},
                     {"DATE_POST", d(2024, 10, 1)}};
    // Unlike the helper of the worker cases, this one replaces the value of a field already in the
    // base and appends the field if it is new. The flag records which of the two happened.
    for (const auto& [k, v] : more) {
      bool set = false;
      for (auto& [k2, v2] : r)
        if (k2 == k) v2 = v, set = true;
      if (!set) r.emplace_back(k, v);
    }
    return r;
  };
  // Runs the weight check and the drug check on one record, so an expected list holds what either
  // of them reports, and an empty list means that both are silent.
  auto both = [](chk::CheckEnv& e) {
    chk::PCHWEI(e);
    chk::PCHHLEK_PR(e);
  };
  auto cym2 = [](const S& m2) { return [m2](chk::RecordContext& x) { x.CYM2 = m2; }; };
  // The inner text is kept apart from its LEK_PR tags because the detail of 1809 quotes it without
  // them. The injection date, 5 March 2024, is the reason why the rows using it move the case to 1
  // to 10 March.
  const S shBlock = "<DATA_INJ>2024-03-05</DATA_INJ><CODE_SH>sch99</CODE_SH><REGNUM>000001</REGNUM>";
  const S sh = "<LEK_PR>" + shBlock + "</LEK_PR>";
  // The dose has two things to report at once: way 049 has no parent in PVLP (2040) and the count
  // is 0 (2041).
  const S dose = "<ED_IZM>mg</ED_IZM><DOSE_INJ>1</DOSE_INJ><METHOD_INJ>049</METHOD_INJ><COL_INJ>0</COL_INJ>";
  // The scheme here is the known stt3, so 1809 stays out and the dose alone is tested.
  const S withDose = "<LEK_PR><DATA_INJ>2024-03-05</DATA_INJ><CODE_SH>stt3</CODE_SH><REGNUM>000001</REGNUM><LEK_DOSE>" +
                     dose + "</LEK_DOSE></LEK_PR>";
  // The dose rows share receive month 202403 and differ in CYM2: 202403 reports both codes and
  // 202401 neither, so the dose rules go by CYM2. Without drugs the 202403 row gives 1858, which
  // isn't expected once LEK_PR is filled. An obstetric O99.5 beside the diagnosis, or criterion
  // stt5, removes both entries of 202410.
  const std::vector<CheckCase> cases = {
      {"receive month 202410: no weight, no drugs", month("202410"), rec({}), {}, cym2("202410"), both,
       {{2149, "", ""}, {2147, "", ""}}},
      {"an obstetric code", month("202410"), rec({{"COD_MKB1", "O99.5"}}), {}, cym2("202410"), both, {}},
      {"criterion stt5", month("202410"), rec({{"CRIT_EX", "stt5"}}), {}, cym2("202410"), both, {}},
      {"receive month 202403", month("202403"), rec({}), {}, cym2("202403"), both, {{1858, "", ""}}},
      {"an appeal of receive month 202309", month("202309"),
       rec({{"USL_OK", 3}, {"IDSP", 29}, {"FOR_POM", 3}, {"OBR_VIS", 1}, {"CRIT_EX", ""},
            {"DATE_POST", d(2023, 9, 1)}, {"DATE_BEG", d(2023, 9, 1)}, {"DATE_END", d(2023, 9, 5)}}),
       {}, cym2("202309"), both, {{2005, "", ""}}},
      {"a scheme not in V032", month("202403"),
       rec({{"LEK_PR", sh}, {"DATE_BEG", d(2024, 3, 1)}, {"DATE_END", d(2024, 3, 10)}}), {}, cym2("202403"),
       both, {{1809, "(Code_Sh=sch99); (Lek_Pr=\"" + shBlock + "\")", ""}}},
      {"a dose of a way without a parent and no count, 202403", month("202403"),
       rec({{"LEK_PR", withDose}, {"DATE_BEG", d(2024, 3, 1)}, {"DATE_END", d(2024, 3, 10)}}), {},
       cym2("202403"), both,
       {{2040, "(Method_Inj=049); (Lek_Dose=\"" + dose + "\")", ""},
        {2041, "(Lek_Dose=\"" + dose + "\")", ""}}},
      {"the same dose in 202401", month("202403"),
       rec({{"LEK_PR", withDose}, {"DATE_BEG", d(2024, 3, 1)}, {"DATE_END", d(2024, 3, 10)}}), {},
       cym2("202401"), both, {}},
  };
  for (const auto& c : cases) run(c);
}

}  // namespace
