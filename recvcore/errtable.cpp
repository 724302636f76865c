// recvcore/errtable.cpp: the error table, the error-code look-up and the error lists.
#include "recvcore/errtable.hpp"

#include "framework/msgbox.hpp"
#include "platform/console/console.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "startup/globals.hpp"

using namespace plat::text::literals;
namespace db = plat::db;

namespace rc {

bool LERRDELETED = false;
std::string CFLD_SANK = "SANK";
std::string CFLD_S_TIP = "S_TIP";

void reportCreateFailure(const std::string& name, int code) {
  if (fw::batchMode())
    plat::con::console().writeLine(std::string("  Код ошибки "_cp) + plat::formatNumber(code, 2, 0) +
                                   std::string(" при создании файла "_cp) + name +
                                   std::string(". Отмена приема"_cp));
  else
    fw::PMSG(std::string("Сообщение|Код ошибки "_cp) + std::to_string(code) +
                 std::string(" при создании файла "_cp) + name,
             std::string("Отмена приема"_cp));
}

bool PCREATEMEK() {
  db::Workspace& ws = su::workspace();
  // Releases a `MEK` area that is still open, so that the table can be created anew under the same
  // path.
  ws.close("MEK");
  const std::string path = su::CPATHTMP + "MEK.DBF";
  try {
    db::Workspace::createTable(path, {{"N_REC", 'N', 6, 0},
                                      {"GUID1", 'C', 32, 0},
                                      {"MEK_ID", 'N', 3, 0},
                                      {"NPP_ERR", 'N', 6, 0},
                                      {"COMMENT", 'C', 500, 0},
                                      {"PRIZN", 'N', 1, 0},
                                      {"S_TIP", 'N', 2, 0},
                                      {"EXPANDED", 'N', 1, 0},
                                      {"METKA", 'C', 200, 0}});
    db::Workspace::SelectGuard keep(ws);
    su::NoErrorHandler quiet;
    if (!ws.use("MEK", path, db::OpenMode::Exclusive)) {
      reportCreateFailure(path, 32);
      return false;
    }
    // STR pads each number to a fixed width, so text order agrees with numeric order: the rows of
    // one source record stand together, ordered by `PRIZN` within it.
    ws.at("MEK").createIndex("STR(N_REC)+STR(PRIZN)", su::CPATHTMP + "MEK1.NTX");
  } catch (const plat::Error& e) {
    // The exception can also come from createIndex, when `MEK` is already open; closing it here
    // leaves no area behind without its index.
    ws.close("MEK");
    reportCreateFailure(path, e.info().osCode);
    return false;
  }
  return true;
}

namespace {

struct Found {
  bool ok = false;
  int cls = 0;
  std::string wording;
};

// The `ERR_NAT` row of `code` valid on `day`, sought with `suffix` after the code.
Found lookUp(int code, const std::string& suffix, plat::Date day) {
  Found r;
  db::WorkArea* e = su::workspace().find("ERR_NAT");
  if (!e) return r;
  db::PositionGuard keep(*e);
  if (e->orderCount() > 0) e->setOrder(1);
  // The soft seek stops at the first key not below the one sought. Without a match, the step back
  // gives the nearest earlier row: for code 57 in "202403", a row that begins on 1 January 2024 is
  // reached this way.
  if (!e->seekKey(plat::padl(std::to_string(code), 4) + suffix, true)) e->skip(-1);
  if (e->bof() || e->eof()) return r;
  // The step back may have landed on a row of a lower code, so the code is compared again.
  if (int(e->get("NPP").number()) != code) return r;
  plat::Date beg = e->get("DATE_BEG").date(), end = e->get("DATE_END").date();
  // The end date itself still counts as valid, and an empty end date leaves the row open-ended.
  if (beg > day || (!end.empty() && end < day)) return r;
  r.ok = true;
  r.cls = int(e->get("MEK_ID").number());
  r.wording = plat::rtrim(e->get("NAME").text());
  return r;
}

// Takes `N_REC` and `GUID1` from the record on which `SRC` stands, so `SRC` must be on the faulty
// record when this is called. `EXPANDED` and `METKA` are not filled here.
void appendRow(int cls, int code, const std::string& comment, int flag, int sTip) {
  db::WorkArea& src = SRC();
  db::WorkArea& mek = su::workspace().at("MEK");
  mek.append();
  mek.put("N_REC", plat::Value(double(src.recNo())));
  mek.put("GUID1", src.get("GUID1"));
  mek.put("MEK_ID", plat::Value(cls));
  mek.put("NPP_ERR", plat::Value(code));
  mek.put("COMMENT", plat::Value(comment));
  mek.put("PRIZN", plat::Value(flag));
  mek.put("S_TIP", plat::Value(sTip));
  mek.flush();
}

}  // namespace

// Each entry goes through look-up, `MEK` row and text line in turn. The lines come back joined,
// each led by `CREDSTR`; no list file is written here, and no entries give "".
std::string FMEK(const std::vector<ErrEntry>& entries, int flag) {
  std::string lines;
  const int y = std::atoi(CYEARMONTH.substr(0, 4).c_str());
  const int m = std::atoi(CYEARMONTH.substr(4, 2).c_str());
  const plat::Date first = CYEARMONTH.size() == 6 ? plat::Date::fromYmd(y, m, 1) : plat::Date();
  const bool resubmitted = int(SRC().get("PR_NOV").number()) != 0;
  for (const ErrEntry& e : entries) {
    Found f = lookUp(e.code, CYEARMONTH, first);
    // The retry seeks with the full date instead of the month and tests validity on that same day:
    // with a case end of 15 February 2024, code 57 is sought as "  5720240215".
    if (!f.ok && resubmitted) f = lookUp(e.code, DDATE_END.dtos(), DDATE_END);
    std::string comment;
    if (f.ok) {
      comment = e.detail;
    } else {
      f.cls = 207;
      f.wording = std::string("Код ошибки "_cp) + plat::padl(std::to_string(e.code), 4);
    }
    appendRow(f.cls, e.code, comment, flag, 0);
    lines += CREDSTR + f.wording + " " + plat::rtrim(comment);
    // The flag is only raised here, never lowered, so it stays true for later records until it is
    // cleared outside this function.
    if (!e.field.empty() && (e.field == "DELETED" || e.field == CFLD_SANK || e.field == CFLD_S_TIP))
      LERRDELETED = true;
  }
  return lines;
}

// Class and comment are taken as given: there is no look-up, and `LERRDELETED` stays as it is.
std::string FMEK(const MekRow& row, int flag) {
  appendRow(row.cls, row.code, row.comment, flag, row.sTip);
  return {};
}

std::vector<ErrorList> errorLists(char workLetter, int mo) {
  // Letter "A" and MO 42 give "A0421.txt", "A0422.txt" and "A0423.txt" in the work directory.
  const std::string base =
      su::CPATHTMP + std::string(1, workLetter) + plat::padl(std::to_string(mo), 3, '0');
  return {{base + "1.txt", -1, false, std::string("Список отбракованных записей "_cp)},
          {base + "2.txt", -1, false, std::string("Список записей с некорректными данными "_cp)},
          {base + "3.txt", -1, false,
           std::string("Список записей, в которых была корректировка полей"_cp)}};
}

// Pass the same ErrorList object for every block of a list, because its `written` member decides
// whether the heading is still due.
bool writeListBlock(ErrorList& list, int number, const std::string& block) {
  std::string text;
  if (!list.written) {
    if (number == 2)
      text = std::string("Прием возможен! Но данные требуют дополнит.проверки периода лечения, и(или) даты рождения, и(или) паспортных данных!"_cp) + "\r\n";
    if (number == 3)
      text = std::string("Это не ошибки, а служебная информация! Корректировка полей не влияет на прием файла."_cp) + "\r\n";
  }
  text += block;
  // Set before the write and whatever its outcome, so the heading is put in front of one block at
  // most.
  list.written = true;
  return FWRERRFILE(list.name, list.handle, text);
}

}  // namespace rc
