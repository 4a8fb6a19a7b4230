#pragma once
// The transaction log: per file node list, the number of nodes that committed transactions hold.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "parser/onestore/desktop/file_structure/header.h"

namespace tovrin::parser::desktop {

struct TransactionEntry {
  std::uint32_t src_id = 0;
  std::uint32_t transaction_entry_switch = 0;
  std::string debug() const;
};

struct TransactionLogFragment {
  std::vector<TransactionEntry> size_table;  // sentinels left out
  FileChunkReference64x32 next_fragment;
};

// File node list id -> nodes still to read.
using NodeCounts = std::unordered_map<std::uint32_t, std::uint64_t>;

struct TransactionLog {
  std::vector<TransactionLogFragment> fragments;
  NodeCounts node_counts;
};

ErrorOr<TransactionLogFragment> parse_transaction_log_fragment(Reader& reader, std::uint64_t cb);
// Follows the chain from the header's fcrTransactionLog. A chain that comes back to a fragment
// it has read fails instead of looping.
ErrorOr<TransactionLog> read_transaction_log(const Reader& file, const Header& header);

}  // namespace tovrin::parser::desktop
