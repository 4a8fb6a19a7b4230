#pragma once
// Typed access to an object's properties: texts, GUIDs, byte vectors as number lists, layout
// alignments, outline indent distances, ink dimensions and the multi-byte integers of ink paths.
// A property is found by the low 26 bits of its id, first entry in file order; absent is never
// an error, a value of the wrong type always is.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "parser/errors.h"
#include "parser/ids.h"
#include "parser/one/property/known_ids.h"
#include "parser/one/property_set/property_set.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser {

struct LayoutAlignment {
  std::uint8_t horizontal_alignment = 0;  // 0 to 5
  bool horizontal_margin = false;
  bool vertical_alignment = false;
  bool vertical_margin = false;
  bool operator==(const LayoutAlignment&) const = default;
};

struct InkDimension {
  Guid guid;
  std::uint32_t limit_min = 0;
  std::uint32_t limit_max = 0;
  bool operator==(const InkDimension&) const = default;
};

// The first entry whose 26-bit id equals the low 26 bits of `wanted`, or nothing.
const PropertyValue* find_property(const Object& object, std::uint32_t wanted);
inline const PropertyValue* find_property(const Object& object, KnownPropertyId wanted) {
  return find_property(object, property_id(wanted));
}

ErrorOr<std::optional<std::string>> get_text(std::uint32_t wanted, const Object& object);
ErrorOr<std::optional<std::string>> get_latin1_text(std::uint32_t wanted, const Object& object);
ErrorOr<std::optional<Guid>> get_guid(std::uint32_t wanted, const Object& object);
ErrorOr<std::optional<std::vector<std::uint8_t>>> get_bytes(std::uint32_t wanted, const Object& object);
ErrorOr<std::optional<std::vector<std::uint16_t>>> get_u16_list(std::uint32_t wanted, const Object& object);
ErrorOr<std::optional<std::vector<std::uint32_t>>> get_u32_list(std::uint32_t wanted, const Object& object);
// Nothing when absent or when bit 31 (no alignment) is set.
ErrorOr<std::optional<LayoutAlignment>> get_layout_alignment(std::uint32_t wanted, const Object& object);
// Always reads RgOutlineIndentDistance.
ErrorOr<std::optional<std::vector<float>>> get_outline_indent_distances(const Object& object);
// An empty list when absent.
ErrorOr<std::vector<InkDimension>> get_ink_dimensions(std::uint32_t wanted, const Object& object);

#define TOVRIN_KNOWN_OVERLOAD(name, result)                                   \
  inline ErrorOr<result> name(KnownPropertyId wanted, const Object& object) { \
    return name(property_id(wanted), object);                                 \
  }
TOVRIN_KNOWN_OVERLOAD(get_text, std::optional<std::string>)
TOVRIN_KNOWN_OVERLOAD(get_latin1_text, std::optional<std::string>)
TOVRIN_KNOWN_OVERLOAD(get_guid, std::optional<Guid>)
TOVRIN_KNOWN_OVERLOAD(get_bytes, std::optional<std::vector<std::uint8_t>>)
TOVRIN_KNOWN_OVERLOAD(get_u16_list, std::optional<std::vector<std::uint16_t>>)
TOVRIN_KNOWN_OVERLOAD(get_u32_list, std::optional<std::vector<std::uint32_t>>)
TOVRIN_KNOWN_OVERLOAD(get_layout_alignment, std::optional<LayoutAlignment>)
TOVRIN_KNOWN_OVERLOAD(get_ink_dimensions, std::vector<InkDimension>)
#undef TOVRIN_KNOWN_OVERLOAD

// Operations on the bytes of a vector a node parser has already fetched.
std::vector<std::uint32_t> skip_count_byte_u32_list(std::span<const std::uint8_t> bytes);
std::vector<std::uint32_t> u32_at_16_list(std::span<const std::uint8_t> bytes);
std::vector<std::string> split_nul_separated_texts(std::span<const std::uint16_t> units);
std::vector<char32_t> decode_utf16_lossy_chars(std::span<const std::uint16_t> units);
std::vector<std::uint16_t> bytes_to_u16_units(std::span<const std::uint8_t> bytes);

// The multi-byte integers of ink paths: (value, bytes used).
ErrorOr<std::pair<std::uint64_t, std::size_t>> decode_multibyte_uint(std::span<const std::uint8_t> bytes);
ErrorOr<std::vector<std::int64_t>> decode_ink_path(std::span<const std::uint8_t> bytes);

}  // namespace tovrin::parser
