// startup/dictionary.cpp: OPENFILES, the creation functions of the data dictionary, CONVERT and the
// progress window in which they report.
#include "startup/dictionary.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "framework/msgbox.hpp"
#include "framework/services.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "platform/expr/expr.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;
namespace con = plat::con;

std::vector<OpenEntry> AOPENFILES;

namespace {

// Problems reported by the messages of this file since the program started; the installation tool
// reads it to fail when a table or index could not be made.
int gProblems = 0;

// Shows a message about a file that could not be opened, created, restructured or indexed, and
// counts it.
int problemMessage(std::string_view text, std::string_view buttons = {}) {
  ++gProblems;
  return fw::PMSG(text, buttons);
}

// Work-area alias of a table while it is created or indexed and not kept open.
constexpr std::string_view kWorkAlias = "_MAKEDBP";

bool gCreating = false;

// The creation flag for the whole of MAKEAFBP / MAKEOFBP.
class CreationFlag {
 public:
  CreationFlag() : prev_(gCreating) { gCreating = true; }
  ~CreationFlag() { gCreating = prev_; }
  CreationFlag(const CreationFlag&) = delete;
  CreationFlag& operator=(const CreationFlag&) = delete;

 private:
  bool prev_;
};

// The dictionary's own opens stay out of the run-time error handler: their failures have messages
// of their own. False when the open failed; then `damage` (when given) holds the error of a file
// that could not be opened for another reason than another open holding it (a damaged table),
// and is left empty for a sharing conflict.
bool tryUse(std::string_view alias, const std::string& path, db::OpenMode mode,
            const std::vector<std::string>& indexes = {},
            std::optional<plat::ErrorInfo>* damage = nullptr) {
  NoErrorHandler guard;
  if (damage) damage->reset();
  try {
    return workspace().use(alias, path, mode, indexes);
  } catch (const plat::Error& e) {
    if (damage) *damage = e.info();
    return false;
  }
}

// ---- progress output -------------------------------------------------------------------------
//
// Lines in the current window, as console output: `qout` starts a new line, `qqout` continues the
// current one. On the line console of batch runs the same calls print plain lines.

bool gLineOpen = false;

void writeIn(std::string_view text, int entry) {
  con::Console& c = con::console();
  if (entry <= 0 || !c.interactive()) {
    c.write(text);
    return;
  }
  con::Windows& w = c.windows();
  const uint8_t old = w.color();
  w.setColor(fw::paletteAttr(fw::PWGETPALETTE(), entry));
  c.write(text);
  w.setColor(old);
}

void qout(std::string_view text, int entry = 0) {
  if (gLineOpen) con::console().writeLine("");
  writeIn(text, entry);
  gLineOpen = true;
}

void qqout(std::string_view text, int entry = 0) {
  writeIn(text, entry);
  gLineOpen = true;
}

void threeTones() {
  fw::SOUND(400, 1);
  fw::SOUND(800, 1);
  fw::SOUND(400, 1);
}

void twoBeeps() {
  fw::SOUND(880, 1);
  fw::SOUND(880, 1);
}

// Waits for a key unless no key can be waited for (batch runs go on at once).
void waitKey(double seconds) {
  if (fw::noKeyWaits()) return;
  con::console().keyboard().inkey(seconds);
}

std::string elapsedText(double seconds) {
  long s = std::lround(seconds < 0 ? 0 : seconds);
  auto two = [](long v) { return plat::padl(std::to_string(v), 2, '0'); };
  return two(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
}

// The progress window "Создание файлов по проекту", open while it lives.
class ProgressWindow {
 public:
  ProgressWindow() {
    fw::WindowRecord r;
    r.palette = 4;
    r.height = 18;
    r.width = 72;
    r.title = std::string("Создание файлов по проекту"_cp);
    r.frame = true;
    r.shadow = true;
    r.mode = 5;
    n_ = fw::XPWOPEN(r);
    gLineOpen = false;
  }
  ~ProgressWindow() {
    if (gLineOpen) con::console().writeLine("");
    gLineOpen = false;
    if (n_ > 0) {
      fw::PWSELECT(n_);
      fw::XPWCLOSE();
    }
  }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // The bar in the bottom row of the frame, counting `total` steps.
  void startBar(double total) {
    inFrame([&] { bar_ = fw::PRUNLINE(17, 2, 68, total); });
    hasBar_ = true;
  }
  void advanceBar(double value) {
    if (hasBar_) inFrame([&] { fw::PSETRUNLINE(bar_, value); });
  }

 private:
  template <class Fn>
  void inFrame(Fn fn) {
    if (n_ <= 0 || fw::PWCURWIN() != n_) return;
    con::Windows& w = con::console().windows();
    const int row = w.cursorRow(), col = w.cursorCol();
    fw::PWPROTECT(false);
    fn();
    fw::PWPROTECT(true);
    w.setCursor(row, col);
  }

  int n_ = -1;
  fw::ProgressLine bar_;
  bool hasBar_ = false;
};

// ---- the current dictionary entry --------------------------------------------------------------

struct EntryInfo {
  double npp = 0;
  std::string alias;    // trimmed ALIAS
  std::string text;     // trimmed TEXT
  std::string myAlias;  // trimmed MYALIAS
};

std::string textField(db::WorkArea& a, std::string_view name) {
  if (a.fieldPos(name) == 0) return "";
  plat::Value v = a.get(name);
  return v.isText() ? v.text() : "";
}

double numberField(db::WorkArea& a, std::string_view name) {
  if (a.fieldPos(name) == 0) return 0;
  plat::Value v = a.get(name);
  return v.isNumber() ? v.number() : 0;
}

EntryInfo currentEntry() {
  db::WorkArea& l = workspace().at("LST");
  return EntryInfo{numberField(l, "NPP"), plat::alltrim(textField(l, "ALIAS")),
                   plat::alltrim(textField(l, "TEXT")), plat::alltrim(textField(l, "MYALIAS"))};
}

// The key text of an entry number as the indexes "Struct1" and "Ntx1" hold it: the number in the
// width and decimals of the table's NPPLIST field.
std::string entryKey(db::WorkArea& a, double npp) {
  const int pos = a.fieldPos("NPPLIST");
  if (pos == 0) return plat::formatNumber(npp, 10, 0);
  const plat::dbf::Field& f = a.field(pos);
  return plat::formatNumber(npp, f.width, f.dec);
}

// The NTX rows of an entry in index order: {index number, key text}.
std::vector<std::pair<int, std::string>> entryIndexes(double npp) {
  std::vector<std::pair<int, std::string>> out;
  db::WorkArea& n = workspace().at("NTX");
  db::PositionGuard keep(n);
  n.setOrder(1);
  if (!n.seekKey(entryKey(n, npp))) return out;
  while (!n.eof() && numberField(n, "NPPLIST") == npp) {
    out.emplace_back(int(numberField(n, "NPP")), plat::alltrim(textField(n, "INDEXKEY")));
    n.skip(1);
  }
  return out;
}

std::string indexNumberText(int n) { return std::to_string(n); }

plat::dbf::Structure toStructure(const FieldList& fields) {
  plat::dbf::Structure s;
  for (const FieldDesc& f : fields) {
    plat::dbf::Field d;
    d.name = f.name;
    d.type = f.type;
    d.width = f.length;
    d.dec = f.dec;
    s.push_back(d);
  }
  return s;
}

std::string withDbf(std::string_view name) {
  std::string n(name);
  if (n.find('.') == std::string::npos) n += ".dbf";
  return n;
}

// Puts the text of a converted number or date into a text field. A value longer than the field
// would lose characters: that is an error naming the table and field, so the conversion is undone
// as when a number no longer fits a numeric field.
void putConvertedText(const plat::dbf::Field& df, std::string& dst, const std::string& text,
                      std::string_view table) {
  if (plat::rtrim(text).size() > size_t(df.width)) {
    plat::ErrorInfo e;
    e.genCode = plat::EG_DATAWIDTH;
    e.subsystem = "DBFNTX";
    e.description = "value too long for field " + df.name;
    e.operation = std::string(table) + "->" + df.name;
    e.fileName = std::string(table);
    throw plat::Error(e);
  }
  plat::dbf::putText(df, dst, text, table);
}

// Converts one field of a source row into the destination row by the pair of types.
void convertField(const plat::dbf::Field& sf, std::string_view src, const plat::dbf::Field& df,
                  std::string& dst, std::string_view table) {
  namespace dbf = plat::dbf;
  const char s = sf.type, d = df.type;
  if (s == d) {
    switch (s) {
      case 'C': dbf::putText(df, dst, dbf::getText(sf, src, table), table); return;
      case 'N': dbf::putNumber(df, dst, dbf::getNumber(sf, src, table), table); return;
      case 'D': dbf::putDate(df, dst, dbf::getDate(sf, src, table), table); return;
      case 'L': dbf::putLogical(df, dst, dbf::getLogical(sf, src, table), table); return;
      default: return;
    }
  }
  if (s == 'C' && d == 'N') {
    dbf::putNumber(df, dst, plat::parseNumber(dbf::getText(sf, src, table)), table);
  } else if (s == 'C' && d == 'D') {
    dbf::putDate(df, dst, plat::Date::ctod(plat::alltrim(dbf::getText(sf, src, table))), table);
  } else if (s == 'N' && d == 'C') {
    const double v = dbf::getNumber(sf, src, table);
    putConvertedText(df, dst, plat::alltrim(plat::formatNumber(v, sf.width, sf.dec)), table);
  } else if (s == 'N' && d == 'L') {
    dbf::putLogical(df, dst, dbf::getNumber(sf, src, table) != 0, table);
  } else if (s == 'D' && d == 'C') {
    const plat::Date date = dbf::getDate(sf, src, table);
    if (date.empty()) dbf::putText(df, dst, date.dtoc(), table);
    else putConvertedText(df, dst, date.dtoc(), table);
  } else if (s == 'L' && d == 'N') {
    dbf::putNumber(df, dst, dbf::getLogical(sf, src, table) ? 1 : 0, table);
  }
  // number -> date and every other pair: the field stays empty
}

}  // namespace

// ---- small interfaces --------------------------------------------------------------------------

std::string programProjectDir() { return fw::PCEXEPATH + "PRJ\\"; }

bool ISCREATINPROCESS() { return gCreating; }

bool SHOWPROGRESS(unsigned long done, unsigned long total) {
  const bool atEnd = total == 0 || done >= total;
  con::Console& c = con::console();
  if (c.interactive()) {
    // Only a changed percentage is written again (a pass calls this for every record).
    static std::string last;
    static int lastRow = -1;
    con::Windows& w = c.windows();
    const int row = w.cursorRow();
    std::string pct = atEnd ? std::string("100.00")
                            : plat::formatNumber(double(done) * 100.0 / double(total), 6, 2);
    std::string text = std::string("отсортировано... "_cp) + pct + "%";
    if (text != last || row != lastRow || atEnd) {
      w.write(row, 21, text);
      last = atEnd ? std::string() : text;
      lastRow = atEnd ? -1 : row;
    }
  }
  return !atEnd;
}

bool SHOWPROGRESS() {
  db::WorkArea* a = workspace().current();
  if (!a) return false;
  const long rec = a->recNo();
  const uint32_t total = a->lastRec();
  return SHOWPROGRESS(rec > 0 ? unsigned(rec) : 0u, total);
}

std::optional<std::string> evalPath(std::string_view expression) {
  std::string text = plat::alltrim(expression);
  if (text.empty()) return std::nullopt;
  publishDirectories();
  try {
    plat::expr::CompiledPtr e = plat::expr::compile(text);
    plat::expr::EvalContext ctx;
    ctx.vars = &plat::expr::vars();
    plat::Value v = plat::expr::eval(*e, ctx);
    if (!v.isText()) return std::nullopt;
    return v.text();
  } catch (const plat::Error&) {
    return std::nullopt;
  }
}

std::string entryNameForStem(std::string_view stem) {
  std::string up = plat::text::upper(plat::alltrim(stem));
  if (up.size() == 7 && (up.compare(0, 3, "VED") == 0 || up.compare(0, 3, "PAR") == 0 ||
                         up.compare(0, 3, "EXT") == 0)) {
    bool digits = true;
    for (size_t i = 3; i < 7; ++i) digits = digits && up[i] >= '0' && up[i] <= '9';
    if (digits) return up.substr(0, 3);
  }
  return up;
}

// ---- the dictionary tables -----------------------------------------------------------------------

void CLOSEFOP(std::string_view alias) {
  db::Workspace& ws = workspace();
  ws.close("LST");
  ws.close("NTX");
  ws.close("STR");
  if (!alias.empty() && ws.isOpen(alias)) ws.select(alias);
}

bool OPENFOP(const std::optional<std::string>& projectDir) {
  const std::string dir = projectDir ? plat::fs::addSlash(*projectDir) : programProjectDir();
  db::Workspace& ws = workspace();
  db::Workspace::SelectGuard keep(ws);
  const bool ok =
      tryUse("LST", dir + "list.dbf", db::OpenMode::Exclusive, {dir + "list1.ntx"}) &&
      tryUse("NTX", dir + "Ntx", db::OpenMode::Exclusive, {dir + "Ntx1"}) &&
      tryUse("STR", dir + "Struct", db::OpenMode::Exclusive, {dir + "Struct1"});
  if (ok) return true;
  CLOSEFOP();
  twoBeeps();
  problemMessage(std::string("Сообщение|Ошибка при открытии проекта !|Проверьте целостность проекта|"_cp) +
               std::string("см.каталог '"_cp) +
           dir + "'");
  return false;
}

bool FINDAIP(std::string_view name) {
  db::Workspace& ws = workspace();
  if (!ws.isOpen("LST")) {
    threeTones();
    problemMessage("Сообщение|Для поиска 'ALIAS' не открыт проект !"_cp, "ошибка!"_cp);
    return false;
  }
  db::Workspace::SelectGuard keep(ws);
  db::WorkArea& l = ws.at("LST");
  l.setOrder(1);
  const std::string sought = plat::text::upper(plat::alltrim(name));
  for (l.goTop(); !l.eof(); l.skip(1)) {
    if (plat::textEq(plat::text::upper(textField(l, "ALIAS")), sought)) return true;
  }
  threeTones();
  problemMessage(std::string("Сообщение|Указанный 'ALIAS'("_cp) + std::string(name) + ")|" +
               std::string("ненайден в проекте !|"_cp) +
               std::string("Файл не может быть создан..."_cp),
           "ошибка!"_cp);
  return false;
}

FieldList GETSFP() {
  FieldList out;
  db::Workspace& ws = workspace();
  if (!ws.isOpen("LST") || !ws.isOpen("STR")) return out;
  const EntryInfo e = currentEntry();
  db::WorkArea& s = ws.at("STR");
  s.setOrder(1);
  if (s.seekKey(entryKey(s, e.npp))) {
    while (!s.eof() && numberField(s, "NPPLIST") == e.npp) {
      FieldDesc f;
      f.name = plat::text::upper(plat::alltrim(textField(s, "NAME")));
      const std::string type = plat::text::upper(plat::alltrim(textField(s, "TYPE")));
      f.type = type.empty() ? ' ' : type[0];
      f.length = int(numberField(s, "LENGTH"));
      f.dec = int(numberField(s, "DEC"));
      f.text = plat::rtrim(textField(s, "TEXT"));
      out.push_back(std::move(f));
      s.skip(1);
    }
  }
  if (out.empty()) {
    threeTones();
    problemMessage(std::string("Сообщение|Проект 'ALIAS'-а("_cp) + e.alias + std::string(") пуст..."_cp) +
                 std::string("Файл не может быть создан..."_cp),
             "ошибка!"_cp);
  }
  return out;
}

// ---- tables ------------------------------------------------------------------------------------

namespace {

// Removes the index files of the current LST entry on the table `dir` + `name`; the name of the
// first that could not be removed (another open holds it), or nothing when all are gone.
std::optional<std::string> removeEntryIndexes(const std::string& dir, std::string_view name) {
  if (!workspace().isOpen("LST") || !workspace().isOpen("NTX")) return std::nullopt;
  const std::string pathNoExt = dir + plat::fs::stem(dir + withDbf(name));
  for (const auto& ix : entryIndexes(currentEntry().npp)) {
    const std::string f = pathNoExt + indexNumberText(ix.first) + ".ntx";
    if (plat::fs::exists(f) && !plat::fs::removeFile(f)) return f;
  }
  return std::nullopt;
}

}  // namespace

std::string conversionTempName(std::string_view file) {
  return plat::fs::changeExtension(file, "$DB");
}

bool tableStateWhole(const std::string& file) {
  namespace fs = plat::fs;
  const std::string temp = conversionTempName(file);
  const std::string bak = fs::changeExtension(file, "bak");
  const bool hasTemp = fs::isFile(temp), hasBak = fs::isFile(bak);
  if (!hasTemp && !hasBak) return true;
  // A conversion that runs on another workstation holds the table (or, before it begins, its
  // new file): its files are left to it, and the table is not whole for this run yet.
  auto held = [](const std::string& dos) {
    try {
      return plat::fs::hostFileInUse(db::Workspace::resolve(dos, ""));
    } catch (const plat::Error&) {
      return false;
    }
  };
  if ((fs::isFile(file) && held(file)) || (hasTemp && held(temp))) {
    problemMessage(std::string("Сообщение|Файл "_cp) + file +
                   std::string("|преобразуется другим пользователем !"_cp));
    return false;
  }
  const bool hasLive = fs::isFile(file);
  if (hasBak) {
    if (hasLive) {
      // Which of the two holds every row cannot be told: both stay, the table is not opened.
      threeTones();
      problemMessage(std::string("Сообщение|Найдены файлы|"_cp) + file + "|" + bak +
                     std::string("|Файл не открыт: оставьте полный из них"_cp));
      return false;
    }
    // The original was moved aside whole and its replacement never took its name.
    if (!fs::renameFile(bak, file)) {
      threeTones();
      problemMessage(std::string("Сообщение|Файл "_cp) + file +
                     std::string(" не восстановлен из "_cp) + bak);
      return false;
    }
    fw::PMSG(std::string("Сообщение|Файл "_cp) + file + std::string(" восстановлен из "_cp) + bak);
  }
  if (fs::isFile(temp) && !fs::isFile(file)) {
    // A new table with no table under the real name: it may hold every row, so it is neither
    // removed nor replaced by an empty table.
    threeTones();
    problemMessage(std::string("Сообщение|Найдены файлы|"_cp) + temp +
                   std::string("|без файла "_cp) + file +
                   std::string("|Файл не открыт: проверьте "_cp) + temp);
    return false;
  }
  if (fs::isFile(temp)) {
    // An unfinished new table: the original under its own name is complete.
    if (!fs::removeFile(temp)) {
      threeTones();
      problemMessage(std::string("Сообщение|Найдены файлы|"_cp) + file + "|" + temp +
                     std::string("|Файл не открыт: удалите незавершенный "_cp) + temp);
      return false;
    }
    fw::PMSG(std::string("Сообщение|Удален незавершенный файл "_cp) + temp);
  }
  return true;
}

namespace {

// Reports the table `file` that could not be created for the reason `e`: three tones,
// " Не создан!" on the progress line and a message.
void notCreated(const std::string& file, const plat::Error& e) {
  threeTones();
  qqout(" Не создан!"_cp, 26);
  problemMessage(std::string("Сообщение|"_cp) + file + "|" + e.info().description + "|" +
                     std::string("Файл не может быть создан..."_cp),
                 "ошибка!"_cp);
}

// MAKEDBP with its outcome: true when the table exists afterwards with the described structure.
bool makeTable(const std::string& dir, std::string_view name, const FieldList& fields,
               bool keepOpen, std::string_view keepAlias) {
  if (fields.empty()) return false;
  const std::string file = dir + withDbf(name);
  if (!tableStateWhole(file)) return false;
  // A description the table engine refuses is reported before anything is touched.
  plat::dbf::Structure structure = toStructure(fields);
  try {
    plat::dbf::Structure check = structure;
    plat::dbf::prepareFields(check, file);
  } catch (const plat::Error& e) {
    notCreated(file, e);
    return false;
  }
  if (!plat::fs::exists(file)) {
    try {
      db::Workspace::createTable(file, structure);
    } catch (const plat::Error& e) {
      notCreated(file, e);
      return false;
    }
    return true;
  }
  const std::string alias(keepOpen ? keepAlias : kWorkAlias);
  std::optional<plat::ErrorInfo> damage;
  if (!tryUse(alias, file, db::OpenMode::Exclusive, {}, &damage)) {
    threeTones();
    if (damage) {
      // Not held by anyone: the file itself is wrong, and is left as it is.
      problemMessage(std::string("Сообщение|Невозможно модифицировать файл|"_cp) + file + "|" +
                     damage->description);
      return false;
    }
    qqout(" пропущен, т.к. уже используется..."_cp);
    qout("НЕВОЗМОЖНА ДАЛЬНЕЙШАЯ  РАБОТА !"_cp);
    waitKey(0);
    return false;
  }
  // The stored structure is compared with the description as the table engine creates it (a
  // date or logical field described without a width has its fixed width), so a table made from
  // the description counts as equal to it.
  plat::dbf::Structure described = structure;
  plat::dbf::prepareFields(described, file);
  bool equal;
  {
    db::WorkArea& a = workspace().at(alias);
    const plat::dbf::Structure& stored = a.table().fields();
    equal = stored.size() == described.size();
    for (size_t i = 0; equal && i < stored.size(); ++i) {
      const plat::dbf::Field& f = stored[i];
      const plat::dbf::Field& g = described[i];
      equal = plat::text::upper(f.name) == g.name && f.type == g.type && f.width == g.width &&
              f.dec == g.dec;
    }
  }
  if (equal) {
    if (!keepOpen) workspace().close(alias);
    return true;
  }
  workspace().close(alias);
  const bool converted = CONVERT(file, fields);
  if (keepOpen) tryUse(alias, file, db::OpenMode::Exclusive);
  return converted;
}

}  // namespace

void MAKEDBP(const std::string& dir, std::string_view name, const FieldList& fields,
             bool keepOpen) {
  std::string alias;
  if (keepOpen && workspace().isOpen("LST")) {
    const EntryInfo e = currentEntry();
    alias = e.myAlias.empty() ? e.alias : e.myAlias;
  }
  if (alias.empty()) alias = std::string(name);
  makeTable(dir, name, fields, keepOpen, alias);
}

bool CONVERT(const std::string& file, const FieldList& fields) {
  namespace fs = plat::fs;
  const std::string temp = conversionTempName(file);
  if (!tableStateWhole(file)) return false;
  std::string liveHost, tempHost;
  plat::dbf::Table src, dst;
  try {
    liveHost = db::Workspace::resolve(file, "DBF");
    // The original stays under its own name, opened for exclusive use, until the new table is
    // complete: no other open can come between the copy and the swap.
    if (!src.open(liveHost, plat::dbf::OpenMode::Exclusive, file)) {
      if (src.lastError().osCode == 32 || src.lastError().osCode == 5)
        problemMessage(std::string("Сообщение|Невозможно модифицировать файл|"_cp) + file +
                       std::string("|т.к. используется другим пользователем !"_cp));
      else
        throw plat::Error(src.lastError());
      return false;
    }
    db::Workspace::createTable(temp, toStructure(fields));
    tempHost = db::Workspace::resolve(temp, "DBF");
    dst.openOrThrow(tempHost, plat::dbf::OpenMode::Exclusive, temp);
    const plat::dbf::Structure& sf = src.fields();
    const plat::dbf::Structure& df = dst.fields();
    std::vector<int> from(df.size(), -1);
    for (size_t i = 0; i < df.size(); ++i) from[i] = plat::dbf::findField(sf, df[i].name);
    uint32_t live = 0, copied = 0;
    std::string rec;
    const uint32_t count = src.lastRec();
    for (uint32_t r = 1; r <= count; ++r) {
      src.readRecord(r, rec);
      if (plat::dbf::isDeleted(rec)) continue;
      ++live;
      std::string out = dst.blankRecord();
      for (size_t i = 0; i < df.size(); ++i)
        if (from[i] >= 0) convertField(sf[size_t(from[i])], rec, df[i], out, file);
      if (dst.append(out) != 0) ++copied;
    }
    dst.commit();
    if (copied != live || dst.refreshLastRec() != live) {
      plat::ErrorInfo e;
      e.genCode = plat::EG_WRITE;
      e.description = std::string("скопированы не все записи"_cp);
      e.fileName = file;
      throw plat::Error(e);
    }
    dst.close();
    // The index files of the table as it was point at its old record numbers: they go before the
    // new rows take the table's name, so no index ever names the rows of the other table (one not
    // built again afterwards is missing, and made when next needed).
    if (std::optional<std::string> held = removeEntryIndexes(fs::dirPart(file), fs::fileName(file))) {
      plat::ErrorInfo e;
      e.genCode = plat::EG_WRITE;
      e.osCode = 5;
      e.description = std::string("индекс используется другим пользователем: "_cp) + *held;
      e.fileName = file;
      throw plat::Error(e);
    }
    // The swap: one rename puts the complete new table in the place of the original, so the name
    // holds either every row of the original or every row of the new table, whenever the run
    // ends. The original goes with its last descriptor, closed after the rename.
    if (std::rename(tempHost.c_str(), liveHost.c_str()) != 0) {
      plat::ErrorInfo e;
      e.genCode = plat::EG_WRITE;
      e.osCode = plat::dosCodeFromErrno(errno);
      e.description = std::string("Ошибка переименования файла"_cp);
      e.fileName = temp;
      throw plat::Error(e);
    }
    src.close();
  } catch (const plat::Error& e) {
    // The original was not touched: only the new file goes.
    try {
      if (dst.isOpen()) dst.close();
      if (src.isOpen()) src.close();
    } catch (const plat::Error&) {
    }
    if (!tempHost.empty()) std::remove(tempHost.c_str());
    threeTones();
    problemMessage(std::string("Сообщение|Невозможно модифицировать файл|"_cp) + file + "|" +
             e.info().description);
    return false;
  }
  qqout(" √"_cp);
  return true;
}

// ---- indexes -----------------------------------------------------------------------------------

void MAKEIBP(const std::string& pathNoExt, int n) {
  db::Workspace& ws = workspace();
  const EntryInfo e = currentEntry();
  db::WorkArea& nt = ws.at("NTX");
  nt.setOrder(1);
  const std::string two = plat::padl(std::to_string(n), 2);
  if (!nt.seekKey(entryKey(nt, e.npp) + two)) {
    twoBeeps();
    problemMessage(std::string("Сообщение|Отсутствует описание индекса N~"_cp) + two);
    return;
  }
  const std::string key = plat::alltrim(textField(nt, "INDEXKEY"));
  const std::string indexFile = pathNoExt + indexNumberText(n);
  db::WorkArea* table = ws.current();
  if (!table) return;
  try {
    table->createIndex(key, indexFile + ".ntx", [](uint32_t done, uint32_t total) {
      SHOWPROGRESS(done, total);
    });
    SHOWPROGRESS(1, 1);
  } catch (const plat::Error& e) {
    if (e.info().osCode == 32) {
      // The index file is held by another open: not built, and not a fault of its key.
      ++gProblems;
      threeTones();
      qqout(" пропущен, т.к. уже используется..."_cp);
      return;
    }
    fw::SOUND(2000, 2);
    problemMessage(std::string("Ошибка|Некорректное выpажение |"_cp) + plat::padc("'" + key + "'", 40) +
                 "|" + std::string("в индексе |'"_cp) + indexFile + ".ntx.'|",
             "~Закончить"_cp);
    qqout(" Не создан!"_cp, 26);
  }
}

namespace {

void attachExisting(db::WorkArea& a, const std::string& pathNoExt,
                    const std::vector<std::pair<int, std::string>>& indexes) {
  a.detachIndexes();
  for (const auto& ix : indexes) {
    const std::string f = pathNoExt + indexNumberText(ix.first) + ".ntx";
    if (plat::fs::exists(f)) {
      try {
        a.attachIndex(f);
      } catch (const plat::Error&) {
        // a damaged or foreign index stays detached; the error handler rebuilds it when used
      }
    }
  }
  if (a.orderCount() > 0) a.setOrder(1);
}

}  // namespace

void MAKEAIBP(const std::string& dir, std::string_view name, const std::vector<int>& numbers,
              bool keepOpen) {
  db::Workspace& ws = workspace();
  db::Workspace::SelectGuard keep(ws);
  const EntryInfo e = currentEntry();
  const std::string file = dir + withDbf(name);
  const std::string pathNoExt = dir + plat::fs::stem(file);
  std::string alias(keepOpen ? (e.myAlias.empty() ? e.alias : e.myAlias) : kWorkAlias);

  // With a list the table is the one open and current, when it is this table; otherwise (and with
  // an empty list) the table is opened for exclusive use.
  db::WorkArea* area = nullptr;
  bool lockedShared = false;
  if (!numbers.empty() && ws.current()) {
    db::WorkArea* cur = ws.current();
    std::string want;
    try {
      want = db::Workspace::resolve(file, "DBF");
    } catch (const plat::Error&) {
    }
    if (!want.empty() && cur->table().hostPath() == want) {
      if (cur->shared()) {
        if (!cur->lockFile()) {
          // the line names the table, so that a batch log says which one another user holds
          qqout("  " + file + std::string(" пропущен, т.к. уже используется..."_cp));
          return;
        }
        lockedShared = true;
      }
      area = cur;
      alias = cur->alias();
    }
  }
  if (!area) {
    std::optional<plat::ErrorInfo> damage;
    if (!tryUse(alias, file, db::OpenMode::Exclusive, {}, &damage)) {
      if (damage) qqout(" Не создан!"_cp, 26);
      else if (!keepOpen) qqout("  " + file + std::string(" пропущен, т.к. уже используется..."_cp));
      return;
    }
    area = &ws.at(alias);
  }
  const auto indexes = entryIndexes(e.npp);
  if (indexes.empty()) {
    qout("Индексов нет ..."_cp);
    if (!keepOpen) ws.close(alias);
    return;
  }
  std::vector<int> todo = numbers;
  if (todo.empty())
    for (const auto& ix : indexes) todo.push_back(ix.first);
  for (int n : todo) {
    area->detachIndexes();
    qout(std::string("        (ntx) #"_cp) + plat::padl(std::to_string(n), 2) + std::string(" √"_cp));
    ws.select(alias);
    MAKEIBP(pathNoExt, n);
  }
  if (keepOpen) {
    attachExisting(*area, pathNoExt, indexes);
    if (lockedShared) area->unlock();
    return;
  }
  if (lockedShared) {
    attachExisting(*area, pathNoExt, indexes);
    area->unlock();
    return;
  }
  ws.close(alias);
}

// ---- one file and every file ---------------------------------------------------------------------

bool MAKEOFBP(const std::optional<std::string>& projectDir, std::string_view entryName,
              const std::optional<std::string>& targetPath, const std::vector<int>& indexNumbers,
              bool keepOpen) {
  CreationFlag flag;
  db::Workspace& ws = workspace();
  std::string before;
  if (ws.current()) before = ws.current()->alias();
  bool ran = false;
  std::string keepAlias;
  {
    ProgressWindow win;
    if (OPENFOP(projectDir) && FINDAIP(entryName)) {
      const EntryInfo e = currentEntry();
      keepAlias = e.myAlias.empty() ? e.alias : e.myAlias;
      std::string file = e.alias, dir;
      if (targetPath) {
        const size_t slash = targetPath->rfind('\\');
        if (slash == std::string::npos) {
          file = *targetPath;
        } else {
          file = targetPath->substr(slash + 1);
          dir = targetPath->substr(0, slash) + "\\";
        }
      }
      qout(" " + e.alias + " " + e.text, 19);
      qout("        " + plat::text::upper(dir));
      qout("        (dbf)    ");
      const double start = plat::clock().monotonic();
      // The indexes are built again also when the restructure was skipped or failed (the table
      // is then as it was), but never on a table whose state is not whole.
      if (tableStateWhole(dir + withDbf(file))) {
        if (indexNumbers.empty()) makeTable(dir, file, GETSFP(), keepOpen, keepAlias);
        MAKEAIBP(dir, file, indexNumbers, keepOpen);
      }
      qout(std::string("Потребовалось времени "_cp) +
           elapsedText(plat::clock().monotonic() - start));
      waitKey(1);
      ran = true;
    }
    CLOSEFOP();
  }
  if (keepOpen && !keepAlias.empty() && ws.isOpen(keepAlias)) ws.select(keepAlias);
  else if (!before.empty() && ws.isOpen(before)) ws.select(before);
  else ws.selectNone();
  return ran;
}

void MAKEAFBP(const std::string& projectDir) {
  CreationFlag flag;
  db::Workspace& ws = workspace();
  std::string before;
  if (ws.current()) before = ws.current()->alias();
  {
    ProgressWindow win;
    if (OPENFOP(projectDir)) {
      const double start = plat::clock().monotonic();
      db::WorkArea& l = ws.at("LST");
      l.setOrder(1);
      win.startBar(double(l.lastRec()));
      int done = 0;
      for (l.goTop(); !l.eof(); l.skip(1)) {
        ++done;
        const EntryInfo e = currentEntry();
        const std::string path = textField(l, "PATH");
        if (!e.alias.empty() && !plat::alltrim(path).empty()) {
          if (std::optional<std::string> dir = evalPath(path)) {
            qout(" " + e.alias + " " + e.text, 19);
            qout("        " + plat::text::upper(*dir));
            qout("        (dbf)    ");
            // The indexes are built again also when the restructure was skipped or failed (the
            // table is then as it was), but never on a table whose state is not whole.
            if (tableStateWhole(*dir + withDbf(e.alias))) {
              makeTable(*dir, e.alias, GETSFP(), false, e.alias);
              MAKEAIBP(*dir, e.alias, {}, false);
            }
          }
        }
        win.advanceBar(done);
      }
      qout(std::string("Потребовалось времени "_cp) +
           elapsedText(plat::clock().monotonic() - start));
      waitKey(1);
    }
    CLOSEFOP();
  }
  if (!before.empty() && ws.isOpen(before)) ws.select(before);
  else ws.selectNone();
}

int dictionaryProblems() { return gProblems; }

bool createFromDictionary(const std::string& dosDir, std::string_view name,
                          const std::vector<int>& indexList) {
  const std::string stem = plat::fs::stem(name);
  const std::string target = plat::fs::addSlash(dosDir) + stem;
  // The table stays open afterwards only when it was open: a failed open that the error handler
  // repeats must not find it held here.
  bool wasOpen = false;
  try {
    const std::string host = db::Workspace::resolve(target, "DBF");
    for (const std::string& alias : workspace().aliases())
      if (db::WorkArea* a = workspace().find(alias); a && a->table().hostPath() == host) wasOpen = true;
  } catch (const plat::Error&) {
  }
  return MAKEOFBP(std::nullopt, entryNameForStem(stem), target, indexList, wasOpen);
}

// ---- opening at start ------------------------------------------------------------------------------

bool OPENFILES() {
  db::Workspace& ws = workspace();
  AOPENFILES.clear();
  const std::string prj = CPATHPRJ;
  if (!tryUse("LST", prj + "LIST", db::OpenMode::Shared, {prj + "LIST2", prj + "LIST4"}) ||
      !tryUse("NTX", prj + "NTX", db::OpenMode::Shared, {prj + "NTX1"})) {
    ws.close("LST");
    ws.close("NTX");
    twoBeeps();
    problemMessage(std::string("Сообщение|Ошибка при открытии проекта !|Проверьте целостность проекта|"_cp) +
                 std::string("см.каталог '"_cp) +
             prj + "'");
    return false;
  }
  {
    db::WorkArea& l = ws.at("LST");
    l.setOrder(1);
    for (l.goTop(); !l.eof(); l.skip(1)) {
      const EntryInfo e = currentEntry();
      const std::string path = textField(l, "PATH");
      if (plat::alltrim(path).empty() || e.myAlias.empty() || e.alias.empty()) continue;
      std::optional<std::string> dir = evalPath(path);
      if (!dir) {
        problemMessage(std::string("Ошибка|Некорректное выpажение |'"_cp) + plat::alltrim(path) + "'|" +
                 std::string("в описании файла '"_cp) + e.alias + "'");
        continue;
      }
      OpenEntry o;
      o.text = plat::padr(e.text, 35);
      o.path = *dir + e.alias;
      o.alias = e.myAlias;
      o.name = e.alias;
      for (const auto& ix : entryIndexes(e.npp)) o.indexes.push_back({indexNumberText(ix.first), ix.second});
      AOPENFILES.push_back(std::move(o));
    }
  }
  ws.close("LST");
  ws.close("NTX");

  for (const OpenEntry& o : AOPENFILES) {
    // A table left in the middle of a conversion is made whole first, or not opened at all.
    if (!tableStateWhole(withDbf(o.path))) return false;
    const bool tableMissing = !plat::fs::exists(withDbf(o.path));
    const bool firstIndexMissing = !o.indexes.empty() && !plat::fs::exists(o.path + "1.ntx");
    if (tableMissing || firstIndexMissing) {
      MAKEOFBP(std::nullopt, o.name, o.path, {});
    } else {
      // Another index missing (a run ended while it rebuilt the indexes): those are built from
      // the program's copy as the run-time error handler's "~Создать" would, without asking, so
      // that a start without a terminal gets the table whole as well.
      std::vector<int> missing;
      for (const OpenIndex& ix : o.indexes)
        if (!plat::fs::exists(o.path + ix.number + ".ntx")) missing.push_back(std::stoi(ix.number));
      if (!missing.empty()) MAKEOFBP(std::nullopt, o.name, o.path, missing);
    }
    std::vector<std::string> files;
    for (const OpenIndex& ix : o.indexes) files.push_back(o.path + ix.number + ".NTX");
    // The run-time error handler stays in place here: a missing or damaged index other than the
    // first is offered for creation ("~Создать"), a sharing conflict comes back as a failed open.
    bool opened = false;
    try {
      opened = ws.use(o.alias, o.path, db::OpenMode::Shared, files);
    } catch (const plat::Error&) {
      opened = false;
    }
    if (!opened) {
      problemMessage(std::string("Сообщение|Невозможен коллективный доступ к файлу|"_cp) + o.path);
      return false;
    }
  }
  return true;
}

}  // namespace su
