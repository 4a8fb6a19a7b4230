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
  // Notes are small: most are read by one call into this buffer and copied once.
  thread_local std::vector<char> chunk(64 * 1024);
  std::string out;
  while (true) {
    ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_failure(errno);
    }
    if (n == 0) break;
    if (out.empty() && static_cast<std::size_t>(n) == chunk.size()) {
      // A large file: size the text once from the metadata instead of growing it step by step.
      struct stat st {};
      if (::fstat(fd, &st) == 0 && st.st_size > n) out.reserve(static_cast<std::size_t>(st.st_size) + 1);
    }
    out.append(chunk.data(), static_cast<std::size_t>(n));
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
    // Runs of ASCII, eight bytes at a time.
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
