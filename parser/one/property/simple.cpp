/*
 * Turns the raw values of an object's properties into typed ones. The getters share one path: find
 * the entry by id, check its stored type, then decode its bytes, with absence reported as an empty
 * result and a wrong type as an error. The span-based decoders below them know nothing of objects
 * and can be used on bytes from elsewhere. Fixed-size lists drop an incomplete tail silently,
 * while the reader-based getters and the ink path decoder pass on an error when data runs out.
 */
#include "parser/one/property/simple.h"

#include <fmt/format.h>
#include <bit>
#include <cstring>

#include "base/utf8.h"
#include "parser/reader/reader.h"
#include "parser/utils/utf16.h"

namespace tovrin::parser {
namespace {

Error file_data_error(std::string message) {
  return make_error(ErrorKind::MalformedOneNoteFileData, std::move(message));
}

// The property's bytes when it is a vector; nothing when absent; the message when of another type.
ErrorOr<const std::vector<std::uint8_t>*> vec_of(const Object& object, std::uint32_t wanted, const char* wrong_type) {
  const PropertyValue* value = find_property(object, wanted);
  if (value == nullptr) return static_cast<const std::vector<std::uint8_t>*>(nullptr);
  if (value->type != PropertyValue::Type::Vec) return file_data_error(wrong_type);
  return &value->bytes;
}

// The caller must guarantee four readable bytes. Widening before the shift keeps the top byte out
// of the sign bit of an int.
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

// Compares only the low 26 bits of the wanted id. When an id occurs twice the first entry wins,
// and the reference offsets rely on that same choice.
const PropertyValue* find_property(const Object& object, std::uint32_t wanted) {
  std::uint32_t id = wanted & 0x3FFFFFF;
  for (const auto& [entry_id, value] : object.props.properties.values)
    if (entry_id == id) return &value;
  return nullptr;
}

ErrorOr<std::optional<std::string>> get_text(std::uint32_t wanted, const Object& object) {
  const auto* bytes = TOVRIN_TRY(vec_of(object, wanted, "vec value is not a vec"));
  if (bytes == nullptr) return std::optional<std::string>{};
  auto text = utf16_bytes_to_string(*bytes);
  if (text.is_error()) return file_data_error("invalid string");
  return std::optional<std::string>{text.release_value()};
}

ErrorOr<std::optional<std::string>> get_latin1_text(std::uint32_t wanted, const Object& object) {
  const auto* bytes = TOVRIN_TRY(vec_of(object, wanted, "ascii value is not a vec"));
  if (bytes == nullptr) return std::optional<std::string>{};
  std::string text;
  // Each byte is taken as a code point, so values above 0x7F grow to two bytes: 0xE9 becomes C3
  // A9.
  for (std::uint8_t b : *bytes) base::append_utf8(text, b);
  return std::optional<std::string>{std::move(text)};
}

ErrorOr<std::optional<Guid>> get_guid(std::uint32_t wanted, const Object& object) {
  const auto* bytes = TOVRIN_TRY(vec_of(object, wanted, "guid value is not a vec"));
  if (bytes == nullptr) return std::optional<Guid>{};
  Reader reader = reader_from_bytes(*bytes);
  Guid guid = TOVRIN_TRY(reader.read_guid());
  return std::optional<Guid>{guid};
}

ErrorOr<std::optional<std::vector<std::uint8_t>>> get_bytes(std::uint32_t wanted, const Object& object) {
  const auto* bytes = TOVRIN_TRY(vec_of(object, wanted, "vec value is not a vec"));
  if (bytes == nullptr) return std::optional<std::vector<std::uint8_t>>{};
  return std::optional<std::vector<std::uint8_t>>{*bytes};
}

ErrorOr<std::optional<std::vector<std::uint16_t>>> get_u16_list(std::uint32_t wanted, const Object& object) {
  const auto* bytes = TOVRIN_TRY(vec_of(object, wanted, "vec value is not a vec"));
  if (bytes == nullptr) return std::optional<std::vector<std::uint16_t>>{};
  return std::optional<std::vector<std::uint16_t>>{bytes_to_u16_units(*bytes)};
}

ErrorOr<std::optional<std::vector<std::uint32_t>>> get_u32_list(std::uint32_t wanted, const Object& object) {
  const auto* bytes = TOVRIN_TRY(vec_of(object, wanted, "vec value is not a vec"));
  if (bytes == nullptr) return std::optional<std::vector<std::uint32_t>>{};
  std::vector<std::uint32_t> values;
  // Ten bytes give two values; the last two bytes are ignored.
  for (std::size_t i = 0; i + 4 <= bytes->size(); i += 4) values.push_back(le32(bytes->data() + i));
  return std::optional<std::vector<std::uint32_t>>{std::move(values)};
}

ErrorOr<std::optional<LayoutAlignment>> get_layout_alignment(std::uint32_t wanted, const Object& object) {
  const PropertyValue* value = find_property(object, wanted);
  if (value == nullptr) return std::optional<LayoutAlignment>{};
  if (value->type != PropertyValue::Type::U32) return file_data_error("layout alignment is not a u32");
  auto v = static_cast<std::uint32_t>(value->number);
  // A set top bit makes the whole value count as absent. It is tested first, so such a value never
  // reaches the range check below.
  if ((v >> 31) != 0) return std::optional<LayoutAlignment>{};
  // The low three bits hold the horizontal part, of which 0 to 5 are accepted, and bits 3, 16 and
  // 19 are flags. For 0x8000A the result is 2, true, false, true.
  std::uint8_t h = v & 0x7;
  if (h >= 6) return file_data_error(fmt::format("invalid horizontal alignment: {}", h));
  return std::optional<LayoutAlignment>{
      LayoutAlignment{h, (v & (1u << 3)) != 0, (v & (1u << 16)) != 0, (v & (1u << 19)) != 0}};
}

ErrorOr<std::optional<std::vector<float>>> get_outline_indent_distances(const Object& object) {
  const auto* bytes = TOVRIN_TRY(
      vec_of(object, property_id(KnownPropertyId::RgOutlineIndentDistance), "outline indent distance is not a vec"));
  if (bytes == nullptr) return std::optional<std::vector<float>>{};
  Reader reader = reader_from_bytes(*bytes);
  // The layout is a count byte, three skipped bytes and then the floats, so a count of 2 needs 12
  // bytes. A shorter vector fails instead of giving a partial list.
  std::uint8_t count = TOVRIN_TRY(reader.read_u8());
  TOVRIN_TRY(reader.advance(3));
  std::vector<float> distances;
  for (std::uint8_t i = 0; i < count; ++i) {
    std::uint32_t raw = TOVRIN_TRY(reader.read_u32());
    // Reinterprets the bits; a numeric conversion would turn 0x3F800000 into about a billion
    // instead of 1.0.
    distances.push_back(std::bit_cast<float>(raw));
  }
  return std::optional<std::vector<float>>{std::move(distances)};
}

ErrorOr<std::vector<InkDimension>> get_ink_dimensions(std::uint32_t wanted, const Object& object) {
  const auto* bytes = TOVRIN_TRY(vec_of(object, wanted, "ink dimensions is not a vec"));
  std::vector<InkDimension> dimensions;
  if (bytes == nullptr) return dimensions;
  // Records are 32 bytes apart but only the first 24 are read: 16 for the guid and 4 for each
  // limit. A vector of 70 bytes gives two records.
  for (std::size_t offset = 0; offset + 32 <= bytes->size(); offset += 32) {
    Reader reader =
        reader_from_bytes(std::vector<std::uint8_t>(bytes->begin() + static_cast<std::ptrdiff_t>(offset),
                                                    bytes->begin() + static_cast<std::ptrdiff_t>(offset + 24)));
    InkDimension dimension;
    dimension.guid = TOVRIN_TRY(reader.read_guid());
    dimension.limit_min = TOVRIN_TRY(reader.read_u32());
    dimension.limit_max = TOVRIN_TRY(reader.read_u32());
    dimensions.push_back(dimension);
  }
  return dimensions;
}

// The first byte is skipped unread, and the number of values follows from the length alone: 10
// bytes give the values at 1 and 5.
std::vector<std::uint32_t> skip_count_byte_u32_list(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint32_t> values;
  if (bytes.empty()) return values;
  for (std::size_t i = 1; i + 4 <= bytes.size(); i += 4) values.push_back(le32(bytes.data() + i));
  return values;
}

// Takes the last four bytes of each 20-byte record; 45 bytes give two values.
std::vector<std::uint32_t> u32_at_16_list(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint32_t> values;
  for (std::size_t i = 0; i + 20 <= bytes.size(); i += 20) values.push_back(le32(bytes.data() + i + 16));
  return values;
}

std::vector<char32_t> decode_utf16_lossy_chars(std::span<const std::uint16_t> units) {
  std::vector<char32_t> chars;
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint16_t u = units[i];
    // A high surrogate joins only with a low one right behind it: D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600. An unpaired half becomes U+FFFD and the unit after it is still decoded by
    // itself.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      chars.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      chars.push_back(0xFFFD);
    } else {
      chars.push_back(u);
    }
  }
  return chars;
}

std::vector<std::string> split_nul_separated_texts(std::span<const std::uint16_t> units) {
  std::vector<std::string> texts;
  std::size_t start = 0;
  // Runs one step past the end so that a last text without a terminator is also emitted. Empty
  // pieces are dropped, so two zeros in a row do not produce an empty string.
  for (std::size_t i = 0; i <= units.size(); ++i) {
    if (i == units.size() || units[i] == 0) {
      if (i > start) {
        std::string text;
        for (char32_t c : decode_utf16_lossy_chars(units.subspan(start, i - start))) base::append_utf8(text, c);
        texts.push_back(std::move(text));
      }
      start = i + 1;
    }
  }
  return texts;
}

std::vector<std::uint16_t> bytes_to_u16_units(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i + 2 <= bytes.size(); i += 2)
    units.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return units;
}

// Seven bits per byte, lowest group first, with the high bit meaning that more follows. The bytes
// 96 01 give 22 + (1 << 7) = 150 with 2 bytes used. Input that ends while more is announced
// returns what was gathered so far.
ErrorOr<std::pair<std::uint64_t, std::size_t>> decode_multibyte_uint(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return file_data_error("multi-byte integer has no data");
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    std::uint8_t b = bytes[k];
    if (k < 9) {
      value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * k);
    } else {
      // Nine bytes fill 63 bits, so the tenth can add only bit 63.
      value |= static_cast<std::uint64_t>(b & 0x01) << 63;
      if ((b & 0x80) != 0 && k + 1 < bytes.size()) return file_data_error("multi-byte integer exceeds 64-bit width");
      return std::pair{value, k + 1};
    }
    if ((b & 0x80) == 0) return std::pair{value, k + 1};
  }
  return std::pair{value, bytes.size()};
}

ErrorOr<std::vector<std::int64_t>> decode_ink_path(std::span<const std::uint8_t> bytes) {
  auto [first, used] = TOVRIN_TRY(decode_multibyte_uint(bytes));
  // The lowest bit of the first number is discarded and the rest is the count. The bytes 04 06 05
  // mean two values, 3 and -2.
  std::uint64_t count = first >> 1;
  std::size_t offset = used;
  std::vector<std::int64_t> values;
  for (std::uint64_t i = 0; i < count; ++i) {
    // The count comes from the data and may be huge, but each round uses at least one byte, so
    // this check ends the loop once the input is spent. Reserving space by the count would lose
    // that bound.
    if (offset >= bytes.size()) return file_data_error("multi-byte decode length exceeds input");
    auto [u, n] = TOVRIN_TRY(decode_multibyte_uint(bytes.subspan(offset)));
    if (offset > SIZE_MAX - n) return file_data_error("multi-byte offset overflow");
    offset += n;
    // The low bit is the sign and the rest the magnitude, which has at most 63 bits, so neither
    // the cast nor the negation can overflow.
    auto magnitude = static_cast<std::int64_t>(u >> 1);
    values.push_back((u & 1) != 0 ? -magnitude : magnitude);
  }
  return values;
}

}  // namespace tovrin::parser
