// tools/mkreg/generator.cpp: the installation's tables read for the generator, the care of each
// kind drawn record by record, the error families, the files and the manifest, and the tool's
// command line.
#include "tools/mkreg/generator.hpp"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>

#include "platform/core/clock.hpp"
#include "platform/dbf/fields.hpp"
#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/date.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"

namespace mkreg {

using namespace plat::text::literals;
namespace fsys = std::filesystem;
namespace dbf = plat::dbf;
using plat::Date;
using plat::Value;

const std::vector<Family>& families() {
  static const std::vector<Family> f = {
      {"foreign", 203, 0, false, "a record of another MO (error 203)"},
      {"insurer", 261, 0, false, "an insurer code no contract knows, \"07\" (error 261)"},
      {"tariff", 128, 0, false, "a tariff other than the reference (error 128; N and C)"},
      {"notariff", 247, 0, false, "care whose tariff has no valid row (error 247; N and C)"},
      {"overvolume", 0, 3, false, "care over the volume (DELETED 3)"},
      {"removed", 0, 5, false, "removed by an earlier control (DELETED 5)"},
      {"dbfdeleted", 0, 0, true, "the row flagged deleted in the DBF"},
      {"bedday", 809, 0, false, "a procedure count BED_DAY 3 on an ordinary record (error 809)"},
      {"worker", 1719, 0, false, "a worker block without the worker's speciality (error 1719)"},
      {"onkosl", 1569, 0, false, "a malignant visit without its case block (error 1569; N and C)"},
      {"crime", 2038, 0, false, "a crime flag 2 on a single visit (error 2038)"},
      {"diagnosis", 286, 0, false, "a main diagnosis MKB does not know, \"Q99.9\" (error 286; N and C)"},
      {"sectioncode", 1398, 0, false, "a section code \"A06.09\" as the federal service (error 1398; C)"},
      {"result", 297, 0, false, "a result no classifier row knows, 99 (error 297)"},
      {"delprev", 2180, 0, false, "an unknown removal reason DEL_PREV 7 (error 2180; from 2411)"},
      {"licence", 1778, 0, false,
       "a visit of a speciality whose licence does not hold in the month, at its tariff (error 1778; N)"},
      {"document", 270, 0, false, "the document number cut to 5 digits (error 270)"},
      {"pcel", 1183, 0, false, "a visit purpose \"2.6\" on a single treatment visit at place 1 (error 1183; N)"},
      {"naz", 1896, 0, false, "an appointment \"N=1~R=3~IDDOKT=27~V=1\" on a single visit (error 1896; N)"},
      {"dispmiss", 444, 0, false,
       "a check-up case without its blood test (errors 444 and 981 on its final record; N)"},
      {"dispdup", 222, 0, false, "a second check-up case of the same person (error 222 on both final records; N)"},
      {"staydup", 222, 0, false,
       "a one-bed stay repeated under another case history (error 222 on both beds; S)"},
      {"ksg", 629, 0, false,
       "a one-bed stay stating another valid group of its profile group than the grouper's (error 629; S)"},
      {"model", 1168, 0, false, "a KSG bed stating the model version before its date's (error 1168; S)"},
      {"brigade", 352, 0, false, "a feldsher's call with the brigade composition 6 (error 352; F)"},
      {"dupguid", 0, 0, false,
       "a record taking an earlier record's GUID1: both listed as the pair's number n (\"6:n\")"},
  };
  return f;
}

const Family* findFamily(const std::string& name) {
  for (const Family& f : families())
    if (name == f.name) return &f;
  return nullptr;
}

namespace {

[[noreturn]] void fail(const std::string& msg) { throw std::runtime_error(msg); }

// The oncology blocks of a malignant record: the case block (reason 3, dynamic observation, at
// stage 1), a consilium found unnecessary, and one services block of kind 5.
const std::string kCaseBlock = "<ONK_SL><DS1_T>3</DS1_T><STAD>1</STAD></ONK_SL>";
const std::string kConsilium = "<CONS><PR_CONS>0</PR_CONS></CONS>";
const std::string kServices = "<ONK_USL><USL_TIP>5</USL_TIP></ONK_USL>";

// ---- the seeded sequence -----------------------------------------------------------------------

class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  uint64_t next() {  // splitmix64
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  long below(long n) { return n <= 1 ? 0 : long(next() % uint64_t(n)); }
  long between(long lo, long hi) { return lo + below(hi - lo + 1); }
  bool chance(int percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[size_t(below(long(v.size())))]; }

 private:
  uint64_t s_;
};

// ---- tables of the installation ----------------------------------------------------------------

using Row = std::map<std::string, Value>;

// The host path of `rel` under `dir`, each component found regardless of case.
std::optional<fsys::path> findCaseless(const fsys::path& dir, const std::string& rel) {
  fsys::path cur = dir;
  for (const auto& part : fsys::path(rel)) {
    std::string want = plat::text::upper(part.string());
    std::optional<fsys::path> hit;
    std::error_code ec;
    for (const auto& e : fsys::directory_iterator(cur, ec))
      if (plat::text::upper(e.path().filename().string()) == want) hit = e.path();
    if (!hit) return std::nullopt;
    cur = *hit;
  }
  return cur;
}

std::vector<Row> readRows(const fsys::path& host) {
  dbf::Table t;
  t.openOrThrow(host.string(), dbf::OpenMode::ReadOnly);
  std::vector<Row> rows;
  std::string buf;
  for (uint32_t n = 1; n <= t.lastRec(); ++n) {
    t.readRecord(n, buf);
    if (dbf::isDeleted(buf)) continue;
    Row r;
    for (int i = 0; i < t.fieldCount(); ++i) {
      const dbf::Field& f = t.field(i);
      Value v = dbf::getValue(f, buf);
      if (v.isText()) v = Value(plat::alltrim(v.text()));
      r[plat::text::upper(plat::alltrim(f.name))] = v;
    }
    rows.push_back(std::move(r));
  }
  t.close();
  return rows;
}

double num(const Row& r, const char* f) {
  auto it = r.find(f);
  return it == r.end() ? 0.0 : it->second.number();
}
std::string txt(const Row& r, const char* f) {
  auto it = r.find(f);
  return it == r.end() || !it->second.isText() ? std::string() : it->second.text();
}
Date dat(const Row& r, const char* f) {
  auto it = r.find(f);
  return it == r.end() ? Date() : it->second.date();
}
// Valid on `d` between the begin and end fields (an empty end is open).
bool validOn(const Row& r, const char* beg, const char* end, Date d) {
  Date b = dat(r, beg), e = dat(r, end);
  return (b.empty() || b <= d) && (e.empty() || d <= e);
}

// A clinical-statistical group a bed profile is paid by.
struct Group {
  int kpg = 0, ksg = 0, model = 0;
  double kz = 0, koefUp = 0;
  double baseRate = 0;  // the base rate of the stay type, carried by the bed the case pays
  double dzp = 0;       // the group's wage share
};

struct Service {
  int place;
  std::string purpose;
  int spec;
  int obrVis;   // 0 single, 1 the final record of an appeal
  double tariff;
  std::optional<Group> group;  // hospital beds paid by a group (no tariff of their own)
};

struct Tables {
  fsys::path root;
  std::vector<Row> lpu, fns, smo, special, place, purp, tar, mkb, licenz, doctype, brigades, reasons, callKinds, callFrom, accidents, ksg, ksgSpc, ksgMap,
      ksgBs, otd, protd, f032, f038, v001, v027, uslugi, dispspc;
  std::vector<Row> lvl, koef;  // the levels of care and the coefficients of hospital beds
  std::optional<fsys::path> dict(const char* name) { return findCaseless(root / "PRJ", name); }
  std::vector<Row> table(const std::string& rel, bool required = true) {
    auto p = findCaseless(root, rel);
    if (!p) {
      if (required) fail("the installation has no table " + rel);
      return {};
    }
    return readRows(*p);
  }
  explicit Tables(const std::string& inst) : root(inst) {
    lpu = table("DAT/LPU.DBF");
    fns = table("DAT/FNS.DBF");
    smo = table("DAT/SMO.DBF");
    special = table("DAT/SPECIAL.DBF");
    place = table("DAT/PLACE.DBF");
    purp = table("DAT/PURP.DBF");
    tar = table("DAT/TAR.DBF");
    mkb = table("ECO/MKB.DBF");
    uslugi = table("DAT/USLUGI.DBF", false);
    licenz = table("DAT/LICENZ.DBF", false);
    doctype = table("DAT/DOCTYPE.DBF", false);
    brigades = table("DAT/SP_SPEC.DBF", false);
    reasons = table("DAT/SP_REAS.DBF", false);
    callKinds = table("DAT/SP_VID.DBF", false);
    callFrom = table("DAT/SP_FROM.DBF", false);
    accidents = table("DAT/SP_TRAG.DBF", false);
    ksg = table("DAT/KSG.DBF", false);
    ksgSpc = table("DAT/KSG_SPC.DBF", false);
    ksgMap = table("DAT/KSG_MAP.DBF", false);
    ksgBs = table("DAT/KSG_BS.DBF", false);
    lvl = table("DAT/LVL.DBF", false);
    koef = table("DAT/KOEF.DBF", false);
    otd = table("DAT/OTD.DBF", false);
    protd = table("DAT/PROTD.DBF", false);
    f032 = table("ECO/F032.DBF", false);
    f038 = table("ECO/F038.DBF", false);
    v001 = table("ECO/V001.DBF", false);
    v027 = table("ECO/V027.DBF", false);
    dispspc = table("DAT/DISPSPC.DBF", false);
  }
};

// The template's fields from the dictionary copy (PRJ/list and PRJ/Struct).
dbf::Structure readTemplate(Tables& t, const std::string& name) {
  auto list = t.dict("list.dbf"), str = t.dict("Struct.dbf");
  if (!list || !str) fail("the installation has no dictionary copy in PRJ");
  int npp = -1;
  for (const Row& r : readRows(*list))
    if (plat::text::upper(txt(r, "ALIAS")) == name) npp = int(num(r, "NPP"));
  if (npp < 0) fail("the dictionary has no template " + name);
  dbf::Structure s;
  for (const Row& r : readRows(*str)) {
    if (int(num(r, "NPPLIST")) != npp) continue;
    dbf::Field f;
    f.name = plat::text::upper(txt(r, "NAME"));
    f.type = char(std::toupper((unsigned char)txt(r, "TYPE")[0]));
    f.width = int(num(r, "LENGTH"));
    f.dec = int(num(r, "DEC"));
    s.push_back(f);
  }
  return s;
}

std::string templateName(int year, int month) {
  int ym = year * 100 + month;
  if (ym >= 202501) return "NATIV15";
  if (ym >= 202308) return "NATIV14";
  if (ym == 202307) return "NATIV13";
  return "NATIV12";
}

// FUNICUM of the places (and specialities) that serve each kind of care.
std::set<int> kindPlaces(char kind) {
  switch (kind) {
    case 'S': return {4};
    case 'C': return {5};
    case 'F': return {6};
    default: return {1, 3};
  }
}

// ---- what the month allows ---------------------------------------------------------------------

struct Month {
  int year, month;
  Date first, last;
};

struct Insurer {
  std::string code;  // as COD_SMO holds it ("57", "3 ")
  std::string name;
};

struct Plan {
  const Row* mo = nullptr;
  bool fundHolder = false;
  int otherMo = 0;   // another MO of the register (the foreign records)
  int attachMo = 0;  // the MO of the patients attached elsewhere
  std::string referrer;                 // NPR_MO of referred care (investigations, planned stays)
  std::map<int, int> departments;       // bed profile -> a department of the MO admitting it
  std::string unit;                     // UIDSPMO of a structural unit of the MO
  std::optional<Service> unlicensed;    // a place-1 visit whose licence does not hold (family licence)
  std::vector<Insurer> insurers;
  std::vector<Service> services;       // clean care of the kind with its reference tariff
  std::optional<Service> untariffed;  // care with no valid tariff row (family notariff)
  std::vector<std::string> diagnoses, malignant;
  std::string examination;         // a Z diagnosis of the month (preventive care)
  std::vector<int> characters;     // disease characters (V027) valid through the month
  std::vector<std::string> federal;  // federal service codes (V001) of the paraclinic records
  std::string docType, docSeries, docNumber;
  std::vector<int> brigades;  // ambulance brigade profiles valid in the month, no evacuation
  std::map<int, std::string> brigadeParams;  // their parameters
  int feldsher = 0;                          // a feldsher's profile ("{KVAL=Ф}"), 0 none
  // the codes of a call: reasons, kinds, places called from, accident kinds
  std::vector<int> reasons, callKinds, callFrom, accidents;
  // dental services (USLUGI with "{UET=n}") valid through the month: code and units
  std::vector<std::pair<std::string, double>> dental;
  // day stays at the polyclinic's day hospital (place 6) paid by their group, and the diagnoses
  // the grouper groups alone for day stays
  std::vector<Service> dayStays;
  std::vector<std::string> dayDiagnoses;
  // A preventive check-up (dispensary type 2) at place 1 "П": the final record's speciality and
  // tariff, the concluding examination and the required investigation of DISPSPC.
  struct CheckUp {
    int final = 0, exam = 0, test = 0;
    double tariff = 0;
  };
  std::optional<CheckUp> checkup;
};

// The reference tariff of a care key at `d`: the latest valid row, when its key holds the whole
// month (no row of the key begins inside the month, which would hide the earlier one).
std::optional<double> referenceTariff(const Tables& t, const Row& mo, const Month& m, int spec,
                                      int place, const std::string& purpose, int obrVis) {
  const Row* best = nullptr;
  for (const Row& r : t.tar) {
    if (int(num(r, "COD_SPEC")) != spec || int(num(r, "PLACE")) != place ||
        txt(r, "PURPOSE") != purpose || int(num(r, "OBR_VIS")) != obrVis ||
        int(num(r, "MUT_FD")) != 0 || int(num(r, "LONG_R")) != 0 || int(num(r, "TYPE_R")) != 0 ||
        int(num(r, "CNT_VIS")) != 0)
      continue;
    int lpu = int(num(r, "COD_LPU")), cat = int(num(r, "CATEGORY"));
    if (lpu != 0 && lpu != int(num(mo, "NPP"))) continue;
    if (cat != 0) continue;
    Date b = dat(r, "DATE_TAR");
    if (b > m.first && b <= m.last) return std::nullopt;
    if (!validOn(r, "DATE_TAR", "DATE_END", m.first) || !validOn(r, "DATE_TAR", "DATE_END", m.last))
      continue;
    if (!best || dat(*best, "DATE_TAR") < b) best = &r;
  }
  if (!best) return std::nullopt;
  return num(*best, "TARIF");
}

// The group of a round-the-clock bed profile valid through the month: the profile's row of KSG_SPC
// (stay type 1) and its group in KSG; none when the installation has no group tables for it.
std::optional<Group> groupOf(const Tables& t, int spec, const Month& m) {
  for (const Row& sp : t.ksgSpc) {
    if (int(num(sp, "COD_SPEC")) != spec || int(num(sp, "STAC_ID")) != 1 ||
        !validOn(sp, "DATE_BEG", "DATE_END", m.first) || !validOn(sp, "DATE_BEG", "DATE_END", m.last))
      continue;
    for (const Row& k : t.ksg)
      if (int(num(k, "USL_OK")) == 1 && num(k, "KPG_ID") == num(sp, "KPG_ID") && num(k, "KSG_ID") == num(sp, "KSG_ID") &&
          validOn(k, "DATE_BEG", "DATE_END", m.first) && validOn(k, "DATE_BEG", "DATE_END", m.last))
      {
        Group g{int(num(k, "KPG_ID")), int(num(k, "KSG_ID")), int(num(k, "MODEL")), num(k, "KZ"),
                num(k, "KOEF_UP")};
        // The base rate of round-the-clock stays (any speciality) valid through the month.
        for (const Row& b : t.ksgBs)
          if (int(num(b, "STAC_ID")) == 1 && int(num(b, "COD_SPEC")) == 0 &&
              validOn(b, "DATE_BEG", "DATE_END", m.first) && validOn(b, "DATE_BEG", "DATE_END", m.last))
            g.baseRate = num(b, "BS");
        return g;
      }
  }
  return std::nullopt;
}

// The group of a day-hospital profile at the polyclinic valid through the month: its row of
// KSG_SPC for stay type 3 (place 6, purpose "Д"), its day-stay group (USL_OK 2) in KSG and the base
// rate of stay type 3 for any speciality; none when the installation lacks one of them.
std::optional<Group> dayStayGroupOf(const Tables& t, int spec, const Month& m) {
  auto through = [&](const Row& r, const char* b, const char* e) {
    return validOn(r, b, e, m.first) && validOn(r, b, e, m.last);
  };
  for (const Row& sp : t.ksgSpc) {
    if (int(num(sp, "COD_SPEC")) != spec || int(num(sp, "STAC_ID")) != 3 || !through(sp, "DATE_BEG", "DATE_END"))
      continue;
    for (const Row& k : t.ksg) {
      if (int(num(k, "USL_OK")) != 2 || num(k, "KPG_ID") != num(sp, "KPG_ID") ||
          num(k, "KSG_ID") != num(sp, "KSG_ID") || !through(k, "DATE_BEG", "DATE_END"))
        continue;
      Group g{int(num(k, "KPG_ID")), int(num(k, "KSG_ID")), int(num(k, "MODEL")), num(k, "KZ"), num(k, "KOEF_UP")};
      for (const Row& b : t.ksgBs)
        if (int(num(b, "STAC_ID")) == 3 && int(num(b, "COD_SPEC")) == 0 && through(b, "DATE_BEG", "DATE_END"))
          g.baseRate = num(b, "BS");
      if (g.baseRate > 0) return g;
    }
  }
  return std::nullopt;
}

// The model version of the KSG rules in force at a date of care, which a hospital bed states.
int ksgModelOf(const Date& d) {
  struct From {
    int y, m, model;
  };
  static const From table[] = {{2025, 1, 13}, {2024, 1, 12}, {2023, 1, 11}, {2022, 1, 10},
                               {2021, 1, 9},  {2020, 1, 8},  {2019, 1, 7},  {2018, 1, 6},
                               {2017, 1, 5},  {2016, 10, 4}};
  for (const From& f : table)
    if (d >= Date::fromYmd(f.y, f.m, 1)) return f.model;
  return 3;
}

// The group the grouper gives a round-the-clock bed of this diagnosis: the map's row of the
// diagnosis alone valid through the month, and that group's row in KSG; the profile's group
// (its base rate kept) when the map has none.
Group groupForDiagnosis(const Tables& t, const std::string& mkb, const Month& m, const Group& profile) {
  for (const Row& r : t.ksgMap) {
    if (int(num(r, "USL_OK")) != 1 || txt(r, "COD_MKB") != mkb || !txt(r, "MEDUS_ID").empty() ||
        !txt(r, "CRIT_EX").empty() || !txt(r, "COD_MKB1").empty() || !txt(r, "COD_MKB2").empty() ||
        !txt(r, "AGE").empty() || !txt(r, "SEX").empty() || !txt(r, "LOS").empty() ||
        !txt(r, "FRAC_CODE").empty() || !validOn(r, "DATE_BEG", "DATE_END", m.first) ||
        !validOn(r, "DATE_BEG", "DATE_END", m.last))
      continue;
    for (const Row& k : t.ksg)
      if (int(num(k, "USL_OK")) == 1 && num(k, "KSG_ID") == num(r, "KSG_ID") &&
          validOn(k, "DATE_BEG", "DATE_END", m.first) && validOn(k, "DATE_BEG", "DATE_END", m.last)) {
        Group g{int(num(k, "KPG_ID")), int(num(k, "KSG_ID")), int(num(k, "MODEL")), num(k, "KZ"),
                num(k, "KOEF_UP")};
        g.baseRate = profile.baseRate;
        g.dzp = num(k, "DZP");
        return g;
      }
  }
  return profile;
}

// The coefficients a round-the-clock KSG bed of the MO states, as the receive works them out from
// the same tables: the level coefficient `KOEF_U` is the product KOEF1 * KOEF2 of the coefficient
// row of type 1 for the MO's level of care (its `LVL` row for 24-hour stays at the MO's category,
// the MO's own row before the all-MO one, ".0" read as no sub-level), the MO's own coefficient rows
// before the all-MO ones; the differentiation coefficient `KOEFD` is the first all-purpose row of
// type 3; each is 1 without a row.
struct BedCoefficients {
  double level = 1, diff = 1;
};
BedCoefficients bedCoefficients(const Tables& t, const Row& mo, const Month& m) {
  BedCoefficients c;
  const int code = int(num(mo, "NPP")), category = int(num(mo, "CATEGORY"));
  auto valid = [&](const Row& r) {
    return validOn(r, "DATEBEG", "DATEEND", m.first) && validOn(r, "DATEBEG", "DATEEND", m.last);
  };
  std::string level;
  bool found = false;
  for (int lpu : {code, 0}) {
    for (const Row& r : t.lvl)
      if (int(num(r, "USL_OK")) == 1 && int(num(r, "CATEGORY")) == category &&
          int(num(r, "HMP")) == 0 && int(num(r, "COD_LPU")) == lpu && int(num(r, "PODR")) == 0 &&
          valid(r)) {
        level = txt(r, "LVL");
        found = true;
        break;
      }
    if (found) break;
  }
  if (!found) return c;
  if (level.size() >= 2 && level.compare(level.size() - 2, 2, ".0") == 0) level.resize(level.size() - 2);
  for (int typ : {1, 3}) {
    bool got = false;
    for (int lpu : {code, 0}) {
      for (const Row& r : t.koef) {
        if (int(num(r, "TYP")) != typ || int(num(r, "USL_OK")) != 1 ||
            int(num(r, "COD_LPU")) != lpu || !valid(r))
          continue;
        if (typ == 1 && txt(r, "LVL") != level) continue;
        if (typ == 3 && !txt(r, "PARAM_EX").empty()) continue;
        if (typ == 1) c.level = num(r, "KOEF1") * num(r, "KOEF2");
        else c.diff = num(r, "KOEF");
        got = true;
        break;
      }
      if (got) break;
    }
  }
  return c;
}

// The bed of a stay of one speciality that its case pays (the beds are one case): from a case
// date of 2024-10-01 the bed of the largest case sum (the group's weight with its wage share,
// managerial, level and differentiation coefficients: the case's base rate and size are common to
// its beds), before it the bed of the largest weight in three decimals; the later bed of equals.
size_t paidBedOf(const std::vector<Group>& beds, const BedCoefficients& c, const Date& caseDate) {
  auto weight = [&](const Group& g) {
    if (caseDate < Date::fromYmd(2024, 10, 1)) return double(std::llround(g.kz * 1000));
    const double ml = g.koefUp * c.level;
    const double x = g.dzp == 0 ? c.diff * g.kz * ml : g.kz * ((1 - g.dzp) + g.dzp * ml * c.diff);
    return double(std::llround(g.baseRate * x * 100));  // the case sum in kopecks
  };
  size_t paid = 0;
  for (size_t i = 1; i < beds.size(); ++i)
    if (weight(beds[i]) >= weight(beds[paid])) paid = i;
  return paid;
}

std::string smoCode(int n) { return plat::padr(std::to_string(n), 2); }

// The shared state of a plan being made: the tables, the register's kind, MO and month, the plan
// so far, and the MO's licences once they are read.
struct PlanRun {
  const Tables& t;
  char kind;
  int mo;
  const Month& m;
  Plan p;
  // Specialities and forms of care the MO is licensed for through the month (every one when it
  // has no licence rows), and those with a licence row that does not hold through it.
  std::map<int, std::set<std::string>> licensed;
  std::set<int> lapsed;
  bool hasLicence = false;

  // The form of care a licence must hold for: the purpose on beds and at the places of kind 2,
  // any doctor's care ("  " or "Ф ") at kind 1, else "  ".
  bool licenceHolds(int spec, int fun, const std::string& purpose) const {
    if (!hasLicence) return true;
    auto it = licensed.find(spec);
    if (it == licensed.end()) return false;
    if (kind == 'S' || (kind == 'N' && fun == 2)) return it->second.count(plat::padr(purpose, 2)) > 0;
    if (kind == 'N' && fun == 1) return it->second.count("  ") || it->second.count(std::string("Ф "_cp));
    return it->second.count("  ") > 0;
  }
};

// Finds the MO's row, checks that it is financed through the month, and notes a fund-holder.
void findMo(PlanRun& run) {
  Plan& p = run.p;
  const Tables& t = run.t;
  const int mo = run.mo;
  const Month& m = run.m;
  for (const Row& r : t.lpu)
    if (int(num(r, "NPP")) == mo && int(num(r, "NPPPREV")) != 0) p.mo = &r;
  if (!p.mo) fail("MO " + std::to_string(mo) + " is not in LPU");
  // Care is drawn over the whole month: the MO is financed (FOMC) and held by the register through
  // it, and its financing does not end inside it. The end of financing is FIN_END, or without it,
  // for an MO that leaves the register, the day before the first of the month it leaves in.
  {
    const Date end = dat(*p.mo, "DATE_END");
    Date finEnd = dat(*p.mo, "FIN_END");
    if (finEnd.empty() && !end.empty()) finEnd = Date::fromYmd(end.year(), end.month(), 1) - 1;
    auto it = p.mo->find("FOMC");
    const bool fomc = it != p.mo->end() && it->second.logical();
    if (!fomc || !validOn(*p.mo, "DATE_BEG", "DATE_END", m.first) || !validOn(*p.mo, "DATE_BEG", "DATE_END", m.last) ||
        (!finEnd.empty() && finEnd < m.last))
      fail("MO " + std::to_string(mo) + " is not financed through the month");
  }
  p.fundHolder = int(num(*p.mo, "NOR_PAY")) == 2;
}

// Chooses the other MO of the foreign records and the MO of the patients attached elsewhere.
void findOtherMos(PlanRun& run) {
  Plan& p = run.p;
  const Tables& t = run.t;
  const char kind = run.kind;
  const int mo = run.mo;
  const Month& m = run.m;
  auto flag = [](const Row& r, const char* f) {
    auto it = r.find(f);
    return it != r.end() && it->second.isLogical() && it->second.logical();
  };
  for (const Row& r : t.lpu) {
    int n = int(num(r, "NPP"));
    if (int(num(r, "NPPPREV")) == 0 || !validOn(r, "DATE_BEG", "DATE_END", m.first) ||
        !validOn(r, "DATE_BEG", "DATE_END", m.last))
      continue;
    if (n != mo && (!p.otherMo || n < p.otherMo)) p.otherMo = n;
    // Patients attached elsewhere belong to a financed fund-holder other than the file's MO;
    // ambulance calls to an MO that provides ambulance care (the file's own when no other does).
    const bool fits = kind == 'F' ? int(num(r, "SKOR_MP")) == 2 && flag(r, "FOMC")
                                  : n != mo && flag(r, "FOMC") && flag(r, "MASTER");
    if (fits && (!p.attachMo || p.attachMo == mo || (n < p.attachMo && n != mo))) p.attachMo = n;
  }
  if (!p.attachMo) p.attachMo = p.otherMo;
}

// Lists the insurers whose records a contract of the month pays.
void findInsurers(PlanRun& run) {
  Plan& p = run.p;
  const Tables& t = run.t;
  const int mo = run.mo;
  const Month& m = run.m;
  // Insurers with a contract covering the month, known to SMO and not closed, whose records a
  // contract pays: the receive asks for the contract of the record's population (COD_SMO other
  // than "1 ": the non-working one), which is a contract of the insurer itself for all the
  // population (2), or one of a kind of insurers for the non-working population (covered 99, 98
  // or 96, population 1); of polyclinic care or of both kinds; valid in the month.
  const int ym = m.year * 100 + m.month;
  auto contract = [&](int covered, int population) {
    for (const Row& f : t.fns) {
      int lpu = int(num(f, "NPPLPU"));
      if (lpu != 0 && lpu != mo) continue;
      if (int(num(f, "SMO")) != covered || int(num(f, "POP")) != population) continue;
      int stac = int(num(f, "STAC"));
      if (stac != 0 && stac != 2) continue;
      int from = int(num(f, "YEARBEG")) * 100 + int(num(f, "MONTHBEG"));
      int to = int(num(f, "YEAREND")) * 100 + int(num(f, "MONTHEND"));
      if (from <= ym && (to == 0 || to >= ym)) return true;
    }
    return false;
  };
  const bool kindsPay = contract(99, 1) || contract(98, 1) || contract(96, 1);
  std::set<int> seen;
  for (const Row& f : t.fns) {
    int lpu = int(num(f, "NPPLPU"));
    if (lpu != 0 && lpu != mo) continue;
    int from = int(num(f, "YEARBEG")) * 100 + int(num(f, "MONTHBEG"));
    int to = int(num(f, "YEAREND")) * 100 + int(num(f, "MONTHEND"));
    if (from > ym || (to != 0 && to < ym)) continue;
    int code = int(num(f, "SMO"));
    if (!kindsPay && !contract(code, 2)) continue;
    for (const Row& s : t.smo)
      if (int(num(s, "NPP")) == code && code != 0 && (dat(s, "DATE_END").empty() || dat(s, "DATE_END") >= m.last) &&
          seen.insert(code).second)
        p.insurers.push_back({smoCode(code), txt(s, "NAME")});
  }
  if (p.insurers.empty()) fail("no insurer has a contract for MO " + std::to_string(mo) + " in the month");
}

// Reads the MO's licence rows: what holds through the month and what lapsed.
void readLicences(PlanRun& run) {
  for (const Row& l : run.t.licenz)
    if (int(num(l, "NPPLPU")) == run.mo) {
      run.hasLicence = true;
      if (validOn(l, "DTBEGIN", "DTEND", run.m.first) && validOn(l, "DTBEGIN", "DTEND", run.m.last))
        run.licensed[int(num(l, "NPPDOCTOR"))].insert(plat::padr(txt(l, "PURPOSE"), 2));
      else
        run.lapsed.insert(int(num(l, "NPPDOCTOR")));
    }
}

// Lists the dental services with their units of work valid through the month.
void findDental(PlanRun& run) {
  for (const Row& u : run.t.uslugi) {
    const std::string par = txt(u, "PARAM_EX");
    const size_t at = par.find("{UET=");
    if (at == std::string::npos || !validOn(u, "DATE_BEG", "DATE_END", run.m.first) ||
        !validOn(u, "DATE_BEG", "DATE_END", run.m.last))
      continue;
    const double units = std::atof(par.c_str() + at + 5);
    if (units > 0) run.p.dental.push_back({txt(u, "MEDUS_ID"), units});
  }
}

// Lists the clean care of the kind with its reference tariffs, and notes the care of a lapsed
// licence and the care without a tariff row the families use.
void findServices(PlanRun& run) {
  Plan& p = run.p;
  const Tables& t = run.t;
  const char kind = run.kind;
  const int mo = run.mo;
  const Month& m = run.m;
  const std::set<int> funicums = kindPlaces(kind);
  for (const Row& pl : t.place) {
    int place = int(num(pl, "PLACE")), fun = int(num(pl, "FUNICUM"));
    if (!funicums.count(fun) || !validOn(pl, "DATEBEG", "DATEEND", m.first) ||
        !validOn(pl, "DATEBEG", "DATEEND", m.last))
      continue;
    // Polyclinic registers hold the visits at places 1 and 2 and the dental visits; the day
    // care, health centres and urgent care of the same places are left out.
    if (kind == 'N' && place != 1 && place != 2 && fun != 3) continue;
    // a dental visit at place 7 states its services, whose units of work it is paid by
    if (kind == 'N' && place == 7 && p.dental.empty()) continue;
    if (kind == 'S' && place != 5) continue;
    for (const Row& pu : t.purp) {
      if (int(num(pu, "PLACE")) != place || !validOn(pu, "DATEBEG", "DATEEND", m.first) ||
          !validOn(pu, "DATEBEG", "DATEEND", m.last))
        continue;
      std::string purpose = txt(pu, "PURPOSE");
      // At places 1 and 2 the receive knows the purposes "Л", "Д" and "П" only, "Д" priced as "Л":
      // polyclinic care there is drawn at "Л", the others of the three serve only as care whose
      // tariff has no row, and no other purpose of these places is written at all. Polyclinic care
      // elsewhere is drawn at the treatment purpose, its other purposes serving the same way.
      const bool homePlace = place == 1 || place == 2;
      if (kind == 'N' && homePlace && std::string_view("ЛДП"_cp).find(purpose) == std::string_view::npos) continue;
      const bool drawn = kind != 'N' || purpose == (homePlace ? std::string("Л"_cp) : std::string("1"));
      for (const Row& sp : t.special) {
        int spec = int(num(sp, "NPP"));
        if (int(num(sp, "FUNICUM")) != fun || !txt(sp, "PARAM_EX").empty()) continue;
        // Adults of either sex: SEX 2 is a speciality of any sex (0 women, 1 men only).
        if (int(num(sp, "TYPED")) != 0 || int(num(sp, "SEX")) != 2) continue;
        if (!txt(sp, "PURPOSE").empty() && txt(sp, "PURPOSE") != purpose) continue;
        if (!run.licenceHolds(spec, fun, purpose)) {
          if (kind == 'N' && place == 1 && drawn && run.lapsed.count(spec) && !p.unlicensed &&
              !run.licensed.count(spec))
            if (auto tar = referenceTariff(t, *p.mo, m, spec, place, purpose, 0))
              p.unlicensed = Service{place, purpose, spec, 0, *tar, std::nullopt};
          continue;
        }
        auto tar = referenceTariff(t, *p.mo, m, spec, place, purpose, 0);
        if (!tar) {
          // Only care priced by its own tariff can miss its row: hospital beds go by their group.
          if (!p.untariffed && (kind == 'N' || kind == 'C'))
            p.untariffed = Service{place, purpose, spec, 0, 0, std::nullopt};
          continue;
        }
        if (!drawn) continue;
        p.services.push_back({place, purpose, spec, 0, *tar, std::nullopt});
        if (kind == 'S') p.services.back().group = groupOf(t, spec, m);
        if (kind == 'N' && fun == 1)
          if (auto fin = referenceTariff(t, *p.mo, m, spec, place, purpose, 1))
            p.services.push_back({place, purpose, spec, 1, *fin, std::nullopt});
      }
    }
  }
  if (p.services.empty())
    fail(std::string("MO ") + std::to_string(mo) + " has no care of kind " + kind + " with a tariff in the month");
}

// Finds the check-up of a polyclinic month.
void findCheckup(PlanRun& run) {
  Plan& p = run.p;
  const Tables& t = run.t;
  const Month& m = run.m;
  // The check-up of the month: a licensed place-1 speciality of type 2 with its tariff, and the
  // type's concluding examination and required investigation valid through the month.
  const std::string prev = std::string("П"_cp);
  for (const Row& sp : t.special) {
    const std::string par = txt(sp, "PARAM_EX");
    const int spec = int(num(sp, "NPP"));
    if (par.find("{DISP_TYP=2}") == std::string::npos || par.find("{DETAIL=") != std::string::npos ||
        int(num(sp, "FUNICUM")) != 1 || !run.licenceHolds(spec, 1, prev))
      continue;
    auto tar = referenceTariff(t, *p.mo, m, spec, 1, prev, 0);
    if (!tar) continue;
    Plan::CheckUp c;
    c.final = spec;
    c.tariff = *tar;
    for (const Row& r : t.dispspc) {
      if (int(num(r, "TYP")) != 2 || int(num(r, "PERIOD")) != 0 ||
          !validOn(r, "DATE_BEG", "DATE_END", m.first) || !validOn(r, "DATE_BEG", "DATE_END", m.last))
        continue;
      const int sid = int(num(r, "SPECIAL_ID"));
      if (!run.licenceHolds(sid, 1, prev)) continue;
      if (int(num(r, "DETAIL")) == 1 && int(num(r, "TERAP")) == 1 && !c.exam) c.exam = sid;
      else if (int(num(r, "DETAIL")) == 2 && int(num(r, "MUST")) == 1 && !c.test) c.test = sid;
    }
    if (c.exam && c.test) {
      p.checkup = c;
      break;
    }
  }
}

// Lists the diagnoses valid through the month: the ordinary ones, the malignant ones of C50 and
// the examination.
void findDiagnoses(PlanRun& run) {
  Plan& p = run.p;
  const Month& m = run.m;
  for (const Row& r : run.t.mkb) {
    if (!validOn(r, "DB", "DE", m.first) || !validOn(r, "DB", "DE", m.last)) continue;
    std::string c = txt(r, "KMKB");
    if (!c.empty() && c[0] == 'Z' && p.examination.empty()) p.examination = c;
    if (c.empty() || c[0] == 'Z') continue;  // examinations are not the care drawn here
    // The case block the malignant records carry holds a stage of C50: they are drawn there.
    if (c[0] == 'C') {
      if (c.rfind("C50", 0) == 0) p.malignant.push_back(c);
    } else {
      p.diagnoses.push_back(c);
    }
  }
  if (p.diagnoses.empty()) p.diagnoses = p.malignant;
}

// The diagnoses the grouper's map groups alone for the stay type `uslOk` (1 round the clock, 2
// a day stay): rows with no service, criterion or other condition, valid through the month.
std::set<std::string> groupedAlone(const Tables& t, int uslOk, const Month& m) {
  std::set<std::string> mapped;
  for (const Row& r : t.ksgMap)
    if (int(num(r, "USL_OK")) == uslOk && txt(r, "MEDUS_ID").empty() && txt(r, "CRIT_EX").empty() &&
        txt(r, "COD_MKB1").empty() && txt(r, "COD_MKB2").empty() && txt(r, "AGE").empty() &&
        txt(r, "SEX").empty() && txt(r, "LOS").empty() && txt(r, "FRAC_CODE").empty() &&
        validOn(r, "DATE_BEG", "DATE_END", m.first) && validOn(r, "DATE_BEG", "DATE_END", m.last))
      mapped.insert(txt(r, "COD_MKB"));
  return mapped;
}

// Lists the day stays at the polyclinic's day hospital and the diagnoses they are drawn at.
void findDayStays(PlanRun& run) {
  Plan& p = run.p;
  const Tables& t = run.t;
  const Month& m = run.m;
  // The day hospital at the polyclinic: place 6 with its purpose "Д" valid through the month,
  // its specialities of either sex licensed for "Д" whose profile has a day-stay group. The
  // stays are drawn at the diagnoses the map groups alone for day stays.
  const std::string day(std::string_view("Д"_cp));
  bool placeHolds = false, purposeHolds = false;
  for (const Row& pl : t.place)
    placeHolds |= int(num(pl, "PLACE")) == 6 && int(num(pl, "FUNICUM")) == 2 &&
                  validOn(pl, "DATEBEG", "DATEEND", m.first) && validOn(pl, "DATEBEG", "DATEEND", m.last);
  for (const Row& pu : t.purp)
    purposeHolds |= int(num(pu, "PLACE")) == 6 && txt(pu, "PURPOSE") == day &&
                    validOn(pu, "DATEBEG", "DATEEND", m.first) && validOn(pu, "DATEBEG", "DATEEND", m.last);
  for (const Row& sp : t.special) {
    const int spec = int(num(sp, "NPP"));
    if (!placeHolds || !purposeHolds || int(num(sp, "FUNICUM")) != 2 || !txt(sp, "PARAM_EX").empty() ||
        int(num(sp, "TYPED")) != 0 || int(num(sp, "SEX")) != 2 ||
        (!txt(sp, "PURPOSE").empty() && txt(sp, "PURPOSE") != day) || !run.licenceHolds(spec, 2, day))
      continue;
    if (auto g = dayStayGroupOf(t, spec, m)) p.dayStays.push_back({6, day, spec, 0, g->baseRate, g});
  }
  const std::set<std::string> mapped = groupedAlone(t, 2, m);
  for (const std::string& c : p.diagnoses)
    if (mapped.count(c)) p.dayDiagnoses.push_back(c);
  if (p.dayDiagnoses.empty()) p.dayStays.clear();
}

// Keeps the diagnoses of a hospital register that the grouper groups alone.
void keepGroupedDiagnoses(PlanRun& run) {
  Plan& p = run.p;
  // The grouper finds a round-the-clock bed's group by its diagnosis alone only where the
  // installation's map holds the diagnosis with no service, criterion or other condition: the
  // stays are drawn at those diagnoses.
  const std::set<std::string> mapped = groupedAlone(run.t, 1, run.m);
  std::vector<std::string> drawn;
  for (const std::string& c : p.diagnoses)
    if (mapped.count(c)) drawn.push_back(c);
  p.diagnoses = drawn;
  p.malignant.clear();
}

// Lists the disease characters valid through the month and the federal service codes.
void findCareCodes(PlanRun& run) {
  const Month& m = run.m;
  for (const Row& r : run.t.v027)
    if (validOn(r, "DATEBEG", "DATEEND", m.first) && validOn(r, "DATEBEG", "DATEEND", m.last))
      run.p.characters.push_back(int(num(r, "IDCZ")));
  for (const Row& r : run.t.v001)
    if (int(num(r, "TYP")) == 1 && !txt(r, "IDRB").empty()) run.p.federal.push_back(txt(r, "IDRB"));
}

// Lists the codes of an ambulance call: brigade profiles with their parameters, reasons, kinds,
// places called from and accident kinds.
void findAmbulanceCodes(PlanRun& run) {
  Plan& p = run.p;
  const Tables& t = run.t;
  const Month& m = run.m;
  for (const Row& b : t.brigades)
    if (validOn(b, "DATE_BEG", "DATE_END", m.first) && validOn(b, "DATE_BEG", "DATE_END", m.last) &&
        txt(b, "PARAM_EX").find("{EVAC=1}") == std::string::npos)
    {
      p.brigades.push_back(int(num(b, "ID")));
      p.brigadeParams[int(num(b, "ID"))] = txt(b, "PARAM_EX");
      if (!p.feldsher && txt(b, "PARAM_EX").find("{KVAL=Ф}"_cp) != std::string::npos)
        p.feldsher = int(num(b, "ID"));
    }
  if (p.brigades.empty()) fail("SP_SPEC holds no ambulance brigade profile valid in the month");
  auto ids = [](const std::vector<Row>& rows) {
    std::vector<int> v;
    for (const Row& r : rows) v.push_back(int(num(r, "ID")));
    return v;
  };
  p.reasons = ids(t.reasons);
  p.callKinds = ids(t.callKinds);
  p.callFrom = ids(t.callFrom);
  p.accidents = ids(t.accidents);
  // an accident (reason 1) is drawn only where its kind can be
  if (p.accidents.empty()) std::erase(p.reasons, 1);
  if (p.reasons.empty() || p.callKinds.empty() || p.callFrom.empty())
    fail("the installation has no codes of an ambulance call (SP_REAS, SP_VID, SP_FROM)");
}

// Finds the referring MO, the MO's departments by bed profile and its structural unit.
void findMoLinks(PlanRun& run) {
  Plan& p = run.p;
  const Tables& t = run.t;
  const int mo = run.mo;
  const Month& m = run.m;
  // Referred care names the first MO of the federal register valid through the month.
  for (const Row& f : t.f032)
    if (validOn(f, "D_BEGIN", "D_END", m.first) && validOn(f, "D_BEGIN", "D_END", m.last) &&
        (p.referrer.empty() || txt(f, "MCOD") < p.referrer))
      p.referrer = txt(f, "MCOD");
  // The departments of the MO valid through the month, by the bed profiles they admit.
  for (const Row& sp : t.special) {
    const int idk = int(num(sp, "IDK_PR")), typed = int(num(sp, "TYPED"));
    for (const Row& d : t.otd) {
      if (int(num(d, "LPU")) != mo || !validOn(d, "DATEBEG", "DATEEND", m.first) ||
          !validOn(d, "DATEBEG", "DATEEND", m.last))
        continue;
      for (const Row& pr : t.protd)
        if (num(pr, "IDOTD") == num(d, "IDOTD") && int(num(pr, "IDK_PR")) == idk &&
            int(num(pr, "TYPED")) == typed && validOn(pr, "DATEBEG", "DATEEND", m.first) &&
            validOn(pr, "DATEBEG", "DATEEND", m.last) && !p.departments.count(int(num(sp, "NPP"))))
          p.departments[int(num(sp, "NPP"))] = int(num(d, "IDOTD"));
    }
  }
  // A structural unit of the MO: its federal MO identifier has a row of the register whose code
  // ends in the MO's number in four digits.
  const std::string moTail = plat::padl(std::to_string(mo), 4, '0');
  for (const Row& u : t.f038) {
    if (!p.unit.empty() || !validOn(u, "D_BEGIN", "D_END", m.first)) continue;
    for (const Row& f : t.f032) {
      const std::string mcod = txt(f, "MCOD");
      if (txt(f, "UIDMO") == txt(u, "UIDMO") && mcod.size() > 4 &&
          mcod.compare(mcod.size() - 4, 4, moTail) == 0 && validOn(f, "D_BEGIN", "D_END", m.first))
        p.unit = txt(u, "UIDSPMO");
    }
  }
}

// Chooses the document type of the persons with its series and number templates.
void findDocType(PlanRun& run) {
  Plan& p = run.p;
  const Month& m = run.m;
  // The passport when its type holds through the month, else the first type that does.
  for (const Row& d : run.t.doctype)
    if (validOn(d, "DATE_BEG", "DATE_END", m.first) && validOn(d, "DATE_BEG", "DATE_END", m.last) &&
        (int(num(d, "CODE")) == 14 || p.docType.empty())) {
      p.docType = plat::padr(std::to_string(int(num(d, "CODE"))), 2);
      p.docSeries = txt(d, "SDOCTMPL");
      p.docNumber = txt(d, "NDOCTMPL");
    }
}

// What the installation allows the MO's register of the kind in the month, step by step.
Plan makePlan(const Tables& t, char kind, int mo, const Month& m) {
  PlanRun run{t, kind, mo, m, {}, {}, {}, false};
  findMo(run);
  findOtherMos(run);
  findInsurers(run);
  readLicences(run);
  findDental(run);
  findServices(run);
  if (kind == 'N') findCheckup(run);
  findDiagnoses(run);
  if (kind == 'N') findDayStays(run);
  if (kind == 'S' && !t.ksgMap.empty()) keepGroupedDiagnoses(run);
  if (run.p.diagnoses.empty()) fail("MKB holds no diagnosis valid in the month");
  findCareCodes(run);
  if (kind == 'F') findAmbulanceCodes(run);
  findMoLinks(run);
  findDocType(run);
  return run.p;
}

// ---- records -----------------------------------------------------------------------------------

// One record buffer of a table, set by field name; a field the template lacks is skipped.
class Rec {
 public:
  explicit Rec(const dbf::Table& t) : t_(t), buf_(t.blankRecord()) {}
  void set(const char* name, const Value& v) {
    int i = t_.fieldIndex(name);
    if (i < 0) return;
    const dbf::Field& f = t_.field(i);
    if (f.type == 'C' && v.isNumber())
      dbf::putText(f, buf_, std::to_string(long(v.number())));
    else
      dbf::putValue(f, buf_, v);
  }
  void text(const char* name, const std::string& s) { set(name, Value(s)); }
  void number(const char* name, double v) { set(name, Value(v)); }
  void date(const char* name, Date d) { set(name, Value(d)); }
  std::string& bytes() { return buf_; }

 private:
  const dbf::Table& t_;
  std::string buf_;
};

std::string hex32(Rng& r) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < 2; ++i) {
    uint64_t v = r.next();
    for (int k = 0; k < 16; ++k, v >>= 4) s += digits[v & 15];
  }
  return s;
}

std::string digits(Rng& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char('0' + r.below(10));
  return s;
}

// A document number or series after its template: 9 a digit, Б a capital letter, R a Roman
// numeral I, others as they stand.
std::string fillTemplate(Rng& r, const std::string& tmpl) {
  static const std::string letters(std::string_view("АБВГДЕЖИКЛМНОПРСТУФХ"_cp));
  std::string s;
  for (char c : tmpl) {
    if (c == '9') s += char('0' + r.below(10));
    else if (c == "Б"_cp[0]) s += letters[size_t(r.below(long(letters.size())))];
    else if (c == 'R') s += 'I';
    else s += c;
  }
  return s;
}

struct Person {
  std::string family, name, father;
  int sex;
  Date birth;
  std::string number, snils, docSer, docNum;
  Date docDate;
  Insurer smo;
  int attach;
};

Person drawPerson(Rng& r, const Plan& p, const Month& m, bool attached) {
  static const std::vector<std::string_view> menF = {"ИВАНОВ"_cp, "ПЕТРОВ"_cp, "СИДОРОВ"_cp, "КУЗНЕЦОВ"_cp,
                                                "СМИРНОВ"_cp, "ПОПОВ"_cp, "ВАСИЛЬЕВ"_cp, "СОКОЛОВ"_cp};
  static const std::vector<std::string_view> menN = {"ИВАН"_cp, "ПЕТР"_cp, "СЕРГЕЙ"_cp, "АЛЕКСЕЙ"_cp, "НИКОЛАЙ"_cp};
  static const std::vector<std::string_view> menP = {"ИВАНОВИЧ"_cp, "ПЕТРОВИЧ"_cp, "СЕРГЕЕВИЧ"_cp, "НИКОЛАЕВИЧ"_cp};
  static const std::vector<std::string_view> womN = {"АННА"_cp, "МАРИЯ"_cp, "ЕЛЕНА"_cp, "ОЛЬГА"_cp, "НАТАЛЬЯ"_cp};
  static const std::vector<std::string_view> womP = {"ИВАНОВНА"_cp, "ПЕТРОВНА"_cp, "СЕРГЕЕВНА"_cp, "НИКОЛАЕВНА"_cp};
  Person x;
  x.sex = int(r.below(2));
  x.family = std::string(r.pick(menF)) + std::string(x.sex == 0 ? "А"_cp : std::string_view());
  x.name = std::string(r.pick(x.sex ? menN : womN));
  x.father = std::string(r.pick(x.sex ? menP : womP));
  int y = m.year - int(r.between(20, 80)), mon = int(r.between(1, 12));
  x.birth = Date::fromYmd(y, mon, int(r.between(1, plat::daysInMonth(y, mon))));
  // Unified policy number: region, month, reversed year and day in nines' complements, a serial
  // and the check digit.
  auto nines = [](std::string s) {
    for (char& c : s) c = char('9' - (c - '0'));
    return s;
  };
  auto two = [](int v) { return plat::padl(std::to_string(v), 2, '0'); };
  std::string year = plat::padl(std::to_string(y), 4, '0');
  std::string n15 = digits(r, 2) + nines(two(mon + (y <= 1950 ? 20 : y <= 2000 ? 40 : 0))) +
                    nines(std::string(year.rbegin(), year.rend())) +
                    nines(two(x.birth.day() + (x.sex == 1 ? 50 : 0))) + digits(r, 5);
  x.number = n15 + policyCheckDigit(n15);
  std::string s9 = "1" + digits(r, 8);
  x.snils = s9 + snilsCheckDigits(s9);
  x.docSer = fillTemplate(r, p.docSeries);
  x.docNum = fillTemplate(r, p.docNumber);
  x.docDate = x.birth + long(365.25 * 20) + r.below(300);
  if (x.docDate >= m.first) x.docDate = m.first - 30;
  x.smo = r.pick(p.insurers);
  x.attach = attached ? int(num(*p.mo, "NPP")) : p.attachMo;
  return x;
}

struct Care {
  char kind;
  const Plan* plan;
  const Month* month;
};

class Writer {
 public:
  Writer(dbf::Table& t, Rng& r, const Care& c) : t_(t), r_(r), c_(c) {}

  // Writes the person's fields and the fields every record fills; answers the record.
  Rec start(const Person& x, const Service& s, Date beg, Date end, const std::string& guid1,
            const std::string& guid2) {
    const Plan& p = *c_.plan;
    Rec rec(t_);
    rec.number("COD_LPU", num(*p.mo, "NPP"));
    rec.number("PLACE", s.place);
    rec.text("PURPOSE", s.purpose);
    rec.number("COD_SPEC", s.spec);
    // A record of its own links to nothing (GUID2 and GUID3 empty); the records of a case link
    // to the case's final record.
    rec.text("GUID1", guid1);
    rec.text("GUID2", guid2);
    rec.text("NUMBER", x.number);
    rec.number("VPOLIC", 3);
    rec.text("COD_SMO", x.smo.code);
    rec.text("SMO_NAM", x.smo.name);
    rec.number("ATTACH", x.attach);
    rec.text("FAMILY", x.family);
    rec.text("NAME", x.name);
    rec.text("FATHER", x.father);
    rec.number("SEX", x.sex);
    rec.date("DATE", x.birth);
    rec.text("NOVOR", "0 ");
    rec.text("SNILS", x.snils);
    if (!p.docType.empty()) {
      rec.text("DOCTYPE", p.docType);
      rec.text("DOCSER", x.docSer);
      rec.text("DOCNUM", x.docNum);
      rec.date("DOCDATE", x.docDate);
    }
    if (c_.month->year >= 2025) rec.text("SOC", "000");
    if (c_.month->year * 100 + c_.month->month >= 202505) rec.text("UIDSPMO", p.unit);
    rec.text("NHISTORY", std::to_string(c_.month->month) + "-" + digits(r_, 6));
    rec.date("DATE_BEG", beg);
    rec.date("DATE_END", end);
    rec.date("DATE_POST", beg);
    rec.date("DATE_VIPIS", end);
    // The visit date belongs to visits and investigations: a hospital bed, an ambulance call and
    // a day stay at the polyclinic carry none.
    if ((c_.kind == 'N' || c_.kind == 'C') && s.place != 6) rec.date("VISIT_DATE", end);
    rec.number("PR_NOV", 0);
    rec.number("DELETED", 0);
    // The doctor's personal number: "s" and an insurance number with its check digits.
    const std::string doctor = "1" + digits(r_, 8);
    rec.text("IDDOCT", "s" + doctor + snilsCheckDigits(doctor));
    rec.text("COD_MKB", r_.pick(p.diagnoses));
    rec.number("OBR_VIS", s.obrVis);
    // Polyclinic care carries its disease character, a paraclinic research its federal code; the
    // values take turns, so the drawing sequence stays that of the other fields.
    if (c_.kind == 'N' && !p.characters.empty())
      rec.number("C_ZAB", p.characters[size_t(drawn_ % long(p.characters.size()))]);
    if (c_.kind == 'C' && !p.federal.empty())
      rec.text("VID_VME", p.federal[size_t(drawn_ % long(p.federal.size()))]);
    ++drawn_;
    switch (c_.kind) {
      case 'S':
        // a round-the-clock stay for the purpose "К", a day stay for the others
        rec.number("USL_OK", plat::rtrim(s.purpose) == std::string("К"_cp) ? 1 : 2);
        rec.number("FOR_POM", 3); rec.number("VIDPOM", 31);
        // Results and outcomes are stored without their hundreds (the kind of care): 1 and 1 are
        // the classifiers' 101 and 101.
        rec.number("IDSP", 33); rec.number("RSLT", 1); rec.number("ISHOD", 1);
        // A planned stay is referred on its admission day, to a department admitting the profile.
        rec.text("NPR_MO", p.referrer);
        if (!p.referrer.empty()) rec.date("NPR_DATE", beg);
        if (auto d = p.departments.find(s.spec); d != p.departments.end()) rec.number("PODR", d->second);
        break;
      case 'F':
        rec.number("USL_OK", 4); rec.number("FOR_POM", 1); rec.number("VIDPOM", 21);
        // paid per head (an evacuation would be 24)
        rec.number("IDSP", 36); rec.number("RSLT", 1); rec.number("ISHOD", 1);
        break;
      default:
        // the day hospital at place 6 is a day stay; a research is paid by its service (28); a
        // fund-holder's visit at places 1 and 2 is paid per head (25, the receive sets MUT_FD 1
        // there), the records of an appeal as the appeal (30), a single visit as a visit (29)
        rec.number("USL_OK", s.place == 6 ? 2 : 3); rec.number("FOR_POM", 3); rec.number("VIDPOM", 13);
        if (c_.kind == 'C') rec.number("IDSP", 28);
        else if (p.fundHolder && (s.place == 1 || s.place == 2)) rec.number("IDSP", 25);
        else rec.number("IDSP", s.obrVis != 0 ? 30 : 29);
        // The visits of an appeal carry no result and outcome of their own: the final record does.
        // An investigation's result and outcome are 304 and 304, a visit's 301 and 304.
        if (s.obrVis != 2) {
          rec.number("RSLT", c_.kind == 'C' ? 4 : 1);
          rec.number("ISHOD", 4);
        }
        // An investigation is referred, not later than it begins.
        if (c_.kind == 'C' && !p.referrer.empty()) {
          rec.text("NPR_MO", p.referrer);
          rec.date("NPR_DATE", beg);
        }
    }
    return rec;
  }
  void tariff(Rec& rec, double v) {
    rec.number("TARIF", v);
  }
  Date day(int from = 1, int to = 0) {
    int last = c_.month->last.day();
    return Date::fromYmd(c_.month->year, c_.month->month, int(r_.between(from, to ? to : last)));
  }

 private:
  dbf::Table& t_;
  Rng& r_;
  const Care& c_;
  long drawn_ = 0;
};

// What the families need to know of a written record to place a fault in it.
// The visit purpose code of a clean polyclinic record of a speciality without parameters and
// without dispensary observation: preventive single visits (places 1-2 "П", place 7 with a Z
// diagnosis) 2.6, at place 2 2.5; other single visits 1.0, at place 2 1.2; appeals 3.0 for the
// final record and 1.0 for its visits, at place 2 1.2.
std::string visitPurposeCode(int place, const std::string& purpose, int obrVis, const std::string& mkb) {
  if (place == 2) return obrVis == 0 && purpose.rfind("П"_cp, 0) == 0 ? "2.5" : "1.2";
  if (obrVis == 1) return "3.0";
  if (obrVis == 2) return "1.0";
  const bool preventive = (place == 1 && purpose.rfind("П"_cp, 0) == 0) || (place == 7 && mkb.rfind("Z", 0) == 0);
  return preventive ? "2.6" : "1.0";
}

// Writes the visit purpose code of the record's place, purpose, appeal flag and diagnosis:
// polyclinic visits and appeals, and paraclinic ones from 202408.
void putVisitPurpose(const dbf::Table& table, char kind, int yearMonth, std::string& bytes) {
  if (kind != 'N' && !(kind == 'C' && yearMonth >= 202408)) return;
  if (table.fieldIndex("P_CEL") < 0) return;
  auto field = [&](const char* n) -> const dbf::Field& { return table.field(table.fieldIndex(n)); };
  // only the visits and appeals (USL_OK 3) carry one; a day stay has none
  if (int(dbf::getNumber(field("USL_OK"), bytes)) != 3) {
    dbf::putText(field("P_CEL"), bytes, "");
    return;
  }
  const std::string code = visitPurposeCode(
      int(dbf::getNumber(field("PLACE"), bytes)), plat::rtrim(dbf::getText(field("PURPOSE"), bytes)),
      int(dbf::getNumber(field("OBR_VIS"), bytes)), dbf::getText(field("COD_MKB"), bytes));
  dbf::putText(field("P_CEL"), bytes, code);
}

struct Written {
  std::string guid1;
  bool single;    // a record of its own (no appeal, no stay chain): a fault may go here
  bool tariffed;  // carries a reference tariff
  bool visit;     // a visit at place 1 without services or units of its own
};

std::string fmtTime(int minutes) {
  auto two = [](int v) { return plat::padl(std::to_string(v), 2, '0'); };
  return two(minutes / 60) + ":" + two(minutes % 60);
}

}  // namespace

std::string policyCheckDigit(const std::string& first15) {
  std::string n = plat::padr(first15, 15).substr(0, 15);
  std::string a, b;  // digits at odd and even places counted from the right
  for (int pos = 15; pos >= 1; --pos) (pos % 2 ? a : b) += n[size_t(pos - 1)];
  long long av = 0;
  for (char c : a)
    if (c >= '0' && c <= '9') av = av * 10 + (c - '0');
  std::string c = b + std::to_string(av * 2);
  int sum = 0;
  for (char ch : c)
    if (ch >= '0' && ch <= '9') sum += ch - '0';
  int d = sum % 10;
  return d == 0 ? "0" : std::to_string(10 - d);
}

std::string snilsCheckDigits(const std::string& first9) {
  int sum = 0;
  for (int i = 0; i < 9 && i < int(first9.size()); ++i) sum += (first9[size_t(i)] - '0') * (9 - i);
  int c = sum < 100 ? sum : sum % 101;
  if (c == 100 || c == 101) c = 0;
  return plat::padl(std::to_string(c), 2, '0');
}

std::string fileName(char kind, int mo, int year, int month) {
  auto pad = [](int v, int w) { return plat::padl(std::to_string(v), size_t(w), '0'); };
  return std::string(1, char(std::toupper((unsigned char)kind))) + pad(mo % 1000, 3) +
         pad(year % 100, 2) + pad(month, 2) + ".DBF";
}

namespace {

// Checks the options that need no installation; answers the register's kind in capitals.
char checkOptions(const Options& o) {
  const char kind = char(std::toupper((unsigned char)o.kind));
  if (std::string("NSCF").find(kind) == std::string::npos) fail(std::string("unknown kind ") + o.kind);
  // The file name holds the MO in three digits.
  if (o.mo < 1 || o.mo > 999) fail("the MO code must be 1 to 999");
  if (o.month < 1 || o.month > 12 || o.year < 2000) fail("the month must be YYMM");
  if (o.records < 1) fail("--records must be at least 1");
  return kind;
}

// The shared state of one run of the generator: the options, the installation's tables and the
// plan of the month, the register being written with its seeded sequence, the records written so
// far and the faults to place.
struct GenerateRun {
  GenerateRun(const Options& opts, char k, const Month& month)
      : o(opts), kind(k), m(month), t(o.installation), plan(makePlan(t, kind, o.mo, m)),
        coefficients(bedCoefficients(t, *plan.mo, m)), fields(readTemplate(t, templateName(o.year, o.month))),
        rng(o.seed), care{kind, &plan, &m}, w(table, rng, care) {}
  GenerateRun(const GenerateRun&) = delete;
  GenerateRun& operator=(const GenerateRun&) = delete;

  const Options& o;
  const char kind;
  const Month m;
  Tables t;
  const Plan plan;
  const BedCoefficients coefficients;
  const dbf::Structure fields;
  Result res;
  std::string name;       // the register's file name
  std::string companion;  // host path of the companion (empty before 202501)
  dbf::Table table;
  Rng rng;
  Care care;
  Writer w;
  std::vector<Written> recs;
  std::vector<std::pair<std::string, std::string>> onko;  // GUID1, service text
  bool examination = false;  // the records of a check-up case carry no visit purpose
  std::vector<Service> singles, finals;
  // The families that are cases of their own, placed after the first record.
  std::map<std::string, long> caseFaults;
  // The records a fault may still go to; the pairs of one GUID1: the identifier, the earlier and
  // the later record number.
  std::vector<long> pool;
  std::vector<std::tuple<std::string, long, long>> dupPairs;
};

// Checks that the installation gives every family asked for and that the faults fit the records.
void checkFamilies(GenerateRun& run) {
  const Options& o = run.o;
  const Plan& plan = run.plan;
  const char kind = run.kind;
  long faultCount = 0;
  for (const auto& [name, count] : o.errors) {
    const Family* f = findFamily(name);
    if (!f) fail("unknown error family " + name);
    if (f->code == 247 && !plan.untariffed) fail("the installation has no care of the kind priced by a tariff that lacks its tariff row");
    if (f->code == 1778 && !plan.unlicensed) fail("the installation has no place-1 care of a speciality whose licence lapsed");
    if (f->code == 270 && plan.docType.empty()) fail("the installation has no document type");
    if (f->code == 286 && kind != 'N' && kind != 'C') fail("the family diagnosis is for N and C files");
    if (f->code == 1398 && kind != 'C') fail("the family sectioncode is for C files");
    if (f->code == 352 && (kind != 'F' || !plan.feldsher))
      fail("the family brigade needs an F register and a feldsher's brigade profile in SP_SPEC");
    if (count < 0) fail("a fault count must not be negative");
    // Compared before it is added, so that no sum of large counts can overflow; a pair of
    // identifiers takes two records.
    const long per = std::string(f->name) == "dupguid" ? 2 : 1;
    if (count > (o.records - 1 - faultCount) / per) fail("more faults than records after the first");
    faultCount += count * per;
  }
}

// Names the files of the run in the output directory, which it makes.
void placeFiles(GenerateRun& run) {
  const Options& o = run.o;
  fsys::path out = o.outDir.empty() ? run.t.root / "IMPORT" : fsys::path(o.outDir);
  fsys::create_directories(out);
  run.name = fileName(run.kind, o.mo, o.year, o.month);
  run.res.file = (out / run.name).string();
  run.res.manifest = (out / (run.name.substr(0, run.name.size() - 4) + ".csv")).string();
  run.companion = o.year * 100 + o.month >= 202501 ? (out / ("X" + run.name)).string() : std::string();
}

// The header dates come from the month: the clock reads its last day while the files are made.
struct MonthClock {
  explicit MonthClock(Date last) : clock(last, 12 * 3600) { plat::setClock(&clock); }
  ~MonthClock() { plat::setClock(nullptr); }
  plat::FakeClock clock;
};

// From here the run replaces the register of this name. A run that fails on the way leaves
// none of its files: no half-written register where the receive would pick it up, and no
// companion or manifest of an earlier run beside a register that is gone.
struct Discard {
  std::vector<std::string> paths;
  bool keep = false;
  ~Discard() {
    if (keep) return;
    for (const std::string& p : paths) {
      std::error_code ec;
      if (!p.empty()) fsys::remove(p, ec);
    }
  }
};

// Creates the register anew with the month's fields and opens it.
void openRegister(GenerateRun& run) {
  fsys::remove(run.res.file);
  dbf::create(run.res.file, run.fields, run.name);
  run.table.openOrThrow(run.res.file, dbf::OpenMode::Exclusive, run.name);
}

// Whether a polyclinic visit of the service goes to a patient attached to the MO itself.
bool attachedCare(GenerateRun& run, const Service& s) {
  return run.plan.fundHolder && (s.place == 1 || s.place == 2) && run.rng.chance(30);
}

// Records go to the file as they are drawn; the faults are written over them afterwards.
void push(GenerateRun& run, Rec& r, const std::string& g, bool single, bool tariffed) {
  dbf::Table& table = run.table;
  if (!run.examination) putVisitPurpose(table, run.kind, run.m.year * 100 + run.m.month, r.bytes());
  table.append(r.bytes());
  auto field = [&](const char* n) -> const dbf::Field& { return table.field(table.fieldIndex(n)); };
  const bool visit = table.fieldIndex("PLACE") >= 0 &&
                     int(dbf::getNumber(field("PLACE"), r.bytes())) == 1 &&
                     (table.fieldIndex("MEDUS_ID") < 0 ||
                      plat::isBlank(dbf::getText(field("MEDUS_ID"), r.bytes()))) &&
                     (table.fieldIndex("UET") < 0 || dbf::getNumber(field("UET"), r.bytes()) == 0);
  run.recs.push_back({g, single, tariffed, visit});
}

// Malignant care of polyclinics and paraclinics (ambulance calls and hospital beds carry none):
// the case block (reason 3, stage 1), a consilium found unnecessary and one services block of
// kind 5. From 2025 the services stand in the companion, before it in the record's own ONK_USL.
void onkoOf(GenerateRun& run, Rec& r, const std::string& g) {
  const Plan& plan = run.plan;
  Rng& rng = run.rng;
  if ((run.kind != 'N' && run.kind != 'C') || plan.malignant.empty() || !rng.chance(5)) return;
  r.text("COD_MKB", rng.pick(plan.malignant));
  r.text("ONK_SL", kCaseBlock);
  r.text("CONS", kConsilium);
  if (run.m.year * 100 + run.m.month >= 202501)
    run.onko.push_back({g, kServices});
  else
    r.text("ONK_USL", kServices);
}

// Sorts the care into single visits and final records of appeals, and counts the families that
// are cases of their own.
void prepareDrawing(GenerateRun& run) {
  for (const Service& s : run.plan.services) (s.obrVis == 1 ? run.finals : run.singles).push_back(s);
  for (const auto& [fname, count] : run.o.errors)
    if (fname == "dispmiss" || fname == "dispdup" || fname == "staydup") {
      // A check-up case is drawn from the installation's check-up, which only a polyclinic
      // register of an installation that has one gives.
      if (fname == "staydup" ? run.kind != 'S' : run.kind != 'N' || !run.plan.checkup)
        fail(std::string("the family ") + fname +
             (fname == "staydup" ? " needs an S register" : " needs an N register and a check-up in the installation"));
      run.caseFaults[fname] += count;
    }
}

// A check-up case: the final record of the check-up's speciality with its tariff, then the
// concluding examination and (unless left out) the investigation, linked by GUID2 to the final
// record's GUID1. They share the case history, the admission and discharge dates and the
// preventive diagnosis; the final record begins on the first component's day and ends on the
// examination's, with the examination's doctor. Answers the final record's number.
long checkupCase(GenerateRun& run, const Person& x, bool withTest) {
  const Plan& plan = run.plan;
  const Month& m = run.m;
  Rng& rng = run.rng;
  Writer& w = run.w;
  const Plan::CheckUp& c = *plan.checkup;
  const std::string prev = std::string("П"_cp);
  // The blood test is done before the concluding examination, which closes the case: the
  // receive takes a check-up's last component as its concluding visit.
  const Date examDay = w.day(2);
  const Date testDay = w.day(1, examDay.day() - 1);
  const Date first = withTest ? testDay : examDay;
  const std::string gFinal = hex32(rng);
  const std::string history = std::to_string(m.month) + "-" + digits(rng, 6);
  const std::string doctor = "1" + digits(rng, 8);
  const std::string iddoct = "s" + doctor + snilsCheckDigits(doctor);
  // the examining therapist (federal speciality 76) as the worker block of the examination
  const std::string worker = "<MR_USL_N><MR_N>1</MR_N><PRVS>76</PRVS><CODE_MD>" + doctor +
                             snilsCheckDigits(doctor) + "</CODE_MD></MR_USL_N>";
  // The components carry no result or outcome of their own; the final record states the
  // health group (result 21 of a check-up) and the outcome "examination" (6).
  // A check-up's records are paid as a case (IDSP 30: no per-head flag on check-ups); the final
  // record is a therapist's (kind of care 12), the investigation a component without a doctor's
  // kind (0).
  auto shared = [&](Rec& r) {
    r.number("IDSP", 30);
    r.text("NHISTORY", history);
    r.date("DATE_POST", first);
    r.date("DATE_VIPIS", examDay);
    if (!plan.examination.empty()) r.text("COD_MKB", plan.examination);
    r.number("C_ZAB", 0);
    r.number("RSLT", 0);
    r.number("ISHOD", 0);
  };
  run.examination = true;
  Rec f = w.start(x, Service{1, prev, c.final, 0, c.tariff, std::nullopt}, first, examDay, gFinal, gFinal);
  shared(f);
  // the final record and the examination state that the person needs no dispensary
  // observation (3); the investigation, a component of kind 2, states nothing
  f.number("PR_D_N", 3);
  f.text("IDDOCT", iddoct);
  f.text("MR_USL_N", worker);
  f.number("RSLT", 21);
  f.number("ISHOD", 6);
  f.number("VIDPOM", 12);
  w.tariff(f, c.tariff);
  push(run, f, gFinal, false, true);
  const long finalNo = long(run.recs.size());
  const std::string gExam = hex32(rng);
  Rec e = w.start(x, Service{1, prev, c.exam, 0, 0, std::nullopt}, examDay, examDay, gExam, gFinal);
  shared(e);
  e.text("IDDOCT", iddoct);
  e.text("MR_USL_N", worker);
  e.number("PR_D_N", 3);
  push(run, e, gExam, false, false);
  if (withTest) {
    const std::string gTest = hex32(rng);
    Rec b = w.start(x, Service{1, prev, c.test, 0, 0, std::nullopt}, testDay, testDay, gTest, gFinal);
    shared(b);
    b.number("VIDPOM", 0);
    push(run, b, gTest, false, false);
  }
  run.examination = false;
  return finalNo;
}

// The group a bed or a day stay states: its profile group and group, the model of the stay's
// end date, the group's weight and coefficient, and the wage-share flag from model 12.
void putGroup(Rec& r, const Group& gr, Date end) {
  r.number("KPG", gr.kpg);
  r.number("KSG", gr.ksg);
  r.number("MODEL_ID", ksgModelOf(end));
  r.number("KZ", gr.kz);
  r.number("KOEF_UP", gr.koefUp);
  if (ksgModelOf(end) >= 12) r.number("K_ZP", 1);
}

// The family staydup: a one-bed stay written twice under two case histories.
void stayDupCase(GenerateRun& run, const std::string& fname) {
  const Plan& plan = run.plan;
  const Month& m = run.m;
  Rng& rng = run.rng;
  Writer& w = run.w;
  const Service& s = rng.pick(run.singles);
  Person x = drawPerson(rng, plan, m, false);
  const int day = int(rng.between(1, 10));
  const Date beg = Date::fromYmd(m.year, m.month, day), end = Date::fromYmd(m.year, m.month, day + 4);
  const std::string mkb = rng.pick(plan.diagnoses);
  for (int i = 0; i < 2; ++i) {
    const std::string g = hex32(rng);
    Rec r = w.start(x, s, beg, end, g, g);
    r.text("NHISTORY", std::to_string(m.month) + "-" + digits(rng, 6));
    r.text("COD_MKB", mkb);
    if (!plan.referrer.empty()) r.date("NPR_DATE", beg);
    r.number("P_PER", 1);
    if (s.group) {
      // stated as the stays of the main loop state their beds
      const Group gr = groupForDiagnosis(run.t, mkb, m, *s.group);
      putGroup(r, gr, end);
      r.number("KOEF_U", run.coefficients.level);
      r.number("KOEFD", run.coefficients.diff);
      w.tariff(r, gr.baseRate);
    } else {
      w.tariff(r, s.tariff);
    }
    push(run, r, g, false, !s.group);
    run.res.faults.push_back({long(run.recs.size()), g, fname, "222"});
  }
}

// Writes one case of a family that is a case of its own, with its lines of the manifest.
void caseFault(GenerateRun& run, const std::string& fname) {
  const long left = run.o.records - long(run.recs.size());
  std::vector<Written>& recs = run.recs;
  if (fname == "dispmiss") {
    if (left < 2) fail("too few records for the family dispmiss");
    Person x = drawPerson(run.rng, run.plan, run.m, false);
    const long n = checkupCase(run, x, false);
    for (const char* code : {"444", "981"}) run.res.faults.push_back({n, recs[size_t(n - 1)].guid1, fname, code});
  } else if (fname == "dispdup") {
    if (left < 6) fail("too few records for the family dispdup");
    Person x = drawPerson(run.rng, run.plan, run.m, false);
    for (int i = 0; i < 2; ++i) {
      const long n = checkupCase(run, x, true);
      run.res.faults.push_back({n, recs[size_t(n - 1)].guid1, fname, "222"});
    }
  } else {
    if (left < 2) fail("too few records for the family staydup");
    stayDupCase(run, fname);
  }
}

// An appeal: its visits (OBR_VIS 2, no tariff) and the final record priced as the appeal, all
// linked by GUID2 to the final record's GUID1.
void drawAppeal(GenerateRun& run, long left) {
  const Plan& plan = run.plan;
  const Month& m = run.m;
  Rng& rng = run.rng;
  Writer& w = run.w;
  const Service& fin = rng.pick(run.finals);
  const bool att = attachedCare(run, fin);
  Person x = drawPerson(rng, plan, m, att);
  int visits = int(std::min<long>(rng.between(2, 4), left - 1));
  const std::string gFinal = hex32(rng);
  int d0 = int(rng.between(1, m.last.day() - visits));
  std::vector<Date> days;
  for (int i = 0; i < visits; ++i) days.push_back(Date::fromYmd(m.year, m.month, d0 + i));
  const std::string mkb = rng.pick(plan.diagnoses);
  // The visits share the final record's diagnosis and disease character, case history,
  // admission and discharge dates and doctor; each but the last names the next visit's date
  // as its planned next visit.
  const std::string history = std::to_string(m.month) + "-" + digits(rng, 6);
  const std::string doctor = "1" + digits(rng, 8);
  const int character = plan.characters.empty() ? 0 : rng.pick(plan.characters);
  auto appealFields = [&](Rec& r) {
    r.text("COD_MKB", mkb);
    if (!plan.characters.empty()) r.number("C_ZAB", character);
    r.text("NHISTORY", history);
    r.date("DATE_POST", days.front());
    r.date("DATE_VIPIS", days.back());
    r.text("IDDOCT", "s" + doctor + snilsCheckDigits(doctor));
  };
  for (int i = 0; i < visits; ++i) {
    Service v = fin;
    v.obrVis = 2;
    std::string g = hex32(rng);
    Rec r = w.start(x, v, days[size_t(i)], days[size_t(i)], g, gFinal);
    appealFields(r);
    if (i + 1 < visits) r.date("VISIT_NXT", days[size_t(i + 1)]);
    push(run, r, g, false, false);
  }
  Rec r = w.start(x, fin, days.front(), days.back(), gFinal, gFinal);
  appealFields(r);
  if (!att) w.tariff(r, fin.tariff);
  push(run, r, gFinal, false, !att);
}

// A stay of one to three beds linked by GUID2 to the discharge bed's GUID1. Its beds share the
// case history number, the admission and the discharge dates, by which the receive rebuilds the
// stay up to its discharge bed.
void drawStay(GenerateRun& run, long left) {
  const Plan& plan = run.plan;
  const Month& m = run.m;
  Rng& rng = run.rng;
  Writer& w = run.w;
  const BedCoefficients& coefficients = run.coefficients;
  const Service& s = rng.pick(run.singles);
  Person x = drawPerson(rng, plan, m, false);
  // A transfer goes to another speciality or another main diagnosis (a bed repeated with both
  // the same is refused): the beds take distinct diagnoses.
  int beds = int(std::min<long>({rng.between(1, 3), left, long(plan.diagnoses.size())}));
  int day = int(rng.between(1, 10));
  std::vector<std::pair<Date, Date>> periods;
  for (int i = 0; i < beds; ++i) {
    int len = int(rng.between(2, 6));
    Date beg = Date::fromYmd(m.year, m.month, day);
    Date end = Date::fromYmd(m.year, m.month, std::min(day + len, m.last.day()));
    day = end.day();
    periods.push_back({beg, end});
  }
  const std::string history = std::to_string(m.month) + "-" + digits(rng, 6);
  // Every bed of the stay links by GUID2 to the discharge bed, the stay's last.
  std::vector<std::string> guids;
  for (int i = 0; i < beds; ++i) guids.push_back(hex32(rng));
  const std::string gDischarge = guids.back();
  std::vector<std::string> mkbs = plan.diagnoses;
  for (size_t i = mkbs.size(); i > 1; --i) std::swap(mkbs[i - 1], mkbs[size_t(rng.below(long(i)))]);
  std::vector<Group> groups;
  size_t paid = 0;
  if (s.group) {
    for (int i = 0; i < beds; ++i) groups.push_back(groupForDiagnosis(run.t, mkbs[size_t(i)], m, *s.group));
    paid = paidBedOf(groups, coefficients, periods.back().second);
  }
  for (int i = 0; i < beds; ++i) {
    const auto [beg, end] = periods[size_t(i)];
    const std::string& mkb = mkbs[size_t(i)];
    const std::string& g = guids[size_t(i)];
    Rec r = w.start(x, s, beg, end, g, gDischarge);
    r.text("NHISTORY", history);
    r.date("DATE_POST", periods.front().first);
    r.date("DATE_VIPIS", periods.back().second);
    if (!plan.referrer.empty()) r.date("NPR_DATE", periods.front().first);
    r.text("COD_MKB", mkb);
    // A stay runs to the bed with a result: the beds it was transferred from carry none.
    if (i < beds - 1) {
      r.number("RSLT", 0);
      r.number("ISHOD", 0);
    }
    // BED_DAY counts dialysis procedures or fertilisation days only: an ordinary bed has none.
    // The first bed is admitted as planned, the later ones by transfer within the hospital,
    // which every bed of a stay of several beds states (the beds agree with the discharge
    // bed).
    r.number("P_PER", i == 0 ? 1 : 4);
    if (beds > 1) r.number("VB_P", 1);
    if (rng.chance(10)) r.number("BED_REAN", 1);
    if (s.group) {
      // A bed states the group the grouper gives its diagnosis, with the model of its
      // date, the group's weight and coefficients (the wage-share flag from model 12) and
      // the MO's level and differentiation coefficients.
      const Group& gr = groups[size_t(i)];
      putGroup(r, gr, end);
      // The beds of a stay of one speciality make one case: the bed it pays carries the
      // base rate, the others no tariff. Before April 2024 a bed without a tariff states
      // the coefficients 1; the level and differentiation coefficients are the paid bed's.
      const bool plain = size_t(i) != paid && m.year * 100 + m.month < 202404;
      r.number("KOEF_U", plain ? 1.0 : coefficients.level);
      r.number("KOEFD", plain ? 1.0 : coefficients.diff);
      if (size_t(i) == paid) w.tariff(r, gr.baseRate);
    } else {
      w.tariff(r, s.tariff);
    }
    onkoOf(run, r, g);
    push(run, r, g, beds == 1, !s.group);
  }
}

// A day stay at the polyclinic's day hospital: a case of its own (USL_OK 2) of two to nine days
// with a result, paid by its group on the base rate of the stay type.
void drawDayStay(GenerateRun& run) {
  const Plan& plan = run.plan;
  const Month& m = run.m;
  Rng& rng = run.rng;
  Writer& w = run.w;
  const Service& s = rng.pick(plan.dayStays);
  Person x = drawPerson(rng, plan, m, false);
  const int days = int(rng.between(2, 9));
  const Date beg = w.day(1, m.last.day() - days + 1), end = beg + (days - 1);
  std::string g = hex32(rng);
  Rec r = w.start(x, s, beg, end, g, g);
  r.number("USL_OK", 2);
  r.number("IDSP", 33);
  // discharged, recovered: the classifiers' 201 and 201, stored without the hundreds
  r.number("RSLT", 1);
  r.number("ISHOD", 1);
  r.text("COD_MKB", rng.pick(plan.dayDiagnoses));
  r.number("P_PER", 1);
  putGroup(r, *s.group, end);
  // no level or differentiation coefficient applies to the generated stays: both are 1
  r.number("KOEFD", 1);
  r.number("KOEF_U", 1);
  // a planned stay is referred on its first day
  r.text("NPR_MO", plan.referrer);
  if (!plan.referrer.empty()) r.date("NPR_DATE", beg);
  w.tariff(r, s.tariff);
  push(run, r, g, false, false);
}

// The fields of an ambulance call on day `d`: its brigade, times and stages, reason, kind and
// place called from.
void putCall(GenerateRun& run, Rec& r, Date d) {
  const Plan& plan = run.plan;
  Rng& rng = run.rng;
  // the call ends on its day (its last stage before midnight)
  int start = int(rng.between(0, 19 * 60));
  int t1 = start + int(rng.between(1, 5)), t2 = t1 + int(rng.between(5, 30)),
      t3 = t2 + int(rng.between(10, 40)), t4 = t3 + int(rng.between(10, 60));
  auto stamp = [&](int minutes) {
    Date dd = d + minutes / 1440;
    std::string s8 = dd.dtos();
    return s8.substr(0, 4) + "-" + s8.substr(4, 2) + "-" + s8.substr(6, 2) + "T" + fmtTime(minutes % 1440);
  };
  const int profile = rng.pick(plan.brigades);
  const std::string& param = plan.brigadeParams.at(profile);
  r.number("SP_SPEC", profile);
  // the brigade's composition holds a doctor (bit 1) exactly when its profile is a doctor's
  static const std::vector<int> doctors = {1, 5}, feldshers = {2, 4};
  r.number("SP_BRIG", rng.pick(param.find("{KVAL=Ф}"_cp) != std::string::npos ? feldshers : doctors));
  r.text("TIME_BEG", fmtTime(start));
  r.text("TIME_END", fmtTime(t4));
  r.text("SP_DT1", stamp(t1));
  r.text("SP_DT2", stamp(t2));
  r.text("SP_DT3", stamp(t3));
  // the fourth stage (the hand-over at hospital) only for the results that take the patient
  // there: the calls here end at home
  const int reason = rng.pick(plan.reasons);
  r.number("SP_REAS", reason);
  if (reason == 1) r.number("SP_TRAG", rng.pick(plan.accidents));
  r.number("SP_VID", rng.pick(plan.callKinds));
  r.number("SP_FROM", rng.pick(plan.callFrom));
}

// A record of its own: a single visit, an investigation, a one-day ambulance call.
void drawSingle(GenerateRun& run) {
  const Plan& plan = run.plan;
  Rng& rng = run.rng;
  Writer& w = run.w;
  const Service& s = rng.pick(run.singles);
  const bool att = attachedCare(run, s);
  Person x = drawPerson(rng, plan, run.m, att);
  Date d = w.day();
  std::string g = hex32(rng);
  Rec r = w.start(x, s, d, d, g, "");
  // Units of work are counted at the dental place 7 only (any UET elsewhere is refused, 1703):
  // a dental visit there states one dental service and carries its units, which its tariff is
  // paid by.
  if (s.place == 7) {
    const auto& [code, units] = rng.pick(plan.dental);
    r.text("MEDUS_ID", code);
    r.number("UET", units);
  }
  if (run.kind == 'F') putCall(run, r, d);
  // Ambulance calls of the home territory are paid per head, never by a tariff of the record.
  const bool priced = !att && run.kind != 'F';
  if (priced) w.tariff(r, s.tariff);
  onkoOf(run, r, g);
  push(run, r, g, true, priced);
}

// Draws the records up to the count asked for, each case of a family of its own after the
// first record.
void drawRecords(GenerateRun& run) {
  const Plan& plan = run.plan;
  const char kind = run.kind;
  Rng& rng = run.rng;
  std::vector<Written>& recs = run.recs;
  while (long(recs.size()) < run.o.records) {
    if (!recs.empty() && !run.caseFaults.empty()) {
      auto it = run.caseFaults.begin();
      caseFault(run, it->first);
      if (--it->second == 0) run.caseFaults.erase(it);
      continue;
    }
    const long left = run.o.records - long(recs.size());
    if (kind == 'N' && plan.checkup && left >= 3 && recs.size() > 0 && rng.chance(5)) {
      checkupCase(run, drawPerson(rng, plan, run.m, false), true);
      continue;
    }
    if (kind == 'N' && !run.finals.empty() && left >= 3 && rng.chance(15)) {
      drawAppeal(run, left);
      continue;
    }
    if (kind == 'S') {
      drawStay(run, left);
      continue;
    }
    if (kind == 'N' && !plan.dayStays.empty() && rng.chance(8)) {
      drawDayStay(run);
      continue;
    }
    drawSingle(run);
  }
}

// Another group of the same profile group valid through the month than the one a bed states (0
// when there is none).
const Row* otherGroup(const GenerateRun& run, int kpg, int ksg) {
  const Month& m = run.m;
  for (const Row& k : run.t.ksg)
    if (int(num(k, "USL_OK")) == 1 && int(num(k, "KPG_ID")) == kpg && int(num(k, "KSG_ID")) != ksg &&
        validOn(k, "DATE_BEG", "DATE_END", m.first) && validOn(k, "DATE_BEG", "DATE_END", m.last))
      return &k;
  return nullptr;
}

// The profile group and the group record `i` (from 0) states.
void bedGroup(GenerateRun& run, long i, int& kpg, int& ksg) {
  dbf::Table& table = run.table;
  std::string bytes;
  table.readRecord(uint32_t(i + 1), bytes);
  kpg = table.fieldIndex("KPG") >= 0 ? int(dbf::getNumber(table.field(table.fieldIndex("KPG")), bytes)) : 0;
  ksg = table.fieldIndex("KSG") >= 0 ? int(dbf::getNumber(table.field(table.fieldIndex("KSG")), bytes)) : 0;
}

// The records of the pool the family's fault can go to.
std::vector<long> fittingRecords(GenerateRun& run, const Family& f, bool dup) {
  const std::vector<long>& pool = run.pool;
  const std::vector<Written>& recs = run.recs;
  std::vector<long> fit;
  for (long i : pool) {
    if (f.code == 629 || f.code == 1168) {
      // a bed paid by its group; for another group, one whose profile group has another
      int kpg = 0, ksg = 0;
      bedGroup(run, i, kpg, ksg);
      if (ksg != 0 && (f.code == 1168 || otherGroup(run, kpg, ksg))) fit.push_back(i);
    } else if (f.code == 1183 || f.code == 1896) {
      if (run.kind == 'N' && recs[size_t(i)].visit) fit.push_back(i);
    } else if (((f.code != 128 && f.code != 1778) ||
                (recs[size_t(i)].tariffed && (f.code != 1778 || recs[size_t(i)].visit))) &&
               (!dup || std::any_of(pool.begin(), pool.end(), [i](long j) { return j < i; }))) {
      fit.push_back(i);
    }
  }
  return fit;
}

// The record takes the GUID1 of an earlier record of its own.
void placeDupGuid(GenerateRun& run, long i, std::string& bytes) {
  dbf::Table& table = run.table;
  std::vector<long>& pool = run.pool;
  std::vector<long> earlier;
  for (long j : pool)
    if (j < i) earlier.push_back(j);
  const long j = run.rng.pick(earlier);
  pool.erase(std::find(pool.begin(), pool.end(), j));
  const std::string guid1 = run.recs[size_t(j)].guid1;
  dbf::putText(table.field(table.fieldIndex("GUID1")), bytes, guid1);
  table.writeRecord(uint32_t(i + 1), bytes);
  run.dupPairs.push_back({guid1, j + 1, i + 1});
}

// Care whose tariff has no valid row, written over the record at a tariff of 100.
void putUntariffed(GenerateRun& run, std::string& bytes) {
  const Plan& plan = run.plan;
  dbf::Table& table = run.table;
  auto field = [&](const char* n) -> const dbf::Field& { return table.field(table.fieldIndex(n)); };
  const Service& u = *plan.untariffed;
  dbf::putNumber(field("PLACE"), bytes, u.place);
  if (table.fieldIndex("UET") >= 0) dbf::putNumber(field("UET"), bytes, u.place == 7 ? 1 : 0);
  dbf::putText(field("PURPOSE"), bytes, u.purpose);
  dbf::putNumber(field("COD_SPEC"), bytes, u.spec);
  dbf::putNumber(field("ATTACH"), bytes, plan.attachMo);
  dbf::putNumber(field("TARIF"), bytes, 100);
  // preventive care at a polyclinic home place is an examination: a Z diagnosis
  if (u.purpose == std::string("П"_cp) && !plan.examination.empty()) {
    dbf::putText(field("COD_MKB"), bytes, plan.examination);
    if (table.fieldIndex("C_ZAB") >= 0) dbf::putNumber(field("C_ZAB"), bytes, 0);
  }
  putVisitPurpose(table, run.kind, run.m.year * 100 + run.m.month, bytes);
}

// A family of a DELETED value: the value with the sanction of the control that removed the
// record, or else the DBF deletion flag. Answers the manifest's expectation.
std::string putRemoval(GenerateRun& run, const Family& f, std::string& bytes) {
  const Month& m = run.m;
  dbf::Table& table = run.table;
  auto field = [&](const char* n) -> const dbf::Field& { return table.field(table.fieldIndex(n)); };
  if (f.deleted) {
    dbf::putNumber(field("DELETED"), bytes, f.deleted);
    // the sanction of the control that removed it, of type 1, by the one act of each
    // insurer: "12-1" of the 15th of the next month
    const int sank = f.deleted == 5 ? 511 : m.year * 100 + m.month < 202204 ? 212 : 273;
    auto putIf = [&](const char* n, auto&& put) {
      if (table.fieldIndex(n) >= 0) put(field(n));
    };
    putIf("SANK", [&](const dbf::Field& x) { dbf::putNumber(x, bytes, sank); });
    putIf("S_TIP", [&](const dbf::Field& x) { dbf::putNumber(x, bytes, 1); });
    putIf("NUM_ACT", [&](const dbf::Field& x) { dbf::putText(x, bytes, "12-1"); });
    putIf("DATE_ACT", [&](const dbf::Field& x) {
      dbf::putValue(x, bytes, Value(Date::fromYmd(m.month == 12 ? m.year + 1 : m.year,
                                                   m.month % 12 + 1, 15)));
    });
    return "DELETED=" + std::to_string(f.deleted);
  }
  dbf::setDeleted(bytes, true);
  return "*";
}

// Writes the family's fault into the bytes of record `i` (from 0, GUID1 `guid1`); answers the
// manifest's expectation.
std::string putFault(GenerateRun& run, const Family& f, long i, std::string& bytes, const std::string& guid1) {
  const Plan& plan = run.plan;
  const Month& m = run.m;
  dbf::Table& table = run.table;
  auto field = [&](const char* n) -> const dbf::Field& { return table.field(table.fieldIndex(n)); };
  std::string expect = std::to_string(f.code);
  switch (f.code) {
    case 203:
      dbf::putNumber(field("COD_LPU"), bytes, plan.otherMo ? plan.otherMo : run.o.mo + 1);
      break;
    case 261:
      dbf::putText(field("COD_SMO"), bytes, "07");
      break;
    case 128:
      dbf::putNumber(field("TARIF"), bytes, dbf::getNumber(field("TARIF"), bytes) + 10);
      break;
    case 809:
      dbf::putNumber(field("BED_DAY"), bytes, 3);
      break;
    case 1719:
      dbf::putText(field("MR_USL_N"), bytes,
                   "<MR_USL_N><MR_N>1</MR_N><CODE_MD>11223344595</CODE_MD></MR_USL_N>");
      break;
    case 297:
      dbf::putNumber(field("RSLT"), bytes, 99);
      break;
    case 2180:
      dbf::putNumber(field("DEL_PREV"), bytes, 7);
      break;
    case 1569: {
      // A malignant visit with its consilium and without its case block or services.
      auto putIf = [&](const char* n, const std::string& v) {
        if (table.fieldIndex(n) >= 0) dbf::putText(field(n), bytes, v);
      };
      putIf("COD_MKB", plan.malignant.front());
      putIf("ONK_SL", "");
      putIf("CONS", kConsilium);
      putIf("ONK_USL", "");
      std::erase_if(run.onko, [&](const auto& x) { return x.first == guid1; });
      break;
    }
    case 2038:
      if (table.fieldIndex("NAT_ADD") < 0) fail("the month's template has no NAT_ADD for the family crime");
      dbf::putText(field("NAT_ADD"), bytes, "<CRIME>2</CRIME>");
      break;
    case 247:
      putUntariffed(run, bytes);
      break;
    case 1778: {
      const Service& u = *plan.unlicensed;
      dbf::putNumber(field("PLACE"), bytes, u.place);
      dbf::putText(field("PURPOSE"), bytes, u.purpose);
      dbf::putNumber(field("COD_SPEC"), bytes, u.spec);
      dbf::putNumber(field("TARIF"), bytes, u.tariff);
      putVisitPurpose(table, run.kind, m.year * 100 + m.month, bytes);
      break;
    }
    case 270: {
      const std::string n = plat::rtrim(dbf::getText(field("DOCNUM"), bytes));
      dbf::putText(field("DOCNUM"), bytes, n.substr(0, 5));
      break;
    }
    case 629: {
      // the other group with its own weight and coefficient, so only the group is wrong
      int kpg = 0, ksg = 0;
      bedGroup(run, i, kpg, ksg);
      const Row& k = *otherGroup(run, kpg, ksg);
      dbf::putNumber(field("KSG"), bytes, num(k, "KSG_ID"));
      dbf::putNumber(field("KZ"), bytes, num(k, "KZ"));
      dbf::putNumber(field("KOEF_UP"), bytes, num(k, "KOEF_UP"));
      break;
    }
    case 1168:
      dbf::putNumber(field("MODEL_ID"), bytes, ksgModelOf(m.last) - 1);
      break;
    case 1183:
      dbf::putText(field("P_CEL"), bytes, "2.6");
      break;
    case 1896:
      if (table.fieldIndex("NAZ") < 0) fail("the month's template has no NAZ for the family naz");
      dbf::putText(field("NAZ"), bytes, "N=1~R=3~IDDOKT=27~V=1");
      break;
    case 286: {
      // an unknown diagnosis is no malignancy: the record loses any oncology blocks it had
      dbf::putText(field("COD_MKB"), bytes, "Q99.9");
      for (const char* n : {"ONK_SL", "CONS", "ONK_USL"})
        if (table.fieldIndex(n) >= 0) dbf::putText(field(n), bytes, "");
      std::erase_if(run.onko, [&](const auto& x) { return x.first == guid1; });
      break;
    }
    case 1398:
      dbf::putText(field("VID_VME"), bytes, "A06.09");
      break;
    case 352:
      // a feldsher's brigade with a composition that cannot be (4 and 2 together)
      dbf::putNumber(field("SP_SPEC"), bytes, plan.feldsher);
      dbf::putNumber(field("SP_BRIG"), bytes, 6);
      break;
    default:
      expect = putRemoval(run, f, bytes);
  }
  return expect;
}

// The faults: records after the first that stand on their own, drawn without repeats.
void placeFaults(GenerateRun& run) {
  const char kind = run.kind;
  std::vector<long>& pool = run.pool;
  for (long i = 1; i < long(run.recs.size()); ++i)
    if (run.recs[size_t(i)].single) pool.push_back(i);
  for (const auto& [fname, count] : run.o.errors) {
    if (fname == "dispmiss" || fname == "dispdup" || fname == "staydup") continue;  // placed above
    const Family& f = *findFamily(fname);
    const bool dup = std::string(f.name) == "dupguid";
    if ((f.code == 629 || f.code == 1168) && kind != 'S')
      fail(std::string("the family ") + f.name + " needs an S register");
    if (f.code == 1569 && ((kind != 'N' && kind != 'C') || run.plan.malignant.empty()))
      fail(std::string("the family ") + f.name + " needs an N or C register and a diagnosis of C50 in MKB");
    for (long k = 0; k < count; ++k) {
      const std::vector<long> fit = fittingRecords(run, f, dup);
      if (fit.empty()) fail(std::string("too few records for the family ") + f.name);
      long i = run.rng.pick(fit);
      pool.erase(std::find(pool.begin(), pool.end(), i));
      std::string bytes;
      run.table.readRecord(uint32_t(i + 1), bytes);
      if (dup) {
        placeDupGuid(run, i, bytes);
        continue;
      }
      const std::string& guid1 = run.recs[size_t(i)].guid1;
      const std::string expect = putFault(run, f, i, bytes, guid1);
      run.table.writeRecord(uint32_t(i + 1), bytes);
      run.res.faults.push_back({i + 1, guid1, f.name, expect});
    }
  }
}

// Numbers the pairs of one GUID1, orders the manifest's lines and closes the register.
void closeRegister(GenerateRun& run) {
  Result& res = run.res;
  // The identifier pass numbers the pairs in GUID1 order.
  std::sort(run.dupPairs.begin(), run.dupPairs.end());
  for (size_t n = 0; n < run.dupPairs.size(); ++n) {
    const auto& [g, a, b] = run.dupPairs[n];
    for (long rn : {a, b}) res.faults.push_back({rn, g, "dupguid", "6:" + std::to_string(n + 1)});
  }
  std::sort(res.faults.begin(), res.faults.end(), [](const Fault& a, const Fault& b) { return a.recNo < b.recNo; });
  run.table.commit();
  run.table.close();
}

// Writes the companion with the oncology services of the malignant records (from 202501).
void writeCompanion(GenerateRun& run) {
  if (run.companion.empty()) return;
  Result& res = run.res;
  res.companion = run.companion;
  fsys::remove(res.companion);
  dbf::create(res.companion, readTemplate(run.t, "XNATIVE"), "X" + run.name);
  dbf::Table x;
  x.openOrThrow(res.companion, dbf::OpenMode::Exclusive, "X" + run.name);
  for (const auto& [g, usl] : run.onko) {
    Rec r(x);
    r.text("GUID1", g);
    r.text("ONK_USL", usl);
    x.append(r.bytes());
  }
  x.commit();
  x.close();
}

// Writes the manifest of the faults.
void writeManifest(const Result& res) {
  // Written anew, as the tables are: a link standing under the name is replaced, not written
  // through.
  fsys::remove(res.manifest);
  std::ofstream man(res.manifest, std::ios::binary | std::ios::trunc);
  man << "N_REC,GUID1,FAMILY,EXPECT\n";
  for (const Fault& f : res.faults) man << f.recNo << "," << f.guid1 << "," << f.family << "," << f.expect << "\n";
  man.close();
  if (!man) fail("cannot write " + res.manifest);
}

}  // namespace

Result generate(const Options& o) {
  const char kind = checkOptions(o);
  Month m{o.year, o.month, Date::fromYmd(o.year, o.month, 1),
          Date::fromYmd(o.year, o.month, plat::daysInMonth(o.year, o.month))};
  GenerateRun run(o, kind, m);
  if (run.fields.empty()) fail("the month's template has no fields");
  checkFamilies(run);
  placeFiles(run);
  MonthClock monthClock(m.last);
  Discard discard{{run.res.file, run.companion, run.res.manifest}};
  openRegister(run);
  prepareDrawing(run);
  drawRecords(run);
  placeFaults(run);
  closeRegister(run);
  writeCompanion(run);
  writeManifest(run.res);
  discard.keep = true;
  return run.res;
}

namespace {

const char* kUsage =
    "usage: mkreg INSTALLATION KIND MO YYMM --records N --seed S [--errors FAMILY=COUNT,...] [--out DIR]\n"
    "  KIND  N polyclinic, S hospital, C paraclinic, F ambulance\n"
    "  writes KIND+MO(3)+YYMM.DBF, from 2501 its companion X+name, and the manifest of the faults\n"
    "  (name.csv) into DIR (the installation's IMPORT by default)\n"
    "families:\n";

bool toLong(const std::string& s, long& v) {
  if (s.empty() || s.size() > 18 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  v = std::stol(s);
  return true;
}

}  // namespace

int mkregMain(const std::vector<std::string>& args) {
  auto usage = [] {
    std::string u = kUsage;
    for (const Family& f : families()) u += std::string("  ") + f.name + "  " + f.what + "\n";
    fputs(u.c_str(), stderr);
    return 2;
  };
  std::vector<std::string> pos;
  Options o;
  bool haveRecords = false, haveSeed = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) == 0) {
      if (i + 1 >= args.size()) return usage();
      const std::string& v = args[++i];
      long n = 0;
      if (a == "--records" && toLong(v, n)) {
        o.records = n;
        haveRecords = true;
      } else if (a == "--seed" && toLong(v, n)) {
        o.seed = uint64_t(n);
        haveSeed = true;
      } else if (a == "--out") {
        o.outDir = v;
      } else if (a == "--errors") {
        size_t p = 0;
        while (p <= v.size()) {
          size_t e = v.find(',', p);
          std::string item = v.substr(p, e == std::string::npos ? std::string::npos : e - p);
          size_t eq = item.find('=');
          long c = 0;
          if (eq == std::string::npos || !toLong(item.substr(eq + 1), c)) return usage();
          o.errors.push_back({item.substr(0, eq), c});
          if (e == std::string::npos) break;
          p = e + 1;
        }
      } else {
        return usage();
      }
    } else {
      pos.push_back(a);
    }
  }
  long mo = 0, yymm = 0;
  if (pos.size() != 4 || pos[1].size() != 1 || !toLong(pos[2], mo) || mo < 1 || mo > 999 || pos[3].size() != 4 ||
      !toLong(pos[3], yymm) || !haveRecords || !haveSeed)
    return usage();
  o.installation = pos[0];
  o.kind = pos[1][0];
  o.mo = int(mo);
  o.year = 2000 + int(yymm / 100);
  o.month = int(yymm % 100);
  try {
    Result r = generate(o);
    printf("%s\n", r.file.c_str());
    if (!r.companion.empty()) printf("%s\n", r.companion.c_str());
    printf("%s (%zu faults)\n", r.manifest.c_str(), r.faults.size());
    return 0;
  } catch (const std::exception& e) {
    fprintf(stderr, "mkreg: %s\n", e.what());
    return 1;
  }
}

}  // namespace mkreg
