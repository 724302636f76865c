// tests/payment/e2e/hospital_test.cpp: a hospital register of MO 2 for March 2025 with its
// companion, written bed by bed over the month template's fields, received by the program in
// batch mode "0" (`rvmo A S0022503 0`) on a scratch demo installation. The stays: a case of two
// KSG beds of two specialities paid on its heavier, shorter bed; a short stay sized at half the
// tariff; a group with a wage share; a day stay; a stay with a gap between its beds; an operation
// followed by rehabilitation; a stay met at its discharge bed; a stay split by diagnosis class;
// reanimation before an operation.
// An oracle that reads only the written beds and the demo's group, base-rate, size and coefficient
// tables works out each bed's tariff percent and sums and compares them, with the stated cases,
// payment flags and groups, with the work copy; the error table must hold only the gap's code, and
// the run log and the protocol must not list any step of the stays, cases, grouper or sums among
// the steps not run.
// A hospital register of April 2025 (`S0022504`) whose beds state right and wrong groups: the beds
// stating another group than the grouper's, a group of another profile group, another weight, no
// wage-share flag, last year's model, or two reanimation groups for two are refused with their
// codes and nothing else; the April receive replaces a wrong managerial coefficient silently, and
// the other beds are priced.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "platform/dbf/header.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/register.hpp"
#include "tests/tools/mkreg/fixture.hpp"

using namespace mkregtest;
using namespace plat::text::literals;
using plat::Date;
using testsupport::FieldRow;

namespace {

std::string u8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }
long long kop(double v) { return std::llround(v * 100); }
double round2(double v) { return double(kop(v)) / 100; }
Date march(int d) { return Date::fromYmd(2025, 3, d); }

// One bed of the register as the MO states it, with the case the fund reads it in.
struct Bed {
  int stay;                // the stay (and its patient) the bed belongs to
  int spec;                // bed profile
  int usl;                 // 1 round-the-clock, 2 day stay
  int kpg, ksg;            // stated group
  Date beg, end;
  int place;               // 5 a ward bed, 14 reanimation
  int rslt;                // stored result (1 discharged); 0 on a bed the patient was transferred from
  std::string mkb, medus, crit;  // main diagnosis, services, criterion
  bool tariff;             // carries the base rate (the bed the MO bills the case on)
  int idSluch, oplat;      // expected: case within the stay, payment flag (0 not paid)
};

// The stays of the register, in file order.
const std::vector<Bed>& beds() {
  static const std::vector<Bed> b = {
      // A case of ten days over two specialities of one diagnosis class: seven days of the
      // appendicitis group (KZ 0.95), then three of the appendectomy group (KZ 1.10), paid on
      // the second with the size of the case's ten days.
      {1, 1120, 1, 10, 403, march(1), march(8), 5, 0, "K35.8", "", "", false, 1, 0},
      {1, 1130, 1, 10, 404, march(8), march(11), 5, 1, "K35.8", "A16.18.009", "", true, 1, 2},
      // Two days of the appendicitis group: half the tariff.
      {2, 1120, 1, 10, 403, march(3), march(5), 5, 1, "K35.8", "", "", true, 1, 2},
      // The bowel operation group with a wage share of 0.6 (KZ 1.5), five days.
      {3, 1130, 1, 10, 405, march(10), march(15), 5, 1, "J06.9", "A16.18.009", "", true, 1, 2},
      // A day stay of hypertension.
      {4, 1120, 2, 20, 421, march(17), march(21), 5, 1, "I10", "", "", true, 1, 2},
      // A bed ending on 10 March and the next beginning on 12 March: a gap in the stay. The beds
      // of two specialities and one group make one case; their sums are equal, so the later bed
      // is the paid one.
      {5, 1120, 1, 20, 411, march(5), march(10), 5, 0, "I10", "", "", false, 1, 0},
      {5, 1130, 1, 20, 411, march(12), march(16), 5, 1, "I10", "", "", true, 1, 2},
      // An operation, then rehabilitation of the same diagnosis: two cases, each paid as a part.
      {6, 1130, 1, 10, 405, march(1), march(6), 5, 0, "G35", "A16.18.009", "", true, 1, 1},
      {6, 1300, 1, 37, 408, march(6), march(20), 5, 1, "G35", "B05.023.001", "rb3", true, 2, 1},
      // A stay of three beds of one group met at its discharge bed, which comes first in the
      // file: numbered there, one case paid on the discharge bed (the last of equal sums).
      {7, 1120, 1, 20, 411, march(12), march(18), 5, 1, "I10", "", "", true, 1, 2},
      {7, 1120, 1, 20, 411, march(5), march(8), 5, 0, "I10", "", "", false, 1, 0},
      {7, 1130, 1, 20, 411, march(8), march(12), 5, 0, "I10", "", "", false, 1, 0},
      // Three beds of two specialities, two diagnosis classes and two groups: the beds of each
      // class make a case, the class of the lower number first; the middle bed is a case of its
      // own without a result.
      {8, 1120, 1, 20, 411, march(1), march(4), 5, 0, "I10", "", "", false, 1, 0},
      {8, 1130, 1, 10, 403, march(4), march(9), 5, 0, "K35.8", "", "", true, 2, 2},
      {8, 1120, 1, 20, 411, march(9), march(12), 5, 1, "I10", "", "", true, 1, 2},
      // Reanimation (a group of "{REAN2=1}" at place 14), then an operation of the same diagnosis:
      // the reanimation case comes first, and the operation's case is paid as a part.
      {9, 1410, 1, 36, 430, march(2), march(4), 14, 0, "J06.9", "B03.003.005", "", true, 1, 1},
      {9, 1130, 1, 10, 405, march(4), march(9), 5, 1, "J06.9", "A16.18.009", "", true, 2, 1},
  };
  return b;
}

std::string guid(int n) { return plat::padl(std::to_string(n), 32, '0'); }

// Stay k's patient: a man born on day k of January 1970 with a unified policy number and an
// insurance number that carry their check digits.
void person(FieldRow& r, int k) {
  auto nines = [](std::string t) {
    for (char& c : t) c = char('9' - (c - '0'));
    return t;
  };
  const std::string n15 = "77" + nines("41") + nines("0791") + nines(std::to_string(50 + k)) + "0000" +
                          std::to_string(k);
  const std::string s9 = "10000000" + std::to_string(k);
  r.push_back({"NUMBER", n15 + mkreg::policyCheckDigit(n15)});
  r.push_back({"SNILS", s9 + mkreg::snilsCheckDigits(s9)});
  r.push_back({"FAMILY", std::string("ПЕТРОВ"_cp)});
  r.push_back({"NAME", std::string("ПЕТР"_cp)});
  r.push_back({"FATHER", std::string("ПЕТРОВИЧ"_cp)});
  r.push_back({"SEX", 1});
  r.push_back({"DATE", Date::fromYmd(1970, 1, k)});
  r.push_back({"DOCDATE", Date::fromYmd(1990, 6, 1)});
}

// Bed i of the register over the fields every record of the MO fills (taken from a generated
// record: MO, insurer, document, doctor).
FieldRow bedRow(const Row& base, const std::vector<Bed>& list, size_t i) {
  static const std::set<std::string> kept = {"COD_LPU", "VPOLIC", "COD_SMO", "SMO_NAM", "ATTACH",
                                             "NOVOR", "DOCTYPE", "DOCSER", "DOCNUM", "SOC", "IDDOCT"};
  const Bed& b = list[i];
  const Bed* first = nullptr;
  const Bed* last = nullptr;
  size_t lastNo = 0;
  // the stay's first and last beds by their dates, whatever their place in the file
  for (size_t j = 0; j < list.size(); ++j)
    if (list[j].stay == b.stay) {
      if (!first || list[j].beg < first->beg) first = &list[j];
      if (!last || list[j].end > last->end) last = &list[j], lastNo = j + 1;
    }
  FieldRow r;
  for (const auto& [f, v] : base)
    if (kept.count(f)) r.push_back({f, v});
  person(r, b.stay);
  const bool day = b.usl == 2;
  r.push_back({"PLACE", b.place});
  r.push_back({"PURPOSE", std::string(day ? "Д "_cp : "К "_cp)});
  r.push_back({"COD_SPEC", b.spec});
  r.push_back({"USL_OK", b.usl});
  r.push_back({"FOR_POM", 3});
  r.push_back({"VIDPOM", 31});
  r.push_back({"IDSP", 33});
  r.push_back({"GUID1", guid(int(i + 1))});
  r.push_back({"GUID2", guid(int(lastNo))});
  r.push_back({"NHISTORY", "3-10000" + std::to_string(b.stay)});
  r.push_back({"DATE_BEG", b.beg});
  r.push_back({"DATE_END", b.end});
  r.push_back({"DATE_POST", first->beg});
  r.push_back({"DATE_VIPIS", last->end});
  r.push_back({"VISIT_DATE", b.end});
  r.push_back({"PR_NOV", 0});
  r.push_back({"DELETED", 0});
  r.push_back({"COD_MKB", b.mkb});
  r.push_back({"MEDUS_ID", b.medus});
  r.push_back({"CRIT_EX", b.crit});
  r.push_back({"RSLT", b.rslt});
  r.push_back({"ISHOD", b.rslt});
  // The stay's first bed is admitted as planned, its later beds by transfer, which every bed of a
  // stay of several beds states (the beds must agree with the discharge bed); a reanimation bed's
  // days are all reanimation days.
  r.push_back({"P_PER", &b == first ? 1 : 4});
  // A planned stay, referred by the polyclinic on the admission day; a round-the-clock bed names
  // the department of its profile.
  r.push_back({"NPR_MO", "560001"});
  r.push_back({"NPR_DATE", first->beg});
  if (!day) r.push_back({"PODR", b.spec == 1120 ? 201 : b.spec == 1130 ? 202 : b.spec == 1300 ? 203 : 204});
  r.push_back({"VB_P", first != last ? 1 : 0});
  if (b.spec == 1300) r.push_back({"REAB", 1});  // the rehabilitation bed states its rehabilitation
  if (b.place == 14) r.push_back({"BED_REAN", double(b.end - b.beg)});
  r.push_back({"KPG", b.kpg});
  r.push_back({"KSG", b.ksg});
  r.push_back({"MODEL_ID", 13});
  r.push_back({"K_ZP", 1});
  r.push_back({"KOEF_UP", 1.0});
  r.push_back({"KOEFD", 1.0});
  r.push_back({"TARIF", b.tariff ? 25000.0 : 0.0});
  return r;
}

// The sums the MO states on the bed the gap refuses (bed 6, index 5); none on the others. (The
// accepted sum SUMP is the fund's own: the file preparation clears it on every record.)
std::vector<std::pair<std::string, double>> statedSums(size_t i) {
  if (i != 5) return {};
  return {{"SUMMA", 11111.11}, {"SUM_K", 22222.22}, {"SUMV", 33333.33}};
}

class HospitalReceive : public ::testing::Test {
 protected:
  Installation inst{"hospe2e"};

  // The register and its companion in the installation's IMPORT: a generated file of the month
  // gives the template's exact fields and the MO's own codes; its records are replaced by the beds.
  void deliver() {
    auto gen = inst.generate('S', 2, 2503, 1, 7, {}, inst.path("gen").string());
    const Row base = rows(gen.file).at(0);
    std::vector<FieldRow> out;
    for (size_t i = 0; i < beds().size(); ++i) {
      FieldRow r = bedRow(base, beds(), i);
      // The group's weight and the level coefficient of the care type, as the MO states them.
      r.push_back({"KZ", num(group(beds()[i].usl, beds()[i].ksg), "KZ")});
      r.push_back({"KOEF_U", level(beds()[i].usl)});
      for (const auto& [f, v] : statedSums(i)) r.push_back({f, v});
      out.push_back(std::move(r));
    }
    const fsys::path imp = inst.home() / "IMPORT";
    testsupport::writeTable((imp / "S0022503.DBF").string(), plat::dbf::readStructure(gen.file), out);
    testsupport::writeTable((imp / "XS0022503.DBF").string(), plat::dbf::readStructure(gen.companion), {});
  }

  // ---- the oracle: the demo's reference rows -----------------------------------------------------

  // The level coefficient of MO 2 for a care type: its own kind-1 row, else none (1).
  double level(int usl) {
    for (const Row& r : inst.rowsOf("DAT", "KOEF"))
      if (int(num(r, "TYP")) == 1 && int(num(r, "USL_OK")) == usl && int(num(r, "COD_LPU")) == 2 &&
          validOn(r, "DATEBEG", "DATEEND", march(31)))
        return num(r, "KOEF");
    return 1.0;
  }
  // The group's row (empty when the group table lacks it).
  Row group(int usl, int ksg) {
    for (const Row& r : inst.rowsOf("DAT", "KSG"))
      if (int(num(r, "USL_OK")) == usl && int(num(r, "KSG_ID")) == ksg) return r;
    return {};
  }
  double baseRate(int usl) {
    for (const Row& r : inst.rowsOf("DAT", "KSG_BS"))
      if (int(num(r, "STAC_ID")) == usl && validOn(r, "DATE_BEG", "DATE_END", march(31))) return num(r, "BS");
    return 0;
  }
  // The size percent of a case of `days` bed days.
  double percent(int days) {
    for (const Row& r : inst.rowsOf("DAT", "SZTAR")) {
      const int d1 = int(num(r, "DAY1")), d2 = int(num(r, "DAY2"));
      if (days >= d1 && (d2 == 0 || days <= d2)) return num(r, "PR");
    }
    return 0;
  }

  // A bed's sum at the group's weight and wage share, the base rate and the level coefficient of
  // its care type, and a size percent: without and with the coefficients.
  std::pair<double, double> bedSums(const Bed& b, double pr) {
    const Row g = group(b.usl, b.ksg);
    const double kz = num(g, "KZ"), dzp = num(g, "DZP"), u = level(b.usl), t = baseRate(b.usl), p = pr / 100;
    const double summa = round2(t * kz * p);
    const double sumK = dzp == 0 ? round2(t * kz * u * p) : round2(t * kz * ((1 - dzp) + dzp * u) * p);
    return {summa, sumK};
  }
};

TEST_F(HospitalReceive, StaysCasesGroupsAndSumsOfAMarch2025Register) {
  ASSERT_TRUE(inst.made());
  deliver();
  auto bytes = [&](const char* table) { return readAll(inst.table("DAT", table)); };
  const std::string ved = bytes("VED2025"), hdr = bytes("HDR");
  const int status = inst.receive("S0022503", "0");
  const std::string log = inst.batchLog();
  // The gap refuses its bed, so the file does not pass; mode 0 never transfers it: the year
  // register and the receive log are as they were.
  EXPECT_EQ(status, 3) << log;
  EXPECT_NE(log.find(u8(u8"  Файл не прошел проверку")), std::string::npos) << log;
  EXPECT_FALSE(fsys::exists(inst.home() / "REPORT" / "OK"));
  EXPECT_EQ(bytes("VED2025"), ved);
  EXPECT_EQ(bytes("HDR"), hdr);

  // The error table holds the gap on the bed before it, and nothing else.
  std::map<long, std::set<int>> mek;
  for (const Row& r : rows(caseless(inst.home() / "REPORT", "MEK.DBF")))
    mek[long(num(r, "N_REC"))].insert(int(num(r, "NPP_ERR")));
  EXPECT_EQ(mek, (std::map<long, std::set<int>>{{6, {212}}})) << log;
  const std::string list1 = plat::text::toUtf8(readAll(caseless(inst.home() / "REPORT", "S0021.TXT")));
  EXPECT_NE(list1.find(u8(u8"(на следующей койке дата начала лечения 12.03.2025)")), std::string::npos)
      << list1;

  // No step of the stays, the cases, the grouper, the tariffs or the sums is among those not run,
  // neither in the run log nor in the protocol's header.
  const std::string protocol = plat::text::toUtf8(readAll(caseless(inst.home() / "REPORT", "S002.TXT")));
  const std::string head = u8(u8"  Не выполнены проверки: ");
  for (const std::string* text : {&log, &protocol}) {
    size_t at = text->find(head);
    if (at == std::string::npos) continue;
    const std::string line = text->substr(at + head.size(), text->find('\n', at) - at - head.size());
    std::set<std::string> listed;
    std::stringstream ss(line);
    for (std::string item; std::getline(ss, item, ',');) listed.insert(plat::alltrim(item));
    for (const char* step : {"FVIPISKA", "FIMMUN", "FAMT", "FIMPLANT", "FHISTORY", "FSLUCH_VIP",
                             "FBED_SLUCH", "PKSG_SLUCH", "PSLUCH_BED", "FKSG2020", "FKSG_SPC2",
                             "PKSGTARIF", "DEFSIZETAR", "FSUMKSG", "FCALKOEF", "PCALKOEF2",
                             "PCALSUMSRC", "FDS_ONKO", "FDIFFMEDUS"})
      EXPECT_EQ(listed.count(step), 0u) << step << " in: " << line;
  }

  // The header ends with the coefficients the beds were priced with, the MO's level among them.
  EXPECT_NE(protocol.find(u8(u8"Данные были приняты со следующими коэффициентами индексации:\r\nМарт, 2025")),
            std::string::npos)
      << protocol;
  EXPECT_NE(protocol.find(u8(u8"1.32")), std::string::npos) << protocol;

  // The work copy, bed by bed.
  std::map<std::string, Row> work;
  for (const Row& r : rows(inst.home() / "IMPORT" / "S0022503.DBF")) work[txt(r, "GUID1")] = r;
  ASSERT_EQ(work.size(), beds().size());
  // The oracle's cases: each sized on its bed days and paid on the bed of the larger sum at
  // that size (the later among equals).
  std::map<std::pair<int, int>, std::vector<size_t>> cases;
  for (size_t i = 0; i < beds().size(); ++i) cases[{beds()[i].stay, beds()[i].idSluch}].push_back(i);
  std::map<size_t, double> pr;
  std::map<size_t, size_t> paidOf;
  for (auto [k, list] : cases) {
    // the beds of a case in the order of their stay
    std::stable_sort(list.begin(), list.end(), [](size_t a, size_t b) { return beds()[a].beg < beds()[b].beg; });
    int days = 0;
    for (size_t i : list) days += int(beds()[i].end - beds()[i].beg) + (beds()[i].usl == 2 ? 1 : 0);
    size_t best = list.front();
    double bestSum = -1;
    for (size_t i : list) {
      ASSERT_FALSE(group(beds()[i].usl, beds()[i].ksg).empty()) << i;
      const double s = bedSums(beds()[i], percent(days)).second;
      if (s >= bestSum) bestSum = s, best = i;
    }
    EXPECT_NE(beds()[best].oplat, 0) << "the stated paid bed of stay " << k.first;
    for (size_t i : list) {
      pr[i] = percent(days);
      paidOf[i] = best;
    }
  }
  std::map<int, int> stayNumbers;  // stays numbered in the order they are met
  for (size_t i = 0; i < beds().size(); ++i) {
    const Bed& b = beds()[i];
    Row& w = work[guid(int(i + 1))];
    SCOPED_TRACE("bed " + std::to_string(i + 1));
    stayNumbers.emplace(b.stay, int(stayNumbers.size()) + 1);
    EXPECT_EQ(int(num(w, "ID_GOSPIT")), stayNumbers[b.stay]);
    EXPECT_EQ(int(num(w, "ID_SLUCH")), b.idSluch);
    EXPECT_EQ(int(num(w, "KSG_OPLAT")), b.oplat);
    EXPECT_EQ(int(num(w, "KSG_SLUCH")), beds()[paidOf[i]].ksg);
    // The grouper confirms every stated group.
    EXPECT_EQ(int(num(w, "MYKSG")), b.ksg);
    EXPECT_EQ(int(num(w, "KSG")), b.ksg);
    if (mek.count(long(i + 1))) {
      // a refused bed keeps what the file stated
      for (const auto& [f, v] : statedSums(i)) EXPECT_EQ(kop(num(w, f.c_str())), kop(v)) << f;
      continue;
    }
    EXPECT_EQ(kop(num(w, "DZP") * 100), kop(num(group(b.usl, b.ksg), "DZP") * 100));
    if (b.oplat == 0) {
      for (const char* f : {"SUMMA", "SUM_K", "SUMV"}) EXPECT_EQ(num(w, f), 0.0) << f;
      continue;
    }
    EXPECT_EQ(num(w, "PR"), pr[i]);
    const auto [summa, sumK] = bedSums(b, pr[i]);
    EXPECT_EQ(kop(num(w, "SUMMA")), kop(summa));
    EXPECT_EQ(kop(num(w, "SUM_K")), kop(sumK));
    EXPECT_EQ(kop(num(w, "SUMV")), kop(sumK));
  }
  // The figures the fund expects of this register.
  auto sums = [&](int bed) {
    const Row& w = work[guid(bed)];
    return std::vector<long long>{llround(num(w, "PR")), kop(num(w, "SUMMA")), kop(num(w, "SUM_K")),
                                  kop(num(w, "SUMV"))};
  };
  EXPECT_EQ(sums(2), (std::vector<long long>{100, 2750000, 3630000, 3630000}));
  EXPECT_EQ(sums(3), (std::vector<long long>{50, 1187500, 1567500, 1567500}));
  EXPECT_EQ(sums(4), (std::vector<long long>{100, 3750000, 4470000, 4470000}));
  EXPECT_EQ(kop(num(work[guid(4)], "DZP") * 100), 6000);
  EXPECT_EQ(kop(num(work[guid(1)], "SUMMA")), 0);
}

// ---- April 2025: the groups the beds state, checked against the group table and the grouper ----

Date april(int d) { return Date::fromYmd(2025, 4, d); }

// A bed of the April register with what it states of its group beyond the Bed: the weight, the
// managerial coefficient and any field it states otherwise than the register's defaults.
struct StatedBed {
  Bed bed;
  double kz, koefUp;
  FieldRow extra;
};

// Ten beds of eight stays, 24-hour at place 5 with the base rate on the bed each case pays, the
// model of the date and the wage-share flag, unless a bed says otherwise.
const std::vector<StatedBed>& aprilBeds() {
  static const std::vector<StatedBed> b = {
      // the grouper's group, its weight, and a managerial coefficient the April receive replaces
      {{1, 1130, 1, 10, 404, april(1), april(6), 5, 1, "K35.8", "A16.18.009", "", true, 1, 2}, 1.1, 1.2, {}},
      // the appendicitis group where the operation makes it the appendectomy's
      {{2, 1130, 1, 10, 403, april(7), april(12), 5, 1, "K35.8", "A16.18.009", "", true, 1, 2}, 0.95, 1.0, {}},
      // a group of another profile group
      {{3, 1120, 1, 10, 411, april(2), april(8), 5, 1, "I10", "", "", true, 1, 2}, 0.6, 1.0, {}},
      // another weight than the group's
      {{4, 1120, 1, 20, 411, april(3), april(9), 5, 1, "I10", "", "", true, 1, 2}, 0.7, 1.0, {}},
      // no wage-share flag; the model of the year before
      {{5, 1120, 1, 20, 411, april(4), april(10), 5, 1, "I10", "", "", true, 1, 2}, 0.6, 1.0, {{"K_ZP", 0}}},
      {{6, 1120, 1, 20, 411, april(4), april(10), 5, 1, "I10", "", "", true, 1, 2}, 0.6, 1.0, {{"MODEL_ID", 12}}},
      // two reanimation beds of one diagnosis whose groups both pay reanimation; the patient is
      // discharged from the second, a bed of reanimation days
      {{7, 1410, 1, 36, 430, april(1), april(3), 14, 0, "J06.9", "B03.003.005", "", true, 1, 0}, 0.5, 1.0, {}},
      {{7, 1410, 1, 36, 430, april(3), april(5), 14, 1, "J06.9", "B03.003.005", "", true, 2, 1}, 0.5, 1.0,
       {{"TYP_VIPIS", 1}}},
      // one case over two specialities, paid on the discharge bed
      {{8, 1120, 1, 20, 411, april(1), april(5), 5, 0, "I10", "", "", false, 1, 0}, 0.6, 1.0, {}},
      {{8, 1130, 1, 20, 411, april(5), april(10), 5, 1, "I10", "", "", true, 1, 2}, 0.6, 1.0, {}},
  };
  return b;
}

class AprilStatements : public ::testing::Test {
 protected:
  Installation inst{"hospksg"};

  void deliver() {
    auto gen = inst.generate('S', 2, 2504, 1, 7, {}, inst.path("gen").string());
    const Row base = rows(gen.file).at(0);
    std::vector<Bed> list;
    for (const StatedBed& s : aprilBeds()) list.push_back(s.bed);
    std::vector<FieldRow> out;
    for (size_t i = 0; i < list.size(); ++i) {
      const StatedBed& s = aprilBeds()[i];
      FieldRow r = bedRow(base, list, i);
      r.push_back({"KZ", s.kz});
      r.push_back({"KOEF_UP", s.koefUp});
      r.push_back({"KOEF_U", 1.32});
      for (const auto& fv : s.extra) r.push_back(fv);
      out.push_back(std::move(r));
    }
    const fsys::path imp = inst.home() / "IMPORT";
    testsupport::writeTable((imp / "S0022504.DBF").string(), plat::dbf::readStructure(gen.file), out);
    testsupport::writeTable((imp / "XS0022504.DBF").string(), plat::dbf::readStructure(gen.companion), {});
  }
};

TEST_F(AprilStatements, BedsStatingAnotherGroupAreRefusedAndTheOthersPriced) {
  ASSERT_TRUE(inst.made());
  deliver();
  const std::string ved = readAll(inst.table("DAT", "VED2025"));
  const int status = inst.receive("S0022504", "0");
  const std::string log = inst.batchLog();
  EXPECT_EQ(status, 3) << log;
  EXPECT_NE(log.find(u8(u8"  Файл не прошел проверку")), std::string::npos) << log;
  EXPECT_EQ(readAll(inst.table("DAT", "VED2025")), ved);

  std::map<long, std::set<int>> mek;
  for (const Row& r : rows(caseless(inst.home() / "REPORT", "MEK.DBF")))
    mek[long(num(r, "N_REC"))].insert(int(num(r, "NPP_ERR")));
  EXPECT_EQ(mek, (std::map<long, std::set<int>>{
                     {2, {629}}, {3, {497}}, {4, {1223}}, {5, {2039}}, {6, {1168}}, {7, {2153}}}))
      << log;

  // Each refused bed's block in the error list (from its "#" line to the next) carries its detail.
  const std::string list1 = plat::text::toUtf8(readAll(caseless(inst.home() / "REPORT", "S0021.TXT")));
  auto block = [&](int bed) {
    const size_t at = list1.find("#" + plat::padl(std::to_string(bed), 6) + " " + guid(bed));
    if (at == std::string::npos) return std::string();
    return list1.substr(at, list1.find("\n#", at) - at);
  };
  const std::vector<std::pair<int, const char8_t*>> details = {
      {2, u8"Указанная группа КСГ не соответствует группе по правилам группировки : KSG=403, д.б. "
          u8"st10.004(st10.004) 'Аппендэктомия', мод.13 (код 404)"},
      {3, u8"Указанная группа КСГ не действует на дату лечения : KPG= 10, KSG=411"},
      {4, u8"(KZ='0.700', д.б. '0.600')"},
      {5, u8"(K_ZP='0', д.б. '1')"},
      {6, u8"(MODEL_ID=12)"},
      {7, u8"В движении из двух реанимационных коек КСГ с признаком REAN2 должна быть одна"}};
  for (const auto& [bed, detail] : details)
    EXPECT_NE(block(bed).find(u8(detail)), std::string::npos) << bed << ": " << u8(detail) << "\n" << list1;

  // None of the stay or statement checks is among the steps not run.
  const std::string protocol = plat::text::toUtf8(readAll(caseless(inst.home() / "REPORT", "S002.TXT")));
  for (const std::string* text : {&log, &protocol}) {
    const size_t at = text->find(u8(u8"  Не выполнены проверки: "));
    if (at == std::string::npos) continue;
    const std::string line = text->substr(at, text->find('\n', at) - at);
    for (const char* step : {"PCHECKSTAC", "PCHKPG_KSG", "PCHMODEL_ID", "FDEFPLT", "FDIALBED", "FHISTORY"})
      EXPECT_EQ(line.find(step), std::string::npos) << step << " in: " << line;
  }

  std::map<std::string, Row> work;
  for (const Row& r : rows(inst.home() / "IMPORT" / "S0022504.DBF")) work[txt(r, "GUID1")] = r;
  ASSERT_EQ(work.size(), aprilBeds().size());
  for (size_t i = 0; i < aprilBeds().size(); ++i) {
    const Bed& b = aprilBeds()[i].bed;
    SCOPED_TRACE("bed " + std::to_string(i + 1));
    const Row& w = work[guid(int(i + 1))];
    if (mek.count(long(i + 1))) continue;
    EXPECT_EQ(int(num(w, "ID_SLUCH")), b.idSluch);
    EXPECT_EQ(int(num(w, "KSG_OPLAT")), b.oplat);
    EXPECT_EQ(int(num(w, "MYKSG")), b.ksg);
  }
  // PR, SUMMA, SUM_K, SUMV of the priced beds: the base rate 25000.00 times the weight, the size
  // percent of the case's days and the level coefficient 1.32.
  auto sums = [&](int bed) {
    const Row& w = work[guid(bed)];
    return std::vector<long long>{llround(num(w, "PR")), kop(num(w, "SUMMA")), kop(num(w, "SUM_K")),
                                  kop(num(w, "SUMV"))};
  };
  EXPECT_EQ(sums(1), (std::vector<long long>{100, 2750000, 3630000, 3630000}));
  EXPECT_EQ(kop(num(work[guid(1)], "KOEF_UP")), 100);
  EXPECT_EQ(sums(8), (std::vector<long long>{50, 625000, 825000, 825000}));
  EXPECT_EQ(sums(10), (std::vector<long long>{100, 1500000, 1980000, 1980000}));
  EXPECT_EQ(kop(num(work[guid(9)], "SUMMA")), 0);
  for (int refused : {2, 3, 4, 5, 6, 7}) EXPECT_EQ(kop(num(work[guid(refused)], "SUMMA")), 0) << refused;
}

}  // namespace
