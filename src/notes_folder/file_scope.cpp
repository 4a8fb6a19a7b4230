#include "notes_folder/file_scope.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "platform/folders.h"
#include "platform/os_error.h"
#include "platform/replace_file.h"

namespace tovrin::notes_folder {

namespace {

std::string key(const std::filesystem::path& path) { return path.lexically_normal().string(); }

}  // namespace

void FileScope::add(const std::filesystem::path& path) {
  if (!path.is_absolute()) return;
  std::lock_guard lock(mutex_);
  paths_.insert(key(path));
}

std::optional<std::filesystem::path> FileScope::admitted(const std::filesystem::path& path) const {
  if (!path.is_absolute()) return std::nullopt;
  std::string normal = key(path);
  std::lock_guard lock(mutex_);
  if (!paths_.contains(normal)) return std::nullopt;
  return std::filesystem::path(std::move(normal));
}

void FileScope::add_folder(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) return;
  std::filesystem::path normal = folder.lexically_normal();
  if (!normal.has_filename() && normal.has_parent_path()) normal = normal.parent_path();  // "/a/b/" is "/a/b"
  std::lock_guard lock(mutex_);
  folders_.insert(normal.string());
}

std::optional<std::filesystem::path> FileScope::folder_holding(const std::filesystem::path& normal) const {
  std::lock_guard lock(mutex_);
  for (const auto& folder : folders_) {
    // Whole components: "/a/b" holds "/a/b/c" but not "/a/bc"; ".." cannot lead out once normal.
    const auto relative = normal.lexically_relative(folder);
    if (!relative.empty() && *relative.begin() != "..") return std::filesystem::path(folder);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> FileScope::below_folder(const std::filesystem::path& path) const {
  if (!path.is_absolute()) return std::nullopt;
  std::filesystem::path normal = path.lexically_normal();
  if (!folder_holding(normal)) return std::nullopt;
  return normal;
}

std::expected<platform::UniqueFd, int> FileScope::open_chosen(const std::filesystem::path& path, int flags) const {
  if (path.native().find('\0') != std::string::npos) return std::unexpected(EACCES);
  if (auto picked = admitted(path)) {
    platform::UniqueFd fd(::open(picked->c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) return std::unexpected(errno);
    return fd;
  }
  if (!path.is_absolute()) return std::unexpected(EACCES);
  const std::filesystem::path normal = path.lexically_normal();
  auto folder = folder_holding(normal);
  if (!folder) return std::unexpected(EACCES);
  // The folder itself is the user's choice, links on its own path included; below it, nothing
  // may lead out, so a link in a dropped folder to a private one opens nothing there.
  return platform::open_beneath(*folder, normal.lexically_relative(*folder).native(), flags);
}

namespace {

constexpr std::size_t kMaxFoldersSavedTo = 32;
constexpr std::size_t kMaxFoldersSavedToBytes = 256 * 1024;
// Guards the list against two saves in this process at once.
std::mutex folders_saved_to_mutex;

std::optional<std::filesystem::path> folders_saved_to_file() {
  auto local = platform::local_app_data_folder();
  if (!local) return std::nullopt;
  return *local / "Tovrin" / "save-folders";
}

std::vector<std::filesystem::path> read_folders_saved_to(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> out;
  auto text = platform::read_bounded(file, kMaxFoldersSavedToBytes);
  if (!text) return out;
  std::size_t at = 0;
  while (at < text->size() && out.size() < kMaxFoldersSavedTo) {
    std::size_t end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();
    std::filesystem::path folder(text->substr(at, end - at));
    if (folder.is_absolute()) out.push_back(std::move(folder));
    at = end + 1;
  }
  return out;
}

// Listed before the first temporary is made there, so a kill at any point leaves it findable.
void remember_folder_saved_to(const std::filesystem::path& folder) {
  auto file = folders_saved_to_file();
  if (!file || folder.native().find('\n') != std::string::npos) return;
  std::lock_guard hold(folders_saved_to_mutex);
  auto folders = read_folders_saved_to(*file);
  if (std::find(folders.begin(), folders.end(), folder) != folders.end()) return;
  folders.push_back(folder);
  if (folders.size() > kMaxFoldersSavedTo) folders.erase(folders.begin());
  std::string text;
  for (const auto& f : folders) text += f.native() + "\n";
  std::error_code ec;
  std::filesystem::create_directories(file->parent_path(), ec);
  (void)platform::replace_file(*file, text, {.mode = 0600});
}

}  // namespace

std::vector<std::filesystem::path> folders_saved_to() {
  auto file = folders_saved_to_file();
  if (!file) return {};
  std::lock_guard hold(folders_saved_to_mutex);
  return read_folders_saved_to(*file);
}

std::expected<void, std::string> write_picked_file(const std::filesystem::path& picked, std::string_view text) {
  auto failed = [&](const std::string& reason) {
    return std::unexpected(fmt::format("Could not write {}: {}", picked.string(), reason));
  };
  std::error_code ec;
  std::filesystem::path target = std::filesystem::canonical(picked, ec);
  if (ec) target = picked;
  struct stat st {};
  const bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) return failed("it is not a regular file");
  remember_folder_saved_to(target.parent_path());
  auto file = platform::FileReplacement::begin(target);
  if (!file) return failed(file.error().reason());
  // A private file stays private: the new one would otherwise take the umask's rights.
  if (existed && ::fchmod(file->fd(), st.st_mode & 07777) != 0) return failed(platform::last_os_error_reason());
  if (auto written = file->write(text); !written) return failed(written.error().reason());
  // A delayed write error (a full disk, a network folder) shows up here, not as a saved file.
  if (auto committed = file->commit(); !committed) return failed(committed.error().reason());
  // What a crash between the write and the rename left here a day ago goes now.
  platform::remove_stale_temporaries(target.parent_path());
  return {};
}

bool outside_scope(int error) { return error == EACCES || error == EXDEV || error == ELOOP; }

std::string forbidden_path(std::string_view path) { return fmt::format("forbidden path: {}", path); }

}  // namespace tovrin::notes_folder
