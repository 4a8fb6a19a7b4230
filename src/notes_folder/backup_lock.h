#pragma once
// The one process-wide lock that orders note and folder move batches, daily backups and restores
// of missing notes, so a backup never copies a notebook half moved. Nothing else takes it: note
// saves, deletes and the other commands may overlap a backup.
//
// Beside it a poisoned mark: set when work under the lock ends abnormally (an exception), never
// cleared. Once set, every user ends at once with its own text ("A backup failed" for moves,
// "Another backup failed" for backups and restores).
#include <expected>
#include <mutex>
#include <string>
#include <string_view>

namespace tovrin::notes_folder {

std::mutex& backup_lock();
bool backup_lock_poisoned();
void poison_backup_lock();

// Runs `work` (returning std::expected<T, std::string>) while holding backup_lock. When the mark
// is set, the lock is released at once and `poisoned_text` is the answer. An exception from
// `work` sets the mark and goes on to the caller (the command's join failure).
template <class Work>
auto with_backup_lock(std::string_view poisoned_text, Work&& work) -> decltype(work()) {
  std::unique_lock hold(backup_lock());
  if (backup_lock_poisoned()) return std::unexpected(std::string(poisoned_text));
  try {
    return work();
  } catch (...) {
    poison_backup_lock();
    throw;
  }
}

}  // namespace tovrin::notes_folder
