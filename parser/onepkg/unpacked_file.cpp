#include "parser/onepkg/unpacked_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace tovrin::parser::onepkg {
namespace {

Error io_error(const std::string& what) { return make_error(ErrorKind::IO, what + ": " + std::strerror(errno)); }

// Repeats `step` (a read or write of what is left from the given position on) until `length`
// bytes are done; false when it fails or ends early.
template <typename Step>
bool whole(std::size_t length, const Step& step) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = step(done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ErrorOr<std::shared_ptr<UnpackedFile>> UnpackedFile::create() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return make_error(ErrorKind::IO, "no temporary folder to unpack the package in: " + error.message());
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = (folder / "tovrin-package-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0) return io_error("cannot make a temporary file to unpack the package in");
  return std::shared_ptr<UnpackedFile>(new UnpackedFile(fd));
}

UnpackedFile::~UnpackedFile() { ::close(fd_); }

ErrorOr<void> UnpackedFile::append(std::span<const std::uint8_t> bytes) {
  const bool written = whole(bytes.size(), [&](std::size_t done) {
    return ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(size_ + done));
  });
  if (!written) return io_error("cannot write the unpacked package to a temporary file");
  size_ += bytes.size();
  return {};
}

ErrorOr<std::vector<std::uint8_t>> UnpackedFile::read(std::uint64_t offset, std::uint64_t length) const {
  if (offset > size_ || length > size_ - offset)
    return make_error(ErrorKind::IO, "the unpacked package holds no such file");
  std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
  const bool read = whole(out.size(), [&](std::size_t done) {
    return ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
  });
  if (!read) return io_error("cannot read the unpacked package back");
  return out;
}

}  // namespace tovrin::parser::onepkg
