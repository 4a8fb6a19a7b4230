#pragma once
// Orders the reminder store's loads and saves within the process (a lock file orders processes).
#include <mutex>

namespace tovrin::reminders {

struct ReminderFileLock {
  std::mutex mutex;
  // Set when a holder ended abnormally; from then on the store refuses to work.
  bool poisoned = false;
};

}  // namespace tovrin::reminders
