#include "note_library/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/os_error.h"

namespace tovrin::note_library {
namespace fs = std::filesystem;

bool ReadFailure::not_found() const { return !invalid_utf8 && platform::is_not_found(error); }

std::string ReadFailure::reason() const {
  if (invalid_utf8) return "stream did not contain valid UTF-8";
  return platform::os_error_reason(error);
}

namespace {

std::unexpected<ReadFailure> system_failure(int error_number) {
  return std::unexpected(ReadFailure{std::error_code(error_number, std::generic_category()), false});
}

}  // namespace

std::expected<std::string, ReadFailure> read_descriptor_bytes(int fd) {
  // Sized from the metadata and read straight into the text; a file that grows meanwhile is
  // still read to its end.
  struct stat st {};
  std::size_t expected = 0;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) expected = static_cast<std::size_t>(st.st_size);
  std::string out;
  std::size_t used = 0;
  std::size_t capacity = expected + 1;
  while (true) {
    ssize_t n = 0;
    int error = 0;
    out.resize_and_overwrite(capacity, [&](char* data, std::size_t) {
      do {
        n = ::read(fd, data + used, capacity - used);
      } while (n < 0 && errno == EINTR);
      if (n < 0) error = errno;
      return used + (n > 0 ? static_cast<std::size_t>(n) : 0);
    });
    if (error != 0) return system_failure(error);
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used == capacity) capacity *= 2;
  }
  return out;
}

std::expected<std::string, ReadFailure> read_file_bytes(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return system_failure(errno);
  auto bytes = read_descriptor_bytes(fd);
  ::close(fd);
  return bytes;
}

std::expected<std::string, ReadFailure> read_text_file(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (bytes && !is_valid_utf8(*bytes)) return std::unexpected(ReadFailure{{}, true});
  return bytes;
}

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // Runs of ASCII, 32 and then 8 bytes at a time.
    while (end - p >= 32) {
      std::uint64_t w[4];
      std::memcpy(w, p, 32);
      if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) break;
      p += 32;
    }
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p == end) break;
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t length;
    char32_t cp, min;
    if ((c & 0xE0) == 0xC0) length = 2, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) length = 3, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) length = 4, cp = c & 0x07, min = 0x10000;
    else return false;
    if (static_cast<std::size_t>(end - p) < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

std::expected<void, std::string> create_folders(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(platform::os_error_reason(ec));
  return {};
}

}  // namespace tovrin::note_library
