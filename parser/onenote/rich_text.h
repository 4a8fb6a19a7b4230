#pragma once
// One paragraph of rich text: its text, where its runs end, the style of each run, the
// paragraph's own style, and what is drawn or computed inside it (ink, equations).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "parser/one/property/simple.h"
#include "parser/one/property_set/node_values.h"
#include "parser/onenote/ink.h"
#include "parser/onenote/math_inline_object.h"
#include "parser/onenote/note_tag.h"

namespace tovrin::onenote {

using parser::Color;
using parser::ColorRef;
using parser::LayoutAlignment;
using parser::ParagraphAlignment;

// The Windows character-set codes a run may name.
enum class Charset : std::uint8_t {
  Ansi = 0,
  Default = 1,
  Symbol = 2,
  Mac = 77,
  ShiftJis = 128,
  Hangul = 129,
  Johab = 130,
  Gb2312 = 134,
  ChineseBig5 = 136,
  Greek = 161,
  Turkish = 162,
  Vietnamese = 163,
  Hebrew = 177,
  Arabic = 178,
  Baltic = 186,
  Russian = 204,
  Thai = 222,
  EastEurope = 238,
  Oem = 255,
};
std::optional<Charset> charset_from_byte(std::uint8_t value);
std::string_view charset_name(Charset charset);

// The style of a run or of a whole paragraph. Font sizes are in half-points.
struct ParagraphStyling {
  std::optional<Charset> charset;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  bool superscript = false;
  bool subscript = false;
  std::optional<std::string> font;
  std::optional<std::uint16_t> font_size;
  std::optional<ColorRef> font_color;
  std::optional<ColorRef> highlight;
  std::optional<std::string> next_style;
  std::optional<std::string> style_id;
  std::optional<ParagraphAlignment> paragraph_alignment;
  std::optional<float> paragraph_space_before;
  std::optional<float> paragraph_space_after;
  std::optional<float> paragraph_line_spacing_exact;
  std::optional<std::uint32_t> language_code;
  bool math_formatting = false;
  bool hyperlink = false;
  bool hyperlink_protected = false;
  bool hidden = false;
  bool operator==(const ParagraphStyling&) const = default;
};
// "ParagraphStyling { charset: ..., bold: ..., ... }", the 22 fields in order.
std::string paragraph_styling_debug(const ParagraphStyling& style);

// Ink drawn inside the text, with the box it is shown in when the run gives one.
struct EmbeddedInk {
  Ink ink;
  std::optional<InkBoundingBox> display_box;
};
struct InkSpace {
  float width = 0;
  float height = 0;
};
struct InkLineBreak {};
using EmbeddedObject = std::variant<EmbeddedInk, InkSpace, InkLineBreak>;

// The list marker of a paragraph: a bullet character, or a numbering format starting with U+FFFD.
struct List {
  std::vector<char32_t> format;
  std::optional<std::string> marker_font;
  std::optional<std::string> font;
  std::optional<std::int32_t> restart;
  std::optional<std::uint16_t> font_size;
  std::optional<ColorRef> font_color;
  bool bold = false;
  bool italic = false;
};

struct RichText {
  // UTF-8; empty whenever the paragraph holds embedded objects.
  std::string text;
  // One per run, in run order; may be shorter than the runs when a style object was missing.
  std::vector<ParagraphStyling> run_styles;
  // Where each run but the last ends, in UTF-16 code units of `text`.
  std::vector<std::uint32_t> run_boundaries;
  std::vector<NoteTag> note_tags;
  std::vector<EmbeddedObject> embedded_objects;
  // One per math-formatted run, in run order.
  std::vector<MathInlineObject> math_objects;
  ParagraphStyling paragraph_style;
  std::optional<float> line_spacing_exact;
  std::optional<LayoutAlignment> alignment_in_parent;
  std::optional<LayoutAlignment> alignment_self;
  float space_before = 0;
  float space_after = 0;
  ParagraphAlignment paragraph_alignment = ParagraphAlignment::Left;
};

}  // namespace tovrin::onenote
