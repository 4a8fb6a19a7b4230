/*
 * Keeps two sets of absolute paths, files and folders, as normalised text under one mutex.
 * Questions are answered by comparing text without touching the disk, so links are not resolved
 * here, and the caller gets back the normalised path.
 */
#include "shell/picked_files.h"

namespace tovrin::shell {

namespace {

// Adding and asking must both use this form, or two spellings of one file would not meet.
std::string key(const std::filesystem::path& path) { return path.lexically_normal().string(); }

}  // namespace

void PickedFiles::add(const std::filesystem::path& path) {
  if (!path.is_absolute()) return;
  std::lock_guard lock(mutex_);
  paths_.insert(key(path));
}

std::optional<std::filesystem::path> PickedFiles::admitted(const std::filesystem::path& path) const {
  if (!path.is_absolute()) return std::nullopt;
  std::string normal = key(path);
  std::lock_guard lock(mutex_);
  if (!paths_.contains(normal)) return std::nullopt;
  return std::filesystem::path(std::move(normal));
}

void PickedFiles::add_folder(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) return;
  std::filesystem::path normal = folder.lexically_normal();
  // The root is its own parent and so stays "/".
  if (!normal.has_filename() && normal.has_parent_path()) normal = normal.parent_path();  // "/a/b/" is "/a/b"
  std::lock_guard lock(mutex_);
  folders_.insert(normal.string());
}

std::optional<std::filesystem::path> PickedFiles::below_folder(const std::filesystem::path& path) const {
  if (!path.is_absolute()) return std::nullopt;
  const std::filesystem::path normal = path.lexically_normal();
  std::lock_guard lock(mutex_);
  for (const auto& folder : folders_) {
    // Whole components: "/a/b" holds "/a/b/c" but not "/a/bc"; ".." cannot lead out once normal.
    const auto relative = normal.lexically_relative(folder);
    // The folder itself gives "." and is admitted; "/a/bc" against "/a/b" gives "../bc" and is
    // not.
    if (!relative.empty() && *relative.begin() != "..") return normal;
  }
  return std::nullopt;
}

}  // namespace tovrin::shell
