// platform/dbf/tools/fuzz_header.cpp: libFuzzer target for the table header reader. Every input
// must either parse into a structure that fits the input or be refused with a plat::Error of the
// damaged-file kind; anything else (a crash, another exception) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/dbf/header.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    plat::dbf::Header h = plat::dbf::parseHeader(bytes, size, "FUZZ.DBF");
    uint64_t end = uint64_t(h.headerLength) + uint64_t(h.recCount) * h.recordLength;
    if (end > size || h.fields.empty()) std::abort();
    for (const auto& f : h.fields)
      if (uint32_t(f.offset + f.width) > h.recordLength) std::abort();
  } catch (const plat::Error& e) {
    if (e.info().genCode != plat::EG_CORRUPTION) std::abort();
  }
  return 0;
}
