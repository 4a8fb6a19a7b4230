/*
 * Builds tables that map a GUID index to a GUID, and uses them to expand compact ids.
 * parse_global_id_table reads nodes up to the end node, taking entries either directly or from the
 * table of the revision depended on. Copied entries are paid for from a budget the caller may
 * share between tables. Lookups then join the GUID found with the n of the compact id.
 */
#include "parser/onestore/desktop/objects/global_id_table.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "parser/log.h"
#include "parser/onestore/desktop/objects/parse_context.h"

namespace tovrin::parser::desktop {

// Fails on an unknown index, where get_object_id gives nothing for the same case; use this one
// where a missing id must stop the parse.
ErrorOr<ExGuid> resolve_compact_id(const GlobalIdTable& table, CompactId id) {
  auto it = table.entries.find(id.guid_index);
  if (it == table.entries.end())
    return resolution_error(fmt::format("Missing mapping for ID (index: {})", id.guid_index) + TOVRIN_HERE);
  return ExGuid{it->second, id.n};
}

std::optional<ExGuid> GlobalIdTable::get_object_id(std::size_t, CompactId id) const {
  auto it = entries.find(id.guid_index);
  if (it == entries.end()) return std::nullopt;
  return ExGuid{it->second, id.n};
}

std::optional<CellId> GlobalIdTable::get_object_space_id(std::size_t hint, CompactId id) const {
  auto first = get_object_id(hint, id);
  if (!first) return std::nullopt;
  // The table knows only one half of a cell id, so the other half is left as the zero ExGuid.
  return CellId{*first, ExGuid{}};
}

namespace {

// Without a budget there is no limit. The test comes before the subtraction, so the unsigned
// budget cannot wrap, and what is taken stays taken for later tables using the same counter.
ErrorOr<void> carry_over(std::uint64_t* budget, std::uint64_t entries = 1) {
  if (!budget) return {};
  if (*budget < entries)
    return one_store_error("Global ID tables carry over more entries than the file's size allows" + TOVRIN_HERE);
  *budget -= entries;
  return {};
}

}  // namespace

ErrorOr<std::optional<GlobalIdTable>> parse_global_id_table(NodeIterator& it, const GlobalIdTable* dependency,
                                                            std::uint64_t* budget) {
  if (!it.peek_as<GlobalIdTableStartFNDX>() && !it.peek_as<GlobalIdTableStart2FND>())
    return std::optional<GlobalIdTable>{};
  it.consume();
  GlobalIdTable table;
  while (const FileNode* node = it.peek()) {
    // Consumed before it is examined, so the end node is taken too and the caller resumes behind
    // the table.
    it.consume();
    if (auto* entry = node->as<GlobalIdTableEntryFNDX>()) {
      table.entries[entry->index] = entry->guid;
    } else if (auto* remap = node->as<GlobalIdTableEntry2FNDX>()) {
      table.remaps[remap->i_index_map_from] = remap->i_index_map_to;
      // Without a dependency the remap is only recorded and adds no entry.
      if (dependency) {
        auto from = dependency->entries.find(remap->i_index_map_from);
        if (from == dependency->entries.end())
          return resolution_error(
              fmt::format("Missing mapping for ID (index: {}) in the dependency revision", remap->i_index_map_from) +
              TOVRIN_HERE);
        TOVRIN_TRY(carry_over(budget));
        table.entries[remap->i_index_map_to] = from->second;
      }
    } else if (auto* copy = node->as<GlobalIdTableEntry3FNDX>()) {
      if (!dependency)
        return one_store_error("FileNodeData::GlobalIdTableEntry3FNDX has not been implemented yet" + TOVRIN_HERE);
      // The work is the smaller of the stated count (which may be anything) and the dependency.
      const std::uint64_t first = copy->i_index_copy_from_start;
      const std::uint64_t count = copy->c_entries_to_copy;
      const auto& from = dependency->entries;
      // Charged before copying, and by the work to be done, so indexes the dependency lacks count
      // as well.
      TOVRIN_TRY(carry_over(budget, std::min<std::uint64_t>(count, from.size())));
      auto put = [&](std::uint64_t index, const Guid& guid) {
        // Keeps each entry's distance from the start: copying from 10 to 50 puts index 12 at 50 +
        // (12 - 10) = 52.
        table.entries[static_cast<std::uint32_t>(copy->i_index_copy_to_start + (index - first))] = guid;
      };
      // Looks up each index when the range is small, else scans the dependency, so a huge count
      // costs no more than the table's size. Gaps are skipped either way, and the 32-bit test
      // below stops a high index from wrapping to a low one.
      if (count <= from.size()) {
        for (std::uint64_t i = 0; i < count; ++i)
          if (auto found = from.find(static_cast<std::uint32_t>(first + i));
              first + i <= UINT32_MAX && found != from.end())
            put(first + i, found->second);
      } else {
        for (const auto& [index, guid] : from)
          if (index >= first && index < first + count) put(index, guid);
      }
    } else if (node->is<GlobalIdTableEndFNDX>()) {
      break;
    } else if (node->is<UnknownNode>()) {
      log_warning(fmt::format("Unknown node {} skipped while parsing global ID table.", node->debug()));
    } else {
      return one_store_error(
          fmt::format("Unexpected node ({}) encountered while parsing global ID table", node->debug()) + TOVRIN_HERE);
    }
  }
  return std::optional<GlobalIdTable>{std::move(table)};
}

}  // namespace tovrin::parser::desktop
