// reception/prepare.hpp: the received file against its month's template, the work copies `SRC`
// and `XSRC`, their preparation pass and their work orders.
//
// A received file is outside input. Before anything reads it, `OPENSRC` / `OPENXSRC` test its
// header and field list as the table engine would (truncated, damaged, impossible counts, widths
// or types, duplicate names): such a file is refused like a structure failure, "Нарушена
// структура файла " + name, and nothing is made or changed. `CHECKSTRUCT` / `CHSTRUCTX` then test
// the field list against the template of the dictionary with the tolerances of the month.
//
// `FCRNATIVE` makes the work copy: the received file with the computed fields appended (or their
// definitions enforced), renamed, copied or rebuilt into the work directory, and the preparation
// pass (resets, normalised fields, `BED_STAT`, the earlier-period lists, the first sanction acts).
// A kept received file is deleted only after every row was appended and counted; otherwise it goes
// back under its name. Deleted rows stay deleted.
//
// The work copy's name is held from `FCRNATIVE` to the end of the transfer's log row (or of the
// receive): while `SRC`/`XSRC` are open their exclusive open holds it; `closeWorkCopies` closes them
// and keeps holding the names, so another workstation's delete, rename or copy over them is
// refused (DOS code 5) and reported by its delete-failure message; `releaseWorkCopies` lets go.
//
// Receive modes: "" (none) is an interactive receive, every message a box; any other mode is a
// batch receive whose messages are run-log or console lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/dbf/fields.hpp"
#include "recvcore/checkfn.hpp"  // FSMOFIN of the preparation

namespace rc {

// A template of the dictionary: fields {name, type, width, decimals} in template order.
using Template = plat::dbf::Structure;

// One row of the kind-of-care table: the text of messages, the work and the kept-file letters.
struct KindOfCare {
  int nvid = 1;
  std::string text;  // "по поликлинике" ...
  char work = 'n';
  char kept = 'a';
};
KindOfCare kindOfCare(int nvid);

// The receive run log: its name and handle (−1 when not open; interactive receives write nothing).
struct RunLog {
  std::string name;
  int handle = -1;
};

// Sanction-act entry: {insurer, act number or date, record number, GUID1}.
struct ActEntry {
  int insurer = 0;
  plat::Value value;
  long recno = 0;
  std::string guid1;
};
extern std::vector<ActEntry> ANUM_ACT1, ADATE_ACT1;

// The template name of a receive month: NATIV15 from 202501, NATIV14 from 202308, NATIV13 for
// 202307, NATIV12 before.
std::string templateName(std::string_view yearMonth);
// The field list of a template from the program's dictionary copy (opened and closed again);
// empty when the dictionary or the entry is missing.
Template readTemplate(std::string_view name);

// Opens the received file exclusively under `SRC` after testing its header and fields; false
// after the structure message when the file is refused, or after the framework's file-error
// report when it cannot be opened.
bool OPENSRC(const std::string& file, const KindOfCare& kind, RunLog& log);
// The same for the oncology companion under `XSRC`, with the companion's message.
bool OPENXSRC(const std::string& file, const KindOfCare& kind, RunLog& log);

// The current work area (the received file) against the template.
bool CHECKSTRUCT(const Template& tpl, const KindOfCare& kind, RunLog& log);
// `XSRC` (the received companion `fileName`) against "XNATIVE".
bool CHSTRUCTX(const std::string& fileName, const Template& tpl, const KindOfCare& kind,
               RunLog& log);

// Adds the field to `fields` when missing, or rewrites its type, width and decimals when they
// differ; false in both cases, else `flag` unchanged.
bool CHECKFIELD(bool flag, plat::dbf::Structure& fields, std::string_view name, char type,
                int width, int dec);

// The work file's DOS path (upper case), or "" on failure; `SRC` is left open on the work copy,
// positioned on its first record. `mode` "" is an interactive receive.
std::string FCRNATIVE(const std::string& file, const KindOfCare& kind, RunLog& log, int kindOfFile,
                      int insurer, const std::string& mode);
// The companion's work path, or "" on failure; `XSRC` is left open on it.
std::string FCRNATX(const std::string& file, const KindOfCare& kind, RunLog& log, int kindOfFile,
                    int insurer, const std::string& mode);

// The work orders SRC1-SRC4 of `SRC` (in the temporary directory), attached in that order, file
// order active.
void PINDEXSRC();
// The order XSRC1 of `XSRC`.
void PINDEXXSRC(const std::string& path);

// The work file name (kind 1: letter + MO + YYMM; kind 2: "i"/"j" + MO + MM + insurer) + ".DBF".
std::string workFileName(char letter, int mo, int kindOfFile, int insurer);

// Closes `SRC` and `XSRC`, still holding their names (see above); the receive has finished with
// the submitted file, so a kept original of it is dropped (dropKeptOriginal).
void closeWorkCopies();
// The submitted file that lay under the work copy's own name was kept aside under the kept name
// while the work copy was made and examined. Drop: the kept file is deleted (the work copy holds
// every record). Put back: the kept file replaces the work copy (an aborted receive leaves the
// file as it was submitted). Both do nothing when nothing is kept.
void dropKeptOriginal();
void putBackKeptOriginal();
// A kept original that a killed receive left (not held by a live one) is put back under the name
// of the received `file`, before anything else reads that file.
void restoreKeptOriginal(const std::string& file, const KindOfCare& kind, int kindOfFile,
                         int insurer, const std::string& mode);
// Lets the held names go.
void releaseWorkCopies();

}  // namespace rc
