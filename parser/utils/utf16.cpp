/*
 * Turns little-endian UTF-16 bytes into UTF-8 in one pass, ending at the first zero unit and
 * failing as a whole on a lone surrogate.
 */
#include "parser/utils/utf16.h"

#include <fmt/format.h>

#include "base/utf8.h"

namespace tovrin::parser {

ErrorOr<std::string> utf16_bytes_to_string(std::span<const std::uint8_t> bytes) {
  std::string out;
  std::size_t units = bytes.size() / 2;
  auto unit_at = [&](std::size_t i) { return static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
  std::size_t decoded = 0;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint16_t u = unit_at(i);
    if (u == 0) break;
    std::uint32_t c = u;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      std::uint16_t low = unit_at(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((u - 0xD800u) << 10) + (low - 0xDC00u);
        ++i;
      }
    }
    // Joined pairs are above this range by now, so just lone halves match.
    if (c >= 0xD800 && c <= 0xDFFF)
      return make_error(
          ErrorKind::MalformedOneNoteData,
          fmt::format("UTF-16 string conversion failed: unpaired UTF-16 surrogate {:x} at index {}", u, decoded));
    base::append_utf8(out, c);
    ++decoded;
  }
  return out;
}

}  // namespace tovrin::parser
