/*
 * Copies the data folder of the old identifier to the new name at start-up, unless there is no old
 * folder or the new name is already taken. The copy goes into a stage folder beside the target and
 * gets a marker file, and the rename into place comes last. An interrupted copy therefore never
 * stands under the new name.
 */
#include "app/app_id_migration.h"

#include <cstdio>
#include <fstream>
#include <string_view>

#include "core/log.h"
#include "core/path_text.h"
#include "platform/folders.h"
#include "platform/os_error.h"

namespace tovrin::app {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSkippedFolders[] = {
    "Cache",         "GPUCache",        "Code Cache",        "ShaderCache",
    "GrShaderCache", "DawnWebGPUCache", "DawnGraphiteCache", "GraphiteDawnCache"};
constexpr std::string_view kSkippedFiles[] = {"LOCK", "lockfile"};

template <std::size_t N>
bool is_one_of(std::string_view name, const std::string_view (&names)[N]) {
  for (auto n : names) {
    if (n == name) return true;
  }
  return false;
}

// Anything of that name exists, whatever it is.
bool has_metadata(const fs::path& path) {
  std::error_code ec;
  // Doesn't follow links, so a link whose target is gone still counts as existing.
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

void report(const std::string& reason) {
  log_diagnostic("[app_id_migration] could not carry the library over: " + reason);
}

}  // namespace

std::expected<void, std::string> copy_app_data_tree(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return std::unexpected(platform::os_error_reason(ec));
  fs::directory_iterator it(source, ec);
  if (ec) return std::unexpected(platform::os_error_reason(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(platform::os_error_reason(ec));
    const auto& entry = *it;
    const auto name = path_to_text(entry.path().filename());
    const auto to = target / name;
    const bool is_link = entry.is_symlink(ec);
    if (ec) return std::unexpected(platform::os_error_reason(ec));
    // A link is not walked as a folder, so one pointing back up the tree can't make the recursion
    // endless; it goes to copy_file instead.
    const bool is_folder = !is_link && entry.is_directory(ec);
    if (ec) return std::unexpected(platform::os_error_reason(ec));
    if (is_folder) {
      // Applies at every depth through the recursion, and to folders only: a file named "Cache" is
      // copied.
      if (is_one_of(name, kSkippedFolders)) continue;
      if (auto copied = copy_app_data_tree(entry.path(), to); !copied) return copied;
    } else {
      if (is_one_of(name, kSkippedFiles)) continue;
      fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing, ec);
      if (ec) return std::unexpected(platform::os_error_reason(ec));
    }
  }
  // A failed increment turns the iterator into the end one, so the loop stops as if the folder
  // were finished. Only this check tells the two apart.
  if (ec) return std::unexpected(platform::os_error_reason(ec));
  return {};
}

void migrate_app_identifier() {
  auto local = platform::local_app_data_folder();
  if (!local) return;
  const auto old_folder = *local / kOldIdentifier;
  const auto new_folder = *local / kNewIdentifier;
  std::error_code ec;
  if (!fs::is_directory(old_folder, ec)) return;
  // After a successful rename, later starts stop here, so newer data is not overwritten by the
  // old.
  if (has_metadata(new_folder)) return;

  const auto stage = *local / (std::string(kNewIdentifier) + ".migrating");
  // A stage left by an earlier run is cleared first, or files since deleted from the old folder
  // could be carried over with it.
  if (has_metadata(stage)) {
    fs::remove_all(stage, ec);
    if (ec) return report(platform::os_error_reason(ec));
  }
  if (auto copied = copy_app_data_tree(old_folder, stage); !copied) {
    fs::remove_all(stage, ec);
    return report(copied.error());
  }
  {
    // The inner scope closes this file before the rename, which Windows can refuse while a file
    // inside the folder is open.
    std::ofstream marker(stage / kMarkerFile, std::ios::binary | std::ios::trunc);
    marker << "Copied from " << kOldIdentifier << ". The old folder was left in place.\n";
    marker.flush();
    // The stage stays behind here; the next start finds no new folder, clears the stage and copies
    // again.
    if (!marker) return report(platform::last_os_error_reason());
  }
  fs::rename(stage, new_folder, ec);
  if (ec) report(platform::os_error_reason(ec));
}

}  // namespace tovrin::app
