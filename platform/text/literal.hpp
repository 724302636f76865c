// platform/text/literal.hpp: the "_cp" literal, UTF-8 source text turned into CP866 bytes at
// compile time.
//
//   using namespace plat::text::literals;
//   std::string_view s = "Сообщение"_cp;     // 9 bytes: 91 AE AE A1 E9 A5 AD A8 A5
//   const char* t = "Сообщение"_utf8;        // the UTF-8 bytes as written, for the edges
//
// A character that CP866 lacks, or malformed UTF-8, fails to compile. The bytes live in static
// storage, so the view stays valid for the whole run.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text/cp866.hpp"

namespace plat::text {

template <std::size_t N>
struct FixedUtf8 {
  char s[N]{};
  constexpr FixedUtf8(const char (&a)[N]) {
    for (std::size_t i = 0; i < N; ++i) s[i] = a[i];
  }
};

template <std::size_t N>
struct Cp866Bytes {
  char s[N]{};
  std::size_t len = 0;
};

template <std::size_t N>
constexpr Cp866Bytes<N> utf8ToCp866(const FixedUtf8<N>& in) {
  Cp866Bytes<N> out;
  std::size_t i = 0;
  const std::size_t n = N - 1;  // without the terminating NUL
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(in.s[i]);
    char32_t cp;
    int extra;
    if (b < 0x80) { cp = b; extra = 0; }
    else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; }
    else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; extra = 3; }
    else throw "malformed UTF-8 in a _cp literal";
    if (i + extra >= N) throw "malformed UTF-8 in a _cp literal";
    for (int k = 1; k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(in.s[i + k]);
      if ((c & 0xC0) != 0x80) throw "malformed UTF-8 in a _cp literal";
      cp = (cp << 6) | (c & 0x3F);
    }
    i += extra + 1;
    int code = cp866FromCodePoint(cp);
    if (code < 0) throw "a character of this _cp literal has no CP866 code";
    out.s[out.len++] = static_cast<char>(code);
  }
  return out;
}

template <FixedUtf8 S>
struct Cp866Holder {
  static constexpr Cp866Bytes<sizeof(S.s)> value = utf8ToCp866(S);
};

namespace literals {
template <FixedUtf8 S>
constexpr std::string_view operator""_cp() {
  return std::string_view(Cp866Holder<S>::value.s, Cp866Holder<S>::value.len);
}
// "..."_utf8 marks text that is UTF-8 on purpose: what the terminal shows, host file names,
// expected screen dumps in tests. The bytes are the source's own.
constexpr const char* operator""_utf8(const char* s, std::size_t) { return s; }
}  // namespace literals

}  // namespace plat::text

using namespace plat::text::literals;  // the literal is used everywhere
