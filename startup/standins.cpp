// startup/standins.cpp: the receive, report-dialog and per-MO report hooks with their stand-ins.
#include "startup/standins.hpp"

#include "framework/msgbox.hpp"
#include "platform/text/literal.hpp"

namespace su {

using namespace plat::text::literals;

namespace {

// Keeps three replaceable hooks, for the receive, the report dialogs and the report on one MO, and
// falls back to a message while a hook is empty. The setters store a function in a function-local
// static, which is created on first use, so a hook can be installed at whatever point of the
// start-up.
LoadDataFn& loadData() {
  static LoadDataFn fn;
  return fn;
}

// The last name part of a DOS path.
std::string fileName(const std::string& file) {
  const size_t slash = file.find_last_of("\\:");
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

ReportDialogFn& dialogs() {
  static ReportDialogFn fn;
  return fn;
}

PerMoReportFn& perMo() {
  static PerMoReportFn fn;
  return fn;
}

}  // namespace

void setLoadData(LoadDataFn fn) { loadData() = std::move(fn); }

bool LOADDATA(const std::string& file, const plat::Value& mode, int kind, int insurer) {
  // The installed receive gets the full DOS path and its answer is passed on unchanged; the
  // fallback message shows the bare file name, cut after the last backslash or colon.
  if (loadData()) return loadData()(file, mode, kind, insurer);
  fw::PMSG(std::string("Сообщение|Прием файлов перс.учета в этой версии программы не выполняется|"
                       "Файл не принят: "_cp) +
           fileName(file));
  return false;
}

void reportNotAvailable() {
  fw::PMSG("Сообщение|Отчет в этой версии программы еще не формируется"_cp);
}

void setReportDialog(ReportDialogFn fn) { dialogs() = std::move(fn); }

void reportDialog(int n) {
  if (dialogs()) return dialogs()(n);
  reportNotAvailable();
}

void setPerMoReport(PerMoReportFn fn) { perMo() = std::move(fn); }

void SVODLPU() {
  if (perMo()) return perMo()();
  reportNotAvailable();
}

}  // namespace su
