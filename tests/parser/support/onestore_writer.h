#pragma once
// A small test-only writer of desktop revision-store structures: byte strings, file nodes, file
// node list fragments, property sets and whole files, so that tests can build the cases that no
// real file shows.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "parser/ids.h"

namespace tovrin::parser::test {

using Bytes = std::vector<std::uint8_t>;

struct ByteWriter {
  Bytes bytes;
  ByteWriter& u8(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  ByteWriter& u16(std::uint16_t v) { return le(v, 2); }
  ByteWriter& u32(std::uint32_t v) { return le(v, 4); }
  ByteWriter& u64(std::uint64_t v) { return le(v, 8); }
  ByteWriter& raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  ByteWriter& zeros(std::size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  // A GUID in the file's layout, from its text form.
  ByteWriter& guid(const std::string& text) {
    Guid g = guid_constant(text);
    static constexpr int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) bytes.push_back(g.bytes[order[i]]);
    return *this;
  }
  ByteWriter& ex_guid(const std::string& text, std::uint32_t value) { return guid(text).u32(value); }
  ByteWriter& utf16(const std::u16string& text) {
    u32(static_cast<std::uint32_t>(text.size()));
    for (char16_t c : text) u16(c);
    return *this;
  }
  ByteWriter& le(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
};

inline constexpr const char* kSection = "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}";
inline constexpr const char* kToc = "{43FF2FA1-EFD9-4C76-9EE2-10EA5722765F}";
inline constexpr const char* kDesktopFormat = "{109ADD3F-911B-49F5-A5D0-1791EDC8AED8}";

struct Chunk {
  std::uint64_t stp = 0;
  std::uint64_t cb = 0;
};

// A file node: its id, BaseType, optional chunk reference (8-byte stp, 4-byte cb) and body.
struct Node {
  std::uint32_t id = 0;
  std::uint32_t base_type = 0;
  Chunk ref;
  Bytes body;
  // Declared Size; 0 means the real one.
  std::uint32_t size_override = 0;

  Bytes encode() const {
    ByteWriter w;
    const std::uint32_t size =
        size_override ? size_override
                      : static_cast<std::uint32_t>(4 + (base_type == 1 || base_type == 2 ? 12 : 0) + body.size());
    w.u32(id | (size << 10) | (0u << 23) | (0u << 25) | (base_type << 27));
    if (base_type == 1 || base_type == 2) w.u64(ref.stp).u32(static_cast<std::uint32_t>(ref.cb));
    w.raw(body);
    return w.bytes;
  }
};

inline Node plain(std::uint32_t id, Bytes body = {}) { return Node{id, 0, {}, std::move(body)}; }
inline Node single(std::uint32_t id, Chunk ref, Bytes body = {}) { return Node{id, 1, ref, std::move(body)}; }
inline Node list_ref(std::uint32_t id, Chunk ref, Bytes body = {}) { return Node{id, 2, ref, std::move(body)}; }

// Lays out chunks in one growing file; the header and transaction log are written by finish().
class FileWriter {
 public:
  FileWriter() { file_.assign(1024, 0); }

  Chunk add(const Bytes& bytes) {
    Chunk chunk{file_.size(), bytes.size()};
    file_.insert(file_.end(), bytes.begin(), bytes.end());
    return chunk;
  }

  // One fragment of list `list_id`; its nodes are counted in the transaction log.
  Chunk fragment(std::uint32_t list_id, const std::vector<Node>& nodes, std::uint32_t sequence = 0, Chunk next = {},
                 bool count = true) {
    ByteWriter w;
    w.u64(0xA4567AB1F5F7F4C4ull).u32(list_id).u32(sequence);
    for (const auto& node : nodes) {
      w.raw(node.encode());
      if (count && node.id != 0x0FF && node.id != 0) ++counts_[list_id];
    }
    w.u64(next.stp).u32(static_cast<std::uint32_t>(next.cb)).u64(0x8BC215C38233BA4Bull);
    return add(w.bytes);
  }
  Chunk list(const std::vector<Node>& nodes) { return fragment(next_list_id_++, nodes); }

  // Property set of an object: no compact ids, the given properties.
  static Bytes prop_set(const std::vector<std::pair<std::uint32_t, Bytes>>& properties,
                        const std::vector<std::uint32_t>& object_ids = {}) {
    ByteWriter w;
    w.u32(static_cast<std::uint32_t>(object_ids.size()) | (1u << 31));  // no object-space ids
    for (auto id : object_ids) w.u32(id);
    w.u16(static_cast<std::uint16_t>(properties.size()));
    for (const auto& p : properties) w.u32(p.first);
    for (const auto& p : properties) w.raw(p.second);
    return w.bytes;
  }

  Bytes finish(Chunk root_list, const std::string& file_type = kSection, Chunk hashed = {}, Chunk free = {}) {
    ByteWriter log;
    for (const auto& [id, n] : counts_) log.u32(id).u32(n);
    log.u32(1).u32(0);  // sentinel
    log.u64(0).u32(0);
    Chunk log_chunk = add(log.bytes);
    ByteWriter h;
    h.guid(file_type).guid("{11111111-2222-3333-4444-555555555555}").zeros(16).guid(kDesktopFormat);
    // The code versions a reader of OneNote 2010 and later expects of a section or a table of contents.
    const std::uint32_t version = file_type == kSection ? 0x2A : 0x1B;
    h.u32(version).u32(version).u32(version).u32(version);
    h.zeros(104 - 80).zeros(40);  // .. guidAncestor
    h.u32(0);                     // crcName
    h.u64(hashed.stp).u32(static_cast<std::uint32_t>(hashed.cb));
    h.u64(log_chunk.stp).u32(static_cast<std::uint32_t>(log_chunk.cb));
    h.u64(root_list.stp).u32(static_cast<std::uint32_t>(root_list.cb));
    h.u64(free.stp).u32(static_cast<std::uint32_t>(free.cb));
    h.zeros(228 - h.bytes.size());
    h.zeros(1024 - h.bytes.size());
    std::copy(h.bytes.begin(), h.bytes.end(), file_.begin());
    return file_;
  }

  std::map<std::uint32_t, std::uint32_t>& counts() { return counts_; }

 private:
  Bytes file_;
  std::map<std::uint32_t, std::uint32_t> counts_;
  std::uint32_t next_list_id_ = 0x10;
};

}  // namespace tovrin::parser::test
