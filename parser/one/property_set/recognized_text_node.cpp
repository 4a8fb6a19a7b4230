/*
 * Reads texts, child references and stroke numbers from the property set of one object. The two
 * byte-valued properties share a lookup that keeps an absent property apart from a mistyped one:
 * absence leads to an empty list, a wrong type to an error.
 */
#include "parser/one/property_set/recognized_text_node.h"

#include "parser/one/property_set/node_reading.h"

namespace tovrin::parser {
namespace {

// The pointer aims into `object` and is null when the property is absent, so it must not outlive
// the object.
ErrorOr<const std::vector<std::uint8_t>*> bytes_of(const Object& object, std::uint32_t id) {
  const PropertyValue* value = find_property(object, id);
  if (value == nullptr) return static_cast<const std::vector<std::uint8_t>*>(nullptr);
  if (value->type != PropertyValue::Type::Vec) return node_error("vec value is not a vec");
  return &value->bytes;
}

}  // namespace

ErrorOr<RecognizedTextData> parse_recognized_text_node(const Object& object) {
  RecognizedTextData data;
  const auto* bytes = TOVRIN_TRY(bytes_of(object, property_id(P::RecognizedText)));
  if (bytes != nullptr) data.texts = split_nul_separated_texts(bytes_to_u16_units(*bytes));
  data.language_id = TOVRIN_TRY(get_u16(object, P::RecognizedTextLanguageId));
  return data;
}

ErrorOr<std::vector<ExGuid>> read_recognized_text_children(const Object& object) {
  return get_refs_or_empty(object, P::RecognizedTextChildNodes);
}

ErrorOr<std::vector<std::uint32_t>> read_recognized_text_strokes(const Object& object) {
  const auto* bytes = TOVRIN_TRY(bytes_of(object, property_id(P::RecognizedTextStrokeReferences)));
  if (bytes == nullptr) return std::vector<std::uint32_t>{};
  return u32_at_16_list(*bytes);
}

}  // namespace tovrin::parser
