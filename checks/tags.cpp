// checks/tags.cpp: tag counts, blocks in order, the YYYY-MM-DD dates and the drug text.
#include "checks/tags.hpp"

#include "platform/text/strtool.hpp"

namespace chk {

int NUMAT(std::string_view tag, std::string_view text) { return plat::numAt(tag, text); }

std::string AFTERATNUM(std::string_view tag, std::string_view text, int n) {
  return plat::afterAtNum(tag, text, n);
}

std::string openTag(std::string_view name) { return "<" + std::string(name) + ">"; }
std::string closeTag(std::string_view name) { return "</" + std::string(name) + ">"; }

std::string tagValue(std::string_view text, std::string_view name) {
  return FVALTAG(text, openTag(name), closeTag(name));
}

// Either tag alone is enough, so a text with an unclosed block still counts as holding NAME.
bool hasTag(std::string_view text, std::string_view name) {
  return text.find(openTag(name)) != std::string_view::npos ||
         text.find(closeTag(name)) != std::string_view::npos;
}

// A list that is not well formed has no values and gives false here, which is why `sound` tests
// `wellFormed` first.
bool TagBlocks::anyEmpty() const {
  for (const auto& v : values)
    if (v.empty()) return true;
  return false;
}

TagBlocks readBlocks(std::string_view text, std::string_view name) {
  TagBlocks b;
  const std::string o = openTag(name), c = closeTag(name);
  b.opens = NUMAT(o, text);
  b.closes = NUMAT(c, text);
  // Unequal or zero counts leave `values` empty; both counts stay readable for the caller.
  if (!b.wellFormed()) return b;
  std::string rest(text);
  for (int i = 0; i < b.opens; ++i) {
    b.values.push_back(FVALTAG(rest, o, c));
    // With two blocks holding 1 and nothing, the first pass stores 1 and cuts behind its closing
    // tag, so the second pass stores an empty value.
    if (i + 1 < b.opens) rest = AFTERATNUM(c, rest, 1);
  }
  return b;
}

plat::Date DEFDATEXML(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return {};
  const std::string digits = std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) +
                             std::string(text.substr(8, 2));
  // The digit test comes before the conversion, so "2024-0a-15" ends here with the empty date.
  if (!rc::DIGNAME(digits)) return {};
  return plat::Date::stod(digits);
}

plat::Date xmlDate(std::string_view text) {
  // Dashes are dropped wherever they stand: "2024-03-15" and "202403-15" both become "20240315".
  return plat::Date::stod(plat::strtran(text, "-", ""));
}

std::string UNLEK_PR(const Record& rec, std::string_view receiveMonth) {
  std::string out = rec.trim("LEK_PR");
  // Months compare as text, which gives calendar order because YYYYMM has a fixed width.
  const int last = receiveMonth >= std::string_view("202203") ? 7 : 2;
  for (int i = 1; i <= last; ++i) {
    const std::string name = "LEK_PR" + std::to_string(i);
    // A missing or empty numbered field is skipped and later ones are still added, without a
    // separator.
    if (!rec.has(name)) continue;
    const std::string v = rec.trim(name);
    if (!v.empty()) out += v;
  }
  return out;
}

std::string UNLEK_PR(const CheckEnv& e) { return UNLEK_PR(e.rec, e.rcx.CYEARMONTH); }

}  // namespace chk
