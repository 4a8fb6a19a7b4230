/*
 * Answers the front-end's backup requests: arguments are read first, the folders are looked up
 * anew on the call, the work goes to the daily-backup, listing, restore or version functions, and
 * the result returns as JSON or as an error text. Two kinds of backup meet here: day folders of
 * the whole library under the app data folder, and version copies of single notes in a folder the
 * front-end names. Of these commands, only backup_notes_now and restore_missing_from_backup enter
 * with_backup_lock.
 */
#include "notes_backup/commands.h"

#include <fmt/format.h>

#include "base/error_or.h"
#include "core/args.h"
#include "core/host.h"
#include "core/path_text.h"
#include "notes_backup/backup_listing.h"
#include "notes_backup/daily_backup.h"
#include "notes_backup/file_ops.h"
#include "notes_backup/restore.h"
#include "notes_backup/version_copies.h"
#include "notes_folder/backup_lock.h"
#include "notes_folder/note_paths.h"
#include "notes_folder/notes_folder.h"
#include "platform/os_error.h"

namespace tovrin::notes_backup {
namespace fs = std::filesystem;

namespace {

// Shared by the backup and the restore, so both hand with_backup_lock the same text.
constexpr const char* kLockPoisoned = "Another backup failed";

// The three folders a backup and a restore work with, resolved in this order.
struct Folders {
  fs::path notes;
  fs::path documents_notes;
  fs::path backups;
};

// Stops at the first folder that cannot be found and passes its message on. Both callers run it
// before they take the lock, so a failed lookup never makes another backup wait.
std::expected<Folders, std::string> resolve_folders() {
  auto notes = TOVRIN_TRY(notes_folder::notes_folder());
  auto documents_notes = TOVRIN_TRY(notes_folder::known_documents_notes_folder());
  auto backups = TOVRIN_TRY(daily_backups_folder());
  return Folders{notes, documents_notes, backups};
}

}  // namespace

// The pool commands below already run on a worker of the blocking pool; an exception from their
// work is answered with the command's join-failure text by the dispatcher.

CommandResult backup_notes_now(const Args& args, CommandContext&) {
  // The day comes from the front-end and becomes a folder name. run_daily_backup refuses it unless
  // it is digits and hyphens in the ten-byte day form, so it cannot carry a slash or dots into the
  // path.
  auto today = TOVRIN_TRY(args.string("today"));
  auto folders = TOVRIN_TRY(resolve_folders());
  // This lock is taken before the ".lock" file that run_daily_backup locks itself. Code that needs
  // both must keep that order, or two threads could wait for each other.
  auto outcome = TOVRIN_TRY(notes_folder::with_backup_lock(
      kLockPoisoned, [&] { return run_daily_backup(folders.notes, folders.documents_notes, folders.backups, today); }));
  // A skipped backup is also a normal answer, with status "skipped" and a reason; only a failure
  // becomes an error.
  return to_json(outcome);
}

CommandResult list_note_backups(const Args&, CommandContext&) {
  auto backups = TOVRIN_TRY(daily_backups_folder());
  json out = json::array();
  // Keeps the newest-first order of the listing. No lock is needed to read the summaries, because
  // a backup renames each one into place whole.
  for (const auto& info : list_note_backups_in(backups)) out.push_back(to_json(info));
  return out;
}

CommandResult note_backups_folder(const Args&, CommandContext&) {
  auto backups = TOVRIN_TRY(daily_backups_folder());
  // Only names the folder; it may not exist before the first backup.
  return path_to_text(backups);
}

CommandResult open_note_backups_folder(const Args&, CommandContext& ctx) {
  auto backups = TOVRIN_TRY(daily_backups_folder());
  // Made first because the folder may not exist before the first backup, and the system needs
  // something to open.
  if (auto made = create_folders(backups); !made) {
    return std::unexpected(
        fmt::format("Could not create the backups folder: {}", platform::os_error_reason(made.error())));
  }
  if (auto opened = ctx.host.open_with_system(path_to_text(backups)); !opened) {
    return std::unexpected(fmt::format("Could not open the backups folder: {}", opened.error()));
  }
  return nullptr;
}

CommandResult backup_has_note_files(const Args& args, CommandContext&) {
  auto name = TOVRIN_TRY(args.string("name"));
  auto notes = TOVRIN_TRY(args.required<std::vector<std::vector<std::string>>>("notes", read_candidate_lists));
  // Checked before the backups folder is looked up; exactly kMaxRestoreNotes entries are still
  // accepted.
  if (notes.size() > kMaxRestoreNotes) return std::unexpected("Too many notes in one check.");
  auto backups = TOVRIN_TRY(daily_backups_folder());
  json out = json::array();
  for (bool found : day_has_note_files(backups, name, notes)) out.push_back(found);
  return out;
}

CommandResult restore_missing_from_backup(const Args& args, CommandContext&) {
  auto name = TOVRIN_TRY(args.string("name"));
  auto notes = TOVRIN_TRY(args.required<std::vector<NoteRestore>>("notes", read_note_restores));
  if (notes.size() > kMaxRestoreNotes) return std::unexpected("Too many notes in one restore.");
  auto folders = TOVRIN_TRY(resolve_folders());
  // Shares the lock with backup_notes_now: a backup ends by removing days beyond the newest seven,
  // which could otherwise include the day being restored.
  auto counts = TOVRIN_TRY(notes_folder::with_backup_lock(kLockPoisoned, [&] {
    return restore_missing_files(folders.notes, folders.documents_notes, folders.backups, name, notes);
  }));
  return to_json(counts);
}

CommandResult create_backup(const Args& args, CommandContext&) {
  auto note_path = TOVRIN_TRY(args.string("notePath"));
  auto backup_dir = TOVRIN_TRY(args.string("backupDir"));
  auto timestamp = TOVRIN_TRY(args.i64("timestamp"));
  auto prefix = TOVRIN_TRY(args.string("prefix"));

  auto note = TOVRIN_TRY(notes_folder::checked_note_file(note_path, {"md"}));
  auto root = TOVRIN_TRY(notes_folder::notes_folder());
  auto folder = TOVRIN_TRY(notes_folder::checked_notes_path(root, backup_dir, true));
  // The prefix, like both paths, is checked before create_version runs, so a refused argument
  // leaves no copy behind.
  auto checked_prefix = TOVRIN_TRY(notes_folder::checked_name_part(prefix));

  auto created = TOVRIN_TRY(create_version(note, folder, timestamp, checked_prefix));
  return path_to_text(created);
}

CommandResult list_backups(const Args& args, CommandContext&) {
  auto backup_dir = TOVRIN_TRY(args.string("backupDir"));
  auto note_filename = TOVRIN_TRY(args.string("noteFilename"));
  auto root = TOVRIN_TRY(notes_folder::notes_folder());
  auto folder = TOVRIN_TRY(notes_folder::checked_notes_path(root, backup_dir, true));

  auto versions = TOVRIN_TRY(list_versions(folder, note_filename));
  json out = json::array();
  // A version is a two-element array, path first and milliseconds second, so the front-end depends
  // on this order.
  for (const auto& v : versions) out.push_back(json::array({v.path, v.modified_ms}));
  return out;
}

CommandResult restore_backup(const Args& args, CommandContext&) {
  auto backup_path = TOVRIN_TRY(args.string("backupPath"));
  auto note_path = TOVRIN_TRY(args.string("notePath"));
  auto version = TOVRIN_TRY(notes_folder::checked_note_file(backup_path, {"backup"}));
  auto note = TOVRIN_TRY(notes_folder::checked_note_file(note_path, {"md"}));

  // Both arguments are paths, so the compiler would not notice a swap: the version comes first,
  // the note second.
  TOVRIN_TRY(restore_version(version, note));
  return nullptr;
}

CommandResult rename_backups(const Args& args, CommandContext&) {
  auto backup_dir = TOVRIN_TRY(args.string("backupDir"));
  auto old_prefix = TOVRIN_TRY(args.string("oldPrefix"));
  auto new_prefix = TOVRIN_TRY(args.string("newPrefix"));
  auto root = TOVRIN_TRY(notes_folder::notes_folder());
  auto folder = TOVRIN_TRY(notes_folder::checked_notes_path(root, backup_dir, true));
  auto old_checked = TOVRIN_TRY(notes_folder::checked_name_part(old_prefix));
  // Both prefixes are checked before the first rename, so a bad new prefix changes nothing.
  auto new_checked = TOVRIN_TRY(notes_folder::checked_name_part(new_prefix));

  auto renamed = TOVRIN_TRY(rename_versions(folder, old_checked, new_checked));
  return renamed;
}

}  // namespace tovrin::notes_backup
