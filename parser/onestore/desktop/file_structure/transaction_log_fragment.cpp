/*
 * Reads the chain of transaction log fragments and reduces it to one node count per file node
 * list. read_transaction_log resolves each fragment's reference, has
 * parse_transaction_log_fragment split it into entries and the next reference, and goes on until
 * that reference ends the chain. Only then are the entries merged into node_counts.
 */
#include "parser/onestore/desktop/file_structure/transaction_log_fragment.h"

#include <unordered_set>

#include <fmt/format.h>

namespace tovrin::parser::desktop {

std::string TransactionEntry::debug() const {
  return fmt::format("TransactionEntry {{ src_id: {}, transaction_entry_switch: {} }}", src_id,
                     transaction_entry_switch);
}

// A fragment is a run of 8-byte entries followed by a 12-byte reference. For cb 36 the count is
// (36 - 12) / 8 = 3.
ErrorOr<TransactionLogFragment> parse_transaction_log_fragment(Reader& reader, std::uint64_t cb) {
  // Below 12 bytes the count wraps and entries run on until a read fails.
  const std::uint64_t count = (cb - 12) / 8;
  TransactionLogFragment fragment;
  bool sentinel = false;
  TransactionEntry last;
  for (std::uint64_t i = 0; i < count; ++i) {
    TransactionEntry entry;
    entry.src_id = TOVRIN_TRY(reader.read_u32());
    entry.transaction_entry_switch = TOVRIN_TRY(reader.read_u32());
    last = entry;
    // A sentinel does not stop the loop, because the reference is found only after all counted
    // entries have been read.
    if (entry.src_id == 1) sentinel = true;
    else fragment.size_table.push_back(entry);
  }
  if (count > 0 && !sentinel)
    return one_store_error(fmt::format("The size_table must end in a sentinel entry. Total entries: {}. Last entry: {}",
                                       count, last.debug()));
  fragment.next_fragment = TOVRIN_TRY(parse_file_chunk_reference64x32(reader));
  return fragment;
}

ErrorOr<TransactionLog> read_transaction_log(const Reader& file, const Header& header) {
  TransactionLog log;
  std::unordered_set<std::uint64_t> visited;
  // Fragments of one chain never share bytes, so together they hold at most the file. Without
  // this bound, overlapping fragments at distinct offsets would each re-read most of the file.
  const std::uint64_t length = file.source()->len();
  std::uint64_t claimed = 0;
  FileChunkReference64x32 ref = header.fcr_transaction_log;
  for (;;) {
    Reader reader = TOVRIN_TRY(resolve_chunk_reference(ref, file));
    if (!visited.insert(ref.stp).second)
      return one_store_error(fmt::format("The transaction log returns to the fragment at offset {}", ref.stp));
    // claimed never exceeds length, since each fragment must fit in what is left before it is
    // added, so the subtraction cannot wrap.
    if (ref.cb > length - claimed)
      return one_store_error(fmt::format("The transaction log's fragments overlap at offset {}", ref.stp));
    claimed += ref.cb;
    log.fragments.push_back(TOVRIN_TRY(parse_transaction_log_fragment(reader, ref.cb)));
    ref = log.fragments.back().next_fragment;
    if (ref.ends_chain()) break;
  }
  for (const auto& fragment : log.fragments) {
    for (const auto& entry : fragment.size_table) {
      if (entry.src_id == 1) continue;
      auto [it, inserted] = log.node_counts.try_emplace(entry.src_id, entry.transaction_entry_switch);
      // The largest value wins, whatever the order of entries: 3, 7 and then 4 for one list leave
      // 7.
      if (!inserted && it->second < entry.transaction_entry_switch) it->second = entry.transaction_entry_switch;
    }
  }
  return log;
}

}  // namespace tovrin::parser::desktop
