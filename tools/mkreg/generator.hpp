// tools/mkreg/generator.hpp: sample register files of an MO for one month, generated from a seed
// over an installation's own tables (the library behind the tool mkreg).
//
// A register of kind N (polyclinic), S (hospital), C (paraclinic) or F (ambulance) is written as
// the receive reads it: "<kind><MO in 3 digits><YY><MM>.DBF", with exactly the field list of the
// month's template (NATIV12 to NATIV15) read from the installation's dictionary copy, and from
// 202501 its companion "X" + name (template XNATIVE) holding the oncology services of the records
// with a malignancy diagnosis (before 202501 those records hold them in their own ONK_USL); such
// records (polyclinic and paraclinic care, at a diagnosis of C50) carry their case block and
// consilium, so they pass the oncology checks. Every
// code comes from the installation's tables valid in the month: the MO's financing and licensed
// specialities, the insurers with a contract in FNS, places, purposes and specialities, tariffs
// from TAR, diagnoses from MKB. A clean record carries what the
// receive accepts: the reference tariff for unattached care, none for care of patients attached to
// the treating MO, for the visits of an appeal and for ambulance calls (paid per head); a hospital
// bed carries the group of its profile (KSG_SPC, KSG) where the installation has one, and then no
// tariff of its own, else its TAR tariff. A polyclinic register also holds dental visits at place 7
// with their units of work and, where the installation prices them, day stays at the polyclinic's
// day hospital (place 6, USL_OK 2) with the day-stay group of their profile and the base rate of
// their stay type.
//
// The same options give the same bytes: the generator draws from its own seeded sequence and the
// table headers are dated by the month, never by the clock.
//
// Error families put one fault the receive must find into chosen records (never the first); a
// manifest "<name>.csv" beside the file lists them: record number, GUID1, family, expected code or
// flag. The families are one table (`families()`), extended by later check areas.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mkreg {

// What the receive must report for a faulty record: an error code of the error table, a value of
// DELETED that the record keeps, or the DBF deletion flag.
struct Family {
  const char* name;     // as given to --errors
  int code;             // error code the receive writes; 0 when the family is a flag
  int deleted;          // DELETED value the record is written with (0 none)
  bool dbfDeleted;      // the row is flagged deleted in the DBF
  const char* what;     // one line for the tool's usage text
};

// Every family the generator can place.
const std::vector<Family>& families();
const Family* findFamily(const std::string& name);

struct Options {
  std::string installation;  // host directory of the installation (holds PRJ/, DAT/, ECO/)
  char kind = 'N';           // N, S, C, F
  int mo = 0;
  int year = 0, month = 0;   // of the register (YYMM on the command line)
  long records = 0;
  uint64_t seed = 1;
  std::vector<std::pair<std::string, long>> errors;  // family name, count
  std::string outDir;        // host directory; the installation's IMPORT when empty
};

// One line of the manifest.
struct Fault {
  long recNo;
  std::string guid1;
  std::string family;
  std::string expect;  // "203", "DELETED=3", "*"
};

struct Result {
  std::string file;       // host path of the register
  std::string companion;  // host path of the companion (empty before 202501)
  std::string manifest;   // host path of the manifest
  std::vector<Fault> faults;
};

// The register's file name ("N0012504.DBF").
std::string fileName(char kind, int mo, int year, int month);

// Generates the files. Throws std::runtime_error with a message for the user when the options or
// the installation cannot give the register (unknown MO, no care of the kind, too many faults).
Result generate(const Options& o);

// The tool: mkreg INSTALLATION KIND MO YYMM --records N --seed S [--errors F=C,...] [--out DIR].
// Returns the exit status (0 done, 1 error, 2 usage).
int mkregMain(const std::vector<std::string>& args);

// Check digits the fund's identifiers carry: the unified policy number's 16th digit over its first
// 15, and the two of an 11-digit SNILS over its first 9.
std::string policyCheckDigit(const std::string& first15);
std::string snilsCheckDigits(const std::string& first9);

}  // namespace mkreg
