#pragma once
// Property sets: the data of every object, a list of PropertyIDs with their values plus the
// compact-id lists that reference-typed values point into. Reading is a pure function of the bytes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "parser/errors.h"
#include "parser/ids.h"
#include "parser/reader/reader.h"

namespace tovrin::parser {

// One stored PropertyID: id (bits 0-25), type (bits 26-30), boolean value (bit 31).
struct PropertyId {
  std::uint32_t value = 0;
  std::uint32_t id() const { return value & 0x3FFFFFF; }
  std::uint32_t type() const { return (value >> 26) & 0x1F; }
  bool bool_value() const { return (value >> 31) != 0; }
  // "PropertyId(0x88001C04)"
  std::string text() const;
  bool operator==(const PropertyId&) const = default;
};

struct PropertySet;

// A closed set of fifteen variants; `type` tells which, and only that variant's payload is set.
struct PropertyValue {
  enum class Type : std::uint8_t {
    Empty,
    Bool,
    U8,
    U16,
    U32,
    U64,
    Vec,
    ObjectId,
    ObjectIds,
    ObjectSpaceId,
    ObjectSpaceIds,
    ContextId,
    ContextIds,
    PropertyValues,
    PropertySet,
  };

  // Defined where PropertySet is complete: the two types hold each other.
  PropertyValue();
  PropertyValue(const PropertyValue&);
  PropertyValue(PropertyValue&&) noexcept;
  PropertyValue& operator=(const PropertyValue&);
  PropertyValue& operator=(PropertyValue&&) noexcept;
  ~PropertyValue();

  Type type = Type::Empty;
  // Bool (0/1), U8..U64, and the counts of ObjectIds, ObjectSpaceIds and ContextIds.
  std::uint64_t number = 0;
  // Vec: a copy of the stored bytes.
  std::vector<std::uint8_t> bytes;
  // PropertyValues: the elements' PropertyID as stored.
  PropertyId element_id;
  // PropertyValues: the element sets in order; PropertySet: exactly one set.
  std::vector<PropertySet> sets;

  std::string debug() const;
};

std::string_view type_name(PropertyValue::Type type);

struct PropertySet {
  // (26-bit id, value) in file order; repeated ids are all kept.
  std::vector<std::pair<std::uint32_t, PropertyValue>> values;
  std::string debug() const;
};

struct ObjectPropSet {
  std::vector<CompactId> object_ids;
  std::vector<CompactId> object_space_ids;
  std::vector<CompactId> context_ids;
  PropertySet properties;
  std::string debug() const;
};

struct StreamHeader {
  std::uint32_t count = 0;                // bits 0-23
  bool extended_streams_present = false;  // bit 30
  bool osid_stream_not_present = false;   // bit 31
};

// Deeper nesting of property sets (types 0x10 and 0x11) is refused as malformed, so crafted
// input cannot exhaust the stack.
inline constexpr int kMaxPropertySetDepth = 32;

ErrorOr<ObjectPropSet> parse_object_prop_set(Reader& reader);
ErrorOr<PropertySet> parse_property_set(Reader& reader, int depth = 0);
ErrorOr<PropertyValue> parse_property_value(PropertyId id, Reader& reader, int depth = 0);
ErrorOr<StreamHeader> parse_stream_header(Reader& reader);
ErrorOr<std::vector<CompactId>> read_compact_ids(Reader& reader, std::uint32_t n);

}  // namespace tovrin::parser
