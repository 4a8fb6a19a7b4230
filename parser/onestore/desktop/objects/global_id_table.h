#pragma once
// The global identification table of a revision or object group: turns compact ids into
// extended GUIDs. Objects declared under a table share it.
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "parser/errors.h"
#include "parser/ids.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser::desktop {

class NodeIterator;

struct GlobalIdTable final : IdMapping {
  std::unordered_map<std::uint32_t, Guid> entries;
  std::unordered_map<std::uint32_t, std::uint32_t> remaps;  // kept, not consulted

  std::optional<ExGuid> get_object_id(std::size_t hint, CompactId id) const override;
  std::optional<CellId> get_object_space_id(std::size_t hint, CompactId id) const override;
};

ErrorOr<ExGuid> resolve_compact_id(const GlobalIdTable& table, CompactId id);
// A table when the node under the iterator starts one (consumed up to its end node), else nothing.
// `dependency` is the final table of the revision this one depends on, when known: its entries
// are carried over by GlobalIdTableEntry2FNDX (one index) and GlobalIdTableEntry3FNDX (a range),
// which is how tables of contents build each revision's table on the one before.
// `budget`, when given, bounds the number of entries carried over.
ErrorOr<std::optional<GlobalIdTable>> parse_global_id_table(NodeIterator& it, const GlobalIdTable* dependency = nullptr,
                                                            std::uint64_t* budget = nullptr);

}  // namespace tovrin::parser::desktop
