// platform/fs/files.hpp: file services on DOS paths: tests, listings, copy, rename, delete.
//
// All functions take DOS paths (see dospath.hpp), set the last DOS error code (`lastError`, 0 on
// success) and answer false or nothing on failure. Every descriptor they open is close-on-exec.
//
// Files in use: before a table, index or memo file (extension .dbf, .ntx or .dbt in any case) is
// deleted, renamed, moved or replaced, the layer opens it and tries a write lock on its open-mode
// byte (platform/lock/scheme.hpp). While another open holds that byte (any open of a table holds
// it), the operation fails with DOS code 5 and nothing changes, as Windows refuses to delete or
// rename a file in use. Other files are removed and renamed directly.
//
// A copy is written to a temporary name in the target directory, flushed to disk and renamed onto
// the target, so a reader never sees half a file; an existing target is replaced by that rename
// only after it passed the in-use check (a refused target stays as it was, the temporary file is
// removed). A rename never replaces an existing target: both files stay as they were.
//
// Dates and times are the file's modification time in local time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/date.hpp"

namespace plat::fs {

// One entry of a directory listing.
struct DirEntry {
  std::string name;   // CP866, as the host holds it (case kept)
  uint64_t size = 0;  // bytes; 0 for a directory
  plat::Date date;    // modification date (local time)
  std::string time;   // modification time "hh:mm:ss"
  bool isDir = false;
  // Attribute letters as the file picker reads them: "D" for a directory, else "".
  std::string attributes() const { return isDir ? "D" : ""; }
};

bool exists(std::string_view dos);  // a file or a directory
bool isDir(std::string_view dos);
bool isFile(std::string_view dos);

// Creates one directory level (the parent must exist). An existing directory is success.
bool makeDir(std::string_view dosDir);
// Creates the directory and every missing parent.
bool makeDirs(std::string_view dosDir);
// Removes an empty directory.
bool removeDir(std::string_view dosDir);

// Entries of a directory whose names match the DOS wildcard (case-insensitive, "*.*" matches every
// name), sorted by name in byte order; "." and ".." are not listed. With `allDirs` every
// subdirectory is listed whatever the wildcard (the file picker's listing). Nothing on failure.
std::optional<std::vector<DirEntry>> listDir(std::string_view dosDir,
                                             std::string_view wildcard = "*.*",
                                             bool allDirs = false);
// Size, date and time of one file or directory.
std::optional<DirEntry> fileInfo(std::string_view dos);
std::optional<uint64_t> fileSize(std::string_view dos);
plat::Date fileDate(std::string_view dos);  // empty date on failure
std::string fileTime(std::string_view dos); // "" on failure

// True when the file is a table, index or memo file by its extension (.dbf, .ntx, .dbt).
bool isGuardedFile(std::string_view name);
// True when another open holds the file's open-mode byte (host path). A file that cannot be opened
// for the check is not in use. Sets nothing.
bool hostFileInUse(const std::string& hostPath);
// The in-use check of a DOS path for a delete or rename: true (error 5 set) when the file is a
// guarded file held by another open.
bool inUse(std::string_view dos);

// Deletes a file (in-use check for guarded files). A missing file fails with 2.
bool removeFile(std::string_view dos);
// Renames a file or directory; fails with 5 when the target exists (both stay as they were) or
// the source is in use; fails with 17 when they lie on different file systems.
bool renameFile(std::string_view from, std::string_view to);
// Moves a file: a rename, or across file systems a copy and a delete of the source.
bool moveFile(std::string_view from, std::string_view to);
// Copies a file (see above); the target's date is the source's.
bool copyFile(std::string_view from, std::string_view to);
// Creates a new empty file "<prefix>XXXXXX" (random letters and digits) in the directory and
// returns its DOS path.
std::optional<std::string> tempFile(std::string_view dosDir, std::string_view prefix);

// Whole-file read; nothing on failure.
std::optional<std::string> readFile(std::string_view dos);
// Whole-file write through a temporary name and a rename, so that another process reads either
// the old or the new content, never half of it (a guarded target gets the in-use check).
bool writeFileAtomic(std::string_view dos, std::string_view data);

// Drive letters that can be selected, in order (the file picker's drive choice).
std::vector<char> drives();

}  // namespace plat::fs
