// checks/molinks.cpp: the MO status and referral-permission look-ups, the place of care, the MOs
// a record names (sent to, referring, outside specialist, attachment), the referral date, the
// department, the structural unit, the MO's permitted tariffs (TLIC, CHLICENZ), and their
// registration.
#include "checks/molinks.hpp"

#include <filesystem>
#include <vector>

#include "checks/onco.hpp"
#include "framework/msgbox.hpp"
#include "framework/window.hpp"
#include "platform/core/error.hpp"
#include "platform/db/lookup.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "recvcore/errtable.hpp"
#include "recvcore/moattr.hpp"
#include "startup/globals.hpp"
#include "startup/lookups.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using plat::db::PositionGuard;
using plat::db::WorkArea;

namespace {

std::string S(std::string_view s) { return std::string(s); }
std::string str(double n, int width) { return plat::formatNumber(n, width, 0); }
bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}
// An empty month counts as before every switch month, so the older rule then holds.
bool from(const std::string& month, const char* switchMonth) {
  return !month.empty() && month >= switchMonth;
}

// A number field of the record in its field's width.
std::string fieldNumber(const Record& r, std::string_view field) {
  const auto& f = r.area().field(r.area().fieldPos(field));
  return plat::formatNumber(r.num(field), f.width, f.dec);
}

// The record's speciality row in `DOC` (left on it); null when `DOC` is closed or lacks it.
WorkArea* specialityRow(CheckEnv& e) {
  // When DOC already stands on the speciality, the search is skipped and its order stays as it
  // was. Otherwise DOC is left in order 1 on the new row; no guard puts it back, so callers read
  // the row directly.
  WorkArea* doc = e.ws.find("DOC");
  if (!doc) return nullptr;
  const int spec = e.rec.inum("COD_SPEC");
  if (!doc->eof() && int(doc->get("NPP").number()) == spec) return doc;
  doc->setOrder(1);
  return doc->seekKey(str(spec, 4)) ? doc : nullptr;
}
// Falls back on the parameters kept in the run state when DOC gives no row.
std::string specialityParam(CheckEnv& e) {
  WorkArea* doc = specialityRow(e);
  return doc ? doc->get("PARAM_EX").text() : e.rx.CPARAM_EX;
}

// The `LPU` row of an MO code (order 1), found under a guard the caller holds.
bool seekMo(WorkArea& lpu, int code) {
  lpu.setOrder(1);
  return lpu.seekKey(str(code, 4));
}
bool isTerritory(WorkArea& lpu, int code) {
  // The key of order 2 may be longer than the code, so only its first four characters are
  // compared. LPU is left in order 2, which is why callers run seekMo before they read fields of
  // the MO.
  lpu.setOrder(2);
  return lpu.seekKey(str(code, 4), true) && lpu.currentKey(2).substr(0, 4) == str(code, 4);
}

// The end of the MO's financing (LPU stands on it): `FIN_END`, else the day before the first of
// `DATE_END`'s month.
Date financingEnd(WorkArea& lpu) {
  // FIN_END wins over DATE_END. With only DATE_END 15.03.2024 the financing ends on 29.02.2024. An
  // empty result means that no end is set.
  const Date fin = lpu.get("FIN_END").date(), end = lpu.get("DATE_END").date();
  if (!fin.empty()) return fin;
  if (!end.empty()) return end.bom() - 1;
  return Date();
}
bool financed(WorkArea& lpu, const Date& date) {
  // Without FOMC the MO is not financed at any date. With it, an empty end or an empty date counts
  // as financed, and the last day itself still belongs to the period.
  if (!lpu.get("FOMC").logical()) return false;
  const Date fin = financingEnd(lpu);
  return fin.empty() || date.empty() || !(date > fin);
}

// The patient is over 18 by years at the date's year.
bool adultByYears(CheckEnv& e, const Date& date) {
  // Only the years are subtracted: born 31.12.2005, the patient counts as over 18 on 01.01.2024
  // (19), while born 01.01.2005 he does not on 31.12.2023 (18). An empty date gives false.
  const Date birth = e.rec.date("DATE");
  return !birth.empty() && !date.empty() && date.year() - birth.year() > 18;
}

// The exception list holds the code at the date (false when `EXCLIST` is not open).
bool inList(CheckEnv& e, std::string_view list, int code, const Date& date) {
  return e.ws.find("EXCLIST") && rc::inExceptionList(list, code, date);
}

std::string yearMonthOf(const Date& d) { return d.empty() ? std::string() : d.dtos().substr(0, 6); }

}  // namespace

// ---- status look-ups ----------------------------------------------------------------------------

int FCHECKLPU(CheckEnv& e, int code, int mode, const Date& date) {
  // Returns 0 when no rule is broken, else the first status met: 1 a territory code, 2 not found
  // or LPU closed, 3 not financed, 4 not a master MO, 5 outside the register period, 6 age, 7 and
  // 9 TYPE2 is 0, 8 TYPE1 is 0. Callers map these to their own finding codes, so a changed number
  // must be changed there too. The guard gives LPU back its position.
  WorkArea* lpu = e.ws.find("LPU");
  if (!lpu) return 2;
  PositionGuard guard(*lpu);
  // Territories are tested first, so a code found in both orders is reported as a territory. The
  // seekMo that follows also puts LPU on the row read below.
  if (isTerritory(*lpu, code)) return 1;
  if (!seekMo(*lpu, code)) return 2;
  // Modes 2 and 7 judge the MO by its financing and return without the register period; the other
  // modes go on to that period.
  if (mode == 2 || mode == 7) {
    if (!financed(*lpu, date)) return 3;
    if (mode == 2) {
      const bool master = lpu->get("MASTER").logical();
      // A side effect for later checks: the flag is set once the MO proves financed, even if the
      // result is then 4 or 6.
      e.rx.LMASTER_FROM = master;
      if (!master && !inList(e, kListKdcFrom, code, date)) return 4;
      const Date npr = e.rec.date("NPR_DATE");
      // The age rule goes by the record's own NPR_DATE, not by the date passed in.
      if (!npr.empty() && rc::DEFLPU_AGE(code, yearMonthOf(npr)) == 1 && adultByYears(e, npr))
        return 6;
      return 0;
    }
    return lpu->get("TYPE2").number() == 0 ? 7 : 0;
  }
  // Both bounds are inclusive and an empty end leaves the period open, but an empty begin gives 5.
  // With an empty date the period is not tested at all.
  if (!date.empty()) {
    const rc::RegisterDates be = rc::DEFLPU_BE(code, date);
    const Date b = be.begin.isDate() ? be.begin.date() : Date();
    const Date en = be.end.isDate() ? be.end.date() : Date();
    if (b.empty() || b > date || (!en.empty() && en < date)) return 5;
  }
  if (mode == 4) {
    // TYPE1 and TYPE2 are read from the current row below, so LPU is put on the MO again after the
    // register look-up.
    lpu->setOrder(1);
    seekMo(*lpu, code);
    // The age limit is lifted only when both hold: the speciality parameters carry {CV19PCR=1} and
    // the exception list has the MO at this date.
    if (!date.empty() && rc::DEFLPU_AGE(code, yearMonthOf(date)) == 1 && adultByYears(e, date) &&
        !(contains(e.rx.CPARAM_EX, "{CV19PCR=1}") && inList(e, kListCv19Pcr, code, date)))
      return 6;
    const int uslOk = e.rec.inum("USL_OK");
    if (uslOk == 3 && lpu->get("TYPE1").number() == 0) return 8;
    if (uslOk == 1 && lpu->get("TYPE2").number() == 0) return 9;
  }
  return 0;
}

// True when LPUFROM has a row for the type, research and MO whose period holds the date. An empty
// date or a closed table gives false.
bool CHLPUFROM2(CheckEnv& e, int type, std::string_view research, int mo, const Date& date) {
  WorkArea* a = e.ws.find("LPUFROM");
  if (!a) return false;
  a->setOrder(2);
  // The key is ten characters wide: one for the type, five for the research and four for the MO.
  // An empty research, as PCHLPU_REF passes it, becomes five blanks.
  const std::string key = str(type, 1) + plat::padr(research, 5) + str(mo, 4);
  const bool ok =
      !date.empty() && plat::db::seekValidAt(*a, key, date, {"DATE_BEG", "DATE_END"}).valid;
  // Order 1 is set again for other users of the table; the record position is not put back.
  a->setOrder(1);
  return ok;
}

std::string FDEFRSLT(CheckEnv& e) {
  auto& r = e.rec;
  // The text starts with the bare number, and the name is added only when V009 is open and has the
  // result for this USL_OK. The name is read from the row the search leaves V009 on.
  std::string t = "(Rslt=" + fieldNumber(r, "RSLT");
  if (e.ws.find("V009") && rc::seekResultClassifier("V009", r.inum("USL_OK"), r.inum("RSLT")))
    t += " - \"" + plat::rtrim(e.ws.at("V009").get("RMPNAME").text()) + "\"";
  return t + ")";
}

// ---- place of care -------------------------------------------------------------------------------

bool FCHECKPLAC(CheckEnv& e, bool flag) {
  // The rules are tried in order and the first broken one ends the check, so a record gets at most
  // one place code. A fault also clears placeValid and returns false; this function does not set
  // placeValid back to true.
  auto& r = e.rec;
  const int place = r.inum("PLACE");
  const std::string p = fieldNumber(r, "PLACE");
  WorkArea* plac = e.ws.find("PLAC");
  auto fault = [&](int code, const std::string& detail) {
    e.add(code, detail);
    e.rx.placeValid = false;
    return false;
  };
  // A closed PLAC gives the same finding as a place that is not in it.
  if (!plac) return fault(53, "(Place=" + p + ")");
  plac->setOrder(1);
  if (!plac->seekKey(str(place, 2))) return fault(53, "(Place=" + p + ")");
  const int kind = int(plac->get("FUNICUM").number());
  const std::string d = "Place=" + p + " '" + plat::rtrim(plac->get("COMMENT").text()) + "'";
  const int nvid = e.rcx.NVID;
  // Padding to two characters guarantees that purpose[0] exists for an empty field.
  const std::string purpose = plat::padr(r.text("PURPOSE"), 2);
  const bool k = purpose[0] == S("К"_cp)[0];
  const std::string dp = "(" + d + ", Purpose=" + plat::rtrim(r.text("PURPOSE")) + ")";
  const bool reanim = contains(specialityParam(e), "{REANIM=");
  // NVID fixes the places: 1 takes kinds up to 3 except place 3, 2 takes places 5 and 14, 3 takes
  // 10 and 4 takes 20.
  if (nvid == 1 && (kind > 3 || place == 3)) return fault(54, "(" + d + ")");
  if (nvid == 2 && place != 5 && place != 14) return fault(55, "(" + d + ")");
  // For NVID 2 a speciality with {REANIM= needs purpose "К" and place 14 together. The next rule
  // is the reverse: another speciality may not have that pair on a record with DETAIL 0.
  if (nvid == 2 && reanim && !(k && place == 14)) return fault(57, dp);
  if (nvid == 2 && !reanim && r.inum("DETAIL") == 0 && k && place == 14) return fault(58, dp);
  if (nvid == 3 && place != 10) return fault(273, "(" + d + ")");
  if (nvid == 4 && place != 20) return fault(274, "(" + d + ")");
  if (WorkArea* doc = specialityRow(e)) {
    // The kind of the speciality must equal the kind of the place. Without a speciality row the
    // comparison is skipped.
    const int sk = int(doc->get("FUNICUM").number());
    if (sk != kind)
      return fault(1702, "(" + d + S(", в Place.dbf поле Funicum="_cp) + str(kind, 1) +
                             S(", в Special.dbf поле Funicum="_cp) + str(sk, 1) + ")");
  }
  // No rule was broken, so the caller's own value is handed back; a false passed in stays false.
  return flag;
}

// ---- the MO the patient was sent to ------------------------------------------------------------------

void PCHLPU_TO(CheckEnv& e) {
  auto& r = e.rec;
  const int to = r.inum("LPU_TO"), nvid = e.rcx.NVID, uslOk = r.inum("USL_OK");
  const int rslt = r.inum("RSLT");
  const Date date = e.rx.DDATE_END;
  auto add = [&](int code, const std::string& text = {}) {
    e.add(code, (text.empty() ? std::string() : text + " ") + "(Lpu_To=" +
                    fieldNumber(r, "LPU_TO") + ")");
  };
  // The one case of NVID 1 and 2 in which a receiving MO is expected: USL_OK 1 or 2 with result 2.
  // A code given otherwise gets 744, a missing one here gets 745.
  const bool hospitalTransfer = nvid <= 2 && (uslOk == 1 || uslOk == 2) && rslt == 2;
  if (to != 0) {
    if (nvid == 3) {
      add(870);
    } else if (nvid == 4 && e.rx.LEVAC) {
      // {EVAC2=1} forbids the code altogether. Otherwise mode 7 also asks for financing and a
      // non-zero TYPE2, which is the status that ends as 1310.
      if (contains(e.rx.CPARAM_EX, "{EVAC2=1}")) {
        add(1694);
      } else {
        const int s = FCHECKLPU(e, to, 7, date);
        if (s == 1) add(334);
        else if (s == 2) add(335);
        else if (s == 3) add(1309);
        else if (s != 0) add(1310);
      }
    } else if (nvid == 4) {
      // -1 and -2 are accepted without a look-up, and before the result is tested.
      if (to == -1 || to == -2) return;
      if (rslt != 2 && rslt != 3) {
        add(342, FDEFRSLT(e));
      } else {
        // Mode 0 runs only the rules common to all modes, so the status left for 1155 is 5,
        // outside the register period.
        const int s = FCHECKLPU(e, to, 0, date);
        if (s == 1) add(334);
        else if (s == 2) add(335);
        else if (s != 0) add(1155);
      }
    } else if (hospitalTransfer) {
      if (to == -1 || to == -2) return;
      // The own MO is caught before the look-up, which would accept it as a valid code.
      if (to == r.inum("COD_LPU")) {
        add(746, S("указан код МО, оказавшей МП"_cp));
        return;
      }
      // Mode 3 behaves as mode 0. All faults share code 746, and only the text tells them apart.
      const int s = FCHECKLPU(e, to, 3, date);
      if (s == 1) add(746, S("указан код территории"_cp));
      else if (s == 2) add(746, S("код МО не найден в справочнике LPU.DBF"_cp));
      else if (s != 0)
        add(746, S("указан код МО, которая на дату окончания оказания МП исключена (или не "
                   "включена) из регионального реестра МО (LPU.DBF)"_cp));
    } else {
      add(744, FDEFRSLT(e));
    }
    return;
  }
  if (hospitalTransfer) add(745);
  else if (nvid == 4 && (rslt == 2 || rslt == 3)) add(341, FDEFRSLT(e));
  // Stands apart from the chain above, so an evacuation call with result 2 or 3 and no receiving
  // MO gets both 341 and 1695.
  if (nvid == 4 && e.rx.LEVAC && contains(e.rx.CPARAM_EX, "{EVAC2=2}")) add(1695);
}

// ---- referring MO and referral date -----------------------------------------------------------------

namespace {

// A record of the current record's GUID2 group (other than it) with DS_ONK 1 or a malignant main
// diagnosis.
bool groupHasOncology(CheckEnv& e) {
  // A blank GUID2 forms no group; without this test all records with a blank link would count as
  // one case.
  const std::string guid2 = e.rec.text("GUID2");
  if (plat::isBlank(guid2)) return false;
  const long self = e.rec.recno();
  return e.rec.withOthers([&](WorkArea& src) {
    // A plain pass over the whole copy without an index, ended at the first match. PCHNPR_MO
    // therefore asks for it last.
    for (uint32_t n = 1; n <= src.lastRec(); ++n) {
      src.goTo(n);
      if (long(n) == self || src.get("GUID2").text() != guid2) continue;
      if (src.get("DS_ONK").number() == 1 || dsOnko(src.get("COD_MKB").text())) return true;
    }
    return false;
  });
}

}  // namespace

void PCHNPR_MO(CheckEnv& e) {
  // The code is first sought in the federal register, then turned into the MO number stored in
  // LPU_FROM, and only then judged by the rules of the record's NVID. An unlisted code stops the
  // check before LPU_FROM is written.
  auto& r = e.rec;
  const auto& rcx = e.rcx;
  const std::string npr = r.trim("NPR_MO");
  const Date nprDate = r.date("NPR_DATE");
  const int nvid = rcx.NVID, uslOk = r.inum("USL_OK"), forPom = r.inum("FOR_POM");
  const int own = r.inum("COD_LPU");
  const std::string d = "(Npr_MO='" + npr + "') ";
  const std::string dateText = "(Npr_Date=" + nprDate.dtoc() + ")";
  const std::string forPomText = "(For_Pom=" + fieldNumber(r, "FOR_POM");
  auto add = [&](int code, const std::string& t = {}) { e.add(code, d + t); };
  // An empty code is a finding only where a referral is required: an evacuation call, NVID 3, an
  // LKDC record, or a stay with USL_OK 2 or with USL_OK 1 and FOR_POM 3.
  if (npr.empty()) {
    if (nvid == 4 && e.rx.LEVAC) add(1124);
    else if (nvid == 3) add(1125);
    else if (e.rx.LKDC) add(1472);
    else if (nvid <= 2 && ((uslOk == 1 && forPom == 3) || uslOk == 2)) add(1473, " " + forPomText + ")");
    return;
  }
  // The register changes with receive month 202211, and the finding codes for "not listed" and
  // "not valid" change with it.
  const bool f032 = from(rcx.CYEARMONTH, "202211");
  const char* reg = f032 ? "F032" : "F003";
  WorkArea* regArea = e.ws.find(reg);
  bool listed = false;
  // The key is six characters wide, so a longer code is refused unsought. MCOD is compared in full
  // afterwards, so that a partial match does not pass. A closed register counts as not listed.
  if (regArea && npr.size() <= 6) {
    regArea->setOrder(1);
    listed = regArea->seekKey(plat::padr(npr, 6), true) &&
             plat::rtrim(regArea->get("MCOD").text()) == npr;
  }
  if (!listed) {
    add(f032 ? 1915 : 1146);
    return;
  }
  const std::string& home = su::homeRegion();
  const bool homeCode = !home.empty() && npr.compare(0, home.size(), home) == 0;
  // An MO of another region has no number in LPU, so its validity is tested in the register
  // itself. Without a referral date nothing more can be tested, and LPU_FROM gets -1.
  if (!homeCode) {
    if (nprDate.empty()) {
      r.put("LPU_FROM", Value(-1.0));
      return;
    }
    if (!rc::FSEEKF003(npr, nprDate, reg)) {
      // The exemption holds for own MO 815 on LMTR records while the exception list has it on the
      // first day of the period. A finding here does not end the check: LPU_FROM is still written
      // and the NVID rules still run.
      const bool exempt = rcx.LMTR && own == 815 &&
                          inList(e, kListNprMtr, own, rcx.firstDay);
      if (!exempt) add(f032 ? 1916 : 1152, dateText);
    }
  }
  // The part after the region prefix is the MO number: a home code ending in "0815" gives 815. Any
  // other region gives -1, which the rules below test for.
  const int from_ = homeCode ? int(plat::parseNumber(npr.substr(home.size()))) : -1;
  // Written before the NVID rules, so the record keeps the number even when one of them reports a
  // finding.
  r.put("LPU_FROM", Value(double(from_)));
  // Turns a FCHECKLPU status into one finding. A status the map lacks gets `other`, or passes
  // silently when `other` is 0.
  auto statusCodes = [&](int s, std::initializer_list<std::pair<int, int>> map, int other,
                         const std::string& t) {
    if (s == 0) return;
    for (const auto& [st, code] : map)
      if (st == s) {
        add(code, t);
        return;
      }
    if (other) add(other, t);
  };
  // Mode 4 adds the age and MO type rules to the common ones, and the map covers each status it
  // can return. An MO of another region is passed over only on LMTR records.
  if (nvid == 3) {
    if (rcx.LMTR && from_ == -1) return;
    if (nprDate.empty()) return;
    statusCodes(FCHECKLPU(e, from_, 4, nprDate),
                {{1, 1147}, {2, 1148}, {5, 1540}, {6, 672}, {8, 1562}, {9, 1595}}, 0, {});
    return;
  }
  if (nvid == 4) {
    // For NVID 4 only an evacuation call referred by an MO of the home region passes.
    if (!e.rx.LEVAC || from_ == -1) add(1150);
    return;
  }
  if (e.rx.LKDC) {
    // An MO of another region is accepted only on LMTR records; for the others it is a finding of
    // its own.
    if (from_ == -1) {
      if (!rcx.LMTR) add(1153);
      return;
    }
    // Mode 2 also sets LMASTER_FROM. The map lacks only its status 6, so 1127 reports the age
    // rule. When the MO refers to itself no look-up is made, and from 202305 the flag is copied
    // from the receive state instead.
    if (from_ != own && !nprDate.empty())
      statusCodes(FCHECKLPU(e, from_, 2, nprDate), {{1, 1147}, {2, 1148}, {3, 1470}, {4, 1151}},
                  1127, dateText);
    else if (from_ == own && from(e.rx.CYM2, "202305"))
      e.rx.LMASTER_FROM = rcx.LMASTER;
    return;
  }
  const bool bedNeed = nvid <= 2 && ((uslOk == 1 && forPom == 3) || uslOk == 2);
  const bool polyNeed = nvid == 1 && uslOk == 3 && from(rcx.CYEARMONTH, "202311");
  bool need = bedNeed || polyNeed;
  // The suspicion or diagnosis of a malignancy also justifies a referral, on this record or on
  // another of the same case. The search of the whole copy comes last, so it runs only when the
  // record itself gives no reason.
  if (!need && nvid <= 2 && r.inum("DISP_TYP") == 0)
    need = r.num("DS_ONK") == 1 || e.rx.LDS_ONKO || groupHasOncology(e);
  if (need) {
    // Mode 5 has no branch of its own in FCHECKLPU, so 1126 stands for status 5. The own MO and
    // MOs of other regions are not looked up.
    if (homeCode && from_ != own && !nprDate.empty())
      statusCodes(FCHECKLPU(e, from_, 5, nprDate), {{1, 1147}, {2, 1148}}, 1126, dateText);
    return;
  }
  // Reached when a referring MO is named but nothing on the record calls for one. The longer text
  // says that the case was searched too, so it is used only when GUID2 is filled.
  const std::string t =
      plat::isBlank(r.text("GUID2"))
          ? forPomText + ", Ds_Onk=0)"
          : forPomText + S(", в зак.случае нет ни одной записи с установленным признаком "
                           "подозрения на ЗНО (Ds_Onk=1)) или диагнозом ЗНО"_cp);
  add(nvid == 1 ? 1583 : 1582, t);
}

void PCHNPR_DATE(CheckEnv& e) {
  auto& r = e.rec;
  const Date npr = r.date("NPR_DATE");
  const std::string mo = r.trim("NPR_MO");
  const std::string d = "(Npr_Date=" + npr.dtoc() + ") ";
  const int nvid = e.rcx.NVID;
  // Date and MO code must be both filled or both empty: a code without a date gives 1141, a date
  // without a code 1135.
  if (npr.empty()) {
    if (!mo.empty()) e.add(1141, d + "(Npr_MO=" + mo + ")");
    return;
  }
  const Date birth = r.date("DATE"), beg = r.date("DATE_BEG"), post = r.date("DATE_POST");
  // One chain, so only the first broken rule is reported. The upper limit depends on NVID: 3 takes
  // dates up to DATE_BEG, 4 takes DATE_BEG only, the others take dates up to DATE_POST.
  if (mo.empty()) e.add(1135, d + "(Npr_MO=" + mo + ")");
  else if (!birth.empty() && npr < birth) e.add(1564, d);
  else if (nvid == 3 && !beg.empty() && npr > beg) e.add(1136, d);
  else if (nvid == 4 && !(npr == beg)) e.add(1157, d);
  else if (nvid != 3 && nvid != 4 && !post.empty() && npr > post)
    e.add(1585, d + " (Date_Post=" + post.dtoc() + ")");
}

// ---- outside specialist, department, attachment, structural unit ------------------------------------

void PCHLPU_REF(CheckEnv& e) {
  auto& r = e.rec;
  const int ref = r.inum("LPU_REF");
  const std::string d = "(Lpu_Ref=" + fieldNumber(r, "LPU_REF") + ")";
  const int dispTyp = r.inum("DISP_TYP");
  if (ref != 0) {
    // A component of a dispensary examination names the MO of the outside specialist; -2 is
    // accepted without a look-up.
    if (dispTyp > 0 && r.inum("DETAIL") > 0) {
      if (ref == -2) return;
      if (ref == r.inum("COD_LPU")) {
        // The own MO is not an error here: the field is cleared and a correction is noted. The old
        // text must be taken before the put, or the message would show the cleared value.
        const std::string old = fieldNumber(r, "LPU_REF");
        r.put("LPU_REF", Value(0.0));
        e.correction(S("Очищено поле LPU_REF (было Lpu_Ref="_cp) + old + "), " +
                     S("т.к. в записях, отражающих осмотры специалистов по диспансеризации и "
                       "мед.осмотрам, "_cp) +
                     S("поле заполняется только в случае привлечения специалиста из другой МО."_cp));
        return;
      }
      // From receive month 202308 the MO must be in the register at DATE_END, before that at
      // VISIT_DATE. Mode 1 adds no rule to the common ones.
      const Date date =
          from(e.rcx.CYEARMONTH, "202308") ? r.date("DATE_END") : r.date("VISIT_DATE");
      const int s = FCHECKLPU(e, ref, 1, date);
      if (s == 1) e.add(1115, d);
      else if (s == 2) e.add(1116, d);
      else if (s != 0) e.add(1156, d);
      return;
    }
    if (dispTyp == 0 && (r.num("DS_ONK") == 1 || e.rx.LDS_ONKO || r.num("HMP_ID") != 0)) {
      // Outside dispensary records the MO needs a row of type 3 in LPUFROM valid at the end of the
      // case; with no end date the permission is not tested.
      if (!e.rx.DDATE_END.empty() && !CHLPUFROM2(e, 3, "", ref, e.rx.DDATE_END)) e.add(1555, d);
      return;
    }
    e.add(e.rcx.NVID == 1 ? 1556 : e.rcx.NVID == 2 ? 1557 : 1558, d);
    return;
  }
  // With no MO named, a consultation mark of 1, 2 or 3 in CONS is a finding, since it calls for
  // one.
  const std::string cons = plat::alltrim(rc::FVALTAG(r.text("CONS"), "<PR_CONS>", "</PR_CONS>"));
  if (cons == "1" || cons == "2" || cons == "3") e.add(1554, d + ", (Pr_Cons=" + cons + ")");
}

void PCHPODR(CheckEnv& e) {
  auto& r = e.rec;
  const int podr = r.inum("PODR");
  const std::string d = "(Podr=" + fieldNumber(r, "PODR") + ")";
  // Only a record of NVID 2 with USL_OK 1 may name a department, and it must do so when DETAIL is
  // 0.
  const bool bedRecord = e.rcx.NVID == 2 && r.inum("USL_OK") == 1;
  if (podr == 0) {
    if (bedRecord && r.inum("DETAIL") == 0) e.add(1453, d);
    return;
  }
  if (!bedRecord) {
    e.add(1159, d);
    return;
  }
  if (r.inum("DETAIL") != 0) return;
  WorkArea* otd = e.ws.find("OTD");
  const int mo = r.inum("COD_LPU");
  // The key is the MO and the department, four characters each. The index key may be longer, hence
  // the comparison of the first eight characters after the search.
  const std::string key = str(mo, 4) + str(podr, 4);
  if (!otd) return;
  otd->setOrder(1);
  if (!otd->seekKey(key, true) || otd->currentKey(1).substr(0, 8) != key) {
    e.add(1160, d);
    return;
  }
  const Date end = r.date("DATE_END");
  if (!rc::FSEEKOTD(mo, podr, end)) {
    std::string t;
    // The department exists but is not valid at DATE_END. Its period is quoted only if OTD still
    // stands on this MO and department after the search; otherwise the dates would belong to
    // another row.
    if (!otd->eof() && int(otd->get("LPU").number()) == mo &&
        int(otd->get("IDOTD").number()) == podr)
      t = S(" (период действия отделения с "_cp) + otd->get("DATEBEG").date().dtoc() +
          S(" по "_cp) + otd->get("DATEEND").date().dtoc() + ")";
    e.add(1450, d + t);
    return;
  }
  WorkArea* doc = specialityRow(e);
  // Without a speciality row both values are 0, and the profile is sought with them. A closed
  // PROTD skips the test.
  const int idk = doc ? int(doc->get("IDK_PR").number()) : 0;
  const int typed = doc ? int(doc->get("TYPED").number()) : 0;
  if (e.ws.find("PROTD") && !rc::FSEEKPROTD(podr, idk, typed, end))
    e.add(1451, d + ", (IdK_Pr=" + str(idk, 3) + ", TypeD=" + str(typed, 1) + ")");
}

void PCHATTACH(CheckEnv& e, const Value& insurer, const Date& date) {
  auto& r = e.rec;
  const auto& rcx = e.rcx;
  const int attach = r.inum("ATTACH");
  // On LMTR records an attachment is cleared with a correction instead of a finding, and no other
  // rule runs.
  if (rcx.LMTR) {
    if (attach != 0) {
      const std::string old = fieldNumber(r, "ATTACH");
      r.put("ATTACH", Value(0.0));
      e.correction(S("Очищено поле 'Код МО прикрепления' (было Attach='"_cp) + old + "'): " +
                   S("Застрахованные на терр.других субъектов РФ не м.б. прикреплены к МО "
                     "Зар.Обл.."_cp));
    }
    return;
  }
  // The presence of the mode must be tested before it is dereferenced. The rest runs only for
  // automatic receives in a mode other than "5" with a code given.
  if (!rcx.LAUTO || !rcx.mode || *rcx.mode == "5" || attach == 0) return;
  const std::string code = fieldNumber(r, "ATTACH");
  // The insurer may come as nil, as a number or as text; nil, 0 and blank text all mean none. It
  // is a finding only together with NUMBER "-1".
  const bool noInsurer = insurer.isNil() || (insurer.isNumber() && insurer.number() == 0) ||
                         (insurer.isText() && plat::isBlank(insurer.text()));
  if (noInsurer && r.trim("NUMBER") == "-1") {
    e.add(113, "(Attach=" + code + ")");
    return;
  }
  WorkArea* lpu = e.ws.find("LPU");
  if (!lpu) return;
  PositionGuard guard(*lpu);
  if (isTerritory(*lpu, attach)) {
    e.add(240, "(Attach=" + code + ")");
    return;
  }
  if (!seekMo(*lpu, attach)) {
    e.add(116, "(Attach=" + code + ")");
    return;
  }
  const std::string d = "(Attach=" + code + ", " + plat::rtrim(lpu->get("NAME").text()) + ", " +
                        su::SEEKTER(attach) + ")";
  // LPU is sought again after SEEKTER, because the rules below read FOMC and MASTER from the
  // current row.
  if (!seekMo(*lpu, attach)) return;
  // The first broken rule is reported: financing at the date, then a master MO for NVID other than
  // 4, or a DEFSKOR_MP answer of 2 for NVID 4.
  if (!financed(*lpu, date)) e.add(114, d);
  else if (rcx.NVID != 4 && !lpu->get("MASTER").logical()) e.add(115, d);
  else if (rcx.NVID == 4 && rc::DEFSKOR_MP(attach, rcx.CYEARMONTH) != 2) e.add(368, d);
}

void PCHUIDSPMO(CheckEnv& e) {
  auto& r = e.rec;
  // The rule starts with CYM2 202505, and a work copy without the field is passed over.
  if (!from(e.rx.CYM2, "202505") || !r.has("UIDSPMO")) return;
  const std::string uid = r.trim("UIDSPMO");
  if (uid.empty()) {
    if (r.inum("DISP_OUT") == 0) e.add(2271);
    return;
  }
  const Date date = e.rx.DDATE_END;
  if (date.empty()) return;
  const std::string d = "(UIDSPMO=" + uid;
  WorkArea* f038 = e.ws.find("F038");
  // The key is 36 characters wide; a longer value cannot be a key, so it is reported as not found,
  // as is any value when F038 is closed.
  if (!f038 || uid.size() > 36) {
    e.add(2268, d + ")");
    return;
  }
  f038->setOrder(1);
  if (!f038->seekKey(plat::padr(uid, 36))) {
    e.add(2268, d + ")");
    return;
  }
  // The link goes from the unit to its MO (UIDMO), from there to the F032 row valid at the end of
  // the case, and that row's MCOD must be the code of the record's own MO.
  const std::string mo = plat::rtrim(f038->get("UIDMO").text());
  const std::string dm = d + ", F038->UIDMO=" + mo;
  WorkArea* f032 = e.ws.find("F032");
  bool valid = false;
  if (f032 && mo.size() <= 17) {
    PositionGuard g(*f032);
    f032->setOrder(2);
    valid = plat::db::seekValidAt(*f032, plat::padr(mo, 17), date, {"D_BEGIN", "D_END"}).valid;
    if (valid) {
      const std::string mcod = plat::rtrim(f032->get("MCOD").text());
      // COD_LPU 815 is expected as the home region code followed by "0815".
      const std::string want = su::homeRegion() + plat::padl(std::to_string(r.inum("COD_LPU")), 4, '0');
      if (mcod != want) e.add(2270, dm + ", F032->MCOD=" + mcod + ")");
      return;
    }
  }
  // Reached when F032 is closed, when UIDMO is longer than its key of 17, or when no row of the MO
  // is valid at the date.
  e.add(2269, dm + ")");
}

// ---- permitted tariffs ----------------------------------------------------------------------------

bool PCRTLIC(CheckEnv& e) {
  // Copies the permitted tariffs of the received MO from LIC to a temporary indexed table. It must
  // succeed before CHLICENZ is called, which does nothing while TLIC is not open.
  WorkArea* lic = e.ws.find("LIC");
  if (!lic) return false;
  const int window = fw::PSOOB(S("Ждите... | Идет создание временного файла TLIC.DBF"_cp));
  const std::string path = su::CPATHTMP + "TLIC.DBF";
  // An open TLIC of an earlier receive must be closed before its file is created anew and opened
  // exclusively.
  e.ws.close("TLIC");
  bool ok = false;
  try {
    plat::dbf::Structure fields;
    for (int i = 1; i <= lic->fieldCount(); ++i) fields.push_back(lic->field(i));
    plat::db::Workspace::SelectGuard keep(e.ws);
    // a stale copy of an earlier receive is replaced
    plat::db::Workspace::createTable(path, fields);
    su::NoErrorHandler quiet;
    if (!e.ws.use("TLIC", path, plat::db::OpenMode::Exclusive)) {
      rc::reportCreateFailure(path, 32);
    } else {
      WorkArea& t = e.ws.at("TLIC");
      PositionGuard g(*lic);
      lic->setOrder(1);
      const std::string mo = str(e.rcx.mo, 4);
      lic->seekKey(mo, true);
      // The search may stop on the next MO's row when this one has none, so the loop tests the key
      // itself; the table then stays empty and is still a valid result.
      while (!lic->eof() && lic->currentKey(1).substr(0, 4) == mo) {
        t.append();
        for (int i = 1; i <= lic->fieldCount(); ++i) t.put(i, lic->get(i));
        lic->skip(1);
      }
      t.flush();
      // The key order serves `permitted`, which seeks by speciality, purpose and the year and
      // month of DtBegin. A change here must be made in the key built there too.
      t.createIndex("STR(NppDoctor)+Purpose+DTOS(DtBegin)", su::CPATHTMP + "TLIC1.NTX");
      ok = true;
    }
  } catch (const plat::Error& err) {
    rc::reportCreateFailure(path, err.info().osCode);
    ok = false;
  }
  // On failure the table is closed, so that CHLICENZ skips its test instead of judging by a
  // half-filled table.
  if (!ok) e.ws.close("TLIC");
  // Reached on both paths, since the errors are caught above; a negative number means that no
  // window was opened.
  if (window >= 0) fw::XPWCLOSE();
  return ok;
}

namespace {

struct Permission {
  bool ok = false;
  Date begin, end;  // the stopping row's period, when it is the speciality's and purpose's
  // True when a row of the speciality and purpose was found, even if its period does not hold the
  // date; CHLICENZ then quotes that period.
  bool row = false;
};

// Finds the row that decides for a speciality and purpose: the first that begins in the given
// month, else the latest that begins earlier. The table must be in order 1.
Permission permitted(WorkArea& t, int spec, const std::string& purpose, const std::string& month,
                     const Date& date) {
  Permission p;
  const std::string code = str(spec, 4) + purpose;
  const bool hit = t.seekKey(code + month, true);
  (void)hit;
  // With rows beginning 01.01.2023 and 01.03.2024 and month 202402 the search stops on the second
  // row, and one step back gives the first. When the search runs off the end, the step leads to
  // the last row.
  if (t.eof() || t.currentKey(1).substr(0, code.size() + 6) != code + month) t.skip(-1);
  if (t.bof() || t.eof()) return p;
  // The step back may land on another speciality or purpose, or the table may hold none of this
  // one; then nothing is permitted and no period is given.
  if (int(t.get("NPPDOCTOR").number()) != spec || plat::padr(t.get("PURPOSE").text(), 2) != purpose)
    return p;
  p.row = true;
  p.begin = t.get("DTBEGIN").date();
  p.end = t.get("DTEND").date();
  // Both ends are inclusive, and an empty end leaves the permission open.
  p.ok = !(p.begin > date) && (p.end.empty() || !(p.end < date));
  return p;
}

// Collects findings over all records of the receive, one per key; the text of the first one is
// kept and repeats are dropped.
void addFinding(CheckEnv& e, const std::string& key, const std::string& text, int group) {
  auto& list = e.totals.licenceFindings;
  for (const Value& f : list.items())
    if (f.isArray() && !f.items().empty() && f.items()[0].text() == key) return;
  list.items().push_back(Value::array({Value(key), Value(text), Value(double(group))}));
}

}  // namespace

void CHLICENZ(CheckEnv& e) {
  auto& r = e.rec;
  const int nvid = e.rcx.NVID;
  const Date date = e.rx.DDATE_END;
  WorkArea* t = e.ws.find("TLIC");
  if (!t || nvid < 1 || nvid > 3 || date.empty()) return;
  // A dispensary record is passed over when its speciality is the one of the examination itself or
  // when the specialist comes from another MO.
  if (nvid == 1 && r.inum("DISP_TYP") > 0 &&
      (r.inum("COD_SPEC") == r.inum("DISP_SPEC") || r.inum("LPU_REF") != 0))
    return;
  WorkArea* doc = specialityRow(e);
  WorkArea* plac = e.ws.find("PLAC");
  if (!doc || !plac) return;
  plac->setOrder(1);
  if (!plac->seekKey(str(r.inum("PLACE"), 2))) return;
  const int kind = int(doc->get("FUNICUM").number());
  // A place and speciality of different kinds are already reported by FCHECKPLAC as 1702, so the
  // tariff is not judged on top of that.
  if (int(plac->get("FUNICUM").number()) != kind) return;
  // `permitted` relies on this order for its search and its step back.
  t->setOrder(1);
  const int spec = r.inum("COD_SPEC");
  const std::string month = date.dtos().substr(0, 6);
  const std::string monthText = ", " + rc::CMONTH(date) + ", " + std::to_string(date.year());
  const std::string param = doc->get("PARAM_EX").text();
  const bool specTar = contains(param, "SPEC_TAR");
  const std::string base = plat::rtrim(doc->get("NAME").text()) + "(" +
                           (doc->get("TYPED").number() == 1 ? S("дет"_cp) : S("взр"_cp)) +
                           S(") (код "_cp) + str(spec, 4);
  const std::string kval = r.trim("KVAL");
  auto report = [&](int code, const std::string& key, const std::string& text) {
    // The record's own finding carries the text only for LMTR; the totals get it in either case.
    e.add(code, e.rcx.LMTR ? "(" + text + ")" : std::string());
    addFinding(e, key, text, kind);
  };
  // With KVAL empty the tariff may be the general one or the "Ф" one, and either is enough. The
  // key is the speciality alone, so the totals keep a single line for it whatever the month,
  // unlike the key at the end.
  if (nvid == 1 && kind == 1 && kval.empty()) {
    if (permitted(*t, spec, "  ", month, date).ok || permitted(*t, spec, S("Ф "_cp), month, date).ok)
      return;
    report(specTar ? 1779 : 1778, str(spec, 4), base + ")" + monthText);
    return;
  }
  std::string p = "  ";
  // The purpose decides which tariff is sought: the record's own for NVID 2 and for kind 2 of NVID
  // 1, "Ф" for that KVAL, and blank otherwise.
  if (nvid == 2 || (nvid == 1 && kind == 2)) p = plat::padr(r.text("PURPOSE"), 2);
  else if (nvid == 1 && kval == S("Ф"_cp)) p = S("Ф "_cp);
  const Permission perm = permitted(*t, spec, p, month, date);
  if (perm.ok) return;
  std::string text = base + (specTar ? S(", спец.тар."_cp) : std::string()) + ")";
  if (!plat::isBlank(p)) {
    std::string pt;
    if (nvid == 2) pt = p.substr(0, 1) + (kind == 4 ? S("С"_cp) : std::string());
    else if (nvid == 1 && kind == 2) pt = p.substr(0, 1) == S("Д"_cp) ? S("ДС"_cp) : S("СД"_cp);
    else pt = S("Фельдш.помощь"_cp);
    text += ", " + pt;
  }
  text += monthText;
  if (perm.row) {
    // The period is quoted only if it begins or ends inside the month of the case, cut to that
    // month. A permission from 10.03.2024 with no end, for a case ended 05.03.2024, is shown as
    // 10.03.2024 to 31.03.2024.
    const Date first = date.bom(), last = date.eom();
    const bool lateBegin = perm.begin > first && !(perm.begin > last);
    const bool earlyEnd = !perm.end.empty() && perm.end < last && !(perm.end < first);
    if (lateBegin || earlyEnd) {
      const Date b = perm.begin > first ? perm.begin : first;
      const Date en = perm.end.empty() || perm.end > last ? last : perm.end;
      text += S(" (разрешено с "_cp) + b.dtoc() + S(" по "_cp) + en.dtoc() + ")";
    }
  }
  // LKSG takes precedence over the special tariff. Purpose and month are part of the key, so each
  // combination gets its own line in the totals.
  report(e.rx.LKSG ? 1777 : (specTar ? 1779 : 1778), str(spec, 4) + p + month, text);
}

// ---- registration -----------------------------------------------------------------------------------

RVMO_CHECK_FAMILY(molinks)
RVMO_REGISTER_CHECK(FCHECKLPU, [](CheckEnv& e, const Args& a) {
  // A missing third argument, or one that is not a date, becomes an empty date, with which the
  // register period is not tested.
  return Value(double(FCHECKLPU(e, int(a.at(0).number()), int(a.at(1).number()),
                                a.size() > 2 && a[2].isDate() ? a[2].date() : Date())));
});
RVMO_REGISTER_CHECK(CHLPUFROM2, [](CheckEnv& e, const Args& a) {
  return Value(CHLPUFROM2(e, int(a.at(0).number()), a.at(1).isText() ? a[1].text() : "",
                          int(a.at(2).number()),
                          a.size() > 3 && a[3].isDate() ? a[3].date() : Date()));
});
RVMO_REGISTER_CHECK(FDEFRSLT, [](CheckEnv& e, const Args&) { return Value(FDEFRSLT(e)); });
RVMO_REGISTER_CHECK(FCHECKPLAC, [](CheckEnv& e, const Args& a) {
  // The flag is true unless a logical false is passed.
  return Value(FCHECKPLAC(e, a.empty() || !a[0].isLogical() || a[0].logical()));
});
RVMO_REGISTER_CHECK(PCHLPU_TO, [](CheckEnv& e, const Args&) {
  PCHLPU_TO(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHNPR_MO, [](CheckEnv& e, const Args&) {
  PCHNPR_MO(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHNPR_DATE, [](CheckEnv& e, const Args&) {
  PCHNPR_DATE(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHLPU_REF, [](CheckEnv& e, const Args&) {
  PCHLPU_REF(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHPODR, [](CheckEnv& e, const Args&) {
  PCHPODR(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHATTACH, [](CheckEnv& e, const Args& a) {
  // A missing insurer is passed as nil, which counts as none, and a missing date as empty, for
  // which only FOMC decides the financing.
  PCHATTACH(e, a.empty() ? Value() : a[0], a.size() > 1 && a[1].isDate() ? a[1].date() : Date());
  return Value();
});
RVMO_REGISTER_CHECK(PCHUIDSPMO, [](CheckEnv& e, const Args&) {
  PCHUIDSPMO(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCRTLIC, [](CheckEnv& e, const Args&) { return Value(PCRTLIC(e)); });
RVMO_REGISTER_CHECK(CHLICENZ, [](CheckEnv& e, const Args&) {
  CHLICENZ(e);
  return Value();
});

}  // namespace chk
