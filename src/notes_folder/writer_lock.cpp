#include "notes_folder/writer_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/log.h"
#include "core/path_text.h"

namespace tovrin::notes_folder {

namespace fs = std::filesystem;

std::expected<platform::UniqueFd, int> take_writer_lock(const fs::path& path) {
  platform::UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
  if (!lock.valid()) return std::unexpected(errno);
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return std::unexpected(errno == EAGAIN ? EWOULDBLOCK : errno);
  return lock;
}

namespace {

WriterLock::Identity identity(const struct stat& st) { return WriterLock::Identity{st.st_dev, st.st_ino}; }

}  // namespace

void WriterLock::follow(const fs::path& root) {
  std::lock_guard hold(mutex_);
  root_ = root;
  held_.clear();
  unlocked_folder_.reset();
  // Held open, the file keeps its inode number from any file made later.
  platform::UniqueFd first(::open((root / kWriterLockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
  struct stat st {};
  if (first.valid() && ::fstat(first.get(), &st) == 0) held_.emplace_back(identity(st), std::move(first));
}

bool WriterLock::lost() {
  std::lock_guard hold(mutex_);
  return lost_;
}

std::expected<void, std::string> WriterLock::check() {
  std::lock_guard hold(mutex_);
  if (lost_) return std::unexpected(std::string(kAnotherWriter));
  if (!root_) return {};
  // No folder at the path: whatever writes there next makes it, and the check after that
  // command locks it.
  struct stat folder {};
  if (::stat(root_->c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || identity(folder) == unlocked_folder_)
    return {};
  const fs::path file = *root_ / kWriterLockName;
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0 &&
      std::ranges::any_of(held_, [&](const auto& held) { return held.first == identity(st); })) {
    return {};
  }
  auto lock = take_writer_lock(file);
  if (!lock && lock.error() == EWOULDBLOCK) {
    lost_ = true;
    log_diagnostic("another process writes the notes folder " + path_to_text(*root_) + " now: writing stopped");
    return std::unexpected(std::string(kAnotherWriter));
  }
  // A folder that takes no lock is written as the first one was, unguarded.
  if (!lock || ::fstat(lock->get(), &st) != 0) {
    log_diagnostic("could not lock the notes folder " + path_to_text(*root_) + ": " +
                   std::strerror(lock ? errno : lock.error()));
    unlocked_folder_ = identity(folder);
    return {};
  }
  held_.emplace_back(identity(st), std::move(*lock));
  return {};
}

}  // namespace tovrin::notes_folder
