// platform/text/numfmt.hpp: numbers as fixed-width text and back, never through the C locale.
//
// Formatting rounds half away from zero on the decimal text (first to 15 significant digits, so
// 2.675 with 2 decimals gives "2.68"), always writes '.', right-aligns in the width and writes -0 as
// 0. Parsing skips blanks, reads sign, digits and '.', and takes a numeric prefix of anything else
// (empty text is 0). LC_NUMERIC never changes either.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Rounds half away from zero to `dec` decimals after rounding to 15 significant digits.
double roundHalfAway(double v, int dec);

// The number right-aligned in `width` with exactly `dec` decimals, or nullopt when it does not fit.
std::optional<std::string> tryFormatNumber(double v, int width, int dec);
// As tryFormatNumber, but a value that does not fit gives `width` asterisks (display text, STR()).
std::string formatNumber(double v, int width, int dec);
// The text of a value for an N field of that width and decimals. A value that does not fit is the
// run-time error "numeric overflow" (plat::Error, general code EG_DATAWIDTH, no retry) naming the
// table and the field; the field is never filled with asterisks.
std::string formatNumField(double v, int width, int dec, std::string_view table = {},
                           std::string_view field = {});

// Leading and trailing blanks skipped, then sign, digits and '.'; empty or blank is 0; a text that is
// not a number reads as its numeric prefix (or 0). `ok`, when given, is false for such a text.
double parseNumber(std::string_view s, bool* ok = nullptr);

// Shortest text that reads back as the same double ("1.5", "-12.5", "2"): for files and logs.
std::string numberToText(double v);

}  // namespace plat
