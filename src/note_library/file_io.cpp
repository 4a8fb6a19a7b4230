#include "note_library/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/path_text.h"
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

std::expected<std::string, ReadFailure> read_file_bytes(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return system_failure(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return system_failure(e);
  }
  std::string out;
  // The size is a hint: a file that grows or shrinks meanwhile is still read to its end.
  std::size_t capacity = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096;
  out.resize(capacity);
  std::size_t used = 0;
  while (true) {
    if (used == out.size()) out.resize(out.size() * 2);
    ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return system_failure(e);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(used);
  return out;
}

std::expected<std::string, ReadFailure> read_text_file(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (bytes && !is_valid_utf8(*bytes)) return std::unexpected(ReadFailure{{}, true});
  return bytes;
}

bool is_valid_utf8(std::string_view bytes) {
  // Plain ASCII is the common case and needs no decoding.
  std::size_t i = 0;
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  if (i == bytes.size()) return true;
  return lossy_utf8(bytes.substr(i)) == bytes.substr(i);
}

std::expected<void, std::string> create_folders(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(platform::os_error_reason(ec));
  return {};
}

}  // namespace tovrin::note_library
