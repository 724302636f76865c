// startup/login.hpp: the operator login of an interactive run.
//
// `CHOPER` shows the operators of `OPR` (codes above 0) in the browse "Выбор оператора"; the user
// picks themself with Enter, may add an operator (F2) and type or correct a name in place (Latin
// letters typed in the wrong layout become the Russian letters of the same keys, `FLAT2RUS`).
// Enter takes the operator lock in one try: another run that holds it refuses the choice. Then
// `GETPASS2` asks the password, wherever the data lie: an operator without one may set it (or
// decline, and is offered it again at the next login); one with a password must give it.
//
// Promises:
//   - the operator lock is held from Enter to the end of the run in a work area of its own
//     (`kOperatorLockAlias`, access.hpp); `takeOperatorLock` is the only function that takes it,
//     and no lock or unlock of `OPR` elsewhere can release it; the password and the print settings
//     are written through that area, under that lock;
//   - a password is stored as libsodium's Argon2id string ("$argon2id$", salt and parameters
//     inside) over the CP866 bytes of the trimmed entry, never in the clear; a stored value without
//     that prefix is the older reversible coding (`MYCODER`), accepted once and rewritten at once
//     as a digest; the typed text is never logged or shown, and the copies the login holds are
//     wiped after use; at most `kPasswordMaxLength` characters are typed;
//   - F2 gives the lowest free code 1 to 99 (creating the operator 0 "Автомат" first when it is
//     missing): the code is chosen and the row appended under one lock of `OPR` (a byte of its
//     own beyond the record locks, so logged-in operators do not refuse it; the shared retry of
//     `MYLOCK`), so workstations pressing F2 at the same moment, also on an empty table, make rows
//     of distinct codes without a gap;
//   - a row added with F2 that is left without a name (Esc, or F2 again) is deleted when the browse
//     ends or at the next F2: no nameless login is left and no code used up.
#pragma once

#include <string>
#include <string_view>

#include "framework/browse.hpp"
#include "platform/db/workarea.hpp"

namespace su {

// The longest password that can be typed.
inline constexpr int kPasswordMaxLength = 20;
// The prefix of a stored digest.
inline constexpr std::string_view kDigestPrefix = "$argon2id$";

// The login (see above): true with the chosen operator current in `OPR` and locked; false when
// the user leaves the program (or no key can be waited for, or `OPR` is not open). A last operator
// code of 0 or below starts on 1. `dataElsewhere` does not waive the password.
bool CHOPER(int lastOperator, bool dataElsewhere);
// The key handler of the operator browse.
void EDITOPER(int key, fw::TableRecord& table);
// Asks, checks or sets the current operator's password (the operator lock is held).
bool GETPASS2();

// Latin letters typed in the Latin layout become the Russian letters on the same keys (lower
// case stays lower case; an upper-case "N" becomes "№").
std::string FLAT2RUS(std::string_view text);
// The older reversible coding: character i (from 1) of the trimmed text + i; above 256 "?".
std::string MYCODER(std::string_view text);

// A new digest (new salt) of a password (CP866 bytes).
std::string passwordDigest(std::string_view password);
// Whether `entry` is the password of the stored value (digest or older coding); `older` tells
// that it matched the older coding (so the caller rewrites it).
bool passwordMatches(std::string_view stored, std::string_view entry, bool* older = nullptr);

// Takes the operator lock on the current row of `OPR` in one try (releasing an earlier choice of
// this run); false when another run holds that operator.
bool takeOperatorLock();
// Ends the operator lock (the end of the run, or leaving the login).
void releaseOperatorLock();
// True when a live row of `OPR` other than `recno` has the code (with `lowerOnly`, one with a
// lower record number: a row appended earlier).
bool codeTakenElsewhere(plat::db::WorkArea& opr, int code, uint32_t recno, bool lowerOnly);
// The lowest code from 1 not used by a live row of `OPR` (100 when 1 to 99 are all used).
int lowestFreeCode(plat::db::WorkArea& opr);
// Writes `code` into the new current row (appended and locked) and re-checks it under that lock:
// while another live row has the same code the next free code is taken. → the code kept (100 when
// none was free).
int claimOperatorCode(plat::db::WorkArea& opr, int code);

// The end of an interactive run: `USER` := the operator's code in the local settings copy under
// its record lock; nothing (silently) when no operator logged in or the open or lock fails.
void saveLastOperator();

}  // namespace su
