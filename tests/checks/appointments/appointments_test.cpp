// tests/checks/appointments/appointments_test.cpp: the appointments after an examination item by
// item, the appointments missing where the health group needs them and the search of the
// examination's components, over the case bench with small classifiers.
#include <gtest/gtest.h>

#include <filesystem>

#include "checks/appointments.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/header.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"
#include "startup/lookups.hpp"
#include "tests/support/checkcase.hpp"
#include "tests/support/install.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;

namespace {

// Copies the text into a std::string, so that the cases can join a _cp literal to further text
// with +.
std::string cp(std::string_view v) { return std::string(v); }
Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }
// The additions go behind the base values and replace nothing: a field named in both lists stands
// twice. finalRecord counts on the later entry taking effect.
FieldValues with(FieldValues base, const FieldValues& more) {
  for (const auto& m : more) base.push_back(m);
  return base;
}
// Left-padded with zeros to 32 characters, so guid(9) is 31 zeros and a 9.
std::string guid(int n) { return plat::padl(std::to_string(n), 32, '0'); }

// A type-1 component of speciality 1001 (kind 1, no refusal) of the examination whose final
// record has GUID1 guid(9).
FieldValues component(const std::string& naz, const FieldValues& more = {}) {
  // GUID2 ties the component to the final record. DATE_POST and DATE_END, 3 and 5 March 2025, are
  // what the referral dates in the items are measured against.
  FieldValues r = {{"COD_LPU", 1},       {"USL_OK", 3},          {"PLACE", 1},
                   {"PURPOSE", cp("П "_cp)}, {"COD_SPEC", 1001},  {"DISP_TYP", 1},
                   {"DISP_SPEC", 2301},  {"DETAIL", 1},          {"P_OTK", 0},
                   {"GUID1", guid(1)},   {"GUID2", guid(9)},     {"NAZ", naz},
                   {"DATE", d(1980, 5, 1)}, {"DATE_POST", d(2025, 3, 3)},
                   {"DATE_END", d(2025, 3, 5)}};
  return with(r, more);
}
// The examination's final record (GUID1 guid(9)).
FieldValues finalRecord(const FieldValues& more = {}) {
  // Built on a component with an empty NAZ; COD_SPEC becomes 2301, the same as DISP_SPEC. GUID2 is
  // not overridden, so GUID1 and GUID2 are both guid(9) here. `more` comes last and can override
  // these values in turn.
  return with(component("", {{"COD_SPEC", 2301}, {"DETAIL", 0}, {"GUID1", guid(9)}}), more);
}

// The tail of the expected messages. `item` is the faulty item and `naz` the whole field; they
// differ when the field holds several items. `k` is the item's position, not its N: the item
// "N=2~..." standing first is still reported as number 1.
std::string I(const std::string& item, const std::string& naz, int k = 1) {
  return cp("назначение № "_cp) + std::to_string(k) + " '" + item + "' (Naz='" + naz + "')";
}

// `entries` are the errors the case expects, empty for a record that passes; `others` are further
// records beside the examined one. `month` is YYYYMM and selects the rules in force, which change
// at 202207 and 202406 in the cases below.
CheckCase C(std::string name, FieldValues record, std::vector<rc::ErrEntry> entries,
            std::string month = "202503", std::vector<FieldValues> others = {}) {
  CheckCase c;
  c.name = std::move(name);
  c.receive = [](chk::ReceiveContext& r) { r.NVID = 1; };
  c.record = std::move(record);
  c.others = std::move(others);
  // The month is captured by value, because the lambdas are run after this function has returned.
  c.context = [month](chk::RecordContext& x) {
    // The end date stays 5 March 2025 even when a case passes another month, so a case for 202203
    // changes the rule period and not the dates.
    x.DDATE_END = d(2025, 3, 5);
    x.caseMonth = month;
    x.CYM2 = month;
  };
  // The month reaches the check as an argument too and has to agree with the context above.
  // MissingAppointments wraps this call to build the indexes first.
  c.call = [month](chk::CheckEnv& e) { chk::PCHNAZ(e, month); };
  c.entries = std::move(entries);
  return c;
}

// Each test gets its own scratch installation and small classifiers. The rows are chosen so that a
// code used in a case is either present, absent or out of date; changing a row can change the
// expected errors of several tests.
class Appointments : public ::testing::Test {
 protected:
  void SetUp() override {
    // V029 is opened from the classifier directory for each look-up
    testsupport::makeScratchInstall(root_, "appointments");
    const std::string eco = root_ + "/c/ECO";
    std::filesystem::create_directories(eco);
    su::CPATHECO = "C:\\ECO\\";
    plat::dbf::create(eco + "/V029.DBF", {{"IDMET", 'N', 2, 0}, {"N_MET", 'C', 50, 0},
                                          {"DATEBEG", 'D', 8, 0}, {"DATEEND", 'D', 8, 0}});
    {
      // A workspace of its own fills and indexes V029 under exclusive use. It is closed before any
      // case runs, so that the check can open the file itself.
      plat::db::Workspace ws;
      ws.use("V029", eco + "/V029.DBF", plat::db::OpenMode::Exclusive);
      auto& t = ws.at("V029");
      t.append();
      t.put("IDMET", Value(1));
      t.flush();
      t.createIndex("STR(IDMET,2)", eco + "/V0291.NTX");
      ws.closeAll();
    }
    su::setHomeRegion("56");
    // Speciality 1002 carries {DETAIL=2} while the components have DETAIL 1; the case "no
    // appointment-bearing component" rests on this difference.
    b_.table("DOC", {{"NPP", 'N', 4, 0}, {"PARAM_EX", 'C', 100, 0}, {"TYPED", 'N', 1, 0}},
             {{{"NPP", 1001}}, {{"NPP", 2301}}, {{"NPP", 1002}, {"PARAM_EX", "{DETAIL=2}"}}},
             "STR(NPP,4)");
    // 27 is the one speciality on file, with no end date, so IDDOKT=27 passes and IDDOKT=28 is
    // reported as not found.
    b_.table("V021", {{"IDSPEC", 'N', 3, 0}, {"DATEBEG", 'D', 8, 0}, {"DATEEND", 'D', 8, 0}},
             {{{"IDSPEC", 27}, {"DATEBEG", d(2018, 1, 1)}}},
             "STR(IDSPEC,3)+DTOS(DATEBEG)");
    b_.table("V002", {{"IDPR", 'N', 3, 0}, {"DATEBEG", 'D', 8, 0}, {"DATEEND", 'D', 8, 0}},
             {{{"IDPR", 97}, {"DATEBEG", d(2018, 1, 1)}}}, "STR(IDPR,3)+DTOS(DATEBEG)");
    // Profile 30 lies inside the permitted 30-33 and 12 outside; the name of 12 is quoted in the
    // expected 1510 message.
    b_.table("V020", {{"IDK_PR", 'N', 3, 0}, {"K_PRNAME", 'C', 100, 0}},
             {{{"IDK_PR", 30}, {"K_PRNAME", cp("Реабилитационные"_cp)}},
              {{"IDK_PR", 12}, {"K_PRNAME", cp("Кардиологические"_cp)}}},
             "STR(IDK_PR,3)");
    b_.table("V001", {{"TYP", 'N', 1, 0}, {"IDRB", 'C', 16, 0}},
             {{{"TYP", 1}, {"IDRB", "A04.16.001"}}}, "STR(TYP,1)+IDRB");
    // 560001 serves as the own MO, 560002 is another open one, and 560003 closed on 31 December
    // 2024, before the referral of 3 March 2025. 569999 is left out on purpose to be unknown.
    b_.table("F032", {{"MCOD", 'C', 6, 0}, {"D_BEGIN", 'D', 8, 0}, {"D_END", 'D', 8, 0}},
             {{{"MCOD", "560001"}, {"D_BEGIN", d(2018, 1, 1)}},
              {{"MCOD", "560002"}, {"D_BEGIN", d(2018, 1, 1)}},
              {{"MCOD", "560003"}, {"D_BEGIN", d(2018, 1, 1)}, {"D_END", d(2024, 12, 31)}}},
             "MCOD+DTOS(D_BEGIN)");
    // Results 17, 2 and 79 have no row here, so the expected texts show the number without a name,
    // as in "(Rslt= 17) (V009)".
    b_.table("V009", {{"IDRMP", 'N', 3, 0}, {"RMPNAME", 'C', 100, 0}, {"USL_OK", 'N', 2, 0}},
             {{{"USL_OK", 3}, {"IDRMP", 301}, {"RMPNAME", cp("Лечение завершено"_cp)}}},
             "STR(USL_OK,2)+STR(IDRMP,3)");
  }
  // The region is process-wide state and is reset for the next test. The tables are closed before
  // their directory is removed.
  void TearDown() override {
    su::setHomeRegion("");
    su::workspace().closeAll();
    testsupport::removeScratchInstall(root_);
  }
  void run(const std::vector<CheckCase>& cases) {
    for (const auto& c : cases) b_.runCase(c);
  }
  std::string root_;
  CheckBench b_;
};

// In NAZ, "_" separates items, "~" separates sub-items and "=" stands between name and value.
// `good` passes; most other strings depart from a valid item in one respect, so that one error is
// expected.
TEST_F(Appointments, ItemsOfAComponentRecord) {
  const std::string good = "N=1~R=3~IDDOKT=27~V=1";
  const std::string n2 = "N=2~R=3~IDDOKT=27~V=1";
  const std::string r7 = "N=1~R=7~IDDOKT=27";
  const std::string own = "N=1~R=2~IDDOKT=27~NAPRD=2025-03-03~NAPRMO=560001";
  // Two errors are expected in this order: the impossible date does not stop the examination of
  // NAPRMO, which still names the own MO.
  const std::string feb30 = "N=1~R=2~IDDOKT=27~NAPRD=2025-02-30~NAPRMO=560001";
  const std::string pk12 = "N=1~R=6~IDDOKT=27~PK=12";
  const std::string pkOn3 = "N=1~R=3~IDDOKT=27~V=1~PK=30";
  const std::string noDoctor = "N=1~R=4~PMP=97";
  const std::string noMethod = "N=1~R=3~IDDOKT=27";
  const std::string other = "N=1~R=1~IDDOKT=27~X=5";
  // The referral of 20 March falls after the case's end on 5 March; the service and the MO 560002
  // are both on file, leaving the date as the sole error.
  const std::string later = "N=1~R=3~IDDOKT=27~V=1~USL=A04.16.001~NAPRD=2025-03-20~NAPRMO=560002";
  const std::string ended = "N=1~R=3~IDDOKT=27~V=1~USL=A04.16.001~NAPRD=2025-03-03~NAPRMO=560003";
  const std::string unknown = "N=1~R=2~IDDOKT=27~NAPRD=2025-03-03~NAPRMO=569999";
  const std::string badDoctor = "N=1~R=1~IDDOKT=28";
  // The "_" splits this into "N=1~R=1~IDDOKT=27" and "X=1"; the second does not begin with N and R
  // and is reported as item 2.
  const std::string twoItems = "N=1~R=1~IDDOKT=27_X=1";
  // Added to the cases whose items carry NAPRD and NAPRMO.
  const FieldValues onco = {{"DS_ONK", 1}};
  run({C("one test referral", component(good), {}),
       C("numbered 2", component(n2),
         {{1210, cp("в поле NAZ_N в файле формата XML неверно указан номер по порядку '2'; "_cp) +
                     I(n2, n2)}}),
       C("kind 7", component(r7),
         {{1210, cp("в поле NAZ_R в файле формата XML неверно указан вид назначения '7' (д.б. "
                    "значение от 1 до 6); "_cp) + I(r7, r7)}}),
       C("to the own MO", component(own, onco),
         {{1512, "(NAZ_R=2, NAPR_MO=560001), " + I(own, own)}}),
       C("30 February", component(feb30, onco),
         {{1210, cp("поле NAPR_DATE (Дата направлении) в файле формата XML д.б. заполнено в "
                    "формате ГГГГ-ММ-ДД"_cp) + I(feb30, feb30)},
          {1512, "(NAZ_R=2, NAPR_MO=560001), " + I(feb30, feb30)}}),
       C("a bed profile outside 30-33", component(pk12),
         {{1510, cp("(NAZ_PK=12 'Кардиологические'); "_cp) + I(pk12, pk12)}}),
       C("a bed profile on a test", component(pkOn3),
         {{1210, cp("поле NAZ_PK (профиль койки) в файле формата XML заполнятся, если в поле NAZ_R "
                    "проставлен код 6; "_cp) + I(pkOn3, pkOn3)}}),
       C("no doctor's speciality", component(noDoctor),
         {{1210, cp("в поле NAZ_IDDOKT необходимо указать код специальности мед.работника, "
                    "выдавшего направление, в соответствии с V021; "_cp) + I(noDoctor, noDoctor)}}),
       C("a test without its method", component(noMethod),
         {{1210, cp("при указании в поле NAZ_R в файле формата XML кода вида назначения 3 в поле "
                    "NAZ_V необходимо указать код метода диагностического исследования; "_cp) +
                     I(noMethod, noMethod)}}),
       C("an unknown sub-item", component(other), {{1210, I(other, other)}}),
       C("referred after the case", component(later, onco),
         {{1511, "(NAPR_DATE=2025-03-20), " + I(later, later)}}),
       C("an MO closed at the referral", component(ended, onco),
         {{1210, cp("в поле NAPR_MO (Код МО, куда оформлено направление) в файле формата XML "
                    "указан код недействующей на дату направления МО в соответствии со "
                    "справочником F032; "_cp) + I(ended, ended)}}),
       C("an MO not in the register", component(unknown, onco),
         {{1210, cp("код МО, куда оформлено направление, указанный в поле NAPR_MO в файле формата "
                    "XML не найдено в справочнике F032.DBF; "_cp) + I(unknown, unknown)}}),
       C("an unknown doctor's speciality", component(badDoctor),
         {{1210, cp("код специальности врача '28', указанный в поле NAZ_IDDOKT в файле формата XML, "
                    "не найден или является недействующим на дату оказания МП в справочнике "
                    "V021; "_cp) + I(badDoctor, badDoctor)}}),
       C("a second item of no form", component(twoItems),
         {{1210, cp("не соответствует шаблону \"N=*~R=*\" ("_cp) + I("X=1", twoItems, 2) + ")"}})});
}

TEST_F(Appointments, NumbersAndKindsOfTheItemsArePublished) {
  b_.runCase(C("two items", component("N=1~R=3~IDDOKT=27~V=1_N=2~R=1~IDDOKT=27"), {}));
  // Asserted, not just expected, because the lines below index both items. Each holds a pair, N
  // then R: {1, 3} for the first and {2, 1} for the second.
  ASSERT_EQ(b_.rx.ANAZ_N_R.items().size(), 2u);
  EXPECT_EQ(b_.rx.ANAZ_N_R.items()[0].items()[0].number(), 1);
  EXPECT_EQ(b_.rx.ANAZ_N_R.items()[0].items()[1].number(), 3);
  EXPECT_EQ(b_.rx.ANAZ_N_R.items()[1].items()[0].number(), 2);
  EXPECT_EQ(b_.rx.ANAZ_N_R.items()[1].items()[1].number(), 1);
}

TEST_F(Appointments, WhereAppointmentsMayStand) {
  // A well-formed item, so the errors below come from where it stands and not from what it says.
  const std::string naz = "N=1~R=3~IDDOKT=27~V=1";
  const FieldValues visit = {{"COD_LPU", 1}, {"USL_OK", 3}, {"PLACE", 1},
                             {"PURPOSE", cp("Л "_cp)}, {"COD_SPEC", 1001}, {"NAZ", naz}};
  run({C("a treatment visit", visit, {{1896, "(Naz='" + naz + "')"}}),
       C("a refused component", component(naz, {{"P_OTK", 1}}), {{1896, "(Naz='" + naz + "')"}}),
       C("before 202207 a final record of group 1", finalRecord({{"NAZ", naz}, {"GZ", "1"}}),
         {{1209, cp("(Naz='N=1~R=3~IDDOKT=27~V=1') (гр.зд. 1)"_cp)}}, "202203"),
       C("before 202207 a final record of group 3", finalRecord({{"NAZ", naz}, {"GZ", "3"}}), {},
         "202203")});
}

TEST_F(Appointments, MissingAppointments) {
  const FieldValues group3a = {{"GZ", cp("3а"_cp)}, {"RSLT", 17}};
  // Both components point to the final record through GUID2; the second needs a GUID1 of its own
  // to be a separate record.
  const std::vector<FieldValues> bare = {component(""), component("", {{"GUID1", guid(2)}})};
  const std::vector<FieldValues> oneWith = {component(""), component("N=1~R=1~IDDOKT=27",
                                                                     {{"GUID1", guid(2)}})};
  const std::vector<FieldValues> refusing = {component("", {{"COD_SPEC", 1002}})};
  // the work copy's orders as the receive builds them, GUID2 among them
  auto withOrders = [this](CheckCase c) {
    // The original call is copied before c.call is replaced; the wrapper would otherwise call
    // itself. Indexing happens inside the call, when the case's records are already in the work
    // copy.
    auto inner = c.call;
    c.call = [this, inner](chk::CheckEnv& e) {
      b_.indexWorkCopy();
      inner(e);
    };
    return c;
  };
  // The same records give 2131 from 202406 and 1898 in 202405. One component with an appointment
  // is enough to clear the error, and result 79 is exempt. The last three cases have no other
  // records and run without the indexes.
  run({withOrders(C("group 3a, components without appointments", finalRecord(group3a),
                    {{2131, "((Rslt= 17) (V009))"}}, "202406", bare)),
       withOrders(C("the same in 202405", finalRecord(group3a), {{1898, "((Rslt= 17) (V009))"}},
                    "202405", bare)),
       withOrders(C("a component carries one", finalRecord(group3a), {}, "202406", oneWith)),
       withOrders(C("no appointment-bearing component", finalRecord(group3a), {}, "202406",
                    refusing)),
       withOrders(C("result 79 from 202406", finalRecord({{"GZ", "3"}, {"RSLT", 79}}), {}, "202406",
                    bare)),
       C("a suspected malignancy on a component", component("", {{"DS_ONK", 1}}),
         {{1897, "(DS_ONK=1)"}}),
       C("before 202207 on the final record", finalRecord({{"GZ", "3"}, {"RSLT", 2}}),
         {{1708, " ((Rslt=  2) (V009))"}}, "202203"),
       C("before 202207 on a component", component("", {{"GZ", "3"}, {"RSLT", 2}}), {{1708, ""}},
         "202203")});
}

}  // namespace
