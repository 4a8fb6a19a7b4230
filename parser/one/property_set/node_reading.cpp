/*
 * Implements the typed lookups that node parsers are built from. A scalar getter names the stored
 * type it expects and its error text, number_of finds and checks the property, and narrowed brings
 * the 64-bit number down to the wanted type. Floats, colours and alignments are then decoded from
 * that number. Absence travels through all steps as an empty optional, so only a wrong type or an
 * invalid value becomes an error.
 */
#include "parser/one/property_set/node_reading.h"

#include <bit>

#include <fmt/format.h>

namespace tovrin::parser {
namespace {

using Type = PropertyValue::Type;

// The stored type must match exactly: a U8 is not widened when a U32 is wanted. The three outcomes
// are an empty optional, an error with the caller's text, and the number.
ErrorOr<std::optional<std::uint64_t>> number_of(const Object& object, P id, Type type, const char* wrong_type) {
  const PropertyValue* value = find_property(object, property_id(id));
  if (value == nullptr) return std::optional<std::uint64_t>{};
  if (value->type != type) return node_error(wrong_type);
  return std::optional<std::uint64_t>{value->number};
}

// Passes errors and absence through unchanged. The cast does no range check, so T has to fit the
// type that number_of was asked for; for bool, a nonzero number becomes true.
template <typename T>
ErrorOr<std::optional<T>> narrowed(ErrorOr<std::optional<std::uint64_t>> value) {
  const std::optional<std::uint64_t> present = TOVRIN_TRY(std::move(value));
  if (!present) return std::optional<T>{};
  return std::optional<T>{static_cast<T>(*present)};
}

}  // namespace

// Gives node parsers one error kind, so their failures differ only by message.
Error node_error(std::string message) { return make_error(ErrorKind::MalformedOneNoteFileData, std::move(message)); }

// Meant to run before any property is read, so that an object of another kind is reported as such
// and not as a missing property.
ErrorOr<void> check_kind(const Object& object, KnownJcId kind) {
  if (object.jc_id.value != static_cast<std::uint32_t>(kind))
    return node_error(fmt::format("unexpected object type: 0x{:X}", object.jc_id.value));
  return {};
}

ErrorOr<std::optional<bool>> get_bool(const Object& object, P id) {
  return narrowed<bool>(number_of(object, id, Type::Bool, "bool value is not a bool"));
}
ErrorOr<std::optional<std::uint8_t>> get_u8(const Object& object, P id) {
  return narrowed<std::uint8_t>(number_of(object, id, Type::U8, "u8 value is not a u8"));
}
ErrorOr<std::optional<std::uint16_t>> get_u16(const Object& object, P id) {
  return get_u16(object, id, "u16 value is not a u16");
}
ErrorOr<std::optional<std::uint16_t>> get_u16(const Object& object, P id, const char* wrong_type) {
  return narrowed<std::uint16_t>(number_of(object, id, Type::U16, wrong_type));
}
ErrorOr<std::optional<std::uint32_t>> get_u32(const Object& object, P id) {
  return get_u32(object, id, "u32 value is not a u32");
}
ErrorOr<std::optional<std::uint32_t>> get_u32(const Object& object, P id, const char* wrong_type) {
  return narrowed<std::uint32_t>(number_of(object, id, Type::U32, wrong_type));
}
ErrorOr<std::optional<std::uint64_t>> get_u64(const Object& object, P id) {
  return number_of(object, id, Type::U64, "u64 value is not a u64");
}

// Floats are stored as U32 bit patterns, so the bits are reinterpreted, not converted: 0x3F800000
// gives 1.0, where a numeric cast would give 1065353216. NaN and infinity are not filtered out.
ErrorOr<std::optional<float>> get_float(const Object& object, P id) {
  auto bits = TOVRIN_TRY(narrowed<std::uint32_t>(number_of(object, id, Type::U32, "float value is not a u32")));
  if (!bits) return std::optional<float>{};
  return std::optional<float>{std::bit_cast<float>(*bits)};
}

ErrorOr<std::optional<Time>> get_time(const Object& object, P id) {
  return narrowed<Time>(number_of(object, id, Type::U32, "time value is not a u32"));
}
// Needs no narrowing, since Timestamp is itself a 64-bit unsigned number.
ErrorOr<std::optional<Timestamp>> get_timestamp(const Object& object, P id) {
  return number_of(object, id, Type::U64, "timestamp value is not a u64");
}

ErrorOr<std::optional<Color>> get_color(const Object& object, P id) {
  auto value = TOVRIN_TRY(narrowed<std::uint32_t>(number_of(object, id, Type::U32, "color is not a u32")));
  if (!value) return std::optional<Color>{};
  return std::optional<Color>{color_from_u32(*value)};
}

ErrorOr<std::optional<ColorRef>> get_color_ref(const Object& object, P id) {
  auto value = TOVRIN_TRY(narrowed<std::uint32_t>(number_of(object, id, Type::U32, "color ref is not a u32")));
  if (!value) return std::optional<ColorRef>{};
  // Unlike get_color, this can fail on a value of the right type, because some 32-bit values are
  // not valid colour references.
  ColorRef color = TOVRIN_TRY(color_ref_from_u32(*value));
  return std::optional<ColorRef>{color};
}

ErrorOr<std::optional<ParagraphAlignment>> get_paragraph_alignment(const Object& object) {
  auto value = TOVRIN_TRY(
      narrowed<std::uint8_t>(number_of(object, P::ParagraphAlignment, Type::U8, "paragraph alignment is not a u8")));
  if (!value) return std::optional<ParagraphAlignment>{};
  switch (*value) {
    case 0: return std::optional<ParagraphAlignment>{ParagraphAlignment::Left};
    case 1: return std::optional<ParagraphAlignment>{ParagraphAlignment::Center};
    case 2: return std::optional<ParagraphAlignment>{ParagraphAlignment::Right};
    // A number above 2 is tolerated as Unknown, which stays distinct from the empty result for an
    // absent property.
    default: return std::optional<ParagraphAlignment>{ParagraphAlignment::Unknown};
  }
}

ErrorOr<std::vector<ExGuid>> get_refs_or_empty(const Object& object, P id) {
  auto refs = TOVRIN_TRY(get_object_refs(id, object));
  // Use get_object_refs directly where absence has to be told from an empty list.
  return refs ? std::move(*refs) : std::vector<ExGuid>{};
}

}  // namespace tovrin::parser
