// platform/dbf/header.cpp: parsing and checking stored headers, building new ones, creating tables.
#include "platform/dbf/header.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/lock/ofd.hpp"
#include "platform/lock/scheme.hpp"
#include "platform/dbf/internal.hpp"

namespace plat::dbf {

namespace {

// Type letters of dBASE, FoxPro, Clipper and Visual FoxPro descriptors.
constexpr std::string_view kKnownTypes = "CNDLMFIBYTGPOV@+0";

// The casts to uint8_t come before the widening because char may be signed: a byte of 0x80 or more
// would otherwise spread ones over the high bits. Low byte first, so 0x2C 0x01 gives 44 + 256 =
// 300. Nothing is bounds-checked here; the caller must know that at + 1 lies inside b.
uint32_t le16(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t le32(std::string_view b, size_t at) {
  return le16(b, at) | le16(b, at + 2) << 16;
}

}  // namespace

// The name for error texts only; files are opened by hostPath.
std::string displayOr(const std::string& hostPath, std::string_view displayName) {
  return displayName.empty() ? hostPath : std::string(displayName);
}

// Builds the error but does not throw it, so each caller writes the throw itself. Callers copy
// errno before building the description, since string work may change it.
Error makeError(int gen, int os, std::string_view file, std::string description, bool canRetry,
                bool canDefault, std::string operation) {
  ErrorInfo i;
  i.genCode = gen;
  i.osCode = os;
  i.subsystem = "DBFNTX";
  i.description = std::move(description);
  i.operation = std::move(operation);
  i.fileName = std::string(file);
  i.canRetry = canRetry;
  i.canDefault = canDefault;
  return Error(std::move(i));
}

// The system code is 0 because the bytes were read without trouble and only their content is
// refused.
Error damaged(std::string_view file, std::string_view why) {
  std::string d = "damaged table ";
  d += file;
  d += ": ";
  d += why;
  return makeError(EG_CORRUPTION, 0, file, std::move(d));
}

// The order of the checks matters: the first one covers the fixed 32 bytes, and the tests of
// headerLength against fileSize and b.size() cover every descriptor read in the loop below.
Header parseHeader(std::string_view b, uint64_t fileSize, std::string_view name) {
  if (fileSize < 32 || b.size() < 32) throw damaged(name, "file shorter than a header");
  Header h;
  h.version = uint8_t(b[0]);
  h.lastUpdate = Date::fromYmd(1900 + uint8_t(b[1]), uint8_t(b[2]), uint8_t(b[3]));
  h.recCount = le32(b, 4);
  h.headerLength = le16(b, 8);
  h.recordLength = le16(b, 10);
  h.codePage = uint8_t(b[29]);
  // 65 bytes is the prefix, one descriptor and the terminator.
  if (h.headerLength < 32 + 32 + 1) throw damaged(name, "header length too small");
  if (h.headerLength > fileSize) throw damaged(name, "header length beyond the end of the file");
  if (h.headerLength > b.size()) throw damaged(name, "header truncated");
  // The deletion flag and at least one byte of data.
  if (h.recordLength < 2) throw damaged(name, "record length too small");

  size_t pos = 32;
  bool ended = false;
  while (pos < h.headerLength) {
    if (uint8_t(b[pos]) == kHeaderEnd) {
      ended = true;
      break;
    }
    // Fewer than 32 bytes remain, so no whole descriptor fits; the check after the loop decides
    // whether that is damage.
    if (pos + 32 > h.headerLength) break;
    if (h.fields.size() >= size_t(kMaxFields)) throw damaged(name, "more than 1000 fields");
    std::string_view d = b.substr(pos, 32);
    Field f;
    // The name ends at the first NUL, but all 11 bytes are taken when there is none, one more than
    // a new table may have.
    size_t n = 0;
    while (n < 11 && d[n] != '\0') ++n;
    f.name = std::string(d.substr(0, n));
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.type = d[11];
    int w = uint8_t(d[16]), dec = uint8_t(d[17]);
    if (kKnownTypes.find(f.type) == std::string_view::npos || f.type == '\0') {
      std::string why = "unknown type of field ";
      why += f.name;
      throw damaged(name, why);
    }
    // A stored width byte of 44 with a decimals byte of 1 is a field of 44 + 256 = 300 bytes.
    if (f.type == 'C') {
      // xBase extension: a character field of 255 bytes or more keeps the high byte in "decimals".
      w += 256 * dec;
      dec = 0;
    }
    f.width = w;
    f.dec = dec;
    // Tested after the high byte is added, so a C field stored as 0 and 1 passes as 256 wide.
    if (f.width == 0) throw damaged(name, "field " + f.name + " has width 0");
    h.fields.push_back(std::move(f));
    pos += 32;
  }
  if (h.fields.empty()) throw damaged(name, "no field descriptors");
  // A header without the terminator passes only if the descriptors fill it exactly: length 96 with
  // two descriptors is accepted, length 100 with no marker at 96 is not.
  if (!ended && pos != h.headerLength) throw damaged(name, "header end marker missing");
  // Offsets come from the widths alone; the displacement stored in each descriptor is not read.
  // Widths 10 and 8 must give a record length of 19.
  uint32_t len = uint32_t(layoutFields(h.fields));
  if (len != h.recordLength)
    throw damaged(name, "record length disagrees with the field widths");
  if (h.recCount > kMaxRecords) throw damaged(name, "record count too large");
  // Computed in 64 bits, as the largest count times a long record far exceeds 32. Extra bytes
  // after the last record, such as the end marker, are allowed.
  uint64_t need = uint64_t(h.headerLength) + uint64_t(h.recCount) * h.recordLength;
  if (need > fileSize) throw damaged(name, "record count beyond the end of the file");
  return h;
}

std::string buildHeader(const Structure& fields, uint32_t recCount, const Date& d, uint8_t version,
                        uint8_t codePage) {
  size_t hl = 32 + 32 * fields.size() + 1;
  // Zero filling supplies the NUL padding of names and every byte not set below.
  std::string h(hl, '\0');
  auto put16 = [&](size_t at, uint32_t v) {
    h[at] = char(v & 0xFF);
    h[at + 1] = char((v >> 8) & 0xFF);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  h[0] = char(version);
  writeDateBytes(h.data() + 1, d);
  put32(4, recCount);
  put16(8, uint32_t(hl));
  // Starts at 1 for the deletion flag, as do the field offsets below.
  uint32_t rl = 1;
  for (const Field& f : fields) rl += uint32_t(f.width);
  put16(10, rl);
  h[29] = char(codePage);
  uint32_t off = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    size_t at = 32 + 32 * i;
    // At most 10 bytes are copied, so the eleventh stays NUL and ends the name.
    std::memcpy(h.data() + at, f.name.data(), f.name.size() < 10 ? f.name.size() : 10);
    h[at + 11] = f.type;
    put32(at + 12, off);
    // The reverse of the split in parseHeader: width 300 is stored as 44 and 1.
    if (f.type == 'C') {
      h[at + 16] = char(f.width & 0xFF);
      h[at + 17] = char((f.width >> 8) & 0xFF);
    } else {
      h[at + 16] = char(f.width);
      h[at + 17] = char(f.dec);
    }
    off += uint32_t(f.width);
  }
  h[hl - 1] = char(kHeaderEnd);
  return h;
}

// The year is clamped to one byte: 2024 is stored as 124, years before 1900 as 0 and years after
// 2155 as 255, with month and day kept.
void writeDateBytes(char* at, const Date& d) {
  if (d.empty()) {
    at[0] = at[1] = at[2] = 0;
    return;
  }
  int y = d.year() - 1900;
  at[0] = char(y < 0 ? 0 : (y > 255 ? 255 : y));
  at[1] = char(d.month());
  at[2] = char(d.day());
}

void create(const std::string& hostPath, Structure fields, std::string displayName) {
  std::string name = displayOr(hostPath, displayName);
  prepareFields(fields, name);
  std::string bytes = buildHeader(fields, 0, plat::clock().today());
  bytes += char(kFileEnd);

  // Opened without O_TRUNC, because the old content may go only once the lock below is held.
  int fd = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    int e = errno;
    throw makeError(EG_CREATE, dosCodeFromErrno(e, true), name,
                    std::string("create error: ") + std::strerror(e));
  }
  FdGuard guard(fd);
  // An existing table that another open holds is never truncated under it.
  if (!lock::tryLock(fd, lockscheme::kOpenModeByte, 1, true))
    throw makeError(EG_CREATE, 32, name, "create error: file in use", true, true);
  // Both calls leave their reason in errno, which the single error branch reports.
  if (::ftruncate(fd, 0) != 0 || !writeAll(fd, bytes.data(), bytes.size(), 0)) {
    int e = errno;
    throw makeError(EG_CREATE, dosCodeFromErrno(e, true), name,
                    std::string("create error: ") + std::strerror(e));
  }
}

Header readHeader(const std::string& hostPath, std::string displayName) {
  std::string name = displayOr(hostPath, displayName);
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    throw makeError(EG_OPEN, dosCodeFromErrno(e), name,
                    std::string("open error: ") + std::strerror(e));
  }
  FdGuard guard(fd);
  return readHeaderFd(fd, name);
}

Structure readStructure(const std::string& hostPath, std::string displayName) {
  return readHeader(hostPath, std::move(displayName)).fields;
}

Header readHeaderFd(int fd, std::string_view name) {
  // The header first, then the size: another process may append meanwhile, and it writes each
  // record before the count, so a count read before the size never lies beyond that size.
  std::string buf(65536, '\0');
  // One pread may return less than asked, so reading goes on until the buffer is full or the file
  // ends. The buffer holds any header, as a 16-bit length is at most 65535.
  size_t got = 0;
  while (got < buf.size()) {
    ssize_t r = ::pread(fd, buf.data() + got, buf.size() - got, off_t(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      int e = errno;
      // A directory can be opened for reading and fails only here, so it is reported as an open
      // error.
      if (e == EISDIR) throw makeError(EG_OPEN, 5, name, "open error: not a file");
      throw makeError(EG_READ, dosCodeFromErrno(e), name,
                      std::string("read error: ") + std::strerror(e));
    }
    if (r == 0) break;
    got += size_t(r);
  }
  // Cut to what was really read, so that parseHeader's size checks see a short file as short.
  buf.resize(got);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    throw makeError(EG_OPEN, dosCodeFromErrno(e), name,
                    std::string("open error: ") + std::strerror(e));
  }
  if (!S_ISREG(st.st_mode)) throw makeError(EG_OPEN, 5, name, "open error: not a file");
  return parseHeader(buf, uint64_t(st.st_size), name);
}

bool writeAll(int fd, const char* data, size_t n, uint64_t at) {
  while (n > 0) {
    ssize_t w = ::pwrite(fd, data, n, off_t(at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write of 0 bytes sets no errno, yet callers build their message from it; stopping here
      // also prevents an endless loop.
      if (w == 0) errno = ENOSPC;
      return false;
    }
    data += w;
    n -= size_t(w);
    at += uint64_t(w);
  }
  return true;
}

}  // namespace plat::dbf
