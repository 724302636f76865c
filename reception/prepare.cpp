// reception/prepare.cpp: structure tests, the work copies, their preparation pass and work orders.
#include "reception/prepare.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "checks/recfields.hpp"
#include "framework/msgbox.hpp"
#include "framework/picker.hpp"
#include "framework/state.hpp"
#include "payment/staytype.hpp"
#include "platform/console/console.hpp"
#include "platform/core/error.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "reception/recvui.hpp"
#include "recvcore/state.hpp"
#include "startup/dictionary.hpp"
#include "startup/globals.hpp"

using namespace plat::text::literals;
namespace db = plat::db;
namespace dbf = plat::dbf;

namespace rc {

std::vector<ActEntry> ANUM_ACT1, ADATE_ACT1;

namespace {

// Names of the work copies held after their tables closed: a duplicate descriptor of each closed
// table keeps its open-mode lock (the lock belongs to the open file description).
std::vector<int> gHeld;

// The submitted file a receive works on under its own name is kept aside under the kept name
// until the receive has finished with it: `kept` while it lies there, `work` its name; `hold`
// keeps the kept file's open-mode lock, so another workstation's receive never takes it back
// from under a live receive.
struct KeptOriginal {
  std::string kept, work;
  dbf::Table hold;
} gKept;

void letKeptGo() {
  if (gKept.hold.isOpen()) gKept.hold.close();
}

std::string tail(const KindOfCare& kind) {
  return std::string("Прием файла перс.учета "_cp) + kind.text + std::string(" невозможен..."_cp);
}

// The file name after the last "\" or "/".
std::string baseName(std::string_view path) {
  size_t p = path.find_last_of("\\/");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}
std::string dirName(std::string_view path) {
  size_t p = path.find_last_of("\\/");
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

bool batchRun() { return fw::batchMode(); }

// A structure failure: the tones, then the run-log line (batch) or the box.
bool structureFailure(RunLog& log, const std::string& line, const std::string& box) {
  ui::refusalTones();
  if (batchRun()) {
    if (log.handle >= 0) FWRERRFILE(log.name, log.handle, line);
  } else {
    fw::PMSG(box);
  }
  return false;
}

bool refuseStructure(RunLog& log, const std::string& reason, const KindOfCare& kind) {
  return structureFailure(log, reason + " " + tail(kind), std::string("Сообщение|"_cp) + reason + "|" + tail(kind));
}

bool refuseCompanion(RunLog& log, const std::string& fileName, const std::string& reason,
                     const KindOfCare& kind) {
  std::string a = std::string("Нарушена структура файла "_cp) + fileName + std::string(", содержащего"_cp);
  std::string b = std::string("сведения об услуге при лечении онкологического заболевания (ONK_USL)."_cp);
  return structureFailure(log, a + " " + b + " " + reason + " " + tail(kind),
                          std::string("Сообщение|"_cp) + a + "|" + b + "|" + reason + "|" + tail(kind));
}

// The header and field list of a received file as the engine must accept them; "" when sound,
// else nothing to tell but that the structure is broken.
bool soundTable(const std::string& dosPath) {
  try {
    std::string host = db::Workspace::resolve(dosPath, ".DBF");
    // A name that is no regular file (a pipe, a device) is never opened: reading it could wait
    // for ever.
    std::error_code rc;
    if (!std::filesystem::is_regular_file(host, rc)) return false;
    dbf::Header h = dbf::readHeader(host, dosPath);
    if (h.fields.empty()) return false;
    dbf::Structure st = h.fields;
    for (dbf::Field& f : st)
      if (f.type != 'C' && f.type != 'N' && f.type != 'D' && f.type != 'L') return false;
    // Names, widths, decimals and uniqueness as a new table would need them.
    int len = dbf::prepareFields(st, dosPath);
    if (uint32_t(len) != h.recordLength) return false;
    // The record count must agree with the file's size to the whole record: a count too high
    // leaves records unread, one too low would hide records the MO submitted. Less than a record
    // beyond the counted ones (the end marker) is no record.
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(host, ec);
    if (ec || size < h.headerLength || h.recordLength == 0) return false;
    return (size - h.headerLength) / h.recordLength == h.recCount;
  } catch (const plat::Error&) {
    return false;
  }
}

// Opens a table exclusively without the run-time error box; false when it cannot be opened.
bool openQuietly(std::string_view alias, const std::string& file) {
  su::NoErrorHandler quiet;
  try {
    return su::workspace().use(alias, file, db::OpenMode::Exclusive);
  } catch (const plat::Error&) {
    return false;
  }
}

// Opens a sound received file exclusively; an open error (another workstation has it) is
// reported by the framework's file-error reporter.
bool openReported(std::string_view alias, const std::string& file) {
  bool ok = false;
  fw::runUseErr([&] { ok = su::workspace().use(alias, file, db::OpenMode::Exclusive); });
  return ok;
}

bool missingTolerated(const std::string& name, const std::string& ym) {
  if (name == "UIDSPMO") return ym < "202505";
  if (name == "DET") return ym < "202408";
  if (name == "REAB") return ym <= "202405" || (ym == "202406" && !LFILE_KORR);
  if (name == "K_ZP") return ym < "202401";
  if (name == "LEK_PR3" || name == "LEK_PR4" || name == "LEK_PR5" || name == "LEK_PR6" ||
      name == "LEK_PR7")
    return ym < "202204";
  if (name == "ONK_USL1" || name == "ONK_USL2" || name == "LEK_PR1" || name == "LEK_PR2")
    return ym < "202202";
  return false;
}

// The three tests of each template field against the area; "" or the reason.
std::string compare(db::WorkArea& a, const Template& tpl, bool companion) {
  const std::string ym = CYEARMONTH;
  for (const dbf::Field& t : tpl) {
    int pos = a.fieldPos(t.name);
    if (pos <= 0) {
      if (!companion && missingTolerated(plat::text::upper(t.name), ym)) continue;
      return std::string("Отсутствует поле "_cp) + t.name;
    }
    const dbf::Field& f = a.field(pos);
    if (f.type != t.type) return std::string("Неверный тип поля "_cp) + t.name;
    if (f.width != t.width || f.dec != t.dec) {
      bool narrower = f.width < t.width;
      bool ok = false;
      if (companion) {
        ok = narrower && t.type == 'C' && t.width >= 50;
      } else {
        ok = narrower && ((t.type == 'C' && t.width >= 50) || plat::textEq(t.name, "SP_DT"));
        if (ym < "202301" && plat::textEq(t.name, "KZ")) ok = true;
      }
      if (!ok) return std::string("Неверный размер поля "_cp) + t.name;
    }
  }
  return {};
}

// ---- computed fields --------------------------------------------------------------------------------

enum Kinds : unsigned { PO = 1, HO = 2, PA = 4, AM = 8, ALL = 15 };

struct Computed {
  const char* name;
  char type;
  int width;
  int dec;
  unsigned kinds;
  bool present;
  const char* before = nullptr;  // receive months before this one only
};

unsigned kindBit(int nvid) { return nvid == 1 ? PO : nvid == 2 ? HO : nvid == 3 ? PA : AM; }

std::vector<Computed> computedFields(int mo) {
  const int year = std::atoi(su::CSETYEAR.c_str());
  const std::string& ym = CYEARMONTH;
  std::vector<Computed> c = {
      {"PR", 'N', 3, 0, ALL, false},
      {"ID_GOSPIT", 'N', 6, 0, ALL, false},
      {"MUT_FD", 'N', 1, 0, ALL, false},
      {"CATEGORY", 'N', 1, 0, ALL, false},
      {"DISP_SPEC", 'N', 4, 0, PO, true},
      {"DISP_TYP", 'N', year >= 2024 ? 2 : 1, 0, ALL, false},
      {"DISP_LEVEL", 'N', 1, 0, PO, true},
      {"GZ", 'C', 2, 0, PO, true},
      {"AGE_DISP", 'N', 5, 2, PO, true},
      {"DETAIL", 'N', 1, 0, ALL, false},
      {"DISP_OPLAT", 'N', 1, 0, PO, true},
      {"DISPPERIOD", 'N', 1, 0, PO, true, "202304"},
      {"SUMZAK", 'N', 10, 2, PO | HO, true},
      {"SUMGOSP", 'N', 11, 2, PO | HO, true},
      {"N_REG", 'N', 2, 0, LMTR ? ALL : 0u, false},
      {"OVER_BASE", 'N', year >= 2023 ? 2 : 1, 0, PO | HO | PA, true},
      {"IDC", 'N', 3, 0, PO | HO, true},
      {"BED_STAT", 'N', 4, 0, PO | HO, true},
      {"MYKPG", 'N', 3, 0, PO | HO, true},
      {"MYKSG", 'N', 3, 0, PO | HO, true},
      {"ID_SLUCH", 'N', 2, 0, ALL, false},
      {"KSG_OPLAT", 'N', 1, 0, PO | HO, true},
      {"KPG_SLUCH", 'N', 3, 0, PO | HO, true},
      {"KSG_SLUCH", 'N', 3, 0, PO | HO, true},
      {"BED_PATHOL", 'N', 5, 0, PO | HO, true, "202304"},
      {"KOEFF", 'N', 6, 3, ALL, false},
      {"SUMMA", 'N', 11, 2, ALL, false},
      {"SUMV2", 'N', 10, 2, PO, true},
      {"SUMP2", 'N', 10, 2, PO, true},
  };
  // The extra appeal tariff of December 2024 for the MOs that had it.
  if (ym == "202412" && (mo == 133 || mo == 183 || mo == 203)) {
    c.push_back({"TAR1_T2", 'N', 1, 0, PO, true});
    c.push_back({"TAR1_S2", 'N', 10, 2, PO, true});
  }
  std::vector<Computed> rest = {
      {"ATTACH_NXT", 'N', 4, 0, PO, true},
      {"CATEG2", 'N', 1, 0, ALL, false, "202304"},
      {"KOEF_IDS", 'C', 20, 0, ALL, false},
      {"SPEC1_T", 'N', 1, 0, PA, true},
      {"SPEC1_V", 'N', 4, 0, PA, true},
      {"SPEC1_FLD", 'C', 50, 0, PA, true, "202311"},
      {"DIAL", 'N', 1, 0, PO | HO | AM, true},
      {"DATE_RUL", 'D', 8, 0, ALL, false},
      {"LPU_FROM", 'N', 4, 0, ALL, false},
      {"LVL", 'C', 3, 0, PO | HO, false},
      {"DATE_TAR", 'D', 8, 0, ALL, false},
      {"DATE_TAR_D", 'D', 8, 0, ALL, false},
      {"TAR1_D", 'D', 8, 0, ALL, false},
      {"TAR2_D", 'D', 8, 0, ALL, false},
      {"SIZETAR_ID", 'N', 2, 0, ALL, false},
      {"CNT_VISIT", 'N', 2, 0, ALL, false},
      {"KVAL", 'C', 1, 0, ALL, false},
      {"SUMD1_T", 'N', 1, 0, ALL, false},
      {"SUMD2_T", 'N', 1, 0, ALL, false},
      {"SUMD1_V", 'N', 11, 2, ALL, false},
      {"SUMD1_P", 'N', 11, 2, ALL, false},
      {"SUMD2_V", 'N', 11, 2, ALL, false},
      {"SUMD2_P", 'N', 11, 2, ALL, false},
      {"DZP", 'N', 6, 4, PO | HO, true},
      {"KOEF_PRI", 'N', 4, 2, PO | HO, true, "202311"},
  };
  c.insert(c.end(), rest.begin(), rest.end());
  return c;
}

int currentMo() {
  db::WorkArea* lpu = su::workspace().find("LPU");
  return lpu ? int(lpu->get("NPP").number()) : 0;
}

std::string code3(int code) { return plat::padl(std::to_string(code), 3); }

// The delete-failure message of a file that could not be removed.
void deleteFailure(const std::string& path) {
  int code = plat::fs::lastError();
  std::string date = plat::fs::fileDate(path).dtoc();
  std::string time = plat::fs::fileTime(path);
  ui::say(std::string("  Невозможно удалить файла "_cp) + path + std::string(" от "_cp) + date + ", " + time +
              std::string(". Код ошибки "_cp) + code3(code) + std::string(". Повторите прием !"_cp),
          std::string("Сообщение|Невозможно удалить файла|~"_cp) + path + std::string("| от "_cp) + date + ", " + time +
              std::string("~|Код ошибки ~"_cp) + std::to_string(code) + std::string("~| Повторите прием !"_cp));
}

void repeatReceive() {
  ui::say(std::string("  Повторите прием !"_cp), std::string("Сообщение| Повторите прием !"_cp));
}

// Opens a work copy exclusively; false after "Повторите прием !".
bool openWorkCopy(std::string_view alias, const std::string& path) {
  if (openQuietly(alias, path)) return true;
  repeatReceive();
  return false;
}

// Removes `path` when it exists; false after the delete-failure message.
bool removeExisting(const std::string& path) {
  if (!plat::fs::exists(path)) return true;
  if (plat::fs::removeFile(path)) return true;
  deleteFailure(path);
  return false;
}

// Makes `file` the work copy `target` as it is: renamed when it lies in the target directory
// `dir` under another name (an existing target deleted first), else copied; false after the
// message.
bool placeAsIs(const std::string& file, const std::string& target, const std::string& dir,
               const std::string& title) {
  if (plat::text::upper(file) == target) return true;
  // A work copy another workstation holds is never replaced: its delete fails first.
  if (!removeExisting(target)) return false;
  if (plat::text::upper(dirName(file)) == dir) {
    if (plat::fs::renameFile(file, target)) return true;
  } else if (COPYF(file, target, title)) {
    return true;
  }
  repeatReceive();
  return false;
}

// Field-by-position copy of every row of `source` into the new table `target` with `fields`;
// true when every row was appended and the counts agree.
bool rebuildInto(const std::string& source, const std::string& target,
                 const dbf::Structure& fields) {
  std::string srcHost = db::Workspace::resolve(source, ".DBF");
  std::string dstHost = db::Workspace::resolve(target, ".DBF");
  dbf::Table in;
  if (!in.open(srcHost, dbf::OpenMode::Exclusive, source)) return false;
  dbf::create(dstHost, fields, target);
  dbf::Table out;
  out.openOrThrow(dstHost, dbf::OpenMode::Exclusive, target);
  const dbf::Structure& sf = in.fields();
  const dbf::Structure& df = out.fields();
  const int n = std::min<int>(int(sf.size()), int(df.size()));
  std::vector<bool> same(static_cast<size_t>(n), false);
  for (int i = 0; i < n; ++i) same[size_t(i)] = sf[size_t(i)] == df[size_t(i)];
  const uint32_t total = in.lastRec();
  ui::PassWindow win(std::string("Создание файла"_cp), total);
  std::string rec, row;
  for (uint32_t r = 1; r <= total; ++r) {
    in.readRecord(r, rec);
    row = out.blankRecord();
    row[0] = rec[0];
    for (int i = 0; i < n; ++i) {
      const dbf::Field& s = sf[size_t(i)];
      const dbf::Field& d = df[size_t(i)];
      if (same[size_t(i)]) {
        row.replace(size_t(d.offset), size_t(d.width), rec, size_t(s.offset), size_t(s.width));
        continue;
      }
      if (s.type != d.type) continue;  // a computed field redefined: its value is reset later
      try {
        dbf::putValue(d, row, dbf::getValue(s, rec, source), target);
      } catch (const plat::Error&) {
        // a value that does not fit the enforced definition stays blank
      }
    }
    out.append(row);
    win.step(r);
  }
  bool ok = out.lastRec() == total;
  out.commit();
  out.close();
  in.close();
  return ok;
}

void holdArea(std::string_view alias) {
  db::WorkArea* a = su::workspace().find(alias);
  if (!a) return;
  int fd = ::fcntl(a->table().fd(), F_DUPFD_CLOEXEC, 0);
  if (fd >= 0) gHeld.push_back(fd);
  su::workspace().close(alias);
}

}  // namespace

KindOfCare kindOfCare(int nvid) {
  switch (nvid) {
    case 2: return {2, std::string("по стационару"_cp), 's', 't'};
    case 3: return {3, std::string("по параклинике"_cp), 'c', 'l'};
    case 4: return {4, std::string("по скор.помощи"_cp), 'f', 'k'};
    default: return {1, std::string("по поликлинике"_cp), 'n', 'a'};
  }
}

std::string templateName(std::string_view ym) {
  if (ym >= "202501") return "NATIV15";
  if (ym >= "202308") return "NATIV14";
  if (ym == "202307") return "NATIV13";
  return "NATIV12";
}

Template readTemplate(std::string_view name) {
  Template t;
  if (!su::OPENFOP()) return t;
  if (su::FINDAIP(name)) {
    for (const su::FieldDesc& d : su::GETSFP()) {
      dbf::Field f;
      f.name = plat::text::upper(plat::alltrim(d.name));
      f.type = char(plat::text::upperChar((unsigned char)d.type));
      f.width = d.length;
      f.dec = d.dec;
      t.push_back(f);
    }
  }
  su::CLOSEFOP();
  return t;
}

bool OPENSRC(const std::string& file, const KindOfCare& kind, RunLog& log) {
  if (!soundTable(file))
    return refuseStructure(log, std::string("Нарушена структура файла "_cp) + file, kind);
  return openReported(kSrcAlias, file);
}

bool OPENXSRC(const std::string& file, const KindOfCare& kind, RunLog& log) {
  if (!soundTable(file))
    return refuseCompanion(log, file, std::string("Нарушена структура файла "_cp) + file, kind);
  return openReported(kXsrcAlias, file);
}

bool CHECKSTRUCT(const Template& tpl, const KindOfCare& kind, RunLog& log) {
  db::WorkArea& a = su::workspace().cur();
  if (a.lastRec() == 0) return refuseStructure(log, std::string("Пустой файл !"_cp), kind);
  std::string reason = compare(a, tpl, false);
  if (!reason.empty()) return refuseStructure(log, reason, kind);
  return true;
}

bool CHSTRUCTX(const std::string& fileName, const Template& tpl, const KindOfCare& kind,
               RunLog& log) {
  std::string reason = compare(su::workspace().at(kXsrcAlias), tpl, true);
  if (!reason.empty()) return refuseCompanion(log, fileName, reason, kind);
  return true;
}

bool CHECKFIELD(bool flag, dbf::Structure& fields, std::string_view name, char type, int width,
                int dec) {
  int i = dbf::findField(fields, name);
  if (i < 0) {
    dbf::Field f;
    f.name = plat::text::upper(name);
    f.type = type;
    f.width = width;
    f.dec = dec;
    fields.push_back(f);
    return false;
  }
  dbf::Field& f = fields[size_t(i)];
  if (f.type != type || f.width != width || f.dec != dec) {
    f.type = type;
    f.width = width;
    f.dec = dec;
    return false;
  }
  return flag;
}

std::string workFileName(char letter, int mo, int kindOfFile, int insurer) {
  std::string mo3 = plat::padl(std::to_string(mo), 3, '0');
  std::string ym = CYEARMONTH;
  if (kindOfFile == 2)
    return plat::text::upper(std::string(1, letter) + mo3 + plat::right(ym, 2) +
                       plat::padl(std::to_string(insurer), 2, '0') + ".DBF");
  return plat::text::upper(std::string(1, letter) + mo3 + plat::right(ym, 4) + ".DBF");
}

namespace {

// Target directory of the work copies.
std::string targetDir(const std::string& file, const std::string& mode) {
  if (LMTR) return dirName(file);
  if (!mode.empty()) return su::CPATHIMP;
  return fw::PCEXEPATH;
}

// The shared locals of the preparation pass: the work copy, the receive month and the field
// positions (0 where the copy has no such field).
struct Prep {
  db::WorkArea& s;
  std::string ym;
  bool poly = false, hosp = false;
  int pMkb = 0, pHist = 0, pDocser = 0, pNovor = 0, pPlace = 0, pPurpose = 0, pBeg = 0, pEnd = 0,
      pBedStat = 0, pRslt = 0, pPrNov = 0, pDelPrev = 0, pVipis = 0, pUslOk = 0, pObr = 0,
      pNxt = 0, pSank = 0, pStip = 0, pSank2 = 0, pStip2 = 0, pNumAct = 0, pDateAct = 0,
      pSmo = 0, pGuid = 0;
  std::vector<int> zero{};
  std::vector<int> emptyDates{};
  int pGz = 0, pAge = 0, pKoeff = 0, pKoefIds = 0, pSpecFld = 0, pLvl = 0, pKval = 0;
  const plat::Value zeroV = plat::Value(0), blank = plat::Value(std::string());

  int pos(const char* n) { return s.fieldPos(n); }
  double num(int p) { return p > 0 ? s.get(p).number() : 0.0; }
  plat::Date date(int p) { return p > 0 ? s.get(p).date() : plat::Date(); }
  std::string text(int p) { return p > 0 ? s.get(p).text() : std::string(); }
  void put(int p, const plat::Value& v) {
    if (p > 0) s.put(p, v);
  }
  // Whether field p can hold the value (a number in its width and decimals).
  bool fits(int p, const plat::Value& v) {
    const dbf::Field& f = s.table().fields()[size_t(p - 1)];
    if (f.type != 'N' || !v.isNumber()) return true;
    return chk::str(v.number(), f.width, f.dec).find('*') == std::string::npos;
  }

  // The positions of the fields the pass reads and sets.
  void positions() {
    pMkb = pos("COD_MKB");
    pHist = pos("NHISTORY");
    pDocser = pos("DOCSER");
    pNovor = pos("NOVOR");
    pPlace = pos("PLACE");
    pPurpose = pos("PURPOSE");
    pBeg = pos("DATE_BEG");
    pEnd = pos("DATE_END");
    pBedStat = pos("BED_STAT");
    pRslt = pos("RSLT");
    pPrNov = pos("PR_NOV");
    pDelPrev = pos("DEL_PREV");
    pVipis = pos("DATE_VIPIS");
    pUslOk = pos("USL_OK");
    pObr = pos("OBR_VIS");
    pNxt = pos("VISIT_NXT");
    pSank = pos("SANK");
    pStip = pos("S_TIP");
    pSank2 = pos("SANK2");
    pStip2 = pos("S_TIP2");
    pNumAct = pos("NUM_ACT");
    pDateAct = pos("DATE_ACT");
    pSmo = pos("COD_SMO");
    pGuid = pos("GUID1");

    for (const char* n :
         {"SUMP", "MUT_FD", "PR", "CATEGORY", "ID_GOSPIT", "OVER_BASE", "DISP_SPEC", "DISP_TYP",
          "DISP_LEVEL", "DETAIL", "DISP_OPLAT", "SUMZAK", "SUMGOSP", "KSG_SLUCH", "KPG_SLUCH",
          "IDC", "ID_SLUCH", "KSG_OPLAT", "SUMV2", "SUMP2", "TAR1_T2", "TAR1_S2", "MYKPG", "MYKSG",
          "SPEC1_T", "SPEC1_V", "DIAL", "LPU_FROM", "SIZETAR_ID", "CNT_VISIT", "SUMD1_T",
          "SUMD1_V", "SUMD1_P", "SUMD2_T", "SUMD2_V", "SUMD2_P", "DZP", "KOEF_PRI"})
      if (int p = pos(n); p > 0) zero.push_back(p);
    if (ym < "202304")
      for (const char* n : {"DISPPERIOD", "BED_PATHOL", "CATEG2"})
        if (int p = pos(n); p > 0) zero.push_back(p);
    if (LMTR)
      if (int p = pos("N_REG"); p > 0) zero.push_back(p);
    for (const char* n : {"DATE_RUL", "DATE_TAR", "DATE_TAR_D", "TAR1_D", "TAR2_D"})
      if (int p = pos(n); p > 0) emptyDates.push_back(p);
    pGz = pos("GZ");
    pAge = pos("AGE_DISP");
    pKoeff = pos("KOEFF");
    pKoefIds = pos("KOEF_IDS");
    pSpecFld = pos("SPEC1_FLD");
    pLvl = pos("LVL");
    pKval = pos("KVAL");
  }

  // The record's texts normalised and its computed fields reset.
  void normalised() {
    if (ym < "202210" && pMkb > 0) {
      std::string m = plat::rtrim(text(pMkb));
      if (m.size() == 4 && m.back() == '.') put(pMkb, m.substr(0, 3));
    }
    if (pHist > 0) {
      std::string h = text(pHist), u = plat::text::upper(h);
      if (u != h) put(pHist, u);
    }
    if (pDocser > 0) {
      std::string d = text(pDocser), u = plat::text::upper(plat::alltrim(d));
      if (plat::rtrim(d) != u) put(pDocser, u);
    }
    if (pNovor > 0 && plat::isBlank(text(pNovor))) put(pNovor, std::string("0"));
    for (int p : zero) put(p, zeroV);
    put(pGz, std::string(" "));
    put(pAge, plat::Value(-1.0));
    put(pKoeff, plat::Value(1.0));
    put(pKoefIds, blank);
    put(pSpecFld, blank);
    put(pLvl, std::string("   "));
    put(pKval, std::string(" "));
    for (int p : emptyDates) put(p, plat::Date());
  }

  // Bed-days of a stay.
  void bedDays() {
    if (pBedStat > 0) {
      put(pBedStat, zeroV);
      int place = int(num(pPlace));
      if (hosp || (poly && place == 6)) {
        int type = pay::FSTAC_ID(place, text(pPurpose));
        plat::Date b = date(pBeg), e = date(pEnd);
        if (type != 0 && !b.empty() && !e.empty() && b <= e) {
          long days = type == 1 ? (e == b ? 1 : e - b) : e - b + 1;
          // A stay longer than the field holds (a mistyped year) leaves it 0 for the record
          // checks to judge the dates, instead of stopping the receive with a run-time error.
          const int width = s.field(pBedStat).width;
          if (width >= 10 || days < long(std::pow(10.0, width)))
            put(pBedStat, plat::Value(double(days)));
        }
      }
    }
  }

  // Earlier periods the file resubmits.
  void resubmittedPeriods() {
    if (!LMTR && su::NSETMONTH >= 2 && num(pRslt) != 0 && int(num(pPrNov)) == 1 &&
        !date(pVipis).empty()) {
      int del = int(num(pDelPrev));
      if (del == 0 || del == 9) {
        plat::Date d = date(pVipis);
        int obr = int(num(pObr));
        if (poly && int(num(pUslOk)) == 3 && (obr == 0 || obr == 1) && !date(pNxt).empty())
          d = date(pNxt);
        std::string m = d.dtos().substr(0, 6);
        if (m < ym) {
          auto& list = del == 0 ? APR_NOV2 : APR_NOV3;
          plat::Value v(m);
          if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
        }
      }
    }
  }

  // Sanctions given in either pair of fields. A value the other field cannot hold is not copied
  // (neither field of the pair changes): the checks judge the fields as they stand.
  void sanctionPairs() {
    if (pSank2 > 0 && pSank > 0) {
      double sank = num(pSank), sank2 = num(pSank2);
      auto copyPair = [&](int from, int to, int typeFrom, int typeTo) {
        const bool types = typeFrom > 0 && typeTo > 0;
        if (!fits(to, s.get(from)) || (types && !fits(typeTo, s.get(typeFrom)))) return;
        put(to, s.get(from));
        if (types) put(typeTo, s.get(typeFrom));
      };
      if (sank2 != 0 && sank == 0) copyPair(pSank2, pSank, pStip2, pStip);
      else if (sank != 0 && sank2 == 0) copyPair(pSank, pSank2, pStip, pStip2);
    }
  }

  // The first sanction act of each paying insurer.
  void firstActs() {
    if (!LMTR && num(pSank) > 0 && int(num(pStip)) == 1 && !plat::isBlank(text(pNumAct)) &&
        !date(pDateAct).empty()) {
      int ins = FSMOFIN(text(pSmo));
      bool known = std::any_of(ANUM_ACT1.begin(), ANUM_ACT1.end(),
                               [&](const ActEntry& a) { return a.insurer == ins; });
      if (!known) {
        long rn = s.recNo();
        std::string g = plat::rtrim(text(pGuid));
        ANUM_ACT1.push_back({ins, plat::Value(plat::rtrim(text(pNumAct))), rn, g});
        ADATE_ACT1.push_back({ins, plat::Value(date(pDateAct)), rn, g});
      }
    }
  }
};

// The preparation pass over the work copy.
void preparationPass() {
  Prep w{SRC(), CYEARMONTH};
  w.poly = NVID == 1;
  w.hosp = NVID == 2;
  w.positions();
  db::WorkArea& s = w.s;
  const uint32_t total = s.lastRec();
  ui::PassWindow win(std::string("Подготовка файла"_cp), total);
  s.setOrder(0);
  uint32_t done = 0;
  for (s.goTop(); !s.eof(); s.skip()) {
    w.normalised();
    w.bedDays();
    w.resubmittedPeriods();
    w.sanctionPairs();
    w.firstActs();
    win.step(++done);
  }
  s.flush();
  s.goTop();
}

}  // namespace

std::string FCRNATIVE(const std::string& file, const KindOfCare& kind, RunLog& log, int kindOfFile,
                      int insurer, const std::string& mode) {
  (void)log;
  releaseWorkCopies();
  ANUM_ACT1.clear();
  ADATE_ACT1.clear();
  const int mo = currentMo();

  // 1. The structure with the computed fields.
  db::WorkArea* src = su::workspace().find(kSrcAlias);
  dbf::Structure fields;
  if (src) {
    fields = src->table().fields();
  } else {
    try {
      fields = dbf::readStructure(db::Workspace::resolve(file, ".DBF"), file);
    } catch (const plat::Error&) {
      return {};
    }
  }
  bool complete = true;
  const unsigned bit = kindBit(NVID);
  for (const Computed& c : computedFields(mo)) {
    if (!(c.kinds & bit)) continue;
    if (c.before && !(CYEARMONTH < c.before)) continue;
    if (!c.present && dbf::findField(fields, c.name) >= 0) continue;
    complete = CHECKFIELD(complete, fields, c.name, c.type, c.width, c.dec);
  }
  if (src) su::workspace().close(kSrcAlias);

  // 2. Names.
  const std::string t = plat::text::upper(targetDir(file, mode));
  const char workLetter = kindOfFile == 2 ? 'i' : kind.work;
  const char keptLetter = kindOfFile == 2 ? 'j' : kind.kept;
  const std::string workPath = plat::text::upper(t + workFileName(workLetter, mo, kindOfFile, insurer));
  const std::string keptPath = plat::text::upper(t + workFileName(keptLetter, mo, kindOfFile, insurer));
  const std::string fileUp = plat::text::upper(file);

  if (fileUp == workPath) {
    // 3, 4. The submitted file is the work copy's name: it is kept aside under the kept name,
    // unchanged, and the work copy is made from it (copied as it is, or rebuilt with the completed
    // structure). At any moment one of the two names holds the whole submitted file; a receive
    // killed before it finished has the kept file put back at the next receive.
    dropKeptOriginal();
    if (!removeExisting(keptPath)) return {};
    if (!plat::fs::renameFile(workPath, keptPath)) {
      repeatReceive();
      return {};
    }
    bool ok = false;
    try {
      ok = complete ? plat::fs::copyFile(keptPath, workPath) : rebuildInto(keptPath, workPath, fields);
    } catch (const plat::Error&) {
      ok = false;
    } catch (...) {
      plat::fs::removeFile(workPath);
      plat::fs::renameFile(keptPath, workPath);
      throw;
    }
    if (!ok) {
      plat::fs::removeFile(workPath);
      plat::fs::renameFile(keptPath, workPath);
      repeatReceive();
      return {};
    }
    gKept.kept = keptPath;
    gKept.work = workPath;
    gKept.hold.open(db::Workspace::resolve(keptPath, ".DBF"), dbf::OpenMode::Shared, keptPath);
  } else if (complete) {
    // 3. The file as it is becomes the work copy.
    if (!placeAsIs(file, workPath, t, std::string("Прием Native.dbf"_cp))) return {};
  } else {
    // 4. A new table with the completed structure, filled row by row.
    if (!removeExisting(workPath)) return {};  // held by another workstation
    bool ok = false;
    try {
      ok = rebuildInto(file, workPath, fields);
    } catch (const plat::Error&) {
      ok = false;
    } catch (...) {
      plat::fs::removeFile(workPath);
      throw;
    }
    if (!ok) {
      // Nothing of the received rows is lost: the partial copy goes, the source stays.
      plat::fs::removeFile(workPath);
      repeatReceive();
      return {};
    }
    if (LMTR) plat::fs::removeFile(file);
  }

  if (!openWorkCopy(kSrcAlias, workPath)) return {};

  // 5. Preparation.
  preparationPass();
  return workPath;
}

std::string FCRNATX(const std::string& file, const KindOfCare& kind, RunLog& log, int kindOfFile,
                    int insurer, const std::string& mode) {
  (void)log;
  (void)kindOfFile;
  (void)insurer;
  su::workspace().close(kXsrcAlias);
  const int mo = currentMo();
  const std::string t = plat::text::upper(targetDir(file, mode));
  const std::string target = plat::text::upper(t + "X" + workFileName(kind.work, mo, 1, 0));
  if (!placeAsIs(file, target, t, std::string("Прием XNative.dbf"_cp))) return {};
  if (!openWorkCopy(kXsrcAlias, target)) return {};
  return target;
}

void PINDEXSRC() {
  db::WorkArea& s = SRC();
  const std::string dir = su::CPATHTMP;
  static const char* keys[4] = {
      "GUID1",
      "STR(PR_NOV)+PURPOSE+NUMBER+UPPER(SPOLIC)+STR(VPOLIC)+"
      "IF(LEFT(NOVOR,2)==\"0 \",UPPER(FAMILY+NAME+FATHER)+DTOS(DATE),FAM_P+IM_P+OT_P+DTOS(DATE_P))+"
      "NOVOR+LEFT(NHISTORY,23)+OKATO_OMS+STR(ISHOD)+DTOS(DATE_END)+DTOS(DATE_BEG)",
      "GUID2+IF(GUID1==GUID2,PADR(\"1\",LEN(GUID1)+1),\"2\"+GUID1)",
      "STR(ID_GOSPIT)+STR(ID_SLUCH)+GUID2+IF(KSG=0.AND.DETAIL=3,GUID3,GUID1)+GUID1",
  };
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    std::string path = dir + "SRC" + std::to_string(i + 1) + ".NTX";
    ui::PassWindow win(std::string("Индексирование файла"_cp), s.lastRec());
    s.createIndex(keys[i], path, [&](uint32_t done, uint32_t) { win.step(done); });
    files.push_back(path);
  }
  s.detachIndexes();
  for (const std::string& f : files) s.attachIndex(f);
  s.setOrder(0);
  s.goTop();
}

void PINDEXXSRC(const std::string& path) {
  db::WorkArea& x = su::workspace().at(kXsrcAlias);
  ui::PassWindow win(std::string("Индексирование файла "_cp) + baseName(path), x.lastRec());
  x.createIndex("GUID1", su::CPATHTMP + "XSRC1.NTX",
                [&](uint32_t done, uint32_t) { win.step(done); });
}

void closeWorkCopies() {
  holdArea(kSrcAlias);
  holdArea(kXsrcAlias);
  dropKeptOriginal();
}

void dropKeptOriginal() {
  letKeptGo();
  if (!gKept.kept.empty()) plat::fs::removeFile(gKept.kept);
  gKept.kept.clear();
  gKept.work.clear();
}

void putBackKeptOriginal() {
  letKeptGo();
  if (gKept.kept.empty()) return;
  if (plat::fs::isFile(gKept.kept) && (!plat::fs::exists(gKept.work) || plat::fs::removeFile(gKept.work)))
    plat::fs::renameFile(gKept.kept, gKept.work);
  gKept.kept.clear();
  gKept.work.clear();
}

void restoreKeptOriginal(const std::string& file, const KindOfCare& kind, int kindOfFile,
                         int insurer, const std::string& mode) {
  const std::string t = plat::text::upper(targetDir(file, mode));
  const int mo = currentMo();
  const char workLetter = kindOfFile == 2 ? 'i' : kind.work;
  const char keptLetter = kindOfFile == 2 ? 'j' : kind.kept;
  const std::string workPath = plat::text::upper(t + workFileName(workLetter, mo, kindOfFile, insurer));
  const std::string keptPath = plat::text::upper(t + workFileName(keptLetter, mo, kindOfFile, insurer));
  if (plat::text::upper(file) != workPath || !plat::fs::isFile(keptPath)) return;
  // A kept file held by a live receive (another workstation's) is not a leftover.
  if (plat::fs::inUse(keptPath)) return;
  if (plat::fs::exists(workPath) && !plat::fs::removeFile(workPath)) return;
  plat::fs::renameFile(keptPath, workPath);
}

void releaseWorkCopies() {
  for (int fd : gHeld) ::close(fd);
  gHeld.clear();
}

}  // namespace rc
