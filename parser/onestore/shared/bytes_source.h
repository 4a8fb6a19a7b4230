#pragma once
// The file's bytes, loaded once and shared: readers, sub-ranges and file data refer to the one
// immutable buffer by reference count (atomic) and never copy it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "parser/errors.h"

namespace tovrin::parser {

// An immutable, reference-counted byte buffer or a sub-range of one.
class SharedBytes {
 public:
  SharedBytes() = default;
  explicit SharedBytes(std::vector<std::uint8_t> bytes);

  std::uint64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint8_t* data() const { return data_; }
  std::span<const std::uint8_t> span() const { return {data_, static_cast<std::size_t>(size_)}; }
  std::uint8_t operator[](std::uint64_t i) const { return data_[i]; }
  // The bytes [offset, offset + length), sharing the storage. The caller checks the range.
  SharedBytes slice(std::uint64_t offset, std::uint64_t length) const;
  std::vector<std::uint8_t> to_vector() const { return {data_, data_ + size_}; }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> storage_;
  const std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
};

// A random-access source of bytes, shared by all readers and blobs of one file.
class BytesSource {
 public:
  virtual ~BytesSource() = default;
  virtual std::uint64_t len() const = 0;
  // The bytes [offset, offset + length), or an I/O error when the range leaves the source.
  virtual ErrorOr<SharedBytes> read_at(std::uint64_t offset, std::uint64_t length) const = 0;
  // The whole content when the source holds it in memory.
  virtual std::optional<SharedBytes> as_shared_bytes() const = 0;
};

using SourcePtr = std::shared_ptr<const BytesSource>;

class MemorySource final : public BytesSource {
 public:
  explicit MemorySource(SharedBytes bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t len() const override { return bytes_.size(); }
  ErrorOr<SharedBytes> read_at(std::uint64_t offset, std::uint64_t length) const override;
  std::optional<SharedBytes> as_shared_bytes() const override { return bytes_; }

 private:
  SharedBytes bytes_;
};

// A source over a loaded file's bytes, taking over their storage.
SourcePtr make_memory_source(std::vector<std::uint8_t> bytes);

}  // namespace tovrin::parser
