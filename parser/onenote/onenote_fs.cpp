/*
 * Carries out the import's file access through POSIX calls and turns their failures into IO
 * errors. The path given to each public function goes through system_path first, so the calls
 * below see absolute, NUL-free UTF-8. Reading collects the whole file in memory, while writing
 * creates the parent folders, opens the file and loops in write_all until everything is out.
 * Descriptors and directory handles belong to small owner types, so an early error return still
 * closes them.
 */
#include "parser/onenote/onenote_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "base/utf8.h"

namespace tovrin::onenote::fs {

using parser::Error;
using parser::ErrorKind;

namespace {

Error io(std::string message) { return parser::make_error(ErrorKind::IO, std::move(message)); }
Error os_error(int code) { return io(fmt::format("{} (os error {})", std::strerror(code), code)); }
bool is_not_found(int code) { return code == ENOENT || code == ENOTDIR; }

// Owns one descriptor and closes it on every way out. Copying is deleted because two owners would
// close the same number twice; a failed open leaves a negative value, which is not closed.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The path every operation hands to the system: text, not empty, and absolute.
ErrorOr<std::string> system_path(std::string_view path) {
  if (!base::is_valid_utf8(path)) return io("path bytes are not valid UTF-8");
  if (path.empty()) return io("cannot make an empty path absolute");
  if (path.find('\0') != std::string_view::npos) return io("path contains a NUL byte");
  if (path.front() == '/') return std::string(path);
  // The relative path is appended as it stands: "out/a" under "/home" becomes "/home/out/a", and
  // any ".." in it is left for the system to resolve.
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return os_error(errno);
  std::string absolute = cwd;
  if (absolute.back() != '/') absolute += '/';
  absolute += path;
  return absolute;
}

// Returns an empty string when there is no parent, as for "/", and create_dirs stops its recursion
// on that.
std::string parent_of(const std::string& path) {
  std::size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return {};
  std::size_t slash = path.rfind('/', end);
  if (slash == std::string::npos) return {};
  std::size_t keep = path.find_last_not_of('/', slash);
  return keep == std::string::npos ? std::string("/") : path.substr(0, keep + 1);
}

// Climbs to the nearest existing folder, then creates on the way back: for "/a/b/c" with just "/a"
// present it makes "/a/b" and then "/a/b/c". An existing path that is not a folder fails with
// EEXIST.
ErrorOr<void> create_dirs(const std::string& path) {
  if (path.empty()) return {};
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return os_error(EEXIST);
  }
  TOVRIN_TRY(create_dirs(parent_of(path)));
  // EEXIST is accepted because another process may create the folder between the stat above and
  // this call.
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return os_error(errno);
  return {};
}

ErrorOr<void> write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // A write may take fewer bytes than asked, so data and size advance by what was written. An
    // interrupted call is repeated.
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) return io("failed to write whole buffer");
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

ErrorOr<int> open_for_writing(const std::string& path) {
  TOVRIN_TRY(create_dirs(parent_of(path)));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_error(errno);
  return fd;
}

}  // namespace

ErrorOr<std::vector<std::uint8_t>> long_read_file(std::string_view path) {
  std::string full = TOVRIN_TRY(system_path(path));
  // O_NONBLOCK lets the open of a named pipe return at once instead of waiting for a writer; the
  // file type is then checked on the open descriptor, so it is the type of the very file that gets
  // read.
  Fd file(::open(full.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.fd < 0) return os_error(errno);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return os_error(errno);
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return io("not a regular file");
  std::vector<std::uint8_t> bytes;
  // The size is just a hint for the allocation. The loop reads until end of file, so a file that
  // grows or shrinks meanwhile is still read to its end.
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buffer[8192];
  for (;;) {
    ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

ErrorOr<parser::SourcePtr> read_file(std::string_view path) {
  auto bytes = TOVRIN_TRY(long_read_file(path));
  return parser::make_memory_source(std::move(bytes));
}

ErrorOr<bool> exists(std::string_view path) {
  std::string full = TOVRIN_TRY(system_path(path));
  struct stat st {};
  // stat follows links, so a link whose target is gone answers no.
  if (::stat(full.c_str(), &st) == 0) return true;
  if (is_not_found(errno)) return false;
  return os_error(errno);
}

ErrorOr<bool> long_is_dir(std::string_view path) {
  std::string full = TOVRIN_TRY(system_path(path));
  struct stat st {};
  if (::stat(full.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (is_not_found(errno)) return false;
  return os_error(errno);
}

ErrorOr<std::vector<std::string>> long_list_dir(std::string_view path) {
  std::string full = TOVRIN_TRY(system_path(path));
  std::unique_ptr<DIR, DirCloser> dir(::opendir(full.c_str()));
  if (!dir) return os_error(errno);
  std::string prefix = full;
  if (prefix.back() != '/') prefix += '/';
  std::vector<std::string> entries;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, so it must
    // be cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return os_error(errno);
      break;
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!base::is_valid_utf8(name)) return io("directory entry path is not valid UTF-8");
    entries.push_back(prefix + std::string(name));
  }
  return entries;
}

ErrorOr<std::string> long_canonicalize(std::string_view path) {
  std::string full = TOVRIN_TRY(system_path(path));
  // With a null buffer realpath allocates the result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(full.c_str(), nullptr), &std::free);
  if (!resolved) return os_error(errno);
  std::string result = resolved.get();
  if (!base::is_valid_utf8(result)) return io("directory entry path is not valid UTF-8");
  return result;
}

ErrorOr<void> long_create_dir_all(std::string_view path) {
  std::string full = TOVRIN_TRY(system_path(path));
  // The error is held back, not returned at once: if the folder exists afterwards the call has
  // succeeded, whatever create_dirs met on the way.
  auto created = create_dirs(full);
  bool is_dir = TOVRIN_TRY(long_is_dir(path));
  if (is_dir) return {};
  return created;
}

ErrorOr<void> long_write_file_with_parents(std::string_view path, std::span<const std::uint8_t> bytes) {
  std::string full = TOVRIN_TRY(system_path(path));
  Fd file(TOVRIN_TRY(open_for_writing(full)));
  return write_all(file.fd, bytes.data(), bytes.size());
}

ErrorOr<void> long_write_file(std::string_view path, parser::ByteStream& stream) {
  std::string full = TOVRIN_TRY(system_path(path));
  Fd file(TOVRIN_TRY(open_for_writing(full)));
  std::uint8_t buffer[8192];
  // Chunks go to the file as they arrive, so memory use stays at one buffer. If the stream fails
  // midway, the part already written remains on disk.
  for (;;) {
    std::size_t n = TOVRIN_TRY(stream.read(buffer));
    if (n == 0) return {};
    TOVRIN_TRY(write_all(file.fd, buffer, n));
  }
}

}  // namespace tovrin::onenote::fs
