/*
 * Turns identifiers into text, parses GUID text back into bytes and hashes GUIDs for the maps
 * keyed by them. Parsing reports bad input as an InvalidUuid error, while guid_constant aborts on
 * it, so only literals belong there.
 */
#include "parser/ids.h"

#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace tovrin::parser {

namespace {

// The -1 for other characters lets guid_from_text tell which of two digits is bad.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool Guid::is_nil() const {
  for (auto b : bytes)
    if (b != 0) return false;
  return true;
}

std::string Guid::text() const {
  const auto& b = bytes;
  // Doubled braces print as single ones, so the result is a form that guid_from_text accepts.
  return fmt::format(
      "{{{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}}}", b[0],
      b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

ErrorOr<Guid> guid_from_text(std::string_view text) {
  std::string_view body = text;
  if (!body.empty() && body.front() == '{') {
    if (body.size() < 2 || body.back() != '}')
      return make_error(ErrorKind::InvalidUuid, "invalid group count: braces do not match");
    body = body.substr(1, body.size() - 2);
  }
  if (body.size() != 36)
    return make_error(ErrorKind::InvalidUuid,
                      fmt::format("invalid length: expected 36 characters, found {}", body.size()));
  Guid guid;
  std::size_t out = 0;
  // The 36 characters are 32 digits and four dashes, which fills exactly 16 bytes. Every group has
  // an even number of digits, so a pair cannot straddle a dash position.
  for (std::size_t i = 0; i < body.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      // Positions in the messages count from 1 and leave out an opening brace.
      if (body[i] != '-')
        return make_error(ErrorKind::InvalidUuid, fmt::format("invalid group separator at {}", i + 1));
      ++i;
      continue;
    }
    int hi = hex_digit(body[i]);
    int lo = i + 1 < body.size() ? hex_digit(body[i + 1]) : -1;
    if (hi < 0 || lo < 0) {
      std::size_t bad = hi < 0 ? i : i + 1;
      return make_error(ErrorKind::InvalidUuid, fmt::format("invalid character '{}' at {}", body[bad], bad + 1));
    }
    // The pair "7B" gives 7 * 16 + 11 = 123.
    guid.bytes[out++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  return guid;
}

Guid guid_constant(std::string_view text) {
  auto guid = guid_from_text(text);
  if (guid.is_error()) std::abort();  // a defect of the program, not of the input
  return guid.value();
}

std::string ExGuid::text() const { return fmt::format("ExGuid {{{}, {}}}", guid.text(), value); }
std::string ExGuid::debug() const { return fmt::format("ExGuid {{ guid: {}, value: {} }}", guid.debug(), value); }
std::string CompactId::debug() const { return fmt::format("CompactId {{ n: {}, guid_index: {} }}", n, guid_index); }
std::string CellId::debug() const { return fmt::format("CellId({}, {})", first.debug(), second.debug()); }
std::string JcId::text() const { return fmt::format("JcId(0x{:08X})", value); }

}  // namespace tovrin::parser

// Copying with memcpy avoids any alignment demand on the byte array. Multiplying the second half
// keeps two equal halves from cancelling. The result depends on the machine's byte order, so it
// should not be stored.
std::size_t std::hash<tovrin::parser::Guid>::operator()(const tovrin::parser::Guid& guid) const noexcept {
  std::uint64_t a = 0, b = 0;
  std::memcpy(&a, guid.bytes.data(), 8);
  std::memcpy(&b, guid.bytes.data() + 8, 8);
  return std::hash<std::uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ull));
}
