/*
 * Reads little-endian numbers, GUIDs and byte ranges from a source, moving position_ forward.
 * Reads go through take, which checks the bounds and yields a direct pointer when the source is in
 * memory; otherwise the bytes are fetched with source_->read_at. A failed read leaves the position
 * where it was.
 */
#include "parser/reader/reader.h"

#include <cstring>

namespace tovrin::parser {

ErrorOr<const std::uint8_t*> Reader::take(std::uint64_t n) const {
  if (remaining() < n) return eof_error();
  // Null here means in range but not held in memory, not a failure.
  if (!view_) return static_cast<const std::uint8_t*>(nullptr);
  // A view shorter than the range would be a caller's fault; refuse rather than read past it.
  if (position_ > view_->size() || view_->size() - position_ < n) return eof_error();
  return view_->data() + position_;
}

template <typename T>
ErrorOr<T> Reader::read_le() {
  const std::uint8_t* p = TOVRIN_TRY(take(sizeof(T)));
  // Declared outside the branch so the fetched bytes stay alive while p points into them.
  SharedBytes fetched;
  if (!p) {
    fetched = TOVRIN_TRY(source_->read_at(position_, sizeof(T)));
    p = fetched.data();
  }
  T value = 0;
  // Lowest byte first: bytes 34 12 give 0x1234.
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(p[i]) << (8 * i);
  position_ += sizeof(T);
  return value;
}

ErrorOr<std::uint8_t> Reader::read_u8() { return read_le<std::uint8_t>(); }
ErrorOr<std::uint16_t> Reader::read_u16() { return read_le<std::uint16_t>(); }
ErrorOr<std::uint32_t> Reader::read_u32() { return read_le<std::uint32_t>(); }
ErrorOr<std::uint64_t> Reader::read_u64() { return read_le<std::uint64_t>(); }
ErrorOr<u128> Reader::read_u128() { return read_le<u128>(); }

ErrorOr<SharedBytes> Reader::peek_bytes(std::uint64_t n) const {
  const std::uint8_t* p = TOVRIN_TRY(take(n));
  if (n == 0) return SharedBytes{};
  if (p) return view_->slice(position_, n);
  return source_->read_at(position_, n);
}

ErrorOr<SharedBytes> Reader::read_bytes(std::uint64_t n) {
  SharedBytes bytes = TOVRIN_TRY(peek_bytes(n));
  position_ += n;
  return bytes;
}

ErrorOr<void> Reader::advance(std::uint64_t n) {
  if (remaining() < n) return eof_error();
  position_ += n;
  return {};
}

ErrorOr<Guid> Reader::read_guid() {
  SharedBytes raw = TOVRIN_TRY(read_bytes(16));
  // The first three GUID fields are stored little-endian, the last eight bytes in order: raw 33 22
  // 11 00 55 44 77 66 becomes 00112233-4455-6677.
  static constexpr int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  Guid guid;
  for (int i = 0; i < 16; ++i) guid.bytes[i] = raw[order[i]];
  return guid;
}

ErrorOr<ExGuid> Reader::read_ex_guid() {
  std::uint64_t start = position_;
  const Guid guid = TOVRIN_TRY(read_guid());
  auto value = read_u32();
  if (value.is_error()) {
    // read_guid has already moved 16 bytes on; going back makes the pair all or nothing.
    position_ = start;
    return value.release_error();
  }
  return ExGuid{guid, value.value()};
}

ErrorOr<CompactId> Reader::read_compact_id() { return CompactId::from_u32(TOVRIN_TRY(read_u32())); }

Reader reader_over_source(SourcePtr source) {
  Reader reader;
  // This and the next call need source before it is moved into the reader.
  reader.end_ = source->len();
  reader.view_ = source->as_shared_bytes();
  reader.source_ = std::move(source);
  return reader;
}

Reader reader_from_bytes(std::vector<std::uint8_t> bytes) {
  return reader_over_source(make_memory_source(std::move(bytes)));
}

Reader reader_for_range(const Reader& reader, std::uint64_t start, std::uint64_t length) {
  // The copy shares source and view; start is an absolute position in the source, not relative to
  // the reader's.
  Reader sub = reader;
  sub.position_ = start;
  sub.end_ = start + length;
  return sub;
}

}  // namespace tovrin::parser
