#pragma once
// The user's folders, looked up again on every call (nothing is cached):
//  - profile folder: $HOME, else the password database;
//  - profile Documents: the profile folder joined with "Documents";
//  - known Documents: XDG_DOCUMENTS_DIR from user-dirs.dirs, else the profile Documents;
//  - local application data: $XDG_DATA_HOME, else ~/.local/share.
#include <filesystem>
#include <optional>

namespace tovrin::platform {

std::optional<std::filesystem::path> profile_folder();
std::optional<std::filesystem::path> profile_documents_folder();
std::optional<std::filesystem::path> known_documents_folder();
std::optional<std::filesystem::path> local_app_data_folder();
// The folder that holds the running executable.
std::optional<std::filesystem::path> executable_folder();

}  // namespace tovrin::platform
