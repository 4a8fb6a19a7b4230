#pragma once
// What every node reader shares: the kind check and the typed lookups of single values. A
// property is found by its 26-bit id, first entry in file order; absent gives nothing, a value
// of another type fails with the fixed message of the wanted type.
#include <cstdint>
#include <optional>
#include <string>

#include "parser/errors.h"
#include "parser/one/property/known_ids.h"
#include "parser/one/property/object_reference.h"
#include "parser/one/property/simple.h"
#include "parser/one/property_set/node_values.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser {

using P = KnownPropertyId;

Error node_error(std::string message);
// "unexpected object type: 0x6000B" unless the object is of the kind.
ErrorOr<void> check_kind(const Object& object, KnownJcId kind);

ErrorOr<std::optional<bool>> get_bool(const Object& object, P id);
ErrorOr<std::optional<std::uint8_t>> get_u8(const Object& object, P id);
ErrorOr<std::optional<std::uint16_t>> get_u16(const Object& object, P id);
ErrorOr<std::optional<std::uint32_t>> get_u32(const Object& object, P id);
ErrorOr<std::optional<std::uint64_t>> get_u64(const Object& object, P id);
ErrorOr<std::optional<float>> get_float(const Object& object, P id);
ErrorOr<std::optional<Time>> get_time(const Object& object, P id);
ErrorOr<std::optional<Timestamp>> get_timestamp(const Object& object, P id);
ErrorOr<std::optional<Color>> get_color(const Object& object, P id);
ErrorOr<std::optional<ColorRef>> get_color_ref(const Object& object, P id);
ErrorOr<std::optional<ParagraphAlignment>> get_paragraph_alignment(const Object& object);
// The same with an explicit wrong-type message, for the few properties that have their own.
ErrorOr<std::optional<std::uint16_t>> get_u16(const Object& object, P id, const char* wrong_type);
ErrorOr<std::optional<std::uint32_t>> get_u32(const Object& object, P id, const char* wrong_type);

// A reference list, empty when absent.
ErrorOr<std::vector<ExGuid>> get_refs_or_empty(const Object& object, P id);

// The value, or the malformed-data error with `message` when absent.
template <typename T>
ErrorOr<T> required(ErrorOr<std::optional<T>> value, const char* message) {
  std::optional<T> present = TOVRIN_TRY(std::move(value));
  if (!present) return node_error(message);
  return std::move(*present);
}

}  // namespace tovrin::parser
