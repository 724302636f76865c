// framework/viewer.hpp: the report viewer, saving and printing of report files, composite reports
// and the clean-up of a report's files.
//
// Every report ends in `VIEWDOC`: it (re)writes the report's text file through the print-settings
// block, shows it full screen with scrolling in both directions, and offers re-creation (F2), the
// print settings (F3), saving a copy into the saved-documents directory (F5), going to a line (F7)
// and printing on a printer port (F9). In batch mode it writes the file and returns at once.
//
// Promises:
//   - the viewer indexes at most 4000 lines and shows at most 440 bytes of each line;
//   - "save as" takes a plain file name only (no drive, no directory, not only dots) and writes
//     inside the saved-documents directory; any other name is refused with two clicks;
//   - printing goes to "lpt1".."lpt4" as the installation maps them (a device, a plain file that is
//     replaced, or a print command run from an argument list with the bytes on its standard input,
//     never a shell); the bytes are sent unchanged, and a failed print says so and returns false;
//   - `PDELFILEOUT` deletes only regular files of the report's own directory whose names begin with
//     the report file's name less its extension, and refuses an empty prefix.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/report.hpp"
#include "framework/state.hpp"

namespace fw {

// The create block: builds the report again (the form functions pass one that runs the form).
using CreateBlock = std::function<std::optional<ReportRecord>()>;
// The print-settings block: (form, file, report or null, dialog, line width, the viewer's
// `PRHILINE`) → true when it wrote the file.
using PrintSettingsBlock = std::function<bool(int form, const std::string& file,
                                              const ReportRecord* report, bool dialog,
                                              int lineWidth, bool& prhiline)>;
// The block that runs `SETPRN`.
PrintSettingsBlock setprnBlock();

// The viewer (see above). `report` is the report the file is written from, or none for a plain
// text file (whose BAK twin is then what gets printed and saved).
void VIEWDOC(std::string_view title, std::string_view fileName, CreateBlock create,
             PrintSettingsBlock printSettings, int form = 0,
             std::optional<ReportRecord> report = std::nullopt);

// Copies `source` to `target` and reports "Файл успешно сохранен!" or "Файл не был сохранен!";
// true when the whole file arrived (a partial target is removed).
bool COPYFILES(std::string_view source, std::string_view target);

// Appends every line of the report (headings, column numbers, the body rebuilt from its work table
// with the BoxCode bars, footer) to the composite's lines; → the composite.
ReportRecord& FAADDTEXT(ReportRecord& composite, const ReportRecord& report);

// Deletes the report's files (see above), then empties the work-table directory.
void PDELFILEOUT(std::string_view fileName);
// Deletes every file in the temporary directory's "TABL3".
void PDELTABL3();

// Prints a file on a port with the progress window "Печать" showing `message` (split at "|" or
// ";", at most 19 lines, aligned "L" right, "C" centred, "R" left in 36 columns). → true when the
// file was sent completely. `initialise` is kept for the callers; the mapped ports need none.
bool PPRINT(std::string_view fileName, std::string_view message, std::string_view alignment = "R",
            int port = 1, bool initialise = PFPRNINIT);
// Sends the bytes to the port ("lpt1".."lpt4"; 0 is "lpt1"). → false when the port is not mapped
// or the device, file or print command failed.
bool PNPRNTEXT(std::string_view text, int port);

// The printer-status watcher (no operation of the program calls it): while the port is not ready
// it asks "Печать <name>|Пpеpвано|<cause>" with "~Пpодолжить|~Выйти"; → true when the port is
// ready, false when the operator gave up. The causes this platform can tell: the port is not
// mapped ("not connected"), or its device cannot be opened ("not switched on").
bool PRNSTATUSWATCH(int port, std::string_view name);

// Printing through a named system printer: there is no such printer on this platform, so both
// show the alert "Cannot Create Printer" and answer false.
bool WINPRINTFILE(std::string_view fileName, bool smallFont = false, std::string_view printer = {});
bool WINPRINTTEXT(std::string_view text, bool smallFont = false, std::string_view printer = {});

// A plain file name acceptable for "save as": not empty, no "\", "/" or ":", not only dots.
bool plainSaveName(std::string_view name);

}  // namespace fw
