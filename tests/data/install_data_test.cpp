// tests/data/install_data_test.cpp: checks of the installation's text sources under data/: the data
// dictionary (list.csv, Struct.csv, Ntx.csv) and the demo installation's tables and settings.
//
// The sources are read here directly (an RFC 4180 reader of its own), so the checks do not depend on
// the installation tool. Every index key and directory expression is compiled and evaluated by the
// program's own evaluator on a record built from the dictionary's field list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/config.hpp"
#include "platform/core/error.hpp"
#include "platform/core/value.hpp"
#include "platform/expr/expr.hpp"
#include "platform/expr/varstore.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/date.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace fs = std::filesystem;
using plat::Date;
using plat::Value;

namespace {

// RVMO_SOURCE_DIR is a macro the build has to define as a string. The three constants are
// initialised in the order written here, so kData must stay ahead of the two paths made from it.
const fs::path kData = fs::path(RVMO_SOURCE_DIR) / "data";
const fs::path kDict = kData / "dictionary";
const fs::path kDemo = kData / "demo";

// ---- CSV ------------------------------------------------------------------------------------------

using Row = std::vector<std::string>;

// RFC 4180 with LF or CR LF line ends and an optional byte-order mark; an empty last line is ignored.
std::vector<Row> parseCsv(const std::string& textIn, std::string* error) {
  // The parser works on a copy because the byte-order mark is cut off. Left in place, the mark
  // would become part of the first header cell and its name would fail validName.
  std::string text = textIn;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<Row> rows;
  Row row;
  std::string cell;
  // cellStarted records that a cell has begun even when it holds no characters yet. An empty
  // quoted cell or a comma just before the end of the text would otherwise lose its cell.
  bool quoted = false, cellStarted = false;
  std::size_t i = 0;
  // Clearing both the text and the flag here means that a row which has just ended leaves nothing
  // pending for the check after the loop.
  auto endCell = [&] {
    row.push_back(cell);
    cell.clear();
    cellStarted = false;
  };
  while (i < text.size()) {
    char c = text[i];
    // Inside quotes, commas and line ends are plain data, so this branch comes first and leaves
    // with continue before the separators are looked at.
    if (quoted) {
      if (c == '"') {
        // A doubled quote stands for one quote character and does not close the cell: "a""b" gives
        // a"b. Both bytes are skipped at once, so the second one is not taken for a closing quote.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell += '"';
          i += 2;
          continue;
        }
        quoted = false;
        ++i;
        continue;
      }
      cell += c;
      ++i;
      continue;
    }
    if (c == '"') {
      // A quote may open a cell only while nothing has been collected for it. On failure the
      // caller gets no rows and has to look at *error, since an empty text gives no rows either.
      if (!cell.empty()) {
        *error = "a quote inside an unquoted cell at byte " + std::to_string(i);
        return {};
      }
      quoted = cellStarted = true;
      ++i;
    } else if (c == ',') {
      endCell();
      // A comma promises another cell. The text 'a,' without a line end therefore gives two cells,
      // the second one empty.
      cellStarted = true;
      ++i;
    } else if (c == '\r' || c == '\n') {
      // A line end closes the row whatever it holds, so a blank line between two rows gives a row
      // of one empty cell. That row then fails the checks which compare the number of cells with
      // the number of columns.
      endCell();
      rows.push_back(row);
      row.clear();
      // CR LF is stepped over as one line end. Taken byte by byte, it would add a row with one
      // empty cell after every line.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    } else {
      cell += c;
      cellStarted = true;
      ++i;
    }
  }
  if (quoted) {
    *error = "an unclosed quote";
    return {};
  }
  // This keeps a last line that has no line end. After a text that does end with one, all three
  // conditions are false and no extra row appears.
  if (cellStarted || !cell.empty() || !row.empty()) {
    endCell();
    rows.push_back(row);
  }
  return rows;
}

// A field definition, used both for the header cells of a CSV file and for the rows of Struct.csv.
// For type N the width counts the sign and the decimal point: 123.45 needs width 6 with dec 2.
struct Column {
  std::string name;
  char type = 'C';
  int width = 0;
  int dec = 0;
};

// A parsed source file. The header line is turned into columns and is not kept in rows, so rows[0]
// is the second line of the file.
struct CsvTable {
  fs::path path;
  std::vector<Column> columns;
  std::vector<Row> rows;  // UTF-8 cells, as written
  // The match is exact and respects case. The answer is a zero-based index or -1, so a caller must
  // test it before using it as a subscript.
  int col(const std::string& name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i].name == name) return int(i);
    return -1;
  }
  // Throws for an unknown column, and through at() for a row too short to hold it, so a malformed
  // source stops the test with an exception instead of reading past the row. The reference points
  // into r and lives as long as that row.
  const std::string& cell(const Row& r, const std::string& name) const {
    int c = col(name);
    if (c < 0) throw std::runtime_error(path.string() + ": no column " + name);
    return r.at(std::size_t(c));
  }
};

// Reads an unsigned decimal number; a sign, a blank or an empty text sets *ok to false and returns
// 0. The limit of 9 digits keeps the sum inside a 32-bit int: 999999999 fits, while some ten-digit
// values would overflow.
int toInt(const std::string& s, bool* ok) {
  if (s.empty() || s.size() > 9) {
    *ok = false;
    return 0;
  }
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') {
      *ok = false;
      return 0;
    }
    v = v * 10 + (c - '0');
  }
  *ok = true;
  return v;
}

// The rule for field names and aliases: 1 to 10 characters, a capital Latin letter first, then
// capitals, digits or underscores. The test for an empty text has to come first because n[0] is
// read in the same condition.
bool validName(const std::string& n) {
  if (n.empty() || n.size() > 10 || n[0] < 'A' || n[0] > 'Z') return false;
  for (char c : n)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// A header cell NAME:TYPE:WIDTH:DEC (WIDTH may be left out for D and L, DEC defaults to 0).
std::optional<Column> parseHeaderCell(const std::string& cell) {
  std::vector<std::string> parts;
  std::stringstream ss(cell);
  std::string p;
  while (std::getline(ss, p, ':')) parts.push_back(p);
  // The type must be exactly one character, because parts[1][0] is taken as the type below. An
  // empty or longer type text ends here.
  if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1) return std::nullopt;
  Column c;
  c.name = parts[0];
  c.type = parts[1][0];
  if (!validName(c.name)) return std::nullopt;
  bool ok = true;
  // D and L have a fixed width whatever the header says. C and N have no default, so a header such
  // as NAME:C is refused.
  switch (c.type) {
    case 'D': c.width = 8; break;
    case 'L': c.width = 1; break;
    case 'C': case 'N':
      if (parts.size() < 3) return std::nullopt;
      c.width = toInt(parts[2], &ok);
      if (!ok) return std::nullopt;
      break;
    default: return std::nullopt;
  }
  // A width written for D or L has to agree with the fixed one: DATE_BEG:D:8 is accepted and
  // DATE_BEG:D:10 is refused.
  if (parts.size() >= 3 && (c.type == 'D' || c.type == 'L')) {
    int w = toInt(parts[2], &ok);
    if (!ok || w != c.width) return std::nullopt;
  }
  // Decimals make sense for N alone. Other types may still spell out a zero, as in NAME:C:10:0.
  if (parts.size() == 4) {
    c.dec = toInt(parts[3], &ok);
    if (!ok || (c.type != 'N' && c.dec != 0)) return std::nullopt;
  }
  if (c.type == 'C' && (c.width < 1 || c.width > 65534)) return std::nullopt;
  // A number with decimals needs room for the point and at least one digit before it, hence dec
  // may be at most width - 2. N 5.3 passes with 3 <= 3, and N 4.3 fails with 3 > 2.
  if (c.type == 'N' && (c.width < 1 || c.width > 20 || (c.dec > 0 && c.dec > c.width - 2)))
    return std::nullopt;
  return c;
}

// Throws std::runtime_error when the file cannot be read, breaks the CSV rules, is empty or has a
// bad header cell. It does not compare row lengths with the header; the tests that check every
// cell do that.
CsvTable readTable(const fs::path& path) {
  // Binary mode hands the line ends to parseCsv unchanged, so the result does not depend on how
  // the platform translates them.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream buf;
  buf << in.rdbuf();
  // parseCsv writes to error only when it fails, so the text must start empty for the test below
  // to mean success.
  std::string error;
  std::vector<Row> rows = parseCsv(buf.str(), &error);
  if (!error.empty()) throw std::runtime_error(path.string() + ": " + error);
  if (rows.empty()) throw std::runtime_error(path.string() + ": no header");
  CsvTable t;
  t.path = path;
  for (const std::string& h : rows[0]) {
    auto c = parseHeaderCell(h);
    if (!c) throw std::runtime_error(path.string() + ": bad header cell '" + h + "'");
    t.columns.push_back(*c);
  }
  t.rows.assign(rows.begin() + 1, rows.end());
  return t;
}

// Code points of a UTF-8 text, and the number of them that CP866 cannot hold.
int codePoints(const std::string& s) {
  // Continuation bytes of UTF-8 have the form 10xxxxxx and are not counted, so each character
  // counts once, by its first byte. The text "Автомат" has 14 bytes and gives 7.
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
// Short name for the conversion to CP866, the encoding in which widths, keys and expressions are
// handled here. One character takes one byte there, so size() of the result is the width in the
// table.
std::string cp(const std::string& utf8) { return plat::text::fromUtf8(utf8); }
// Holds when the conversion gives exactly one byte for each code point; any other length means
// that some character did not map one to one.
bool cp866Only(const std::string& utf8) { return int(cp(utf8).size()) == codePoints(utf8); }

// Why a cell does not fit its column ("" when it does).
std::string cellFault(const Column& c, const std::string& v) {
  switch (c.type) {
    case 'C':
      // This test precedes the length test because the converted length means something only if
      // each character became one byte. The length is then measured in CP866: a name of 50
      // Cyrillic letters fits C 50 although it takes 100 bytes in the source.
      if (!cp866Only(v)) return "a character CP866 lacks";
      if (int(cp(v).size()) > c.width) return "longer than " + std::to_string(c.width);
      return "";
    case 'D': {
      // An empty cell is a blank date and is allowed. So are empty L and N cells, which
      // Record::setText turns into false and 0.
      if (v.empty()) return "";
      // The text must come back unchanged from stod and dtos. A text that was parsed into some
      // other day would thus be caught as well as one that gives no date.
      if (v.size() != 8 || Date::stod(v).empty() || Date::stod(v).dtos() != v) return "not a date yyyymmdd";
      return "";
    }
    case 'L':
      return (v.empty() || v == "T" || v == "F") ? "" : "not T or F";
    case 'N': {
      if (v.empty()) return "";
      // i is 1 for a negative number. It serves twice: to skip the sign when the digits are cut
      // out, and to count the sign in the length below.
      std::size_t i = (v[0] == '-') ? 1 : 0;
      std::size_t dot = v.find('.');
      std::string whole = v.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
      std::string frac = dot == std::string::npos ? "" : v.substr(dot + 1);
      auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
      };
      // A number needs at least one digit before the point, so '.5' and '-' are refused. A second
      // point lands in frac and fails the digit test, as in '1.2.3'.
      if (whole.empty() || !digits(whole) || !digits(frac)) return "not a number";
      if (int(frac.size()) > c.dec) return "more decimals than " + std::to_string(c.dec);
      // The length is that of the stored number with all its decimals, not of the text. '-12.5'
      // has 5 characters but in a field with dec 2 it needs 1 + 2 + 1 + 2 = 6, so it fits N 6.2
      // and not N 5.2.
      int len = int(i + whole.size()) + (c.dec > 0 ? 1 + c.dec : 0);
      if (len > c.width) return "does not fit N " + std::to_string(c.width) + "." + std::to_string(c.dec);
      return "";
    }
  }
  return "unknown type";
}

// ---- the dictionary --------------------------------------------------------------------------------

struct Entry {
  // The number under which rows of Struct.csv and Ntx.csv name their entry in NPPLIST.
  int npp = 0;
  std::string alias, text, path, myAlias;  // UTF-8 as written
  // The order is that of the rows in Struct.csv and is significant: it gives the field positions
  // which the tests compare.
  std::vector<Column> fields;
  std::vector<std::pair<int, std::string>> keys;  // index number, key text, in file order
};

// The three sources as read, together with the entries joined from them. Tests of the format use
// the raw tables, tests of the content use entries.
struct Dictionary {
  CsvTable list, str, ntx;
  std::vector<Entry> entries;
  // Rows whose NPPLIST matches no entry are noted here too. Reading goes on after a fault, so that
  // one run collects them all.
  std::vector<std::string> faults;  // rows that could not be read as numbers
  // Letter case is ignored but the whole alias must match, so SUMSMO does not find SUMSMOM. The
  // pointer leads into entries, and for the shared dictionary it stays valid until the program
  // ends; nullptr means that there is no such entry.
  const Entry* find(const std::string& alias) const {
    std::string a = plat::text::upper(alias);
    for (const Entry& e : entries)
      if (plat::text::upper(e.alias) == a) return &e;
    return nullptr;
  }
};

// The dictionary is read on the first call and shared by all tests. If a source cannot be read,
// the exception leaves the static uninitialised, so the next test that calls this tries again and
// fails with the same message.
const Dictionary& dict() {
  static const Dictionary d = [] {
    Dictionary d;
    d.list = readTable(kDict / "list.csv");
    d.str = readTable(kDict / "Struct.csv");
    d.ntx = readTable(kDict / "Ntx.csv");
    // Maps an entry number to its index in entries. An index stays right while the vector grows,
    // where a pointer could be left dangling.
    std::map<int, std::size_t> byNpp;
    bool ok = true;
    for (const Row& r : d.list.rows) {
      Entry e;
      e.npp = toInt(d.list.cell(r, "NPP"), &ok);
      // The entry is kept with number 0 even when its number is unreadable, so its other
      // properties are still tested; the check for a positive number then fails too.
      if (!ok) d.faults.push_back("list.csv: NPP '" + d.list.cell(r, "NPP") + "'");
      e.alias = d.list.cell(r, "ALIAS");
      e.text = d.list.cell(r, "TEXT");
      e.path = d.list.cell(r, "PATH");
      e.myAlias = d.list.cell(r, "MYALIAS");
      byNpp[e.npp] = d.entries.size();
      d.entries.push_back(e);
    }
    for (const Row& r : d.str.rows) {
      int n = toInt(d.str.cell(r, "NPPLIST"), &ok);
      Column c;
      c.name = d.str.cell(r, "NAME");
      std::string type = d.str.cell(r, "TYPE");
      // A type text that is not exactly one character becomes '?', which the test of field types
      // rejects. The row itself is not counted as a fault here.
      c.type = type.size() == 1 ? type[0] : '?';
      bool okW = true, okD = true;
      c.width = toInt(d.str.cell(r, "LENGTH"), &okW);
      c.dec = toInt(d.str.cell(r, "DEC"), &okD);
      // The fields can be attached only when the entry number is known, and a width or dec read as
      // 0 by mistake would spoil the tests of lengths. Such a row is recorded and left out.
      if (!ok || !okW || !okD || !byNpp.count(n)) {
        d.faults.push_back("Struct.csv: row of entry '" + d.str.cell(r, "NPPLIST") + "' field '" + c.name + "'");
        continue;
      }
      d.entries[byNpp[n]].fields.push_back(c);
    }
    for (const Row& r : d.ntx.rows) {
      int n = toInt(d.ntx.cell(r, "NPPLIST"), &ok);
      bool okK = true;
      int k = toInt(d.ntx.cell(r, "NPP"), &okK);
      if (!ok || !okK || !byNpp.count(n)) {
        d.faults.push_back("Ntx.csv: row of entry '" + d.ntx.cell(r, "NPPLIST") + "'");
        continue;
      }
      // The index number is stored as written. Whether the numbers run from 1 without gaps is left
      // to a test of its own.
      d.entries[byNpp[n]].keys.push_back({k, d.ntx.cell(r, "INDEXKEY")});
    }
    return d;
  }();
  return d;
}

// ---- records over a field list ---------------------------------------------------------------------

// One record of a table laid out by a dictionary field list; every field starts blank.
class Record : public plat::expr::FieldSource {
 public:
  // The record keeps a reference to the field list and not a copy, so the list must outlive it.
  // The tests pass the fields of dictionary entries, which last for the whole run.
  explicit Record(const std::vector<Column>& cols) : cols_(cols), vals_(cols.size()) {
    for (std::size_t i = 0; i < cols_.size(); ++i) vals_[i] = blank(cols_[i]);
  }
  // Positions count from 1, and 0 means that there is no such field. The name sought is raised to
  // upper case but the stored names are not, which works because validName admits capitals alone.
  int fieldPos(std::string_view name) const override {
    std::string n = plat::text::upper(name);
    for (std::size_t i = 0; i < cols_.size(); ++i)
      if (cols_[i].name == n) return int(i) + 1;
    return 0;
  }
  // Takes a position counted from 1. Position 0 wraps round to a huge index and at() throws, so a
  // name that was not found cannot quietly read the first field.
  Value fieldGet(int pos) const override { return vals_.at(std::size_t(pos - 1)); }
  plat::expr::FieldInfo fieldInfo(int pos) const override {
    const Column& c = cols_.at(std::size_t(pos - 1));
    return {c.type, c.width, c.dec};
  }
  // The evaluator sees a one-row table: the record is never deleted and its number is 1.
  bool deleted() const override { return false; }
  long recNo() const override { return 1; }

  // Sets a field from its CSV text (UTF-8; C is padded to the width as the table stores it).
  void setText(const std::string& name, const std::string& utf8) {
    int p = fieldPos(name);
    if (p == 0) throw std::runtime_error("no field " + name);
    const Column& c = cols_[std::size_t(p - 1)];
    Value& v = vals_[std::size_t(p - 1)];
    switch (c.type) {
      // The conversion comes before the padding, because the width counts CP866 bytes. Padding the
      // UTF-8 text would leave Cyrillic names short, and keys made from them would differ in
      // length.
      case 'C': v = Value(plat::padr(cp(utf8), c.width)); break;
      // The width and decimals travel with the number, and STR without a length depends on them:
      // 27 in a field N 4 enters a key as '  27'. An empty cell is stored as 0.
      case 'N': v = Value::num(utf8.empty() ? 0.0 : plat::parseNumber(utf8), c.width, c.dec); break;
      case 'D': v = Value(Date::stod(utf8)); break;
      case 'L': v = Value(utf8 == "T"); break;
    }
  }
  // Fields are matched by name, so the order of the CSV columns does not matter, and columns that
  // the record lacks are passed over. The row must have a cell for each column, since r[i] is not
  // range-checked.
  void setRow(const CsvTable& t, const Row& r) {
    for (std::size_t i = 0; i < t.columns.size(); ++i)
      if (fieldPos(t.columns[i].name)) setText(t.columns[i].name, r[i]);
  }

 private:
  // Blank values still have the full width of their field, spaces for C and a zero of the given
  // width for N. This is what lets a key be measured on a blank record.
  static Value blank(const Column& c) {
    switch (c.type) {
      case 'N': return Value::num(0, c.width, c.dec);
      case 'D': return Value(Date());
      case 'L': return Value(false);
      default: return Value(std::string(std::size_t(c.width), ' '));
    }
  }
  const std::vector<Column>& cols_;
  std::vector<Value> vals_;
};

const char* const kProgramDir = "C:\\RVMO\\";

// The program-wide directory variables with the values the demo installation gives them.
void setDirectoryVariables() {
  // The variable store belongs to the whole program, so the values outlive the test that sets
  // them. Tests that evaluate directory expressions or index keys over it call this first and do
  // not depend on the order in which tests run.
  auto& v = plat::expr::vars();
  v.declarePublic("CPATHDAT", Value("C:\\RVMO\\DAT\\"));
  v.declarePublic("CPATHPRJ", Value("C:\\RVMO\\PRJ\\"));
  v.declarePublic("CPATHECO", Value("C:\\RVMO\\ECO\\"));
  v.declarePublic("CPATHEXP", Value("C:\\RVMO\\EXPORT\\"));
  v.declarePublic("CPATHIMP", Value("C:\\RVMO\\IMPORT\\"));
  v.declarePublic("CPATHDOC", Value("C:\\RVMO\\DOC\\"));
  // The work directory lies outside the program directory, so a dictionary entry placed there
  // would fail the test that shared tables lie in the installation.
  v.declarePublic("CPATHTMP", Value("C:\\TMP\\RGS2004D\\01\\"));
  v.declarePublic("PCEXEPATH", Value(kProgramDir));
}

// The expression is compiled for each call with the record at hand, which lets the evaluator
// resolve field names. The key text is converted to CP866 first because it may hold literals that
// must match the record's bytes.
std::string keyOn(const Entry&, const std::string& key, const Record& rec) {
  auto compiled = plat::expr::compile(cp(key), &rec);
  return plat::expr::keyOf(*compiled, rec);
}

// The search goes by index number and not by place in the list. A missing index throws, which ends
// the calling test with the alias and number in the message.
std::string keyOfOrder(const Entry& e, int order, const Record& rec) {
  for (const auto& [n, k] : e.keys)
    if (n == order) return keyOn(e, k, rec);
  throw std::runtime_error(e.alias + " has no index " + std::to_string(order));
}

// ---- the demo tables -------------------------------------------------------------------------------

struct DemoTable {
  fs::path rel;  // relative to data/demo
  CsvTable table;
  // Points into the shared dictionary, so two tables belong to the same entry exactly when their
  // pointers are equal.
  const Entry* entry = nullptr;  // nullptr: not a dictionary table (SETUP)
};

// The dictionary entry of a table file: the entry of the same name, or for the year registers
// ("ved2025") the entry of the register.
const Entry* entryOfFile(const std::string& stem) {
  // A direct match wins, so an entry whose own name looked like a register with a year would still
  // be found under that name.
  if (const Entry* e = dict().find(stem)) return e;
  // Three letters and a four-digit year: "ved2025" gives VED. The length is tested first, which
  // keeps stem.end() - 4 inside the text.
  if (stem.size() == 7 && std::all_of(stem.end() - 4, stem.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::string base = plat::text::upper(stem.substr(0, 3));
    if (base == "VED" || base == "PAR" || base == "EXT") return dict().find(base);
  }
  return nullptr;
}

// Reads every CSV file below data/demo once and keeps it for all tests. A file that cannot be
// parsed throws, so each test that asks for the demo tables then fails.
const std::vector<DemoTable>& demoTables() {
  static const std::vector<DemoTable> all = [] {
    std::vector<DemoTable> v;
    for (const auto& de : fs::recursive_directory_iterator(kDemo)) {
      if (!de.is_regular_file()) continue;
      std::string ext = plat::text::upper(de.path().extension().string());
      if (ext != ".CSV") continue;
      DemoTable t;
      t.rel = fs::relative(de.path(), kDemo);
      t.table = readTable(de.path());
      t.entry = entryOfFile(de.path().stem().string());
      v.push_back(std::move(t));
    }
    // The directory iterator gives files in no specified order. Sorting makes the order of failure
    // messages the same on every machine.
    std::sort(v.begin(), v.end(), [](const DemoTable& a, const DemoTable& b) { return a.rel < b.rel; });
    return v;
  }();
  return all;
}

// The path is relative to data/demo and is compared as written, including letter case. A missing
// table throws, so no test can pass by looping over nothing.
const DemoTable& demo(const std::string& rel) {
  for (const DemoTable& t : demoTables())
    if (t.rel == fs::path(rel)) return t;
  throw std::runtime_error("no demo table " + rel);
}

// The cells are returned as text. Comparisons made with them are therefore textual: the same code
// written as '1' and '01' would count as two.
std::vector<std::string> column(const DemoTable& t, const std::string& name) {
  std::vector<std::string> out;
  for (const Row& r : t.table.rows) out.push_back(t.table.cell(r, name));
  return out;
}

// ---- dictionary format -----------------------------------------------------------------------------

TEST(Dictionary, SourcesHaveTheFieldsOfTheDictionaryTables) {
  // One required column of a source. Widths are lower limits, so a source may use a wider column
  // but not one that would cut values off.
  struct Need {
    const CsvTable* table;
    const char* name;
    char type;
    int minWidth;
  };
  const Dictionary& d = dict();
  const Need needs[] = {
      {&d.list, "NPP", 'N', 1},     {&d.list, "ALIAS", 'C', 8},    {&d.list, "TEXT", 'C', 35},
      {&d.list, "PATH", 'C', 20},   {&d.list, "MYALIAS", 'C', 7},  {&d.str, "NPPLIST", 'N', 1},
      {&d.str, "NAME", 'C', 10},    {&d.str, "TYPE", 'C', 1},      {&d.str, "LENGTH", 'N', 5},
      {&d.str, "DEC", 'N', 1},      {&d.str, "TEXT", 'C', 1},      {&d.ntx, "NPPLIST", 'N', 1},
      {&d.ntx, "NPP", 'N', 2},      {&d.ntx, "INDEXKEY", 'C', 250},
  };
  for (const Need& n : needs) {
    int c = n.table->col(n.name);
    // This has to be an ASSERT, because c is used as a subscript in the next statement.
    ASSERT_GE(c, 0) << n.table->path << " lacks " << n.name;
    const Column& col = n.table->columns[std::size_t(c)];
    EXPECT_EQ(col.type, n.type) << n.table->path << " " << n.name;
    EXPECT_GE(col.width, n.minWidth) << n.table->path << " " << n.name;
    // The name is turned into a std::string so that the texts are compared; == on two char
    // pointers would compare addresses. TYPE has to be exactly one wide because the type is a
    // single letter.
    if (n.name == std::string("TYPE")) {
      EXPECT_EQ(col.width, 1);
    }
  }
  // Struct and Ntx rows refer to entries by number: the number columns must be wide enough.
  EXPECT_GE(d.str.columns[std::size_t(d.str.col("NPPLIST"))].width,
            int(std::to_string(d.entries.size()).size()));
}

TEST(Dictionary, EveryCellFitsItsColumn) {
  const Dictionary& d = dict();
  // The message part is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(d.faults.empty()) << d.faults.front();
  for (const CsvTable* t : {&d.list, &d.str, &d.ntx})
    for (std::size_t r = 0; r < t->rows.size(); ++r) {
      // Rows are counted from 0 without the header, so row r stands on line r + 2 as long as no
      // earlier cell contains a line break. The sizes must agree before the inner loop indexes
      // both by the same c.
      ASSERT_EQ(t->rows[r].size(), t->columns.size()) << t->path << " line " << r + 2;
      for (std::size_t c = 0; c < t->columns.size(); ++c) {
        std::string f = cellFault(t->columns[c], t->rows[r][c]);
        EXPECT_EQ(f, "") << t->path << " line " << r + 2 << " " << t->columns[c].name << " '" << t->rows[r][c] << "'";
      }
    }
}

TEST(Dictionary, EntriesAreUniqueAndNamedAsFiles) {
  std::set<int> npps;
  std::set<std::string> aliases, workAliases;
  for (const Entry& e : dict().entries) {
    EXPECT_GT(e.npp, 0) << e.alias;
    // insert() reports in second whether the value was new, so one pass over the entries finds the
    // repeats. A repeated number would also hand all fields to the later entry when the dictionary
    // is joined.
    EXPECT_TRUE(npps.insert(e.npp).second) << "entry number " << e.npp << " twice";
    EXPECT_TRUE(validName(e.alias)) << e.alias;
    EXPECT_EQ(e.alias, plat::text::upper(e.alias)) << "ALIAS is stored in upper case";
    EXPECT_TRUE(aliases.insert(e.alias).second) << "ALIAS " << e.alias << " twice";
    EXPECT_FALSE(e.text.empty()) << e.alias << " has no description";
    // MYALIAS may be empty for any number of entries. Where it is given it must be unique without
    // regard to letter case.
    if (!e.myAlias.empty()) {
      EXPECT_TRUE(validName(e.myAlias)) << e.myAlias;
      EXPECT_TRUE(workAliases.insert(plat::text::upper(e.myAlias)).second) << "MYALIAS " << e.myAlias << " twice";
    }
  }
}

// An entry is found by the first row in creation order whose ALIAS begins with the name sought, so
// an entry whose name begins another's must come first, or it could never be found.
TEST(Dictionary, AnEntryWhoseNameBeginsAnothersComesFirst) {
  // Every ordered pair is compared, with the entry number standing for the creation order. SUMSMO
  // begins SUMSMOM, so SUMSMO must have the lower number; the strict length test leaves equal
  // names to the uniqueness test.
  for (const Entry& a : dict().entries)
    for (const Entry& b : dict().entries)
      if (&a != &b && b.alias.size() > a.alias.size() && b.alias.rfind(a.alias, 0) == 0) {
        EXPECT_LT(a.npp, b.npp) << a.alias << " must be created before " << b.alias;
      }
}

TEST(Dictionary, FieldsHaveKnownTypesAndSoundWidths) {
  for (const Entry& e : dict().entries) {
    EXPECT_FALSE(e.fields.empty()) << e.alias << " has no fields";
    int recordLength = 1;  // the deleted flag
    for (const Column& c : e.fields) recordLength += c.width;
    // A DBF header stores the record length in 16 bits, so the flag byte and all widths together
    // may not exceed 65535.
    EXPECT_LE(recordLength, 65535) << e.alias;
    EXPECT_LE(e.fields.size(), 1000u) << e.alias;
    std::set<std::string> names;
    for (const Column& c : e.fields) {
      SCOPED_TRACE(e.alias + "." + c.name);
      EXPECT_TRUE(validName(c.name)) << "field name";
      EXPECT_TRUE(names.insert(c.name).second) << "field twice";
      // The test stops at an unknown type, including the '?' that stands for a type text of the
      // wrong length, because the switch below has no branch for it.
      ASSERT_NE(std::string("CNDL").find(c.type), std::string::npos) << "type " << c.type;
      EXPECT_GT(c.width, 0);
      switch (c.type) {
        case 'D': EXPECT_EQ(c.width, 8); EXPECT_EQ(c.dec, 0); break;
        case 'L': EXPECT_EQ(c.width, 1); EXPECT_EQ(c.dec, 0); break;
        case 'C': EXPECT_LE(c.width, 65534); EXPECT_EQ(c.dec, 0); break;
        case 'N':
          EXPECT_LE(c.width, 20);
          // The limit is the one applied to header cells: two places are kept for a digit and the
          // point, so N 6.4 is the tightest field with four decimals.
          if (c.dec > 0) {
            EXPECT_LE(c.dec, c.width - 2);
          }
          break;
      }
    }
  }
}

// A stamped table ends with the operator, date and time of the last change, in that order.
TEST(Dictionary, StampedTablesEndWithTheChangeStamp) {
  const Entry* opr = dict().find("OPER");
  ASSERT_NE(opr, nullptr);
  // The operator's code is the first field of OPER. The stamp repeats that code, so NPPOPER must
  // be equally wide wherever it stands.
  int oprWidth = opr->fields.at(0).width;
  for (const char* alias : {"SUMSMO", "SUMSMOM", "PLANY", "PLANM", "OTHER", "KOEFF", "KFT", "LICENZ"}) {
    const Entry* e = dict().find(alias);
    ASSERT_NE(e, nullptr) << alias;
    // At least four fields means one of data before the three of the stamp. It also keeps n - 3
    // from wrapping round, as n is unsigned.
    ASSERT_GE(e->fields.size(), 4u);
    const auto& f = e->fields;
    std::size_t n = f.size();
    EXPECT_EQ(f[n - 3].name, "NPPOPER") << alias;
    EXPECT_EQ(f[n - 3].type, 'N') << alias;
    EXPECT_EQ(f[n - 3].width, oprWidth) << alias;
    EXPECT_EQ(f[n - 2].name, "DATEZAP") << alias;
    EXPECT_EQ(f[n - 2].type, 'D') << alias;
    EXPECT_EQ(f[n - 1].name, "TIMEZAP") << alias;
    EXPECT_EQ(f[n - 1].type, 'C') << alias;
    EXPECT_EQ(f[n - 1].width, 8) << alias;
  }
}

// Widths and positions that the program's keys, relations and field-by-position reads rely on.
TEST(Dictionary, FieldsTheProgramReliesOn) {
  struct Want {
    const char* alias;
    const char* field;
    char type;
    int width;  // exact, or the minimum when `atLeast`
    int dec;
    bool atLeast;
  };
  const Want wants[] = {
      {"LPU", "NPP", 'N', 4, 0, false},          {"LPU", "NPPPREV", 'N', 4, 0, false},
      {"LPU", "NAME", 'C', 100, 0, true},        {"LPU", "CATEGORY", 'N', 1, 0, false},
      {"LPU", "FOMC", 'L', 1, 0, false},         {"LPUHIST", "NAME_FLD", 'C', 10, 0, false},
      {"LPUHIST", "TYPE_FLD", 'C', 1, 0, false}, {"SMO", "NPP", 'N', 2, 0, false},
      {"SMO", "SMO_ASSIGN", 'N', 2, 0, false},   {"SMO", "PRIZN_POP", 'N', 2, 0, true},
      {"FNS", "NPPLPU", 'N', 4, 0, false},       {"FNS", "SMOFIN", 'N', 2, 0, false},
      {"FNS", "SMO", 'N', 2, 0, false},          {"FNS", "STAC", 'N', 1, 0, false},
      {"FNS", "POP", 'N', 1, 0, false},          {"FNS", "YEARBEG", 'N', 4, 0, false},
      {"FNS", "MONTHBEG", 'N', 2, 0, false},     {"PLACE", "PLACE", 'N', 2, 0, false},
      {"PLACE", "FUNICUM", 'N', 1, 0, false},    {"PURP", "PURPOSE", 'C', 2, 0, false},
      {"SPECIAL", "NPP", 'N', 4, 0, false},      {"SPECIAL", "NAME", 'C', 50, 0, true},
      {"OPER", "NAME", 'C', 25, 0, false},       {"OPER", "PASS", 'C', 128, 0, true},
      {"OPER", "PREDIT", 'N', 1, 0, false},      {"EDT", "ALIAS", 'C', 7, 0, false},
      {"TAR", "COD_SPEC", 'N', 4, 0, false},     {"TAR", "CNT_VIS", 'N', 2, 0, false},
      {"TAR", "PURPOSE", 'C', 2, 0, false},      {"SPIMNS", "KOD_KL", 'C', 11, 0, false},
      {"KFT", "PARAM_EX", 'C', 15, 0, false},    {"KFT", "KOEFF", 'N', 5, 3, false},
      {"LICENZ", "PURPOSE", 'C', 2, 0, false},   {"ERR_NAT", "NPP", 'N', 4, 0, false},
      {"ERR_NAT", "MEK_ID", 'N', 3, 0, false},   {"HDR", "TIMEZAP", 'C', 8, 0, false},
      {"VED", "NPPLPU", 'N', 4, 0, false},       {"VED", "NPPDOCTOR", 'N', 4, 0, false},
      {"VED", "PLACE", 'N', 2, 0, false},        {"VED", "MUT_FD", 'N', 1, 0, false},
      {"VED", "LONG_R", 'N', 1, 0, false},       {"VED", "TYPE_R", 'N', 1, 0, false},
      {"VED", "CATEGORY", 'N', 1, 0, false},     {"VED", "OBR_VIS", 'N', 1, 0, false},
      {"VED", "SPEC1_FLD", 'C', 50, 0, false},   {"VED", "CODCITY", 'C', 11, 0, false},
      {"VED", "SMOFIN", 'C', 7, 0, false},       {"VED", "SMOFIN1", 'C', 7, 0, false},
      {"PAR", "COND_ID", 'N', 3, 0, false},      {"PAR", "SMOFIN", 'C', 7, 0, false},
  };
  for (const Want& w : wants) {
    const Entry* e = dict().find(w.alias);
    ASSERT_NE(e, nullptr) << w.alias;
    // Fields are found by name here, so this part of the test does not notice a changed order; the
    // positions that matter are checked at the end.
    auto it = std::find_if(e->fields.begin(), e->fields.end(), [&](const Column& c) { return c.name == w.field; });
    ASSERT_NE(it, e->fields.end()) << w.alias << "." << w.field;
    EXPECT_EQ(it->type, w.type) << w.alias << "." << w.field;
    // A minimum is used where a longer field is acceptable. Fields that enter keys need the exact
    // width, since one more character would shift all that follows in the key.
    if (w.atLeast) {
      EXPECT_GE(it->width, w.width) << w.alias << "." << w.field;
    } else {
      EXPECT_EQ(it->width, w.width) << w.alias << "." << w.field;
    }
    EXPECT_EQ(it->dec, w.dec) << w.alias << "." << w.field;
  }
  // Field-by-position reads: the data of the sums to withhold begin at field 10, of the plans at 3 / 4.
  auto pos = [](const char* alias, const char* field) {
    // Gives the position counted from 1, as fieldPos does, and 0 for an unknown table or field, so
    // a missing name fails the comparison and does not crash. A field inserted ahead of AVANS
    // would move it from 10 to 11 and fail here.
    const Entry* e = dict().find(alias);
    for (std::size_t i = 0; e && i < e->fields.size(); ++i)
      if (e->fields[i].name == field) return int(i) + 1;
    return 0;
  };
  EXPECT_EQ(pos("SUMSMO", "AVANS"), 10);
  EXPECT_EQ(pos("SUMSMOM", "NOPURP14"), 9);
  EXPECT_EQ(pos("PLANY", "VISPOL"), 3);
  EXPECT_EQ(pos("PLANM", "VISPOL"), 4);
  EXPECT_EQ(pos("PLANM", "NPPLPU"), 3);
  EXPECT_EQ(pos("OTHER", "SUM_MUN"), 4);
  EXPECT_EQ(pos("KOEFF", "KOEFF"), 4);
}

TEST(Dictionary, IndexesAreNumberedFromOneWithoutGaps) {
  for (const Entry& e : dict().entries) {
    std::vector<int> nums;
    for (const auto& k : e.keys) nums.push_back(k.first);
    // The numbers must also stand in ascending order in the file. Rows numbered 1, 3 fail at the
    // second row, where 2 is expected, and so do 1, 1.
    for (std::size_t i = 0; i < nums.size(); ++i) EXPECT_EQ(nums[i], int(i) + 1) << e.alias << " index row " << i + 1;
    // The run-time error handler rebuilds an index named by one digit after the table's name.
    EXPECT_LE(nums.size(), 9u) << e.alias;
  }
}

TEST(Dictionary, KeysCompileAndGiveAKeyOnABlankRecord) {
  setDirectoryVariables();
  // The declared width of INDEXKEY is the limit for the key texts, so the test follows the source
  // if that column is widened.
  int keyColumn = dict().ntx.columns[std::size_t(dict().ntx.col("INDEXKEY"))].width;
  for (const Entry& e : dict().entries) {
    // A blank record is enough: compiling needs the names and types of the fields, and their blank
    // values already have full width.
    Record blank(e.fields);
    for (const auto& [n, key] : e.keys) {
      SCOPED_TRACE(e.alias + " index " + std::to_string(n) + ": " + key);
      EXPECT_LE(int(key.size()), keyColumn);
      // Errors are caught for each key separately, so one bad expression is reported with its text
      // and the rest are still tried.
      try {
        auto compiled = plat::expr::compile(cp(key), &blank);
        int size = plat::expr::keySize(*compiled, blank);
        EXPECT_GE(size, 1);
        EXPECT_LE(size, 256);
      } catch (const plat::Error& err) {
        ADD_FAILURE() << err.what();
      }
    }
  }
}

TEST(Dictionary, DirectoryExpressionsEvaluateToADirectory) {
  setDirectoryVariables();
  // The entries allowed to have an empty PATH. Adding such an entry to the dictionary means adding
  // it here as well.
  const std::set<std::string> elsewhere = {"VED", "PAR", "EXT", "NATIV12", "NATIV13", "NATIV14", "NATIV15", "XNATIVE"};
  for (const Entry& e : dict().entries) {
    SCOPED_TRACE(e.alias + ": PATH '" + e.path + "'");
    if (e.path.empty()) {
      EXPECT_TRUE(elsewhere.count(e.alias)) << "only the year registers and the templates have no directory";
      EXPECT_TRUE(e.myAlias.empty()) << "an entry without a directory is not opened at start";
      // Without a path there is no expression to compile, so the remaining checks do not apply.
      continue;
    }
    // The classifiers that only the receive opens (its families, and the tables it opens for a
    // look-up) are made by the rebuild and mkinst but not opened at start.
    static const std::set<std::string> receiveOnly = {
        "N001", "N002", "N003", "N004", "N005", "N006", "N007", "N008", "N009", "N010", "N011",
        "N012", "N013", "N014", "N015", "N016", "N017", "N018", "N019", "N020", "N021", "V031",
        "V032", "V036", "UNITS", "GMDN", "PVLP", "REABSPC", "REABUSL", "IROKSO", "V001", "V028",
        "V029", "DNSPC", "MGI", "MKB_O", "TNM"};
    if (receiveOnly.count(e.alias)) {
      EXPECT_TRUE(e.myAlias.empty()) << "opened only by the receive";
      EXPECT_EQ(e.path, "CPATHECO") << "a classifier lies in the classifier directory";
    } else {
      EXPECT_FALSE(e.myAlias.empty()) << "a shared table is opened at start";
    }
    try {
      auto compiled = plat::expr::compile(cp(e.path));
      // The expression is evaluated without a record. It can therefore use the directory variables
      // set above but no fields.
      std::string dir = plat::expr::evalText(*compiled, {});
      // back() on an empty text is undefined, hence the ASSERT in front of the check for the
      // closing backslash.
      ASSERT_FALSE(dir.empty());
      EXPECT_EQ(dir.back(), '\\');
      // rfind with start 0 looks at the beginning only, so this reads as 'starts with the program
      // directory'.
      EXPECT_EQ(dir.rfind(kProgramDir, 0), 0u) << dir << ": a shared table lies in the installation";
    } catch (const plat::Error& err) {
      ADD_FAILURE() << err.what();
    }
  }
}

// The register templates: the fields the receive reads, with the widths its keys and checks rely
// on, and every field that the work copy computes with the definition the work copy gives it (a
// template that disagreed would have the field redefined, losing the received value).
TEST(Dictionary, TemplatesOfReceivedRegisters) {
  struct Def {
    const char* name;
    char type;
    int width;
    int dec;
  };
  // Each of these fields must be present in all four templates with this type and width. Their
  // decimals are not compared.
  const Def fixed[] = {
      {"GUID1", 'C', 32, 0},   {"GUID2", 'C', 32, 0},  {"GUID3", 'C', 32, 0},   {"COD_LPU", 'N', 4, 0},
      {"ATTACH", 'N', 4, 0},   {"PLACE", 'N', 2, 0},   {"PURPOSE", 'C', 2, 0},  {"COD_SPEC", 'N', 4, 0},
      {"USL_OK", 'N', 1, 0},   {"FOR_POM", 'N', 1, 0}, {"VPOLIC", 'N', 1, 0},   {"NOVOR", 'C', 9, 0},
      {"COD_SMO", 'C', 2, 0},  {"SEX", 'N', 1, 0},     {"DATE", 'D', 8, 0},     {"DATE_BEG", 'D', 8, 0},
      {"DATE_END", 'D', 8, 0}, {"DELETED", 'N', 1, 0}, {"COD_MKB", 'C', 7, 0},  {"IDDOCT", 'C', 12, 0},
      {"INV", 'C', 1, 0},      {"SG", 'N', 1, 0},      {"OBR_VIS", 'N', 1, 0},  {"P_CEL", 'C', 3, 0},
      {"OKATOG", 'C', 11, 0},  {"DOCTYPE", 'C', 2, 0}, {"LPU_REF", 'N', 4, 0},  {"KPG", 'N', 3, 0},
      {"KSG", 'N', 3, 0},      {"LPU_TO", 'N', 4, 0},  {"UIP", 'C', 16, 0},     {"NUMBER", 'C', 16, 0},
      {"TYP_VIPIS", 'N', 1, 0}, {"MSE", 'N', 1, 0},
  };
  // Computed fields of the work copy, as it defines them.
  const Def computed[] = {
      {"PR", 'N', 3, 0},         {"ID_GOSPIT", 'N', 6, 0},  {"MUT_FD", 'N', 1, 0},     {"CATEGORY", 'N', 1, 0},
      {"DISP_SPEC", 'N', 4, 0},  {"DISP_TYP", 'N', 2, 0},   {"DISP_LEVEL", 'N', 1, 0}, {"GZ", 'C', 2, 0},
      {"AGE_DISP", 'N', 5, 2},   {"DETAIL", 'N', 1, 0},     {"DISP_OPLAT", 'N', 1, 0}, {"SUMZAK", 'N', 10, 2},
      {"SUMGOSP", 'N', 11, 2},   {"OVER_BASE", 'N', 2, 0},  {"IDC", 'N', 3, 0},        {"BED_STAT", 'N', 4, 0},
      {"MYKPG", 'N', 3, 0},      {"MYKSG", 'N', 3, 0},      {"ID_SLUCH", 'N', 2, 0},   {"KSG_OPLAT", 'N', 1, 0},
      {"KPG_SLUCH", 'N', 3, 0},  {"KSG_SLUCH", 'N', 3, 0},  {"KOEFF", 'N', 6, 3},      {"SUMMA", 'N', 11, 2},
      {"SUMV2", 'N', 10, 2},     {"SUMP2", 'N', 10, 2},     {"ATTACH_NXT", 'N', 4, 0}, {"KOEF_IDS", 'C', 20, 0},
      {"SPEC1_T", 'N', 1, 0},    {"SPEC1_V", 'N', 4, 0},    {"SPEC1_FLD", 'C', 50, 0}, {"DIAL", 'N', 1, 0},
      {"DATE_RUL", 'D', 8, 0},   {"LPU_FROM", 'N', 4, 0},   {"LVL", 'C', 3, 0},        {"DATE_TAR", 'D', 8, 0},
      {"DATE_TAR_D", 'D', 8, 0}, {"TAR1_D", 'D', 8, 0},     {"TAR2_D", 'D', 8, 0},     {"SIZETAR_ID", 'N', 2, 0},
      {"CNT_VISIT", 'N', 2, 0},  {"KVAL", 'C', 1, 0},       {"SUMD1_T", 'N', 1, 0},    {"SUMD2_T", 'N', 1, 0},
      {"SUMD1_V", 'N', 11, 2},   {"SUMD1_P", 'N', 11, 2},   {"SUMD2_V", 'N', 11, 2},   {"SUMD2_P", 'N', 11, 2},
      {"DZP", 'N', 6, 4},        {"KOEF_PRI", 'N', 4, 2},
  };
  // Returns a pointer into the entry's field list or nullptr, so that one helper serves both the
  // required fields and those that may be absent.
  auto field = [](const Entry& e, const char* name) -> const Column* {
    for (const Column& c : e.fields)
      if (c.name == name) return &c;
    return nullptr;
  };
  for (const char* alias : {"NATIV12", "NATIV13", "NATIV14", "NATIV15"}) {
    const Entry* e = dict().find(alias);
    ASSERT_NE(e, nullptr) << alias;
    EXPECT_TRUE(e->keys.empty()) << alias << ": a template has no index";
    for (const Def& d : fixed) {
      const Column* c = field(*e, d.name);
      ASSERT_NE(c, nullptr) << alias << " lacks " << d.name;
      EXPECT_EQ(c->type, d.type) << alias << "." << d.name;
      EXPECT_EQ(c->width, d.width) << alias << "." << d.name;
    }
    // A computed field may be missing from a template; it is compared only when present, and then
    // with its decimals, since a difference in any part would count as a different definition.
    for (const Def& d : computed)
      if (const Column* c = field(*e, d.name)) {
        EXPECT_EQ(c->type, d.type) << alias << "." << d.name;
        EXPECT_EQ(c->width, d.width) << alias << "." << d.name;
        EXPECT_EQ(c->dec, d.dec) << alias << "." << d.name;
      }
  }
  // The result of find can be dereferenced here because the loop above has already asserted that
  // NATIV15 exists.
  EXPECT_NE(field(*dict().find("NATIV15"), "SOC"), nullptr) << "the social status from January 2025";
  const Entry* x = dict().find("XNATIVE");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(field(*x, "GUID1"), nullptr);
  EXPECT_EQ(field(*x, "GUID1")->width, 32);
  for (const char* n : {"ONK_USL", "ONK_USL1", "ONK_USL2", "ONK_USL3", "ONK_USL4", "ONK_USL5", "ONK_USL6"})
    EXPECT_NE(field(*x, n), nullptr) << n;
}

// The start creates a missing shared table only through its first index, so a shared table without
// an index must be part of the installation.
TEST(Demo, SharedTablesWithoutAnIndexAreShipped) {
  for (const Entry& e : dict().entries) {
    // Entries without a directory are not shared tables, and those with an index can be created at
    // the start, so neither needs a shipped file.
    if (e.path.empty() || !e.keys.empty()) continue;
    bool shipped = false;
    // Comparing addresses is enough, as every demo table points into the same dictionary that this
    // loop walks.
    for (const DemoTable& t : demoTables()) shipped = shipped || t.entry == &e;
    EXPECT_TRUE(shipped) << e.alias << " has no index and no demo table";
  }
}

// ---- keys the program's seeks rely on ----------------------------------------------------------------

TEST(Keys, TerritoryOrderIsParentThenUpperCasedName) {
  const Entry* lpu = dict().find("LPU");
  ASSERT_NE(lpu, nullptr);
  const DemoTable& t = demo("DAT/LPU.csv");
  // Guards against a test that checks nothing: if the district were renamed or removed, the loop
  // would skip every row and still pass.
  bool seen = false;
  for (const Row& r : t.table.rows) {
    if (t.table.cell(r, "NAME") != "Дальний район"_utf8) continue;
    seen = true;
    Record rec(lpu->fields);
    rec.setRow(t.table, r);
    // The width is taken from the dictionary because only a minimum of 100 is fixed for NAME.
    int nameWidth = rec.fieldInfo(rec.fieldPos("NAME")).width;
    // Parent 27 in a field N 4 gives '  27', then comes the name in capitals padded to its full
    // width, 4 + nameWidth bytes in all. The expected text is a CP866 literal, since keys are
    // built in that encoding.
    EXPECT_EQ(keyOfOrder(*lpu, 2, rec), plat::padr("  27ДАЛЬНИЙ РАЙОН"_cp, 4 + nameWidth));
    EXPECT_EQ(keyOfOrder(*lpu, 1, rec), "2701");
  }
  EXPECT_TRUE(seen) << "the demo has the district 'Дальний район' of territory 27"_utf8;
}

TEST(Keys, TableDrivenKeys) {
  struct Case {
    const char* alias;
    int order;
    std::vector<std::pair<const char*, const char*>> values;  // CSV texts
    // An empty text marks the case whose key depends on the width of NAME and so has to be built
    // while the test runs.
    std::string expected;
  };
  // Fields not listed in a case stay blank. In the first case NPPLPU 0 gives '   0' in four
  // places, then SMO gives '99', STAC '2' and POP '1', together '   09921'. The spaces are part of
  // the key, so a changed field width shows up as a different text.
  const Case cases[] = {
      {"FNS", 1, {{"NPPLPU", "0"}, {"SMO", "99"}, {"STAC", "2"}, {"POP", "1"}}, "   09921"},
      {"FNS", 2, {{"NPPLPU", "101"}, {"SMOFIN", "3"}}, " 101 3"},
      {"KFT", 1, {{"YEAR", "2025"}, {"MONTH", "3"}, {"NPPLPU", "0"}, {"PLACE", "1"}, {"PURPOSE", " "},
                  {"PARAM_EX", " "}, {"TYP_CARE", "0"}},
       "2025 3   0 1" + std::string(2, ' ') + std::string(15, ' ') + "0"},
      {"EDT", 1, {{"PREDIT", "3"}, {"ALIAS", "sumsmo"}}, "3SUMSMO "},
      {"SMO", 1, {{"NPP", "3"}}, " 3"},
      {"SMOHIST", 1, {{"NPP", "57"}, {"DATE_BEG", "20240101"}}, "5720240101"},
      {"LPUHIST", 1, {{"NPP", "1"}, {"NAME_FLD", "CATEGORY"}, {"DATE_BEG", "20240101"}}, "   1CATEGORY  20240101"},
      {"ERR_NAT", 1, {{"NPP", "1043"}, {"DATE_BEG", "20250310"}}, "104320250310"},
      {"PCNT", 1, {{"TYP", "2"}, {"DAT", "20250315"}, {"COD_LPU", "1"}}, " 2202503   1"},
      {"DEN", 1, {{"TYPE_PRN", "1"}, {"SIZE_PAPER", "0"}, {"ORNT_PAPER", "1"}, {"LEN_LINE", "96"}}, "101 96"},
      {"REPORT", 1, {{"OPER_ID", "-3"}, {"MODE", "13"}, {"YEAR", "2025"}}, " -3132025"},
      {"LICENZ", 1, {{"NPPLPU", "1"}, {"NPPDOCTOR", "1001"}, {"PURPOSE", "Ф"_utf8}, {"DTBEGIN", "20190101"}},
       std::string("   11001Ф 20190101"_cp)},
      {"PURP", 1, {{"PLACE", "10"}, {"PURPOSE", "18"}}, "1018"},
      {"SPECIAL", 2, {{"FUNICUM", "4"}, {"NAME", "Терапевтические койки"_utf8}}, ""},
      {"SPIMNS", 1, {{"KOD_KL", "56401000000"}}, "56401000000"},
      {"KOEF", 1, {{"TYP", "1"}, {"TYP2", "0"}, {"USL_OK", "1"}, {"COD_LPU", "0"}, {"LVL", "3.0"}}, " 1 01   03.0"},
      {"LVL", 1, {{"USL_OK", "1"}, {"CATEGORY", "3"}, {"HMP", "0"}, {"COD_LPU", "2"}, {"DATEBEG", "20230101"}},
       "130   220230101"},
  };
  for (const Case& c : cases) {
    const Entry* e = dict().find(c.alias);
    ASSERT_NE(e, nullptr) << c.alias;
    Record rec(e->fields);
    // setText throws for an unknown field, so a field renamed in the dictionary fails the test
    // instead of leaving the value blank.
    for (const auto& [f, v] : c.values) rec.setText(f, v);
    std::string key = keyOfOrder(*e, c.order, rec);
    if (c.expected.empty()) {
      // Names are keyed upper-cased after the kind, padded to the field.
      EXPECT_EQ(key, plat::padr("4ТЕРАПЕВТИЧЕСКИЕ КОЙКИ"_cp, 1 + rec.fieldInfo(rec.fieldPos("NAME")).width)) << c.alias;
    } else {
      EXPECT_EQ(key, c.expected) << c.alias << " order " << c.order;
    }
  }
}

// Operators are ordered by their code as a number: batch operators (negative codes) first.
TEST(Keys, OperatorOrderIsNumeric) {
  const Entry* opr = dict().find("OPER");
  ASSERT_NE(opr, nullptr);
  std::vector<std::pair<std::string, int>> keyed;
  // The codes are given out of order and include negative ones. As plain text three wide they
  // would sort as '  0', '  1', '  2', ' -3', ' 10', '-12', because a space comes before a minus
  // sign and a minus before digits; the key has to avoid that.
  for (int code : {2, -3, 1, 0, -12, 10}) {
    Record rec(opr->fields);
    rec.setText("NPP", std::to_string(code));
    keyed.push_back({keyOfOrder(*opr, 1, rec), code});
  }
  // Pairs are compared by key first, byte by byte, as an index would order them. The code decides
  // only between equal keys.
  std::sort(keyed.begin(), keyed.end());
  std::vector<int> order;
  for (const auto& k : keyed) order.push_back(k.second);
  EXPECT_EQ(order, (std::vector<int>{-12, -3, 0, 1, 2, 10}));
}

// The register rows find their tariff through the relation the working year sets on VED and PAR.
TEST(Keys, RegisterRowsFindTheirTariff) {
  const Entry* tar = dict().find("TAR");
  const Entry* ved = dict().find("VED");
  const Entry* par = dict().find("PAR");
  ASSERT_TRUE(tar && ved && par);
  // All tariff keys of index 2. The rows of the registers are then turned into keys by the
  // relation expressions and looked up here, as a seek would do.
  std::set<std::string> tariffKeys;
  const DemoTable& tt = demo("DAT/TAR.csv");
  for (const Row& r : tt.table.rows) {
    Record rec(tar->fields);
    rec.setRow(tt.table, r);
    tariffKeys.insert(keyOfOrder(*tar, 2, rec));
  }
  // The four zeros take the places of MUT_FD, LONG_R, TYPE_R and CATEGORY, which the older
  // relation spells out. Each part must have the width it has in the tariff key, otherwise no row
  // is found.
  const std::string from2020 =
      "STR(NPPDOCTOR)+\"0000\"+STR(PLACE)+PURPOSE+STR(OBR_VIS)+STR(CNT_VIS,2)+DTOS(DATE_TAR)";
  // The closing "0 0" stands for OBR_VIS 0 followed by a visit count of 0 written two wide, the
  // same three characters the newer expression gets from its fields.
  const std::string before2020 =
      "STR(NPPDOCTOR)+STR(MUT_FD)+STR(LONG_R)+STR(TYPE_R)+STR(CATEGORY)+STR(PLACE)+PURPOSE+\"0 0\"+DTOS(DATE_TAR)";
  // The literal "000010" is the four zeros and then place 10. The place is fixed in the expression
  // and is not read from the row.
  const std::string par2020 = "STR(NPPDOCTOR)+\"000010\"+PURPOSE+\"0 0\"+DTOS(DATE_TAR)";

  // Counts the rows that were really looked up. Since the loop skips some kinds of rows, the test
  // could otherwise pass without a single lookup.
  int visitRows = 0;
  const DemoTable& vt = demo("DAT/ved2025.csv");
  for (const Row& r : vt.table.rows) {
    // Appeal rows carry the visit count that tariffs do not (tariffs are looked up with count 0);
    // day stays at place 6 are paid by their group (KSG), not by a tariff row.
    if (vt.table.cell(r, "OBR_VIS") == "1") continue;
    // Both an empty cell and '0' mean that the row has no group, so the row is kept for the
    // lookup.
    if (!vt.table.cell(r, "KSG").empty() && vt.table.cell(r, "KSG") != "0") continue;
    ++visitRows;
    Record rec(ved->fields);
    rec.setRow(vt.table, r);
    std::string k = keyOn(*ved, from2020, rec);
    EXPECT_TRUE(tariffKeys.count(k)) << "ved2025 row of MO " << vt.table.cell(r, "NPPLPU") << ": '" << k << "'";
  }
  EXPECT_GT(visitRows, 0);

  const DemoTable& pt = demo("DAT/par2025.csv");
  for (const Row& r : pt.table.rows) {
    Record rec(par->fields);
    rec.setRow(pt.table, r);
    std::string k = keyOn(*par, par2020, rec);
    EXPECT_TRUE(tariffKeys.count(k)) << "par2025 row: '" << k << "'";
  }

  // A 2019 register row (the older relation with the payment, stay and level parts).
  Record old(ved->fields);
  // With PURPOSE two wide the parts are '1001', '0', '0', '0', '1', ' 1', '1 ', '0 0' and
  // '20190101', which join to '10010001 11 0 020190101'. The tariff table must hold a row with
  // that key.
  for (auto [f, v] : std::vector<std::pair<const char*, const char*>>{
           {"NPPDOCTOR", "1001"}, {"MUT_FD", "0"}, {"LONG_R", "0"}, {"TYPE_R", "0"}, {"CATEGORY", "1"},
           {"PLACE", "1"}, {"PURPOSE", "1"}, {"DATE_TAR", "20190101"}})
    old.setText(f, v);
  EXPECT_TRUE(tariffKeys.count(keyOn(*ved, before2020, old))) << keyOn(*ved, before2020, old);
}

// ---- the demo installation -----------------------------------------------------------------------------

TEST(Demo, EveryTableIsADictionaryTableWithItsStructure) {
  // Without this, an empty or missing set of tables would let the loops over demoTables() pass
  // with nothing checked.
  ASSERT_FALSE(demoTables().empty());
  for (const DemoTable& t : demoTables()) {
    SCOPED_TRACE(t.rel.string());
    if (plat::text::upper(t.rel.stem().string()) == "SETUP") continue;
    ASSERT_NE(t.entry, nullptr) << "not described by the dictionary";
    // The counts must agree before the fields are compared in pairs. The comparison goes by
    // position because parts of the program read fields by number, so the right fields in another
    // order are not good enough.
    ASSERT_EQ(t.table.columns.size(), t.entry->fields.size());
    for (std::size_t i = 0; i < t.table.columns.size(); ++i) {
      const Column& a = t.table.columns[i];
      const Column& b = t.entry->fields[i];
      EXPECT_EQ(a.name, b.name) << "field " << i + 1;
      EXPECT_EQ(a.type, b.type) << a.name;
      EXPECT_EQ(a.width, b.width) << a.name;
      EXPECT_EQ(a.dec, b.dec) << a.name;
    }
  }
}

TEST(Demo, EveryTableLiesWhereItsDirectoryExpressionPoints) {
  setDirectoryVariables();
  for (const DemoTable& t : demoTables()) {
    if (!t.entry) continue;
    SCOPED_TRACE(t.rel.string());
    std::string dir = t.entry->path.empty() ? "CPATHDAT" : t.entry->path;  // the registers lie in CPATHDAT
    std::string where = plat::expr::evalText(*plat::expr::compile(cp(dir)), {});
    // The prefix is asserted before it is cut off by its length; for a directory elsewhere substr
    // would give a meaningless rest.
    ASSERT_EQ(where.rfind(kProgramDir, 0), 0u);
    std::string rel = where.substr(std::string(kProgramDir).size());
    std::replace(rel.begin(), rel.end(), '\\', '/');
    EXPECT_EQ(plat::text::upper(t.rel.parent_path().string() + "/"), plat::text::upper(rel));
  }
}

TEST(Demo, EveryCellFitsItsField) {
  for (const DemoTable& t : demoTables())
    for (std::size_t r = 0; r < t.table.rows.size(); ++r) {
      // Other tests index the cells of a row by column number without a check of their own, so a
      // row of the wrong length should be looked for here first.
      ASSERT_EQ(t.table.rows[r].size(), t.table.columns.size()) << t.rel << " line " << r + 2;
      for (std::size_t c = 0; c < t.table.columns.size(); ++c) {
        std::string f = cellFault(t.table.columns[c], t.table.rows[r][c]);
        EXPECT_EQ(f, "") << t.rel << " line " << r + 2 << " " << t.table.columns[c].name << " '"
                         << t.table.rows[r][c] << "'";
      }
    }
}

// An index holds keys of one size: every key gives on every demo row the size it has on the blank
// record.
TEST(Demo, KeysKeepTheirSizeOnEveryRow) {
  for (const DemoTable& t : demoTables()) {
    if (!t.entry) continue;
    for (const auto& [n, key] : t.entry->keys) {
      Record blank(t.entry->fields);
      // One compiled key serves all rows of the table. That works because the blank record and the
      // filled ones share the same field list.
      auto compiled = plat::expr::compile(cp(key), &blank);
      int size = plat::expr::keySize(*compiled, blank);
      for (std::size_t r = 0; r < t.table.rows.size(); ++r) {
        Record rec(t.entry->fields);
        rec.setRow(t.table, t.table.rows[r]);
        // A key that trimmed a name, for example, would be shorter on some rows than on the blank
        // record and would fail here.
        EXPECT_EQ(int(plat::expr::keyOf(*compiled, rec).size()), size)
            << t.rel << " line " << r + 2 << " index " << n << ": " << key;
      }
    }
  }
}

// Rows that the program finds by an exact key must not share it.
TEST(Demo, LookUpKeysAreUnique) {
  // File and index number. SUMSMO stands twice because both of its indexes are used for exact
  // lookups.
  const std::pair<const char*, int> unique[] = {
      {"DAT/LPU.csv", 1},     {"DAT/SMO.csv", 1},     {"DAT/OPER.csv", 1},    {"DAT/PLACE.csv", 1},
      {"DAT/PURP.csv", 1},    {"DAT/SPECIAL.csv", 1}, {"DAT/TAR.csv", 2},     {"DAT/ERR_NAT.csv", 1},
      {"DAT/EDT.csv", 1},     {"DAT/KOEFF.csv", 1},   {"DAT/KFT.csv", 1},     {"DAT/SMOHIST.csv", 1},
      {"DAT/LPUHIST.csv", 1}, {"DAT/SPIMNS.csv", 1},  {"DAT/TARPF.csv", 1},   {"DAT/TAR_TYP.csv", 1},
      {"DAT/LICENZ.csv", 1},  {"DAT/KOEF.csv", 2},    {"DAT/EXCLIST.csv", 1}, {"DAT/DEN.csv", 1},
      {"ECO/V002.csv", 1},    {"ECO/F014.csv", 1},    {"ECO/MKB.csv", 1},     {"DAT/SUMSMO.csv", 1},
      {"DAT/SUMSMO.csv", 2},  {"DAT/PLANY.csv", 1},   {"DAT/PLANM.csv", 1},   {"DAT/DOCTYPE.csv", 1},
  };
  for (const auto& [rel, order] : unique) {
    const DemoTable& t = demo(rel);
    ASSERT_NE(t.entry, nullptr) << rel;
    std::set<std::string> keys;
    for (const Row& r : t.table.rows) {
      Record rec(t.entry->fields);
      rec.setRow(t.table, r);
      std::string k = keyOfOrder(*t.entry, order, rec);
      // Keys are CP866 bytes, so the key is converted back to UTF-8 to make the message readable.
      EXPECT_TRUE(keys.insert(k).second) << rel << " order " << order << " key '" << plat::text::toUtf8(k) << "' twice";
    }
  }
}

TEST(Demo, ReferencesPointAtExistingRows) {
  // The codes are collected as text, so a reference has to be written the same way as the code it
  // points at, without added zeros or spaces.
  auto codes = [](const char* rel, const char* field) {
    std::set<std::string> s;
    for (const std::string& v : column(demo(rel), field)) s.insert(v);
    return s;
  };
  const auto lpu = codes("DAT/LPU.csv", "NPP");
  const auto smo = codes("DAT/SMO.csv", "NPP");
  const auto spec = codes("DAT/SPECIAL.csv", "NPP");
  const auto places = codes("DAT/PLACE.csv", "PLACE");
  struct Ref {
    const char* rel;
    const char* field;
    const std::set<std::string>* target;
    const char* except;  // a value that refers to nothing ("" = none)
  };
  // The value 0 is excepted where it names no row: as the parent of a top territory in LPU, and in
  // the institution column of FNS and KFT. Empty cells are passed over for every reference.
  const Ref refs[] = {
      {"DAT/LPU.csv", "NPPPREV", &lpu, "0"},       {"DAT/FNS.csv", "SMOFIN", &smo, ""},
      {"DAT/FNS.csv", "NPPLPU", &lpu, "0"},        {"DAT/SMOHIST.csv", "NPP", &smo, ""},
      {"DAT/TAR.csv", "COD_SPEC", &spec, ""},      {"DAT/TAR.csv", "PLACE", &places, ""},
      {"DAT/PURP.csv", "PLACE", &places, ""},      {"DAT/LPUHIST.csv", "NPP", &lpu, ""},
      {"DAT/KOEFF.csv", "COD_TER", &lpu, ""},      {"DAT/KFT.csv", "NPPLPU", &lpu, "0"},
      {"DAT/LICENZ.csv", "NPPLPU", &lpu, ""},      {"DAT/LICENZ.csv", "NPPDOCTOR", &spec, ""},
      {"DAT/SPIMNS.csv", "NPPLPU", &lpu, ""},      {"DAT/SPIMNS.csv", "GRP_ID", &lpu, ""},
      {"DAT/TARPF.csv", "COD_LPU", &lpu, ""},      {"DAT/PCNT.csv", "COD_LPU", &lpu, ""},
      {"DAT/PCNT.csv", "COD_SMO", &smo, ""},       {"DAT/ved2025.csv", "NPPLPU", &lpu, ""},
      {"DAT/ved2025.csv", "NPPSMO", &smo, ""},     {"DAT/ved2025.csv", "NPPDOCTOR", &spec, ""},
      {"DAT/ved2025.csv", "PLACE", &places, ""},   {"DAT/par2025.csv", "NPPLPU", &lpu, ""},
      {"DAT/par2025.csv", "NPPDOCTOR", &spec, ""}, {"DAT/SMO.csv", "SMO_ASSIGN", &smo, ""},
      {"DAT/SUMSMO.csv", "NPPLPU", &lpu, ""},      {"DAT/SUMSMO.csv", "SMOFIN", &smo, ""},
      {"DAT/PLANY.csv", "NPPLPU", &lpu, ""},       {"DAT/PLANM.csv", "NPPLPU", &lpu, ""},
  };
  for (const Ref& r : refs)
    for (const std::string& v : column(demo(r.rel), r.field))
      if (!v.empty() && v != r.except) {
        EXPECT_TRUE(r.target->count(v)) << r.rel << " " << r.field << " " << v;
      }
  // Insurer codes 96 to 99 are kinds of insurers, never rows of SMO; FNS may name them.
  for (const std::string& v : smo) EXPECT_LT(plat::parseNumber(v), 96) << "SMO code " << v;
  // Every parent chain ends at a top territory (parent 0).
  std::map<std::string, std::string> parent;
  const DemoTable& l = demo("DAT/LPU.csv");
  // Child to parent, as text. The codes are known to be unique from the lookup-key test; here a
  // repeated code would overwrite the earlier one.
  for (const Row& r : l.table.rows) parent[l.table.cell(r, "NPP")] = l.table.cell(r, "NPPPREV");
  for (const auto& [code, p] : parent) {
    std::string at = code;
    int steps = 0;
    // The limit of 10 steps stops a chain that runs in a circle, which then fails the check below.
    // The normal path is short: 2701 leads to 27 and 27 to 0.
    while (at != "0" && steps < 10) {
      // The count test keeps operator[] from adding unknown codes to the map that is being walked.
      // A parent that has no row ends the chain here; its absence is reported by the reference
      // check above.
      at = parent.count(at) ? parent[at] : "0";
      ++steps;
    }
    EXPECT_LT(steps, 10) << "LPU " << code;
  }
}

// No password is shipped: operator 0 "Автомат" and the people log in without one until they set it.
TEST(Demo, OperatorsCarryNoPassword) {
  const DemoTable& t = demo("DAT/OPER.csv");
  bool automat = false, person = false;
  for (const Row& r : t.table.rows) {
    // Checked for every row, batch operators included.
    EXPECT_EQ(t.table.cell(r, "PASS"), "") << "operator " << t.table.cell(r, "NPP") << " is shipped with a password";
    if (t.table.cell(r, "NPP") == "0") {
      EXPECT_EQ(t.table.cell(r, "NAME"), "Автомат"_utf8);
      EXPECT_EQ(t.table.cell(r, "PREDIT"), "1");
      automat = true;
    } else if (t.table.cell(r, "NPP")[0] != '-') {
      person = true;
    }
  }
  EXPECT_TRUE(automat) << "operator 0 'Автомат'"_utf8;
  EXPECT_TRUE(person) << "an operator who logs in";
}

TEST(Demo, SettingsTable) {
  // SETUP is not in the dictionary, so its columns are compared with the list below and not with
  // an entry.
  const CsvTable t = readTable(kDemo / "DAT" / "SETUP.csv");
  struct Want {
    const char* name;
    char type;
    int width;  // 0: any width
  };
  const Want wants[] = {
      {"DAT", 'C', 0},        {"PRJ", 'C', 0},       {"ECO", 'C', 0},       {"MED", 'C', 0},
      {"EXPORT", 'C', 0},     {"IMPORT", 'C', 0},    {"VER", 'C', 5},       {"BEGSUMKOEF", 'C', 6},
      {"BEG9K", 'C', 6},      {"BEGATTACH", 'C', 6}, {"ENDATTACH", 'C', 6}, {"NOVOROGD", 'C', 0},
      {"ONKOLOG", 'C', 0},    {"VIDKOEF", 'L', 1},   {"USER", 'N', 4},      {"EXPERTIZ", 'C', 0},
      {"VED200606", 'C', 0},
  };
  for (const Want& w : wants) {
    int c = t.col(w.name);
    ASSERT_GE(c, 0) << w.name;
    EXPECT_EQ(t.columns[std::size_t(c)].type, w.type) << w.name;
    // Width 0 in the list means that only the presence and the type of the column are checked.
    if (w.width) {
      EXPECT_EQ(t.columns[std::size_t(c)].width, w.width) << w.name;
    }
  }
  // Must hold before rows[0] is taken below.
  ASSERT_EQ(t.rows.size(), 1u) << "one settings record";
  const Row& r = t.rows[0];
  // The data lie in the program's own DAT (local, drive C:), both dictionary copies in PRJ.
  EXPECT_EQ(t.cell(r, "DAT"), "DAT");
  EXPECT_EQ(t.cell(r, "PRJ"), "PRJ");
  EXPECT_EQ(t.cell(r, "ECO"), "ECO");
  // The data version is below the program's, so the first start raises it.
  std::string ver = t.cell(r, "VER");
  // The versions are compared as text. That gives the right order as long as both have the form
  // nn.nn: '24.12' comes before '25.05'.
  EXPECT_TRUE(ver.empty() || ver <= "25.05") << ver;
  for (const char* m : {"BEGSUMKOEF", "BEG9K", "BEGATTACH", "ENDATTACH"}) {
    std::string v = t.cell(r, m);
    ASSERT_EQ(v.size(), 6u) << m;
    // The settings hold a month as yyyymm. Adding '01' makes a full date that can be tested:
    // '202503' becomes '20250301', while a month such as 13 should give no date.
    EXPECT_FALSE(Date::stod(v + "01").empty()) << m << " " << v;
  }
  // For texts of the form yyyymm the order of the characters is the order in time, so no
  // conversion is needed. The lengths were asserted just above.
  EXPECT_LE(t.cell(r, "BEGATTACH"), t.cell(r, "ENDATTACH"));
  // The speciality lists name bed profiles of the dictionary's speciality table.
  const auto spec = column(demo("DAT/SPECIAL.csv"), "NPP");
  for (const char* list : {"NOVOROGD", "ONKOLOG"})
    for (const std::string& code : plat::tokens(t.cell(r, list), " ,"))
      EXPECT_NE(std::find(spec.begin(), spec.end(), code), spec.end()) << list << " " << code;
  for (std::size_t c = 0; c < t.columns.size(); ++c)
    EXPECT_EQ(cellFault(t.columns[c], r[c]), "") << t.columns[c].name;
}

TEST(Demo, SettingsFileMapsTheDrivesOfALocalDemo) {
  std::ifstream in(kDemo / "rvmo.ini", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream buf;
  buf << in.rdbuf();
  // The configuration is shared by the whole program. It is cleared first so that the answers
  // below come from this file alone, and cleared again at the end so that later tests do not see
  // its drive map.
  plat::config::reset();
  try {
    plat::config::loadText(buf.str(), "data/demo/rvmo.ini");
  } catch (const plat::Error& e) {
    FAIL() << e.what();
  }
  EXPECT_TRUE(plat::config::hasDriveMap());
  EXPECT_EQ(plat::config::programDir(), kProgramDir);
  // Drive C: holds the operators' work directories C:\TMP\RGS2004D\nn\ and C:\RGS2004\.
  auto c = plat::config::driveRoot('C');
  // The drive root is optional, and reading through c is allowed only once it is known to hold a
  // value.
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->find('~'), std::string::npos) << "the home directory is expanded";
  plat::config::reset();
}

}  // namespace
