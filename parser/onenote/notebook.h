#pragma once
// A notebook: its sections and section groups in navigation order.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "parser/one/property_set/node_values.h"
#include "parser/onenote/section.h"

namespace tovrin::onenote {

struct SectionEntry;

// A folder of sections with its own table of contents.
struct SectionGroup {
  std::string display_name;
  std::vector<SectionEntry> entries;
};

struct SectionEntry {
  std::variant<Section, SectionGroup> value;
  const Section* section() const { return std::get_if<Section>(&value); }
  const SectionGroup* group() const { return std::get_if<SectionGroup>(&value); }
};

struct Notebook {
  std::vector<SectionEntry> entries;
  // One per entry of this table of contents that could not be read.
  std::vector<parser::ParseWarning> warnings;
  std::optional<parser::Color> color;
};

}  // namespace tovrin::onenote
