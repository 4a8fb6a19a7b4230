#pragma once
// The pieces every page writer builds markup from: style maps and their renderings, text styles
// as CSS, escaping and CSS pixel lengths.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "parser/onenote/outline.h"
#include "parser/onenote/rich_text.h"

namespace tovrin::html {

// Property or attribute name to value; renderings are always sorted by name.
using StyleMap = std::map<std::string, std::string>;

void style_map_merge(StyleMap& target, StyleMap source);
// "a: 1; b: 2;"
std::string style_declarations(const StyleMap& map);
// a="1" b="2", values escaped.
std::string style_attributes(const StyleMap& map);
// style="...", written even for an empty map.
std::string style_attribute(const StyleMap& map);

StyleMap styling_to_css(const onenote::ParagraphStyling& style);
std::string font_family_value(std::string_view font);
// The shortest text that reads back as the same 32-bit float ("624", "10.5", "-0").
std::string float_text(float value);
// round(v * 48) half away from zero, then "px".
std::string px_length(float value);
// & < > " ' as named references.
std::string html_escape(std::string_view text);
std::vector<bool> bit_flags(const std::vector<std::uint8_t>& bytes, std::size_t count);
bool has_png_signature(const std::vector<std::uint8_t>& bytes);

struct WalkedElement {
  const onenote::OutlineElement* element;
  std::uint8_t parent_level;
  std::uint8_t level;
};
// Groups are expanded in place, each adding its child level to the elements inside it.
void walk_outline_items(const std::vector<onenote::OutlineItem>& items, std::uint8_t parent_level, std::uint8_t level,
                        std::vector<WalkedElement>& out);

}  // namespace tovrin::html
