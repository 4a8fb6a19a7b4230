// File node lists: fragments chained into one list, and each fragment's run of nodes.
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "parser/log.h"
#include "parser/onestore/desktop/file_node/file_node.h"

namespace tovrin::parser::desktop {

// Allows twice the file's length plus 1 MiB, so a 1,000-byte file may be charged 1,050,576 bytes.
// The fixed part leaves small files room for the minimum charge per fragment.
std::uint64_t list_read_budget(std::uint64_t file_length) { return 2 * file_length + (1u << 20); }

// Comparing before subtracting keeps the unsigned budget from wrapping. A charge equal to the rest
// is accepted, and a refused one leaves the budget as it was.
ErrorOr<void> charge_budget(ListReadState& state, std::uint64_t bytes) {
  if (state.budget < bytes)
    return one_store_error("The file's structures are read more often than its size allows: chunks are shared or loop" +
                           TOVRIN_HERE);
  state.budget -= bytes;
  return {};
}

// Tests the stored bytes instead of the decoded values, so one rule fits all widths. A
// default-constructed reference, with both vectors empty, counts as nil too.
bool FileNodeChunkReference::is_nil() const {
  for (auto b : stp)
    if (b != 0xFF) return false;
  for (auto b : cb)
    if (b != 0) return false;
  return true;
}

// Consumes 16 bytes: magic, list id and sequence number. A wrong magic is an error, while a low
// list id is merely logged.
ErrorOr<FileNodeListHeader> parse_file_node_list_header(Reader& reader) {
  FileNodeListHeader header;
  header.magic = TOVRIN_TRY(reader.read_u64());
  if (header.magic != kFragmentMagic) return validation_error("Failed to validate: magic == 0xA4567AB1F5F7F4C4");
  header.file_node_list_id = TOVRIN_TRY(reader.read_u32());
  if (header.file_node_list_id < 0x10)
    log_warning(fmt::format("FileNodeListHeader: file_node_list_id {:#x} is below spec minimum 0x10",
                            header.file_node_list_id));
  header.n_fragment_sequence = TOVRIN_TRY(reader.read_u32());
  return header;
}

ErrorOr<FileNodeChunkReference> parse_file_node_chunk_reference(Reader& reader, std::uint32_t stp_format,
                                                                std::uint32_t cb_format) {
  // The formats index these width tables, so both must be checked to be at most 3 before use.
  static constexpr int kStpWidth[4] = {8, 4, 2, 4};
  static constexpr int kCbWidth[4] = {4, 8, 1, 2};
  if (stp_format > 3)
    return make_error(ErrorKind::MalformedOneNoteData, "Invalid format (reading FileNodeChunkReference.stp_value)");
  FileNodeChunkReference ref;
  SharedBytes stp = TOVRIN_TRY(reader.read_bytes(kStpWidth[stp_format]));
  if (cb_format > 3)
    return make_error(ErrorKind::MalformedOneNoteData, "Invalid format (reading FileNodeChunkReference.cb_value)");
  SharedBytes cb = TOVRIN_TRY(reader.read_bytes(kCbWidth[cb_format]));
  // The first byte is the lowest: 34 12 gives 0x1234.
  auto little_endian = [](const SharedBytes& bytes) {
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < bytes.size(); ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
  };
  ref.stp = stp.to_vector();
  ref.cb = cb.to_vector();
  // Formats 2 and 3 hold the value in units of 8: stp bytes 10 00 in format 2 decode to 16 and
  // yield 128.
  ref.stp_value = little_endian(stp) * (stp_format >= 2 ? 8 : 1);
  ref.cb_value = little_endian(cb) * (cb_format >= 2 ? 8 : 1);
  return ref;
}

// The charge comes before any reading and is at least 36 bytes, the room taken by header, next
// reference and footer, so that even a fragment declared with size 0 uses up budget.
ErrorOr<FileNodeListFragment> parse_file_node_list_fragment(Reader& reader, ListReadState& state, std::uint64_t size) {
  TOVRIN_TRY(charge_budget(state, std::max<std::uint64_t>(size, 36)));

  FileNodeListFragment fragment;
  fragment.header = TOVRIN_TRY(parse_file_node_list_header(reader));
  const std::uint64_t start = reader.remaining();
  // Without a known count the loop is bounded by the node area alone.
  std::uint64_t count = std::numeric_limits<std::uint64_t>::max();
  // The count belongs to the list id and not to the fragment: what is left after this fragment is
  // stored back below and continues in the next one.
  if (auto it = state.node_counts->find(fragment.header.file_node_list_id); it != state.node_counts->end())
    count = it->second;
  else log_warning("No node count found.");
  const std::uint64_t node_area = size - 36;  // wraps below 36, as the writer's arithmetic does
  std::uint64_t sum = 0;
  // Fewer than 4 remaining bytes cannot start another node and are treated as padding.
  while (node_area - sum >= 4 && count != 0) {
    FileNode node = TOVRIN_TRY(parse_file_node(reader, state));
    sum += node.size;
    if (node.node_type_id == static_cast<std::uint32_t>(FileNodeType::ChunkTerminatorFND)) {
      fragment.file_nodes.push_back(std::move(node));
    } else if (node.node_type_id != 0) {
      // Terminators do not use up the count. Nodes with id 0 are dropped and not counted either,
      // though their size still goes into sum.
      --count;
      fragment.file_nodes.push_back(std::move(node));
    }
    const std::uint64_t advanced = start - reader.remaining();
    if (advanced != sum)
      return make_error(ErrorKind::MalformedOneNoteFileData,
                        fmt::format("FileNodeListFragment size accounting mismatch: reader consumed {} bytes, "
                                    "declared sizes summed to {}",
                                    advanced, sum));
  }
  (*state.node_counts)[fragment.header.file_node_list_id] = count;
  // The next reference and the footer sit at the end of the fragment, so unused bytes are skipped:
  // size 1024 leaves a node area of 988, and nodes summing to 980 leave 8 to skip.
  const std::uint64_t padding = node_area - sum;
  if (reader.remaining() < padding) return eof_error();
  TOVRIN_TRY(reader.advance(padding));
  fragment.next_fragment = TOVRIN_TRY(parse_file_chunk_reference64x32(reader));
  fragment.footer = TOVRIN_TRY(reader.read_u64());
  if (fragment.footer != kFragmentFooter) return one_store_error(fmt::format("Invalid footer: {:#x}", fragment.footer));
  return fragment;
}

// Reads the first fragment from the caller's reader and the later ones through readers placed on
// the ranges they point to. The same state passes through all of them, carrying budget and counts
// along.
ErrorOr<FileNodeList> parse_file_node_list(Reader& reader, ListReadState& state, std::uint64_t size) {
  FileNodeList list;
  std::uint32_t expected = 0;
  auto append = [&](FileNodeListFragment& fragment) -> ErrorOr<void> {
    if (fragment.header.n_fragment_sequence != expected)
      return one_store_error(fmt::format("Invalid n_fragment_sequence. Was {}, expected {}",
                                         fragment.header.n_fragment_sequence, expected));
    ++expected;
    // Nodes are moved out in file order; terminators matter just for chaining and stay out of the
    // result.
    for (auto& node : fragment.file_nodes)
      if (!node.is<ChunkTerminatorFND>()) list.file_node_sequence.push_back(std::move(node));
    return {};
  };
  FileNodeListFragment fragment = TOVRIN_TRY(parse_file_node_list_fragment(reader, state, size));
  TOVRIN_TRY(append(fragment));
  FileChunkReference64x32 next = fragment.next_fragment;
  // A chain that returns to an earlier fragment fails the sequence check, so it cannot loop.
  while (!next.ends_chain()) {
    // The range comes from the file, so it is checked against the source's length before a reader
    // is placed on it.
    TOVRIN_TRY(check_range(next.stp, next.cb, reader.source()->len()));
    Reader sub = reader_for_range(reader, next.stp, next.cb);
    fragment = TOVRIN_TRY(parse_file_node_list_fragment(sub, state, next.cb));
    TOVRIN_TRY(append(fragment));
    next = fragment.next_fragment;
  }
  return list;
}

}  // namespace tovrin::parser::desktop
