#include "note_library/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "core/utf8.h"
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
    // A regular file that has given all the bytes its metadata promised and then reads short is
    // at its end, so the extra read that would answer 0 is saved; a file that grew since fstat
    // fills the buffer and is read on. Short reads before that point (kernel-generated files
    // report no length and answer a page at a time) are read on.
    if (S_ISREG(st.st_mode) && expected > 0 && used >= expected && used < capacity) break;
    if (used == capacity) capacity *= 2;
  }
  return out;
}

std::expected<std::string, ReadFailure> read_file_bytes(const fs::path& path) {
  // Non-blocking, so that a named pipe in a file's place cannot hold the caller (the settings
  // reads run on the UI thread); reads of regular files are not affected.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

std::expected<void, std::string> create_folders(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(platform::os_error_reason(ec));
  return {};
}

}  // namespace tovrin::note_library
