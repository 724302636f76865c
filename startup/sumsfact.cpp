// startup/sumsfact.cpp: the actual withholding: the exporter run under the result table's lock
// file, PCMPFACT (the one-row protocol, form 17) and PFACT4SMO (the disagreement protocol of an
// insurer and month, form 18, and its sending to the insurers' exchange directory).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "framework/msgbox.hpp"
#include "framework/report.hpp"
#include "framework/services.hpp"
#include "framework/state.hpp"
#include "framework/viewer.hpp"
#include "framework/window.hpp"
#include "framework/wrap.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/config.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/lock/ofd.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/access.hpp"
#include "startup/editcommon.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "startup/sums.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;
using S = std::string;

namespace {

// Fetches actual withholding sums through an external program, stores them in `S_FACT` of `SUMSMO`
// and reports where they differ from the entered `MEE`. Both public entry points build a query of
// fixed-width numbers and pass a callback to `withExporterResult`, which opens the result as `ORA`
// for the length of that callback. `PCMPFACT` takes one sum for the current row and writes a short
// text. `PFACT4SMO` fills a `Fact4Smo` in a fixed order: read the result, add the certificate rows
// it lacked, sort, show, and offer to send. Later steps rely on what earlier ones left in `seen`,
// `out` and `comments`.
const char* const kResult = "ORA2DBF.DBF";
// The fixed width matters: the same text goes into the query and into the index keys, where month
// 3 must be " 3" to line up with a `STR(MONTH,2)` part.
std::string str(double v, int w) { return plat::formatNumber(v, w, 0); }
int num(db::WorkArea& a, const char* f) { return int(a.get(f).number()); }
std::string money(double v) { return plat::alltrim(plat::formatNumber(v, 15, 2)); }

void noResultMessage() {
  fw::PMSG("Сообщение|Не удалось получить файл с фактическим удержанием ORA2DBF.DBF !"_cp);
}

// The exclusive lock of the exporter's lock file in the program directory, with the retries of
// the table locks; released when it ends.
class ExporterLock {
 public:
  ExporterLock() {
    const auto host = plat::fs::hostPath(fw::PCEXEPATH + "ORA2DBF.LCK");
    if (!host) return;
    // The file is created on first use and never deleted here, so all workstations lock the same
    // file. The close-on-exec flag keeps a started program from inheriting the descriptor, which
    // could otherwise hold the lock after this object is gone.
    fd_ = ::open(host->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    held_ = withRetries(
        [this] {
          return plat::lock::tryLock(fd_, 0, 1, true) ? RetryOutcome::Done : RetryOutcome::Busy;
        },
        S("Внимание!|Невозможно блокировать  файл.|Повторить попытку блокирования ?"_cp));
  }
  ~ExporterLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor drops its lock
  }
  // A copy would close the same descriptor a second time and drop the lock early.
  ExporterLock(const ExporterLock&) = delete;
  ExporterLock& operator=(const ExporterLock&) = delete;
  // Also false when the path could not be resolved or the file not opened, so a caller needs just
  // this one test.
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

using Query = std::vector<std::pair<std::string, std::string>>;

// Year 2012 and month 3 give "year=2012&month= 3". The blank inside is why the caller puts the
// whole text in quotes on the command line.
std::string queryText(const Query& q) {
  std::string s;
  for (const auto& [k, v] : q) s += (s.empty() ? "" : "&") + k + "=" + v;
  return s;
}

// Runs the exporter with the settings file and query and hands its result table (open under
// `ORA`) to `use`, all under the exporter lock; the result is closed and deleted afterwards.
// False, with the message, when no result came. Nothing happens without the settings file.
bool withExporterResult(const std::string& ini, const Query& query,
                        const std::function<void(db::WorkArea& ora)>& use, bool* ran = nullptr) {
  if (ran) *ran = false;
  if (!plat::fs::isFile(fw::PCEXEPATH + ini)) return false;
  if (ran) *ran = true;
  if (!exporterQueryValid(query)) {
    noResultMessage();
    return false;
  }
  // Being a local of the function, the lock outlasts every return and rethrow below, and so also
  // the deletion of the result.
  ExporterLock lock;
  if (!lock.held()) {
    noResultMessage();
    return false;
  }
  db::Workspace& ws = workspace();
  const std::string result = fw::PCEXEPATH + kResult;
  // This process's own `ORA` is closed first, so that the deletion does not meet a table still
  // open here.
  ws.close("ORA");
  if (plat::fs::exists(result) && !plat::fs::removeFile(result)) {
    noResultMessage();
    return false;
  }
  fw::PRUN("ora2dbf.exe " + ini + " \"" + queryText(query) + "\" hide");
  // The exporter's success is judged by its table alone. As any old one was deleted above, a file
  // found now was made by this run.
  bool ok = plat::fs::isFile(result);
  if (ok) {
    NoErrorHandler quiet;
    try {
      // An unreadable table throws `plat::Error`, which becomes the same "no result" outcome as a
      // missing file.
      ok = ws.use("ORA", result, db::OpenMode::Shared);
    } catch (const plat::Error&) {
      ok = false;
    }
    // A table without the fields the exporter promises is no result either.
    for (const char* f : {"YEAR", "MONTH", "COD_SMO", "COD_LPU", "STAC", "TYP_STAC", "S_FACT"})
      if (ok && !ws.at("ORA").fieldPos(f)) ok = false;
    if (!ok) ws.close("ORA");
  }
  if (!ok) {
    plat::fs::removeFile(result);
    noResultMessage();
    return false;
  }
  try {
    use(ws.at("ORA"));
  } catch (...) {
    // An exception from the callback is passed on, but only after the table is closed and deleted,
    // as on the normal path.
    ws.close("ORA");
    plat::fs::removeFile(result);
    throw;
  }
  ws.close("ORA");
  plat::fs::removeFile(result);
  return true;
}

// Kind 2 is decided first, so its type has no influence on the text.
std::string kindOfCareText(int kind, int type) {
  if (kind == 2) return S("параклиника"_cp);
  return type == 0 ? S("МП за искл. МП сверх БП ОМС"_cp) : S("МП сверх БП ОМС"_cp);
}

// Writes lines into a text file of the temporary directory (CR LF after each line).
bool writeLines(const std::string& file, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return plat::fs::writeFileAtomic(file, text);
}

}  // namespace

// An empty value fails, and so does a minus sign or a decimal point; a value of blanks alone
// passes. The names are not checked, since the callers here write them as literals. Quotes and "&"
// cannot get in through a value, so the quoted argument keeps its shape.
bool exporterQueryValid(const Query& pairs) {
  for (const auto& [k, v] : pairs) {
    if (v.empty()) return false;
    for (unsigned char c : v)
      if (c != ' ' && (c < '0' || c > '9')) return false;
  }
  return true;
}

std::string exchangeDir() {
  auto v = plat::config::value("exporter", "exchange");
  std::string dir = v && !v->empty() ? plat::text::fromUtf8(*v) : S("X:\\FACT\\");
  // Callers append a bare file name to the result, so "D:\OUT" must become "D:\OUT\".
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

void PCMPFACT() {
  db::WorkArea& a = workspace().at("SUMSMO");
  const int year = num(a, "YEAR"), month = num(a, "MONTH"), payer = num(a, "SMOFIN");
  const int mo = num(a, "NPPLPU"), kind = num(a, "STAC"), type = num(a, "TYP_STAC");
  const Query q = {{"year", str(year, 4)},    {"month", str(month, 2)}, {"cod_smo", str(payer, 2)},
                   {"cod_lpu", str(mo, 4)},   {"stac", str(kind, 1)},   {"typ_stac", str(type, 1)}};
  // Stays 0 when the result is empty or its first row has another key. That 0 is then stored and
  // compared like a reported sum.
  double fact = 0;
  const bool got = withExporterResult("fact4ved.ini", q, [&](db::WorkArea& ora) {
    ora.goTop();
    if (!ora.eof() && num(ora, "YEAR") == year && num(ora, "MONTH") == month &&
        num(ora, "COD_SMO") == payer && num(ora, "COD_LPU") == mo && num(ora, "STAC") == kind &&
        num(ora, "TYP_STAC") == type)
      fact = ora.get("S_FACT").number();
  });
  // Without a result the row keeps its former `S_FACT`, and no protocol is made.
  if (!got) return;
  a.put("S_FACT", plat::Value(fact));
  a.flush();
  const double mee = a.get("MEE").number();
  // Both sums are rounded to two decimals before the comparison, because binary fractions rarely
  // match exactly: 0.1 + 0.2 and 0.3 differ as doubles but both round to 0.30. A difference
  // inserts the word "не" into the sentence.
  const std::string text =
      S("  Сумма, введенная оператором со справки об оплате услуг, "_cp) + money(mee) +
      (plat::roundHalfAway(mee, 2) == plat::roundHalfAway(fact, 2) ? S() : S(" не"_cp)) +
      S(" соответствует фактически удержанной сумме с МО, поданной СМО в отдел медицинской экспертизы, "_cp) +
      money(fact);
  std::vector<std::string> lines = {"", SEEKLPU(mo), SEEKSMO(payer),
                                    monthName(month) + " " + std::to_string(year) + S(" г."_cp),
                                    kindOfCareText(kind, type), "", "", plat::padc(S("Протокол"_cp), 75),
                                    "", ""};
  // `PWRAP` only flags a line broken inside a word, so the hyphen is added here.
  for (const fw::WrappedLine& l : fw::PWRAP(text, 75)) lines.push_back(l.text + (l.hyphenated ? "-" : ""));
  lines.push_back("");
  lines.push_back("");
  lines.push_back(plat::padl(plat::clock().today().dtoc(), 75));
  const std::string file = CPATHTMP + "FACT4VED.TXT";
  if (!writeLines(file, lines)) {
    fw::SOUND(2000, 1);
    return;
  }
  fw::VIEWDOC(S("Просмотр протокола"_cp), file, {}, fw::setprnBlock(), 17);
}

namespace {

// The shared locals of one disagreement protocol: the certificate table, its month and insurer,
// the disagreeing rows found.
struct Fact4Smo {
  // `given` comes from `MEE` and `fact` from `S_FACT`; a side without a counterpart holds 0.
  // `comment` is filled only for result rows that do not belong to the query.
  struct Row {
    int mo;
    std::string kind;
    double given;
    double fact;
    std::string comment;
  };
  db::WorkArea& s;
  // The caller must set these before `readResult`, as the query and the seek keys are built from
  // them.
  int year = 0, month = 0, payer = 0, pop = 0;
  std::vector<Row> out{};
  std::set<std::tuple<int, int, int>> seen{};  // MO, kind, type of the result rows
  // Names of the MOs whose certificate row could not be locked, so that its `S_FACT` was not
  // updated.
  std::vector<std::string> notWritten{};
  // Set by `reportRows` and read by `showProtocol`, so that rows and headings agree on whether
  // there is a fifth column.
  bool comments = false;

  // The exporter's result read into the certificate and against it; false when there is none.
  bool readResult() {
    // Unlike the query of `PCMPFACT`, this one names no MO, kind or type, so one run brings the
    // rows of the insurer's whole month.
    const Query q = {{"year", str(year, 4)}, {"month", str(month, 2)}, {"cod_smo", str(payer, 2)}};
    const int wait = fw::PSOOB("Подождите... | Идет выгрузка данных из Oracle"_cp);
    const bool got = withExporterResult("fact4smo.ini", q, [&](db::WorkArea& ora) {
      {
        const int w = fw::PSOOB("Индексирование файла"_cp);
        ora.lockFile();
        ora.createIndex("STR(YEAR,4)+STR(COD_SMO,2)+STR(MONTH,2)+STR(COD_LPU,4)+STR(STAC,1)+STR(TYP_STAC,1)",
                        CPATHTMP + "ORA2DBF1.NTX");
        ora.unlock();
        if (w > 0) fw::XPWCLOSE();
      }
      // `resultRow` seeks by the key of order 2, so that order must be active before the loop.
      s.setOrder(2);
      for (ora.goTop(); !ora.eof(); ora.skip(1)) resultRow(ora);
      s.commit();
      // The index is detached while `ORA` is still open, and its file is deleted only after
      // `withExporterResult` has closed the table.
      ora.detachIndexes();
    });
    plat::fs::removeFile(CPATHTMP + "ORA2DBF1.NTX");
    if (wait > 0) fw::XPWCLOSE();
    return got;
  }

  // One row of the result: its actual sum written to the certificate's row, a disagreement kept.
  void resultRow(db::WorkArea& ora) {
    const int oy = num(ora, "YEAR"), os = num(ora, "COD_SMO"), om = num(ora, "MONTH");
    const int mo = num(ora, "COD_LPU"), kind = num(ora, "STAC"), type = num(ora, "TYP_STAC");
    const double fact = ora.get("S_FACT").number();
    // A foreign row is listed with its own year, insurer and month as the comment. It writes
    // nothing to the certificate and does not enter `seen`, so it cannot hide a certificate row
    // from `unmentioned`.
    if (oy != year || os != payer || om != month) {
      out.push_back({mo, FNAMEMP(kind, type), 0, fact,
                     S("Данные из ORACLE не соответствуют запросу или|неверная структура ORA2DBF.DBF|Year="_cp) +
                         str(oy, 4) + ", Cod_Smo=" + str(os, 2) + ", Month=" + str(om, 2)});
      return;
    }
    // Recorded whether or not a certificate row is found. Without it a row with 100 entered and 90
    // withheld would be listed here and again by `unmentioned` as 100 against 0.
    seen.insert({mo, kind, type});
    // The parts follow the order and widths of index 2. Year 2012, insurer 5, month 3, kind 1,
    // type 0, population 1 and MO 123 give "2012 5 3101 123".
    const std::string key = str(year, 4) + str(payer, 2) + str(month, 2) + str(kind, 1) +
                            str(type, 1) + str(pop, 1) + str(mo, 4);
    if (s.seekKey(key)) {
      if (MYLOCK("SUMSMO", "r")) {
        s.put("S_FACT", plat::Value(fact));
        s.unlock();
      } else {
        notWritten.push_back(SEEKLPU(mo));
      }
      // The comparison uses the exporter's sum, not the stored field, so a row that could not be
      // locked is still checked.
      const double mee = s.get("MEE").number();
      if (plat::roundHalfAway(mee, 2) != plat::roundHalfAway(fact, 2))
        out.push_back({mo, FNAMEMP(kind, type), mee, fact, ""});
    } else if (fact != 0) {
      // A nonzero sum with no certificate row counts as a disagreement against 0; a zero sum there
      // is dropped, as neither side has anything.
      out.push_back({mo, FNAMEMP(kind, type), 0, fact, ""});
    }
  }

  // Rows of the certificate that the result does not mention.
  void unmentioned() {
    // Only the first three parts of the key, eight characters. The seek lands on the first row of
    // the insurer's month, and the loop ends when the prefix changes.
    const std::string key = str(year, 4) + str(payer, 2) + str(month, 2);
    s.setOrder(2);
    for (s.seekKey(key); !s.eof() && plat::textEq(s.currentKey(2), key); s.skip(1)) {
      const double mee = s.get("MEE").number();
      const int mo = num(s, "NPPLPU"), kind = num(s, "STAC"), type = num(s, "TYP_STAC");
      // An entered sum of 0 agrees with the missing result row, so it is passed over.
      if (mee != 0 && !seen.count({mo, kind, type})) out.push_back({mo, FNAMEMP(kind, type), mee, 0, ""});
    }
  }

  // The protocol's rows by territory and MO name, a heading row per territory.
  std::vector<fw::ReportRow> reportRows() {
    struct Sorted {
      std::string territory, key;
      Row row;
    };
    std::vector<Sorted> sorted;
    for (const Row& r : out) {
      const std::string ter = SEEKTER(r.mo);
      // The "\x01" sorts below any printable character, so a territory whose name begins another's
      // comes first and their rows do not mix. Padding gives the MO names one length.
      sorted.push_back({ter, plat::text::upper(ter) + "\x01" + plat::padr(plat::text::upper(SEEKLPU(r.mo)), 50), r});
      // This must be settled for all rows before the second loop, which gives every row four or
      // five cells by this flag.
      if (!r.comment.empty()) comments = true;
    }
    // Stability keeps the rows of one MO in the order in which they were found.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) { return a.key < b.key; });
    std::vector<fw::ReportRow> rows;
    // A start value that no ordinary name equals, so the first group gets its heading even if its
    // territory is empty.
    std::string lastTer = "\x01";
    for (const Sorted& x : sorted) {
      if (x.territory != lastTer) {
        const plat::Value dashes(std::string(9, '-'));
        fw::ReportRow h = {plat::Value(plat::padc(x.territory, 40, '-')), plat::Value(S()), dashes, dashes};
        if (comments) h.push_back(plat::Value(S()));
        rows.push_back(h);
        lastTer = x.territory;
      }
      fw::ReportRow r = {plat::Value(SEEKLPU(x.row.mo)), plat::Value(x.row.kind),
                         plat::Value::num(x.row.given, 9, 2), plat::Value::num(x.row.fact, 9, 2)};
      if (comments) r.push_back(plat::Value(x.row.comment));
      rows.push_back(r);
    }
    return rows;
  }

  // The protocol written and shown; its file.
  std::string showProtocol(std::vector<fw::ReportRow>& rows) {
    auto col = [](std::string h, int w, int dec = 0, bool total = false, char fill = ' ') {
      fw::ReportColumn c;
      c.heading = std::move(h);
      c.width = w;
      c.decimals = dec;
      // Columns with a total also show zeros, so a one-sided disagreement prints its 0.
      c.showZeros = total;
      c.total = total;
      c.fill = fill;
      return c;
    };
    std::vector<fw::ReportColumn> cols = {col(S("Наименование территории, МО"_cp), 40),
                                          col(S("Вид МП"_cp), 30),
                                          col(S("Данные|справки"_cp), 9, 2, true, '-'),
                                          col(S("Факт.|удержание"_cp), 9, 2, true, '-')};
    if (comments) cols.push_back(col(S("Комментарий"_cp), 30, 0, false, '-'));
    std::string opName;
    // With no operator row the name stays empty and the footer is still built.
    if (db::WorkArea* op = operatorRow()) opName = plat::alltrim(op->get("NAME").text());
    const std::string title = S("Протокол разногласий мужду данными справки и фактическим удержанием,| СМО '"_cp) +
                              SEEKSMO(payer) + "', " + monthName(month) + " " + std::to_string(year) + S("г."_cp);
    const std::string footer = S("Исп. "_cp) + opName + "|" + plat::clock().today().dtoc() + ", " +
                               plat::clock().timeText();
    fw::ReportRecord r = fw::MYGENER1(title, {}, {}, cols, rows, footer);
    const std::string file = CPATHTMP + "FACT4SMO.TXT";
    fw::VIEWDOC(S("Просмотр протокола разногласий"_cp), file, {}, fw::setprnBlock(), 18, r);
    return file;
  }

  // On the operator's word, the protocol copied to the exchange directory as E and M files.
  void sendToInsurer(const std::string& file) {
    if (fw::PMSG("Запрос|Отправить протокол разногласий в СМО ?"_cp, "~Нет|~Да "_cp, 1, 1) == 2) {
      // Insurer 5, year 2012 and month 3 give "051203.TXT", hence the files "E051203.TXT" and
      // "M051203.TXT", which fit the 8.3 form of DOS names.
      const std::string tail = plat::padl(std::to_string(payer), 2, '0') +
                               plat::right(std::to_string(year), 2) +
                               plat::padl(std::to_string(month), 2, '0') + ".TXT";
      plat::fs::makeDirs(exchangeDir());
      for (const char* prefix : {"E", "M"}) {
        const std::string name = prefix + tail;
        fw::WindowRecord w;
        w.height = 3;
        w.width = 40;
        w.title = S("Копирование файла "_cp) + name;
        w.frame = true;
        const int win = fw::XPWOPEN(w);
        const bool ok = plat::fs::copyFile(file, exchangeDir() + name);
        if (win >= 0) fw::XPWCLOSE();
        // A failed copy is reported with its full path, and the loop still tries the other file.
        if (!ok) {
          fw::SOUND(2000, 1);
          fw::PMSG(S("Сообщение|Файл не был сохранен!|"_cp) + exchangeDir() + name);
        }
      }
    }
  }
};

}  // namespace

void PFACT4SMO() {
  db::WorkArea& s = workspace().at("SUMSMO");
  if (s.eof()) return;
  Fact4Smo f{s};
  f.year = num(s, "YEAR");
  f.month = num(s, "MONTH");
  f.payer = num(s, "SMOFIN");
  f.pop = num(s, "POP");
  // Tested here as well as in `withExporterResult`, so that without the settings file no wait
  // window appears.
  if (!plat::fs::isFile(fw::PCEXEPATH + "fact4smo.ini")) return;
  // Reading the result and `unmentioned` both move `SUMSMO` away from the operator's row, hence
  // the guard around them.
  db::PositionGuard keep(s);
  if (!f.readResult()) return;
  // Has to follow `readResult`: with `seen` still empty, every row with a nonzero sum would be
  // listed.
  f.unmentioned();
  reportNotWritten(f.notWritten);
  if (f.out.empty()) {
    fw::PMSG("Сообщение|Данные справки совпадают с фактическим удержанием!"_cp);
    return;
  }
  // The rows are built before the protocol is shown because `comments` gets its value here; the
  // file must in turn exist before it can be sent.
  std::vector<fw::ReportRow> rows = f.reportRows();
  f.sendToInsurer(f.showProtocol(rows));
}

}  // namespace su
