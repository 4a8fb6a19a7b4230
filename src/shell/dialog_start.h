#pragma once
// How an open or save dialog starts: its title and the folder it shows. A save dialog offered only
// a file name opens where the user last saved this run, else in Documents, never in the process's
// working folder.
#include <filesystem>
#include <optional>
#include <string>

namespace tovrin::shell {

struct DialogStart {
  std::string title;
  std::optional<std::filesystem::path> folder;
  // The file name offered in a save dialog.
  std::optional<std::string> name;
  // The file selected in an open dialog.
  std::optional<std::filesystem::path> file;
};

DialogStart dialog_start(bool save, const std::optional<std::string>& title,
                         const std::optional<std::string>& default_path,
                         const std::optional<std::filesystem::path>& last_save_folder,
                         const std::optional<std::filesystem::path>& documents);

}  // namespace tovrin::shell
