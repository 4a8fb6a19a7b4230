/*
 * Describes a page as separate records joined by ids instead of pointers: a caller resolves an
 * ExGuid to its object and hands that to the matching parse function to go down a level. Optional
 * fields keep the difference between an absent property and a zero one, while plain fields are
 * either required by their reader or given a default.
 */
#pragma once
// The skeleton of a page: the page node, its title, outlines, outline groups and elements.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/one/property/simple.h"
#include "parser/one/property_set/node_values.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser {

struct PageNodeData {
  std::optional<std::string> cached_title;
  std::optional<std::string> author;
  std::vector<ExGuid> content;
  std::optional<ExGuid> structure;
  std::optional<ExGuid> recognized_text;
  // Optional only here; the other node structs hold a plain Time because their readers fail
  // without it.
  std::optional<Time> last_modified;
  bool is_portrait = false;
  std::optional<float> page_width;
  std::optional<float> page_height;
  std::optional<float> page_margin_origin_x;
  std::optional<float> page_margin_origin_y;
  std::optional<float> page_margin_left;
  std::optional<float> page_margin_right;
  std::optional<float> page_margin_top;
  std::optional<float> page_margin_bottom;
  // Between 0 and 15 after parsing, with 0 also standing for an absent size.
  std::uint8_t page_size = 0;
  bool is_rtl = false;
};

// The zero offsets are just initial values, since parse_title_node fails when either offset is
// missing.
struct TitleData {
  std::vector<ExGuid> children;
  float offset_horizontal = 0;
  float offset_vertical = 0;
  std::optional<LayoutAlignment> layout_alignment_in_parent;
  std::optional<LayoutAlignment> layout_alignment_self;
  Time last_modified = 0;
};

struct OutlineNodeData {
  std::vector<ExGuid> children;
  std::uint8_t child_level = 0;
  std::vector<float> indents;
  std::optional<float> layout_max_width;
  std::optional<float> layout_max_height;
  std::optional<float> layout_reserved_width;
  std::optional<float> layout_minimum_outline_width;
  std::optional<float> list_spacing;
  std::optional<float> offset_horizontal;
  std::optional<float> offset_vertical;
  std::optional<LayoutAlignment> layout_alignment_in_parent;
  std::optional<LayoutAlignment> layout_alignment_self;
  Time last_modified = 0;
  bool is_layout_size_set_by_user = false;
  bool layout_tight_alignment = false;
  bool layout_tight_layout = false;
  bool is_deletable = false;
  bool is_title_date = false;
  bool is_title_text = false;
  bool is_read_only = false;
  bool descendants_cannot_be_moved = false;
  // Starts true to agree with parse_outline_node, which turns an absent CannotBeSelected into
  // true.
  bool is_selectable = true;
};

struct OutlineGroupData {
  std::vector<ExGuid> children;
  std::uint8_t child_level = 0;
  Time last_modified = 0;
};

struct OutlineElementData {
  std::vector<ExGuid> children;
  std::vector<ExGuid> contents;
  std::vector<ExGuid> list_contents;
  std::uint8_t child_level = 0;
  std::optional<float> list_spacing;
  ExGuid author_original;
  ExGuid author_most_recent;
  Time created_at = 0;
  Time last_modified = 0;
  bool is_rtl = false;
  bool is_deletable = false;
  bool is_selectable = false;
  bool is_title_text = false;
};

// Each function fails on an object of another kind, so callers must choose the function by the
// object's kind.
ErrorOr<PageNodeData> parse_page_node(const Object& object);
ErrorOr<TitleData> parse_title_node(const Object& object);
ErrorOr<OutlineNodeData> parse_outline_node(const Object& object);
ErrorOr<OutlineGroupData> parse_outline_group(const Object& object);
ErrorOr<OutlineElementData> parse_outline_element_node(const Object& object);

}  // namespace tovrin::parser
