#pragma once
// The nodes that shape a notebook and a section: table-of-contents entries, the section node and
// the section's metadata.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/one/property_set/node_values.h"
#include "parser/onenote/parse_context.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser {

struct TocContainerData {
  std::vector<ExGuid> children;
  // The entry's folder or section file name, with "^M" and "^J" turned back into "+" and ",".
  std::optional<std::string> filename;
  std::optional<std::uint32_t> ordering_id;
  std::optional<Color> color;
};

struct SectionNodeData {
  std::vector<ExGuid> page_series;
  // How many page series the section lists, those whose ids do not resolve included.
  std::size_t listed_series = 0;
  Guid guid;
  Timestamp created_at = 0;
  ExGuid context_id;
};

struct SectionMetadataData {
  std::optional<std::string> display_name;
  std::uint32_t schema_revision_in_order_to_read = 0;
  std::uint32_t schema_revision_in_order_to_write = 0;
  std::optional<Color> color;
};

ErrorOr<TocContainerData> parse_toc_container(const Object& object);
// A missing GUID is a warning of the context and the nil GUID.
ErrorOr<SectionNodeData> parse_section_node(const Object& object, onenote::ParseContext& context);
ErrorOr<SectionMetadataData> parse_section_metadata(const Object& object);

// Replaces "^M" by "+", then "^J" by ",".
std::string unescape_toc_file_name(std::string name);

}  // namespace tovrin::parser
