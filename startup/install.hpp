// startup/install.hpp: building an installation directory from UTF-8 CSV sources (the tool mkinst).
//
// `mkinst TARGET SOURCE...` applies the source directories in order to TARGET: every CSV file
// (RFC 4180, UTF-8, header cells NAME:TYPE:WIDTH:DEC) becomes a DBF table (CP866) of the same stem
// at the same relative path, replacing a table of the same name in any case; every other file is
// copied as it is. A source whose top holds list.csv, Struct.csv and Ntx.csv is a dictionary
// source: those three become the dictionary tables "list", "Struct" and "Ntx" with their index
// files, written after all sources into the program's copy (TARGET/PRJ) and into the project
// directory that the field PRJ of TARGET/DAT/SETUP names (once when both are the same directory).
//
// mkinst then makes and indexes every described table from the project copy, as the rebuild
// mode "R" does, so that the first start of the installation finds every index.
//
// Every table is written to a temporary name and renamed into place when complete; the index files
// of a table it replaces (its stem, one digit, ".ntx") go before the swap. Any error (a
// malformed header or row, a value that does not fit its field, a character CP866 cannot hold)
// is a plat::Error whose description names the file and the line; nothing of that file is left.
// The format is described in docs/INSTALL-DATA.md.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/fields.hpp"

namespace su::install {

// A parsed CSV table: the fields of its header and its rows as CP866 texts, one per field.
struct CsvTable {
  plat::dbf::Structure fields;
  std::vector<std::vector<std::string>> rows;
};

// Parses CSV text (UTF-8); `origin` names the file in error messages.
CsvTable parseCsv(std::string_view utf8, std::string_view origin);

// Writes the table as a DBF file at `hostPath` (through a temporary name; an existing file whose
// name differs only in case is replaced too, and the index files of a replaced table removed).
void writeTable(const CsvTable& table, const std::string& hostPath, std::string_view origin);

// Writes the three dictionary tables from CSV files in `sourceDir` (host path) into `targetDir`
// (host path, created when missing) with their index files.
void writeDictionary(const std::string& sourceDir, const std::string& targetDir);

// Applies the sources to the installation directory (host paths). Progress lines go to `log`
// (UTF-8). With `makeTables`, and when the installation has its settings table, every described
// table is then made and indexed from the project copy as the rebuild mode "R" does (its lines on
// standard output), so the first start finds every index. Throws plat::Error on the first failure.
void apply(const std::string& target, const std::vector<std::string>& sources,
           std::vector<std::string>* log = nullptr, bool makeTables = false);

// The tool's entry: arguments after the program name; returns the exit status (0 success, 1
// failure, 2 usage), messages on standard error.
int mkinstMain(const std::vector<std::string>& args);

}  // namespace su::install
