// tests/checks/callcard/callcard_test.cpp: the ambulance call card over the case bench, from one
// sound call of 03.03.2025 changed one field at a time, with the call's code tables; the time
// test; the call-card fields on a polyclinic record.
#include <gtest/gtest.h>

#include "checks/callcard.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;

namespace {

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// Pins the accepted range and shape: 00:00 and 23:59 pass while 24:00 and 09:60 fail. The hour
// needs its leading zero (9:05 fails) and the colon is required (0905 and 09-05 fail). A trailing
// space is tolerated, and empty text counts as invalid.
TEST(CallTime, HoursAndMinutes) {
  struct Row {
    const char* text;
    bool valid;
  } rows[] = {{"23:59", true}, {"00:00", true}, {"23:59 ", true}, {"24:00", false}, {"9:05", false},
              {"09:60", false}, {"0905", false}, {"", false}, {"09-05", false}};
  for (const auto& r : rows) EXPECT_EQ(chk::FCHECKTIME(r.text), r.valid) << r.text;
}

// Fixture for the call-card check PCHECKSP. googletest builds a new object for each TEST_F, so the
// bench and its code tables start afresh in each test, while the cases inside one test share them.
class CallCard : public ::testing::Test {
 protected:
  void SetUp() override {
    // Builds one code table on the bench from bare ids. The name is a filler "n", because the
    // cases depend only on whether an id is present.
    auto codes = [&](const char* alias, std::vector<int> ids) {
      std::vector<FieldValues> rows;
      for (int id : ids) rows.push_back({{"ID", Value(id)}, {"NAME", Value("n")}});
      // The index key is the id as text of width 2, so id 2 is keyed as " 2" and id 12 as "12". A
      // table with another key expression would not match lookups made on the padded form.
      bench.table(alias, {{"ID", 'N', 2, 0}, {"NAME", 'C', 100, 0}}, rows, "STR(ID,2)");
    };
    // These lists decide which codes count as unknown below: reason 7 is absent from SP_REAS and
    // kind 9 from SP_TRAG. Adding either id would break the case that expects 350 or 936.
    codes("SP_REAS", {1, 2, 3});
    codes("SP_VID", {1, 2});
    codes("SP_FROM", {1, 2, 3, 4, 5, 8, 12});
    codes("SP_TRAG", {1, 2, 3});
  }
  // The sound call, with `changes` over it.
  static FieldValues call(FieldValues changes) {
    // The values agree with each other: the stages 10:02, 10:10 and 10:30 rise inside the call
    // from 10:00 to 11:00, and result 402 goes with no arrival and no SP_DT4. A change to one of
    // them can therefore set off entries in cases that seem unrelated.
    FieldValues v = {{"DATE_BEG", Value(d(2025, 3, 3))}, {"DATE_END", Value(d(2025, 3, 3))},
                     {"TIME_BEG", Value("10:00")},       {"TIME_END", Value("11:00")},
                     {"SP_DT1", Value("2025-03-03T10:02")}, {"SP_DT2", Value("2025-03-03T10:10")},
                     {"SP_DT3", Value("2025-03-03T10:30")}, {"SP_REAS", Value(2)},
                     {"SP_VID", Value(1)},              {"SP_BRIG", Value(1)},
                     {"SP_FROM", Value(1)},             {"RSLT", Value(402)},
                     {"USL_OK", Value(4)}};
    // Changes are appended, not merged, so a changed field is listed twice. The cases rely on the
    // later value winning: "start 25:00" expects 25:00 in the message although 10:00 comes first
    // in the list.
    for (auto& c : changes) v.push_back(c);
    return v;
  }
  // Default receive context of the cases. LPF_SP matters as much as NVID: the case "not paid per
  // head" sets NVID alone and gets 865 on an otherwise sound call.
  static void ambulance(chk::ReceiveContext& r) {
    r.NVID = 4;
    r.LPF_SP = true;
  }
  CheckCase C(std::string name, FieldValues changes, std::vector<rc::ErrEntry> entries,
              std::function<void(chk::ReceiveContext&)> receive = ambulance,
              std::function<void(chk::RecordContext&)> context = {}) {
    // Positional initialisation, so the order must follow the members of CheckCase. The empty
    // braces in the middle are the other records, of which a call card has none here.
    return {std::move(name), std::move(receive), call(std::move(changes)), {}, std::move(context),
            chk::PCHECKSP, std::move(entries)};
  }
  CheckBench bench;
};

TEST_F(CallCard, AmbulanceCall) {
  // Tail of the 340 message. The arrival at 11:02 lies two minutes after the call's end at 11:00,
  // which is what that case tests.
  const std::string arrival = "(Sp_Date=03.03.2025, Sp_Time=11:02)";
  // Entries are compared with their padding: SP_BRIG and SP_REAS take two places, Rslt three.
  // "Start after the end" moves the stages to 11:32, 11:40 and 11:50 so that they still follow the
  // new start of 11:30 and 946 stays out; the third one then lies past the end at 11:00 and brings
  // 953 beside 333.
  std::vector<CheckCase> cases = {
      C("sound call", {}, {}),
      C("start 25:00", {{"TIME_BEG", Value("25:00")}}, {{331, "(Time_Beg=25:00)"}}),
      C("start after the end", {{"TIME_BEG", Value("11:30")}, {"SP_DT1", Value("2025-03-03T11:32")},
                                {"SP_DT2", Value("2025-03-03T11:40")}, {"SP_DT3", Value("2025-03-03T11:50")}},
        {{333, ""}, {953, "(Sp_DT3=2025-03-03T11:50)"}}),
      C("not paid per head", {}, {{865, ""}}, [](chk::ReceiveContext& r) { r.NVID = 4; }),
      C("brigade 6", {{"SP_BRIG", Value(6)}}, {{352, "(SP_BRIG= 6)"}}),
      C("brigade 7", {{"SP_BRIG", Value(7)}}, {{352, "(SP_BRIG= 7)"}}),
      C("brigade 14", {{"SP_BRIG", Value(14)}}, {{352, "(SP_BRIG=14)"}}),
      C("brigade 8", {{"SP_BRIG", Value(8)}}, {{352, "(SP_BRIG= 8)"}}),
      C("brigade 32", {{"SP_BRIG", Value(32)}}, {{352, "(SP_BRIG=32)"}}),
      C("brigade 5", {{"SP_BRIG", Value(5)}}, {}),
      C("brigade 9", {{"SP_BRIG", Value(9)}}, {}),
      C("no brigade", {{"SP_BRIG", Value(0)}}, {{348, ""}}),
      C("unknown reason", {{"SP_REAS", Value(7)}}, {{350, "(SP_REAS= 7)"}}),
      C("accident without its kind", {{"SP_REAS", Value(1)}}, {{935, ""}}),
      C("accident of an unknown kind", {{"SP_REAS", Value(1)}, {"SP_TRAG", Value(9)}},
        {{936, "(SP_TRAG= 9)"}}),
      C("accident kind on another reason", {{"SP_TRAG", Value(1)}}, {{930, "(SP_TRAG= 1, SP_REAS= 2)"}}),
      C("evacuation from a home", {{"SP_FROM", Value(1)}}, {{862, "(SP_FROM= 1)"}}, ambulance,
        [](chk::RecordContext& x) { x.LEVAC = true; }),
      C("taken to hospital after the end", {{"RSLT", Value(11)}, {"SP_DATE", Value(d(2025, 3, 3))},
                                            {"SP_TIME", Value("11:02")}},
        {{340, "(Rslt= 11) " + arrival}}),
      C("taken to hospital without the arrival", {{"RSLT", Value(3)}, {"SP_DT4", Value("2025-03-03T10:50")}},
        {{337, "(Rslt=  3)"}}),
      C("arrival time without its date", {{"SP_TIME", Value("10:50")}},
        {{336, "(Sp_Date=  .  .    , Sp_Time=10:50)"}}),
      C("last stage on a call left at home", {{"SP_DT4", Value("2025-03-03T10:50")}},
        {{941, "(Sp_DT4=2025-03-03T10:50) (Rslt=402)"}}),
      C("stage 2 on 30 February", {{"SP_DT2", Value("2025-02-30T10:10")}},
        {{943, "(SP_DT2=2025-02-30T10:10)"}}),
      C("stage 1 without its date", {{"SP_DT1", Value("")}}, {{937, ""}}),
      C("stage 2 before stage 1", {{"SP_DT2", Value("2025-03-03T10:01")}},
        {{947, "(Sp_DT1=2025-03-03T10:02, Sp_DT2=2025-03-03T10:01)"}}),
      C("stage 1 before the start", {{"SP_DT1", Value("2025-03-03T09:58")}},
        {{946, "(Sp_DT1=2025-03-03T09:58)"}}),
      C("negative distance", {{"SP_KM", Value(-1.5)}}, {{345, ""}}),
  };
  for (const auto& c : cases) bench.runCase(c);
}

TEST_F(CallCard, CallCardFieldsOnAPolyclinicRecord) {
  // The record is written out here instead of going through C, since the sound call would bring
  // all its other card fields along and add entries of their own.
  bench.runCase({"polyclinic visit with a start time", [](chk::ReceiveContext& r) { r.NVID = 1; },
                 {{"TIME_BEG", Value("10:00")}}, {}, {}, chk::PCHECKSP,
                 {{358, "(Time_Beg=10:00)"}}});
  // Two filled fields give two entries, 362 for the brigade and 933 for the stage, so the check
  // does not stop at the first misplaced field.
  bench.runCase({"polyclinic visit with a brigade and a stage",
                 [](chk::ReceiveContext& r) { r.NVID = 1; },
                 {{"SP_BRIG", Value(3)}, {"SP_DT3", Value("2025-03-03T10:30")}}, {}, {}, chk::PCHECKSP,
                 {{362, "(Sp_Brig= 3)"}, {933, "(SP_DT3=2025-03-03T10:30)"}}});
}

TEST_F(CallCard, ArrivalAgainstTheStages) {
  // An arrival at 10:50 fits between the third stage at 10:30 and the end at 11:00, so by itself
  // it breaks no time order.
  const FieldValues taken = {{"SP_DATE", Value(d(2025, 3, 3))}, {"SP_TIME", Value("10:50")}};
  // Appends after the arrival, so a case can replace SP_TIME; C then puts the whole list after the
  // sound call.
  auto with = [&](FieldValues more) {
    FieldValues v = taken;
    for (auto& m : more) v.push_back(m);
    return v;
  };
  // Each case breaks one relation: 11:20 is past the end at 11:00, the hand-over at 10:55 is past
  // the arrival at 10:50, and an arrival at 10:20 precedes stage three at 10:30. The code also
  // depends on the result, as the same 10:20 gives 951 with result 4 and 952 with result 11. The
  // last case keeps result 402, which an arrival contradicts.
  std::vector<CheckCase> cases = {
      C("taken to hospital after the end", with({{"RSLT", Value(3)}, {"SP_TIME", Value("11:20")},
                                                 {"SP_DT4", Value("2025-03-03T10:50")}}),
        {{339, "(Rslt=  3) (Sp_Date=03.03.2025, Sp_Time=11:20)"}}),
      C("hand-over after the arrival", with({{"RSLT", Value(2)}, {"SP_DT4", Value("2025-03-03T10:55")}}),
        {{950, "(Sp_DT4=2025-03-03T10:55)(Sp_Date=03.03.2025, Sp_Time=10:50)"}}),
      C("arrival before the third stage", with({{"RSLT", Value(4)}, {"SP_TIME", Value("10:20")}}),
        {{951, "(Sp_DT3=2025-03-03T10:30)(Sp_Date=03.03.2025, Sp_Time=10:20)"}}),
      C("arrival before the third stage, result 11", with({{"RSLT", Value(11)}, {"SP_TIME", Value("10:20")}}),
        {{952, "(Sp_DT3=2025-03-03T10:30)(Sp_Date=03.03.2025, Sp_Time=10:20)"}}),
      C("arrival on a call left at home", with({}), {{338, "(Rslt=402)"}}),
  };
  for (const auto& c : cases) bench.runCase(c);
}

}  // namespace
