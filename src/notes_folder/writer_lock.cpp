#include "notes_folder/writer_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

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

std::optional<WriterLock::Identity> WriterLock::identity_of(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

void WriterLock::follow(const fs::path& root) {
  std::lock_guard hold(mutex_);
  root_ = root;
  held_ = identity_of(root);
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
  const auto found = identity_of(*root_);
  if (!found || found == held_) return {};
  auto lock = take_writer_lock(*root_ / kWriterLockName);
  if (!lock && lock.error() == EWOULDBLOCK) {
    lost_ = true;
    log_diagnostic("another process writes the notes folder " + path_to_text(*root_) + " now: writing stopped");
    return std::unexpected(std::string(kAnotherWriter));
  }
  // A folder that takes no lock is written as the first one was, unguarded.
  if (!lock)
    log_diagnostic("could not lock the notes folder " + path_to_text(*root_) + ": " + std::strerror(lock.error()));
  else lock_ = std::move(*lock);
  held_ = found;
  return {};
}

}  // namespace tovrin::notes_folder
