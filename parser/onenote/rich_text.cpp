// Paragraphs: text, runs paired with their styles, equations and ink inside the text; list markers.
#include <fmt/format.h>

#include "parser/one/property_set/number_list_node.h"
#include "parser/one/property_set/paragraph_style_object.h"
#include "parser/onenote/builders.h"
#include "parser/onenote/page.h"

namespace tovrin::onenote {
namespace {

// Builds paragraphs and list markers from the objects of a page's space. build_rich_text resolves
// the paragraph style and the run styles, pairs the styles with the run data by position, and
// takes equations and embedded objects from the pairs whose style marks them.
// build_embedded_objects then matches the embedded runs to the listed object ids. The finished
// text, boundaries and styles go through drop_leading_run_marker together, since it edits all
// three. build_list stands apart and copies one number list node.
constexpr std::uint32_t kInkSpace = 0x20026;
constexpr std::uint32_t kInkLineBreak = 0x20027;

// A run without a type is ink held in an object of its own; with a type it is a space or a line
// break described by its values.
struct EmbeddedRun {
  parser::TextRunDataValues values;
  std::optional<std::uint32_t> type;
};

// Keeps run order in the result. An ink run with no slot left is passed over, while a type that is
// neither space nor line break fails the paragraph.
ErrorOr<std::vector<EmbeddedObject>> build_embedded_objects(const std::vector<EmbeddedRun>& runs,
                                                            const std::vector<ExGuid>& slots,
                                                            const ObjectSpaceAccess& space, ParseContext& context) {
  std::vector<EmbeddedObject> objects;
  // A space or a line break may stand in the slot list without using it up; `offset` counts those.
  std::size_t offset = 0;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const EmbeddedRun& run = runs[k];
    // Slots are matched by position, less the runs that used none. For ink, space, ink with slots
    // a and b, the space finds b at slot 1, so the offset becomes 1 and the second ink also reads
    // slot 1.
    std::size_t slot = k - offset;
    bool in_list = k >= offset && slot < slots.size();
    if (!run.type) {
      if (in_list) objects.emplace_back(TOVRIN_TRY(build_embedded_ink(slots[slot], space, run.values, context)));
      continue;
    }
    std::uint32_t type = *run.type;
    bool spacing = type == kInkSpace || type == kInkLineBreak;
    // A slot that resolves to an object belongs to a later ink run, so the spacing run leaves it.
    // One that does not resolve is the spacing run's own placeholder and is used up: with slots a,
    // x, b, and x unresolved, the second ink reads slot 2.
    if (spacing && (!in_list || space.get_object(slots[slot]) != nullptr)) ++offset;
    if (type == kInkSpace) {
      if (!run.values.embedded_ink_space_width)
        return parser::make_error(parser::ErrorKind::MalformedOneNoteFileData, "embedded ink space has no width");
      if (!run.values.embedded_ink_space_height)
        return parser::make_error(parser::ErrorKind::MalformedOneNoteFileData, "embedded ink space has no height");
      objects.emplace_back(InkSpace{*run.values.embedded_ink_space_width, *run.values.embedded_ink_space_height});
    } else if (type == kInkLineBreak) {
      objects.emplace_back(InkLineBreak{});
    } else {
      return parser::make_error(parser::ErrorKind::MalformedOneNoteFileData,
                                fmt::format("unknown embedded object type: {:x}", type));
    }
  }
  return objects;
}

}  // namespace

ErrorOr<RichText> build_rich_text(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context) {
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("rich text content is missing");
  auto node = TOVRIN_TRY(parser::parse_rich_text_node(*object));

  // The paragraph's own style is required, whereas a missing run style below is only warned about
  // and left out.
  const parser::Object* paragraph_object = space.get_object(node.paragraph_style);
  if (paragraph_object == nullptr) return model_error("paragraph styling is missing");
  auto paragraph_style = TOVRIN_TRY(parser::parse_paragraph_style_object(*paragraph_object, context));

  std::vector<const parser::Object*> formatting;
  for (const ExGuid& style_id : node.text_run_formatting) {
    const parser::Object* style = space.get_object(style_id);
    if (style == nullptr) {
      warn(context, "missing style for text run formatting: " + style_id.text());
      continue;
    }
    formatting.push_back(style);
  }
  std::vector<parser::ParagraphStyleData> styles;
  for (const parser::Object* style : formatting)
    styles.push_back(TOVRIN_TRY(parser::parse_paragraph_style_object(*style, context)));

  auto run_data = TOVRIN_TRY(parser::parse_text_run_data(*object)).value_or(std::vector<parser::Object>{});
  // Either list may be the shorter one; the loops below stop at the smaller count so that both can
  // be indexed. Absent run data gives zero pairs, hence no equations or embedded objects.
  std::size_t pairs = std::min(run_data.size(), styles.size());

  RichText text;
  // This loop and the next read flags in the styles, so they have to run before the styles are
  // moved into the result.
  for (std::size_t k = 0; k < pairs; ++k) {
    if (!styles[k].style.math_formatting) continue;
    auto props = TOVRIN_TRY(parser::parse_math_inline_object_props(run_data[k]));
    text.math_objects.push_back(TOVRIN_TRY(parser::parse_math_inline_object(props)));
  }
  std::vector<EmbeddedRun> embedded_runs;
  for (std::size_t k = 0; k < pairs; ++k) {
    if (!styles[k].text_run_is_embedded_object) continue;
    // The type comes from the style but the sizes come from the run data, so both are carried
    // along.
    embedded_runs.push_back(
        {TOVRIN_TRY(parser::parse_text_run_data_values(run_data[k])), styles[k].embedded_object_type});
  }
  text.embedded_objects = TOVRIN_TRY(build_embedded_objects(embedded_runs, node.text_run_data, space, context));

  for (auto& style : styles) text.run_styles.push_back(std::move(style.style));
  text.paragraph_style = std::move(paragraph_style.style);
  // Text is kept only when no embedded object was built; otherwise it is left empty, even if the
  // node has some.
  text.text = text.embedded_objects.empty() ? node.text.value_or(std::string{}) : std::string{};
  text.run_boundaries = std::move(node.text_run_indices);
  // Needs text, boundaries and styles already in place. With embedded objects the text is empty,
  // so the call changes nothing.
  drop_leading_run_marker(text.text, text.run_boundaries, text.run_styles);

  text.note_tags = TOVRIN_TRY(build_note_tags(node.note_tags, space));
  text.line_spacing_exact = node.paragraph_line_spacing_exact;
  text.alignment_in_parent = node.layout_alignment_in_parent;
  text.alignment_self = node.layout_alignment_self;
  text.space_before = node.paragraph_space_before;
  text.space_after = node.paragraph_space_after;
  text.paragraph_alignment = node.paragraph_alignment;
  return text;
}

ErrorOr<List> build_list(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext&) {
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) return model_error("rich text content is missing");
  auto node = TOVRIN_TRY(parser::parse_number_list_node(*object));
  List list;
  list.format = std::move(node.list_format);
  // The node carries two fonts that stay apart: list_font becomes the marker's font, and font
  // keeps its own field.
  list.marker_font = std::move(node.list_font);
  list.font = std::move(node.font);
  // An absent restart stays empty, which keeps it distinct from a stored zero.
  if (node.list_restart) list.restart = static_cast<std::int32_t>(*node.list_restart);
  list.font_size = node.font_size;
  list.font_color = node.font_color;
  list.bold = node.bold;
  list.italic = node.italic;
  return list;
}

}  // namespace tovrin::onenote
