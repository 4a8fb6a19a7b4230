/*
 * Holds a paragraph in parsed form, apart from the objects it refers to. RichTextData carries the
 * text and settings, with formatting and run data as ids that still have to be looked up.
 * TextRunDataValues is filled from one of the objects that parse_text_run_data returns.
 */
#pragma once
// Paragraph nodes and the per-run data sets they carry.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/one/property/simple.h"
#include "parser/one/property_set/node_values.h"
#include "parser/one/property_set/note_tag_node.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser {

struct RichTextData {
  std::vector<ExGuid> text_run_formatting;
  // Taken over as stored. Code that uses them has to check their order and their range against the
  // text.
  std::vector<std::uint32_t> text_run_indices;
  std::vector<ExGuid> text_run_data;
  std::vector<NoteTagStateData> note_tags;
  // Unset when neither the Unicode nor the Latin-1 property is stored, which is not the same as an
  // empty text.
  std::optional<std::string> text;
  ExGuid paragraph_style;
  float paragraph_space_before = 0;
  float paragraph_space_after = 0;
  std::optional<float> paragraph_line_spacing_exact;
  ParagraphAlignment paragraph_alignment = ParagraphAlignment::Left;
  std::optional<std::uint16_t> language_code;
  std::optional<LayoutAlignment> layout_alignment_in_parent;
  std::optional<LayoutAlignment> layout_alignment_self;
  Time last_modified = 0;
  bool layout_tight_layout = false;
  bool is_title_time = false;
  bool is_boiler_text = false;
  bool is_title_date = false;
  bool is_title_text = false;
  bool is_rtl = false;
};

// The ink an embedded run places in the text.
struct TextRunDataValues {
  // Unset means that the property is not stored; zero is a stored value.
  std::optional<float> embedded_ink_space_width;
  std::optional<float> embedded_ink_space_height;
  std::optional<float> embedded_ink_start_x;
  std::optional<float> embedded_ink_start_y;
  std::optional<float> embedded_ink_height;
  std::optional<float> embedded_ink_width;
  std::optional<float> embedded_ink_offset_horiz;
  std::optional<float> embedded_ink_offset_vert;
};

ErrorOr<RichTextData> parse_rich_text_node(const Object& object);
// One data set per run, or nothing when the node has none.
ErrorOr<std::optional<std::vector<Object>>> parse_text_run_data(const Object& object);
ErrorOr<TextRunDataValues> parse_text_run_data_values(const Object& run_data);

}  // namespace tovrin::parser
