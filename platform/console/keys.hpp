// platform/console/keys.hpp: the key codes of the keyboard, in the xBase INKEY numbering.
//
// Every key the program reads is an int. A character key is its CP866 code (32-255, Cyrillic
// letters included); the named keys have the fixed codes below; Alt plus one of the 47 character
// keys is 256 + the "Alt low byte" of that key position (`kKeyAltLow`), the same for both layouts,
// so Alt+X and Alt+Ч are both 301. 0 means "no key" (a timeout). The backends decode terminal input
// into these codes; the framework compares against the constants.
//
// `keyName` and `keyFromName` give the names used by the headless key scripts and by keyecho
// ("F2", "Alt+X", "Ctrl+PgDn", "Shift+Tab", "Enter", "Esc" ...).
#pragma once

#include <string>
#include <string_view>

namespace plat::con {

inline constexpr int K_NONE = 0;

// Editing and movement keys.
inline constexpr int K_ENTER = 13;
inline constexpr int K_RETURN = 13;
inline constexpr int K_ESC = 27;
inline constexpr int K_BS = 8;
inline constexpr int K_CTRL_BS = 127;
inline constexpr int K_TAB = 9;
inline constexpr int K_SH_TAB = 271;
inline constexpr int K_SPACE = 32;
inline constexpr int K_UP = 5;
inline constexpr int K_DOWN = 24;
inline constexpr int K_LEFT = 19;
inline constexpr int K_RIGHT = 4;
inline constexpr int K_HOME = 1;
inline constexpr int K_END = 6;
inline constexpr int K_PGUP = 18;
inline constexpr int K_PGDN = 3;
inline constexpr int K_INS = 22;
inline constexpr int K_DEL = 7;
inline constexpr int K_CTRL_LEFT = 26;
inline constexpr int K_CTRL_RIGHT = 2;
inline constexpr int K_CTRL_HOME = 29;
inline constexpr int K_CTRL_END = 23;
inline constexpr int K_CTRL_PGUP = 31;
inline constexpr int K_CTRL_PGDN = 30;
inline constexpr int K_CTRL_UP = 397;
inline constexpr int K_CTRL_DOWN = 401;
inline constexpr int K_CTRL_T = 20;
inline constexpr int K_CTRL_Y = 25;

// Function keys.
inline constexpr int K_F1 = 28;
inline constexpr int K_F2 = -1;
inline constexpr int K_F3 = -2;
inline constexpr int K_F4 = -3;
inline constexpr int K_F5 = -4;
inline constexpr int K_F6 = -5;
inline constexpr int K_F7 = -6;
inline constexpr int K_F8 = -7;
inline constexpr int K_F9 = -8;
inline constexpr int K_F10 = -9;
inline constexpr int K_F11 = -40;
inline constexpr int K_F12 = -41;
inline constexpr int K_SH_F1 = -10;   // Shift+F1 .. Shift+F10 = -10 .. -19
inline constexpr int K_SH_F10 = -19;
inline constexpr int K_CTRL_F1 = -20;  // Ctrl+F1 .. Ctrl+F10 = -20 .. -29
inline constexpr int K_CTRL_F8 = -27;
inline constexpr int K_CTRL_F10 = -29;
inline constexpr int K_ALT_F1 = -30;   // Alt+F1 .. Alt+F10 = -30 .. -39
inline constexpr int K_ALT_F2 = -31;
inline constexpr int K_ALT_F3 = -32;
inline constexpr int K_ALT_F10 = -39;
inline constexpr int K_SH_F11 = -42;
inline constexpr int K_SH_F12 = -43;
inline constexpr int K_CTRL_F11 = -44;
inline constexpr int K_CTRL_F12 = -45;
inline constexpr int K_ALT_F11 = -46;
inline constexpr int K_ALT_F12 = -47;

// Function key n (1..12) alone and with Shift, Ctrl or Alt.
constexpr int fKey(int n) { return n == 1 ? K_F1 : n <= 10 ? 1 - n : n == 11 ? K_F11 : K_F12; }
constexpr int shiftFKey(int n) { return n <= 10 ? -9 - n : n == 11 ? K_SH_F11 : K_SH_F12; }
constexpr int ctrlFKey(int n) { return n <= 10 ? -19 - n : n == 11 ? K_CTRL_F11 : K_CTRL_F12; }
constexpr int altFKey(int n) { return n <= 10 ? -29 - n : n == 11 ? K_ALT_F11 : K_ALT_F12; }

// The 47 character keys by position; position i is the same physical key in both layouts:
// platform/text/cp866.hpp `kKeyLat` (Latin) and `kKeyRus` (Russian).
inline constexpr int kKeyPositions = 47;
// Low byte of the code that Alt plus the key at each position gives.
inline constexpr unsigned char kKeyAltLow[kKeyPositions] = {
    0x29, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x2B, 0x10, 0x11,
    0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23,
    0x24, 0x25, 0x26, 0x27, 0x28, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35};

inline constexpr int K_ALT_BASE = 256;
constexpr bool isAlt(int key) { return key >= 256 && key <= 511; }
// Alt code of a key position 0..46.
constexpr int altCodeOf(int position) { return K_ALT_BASE + kKeyAltLow[position]; }

// Alt plus a Latin letter or digit (Alt+Q 272, Alt+X 301, Alt+1 376).
inline constexpr int K_ALT_Q = 272, K_ALT_W = 273, K_ALT_E = 274, K_ALT_R = 275, K_ALT_T = 276,
                     K_ALT_Y = 277, K_ALT_U = 278, K_ALT_I = 279, K_ALT_O = 280, K_ALT_P = 281;
inline constexpr int K_ALT_A = 286, K_ALT_S = 287, K_ALT_D = 288, K_ALT_F = 289, K_ALT_G = 290,
                     K_ALT_H = 291, K_ALT_J = 292, K_ALT_K = 293, K_ALT_L = 294;
inline constexpr int K_ALT_Z = 300, K_ALT_X = 301, K_ALT_C = 302, K_ALT_V = 303, K_ALT_B = 304,
                     K_ALT_N = 305, K_ALT_M = 306;
inline constexpr int K_ALT_1 = 376, K_ALT_2 = 377, K_ALT_3 = 378, K_ALT_4 = 379, K_ALT_5 = 380,
                     K_ALT_6 = 381, K_ALT_7 = 382, K_ALT_8 = 383, K_ALT_9 = 384, K_ALT_0 = 385;

// Key position (0..46) of a CP866 character of either layout, either case; -1 when it is on no
// key. A character both layouts share (digits, "`", "/") is found at its one position.
int keyPosition(unsigned char cp866);
// Alt code for Alt plus the key that types `cp866` (Latin or Cyrillic, any case); 0 when none.
int altCodeOfChar(unsigned char cp866);
// Position of an Alt code (256 + low byte) in the key table, -1 when it is none of the 47.
int altPosition(int key);

// Name of a key for scripts and diagnostics: "F2", "Alt+X", "Ctrl+Right", "Enter", "Esc"; a
// printable character is its CP866 byte itself; an unknown code is its decimal number.
std::string keyName(int key);
// The code of a key name (case-insensitive; "Alt+Ч" in CP866 works too); 0 when unknown.
int keyFromName(std::string_view name);

}  // namespace plat::con
