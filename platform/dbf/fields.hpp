// platform/dbf/fields.hpp: field descriptions of dBASE III tables and the typed codecs that read
// and write a field inside a record buffer.
//
// A record buffer is a std::string of exactly the table's record length: byte 0 is the deletion
// flag (' ' live, '*' deleted), then the fields back to back at their offsets. The codecs promise:
//   C  text in CP866, cut to the width or blank-padded on the right;
//   N  (and F on read) right-aligned, blank-padded, '.' decimal point, exactly `dec` decimals,
//      rounded half away from zero; a value whose text does not fit is the run-time error
//      "numeric overflow" naming the table and the field, and the buffer keeps its old bytes;
//      reading skips blanks and takes the numeric prefix (blank reads as 0); never the C locale;
//   D  "YYYYMMDD", eight blanks for the empty date; an unparsable date reads as empty;
//   L  'T' or 'F'; 'T', 't', 'Y' and 'y' read as true, everything else (a blank too) as false;
//   M  memo fields are not supported: any access is a clear run-time error;
//   other types of received files (I, B, Y, T, G, P, 0 ...) are readable as raw bytes only.
// Errors are plat::Error with subsystem "DBFNTX".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/text/date.hpp"

namespace plat::dbf {

inline constexpr int kMaxFields = 1000;
inline constexpr int kMaxRecordLength = 65535;
inline constexpr int kMaxNameLength = 10;
inline constexpr uint32_t kMaxRecords = 999999999;  // record n is locked at 1e9 + n

struct Field {
  std::string name;  // ASCII, upper case, at most 10 characters
  char type = 'C';   // 'C', 'N', 'D', 'L', 'M', or the letter of another type kept as read
  int width = 0;     // C: 1..65534 (255 and more stored as the xBase extension); N: 1..20; D 8; L 1
  int dec = 0;       // N: 0..15 and <= width - 2 when not 0; C, D, L: 0
  int offset = 0;    // position in the record buffer (1 for the first field); set by the table
  bool operator==(const Field& o) const {
    return name == o.name && type == o.type && width == o.width && dec == o.dec;
  }
};

using Structure = std::vector<Field>;

// Checks a field list for creating a table: names (1..10 characters of A-Z, 0-9, '_', starting
// with a letter; unique regardless of case), types C N D L (M is "memo not supported",
// EG_UNSUPPORTED), widths and decimals as above, at most 1000 fields, record length at most 65535.
// Names are upper-cased. Fills in the offsets and returns the record length. Throws plat::Error
// (EG_CREATE, or EG_UNSUPPORTED for M) naming `displayName`.
int prepareFields(Structure& fields, std::string_view displayName = {});
// Offsets of fields read from a file (1 + widths before); returns the record length.
int layoutFields(Structure& fields);

// Index of the field named `name` (case-insensitive, blanks trimmed), or -1.
int findField(const Structure& fields, std::string_view name);

// ---- record buffers ------------------------------------------------------------------------------

// A live record of blanks of the given length.
std::string blankRecord(int recordLength);
inline bool isDeleted(std::string_view rec) { return !rec.empty() && rec[0] == '*'; }
inline void setDeleted(std::string& rec, bool deleted) {
  if (!rec.empty()) rec[0] = deleted ? '*' : ' ';
}

// The field's raw bytes (any type).
std::string_view rawField(const Field& f, std::string_view rec);
// Overwrites the field's bytes with `bytes`, cut or blank-padded to the width (any type but M).
void putRaw(const Field& f, std::string& rec, std::string_view bytes);

// Typed reads. A read of the wrong type (getNumber of a C field, anything of an M field) is a
// run-time error (EG_DATATYPE, or EG_UNSUPPORTED for M) naming `table` and the field.
std::string getText(const Field& f, std::string_view rec, std::string_view table = {});  // C: as stored, with its padding
double getNumber(const Field& f, std::string_view rec, std::string_view table = {});      // N, F
Date getDate(const Field& f, std::string_view rec, std::string_view table = {});          // D
bool getLogical(const Field& f, std::string_view rec, std::string_view table = {});       // L
// The field as a run-time value: C text, N/F number with the field's width and decimals, D date,
// L logical; other types (but M) their raw bytes as text.
Value getValue(const Field& f, std::string_view rec, std::string_view table = {});

// Typed writes into the buffer. Type mismatches raise EG_DATATYPE; an N overflow raises the
// "numeric overflow" error (EG_DATAWIDTH) naming `table` and the field with the buffer unchanged.
void putText(const Field& f, std::string& rec, std::string_view text, std::string_view table = {});
void putNumber(const Field& f, std::string& rec, double v, std::string_view table = {});
void putDate(const Field& f, std::string& rec, const Date& d, std::string_view table = {});
void putLogical(const Field& f, std::string& rec, bool v, std::string_view table = {});
// A value of the field's type (text into C, number into N, date into D, logical into L; nil blanks
// the field); a value of another type is EG_DATATYPE.
void putValue(const Field& f, std::string& rec, const Value& v, std::string_view table = {});

}  // namespace plat::dbf
