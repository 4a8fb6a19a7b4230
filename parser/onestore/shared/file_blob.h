#pragma once
// The data of an embedded file or picture: a range of the file's byte source that travels out of
// the reader without copying, and is read as a stream when it is written out.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "parser/onestore/shared/bytes_source.h"

namespace tovrin::parser {

// A stream over a blob's bytes with its own position.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Reads up to buffer.size() bytes; 0 means the end.
  virtual ErrorOr<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
  ErrorOr<std::vector<std::uint8_t>> read_to_end();
  ErrorOr<std::vector<std::uint8_t>> read_exact(std::size_t count);
};

// Invariant: offset + length <= source->len(); a blob is made only from a range its maker has
// just read, or is the empty blob.
struct FileBlob {
  SourcePtr source;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;

  std::unique_ptr<ByteStream> open_reader() const;
  // "FileBlob [ <first bytes> ... <last bytes>; N KiB ]"
  std::string debug() const;
};

// A fresh source of zero bytes.
FileBlob empty_file_blob();

}  // namespace tovrin::parser
