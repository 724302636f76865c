// reception/driver.cpp: LOADDATA, its refusals, the record loop over the work copy with the
// record steps, the passes, the sums pass, the protocol header and its default builder, the
// decision and the acceptance; the hooks that let the start-up call it.
#include "reception/driver.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <stdexcept>

#include "checks/harness.hpp"
#include "checks/order.hpp"
#include "checks/tarex.hpp"
#include "checks/visits.hpp"
#include "framework/errorhandler.hpp"
#include "framework/help.hpp"
#include "framework/msgbox.hpp"
#include "framework/services.hpp"
#include "framework/viewer.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "recvcore/errtable.hpp"
#include "recvcore/moattr.hpp"
#include "recvcore/period.hpp"
#include "reception/prepare.hpp"
#include "reception/protocol.hpp"
#include "reception/recvui.hpp"
#include "reception/setup.hpp"
#include "recvcore/state.hpp"
#include "reception/transfer.hpp"
#include "startup/batch.hpp"
#include "startup/globals.hpp"
#include "startup/lookups.hpp"
#include "startup/registers.hpp"
#include "startup/standins.hpp"

namespace rc {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }
std::string str(double v, int w) { return plat::formatNumber(v, w, 0); }
std::string describe(const plat::Error& e) {
  const auto& i = e.info();
  return i.description + (i.fileName.empty() ? "" : " " + i.fileName);
}

ReceiveOutcome g_outcome = ReceiveOutcome::Refused;

std::map<std::string, ProtocolBuilder>& builders() {
  static std::map<std::string, ProtocolBuilder> b;
  return b;
}

// Creates (empties) a text file for writing; the descriptor or -1 with errno set.
int createText(const std::string& dos) {
  auto host = plat::fs::hostPath(dos);
  if (!host) {
    errno = ENOENT;
    return -1;
  }
  return ::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}
std::string errCode() { return str(plat::dosCodeFromErrno(errno, true), 2); }

// The list writer of a receive: the three ErrorListFiles and MEK through FMEK.
class ListWriter : public chk::ErrorWriter {
 public:
  std::vector<ErrorList> lists;
  bool writeList(int n, const std::string& text) override {
    return writeListBlock(lists[size_t(n - 1)], n, text);
  }
  using chk::ErrorWriter::mek;
  std::string mek(const std::vector<ErrEntry>& entries, int flag) override {
    return FMEK(entries, flag);
  }
  std::string mekRow(const MekRow& row, int flag) override { return FMEK(row, flag); }
  bool written(int n) const override { return lists[size_t(n - 1)].written; }
  void closeAll() {
    for (auto& l : lists)
      if (l.handle >= 0) {
        ::close(l.handle);
        l.handle = -1;
      }
  }
};

struct Receive {
  std::string file;
  std::optional<std::string> mode;
  int kindOfFile = 1;
  int insurer = 0;
  bool batch = false;
  KindOfCare kind;
  RunLog log;
  chk::ReceiveContext rcx;
  chk::ReceiveTotals totals;
  chk::RecordContext rx;
  ListWriter writer;
  std::string workPath;
  long records = 0;
  long passCounts[4] = {0, 0, 0, 0};
  std::vector<PeriodRow> periods;
  bool familiesOpen = false;

  void logLine(const std::string& line) {
    if (batch && log.handle >= 0) FWRERRFILE(log.name, log.handle, line);
  }
  // A refusal: batch lines to the run log (the second only after the first), or the box.
  void refuse(const std::string& reason, const std::string& second, const std::string& box) {
    if (batch) {
      logLine(reason);
      if (!second.empty()) logLine(second);
    } else {
      ui::refusalTones();
      fw::PMSG(box);
    }
  }
  std::string impossible(const char* dots = "...") const {
    return S("Прием данных "_cp) + kind.text + S(" невозможен"_cp) + dots;
  }
};

std::string fileNamePart(const std::string& path) {
  size_t p = path.find_last_of("\\/");
  return p == std::string::npos ? path : path.substr(p + 1);
}

bool workingFirstRecordTests(Receive& r, plat::db::WorkArea& src) {
  FW_TRACE();
  bool ok = true;
  src.goTop();
  int mo = r.rcx.mo;
  std::string name = r.rcx.moName;
  int first = int(src.get(r.kindOfFile == 1 ? "COD_LPU" : "ATTACH").number());
  if (first != mo) {
    ok = false;
    r.refuse(S("Данные файла перс.учета оказанной МП "_cp) + r.file +
                 S(" не соответствуют указанной в названии файла МО (2-4 символы)"_cp),
             {}, S("Сообщение|Данные файла перс.учета оказанной МП "_cp) + r.file +
                     S("|не соответствуют выбранной МО|'"_cp) + name + S("' (код "_cp) +
                     str(mo, 4) + ")." + "|" + r.impossible());
    if (r.batch) {
      r.logLine("'" + name + S("' (код "_cp) + str(mo, 4) + ").");
      r.logLine(r.impossible());
    }
  }
  int place = int(src.get("PLACE").number());
  int funicum = -1;
  if (auto* plac = su::workspace().find("PLAC")) {
    plat::db::PositionGuard g(*plac);
    plac->setOrder(1);
    if (plac->seekKey(str(place, 2))) funicum = int(plac->get("FUNICUM").number());
  }
  int nvid = r.rcx.NVID;
  bool fits = funicum >= 0 && ((nvid == 1 && funicum < 4) || (nvid == 2 && funicum == 4) ||
                               (nvid == 3 && funicum == 5) || (nvid == 4 && funicum == 6));
  if (!fits) {
    ok = false;
    r.refuse(S("Данные файла перс.учета оказанной МП "_cp) + r.file +
                 S(" не соответствуют типу файла (1-ый символ в имени файла)."_cp),
             r.impossible(),
             S("Сообщение|Данные файла перс.учета оказанной МП "_cp) + r.file +
                 S("|не соответствуют выбранному виду оказания МП"_cp) + ".|" + r.impossible());
  }
  return ok;
}

// A count line of the header: the label and the number in seven places.
std::string count(const std::string& label, long n) { return label + str(double(n), 7); }

// The "(в т.ч. ...)" suffixes of a count: the removed and the resubmitted records among it.
std::string suffixes(const long* del, const long* fix) {
  std::string s;
  auto n = [](long v) { return std::to_string(v); };
  if (del[0]) {
    s += S(" (в т.ч. "_cp) + n(del[0]) + S(" по МП сверх объемов МЗ"_cp);
    if (del[2]) s += S(", из них "_cp) + n(del[2]) + S(" повторно"_cp);
    s += ")";
  }
  if (del[1]) s += S(" (в т.ч. "_cp) + n(del[1]) + S(" зап., снятых по МЭК)"_cp);
  if (fix[0]) s += S(" (в т.ч. "_cp) + n(fix[0]) + S(" по досылке МП, оказанной ранее отч.периода)"_cp);
  if (fix[1])
    s += S(" (в т.ч. "_cp) + n(fix[1]) + S(" по корректировке МП, оказанной ранее отч.периода)"_cp);
  if (fix[2])
    s += S(" (в т.ч. "_cp) + n(fix[2]) +
         S(" повторно поданных записей, снятых ранее с оплаты по причине превышения МЗ)"_cp);
  if (fix[3])
    s += S(" (в т.ч. "_cp) + n(fix[3]) +
         S(" повторно поданных записей, оплаченных ранее и снятых с оплаты на повторном МЭК)"_cp);
  return s;
}

// The shared locals of one protocol header: the receive and the lines so far.
struct Header {
  Receive& r;
  int variant;
  std::vector<std::string> h{};

  // The title, the MO and month line with its rule, the steps not built.
  void title() {
    std::string title = S("Расчетная ведомость "_cp) + r.kind.text;
    if (r.rcx.LFILE_KORR) title += S(" (корректирующий файл)"_cp);
    if (variant == 1) title += S(" (по мед.помощи, оказанной сверх объемов МЗ)"_cp);
    if (variant == 0) title += S(" (по мед.помощи, оказанной в рамках объемов МЗ и не снятой по МЭК)"_cp);
    if (variant == 4)
      title += S(" (по мед.помощи, снятой с оплаты по МЭК (кроме превышения объемов МЗ))"_cp);
    h.push_back(title);
    std::string ter;
    try {
      ter = su::SEEKTER(r.rcx.mo);
    } catch (const std::logic_error&) {
    }
    std::string line2 = r.rcx.moName + "(" + ter + "), " + NTOCMONTH(su::NSETMONTH) + " " +
                        su::CSETYEAR + S(" год "_cp);
    h.push_back(line2);
    std::string rule;
    for (size_t i = 0; i < line2.size(); ++i) rule += S("─"_cp);
    h.push_back(rule);
    // the steps not built come before any verdict
    std::string notBuilt = chk::notBuiltText();
    if (!notBuilt.empty()) h.push_back(S("  Не выполнены проверки: "_cp) + notBuilt);
  }

  // The whole file's counts: submitted, accepted, rejected, the passes' findings, removed earlier.
  void fileCounts() {
    auto& t = r.totals;
    h.push_back(count(S("Всего записей подано"_cp), r.records));
    h.push_back(count(S("      из них принято"_cp), t.NOK) + suffixes(t.ADELETED, t.AFIX_NAT));
    if (t.NOBR) h.push_back(count(S("    в т.ч. обращений"_cp), t.NOBR));
    h.push_back(count(S("         отбраковано"_cp), t.NBRAK) + suffixes(t.ABRAKDELETED, t.ABRAKFIX_NAT));
    if (r.passCounts[2] > 0) h.push_back(count(S("ошибки по дисп,м/осм"_cp), r.passCounts[2]));
    if (r.passCounts[1] > 0) h.push_back(count(S("дубли по срокам леч."_cp), r.passCounts[1]));
    if (r.passCounts[3] > 0) h.push_back(count(S("дубли по дисп.,м/осм"_cp), r.passCounts[3]));
    if (r.passCounts[0] > 0) h.push_back(count(S("      дубли по GUID1"_cp), r.passCounts[0]));
    if (t.foreign) h.push_back(count(S("не соответствуют ЛПУ"_cp), t.foreign));
    // the rejected records of the sums phase include the foreign ones (they have error rows)
    long earlier = r.records - t.NOK - t.NBRAK;
    if (earlier > 0) h.push_back(count(S("     ранее удаленные"_cp), earlier));
  }

  // The periods of a file of several and the tariffs the licence check did not permit.
  void periodsAndLicences() {
    auto& t = r.totals;
    if (r.kindOfFile == 1 && r.periods.size() > 1) {
      // the used flags the record loop set
      std::vector<PeriodRow> rows = r.periods;
      if (r.rcx.periods.isArray())
        for (size_t i = 0; i < rows.size() && i < r.rcx.periods.items().size(); ++i)
          rows[i].used = r.rcx.periods.items()[i].items()[rcp::kPeriodUsed].logical();
      for (auto& l : periodProtocolLines(rows)) h.push_back(l);
    }
    // the tariffs the licence check found not permitted, by their sort group and upper-case text
    if (t.NBRAK != 0 && t.licenceFindings.isArray() && !t.licenceFindings.items().empty()) {
      std::vector<std::pair<std::string, std::string>> found;
      for (const Value& f : t.licenceFindings.items()) {
        const auto& it = f.items();
        const std::string text = it.size() > 1 ? it[1].text() : std::string();
        const int group = it.size() > 2 ? int(it[2].number()) : 0;
        found.push_back({str(double(group), 10) + plat::text::upper(text), text});
      }
      std::stable_sort(found.begin(), found.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      h.push_back("");
      h.push_back(S("ВНИМАНИЕ! Есть тарифы (спец./профили коек), которые не разрешены для оплаты МП "
                    "в соответствии с ТС и(или) лицензией по справочнику LICENZ.DBF:"_cp));
      for (const auto& f : found) h.push_back("- " + f.second);
    }
  }

  // The warnings that point to the lists written, each with the list's name.
  void listWarnings() {
    auto& t = r.totals;
    auto ref = [&](int n) {
      std::string name = plat::text::upper(r.writer.lists[size_t(n)].name);
      if (r.batch && name.rfind(plat::text::upper(su::CPATHTMP), 0) == 0)
        name = name.substr(su::CPATHTMP.size());
      return S("          см."_cp) + name;
    };
    if (r.writer.lists[0].written) {
      h.push_back("");
      h.push_back(S("ВНИМАНИЕ! Есть данные, которые забракованы по объективным причинам"_cp));
      h.push_back(ref(0));
    }
    // the register-wide passes' findings are in the first list, which is then offered for display
    const auto& pc = r.passCounts;
    if (pc[0] > 0 || pc[1] > 0 || pc[2] > 0 || pc[3] > 0) {
      r.writer.lists[0].written = true;
      h.push_back("");
      if (pc[1] > 0) h.push_back(S("ВНИМАНИЕ! Есть дубли и(или) пересечение по срокам лечения"_cp));
      if (pc[2] > 0 || pc[3] > 0)
        h.push_back(S("ВНИМАНИЕ! Есть ошибки и(или) дубли по случаям диспансеризации и(или) мед.осмотрам"_cp));
      if (pc[0] > 0) h.push_back(S("ВНИМАНИЕ! Есть дубли по GUID1"_cp));
      h.push_back(ref(0));
    }
    if (r.writer.lists[1].written) {
      h.push_back("");
      h.push_back(S("ВНИМАНИЕ! Есть данные, требующие дополнит.проверки периода лечения и(или) даты рождения,"_cp));
      h.push_back(ref(1));
    }
    if (r.writer.lists[2].written) {
      h.push_back("");
      h.push_back(S("ВНИМАНИЕ! У "_cp) + std::to_string(t.NKOLEDIT) +
                  S(" записей была корректировка полей"_cp));
      h.push_back(ref(2));
    }
  }

  // The counts of one part of the file: over the volume (1), removed by MEK (4), the rest (0).
  void partCounts() {
    auto& t = r.totals;
    if (variant == 1) {
      h.push_back(count(S("Всего записей подано"_cp), t.ADELETED[0] + t.ABRAKDELETED[0]));
      // the records removed for over-volume once more after a resubmission
      auto again = [](long n) {
        return n ? S(" (в т.ч. "_cp) + std::to_string(n) + S(" по МП, снятой с оплаты повторно)"_cp) : std::string();
      };
      h.push_back(count(S("      из них принято"_cp), t.ADELETED[0]) + again(t.ADELETED[2]));
      h.push_back(count(S("         отбраковано"_cp), t.ABRAKDELETED[0]) + again(t.ABRAKDELETED[2]));
    } else if (variant == 4) {
      h.push_back(count(S("Всего записей подано"_cp), t.ADELETED[1] + t.ABRAKDELETED[1]));
      h.push_back(count(S("      из них принято"_cp), t.ADELETED[1]));
      h.push_back(count(S("         отбраковано"_cp), t.ABRAKDELETED[1]));
    } else {
      h.push_back(count(S("Всего записей подано"_cp), r.records - t.ADELETED[0] - t.ABRAKDELETED[0] -
                                                     t.ADELETED[1] - t.ABRAKDELETED[1]));
      h.push_back(count(S("      из них принято"_cp), t.NOK - t.ADELETED[0] - t.ADELETED[1]));
      h.push_back(count(S("         отбраковано"_cp), t.NBRAK - t.ABRAKDELETED[0] - t.ABRAKDELETED[1]));
    }
  }
};

// Header lines of a protocol variant.
std::vector<std::string> headerLines(Receive& r, int variant) {
  Header hd{r, variant};
  hd.title();
  if (variant == 2) {
    hd.fileCounts();
    hd.periodsAndLicences();
    hd.listWarnings();
  } else {
    hd.partCounts();
  }
  // every variant of a polyclinic or hospital receive ends with the MO's coefficients
  if (r.rcx.NVID <= 2) PPRINTKOEF(hd.h);
  return hd.h;
}

// The default builder: the header lines as the ReceiveProtocolFile, shown interactively; false
// only when the summary table as a whole is empty.
bool defaultBuilder(const ProtocolVariant& v) {
  std::string text;
  for (const auto& l : v.header) text += l + "\r\n";
  if (!plat::fs::writeFileAtomic(v.file, text)) return false;
  if (!fw::batchMode())
    fw::VIEWDOC(S("Протокол приема данных "_cp) + v.file, v.file, {}, fw::setprnBlock(), 2);
  auto* ldat = su::workspace().find("LDAT");
  return ldat && ldat->lastRec() > 0;
}

bool protocol(Receive& r) {
  FW_TRACE();
  std::string name;
  if (r.rcx.LMTR) name = "IMPPOLSTAC";
  else if (r.rcx.NVID == 3) name = "IMPPCLINIC";
  else if (r.rcx.NVID == 4) name = "IMPSP";
  else name = "IMPPOLSTAC";
  auto it = builders().find(name);
  ProtocolBuilder b = it != builders().end() ? it->second : ProtocolBuilder(defaultBuilder);
  std::vector<int> variants{2};
  auto& t = r.totals;
  if (t.ADELETED[0]) variants.push_back(1);
  if (t.ADELETED[0] || t.ADELETED[1]) variants.push_back(0);
  if (t.ADELETED[1]) variants.push_back(4);
  bool result = false;
  const std::string base = su::CPATHTMP + std::string(1, r.kind.work) +
                           plat::padl(std::to_string(r.rcx.mo), 3, '0');
  for (int v : variants) {
    ProtocolVariant pv{v, base + (v == 2 ? "" : "_" + std::to_string(v)) + ".txt",
                       headerLines(r, v), r.rcx.firstDay, r.rcx.lastDay, r.rcx.LMASTER,
                       r.kindOfFile};
    result = b(pv);
  }
  return result;
}

struct Closing {
  Receive& r;
  ~Closing() {
    auto& ws = su::workspace();
    r.writer.closeAll();
    for (const char* a : {"SRC", "XSRC", "TLIC", "LDAT", "MEK", "V001", "DNSPC", "MGI", "MKB_O", "TNM"}) {
      try {
        ws.close(a);
      } catch (...) {
      }
    }
    if (r.log.handle >= 0) {
      ::close(r.log.handle);
      r.log.handle = -1;
    }
    if (r.familiesOpen) {
      PCLOSE_N();
      PCLOSE_H();
      PCLOSE_R();
    }
    releaseWorkCopies();
    putBackKeptOriginal();  // an aborted receive leaves the submitted file as it came
    CYEARMONTH.clear();
  }
};

// The steps of the receive, in their order; each answers false when the receive ends there (the
// outcome already set).

// 1: the receive state of the working month and mode.
void setReceiveState(Receive& r) {
  FW_TRACE();
  auto& rcx = r.rcx;
  rcx.CYEARMONTH = su::CSETYEAR + plat::padl(std::to_string(su::NSETMONTH), 2, '0');
  int year = std::atoi(su::CSETYEAR.c_str());
  rcx.firstDay = Date::fromYmd(year, su::NSETMONTH, 1);
  rcx.lastDay = rcx.firstDay.eom();
  rcx.workingYear = su::CSETYEAR;
  rcx.workingMonth = su::NSETMONTH;
  rcx.LMTR = r.mode && *r.mode != "0" && *r.mode != "1" && *r.mode != "5";
  rcx.LAUTO = r.batch;
  rcx.mode = r.mode;
  rcx.fileKind = r.kindOfFile;
  rcx.insurer = r.insurer;
  rcx.today = plat::clock().today();
  LERRDELETED = false;
  CERREDIT.clear();
}

// 2: the run log.
bool createRunLog(Receive& r) {
  FW_TRACE();
  r.log.name = su::CPATHTMP + plat::left(fileNamePart(r.file), 4) + ".TXT";
  r.log.handle = createText(r.log.name);
  if (r.log.handle < 0) {
    plat::con::console().writeLine(S("  Код ошибки"_cp) + errCode() + S(" при создании файла "_cp) +
                                   r.log.name + S(". Отмена приема"_cp));
    g_outcome = ReceiveOutcome::Fatal;
    return false;
  }
  return true;
}

// 3: the inter-territorial road has no tables of its own here: its opening answers false.
bool openInterTerritorialTables(Receive& r) {
  FW_TRACE();
  if (!r.rcx.LMTR) return true;
  ui::say(S("  Межтерриториальный прием в этой версии программы не выполняется"_cp),
          S("Сообщение|Межтерриториальный прием в этой версии программы не выполняется"_cp));
  g_outcome = ReceiveOutcome::Refused;
  return false;
}

// 4: the kind of care, from the place chosen on the register screen; the MO.
void determineKindOfCare(Receive& r) {
  FW_TRACE();
  auto& ws = su::workspace();
  auto& rcx = r.rcx;
  auto* lpu = ws.find("LPU");
  auto* plac = ws.find("PLAC");
  int funicum = 0;
  if (plac && su::MYPLACE != 10) {
    plat::db::PositionGuard g(*plac);
    plac->setOrder(1);
    if (plac->seekKey(str(su::MYPLACE, 2))) funicum = int(plac->get("FUNICUM").number());
  }
  rcx.NVID = su::MYPLACE == 10 ? 3 : funicum == 6 ? 4 : funicum == 4 ? 2 : 1;
  r.kind = kindOfCare(rcx.NVID);
  rcx.mo = lpu ? int(lpu->get("NPP").number()) : 0;
  rcx.moName = lpu ? plat::alltrim(lpu->get("NAME").text()) : std::string();
}

// 5: the refusals (working year, financing, ambulance); true when the receive is refused.
bool refusals(Receive& r) {
  FW_TRACE();
  auto& rcx = r.rcx;
  auto* lpu = su::workspace().find("LPU");
  bool refused = false;
  if (su::CSETYEAR < "2022") {
    std::string reason = S("Прием файлов перс.учета ранее 2022 года закрыт!"_cp);
    r.refuse(reason, r.impossible(), S("Сообщение|"_cp) + reason + S("|Отмена приема"_cp));
    refused = true;
  }
  if (lpu) {
    bool fomc = lpu->get("FOMC").logical();
    Date end = lpu->get("DATE_END").date(), finEnd;
    if (!end.empty()) {
      Date fin = lpu->fieldPos("FIN_END") > 0 ? lpu->get("FIN_END").date() : Date();
      finEnd = !fin.empty() ? fin : end == end.eom() ? end : end.bom() - 1;
    }
    rcx.finEnd = finEnd;
    if (!(fomc && (finEnd.empty() || rcx.firstDay <= finEnd))) {
      std::string sep = r.batch ? " " : "|";
      std::string reason =
          S("МО '"_cp) + rcx.moName + "'" +
          (r.batch ? S(", код которой указан в имени файла перс.учета оказанной МП (2-4 символы),"_cp)
                   : S(" (код "_cp) + str(rcx.mo, 4) + ")") +
          sep + (fomc ? S("больше"_cp) : std::string()) + S(" не финансируется в системе ОМС."_cp);
      if (fomc)
        reason += sep + S("Дата исключения из справочника "_cp) + end.dtoc() + "," +
                  S(" дата прекращения финансирования по ОМС "_cp) + finEnd.dtoc() + ".";
      r.refuse(reason, r.impossible("."),
               S("Сообщение|"_cp) + reason + S("|Прием данных "_cp) + r.kind.text +
                   S(" невозможен."_cp));
      refused = true;
    } else if (rcx.NVID == 4 && DEFSKOR_MP(rcx.mo, rcx.CYEARMONTH) != 2) {
      std::string reason = rcx.moName + S("(код "_cp) + str(rcx.mo, 4) +
                           S(") не оказывает скорую мед.помощь в системе ОМС."_cp);
      r.refuse(reason, r.impossible(), S("Сообщение|"_cp) + reason + "|" + r.impossible());
      refused = true;
    }
  }
  return refused;
}

// 6: the month's template (a missing one refuses).
bool readMonthTemplate(Receive& r, Template& tpl) {
  FW_TRACE();
  const auto& ym = r.rcx.CYEARMONTH;
  tpl = readTemplate(templateName(ym));
  if (!tpl.empty()) return true;
  std::string reason = S("Отсутствует шаблон "_cp) + templateName(ym) + S(" в словаре данных."_cp);
  r.refuse(reason, r.impossible(), S("Сообщение|"_cp) + reason + "|" + r.impossible());
  return false;
}

// 7: the received file, opened exclusively as SRC; a kept original that a killed receive left
// is put back under the file's name first.
bool openReceivedFile(Receive& r) {
  FW_TRACE();
  restoreKeptOriginal(r.file, r.kind, r.kindOfFile, r.insurer, r.mode.value_or(""));
  if (OPENSRC(r.file, r.kind, r.log)) return true;
  g_outcome = ReceiveOutcome::Refused;
  return false;
}

// 8: the exchange-file flags.
void exchangeFileFlags(Receive& r, plat::db::WorkArea& src) {
  FW_TRACE();
  auto& rcx = r.rcx;
  if (!rcx.LMTR && src.fieldPos("XFILE") > 0) {
    src.goTop();
    std::string x = plat::text::upper(plat::rtrim(src.get("XFILE").text()));
    const std::string& reg = su::homeRegion();
    rcx.LFILE_MO = !reg.empty() && plat::wildMatch("*M" + reg + "????T" + reg + "*.XML", x);
    if (rcx.LFILE_MO) {
      bool anyNew = false;
      for (src.goTop(); !src.eof(); src.skip())
        anyNew = anyNew || src.get("PR_NOV").number() == 0;
      rcx.LFILE_KORR = !anyNew;
    }
  }
  publishReceiveState(rcx);  // the work copy and the period table read the flags
}

// 9: the structure against the month's template.
bool structureCheck(Receive& r, const Template& tpl) {
  FW_TRACE();
  if (CHECKSTRUCT(tpl, r.kind, r.log)) return true;
  g_outcome = ReceiveOutcome::Refused;
  return false;
}

// 10: the first-record tests (workingFirstRecordTests above).

// 11: the companion file of the oncology services, from receive month 202501; its name in
// `companion` (empty before that month).
bool companionFile(Receive& r, std::string& companion) {
  FW_TRACE();
  if (r.rcx.CYEARMONTH < "202501") return true;
  size_t p = r.file.find_last_of("\\/");
  std::string dir = p == std::string::npos ? "" : r.file.substr(0, p + 1);
  companion = plat::text::upper(dir + "X" + fileNamePart(r.file));
  if (plat::fs::exists(companion)) return true;
  r.refuse(S("Отсутствует файл "_cp) + companion + S(", содержащий "_cp) +
               S("сведения об услуге при лечении онкологического заболевания (ONK_USL)."_cp),
           r.impossible(),
           S("Сообщение|Отсутствует файл "_cp) + companion + S(", содержащий"_cp) +
               S("|сведения об услуге при лечении онкологического заболевания (ONK_USL)."_cp) +
               ".|" + r.impossible());
  return false;
}

// 12: the work copies of the file and its companion.
bool workCopies(Receive& r, const std::string& companion) {
  FW_TRACE();
  APR_NOV0.clear();
  APR_NOV2.clear();
  APR_NOV3.clear();
  r.workPath = FCRNATIVE(r.file, r.kind, r.log, r.kindOfFile, r.insurer, r.mode.value_or(""));
  if (r.workPath.empty()) return false;
  if (r.rcx.CYEARMONTH >= "202501") {
    // a companion that cannot be opened or whose structure is broken refuses the file, as the
    // register file itself would
    Template xt = readTemplate("XNATIVE");
    if (!OPENXSRC(companion, r.kind, r.log) || !CHSTRUCTX(companion, xt, r.kind, r.log)) {
      g_outcome = ReceiveOutcome::Refused;
      return false;
    }
    std::string xpath = FCRNATX(companion, r.kind, r.log, r.kindOfFile, r.insurer,
                                r.mode.value_or(""));
    if (xpath.empty()) return false;
    PINDEXXSRC(xpath);
  }
  return true;
}

// 13: the error lists.
bool createErrorLists(Receive& r) {
  FW_TRACE();
  r.writer.lists = errorLists(r.kind.work, r.rcx.mo);
  for (auto& l : r.writer.lists) {
    l.handle = createText(l.name);
    if (l.handle < 0) {
      reportCreateFailure(l.name, plat::dosCodeFromErrno(errno, true));
      return false;
    }
  }
  return true;
}

// 14: the summary table (a failed create is reported and aborts), the period table, and for kind
// 1 the level rows and coefficient sets per rule month.
bool summaryAndPeriodTables(Receive& r) {
  FW_TRACE();
  auto& rcx = r.rcx;
  if (!PCRLDAT()) return false;
  r.periods = FPERIOD2(r.kindOfFile);
  {
    plat::Array rows;
    for (const auto& p : r.periods)
      rows.push_back(Value::array({Value(p.month), Value(p.used), Value(p.kind), Value(p.uslOk),
                                   Value(p.vidpom), Value(p.overBase), Value(p.ruleMonth),
                                   Value(p.last)}));
    rcx.periods = Value::array(std::move(rows));
  }
  AKOEFF.clear();
  if (r.kindOfFile == 1) {
    plat::Array sets;
    std::vector<std::string> seen;
    for (const auto& p : r.periods) {
      std::string m = p.ruleMonth.empty() ? p.month : p.ruleMonth;
      if (std::find(seen.begin(), seen.end(), m) != seen.end()) continue;
      seen.push_back(m);
      auto levels = DEFCATEGORY(rcx.mo, m);
      plat::Array lv;
      for (const auto& l : levels)
        lv.push_back(Value::array({Value(l.level), Value(l.lvl), Value(l.uslOk), Value(l.hmp),
                                   Value(l.podr)}));
      sets.push_back(Value::array({Value(m), Value::array(std::move(lv))}));
      AKOEFF.push_back(DEFKOEF16(rcx.mo, rcx.NVID, m, levels));
    }
    rcx.ACATEGORY = Value::array(std::move(sets));
  }
  return true;
}

// 15: the error table (a failed create is reported and aborts) and the classifiers the checks
// read (closed by the closing tail).
bool errorTableAndClassifiers(Receive& r) {
  FW_TRACE();
  if (!PCREATEMEK()) return false;
  r.familiesOpen = true;
  POPEN_N();
  POPEN_H();
  if (r.rcx.CYEARMONTH >= "202206") POPEN_R();
  // the federal services, the morphology and TNM codes of the incentive block and, from 202505,
  // the dispensary-observation groups
  auto& ws = su::workspace();
  for (const char* a : {"V001", "DNSPC", "MKB_O", "TNM"}) {
    if (std::string_view(a) == "DNSPC" && r.rcx.CYEARMONTH < "202505") continue;
    const std::string dir = su::CPATHECO;
    if (!ws.isOpen(a))
      ws.use(a, dir + a + ".DBF", plat::db::OpenMode::Shared, {dir + a + "1.NTX"});
  }
  // the drug tests by diagnosis that the oncology drug checks read
  if (r.rcx.CYEARMONTH >= "202503")
    ws.use("MGI", su::CPATHECO + "MGI.DBF", plat::db::OpenMode::Shared,
           {su::CPATHECO + "MGI1.NTX"});
  return true;
}

// 16: the licences of the MO: for the MO's own records of a polyclinic, hospital or paraclinic
// file, when the table of permitted tariffs is open, its rows are copied to TLIC for the licence
// check; a copy that cannot be made is reported and aborts.
bool licences(Receive& r) {
  auto& ws = su::workspace();
  auto& rcx = r.rcx;
  rcx.tlicOpen = false;
  if (r.kindOfFile != 1 || rcx.NVID >= 4 || !ws.find("LIC")) return true;
  if (rcx.LMTR && rcx.CYEARMONTH < "202402") return true;
  if (!chk::isBuilt("PCRTLIC")) return true;
  chk::Record rec(ws.at("SRC"));
  chk::CheckEnv env{rcx, r.totals, r.rx, rec, ws, r.writer, nullptr, nullptr};
  if (!env.call("PCRTLIC").logical()) return false;
  rcx.tlicOpen = true;
  return true;
}

// 17: the work orders, the counters and the receive's settings.
void workOrdersAndSettings(Receive& r) {
  FW_TRACE();
  auto& ws = su::workspace();
  auto& rcx = r.rcx;
  ws.select("SRC");
  PINDEXSRC();
  auto& work = ws.at("SRC");
  rcx.CFLD_SANK = r.mode && *r.mode == "1" && work.fieldPos("SANK2") > 0 ? "SANK2" : "SANK";
  rcx.CFLD_S_TIP = rcx.CFLD_SANK == "SANK2" ? "S_TIP2" : "S_TIP";
  rcx.LMASTER = DEFMASTER(rcx.mo, rcx.CYEARMONTH, rcx.NVID);
  rcx.moAgeGroup = DEFLPU_AGE(rcx.mo, rcx.CYEARMONTH);
  // the MO's ambulance per-capita tariff, valid on the first day of the receive month or of the
  // month before
  rcx.LPF_SP = chk::FSEEKTARPF(1, rcx.mo, rcx.firstDay) != 0 ||
               chk::FSEEKTARPF(1, rcx.mo, (rcx.firstDay - 1).bom()) != 0;
  // the first act of each paying insurer found by the preparation: {insurer, value, record, label}
  auto acts = [](const std::vector<ActEntry>& list) {
    std::vector<Value> rows;
    for (const ActEntry& a : list)
      rows.push_back(Value::array({Value(a.insurer), a.value, Value(double(a.recno)), Value(a.guid1)}));
    return Value::array(rows);
  };
  rcx.ANUM_ACT1 = acts(ANUM_ACT1);
  rcx.ADATE_ACT1 = acts(ADATE_ACT1);
  // the patient and case fields the parts of a polyclinic appeal or dialysis case must share
  rcx.AFLDPACIENT = rcx.NVID == 1 ? chk::FLDPACIENT(rcx.CYEARMONTH, rcx.CFLD_S_TIP)
                                  : std::vector<std::string>{};
  publishReceiveState(rcx);
  chk::clearSkipped();
}

// 18: the record loop; Esc answered "Да" aborts.
bool recordLoop(Receive& r, chk::CheckEnv& env, plat::db::WorkArea& work) {
  FW_TRACE();
  work.setOrder(0);
  r.records = long(work.lastRec());
  ui::PassWindow win(S("Проверка файла перс.учета "_cp) +
                         (r.rcx.LMTR ? std::string("Extern.dbf") : std::string("Native.dbf")),
                     uint32_t(r.records));
  uint32_t done = 0;
  for (work.goTop(); !work.eof(); work.skip()) {
    if (!chk::runRecordSteps(env)) return false;
    win.step(++done);
    if (!r.batch && plat::con::console().keyboard().peek() == 27) {
      plat::con::console().keyboard().poll();
      fw::SOUND(200, 1);
      fw::SOUND(200, 1);
      if (fw::PMSG(S("Соообщение|Завершить контроль ведомости ?"_cp), S("~Нет|~Да "_cp), 2, 1) == 2) {
        g_outcome = ReceiveOutcome::Aborted;
        return false;
      }
    }
  }
  return true;
}

// 19: the register-wide passes, stopping at a negative count; no record's look-up date holds for
// them.
bool registerWidePasses(Receive& r, chk::CheckEnv& env) {
  FW_TRACE();
  auto& rcx = r.rcx;
  rc::DDATE_END = rcx.lastDay;
  const Value m = r.mode ? Value(*r.mode) : Value();
  auto pass = [&](int slot, const char* name, const chk::Args& args) {
    Value n = env.call(name, args);
    r.passCounts[slot] = long(n.number());
    return r.passCounts[slot] >= 0;
  };
  if (!pass(0, "FDUBLGUID1", {m})) return false;
  if (rcx.NVID <= 2 && !pass(1, "FDUBLSTAC", {m})) return false;
  if (rcx.NVID == 1 && r.totals.dispensary > 0) {
    if (!pass(2, "FCHECKDISP", {Value(double(r.totals.dispensary)), m})) return false;
    if (!pass(3, "FDUBLDISP", {m})) return false;
    for (int typ : {9, 10})
      if (!pass(3, "FDUBLDISP9", {Value(typ), Value(double(r.passCounts[3])), m})) return false;
  }
  r.writer.closeAll();
  return true;
}

// 20: the sums pass, on the orders SRC4 and SRC1: what the sums and the summary rows seek by
// their second order is a record's GUID1 (the planned next visit of an appeal's final record,
// the visit count of a visit within an appeal)
void sums(Receive& r, chk::CheckEnv& env, plat::db::WorkArea& work) {
  FW_TRACE();
  auto& ws = su::workspace();
  auto& rcx = r.rcx;
  r.totals.NBRAK = 0;
  r.totals.NOK = 0;
  auto* mek = ws.find("MEK");
  work.detachIndexes();
  work.attachIndex(su::CPATHTMP + "SRC4.NTX");
  work.attachIndex(su::CPATHTMP + "SRC1.NTX");
  work.setOrder(0);
  for (work.goTop(); !work.eof(); work.skip()) {
    bool rejected = false;
    if (mek) {
      plat::db::PositionGuard g(*mek);
      mek->setOrder(1);
      rejected = mek->seekKey(str(double(work.recNo()), 6));
    }
    if (rejected) {
      chk::PCALBRAK(env, r.mode);
      continue;
    }
    chk::PCALOK(env, r.mode);
    int del = int(work.get("DELETED").number());
    if (del == 5 && r.mode && *r.mode == "1") {
      FMEK(MekRow{int(work.get(rcx.CFLD_SANK).number()), 0, "", 0}, 7);
      continue;
    }
    if (del == 3)
      FMEK(MekRow{rcx.CYEARMONTH < "202204" ? 212 : int(work.get(rcx.CFLD_SANK).number()), 0, "",
                  1},
           4);
    env.call("PCALSUMSRC", {r.mode ? Value(*r.mode) : Value()});
  }
  if (!(r.mode && *r.mode == "5")) {
    if (rcx.NVID == 1) env.call("PSUMZAK2");
    if (rcx.NVID <= 2) env.call("PSUMZAK");
  }
}

// 21: the summary rows: a record without error rows, or whose first row (the lowest flag) is
// care over the volume (4) or removed earlier (7)
void summaryRows(Receive& r, plat::db::WorkArea& work) {
  FW_TRACE();
  auto* mek = su::workspace().find("MEK");
  ui::PassWindow win(S("Сохранение данных"_cp), uint32_t(r.records));
  uint32_t done = 0;
  for (work.goTop(); !work.eof(); work.skip()) {
    bool add = true;
    if (mek) {
      plat::db::PositionGuard g(*mek);
      mek->setOrder(1);
      if (mek->seekKey(str(double(work.recNo()), 6))) {
        int flag = int(mek->get("PRIZN").number());
        add = flag == 4 || flag == 7;
      }
    }
    if (add) PWRLDAT();
    win.step(++done);
  }
}

// The run log says which steps were not run, before any verdict.
void notBuiltLine(Receive& r) {
  FW_TRACE();
  std::string notBuilt = chk::notBuiltText();
  if (!notBuilt.empty()) {
    std::string line = S("  Не выполнены проверки: "_cp) + notBuilt;
    if (r.batch) plat::con::console().writeLine(line);
  }
}

// 22: the protocol (protocol() above).

// 23: the lists offered for display.
void offerLists(Receive& r) {
  FW_TRACE();
  if (r.batch) return;
  for (auto& l : r.writer.lists) {
    if (!l.written) continue;
    if (fw::PMSG(S("Запрос|Показать "_cp) + l.title + "?", S("~Нет|~Да "_cp), 2, 1) == 2) {
      fw::HelpContext help(Value("BrakError"));
      fw::VIEWDOC(l.title + l.name, l.name, {}, fw::setprnBlock());
    }
  }
}

// 24: the decision; the result as it stands after it.
bool decision(Receive& r, bool result) {
  FW_TRACE();
  auto& t = r.totals;
  bool fails = t.NOK == 0 || (t.NBRAK != 0 && ((r.mode && *r.mode == "1") ||
                                               t.NBRAK != t.ABRAKDELETED[1] || LERRDELETED));
  if (fails) {
    if (r.batch) plat::con::console().writeLine(S("  Файл не прошел проверку"_cp));
    g_outcome = ReceiveOutcome::Failed;
    return false;
  }
  if (r.batch) {
    plat::con::console().writeLine(S("  Файл прошел проверку"_cp));
    int h = createText(su::CPATHTMP + "OK");
    if (h < 0)
      plat::con::console().writeLine(S("  Код ошибки"_cp) + errCode() +
                                     S(" при создании файла "_cp) + su::CPATHTMP + "OK");
    else
      ::close(h);
  }
  g_outcome = result ? ReceiveOutcome::Passed : ReceiveOutcome::Failed;
  return result;
}

// 26: acceptance (batch: mode "1"; interactively on "Да"): the transfer and its log line.
bool acceptance(Receive& r) {
  FW_TRACE();
  bool accept = r.batch ? (r.mode && *r.mode == "1")
                        : fw::PMSG(S("Запрос|Принять файл перс.учета ?"_cp), S("~Нет|~Да "_cp), 2,
                                   1) == 2;
  if (!accept) return true;
  auto totals = FPRIEMDATA(r.kindOfFile, r.insurer);
  if (!totals || !PWRHDR(r.workPath, int(r.totals.NOK), *totals)) {
    g_outcome = ReceiveOutcome::Fatal;
    return false;
  }
  if (r.batch) plat::con::console().writeLine(S("  Файл принят"_cp));
  g_outcome = ReceiveOutcome::Accepted;
  return true;
}

bool run(Receive& r) {
  FW_TRACE();
  auto& ws = su::workspace();
  setReceiveState(r);
  if (!createRunLog(r)) return false;
  Closing closing{r};  // 27: the closing tail, reached normally and after any abort
  if (!openInterTerritorialTables(r)) return false;
  determineKindOfCare(r);
  bool refused = refusals(r);
  Template tpl;
  if (!refused) refused = !readMonthTemplate(r, tpl);
  if (refused) {
    g_outcome = ReceiveOutcome::Refused;
    return false;
  }
  publishReceiveState(r.rcx);
  g_outcome = ReceiveOutcome::Fatal;
  if (!openReceivedFile(r)) return false;
  auto& src = ws.at("SRC");
  exchangeFileFlags(r, src);
  if (!structureCheck(r, tpl)) return false;
  bool ok = workingFirstRecordTests(r, src);
  std::string companion;
  if (ok) ok = companionFile(r, companion);
  if (!ok) {
    g_outcome = ReceiveOutcome::Refused;
    return false;
  }
  if (!workCopies(r, companion)) return false;
  if (!createErrorLists(r)) return false;
  if (!summaryAndPeriodTables(r)) return false;
  if (!errorTableAndClassifiers(r)) return false;
  if (!licences(r)) return false;
  workOrdersAndSettings(r);
  auto& work = ws.at("SRC");
  chk::Record rec(work);
  chk::CheckEnv env{r.rcx, r.totals, r.rx, rec, ws, r.writer, nullptr, ws.find("XSRC")};
  if (!recordLoop(r, env, work)) return false;
  if (!registerWidePasses(r, env)) return false;
  sums(r, env, work);
  summaryRows(r, work);
  notBuiltLine(r);
  bool result = protocol(r);
  offerLists(r);
  result = decision(r, result);
  closeWorkCopies();  // 25
  ui::checkStop();
  ui::NoStop whole;  // the transfer runs to its end
  if (result && !acceptance(r)) return false;
  return result;
}

}  // namespace

void setProtocolBuilder(const std::string& name, ProtocolBuilder builder) {
  builders()[name] = std::move(builder);
}

ReceiveOutcome lastReceiveOutcome() { return g_outcome; }

int exitStatusOf(ReceiveOutcome o) {
  switch (o) {
    case ReceiveOutcome::Accepted: return 0;
    case ReceiveOutcome::Passed: return 0;
    case ReceiveOutcome::Failed: return 3;
    case ReceiveOutcome::Refused: return 2;
    default: return 1;
  }
}

bool LOADDATA(const std::string& file, const std::optional<std::string>& mode, int kindOfFile,
              int insurer) {
  FW_TRACE();
  Receive r;
  r.file = file;
  r.mode = mode;
  r.kindOfFile = kindOfFile <= 0 ? 1 : kindOfFile;
  r.insurer = insurer;
  r.batch = su::LAUTO;
  auto& ws = su::workspace();
  plat::db::Workspace::SelectGuard keepArea(ws);
  std::optional<plat::db::WorkArea::Position> plac, purp;
  if (auto* a = ws.find("PLAC")) plac = a->position();
  if (auto* a = ws.find("PURP")) purp = a->position();
  g_outcome = ReceiveOutcome::Fatal;
  bool result = false;
  std::optional<ui::StopOnTerm> stopOnTerm;
  if (r.batch) stopOnTerm.emplace();
  try {
    result = run(r);
  } catch (const ui::Stopped&) {
    // the closing tail has run; the run ends as after a run-time error
    g_outcome = ReceiveOutcome::Fatal;
    ui::say(S("  Прием прерван"_cp), {});
    result = false;
  } catch (const plat::Error& e) {
    // a run-time error that no handler met ends the receive; the run-time error log keeps it
    // with the levels it was raised under
    fw::writeErrorLogOf(e);
    g_outcome = ReceiveOutcome::Fatal;
    ui::say("  " + describe(e), S("Сообщение|"_cp) + describe(e));
    result = false;
  } catch (const std::logic_error& e) {
    // a service the receive needs is not there in this build: the receive ends as fatal
    g_outcome = ReceiveOutcome::Fatal;
    ui::say(std::string("  ") + e.what(), S("Сообщение|"_cp) + e.what());
    result = false;
  }
  if (auto* a = ws.find("PLAC"); a && plac) a->restore(*plac);
  if (auto* a = ws.find("PURP"); a && purp) a->restore(*purp);
  return result;
}

void registerReceive() {
  registerProtocolBuilders();
  su::setLoadData([](const std::string& file, const Value& mode, int kind, int insurer) {
    std::optional<std::string> m;
    if (mode.isText()) m = mode.text();
    return LOADDATA(file, m, kind, insurer);
  });
  su::setBatchReceiveHook([](const std::string& file, const std::string& mode) {
    LOADDATA(file, mode);
    return exitStatusOf(lastReceiveOutcome());
  });
  // A transfer a crash left unfinished is rolled back at the next open of its register (under the
  // transfer lock, so never a live one).
  su::setRegisterOpenHook([](std::string_view alias) {
    if (su::workspace().isOpen("HDR")) recoverYearRegister(alias);
  });
}

}  // namespace rc
