// platform/dbf/header.hpp: the dBASE III file header: reading and checking a stored one, writing a
// new table.
//
// What is written: version 0x03, the date of the last update (year - 1900, month, day), the record
// count, header length 32 + 32 n + 1, record length 1 + sum of widths, zeros, byte 29 = 0x65 (code
// page CP866), then one 32-byte descriptor per field (name NUL-padded to 11 bytes, type, the
// field's offset in the record as displacement, width, decimals; C widths of 255 and more as low
// byte + 256 x decimals byte), the terminator 0x0D, the records, and the end marker 0x1A.
//
// What is read: any version byte; the descriptors up to the 0x0D terminator (at most 1000), the
// header length as stored (data begins there), types C N D L M F I B Y T and the other xBase
// letters kept as read. A header that cannot be right raises plat::Error whose description names
// the file: general code EG_CORRUPTION (32) for a truncated file, lengths that disagree with each
// other or with the file size, a descriptor with an unknown type or width 0, or a record count
// beyond the file. Reading never writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dbf/fields.hpp"
#include "platform/text/date.hpp"

namespace plat::dbf {

inline constexpr uint8_t kVersionDbase3 = 0x03;
inline constexpr uint8_t kCodePageCp866 = 0x65;
inline constexpr uint8_t kHeaderEnd = 0x0D;
inline constexpr uint8_t kFileEnd = 0x1A;

struct Header {
  uint8_t version = kVersionDbase3;
  Date lastUpdate;          // empty when the stored bytes are no date
  uint32_t recCount = 0;
  uint32_t headerLength = 0;
  uint32_t recordLength = 0;
  uint8_t codePage = kCodePageCp866;
  Structure fields;         // with offsets
};

// Parses and checks the header of a file of `fileSize` bytes whose first bytes are `bytes` (at
// least the whole header, or the whole file when shorter). `displayName` is named in errors.
Header parseHeader(std::string_view bytes, uint64_t fileSize, std::string_view displayName);

// The header bytes (through the 0x0D terminator, padded to headerLength) of a table with these
// fields, count and date. The fields must have been prepared (prepareFields).
std::string buildHeader(const Structure& fields, uint32_t recCount, const Date& lastUpdate,
                        uint8_t version = kVersionDbase3, uint8_t codePage = kCodePageCp866);

// Creates (or truncates) an empty table at `hostPath`: header dated plat::clock().today(), no
// records, the end marker. The field list is checked first (prepareFields); nothing is written when
// it is refused. Replacing an existing file needs the write lock on its open-mode byte (as an
// exclusive open), so a table that another open holds is never truncated (EG_CREATE, DOS code 32).
// Throws plat::Error EG_CREATE naming `displayName` (the host path when empty).
void create(const std::string& hostPath, Structure fields, std::string displayName = {});

// The stored structure of a table (for comparing with the dictionary), read without locks.
// Throws as parseHeader, or EG_OPEN with the DOS code when the file cannot be opened.
Structure readStructure(const std::string& hostPath, std::string displayName = {});
Header readHeader(const std::string& hostPath, std::string displayName = {});

}  // namespace plat::dbf
