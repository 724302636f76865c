// startup/batch.cpp: the batch receive: its parameters, the file-name rules, the batch log, the
// operator's lock, the lock that keeps batch runs apart, the working year and the receive hook.
#include "startup/batch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "framework/msgbox.hpp"
#include "framework/report.hpp"
#include "platform/console/console.hpp"
#include "platform/console/line.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/db/workarea.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/access.hpp"
#include "startup/globals.hpp"
#include "startup/login.hpp"
#include "startup/registers.hpp"
#include "startup/workyear.hpp"

namespace su {

using namespace plat::text::literals;

namespace {

std::string S(std::string_view v) { return std::string(v); }
BatchReceiveHook& hook() {
  static BatchReceiveHook h;
  return h;
}

bool digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}
// The operator number of the command line: digits with an optional minus sign, small enough to
// name an operator code; nothing else.
std::optional<int> operatorNumber(std::string_view s) {
  bool minus = !s.empty() && s[0] == '-';
  if (minus) s.remove_prefix(1);
  if (!digits(s)) return std::nullopt;
  long long v = 0;
  for (char c : s) {
    v = v * 10 + (c - '0');
    if (v > 999999999) return std::nullopt;
  }
  return int(minus ? -v : v);
}
bool latinAndDigits(std::string_view s) {
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

void line(const std::string& text) { plat::con::console().writeLine(text); }

// Opens a text file of the run (DOS path) for writing; appended or emptied.
int openText(const std::string& dos, bool append) {
  auto host = plat::fs::hostPath(dos);
  if (!host) {
    errno = ENOENT;
    return -1;
  }
  return ::open(host->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC),
                0644);
}

// The day's batch log: console lines are copied into it while it lives.
class BatchLog {
 public:
  explicit BatchLog(const std::string& dos) : name_(dos) {
    fd_ = openText(dos, true);
    line_ = dynamic_cast<plat::con::LineConsole*>(&plat::con::console());
    if (fd_ >= 0 && line_) {
      previous_ = line_->log();
      line_->setLog([this](std::string_view cp866) {
        if (previous_) previous_(cp866);
        if (fd_ >= 0) {
          ssize_t n = ::write(fd_, cp866.data(), cp866.size());
          (void)n;
        }
      });
    }
  }
  ~BatchLog() {
    if (line_) line_->setLog(previous_);
    if (fd_ >= 0) ::close(fd_);
  }
  BatchLog(const BatchLog&) = delete;
  BatchLog& operator=(const BatchLog&) = delete;

 private:
  std::string name_;
  int fd_ = -1;
  plat::con::LineConsole* line_ = nullptr;
  plat::con::LineConsole::Sink previous_;
};

// The lock that keeps batch runs apart: they share REPORT\ and its fixed work names. Held from the
// batch log to the end of the run; a killed run's lock goes with its process.
class BatchRunLock {
 public:
  explicit BatchRunLock(const std::string& dos) {
    auto host = plat::fs::hostPath(dos);
    if (!host) return;
    fd_ = ::open(host->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return;
    waited_ = true;
    while (::fcntl(fd_, F_OFD_SETLKW, &fl) != 0 && errno == EINTR) {
    }
  }
  ~BatchRunLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool waited() const { return waited_; }
  BatchRunLock(const BatchRunLock&) = delete;
  BatchRunLock& operator=(const BatchRunLock&) = delete;

 private:
  int fd_ = -1;
  bool waited_ = false;
};

// The first broken name rule, or "" (rule 6 sets CFILEYEAR, rule 7 NSETMONTH).
std::string nameRule(const std::string& n) {
  if (n.size() != 8) return S("имя файла должно состоять из 8 символов"_cp);
  if (std::string("CNSF").find(n[0]) == std::string::npos)
    return S("не определен тип файла (по 1-ому символу)"_cp);
  if (!digits(n.substr(1))) return S("в имени файла со 2-го символа д.б. только цифры"_cp);
  int mo = std::stoi(n.substr(1, 3));
  bool found = false;
  if (auto* lpu = workspace().find("LPU")) {
    plat::db::PositionGuard g(*lpu);
    lpu->setOrder(1);
    found = lpu->seekKey(plat::formatNumber(mo, 4, 0));
  }
  if (!found)
    return S("в справочнике LPU.DBF нет МО с кодом, указанным в имени файла, (2-4 символы) "_cp) +
           "\"" + plat::formatNumber(mo, 4, 0) + "\"";
  if ("20" + n.substr(4, 4) < "201110")
    return S("автоматический прием файлов перс.учета осуществляется с октября 2011 г."_cp);
  CFILEYEAR = "20" + n.substr(4, 2);
  if (std::stoi(CFILEYEAR) > plat::clock().today().year()) return S("неверный год (5-6 символы)"_cp);
  int month = std::stoi(n.substr(6, 2));
  if (month < 1 || month > 12) return S("неверный месяц (7-8 символы)"_cp);
  NSETMONTH = month;
  return {};
}

}  // namespace

void setBatchReceiveHook(BatchReceiveHook h) { hook() = std::move(h); }

int batchReceive() {
  // 1. The name.
  std::string name = plat::text::upper(plat::alltrim(CNAME_NAT));
  if (name.find(".DBF") != std::string::npos) name = name.substr(0, name.size() - 4);
  const std::string mode = CAUTOPRIEM;
  // 2. The batch log and the lock of batch runs.
  const plat::Date today = plat::clock().today();
  // The lock comes first, so the day's log holds each run's lines together.
  BatchRunLock serial(CPATHTMP + "BATCH.LCK");
  BatchLog log(CPATHTMP + today.dtos() + ".LOG");
  line(plat::clock().timeText() + " " + name + ".DBF" + (mode == "1" ? S(", прием"_cp) : ""));
  if (serial.waited()) line(S("  Ожидание окончания другого автоматического приема..."_cp));
  // 3. The receive mode and the operator number.
  if (mode != "0" && mode != "1" && mode != "5" && mode != "6") {
    line(S("  Неверно задан параметр: cAutoPriem='"_cp) + mode + "'");
    return kBatchRefused;
  }
  const std::string opr = plat::alltrim(NNPPOPR);
  const std::optional<int> oprNumber = operatorNumber(opr);
  if (!oprNumber) {
    line(S("  Неверно задан параметр: nNppOpr='"_cp) + opr + "'");
    return kBatchRefused;
  }
  const std::string prefix = S("  Некорректное имя файла перс.учета оказанной МП:"_cp);
  // A name with other characters builds no path: the broken rule goes to the batch log only.
  if (!latinAndDigits(name)) {
    std::string reason = nameRule(name);
    line(prefix + (reason.empty() ? S("имя файла должно состоять из 8 символов"_cp) : reason));
    return kBatchRefused;
  }
  // 4. The run log.
  std::string runLog = CPATHTMP + plat::left(name, 4) + ".TXT";
  int runFd = openText(runLog, false);
  if (runFd < 0) {
    line(S("  Код ошибки"_cp) + plat::formatNumber(plat::dosCodeFromErrno(errno, true), 2, 0) +
         S(" при создании файла "_cp) + runLog + S(". Отмена приема"_cp));
    return kBatchFatal;
  }
  // 5, 6. The name rules.
  std::string reason = nameRule(name);
  if (!reason.empty()) {
    line(prefix + reason);
    const std::string text = today.dtoc() + " " + plat::clock().timeText() + " " + name +
                             ".DBF\r\n" + prefix + reason + "\r\n";
    if (::write(runFd, text.data(), text.size()) != ssize_t(text.size()))
      line(S("  Код ошибки"_cp) + plat::formatNumber(plat::dosCodeFromErrno(errno, true), 2, 0) +
           S(" при записи в файл "_cp) + runLog);
    ::close(runFd);
    return kBatchRefused;
  }
  ::close(runFd);
  // 7, 8. The place and the file.
  MYPLACE = name[0] == 'N' ? 1 : name[0] == 'S' ? 5 : name[0] == 'C' ? 10 : 20;
  const std::string file = CPATHIMP + name + ".DBF";
  if (!plat::fs::exists(file)) {
    line(S("  Нет файла "_cp) + file);
    return kBatchRefused;
  }
  // 9. The operator of the run: code -n, its lock held to the end.
  const int code = -*oprNumber;
  auto* oper = workspace().find(kOperatorAlias);
  bool found = false;
  if (oper) {
    oper->setOrder(1);
    found = oper->seek(plat::Value(code));
  }
  if (!found) {
    line(S("  В справочнике OPER.DBF нет оператора с кодом "_cp) + plat::formatNumber(code, 2, 0));
    return kBatchRefused;
  }
  if (!takeOperatorLock()) {
    line(S("  Оператор с кодом "_cp) + plat::formatNumber(code, 2, 0) +
         S(" уже работает с программой"_cp));
    return kBatchRefused;
  }
  // The print settings store the operator's codes through the area that holds the lock.
  fw::reportContext().oprAlias = std::string(kOperatorLockAlias);
  // 10. The working year of the name, without the year menu.
  CSETYEAR = CFILEYEAR;
  plat::fs::makeDirs(CPATHTMP + "TABL3");
  publishDirectories();
  buildPlaceLists(std::stoi(CFILEYEAR));
  if (!openYearRegisters()) return kBatchFatal;
  // 11. The MO of the name is the current LPU row; the receive.
  if (auto* lpu = workspace().find("LPU")) {
    lpu->setOrder(1);
    lpu->seekKey(plat::formatNumber(std::stoi(name.substr(1, 3)), 4, 0));
    if (lpu->orderCount() >= 2) lpu->setOrder(2);
  }
  LEXTMAIN = false;  // working years before 2021 are closed to receives
  if (!hook()) {
    line(S("  Прием файлов в этой сборке программы недоступен"_cp));
    return kBatchFatal;
  }
  return hook()(file, mode);
}

}  // namespace su
