// platform/fs/dospath.hpp: DOS paths inside the program, host paths at the file-system boundary.
//
// The program keeps every path in its DOS form: CP866 text, drive letter, "\" separators,
// directories ending in "\" ("C:\TMP\RGS2004D\07\"). This module splits and joins such paths,
// keeps a virtual current drive and a current directory per drive (initially the program
// directory), and resolves a DOS path to the host path that stands for it:
//
//   1. a missing drive means the current drive, a relative path starts at that drive's current
//      directory; "/" is accepted as a separator; "." and ".." are resolved;
//   2. a path inside the program directory (plat::config::programDir) lies in the installation
//      directory, whatever its drive; any other path lies under the drive's host root from the drive
//      map; an unmapped drive is "drive not ready" (DOS error 21);
//   3. each component is looked up by its exact name first (CP866 converted to UTF-8), else by a scan
//      of the directory comparing CP866-upper-cased names; of several matches the exact one wins,
//      else the first in byte order. Components that do not exist are kept as given, so creating a
//      file keeps the case the program gave after no case-insensitive match was found.
//
// Host names that CP866 cannot spell show with "_" for the missing characters.
//
// Every function that can fail sets the last DOS error code (0 on success), read with `lastError`
// in the manner of xBase FERROR, and answers false or nothing; callers decide what to show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat::fs {

// --- last error --------------------------------------------------------------------------------------
// DOS code of the last failed operation of this layer (2 not found, 3 path not found, 5 access
// denied or in use, 21 drive not ready, ...), 0 when the last operation succeeded.
int lastError();
void setLastError(int dosCode);

// --- pure text operations (no file-system access) -----------------------------------------------------
// "C:" of "C:\A\B.DBF", "" when the path has no drive.
std::string drivePart(std::string_view dos);
// Directory part with its trailing "\" ("C:\A\" of "C:\A\B.DBF", "" of "B.DBF", "C:" of "C:B.DBF").
std::string dirPart(std::string_view dos);
// Name with extension after the last "\" or ":" ("B.DBF").
std::string fileName(std::string_view dos);
// Name without extension ("B" of "C:\A\B.DBF"; "B.X" of "B.X.DBF").
std::string stem(std::string_view dos);
// Extension without its dot ("DBF"), "" when the name has none.
std::string extension(std::string_view dos);
// The path with its extension replaced (`ext` without dot; empty removes it).
std::string changeExtension(std::string_view dos, std::string_view ext);
// Appends "\" unless the text is empty or already ends in "\" or ":".
std::string addSlash(std::string_view dir);
// Removes one trailing "\" unless that leaves a bare drive root "C:" from "C:\".
std::string stripSlash(std::string_view dir);
// Directory joined with a name: addSlash(dir) + name.
std::string join(std::string_view dir, std::string_view name);

// --- current drive and directory ------------------------------------------------------------------------
// Absolute DOS form of a path: drive letter upper-cased, current directory applied, "/" turned
// into "\", "." and ".." resolved (".." above the root stays at the root). A directory keeps a
// trailing "\" only when given with one. No file-system access.
std::string absolute(std::string_view dos);
// Current drive letter, upper case ('C').
char currentDrive();
// Current directory of the current drive, absolute with trailing "\" ("C:\RVMO\").
std::string currentDir();
// Current directory of a drive (its root "X:\" until set).
std::string currentDirOf(char drive);
// Makes a drive current; fails with 21 when the drive is not ready.
bool setCurrentDrive(char drive);
// Makes an existing directory current (and its drive the current drive); also changes the host
// process's working directory to its host equivalent. Fails with 2/3 when it does not exist.
bool setCurrentDir(std::string_view dosDir);
// Forgets every current directory: back to the program directory on its drive (after the
// settings change, in tests).
void resetCurrentDirs();

// --- resolution -------------------------------------------------------------------------------------
// True when the drive is mapped (or holds the program directory). Sets 21 when it is not.
bool driveReady(char drive);
// The host path of a DOS path (see the rules above); nothing with error 21 when the drive is not
// ready. Existing components are resolved case-insensitively, the rest kept as given.
std::optional<std::string> hostPath(std::string_view dos);
// Name of a host directory entry in the program's CP866 form.
std::string dosName(std::string_view hostName);

}  // namespace plat::fs
