// platform/dbf/fields.cpp: checking field lists and the C, N, D, L codecs on record buffers.
#include "platform/dbf/fields.hpp"

#include <cstring>

#include "platform/core/error.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/numfmt.hpp"

namespace plat::dbf {

namespace {

// Checks and normalises a field list, gives each field its place in the record, and converts
// values to and from the fixed-width bytes found there. The offsets set by the layout step are
// what every codec relies on, so a list must be laid out before a record is read or written with
// it. Reading and writing a Value picks a typed codec by the field's type letter; the codec checks
// type and bounds before it touches the bytes. No state is kept between calls: the caller owns the
// record buffer, and failures are thrown as plat::Error.
[[noreturn]] void fieldError(int gen, std::string description, const Field& f,
                             std::string_view table) {
  ErrorInfo i;
  i.genCode = gen;
  i.subsystem = "DBFNTX";
  i.description = std::move(description);
  std::string op;
  if (!table.empty()) {
    op += table;
    op += "->";
  }
  op += f.name;
  i.operation = std::move(op);
  i.fileName = std::string(table);
  throw Error(std::move(i));
}

[[noreturn]] void createError(std::string description, std::string_view table,
                              int gen = EG_CREATE) {
  ErrorInfo i;
  i.genCode = gen;
  i.subsystem = "DBFNTX";
  i.description = std::move(description);
  i.fileName = std::string(table);
  throw Error(std::move(i));
}

// Offset 0 holds the deletion flag, so a field starts at 1 or later; 0 also means the list was not
// laid out. A field at offset 11 of width 8 needs a record of at least 19 bytes.
void checkBuffer(const Field& f, std::string_view rec, std::string_view table) {
  if (f.offset < 1 || size_t(f.offset) + size_t(f.width) > rec.size())
    fieldError(EG_BOUND, "record buffer too short for field", f, table);
}

// Type F passes where N is wanted. Memo is tested first so that it reports EG_UNSUPPORTED and not
// a type mismatch.
void needType(const Field& f, char want, std::string_view table) {
  if (f.type == 'M') fieldError(EG_UNSUPPORTED, "memo fields not supported", f, table);
  if (f.type != want && !(want == 'N' && f.type == 'F'))
    fieldError(EG_DATATYPE, std::string("data type error: field of type ") + f.type, f, table);
}

// Lower case is refused here, so the name must be upper-cased before the check. "A_1" passes; "1A"
// and "_A" do not.
bool nameChar(char c, bool first) {
  if (c >= 'A' && c <= 'Z') return true;
  if (first) return false;
  return (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// Returns the record length, deletion flag included. Widths 10, 8 and 1 get offsets 1, 11 and 19,
// and the result is 20.
int layoutFields(Structure& fields) {
  int off = 1;
  for (Field& f : fields) {
    f.offset = off;
    off += f.width;
  }
  return off;
}

// Works on the caller's list in place, so a throw can leave the earlier fields already normalised.
// Returns the record length.
int prepareFields(Structure& fields, std::string_view displayName) {
  if (fields.empty()) createError("table has no fields", displayName);
  if (fields.size() > size_t(kMaxFields)) createError("too many fields", displayName);
  // Starts at 1 for the deletion flag, to agree with layoutFields.
  long total = 1;
  for (size_t k = 0; k < fields.size(); ++k) {
    Field& f = fields[k];
    std::string name;
    for (char c : f.name) {
      // Blanks are dropped anywhere in the name, not just at its ends: "my name" becomes "MYNAME".
      if (c == ' ') continue;
      name += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    f.name = name;
    bool ok = !name.empty() && name.size() <= size_t(kMaxNameLength);
    for (size_t j = 0; ok && j < name.size(); ++j) ok = nameChar(name[j], j == 0);
    if (!ok) createError("invalid field name \"" + f.name + "\"", displayName);
    // Earlier names are already normalised, so "ved" after "VED" is caught as a duplicate.
    for (size_t j = 0; j < k; ++j)
      if (fields[j].name == name) createError("duplicate field name " + name, displayName);
    char t = f.type >= 'a' && f.type <= 'z' ? char(f.type - 'a' + 'A') : f.type;
    f.type = t;
    switch (t) {
      case 'C':
        if (f.width < 1 || f.width > kMaxRecordLength - 1 || f.dec != 0)
          createError("invalid width of field " + name, displayName);
        break;
      case 'N':
        // Decimals need room for the point and one digit before it: width 5 allows 3 decimals, as
        // in "9.999", and refuses 4.
        if (f.width < 1 || f.width > 20 || f.dec < 0 || f.dec > 15 ||
            (f.dec > 0 && f.dec > f.width - 2))
          createError("invalid width of field " + name, displayName);
        break;
      case 'D':
        // Width 0 asks for the fixed width of the type, here and for L.
        if (f.width == 0) f.width = 8;
        if (f.width != 8 || f.dec != 0) createError("invalid width of field " + name, displayName);
        break;
      case 'L':
        if (f.width == 0) f.width = 1;
        if (f.width != 1 || f.dec != 0) createError("invalid width of field " + name, displayName);
        break;
      case 'M':
        createError("memo fields not supported (field " + name + ")", displayName, EG_UNSUPPORTED);
      // Type F ends here too: it is refused in a new field list, although the codecs below handle
      // it as a number.
      default:
        createError(std::string("invalid type of field ") + name, displayName);
    }
    total += f.width;
    if (total > kMaxRecordLength) createError("record too long", displayName);
  }
  return layoutFields(fields);
}

// Returns a 0-based index, or -1 when there is no match. Case is folded for Latin letters only,
// and outer blanks of `name` are ignored.
int findField(const Structure& fields, std::string_view name) {
  size_t a = 0, b = name.size();
  while (a < b && name[a] == ' ') ++a;
  while (b > a && name[b - 1] == ' ') --b;
  name = name.substr(a, b - a);
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& n = fields[i].name;
    if (n.size() != name.size()) continue;
    bool eq = true;
    for (size_t j = 0; eq && j < n.size(); ++j) {
      char c = name[j];
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      char d = n[j];
      if (d >= 'a' && d <= 'z') d = char(d - 'a' + 'A');
      eq = c == d;
    }
    if (eq) return int(i);
  }
  return -1;
}

// The deletion flag is blank as well, which marks the record as not deleted.
std::string blankRecord(int recordLength) {
  return std::string(size_t(recordLength > 0 ? recordLength : 0), ' ');
}

// The result is a view into `rec`, valid only while that buffer lives and keeps its storage. The
// type is not checked.
std::string_view rawField(const Field& f, std::string_view rec) {
  checkBuffer(f, rec, {});
  return rec.substr(size_t(f.offset), size_t(f.width));
}

// Cuts or pads to the width: in a field of width 5, "ABCDEFG" is stored as "ABCDE" and "AB" gets
// three blanks.
void putRaw(const Field& f, std::string& rec, std::string_view bytes) {
  checkBuffer(f, rec, {});
  if (f.type == 'M') fieldError(EG_UNSUPPORTED, "memo fields not supported", f, {});
  size_t w = size_t(f.width);
  size_t n = bytes.size() < w ? bytes.size() : w;
  // An empty view may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (n > 0) std::memcpy(rec.data() + f.offset, bytes.data(), n);
  std::memset(rec.data() + f.offset + n, ' ', w - n);
}

std::string getText(const Field& f, std::string_view rec, std::string_view table) {
  needType(f, 'C', table);
  checkBuffer(f, rec, table);
  return std::string(rec.substr(size_t(f.offset), size_t(f.width)));
}

double getNumber(const Field& f, std::string_view rec, std::string_view table) {
  needType(f, 'N', table);
  checkBuffer(f, rec, table);
  return parseNumber(rec.substr(size_t(f.offset), size_t(f.width)));
}

Date getDate(const Field& f, std::string_view rec, std::string_view table) {
  needType(f, 'D', table);
  checkBuffer(f, rec, table);
  return Date::stod(rec.substr(size_t(f.offset), size_t(f.width)));
}

bool getLogical(const Field& f, std::string_view rec, std::string_view table) {
  needType(f, 'L', table);
  checkBuffer(f, rec, table);
  // Any other byte reads as false, so a blank, never filled field cannot be told from a stored F.
  char c = rec[size_t(f.offset)];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

Value getValue(const Field& f, std::string_view rec, std::string_view table) {
  switch (f.type) {
    case 'C': return Value(getText(f, rec, table));
    case 'N':
    // The number carries the field's width and decimals with it.
    case 'F': return Value::num(getNumber(f, rec, table), f.width, f.dec);
    case 'D': return Value(getDate(f, rec, table));
    case 'L': return Value(getLogical(f, rec, table));
    case 'M': fieldError(EG_UNSUPPORTED, "memo fields not supported", f, table);
    default:
      checkBuffer(f, rec, table);
      return Value(std::string(rec.substr(size_t(f.offset), size_t(f.width))));
  }
}

void putText(const Field& f, std::string& rec, std::string_view text, std::string_view table) {
  needType(f, 'C', table);
  checkBuffer(f, rec, table);
  // Text that is too long is cut without an error, unlike a number, which throws.
  putRaw(f, rec, text);
}

void putNumber(const Field& f, std::string& rec, double v, std::string_view table) {
  needType(f, 'N', table);
  checkBuffer(f, rec, table);
  // Formatting throws on overflow before the buffer is touched.
  std::string t = formatNumField(v, f.width, f.dec, table, f.name);
  // Copies exactly the field's width, so the formatted text must be at least that long.
  std::memcpy(rec.data() + f.offset, t.data(), size_t(f.width));
}

void putDate(const Field& f, std::string& rec, const Date& d, std::string_view table) {
  needType(f, 'D', table);
  checkBuffer(f, rec, table);
  putRaw(f, rec, d.dtos());
}

void putLogical(const Field& f, std::string& rec, bool v, std::string_view table) {
  needType(f, 'L', table);
  checkBuffer(f, rec, table);
  rec[size_t(f.offset)] = v ? 'T' : 'F';
}

void putValue(const Field& f, std::string& rec, const Value& v, std::string_view table) {
  // Tested before nil, so even blanking a memo field is refused.
  if (f.type == 'M') fieldError(EG_UNSUPPORTED, "memo fields not supported", f, table);
  if (v.isNil()) {
    // putRaw repeats this check but without a table name; checking here first lets the error name
    // the table.
    checkBuffer(f, rec, table);
    putRaw(f, rec, {});
    return;
  }
  // Nothing is converted: a value of the wrong type, such as the text "12" for an N field, leaves
  // the switch and reaches the error at the end with the buffer unchanged.
  switch (f.type) {
    case 'C':
      if (v.isText()) return putText(f, rec, v.text(), table);
      break;
    case 'N':
    case 'F':
      if (v.isNumber()) return putNumber(f, rec, v.number(), table);
      break;
    case 'D':
      if (v.isDate()) return putDate(f, rec, v.date(), table);
      break;
    case 'L':
      if (v.isLogical()) return putLogical(f, rec, v.logical(), table);
      break;
    default:
      if (v.isText()) {
        checkBuffer(f, rec, table);
        return putRaw(f, rec, v.text());
      }
      break;
  }
  fieldError(EG_DATATYPE, std::string("data type error: value of type ") + v.typeLetter() +
                              " for field of type " + f.type,
             f, table);
}

}  // namespace plat::dbf
