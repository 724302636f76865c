// checks/incentive.cpp: the regional incentive block, its placement, its tags and its
// appointment blocks, and their registration.
#include "checks/incentive.hpp"

#include <set>

#include "checks/molinks.hpp"
#include "checks/recfields.hpp"
#include "checks/tags.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;

namespace {

std::string S_(std::string_view v) { return std::string(v); }

// What every rule of the block reads once.
struct Block {
  std::string text;   // STIMULQX right-trimmed
  std::string xfile;  // XFILE right-trimmed, "" when the copy has no such field
  // Detail texts made once for the findings: S is the bare StimulQX text, B puts it in
  // parentheses, F adds the file name in front, P adds DETAIL and DS_ONK as read from the record.
  std::string S, B, F, P;
  // True when DISP_TYP is not 0; most tag rules turn on it.
  bool disp = false;
};

Block readBlock(const CheckEnv& e) {
  Block b;
  auto& r = e.rec;
  b.text = r.trim("STIMULQX");
  b.xfile = r.has("XFILE") ? r.trim("XFILE") : std::string();
  b.S = "StimulQX=\"" + b.text + "\"";
  b.B = "(" + b.S + ")";
  b.F = S_("(имя файла "_cp) + b.xfile + ", " + b.S + ")";
  b.P = "(Detail=" + fstr(r.area(), "DETAIL") + ", Ds_Onk=" + fstr(r.area(), "DS_ONK") + ", " +
        b.S + ")";
  b.disp = r.inum("DISP_TYP") != 0;
  return b;
}

bool startsWith(const std::string& s, char c) { return !s.empty() && s[0] == c; }

// A polyclinic-type malignancy record of a "C" file: COD_MKB beginning with "C", USL_OK 3, a place
// other than 10 and not a visit of an appeal.
bool malignantVisit(const CheckEnv& e) {
  auto& r = e.rec;
  return plat::left(r.text("COD_MKB"), 1) == "C" && r.inum("USL_OK") == 3 &&
         r.inum("PLACE") != 10 && r.inum("OBR_VIS") != 2;
}

// The component of a suspected malignancy: DETAIL 1 or 4 with DS_ONK 1.
bool suspectedComponent(const CheckEnv& e) {
  const int detail = e.rec.inum("DETAIL");
  return (detail == 1 || detail == 4) && e.rec.inum("DS_ONK") == 1;
}

// A personal number as tested: from receive month 202205 written with "-" and blanks too.
std::string personalNumber(const CheckEnv& e, const std::string& v) {
  // The six-digit months compare correctly as text. Before 202205 a number written with "-" or
  // blanks goes to the number tests unchanged; the callers put the raw value, not this result, in
  // the finding.
  if (e.rcx.CYEARMONTH < "202205") return v;
  return plat::strtran(plat::strtran(v, "-", ""), " ", "");
}

// True when the code is 1..width digits and a row of the table (the code right-aligned).
bool codeOf(CheckEnv& e, const char* alias, const std::string& v, int width) {
  // The length test comes first so that the padding only ever adds blanks: "123" with width 4 is
  // sought as " 123". The callback is empty because only the answer of withRow matters.
  if (int(v.size()) > width || !rc::DIGNAME(v)) return false;
  return withRow(e, alias, plat::padl(v, width), [](plat::db::WorkArea&) {});
}

// 2: where the block may stand; true when a rule applied (no tag is read then).
bool misplaced(CheckEnv& e, const Block& b, const std::string& month) {
  // The first rule that fits wins, so one block gets at most one placement code. The period of the
  // whole test is CYM2, while the two dispensary rules go by the case-end month: DETAIL 1 with
  // DS_ONK 1 gives 1864 in 202206, but passes on to the "C" file test from 202207. An empty month
  // sorts below every period and so falls under the earlier rule.
  if (e.rx.CYM2 < "202203") return false;
  if (e.rcx.LMTR) {
    e.add(1862, b.B);
  } else if (startsWith(b.xfile, 'H') || startsWith(b.xfile, 'T')) {
    e.add(1863, b.F);
  } else if (month < "202207" && b.disp &&
             (e.rec.inum("DETAIL") != 0 || e.rec.inum("DS_ONK") == 0)) {
    e.add(1864, b.P);
  } else if (month >= "202207" && b.disp && !suspectedComponent(e)) {
    e.add(1899, b.P);
  } else if (startsWith(b.xfile, 'C') && !malignantVisit(e)) {
    e.add(1865, b.F);
  } else {
    return false;
  }
  return true;
}

// 3: the tags of the block, each tested only when it holds a value.
void tags(CheckEnv& e, const Block& b) {
  const std::string& t = b.text;
  // From CYM2 202203 a value in any of the doctor, date and Lpu_Ds tags is itself the finding and
  // its content is not tested. MKB_O and KOD_TNM do not use this switch and have periods of their
  // own.
  const bool late = e.rx.CYM2 >= "202203";
  auto tag = [&](const char* name) { return FVALTAG(t, openTag(name), closeTag(name)); };
  auto detail = [&](const char* label, const std::string& v) {
    return "(" + std::string(label) + "=" + v + "; " + b.S + ")";
  };
  if (const std::string v = tag("IDDOKT"); !v.empty()) {
    const std::string n = personalNumber(e, v);
    if (late)
      e.add(1870, detail("IdDokt", v));
    else if (!b.disp)
      e.add(1732, detail("IdDokt", v));
    else if (!rc::FPERS_NUM_(n))
      e.add(1733, detail("IdDokt", v));
    else if (!rc::CHECKPF_(n))
      e.add(1734, detail("IdDokt", v));
  }
  if (const std::string v = tag("DATE_USL"); !v.empty()) {
    if (late)
      e.add(1871, b.B);
    else if (xmlDate(v).empty())
      e.add(1844, b.B);
  }
  // Stays empty unless DATE_DS holds a date that was accepted below. The Lpu_Ds test uses it, so
  // DATE_DS must be read first.
  Date finding;
  if (const std::string v = tag("DATE_DS"); !v.empty()) {
    if (late)
      e.add(1872, b.B);
    else if (b.disp)
      e.add(1741, b.B);
    else if (xmlDate(v).empty())
      e.add(1842, b.B);
    else
      finding = xmlDate(v);
  }
  // The MO is looked up at the date of the finding; without an accepted date the code is not
  // tested. The length and digit tests must precede std::stoi, which throws on text that does not
  // begin as a number. Mode 8 has no branch of its own in FCHECKLPU, so only the territory,
  // existence and register period rules apply.
  if (const std::string v = tag("LPU_DS"); !v.empty()) {
    if (late)
      e.add(1873, detail("Lpu_Ds", v));
    else if (b.disp)
      e.add(1745, detail("Lpu_Ds", v));
    else if (!finding.empty() &&
             (v.size() > 4 || !rc::DIGNAME(v) || FCHECKLPU(e, std::stoi(v), 8, finding) != 0))
      e.add(1746, detail("Lpu_Ds", v));
  }
  if (const std::string v = tag("DATE_DN"); !v.empty()) {
    if (late)
      e.add(1874, b.B);
    else if (b.disp)
      e.add(1743, b.B);
    else if (xmlDate(v).empty())
      e.add(1843, b.B);
  }
  if (const std::string v = tag("DATE_SOGL"); !v.empty()) {
    if (late)
      e.add(1875, b.B);
    else if (xmlDate(v).empty())
      e.add(1845, b.B);
  }
  // The one tag here whose absence is a finding too: 1866, from CYM2 202207, on a record that is
  // not dispensary.
  if (const std::string v = tag("MKB_O"); !v.empty()) {
    if (b.disp)
      e.add(1737, detail("Mkb_O", v));
    else if (!codeOf(e, "MKB_O", v, 4))
      e.add(1738, detail("Mkb_O", v));
  } else if (e.rx.CYM2 >= "202207" && !b.disp) {
    e.add(1866, b.B);
  }
  if (const std::string v = tag("KOD_TNM"); !v.empty()) {
    if (e.rx.CYM2 >= "202301")
      e.add(1867, detail("Kod_TNM", v));
    else if (b.disp)
      e.add(1739, detail("Kod_TNM", v));
    else if (!codeOf(e, "TNM", v, 5))
      e.add(1740, detail("Kod_TNM", v));
  }
}

// One appointment block k (1-based) of a dispensary record.
void appointmentBlock(CheckEnv& e, const Block& b, const std::string& month, int k,
                      const std::string& block, std::set<std::string>& seen) {
  // An empty block gets 1757 alone, without the findings for its missing tags.
  if (block.empty()) {
    e.add(1757, b.B);
    return;
  }
  const std::string I = S_("назначение по результатам дисп./мед.осмотра № "_cp) +
                        std::to_string(k) + ": '" + block + "'; " + b.S;
  auto tag = [&](const char* name) { return FVALTAG(block, openTag(name), closeTag(name)); };
  if (const std::string n = tag("NAZ_N"); !n.empty()) {
    const std::string d = "(Naz_N=" + n + "; " + I + ")";
    // Up to 202202 Naz_N is the ordinal of the block, compared as text, so "01" in the first block
    // fails. From 202203 it is the number of an appointment, which must be listed in ANAZ_N_R and
    // may come in any order.
    if (month >= "202203") {
      // What passes has at most two characters and no leading zero, so one number cannot enter the
      // set of seen numbers in two spellings.
      if (!rc::DIGNAME(n) || n.size() > 2 || n[0] == '0') {
        e.add(1750, d);
      } else {
        bool listed = false;
        for (const auto& a : e.rx.ANAZ_N_R.items())
          if (a.isArray() && !a.items().empty() && a.items()[0].number() == std::stoi(n))
            listed = true;
        if (!listed) e.add(1869, d);
        // The set is shared by the blocks of one record, so the second block with the same number
        // is reported. A number that is unlisted as well gets both 1869 and 1750.
        if (!seen.insert(n).second) e.add(1750, S_("(дубль Naz_N="_cp) + n + "; " + I + ")");
      }
    } else if (!rc::DIGNAME(n) || n != std::to_string(k)) {
      e.add(1750, d);
    }
  } else {
    e.add(1751, "(" + I + ")");
  }
  if (const std::string v = tag("NAZ_IDDOKT"); !v.empty()) {
    const std::string n = personalNumber(e, v);
    const std::string d = "(Naz_IdDokt=" + v + "; " + I + ")";
    // The rule turns round at 202207: before it a missing doctor number is the finding (1754),
    // from it a given one is (1901).
    if (month >= "202207")
      e.add(1901, "(" + I + ")");
    else if (!rc::FPERS_NUM_(n))
      e.add(1752, d);
    else if (!rc::CHECKPF_(n))
      e.add(1753, d);
  } else if (month < "202207") {
    e.add(1754, "(" + I + ")");
  }
  if (const std::string v = tag("NAZ_DATE"); !v.empty()) {
    // An unreadable date gets 1846 at once. The comparison with DATE_POST starts with receive
    // month 202203; the same day is accepted, and an empty DATE_POST skips it.
    const Date date = xmlDate(v);
    const Date post = e.rec.date("DATE_POST");
    if (date.empty())
      e.add(1846, "(" + I + ")");
    else if (e.rcx.CYEARMONTH >= "202203" && !post.empty() && date < post)
      e.add(1846, S_("(не м.б. ранее даты начала диспансеризации "_cp) + post.dtoc() + ", " +
                      "Naz_Date=" + v + "; " + I + ")");
  } else {
    e.add(1755, "(" + I + ")");
  }
}

void appointments(CheckEnv& e, const Block& b, const std::string& month) {
  // Only equal, non-zero counts let the blocks be read. Two opening tags with one closing tag give
  // 1757 and no block is tested; no tags at all matter only for a dispensary record from month
  // 202203.
  const int opens = NUMAT(openTag("NAZ"), b.text), closes = NUMAT(closeTag("NAZ"), b.text);
  if (opens != 0 && closes != 0 && opens == closes) {
    // Outside a dispensary record the blocks get one 1749 together, whatever they hold.
    if (!b.disp) {
      e.add(1749, b.B);
      return;
    }
    const TagBlocks blocks = readBlocks(b.text, "NAZ");
    std::set<std::string> seen;
    for (size_t k = 0; k < blocks.values.size(); ++k)
      appointmentBlock(e, b, month, int(k + 1), blocks.values[k], seen);
  } else if (opens != closes || opens != 0) {
    e.add(1757, b.B);
  } else if (month >= "202203" && b.disp) {
    e.add(month >= "202207" ? 1900 : 1868, b.B);
  }
}

}  // namespace

// Runs the appointment part alone: neither the STIMULQX tag count nor the placement is tested. The
// record must have the STIMULQX field, as only PCHSTIMULQX asks for it first.
void PSTIMULQXNAZ(CheckEnv& e, const std::string& month) { appointments(e, readBlock(e), month); }

void PCHSTIMULQX(CheckEnv& e, const std::string& month) {
  if (!e.rec.has("STIMULQX")) return;
  const Block b = readBlock(e);
  if (!b.text.empty()) {
    // The value tags are sought in the whole text, so exactly one opening and one closing STIMULQX
    // tag are demanded before anything is read from it.
    if (NUMAT(openTag("STIMULQX"), b.text) != 1 || NUMAT(closeTag("STIMULQX"), b.text) != 1) {
      e.add(1758, b.B);
      return;
    }
    // A misplaced block gets its placement code only; its tags and appointments are not read.
    if (misplaced(e, b, month)) return;
    tags(e, b);
    appointments(e, b, month);
    return;
  }
  // An empty field is a finding only from CYM2 202207 and outside LMTR, and only for the two kinds
  // of record that should carry a block: the suspected component (1860) and the malignancy visit
  // of a "C" file (1861).
  if (e.rx.CYM2 < "202207" || e.rcx.LMTR) return;
  if (b.disp && suspectedComponent(e))
    e.add(1860, "(Detail=" + fstr(e.rec.area(), "DETAIL") + ", Ds_Onk=" +
                    fstr(e.rec.area(), "DS_ONK") + ")");
  else if (startsWith(b.xfile, 'C') && malignantVisit(e))
    e.add(1861, S_("(имя файла "_cp) + b.xfile + ")");
}

// ---- registration ------------------------------------------------------------------------------------

RVMO_CHECK_FAMILY(incentive)

RVMO_REGISTER_CHECK(PCHSTIMULQX, [](CheckEnv& e, const Args& a) {
  // Without an argument the month is "", which compares below every period, so the earliest month
  // rules apply.
  PCHSTIMULQX(e, a.empty() ? std::string() : a[0].text());
  return Value();
});
RVMO_REGISTER_CHECK(PSTIMULQXNAZ, [](CheckEnv& e, const Args& a) {
  PSTIMULQXNAZ(e, a.empty() ? std::string() : a[0].text());
  return Value();
});

}  // namespace chk
