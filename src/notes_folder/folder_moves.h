#pragma once
// Where the notes root went when it was renamed while Tovrin runs: the folder holding it is
// watched (inotify) for the root's name (or the name it was last renamed to) leaving, and for the
// same move arriving under another name. A root moved out of that folder, or deleted, has no known
// new place.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace tovrin::notes_folder {

class NotesFolderMoves {
 public:
  NotesFolderMoves() = default;
  NotesFolderMoves(const NotesFolderMoves&) = delete;
  NotesFolderMoves& operator=(const NotesFolderMoves&) = delete;
  ~NotesFolderMoves();

  // Watches the folder holding `root` from now on; a call for the root already watched keeps
  // what was seen. A folder that cannot be watched leaves the moves unknown.
  void watch(const std::filesystem::path& root);
  // The folder the root was last renamed to, after taking in the changes seen since the last call;
  // nullopt when it has not been renamed within its folder.
  std::optional<std::filesystem::path> moved_to();

 private:
  void take_events();

  std::mutex mutex_;
  int fd_ = -1;
  std::filesystem::path root_;
  std::optional<std::uint32_t> leaving_;  // the cookie of the root's name leaving
  std::optional<std::filesystem::path> moved_to_;
};

}  // namespace tovrin::notes_folder
