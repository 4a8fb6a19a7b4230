#pragma once
// A test-only writer of cabinet archives with one folder: uncompressed, so tests can choose entry
// names and declared sizes freely; or MSZIP-compressed, for packages that expand.

#include <zlib.h>

#include <algorithm>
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

// An entry of a compressed cabinet: its first bytes, then `zeros` zero bytes, never held whole,
// so a package a few hundred kilobytes long can unpack to hundreds of megabytes.
struct ExpandingEntry {
  std::string name;
  std::vector<std::uint8_t> head{};
  std::uint64_t zeros = 0;
};

// A cabinet of one MSZIP folder: each 32 KiB of the entries' bytes a block of its own, "CK" and
// that block deflated on its own.
inline std::vector<std::uint8_t> write_mszip_cabinet(const std::vector<ExpandingEntry>& entries) {
  constexpr std::size_t kBlock = 32768;
  std::uint64_t total = 0;
  for (const auto& e : entries) total += e.head.size() + e.zeros;
  // The bytes of the block starting at `start`: the heads where they lie, zeros elsewhere.
  auto block_at = [&](std::uint64_t start, std::size_t n) {
    std::vector<std::uint8_t> block(n, 0);
    std::uint64_t at = 0;
    for (const auto& e : entries) {
      for (std::size_t i = 0; i < e.head.size(); ++i)
        if (at + i >= start && at + i < start + n) block[at + i - start] = e.head[i];
      at += e.head.size() + e.zeros;
    }
    return block;
  };
  auto deflated = [](const std::vector<std::uint8_t>& block) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::uint8_t> out(deflateBound(&z, block.size()) + 2);
    out[0] = 'C';
    out[1] = 'K';
    z.next_in = const_cast<Bytef*>(block.data());
    z.avail_in = static_cast<uInt>(block.size());
    z.next_out = out.data() + 2;
    z.avail_out = static_cast<uInt>(out.size() - 2);
    deflate(&z, Z_FINISH);
    out.resize(2 + z.total_out);
    deflateEnd(&z);
    return out;
  };

  std::vector<std::uint8_t> out;
  auto u16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  auto patch32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const std::size_t blocks = std::max<std::size_t>(1, static_cast<std::size_t>((total + kBlock - 1) / kBlock));
  out.insert(out.end(), {'M', 'S', 'C', 'F'});
  u32(0);
  u32(0);  // cabinet size, patched below
  u32(0);
  u32(36 + 8);  // first file entry right after the header and the one folder
  u32(0);
  out.insert(out.end(), {3, 1});
  u16(1);
  u16(static_cast<std::uint16_t>(entries.size()));
  u16(0);
  u16(0);
  u16(0);
  const std::size_t folder_at = out.size();
  u32(0);  // data blocks, patched below
  u16(static_cast<std::uint16_t>(blocks));
  u16(1);  // MSZIP
  std::uint32_t offset = 0;
  for (const auto& e : entries) {
    const auto length = static_cast<std::uint32_t>(e.head.size() + e.zeros);
    u32(length);
    u32(offset);
    offset += length;
    u16(0);
    u16(0x5A21);
    u16(0x6000);
    u16(0x20);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.push_back(0);
  }
  patch32(folder_at, static_cast<std::uint32_t>(out.size()));
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint64_t start = std::uint64_t{b} * kBlock;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, total - std::min(total, start)));
    const auto packed = deflated(block_at(start, n));
    u32(0);  // no checksum
    u16(static_cast<std::uint32_t>(packed.size()));
    u16(static_cast<std::uint32_t>(n));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  patch32(8, static_cast<std::uint32_t>(out.size()));
  return out;
}

}  // namespace tovrin::parser::packaged_test
