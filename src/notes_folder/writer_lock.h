#pragma once
// The one writer of a notes folder holds a lock on a file in the folder. A lock follows the
// folder's inode, so when the folder is renamed or removed under the running window and a folder
// stands at its path again (written back by the page, or made by someone else), the window holds
// no lock on it. Before and after each command the folder at the path is checked: a new one is
// locked at once, and when another process holds its lock already, this process stops writing
// there and every later command is refused with kAnotherWriter.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace tovrin::notes_folder {

// The file in the notes folder whose lock marks the folder's writer.
inline constexpr const char* kWriterLockName = ".instance.lock";
inline constexpr const char* kAnotherWriter =
    "Another Tovrin window is writing your notes folder now, so this window stopped saving to it. "
    "Close this window and go on in the other one.";

// An exclusive lock on `path` (made owner-only when missing) without waiting: the descriptor
// holding it, or the errno (EWOULDBLOCK when another process holds it).
std::expected<platform::UniqueFd, int> take_writer_lock(const std::filesystem::path& path);

class WriterLock {
 public:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
  };

  // From now on, the folder at `root` is ours while it is the folder standing there now, whose
  // lock the caller holds (or could not take at all).
  void follow(const std::filesystem::path& root);
  // Ok while this process may write the folder at its path; locks a folder found there anew.
  // Once another process holds that lock, kAnotherWriter for good. Called from any thread.
  std::expected<void, std::string> check();
  bool lost();

 private:
  std::mutex mutex_;
  std::optional<std::filesystem::path> root_;
  // The lock file of every folder this process has locked at the path, held open so that no later
  // file takes its inode number (the first one's lock is the caller's): a folder renamed back is
  // ours still, and a second lock on its file from this process would be refused as another's.
  std::vector<std::pair<Identity, platform::UniqueFd>> held_;
  // A folder at the path that takes no lock, written unguarded as the first would be.
  std::optional<Identity> unlocked_folder_;
  bool lost_ = false;
};

}  // namespace tovrin::notes_folder
