// startup/dictionary.hpp: the data dictionary: opening every shared table at start, creating a
// missing table or index, restructuring a table whose stored structure differs from its
// description, and the rebuild of every described file.
//
// The dictionary is three tables: "list" (alias LST: NPP, ALIAS, TEXT, PATH, MYALIAS; indexes
// "list1" creation order, "LIST2" opening order, "LIST4" upper-cased ALIAS), "Struct" (alias STR:
// NPPLIST, NAME, TYPE, LENGTH, DEC, TEXT in field order; index "Struct1" on the entry number as
// text) and "Ntx" (alias NTX: NPPLIST, NPP, INDEXKEY; index "Ntx1" on the entry number as text and
// the index number in two places). Two copies exist: the project copy in CPATHPRJ (opened at start
// and used by the rebuild) and the program's copy in "PRJ" under the program directory (used to
// create a single table or index, at start or from the run-time error handler, and for the
// templates of received files).
//
// A described table is the file `PATH` (evaluated) + `ALIAS` with ".dbf" appended when the name
// holds no "."; its index n is the table path without extension + n + ".ntx".
//
// Promises:
//   - a table is created only from a field list that the table engine accepts: a description with
//     an unknown type or a bad width is reported and the file is skipped, nothing is created;
//   - `CONVERT` never loses rows: the new table is built under a temporary name (the table's name
//     with the extension "$DB") while the original stays in place, opened for exclusive use; only
//     when every live row was copied and counted does one rename put it in the original's place.
//     Killed at any moment, the table's name holds the whole original or the whole new table. On
//     any failure the temporary file is removed and the original is untouched; a number or date
//     that would lose characters in a narrower text field is such a failure;
//   - the index files of a converted table go before the swap: an index not built again
//     afterwards is missing, never left pointing at the rows of the other table;
//   - a table with a leftover of an interrupted conversion (the temporary file, or a ".bak" of the
//     earlier scheme that renamed the original aside) is never opened, created or restructured
//     until its state is whole (`tableStateWhole`): a complete original is put back from ".bak"
//     ("Файл ... восстановлен из ..."), an unfinished temporary file beside the original removed;
//     a ".bak" beside a table of the same name, or a temporary file with no table under the
//     real name, is reported naming both files and left alone;
//   - a key expression that does not compile or evaluate is reported and that index is not built;
//   - every failure other than the shared open at start is reported and the file concerned
//     skipped; the run goes on;
//   - in batch runs nothing waits for a key: progress lines and messages become console lines.
//
// Everything is shown in the progress window "Создание файлов по проекту" (18 x 72).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace su {

// One field of a description: {NAME, TYPE, LENGTH, DEC, TEXT}.
struct FieldDesc {
  std::string name;
  char type = 'C';
  int length = 0;
  int dec = 0;
  std::string text;
};
using FieldList = std::vector<FieldDesc>;

// One index of an opened entry: {index number as text, key text}.
struct OpenIndex {
  std::string number;
  std::string key;
};
// One element of the open-table list built by OPENFILES.
struct OpenEntry {
  std::string text;   // description padded to 35
  std::string path;   // full path without extension
  std::string alias;  // work-area alias
  std::vector<OpenIndex> indexes;
  std::string name;   // entry name (trimmed ALIAS)
};
// The open-table list of the run.
extern std::vector<OpenEntry> AOPENFILES;

// The program's copy: program directory + "PRJ\".
std::string programProjectDir();

// Opens every table of the project copy that has a directory expression and a work-area alias
// (creating a table whose first index file is missing from the program's copy). Returns false
// after the fatal message when the dictionary cannot be read or a table cannot be opened shared:
// the start then ends.
bool OPENFILES();

// Creates or restructures every described file of the dictionary in `projectDir` and rebuilds all
// its indexes (the rebuild mode "R").
void MAKEAFBP(const std::string& projectDir);
// How many problems (a file not opened, created, restructured or indexed) the dictionary functions
// have reported by their messages since the program started.
int dictionaryProblems();

// Creates or restructures one file and builds its indexes, or with a non-empty list of index
// numbers only those indexes. `projectDir` absent: the program's copy. `targetPath` (without
// extension) absent: the entry's file name in the current directory. True when the entry was found
// and the work ran (failures of single files are reported on the way).
bool MAKEOFBP(const std::optional<std::string>& projectDir, std::string_view entryName,
              const std::optional<std::string>& targetPath = std::nullopt,
              const std::vector<int>& indexNumbers = {}, bool keepOpen = false);

// Opens the three dictionary tables for exclusive use (absent: the program's copy); on failure
// shows "Ошибка при открытии проекта !" and returns false with nothing left open.
bool OPENFOP(const std::optional<std::string>& projectDir = std::nullopt);
// Closes the three dictionary tables and selects `alias` (when not empty and open).
void CLOSEFOP(std::string_view alias = {});
// Positions LST on the first entry (creation order) whose ALIAS begins with the name, compared
// case-insensitively. Not found, or the dictionary not open: tones and the message; false.
bool FINDAIP(std::string_view name);
// The field list of the current LST entry; empty (with the message) when it has none.
FieldList GETSFP();
// Creates the table `dir` + `name`, or restructures it when its stored structure differs.
void MAKEDBP(const std::string& dir, std::string_view name, const FieldList& fields,
             bool keepOpen = false);
// Builds the listed indexes of the current LST entry on `dir` + `name` (all when the list is
// empty).
void MAKEAIBP(const std::string& dir, std::string_view name, const std::vector<int>& numbers,
              bool keepOpen = false);
// Builds index n of the current LST entry on the table open and current: `pathNoExt` + n + ".ntx".
void MAKEIBP(const std::string& pathNoExt, int n);
// Rebuilds a table (DOS path with extension) with a new field list, keeping its live rows.
bool CONVERT(const std::string& file, const FieldList& fields);
// The temporary name under which CONVERT builds the new table of `file`.
std::string conversionTempName(std::string_view file);
// Checks the table `file` (DOS path with extension) for leftovers of an interrupted conversion and
// makes its state whole where that loses nothing (see above), with a message naming the files.
// False when the table must not be opened, created or restructured: the message said why.
bool tableStateWhole(const std::string& file);

// True while MAKEAFBP or MAKEOFBP runs.
bool ISCREATINPROCESS();
// The progress of a long pass on the current work area, shown from column 21 of the cursor row;
// true while the end is not reached.
bool SHOWPROGRESS();
// The same for a pass at `done` of `total` records.
bool SHOWPROGRESS(unsigned long done, unsigned long total);

// The create action of the run-time error handler: creates the table `dosDir` + `name` (or, with
// index numbers 1..9, only those indexes of it) from the program's copy, leaving it open (with
// every index of the entry attached) when it was open, closed otherwise, so that the repeated
// operation opens it itself. A name that is a year register ("ved2025", "PAR2024", "ext2019") is created from the
// entries VED, PAR and EXT. True when the work ran.
bool createFromDictionary(const std::string& dosDir, std::string_view name,
                          const std::vector<int>& indexList);
// The dictionary entry a file stem belongs to: the year registers map to VED, PAR, EXT; any other
// stem is its own entry name.
std::string entryNameForStem(std::string_view stem);

// Evaluates a directory expression of the dictionary; nothing when it fails or is not text.
std::optional<std::string> evalPath(std::string_view expression);

}  // namespace su
