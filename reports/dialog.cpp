// reports/dialog.cpp: `GETTIME`: the report dialog built from its element descriptors, the older
// sources of some years, the save when it closes, and the report keys of the browses.
#include "reports/dialog.hpp"

#include <algorithm>
#include <map>

#include "framework/desktop.hpp"
#include "framework/form.hpp"
#include "framework/help.hpp"
#include "framework/menu.hpp"
#include "framework/viewer.hpp"
#include "framework/window.hpp"
#include "platform/console/colour.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/shared.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/settings.hpp"

namespace rp {

namespace db = plat::db;
namespace con = plat::con;
using namespace plat::text::literals;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }
int workingYear() { return int(plat::parseNumber(su::CFILEYEAR)); }

// The kind (`FUNICUM`) of the current speciality; 0 when `DOC` is not on one.
int currentDocKind() {
  db::WorkArea* doc = su::workspace().find("DOC");
  return doc && !doc->eof() ? int(doc->get("FUNICUM").number()) : 0;
}

// ---- values by name -----------------------------------------------------------------------------

const ValueField* fieldOf(const std::string& name) {
  // Links the names used in the layout to members of DialogValues by a search through
  // valueFields(). The null for an unknown name is part of the contract: getValue and setValue
  // both test for it.
  for (const ValueField& f : valueFields())
    if (f.field == name) return &f;
  return nullptr;
}

// The table holds a pointer to either an int or a bool member, and both are read as int here: a
// bool gives 1 or 0, and an unknown name gives 0.
int getValue(const DialogState& s, const std::string& name) {
  if (const ValueField* f = fieldOf(name)) {
    if (auto p = std::get_if<int DialogValues::*>(&f->member)) return s.v.**p;
    return s.v.*std::get<bool DialogValues::*>(f->member) ? 1 : 0;
  }
  return 0;
}

// The reverse of getValue: a bool member takes true for every nonzero `x`, and an unknown name is
// ignored without a message.
void setValue(DialogState& s, const std::string& name, int x) {
  if (const ValueField* f = fieldOf(name)) {
    if (auto p = std::get_if<int DialogValues::*>(&f->member)) s.v.**p = x;
    else s.v.*std::get<bool DialogValues::*>(f->member) = x != 0;
  }
}

// A saved value that its drop-down does not offer (or offers disabled) opens on the default.
void settleValues(DialogState& s) {
  // The defaults go into a full copy of the state so that getValue can read them by name like the
  // current values.
  const DialogValues d = defaultValues(s.v.mode, s.year);
  DialogState def = s;
  def.v = d;
  // The elements are built once, before the first correction, so a value replaced here does not
  // change the choices tested for the elements after it.
  for (const DialogElement& e : dialogElements(s)) {
    if (e.kind != DialogElement::Drop || e.name.empty() || e.name == "BEG") continue;
    const int x = getValue(s, e.name);
    bool ok = false;
    // An empty `enabled` list means that every choice is open. With values 1, 2, 3 of which 2 is
    // disabled, a saved 2 fails just as a saved 7 does, and both fall back to the default.
    for (size_t i = 0; i < e.values.size(); ++i)
      if (e.values[i] == x && (e.enabled.empty() || e.enabled[i])) ok = true;
    if (!ok) setValue(s, e.name, getValue(def, e.name));
  }
}

// ---- the older sources --------------------------------------------------------------------------

// Opens the older sources of the year and mode; closes them when it ends.
class OlderSources {
 public:
  // Opens nothing outside the listed years and modes. The folders of the older sources are read
  // from the setup table, which is closed again at once; an empty folder field skips its source.
  // Only aliases that really opened enter `opened_`, so the destructor closes nothing it does not
  // own.
  OlderSources(int mode, int year) {
    if (!((year == 2006 && mode >= 8 && mode <= 11) ||
          ((year == 2010 || year == 2011) && (mode == 9 || mode == 10))))
      return;
    db::Workspace& ws = su::workspace();
    db::Workspace::SelectGuard keep(ws);
    std::string ved0606, expertiz;
    if (su::openShared("SETUPRPT", su::CPATHDAT + "SETUP.DBF")) {
      db::WorkArea& st = ws.at("SETUPRPT");
      ved0606 = plat::alltrim(su::fieldText(st, "VED200606"));
      expertiz = plat::alltrim(su::fieldText(st, "EXPERTIZ"));
      ws.close("SETUPRPT");
    }
    if (year == 2006 && !ved0606.empty()) {
      const std::string dir = su::FFULLPATH(ved0606);
      const std::string file = dir + "VED2006.DBF";
      if (plat::fs::isFile(file)) {
        if (su::openShared("VED0606", file)) {
          // The single index attached here becomes order 1 of `VED0606`, the order the dental
          // statement seeks and walks.
          ws.at("VED0606").attachIndex(dir + "VED20063.ntx");
          opened_.push_back("VED0606");
        } else {
          su::sharedAccessMessage(file);
        }
      }
    }
    if ((year == 2010 || year == 2011) && (mode == 9 || mode == 10) && !expertiz.empty()) {
      const std::string dir = su::FFULLPATH(expertiz);
      // The three tables are opened only when all the data and index files are present; one
      // missing file leaves all three closed.
      bool all = true;
      for (const char* f : {"HEADER.DBF", "HEADER3.NTX", "HEADER6.NTX", "KARTA.DBF", "KARTA1.NTX",
                            "HISTORY.DBF", "HISTORY1.NTX"})
        all = all && plat::fs::isFile(dir + f);
      if (all) {
        open("EXZ_HDR", dir + "HEADER.DBF", {dir + "HEADER3.NTX", dir + "HEADER6.NTX"});
        open("EXZ_KRT", dir + "KARTA.DBF", {dir + "KARTA1.NTX"});
        open("EXZ_HST", dir + "HISTORY.DBF", {dir + "HISTORY1.NTX"});
      }
    }
  }
  ~OlderSources() {
    for (const std::string& a : opened_) su::workspace().close(a);
  }
  // A copy would close the same aliases a second time, so copying is ruled out.
  OlderSources(const OlderSources&) = delete;
  OlderSources& operator=(const OlderSources&) = delete;

 private:
  // A table that cannot be opened is passed over without a message, unlike `VED0606` above, and is
  // not noted for closing.
  void open(const char* alias, const std::string& file, const std::vector<std::string>& indexes) {
    if (!su::openShared(alias, file)) return;
    for (const std::string& i : indexes) su::workspace().at(alias).attachIndex(i);
    opened_.push_back(alias);
  }
  std::vector<std::string> opened_;
};

// ---- the capitation menu ------------------------------------------------------------------------

int chooseCapitation(DialogState& s) {
  // The menu answers 0 for Esc, so code 0 stands as 99 while it is open.
  auto shown = [](int code) { return code == 0 ? 99 : code; };
  std::vector<fw::MenuItem> items;
  // `start` counts from 1 and begins on the last item, which stands when the current code is not
  // in the list. With codes 0, 3, 5 and a current code of 3 it becomes 2.
  int start = int(s.avidpf.size());
  for (size_t i = 0; i < s.avidpf.size(); ++i) {
    items.push_back(fw::MenuItem::value(s.avidpf[i].text, shown(s.avidpf[i].code), s.avidpf[i].enabled));
    if (s.avidpf[i].code == s.v.vidpf) start = int(i) + 1;
  }
  // The menu runs with window 0 selected; the dialog's window must be selected again afterwards,
  // since the form goes on drawing in it.
  const int window = fw::PWSELECT(0);
  const int choice = fw::PMENU(std::nullopt, std::nullopt, items, std::max(1, start), 2, 5);
  fw::PWSELECT(window);
  if (choice == 0) return s.v.vidpf;
  return choice == 99 ? 0 : choice;
}

// Padded to 30 characters, so a shorter text wipes out the longer one drawn before it; a code not
// in the list shows as blanks.
std::string capitationText(const DialogState& s) {
  for (const CapitationItem& i : s.avidpf)
    if (i.code == s.v.vidpf) return plat::padr(i.text, 30);
  return std::string(30, ' ');
}

// ---- the form -----------------------------------------------------------------------------------

fw::Condition cond(DialogState& s, std::function<bool(const DialogState&)> p) {
  // An element without a predicate gets an empty condition. Otherwise the predicate is copied but
  // the state is held by reference, so it sees the values as they are when asked, and the state
  // must outlive the form.
  if (!p) return {};
  return fw::Condition(std::function<bool(fw::GetField&)>([&s, p](fw::GetField&) { return p(s); }));
}

// Carries the dialog's state through the form. `made` is set only by the button that makes the
// report, which is how GETTIME tells a finished report from a dialog merely closed.
struct DialogRun {
  DialogState s;
  bool made = false;
};

// Turns each layout descriptor into a form element in the same order. The callbacks hold `run` and
// its state by reference, so `run` must stay in place until the form has ended; names and
// predicates are copied because the descriptors vanish after the loop.
std::vector<fw::FormElement> formElements(DialogRun& run) {
  DialogState& s = run.s;
  std::vector<fw::FormElement> out;
  for (const DialogElement& d : dialogElements(s)) {
    fw::FormElement e;
    e.labelRow = d.row;
    e.labelCol = d.col;
    e.label = d.label;
    e.immediate = d.immediate;
    e.when = cond(s, d.when);
    const auto valid = d.valid;
    const auto leave = d.leave;
    if (valid || leave)
      e.valid = fw::Condition(std::function<bool(fw::GetField&)>([&s, valid, leave](fw::GetField&) {
        // `leave` runs first, so `valid` judges the state it has left behind; with no `valid` the
        // field is accepted.
        if (leave) leave(s);
        return !valid || valid(s);
      }));
    const std::string name = d.name;
    switch (d.kind) {
      case DialogElement::Label:
        break;
      case DialogElement::Drop:
      case DialogElement::Month: {
        if (d.kind == DialogElement::Month) {
          e.picture = "99";
        } else {
          e.kind = fw::ElementKind::DropDown;
          e.cargo.list.width = d.width;
          for (int x : d.values) e.cargo.list.values.push_back(Value(x));
          e.cargo.list.texts = d.texts;
          e.cargo.list.enabled = d.enabled;
        }
        if (!d.label.empty()) e.fieldColRelative = true, e.fieldCol = 0;
        else e.fieldCol = 1;
        e.data.get = [&s, name] { return Value(getValue(s, name)); };
        e.data.set = [&s, name](const Value& x) {
          const int before = getValue(s, name);
          setValue(s, name, int(x.number()));
          // Compares the stored values, so setting the same kind again does not reset what depends
          // on it. In mode 2 the kinds 6 to 9 stand for speciality kinds 1 to 4, hence the 5 taken
          // off, and `docKind` is refreshed before afterKindChange gets the state.
          if (name == "VID" && before != getValue(s, "VID")) {
            if (s.v.mode == 2) {
              SETDOCT(s.v.vid - 5, true);
              s.docKind = currentDocKind();
            }
            afterKindChange(s);
          }
        };
        break;
      }
      case DialogElement::UserDrawn: {
        e.kind = fw::ElementKind::UserDrawn;
        e.fieldColRelative = true;
        e.fieldCol = 0;
        if (name == "VIDPF") {
          e.data.get = [&s] { return Value(s.v.vidpf); };
          e.data.set = [&s](const Value& x) { s.v.vidpf = int(x.number()); };
          e.cargo.display = [&s](int, int, const Value&, fw::GetField&) {
            con::console().windows().write(capitationText(s));
          };
          e.cargo.change = [&s](const Value&, fw::GetField&) { return Value(chooseCapitation(s)); };
        } else {
          // The chosen speciality is held by the position of `DOC`, not by the dialog's values.
          // The getter therefore reads the current record and the setter has nothing to store, as
          // SETDOCT has made the choice by then.
          e.data.get = [] {
            const db::WorkArea* doc = su::workspace().find("DOC");
            return Value(doc ? int(doc->get("NPP").number()) : 0);
          };
          e.data.set = [](const Value&) {};
          e.cargo.display = [](int, int, const Value&, fw::GetField&) {
            con::console().windows().write(docText());
          };
          e.cargo.change = [&s](const Value&, fw::GetField&) {
            const int code = SETDOCT(s.v.vid - 5);
            s.docKind = currentDocKind();
            return Value(code);
          };
        }
        break;
      }
      case DialogElement::Button: {
        e.kind = fw::ElementKind::Button;
        e.data = fw::GetSet::none();
        if (name == "SMO") {
          e.cargo.action = fw::Action(std::function<Value()>([] {
            settings().ncodsmo = GETSMO(settings().ncodsmo);
            return Value(402);
          }));
        } else {
          // The report is made while the form is still open, so whatever it reads must be
          // available until runForm returns.
          e.cargo.action = fw::Action(std::function<Value()>([&run] {
            run.made = true;
            MAKEDOC(run.s.v);
            // The dispatcher sets the months of a quarter in the dialog's own months, which are
            // saved with the rest.
            run.s.v.nbeg = settings().nbeg;
            run.s.v.nend = settings().nend;
            return Value(401);
          }));
        }
        break;
      }
    }
    out.push_back(std::move(e));
  }
  if (s.v.mode == 7) {
    // The chosen insurer's name, drawn with the form.
    fw::FormElement n;
    n.labelRow = s.year < 2010 ? 5 : 3;
    n.fieldCol = 15;
    n.kind = fw::ElementKind::UserDrawn;
    // The condition is constantly false, so the name is shown but cannot be entered.
    n.when = fw::Condition(false);
    n.data = fw::GetSet::none();
    const int nameRow = n.labelRow;
    n.cargo.display = [nameRow](int, int, const Value&, fw::GetField&) {
      const int code = settings().ncodsmo;
      std::string name = code == 0 ? std::string() : su::SEEKSMO(code);
      // Besides code 0, a lookup that gives back just the number itself is shown with the text for
      // all insurers.
      if (code == 0 || name == plat::formatNumber(code, 2, 0)) name = S("Все СМО"_cp);
      con::console().windows().write(nameRow, 15, plat::padr(name, 40), con::parseColor("GR+/*B"));
    };
    out.push_back(std::move(n));
  }
  return out;
}

void runForm(DialogRun& run) {
  const std::vector<DialogElement> layout = dialogElements(run.s);
  int last = 1;
  for (const DialogElement& d : layout) last = std::max(last, d.row);
  fw::WindowRecord r;
  // The height follows the lowest element: a last row of 12 gives a window of 16.
  r.height = last + 4;
  r.width = dialogWidth(run.s.v.mode);
  r.frame = true;
  r.shadow = true;
  r.mode = 5;
  r.title = modeTitle(run.s.v.mode);
  const auto status = fw::PSTAT("", 0);
  // If the window cannot be opened, the status line is restored and `made` stays false, so the
  // caller sees a dialog without a report.
  if (fw::XPWOPEN(r) < 0) {
    fw::PRESTSTAT(status);
    return;
  }
  {
    // The inner block closes the window before the status line is restored below.
    fw::CloseCurrentWindow closeIt;
    auto form = fw::XPNEWGET(formElements(run));
    fw::XPRUNGET(form);
  }
  fw::PRESTSTAT(status);
}

}  // namespace

std::optional<fw::ReportRecord> GETTIME(int mode) {
  const int year = workingYear();
  // Starts every dialog from fresh settings, so an insurer or report text of an earlier run does
  // not carry over. It must come before the steps below that fill them.
  settings() = ReportSettings{};
  DialogRun run;
  DialogState& s = run.s;
  s.year = year;
  s.v = loadValues(mode, year);
  s.extMain = su::LEXTMAIN;
  s.raion = su::LRAION;
  s.setVidKoef = su::LSETVIDKOEF;
  if (db::WorkArea* l = su::workspace().find("LPU"); l && !l->eof()) {
    s.topRow = l->get("NPPPREV").number() == 0;
    s.parent27 = districtTerritory(int(l->get("NPPPREV").number()));
  }
  if (mode == 2) {
    db::WorkArea* doc = su::workspace().find("DOC");
    // The kind follows the current `DOC` row: `FUNICUM` 3 gives 8. No current row, or a result
    // outside 6 to 9, gives 6, and SETDOCT is then called for the matching kind.
    s.v.vid = !doc || doc->eof() ? 6 : int(doc->get("FUNICUM").number()) + 5;
    if (s.v.vid < 6 || s.v.vid > 9) s.v.vid = 6;
    SETDOCT(s.v.vid - 5, true);
    s.docKind = currentDocKind();
  }
  const plat::Date today = plat::clock().today();
  onEntry(s, today.month());
  settleValues(s);
  // Holds for modes 4, 6, 9, 10 and 11 in the years 2009 to 2011; the upper bound on the mode
  // applies to the whole bracket.
  settings().lident = (mode == 4 || mode == 6 || mode >= 9) && mode <= 11 && year >= 2009 && year <= 2011;
  {
    // The older sources live exactly as long as the form, because the button makes the report
    // inside runForm.
    OlderSources older(mode, year);
    runForm(run);
  }
  // The values are saved even when the dialog was left without a report.
  saveValues(s.v, year);
  if (!run.made || (mode != 1 && mode != 2)) return std::nullopt;
  return settings().text;
}

void openReport(int mode) {
  // Apart from modes 1 and 2 the dialog returns no text to show, so it runs without the viewer.
  if (mode != 1 && mode != 2) {
    GETTIME(mode);
    return;
  }
  // The viewer is titled with the menu item's text (without its hot-letter mark).
  const std::string title = mode == 1 ? S("1.Средняя стоимость 1-го посещения по территориям"_cp)
                                      : S("2.Средняя стоимость 1-го посещения по выбранной врач.специальности"_cp);
  const std::string file = su::CPATHTMP + "SVOD.TXT";
  fw::HLPPUSH(Value(mode == 1 ? 301 : 302));
  struct PopHelp {
    ~PopHelp() { fw::HLPPOP(); }
  } pop;
  // The viewer gets GETTIME as its source of text and so runs the dialog itself; an empty result
  // means that no report was made.
  fw::VIEWDOC(title, file, [mode] { return GETTIME(mode); }, fw::setprnBlock(), mode);
  fw::PDELFILEOUT(file);
}

}  // namespace rp
