// reports/form4.cpp: the driver of form 4: its questions, the additional-financing rule, the title,
// the walk of MOs, months, care groups, places and register rows with the row filters and the
// populations, and the output; registered for dialog mode 4.
#include "reports/form4.hpp"

#include <algorithm>

#include "framework/menu.hpp"
#include "framework/msgbox.hpp"
#include "framework/viewer.hpp"
#include "platform/console/console.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/moattr.hpp"
#include "reports/dispatch.hpp"
#include "reports/form4names.hpp"
#include "reports/form4rows.hpp"
#include "reports/shared.hpp"
#include "reports/summary.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "startup/registers.hpp"
#include "startup/standins.hpp"
#include "startup/yearutil.hpp"

// Builds form 4 as report text by asking, filtering, summing and printing around one `Run`.
// `buildForm4` fixes the order: the questions come first because their answers change the title
// and the filters, then the title, the walk over MOs, months, groups and places, and the output.
// The walk keeps the current MO, month and group in `Run`; `rowPasses` and `populations` decide
// what counts, and the `f4` functions sum and print it. Months, populations and the report text
// come from `settings()`, which must be derived before. `SVOD4` shows the finished text, or a menu
// when there are sub-reports.
RVMO_REPORT_UNIT(form4)

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;
using f4::Run;

namespace {

db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
std::string S(std::string_view v) { return std::string(v); }
// Pads a month to two digits, 4 to "04", so that year and month as text compare in calendar order.
std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

const std::string kYesNo = "~Да|~Нет "_cp.data();

// A question with the buttons "Да"/"Нет": `start` the preselected button, `esc` the Esc answer.
bool ask(const std::string& text, int start, int esc) {
  // Only button 1, "Да", counts as yes. Callers passing 2 for `esc` thus treat Esc as no, those
  // passing 1 as yes.
  return fw::PMSG(S("Запрос|"_cp) + text, kYesNo, start, esc) == 1;
}

// Puts the year register back under `VED` when the out-of-town register stood in for it.
struct YearRegisterBack {
  // Set once the out-of-town register is open; the destructor then reopens the year register
  // however `buildForm4` ends, also after a cancelled question or an exception.
  bool active = false;
  ~YearRegisterBack() {
    if (active) su::POPENVED();
  }
};

// ---- step 3: the additional-financing rule ------------------------------------------------------

bool anyNeeds(const Run& r, int group, int from, int to, const std::vector<int>& places) {
  return FVIEWDLO17(4, r.a.typ, group, from, to, places, r.a.vidstac);
}

bool additionalFinancingRule(const Run& r, bool topAll) {
  // The result only decides whether the question on additional financing is put to the user; the
  // rows themselves are admitted later, through `addFin`. With `topAll` set, the register search
  // in `anyNeeds` is mostly spared.
  const int y = r.year, k = r.a.vid, s = r.a.vidstac, nb = settings().nbeg, ne = settings().nend;
  auto in = [](int v, std::initializer_list<int> l) { return std::find(l.begin(), l.end(), v) != l.end(); };
  if (y < 2015) return false;
  if (y == 2015) return k == 2 && ne >= 11 && s != 3;
  // An end month of 10 allows subsets 0, 1, 4 and 5 only; from 11 on every subset but 8 and 9 is
  // allowed.
  if (y == 2016) return in(k, {2, 13}) && ((ne == 10 && in(s, {0, 1, 4, 5})) || (ne >= 11 && s != 8 && s != 9));
  if (y == 2017)
    return in(k, {2, 13}) && (ne >= 10 || (ne >= 8 && s != 2) || (ne >= 4 && in(s, {0, 1, 4}))) &&
           (topAll || anyNeeds(r, 2, std::max(4, nb), ne, {5, 14}));
  // Hospital kinds are settled first; the outpatient rule below is reached only when the hospital
  // condition fails.
  if (y == 2018) {
    if (in(k, {2, 13}) && (ne >= 6 || in(s, {0, 1, 4})))
      return topAll || anyNeeds(r, 2, nb, ne, {5, 14});
    // The search is cut to months 2 to 4: a period of 1 to 6 looks at 2 to 4, and a period
    // starting after month 4 asks nothing.
    return in(k, {1, 17}) && ne >= 2 && nb <= 4 && in(s, {0, 1}) &&
           (topAll || anyNeeds(r, 1, std::max(2, nb), std::min(4, ne), {1, 2}));
  }
  if (y == 2019) return in(k, {2, 13}) && (ne >= 6 || in(s, {0, 1, 4})) && (topAll || anyNeeds(r, 2, nb, ne, {5, 14}));
  if (y == 2020) {
    if (in(k, {2, 13}) && (ne >= 8 || in(s, {0, 1, 4}))) return topAll || anyNeeds(r, 2, nb, ne, {5, 14});
    return in(k, {1, 18, 13}) && ne >= 11 && in(s, {0, 3}) &&
           (topAll || anyNeeds(r, 1, std::max(11, nb), ne, {7}));
  }
  // For 2021 and later a failed hospital test does not end the matter: kinds 13 and 15 may still
  // qualify through the outpatient places below.
  if (in(k, {2, 13, 15}) &&
      ((topAll && (y < 2023 || in(s, {0, 2, 3}))) || anyNeeds(r, 2, nb, ne, {5, 14})))
    return true;
  const bool kindFits = in(k, {1, 13, 18}) || (k == 17 && r.closing >= "202404") || (k == 15 && y > 2021);
  if (!kindFits || !in(s, {0, 3})) return false;
  // The places searched grow with the closing month: 7 alone in 2021, 7 and 6 from 2022, and 7, 6
  // and 1 from "202404". A closing month of "202312" still searches 7 and 6.
  std::vector<int> places = {7};
  if (r.closing >= "202404") places = {7, 6, 1};
  else if (y > 2021) places = {7, 6};
  return topAll || anyNeeds(r, 1, nb, ne, places);
}

// ---- step 2: the questions ---------------------------------------------------------------------

// → false when the form ends without output (Esc in the insurer choice).
bool askQuestions(Run& r, YearRegisterBack& back) {
  const Form4Args& a = r.a;
  const int k = a.vid, y = r.year, nb = settings().nbeg, ne = settings().nend;
  const bool hospitalType = k == 1 || k == 2 || k == 15;
  if (y >= 2014 && hospitalType && a.vidstac != 2 && a.vidstac != 3 && a.vidstac != 7 && a.vidstac != 8)
    r.bothSums = ask(S("Показывать суммы без коэффициентов индексации в стационарах всех типов?"_cp), 2, 2);
  if (r.closing >= "201610" && hospitalType) {
    // Profile 2 includes dialysis without asking, and profile 0 neither asks nor changes the
    // setting.
    if (a.profil == 2) r.dialysis = true;
    else if (a.profil != 0) r.dialysis = ask(S("Включать в оплату койки услуги диализа?"_cp), 1, 1);
  }
  db::WorkArea& lpu = area("LPU");
  // True only when the scope is 1 and the current `LPU` row has no parent; the end-of-file test
  // comes first so that no field is read past the last row.
  const bool topAll = !lpu.eof() && lpu.get("NPPPREV").number() == 0 && a.typ == 1;
  if (additionalFinancingRule(r, topAll)) {
    std::string q = y == 2015 ? S("Включать в отчет доп.лек.обеспечение за счет средств НСЗ ФФОМС ?"_cp)
                              : S("Включать данные о доп.финансировании из средств МБТ субъекта"_cp) +
                                    (y == 2024 && ne == 12 ? S("/ФФОМС"_cp) : "") + " ?";
    r.addFin = ask(q, 2, 2);
  }
  std::string repeatedNote;
  // A report ending in month 1 is never asked this, and with `vidmz` 1 a single month is not asked
  // either.
  if (((y >= 2016 && k != 3) || y >= 2020) && ne != 1 && (a.vidmz == 2 || (a.vidmz == 1 && nb != ne))) {
    const bool yes = ask((a.vidmz == 2 ? S("Исключить"_cp) : S("Учитывать"_cp)) +
                             S(" повторно поданные объемы МП,|снятые ранее с оплаты по причине превышения МЗ?"_cp),
                         2, 2);
    // The two wordings point in opposite directions, yet yes clears `repeated` in both. With
    // `vidmz` 2 it keeps the repeated rows out; with `vidmz` 1 it lets `rowPasses` take them with
    // a minus sign.
    r.repeated = !yes;
    const std::string word = a.vidmz == 2 ? (yes ? S("исключены"_cp) : S("включены"_cp))
                                          : (yes ? S("учтены"_cp) : S("не учтены"_cp));
    repeatedNote = "(" + word + S(" повторно поданные объемы МП, снятые ранее с оплаты по причине превышения МЗ)"_cp);
  }
  r.repeatedNote = repeatedNote;
  // Below a parent other than 27 the tariff conditions are dropped. `a` refers to `r.a`, so the
  // title and `categoryTakes` both see the cleared values.
  if (a.typ == 0 && !lpu.eof()) {
    const int parent = int(lpu.get("NPPPREV").number());
    if (parent != 0 && parent != 27) {
      r.a.vidfmba = 0;
      r.a.vidcateg = 0;
    }
  }
  if (a.vidext == 1) {
    su::POPENEXT();
    back.active = true;
  }
  if (a.vidfin == 1 && !ask(S("Посмотрим финансирование ч/з ВСЕ СМО?"_cp), 1, 1)) {
    r.insurer = GETSMO(0);
    // Insurer 0 ends the form here, whereas in `populations` the value 0 stands for no restriction
    // by insurer.
    if (r.insurer == 0) return false;
  }
  if (k == 2 && a.vidtar == 2 && !a.viewspec) r.mesModels = ask(S("Модели по МЭС раскрывать ?"_cp), 1, 1);
  // Cleared for every kind, because only kinds 11 and 12 ask; the second question comes only after
  // a yes to the first.
  r.dispExams = r.dispResearch = false;
  if (k == 11 || k == 12) {
    // Changes only the wording of the questions: comparing with "201905" as text makes it hold
    // from June 2019 for kind 11.
    const bool apmp = (k == 11 && r.closing > "201905") || (k == 12 && y >= 2020);
    const std::string part = apmp ? S(", учитываемые в отчетах по АПМП,"_cp) : std::string();
    r.dispExams = ask(S("Осмотры специалистами"_cp) + part + S(" показывать ?"_cp), 2, 2);
    if (r.dispExams && ((k == 11 && r.closing >= "201505") || (k == 12 && y >= 2018))) {
      const std::string part2 = apmp ? S(" и осмотры, не учитываемые в отчетах по АПМП,"_cp) : std::string();
      r.dispResearch = ask(S("Исследования"_cp) + part2 + S(" показывать?"_cp), 2, 2);
    }
  }
  // The attachment choice survives only for kind 1 with `vidpf` 4 from 2013 on. Elsewhere it
  // becomes 1, which the attachment filter in `rowPasses` ignores.
  if (!(y >= 2013 && k == 1 && a.vidpf == 4)) r.a.vidatt = 1;
  return true;
}

// ---- step 4: the title ----------------------------------------------------------------------------

void buildTitle(Run& r, const std::string& repeatedNote) {
  const Form4Args& a = r.a;
  fw::ReportRecord& text = settings().text;
  TitleCond c;
  c.source = a.vidoth;
  c.financing = a.vidfin;
  c.population = a.vidpop;
  c.insurer = r.insurer;
  c.volumes = a.vidmz;
  c.fundHolders = a.vidmo;
  c.capitation = a.vidpf;
  c.attachment = a.vidatt;
  c.subset = a.vidstac;
  c.kind = a.vid;
  PTITLE(text, a.kvart, a.typ, c);
  auto line = [&](const std::string& l) { text.lines.push_back(l); };
  const int k = a.vid;
  if (k == 13 && (r.insurer == 53 || r.insurer == 57) && r.year == 2014)
    line(S("(включены объемы СМО ОмегаПолис-"_cp) + (r.insurer == 53 ? S("ОМС"_cp) : S("МС"_cp)) + ")");
  // The value 2 means no restriction, so it gets no title line, just as `rowPasses` then skips the
  // test.
  if (a.feld != 2) line(a.feld == 0 ? S("(Взрослая сеть)"_cp) : S("(Детская сеть)"_cp));
  if (a.vidfmba != 0 || a.vidcateg != 0) {
    std::string t;
    if (a.vidfmba != 0) t = S("По тарифам для "_cp) + (a.vidfmba == 1 ? S("всех МО(кроме ФМБА)"_cp) : S("ФМБА"_cp));
    if (a.vidcateg != 0) {
      static const char* roman[] = {" I", " II", " III", " IV"};
      // With a category but no `vidfmba` choice the sentence has no beginning yet, so it is
      // supplied here.
      if (t.empty()) t = S("По тарифам для МО"_cp);
      if (a.vidcateg >= 1 && a.vidcateg <= 4) t += roman[a.vidcateg - 1];
      t += S(" уровня оказания мед.помощи"_cp);
    }
    line("(" + t + ")");
  }
  // `vidlongR` counts from 1, so it is checked against the list's size and lowered by 1. Values up
  // to 9 are put into a phrase; higher ones print the list's text by itself.
  if ((k == 2 || k == 13) && a.vidlongR > 0 && size_t(a.vidlongR) <= su::ALONG_R.size()) {
    const std::string& s = su::ALONG_R[size_t(a.vidlongR - 1)];
    line(a.vidlongR <= 9 ? S("(со сроком пребывания в реанимации "_cp) + s + ")" : "(" + s + ")");
  }
  if (a.profil != 0 && (k == 1 || k == 15 || k == 17 || k == 18 ||
                        (k == 2 && a.vidstac != 2 && a.vidstac != 7 && a.vidstac != 8))) {
    static const std::string_view g[] = {"профилям МЗ"_cp, "профилям МП (V002)"_cp,
                                         "тарифам РЕГФОН без указания % оплаты"_cp, "КПГ"_cp, "КПГ/КСГ"_cp};
    std::string t = S("(по "_cp) + (a.profil >= 1 && a.profil <= 5 ? S(g[a.profil - 1]) : std::string());
    if (k == 1 && (a.profil == 4 || a.profil == 5))
      t += S(" в стац.при пол-ке и по тарифам РЕГФОН без указания % оплаты в пол-ке"_cp);
    line(t + ")");
  }
  if ((k == 11 && r.closing >= "201505") || (k == 12 && r.year >= 2018)) {
    const bool apmp = (k == 11 && r.closing > "201905") || (k == 12 && r.year >= 2020);
    line(S("(Исследования"_cp) + (apmp ? S(" и осмотры, не учитываемые в отчетах по АПМП,"_cp) : "") +
         (r.dispResearch ? S(" включены)"_cp) : S(" исключены)"_cp)));
  }
  if (r.addFin)
    line(r.year == 2015 ? S("(включая доп.лек.обеспечению за счет средств НСЗ ФФОМС)"_cp)
                        : S("(включая доп.фин. из средств МБТ субъекта"_cp) +
                              (r.year == 2024 && settings().nend == 12 ? S("/ФФОМС"_cp) : "") + ")");
  line(r.dialysis ? S("(в оплату койки включены услуги диализа)"_cp)
                  : S("(в оплату койки не включены услуги диализа (кроме случаев диализа в ДС))"_cp));
  // Empty when the question on repeated volumes was not asked, and then no line appears.
  if (!repeatedNote.empty()) line(repeatedNote);
}

// ---- step 5: the MOs ------------------------------------------------------------------------------

MoList collectMos(const Run& r) {
  MoList list;
  browseLevel(r.a.typ, [&] {
    const std::string code = str(area("LPU").get("NPP").number(), 4);
    // Kind 3 lists its MOs from `PAR` alone. Kind 13 names both registers, because its groups
    // include 3, which the walk reads from `PAR`.
    if (r.a.vid == 3) GODOWN4(code, list, "PAR");
    else if (r.a.vid == 13) GODOWN3(code, list, "VED", "#", 0, "PAR");
    else GODOWN3(code, list);
  });
  return list;
}

// ---- step 8: the row filters ----------------------------------------------------------------------

bool subsetTakes(int subset, bool highTech, bool aboveBase) {
  // The flags passed in already take `DETAIL` into account, while these values are raw. A row with
  // `HMP_ID` 7, `DETAIL` 1 and both other fields 0 is taken by subset 1 but refused by subset 5.
  const int hmp = f4::vi("HMP_ID"), over = f4::vi("OVER_BASE"), fin = f4::vi("FIN_SRC");
  switch (subset) {
    case 0: return true;
    case 1: return !highTech && !aboveBase && fin == 0;
    case 2: return highTech;
    case 3: return aboveBase || !area("VED").get("DATE_TAR_D").date().empty();
    case 4: return !aboveBase;
    case 5: return hmp == 0 && over == 0;
    case 6: return fin == 1;
    case 7: return hmp != 0 && fin != 2;
    case 8: return hmp != 0 && fin == 2;
    case 9: return fin == 2;
    // An unknown subset takes no row, in contrast to subset 0, which takes them all.
    default: return false;
  }
}

bool categoryTakes(const Form4Args& a, int category) {
  if (a.vidfmba == 1 && category >= 5) return false;
  if (a.vidfmba == 2 && category < 5) return false;
  // Categories 5 to 8 repeat levels 1 to 4: level 2 accepts 2 and 6, and together with `vidfmba` 2
  // only 6 is left.
  if (a.vidcateg != 0 && category != a.vidcateg && category != a.vidcateg + 4) return false;
  return true;
}

bool capitationTakes(int vidpf, int mutFd, int attach, int mo) {
  switch (vidpf) {
    case 0: return mutFd == 0 || mutFd == 3;
    case 1: return mutFd == 1;
    // Choices 3 and 4 split the rows of choice 1 by whether the attachment is the MO being walked;
    // a choice not listed filters nothing.
    case 3: return mutFd == 1 && attach == mo;
    case 4: return mutFd == 1 && attach != mo;
    default: return true;
  }
}

// The filters of one `VED` row; sets the row's sign. → whether the row is taken.
bool rowPasses(Run& r, int place, const std::string& purposes) {
  // `vc` and `sign` in the run are meant for the accumulators and hold for this row only when the
  // result is true, since a row may be refused after `vc` was stored.
  const Form4Args& a = r.a;
  db::WorkArea& ved = area("VED");
  const int k = a.vid, detail = f4::vi("DETAIL");
  const std::string purpose = ved.get("PURPOSE").text();
  const std::string p = plat::rtrim(purpose);
  // Kind 15 takes all purposes in place 6, but elsewhere only a purpose that is exactly "Д" after
  // trimming.
  if (k == 15 && !(place == 6 || p == S("Д"_cp))) return false;
  if (k == 17 && f4::docHas("DIAL")) return false;
  if (k != 11 && k != 12 && (detail == 2 || detail == 4)) return false;
  const rc::VolumeCount vc = rc::FCOUNT_VOL(r.group, a.vidtar, a.vidmz, f4::vi("OVER_MZ"), place, purpose,
                                            f4::vi("PR_NOV"), r.repeated);
  if (!capitationTakes(a.vidpf, f4::vi("MUT_FD"), f4::vi("ATTACH"), r.mo)) return false;
  // `HMP_ID` counts as high-tech only with `DETAIL` 0, and `OVER_BASE` counts as above base unless
  // `DETAIL` is 3.
  const bool highTech = f4::vi("HMP_ID") != 0 && detail == 0;
  const bool aboveBase = f4::vi("OVER_BASE") != 0 && detail != 3;
  const bool lech = !ved.get("DATE_LECH").date().empty();
  if ((a.vidoth == 1 && lech) || (a.vidoth == 2 && !lech)) return false;
  if (a.vidtar == 2) {
    // With `vidtar` 2, kind 1 keeps places 1 and 2, kind 2 keeps purpose "К", and any other kind
    // refuses every row.
    if (k == 1 ? !(place == 1 || place == 2) : k == 2 ? p != S("К"_cp) : true) return false;
  }
  if (a.vidatt == 3 || a.vidatt == 4) {
    const bool master = rc::DEFMASTER(f4::vi("ATTACH"), r.yearMonth, r.group);
    // Choice 3 keeps rows whose attached MO is not a master in this month and group; choice 4
    // keeps the others.
    if (a.vidatt == 3 ? master : !master) return false;
  }
  if (!subsetTakes(a.vidstac, highTech, aboveBase)) return false;
  // Additionally financed rows stay out unless the user agreed; when the question was not put,
  // `addFin` keeps its initial value.
  if ((f4::vi("FIN_SRC") == 3 || (f4::vi("OVER_BASE") >= 2 && detail != 3)) && !r.addFin) return false;
  if (!vc.counts && !vc.asCase) return false;
  r.vc = vc;
  if (r.group == 2) {
    const int stay = a.vidlongR, longR = f4::vi("LONG_R");
    // Stays 10 and 13 need a positive `LONG_R`, 11 needs 0, 0 and 12 accept anything, and any
    // other value must match exactly: 3 takes only `LONG_R` 3.
    if (stay == 10 || stay == 13 ? longR <= 0 : stay == 11 ? longR != 0 : stay != 0 && stay != 12 && longR != stay)
      return false;
  }
  r.sign = 1;
  if (f4::vi("PR_NOV") == 2) {
    const int over = f4::vi("OVER_MZ");
    // Repeated rows pass only in these cases. For months 1 to 3 with `vidmz` 1 and `repeated`
    // false, a row with `OVER_MZ` 0 is refused in month 1 and taken with sign -1 in months 2 and
    // 3.
    const bool ok = (over == 0 && (a.vidmz == 0 || (a.vidmz == 2 && r.repeated) ||
                                   (a.vidmz == 1 && !r.repeated && r.month != settings().nbeg))) ||
                    (over == 1 && settings().nbeg == settings().nend && r.repeated);
    if (!ok) return false;
    if (a.vidmz == 1 && !r.repeated && r.month != settings().nbeg) r.sign = -1;
  }
  if (!purposeAmong(purpose, purposes)) return false;
  if (a.feld != 2 && int(measure("DOC", "TYPED")) != a.feld) return false;
  if (!categoryTakes(a, f4::vi("CATEGORY"))) return false;
  if (a.vidreg == 1) {
    const std::string city = ved.get("CODCITY").text();
    const std::string& home = su::homeRegion();
    // The city code must begin with the home region, and the bare region code, the region followed
    // by six zeros, is refused too.
    if (city.substr(0, 2) != home || plat::alltrim(city) == home + "000000") return false;
  }
  return true;
}

// ---- step 9: the populations ----------------------------------------------------------------------

void populations(Run& r, const std::function<void(const std::string& suffix)>& take) {
  const ReportSettings& s = settings();
  db::WorkArea& ved = area("VED");
  for (int p = s.npop1; p <= s.npop2; ++p) {
    // Months and populations count from 1 and the array from 0, hence the subtractions; the month
    // is checked first so that it cannot index outside the 12 entries.
    if (r.month < 1 || r.month > 12 || !s.apop[size_t(r.month - 1)][size_t(p - 1)]) continue;
    // Population 1 lives in the fields ending in 1, population 2 in those without a suffix. A row
    // can therefore be taken twice, once for each.
    const std::string suffix = p == 1 ? "1" : "";
    const std::string smofin = ved.get("SMOFIN" + suffix).text();
    const int payer = int(plat::parseNumber(smofin.substr(0, 2)));
    // The insurer is the number in the first two characters of the financing code; a chosen
    // insurer is compared only when `vidfin` is 1.
    bool taken = LFIN(smofin) && (r.insurer == 0 || (r.a.vidfin == 1 && r.insurer == payer));
    // In identification years a row with a `DATE_LECH` is let in although its financing code fails
    // `LFIN`, but only for this pair of choices.
    if (!taken && s.lident && r.a.vidoth == 3 && r.a.vidfin == 2 && !ved.get("DATE_LECH").date().empty())
      taken = true;
    if (taken) take(suffix);
  }
}

void accumulate(Run& r, const std::string& suffix) {
  const int k = r.a.vid;
  // The modernisation case must be tested before plain kind 1, which would otherwise swallow it.
  if (k == 1 && r.a.vidtar == 2) f4::modernisationRow(r, suffix);
  else if (k == 1) f4::polyclinicRow(r, suffix);
  else if (k == 17 || k == 18) f4::volSumRow(r, suffix);
  else if (k == 11 || k == 12) f4::dispensaryRow(r, suffix);
  else if (k == 13) f4::volumeRow(r, suffix);
  else if (k == 2) f4::hospitalRow(r, suffix, r.vc);
  else if (k == 15 && (r.group == 2 || f4::highTechSubset(r.a.vidstac))) f4::hospitalRow(r, suffix, r.vc);
  else if (k == 15) f4::polyclinicRow(r, suffix);
}

// ---- step 7: the main loop ------------------------------------------------------------------------

std::vector<int> groupsOf(int kind) {
  if (kind == 15) return {1, 2};
  if (kind == 13) return {1, 2, 3, 4};
  if (kind == 2) return {2};
  if (kind == 3) return {3};
  // Kinds 1, 11, 12, 17 and 18 all end here and read group 1.
  return {1};
}

void walkRows(Run& r, const MoList& mos) {
  const f4::WalkAreas areas;
  const ReportSettings& s = settings();
  db::WorkArea& ved = area("VED");
  db::WorkArea& par = area("PAR");
  for (const auto& [mo, name] : mos) {
    plat::con::console().writeLine(plat::substr(name, 1, 48));
    r.mo = mo;
    for (int m = s.nbeg; m <= s.nend; ++m) {
      r.month = m;
      // Month, year-month and group are stored in the run before any row is read, because the
      // filters take them from there.
      r.yearMonth = su::CSETYEAR + two(m);
      // The financing check applies only to choice 1; the other choices read every month of the
      // period.
      if (r.a.vidfin == 1 && !su::FINLPU(mo, m)) continue;
      for (int g : groupsOf(r.a.vid)) {
        r.group = g;
        if (r.a.vidmo == 1 && !rc::DEFMASTER(mo, r.yearMonth, g)) continue;
        if (r.a.vidmo == 2 && rc::DEFMASTER(mo, r.yearMonth, g)) continue;
        // Group 3 is read from `PAR` in one pass and leaves before the walk over places, so
        // `rowPasses` and `accumulate` never see it.
        if (g == 3) {
          par.setOrder(1);
          if (par.seekKey(str(mo, 4) + str(m, 2))) f4::paraclinicPass(r);
          continue;
        }
        for (const PlacePurposes& pp : placesOfGroup(g)) {
          // Places that cannot yield a row for the kind are dropped before the seek; for kind 15
          // the exact purpose is still tested row by row.
          if (r.a.vid == 15 && !(pp.place == 6 || pp.purposes.find(S("Д"_cp)) != std::string::npos)) continue;
          if (r.a.vid == 17 && pp.place != 1 && pp.place != 2) continue;
          if (r.a.vid == 18 && pp.place != 7) continue;
          ved.setOrder(1);
          const std::string key = str(mo, 4) + str(m, 2) + str(pp.place, 2);
          for (bool ok = ved.seekKey(key); ok && !ved.eof(); ved.skip()) {
            if (ved.currentKey(1).compare(0, key.size(), key) != 0) break;
            // `continue` still runs `ved.skip()` in the loop header, so a refused row does not
            // stall the scan.
            if (!rowPasses(r, pp.place, pp.purposes)) continue;
            populations(r, [&](const std::string& suffix) { accumulate(r, suffix); });
          }
        }
      }
    }
  }
}

// ---- step 12: the output --------------------------------------------------------------------------

void output(Run& r) {
  fw::ReportRecord& text = settings().text;
  const Form4Args& a = r.a;
  if (a.vidtar != 1) text.lines.push_back(PTITLETAR(a.vidtar, a.tarmes));
  text.lines.push_back("  ");
  switch (a.vid) {
    case 1: text.lines.push_back(S("П О Л И К Л И Н И К А"_cp)); break;
    case 2:
      text.lines.push_back(S("С Т А Ц И О Н А Р"_cp) +
                           (a.vidext == 1 ? S(" (иногородни"_cp) + "e" +
                                                (a.vidreg == 1 ? S(",б/з др.регионов и безадресных"_cp) : "") + ")"
                                          : ""));
      break;
    case 3: text.lines.push_back(S("П А Р А К Л И Н И К А"_cp)); break;
    case 11: text.lines.push_back(S("Диспансеризация"_cp)); break;
    case 12: text.lines.push_back(S("Медицинские осмотры"_cp)); break;
    case 13: text.lines.push_back(S("Объемы МП"_cp)); break;
    case 15: text.lines.push_back(S("Дневные стационары всех типов"_cp)); break;
    default: break;
  }
  auto money = [](double v) { return plat::formatNumber(v, 15, 2); };
  const std::string caption = a.profil <= 3 ? S("Профиль коек"_cp) : a.profil == 4 ? S("KПГ"_cp) : S("KПГ/КСГ"_cp);
  // A line length of 0 is the sign that no table was printed, so there is nothing to put a footer
  // under.
  auto hospitalFooter = [&] {
    if (r.nlenline == 0) return;
    for (const std::string& l : f4::hospitalFooter(r)) text.lines.push_back(l);
  };
  // The order of the branches matters: narrower cases come before their plain kind. Kind 2 with a
  // high-tech subset is caught first, then `vidtar` 2, and only the rest reaches `printHospital`.
  if (a.vid == 1 && a.vidtar == 2) {
    f4::printModernisation(r);
  } else if (a.vid == 17 || a.vid == 18) {
    f4::printVolSum(r);
  } else if (a.vid == 15 && f4::highTechSubset(a.vidstac)) {
    f4::STACHMP(r, r.list2, 3);
  } else if (a.vid == 15) {
    f4::printDayAll(r, caption);
  } else if (a.vid == 2 && f4::highTechSubset(a.vidstac)) {
    f4::STACHMP(r, r.list1, 1);
    f4::STACHMP(r, r.list2, 2);
    f4::STACHMP(r, r.list3, 3);
    hospitalFooter();
  } else if (a.vid == 2 && a.vidtar == 2) {
    f4::STACMDR(r);
    hospitalFooter();
  } else if (a.vid == 1) {
    f4::printPolyclinic(r);
    if (r.nlenline != 0) {
      text.lines.push_back("  ");
      text.lines.push_back(S("-------------ВСЕГО по поликлинике------------"_cp));
      text.lines.push_back(S("Сумма б/инд       -"_cp) + money(r.nsum1));
      text.lines.push_back(S("Сумма с/инд       -"_cp) + money(r.nsum2));
    }
  } else if (a.vid == 3) {
    f4::printParaclinic(r);
    if (r.nlenline != 0) {
      text.lines.push_back("  ");
      text.lines.push_back(S("----ВСЕГО по параклинике-----"_cp));
      text.lines.push_back(S("Сумма б/инд - "_cp) + money(r.nsum1));
      text.lines.push_back(S("Сумма с/инд - "_cp) + money(r.nsum2));
    }
  } else if (a.vid == 2) {
    f4::printHospital(r);
  } else if (a.vid == 11 || a.vid == 12) {
    f4::printDispensary(r);
  } else if (a.vid == 13) {
    f4::printVolumes(r);
  }
  // Must be tested before the length is raised to 80 below, or an empty report would lose its
  // message.
  if (r.nlenline == 0) {
    text.lines.push_back("  ");
    text.lines.push_back(S("Нет данных за выбранный период"_cp));
  }
  r.nlenline = std::max(r.nlenline, 80);
  auto pad = [&](fw::ReportRecord& t) {
    // Only the first line is widened, and only when it is shorter than the report; no line is cut.
    if (!t.lines.empty() && int(t.lines[0].size()) < r.nlenline) t.lines[0] = plat::padr(t.lines[0], r.nlenline);
  };
  pad(text);
  for (fw::ReportRecord& t : r.subTexts) pad(t);
}


std::vector<fw::ReportRecord>& lastSubReports() {
  // Kept between calls so that `form4SubReports` can hand out the result after `buildForm4` has
  // returned; the next build clears it and so changes what an earlier reference shows.
  static std::vector<fw::ReportRecord> texts;
  return texts;
}

}  // namespace

Form4Args form4Args(const DialogValues& v) {
  // A separate copy lets `askQuestions` overrule choices such as `vidatt` without touching the
  // dialog's values.
  Form4Args a;
  a.kvart = v.kvart;
  a.typ = v.typ;
  a.vid = v.vid;
  a.vidoth = v.vidoth;
  a.vidfin = v.vidfin;
  a.vidpop = v.vidpop;
  a.vidext = v.vidext;
  a.vidrazr = v.vidrazr;
  a.vidreg = v.vidreg;
  a.feld = v.feld;
  a.vidfmba = v.vidfmba;
  a.vidcateg = v.vidcateg;
  a.vidlongR = v.vidlongR;
  a.profil = v.profil;
  a.vidtar = v.vidtar;
  a.tarmes = v.tarmes;
  a.viewspec = v.viewspec;
  a.vidmz = v.vidmz;
  a.vidmo = v.vidmo;
  a.vidpf = v.vidpf;
  a.vidstac = v.vidstac;
  a.vidatt = v.vidatt;
  return a;
}

const std::vector<fw::ReportRecord>& form4SubReports() { return lastSubReports(); }

bool buildForm4(const Form4Args& args) {
  // Cleared before the questions, so a cancelled form does not leave the previous run's
  // sub-reports behind.
  lastSubReports().clear();
  Run r;
  r.a = args;
  r.year = su::yearutil::workingYear();
  r.closing = su::CSETYEAR + two(settings().nend);
  YearRegisterBack back;
  // Declared after `back`, so it is destroyed first: the orders are put back before the year
  // register is reopened. `find` is checked for null, so an area that is not there is passed over.
  struct Orders {
    ~Orders() {
      if (auto* v = su::workspace().find("VED")) v->setOrder(1);
      if (auto* l = su::workspace().find("LPU")) l->setOrder(2);
    }
  } orders;
  fw::ReportRecord& text = settings().text;
  text.composite = true;
  const size_t mark = text.lines.size();
  if (!askQuestions(r, back)) {
    // Cuts the shared text back to its length on entry, which leaves the lines that others had put
    // there.
    text.lines.resize(mark);
    return false;
  }
  buildTitle(r, r.repeatedNote);
  // The row lists of kinds 11, 12 and 13 are prepared after the questions, whose answers are in
  // the run, and before the walk.
  if (r.a.vid == 11 || r.a.vid == 12) f4::dispensaryRows(r);
  if (r.a.vid == 13) f4::volumeRows(r);
  walkRows(r, collectMos(r));
  output(r);
  lastSubReports() = r.subTexts;
  return true;
}

void SVOD4(const Form4Args& a) {
  if (!buildForm4(a)) return;
  const std::string file = su::CPATHTMP + "SVOD.TXT";
  // Deletes the report file when the function is left, also by an exception from the viewer.
  struct Clean {
    std::string f;
    ~Clean() { fw::PDELFILEOUT(f); }
  } clean{file};
  const std::vector<fw::ReportRecord>& subs = form4SubReports();
  if (subs.empty()) {
    fw::VIEWDOC(S("Итоги за период"_cp), file, {}, fw::setprnBlock(), 4, settings().text);
    return;
  }
  static const std::string_view items[] = {"Круглосуточный стационар (Общий)"_cp, "КС по незакончившим курс лечения"_cp,
                                           "КС по краткосрочной госпитализации"_cp, "Реанимация"_cp,
                                           "Дневной стационар при КС"_cp};
  std::vector<fw::MenuItem> menu;
  for (int i = 0; i < 5; ++i) {
    fw::MenuItem it;
    it.caption = S(items[i]);
    it.kind = fw::MenuItem::Kind::Number;
    it.number = i + 1;
    menu.push_back(it);
  }
  int choice = 1;
  // The last choice is handed back as the preselected item; an answer outside 1 to 5 ends the
  // menu.
  while ((choice = fw::PMENU(std::nullopt, std::nullopt, menu, choice)) >= 1 && choice <= 5) {
    const std::string f = su::CPATHTMP + "SVOD" + std::to_string(choice) + ".TXT";
    // Item and sub-report share one index, so there must be five texts in the order of `items`.
    fw::VIEWDOC(S(items[choice - 1]), f, {}, fw::setprnBlock(), 4, subs[size_t(choice - 1)]);
    if (fw::batchMode()) break;
  }
}

RVMO_REGISTER_REPORT(4, [](const DialogValues& v) { SVOD4(form4Args(v)); });

}  // namespace rp
