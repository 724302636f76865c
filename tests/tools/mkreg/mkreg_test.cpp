// tests/tools/mkreg/mkreg_test.cpp: the sample register generator on the demo installation: the same
// seed gives the same bytes, each file has its month's template, python3-dbfread reads it, every
// code written exists in the installation's tables at the case date and a clean record carries
// what the receive's rules accept, the manifest holds the faults asked for, and the tool's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <map>
#include <set>

#include "platform/dbf/header.hpp"
#include "platform/text/literal.hpp"
#include "tests/tools/mkreg/fixture.hpp"

using namespace mkregtest;
using namespace plat::text::literals;
using plat::Date;

namespace {

struct KindCase {
  char kind;
  int mo;
};
// The demo's register of each kind: polyclinic and paraclinic of MO 1, hospital of MO 2,
// ambulance of MO 3.
const KindCase kKinds[] = {{'N', 1}, {'C', 1}, {'S', 2}, {'F', 3}};

std::vector<std::pair<std::string, long>> someFaults(char kind) {
  std::vector<std::pair<std::string, long>> f = {{"foreign", 2}, {"insurer", 2}, {"overvolume", 1},
                                                 {"removed", 1}, {"dbfdeleted", 1}};
  if (kind == 'N' || kind == 'C') f.push_back({"tariff", 1});  // the care priced by its own tariff
  if (kind == 'N') f.push_back({"notariff", 1});
  return f;
}

// One demo installation for the generator's tests (they only read its tables).
Installation& inst() {
  static Installation i("mkreg");
  return i;
}

TEST(Mkreg, SameSeedSameBytesOtherSeedOtherBytes) {
  ASSERT_TRUE(inst().made());
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(std::string(1, k.kind));
    auto a = inst().generate(k.kind, k.mo, 2504, 120, 5, someFaults(k.kind), inst().path("a"));
    auto b = inst().generate(k.kind, k.mo, 2504, 120, 5, someFaults(k.kind), inst().path("b"));
    auto c = inst().generate(k.kind, k.mo, 2504, 120, 6, someFaults(k.kind), inst().path("c"));
    EXPECT_EQ(fsys::path(a.file).filename(), mkreg::fileName(k.kind, k.mo, 2025, 4));
    EXPECT_EQ(fsys::path(a.companion).filename(), "X" + mkreg::fileName(k.kind, k.mo, 2025, 4));
    EXPECT_EQ(readAll(a.file), readAll(b.file));
    EXPECT_EQ(readAll(a.companion), readAll(b.companion));
    EXPECT_EQ(readAll(a.manifest), readAll(b.manifest));
    EXPECT_NE(readAll(a.file), readAll(c.file));
    // The header's date is the month's last day, whatever the clock says.
    auto h = plat::dbf::readHeader(a.file);
    EXPECT_EQ(h.lastUpdate, Date::fromYmd(2025, 4, 30));
    EXPECT_EQ(h.recCount, 120u);
  }
}

// The template's fields as the installation's dictionary copy holds them.
plat::dbf::Structure dictionaryTemplate(const std::string& name) {
  auto list = rows(caseless(inst().home() / "PRJ", "list.dbf"));
  int npp = -1;
  for (const Row& r : list)
    if (plat::text::upper(txt(r, "ALIAS")) == name) npp = int(num(r, "NPP"));
  plat::dbf::Structure s;
  for (const Row& r : rows(caseless(inst().home() / "PRJ", "Struct.dbf")))
    if (int(num(r, "NPPLIST")) == npp)
      s.push_back({plat::text::upper(txt(r, "NAME")), txt(r, "TYPE")[0], int(num(r, "LENGTH")),
                   int(num(r, "DEC"))});
  return s;
}

TEST(Mkreg, FieldsAreTheMonthsTemplateRowForRow) {
  ASSERT_TRUE(inst().made());
  const std::pair<int, const char*> months[] = {{2401, "NATIV14"}, {2504, "NATIV15"}};
  for (const auto& [yymm, tmpl] : months) {
    SCOPED_TRACE(tmpl);
    auto r = inst().generate('N', 1, yymm, 20, 1, {}, inst().path(tmpl));
    const auto want = dictionaryTemplate(tmpl);
    const auto got = plat::dbf::readStructure(r.file);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(plat::alltrim(got[i].name), want[i].name) << i;
      EXPECT_EQ(got[i].type, want[i].type) << want[i].name;
      EXPECT_EQ(got[i].width, want[i].width) << want[i].name;
      EXPECT_EQ(got[i].dec, want[i].dec) << want[i].name;
    }
    // The companion comes from 2025 on, with the fields of XNATIVE.
    if (yymm < 2501) {
      EXPECT_TRUE(r.companion.empty());
    } else {
      const auto x = dictionaryTemplate("XNATIVE");
      const auto gotX = plat::dbf::readStructure(r.companion);
      ASSERT_EQ(gotX.size(), x.size());
      for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(plat::alltrim(gotX[i].name), x[i].name);
    }
  }
}

TEST(Mkreg, Python3DbfreadReadsEveryFile) {
  ASSERT_TRUE(inst().made());
  setenv("PYTHONIOENCODING", "utf-8", 1);
  plat::proc::RunOptions probe;
  if (plat::proc::run({"/usr/bin/python3", "-c", "import dbfread"}, probe) != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  for (const KindCase& k : kKinds) {
    auto r = inst().generate(k.kind, k.mo, 2504, 60, 3, someFaults(k.kind), inst().path("py"));
    for (const std::string& f : {r.file, r.companion}) {
      std::string out;
      plat::proc::RunOptions o;
      o.output = &out;
      ASSERT_EQ(plat::proc::run({"/usr/bin/python3", "-c",
                                 "import sys, dbfread\n"
                                 "t = dbfread.DBF(sys.argv[1], encoding='cp866', load=True)\n"
                                 "print(len(t.records) + len(t.deleted), len(t.deleted))\n",
                                 f},
                                o),
                0)
          << f;
      const long expected = f == r.file ? 60 : long(rows(f).size());
      EXPECT_EQ(out, std::to_string(expected) + " " + (f == r.file ? "1" : "0") + "\n") << f;
    }
  }
}

// The SNILS check number over the first nine digits (weights 9 to 1, modulo 101, 100 as 00).
bool snilsValid(const std::string& s) {
  if (s.size() != 11 || !std::all_of(s.begin(), s.end(), ::isdigit)) return false;
  int sum = 0;
  for (int i = 0; i < 9; ++i) sum += (s[size_t(i)] - '0') * (9 - i);
  int c = sum < 100 ? sum : sum % 101 == 100 ? 0 : sum % 101;
  return std::stoi(s.substr(9)) == c;
}

// The birth date and sex the unified policy number codes (month, reversed year, day + 50 for a man,
// each in nines' complements).
bool policyMatchesHolder(const std::string& n, Date birth, int sex) {
  if (n.size() != 16 || !std::all_of(n.begin(), n.end(), ::isdigit)) return false;
  auto back = [](std::string s) {
    for (char& c : s) c = char('9' - (c - '0'));
    return std::stoi(s);
  };
  std::string ry = n.substr(4, 4);
  for (char& c : ry) c = char('9' - (c - '0'));
  const int year = std::stoi(std::string(ry.rbegin(), ry.rend()));
  const int month = back(n.substr(2, 2)) - (year <= 1950 ? 20 : year <= 2000 ? 40 : 0);
  const int day = back(n.substr(8, 2)) - (sex == 1 ? 50 : 0);
  return birth == Date::fromYmd(year, month, day);
}

// A document series or number after its type's template.
bool fitsTemplate(const std::string& v, const std::string& tmpl) {
  const std::string capitals(std::string_view("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"_cp));
  if (v.size() != tmpl.size()) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    const char t = tmpl[i], c = v[i];
    const bool ok = t == '9' ? std::isdigit((unsigned char)c) != 0
                    : t == "Б"_cp[0] ? capitals.find(c) != std::string::npos
                    : t == 'R' ? std::string("IVXLC").find(c) != std::string::npos
                               : c == t;
    if (!ok) return false;
  }
  return true;
}

// The clean records of every kind walked through the rules the receive applies, over the
// installation's own tables: the MO, its licence and financing, the insurer's contract, place,
// purpose and speciality (with its sex and age rules), the diagnosis, the reference tariff at the
// case date (none for care of attached patients and for the visits of an appeal), the identity
// and policy numbers, the links and the dates inside the month.
// 1 for the final record's speciality of a check-up ("{DISP_TYP=" without "{DETAIL="), 2 for a
// component's ("{DISP_TYP=" and "{DETAIL="), 0 otherwise.
int checkupSpec(const std::vector<Row>& special, int spec) {
  for (const Row& x : special)
    if (int(num(x, "NPP")) == spec) {
      const std::string p = txt(x, "PARAM_EX");
      if (p.find("{DISP_TYP=") == std::string::npos) return 0;
      return p.find("{DETAIL=") == std::string::npos ? 1 : 2;
    }
  return 0;
}

TEST(Mkreg, CleanRecordsPassTheRulesOverTheInstallationsTables) {
  ASSERT_TRUE(inst().made());
  const auto place = inst().rowsOf("DAT", "PLACE"), purp = inst().rowsOf("DAT", "PURP"),
             special = inst().rowsOf("DAT", "SPECIAL"), tar = inst().rowsOf("DAT", "TAR"),
             smo = inst().rowsOf("DAT", "SMO"), fns = inst().rowsOf("DAT", "FNS"),
             lpu = inst().rowsOf("DAT", "LPU"), licenz = inst().rowsOf("DAT", "LICENZ"),
             mkb = inst().rowsOf("ECO", "MKB"), v009 = inst().rowsOf("ECO", "V009"),
             v012 = inst().rowsOf("ECO", "V012"), doctype = inst().rowsOf("DAT", "DOCTYPE");
  const Date first = Date::fromYmd(2025, 4, 1), last = Date::fromYmd(2025, 4, 30);
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(std::string(1, k.kind));
    auto res = inst().generate(k.kind, k.mo, 2504, 400, 17, {}, inst().path("clean"));
    const auto recs = rows(res.file, true);
    ASSERT_EQ(recs.size(), 400u);
    const Row* mo = nullptr;
    for (const Row& r : lpu)
      if (int(num(r, "NPP")) == k.mo) mo = &r;
    ASSERT_NE(mo, nullptr);
    const bool fundHolder = int(num(*mo, "NOR_PAY")) == 2;
    std::set<std::string> guids, finals;
    std::map<std::string, int> linked;
    std::set<int> placesSeen;
    struct Stay {
      std::set<std::string> post, vipis, begs, ends;
      std::vector<std::string> discharges;
      std::vector<const Row*> ksgBeds;
    };
    std::map<std::string, Stay> stays;
    for (const Row& r : recs) {
      const long n = long(num(r, "#RECNO"));
      SCOPED_TRACE(n);
      const Date beg = dat(r, "DATE_BEG"), end = dat(r, "DATE_END");
      ASSERT_FALSE(r.at("#DELETED").logical());
      EXPECT_EQ(int(num(r, "COD_LPU")), k.mo);
      EXPECT_EQ(num(r, "DELETED"), 0);
      EXPECT_EQ(num(r, "PR_NOV"), 0);
      EXPECT_TRUE(first <= beg && beg <= end && end <= last);
      // A hospital stay's beds share the admission and discharge dates (the receive compares them
      // along the stay), the discharge bed's own end being the discharge: the stay, keyed by GUID2,
      // is checked after the walk. Other care is admitted and discharged on its own dates.
      if (k.kind == 'S') {
        auto& st = stays[txt(r, "GUID2")];
        st.post.insert(dat(r, "DATE_POST").dtos());
        st.vipis.insert(dat(r, "DATE_VIPIS").dtos());
        st.begs.insert(beg.dtos());
        st.ends.insert(end.dtos());
        if (num(r, "RSLT") != 0) st.discharges.push_back(end.dtos());
      } else if (num(r, "OBR_VIS") == 2 || checkupSpec(special, int(num(r, "COD_SPEC")))) {
        // A visit of an appeal, or a record of a check-up, stands within the case's admission and
        // discharge.
        EXPECT_TRUE(dat(r, "DATE_POST") <= beg && end <= dat(r, "DATE_VIPIS"));
      } else {
        EXPECT_EQ(dat(r, "DATE_POST"), beg);
        EXPECT_EQ(dat(r, "DATE_VIPIS"), end);
      }
      // Place and purpose valid in the month, a speciality of the place's kind.
      const int pl = int(num(r, "PLACE")), spec = int(num(r, "COD_SPEC"));
      const std::string purpose = txt(r, "PURPOSE");
      placesSeen.insert(pl);
      // units of work at the dental place 7 only, one to three a visit
      if (pl == 7) {
        EXPECT_GE(num(r, "UET"), 1.0);
        EXPECT_LE(num(r, "UET"), 3.0);
      } else {
        EXPECT_EQ(num(r, "UET"), 0.0);
      }
      const Row* p = nullptr;
      for (const Row& x : place)
        if (int(num(x, "PLACE")) == pl && validOn(x, "DATEBEG", "DATEEND", end)) p = &x;
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(std::any_of(purp.begin(), purp.end(), [&](const Row& x) {
        return int(num(x, "PLACE")) == pl && txt(x, "PURPOSE") == purpose && validOn(x, "DATEBEG", "DATEEND", end);
      }));
      const Row* sp = nullptr;
      for (const Row& x : special)
        if (int(num(x, "NPP")) == spec) sp = &x;
      ASSERT_NE(sp, nullptr);
      EXPECT_EQ(num(*sp, "FUNICUM"), num(*p, "FUNICUM"));
      if (!txt(*sp, "PURPOSE").empty()) { EXPECT_EQ(txt(*sp, "PURPOSE"), purpose); }
      // Sex rule and the children's specialities (TYPED 1) of adults. The speciality's SEX is 2
      // for any sex, else the patient's own SEX (0 women, 1 men), as the speciality check reads it
      // (error 41); the rule once read as "1 men, 2 women" with 0 for any sex.
      const int sex = int(num(r, "SEX"));
      if (int(num(*sp, "SEX")) != 2) { EXPECT_EQ(sex, int(num(*sp, "SEX"))); }
      const int age = end.year() - dat(r, "DATE").year();
      if (int(num(*sp, "TYPED")) == 1) { EXPECT_LT(age, 18); }
      if (int(num(*sp, "TYPED")) == 0) { EXPECT_GE(age, 18); }
      // Licensed at the case date when the MO has licence rows.
      bool hasLicence = false, licensed = false;
      for (const Row& l : licenz)
        if (int(num(l, "NPPLPU")) == k.mo) {
          hasLicence = true;
          licensed |= int(num(l, "NPPDOCTOR")) == spec && validOn(l, "DTBEGIN", "DTEND", end);
        }
      if (hasLicence) { EXPECT_TRUE(licensed) << spec; }
      // An insurer with a contract in the month.
      const int smoCode = std::stoi(txt(r, "COD_SMO"));
      EXPECT_TRUE(std::any_of(smo.begin(), smo.end(), [&](const Row& x) {
        return int(num(x, "NPP")) == smoCode && txt(x, "NAME") == txt(r, "SMO_NAM");
      }));
      EXPECT_TRUE(std::any_of(fns.begin(), fns.end(), [&](const Row& f) {
        int lp = int(num(f, "NPPLPU"));
        int from = int(num(f, "YEARBEG")) * 100 + int(num(f, "MONTHBEG"));
        int to = int(num(f, "YEAREND")) * 100 + int(num(f, "MONTHEND"));
        return (lp == 0 || lp == k.mo) && int(num(f, "SMO")) == smoCode && from <= 202504 &&
               (to == 0 || to >= 202504);
      }));
      EXPECT_TRUE(std::any_of(mkb.begin(), mkb.end(), [&](const Row& x) {
        return txt(x, "KMKB") == txt(r, "COD_MKB") && validOn(x, "DB", "DE", end);
      })) << txt(r, "COD_MKB");
      // Result and outcome, stored without the hundreds of the care condition, in its classifiers; none on the visits of an
      // appeal, whose final record carries them, nor on the beds a patient was transferred from
      // (the stay runs to its one discharge bed, checked with the stay below).
      const bool transferBed = k.kind == 'S' && num(r, "RSLT") == 0 && num(r, "ISHOD") == 0;
      // the components of a check-up carry none either: its final record does
      const bool component = checkupSpec(special, spec) == 2;
      if (num(r, "OBR_VIS") == 2 || transferBed || component) {
        EXPECT_EQ(num(r, "RSLT"), 0);
        EXPECT_EQ(num(r, "ISHOD"), 0);
      } else {
        const int usl = int(num(r, "USL_OK"));
        EXPECT_TRUE(std::any_of(v009.begin(), v009.end(), [&](const Row& x) {
          return num(x, "DL_USLOV") == usl && num(x, "IDRMP") == usl * 100 + num(r, "RSLT") && validOn(x, "DATEBEG", "DATEEND", end);
        })) << usl << " " << num(r, "RSLT");
        EXPECT_TRUE(std::any_of(v012.begin(), v012.end(), [&](const Row& x) {
          return num(x, "DL_USLOV") == usl && num(x, "IDIZ") == usl * 100 + num(r, "ISHOD") && validOn(x, "DATEBEG", "DATEEND", end);
        })) << usl << " " << num(r, "ISHOD");
      }
      // Identity and policy.
      EXPECT_TRUE(snilsValid(txt(r, "SNILS"))) << txt(r, "SNILS");
      EXPECT_TRUE(policyMatchesHolder(txt(r, "NUMBER"), dat(r, "DATE"), sex)) << txt(r, "NUMBER");
      EXPECT_EQ(num(r, "VPOLIC"), 3);
      // The identity document: a type of DOCTYPE valid at the case date, its series and number
      // after the type's templates (9 a digit, Б a capital letter, R a Roman numeral, others as they
      // stand); the MO of attachment one of LPU.
      EXPECT_TRUE(std::any_of(doctype.begin(), doctype.end(), [&](const Row& d) {
        return std::to_string(int(num(d, "CODE"))) == txt(r, "DOCTYPE") && validOn(d, "DATE_BEG", "DATE_END", end) &&
               fitsTemplate(txt(r, "DOCSER"), txt(d, "SDOCTMPL")) && fitsTemplate(txt(r, "DOCNUM"), txt(d, "NDOCTMPL"));
      })) << txt(r, "DOCTYPE") << " " << txt(r, "DOCSER") << " " << txt(r, "DOCNUM");
      EXPECT_LT(dat(r, "DOCDATE"), beg);
      EXPECT_TRUE(std::any_of(lpu.begin(), lpu.end(), [&](const Row& x) { return num(x, "NPP") == num(r, "ATTACH"); }))
          << num(r, "ATTACH");
      EXPECT_EQ(txt(r, "NOVOR"), "0");
      EXPECT_EQ(txt(r, "SOC"), "000");
      // GUID1 unique, 32 upper-case hex digits.
      const std::string g = txt(r, "GUID1");
      EXPECT_EQ(g.size(), 32u);
      EXPECT_TRUE(std::all_of(g.begin(), g.end(), [](char c) { return std::isdigit((unsigned char)c) || (c >= 'A' && c <= 'F'); }));
      EXPECT_TRUE(guids.insert(g).second);
      // Links: a record of its own names none; the records of a case name the case's final
      // record (the discharge bed of a stay, the final record of an appeal); no record names a bed.
      EXPECT_EQ(txt(r, "GUID3"), "");
      // (a stay, at the hospital or the polyclinic's day hospital, is a case of its own)
      // (and so is a preventive check-up, "П" at place 1, its records naming the final one)
      const bool stay = num(r, "USL_OK") == 1 || num(r, "USL_OK") == 2;
      const bool checkUp = k.kind == 'N' && txt(r, "PURPOSE") == std::string("П"_cp);
      if (!stay && !checkUp && num(r, "OBR_VIS") == 0) { EXPECT_EQ(txt(r, "GUID2"), ""); }
      if (num(r, "OBR_VIS") == 1 || (stay && num(r, "RSLT") != 0)) { EXPECT_EQ(txt(r, "GUID2"), g); }
      if (!txt(r, "GUID2").empty()) linked[txt(r, "GUID2")]++;
      if (num(r, "OBR_VIS") == 1) finals.insert(g);
      // The tariff: none for the visits of an appeal, for care of patients attached to the
      // treating fund-holder at places 1 and 2 and for ambulance calls; else the reference row
      // valid at the case date.
      const int obr = int(num(r, "OBR_VIS"));
      const bool attached = fundHolder && (pl == 1 || pl == 2) && int(num(r, "ATTACH")) == k.mo;
      if (num(r, "KSG") != 0) {
        // A bed paid by its group. A 24-hour bed: the bed its case pays carries the base rate of
        // round-the-clock stays (KSG_BS), the other beds of the case no tariff (a tariff there is
        // refused); which bed is paid is checked with the stay below. Every 24-hour bed states the
        // MO's coefficients: MO 2's sub-level 3.1 of 24-hour stays (KOEF1 1.10 by KOEF2 1.20), no
        // differentiation. A day stay at the polyclinic's place 6 is a case of its own on the base
        // rate of stay type 3.
        if (k.kind == 'S') {
          stays[txt(r, "GUID2")].ksgBeds.push_back(&r);
          EXPECT_EQ(std::llround(num(r, "KOEF_U") * 100000), 132000);
          EXPECT_EQ(num(r, "KOEFD"), 1);
        } else {
          const auto rates = inst().rowsOf("DAT", "KSG_BS");
          EXPECT_TRUE(std::any_of(rates.begin(), rates.end(), [&](const Row& b) {
            return num(b, "STAC_ID") == 3 && num(b, "COD_SPEC") == 0 && num(b, "BS") == num(r, "TARIF") &&
                   validOn(b, "DATE_BEG", "DATE_END", end);
          })) << num(r, "TARIF");
        }
        // The stated group is the one the map gives the bed's diagnosis alone, with its row's
        // profile group, model, weight and the wage-share flag from model 12.
        const auto map = inst().rowsOf("DAT", "KSG_MAP");
        EXPECT_TRUE(std::any_of(map.begin(), map.end(), [&](const Row& g) {
          return num(g, "USL_OK") == num(r, "USL_OK") && txt(g, "COD_MKB") == txt(r, "COD_MKB") &&
                 txt(g, "MEDUS_ID").empty() && txt(g, "CRIT_EX").empty() &&
                 num(g, "KSG_ID") == num(r, "KSG") && validOn(g, "DATE_BEG", "DATE_END", end);
        })) << txt(r, "COD_MKB");
        const auto groups = inst().rowsOf("DAT", "KSG");
        EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [&](const Row& g) {
          return num(g, "USL_OK") == num(r, "USL_OK") && num(g, "KSG_ID") == num(r, "KSG") &&
                 num(g, "KPG_ID") == num(r, "KPG") && num(g, "MODEL") == num(r, "MODEL_ID") &&
                 std::llround(num(g, "KZ") * 1000) == std::llround(num(r, "KZ") * 1000) &&
                 validOn(g, "DATE_BEG", "DATE_END", end);
        }));
        EXPECT_EQ(num(r, "K_ZP"), num(r, "MODEL_ID") >= 12 ? 1 : 0);
      } else if (obr == 2 || component || (attached && !checkupSpec(special, spec)) || k.kind == 'F') {
        EXPECT_EQ(num(r, "TARIF"), 0);
      } else {
        EXPECT_NE(int(num(r, "ATTACH")), fundHolder && (pl == 1 || pl == 2) ? k.mo : -1);
        EXPECT_TRUE(std::any_of(tar.begin(), tar.end(), [&](const Row& t) {
          return int(num(t, "COD_SPEC")) == spec && int(num(t, "PLACE")) == pl &&
                 txt(t, "PURPOSE") == purpose && int(num(t, "OBR_VIS")) == obr &&
                 validOn(t, "DATE_TAR", "DATE_END", end) && num(t, "TARIF") == num(r, "TARIF");
        })) << spec << " " << pl << " " << purpose << " " << num(r, "TARIF");
      }
      if (k.kind == 'F') {
        const auto brigades = inst().rowsOf("DAT", "SP_SPEC");
        EXPECT_TRUE(std::any_of(brigades.begin(), brigades.end(), [&](const Row& b) {
          return num(b, "ID") == num(r, "SP_SPEC") && validOn(b, "DATE_BEG", "DATE_END", end) &&
                 txt(b, "PARAM_EX").find("{EVAC=1}") == std::string::npos;
        }));
        // The stages in order within the call, the fourth (the hand-over at hospital) only for a
        // result that takes the patient there; the call's end not before its third stage.
        std::string prev;
        for (const char* f : {"SP_DT1", "SP_DT2", "SP_DT3"}) {
          EXPECT_EQ(txt(r, f).size(), 16u);
          EXPECT_LT(prev, txt(r, f));
          prev = txt(r, f);
        }
        const int rslt = int(num(r, "RSLT"));
        if (rslt != 2 && rslt != 3 && rslt != 6) { EXPECT_EQ(txt(r, "SP_DT4"), ""); }
        EXPECT_LE(prev.substr(11), txt(r, "TIME_END"));
        EXPECT_EQ(prev.substr(0, 10), txt(r, "SP_DT1").substr(0, 10));
        // The call's codes from their tables, an accident kind exactly for reason 1; a doctor in
        // the brigade (bit 1) exactly when the profile is a doctor's.
        auto known = [&](const char* table, const char* f) {
          const auto codes = inst().rowsOf("DAT", table);
          return std::any_of(codes.begin(), codes.end(), [&](const Row& c) { return num(c, "ID") == num(r, f); });
        };
        EXPECT_TRUE(known("SP_REAS", "SP_REAS") && known("SP_VID", "SP_VID") && known("SP_FROM", "SP_FROM"));
        EXPECT_EQ(num(r, "SP_REAS") == 1, num(r, "SP_TRAG") != 0);
        if (num(r, "SP_TRAG") != 0) { EXPECT_TRUE(known("SP_TRAG", "SP_TRAG")); }
        for (const Row& b : brigades)
          if (num(b, "ID") == num(r, "SP_SPEC")) {
            const int brig = int(num(r, "SP_BRIG"));
            EXPECT_EQ((brig & 1) != 0, txt(b, "PARAM_EX").find(std::string_view("{KVAL=В}"_cp)) != std::string::npos) << brig;
            EXPECT_TRUE(brig == 1 || brig == 2 || brig == 4 || brig == 5) << brig;
          }
        EXPECT_EQ(txt(r, "TIME_BEG").size(), 5u);
      }
      // No clean record counts procedures: the generator has neither dialysis nor fertilisation.
      EXPECT_EQ(num(r, "BED_DAY"), 0) << k.kind;
    }
    // Every link names a record of the file; the visits of an appeal name their final record.
    for (const auto& [g2, count] : linked) {
      EXPECT_TRUE(guids.count(g2)) << g2;
      (void)count;
    }
    for (const Row& r : recs)
      if (num(r, "OBR_VIS") == 2) { EXPECT_TRUE(finals.count(txt(r, "GUID2"))); }
    // The visits of an appeal share their final record's diagnosis and disease character, case
    // history, admission, discharge and doctor; their dates run from the admission to the discharge, each visit but the last naming
    // the next one's date as its planned next visit, the last and the final record none.
    std::map<std::string, std::vector<const Row*>> appeals;
    std::map<std::string, const Row*> finalOf;
    for (const Row& r : recs) {
      if (num(r, "OBR_VIS") == 2) appeals[txt(r, "GUID2")].push_back(&r);
      if (num(r, "OBR_VIS") == 1) finalOf[txt(r, "GUID1")] = &r;
    }
    for (const auto& [g, visits] : appeals) {
      SCOPED_TRACE(g);
      ASSERT_TRUE(finalOf.count(g));
      const Row& f = *finalOf[g];
      EXPECT_TRUE(dat(f, "VISIT_NXT").empty());
      for (size_t i = 0; i < visits.size(); ++i) {
        const Row& v = *visits[i];
        for (const char* field : {"NHISTORY", "IDDOCT", "COD_MKB"}) EXPECT_EQ(txt(v, field), txt(f, field)) << field;
        EXPECT_EQ(num(v, "C_ZAB"), num(f, "C_ZAB"));
        EXPECT_EQ(dat(v, "DATE_POST"), dat(f, "DATE_POST"));
        EXPECT_EQ(dat(v, "DATE_VIPIS"), dat(f, "DATE_VIPIS"));
        const Date next = i + 1 < visits.size() ? dat(*visits[i + 1], "DATE_END") : Date();
        EXPECT_EQ(dat(v, "VISIT_NXT"), next) << i;
      }
      EXPECT_EQ(dat(*visits.front(), "DATE_END"), dat(f, "DATE_BEG"));
      EXPECT_EQ(dat(*visits.back(), "DATE_END"), dat(f, "DATE_END"));
    }
    // A stay's first bed is admitted as planned (P_PER 1), its later beds by transfer (4); every
    // bed of a stay of several beds states the transfer (VB_P 1), a stay of one bed none.
    if (k.kind == 'S') {
      std::map<std::string, std::vector<const Row*>> bedsOf;
      for (const Row& r : recs) bedsOf[txt(r, "GUID2")].push_back(&r);
      for (const auto& [g, beds] : bedsOf) {
        SCOPED_TRACE(g);
        for (size_t i = 0; i < beds.size(); ++i) {
          EXPECT_EQ(num(*beds[i], "P_PER"), i == 0 ? 1 : 4) << i;
          EXPECT_EQ(num(*beds[i], "VB_P"), beds.size() > 1 ? 1 : 0) << i;
        }
      }
    }
    if (k.kind == 'S') {
      EXPECT_TRUE(std::all_of(recs.begin(), recs.end(), [](const Row& r) { return num(r, "KSG") != 0; }));
      // Each stay: one admission and one discharge date, the first bed's start and the one
      // discharge bed's end.
      for (const auto& [g2, st] : stays) {
        SCOPED_TRACE(g2);
        ASSERT_EQ(st.post.size(), 1u);
        ASSERT_EQ(st.vipis.size(), 1u);
        ASSERT_EQ(st.discharges.size(), 1u);
        EXPECT_EQ(*st.post.begin(), *st.begs.begin());
        EXPECT_EQ(*st.vipis.begin(), st.discharges.front());
        EXPECT_EQ(*st.vipis.begin(), *st.ends.rbegin());
        if (st.ksgBeds.empty()) continue;
        // The beds of a stay of one speciality are one case, paid by the bed of the largest case
        // sum at the base rate (the later of equal ones): the base rate by the group's weight with
        // its wage share (KSG's DZP) and the stated managerial, level and differentiation
        // coefficients, in kopecks.
        const auto rates = inst().rowsOf("DAT", "KSG_BS");
        const auto groupRows = inst().rowsOf("DAT", "KSG");
        const Date caseDay = Date::fromYmd(2025, 4, 30);
        double rate = 0;
        for (const Row& b : rates)
          if (num(b, "STAC_ID") == 1 && num(b, "COD_SPEC") == 0 && validOn(b, "DATE_BEG", "DATE_END", caseDay))
            rate = num(b, "BS");
        ASSERT_GT(rate, 0);
        std::vector<const Row*> beds = st.ksgBeds;
        std::stable_sort(beds.begin(), beds.end(),
                         [](const Row* a, const Row* b) { return dat(*a, "DATE_BEG") < dat(*b, "DATE_BEG"); });
        auto caseSum = [&](const Row& b) {
          double dzp = 0;
          for (const Row& g : groupRows)
            if (num(g, "USL_OK") == 1 && num(g, "KSG_ID") == num(b, "KSG")) dzp = num(g, "DZP");
          const double kz = num(b, "KZ"), up = num(b, "KOEF_UP") * num(b, "KOEF_U"), d = num(b, "KOEFD");
          return std::llround(rate * (dzp == 0 ? d * kz * up : kz * ((1 - dzp) + dzp * up * d)) * 100);
        };
        size_t paid = 0;
        for (size_t i = 1; i < beds.size(); ++i)
          if (caseSum(*beds[i]) >= caseSum(*beds[paid])) paid = i;
        for (size_t i = 0; i < beds.size(); ++i)
          EXPECT_EQ(num(*beds[i], "TARIF"), i == paid ? rate : 0) << i << " of " << beds.size();
      }
    }
    if (k.kind == 'N') {
      EXPECT_TRUE(placesSeen.count(1) && placesSeen.count(2) && placesSeen.count(7));
      EXPECT_FALSE(finals.empty());
    }
  }
}

TEST(Mkreg, ManifestHoldsExactlyTheFaultsAsked) {
  ASSERT_TRUE(inst().made());
  auto res = inst().generate('N', 1, 2504, 300, 9,
                             {{"foreign", 4}, {"insurer", 3}, {"tariff", 5}, {"notariff", 2},
                              {"overvolume", 3}, {"removed", 2}, {"dbfdeleted", 1}, {"result", 2},
                              {"delprev", 2}, {"onkosl", 2}, {"crime", 2}},
                             inst().path("faults"));
  std::set<std::string> withServices;
  for (const Row& x : rows(res.companion)) withServices.insert(txt(x, "GUID1"));
  const auto lines = manifest(res.manifest);
  std::map<std::string, int> counts;
  std::set<long> recNos;
  const auto recs = rows(res.file, true);
  for (const auto& l : lines) {
    counts[l.family]++;
    EXPECT_GT(l.recNo, 1);
    EXPECT_TRUE(recNos.insert(l.recNo).second);
    const Row& r = recs[size_t(l.recNo - 1)];
    EXPECT_EQ(txt(r, "GUID1"), l.guid1);
    // The record carries its fault.
    if (l.family == "foreign") { EXPECT_NE(num(r, "COD_LPU"), 1); }
    if (l.family == "insurer") { EXPECT_EQ(txt(r, "COD_SMO"), "07"); }
    if (l.family == "overvolume") { EXPECT_EQ(num(r, "DELETED"), 3); }
    if (l.family == "removed") { EXPECT_EQ(num(r, "DELETED"), 5); }
    if (l.family == "result") { EXPECT_EQ(num(r, "RSLT"), 99); }
    if (l.family == "delprev") { EXPECT_EQ(num(r, "DEL_PREV"), 7); }
    if (l.family == "onkosl") {
      EXPECT_EQ(txt(r, "COD_MKB"), "C50.9");
      EXPECT_EQ(txt(r, "ONK_SL"), "");
      EXPECT_EQ(txt(r, "CONS"), "<CONS><PR_CONS>0</PR_CONS></CONS>");
      EXPECT_EQ(withServices.count(l.guid1), 0u);
    }
    if (l.family == "crime") { EXPECT_EQ(txt(r, "NAT_ADD"), "<CRIME>2</CRIME>"); }
    EXPECT_EQ(r.at("#DELETED").logical(), l.family == "dbfdeleted");
    const mkreg::Family* f = mkreg::findFamily(l.family);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(l.expect, f->code ? std::to_string(f->code) : f->deleted ? "DELETED=" + std::to_string(f->deleted) : "*");
  }
  EXPECT_EQ(counts, (std::map<std::string, int>{{"foreign", 4}, {"insurer", 3}, {"tariff", 5}, {"notariff", 2},
                                                {"overvolume", 3}, {"removed", 2}, {"dbfdeleted", 1},
                                                {"result", 2}, {"delprev", 2}, {"onkosl", 2},
                                                {"crime", 2}}));
  // Each error code of a family has its row in the demo's error table.
  const auto errNat = inst().rowsOf("DAT", "ERR_NAT");
  for (const mkreg::Family& f : mkreg::families())
    if (f.code) {
      EXPECT_TRUE(std::any_of(errNat.begin(), errNat.end(), [&](const Row& e) { return int(num(e, "NPP")) == f.code; }))
          << f.code;
    }
}

// Clean polyclinic visits carry the visit purpose of their place, purpose and appeal flag, day
// stays none; the families put a wrong purpose on a single treatment visit at place 1 and an
// appointment on a single visit.
TEST(Mkreg, VisitPurposesAndTheirFamilies) {
  ASSERT_TRUE(inst().made());
  auto res = inst().generate('N', 1, 2504, 300, 5, {{"pcel", 3}, {"naz", 2}}, inst().path("pcel"));
  const auto recs = rows(res.file, true);
  std::map<long, std::string> faulty;
  for (const auto& l : manifest(res.manifest)) faulty[l.recNo] = l.family;
  ASSERT_EQ(faulty.size(), 5u);
  // the records of a check-up case (specialities of an examination type) carry none
  std::set<int> examination;
  for (const Row& sp : inst().rowsOf("DAT", "SPECIAL"))
    if (txt(sp, "PARAM_EX").find("{DISP_TYP=") != std::string::npos) examination.insert(int(num(sp, "NPP")));
  std::set<std::string> seen;
  for (size_t i = 0; i < recs.size(); ++i) {
    const Row& r = recs[i];
    SCOPED_TRACE(i + 1);
    const auto f = faulty.find(long(i + 1));
    const std::string family = f == faulty.end() ? "" : f->second;
    const int place = int(num(r, "PLACE")), appeal = int(num(r, "OBR_VIS"));
    const bool preventive = txt(r, "PURPOSE").rfind(std::string("П"_cp), 0) == 0;
    const bool zDiagnosis = txt(r, "COD_MKB").rfind("Z", 0) == 0;
    std::string want = num(r, "USL_OK") != 3 || examination.count(int(num(r, "COD_SPEC"))) ? ""
                       : place == 2             ? (appeal == 0 && preventive ? "2.5" : "1.2")
                       : appeal == 1            ? "3.0"
                       : appeal == 2            ? "1.0"
                       : (preventive && place == 1) || (place == 7 && zDiagnosis) ? "2.6"
                                                                                  : "1.0";
    if (family == "pcel") {
      EXPECT_EQ(place, 1);
      EXPECT_EQ(appeal, 0);
      want = "2.6";
    }
    EXPECT_EQ(txt(r, "P_CEL"), want);
    EXPECT_EQ(txt(r, "NAZ"), family == "naz" ? "N=1~R=3~IDDOKT=27~V=1" : "");
    seen.insert(want);
  }
  EXPECT_TRUE(seen.count("1.0") && seen.count("3.0") && seen.count("1.2")) << seen.size();
}

// Eleven fault counts of 18 digits each.
const std::string kHugeCounts = [] {
  std::string s;
  for (int i = 0; i < 11; ++i) s += std::string(i ? "," : "") + "foreign=999999999999999999";
  return s;
}();

TEST(Mkreg, ToolRefusesWhatTheInstallationCannotGive) {
  ASSERT_TRUE(inst().made());
  const std::string h = inst().home().string(), out = inst().path("refused");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{h, "N", "1", "2504", "--records", "10", "--seed", "1", "--out", out}, 0},
      {{h, "N", "1", "2504", "--seed", "1"}, 2},                                    // no count
      {{h, "Q", "1", "2504", "--records", "10", "--seed", "1", "--out", out}, 1},   // no such kind
      {{h, "N", "1", "2513", "--records", "10", "--seed", "1", "--out", out}, 1},   // no such month
      {{h, "N", "999", "2504", "--records", "10", "--seed", "1", "--out", out}, 1}, // not an MO
      {{h, "N", "203", "2504", "--records", "10", "--seed", "1", "--out", out}, 1}, // financing ended
      // The file name holds the MO in three digits: codes outside 1 to 999 are wrong arguments,
      // also one that an int would wrap round to MO 1.
      {{h, "N", "0", "2504", "--records", "10", "--seed", "1", "--out", out}, 2},
      {{h, "N", "1001", "2504", "--records", "10", "--seed", "1", "--out", out}, 2},
      {{h, "N", "4294967297", "2504", "--records", "10", "--seed", "1", "--out", out}, 2},
      {{h, "N", "1", "2504", "--records", "10", "--seed", "1", "--errors", "bogus=1", "--out", out}, 1},
      {{h, "N", "1", "2504", "--records", "3", "--seed", "1", "--errors", "foreign=3", "--out", out}, 1},
      // Counts whose sum a long cannot hold.
      {{h, "N", "1", "2504", "--records", "10", "--seed", "1", "--errors", kHugeCounts, "--out", out}, 1},
      {{h, "F", "3", "2504", "--records", "10", "--seed", "1", "--errors", "notariff=1", "--out", out}, 1},
      {{h, "S", "2", "2504", "--records", "10", "--seed", "1", "--errors", "notariff=1", "--out", out}, 1},
      {{h, "S", "2", "2504", "--records", "10", "--seed", "1", "--errors", "tariff=1", "--out", out}, 1},
      // a malignant visit of an ambulance or hospital register
      {{h, "F", "3", "2504", "--records", "10", "--seed", "1", "--errors", "onkosl=1", "--out", out}, 1},
      {{h, "S", "2", "2504", "--records", "10", "--seed", "1", "--errors", "onkosl=1", "--out", out}, 1},
      {{h, "C", "1", "2504", "--records", "10", "--seed", "1", "--errors", "onkosl=1", "--out", out}, 0},
      // check-up cases only in a polyclinic register, a repeated stay only in a hospital one
      {{h, "C", "1", "2504", "--records", "10", "--seed", "1", "--errors", "dispmiss=1", "--out", out}, 1},
      {{h, "F", "3", "2504", "--records", "10", "--seed", "1", "--errors", "dispdup=1", "--out", out}, 1},
      {{h, "S", "2", "2504", "--records", "10", "--seed", "1", "--errors", "dispdup=1", "--out", out}, 1},
      {{h, "N", "1", "2504", "--records", "10", "--seed", "1", "--errors", "staydup=1", "--out", out}, 1},
      {{h, "N", "1", "2504", "--records", "10", "--seed", "1", "--errors", "dispmiss=1", "--out", out}, 0},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    plat::proc::RunOptions quiet;
    std::vector<std::string> argv{std::string(RVMO_BINARY_DIR) + "/mkreg"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(plat::proc::run(argv, quiet), c.status) << joined;
  }
}

}  // namespace

namespace {

// The check-ups of a polyclinic register: a final record of the check-up's speciality at its
// tariff, the concluding examination and the investigation linked to it by GUID2; they share the
// case history and the admission and discharge dates; the final record runs from the first
// component's day to the examination's, with the examination's doctor and worker block; the
// investigation is done before the concluding examination.
TEST(Mkreg, CheckUpCasesHoldTheirExaminationsAndTheFinalRecordsDates) {
  ASSERT_TRUE(inst().made());
  const auto special = inst().rowsOf("DAT", "SPECIAL");
  const auto tar = inst().rowsOf("DAT", "TAR");
  auto res = inst().generate('N', 1, 2504, 400, 17, {}, inst().path("checkups"));
  const auto recs = rows(res.file);
  std::map<std::string, std::vector<const Row*>> parts;
  std::map<std::string, const Row*> finals;
  for (const Row& r : recs) {
    const int kind = checkupSpec(special, int(num(r, "COD_SPEC")));
    if (kind == 1) finals[txt(r, "GUID1")] = &r;
    if (kind == 2) parts[txt(r, "GUID2")].push_back(&r);
  }
  ASSERT_FALSE(finals.empty());
  for (const auto& [g, f] : finals) {
    SCOPED_TRACE(g);
    EXPECT_EQ(txt(*f, "GUID2"), g);
    ASSERT_EQ(parts[g].size(), 2u);
    EXPECT_TRUE(std::any_of(tar.begin(), tar.end(), [&](const Row& t) {
      return num(t, "COD_SPEC") == num(*f, "COD_SPEC") && num(t, "PLACE") == 1 && num(t, "TARIF") == num(*f, "TARIF");
    }));
    Date firstDay = dat(*parts[g][0], "DATE_END");
    const Row* exam = nullptr;
    for (const Row* c : parts[g]) {
      for (const char* field : {"NHISTORY", "COD_MKB", "NUMBER"}) EXPECT_EQ(txt(*c, field), txt(*f, field)) << field;
      EXPECT_EQ(dat(*c, "DATE_POST"), dat(*f, "DATE_POST"));
      EXPECT_EQ(dat(*c, "DATE_VIPIS"), dat(*f, "DATE_VIPIS"));
      EXPECT_EQ(num(*c, "TARIF"), 0);
      EXPECT_EQ(num(*c, "RSLT"), 0);
      firstDay = std::min(firstDay, dat(*c, "DATE_END"));
      for (const Row& x : special)
        if (num(x, "NPP") == num(*c, "COD_SPEC") && txt(x, "PARAM_EX").find("{DETAIL=1}") != std::string::npos)
          exam = c;
    }
    ASSERT_NE(exam, nullptr);
    EXPECT_EQ(dat(*f, "DATE_BEG"), firstDay);
    EXPECT_EQ(dat(*f, "DATE_POST"), firstDay);
    EXPECT_EQ(dat(*f, "DATE_END"), dat(*exam, "DATE_END"));
    EXPECT_EQ(dat(*f, "DATE_VIPIS"), dat(*exam, "DATE_END"));
    EXPECT_EQ(txt(*f, "IDDOCT"), txt(*exam, "IDDOCT"));
    EXPECT_EQ(txt(*f, "MR_USL_N"), txt(*exam, "MR_USL_N"));
    EXPECT_FALSE(txt(*f, "MR_USL_N").empty());
    // the concluding examination is the case's last component: the investigation comes before it
    for (const Row* c : parts[g])
      if (c != exam) {
        EXPECT_LT(dat(*c, "DATE_END"), dat(*exam, "DATE_END"));
      }
  }
}

// A run that fails once it has begun to write (a tariff fault asked of hospital beds paid by their
// group is found impossible only when the faults are placed) leaves no file of the register's
// name: neither a half-written register where the receive would pick it up, nor the companion and
// manifest of an earlier run beside it.
TEST(Mkreg, ARunThatFailsLeavesNoFileOfTheRegister) {
  ASSERT_TRUE(inst().made());
  const fsys::path out = inst().path("failed");
  const auto earlier = inst().generate('S', 2, 2504, 40, 1, {{"removed", 1}}, out);
  ASSERT_TRUE(fsys::exists(earlier.file) && fsys::exists(earlier.companion) && fsys::exists(earlier.manifest));
  EXPECT_THROW(inst().generate('S', 2, 2504, 40, 1, {{"tariff", 1}}, out), std::runtime_error);
  EXPECT_FALSE(fsys::exists(earlier.file));
  EXPECT_FALSE(fsys::exists(earlier.companion));
  EXPECT_FALSE(fsys::exists(earlier.manifest));
  // A run refused before it writes anything leaves the earlier files as they are.
  const auto again = inst().generate('S', 2, 2504, 40, 1, {{"removed", 1}}, out);
  const std::string bytes = readAll(again.file);
  EXPECT_THROW(inst().generate('S', 2, 2504, 40, 1, {{"removed", 40}}, out), std::runtime_error);
  EXPECT_EQ(readAll(again.file), bytes);
  EXPECT_TRUE(fsys::exists(again.manifest));
}

}  // namespace

namespace {

// Records with a malignancy diagnosis carry their oncology services where the receive reads them:
// from 2025 in the companion (one row per such record, by GUID1), before 2025 in the record's own
// ONK_USL, which is then the only place they can stand; and their case block and consilium in the
// record. The demo's MKB holds C50.9; a scratch installation of its own also gets C18.0, a
// malignancy whose stage the case block does not hold, which is never drawn.
TEST(Mkreg, MalignantRecordsCarryTheirOncologyServices) {
  Installation own("mkreg_onko");
  ASSERT_TRUE(own.made());
  {
    std::vector<std::string> indexes;
    for (const auto& e : fsys::directory_iterator(own.home() / "ECO")) {
      const std::string n = plat::text::upper(e.path().filename().string());
      // MKB's own index files (MKB1.NTX, ...), not those of MKB_O
      if (n.rfind("MKB", 0) == 0 && n.size() > 3 && std::isdigit(static_cast<unsigned char>(n[3])) &&
          plat::text::upper(e.path().extension().string()) == ".NTX")
        indexes.push_back(e.path().string());
    }
    plat::db::Workspace ws;
    ASSERT_TRUE(ws.use("T", own.table("ECO", "MKB").string(), plat::db::OpenMode::Exclusive, indexes));
    auto& t = ws.at("T");
    t.append();
    t.put("KMKB", plat::Value(std::string("C18.0")));
    t.put("DB", plat::Value(Date::fromYmd(1999, 1, 1)));
    ws.closeAll();
  }
  for (int yymm : {2504, 2401}) {
    SCOPED_TRACE(yymm);
    auto res = own.generate('N', 1, yymm, 400, 4, {}, own.path("onko" + std::to_string(yymm)));
    std::map<std::string, std::string> companion;
    if (yymm >= 2501)
      for (const Row& x : rows(res.companion)) companion[txt(x, "GUID1")] = txt(x, "ONK_USL");
    else
      EXPECT_TRUE(res.companion.empty());
    long malignant = 0;
    for (const Row& r : rows(res.file)) {
      const bool c = txt(r, "COD_MKB").rfind("C", 0) == 0;
      malignant += c;
      if (c) { EXPECT_EQ(txt(r, "COD_MKB"), "C50.9"); }
      const std::string services = yymm >= 2501 ? (companion.count(txt(r, "GUID1")) ? companion[txt(r, "GUID1")] : "")
                                                : txt(r, "ONK_USL");
      EXPECT_EQ(services, c ? "<ONK_USL><USL_TIP>5</USL_TIP></ONK_USL>" : "") << txt(r, "GUID1");
      if (yymm >= 2501) {
        EXPECT_EQ(txt(r, "ONK_SL"), c ? "<ONK_SL><DS1_T>3</DS1_T><STAD>1</STAD></ONK_SL>" : "");
        EXPECT_EQ(txt(r, "CONS"), c ? "<CONS><PR_CONS>0</PR_CONS></CONS>" : "");
      }
    }
    EXPECT_GT(malignant, 0);
    if (yymm >= 2501) { EXPECT_EQ(long(companion.size()), malignant); }
  }
  // Ambulance calls carry no oncology blocks.
  auto f = own.generate('F', 3, 2504, 200, 4, {}, own.path("onkoF"));
  for (const Row& r : rows(f.file)) EXPECT_EQ(txt(r, "COD_MKB").rfind("C", 0), std::string::npos);
  EXPECT_TRUE(rows(f.companion).empty());
}

}  // namespace

namespace {

// The files are written anew in the output directory: a link standing there under a name of the
// register's files is replaced, and what it pointed to is left untouched.
TEST(Mkreg, LinksUnderTheFilesNamesAreReplacedNotWrittenThrough) {
  ASSERT_TRUE(inst().made());
  const fsys::path out = inst().path("links"), victim = inst().path("victim.txt");
  fsys::create_directories(out);
  { std::ofstream(victim) << "untouched\n"; }
  for (const char* name : {"N0012504.DBF", "XN0012504.DBF", "N0012504.csv"}) fsys::create_symlink(victim, out / name);
  auto res = inst().generate('N', 1, 2504, 20, 1, {{"removed", 1}}, out);
  EXPECT_EQ(readAll(victim), "untouched\n");
  for (const std::string& f : {res.file, res.companion, res.manifest}) {
    EXPECT_FALSE(fsys::is_symlink(f)) << f;
    EXPECT_TRUE(fsys::is_regular_file(f)) << f;
  }
  EXPECT_EQ(manifest(res.manifest).size(), 1u);
}

}  // namespace

namespace {

// Care is drawn over the whole month, so the MO must be financed through it: marked financed
// (FOMC), its financing not ended inside the month (FIN_END, or without it the day before the
// first of the month of the MO's end in the register) and the register holding it to the month's
// last day. An MO that falls short of that is refused; one financed past the month is served.
TEST(Mkreg, AnMoNotFinancedThroughTheMonthIsRefused) {
  Installation own("mkreg_fin");
  ASSERT_TRUE(own.made());
  auto setMo1 = [&](bool fomc, Date dateEnd, Date finEnd) {
    plat::db::Workspace ws;
    ASSERT_TRUE(ws.use("T", own.table("DAT", "LPU").string(), plat::db::OpenMode::Exclusive));
    auto& t = ws.at("T");
    for (t.goTop(); !t.eof(); t.skip())
      if (t.get("NPP").number() == 1) {
        t.put("FOMC", plat::Value(fomc));
        t.put("DATE_END", plat::Value(dateEnd));
        t.put("FIN_END", plat::Value(finEnd));
      }
    ws.closeAll();
  };
  struct Case {
    bool fomc;
    Date dateEnd, finEnd;
    bool served;
  };
  const Case cases[] = {
      {true, Date(), Date(), true},
      {false, Date(), Date(), false},                                        // not financed
      {true, Date(), Date::fromYmd(2025, 4, 15), false},                     // financing ends inside
      {true, Date::fromYmd(2025, 4, 20), Date(), false},                     // leaves the register inside
      {true, Date::fromYmd(2025, 5, 10), Date(), true},                      // financed to 30.04
      {true, Date::fromYmd(2025, 9, 1), Date::fromYmd(2025, 8, 31), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fomc) + " " + c.dateEnd.dtos() + " " + c.finEnd.dtos());
    setMo1(c.fomc, c.dateEnd, c.finEnd);
    if (c.served) {
      EXPECT_NO_THROW(own.generate('N', 1, 2504, 20, 1, {}, own.path("fin")));
    } else {
      EXPECT_THROW(own.generate('N', 1, 2504, 20, 1, {}, own.path("fin")), std::runtime_error);
    }
  }
}

}  // namespace

namespace {

// A purpose, a diagnosis or a document type whose row ends inside the month is not drawn: every
// record's purpose, diagnosis and document stay valid at its case date.
TEST(Mkreg, RowsEndingInsideTheMonthAreNotDrawn) {
  Installation own("mkreg_ending");
  ASSERT_TRUE(own.made());
  const Date ends = Date::fromYmd(2025, 4, 15);
  auto endRows = [&](const std::string& dir, const std::string& table, const char* field, auto pick) {
    plat::db::Workspace ws;
    ASSERT_TRUE(ws.use("T", own.table(dir, table).string(), plat::db::OpenMode::Exclusive));
    auto& t = ws.at("T");
    for (t.goTop(); !t.eof(); t.skip())
      if (pick(t)) t.put(field, plat::Value(ends));
    ws.closeAll();
  };
  const std::string treatment(std::string_view("Л"_cp));
  endRows("DAT", "PURP", "DATEEND", [&](plat::db::WorkArea& t) {
    return t.get("PLACE").number() == 1 && plat::alltrim(t.get("PURPOSE").text()) == treatment;
  });
  endRows("ECO", "MKB", "DE", [](plat::db::WorkArea& t) { return plat::alltrim(t.get("KMKB").text()) == "I10"; });
  endRows("DAT", "DOCTYPE", "DATE_END", [](plat::db::WorkArea& t) { return t.get("CODE").number() == 14; });
  auto res = own.generate('N', 1, 2504, 400, 3, {}, own.path("ending"));
  long late = 0;
  for (const Row& r : rows(res.file)) {
    if (dat(r, "DATE_END") <= ends) continue;
    ++late;
    EXPECT_FALSE(num(r, "PLACE") == 1 && txt(r, "PURPOSE") == treatment) << num(r, "#RECNO");
    EXPECT_NE(txt(r, "COD_MKB"), "I10") << num(r, "#RECNO");
    EXPECT_NE(txt(r, "DOCTYPE"), "14") << num(r, "#RECNO");
  }
  EXPECT_GT(late, 0);
}

}  // namespace

namespace {

// The demo installation gives a clean register of every kind for every month of 2022 to 2024:
// its tariffs, contracts and groups are dated by year. The hospital beds state their year's
// model of the groups; a visit or investigation states its visit date (its end), while a
// hospital bed, an ambulance call and a day stay at the polyclinic leave it empty.
TEST(Mkreg, EveryMonthOfTheEarlierYearsGivesARegisterOfEveryKind) {
  ASSERT_TRUE(inst().made());
  const std::string out = inst().path("months");
  for (int year = 2022; year <= 2024; ++year)
    for (int month = 1; month <= 12; ++month)
      for (const KindCase& k : kKinds) {
        const int yymm = (year - 2000) * 100 + month;
        SCOPED_TRACE(std::string(1, k.kind) + std::to_string(yymm));
        mkreg::Result res;
        try {
          res = inst().generate(k.kind, k.mo, yymm, 20, 1, {}, out);
        } catch (const std::exception& e) {
          ADD_FAILURE() << e.what();
          continue;
        }
        const auto recs = rows(res.file, true);
        EXPECT_EQ(recs.size(), 20u);
        for (const Row& r : recs) {
          SCOPED_TRACE(num(r, "#RECNO"));
          if (k.kind == 'S' && num(r, "KSG") != 0) {
            EXPECT_EQ(num(r, "MODEL_ID"), 10 + (year - 2022));
          }
          if (!r.count("VISIT_DATE")) continue;
          const bool visit = (k.kind == 'N' || k.kind == 'C') && num(r, "PLACE") != 6;
          EXPECT_EQ(dat(r, "VISIT_DATE"), visit ? dat(r, "DATE_END") : Date());
        }
      }
}

}  // namespace
