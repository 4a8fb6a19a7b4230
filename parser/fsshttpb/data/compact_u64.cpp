/*
 * Decodes values whose first byte tells how they are stored and how many bytes follow. The larger
 * shapes rest on two readers, one for compact integers and one for extended GUIDs: a cell id is
 * two of the latter, and an array is a compact count followed by its items. All of them move the
 * same Reader forward, so the order of calls is the order of the bytes.
 */
#include "parser/fsshttpb/data/compact_u64.h"

#include <fmt/format.h>
#include <bit>

namespace tovrin::parser::fsshttpb {

std::string SerialNumber::debug() const {
  return fmt::format("SerialNumber {{ guid: {}, serial: {} }}", guid.debug(), serial);
}

ErrorOr<std::uint64_t> read_compact_u64(Reader& reader) {
  auto next = TOVRIN_TRY(reader.peek_bytes(1));
  std::uint8_t first = next[0];
  if (first == 0) {
    TOVRIN_TRY(reader.advance(1));
    return std::uint64_t{0};
  }
  // The number of trailing zero bits, k, gives a width of k + 1 bytes. The bytes are
  // little-endian, and the shift at the end drops the k + 1 marker bits. For 06 01, k is 1, the
  // width 2, raw 0x0106, and the value 0x0106 >> 2 = 65.
  unsigned k = static_cast<unsigned>(std::countr_zero(first));
  // The first byte is 0x80 and is only a marker; a full 64-bit value follows in the next eight
  // bytes, so nothing is shifted out.
  if (k == 7) {
    auto bytes = TOVRIN_TRY(reader.peek_bytes(9));
    std::uint64_t value = 0;
    for (int i = 8; i >= 1; --i) value = (value << 8) | bytes[static_cast<std::uint64_t>(i)];
    TOVRIN_TRY(reader.advance(9));
    return value;
  }
  std::uint64_t width = k + 1;
  auto bytes = TOVRIN_TRY(reader.peek_bytes(width));
  std::uint64_t raw = 0;
  for (std::uint64_t i = width; i-- > 0;) raw = (raw << 8) | bytes[i];
  TOVRIN_TRY(reader.advance(width));
  return raw >> width;
}

// The lowest set bit of the first byte selects a value of 5, 10, 17 or 32 bits, which stands
// before the GUID. 0x2C ends in binary 100, so its value is 0x2C >> 3 = 5. A zero byte is a null
// id with no GUID after it.
ErrorOr<ExGuid> read_compact_ex_guid(Reader& reader) {
  std::uint8_t first = TOVRIN_TRY(reader.read_u8());
  std::uint32_t value = 0;
  if (first == 0x00) return ExGuid{};
  if ((first & 0x07) == 0x04) {
    value = first >> 3;
  } else if ((first & 0x3F) == 0x20) {
    std::uint8_t next = TOVRIN_TRY(reader.read_u8());
    // The top two bits of the first byte are the low bits of the value: 60 02 gives 1 | (2 << 2) =
    // 9.
    value = static_cast<std::uint32_t>(first >> 6) | (static_cast<std::uint32_t>(next) << 2);
  } else if ((first & 0x7F) == 0x40) {
    std::uint16_t next = TOVRIN_TRY(reader.read_u16());
    value = static_cast<std::uint32_t>(first >> 7) | (static_cast<std::uint32_t>(next) << 1);
  } else if (first == 0x80) {
    value = TOVRIN_TRY(reader.read_u32());
  } else {
    return make_error(ErrorKind::MalformedData, fmt::format("unexpected ExGuid first byte: {:b}", first));
  }
  Guid guid = TOVRIN_TRY(reader.read_guid());
  return ExGuid{guid, value};
}

ErrorOr<std::vector<ExGuid>> read_compact_ex_guid_array(Reader& reader) {
  std::uint64_t count = TOVRIN_TRY(read_compact_u64(reader));
  std::vector<ExGuid> items;  // grows as items arrive; the count reserves nothing
  for (std::uint64_t i = 0; i < count; ++i) items.push_back(TOVRIN_TRY(read_compact_ex_guid(reader)));
  return items;
}

ErrorOr<CellId> read_cell_id(Reader& reader) {
  ExGuid first = TOVRIN_TRY(read_compact_ex_guid(reader));
  ExGuid second = TOVRIN_TRY(read_compact_ex_guid(reader));
  return CellId{first, second};
}

ErrorOr<std::vector<CellId>> read_cell_id_array(Reader& reader) {
  std::uint64_t count = TOVRIN_TRY(read_compact_u64(reader));
  std::vector<CellId> items;
  for (std::uint64_t i = 0; i < count; ++i) items.push_back(TOVRIN_TRY(read_cell_id(reader)));
  return items;
}

ErrorOr<SerialNumber> read_serial_number(Reader& reader) {
  std::uint8_t kind = TOVRIN_TRY(reader.read_u8());
  // A null serial number is this one byte; any other kind is followed by a GUID and a 64-bit
  // number.
  if (kind == 0) return SerialNumber{};
  Guid guid = TOVRIN_TRY(reader.read_guid());
  std::uint64_t serial = TOVRIN_TRY(reader.read_u64());
  return SerialNumber{guid, serial};
}

}  // namespace tovrin::parser::fsshttpb
