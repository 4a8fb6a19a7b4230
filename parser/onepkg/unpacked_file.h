#pragma once
// An unnamed temporary file that holds what a package unpacks to: a package of hundreds of
// megabytes then costs disk while its notebook is read, and memory only for the file being read.
// The file has no name from the start, so it goes when its last handle does, even after a crash.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "parser/errors.h"

namespace tovrin::parser::onepkg {

class UnpackedFile {
 public:
  // A new, empty file in the temporary folder (TMPDIR, else /tmp).
  static ErrorOr<std::shared_ptr<UnpackedFile>> create();
  ~UnpackedFile();
  UnpackedFile(const UnpackedFile&) = delete;
  UnpackedFile& operator=(const UnpackedFile&) = delete;

  // Writes `bytes` at the end.
  ErrorOr<void> append(std::span<const std::uint8_t> bytes);
  std::uint64_t size() const { return size_; }
  // The `length` bytes at `offset`, which must lie inside what was written.
  ErrorOr<std::vector<std::uint8_t>> read(std::uint64_t offset, std::uint64_t length) const;

 private:
  explicit UnpackedFile(int fd) : fd_(fd) {}
  int fd_;
  std::uint64_t size_ = 0;
};

}  // namespace tovrin::parser::onepkg
