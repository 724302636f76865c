// startup/login.cpp: the operator browse and its keys, the password entry and digest, the older
// coding, the Latin-layout correction, the operator lock and the last operator of the run.
#include "startup/login.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "framework/errorhandler.hpp"
#include "framework/form.hpp"
#include "framework/getfield.hpp"
#include "framework/msgbox.hpp"
#include "framework/report.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/db/workspace.hpp"
#include "platform/lock/ofd.hpp"
#include "platform/lock/scheme.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "startup/access.hpp"
#include "startup/editcommon.hpp"
#include "startup/globals.hpp"
#include "startup/settings.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;
namespace con = plat::con;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// Set by Enter in the browse when the operator lock was taken.
bool gChosen = false;

// Bytes that held a password: wiped when they go.
struct Secret {
  std::string text;
  ~Secret() { wipe(text); }
  static void wipe(std::string& s) {
    if (!s.empty()) sodium_memzero(s.data(), s.size());
    s.clear();
  }
};

void initSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium cannot be initialised");
}

db::WorkArea& oprArea() { return workspace().at(kOperatorAlias); }
db::WorkArea* lockArea() { return workspace().find(kOperatorLockAlias); }

std::string trimmedName(db::WorkArea& a) { return plat::alltrim(a.get("NAME").text()); }

// The password entry: the window "Введите пароль" with the name and a hidden field. The typed text
// (trimmed) goes into `out`; the field's own copies are wiped.
void askPassword(const std::string& name, Secret& out) {
  fw::WindowRecord r;
  r.title = S("Введите пароль"_cp);
  r.height = 6;
  r.width = std::max({16, int(name.size()) + 4, kPasswordMaxLength + 4});
  r.frame = true;
  r.shadow = true;
  r.mode = 5;
  if (fw::XPWOPEN(r) < 0) return;
  fw::CloseCurrentWindow close;
  con::console().windows().write(1, 2, name);
  Value v(std::string(size_t(kPasswordMaxLength), ' '));
  fw::GetField f(2, 2, fw::GetSet::of(v));
  f.hidden = true;
  f.colorNormal = f.colorFocus = fw::paletteAttr(2, 1);
  fw::READMODAL(f);
  out.text = plat::alltrim(v.text());
  // The value and the field's buffer are overwritten in place before they are freed.
  Secret::wipe(const_cast<std::string&>(v.text()));
  v = Value(std::string(size_t(kPasswordMaxLength), ' '));
  f.setFocus();
  f.killFocus();
}

// Writes a new digest of `entry` into the locked operator row.
bool storeDigest(db::WorkArea& row, const std::string& entry) {
  const std::string digest = passwordDigest(entry);
  const int pos = row.fieldPos("PASS");
  if (!pos || row.field(pos).width < int(digest.size())) return false;
  row.put(pos, Value(digest));
  row.flush();
  return true;
}

}  // namespace

// ---- texts -------------------------------------------------------------------------------------

std::string FLAT2RUS(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const unsigned char u = plat::text::upperChar(c);
    const size_t pos = u >= 'A' && u <= 'Z' ? fw::PCKEYLAT.find(char(u)) : std::string::npos;
    if (pos == std::string::npos || pos >= fw::PCKEYRUS.size()) {
      out += char(c);
    } else if (c == 'N') {
      out += "№"_cp;
    } else {
      const unsigned char rus = static_cast<unsigned char>(fw::PCKEYRUS[pos]);
      out += char(c == u ? rus : plat::text::lowerChar(rus));
    }
  }
  return out;
}

std::string MYCODER(std::string_view text) {
  // The text is a password: the trimmed copy is wiped before it is freed.
  Secret t{plat::alltrim(text)};
  std::string out;
  out.reserve(t.text.size());
  for (size_t i = 0; i < t.text.size(); ++i) {
    // Code 256 is no byte: it wraps to 0, as stored values of the older coding hold it.
    const int code = static_cast<unsigned char>(t.text[i]) + int(i) + 1;
    out += code > 256 ? '?' : char(code & 0xFF);
  }
  return out;
}

// ---- digests -----------------------------------------------------------------------------------

std::string passwordDigest(std::string_view password) {
  initSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("password digest: out of memory");
  std::string digest(out);
  sodium_memzero(out, sizeof out);
  return digest;
}

bool passwordMatches(std::string_view stored, std::string_view entry, bool* older) {
  initSodium();
  if (older) *older = false;
  const std::string s = plat::rtrim(stored);
  if (s.empty()) return false;
  if (s.compare(0, kDigestPrefix.size(), kDigestPrefix) == 0)
    return crypto_pwhash_str_verify(s.c_str(), entry.data(), entry.size()) == 0;
  Secret coded{MYCODER(entry)};
  const bool same = !coded.text.empty() && coded.text.size() == s.size() &&
                    sodium_memcmp(coded.text.data(), s.data(), s.size()) == 0;
  if (older) *older = same;
  return same;
}

// ---- the operator lock --------------------------------------------------------------------------

bool takeOperatorLock() {
  db::Workspace& ws = workspace();
  db::WorkArea& opr = oprArea();
  if (opr.eof()) return false;
  const uint32_t rec = uint32_t(opr.recNo());
  // Locks of the browse's own edits go first: two work areas of one table exclude each other.
  opr.unlock();
  db::WorkArea* lk = lockArea();
  if (!lk) {
    db::Workspace::SelectGuard keep(ws);
    if (!ws.use(kOperatorLockAlias, opr.table().hostPath(), db::OpenMode::Shared)) return false;
    lk = lockArea();
  }
  lk->goTo(rec);
  return lk->lockRecord(false);
}

void releaseOperatorLock() {
  workspace().close(kOperatorLockAlias);
  fw::reportContext().oprAlias = std::string(kOperatorAlias);
}

// ---- codes ------------------------------------------------------------------------------------

bool codeTakenElsewhere(db::WorkArea& opr, int code, uint32_t recno, bool lowerOnly) {
  db::PositionGuard keep(opr);
  for (bool ok = opr.seek(Value(code)); ok && !opr.eof(); opr.skip()) {
    if (int(opr.get("NPP").number()) != code) break;
    const uint32_t r = uint32_t(opr.recNo());
    if (r != recno && (!lowerOnly || r < recno)) return true;
  }
  return false;
}

int lowestFreeCode(db::WorkArea& opr) {
  db::PositionGuard keep(opr);
  int code = 1;
  for (opr.seek(Value(1), true); !opr.eof(); opr.skip()) {
    const int n = int(opr.get("NPP").number());
    if (n < code) continue;
    if (n > code) break;
    ++code;
  }
  return code;
}

int claimOperatorCode(db::WorkArea& opr, int code) {
  const uint32_t mine = uint32_t(opr.recNo());
  while (code < 100) {
    opr.goTo(mine);
    opr.put("NPP", Value(code));
    opr.flush();
    // Any other live row with the code, earlier or later: a later row may have checked before
    // this one wrote its code and kept it.
    if (!codeTakenElsewhere(opr, code, mine, false)) break;
    code = lowestFreeCode(opr);
  }
  opr.goTo(mine);
  return code;
}

// ---- the browse -------------------------------------------------------------------------------

namespace {

// The rows this run added with F2 and that have no name yet.
std::vector<uint32_t> gAdded;

// Deletes the rows this run added that are still nameless (Esc after F2, or F2 again): such a
// row would use up a code and be a login without a name. A row another run holds stays.
void discardNamelessAdds(db::WorkArea& opr) {
  if (gAdded.empty()) return;
  db::PositionGuard keep(opr);
  for (uint32_t rec : gAdded) {
    opr.goTo(rec);
    if (opr.eof() || opr.deleted() || !trimmedName(opr).empty()) continue;
    if (!lockKeepingOthers(opr)) continue;
    if (trimmedName(opr).empty()) opr.deleteRecord();
    opr.unlockRecord(rec);
  }
  opr.flush();
  gAdded.clear();
}

// The lock under which F2 chooses a code and appends its row: a byte of the operators table
// beyond its record and file-lock range, taken with the shared retry of the table locks. It is not
// the table's file lock, which every logged-in operator's record lock would refuse; nor does it
// refuse their record locks (the names being typed in other browses).
inline constexpr uint64_t kCodeLockByte =
    plat::lockscheme::kFileLockStart + plat::lockscheme::kFileLockLength;

class OperatorCodeLock {
 public:
  explicit OperatorCodeLock(db::WorkArea& opr) {
    fd_ = ::open(opr.table().hostPath().c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return;
    held_ = withRetries(
        [this] {
          return plat::lock::tryLock(fd_, kCodeLockByte, 1, true) ? RetryOutcome::Done
                                                                  : RetryOutcome::Busy;
        },
        S("Внимание!|Невозможно блокировать  файл.|Повторить попытку блокирования ?"_cp));
  }
  ~OperatorCodeLock() {
    if (fd_ >= 0) ::close(fd_);  // an open file description's own locks go with it
  }
  OperatorCodeLock(const OperatorCodeLock&) = delete;
  OperatorCodeLock& operator=(const OperatorCodeLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// F2: under one lock (above), the operator 0 created first when it is missing, the lowest free
// code chosen and the row appended with it, so that workstations adding at the same moment never
// make two rows of one code nor leave a code out.
void addOperator(fw::TableRecord& t) {
  db::WorkArea& opr = t.area();
  const plat::expr::CompiledPtr filter = opr.filter();
  opr.clearFilter();
  discardNamelessAdds(opr);
  const uint32_t saved = uint32_t(opr.eof() ? 0 : opr.recNo());
  auto back = [&] {
    opr.setFilter(filter);
    opr.goTo(saved);
  };
  uint32_t added = 0;
  int code = 0;
  {
    OperatorCodeLock lock(opr);
    if (!lock.held()) return back();
    if (!opr.seek(Value(0))) {
      if (!ADDREC(kOperatorAlias)) return back();
      opr.put("NPP", Value(0));
      opr.put("NAME", Value(S("Автомат"_cp)));
      opr.put("PREDIT", Value(1));
      opr.unlock();
    }
    code = lowestFreeCode(opr);
    if (code < 100) {
      if (!ADDREC(kOperatorAlias)) return back();
      opr.put("NPP", Value(code));
      added = uint32_t(opr.recNo());
      opr.unlock();  // the code is on file, with its key, before the lock goes
    }
  }
  if (code >= 100) {
    back();
    fw::PMSG("Внимание !|Невозможно добавить нового пользователя. Обратитесь в техподдержку"_cp);
    return;
  }
  gAdded.push_back(added);
  opr.setFilter(filter);
  if (t.empty) fw::PTCOMMAND(7);  // the table is no longer empty
  // The new row is the current one, even when other workstations' rows came before it.
  opr.goTo(added);
  fw::PTCOMMAND(3);
}

}  // namespace

void EDITOPER(int key, fw::TableRecord& t) {
  switch (key) {
    case con::K_F2:
      addOperator(t);
      return;
    case con::K_F4:
      fw::PTAPPLYKEY(con::K_ENTER);
      return;
    case con::K_ENTER: {
      if (t.empty) return;
      db::WorkArea& opr = t.area();
      if (trimmedName(opr).empty()) {
        fw::PMSG("Внимание !|Необходимо указать ФИО пользователя"_cp);
      } else if (takeOperatorLock()) {
        gChosen = true;
        fw::PTCOMMAND(1);
      } else {
        fw::PMSG("Внимание !|Выбранный пользователь уже работает с программой"_cp);
      }
      return;
    }
    default:
      fw::PTAPPLYKEY(key);
  }
}

bool GETPASS2() {
  db::WorkArea* row = lockArea();
  if (!row || row->eof()) return false;
  row->skip(0);
  const std::string name = trimmedName(*row);
  const std::string ask = S("Повторить ввод пароля ?"_cp);
  for (;;) {
    Secret entry;
    askPassword(name, entry);
    const std::string stored = plat::rtrim(row->get("PASS").text());
    if (stored.empty()) {
      if (!entry.text.empty()) {
        if (!storeDigest(*row, entry.text)) {
          fw::PMSG(S("Сообщение|"_cp) + name + S(", пароль не может быть сохранен."_cp));
          return true;
        }
        fw::PMSG(S("Сообщение|"_cp) + name + S(", ваш пароль сохранен.|"_cp) +
                 S("В дальнейшем вы должны указывать его при входе в программу."_cp));
        return true;
      }
      if (fw::PMSG(S("Внимание!|Предупреждаем, что при отказе от пароля|"_cp) +
                       S("в дальнейшем под вами в программу может войти любой пользователь!|"_cp) +
                       ask,
                   "~Нет|~Да "_cp, 2, 1) == 2)
        continue;
      return true;
    }
    bool older = false;
    if (passwordMatches(stored, entry.text, &older)) {
      if (older) storeDigest(*row, entry.text);
      return true;
    }
    if (fw::PMSG(S("Сообщение|"_cp) + name + S(", вы "_cp) +
                     (entry.text.empty() ? S("не"_cp) : S("неверно"_cp)) + S(" ввели пароль.|"_cp) +
                     ask,
                 "~Нет|~Да "_cp, 2, 1) != 2)
      return false;
  }
}

bool CHOPER(int lastOperator, bool /*dataElsewhere: the password is asked wherever the data lie*/) {
  FW_TRACE();
  if (fw::noKeyWaits()) return false;
  db::Workspace& ws = workspace();
  db::WorkArea* opr = ws.find(kOperatorAlias);
  if (!opr || opr->orderCount() < 1) return false;
  db::Workspace::SelectGuard keepSelection(ws);
  ws.select(kOperatorAlias);
  opr->setOrder(1);
  opr->setFilter("NPP > 0");
  if (!opr->seek(Value(lastOperator <= 0 ? 1 : lastOperator))) opr->goTop();

  fw::TableSpec spec;
  fw::BrowseColumn name = fw::BrowseColumn::field("NAME", 25, S("Ф.И.О."_cp));
  name.set = [](db::WorkArea& a, const Value& v) { a.put("NAME", Value(FLAT2RUS(v.text()))); };
  fw::BrowseColumn code = fw::BrowseColumn::field("NPP", 3, S("Код"_cp));
  code.editable = [] { return false; };
  spec.columns = {name, code};
  spec.keyHandler = EDITOPER;
  spec.window.title = S("Выбор оператора"_cp);
  spec.window.height = 15;
  spec.window.mode = 5;
  spec.status = S("2Добавить,4Редакт"_cp);
  spec.alias = std::string(kOperatorAlias);
  spec.workspace = &ws;
  auto table = fw::XPTNEW(std::move(spec));

  bool result = false;
  for (;;) {
    gChosen = false;
    fw::XPTRUN(table);
    {
      const plat::expr::CompiledPtr filter = opr->filter();
      opr->clearFilter();
      discardNamelessAdds(*opr);
      opr->setFilter(filter);
    }
    if (gChosen) {
      if (GETPASS2()) {
        result = true;
        break;
      }
      continue;
    }
    if (fw::PMSG("Запрос|Подтвердите выход из программы ?"_cp, "~Нет|~Да "_cp, 2, 1) == 2) break;
  }
  fw::XPTKILL(table);
  opr->clearFilter();
  if (result) {
    opr->goTo(uint32_t(lockArea()->recNo()));
    fw::reportContext().oprAlias = std::string(kOperatorLockAlias);
  } else {
    releaseOperatorLock();
  }
  return result;
}

// ---- the end of the run ---------------------------------------------------------------------

void saveLastOperator() {
  db::WorkArea* row = lockArea();
  if (!row || row->eof()) return;
  const int code = int(row->get("NPP").number());
  try {
    NoErrorHandler quiet;
    const std::string local = localSetupPath(dataElsewhere());
    if (!openShared(kSetupAlias, local)) return;
    db::WorkArea& s = workspace().at(kSetupAlias);
    s.goTop();
    if (!s.eof() && s.fieldPos("USER") && s.lockRecord()) {
      s.put("USER", Value(code));
      s.unlock();
    }
    workspace().close(kSetupAlias);
  } catch (const plat::Error&) {
    workspace().close(kSetupAlias);
  }
}

}  // namespace su
