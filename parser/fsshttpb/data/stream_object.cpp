/*
 * Decodes and checks the headers around stream objects. The low two bits of a header tell its
 * kind: 0 and 2 are the 16- and 32-bit starts, 1 and 3 the 8- and 16-bit ends. The read functions
 * consume their header and fail on a wrong kind or an unknown type, the expect functions also
 * require one given type, and the peek functions only look ahead. After a mismatch the header is
 * already consumed, so a caller that has to choose should peek first.
 */
#include "parser/fsshttpb/data/stream_object.h"

#include <fmt/format.h>

#include "parser/fsshttpb/data/compact_u64.h"

namespace tovrin::parser::fsshttpb {
namespace {

Error malformed(std::string message) { return make_error(ErrorKind::MalformedFssHttpBData, std::move(message)); }

ErrorOr<StreamObjectType> known_type(std::uint32_t number) {
  auto type = stream_object_type_from_number(number);
  if (!type) return malformed(fmt::format("invalid object type: 0x{:x}", number));
  return *type;
}

ErrorOr<void> require_type(StreamObjectType found, StreamObjectType expected) {
  if (found != expected) return unexpected_object_type(found);
  return {};
}

}  // namespace

// The cases are listed one by one so that the cast can yield only declared enumerators; numbers in
// the gaps, such as 0x04, give nothing. A new enumerator also needs its case here, or its headers
// are rejected as invalid.
std::optional<StreamObjectType> stream_object_type_from_number(std::uint32_t number) {
  switch (number) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x05:
    case 0x07:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x11:
    case 0x15:
    case 0x16:
    case 0x18:
    case 0x19:
    case 0x1A:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x6A:
    case 0x78:
    case 0x79:
    case 0x7A: return static_cast<StreamObjectType>(number);
    default: return std::nullopt;
  }
}

Error unexpected_object_type(StreamObjectType found) {
  return malformed(fmt::format("unexpected object type: {:x}", static_cast<unsigned>(found)));
}

ErrorOr<StreamObjectHeader> read_stream_object_start(Reader& reader) {
  // Peeks instead of reading, because the function chosen below reads the whole header again from
  // its first byte.
  auto next = TOVRIN_TRY(reader.peek_bytes(1));
  std::uint8_t first = next[0];
  switch (first & 0x3) {
    case 0: return read_stream_object_start_16(reader);
    case 2: return read_stream_object_start_32(reader);
    default: return malformed(fmt::format("unexpected object header type: {:x}", first));
  }
}

ErrorOr<StreamObjectHeader> read_stream_object_start_16(Reader& reader) {
  std::uint16_t word = TOVRIN_TRY(reader.read_u16());
  if ((word & 0x3) != 0)
    return malformed(fmt::format("unexpected object header type for 16 bit header: 0x{:x}", word & 0x3));
  // Above the two kind bits lie the compound flag (bit 2), six type bits and seven length bits.
  // The word 0x04F4 gives type 0x1E, length 2 and compound true. Types above 0x3F, such as
  // OneNotePackaging (0x7A), do not fit and need the 32-bit form.
  StreamObjectType type = TOVRIN_TRY(known_type((word >> 3) & 0x3F));
  return StreamObjectHeader{type, static_cast<std::uint64_t>(word >> 9), (word & 0x4) != 0};
}

ErrorOr<StreamObjectHeader> read_stream_object_start_32(Reader& reader) {
  std::uint32_t word = TOVRIN_TRY(reader.read_u32());
  if ((word & 0x3) != 2)
    return malformed(fmt::format("unexpected object header type for 32 bit header: 0x{:x}", word & 0x3));
  // Here the type has fourteen bits and the length the top fifteen: 0x002003D6 gives type 0x7A,
  // length 16 and compound true.
  StreamObjectType type = TOVRIN_TRY(known_type((word >> 3) & 0x3FFF));
  std::uint64_t length = word >> 17;
  if (length == 0x7FFF) {
    // The large-length escape: the real length follows as a compact integer.
    length = TOVRIN_TRY(read_compact_u64(reader));
  }
  return StreamObjectHeader{type, length, (word & 0x4) != 0};
}

ErrorOr<void> expect_stream_object_start_32(Reader& reader, StreamObjectType expected) {
  auto header = TOVRIN_TRY(read_stream_object_start_32(reader));
  return require_type(header.object_type, expected);
}

ErrorOr<StreamObjectHeader> expect_stream_object_start(Reader& reader, StreamObjectType expected) {
  auto header = TOVRIN_TRY(read_stream_object_start(reader));
  if (header.object_type != expected) return unexpected_object_type(header.object_type);
  return header;
}

ErrorOr<StreamObjectHeader> expect_stream_object_start_16(Reader& reader, StreamObjectType expected) {
  auto header = TOVRIN_TRY(read_stream_object_start_16(reader));
  if (header.object_type != expected) return unexpected_object_type(header.object_type);
  return header;
}

ErrorOr<void> read_stream_object_end_8(Reader& reader, StreamObjectType expected) {
  std::uint8_t byte = TOVRIN_TRY(reader.read_u8());
  if ((byte & 0x3) != 1)
    return malformed(fmt::format("unexpected object header type for 8 bit end header: {:x}", byte & 0x3));
  // The six bits above the kind hold the type, so 0x79 closes an object of type 0x1E.
  StreamObjectType type = TOVRIN_TRY(known_type(byte >> 2));
  return require_type(type, expected);
}

ErrorOr<void> read_stream_object_end_16(Reader& reader, StreamObjectType expected) {
  std::uint16_t word = TOVRIN_TRY(reader.read_u16());
  if ((word & 0x3) != 3)
    return malformed(fmt::format("unexpected object header type for 16 bit end header: {:x}", word & 0x3));
  // Fourteen type bits make room for larger numbers: 0x01EB closes type 0x7A.
  StreamObjectType type = TOVRIN_TRY(known_type(word >> 2));
  return require_type(type, expected);
}

bool peek_stream_object_end_8(const Reader& reader, StreamObjectType expected) {
  auto next = reader.peek_bytes(1);
  if (next.is_error()) return false;
  std::uint8_t byte = (*next)[0];
  return (byte & 0x3) == 1 && (byte >> 2) == static_cast<unsigned>(expected);
}

bool peek_stream_object_end_16(const Reader& reader, StreamObjectType expected) {
  auto next = reader.peek_bytes(2);
  if (next.is_error()) return false;
  // Joins the bytes with the low one first, so EB 01 becomes 0x01EB.
  std::uint16_t word = static_cast<std::uint16_t>((*next)[0] | ((*next)[1] << 8));
  return (word & 0x3) == 3 && (word >> 2) == static_cast<unsigned>(expected);
}

}  // namespace tovrin::parser::fsshttpb
