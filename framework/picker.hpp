// framework/picker.hpp: the file picker (PFILEMAN) and the error block of file operations (USEERR).
//
// `PFILEMAN` lets the operator choose one file of a directory: a framed window of three columns of
// 19 entries each (57 to a page), the subdirectories first, then the files matching the mask in
// lower case, each group sorted by its upper-cased name. Below the root of a drive the list starts
// with ".."; at the root there is none; a list with nothing in it is the single entry "пусто",
// which does nothing when chosen. Enter on ".." goes up and leaves the highlight on the directory
// just left; F2 offers the selectable drives of the installation's drive map. The function answers
// the full DOS name of the chosen file, or "" when the operator leaves. The drive that was current
// on entry is current again on return. In batch mode nothing can be chosen and the answer is "".
//
// `USEERR` is the error block that guards file operations: it names the operating-system error in
// words (on the console in batch mode, in a message box otherwise) and abandons the guarded
// operation by throwing `UseErrAbandon`. `runUseErr` runs an operation with USEERR installed as
// the run-time error handler and answers whether it completed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/fs/files.hpp"

namespace fw {

// ---- file picker -------------------------------------------------------------------------------

// Layout of a page: rows per column, columns, entries per page, column distance, name width.
inline constexpr int kPickRows = 19;
inline constexpr int kPickColumns = 3;
inline constexpr int kPickPage = kPickRows * kPickColumns;  // 57
inline constexpr int kPickColWidth = 24;
inline constexpr int kPickNameWidth = 23;

// Directories first, then by upper-cased name (the comparison of two directory entries).
bool pickerEntryLess(const plat::fs::DirEntry& a, const plat::fs::DirEntry& b);

// The entries the picker shows for a directory (DOS form, with or without trailing "\") and a
// mask: subdirectories sorted by upper-cased name, then the matching files sorted the same way;
// ".." first below the root (size 0, today's date); "." never; the single directory entry "пусто"
// when nothing is left. An unreadable directory lists as an empty one.
std::vector<plat::fs::DirEntry> pickerList(std::string_view dir, std::string_view mask);

// The text an entry shows in its column: directories as they are, files in lower case, cut to 23
// characters and followed by "}" when longer.
std::string pickerCell(const plat::fs::DirEntry& e);

// The footer text of an entry: the name right-aligned in 13 characters, then "    КАТАЛОГ" for a
// directory, or the size as "999 999 999", a blank and the date.
std::string pickerFooter(const plat::fs::DirEntry& e);

// The picker. `mask` defaults to "*.*"; an empty `startDir` means the current drive's current
// directory. → the chosen file as directory + "\" + name, or "" when cancelled.
std::string PFILEMAN(std::string_view mask = "*.*", std::string_view startDir = {});

// ---- error block of file operations --------------------------------------------------------------

// The words for an operating-system error code (21 drive not ready, 19 write-protected, 5 access
// denied, 29 write fault, 23 CRC error, anything else unexpected).
std::string useErrText(int osCode);

// Thrown by USEERR to abandon the guarded operation; it carries the error that ended it.
class UseErrAbandon : public plat::Error {
 public:
  using plat::Error::Error;
};

// Reports the error (an 800 Hz tone, then "  " + the words as a console line in batch mode, or
// the box "Ошибка|" + description + "|файл : " + file + "|" + words) and throws UseErrAbandon.
[[noreturn]] void USEERR(const plat::ErrorInfo& error);

// Runs `op` with USEERR as the run-time error handler (the previous handler is back afterwards):
// true when `op` completed, false when an error was reported and the operation abandoned.
bool runUseErr(const std::function<void()>& op);

}  // namespace fw
