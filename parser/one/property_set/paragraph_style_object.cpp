/*
 * Builds a text style from an object's properties, with a fallback for objects of another kind. On
 * a match the properties are read in turn and the first failing read ends the parse; the fallback
 * covers a wrong kind only, never a bad property. Absent flags become false, while other absent
 * properties stay empty, so unset can be told from set for those alone.
 */
#include "parser/one/property_set/paragraph_style_object.h"

#include <fmt/format.h>

#include "parser/one/property_set/node_reading.h"

namespace tovrin::parser {
namespace {

// An absent property gives an empty optional and no error, a known byte gives its charset, and a
// failed read or an unknown byte gives an error.
ErrorOr<std::optional<onenote::Charset>> get_charset(const Object& object) {
  auto read = get_u8(object, P::Charset);
  if (read.is_error()) return node_error("charset is not a u8");
  if (!read.value()) return std::optional<onenote::Charset>{};
  auto charset = onenote::charset_from_byte(*read.value());
  if (!charset) return node_error(fmt::format("invalid charset: {}", *read.value()));
  return std::optional<onenote::Charset>{*charset};
}

}  // namespace

ErrorOr<ParagraphStyleData> parse_paragraph_style_object(const Object& object, onenote::ParseContext& context) {
  ParagraphStyleData data;
  // An alias into data, so filling s fills the struct that is returned.
  onenote::ParagraphStyling& s = data.style;
  // Compared by hand rather than with check_kind, whose error would end the parse before the
  // fallback.
  if (object.jc_id.value != static_cast<std::uint32_t>(KnownJcId::ParagraphStyleObject)) {
    onenote::warn(context, fmt::format("Unexpected object type: 0x{:X}. Using fallback style", object.jc_id.value));
    // Only the language and charset are set; the remaining fields keep their initial values.
    s.language_code = 1033;
    s.charset = onenote::Charset::Ansi;
    return data;
  }
  s.charset = TOVRIN_TRY(get_charset(object));
  s.bold = TOVRIN_TRY(get_bool(object, P::Bold)).value_or(false);
  s.italic = TOVRIN_TRY(get_bool(object, P::Italic)).value_or(false);
  s.underline = TOVRIN_TRY(get_bool(object, P::Underline)).value_or(false);
  s.strikethrough = TOVRIN_TRY(get_bool(object, P::Strikethrough)).value_or(false);
  s.superscript = TOVRIN_TRY(get_bool(object, P::Superscript)).value_or(false);
  s.subscript = TOVRIN_TRY(get_bool(object, P::Subscript)).value_or(false);
  s.font = TOVRIN_TRY(get_text(P::Font, object));
  s.font_size = TOVRIN_TRY(get_u16(object, P::FontSize));
  s.font_color = TOVRIN_TRY(get_color_ref(object, P::FontColor));
  s.highlight = TOVRIN_TRY(get_color_ref(object, P::Highlight));
  s.next_style = TOVRIN_TRY(get_text(P::NextStyle, object));
  s.style_id = TOVRIN_TRY(get_text(P::ParagraphStyleId, object));
  s.paragraph_alignment = TOVRIN_TRY(get_paragraph_alignment(object));
  s.paragraph_space_before = TOVRIN_TRY(get_float(object, P::ParagraphSpaceBefore));
  s.paragraph_space_after = TOVRIN_TRY(get_float(object, P::ParagraphSpaceAfter));
  s.paragraph_line_spacing_exact = TOVRIN_TRY(get_float(object, P::ParagraphLineSpacingExact));
  // There is no default here: 1033 is used only for an object of another kind.
  s.language_code = TOVRIN_TRY(get_u32(object, P::LanguageId));
  s.math_formatting = TOVRIN_TRY(get_bool(object, P::MathFormatting)).value_or(false);
  s.hyperlink = TOVRIN_TRY(get_bool(object, P::Hyperlink)).value_or(false);
  s.hyperlink_protected = TOVRIN_TRY(get_bool(object, P::HyperlinkProtected)).value_or(false);
  s.hidden = TOVRIN_TRY(get_bool(object, P::Hidden)).value_or(false);
  data.text_run_is_embedded_object = TOVRIN_TRY(get_bool(object, P::TextRunIsEmbeddedObject)).value_or(false);
  data.embedded_object_type = TOVRIN_TRY(get_u32(object, P::EmbeddedObjectType));
  return data;
}

}  // namespace tovrin::parser
