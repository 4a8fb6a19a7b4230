#pragma once
// The one way the core opens and reads files: descriptors that close themselves, whole-file
// reads that never wait on a pipe or a device and never hold more than their cap, and opens
// that cannot leave a folder through a link.
#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin::platform {

// Owns a file descriptor and closes it (which also releases a flock held through it).
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

struct ReadFailure {
  enum class Kind { System, NotRegular, TooLarge, Outside };
  Kind kind = Kind::System;
  int error = 0;  // errno, for Kind::System

  bool not_found() const;
  // The system's reason ("... (os error N)"), or a sentence for the other kinds.
  std::string reason() const;
};

// The whole of a regular file, at most `cap` bytes. Opens without blocking and without making a
// terminal the controlling one; refuses anything but a regular file before reading a byte, and
// a file longer than `cap`. Reads no further than the length the file had when opened, so a
// file that grows meanwhile cannot keep the read going.
std::expected<std::string, ReadFailure> read_bounded(const std::filesystem::path& path, std::size_t cap);
// The regular file at `path`, opened for reading as read_bounded opens it (judged first).
std::expected<UniqueFd, ReadFailure> open_regular(const std::filesystem::path& path);
// The same from an open descriptor, from its current offset; the descriptor stays open.
std::expected<std::string, ReadFailure> read_bounded(int fd, std::size_t cap);

// At most `length` bytes of the regular file at `path` from byte `offset` on (opened as
// read_bounded opens it); fewer where the file ends sooner, none from its end on.
std::expected<std::string, ReadFailure> read_range(const std::filesystem::path& path, std::uint64_t offset,
                                                   std::size_t length);

// True when `inner` is `outer` or lies below it, compared component by component and exactly
// (both are taken as they are: resolve links first where that matters). Empty and "." pieces
// are ignored; ".." is an ordinary piece, so resolve paths holding one first.
bool is_inside(std::string_view inner, std::string_view outer);

// The pieces of a path between "/" separators, empty and "." pieces dropped (views into `text`).
std::vector<std::string_view> path_components(std::string_view text);

// Opens `relative` below the folder `root_fd` (or the folder `root`), refusing with EXDEV any
// resolution that would leave it (an absolute path, "..", or a link leading out) and with ELOOP
// a magic link of /proc. `flags` are open(2)'s; O_CLOEXEC, O_NONBLOCK (a pipe cannot hold the
// open) and O_NOCTTY are always added. The failure is the errno.
std::expected<UniqueFd, int> open_beneath(int root_fd, std::string_view relative, int flags = O_RDONLY,
                                          mode_t mode = 0);
std::expected<UniqueFd, int> open_beneath(const std::filesystem::path& root, std::string_view relative,
                                          int flags = O_RDONLY, mode_t mode = 0);

// read_bounded of `relative` below `root`: a path that leaves the folder (through a link, too)
// fails as Kind::Outside, and nothing but a regular file is opened for reading.
std::expected<std::string, ReadFailure> read_bounded_beneath(const std::filesystem::path& root,
                                                             std::string_view relative, std::size_t cap);
// Whether the regular file `relative` below `root` (opened as read_bounded_beneath opens it) holds
// exactly `bytes`: compared piece by piece as it is read, never held whole, and answered without
// reading when the lengths differ. A file that cannot be opened or read does not hold them.
bool holds_exactly_beneath(const std::filesystem::path& root, std::string_view relative, std::string_view bytes);

// The name of a temporary sibling for a file named `target_name`, written there and then renamed
// or linked into place: ".{start of the name}.{process}-{counter}-{nanoseconds}.{purpose}.tmp".
// At most 64 bytes of the name are kept, so a name of any legal length leaves room; the process,
// the counter and the clock keep it unique among processes and threads.
std::string temporary_name(std::string_view target_name, std::string_view purpose = "save");

// Whether `name` is a temporary of ours: the form above, or the older hidden forms that put a
// nanosecond stamp (optionally with a process and a counter) before ".tmp".
bool is_temporary_name(std::string_view name);

// Removes from `folder` the regular files with a temporary name of ours last changed more than a
// day ago: what a crash between the write and the rename left. Failures are passed over.
void remove_stale_temporaries(const std::filesystem::path& folder);

// Removes from `folder`, and with `below` from every folder beneath it (no link followed), the
// regular files with a temporary name this version gives (hidden, naming the process that wrote
// it) last changed before this process began, except those a process still running wrote: what a
// killed or failed write left.
// Answers how many were removed; failures are passed over.
std::size_t sweep_temporaries(const std::filesystem::path& folder, bool below);

// Creates `path` exclusively (never an existing file or a link), owner-and-group writable as
// umask allows; the failure is the errno.
std::expected<UniqueFd, int> create_exclusive(const std::filesystem::path& path, mode_t mode = 0666);

// The folder `relative` below `root`, created with its missing parents when `create` is set, with
// no link followed on the way: a link in the path fails with ELOOP (a file with ENOTDIR), so
// nothing is created or opened outside `root`. The descriptor is a path-only one.
std::expected<UniqueFd, int> open_folder_beneath(const std::filesystem::path& root,
                                                 const std::filesystem::path& relative, bool create);

// A path that names what `fd` refers to, whatever is renamed or linked in its place later:
// "/proc/self/fd/N". Names joined to it of a folder's descriptor are looked up in that folder.
std::filesystem::path descriptor_path(const UniqueFd& fd);

}  // namespace tovrin::platform
