/*
 * Sums what the sweep of each folder removed; a folder that cannot be determined is skipped and
 * does not stop the others.
 */
#include "notes_backup/leftovers.h"

#include "notes_backup/daily_backup.h"
#include "notes_folder/file_scope.h"
#include "notes_folder/notes_folder.h"
#include "platform/files.h"

namespace tovrin::notes_backup {

std::size_t sweep_leftovers(const std::optional<std::filesystem::path>& app_data) {
  std::size_t removed = 0;
  if (app_data) removed += platform::sweep_temporaries(*app_data, false);
  auto notes = notes_folder::notes_folder();
  if (notes) removed += platform::sweep_temporaries(*notes, true);
  // Swept only when it differs from the notes folder, so one tree is not walked twice. With no
  // notes folder it is swept whenever it is known.
  if (auto known = notes_folder::known_documents_notes_folder(); known && (!notes || *known != *notes)) {
    removed += platform::sweep_temporaries(*known, true);
  }
  if (auto backups = daily_backups_folder()) {
    removed += platform::sweep_temporaries(*backups, true);
    // Beside the backups, the list of folders saved to.
    removed += platform::sweep_temporaries(backups->parent_path(), false);
  }
  for (const auto& folder : notes_folder::folders_saved_to()) removed += platform::sweep_temporaries(folder, false);
  return removed;
}

}  // namespace tovrin::notes_backup
