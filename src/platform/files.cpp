#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error_or.h"
#include "base/utf8.h"
#include "platform/os_error.h"

namespace tovrin::platform {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool ReadFailure::not_found() const { return kind == Kind::System && (error == ENOENT || error == ENOTDIR); }

std::string ReadFailure::reason() const {
  switch (kind) {
    case Kind::NotRegular: return "Not a regular file";
    case Kind::TooLarge: return "File is too large";
    case Kind::Outside: return "The path leads out of its folder";
    case Kind::System: break;
  }
  return os_error_reason(error);
}

namespace {

std::unexpected<ReadFailure> system_failure(int error) {
  return std::unexpected(ReadFailure{ReadFailure::Kind::System, error});
}

// A folder keeps the system's own answer, which callers and the front-end already know.
std::expected<void, ReadFailure> check_regular(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return system_failure(EISDIR);
  if (!S_ISREG(st.st_mode)) return std::unexpected(ReadFailure{ReadFailure::Kind::NotRegular, 0});
  return {};
}

constexpr int kAlwaysFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

}  // namespace

std::expected<std::string, ReadFailure> read_bounded(int fd, std::size_t cap) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return system_failure(errno);
  TOVRIN_TRY(check_regular(st));
  const auto length = static_cast<std::uint64_t>(st.st_size);
  if (length > cap) return std::unexpected(ReadFailure{ReadFailure::Kind::TooLarge, 0});
  // A length of 0 may be a kernel-generated file that tells nothing of its length: it is read to
  // its end, up to the cap. Otherwise the read ends at the length seen above.
  const bool unknown_length = length == 0;
  std::string out;
  std::size_t used = 0;
  std::size_t want = unknown_length ? std::min<std::size_t>(cap, 65536) + 1 : static_cast<std::size_t>(length);
  for (;;) {
    int error = 0;
    bool ended = false;
    out.resize_and_overwrite(want, [&](char* data, std::size_t size) {
      while (used < size) {
        ssize_t n = ::read(fd, data + used, size - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          error = errno;
          break;
        }
        if (n == 0) {
          ended = true;  // or shrunk meanwhile
          break;
        }
        used += static_cast<std::size_t>(n);
      }
      return used;
    });
    if (error != 0) return system_failure(error);
    if (used > cap) return std::unexpected(ReadFailure{ReadFailure::Kind::TooLarge, 0});
    if (ended || !unknown_length) return out;
    want = std::min<std::size_t>(cap, want * 2) + 1;
  }
}

std::expected<UniqueFd, ReadFailure> open_regular(const std::filesystem::path& path) {
  // Judged before the open: opening a device or a pipe can itself have effects or wait.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return system_failure(errno);
  TOVRIN_TRY(check_regular(st));
  UniqueFd fd(::open(path.c_str(), O_RDONLY | kAlwaysFlags));
  if (!fd.valid()) return system_failure(errno);
  // Something else may have been put in its place meanwhile.
  if (::fstat(fd.get(), &st) != 0) return system_failure(errno);
  TOVRIN_TRY(check_regular(st));
  return fd;
}

std::expected<std::string, ReadFailure> read_bounded(const std::filesystem::path& path, std::size_t cap) {
  auto fd = TOVRIN_TRY(open_regular(path));
  return read_bounded(fd.get(), cap);
}

std::expected<std::string, ReadFailure> read_range(const std::filesystem::path& path, std::uint64_t offset,
                                                   std::size_t length) {
  auto fd = TOVRIN_TRY(open_regular(path));
  std::string out;
  int error = 0;
  out.resize_and_overwrite(length, [&](char* data, std::size_t size) {
    std::size_t used = 0;
    while (used < size) {
      ssize_t n = ::pread(fd.get(), data + used, size - used, static_cast<off_t>(offset + used));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        break;
      }
      if (n == 0) break;
      used += static_cast<std::size_t>(n);
    }
    return used;
  });
  if (error != 0) return system_failure(error);
  return out;
}

std::vector<std::string_view> path_components(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    auto piece = text.substr(start, end - start);
    if (!piece.empty() && piece != ".") out.push_back(piece);
    start = end + 1;
  }
  return out;
}

bool is_inside(std::string_view inner, std::string_view outer) {
  auto a = path_components(inner), b = path_components(outer);
  if (a.size() < b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

std::expected<UniqueFd, int> open_beneath(int root_fd, std::string_view relative, int flags, mode_t mode) {
  const std::string path = relative.empty() ? std::string(".") : std::string(relative);
  open_how how{};
  // A path-only open takes no other flags.
  how.flags = static_cast<std::uint64_t>(flags | ((flags & O_PATH) ? O_CLOEXEC : kAlwaysFlags));
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, root_fd, path.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(errno);
  return UniqueFd(static_cast<int>(fd));
}

std::expected<UniqueFd, int> open_beneath(const std::filesystem::path& root, std::string_view relative, int flags,
                                          mode_t mode) {
  UniqueFd root_fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root_fd.valid()) return std::unexpected(errno);
  return open_beneath(root_fd.get(), relative, flags, mode);
}

namespace {

// The regular file `relative` below `root`, found without being opened, judged, and only then
// opened for reading.
std::expected<UniqueFd, ReadFailure> open_regular_beneath(const std::filesystem::path& root,
                                                          std::string_view relative) {
  auto failure = [](int error) {
    if (error == EXDEV || error == ELOOP) return std::unexpected(ReadFailure{ReadFailure::Kind::Outside, error});
    return system_failure(error);
  };
  auto found = open_beneath(root, relative, O_PATH);
  if (!found) return failure(found.error());
  struct stat st {};
  if (::fstat(found->get(), &st) != 0) return system_failure(errno);
  TOVRIN_TRY(check_regular(st));
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", found->get());
  UniqueFd fd(::open(self, O_RDONLY | kAlwaysFlags));
  if (!fd.valid()) {
    if (errno != ENOENT) return system_failure(errno);
    // No /proc: open it again by name, still beneath the folder.
    auto reopened = open_beneath(root, relative, O_RDONLY);
    if (!reopened) return failure(reopened.error());
    fd = std::move(*reopened);
  }
  return fd;
}

}  // namespace

std::expected<std::string, ReadFailure> read_bounded_beneath(const std::filesystem::path& root,
                                                             std::string_view relative, std::size_t cap) {
  auto fd = TOVRIN_TRY(open_regular_beneath(root, relative));
  return read_bounded(fd.get(), cap);
}

bool holds_exactly_beneath(const std::filesystem::path& root, std::string_view relative, std::string_view bytes) {
  auto fd = open_regular_beneath(root, relative);
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != bytes.size()) {
    return false;
  }
  // Pieces small enough to stay in the cache while they are compared.
  constexpr std::size_t kPiece = 256 * 1024;
  std::unique_ptr<char[]> piece(new char[kPiece]);
  std::size_t compared = 0;
  for (;;) {
    // One byte more than is left, so that a file grown since the fstat above is seen to differ.
    const std::size_t want = std::min(kPiece, bytes.size() - compared + 1);
    ssize_t n = ::read(fd->get(), piece.get(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return compared == bytes.size();
    const auto got = static_cast<std::size_t>(n);
    if (got > bytes.size() - compared || std::memcmp(piece.get(), bytes.data() + compared, got) != 0) return false;
    compared += got;
  }
}

namespace {

bool all_stamp(std::string_view text) {
  std::size_t digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') ++digits;
    else if (c != '-') return false;
  }
  return digits >= 10;  // a nanosecond stamp at least
}

bool all_lower(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

}  // namespace

std::string temporary_name(std::string_view target_name, std::string_view purpose) {
  static std::atomic<std::uint64_t> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto nanoseconds = static_cast<std::uint64_t>(now.tv_sec < 0 ? 0 : now.tv_sec) * 1'000'000'000u +
                           static_cast<std::uint64_t>(now.tv_nsec);
  std::string name = ".";
  name += base::utf8_prefix(target_name, 64);
  name += '.';
  name += std::to_string(static_cast<long>(::getpid()));
  name += '-';
  name += std::to_string(counter++);
  name += '-';
  name += std::to_string(nanoseconds);
  name += '.';
  name += purpose;
  name += ".tmp";
  return name;
}

namespace {

// The stamp part of a temporary name of ours ("{process}-{counter}-{nanoseconds}" or an older
// form); nullopt for any other name.
std::optional<std::string_view> temporary_stamp(std::string_view name) {
  if (!name.ends_with(".tmp")) return std::nullopt;
  name.remove_suffix(4);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  auto last = name.substr(dot + 1);
  if (all_lower(last)) {
    name = name.substr(0, dot);
    dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    last = name.substr(dot + 1);
  }
  if (dot == 0 || !all_stamp(last)) return std::nullopt;
  return last;
}

// The process a stamp names, where it names one (two dashes: process, counter, clock).
std::optional<pid_t> stamp_process(std::string_view stamp) {
  if (std::count(stamp.begin(), stamp.end(), '-') != 2) return std::nullopt;
  pid_t pid = 0;
  for (char c : stamp.substr(0, stamp.find('-'))) {
    if (c < '0' || c > '9' || pid > 100'000'000) return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid > 0 ? std::optional(pid) : std::nullopt;
}

timespec clock_now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// When this process began, on the clock file times are kept by.
const timespec kProcessStart = clock_now();

bool before_start(const timespec& time) {
  return time.tv_sec < kProcessStart.tv_sec ||
         (time.tv_sec == kProcessStart.tv_sec && time.tv_nsec < kProcessStart.tv_nsec);
}

// Folders deeper than this below a swept folder are not ours: the deepest we write is a backup
// day's notebook, section and day.
constexpr int kSweepDepth = 8;

std::size_t sweep_folder(int folder_fd, bool below, int depth) {
  DIR* dir = ::fdopendir(::dup(folder_fd));
  if (!dir) return 0;
  std::size_t removed = 0;
  std::vector<std::string> folders;
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(folder_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (below && depth < kSweepDepth) folders.emplace_back(name);
      continue;
    }
    // Only the name this version gives (hidden, with the process that wrote it): a user's own
    // "Scan.2024061512.tmp" beside a note saved as is never ours to remove.
    auto stamp = temporary_stamp(name);
    auto pid = stamp && name.starts_with('.') ? stamp_process(*stamp) : std::nullopt;
    if (!pid || !S_ISREG(st.st_mode) || !before_start(st.st_mtim)) continue;
    // A process still at work on it (another window's backup, the command line tool) keeps it.
    if (*pid != ::getpid() && (::kill(*pid, 0) == 0 || errno == EPERM)) continue;
    if (::unlinkat(folder_fd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  for (const auto& name : folders) {
    UniqueFd next(::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.valid()) removed += sweep_folder(next.get(), below, depth + 1);
  }
  return removed;
}

}  // namespace

// Hidden, as every form of ours was: a user's "Scan.2024061512.tmp" beside a note saved as stays.
bool is_temporary_name(std::string_view name) { return name.starts_with('.') && temporary_stamp(name).has_value(); }

std::size_t sweep_temporaries(const std::filesystem::path& folder, bool below) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return 0;
  return sweep_folder(fd.get(), below, 0);
}

void remove_stale_temporaries(const std::filesystem::path& folder) {
  UniqueFd dir_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd.valid()) return;
  DIR* dir = ::fdopendir(::dup(dir_fd.get()));
  if (!dir) return;
  const auto day_ago = ::time(nullptr) - 24 * 60 * 60;
  while (dirent* entry = ::readdir(dir)) {
    if (!is_temporary_name(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(dir_fd.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_mtime < day_ago) ::unlinkat(dir_fd.get(), entry->d_name, 0);
  }
  ::closedir(dir);
}

std::expected<UniqueFd, int> create_exclusive(const std::filesystem::path& path, mode_t mode) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
  if (!fd.valid()) return std::unexpected(errno);
  return fd;
}

std::expected<UniqueFd, int> open_folder_beneath(const std::filesystem::path& root,
                                                 const std::filesystem::path& relative, bool create) {
  UniqueFd folder(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    if (!create || errno != ENOENT) return std::unexpected(errno);
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) return std::unexpected(ec.value());
    folder.reset(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return std::unexpected(errno);
  }
  for (const auto& part : relative) {
    const std::string& name = part.native();
    if (name.empty() || name == ".") continue;
    if (name == ".." || name == "/") return std::unexpected(EXDEV);
    if (create && ::mkdirat(folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(errno);
    // O_NOFOLLOW with O_PATH opens a link itself, which O_DIRECTORY then refuses.
    UniqueFd next(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      const int error = errno;
      struct stat st {};
      if (error == ENOTDIR && ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(st.st_mode)) {
        return std::unexpected(ELOOP);
      }
      return std::unexpected(error);
    }
    folder = std::move(next);
  }
  return folder;
}

std::filesystem::path descriptor_path(const UniqueFd& fd) {
  return std::filesystem::path("/proc/self/fd") / std::to_string(fd.get());
}

}  // namespace tovrin::platform
