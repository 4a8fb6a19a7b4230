/*
 * Reads a number list object into a NumberListData after checking its kind. A missing last
 * modified time or list format ends the read with an error, while other absent properties stay
 * unset or, for bold and italic, become false.
 */
#include "parser/one/property_set/number_list_node.h"

#include <span>

#include "parser/one/property_set/node_reading.h"

namespace tovrin::parser {

ErrorOr<NumberListData> parse_number_list_node(const Object& object) {
  TOVRIN_TRY(check_kind(object, KnownJcId::NumberListNode));
  NumberListData data;
  data.last_modified =
      TOVRIN_TRY(required(get_time(object, P::LastModifiedTime), "number list has no last modified time"));
  data.list_font = TOVRIN_TRY(get_text(P::ListFont, object));
  data.list_restart = TOVRIN_TRY(get_u32(object, P::ListRestart));
  // Taking subspan(1) of an empty span is undefined, hence the test for emptiness before the first
  // unit is dropped. Units 3, 0x41, 0x42 decode as 0x41, 0x42.
  auto units = TOVRIN_TRY(required(get_u16_list(P::NumberListFormat, object), "number list has no list format"));
  // The first unit is not part of the format.
  if (!units.empty()) data.list_format = decode_utf16_lossy_chars(std::span<const std::uint16_t>(units).subspan(1));
  data.bold = TOVRIN_TRY(get_bool(object, P::Bold)).value_or(false);
  data.italic = TOVRIN_TRY(get_bool(object, P::Italic)).value_or(false);
  data.language_code = TOVRIN_TRY(get_u32(object, P::LanguageId));
  data.font = TOVRIN_TRY(get_text(P::Font, object));
  data.font_size = TOVRIN_TRY(get_u16(object, P::FontSize));
  data.font_color = TOVRIN_TRY(get_color_ref(object, P::FontColor));
  return data;
}

}  // namespace tovrin::parser
