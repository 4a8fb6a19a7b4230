#pragma once
// Outlines: positioned blocks of a page holding a tree of elements (paragraph-level entries) and
// groups of elements, and the contents an element or a page carries.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "parser/onenote/embedded_file.h"
#include "parser/onenote/image.h"
#include "parser/onenote/ink.h"
#include "parser/onenote/rich_text.h"
#include "parser/onenote/table.h"

namespace tovrin::onenote {

// A content of a kind the model does not build.
struct UnknownContent {};

// One content of an outline element.
using Content = std::variant<RichText, Table, Image, EmbeddedFile, Ink, UnknownContent>;

struct OutlineItem;

struct OutlineGroup {
  std::uint8_t child_level = 0;
  std::vector<OutlineItem> items;
};

struct OutlineElement {
  std::vector<Content> contents;
  // The paragraph's list markers.
  std::vector<List> list_contents;
  // The items indented under this element.
  std::vector<OutlineItem> children;
  std::optional<float> list_spacing;
  std::uint8_t child_level = 0;
};

struct OutlineItem {
  std::variant<OutlineGroup, OutlineElement> value;
  const OutlineElement* element() const { return std::get_if<OutlineElement>(&value); }
  const OutlineGroup* group() const { return std::get_if<OutlineGroup>(&value); }
};

// Offsets, widths and heights are the stored half-inch values.
struct Outline {
  std::vector<OutlineItem> items;
  std::vector<float> indents;
  std::uint8_t child_level = 0;
  std::optional<float> list_spacing;
  std::optional<float> max_height;
  std::optional<float> max_width;
  std::optional<float> reserved_width;
  std::optional<float> min_width;
  std::optional<float> offset_horizontal;
  std::optional<float> offset_vertical;
  std::optional<parser::LayoutAlignment> alignment_in_parent;
  std::optional<parser::LayoutAlignment> alignment_self;
  bool is_layout_size_set_by_user = false;
};

// One entry of a page.
using PageContent = std::variant<Outline, Image, EmbeddedFile, Ink, UnknownContent>;

}  // namespace tovrin::onenote
