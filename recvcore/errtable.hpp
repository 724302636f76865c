// recvcore/errtable.hpp: the error table `MEK` of a receive, the look-up of an error code in
// `ERR_NAT`, and the three error lists.
//
// Every finding of a receive becomes one `MEK` row and one list line. `FMEK` looks each code up in
// `ERR_NAT` keyed by code and receive month (a row of the code that begins later in the receive
// month is met first and hides an earlier one: the look-up then fails, as the fund's system does),
// then, for a resubmitted record, at the case's end date `DDATE_END`. A code found nowhere is
// written with class 207 and the wording "Код ошибки " + code, without its detail. An entry that
// names the removal field or a sanction field sets `LERRDELETED`.
//
// A list block is written whole in one write (FWRERRFILE: CP866, CR LF); lists 2 and 3 get their
// heading once, before their first block.
#pragma once

#include <string>
#include <vector>

#include "recvcore/state.hpp"

namespace rc {

extern bool LERRDELETED;       // some written error named the removal or a sanction field
extern std::string CFLD_SANK;  // "SANK" or "SANK2": the sanction field of the receive
extern std::string CFLD_S_TIP; // "S_TIP" or "S_TIP2"

// Creates "MEK.DBF" with its index "MEK1.NTX" in `CPATHTMP` afresh and opens it exclusively as
// `MEK`. False after the creation message when it cannot be made (another run holds it).
bool PCREATEMEK();

// The message of a work file of the receive that could not be created: batch "  Код ошибки " +
// code in 2 + " при создании файла " + name + ". Отмена приема", else the box with the single
// button "Отмена приема".
void reportCreateFailure(const std::string& name, int code);

// One error row given whole: {class, code, comment}, and the sanction type of the row.
struct MekRow {
  int cls = 0;
  int code = 0;
  std::string comment;
  int sTip = 0;
};

// Appends one `MEK` row per entry for the current `SRC` record; the record's list lines.
std::string FMEK(const std::vector<ErrEntry>& entries, int flag = 0);
// Appends the one given row for the current `SRC` record; "".
std::string FMEK(const MekRow& row, int flag);

// One of the three error lists of a receive.
struct ErrorList {
  std::string name;
  int handle = -1;
  bool written = false;
  std::string title;
};
// The three lists with their titles (names: CPATHTMP + work letter + MO in 3 + number + ".TXT").
std::vector<ErrorList> errorLists(char workLetter, int mo);
// Writes one block into list `number` (1..3), with the list's heading first when it is the
// list's first block; false when the write failed (reported by FWRERRFILE).
bool writeListBlock(ErrorList& list, int number, const std::string& block);

}  // namespace rc
