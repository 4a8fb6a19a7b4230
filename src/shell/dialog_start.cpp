/*
 * Picks the starting point by trying the offered path first: an absolute folder, then an absolute
 * file path, which is split. Failing both, a save falls back to the last save folder, then
 * Documents, while an open gets only its title.
 */
#include "shell/dialog_start.h"

namespace tovrin::shell {

namespace {

constexpr const char* kDefaultTitle = "Tovrin";

// The error code keeps is_directory from throwing: a path it cannot look up counts as no folder.
bool is_folder(const std::optional<std::filesystem::path>& path) {
  std::error_code error;
  return path && path->is_absolute() && std::filesystem::is_directory(*path, error);
}

}  // namespace

DialogStart dialog_start(bool save, const std::optional<std::string>& title,
                         const std::optional<std::string>& default_path,
                         const std::optional<std::filesystem::path>& last_save_folder,
                         const std::optional<std::filesystem::path>& documents) {
  DialogStart start{.title = title && !title->empty() ? *title : kDefaultTitle, .folder = {}, .name = {}, .file = {}};
  const std::filesystem::path offered(default_path.value_or(""));
  if (offered.is_absolute() && is_folder(offered)) {
    start.folder = offered;
    return start;
  }
  if (offered.is_absolute() && offered.has_parent_path()) {
    start.folder = offered.parent_path();
    // For a save of "/srv/docs/a.md" the folder is "/srv/docs" and the name "a.md"; neither has to
    // exist.
    if (save) {
      start.name = offered.filename().string();
    } else {
      start.file = offered;
    }
    return start;
  }
  if (save) {
    if (is_folder(last_save_folder)) {
      start.folder = last_save_folder;
    } else if (is_folder(documents)) {
      start.folder = documents;
    }
    // Folders in a relative path are dropped: "drafts/a.md" offers "a.md".
    if (!offered.empty()) start.name = offered.filename().string();
  }
  return start;
}

}  // namespace tovrin::shell
