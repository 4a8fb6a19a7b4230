#include "shell/picked_files.h"

namespace tovrin::shell {

namespace {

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

}  // namespace tovrin::shell
