#pragma once
// What a killed or failed write leaves in the folders we write (the notes folder and everything
// below it, the daily backups, the folders the user saved a note to, the application's data folder
// with the journal of unsaved typing): our temporaries, swept at start and after a command that
// failed, once they are older than the running process.
#include <cstddef>
#include <filesystem>
#include <optional>

namespace tovrin::notes_backup {

// Answers how many temporaries were removed. Of `app_data` (the folder of the application's own
// files, such as the typing journal) only the folder itself is swept: what lies below is the web
// view's.
std::size_t sweep_leftovers(const std::optional<std::filesystem::path>& app_data);

}  // namespace tovrin::notes_backup
