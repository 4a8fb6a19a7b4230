#pragma once
// A section's page series, and per page its manifest and metadata.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/one/property_set/node_values.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser {

struct PageSeriesNodeData {
  std::vector<CellId> page_spaces;
  // How many page spaces the series lists, those whose ids do not resolve included.
  std::size_t listed_spaces = 0;
  std::vector<ExGuid> page_metadata_ids;
  Guid guid;
  std::optional<Timestamp> created_at;
};

struct PageMetadataData {
  Guid entity_guid;
  std::optional<std::string> cached_title;
  std::optional<std::uint32_t> schema_revision_in_order_to_read;
  std::optional<std::uint32_t> schema_revision_in_order_to_write;
  std::uint32_t page_level = 0;
  Timestamp created_at = 0;
  bool is_deleted = false;
};

ErrorOr<PageSeriesNodeData> parse_page_series_node(const Object& object);
// The id of the page node.
ErrorOr<ExGuid> parse_page_manifest_node(const Object& object);
ErrorOr<PageMetadataData> parse_page_metadata(const Object& object);

}  // namespace tovrin::parser
