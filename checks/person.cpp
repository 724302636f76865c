// checks/person.cpp: the person and document checks of a record (names, sex text, reliability,
// special-case and newborn codes, identity document, social category, newborn weights), the text
// test CHSTRNUM, and their registration.
#include "checks/person.hpp"

#include <vector>

#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Value;

namespace {

std::string S(std::string_view s) { return std::string(s); }

// The 33 capitals, one byte each in the code page, so that a single `char` can be looked up. Small
// letters are absent: callers that accept them upper-case the character first.
const std::string& cyrillic() {
  static const std::string s = S("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ"_cp);
  return s;
}
const std::string kLatin = "QWERTYUIOPASDFGHJKLZXCVBNM";
const std::string kDigits = "0123456789";

bool isCyrillic(char c) { return cyrillic().find(c) != std::string::npos; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool endsWith(std::string_view s, std::string_view tail) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the tail.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}
bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

std::string sexDetail(int sex) { return "(SEX='" + plat::formatNumber(sex, 1, 0) + "')"; }

// A number field of the record in its field's width.
std::string fieldNumber(const Record& r, std::string_view field) {
  // Width and decimals come from the table's own structure, so the detail shows the number as the
  // field holds it.
  const auto& f = r.area().field(r.area().fieldPos(field));
  return plat::formatNumber(r.num(field), f.width, f.dec);
}

// Tells whether a rule that starts with `switchMonth` applies. Both are YYYYMM text, so string
// order is date order; the switch month itself counts, and an empty month counts as earlier.
bool from(const std::string& month, const char* switchMonth) {
  return !month.empty() && month >= switchMonth;
}

// The items of a "_" list, each one character of `allowed`, none smaller than the one before.
bool orderedItems(const std::vector<std::string>& items, std::string_view allowed) {
  // Equal neighbours pass, since only a smaller item is refused: "1", "3" is accepted and "3", "1"
  // is not. An empty list passes too, so callers test for a blank field themselves.
  char last = 0;
  for (const auto& it : items) {
    if (it.size() != 1 || !contains(allowed, it)) return false;
    if (it[0] < last) return false;
    last = it[0];
  }
  return true;
}
// The codes of a list field: the items FSTR2MAS gives (the field normalised and written back), a
// run of codes without separators ("12") read as its single characters.
std::vector<std::string> codeItems(std::string_view field) {
  // Takes the name of the field, not its text. As the field may be rewritten here, callers build
  // the details that quote it after this call.
  std::vector<std::string> out;
  for (const auto& it : rc::FSTR2MAS(field))
    for (char c : it) out.emplace_back(1, c);
  return out;
}
bool hasItem(const std::vector<std::string>& items, std::string_view item) {
  for (const auto& it : items)
    if (it == item) return true;
  return false;
}

// The row of the document type in `DOCTYPE` (the type left-padded to 2); null when it has none.
plat::db::WorkArea* docTypeRow(CheckEnv& env, std::string_view type) {
  // The table is left on the row found, so the caller reads the fields straight through the
  // returned pointer, before the next seek in `DOCTYPE`. A code longer than 2 characters is
  // refused without a seek.
  auto* t = env.ws.find("DOCTYPE");
  if (!t) return nullptr;
  const std::string code = plat::rtrim(type);
  if (code.empty() || code.size() > 2) return nullptr;
  t->setOrder(1);
  if (!t->seekKey(plat::padl(code, 2))) return nullptr;
  return t;
}

// An unknown type and an empty template both give "", which the callers treat as a template that
// allows no characters.
std::string templateOf(CheckEnv& env, std::string_view type, const char* field) {
  auto* t = docTypeRow(env, type);
  return t ? plat::rtrim(t->get(field).text()) : std::string();
}

// The series with every blank- or dash-separated Roman numeral replaced by its number.
std::string arabicSeries(const std::string& series) {
  // Collects characters into `part` and converts the part at each separator. Separators are kept,
  // and a part for which `ROMTONUM` gives no positive number is copied as it is: "IV-АБ" becomes
  // "4-АБ".
  std::string out, part;
  auto flush = [&] {
    const int n = part.empty() ? 0 : rc::ROMTONUM(part);
    out += n > 0 ? std::to_string(n) : part;
    part.clear();
  };
  for (char c : series) {
    if (c == ' ' || c == '-') {
      flush();
      out += c;
    } else {
      part += c;
    }
  }
  // The last part has no separator after it, so it is converted here.
  flush();
  return out;
}

// The fault of a series against a positional template ("" when none).
bool positionalSeriesFault(const std::string& series, const std::string& tmpl) {
  // Returns true at the first template position the series breaks. A Roman numeral (R) varies in
  // length, so dashes, blanks and Б letters are counted from the end of the series, and digits (9)
  // from its start. With template "R-ББ" and series "XIV-АБ", the dash is expected at index 6 - (4
  // - 2 + 1) = 3, where it stands, and the letters at 4 and 5.
  const int n = int(series.size()), t = int(tmpl.size());
  for (int p = 1; p <= t; ++p) {
    const char c = tmpl[size_t(p - 1)];
    if (c == 'R') {
      // The numeral is what stands before the first dash, or the whole series when there is none;
      // an empty numeral is a fault.
      const size_t dash = series.find('-');
      const std::string roman = series.substr(0, dash);
      if (roman.empty() || roman.find_first_not_of("IVXLC") != std::string::npos) return true;
    } else if (c == '-' || c == ' ' || S("Б"_cp)[0] == c) {
      const int idx = n - (t - p + 1);  // the same distance from the end
      // The series is too short to reach this template position.
      if (idx < 0) return true;
      const char s = series[size_t(idx)];
      if (c == '-' && s != '-') return true;
      if (c == ' ' && s != ' ') return true;
      // What remains here is the Б position, which takes any Cyrillic capital.
      if (c != '-' && c != ' ' && !isCyrillic(s)) return true;
    } else if (c == '9') {
      // A digit position beyond the end of the series is a fault, so a series that is too short
      // does not pass.
      if (p > n || !isDigit(series[size_t(p - 1)])) return true;
    }
  }
  return false;
}

}  // namespace

// ---- sex ---------------------------------------------------------------------------------------

std::string sexText(int sex) {
  if (sex == 0) return S("жен"_cp);
  if (sex == 1) return S("муж"_cp);
  return S("пол "_cp) + sexDetail(sex);
}

std::string FCHECKSEX(CheckEnv& env, int sex, bool patient) {
  // The entry does not stop the caller: the text is still returned, with the invalid value quoted
  // in it.
  if (sex != 0 && sex != 1) env.add(patient ? 2 : 241, sexDetail(sex));
  return sexText(sex);
}

// ---- CHSTRNUM -----------------------------------------------------------------------------------

bool CHSTRNUM(std::string_view text, std::string_view allowed, bool stripBlanks) {
  // Works by removal: what is left after dropping zeros and `allowed` characters must be
  // meaningful. With "-" allowed, "AB-0012" leaves "AB12" and passes, while "000" leaves nothing
  // and fails.
  const std::string trimmed = plat::rtrim(text);
  std::string s;
  for (char c : trimmed)
    if (c != '0' && !contains(allowed, std::string_view(&c, 1))) s += c;
  // The test looks at the original text, not at `s`. A leading blank keeps the blanks in, and they
  // then fail the character test below unless `allowed` had already removed them.
  if (stripBlanks && !(trimmed.size() && trimmed[0] == ' ')) {
    std::string t;
    for (char c : s)
      if (c != ' ') t += c;
    s = t;
  }
  if (s.empty()) return false;
  for (char c : s) {
    const char u = char(plat::text::upperChar((unsigned char)c));
    if (!((u >= '1' && u <= '9') || isCyrillic(u) || kLatin.find(u) != std::string::npos))
      return false;
  }
  return true;
}

// ---- names ----------------------------------------------------------------------------------------

void PCHECKFIO2(CheckEnv& env, std::string_view surname, std::string_view name,
                std::string_view patronymic, int sex) {
  // Most faults have a pair of codes, one for the representative and one for the patient; the
  // representative's entry also quotes the offending value where there is one.
  const bool rep = env.rx.LPREDST;
  const std::string fam = plat::rtrim(surname), im = plat::rtrim(name),
                    ot = plat::rtrim(patronymic);
  const std::string sx = plat::formatNumber(sex, 1, 0);
  const std::string famU = plat::text::upper(fam), otU = plat::text::upper(ot);
  // The ending is compared with the sex only once the syntax has passed, so a surname gets at most
  // one entry. For sex 1 the ending КАЯ is reported, unless the patronymic ends in ИЧ or
  // `SEEKFIO_EXC` accepts the surname.
  if (!fam.empty() && !rc::CHECKFIO_(fam)) {
    rep ? env.add(205, "(Fam_P='" + fam + "')") : env.add(35);
  } else if (sex == 1 && endsWith(famU, S("КАЯ"_cp)) && !endsWith(otU, S("ИЧ"_cp)) &&
             !rc::SEEKFIO_EXC(fam)) {
    rep ? env.add(1466, "(Fam_P='" + fam + "', Sex_P=" + sx + ")") : env.add(1465);
  }
  if (im.empty()) {
    // A missing name is an entry only when the surname is missing as well; one of the two is
    // enough here.
    if (fam.empty()) rep ? env.add(206) : env.add(36);
  } else if (!rc::CHECKFIO_(im)) {
    rep ? env.add(207, "(Im_P='" + im + "')") : env.add(37);
  }
  // An empty patronymic is accepted, but the word НЕТ written in its place is reported like a
  // syntax fault. The endings НА for sex 1 and ИЧ for sex 0 contradict the sex, and `SEEKFIO_EXC`
  // of the surname lifts that entry.
  if (!ot.empty()) {
    if (!rc::CHECKFIO_(ot) || ot == S("НЕТ"_cp)) {
      rep ? env.add(208, "(Ot_P='" + ot + "')") : env.add(38);
    } else if (((sex == 1 && endsWith(otU, S("НА"_cp))) ||
                (sex == 0 && endsWith(otU, S("ИЧ"_cp)))) &&
               !rc::SEEKFIO_EXC(fam)) {
      rep ? env.add(260, "(Ot_P='" + ot + "', Sex_P=" + sx + ")") : env.add(39);
    }
  }
}

// ---- reliability codes ------------------------------------------------------------------------------

void PCHDOST(CheckEnv& env, std::string_view field, std::string_view surname,
             std::string_view name, std::string_view patronymic, const plat::Date& birth) {
  auto& r = env.rec;
  const bool rep = env.rx.LPREDST;
  const std::string f(field);
  if (!plat::isBlank(r.text(f))) {
    // Read before the detail is built, so that the detail quotes the field after its
    // normalisation.
    const std::vector<std::string> items = codeItems(f);
    std::string d = f + "='" + r.trim(f) + "'";
    if (rep)
      d += S(", данные представителя: "_cp) + plat::rtrim(surname) + " " + plat::rtrim(name) +
           " " + plat::rtrim(patronymic) + ", " + birth.dtoc() + ", " +
           (r.inum("SEX_P") == 0 ? S("жен"_cp) : S("муж"_cp));
    d = "(" + d + ")";
    // The codes are compared with the data only when the list is well formed: digits 1 to 6, not
    // descending.
    if (!orderedItems(items, "123456")) {
      env.add(rep ? 1467 : 508, d);
    } else {
      const bool fam = !plat::isBlank(surname), im = !plat::isBlank(name),
                 ot = !plat::isBlank(patronymic);
      const bool has1 = hasItem(items, "1"), has2 = hasItem(items, "2"),
                 has3 = hasItem(items, "3"), has4 = hasItem(items, "4"),
                 has5 = hasItem(items, "5"), has6 = hasItem(items, "6");
      // Codes 1, 2 and 3 state that the patronymic, the surname and the name are absent, so each
      // contradicts a value that is present. The reverse holds for surname and name only: a
      // missing patronymic without code 1 gives no entry. For example, "1_2" with a surname given
      // is reported.
      if ((has1 && ot) || (has2 && fam) || (has3 && im) || (!has2 && !fam) || (!has3 && !im))
        env.add(rep ? 1468 : 509, d);
      // Code 4 needs a birth date on the first of a month, code 5 one on 1 January, and code 6
      // needs 4 or 5 beside it. A birth date of 01.03 passes with 4 and is reported with 5; an
      // empty date fails both.
      if ((has4 && (birth.empty() || birth.day() != 1)) ||
          (has5 && (birth.empty() || birth.day() != 1 || birth.month() != 1)) ||
          (has6 && !has4 && !has5))
        env.add(rep ? 1469 : 510, d);
    }
  }
  // `DOST` and `DOST_P` exclude each other. This is tested even when the checked field is itself
  // blank, and the entry quotes the other field.
  if (f == "DOST_P" && !plat::isBlank(r.text("DOST")))
    env.add(554, "(Dost=" + r.trim("DOST") + ")");
  else if (f == "DOST" && !plat::isBlank(r.text("DOST_P")))
    env.add(553, "(Dost_P=" + r.trim("DOST_P") + ")");
}

// ---- newborn and special-case codes ----------------------------------------------------------------

void PCHECKNOVOR(CheckEnv& env) {
  // The code is one character for the sex, six for the birth date as DDMMYY and a last one from 1
  // to 9. With `SEX` 1 and a birth date of 05.03.2024, "10503241" passes.
  auto& r = env.rec;
  const std::string code = r.trim("NOVOR");
  if (code.empty()) {
    env.add(243);
    return;
  }
  const std::string d = "(Novor='" + code + "')";
  // The length must be settled first, because the tests below index up to the eighth character.
  if (code.size() != 8) {
    env.add(249, S(": д.б. 8 символов "_cp) + d);
    return;
  }
  const int sex = r.inum("SEX");
  // Sex 0 needs a leading 2; any other value of `SEX` is held to 1.
  if ((sex == 0 && code[0] != '2') || (sex != 0 && code[0] != '1')) env.add(250, d);
  const plat::Date birth = r.date("DATE");
  // `dtos` gives YYYYMMDD, so 20240305 is rearranged to 050324. An empty birth date gives "",
  // which can't equal six characters, so the code is then reported.
  const std::string dmy = birth.empty() ? std::string()
                                        : birth.dtos().substr(6, 2) + birth.dtos().substr(4, 2) +
                                              birth.dtos().substr(2, 2);
  if (code.substr(1, 6) != dmy) env.add(251, d);
  // The three parts are tested independently, so one code can bring several entries.
  if (code[7] < '1' || code[7] > '9') env.add(252, d);
}

void PCHOS_SLUCH(CheckEnv& env) {
  auto& r = env.rec;
  std::vector<std::string> items;
  // A blank field is not passed to the list reader. Its empty list counts as well ordered and goes
  // on to the tests for codes that are missing.
  if (!plat::isBlank(r.text("OS_SLUCH"))) items = codeItems("OS_SLUCH");
  const std::string o = " (Os_Sluch='" + r.trim("OS_SLUCH") + "')";
  if (!orderedItems(items, "12")) {
    env.add(255, o);
    return;
  }
  const std::string novor = r.trim("NOVOR");
  const std::string dn = o + ", (Novor=" + novor + ")";
  // Code 1 is tied to `NOVOR`: an eighth character above 1, as in "10503242", requires it, and a
  // `NOVOR` of "0" forbids it. Other values give no entry here.
  if (!hasItem(items, "1") && novor.size() >= 8 && novor[7] > '1')
    env.add(253, dn);
  else if (hasItem(items, "1") && novor == "0")
    env.add(367, dn);
  // Code 2 must be present exactly when the patronymic is empty. The patronymic is the
  // representative's when there is one, otherwise the patient's.
  const bool rep = env.rx.LPREDST;
  const std::string ot = r.trim(rep ? "OT_P" : "FATHER");
  if (!hasItem(items, "2") && ot.empty())
    env.add(254, o);
  else if (hasItem(items, "2") && !ot.empty())
    env.add(256, rep ? "(Ot_P='" + ot + "')" : std::string());
}

// ---- identity document ----------------------------------------------------------------------------

bool CHECKCDOC_(CheckEnv& env, std::string_view type, std::string_view series,
                std::string_view number, const plat::Date& date, std::string_view body) {
  auto& r = env.rec;
  const auto& rcx = env.rcx;
  // From month 202305 the stricter rules hold outside inter-territorial mode too, and the entries
  // take the newer codes.
  const bool cym2305 = from(env.rx.CYM2, "202305");
  const bool strict = rcx.LMTR || cym2305;
  const std::string t(type);
  // Without a type the result is always false, as there is no template to check against. Under the
  // strict rules the missing type is itself the entry, except for `VPOLIC` 3; otherwise the first
  // filled one of series, number, date and body is reported, not each of them.
  if (plat::isBlank(t)) {
    if (strict && r.inum("VPOLIC") != 3) {
      env.add(cym2305 ? 1969 : 401);
    } else if (!plat::isBlank(series)) {
      env.add(262, "(DocSer='" + plat::rtrim(series) + "')");
    } else if (!plat::isBlank(number)) {
      env.add(263, "(DocNum='" + plat::rtrim(number) + "')");
    } else if (!(from(env.rx.CYM2, "202505") && rcx.LAUTO && rcx.modeIs("5") && !rcx.LMTR)) {
      // A leftover date or body is passed over in automatic mode 5 from 202505 outside
      // inter-territorial mode; a leftover series or number has already been reported above.
      if (!date.empty())
        env.add(1461, "(DocDate='" + date.dtoc() + "')");
      else if (!plat::isBlank(body))
        env.add(1462, "(DocOrg='" + plat::rtrim(body) + "')");
    }
    return false;
  }
  // Must come before the lookup: `docTypeRow` pads on the left, so " 9" would be found there just
  // like "9". `t` is not blank here, so its first character exists.
  if (t[0] == ' ') {
    env.add(264, S(": значение в символьном поле д.б. прижато слева"_cp) + " (DocType='" + t + "')");
    return false;
  }
  if (!docTypeRow(env, t)) {
    env.add(264, S(" : код не найден в справочнике"_cp) + " (DocType='" + t + "')");
    return false;
  }
  // Each listed code is two characters and a comma, so the type is brought to the same shape: "1"
  // becomes " 1," and can't match inside "14,".
  if (strict && contains("14, 1, 4, 5, 6, 7, 8,16,17,26,29,", plat::padl(plat::rtrim(t), 2) + ",")) {
    const bool rep = env.rx.LPREDST;
    const plat::Date birth = r.date(rep ? "DATE_P" : "DATE");
    const plat::Date post = r.date("DATE_POST");
    // 168 months are 14 years. Born 10.05.2010, a holder is reported for a `DATE_POST` of
    // 09.05.2024 and not for 10.05.2024. With either date empty the test is skipped.
    if (!birth.empty() && !post.empty() && post < birth.addMonths(168)) {
      const std::string who =
          rep ? S("представителя (Date_P="_cp) + birth.dtoc() + ")," : S("пациента"_cp);
      env.add(cym2305 ? 1970 : 399, who + " (DocType='" + t + "')");
    }
  }
  // The age entry doesn't change the result: the type is known, so series and number can still be
  // checked.
  return true;
}

void CHECKSDOC_(CheckEnv& env, std::string_view type, std::string_view seriesIn) {
  const std::string t(type);
  const std::string tmpl = templateOf(env, t, "SDOCTMPL");
  const std::string series = plat::rtrim(seriesIn);
  const std::string d = " (DocType='" + t + "', DocSer='" + series + S("', шаблон серии='"_cp) +
                        tmpl + "')";
  // A template beginning with S describes a set of permitted characters, not positions.
  const bool free = !tmpl.empty() && tmpl[0] == 'S';
  // The length limit applies to fixed templates only, since a Roman numeral or a free series can
  // outgrow its template. With an empty template, a series that isn't empty is reported here.
  if (!contains(tmpl, "R") && !free && series.size() > tmpl.size()) {
    env.add(265, d);
    return;
  }
  std::string fault;
  if (free) {
    // Plain "S" permits Cyrillic letters and no Latin ones. A longer S template permits either
    // alphabet but not a mixture: one Cyrillic letter makes the whole text Cyrillic.
    bool cyr = true, lat = false;
    std::string text = series;
    if (tmpl != "S") {
      // Converted first, so that the Latin letters of a Roman numeral don't count as a mixture:
      // "IV-АБ" is judged as "4-АБ".
      text = arabicSeries(series);
      cyr = false;
      for (char c : text)
        if (isCyrillic(char(plat::text::upperChar((unsigned char)c)))) cyr = true;
      lat = !cyr;
    }
    // `CHECKNAME_` returns an empty text when it accepts the series.
    if (!rc::CHECKNAME_(text, cyr, lat, true, " -", "").empty())
      fault = S("cерия может состоять из цифр, пробелов, тире"_cp) +
              (tmpl == "S" ? S(", букв русского алфавита"_cp)
                           : S(", букв русского (или) латинского алфавитов (одновременно русские "
                               "и латинские запрещены)"_cp));
  } else if (tmpl == S("ЦЦ"_cp)) {
    // Anything longer than two characters has been refused above, so first and last cover a
    // two-character series. Both must be of one kind: "45" and "АБ" pass, "4А" doesn't.
    const bool ok = !series.empty() &&
                    ((isCyrillic(series.front()) && isCyrillic(series.back())) ||
                     (isDigit(series.front()) && isDigit(series.back())));
    if (!ok) fault = S("серия должна состоять из двух цифр или двух русских заглавных букв"_cp);
  } else {
    // Positional templates report the series and template without a further explanation, hence the
    // separate exit.
    if (positionalSeriesFault(series, tmpl)) env.add(267, d);
    return;
  }
  if (!fault.empty()) env.add(267, ": " + fault + d);
}

void CHECKNDOC_(CheckEnv& env, std::string_view type, std::string_view numberIn) {
  const std::string t(type);
  const std::string tmpl = templateOf(env, t, "NDOCTMPL");
  const std::string number = plat::rtrim(numberIn);
  const std::string pair = "(DocType='" + t + "', DocNum='" + number + "'";
  const std::string withTmpl = pair + S(", шаблон номера='"_cp) + tmpl + "')";
  // The template's length is the upper limit for each type, including those that leave before the
  // template test. An unknown type has an empty template, so any number given for it ends here.
  if (number.size() > tmpl.size()) {
    env.add(268, withTmpl);
    return;
  }
  if (contains(number, " ")) {
    env.add(269, pair + ")");
    return;
  }
  // Here the type is padded on the right, as it is stored, so 9 is listed as "9 ". From 202303
  // these types take digits and Latin capitals, and the positions of the template are not
  // consulted.
  if (from(env.rcx.CYEARMONTH, "202303") && contains("9 ,21,22,23,24", plat::padr(t, 2))) {
    if (!rc::CHECKNAME_(number, false, true, true, "", "").empty())
      env.add(270, S(": номер может состоять из цифр и прописных букв латинского алфавита "_cp) +
                       pair + ")");
    return;
  }
  bool ok = true;
  for (char c : number)
    if (!isDigit(c)) ok = false;
  // The number may be shorter than the template only if the first position it leaves out is not a
  // 9. With "999999" the number "12345" lacks the sixth position, a 9, and is reported; so is an
  // empty number.
  if (number.size() < tmpl.size() && tmpl[number.size()] == '9') ok = false;
  if (!ok)
    env.add(270, S(": не соответствует шаблону номера для данного типа документа УДЛ "_cp) +
                     withTmpl);
}

namespace {
// Shared rule for the issue date and the issuing body. In inter-territorial mode the value is
// missed only when a document number is given; otherwise, from 202305, it is required whatever the
// number, except for `VPOLIC` 3.
void documentPart(CheckEnv& env, std::string_view number, bool empty, int mtrCode, int code) {
  if (env.rcx.LMTR) {
    if (empty && !plat::isBlank(number))
      env.add(mtrCode, "(DOCNUM=" + plat::rtrim(number) + ")");
  } else if (from(env.rx.CYM2, "202305") && empty && env.rec.inum("VPOLIC") != 3) {
    env.add(code);
  }
}
}  // namespace

void CHDOCDATE_(CheckEnv& env, std::string_view number, const plat::Date& date) {
  documentPart(env, number, date.empty(), 1463, 1971);
}

void CHDOCORG_(CheckEnv& env, std::string_view number, std::string_view body) {
  documentPart(env, number, plat::isBlank(body), 1464, 1972);
}

// ---- social category and newborn weights ---------------------------------------------------------

void PCHSOC(CheckEnv& env) {
  auto& r = env.rec;
  const std::string soc = r.trim("SOC");
  // The category is optional, so an empty one gives no entry.
  if (soc.empty()) return;
  const std::string d = "(SOC=" + soc + ")";
  if (soc != "000" && soc != "035" && soc != "065") {
    env.add(2209, d);
  } else if (soc == "035") {
    // The age is taken at `DATE_POST`, not today. Both limits are accepted: 18 and 70 pass, 17 and
    // 71 are reported.
    const int age = rc::FCALAGE(r.date("DATE"), r.date("DATE_POST"));
    if (age < 18 || age > 70) env.add(2215, d);
  }
}

void PCHVNOV_D(CheckEnv& env) {
  auto& r = env.rec;
  const double w = r.num("VNOV_D");
  const std::string d = "(VNOV_D=" + fieldNumber(r, "VNOV_D") + ")";
  const std::string& hmp = env.rx.CPARAM_EXHMP;
  // A weight belongs only to a record with `NVID` 2 and `USL_OK` 1 whose patient is under one year
  // at `DATE_POST`. Anywhere else a weight other than 0 is the fault.
  if (env.rcx.NVID == 2 && r.inum("USL_OK") == 1 &&
      rc::FCALAGE(r.date("DATE"), r.date("DATE_POST")) == 0) {
    // Zero means not given, which matters only when the parameters carry a weight condition.
    if (w == 0) {
      if (contains(hmp, "{WEIGHT")) env.add(520, d);
      return;
    }
    if (w <= 200) {
      env.add(1623, d);
      return;
    }
    // Only the upper end of the first range is compared, and reaching it exactly is allowed. With
    // an upper end of 1500, a weight of 1600 gives 1682 and stops, so the general limit below
    // isn't reported as well.
    const Value range = rc::FVALPARAM(hmp, "{WEIGHT", "}");
    if (range.isText()) {
      const auto ranges = rc::FFILLMAS(range.text(), "N");
      if (!ranges.empty() && ranges[0].to.isNumber() && w > ranges[0].to.number()) {
        env.add(1682, d);
        return;
      }
    }
    // Reached when no upper end was exceeded; 2499 passes and 2500 is reported.
    if (w >= 2500) env.add(1624, d);
  } else if (w != 0) {
    env.add(518, d);
  }
}

namespace {
// A bed row of the stay summary that is a delivery bed (speciality 1149 or "{BEREM=1}").
bool chainHasDeliveryBed(const CheckEnv& env) {
  // The bed rows are the 19th item of `AHISTORY`; in a row the third item is the speciality and
  // the sixth the parameter text. Each level is checked for shape before indexing, so an
  // incomplete history counts as having no delivery bed and a short row is skipped.
  const Value& h = env.rx.AHISTORY;
  if (!h.isArray() || h.items().size() < 19) return false;
  const Value& rows = h.items()[18];
  if (!rows.isArray()) return false;
  for (const Value& b : rows.items()) {
    if (!b.isArray() || b.items().size() < 6) continue;
    const int spec = int(b.items()[2].number());
    const std::string param = b.items()[5].isText() ? b.items()[5].text() : std::string();
    if (spec == 1149 || contains(param, "{BEREM=1}")) return true;
  }
  return false;
}
}  // namespace

void PCHVNOV_M(CheckEnv& env) {
  auto& r = env.rec;
  if (plat::isBlank(r.text("VNOV_M"))) return;
  const bool hospital = env.rcx.NVID == 2;
  // `PURPOSE` is padded to two characters so that a stored one-letter К equals the literal.
  const bool delivery = hospital && plat::padr(r.text("PURPOSE"), 2) == S("К "_cp) &&
                        (contains(env.rx.CPARAM_EX, "{BEREM=1}") || r.inum("COD_SPEC") == 1149);
  if (delivery) {
    // The list is read before `value`, so the details quote the field as normalised. Each weight
    // is judged separately and can add its own entry.
    const std::vector<std::string> items = rc::FSTR2MAS("VNOV_M", 1);
    const std::string value = r.trim("VNOV_M");
    for (const auto& it : items) {
      const std::string d =
          (items.size() > 1 ? " '" + it + "'" : std::string()) + " VNOV_M='" + value + "'";
      // An empty item counts as not numeric. Testing the characters first means `parseNumber` gets
      // nothing but digits, so signs and decimals are refused.
      bool digits = !it.empty();
      for (char c : it)
        if (!isDigit(c)) digits = false;
      if (!digits) {
        env.add(531, d);
        continue;
      }
      const double w = plat::parseNumber(it);
      // Accepted weights are 201 to 2499; both limits themselves are reported.
      if (w <= 200)
        env.add(531, S(": значение должен быть более 200 грамм "_cp) + d);
      else if (w >= 2500)
        env.add(531, S(": значение должен быть менее 2500 грамм "_cp) + d);
    }
    return;
  }
  const std::string d = "(VNOV_M=" + r.trim("VNOV_M") + ")";
  // Outside a delivery record the field is still allowed in a hospital stay whose history contains
  // a delivery bed; the weights themselves are not examined then.
  if (!(hospital && r.inum("USL_OK") == 1))
    env.add(528, d);
  else if (!chainHasDeliveryBed(env))
    env.add(1619, d);
}

// ---- registration -----------------------------------------------------------------------------------

namespace {

// The holder's name parts: the representative's with a flag true (or `LPREDST` without one).
struct Names {
  // The parts are copies, so they stay valid when a check rewrites a field of the record.
  std::string fam, im, ot;
  int sex;
  plat::Date birth;
};
Names holderNames(CheckEnv& e, bool rep) {
  auto& r = e.rec;
  if (rep) return {r.text("FAM_P"), r.text("IM_P"), r.text("OT_P"), r.inum("SEX_P"), r.date("DATE_P")};
  return {r.text("FAMILY"), r.text("NAME"), r.text("FATHER"), r.inum("SEX"), r.date("DATE")};
}
bool repArg(CheckEnv& e, const Args& a) {
  return !a.empty() && a[0].isLogical() ? a[0].logical() : e.rx.LPREDST;
}

}  // namespace

RVMO_CHECK_FAMILY(person)
RVMO_REGISTER_CHECK(FCHECKSEX, [](CheckEnv& e, const Args& a) {
  return Value(FCHECKSEX(e, int(a.at(0).number()), a.at(1).logical()));
});
RVMO_REGISTER_CHECK(CHSTRNUM, [](CheckEnv&, const Args& a) {
  // Arguments left out mean that no extra characters are allowed and blanks are not stripped.
  return Value(CHSTRNUM(a.at(0).text(), a.size() > 1 ? a[1].text() : std::string(),
                        a.size() > 2 && a[2].logical()));
});
RVMO_REGISTER_CHECK(PCHECKFIO2, [](CheckEnv& e, const Args& a) {
  const Names n = holderNames(e, repArg(e, a));
  PCHECKFIO2(e, n.fam, n.im, n.ot, n.sex);
  return Value();
});
RVMO_REGISTER_CHECK(PCHDOST, [](CheckEnv& e, const Args& a) {
  // The field name also selects the holder: `DOST_P` takes the representative's data, and any
  // other name, or no argument, the patient's.
  const std::string field = a.empty() ? std::string("DOST") : plat::rtrim(a[0].text());
  const Names n = holderNames(e, field == "DOST_P");
  PCHDOST(e, field, n.fam, n.im, n.ot, n.birth);
  return Value();
});
RVMO_REGISTER_CHECK(PCHECKNOVOR, [](CheckEnv& e, const Args&) {
  PCHECKNOVOR(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHOS_SLUCH, [](CheckEnv& e, const Args&) {
  PCHOS_SLUCH(e);
  return Value();
});
RVMO_REGISTER_CHECK(_CHECKCDOC, [](CheckEnv& e, const Args&) {
  auto& r = e.rec;
  // The result is passed on because it decides whether the series and number checks may follow.
  return Value(CHECKCDOC_(e, r.text("DOCTYPE"), r.text("DOCSER"), r.text("DOCNUM"),
                          r.date("DOCDATE"), r.text("DOCORG")));
});
RVMO_REGISTER_CHECK(_CHECKSDOC, [](CheckEnv& e, const Args&) {
  CHECKSDOC_(e, e.rec.text("DOCTYPE"), e.rec.text("DOCSER"));
  return Value();
});
RVMO_REGISTER_CHECK(_CHECKNDOC, [](CheckEnv& e, const Args&) {
  CHECKNDOC_(e, e.rec.text("DOCTYPE"), e.rec.text("DOCNUM"));
  return Value();
});
RVMO_REGISTER_CHECK(_CHDOCDATE, [](CheckEnv& e, const Args&) {
  CHDOCDATE_(e, e.rec.text("DOCNUM"), e.rec.date("DOCDATE"));
  return Value();
});
RVMO_REGISTER_CHECK(_CHDOCORG, [](CheckEnv& e, const Args&) {
  CHDOCORG_(e, e.rec.text("DOCNUM"), e.rec.text("DOCORG"));
  return Value();
});
RVMO_REGISTER_CHECK(PCHSOC, [](CheckEnv& e, const Args&) {
  PCHSOC(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHVNOV_D, [](CheckEnv& e, const Args&) {
  PCHVNOV_D(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHVNOV_M, [](CheckEnv& e, const Args&) {
  PCHVNOV_M(e);
  return Value();
});

}  // namespace chk
