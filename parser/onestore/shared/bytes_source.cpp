/*
 * Implements shared byte buffers and the in-memory source over them; a slice holds a reference to
 * the storage, so it can outlive the buffer it was cut from.
 */
#include "parser/onestore/shared/bytes_source.h"

#include <fmt/format.h>

namespace tovrin::parser {

SharedBytes::SharedBytes(std::vector<std::uint8_t> bytes) {
  if (bytes.empty()) return;  // an empty buffer needs no storage
  storage_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  data_ = storage_->data();
  size_ = storage_->size();
}

SharedBytes SharedBytes::slice(std::uint64_t offset, std::uint64_t length) const {
  SharedBytes part;
  // An empty slice holds no storage, so it does not keep the file's buffer alive.
  if (length == 0) return part;
  part.storage_ = storage_;
  part.data_ = data_ + offset;
  part.size_ = length;
  return part;
}

ErrorOr<SharedBytes> MemorySource::read_at(std::uint64_t offset, std::uint64_t length) const {
  std::uint64_t end = offset + length;
  // The first test catches a sum that wraps: offset 2^64 - 1 with length 2 gives end 1, which the
  // size test alone could accept.
  if (end < offset || end > bytes_.size()) {
    return make_error(ErrorKind::IO, fmt::format("BytesSource::read_at out of bounds: offset={} len={} byte_length={}",
                                                 offset, length, bytes_.size()));
  }
  return bytes_.slice(offset, length);
}

SourcePtr make_memory_source(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const MemorySource>(SharedBytes(std::move(bytes)));
}

}  // namespace tovrin::parser
