#pragma once
// Reading the day folders back: the summary "backup.json" of each day, or a count of the notes
// the folder holds when the summary is missing or damaged.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "notes_backup/daily_backup.h"

namespace tovrin::notes_backup {

// The summary in `text`: an object with "name", "noteFiles" and "savedAt" (other keys ignored,
// none twice) or an array of exactly those three values; numbers are whole, unsigned, 64-bit.
// nullopt for anything else, a byte-order mark or trailing content included.
std::optional<BackupInfo> parse_backup_info(std::string_view text);

// The day's summary, or {day, notes counted in the folder, 0}. Never fails.
BackupInfo read_backup_info(const std::filesystem::path& backups, const std::string& day);

// Every day folder's summary, newest first by folder name; a day without a readable summary is
// listed in its place with its counted notes and savedAt 0.
std::vector<BackupInfo> list_note_backups_in(const std::filesystem::path& backups);

}  // namespace tovrin::notes_backup
