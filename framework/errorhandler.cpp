// framework/errorhandler.cpp: VITRAERROR and its message texts, the "~Создать" request, the
// run-time error log "hb_err.txt" and the call-level trace.
#include "framework/errorhandler.hpp"

#include <cerrno>
#include <algorithm>
#include <cstdio>

#include "framework/desktop.hpp"
#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "framework/wrap.hpp"
#include "platform/console/colour.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace fw {

namespace con = plat::con;
using namespace plat::text::literals;

namespace {

std::vector<TraceEntry>& trace() {
  static std::vector<TraceEntry> t;
  return t;
}

CreateHook& createHook() {
  static CreateHook h;
  return h;
}

std::function<bool()>& creationRunning() {
  static std::function<bool()> h;
  return h;
}

constexpr int kMaxLevels = 20;

std::string digits(long n) { return plat::numberToText(double(n)); }

// The parts of a message text split at "|" (empty parts kept: an empty cause line is a line).
std::vector<std::string> parts(std::string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t bar = s.find('|', start);
    out.emplace_back(s.substr(start, bar == std::string_view::npos ? std::string_view::npos
                                                                   : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return out;
}

std::string baseName(std::string_view path) {
  const size_t p = path.find_last_of("/\\");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

void consoleLine(const std::string& text) {
  if (con::hasConsole()) con::console().writeLine(text);
  else std::fprintf(stderr, "%s\n", plat::text::toUtf8(text).c_str());
}

// One piece of the log: the file is opened for it (replaced by the first piece) and closed.
bool logPiece(const std::string& path, const std::string& text, bool first) {
  std::FILE* f = std::fopen(path.c_str(), first ? "wb" : "ab");
  if (!f) {
    consoleLine(std::string("Ошибка открытия файла:"_cp) +
                digits(plat::dosCodeFromErrno(errno)));
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// The end by "~Завершить": a clean screen, the log, exit code 1.
void terminate(const std::string& message) {
  if (con::hasConsole() && con::console().interactive()) {
    con::Console& c = con::console();
    PWSELECT(0);
    con::Windows& w = c.windows();
    const uint8_t attr = con::parseColor("+W/N");
    w.setColor(attr);
    w.clear(attr);
    w.setCursor(0, 0);
    for (int i = 0; i < 7 && c.screen().updateDepth() > 0; ++i) c.screen().endUpdate();
  }
  writeErrorLog(message);
  PABORT(1);
}

// True when the file is an index by its extension (".ntx" in any case).
bool isIndexFile(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  const size_t sep = fileName.find_last_of("/\\");
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return false;
  return plat::text::upper(fileName.substr(dot + 1)).rfind("NTX", 0) == 0;
}

// The message with every line longer than the board allows broken into lines that fit, so that
// a long description or file name is shown whole inside the box.
std::string wrapToBoard(const std::string& message) {
  const int width = std::max(20, PNCOLS - 6);
  const std::vector<std::string> p = parts(message);
  std::string out = p[0];
  for (size_t i = 1; i < p.size(); ++i) {
    if (int(p[i].size()) <= width) {
      out += "|" + p[i];
      continue;
    }
    for (const WrappedLine& l : PWRAP(p[i], width)) out += "|" + l.text + (l.hyphenated ? "-" : "");
  }
  return out;
}

struct AutoInstall {
  AutoInstall() {
    if (!hooks().installErrorHandler) hooks().installErrorHandler = [] { installErrorHandler(); };
  }
} gAutoInstall;

}  // namespace

TraceGuard::TraceGuard(const char* file, std::string function, int line) {
  trace().push_back(TraceEntry{file, std::move(function), line});
}
TraceGuard::~TraceGuard() {
  if (!trace().empty()) trace().pop_back();
}
const std::vector<TraceEntry>& callLevels() { return trace(); }

std::string DOSERRORST(int code) {
  std::string_view cause;
  switch (code) {
    case 2: cause = "'Файл не найден'"_cp; break;
    case 3: cause = "'Маршрут не найден'"_cp; break;
    case 4: cause = "'Открыто слишком много файлов'"_cp; break;
    case 5: cause = "'Доступ невозможен'"_cp; break;
    case 6: cause = "'Ошибочное управление'"_cp; break;
    case 8: cause = "'Недостаточно памяти'"_cp; break;
    case 15: cause = "'Ошибочно задан дисковод'"_cp; break;
    case 19: cause = "'Попытка осуществить запись на диск, защищенный от записи'"_cp; break;
    case 21: cause = "'Дисковод не готов'"_cp; break;
    case 23: cause = "'Ошибка CRC в данных'"_cp; break;
    case 29: cause = "'Ошибка записи'"_cp; break;
    case 30: cause = "'Ошибка чтения'"_cp; break;
    case 32: cause = "'Нарушение совместного использования'"_cp; break;
    case 33: cause = "'Нарушение защиты'"_cp; break;
    default: break;
  }
  return "|" + std::string(cause);
}

std::string ERRORMESSA(const plat::ErrorInfo& e) {
  std::string m = e.severity > 1 ? std::string("Ошибка|"_cp) : std::string("Предупреждение|"_cp);
  m += "Ошибка Ранпеp:|"_cp;
  m += "'" + e.description;
  if (!e.fileName.empty()) m += " " + e.fileName;
  else m += " " + e.operation;
  m += "'";
  m += " ( Код "_cp;
  m += e.subsystem.empty() ? std::string("???") : e.subsystem;
  m += "/";
  m += e.subCode != 0 ? digits(e.subCode) : std::string("???");
  m += " )";
  if (e.osCode > 0) {
    m += "|Код ошибки DOS = "_cp;
    m += digits(e.osCode);
    m += DOSERRORST(e.osCode);
  }
  return m;
}

CreateRequest createRequestFor(std::string_view fileName) {
  CreateRequest r;
  const size_t sep = fileName.find_last_of("/\\");
  if (sep != std::string_view::npos) r.directory = std::string(fileName.substr(0, sep + 1));
  std::string name(sep == std::string_view::npos ? fileName : fileName.substr(sep + 1));
  std::string ext;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    ext = name.substr(dot + 1);
    name = name.substr(0, dot);
  }
  const std::string upExt = plat::text::upper(ext);
  if (upExt.rfind("NTX", 0) == 0 && !name.empty() && plat::text::isDigit(static_cast<unsigned char>(name.back()))) {
    r.indexes.push_back(name.back() - '0');
    name.pop_back();
  }
  r.stem = name;
  return r;
}

CreateHook setCreateHook(CreateHook hook) {
  CreateHook prev = std::move(createHook());
  createHook() = std::move(hook);
  return prev;
}

void setCreationRunningHook(std::function<bool()> hook) { creationRunning() = std::move(hook); }

namespace {

// The call-level lines of the log for the current trace, innermost first.
std::string levelLines() {
  const auto& t = trace();
  std::string out;
  int listed = 0;
  for (auto it = t.rbegin(); it != t.rend() && listed < kMaxLevels; ++it, ++listed) {
    out += "\r\n";
    out += "Вызов из "_cp;
    out += plat::padr(baseName(it->file), 12);
    out += " -> ";
    out += it->function;
    out += "(" + digits(it->line) + ")  ";
  }
  if (int(t.size()) > kMaxLevels) out += "\r\n" + std::string("И т.д. ..."_cp);
  return out;
}

// The log: the date and time, the message parts after the title, the rule and the level lines.
bool writeLog(const std::string& message, const std::string& levels, const std::string& path) {
  plat::Clock& clk = plat::clock();
  if (!logPiece(path, clk.today().dtoc() + " " + clk.timeText(), true)) return false;
  const std::vector<std::string> p = parts(message);
  bool ok = true;
  for (size_t i = 1; i < p.size(); ++i) ok = logPiece(path, "\r\n" + p[i], false) && ok;
  std::string rule = "\r\n";
  for (int i = 0; i < 79; ++i) rule += "─"_cp;
  ok = logPiece(path, rule, false) && ok;
  return (levels.empty() || logPiece(path, levels, false)) && ok;
}

// Every error made while the framework is linked keeps the levels it was raised under.
struct LevelsInstall {
  LevelsInstall() { plat::setCallLevelsHook(&levelLines); }
} gLevelsInstall;

}  // namespace

bool writeErrorLog(const std::string& message, const std::string& path) {
  return writeLog(message, levelLines(), path);
}

bool writeErrorLogOf(const plat::Error& error, const std::string& path) {
  return writeLog(ERRORMESSA(error.info()), error.callLevels(), path);
}

plat::ErrorAction VITRAERROR(plat::ErrorInfo& e) {
  // 1. Division by zero: the result 0 stands.
  if (e.genCode == plat::EG_ZERODIV) return plat::ErrorAction::Default;
  // 2. A failed shared open or append lock: the caller tests the network-error flag.
  if (e.canDefault && ((e.genCode == plat::EG_OPEN && e.osCode == 32) ||
                       e.genCode == plat::EG_APPENDLOCK))
    return plat::ErrorAction::Default;

  // 3. The message and 4. its buttons.
  const std::string message = ERRORMESSA(e);
  std::string buttons(std::string_view("~Завершить"_cp));
  int count = 1, retry = 0, create = 0;
  if (e.canRetry) {
    buttons += "|~Повтоpить"_cp;
    retry = ++count;
  }
  // "~Создать" makes a file afresh: offered for a missing file and for a damaged index, whose
  // data come again from its table; never for a damaged table, whose rows it would throw away.
  const bool creating = creationRunning() && creationRunning()();
  if (createHook() && !creating && !e.fileName.empty() &&
      (e.osCode == 2 || (e.genCode == plat::EG_CORRUPTION && isIndexFile(e.fileName)))) {
    buttons += "|~Создать"_cp;
    create = ++count;
  }
  int answer = 1;
  if (!con::hasConsole()) {
    for (const auto& part : parts(message)) consoleLine(part);
  } else {
    // The error may come while screen output is buffered (a table drawing its rows): the box
    // must reach the terminal, so the buffering is ended while it waits and resumed after it.
    struct Unbuffered {
      con::Screen& s;
      int depth;
      explicit Unbuffered(con::Screen& screen) : s(screen), depth(screen.updateDepth()) {
        for (int i = 0; i < depth; ++i) s.endUpdate();
      }
      ~Unbuffered() {
        for (int i = 0; i < depth; ++i) s.beginUpdate();
      }
    } unbuffered(con::console().screen());
    // In batch mode the box becomes console lines and answers "~Завершить".
    answer = PMSG(wrapToBoard(message), buttons, count, 1, 3, 1);
  }
  // 5. Retry.
  if (answer == retry && retry != 0) return plat::ErrorAction::Retry;
  // 6. Create from the dictionary and repeat.
  if (answer == create && create != 0) {
    createHook()(createRequestFor(e.fileName));
    return plat::ErrorAction::Retry;
  }
  // 7. End the program.
  terminate(message);
  return plat::ErrorAction::Fail;
}

plat::ErrorHandler installErrorHandler() {
  return plat::setErrorHandler([](plat::ErrorInfo& e) { return VITRAERROR(e); });
}

}  // namespace fw
