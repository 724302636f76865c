// platform/core/config.hpp: the installation directory and its settings file "rvmo.ini".
//
// The installation directory is the directory of the running executable (/proc/self/exe) unless the
// environment variable RVMO_HOME names another. Its settings file "<installation>/rvmo.ini" is a UTF-8
// INI file read once, on first use (or explicitly by `load`):
//
//   [drives]      C = ~/rvmo/drive_c          ; drive letter (with or without ":") = host directory
//                 F = /srv/rvmo                ; "~" and "~/..." expand to $HOME
//   [program]     dir = F:\PROG\               ; the DOS form of the program (installation) directory
//   [printers]    lpt1 = device:/dev/usb/lp0   ; or file:/path, or command:prog arg arg (no shell)
//   [programs]    ora2dbf.exe = /opt/ora2dbf/ora2dbf
//
// Lines starting with ";" or "#" are comments, and so is the rest of a line from a ";" or "#" that
// follows a blank. Section and key names are case-insensitive. Every other section and key is kept
// and readable through `value`. A malformed line is a plat::Error naming the file and the line,
// its description reading "rvmo.ini line N: <what is wrong>": a line that is no section or key,
// a section without "]", a key given twice in a section, a drive letter given twice or mapped to
// a directory that does not exist or is a file (the user's own local root is made), an unknown
// printer port or kind, a program directory that is no absolute DOS path.
//
// The program directory and the drives. Inside the program the program directory has a DOS form
// (`programDir`, "C:\RVMO\" unless [program] dir says otherwise), and that DOS directory always
// stands for the host installation directory: the file-system layer mounts it there, whatever drive
// letter it carries. The rest of its drive comes from the drive map. Without a [drives] section,
// drive C: is the user's own local root ($XDG_DATA_HOME/rvmo/drive_c, else
// ~/.local/share/rvmo/drive_c, created with mode 0700 on first use), so that
//   - the program directory "C:\RVMO\" and its "DAT" lie on drive C: (the data count as local), and
//   - the operator's work directories "C:\TMP\RGS2004D\nn\" and "C:\RGS2004\" are per Linux user.
// With a [drives] section only the letters it names exist (plus the program directory's mount).
//
// Host paths are UTF-8 (as the host file system holds them); `programDir` is CP866 like every
// text of the program; other values are returned as the file holds them (UTF-8).
//
// Tests set everything programmatically: `setInstallDir`, `load(path)`, `reset`, `setDrive`,
// `setProgramDir`, `setValue`. The settings live in one process-wide object; the program is
// single-threaded.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plat::config {

// The host installation directory (absolute, no trailing "/").
std::string installDir();
// Replaces the installation directory (tests, tools); an empty text determines it again from
// RVMO_HOME or the executable. Does not reload the settings.
void setInstallDir(const std::string& hostDir);

// Reads "<installDir>/rvmo.ini" when it exists; without it the defaults hold. Replaces every setting
// read before. Called on first use of any accessor below.
void load();
// Reads the given settings file (UTF-8 INI) instead; a missing file is a plat::Error.
void load(const std::string& iniPath);
// Reads settings from INI text (tests). `origin` names the text in error messages.
void loadText(const std::string& iniText, const std::string& origin = "rvmo.ini");
// Back to the defaults: no drive map, program directory "C:\RVMO\", no printers, no programs.
void reset();

// --- drives ---------------------------------------------------------------------------------------
// Host root of a drive letter ('A'..'Z', either case), or nothing when the drive is not mapped.
// Without a drive map, 'C' is the user's local root, created (mode 0700) by this call when missing.
std::optional<std::string> driveRoot(char letter);
// Maps a drive to a host directory ("~" expanded); the drive map then counts as given.
void setDrive(char letter, const std::string& hostDir);
void removeDrive(char letter);
// Mapped letters in order ('C' alone without a drive map).
std::vector<char> driveLetters();
// True when the settings gave a drive map (a [drives] section or `setDrive`).
bool hasDriveMap();
// The default local root of this user (not created).
std::string userLocalRoot();

// --- program directory ----------------------------------------------------------------------------
// DOS form of the program directory, CP866, upper-case drive letter, ending in "\": "C:\RVMO\".
std::string programDir();
void setProgramDir(const std::string& dosDir);

// --- printers ---------------------------------------------------------------------------------------
struct PrinterTarget {
  enum class Kind { None, Device, File, Command };
  Kind kind = Kind::None;
  std::string path;               // Device, File: host path ("~" expanded)
  std::vector<std::string> argv;  // Command: the program and its arguments (split at blanks; a
                                  // double-quoted word may hold blanks), never given to a shell
};
// The target of port 1..4 ("lpt1".."lpt4"); port 0 means 1. Kind::None when not configured.
PrinterTarget printer(int port);

// --- external programs ------------------------------------------------------------------------------
// Host path of an external program by the name the program uses ("ora2dbf.exe"), compared
// case-insensitively (ASCII letters; the name is UTF-8); nothing when the name is not mapped.
std::optional<std::string> programPath(const std::string& name);
void setProgramPath(const std::string& name, const std::string& hostPath);

// --- any other setting -----------------------------------------------------------------------------
// The value of a key in a section (names case-insensitive), as written in the file (trimmed, UTF-8).
std::optional<std::string> value(const std::string& section, const std::string& key);
void setValue(const std::string& section, const std::string& key, const std::string& value);

// "~" and "~/..." expanded with $HOME; other text unchanged.
std::string expandHome(const std::string& path);

}  // namespace plat::config
