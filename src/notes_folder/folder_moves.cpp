/*
 * Learns where a renamed notes root went from inotify events on its parent folder. watch() opens
 * the descriptor and clears earlier results; events then queue in the kernel until moved_to()
 * drains them through take_events() and returns the last known place. Both public calls hold
 * mutex_, so take_events() relies on its caller for the lock and for an open fd_.
 */
#include "notes_folder/folder_moves.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovrin::notes_folder {

NotesFolderMoves::~NotesFolderMoves() {
  if (fd_ >= 0) ::close(fd_);
}

void NotesFolderMoves::watch(const std::filesystem::path& root) {
  std::lock_guard lock(mutex_);
  if (fd_ >= 0 && root == root_) return;
  if (fd_ >= 0) ::close(fd_);
  root_ = root;
  leaving_.reset();
  moved_to_.reset();
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  if (::inotify_add_watch(fd_, root.parent_path().c_str(), IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR) < 0) {
    ::close(fd_);
    // Back to -1, so a later watch() for the same root tries again instead of returning early.
    fd_ = -1;
  }
}

void NotesFolderMoves::take_events() {
  alignas(inotify_event) char buffer[16 * 1024];
  const std::string name = root_.filename().string();
  for (;;) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The descriptor is non-blocking: an empty queue fails with EAGAIN and ends the loop here.
    if (n <= 0) return;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* event_name = buffer + at + sizeof(inotify_event);
      const std::string entry = event.len ? std::string(event_name, ::strnlen(event_name, event.len)) : std::string();
      // The root under its own name, or the folder it was last renamed to, moving on.
      if ((event.mask & IN_MOVED_FROM) && (entry == name || (moved_to_ && entry == moved_to_->filename().string()))) {
        // Both halves of one rename carry the same cookie, which tells the root's arrival from
        // that of unrelated entries.
        leaving_ = event.cookie;
      } else if ((event.mask & IN_MOVED_TO) && leaving_ && event.cookie == *leaving_) {
        // Renamed back to its own name, the root is where it was.
        moved_to_ = entry == name ? std::nullopt : std::optional(root_.parent_path() / entry);
        leaving_.reset();
      }
      // event.len counts the name's padding too, so this lands on the next event.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
}

std::optional<std::filesystem::path> NotesFolderMoves::moved_to() {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return std::nullopt;
  take_events();
  return moved_to_;
}

}  // namespace tovrin::notes_folder
