// checks/carekind.cpp: the expected care condition, payment method, kind and form of care of a
// record, the brigade's qualification, the kind of care of a visit group, and their registration.
#include "checks/carekind.hpp"

#include "checks/recfields.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using plat::db::WorkArea;

// Works out the value a care classifier should hold from the file kind NVID, USL_OK, the
// speciality's items in CPARAM_EX and the flags of the record context, and reports a mismatch
// under a code that names the rule that set the expectation. PCHKVAL is the one function here that
// writes the record: PCHVIDPOM reads KVAL, so a run after PCHKVAL sees the new value. FVIDPOM32
// alone looks beyond the current record. The registrations at the end wrap each function for calls
// by name.
RVMO_CHECK_FAMILY(carekind)

namespace {

std::string S(std::string_view v) { return std::string(v); }
// Takes the text first, while plat::at takes the item first and gives 0 when it is absent.
bool holds(const std::string& text, std::string_view item) { return plat::at(item, text) != 0; }
std::string fs(const CheckEnv& e, std::string_view field) { return fstr(e.rec.area(), field); }

}  // namespace

void PCHUSL_OK(CheckEnv& e) {
  auto& r = e.rec;
  int expected = 0, code = 0;
  // The error code follows the expected value, not the one found: NVID 1 with PLACE 6 expects 2,
  // so a USL_OK of 3 there gives 1497. A file kind outside 1 to 4 is not checked.
  switch (e.rcx.NVID) {
    case 1:
      expected = r.inum("PLACE") == 6 ? 2 : 3;
      code = expected == 2 ? 1497 : 1498;
      break;
    case 2:
      expected = plat::rtrim(r.text("PURPOSE")) == "К"_cp ? 1 : 2;
      code = expected == 1 ? 1372 : 1497;
      break;
    case 3: {
      bool found = false;
      // The speciality can name its own USL_OK through the parameter item; without the item 3 is
      // expected.
      const std::string v = paramItem(e.rx.CPARAM_EX, "{USL_OK", &found);
      expected = found ? std::atoi(v.c_str()) : 3;
      code = 1589;
      break;
    }
    case 4:
      expected = 4;
      code = 1493;
      break;
    default:
      return;
  }
  if (r.inum("USL_OK") != expected) e.add(code, "(Usl_Ok=" + plat::alltrim(fs(e, "USL_OK")) + ")");
}

void PCHIDSP(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  const int nvid = e.rcx.NVID, uslOk = r.inum("USL_OK");
  const Date out = r.date("DATE_VIPIS");
  // -1 means that no rule applies and ends the check without an error, while 0 is a real
  // expectation: IDSP must then be empty.
  int expected = -1;
  if (nvid == 3) {
    expected = 28;
  } else if (nvid == 4) {
    // The condition groups as (LMTR or LEVAC), so either flag gives 24 and 36 needs both to be
    // off.
    expected = e.rcx.LMTR || x.LEVAC ? 24 : 36;
  } else if (uslOk == 3) {
    // a record of a fund-holder's attached patient (MUT_FD 1, set by the record set-up)
    if (!e.rcx.LMTR && r.inum("MUT_FD") == 1 && e.rcx.LMASTER) expected = 25;
    else if (r.inum("DISP_TYP") != 0 || r.inum("OBR_VIS") != 0) expected = 30;
    else if (x.LDIAL) expected = 28;
    else expected = 29;
  } else if (uslOk == 1 || uslOk == 2) {
    // The first matching line wins: DETAIL 3, then KSG, then the kind of bed. For USL_OK 2 without
    // OVER_BASE the discharge date decides. With HMP_ID filled, a discharge on 15.03.2023 expects
    // 28, since it is past the window of July to December 2022 and before 2024; one on 15.03.2024
    // expects 32.
    const double overBase = r.num("OVER_BASE"), hmp = r.num("HMP_ID");
    if (r.inum("DETAIL") == 3) expected = x.LDIALKSG ? 33 : 28;
    else if (x.LKSG) expected = 33;
    else if (uslOk == 1) expected = hmp > 0 || overBase > 0 ? 32 : 0;
    else if (overBase > 0) expected = 32;
    else if (hmp > 0 && !out.empty() && out >= Date::fromYmd(2024, 1, 1)) expected = 32;
    else
      expected = !out.empty() && out >= Date::fromYmd(2022, 7, 1) && out <= Date::fromYmd(2022, 12, 31)
                     ? 32
                     : 28;
  }
  if (expected < 0 || r.inum("IDSP") == expected) return;
  std::string d = "IdSp=\"" + fs(e, "IDSP") + "\", " + S("д.б. \""_cp) + str(expected, 2) + "\"";
  if (nvid == 1 || nvid == 2) d += " (USL_OK=" + plat::alltrim(fs(e, "USL_OK")) + ")";
  e.add(1411, d);
}

void PCHVIDPOM(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  const std::string& p = x.CPARAM_EX;
  const int nvid = e.rcx.NVID, uslOk = r.inum("USL_OK"), detail = r.inum("DETAIL");
  const bool dispensary = r.inum("DISP_TYP") != 0;
  const bool from2403 = x.CYM2 >= "202403";
  const int vidpom = r.inum("VIDPOM");
  // The branches below choose the expected kind and, with it, the code to report. LHMP comes first
  // and so overrides the file kind.
  int expected = 0, code = 0;
  bool neotlog = false;  // 12 and 13 both pass
  if (x.LHMP) {
    expected = 32, code = 327;
  } else if (nvid == 2) {
    expected = 31, code = 1477;
  } else if (nvid == 3) {
    if (uslOk == 3) expected = 13, code = 1543;
    else if (uslOk == 1) expected = 31, code = 1592;
    else return;
  } else if (nvid == 4) {
    if (holds(p, "{TERAP=1}")) expected = 2, code = 1476;
    else expected = 21, code = 1475;
  } else if (nvid == 1) {
    // The qualification starts from the record, but a parameter of the speciality replaces it, and
    // {KVAL=Ф} wins even over dispRole 2, which otherwise forces "В".
    std::string q = plat::rtrim(r.text("KVAL"));
    if (holds(p, "{KVAL=Ф}"_cp)) q = S("Ф"_cp);
    else if (holds(p, "{KVAL=В}"_cp) || x.dispRole == 2) q = S("В"_cp);
    const bool finalDisp = dispensary && x.dispRole == 2;
    // Expected 0 means the field must be empty: such a detail record passes at 0 and gets 1480 for
    // any other value.
    if (detail == 2 || ((detail == 1 || detail == 4) && plat::isBlank(r.text("IDDOCT")))) {
      expected = 0, code = 1480;
    } else if (r.inum("PLACE") == 6 && holds(p, "{EKO=1}")) {
      expected = 31, code = 1487;
    } else if (holds(p, "{TELE=1}")) {
      expected = 14, code = 1654;
    } else if (q == "Ф"_cp) {
      expected = 11, code = dispensary ? 1482 : 1485;
    } else if (holds(p, "{TERAP=1}") || (finalDisp && r.inum("DISP_TYP") != 10)) {
      // {TERAP=1} is tested before {NEOTLOG=1}, so a speciality with both must have 12 exactly.
      // Month 202403 changes only the code reported, not the expected kind: with DISP_TYP filled
      // it is 1481 for 202402 and 2070 for 202403.
      expected = 12, code = dispensary ? (from2403 ? 2070 : 1481) : 1484;
    } else if (holds(p, "{NEOTLOG=1}")) {
      expected = 12, code = 1488, neotlog = true;
    } else {
      expected = 13, code = dispensary ? (from2403 ? 2071 : 1483) : 1486;
    }
  } else {
    return;
  }
  if (vidpom == expected || (neotlog && (vidpom == 12 || vidpom == 13))) return;
  // Reached only after a mismatch, so an empty kind gets 567 in place of the rule's own code, and
  // only where a filled one was expected.
  if (vidpom == 0) {
    e.add(567);
    return;
  }
  e.add(code, " (VidPom=" + plat::ltrim(fs(e, "VIDPOM")) + ")");
}

void PCHFOR_POM(CheckEnv& e) {
  auto& r = e.rec;
  const int f = r.inum("FOR_POM"), uslOk = r.inum("USL_OK"), nvid = e.rcx.NVID;
  const std::string F = "(For_Pom='" + fs(e, "FOR_POM") + "')";
  // Leaving here on a value outside 1 to 3 lets the rules below reckon with those three values
  // only.
  if (f < 1 || f > 3) {
    e.add(515, F);
    return;
  }
  // An empty case end counts as before February 2022, so the earlier rules and codes apply.
  const bool feb2022 = !e.rx.DDATE_END.empty() && e.rx.DDATE_END >= Date::fromYmd(2022, 2, 1);
  const int overBase = r.inum("OVER_BASE");
  // a round-the-clock stay: above-base care is planned (3), other care any form but urgent (2)
  // until February 2022
  auto roundTheClock = [&](int laterCode, int earlierCode) {
    // For example, NVID 3, USL_OK 1, OVER_BASE 0 and FOR_POM 2 give 1635 for a case ended on
    // 31.01.2022 and pass for one ended on 01.02.2022. With OVER_BASE 1 or 2 only 3 passes,
    // whatever the date.
    if (overBase == 1 || overBase == 2) {
      if (f != 3) e.add(nvid == 2 ? 560 : (feb2022 ? laterCode : earlierCode), F);
    } else if (!(f == 1 || f == 3 || (f == 2 && feb2022))) {
      e.add(feb2022 ? laterCode : earlierCode, F);
    }
  };
  switch (nvid) {
    case 1:
      // The parameter reverses the rule for a polyclinic record: with it only 2 passes, without it
      // only 3.
      if (holds(e.rx.CPARAM_EX, "{NEOTLOG=1}")) {
        if (f != 2) e.add(1492, F);
      } else if (f != 3) {
        e.add(uslOk == 2 ? 1499 : 1491, F);
      }
      break;
    case 2:
      if (uslOk == 1) roundTheClock(1911, 1490);
      else if (f != 3) e.add(1499, F);
      break;
    case 3:
      if (uslOk == 3) {
        if (f != 3) e.add(1563, F);
      } else if (uslOk == 1) {
        roundTheClock(1912, 1635);
      }
      break;
    case 4:
      if (f != 1 && f != 2) e.add(1500, F);
      break;
    default:
      break;
  }
}

void PCHKVAL(CheckEnv& e, const std::string& q) {
  auto& r = e.rec;
  const std::string qual = plat::rtrim(q);
  // Stored before the brigade test, because that test reads KVAL back from the record and must see
  // the new value. A blank argument leaves the field as it was.
  if (!qual.empty() && r.has("KVAL")) r.put("KVAL", Value(qual));
  if (e.rcx.NVID != 4) return;
  const std::string kval = plat::rtrim(r.text("KVAL"));
  // Only the lowest bit of SP_BRIG counts: 3 has it set and clashes with "Ф", 2 has it clear and
  // clashes with "В". Other values of KVAL are not reported.
  const bool doctorBit = (r.inum("SP_BRIG") & 1) != 0;
  if ((kval == "В"_cp && !doctorBit) || (kval == "Ф"_cp && doctorBit))
    e.add(1626, "(Sp_Spec=" + fs(e, "SP_SPEC") + ", Sp_Brig=" + fs(e, "SP_BRIG") + ")");
}

int FVIDPOM32(CheckEnv& e) {
  const std::string g2 = e.rec.trim("GUID2");
  if (g2.empty()) return e.rec.inum("VIDPOM") == 32 ? 32 : -1;
  return e.rec.withOthers([&](WorkArea& a) {
    auto inGroup = [&] { return plat::rtrim(ftext(a, "GUID2")) == g2; };
    int order = 0;
    // Takes the first order whose key begins with GUID2+, compared in upper case and without outer
    // blanks, so that the group can be read by index instead of through the whole table.
    for (int n = 1; n <= a.orderCount() && !order; ++n)
      if (plat::left(plat::text::upper(plat::alltrim(a.orderKey(n))), 6) == "GUID2+") order = n;
    if (order > 0) {
      a.setOrder(order);
      // The loop tests the key itself, so a seek that lands on another group ends it at once. The
      // prefix test only bounds the walk; inGroup then asks for the exact GUID2, as a longer one
      // can begin with the same text.
      for (a.seek(Value(g2), true); !a.eof() && plat::rtrim(ftext(a, "GUID2")).rfind(g2, 0) == 0;
           a.skip())
        if (inGroup() && fint(a, "VIDPOM") == 32) return 32;
      return -1;
    }
    // Without such an order every record is read, with no order set.
    a.setOrder(0);
    for (a.goTop(); !a.eof(); a.skip())
      if (inGroup() && fint(a, "VIDPOM") == 32) return 32;
    return -1;
  });
}

RVMO_REGISTER_CHECK(PCHUSL_OK, [](CheckEnv& e, const Args&) {
  PCHUSL_OK(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHIDSP, [](CheckEnv& e, const Args&) {
  PCHIDSP(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHVIDPOM, [](CheckEnv& e, const Args&) {
  PCHVIDPOM(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHFOR_POM, [](CheckEnv& e, const Args&) {
  PCHFOR_POM(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHKVAL, [](CheckEnv& e, const Args& a) {
  // Called without an argument it passes an empty qualification: KVAL stays and only the brigade
  // test runs.
  PCHKVAL(e, a.empty() ? std::string() : a[0].text());
  return Value();
});
RVMO_REGISTER_CHECK(FVIDPOM32, [](CheckEnv& e, const Args&) { return Value(FVIDPOM32(e)); });

}  // namespace chk
