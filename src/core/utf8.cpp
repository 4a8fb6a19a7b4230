/*
 * Checks, decodes and repairs UTF-8. The validator and the single-character decoder apply the same
 * rules: the lead byte gives the length and the smallest code point that length may carry, each
 * continuation byte adds six bits, and the result is tested against the forbidden ranges. Repair
 * runs the validator first and rebuilds the text only when that fails.
 */
#include "core/utf8.h"

#include <cstdint>
#include <cstring>

#include "base/utf8.h"

namespace tovrin {

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // Runs of ASCII, 32 and then 8 bytes at a time.
    while (end - p >= 32) {
      std::uint64_t w[4];
      std::memcpy(w, p, 32);
      // Bytes outside ASCII have their top bit set, so one OR and one mask test all 32. The break
      // leaves p where it is, and the smaller steps below find the exact byte.
      if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) break;
      p += 32;
    }
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p == end) break;
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t length;
    char32_t cp, min;
    if ((c & 0xE0) == 0xC0) length = 2, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) length = 3, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) length = 4, cp = c & 0x07, min = 0x10000;
    else return false;
    if (static_cast<std::size_t>(end - p) < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    // C0 AF decodes to 0x2F, below the two-byte minimum of 0x80, and is refused as an overlong
    // slash.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

DecodedChar decode_utf8(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return {b, 1};
  std::size_t length;
  char32_t cp, min;
  if ((b & 0xE0) == 0xC0) length = 2, cp = b & 0x1F, min = 0x80;
  else if ((b & 0xF0) == 0xE0) length = 3, cp = b & 0x0F, min = 0x800;
  else if ((b & 0xF8) == 0xF0) length = 4, cp = b & 0x07, min = 0x10000;
  else return {0xFFFD, 1};
  if (i + length > text.size()) return {0xFFFD, 1};
  for (std::size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    // Only the lead byte is consumed, so the next call looks at the following byte afresh: E2 82
    // 41 reads as U+FFFD, U+FFFD, 'A'.
    if ((c & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1};
  return {cp, length};
}

std::string lossy_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  // A well-formed character is written back as the same bytes, a broken run as one U+FFFD.
  for (std::size_t i = 0; i < s.size();) base::append_utf8(out, base::read_utf8(bytes, s.size(), i));
  return out;
}

}  // namespace tovrin
