// tests/support/vedgen.hpp: a seeded generator of year-register rows for the report benchmarks.
//
// `generateVed` appends rows to a table with the layout of the year register `VED` (any year):
// every kind of care the reports read (polyclinic places 1 to 3 with purposes "Л" and "П", home
// and day hospitals 6 "Д"/"Н", dental 7 "У", round-the-clock 5, 9, 15 "К", day stay 5 "Д",
// reanimation 14 "К"), months 1 to 12, the MOs and specialities given, the three kinds of
// FinancingCode, some care of earlier periods (`DATE_LECH`), dialysis services (`DETAIL` 3), and
// the working-population twins ("1" fields) up to 2020. The rows depend on the `VedGenSpec` alone (the
// engine's raw output is used, never a library distribution). Users link plat_dbf.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/dbf/fields.hpp"
#include "platform/dbf/table.hpp"
#include "platform/text/date.hpp"

namespace testsupport {

struct VedGenSpec {
  int year = 2025;
  uint64_t rows = 1000000;
  uint32_t seed = 1;
  std::vector<int> mos = {1, 2, 3, 11, 101};
  // Specialities by kind of care: polyclinic, day hospital, dental, hospital beds.
  std::vector<int> polyclinic = {1001, 1002, 1010};
  std::vector<int> dayHospital = {2001};
  std::vector<int> dental = {3001};
  std::vector<int> beds = {4001, 4002};
};

// Appends the rows to the table at `hostPath` (opened exclusively); fields the table lacks are
// skipped. → the rows written.
inline uint64_t generateVed(const std::string& hostPath, const VedGenSpec& spec) {
  std::mt19937 rng(spec.seed);
  auto pick = [&](uint32_t n) { return n ? uint32_t(rng() % n) : 0u; };
  plat::dbf::Table t;
  t.openOrThrow(hostPath, plat::dbf::OpenMode::Exclusive);
  auto fieldOf = [&](const char* name) { return t.fieldIndex(name); };
  struct Kind {
    int place;
    const char* purpose;  // CP866 single letters
    int group;            // 0 polyclinic, 1 day hospital, 2 dental, 3 beds
  };
  // "Л", "П", "Д", "Н", "У", "К" in CP866.
  static const Kind kinds[] = {{1, "\x8b", 0}, {1, "\x8f", 0}, {2, "\x8b", 0}, {2, "\x8f", 0},
                               {3, "1", 0},    {6, "\x84", 1}, {6, "\x8d", 1}, {7, "\x93", 2},
                               {5, "\x8a", 3}, {9, "\x8a", 3}, {15, "\x8a", 3}, {5, "\x84", 3},
                               {14, "\x8a", 3}};
  static const char* const codes[] = {"57_2_57", " 3_2_ 3", "-1"};
  const int fNpplpu = fieldOf("NPPLPU"), fMonth = fieldOf("MONTH"), fPlace = fieldOf("PLACE"),
            fSmo = fieldOf("NPPSMO"), fDoc = fieldOf("NPPDOCTOR"), fPurpose = fieldOf("PURPOSE"),
            fDateLech = fieldOf("DATE_LECH"), fDetail = fieldOf("DETAIL"), fMes = fieldOf("MES_ID"),
            fSmofin = fieldOf("SMOFIN"), fSmofin1 = fieldOf("SMOFIN1"), fVisit = fieldOf("VISIT"),
            fBedDay = fieldOf("BED_DAY"), fBedStat = fieldOf("BED_STAT"), fBedCare = fieldOf("BED_CARE"),
            fUet = fieldOf("UET_ALL"), fSumma = fieldOf("SUMMA"), fSumK = fieldOf("SUM_K"),
            fCareK = fieldOf("SUM_CARE_K"), fVisit1 = fieldOf("VISIT1"), fSum1K = fieldOf("SUM1_K"),
            fBedDay1 = fieldOf("BED_DAY1"), fBedStat1 = fieldOf("BED_STAT1");
  auto put = [&](std::string& rec, int f, const plat::Value& v) {
    if (f >= 0) plat::dbf::putValue(t.field(f), rec, v);
  };
  const bool twins = spec.year <= 2020;
  const uint32_t nKinds = uint32_t(sizeof kinds / sizeof kinds[0]);
  for (uint64_t i = 0; i < spec.rows; ++i) {
    std::string rec = t.blankRecord();
    const Kind& k = kinds[pick(nKinds)];
    const std::vector<int>& specs = k.group == 0   ? spec.polyclinic
                                    : k.group == 1 ? spec.dayHospital
                                    : k.group == 2 ? spec.dental
                                                   : spec.beds;
    const int doc = specs.empty() ? 0 : specs[pick(uint32_t(specs.size()))];
    const int fin = int(pick(3));
    put(rec, fNpplpu, plat::Value(spec.mos[pick(uint32_t(spec.mos.size()))]));
    put(rec, fMonth, plat::Value(int(pick(12)) + 1));
    put(rec, fPlace, plat::Value(k.place));
    put(rec, fSmo, plat::Value(fin == 0 ? 57 : fin == 1 ? 3 : 0));
    put(rec, fDoc, plat::Value(doc));
    put(rec, fPurpose, plat::Value(std::string(k.purpose)));
    if (pick(20) == 0) put(rec, fDateLech, plat::Value(plat::Date::fromYmd(spec.year - 1, 12, 1)));
    if (doc == 1010) put(rec, fDetail, plat::Value(3));
    if (k.group == 3 && pick(10) == 0) put(rec, fMes, plat::Value(int(pick(5)) + 1));
    put(rec, fSmofin, plat::Value(std::string(codes[fin])));
    put(rec, fSmofin1, plat::Value(std::string(codes[fin])));
    const int visits = int(pick(20)) + 1, days = int(pick(30)) + 1;
    const double sum = double(pick(5000000)) / 100.0;
    put(rec, fVisit, plat::Value(visits));
    put(rec, fBedDay, plat::Value(days));
    if (k.group == 3) put(rec, fBedStat, plat::Value(days));
    if (k.group == 3 && pick(8) == 0) {
      put(rec, fBedCare, plat::Value(int(pick(5)) + 1));
      put(rec, fCareK, plat::Value(double(pick(100000)) / 100.0));
    }
    if (k.group == 2) put(rec, fUet, plat::Value(double(pick(2000)) / 100.0));
    put(rec, fSumma, plat::Value(sum));
    put(rec, fSumK, plat::Value(sum));
    if (twins) {
      put(rec, fVisit1, plat::Value(int(pick(10))));
      put(rec, fSum1K, plat::Value(double(pick(1000000)) / 100.0));
      put(rec, fBedDay1, plat::Value(int(pick(10))));
      if (k.group == 3) put(rec, fBedStat1, plat::Value(int(pick(10))));
    }
    t.append(rec);
  }
  t.close();
  return spec.rows;
}

}  // namespace testsupport
