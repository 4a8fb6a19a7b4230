#pragma once
// The managed state, registered once at start-up and living until the process ends, plus the
// process-wide cells filled during start-up.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "folder_import/import_folders.h"
#include "lib/notes_folder.h"
#include "reminders/reminder_file_lock.h"
#include "spellcheck/spellcheck_state.h"

namespace tovrin {

// A cell written at most once, read from any thread afterwards.
template <class T>
class OnceCell {
 public:
  // False when the cell was already filled; the new value is dropped.
  bool set(T value) {
    std::lock_guard lock(mutex_);
    if (value_) return false;
    value_ = std::move(value);
    return true;
  }
  std::optional<T> get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<T> value_;
};

struct AppState {
  std::shared_ptr<spellcheck::SpellcheckState> spellcheck = std::make_shared<spellcheck::SpellcheckState>();
  reminders::ReminderFileLock reminder_file_lock;
  folder_import::ImportFolders import_folders;

  // Outcome of the legacy notes-folder move, once it has run.
  OnceCell<notes_folder::NotesFolderOutcome> notes_folder_migration;
  // The spell-check dictionaries folder recorded by the window set-up.
  OnceCell<std::filesystem::path> dictionaries_folder;
};

}  // namespace tovrin
