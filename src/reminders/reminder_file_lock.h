#pragma once
// Orders the reminder store's loads and saves within the process (a lock file orders processes).
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace tovrin::reminders {

// What this process's last save wrote: a save that finds exactly these bytes in the file knows
// its revision, and that it is sound, without parsing it again.
struct WrittenReminderFile {
  std::string bytes;
  std::uint64_t revision = 0;
};

struct ReminderFileLock {
  std::mutex mutex;
  // Set when a holder ended abnormally; from then on the store refuses to work.
  bool poisoned = false;
  std::optional<WrittenReminderFile> last_written;
};

}  // namespace tovrin::reminders
