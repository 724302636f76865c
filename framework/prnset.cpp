// framework/prnset.cpp: SETPRN and its dialog, FRMONOFF, MYGENER2 and COPYBAK; the append and lock
// of the print-settings rows go through the program's hook.
#include "framework/prnset.hpp"

#include <algorithm>
#include <functional>

#include "framework/desktop.hpp"
#include "framework/errorhandler.hpp"
#include "framework/form.hpp"
#include "framework/menu.hpp"
#include "framework/msgbox.hpp"
#include "framework/report_internal.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace fw {

using plat::Value;
using report_detail::ReportProgress;

namespace {

constexpr char ESC = '\x1b';
std::string S(std::string_view v) { return std::string(v); }
std::string esc(std::string_view s) { return std::string(1, ESC) + std::string(s); }

plat::db::WorkArea* areaOf(const std::string& alias) { return reportWorkspace().find(alias); }

// Appends a blank row, left locked (the table's other locks released), through the program's
// retrying append; a single try when none is installed.
bool appendRow(plat::db::WorkArea& area) {
  // The hook is tested at every call, and an empty std::function counts as false. A hook installed
  // later therefore takes effect with the next append.
  const auto& access = printTableAccess();
  return access.append ? access.append(area.alias()) : area.append();
}

// Locks the current row (the table's other locks released), through the program's retrying lock;
// a single try when none is installed.
bool lockRow(plat::db::WorkArea& area) {
  const auto& access = printTableAccess();
  return access.lock ? access.lock(area.alias(), "r") : area.lockRecord();
}

}  // namespace

// One function-local static serves the whole program and is handed out by reference, so the
// members are assigned in place. It is constructed at the first call and starts with both
// functions empty, which is the single-try case.
PrintTableAccess& printTableAccess() {
  static PrintTableAccess access;
  return access;
}

// ---- control codes --------------------------------------------------------------------------

PrintCodes printCodesFor(int type, int size, int orient, int margin, double density, double vmi,
                         double height) {
  PrintCodes c;
  // The alias is applied here again although callers may already have mapped the type, because
  // FRMONOFF passes the stored type on unchanged.
  if (type == kPrinterStar) type = kPrinterEpson;
  if (type == kPrinterEpson) {
    // In this branch the density row acts as a switch: exactly 1 adds the pair of codes, and
    // another value adds nothing. Paper size, orientation, vmi and height have no part in the
    // result.
    if (density == 1) {
      c.fileOn += '\x0f';
      c.fileOff += '\x12';
    }
    if (margin != 0) {
      // The margin travels as one raw byte after ESC "l", not as digits. Margin 5 is the byte 5,
      // and margin 32 is the byte of a blank, which is the case storedCodes has to repair when the
      // string comes back from a table field.
      c.fileOn += esc("l") + char(margin);
      // The zero byte is appended as a char on purpose. Written inside the literal, it would end
      // the C string and be lost on the way through string_view, leaving ESC "l" without its
      // argument.
      c.fileOff += esc("l") + '\0';
    }
    c.fileOff += esc("@");
    return c;
  }
  c.fileOn += esc(size == 1 ? "&l27A" : "&l26A");
  c.fileOn += esc(orient == 1 ? "&l1O" : "&l0O");
  // formatNumber pads to the given width, so the text is trimmed to keep a blank out of the escape
  // sequence: vmi 6 comes as " 6" and goes out as "6C".
  c.fileOn += esc("&l") + plat::alltrim(plat::formatNumber(vmi, 2, 0) + "C");
  c.fileOn += esc("(s") + plat::formatNumber(density, 5, 2) + "H";
  if (height != 0) c.fileOn += esc("(s") + plat::alltrim(plat::formatNumber(height, 5, 2) + "V");
  if (margin != 0) c.fileOn += esc("&a") + plat::alltrim(plat::formatNumber(margin, 2, 0) + "L");
  // The closing string resets only settings that differ from the values 10 for density and 8 for
  // vmi, and zero for the others. With size 0, orient 0, margin 0, density 12, vmi 8 and height 0
  // it holds just the two density codes and the final ESC "E".
  if (size == 1) c.fileOff += esc("&l26A");
  if (orient == 1) c.fileOff += esc("&l0O");
  if (vmi != 8) c.fileOff += esc("&l8C");
  if (density != 10) c.fileOff += esc("(s10.00H") + esc("&k12H");
  if (height != 0) c.fileOff += esc("(s12V");
  if (margin != 0) c.fileOff += esc("&a0L");
  c.fileOff += esc("E");
  return c;
}

PrintCodes FRMONOFF(int type, int size, int orient, int margin, double density, double vmi,
                    double height) {
  PrintCodes c = printCodesFor(type, size, orient, margin, density, vmi, height);
  // The context gets the codes in every case, so they are at hand when the operator's table is
  // closed or its row cannot be locked. currentPrintCodes still prefers the row whenever there is
  // one.
  auto& ctx = reportContext();
  ctx.fileOn = c.fileOn;
  ctx.fileOff = c.fileOff;
  if (auto* opr = areaOf(ctx.oprAlias); opr && !opr->eof()) {
    // A lock taken earlier by the run must survive this write. Only a lock obtained here is
    // released, after the flush; unlocking unconditionally would give away the operator's row in
    // the middle of the run.
    const bool held = opr->holdsLock();
    if (held || lockRow(*opr)) {
      opr->put("FILE_ON", Value(c.fileOn));
      opr->put("FILE_OFF", Value(c.fileOff));
      opr->flush();
      if (!held) opr->unlockRecord(uint32_t(opr->recNo()));
    }
  }
  return c;
}

namespace {
// A stored code string trimmed on the right; ESC "l" always takes its margin byte, which may be a
// blank that the trimming took away.
std::string storedCodes(const std::string& s) {
  // Table fields come back padded with blanks, and those would be sent to the printer as text.
  // Trimming can take one real byte: a string ending in ESC "l" plus a margin of 32 loses its last
  // byte, so a final "l" after ESC gets one blank back.
  std::string t = plat::rtrim(s);
  if (t.size() >= 2 && t[t.size() - 2] == ESC && t.back() == 'l') t += ' ';
  return t;
}
}  // namespace

PrintCodes currentPrintCodes() {
  auto& ctx = reportContext();
  // The row wins over the context, so codes stored by FRMONOFF are seen by later calls through the
  // table. At end of file there is no row to read and the context serves instead.
  if (auto* opr = areaOf(ctx.oprAlias); opr && !opr->eof())
    return PrintCodes{storedCodes(opr->get("FILE_ON").text()), storedCodes(opr->get("FILE_OFF").text())};
  return PrintCodes{storedCodes(ctx.fileOn), storedCodes(ctx.fileOff)};
}

// ---- the report text file -------------------------------------------------------------------

void MYGENER2(std::string_view fileName, const ReportRecord& report, bool fast, int P, bool sparse) {
  FW_TRACE();
  ReportProgress progress;
  auto& ws = reportWorkspace();
  // reportBodyLines opens the body table in this same workspace; the guard brings back the area
  // that was selected on entry, also when an error is thrown.
  plat::db::Workspace::SelectGuard keepArea(ws);
  const bool batch = batchMode();
  const PrintCodes codes = batch ? PrintCodes{} : currentPrintCodes();

  std::string out = codes.fileOn;
  const int width = report.lineWidth();
  int page = 0, count = 0;
  // One call is one printed line: codes replaced, CR LF added, count raised. Text added to `out`
  // directly, such as the form feed, is not counted, so `count` stays the number of report lines
  // on the current page.
  auto emit = [&](const std::string& line) {
    out += replaceBoxCodes(line, fast);
    out += "\r\n";
    ++count;
    progress.tick();
  };
  auto pageLine = [&] { return plat::padl(plat::formatNumber(page, 3, 0) + " ", width); };
  // Page 0 means that nothing has been written yet. The first line to arrive turns it into page 1
  // and puts the page number line on top, which leaves count at 1.
  auto firstPage = [&] {
    page = 1;
    count = 0;
    emit(pageLine());
  };
  // Before a heading or footer line (and every line of a composite).
  auto beforeOuter = [&] {
    if (P <= 0) return;
    if (page == 0) firstPage();
    else if (count >= P - 1) {
      // A heading, footer or composite line needs no rule to close the page, so it may fill one
      // line more than a body line. With P = 60 the break comes once 59 lines stand on the page.
      out += "\x0c\r\n";
      ++page;
      count = 0;
      emit(pageLine());
    }
  };
  // Before a body line: at a page end the bottom rule, the break and the page head.
  auto beforeBody = [&] {
    if (P <= 0) return;
    if (page == 0) firstPage();
    else if (count >= P - 2) {
      // The limit P - 2 keeps a line free for this rule. With P = 60 body lines stop at 58, the
      // rule is the 59th, and the new page opens with its number, the top rule and the column
      // numbers, so the table stays closed on both sides of the break.
      emit(report.bottomRule);
      out += "\x0c\r\n";
      ++page;
      count = 0;
      emit(pageLine());
      emit(report.topRule);
      for (const auto& l : report.numberLines) emit(l);
    }
  };

  if (report.composite) {
    // The lines of a composite are taken as they are: no body table is read and no rules are added
    // at a page break.
    for (const auto& l : report.lines) {
      beforeOuter();
      emit(l);
    }
  } else {
    for (const auto& l : report.heading) {
      beforeOuter();
      emit(l);
    }
    for (const auto& l : report.numberLines) {
      beforeOuter();
      emit(l);
    }
    // The body gets its column bars as finished characters of the chosen scheme, unlike the rules
    // and headings, which carry BoxCodes until emit replaces them.
    const std::string bar = fast ? std::string("|") : std::string("│"_cp);
    for (const auto& l : reportBodyLines(report, bar)) {
      beforeBody();
      emit(l);
      if (sparse) {
        // At a page end the break replaces the empty row, so a page does not close with a blank
        // line above its bottom rule. The new page then starts with a low count, and the check
        // before the next body line passes without a second break.
        if (P > 0 && count >= P - 2) beforeBody();
        else emit(report.emptyRow);
      }
    }
    for (const auto& l : report.footer) {
      beforeOuter();
      emit(l);
    }
  }
  out += codes.fileOff;
  int code = 0;
  // Nothing touches the disk before this point, so an error while the body is read leaves an
  // earlier file of this name as it was.
  if (!report_detail::writeWholeFile(fileName, out, &code))
    throw plat::Error(plat::ErrorInfo{plat::EG_CREATE, code, "BASE", 0, std::string("create error"),
                                      "MYGENER2", std::string(fileName)});
}

std::string bakName(std::string_view fileName) {
  // The dot is looked for in the last path part only, since a directory may hold one too:
  // "C:\A.B\REP" becomes "C:\A.B\REP.BAK", not "C:\A.BAK". For "C:\T\REP.TXT" the name is cut
  // after its last dot, giving "C:\T\REP.BAK".
  const std::string name = plat::fs::fileName(fileName);
  if (name.find('.') == std::string::npos) return std::string(fileName) + ".BAK";
  return std::string(fileName.substr(0, fileName.rfind('.') + 1)) + "BAK";
}

bool COPYBAK(std::string_view fileName) {
  ReportProgress progress;
  const std::string twin = bakName(fileName);
  auto code3 = [](int c) { return plat::padl(std::to_string(c), 3); };
  auto content = plat::fs::readFile(fileName);
  if (!content) {
    // The error code is fetched before the message box is built, because later file operations
    // could replace it.
    const int c = plat::fs::lastError();
    PMSG(S("Сообщение| Файл "_cp) + std::string(fileName) + S(" не м.б. открыт !| Ошибка DOS:"_cp) + code3(c));
    return false;
  }
  const PrintCodes codes = currentPrintCodes();
  std::string out = codes.fileOn;
  // The content is already in memory; the blocks only give the progress window its ticks. A file
  // of 2500 bytes goes as 1024, 1024 and 452, append stopping at the end by itself, and an empty
  // file yields just the two code strings.
  for (size_t p = 0; p < content->size(); p += 1024) {
    out.append(*content, p, 1024);
    progress.tick();
  }
  out += codes.fileOff;
  int code = 0;
  bool created = false;
  if (!report_detail::writeWholeFile(twin, out, &code, &created)) {
    // `created` tells the two failures apart: the twin could not be opened at all, or it was
    // opened and the writing or closing failed.
    if (!created)
      PMSG(S("Сообщение| Файл "_cp) + twin + S(" не м.б. создан !| Ошибка DOS:"_cp) + code3(code));
    else
      PMSG(S("Сообщение| Ошибка записи DOS:"_cp) + code3(code));
    return false;
  }
  return true;
}

// ---- the dialog -----------------------------------------------------------------------------

namespace {

// A drop-down element at `row` with its label and list.
FormElement dropDown(int row, std::string label, plat::Value& var, int width,
                     std::vector<plat::Value> values, std::vector<std::string> texts,
                     bool immediate = false) {
  // The element works on the caller's Value, so that variable must live until the form has run.
  // `values` and `texts` run in parallel: entry i of one is shown as entry i of the other.
  FormElement e;
  e.labelRow = row;
  e.labelCol = 1;
  e.label = std::move(label);
  e.kind = ElementKind::DropDown;
  e.immediate = immediate;
  e.data = GetSet::of(var);
  e.cargo.list = DropList{width, std::move(values), std::move(texts), {}};
  return e;
}

}  // namespace

void printSettingsDialog(PrintDialogValues& v, bool withReport) {
  if (noKeyWaits()) return;
  // The form edits these local Values, and `v` receives them only after it has ended. When the
  // window cannot be opened, `v` is left as it was.
  Value type(v.printerType), size(v.paperSize), orient(v.orientation), margin(v.leftMargin);
  Value fast(v.fast), paging(v.paging), sparse(v.sparse);
  std::vector<FormElement> elements;
  elements.push_back(dropDown(1, S("~Тип принтера        "_cp), type, 9,
                              {Value(0), Value(1), Value(2), Value(3)},
                              {"EPSON...", "HP...", "HP1220C", "STAR..."}, true));
  elements.push_back(dropDown(2, S("~Размер бумаги       "_cp), size, 4, {Value(0), Value(1)},
                              {S("А4"_cp), S("А3"_cp)}));
  elements.push_back(dropDown(3, S("~Ориентация листа    "_cp), orient, 9, {Value(0), Value(1)},
                              {S("Книжная"_cp), S("Альбомная"_cp)}));
  FormElement m;
  m.labelRow = 4;
  m.labelCol = 1;
  m.label = S("~Отступ слева        "_cp);
  m.data = GetSet::of(margin);
  m.picture = "99";
  elements.push_back(m);
  if (withReport) {
    elements.push_back(dropDown(5, S("~Схема печати        "_cp), fast, 9, {Value(true), Value(false)},
                                {S("Быстрая"_cp), S("Красивая"_cp)}));
    elements.push_back(dropDown(6, S("~Делить на страницы  "_cp), paging, 3, {Value(true), Value(false)},
                                {S("Да"_cp), S("Нет"_cp)}));
    elements.push_back(dropDown(7, S("~Разредить таблицу   "_cp), sparse, 3, {Value(true), Value(false)},
                                {S("Да"_cp), S("Нет"_cp)}));
  }
  FormElement rule;
  rule.labelRow = 8;
  rule.labelCol = 0;
  rule.label = plat::replicate("─"_cp, 38);
  elements.push_back(rule);
  FormElement exit;
  const std::string caption = S("Вы~xод"_cp);
  exit.labelRow = 9;
  // The tilde is not counted because it does not take a column. The five visible characters give
  // (34 - 5) / 2 + 1 = 15.
  exit.labelCol = (34 - int(stripTilde(caption).size())) / 2 + 1;
  exit.label = caption;
  exit.kind = ElementKind::Button;
  exit.cargo.action = Action([] { return Value(401); });
  elements.push_back(exit);

  WindowRecord r;
  r.height = 14;
  r.width = 40;
  r.title = S("Настройки печати"_cp);
  r.frame = true;
  r.shadow = true;
  r.mode = 5;
  const auto oldStatus = PSTAT("");
  if (XPWOPEN(r) < 0) {
    PRESTSTAT(oldStatus);
    return;
  }
  // The destructor closes the window and then puts the status line back, on a normal end as well
  // as when the form throws.
  struct Close {
    plat::con::Image status;
    ~Close() {
      XPWCLOSE();
      PRESTSTAT(status);
    }
  } close{oldStatus};
  XPRUNGET(XPNEWGET(std::move(elements)));
  v.printerType = int(type.number());
  v.paperSize = int(size.number());
  v.orientation = int(orient.number());
  // The stored margin has to stay in 0 to 99, because printCodesFor formats it in two digits for
  // one printer kind and sends it as a single byte for the other.
  v.leftMargin = std::clamp(int(margin.number()), 0, 99);
  v.fast = fast.logical();
  v.paging = paging.logical();
  v.sparse = sparse.logical();
}

// ---- SETPRN ---------------------------------------------------------------------------------

namespace {

struct DensityRow {
  double density = 10;
  int pageSize = 0;
  double vmi = 8;
  double height = 0;
};

// The density row for the width; raises `prhiline` when no row of that kind is wide enough.
DensityRow chooseDensity(int type, int size, int orient, int width, bool& prhiline, bool& fits) {
  if (type == kPrinterStar) type = kPrinterEpson;
  DensityRow row;
  fits = true;
  auto* den = areaOf(reportContext().denAlias);
  if (!den) return row;
  // The search moves the record pointer of a shared table; the guard restores its position on
  // every way out.
  plat::db::PositionGuard keep(*den);
  // The key is three single digits and the width in three places, so rows sort by kind and then by
  // width. Type 1, size 0, orient 0 and width 96 give "100 96".
  const std::string key = plat::formatNumber(type, 1, 0) + plat::formatNumber(size, 1, 0) +
                          plat::formatNumber(orient, 1, 0) + plat::formatNumber(width, 3, 0);
  auto sameKind = [&] {
    return !den->eof() && !den->bof() && int(den->get("TYPE_PRN").number()) == type &&
           int(den->get("SIZE_PAPER").number()) == size && int(den->get("ORNT_PAPER").number()) == orient;
  };
  if (den->order() == 0 && den->orderCount() > 0) den->setOrder(1);
  // The soft seek stops at the first key not below the wanted one. Within the same kind that is
  // the narrowest row still wide enough: with rows of 80, 132 and 160, a width of 96 finds 132.
  den->seekKey(key, true);
  if (!sameKind()) {
    // Landing on another kind or at the end means that no row is wide enough. One step back is
    // then the widest row of the wanted kind, if it has any: with rows up to 160, a width of 200
    // falls back to 160.
    fits = false;
    prhiline = true;
    den->skip(-1);
    if (!sameKind()) return row;  // no row of this printer and paper: neutral values
  }
  row.density = den->get("DENSITY").number();
  row.pageSize = int(den->get("SIZE_PAGE").number());
  row.vmi = den->get("VMI").number();
  row.height = den->get("HEIGHT").number();
  return row;
}

}  // namespace

bool SETPRN(int form, std::string_view fileName, const ReportRecord* report, bool dialog,
            int lineWidth, bool& prhiline) {
  FW_TRACE();
  auto& ctx = reportContext();
  auto& ws = reportWorkspace();
  plat::db::Workspace::SelectGuard keepArea(ws);
  auto* opr = areaOf(ctx.oprAlias);
  const bool oprRow = opr && !opr->eof();
  // The operator's row is the authority for the printer type; the context stands in when that
  // table is closed or has no current row.
  int type = oprRow ? int(opr->get("TYPE_PRN").number()) : ctx.printerType;

  // 1. The form's record.
  // A type-3 printer is coded as type 0, its new forms get the scheme of type 0 too.
  const bool epsonLike = type == kPrinterEpson || type == kPrinterStar;
  PrintDialogValues v;
  v.printerType = type;
  v.fast = epsonLike;
  int frmWidth = 80;
  auto* frm = areaOf(ctx.frmAlias);
  if (frm) {
    bool found = false;
    // With an active order the form is looked up by key; without one the table is read from the
    // top and left standing on the match, so both ways end on the form's record.
    if (frm->order() > 0) found = frm->seek(Value(form));
    else
      for (frm->goTop(); !frm->eof(); frm->skip())
        if (int(frm->get("NPP").number()) == form) {
          found = true;
          break;
        }
    if (!found) {
      if (!appendRow(*frm)) return false;
      if (!lockRow(*frm)) return false;
      // Only these three fields are given values; the rest keep what a blank row holds. They are
      // then read back below like those of an existing form.
      frm->put("NPP", Value(form));
      frm->put("LEN_LINE", Value(80));
      frm->put("SHEMA", Value(epsonLike));
      frm->unlock();
    }
    frmWidth = int(frm->get("LEN_LINE").number());
    v.paperSize = int(frm->get("SIZE_PAPER").number());
    v.orientation = int(frm->get("ORNT_PAPER").number());
    v.leftMargin = int(frm->get("LEFT").number());
    v.fast = frm->get("SHEMA").logical();
    v.paging = frm->get("DIV_PAGE").logical();
    v.sparse = frm->get("STREMPTY").logical();
  }
  const int width = report ? report->lineWidth() : lineWidth > 0 ? lineWidth : frmWidth;

  // 2. The density row.
  bool fits = true;
  DensityRow den = chooseDensity(type, v.paperSize, v.orientation, width, prhiline, fits);
  // Without the dialog both flags stay set, so a plain call always rebuilds the codes and the
  // file. The dialog clears them, and then only a real difference causes a rewrite.
  bool codesChanged = true, layoutChanged = true;

  // 3. The dialog.
  if (dialog) {
    codesChanged = layoutChanged = false;
    const PrintDialogValues before = v;
    const DensityRow denBefore = den;
    for (;;) {
      printSettingsDialog(v, report != nullptr);
      // The row is chosen again after each run of the dialog, since printer, paper and orientation
      // all select it. A fitting row lowers the flag; otherwise the operator either accepts the
      // overrun, which lowers it too, or returns to the dialog.
      den = chooseDensity(v.printerType, v.paperSize, v.orientation, width, prhiline, fits);
      if (fits) {
        prhiline = false;
        break;
      }
      prhiline = true;
      if (PMSG("Предупреждение|Выход за границы области печати. Продолжить ?"_cp, "Да|Нет"_cp, 1, 2) == 1) {
        prhiline = false;
        break;
      }
      // Where no key can be waited for, the dialog returns at once without changes, and the loop
      // would never end. This leaves it with the flag still raised.
      if (noKeyWaits()) break;
    }
    if (v.printerType != before.printerType) {
      type = v.printerType;
      codesChanged = true;
      if (oprRow) {
        const bool held = opr->holdsLock();
        if (held || lockRow(*opr)) {
          opr->put("TYPE_PRN", Value(type));
          opr->flush();
          if (!held) opr->unlockRecord(uint32_t(opr->recNo()));
        }
      } else {
        ctx.printerType = type;
      }
    }
    if (!(v == before) || v.printerType != before.printerType) {
      if (v.paperSize != before.paperSize || v.orientation != before.orientation ||
          v.leftMargin != before.leftMargin)
        codesChanged = true;
      if (v.fast != before.fast || v.paging != before.paging || v.sparse != before.sparse)
        layoutChanged = true;
      // If the row cannot be locked, the choices are not stored, but they still shape the codes
      // and the file of this call.
      if (frm && !frm->eof() && lockRow(*frm)) {
        frm->put("SIZE_PAPER", Value(v.paperSize));
        frm->put("ORNT_PAPER", Value(v.orientation));
        frm->put("LEFT", Value(v.leftMargin));
        frm->put("SHEMA", Value(v.fast));
        frm->put("DIV_PAGE", Value(v.paging));
        frm->put("STREMPTY", Value(v.sparse));
        frm->unlock();
      }
    }
    if (den.density != denBefore.density || den.vmi != denBefore.vmi) codesChanged = true;
    // The page size matters only while paging is on; otherwise a different density row leaves the
    // line layout as it was.
    if (v.paging && den.pageSize != denBefore.pageSize) layoutChanged = true;
  }
  const int pageLength = v.paging ? den.pageSize : 0;

  bool written = false;
  // 4. The codes, and the BAK twin of a plain file.
  if (codesChanged) {
    // The codes must be stored first: both COPYBAK and MYGENER2 fetch them through
    // currentPrintCodes, and in the other order the file would carry the previous settings.
    FRMONOFF(type, v.paperSize, v.orientation, v.leftMargin, den.density, den.vmi, den.height);
    if (!report) written = COPYBAK(fileName);
  }
  // 5. The report file.
  if (report && (codesChanged || layoutChanged)) {
    MYGENER2(fileName, *report, v.fast, pageLength, v.sparse);
    written = true;
  }
  return written;
}

}  // namespace fw
