#pragma once
// The daily whole-library backup: one folder per day under the backups folder, files unchanged
// since the previous day hard-linked to that day's copy, images in one shared pool, a summary
// "backup.json" per day, and the seven newest days kept.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json.h"

namespace tovrin::notes_backup {

inline constexpr const char* kNoAppDataFolder = "Could not find the app data folder";
inline constexpr const char* kSummaryFile = "backup.json";
// Beside the day folders, made before a backup makes a day folder for the first time and removed
// once its summary is written: a day without a summary whose mark is still there was stopped
// half-way and is no backup.
std::string unfinished_mark(std::string_view day);
inline constexpr const char* kImagesPool = "assets";
inline constexpr std::size_t kDaysKept = 7;

struct BackupInfo {
  std::string name;
  std::uint64_t note_files = 0;
  std::uint64_t saved_at = 0;  // milliseconds since 1970; 0 when not read from a summary
};
json to_json(const BackupInfo& info);
// The summary file's text: compact, keys in order.
std::string written_form(const BackupInfo& info);

struct BackupSaved {
  std::string name;
  std::uint64_t note_files = 0;
  std::uint64_t copied = 0;
  std::uint64_t linked = 0;
};
enum class BackupSkipped { Empty, Missing };
using BackupOutcome = std::variant<BackupSaved, BackupSkipped>;
json to_json(const BackupOutcome& outcome);

enum class FileOutcome { Kept, Linked, Copied };

// $XDG_DATA_HOME/Tovrin/Backups, looked up on every call.
std::expected<std::filesystem::path, std::string> daily_backups_folder();

// Ten bytes: four digits, "-", two digits, "-", two digits; the calendar is not checked.
bool is_backup_day_name(std::string_view name);

// Note files (".md" at any depth, and in ".quick-notes" at the top), "settings.json" and
// "library.json" at the top, relative to `root`, in the order met. Links, dot files and other
// dot folders are passed over; what cannot be read contributes nothing.
std::vector<std::filesystem::path> collect_backup_files(const std::filesystem::path& root);

// True when the file name's extension is "md" in any ASCII case.
bool has_md_extension(const std::filesystem::path& path);

// The day folders of the backups folder, newest first; links and other names are left out.
std::vector<std::string> list_backup_days(const std::filesystem::path& backups);

// The first day of the newest-first list that sorts before `today`.
std::optional<std::string> previous_backup_day(const std::vector<std::string>& days, std::string_view today);

// Backs up one file: kept when the destination already matches the source (size and
// modification time), linked to the previous day's copy when that one matches, copied otherwise.
// An outdated destination is removed first and never written into (it may share its data with an
// older day). The error is the message that ends the backup.
std::expected<FileOutcome, std::string> back_up_file(const std::filesystem::path& source,
                                                     const std::filesystem::path& destination,
                                                     const std::optional<std::filesystem::path>& previous);

// One backup of `today`; the caller holds the backup lock.
std::expected<BackupOutcome, std::string> run_daily_backup(const std::filesystem::path& notes,
                                                           const std::filesystem::path& documents_notes,
                                                           const std::filesystem::path& backups,
                                                           std::string_view today);

}  // namespace tovrin::notes_backup
