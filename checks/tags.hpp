// checks/tags.hpp: reading the tagged text of a record's fields (the nested blocks of the federal
// exchange format) the way every tagged check reads it.
//
// A block is an opening tag "<NAME>", its content and the closing tag "</NAME>"; blocks may repeat
// and hold tagged sub-items. There is no general parser: a check counts a tag's occurrences
// (`NUMAT`), takes the value between the first opening and the first closing tag (`FVALTAG`) and,
// to read the next block, cuts the text after the first closing tag (`AFTERATNUM`). `readBlocks`
// does that walk once for everybody: a list is well formed when both counts are equal and not
// zero, and the blocks come in order, an empty one included. Dates inside tags are written
// YYYY-MM-DD and are dates only on the real calendar (30 February is no date).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checks/harness.hpp"
#include "platform/text/date.hpp"
#include "recvcore/checkfn.hpp"

namespace chk {

using rc::FVALTAG;

// Occurrences of `tag` in `text` (non-overlapping, left to right).
int NUMAT(std::string_view tag, std::string_view text);
// The text after the n-th occurrence of `tag`; "" when there are fewer.
std::string AFTERATNUM(std::string_view tag, std::string_view text, int n = 1);

// "<NAME>" and "</NAME>".
std::string openTag(std::string_view name);
std::string closeTag(std::string_view name);
// FVALTAG(text, "<NAME>", "</NAME>"): the value of the first block, "" when absent.
std::string tagValue(std::string_view text, std::string_view name);
// True when the text holds the opening or the closing tag of NAME.
bool hasTag(std::string_view text, std::string_view name);

// The blocks of NAME in a text.
struct TagBlocks {
  int opens = 0, closes = 0;         // NUMAT of "<NAME>" and of "</NAME>"
  std::vector<std::string> values;   // one per opening tag, in order (empty when not well formed)
  // Both counts equal and not zero.
  bool wellFormed() const { return opens == closes && opens != 0; }
  // Some block is empty.
  bool anyEmpty() const;
  // Well formed and no block empty: the condition most lists are checked with.
  bool sound() const { return wellFormed() && !anyEmpty(); }
};
// Counts the tags and, when the counts agree, reads the blocks in order: the value of the first
// block, then the text cut after its first closing tag, and so on for every opening tag.
TagBlocks readBlocks(std::string_view text, std::string_view name);

// The date of "YYYY-MM-DD": the text has that form (dashes at places 5 and 8, ten characters)
// and, without its dashes, consists of digits only, and the day exists on the calendar; else the
// empty date.
plat::Date DEFDATEXML(std::string_view text);
// The date of a tag's text with its dashes removed ("YYYYMMDD" of an existing day), else the
// empty date: the reading of the checks that do not test the form first.
plat::Date xmlDate(std::string_view text);

// The drug text of the current record: `LEK_PR` right-trimmed, followed by the right-trimmed
// non-empty fields "LEK_PR1", "LEK_PR2", ... that the work copy has, up to 7 from receive month
// 202203, up to 2 before.
std::string UNLEK_PR(const Record& rec, std::string_view receiveMonth);
std::string UNLEK_PR(const CheckEnv& e);

}  // namespace chk
