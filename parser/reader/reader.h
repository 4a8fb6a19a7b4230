#pragma once
// A bounded little-endian cursor over a range of one byte source. Running out of bytes is an
// ordinary `UnexpectedEof`, and a failed read leaves the position where it was.
#include <cstdint>
#include <optional>

#include "parser/errors.h"
#include "parser/ids.h"
#include "parser/onestore/shared/bytes_source.h"

namespace tovrin::parser {

using u128 = unsigned __int128;

class Reader {
 public:
  Reader() = default;

  const SourcePtr& source() const { return source_; }
  std::uint64_t position() const { return position_; }
  std::uint64_t end() const { return end_; }
  std::uint64_t remaining() const { return position_ < end_ ? end_ - position_ : 0; }

  ErrorOr<std::uint8_t> read_u8();
  ErrorOr<std::uint16_t> read_u16();
  ErrorOr<std::uint32_t> read_u32();
  ErrorOr<std::uint64_t> read_u64();
  ErrorOr<u128> read_u128();
  // The next n bytes, sharing the buffer.
  ErrorOr<SharedBytes> read_bytes(std::uint64_t n);
  ErrorOr<SharedBytes> peek_bytes(std::uint64_t n) const;
  ErrorOr<void> advance(std::uint64_t n);

  ErrorOr<Guid> read_guid();
  ErrorOr<ExGuid> read_ex_guid();
  ErrorOr<CompactId> read_compact_id();

  friend Reader reader_over_source(SourcePtr source);
  friend Reader reader_for_range(const Reader& reader, std::uint64_t start, std::uint64_t length);

 private:
  // Checks that n bytes are left and gives a pointer to them.
  ErrorOr<const std::uint8_t*> take(std::uint64_t n) const;
  template <typename T>
  ErrorOr<T> read_le();

  SourcePtr source_;
  std::optional<SharedBytes> view_;
  std::uint64_t position_ = 0;
  std::uint64_t end_ = 0;
};

// A reader over a copy of the given bytes, in a source of their own.
Reader reader_from_bytes(std::vector<std::uint8_t> bytes);
Reader reader_over_source(SourcePtr source);
// The range [start, start + length) of the reader's source. Callers check the range against the
// source first (resolve_chunk_reference does).
Reader reader_for_range(const Reader& reader, std::uint64_t start, std::uint64_t length);

}  // namespace tovrin::parser
