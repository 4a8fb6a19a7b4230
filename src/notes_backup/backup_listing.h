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

// The day's summary, or {day, notes counted in the folder, 0, not complete}. Never fails.
BackupInfo read_backup_info(const std::filesystem::path& backups, const std::string& day);

// Whether the day's summary is there and readable: only such a day is offered for restore.
bool is_complete_backup_day(const std::filesystem::path& backups, const std::string& day);

// Every day folder's summary, newest first; days that were cut short after all complete ones, so
// that one never looks like the newest backup.
std::vector<BackupInfo> list_note_backups_in(const std::filesystem::path& backups);

}  // namespace tovrin::notes_backup
