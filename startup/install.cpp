// startup/install.cpp: the installation builder behind mkinst: CSV parsing, DBF writing, the
// dictionary tables with their indexes, and the order in which sources are applied.
#include "startup/install.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/line.hpp"
#include "platform/core/config.hpp"
#include "platform/core/error.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/date.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/dictionary.hpp"
#include "startup/globals.hpp"
#include "startup/settings.hpp"

namespace su::install {

namespace fsys = std::filesystem;
namespace dbf = plat::dbf;

namespace {

// Turns source directories of CSV and other files into an installation tree of DBF tables. `apply`
// takes the sources in order, parses and checks each CSV whole, and writes it through a temporary
// file, so a later source replaces the tables of an earlier one. The dictionary is written after
// all sources, because the settings table they bring names the directory of its second copy, and
// the tables are built from it last. Refusals go through `fail`, which throws a `plat::Error` with
// the source name and, when above 0, the line; `mkinstMain` turns it into exit code 1.
[[noreturn]] void fail(std::string_view origin, long line, const std::string& what) {
  plat::ErrorInfo e;
  e.genCode = plat::EG_CREATE;
  e.subsystem = "MKINST";
  std::string where(origin);
  if (line > 0) where += ":" + std::to_string(line);
  e.description = plat::text::fromUtf8(where + ": " + what, '?');
  e.fileName = plat::text::fromUtf8(origin, '?');
  throw plat::Error(e);
}

// Changes ASCII letters only. The bytes of other UTF-8 characters stay as they are, so names that
// differ in the case of a Cyrillic letter count as different.
std::string asciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Takes bare digits, without sign or blanks. The limit of six digits keeps the value at 999999 or
// less, so the sum cannot overflow; on failure `*out` is not written.
bool parseInt(std::string_view s, int* out) {
  if (s.empty() || s.size() > 6) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

// A strict decimal number: optional '-', digits, optional '.' and digits.
bool isDecimal(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, while "-", "." and an
  // empty text fail.
  return digits > 0 && i == s.size();
}

struct Record {
  // The line on which the record starts. A quoted cell may span several lines, so this is not the
  // record's index.
  long line = 0;
  std::vector<std::string> cells;
};

// RFC 4180 records; completely empty lines are skipped.
std::vector<Record> splitRecords(std::string_view text, std::string_view origin) {
  std::vector<Record> out;
  size_t i = 0;
  long line = 1;
  const size_t n = text.size();
  while (i < n) {
    // Because an empty line is no record, an empty cell in a table of one column has to be written
    // as "" in quotes.
    if (text[i] == '\n' || (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')) {
      i += text[i] == '\r' ? 2 : 1;
      ++line;
      continue;
    }
    Record rec;
    rec.line = line;
    std::string cell;
    bool done = false;
    while (!done) {
      // A comma leads back here even at the end of the text, so "a," gives two cells, the second
      // one empty.
      cell.clear();
      if (i < n && text[i] == '"') {
        ++i;
        for (;;) {
          if (i >= n) fail(origin, rec.line, "unterminated quoted field");
          if (text[i] == '"') {
            // A doubled quote stands for one quote inside the cell: "a""b" in quotes is read as
            // a"b.
            if (i + 1 < n && text[i + 1] == '"') {
              cell += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // The line feed stays part of the cell, but it is counted so that later messages name
          // the right line.
          if (text[i] == '\n') ++line;
          cell += text[i++];
        }
        if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
          fail(origin, line, "text after a closing quote");
      } else {
        while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          // Quotes are accepted only when they open the cell; ab"c is refused rather than guessed
          // at.
          if (text[i] == '"') fail(origin, line, "quote inside an unquoted field");
          cell += text[i++];
        }
      }
      rec.cells.push_back(cell);
      if (i < n && text[i] == ',') {
        ++i;
        continue;
      }
      if (i < n && text[i] == '\r') {
        if (i + 1 < n && text[i + 1] == '\n') ++i;
        else fail(origin, line, "bare carriage return");
      }
      if (i < n) ++i;  // the line feed
      ++line;
      done = true;
    }
    out.push_back(std::move(rec));
  }
  return out;
}

// Splits the cell at its colons, then reads the parts by position: "SUM:N:10:2" gives the name
// SUM, type N, width 10 and 2 decimals. Blanks around a part are dropped, and name and type are
// put in capitals.
dbf::Field parseHeaderCell(const std::string& cell, std::string_view origin) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t colon = cell.find(':', start);
    parts.push_back(cell.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (parts.size() < 2 || parts.size() > 4)
    fail(origin, 1, "header cell '" + cell + "' is not NAME:TYPE:WIDTH:DEC");
  dbf::Field f;
  f.name = asciiUpper(plat::alltrim(parts[0]));
  const std::string type = asciiUpper(plat::alltrim(parts[1]));
  if (type.size() != 1 || std::string("CNDL").find(type[0]) == std::string::npos)
    fail(origin, 1, "field " + f.name + ": unknown type '" + type + "' (C, N, D or L)");
  f.type = type[0];
  // The width may be left out, or left blank, for D and L alone: "BORN:D" gets 8, while "SUM:N"
  // and "SUM:N::2" are refused.
  if (parts.size() >= 3 && !plat::alltrim(parts[2]).empty()) {
    if (!parseInt(plat::alltrim(parts[2]), &f.width))
      fail(origin, 1, "field " + f.name + ": bad width '" + parts[2] + "'");
  } else if (f.type == 'D') {
    f.width = 8;
  } else if (f.type == 'L') {
    f.width = 1;
  } else {
    fail(origin, 1, "field " + f.name + ": width missing");
  }
  if (parts.size() == 4 && !plat::alltrim(parts[3]).empty()) {
    if (!parseInt(plat::alltrim(parts[3]), &f.dec))
      fail(origin, 1, "field " + f.name + ": bad decimals '" + parts[3] + "'");
  }
  return f;
}

// Besides checking, this rewrites the cell into the form `writeTable` expects: C as CP866 text, N
// and D trimmed, L as "T", "F" or empty. An empty cell passes for each of the four types.
void checkCell(const dbf::Field& f, std::string& cell, std::string_view origin, long line) {
  const std::string cp = plat::text::fromUtf8(cell, 0);
  // A character that CP866 lacks does not survive the way there and back, so a difference from the
  // original reveals it.
  if (plat::text::toUtf8(cp) != cell)
    fail(origin, line, "field " + f.name + ": a character CP866 cannot hold");
  switch (f.type) {
    case 'C':
      // The width is compared with the CP866 text, one byte per character; a Cyrillic letter takes
      // two bytes in UTF-8 but counts as one here.
      if (int(cp.size()) > f.width)
        fail(origin, line, "field " + f.name + ": text longer than " + std::to_string(f.width));
      cell = cp;
      return;
    case 'N': {
      const std::string t = plat::alltrim(cp);
      if (t.empty()) {
        cell.clear();
        return;
      }
      if (!isDecimal(t)) fail(origin, line, "field " + f.name + ": not a number '" + t + "'");
      // Formatting is tried already here, where the line of the cell is known; `writeTable` could
      // name only the file.
      if (!plat::tryFormatNumber(plat::parseNumber(t), f.width, f.dec))
        fail(origin, line, "field " + f.name + ": " + t + " does not fit N" +
                               std::to_string(f.width) + "." + std::to_string(f.dec));
      cell = t;
      return;
    }
    case 'D': {
      const std::string t = plat::alltrim(cp);
      if (!t.empty()) {
        int y = 0, m = 0, d = 0;
        // The length is tested first, because `substr(4, 2)` throws on a text shorter than four
        // characters. The digits alone are not enough: "20230230" passes `parseInt` three times
        // and is refused by `isValidYmd`.
        if (t.size() != 8 || !parseInt(t.substr(0, 4), &y) || !parseInt(t.substr(4, 2), &m) ||
            !parseInt(t.substr(6, 2), &d) || !plat::Date::isValidYmd(y, m, d))
          fail(origin, line, "field " + f.name + ": not a date yyyymmdd '" + t + "'");
      }
      cell = t;
      return;
    }
    case 'L': {
      const std::string t = asciiUpper(plat::alltrim(cp));
      if (!t.empty() && t != "T" && t != "F")
        fail(origin, line, "field " + f.name + ": not a logical T or F '" + t + "'");
      cell = t;
      return;
    }
    default:
      return;
  }
}

std::optional<fsys::path> findCaseless(const fsys::path& dir, const std::string& name) {
  std::error_code ec;
  // The exact spelling wins. Otherwise the hits are sorted and the first is taken, so the choice
  // does not depend on the order in which the directory lists its entries.
  if (fsys::exists(dir / name, ec)) return dir / name;
  if (!fsys::is_directory(dir, ec)) return std::nullopt;
  const std::string want = asciiUpper(name);
  std::vector<fsys::path> hits;
  for (const auto& e : fsys::directory_iterator(dir, ec))
    if (asciiUpper(e.path().filename().string()) == want) hits.push_back(e.path());
  if (hits.empty()) return std::nullopt;
  std::sort(hits.begin(), hits.end());
  return hits.front();
}

// Removes the files of `dir` whose names equal `name` but for case (not `name` itself).
void removeCaseVariants(const fsys::path& dir, const std::string& name) {
  std::error_code ec;
  const std::string want = asciiUpper(name);
  // Paths are collected first and removed after the walk, since it is unspecified whether an
  // iterator still sees entries removed under it.
  std::vector<fsys::path> gone;
  for (const auto& e : fsys::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename().string();
    if (n != name && asciiUpper(n) == want && e.is_regular_file()) gone.push_back(e.path());
  }
  for (const auto& p : gone) fsys::remove(p, ec);
}

// Removes the index files of the table `stem` in `dir`: the stem, one digit and ".ntx", in any
// case.
void removeIndexFiles(const fsys::path& dir, const std::string& stem) {
  std::error_code ec;
  const std::string want = asciiUpper(stem);
  std::vector<fsys::path> gone;
  for (const auto& e : fsys::directory_iterator(dir, ec)) {
    const std::string n = asciiUpper(e.path().filename().string());
    // The five extra characters are the digit and ".NTX": for the stem "list", "LIST1.NTX" has 4 +
    // 5 = 9. The length has to be tested first, as it keeps the index and the offsets that follow
    // inside the name.
    if (n.size() == want.size() + 5 && n.compare(0, want.size(), want) == 0 &&
        n[want.size()] >= '0' && n[want.size()] <= '9' && n.compare(want.size() + 1, 4, ".NTX") == 0 &&
        e.is_regular_file())
      gone.push_back(e.path());
  }
  for (const auto& p : gone) fsys::remove(p, ec);
}

std::string readWhole(const fsys::path& p) {
  // Opened as binary so that the parser sees the line ends and bytes exactly as stored.
  std::ifstream in(p, std::ios::binary);
  if (!in) fail(p.string(), 0, "cannot be read");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

CsvTable parseFile(const fsys::path& p) { return parseCsv(readWhole(p), p.string()); }

// Checks presence and type only; widths, the order of the fields and additional fields are left to
// the source.
void requireFields(const CsvTable& t, std::string_view origin,
                   std::initializer_list<std::pair<const char*, char>> need) {
  for (const auto& [name, type] : need) {
    const int i = dbf::findField(t.fields, name);
    if (i < 0) fail(origin, 1, std::string("dictionary table lacks the field ") + name);
    if (t.fields[size_t(i)].type != type)
      fail(origin, 1, std::string("dictionary field ") + name + " must be of type " + type);
  }
}

bool isDictionarySource(const fsys::path& dir) {
  return findCaseless(dir, "list.csv") && findCaseless(dir, "Struct.csv") &&
         findCaseless(dir, "Ntx.csv");
}

// Builds index files of a table written in `dir`.
void buildIndexes(const fsys::path& dir, const std::string& table,
                  const std::vector<std::pair<std::string, std::string>>& indexes) {
  // A workspace of its own keeps these tables out of the run's work areas. The table is opened
  // exclusively, so it is closed again before the caller goes on.
  plat::db::Workspace ws;
  ws.use("T", (dir / table).string(), plat::db::OpenMode::Exclusive);
  for (const auto& [file, key] : indexes) {
    removeCaseVariants(dir, file);
    ws.at("T").createIndex(key, (dir / file).string());
  }
  ws.closeAll();
}

}  // namespace

CsvTable parseCsv(std::string_view utf8, std::string_view origin) {
  // Left in place, the byte order mark would become part of the first field's name.
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  std::vector<Record> recs = splitRecords(utf8, origin);
  if (recs.empty()) fail(origin, 1, "no header line");
  CsvTable t;
  for (const std::string& cell : recs[0].cells) t.fields.push_back(parseHeaderCell(cell, origin));
  try {
    // The engine's own check of the structure runs on a copy, so `t.fields` stays as the header
    // gave it. Its error is thrown again with the name of the CSV file.
    dbf::Structure check = t.fields;
    dbf::prepareFields(check, plat::text::fromUtf8(origin, '?'));
  } catch (const plat::Error& e) {
    fail(origin, 1, "header refused: " + plat::text::toUtf8(e.info().description));
  }
  for (size_t r = 1; r < recs.size(); ++r) {
    Record& rec = recs[r];
    // `writeTable` pairs cells and fields by position without a test of its own, so each row must
    // have exactly one cell per field.
    if (rec.cells.size() != t.fields.size())
      fail(origin, rec.line,
           std::to_string(rec.cells.size()) + " cells, the header has " +
               std::to_string(t.fields.size()));
    for (size_t i = 0; i < rec.cells.size(); ++i) checkCell(t.fields[i], rec.cells[i], origin, rec.line);
    t.rows.push_back(std::move(rec.cells));
  }
  return t;
}

// Expects rows that went through `parseCsv`. The new table is built beside the target, in the same
// directory, so the final rename stays within one file system. A `plat::Error` during the writing
// removes the temporary file and leaves the old table as it was.
void writeTable(const CsvTable& table, const std::string& hostPath, std::string_view origin) {
  const fsys::path target(hostPath);
  std::error_code ec;
  fsys::create_directories(target.parent_path(), ec);
  const std::string tmp = hostPath + ".mkinst-tmp";
  try {
    dbf::create(tmp, table.fields);
    dbf::Table t;
    t.openOrThrow(tmp, dbf::OpenMode::Exclusive);
    const dbf::Structure& fields = t.fields();
    for (const auto& row : table.rows) {
      // Starting from a blank record, an empty N or D cell leaves its field blank instead of
      // storing 0 or some date.
      std::string rec = t.blankRecord();
      for (size_t i = 0; i < fields.size(); ++i) {
        const dbf::Field& f = fields[i];
        const std::string& v = row[i];
        switch (f.type) {
          case 'C': dbf::putText(f, rec, v); break;
          case 'N':
            if (!v.empty()) dbf::putNumber(f, rec, plat::parseNumber(v));
            break;
          case 'D':
            if (!v.empty()) dbf::putDate(f, rec, plat::Date::stod(v));
            break;
          // An empty cell is stored as false here, the same as "F"; it does not stay blank like an
          // empty number.
          case 'L': dbf::putLogical(f, rec, v == "T"); break;
          default: break;
        }
      }
      t.append(rec);
    }
    // Closed before the rename below, which on some systems fails for an open file.
    t.close();
  } catch (const plat::Error& e) {
    fsys::remove(tmp, ec);
    fail(origin, 0, plat::text::toUtf8(e.info().description));
  }
  // The index files of a table replaced here name its rows: they go before the new rows take
  // its name, and are built again from the new rows when next needed.
  if (findCaseless(target.parent_path(), target.filename().string()))
    removeIndexFiles(target.parent_path(), target.stem().string());
  // The rename replaces only the exact name. On a file system that tells case apart, "LIST.dbf"
  // would otherwise stay beside a new "list.dbf".
  removeCaseVariants(target.parent_path(), target.filename().string());
  fsys::rename(tmp, target, ec);
  if (ec) {
    fsys::remove(tmp, ec);
    fail(origin, 0, "cannot write " + hostPath);
  }
}

// The source must hold all three CSV files, as `isDictionarySource` tests, because the lookups are
// dereferenced directly. All three are parsed and checked before the first is written, so a faulty
// one leaves the existing dictionary untouched.
void writeDictionary(const std::string& sourceDir, const std::string& targetDir) {
  const fsys::path src(sourceDir), dst(targetDir);
  std::error_code ec;
  fsys::create_directories(dst, ec);
  struct Part {
    const char* csv;
    const char* dbfName;
  };
  const fsys::path listCsv = *findCaseless(src, "list.csv");
  const fsys::path structCsv = *findCaseless(src, "Struct.csv");
  const fsys::path ntxCsv = *findCaseless(src, "Ntx.csv");
  CsvTable list = parseFile(listCsv), str = parseFile(structCsv), ntx = parseFile(ntxCsv);
  requireFields(list, listCsv.string(),
                {{"NPP", 'N'}, {"ALIAS", 'C'}, {"TEXT", 'C'}, {"PATH", 'C'}, {"MYALIAS", 'C'}});
  requireFields(str, structCsv.string(),
                {{"NPPLIST", 'N'}, {"NAME", 'C'}, {"TYPE", 'C'}, {"LENGTH", 'N'}, {"DEC", 'N'},
                 {"TEXT", 'C'}});
  requireFields(ntx, ntxCsv.string(), {{"NPPLIST", 'N'}, {"NPP", 'N'}, {"INDEXKEY", 'C'}});
  writeTable(list, (dst / "list.dbf").string(), listCsv.string());
  writeTable(str, (dst / "Struct.dbf").string(), structCsv.string());
  writeTable(ntx, (dst / "Ntx.dbf").string(), ntxCsv.string());
  // The indexes come after the tables, since `writeTable` deletes the index files of a table it
  // replaces. `STR` pads on the left, so the text keys sort like numbers: " 2" comes before "10".
  try {
    buildIndexes(dst, "list.dbf",
                 {{"list1.ntx", "STR(NPP)"}, {"LIST2.ntx", "STR(NPP)"}, {"LIST4.ntx", "UPPER(ALIAS)"}});
    buildIndexes(dst, "Struct.dbf", {{"Struct1.ntx", "STR(NPPLIST)"}});
    buildIndexes(dst, "Ntx.dbf", {{"Ntx1.ntx", "STR(NPPLIST)+STR(NPP,2)"}});
  } catch (const plat::Error& e) {
    fail(targetDir, 0, "dictionary index: " + plat::text::toUtf8(e.info().description));
  }
}

namespace {

// The program's settings table of the installation, or nothing without one.
std::optional<fsys::path> setupTable(const fsys::path& target) {
  std::optional<fsys::path> dat = findCaseless(target, "DAT");
  if (!dat) return std::nullopt;
  return findCaseless(*dat, "SETUP.dbf");
}

// A text field of the first row of a table, "" when the table or the field is missing.
std::string firstRowText(const fsys::path& table, std::string_view field) {
  dbf::Table t;
  t.openOrThrow(table.string(), dbf::OpenMode::ReadOnly);
  const int i = t.fieldIndex(field);
  std::string out;
  // Without the field, or without a row, `out` stays empty. Records are numbered from 1, and the
  // padding of the stored text is cut off.
  if (i >= 0 && t.lastRec() > 0) {
    std::string rec;
    t.readRecord(1, rec);
    out = plat::rtrim(dbf::getText(t.field(i), rec));
  }
  t.close();
  return out;
}

// The settings of the installation: its directory, its rvmo.ini, its program directory.
void configureFor(const fsys::path& target) {
  // The configuration is global, so it is reset before this installation's values go in. The
  // program directory is asked for last, after the ini file has been loaded.
  plat::config::reset();
  plat::config::setInstallDir(fsys::absolute(target).string());
  if (std::optional<fsys::path> ini = findCaseless(target, "rvmo.ini")) plat::config::load(ini->string());
  plat::fs::resetCurrentDirs();
  fw::PCEXEPATH = plat::fs::addSlash(plat::config::programDir());
}

// The host directory of the project copy that TARGET/DAT/SETUP names, or nothing without one.
std::optional<fsys::path> projectCopyDir(const fsys::path& target) {
  std::optional<fsys::path> setup = setupTable(target);
  if (!setup) return std::nullopt;
  const std::string prj = firstRowText(*setup, "PRJ");
  // The path is resolved only after the configuration of this target is in place; otherwise it
  // would be read against whatever settings were active before.
  configureFor(target);
  const std::string dos = su::FFULLPATH(prj);
  std::optional<std::string> host = plat::fs::hostPath(dos);
  if (!host) fail(setup->string(), 0, "the project directory " + plat::text::toUtf8(dos) +
                                          " lies on a drive the drive map does not hold");
  return fsys::path(*host);
}

// Creates every described table that is missing and builds the index files of every table from
// the project copy, as the rebuild mode of the program does, so that the first start of the
// installation finds them. Progress and messages go to standard output as console lines.
void buildTables(const fsys::path& target) {
  std::optional<fsys::path> setup = setupTable(target);
  if (!setup) return;
  configureFor(target);
  plat::con::LineConsole line(stdout);
  // The scope object puts the line console in place for the rest of the function.
  plat::con::ConsoleScope scope(line);
  fw::resetState();
  fw::PWINIT();
  fw::PNROWS = 25;
  fw::PNCOLS = 80;
  fw::PCEXEPATH = plat::fs::addSlash(plat::config::programDir());
  fw::setBatchMode(true);
  // This empties the directory variables, so it has to stand before the assignments below.
  su::resetGlobals();
  su::CPATHDAT = su::FFULLPATH(firstRowText(*setup, "DAT"));
  su::CPATHPRJ = su::FFULLPATH(firstRowText(*setup, "PRJ"));
  su::CPATHECO = su::FFULLPATH(firstRowText(*setup, "ECO"));
  su::CPATHEXP = su::FFULLPATH(firstRowText(*setup, "EXPORT"));
  su::CPATHIMP = su::FFULLPATH(firstRowText(*setup, "IMPORT"));
  // These two come from the program directory, whereas the five above are fields of the settings
  // row.
  su::CPATHDOC = fw::PCEXEPATH + "DOC\\";
  su::CPATHTMP = fw::PCEXEPATH + "REPORT\\";
  // The problem counter runs on over the whole process, so only its growth during `MAKEAFBP`
  // belongs to this build.
  const int before = su::dictionaryProblems();
  su::MAKEAFBP(su::CPATHPRJ);
  // The tables opened by the build live in the program-wide workspace; they are closed before the
  // result is judged, so a failure does not leave them open.
  su::workspace().closeAll();
  fw::setBatchMode(false);
  const int problems = su::dictionaryProblems() - before;
  if (problems > 0)
    fail(target.string(), 0,
         std::to_string(problems) + " table(s) or index(es) of the dictionary could not be made");
}

}  // namespace

void apply(const std::string& target, const std::vector<std::string>& sources,
           std::vector<std::string>* log, bool makeTables) {
  // A relative name is taken from the working directory: the table engine is given the whole
  // host path, never one it would read against a drive of the installation.
  std::error_code ec;
  const fsys::path root = fsys::absolute(target, ec).lexically_normal();
  fsys::create_directories(root, ec);
  if (!fsys::is_directory(root)) fail(target, 0, "cannot create the installation directory");
  std::optional<fsys::path> dictionary;
  for (const std::string& s : sources) {
    const fsys::path src(s);
    if (!fsys::is_directory(src)) fail(s, 0, "not a directory");
    const bool dict = isDictionarySource(src);
    // When several sources carry a dictionary, the last one is used whole; dictionaries are not
    // merged.
    if (dict) dictionary = src;
    std::vector<fsys::path> files;
    for (const auto& e : fsys::recursive_directory_iterator(src))
      if (e.is_regular_file()) files.push_back(e.path());
    // Sorting makes the order of work, and so the log, the same on each run.
    std::sort(files.begin(), files.end());
    for (const fsys::path& f : files) {
      const fsys::path rel = fsys::relative(f, src);
      const std::string name = f.filename().string();
      const std::string upper = asciiUpper(name);
      // Only the three files at the top of a dictionary source are held back for
      // `writeDictionary`. A "list.csv" in a subdirectory, or in a source without the full set,
      // becomes an ordinary table.
      if (dict && rel.parent_path().empty() &&
          (upper == "LIST.CSV" || upper == "STRUCT.CSV" || upper == "NTX.CSV"))
        continue;
      std::string ext = asciiUpper(f.extension().string());
      if (ext == ".CSV") {
        // The relative path is kept and only the extension changes: "DAT/SETUP.csv" goes to
        // "DAT/SETUP.dbf" under the root.
        fsys::path out = root / rel;
        out.replace_extension(".dbf");
        writeTable(parseFile(f), out.string(), f.string());
        if (log) log->push_back(rel.string() + " -> " + fsys::relative(out, root).string());
      } else {
        fsys::path out = root / rel;
        fsys::create_directories(out.parent_path(), ec);
        removeCaseVariants(out.parent_path(), out.filename().string());
        fsys::copy_file(f, out, fsys::copy_options::overwrite_existing, ec);
        if (ec) fail(f.string(), 0, "cannot copy: " + ec.message());
        if (log) log->push_back(rel.string() + " copied");
      }
    }
  }
  // Without a dictionary among the sources the work ends here, and `makeTables` has no effect.
  if (!dictionary) return;
  const fsys::path programCopy = root / "PRJ";
  writeDictionary(dictionary->string(), programCopy.string());
  if (log) log->push_back("dictionary -> " + programCopy.string());
  // Looked up only now because the settings table may have come from the sources just applied.
  // Without one there is just the copy in PRJ.
  if (std::optional<fsys::path> project = projectCopyDir(root)) {
    fsys::create_directories(*project, ec);
    // Both paths are resolved before they are compared, so a project directory that is PRJ itself,
    // spelled differently or reached by a link, is not written twice.
    if (fsys::weakly_canonical(*project, ec) != fsys::weakly_canonical(programCopy, ec)) {
      writeDictionary(dictionary->string(), project->string());
      if (log) log->push_back("dictionary -> " + project->string());
    }
  }
  if (makeTables) buildTables(root);
}

// Returns 2 for missing arguments, 1 for a failure and 0 for success.
int mkinstMain(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    std::cerr << "usage: mkinst TARGET SOURCE...\n"
                 "  applies the source directories in order to the installation directory TARGET\n";
    return 2;
  }
  // Declared outside the `try`, so that after a `plat::Error` the steps already finished are still
  // printed before the message.
  std::vector<std::string> log;
  try {
    apply(args[0], std::vector<std::string>(args.begin() + 1, args.end()), &log, true);
  } catch (const plat::Error& e) {
    for (const std::string& l : log) std::cout << l << "\n";
    std::cerr << "mkinst: " << plat::text::toUtf8(e.info().description) << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "mkinst: " << e.what() << "\n";
    return 1;
  }
  for (const std::string& l : log) std::cout << l << "\n";
  return 0;
}

}  // namespace su::install
