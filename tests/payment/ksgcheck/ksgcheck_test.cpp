// tests/payment/ksgcheck/ksgcheck_test.cpp: the model version a KSG bed states against its date of
// care, the polytrauma test over the anatomic regions, and the bed a dialysis service was given on.
#include <gtest/gtest.h>

#include "payment/ksgcheck.hpp"
#include "tests/support/checkcase.hpp"

using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;

namespace {

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// The date is captured by value because the returned function runs later, inside runCase. It sets
// both the KSG flag and the date of care; the last case below sets the date alone.
std::function<void(chk::RecordContext&)> ksgBedOn(Date care) {
  return [care](chk::RecordContext& x) {
    x.LKSG = true;
    x.DDATE_END = care;
  };
}

// The rows probe year and mid-year borders: 30.09.2016 still gives model 3 and 01.10.2016 gives 4,
// while 31.12.2024 gives 12 although March 2025 gives 13.
TEST(KsgModel, ByDateOfCare) {
  struct Row {
    Date date;
    int model;
  } rows[] = {{d(2025, 3, 10), 13}, {d(2024, 12, 31), 12}, {d(2023, 1, 1), 11}, {d(2022, 6, 1), 10},
              {d(2021, 1, 1), 9},   {d(2016, 10, 1), 4},   {d(2016, 9, 30), 3}};
  for (const Row& r : rows) EXPECT_EQ(pay::expectedKsgModel(r.date), r.model) << r.date.dtoc();
}

TEST(KsgModel, StatedModelAgainstTheDate) {
  CheckBench bench;
  auto call = [](chk::CheckEnv& e) { pay::PCHMODEL_ID(e); };
  // A stated model that differs from the one due on the date raises 1168, whether it is too old
  // (12 in 2025) or too new (13 on 31.12.2024). Model 9 in 2025 raises 1921 as well, and its
  // number is padded to two places in the text. Without the KSG flag the same model 9 on the same
  // date raises nothing.
  const std::vector<CheckCase> cases = {
      {"model 12 in 2025", {}, {{"MODEL_ID", 12}}, {}, ksgBedOn(d(2025, 3, 10)), call,
       {{1168, "(MODEL_ID=12)", ""}}},
      {"model 9 in 2025", {}, {{"MODEL_ID", 9}}, {}, ksgBedOn(d(2025, 3, 10)), call,
       {{1168, "(MODEL_ID= 9)", ""}, {1921, "(MODEL_ID= 9)", ""}}},
      {"model 13 dated 31.12.2024", {}, {{"MODEL_ID", 13}}, {}, ksgBedOn(d(2024, 12, 31)), call,
       {{1168, "(MODEL_ID=13)", ""}}},
      {"model 13 in 2025", {}, {{"MODEL_ID", 13}}, {}, ksgBedOn(d(2025, 3, 10)), call, {}},
      {"no KSG bed", {}, {{"MODEL_ID", 9}}, {}, [](chk::RecordContext& x) { x.DDATE_END = d(2025, 3, 10); },
       call, {}},
  };
  for (const auto& c : cases) bench.runCase(c);
}

TEST(Polytrauma, TwoRegionsOrTheSeventhWithASecondaryCode) {
  CheckBench bench;
  // Two codes share region T1, so a pair of diagnoses can be told apart from a pair of regions.
  // The rows give no end date and still have to apply on 10.03.2025. Region values are padded to
  // the field's three characters, which keeps the parts of the joined key aligned.
  bench.table("KSG_AR",
              {{"AR", 'C', 3, 0}, {"COD_MKB", 'C', 7, 0}, {"DATE_BEG", 'D', 8, 0}, {"DATE_END", 'D', 8, 0}},
              {{{"AR", "T1 "}, {"COD_MKB", "S02.0"}, {"DATE_BEG", d(2025, 1, 1)}},
               {{"AR", "T1 "}, {"COD_MKB", "S02.1"}, {"DATE_BEG", d(2025, 1, 1)}},
               {{"AR", "T2 "}, {"COD_MKB", "S12.0"}, {"DATE_BEG", d(2025, 1, 1)}},
               {{"AR", "T7 "}, {"COD_MKB", "S06.5"}, {"DATE_BEG", d(2025, 1, 1)}}},
              "AR+COD_MKB+DTOS(DATE_BEG)");
  // S02.0 with S02.1 stays within T1 and fails, while S02.0 with S12.0 spans T1 and T2 and passes.
  // The same pair on 31.12.2024 fails because every row starts on 01.01.2025. K35.8 fails although
  // its secondary codes, joined by an underscore in one field, touch two regions: the main
  // diagnosis has to lie in a region itself.
  struct Row {
    const char *name, *main, *mkb1, *mkb2;
    Date care;
    bool want;
  } rows[] = {
      {"S06.5 alone", "S06.5", "", "", d(2025, 3, 10), false},
      {"S06.5 with S02.0", "S06.5", "S02.0", "", d(2025, 3, 10), true},
      {"one region twice", "S02.0", "S02.1", "", d(2025, 3, 10), false},
      {"two regions", "S02.0", "", "S12.0", d(2025, 3, 10), true},
      {"two regions before the rows", "S02.0", "", "S12.0", d(2024, 12, 31), false},
      {"main diagnosis in no region", "K35.8", "S02.0_S12.0", "", d(2025, 3, 10), false},
  };
  for (const Row& r : rows) {
    chk::CheckEnv& e = bench.load({{{"COD_MKB", r.main}, {"COD_MKB1", r.mkb1}, {"COD_MKB2", r.mkb2}}});
    // The date of care is set on the context after loading and before the call; the loaded record
    // holds only diagnoses.
    e.rx.DDATE_END = r.care;
    EXPECT_EQ(pay::FDEFPLT(e), r.want) << r.name;
  }
}

TEST(DialysisBed, TheBedTheServiceIsLinkedTo) {
  CheckBench bench;
  // Record 1 is a service whose GUID3 names the GUID1 of record 2, its bed. Record 3 is a service
  // whose GUID3, B9, matches no record.
  chk::CheckEnv& e = bench.load({{{"GUID1", "S1"}, {"GUID3", "B1"}, {"DETAIL", 3}},
                                 {{"GUID1", "B1"}, {"DATE_BEG", d(2025, 3, 3)}, {"DATE_END", d(2025, 3, 10)},
                                  {"COD_SPEC", 1010}},
                                 {{"GUID1", "S2"}, {"GUID3", "B9"}, {"DETAIL", 3}}});
  bench.indexWorkCopy();
  bench.goTo(1);
  const Value bed = pay::FDIALBED(e);
  // The array has to be confirmed before its items are read. They come in the order start date,
  // end date, speciality code of the bed.
  ASSERT_TRUE(bed.isArray());
  EXPECT_EQ(bed.items()[0].date(), d(2025, 3, 3));
  EXPECT_EQ(bed.items()[1].date(), d(2025, 3, 10));
  EXPECT_EQ(int(bed.items()[2].number()), 1010);
  EXPECT_EQ(e.rec.recno(), 1);  // the service stays current
  bench.goTo(3);
  // A link that leads to no bed gives nil instead of an array, so a caller has to test the result
  // before indexing it.
  EXPECT_TRUE(pay::FDIALBED(e).isNil());
}

}  // namespace
