// reports/permoreport.cpp: `SVODLPU`, the report on one MO of a register screen: the dialog
// "Отчет", its saved row, the sub-reports by kind and their output as a menu or one text.
#include "reports/permoreport.hpp"

#include <algorithm>

#include "framework/desktop.hpp"
#include "framework/form.hpp"
#include "framework/menu.hpp"
#include "framework/msgbox.hpp"
#include "framework/viewer.hpp"
#include "framework/window.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "reports/permoparts.hpp"
#include "reports/values.hpp"
#include "startup/access.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/registers.hpp"
#include "startup/yearutil.hpp"

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;

namespace {

// Loading and saving both build their key from this constant, so changing it cuts operators off
// from the rows they have already saved.
constexpr int kMode = 13;

std::string S(std::string_view v) { return std::string(v); }
// Pads to two digits so that year plus month strings compare in calendar order: month 3 of 2012
// gives "201203", which sorts before "201204".
std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
std::string moName() { return plat::alltrim(area("LPU").get("NAME").text()); }

// The four word lists are read by index: financing, kind and source count from 1 and are looked up
// at value minus one, while volumes count from 0 and are used as they are.
const std::string_view kFin[] = {"застрахованных"_cp, "незастрахованных"_cp, "всех"_cp};
const std::string_view kVol[] = {"в рамках МЗ"_cp, "сверх МЗ"_cp, "все(кроме дог.ГПХ)"_cp, "по дог.ГПХ"_cp};
const std::string_view kKind[] = {"по поликлинике"_cp, "по стационару"_cp, "по параклинике"_cp, "по скорой помощи"_cp};
const std::string_view kSource[] = {"по расч.ведомости"_cp, "по идентифицированным"_cp, "по р/вед. и идент."_cp};

// The value may come unchecked from a saved row, so it is clamped before indexing: 0 reads as 1
// and 9 reads as 3.
std::string finText(int f) { return S(kFin[std::clamp(f, 1, 3) - 1]); }
// Volumes 2 adds no words, and neither does a value outside 0 to 3, which also keeps the index
// within the list. The result brings its own leading comma, so callers append it directly.
std::string volumesPart(int v) { return v != 2 && v >= 0 && v <= 3 ? ", " + S(kVol[v]) : ""; }
std::string singlePart(int paidBy) { return paidBy >= 4 ? S(", включая однокан.фин-ние"_cp) : ""; }

// The `REPORT` fields of the values, in the order they are written.
struct Field {
  const char* name;
  // A pointer to member lets one loop read or write any of the choices by field name.
  int PerMoValues::*member;
};
// One table drives both loading and saving, so a pair added here is handled in both directions and
// needs a field of that name in `REPORT`. Some names differ from their members, such as VIDVED for
// the payment and VIDTAR for the paying channel.
const Field kFields[] = {{"BEG", &PerMoValues::nbeg},         {"END", &PerMoValues::nend},
                         {"KVART", &PerMoValues::kvart},      {"TYP", &PerMoValues::typ},
                         {"VIDOTH", &PerMoValues::vidoth},    {"VIDFIN", &PerMoValues::vidfin},
                         {"VIDVED", &PerMoValues::payment},   {"VIDSMP", &PerMoValues::insurers},
                         {"VIDDOG", &PerMoValues::contracts}, {"VIDEXT", &PerMoValues::outOfTown},
                         {"VIDREG", &PerMoValues::otherRegions}, {"VIDTAR", &PerMoValues::paidBy},
                         {"VIDMZ", &PerMoValues::volumes},    {"VIDCATEG", &PerMoValues::level}};

}  // namespace

int perMoKind(int place) {
  switch (place) {
    case 10: return 3;
    case 20: return 4;
    case 4: case 14: case 5: case 15: case 9: return 2;
    // Every place not listed above counts as polyclinic, an unknown number included. The result
    // stays within 1 to 4, which the lookups in the list of kinds rely on.
    default: return 1;
  }
}

PerMoValues perMoDefaults(int year) {
  PerMoValues v;
  // The source is the only default that depends on the year; the rest come from the initialisers
  // of the struct.
  v.vidoth = year >= 2014 ? 3 : 1;
  return v;
}

PerMoValues loadPerMoValues(int year) {
  // Starts from the defaults, so a missing table or a missing row simply returns them.
  PerMoValues v = perMoDefaults(year);
  db::WorkArea* a = su::workspace().find("REPORT");
  if (!a) return v;
  // The guard is taken before the order is changed and the seek moves the row.
  db::PositionGuard keep(*a);
  a->setOrder(1);
  if (!a->seekKey(reportKey(kMode, year))) return v;
  // The stored numbers are cut to int and taken over without a range check, so code that indexes
  // by them has to guard itself.
  for (const Field& f : kFields) v.*f.member = int(a->get(f.name).number());
  return v;
}

void savePerMoValues(const PerMoValues& v, int year) {
  db::WorkArea* a = su::workspace().find("REPORT");
  if (!a) return;
  db::PositionGuard keep(*a);
  a->setOrder(1);
  if (!a->seekKey(reportKey(kMode, year))) {
    // When no row can be appended the choices are dropped silently. The three identifying fields
    // below are written only for a new row; a row that was found already carries them.
    if (!su::ADDREC("REPORT")) return;
    a->put("OPER_ID", Value(su::currentOperatorCode()));
    a->put("MODE", Value(kMode));
    a->put("YEAR", Value(year));
  }
  // A row another workstation holds is left as it is.
  if (!a->lockRecord()) return;
  for (const Field& f : kFields) a->put(f.name, Value(v.*f.member));
  // Flushed while the lock is still held, so the next workstation to lock the row finds the
  // written values.
  a->flush();
  a->unlock();
}

// ---- the dialog -------------------------------------------------------------------------------

namespace {

// The state shared by the form's callbacks. They hold a reference to it, so it must outlive the
// form; `SVODLPU` keeps it as a local for the whole run.
struct Dialog {
  PerMoValues v;
  int year = 0;
  int kind = 1;
  std::string yearMonth;
  bool made = false;
};

// Wraps a test on the dialog values as a form condition. The test is copied but the dialog is held
// by reference, so each evaluation sees the choices as they stand then. It serves both for opening
// a field and for validating it.
fw::Condition when(Dialog& d, std::function<bool(const Dialog&)> p) {
  return fw::Condition(std::function<bool(fw::GetField&)>([&d, p](fw::GetField&) { return p(d); }));
}

// Builds one drop-down bound to a member of the values. `values` and `texts` run in parallel: the
// text at a position is shown for the number at the same position.
fw::FormElement drop(Dialog& d, int row, const std::string& label, int PerMoValues::*member,
                     const std::vector<int>& values, const std::vector<std::string>& texts, int width = 30) {
  fw::FormElement e;
  e.labelRow = row;
  e.labelCol = 1;
  e.label = label;
  e.kind = fw::ElementKind::DropDown;
  e.immediate = true;
  e.fieldColRelative = true;
  e.fieldCol = 0;
  e.cargo.list.width = width;
  for (int x : values) e.cargo.list.values.push_back(Value(x));
  e.cargo.list.texts = texts;
  e.data.get = [&d, member] { return Value(d.v.*member); };
  // Writes straight into the shared values, so the conditions of other fields react to the new
  // choice without a separate copy step.
  e.data.set = [&d, member](const Value& x) { d.v.*member = int(x.number()); };
  return e;
}

// Binds a two-digit entry the same way; it checks no range itself, so the caller adds the
// validation.
fw::FormElement month(Dialog& d, int row, int col, const std::string& label, int PerMoValues::*member) {
  fw::FormElement e;
  e.labelRow = row;
  e.labelCol = col;
  e.label = label;
  e.picture = "99";
  e.fieldColRelative = true;
  e.fieldCol = 0;
  e.data.get = [&d, member] { return Value(d.v.*member); };
  e.data.set = [&d, member](const Value& x) { d.v.*member = int(x.number()); };
  return e;
}

std::vector<std::string> texts(std::initializer_list<std::string_view> l) {
  std::vector<std::string> out;
  for (std::string_view s : l) out.emplace_back(s);
  return out;
}

// The fields of the dialog by kind, year and `LEXTMAIN`, each on its own line with an empty line
// after it (the two out-of-town fields on consecutive lines), and the button.
std::vector<fw::FormElement> dialogFields(Dialog& d, int& lastRow) {
  // Fields are added from top to bottom and `row` moves only past those that exist for this kind
  // and period, so no gaps are left. The final row goes back through `lastRow` for the window
  // height.
  std::vector<fw::FormElement> out;
  int row = 1;
  auto next = [&](int step = 2) { row += step; };
  const int y = d.year;
  if (d.kind == 3) {
    out.push_back(drop(d, row, S("~За период  "_cp), &PerMoValues::kvart, {0, 1, 2, 3, 4},
                       texts({"Произвольно"_cp, "~1-й Квартал"_cp, "~2-й Квартал"_cp, "~3-й Квартал"_cp, "~4-й Квартал"_cp}),
                       11));
    fw::FormElement from = month(d, row, 24, S(" ~С "_cp), &PerMoValues::nbeg);
    // The months can be typed only for a free period; with a quarter chosen both fields are
    // closed.
    from.when = when(d, [](const Dialog& x) { return x.v.kvart == 0; });
    from.valid = when(d, [](const Dialog& x) { return x.v.nbeg >= 1 && x.v.nbeg <= 12; });
    out.push_back(from);
    fw::FormElement to = month(d, row, 31, S("~По "_cp), &PerMoValues::nend);
    // The end month opens only once a start month is entered, because its own check compares
    // against it.
    to.when = when(d, [](const Dialog& x) { return x.v.kvart == 0 && x.v.nbeg > 0; });
    // The period stays within one year and may be a single month: starting from 3, an end of 3 or
    // 12 is accepted and 2 is refused.
    to.valid = when(d, [](const Dialog& x) { return x.v.nend >= x.v.nbeg && x.v.nend <= 12; });
    out.push_back(to);
    next();
    const std::string all = su::LRAION ? S("Все районы"_cp) : S("Все МО"_cp);
    fw::FormElement scope = drop(d, row, S("~Выборка          "_cp), &PerMoValues::typ, {0, 1, 2},
                                 {moName(), all, S("Все территории"_cp)});
    // This validation never refuses. It resets the level to all levels when the scope is the MO
    // itself, because the level field is then closed and an earlier choice would otherwise still
    // filter the report.
    scope.valid = fw::Condition(std::function<bool(fw::GetField&)>([&d](fw::GetField&) {
      if (d.v.typ == 0) d.v.level = 0;
      return true;
    }));
    out.push_back(scope);
    next();
    fw::FormElement level = drop(d, row, S("~Уровень оказ.МП  "_cp), &PerMoValues::level, {0, 1, 2, 3, 4},
                                 texts({"все уровни"_cp, "I", "II", "III", "IV"}));
    level.when = when(d, [](const Dialog& x) { return x.v.typ != 0; });
    out.push_back(level);
    next();
  }
  if (y >= 2014) {
    fw::FormElement src = drop(d, row, S("~Вид отчета       "_cp), &PerMoValues::vidoth, {1, 2, 3},
                               texts({"по МП,оказанной в отч.периоде"_cp, "по МП,оказанной ранее отч.пер."_cp, "по р/вед"_cp}));
    // This field and the out-of-town field lock each other: out-of-town 1 closes the source, and a
    // source other than 3 closes the out-of-town field further down.
    src.when = when(d, [](const Dialog& x) { return x.v.outOfTown == 0; });
    out.push_back(src);
    next();
  } else if ((d.kind == 1 || d.kind == 2) && d.yearMonth >= su::CBEGIDENT && d.yearMonth <= su::CENDIDENT) {
    // Before 2014 the source is offered only for polyclinic and hospital months inside the
    // identification window. The numbers 1 to 3 are the same as above but carry other texts.
    out.push_back(drop(d, row, S("~Вид отчета       "_cp), &PerMoValues::vidoth, {1, 2, 3},
                       texts({"по расч.вед."_cp, "по идентифицированным"_cp, "по р/вед + идент."_cp})));
    next();
  }
  if (y >= 2011 && y <= 2013) {
    const bool para = su::MYPLACE == 10;
    fw::FormElement paid = drop(d, row, S("~МП оплачена по   "_cp), &PerMoValues::paidBy, {1, 2, 3, 4, 5, 6},
                                texts({"Тер.программе"_cp, "Программе модернизации"_cp, "Тер.пр-ме + ПМ"_cp,
                                       "Тер.пр-ме + однокан.фин."_cp, "ТП + ПМ + ОКФ"_cp, "Одноканальное финансир."_cp}));
    // The flags run in parallel with the six choices. Outside paraclinic, 2011 allows 1 to 3 and
    // 2012 allows 1 to 5; 2013 allows 1 and 4, as paraclinic does in 2012. The sixth is never
    // enabled.
    paid.cargo.list.enabled = {true, y <= 2012 && !para, y <= 2012 && !para, y >= 2012, y == 2012 && !para, false};
    // For paraclinic the field opens only for purpose "20" or in 2013. The purpose is trimmed
    // first so that trailing blanks do not spoil the comparison.
    paid.when = when(d, [](const Dialog& x) {
      return x.kind != 3 || plat::rtrim(su::MYPURPOSE) == "20" || x.year == 2013;
    });
    out.push_back(paid);
    next();
  }
  if (d.yearMonth >= "201204") {
    out.push_back(drop(d, row, S("~Объемы мед.услуг "_cp), &PerMoValues::volumes, {0, 1, 2, 3},
                       texts({kVol[0], kVol[1], kVol[2], kVol[3]})));
    next();
  }
  out.push_back(drop(d, row, S("~Финансирование   "_cp), &PerMoValues::vidfin, {1, 2, 3},
                     texts({"ч/з СМО"_cp, "ч/з филиал"_cp, "общее"_cp})));
  next();
  out.push_back(drop(d, row, S("~СМП              "_cp), &PerMoValues::insurers, {1, 2},
                     texts({"раскрывать"_cp, "не раскрывать"_cp})));
  next();
  fw::FormElement dog = drop(d, row, S("~Договора по фин. "_cp), &PerMoValues::contracts, {1, 2},
                             texts({"раскрывать"_cp, "не раскрывать"_cp}));
  // Contracts can be chosen only for insured financing with insurers not disclosed, so the dialog
  // offers one split or the other.
  dog.when = when(d, [](const Dialog& x) { return x.v.vidfin == 1 && x.v.insurers == 2; });
  out.push_back(dog);
  next();
  // Choosing 2 here sends the whole report down the separate pensioners' branch of
  // `buildPerMoReport`.
  if (d.kind == 1 && d.yearMonth >= su::CBEGPENS && d.yearMonth <= su::CENDPENS) {
    out.push_back(drop(d, row, S("~Оплата мед.услуг "_cp), &PerMoValues::payment, {1, 2},
                       texts({"всех"_cp, "застрах.нераб.пенс"_cp})));
    next();
  }
  if (d.kind == 2 && su::LEXTMAIN) {
    // The out-of-town choice is tied to the source that `SVODLPU` presets: 3 from 2014, 1 before.
    auto sourceAllows = [](const Dialog& x) { return x.v.vidoth == (x.year >= 2014 ? 3 : 1); };
    fw::FormElement ext = drop(d, row, S("~Иногородние      "_cp), &PerMoValues::outOfTown, {0, 1},
                               texts({"нет (все)"_cp, "да"_cp}));
    ext.when = when(d, sourceAllows);
    out.push_back(ext);
    next(1);
    fw::FormElement reg = drop(d, row, S("~Др.рег.,безадр.  "_cp), &PerMoValues::otherRegions, {0, 1},
                               texts({"включать"_cp, "не включать"_cp}));
    reg.when = when(d, [sourceAllows](const Dialog& x) { return x.v.outOfTown == 1 && sourceAllows(x); });
    out.push_back(reg);
    next();
  }
  fw::FormElement button;
  button.labelRow = row;
  button.labelCol = 9;
  button.label = plat::padc(S("~Создание"_cp), 30);
  button.kind = fw::ElementKind::Button;
  button.data = fw::GetSet::none();
  // Only this action sets `made`; leaving the form in another way builds no report, though the
  // choices are still saved.
  button.cargo.action = fw::Action(std::function<Value()>([&d] {
    d.made = true;
    return Value(401);
  }));
  out.push_back(button);
  lastRow = row;
  return out;
}

void runDialog(Dialog& d) {
  int last = 1;
  // The fields are built before the window because its height follows from the last row. An
  // ambulance place in 2014 has five fields on rows 1 to 9 and the button on row 11, which gives a
  // height of 14.
  std::vector<fw::FormElement> fields = dialogFields(d, last);
  fw::WindowRecord r;
  r.height = last + 3;
  r.width = 51;
  r.frame = true;
  r.shadow = true;
  r.mode = 5;
  r.title = S("Отчет"_cp);
  const auto status = fw::PSTAT("", 0);
  // If the window does not open, the form is skipped and `made` stays false, so no report follows.
  // The status line is put back in either case.
  if (fw::XPWOPEN(r) >= 0) {
    // Lives in this inner block, so the window is closed before the status line is restored.
    fw::CloseCurrentWindow closeIt;
    auto form = fw::XPNEWGET(std::move(fields));
    fw::XPRUNGET(form);
  }
  fw::PRESTSTAT(status);
}

// ---- the report -------------------------------------------------------------------------------

PerMoRun runOf() {
  PerMoRun run;
  run.mo = int(area("LPU").get("NPP").number());
  run.month = su::NSETMONTH;
  run.yearMonth = su::CSETYEAR + two(su::NSETMONTH);
  // The range is half open: the starting month counts and the last month included is "202009". The
  // comparison is of text, which works because both sides are year plus two-digit month.
  run.lstatus = su::CBEGSTATUS <= run.yearMonth && run.yearMonth < "202010";
  run.npop1 = run.lstatus ? 1 : 2;
  run.npop2 = 2;
  return run;
}

std::string placeCaption(int place) {
  // Each usable entry is an array with the caption first and the place number second. Other
  // entries are skipped, and an unknown place gives an empty caption.
  for (const Value& it : su::APLACE)
    if (it.isArray() && it.items().size() > 1 && int(it.items()[1].number()) == place)
      return it.items()[0].text();
  return std::string();
}

int widestFirstLine(const std::vector<fw::ReportRecord>& parts) {
  int w = 0;
  for (const fw::ReportRecord& r : parts) w = std::max(w, r.lineWidth());
  return w;
}

// Joins the sub-reports in the given order. `emptyLines` puts blank lines in front, which
// `putHeader` can then overwrite instead of lines of the first table.
fw::ReportRecord merged(const std::vector<fw::ReportRecord>& parts, int emptyLines = 0) {
  fw::ReportRecord all;
  all.composite = true;
  for (int i = 0; i < emptyLines; ++i) all.lines.emplace_back();
  for (const fw::ReportRecord& r : parts) fw::FAADDTEXT(all, r);
  return all;
}

// Writes `lines`, each padded to `width`, at the head of the text in the place of its first `over`
// lines.
void putHeader(fw::ReportRecord& text, const std::vector<std::string>& lines, int width, size_t over) {
  std::vector<std::string> head;
  // A line wider than the text keeps all of it.
  for (const std::string& l : lines) head.push_back(plat::padr(l, std::max(l.size(), size_t(std::max(0, width)))));
  // Limits the cut to the lines that exist, so a very short text cannot make the erase run past
  // its end.
  over = std::min(over, text.lines.size());
  text.lines.erase(text.lines.begin(), text.lines.begin() + long(over));
  // The text grows by the header lines minus the replaced ones: three lines over two add one line,
  // three over three leave the count unchanged.
  text.lines.insert(text.lines.begin(), head.begin(), head.end());
}

// Ends with an open bracket after the last separator; the caller adds the conditions and the
// closing bracket, or cuts these two characters off.
std::string noDataHead(const PerMoRun& run) {
  return S("Сообщение|Нет данных за "_cp) + rc::NTOCMONTH(run.month) + " " + su::CSETYEAR + S("г."_cp) + "|" +
         S(" по МО: "_cp) + moName() + "|(";
}

// The message form ends in a comma because it stands inside a bracket already opened by
// `noDataHead`. The header form brings its own brackets.
std::string outOfTownPart(const PerMoValues& v, bool forMessage) {
  if (v.outOfTown != 1) return "";
  if (forMessage)
    return S("по иногородним"_cp) + (v.otherRegions == 1 ? S("(б/з др.регионов и безадресных)"_cp) : "") + ",";
  return S("(иногородние"_cp) + (v.otherRegions == 1 ? S(",б/з др.регионов и безадресных"_cp) : "") + ")";
}

// Step 4: the pensioners' subsidy text of the polyclinic places.
void pensioners(const PerMoValues& v, const PerMoRun& run, PerMoOutcome& out) {
  // The refusal comes before any place is visited, so `MYPLACE` is still unchanged on this way
  // out.
  if (area("LPU").get("SELF_STOM").number() != 0) {
    out.message = S("Сообщение|Субсидии на доп.оплату мед.услуг, оказанных застрах.нераб.пенсионерам,|"
                    "для самостоятельных стоматологий не предоставляются !|МО: "_cp) +
                  moName();
    return;
  }
  const std::string cond = S("(по пол-ке по застрах.нераб.пенсионерам, фин-ние ч/з Гранит-Полис)"_cp);
  std::vector<fw::ReportRecord> parts;
  for (int place : {1, 2, 7}) {
    // Set before each call although the place is also passed as an argument, so the global and the
    // argument agree while the sub-report runs.
    su::MYPLACE = place;
    if (auto r = SVODMONTH(run, place, v.vidfin, v.vidoth, v.insurers, v.contracts, v.volumes, 2, v.paidBy))
      parts.push_back(*r);
  }
  if (parts.empty()) {
    // The condition has its own brackets, so the open bracket and its separator at the end of the
    // heading are cut off and a new separator is added.
    out.message = noDataHead(run).substr(0, noDataHead(run).size() - 2) + "|" + cond;
    return;
  }
  // Two blank lines are added, and the header then replaces three: both blanks and the first line
  // of the first sub-report.
  fw::ReportRecord text = merged(parts, 2);
  putHeader(text,
            {S("Отчет по МО : "_cp) + moName(),
             S("Период времени: "_cp) + rc::NTOCMONTH(run.month) + " " + su::CFILEYEAR + S(" г."_cp), cond},
            widestFirstLine(parts), 3);
  out.text = std::move(text);
}

// Step 5: one item per non-empty sub-report.
void menuItems(const PerMoValues& v, const PerMoRun& run, int kind, bool financed, PerMoOutcome& out) {
  // Set even if no item follows; `show` therefore also checks that the list is not empty.
  out.menu = true;
  auto add = [&](std::optional<fw::ReportRecord> r, const std::string& caption, int digit) {
    // An empty sub-report gives no item, but the digits of the others do not shift, so each
    // sub-report keeps its own file name.
    if (r) out.items.push_back({caption, digit, std::move(*r)});
  };
  // An insured report for an MO without financing matches none of the branches, leaves the list
  // empty and ends in the no-data message.
  if (kind == 1 && financed) {
    const int places[] = {1, 2, 3, 6, 7};
    if (v.paidBy != 2)
      for (int i = 0; i < 5; ++i) {
        su::MYPLACE = places[i];
        // The digit is the position in the list and not the place: place 6 gets 4 and place 7 gets
        // 5.
        add(SVODMONTH(run, places[i], v.vidfin, v.vidoth, v.insurers, v.contracts, v.volumes, v.payment, v.paidBy),
            placeCaption(places[i]), i + 1);
      }
    // The value 2 need not be handled here, because `buildPerMoReport` sends it to the merged text
    // for polyclinic and hospital.
    if (v.paidBy == 3 || v.paidBy == 5)
      add(SVODMDR(run, v.vidfin, v.vidoth, v.insurers, v.contracts, v.volumes, v.payment),
          S("Оплата по модернизации"_cp), 6);
  } else if (kind == 2 && financed) {
    if (v.paidBy != 2) {
      auto hosp = [&](int place, bool day) {
        return SVODMONTHS(run, place, day, v.vidfin, v.vidoth, v.insurers, v.contracts, v.volumes, v.outOfTown,
                          v.otherRegions, v.paidBy);
      };
      add(hosp(5, false), S("Круглосуточный стационар"_cp), 1);
      add(hosp(4, false), S("Реанимация"_cp), 2);
      add(hosp(4, true), S("Стационар дневного пребывания"_cp), 3);
    }
    if (v.paidBy == 3 || v.paidBy == 5) {
      auto mdr = [&](int place) {
        return SVODMDRS(run, place, v.vidfin, v.vidoth, v.insurers, v.contracts, v.volumes, v.outOfTown,
                        v.otherRegions, v.paidBy);
      };
      add(mdr(5), S("Оплата по модернизации, круглосуточный стационар"_cp), 4);
      add(mdr(4), S("Оплата по модернизации, реанимация"_cp), 5);
    }
  } else if (kind == 3) {
    const std::string smo = v.insurers == 1 ? S("СМП, "_cp) : "";
    // Filled by position in the order the struct declares its members. All of them are int, so
    // reordering the struct would still compile and silently swap the choices.
    ParaclinicArgs a{v.kvart, v.vidfin, v.insurers, v.contracts, v.volumes, 1, v.typ, v.paidBy, v.level, v.nbeg, v.nend};
    add(SVODMONTHP(run, a), S("В разрезе "_cp) + smo + S("вид.обследований"_cp), 1);
    // The second report reuses the same arguments; only the mode changes.
    a.mode = 2;
    add(SVODMONTHP(run, a), S("В разрезе "_cp) + smo + S("прикрепл.МО, вид.обследований"_cp), 2);
  }
  if (!out.items.empty()) return;
  if (kind == 3) {
    out.message = S("Сообщение|Нет данных по выбранным критериям"_cp);
    return;
  }
  // Completes the bracket opened by `noDataHead`. Only kinds 1 and 2 reach this line.
  out.message = noDataHead(run) + outOfTownPart(v, true) + S(kKind[kind - 1]) + ", " + finText(v.vidfin) + ", " +
                S(kSource[std::clamp(v.vidoth, 1, 3) - 1]) + volumesPart(v.volumes) + singlePart(v.paidBy) + ")";
}

// Steps 6 and 7: one text with the three header lines.
void mergedText(const PerMoValues& v, const PerMoRun& run, int kind, bool financed, PerMoOutcome& out) {
  if (kind == 4) return;  // the ambulance has no report of its own here
  std::vector<fw::ReportRecord> parts;
  auto add = [&](std::optional<fw::ReportRecord> r) {
    if (r) parts.push_back(std::move(*r));
  };
  if (kind == 1 && financed) {
    if (v.paidBy != 2)
      for (int place : {1, 2, 3, 6, 7}) {
        su::MYPLACE = place;
        add(SVODMONTH(run, place, v.vidfin, v.vidoth, v.insurers, v.contracts, v.volumes, v.payment, v.paidBy));
      }
    // Together with the test above, 1 and 4 give only the ordinary sub-reports, 2 gives only the
    // modernisation one, and 3 and 5 give both.
    if (v.paidBy != 1 && v.paidBy != 4)
      add(SVODMDR(run, v.vidfin, v.vidoth, v.insurers, v.contracts, v.volumes, v.payment));
  } else if (kind == 2 && financed) {
    if (v.paidBy != 2) {
      // The sub-reports follow the order of the menu: 24-hour hospital, place group 4, then the
      // day hospital.
      for (auto [place, day] : {std::pair{5, false}, std::pair{4, false}, std::pair{4, true}})
        add(SVODMONTHS(run, place, day, v.vidfin, v.vidoth, v.insurers, v.contracts, v.volumes, v.outOfTown,
                       v.otherRegions, v.paidBy));
    }
    if (v.paidBy != 1 && v.paidBy != 4)
      for (int place : {5, 4})
        add(SVODMDRS(run, place, v.vidfin, v.vidoth, v.insurers, v.contracts, v.volumes, v.outOfTown, v.otherRegions,
                     v.paidBy));
  }
  const std::string cond = "(" + S(kKind[kind - 1]) + ", " + finText(v.vidfin) + volumesPart(v.volumes) +
                           singlePart(v.paidBy) + ")";
  if (parts.empty()) {
    // The condition serves as the third header line too, where it needs its opening bracket. Here
    // `noDataHead` has already opened one, so the first character is dropped.
    out.message = noDataHead(run) + outOfTownPart(v, true) + cond.substr(1);
    return;
  }
  std::string first;
  // The same source numbers are worded differently by working year, matching the texts offered in
  // the dialog.
  if (su::yearutil::workingYear() >= 2014) {
    first = S("Отчет по МО"_cp);
    if (v.vidoth == 1) first += S(" (по МП,оказанной в отч.периоде)"_cp);
    else if (v.vidoth == 2) first += S(" (по МП,оказанной ранее отч.пер.)"_cp);
    first += outOfTownPart(v, false);
  } else {
    first = v.vidoth == 2 ? S("Идентифицированные"_cp) : S("Отчет по МО"_cp);
    first += outOfTownPart(v, false);
    if (v.vidoth == 3) first += S("(с идент.)"_cp);
  }
  first += " : " + moName();
  fw::ReportRecord text = merged(parts);
  // Split by insurer the first sub-report has a title of its own, which the header replaces;
  // otherwise the header stands above the first table's caption, which stays.
  putHeader(text,
            {first, S("Период времени: "_cp) + rc::NTOCMONTH(run.month) + " " + su::CFILEYEAR + S(" г."_cp), cond},
            widestFirstLine(parts), v.insurers == 1 ? 3 : 2);
  out.text = std::move(text);
}

}  // namespace

PerMoOutcome buildPerMoReport(const PerMoValues& v) {
  PerMoOutcome out;
  const PerMoRun run = runOf();
  // The kind must be taken before the sub-reports run, because the polyclinic loops overwrite
  // `MYPLACE`.
  const int kind = perMoKind(su::MYPLACE);
  // Tested before anything else, so the pensioners' branch applies regardless of the kind and of
  // the financing check below.
  if (v.payment == 2) {
    pensioners(v, run, out);
    return out;
  }
  // The financing lookup is made only for insured care; the other two choices count as financed
  // without it.
  const bool financed = v.vidfin != 1 || su::FINLPU(run.mo, run.month);
  // A menu is used for paraclinic and for polyclinic or hospital split by insurer. A hospital
  // split by insurer with paid-by 2 still becomes one text.
  if ((v.insurers == 1 && (kind == 1 || kind == 2) && v.paidBy != 2) || kind == 3)
    menuItems(v, run, kind, financed, out);
  else
    mergedText(v, run, kind, financed, out);
  return out;
}

namespace {

// Puts the year register back under `VED` after the out-of-town register stood in for it, deletes
// the report files and closes the wait note, on every way out.
struct CleanUp {
  bool outOfTown = false;
  int note = -1;
  // The members start in a state that undoes nothing, so a step that was never taken is not
  // reversed here.
  ~CleanUp() {
    fw::PDELFILEOUT(su::CPATHTMP + "SVOD.TXT");
    if (outOfTown) su::POPENVED();
    if (note > 0) {
      fw::PWSELECT(note);
      fw::XPWCLOSE();
    }
  }
};

void show(const PerMoOutcome& out) {
  const std::string title = S("Отчет"_cp);
  // A message wins over a text, and a text over the menu. An outcome with none of them shows
  // nothing.
  if (!out.message.empty()) {
    fw::PMSG(out.message);
    return;
  }
  if (out.text) {
    fw::VIEWDOC(title, su::CPATHTMP + "SVOD.TXT", {}, fw::setprnBlock(), 5, *out.text);
    return;
  }
  if (!out.menu || out.items.empty()) return;
  std::vector<fw::MenuItem> menu;
  // Menu values start at 1, so a choice of 1 opens item 0, and a result below 1 or above the list
  // ends the loop.
  for (size_t i = 0; i < out.items.size(); ++i) menu.push_back(fw::MenuItem::value(out.items[i].caption, int(i) + 1));
  int choice = 1;
  // The previous choice is passed back in, so after viewing one text the menu returns to the same
  // item.
  while ((choice = fw::PMENU(std::nullopt, std::nullopt, menu, choice)) >= 1 && choice <= int(out.items.size())) {
    const PerMoItem& it = out.items[size_t(choice - 1)];
    fw::VIEWDOC(title, su::CPATHTMP + "SVOD" + std::to_string(it.digit) + ".TXT", {}, fw::setprnBlock(), 5,
                it.record);
    // Without this, a batch run would go round the loop and call the menu again after each text.
    if (fw::batchMode()) break;
  }
}

}  // namespace

void SVODLPU() {
  Dialog d;
  d.year = su::yearutil::workingYear();
  d.kind = perMoKind(su::MYPLACE);
  d.yearMonth = su::CSETYEAR + two(su::NSETMONTH);
  d.v = loadPerMoValues(d.year);
  // Other kinds have no out-of-town field, so a saved 1 would close the source field with no way
  // to reopen it.
  if (d.kind != 2) d.v.outOfTown = 0;
  // Replaces the saved source before 2014 as well, with 1.
  d.v.vidoth = d.year >= 2014 ? 3 : 1;
  runDialog(d);
  if (d.made) {
    // Declared before the note and the register switch, so its destructor covers both even if
    // building or showing the report throws.
    CleanUp clean;
    clean.note = fw::PSOOB("Работа с диском|  Минуточку..."_cp);
    if (d.v.outOfTown == 1) {
      // Has to come before the build, which reads whichever register stands under `VED`.
      su::POPENEXT();
      clean.outOfTown = true;
    }
    show(buildPerMoReport(d.v));
  }
  // Runs after the block above has ended, so the wait note is closed and the year register is back
  // before the choices are written.
  savePerMoValues(d.v, d.year);
}

}  // namespace rp
