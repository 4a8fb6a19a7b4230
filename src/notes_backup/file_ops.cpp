/*
 * Wraps the POSIX calls under the backups so that failures come back as values, mostly errno
 * numbers, for the callers to word. A copy checks its source on the open descriptor, fills a
 * temporary file beside the target, sets the time and only then takes the target's name. Listings
 * and stat_own judge a link as a link, while stat_following and the source of a copy go through
 * it. lock_backups_folder keeps other processes out for as long as its descriptor lives.
 */
#include "notes_backup/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include <fmt/format.h>

#include "base/error_or.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/replace_file.h"

namespace tovrin::notes_backup {
namespace fs = std::filesystem;

namespace {

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

// Copies every byte from `in` to `out`; copy_file_range first, plain reads and writes where the
// file systems cannot do that.
bool copy_bytes(int in, int out, off_t size) {
  bool ranged = true;
  // Counts only what copy_file_range moved. Null offsets make both descriptors advance, so the
  // fallback below carries on where this loop stopped instead of starting over.
  off_t done = 0;
  while (ranged) {
    // The size is a hint, not a limit. With 100000 bytes and a first call that moves 60000, the
    // next asks for 40000, and then 65536 to find the end. A file that grew meanwhile is copied to
    // its new end.
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size > done ? size - done : 65536, 0);
    if (n > 0) {
      done += n;
      continue;
    }
    if (n == 0) return true;
    if (errno == EINTR) continue;
    // These mean the call is not possible for this pair of files, so plain reads and writes take
    // over; other errors, such as a full disk, end the copy.
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM) {
      ranged = false;
      break;
    }
    return false;
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may accept fewer bytes than offered, so the rest is offered again until the block is
    // out.
    for (ssize_t written = 0; written < n;) {
      ssize_t w = ::write(out, buffer + written, static_cast<size_t>(n - written));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      written += w;
    }
  }
}

}  // namespace

std::optional<std::vector<FolderEntry>> list_folder(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<FolderEntry> entries;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(dir);
    // An error ends the listing: readdir would report it again rather than move on.
    if (!entry) break;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    EntryKind kind;
    switch (entry->d_type) {
      case DT_DIR: kind = EntryKind::Folder; break;
      case DT_REG: kind = EntryKind::File; break;
      case DT_LNK: kind = EntryKind::Link; break;
      // Some file systems do not report the kind in the listing. The entry is then looked up
      // without following links, and one that has vanished since is left out.
      case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        kind = kind_of_mode(st.st_mode);
        break;
      }
      default: kind = EntryKind::Other;
    }
    entries.push_back({std::string(name), kind});
  }
  ::closedir(dir);
  return entries;
}

std::expected<struct stat, int> stat_following(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(errno);
  return st;
}

// Succeeds for a dangling link too, so a caller can tell that a name is taken even when it leads
// nowhere.
std::expected<struct stat, int> stat_own(const fs::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::unexpected(errno);
  return st;
}

std::expected<void, int> place_file(const fs::path& temporary, const fs::path& target, CopyTarget mode) {
  std::expected<void, int> placed;
  // CreateNew leaves the existence test to the rename itself, so a target that appears at the last
  // moment is not overwritten.
  if (mode == CopyTarget::CreateNew) placed = platform::rename_no_replace(temporary, target);
  else if (::rename(temporary.c_str(), target.c_str()) != 0) placed = std::unexpected(errno);
  // The caller need not clean up after a failure. The error was stored before this call, which may
  // change errno.
  if (!placed) ::unlink(temporary.c_str());
  return placed;
}

std::expected<void, int> copy_file_keeping_time(const fs::path& source, const fs::path& target, CopyTarget mode,
                                                Flush flush) {
  // Non-blocking, so that a pipe put in a file's place cannot stall the copy.
  platform::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  // Type and size are read from the open descriptor, so they belong to the very file that is
  // copied, even if the name is replaced meanwhile.
  if (in.get() < 0) return std::unexpected(errno);
  struct stat st;
  if (::fstat(in.get(), &st) != 0) return std::unexpected(errno);
  if (S_ISDIR(st.st_mode)) return std::unexpected(EISDIR);
  if (!S_ISREG(st.st_mode)) return std::unexpected(EINVAL);
  // Saves copying bytes that could not be placed. back_up_images takes EEXIST to mean that the
  // image is already in the pool.
  if (mode == CopyTarget::CreateNew && stat_own(target)) return std::unexpected(EEXIST);

  // Written whole beside the target and only then put in place: a crash mid-copy leaves a
  // temporary file, never a short copy under the target's name.
  auto out = platform::FileReplacement::begin(target, {.purpose = "copy",
                                                       .mode = static_cast<mode_t>(st.st_mode & 07777),
                                                       .keep_existing = mode == CopyTarget::CreateNew,
                                                       .flush = flush == Flush::Each});
  if (!out) return std::unexpected(out.error().error);
  if (!copy_bytes(in.get(), out->fd(), st.st_size)) return std::unexpected(errno);
  // The copy carries the source's modification time, so a later backup finds it unchanged.
  // A failure here only costs a fresh copy next time.
  const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  (void)::futimens(out->fd(), times);
  // Comes after the bytes and the time: a later write would move the modification time, and
  // same_size_and_time would then no longer match the source.
  if (auto placed = out->commit(); !placed) return std::unexpected(placed.error().error);
  return {};
}

std::expected<void, std::error_code> create_folders(const fs::path& folder) {
  std::error_code ec;
  // A folder that already exists sets no error, so callers can ask for it on every run.
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ec);
  return {};
}

fs::path temporary_sibling(const fs::path& target, std::string_view purpose) {
  // Staying in the target's own folder keeps both names on one file system, which rename and link
  // require.
  return target.parent_path() / platform::temporary_name(target.filename().native(), purpose);
}

std::expected<platform::UniqueFd, std::string> lock_backups_folder(const fs::path& backups) {
  auto failed = [](int error) {
    return std::unexpected(fmt::format("Could not lock the backups folder: {}", reason(error)));
  };
  if (auto made = create_folders(backups); !made) return failed(made.error().value());
  // The file stays in place after use: if it were deleted, two processes could hold locks on two
  // different files of the same name. O_NOFOLLOW makes a link at this name an error.
  platform::UniqueFd lock(
      ::open((backups / ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
  if (!lock.valid()) return failed(errno);
  // A signal can interrupt the wait, which then simply starts again.
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return failed(errno);
  }
  // The caller must keep this descriptor until its last change, as run_daily_backup does with
  // `held`; dropping it releases the lock at once.
  return lock;
}

std::string reason(int error_number) { return platform::os_error_reason(error_number); }

}  // namespace tovrin::notes_backup
