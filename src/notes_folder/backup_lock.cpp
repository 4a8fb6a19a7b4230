/*
 * Holds the process-wide mutex and its mark, which starts unset and can only be set.
 */
#include "notes_folder/backup_lock.h"

#include <atomic>

namespace tovrin::notes_folder {

namespace {
std::atomic<bool> poisoned{false};
}

std::mutex& backup_lock() {
  static std::mutex lock;
  return lock;
}

bool backup_lock_poisoned() { return poisoned.load(); }

void poison_backup_lock() { poisoned.store(true); }

}  // namespace tovrin::notes_folder
