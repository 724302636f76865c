// reception/checkfn.hpp: the shared check functions of the receive and its checks.
//
// Names the language reserves (a leading "_" and a capital letter) are spelt with the underscore
// moved to the end: `_FROUND` is `FROUND_` (platform/text/round.hpp), `_FPERS_NUM` is
// `FPERS_NUM_`, `_CHECKPF` is `CHECKPF_`, `_CHECKFIO` is `CHECKFIO_`, `_CHECKNAME` is
// `CHECKNAME_`, `_DEFKOEFF` is `DEFKOEFF_`.
#pragma once

#include <string>

namespace rc {

// Writes text + CR LF to the open handle; false (with the tones and the message, batch: two
// console lines) when the write fell short; the handle is then closed.
bool FWRERRFILE(const std::string& fileName, int& handle, const std::string& text);
// Copies a file (DOS paths) with its wait window; false with the Part's messages on failure.
bool COPYF(const std::string& source, const std::string& target, const std::string& title = {});

}  // namespace rc
