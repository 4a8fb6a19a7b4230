/*
 * Appends little-endian fields to one growing byte vector. Each writing method returns the writer
 * itself, so calls chain in the order the bytes must lie, and wider fields are built from narrower
 * ones. Nothing is checked or patched afterwards: the caller gives each header its length, keeps
 * values within their bit fields and writes the matching end marker.
 */
#pragma once
// Builds FSSHTTPB bytes for tests: headers, compact integers, extended GUIDs, data elements.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "parser/ids.h"

namespace tovrin::parser::packaged_test {

using Bytes = std::vector<std::uint8_t>;

struct ByteWriter {
  Bytes out;

  ByteWriter& u8(std::uint8_t v) {
    out.push_back(v);
    return *this;
  }
  ByteWriter& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  ByteWriter& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  ByteWriter& u64(std::uint64_t v) { return u32(v & 0xFFFFFFFF).u32(v >> 32); }
  ByteWriter& raw(const Bytes& b) {
    out.insert(out.end(), b.begin(), b.end());
    return *this;
  }
  // A GUID in the file's layout (the first three groups little-endian).
  ByteWriter& guid(const Guid& g) {
    // Guid keeps its bytes in text order, so the first three groups are reversed here.
    const auto& b = g.bytes;
    for (int i : {3, 2, 1, 0, 5, 4, 7, 6}) u8(b[static_cast<std::size_t>(i)]);
    for (int i = 8; i < 16; ++i) u8(b[static_cast<std::size_t>(i)]);
    return *this;
  }
  // Compact unsigned 64-bit integer, in the shortest of the 7-, 14- or 9-byte forms.
  ByteWriter& compact(std::uint64_t v) {
    // The low bits of the first byte tell the forms apart: 0x7F becomes FF, and 0x80 becomes
    // 0x0202.
    if (v == 0) return u8(0);
    if (v < 0x80) return u8(static_cast<std::uint8_t>((v << 1) | 1));
    if (v < 0x4000) return u16(static_cast<std::uint16_t>((v << 2) | 2));
    return u8(0x80).u64(v);
  }
  ByteWriter& ex_guid(const ExGuid& id) {
    if (id.is_nil()) return u8(0);
    // Five bits are free above the marker 4, so 3 gives 0x1C and 32 needs the long form.
    if (id.value < 32) return u8(static_cast<std::uint8_t>((id.value << 3) | 4)).guid(id.guid);
    return u8(0x80).u32(id.value).guid(id.guid);
  }
  ByteWriter& cell_id(const CellId& id) { return ex_guid(id.first).ex_guid(id.second); }
  ByteWriter& serial(const Guid& g, std::uint64_t s) { return u8(0x80).guid(g).u64(s); }
  ByteWriter& null_serial() { return u8(0); }
  ByteWriter& start16(std::uint8_t type, bool compound = false, std::uint8_t length = 0) {
    // Type has six bits and length seven, so 127 is the largest length; longer data needs start32,
    // which allows 32767.
    return u16(static_cast<std::uint16_t>((length << 9) | (type << 3) | (compound ? 4 : 0)));
  }
  ByteWriter& start32(std::uint16_t type, bool compound = false, std::uint32_t length = 0) {
    return u32((length << 17) | (static_cast<std::uint32_t>(type) << 3) | (compound ? 4u : 0u) | 2u);
  }
  ByteWriter& end8(std::uint8_t type) { return u8(static_cast<std::uint8_t>((type << 2) | 1)); }
  ByteWriter& end16(std::uint16_t type) { return u16(static_cast<std::uint16_t>((type << 2) | 3)); }
};

inline Guid guid_of(std::string_view text) { return guid_constant(text); }
inline ExGuid ex(std::string_view text, std::uint32_t value) { return ExGuid{guid_constant(text), value}; }

}  // namespace tovrin::parser::packaged_test
