// payment/dispensary.cpp: the case attributes of dispensary and check-up records (PDEFDISP, PCHSG),
// the list of required examinations (PLIST_SPEC), the lines and lists of the case pass (FERR0,
// FERRDISP) and the registration of the record-loop steps and the case pass.
#include "payment/dispensary.hpp"

#include <cstdlib>

#include "checks/recfields.hpp"
#include "payment/dispensary_case.hpp"
#include "payment/passes.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"

namespace pay {

using namespace plat::text::literals;
using chk::fdate;
using chk::fint;
using chk::fnum;
using chk::fstr;
using chk::ftext;
using chk::str;
using plat::Date;
using plat::Value;
using plat::db::WorkArea;

namespace {

std::string S(std::string_view t) { return std::string(t); }
bool has(std::string_view text, std::string_view token) {
  return text.find(token) != std::string_view::npos;
}
// The non-blank items of a "," list, trimmed.
std::vector<std::string> commaItems(const std::string& text) {
  // Blank items are dropped, so "12, ,7" gives "12" and "7", and an empty text gives an empty
  // list.
  std::vector<std::string> out;
  size_t p = 0;
  while (p <= text.size()) {
    size_t q = text.find(',', p);
    if (q == std::string::npos) q = text.size();
    const std::string item = plat::alltrim(text.substr(p, q - p));
    if (!item.empty()) out.push_back(item);
    p = q + 1;
  }
  return out;
}
void putIf(chk::CheckEnv& e, const char* field, const Value& v) {
  if (e.rec.has(field)) e.rec.put(field, v);
}

// The case's type, stage and age group from the parameter text of its dispensary speciality.
int applyCase(chk::CheckEnv& e, const std::string& text, int dispSpec) {
  // atoi turns text that does not begin with a number into 0, and that 0 is still written.
  // DISP_LEVEL and AAGEDISP, by contrast, keep their earlier values when the text has no item for
  // them.
  const int type = std::atoi(chk::paramItem(text, "{DISP_TYP").c_str());
  putIf(e, "DISP_SPEC", Value(dispSpec));
  putIf(e, "DISP_TYP", Value(type));
  bool found = false;
  const std::string level = chk::paramItem(text, "{DISP_LEVEL", &found);
  if (found && !level.empty()) putIf(e, "DISP_LEVEL", Value(std::atoi(level.c_str())));
  const std::string ages = chk::paramItem(text, "{AGE", &found);
  std::vector<rc::FillRange> ranges;
  if (found) {
    ranges = rc::FFILLMAS(ages, "N");
    plat::Array rows;
    for (const auto& r : ranges) rows.push_back(Value::array({r.from, r.to}));
    e.rx.AAGEDISP = Value::array(rows);
  }
  // Type 4 needs one exact age: a single range with equal ends, such as 7 to 7, gives AGE_DISP 7,
  // while 7 to 8, two ranges or no range at all gives 1633.
  if (type == 4) {
    if (ranges.size() == 1 && ranges[0].from.number() == ranges[0].to.number())
      putIf(e, "AGE_DISP", Value(ranges[0].from.number()));
    else
      e.add(1633, "(PARAM_EX=" + text + ")");
  }
  return type;
}

// Fills DETAIL only where it is still 0, so a value PDEFDISP has just taken from the component's
// own text stays.
void componentDetail(chk::CheckEnv& e, int type) {
  if (e.rec.inum("DETAIL") == 0 && (type == 2 || type == 7 || type == 4)) putIf(e, "DETAIL", Value(4));
}

}  // namespace

// A non-zero `spec` brings the final record's text with it, so the attributes come straight from
// there. With 0 the record's own text decides: no {DISP_TYP= leaves the record as it is,
// {DISP_TYP= without {DETAIL= marks the dispensary speciality itself, and both together mark a
// component whose case is looked up through GUID2.
void PDEFDISP(chk::CheckEnv& e, int spec, const std::string& text) {
  auto& r = e.rec;
  if (spec != 0) {
    componentDetail(e, applyCase(e, text, spec));
    return;
  }
  const std::string own = e.rx.CPARAM_EX;
  if (!has(own, "{DISP_TYP=")) return;
  if (!has(own, "{DETAIL=")) {
    // The record's own COD_SPEC goes into DISP_SPEC. FERR0 and the case pass take the equality of
    // these two fields as the mark of a final record.
    applyCase(e, own, r.inum("COD_SPEC"));
    return;
  }
  int detail = std::atoi(chk::paramItem(own, "{DETAIL").c_str());
  if (detail == 1 && plat::alltrim(chk::paramItem(own, "{DISP_TYP")) == "4") detail = 4;
  putIf(e, "DETAIL", Value(detail));
  const std::string guid2 = r.trim("GUID2");
  const int finalSpec = guid2.empty() ? 0 : rc::FSEEKGUID1(guid2);
  const std::string finalText = finalSpec ? rc::FSEEKDOC(finalSpec) : std::string();
  // The final record's text must hold {DISP_TYP= and no {DETAIL=. An empty GUID2 or a lookup that
  // gives 0 leaves the text empty and ends here too. DETAIL is already written by then, the case
  // attributes are not.
  if (!has(finalText, "{DISP_TYP=") || has(finalText, "{DETAIL=")) {
    e.add(1632, "(Guid2=" + guid2 + ")");
    return;
  }
  componentDetail(e, applyCase(e, finalText, finalSpec));
}

// Depends on the DISP_TYP that PDEFDISP writes, so it has to see the record after that step. SG 0
// means there is nothing to check, and a mark outside types 1, 3 and 8 upwards gives 1628 and no
// further finding.
void PCHSG(chk::CheckEnv& e) {
  auto& r = e.rec;
  const int sg = r.inum("SG");
  if (sg == 0) return;
  const std::string detail = "(Sg=" + fstr(r.area(), "SG") + ")";
  const int t = r.inum("DISP_TYP");
  const bool examTypes = t == 1 || t == 3 || t >= 8;
  // no file counts as a diagnostic-centre file (1629)
  if (e.rcx.NVID != 1 || !examTypes) {
    e.add(1628, detail);
    return;
  }
  if (sg != 1 && sg != 2) e.add(1630, detail);
  if (sg == 1) {
    const Date at = e.rx.DDATE_END.empty() ? r.date("DATE_END") : e.rx.DDATE_END;
    // Age is a difference of calendar years, whatever the day and month: for an end date in 2025
    // the birth years 1987 to 2007 pass, as 38 to 18.
    const int age = at.year() - r.date("DATE").year();
    if (age < 18 || age > 38) e.add(430, detail);
  }
}

// Codes stand 5 characters apart, 4 of code and a comma, so "2346,2361" is compared at positions 0
// and 5 and a match cannot straddle two codes.
bool DispEntry::holds(int speciality) const {
  const std::string code = str(speciality, 4);
  for (size_t p = 0; p + 4 <= codes.size(); p += 5)
    if (codes.compare(p, 4, code) == 0) return true;
  return false;
}

// Reads DISPSPC once for each pair of detail and required mark, by the key prefix detail, type, 0,
// mark: detail 1, type 10, required is "11001". Within a detail the required rows come before the
// optional ones, and a speciality already listed for the stage is skipped, so the first row found
// decides its volume and mark. Without DISPSPC or its second order the list stays as it was.
void PLIST_SPEC(std::vector<DispEntry>& list, int type, double age, int stage, bool stomachOut,
                int sex, const Date& at) {
  WorkArea* t = chk::refArea("DISPSPC");
  if (!t || t->orderCount() < 2) return;
  plat::db::PositionGuard g(*t);
  t->setOrder(2);
  for (int detail : {1, 2, 4}) {
    for (int must : {1, 0}) {
      const std::string key = str(detail, 1) + str(type, 2) + str(0, 1) + str(must, 1);
      for (t->seekKey(key, true); !t->eof() && t->currentKey(2).compare(0, key.size(), key) == 0;
           t->skip()) {
        const int level = fint(*t, "LEVEL_DISP"), rowSex = fint(*t, "SEX");
        if (level != 0 && level != stage) continue;
        if (rowSex != 0 && !((rowSex == 1 && sex == 1) || (rowSex == 2 && sex == 0))) continue;
        if (age < fnum(*t, "AGE_BEGIN") || age > fnum(*t, "AGE_END")) continue;
        const Date beg = fdate(*t, "DATE_BEG"), end = fdate(*t, "DATE_END");
        if ((!beg.empty() && at < beg) || (!end.empty() && at > end)) continue;
        const int special = fint(*t, "SPECIAL_ID");
        if (stomachOut && has(rc::FSEEKDOC(special), "{EGD=1}")) continue;
        bool known = false;
        // Alternatives count as listed too: a row whose speciality an earlier entry of the stage
        // names in OR_SPEC adds nothing.
        for (const auto& en : list) known = known || (en.stage == stage && en.holds(special));
        if (known) continue;
        DispEntry en;
        en.codes = str(special, 4);
        for (const auto& alt : commaItems(ftext(*t, "OR_SPEC")))
          en.codes += "," + str(std::atoi(alt.c_str()), 4);
        en.must = must;
        en.concluding = type == 10 ? fint(*t, "DETAIL") : fint(*t, "TERAP");
        en.stage = stage;
        en.vol = fnum(*t, "VOL");
        en.kval = ftext(*t, "KVAL");
        en.special = special;
        list.push_back(en);
      }
    }
  }
}

// Describes the record the work area stands on, so the caller positions it first. One long line is
// followed by an indented line for each special mark. A component also gets the name of its case's
// speciality, which on a final record would repeat COD_SPEC.
std::string FERR0(chk::CheckEnv& e) {
  WorkArea& src = e.rec.area();
  const int t = fint(src, "DISP_TYP"), sex = fint(src, "SEX"), detail = fint(src, "DETAIL");
  const bool final = fint(src, "COD_SPEC") != 0 && fint(src, "COD_SPEC") == fint(src, "DISP_SPEC");
  const std::string novor = plat::alltrim(ftext(src, "NOVOR"));
  std::string out = "#" + str(double(src.recNo()), 6) + " " + ftext(src, "GUID1") + " " +
                    FSNPOLIC(src) + ", " + plat::rtrim(ftext(src, "FAMILY")) + " " +
                    plat::rtrim(ftext(src, "NAME")) + " " + plat::rtrim(ftext(src, "FATHER")) +
                    ", " + (sex == 0 ? S("жен"_cp) : sex == 1 ? S("муж"_cp) : S("?пол "_cp) + std::to_string(sex)) +
                    ", " + S("д/р "_cp) + fdate(src, "DATE").dtoc();
  if (!novor.empty() && novor != "0") out += S(", новорожд. "_cp) + novor;
  out += S(", № амб.карты "_cp) + ftext(src, "NHISTORY") + S(", период "_cp) +
         (t <= 2 || t >= 7 ? S("диспанс. "_cp) : S("мед.осмотра "_cp)) +
         fdate(src, "DATE_POST").dtoc() + "-" + fdate(src, "DATE_VIPIS").dtoc() + S(", дата "_cp) +
         (detail == 2 ? S("исслед. "_cp) : S("осмотра "_cp)) + dispRecordDate(e, src).dtoc() + ", " +
         fstr(src, "COD_SPEC") + " " + specialityNameOf(fint(src, "COD_SPEC")) + "(" +
         (t == 3 || t == 4 ? S("дет"_cp) : S("взр"_cp)) + ")" + " " + S(", док. "_cp) +
         ftext(src, "IDDOCT") + ", Kval=" + ftext(src, "KVAL") + S(", МКБ "_cp) +
         ftext(src, "COD_MKB") + ", Ishod=" + fstr(src, "ISHOD") + ", Rslt=" + fstr(src, "RSLT") +
         ", Guid2=" + ftext(src, "GUID2");
  const std::string lead = "\r\n        ";
  if (fint(src, "DELETED") == 5)
    out += lead + S("Запись о мед.услуге, снятой с оплаты по МЭК (кроме превышения МЗ)"_cp) +
           " (DELETED=5)";
  if (!final)
    out += lead + fstr(src, "DISP_SPEC") + " " + specialityNameOf(fint(src, "DISP_SPEC"));
  if (fint(src, "DELETED") == 7)
    out += lead + S("Запись неоплачиваемого случая диспансеризации/ мед.осмотра"_cp) + " (DELETED=7)";
  if (fint(src, "P_OTK") == 1)
    out += lead + S("Запись по отказу от прохождения "_cp) +
           (final ? S("диспансеризации/мед.осмотра в целом"_cp) : S("осмотра/исследования"_cp)) +
           " (P_OTK=1)";
  if (fint(src, "P_OTK") == 2)
    out += lead +
           S("Запись по исследованию, проведение которого невозможно по мед.показаниям"_cp) +
           " (P_OTK=2)";
  if (!final && fint(src, "DISP_OUT") == 1)
    out += lead +
           S("Запись по осмотру/исследованию, выполненному ранее и/или вне рамок диспансеризации"_cp) +
           " (DISP_OUT=1)";
  return out;
}

long FERRDISP(chk::CheckEnv& e, const std::vector<rc::ErrEntry>& list, long count) {
  if (list.empty()) return count;
  WorkArea& src = e.rec.area();
  if (e.rcx.modeIs("1") && fint(src, "DELETED") == 5 && !chk::FERRDELETED(e, list)) return count;
  std::string block;
  // The heading is written with the first listed record, while the count is still 0. A failed
  // write returns -1, which makes FCHECKDISP stop.
  if (count == 0)
    block = "\r\n" + S("Проверка данных по случаям диспансеризации или мед.осмотров"_cp) + "\r\n";
  block += FERR0(e);
  block += e.writer.mek(list, 2);
  if (!e.writer.writeList(1, block)) return -1;
  return count + 1;
}

// ---- registration ------------------------------------------------------------------------------

RVMO_CHECK_FAMILY(dispensary)

// (linked speciality, its parameter text): (0, "") for a record of a dispensary speciality
RVMO_REGISTER_CHECK(PDEFDISP, [](chk::CheckEnv& e, const chk::Args& a) {
  const int spec = a.size() > 0 ? int(a[0].number()) : 0;
  const std::string text = a.size() > 1 && a[1].isText() ? a[1].text() : std::string();
  PDEFDISP(e, spec, text);
  return Value();
});
RVMO_REGISTER_CHECK(PCHSG, [](chk::CheckEnv& e, const chk::Args&) {
  PCHSG(e);
  return Value();
});
// (number of dispensary records, mode)
RVMO_REGISTER_CHECK(FCHECKDISP, [](chk::CheckEnv& e, const chk::Args&) {
  return Value(double(FCHECKDISP(e)));
});

}  // namespace pay
