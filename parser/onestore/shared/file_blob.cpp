/*
 * Streams a blob's bytes and formats blobs for debug output. open_reader picks the stream: an
 * empty one without a source, a MemoryStream over a shared slice when the source is in memory,
 * otherwise a SourceStream that fetches on each read. read_to_end and read_exact are built on the
 * virtual read alone, so they work with either and start at the stream's current position.
 */
#include "parser/onestore/shared/file_blob.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace tovrin::parser {

namespace {

class MemoryStream final : public ByteStream {
 public:
  explicit MemoryStream(SharedBytes bytes) : bytes_(std::move(bytes)) {}
  ErrorOr<std::size_t> read(std::span<std::uint8_t> buffer) override {
    // position_ never passes the size, so the subtraction cannot wrap; once all is read n is 0,
    // which signals the end.
    std::uint64_t n = std::min<std::uint64_t>(buffer.size(), bytes_.size() - position_);
    // An empty blob's data pointer is null, which memcpy must not be given even for zero bytes.
    if (n > 0) std::memcpy(buffer.data(), bytes_.data() + position_, n);
    position_ += n;
    return static_cast<std::size_t>(n);
  }

 private:
  SharedBytes bytes_;
  std::uint64_t position_ = 0;
};

// For a source that does not hold its bytes in memory: reads lazily through read_at.
class SourceStream final : public ByteStream {
 public:
  SourceStream(SourcePtr source, std::uint64_t offset, std::uint64_t end)
      : source_(std::move(source)), position_(offset), end_(end) {}
  ErrorOr<std::size_t> read(std::span<std::uint8_t> buffer) override {
    if (position_ >= end_ || buffer.empty()) return std::size_t{0};
    std::uint64_t n = std::min<std::uint64_t>(buffer.size(), end_ - position_);
    SharedBytes bytes = TOVRIN_TRY(source_->read_at(position_, n));
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
    position_ += bytes.size();
    return static_cast<std::size_t>(bytes.size());
  }

 private:
  SourcePtr source_;
  std::uint64_t position_;
  std::uint64_t end_;
};

std::string hex(const SharedBytes& bytes) {
  std::string text;
  for (std::uint64_t i = 0; i < bytes.size(); ++i) text += fmt::format("{:02x}", bytes[i]);
  return text;
}

}  // namespace

ErrorOr<std::vector<std::uint8_t>> ByteStream::read_to_end() {
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    std::size_t n = TOVRIN_TRY(read(chunk));
    if (n == 0) return out;
    out.insert(out.end(), chunk, chunk + n);
  }
}

ErrorOr<std::vector<std::uint8_t>> ByteStream::read_exact(std::size_t count) {
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[64 * 1024];
  while (out.size() < count) {
    // Never asks past count, so later bytes stay in the stream. For count 70000 the requests are
    // 65536 and then 4464 if reads come back full.
    std::size_t want = std::min(sizeof chunk, count - out.size());
    std::size_t n = TOVRIN_TRY(read(std::span<std::uint8_t>(chunk, want)));
    if (n == 0) return eof_error();
    out.insert(out.end(), chunk, chunk + n);
  }
  return out;
}

std::unique_ptr<ByteStream> FileBlob::open_reader() const {
  if (!source) return std::make_unique<MemoryStream>(SharedBytes{});
  if (auto all = source->as_shared_bytes()) return std::make_unique<MemoryStream>(all->slice(offset, length));
  return std::make_unique<SourceStream>(source, offset, offset + length);
}

std::string FileBlob::debug() const {
  std::uint64_t kib = length / 1024;
  // The cap keeps the last read from starting before the blob. In short blobs the edges overlap:
  // with 20 bytes, edge is 20 and the whole content prints twice.
  std::uint64_t edge = std::min<std::uint64_t>(length, 32);
  if (!source) return fmt::format("FileBlob [ <read error>; {} KiB ]", kib);
  auto first = source->read_at(offset, edge);
  auto last = source->read_at(offset + length - edge, edge);
  if (!first || !last) return fmt::format("FileBlob [ <read error>; {} KiB ]", kib);
  return fmt::format("FileBlob [ {} ... {}; {} KiB ]", hex(*first), hex(*last), kib);
}

FileBlob empty_file_blob() { return FileBlob{make_memory_source({}), 0, 0}; }

}  // namespace tovrin::parser
