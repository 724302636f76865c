// tests/checks/onco/fixture.hpp: the oncology classifiers, schemes, drugs, drug tests and
// exception lists the oncology tests share, and a malignant adult's record of March 2025.
#pragma once

#include <string>
#include <vector>

#include "checks/harness.hpp"
#include "checks/onco.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

namespace oncotest {

using namespace plat::text::literals;

using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::dictionaryFields;
using testsupport::FieldValues;

inline Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// Overlays more on base: a name that base already holds gets the new value, a name it lacks is
// appended. So {"COD_MKB", "I10"} replaces the C50.9 of malignant(), while DS_ONK, which that
// record does not have, is added at the end. base is taken by value, so the caller's record stays
// as it was and one base can serve several cases.
inline FieldValues with(FieldValues base, const FieldValues& more) {
  for (const auto& [k, v] : more) {
    bool set = false;
    // The loop runs on after a match, so a name that base holds twice has both entries changed.
    for (auto& [bk, bv] : base)
      if (bk == k) bv = v, set = true;
    if (!set) base.emplace_back(k, v);
  }
  return base;
}

// An adult's hospital case of 01.03-15.03.2025 with a malignant diagnosis and a valid case block.
inline const std::string kCaseBlock = "<ONK_SL><DS1_T>3</DS1_T><STAD>1</STAD></ONK_SL>";
// The patient is born on 01.05.1970 and is 54 on the first day of the case, well clear of the age
// limits 18 and 21. The diagnosis, the stage in kCaseBlock and the codes agree with the rows of
// oncologyTables, so a case that changes one field sees the entries of that field alone. DS_ONK,
// NAPR and COD_MKB1 are left out, and a test that needs them adds them through with().
inline FieldValues malignant() {
  return {{"GUID1", Value("G1")},          {"GUID2", Value("G1")},
          {"COD_MKB", Value("C50.9")},     {"DATE", Value(d(1970, 5, 1))},
          {"SEX", Value(2)},               {"DATE_BEG", Value(d(2025, 3, 1))},
          {"DATE_END", Value(d(2025, 3, 15))}, {"DATE_POST", Value(d(2025, 3, 1))},
          {"VISIT_DATE", Value(d(2025, 3, 15))}, {"USL_OK", Value(1)},
          {"PLACE", Value(5)},             {"COD_LPU", Value(1)},
          {"ONK_SL", Value(kCaseBlock)},   {"CONS", Value("<CONS><PR_CONS>0</PR_CONS></CONS>")}};
}

// The context of such a record: period month and look-up date of March 2025, the malignancy
// flag of its diagnosis.
inline void march(chk::RecordContext& x) {
  // These four fields are overwritten whatever they held, so a caller with another period or date
  // has to set its own values after this call, not before.
  x.CYM2 = "202503";
  x.caseMonth = "202503";
  x.DDATE_END = d(2025, 3, 15);
  x.LDS_ONKO = true;
}

inline FieldValues row(std::initializer_list<std::pair<std::string, Value>> v) {
  return FieldValues(v);
}

// A classifier row valid from 2020 with an open end.
inline FieldValues since2020(FieldValues r) {
  // The field is appended without looking for an earlier one, so r must not carry DATEBEG yet.
  // Tables whose start field is called DATE_BEG, such as MGI and KSG_CRI, write the date
  // themselves.
  r.emplace_back("DATEBEG", Value(d(2020, 1, 1)));
  return r;
}

// Fills the bench with small tables, each given by name, field list, rows and index key
// expressions. The tests depend on what is absent as much as on what is present, so a new row here
// can silence an expected entry in another test. Look for the code in both test files before
// adding it.
inline void oncologyTables(CheckBench& b) {
  auto ids = [](const char* field, std::initializer_list<int> codes) {
    std::vector<FieldValues> rows;
    for (int c : codes) rows.push_back(since2020({{field, Value(c)}}));
    return rows;
  };
  // Code 7 has to stay out of this table: the contraindication test expects 1269 for it.
  b.table("N001", dictionaryFields("250"), ids("ID_PROT", {1, 2, 3}), "STR(ID_PROT,1)+DTOS(DATEBEG)");
  // Stages, like the T, N and M values below, are listed under the heading C50, while the records
  // carry C50.9. Stage 1 is the one stage given, which is why a block with stage 2 is expected to
  // bring 1250.
  b.table("N002", dictionaryFields("251"), {since2020({{"ID_ST", Value(1)}, {"DS_ST", Value("C50")}})},
          std::vector<std::string>{"DS_ST+STR(ID_ST,3)+DTOS(DATEBEG)", "DS_ST+DTOS(DATEBEG)"});
  b.table("N003", dictionaryFields("252"), {since2020({{"ID_T", Value(1)}, {"DS_T", Value("C50")}})},
          std::vector<std::string>{"DS_T+STR(ID_T,4)+DTOS(DATEBEG)", "DS_T+DTOS(DATEBEG)"});
  b.table("N004", dictionaryFields("253"), {since2020({{"ID_N", Value(1)}, {"DS_N", Value("C50")}})},
          std::vector<std::string>{"DS_N+STR(ID_N,4)+DTOS(DATEBEG)", "DS_N+DTOS(DATEBEG)"});
  b.table("N005", dictionaryFields("254"), {since2020({{"ID_M", Value(1)}, {"DS_M", Value("C50")}})},
          std::vector<std::string>{"DS_M+STR(ID_M,4)+DTOS(DATEBEG)", "DS_M+DTOS(DATEBEG)"});
  b.table("N007", dictionaryFields("256"), ids("ID_MRF", {1, 2}), "STR(ID_MRF,2)+DTOS(DATEBEG)");
  b.table("N008", dictionaryFields("257"),
          {since2020({{"ID_MRF", Value(1)}, {"ID_R_M", Value(1)}})},
          "STR(ID_MRF,2)+STR(ID_R_M,3)+DTOS(DATEBEG)");
  // Markers 1 and 2 both exist in N007, but C50 has a row here for marker 1 alone. A histology
  // test with code 2 is therefore a known code that does not fit the diagnosis, and brings 1276.
  // N010 and N012 are paired in the same way for 1277.
  b.table("N009", dictionaryFields("258"),
          {since2020({{"ID_M_D", Value(1)}, {"DS_MRF", Value("C50")}, {"ID_MRF", Value(1)}})},
          std::vector<std::string>{"DS_MRF+STR(ID_MRF,2)+DTOS(DATEBEG)", "DS_MRF+DTOS(DATEBEG)"});
  b.table("N010", dictionaryFields("259"), ids("ID_IGH", {1, 2}), "STR(ID_IGH,2)+DTOS(DATEBEG)");
  b.table("N011", dictionaryFields("260"),
          {since2020({{"ID_IGH", Value(1)}, {"ID_R_I", Value(1)}}),
           since2020({{"ID_IGH", Value(1)}, {"ID_R_I", Value(2)}})},
          "STR(ID_IGH,2)+STR(ID_R_I,3)+DTOS(DATEBEG)");
  b.table("N012", dictionaryFields("261"),
          {since2020({{"ID_I_D", Value(1)}, {"DS_IGH", Value("C50")}, {"ID_IGH", Value(1)}})},
          std::vector<std::string>{"DS_IGH+STR(ID_IGH,2)+DTOS(DATEBEG)", "DS_IGH+DTOS(DATEBEG)"});
  b.table("N013", dictionaryFields("262"), ids("ID_TLECH", {1, 2, 3, 4, 5, 6}),
          "STR(ID_TLECH,1)+DTOS(DATEBEG)");
  b.table("N014", dictionaryFields("263"), ids("ID_THIR", {1, 2}), "STR(ID_THIR,1)+DTOS(DATEBEG)");
  b.table("N015", dictionaryFields("264"), ids("ID_TLEK_L", {1, 2}),
          "STR(ID_TLEK_L,1)+DTOS(DATEBEG)");
  b.table("N016", dictionaryFields("265"), ids("ID_TLEK_V", {1, 2}),
          "STR(ID_TLEK_V,1)+DTOS(DATEBEG)");
  b.table("N017", dictionaryFields("266"), ids("ID_TLUCH", {1, 2}), "STR(ID_TLUCH,1)+DTOS(DATEBEG)");
  // Reasons run from 0 to 6, so DS1_T 7 is the unknown one. The key here is the code without a
  // date, unlike the neighbouring tables.
  b.table("N018", dictionaryFields("267"), ids("ID_REAS", {0, 1, 2, 3, 4, 5, 6}), "STR(ID_REAS,2)");
  b.table("N019", dictionaryFields("268"), ids("ID_CONS", {0, 1, 2, 3}), "STR(ID_CONS,2)+DTOS(DATEBEG)");
  b.table("N020", dictionaryFields("269"),
          {since2020({{"ID_LEKP", Value("001235")}}), since2020({{"ID_LEKP", Value("002474")}})},
          "ID_LEKP+DTOS(DATEBEG)");
  // Links a scheme to its drugs: sh0019, mt001 and "НЕТ" go with 001235, sh0020 and gemop1 with
  // 002474. The two sh rows alone have an extended id. A drug under the wrong scheme, for example
  // 002474 under sh0019, is thus made of codes that exist one by one but not as a pair.
  b.table("N021", dictionaryFields("270"),
          {since2020({{"ID_ZAP", Value(1)}, {"CODE_SH", Value("sh0019")}, {"ID_LEKP", Value("001235")},
                      {"IDLEKP_EXT", Value("001235.1")}}),
           since2020({{"ID_ZAP", Value(2)}, {"CODE_SH", Value("sh0020")}, {"ID_LEKP", Value("002474")},
                      {"IDLEKP_EXT", Value("002474.1")}}),
           since2020({{"ID_ZAP", Value(3)}, {"CODE_SH", Value("gemop1")}, {"ID_LEKP", Value("002474")}}),
           since2020({{"ID_ZAP", Value(4)}, {"CODE_SH", Value(std::string("НЕТ"_cp))},
                      {"ID_LEKP", Value("001235")}}),
           since2020({{"ID_ZAP", Value(5)}, {"CODE_SH", Value("mt001")}, {"ID_LEKP", Value("001235")}})},
          std::vector<std::string>{"CODE_SH+DTOS(DATEBEG)", "ID_LEKP+DTOS(DATEBEG)",
                                   "ID_LEKP+CODE_SH+DTOS(DATEBEG)", "CODE_SH+ID_LEKP+DTOS(DATEBEG)",
                                   "CODE_SH+IDLEKP_EXT+DTOS(DATEBEG)", "IDLEKP_EXT+DTOS(DATEBEG)"});
  // For 001235 and C50.9 this row asks for test 1 with result 2. The rule table of March 2025 asks
  // result 1 of the same test, and the difference lets a test meet one demand and fail the other.
  b.table("MGI", dictionaryFields("284"),
          {{{"ID_LEKP", Value("001235")}, {"DS", Value("C50.9")}, {"ID_IGH", Value(1)},
            {"ID_R_I", Value(2)}, {"DATE_BEG", Value(d(2020, 1, 1))}}},
          "ID_LEKP+DS");
  auto crit = [](int uslOk, const char* code, int typ) {
    return FieldValues{{"USL_OK", Value(uslOk)}, {"CODE", Value(code)}, {"TYP", Value(typ)},
                       {"DATE_BEG", Value(d(2020, 1, 1))}};
  };
  // TYP separates the families of schemes: 2 for sh, 5 for mt, 13 for gemop, 1 for it and 15 for
  // gem. The records have USL_OK 1, so the rows with 1 are the ones they can match.
  b.table("KSG_CRI", dictionaryFields("37"),
          {crit(1, "sh0019", 2), crit(1, "sh0020", 2), crit(1, "mt001", 5), crit(1, "gemop1", 13),
           crit(2, "sh0019", 2), crit(1, "it1", 1), crit(1, "gem1", 15)},
          "STR(USL_OK,1)+CODE+DTOS(DATE_BEG)");
  // The codes 55 and 164 and their names in LPU below appear in the text of an expected 1391
  // entry, so changing either table changes that message.
  b.table("EXCLIST", dictionaryFields("30"),
          {{{"LIST", Value("AGEONCO")}, {"CODE", Value(55)}},
           {{"LIST", Value("AGEONCO")}, {"CODE", Value(164)}},
           {{"LIST", Value("AGEONCOK")}, {"CODE", Value(55)}}},
          "LIST+STR(CODE,6)+DTOS(DATE_BEG)");
  b.table("LPU", dictionaryFields("1"),
          {{{"NPP", Value(55)}, {"NAME", Value(std::string("ДОКБ"_cp))}},
           {{"NPP", Value(164)}, {"NAME", Value(std::string("ОДБ"_cp))}}},
          "STR(NPP,4)");
}

}  // namespace oncotest
