#pragma once
// UTF-8 walking for math text, on ICU's macros. Bytes that are not valid UTF-8 read as U+FFFD, so
// every output stays valid UTF-8 whatever the input (writing goes through base::append_utf8).
#include <unicode/utf8.h>

#include <cstdint>
#include <string_view>

#include "base/utf8.h"

namespace tovrin::html::math {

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

}  // namespace tovrin::html::math
