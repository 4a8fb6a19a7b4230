#pragma once
// UTF-8 text: checking, decoding one code point at a time, and turning bytes that may not be
// UTF-8 (file names, file contents) into valid text.
#include <cstddef>
#include <string>
#include <string_view>

namespace tovrin {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

struct DecodedChar {
  char32_t code_point;
  std::size_t length;  // bytes taken
};

// The code point at byte `i` (i < text.size()); a malformed sequence reads as U+FFFD taking one byte.
DecodedChar decode_utf8(std::string_view text, std::size_t i);

// Every malformed sequence replaced by U+FFFD, one for each broken run of bytes as a web page's
// TextDecoder reads it (a character cut short is one U+FFFD, not one for each of its bytes).
std::string lossy_utf8(std::string_view bytes);

}  // namespace tovrin
