#pragma once
// The reminder list on disk: ".reminders/reminders.json" in the notes folder, its backup copy
// (".bak"), the lock file that orders saves between processes (".lock"), temporary files while a
// save runs (platform::temporary_name) and damaged files moved aside (".{stamp}.corrupt").
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "core/command.h"
#include "reminders/reminder_file_lock.h"
#include "reminders/reminder_records.h"

namespace tovrin::reminders {

inline constexpr std::uintmax_t kMaxReminderFileBytes = 8'000'000;

struct ReminderFilePaths {
  std::filesystem::path notes;  // the notes folder that holds ".reminders"
  std::filesystem::path main;
  std::filesystem::path backup;
};

std::expected<ReminderFilePaths, std::string> reminder_file_paths();

// `path` below the notes folder `notes`, opened so that no link leads the read out of it.
std::expected<ReminderCollection, std::string> read_reminder_file(const std::filesystem::path& notes,
                                                                  const std::filesystem::path& path);
// The stored list, falling back to the backup copy; never writes.
std::expected<ReminderLoadResult, std::string> read_reminder_collection();

std::expected<ReminderLoadResult, std::string> load_reminders(ReminderFileLock& lock);
// Waits, without a time limit, for another process's save to release the lock file.
std::expected<ReminderCollection, std::string> save_reminders(ReminderFileLock& lock, std::uint64_t expected_revision,
                                                              std::vector<ReminderRecord> reminders,
                                                              ReminderSettings settings);

CommandResult load_reminders_command(const Args& args, CommandContext& ctx);
CommandResult save_reminders_command(const Args& args, CommandContext& ctx);

}  // namespace tovrin::reminders
