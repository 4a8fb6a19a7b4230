#pragma once
// A test-only writer of cabinet archives with one uncompressed folder, so tests can choose
// entry names and declared sizes freely.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::parser::packaged_test {

struct CabEntry {
  std::string name;
  std::vector<std::uint8_t> bytes{};
  std::optional<std::uint32_t> declared_length{};  // a lie about the size, when set
  std::optional<std::uint32_t> declared_offset{};  // a lie about the place in the folder, when set
};

inline std::vector<std::uint8_t> write_cabinet(const std::vector<CabEntry>& entries) {
  std::vector<std::uint8_t> data;
  for (const auto& e : entries) data.insert(data.end(), e.bytes.begin(), e.bytes.end());
  std::vector<std::uint8_t> out;
  auto u8 = [&](std::uint8_t v) { out.push_back(v); };
  auto u16 = [&](std::uint16_t v) {
    u8(v & 0xFF);
    u8(v >> 8);
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  auto patch32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };

  std::size_t blocks = (data.size() + 32767) / 32768;
  if (blocks == 0) blocks = 1;
  // Header.
  u8('M');
  u8('S');
  u8('C');
  u8('F');
  u32(0);
  u32(0);  // cabinet size, patched below
  u32(0);
  u32(36 + 8);  // first file entry right after the header and the one folder
  u32(0);
  u8(3);
  u8(1);
  u16(1);
  u16(static_cast<std::uint16_t>(entries.size()));
  u16(0);
  u16(0);
  u16(0);
  // Folder: data blocks start after the file entries, patched below.
  std::size_t folder_at = out.size();
  u32(0);
  u16(static_cast<std::uint16_t>(blocks));
  u16(0);  // no compression
  std::uint32_t offset = 0;
  for (const auto& e : entries) {
    u32(e.declared_length.value_or(static_cast<std::uint32_t>(e.bytes.size())));
    u32(e.declared_offset.value_or(offset));
    offset += static_cast<std::uint32_t>(e.bytes.size());
    u16(0);
    u16(0x5A21);
    u16(0x6000);  // some date and time
    u16(0x20);
    for (char c : e.name) u8(static_cast<std::uint8_t>(c));
    u8(0);
  }
  patch32(folder_at, static_cast<std::uint32_t>(out.size()));
  for (std::size_t b = 0; b < blocks; ++b) {
    std::size_t start = b * 32768;
    std::size_t n = start < data.size() ? std::min<std::size_t>(32768, data.size() - start) : 0;
    u32(0);  // no checksum
    u16(static_cast<std::uint16_t>(n));
    u16(static_cast<std::uint16_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(start),
               data.begin() + static_cast<std::ptrdiff_t>(start + n));
  }
  patch32(8, static_cast<std::uint32_t>(out.size()));
  return out;
}

}  // namespace tovrin::parser::packaged_test
