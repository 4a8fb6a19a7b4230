/*
 * Assembles the bytes of a desktop section from the inside out. The small helpers make single file
 * nodes, and the list builders put those nodes into chunks of a shared FileWriter and hand back
 * the chunk or a node that refers to it. Data is thus written before whatever points at it:
 * property sets, revision lists, object spaces, then the root list. section_with comes last,
 * because finish() writes the transaction log from the node counts gathered until then and fills
 * in the header.
 */
#pragma once
// Builds small but complete desktop sections for the store tests.
#include <string>
#include <vector>

#include "parser/onestore/shared/bytes_source.h"
#include "parser/reader/reader.h"
#include "parser/support/onestore_writer.h"

namespace tovrin::parser::test {

inline constexpr const char* kSpaceGuid = "{AAAAAAAA-0000-0000-0000-000000000001}";
inline constexpr const char* kObjectGuid = "{BBBBBBBB-0000-0000-0000-000000000002}";
inline constexpr const char* kOtherGuid = "{CCCCCCCC-0000-0000-0000-000000000003}";
// Shared by the revisions built here; the number paired with it tells one revision from another.
inline constexpr const char* kRevisionGuid = "{DDDDDDDD-0000-0000-0000-000000000004}";

inline Bytes ex_guid(const std::string& guid, std::uint32_t n) { return ByteWriter{}.ex_guid(guid, n).bytes; }

inline Node table_start() { return plain(0x21, {0}); }
inline Node table_entry(std::uint32_t index, const std::string& guid) {
  return plain(0x24, ByteWriter{}.u32(index).guid(guid).bytes);
}
inline Node table_end() { return plain(0x28); }
inline Node table_remap(std::uint32_t from, std::uint32_t to) {
  return plain(0x25, ByteWriter{}.u32(from).u32(to).bytes);
}
inline Node table_copy(std::uint32_t from, std::uint32_t count, std::uint32_t to) {
  return plain(0x26, ByteWriter{}.u32(from).u32(count).u32(to).bytes);
}
// ObjectDeclaration2RefCountFND of kind `jcid` with compact id (n, index) and the given properties.
inline Node declare(FileWriter& w, std::uint32_t jcid, std::uint8_t n, std::uint32_t index,
                    const std::vector<std::pair<std::uint32_t, Bytes>>& properties = {}) {
  // The property set goes into the file first, since the node stores its position and length. The
  // same writer must later finish the file. The compact id packs n into the low byte and index
  // above it: n = 1 and index = 2 give 0x201, so index has 24 bits of room.
  Chunk props = w.add(FileWriter::prop_set(properties));
  return single(0xA4, props, ByteWriter{}.u32(n | (index << 8)).u32(jcid).u8(0).u8(1).bytes);
}
inline Node revise(FileWriter& w, std::uint8_t n, std::uint32_t index,
                   const std::vector<std::pair<std::uint32_t, Bytes>>& properties) {
  Chunk props = w.add(FileWriter::prop_set(properties));
  return single(0x41, props, ByteWriter{}.u32(n | (index << 8)).u8(1 << 2).bytes);
}
// Names the object by its compact id, where root3 spells out the full 20-byte id.
inline Node root2(std::uint8_t n, std::uint32_t index, std::uint32_t role) {
  return plain(0x59, ByteWriter{}.u32(n | (index << 8)).u32(role).bytes);
}
inline Node root3(const std::string& guid, std::uint32_t n, std::uint32_t role) {
  return plain(0x5A, ByteWriter{}.ex_guid(guid, n).u32(role).bytes);
}
// A `dependent` of 0 means the revision builds on none. The 20 zero bytes then fill the place of a
// GUID (16) and its number (4), so the fields after it keep their offsets.
inline Node revision_start(std::uint32_t rid, std::uint32_t dependent = 0) {
  ByteWriter b;
  b.ex_guid(kRevisionGuid, rid);
  if (dependent) b.ex_guid(kRevisionGuid, dependent);
  else b.zeros(20);
  return plain(0x1E, b.u32(1).u16(0).bytes);
}
inline Node revision_end() { return plain(0x1C); }
// A revision start naming its context (the version history, for one).
inline Node revision_start_in(std::uint32_t rid, std::uint32_t dependent, const std::string& context,
                              std::uint32_t context_n) {
  // Reuses the plain start node and appends the context to its body, so both forms share one
  // layout up to there.
  Node start = revision_start(rid, dependent);
  start.id = 0x1F;
  start.body = ByteWriter{}.raw(start.body).ex_guid(context, context_n).bytes;
  return start;
}
inline constexpr const char* kVersionHistoryContext = "{7111497F-1B6B-4209-9491-C98B04CF4C5A}";

// A revision manifest list of revisions given whole, start and end nodes included.
inline Chunk revision_list_of(FileWriter& w, const std::vector<std::vector<Node>>& revisions) {
  std::vector<Node> nodes{plain(0x14, ByteWriter{}.ex_guid(kSpaceGuid, 1).u32(0).bytes)};
  for (const auto& revision : revisions) nodes.insert(nodes.end(), revision.begin(), revision.end());
  return w.list(nodes);
}

// A revision manifest list holding the given revisions (each wrapped in start and end nodes).
inline Chunk revision_list(FileWriter& w, const std::vector<std::vector<Node>>& revisions) {
  std::vector<Node> nodes{plain(0x14, ByteWriter{}.ex_guid(kSpaceGuid, 1).u32(0).bytes)};
  std::uint32_t rid = 1;
  for (const auto& revision : revisions) {
    // Revisions are chained: the first gets number 1 and depends on nothing, the second gets 2 and
    // depends on 1, and so on.
    nodes.push_back(revision_start(rid, rid > 1 ? rid - 1 : 0));
    nodes.insert(nodes.end(), revision.begin(), revision.end());
    nodes.push_back(revision_end());
    ++rid;
  }
  return w.list(nodes);
}

// The object space manifest list reference for `space` whose revision manifest lists are given.
inline Node object_space(FileWriter& w, const std::string& space, const std::vector<Chunk>& revision_lists) {
  std::vector<Node> nodes{plain(0x0C, ex_guid(space, 1))};
  for (const auto& list : revision_lists) nodes.push_back(list_ref(0x10, list));
  return list_ref(0x08, w.list(nodes), ex_guid(space, 1));
}

inline Bytes section_with(FileWriter& w, const std::vector<Node>& spaces, const std::string& root_space = kSpaceGuid,
                          const std::string& file_type = kSection) {
  std::vector<Node> nodes = spaces;
  // The node naming the root space follows the references to the spaces. `root_space` need not be
  // one of them, so a test can name a space that the file lacks.
  nodes.push_back(plain(0x04, ex_guid(root_space, 1)));
  Chunk root = w.list(nodes);
  return w.finish(root, file_type);
}

// One object space with one revision holding `revision` nodes.
inline Bytes simple_section(FileWriter& w, const std::vector<Node>& revision) {
  return section_with(w, {object_space(w, kSpaceGuid, {revision_list(w, {revision})})});
}

inline SourcePtr source_of(const Bytes& bytes) { return make_memory_source(bytes); }

}  // namespace tovrin::parser::test
