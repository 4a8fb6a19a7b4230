#pragma once
// The files outside the notes folder that the page may have read: those the user picked in the
// open dialog or named in the save dialog during this run, and the files and folders dropped onto
// the window. The set only grows and is never saved. Every command that reads a path outside the
// notes folder asks here, in the core, whatever the page sends.
#include <fcntl.h>

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace tovrin::notes_folder {

class FileScope {
 public:
  void add(const std::filesystem::path& path);
  // The picked path that `path` names after lexical normalisation ("a/./b", "a/x/../b"), which
  // is the one to open: the system would resolve "x/.." through a link named x. nullopt when the
  // user picked no such file.
  std::optional<std::filesystem::path> admitted(const std::filesystem::path& path) const;

  void add_folder(const std::filesystem::path& folder);
  // `path` (lexically normal) when it is a dropped folder or lies below one by its name; nullopt
  // otherwise. Open it with open_chosen, which also refuses links leading out of the folder.
  std::optional<std::filesystem::path> below_folder(const std::filesystem::path& path) const;

  // Opens `path` with open(2)'s `flags` when the user chose it: a picked file as it is named, or a
  // path below a dropped folder reached with no link leading out of that folder (EXDEV otherwise).
  // EACCES when the user chose no such path; any other failure is the system's errno.
  std::expected<platform::UniqueFd, int> open_chosen(const std::filesystem::path& path, int flags = O_RDONLY) const;

 private:
  // The dropped folder `normal` lies in, if any.
  std::optional<std::filesystem::path> folder_holding(const std::filesystem::path& normal) const;

  mutable std::mutex mutex_;
  std::set<std::string> paths_;
  std::set<std::string> folders_;
};

// Replaces the file the user named in the save dialog (`picked`, as FileScope::admitted gives it)
// whole with `text`: written beside it and renamed into its place, so a crash leaves the old file
// or the new one, never a part. A link is written through, as the user named what it leads to,
// and an existing file keeps its permission bits. The error is "Could not write {path}: {reason}".
std::expected<void, std::string> write_picked_file(const std::filesystem::path& picked, std::string_view text);

// The folders outside ours that write_picked_file wrote to (the latest 32), listed in the local
// data folder before each first write there, so that what a kill left there is found at the next start.
std::vector<std::filesystem::path> folders_saved_to();

// Whether a failure of open_chosen means the user did not choose what the path reaches (rather
// than that a chosen file cannot be opened).
bool outside_scope(int error);
// The refusal of a path the user did not choose.
std::string forbidden_path(std::string_view path);

}  // namespace tovrin::notes_folder
