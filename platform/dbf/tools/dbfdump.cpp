// platform/dbf/tools/dbfdump.cpp: prints the structure and the rows of a DBF table as UTF-8.
//
//   dbfdump [--structure] TABLE.DBF
//
// The header line gives version, code page byte, date, count and lengths; one line per field its
// name, type, width and decimals; then one line per record: its number, '*' when deleted, and the
// fields separated by '|' (texts with trailing blanks removed, numbers as stored, dates as
// YYYYMMDD, logicals T/F). The table is opened shared read-only.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/dbf/table.hpp"
#include "platform/text/cp866.hpp"

namespace {

std::string trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string shown(const plat::dbf::Field& f, std::string_view rec) {
  std::string_view raw = plat::dbf::rawField(f, rec);
  switch (f.type) {
    case 'C': {
      std::string t(raw);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      return plat::text::toUtf8(t);
    }
    case 'N':
    case 'F':
    case 'D':
    case 'L': return trimmed(raw);
    default: {
      std::string hex;
      char buf[4];
      for (unsigned char c : raw) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        hex += buf;
      }
      return hex;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool structureOnly = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--structure") == 0) structureOnly = true;
    else path = argv[i];
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: dbfdump [--structure] TABLE.DBF\n");
    return 2;
  }
  try {
    plat::dbf::Header h = plat::dbf::readHeader(path);
    std::printf("version 0x%02X, code page 0x%02X, date %s, %u records, header %u, record %u\n",
                h.version, h.codePage, h.lastUpdate.dtos().c_str(), h.recCount, h.headerLength,
                h.recordLength);
    for (const plat::dbf::Field& f : h.fields)
      std::printf("  %-10s %c %5d %2d\n", f.name.c_str(), f.type, f.width, f.dec);
    if (structureOnly) return 0;
    bool memo = false;
    for (const plat::dbf::Field& f : h.fields) memo = memo || f.type == 'M';
    if (memo) {
      std::fprintf(stderr, "dbfdump: memo fields not supported; rows not shown\n");
      return 1;
    }
    plat::dbf::Table t;
    t.openOrThrow(path, plat::dbf::OpenMode::ReadOnly);
    std::string rec;
    for (uint32_t r = 1; r <= t.lastRec(); ++r) {
      t.readRecord(r, rec);
      std::string line = std::to_string(r) + (plat::dbf::isDeleted(rec) ? " *" : "  ");
      for (int i = 0; i < t.fieldCount(); ++i) {
        line += i ? "|" : " ";
        line += shown(t.field(i), rec);
      }
      std::printf("%s\n", line.c_str());
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dbfdump: %s\n", plat::text::toUtf8(e.what()).c_str());
    return 1;
  }
}
