#pragma once
// UTF-8 walking for math text, on ICU's macros. Bytes that are not valid UTF-8 read as U+FFFD, so
// every output stays valid UTF-8 whatever the input.
#include <unicode/utf8.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tovrin::math {

// Calls f(code point) for each character of `text`.
template <class F>
void for_each_char(std::string_view text, F&& f) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::ptrdiff_t length = static_cast<std::ptrdiff_t>(text.size());
  std::ptrdiff_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT_OR_FFFD(bytes, i, length, c);
    f(static_cast<char32_t>(c));
  }
}

inline bool is_scalar_value(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Appends `c` as UTF-8; a value that is not a Unicode scalar value is written as U+FFFD.
inline void append_utf8(std::string& out, char32_t c) {
  if (!is_scalar_value(c)) c = 0xFFFD;
  char buffer[U8_MAX_LENGTH];
  std::int32_t n = 0;
  U8_APPEND_UNSAFE(buffer, n, static_cast<UChar32>(c));
  out.append(buffer, static_cast<std::size_t>(n));
}

inline std::string utf8_of(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

}  // namespace tovrin::math
