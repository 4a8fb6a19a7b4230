#pragma once
// The list marker of a paragraph: its bullet or numbering format and the marker's font.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/one/property_set/node_values.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser {

struct NumberListData {
  std::vector<char32_t> list_format;
  std::optional<std::string> list_font;
  std::optional<std::string> font;
  std::optional<std::uint32_t> list_restart;
  std::optional<std::uint32_t> language_code;
  std::optional<std::uint16_t> font_size;
  std::optional<ColorRef> font_color;
  Time last_modified = 0;
  bool bold = false;
  bool italic = false;
};

// A format without any code unit is an empty format.
ErrorOr<NumberListData> parse_number_list_node(const Object& object);

}  // namespace tovrin::parser
