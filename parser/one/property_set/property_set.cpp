/*
 * Decodes a property set and the id streams in front of it from a binary reader, and prints the
 * result for diagnostics. parse_object_prop_set reads the id streams and then the root set;
 * parse_property_set and parse_property_value call each other for nested sets, passing the depth
 * along to bound the recursion. They share one Reader whose position moves with each read, so the
 * order of the reads must follow the layout of the data. Reference values hold no ids, at most a
 * count, since the ids lie in the streams.
 */
#include "parser/one/property_set/property_set.h"

#include <fmt/format.h>

namespace tovrin::parser {

namespace {

// Diagnostic text of a byte vector: the decoded text when it looks like one, then the bytes.
std::string vec_debug(const std::vector<std::uint8_t>& bytes) {
  std::string hex;
  for (auto b : bytes) hex += fmt::format("{:02x}", b);
  std::u16string units;
  // Bytes pair up low byte first, so 41 00 is 0x41. The bound leaves an odd last byte out of the
  // text, and a zero unit ends it; hex still shows all bytes.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t u = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (u == 0) break;
    units.push_back(u);
  }
  std::string text;
  bool readable = false;
  for (char16_t u : units) {
    // A single surrogate unit before the first zero drops the text form altogether.
    if (u >= 0xD800 && u <= 0xDFFF) return fmt::format("Vec({})", hex);
    if (u < 0x80) {
      char c = static_cast<char>(u);
      // Only a letter, a digit or one of these whitespace characters marks the text as readable.
      // Punctuation alone, such as "--", prints as hex only.
      if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\t' || c == '\n' ||
          c == '\f' || c == '\r' || c == ' ')
        readable = true;
      text.push_back(c);
    } else {
      // Each non-ASCII unit becomes one question mark and does not count as readable.
      text += "?";
    }
  }
  // Bytes 41 00 42 00 00 00 print as Vec("AB" (410042000000)).
  if (readable) return fmt::format("Vec(\"{}\" ({}))", text, hex);
  return fmt::format("Vec({})", hex);
}

}  // namespace

// PropertyValue and PropertySet contain each other through sets and values, so these defaults are
// defined here, where both types are complete.
PropertyValue::PropertyValue() = default;
PropertyValue::PropertyValue(const PropertyValue&) = default;
PropertyValue::PropertyValue(PropertyValue&&) noexcept = default;
PropertyValue& PropertyValue::operator=(const PropertyValue&) = default;
PropertyValue& PropertyValue::operator=(PropertyValue&&) noexcept = default;
PropertyValue::~PropertyValue() = default;

std::string PropertyId::text() const { return fmt::format("PropertyId(0x{:08X})", value); }

std::string_view type_name(PropertyValue::Type type) {
  // Indexed by the enum's numeric value, so the order must match PropertyValue::Type, and a new
  // enumerator needs its name at the same position.
  static constexpr std::string_view names[] = {"Empty",
                                               "Bool",
                                               "U8",
                                               "U16",
                                               "U32",
                                               "U64",
                                               "Vec",
                                               "ObjectId",
                                               "ObjectIds",
                                               "ObjectSpaceId",
                                               "ObjectSpaceIds",
                                               "ContextId",
                                               "ContextIds",
                                               "PropertyValues",
                                               "PropertySet"};
  return names[static_cast<int>(type)];
}

std::string PropertyValue::debug() const {
  using T = Type;
  switch (type) {
    case T::Empty:
    case T::ObjectId:
    case T::ObjectSpaceId:
    case T::ContextId: return std::string(type_name(type));
    case T::Bool: return number ? "Bool(true)" : "Bool(false)";
    case T::Vec: return vec_debug(bytes);
    case T::PropertyValues: {
      std::string text = fmt::format("PropertyValues({}, [", element_id.text());
      for (std::size_t i = 0; i < sets.size(); ++i) text += (i ? ", " : "") + sets[i].debug();
      return text + "])";
    }
    // A value that was not filled by the parser may have no set, and front() on an empty vector is
    // undefined.
    case T::PropertySet: return fmt::format("PropertySet({})", sets.empty() ? std::string("{}") : sets.front().debug());
    // For the list types number is the count, so three object ids print as ObjectIds(3).
    default: return fmt::format("{}({})", type_name(type), number);
  }
}

// Ids print in hex without a prefix, in stored order, and nested sets recurse through
// PropertyValue::debug.
std::string PropertySet::debug() const {
  std::string text = "{";
  for (std::size_t i = 0; i < values.size(); ++i)
    text += fmt::format("{}{:x}: {}", i ? ", " : "", values[i].first, values[i].second.debug());
  return text + "}";
}

std::string ObjectPropSet::debug() const {
  auto ids = [](const std::vector<CompactId>& list) {
    std::string text = "[";
    for (std::size_t i = 0; i < list.size(); ++i) text += (i ? ", " : "") + list[i].debug();
    return text + "]";
  };
  return fmt::format("ObjectPropSet {{ object_ids: {}, object_space_ids: {}, context_ids: {}, properties: {} }}",
                     ids(object_ids), ids(object_space_ids), ids(context_ids), properties.debug());
}

// The low 24 bits are the count and bits 30 and 31 are flags; bits 24 to 29 are dropped. The word
// 0x40000002 gives a count of 2 with bit 30 set and bit 31 clear.
ErrorOr<StreamHeader> parse_stream_header(Reader& reader) {
  std::uint32_t word = TOVRIN_TRY(reader.read_u32());
  return StreamHeader{word & 0xFFFFFF, ((word >> 30) & 1) != 0, ((word >> 31) & 1) != 0};
}

ErrorOr<std::vector<CompactId>> read_compact_ids(Reader& reader, std::uint32_t n) {
  // The list grows as ids are read; a count larger than the data ends at the first short read.
  std::vector<CompactId> ids;
  for (std::uint32_t i = 0; i < n; ++i) ids.push_back(TOVRIN_TRY(reader.read_compact_id()));
  return ids;
}

// Consumes just the bytes that belong to one value, as told by the type in id. An unknown type has
// to fail, because its length is unknown and the values after it could not be located.
ErrorOr<PropertyValue> parse_property_value(PropertyId id, Reader& reader, int depth) {
  using T = PropertyValue::Type;
  PropertyValue value;
  switch (id.type()) {
    case 0x01: value.type = T::Empty; break;
    case 0x02:
      // The value sits in the id itself, so nothing is read.
      value.type = T::Bool;
      value.number = id.bool_value();
      break;
    case 0x03:
      value.type = T::U8;
      value.number = TOVRIN_TRY(reader.read_u8());
      break;
    case 0x04:
      value.type = T::U16;
      value.number = TOVRIN_TRY(reader.read_u16());
      break;
    case 0x05:
      value.type = T::U32;
      value.number = TOVRIN_TRY(reader.read_u32());
      break;
    case 0x06:
      value.type = T::U64;
      value.number = TOVRIN_TRY(reader.read_u64());
      break;
    case 0x07: {
      std::uint32_t length = TOVRIN_TRY(reader.read_u32());
      SharedBytes bytes = TOVRIN_TRY(reader.read_bytes(length));
      value.type = T::Vec;
      value.bytes = bytes.to_vector();
      break;
    }
    // Nothing is read for a single reference, and the plural types read only a count. The ids
    // themselves were read earlier into the lists of ObjectPropSet.
    case 0x08: value.type = T::ObjectId; break;
    case 0x09:
      value.type = T::ObjectIds;
      value.number = TOVRIN_TRY(reader.read_u32());
      break;
    case 0x0A: value.type = T::ObjectSpaceId; break;
    case 0x0B:
      value.type = T::ObjectSpaceIds;
      value.number = TOVRIN_TRY(reader.read_u32());
      break;
    case 0x0C: value.type = T::ContextId; break;
    case 0x0D:
      value.type = T::ContextIds;
      value.number = TOVRIN_TRY(reader.read_u32());
      break;
    case 0x10: {
      std::uint32_t count = TOVRIN_TRY(reader.read_u32());
      value.type = T::PropertyValues;
      // One element id follows the count and is stored once for all the sets.
      value.element_id = PropertyId{TOVRIN_TRY(reader.read_u32())};
      // Each set needs at least its 2-byte count, so the loop ends with the data.
      for (std::uint32_t i = 0; i < count; ++i) value.sets.push_back(TOVRIN_TRY(parse_property_set(reader, depth + 1)));
      break;
    }
    case 0x11:
      value.type = T::PropertySet;
      value.sets.push_back(TOVRIN_TRY(parse_property_set(reader, depth + 1)));
      break;
    default: return one_store_error(fmt::format("unexpected property type: 0x{:x}", id.type()));
  }
  return value;
}

ErrorOr<PropertySet> parse_property_set(Reader& reader, int depth) {
  // The root set has depth 0, and a set exactly at the limit still passes. Without this test,
  // deeply nested data could exhaust the stack.
  if (depth > kMaxPropertySetDepth)
    return one_store_error(fmt::format("property sets nested deeper than {} levels", kMaxPropertySetDepth));
  std::uint16_t count = TOVRIN_TRY(reader.read_u16());
  std::vector<PropertyId> ids;
  // All ids precede all values, so the ids are gathered first and the values are then read in the
  // same order. Duplicate ids stay as separate entries.
  for (std::uint16_t i = 0; i < count; ++i) ids.push_back(PropertyId{TOVRIN_TRY(reader.read_u32())});
  PropertySet set;
  set.values.reserve(ids.size());  // bounded by the ids actually read
  for (PropertyId id : ids) set.values.emplace_back(id.id(), TOVRIN_TRY(parse_property_value(id, reader, depth)));
  return set;
}

ErrorOr<ObjectPropSet> parse_object_prop_set(Reader& reader) {
  ObjectPropSet result;
  StreamHeader oids = TOVRIN_TRY(parse_stream_header(reader));
  result.object_ids = TOVRIN_TRY(read_compact_ids(reader, oids.count));
  // The streams are chained by flags: the object id header tells whether object space ids follow,
  // and only their header can announce context ids. Reading a stream that is not there would take
  // bytes from the property set, so a skipped stream just leaves its list empty.
  if (!oids.osid_stream_not_present) {
    StreamHeader osids = TOVRIN_TRY(parse_stream_header(reader));
    result.object_space_ids = TOVRIN_TRY(read_compact_ids(reader, osids.count));
    if (osids.extended_streams_present) {
      StreamHeader contexts = TOVRIN_TRY(parse_stream_header(reader));
      result.context_ids = TOVRIN_TRY(read_compact_ids(reader, contexts.count));
    }
  }
  result.properties = TOVRIN_TRY(parse_property_set(reader, 0));
  return result;
}

}  // namespace tovrin::parser
