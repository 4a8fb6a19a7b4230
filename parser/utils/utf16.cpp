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
        c = 0x10000 + ((u - 0xD800u) << 10) + (low - 0xDC00u);
        ++i;
      }
    }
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

namespace tovrin::parser {

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  auto cont = [&](std::size_t k) { return k < bytes.size() && (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80; };
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0, min = 0;
    if (c < 0x80) n = 1, cp = c;
    else if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07, min = 0x10000;
    bool ok = n > 0;
    for (std::size_t k = 1; ok && k < n; ++k) {
      if (!cont(i + k)) ok = false;
      else cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
      while (i < bytes.size() && cont(i) && n > 1) ++i, --n;  // one replacement per broken sequence
    }
  }
  return out;
}

}  // namespace tovrin::parser
