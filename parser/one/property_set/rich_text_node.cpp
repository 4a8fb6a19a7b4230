/*
 * Turns a stored paragraph object into plain data. parse_rich_text_node reads text, style, spacing
 * and flags, and keeps formatting and run data as references for the caller to resolve.
 * parse_text_run_data makes objects out of the per-run property sets, and
 * parse_text_run_data_values takes such an object and reads its ink sizes and offsets. An absent
 * property ends the parse in two cases only; elsewhere it becomes a default, an empty list or an
 * unset optional.
 */
#include "parser/one/property_set/rich_text_node.h"

#include "parser/one/property_set/node_reading.h"

namespace tovrin::parser {

ErrorOr<RichTextData> parse_rich_text_node(const Object& object) {
  // Checked first, so that an object of another kind is refused before its properties are read as
  // paragraph fields.
  TOVRIN_TRY(check_kind(object, KnownJcId::RichTextNode));
  RichTextData data;
  // Absence is an error just for this time and for the paragraph style below.
  data.last_modified =
      TOVRIN_TRY(required(get_time(object, P::LastModifiedTime), "rich text node has no last_modified time"));
  data.layout_tight_layout = TOVRIN_TRY(get_bool(object, P::LayoutTightLayout)).value_or(false);
  data.text_run_formatting = TOVRIN_TRY(get_refs_or_empty(object, P::TextRunFormatting));
  data.text_run_indices = TOVRIN_TRY(get_u32_list(P::TextRunIndex, object)).value_or(std::vector<std::uint32_t>{});
  data.text_run_data = TOVRIN_TRY(get_refs_or_empty(object, P::TextRunDataObject));
  data.paragraph_style =
      TOVRIN_TRY(required(get_object_ref(P::ParagraphStyle, object), "rich text has no paragraph style"));
  data.paragraph_space_before = TOVRIN_TRY(get_float(object, P::ParagraphSpaceBefore)).value_or(0.0f);
  data.paragraph_space_after = TOVRIN_TRY(get_float(object, P::ParagraphSpaceAfter)).value_or(0.0f);
  // Gets no default, unlike the spacing before and after, so an unset value stays distinct from a
  // stored zero.
  data.paragraph_line_spacing_exact = TOVRIN_TRY(get_float(object, P::ParagraphLineSpacingExact));
  data.paragraph_alignment = TOVRIN_TRY(get_paragraph_alignment(object)).value_or(ParagraphAlignment::Left);
  data.text = TOVRIN_TRY(get_text(P::RichEditTextUnicode, object));
  // The Latin-1 property is a fallback for an absent Unicode one. A Unicode text that is present
  // but empty still wins.
  if (!data.text) data.text = TOVRIN_TRY(get_latin1_text(P::TextExtendedAscii, object));
  data.layout_alignment_in_parent = TOVRIN_TRY(get_layout_alignment(P::LayoutAlignmentInParent, object));
  data.layout_alignment_self = TOVRIN_TRY(get_layout_alignment(P::LayoutAlignmentSelf, object));
  data.is_title_time = TOVRIN_TRY(get_bool(object, P::IsTitleTime)).value_or(false);
  data.is_boiler_text = TOVRIN_TRY(get_bool(object, P::IsBoilerText)).value_or(false);
  data.is_title_date = TOVRIN_TRY(get_bool(object, P::IsTitleDate)).value_or(false);
  data.is_title_text = TOVRIN_TRY(get_bool(object, P::IsTitleText)).value_or(false);
  data.language_code = TOVRIN_TRY(get_u16(object, P::RichEditTextLangId));
  data.is_rtl = TOVRIN_TRY(get_bool(object, P::ReadingOrderRtl)).value_or(false);
  data.note_tags = TOVRIN_TRY(get_note_tag_states_or_empty(object));
  return data;
}

ErrorOr<std::optional<std::vector<Object>>> parse_text_run_data(const Object& object) {
  const PropertyValue* value = find_property(object, P::TextRunData);
  if (value == nullptr) return std::optional<std::vector<Object>>{};
  if (value->type != PropertyValue::Type::PropertyValues)
    return node_error("text run data is not a property values list");
  // The PropertyID stored for the list's elements is passed on whole, all 32 bits, as the JcId of
  // the new objects.
  auto objects = TOVRIN_TRY(get_text_run_data_objects(object, JcId{value->element_id.value}, value->sets));
  return std::optional<std::vector<Object>>{std::move(objects)};
}

// Makes no kind check. A run without ink gives a struct with every field unset, not an error.
ErrorOr<TextRunDataValues> parse_text_run_data_values(const Object& run_data) {
  TextRunDataValues v;
  v.embedded_ink_space_width = TOVRIN_TRY(get_float(run_data, P::EmbeddedInkSpaceWidth));
  v.embedded_ink_space_height = TOVRIN_TRY(get_float(run_data, P::EmbeddedInkSpaceHeight));
  v.embedded_ink_start_x = TOVRIN_TRY(get_float(run_data, P::EmbeddedInkStartX));
  v.embedded_ink_start_y = TOVRIN_TRY(get_float(run_data, P::EmbeddedInkStartY));
  v.embedded_ink_height = TOVRIN_TRY(get_float(run_data, P::EmbeddedInkHeight));
  v.embedded_ink_width = TOVRIN_TRY(get_float(run_data, P::EmbeddedInkWidth));
  v.embedded_ink_offset_horiz = TOVRIN_TRY(get_float(run_data, P::EmbeddedInkOffsetHoriz));
  v.embedded_ink_offset_vert = TOVRIN_TRY(get_float(run_data, P::EmbeddedInkOffsetVert));
  return v;
}

}  // namespace tovrin::parser
